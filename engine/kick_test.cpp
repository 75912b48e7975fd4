// Kicks: the profile tables, a human's charge, shot aim, the request's limits
// and the launch with its refusals and reaction delay.
#include "engine/kick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "lib/gfx/trig.h"
#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Kick : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchstate.phase = PHASE_INPLAY;
        p = matchteams[0].players[5];
        ASSERT_NE(p->slot, 0);
        place(p, 0, 0, 0);
        setball(0, 0, 40);
    }
    static void place(MATCHPLAYER* q, int32_t x, int32_t z, int32_t heading)
    {
        q->mover.pos = {x, 0, z};
        q->mover.heading = heading;
        q->mover.facing = ((heading + 64) & 1023) >> 7;
    }
    static void setball(int32_t x, int32_t y, int32_t z)
    {
        SIMPOINT at = {x, y, z};
        BALL_setpos(&at, 0);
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

TEST_F(Kick, ProfileRowsByButtonHeightAndDirection)
{
    struct CASE {
        int32_t button, bally, playery, dz;
        int32_t kind, anim; // -1: no row
    } cases[] = {
        {0x40, 0, 0, 1, 3, 68},     // shot on the ground
        {0x20, 0, 0, 1, 2, 64},     // ground pass
        {0x10, 0, 0, 1, 1, 66},     // lofted ball
        {0x20, 0, 0, -1, 7, 71},    // back-heel
        {0x10, 60, 0, 1, 6, 96},    // volley at middle height
        {0x20, 120, 0, 1, 4, 59},   // header
        {0x40, 120, 0, -1, 5, 72},  // overhead kick
        {0x20, 100, 60, 1, -1, -1}, // airborne, ball only 40 above him
        {0x20, 200, 60, 1, 4, 59},  // airborne header
    };
    for (const CASE& c : cases) {
        p->mover.pos.y = c.playery;
        ballstate.pos.y = c.bally;
        const KICKPROFILE* row = PLAYER_kickprofile(p, c.button, 0, c.dz);
        if (c.kind < 0) {
            EXPECT_EQ(row, nullptr) << c.button << " " << c.bally;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.button << " " << c.bally;
        EXPECT_EQ(row->kind, c.kind) << c.button << " " << c.bally;
        EXPECT_EQ(row->anim, c.anim) << c.button << " " << c.bally;
    }
    // A goalkeeper's lofted ball goes far; a large pad's chip button chips.
    MATCHPLAYER* k = matchteams[0].players[0];
    ASSERT_EQ(k->slot, 0);
    k->mover.pos = {0, 0, 0};
    ballstate.pos.y = 0;
    EXPECT_EQ(PLAYER_kickprofile(k, 0x10, 0, 1)->maxlength, 4320);
    EXPECT_EQ(PLAYER_kickprofile(k, 0x40, 0, 1)->kind, 3);
    p->mover.pos.y = 0;
    givepad(1)->extrabuttons = 1;
    EXPECT_EQ(PLAYER_kickprofile(p, 0x2000, 0, 1)->kind, 14);
}

TEST_F(Kick, HumanChargeLength)
{
    struct CASE {
        int32_t padclass, hold, stepx, stepz, length;
    } cases[] = {
        {1, 30, 0, 1, 1440}, // 8 x 900 / 5
        {1, 30, 1, 1, 1018}, // shortened on a diagonal
        {1, 3, 0, 1, 192},   // the profile's minimum
        {2, 30, 0, 1, 900},  // class 2: 8 x 900 / 8
        {2, 200, 0, 1, 1440},
    };
    for (const CASE& c : cases) {
        PADSLOT* s = givepad(c.padclass);
        s->released = 0x20;
        s->hold = c.hold;
        s->stepx = c.stepx;
        s->stepz = c.stepz;
        SIMVECTOR v = {};
        PLAYER_chargevector(p, &v);
        EXPECT_EQ(v.dz, c.length) << c.padclass << " " << c.hold;
        EXPECT_EQ(v.dx, c.stepx * c.length);
    }
}

TEST_F(Kick, ShotAccuracyBySkillAndAttributes)
{
    // A computer with attribute 15 at skill 0 has no aim error: the shot goes
    // to one of the zone points, at any of the draws.
    matchsetup.skill = 0;
    p->attrs[11] = 15;
    p->attrs[12] = 15;
    const int32_t goalz = matchteams[0].end == 0 ? pitch.goalline[1] + 16 : pitch.goalline[0] - 16;
    place(p, 0, goalz - (goalz > 0 ? 1500 : -1500), 0);
    setball(0, 0, p->mover.pos.z);
    for (int i = 0; i < 20; ++i) {
        SIMVECTOR v;
        int32_t lift = 0;
        PLAYER_aimshot(p, &v, &lift, -1);
        // The vector points at the zone (its length is the octagonal distance).
        ASSERT_NE(v.dz, 0);
        const int32_t x = int32_t(int64_t(v.dx) * 1500 / std::abs(v.dz));
        bool onzone = false;
        for (const auto& zone : PLAYER_aimzones)
            // Angles are 1,024 to the turn: about 9 units across at this range. A
            // high aim may rise by random % 2.
            onzone |= std::abs(x - zone[0]) <= 10 && (lift == zone[1] || lift == zone[1] + 1);
        EXPECT_TRUE(onzone) << x << " " << lift;
        EXPECT_EQ(v.length == 0 ? 0 : std::abs(v.dz) >= 1500, 1);
    }
    // The same shooter beyond his accurate range of 2,784 misses by at least
    // the goal's width.
    place(p, 0, goalz - (goalz > 0 ? 2900 : -2900), 0);
    setball(0, 0, p->mover.pos.z);
    p->attrs[11] = 1;
    SIMVECTOR v;
    int32_t lift = 0;
    PLAYER_aimshot(p, &v, &lift, -1);
    EXPECT_GE(lift, 16);
    EXPECT_LE(std::abs(v.dx), 2 * pitch.goalwidth + 4);
    // Attributes reach 20: the accurate range goes on to 4,080, so at 2,900 a
    // shooter of 20 still aims at a zone point.
    p->attrs[11] = 20;
    p->attrs[12] = 20;
    for (int i = 0; i < 10; ++i) {
        PLAYER_aimshot(p, &v, &lift, -1);
        ASSERT_NE(v.dz, 0);
        const int32_t x = int32_t(int64_t(v.dx) * 2900 / std::abs(v.dz));
        bool onzone = false;
        for (const auto& zone : PLAYER_aimzones)
            onzone |= std::abs(x - zone[0]) <= 16 && (lift == zone[1] || lift == zone[1] + 1);
        EXPECT_TRUE(onzone) << x << " " << lift;
    }
}

TEST_F(Kick, RequestLimits)
{
    // A goalkeeper's kick-out is limited to half the pitch plus a quarter.
    MATCHPLAYER* k = matchteams[0].players[0];
    k->mover.pos = {0, 0, 0};
    k->mover.heading = 0;
    SIMVECTOR far = {9000, 0, 9000};
    PLAYER_requestkick(k, &far, 5000, 1, -1, 0);
    EXPECT_EQ(kickrequest.vector[0], pitch.halflength + pitch.length / 4);
    EXPECT_EQ(kickrequest.lift, 1120);
    EXPECT_EQ(kickrequest.anim, 69 + 1 - 0); // lofted animation, straight ahead
    EXPECT_EQ(kickrequest.done, 0);
    // An outfield kick stops at 2,880, cut along its own line: no component
    // grows and the cut vector is 2,880 long by the engine's own measure
    // (rebuilt on the circle, a diagonal went up to an eighth farther).
    PLAYER_requestkick(p, &far, 0, 3, ANI::shot, 0);
    EXPECT_EQ(kickrequest.vector[0], 2880);
    const SIMVECTOR longs[] = {{2928, 2132, 1592}, {3000, 0, -3000}, {4000, -2667, -2667}, {2900, -2900, 100}};
    for (const SIMVECTOR& l : longs) {
        SIMVECTOR v = {SIMMATH_octdistance(l.dx, l.dz), l.dx, l.dz};
        PLAYER_requestkick(p, &v, 0, 1, -1, 0);
        const int32_t dx = kickrequest.vector[1], dz = kickrequest.vector[2];
        EXPECT_EQ(kickrequest.vector[0], 2880) << l.dx << "," << l.dz;
        EXPECT_LE(std::abs(dx), std::abs(l.dx)) << l.dx << "," << l.dz;
        EXPECT_LE(std::abs(dz), std::abs(l.dz)) << l.dx << "," << l.dz;
        EXPECT_NEAR(SIMMATH_octdistance(dx, dz), 2880, 2) << l.dx << "," << l.dz;
        EXPECT_TRUE((dx >= 0) == (l.dx >= 0) && (dz >= 0) == (l.dz >= 0));
    }
    // A ground pass names the nearest team-mate as its receiver.
    MATCHPLAYER* mate = matchteams[0].players[6];
    place(mate, 0, 700, 0);
    for (int i = 1; i < 11; ++i)
        if (matchteams[0].players[i] != mate && matchteams[0].players[i] != p)
            place(matchteams[0].players[i], 2000, 3000 + 40 * i, 0);
    SIMVECTOR pass = {600, 0, 600};
    PLAYER_requestkick(p, &pass, 0, 2, -1, 0);
    EXPECT_EQ(kickrequest.receiver, mate);
    PLAYER_clearkick();
    EXPECT_EQ(kickrequest.done, 1);
    EXPECT_EQ(kickrequest.kind, 2);
}

TEST_F(Kick, LaunchRefusalsAndReactionDelay)
{
    struct CASE {
        int32_t kind, bally, toball;
        bool launched;
    } cases[] = {
        {4, 60, 40, false}, // a header needs the ball 80 to 208 high
        {4, 120, 40, true},
        {4, 120, 90, false},
        {2, 0, 129, false}, // too far from the ball
        {2, 150, 40, false},
        {2, 0, 100, true},
    };
    for (const CASE& c : cases) {
        setball(0, c.bally, 40);
        ballstate.speed = ballstate.vx = ballstate.vz = 0;
        ballstate.vel16 = {};
        SIMVECTOR v = {600, 0, 600};
        PLAYER_requestkick(p, &v, 0, c.kind, -1, 0);
        p->mover.toball.length = c.toball;
        for (int i = 0; i < matchteams[1].count; ++i)
            matchteams[1].players[i]->waitticks = 0;
        PLAYER_executekick();
        EXPECT_EQ(kickrequest.done, 1);
        EXPECT_EQ(ballstate.lasttoucher == p && ballstate.vel16.z != 0, c.launched) << c.kind << " " << c.bally;
        if (c.launched) {
            // The other side's outfield players hold their decisions a moment.
            for (int i = 0; i < matchteams[1].count; ++i) {
                MATCHPLAYER* q = matchteams[1].players[i];
                int32_t want = q->slot == 0 ? 0 : (10 + 20 - q->attrs[10]) >> 1;
                EXPECT_EQ(q->waitticks, want);
            }
        } else {
            EXPECT_EQ(kickrequest.receiver, nullptr);
        }
        ballstate.lasttoucher = nullptr;
    }
}

// A struck shot (a shot or a set-piece shot) that goes past the goal counts
// for the shooter's team; any other kick that goes out there does not.
TEST_F(Kick, AStruckShotThatGoesWideIsCounted)
{
    const int32_t L = pitch.halflength;
    const int32_t end = p->team->end == 0 ? 1 : -1;
    const int32_t& shots = matchstats.teamstats[p->team->index].header[TS::shots];
    for (const int32_t kind : {3, 16, 2, 1, 6}) {
        setball(-600, 0, end * (L - 300));
        place(p, -600, end * (L - 340), end > 0 ? 0 : 512);
        p->mover.toball.length = 40;
        SIMVECTOR v = {400, 0, 400 * end};
        PLAYER_requestkick(p, &v, 0, kind, -1, 0);
        PLAYER_executekick();
        ASSERT_EQ(ballstate.lasttoucher, p) << kind;
        // Carried on wide of the post, over the goal line.
        const int32_t before = shots;
        ballstate.outofplay = 0;
        ballstate.prevpos = {-600, 20, end * (L - 20)};
        ballstate.pos = {-600, 20, end * (L + 20)};
        ballstate.pos16 = {-600 * 65536, 20 * 65536, end * (L + 20) * 65536};
        BALL_crossgoalline();
        EXPECT_EQ(shots, before + (kind == 3 || kind == 16 ? 1 : 0)) << kind;
    }
}

TEST_F(Kick, SoundsByKindAndLength)
{
    struct CASE {
        int32_t kind, length, effect;
    } cases[] = {
        {2, 700, 28}, {2, 1000, 27}, {2, 1300, 26}, {1, 400, 28}, {1, 1400, 24}, {3, 2000, 23},
    };
    for (const CASE& c : cases) {
        TESTHOST::calls.clear();
        kickrequest.kind = c.kind;
        kickrequest.vector[0] = c.length;
        PLAYER_kicksound(64, 0);
        ASSERT_EQ(TESTHOST::count(7), 1);
        EXPECT_EQ(TESTHOST::calls[0].a, c.effect) << c.kind << " " << c.length;
    }
    TESTHOST::calls.clear();
    PLAYER_kicksound(62, 0);
    EXPECT_EQ(TESTHOST::calls.at(0).a, 33);
}

TEST_F(Kick, SmallHelpers)
{
    EXPECT_EQ(PLAYER_passbutton(1439), 32);
    EXPECT_EQ(PLAYER_passbutton(1440), 48);
    EXPECT_EQ(PLAYER_passbutton(1919), 48);
    EXPECT_EQ(PLAYER_passbutton(1920), 16);
    EXPECT_EQ(PLAYER_isbackward(0, 384), 0);
    EXPECT_EQ(PLAYER_isbackward(0, 385), 1);
    EXPECT_EQ(PLAYER_isbackward(1000, 400), 1);
    EXPECT_EQ(PLAYER_isbackward(1000, 700), 0);
}

TEST_F(Kick, PreparedPassIsStruckInTheKickState)
{
    SIMVECTOR v = {600, 0, 600};
    p->mover.heading = 0;
    ASSERT_EQ(PLAYER_preparekick(p, 0x20, &v, nullptr), 1);
    EXPECT_EQ(kickrequest.kind, 2);
    EXPECT_GE(kickrequest.vector[0], 192);
    PLAYER_setstate(p, PS::kick, 0, 0);
    PLAYER_takepossession(p);
    // Stepped with the match, the kick is struck or given up, and he returns.
    for (int i = 0; i < 200 && p->state == PS::kick; ++i)
        TESTHOST::tick();
    EXPECT_NE(p->state, 6);
    EXPECT_EQ(kickrequest.done, 1);
}

// A throw-in leaves the hands beyond the touchline: the referee hears of it
// once the ball has come onto the pitch (play on), or has come down off it
// (taken again), never while it is still on its way in.
TEST_F(Kick, RestartKickWaitsForTheBallToComeOn)
{
    static std::vector<std::pair<int32_t, int32_t>> told;
    told.clear();
    restarttable.decide = [](int32_t event, int32_t team) { told.push_back({event, team}); };
    struct CASE {
        int32_t x, y, bounces, speed;
        int32_t event; // -1: still waits
    };
    const int32_t out = pitch.halfwidth + ballstate.radius + 30;
    for (const CASE& c : {CASE{out, 120, 0, 7, -1}, CASE{pitch.halfwidth - 20, 90, 0, 7, 10},
                          CASE{out, 0, 1, 3, 1}, CASE{out, 0, 0, 0, 1}}) {
        told.clear();
        matchstate.phase = 1;
        matchstate.restart = 1;
        place(p, out + 48, 0, 768);
        setball(c.x, c.y, 0);
        ballstate.bounces = c.bounces;
        ballstate.speed = c.speed;
        PLAYER_setstate(p, PS::kick, 3, 0);
        p->statearg = 3; // the ball has left his hands
        PLAYER_takepossession(p);
        kickrequest.kicker = p;
        kickrequest.done = 1;
        PLAYER_statekick(p);
        if (c.event < 0) {
            EXPECT_TRUE(told.empty()) << c.x;
            EXPECT_EQ(p->statearg, 3);
        } else {
            ASSERT_EQ(told.size(), 1u) << c.x << " " << c.bounces;
            EXPECT_EQ(told[0].first, c.event);
            EXPECT_EQ(told[0].second, p->team->index);
            EXPECT_EQ(p->statearg, 4);
        }
    }
    restarttable.decide = nullptr;
}

TEST_F(Kick, AnimationNumbersStopAtTheLastSet)
{
    // Sets run from 0 to 206: a request naming 207 is not prepared as a valid
    // strike (the rolling ball is not stopped, no contact point is predicted).
    // A stopped ball stays where it lies: the velocity it moves by is
    // stopped too (it rolled on under the striker's foot, and a kick-off's
    // pass back rolled past its keeper into his goal).
    matchclock.steps = 2;
    for (int32_t anim : {206, 207}) {
        place(p, 0, 0, 0);
        setball(0, 0, 40);
        ballstate.speed = 5;
        ballstate.vx = 0;
        ballstate.vz = 5;
        ballstate.vel16 = {0, 0, 5 << 16};
        SIMVECTOR v = {600, 0, 600};
        PLAYER_requestkick(p, &v, 200, 1, anim, 0);
        PLAYER_takepossession(p);
        PLAYER_setstate(p, PS::idle, 0, 0);
        PLAYER_setstate(p, PS::kick, 0, 1);
        EXPECT_EQ(ballstate.speed, anim == 206 ? 0 : 5) << anim;
        BALL_update();
        if (anim == 206) {
            EXPECT_EQ(ballstate.pos.z, 40);
            EXPECT_EQ(ballstate.speed, 0);
        } else {
            EXPECT_GT(ballstate.pos.z, 40);
        }
    }
}

TEST(KickRestart, ThrowFromBehindTheLineComesIntoPlay)
{
    // The taker stands 48 behind the touch line: the throw is judged once the
    // ball is over the line, so play goes on instead of a second throw-in.
    libtestinit();
    TESTHOST::setup();
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(5, 0, 240, true);
    matchclock.steps = 2;
    REF_decide(EV_INPLAY, 0);
    matchstate.owner = matchstate.lastowner = nullptr;
    ballstate.outpos = {pitch.halfwidth + 50, 0, 400};
    REF_decide(EV_THROWIN, 1);
    int32_t live = -1, outs = 0;
    bool wasout = false;
    for (int32_t i = 0; i < 3000 && live < 0; ++i) {
        TESTHOST::tick();
        outs += ballstate.outofplay && !wasout;
        wasout = ballstate.outofplay != 0;
        if (matchstate.phase == PHASE_INPLAY && referee.state == 0)
            live = i;
    }
    ASSERT_GE(live, 0);
    for (int32_t i = 0; i < 4; ++i)
        TESTHOST::tick();
    EXPECT_EQ(outs, 0);
    EXPECT_EQ(matchstate.phase, PHASE_INPLAY);
    EXPECT_EQ(ballstate.outofplay, 0);
    EXPECT_LE(ballstate.pos.x, pitch.halfwidth + ballstate.radius);
    ASSERT_NE(ballstate.lasttoucher, nullptr);
    EXPECT_EQ(ballstate.lasttoucher->team->index, 1);
}

} // namespace
} // namespace kova
