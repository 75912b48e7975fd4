// Ball physics: flight, spin, bounce, roll, goal frame, net, lines, walls,
// boards and stands.
#include "engine/ball.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

// Gives each test a started match on the test host. The ball and the match are globals that
// outlive a test, so the set-up has to bring them back every time.
class Ball : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(1);
    }
    // Puts the ball at b, come from a, with a velocity in whole units per tick.
    void moving(SIMPOINT a, SIMPOINT b, int32_t vx, int32_t vy, int32_t vz)
    {
        // Placing comes first because it clears the velocity and the last toucher; the values
        // below would be lost the other way round. It leaves the net timer and outofplay alone.
        BALL_setpos(&b, 0);
        ballstate.prevpos = a;
        ballstate.vel16 = {vx << 16, vy << 16, vz << 16};
        ballstate.vx = vx;
        ballstate.vz = vz;
        // The whole-unit copies are set by hand, since the tests call the edge functions without a
        // BALL_step that would derive them.
        ballstate.speed = SIMMATH_octdistance(vx, vz);
        matchclock.steps = 2;
    }
};

// Pins the rounding of both tables, on which every machine must agree, and the three ways through
// BALL_risetime.
TEST_F(Ball, FlightTables)
{
    const int16_t* h = ballstate.heighttable;
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 21);
    EXPECT_EQ(h[2], 42);
    EXPECT_EQ(h[3], 64);
    EXPECT_EQ(h[148], 1590);
    EXPECT_EQ(ballstate.risetable[21], 1);
    // The arc is 21 high at tick 1 and 42 at tick 2, so the heights from 22 to 41 have no tick of
    // their own and keep 1.
    EXPECT_EQ(ballstate.risetable[30], 1); // running maximum
    EXPECT_EQ(BALL_risetime(1600), 148);
    EXPECT_EQ(BALL_risetime(0), 3);
    // 1600 - 1579 = 21, the height of tick 1, so one tick comes off 148.
    EXPECT_EQ(BALL_risetime(1579), 147);
    EXPECT_EQ(ballstate.followcontacts, 1);
}

// Runs a single tick with live 0, so the record supplies only the ground's tuning and is not
// changed.
TEST_F(Ball, OneTickOnTheGround)
{
    // The two cases around 0x4000 show the stop rule: roll friction takes 0x4001 below the limit
    // and the ball stops, while 0x5000 comes out at about 19865, above 16384, and goes on.
    struct Case {
        const char* what;
        int32_t weather;
        FIXPOINT v;
        FIXPOINT after; // velocity after the tick (before the air step)
        int32_t contact;
    } cases[] = {
        {"in the air", 0, {65536, 65536, 0}, {65536, 65536, 0}, 0},
        {"bounce", 0, {65536, -5 * 65536, 0}, {fixmul(65536, 54394), fixmul(36044, 5 * 65536), 0}, 0x80},
        {"roll", 0, {65536, -9000, 0}, {fixmul(65536, 63569), fixmul(36044, 9000), 0}, 0x80},
        {"stops dead", 0, {0x4001, -9000, -0x4000}, {0, fixmul(36044, 9000), 0}, 0x80},
        {"keeps rolling", 0, {0x5000, -9000, 0}, {fixmul(0x5000, 63569), fixmul(36044, 9000), 0}, 0x80},
        {"wet bounce speeds up", 3, {65536, -5 * 65536, 0}, {78643, fixmul(13107, 5 * 65536), 0}, 0x80},
    };
    for (const Case& c : cases) {
        matchsetup.weather = c.weather;
        // Loads the tuning for the weather just set; without it the wet case would run on dry
        // ground.
        TEAM_selecttuning();
        // A falling ball starts on the ground and touches it within the tick; a rising one starts
        // 100 up and stays clear.
        FIXPOINT p = {0, c.v.y < 0 ? 0 : 100 << 16, 0}, v = c.v, axis = {0, 65536, 0};
        int32_t spin = 500;
        EXPECT_EQ(BALL_integrate(&p, &v, &spin, &axis, 0), c.contact) << c.what;
        EXPECT_EQ(v.x, c.after.x) << c.what;
        EXPECT_EQ(v.y, c.after.y) << c.what;
        EXPECT_EQ(v.z, c.after.z) << c.what;
        if (c.contact) {
            EXPECT_EQ(p.y, 0) << c.what;
            EXPECT_EQ(spin, 0) << c.what;
        }
    }
}

