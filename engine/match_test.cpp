// The match records, the step and the host interface, driven by the test host.
#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

// GoogleTest builds a new Match for each TEST_F and runs SetUp before the body, but the records
// the tests edit are globals, so a test must set what it depends on or rely on these calls.
class Match : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
    }
};

// Venue 4 is missing from the table because its result depends on the pitch already laid out; the
// end of the test takes it by itself.
TEST_F(Match, PitchGeometryByVenue)
{
    struct Case {
        int32_t venue, width, length, standwidth, bar, goal, roof, depth, board;
    } cases[] = {
        {0, 4320, 6240, 6432, 160, 416, 64, 128, 64}, {1, 3648, 5664, 5760, 160, 416, 64, 128, 64},
        {2, 3120, 4800, 5904, 160, 416, 64, 128, 64}, {3, 1680, 2784, 1680, 128, 256, 128, 128, 1600},
        {5, 3608, 5668, 5720, 160, 416, 64, 128, 64}, {6, 3608, 5668, 5720, 128, 400, 96, 148, 64},
    };
    for (const Case& c : cases) {
        MATCH_setpitch(c.venue);
        EXPECT_EQ(pitch.width, c.width) << c.venue;
        EXPECT_EQ(pitch.length, c.length) << c.venue;
        EXPECT_EQ(pitch.standwidth, c.standwidth) << c.venue;
        EXPECT_EQ(pitch.barheight, c.bar) << c.venue;
        EXPECT_EQ(pitch.goalwidth, c.goal) << c.venue;
        EXPECT_EQ(pitch.netroof, c.roof) << c.venue;
        EXPECT_EQ(pitch.netdepth, c.depth) << c.venue;
        EXPECT_EQ(pitch.boardheight, c.board) << c.venue;
        // From here on the expected values are derived, not tabled: a length of 6240 gives a half
        // length of 3120, third lines at 1040 and a goal line at -3120, so lines not worked out
        // again for a venue would fail.
        EXPECT_EQ(pitch.halflength, c.length / 2);
        EXPECT_EQ(pitch.boxline, pitch.halflength - pitch.boxdepth);
        EXPECT_EQ(pitch.spot[1].z, pitch.halflength - pitch.spotdistance);
        EXPECT_EQ(pitch.spot[0].z, -pitch.spot[1].z);
        EXPECT_EQ(pitch.thirdline[1], c.length / 6);
        EXPECT_EQ(pitch.goalline[0], -pitch.halflength);
        // The inverse is 2^32 over the half length, 1376592 for 3120, and the product is formed in
        // 64 bits because 65536 << 16 does not fit in 32.
        EXPECT_EQ(pitch.invhalflength, int32_t((int64_t(65536) << 16) / pitch.halflength));
        EXPECT_EQ(pitch.venue, c.venue);
    }
    // Standard pitch: the default bench points.
    MATCH_setpitch(0);
    EXPECT_EQ(pitch.benchpoints[0].x, 2160 + 720);
    EXPECT_EQ(pitch.benchpoints[3].z, 112);
    // Venue 4 on a fresh pitch is venue 1; with a pitch laid out it keeps it.
    pitch.width = pitch.length = 0;
    MATCH_setpitch(4);
    EXPECT_EQ(pitch.width, 3648);
    EXPECT_EQ(pitch.venue, 1);
    // A size no venue has, so that it can only survive by being kept; the half length of 1500
    // below shows that the derived lines are still worked out from it.
    pitch.width = 2000;
    pitch.length = 3000;
    MATCH_setpitch(4);
    EXPECT_EQ(pitch.width, 2000);
    EXPECT_EQ(pitch.halflength, 1500);
    EXPECT_EQ(pitch.venue, 4);
}

