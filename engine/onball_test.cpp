// On the ball: the interception point, the chase target by the ball's apex,
// the reach, the dribble touch, the charged shot and the first-touch sound.
#include "engine/onball.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class OnBall : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchstate.phase = PHASE_INPLAY;
        if (matchstate.owner)
            PLAYER_losepossession(matchstate.owner);
        p = matchteams[0].players[5];
        // Everybody else idles far away.
        for (MATCHPLAYER& q : matchplayers)
            if (q.team && &q != p) {
                PLAYER_setstate(&q, PS::idle, 0, 0);
                q.mover.pos = {q.team->index ? 1500 : -1500, 0, q.mover.pos.z};
            }
        matchteams[0].active = p;
        matchteams[1].active = nullptr;
    }
    PADSLOT* givepad(int32_t padclass)
    {
        PADSLOT* s = &padslots[0];
        *s = {};
        s->padclass = padclass;
        s->player = p;
        p->pad = s;
        return s;
    }
    MATCHPLAYER* p = nullptr;
};

TEST_F(OnBall, InterceptPoint)
{
    const SIMPOINT at{0, 0, 1000}, ball{0, 0, 0};
    SIMPOINT out;
    const SIMVECTOR v{10, 0, 10};
    EXPECT_EQ(PLAYER_interceptpoint(&at, 0, &ball, &v, &out), 0);
    // A ball running straight at him: met on its path, within his budget.
    ASSERT_EQ(PLAYER_interceptpoint(&at, 5, &ball, &v, &out), 1);
    // The needed speed falls to the budget (in rounded steps) at tick 66.
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.z, 660);
    // The same velocity in 16.16 finds the same point.
    SIMPOINT out16;
    const SIMVECTOR v16{10 << 16, 0, 10 << 16};
    ASSERT_EQ(PLAYER_interceptpoint(&at, 5, &ball, &v16, &out16), 1);
    EXPECT_EQ(out16.z, out.z);
    // A ball running away faster than he can run is never met.
    const SIMVECTOR away{40, 0, -40};
    EXPECT_EQ(PLAYER_interceptpoint(&at, 5, &ball, &away, &out), 0);
}

// The search passes over blocks of steps that cannot be fast enough: it must
// find what a search of every step finds, wherever the ball and the player
// are and however fast the ball runs (sums that wrap included).
TEST_F(OnBall, InterceptPointEqualsEveryStepSearch)
{
    auto everystep = [](const SIMPOINT& p, int32_t a, const SIMPOINT& b, const SIMVECTOR& v, SIMPOINT* out) {
        if (a <= 0)
            return 0;
        int32_t vx = v.dx, vz = v.dz;
        if (v.length > 4096) {
            vx >>= 16;
            vz >>= 16;
        }
        *out = {b.x, 0, b.z};
        const int32_t ddx = SIMMATH_wrapsub(b.x, p.x), ddz = SIMMATH_wrapsub(b.z, p.z);
        int32_t previous = 10000;
        for (int32_t i = 1; i <= 119; ++i) {
            out->x = SIMMATH_wrapadd(out->x, vx);
            out->z = SIMMATH_wrapadd(out->z, vz);
            const int32_t r = SIMMATH_octdistance(SIMMATH_wrapadd(vx, fixmul(ddx, 65536 / i)),
                                                  SIMMATH_wrapadd(vz, fixmul(ddz, 65536 / i)));
            if (r <= a && r >= previous)
                return 1;
            previous = r;
        }
        return 0;
    };
    uint32_t seed = 12345;
    auto draw = [&](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % (2 * uint32_t(range) + 1)) - range;
    };
    const int32_t ranges[] = {64, 3000, 1 << 20, 1 << 30};
    int32_t found = 0;
    for (int32_t n = 0; n < 40000; ++n) {
        const int32_t span = ranges[n % 4], speed = ranges[(n / 4) % 3];
        const SIMPOINT p{draw(span), 0, draw(span)}, b{draw(span), 0, draw(span)};
        const int32_t vx = draw(speed / 16 + 1), vz = draw(speed / 16 + 1);
        const SIMVECTOR v{n % 5 == 0 ? 5000 : SIMMATH_octdistance(vx, vz), vx, vz};
        const int32_t a = draw(12);
        SIMPOINT want{}, got{};
        const int32_t expect = everystep(p, a, b, v, &want);
        ASSERT_EQ(PLAYER_interceptpoint(&p, a, &b, &v, &got), expect) << n;
        if (a > 0) {
            ASSERT_EQ(got.x, want.x) << n;
            ASSERT_EQ(got.y, want.y) << n;
            ASSERT_EQ(got.z, want.z) << n;
        }
        found += expect;
    }
    // Both answers come up often enough to count.
    EXPECT_GT(found, 2000);
    EXPECT_LT(found, 38000);
}

