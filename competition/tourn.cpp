/*
 * Runs the group stage of a tournament, from drawing up the groups to handing the qualified teams
 * on to the play-off. TOURN_kind and the human list must be set first; TOURN_setup then builds the
 * league, its day tables, statistics and play flags, while TOURN_load restores the same state from
 * a save. The hub turns button codes into actions on that shared state: matches are simulated up
 * to the next flagged one, a flagged match is prepared for play, and the list is redrawn. The
 * tables behind qualification are rebuilt from the match scores when asked for, so no separate
 * standings can go stale.
 */
#include "competition/tourn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "competition/comprun.h"
#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/seasonscreens.h"
#include "frontend/compsetup.h"
#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/mouse.h"
#include "lib/sys/random.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Null means that no tournament is set up; tournhub then builds one before it shows anything.
LEAGUE* TOURN_league;
LEAGUESTATS* TOURN_stats;
int32_t TOURN_kind;
int32_t TOURN_numhumans;
int32_t TOURN_humans[TOURN_MAXHUMANS];
// Together these two tables give a day's matches as the range from TOURN_dayfirst[d] over
// TOURN_daycount[d] entries. That holds only while the match list stays sorted by day.
int16_t TOURN_daycount[TOURN_DAYS];
int16_t TOURN_dayfirst[TOURN_DAYS];
// -1 asks TOURN_hubenter for a fresh start: the first day, with the scroll positions of all days
// at 0.
int32_t TOURN_selday = -1;
int32_t TOURN_scroll[TOURN_DAYS];
// Set once the qualifiers have been announced. It is saved with the tournament, so a reloaded
// finished stage doesn't announce them again.
int32_t TOURN_announced;
int32_t TOURN_unsaved;

namespace {

void askmessage(const char* text) { seasonhooks.OVERLAY_ask(text, 0, 1); }

// Qualifiers from each group and best others, by tournament.
constexpr int8_t tournpergroup[TOURN_KINDS] = {2, 1, 1, 2, 2, 2, 2, 2, 3, 3, 2, 1};
constexpr int8_t tournbestothers[TOURN_KINDS] = {2, 3, 3, 2, 4, 2, 2, 2, 2, 4, 2, 3};

// Match day of positions i and j of a group of four or six.
constexpr int8_t plan4[4][4] = {{-1, 0, 1, 2}, {0, -1, 2, 1}, {1, 2, -1, 0}, {2, 1, 0, -1}};
// Both plans are symmetric, and each row holds every day once, so a team plays once a day. In
// plan6 day 0 pairs positions 0-1, 2-3 and 4-5; a group of four is through after three days, one
// of six after five.
constexpr int8_t plan6[6][6] = {{-1, 0, 1, 2, 3, 4}, {0, -1, 4, 3, 1, 2}, {1, 4, -1, 0, 2, 3},
                                {2, 3, 0, -1, 4, 1}, {3, 1, 2, 4, -1, 0}, {4, 2, 3, 1, 0, -1}};

// A group's place in the team list.
struct GROUP {
    // The first team slot of the group and its number of teams; groups lie back to back in the
    // team list.
    int32_t start, size;
};

// Lays the groups of both sizes end to end and returns their number, at most 6. A format of 2
// groups of 4 and 1 of 6 gives the (start, size) pairs (0,4), (4,4) and (8,6).
int32_t groupsof(int32_t tournament, GROUP* groups)
{
    int32_t g = 0, slot = 0;
    for (int32_t part = 0; part < 2; part++) {
        int32_t count = TOURN_format(tournament, part * 2), size = TOURN_format(tournament, part * 2 + 1);
        for (int32_t k = 0; k < count && g < 6; k++, g++, slot += size)
            groups[g] = {slot, size};
    }
    return g;
}

// A standings row of the group stage.
struct ROW {
    // The slot leads back to the team, since sorting moves rows about. awayfor counts just the
    // goals scored as the away side and serves as the last tie-break.
    int32_t slot, group, won, lost, drawn, goalsfor, goalsagainst, awayfor;
};

// With 3 points for a win, 1 for a draw and 0 for a defeat, two wins and a draw make 7.
int32_t rowpoints(const LEAGUE* l, const ROW& r)
{
    return l->winpoints * r.won + l->drawpoints * r.drawn + l->losspoints * r.lost;
}

// Selection sort: group first in group mode, then points, goals for, wins,
// away goals; a full tie keeps the earlier row.
void sortrows(const LEAGUE* l, ROW* rows, int32_t n, bool groups)
{
    for (int32_t i = 0; i < n; i++) {
        int32_t best = i;
        for (int32_t k = i + 1; k < n; k++) {
            const ROW& a = rows[k];
            const ROW& b = rows[best];
            int32_t pa = rowpoints(l, a), pb = rowpoints(l, b);
            bool better;
            // In group mode the group decides before any result, so the groups come out as blocks
            // in rising order. The points computed above matter only between rows of one group.
            if (groups && a.group != b.group)
                better = a.group < b.group;
            else if (pa != pb)
                better = pa > pb;
            else if (a.goalsfor != b.goalsfor)
                better = a.goalsfor > b.goalsfor;
            else if (a.won != b.won)
                better = a.won > b.won;
            else
                better = a.awayfor > b.awayfor;
            if (better)
                best = k;
        }
        if (best != i) {
            ROW t = rows[i];
            rows[i] = rows[best];
            rows[best] = t;
        }
    }
}

// The group of a slot: the round of the first match it plays in.
int32_t groupofslot(const LEAGUE* l, int32_t slot)
{
    // Works because the fixtures store the group number in a match's round field. A slot without a
    // match counts as group 0.
    for (int32_t m = 0; m < l->nummatches; m++)
        if (l->matches[m].home == slot || l->matches[m].away == slot)
            return l->matches[m].round;
    return 0;
}

// Fills one row per team slot from the scores up to the current match and returns the number of
// rows. The rows come out in slot order, so the caller has to sort them.
int32_t buildrows(const LEAGUE* l, ROW* rows)
{
    int32_t n = l->numteams < LEAGUE_MAXTEAMS ? l->numteams : LEAGUE_MAXTEAMS;
    for (int32_t s = 0; s < n; s++)
        rows[s] = {s, groupofslot(l, s), 0, 0, 0, 0, 0, 0};
    // In state 0 the match at current is left out of the count. Before the first match the bound
    // is negative, and the loop leaves the rows at zero.
    int32_t last = l->state == 0 ? l->current - 1 : l->current;
    for (int32_t m = 0; m <= last && m < l->nummatches; m++) {
        int32_t h = l->matches[m].home, a = l->matches[m].away;
        // Slots outside the rows would write past the array's filled part, so such a match is
        // skipped whole.
        if (h >= n || a >= n)
            continue;
        int32_t gh = LEAGUE_getscore(l, m, 0), ga = LEAGUE_getscore(l, m, 1);
        if (gh == ga) {
            rows[h].drawn++;
            rows[a].drawn++;
        } else {
            (gh > ga ? rows[h] : rows[a]).won++;
            (gh > ga ? rows[a] : rows[h]).lost++;
        }
        rows[h].goalsfor += gh;
        rows[h].goalsagainst += ga;
        rows[a].goalsfor += ga;
        rows[a].goalsagainst += gh;
        rows[a].awayfor += ga;
    }
    return n;
}

// Marks the matches with a human team as the ones to stop at. The flags are indexed by match
// number, so this has to run after the fixtures are in their final order.
void flaghumanmatches(LEAGUE* l)
{
    for (int32_t m = 0; m < l->nummatches && m < LEAGUE_MAXMATCHES; m++)
        LEAGUE_playlist[m] = uint8_t(LEAGUE_ishumanmatch(l, &l->matches[m]));
}

// (first count, first size, second count, second size) by league slot.
constexpr int8_t TOURNFORMAT[14][4] = {
    {5, 4, 0, 0}, {3, 6, 0, 0}, {3, 6, 0, 0}, {5, 4, 0, 0}, {3, 6, 1, 4}, {3, 6, 0, 0}, {5, 4, 0, 0},
    {6, 4, 0, 0}, {2, 4, 1, 6}, {3, 6, 0, 0}, {1, 6, 1, 4}, {2, 4, 1, 6}, {0, 0, 0, 0}, {0, 0, 0, 0},
};

} // namespace

