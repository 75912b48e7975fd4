// Ball placement and launching: flight times, caps, deflections, restart
// spots, and the prediction against the flight actually simulated.
#include "engine/launch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/gfx/trig.h"
#include "lib/sys/testabort.h"
#include "engine/kick.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

// Every test works on a started match with formations loaded, because the ball, clock, teams and
// kick request it changes are globals. gtest builds a new fixture and calls SetUp for each test,
// so these calls run again before the next one.
class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(1);
    }
    // Takes the point by value so that a braced literal can be passed where BALL_setpos wants an
    // address.
    void place(SIMPOINT p) { BALL_setpos(&p, 0); }
};

// A velocity component is the offset in 16.16 divided by the ticks of flight. Along the ground the
// length picks the ticks: 1,600 takes 40, so an offset of 800 goes at 20 a tick, while 1,601 takes
// 120 and goes at about 6.7.
TEST_F(Launch, FlightTimeAndLift)
{
    // In the ground rows the length differs from the size of the offsets, which shows that the
    // ticks follow the length field and not dz.
    struct Case {
        const char* what;
        KICKVECTOR v;
        int32_t height, low;
        FIXPOINT vel;
    } cases[] = {
        {"ground 1,600", {1600, 0, 800, 0}, 0, 0, {0, 0, 800 * 65536 / 40}},
        {"ground 1,601", {1601, 0, 800, 0}, 0, 0, {0, 0, 800 * 65536 / 120}},
        // 160 high: isqrt(160 x 131,072 / 9,320) = 47 ticks up, 94 in all.
        {"lofted", {1000, 470, 940, 0}, 160, 0, {470 * 65536 / 94, 47 * 9320, 940 * 65536 / 94}},
        {"driven down", {1000, 470, 940, 0}, 160, 1, {470 * 65536 / 94, -2 * 47 * 9320, 940 * 65536 / 94}},
    };
    for (const Case& c : cases) {
        place({0, 0, 0});
        BALL_launch(&c.v, c.height, c.low, 1);
        EXPECT_EQ(ballstate.vel16.x, c.vel.x) << c.what;
        // With low set the sideways speeds still come from 94 ticks, but the lift points down at
        // twice the size.
        EXPECT_EQ(ballstate.vel16.y, c.vel.y) << c.what;
        EXPECT_EQ(ballstate.vel16.z, c.vel.z) << c.what;
        EXPECT_EQ(ballstate.kick.length, c.v.length) << c.what;
        EXPECT_EQ(ballstate.flighttime, 0) << c.what;
        EXPECT_EQ(ballstate.rollrate, 16 * ballstate.speed) << c.what;
    }
    // From a raised ball the height still to rise counts; below it, none.
    place({0, 100, 0});
    // The ball is at 100 and the kick asks for 50, so there is nothing to rise and the ground rule
    // applies: length 1,000 takes 40 ticks, which is 25 a tick.
    KICKVECTOR v{1000, 0, 1000, 0};
    BALL_launch(&v, 50, 0, 1);
    EXPECT_EQ(ballstate.vel16.y, 0);
    EXPECT_EQ(ballstate.vel16.z, 1000 * 65536 / 40);
}

