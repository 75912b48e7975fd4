#include "lib/gfx/zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "lib/gfx/blittest.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "platform/windowchild.h"

namespace kova {

namespace {

std::vector<ZONE> clears; // the clip of each clear-callback call
void recordclear()
{
    clears.push_back({currentwindow.minx, currentwindow.miny, currentwindow.maxx, currentwindow.maxy});
}
void noclear() { }

class Zone : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initgraphics(640, 480, 8);
        clears.clear();
    }
    void TearDown() override { zonerelease(); }

    uint8_t* screen() { return static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480)); }
    int64_t pixelsdiffering()
    {
        int64_t n = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                n += screen()[y * 640 + x] != windowrow(hiddenpage, y)[x];
        return n;
    }
    std::vector<ZONE> merged()
    {
        const ZONE* z;
        int32_t n = zonecount(2, &z);
        return std::vector<ZONE>(z, z + n);
    }
};

bool same(const ZONE& a, const ZONE& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

TEST_F(Zone, MarkingZones)
{
    zoneinit(noclear, 100);
    const ZONE* z;
    EXPECT_EQ(zonecount(0, &z), 2); // after a reset: an empty zone and the whole window
    EXPECT_TRUE(same(z[1], {0, 0, 0x7FFFFFFE, 0x7FFFFFFE}));
    EXPECT_GT(z[0].minx, z[0].maxx);
    zonerect(10, 20, 5, 3);
    EXPECT_TRUE(same(z[2], {10, 20, 14, 22}));
    zonerect(10, 20, 0, 3);
    EXPECT_TRUE(same(z[3], {9, 20, 10, 22}));
    zonenew();
    zoneadd(5, 7);
    EXPECT_TRUE(same(z[4], {5, 7, 5, 7}));
    zonerect(0x7FFFFFF0, 0, 0x100, 1); // no overflow at the far end
    EXPECT_EQ(z[5].maxx, 0x7FFFFFFF);
    // Past the list's room the last zone becomes the whole window, with a
    // rectangle reaching out of it added.
    zoneinit(noclear, 4);
    zonerect(1, 2, 3, 4);
    zonerect(5, 6, 7, 8);
    ASSERT_EQ(zonecount(0, &z), 4);
    EXPECT_TRUE(same(z[3], {5, 6, 11, 13}));
    zonerect(-20, -30, 5, 5);
    EXPECT_EQ(zonecount(0, &z), 4);
    EXPECT_TRUE(same(z[2], {1, 2, 3, 5}));
    EXPECT_TRUE(same(z[3], {-20, -30, 0x7FFFFFFE, 0x7FFFFFFE}));
    zonerect(9, 9, 1, 1);
    EXPECT_TRUE(same(z[3], {0, 0, 0x7FFFFFFE, 0x7FFFFFFE}));
}

TEST_F(Zone, MergeSplitsOverlapsWithoutCopyingTwice)
{
    zoneinit(noclear, 100);
    zoneflip(); // with the screen selected: nothing to copy, no harm
    hiddenwindow();
    zoneflip(); // past the full redraws
    zonerect(0, 0, 10, 10);
    zonerect(5, 5, 10, 10);
    zonemerge();
    auto m = merged();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_TRUE(same(m[0], {0, 0, 9, 9}));
    EXPECT_TRUE(same(m[1], {5, 10, 14, 14}));
    EXPECT_TRUE(same(m[2], {10, 5, 14, 9}));
    zoneflip();
    // One extra column at the right: the earlier zone plus a one-pixel strip.
    zonerect(0, 0, 10, 10);
    zoneflip();
    zonerect(20, 20, 4, 4);
    zonerect(20, 20, 5, 4);
    zonemerge();
    m = merged();
    ASSERT_EQ(m.size(), 3u); // the previous frame's zone, then this frame's two
    EXPECT_TRUE(same(m[1], {20, 20, 23, 23}));
    EXPECT_TRUE(same(m[2], {24, 20, 24, 23}));
}

TEST_F(Zone, FlipCopiesTwoFramesAndClearsOnce)
{
    zoneinit(recordclear, 100);
    hiddenwindow();
    zoneflip();
    zoneflip();
    ASSERT_EQ(clears.size(), 2u); // two full-window clears after a reset
    EXPECT_TRUE(same(clears[0], {0, 0, 640, 480}));
    clears.clear();
    std::memset(screen(), 0, 640 * 480);
    hiddenwindow();
    drawrect(0, 0, 640, 480, 1);
    drawrect(10, 20, 5, 3, 2);
    zonerect(10, 20, 5, 3);
    zoneflip(); // frame n
    EXPECT_EQ(std::count(screen(), screen() + 640 * 480, 2), 15);
    EXPECT_EQ(std::count(screen(), screen() + 640 * 480, 1), 0);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_TRUE(same(clears[0], {10, 20, 15, 23}));
    // The hidden page and its clip are current again.
    EXPECT_EQ(currentwindow.wshape, hiddenpage->wshape);
    EXPECT_EQ(currentwindow.maxx, 640);
    std::memset(screen(), 0, 640 * 480);
    zoneflip(); // frame n + 1 copies it again, clears nothing
    EXPECT_EQ(std::count(screen(), screen() + 640 * 480, 2), 15);
    EXPECT_EQ(clears.size(), 1u);
    std::memset(screen(), 0, 640 * 480);
    zoneflip();
    EXPECT_EQ(std::count(screen(), screen() + 640 * 480, 0), 640 * 480);
}

TEST_F(Zone, ZoneCopyAndPageFlipShowTheSamePicture)
{
    zoneinit(noclear, 2000);
    hiddenwindow();
    uint32_t seed = 1;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    // Few zones go piece by piece, many as the bands of rows they touch (in
    // a few strips) or one whole copy (all over).
    for (int frame = 0; frame < 18; frame++) {
        bool strips = frame >= 12;
        for (int i = 0; i < (frame < 6 ? 7 : 40); i++) {
            int x = rnd(700) - 30, y = rnd(540) - 30, w = rnd(80) + 1, h = rnd(60) + 1;
            if (strips)
                y = rnd(3) * 200 - 20 + rnd(30), h = rnd(30) + 1;
            drawrect(x, y, w, h, uint32_t(rnd(256)));
            zonerect(x, y, w, h);
        }
        zoneflip();
        ASSERT_EQ(pixelsdiffering(), 0) << "frame " << frame;
        std::vector<uint32_t> byzones;
        int w, h;
        video_shown(byzones, w, h);
        pageflip();
        std::vector<uint32_t> byflip;
        video_shown(byflip, w, h);
        EXPECT_EQ(byzones, byflip);
        hiddenwindow();
    }
}

TEST_F(Zone, ManyZonesInAFewRowsCopyOnlyThoseRows)
{
    zoneinit(noclear, 2000);
    hiddenwindow();
    zoneflip();
    zoneflip();
    // The screen shows the page in the rows [first, end) of `bands`, and
    // elsewhere still the marker it was given.
    auto showsonly = [&](std::vector<std::pair<int, int>> bands) {
        for (int y = 0; y < 480; y++) {
            const uint8_t* row = screen() + y * 640;
            bool band = std::any_of(bands.begin(), bands.end(), [&](auto b) { return y >= b.first && y < b.second; });
            if (band)
                ASSERT_TRUE(std::equal(row, row + 640, windowrow(hiddenpage, y))) << "row " << y;
            else
                ASSERT_EQ(std::count(row, row + 640, 7), 640) << "row " << y;
        }
    };
    drawrect(0, 0, 640, 480, 1);
    for (int i = 0; i < 40; i++) {
        int y = i < 20 ? 100 : 300;
        drawrect(i % 20 * 32, y, 30, 20, uint32_t(10 + i));
        zonerect(i % 20 * 32, y, 30, 20);
    }
    std::memset(screen(), 7, 640 * 480);
    zoneflip();
    showsonly({{100, 120}, {300, 320}});
    // The next flip copies the last frame's rows and this one's.
    drawrect(0, 200, 640, 10, 2);
    for (int i = 0; i < 40; i++)
        zonerect(i * 16, 200, 16, 10);
    std::memset(screen(), 7, 640 * 480);
    zoneflip();
    showsonly({{100, 120}, {200, 210}, {300, 320}});
}

TEST_F(Zone, TooManyZonesFallBackToTheWholeScreen)
{
    zoneinit(noclear, 8);
    hiddenwindow();
    zoneflip();
    zoneflip();
    std::memset(screen(), 0, 640 * 480);
    drawrect(0, 0, 640, 480, 3);
    for (int i = 0; i < 20; i++)
        zonerect(i * 30, i * 20, 5, 5); // more zones than the lists hold
    zoneflip();
    EXPECT_EQ(pixelsdiffering(), 0);
    // A merge that needs more rectangles than fit also copies everything.
    for (int i = 0; i < 6; i++)
        zonerect(i * 7, 0, 10, 10 + i);
    drawrect(0, 0, 640, 480, 4);
    zoneflip();
    EXPECT_EQ(pixelsdiffering(), 0);
}

TEST_F(Zone, UseBeforeInitAborts)
{
    zonerelease();
    EXPECT_LIBABORT(zonenew(), "zonenew - ZONE MANAGER NOT INITIALIZED.  MUST CALL zoneinit().");
    EXPECT_LIBABORT(zoneadd(1, 1), "zoneadd - ZONE MANAGER NOT INITIALIZED.");
    EXPECT_LIBABORT(zoneflip(), "zoneflip - ZONE MANAGER NOT INITIALIZED.");
}

TEST_F(Zone, DefaultClearClearsTheZone)
{
    zoneinit(nullptr, 50);
    hiddenwindow();
    drawrect(0, 0, 640, 480, 5);
    zoneflip();
    EXPECT_EQ(windowrow(hiddenpage, 10)[10], 0); // the full redraw clears the page
    drawrect(0, 0, 640, 480, 5);
    zoneflip();
    drawrect(0, 0, 640, 480, 5);
    zonerect(100, 100, 10, 10);
    zoneflip();
    EXPECT_EQ(windowrow(hiddenpage, 105)[105], 0);
    EXPECT_EQ(windowrow(hiddenpage, 105)[110], 5);
}

// Through the window the monitor's picture is taken from the zones a flip
// copies (and what changed since the buffer it reuses was filled): after
// every flip it is still exactly the screen, whatever the flip did (a few
// rectangles, nothing, more zones than are copied apart, the screen drawn on
// directly in between), and the window presents the last one.
TEST_F(Zone, WindowShowsTheScreenAfterEveryFlip)
{
    WINDOWTEST_INCHILD("Zone.WindowShowsTheScreenAfterEveryFlip");
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (video_setbackend(VIDEOBACKEND::window) != VIDEOBACKEND::window)
        GTEST_SKIP() << "no window could be opened here";
    uint8_t palette[768];
    for (int i = 0; i < 256; i++) {
        palette[3 * i] = uint8_t(i & 63);
        palette[3 * i + 1] = uint8_t((i >> 2) & 63);
        palette[3 * i + 2] = uint8_t((i * 5) & 63);
    }
    vgapalette(0, 256, palette);
    auto x6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
    auto expected = [&] {
        std::vector<uint32_t> px(640 * 480);
        for (size_t i = 0; i < px.size(); i++) {
            const uint8_t* e = palette + 3 * screen()[i];
            px[i] = x6(e[0]) << 16 | x6(e[1]) << 8 | x6(e[2]);
        }
        return px;
    };
    // The clear erases each frame's zones after its flip, so the next flip
    // changes the screen there again.
    zoneinit(nullptr, 100);
    hiddenwindow();
    uint32_t seed = 2024;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % n);
    };
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    int flips = 0;
    for (int step = 0; step < 36; step++) {
        // Runs of flips in between, so that the buffers the window lets go
        // come back several pictures old.
        for (int run = step % 12; run >= 0; run--, flips++) {
            int kind = flips % 7;
            int count = kind == 0 ? 0 : kind == 1 || kind == 6 ? 40 : 1 + next(3);
            int32_t most = kind == 2 ? 120 : 8;
            for (int i = 0; i < count; i++) {
                int32_t x = next(700) - 30, y = next(520) - 20, rw = 1 + next(most), rh = 1 + next(most);
                if (kind == 6)
                    y = next(2) * 240 + next(40); // in two strips: bands of rows
                drawrect(x, y, rw, rh, uint32_t(next(256)));
                zonerect(x, y, rw, rh);
            }
            if (kind == 5) {
                displaywindow();
                drawrect(next(600), next(440), 30, 30, uint32_t(next(256)));
                hiddenwindow();
            }
            zoneflip();
            ASSERT_EQ(video_shown(shown, w, h), 1);
            ASSERT_TRUE(shown == expected()) << "after flip " << flips;
        }
    }
    std::vector<uint32_t> window;
    ASSERT_EQ(video_windowcapture(window, w, h, 5000), 1);
    if (w == 640 && h == 480) {
        EXPECT_TRUE(window == expected());
    }
    video_setbackend(VIDEOBACKEND::headless);
}

} // namespace

} // namespace kova