// Index 0 and 1 are the count and size of the first kind of group, 2 and 3 those of the second.
// Anything out of range gives 0, which makes the team count 0 and sends tournhub back to the
// set-up.
int32_t TOURN_format(int32_t tournament, int32_t index)
{
    if (tournament < 0 || tournament >= TOURN_KINDS || index < 0 || index > 3)
        return 0;
    // The table goes by league slot, not by tournament number, so the number is translated first
    // and the result checked against the table's 14 rows.
    int32_t slot = TEAMDB_leagueslot(tournament);
    if (slot < 0 || slot >= 14)
        return 0;
    return TOURNFORMAT[slot][index];
}

// Groups times size, summed over both kinds: 3 groups of 6 and 1 of 4 make 18 + 4 = 22 teams.
int32_t TOURN_formatteams(int32_t tournament)
{
    return TOURN_format(tournament, 0) * TOURN_format(tournament, 1) +
           TOURN_format(tournament, 2) * TOURN_format(tournament, 3);
}

// Each pair in a group meets once, so a group of s teams has s * (s - 1) / 2 matches. For 3 groups
// of 6 and 1 of 4 that is 45 + 6 = 51.
int32_t TOURN_formatmatches(int32_t tournament)
{
    int32_t a = TOURN_format(tournament, 1);
    int32_t b = TOURN_format(tournament, 3);
    return TOURN_format(tournament, 0) * a * (a - 1) / 2 + TOURN_format(tournament, 2) * b * (b - 1) / 2;
}

// Replaceable, so that the announcement can go somewhere other than the question overlay;
// TOURN_reset puts the default back.
void (*TOURN_showmessage)(const char* text) = askmessage;

int32_t TOURN_teamcount() { return TOURN_formatteams(TOURN_kind); }
int32_t TOURN_groupmatchcount() { return TOURN_formatmatches(TOURN_kind); }

int32_t TOURN_pergroup(int32_t tournament)
{
    return tournament >= 0 && tournament < TOURN_KINDS ? tournpergroup[tournament] : 0;
}

int32_t TOURN_bestothers(int32_t tournament)
{
    return tournament >= 0 && tournament < TOURN_KINDS ? tournbestothers[tournament] : 0;
}

