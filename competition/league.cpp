/*
 * Runs a competition on one LEAGUE record, from its team list to its table. LEAGUE_create shapes
 * the record, LEAGUE_setteams fills its slots and LEAGUE_start writes the matches; LEAGUE_advance
 * then opens a match, and LEAGUE_setresult or LEAGUE_simulatematch closes it. The fields state and
 * current carry the progress: in state 0 the match at current still awaits its result, otherwise
 * it counts as played. Tables are not stored but counted anew from the scores. Tournament and
 * play-off matches are written by the functions in leaguehooks.
 */
#include "competition/league.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "competition/fixture.h"
#include "lib/gfx/vecmat.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "services/teamdb.h"

namespace kova {

LEAGUE* LEAGUE_shared = nullptr;
uint8_t* LEAGUE_playlist = nullptr;
int16_t* LEAGUE_statsblock = nullptr;
LEAGUEHOOKS leaguehooks;

namespace {

constexpr uint32_t LEAGUE_HIGHMEM = 32;
// 24 teams x 16 players x 5 counters = 1920 counters of two bytes each.
constexpr int32_t LEAGUE_STATSBYTES = 3840;

// The module's state; the reset puts it back as a whole.
struct LEAGUEMODSTATE {
    // The match LEAGUE_peeknextmatch hands out. It has to live here because the copied league it
    // came from is purged before the caller reads it; the next peek overwrites it.
    LEAGUEMATCH leaguepeeked;
};
LEAGUEMODSTATE st;

int32_t defaultgroupmatchcount() { return 48; }
void defaultgroupfixtures(LEAGUE*) {}
void defaultbracket(LEAGUE*) {}

// 0 means no human plays the team. The entry 0x3005 is database team 5 with focus number 3.
int32_t focusof(uint32_t entry) { return int32_t((entry >> 12) & 15); }

// The played limit: matches below it have their result.
int32_t playedlimit(const LEAGUE* l) { return l->state != 0 ? l->current + 1 : l->current; }

LEAGUEMATCH* matchat(const LEAGUE* l, int32_t m) { return &l->matches[m]; }

// LEAGUE_error does not return, so each test may rely on the ones before it, and a caller that
// gets past this call has a valid match number.
void checkscore(const LEAGUE* l, int32_t gamenum, const char* noleague, const char* nomatches, const char* range)
{
    if (!l)
        LEAGUE_error(noleague);
    if (!l->matches)
        LEAGUE_error(nomatches);
    if (gamenum < 0 || gamenum >= l->nummatches)
        LEAGUE_error(range);
}

// The tally of one slot over the played matches.
struct TALLY {
    int32_t wins, draws, losses, margins;
};

TALLY tally(const LEAGUE* l, int32_t slot)
{
    TALLY t{};
    int32_t limit = playedlimit(l);
    // When LEAGUE_advance steps past the last match, current equals nummatches and the limit comes
    // out one higher still. Uncapped, LEAGUE_getscore would end the program on it.
    if (limit > l->nummatches)
        limit = l->nummatches;
    for (int32_t m = 0; m < limit; m++) {
        int32_t home = LEAGUE_matchteam(l, m, 0);
        int32_t away = LEAGUE_matchteam(l, m, 1);
        int32_t hs = LEAGUE_getscore(l, m, 0);
        int32_t as = LEAGUE_getscore(l, m, 1);
        int32_t own, other;
        if (home == slot) {
            own = hs;
            other = as;
        } else if (away == slot) {
            own = as;
            other = hs;
        } else {
            // Also the way out for a side that resolves to -1, which equals no real slot.
            continue;
        }
        if (own > other) {
            t.wins++;
            // Only wins add to the margins and defeats take nothing off: a 3-1 win adds 2, a 1-3
            // defeat adds 0.
            t.margins += own - other;
        } else if (own < other) {
            t.losses++;
        } else {
            t.draws++;
        }
    }
    return t;
}

int32_t strengthof(const LEAGUE* l, int32_t slot)
{
    DBTEAM team;
    TEAMDB_getteam(LEAGUE_teamindex(l, slot), &team);
    return int8_t(team.bytes[DBTEAM_STRENGTH]);
}

// Turns a roll into goals. An unshifted roll of 0 to 99 gives 0, 1 or 2 goals at 29 in 100 each, 3
// goals at 10 and 4 goals at 3. The strength difference can push the roll below 0 or above 99; the
// first and last cases take those.
int32_t goalsfor(int32_t r)
{
    if (r < 29)
        return 0;
    if (r < 58)
        return 1;
    if (r < 87)
        return 2;
    if (r < 97)
        return 3;
    return 4;
}

} // namespace

void LEAGUE_resethooks()
{
    leaguehooks.TOURN_groupmatchcount = defaultgroupmatchcount;
    leaguehooks.TOURN_makegroupfixtures = defaultgroupfixtures;
    leaguehooks.PLAYOFF_pairfirstround = defaultbracket;
}

namespace {
// The constructor runs during static initialisation, so the hooks can be called without an
// explicit reset.
struct LEAGUEHOOKINIT {
    LEAGUEHOOKINIT() { LEAGUE_resethooks(); }
} leaguehookinit;
} // namespace
KOVA_HOOKTABLE(LEAGUEHOOKS, leaguehooks, TOURN_groupmatchcount, TOURN_makegroupfixtures, PLAYOFF_pairfirstround)

void LEAGUE_error(const char* text)
{
    std::printf("%s", text);
    std::fflush(stdout);
    std::exit(1);
}

// Reserves the working blocks at their largest size, so that any later competition fits without a
// new reservation. It must run before LEAGUE_create is called with allocate 0, which writes
// straight into these blocks.
void LEAGUE_alloc()
{
    auto* matches = static_cast<LEAGUEMATCH*>(
        reservememadrz("LEAGUE matches", int32_t(LEAGUE_MAXMATCHES * sizeof(LEAGUEMATCH)), LEAGUE_HIGHMEM));
    LEAGUE_statsblock = static_cast<int16_t*>(reservememadrz("LEAGUE stats", LEAGUE_STATSBYTES, LEAGUE_HIGHMEM));
    LEAGUE_shared = static_cast<LEAGUE*>(reservememadrz("LEAGUE structure", int32_t(sizeof(LEAGUE)), LEAGUE_HIGHMEM));
    LEAGUE_playlist = static_cast<uint8_t*>(reservememadrz("LEAGUE play List", LEAGUE_MAXMATCHES, LEAGUE_HIGHMEM));
    auto* teams = static_cast<uint32_t*>(reservememadrz("LEAGUE teams", LEAGUE_MAXTEAMS * 4, LEAGUE_HIGHMEM));
    LEAGUE_shared->matches = matches;
    LEAGUE_shared->teams = teams;
}

void LEAGUE_free()
{
    if (!LEAGUE_shared)
        return;
    // The two inner blocks go first, while the record holding their pointers still exists.
    // Clearing the globals afterwards makes a second call return at once.
    purgememadr(LEAGUE_shared->teams);
    purgememadr(LEAGUE_shared->matches);
    purgememadr(LEAGUE_shared);
    purgememadr(LEAGUE_playlist);
    purgememadr(LEAGUE_statsblock);
    LEAGUE_shared = nullptr;
    LEAGUE_playlist = nullptr;
    LEAGUE_statsblock = nullptr;
}

// With allocate set, the caller gets a record of its own and gives it back through LEAGUE_purge;
// with 0 it gets the shared one, wiped, so only one such competition can exist at a time. A kind
// outside the switch keeps type at -1 and gets the default rules but no shape.
LEAGUE* LEAGUE_create(int32_t kind, int32_t numteams, int32_t allocate)
{
    // The kind's shape first: the blocks are sized by it.
    int32_t type = -1, matches = 0, limit = 0;
    const char* teamname = nullptr;
    const char* matchname = nullptr;
    int32_t n = numteams < 0 ? 0 : numteams;
    if (n > LEAGUE_MAXTEAMS)
        n = LEAGUE_MAXTEAMS;
    switch (kind) {
    case LEAGUE_SEASON:
        // Each team hosts each other team once: 20 teams make 20 x 19 = 380 matches.
        type = 2, matches = n * (n - 1), limit = 5, teamname = "SEASON teams", matchname = "SEASON matches";
        break;
    case LEAGUE_WORLD_CUP:
        type = 3, matches = leaguehooks.TOURN_groupmatchcount(), limit = 2, teamname = "WORLD_CUP teams",
        matchname = "WORLD_CUP matches";
        break;
    case LEAGUE_WORLD_PO:
        // Each knock-out match removes one team, so 16 teams need 15. With no teams this gives -1,
        // which the check below lifts to 0.
        type = 4, matches = n - 1, limit = 2, teamname = "WORLD_PO teams", matchname = "WORLD_PO matches";
        break;
    default:
        break;
    }
    if (matches < 0)
        matches = 0;
    // The shared match block holds no more than this; 22 teams fill it exactly, with 22 x 21 =
    // 462.
    if (matches > LEAGUE_MAXMATCHES)
        matches = LEAGUE_MAXMATCHES;

    LEAGUE* l;
    if (allocate) {
        l = static_cast<LEAGUE*>(reservememadrz("LEAGUE structure", int32_t(sizeof(LEAGUE)), LEAGUE_HIGHMEM));
        if (teamname) {
            // At least one entry is asked for, so an empty league still gets a block.
            l->teams = static_cast<uint32_t*>(reservememadrz(teamname, n * 4 > 0 ? n * 4 : 4, LEAGUE_HIGHMEM));
            int32_t bytes = matches * int32_t(sizeof(LEAGUEMATCH));
            l->matches = static_cast<LEAGUEMATCH*>(
                reservememadrz(matchname, bytes > 0 ? bytes : int32_t(sizeof(LEAGUEMATCH)), LEAGUE_HIGHMEM));
        }
    } else {
        l = LEAGUE_shared;
        // The whole blocks are cleared, not just the part this competition uses, so nothing of a
        // longer one before it remains.
        std::memset(l->teams, 0, LEAGUE_MAXTEAMS * 4);
        std::memset(l->matches, 0, LEAGUE_MAXMATCHES * sizeof(LEAGUEMATCH));
        std::memset(LEAGUE_playlist, 0, LEAGUE_MAXMATCHES);
        std::memset(LEAGUE_statsblock, 0, LEAGUE_STATSBYTES);
    }
    // The field current is not set here; LEAGUE_start does that, or LEAGUE_duplicate for a copy.
    l->cyclesdone = 0;
    l->restarted = 0;
    l->state = 0;
    l->reserved = 0;
    l->winpoints = 3;
    l->drawpoints = 1;
    l->losspoints = 0;
    l->yellowban = 0;
    l->sendoffban = 1;
    l->redban = 1;
    l->yellowlimit = 5;
    l->limitban = 1;
    l->injurymax = 3;
    l->numbookings = 0;
    // Kind 0 alone marks a booking as free, so its other fields can keep old values.
    for (LEAGUEBOOKING& b : l->bookings)
        b.bookingkind = 0;
    l->kind = uint8_t(kind);
    if (type >= 0) {
        l->cycles = 1;
        l->type = uint8_t(type);
        l->numteams = uint8_t(n);
        l->nummatches = uint16_t(matches);
        l->yellowlimit = uint8_t(limit);
    }
    return l;
}

// For records made with allocate set. The shared record belongs to LEAGUE_free, which also clears
// the globals pointing to it; this function does not.
void LEAGUE_purge(LEAGUE* league)
{
    if (!league)
        LEAGUE_error("Trying to purge non-existent league");
    if (!league->teams)
        LEAGUE_error("No teams in league");
    if (!league->matches)
        LEAGUE_error("No matches in this league");
    purgememadr(league->teams);
    purgememadr(league->matches);
    purgememadr(league);
}

// Copies field by field so that the target keeps its own teams and matches pointers. Assigning the
// whole structure would make both records share blocks, and purging one would pull them from under
// the other. The target's blocks must already hold the source's numteams and nummatches entries.
void LEAGUE_duplicate(const LEAGUE* from, LEAGUE* to)
{
    if (!from)
        LEAGUE_error("Sorry, Trying to duplicate a non-existant LEAGUE");
    if (!to)
        LEAGUE_error("Sorry, Trying to duplicate into a non-existant LEAGUE");
    to->kind = from->kind;
    to->cyclesdone = from->cyclesdone;
    to->cycles = from->cycles;
    to->restarted = from->restarted;
    to->state = from->state;
    to->winpoints = from->winpoints;
    to->drawpoints = from->drawpoints;
    to->losspoints = from->losspoints;
    to->reserved = from->reserved;
    to->yellowban = from->yellowban;
    to->sendoffban = from->sendoffban;
    to->redban = from->redban;
    to->yellowlimit = from->yellowlimit;
    to->limitban = from->limitban;
    to->injurymax = from->injurymax;
    to->type = from->type;
    to->numteams = from->numteams;
    to->nummatches = from->nummatches;
    to->current = from->current;
    to->numbookings = from->numbookings;
    std::memcpy(to->teams, from->teams, size_t(from->numteams) * 4);
    std::memcpy(to->matches, from->matches, size_t(from->nummatches) * sizeof(LEAGUEMATCH));
    std::memcpy(to->bookings, from->bookings, sizeof to->bookings);
}

// Makes count swaps of two randomly picked places. The mask keeps the low 16 bits, so the database
// index and the focus number travel together.
void LEAGUE_shuffle(int32_t count, uint32_t* list)
{
    if (count <= 0)
        return;
    for (int32_t k = 0; k < count; k++) {
        uint32_t a = random() % uint32_t(count);
        uint32_t b = random() % uint32_t(count);
        uint32_t old = list[b];
        list[b] = list[a];
        list[a] = old & 0xFFFF;
    }
}

int32_t LEAGUE_setteams(LEAGUE* league, int32_t count, const int32_t* chosen, int32_t dbleague)
{
    if (!league)
        LEAGUE_error("Trying to set teams (with focus) on empty LEAGUE");
    if (!league->teams)
        LEAGUE_error("Trying to set teams (with focus) on empty l->teams");
    uint32_t ranking[100] = {};
    int32_t rankout[100] = {};
    int32_t r = TEAMDB_rankteams(dbleague, 100, rankout);
    for (int32_t i = 0; i < r; i++)
        ranking[i] = uint32_t(rankout[i]);
    int32_t n = league->numteams;
    int32_t c = n / 3;
    // The first third of the ranking is sure of a place; the rest is mixed, so chance picks who
    // fills up the league. With 20 teams, entries 0 to 5 stay and the other 14 come from the
    // shuffled remainder. The second shuffle then spreads them all over the slots.
    if (r > c)
        LEAGUE_shuffle(r - c, ranking + c);
    LEAGUE_shuffle(n, ranking);
    std::memcpy(league->teams, ranking, size_t(n) * 4);

    int32_t f = 0, done = 0;
    for (int32_t k = 0; k < count; k++) {
        uint32_t team = uint32_t(chosen[k]);
        // Runs from 1 to 15 and then starts at 1 again; 0 is left out because it means no human.
        uint32_t focus = uint32_t(f % 15 + 1) << 12;
        done++;
        int32_t found = -1;
        for (int32_t i = 0; i < n; i++)
            if (league->teams[i] == team) {
                found = i;
                break;
            }
        if (found >= 0) {
            league->teams[found] = (league->teams[found] & 0xFFFF) | focus;
            f++;
            continue;
        }
        // A chosen team that was not drawn replaces one that was. Only slots without a focus
        // number are taken, so earlier choices are not overwritten.
        for (int32_t i = n - 1; i >= 0; i--)
            if (focusof(league->teams[i]) == 0) {
                league->teams[i] = (team & 0xFFFF) | focus;
                f++;
                break;
            }
    }
    return done;
}

void LEAGUE_initmatches(LEAGUE* league)
{
    if (!league)
        LEAGUE_error("Sorry, Trying to initialize matches for empty league");
    if (!league->matches)
        LEAGUE_error("Sorry, Trying to initialize matches for empty LEAGUEMATCH");
    switch (league->type) {
    case 2: {
        int32_t m = 0;
        // Two passes over the same round robin, the second with home and away swapped. With 4
        // teams, match 0 is 0-1 and match 6 is 1-0.
        for (int32_t run = 0; run < 2; run++) {
            FIXTURE fixture;
            FIXTURE_init(&fixture, league->numteams);
            int32_t i, j;
            while (FIXTURE_next(&fixture, &i, &j) && m < league->nummatches) {
                LEAGUEMATCH* match = matchat(league, m++);
                match->home = uint16_t(run == 0 ? i : j);
                match->away = uint16_t(run == 0 ? j : i);
            }
        }
        break;
    }
    case 3:
        leaguehooks.TOURN_makegroupfixtures(league);
        break;
    case 4:
        leaguehooks.PLAYOFF_pairfirstround(league);
        break;
    default:
        break;
    }
}

void LEAGUE_start(LEAGUE* league)
{
    // The fixture order depends on slot numbers alone, so shuffling the slots is what makes one
    // season's calendar differ from the next. The other kinds keep the order they were given.
    if (league->kind == LEAGUE_SEASON)
        LEAGUE_shuffle(league->numteams, league->teams);
    LEAGUE_initmatches(league);
    // Ends the program if the record has no matches. Old scores further on may stay: the tables
    // stop at the played limit, here -1 + 1 = 0, and each match is scored before it counts.
    LEAGUE_putscore(league, 0, 0, 0);
    LEAGUE_putscore(league, 0, 1, 0);
    // State 1 with current at -1 makes the first LEAGUE_advance step to match 0.
    league->current = -1;
    league->state = 1;
}

// Finds the slot playing on one side (0 home, otherwise away) by following winner and loser
// references back. 0x4003 means the winner of match 3: if that ended 1-2, the search goes on with
// match 3's away side. It returns -1 while the match referred to is unplayed, and when both tag
// bits are set.
int32_t LEAGUE_matchteam(const LEAGUE* league, int32_t gamenum, int32_t side)
{
    int32_t limit = playedlimit(league);
    int32_t m = gamenum, s = side;
    // Each step goes to an earlier played match; a corrupt list that loops
    // resolves to nobody.
    for (int32_t steps = 0; steps <= league->nummatches; steps++) {
        if (m < 0 || m >= league->nummatches)
            return -1;
        const LEAGUEMATCH* match = matchat(league, m);
        uint16_t ref = s == 0 ? match->home : match->away;
        uint16_t tag = ref & 0xC000;
        if (tag == 0)
            return ref & 0x3FFF;
        if (tag == 0xC000)
            return -1;
        int32_t k = ref & 0x3FFF;
        if (k >= limit || k >= league->nummatches)
            return -1;
        int32_t s0 = LEAGUE_getscore(league, k, 0), s1 = LEAGUE_getscore(league, k, 1);
        // On level scores the away side counts as the winner and the home side as the loser, so
        // the two references never name the same side.
        if (tag == LEAGUE_WINNER)
            s = s1 >= s0 ? 1 : 0;
        else
            s = s1 < s0 ? 1 : 0;
        m = k;
    }
    return -1;
}

int32_t LEAGUE_nextmatch(LEAGUE* league, LEAGUEMATCH** match)
{
    if (league->state == 1 && league->current >= league->nummatches - 1)
        league->state = 2;
    if (league->state == 2)
        return 0;
    // A record never started has no current match to hand out.
    if (league->current < 0 || league->current >= league->nummatches)
        return 0;
    LEAGUEMATCH* m = matchat(league, league->current);
    int32_t home = LEAGUE_matchteam(league, league->current, 0);
    int32_t away = LEAGUE_matchteam(league, league->current, 1);
    // Overwrites the references with the resolved slots. A side still at -1 is stored as 0xFFFF,
    // which has both tag bits set and so reads back as nobody.
    m->home = uint16_t(home);
    m->away = uint16_t(away);
    if (match)
        *match = m;
    return 1;
}

int32_t LEAGUE_advance(LEAGUE* league, LEAGUEMATCH** match)
{
    // Only a match with its result is left behind. Called again in state 0, this hands out the
    // same match.
    if (league->state == 1)
        league->current++;
    // Must come before LEAGUE_nextmatch: in state 1 that would declare the league finished on
    // reaching the last match, before it is played, and the played limit would already include the
    // new match.
    league->state = 0;
    if (LEAGUE_nextmatch(league, match))
        return 1;
    league->state = 1;
    return 0;
}

// Not a pure query: it moves a league whose last match has its result from state 1 to 2. While
// that result is awaited it returns 0.
int32_t LEAGUE_isfinished(LEAGUE* league)
{
    if (league->state == 1 && league->current >= league->nummatches - 1)
        league->state = 2;
    return league->state == 2;
}

void LEAGUE_setresult(LEAGUE* league, int32_t homegoals, int32_t awaygoals)
{
    // From here the played limit includes the current match, so the tables count it.
    league->state = 1;
    LEAGUE_putscore(league, league->current, 0, homegoals);
    LEAGUE_putscore(league, league->current, 1, awaygoals);
}

// Expects sides already resolved by LEAGUE_nextmatch. A winner or loser reference is 0x4000 or
// more, far above numteams, and counts as not human.
int32_t LEAGUE_ishumanmatch(const LEAGUE* league, const LEAGUEMATCH* match)
{
    for (uint16_t ref : {match->home, match->away})
        if (ref < league->numteams && focusof(league->teams[ref]) != 0)
            return 1;
    return 0;
}

// Looks ahead on a copy, because LEAGUE_advance changes state and current and writes resolved
// teams into the match. A result of 0 means either a match between computer teams or no match at
// all; in the latter case the record handed out is all zero.
int32_t LEAGUE_peeknextmatch(LEAGUE* league, LEAGUEMATCH** match)
{
    LEAGUE* copy = LEAGUE_create(league->kind, league->numteams, 1);
    // LEAGUE_create works out its own match count, which need not be the one this league holds.
    // The block is replaced so that LEAGUE_duplicate cannot copy past its end.
    if (copy->nummatches != league->nummatches || !copy->matches) {
        if (copy->matches)
            purgememadr(copy->matches);
        int32_t bytes = league->nummatches * int32_t(sizeof(LEAGUEMATCH));
        copy->matches = static_cast<LEAGUEMATCH*>(
            reservememadrz("SEASON matches", bytes > 0 ? bytes : int32_t(sizeof(LEAGUEMATCH)), LEAGUE_HIGHMEM));
    }
    if (!copy->teams)
        copy->teams = static_cast<uint32_t*>(reservememadrz("SEASON teams", LEAGUE_MAXTEAMS * 4, LEAGUE_HIGHMEM));
    LEAGUE_duplicate(league, copy);
    std::memset(&st.leaguepeeked, 0, sizeof st.leaguepeeked);
    LEAGUEMATCH* next = nullptr;
    int32_t human = 0;
    if (LEAGUE_advance(copy, &next)) {
        st.leaguepeeked = *next;
        human = LEAGUE_ishumanmatch(copy, &st.leaguepeeked);
    }
    LEAGUE_purge(copy);
    if (match)
        *match = &st.leaguepeeked;
    return human;
}

void LEAGUE_putscore(LEAGUE* league, int32_t gamenum, int32_t side, int32_t goals)
{
    checkscore(league, gamenum, "Sorry, LEAGUE_putscore with empty league", "Sorry, LEAGUE_putscore with empty matches",
               "Sorry, LEAGUE_putscore with gamenum > nummatches");
    LEAGUEMATCH* m = matchat(league, gamenum);
    (side == 0 ? m->homescore : m->awayscore) = uint16_t(goals);
}

int32_t LEAGUE_getscore(const LEAGUE* league, int32_t gamenum, int32_t side)
{
    checkscore(league, gamenum, "Sorry, LEAGUE_getscore with empty league", "Sorry, LEAGUE_getscore with empty matches",
               "Sorry, LEAGUE_getscore with gamenum > nummatches");
    const LEAGUEMATCH* m = matchat(league, gamenum);
    // Only the low byte is the score, so readers see 0 to 255 whatever the upper byte holds.
    return (side == 0 ? m->homescore : m->awayscore) & 0xFF;
}

// Rolls a score for the current match and closes it. The strengths come from match but the goals
// go to current, so match must be the one LEAGUE_advance has just handed out, with its sides
// resolved.
void LEAGUE_simulatematch(LEAGUE* league, LEAGUEMATCH* match)
{
    int32_t strength[2] = {strengthof(league, match->home), strengthof(league, match->away)};
    int32_t d = strength[0] > strength[1] ? strength[0] - strength[1] : strength[1] - strength[0];
    int32_t goals[2];
    for (int32_t s = 0; s < 2; s++) {
        int32_t r = rand15() % 100;
        // The stronger side's roll goes up by the difference and the weaker side's goes down. At
        // strengths 80 and 70 with both rolls 50, they become 60 and 40, a 2-1.
        if (strength[s] > strength[1 - s])
            r += d;
        else if (strength[s] < strength[1 - s])
            r -= d;
        goals[s] = goalsfor(r);
    }
    // Level scores count as an away lead. If the leader is the weaker side, the other gets a goal
    // and the leader is held to 3: a 4-1 lead becomes 3-2, and 1-1 with a weaker away side becomes
    // 2-1.
    int32_t leader = goals[1] >= goals[0] ? 1 : 0;
    if (strength[leader] < strength[1 - leader]) {
        goals[1 - leader]++;
        if (goals[leader] > 3)
            goals[leader] = 3;
    }
    // A knock-out match needs a winner. At 0-0 the stronger side gains a goal; otherwise the
    // weaker one loses one, so 2-2 becomes 2-1 for a stronger home side. Equal strengths favour
    // the away side in both branches.
    if (league->type == 4 && goals[0] == goals[1]) {
        if (goals[0] == 0)
            goals[strength[0] > strength[1] ? 0 : 1]++;
        else
            goals[strength[0] > strength[1] ? 1 : 0]--;
    }
    league->state = 1;
    LEAGUE_putscore(league, league->current, 0, goals[0]);
    LEAGUE_putscore(league, league->current, 1, goals[1]);
    int32_t finished = LEAGUE_isfinished(league);
    // With cycles at 1 this never restarts; with 4 it does so after the first three rounds of the
    // competition. LEAGUE_setresult has no such step.
    if (finished && league->cyclesdone < league->cycles - 1)
        LEAGUE_restart(league);
}

int32_t LEAGUE_countwins(const LEAGUE* league, int32_t slot) { return tally(league, slot).wins; }
int32_t LEAGUE_countdraws(const LEAGUE* league, int32_t slot) { return tally(league, slot).draws; }
int32_t LEAGUE_countlosses(const LEAGUE* league, int32_t slot) { return tally(league, slot).losses; }
int32_t LEAGUE_winmargins(const LEAGUE* league, int32_t slot) { return tally(league, slot).margins; }

// The sorting key of the tables, with winning margins added to the points. Wins of 3-1 and 1-0
// plus one draw at 3/1/0 give 6 + 1 + 3 = 10.
int16_t LEAGUE_points(const LEAGUE* league, int32_t slot)
{
    TALLY t = tally(league, slot);
    return int16_t(league->winpoints * t.wins + league->drawpoints * t.draws + league->losspoints * t.losses +
                   t.margins);
}

void LEAGUE_sort(const LEAGUE* league, int32_t* order)
{
    int32_t n = league->numteams;
    int32_t keys[LEAGUE_MAXTEAMS];
    if (league->type != 3) {
        for (int32_t i = 0; i < n; i++) {
            keys[i] = LEAGUE_points(league, i);
            order[i] = i;
        }
        shellsortpairs(n, keys, order);
        return;
    }
    // Groups of four, then the r-th placed of each of the first six groups.
    int32_t groups[6][4];
    int32_t groupcount = n / 4 < 6 ? n / 4 : 6;
    for (int32_t g = 0; g < groupcount; g++) {
        int32_t gk[4];
        for (int32_t k = 0; k < 4; k++) {
            groups[g][k] = g * 4 + k;
            gk[k] = LEAGUE_points(league, g * 4 + k);
        }
        shellsortpairs(4, gk, groups[g]);
    }
    // Fewer than six groups (a smaller format): the places of the groups there are.
    int32_t built[LEAGUE_MAXTEAMS];
    int32_t count = 0;
    // Lists the group firsts, then the seconds, and so on. With 24 teams the first 16 are six
    // firsts, six seconds and four thirds; these are sorted again by points, while the rest keep
    // their group places.
    for (int32_t r = 0; r < 4; r++)
        for (int32_t g = 0; g < groupcount; g++)
            built[count++] = groups[g][r];
    int32_t top = count < 16 ? count : 16;
    for (int32_t i = 0; i < top; i++)
        keys[i] = LEAGUE_points(league, built[i]);
    shellsortpairs(top, keys, built);
    // Teams outside a full group keep their own slot, so order still names each team once. With 10
    // teams there are two groups, and places 8 and 9 hold slots 8 and 9.
    for (int32_t i = 0; i < n; i++)
        order[i] = i < count ? built[i] : i;
}

int32_t LEAGUE_anyhuman(const LEAGUE* league, int32_t count, const int32_t* slots)
{
    for (int32_t i = 0; i < count; i++)
        if (slots[i] >= 0 && slots[i] < league->numteams && focusof(league->teams[slots[i]]) != 0)
            return 1;
    return 0;
}

// Rewrites the team list in table order and returns 2 when a human team is among the first four.
// The matches still hold the old slot numbers, so read any table before this call; LEAGUE_start
// writes new matches.
int32_t LEAGUE_promote(LEAGUE* league)
{
    if (league->state == 0)
        LEAGUE_error("LEAGUE_promote called but not all games played.");
    if (league->kind != LEAGUE_SEASON)
        return 0;
    int32_t order[LEAGUE_MAXTEAMS];
    LEAGUE_sort(league, order);
    uint32_t old[LEAGUE_MAXTEAMS];
    int32_t n = league->numteams;
    std::memcpy(old, league->teams, size_t(n) * 4);
    for (int32_t i = 0; i < n; i++)
        league->teams[i] = old[order[i]];
    for (int32_t i = 0; i < 4 && i < n; i++)
        if (focusof(league->teams[i]) != 0)
            return 2;
    return 0;
}

// Begins the next cycle with the same teams. The booking records carry over, as LEAGUE_start
// itself leaves them alone.
void LEAGUE_restart(LEAGUE* league)
{
    league->cyclesdone++;
    league->restarted = 1;
    LEAGUE_start(league);
}

int32_t LEAGUE_allowsdraws(const LEAGUE* league) { return league->type == 2 || league->type == 3; }

// 0 to 14 for a human team and -1 for any other. Unlike LEAGUE_teamindex it does not check the
// slot, so the caller must.
int32_t LEAGUE_focusindex(const LEAGUE* league, int32_t slot) { return focusof(league->teams[slot]) - 1; }

int32_t LEAGUE_teamindex(const LEAGUE* league, int32_t slot)
{
    if (slot < 0 || slot >= league->numteams)
        return -1;
    return int32_t(league->teams[slot] & 0xFFF);
}

// Purges nothing, unlike LEAGUE_free, and leaves the hooks as they are.
void LEAGUE_reset()
{
    LEAGUE_shared = nullptr;
    LEAGUE_playlist = nullptr;
    LEAGUE_statsblock = nullptr;
    st = {};
}

} // namespace kova
