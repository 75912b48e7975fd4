// The replay deck over a recorded ring: camera rows, button transitions, the
// bar's range, and an empty ring.
#include "session/pausereplay.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "link/fakenet.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "engine/referee.h"
#include "session/controls.h"
#include "session/pause.h"
#include "view/camera.h"
#include "view/director.h"
#include "view/playback.h"
#include "view/replay.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

// Feeds each result of PAUSE_nextreplaycamera back in as the next row, once with the indoor filter
// and once without, and checks that both walks come back to row 0.
TEST(ReplayCameras, TheIndoorArenaCyclesFourRowsAndOutdoorsAllTen)
{
    std::vector<int32_t> seen;
    int32_t r = 0;
    for (int i = 0; i < 5; ++i)
        seen.push_back(r = PAUSE_nextreplaycamera(r, 1));
    // From row 0 the indoor walk skips 1, then 3 to 5, and after 7 it skips 8 and 9 to wrap to 0.
    // The fifth step gives 2 again, which shows that the cycle has closed.
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 6, 7, 0, 2}));
    r = 0;
    for (int i = 1; i <= 10; ++i) {
        r = PAUSE_nextreplaycamera(r, 0);
        // i % 10 is the row itself up to 9; the tenth step goes from row 9 back to 0.
        EXPECT_EQ(r, i % 10);
    }
    // Every indoor row is one the table allows indoors.
    for (int32_t row = 0; row < REPLAYCAMERA_ROWS; ++row)
        EXPECT_TRUE(PAUSE_replaycameras[size_t(PAUSE_nextreplaycamera(row, 1))].indoors);
    // Ties REPLAYCAMERA_FREE to the table: if rows are moved, the constant must still point at the
    // row with mode 16, which the camera button and steering tests below expect.
    EXPECT_EQ(PAUSE_replaycameras[REPLAYCAMERA_FREE].mode, 16);
}

// Fixture for the deck's logic without menu input: a view over the test disc, two teams of eleven
// and an initialised replay ring. Tests fill the ring with record and then call the PAUSE_replay
// functions directly.
class ReplayDeck : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        std::string disc = svcdiscdir();
        // GTEST_SKIP only returns from this SetUp, so a derived fixture has to ask IsSkipped
        // before it goes on with its own setup.
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        VIEWHOST_start(VIEWSETUP{});
        MATCH_setpitch(1);
        for (int t = 0; t < 2; ++t) {
            matchteams[t].count = 11;
            for (int i = 0; i < 11; ++i) {
                // matchplayers is one flat array: team 0 takes entries 0 to 10 and team 1 takes 11
                // to 21.
                matchteams[t].players[size_t(i)] = &matchplayers[11 * t + i];
                matchplayers[11 * t + i].anim.motions = nullptr;
            }
        }
        referee.anim.motions = nullptr;
        REPLAY_init();
    }
    void TearDown() override
    {
        // googletest calls TearDown after a skip as well, so these calls can come without the
        // matching starts. The playback is stopped before the ring is freed, and the view goes
        // last.
        REPLAY_stopplay(-1);
        REPLAY_free();
        VIEWHOST_stop();
    }
    // Records n frames. Players and ball move 50 along x before each one, so neighbouring frames
    // hold different positions.
    void record(int n)
    {
        for (int i = 0; i < n; ++i) {
            for (auto& p : matchplayers)
                p.mover.pos.x += 50;
            ballstate.pos.x += 50;
            REPLAY_record();
        }
    }
    // Positions count from 0: the last one is replaystate.playcount, which makes playcount + 1
    // frames.
    static int32_t position() { return playbackstate.playposition; }
};

TEST_F(ReplayDeck, StartingWindsBackAndSharesTheBarOverTheFrames)
{
    record(68);
    PAUSE_replaystart(3);
    const PAUSEREPLAYSTATE& s = PAUSE_replay;
    ASSERT_EQ(s.frames, replaystate.playcount + 1);
    EXPECT_EQ(playbackstate.owner, 3);
    EXPECT_EQ(position(), 0);
    // The share is a whole-number division in 16.16 pixels: the full bar is 67 << 16 = 4390912, so
    // 68 frames, for instance, give 64572 each with 16 left over.
    EXPECT_EQ(s.perframe, PAUSEREPLAY_BARFULL / s.frames);
    EXPECT_EQ(s.progress, 0);
    EXPECT_EQ(s.state, PAUSEREPLAY_STOPPED);
}

