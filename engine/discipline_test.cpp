// Discipline and substitution rules: bookings and when they bar a player,
// suspended and injured players before kick-off, players substituted off, and
// the choice of a substitute from the bench.
#include "engine/discipline.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Rules : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        TEAMSEL_indoor = 0;
    }
    void TearDown() override { TEAMSEL_indoor = 0; }

    // A fresh friendly: the line-up made at kick-off asks the rules too.
    static void fresh()
    {
        matchsetup.gametype = GAME_FRIENDLY;
        squad(0, {}, {});
        squad(1, {}, {});
        TESTHOST::start(5);
    }

    static uint8_t discipline(int32_t team, int32_t slot)
    {
        return matchstats.teamstats[team].players[slot][PS_DISCIPLINE];
    }
    static void squad(int32_t team, std::initializer_list<int32_t> injured, std::initializer_list<int32_t> suspended)
    {
        MATCHSQUAD& q = matchsquad[team];
        std::memset(q.injured, 0, sizeof q.injured);
        std::memset(q.suspended, 0, sizeof q.suspended);
        for (int32_t s : injured)
            q.injured[s] = 1;
        for (int32_t s : suspended)
            q.suspended[s] = 1;
        q.injuredcount = int32_t(injured.size());
        q.suspendedcount = int32_t(suspended.size());
    }
};

TEST_F(Rules, BookingsBarOnlyWithEnoughPlayers)
{
    struct CASE {
        int32_t indoor, count, first, second;
        uint8_t bits;
    } cases[] = {
        {0, 7, 1, 1, DB::booked | DB::bookedtwice | DB::barred},
        {0, 6, 1, 1, DB::booked | DB::bookedtwice}, // not sent off: too few left
        {0, 6, 2, 0, DB::red},
        {0, 7, 2, 0, DB::red | DB::barred},
        {1, 4, 1, 1, DB::booked | DB::bookedtwice | DB::barred},
        {1, 3, 1, 1, DB::booked | DB::bookedtwice},
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5);
        TEAMSEL_indoor = c.indoor;
        matchteams[1].count = c.count;
        RULES_bookplayer(1, 9, c.first);
        RULES_bookplayer(1, 9, c.second);
        EXPECT_EQ(discipline(1, 9), c.bits) << c.indoor << " " << c.count << " " << c.first << c.second;
        EXPECT_EQ(matchbooking.slot, 9);
        EXPECT_EQ(matchbooking.team, 1);
        EXPECT_EQ(RULES_isavailable(1, 9), (c.bits & DB::barred) ? 1 : 0);
    }
}

TEST_F(Rules, AvailabilityByGameType)
{
    struct CASE {
        int32_t gametype, seconds;
        bool suspended;
        int32_t barred;
    } cases[] = {
        {GAME_FRIENDLY, 0, true, 0}, // friendlies ignore suspensions
        {GAME_SEASON, 0, true, 1},
        {GAME_PLAYOFF, 0, true, 1},
        {GAME_TOURNAMENT, 0, false, 0},
        {GAME_SEASON, 30, true, 0}, // after the start only bit 5 counts
        {GAME_PRACTICE, 0, true, 0},
        {GAME_DEMO, 0, true, 0},
    };
    for (const CASE& c : cases) {
        fresh();
        matchsetup.gametype = c.gametype;
        matchclock.matchseconds = c.seconds;
        squad(0, {}, c.suspended ? std::initializer_list<int32_t>{12} : std::initializer_list<int32_t>{});
        EXPECT_EQ(RULES_isavailable(0, 12), c.barred) << c.gametype;
        // Barred before the start stays barred.
        matchclock.matchseconds = 99;
        EXPECT_EQ(RULES_isavailable(0, 12), c.gametype == GAME_PRACTICE || c.gametype == GAME_DEMO ? 0 : c.barred)
            << c.gametype << " " << c.seconds;
    }
}

