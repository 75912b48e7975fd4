/*
 * Checks rectangles, boxes, pixels and lines by drawing into small windows and looking at the
 * bytes that result. Where a whole picture is compared, the expected one starts as a copy of the
 * window's bytes and is changed pixel by pixel with refset, so stray writes show up as well as
 * missing ones. The drawing calls take no window argument, so a test has to make its window
 * current with window() before it draws or sets a clip. Line tests collect the nonzero pixels
 * instead and compare their positions or number.
 */
#include "lib/gfx/draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
    }
};

// The values fit their depths, so one read back equals the one written: 0x5ABC stays below 0x8000
// for 15 bits, and 5 fits a nibble.
uint32_t colourfor(int bpp)
{
    switch (bpp) {
    case 4:
        return 5;
    case 8:
        return 0xA7;
    case 15:
        return 0x5ABC;
    case 16:
        return 0xC3A5;
    case 24:
        return 0x123456;
    default:
        return 0x89ABCDEF;
    }
}

TEST_F(Draw, RectanglesAtEveryDepthMatchTheReference)
{
    // Besides plain and partly clipped rectangles there are an empty width, a negative height,
    // boxes wholly outside, and one whose far edge passes the 32-bit range: 2 + INT_MAX.
    struct {
        int x, y, w, h;
    } rects[] = {{4, 3, 10, 5},     {-6, -5, 10, 10}, {30, 20, 20, 20},
                 {0, 0, 40, 30},    {10, 10, 0, 5},   {10, 10, 5, -2},
                 {50, 5, 5, 5},     {-20, 5, 10, 5},  {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                 {2, 3, INT_MAX, 1}};
    for (int bpp : {4, 8, 15, 16, 24, 32}) {
        WINDOW* w = createwindowadr(40, 30, bpp, mb_default);
        for (bool xorring : {false, true})
            for (auto& r : rects) {
                if (bpp == 4 && (r.x & 1))
                    continue;
                SCOPED_TRACE(std::to_string(bpp) + " bits, " + (xorring ? "xor" : "fill") + " " + std::to_string(r.x) +
                             "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h));
                fillwindow(w, 3);
                window(w);
                setclip(2, 1, 36, 29);
                uint32_t c = colourfor(bpp);
                std::vector<uint8_t> want = windowbytes(w);
                // The sums are 64-bit because 2 + INT_MAX would overflow an int; the limits 40 and
                // 30 keep refset inside the copied bytes.
                for (int64_t y = std::max<int64_t>(r.y, 0); y < int64_t(r.y) + r.h && y < 30; y++)
                    for (int64_t x = std::max<int64_t>(r.x, 0); x < int64_t(r.x) + r.w && x < 40; x++) {
                        if (x < 2 || x >= 36 || y < 1 || y >= 29)
                            continue;
                        uint8_t* row = want.data() + y * w->wbytes;
                        refset(row, bpp, int(x), xorring ? refget(row, bpp, int(x)) ^ c : c);
                    }
                if (xorring)
                    xorrect(r.x, r.y, r.w, r.h, c);
                else
                    drawrect(r.x, r.y, r.w, r.h, c);
                EXPECT_EQ(windowbytes(w), want);
            }
        removewindow(w);
    }
}

TEST_F(Draw, SpecEdgeCases)
{
    WINDOW* w = createwindowadr(320, 200, 8, mb_default);
    window(w);
    std::memset(w->wshape + 16, 0, 320 * 200);
    drawrect(-5, -5, 10, 10, 9);
    // Ten pixels from -5 end at 4, so (4, 4) is the last corner drawn, and column 5 and row 5 stay
    // 0.
    EXPECT_EQ(readpixel(4, 4), 9u);
    EXPECT_EQ(readpixel(5, 4), 0u);
    EXPECT_EQ(readpixel(4, 5), 0u);
    // xorrect twice restores.
    fillwindow(w, 8);
    std::vector<uint8_t> before = windowbytes(w);
    xorrect(10, 10, 50, 20, 0x5A);
    EXPECT_NE(windowbytes(w), before);
    xorrect(10, 10, 50, 20, 0x5A);
    EXPECT_EQ(windowbytes(w), before);
    // A one-pixel box is drawn twice, so xorbox leaves it as it was.
    xorbox(10, 10, 10, 10, 0xFF);
    EXPECT_EQ(windowbytes(w), before);
    std::memset(w->wshape + 16, 0, 320 * 200);
    drawbox(10, 10, 10, 10, 3);
    EXPECT_EQ(readpixel(10, 10), 3u);
    // drawbox(20, 5, 10, 8): the outline of (10, 5)-(20, 8).
    std::memset(w->wshape + 16, 0, 320 * 200);
    drawbox(20, 5, 10, 8, 1);
    int count = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 30; x++) {
            bool edge = (y == 5 || y == 8) ? (x >= 10 && x <= 20) : (y > 5 && y < 8 && (x == 10 || x == 20));
            EXPECT_EQ(readpixel(x, y), edge ? 1u : 0u) << x << "," << y;
            count += edge;
        }
    // Two rows of 11 pixels and two sides of 2 rows between them: 22 + 4 = 26.
    EXPECT_EQ(count, 26);
    // Reading at maxx gives 0.
    drawrect(0, 0, 320, 200, 7);
    EXPECT_EQ(readpixel(currentwindow.maxx, 0), 0u);
    EXPECT_EQ(readpixel(319, 199), 7u);
    setclip(0, 0, 100, 100);
    EXPECT_EQ(readpixel(150, 10), 0u);
    writepixel(150, 10, 1);
    // readpixel gives 0 outside the clip whatever is stored, so the byte is read from the row
    // itself to show that the write was dropped.
    EXPECT_EQ(windowrow(w, 10)[150], 7);
    removewindow(w);

    // A 4-bit window filled with colour 5 holds bytes 55h.
    WINDOW* w4 = createwindowadr(9, 2, 4, mb_default);
    window(w4);
    // Nine 4-bit pixels take 5 bytes, so two rows are 10; the 8 pixels drawn fill bytes 0 to 3 of
    // each row.
    std::memset(w4->wshape + 16, 0, 10);
    drawrect(0, 0, 8, 2, 5);
    EXPECT_EQ(windowrow(w4, 0)[0], 0x55);
    EXPECT_EQ(windowrow(w4, 1)[3], 0x55);
    removewindow(w4);
}

TEST_F(Draw, PixelsAtEveryDepth)
{
    for (int bpp : {4, 8, 15, 16, 24, 32}) {
        WINDOW* w = createwindowadr(7, 3, bpp, mb_default);
        window(w);
        fillwindow(w, 12);
        std::vector<uint8_t> want = windowbytes(w);
        uint32_t c = colourfor(bpp);
        // The xor with x gives neighbours different values, so a write to the wrong column or
        // nibble changes the comparison.
        for (int x = 0; x < 7; x++) {
            writepixel(x, 1, c ^ uint32_t(x));
            refset(want.data() + w->wbytes, bpp, x, c ^ uint32_t(x));
        }
        EXPECT_EQ(windowbytes(w), want) << bpp;
        for (int x = 0; x < 7; x++)
            EXPECT_EQ(readpixel(x, 2), refget(windowrow(w, 2), bpp, x)) << bpp;
        removewindow(w);
    }
    WINDOW* w1 = createwindowadr(8, 1, 1, mb_default);
    window(w1);
    EXPECT_LIBABORT(readpixel(0, 0), "readpixel - INVALID CURRENTWINDOW. BPP 1");
    EXPECT_LIBABORT(writepixel(0, 0, 1), "writepixel - INVALID CURRENTWINDOW. BPP 1");
}

TEST_F(Draw, Lines)
{
    WINDOW* w = createwindowadr(64, 48, 8, mb_default);
    window(w);
    auto lit = [&]() {
        std::vector<std::pair<int, int>> p;
        // Scanned row by row, so the pairs are ordered by y and then x, and front and back are the
        // topmost and lowest ends of a line.
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                if (windowrow(w, y)[x])
                    p.push_back({x, y});
        return p;
    };
    auto clear = [&]() { std::memset(w->wshape + 16, 0, 64 * 48); };
    clear();
    drawline(5, 5, 5, 5, 1);
    EXPECT_EQ(lit(), (std::vector<std::pair<int, int>>{{5, 5}}));
    clear();
    drawline(20, 3, 10, 3, 1); // right to left
    EXPECT_EQ(lit().size(), 11u);
    clear();
    drawline(0, 0, 63, 0, 1);
    EXPECT_EQ(lit().size(), 64u);
    clear();
    drawline(-5, 0, 20, 25, 1); // a diagonal clipped at the left starts at (0, 5)
    auto p = lit();
    ASSERT_EQ(p.size(), 21u);
    EXPECT_EQ(p.front(), std::make_pair(0, 5));
    EXPECT_EQ(p.back(), std::make_pair(20, 25));
    clear();
    drawline(0, 0, 3, 10, 1); // steep: one pixel a row, x moving by the slope
    p = lit();
    ASSERT_EQ(p.size(), 11u);
    // The slope 3/10 in 16.16 is 19660, cut from 19660.8, and 0x8000 rounds: row 5 gives (98300 +
    // 32768) >> 16 = 1, where the uncut slope would reach 2.
    for (int i = 0; i <= 10; i++)
        EXPECT_EQ(p[size_t(i)], std::make_pair((i * 19660 + 0x8000) >> 16, i));
    clear();
    drawline(30, 40, 0, 30, 1); // flat, falling
    p = lit();
    EXPECT_EQ(p.size(), 31u);
    clear();
    // Ends far outside: only the visible part is walked.
    drawline(-2000000000, 24, 2000000000, 24, 1);
    EXPECT_EQ(lit().size(), 64u);
    clear();
    drawline(-1000000000, -1000000000, 1000000000, 1000000000, 1);
    EXPECT_EQ(lit().size(), 48u);
    clear();
    drawline(100, 0, 200, 40, 1);
    EXPECT_TRUE(lit().empty());
    removewindow(w);
}

} // namespace

} // namespace kova