// Draws the groups and writes the match list in place. The league must already have its teams and
// its number of matches; the teams are reordered here, so slot numbers taken earlier no longer
// fit.
void TOURN_makegroupfixtures(LEAGUE* l)
{
    GROUP groups[6];
    int32_t count = groupsof(TOURN_kind, groups);
    int32_t n = l->numteams;
    uint32_t copy[LEAGUE_MAXTEAMS];
    // The deal writes into l->teams while it reads the old order, hence the copy.
    std::memcpy(copy, l->teams, size_t(n) * 4);
    // Deal the teams round the groups, skipping full ones.
    int32_t filled[6] = {};
    // One team goes to each group in turn, so neighbours in the incoming order land in different
    // groups. With groups of 4, 4 and 6, the first twelve teams fill four rounds and the last two
    // both go to the third group.
    for (int32_t next = 0; next < n;) {
        bool dealt = false;
        for (int32_t g = 0; g < count && next < n; g++)
            if (filled[g] < groups[g].size) {
                l->teams[groups[g].start + filled[g]++] = copy[next++];
                dealt = true;
            }
        // A round that places nobody means that all groups are full; without this exit, surplus
        // teams would keep the loop running for ever.
        if (!dealt)
            break;
    }
    for (int32_t g = 0; g < count; g++) {
        uint32_t* t = l->teams + groups[g].start;
        for (int32_t k = 0; k < groups[g].size; k++) {
            // The shuffle stays inside the group, so it changes a team's position, and with it the
            // order of its opponents, but not the group it was dealt to.
            int32_t r = int32_t(random() % uint32_t(groups[g].size));
            if (r != k) {
                uint32_t x = t[r];
                t[r] = t[k];
                t[k] = x;
            }
        }
    }
    int32_t m = 0;
    for (int32_t g = 0; g < count; g++) {
        int32_t size = groups[g].size;
        // Taking j below i gives each pair once, and the bound on m keeps the writes inside the
        // league's match list.
        for (int32_t i = 1; i < size; i++)
            for (int32_t j = 0; j < i && m < l->nummatches; j++) {
                uint16_t a = uint16_t(groups[g].start + j), b = uint16_t(groups[g].start + i);
                // A random half of the pairings swap home and away. The day is looked up by
                // position and isn't affected.
                bool swap = random() % 2 == 1;
                int32_t day = size == 4 ? plan4[i][j] : size == 6 ? plan6[i][j] : 0;
                // The group number goes into the round field, where groupofslot, the sort below
                // and the hub's group letters read it.
                l->matches[m++] = {0, uint8_t(g), swap ? b : a, swap ? a : b, 0, 0, uint8_t(day)};
            }
    }
    // By day, then group.
    for (int32_t i = 0; i < m; i++) {
        // This order makes a day one unbroken run of matches, which TOURN_countdays and the hub
        // list depend on. It also lets the matches be played simply by counting current upwards.
        int32_t best = i;
        for (int32_t k = i + 1; k < m; k++)
            if (l->matches[k].day < l->matches[best].day ||
                (l->matches[k].day == l->matches[best].day && l->matches[k].round < l->matches[best].round))
                best = k;
        if (best != i) {
            LEAGUEMATCH t = l->matches[i];
            l->matches[i] = l->matches[best];
            l->matches[best] = t;
        }
    }
}

// Five groups of four play 10 matches a day, giving counts of 10, 10, 10 and first matches 0, 10,
// 20. Days without matches keep 0 in both tables.
void TOURN_countdays(const LEAGUE* l)
{
    for (int32_t d = 0; d < TOURN_DAYS; d++)
        TOURN_daycount[d] = TOURN_dayfirst[d] = 0;
    for (int32_t m = 0; m < l->nummatches; m++) {
        int32_t d = l->matches[m].day;
        if (d >= TOURN_DAYS)
            continue;
        if (TOURN_daycount[d] == 0)
            TOURN_dayfirst[d] = int16_t(m);
        TOURN_daycount[d]++;
    }
}

void TOURN_setup(int32_t tournament)
{
    // The kind has to be stored first, because TOURN_teamcount reads it.
    TOURN_kind = tournament;
    int32_t n = TOURN_teamcount();
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_CUP, n, 0);
    // Limits the number to what TOURN_humans can hold before the list is handed on.
    int32_t count = TOURN_numhumans < 0 ? 0 : TOURN_numhumans > TOURN_MAXHUMANS ? TOURN_MAXHUMANS : TOURN_numhumans;
    LEAGUE_setteams(l, count, TOURN_humans, tournament);
    LEAGUE_start(l);
    TOURN_announced = 0;
    // The day tables and the play flags both describe the finished match list, so they follow the
    // start of the league.
    TOURN_countdays(l);
    TOURN_stats = LEAGUE_clearstats(n);
    flaghumanmatches(l);
    TOURN_league = l;
}

// Without a league the stage counts as not over, so callers need no null test of their own.
int32_t TOURN_stageover()
{
    LEAGUE* l = TOURN_league;
    return l && LEAGUE_isfinished(l);
}

// Writes the qualified teams to list, group places first and then the best of the rest over all
// groups, and returns how many to use. No row is entered twice, so the list needs room for at most
// one entry per team. With three groups, two places each and two others, 6 + 2 = 8 teams go on.
int32_t TOURN_qualifiers(LEAGUE* l, uint32_t* list, int32_t tournament)
{
    ROW rows[LEAGUE_MAXTEAMS];
    int32_t n = buildrows(l, rows);
    sortrows(l, rows, n, true);
    bool taken[LEAGUE_MAXTEAMS] = {};
    int32_t count = 0, pergroup = TOURN_pergroup(tournament);
    // The rows arrive in group blocks, so the counter restarts at each change of group and the
    // first pergroup rows of a block qualify.
    for (int32_t i = 0, group = -1, ingroup = 0; i < n; i++) {
        if (rows[i].group != group) {
            group = rows[i].group;
            ingroup = 0;
        }
        if (ingroup++ < pergroup) {
            list[count++] = l->teams[rows[i].slot];
            taken[rows[i].slot] = true;
            // Clearing the results takes the points away, so the second sort no longer ranks these
            // rows by what they won. The taken flags still do the actual exclusion.
            rows[i].won = rows[i].lost = rows[i].drawn = 0;
        }
    }
    sortrows(l, rows, n, false);
    // A group qualifier never counts twice, even before the stage is over.
    for (int32_t i = 0, others = 0; i < n && others < TOURN_bestothers(tournament); i++)
        if (!taken[rows[i].slot]) {
            list[count++] = l->teams[rows[i].slot];
            others++;
        }
    // The draw size is 8 or 16; any other total is reported as 8.
    return count == 8 || count == 16 ? count : 8;
}

