/*
 * Runs a knock-out competition of 8 or 16 teams, from building the bracket to showing the
 * champion. PLAYOFF_run gives COMP_run a table of callbacks that all work on the same globals. The
 * bracket comes from chosen teams, a tournament's qualifiers or a saved game, and playoffhub
 * builds one whenever PLAYOFF_league is null. On entry the hub finds the next human match,
 * simulates the rounds before it and draws the result; PLAYOFF_hubaction then starts that match
 * and playoffaftermatch records it. PLAYOFF_humanmatch has to be refreshed before the simulation
 * and the drawing, since both read it.
 */
#include "competition/playoff.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "competition/comprun.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/seasonscreens.h"
#include "competition/tourn.h"
#include "frontend/compsetup.h"
#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "audio/music.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Null means no bracket yet: the next playoffhub call builds one.
LEAGUE* PLAYOFF_league;
LEAGUESTATS* PLAYOFF_stats;
// Decides the bracket size through PLAYOFF_bracketsize, so it must be known before a league is
// created.
int32_t PLAYOFF_kind;
int32_t PLAYOFF_numhumans;
// Holds database indices of the human teams, except between PLAYOFF_setqualified and
// PLAYOFF_makebracket, when it carries the qualifiers' raw entries with their focus bits.
int32_t PLAYOFF_humans[PLAYOFF_MAXHUMANS];
// Set by PLAYOFF_setqualified; cleared by PLAYOFF_makebracket, which uses up the qualifiers, and
// by PLAYOFF_load, so that a loaded bracket is not replaced.
int32_t PLAYOFF_fromtourn;
// Match index of the next match with a human side, -1 when there is none.
int32_t PLAYOFF_humanmatch = -1;
// Becomes 1 as soon as a human match is started; leaving or loading over the competition asks
// SEASON code with this value first.
int32_t PLAYOFF_unsaved;

namespace {

// Slot i of a seeded bracket takes the unseeded list's entry at position
// i of the table: the first two of the list can only meet in the final.
constexpr int32_t seed16[16] = {0, 15, 2, 13, 4, 11, 6, 9, 1, 14, 3, 12, 5, 10, 7, 8};
// As in seed16, the two entries of each first-round pair add up to the size less one: 0 meets 7, 2
// meets 5, 1 meets 6, 3 meets 4.
constexpr int32_t seed8[8] = {0, 7, 2, 5, 1, 6, 3, 4};

// Reorders the team entries by slot. Matches refer to slots, so this changes who meets whom
// without touching the match list, and whole entries move, so focus bits stay with their team.
void seedbracket(LEAGUE* l)
{
    // Any size other than 16 or 8 keeps its order. This check also keeps the copy below within its
    // 16 entries.
    const int32_t* table = l->numteams == 16 ? seed16 : l->numteams == 8 ? seed8 : nullptr;
    if (!table)
        return;
    // The permutation needs the old order kept apart, because writing in place would overwrite
    // entries still to be read.
    uint32_t old[16];
    std::memcpy(old, l->teams, size_t(l->numteams) * 4);
    for (int32_t i = 0; i < l->numteams; i++)
        l->teams[i] = old[table[i]];
}

} // namespace

// Kinds 4 and 9 start at the last sixteen, every other kind at the quarter-finals.
int32_t PLAYOFF_bracketsize(int32_t kind) { return kind == 4 || kind == 9 ? 16 : 8; }

// Writes the whole match list, not just the first round: later rounds are stored as references to
// the winners of earlier matches. A bracket of n teams gives n - 1 matches, with the final last.
void PLAYOFF_pairfirstround(LEAGUE* l)
{
    int32_t n = l->numteams, m = 0;
    // Matches beyond the league's count are dropped, so m never passes the end of the list.
    auto add = [&](uint8_t round, uint16_t home, uint16_t away) {
        if (m < l->nummatches)
            l->matches[m++] = {0, round, home, away, 0xFFFF, 0xFFFF, 0};
    };
    // First round: neighbouring slots meet, 0 with 1, 2 with 3 and so on.
    for (int32_t k = 0; k + 1 < n; k += 2)
        add(0, uint16_t(k), uint16_t(k + 1));
    // Match pairs 2j and 2j + 1 feed one match of the next round, and m grows as the loop runs.
    // With 8 teams, matches 0-3 exist first; j = 0 and 1 add matches 4 and 5 in round 1, then j =
    // 2 joins those two into match 6, the final in round 2. The test against m keeps a reference
    // from naming a match not written.
    for (int32_t j = 0; j <= n / 2 - 2 && 2 * j + 1 < m; j++)
        add(uint8_t(l->matches[2 * j].round + 1), uint16_t(LEAGUE_WINNER + 2 * j), uint16_t(LEAGUE_WINNER + 2 * j + 1));
}