// Checks the share of each air effect separately: gravity alone with live 0, then drag, then side
// spin.
TEST_F(Ball, AirStep)
{
    FIXPOINT v = {65536, 0, 0}, axis = {0, 65536, 0};
    int32_t spin = 0;
    BALL_airstep(&v, &spin, &axis, 0);
    EXPECT_EQ(v.x, 65536); // gravity only
    EXPECT_EQ(v.y, -9320);
    BALL_airstep(&v, &spin, &axis, 1);
    EXPECT_EQ(v.x, 65536 - fixmul(65536, 203));
    // Side spin bends the ball across its path.
    v = {0, 0, 65536};
    spin = 65536;
    BALL_airstep(&v, &spin, &axis, 1);
    int32_t vz = 65536 - fixmul(65536, 203);
    // The swerve is worked out from the speed after drag, 65333, which gives about 9969 toward +x.
    EXPECT_EQ(v.x, fixmul(fixmul(65536, fixmul(65536, vz)), 10000));
    // Exactly the dragged speed: the push on z comes from the x speed before the swerve, which was
    // 0. Using the new x here would change it.
    EXPECT_EQ(v.z, vz);
    EXPECT_EQ(spin, 63963);
}

// Drops a ball from 300 and lets it run for 600 ticks, long enough to go from bouncing to lying
// still.
TEST_F(Ball, DroppedBallBouncesThenRolls)
{
    SIMPOINT at{0, 300, 0};
    BALL_setpos(&at, 0);
    int32_t lastvy = 0;
    int rollingsince = -1;
    size_t soundsatroll = 0;
    for (int i = 0; i < 600; ++i) {
        TESTHOST::tick();
        // The first tick on the ground with no apex left marks the end of the bouncing; the sounds
        // made by then are compared with the total at the end.
        if (ballstate.pos.y == 0 && ballstate.apex == 0 && rollingsince < 0) {
            rollingsince = i;
            soundsatroll = size_t(TESTHOST::count(7));
        }
        lastvy = ballstate.vel16.y;
    }
    ASSERT_GE(rollingsince, 0);
    EXPECT_GT(TESTHOST::count(7), 0); // bounces made sounds
    EXPECT_EQ(size_t(TESTHOST::count(7)), soundsatroll);
    EXPECT_EQ(ballstate.pos.y, 0);
    // A lying ball touches the ground on every step and each contact counts, so the counter ends
    // at its cap.
    EXPECT_EQ(ballstate.bounces, 100);
    // The rebound of a rolling ball is at most one tick of gravity, so after the air step it
    // points down or is 0.
    EXPECT_LE(lastvy, 0);
}

// Three different effect numbers stand for the three sounds, so a mix-up shows. The cases sit on
// both sides of the limits 320, 96 and 4, each of which belongs to the quieter side; an effect of
// 0 means silence.
TEST_F(Ball, BounceSoundByApex)
{
    matchhooks.bouncehigh = 11;
    matchhooks.bouncemiddle = 12;
    matchhooks.bouncelow = 13;
    struct Case {
        int32_t apex, effect;
    } cases[] = {{321, 11}, {320, 12}, {97, 12}, {96, 13}, {5, 13}, {4, 0}};
    for (const Case& c : cases) {
        // Emptied for each case, so that calls[0] is the sound of this one.
        TESTHOST::calls.clear();
        ballstate.apex = c.apex;
        BALL_bouncesound();
        if (c.effect) {
            ASSERT_EQ(TESTHOST::count(7), 1) << c.apex;
            EXPECT_EQ(TESTHOST::calls[0].a, c.effect);
        } else {
            EXPECT_EQ(TESTHOST::count(7), 0);
        }
    }
}

