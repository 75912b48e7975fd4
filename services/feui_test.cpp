/*
 * Checks the drawing layer by its results: the newest marked zone, the pixels left on the hidden
 * page, the screen or the back buffer, and the fields of the animation and wipe tables. Animation
 * files are built in memory, put on a scratch drive and loaded by name. Time moves only when a
 * test assigns ticks, so a step falls due exactly where the test says. The fixture sets up zones
 * and animations before each of its tests and frees them afterwards, while the speed conversion is
 * tested without it.
 */
#include "services/feui.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/testfiles.h"
#include "services/svctest.h"

namespace kova {
namespace {

// An animation file whose frames are given as run-length rows.
std::vector<uint8_t> animfile(int width, int height, const std::vector<std::vector<uint8_t>>& framerows)
{
    // Frame data starts right after the offset table, so five frames put the first row at 788 + 20
    // = 808. The offset stored for a frame is the file's size just before its rows are added, and
    // the same row is repeated for the full height.
    std::vector<uint8_t> f(788 + 4 * framerows.size(), 0);
    putle32(&f[0], uint32_t(width));
    putle32(&f[4], uint32_t(height));
    putle32(&f[8], uint32_t(framerows.size()));
    for (size_t i = 0; i < framerows.size(); i++) {
        putle32(&f[788 + 4 * i], uint32_t(f.size()));
        for (int r = 0; r < height; r++)
            f.insert(f.end(), framerows[i].begin(), framerows[i].end());
    }
    return f;
}

// Row pieces: a fill of n pixels, a skip of n pixels.
std::vector<uint8_t> fill(int n, uint8_t b) { return {0, 0, uint8_t(n), uint8_t(n >> 8), b}; }
// A skip is one negative 16-bit word, low byte first, so 8 pixels become F8 FF. A fill starts with
// a zero word instead, which is how the two are told apart.
std::vector<uint8_t> skip(int n) { return {uint8_t(-n & 0xFF), uint8_t((-n >> 8) & 0xFF)}; }
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    // Joins pieces into one row. The lengths must add up to the animation's width, as nothing here
    // checks them.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Leaves the hidden page as the current window and filled with 0, so a test can read 0 as "not
// drawn". Animations that a test loads are freed in TearDown.
class FeUi : public ::testing::Test {
protected:
    // As a member it is constructed before SetUp runs, so the drive already exists when the
    // services start.
    SCRATCHDRIVE drive;
    void SetUp() override
    {
        svctestinit();
        PATHS_init();
        FEUI_initzones();
        FEUI_resetanims();
        // A clear hidden page: another test may have drawn on the memory.
        hiddenwindow();
        clearwindow(0);
    }
    void TearDown() override
    {
        FEUI_freeanims();
        FEUI_freezones();
    }
    // Rows are 640 bytes with no padding. The coordinates are not checked, so they must lie inside
    // the page.
    uint8_t hidden(int x, int y) { return shapepixels(windowshape(hiddenpage))[y * 640 + x]; }
    // Needs at least one marked zone, since it takes the entry at count - 1.
    ZONE lastzone()
    {
        const ZONE* z;
        int32_t n = zonecount(0, &z);
        return z[n - 1];
    }
};

TEST_F(FeUi, DrawsMarkTheirZones)
{
    SHAPE* s = newshape(SHAPE_8, 10, 10);
    // Zone edges are inclusive. The shape covers x 20 to 29 and y 30 to 39, and the border adds
    // one pixel on each side, giving 19 to 30 and 29 to 40.
    FEUI_drawshapeborder(s, 20, 30);
    ZONE z = lastzone();
    EXPECT_EQ(z.minx, 19);
    EXPECT_EQ(z.miny, 29);
    EXPECT_EQ(z.maxx, 30);
    EXPECT_EQ(z.maxy, 40);
    FEUI_drawshape(s, 100, 50);
    z = lastzone();
    EXPECT_EQ(z.minx, 100);
    EXPECT_EQ(z.maxy, 59);
    // The second corner is exclusive here: 15 and 26 give a last column of 14 and a last row of
    // 25.
    FEUI_drawboxcorners(5, 6, 15, 26);
    z = lastzone();
    EXPECT_EQ(z.maxx, 14);
    EXPECT_EQ(z.maxy, 25);
    // Colour components count as six bits and are scaled by four, so 0x3F becomes 0xFC, and 0xFF
    // gives the same result.
    EXPECT_EQ(FEUI_getcolour(0xFF0000), getcolour(0xFC0000));
    // Colour tables of shapes: followed from an 8-bit shape, taken as they
    // are when handed one, null when there is none.
    std::vector<uint8_t> bytes(16 + 4 + 16 + 768, 0);
    // The buffer holds a 16-byte header, four pixels at 16, the attached table's header at 20 and
    // its 768 colour bytes at 36. Hence the expected address of raw + 36.
    setshapeheader(reinterpret_cast<SHAPE*>(bytes.data()), SHAPE_8, 2, 2);
    setshapeattach(reinterpret_cast<SHAPE*>(bytes.data()), 20);
    bytes[20] = 0x22;
    SHAPE* withclut = reinterpret_cast<SHAPE*>(toblock(bytes, "clut"));
    int32_t type = -1;
    EXPECT_EQ(FEUI_shapeclut(withclut, &type), withclut->raw + 36);
    EXPECT_EQ(type, 0x22);
    EXPECT_EQ(FEUI_shapeclut(reinterpret_cast<SHAPE*>(withclut->raw + 20), &type), withclut->raw + 36);
    EXPECT_EQ(FEUI_shapedata(withclut), withclut->raw + 36);
    EXPECT_EQ(FEUI_shapedata(s), nullptr);
    EXPECT_EQ(FEUI_shapeclut(s, &type), nullptr);
    EXPECT_EQ(FEUI_getcolour(0x3F2010), getcolour(0xFC8040));
}

TEST_F(FeUi, AnimationsStepOneFrameAtATime)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 5; f++)
        frames.push_back(fill(8, uint8_t(10 + f)));
    drive.put("feart/five.pog", animfile(8, 4, frames));
    FEUI_placeanim(0, 10, 20);
    FEUI_loadanim("feart\\five.pog", 0);
    EXPECT_EQ(FEUI_places[0].offset, 20 * 640 + 10);
    FEANIM& a = FEUI_anims[0];
    EXPECT_EQ(a.interval, 12);
    EXPECT_EQ(a.drawn, -1);
    // The interval of 12 must be exceeded, not just reached: at tick 12 the frame stays, at 13 it
    // moves. Multiples of 13 then give one step each.
    ticks = 12;
    FEUI_stepanims();
    EXPECT_EQ(a.frame, 0);
    ticks = 13;
    FEUI_stepanims();
    EXPECT_EQ(a.frame, 1);
    for (int k = 2; k <= 5; k++) {
        ticks = uint32_t(13 * k);
        FEUI_stepanims();
    }
    EXPECT_EQ(a.frame, 0); // after the fifth step
    ticks = 5000;
    FEUI_stepanims();
    EXPECT_EQ(a.frame, 1); // never more than one frame a call
    FEUI_redrawanims();
    FEUI_drawanims();
    EXPECT_EQ(hidden(10, 20), 14); // the redraw ends on the last frame
    ticks = 6000;
    FEUI_stepanims();
    // The redraw left the animation on frame 4, so this step wraps to frame 0, whose colour is 10.
    // Its last pixel is at (10 + 7, 20 + 3), and column 18 stays clear.
    FEUI_drawanims();
    EXPECT_EQ(a.drawn, 0);
    EXPECT_EQ(hidden(17, 23), 10);
    EXPECT_EQ(hidden(18, 23), 0);
}