// Builds a fresh league from either source of teams and publishes it in the globals at the end.
void PLAYOFF_makebracket(int32_t kind)
{
    int32_t n = PLAYOFF_bracketsize(kind);
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_PO, n, 0);
    if (PLAYOFF_fromtourn) {
        // The qualifiers' entries as the group stage had them; the humans
        // become the database indices of those with a focus number.
        PLAYOFF_fromtourn = 0;
        // The low 16 bits keep both the database index and the focus number in bits 12-15.
        for (int32_t i = 0; i < n; i++)
            l->teams[i] = uint32_t(PLAYOFF_humans[i]) & 0xFFFF;
        // The list is rebuilt in place, so all entries must be in l->teams by now. An entry 0x2005
        // has a focus number and is kept as index 5; 0x0007 has none and is left out.
        PLAYOFF_numhumans = 0;
        for (int32_t i = 0; i < n; i++)
            if (l->teams[i] & 0xF000)
                PLAYOFF_humans[PLAYOFF_numhumans++] = int32_t(l->teams[i] & 0xFFF);
    } else {
        // The count is clamped to the bracket: 20 chosen teams for 8 slots become 8, a negative
        // count becomes 0.
        int32_t count = PLAYOFF_numhumans < 0 ? 0 : PLAYOFF_numhumans > n ? n : PLAYOFF_numhumans;
        LEAGUE_setteams(l, count, PLAYOFF_humans, kind);
    }
    LEAGUE_start(l);
    // Seeding works on the order in which the teams were filled in, so it must follow both
    // branches above.
    seedbracket(l);
    PLAYOFF_stats = LEAGUE_clearstats(n);
    PLAYOFF_league = l;
    PLAYOFF_kind = kind;
}

// Stores a tournament's qualifiers for a later PLAYOFF_makebracket; no league is created here. The
// tournament number becomes the play-off's kind and so sets its size.
void PLAYOFF_setqualified(LEAGUE* league, int32_t tournament)
{
    uint32_t list[LEAGUE_MAXTEAMS] = {};
    int32_t n = TOURN_qualifiers(league, list, tournament);
    for (int32_t i = 0; i < PLAYOFF_MAXHUMANS; i++)
        PLAYOFF_humans[i] = i < n ? int32_t(list[i]) : 0;
    // For now this counts all qualifiers, human or not; PLAYOFF_makebracket brings it down to the
    // humans.
    PLAYOFF_numhumans = n;
    PLAYOFF_kind = tournament;
    PLAYOFF_fromtourn = 1;
}

// Gives the team on one side of a match, as database index or as slot, and returns 1 if a human
// has it. A side still undecided gives -1 and counts as not human.
int32_t PLAYOFF_matchteam(const LEAGUE* league, int32_t match, int32_t* team, int32_t side, int32_t bydatabase)
{
    int32_t slot = LEAGUE_matchteam(league, match, side);
    if (slot < 0 || slot >= league->numteams) {
        *team = -1;
        return 0;
    }
    *team = bydatabase ? LEAGUE_teamindex(league, slot) : slot;
    // Bits 12-15 hold the focus number: 0x2005 is a human's team, 0x0005 a computer's.
    return (league->teams[slot] & 0xF000) != 0;
}

// Looks past the current match for the first one with a known human side. A human's next-round
// match is found as soon as the match feeding it is played, even if the opponent is still open; -1
// means no human is left.
int32_t PLAYOFF_nexthumanmatch()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l)
        return -1;
    for (int32_t m = l->current + 1; m < l->nummatches; m++)
        for (int32_t side = 0; side < 2; side++) {
            int32_t team;
            if (PLAYOFF_matchteam(l, m, &team, side, 0))
                return m;
        }
    return -1;
}

// Simulates matches until the next one belongs to the human match's round, or to the end when no
// human match is left. The rest of that round waits until the human has played. With 8 teams,
// current 2 and human match 5, match 3 is played, then match 4 is in the same round and the loop
// stops.
void PLAYOFF_playuntilhuman()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l)
        return;
    // The guard caps the loop at one pass per match, even if a call does not move the competition
    // on.
    for (int32_t guard = 0; guard < l->nummatches && !LEAGUE_isfinished(l); guard++) {
        if (PLAYOFF_humanmatch >= 0 && PLAYOFF_humanmatch < l->nummatches) {
            int32_t next = l->current + 1;
            if (next >= l->nummatches || l->matches[next].round == l->matches[PLAYOFF_humanmatch].round)
                break;
        }
        SEASON_assignscorers(l, PLAYOFF_stats);
    }
}

