// Animation sets and animation control on the disc's motion file, through
// the engine test host.
#include "engine/anim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "lib/gfx/trig.h"
#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"
#include "engine/keeper.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Anim : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(3);
        matchclock.steps = 2;
    }

    // One engine step of two ticks for one player, as the team update runs it.
    static void step(MATCHPLAYER* p, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            matchclock.steps = 2;
            matchclock.ticks += 2;
            ANIM_advanceclock(200);
            PLAYER_update(p);
        }
    }

    // Replaces the motion file with the disc's less the named motions.
    static void withoutmotions(std::vector<std::string> names)
    {
        std::vector<MOSPEC> list = MOTIONWRITER_motions();
        std::erase_if(list,
                      [&](const MOSPEC& m) { return std::find(names.begin(), names.end(), m.name) != names.end(); });
        BYTES b = MOTIONWRITER_build(list);
        void* at = reservememadr("mopc2", int32_t(b.size()), 0);
        std::memcpy(at, b.data(), b.size());
        ANIM_init(at);
        for (MATCHPLAYER& p : matchplayers)
            p.anim.motions = nullptr, p.anim.set = nullptr;
    }
};

TEST_F(Anim, EverySetIsBoundWithItsBlendLengths)
{
    for (int n = 0; n < ANIM_SETS; ++n) {
        const ANIMSET& s = animsets[n];
        ASSERT_TRUE(ANIM_isbound(n)) << n << " " << s.motion;
        ASSERT_NE(s.bound, nullptr);
        EXPECT_EQ(std::string(s.bound->name, strnlen(s.bound->name, 8)), s.motion);
        if (n >= 51 && n <= 57) {
            EXPECT_EQ(s.startblend, 2);
            EXPECT_EQ(s.followblend, 2);
            continue;
        }
        int f = s.bound->frames;
        EXPECT_EQ(s.startblend, std::clamp(f / 2, 2, 4)) << n;
        EXPECT_GE(s.followblend, 2);
        EXPECT_LE(s.followblend, std::max(2, std::min(f / 2, 8))) << n;
        if (s.bound->kickframe >= 0 && s.bound->kickframe < f - 2) {
            EXPECT_LE(s.followblend, std::max(2, f - s.bound->kickframe - 1)) << n;
        }
    }
    // The players stand after their placing.
    EXPECT_EQ(ANIM_current(&matchplayers[3].anim), 0);
    EXPECT_NE(matchplayers[3].anim.motions, nullptr);
    EXPECT_TRUE(matchplayers[3].anim.ctrlflags & AC_RUNNING);
}

TEST_F(Anim, StartingSetsAndFlags)
{
    ANIMCTRL& c = matchplayers[4].anim;
    ANIM_play(&c, 300, 0);
    EXPECT_EQ(ANIM_current(&c), 206);
    ANIM_play(&c, ANI::clearance, 0);
    EXPECT_EQ(c.ctrlflags, 0) << "a kick neither turns, re-chooses nor moves by velocity";
    step(&matchplayers[4], 3);
    const MOSTATE* head = c.motions;
    int32_t frame = head->frame;
    ANIM_play(&c, ANI::clearance, 0);
    EXPECT_EQ(c.motions, head);
    EXPECT_EQ(c.motions->frame, frame) << "asking again does not restart the motion";
    ANIM_play(&c, ANI::jog, 0);
    EXPECT_EQ(c.ctrlflags, AC_RUNNING | AC_MAYTURN | AC_RECHOOSE | AC_VELOCITY);
    ANIM_play(&c, ANI::slidetackle, -1);
    EXPECT_EQ(c.event, 0) << "a negative start event is the last one";
    ANIM_play(&c, ANI::divingheader, -1);
    EXPECT_EQ(c.event, 1);
    ANIM_play(&c, ANI::stand, 1);
    EXPECT_EQ(c.event, 1 % 1) << "one beyond the last is event 0";
}

