// The player state machine: state changes, possession, deflections, the
// default state, the target clamps, and whole figures stepped as the team
// update steps them, deterministically.
#include "engine/player.h"

#include <gtest/gtest.h>

#include "lib/gfx/trig.h"
#include "lib/sys/testabort.h"
#include "engine/anim.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

const SIMPOINT* pt(int32_t x, int32_t z)
{
    static SIMPOINT ring[4];
    static int next = 0;
    SIMPOINT* p = &ring[next++ % 4];
    *p = {x, 0, z};
    return p;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchclock.steps = 2;
    }
};

TEST_F(Player, StateChanges)
{
    MATCHPLAYER* p = &matchplayers[3];
    PLAYER_setstate(p, PS::mark, 7, 0);
    EXPECT_EQ(p->state, 5);
    EXPECT_EQ(p->statearg, 7);
    EXPECT_EQ(p->handler, &PLAYER_statemark);
    EXPECT_TRUE(p->flags & PF::readsinput);
    EXPECT_TRUE(p->flags & PF::stateflag2);
    // The same state again keeps its step and timer.
    p->stateticks = 30;
    PLAYER_setstate(p, PS::mark, 0, 0);
    EXPECT_EQ(p->statearg, 7);
    EXPECT_EQ(p->stateticks, 30);
    PLAYER_setstate(p, PS::kick, 0, 0);
    EXPECT_EQ(p->prevstate, 5);
    EXPECT_FALSE(p->flags & PF::readsinput);
    EXPECT_TRUE(p->flags & PF::stateflag2);
    PLAYER_setstate(p, PS::dribble, 0, 0);
    EXPECT_TRUE(p->flags & PF::state4or32);
    // Substituted off with the change deferred: only remembered.
    PLAYER_setstate(p, PS::subbedoff, 0, 0);
    p->flags |= PF::deferred;
    PLAYER_setstate(p, PS::goforball, 0, 0);
    EXPECT_EQ(p->state, 22);
    EXPECT_EQ(p->prevstate, 41);
    // A goalkeeper asked for his play position gets his own default.
    MATCHPLAYER* k = matchteams[1].players[0];
    ASSERT_EQ(k->slot, 0);
    PLAYER_setstate(k, PS::position, 0, 0);
    EXPECT_EQ(k->state, 24);
    // An outfield player never takes the ball from a keeper holding it.
    matchstate.flags |= MS::keeperball;
    MATCHPLAYER* q = &matchplayers[4];
    PLAYER_setstate(q, PS::onball, 0, 0);
    EXPECT_EQ(q->state, 0);
    EXPECT_EQ(matchstate.owner, nullptr);
    // A fallen player asked up outside play gets up.
    matchstate.phase = 3;
    q->flags |= PF::down;
    ANIM_play(&q->anim, ANI::lying, 0);
    PLAYER_setstate(q, PS::position, 0, 0);
    EXPECT_EQ(ANIM_current(&q->anim), 105);
    EXPECT_FALSE(q->flags & PF::down);
    // Resetting ends in state 0, whose handler runs at once.
    q->flags |= PF::restartsetup | PF::scattered | (1 << 16);
    q->mover.maxspeed = 1;
    PLAYER_resetstate(q);
    EXPECT_EQ(q->state, 0);
    EXPECT_EQ(q->flags & (PF::restartsetup | PF::scattered), 0);
    EXPECT_TRUE(q->flags & (1 << 16)) << "the upper half of the flag word stays";
    EXPECT_EQ(q->mover.maxspeed, q->mover.basespeed);
}

TEST_F(Player, Possession)
{
    MATCHPLAYER* p = &matchplayers[2];
    MATCHTEAM& own = matchteams[0];
    MATCHTEAM& other = matchteams[1];
    own.passreceiver = other.passreceiver = other.caller = &matchplayers[12];
    matchstate.flags |= MS::keeperball;
    matchstate.possticks = 9;
    PLAYER_setstate(p, PS::onball, 0, 0);
    EXPECT_EQ(p->state, 0) << "the keeper holds it";
    matchstate.flags &= ~MS::keeperball;
    PLAYER_setstate(p, PS::onball, 0, 0);
    EXPECT_EQ(matchstate.owner, p);
    EXPECT_EQ(matchstate.possticks, 0);
    EXPECT_EQ(own.active, p);
    EXPECT_EQ(own.passreceiver, nullptr);
    EXPECT_EQ(other.passreceiver, nullptr);
    EXPECT_EQ(other.caller, nullptr);
    own.caller = p;
    PLAYER_setstate(p, PS::goforball, 0, 0);
    EXPECT_EQ(matchstate.owner, nullptr);
    EXPECT_EQ(own.caller, nullptr);
    // Losing a ball someone else owns changes nothing.
    matchstate.owner = &matchplayers[13];
    PLAYER_losepossession(p);
    EXPECT_EQ(matchstate.owner, &matchplayers[13]);
}

