// Restart takers: the walk-out order, throw lengths by skill, the computer's
// penalty and its power, a human penalty taker who hands the kick over, and
// the kick-off partner who gives up.
#include "engine/player.h"
#include "engine/taker.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/sys/testabort.h"
#include "engine/restartscene.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Taker : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5, 0, 240, true);
    }
    void TearDown() override { TESTHOST::eventticks = 0; }

    static void bindpad(MATCHPLAYER* p, int32_t slot = 0)
    {
        PADSLOT& s = padslots[slot];
        s.player = p;
        s.extrabuttons = 1;
        p->pad = &s;
        p->team->humans += 1;
    }
};

TEST_F(Taker, WalkOutOneAfterAnother)
{
    // The first kick-off of an outdoor match starts with the walk-out. (The
    // goalkeeper, index 0, waits 60 ticks as well, when his own states let
    // him walk.)
    ASSERT_EQ(matchstate.phase, 12);
    // The director's walk-out event runs long enough to watch it.
    TESTHOST::eventticks = 400;
    const MATCHTEAM& t = matchteams[0];
    struct CASE {
        int32_t index, leaves;
    } cases[] = {{1, 30}, {2, 60}, {3, 90}};
    int32_t left[3] = {-1, -1, -1};
    for (int32_t tick = 1; tick <= 120; ++tick) {
        MATCH_tick(1 << 16);
        for (int32_t k = 0; k < 3; ++k) {
            const MATCHPLAYER* p = t.players[cases[k].index];
            ASSERT_EQ(p->state, 35);
            if (left[k] < 0 && p->statearg == 1)
                left[k] = tick;
        }
    }
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(left[k], cases[k].leaves) << "index " << cases[k].index;
}

TEST_F(Taker, ThrowLengthsBySkill)
{
    struct CASE {
        int32_t length, skill, thrown;
    } cases[] = {
        {2000, 2, 800}, {50, 2, 80}, {2000, 0, 1280}, {2000, 1, 1120}, {600, 1, 600}, {2000, 7, 800},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(TAKER_clampthrow(c.length, c.skill), c.thrown) << c.length << " at skill " << c.skill;
}

TEST_F(Taker, ALongThrowIsNotClamped)
{
    // A human's quick throw (result 9) from his own half at skill 2.
    struct CASE {
        bool human;
        int32_t longest;
    } cases[] = {{true, 5000}, {false, 800}};
    for (const CASE& c : cases) {
        TESTHOST::start(5);
        matchsetup.skill = 2;
        matchstate.phase = matchstate.restart = 1;
        matchstate.restartteam = 0;
        matchstate.flags &= ~MS::walkin;
        MATCHPLAYER* p = matchteams[0].players[6];
        const int32_t back = matchteams[0].end == 0 ? -1 : 1;
        SIMPOINT at{pitch.halfwidth, 0, back * 600};
        PLAYER_place(p, &at, 0);
        BALL_setpos(&at, 0);
        ballstate.outpos = at;
        if (c.human)
            bindpad(p);
        PLAYER_setstate(p, PS::throwin, 0, 0);
        SETPIECE_start(p);
        p->statearg = 5;
        if (c.human) {
            p->pad->released = 0x40;
            p->pad->hold = 40;
        } else {
            p->stateticks = 400;
        }
        kickrequest = {};
        PLAYER_statethrowin(p);
        ASSERT_EQ(matchstate.spresult, c.human ? 9 : 8);
        EXPECT_EQ(kickrequest.kind, 10);
        // The request measures the vector again (octagonally).
        const int32_t length = kickrequest.vector[0];
        EXPECT_LE(length, c.longest + 8);
        if (c.human)
            EXPECT_GT(length, 800) << "no clamp for the long throw";
        else
            EXPECT_GE(length, 80);
    }
}

// A throw-in with the team's routine under way goes to the routine point and
// moves the routine on; a point beyond the attacked goal line ends the routine
// and the computer chooses.
TEST_F(Taker, ThrowInFollowsTheRoutinePoints)
{
    struct CASE {
        int32_t step, pointz, nextstep, result;
    } cases[] = {{1, 900, 2, 0}, {2, 900, 0, 0}, {1, 99999, 0, 8}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " point z " << c.pointz);
        TESTHOST::start(5);
        matchsetup.skill = 0;
        matchstate.phase = matchstate.restart = 1;
        matchstate.restartteam = 0;
        matchstate.flags &= ~MS::walkin;
        MATCHTEAM& t = matchteams[0];
        MATCHPLAYER* p = t.players[6];
        const int32_t f = t.end == 0 ? 1 : -1;
        SIMPOINT at{pitch.halfwidth, 0, f * 400};
        PLAYER_place(p, &at, 0);
        BALL_setpos(&at, 0);
        ballstate.outpos = at;
        PLAYER_setstate(p, PS::throwin, 0, 0);
        SETPIECE_start(p);
        p->statearg = 5;
        p->stateticks = 400;
        const SIMPOINT point{pitch.halfwidth - 600, 0, f * c.pointz};
        setpieceaim.arcpoints[c.step] = point;
        t.routinestep = c.step;
        kickrequest = {};
        PLAYER_statethrowin(p);
        EXPECT_EQ(t.routinestep, c.nextstep);
        EXPECT_EQ(kickrequest.kind, 10);
        EXPECT_EQ(p->state, 6);
        if (c.result == 8) {
            EXPECT_EQ(matchstate.spresult, 8);
            continue;
        }
        // The throw goes at the point: across the pitch and 500 on.
        const int32_t dx = kickrequest.vector[1], dz = kickrequest.vector[2];
        EXPECT_LT(dx, 0);
        EXPECT_GT(dz * f, 0);
        EXPECT_NEAR(double(dz * f) / double(-dx), 500.0 / 600.0, 0.05);
    }
}

