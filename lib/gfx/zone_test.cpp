#include "lib/gfx/zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib/gfx/blittest.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"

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
    // Few zones go piece by piece, many as one whole copy.
    for (int frame = 0; frame < 12; frame++) {
        for (int i = 0; i < (frame < 6 ? 7 : 40); i++) {
            int x = rnd(700) - 30, y = rnd(540) - 30, w = rnd(80) + 1, h = rnd(60) + 1;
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

} // namespace

} // namespace kova
