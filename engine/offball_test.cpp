// Off the ball: restart set-up mode, the attacking run, the line rules, zone
// classes and eagerness.
#include "engine/offball.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class OffBall : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(7);
        matchstate.phase = PHASE_INPLAY;
        if (matchstate.owner)
            PLAYER_losepossession(matchstate.owner);
        a = &matchteams[0];
        b = &matchteams[1];
        sign = a->end == 0 ? 1 : -1;
        p = a->players[4];
    }
    MATCHTEAM* a = nullptr;
    MATCHTEAM* b = nullptr;
    MATCHPLAYER* p = nullptr;
    int32_t sign = 1;
};

TEST_F(OffBall, FreeKickSetUpDistance)
{
    // A free kick to the other team: 479 from the spot he stays in set-up
    // mode, at 480 he leaves it; after 900 ticks he leaves it anyway.
    struct CASE {
        int32_t distance, ticks;
        bool stays;
    } cases[] = {{479, 0, true}, {480, 0, false}, {100, 900, true}, {100, 901, false}};
    for (const CASE& c : cases) {
        matchstate.phase = 5;
        matchstate.restartteam = b->index;
        matchstate.flags |= MS::walkin | MS::keepaway;
        ballstate.restartspot = {0, 0, 0};
        PLAYER_setstate(p, PS::idle, 0, 0);
        PLAYER_setstate(p, PS::position, 0, 0);
        p->flags |= PF::restartsetup;
        p->mover.pos = {c.distance, 0, 0};
        p->stateticks = c.ticks;
        p->handler(p);
        EXPECT_EQ((p->flags & PF::restartsetup) != 0, c.stays) << c.distance << " " << c.ticks;
    }
    matchstate.flags &= ~(MS::walkin | MS::keepaway);
}

TEST_F(OffBall, LineRulesIdleWithOffsideOff)
{
    matchsetup.ruleflags &= ~RULE_OFFSIDE;
    b->lastdefender = b->players[3];
    b->lastdefender->mover.pos = {0, 0, sign * 600};
    ballstate.pos = {0, 0, 0};
    p->mover.pos = {0, 0, sign * 300};
    p->mover.target = {0, 0, sign * 1500};
    PLAYER_staysonside(p);
    EXPECT_EQ(p->mover.target.z, sign * 1500);
    // With the rule on he stops level with the defender.
    matchsetup.ruleflags |= RULE_OFFSIDE;
    PLAYER_staysonside(p);
    EXPECT_EQ(p->mover.target.z, sign * 600);

    // A defender deep in his own third may not drop past the middle of his box.
    MATCHPLAYER* d = a->players[2];
    d->marking = nullptr;
    d->mover.pos = {0, 0, -sign * 2000};
    d->mover.target = {0, 0, -sign * (pitch.halflength - 10)};
    const int32_t limit = pitch.boxline + pitch.boxdepth / 2;
    matchsetup.ruleflags &= ~RULE_OFFSIDE;
    PLAYER_holdline(d);
    EXPECT_EQ(d->mover.target.z, -sign * (pitch.halflength - 10));
    matchsetup.ruleflags |= RULE_OFFSIDE;
    PLAYER_holdline(d);
    EXPECT_EQ(d->mover.target.z, -sign * limit);
}

TEST_F(OffBall, RunCutToHalfOfHalfLength)
{
    // A free kick: candidate 5 or 2 (his formation spot or the goal line
    // straight ahead); from deep in his own half either is farther than
    // half of half the pitch length, so the run is cut.
    matchsetup.ruleflags &= ~RULE_OFFSIDE;
    matchstate.phase = 5;
    for (int32_t i = 0; i < a->count; ++i)
        a->players[i]->mover.target = {3000, 0, 0};
    p->attackrole = 6;
    p->statearg = 0;
    p->mover.pos = {0, 0, -sign * (pitch.halflength - 100)};
    for (int32_t k = 0; k < 8; ++k) {
        p->statearg = 0;
        PLAYER_attackingrun(p);
        EXPECT_EQ(p->statearg, 1);
        EXPECT_LE(sign * (p->mover.target.z - p->mover.pos.z), pitch.halflength / 2);
        EXPECT_TRUE(p->flags & PF::onrun);
    }
}

