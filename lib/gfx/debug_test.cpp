/*
 * Checks the boxes by their pixels: a diagonal pattern is painted on a 320x200 screen, a box waits
 * for a key or a hooked mouse, and the screen during and after the wait is compared with the
 * pattern. The mouse hook runs inside the box's own waiting loop, so it can take the picture there
 * and then give the answer. A test that needs a screen calls graphics() first, which also installs
 * the hook and resets its counters. One test runs without a screen, to show that the questions
 * still wait.
 */
#include "lib/gfx/debug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/gfxtest.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace kova {

namespace {

// readpixel works on the current window, so the screen is made current and the former window put
// back; this runs in the middle of a box's wait, which must not notice it.
std::vector<uint8_t> screenpixels()
{
    WINDOW saved[2];
    savewindow(saved);
    window(&screenwindow);
    std::vector<uint8_t> px;
    for (int y = 0; y < screenheight; y++)
        for (int x = 0; x < screenwidth; x++)
            px.push_back(uint8_t(readpixel(x, y)));
    restorewindow(saved);
    return px;
}

// The mouse as the box sees it: the first read finds no button held, later
// reads the chosen buttons; the screen is taken while the box waits.
int mousecalls = 0;
int32_t mousebuttons = 0;
std::vector<uint8_t> duringbox;
int testreadmouse()
{
    // The first call comes from the loop that waits for release, when the box is already drawn.
    // The 0 ends that loop, and the next call can answer.
    if (mousecalls++ == 0) {
        duringbox = screenpixels();
        return 0;
    }
    return mousebuttons;
}

int exits = 0;

// BIOS ticks running on their own while a message waits.
struct BIOSCLOCK {
    // Declared before the thread, which reads it as soon as it starts. The destructor sets it and
    // joins, so the lambda does not outlive the object it uses.
    std::atomic<bool> stop{false};
    std::thread thread{[this] {
        while (!stop) {
            biosticks++;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }};
    ~BIOSCLOCK()
    {
        stop = true;
        thread.join();
    }
};

class Debug : public ::testing::Test {
protected:
    std::vector<uint8_t> before;
    void SetUp() override
    {
        gfxtestinit();
        initkey();
        typeahead = 15;
        exits = 0;
        // Counts instead of leaving the program, so dosexit returns to the test.
        qzkexit = [] { exits++; };
    }
    void TearDown() override { keyreset(); }

