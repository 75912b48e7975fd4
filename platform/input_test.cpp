#include "platform/input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/gameport.h"
#include "platform/keyboard.h"
#include "platform/linmem.h"
#include "platform/mouse.h"
#include "platform/padlib.h"
#include "platform/video.h"
#include "testkit/resets.h"

namespace kova {

namespace {

std::vector<uint8_t> seen;
void readerint9()
{
    seen.push_back(inp(0x60));
    outp(0x20, 0x20);
}

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform_setmemory(8u << 20, 600u << 10);
        seen.clear();
    }
};

TEST_F(Input, ScriptErrorsNameTheLine)
{
    struct CASE {
        const char* script;
        const char* error;
    } cases[] = {
        {"0 key a\nx key b", "line 2: bad time 'x'"},
        {"10 key a\n5 key b", "line 2: time goes back"},
        {"0 key nosuchkey", "line 1: unknown key 'nosuchkey'"},
        {"0 key a sideways", "line 1: down or up expected"},
        {"0 button 3 down", "line 1: bad event 'button 3 down'"},
        {"0 axis 0 0", "line 1: bad event 'axis 0 0'"},
        {"0 type \x01", "line 1: cannot type"},
        {"0 mouse 1 2 3", "line 1: unexpected '3'"},
        {"0", "line 1: no event"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_EQ(inputscript_load(c.script, &error), 0) << c.script;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(inputscript_load("# nothing\n\n0 key e0:48 # up\n+5 key 1c down\n+5 key enter up", &error), 1) << error;
    EXPECT_EQ(inputscript_pending(), 3);
    EXPECT_EQ(inputscript_loadfile("/nonexistent/script", &error), 0);
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(Input, ScriptPlaysOnItsOwnClock)
{
    keyboard_attach();
    platform_setvect(9, {readerint9, CODESELECTOR});
    ASSERT_EQ(inputscript_load("0 key up\n+10 key 1c down\n+10 key 1c up", nullptr), 1);
    inputscript_advance(0);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
    inputscript_advance(9);
    EXPECT_EQ(seen.size(), 4u);
    inputscript_advance(1);
    EXPECT_EQ(seen.back(), 0x1C);
    EXPECT_EQ(inputscript_time(), 10u);
    EXPECT_EQ(inputscript_pending(), 1);
    // Real time on a thread of its own.
    ASSERT_EQ(inputscript_load("5 key a\n+5 key b", nullptr), 1);
    inputscript_start();
    for (int i = 0; i < 2000 && inputscript_pending(); i++)
        platform_idle(), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    platform_idle();
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen.back(), 0x30 | 0x80);
}

// A pad plugged in at the script's start is there as the player starts, so
// a program that looks for its devices at once finds it.
TEST_F(Input, APadAtTheScriptsStartIsThereAtOnce)
{
    ASSERT_EQ(inputscript_load("0 pad 1 10\n0 pad 2 10\n+5000 pady 1 0", nullptr), 1);
    inputscript_start();
    // Both pads are plugged in as it returns; only the later move waits.
    const int pending = inputscript_pending();
    inputscript_stop();
    EXPECT_EQ(pending, 1);
}

int pointed = 0;
int pointat(int code, int* dx, int* dy)
{
    if (code != 7)
        return 0;
    pointed++;
    *dx = 30;
    *dy = -4;
    return 1;
}

// What the test main's resets leave for the next test: no script, no answer
// of the program's, and an attach that reads KOVA_INPUT as at start-up.
TEST_F(Input, AResetForgetsTheScriptAndTheNextAttachReadsKovaInputAgain)
{
    struct UNSET {
        ~UNSET() { unsetenv("KOVA_INPUT"); }
    } unset;
    std::ofstream("one.txt") << "600000 key a\n";
    std::ofstream("two.txt") << "600000 key a\n+1 key b\n";
    setenv("KOVA_INPUT", "one.txt", 1);
    input_attach();
    EXPECT_EQ(inputscript_pending(), 1);
    input_setpointquery(pointat);

    RESET_all();
    EXPECT_EQ(inputscript_pending(), 0);
    EXPECT_EQ(inputscript_time(), 0u);
    setenv("KOVA_INPUT", "two.txt", 1);
    input_attach();
    EXPECT_EQ(inputscript_pending(), 2);
    inputscript_stop();
    pointed = 0;
    ASSERT_EQ(inputscript_load("0 point 7", nullptr), 1);
    inputscript_advance(0);
    EXPECT_EQ(pointed, 0);
}

TEST_F(Input, CapturesAndPointingByCodeFollowTheProgramsClock)
{
    std::string error;
    EXPECT_EQ(inputscript_load("0 capture", &error), 0);
    EXPECT_EQ(inputscript_load("0 point x", &error), 0);
    std::string png = testing::TempDir() + "kova_input_capture.png";
    ASSERT_EQ(inputscript_load("10 point 7\n20 capture " + png + "\n30 point 8", &error), 1) << error;
    pointed = 0;
    input_setpointquery(pointat);
    inputscript_advanceto(15);
    EXPECT_EQ(pointed, 1);
    inputscript_advanceto(5); // the clock never goes back
    EXPECT_EQ(inputscript_time(), 15u);
    std::remove(png.c_str());
    inputscript_advanceto(30);
    EXPECT_EQ(inputscript_pending(), 0);
    input_setpointquery(nullptr);
}

// A capture due before the program has shown anything (its window slow to
// come on a loaded machine) is taken at the first picture, not lost.
TEST_F(Input, ACaptureInRealTimeWaitsForTheFirstPicture)
{
    video_setbackend(VIDEOBACKEND::headless);
    VIDEOREGS r{};
    r.ax = 0x0003; // the text screen: no picture to capture
    video_int10(r);
    video_refresh();
    const std::string png = testing::TempDir() + "kova_input_firstpicture.png";
    std::remove(png.c_str());
    std::string error;
    ASSERT_EQ(inputscript_load("0 capture " + png, &error), 1) << error;
    inputscript_start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::ifstream(png).good());
    r = {};
    r.ax = 0x4F02;
    r.bx = 0x4000 | 0x10F;
    video_int10(r);
    video_refresh();
    // The bound only stops a broken player.
    for (int i = 0; i < 1000 && !std::ifstream(png).good(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    EXPECT_TRUE(std::ifstream(png).good());
    std::remove(png.c_str());
    r = {};
    r.ax = 0x0003;
    video_int10(r);
}

std::atomic<int> shown{0};
int showncode(int code, int*, int*) { return code == 5 && shown.load(); }

TEST_F(Input, AwaitHoldsTheScriptUntilTheButtonShows)
{
    std::string error;
    EXPECT_EQ(inputscript_load("0 await", &error), 0);
    EXPECT_NE(error.find("line 1: await needs a button code"), std::string::npos) << error;
    EXPECT_EQ(inputscript_load("0 await 5 a nosuchkey", &error), 0);
    EXPECT_NE(error.find("unknown key 'nosuchkey'"), std::string::npos) << error;
    keyboard_attach();
    platform_setvect(9, {readerint9, CODESELECTOR});
    input_setpointquery(showncode);
    // On the program's own clock an await is passed at once.
    ASSERT_EQ(inputscript_load("0 await 5 a\n+10 key b", &error), 1) << error;
    inputscript_advance(10);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x30, 0xB0}));
    // In real time what follows waits for the button, its times counted on
    // from there.
    seen.clear();
    shown = 0;
    ASSERT_EQ(inputscript_load("0 key c\n+0 await 5\n+20 key b", &error), 1) << error;
    inputscript_start();
    // The bounds only stop a broken player: a loaded machine may be slow.
    for (int i = 0; i < 5000 && seen.size() < 2; i++)
        platform_idle(), std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    platform_idle();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x2E, 0xAE})); // b waits
    shown = 1;
    // The last event leaves the list before it is played: the player's
    // thread is joined before what it played is delivered.
    for (int i = 0; i < 2000 && inputscript_pending(); i++)
        platform_idle(), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    platform_idle();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x2E, 0xAE, 0x30, 0xB0}));
    // "!": until the button is gone.
    seen.clear();
    ASSERT_EQ(inputscript_load("0 await !5\n+0 key c", &error), 1) << error;
    inputscript_start();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    platform_idle();
    EXPECT_TRUE(seen.empty());
    shown = 0;
    for (int i = 0; i < 2000 && inputscript_pending(); i++)
        platform_idle(), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    platform_idle();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x2E, 0xAE}));
    input_setpointquery(nullptr);
}