TEST_F(Anim, MissingMotionsPlayMotionZeroAndRunningSetsFallBack)
{
    withoutmotions({"rgss01", "rgss02", "nwma05", "bmbh01"});
    EXPECT_FALSE(ANIM_isbound(71));
    EXPECT_EQ(animsets[71].bound, &MOTION_current()->motions[0]);
    EXPECT_FALSE(ANIM_isbound(28));
    EXPECT_TRUE(ANIM_isbound(26));
    MATCHPLAYER* p = &matchplayers[5];
    p->state = PS::closedown; // closing down: style 3
    MOVER& m = p->mover;
    m.velocity.length = 2 << 16;
    m.heading = 0;
    struct Case {
        int32_t want, set;
    } cases[] = {{0, 24}, {600, 25}, {300, 26}, {-300, 27}};
    for (const Case& k : cases) {
        m.wantheading = k.want;
        EXPECT_EQ(ANIM_chooselocomotion(&m), k.set) << k.want;
    }
}

TEST_F(Anim, ChoosingTheRunningSet)
{
    MATCHPLAYER* p = &matchplayers[6];
    MOVER& m = p->mover;
    m.heading = m.wantheading = 0;
    p->attrs[PS_ATTRIBUTES + 10] = 0; // the plain run
    struct Case {
        int32_t speed, sprint, turn, set;
    } cases[] = {
        {3 << 16, 1, 0, 50},   {3 << 16, 0, 0, 34},    {190054, 0, 0, 23},    {0, 0, 0, 0},
        {100, 0, 0, 23},       {6 << 16, 0, 0, 41},    {2 << 16, 0, 600, 25}, {4 << 16, 0, 600, 35},
        {2 << 16, 0, 200, 26}, {2 << 16, 0, -200, 27}, {5 << 16, 0, 200, 34},
    };
    for (const Case& k : cases) {
        m.velocity.length = k.speed;
        m.sprintrequest = k.sprint;
        m.wantheading = k.turn;
        EXPECT_EQ(ANIM_chooselocomotion(&m), k.set) << k.speed << " " << k.turn;
    }
    // Gaits 1 to 4 face where they run.
    m.velocity.length = 3 << 16;
    m.wantheading = 0;
    ANIM_chooselocomotion(&m);
    EXPECT_TRUE(m.moveflags & MOVE_FACEWANT);
    // His own style of running, a limp when injured, the ball in his hands.
    m.velocity.length = 6 << 16;
    p->attrs[PS_ATTRIBUTES + 10] = 20;
    EXPECT_EQ(ANIM_chooselocomotion(&m), 43);
    putle16(p->attrs + PS_DISCIPLINE, 1);
    EXPECT_EQ(ANIM_chooselocomotion(&m), 40);
    putle16(p->attrs + PS_DISCIPLINE, 0);
    p->flags |= PF::holdsball;
    EXPECT_EQ(ANIM_chooselocomotion(&m), 33);
    m.velocity.length = 0;
    EXPECT_EQ(ANIM_chooselocomotion(&m), 16);
    p->flags &= ~PF::holdsball;
    // A keeper at the ready near the ball in play.
    MATCHPLAYER* k = matchteams[0].players[0];
    ASSERT_EQ(k->slot, 0);
    matchstate.phase = PHASE_INPLAY;
    k->mover.toball.length = 1000;
    k->mover.velocity.length = 0;
    EXPECT_EQ(ANIM_chooselocomotion(&k->mover), 17);
    EXPECT_EQ(k->mover.moveflags, MOVE_KEEPER | MOVE_KEEPERREADY);
    // A fallen player keeps his set.
    ANIM_play(&p->anim, ANI::fallinjured, 0);
    p->state = PS::fallen;
    m.velocity.length = 6 << 16;
    EXPECT_EQ(ANIM_chooselocomotion(&m), 102);
}

