// Locomotion: turning, speeding up, stopping, sprinting, detours, bounds and
// the pad's steering, through the engine test host.
#include "engine/move.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "lib/gfx/trig.h"
#include "lib/sys/testabort.h"
#include "engine/anim.h"
#include "engine/player.h"
#include "engine/shape.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

// A point to hand to a function that takes its address.
const SIMPOINT* pt(int32_t x, int32_t y, int32_t z)
{
    static SIMPOINT ring[4];
    static int next = 0;
    SIMPOINT* p = &ring[next++ % 4];
    *p = {x, y, z};
    return p;
}

class Move : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(4);
        matchclock.steps = 2;
        matchclock.ticks = 100;
    }

    // An outfield player at a point, facing +z, standing, moving by velocity.
    static MATCHPLAYER* standing(int i, const SIMPOINT& at)
    {
        MATCHPLAYER* p = &matchplayers[i];
        PLAYER_place(p, &at, 0);
        MOVER& m = p->mover;
        m.heading = 0;
        m.velocity = {};
        m.accel = 16384;
        m.basespeed = m.maxspeed = 6 << 16;
        m.sprintrequest = 0;
        p->anim.ctrlflags = AC_VELOCITY | AC_MAYTURN;
        return p;
    }

    static MATCHPLAYER* step(MATCHPLAYER* p, int32_t mayturn = 1, int32_t steer = 0)
    {
        matchstate.current = p;
        return MOVE_update(p, &p->mover, mayturn, steer);
    }
};

TEST_F(Move, SpeedsUpByItsAccelerationAndSlowsIntoTheTarget)
{
    MATCHPLAYER* p = standing(3, {0, 0, 0});
    MOVER& m = p->mover;
    MOVE_settarget(&m, pt(0, 0, 100));
    step(p);
    EXPECT_EQ(m.velocity.length, 32768);
    EXPECT_EQ(m.velocity.dz, 32768);
    EXPECT_EQ(m.velocity.dx, 0);
    int32_t before = m.pos.z;
    for (int i = 0; i < 80; ++i) {
        int32_t left = 100 - m.pos.z;
        step(p);
        EXPECT_LE(m.velocity.length, left * 8192) << i;
        EXPECT_GE(m.pos.z, before);
        before = m.pos.z;
    }
    // Within 8 of the target he stands.
    EXPECT_GE(m.pos.z, 92);
    EXPECT_LE(m.pos.z, 100);
    EXPECT_EQ(m.velocity.length, 0);
}

TEST_F(Move, TurnsAtMost32ATick)
{
    MATCHPLAYER* p = standing(4, {0, 0, 0});
    MOVER& m = p->mover;
    MOVE_settarget(&m, pt(0, 0, -400));
    std::vector<int32_t> headings;
    for (int i = 0; i < 9; ++i) {
        step(p);
        headings.push_back(m.heading);
    }
    EXPECT_EQ(headings, (std::vector<int32_t>{-64, -128, -192, -256, -320, -384, -448, -512, -512}));
    EXPECT_EQ(m.facing, 4);
    // He already moves toward the target while turning.
    EXPECT_LT(m.pos.z, 0);
    // Without may-turn the heading stays.
    m.heading = 0;
    step(p, 0);
    EXPECT_EQ(m.heading, 0);
}

TEST_F(Move, StopDistancesByRole)
{
    struct Case {
        int32_t state, owner, distance;
        bool stops;
    } cases[] = {{0, 0, 7, true}, {0, 0, 9, false}, {3, 0, 14, true}, {3, 0, 16, false}, {0, 1, 2, false}};
    for (const Case& c : cases) {
        MATCHPLAYER* p = standing(5, {0, 0, 0});
        p->state = c.state;
        matchstate.owner = c.owner ? p : nullptr;
        p->mover.velocity = {1 << 16, 0, 1 << 16, 0};
        MOVE_settarget(&p->mover, pt(0, 0, c.distance));
        step(p);
        EXPECT_EQ(p->mover.velocity.length == 0, c.stops) << c.state << " " << c.distance;
    }
    matchstate.owner = nullptr;
}

