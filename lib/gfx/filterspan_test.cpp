#include "lib/gfx/filterspan.h"

#include <gtest/gtest.h>

#include <random>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/linpoly.h"

namespace kova {

namespace {

class Filter : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        initdivtable();
    }
};

uint32_t channel(uint32_t x, int c) { return (x >> (8 * c)) & 0xFF; }

SHAPE* argbshape(int w, int h, const std::vector<uint32_t>& texels)
{
    SHAPE* s = newshape(SHAPE_32, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            refset(shaperow(s, y), 32, x, texels[size_t(y * w + x)]);
    return s;
}

TEST_F(Filter, FourTexelBlendWeighsByQuarters)
{
    std::mt19937 rng(1);
    for (int k = 0; k < 200; k++) {
        uint32_t t[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
        int32_t u = int32_t(rng() & 0xFFFF), v = int32_t(rng() & 0xFFFF);
        uint32_t a = uint32_t(u) >> 14, b = uint32_t(v) >> 14;
        uint32_t w[4] = {(4 - a) * (4 - b), a * (4 - b), (4 - a) * b, a * b};
        uint32_t got = blend4argb(t[0], t[1], t[2], t[3], u, v);
        for (int c = 0; c < 4; c++) {
            // Each share truncates on its own: the sum lies below the exact
            // weighted mean by less than one a share.
            double exact = 0;
            int shares = 0;
            for (int i = 0; i < 4; i++) {
                exact += channel(t[i], c) * w[i] / 16.0;
                shares += w[i] == 16 ? 0 : __builtin_popcount(w[i]);
            }
            EXPECT_LE(channel(got, c), exact + 1e-9);
            EXPECT_GE(channel(got, c), exact - shares);
        }
    }
    // Both fractions below a quarter: A itself; both a half: the four
    // quarters added.
    EXPECT_EQ(blend4argb(0x12345678, 1, 2, 3, 0x3FFF, 0x3FFF), 0x12345678u);
    uint32_t A = 0x80402010, B = 0x04080C10, C = 0xFF00FF00, D = 0x0F0F0F0F;
    auto q = [](uint32_t x) { return (x >> 2) & 0x3F3F3F3Fu; };
    EXPECT_EQ(blend4argb(A, B, C, D, 0x8000, 0x8000), q(A) + q(B) + q(C) + q(D));
    // A quarter each way: 9/16 A + 3/16 (B + C) + 1/16 D, from the shares.
    auto e = [](uint32_t x) { return (x >> 3) & 0x1F1F1F1Fu; };
    auto s = [](uint32_t x) { return (x >> 4) & 0x0F0F0F0Fu; };
    auto h = [](uint32_t x) { return (x >> 1) & 0x7F7F7F7Fu; };
    EXPECT_EQ(blend4argb(A, B, C, D, 0x4000, 0x4000), h(A) + s(A) + e(B) + s(B) + e(C) + s(C) + s(D));
}

TEST_F(Filter, TwoTexelBlendWeighsByEighths)
{
    EXPECT_EQ(lerpargb(0x00FF00FF, 0, 0x8000), 0x007F007Fu);
    EXPECT_EQ(lerpargb(0x11223344, 0x55667788, 0x1FFF), 0x11223344u);
    // Five eighths as four eighths and one: 5 x 31.
    EXPECT_EQ(lerpargb(0x000000FF, 0, 3 << 13), 155u);
    EXPECT_EQ(lerpargb(0, 0x000000FF, 5 << 13), 155u);
    std::mt19937 rng(2);
    for (int k = 0; k < 400; k++) {
        uint32_t p = uint32_t(rng()), q = uint32_t(rng());
        int32_t f = int32_t(rng() & 0xFFFF);
        int kk = f >> 13;
        uint32_t got = lerpargb(p, q, f);
        for (int c = 0; c < 4; c++) {
            double exact = (channel(p, c) * (8 - kk) + channel(q, c) * kk) / 8.0;
            // Every share truncates: up to one a multiplied eighth low.
            EXPECT_LE(double(channel(got, c)), exact + 1) << "k " << kk;
            EXPECT_GE(double(channel(got, c)), exact - 8) << "k " << kk;
        }
    }
}

TEST_F(Filter, SixteenBitScreensBlendByAlpha)
{
    WINDOW* w = createwindowadr(8, 2, 16, mb_default);
    window(w);
    struct CASE {
        uint32_t texel, screen, want;
    };
    const CASE cases[] = {
        {0x0FFFFFFF, 0x1234, 0x1234}, // alpha 15: the screen stays
        {0xF0FF8040, 0x1234, 0xFC08}, // alpha 240: written as it is
        {0x80400000, 0xF800, 23u << 11}, // 64 + 31 x 127 / 32 = 187: red field 23
        {0x80FFFFFF, 0xFFFF, 0xFFFF}, // not premultiplied: saturates
    };
    for (const CASE& c : cases) {
        SHAPE* s = argbshape(2, 2, {c.texel, c.texel, c.texel, c.texel});
        refset(windowrow(w, 1), 16, 3, c.screen);
        filterspanargb(s, 0, 0, 0, 0, 3, 1, 1);
        EXPECT_EQ(refget(windowrow(w, 1), 16, 3), c.want) << std::hex << c.texel;
        purgememadr(s);
    }
}

TEST_F(Filter, ReadsStayOnTheShapeAtItsEdges)
{
    // One row, one column: the texels below and to the right are the edge
    // ones, whatever the fraction; so are positions past the shape.
    WINDOW* w = createwindowadr(8, 2, 32, mb_default);
    window(w);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 2);
    SHAPE* s = argbshape(3, 1, {0xFF204060, 0xFF6080A0, 0xFF80A0C0});
    filterspanargb(s, 2 << 16 | 0x8000, 0x8000, 0, 0, 0, 0, 1);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 0), 0xFF80A0C0u);
    filterspanargb(s, -(5 << 16), -(7 << 16), 0, 0, 1, 0, 1);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 1), 0xFF204060u);
    // Between columns 0 and 1 of row 0, a half each.
    filterspanargb(s, 0x8000, 0x8000, 0, 0, 2, 0, 1);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 2), 0xFF406080u);
    // Spans are held inside the clip.
    setclip(1, 0, 4, 2);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 2);
    filterspanargb(s, 0, 0, 65536, 0, -3, 0, 20);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 0), 0u);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 3), 0xFF80A0C0u);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 4), 0u);
    filterspanargb(s, 0, 0, 0, 0, 1, 5, 3); // a row below the window
}