// Returns 1 when at least one of the given human teams qualifies. With announce set, each human
// team's outcome is also shown in turn, qualified or not.
int32_t TOURN_announcequalifiers(LEAGUE* l, int32_t tournament, const int32_t* humans, int32_t count,
                                 int32_t announce)
{
    uint32_t list[LEAGUE_MAXTEAMS] = {};
    int32_t n = TOURN_qualifiers(l, list, tournament);
    int32_t any = 0;
    for (int32_t h = 0; h < count; h++) {
        bool in = false;
        // The low 12 bits of a list entry hold the team index that the human list uses, so the
        // rest is masked off before comparing.
        for (int32_t i = 0; i < n; i++)
            in = in || int32_t(list[i] & 0xFFF) == humans[h];
        any |= in;
        if (announce) {
            DBTEAM team;
            const char* name = TEAMDB_getteam(humans[h], &team) == 0 && team.longname ? team.longname : "";
            const char* text = LANG_text(in ? 802 : 523);
            char line[160];
            std::snprintf(line, sizeof line, "%s %s", name, text ? text : "");
            // The text number is set just around the message call and cleared again, so it doesn't
            // outlast the message.
            FE_screentext = in ? 802 : 523;
            TOURN_showmessage(line);
            FE_screentext = 0;
        }
    }
    return any;
}

void TOURN_clearleague() { TOURN_league = nullptr; }
LEAGUE* TOURN_getleague() { return TOURN_league; }

// Writes the tournament to a slot, or returns -1 when there is none or the save can't be begun.
// The order of the fields is the file's layout: TOURN_load reads them in the same sequence, so a
// change here needs its twin there.
int32_t TOURN_savetoslot(int32_t slot, const char* name)
{
    if (!TOURN_league)
        return -1;
    if (!SAVE_beginmode(SAVE_TOURNAMENT, name, TOURN_kind, TOURN_numhumans, TOURN_humans, TOURN_MAXHUMANS))
        return -1;
    SAVE_putleague(TOURN_league);
    SAVE_putlists(TOURN_league, TOURN_stats, LEAGUE_playlist);
    for (int16_t c : TOURN_daycount)
        SAVE_put16(c);
    for (int16_t f : TOURN_dayfirst)
        SAVE_put16(f);
    SAVE_put32(TOURN_selday);
    for (int32_t s : TOURN_scroll)
        SAVE_put32(s);
    SAVE_put32(TOURN_announced);
    SAVE_puttransfers();
    SAVE_put32(INOUT_indoor);
    return SAVE_finish(slot, &TOURN_unsaved);
}

int32_t TOURN_save() { return SEASON_picksave(SAVE_TOURNAMENT, TOURN_savetoslot); }

void TOURN_load()
{
    SHELL_resumetype = -1;
    TOURN_unsaved = 0;
    // The old league is dropped at once and the new one is published only at the end, so
    // TOURN_league never points to a half-read league during loading.
    TOURN_league = nullptr;
    // The mode data comes first because the tournament kind decides how many teams the league is
    // created with.
    SAVE_getmode(&TOURN_kind, &TOURN_numhumans, TOURN_humans, TOURN_MAXHUMANS);
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_CUP, TOURN_teamcount(), 0);
    TOURN_stats = LEAGUE_clearstats(l->numteams);
    SAVE_getleague(l);
    SAVE_getlists(l, TOURN_stats, LEAGUE_playlist);
    for (int16_t& c : TOURN_daycount)
        c = int16_t(SAVE_get16());
    for (int16_t& f : TOURN_dayfirst)
        f = int16_t(SAVE_get16());
    TOURN_selday = SAVE_get32();
    for (int32_t& s : TOURN_scroll)
        s = SAVE_get32();
    TOURN_announced = SAVE_get32();
    SAVE_gettransfers();
    // Any non-zero saved value becomes 1.
    INOUT_indoor = SAVE_get32() ? 1 : 0;
    SAVE_close();
    TOURN_league = l;
}

// Gives the league code the number of group matches and the fixture builder. Both work from
// TOURN_kind, so the kind must be current whenever the league code calls them.
void TOURN_installhooks()
{
    leaguehooks.TOURN_groupmatchcount = TOURN_groupmatchcount;
    leaguehooks.TOURN_makegroupfixtures = TOURN_makegroupfixtures;
}

// ---- The controller and its hub ----

int32_t (*TOURN_hubscreen)(int32_t fresh) = nullptr;