TEST_F(Input, WhenPlaysAnEventOnlyWhileTheButtonShowsAndASkippedOneTakesNoTime)
{
    std::string error;
    struct BAD {
        const char* script;
        const char* why;
    };
    for (const BAD& b :
         {BAD{"0 when", "when needs a button code"}, BAD{"0 when x key a", "when needs a button code"},
          BAD{"0 when 5", "no event"}, BAD{"0 when 5 await 6", "when takes one event"},
          BAD{"0 when 5 type ab", "when takes one event"}, BAD{"0 when 5 when 6 key a", "not another when"},
          BAD{"0 when !5 key nosuchkey", "unknown key"}}) {
        EXPECT_EQ(inputscript_load(b.script, &error), 0) << b.script;
        EXPECT_NE(error.find(b.why), std::string::npos) << b.script << ": " << error;
    }
    keyboard_attach();
    platform_setvect(9, {readerint9, CODESELECTOR});
    input_setpointquery(showncode);
    // On the program's own clock: a and c while 5 shows, b and d while not.
    seen.clear();
    shown = 1;
    ASSERT_EQ(inputscript_load("0 when 5 key a\n+0 when !5 key b\n+10 when -5 key c", &error), 1) << error;
    inputscript_advance(10);
    shown = 0;
    ASSERT_EQ(inputscript_load("0 when 5 key a\n+0 when !5 key d", &error), 1) << error;
    inputscript_advance(10);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E, 0x20, 0xA0}));
    // In real time the waits after skipped events are not kept: a minute of
    // them passes at once, and what follows plays.
    seen.clear();
    ASSERT_EQ(inputscript_load("0 when 5 key a\n+30000 when 5 key a\n+30000 key c", &error), 1) << error;
    inputscript_start();
    for (int i = 0; i < 400 && (inputscript_pending() || seen.size() < 2); i++)
        platform_idle(), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x2E, 0xAE}));
    input_setpointquery(nullptr);
}