// Numbers rounds from the last sixteen, so the final is 3 at every size: round 3 + 0 with 16
// teams, 2 + 1 with 8, 1 + 2 with 4. Without a human match it also gives 3.
int32_t PLAYOFF_currentround()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l || PLAYOFF_humanmatch < 0 || PLAYOFF_humanmatch >= l->nummatches)
        return 3;
    int32_t offset = l->numteams == 16 ? 0 : l->numteams == 8 ? 1 : 2;
    return l->matches[PLAYOFF_humanmatch].round + offset;
}

// Returns the winning slot, not a database index, or -1 until the last match has its result; state
// 0 means that the current match is still open.
int32_t PLAYOFF_champion(const LEAGUE* l)
{
    if (!l || l->nummatches == 0 || l->current < l->nummatches - 1 || l->state == 0)
        return -1;
    int32_t final = l->nummatches - 1;
    // The away side goes through on a level score.
    int32_t side = LEAGUE_getscore(l, final, 1) >= LEAGUE_getscore(l, final, 0) ? 1 : 0;
    return LEAGUE_matchteam(l, final, side);
}

// Turns a bracket position into screen coordinates: 0-15 last sixteen, 16-23 quarter-finals, 24-27
// semi-finals, 28 and 29 the final. Within a round the left half comes first, from top to bottom.
// Other positions give an empty place.
PLAYOFFPLACE PLAYOFF_place(int32_t position)
{
    if (position < 0 || position >= PLAYOFF_PLACES)
        return {0, 0, 0, 0, 0};
    if (position >= 28) {
        // The final: above and below the middle, joined to it.
        return position == 28 ? PLAYOFFPLACE{278, 112, 84, 319, 199} : PLAYOFFPLACE{278, 290, 84, 319, 259};
    }
    // Round r holds 2 x per side places, per side a column as wide as the
    // final's places: the left half from the left edge inwards, the right
    // half from the right edge, the seven columns of the last sixteen
    // centred inside the frame.
    constexpr int32_t width = 84, left = 320 - width / 2 - 3 * width, right = 320 + width / 2 + 2 * width;
    static_assert(left >= PLAYOFF_FRAMELEFT && right + width <= PLAYOFF_FRAMERIGHT);
    const int32_t round = position < 16 ? 0 : position < 24 ? 1 : 2;
    const int32_t first = round == 0 ? 0 : round == 1 ? 16 : 24;
    // Each round halves the places per side and doubles their spacing. Position 17 is round 1,
    // left side, k = 1: y = 64 + 80 + 40 = 184 and x = 26 + 84 = 110.
    const int32_t perside = 8 >> round;
    const int32_t i = position - first, side = i / perside, k = i % perside;
    const int32_t spacing = 40 << round, half = 20 << round;
    const int32_t y = 64 + spacing * k + half;
    const int32_t x = side == 0 ? left + width * round : right - width * round;
    const int32_t base = y + PLAYOFF_LINEDROP;
    const int32_t joinx = side == 0 ? x + width - PLAYOFF_LINEWIDTH : x;
    // Upper places of a pair join downwards, lower ones upwards, by half a spacing. Position 17 at
    // y 184 goes up 40 to 144, which is the y of position 24, its next round.
    const int32_t joiny = k % 2 == 0 ? base + half : base - half;
    return {int16_t(x), int16_t(y), int16_t(width), int16_t(joinx), int16_t(joiny)};
}

// Smaller brackets skip the places of the rounds they lack, so every final lands on 28 and 29.
// With 8 teams, match 4 side 1 gives 16 + 8 + 1 = 25, and match 6 side 0 gives 28.
int32_t PLAYOFF_placeof(int32_t size, int32_t match, int32_t side)
{
    const int32_t first = size == 16 ? 0 : size == 8 ? 16 : size == 4 ? 24 : -1;
    if (first < 0 || match < 0 || match >= size - 1 || side < 0 || side > 1)
        return -1;
    return first + 2 * match + side;
}

namespace {

// Phases of the banner: with a human match to come, and without.
constexpr int32_t bannerwith[6] = {50, 16, 50, 16, 100, 16};
constexpr int32_t bannerwithout[2] = {100, 33};

} // namespace