TEST_F(Launch, SpeedCaps)
{
    // 5,000 is over 1,600, so it takes 120 ticks and would go at about 41.7 a tick, above both
    // caps tested here.
    KICKVECTOR far{5000, 0, 5000, 0};
    place({0, 0, 0});
    BALL_launch(&far, 0, 0, 1);
    EXPECT_EQ(SIMMATH_octdistance(ballstate.vel16.x, ballstate.vel16.z), 25 << 16);
    matchclock.periodkind = PERIOD_SHOOTOUT;
    place({0, 0, 0});
    BALL_launch(&far, 0, 0, 1);
    EXPECT_EQ(SIMMATH_octdistance(ballstate.vel16.x, ballstate.vel16.z), 20 << 16);
    // The period must go back before the power shots below, which expect open play and not the
    // lower shoot-out cap.
    matchclock.periodkind = PERIOD_FIRSTHALF;

    // A human power shot is not capped in open play.
    MATCHPLAYER* p = matchteams[0].players[10];
    MATCH_bindpad(0, 0, 1, 0, 0);
    // The player is read back from the slot after the binding, so the kicker is the one the pad
    // controls.
    p = padslots[0].player;
    p->attrs[12] = 20;
    kickrequest.kicker = p;
    kickrequest.power = 40;
    place({0, 0, 0});
    KICKVECTOR shot{2000, 0, 2000, 0};
    BALL_kick(p, &shot, 100, 0, 3);
    // Rating 20 with power 40 gives 30 a tick, 5 above the open-play cap that held the launch
    // before it.
    EXPECT_EQ(ballstate.vel16.z, 30 << 16);
    // t = 2,000 / 30 = 66 ticks; lift to rise 100 in that time against gravity.
    EXPECT_EQ(ballstate.vel16.y, 100 * 65536 / 66 + 9320 * 66 / 2);
    // A weak charge still leaves at 15.
    kickrequest.power = 5;
    place({0, 0, 0});
    BALL_kick(p, &shot, 0, 0, 16);
    EXPECT_EQ(ballstate.vel16.z, 15 << 16);
    // A penalty is capped at 20.
    matchstate.phase = PHASE_PENALTY;
    // Power returns to 40, which gave 30 in open play, so the 20 measured below can come only from
    // the penalty cap and not from a weak charge.
    kickrequest.power = 40;
    place({0, 0, 0});
    BALL_kick(p, &shot, 0, 0, 16);
    EXPECT_EQ(ballstate.vel16.z, 20 << 16);
    // The kick also closes the request: it marks it done, notes the kind and makes the kicker the
    // last toucher.
    EXPECT_EQ(kickrequest.done, 1);
    EXPECT_EQ(kickrequest.kind, 16);
    EXPECT_EQ(ballstate.lasttoucher, p);
}

// Reaching a height at the end of a very short flight would need a huge lift: 1,000 up in one tick
// means about 1,000 a tick. When the flight is shorter than the climb, the lift is instead the one
// that just tops out at the height: isqrt(1,000 x 131,072 / 9,320) = 118 ticks, so 118 x 9,320,
// about 16.8 a tick.
TEST_F(Launch, ShortPowerShotsRiseToTheirHeightAndNoHigher)
{
    MATCH_bindpad(0, 0, 1, 0, 0);
    MATCHPLAYER* p = padslots[0].player;
    p->attrs[12] = 20;
    kickrequest.kicker = p;
    kickrequest.power = 40;
    // At 30 a tick, lengths 0 to 59 come out as one tick, and 200 as 6.
    const int32_t lengths[] = {0, 1, 20, 40, 59, 200};
    // The negative height counts as no rise at all, the same as 0.
    const int32_t heights[] = {-300, 0, 1, 80, 400, 1000, 3000};
    for (int32_t length : lengths) {
        for (int32_t h : heights) {
            place({0, 0, 0});
            KICKVECTOR shot{length, 0, length, 0};
            BALL_kick(p, &shot, h, 0, 16);
            int32_t target = std::max(h, 0);
            int32_t up = int32_t(isqrt(uint32_t(int64_t(target) * 131072 / 9320)));
            // The floor of one tick covers lengths under 30, where the division gives 0.
            int32_t t = std::max(1, int32_t(int64_t(length) * 65536 / (30 << 16)));
            // Of the positive heights, only 1 at length 200 fails this test, with 6 ticks of
            // flight against 3 of climb. That pair is checked just for its return to the ground.
            if (target > 0 && t < up) {
                EXPECT_EQ(ballstate.vel16.y, up * 9320) << length << "/" << h;
            }
            // Fly it: the ball climbs to its target (whole ticks overshoot
            // it by a hair) and comes down.
            FIXPOINT pos = ballstate.pos16, vel = ballstate.vel16, axis = ballstate.spinaxis;
            int32_t spin = 0, top = 0;
            // The longest climb is 205 ticks, for 3,000, so 2,000 ticks leave ample time to come
            // down and settle. The loop moves local copies, and ballstate stays as the kick left
            // it.
            for (int i = 0; i < 2000; ++i) {
                BALL_integrate(&pos, &vel, &spin, &axis, 0);
                BALL_airstep(&vel, &spin, &axis, 0);
                top = std::max(top, pos.y);
            }
            if (t < up || target == 0) {
                // The margin grows with the target: 3,000 may reach 3,047, while 0 may reach 1.
                EXPECT_LE(top >> 16, target + target / 64 + 1) << length << "/" << h;
            }
            EXPECT_EQ(pos.y, 0) << length << "/" << h;
        }
    }
    // Over a normal distance the exact lift stands.
    place({0, 0, 0});
    // 2,000 at 30 a tick is 66 ticks, longer than the 53 needed to climb 200, so the lift is not
    // limited.
    KICKVECTOR shot{2000, 0, 2000, 0};
    BALL_kick(p, &shot, 200, 0, 16);
    EXPECT_EQ(ballstate.vel16.y, 200 * 65536 / 66 + 9320 * 66 / 2);
}