    void graphics()
    {
        initgraphics(320, 200, 8);
        inittextman();
        uint8_t pal[768];
        for (int i = 0; i < 256; i++)
            pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = 32;
        // Entries 0, 1 and 2 become black, white and red, the box's colours; the rest stay mid
        // grey. The red of 42 in six bits is 168 in eight, close to the frame's 0xAA, 170.
        const uint8_t fixed[] = {0, 0, 0, 63, 63, 63, 42, 0, 0};
        std::memcpy(pal, fixed, sizeof fixed);
        vgapalette(0, 256, pal);
        window(&screenwindow);
        // The values run from 3 to 202, so the pattern contains no box colour, and neighbouring
        // pixels differ, so a restore shifted by one pixel would show.
        for (int y = 0; y < screenheight; y++)
            for (int x = 0; x < screenwidth; x++)
                writepixel(x, y, uint32_t(3 + (x + y) % 200));
        before = screenpixels();
        mousehooks.readmouse = testreadmouse;
        mousecalls = 0;
        mousebuttons = 0;
        duringbox.clear();
    }
    uint8_t at(const std::vector<uint8_t>& px, int x, int y) { return px[size_t(y * screenwidth + x)]; }
};

TEST_F(Debug, OkayAnswersYesOnlyForYAndTheFirstButton)
{
    graphics();
    struct CASE {
        int scan;
        int shift;
        int32_t buttons, mask;
        int answer;
    } cases[] = {
        {0x15, 1, 0, 7, 1}, // Y
        {0x15, 0, 0, 7, 1}, // y
        {0x31, 0, 0, 7, 0}, // n
        {0x01, 0, 0, 7, 0}, // Esc
        {0, 0, 1, 7, 1}, // first button
        {0, 0, 2, 7, 0}, // second button
    };
    for (auto& c : cases) {
        mousecalls = 0;
        mousebuttons = c.buttons;
        if (c.scan) {
            if (c.shift)
                keyboard_press(0x2A);
            // Tapped before the box opens; the key waits until the box asks for it.
            keyboard_tap(c.scan);
            if (c.shift)
                keyboard_release(0x2A);
        }
        EXPECT_EQ(okay("Sure?", 100, 80, 120, 24, c.mask), c.answer) << c.scan << "/" << c.buttons;
        EXPECT_EQ(screenpixels(), before);
    }
    // While it waited: black inside, the red frame, white text, the rest
    // untouched.
    ASSERT_FALSE(duringbox.empty());
    EXPECT_EQ(at(duringbox, 101, 81), 0);
    // The frame's corners: 100 + 4 and 80 + 4 give 104, 84, while 100 + 120 - 5 and 80 + 24 - 4
    // give 215, 100.
    EXPECT_EQ(at(duringbox, 104, 84), 2);
    EXPECT_EQ(at(duringbox, 215, 100), 2);
    int white = 0;
    // The text starts 9 rows below the box's top, 80 + 9 = 89.
    for (int y = 89; y < 97; y++)
        for (int x = 100; x < 220; x++)
            white += at(duringbox, x, y) == 1;
    EXPECT_GT(white, 10);
    // The box covers columns 100 to 219 and rows 80 to 103, so these two pixels lie just outside
    // its left and bottom edges.
    EXPECT_EQ(at(duringbox, 99, 80), at(before, 99, 80));
    EXPECT_EQ(at(duringbox, 100, 104), at(before, 100, 104));
    EXPECT_EQ(mouseshown, 0);
}

// The monitor while a box waits: the mouse read sleeps a few display
// periods, then the frame on the monitor is taken.
std::vector<uint32_t> monitor;
int monitorcalls = 0;
int monitorreadmouse()
{
    // Three reads without a button give the box 60 ms to reach the monitor; the fourth takes the
    // frame and answers with the first button.
    if (++monitorcalls < 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    }
    int w, h;
    video_shown(monitor, w, h);
    return 1;
}

TEST_F(Debug, TheMonitorShowsTheBoxWhileItWaits)
{
    graphics();
    std::vector<uint32_t> plain;
    int w, h;
    video_refresh();
    ASSERT_TRUE(video_shown(plain, w, h));
    ASSERT_EQ(w, 320);
    auto whites = [&](const std::vector<uint32_t>& px) {
        int n = 0;
        // The mask drops the low four bits of each component, so 0xFC from a six-bit palette
        // counts as white just as 0xFF does.
        for (int y = 89; y < 97; y++)
            for (int x = 100; x < 220; x++)
                n += (px[size_t(y * w + x)] & 0xF0F0F0) == 0xF0F0F0;
        return n;
    };
    struct CASE {
        const char* what;
        void (*wait)();
        // On 320x200 the pause box starts at 160 - 144 = 16, 100 - 8 = 92, and the exit box at 160
        // - 80 = 80, 92.
        int x, y; // the box's corner
    } cases[] = {
        {"okay", [] { okay("Sure?", 100, 80, 120, 24, 7); }, 100, 80},
        {"pause", [] { systempause(); }, 16, 92},
        {"exit", [] { dosexit(); }, 80, 92},
    };
    for (const CASE& c : cases) {
        monitor.clear();
        monitorcalls = 0;
        mousehooks.readmouse = monitorreadmouse;
        c.wait();
        ASSERT_EQ(monitor.size(), plain.size()) << c.what;
        EXPECT_NE(monitor, plain) << c.what;
        size_t corner = size_t(c.y * w + c.x);
        EXPECT_EQ(monitor[corner - 1], plain[corner - 1]) << c.what;
        EXPECT_EQ(monitor[corner + size_t(w) + 1], 0u) << c.what; // inside the box: black
        if (c.wait == cases[0].wait) {
            EXPECT_GT(whites(monitor), 10) << c.what;
            EXPECT_EQ(whites(plain), 0) << c.what;
        }
    }
}

TEST_F(Debug, ExitQuestionAndPauseWithoutAScreen)
{
    // Before graphics the questions still wait for their answer.
    keyboard_tap(0x31);
    dosexit();
    EXPECT_EQ(exits, 0);
    keyboard_tap(0x15);
    dosexit();
    EXPECT_EQ(exits, 1);
    keyboard_tap(0x39);
    systempause();
    // The key that ended the pause must be used up and not reach the program.
    EXPECT_EQ(normkey(), 0);
}

TEST_F(Debug, SnapshotKeyWritesSnapTgaAndPutsTheScreenBack)
{
    SCRATCHDRIVE drive;
    graphics();
    BIOSCLOCK clock;
    debugkeys();
    EXPECT_EQ(debugexit.load(), 1);
    EXPECT_NE(normkeysubs[4], 0);
    EXPECT_NE(normkeysubs[5], 0);
    EXPECT_NE(normkeysubs[16], 0);
    EXPECT_NE(normkeysubs[24], 0);
    // A small window is current when the key comes, so the test shows that the snapshot takes the
    // whole screen and then returns to this window.
    WINDOW* other = createwindowadr(10, 10, 8, mb_default);
    window(other);
    keyboard_press(0x1D);
    keyboard_tap(0x2F); // Ctrl+V
    keyboard_release(0x1D);
    EXPECT_EQ(testkey(), 0);
    // 18 bytes of header, 256 * 3 = 768 of palette and 320 * 200 = 64000 of pixels make 64786.
    EXPECT_EQ(drive.get("snap.tga").size(), 64786u);
    EXPECT_EQ(currentwindow.wshape, other->wshape);
    EXPECT_EQ(screenpixels(), before);
    std::vector<uint8_t> f = drive.get("snap.tga");
    // The bottom row comes first.
    EXPECT_EQ(f[18 + 768], at(before, 0, 199));
    EXPECT_EQ(f[18 + 768 + 199 * 320 + 5], at(before, 5, 0));
}

} // namespace

} // namespace kova