TEST_F(OnBall, ReachByClassAndVenue)
{
    EXPECT_EQ(PLAYER_reach(p), 32);
    const int32_t expected[3] = {64, 32, 16};
    for (int c = 0; c < 3; ++c) {
        givepad(c);
        EXPECT_EQ(PLAYER_reach(p), expected[c]) << c;
    }
    pitch.venue = VENUE_INDOOR;
    EXPECT_EQ(PLAYER_reach(p), 64);
    pitch.venue = 0;
    p->pad = nullptr;
}

TEST_F(OnBall, ChaseTargetByApex)
{
    struct CASE {
        int32_t apex;
        bool high;
    } cases[] = {{300, true}, {200, false}};
    for (const CASE& c : cases) {
        PLAYER_setstate(p, PS::goforball, 0, 0);
        p->mover.pos = {0, 0, -800};
        ballstate.pos = {0, 400, 0};
        ballstate.apex = c.apex;
        ballstate.highpoint = {100, 250, 300};
        ballstate.lowpoint = {-100, 100, 500};
        p->waitticks = 0;
        p->mover.toball.length = 900;
        p->handler(p);
        const SIMPOINT& want = c.high ? ballstate.highpoint : ballstate.lowpoint;
        EXPECT_EQ(p->mover.target.x, want.x) << c.apex;
        EXPECT_EQ(p->mover.target.z, want.z) << c.apex;
    }
}

TEST_F(OnBall, FirstTouchSoundOncePerSixtyTicks)
{
    struct CASE {
        int32_t gap;
        int32_t sounds;
    } cases[] = {{60, 1}, {61, 2}};
    for (const CASE& c : cases) {
        TESTHOST::calls.clear();
        matchstate.touchsoundtick = 0;
        for (int32_t k = 0; k < 2; ++k) {
            matchclock.ticks = 1000 + uint32_t(k * c.gap);
            if (matchstate.owner)
                PLAYER_losepossession(matchstate.owner);
            PLAYER_setstate(p, PS::goforball, 0, 0);
            p->waitticks = 0;
            ballstate.pos = {0, 0, 0};
            ballstate.speed = 0;
            ballstate.apex = 0;
            ballstate.landing = ballstate.pos;
            p->mover.pos = {0, 0, -20};
            p->mover.heading = 0;
            p->mover.toball = {20, 0, 20, 0};
            p->mover.lastballdist = 20;
            p->handler(p);
            EXPECT_EQ(matchstate.owner, p);
        }
        int32_t n = 0;
        for (const HOSTCALL& h : TESTHOST::calls)
            n += h.slot == 7 && h.a == 34;
        EXPECT_EQ(n, c.sounds) << c.gap;
    }
}

TEST_F(OnBall, DribbleTouchStrength)
{
    // Weather class 0: a computer pushes with half a human's strength; never
    // above 15.0.
    p->attrs[7] = 16; // no loss in the touch
    struct CASE {
        bool human;
        int32_t push;
        int32_t speed; // whole units a tick
    } cases[] = {{false, 128, 4}, {true, 128, 8}, {true, 1000, 15}, {false, 1000, 15}};
    matchsetup.weather = 0;
    for (const CASE& c : cases) {
        p->pad = nullptr;
        if (c.human)
            givepad(1);
        PLAYER_takepossession(p);
        PLAYER_setstate(p, PS::idle, 0, 0);
        PLAYER_setstate(p, PS::dribble, 0, 0);
        dribble = {};
        dribble.dribbler = p;
        dribble.push = c.push;
        dribble.pushx = 0;
        dribble.pushz = c.push;
        ballstate.pos = {0, 0, 40};
        p->mover.pos = {0, 0, 0};
        p->mover.velocity = {};
        p->mover.toball = {40, 0, 40, 0};
        p->mover.lastballdist = 40;
        p->waitticks = 0;
        p->handler(p);
        EXPECT_EQ(p->statearg, 1);
        EXPECT_EQ(ballstate.vel16.z >> 16, c.speed) << c.human << " " << c.push;
    }
    p->pad = nullptr;
}