// Walks along the borders of the goal with points just inside and just outside.
TEST_F(Ball, Classify)
{
    const int32_t L = pitch.halflength;
    // The roof is 160 at the bar, 80 at a depth of 96 and 0 at 128, so it starts to fall at 64. At
    // a depth of 127 it is 3 high, and a ball at 10 is above it.
    struct Case {
        SIMPOINT p;
        int32_t flags;
    } cases[] = {
        {{0, 50, L - 1}, REGION_FRONT},
        {{0, 50, L}, 0},
        {{0, 160, L + 10}, 0},
        {{0, 161, L + 10}, REGION_ABOVE},
        {{0, 80, L + 96}, 0}, // the roof falls from the bar to the back
        {{0, 81, -(L + 96)}, REGION_ABOVE},
        {{0, 0, L + 128}, REGION_BEHIND},
        {{0, 10, L + 127}, REGION_ABOVE},
        {{-209, 10, L + 5}, REGION_LEFT},
        {{209, 10, L - 5}, REGION_RIGHT | REGION_FRONT},
        {{208, 10, L + 5}, 0},
    };
    for (const Case& c : cases) {
        // A value that classify does not produce, so a flag word left unwritten would fail the
        // test.
        int32_t f = -1;
        EXPECT_EQ(BALL_classify(&c.p, &f), c.flags == 0) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(f, c.flags) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

// The points are chosen to be inside a standard goal, 160 high and 208 to each side, yet outside
// the arena's smaller one.
TEST_F(Ball, ArenaGoalIsTheArenasOwn)
{
    TESTHOST::setup(VENUE_INDOOR);
    TESTHOST::start(1, VENUE_INDOOR);
    int32_t f;
    SIMPOINT overbar{0, 140, pitch.halflength + 10};
    EXPECT_EQ(BALL_classify(&overbar, &f), 0);
    EXPECT_EQ(f, REGION_ABOVE);
    SIMPOINT wide{-130, 50, pitch.halflength + 10};
    EXPECT_EQ(BALL_classify(&wide, &f), 0);
    // The net's roof is flat indoors (roof start = net depth).
    SIMPOINT back{0, 120, pitch.halflength + 127};
    EXPECT_EQ(BALL_classify(&back, &f), 1);
}

// Sends the ball along a short way through or past the goal and checks where it ends, what is
// heard and whether a shot is counted.
TEST_F(Ball, GoalFrame)
{
    const int32_t L = pitch.halflength;
    matchstate.phase = PHASE_INPLAY;
    // Effect 29 is the frame and 25 the net. The bar starts above 152, so 152 passes and 153
    // strikes. On the sloping net the search goes from 100 over 105 and 107 to 108, where the roof
    // is exactly 50 and a ball at 50 is still under it.
    struct Case {
        const char* what;
        SIMPOINT a, b;
        int32_t vx, vz;
        int32_t result;
        SIMPOINT end;
        int32_t effect; // first effect played, 0 none
    } cases[] = {
        {"into the goal", {0, 50, L - 20}, {0, 50, L + 20}, 0, 20, 1, {0, 50, L + 20}, 0},
        {"under the bar", {0, 152, L - 20}, {0, 152, L + 20}, 0, 20, 1, {0, 152, L + 20}, 0},
        {"the crossbar", {0, 153, L - 20}, {0, 153, L + 20}, 0, 20, 1, {0, 153, L - 60}, 29},
        {"the post", {-205, 50, L - 20}, {-205, 50, L + 20}, 0, 20, 1, {-205, 50, L - 60}, 29},
        {"far post", {202, 50, -L + 20}, {202, 50, -L - 20}, 0, -20, 1, {202, 50, -(L - 60)}, 29},
        {"wide", {-300, 50, L - 20}, {-300, 50, L + 20}, 0, 20, 0, {-300, 50, L + 20}, 0},
        {"over", {0, 200, L - 20}, {0, 200, L + 20}, 0, 20, 0, {0, 200, L + 20}, 0},
        {"back of the net", {0, 0, L + 100}, {0, 0, L + 140}, 0, 20, 1, {0, 0, L + 127}, 25},
        {"the sloping net", {0, 50, L + 100}, {0, 50, L + 140}, 0, 20, 1, {0, 50, L + 108}, 25},
        {"side netting from outside", {-280, 50, L + 60}, {-180, 50, L + 60}, 50, 0, 1, {-209, 50, L + 60}, 25},
    };
    for (const Case& c : cases) {
        TESTHOST::calls.clear();
        // BALL_setpos does not reset the timer; left running from one net case, it would silence
        // the next.
        ballstate.nettimer = 0;
        int32_t shots = matchstats.teamstats[1].header[TS::shots];
        moving(c.a, c.b, c.vx, 0, c.vz);
        // After the placement, which clears the last toucher: the frame counts its shot for his
        // team.
        BALL_settoucher(matchteams[1].players[9]);
        EXPECT_EQ(BALL_hitgoalframe(), c.result) << c.what;
        EXPECT_EQ(ballstate.pos.x, c.end.x) << c.what;
        EXPECT_EQ(ballstate.pos.z, c.end.z) << c.what;
        // The fixed-point position has to follow the whole one, or the next tick would start from
        // the old place.
        EXPECT_EQ(ballstate.pos16.z, c.end.z << 16) << c.what;
        int32_t effect = 0;
        for (const HOSTCALL& h : TESTHOST::calls)
            if (h.slot == 7 && !effect)
                effect = h.a;
        EXPECT_EQ(effect, c.effect) << c.what;
        if (c.effect == 29) {
            EXPECT_EQ(matchstats.teamstats[1].header[TS::shots], shots + 1) << c.what;
            EXPECT_EQ(TESTHOST::count(9), 1);
            EXPECT_EQ(TESTHOST::count(5), 1);
            // Back toward the pitch, never slower than 4.
            int32_t back = c.b.z > 0 ? -ballstate.vz : ballstate.vz;
            // A post sends the ball off at most an eighth of a circle from straight back. Even at
            // the lowest speed of 4 that leaves 2.8, or 2 in whole units.
            EXPECT_GE(back, 2) << c.what;
        }
    }
    // The bar halves the z speed, at least 4.
    moving({0, 155, L - 6}, {0, 155, L + 2}, 0, 0, 6);
    BALL_hitgoalframe();
    // Half of 6 is 3, which is raised to 4.
    EXPECT_EQ(ballstate.vel16.z, -4 << 16);
}

// A shot in play that goes past the goal it was aimed at, wide or over (or,
// indoors, off the end wall beside or above it), counts as a shot, once, and
// only while it is still the shooter's ball; goals, saves and the frame count
// their own.
TEST_F(Ball, AShotThatGoesPastTheGoalCountsOnce)
{
    // From here on positions and speeds are multiplied by the side, so the test holds whichever
    // end the shooter's team has.
    const int32_t L = pitch.halflength;
    MATCHPLAYER* shooter = matchteams[1].players[9];
    MATCHPLAYER* other = matchteams[0].players[4];
    const int32_t end = shooter->team->end == 0 ? 1 : -1; // the goal he attacks
    // A reference, so it shows the present count each time it is read; the copies taken below are
    // the baselines.
    int32_t& shots = matchstats.teamstats[shooter->team->index].header[TS::shots];
    struct Case {
        const char* what;
        int32_t x, y, side;
        bool shot;
        MATCHPLAYER* toucher; // touched it on the way
        int32_t phase;
        int32_t counted;
    } cases[] = {
        {"wide", -300, 50, end, true, nullptr, PHASE_INPLAY, 1},
        {"over", 0, 200, end, true, nullptr, PHASE_INPLAY, 1},
        {"a pass", -300, 50, end, false, nullptr, PHASE_INPLAY, 0},
        {"touched on the way", -300, 50, end, true, other, PHASE_INPLAY, 0},
        {"past his own goal", -300, 50, -end, true, nullptr, PHASE_INPLAY, 0},
        {"into the goal", 0, 50, end, true, nullptr, PHASE_INPLAY, 0},
        {"play stopped", -300, 50, end, true, nullptr, 2, 0},
    };
    for (const Case& c : cases) {
        matchstate.phase = c.phase;
        // Cleared by hand, because BALL_setpos leaves it and a ball already called out is not
        // called again.
        ballstate.outofplay = 0;
        // 20 past the line is more than the radius of 10, so the whole ball is over.
        moving({c.x, c.y, c.side * (L - 20)}, {c.x, c.y, c.side * (L + 20)}, 0, 0, 20 * c.side);
        BALL_settoucher(shooter);
        if (c.shot)
            BALL_markshot(shooter);
        // The touch leaves the shot marked but makes another player the last toucher, which is
        // enough to void it.
        if (c.toucher)
            BALL_settoucher(c.toucher);
        const int32_t before = shots;
        BALL_crossgoalline();
        EXPECT_EQ(shots, before + c.counted) << c.what;
        // Opens the way for a second call of out at the same spot. The count must not move, as the
        // shooter was forgotten when his shot was counted.
        ballstate.outofplay = 0;
        BALL_crossgoalline();
        EXPECT_EQ(shots, before + c.counted) << c.what << ", again";
    }
    // Off the post (counted there) and on past the goal: once.
    matchstate.phase = PHASE_INPLAY;
    ballstate.outofplay = 0;
    moving({-205, 50, end * (L - 20)}, {-205, 50, end * (L + 20)}, 0, 0, 20 * end);
    BALL_settoucher(shooter);
    BALL_markshot(shooter);
    const int32_t before = shots;
    BALL_crossgoalline();
    EXPECT_EQ(shots, before + 1);
    // Set field by field and not through moving(): a placement would forget the shooter by itself
    // and hide whether the post did.
    ballstate.prevpos = {-300, 50, end * (L - 20)};
    ballstate.pos = {-300, 50, end * (L + 20)};
    ballstate.pos16 = {-300 << 16, 50 << 16, end * (L + 20) * 65536};
    BALL_crossgoalline();
    EXPECT_EQ(ballstate.outofplay, 1);
    EXPECT_EQ(shots, before + 1);
    // Indoors the end wall beside the goal returns it.
    TESTHOST::setup(VENUE_INDOOR);
    TESTHOST::start(1, VENUE_INDOOR);
    matchstate.phase = PHASE_INPLAY;
    const int32_t hl = pitch.halflength;
    // The ball ends 5 short of the line, closer than its radius, and at x 400 it is beside the
    // mouth, so the end wall turns it.
    moving({400, 30, end * (hl - 30)}, {400, 30, end * (hl - 5)}, 0, 0, 25 * end);
    BALL_settoucher(shooter);
    BALL_markshot(shooter);
    // Read again because the match was started anew for the arena.
    const int32_t indoor = shots;
    BALL_crossgoalline();
    // Multiplied by the end, less than zero means back toward the pitch at either goal.
    EXPECT_LT(ballstate.vel16.z * end, 0);
    EXPECT_EQ(shots, indoor + 1);
}

// Covers the guard on the net: a hit stops and drops the ball once, and neither a repeat while the
// timer runs nor a slow ball does it again.
TEST_F(Ball, NetHitDropsTheBallOncePerThirtyTicks)
{
    const int32_t L = pitch.halflength;
    moving({0, 60, L + 100}, {0, 60, L + 140}, 0, 0, 20);
    BALL_hitgoalframe();
    EXPECT_EQ(ballstate.vel16.x, 0);
    EXPECT_EQ(ballstate.vel16.z, 0);
    EXPECT_EQ(ballstate.vel16.y, -9320);
    // The timer starts at the steps of the hit, 2 from moving(). Only BALL_crossgoalline advances
    // it, so it is still running at the next hit.
    EXPECT_EQ(ballstate.nettimer, 2);
    TESTHOST::calls.clear();
    moving({0, 60, L + 100}, {0, 60, L + 140}, 0, 0, 20);
    BALL_hitgoalframe();
    EXPECT_EQ(TESTHOST::count(7), 0);
    // A slow ball into the net makes no net sound either.
    ballstate.nettimer = 0;
    // A speed of 9 is just under the 10 that the net needs to react.
    moving({0, 0, L + 120}, {0, 0, L + 131}, 0, 0, 9);
    BALL_hitgoalframe();
    EXPECT_EQ(TESTHOST::count(7), 0);
}

// Plays a whole shot through the normal ticks, from the kick to the net, and expects it to be
// called out and in goal at once.
TEST_F(Ball, ShotIntoTheGoalStaysIn)
{
    const int32_t L = pitch.halflength;
    MATCH_setphase(PHASE_INPLAY, 0);
    SIMPOINT from{0, 0, L - 400};
    BALL_setpos(&from, 0);
    KICKVECTOR v{600, 0, 600, 0};
    // BALL_checkontarget takes the team from the kick request, so the kicker has to be named there
    // as well as in the call.
    kickrequest.kicker = matchteams[0].players[9];
    BALL_kick(matchteams[0].players[9], &v, 60, 0, 3);
    EXPECT_EQ(ballstate.ontarget, 1);
    bool inside = false;
    for (int i = 0; i < 60; ++i) {
        TESTHOST::tick();
        int32_t f;
        inside |= BALL_classify(&ballstate.pos, &f) == 1;
    }
    EXPECT_TRUE(inside);
    EXPECT_EQ(ballstate.outofplay, 1);
    EXPECT_EQ(ballstate.ingoal, 1);
    // The net has to hold the ball in front of its back.
    EXPECT_LT(ballstate.pos.z, L + pitch.netdepth);
    EXPECT_TRUE(matchstate.flags & MS::ballout);
}

// Rolls the ball slowly over the side line, so that it passes the line itself before its whole
// width is over.
TEST_F(Ball, OverTheTouchLine)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    const int32_t hw = pitch.halfwidth;
    SIMPOINT at{hw - 2, 0, 500};
    BALL_setpos(&at, 0);
    ballstate.vel16 = {8 << 16, 0, 0};
    for (int i = 0; i < 3; ++i)
        TESTHOST::tick();
    EXPECT_EQ(ballstate.outofplay, 1);
    EXPECT_EQ(ballstate.outpos.y, 0);
    EXPECT_GT(ballstate.outpos.x, hw + ballstate.radius);
    EXPECT_EQ(ballstate.outpos.z, 500);
    // From now on contacts are recorded without moving the ball.
    EXPECT_EQ(ballstate.followcontacts, 0);
    // Once only per exit.
    SIMPOINT out = ballstate.outpos;
    // The ball rolls on, but the point of exit stays: outofplay stops a second call.
    TESTHOST::tick();
    EXPECT_EQ(ballstate.outpos.x, out.x);
    // Not in play: nothing is called.
    TESTHOST::start(1);
    // Any phase but play will do, as long as it is no shootout, which is called as well.
    MATCH_setphase(2, 0);
    BALL_setpos(&at, 0);
    ballstate.vel16 = {8 << 16, 0, 0};
    TESTHOST::tick(3);
    EXPECT_EQ(ballstate.outofplay, 0);
}

// Tries the side wall, the end wall beside the goal and the open goal mouth in turn.
TEST_F(Ball, ArenaWalls)
{
    TESTHOST::setup(VENUE_INDOOR);
    TESTHOST::start(1, VENUE_INDOOR);
    MATCH_setphase(PHASE_INPLAY, 0);
    // A loose ball that the players leave alone: the walls alone are under test.
    PLAYER_losepossession(matchstate.owner);
    for (MATCHPLAYER& p : matchplayers)
        if (p.team)
            PLAYER_setstate(&p, PS::idle, 0, 0);
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength, r = ballstate.radius;
    // The wall acts a radius, 10, before the line; from 12 away at 6 a step the ball reaches it
    // within the tick.
    SIMPOINT at{hw - 12, 0, 100};
    BALL_setpos(&at, 0);
    ballstate.vel16 = {6 << 16, 0, 0};
    TESTHOST::tick();
    // Exactly on the limit: the ball is put back there, however far it had gone.
    EXPECT_EQ(ballstate.pos.x, hw - r);
    EXPECT_LT(ballstate.vel16.x, 0);
    EXPECT_EQ(ballstate.outofplay, 0);
    EXPECT_EQ(TESTHOST::calls.back().slot, 7);
    EXPECT_EQ(TESTHOST::calls.back().a, 41);
    // Off the end wall beside the goal.
    at = {400, 0, hl - 12};
    BALL_setpos(&at, 0);
    ballstate.vel16 = {0, 0, 6 << 16};
    TESTHOST::tick();
    EXPECT_EQ(ballstate.pos.z, hl - r);
    EXPECT_LT(ballstate.vel16.z, 0);
    // Through the goal mouth: no wall.
    at = {0, 0, hl - 12};
    BALL_setpos(&at, 0);
    ballstate.vel16 = {0, 0, 6 << 16};
    TESTHOST::tick(3);
    EXPECT_GT(ballstate.pos.z, hl);
    EXPECT_GT(ballstate.vel16.z, 0);
}

// Covers both answers at the edge of the stands: thrown back when the ball is already behind the
// boards, bounced when it meets them from inside.
TEST_F(Ball, TheCrowdThrowsItBack)
{
    const int32_t end = pitch.halfstandlength;
    // Low over the boards at the -z end: the stand there is 32 high.
    SIMPOINT at{100, 20, -(end + 5)};
    BALL_setpos(&at, 0);
    // Already beyond the boards before the step, so this is no bounce off them. At 20 high the
    // ball is under the 32 of the stand.
    ballstate.prevpos = {100, 20, -(end + 2)};
    ballstate.vel16 = {0, 0, -(12 << 16)};
    // BALL_setpos left speed and apex at 0, and a ball at rest is not thrown back.
    ballstate.speed = 12;
    BALL_crossgoalline();
    ASSERT_EQ(TESTHOST::count(7), 1);
    EXPECT_EQ(TESTHOST::calls.back().a, 1); // faster than 10
    EXPECT_GT(ballstate.vel16.z, 0);
    EXPECT_EQ(ballstate.kick.dz, 48);
    EXPECT_EQ(ballstate.bounces, 1);
    // Against the boards from inside: back at half speed.
    at = {100, 20, end + 1};
    BALL_setpos(&at, 0);
    // Inside the boards before the step, so they take it and return 4 of its 8.
    ballstate.prevpos = {100, 20, end - 7};
    ballstate.vel16 = {0, 0, 8 << 16};
    ballstate.speed = 8;
    BALL_crossgoalline();
    EXPECT_EQ(ballstate.vel16.z, -(4 << 16));
}

// At 40 past the side line the ball would be called out, but BALL_update returns for a held ball
// before the flight counters and the edge tests.
TEST_F(Ball, HeldBallStaysPut)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    SIMPOINT at{pitch.halfwidth + 40, 0, 0};
    BALL_setpos(&at, 1);
    TESTHOST::tick(5);
    EXPECT_EQ(ballstate.pos.x, at.x);
    EXPECT_EQ(ballstate.flighttime, 0);
    EXPECT_EQ(ballstate.outofplay, 0);
    EXPECT_EQ(ballstate.rollrate, 0);
}

