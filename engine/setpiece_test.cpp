// Set-piece aiming: the stages a human steps through (and a small pad that
// cannot), the quick kick, the computer's timers and chances, the aim that
// stays on the pitch and the cursor's hops.
#include "engine/setpiece.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class SetPiece : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchclock.steps = 2;
        matchstate.flags &= ~MS::walkin;
        taker = matchteams[1].players[7];
    }

    // A restart of the kind for team 1, taken by 'taker'.
    void restart(int32_t phase, bool human, int32_t extrabuttons = 1)
    {
        matchstate.phase = matchstate.restart = phase;
        matchstate.restartteam = 1;
        ballstate.outpos = {pitch.halfwidth + 20, 0, 300};
        SIMPOINT at = taker->mover.pos;
        BALL_setpos(&at, 0);
        if (human) {
            PADSLOT& s = padslots[0];
            s.player = taker;
            s.extrabuttons = extrabuttons;
            taker->pad = &s;
            matchteams[1].humans = 1;
        }
        SETPIECE_start(taker);
    }

    // The pad's words for one step: pressed and released.
    void pad(int32_t pressed, int32_t released, int32_t hold = 0)
    {
        PADSLOT& s = padslots[0];
        s.pressed = pressed;
        s.released = released;
        s.hold = hold;
    }

    MATCHPLAYER* taker = nullptr;
};

TEST_F(SetPiece, StagesCycleWithTheExtraButton)
{
    struct CASE {
        int32_t phase, from, to;
        bool keeperball;
    } cases[] = {
        {5, 0, 1, false}, // a receiver is chosen and controlled
        {5, 1, 2, false},
        {5, 2, 3, false},
        {5, 3, 0, false},
        {3, 1, 3, false}, // goal kicks have no cursor stage
        {9, 1, 3, true}, // nor has the goalkeeper's ball
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5);
        matchstate.flags &= ~MS::walkin;
        taker = matchteams[1].players[7];
        restart(c.phase, true);
        if (c.keeperball)
            matchstate.flags |= MS::keeperball;
        if (c.from == 1) {
            // Into stage 1 the proper way: the pad goes to the receiver.
            pad(0, 0x100);
            SETPIECE_update(taker, 120);
            ASSERT_EQ(matchstate.spstage, 1);
        } else {
            matchstate.spstage = c.from;
        }
        TESTHOST::calls.clear();
        pad(0, 0x100);
        EXPECT_EQ(SETPIECE_update(taker, 120), 0);
        EXPECT_EQ(matchstate.spstage, c.to) << c.phase << ": " << c.from;
        if (c.to == 1) {
            ASSERT_NE(matchstate.spreceiver, nullptr);
            EXPECT_EQ(matchstate.spreceiver->pad, &padslots[0]) << "the receiver is controlled";
            EXPECT_EQ(matchstate.aimmode, 2);
        }
        if (c.to == 3) {
            EXPECT_EQ(matchstate.aimmode, 1);
            EXPECT_TRUE(matchstate.flags & MS::setpiece);
            EXPECT_EQ(taker->pad, &padslots[0]) << "the pad is back with the taker";
        }
    }
}

TEST_F(SetPiece, ASmallPadStaysInStageZero)
{
    restart(5, true, 0);
    PADSLOT& s = padslots[0];
    for (int32_t word : {0x100, 0, 0x100, 0}) {
        TESTHOST::buttons[0] = word;
        PAD_read(&s, 2);
        EXPECT_EQ(SETPIECE_update(taker, 120), 0);
        EXPECT_EQ(matchstate.spstage, 0);
    }
    // It kicks with codes 1 and 4, when the button comes up.
    pad(0x20, 0, 2);
    EXPECT_EQ(SETPIECE_update(taker, 120), 0);
    pad(0, 0x20, 12);
    EXPECT_EQ(SETPIECE_update(taker, 120), 1);
    EXPECT_EQ(matchstate.spresult, 4);
}

TEST_F(SetPiece, NoReceiverToControlMovesOnAtOnce)
{
    restart(5, true);
    // Every team-mate but the goalkeeper has a controller of his own.
    for (int32_t i = 0; i < matchteams[1].count; ++i) {
        MATCHPLAYER* p = matchteams[1].players[i];
        if (p != taker && p->slot != 0)
            p->pad = &padslots[5];
    }
    TESTHOST::calls.clear();
    pad(0, 0x100);
    SETPIECE_update(taker, 120);
    EXPECT_EQ(matchstate.spstage, 2);
    for (const HOSTCALL& c : TESTHOST::calls)
        EXPECT_FALSE(c.slot == 5 && c.a == 20) << "no receiver event";
    for (int32_t i = 0; i < matchteams[1].count; ++i)
        if (matchteams[1].players[i]->pad == &padslots[5])
            matchteams[1].players[i]->pad = nullptr;
}