namespace {

// The row count is tied to the row codes 5 to 12 in TOURN_hubaction; changing it means renumbering
// those and the buttons after them.
constexpr int32_t TOURN_ROWS = 8;

// The last match day that holds matches.
int32_t tournlastday()
{
    for (int32_t d = TOURN_DAYS - 1; d > 0; d--)
        if (TOURN_daycount[d] > 0)
            return d;
    return 0;
}

// Shows the day of match m, scrolled so that the match is visible.
void tournshowmatch(int32_t m)
{
    LEAGUE* l = TOURN_league;
    if (!l || m < 0 || m >= l->nummatches)
        return;
    int32_t d = l->matches[m].day;
    if (d < 0 || d >= TOURN_DAYS)
        return;
    TOURN_selday = d;
    int32_t row = m - TOURN_dayfirst[d];
    // A match already in view leaves the scroll alone. Otherwise it becomes the last visible row,
    // or the list goes back to the top: row 9 gives scroll 2, which shows rows 2 to 9.
    if (row < TOURN_scroll[d] || row >= TOURN_scroll[d] + TOURN_ROWS)
        TOURN_scroll[d] = row >= TOURN_ROWS ? row - (TOURN_ROWS - 1) : 0;
}

// The computer plays every match up to the next flagged one; with
// andflagged that one too, its flag cleared.
void tournplayon(int32_t andflagged)
{
    LEAGUE* l = TOURN_league;
    // The guard allows no more passes than there are matches, so the loop ends even if current
    // should fail to move on.
    for (int32_t guard = 0; guard < l->nummatches && !LEAGUE_isfinished(l); guard++) {
        int32_t next = l->current + 1;
        if (next >= l->nummatches)
            break;
        if (LEAGUE_playlist[next]) {
            if (andflagged) {
                // Clearing the flag first means that a match given to the computer carries no mark
                // in the list afterwards.
                LEAGUE_playlist[next] = 0;
                SEASON_assignscorers(l, TOURN_stats);
            }
            break;
        }
        SEASON_assignscorers(l, TOURN_stats);
    }
}

// Prepares the next match for play: options, stakes, standings and the two teams. The caller has
// already played on to it, so the next match is the flagged one.
void tournsetupmatch()
{
    LEAGUE* l = TOURN_league;
    OPTIONS_beginmatch(GAME_TOURNAMENT);
    for (int32_t side = 0; side < 2; side++)
        SEASON_setstakes(side, 0, 0, 0, 0);
    LEAGUEMATCH* next = nullptr;
    LEAGUE_peeknextmatch(l, &next);
    // -1 stands for a side that has no match to come.
    int32_t slots[2] = {next ? next->home : -1, next ? next->away : -1};
    SEASON_setmatchstandings(l, slots[0], slots[1], 1);
    SEASON_setupteams(l, TOURN_kind, LEAGUE_teamindex(l, slots[0]), LEAGUE_teamindex(l, slots[1]));
}

} // namespace

// The search starts after the current match, so flags still set on played matches are passed over.
// Returns -1 when none is left.
int32_t TOURN_nextflagged()
{
    LEAGUE* l = TOURN_league;
    if (!l)
        return -1;
    for (int32_t m = l->current + 1; m < l->nummatches; m++)
        if (LEAGUE_playlist[m])
            return m;
    return -1;
}

// Run on entering the hub and after matches are simulated, as the stage may end either way. The
// announced flag keeps the message to a single showing.
void TOURN_hubenter()
{
    if (TOURN_selday < 0 || TOURN_selday >= TOURN_DAYS) {
        TOURN_selday = 0;
        for (int32_t& s : TOURN_scroll)
            s = 0;
    }
    if (TOURN_stageover() && !TOURN_announced) {
        TOURN_announcequalifiers(TOURN_league, TOURN_kind, TOURN_humans, TOURN_numhumans, 1);
        TOURN_announced = 1;
    }
}

// Carries out a button's code and returns the state to go to, or -1 to stay in the hub.
int32_t TOURN_hubaction(int32_t code)
{
    LEAGUE* l = TOURN_league;
    if (!l)
        return 0;
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        // A day without matches can't be shown, so the selection stays where it was.
        if (TOURN_daycount[code] > 0)
            TOURN_selday = code;
        return -1;
    case 13:
        // Simulating on includes the next flagged match. Once the stage is over, this just jumps
        // to the last day with matches.
        if (TOURN_stageover()) {
            TOURN_selday = tournlastday();
            return -1;
        }
        TOURN_unsaved = 1;
        tournplayon(1);
        if (TOURN_stageover())
            TOURN_selday = tournlastday();
        else
            tournshowmatch(l->current);
        TOURN_hubenter();
        return -1;
    case 14:
    case 15:
        if (!SEASON_mayleave(TOURN_unsaved))
            return -1;
        // Leaving forgets the shown day, so the next visit starts at the top of the first day.
        TOURN_selday = -1;
        return code == 14 ? COMPSTATE_LEAVE : COMPSTATE_CUPSETUPAGAIN;
    case 16:
        return SEASON_hubload(SAVE_TOURNAMENT, TOURN_unsaved) ? COMPSTATE_HUB : -1;
    case 17:
        TOURN_save();
        return -1;
    case 18:
        return COMPSTATE_TOURNGROUPS;
    case 20:
    case 21:
        // The slider: one row up or down within the shown day.
        if (TOURN_selday >= 0 && TOURN_selday < TOURN_DAYS) {
            // The furthest scroll that still fills the list: a day of 9 matches gives 1, and one
            // of 8 or fewer gives 0, which pins the list.
            const int32_t last = std::max(0, TOURN_daycount[TOURN_selday] - TOURN_ROWS);
            TOURN_scroll[TOURN_selday] = std::clamp(TOURN_scroll[TOURN_selday] + (code == 20 ? -1 : 1), 0, last);
        }
        return -1;
    case 19:
        // The same button leads on after the last match: the qualifiers go to the play-off, and
        // the resume type tells the shell which mode to continue with.
        if (TOURN_stageover()) {
            PLAYOFF_setqualified(l, TOURN_kind);
            SHELL_resumetype = SAVE_PLAYOFF;
            return COMPSTATE_LEAVE;
        }
        TOURN_unsaved = 1;
        tournplayon(0);
        // After the computer's matches the flagged one must be directly next. If the stage has
        // ended or no flag is left, the hub stays up with the new results.
        if (TOURN_stageover() || TOURN_nextflagged() != l->current + 1) {
            TOURN_hubenter();
            return -1;
        }
        tournshowmatch(l->current + 1);
        tournsetupmatch();
        return COMPSTATE_TOURNPLAY;
    default:
        if (code >= 5 && code <= 12 && TOURN_selday >= 0 && TOURN_selday < TOURN_DAYS) {
            int32_t row = TOURN_scroll[TOURN_selday] + code - 5;
            if (row >= TOURN_daycount[TOURN_selday])
                return -1;
            int32_t m = TOURN_dayfirst[TOURN_selday] + row;
            // Matches up to the current one are already played, so only later ones can have their
            // flag switched.
            if (m > l->current && m < l->nummatches) {
                LEAGUE_playlist[m] = LEAGUE_playlist[m] ? 0 : 1;
                TOURN_unsaved = 1;
            }
        }
        return -1;
    }
}