TEST_F(OnBall, ShotHeldFortyOneTicks)
{
    PADSLOT* s = givepad(1);
    PLAYER_takepossession(p);
    ballstate.pos = {0, 0, 20};
    p->mover.pos = {0, 0, 0};
    p->mover.toball = {20, 0, 20, 0};
    PLAYER_setstate(p, PS::chargeshot, 0, 1);
    EXPECT_EQ(p->statearg, 1);
    s->hold = 41;
    s->released = 0;
    p->handler(p);
    EXPECT_EQ(p->state, 6);
    EXPECT_EQ(kickrequest.kind, 3);
    EXPECT_EQ(kickrequest.power, 40);
    // Held 30 ticks with nothing pressed: he keeps charging.
    PLAYER_takepossession(p);
    PLAYER_setstate(p, PS::chargeshot, 0, 1);
    s->hold = 30;
    s->pressed = 0;
    p->handler(p);
    EXPECT_EQ(p->state, 52);
    p->pad = nullptr;
}

TEST_F(OnBall, DivingHeaderTowardTheAttackedGoalOnly)
{
    for (MATCHTEAM& t : matchteams) {
        MATCHPLAYER* h = t.players[9];
        const int32_t s = t.end == 0 ? 1 : -1;
        matchstate.flags &= ~MS::keeperball;
        ballstate.lasttoucher = nullptr;
        h->flags |= PF::readsinput;
        h->mover.pos = {0, 0, s * (pitch.halflength - 600)};
        h->mover.heading = t.end == 0 ? 0 : 512;
        // The ball ahead of him toward the goal, at head height, still.
        for (int32_t ahead : {120, -120}) {
            SIMPOINT at{0, 64, h->mover.pos.z + s * ahead};
            BALL_setpos(&at, 0);
            h->mover.toball = {ahead < 0 ? -ahead : ahead, 0, s * ahead, 0};
            EXPECT_EQ(PLAYER_candivingheader(h), ahead > 0 ? 1 : 0) << t.index << " " << ahead;
        }
    }
}

TEST_F(OnBall, ScriptedHumanDribblesAndScores)
{
    // A human with the ball 900 from the goal he attacks, nobody near: he
    // pushes toward the goal for a second, then holds the shot button.
    MATCHTEAM* a = p->team;
    const int32_t s = a->end == 0 ? 1 : -1;
    for (MATCHPLAYER& q : matchplayers)
        if (q.team && &q != p)
            q.mover.pos = {q.mover.pos.x, 0, -s * 2000};
    p->mover.pos = {0, 0, s * (pitch.halflength - 900)};
    p->mover.heading = a->end == 0 ? 0 : 512;
    SIMPOINT at{0, 0, p->mover.pos.z + s * 30};
    BALL_setpos(&at, 0);
    MATCH_bindpad(0, a->index, 1, 0, 0);
    ASSERT_EQ(p->pad, &padslots[0]);
    PLAYER_setstate(p, PS::position, 0, 0);
    const int32_t toward = a->end == 0 ? PAD_PLUSZ : PAD_MINUSZ;
    bool scored = false;
    int32_t mostowned = 0;
    for (int32_t step = 0; step < 600 && !scored; ++step) {
        TESTHOST::buttons[0] = step < 60 ? toward : step < 110 ? 0x40 : 0;
        TESTHOST::tick();
        mostowned += matchstate.owner == p;
        const SIMPOINT& b = ballstate.pos;
        scored = s * b.z > pitch.halflength && b.x > -pitch.halfgoalwidth && b.x < pitch.halfgoalwidth;
    }
    EXPECT_GT(mostowned, 20);
    EXPECT_TRUE(scored);
    // His own shot went in.
    EXPECT_EQ(kickrequest.kicker, p);
    EXPECT_EQ(kickrequest.kind, 3);
    EXPECT_EQ(ballstate.lasttoucher, p);
    MATCH_bindpad(0, -1, 1, 0, 0);
}

} // namespace
} // namespace kova
