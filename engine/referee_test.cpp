// Referee and match clock: added time, the ends of periods and their results,
// the holds that keep a period open, the ball out of play and the shoot-out
// tally.
#include "engine/referee.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Referee : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5, 0, 240, true);
        matchclock.steps = 2;
    }

    // Play on at the centre spot with nobody on the ball.
    static void openplay()
    {
        REF_decide(EV_INPLAY, 0);
        SIMPOINT centre{0, 0, 0};
        BALL_setpos(&centre, 0);
        ballstate.landing = centre;
        matchstate.owner = matchstate.lastowner = nullptr;
    }
};

TEST_F(Referee, StoppageTimeCountsBeyondTenSeconds)
{
    struct CASE {
        int32_t clockstops, stoppage, added, seconds;
    } cases[] = {
        {0, 9, 0, 9},
        {0, 25, 15, 25},
        {1, 25, 0, 0}, // the clock stands while the ball is dead
    };
    for (const CASE& c : cases) {
        matchsetup.clockstops = c.clockstops;
        matchclock.clockflags = CLOCK_DEAD;
        matchclock.periodseconds = matchclock.addedseconds = matchclock.stoppedticks = 0;
        matchclock.deadticks = matchclock.secondticks = 0;
        matchclock.periodlength = 1000;
        for (int32_t i = 0; i < c.stoppage * 30; ++i)
            REF_updateclock();
        EXPECT_EQ(matchclock.addedseconds, c.added) << c.stoppage;
        EXPECT_EQ(matchclock.periodseconds, c.seconds) << c.stoppage;
        // Play resumes: the next stoppage starts its ten seconds again.
        matchclock.clockflags = 0;
        REF_updateclock();
        EXPECT_EQ(matchclock.deadticks, 0);
    }
}

TEST_F(Referee, PeriodEndsAtOrPastItsTime)
{
    openplay();
    matchclock.periodlength = 10;
    matchclock.addedseconds = 0;
    matchclock.secondticks = 0;
    // A jump past the time (a long step) still ends the period.
    matchclock.periodseconds = 12;
    REF_updateclock();
    EXPECT_TRUE(matchclock.clockflags & CLOCK_ENDED);
    EXPECT_EQ(matchstate.endcode, 14);
    EXPECT_EQ(matchstate.phase, 14);
    EXPECT_EQ(referee.state, 1) << "half-time whistle first";
}

TEST_F(Referee, ResultsAtTheEndOfAPeriod)
{
    struct CASE {
        int32_t kind, s0, s1, stake2, stake3, draw, resultkind, code, side;
    } cases[] = {
        {PERIOD_FIRSTHALF, 2, 0, 0, 0, 0, 1, 14, 2},
        {PERIOD_EXTRATIME, 0, 0, 0, 0, 0, 1, 14, 2},
        {PERIOD_SECONDHALF, 2, 1, 0, 0, 0, 2, 16, 0},
        {PERIOD_SECONDHALF, 1, 3, 0, 0, 1, 2, 16, 1},
        {PERIOD_SECONDHALF, 1, 3, 0, 2, 0, 2, 17, 1}, // the leader's stake bit 3
        {PERIOD_SECONDHALF, 1, 1, 2, 0, 1, 2, 17, 1}, // level, side 1's stake bit 2
        {PERIOD_SECONDHALF, 1, 1, 3, 0, 1, 2, 17, 0}, // both: side 0 first
        {PERIOD_SECONDHALF, 0, 0, 0, 0, 0, 2, 15, 2}, // a level match ends
        {PERIOD_SECONDHALF, 0, 0, 0, 0, 1, 1, 14, 2}, // into extra time
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5, 0, 240, true);
        matchclock.steps = 2;
        openplay();
        matchclock.periodkind = c.kind;
        matchstats.score[0] = c.s0;
        matchstats.score[1] = c.s1;
        for (int32_t s = 0; s < 2; ++s) {
            MATCHSETUP_setstake2(s, (c.stake2 >> s) & 1);
            MATCHSETUP_setstake3(s, (c.stake3 >> s) & 1);
        }
        matchsetup.levelrule = c.draw;
        matchclock.periodseconds = matchclock.periodlength;
        REF_updateclock();
        EXPECT_EQ(matchstate.resultkind, c.resultkind) << c.kind << " " << c.s0 << "-" << c.s1;
        EXPECT_EQ(matchstate.endcode, c.code) << c.kind << " " << c.s0 << "-" << c.s1;
        EXPECT_EQ(matchstate.resultside, c.side) << c.kind << " " << c.s0 << "-" << c.s1;
        EXPECT_EQ((matchclock.clockflags & CLOCK_DECIDED) != 0, c.code != 14);
    }
}

