// Tackles: reach and angle by strength, class and pressure; the pressure that
// failed tackles build; contests that a goalkeeper ends; a fall that injures.
#include "engine/player.h"
#include "engine/tackle.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/lineup.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Tackle : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchstate.phase = PHASE_INPLAY;
        t = matchteams[0].players[5];
        q = matchteams[1].players[5];
        matchteams[1].active = q;
        t->attrs[13] = 8;
        t->attrs[5] = 8;
        matchstate.possticks = 0;
        dribble.pressure = 0;
    }
    MATCHPLAYER* t = nullptr;
    MATCHPLAYER* q = nullptr;
};

TEST_F(Tackle, StandingReachAndAngle)
{
    // Facing the owner head-on (not from behind), so the 64 cap does not apply.
    t->mover.toball.spare = 0;
    q->mover.heading = 512;
    struct CASE {
        int32_t a13, a5, possticks, pressure, reach, angle;
    } cases[] = {
        {8, 8, 0, 0, 64, 151},     // b = 16
        {15, 15, 0, 0, 92, 170},   // b = 30: 2b + 32 = 92, under the cap of 115
        {8, 8, 160, 3, 80, 161},   // +10 +6 reach, +10 angle
        {15, 15, 4000, 9, 115, 185}, // capped by b / 2 = 15
        {0, 0, 0, 0, 32, 128},
    };
    for (const CASE& c : cases) {
        t->attrs[13] = uint8_t(c.a13);
        t->attrs[5] = uint8_t(c.a5);
        matchstate.possticks = c.possticks;
        dribble.pressure = c.pressure;
        int32_t angle = 0;
        EXPECT_EQ(TACKLE_standingreach(t, q, &angle), c.reach) << c.a13 << " " << c.possticks;
        EXPECT_EQ(angle, c.angle) << c.a13 << " " << c.possticks;
    }
    // An owner who has turned away keeps the tackler within 64.
    t->attrs[13] = t->attrs[5] = 15;
    q->mover.heading = 0;
    EXPECT_EQ(TACKLE_standingreach(t, q, nullptr), 64);
    // A human owner of class 0 caps a computer's reach at 64 and angle at 256.
    q->mover.heading = 512;
    padslots[1] = {};
    padslots[1].padclass = 0;
    q->pad = &padslots[1];
    EXPECT_EQ(TACKLE_standingreach(t, q, nullptr), 64);
    q->pad = nullptr;
}

TEST_F(Tackle, SlidingReach)
{
    padslots[0] = {};
    padslots[0].padclass = 0;
    t->pad = &padslots[0];
    int32_t angle = 0;
    EXPECT_EQ(TACKLE_slidingreach(t, &angle), 96); // always capped for class 0
    EXPECT_EQ(angle, 85 + 28);
    padslots[0].padclass = 2;
    EXPECT_EQ(TACKLE_slidingreach(t, &angle), 8 + 48);
    EXPECT_EQ(angle, 28);
    t->pad = nullptr;
    dribble.pressure = 2;
    matchstate.possticks = 160;
    EXPECT_EQ(TACKLE_slidingreach(t, &angle), 8 + 48 + 18);
    EXPECT_EQ(angle, 18 + 28);
    dribble.pressure = 20;
    EXPECT_EQ(TACKLE_slidingreach(t, &angle), 96);
    EXPECT_EQ(angle, 114);
    struct CAP {
        int32_t half, cap;
    } caps[] = {{0, 64}, {4, 80}, {8, 96}, {15, 115}, {18, 128}, {30, 128}};
    for (const CAP& c : caps)
        EXPECT_EQ(TACKLE_reachcap(c.half), c.cap);
}

TEST_F(Tackle, FailedTacklesBuildPressure)
{
    // Step 2 of each tackle, its animation over, the ball untouched by him.
    ballstate.lasttoucher = nullptr;
    PLAYER_setstate(t, PS::tackle, 2, 0);
    t->anim.ctrlflags |= AC_ENDED;
    t->handler(t);
    EXPECT_EQ(dribble.pressure, 1);
    PLAYER_setstate(t, PS::slide, 3, 0);
    t->anim.ctrlflags |= AC_ENDED;
    t->handler(t);
    // Each state's end clears the record first: the slide's own 2 remain.
    EXPECT_EQ(dribble.pressure, 2);
    PLAYER_clearreceiver();
    EXPECT_EQ(dribble.pressure, 0);
}