TEST_F(Ball, AfterTouch)
{
    // Steering one octant right of the flight adds +100 a step; the curve
    // decays in the air and is held to the kicker's limit (doubled below
    // skill 2); at skill 2 it only grows for 30 ticks.
    struct Case {
        int32_t skill, attribute, lowest, highest;
    } cases[] = {
        {1, 1, 1900, 2000}, // 1,000 doubled: beyond skill 2's limit
        {2, 1, 1000, 1000},
        {2, 20, 1001, 1100},
    };
    for (const Case& c : cases) {
        TESTHOST::start(1);
        matchsetup.skill = c.skill;
        MATCH_setphase(PHASE_INPLAY, 0);
        MATCH_bindpad(0, 0, 1, 0, 0);
        MATCHPLAYER* p = padslots[0].player;
        ASSERT_NE(p, nullptr);
        // Index 11 is the attribute that BALL_aftertouch uses to pick the curve limit.
        p->attrs[11] = uint8_t(c.attribute);
        // Nobody else stands in the flight: the teams now run their update.
        for (MATCHPLAYER& q : matchplayers) {
            SIMPOINT away{20000, 0, 0};
            if (&q != p)
                PLAYER_place(&q, &away, 0);
        }
        SIMPOINT from{0, 0, -2000};
        BALL_setpos(&from, 0);
        KICKVECTOR v{3200, 0, 3200, 0};
        BALL_kick(p, &v, 400, 0, 1);
        EXPECT_EQ(ballstate.launchoctant, 0);
        // Toward +x and +z is octant 1, one above the launch octant 0, which selects the step of
        // +100.
        TESTHOST::buttons[0] = PAD_PLUSX | PAD_PLUSZ;
        int32_t most = 0, grewlate = 0;
        int32_t window = c.skill == 2 ? 30 : 120;
        while (ballstate.bounces == 0 && ballstate.flighttime < 140) {
            int32_t before = ballstate.curve;
            TESTHOST::tick();
            // The highest value is kept, since the curve decays and its last value says little
            // about the limit.
            most = std::max(most, ballstate.curve);
            // The margin of 2 allows for flight time that grows by several ticks an update.
            if (ballstate.flighttime > window + 2 && ballstate.curve > before)
                ++grewlate;
        }
        EXPECT_GE(most, c.lowest) << c.skill << "/" << c.attribute;
        // At attribute 20 the limit of 5000 is out of reach in 30 ticks: with two ticks an update,
        // 15 steps of 100 that lose about 5 percent each update come to roughly 1090.
        EXPECT_LE(most, c.highest) << c.skill << "/" << c.attribute;
        EXPECT_EQ(grewlate, 0);
        EXPECT_GT(ballstate.pos.x, 0); // bent toward +x
    }
    // The computer's kicks are never steered.
    TESTHOST::start(1);
    MATCH_setphase(PHASE_INPLAY, 0);
    SIMPOINT from{0, 0, -2000};
    BALL_setpos(&from, 0);
    KICKVECTOR v{3200, 0, 3200, 0};
    BALL_kick(matchteams[0].players[5], &v, 400, 0, 1);
    TESTHOST::tick(20);
    EXPECT_EQ(ballstate.curve, 0);
    // Exactly 0: without spin nothing pushes a ball sideways that was kicked straight along z.
    EXPECT_EQ(ballstate.pos.x, 0);
}

// The ball is at 50, under the 104 that count as the body, so it must turn round and not skim
// over.
TEST_F(Ball, ReboundOffTheBody)
{
    MATCHPLAYER* p = matchteams[1].players[4];
    p->mover.pos = {0, 0, 100};
    SIMPOINT at{0, 50, 100};
    BALL_setpos(&at, 0);
    // Together with the kick below this aims at z 900. From z 100 there are 800 left, a quarter of
    // which is 200, and since that is not 0 no random heading is drawn.
    ballstate.launchpos = {0, 0, -700};
    ballstate.kick = {1600, 0, 1600, 0};
    ballstate.vx = 2;
    // Ten times the x speed, so z is the axis that turns.
    ballstate.vz = 20;
    BALL_rebound(p);
    EXPECT_EQ(ballstate.lasttoucher, p);
    EXPECT_LT(ballstate.vel16.z, 0); // the faster axis turns round
    EXPECT_EQ(ballstate.kick.dz, -((1600 - 800) / 4));
}

} // namespace

} // namespace kova