// Maps elapsed ticks to a phase of the repeating cycle, 248 ticks long with a match and 133
// without. Tick 300 with a match is 52 into the cycle: past the first 50, so phase 1.
int32_t PLAYOFF_bannerphase(uint32_t ticks, int32_t withmatch)
{
    const int32_t* table = withmatch ? bannerwith : bannerwithout;
    const int32_t count = withmatch ? 6 : 2;
    int32_t cycle = 0;
    for (int32_t p = 0; p < count; p++)
        cycle += table[p];
    int32_t t = int32_t(ticks % uint32_t(cycle));
    for (int32_t p = 0; p < count; p++) {
        if (t < table[p])
            return p;
        t -= table[p];
    }
    return 0;
}

// Returns a language text number, 0 for a blank banner, or -1 for the names of the two teams. With
// a match the odd phases are the blank gaps.
int32_t PLAYOFF_bannertext(int32_t phase, int32_t withmatch)
{
    if (!withmatch)
        return phase == 0 ? 194 : 0;
    switch (phase) {
    case 0:
    case 2:
        return 660;
    case 4:
        return -1;
    default:
        return 0;
    }
}

void PLAYOFF_clearleague() { PLAYOFF_league = nullptr; }
LEAGUE* PLAYOFF_getleague() { return PLAYOFF_league; }

// Writes the sections in the order in which PLAYOFF_load reads them; a change to one needs the
// same change in the other. Returns -1 with no league or when the save cannot be begun.
int32_t PLAYOFF_savetoslot(int32_t slot, const char* name)
{
    if (!PLAYOFF_league)
        return -1;
    if (!SAVE_beginmode(SAVE_PLAYOFF, name, PLAYOFF_kind, PLAYOFF_numhumans, PLAYOFF_humans, PLAYOFF_MAXHUMANS))
        return -1;
    SAVE_putleague(PLAYOFF_league);
    SAVE_putlists(PLAYOFF_league, PLAYOFF_stats, nullptr);
    SAVE_puttransfers();
    SAVE_put32(INOUT_indoor);
    return SAVE_finish(slot, &PLAYOFF_unsaved);
}

int32_t PLAYOFF_save() { return SEASON_picksave(SAVE_PLAYOFF, PLAYOFF_savetoslot); }

// Rebuilds the competition from an opened save. The mode comes first because the kind it holds
// gives the size of the league that the later sections are read into.
void PLAYOFF_load()
{
    SHELL_resumetype = -1;
    PLAYOFF_unsaved = 0;
    PLAYOFF_league = nullptr;
    PLAYOFF_fromtourn = 0;
    SAVE_getmode(&PLAYOFF_kind, &PLAYOFF_numhumans, PLAYOFF_humans, PLAYOFF_MAXHUMANS);
    int32_t n = PLAYOFF_bracketsize(PLAYOFF_kind);
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_PO, n, 0);
    PLAYOFF_stats = LEAGUE_clearstats(n);
    SAVE_getleague(l);
    SAVE_getlists(l, PLAYOFF_stats, nullptr);
    SAVE_gettransfers();
    INOUT_indoor = SAVE_get32() ? 1 : 0;
    SAVE_close();
    PLAYOFF_league = l;
    // Must come after PLAYOFF_league is set, since the search reads that global.
    PLAYOFF_humanmatch = PLAYOFF_nexthumanmatch();
}

// PLAYOFF_makebracket fills in teams but no matches, and nothing here calls the pairing directly:
// the league code reaches it through this pointer.
void PLAYOFF_installhooks() { leaguehooks.PLAYOFF_pairfirstround = PLAYOFF_pairfirstround; }

// ---- The controller and its hub ----

int32_t (*PLAYOFF_hubscreen)() = nullptr;

namespace {

int32_t playoffart = 0; // the screen art in use, 0 none

// Zeroing the number makes a second call harmless, as 0 stands for no art.
void playofffreeart()
{
    if (playoffart)
        FEART_free(playoffart);
    playoffart = 0;
}

// Prepares the game for the human match. PLAYOFF_hubaction calls it once it has checked that a
// league and a human match exist.
void playoffsetupmatch()
{
    LEAGUE* l = PLAYOFF_league;
    int32_t m = PLAYOFF_humanmatch;
    OPTIONS_beginmatch(GAME_PLAYOFF);
    int32_t team[2], human[2];
    for (int32_t side = 0; side < 2; side++)
        human[side] = PLAYOFF_matchteam(l, m, &team[side], side, 1);
    LEAGUEMATCH* next = nullptr;
    LEAGUE_peeknextmatch(l, &next);
    SEASON_setmatchstandings(nullptr, -1, -1, 0);
    const int32_t final = m == l->nummatches - 1;
    // Stakes are set for both sides each time, to 1 for a human side in the final and to 0
    // otherwise.
    for (int32_t side = 0; side < 2; side++)
        SEASON_setstakes(side, 0, 0, 0, human[side] && final ? 1 : 0);
    SEASON_setupteams(l, PLAYOFF_kind, team[0], team[1]);
}

} // namespace