TEST_F(Taker, PenaltyPowerNeverDividesByZero)
{
    // Attribute 1 has a spread of 0 and values above 15 have no entry.
    MATCHPLAYER* p = matchteams[0].players[9];
    p->attrs[11] = 1;
    EXPECT_EQ(TAKER_penaltypower(p), 20);
    for (int32_t a : {15, 16, 255}) {
        p->attrs[11] = uint8_t(a);
        for (int32_t i = 0; i < 50; ++i) {
            const int32_t power = TAKER_penaltypower(p);
            EXPECT_GE(power, 20);
            EXPECT_LT(power, 20 + 24) << a;
        }
    }
    p->attrs[11] = 0;
    EXPECT_LT(TAKER_penaltypower(p), 5020);
}

TEST_F(Taker, ComputerPenaltyAfter180Ticks)
{
    // A taker who has reached the ball waits until his state has run more
    // than 180 ticks: one tick at a time, he shoots at tick 181.
    TESTHOST::start(5);
    matchstate.phase = matchstate.restart = 4;
    matchstate.flags &= ~MS::walkin;
    MATCHPLAYER* p = matchteams[0].players[9];
    PLAYER_setstate(p, PS::penalty, 0, 0);
    p->statearg = 3;
    p->stateticks = 170;
    int32_t shot = -1;
    for (int32_t i = 0; i < 40 && shot < 0; ++i) {
        MATCH_tick(1 << 16);
        if (p->statearg == 4)
            shot = p->stateticks;
    }
    EXPECT_EQ(shot, 181);
}

TEST_F(Taker, HumanPenaltyTakerPassesOrShoots)
{
    struct CASE {
        int32_t phase, restart;
        bool handsover;
    } cases[] = {{4, 4, true}, {PHASE_SHOOTOUT, PHASE_SHOOTOUT, false}};
    for (const CASE& c : cases) {
        TESTHOST::start(5, 0, 240, true);
        matchstate.phase = c.phase;
        matchstate.restart = c.restart;
        matchstate.flags &= ~MS::walkin;
        MATCHPLAYER* p = matchteams[1].players[9];
        bindpad(p);
        PLAYER_setstate(p, PS::penalty, 0, 0);
        p->statearg = 3;
        p->pad->released = 0x20;
        p->pad->hold = 12;
        PLAYER_statepenalty(p);
        MATCHPLAYER* next = PLAYER_nextoutfield(p);
        if (c.handsover) {
            EXPECT_EQ(p->state, 0);
            EXPECT_EQ(next->state, 18);
        } else {
            EXPECT_EQ(p->state, 18);
            EXPECT_EQ(p->statearg, 4);
            EXPECT_EQ(kickrequest.power, 12);
        }
    }
}

