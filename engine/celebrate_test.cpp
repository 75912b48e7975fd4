// Celebrations and ceremonies: the lists of celebration sets by the motions
// there are and the venue, the scorer's run and when he gives it up, the
// team-mates and the other side after a goal.
#include "engine/celebrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Ceremony : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchclock.steps = 2;
    }

    static bool has(const CEREMONYLIST& l, int32_t set)
    {
        return std::find(l.sets, l.sets + l.count, set) != l.sets + l.count;
    }
    static void unbind(std::initializer_list<int32_t> sets)
    {
        for (int32_t s : sets)
            animsets[s].flags |= SET_UNBOUND;
    }
};

TEST_F(Ceremony, ListsByMotionAndVenue)
{
    unbind({138, 136, 143, 124});
    CEREMONY_pickcelebration();
    const CEREMONY& c = ceremony;
    EXPECT_EQ(c.runsets.count, 9);
    EXPECT_FALSE(has(c.runsets, 138));
    EXPECT_FALSE(has(c.cornersets, 136));
    EXPECT_TRUE(has(c.cornersets, 122));
    EXPECT_FALSE(has(c.standsets, 143));
    EXPECT_EQ(c.gloomsets.count, 3);
    // Indoors 122 and 119 are never chosen.
    TESTHOST::start(5, VENUE_INDOOR);
    CEREMONY_pickcelebration();
    for (const CEREMONYLIST* l : {&c.runsets, &c.cornersets, &c.standsets}) {
        EXPECT_FALSE(has(*l, 122));
        EXPECT_FALSE(has(*l, 119));
    }
    EXPECT_EQ(c.cornersets.count, 5);
    EXPECT_EQ(c.fifthsets.count, 2);
}

TEST_F(Ceremony, WithoutCelebrationMotionsTheScorerRunsLong)
{
    unbind({138, 139, 120, 48, 125, 130, 126, 121, 135, 41, 122, 119, 136, 137, 129, 127, 128});
    CEREMONY_pickcelebration();
    ASSERT_EQ(ceremony.runsets.count, 0);
    ASSERT_EQ(ceremony.cornersets.count, 0);
    matchstate.phase = 13;
    MATCHPLAYER* p = matchteams[0].players[9];
    p->mover.pos = {500, 0, 1000};
    PLAYER_setstate(p, PS::celebrator, 0, 0);
    p->stateticks = 60;
    PLAYER_stateceremony19(p);
    ASSERT_EQ(p->statearg, 1);
    const CEREMONY& c = ceremony;
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(c.leganims[k], 41) << "leg " << k;
    // The long run heads for the middle: -x, -z from here.
    EXPECT_LT(c.waypoints[1].x, 500);
    EXPECT_LT(c.waypoints[1].z, 1000);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_LE(std::abs(c.waypoints[k].x), pitch.halfwidth);
        EXPECT_LE(std::abs(c.waypoints[k].z), pitch.halflength);
    }
    // The other side goes straight back to its formation without gloom.
    unbind({124, 123, 144, 0});
    CEREMONY_pickcelebration();
    MATCHPLAYER* q = matchteams[1].players[6];
    PLAYER_setstate(q, PS::concede, 0, 0);
    PLAYER_stateceremony48(q);
    PLAYER_stateceremony48(q);
    EXPECT_EQ(q->statearg, 2);
}

TEST_F(Ceremony, TheScorerGivesUpAfter600Ticks)
{
    CEREMONY_pickcelebration();
    matchstate.phase = 13;
    MATCHPLAYER* p = matchteams[0].players[9];
    PLAYER_setstate(p, PS::celebrator, 0, 0);
    int32_t ticks = 0;
    // He is held where he stands: the path cannot be finished.
    for (; ticks < 1000 && p->state == PS::celebrator; ticks += 2) {
        const SIMPOINT at = p->mover.pos;
        PLAYER_stateceremony19(p);
        p->mover.pos = at;
        p->stateticks += 2;
    }
    EXPECT_NE(p->state, 19);
    EXPECT_GE(ticks, 660);
    EXPECT_LE(ticks, 666);
}

TEST_F(Ceremony, TeamMatesLeaveWhenThePhaseMovesOn)
{
    CEREMONY_pickcelebration();
    matchstate.phase = 13;
    MATCHPLAYER* p = matchteams[0].players[5];
    PLAYER_setstate(p, PS::celebrationmate, 0, 0);
    PLAYER_stateceremony20(p);
    EXPECT_EQ(p->state, 20);
    EXPECT_GE(p->words3[0], 75);
    EXPECT_LT(p->words3[0], 75 + 64);
    matchstate.phase = PHASE_RESET;
    PLAYER_stateceremony20(p);
    EXPECT_EQ(p->state, 0);
    // A goalkeeper never celebrates in state 20.
    matchstate.phase = 13;
    MATCHPLAYER* k = TEAM_getkeeper(&matchteams[0]);
    PLAYER_setstate(k, PS::celebrationmate, 0, 0);
    PLAYER_stateceremony20(k);
    EXPECT_NE(k->state, 20);
}

TEST_F(Ceremony, GatheringRules)
{
    const SIMPOINT q{100, 0, 200};
    SIMPOINT out;
    ceremony.gatherfn = GATHER_LINE;
    CEREMONY_gatherpoint(0, &q, &out);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.z, 200 - 96);
    CEREMONY_gatherpoint(3, &q, &out);
    EXPECT_EQ(out.z, 200 + 192 + 96);
    ceremony.gatherfn = GATHER_CIRCLE;
    CEREMONY_gatherpoint(1, &q, &out);
    // 192 from the centre, a step of 416 round for each team-mate.
    SIMPOINT next;
    CEREMONY_gatherpoint(2, &q, &next);
    EXPECT_NEAR(std::hypot(out.x - q.x, out.z - q.z), 192, 2);
    EXPECT_NEAR(std::hypot(next.x - q.x, next.z - q.z), 192, 2);
    EXPECT_NE(out.x, next.x);
}

} // namespace
} // namespace kova