// The match must be found first: PLAYOFF_playuntilhuman stops at its round, and with -1 it plays
// the competition to its end.
void PLAYOFF_hubenter()
{
    PLAYOFF_humanmatch = PLAYOFF_nexthumanmatch();
    PLAYOFF_playuntilhuman();
}

// Handles the button codes given out in PLAYOFF_hub. The result is the next state, or -1 to stay
// in the hub, as after saving or when the user may not leave.
int32_t PLAYOFF_hubaction(int32_t code)
{
    switch (code) {
    case 0:
    case 1:
        return SEASON_mayleave(PLAYOFF_unsaved) ? (code == 0 ? COMPSTATE_LEAVE : COMPSTATE_CUPSETUPAGAIN) : -1;
    case 2:
        return SEASON_hubload(SAVE_PLAYOFF, PLAYOFF_unsaved, SEASON_TEXTLOADOVER) ? COMPSTATE_HUB : -1;
    case 3:
        PLAYOFF_save();
        return -1;
    case 4:
        // With no human match left there is nothing to play.
        if (!PLAYOFF_league || PLAYOFF_humanmatch < 0)
            return -1;
        PLAYOFF_unsaved = 1;
        playoffsetupmatch();
        return COMPSTATE_PLAYOFFPLAY;
    default:
        return -1;
    }
}

namespace {

// A tournament's qualifiers: a new bracket is built from them.
int32_t playofftakeover()
{
    // The flag stays set here: PLAYOFF_makebracket still needs it to know that the list holds
    // qualifiers. Clearing the league is what makes playoffhub call it.
    if (!PLAYOFF_fromtourn)
        return 0;
    SHELL_resumetype = -1;
    PLAYOFF_league = nullptr;
    PLAYOFF_unsaved = 0;
    return 1;
}

int32_t playoffhub(int32_t)
{
    const int32_t art = PLAYOFF_bracketsize(PLAYOFF_kind) == 16 ? 11 : 12;
    // Drops the old art when the bracket size changes. Only the number is noted here; PLAYOFF_hub
    // does the loading.
    if (playoffart != art)
        playofffreeart();
    playoffart = art;
    if (!PLAYOFF_league)
        PLAYOFF_makebracket(PLAYOFF_kind);
    return PLAYOFF_hubscreen ? PLAYOFF_hubscreen() : PLAYOFF_hub();
}

// Records the human match if it was played to its end. After a quit or a broken-off game nothing
// is recorded, so the match remains the next one. With human match 2 and current 0, match 1 is
// simulated and then match 2 recorded.
void playoffaftermatch()
{
    LEAGUE* l = PLAYOFF_league;
    if (!SHELL_quitrequest && bookinghooks.playedtoend() && l && PLAYOFF_humanmatch > l->current) {
        // The same round's earlier matches go first, so that the human
        // match is the next one recorded.
        while (l->current + 1 < PLAYOFF_humanmatch)
            SEASON_assignscorers(l, PLAYOFF_stats);
        SEASON_recordmatch(l, PLAYOFF_stats);
    }
}

} // namespace

int32_t PLAYOFF_run()
{
    // The table holds addresses of the globals, not their values, so COMP_run can see changes made
    // by loading or by a takeover.
    static const COMPMODE mode{COMPSTATE_CUPSETUP,
                               SAVE_PLAYOFF,
                               COMPSETUP_PLAYOFF,
                               &PLAYOFF_kind,
                               &PLAYOFF_numhumans,
                               PLAYOFF_humans,
                               &PLAYOFF_unsaved,
                               {1, 0},
                               0,
                               playofftakeover,
                               PLAYOFF_load,
                               &PLAYOFF_league,
                               playofffreeart,
                               playoffhub,
                               COMPSTATE_PLAYOFFPLAY,
                               GAME_PLAYOFF,
                               playoffaftermatch,
                               nullptr,
                               0};
    return COMP_run(mode);
}