// A human corner taker who kicks by his own direction and charge: the ball
// is the one his button names (0x10, a lofted ball) and goes as far as he
// held it (decided at the press, it was always the shortest ground pass).
TEST_F(Taker, HumanCornerFollowsTheButtonAndItsHold)
{
    int32_t lengths[2] = {};
    for (const int32_t held : {10, 30}) {
        TESTHOST::start(5, 0, 240, true);
        matchstate.phase = matchstate.restart = 2;
        matchstate.restartteam = 1;
        matchstate.flags &= ~MS::walkin;
        MATCHPLAYER* p = matchteams[1].players[9];
        const int32_t end = matchteams[1].end == 0 ? 1 : -1;
        const SIMPOINT spot = {pitch.halfwidth, 0, end * pitch.halflength};
        const SIMPOINT behind = {spot.x + 80, 0, spot.z + 80 * end};
        ballstate.restartspot = spot;
        BALL_setpos(&spot, 0);
        PLAYER_place(p, &behind, 0);
        bindpad(p);
        PLAYER_setstate(p, PS::corner, 0, 0);
        p->statearg = 2; // at his place behind the ball: he faces it
        PLAYER_statesetpiece(p);
        PLAYER_statesetpiece(p);
        ASSERT_EQ(p->statearg, 4);
        kickrequest = {};
        kickrequest.done = 1;
        for (int32_t tick = 0; tick <= held + 2 && kickrequest.done; tick += 2) {
            TESTHOST::buttons[0] = tick < held ? 0x10 : 0;
            PAD_read(p->pad, 2);
            PLAYER_statesetpiece(p);
            if (tick < held) {
                EXPECT_EQ(kickrequest.done, 1) << "decided while he still holds it, at " << tick;
            }
        }
        ASSERT_EQ(kickrequest.done, 0) << held;
        EXPECT_EQ(matchstate.spresult, 1);
        EXPECT_EQ(kickrequest.kind, 1) << held;
        lengths[held == 10 ? 0 : 1] = kickrequest.vector[0];
        TESTHOST::buttons[0] = 0;
    }
    EXPECT_GT(lengths[1], lengths[0]);
}

// A human side's restarts on the match loop, from a few match seeds: the
// restart organisation gives it the kick, the taker walks to the ball and
// waits for his player, who taps one button; play goes on within a few steps
// whichever of the three buttons every controller has he taps (A or Enter,
// S, D at the keyboard; a pad's first three buttons), on a small pad and on
// a large one. The pass button at a penalty during play hands the kick to a
// team-mate instead, as it should; a tap of any button at a kick-off takes it
// (the pass button alone did, and the main button left the match waiting for
// good).
TEST_F(Taker, AHumanTakesEveryRestartWithAnyButton)
{
    // The words the controllers give (controls.cpp): A and Enter 0x10, S 0x20, D 0x40.
    struct BUTTON {
        const char* name;
        int32_t word, extrabuttons;
    } buttons[] = {
        {"A", 0x10, 0},     {"Enter", 0x10, 0}, {"S", 0x20, 0},     {"D", 0x40, 0},
        {"pad 1", 0x10, 1}, {"pad 2", 0x20, 1}, {"pad 3", 0x40, 1},
    };
    for (const int32_t seed : {5, 42, 90})
        for (const BUTTON& b : buttons) {
            for (int32_t kind = 0; kind < RK_KINDS; ++kind) {
                const std::string what =
                    std::string(RESTARTSCENE_name(kind)) + " by " + b.name + ", seed " + std::to_string(seed);
                RESTARTSCENE_start(seed, kind, b.extrabuttons, {seed * 37 % 1000, seed * 61 % 1000});
                // Up to the taker waiting with the pad, the button untouched.
                PADSLOT& pad = padslots[0];
                int32_t ticks = 0;
                while (ticks < 3000 && !SETPIECE_takerwaits(pad.player)) {
                    TESTHOST::tick();
                    ticks += 2;
                }
                ASSERT_TRUE(SETPIECE_takerwaits(pad.player))
                    << what << ": no taker waits with the pad, phase " << matchstate.phase << " referee "
                    << referee.state << " pad player state " << (pad.player ? pad.player->state : -1) << " step "
                    << (pad.player ? pad.player->statearg : -1);
                // He waits for his player as long as he takes.
                MATCHPLAYER* taker = pad.player;
                TESTHOST::tick(300);
                ASSERT_NE(matchstate.phase, PHASE_INPLAY) << what << ": taken without a button";
                ASSERT_EQ(pad.player, taker) << what;
                // The screen tells his player to press a button while a kick-off waits.
                EXPECT_EQ(TAKER_kickoffwaiting(), kind == RK_KICKOFF ? taker : nullptr) << what;
                // A tap: held three steps, then let go.
                TESTHOST::buttons[0] = b.word;
                TESTHOST::tick(3);
                TESTHOST::buttons[0] = 0;
                const bool handover = kind == RK_PENALTY && b.word == 0x20;
                int32_t steps = 0;
                for (; steps < 150; ++steps) {
                    if (handover ? taker->state != PS::penalty : matchstate.phase == PHASE_INPLAY)
                        break;
                    TESTHOST::tick();
                }
                EXPECT_LT(steps, 150) << what << ": still waiting, phase " << matchstate.phase << ", taker state "
                                      << taker->state << " step " << taker->statearg;
                if (handover) {
                    EXPECT_EQ(PLAYER_nextoutfield(taker)->state, PS::penalty) << what;
                }
                EXPECT_EQ(TAKER_kickoffwaiting(), nullptr) << what;
            }
        }
}

