// The headless match host: a match started as the match loop starts it,
// stepped and hashed; what the sweep relies on, in a few seconds of play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::loadformations(FORMWRITER_archive());
    }

    // 'steps' steps of the first period of a set-up; the hash after each.
    static std::vector<uint64_t> run(const TESTMATCHCONFIG& c, int steps, bool playonly = false)
    {
        TESTHOST::configure(c);
        TESTHOST::keepcalls = false;
        TESTHOST::startmatch(c);
        std::vector<uint64_t> hashes;
        MATCH_startperiod(0, &TESTHOST::periods[0]);
        for (int i = 0; i < steps; ++i) {
            MATCH_tick(2 << 16);
            hashes.push_back(TESTHOST::hash(!playonly, !playonly));
        }
        TESTHOST::keepcalls = true;
        return hashes;
    }
};

TEST_F(Host, PeriodTableAsTheMatchLoopBuildsIt)
{
    TESTMATCHCONFIG c;
    c.halfminutes = 4;
    TESTHOST::configure(c);
    TESTHOST::startmatch(c);
    const MATCHPERIOD* p = TESTHOST::periods;
    EXPECT_EQ(p[0].kind, PERIOD_FIRSTHALF);
    EXPECT_EQ(p[0].length, 240);
    EXPECT_EQ(p[1].side, 1 - p[0].side);
    EXPECT_EQ(p[1].argument, 1 - p[0].argument);
    EXPECT_EQ(p[2].kind, PERIOD_EXTRATIME);
    EXPECT_EQ(p[2].length, 80);
    EXPECT_EQ(p[3].side, p[1].side);
    EXPECT_EQ(p[4].kind, PERIOD_SHOOTOUT);
    EXPECT_EQ(p[4].argument, 1);
    // The set-up reaches the engine.
    EXPECT_EQ(matchsetup.levelrule, 3);
    EXPECT_EQ(matchteams[0].count, 11);
}

// The scripted human kicks only forward or square for the end his side
// attacks (a goal kick along his stick once went into his own net), and his
// kicks meet every such direction, not a few that the clock happened to pick.
TEST_F(Host, ScriptedHumanKicksForwardOrSquare)
{
    for (int32_t end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        matchteams[0].end = end;
        const int32_t back = end == 0 ? PAD_MINUSZ : PAD_PLUSZ;
        bool seen[16] = {};
        int32_t kicks = 0;
        for (int32_t t = 0; t < 7200; ++t) {
            matchclock.ticks = t;
            const int32_t word = TESTHOST::scriptedpad(0, 0);
            if (!(word & 0x70))
                continue;
            ++kicks;
            EXPECT_EQ(word & back, 0) << "tick " << t;
            seen[word & 15] = true;
        }
        EXPECT_GT(kicks, 0);
        int32_t directions = 0;
        for (bool b : seen)
            directions += b;
        EXPECT_EQ(directions, 6); // none, forward, the two forward diagonals, the two sides
    }
}

// A throw-in of the scripted human's side comes onto the pitch, even from a
// spot well beyond the touch line (a tackle's contact frame once drew the
// ball there): his taps threw the shortest throw, which never reached the
// pitch, and the retaken throw-in never ended.
TEST_F(Host, ScriptedHumanThrowInReachesThePitch)
{
    for (const int32_t beyond : {12, 70}) {
        SCOPED_TRACE(beyond);
        TESTMATCHCONFIG c;
        c.seed = 6;
        c.humans = 1;
        c.venue = 1;
        run(c, 600);
        const int32_t side = matchteams[0].end == 0 ? -1 : 1;
        ballstate.outpos = {-(pitch.halfwidth + beyond), 0, side * 600};
        REF_decide(1, 0);
        ASSERT_EQ(matchstate.phase, 1);
        int32_t ticks = 0;
        bool played = false;
        while (!played && ticks < 6000) {
            TESTHOST::tick();
            ticks += 2;
            played = matchstate.phase == 9 && std::abs(ballstate.pos.x) <= pitch.halfwidth;
        }
        EXPECT_TRUE(played) << "still " << matchstate.phase << " after " << ticks << " ticks";
        EXPECT_EQ(matchstate.restartteam, 0);
    }
}

TEST_F(Host, MatchesReplayAliveAndAlike)
{
    TESTMATCHCONFIG c;
    c.seed = 11;
    c.humans = 2;
    c.venue = 1;
    const std::vector<uint64_t> a = run(c, 900);
    // Two matches in one process start alike, and only the seed's low 7 bits count.
    EXPECT_EQ(run(c, 900), a);
    c.seed = 11 + 128;
    EXPECT_EQ(run(c, 900), a);
    c.seed = 12;
    EXPECT_NE(run(c, 900), a);
    // Each side had its scripted human.
    EXPECT_EQ(matchteams[0].humans, 1);
    EXPECT_EQ(matchteams[1].humans, 1);
}

