#include "install/instcursor.h"

#include <gtest/gtest.h>

#include "install/instuitest.h"

namespace kova {
namespace {

using InstallCursor = INSTUI;

TEST_F(InstallCursor, KeyCodesAndTheirRepeat)
{
    struct CASE {
        int scan;
        int32_t code;
    } cases[] = {{28, 13}, {1, 27}, {30, 'a'}, {0x48, 0x4800}, {0x47, 0x4700}, {0x51, 0x5100},
                 {0x53, 0x5300}, {59, 0x3B00}, {42, 0}, {29, 0}, {56, 0}, {54, 0}};
    for (const CASE& c : cases) {
        activekey = 0;
        rawkeycode = uint8_t(c.scan);
        EXPECT_EQ(getkeypress(), c.code) << c.scan;
        EXPECT_EQ(rawkeycode.load(), 0);
    }
    // Held: at once, after more than 40 ticks, then every 7.
    activekey = 0;
    key(0x50, true);
    rawkeycode = 0x50;
    std::vector<int> at;
    for (int t = 0; t <= 60; t++) {
        if (getkeypress() == 0x5000)
            at.push_back(t);
        ticks++;
    }
    EXPECT_EQ(at, (std::vector<int>{0, 41, 49, 57}));
    key(0x50, false);
    EXPECT_EQ(getkeypress(), 0);
    // While a control holds the input no key is reported.
    mouseok = 0;
    rawkeycode = 0x1C;
    EXPECT_EQ(getkeypress(), 0);
    mouseok = 1;
    // The shifted reader.
    key(42, true);
    rawkeycode = 30;
    EXPECT_EQ(getkeywcase(), 'A');
    key(42, false);
}

TEST_F(InstallCursor, TheCursorFollowsThePointerAndLeavesTheScreenAsItWas)
{
    // A screen of stripes, the cursor shown on it.
    jovhidemouse();
    displaywindow();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            writepixel(x, y, uint32_t(64 + (x / 3 + y) % 20));
    auto stripes = [](int x, int y) { return uint32_t(64 + (x / 3 + y) % 20); };
    jovshowmouse();
    EXPECT_EQ(screenpixel(320, 100), 0u); // the arrow's tip is its hot spot, drawn black
    EXPECT_EQ(screenpixel(323, 100), stripes(323, 100)); // transparent beside the tip
    // Small moves, a long one, and into the corner (drawn clipped).
    for (auto [x, y] : {std::pair{322, 101}, std::pair{330, 110}, std::pair{20, 400}, std::pair{639, 479}}) {
        mx = x;
        my = y;
        pass();
        EXPECT_EQ(pomx, x);
        EXPECT_EQ(screenpixel(x, y), 0u) << x;
    }
    jovhidemouse();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(screenpixel(x, y), stripes(x, y)) << x << "," << y;
    // Hidden twice, shown once: still hidden; shown twice, hidden once: hidden.
    jovhidemouse();
    jovshowmouse();
    EXPECT_EQ(drawdamouse, 0);
    jovshowmouse();
    jovshowmouse();
    jovhidemouse();
    EXPECT_EQ(drawdamouse, 0);
    EXPECT_EQ(screenpixel(639, 479), stripes(639, 479));
}

TEST_F(InstallCursor, DoubleClickNeedsFourQuickChangesOnOneSpot)
{
    struct CASE {
        int gap; // ticks between changes
        int move; // pixels moved before the last press
        int expected;
    } cases[] = {{10, 0, 1}, {10, 2, 1}, {10, 3, 0}, {30, 0, 0}};
    for (const CASE& c : cases) {
        cleardoubleclick();
        mx = 100;
        my = 100;
        pass(200);
        int seen = 0;
        for (int change = 0; change < 4; change++) {
            if (change == 2)
                mx += c.move;
            mbuttons = change % 2 == 0 ? 1 : 0;
            pass(uint32_t(c.gap));
            seen |= doubleclick;
        }
        EXPECT_EQ(seen, c.expected) << c.gap << " " << c.move;
        pass();
        EXPECT_EQ(doubleclick, 0);
    }
}

TEST_F(InstallCursor, ListHitTestSelectsTheRowUnderThePointer)
{
    // The language list: 6 rows from y 125, 45 apart, x 211-429.
    int32_t top = 125 - (45 - fontheight()) / 2;
    struct CASE {
        int x, y;
        int16_t index, region;
    } cases[] = {{300, top, 0, 1},       {211, top + 45, 1, 2},  {429, top + 6 * 45 - 1, 5, 6},
                 {300, top - 1, 3, 0},   {210, top + 100, 3, 0}, {430, top, 3, 0}};
    for (const CASE& c : cases) {
        int16_t index = 3, first = 0, lock = 0, region = -5, pressed = 0;
        mx = c.x;
        my = c.y;
        mousehandlelist(&index, &first, &lock, 6, 6, 125, 45, 211, 429, &region, &pressed, 1);
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        EXPECT_EQ(region, c.region) << c.x << "," << c.y;
        EXPECT_EQ(first, 0);
    }
    // A press that began on a row and leaves beside the rows is held outside.
    int16_t index = 0, first = 0, lock = 0, region = 0, pressed = 0;
    mx = 300;
    my = top + 10;
    mousehandlelist(&index, &first, &lock, 6, 6, 125, 45, 211, 429, &region, &pressed, 1);
    EXPECT_EQ(pressed, -1);
    mx = 500;
    mousehandlelist(&index, &first, &lock, 6, 6, 125, 45, 211, 429, &region, &pressed, 1);
    EXPECT_EQ(pressed, -2);
    mx = 300;
    mousehandlelist(&index, &first, &lock, 6, 6, 125, 45, 211, 429, &region, &pressed, 1);
    EXPECT_EQ(pressed, -1);
    // A longer list scrolls toward a pointer below it, one row every 8 ticks.
    index = 0;
    my = top + 6 * 45 + 20;
    for (int t = 0; t < 20; t++) {
        ticks++;
        mousehandlelist(&index, &first, &lock, 10, 6, 125, 45, 211, 429, &region, &pressed, 1);
    }
    EXPECT_EQ(first, 2);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(lock, 1);
}

TEST_F(InstallCursor, ARectangleOfTheHiddenPageReachesTheScreenWithTheCursor)
{
    jovhidemouse();
    displaywindow();
    clearwindow(3);
    hiddenwindow();
    clearwindow(9);
    displaywindow();
    jovshowmouse();
    mx = 320;
    my = 100;
    pass();
    dodaflip(300, 340, 90, 110);
    EXPECT_EQ(screenpixel(300, 90), 9u);
    EXPECT_EQ(screenpixel(340, 110), 9u);
    EXPECT_EQ(screenpixel(299, 90), 3u);
    EXPECT_EQ(screenpixel(341, 110), 3u);
    EXPECT_EQ(screenpixel(320, 100), 0u); // the cursor drawn in
    hiddenwindow();
    EXPECT_EQ(readpixel(320, 100), 9u); // and taken off the hidden page again
    EXPECT_EQ(currentwindow.maxx, 640);
}

} // namespace
} // namespace kova