TEST_F(SetPiece, HumanCodesAndTheQuickKick)
{
    struct CASE {
        int32_t phase, stage, pressed, released, hold;
        bool armed;
        int32_t code;
    } cases[] = {
        {2, 0, 0, 0x10, 30, false, 1}, // his own charge: at the release
        {2, 0, 0, 0x20, 30, false, 4},
        {2, 0, 0x10, 0, 2, false, 0}, // not at the press
        {2, 0, 0x20, 0, 2, false, 0},
        {2, 3, 0x10, 0, 0, false, 6},
        {2, 3, 0x30, 0, 0, false, 7},
        {2, 2, 0x20, 0, 0, false, 3},
        {2, 0, 0, 0x40, 0, false, 8}, // the quick kick at a corner
        {1, 0, 0, 0x40, 0, false, 9}, // at a throw-in
        {5, 0, 0, 0, 41, true, 9}, // held past 40 ticks at a free kick
        {5, 0, 0, 0, 40, true, 0}, // not yet
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5);
        matchstate.flags &= ~MS::walkin;
        taker = matchteams[1].players[7];
        restart(c.phase, true);
        matchstate.spstage = c.stage;
        matchstate.sparmed = c.armed;
        pad(c.pressed, c.released, c.hold);
        EXPECT_EQ(SETPIECE_update(taker, 120), c.code ? 1 : 0);
        EXPECT_EQ(matchstate.spresult, c.code) << c.phase << " stage " << c.stage;
    }
}

TEST_F(SetPiece, ComputerTimers)
{
    struct CASE {
        int32_t phase, mate, ticks, code;
    } cases[] = {
        {1, 500, 0, 8}, // a throw-in at once with a team-mate near
        {1, 2000, 300, 0},
        {1, 2000, 301, 8}, // and after 300 ticks in any case
        {2, 500, 120, 0}, // others wait for the limit
        {2, 500, 121, -1},
    };
    for (const CASE& c : cases) {
        TESTHOST::start(5);
        matchstate.flags &= ~MS::walkin;
        taker = matchteams[1].players[7];
        restart(c.phase, false);
        MATCHTEAM& t = matchteams[1];
        for (int32_t i = 0; i < 11; ++i)
            t.mates[taker->index][i] = t.mates[i][taker->index] = c.mate;
        taker->stateticks = c.ticks;
        const int32_t r = SETPIECE_update(taker, 120);
        if (c.code >= 0) {
            EXPECT_EQ(matchstate.spresult, c.code) << c.phase << " " << c.ticks;
            EXPECT_EQ(r, c.code ? 1 : 0);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_TRUE(matchstate.spresult == 3 || matchstate.spresult == 8) << matchstate.spresult;
        }
    }
}

TEST_F(SetPiece, TheAimStaysOnThePitch)
{
    restart(5, true);
    pad(0, 0x100);
    matchstate.spstage = 2;
    SETPIECE_update(taker, 120);
    ASSERT_EQ(matchstate.aimmode, 1);
    for (int32_t word : {0x1 | 0x8, 0x2 | 0x4}) {
        padslots[0].word = word;
        for (int32_t i = 0; i < 600; ++i)
            SETPIECE_moveaim();
        EXPECT_EQ(std::abs(matchstate.aim.x), pitch.halfwidth);
        EXPECT_EQ(std::abs(matchstate.aim.z), pitch.halflength);
        EXPECT_EQ(matchstate.aim.y, 0);
    }
}

TEST_F(SetPiece, CursorHopsFromTheBall)
{
    restart(2, true);
    SETPIECEAIM& a = setpieceaim;
    padslots[0].word = 0;
    padslots[0].pressed = 0;
    // The first hop starts from the ball toward point 1, as long as a ball
    // rising a sixteenth of the hop's length.
    matchstate.owner = nullptr;
    SETPIECE_aimarc(matchteams[1].end, &padslots[0]);
    SIMVECTOR d;
    const int32_t length = SIMMATH_delta(&ballstate.pos, &a.arcpoints[1], &d);
    EXPECT_EQ(a.hop, 1);
    EXPECT_EQ(a.hopticks, BALL_risetime(length / 16) ? BALL_risetime(length / 16) : 8);
    EXPECT_EQ(a.cursor, &a.cursorpos);
    // The hops run ball, point 1, point 2, and back to the ball.
    for (int32_t i = 0; i < 400 && a.hop == 1; ++i)
        SETPIECE_aimarc(matchteams[1].end, &padslots[0]);
    EXPECT_EQ(a.hop, 2);
    for (int32_t i = 0; i < 400 && a.hop == 2; ++i)
        SETPIECE_aimarc(matchteams[1].end, &padslots[0]);
    EXPECT_EQ(a.hop, 1);
    EXPECT_GE(a.cursorpos.y, 0);
    // Hiding the cursor keeps it on the ball.
    padslots[0].pressed = 0x80;
    SETPIECE_aimarc(matchteams[1].end, &padslots[0]);
    EXPECT_EQ(a.cursorhidden, 1);
    EXPECT_EQ(a.cursorpos.x, ballstate.pos.x);
    EXPECT_EQ(a.hop, 0);
}

} // namespace
} // namespace kova