// A player held up (here by a slow answer to a point) keeps the gaps after
// it: a key's release follows its press by the script's time, not at once.
std::vector<std::chrono::steady_clock::time_point> seenat;
void timedint9()
{
    seen.push_back(inp(0x60));
    seenat.push_back(std::chrono::steady_clock::now());
    outp(0x20, 0x20);
}
int slowpoint(int, int* dx, int* dy)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    *dx = *dy = 0;
    return 1;
}

TEST_F(Input, ALatePlayerKeepsTheGapsThatFollow)
{
    keyboard_attach();
    platform_setvect(9, {timedint9, CODESELECTOR});
    seenat.clear();
    input_setpointquery(slowpoint);
    std::string error;
    ASSERT_EQ(inputscript_load("0 point 1\n+50 key a down\n+150 key a up", &error), 1) << error;
    inputscript_start();
    for (int i = 0; i < 400 && (inputscript_pending() || seen.size() < 2); i++)
        platform_idle(), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    input_setpointquery(nullptr);
    ASSERT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_GE(seenat[1] - seenat[0], std::chrono::milliseconds(100));
}

// In real time a mouse button's change waits until the program has read the
// one before it (function 03h): a loaded program that reads the mouse once a
// second still sees each click of a script that clicks every 10 ms.
TEST_F(Input, ARealTimeClickIsHeldUntilTheProgramReadsIt)
{
    mouse_reset();
    std::string error;
    ASSERT_EQ(inputscript_load("0 button 0 down\n+10 button 0 up\n+10 button 0 down\n+10 button 0 up", &error), 1)
        << error;
    auto readbuttons = [] {
        MOUSEREGS r{0x03, 0, 0, 0};
        mouse_int33(r);
        return int(r.bx);
    };
    inputscript_start();
    std::vector<int> states;
    for (int i = 0; i < 400 && (inputscript_pending() || states.size() < 4); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const int b = readbuttons();
        // (Reads before the player's first event see the button up.)
        if (states.empty() ? b != 0 : states.back() != b)
            states.push_back(b);
    }
    inputscript_stop();
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0}));
    // A pass that reads the buttons and then does nothing with them (a
    // screen drawing a change of focus first): the next pass still sees
    // each change.
    ASSERT_EQ(inputscript_load("0 button 0 down\n+10 button 0 up\n+10 button 0 down\n+10 button 0 up", &error), 1)
        << error;
    inputscript_start();
    states.clear();
    for (int i = 0; i < 400 && (inputscript_pending() || states.size() < 4); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const int b = readbuttons();
        if (i % 2 == 0)
            continue; // the pass that ignores what it read
        if (states.empty() ? b != 0 : states.back() != b)
            states.push_back(b);
    }
    inputscript_stop();
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0}));
    // Without a driver nothing waits for a read that cannot come (two waits
    // to their bound would be 6 s).
    mouse_setpresent(0);
    ASSERT_EQ(inputscript_load("0 button 0 down\n+10 button 0 up\n+10 button 0 down", &error), 1) << error;
    const auto began = std::chrono::steady_clock::now();
    inputscript_start();
    for (int i = 0; i < 2000 && inputscript_pending(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inputscript_stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    mouse_reset();
}

// An await's click presses again for a click the program missed, so only
// while the button pointed at still shows: while its screen gives way to the
// next, a click held until read would land on whatever the next one has
// there.
std::atomic<int> pointshown{0}, pointasked{0}, awaitshown{0};
int pointcodes(int code, int* dx, int* dy)
{
    *dx = *dy = 0;
    if (code == 5) // the script's point asks first: the button is there then
        return pointasked++ == 0 || pointshown.load();
    return code == 9 && awaitshown.load();
}

// The await "+0 await 9 click" after "point 5": no press for eight turns
// while gate is 0, a press once it is 1, and the await ends when button 9
// shows.
void clickagain(std::atomic<int>& gate)
{
    mouse_reset();
    inputscript_setpressevery(50);
    gate = 0, awaitshown = 0;
    std::string error;
    ASSERT_EQ(inputscript_load("0 point 5\n+0 await 9 click", &error), 1) << error;
    int presses = 0, last = 0;
    auto watch = [&](int ms) {
        for (int i = 0; i < ms / 5; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            MOUSEREGS r{0x03, 0, 0, 0};
            mouse_int33(r);
            presses += r.bx == 1 && last == 0;
            last = r.bx;
        }
    };
    inputscript_start();
    watch(400);
    EXPECT_EQ(presses, 0);
    gate = 1;
    for (int i = 0; i < 200 && presses == 0; i++)
        watch(10);
    EXPECT_GT(presses, 0);
    awaitshown = 1;
    for (int i = 0; i < 400 && inputscript_pending(); i++)
        watch(5);
    EXPECT_EQ(inputscript_pending(), 0);
    inputscript_stop();
    inputscript_setpressevery(0);
    mouse_reset();
}

TEST_F(Input, AnAwaitsClickPressesAgainOnlyWhileThePointedButtonShows)
{
    pointasked = 0;
    input_setpointquery(pointcodes);
    clickagain(pointshown);
    input_setpointquery(nullptr);
}

// With the program's own rule for pressing again, a button that shows but
// is not to be pressed (its screen acts on a choice) takes no second click.
std::atomic<int> pressallowed{0};
int pressrule(int code) { return code == 5 && pressallowed.load(); }
int pointfive(int code, int* dx, int* dy)
{
    *dx = *dy = 0;
    return code == 5 || (code == 9 && awaitshown.load());
}

TEST_F(Input, AnAwaitsClickPressesAgainOnlyWhenTheProgramAllowsIt)
{
    input_setpointquery(pointfive);
    input_setpressquery(pressrule);
    clickagain(pressallowed);
    input_setpressquery(nullptr);
    input_setpointquery(nullptr);
}

TEST_F(Input, KeyboardControllerPortsAndItsBuffer)
{
    EXPECT_EQ(inp(0x64), 0xFF); // not plugged in
    keyboard_sendbyte(0x1E); // lost: no controller
    keyboard_attach();
    EXPECT_EQ(keyboard_attached(), 1);
    EXPECT_EQ(inp(0x64) & 1, 0);
    // Nobody reads port 60h: the keyboard keeps 16 bytes and drops the rest.
    platform_setvect(9, {[] { outp(0x20, 0x20); }, CODESELECTOR});
    for (int i = 0; i < 20; i++)
        keyboard_sendbyte(uint8_t(i + 1));
    EXPECT_EQ(keyboard_waiting(), 16);
    EXPECT_EQ(inp(0x64) & 1, 1);
    EXPECT_EQ(inp(0x60), 1);
    EXPECT_EQ(keyboard_waiting(), 15);
    outp(0x61, 0x80);
    EXPECT_EQ(inp(0x61), 0x80);
    outp(0x60, 0xED);
    outp(0x60, 0x06);
    EXPECT_EQ(keyboard_leds(), 6);
    keyboard_reset();
    EXPECT_EQ(keyboard_waiting(), 0);
}

TEST_F(Input, BiosKeyboardService)
{
    keyboard_attach();
    KBDREGS r{0x0100, 0};
    keyboard_int16(r);
    EXPECT_EQ(r.zf, 1);
    keyboard_tap(0x1E);
    keyboard_press(0x2A);
    keyboard_tap(0x02);
    keyboard_release(0x2A);
    keyboard_tap(0x48, 1);
    keyboard_press(0x1D);
    keyboard_tap(0x2E);
    keyboard_release(0x1D);
    r = {0x0200, 0};
    keyboard_int16(r);
    EXPECT_EQ(r.ax & 0xFF, 0);
    std::vector<uint16_t> keys;
    for (;;) {
        r = {0x1100, 0};
        keyboard_int16(r);
        if (r.zf)
            break;
        r = {0x1000, 0};
        keyboard_int16(r);
        keys.push_back(r.ax);
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x0221, 0x4800, 0x2E03}));
}