namespace {

int32_t tournhub(int32_t fresh)
{
    // Reached with no league after the set-up screens. Fewer than two teams means that the
    // tournament has no usable format, so control goes back to the set-up instead.
    if (!TOURN_league) {
        if (TOURN_teamcount() < 2)
            return COMPSTATE_CUPSETUP;
        TOURN_setup(TOURN_kind);
        TOURN_selday = -1;
    }
    return TOURN_hubscreen ? TOURN_hubscreen(fresh) : TOURN_hub(fresh);
}

constexpr COMPSCREEN tournscreens[] = {
    {COMPSTATE_TOURNGROUPS, [] { TOURN_groupstandingsscreen(TOURN_league); }, 0},
};

void tournaftermatch()
{
    // After a quit request no result is recorded, so the league stands as it did before the match.
    if (!SHELL_quitrequest)
        SEASON_recordmatch(TOURN_league, TOURN_stats);
}

} // namespace

// Describes the tournament to the common competition runner. The entries are pointers to the live
// variables, so the runner sees what loading and set-up change; the table itself can therefore be
// static and constant.
int32_t TOURN_run()
{
    static const COMPMODE mode{COMPSTATE_CUPSETUP,
                               SAVE_TOURNAMENT,
                               COMPSETUP_TOURNAMENT,
                               &TOURN_kind,
                               &TOURN_numhumans,
                               TOURN_humans,
                               &TOURN_unsaved,
                               {1, 0},
                               1,
                               nullptr,
                               TOURN_load,
                               &TOURN_league,
                               [] { FEART_free(10); },
                               tournhub,
                               COMPSTATE_TOURNPLAY,
                               GAME_TOURNAMENT,
                               tournaftermatch,
                               tournscreens,
                               1};
    return COMP_run(mode);
}