TEST_F(Player, DeflectionsOffTheBody)
{
    MATCHPLAYER* p = &matchplayers[6];
    PLAYER_place(p, pt(0, 0), 0);
    auto ballat = [&](int32_t z, int32_t y, int32_t speed) {
        ballstate.pos = {0, y, z};
        ballstate.vx = 0;
        ballstate.vz = -speed << 16;
        ballstate.speed = speed;
        ballstate.held = 0;
        ballstate.lasttoucher = &matchplayers[14];
        p->mover.lastballdist = 20;
        p->mover.toball = {z, 0, z, 0};
    };
    ballat(10, 50, 4);
    EXPECT_FALSE(PLAYER_deflects(p)) << "speed 4 never";
    ballat(10, 50, 5);
    EXPECT_TRUE(PLAYER_deflects(p));
    ballat(10, 113, 5);
    EXPECT_FALSE(PLAYER_deflects(p)) << "over his head";
    p->flags |= PF::down;
    ballat(10, 37, 5);
    EXPECT_TRUE(PLAYER_deflects(p));
    ballat(10, 38, 5);
    EXPECT_FALSE(PLAYER_deflects(p)) << "over a player on the ground";
    p->flags &= ~PF::down;
    ballat(10, 50, 5);
    ballstate.vz = 5 << 16;
    EXPECT_FALSE(PLAYER_deflects(p)) << "going away from him";
    ballat(17, 50, 5);
    EXPECT_FALSE(PLAYER_deflects(p));
    ballat(10, 50, 5);
    ballstate.lasttoucher = p;
    EXPECT_FALSE(PLAYER_deflects(p));
    ballat(10, 20, 5);
    p->state = PS::letpass;
    EXPECT_FALSE(PLAYER_deflects(p)) << "letting a low ball pass";
}

TEST_F(Player, DefaultStates)
{
    MATCHPLAYER* p = &matchplayers[7];
    MATCHTEAM& team = matchteams[0];
    matchstate.phase = PHASE_INPLAY;
    PLAYER_setstate(p, PS::mark, 0, 0);
    // No owner: the receiver goes for the ball, the rest take up position.
    team.receiver = p;
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 41);
    PLAYER_setstate(p, PS::jump, 0, 0);
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 34) << "a jump is kept";
    team.receiver = nullptr;
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 3);
    // An opponent has it: the chaser closes him down.
    matchstate.owner = &matchplayers[18];
    team.chaser = p;
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 42);
    team.chaser = &matchplayers[8];
    matchplayers[8].mover.toball.length = 100;
    p->mover.toball.length = 170;
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 3);
    // A team-mate has it.
    PLAYER_setstate(p, PS::mark, 0, 0);
    matchstate.owner = &matchplayers[8];
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 3);
    matchstate.owner = p;
    PLAYER_setstate(p, PS::dribble, 0, 0);
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 4);
    EXPECT_EQ(team.active, p);
    // Outside play with no owner he keeps his state; in phase 0 he takes position.
    matchstate.owner = nullptr;
    matchstate.phase = 3;
    PLAYER_setstate(p, PS::mark, 0, 0);
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 5);
    matchstate.phase = 0;
    PLAYER_choosedefaultstate(p);
    EXPECT_EQ(p->state, 3);
}

TEST_F(Player, TargetsKeepTheirDistance)
{
    MATCHPLAYER* p = &matchplayers[15];
    // Kick-off: the other side stays out of the circle.
    matchstate.phase = 0;
    matchstate.flags |= MS::keepaway;
    matchstate.restartteam = 0;
    ballstate.restartspot = {0, 0, 0};
    p->mover.target = {0, 0, 100};
    PLAYER_keepdistance(p);
    EXPECT_EQ(p->mover.target.z, 416);
    EXPECT_EQ(p->mover.target.x, 0);
    // A throw near the touch line pushes him the other way, onto the pitch.
    matchstate.phase = 5;
    ballstate.restartspot = {pitch.halfwidth, 0, 0};
    p->mover.target = {pitch.halfwidth - 10, 0, 0};
    PLAYER_keepdistance(p);
    EXPECT_EQ(p->mover.target.x, pitch.halfwidth - 512);
    // Going off, substituted or sent off, he walks to his point on the line
    // whatever the restart (held off it, he never got there and the restart
    // waited for him).
    for (const int32_t state : {22, 23}) {
        PLAYER_setstate(p, state, 0, 0);
        p->mover.target = {pitch.halfwidth - 10, 0, 80};
        PLAYER_keepdistance(p);
        EXPECT_EQ(p->mover.target.x, pitch.halfwidth - 10) << state;
        EXPECT_EQ(p->mover.target.z, 80) << state;
    }
    PLAYER_setstate(p, PS::position, 0, 0);
    // His own restart: nothing.
    MATCHPLAYER* own = &matchplayers[3];
    own->mover.target = {0, 0, 100};
    matchstate.phase = 0;
    ballstate.restartspot = {0, 0, 0};
    PLAYER_keepdistance(own);
    EXPECT_EQ(own->mover.target.z, 100);
    // Goal kicks: outfield players out of the penalty areas.
    matchstate.phase = 3;
    p->mover.pos = {0, 0, 0};
    p->mover.target = {100, 0, pitch.halflength - 100};
    ballstate.pos.z = 500;
    PLAYER_keepdistance(p);
    EXPECT_EQ(p->mover.target.z, pitch.boxline - 32);
    p->mover.pos = {pitch.halfboxwidth + 100, 0, 0};
    p->mover.target = {100, 0, pitch.halflength - 100};
    PLAYER_keepdistance(p);
    EXPECT_EQ(p->mover.target.x, pitch.halfboxwidth + 32);
    // Indoors the arena holds targets, except in the mouth of the goal.
    MATCH_setpitch(VENUE_INDOOR);
    SIMPOINT a = {5000, 0, 5000}, b = {0, 0, 5000};
    PLAYER_clamptoarena(&a);
    PLAYER_clamptoarena(&b);
    EXPECT_EQ(a.x, pitch.halfwidth - 16);
    EXPECT_EQ(a.z, pitch.halflength - 16);
    EXPECT_EQ(b.z, 5000);
}