TEST_F(ReplayDeck, ButtonsMoveThePlaybackBetweenItsStates)
{
    record(40);
    PAUSE_replaystart(0);
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    struct Case {
        int32_t from, button, state, speed, direction;
    };
    // A row holds the state before, the button, then the state, speed and direction after. A
    // second press of rewind or fast forward returns to normal play. Rewind and fast forward from
    // stopped are not in the table, as they jump to an end instead; the next test covers them.
    const Case cases[] = {
        {PAUSEREPLAY_STOPPED, PAUSEREPLAY_PLAY, PAUSEREPLAY_PLAYING, 1, 0},
        {PAUSEREPLAY_PLAYING, PAUSEREPLAY_PLAY, PAUSEREPLAY_STOPPED, 1, 0},
        {PAUSEREPLAY_FAST, PAUSEREPLAY_PLAY, PAUSEREPLAY_STOPPED, 1, 0},
        {PAUSEREPLAY_PLAYING, PAUSEREPLAY_REWIND, PAUSEREPLAY_REWINDING, 2, 1},
        {PAUSEREPLAY_FAST, PAUSEREPLAY_REWIND, PAUSEREPLAY_REWINDING, 2, 1},
        {PAUSEREPLAY_REWINDING, PAUSEREPLAY_REWIND, PAUSEREPLAY_PLAYING, 1, 0},
        {PAUSEREPLAY_PLAYING, PAUSEREPLAY_FASTFORWARD, PAUSEREPLAY_FAST, 2, 0},
        {PAUSEREPLAY_FAST, PAUSEREPLAY_FASTFORWARD, PAUSEREPLAY_PLAYING, 1, 0},
        {PAUSEREPLAY_REWINDING, PAUSEREPLAY_FASTFORWARD, PAUSEREPLAY_FAST, 2, 0},
    };
    for (const Case& c : cases) {
        s.state = c.from;
        // The fields are written directly, so speed and direction have to be made to agree with
        // the state: speed 2 for fast and rewinding, direction 1 for rewinding alone.
        s.speed = c.from == PAUSEREPLAY_PLAYING || c.from == PAUSEREPLAY_STOPPED ? 1 : 2;
        s.direction = c.from == PAUSEREPLAY_REWINDING;
        // The playing rows start paused, so the row from playing to stopped proves that stopping
        // clears the pause; the fast row starts unpaused and could not show it.
        s.paused = c.from == PAUSEREPLAY_PLAYING;
        PAUSE_replaybutton(c.button);
        EXPECT_EQ(s.state, c.state) << c.from << " " << c.button;
        EXPECT_EQ(s.speed, c.speed) << c.from << " " << c.button;
        EXPECT_EQ(s.direction, c.direction) << c.from << " " << c.button;
        if (c.state == PAUSEREPLAY_STOPPED) {
            EXPECT_EQ(s.paused, 0);
        }
    }
    // Pause toggles only while the playback runs.
    s.state = PAUSEREPLAY_STOPPED;
    s.paused = 0;
    PAUSE_replaybutton(PAUSEREPLAY_PAUSE);
    EXPECT_EQ(s.paused, 0);
    s.state = PAUSEREPLAY_PLAYING;
    PAUSE_replaybutton(PAUSEREPLAY_PAUSE);
    EXPECT_EQ(s.paused, 1);
    int32_t at = position();
    PAUSE_replayadvance(); // paused: nothing moves
    EXPECT_EQ(position(), at);
    PAUSE_replaybutton(PAUSEREPLAY_PAUSE);
    EXPECT_EQ(s.paused, 0);
}

TEST_F(ReplayDeck, StoppedJumpsToTheEndsAndStepsStopAPlaybackFirst)
{
    record(30);
    PAUSE_replaystart(0);
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    PAUSE_replaybutton(PAUSEREPLAY_FASTFORWARD);
    EXPECT_EQ(s.state, PAUSEREPLAY_STOPPED);
    EXPECT_EQ(position(), replaystate.playcount);
    // The jump fills the bar outright instead of adding shares. With 30 frames a share is 146363,
    // and the 29 steps to the last position would add up to only 64 whole pixels.
    EXPECT_EQ(PAUSE_replaybarwidth(), 67);
    PAUSE_replaybutton(PAUSEREPLAY_STEPFORWARD); // at the end: the bar stays full
    EXPECT_EQ(PAUSE_replaybarwidth(), 67);
    PAUSE_replaybutton(PAUSEREPLAY_REWIND);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(s.progress, 0);
    PAUSE_replaybutton(PAUSEREPLAY_STEPBACK); // at the start: the bar stays empty
    EXPECT_EQ(s.progress, 0);

    PAUSE_replaybutton(PAUSEREPLAY_PLAY);
    PAUSE_replayadvance();
    PAUSE_replayadvance();
    // Play itself moves nothing; the two ticks move one frame each at speed 1, and the bar grows
    // by one share a frame.
    EXPECT_EQ(position(), 2);
    EXPECT_EQ(s.progress, 2 * s.perframe);
    PAUSE_replaybutton(PAUSEREPLAY_STEPFORWARD);
    EXPECT_EQ(s.state, PAUSEREPLAY_STOPPED);
    // One press does both: it ends the running playback and moves a single frame on, from 2 to 3.
    EXPECT_EQ(position(), 3);
    EXPECT_EQ(s.progress, 3 * s.perframe);
    PAUSE_replayadvance(); // stopped: stands still
    EXPECT_EQ(position(), 3);
}