TEST_F(Rules, SquadTablesBeforeKickOff)
{
    // n = 16 - injured - suspended; injured let in below 11, suspended when
    // still below 11 after that (6 indoors).
    struct CASE {
        int32_t indoor, injured, suspended;
        bool injuredin, suspendedin;
    } cases[] = {
        {0, 3, 3, true, false}, // 10, 13 with the injured
        {0, 2, 6, true, true}, // 8, 10
        {0, 10, 2, true, false}, // 4, 14
        {0, 1, 1, false, false}, // 14
        {1, 6, 5, true, false}, // indoors: 5, 11 with the injured
        {1, 4, 8, true, false}, // 4, 8
        {1, 8, 6, true, false}, // 2, 10
        {1, 2, 12, true, true}, // 2, 4
        {0, 3, 9, true, true}, // 4, 7
    };
    for (const CASE& c : cases) {
        fresh();
        matchsetup.gametype = GAME_SEASON;
        matchclock.matchseconds = 0;
        TEAMSEL_indoor = c.indoor;
        std::vector<int32_t> inj, sus;
        for (int32_t i = 0; i < c.injured; ++i)
            inj.push_back(i);
        for (int32_t i = 0; i < c.suspended; ++i)
            sus.push_back(15 - i);
        MATCHSQUAD& q = matchsquad[1];
        std::memset(q.injured, 0, sizeof q.injured);
        std::memset(q.suspended, 0, sizeof q.suspended);
        for (int32_t s : inj)
            q.injured[s] = 1;
        for (int32_t s : sus)
            q.suspended[s] = 1;
        q.injuredcount = c.injured;
        q.suspendedcount = c.suspended;
        EXPECT_EQ(RULES_isselectable(1, inj[0]), c.injuredin ? 0 : 1) << c.injured << "/" << c.suspended;
        EXPECT_EQ(RULES_isselectable(1, sus[0]), c.suspendedin ? 0 : 1) << c.injured << "/" << c.suspended;
        EXPECT_EQ((discipline(1, sus[0]) & DB::barred) != 0, !c.suspendedin) << "a suspended player left out is barred";
        EXPECT_EQ(discipline(1, inj[0]) & DB::barred, 0) << "an injured one is not";
        EXPECT_EQ(RULES_isselectable(1, 7), 0);
    }
}

TEST_F(Rules, SubstitutedOffAtSkillTwo)
{
    for (int32_t skill : {1, 2}) {
        TESTHOST::start(5);
        matchsetup.skill = skill;
        RULES_substitutedoff(0, 4);
        EXPECT_EQ(RULES_iseligible(0, 4), skill == 2 ? 0 : 1);
    }
    TESTHOST::start(5);
    matchsetup.skill = 2;
    matchsetup.gametype = GAME_PRACTICE;
    RULES_substitutedoff(0, 4);
    EXPECT_EQ(RULES_iseligible(0, 4), 1);
}

TEST_F(Rules, PickBench)
{
    // Squad slots 11-15 are on the bench; their positions and ratings here.
    struct BENCH {
        int32_t position, rating;
    };
    struct CASE {
        BENCH bench[5];
        int32_t leaving; // position kind of the player going off
        int32_t chosen;
    } cases[] = {
        {{{0, 9}, {2, 5}, {3, 8}, {6, 7}, {9, 9}}, 0, 11}, // a keeper for a keeper
        {{{2, 9}, {2, 5}, {3, 8}, {6, 7}, {9, 9}}, 0, 255}, // no keeper: none, outfielders or not
        {{{2, 5}, {3, 8}, {4, 8}, {6, 9}, {9, 9}}, 2, 12}, // best of the group, first on a tie
        {{{0, 15}, {0, 15}, {5, 3}, {6, 4}, {1, 2}}, 7, 14}, // two keepers left out, midfield
        {{{0, 15}, {0, 15}, {5, 3}, {6, 4}, {1, 2}}, 9, 14}, // no forward: best of all left
        {{{1, 2}, {1, 6}, {5, 3}, {6, 4}, {9, 9}}, 1, 12}, // kind 1 is a group of its own
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5);
        for (int32_t i = 0; i < 11; ++i)
            lineups[0].current[i] = i;
        for (int32_t k = 0; k < 5; ++k) {
            uint8_t* p = matchsetup.side[0].squad[11 + k];
            p[DBPLAYER_POSITION] = uint8_t(c.bench[k].position);
            p[DBPLAYER_ATTRIBUTES] = uint8_t(c.bench[k].rating);
        }
        matchsetup.side[0].squad[4][DBPLAYER_POSITION] = uint8_t(c.leaving);
        EXPECT_EQ(RULES_pickbench(0, 4), c.chosen) << "leaving " << c.leaving;
    }
    // A barred or substituted player is never offered.
    TESTHOST::start(5);
    matchsetup.skill = 2;
    for (int32_t i = 0; i < 11; ++i)
        lineups[0].current[i] = i;
    for (int32_t k = 0; k < 5; ++k)
        RULES_substitutedoff(0, 11 + k);
    EXPECT_EQ(RULES_pickbench(0, 4), 255);
}

} // namespace
} // namespace kova