// Rating 16 keeps the speed, and a point above or below it changes the speed by a sixteenth of a
// tenth. For 160 that is 1 a point: rating 1 leaves at 145 and rating 20 at 164.
TEST_F(Launch, Deflection)
{
    struct Case {
        int32_t attribute, speed, expected;
    } cases[] = {
        {16, 160 << 16, 160 << 16},
        {1, 160 << 16, (160 << 16) - (160 << 16) / 10 / 16 * 15},
        {20, 160 << 16, (160 << 16) + (160 << 16) / 10 / 16 * 4},
    };
    for (const Case& c : cases) {
        MATCHPLAYER* p = matchteams[1].players[3];
        p->attrs[7] = uint8_t(c.attribute);
        place({0, 40, 0});
        auto before = SIMRANDOM;
        BALL_deflect(p, 0, c.speed);
        // The draw does not touch the velocity but moves the random state on, so dropping it would
        // change the random results that come after.
        EXPECT_NE(SIMRANDOM, before); // one draw, unused
        EXPECT_EQ(ballstate.vel16.z, c.expected) << c.attribute;
        EXPECT_EQ(ballstate.vel16.x, 0);
        EXPECT_EQ(ballstate.vel16.y, 0);
        EXPECT_EQ(ballstate.apex, 0);
        EXPECT_EQ(ballstate.lasttoucher, p);
        EXPECT_EQ(kickrequest.kind, 2);
    }
}

TEST_F(Launch, RestartSpots)
{
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength;
    // The corner and goal-area spots expected below lie on the side and at the end where the ball
    // went out, here negative x and positive z. Kinds 1 and 7 use the point itself.
    ballstate.outpos = {-2170, 0, 1234};
    struct Case {
        int32_t kind, restartteam;
        SIMPOINT spot;
    } cases[] = {
        {0, 0, {0, 0, 0}},
        {1, 0, {-2170, 0, 1234}},
        {2, 0, {-(hw - 16), 0, hl - 16}},
        {3, 0, {-(pitch.halfareawidth - 16), 0, hl - pitch.areadepth}},
        {4, 0, {0, 0, hl - pitch.spotdistance}},
        {7, 0, {-2170, 0, 1234}},
    };
    for (const Case& c : cases) {
        matchstate.restartteam = c.restartteam;
        BALL_restartspot(c.kind);
        EXPECT_EQ(ballstate.restartspot.x, c.spot.x) << c.kind;
        EXPECT_EQ(ballstate.restartspot.z, c.spot.z) << c.kind;
        int32_t z0, z1;
        FORM_getzone(&ballstate.restartspot, &z0, &z1);
        EXPECT_EQ(ballstate.restartzone[0], z0);
        // The second zone is the first counted from the other side. The two add up to 298, so 100
        // pairs with 198.
        EXPECT_EQ(ballstate.restartzone[1], 298 - z0);
    }
    // A penalty is taken at the goal the restart team attacks, whichever
    // team it is and whichever end it defends.
    for (int32_t team : {0, 1})
        for (int32_t end : {0, 1}) {
            // The end is saved and put back because the teams are shared by the checks that
            // follow.
            const int32_t saved = matchteams[team].end;
            matchteams[team].end = end;
            matchstate.restartteam = team;
            BALL_restartspot(4);
            EXPECT_EQ(ballstate.restartspot.z, end == 0 ? hl - pitch.spotdistance : -(hl - pitch.spotdistance))
                << team << " " << end;
            matchteams[team].end = saved;
        }
    // A shoot-out: both teams face one goal (they share an end), and either
    // team kicks from the spot before the goal its kicks are aimed at.
    const int32_t ends[2] = {matchteams[0].end, matchteams[1].end};
    for (int32_t end : {0, 1})
        for (int32_t team : {0, 1}) {
            matchteams[0].end = matchteams[1].end = end;
            matchstate.restartteam = team;
            matchstate.restartend = end;
            BALL_restartspot(6);
            // The sign is the reverse of the penalty's: end 0 puts a penalty at positive z but a
            // shoot-out kick at negative z.
            EXPECT_EQ(ballstate.restartspot.z, end == 0 ? -(hl - pitch.spotdistance) : hl - pitch.spotdistance)
                << team << " " << end;
            // The computer taker's shot from the spot goes toward that goal.
            const int32_t phase = matchstate.phase;
            matchstate.phase = PHASE_SHOOTOUT;
            MATCHPLAYER* taker = matchteams[team].players[5];
            taker->mover.pos = ballstate.restartspot;
            BALL_setpos(&ballstate.restartspot, 0);
            SIMVECTOR v;
            int32_t lift = 0;
            PLAYER_aimshot(taker, &v, &lift, -1);
            // Only the direction is checked: from a spot at positive z the shot must go further
            // that way, to the nearer goal.
            EXPECT_EQ(v.dz > 0, ballstate.restartspot.z > 0) << team << " " << end;
            matchstate.phase = phase;
        }
    matchteams[0].end = ends[0], matchteams[1].end = ends[1];
    // A free kick 100 from the goal line moves out to 288.
    foulrecord.spot = {-2500, 0, -(hl - 100)};
    BALL_restartspot(5);
    EXPECT_EQ(ballstate.restartspot.z, -(hl - 288));
    EXPECT_EQ(ballstate.restartspot.x, -2500); // outdoors x stays
    pitch.venue = VENUE_INDOOR;
    BALL_restartspot(5);
    // Indoors the same foul also has its x held to 144 inside the side line.
    EXPECT_EQ(ballstate.restartspot.x, -(hw - 144));
}

