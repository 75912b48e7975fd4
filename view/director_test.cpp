// The director against recording hooks: camera requests and panel posts per
// event and restart kind, how long each event holds the engine, the goal's
// hold, highlight and replay, and the replay camera.
#include "view/director.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "engine/match.h"
#include "view/camera.h"
#include "view/playback.h"
#include "view/view.h"
#include "services/matchsetup.h"
#include "services/options.h"

namespace kova {
namespace {

std::vector<int32_t> posts;
int32_t sequence = 1; // 0 running, 1 ended, 2 skipped
int32_t words[3];
int32_t fastmoves = 0, quits = 0;

struct Director : ::testing::Test {
    void SetUp() override
    {
        MATCH_setpitch(0);
        matchstate = {};
        matchclock = {};
        matchsetup.gametype = 0;
        matchteams[0].humans = 1;
        matchteams[1].humans = 0;
        OPTIONS_setraw(8, 1);
        posts.clear();
        sequence = 1;
        words[0] = words[1] = words[2] = 0;
        fastmoves = quits = 0;
        DIRECTOR_resethooks(); // again here: some tests call SetUp once per case
        DIRECTOR_hooks.HUD_post = [](int32_t kind) { posts.push_back(kind); };
        DIRECTOR_hooks.MATCHLOOP_startsequence = [] { sequence = 0; };
        DIRECTOR_hooks.MATCHLOOP_endsequence = [] { sequence = 1; };
        DIRECTOR_hooks.MATCHLOOP_sequenceended = [] { return sequence; };
        DIRECTOR_hooks.MATCHLOOP_requestfastmove = [] { ++fastmoves; };
        DIRECTOR_hooks.MATCHLOOP_quit = [] { ++quits; };
        DIRECTOR_hooks.replayrequest = &words[0];
        DIRECTOR_hooks.replayend = &words[1];
        DIRECTOR_hooks.hotkeyslocked = &words[2];
        VIEW_hooks.PAL_fadeout = [] {};
        VIEW_hooks.PAL_fadein = [] {};
        directorstate.running = {};
        directorstate.openingasked = 0;
        CAMERA_init(0, 0);
    }
    // The camera requests waiting, as (mode, value, delay).
    std::vector<std::array<int32_t, 3>> requests()
    {
        std::vector<std::array<int32_t, 3>> out;
        for (int32_t i = 0; i < camerastate.requests.count; ++i) {
            const auto& e = camerastate.requests.entry[i];
            out.push_back({e.mode, e.value, e.delay});
        }
        camerastate.requests.count = 0;
        return out;
    }
    // Ticks the engine waits on the event.
    int32_t held(PRESEVENT event, int32_t limit = 5000)
    {
        int32_t n = 0;
        while (DIRECTOR_tick(event) && n < limit) {
            ++matchclock.ticks;
            ++n;
        }
        return n;
    }
};

using REQ = std::vector<std::array<int32_t, 3>>;

TEST_F(Director, RestartsFrameTheirKindForHumansAndComputers)
{
    struct Case {
        int32_t kind, team;
        REQ want;
        std::vector<int32_t> posted;
    };
    const std::vector<Case> cases = {
        {0, 0, {{0, 1, 0}}, {1}},
        {1, 0, {{12, 0, 100}}, {}},
        {1, 1, {{20, 0, 100}}, {}},
        {2, 0, {{11, 0, 100}}, {}},
        {2, 1, {{21, 0, 100}}, {}},
        {3, 0, {{9, 0, 100}}, {}},
        {3, 1, {}, {}},
        {4, 0, {{13, 0, 100}}, {}},
        {5, 1, {{29, 1, 50}}, {}},
        {6, 0, {{13, 1, 0}}, {}},
        {7, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        matchstate.restart = c.kind;
        matchstate.restartteam = c.team;
        DIRECTOR_raise(PRESEVENT_PLACEBALL);
        EXPECT_EQ(requests(), c.want) << "kind " << c.kind << " team " << c.team;
        EXPECT_EQ(posts, c.posted) << "kind " << c.kind;
        EXPECT_EQ(directorstate.refreshpending, 1);
    }
}

TEST_F(Director, EventsPostAndHoldTheEngineAsLongAsTheySay)
{
    struct Case {
        PRESEVENT event;
        std::vector<int32_t> posted;
        int32_t ticks;
    };
    for (Case c :
         {Case{PRESEVENT_FOULRESTART, {3}, 12}, Case{PRESEVENT_FOUL, {}, 120}, Case{PRESEVENT_CARD, {7}, 180},
          Case{PRESEVENT_OFFSIDE, {14}, 12}, Case{PRESEVENT_SUBLEAVES, {5}, 12}, Case{PRESEVENT_SUBENTERS, {6}, 12},
          Case{PRESEVENT_INJURY, {28}, 0}, Case{PRESEVENT_KICKOFF, {}, 420}, Case{PRESEVENT_TIMEUP, {}, 0}}) {
        SetUp();
        DIRECTOR_raise(c.event);
        EXPECT_EQ(posts, c.posted) << "event " << c.event;
        EXPECT_EQ(held(c.event), c.ticks) << "event " << c.event;
    }
    // A kick-off after the opening sequence was asked for holds up to 600
    // ticks, whatever this machine's camera made of it (linked machines must
    // hold alike): running it, or refusing it under the fixed camera.
    for (int32_t fixed : {0, 1}) {
        SetUp();
        if (fixed)
            camerastate.chosenmode = 7;
        DIRECTOR_raise(PRESEVENT_KICKOFF);
        camerastate.mode = fixed ? 7 : 15;
        matchstate.restart = 0;
        DIRECTOR_raise(PRESEVENT_PLACEBALL);
        EXPECT_EQ(held(PRESEVENT_PLACEBALL), 600) << "fixed camera " << fixed;
    }
    // The kick-off after a goal asked for none: the usual short hold.
    SetUp();
    camerastate.mode = 15;
    matchstate.restart = 0;
    DIRECTOR_raise(PRESEVENT_PLACEBALL);
    EXPECT_EQ(held(PRESEVENT_PLACEBALL), 12);
    // A penalty taker: the shoot-out's panel, else 29, nothing in practice.
    matchclock.periodkind = PERIOD_SHOOTOUT;
    posts.clear();
    DIRECTOR_raise(PRESEVENT_PENALTYTAKER);
    matchclock.periodkind = PERIOD_FIRSTHALF;
    DIRECTOR_raise(PRESEVENT_PENALTYTAKER);
    matchsetup.gametype = 4;
    DIRECTOR_raise(PRESEVENT_PENALTYTAKER);
    EXPECT_EQ(posts, (std::vector<int32_t>{10, 29}));
}

TEST_F(Director, AComputerSetPieceGetsNoCameraButThePanelPosts)
{
    matchstate.phase = 5;
    matchstate.restartteam = 1;
    DIRECTOR_raise(PRESEVENT_SETPIECE);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(posts, (std::vector<int32_t>{29}));
    matchstate.restartteam = 0;
    DIRECTOR_raise(PRESEVENT_SETPIECE);
    EXPECT_EQ(requests(), (REQ{{10, 1, 0}}));
    EXPECT_EQ(directorstate.setpiecekind, 5);
    DIRECTOR_raise(PRESEVENT_SETPIECEHANDOVER);
    EXPECT_EQ(directorstate.setpiecepoint, 1);
    EXPECT_EQ(requests(), (REQ{{28, 0, 0}}));
}

TEST_F(Director, WithoutReplaysAGoalHoldsTenSecondsOfCelebration)
{
    OPTIONS_setraw(8, 0);
    DIRECTOR_raise(PRESEVENT_GOAL);
    EXPECT_EQ(posts, (std::vector<int32_t>{12}));
    EXPECT_EQ(requests(), (REQ{{5, 0, 100}}));
    int32_t n = held(PRESEVENT_GOAL);
    EXPECT_EQ(n, 600);
    EXPECT_EQ(directorstate.goalstored, 1);
    EXPECT_GE(fastmoves, 1);
}

TEST_F(Director, AGoalInAShootOutPostsItsPanelAndNeverReplays)
{
    matchclock.periodkind = PERIOD_SHOOTOUT;
    DIRECTOR_raise(PRESEVENT_GOAL);
    EXPECT_EQ(posts, (std::vector<int32_t>{20}));
    EXPECT_EQ(held(PRESEVENT_GOAL), 600);
    EXPECT_EQ(words[0], 0); // no replay asked for
}

TEST_F(Director, ASkippedCelebrationGetsNoReplay)
{
    directorstate.replaysource = &playbackstate.slots[0]; // as if a highlight was stored
    DIRECTOR_raise(PRESEVENT_GOAL);
    EXPECT_EQ(held(PRESEVENT_GOAL, 200), 200); // held, the sequence running
    sequence = 2; // the player skips
    int32_t n = held(PRESEVENT_GOAL);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(words[0], 0);
    EXPECT_GE(fastmoves, 1);
}

TEST_F(Director, TheReplayCameraIsNeverTheChosenOne)
{
    for (int32_t venue : {0, 3}) {
        MATCH_setpitch(venue);
        std::set<int32_t> used;
        seedrandom(7);
        for (int32_t chosenmode = 0; chosenmode < 8; ++chosenmode) {
            for (uint32_t draw = 0; draw < 40; ++draw) {
                CAMERA_init(chosenmode, venue);
                directorstate.replaystep = 1;
                ASSERT_EQ(DIRECTOR_runreplay(), 1);
                int32_t cam = CAMERA_getmode();
                EXPECT_NE(cam, chosenmode);
                EXPECT_EQ(words[0], 1);
                used.insert(cam);
                camerastate.requests.count = 0;
            }
        }
        std::string seen;
        for (int32_t m : used)
            seen += std::to_string(m) + " ";
        if (venue == 3)
            EXPECT_EQ(used, (std::set<int32_t>{0, 2, 6})) << seen;
        else
            EXPECT_EQ(used.size(), 8u) << seen;
    }
}

TEST_F(Director, TheReplayRunsItsStepsAndADemoEndsWhenItIsSkipped)
{
    // The replay's syncs wait on the clock even without a link.
    memtestinit();
    inittimer(1000);
    timerhz = 100;
    platform_startinterrupts();
    matchsetup.gametype = 5;
    CAMERA_init(3, 0);
    directorstate.replaystep = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DIRECTOR_runreplay(), 1);
    EXPECT_EQ(directorstate.replaystep, 5);
    EXPECT_EQ(DIRECTOR_runreplay(), 1); // plays while replayend is 0
    EXPECT_EQ(directorstate.replaystep, 5);
    words[1] = 2; // skipped
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(DIRECTOR_runreplay(), 1);
    EXPECT_EQ(CAMERA_getmode(), 3); // the chosen mode is back
    EXPECT_EQ(DIRECTOR_runreplay(), 0);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(DIRECTOR_runreplay(), 0); // finished
    platform_stopinterrupts();
    restoretimer();
}

TEST_F(Director, AQueuedHighlightComesDueOrIsReplaced)
{
    DIRECTOR_queuehighlight(30, 1, 250);
    for (int i = 0; i < 10; ++i)
        DIRECTOR_tickhighlight();
    DIRECTOR_queuehighlight(25, 5, 250);
    EXPECT_EQ(directorstate.pending.countdown, 25);
    for (int i = 0; i < 25; ++i)
        DIRECTOR_tickhighlight();
    EXPECT_EQ(directorstate.pending.countdown, 0);
    EXPECT_EQ(directorstate.pending.importance, 5);
    DIRECTOR_resethighlight();
    EXPECT_EQ(directorstate.pending.frames, 250);
}

// The engine never waits on a sent-off player's exit: its handler ends by
// itself, a step at a time, 360 ticks after the event, and a second
// sending-off starts its time again.
TEST_F(Director, ASendingOffEndsItsPresentationUnasked)
{
    auto steps = [](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            matchclock.ticks += 2; // a simulation step
            DIRECTOR_tickhighlight();
        }
    };
    DIRECTOR_raise(PRESEVENT_SENTOFF);
    EXPECT_EQ(posts, std::vector<int32_t>{8});
    steps(179);
    EXPECT_NE(directorstate.running[7], nullptr);
    DIRECTOR_raise(PRESEVENT_SENTOFF);
    steps(179);
    EXPECT_NE(directorstate.running[7], nullptr);
    steps(1);
    EXPECT_EQ(directorstate.running[7], nullptr);
    EXPECT_EQ(DIRECTOR_tick(PRESEVENT_SENTOFF), 0);
}

// The trophy ceremony flies the scripted camera from the leader's first step
// on, whatever the camera showed before (a shoot-out's goal camera): the
// raise that ends his step 0 finds him in step 1 with no tick of it run.
TEST_F(Director, TheCeremonyFliesItsScriptedShotsFromItsFirstStep)
{
    struct Step {
        int32_t arg, ticks; // the leader's step and the ticks in it
        SIMPOINT eye;
        int32_t fov, speed;
        REQ want;
    };
    for (int32_t venue : {int32_t(0), int32_t(VENUE_INDOOR)}) {
        MATCH_setpitch(venue);
        const int32_t W = pitch.halfwidth, L = pitch.halflength;
        const std::vector<Step> steps = venue == VENUE_INDOOR
            ? std::vector<Step>{{1, 0, {0, 480, 960}, 50, 3, {{30, 1, 0}}},
                                {1, 2, {0, 480, 960}, 40, 4, {}},
                                {2, 0, {-W, 800, L}, 70, 1, {}},
                                {3, 2, {-W, 240, -L}, 50, 3, {}}}
            : std::vector<Step>{{1, 0, {0, 160, 0}, 60, 2, {{30, 1, 0}}},
                                {1, 2, {0, 1520, L}, 60, 2, {}},
                                {2, 2, {0, 1520, 3040}, 40, 3, {}},
                                {3, 2, {320 - W, 760, -(L + 320)}, 40, 2, {}},
                                {4, 2, {W, 96, 384 - L}, 50, 1, {}}};
        SetUp();
        MATCH_setpitch(venue);
        pitch.venue = venue;
        matchstate.resultside = 0;
        MATCHPLAYER& leader = matchplayers[0];
        leader = {};
        leader.team = &matchteams[0];
        matchteams[0].leader = &leader;
        directorstate.ceremonystep = 3; // what a ceremony of an earlier match left
        camerastate.mode = 13; // the shoot-out's goal camera
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "venue " << venue << " step " << s.arg << " ticks " << s.ticks);
            leader.statearg = s.arg;
            leader.stateticks = s.ticks;
            DIRECTOR_raise(PRESEVENT_CEREMONY);
            EXPECT_EQ(camerastate.scripteye.x, s.eye.x);
            EXPECT_EQ(camerastate.scripteye.y, s.eye.y);
            EXPECT_EQ(camerastate.scripteye.z, s.eye.z);
            EXPECT_EQ(camerastate.defaultfov, s.fov);
            EXPECT_EQ(camerastate.scriptspeed, s.speed);
            const REQ want = s.want;
            if (!want.empty()) {
                EXPECT_EQ(requests(), want);
                camerastate.requests.entry[0] = {30, 1, 0};
                camerastate.requests.count = 1;
                CAMERA_update(2);
            } else {
                EXPECT_EQ(requests(), REQ{});
            }
            EXPECT_EQ(camerastate.mode, 30);
            ++matchclock.ticks;
        }
    }
}

} // namespace
} // namespace kova