namespace {

// Sprite ids of the hub's texts (drawn in the order of their ids): the
// champion's shadow, the champion over it, the banner, then a name and a
// score for each bracket place.
constexpr int32_t PLAYOFFID_SHADOW = 200, PLAYOFFID_TOP = 201, PLAYOFFID_BANNER = 202, PLAYOFFID_NAMES = 210,
                  PLAYOFFID_SCORES = 240;
constexpr int32_t PLAYOFF_TROPHYSHAPE = 20, PLAYOFF_FLAGSHEET = 52, PLAYOFF_BACKART = 95;
constexpr int32_t PLAYOFF_BADGEW = 27, PLAYOFF_BADGEH = 21, PLAYOFF_SCOREW = 16;

// A language text in capitals (Latin-1 letters included).
void playoffcapitals(const char* text, char* out, size_t size)
{
    // One byte is kept back for the closing zero, so long texts are cut; a null text gives an
    // empty string.
    size_t n = 0;
    for (const char* c = text ? text : ""; *c && n + 1 < size; c++) {
        uint8_t b = uint8_t(*c);
        // Lower case lies 0x20 above its capital, as with 0xE9 to 0xC9. 0xF7 is the division sign,
        // and 0xFF has no Latin-1 capital, so both are left alone.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            b = uint8_t(b - 0x20);
        out[n++] = char(b);
    }
    out[n] = 0;
}

// A place's line: under the name, then upright to the next round's place.
void playoffline(const PLAYOFFPLACE& p, uint32_t colour)
{
    const int32_t base = p.y + PLAYOFF_LINEDROP;
    drawrect(p.x, base, p.width, PLAYOFF_LINEWIDTH, colour);
    // The join can go up or down, so the bar starts at the higher end; the extra line width closes
    // the corner.
    const int32_t top = std::min(base, int32_t(p.joiny));
    drawrect(p.joinx, top, PLAYOFF_LINEWIDTH, std::abs(p.joiny - base) + PLAYOFF_LINEWIDTH, colour);
}

// A team's mark beside its name: its flag for the national play-off, else
// three bars in its colours (palette entries 232 + colour).
void playoffbadge(int32_t team, int32_t x, int32_t y)
{
    if (PLAYOFF_kind == TEAMDB_NATIONALLEAGUE) {
        if (SHAPE* flag = TEAMSEL_drawflag(TEAMDB_teamslot(TEAMDB_NATIONALLEAGUE, team), 0,
                                           FEART_shapes[PLAYOFF_FLAGSHEET], nullptr))
            movcfxya(flag, x, y);
        return;
    }
    // A team that cannot be read gets no bars.
    DBTEAM record{};
    if (TEAMDB_getteam(team, &record) != 0)
        return;
    for (int32_t i = 0; i < 3; i++) {
        // A colour outside 0-22 falls back to entry 232. playoffdraw loads these 23 palette
        // entries before any mark is drawn.
        const int32_t colour = record.bytes[DBTEAM_COLOURS + i];
        drawrect(x + 9 * i, y, 9, PLAYOFF_BADGEH, uint32_t(232 + (colour >= 0 && colour < 23 ? colour : 0)));
    }
}

// Each place has its own buffers, so writing one name or score never overwrites a string already
// given to another sprite.
struct PLAYOFFTEXTS {
    char names[PLAYOFF_PLACES][64];
    char scores[PLAYOFF_PLACES][8];
    char top[96];
    char banner[192];
};
PLAYOFFTEXTS playofftexts;

// The bracket on the hidden page: the sheet, every known team's mark and
// name, the lines of the matches played and of the human match, the trophy
// and the champion.
void playoffdraw()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l)
        return;
    // Earlier sprites go first, as a redraw may show fewer of them. The banner is spared because
    // playoffbanner replaces it by itself.
    for (int32_t id = PLAYOFFID_SHADOW; id < PLAYOFFID_SCORES + PLAYOFF_PLACES; id++)
        if (id != PLAYOFFID_BANNER)
            FE_removesprite(id);
    // The team colours into the palette.
    uint8_t rgb[23 * 3] = {};
    for (int32_t n = 0; n < 23; n++)
        FE_getcolourrgb(n, rgb + 3 * n);
    vgapalette(232, 23, rgb);
    if (SHAPE* sheet = FEART_lxshapes[0])
        FEUI_drawmasked(sheet, shapeposx(sheet), shapeposy(sheet));
    const uint32_t played = getcolour(0xFF6D3820u), highlight = FEUI_getcolour(0x3F3F00u);
    const int32_t size = l->numteams;
    for (int32_t m = 0; m < l->nummatches; m++) {
        int32_t team[2], human[2];
        for (int32_t side = 0; side < 2; side++)
            human[side] = PLAYOFF_matchteam(l, m, &team[side], side, 1);
        for (int32_t side = 0; side < 2; side++) {
            const int32_t position = PLAYOFF_placeof(size, m, side);
            if (position < 0)
                continue;
            const PLAYOFFPLACE p = PLAYOFF_place(position);
            // The line comes before the check for a known team, so the human match is highlighted
            // even while its opponent is open. A match counts as played up to the current one, and
            // only once state is not 0.
            if (m == PLAYOFF_humanmatch)
                playoffline(p, highlight);
            else if (m <= l->current && l->state != 0)
                playoffline(p, played);
            if (team[side] < 0)
                continue;
            playoffbadge(team[side], p.x + 2, p.y);
            const int32_t colour = m == PLAYOFF_humanmatch ? (human[side] ? 1 : 0) : human[side] ? 3 : 4;
            // The score stands outside the place, towards the next round,
            // where no line or bed is; from the semi-finals on, inside it.
            const bool finalplace = position >= 24;
            const int32_t namex = p.x + PLAYOFF_BADGEW + 4;
            // The room shrinks where the score stands inside: 84 - 27 - 6 = 51 pixels in the early
            // rounds, 35 from the semi-finals on, and never more than PLAYOFF_NAMEROOM.
            const int32_t namew = std::min(PLAYOFF_NAMEROOM,
                                           p.width - PLAYOFF_BADGEW - 6 - (finalplace ? PLAYOFF_SCOREW : 0));
            const int32_t scorex = finalplace ? p.x + p.width - PLAYOFF_SCOREW / 2
                                   : p.x < 320 ? p.x + p.width + PLAYOFF_SCOREW / 2
                                               : p.x - PLAYOFF_SCOREW / 2;
            // One room for every round: a team keeps its name from round
            // to round.
            const char* name = TEAMDB_teamname(team[side], SHELL_font_begoth11, PLAYOFF_NAMEROOM);
            char* fitted = playofftexts.names[position];
            std::snprintf(fitted, sizeof playofftexts.names[position], "%s", name ? name : "");
            // Even the short name is cut to its place.
            FEFONT_set_font(SHELL_font_begoth11);
            for (size_t n = std::strlen(fitted); n > 0 && textpixels(fitted) > namew; n--)
                fitted[n - 1] = 0;
            FE_addtext(PLAYOFFID_NAMES + position, namex, p.y + 5, -1, -1, SHELL_font_begoth11, colour, fitted, 0);
            if (m <= l->current && l->state != 0) {
                std::snprintf(playofftexts.scores[position], sizeof playofftexts.scores[position], "%d",
                              LEAGUE_getscore(l, m, side));
                FE_addtext(PLAYOFFID_SCORES + position, scorex, p.y + 5, -1, -1, SHELL_font_begoth11, colour,
                           playofftexts.scores[position], 1);
            }
        }
    }
    const int32_t final = l->nummatches - 1;
    // The trophy shows when the final is the human's next match or no human match remains.
    if (PLAYOFF_humanmatch < 0 || PLAYOFF_humanmatch == final)
        if (SHAPE* trophy = FEART_shapes[PLAYOFF_TROPHYSHAPE])
            FEUI_drawmasked(trophy, PLAYOFF_TROPHYX, PLAYOFF_TROPHYY);
    const int32_t champion = PLAYOFF_champion(l);
    if (PLAYOFF_humanmatch < 0 && champion >= 0) {
        const char* name = TEAMDB_teamname(LEAGUE_teamindex(l, champion), nullptr, -1);
        std::snprintf(playofftexts.top, sizeof playofftexts.top, "%s", name ? name : "");
        FE_addtext(PLAYOFFID_SHADOW, 321, PLAYOFF_CHAMPIONY + 1, -1, -1, SHELL_font_begoth11, 6, playofftexts.top, 1);
        FE_addtext(PLAYOFFID_TOP, 320, PLAYOFF_CHAMPIONY, -1, -1, SHELL_font_begoth11, 0, playofftexts.top, 1);
    }
    // Code 4 is the button that starts the match; it is switched off when there is none. The
    // buttons must exist before this runs.
    for (int32_t i = 0; i < hotspots.count; i++)
        if (hotspots.spots[i].code == 4) {
            if (PLAYOFF_humanmatch < 0)
                FE_disablehotspot(i, 1);
            else
                FE_enablehotspot(i);
        }
}