TEST_F(ReplayDeck, TheBarStaysInRangeWhateverThePlaybackDoes)
{
    record(25);
    PAUSE_replaystart(0);
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    const int32_t script[] = {PAUSEREPLAY_PLAY, PAUSEREPLAY_FASTFORWARD, PAUSEREPLAY_REWIND, PAUSEREPLAY_REWIND,
                              PAUSEREPLAY_FASTFORWARD};
    for (int32_t b : script) {
        PAUSE_replaybutton(b);
        // Forty ticks outlast the 25 recorded frames even at one frame a tick, so the playback has
        // time to reach an end and go on ticking against it.
        for (int i = 0; i < 40; ++i) {
            PAUSE_replayadvance();
            ASSERT_GE(s.progress, 0);
            ASSERT_LE(s.progress, PAUSEREPLAY_BARFULL);
            ASSERT_GE(PAUSE_replaybarwidth(), 0);
            ASSERT_LE(PAUSE_replaybarwidth(), 67);
        }
    }
    // After running fast to the end the bar is (nearly) full, after rewinding empty.
    EXPECT_GE(PAUSE_replaybarwidth(), 64);
    PAUSE_replaybutton(PAUSEREPLAY_REWIND);
    for (int i = 0; i < 40; ++i)
        PAUSE_replayadvance();
    EXPECT_EQ(PAUSE_replaybarwidth(), 0);
}

TEST_F(ReplayDeck, NothingRecordedGivesAnEmptyBarAndNoPlayback)
{
    PAUSE_replaystart(0); // the ring holds no frame yet
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    EXPECT_EQ(s.frames, 0);
    // With no frames the share must stay 0 rather than come from a division by frames.
    EXPECT_EQ(s.perframe, 0);
    EXPECT_FALSE(REPLAY_isplaying());
    for (int32_t b : {PAUSEREPLAY_FASTFORWARD, PAUSEREPLAY_STEPFORWARD, PAUSEREPLAY_PLAY}) {
        PAUSE_replaybutton(b);
        PAUSE_replayadvance();
        // Fast forward from stopped fills the bar when there are frames; here the same press has
        // to leave it at 0.
        EXPECT_EQ(PAUSE_replaybarwidth(), 0) << b;
    }
}

TEST_F(ReplayDeck, ARunningPlaybackIsNotTakenOver)
{
    record(10);
    ASSERT_GT(REPLAY_startplay(nullptr, -1), 0); // the director's replay
    // A playback already running is left alone, and the deck gets the same zeros as from an empty
    // ring.
    PAUSE_replaystart(1);
    EXPECT_EQ(PAUSE_replay.frames, 0);
    EXPECT_EQ(PAUSE_replay.perframe, 0);
}