TEST_F(OffBall, SlotsWithoutCornerPointsNeverRunToTheCentreSpot)
{
    matchsetup.ruleflags &= ~RULE_OFFSIDE;
    for (int32_t i = 0; i < a->count; ++i)
        a->players[i]->mover.target = {3000, 0, 3000};
    const int32_t own = p->slot;
    p->slot = 14;
    p->attackrole = 6;
    ballstate.pos = {0, 0, sign * 3000};
    p->mover.pos = {100, 0, sign * 100};
    for (int32_t k = 0; k < 64; ++k) {
        p->statearg = 0;
        PLAYER_attackingrun(p);
        EXPECT_FALSE(p->mover.target.x == 0 && p->mover.target.z == 0) << k;
    }
    p->slot = own;
}

TEST_F(OffBall, ZoneClassAndEagerness)
{
    // Seen from his own team; mood 2's column.
    struct CASE {
        int32_t x, depth, zone;
    } cases[] = {
        {0, pitch.boxline, 0},
        {pitch.halfwidth - 10, pitch.length / 6 + 100, 1},
        {0, 100, 2},
        {0, -100, 3},
        {0, -(pitch.length / 6 + 100), 3},
    };
    for (const CASE& c : cases) {
        p->mover.pos = {c.x, 0, sign * c.depth};
        EXPECT_EQ(PLAYER_zoneclass(p, 2), c.zone) << c.depth;
    }
    p->mover.pos = {0, 0, -sign * (pitch.length / 6 + 100)};
    EXPECT_EQ(PLAYER_zoneclass(p, 0), 0);

    // Facing a still owner in his own half: +150 over a moving one.
    MATCHPLAYER* o = b->players[8];
    PLAYER_takepossession(o);
    p->attrs[5] = 9;
    a->mood = 2;
    p->mover.pos = {0, 0, -sign * 200};
    o->mover.pos = {0, 0, -sign * 100};
    o->mover.heading = a->end == 0 ? 512 : 0; // toward him: he is not behind
    o->mover.velocity = {1 << 16, 0, 1 << 16, 0};
    const int32_t moving = PLAYER_eagerness(p);
    EXPECT_EQ(moving, 45 + 30 + 20);
    o->mover.velocity = {};
    EXPECT_EQ(PLAYER_eagerness(p), moving + 150);
    // From behind: 40 less. Attribute values above 15 read the last entry.
    o->mover.heading = a->end == 0 ? 0 : 512;
    p->attrs[5] = 20;
    o->mover.velocity = {1 << 16, 0, 1 << 16, 0};
    EXPECT_EQ(PLAYER_eagerness(p), 90 - 40 + 30 + 20);
}

TEST_F(OffBall, ClosingDefenderSlidesAtTheTacklePointOfTheOwnersVelocityWords)
{
    // An owner running at 4.0 down the wing of the defender's half, the
    // defender 180 ahead of the ball facing him. The tackle point is the
    // ball plus ten times the owner's velocity words as they are: words of
    // 4 put it 40 ahead (140 from him: he slides), words of 20 put it past
    // him (20 away: too near), and a whole 4.0 a tick in the words puts it
    // far away: no tackle.
    MATCHPLAYER* o = b->players[8];
    const int32_t x = pitch.halfwidth * 3 / 4, z = -sign * 600;
    o->mover.pos = {x, 0, z};
    ballstate.pos = o->mover.pos;
    PLAYER_takepossession(o);
    o->mover.heading = a->end == 0 ? 512 : 0;
    p->mover.pos = {x, 0, z - sign * 180};
    p->mover.heading = a->end == 0 ? 0 : 512;
    struct CASE {
        int32_t words, state;
    } cases[] = {{4, 8}, {20, 42}, {4 << 16, 42}};
    for (const CASE& c : cases) {
        o->mover.velocity = {4 << 16, 0, -sign * c.words, 0};
        PLAYER_setstate(p, PS::idle, 0, 0);
        PLAYER_setstate(p, PS::closedown, 0, 0);
        p->handler(p);
        EXPECT_EQ(p->state, c.state) << c.words;
    }
}

} // namespace
} // namespace kova