// Steps the real ball one tick at a time.
void tickone() { MATCH_tick(1 << 16); }

// The landing, the apex and the point at tick 30 must equal the simulated flight exactly, so any
// change to the integration has to reach the prediction too.
TEST_F(Launch, PredictionAgreesWithTheFlight)
{
    struct Case {
        SIMPOINT from;
        KICKVECTOR v;
        int32_t height, curve;
    } cases[] = {
        {{0, 0, -1500}, {1800, 600, 1500, 0}, 300, 0},
        {{-400, 0, 0}, {900, 900, 0, 0}, 90, 0},
        {{0, 0, -1500}, {1800, 600, 1500, 0}, 300, 1500}, // curling
        {{300, 0, 600}, {700, -200, -600, 0}, 0, 0}, // along the ground
    };
    for (const Case& c : cases) {
        place(c.from);
        BALL_launch(&c.v, c.height, 0, 1);
        if (c.curve) {
            // The launch has already predicted a straight flight, so the prediction must run again
            // once the curve is set.
            ballstate.curve = c.curve;
            BALL_predict();
        }
        // The predicted values are copied before the first tick, since the ticks work on the same
        // ballstate.
        SIMPOINT landing = ballstate.landing;
        int32_t bouncetick = ballstate.bouncetick, apex = ballstate.apex;
        SIMPOINT at30;
        BALL_predictat(30, &at30);
        int32_t top = 0;
        bool landed = false;
        for (int32_t t = 1; t <= 200 && !landed; ++t) {
            tickone();
            top = std::max(top, ballstate.pos.y);
            if (t == 30) {
                EXPECT_EQ(ballstate.pos.x, at30.x);
                EXPECT_EQ(ballstate.pos.y, at30.y);
                EXPECT_EQ(ballstate.pos.z, at30.z);
            }
            if (t == bouncetick) {
                EXPECT_EQ(ballstate.pos.x, landing.x) << c.height;
                EXPECT_EQ(ballstate.pos.y, 0);
                EXPECT_EQ(ballstate.pos.z, landing.z) << c.height;
                landed = true;
            }
        }
        // Without this, a landing tick of 0 or one beyond 200 would skip the landing checks and
        // still pass.
        EXPECT_TRUE(landed);
        EXPECT_EQ(top, apex);
    }
}