TEST_F(Host, WhatPlayNeverReadsLeavesPlayAlone)
{
    TESTMATCHCONFIG c;
    c.seed = 4;
    c.humans = 1;
    const std::vector<uint64_t> plain = run(c, 900, true);
    // The library generator, the camera heading and the speech answers change.
    TESTHOST::configure(c);
    TESTHOST::keepcalls = false;
    TESTHOST::startmatch(c);
    seedrandom(99);
    MATCH_setballhook([](int32_t) { return int32_t(matchclock.ticks * 37u) & 1023; });
    MATCH_setspeechhooks([](int32_t, int32_t, int32_t cue, int32_t) { return cue & 1; }, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    std::vector<uint64_t> varied;
    MATCH_startperiod(0, &TESTHOST::periods[0]);
    for (int i = 0; i < 900; ++i) {
        MATCH_tick(2 << 16);
        varied.push_back(TESTHOST::hash(false, false));
    }
    TESTHOST::keepcalls = true;
    EXPECT_EQ(varied, plain);
}

TEST_F(Host, APeriodThatNeverEndsIsCaughtAtItsBound)
{
    TESTMATCHCONFIG c;
    c.halfminutes = 2;
    TESTHOST::configure(c);
    TESTHOST::keepcalls = false;
    TESTHOST::startmatch(c);
    // A period of no length: it ends at once or hangs past 300 clock seconds.
    TESTHOST::periods[0].length = 0;
    int steps = 0;
    const bool ended = TESTHOST::playperiod(0, [&] { ++steps; });
    TESTHOST::keepcalls = true;
    if (!ended) {
        EXPECT_GT(matchclock.periodseconds, 300 + matchclock.addedseconds);
    }
    EXPECT_LE(steps, (302 * 60) / 2 + 1);
}

// The engine's period tick count runs on across periods; a later period is
// bounded by its own clock, not the match's ticks.
TEST_F(Host, ALaterPeriodIsBoundedByItsOwnClock)
{
    TESTMATCHCONFIG c;
    c.halfminutes = 2;
    TESTHOST::configure(c);
    TESTHOST::keepcalls = false;
    TESTHOST::startmatch(c);
    // As if a long first half had gone before.
    matchclock.periodticks = 40 * 60 * 60;
    TESTHOST::periods[0].length = 0;
    int steps = 0;
    const bool ended = TESTHOST::playperiod(0, [&] { ++steps; });
    TESTHOST::keepcalls = true;
    EXPECT_GT(steps, 0);
    if (!ended) {
        EXPECT_GT(matchclock.periodseconds, 300 + matchclock.addedseconds);
    }
}

// With the clock that stops while the ball is dead, a period's ticks run on
// past its seconds: only the clock's seconds count towards its bound.
TEST_F(Host, AStoppedClockDoesNotCountTowardsTheBound)
{
    TESTMATCHCONFIG c;
    c.halfminutes = 2;
    c.clockstops = 1;
    TESTHOST::configure(c);
    TESTHOST::keepcalls = false;
    TESTHOST::startmatch(c);
    // A minute of held clock every so often, as long stoppages would give.
    int steps = 0;
    const bool ended = TESTHOST::playperiod(0, [&] {
        if (++steps % 600 == 0)
            matchclock.periodticks += 60 * 60;
    });
    TESTHOST::keepcalls = true;
    EXPECT_TRUE(ended);
    EXPECT_GT(int64_t(matchclock.periodticks), (120 + 300) * 60);
}

// A player who keeps tapping the pass button (0x20), and nothing else.
int32_t passtapper(int32_t slot, int32_t) { return slot == 0 && matchclock.ticks % 90u < 6u ? 0x20 : 0; }

// A human who holds his goalkeeper (the controller hot key binds the player
// nearest the ball, the keeper too) walks to his place at a restart like
// everyone else: no restart waits out the referee's 40-second limit for him.
TEST_F(Host, AHumanKeeperDoesNotHoldUpTheRestarts)
{
    struct CASE {
        const char* what;
        int32_t period;
    };
    static constexpr CASE CASES[] = {
        {"the kicks of a shoot-out", 4},
        {"the restarts of a half", 0},
    };
    constexpr uint32_t REFEREELIMIT = 2400;
    for (const CASE& k : CASES) {
        SCOPED_TRACE(k.what);
        TESTMATCHCONFIG c;
        c.humans = 1;
        TESTHOST::configure(c);
        TESTHOST::keepcalls = false;
        TESTHOST::startmatch(c);
        MATCH_setpadbuttonshook(passtapper);
        MATCH_bindpad(0, 2, 1, 0, 0);
        matchteams[0].players[0]->mover.pos = ballstate.pos;
        MATCH_bindpad(0, 0, 1, 0, 0);
        ASSERT_EQ(padslots[0].player, matchteams[0].players[0]);
        uint32_t from = 0, longest = 0;
        int32_t restarts = 0;
        bool dead = false;
        TESTHOST::playperiod(k.period, [&] {
            const bool now = matchstate.phase != PHASE_INPLAY;
            if (now && !dead)
                from = matchclock.ticks;
            if (!now && dead) {
                longest = std::max(longest, matchclock.ticks - from);
                restarts += 1;
            }
            dead = now;
        });
        TESTHOST::keepcalls = true;
        EXPECT_GT(restarts, 1);
        EXPECT_LT(longest, REFEREELIMIT);
    }
}
} // namespace
} // namespace kova