TEST_F(Referee, HoldsAfterTheTimeIsUp)
{
    openplay();
    matchclock.periodlength = 100;
    matchclock.addedseconds = 0;
    MATCHPLAYER* p = matchteams[0].players[9];
    const int32_t ahead = matchteams[0].end == 0 ? 1 : -1;
    // Up to 30 seconds a player in the half his team attacks holds it open.
    p->mover.pos = {0, 0, ahead * 300};
    matchstate.owner = matchstate.lastowner = p;
    matchclock.periodseconds = 129;
    EXPECT_EQ(REF_holdperiodend(), 1);
    // From due + 30 only the attacking third counts.
    matchclock.periodseconds = 130;
    EXPECT_EQ(REF_holdperiodend(), 0);
    p->mover.pos.z = ahead * (pitch.thirdline[1] + 10);
    EXPECT_EQ(REF_holdperiodend(), 1);
    matchstate.possticks = 1201;
    EXPECT_EQ(REF_holdperiodend(), 0) << "held the ball too long";
    matchstate.possticks = 0;
    matchstate.stillticks = 601;
    EXPECT_EQ(REF_holdperiodend(), 0) << "stood still too long";
    // Without an owner the ball test waits for due + 90.
    matchstate.owner = nullptr;
    SIMPOINT deep{0, 0, pitch.thirdline[1] + 10};
    BALL_setpos(&deep, 0);
    matchclock.periodseconds = 189;
    EXPECT_EQ(REF_holdperiodend(), 0);
    matchclock.periodseconds = 190;
    EXPECT_EQ(REF_holdperiodend(), 1);
    // A shot on target always holds.
    BALL_setpos(&pitch.centre, 0);
    ballstate.landing = pitch.centre;
    ballstate.ontarget = 1;
    EXPECT_EQ(REF_holdperiodend(), 1);
}

TEST_F(Referee, BallOutOfPlayDecisions)
{
    const int32_t hl = pitch.halflength, hw = pitch.halfwidth;
    MATCHTEAM& t0 = matchteams[0];
    // Team 0 defends the -z end when its end is 0.
    const int32_t own = t0.end == 0 ? -1 : 1;
    struct CASE {
        int32_t x, z; // out position; z by team 0's own end
        int32_t toucherteam;
        int32_t phase, restart, team;
    } cases[] = {
        {hw + 100, 0, 0, 4, 1, 1}, // throw-in to team 1
        {0, own * (hl + 100), 0, 4, 2, 1}, // team 0 put it over its own line: corner
        {0, -own * (hl + 100), 0, 4, 3, 1}, // over the line it attacks: goal kick
        {-hw - 100, 300, 1, 4, 1, 0},
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5, 0, 240, true);
        openplay();
        MATCHPLAYER* toucher = matchteams[c.toucherteam].players[6];
        ballstate.lasttoucher = toucher;
        ballstate.outpos = {c.x, 0, c.z};
        ballstate.ingoal = 0;
        ballstate.outofplay = 1;
        REF_checkballout();
        EXPECT_EQ(matchstate.restart, c.restart) << c.x << "," << c.z;
        EXPECT_EQ(matchstate.phase, c.restart);
        EXPECT_EQ(matchstate.restartteam, c.team);
        EXPECT_EQ(referee.state, c.phase);
        EXPECT_TRUE(matchclock.clockflags & CLOCK_DEAD);
    }
}