namespace {

// Sprite ids of the hub's texts and marks.
constexpr int32_t TOURNID_CAPTION = 200, TOURNID_HEADINGS = 201, TOURNID_GROUP = 205, TOURNID_HOME = 213,
                  TOURNID_SCORE = 221, TOURNID_AWAY = 229, TOURNID_MARK = 237, TOURNID_SLIDER = 245,
                  TOURNID_NEXT = 250;
// The list's columns and rows.
constexpr int32_t TOURN_CAPTIONY = 76, TOURN_HEADY = 91;
// The mark column and the clickable rows are placed from these values too, so texts, marks and hot
// spots move together.
constexpr int32_t TOURN_LISTY = 106, TOURN_ROWSTEP = 28, TOURN_GROUPX = 206, TOURN_HOMEX = 226,
                  TOURN_SCOREX = 418, TOURN_AWAYX = 450, TOURN_MARKX = 592, TOURN_NAMEW = 158;
// The marks' entries of the screen art: a match to come, a played one.
constexpr int32_t TOURN_MARKTOCOME = 90, TOURN_MARKPLAYED = 91;
// The back button's three looks.
constexpr int32_t TOURN_BACKART = 95;

// Text storage for the sprites. In next, entry 0 is the box title, 1 the day or a status line, and
// 2 the pairing.
struct TOURNTEXTS {
    char caption[96];
    char group[TOURN_ROWS][4];
    char home[TOURN_ROWS][64], away[TOURN_ROWS][64], score[TOURN_ROWS][16];
    char next[4][160];
    char slider[40];
};
TOURNTEXTS tourntexts;

// A team's name cut to a column.
void tournfit(char* out, size_t size, const LEAGUE* l, int32_t slot)
{
    const char* name = TEAMDB_teamname(LEAGUE_teamindex(l, slot), SHELL_font_begoth11, TOURN_NAMEW);
    std::snprintf(out, size, "%s", name ? name : "");
    // textpixels measures in the current font, so the font is set before the name is shortened
    // character by character.
    FEFONT_set_font(SHELL_font_begoth11);
    for (size_t n = std::strlen(out); n > 0 && textpixels(out) > TOURN_NAMEW; n--)
        out[n - 1] = 0;
}

// Rebuilds the texts and marks of the hub from the current state. It also updates the hot spots,
// so the buttons must exist before the first call.
void tourndraw()
{
    LEAGUE* l = TOURN_league;
    // The range spans the hub's sprite ids, 200 to 253. Rows that the new day doesn't fill would
    // otherwise keep the previous day's texts.
    for (int32_t id = TOURNID_CAPTION; id < TOURNID_NEXT + 4; id++)
        FE_removesprite(id);
    const int32_t d = TOURN_selday < 0 || TOURN_selday >= TOURN_DAYS ? 0 : TOURN_selday;
    tourntexts.caption[0] = 0;
    LANG_textwithnumber(448, d + 1, tourntexts.caption);
    // The caption and the headings inside the list's frame, under its top
    // edge; the group's heading ends short of the home column, however long
    // its word.
    FE_addtext(TOURNID_CAPTION, TOURN_HOMEX, TOURN_CAPTIONY, -1, -1, SHELL_font_begoth11, 0, tourntexts.caption, 0);
    FEFONT_set_font(SHELL_font_begoth9);
    const char* grouphead = LANG_text(471) ? LANG_text(471) : "";
    // Places the heading by its right end, 8 pixels before the home column: a word 40 pixels wide
    // starts at 226 - 8 - 40 = 178.
    const int32_t groupx = TOURN_HOMEX - 8 - textpixels(grouphead);
    const int32_t headings[4][2] = {{471, groupx}, {491, TOURN_HOMEX}, {1110, TOURN_AWAYX}, {746, TOURN_MARKX - 12}};
    for (int32_t k = 0; k < 4; k++)
        FE_addtext(TOURNID_HEADINGS + k, headings[k][1], TOURN_HEADY, -1, -1, SHELL_font_begoth9, 5,
                   LANG_text(headings[k][0]), 0);
    // No group has number -1, so the top visible row gets its letter even when the list is
    // scrolled into the middle of a group.
    int32_t lastgroup = -1;
    for (int32_t r = 0; r < TOURN_ROWS; r++) {
        const int32_t row = TOURN_scroll[d] + r;
        if (row >= TOURN_daycount[d])
            break;
        const int32_t m = TOURN_dayfirst[d] + row;
        const int32_t y = TOURN_LISTY + TOURN_ROWSTEP * r;
        int32_t h, a, hg, ag;
        SEASON_matchinfo(l, m, &h, &a, &hg, &ag, 0);
        const bool played = hg >= 0;
        // The group's letter at its first row.
        if (l->matches[m].round != lastgroup) {
            tourntexts.group[r][0] = char('A' + l->matches[m].round % 26);
            tourntexts.group[r][1] = 0;
            FE_addtext(TOURNID_GROUP + r, TOURN_GROUPX, y, -1, -1, SHELL_font_begoth11, 0, tourntexts.group[r], 0);
        }
        lastgroup = l->matches[m].round;
        const int32_t side[2] = {h, a};
        char* names[2] = {tourntexts.home[r], tourntexts.away[r]};
        for (int32_t k = 0; k < 2; k++) {
            tournfit(names[k], sizeof tourntexts.home[r], l, side[k]);
            // A human team's colour takes precedence over that of a played match.
            const int32_t colour = LEAGUE_focusindex(l, side[k]) >= 0 ? 1 : played ? 5 : 0;
            FE_addtext((k ? TOURNID_AWAY : TOURNID_HOME) + r, k ? TOURN_AWAYX : TOURN_HOMEX, y, -1, -1,
                       SHELL_font_begoth11, colour, names[k], 0);
        }
        if (played)
            std::snprintf(tourntexts.score[r], sizeof tourntexts.score[r], "%d - %d", hg, ag);
        else
            std::snprintf(tourntexts.score[r], sizeof tourntexts.score[r], "---");
        FE_addtext(TOURNID_SCORE + r, TOURN_SCOREX, y, -1, -1, SHELL_font_begoth11, played ? 5 : 0,
                   tourntexts.score[r], 1);
        // The flag of a match the user played isn't cleared, so it shows the played mark; a
        // flagged match to come shows the other one.
        if (LEAGUE_playlist[m])
            if (SHAPE* mark = FEART_shapes[played ? TOURN_MARKPLAYED : TOURN_MARKTOCOME])
                FE_addshape(TOURNID_MARK + r, TOURN_MARKX, y - 2, mark, 1);
    }
    // The slider of a day of more rows than the list: its place in the day.
    if (TOURN_daycount[d] > TOURN_ROWS) {
        // A day of 9 matches scrolled by one row reads "2-9 / 9".
        std::snprintf(tourntexts.slider, sizeof tourntexts.slider, "%d-%d / %d", TOURN_scroll[d] + 1,
                      TOURN_scroll[d] + TOURN_ROWS, int32_t(TOURN_daycount[d]));
        FEFONT_set_font(SHELL_font_begoth9);
        FE_addtext(TOURNID_SLIDER, TOURN_MARKX - 34 - textpixels(tourntexts.slider), TOURN_CAPTIONY, -1, -1,
                   SHELL_font_begoth9, 5, tourntexts.slider, 0);
    }
    // The next-match box: its title, the day, and the two teams.
    const int32_t m = TOURN_nextflagged();
    // The buffers outlive a redraw, so old lines are emptied first; the test on entry 2 below
    // relies on that to leave out the pairing.
    for (char* t : tourntexts.next)
        t[0] = 0;
    std::snprintf(tourntexts.next[0], sizeof tourntexts.next[0], "%s", LANG_text(660) ? LANG_text(660) : "");
    if (TOURN_stageover()) {
        std::snprintf(tourntexts.next[1], sizeof tourntexts.next[1], "%s", LANG_text(870) ? LANG_text(870) : "");
    } else if (m < 0) {
        const char* none = LANG_text(SEASON_nomatchtext(l));
        std::snprintf(tourntexts.next[1], sizeof tourntexts.next[1], "%s", none ? none : "");
    } else {
        LANG_textwithnumber(448, l->matches[m].day + 1, tourntexts.next[1]);
        char home[64], away[64];
        tournfit(home, sizeof home, l, l->matches[m].home);
        tournfit(away, sizeof away, l, l->matches[m].away);
        const char* v = LANG_text(1112);
        std::snprintf(tourntexts.next[2], sizeof tourntexts.next[2], "%s %s %s", home, v ? v : "", away);
    }
    FE_addtext(TOURNID_NEXT, 20, 340, -1, -1, SHELL_font_begoth11, 5, tourntexts.next[0], 0);
    FE_addtext(TOURNID_NEXT + 1, 20, 358, -1, -1, SHELL_font_begoth11, 0, tourntexts.next[1], 0);
    if (tourntexts.next[2][0])
        FE_addtext(TOURNID_NEXT + 2, 140, 358, -1, -1, SHELL_font_begoth11, 1, tourntexts.next[2], 0);
    for (int32_t i = 0; i < hotspots.count; i++) {
        int32_t code = hotspots.spots[i].code;
        if (code >= 0 && code < TOURN_DAYS && TOURN_daycount[code] == 0)
            FE_disablehotspot(i, 1);
        // Play leads on to the play-off once the stage is over, as its
        // label then says (the stage can end while the hub is up).
        if (code == 19) {
            const char* label = LANG_text(TOURN_stageover() ? 772 : 746);
            // Compares the pointers, not the letters, so the hot spot is touched only when another
            // text is due.
            if (label && hotspots.spots[i].label != label)
                FE_sethotspottext(i, label, hotspots.spots[i].font, hotspots.spots[i].labelx, hotspots.spots[i].labely);
        }
        // Simulating has nothing to do after the stage, and playing needs a flagged match before
        // it. In the other cases both are enabled again, since switching a flag can bring play
        // back.
        if (code == 13 && TOURN_stageover())
            FE_disablehotspot(i, 1);
        else if (code == 19 && !TOURN_stageover() && m < 0)
            FE_disablehotspot(i, 1);
        else if (code == 13 || code == 19)
            FE_enablehotspot(i);
    }
}

// A code of the hub's hot spots: a button's action, the list redrawn when
// the hub stays.
int32_t tournhubcode(int32_t code)
{
    // The match rows get their press sound here, before the action runs.
    if (code >= 5 && code <= 12)
        AUDIO_playsfx(SFX_PRESS);
    const int32_t next = TOURN_hubaction(code);
    if (next < 0)
        tourndraw();
    return next;
}

} // namespace

