// Offside: the margin beyond the last defender, whistled at the pass or marked
// and judged again at the reception.
#include "engine/offside.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

std::vector<std::pair<int32_t, int32_t>> decisions;

class Offside : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        matchsetup.ruleflags |= RULE_OFFSIDE;
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchstate.phase = PHASE_INPLAY;
        matchclock.countdown = 0;
        decisions.clear();
        restarttable.decide = [](int32_t event, int32_t team) { decisions.push_back({event, team}); };
        foulrecord = {};
        a = &matchteams[0];
        b = &matchteams[1];
        sign = a->end == 0 ? 1 : -1;
        kicker = a->players[5];
        forward = a->players[9];
        defender = b->players[3];
        // Everybody else well back in the attackers' own half.
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < 11; ++i)
                at(matchteams[t].players[i], -600);
        at(kicker, 0);
        at(defender, 1200);
        a->foremost = forward;
        b->lastdefender = defender;
        matchstate.kicker = nullptr;
        kickrequest.receiver = forward;
        ballstate.ontarget = 0;
    }
    void TearDown() override { restarttable.decide = nullptr; }
    // Depth toward the goal team a attacks.
    void at(MATCHPLAYER* p, int32_t depth) { p->mover.pos = {0, 0, sign * depth}; }
    void pass(int32_t depth)
    {
        SIMVECTOR v = {0, 0, sign * depth};
        PLAYER_checkoffsidepass(kicker, &v);
    }
    MATCHTEAM* a = nullptr;
    MATCHTEAM* b = nullptr;
    int32_t sign = 1;
    MATCHPLAYER* kicker = nullptr;
    MATCHPLAYER* forward = nullptr;
    MATCHPLAYER* defender = nullptr;
};

TEST_F(Offside, ThroughPassByMargin)
{
    struct CASE {
        int32_t margin;
        bool whistled;
        int32_t draws;
    } cases[] = {{33, true, 0}, {32, false, 1}, {1, false, 1}, {0, false, 0}, {-50, false, 0}};
    for (const CASE& c : cases) {
        decisions.clear();
        foulrecord = {};
        at(forward, 1200 + c.margin);
        const uint32_t before = SIMRANDOM[5];
        pass(800);
        EXPECT_EQ(!decisions.empty(), c.whistled) << c.margin;
        EXPECT_EQ(int32_t(SIMRANDOM[5] - before), c.draws) << c.margin;
        if (c.whistled) {
            EXPECT_EQ(decisions[0], std::make_pair(8, b->index));
            EXPECT_EQ(foulrecord.kind, 3);
            EXPECT_EQ(foulrecord.culprit, forward);
        }
    }
}

TEST_F(Offside, TheReceiverIsRecordedAtHisPosition)
{
    // The foremost player is onside-exempt in nothing; the pass goes to another
    // attacker beyond the defender: he is the offender and the spot is his.
    MATCHPLAYER* receiver = a->players[10];
    at(forward, 1300);
    at(receiver, 1250);
    receiver->mover.pos.x = 300;
    kickrequest.receiver = receiver;
    pass(800);
    ASSERT_FALSE(decisions.empty());
    EXPECT_EQ(foulrecord.culprit, receiver);
    EXPECT_EQ(foulrecord.spot.x, 300);
    EXPECT_EQ(foulrecord.spot.z, sign * 1250);
    // The state exception stays on the foremost player.
    decisions.clear();
    forward->state = PS::corner;
    pass(800);
    EXPECT_TRUE(decisions.empty());
    forward->state = PS::hold;
}

TEST_F(Offside, NoJudgementWhenTheRuleDoesNotApply)
{
    at(forward, 1500);
    // A backward pass.
    pass(-400);
    // The 300 ticks after a throw-in.
    matchclock.countdown = 300;
    pass(800);
    matchclock.countdown = 0;
    // The rule off.
    matchsetup.ruleflags &= ~RULE_OFFSIDE;
    pass(800);
    matchsetup.ruleflags |= RULE_OFFSIDE;
    // The foremost attacker is the kicker himself.
    a->foremost = kicker;
    pass(800);
    EXPECT_TRUE(decisions.empty());
    // In his own half nobody is offside.
    at(defender, -900);
    at(forward, -500);
    EXPECT_EQ(PLAYER_offsidemargin(forward, defender), 0);
}

// The quiet after a throw-in ends whatever the length of the steps: steps of
// 7 ticks go from 300 past 0, and the rule must apply again afterwards.
TEST_F(Offside, TheQuietAfterAThrowInEndsWhateverTheStep)
{
    for (const int32_t step : {2, 7}) {
        SCOPED_TRACE(step);
        matchclock.countdown = 300;
        for (int32_t t = 0; t < 320; t += step)
            MATCH_tick(step << 16);
        EXPECT_EQ(matchclock.countdown, 0);
        matchstate.phase = PHASE_INPLAY;
        decisions.clear();
        at(kicker, 0);
        at(defender, 1200);
        at(forward, 1300);
        a->foremost = forward;
        b->lastdefender = defender;
        kickrequest.receiver = forward;
        pass(800);
        EXPECT_FALSE(decisions.empty());
    }
}

TEST_F(Offside, ShotOnTargetMarksAndTheReboundIsJudged)
{
    MATCHPLAYER* other = a->players[8];
    at(forward, 1300);
    at(other, 1400);
    ballstate.ontarget = 1;
    pass(1500);
    EXPECT_TRUE(decisions.empty());
    EXPECT_EQ(forward->offsidemargin, 100);
    EXPECT_EQ(other->offsidemargin, 200);
    EXPECT_TRUE(a->tactflags & TF_OFFSIDEMARK);
    // The first marked player came back level before he receives: not offside,
    // and every mark of his team is gone.
    at(forward, 1200);
    PLAYER_checkoffsidereceive(forward);
    EXPECT_TRUE(decisions.empty());
    EXPECT_EQ(other->offsidemargin, 0);
    // Marked again; the rebound falls to one still beyond the defender.
    pass(1500);
    at(forward, 1300);
    pass(1500);
    PLAYER_checkoffsidereceive(other);
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0], std::make_pair(8, b->index));
    EXPECT_EQ(foulrecord.culprit, other);
    // A defender's touch clears the attackers' marks.
    pass(1500);
    PLAYER_checkoffsidereceive(defender);
    EXPECT_EQ(forward->offsidemargin, 0);
}

} // namespace
} // namespace kova