TEST_F(Move, SprintsWithinItsReserve)
{
    MATCHPLAYER* p = standing(6, {0, 0, -2000});
    MOVER& m = p->mover;
    m.sprintrequest = 8;
    m.sprintbonus = 2 << 16;
    m.sprintreserve = 100 * 128; // 100 ticks of sprinting
    MOVE_settarget(&m, pt(0, 0, 2000));
    int32_t top = 0;
    for (int i = 0; i < 40; ++i) {
        step(p);
        top = std::max(top, m.velocity.length);
    }
    EXPECT_EQ(top, 8 << 16) << "base speed plus the bonus";
    EXPECT_EQ(m.sprintticks, 80);
    EXPECT_EQ(m.sprintreserve, 100 * 128 - 80);
    // Out of reserve: back to the limit, and the count drains.
    for (int i = 0; i < 20; ++i)
        step(p);
    EXPECT_EQ(m.sprintticks, 100);
    m.sprintrequest = 0;
    for (int i = 0; i < 20; ++i)
        step(p);
    EXPECT_EQ(m.velocity.length, 6 << 16);
    EXPECT_EQ(m.sprintticks, 60);
}

TEST_F(Move, KeepersAndIndoorPlayersStayInBounds)
{
    MATCHPLAYER* k = matchteams[0].players[0];
    ASSERT_EQ(k->slot, 0);
    MOVER& m = k->mover;
    int32_t line = pitch.boxline;
    PLAYER_place(k, pt(0, 0, -(line + 10)), 0);
    k->anim.ctrlflags = AC_VELOCITY;
    m.accel = 1 << 16;
    m.basespeed = m.maxspeed = 9 << 16;
    k->flags |= PF::holdsball;
    MOVE_settarget(&m, pt(0, 0, 0));
    for (int i = 0; i < 30; ++i)
        step(k, 0);
    EXPECT_EQ(m.pos.z, -line) << "held on his box line";
    k->flags &= ~PF::holdsball;
    PLAYER_place(k, pt(0, 0, -pitch.halflength), 0);
    MOVE_settarget(&m, pt(0, 0, -pitch.halflength - 100));
    for (int i = 0; i < 30; ++i)
        step(k, 0);
    EXPECT_EQ(m.pos.z, -pitch.halflength - 16);
}

TEST_F(Move, DetoursAroundTheWidestPlayerOnTheWay)
{
    matchstate.phase = PHASE_INPLAY;
    MATCHPLAYER* p = standing(7, {0, 0, 0});
    p->mover.velocity = {3 << 16, 0, 3 << 16, 0};
    // Two opponents on the straight line; the nearer one subtends the wider angle.
    MATCHPLAYER* near = &matchplayers[15];
    MATCHPLAYER* far = &matchplayers[16];
    PLAYER_place(near, pt(10, 0, 100), 0);
    PLAYER_place(far, pt(-5, 0, 200), 0);
    p->mover.target = {0, 0, 400};
    SIMPOINT r;
    matchstate.current = p;
    EXPECT_EQ(MOVE_steeraround(&p->mover, &r), near);
    int32_t side = intatan(r.x, r.z);
    EXPECT_LT(side, 0) << "the opponent stands right of the line: bend left of him";
    EXPECT_EQ(r.y, 0);
    // One on the target itself: stop 40 short of him.
    PLAYER_place(near, pt(0, 0, 400), 0);
    PLAYER_place(far, pt(2000, 0, 0), 0);
    EXPECT_EQ(MOVE_steeraround(&p->mover, &r), near);
    EXPECT_EQ(r.z, 360);
    // The detour lasts one step.
    step(p, 1, 1);
    EXPECT_EQ(p->mover.target.z, 400);
    // Indoors, a target near the boards is not detoured.
    MATCH_setpitch(VENUE_INDOOR);
    p->mover.target = {pitch.halfwidth - 100, 0, 0};
    PLAYER_place(near, pt(pitch.halfwidth - 150, 0, 0), 0);
    EXPECT_EQ(MOVE_steeraround(&p->mover, &r), nullptr);
}