TEST_F(Match, CustomBenchPointsAreTakenOnceAndTheArenaKeepsThem)
{
    SIMPOINT a{1, 9, 2}, b{3, 9, 4}, c{5, 9, 6}, d{7, 9, 8};
    MATCH_setpitchpoints(&a, &b, &c, &d);
    EXPECT_EQ(matchhooks.defaultbench, 0);
    MATCH_setpitch(0);
    EXPECT_EQ(matchhooks.defaultbench, 1);
    EXPECT_EQ(pitch.benchpoints[0].x, 1);
    EXPECT_EQ(pitch.benchpoints[1].x, 5); // a, c, b, d
    EXPECT_EQ(pitch.benchpoints[2].z, 4);
    EXPECT_EQ(pitch.benchpoints[3].z, 8);
    // Venue 3 leaves the bench points alone, so the custom 5 is still there; going back to venue 0
    // with defaultbench at 1 writes the default 2160 + 720 over it.
    MATCH_setpitch(3);
    EXPECT_EQ(pitch.benchpoints[1].x, 5);
    MATCH_setpitch(0);
    EXPECT_EQ(pitch.benchpoints[1].x, 2160 + 720);
}

TEST_F(Match, RestartPointsAndPenaltyBox)
{
    MATCH_setpitch(0);
    SIMPOINT p{-5, 0, 100}, out;
    MATCH_goalkickpoint(&p, &out);
    EXPECT_EQ(out.x, -464);
    EXPECT_EQ(out.z, 2832);
    MATCH_cornerpoint(&p, &out);
    // The corner lies 16 units inside both lines: 2160 - 16 and 3120 - 16.
    EXPECT_EQ(out.x, -2144);
    EXPECT_EQ(out.z, 3104);
    p = {3, 0, -1};
    MATCH_cornerpoint(&p, &out);
    EXPECT_EQ(out.x, 2144);
    EXPECT_EQ(out.z, -3104);
    // The front and side edges of the box count as outside, so boxline fails and boxline + 1
    // passes, while the goal line at halflength is still inside. The negative z row covers the
    // other end.
    struct Case {
        int32_t x, z, in;
    } cases[] = {
        {0, pitch.boxline, 0},
        {0, pitch.boxline + 1, 1},
        {0, -(pitch.boxline + 1), 1},
        {pitch.halfboxwidth, pitch.boxline + 1, 0},
        {-(pitch.halfboxwidth - 1), pitch.halflength, 1},
    };
    for (const Case& c : cases) {
        SIMPOINT q{c.x, 0, c.z};
        EXPECT_EQ(MATCH_inpenaltybox(&q), c.in) << c.x << "," << c.z;
    }
}