// The high point is where the ball has come down to 150 or less and the low point where it is at
// 80 or less. The order of the ticks, high, low, then bounce, shows that both lie on the way down.
TEST_F(Launch, HeaderAndChestPoints)
{
    place({0, 0, -1500});
    KICKVECTOR v{1800, 0, 1800, 0};
    BALL_launch(&v, 400, 0, 1);
    int32_t hightick = ballstate.hightick, lowtick = ballstate.lowtick;
    SIMPOINT high = ballstate.highpoint, low = ballstate.lowpoint;
    EXPECT_GT(hightick, 0);
    EXPECT_GT(lowtick, hightick);
    EXPECT_LT(lowtick, ballstate.bouncetick);
    // Stopping at lowtick leaves the ball at the low point for the two checks after the loop.
    for (int32_t t = 1; t <= lowtick; ++t) {
        tickone();
        if (t == hightick) {
            EXPECT_LE(ballstate.pos.y, 150);
            EXPECT_EQ(ballstate.pos.z, high.z);
        }
    }
    EXPECT_LE(ballstate.pos.y, 80);
    EXPECT_EQ(ballstate.pos.z, low.z);
    // Never above 80: both at the landing, at the landing tick.
    place({0, 0, 0});
    KICKVECTOR flat{600, 0, 600, 0};
    BALL_launch(&flat, 40, 0, 1);
    EXPECT_EQ(ballstate.highpoint.z, ballstate.landing.z);
    EXPECT_EQ(ballstate.lowpoint.z, ballstate.landing.z);
    EXPECT_EQ(ballstate.hightick, ballstate.bouncetick);
    EXPECT_EQ(ballstate.lowtick, ballstate.bouncetick);
}

TEST_F(Launch, CrossingsNearTheGoal)
{
    const int32_t hl = pitch.halflength;
    MATCHPLAYER* goalie = TEAM_getkeeper(&matchteams[1]);
    // The keeper is placed before the launch because the launch's own prediction records where the
    // ball crosses his z and x.
    goalie->mover.pos = {30, 0, hl - 40};
    kickrequest.kicker = matchteams[0].players[9];
    place({-100, 0, hl - 1000});
    KICKVECTOR v{1200, 100, 1200, 0};
    BALL_launch(&v, 60, 0, 3);
    const CROSSING* w = ballstate.windows;
    EXPECT_NE(w[CROSS_GOALLINE].tick, 0);
    // The crossing is kept in 16.16 and lies past the line, not on it, hence the shift and the
    // strict comparison.
    EXPECT_GT(w[CROSS_GOALLINE].pos.z >> 16, hl);
    EXPECT_NE(w[CROSS_BOXFRONT].tick, 0);
    EXPECT_NE(w[CROSS_AREAFRONT].tick, 0);
    EXPECT_NE(w[CROSS_KEEPERZ].tick, 0);
    EXPECT_NE(w[CROSS_KEEPERX].tick, 0);
    EXPECT_LT(w[CROSS_BOXFRONT].tick, w[CROSS_AREAFRONT].tick);
    EXPECT_LT(w[CROSS_AREAFRONT].tick, w[CROSS_GOALLINE].tick);
    EXPECT_EQ(ballstate.ontarget, 1);
    // The same shot at the team's own goal is not on target for it.
    matchteams[0].end = 1;
    // Only the team's end has changed, so the check judges the crossings already recorded and
    // needs no new launch.
    BALL_checkontarget();
    EXPECT_EQ(ballstate.ontarget, 0);
    // Wide of the post: no goal-line record inside the goal.
    matchteams[0].end = 0;
    place({-100, 0, hl - 1000});
    // The ball drifts 600 for 1,200 forward, so after the 1,000 to the goal line x has gone from
    // -100 to 400.
    KICKVECTOR wide{1200, 600, 1200, 0};
    BALL_launch(&wide, 60, 0, 3);
    EXPECT_EQ(ballstate.ontarget, 0);
}

TEST_F(Launch, PredictForAPlayer)
{
    MATCHPLAYER* p = matchteams[1].players[0];
    p->mover.pos = {50, 0, 1000};
    place({-200, 0, 0});
    KICKVECTOR v{1500, 300, 1500, 0};
    BALL_launch(&v, 100, 0, 1);
    // The launch has filled the windows already; clearing them proves that what is found below
    // came from BALL_predictfor.
    std::memset(ballstate.windows, 0, sizeof ballstate.windows);
    BALL_predictfor(p);
    EXPECT_NE(ballstate.windows[CROSS_KEEPERZ].tick, 0);
    // The player's crossings go into the keeper entries. On this straight line the ball reaches
    // his z of 1,000 at x 0, and his x of 50 later, at z 1,250.
    EXPECT_GE(ballstate.windows[CROSS_KEEPERZ].pos.z >> 16, 1000);
    EXPECT_NE(ballstate.windows[CROSS_KEEPERX].tick, 0);
    EXPECT_EQ(ballstate.windows[CROSS_GOALLINE].tick, 0);
}

} // namespace

} // namespace kova