// Builds the hub's screen, runs it until an action names another state, and returns that state.
// fresh is passed through to the common start and loop.
int32_t TOURN_hub(int32_t fresh)
{
    SEASON_hubstart(fresh, "feart\\tourschd\\corner.pog", "feart\\tourschd\\banner.pog", 10, 100, "cup1.inv");
    // Comes before the first draw, so that a new visit starts with a valid day and cleared scroll
    // positions.
    TOURN_hubenter();
    for (int32_t d = 0; d < TOURN_DAYS; d++)
        SEASON_hubbutton(20, 90 + 30 * d, 160, d, LANG_text(430 + d), -1);
    SEASON_hubbutton(20, 388, 140, 19, LANG_text(TOURN_stageover() ? 772 : 746), -1);
    SEASON_hubbutton(170, 388, 140, 13, LANG_text(961), -1);
    SEASON_hubbutton(320, 388, 140, 18, LANG_text(997), -1);
    // Save, load, back (the art's arrow) and quit under the day tabs, clear
    // of the strip's animation along the bottom and of the banner.
    SEASON_hubbutton(20, 250, 160, 17, LANG_text(883), -1);
    SEASON_hubbutton(20, 280, 160, 16, LANG_text(579), -1);
    SEASON_hubbutton(20, 310, 52, 15, nullptr, 27, TOURN_BACKART);
    SEASON_hubbutton(80, 310, 100, 14, LANG_text(810), -1);
    // The list's scroll buttons beside its place counter, inside the frame.
    SEASON_hubbutton(TOURN_MARKX - 26, TOURN_CAPTIONY - 4, 20, 20, "-", -1);
    SEASON_hubbutton(TOURN_MARKX - 4, TOURN_CAPTIONY - 4, 20, 21, "+", -1);
    // One hot spot per list row, 24 pixels high in steps of 28 and starting 4 above the text. Rows
    // past the day's last match can be clicked too, but TOURN_hubaction ignores them.
    for (int32_t row = 0; row < TOURN_ROWS; row++)
        FE_addhotspot(200, TOURN_LISTY - 4 + TOURN_ROWSTEP * row, 420, 24, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 5 + row,
                      5 + row, -1, nullptr, nullptr, 0, 0, -1, 0);
    tourndraw();
    // The last argument is asked for the hub's look and reports the finished one once the stage is
    // over, which can happen while the loop runs.
    const int32_t next = SEASON_hubloop(tournhubcode, nullptr, 1, fresh,
                                        [] { return TOURN_stageover() ? SEASON_LOOKOVER : 0; });
    // The screen is faded out before its animations and sprites are freed.
    FEDRAW_fadeout();
    FEUI_freeanims();
    FE_freesprites();
    return next;
}

// The tournament as the program finds it at start-up.
void TOURN_reset()
{
    TOURN_league = nullptr;
    TOURN_stats = nullptr;
    TOURN_kind = 0;
    TOURN_numhumans = 0;
    std::fill(std::begin(TOURN_humans), std::end(TOURN_humans), 0);
    std::fill(std::begin(TOURN_daycount), std::end(TOURN_daycount), int16_t(0));
    std::fill(std::begin(TOURN_dayfirst), std::end(TOURN_dayfirst), int16_t(0));
    TOURN_selday = -1;
    std::fill(std::begin(TOURN_scroll), std::end(TOURN_scroll), 0);
    TOURN_announced = 0;
    TOURN_unsaved = 0;
    TOURN_showmessage = askmessage;
    TOURN_hubscreen = nullptr;
    tourntexts = {};
}

} // namespace kova