TEST_F(Input, MouseDriverAnswersOnlyWhenPresent)
{
    mouse_setpresent(0);
    MOUSEREGS r{0, 0, 0, 0};
    mouse_int33(r);
    EXPECT_EQ(r.ax, 0);
    mouse_setpresent(1);
    mouse_int33(r);
    EXPECT_EQ(r.ax, 0xFFFF);
    mouse_move(7, -3);
    mouse_move(1, 1);
    r = {0x0B, 0, 0, 0};
    mouse_int33(r);
    EXPECT_EQ(int16_t(r.cx), 8);
    EXPECT_EQ(int16_t(r.dx), -2);
    r = {0x0B, 0, 0, 0};
    mouse_int33(r);
    EXPECT_EQ(r.cx, 0); // counted since the last read
    // Host motion: a whole window width is the mode's width, in mickeys two
    // per pixel across and one down.
    mouse_hostmove(100, 50, 400, 200);
    r = {0x0B, 0, 0, 0};
    mouse_int33(r);
    EXPECT_EQ(r.cx, 320); // text mode counts as 640 x 480
    EXPECT_EQ(r.dx, 120);
    mouse_button(1, 1);
    r = {0x03, 0, 0, 0};
    mouse_int33(r);
    EXPECT_EQ(r.bx, 2);
    r = {0x1A, 10, 20, 30};
    mouse_int33(r);
    int h, v, t;
    mouse_sensitivity(&h, &v, &t);
    EXPECT_EQ(h + v + t, 60);
}