TEST_F(Referee, AParriedShotIsTheAttackersGoal)
{
    openplay();
    const int32_t attacked = matchteams[0].end == 0 ? 1 : -1;
    MATCHPLAYER* shooter = matchteams[0].players[9];
    MATCHPLAYER* keeper = TEAM_getkeeper(&matchteams[1]);
    ballstate.lasttoucher = keeper;
    ballstate.teamtoucher[0] = shooter;
    ballstate.saved = 1;
    ballstate.outpos = {0, 0, attacked * (pitch.halflength + 50)};
    ballstate.ingoal = 1;
    ballstate.outofplay = 1;
    REF_checkballout();
    EXPECT_EQ(matchstate.scorer, shooter);
    EXPECT_EQ(matchstate.owngoal, nullptr);
    EXPECT_EQ(matchstats.score[0], 1);
    EXPECT_EQ(matchstate.restartteam, 1) << "the conceding side kicks off";
    EXPECT_EQ(referee.state, 7) << "the celebration first";
    // The same ball touched last by the keeper without a save: his own goal.
    TESTHOST::start(5, 0, 240, true);
    openplay();
    ballstate.lasttoucher = keeper;
    ballstate.saved = 0;
    ballstate.outpos = {0, 0, attacked * (pitch.halflength + 50)};
    ballstate.ingoal = 1;
    ballstate.outofplay = 1;
    REF_checkballout();
    EXPECT_EQ(matchstate.owngoal, keeper);
    EXPECT_EQ(matchstate.scorer, keeper);
    EXPECT_EQ(matchstate.restartteam, 1);
}

TEST_F(Referee, ShootOutTally)
{
    // Kicks alternate from team 0; 1 scored, 0 missed.
    struct CASE {
        std::vector<int32_t> kicks;
        int32_t winner;
    } cases[] = {
        {{1, 0, 1, 0, 1, 0}, 0}, // 3-0 after three each: 0 + 2 left < 3
        {{1, 1, 1, 1, 1, 1, 0, 1, 0}, 1}, // 3-4, and team 0 misses its fifth
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 0}, // 5-5, then sudden death
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5, 0, 240, true);
        MATCHPERIOD so = {PERIOD_SHOOTOUT, 0, 0, 0};
        MATCH_startperiod(4, &so);
        int32_t result = 2;
        for (size_t i = 0; i < c.kicks.size(); ++i) {
            ASSERT_EQ(result, 2) << "decided too early";
            EXPECT_EQ(matchstats.shootout.flags & 1, int32_t(i & 1)) << "kicks alternate";
            result = REF_scoreshootoutkick(c.kicks[i]);
        }
        EXPECT_EQ(result, c.winner);
        const SHOOTOUT& s = matchstats.shootout;
        EXPECT_TRUE(s.flags & 0x20);
        // The score words say who won, 1-0; the goals stay in the tally.
        EXPECT_EQ(matchstats.score[c.winner], 1);
        EXPECT_EQ(matchstats.score[1 - c.winner], 0);
        EXPECT_EQ(REF_scoreshootoutkick(1), c.winner) << "a decided tally stays";
    }
}

TEST_F(Referee, NextKickerSkipsTheGoalkeeper)
{
    const MATCHTEAM& t = matchteams[1];
    int32_t k = -1;
    for (int32_t i = 0; i < t.count; ++i)
        if (t.players[i]->slot == 0)
            k = i;
    ASSERT_GE(k, 0);
    EXPECT_NE(REF_nextkicker(1, k - 1 < 0 ? t.count - 1 : k - 1), k);
    EXPECT_EQ(REF_nextkicker(1, t.count - 1), k == 0 ? 1 : 0);
}

TEST_F(Referee, DiagonalKeepsItsDistance)
{
    SIMPOINT out;
    SIMPOINT far{1000, 0, 2000};
    REF_diagonal(&far, &out);
    EXPECT_EQ(out.z, 1500);
    EXPECT_EQ(out.x, -750);
    SIMPOINT near{0, 0, 0};
    REF_diagonal(&near, &out);
    EXPECT_EQ(out.x, 288);
    EXPECT_EQ(out.z, 288);
}

} // namespace
} // namespace kova