// The banner's text for a phase; changed only when the phase changes.
void playoffbanner(int32_t phase)
{
    const int32_t withmatch = PLAYOFF_humanmatch >= 0 && PLAYOFF_league;
    const int32_t text = PLAYOFF_bannertext(phase, withmatch);
    char* out = playofftexts.banner;
    out[0] = 0;
    if (text > 0) {
        playoffcapitals(LANG_text(text), out, sizeof playofftexts.banner);
    } else if (text < 0) {
        int32_t team[2];
        const char* names[2];
        for (int32_t side = 0; side < 2; side++) {
            PLAYOFF_matchteam(PLAYOFF_league, PLAYOFF_humanmatch, &team[side], side, 1);
            const char* n = team[side] >= 0 ? TEAMDB_teamname(team[side], nullptr, -1) : nullptr;
            names[side] = n ? n : "";
        }
        char versus[32];
        playoffcapitals(LANG_text(1112), versus, sizeof versus);
        std::snprintf(out, sizeof playofftexts.banner, "%s   %s   %s", names[0], versus, names[1]);
    }
    FE_removesprite(PLAYOFFID_BANNER);
    if (out[0])
        FE_addtext(PLAYOFFID_BANNER, 320, PLAYOFF_BANNERY, -1, -1, SHELL_font_begoth11, 0, out, 1);
}