TEST_F(FeUi, RedrawBuildsTheLastFrameOverTheEarlierOnes)
{
    // Frame 1 changes only the left 8 pixels and frame 2 only the last 4. The expected row
    // therefore appears only if all three frames are drawn in order, with skipped pixels left
    // alone.
    drive.put("feart/three.pog", animfile(16, 2, {fill(16, 5), fill(8, 6) + skip(8), skip(12) + fill(4, 7)}));
    FEUI_placeanim(1, 0, 0);
    FEUI_loadanim("feart\\three.pog", 1);
    FEUI_drawanims();
    const uint8_t want[16] = {6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 7, 7, 7, 7};
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(hidden(x, 1), want[x]) << x;
    EXPECT_EQ(FEUI_anims[1].frame, 2);
    EXPECT_EQ(FEUI_anims[1].drawn, 2);
    EXPECT_EQ(FEUI_redrawall, 0);
    ticks = 13;
    FEUI_stepanims();
    EXPECT_EQ(FEUI_anims[1].frame, 0);
    // Frame 0 fills the whole row, so the 7 at the right edge must turn back into 5.
    FEUI_drawanims();
    EXPECT_EQ(hidden(15, 0), 5);
}

TEST_F(FeUi, CorruptAnimationsStopWithAMessage)
{
    std::vector<uint8_t> good = animfile(8, 2, {fill(8, 1)});
    std::vector<uint8_t> nocount = good, faroffset = good, wide = good;
    // The bad files have, in turn, no frames, a frame offset beyond the end, a width above 640,
    // and fewer bytes than the 788-byte header.
    putle32(&nocount[8], 0);
    putle32(&faroffset[788], 100000);
    putle32(&wide[0], 700);
    // A frame whose rows run out of the file is cut short, never read past.
    std::vector<uint8_t> shortrows = good;
    // The second row loses three of its five bytes, so only its leading zero word is left, without
    // count or colour.
    shortrows.resize(shortrows.size() - 3);
    drive.put("feart/short.pog", shortrows);
    FEUI_placeanim(0, 0, 0);
    FEUI_loadanim("feart\\short.pog", 0);
    FEUI_drawanims();
    for (const auto& bad : {nocount, faroffset, wide, std::vector<uint8_t>(100, 0)}) {
        drive.put("feart/bad.pog", bad);
        EXPECT_LIBABORT(FEUI_loadanim("feart\\bad.pog", 0), "CORRUPT ANIMATION");
    }
}