TEST_F(Input, GamePortOneShotsRunOnBusTime)
{
    EXPECT_EQ(inp(0x201), 0xFF); // no port at all
    gameport_attach();
    gameport_attach(); // once is enough
    EXPECT_EQ(inp(0x201), 0xF0); // idle: one-shots not fired, buttons up
    gameport_setstick(0, 1);
    gameport_setaxis(0, 3);
    gameport_setaxis(1, 1);
    gameport_setbutton(0, 1);
    outp(0x201, 0);
    std::vector<int> bits;
    for (int i = 0; i < 4; i++)
        bits.push_back(inp(0x201));
    // Stick B is absent: its axes stay high.
    EXPECT_EQ(bits, (std::vector<int>{0xEC | 1, 0xEC | 1, 0xEC, 0xEC}));
    // Channel 0 counts down one per read of the port.
    outp(0x43, 0);
    uint32_t a = inp(0x40) | inp(0x40) << 8;
    inp(0x201);
    inp(0x201);
    outp(0x43, 0);
    uint32_t b = inp(0x40) | inp(0x40) << 8;
    EXPECT_EQ(a - b, 2u);
    EXPECT_EQ(gameport_axiscounts(-32768), 40);
    EXPECT_EQ(gameport_axiscounts(0), GAMEPORT_CENTRE);
    EXPECT_EQ(gameport_axiscounts(32767), 1140);
}

} // namespace

} // namespace kova