// The banner's course while the hub runs: the tick count when the hub came
// up, whether a human match was to come then, and the phase shown.
struct PLAYOFFBANNER {
    uint32_t start;
    int32_t withmatch;
    int32_t phase;
};
PLAYOFFBANNER playoffbannerstate;

// The banner follows its phases while the hub runs.
void playofftick()
{
    PLAYOFFBANNER& b = playoffbannerstate;
    // The sprite is rebuilt only on a change of phase, not on each tick.
    const int32_t now = PLAYOFF_bannerphase(ticks.load() - b.start, b.withmatch);
    if (now != b.phase) {
        b.phase = now;
        playoffbanner(b.phase);
    }
}

} // namespace

// Shows the hub until an action gives a next state, then frees animations and sprites and returns
// that state.
int32_t PLAYOFF_hub()
{
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    FEUI_resetanims();
    FEUI_placeanim(0, 258, 199);
    FEUI_loadanim("feart\\playoff\\middle.pog", 0);
    FEART_load(playoffart ? playoffart : 12, 100, 1);
    SEASON_showhubart("cup2.inv");
    SEASON_hubbutton(20, 440, 120, 4, LANG_text(746), -1);
    SEASON_hubbutton(190, 440, 120, 3, LANG_text(883), -1);
    SEASON_hubbutton(320, 440, 120, 2, LANG_text(579), -1);
    SEASON_hubbutton(500, 440, 52, 1, nullptr, 27, PLAYOFF_BACKART);
    SEASON_hubbutton(565, 440, 60, 0, LANG_text(810), -1);
    // Must come after the buttons and before playoffdraw, which shows the simulated results and
    // switches the play button by PLAYOFF_humanmatch.
    PLAYOFF_hubenter();
    playoffdraw();
    const int32_t withmatch = PLAYOFF_humanmatch >= 0;
    playoffbannerstate = {ticks.load(), withmatch, PLAYOFF_bannerphase(0, withmatch)};
    playoffbanner(playoffbannerstate.phase);
    // The last callback reports SEASON_LOOKOVER once there is a champion, else 0.
    const int32_t next = SEASON_hubloop(PLAYOFF_hubaction, playofftick, 1, 1, [] {
        return PLAYOFF_league && PLAYOFF_champion(PLAYOFF_league) >= 0 ? SEASON_LOOKOVER : 0;
    });
    FEDRAW_fadeout();
    FEUI_freeanims();
    FE_freesprites();
    return next;
}

// Puts the globals back to their starting values, but frees nothing: the art number is simply
// forgotten. The league hook stays installed.
void PLAYOFF_reset()
{
    PLAYOFF_league = nullptr;
    PLAYOFF_stats = nullptr;
    PLAYOFF_kind = 0;
    PLAYOFF_numhumans = 0;
    std::fill(std::begin(PLAYOFF_humans), std::end(PLAYOFF_humans), 0);
    PLAYOFF_fromtourn = 0;
    PLAYOFF_humanmatch = -1;
    PLAYOFF_unsaved = 0;
    PLAYOFF_hubscreen = nullptr;
    playoffart = 0;
    playofftexts = {};
    playoffbannerstate = {};
}

} // namespace kova