TEST(FeUiWipe, SpeedsBecomeStepsAndIntervals)
{
    // At 100 ticks a second, 1000 pixels a second is 10 a tick. Slower speeds stretch the interval
    // instead: 50 is one pixel every 2 ticks. Rounding shows at 101, which becomes 2 every 2
    // ticks, and the sign stays in the step.
    const int32_t cases[][3] = {{0, 0, 1000}, {1000, 10, 1}, {2000, 20, 1},   {50, 1, 2},
                                {30, 1, 3},   {101, 2, 2},   {-1000, -10, 1}, {-50, -1, 2}};
    for (auto& c : cases) {
        int32_t step = 0, interval = 0;
        FEUI_wipespeed(c[0], &step, &interval);
        EXPECT_EQ(step, c[1]) << c[0];
        EXPECT_EQ(interval, c[2]) << c[0];
    }
}

TEST_F(FeUi, WipesUncoverTheSource)
{
    WINDOW* source = windowdefadr(640, 480, 0);
    window(source);
    clearwindow(7);
    hiddenwindow();
    clearwindow(0);
    for (int i = 0; i < 7; i++)
        FEUI_addwipe(i, 0, -1, -1, 0, 0, 1, 1, -1, -1, 0, 0, -1);
    EXPECT_EQ(FEUI_wipecount, 6);
    EXPECT_EQ(FEUI_wipes[5].left, 6); // the seventh took the sixth's place
    FEUI_wipecount = 0;

    FEUI_startwipe(9); // no such type
    EXPECT_EQ(FEUI_wipecount, 0);
    FEUI_startwipe(1); // opens from (320, 280) to (4, 131)-(635, 435)
    int calls = 0;
    do {
        // The edges move only as ticks advance, so each pass adds one. The call limit turns a wipe
        // that never finishes into a failure instead of a hang.
        ticks = ticks + 1;
        ASSERT_LT(++calls, 1000);
    } while (FEUI_updatewipes(source, hiddenpage, 1));
    const WIPE& w = FEUI_wipes[0];
    EXPECT_EQ(w.left, 4);
    EXPECT_EQ(w.top, 131);
    EXPECT_EQ(w.right, 635);
    EXPECT_EQ(w.bottom, 435);
    int uncovered = 0;
    for (int y = 131; y < 435; y++)
        for (int x = 4; x < 635; x++)
            uncovered += hidden(x, y) == 7;
    // Right and bottom are exclusive, so the area is (635 - 4) by (435 - 131). The two pixels
    // checked next lie just outside the left and top edges.
    EXPECT_EQ(uncovered, 631 * 304);
    EXPECT_EQ(hidden(3, 200), 0);
    EXPECT_EQ(hidden(300, 130), 0);
    removewindow(source);
}