TEST_F(Tackle, KeeperOwnerWithBookingsOffEndsTheContest)
{
    matchsetup.bookings = 0;
    MATCHPLAYER* k = matchteams[1].players[0];
    matchteams[1].active = k;
    matchstate.owner = k;
    t->mover.pos = k->mover.pos;
    t->mover.pos.z += 40;
    PLAYER_setstate(t, PS::slide, 1, 0);
    t->stateticks = 10;
    t->handler(t);
    // Back to holding, which in play hands on to the team shape.
    EXPECT_TRUE(t->state == PS::hold || t->state == PS::position) << t->state;
    PLAYER_setstate(t, PS::charge, 0, 0);
    t->handler(t);
    EXPECT_NE(t->state, 9);
    EXPECT_EQ(k->state == PS::fallen, false);
}

TEST_F(Tackle, InjuredPlayerGetsUpAfterLying)
{
    ASSERT_TRUE(q->attrs);
    q->attrs[PS_DISCIPLINE] |= 1;
    PLAYER_setstate(q, PS::fallen, 2, 0);
    q->stateticks = 1199;
    q->handler(q);
    EXPECT_EQ(q->statearg, 2);
    q->stateticks = 1200;
    q->handler(q);
    EXPECT_EQ(q->statearg, 3);
}

// A match state from which the fallen player's first draw injures him.
std::array<uint32_t, 6> injuringdraw()
{
    SIMMATH_seedrandom(5);
    for (int32_t i = 0; i < 100000; ++i) {
        const std::array<uint32_t, 6> state = SIMRANDOM;
        if ((SIMMATH_random() & 0x3F) == 0)
            return state;
    }
    ADD_FAILURE() << "no injuring draw";
    return SIMRANDOM;
}

// An injury on a computer side asks for a substitute from the bench, who
// waits for the next stoppage; a side with a human picks its own.
TEST_F(Tackle, InjuryOnAComputerSideRequestsASubstitute)
{
    struct CASE {
        int32_t humans;
        bool pending;
    };
    for (const CASE c : {CASE{0, true}, CASE{1, false}}) {
        SCOPED_TRACE(c.humans);
        SetUp();
        TESTHOST::bindrules();
        matchsetup.ruleflags |= RULE_INJURIES;
        matchsetup.sublimit = 3;
        LINEUP_init(1);
        matchteams[1].humans = c.humans;
        ASSERT_EQ(LINEUP_haspending(1, q->index), 0);
        SIMRANDOM = injuringdraw();
        PLAYER_setstate(q, PS::fallen, 0, 0);
        q->handler(q);
        ASSERT_TRUE(PLAYER_isinjured(q));
        EXPECT_EQ(LINEUP_haspending(1, q->index) != 0, c.pending);
    }
}

// An injured player lies in set 104, which runs on into the lying loop 103,
// until his fall ends. Taken out of it at a stoppage (here sent off for his
// substitute) he gets up and walks off; lying on in his new state, he never
// reached the touch line and the restart waited for him for ever.
TEST_F(Tackle, InjuredPlayerTakenOutOfHisFallGetsUpAndWalksOff)
{
    TESTHOST::bindrules();
    matchsetup.ruleflags |= RULE_INJURIES;
    matchsetup.sublimit = 3;
    LINEUP_init(1);
    matchteams[1].humans = 0;
    matchclock.steps = 2;
    SIMRANDOM = injuringdraw();
    PLAYER_setstate(q, PS::fallen, 0, 0);
    auto step = [&] {
        ANIM_advanceclock(200);
        PLAYER_update(q);
    };
    for (int32_t i = 0; i < 600 && ANIM_current(&q->anim) != ANI::injuredgetup; ++i)
        step();
    ASSERT_TRUE(PLAYER_isinjured(q));
    ASSERT_EQ(ANIM_current(&q->anim), 104);
    ASSERT_TRUE(LINEUP_haspending(1, q->index));
    const int32_t index = q->index;
    matchstate.phase = 5;
    PLAYER_setstate(q, PS::subbedoff, 0, 0);
    EXPECT_FALSE(q->flags & PF::down);
    int32_t ticks = 0;
    for (; ticks < 6000 && q->state == PS::subbedoff; ticks += 2)
        step();
    EXPECT_NE(q->state, 22) << "still going off at " << q->mover.pos.x << "," << q->mover.pos.z << " in set "
                            << ANIM_current(&q->anim);
    EXPECT_FALSE(LINEUP_haspending(1, index));
}

} // namespace
} // namespace kova