TEST_F(Anim, PlaybackRateFollowsTheRunningSpeed)
{
    MATCHPLAYER* p = &matchplayers[7];
    ANIM_play(&p->anim, ANI::jog, 0);
    MOVER& m = p->mover;
    int32_t recorded = (p->anim.motions->motion->speed >> 16) * 256;
    ASSERT_EQ(recorded, 3 << 16);
    struct Case {
        int32_t speed, rate;
    } cases[] = {{3 << 16, 65536},  {int32_t(1.5 * 65536), 131072},
                 {1 << 16, 131072}, {6 << 16, 32768},
                 {12 << 16, 32768}, {4 << 16, 49152},
                 {6000, 65536}};
    for (const Case& k : cases) {
        m.velocity.length = k.speed;
        ANIM_setrate(&m);
        EXPECT_EQ(m.animrate, k.rate) << k.speed;
        EXPECT_EQ(p->anim.motions->duration, std::max(20, int32_t((int64_t(200) * k.rate) >> 16)));
    }
    // A kick is never rescaled.
    ANIM_play(&p->anim, ANI::clearance, 0);
    m.velocity.length = 1 << 16;
    ANIM_setrate(&m);
    EXPECT_EQ(m.animrate, 65536);
}

TEST_F(Anim, CueSoundsWhenTheFirstWaitHasRunOut)
{
    MATCHPLAYER* p = &matchplayers[8];
    ANIMCTRL& c = p->anim;
    ANIM_play(&c, ANI::divingheader, 0);
    TESTHOST::calls.clear();
    int tick = 0;
    while (TESTHOST::count(7) == 0 && tick < 40) {
        matchclock.steps = 2;
        ANIM_advanceclock(200);
        ANIM_tick(&c, &p->mover);
        ++tick;
    }
    // 640 units of event time pass in 20 steps; the 21st makes the cue current, the 22nd plays it.
    EXPECT_EQ(tick, 22);
    ASSERT_EQ(TESTHOST::count(7), 1);
    const HOSTCALL& call = TESTHOST::calls.back();
    EXPECT_GE(call.a, 6);
    EXPECT_LE(call.a, 9);
    EXPECT_EQ(call.at.x, p->mover.pos.x);
    // The default event list never cues.
    ANIM_play(&c, ANI::stand, 0);
    TESTHOST::calls.clear();
    for (int i = 0; i < 60; ++i) {
        ANIM_advanceclock(200);
        ANIM_tick(&c, &p->mover);
    }
    EXPECT_EQ(TESTHOST::count(7), 0);
}

TEST_F(Anim, AnIdleFigureKeepsItsAnimationPosition)
{
    MATCHPLAYER* p = &matchplayers[9];
    MOVER& m = p->mover;
    m.target = m.pos;
    // Facing the ball already, so that no turn restarts the count of loops.
    m.heading = intatan(ballstate.pos.x - m.pos.x, ballstate.pos.z - m.pos.z);
    step(p);
    m.animpos.x = m.pos.x + 40; // drifted away
    const MOSTATE* head = p->anim.motions;
    ASSERT_NE(head, nullptr);
    int steps = 0;
    while (head->loops < 4 && steps < 400) {
        EXPECT_EQ(m.animpos.x, m.pos.x + 40) << "not within the first loops, at " << head->loops;
        step(p);
        ++steps;
    }
    EXPECT_EQ(head, p->anim.motions);
    EXPECT_EQ(m.animpos.x, m.pos.x);
    EXPECT_EQ(m.animpos.z, m.pos.z);
}