TEST_F(Move, DetoursAroundAMateOrAnOpponentAloneInTheWay)
{
    matchstate.phase = PHASE_INPLAY;
    MATCHPLAYER* p = standing(7, {0, 0, 0});
    // The look for someone in the way goes by each side's distance row: with
    // the rest of both sides far off, a mate alone and an opponent alone on
    // the line are each steered round, from the first row entries to the
    // last ones of each side.
    for (int near : {8, 10, 15, 18, 21}) {
        SCOPED_TRACE(near);
        for (int i = 0; i < 22; ++i)
            if (i != 7)
                PLAYER_place(&matchplayers[i],
                             pt(-pitch.halfwidth + 150 * (i % 11 + 1), 0, -pitch.halflength + 100 * (i / 11 + 1)), 0);
        PLAYER_place(&matchplayers[near], pt(10, 0, 100), 0);
        for (int r = 0; r < 11; ++r) {
            TEAM_updatecrossdistances();
            TEAM_updatedistances(0);
            TEAM_updatedistances(1);
        }
        p->mover.velocity = {3 << 16, 0, 3 << 16, 0};
        p->mover.target = {0, 0, 400};
        matchstate.current = p;
        SIMPOINT r;
        EXPECT_EQ(MOVE_steeraround(&p->mover, &r), &matchplayers[near]);
        EXPECT_LT(intatan(r.x, r.z), 0);
    }
    // One past his side's count (sent off, walking away) is no one to steer
    // round, though his distance still stands in the row.
    MATCHPLAYER* gone = matchteams[1].players[10];
    PLAYER_place(&matchplayers[15], pt(-pitch.halfwidth + 150, 0, -pitch.halflength + 300), 0);
    PLAYER_place(gone, pt(10, 0, 100), 0);
    for (int r = 0; r < 11; ++r)
        TEAM_updatecrossdistances();
    matchteams[1].count = 10;
    SIMPOINT r;
    EXPECT_EQ(MOVE_steeraround(&p->mover, &r), nullptr);
    EXPECT_EQ(r.z, 400);
}

TEST_F(Move, SpeedLimitsByStateAndPhase)
{
    MATCHPLAYER* p = standing(8, {0, 0, -500});
    p->mover.basespeed = 8 << 16;
    matchstate.phase = 0;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x78000);
    matchstate.phase = 3;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x60000);
    matchstate.phase = PHASE_INPLAY;
    p->state = PS::position;
    ASSERT_EQ(p->team->end, 0);
    ballstate.pos.z = 500;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x38000) << "his own half, the ball in the other";
    ballstate.pos.z = -600;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x78000);
    p->team->tactflags |= TF_ATTACK;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x50000);
    p->state = PS::goforball;
    p->mover.pos.z = -pitch.length / 6 - 10;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x60000);
    p->mover.pos.z = 0;
    EXPECT_EQ(MOVE_setspeedlimit(p), PLAYER_basespeed(p)) << "his running speed from the ramp";
    p->state = PS::mark;
    EXPECT_EQ(MOVE_setspeedlimit(p), 0x38000);
    p->mover.sprintrequest = 8;
    EXPECT_EQ(MOVE_setspeedlimit(p), 8 << 16);
    p->mover.basespeed = 3 << 16;
    p->mover.sprintrequest = 0;
    p->state = PS::position;
    EXPECT_EQ(MOVE_setspeedlimit(p), 3 << 16) << "never above his own top speed";
}

TEST_F(Move, PadSteering)
{
    MATCHPLAYER* p = standing(9, {100, 0, 100});
    PADSLOT s{};
    s.analog = 1;
    MOVER& m = p->mover;
    MOVE_joysticksteer(&m, &s);
    EXPECT_LE(std::abs(m.steerx) + std::abs(m.steerz), 1) << "at rest the reach is 1.0";
    s.axisx = 80;
    MOVE_joysticksteer(&m, &s);
    EXPECT_EQ(m.steerx, 56);
    EXPECT_EQ(m.target.x, 156);
    // Digital: steps of 8 a normal step, released at 128.
    s = {};
    m.steerx = m.steerz = 0;
    s.stepx = 1;
    MOVE_joysticksteer(&m, &s);
    MOVE_joysticksteer(&m, &s);
    EXPECT_EQ(m.steerx, 16);
    s.stepx = -1;
    MOVE_joysticksteer(&m, &s);
    EXPECT_EQ(m.steerx, -8);
    s.stepx = 0;
    MOVE_joysticksteer(&m, &s);
    EXPECT_EQ(m.steerx, 0);
    for (int i = 0; i < 100; ++i) {
        s.stepz = 1;
        MOVE_joysticksteer(&m, &s);
    }
    EXPECT_EQ(m.steerz, 512);
}

