#include "frontend/feinput.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/fetest.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "platform/video.h"

namespace kova {
namespace {

int32_t padbits = 0;
int32_t padmenu() { return padbits; }

class FeInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        fetestinit();
        padbits = 0;
        fehooks.CONTROLS_readmenu = padmenu;
        ticks = 1000;
        FE_initinput();
    }
    void TearDown() override
    {
        if (FE_savedscreen)
            removewindow(FE_savedscreen);
        FE_savedscreen = nullptr;
        fetestdone();
    }
};

TEST_F(FeInput, AHeldDirectionRepeatsAfterMoreThanTwentyTicks)
{
    padbits = FE_UP;
    struct STEP {
        uint32_t at;
        int32_t result;
    };
    for (STEP s : {STEP{1000, 1}, STEP{1001, -1}, STEP{1020, -1}, STEP{1021, 1}, STEP{1030, -1}, STEP{1042, 1}}) {
        ticks = s.at;
        EXPECT_EQ(FE_readinput(), s.result) << "at " << s.at;
    }
    padbits = 0;
    EXPECT_EQ(FE_readinput(), 0);
    padbits = FE_UP;
    EXPECT_EQ(FE_readinput(), 1) << "a new press is delivered at once";
    padbits = FE_UP | 0x20;
    EXPECT_EQ(FE_readinput(), 0x21);
    EXPECT_EQ(feinput.selectbits, 0x20);
}

TEST_F(FeInput, KeysMapToTheirBindings)
{
    struct CASE {
        int scan, extended;
        int32_t result;
    };
    for (CASE c : {CASE{0x48, 1, 1}, CASE{0x50, 1, 2}, CASE{0x4B, 1, 8}, CASE{0x4D, 1, 4}, CASE{0x47, 1, 9},
                   CASE{0x49, 1, 5}, CASE{0x4F, 1, 0xA}, CASE{0x51, 1, 6}, CASE{0x1C, 0, 0x20}, CASE{0x39, 0, 0x20},
                   CASE{0x1E, 0, 0}}) {
        FE_readinput(); // a release between keys
        keyboard_tap(c.scan, c.extended);
        EXPECT_EQ(FE_readinput(), c.result) << std::hex << c.scan;
        EXPECT_NE(feinput.lastkey, 0);
        EXPECT_EQ(FE_takeinputflag(), 1);
    }
}

TEST_F(FeInput, QueuedPressesAreMovesOfTheirOwnButAHeldKeyWaits)
{
    // A down read on one pass, and another pressed and released while that
    // pass was busy (the game list's refresh), read on the very next pass.
    keyboard_tap(0x50, 1);
    EXPECT_EQ(FE_readinput(), FE_DOWN);
    keyboard_tap(0x50, 1);
    EXPECT_EQ(FE_readinput(), FE_DOWN) << "a second press is no repeat";
    EXPECT_EQ(FE_readinput(), 0);
    // A key still held sends its make code again (the keyboard's own
    // repeat): that waits for the menu's repeat like a pad's held direction.
    keyboard_press(0x50, 1);
    EXPECT_EQ(FE_readinput(), FE_DOWN);
    keyboard_press(0x50, 1);
    EXPECT_EQ(FE_readinput(), -1);
    ticks += FE_REPEATTICKS + 1;
    keyboard_press(0x50, 1);
    EXPECT_EQ(FE_readinput(), FE_DOWN);
    keyboard_release(0x50, 1);
    // A pad direction held with the released key's still waits.
    padbits = FE_DOWN;
    EXPECT_EQ(FE_readinput(), -1);
    keyboard_tap(0x50, 1);
    padbits = FE_DOWN | FE_LEFT;
    EXPECT_EQ(FE_readinput(), FE_DOWN | FE_LEFT);
    keyboard_tap(0x50, 1);
    EXPECT_EQ(FE_readinput(), -1) << "the pad's other bits are held";
}

TEST_F(FeInput, MovingTheMouseCountsAsInputButGivesNothing)
{
    FE_readinput();
    FE_takeinputflag();
    mx = 50;
    my = 60;
    EXPECT_EQ(FE_readinput(), 0);
    EXPECT_EQ(FE_takeinputflag(), 1);
    EXPECT_EQ(FE_takeinputflag(), 0);
    mbuttons = 2;
    FE_readinput();
    EXPECT_EQ(feinput.lastbuttons, 2);
    EXPECT_EQ(feinput.selectinput, 1);
}

TEST_F(FeInput, ThePadsBackCombinationIsJustPressedThenHeld)
{
    padbits = FE_BACK;
    FE_readinput();
    EXPECT_EQ(feinput.backstate, 1);
    FE_readinput();
    EXPECT_EQ(feinput.backstate, 2);
    padbits = 0;
    FE_readinput();
    EXPECT_EQ(feinput.backstate, 0);
}

TEST_F(FeInput, TheScreenIsSavedOnceAndRestoredOnce)
{
    fetestpattern();
    std::vector<uint8_t> first = fetestpage();
    FE_savescreen();
    ASSERT_NE(FE_savedscreen, nullptr);
    WINDOW* saved = FE_savedscreen;
    drawrect(0, 0, 640, 480, 200);
    FE_savescreen();
    EXPECT_EQ(FE_savedscreen, saved) << "a second save keeps the first";
    FE_restorescreen();
    EXPECT_EQ(FE_savedscreen, nullptr);
    EXPECT_EQ(fetestpage(), first);
    drawrect(0, 0, 10, 10, 200);
    FE_restorescreen();
    EXPECT_EQ(fetestpixel(1, 1), 200) << "nothing saved, nothing restored";
}

// The window of a restored screen serves the next save (no second whole
// screen reserved, each restore shows its own save) until the front end
// frees it; the screen shows what the hidden page got back.
TEST_F(FeInput, TheScreenSaveWindowIsKeptUntilTheFrontEndFreesIt)
{
    int32_t before = availablemem();
    fetestpattern();
    std::vector<uint8_t> first = fetestpage();
    FE_savescreen();
    WINDOW* saved = FE_savedscreen;
    WINDOW* page = hiddenpage;
    drawrect(0, 0, 640, 480, 200);
    FE_restorescreen();
    EXPECT_EQ(fetestpage(), first);
    int32_t kept = availablemem();
    EXPECT_LT(kept, before - 640 * 480) << "the window stays reserved";
    drawrect(100, 100, 50, 50, 7);
    std::vector<uint8_t> second = fetestpage();
    FE_savescreen();
    // The restore may hand the saved picture to the page and keep the page
    // it was: either way no window is made.
    EXPECT_TRUE(FE_savedscreen == saved || FE_savedscreen == page) << "the kept window is used again";
    EXPECT_EQ(availablemem(), kept);
    drawrect(0, 0, 640, 480, 200);
    FE_restorescreen();
    EXPECT_EQ(fetestpage(), second);
    const uint8_t* screen = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), screen)) << "the restored screen is shown";
    FE_freescreensave();
    EXPECT_EQ(availablemem(), before);
    FE_freescreensave();
    EXPECT_EQ(availablemem(), before) << "freeing twice frees nothing more";
}

TEST_F(FeInput, FlushDiscardsWaitingKeys)
{
    for (int i = 0; i < 5; i++)
        keyboard_tap(0x1E);
    FE_flushkeys();
    EXPECT_EQ(testkey(), 0);
}

} // namespace
} // namespace kova