TEST_F(Anim, AStrikeReportsContactsAndEndsIntoRunning)
{
    MATCHPLAYER* p = &matchplayers[10];
    MOVER& m = p->mover;
    m.heading = 256; // facing +x
    m.target = m.pos;
    ballstate.followcontacts = 0;
    ballstate.contactset = 0;
    ANIM_play(&p->anim, ANI::clearance, 0);
    const MOTIONREC* kick = animsets[65].bound;
    ASSERT_GT(kick->kickframe, kick->firstcontact);
    kickrequest = {};
    kickrequest.kicker = p;
    kickrequest.kind = 2;
    kickrequest.done = 0;
    int32_t reported = 0;
    for (int i = 0; i < 60 && ANIM_current(&p->anim) == ANI::clearance; ++i) {
        int32_t before = ballstate.contactset;
        step(p);
        if (!before && ballstate.contactset) {
            reported = p->anim.motions ? p->anim.motions->frame : -1;
            // The foot is in front of him, along +x.
            EXPECT_GT(ballstate.contactpos.x, m.pos.x + 10);
            EXPECT_NEAR(ballstate.contactpos.z, m.pos.z, 12);
        }
        if (ANIM_current(&p->anim) == ANI::clearance) {
            EXPECT_FALSE(p->anim.ctrlflags & AC_ENDED);
        }
    }
    EXPECT_EQ(reported, kick->firstcontact);
    // The follow-up is the standing set, which chooses the running set again.
    EXPECT_EQ(ANIM_current(&p->anim), 0);
    EXPECT_TRUE(p->anim.ctrlflags & AC_ENDED);
    // ANIM_predict: the kick frame from a point.
    SIMPOINT from = {0, 0, 0}, at;
    int32_t ticks = 0;
    EXPECT_EQ(ANIM_predict(65, -3, 0, &from, &at, &ticks), kick->kickframe);
    EXPECT_EQ(ticks, kick->kickframe * kick->frameduration / 100);
    EXPECT_GT(at.z, 20);
    EXPECT_EQ(ANIM_predict(0, -3, 0, &from, &at, &ticks), -1);
}

// Every save the keeper makes to one side reaches that side: from where he
// stands, the contact point of its motion lies on the ball's side of him,
// and a punch or dive meets the ball there.
TEST_F(Anim, EverySideSaveReachesTheBallsSide)
{
    const SIMPOINT keeper = {0, 0, -(pitch.halflength - 64)}; // heading 0: facing +z
    struct CASE {
        int32_t type, height, offset, reach; // reach: the judge's distance
    };
    static constexpr CASE CASES[] = {
        {1, 130, 170, 160}, {5, 130, 170, 160}, {2, 130, 80, 160}, {4, 130, 80, 160},
        {6, 80, 170, 121},  {10, 80, 170, 121}, {7, 80, 80, 160},  {9, 80, 80, 160},
        {11, 25, 170, 121}, {15, 25, 170, 121},
    };
    for (const CASE& c : CASES) {
        SCOPED_TRACE(c.type);
        // The side of the keeper on which a ball crossing there gets this save.
        int32_t x = KEEPER_classify(keeper.x, keeper.z, c.offset << 16, c.height << 16) == c.type ? c.offset : -c.offset;
        ASSERT_EQ(KEEPER_classify(keeper.x, keeper.z, x << 16, c.height << 16), c.type);
        SIMPOINT at;
        int32_t ticks = 0;
        ASSERT_GE(ANIM_predict(KEEPER_saveset(c.type, keeper.z), -2, 0, &keeper, &at, &ticks), 0);
        EXPECT_GT((at.x - keeper.x) * x, 0) << "contact x " << at.x << ", ball x " << x;
        EXPECT_LE(std::abs(at.x - x), c.reach) << "contact x " << at.x << ", ball x " << x;
    }
}

TEST_F(Anim, ASlideCarriesTheFigure)
{
    MATCHPLAYER* p = &matchplayers[2];
    // A state that does nothing: the figure is carried by its motion alone.
    PLAYER_setstate(p, PS::idle, 0, 0);
    MOVER& m = p->mover;
    // State 14 leaves the figure to its motion.
    PLAYER_setstate(p, PS::idle, 0, 0);
    m.heading = 0;
    m.target = m.pos;
    m.lasttarget = m.pos;
    const SIMPOINT start = m.pos;
    ANIM_play(&p->anim, ANI::slidetackle, 0);
    EXPECT_FALSE(p->anim.ctrlflags & AC_VELOCITY);
    int maxy = 0;
    for (int i = 0; i < 40 && ANIM_current(&p->anim) == ANI::slidetackle; ++i) {
        step(p);
        maxy = std::max(maxy, m.pos.y);
    }
    // Forward along +z by the motion's own travel, low on the ground.
    EXPECT_GT(m.pos.z - start.z, 100);
    EXPECT_LT(std::abs(m.pos.x - start.x), 4);
    EXPECT_EQ(maxy, 0);
}

} // namespace
} // namespace kova
