// Human control: the situation, the pressed and released tables, and the
// hand-over of control.
#include "engine/control.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Control : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchstate.phase = PHASE_INPLAY;
        p = matchteams[0].players[5];
        pad = &padslots[0];
        *pad = {};
        pad->player = p;
        p->pad = pad;
        PLAYER_setstate(p, PS::position, 0, 0);
        p->flags |= PF::readsinput;
        ballstate.apex = 0;
        ballstate.lasttoucher = nullptr;
        matchstate.owner = nullptr;
    }
    // One read with these pressed buttons and released combination.
    void read(int32_t pressed, int32_t released, int32_t extra = 0)
    {
        pad->pressed = pressed;
        pad->released = released;
        pad->extrabuttons = extra;
        PLAYER_readinput(p);
    }
    MATCHPLAYER* p = nullptr;
    PADSLOT* pad = nullptr;
};

TEST_F(Control, Situations)
{
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_OFFBALL);
    p->team->caller = p;
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_CALLER);
    ballstate.lasttoucher = p;
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_LASTTOUCH);
    matchstate.owner = matchteams[1].players[4];
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_CALLER);
    p->team->caller = nullptr;
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_OFFBALL);
    PLAYER_setstate(p, PS::dribble, 0, 0);
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_ONBALL);
    // A high ball wins over being on the ball.
    ballstate.apex = 80;
    EXPECT_EQ(PLAYER_controlsituation(p), CONTROL_HIGHBALL);
}

TEST_F(Control, OffTheBallRows)
{
    // 0x20 and 0x40 together push (with extra buttons).
    MATCHPLAYER* o = matchteams[1].players[4];
    o->mover.pos = p->mover.pos;
    o->mover.pos.z += 32 * (p->mover.heading == 0 ? 1 : 1);
    read(0x60, 0, 1);
    EXPECT_TRUE(p->state == PS::push || p->state == PS::hold); // the push starts, or ends at once with nobody in reach
    // 0x20 alone passes control on.
    PLAYER_setstate(p, PS::position, 0, 0);
    p->flags |= PF::readsinput;
    read(0x20, 0);
    EXPECT_EQ(p->pad, nullptr);
    EXPECT_NE(pad->player, p);
    EXPECT_NE(pad->player, nullptr);
}

TEST_F(Control, ReleasedRowsOffTheBall)
{
    // The opponents own the ball: a released 0x40 slides in.
    matchstate.owner = matchteams[1].players[4];
    read(0, 0x40);
    EXPECT_EQ(p->state, 8);
    // Nobody on the ball: no header is possible, so the first-time request
    // follows (he was the last to touch the ball).
    PLAYER_setstate(p, PS::position, 0, 0);
    p->flags |= PF::readsinput;
    matchstate.owner = nullptr;
    ballstate.lasttoucher = p;
    matchteams[0].firsttimer = nullptr;
    // As last toucher his release table is the one of situation 3.
    EXPECT_EQ(PLAYER_runbuttontable(p, CONTROL_released[CONTROL_OFFBALL], 0x40), 1);
    EXPECT_NE(matchteams[0].firsttimer, p);
    // A release is not read in a step in which a button went down.
    matchstate.owner = matchteams[1].players[4];
    ballstate.lasttoucher = nullptr;
    read(0x100, 0x40);
    EXPECT_EQ(p->state, 3);
}

TEST_F(Control, KickFromTheBall)
{
    PLAYER_setstate(p, PS::dribble, 0, 0);
    p->flags |= PF::readsinput;
    PLAYER_takepossession(p);
    SIMPOINT at = p->mover.pos;
    at.z += 30;
    BALL_setpos(&at, 0);
    pad->hold = 20;
    pad->stepz = 1;
    read(0, 0x20);
    EXPECT_EQ(p->state, 6);
    EXPECT_EQ(kickrequest.kicker, p);
    EXPECT_EQ(kickrequest.kind, 2);
    // The owner never hands control on.
    EXPECT_EQ(PLAYER_switchcontrol(p), 0);
    EXPECT_EQ(p->pad, pad);
}

} // namespace
} // namespace kova