TEST_F(ReplayDeck, TheCameraButtonStepsTheRowAndAppliesItsMode)
{
    // No playback is started here: the camera button needs none. Outdoors row 7 goes to 8; once
    // the venue is indoor, the step from 8 passes 9 and wraps to 0, and the next passes 1 to reach
    // 2.
    PAUSE_replay.camerarow = 7;
    PAUSE_replaybutton(PAUSEREPLAY_CAMERA);
    EXPECT_EQ(PAUSE_replay.camerarow, 8);
    EXPECT_EQ(camerastate.chosenmode, 16);
    pitch.venue = VENUE_INDOOR;
    PAUSE_replaybutton(PAUSEREPLAY_CAMERA);
    EXPECT_EQ(PAUSE_replay.camerarow, 0);
    PAUSE_replaybutton(PAUSEREPLAY_CAMERA);
    EXPECT_EQ(PAUSE_replay.camerarow, 2);
    EXPECT_EQ(camerastate.chosenmode, 2);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// The owner's menu events, one a tick: the word, the pointer and the mouse.
struct SCRIPTEVENT {
    // The pointer rests at the middle of the 640 by 480 screen unless an event says otherwise, the
    // point from which the free camera's steering is measured.
    int32_t word, x = 320, y = 240, buttons = 0;
};
std::deque<SCRIPTEVENT> script;
int32_t keydevice = -1; // the machine whose open-menu key is down
int32_t hudhidden = 0, hudrestored = 0;
std::vector<int32_t> effects;

// Stands in for the menu's event source and hands out one queued event a call. With the queue
// empty it returns 0 and sets only the word, leaving the other three outputs as they were.
int32_t scripted(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3)
{
    if (script.empty()) {
        *w0 = 0;
        return 0;
    }
    const SCRIPTEVENT e = script.front();
    script.pop_front();
    *w0 = e.word, *w1 = e.x, *w2 = e.y, *w3 = e.buttons;
    return 1;
}
// Answers command 2 alone, with the machine in keydevice; other commands, or a keydevice of -1,
// report no key.
int32_t menukey(int32_t command, int32_t* device)
{
    *device = command == 2 ? keydevice : -1;
    return *device >= 0;
}
int32_t effect(SFX n)
{
    effects.push_back(n);
    return 0;
}

// Fixture for the whole screen: real PAUSE_tick calls fed from the script queue, with sounds, the
// menu key and the HUD calls caught by the hooks above.
class ReplayScreen : public ReplayDeck {
protected:
    void SetUp() override
    {
        ReplayDeck::SetUp();
        if (IsSkipped())
            return;
        // The link's waits run on a clock that ticks with the system tasks.
        inittimer(100);
        kova::ticks = libticks = 1000000;
        for (auto& t : systemtasksubs)
            t = SYSTASK{};
        addsystemtask(fakeclocktask, 0, 0);
        FEUI_initzones();
        CONTROLS_reset();
        // The hooks are put back to their defaults first and replaced afterwards; the other way
        // round the reset would drop the replacements.
        PAUSE_clear();
        PAUSE_resethooks();
        MENU_resethooks();
        menuhooks.INPUT_takemenuevent = scripted;
        menuhooks.AUDIO_playsfx = effect;
        pausehooks.INPUT_testmenukey = menukey;
        DIRECTOR_resethooks();
        DIRECTOR_hooks.HUD_hide = [] { ++hudhidden; };
        DIRECTOR_hooks.HUD_restore = [] { ++hudrestored; };
        script.clear();
        effects.clear();
        keydevice = -1;
        hudhidden = hudrestored = 0;
        pausestate.owner = 0;
        // Mode 3 is the camera the tests expect back once the replay screen is left.
        CAMERA_setmode(3);
    }
    void TearDown() override
    {
        MENU_resethooks();
        DIRECTOR_resethooks();
        for (auto& t : systemtasksubs)
            t = SYSTASK{};
        FEUI_freezones();
        // The timer's stack lies in this test's memory.
        restoretimer();
        ReplayDeck::TearDown();
    }
    // Moves menuticks straight to PAUSE_SETTLETICKS, so that a test need not tick through the
    // settling time before its first event.
    static void open()
    {
        PAUSE_setscreen(PAUSESCREEN_REPLAY);
        pausestate.menuticks = PAUSE_SETTLETICKS;
    }
    // Pushes one event and ticks once before the next, so the queue holds no more than the event
    // of the current tick.
    static void run(std::initializer_list<SCRIPTEVENT> events)
    {
        for (const SCRIPTEVENT& e : events) {
            script.push_back(e);
            PAUSE_tick();
        }
    }
    // A press takes two ticks, the word and then an empty event, so a running playback also moves
    // on during it.
    static void press(int32_t word) { run({{word}, {0}}); }
};

TEST_F(ReplayScreen, WithNothingRecordedTheBarIsEmptyAndTheOwnersKeyLeaves)
{
    open();
    ASSERT_EQ(pausestate.screen, 11);
    EXPECT_EQ(hudhidden, 1);
    EXPECT_EQ(PAUSE_replaybarwidth(), 0);
    press(MENU_FIRE1); // play: nothing to play
    EXPECT_EQ(PAUSE_replaybarwidth(), 0);
    // The menu belongs to machine 0, so the key of machine 1 must not close the screen.
    keydevice = 1; // another machine's key
    run({{0}});
    EXPECT_EQ(pausestate.screen, 11);
    keydevice = 0;
    run({{0}});
    EXPECT_EQ(pausestate.screen, 1);
    EXPECT_EQ(hudrestored, 1);
    EXPECT_EQ(CAMERA_getmode(), 3);
}

TEST_F(ReplayScreen, KeysPressTheDeckButtons)
{
    record(60);
    open();
    const PAUSEREPLAYSTATE& s = PAUSE_replay;
    EXPECT_EQ(playbackstate.owner, 0);
    press(MENU_FIRE1); // the first fire plays
    EXPECT_EQ(s.state, PAUSEREPLAY_PLAYING);
    EXPECT_GT(playbackstate.playposition, 0);
    run({{MENU_UP}}); // fast forward, with the pressed sound
    EXPECT_EQ(s.state, PAUSEREPLAY_FAST);
    EXPECT_EQ(effects.back(), MENU_SFXPRESS);
    run({{0}, {MENU_DOWN}}); // rewinding
    EXPECT_EQ(s.state, PAUSEREPLAY_REWINDING);
    run({{0}});
    // Read after the release, since rewinding went on during that tick. The next tick must then
    // move by exactly one frame, where rewinding would take two.
    int32_t at = playbackstate.playposition;
    run({{MENU_LEFT}}); // a step back stops first
    EXPECT_EQ(s.state, PAUSEREPLAY_STOPPED);
    EXPECT_EQ(playbackstate.playposition, at - 1);
    run({{0}, {MENU_RIGHT}});
    EXPECT_EQ(playbackstate.playposition, at);
    press(MENU_FIRE2); // the second fire is the camera button
    EXPECT_EQ(s.camerarow, 1);
    EXPECT_EQ(pausestate.screen, 11);
}

TEST_F(ReplayScreen, LeavingRestoresTheCameraAndTheNextVisitKeepsTheRow)
{
    record(20);
    open();
    press(MENU_FIRE2);
    press(MENU_FIRE2);
    EXPECT_EQ(CAMERA_getmode(), 2);
    press(MENU_FIRE1);
    press(MENU_CANCEL); // cancel leaves, stopping the playback
    EXPECT_EQ(pausestate.screen, 1);
    EXPECT_FALSE(REPLAY_isplaying());
    EXPECT_EQ(CAMERA_getmode(), 3);
    // The row outlives the visit in pausestate, while the camera itself goes back to mode 3.
    EXPECT_EQ(pausestate.replaycamerarow, 2);
    EXPECT_EQ(menustate.freemode, 0);
    EXPECT_EQ(menustate.fire2selects, 1);
    EXPECT_EQ(menustate.mousecancel, 1);
    PAUSE_setscreen(PAUSESCREEN_REPLAY);
    EXPECT_EQ(PAUSE_replay.camerarow, 2);
    EXPECT_EQ(CAMERA_getmode(), 2);
}

TEST_F(ReplayScreen, TheExitButtonLeavesAndTheMouseSteersTheFreeCamera)
{
    record(20);
    // Set before the screen opens, because opening takes the row from pausestate and applies its
    // mode.
    pausestate.replaycamerarow = REPLAYCAMERA_FREE;
    open();
    EXPECT_EQ(CAMERA_getmode(), 16);
    camerastate.freeorbit = 1000;
    camerastate.freeradius = 1000;
    camerastate.freeelevation = 5000;
    camerastate.freefov = 60;
    // Left button below and right of the centre: turn and move out.
    run({{0, 400, 300, 1}, {0, 400, 300, 1}});
    // The pointer is 80 right of the centre, which turns the orbit by 32 a tick, or 0.4 a pixel;
    // being 60 below it adds 4 to the radius.
    EXPECT_EQ(camerastate.freeorbit, 1000 + 2 * 32);
    EXPECT_EQ(camerastate.freeradius, 1000 + 2 * 4);
    run({{0, 400, 300, 0}, {0, 200, 100, 2}}); // right button above: up, turned back
    // At 200 the pointer is 120 left of the centre: 120 * 0.4 = 48, now subtracted. The event
    // before it has no button down and must add nothing.
    EXPECT_EQ(camerastate.freeorbit, 1000 + 2 * 32 - 48);
    EXPECT_EQ(camerastate.freeelevation, 5000 + 16 * 4);
    run({{0, 200, 100, 0}, {0, 300, 100, 3}}); // both: zoom in
    EXPECT_EQ(camerastate.freefov, 59);
    run({{0, 300, 100, 0}});
    // The exit button, clicked.
    run({{0, 610, 460, 1}, {0, 610, 460, 0}});
    EXPECT_EQ(pausestate.screen, 1);
    EXPECT_EQ(pausestate.replaycamerarow, REPLAYCAMERA_FREE);
}

} // namespace
} // namespace kova