TEST_F(Player, StrikingAnimations)
{
    MATCHPLAYER* p = &matchplayers[1];
    for (int set : {58, 59, 61, 72, 91, 96, 97, 186, 187, 198, 200}) {
        ANIM_play(&p->anim, set, 0);
        EXPECT_EQ(PLAYER_isstriking(p), 0) << set;
    }
    ANIM_play(&p->anim, ANI::clearance, 0);
    EXPECT_EQ(PLAYER_isstriking(p), 1);
}

// Whole figures: every outfield player updated each step as the team update
// does it, with targets, sprints and animations chosen by the match
// generator. The hash of the engine's records and of the sampled poses is
// taken after every step.
std::vector<uint64_t> figures(int32_t seed, int steps)
{
    TESTHOST::setup();
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(seed);
    matchstate.phase = PHASE_INPLAY;
    static constexpr int SETS[] = {65, 91, 58, 87, 61, 149, 95, 100, 181, 36};
    std::vector<uint64_t> hashes;
    for (int s = 0; s < steps; ++s) {
        TESTHOST::tick();
        for (MATCHPLAYER& p : matchplayers) {
            if (p.slot == 0 || (p.flags & PF::offpitch))
                continue;
            int32_t r = SIMMATH_random();
            if ((r & 31) == 0) {
                SIMPOINT t = {(r >> 5) % pitch.halfwidth - pitch.halfwidth / 2, 0,
                              SIMMATH_random() % pitch.halflength - pitch.halflength / 2};
                MOVE_settarget(&p.mover, &t);
                MOVE_setspeedlimit(&p);
            } else if ((r & 255) == 1) {
                ANIM_play(&p.anim, SETS[(r >> 8) % 10], 0);
            } else if ((r & 255) == 2) {
                p.mover.sprintrequest = 8;
            }
            PLAYER_update(&p);
        }
        TESTHOST::HASHER h;
        h.add(int64_t(TESTHOST::hash()));
        for (const MATCHPLAYER& p : matchplayers) {
            BONEPOSE pose[MOTION_BONES] = {};
            MOTION_samplepose(p.anim.motions, pose);
            for (const BONEPOSE& b : pose)
                h.words(&b.qx, 8);
        }
        hashes.push_back(h.h);
    }
    return hashes;
}

TEST(PlayerFigures, SameSeedSameFigures)
{
    libtestinit();
    std::vector<uint64_t> a = figures(11, 300);
    // The figures moved and animated.
    int moved = 0, notstanding = 0;
    for (const MATCHPLAYER& p : matchplayers) {
        moved += p.mover.pos.x != p.mover.target.x || p.mover.velocity.length != 0;
        notstanding += ANIM_current(&p.anim) != ANI::stand;
        BONEPOSE pose[MOTION_BONES] = {};
        MOTION_samplepose(p.anim.motions, pose);
        for (const BONEPOSE& b : pose) {
            int64_t len = int64_t(b.qx) * b.qx + int64_t(b.qy) * b.qy + int64_t(b.qz) * b.qz + int64_t(b.qw) * b.qw;
            EXPECT_NEAR(double(len) / 4294967296.0, 1.0, 0.01);
        }
    }
    EXPECT_GT(moved, 5);
    // No figure holds more than a head and its fading partner.
    EXPECT_GE(motionpool.freecount, MOTION_POOLSIZE - 2 * 23);
    // The referee is a figure too.
    EXPECT_NE(referee.anim.motions, nullptr);
    EXPECT_GE(ANIM_current(&referee.anim), 0);
    EXPECT_GT(notstanding, 2);
    EXPECT_EQ(figures(11, 300), a);
    EXPECT_NE(figures(12, 300), a);
}

} // namespace
} // namespace kova