// The calls go straight through the table with no null check, so each entry used here must hold a
// real function before a host binds anything.
TEST_F(Match, SilentDefaultsAndPartialBinding)
{
    EXPECT_EQ(matchhooks.bouncehigh, 1);
    EXPECT_EQ(matchhooks.bouncemiddle, 1);
    EXPECT_EQ(matchhooks.bouncelow, 2);
    EXPECT_EQ(matchhooks.defaultbench, 1);
    EXPECT_EQ(matchhooks.eventrunning(PRESEVENT_KEEPERBALL), 0);
    EXPECT_EQ(matchhooks.barred(0, 1), 0);
    EXPECT_EQ(matchhooks.mayenter(0, 1), 0);
    EXPECT_EQ(matchhooks.pickbench(0, 1), -1);
    EXPECT_EQ(matchhooks.cameraheading(5), 0);
    EXPECT_EQ(matchhooks.saycue(0, 1, 2, 0), 1);
    EXPECT_EQ(matchhooks.sayscore(1, 2, 3), 1);
    EXPECT_EQ(matchhooks.saynumber(1, 2), 1);
    EXPECT_EQ(padhooks.buttons(0, 2), 0);
    int32_t x = 5, z = 5;
    EXPECT_EQ(padhooks.axes(0, &x, &z), 0);

    // Static, because a lambda that captures cannot become a plain function pointer.
    static int said;
    MATCH_setspeechhooks([](int32_t, int32_t, int32_t, int32_t) { return ++said, 7; }, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    HOOKSAYCUE bound = matchhooks.saycue;
    MATCH_setspeechhooks(
        nullptr, nullptr, nullptr, [](int32_t, int32_t, int32_t) { return 9; }, nullptr, nullptr, nullptr);
    EXPECT_EQ(matchhooks.saycue, bound); // a null argument kept the earlier binding
    EXPECT_EQ(matchhooks.saycue(0, 0, 0, 0), 7);
    EXPECT_EQ(matchhooks.sayscore(0, 0, 0), 9);
    MATCH_setpadbuttonshook(nullptr);
    EXPECT_EQ(padhooks.buttons(3, 2), 0);
    // MATCH_init does not touch the table.
    TESTHOST::start(1);
    EXPECT_NE(matchhooks.effect, nullptr);
    matchhooks.effect(SFX_BALLSOFT);
    EXPECT_EQ(TESTHOST::count(7), 1);
}

TEST_F(Match, InitClampsTheSetUp)
{
    // Out-of-range values do not all go to the nearest bound: gametype -1 becomes 5, clockstops -3
    // becomes 1 and teamvalue -2 becomes 2, while skill 7 and weather 9 come down to 2 and 3.
    matchsetup.gametype = -1;
    matchsetup.skill = 7;
    matchsetup.weather = 9;
    matchsetup.outdoor = 2;
    matchsetup.clockstops = -3;
    matchsetup.side[0].formation = 10; // only 0-8 have tactic records
    matchsetup.side[1].formation = -1;
    matchsetup.side[0].mood = 5;
    matchsetup.side[0].teamvalue = -2;
    matchsetup.side[0].onpitch = 1;
    matchsetup.side[1].onpitch = -4;
    TESTHOST::start(3);
    EXPECT_EQ(matchsetup.gametype, 5);
    EXPECT_EQ(matchsetup.skill, 2);
    EXPECT_EQ(matchsetup.weather, 3);
    EXPECT_EQ(matchsetup.outdoor, 1);
    EXPECT_EQ(matchsetup.clockstops, 1);
    EXPECT_EQ(matchsetup.side[0].formation, 8);
    EXPECT_EQ(matchsetup.side[1].formation, 8);
    EXPECT_EQ(matchsetup.side[0].mood, 4);
    EXPECT_EQ(matchsetup.side[0].teamvalue, 2);
    EXPECT_EQ(matchsetup.side[0].onpitch, 2);
    EXPECT_EQ(matchsetup.side[1].onpitch, 11);
    // A six-a-side formation cuts the count to six.
    EXPECT_EQ(matchteams[1].count, 6);
    // The formation is only an upper limit: both sides ended on formation 8, but side 0 has 2 on
    // the pitch, fewer than six, and keeps 2.
    EXPECT_EQ(matchteams[0].count, 2);
}

TEST_F(Match, InitLinksTheRecordsAndStartsEveryMatchAlike)
{
    matchsetup.side[0].startscore = 2;
    matchsetup.side[1].startscore = 1;
    TESTHOST::start(5);
    EXPECT_EQ(matchstate.spare116, 116);
    EXPECT_EQ(matchstate.focus, &ballstate.pos);
    EXPECT_EQ(matchstats.score[0], 2);
    EXPECT_EQ(matchstats.score[1], 1);
    EXPECT_EQ(matchteams[0].other, &matchteams[1]);
    // Both teams share one array of 22, team 0 in 0-10 and team 1 in 11-21, so player 13 is index
    // 13 - 11 = 2 of team 1.
    EXPECT_EQ(matchteams[1].players[10], &matchplayers[21]);
    EXPECT_EQ(matchplayers[13].team, &matchteams[1]);
    EXPECT_EQ(matchplayers[13].index, 2);
    EXPECT_EQ(ballstate.radius, 7);
    EXPECT_EQ(SIMMATH_lastrandom, &matchstate.lastrandom);
    uint64_t fresh = TESTHOST::hash();

    // Play something, then set up the same match again.
    MATCH_setphase(PHASE_INPLAY, 0);
    KICKVECTOR v{2000, 300, 1800, 0};
    BALL_kick(matchteams[0].players[9], &v, 300, 0, 1);
    MATCH_bindpad(0, 0, 1, 0, 0);
    TESTHOST::tick(200);
    COMM_logplayerevent(matchteams[0].players[3], PLAYEREVENT_CLEARANCE, nullptr);
    // Without this the final comparison would also pass if the hash never changed.
    ASSERT_NE(TESTHOST::hash(), fresh);
    TESTHOST::start(5);
    EXPECT_EQ(TESTHOST::hash(), fresh);
}

TEST_F(Match, TickCountsWholeTicks)
{
    TESTHOST::start(1);
    uint32_t t0 = matchclock.ticks;
    // Time is in 16.16 ticks: 0x8000 is half a tick, which is only saved in fraction, and the
    // second half completes a tick and leaves fraction at 0.
    MATCH_tick(0x8000);
    EXPECT_EQ(matchclock.steps, 0);
    EXPECT_EQ(matchclock.ticks, t0);
    EXPECT_EQ(matchclock.fraction, 0x8000);
    MATCH_tick(0x8000);
    EXPECT_EQ(matchclock.steps, 1);
    EXPECT_EQ(matchclock.ticks, t0 + 1);
    EXPECT_EQ(matchclock.fraction, 0);
    MATCH_tick(2 << 16);
    // steps counts the ticks of the last call alone, 2, while periodticks adds up over calls, 1 +
    // 2 = 3.
    EXPECT_EQ(matchclock.steps, 2);
    EXPECT_EQ(matchclock.periodticks, 3);

    // Negative or zero time does nothing at all, not even the crowd.
    MATCHSTATE before = matchstate;
    MATCHCLOCK clock = matchclock;
    MATCH_tick(-5);
    MATCH_tick(0);
    EXPECT_EQ(std::memcmp(&before, &matchstate, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&clock, &matchclock, sizeof clock), 0);
    // Neither does a period that is over.
    matchclock.clockflags |= CLOCK_PERIODOVER;
    // Only ticks is compared afterwards, because the flag just set already makes the record differ
    // from the copy.
    MATCH_tick(2 << 16);
    EXPECT_EQ(matchclock.ticks, clock.ticks);
}

TEST_F(Match, PeriodStart)
{
    TESTHOST::start(1);
    // The low eight flag bits are raised first, so that 0x93 afterwards shows which ones a period
    // start drops: 0x6C, that is 0x04, 0x08, 0x20 and 0x40.
    matchclock.clockflags = 0xFF;
    matchclock.countdown = 9;
    MATCHPERIOD second = {PERIOD_SECONDHALF, 45, 1, 0};
    MATCH_startperiod(1, &second);
    EXPECT_EQ(matchclock.fatiguelimit, 300);
    EXPECT_EQ(matchclock.clockflags, 0x93);
    EXPECT_EQ(matchclock.countdown, 0);
    EXPECT_EQ(matchclock.periodindex, 1);
    EXPECT_EQ(matchteams[0].end, 1);
    EXPECT_EQ(matchteams[1].end, 0);
    EXPECT_EQ(matchstate.kickoffteam, 1);
    EXPECT_EQ(matchstate.phase, 0);
    MATCHPERIOD none = {PERIOD_FIRSTHALF, 0, 0, 0};
    MATCH_startperiod(0, &none);
    EXPECT_EQ(matchclock.fatiguelimit, 0);
    MATCHPERIOD shootout = {PERIOD_SHOOTOUT, 0, 1, 0};
    // A shootout is the exception to the teams having opposite ends, and it opens in phase 6 with
    // restart 6, where the second half above started in phase 0.
    MATCH_startperiod(3, &shootout);
    EXPECT_EQ(matchstate.phase, 6);
    EXPECT_EQ(matchstate.restart, 6);
    EXPECT_EQ(matchteams[0].end, 1);
    EXPECT_EQ(matchteams[1].end, 1); // both face the same goal
}

TEST_F(Match, BindingPads)
{
    TESTHOST::start(1);
    // Out-of-range slots are ignored, negative ones too.
    MATCH_bindpad(-1, 0, 1, 0, 0);
    MATCH_bindpad(20, 0, 1, 0, 0);
    EXPECT_EQ(matchteams[0].humans, 0);
    EXPECT_FALSE(matchstate.flags & MS::controlschanged);

    // The nearest player to the ball; a second slot takes the next nearest.
    matchplayers[5].mover.pos = {10, 0, 0};
    matchplayers[6].mover.pos = {20, 0, 0};
    MATCH_bindpad(2, 0, 2, 0, 1);
    EXPECT_EQ(padslots[2].player, &matchplayers[5]);
    // The link runs both ways, slot to player and player to slot, and unbinding has to clear both
    // ends.
    EXPECT_EQ(matchplayers[5].pad, &padslots[2]);
    EXPECT_EQ(padslots[2].padclass, 2);
    EXPECT_EQ(padslots[2].extrabuttons, 1);
    EXPECT_TRUE(matchstate.flags & MS::controlschanged);
    MATCH_bindpad(3, 0, 1, 0, 0);
    EXPECT_EQ(padslots[3].player, &matchplayers[6]);
    EXPECT_EQ(matchteams[0].humans, 2);
    TESTHOST::tick();
    EXPECT_FALSE(matchstate.flags & MS::controlschanged);

    // Side 2 unbinds and binds nothing.
    MATCH_bindpad(2, 2, 1, 0, 0);
    EXPECT_EQ(padslots[2].player, nullptr);
    EXPECT_EQ(matchplayers[5].pad, nullptr);
    EXPECT_EQ(matchteams[0].humans, 1);
    // Rebinding a slot to the other side moves it across.
    MATCH_bindpad(3, 1, 1, 0, 0);
    EXPECT_EQ(matchteams[0].humans, 0);
    EXPECT_EQ(matchteams[1].humans, 1);
    EXPECT_EQ(padslots[3].player->team, &matchteams[1]);
}

// Whom a slot binds: the nearest player to the ball of any role, injured or
// not, passing over those who are down, off the pitch or hold a pad already.
TEST_F(Match, BindingPadsTakesTheNearestFreePlayer)
{
    // Each row changes one condition around player 5, who stands at distance 10; when he is passed
    // over, the slot must fall to player 6 at 20, and the keeper row puts player 0 nearer still at
    // 5.
    struct CASE {
        const char* what;
        int32_t flags; // of player 5, the nearest outfield player
        bool injured; // player 5
        bool padded; // player 5 holds slot 4 first
        bool keeper; // the keeper stands nearer than anyone
        int32_t expect; // the player slot 2 binds
    };
    static constexpr CASE CASES[] = {
        {"nearest", 0, false, false, false, 5},
        {"injured is no bar", 0, true, false, false, 5},
        {"the keeper is no bar", 0, false, false, true, 0},
        {"a pad already", 0, false, true, false, 6},
        {"down", PF::down, false, false, false, 6},
        {"off the pitch", PF::offpitch, false, false, false, 6},
    };
    for (const CASE& c : CASES) {
        SCOPED_TRACE(c.what);
        TESTHOST::start(1);
        ballstate.pos = {0, 0, 0};
        matchplayers[5].mover.pos = {10, 0, 0};
        matchplayers[6].mover.pos = {20, 0, 0};
        if (c.keeper)
            matchplayers[0].mover.pos = {5, 0, 0};
        if (c.injured)
            matchplayers[5].attrs[PS_DISCIPLINE] |= 1;
        if (c.padded) {
            MATCH_bindpad(4, 0, 1, 0, 0);
            ASSERT_EQ(padslots[4].player, &matchplayers[5]);
        }
        matchplayers[5].flags |= c.flags;
        MATCH_bindpad(2, 0, 1, 0, 0);
        EXPECT_EQ(padslots[2].player, &matchplayers[c.expect]);
        EXPECT_EQ(matchplayers[c.expect].pad, &padslots[2]);
        EXPECT_EQ(matchteams[0].humans, c.padded ? 2 : 1);
        // The injury bit is taken off by hand, so that the cases after this one do not depend on
        // the next start clearing it.
        matchplayers[5].attrs[PS_DISCIPLINE] &= ~1;
    }
}

TEST_F(Match, PadWordsAreReadOncePerStepForBoundSlots)
{
    TESTHOST::start(1);
    MATCH_bindpad(4, 1, 1, 0, 0);
    // The word mixes a button with a direction bit; the step splits them, so pressed holds 0x10
    // alone and the direction appears as dir 1.
    TESTHOST::buttons[4] = 0x10 | PAD_PLUSX;
    TESTHOST::buttons[5] = 0x20;
    TESTHOST::tick();
    EXPECT_EQ(padslots[4].pressed, 0x10);
    EXPECT_EQ(padslots[4].dir, 1);
    EXPECT_EQ(padslots[4].hold, 2);
    EXPECT_EQ(padslots[5].buttons, 0); // unbound: never read
}

TEST_F(Match, CrowdLevel)
{
    TESTHOST::start(1);
    // Phase 0: the level climbs one unit a step to 20.
    for (int i = 0; i < 25; ++i)
        TESTHOST::tick();
    EXPECT_EQ(matchstate.crowdlevel, 20);
    EXPECT_EQ(matchstate.crowdramp, 180);
    // In play with the ball deep in a half: target (|z| x 120 / halflength).
    MATCH_setphase(PHASE_INPLAY, 0);
    SIMPOINT deep{0, 0, pitch.halflength / 2};
    BALL_setpos(&deep, 0);
    TESTHOST::tick();
    // Half way into the half gives 120 / 2 = 60. The level itself is only 21, having climbed one
    // unit from 20 in one tick.
    EXPECT_EQ(matchstate.crowdtarget, 60);
    EXPECT_EQ(matchstate.crowdramp, 60);
    EXPECT_EQ(matchstate.crowdlevel, 21);
    // The toucher attacks that half: +20; a goalkeeper holding it halves it.
    BALL_settoucher(matchteams[0].players[4]);
    TESTHOST::tick();
    EXPECT_EQ(matchstate.crowdtarget, 80);
    matchstate.flags |= MS::keeperball;
    TESTHOST::tick();
    EXPECT_EQ(matchstate.crowdtarget, 40);
    // A falling level steps one unit every ramp / gap ticks.
    matchstate.flags &= ~MS::keeperball;
    matchstate.crowdlevel = 100;
    matchstate.crowdtimer = 0;
    MATCH_setphase(14, 0); // target 20, ramp 420: 420 / 80 = 5 ticks
    int steps = 0;
    // Bounded at 10, so that a level that never falls fails the check below instead of hanging the
    // run.
    while (matchstate.crowdlevel == 100 && steps < 10)
        TESTHOST::tick(), ++steps;
    EXPECT_EQ(steps, 3); // 2, 4, then 6 > 5
    MATCH_setphase(13, 0);
    TESTHOST::tick();
    // The loop ended with the level one below 100, and one rising step in phase 13 brings it back.
    EXPECT_EQ(matchstate.crowdlevel, 100);
}

TEST_F(Match, SetPhaseAndResetPlay)
{
    TESTHOST::start(1);
    matchplayers[3].flags |= PF::restartsetup;
    matchplayers[15].flags |= PF::restartsetup;
    matchteams[1].end = 1;
    MATCH_setphase(5, 1);
    EXPECT_EQ(matchstate.prevphase, 0);
    EXPECT_EQ(matchstate.restartteam, 1);
    // restartend is the end of the restarting team, which is why team 1 was given end 1 above.
    EXPECT_EQ(matchstate.restartend, 1);
    EXPECT_TRUE(matchplayers[3].flags & PF::restartsetup);
    MATCH_setphase(PHASE_INPLAY, 7); // a team of 2 or more is team 0
    EXPECT_EQ(matchstate.restartteam, 0);
    EXPECT_EQ(matchstate.prevphase, 5);
    EXPECT_FALSE(matchplayers[3].flags & PF::restartsetup);
    EXPECT_FALSE(matchplayers[15].flags & PF::restartsetup);

    matchstate.flags = 0xFFFF;
    matchstate.owner = &matchplayers[2];
    matchstate.kicker = &matchplayers[2];
    SIMPOINT away{100, 0, 200};
    BALL_setpos(&away, 0);
    MATCH_resetplay();
    // From 0xFFFF the reset drops the bits 0x09ED and leaves the others standing.
    EXPECT_EQ(matchstate.flags, 0xF612);
    EXPECT_EQ(matchstate.owner, nullptr);
    EXPECT_EQ(matchstate.kicker, nullptr);
    // The ball was at z 200 and is at 0 now, so the arc's first point was taken from the ball
    // before it was put back.
    EXPECT_EQ(setpieceaim.arcpoints[0].z, 200);
    EXPECT_EQ(ballstate.pos.z, 0);
    EXPECT_EQ(kickrequest.done, 1);
    EXPECT_EQ(kickrequest.kind, 2);
}

TEST_F(Match, FocusFollowsTheOwnerOnlyInPlayAndLow)
{
    TESTHOST::start(1);
    MATCH_setphase(PHASE_INPLAY, 0);
    matchstate.owner = &matchplayers[7];
    TESTHOST::tick();
    EXPECT_EQ(matchstate.focus, &matchplayers[7].mover.pos);
    EXPECT_EQ(matchstate.lastowner, &matchplayers[7]);
    EXPECT_EQ(matchstate.possteam, 0);
    SIMPOINT high{0, 200, 0};
    BALL_setpos(&high, 1);
    TESTHOST::tick();
    EXPECT_EQ(matchstate.focus, &ballstate.pos);
    MATCH_setphase(2, 0);
    // Player 1 is neither the owner set above nor the ball, so finding him still in focus shows
    // that a tick outside play leaves the pointer alone.
    matchstate.focus = &matchplayers[1].mover.pos;
    TESTHOST::tick();
    EXPECT_EQ(matchstate.focus, &matchplayers[1].mover.pos);
}

// A match with a kick that meets the post (a random heading), a bound pad and
// the event log, ticked for ten seconds of play.
std::vector<uint64_t> scenario(int32_t seed)
{
    TESTHOST::start(seed);
    MATCH_setphase(PHASE_INPLAY, 0);
    // The keeper stands aside (state 14 does nothing), so the shot meets the post.
    MATCHPLAYER* k = TEAM_getkeeper(&matchteams[1]);
    const SIMPOINT aside{1500, 0, 2800};
    PLAYER_place(k, &aside, 0);
    PLAYER_setstate(k, PS::idle, 0, 0);
    MATCH_bindpad(0, 0, 1, 0, 0);
    SIMPOINT from{-150, 0, 2600};
    BALL_setpos(&from, 0);
    // With a half length of 3120 and a goal of 416, the line from (-150, 2600) along (-66, 600)
    // crosses the goal line at x = -150 - 66 x 520 / 600, about -207, right by the post at -208.
    KICKVECTOR v{SIMMATH_octdistance(-66, 600), -66, 600, 0};
    BALL_kick(matchteams[0].players[10], &v, 40, 0, 3);
    std::vector<uint64_t> hashes;
    for (int i = 0; i < 300; ++i) {
        TESTHOST::buttons[0] = (i / 20) & 1 ? 0x10 | PAD_MINUSZ : 0;
        if (i == 100)
            COMM_logplayerevent(matchteams[0].players[2], PLAYEREVENT_SHOTAIMED, nullptr);
        TESTHOST::tick();
        // One hash per tick, so that two runs that part for a while cannot pass by ending alike.
        hashes.push_back(TESTHOST::hash());
    }
    return hashes;
}

TEST_F(Match, SameSeedSameTicks)
{
    std::vector<uint64_t> a = scenario(9);
    int posts = TESTHOST::count(5);
    std::vector<uint64_t> b = scenario(9);
    EXPECT_EQ(a, b);
    EXPECT_GT(posts, 0) << "the scenario should meet the frame";
    // Only the low 7 bits of the seed count.
    EXPECT_EQ(scenario(9 + 128), a);
    // 137 and 9 agree in the low 7 bits and give the same run, while 10 must not, which shows that
    // the hash does see the seed.
    EXPECT_NE(scenario(10), a);
}

} // namespace

} // namespace kova