TEST_F(Move, FacingHelpers)
{
    MATCHPLAYER* p = standing(1, {0, 0, 0});
    MOVER& m = p->mover;
    EXPECT_EQ(MOVE_setfacing(&m, 10, 0), 2);
    EXPECT_EQ(m.heading, 256);
    EXPECT_EQ(MOVE_setfacing(&m, 0, 0), 2);
    MOVE_placeat(&m, pt(50, 9, 50), pt(50, 0, 0));
    EXPECT_EQ(m.pos.y, 0);
    EXPECT_EQ(m.heading, 512);
    m.toball.spare = -400;
    EXPECT_TRUE(MOVE_isfacingtarget(&m));
    m.toball.spare = 300;
    EXPECT_FALSE(MOVE_isfacingtarget(&m));
}

// Positions, velocities and pushes at the ends of their range wrap as the
// registers do: the same figures on every machine and, in the sanitizer
// build, no signed overflow anywhere in the step.
TEST_F(Move, ExtremePositionsAndSpeedsWrap)
{
    constexpr int32_t hi = INT32_MAX, lo = INT32_MIN;
    struct CASE {
        SIMPOINT pos, target, ball;
        int32_t speed, accel, push, heading;
        uint8_t ctrl;
    };
    const CASE cases[] = {
        {{hi, 0, lo}, {lo, 0, hi}, {lo, lo, hi}, hi, hi, hi, 0, AC_VELOCITY | AC_MAYTURN},
        {{lo, 0, hi}, {hi, 0, lo}, {hi, hi, lo}, lo, hi, lo, hi, AC_VELOCITY | AC_MAYTURN},
        {{32767, 0, -32768}, {-32768, 0, 32767}, {0, 0, 0}, hi, hi, 0, lo, AC_VELOCITY},
        {{hi, 0, hi}, {hi, 0, hi}, {lo, 0, lo}, 0, 0, hi, 0, 0},
        {{lo, 0, lo}, {0, 0, 0}, {hi, 0, hi}, lo, lo, lo, hi, 0},
    };
    matchstate.phase = PHASE_INPLAY;
    for (const CASE& k : cases) {
        for (int i : {2, 3, 15, 16}) {
            MATCHPLAYER* q = &matchplayers[i];
            q->mover.pos = {SIMMATH_wrapsub(k.pos.x, (i & 1) * 7), 0, SIMMATH_wrapadd(k.pos.z, i)};
        }
        MATCHPLAYER* p = standing(3, {0, 0, 0});
        MOVER& m = p->mover;
        m.pos = k.pos;
        m.animpos = k.pos;
        m.posfrac = m.animposfrac = {0xFFFF, 0, 0xFFFF};
        m.target = k.target;
        m.velocity = {k.speed, k.speed, k.speed, 0};
        m.accel = k.accel;
        m.basespeed = m.maxspeed = m.sprintbonus = hi;
        m.sprintrequest = 8;
        m.sprintreserve = hi;
        m.heading = k.heading;
        m.push[0] = m.push[1] = k.push;
        m.rootheight = hi;
        p->anim.ctrlflags = k.ctrl;
        p->state = PS::goforball;
        ballstate.pos = k.ball;
        for (int s = 0; s < 4; ++s) {
            matchclock.ticks = 100 + s;
            matchclock.steps = 1 + (s & 1);
            step(p, 1, 1);
            MOVE_setspeedlimit(p);
            PADSLOT pad{};
            pad.stepx = pad.stepz = 1;
            MOVE_joysticksteer(&m, &pad);
            m.target = k.target;
        }
    }
    // From one end of the range to the other is one step the short way round.
    MATCHPLAYER* p = standing(4, {0, 0, 0});
    MOVER& m = p->mover;
    MOVE_placeat(&m, pt(hi, 0, lo), pt(lo, 0, hi));
    EXPECT_EQ(m.heading, intatan(1, -1));
    // Carried by the animation past the top of the 16.16 range: the position
    // comes round at the bottom, as the machines that ran it did.
    p = standing(4, {32767, 0, 0});
    p->anim.ctrlflags = 0;
    m.push[0] = 1 << 16;
    step(p, 0);
    EXPECT_EQ(m.animpos.x, -32768);
    EXPECT_EQ(m.pos.x, -32768);
}

} // namespace
} // namespace kova