TEST_F(FeUi, CopyRectAndBackBuffer)
{
    WINDOW* source = windowdefadr(640, 480, 0);
    window(source);
    clearwindow(9);
    hiddenwindow();
    clearwindow(0);
    FEUI_copyrect(source, hiddenpage, 10, 10, 0, 50);
    EXPECT_EQ(hidden(10, 10), 0);
    // Covers columns 10 to 14 and rows 10 to 12. The zero width before it must copy nothing.
    FEUI_copyrect(source, hiddenpage, 10, 10, 5, 3);
    EXPECT_EQ(hidden(10, 10), 9);
    EXPECT_EQ(hidden(14, 12), 9);
    EXPECT_EQ(hidden(15, 12), 0);
    EXPECT_EQ(hidden(14, 13), 0);

    SHAPE* picture = newshape(SHAPE_8, 4, 4);
    std::memset(shapepixels(picture), 33, 16);
    setshapepos(picture, 100, 200);
    FEUI_savebackground(picture, nullptr);
    ASSERT_NE(FEUI_backbuffer, nullptr);
    // Saving the background leaves the back buffer as the current window, which is why readpixel
    // sees the picture there.
    EXPECT_EQ(currentwindow.wram, FEUI_backbuffer->wram);
    EXPECT_EQ(readpixel(101, 201), 33u);
    FEUI_freebackbuffer();
    EXPECT_EQ(FEUI_backbuffer, nullptr);
    removewindow(source);
}

TEST_F(FeUi, SlideOutEndsOnTheBackground)
{
    hiddenwindow();
    clearwindow(0);
    FEUI_usebackbuffer();
    // Gives the slide-out a pending wipe, so that the zero count afterwards proves it was cleared.
    FEUI_addwipe(0, 0, -1, -1, 0, 0, 1, 1, -1, -1, 0, 0, -1);
    FEUI_slideout(0); // no background: only the page and the zones
    EXPECT_EQ(FEUI_backbuffer, nullptr);
    EXPECT_EQ(FEUI_wipecount, 0);

    static SHAPE* background;
    // Static storage lets the hook's lambda use the pointer without a capture. The shape fills
    // rows 380 to 479, the bottom of the page.
    background = newshape(SHAPE_8, 640, 100, 0, 380);
    std::memset(shapepixels(background), 21, 640 * 100);
    servicehooks.FEART_background = [] { return background; };
    FEUI_slideout(0);
    uint8_t* screen = static_cast<uint8_t*>(dpmi_mapphysical(VIDEO_LFBBASE, 640 * 480));
    EXPECT_EQ(screen[380 * 640 + 0], 21);
    EXPECT_EQ(screen[479 * 640 + 639], 21);
    EXPECT_EQ(hidden(0, 380), 21);
    EXPECT_EQ(hidden(0, 379), 0);
    EXPECT_EQ(currentwindow.wram, hiddenpage->wram);
}

} // namespace
} // namespace kova