// A kick-off after a goal waits for its player for as long as he takes:
// twenty minutes of steps leave the taker waiting, the half unended and the
// clock's stoppage all added (the clock runs while the ball is dead). Once he
// takes it, the half runs out its time of play and ends: the wait does not
// come again as time to play.
TEST_F(Taker, AKickOffWaitsForItsPlayerWithoutEndAndWithoutHarm)
{
    TESTHOST::start(5, 0, 240, true);
    matchclock.steps = 2;
    matchclock.matchseconds = 1;
    REF_decide(EV_INPLAY, 0);
    matchsetup.clockstops = 0;
    MATCH_bindpad(0, 0, 1, 0, 0);
    TESTHOST::buttons[0] = 0;
    TESTHOST::tick(300); // ten seconds of play
    const int32_t played = matchclock.periodseconds;
    matchstate.scorer = matchteams[1].players[9];
    REF_decide(EV_GOAL, 1); // team 0 kicks off
    PADSLOT& pad = padslots[0];
    const auto waiting = [&pad] { return TAKER_kickoffwaiting() != nullptr && TAKER_kickoffwaiting() == pad.player; };
    for (int32_t i = 0; i < 3000 && !waiting(); ++i)
        TESTHOST::tick();
    ASSERT_TRUE(waiting());
    const uint32_t start = matchclock.ticks;
    constexpr int32_t MINUTES = 20;
    for (int32_t i = 0; i < MINUTES * 60 * 30; ++i) {
        TESTHOST::tick();
        if (!waiting())
            break;
    }
    EXPECT_TRUE(waiting()) << "after " << (matchclock.ticks - start) << " ticks";
    EXPECT_EQ(matchstate.phase, PHASE_RESET);
    EXPECT_FALSE(matchclock.clockflags & CLOCK_PERIODOVER);
    EXPECT_GE(matchclock.periodseconds, MINUTES * 60);
    EXPECT_GE(matchclock.addedseconds, MINUTES * 60 - 60) << "the stoppage is added";
    // He takes it: play goes on, and the half ends when its time of play is up.
    TESTHOST::buttons[0] = 0x10;
    TESTHOST::tick(3);
    TESTHOST::buttons[0] = 0;
    MATCH_setpadbuttonshook(TESTHOST::scriptedpad);
    int32_t steps = 0;
    while (steps < 40 && matchstate.phase != PHASE_INPLAY) {
        TESTHOST::tick();
        ++steps;
    }
    ASSERT_EQ(matchstate.phase, PHASE_INPLAY);
    const int32_t kickedoff = matchclock.periodseconds;
    while (steps < 30 * 600 && !(matchclock.clockflags & CLOCK_PERIODOVER)) {
        TESTHOST::tick();
        ++steps;
    }
    EXPECT_TRUE(matchclock.clockflags & CLOCK_PERIODOVER);
    // The time of play left, the ten seconds of the stoppage that belong to
    // the game, the stoppages after it, and the wait for an attack to end.
    EXPECT_LE(matchclock.periodseconds - kickedoff, 240 - played + 10 + 150)
        << "played " << played << " kicked off at " << kickedoff << " added " << matchclock.addedseconds;
}

TEST_F(Taker, NextOutfieldWrapsAndSkipsTheKeeper)
{
    MATCHTEAM& t = matchteams[0];
    const int32_t n = t.count;
    MATCHPLAYER* last = t.players[n - 1];
    MATCHPLAYER* next = PLAYER_nextoutfield(last);
    EXPECT_NE(next->slot, 0);
    EXPECT_EQ(next, t.players[0]->slot == 0 ? t.players[1] : t.players[0]);
    // A team of its goalkeeper alone gives its first player.
    t.count = 1;
    EXPECT_EQ(PLAYER_nextoutfield(t.players[0]), t.players[0]);
}

TEST_F(Taker, KickOffPartnerWithoutATakerGivesUp)
{
    TESTHOST::start(5);
    matchstate.phase = PHASE_RESET;
    MATCHPLAYER* p = matchteams[0].players[6];
    matchteams[0].active = nullptr;
    PLAYER_setstate(p, PS::kickoffpartner, 0, 0);
    matchclock.steps = 2;
    for (int32_t t = 0; t < 400 && p->state == PS::kickoffpartner; ++t) {
        PLAYER_statekickoffpartner(p);
        if (p->state == PS::kickoffpartner)
            p->stateticks += 2;
    }
    EXPECT_NE(p->state, 2);
    EXPECT_EQ(p->stateticks, 0);
}

} // namespace
} // namespace kova