TEST_F(Filter, ScaledShapes)
{
    WINDOW* w = createwindowadr(40, 30, 32, mb_default);
    window(w);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 30);
    std::vector<uint32_t> texels;
    for (int i = 0; i < 12; i++)
        texels.push_back(0xFF000000u | uint32_t(i * 20) << 16 | uint32_t(255 - i * 20));
    SHAPE* s = argbshape(4, 3, texels);
    // Factor 1.0: one to one.
    filterscaleshape(0x10000, s, 5, 6);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(refget(windowrow(w, 6 + y), 32, 5 + x), texels[size_t(y * 4 + x)]) << x << "," << y;
    // Negative: half a turn.
    filterscaleshape(-0x10000, s, 20, 6);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(refget(windowrow(w, 6 + y), 32, 20 + x), texels[size_t((2 - y) * 4 + (3 - x))]);
    // Doubled: 8 x 6 pixels.
    filterscaleshape(0x20000, s, 10, 15);
    EXPECT_NE(refget(windowrow(w, 15), 32, 10), 0u);
    EXPECT_NE(refget(windowrow(w, 20), 32, 17), 0u);
    EXPECT_EQ(refget(windowrow(w, 21), 32, 17), 0u);
    EXPECT_EQ(refget(windowrow(w, 20), 32, 18), 0u);
}

TEST_F(Filter, TinyScalesDrawNothingAndLeaveNoCopy)
{
    WINDOW* w = createwindowadr(40, 30, 16, mb_default);
    window(w);
    SHAPE* s = newshape(SHAPE_8, 200, 200);
    std::memset(shapepixels(s), 3, 200 * 200);
    currentpalette[3] = 0xFFFFFFFF;
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 30);
    filterscaleshape(327, s, 5, 5); // 0.005
    EXPECT_EQ(findnamedmemblock("8to32"), nullptr);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            ASSERT_EQ(refget(windowrow(w, y), 16, x), 0u);
    // 0.01 and more: drawn through a 32-bit copy, which goes again.
    filterscaleshape(700, s, 5, 5);
    EXPECT_EQ(findnamedmemblock("8to32"), nullptr);
    EXPECT_GE(refget(windowrow(w, 5), 16, 5), 0xF7DEu); // white, less the shares' truncation
    EXPECT_EQ(refget(windowrow(w, 5), 16, 7), 0u); // at least two pixels, about 2
}

TEST_F(Filter, LinearMapperReachesThePaletteFilterByIndex)
{
    // Renderers 3 and 7 find the shape and the pixel from the addresses
    // they are handed, and draw through the palette at any depth.
    WINDOW* w = createwindowadr(48, 40, 16, mb_default);
    window(w);
    SHAPE* s = newshape(SHAPE_8, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            shaperow(s, y)[x] = uint8_t(x < 4 ? 1 : 2);
    currentpalette[1] = 0xFF0000FF;
    currentpalette[2] = 0xFFFF0000;
    const int32_t q[8] = {4, 4, 36, 4, 36, 30, 4, 30};
    for (int renderer : {3, 7}) {
        std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 40);
        linmapshape(s, q, 0, renderer);
        EXPECT_EQ(refget(windowrow(w, 10), 16, 5), 0x001Fu); // blue half
        EXPECT_EQ(refget(windowrow(w, 10), 16, 34), 0xF800u); // red half
        EXPECT_EQ(refget(windowrow(w, 3), 16, 5), 0u);
        EXPECT_EQ(refget(windowrow(w, 30), 16, 5), 0u);
        EXPECT_EQ(refget(windowrow(w, 10), 16, 36), 0u);
        int blended = 0;
        for (int x = 4; x < 36; x++) {
            uint32_t p = refget(windowrow(w, 20), 16, x);
            ASSERT_NE(p, 0u) << x;
            blended += p != 0x001F && p != 0xF800;
        }
        EXPECT_GT(blended, 0);
    }
    // The renderer called by hand: the same pixels as filterspanpal.
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 40);
    initshaperowtbl(s);
    int32_t u = 3 << 16 | 0x4000, v = 5 << 16 | 0xC000, du = 0x3000, dv = -0x1000;
    int32_t step = shaperowoffset(-1) + 0;
    linmapfilterspan(shapepixels(s) + 5 * 8 + 3, windowrow(w, 7) + 9, u, du, v, dv, step + 8, step, 12);
    std::vector<uint8_t> got = windowbytes(w);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 40);
    filterspanpal(s, u, v, du, dv, 9, 7, 12);
    EXPECT_EQ(windowbytes(w), got);
}

} // namespace

} // namespace kova
