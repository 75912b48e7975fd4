/*
 * Exercises the booking and statistics code on a league of two teams that meet repeatedly, and
 * finally on whole seasons of the database's leagues. A hand-made match runs in a fixed cycle:
 * prepare() fills the global match set-up and marks who is out, the test writes cards, injuries
 * and goals into matchstats, and SEASON_recordmatch() carries them into the league and the
 * counters. The next prepare() then shows who misses the following match. Computer matches skip
 * that cycle and go through SEASON_assignscorers() alone. The helpers all work out sides from the
 * league's current match, so they refer to the match about to be recorded.
 */
#include "competition/booking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "engine/stats.h"
#include "services/teamtest.h"

namespace kova {
namespace {

class Booking : public TEAMTEST {
protected:
    LEAGUE* l = nullptr;
    LEAGUESTATS* stats = nullptr;
    int32_t team[2] = {-1, -1};
    // Backing store for the squad pointers in matchsetup. It belongs to the fixture because those
    // pointers must stay valid after prepare() returns.
    uint8_t squads[2][16][SQUADPLAYER_SIZE] = {};

    void SetUp() override
    {
        TEAMTEST::SetUp();
        // Allocated before the disc check, so the one test without TEAMTEST_NEEDDISC can still
        // create a league when no team database is open.
        LEAGUE_alloc();
        if (!disc)
            return;
        ASSERT_EQ(TEAMDB_open(), 0);
        team[0] = TEAMDB_leagueteam(0, 0);
        team[1] = TEAMDB_leagueteam(0, 1);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, the leagues before the base fixture.
        LEAGUE_free();
        TEAMTEST::TearDown();
    }
    // Two teams that meet again and again, the first at home in even matches.
    void twoteams(int32_t kind)
    {
        // Only slots 0 and 1 receive teams, whatever the number of slots created.
        l = LEAGUE_create(kind, kind == LEAGUE_SEASON ? 6 : 16, 0);
        l->type = 2;
        l->teams[0] = uint32_t(team[0]);
        l->teams[1] = uint32_t(team[1]);
        // Home and away are slot numbers, not team indexes: match 0 is slot 0 against slot 1,
        // match 1 is slot 1 against slot 0.
        for (int32_t m = 0; m < l->nummatches; m++) {
            l->matches[m].home = uint16_t(m % 2);
            l->matches[m].away = uint16_t(1 - m % 2);
        }
        // No match has been played yet, so the next one, current + 1, is match 0.
        l->current = -1;
        l->state = 1;
        stats = LEAGUE_clearstats(l->numteams);
    }
    int32_t player(int32_t t, int32_t position) { return TEAMDB_teamplayerindex(team[t], position); }
    // The match set-up and the match records of the next match: team t's
    // side is home in even matches.
    int32_t sideof(int32_t t) { return ((l->current + 1) % 2 == 0) == (t == 0) ? 0 : 1; }
    // Must run before any card or goal is entered, because it zeroes matchstats; otherwise the
    // last match's events would be recorded again.
    void prepare()
    {
        MATCHSETUP_reset();
        std::memset(&matchstats, 0, sizeof matchstats);
        for (int32_t s = 0; s < 2; s++) {
            // Turns a side back into a team. Before match 1, sideof(0) is 1, so side 0 gets t = 1
            // and side 1 gets t = 0.
            int32_t t = sideof(0) == s ? 0 : 1;
            matchsquad[s].teamindex = team[t];
            for (int32_t p = 0; p < 16; p++) {
                DBPLAYER rec;
                TEAMDB_getplayer(player(t, p), &rec);
                // The record read from the database is a local, so its leading bytes are copied
                // out before the set-up points at them.
                std::memcpy(squads[s][p], rec.bytes, SQUADPLAYER_SIZE);
                matchsetup.side[s].squad[p] = squads[s][p];
            }
        }
        // Comes last because bookings are looked up in the squads filled in above.
        LEAGUE_markunavailable(l, matchsquad[0].teamindex, matchsquad[1].teamindex);
    }
    // Logs one card and adds its bits to the player's discipline byte. Calls for the same man
    // accumulate: 2 and then 4 leave 6 in the byte and two entries in the log. Call it between
    // prepare() and SEASON_recordmatch(), while sideof() still refers to this match.
    void card(int32_t t, int32_t position, uint8_t discipline)
    {
        int32_t s = sideof(t);
        matchstats.cardlog[matchstats.cardcount][0] = uint8_t(s);
        matchstats.cardlog[matchstats.cardcount][1] = uint8_t(position);
        matchstats.cardcount++;
        matchstats.teamstats[s].players[position][PS_DISCIPLINE] |= discipline;
    }
    bool suspended(int32_t t, int32_t position) { return matchsquad[sideof(t)].suspended[position] != 0; }
    bool injured(int32_t t, int32_t position) { return matchsquad[sideof(t)].injured[position] != 0; }
    int32_t stat(int32_t t, int32_t position, int32_t counter)
    {
        return LEAGUE_getstat(l, stats, team[t], player(t, position), counter);
    }
};

// A caution in each match until the limit: the last one suspends him for
// exactly the next match of his team.
TEST_F(Booking, CautionsUpToTheLimitCostOneMatch)
{
    TEAMTEST_NEEDDISC();
    for (int32_t kind : {LEAGUE_SEASON, LEAGUE_WORLD_CUP}) {
        SCOPED_TRACE(kind);
        twoteams(kind);
        int32_t limit = l->yellowlimit;
        for (int32_t k = 0; k < limit; k++) {
            prepare();
            // Checked before each caution, so it also proves that limit - 1 cautions do not yet
            // suspend him.
            EXPECT_FALSE(suspended(0, 3));
            card(0, 3, 2);
            SEASON_recordmatch(l, stats);
        }
        EXPECT_EQ(stat(0, 3, LEAGUESTAT_YELLOW), limit);
        // Reaching the limit restarts the count towards it, while the total of yellow cards is
        // kept.
        EXPECT_EQ(stat(0, 3, LEAGUESTAT_TOWARDSLIMIT), 0);
        EXPECT_EQ(stat(0, 3, LEAGUESTAT_SUSPENSIONS), 1);
        prepare();
        EXPECT_TRUE(suspended(0, 3));
        EXPECT_EQ(matchsquad[sideof(0)].suspendedcount, 1);
        // A match without events, recorded only so that the suspension is served.
        SEASON_recordmatch(l, stats);
        prepare();
        EXPECT_FALSE(suspended(0, 3));
        EXPECT_EQ(l->numbookings, 0);
    }
}

TEST_F(Booking, SendingsOffAndInjuries)
{
    TEAMTEST_NEEDDISC();
    twoteams(LEAGUE_SEASON);
    seedrandom(1);
    prepare();
    card(0, 2, 2);
    card(0, 2, 4); // the second caution of the same man: one entry counts
    card(1, 5, 8 | 32);
    card(1, 6, 2 | 8); // cautioned, later sent off straight: both count
    matchstats.teamstats[sideof(1)].players[9][PS_DISCIPLINE] = 1; // injured in the match
    matchstats.teamstats[sideof(0)].players[1][PS_DISCIPLINE] = 1; // out injured before it
    // Flagging him as injured before the match is what separates him from player 9, who has the
    // same discipline value; no new booking may arise for him.
    matchsquad[sideof(0)].injured[1] = 1;
    // The first byte of a goal entry holds the side in its lowest bit, and bit 2 marks an own
    // goal.
    matchstats.goallog[0][0] = uint8_t(sideof(0));
    matchstats.goallog[0][1] = 4;
    matchstats.goallog[1][0] = uint8_t(sideof(1) | 2); // an own goal
    matchstats.goallog[1][1] = 4;
    matchstats.goalcount = 2;
    // Both goals count for team 0: its own and the one put in by team 1's player, who gets no goal
    // in his statistics.
    matchstats.score[sideof(0)] = 2;
    EXPECT_EQ(SEASON_recordmatch(l, stats), 0);
    EXPECT_EQ(LEAGUE_getscore(l, 0, 0), 2); // team 0 was at home
    EXPECT_EQ(stat(0, 2, LEAGUESTAT_YELLOW), 2);
    EXPECT_EQ(stat(0, 2, LEAGUESTAT_TOWARDSLIMIT), 0);
    EXPECT_EQ(stat(1, 5, LEAGUESTAT_SENTOFF), 1);
    EXPECT_EQ(stat(1, 5, LEAGUESTAT_SUSPENSIONS), 1);
    EXPECT_EQ(stat(1, 6, LEAGUESTAT_YELLOW), 1);
    EXPECT_EQ(stat(1, 6, LEAGUESTAT_SENTOFF), 1);
    EXPECT_EQ(stat(0, 4, LEAGUESTAT_GOALS), 1);
    EXPECT_EQ(stat(1, 4, LEAGUESTAT_GOALS), 0);
    EXPECT_EQ(LEAGUE_findbooking(l, team[0], player(0, 1)), nullptr);
    LEAGUEBOOKING* hurt = LEAGUE_findbooking(l, team[1], player(1, 9));
    // The length of an injury is drawn at random, so a missing booking is taken as 0 matches, and
    // the later check follows whichever result came out.
    int32_t out = hurt ? hurt->matchesleft : 0;
    EXPECT_LE(out, 2);
    prepare();
    EXPECT_TRUE(suspended(0, 2));
    EXPECT_TRUE(suspended(1, 5));
    EXPECT_TRUE(suspended(1, 6));
    EXPECT_EQ(injured(1, 9), out > 0);
    // Players 5 and 6 only; an injured player 9 would not count as suspended.
    EXPECT_EQ(LEAGUE_countsuspended(l, team[1]), 2);
}

TEST_F(Booking, AnUnfinishedMatchRecordsNothing)
{
    TEAMTEST_NEEDDISC();
    twoteams(LEAGUE_SEASON);
    bookinghooks.playedtoend = [] { return 0; };
    prepare();
    card(0, 3, 8);
    matchstats.score[0] = 3;
    EXPECT_EQ(SEASON_recordmatch(l, stats), 0);
    // The return value 0 also means an unfinished competition, so the unchanged match number,
    // counter and booking count are what prove that nothing was recorded.
    EXPECT_EQ(l->current, -1);
    EXPECT_EQ(stat(0, 3, LEAGUESTAT_SENTOFF), 0);
    EXPECT_EQ(l->numbookings, 0);
}

TEST_F(Booking, BookingRecords)
{
    // Hides the fixture's league. Teams and players are made-up numbers here, so no database is
    // needed.
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, 4, 0);
    seedrandom(9);
    std::set<int> lengths;
    for (int k = 0; k < 60; k++)
        lengths.insert(LEAGUE_addbooking(l, BOOKING_INJURY, 1, 100 + k)->matchesleft);
    EXPECT_EQ(lengths, (std::set<int>{1, 2, 3}));
    // Renewing replaces the kind and the count.
    EXPECT_EQ(LEAGUE_addbooking(l, BOOKING_YELLOW, 1, 100)->matchesleft, 1);
    EXPECT_EQ(LEAGUE_findbooking(l, 1, 100)->bookingkind, BOOKING_YELLOW);
    // A kind outside the enumeration is still stored, with no matches to miss.
    EXPECT_EQ(LEAGUE_addbooking(l, 9, 1, 101)->matchesleft, 0);
    // Ageing team 2 must leave the 60 bookings of team 1 alone.
    LEAGUE_agebookings(l, 2);
    EXPECT_EQ(l->numbookings, 60);
    // Players 100 and 101 were renewed with other kinds; the 58 remaining injuries are not
    // counted. Player 101 counts although he has 0 matches left.
    EXPECT_EQ(LEAGUE_countsuspended(l, 1), 2);
    // 60 + 72 = 132 fills the table, so the next new player gets a null pointer.
    for (int k = 0; k < 72; k++)
        ASSERT_NE(LEAGUE_addbooking(l, BOOKING_SENTOFF, 2, k), nullptr);
    EXPECT_EQ(LEAGUE_addbooking(l, BOOKING_SENTOFF, 2, 999), nullptr);
    // Moving and removing take the player before the team, while finding and adding take the team
    // first.
    LEAGUE_movebooking(l, 5, 2, 3);
    EXPECT_NE(LEAGUE_findbooking(l, 3, 5), nullptr);
    LEAGUE_removebooking(l, 5, 3);
    EXPECT_EQ(LEAGUE_findbooking(l, 3, 5), nullptr);
    LEAGUE_clearbookings(l);
    EXPECT_EQ(LEAGUE_freebookings(l), 132);
    // Takes one entry off the free count without naming a player.
    LEAGUE_countbooking(l);
    EXPECT_EQ(LEAGUE_freebookings(l), 131);
    // A rule of no injury length still books one match.
    l->injurymax = 0;
    EXPECT_EQ(LEAGUE_addbooking(l, BOOKING_INJURY, 1, 1)->matchesleft, 1);
}

TEST_F(Booking, MarkingStopsAtAPlayerMissingFromHisSquad)
{
    TEAMTEST_NEEDDISC();
    twoteams(LEAGUE_SEASON);
    LEAGUE_addbooking(l, BOOKING_SENTOFF, team[0], player(0, 2));
    // Booked under team 0 although he belongs to another club, so the search of team 0's squad
    // cannot find him.
    LEAGUE_addbooking(l, BOOKING_SENTOFF, team[0], TEAMDB_teamplayerindex(TEAMDB_leagueteam(0, 5), 0));
    LEAGUE_addbooking(l, BOOKING_INJURY, team[1], player(1, 7));
    prepare();
    EXPECT_TRUE(suspended(0, 2));
    // His injury was booked after the outsider's entry, so marking has ended before reaching it,
    // even though he is in the other team.
    EXPECT_FALSE(injured(1, 7));
    LEAGUE_markunavailable(nullptr, team[0], team[1]);
}

TEST_F(Booking, ComputerMatchesCardDifferentPlayersAndNoneWhenThreeAreOut)
{
    TEAMTEST_NEEDDISC();
    twoteams(LEAGUE_SEASON);
    seedrand15(21);
    for (int32_t m = 0; m < l->nummatches; m++) {
        // A copy of the 32 records of slots 0 and 1, so that each match can be judged by its
        // increase alone.
        std::vector<LEAGUESTATS> before(stats, stats + 32);
        int32_t goals[2] = {0, 0};
        SEASON_assignscorers(l, stats);
        // Slot 0 is at home in even matches, so m % 2 is its side in the score: 0 in match 0, 1 in
        // match 1.
        goals[0] = LEAGUE_getscore(l, m, m % 2);
        goals[1] = LEAGUE_getscore(l, m, 1 - m % 2);
        for (int32_t t = 0; t < 2; t++) {
            int32_t scored = 0;
            for (int32_t p = 0; p < 16; p++) {
                const LEAGUESTATS& was = before[size_t(t * 16 + p)];
                const LEAGUESTATS& now = stats[t * 16 + p];
                scored += now.counter[LEAGUESTAT_GOALS] - was.counter[LEAGUESTAT_GOALS];
                int32_t carded = now.counter[0] - was.counter[0] + now.counter[1] - was.counter[1];
                // Yellow cards and sendings-off together may rise by one at most, so no player is
                // carded twice in a computer match.
                EXPECT_LE(carded, 1);
            }
            EXPECT_EQ(scored, goals[t]);
        }
    }
    EXPECT_EQ(LEAGUE_isfinished(l), 1);
    // Three suspensions in one team: no cards at all.
    twoteams(LEAGUE_SEASON);
    // With 100 matches left, the three suspensions outlast the matches played below.
    for (int32_t k = 0; k < 3; k++)
        LEAGUE_addbooking(l, BOOKING_SENTOFF, team[1], player(1, k))->matchesleft = 100;
    for (int32_t m = 0; m < l->nummatches; m++)
        SEASON_assignscorers(l, stats);
    for (int32_t k = 0; k < 32; k++)
        EXPECT_EQ(stats[k].counter[0] + stats[k].counter[1], 0);
}

TEST_F(Booking, StatisticsFollowTransfers)
{
    TEAMTEST_NEEDDISC();
    twoteams(LEAGUE_SEASON);
    // Leaves just the two filled slots, so the empty ones take no part in following the squads.
    l->numteams = 2;
    LEAGUE_setstat(l, stats, team[0], player(0, 3), LEAGUESTAT_GOALS, 7);
    LEAGUE_setstat(l, stats, team[1], player(1, 4), LEAGUESTAT_GOALS, 4);
    LEAGUE_addbooking(l, BOOKING_SENTOFF, team[0], player(0, 3));
    // Player numbers are fetched before the trade, since a squad position may hold someone else
    // afterwards.
    int32_t a = player(0, 3);
    int32_t b = player(1, 4);
    int32_t c = player(0, 5);
    int32_t outsider = TEAMDB_leagueteam(0, 5);
    int32_t d = TEAMDB_teamplayerindex(outsider, 5);
    LEAGUE_setstat(l, stats, team[0], c, LEAGUESTAT_GOALS, 2);
    LEAGUE_addbooking(l, BOOKING_INJURY, team[0], c);
    EXPECT_EQ(LEAGUE_statindex(l, stats, team[0], a), 3);
    // Slot 1, position 4: 1 * 16 + 4 = 20. LEAGUE_statplayer() below reverses this.
    EXPECT_EQ(LEAGUE_statindex(l, stats, team[1], b), 20);
    int32_t t = -1, p = -1;
    LEAGUE_statplayer(l, 20, &t, &p);
    EXPECT_EQ(t, team[1]);
    EXPECT_EQ(p, b);
    EXPECT_EQ(LEAGUE_statindex(l, stats, outsider, d), -1);
    EXPECT_EQ(LEAGUE_addstat(l, stats, outsider, d, 3), 0);
    // Must precede the trades, as this is the state that LEAGUE_followsquads() compares with.
    LEAGUE_snapshotsquads(l);
    // Unchanged squads: nothing moves.
    LEAGUE_followsquads(l, stats);
    EXPECT_EQ(stats[3].counter[LEAGUESTAT_GOALS], 7);
    // The two players change clubs; a third goes to a club outside.
    TRADE_init();
    ASSERT_EQ(TRADE_add(a, team[0], b, team[1]), 0);
    ASSERT_EQ(TRADE_add(c, team[0], d, outsider), 0);
    LEAGUE_followsquads(l, stats);
    // Player a now stands at position 4 of team 1, so his 7 goals move from record 3 to record 20,
    // and b's 4 goals go the other way.
    EXPECT_EQ(stats[20].counter[LEAGUESTAT_GOALS], 7);
    EXPECT_EQ(stats[3].counter[LEAGUESTAT_GOALS], 4);
    EXPECT_EQ(LEAGUE_getstat(l, stats, team[1], a, LEAGUESTAT_GOALS), 7);
    EXPECT_NE(LEAGUE_findbooking(l, team[1], a), nullptr);
    EXPECT_EQ(LEAGUE_findbooking(l, team[0], a), nullptr);
    // Player c left the competition: his record is emptied for the newcomer and his injury booking
    // is dropped.
    EXPECT_EQ(stats[5].counter[LEAGUESTAT_GOALS], 0);
    EXPECT_EQ(LEAGUE_findbooking(l, team[0], c), nullptr);
    TRADE_free();
}

// A whole season of every league of the world, scored headless.
TEST_F(Booking, WholeSeasonsOfTheWorld)
{
    TEAMTEST_NEEDDISC();
    // Plays one season and returns the raw bytes of its matches and statistics for comparison. It
    // also leaves l and stats set to that season for the checks below.
    auto season = [&](int32_t dbleague, uint32_t seed) {
        seedrandom(seed);
        seedrand15(seed);
        int32_t n = TEAMDB_leaguesize(dbleague);
        // A larger league is cut to 22 teams, and the chosen team is then the last of those kept.
        if (n > 22)
            n = 22;
        l = LEAGUE_create(LEAGUE_SEASON, n, 0);
        int32_t chosen = TEAMDB_leagueteam(dbleague, n - 1);
        LEAGUE_setteams(l, 1, &chosen, dbleague);
        stats = LEAGUE_clearstats(n);
        LEAGUE_start(l);
        while (!LEAGUE_isfinished(l))
            SEASON_assignscorers(l, stats);
        std::vector<uint8_t> image(reinterpret_cast<uint8_t*>(l->matches),
                                   reinterpret_cast<uint8_t*>(l->matches + l->nummatches));
        image.insert(image.end(), reinterpret_cast<uint8_t*>(stats), reinterpret_cast<uint8_t*>(stats + n * 16));
        return image;
    };
    int32_t played = 0;
    for (int32_t dbleague = 0; dbleague < TEAMDB_leaguecount(); dbleague++) {
        int32_t size = TEAMDB_leaguesize(dbleague);
        if (size < 10)
            continue;
        played++;
        SCOPED_TRACE(dbleague);
        std::vector<uint8_t> first = season(dbleague, 77);
        int32_t n = l->numteams;
        ASSERT_EQ(l->nummatches, n * (n - 1));
        int32_t goals = 0, wins = 0, draws = 0, scored = 0;
        std::set<std::pair<int, int>> seen;
        for (int32_t m = 0; m < l->nummatches; m++) {
            // With n * (n - 1) matches and no pairing repeated, each team meets every other once
            // at home and once away.
            EXPECT_TRUE(seen.emplace(l->matches[m].home, l->matches[m].away).second);
            goals += LEAGUE_getscore(l, m, 0) + LEAGUE_getscore(l, m, 1);
        }
        for (int32_t s = 0; s < n; s++) {
            wins += LEAGUE_countwins(l, s);
            draws += LEAGUE_countdraws(l, s);
            EXPECT_EQ(LEAGUE_countwins(l, s) + LEAGUE_countdraws(l, s) + LEAGUE_countlosses(l, s), 2 * (n - 1));
            for (int32_t j = 0; j < 16; j++)
                scored += stats[s * 16 + j].counter[LEAGUESTAT_GOALS];
        }
        // A decided match adds one win and a draw adds two draws, so halving the draws gives the
        // number of matches.
        EXPECT_EQ(wins + draws / 2, l->nummatches);
        EXPECT_EQ(scored, goals);
        std::vector<int32_t> order(static_cast<size_t>(n), 0);
        LEAGUE_sort(l, order.data());
        std::vector<uint32_t> ranked;
        // Taken before LEAGUE_promote(), which puts l->teams itself into table order.
        for (int32_t s : order)
            ranked.push_back(l->teams[s]);
        int32_t human = 0;
        // Bits above the lowest 12 of a team entry mark a human's team; one among the first four
        // makes LEAGUE_promote() return 2.
        for (int32_t k = 0; k < 4; k++)
            human |= (ranked[size_t(k)] >> 12) != 0;
        EXPECT_EQ(LEAGUE_promote(l), human ? 2 : 0);
        EXPECT_EQ(std::vector<uint32_t>(l->teams, l->teams + n), ranked);
        // The same seed plays the same season.
        EXPECT_EQ(season(dbleague, 77), first);
    }
    // Keeps the test from passing with hardly a league large enough to play.
    EXPECT_GE(played, 12);
}

} // namespace
} // namespace kova
