/*
 * Checks scaled drawing by comparing whole windows with a slow reference, and checks the helpers
 * beneath it against worked values. refscale walks the output pixel by pixel, picks a source pixel
 * by fixed-point stepping and asks rule what to store; the library routine then draws the same
 * box. Both sides share library state: the current window with its clip, and the colourx and
 * shadowx tables that the fixture fills before each test. The window must be current, with
 * background and clip set, before the expected bytes are copied.
 */
#include "lib/gfx/scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

enum class RULE { mov, tmask, tmaskx, movx, smask, smaskx };

struct MODULE {
    const char* name;
    void (*main)(int32_t, int32_t, SHAPE*, int32_t, int32_t);
    RULE rule;
};

const MODULE modules[] = {
    {"scalemovf", scalemovf, RULE::mov},          {"scaletmaskf", scaletmaskf, RULE::tmask},
    {"scaletmaskxf", scaletmaskxf, RULE::tmaskx}, {"scalemovxf", scalemovxf, RULE::movx},
    {"scalesmaskf", scalesmaskf, RULE::smask},    {"scalesmaskxf", scalesmaskxf, RULE::smaskx},
};

// Gives the value to store for source pixel s over window pixel d, or nullopt when d is to stay.
// Translation and shadowing apply to 8-bit pixels; at other depths movx equals mov, and the four
// mask rules just skip transparent pixels.
std::optional<uint32_t> rule(RULE r, int bpp, uint32_t s, uint32_t d)
{
    if (bpp != 8) {
        if (r == RULE::mov || r == RULE::movx)
            return s;
        return reftransparent(bpp, s) ? std::nullopt : std::optional<uint32_t>(s);
    }
    switch (r) {
    case RULE::mov:
        return s;
    case RULE::movx:
        return colourx[s];
    case RULE::tmask:
        return s == 0xFF ? std::nullopt : std::optional<uint32_t>(s);
    case RULE::tmaskx:
        // The skip test looks at the translated colour: with the fixture's table, source 9 becomes
        // 0xFF and is skipped, while source 0xFF becomes 4 and is written.
        return colourx[s] == 0xFF ? std::nullopt : std::optional<uint32_t>(colourx[s]);
    case RULE::smaskx:
        s = colourx[s];
        [[fallthrough]];
    default:
        if (s == 0xFF)
            return std::nullopt;
        return s == 0xFE ? shadowx[d] : s;
    }
}

// Nearest-pixel sampling as the fixed-point steps give it, pixel by pixel.
void refscale(const WINDOW* w, SHAPE* s, int64_t W, int64_t H, int64_t x, int64_t y, RULE r, std::vector<uint8_t>& out)
{
    // A zero size draws nothing, and leaving here keeps the divisions below from dividing by zero.
    if (W == 0 || H == 0)
        return;
    int bpp = w->wbpp;
    int64_t sw = shapewidth(s), sh = shapeheight(s);
    // Steps in 16.16 fixed point. For 7 source columns and W = 14, du is 0x8000; starting half a
    // step in, output column 13 samples (0x4000 + 13 * 0x8000) >> 16 = 6.
    int64_t du = (sw << 16) / W, dv = (sh << 16) / H;
    // A negative size makes the step negative, so sampling starts half a step inside the far edge:
    // W = -14 gives 0x70000 - 0x4000 = 0x6C000, column 6, and ends at column 0.
    int64_t u0 = W > 0 ? du / 2 : (sw << 16) + du / 2;
    int64_t v0 = H > 0 ? dv / 2 : (sh << 16) + dv / 2;
    for (int64_t j = 0; j < (H < 0 ? -H : H); j++)
        for (int64_t i = 0; i < (W < 0 ? -W : W); i++) {
            int64_t X = x + i, Y = y + j;
            // Clipped pixels still use up their i and j, so the visible part samples as it would
            // without a clip.
            if (X < currentwindow.minx || X >= currentwindow.maxx || Y < currentwindow.miny || Y >= currentwindow.maxy)
                continue;
            int64_t sc = (u0 + i * du) >> 16, sr = (v0 + j * dv) >> 16;
            uint8_t* row = out.data() + Y * w->wbytes;
            auto v = rule(r, bpp, refget(shaperow(s, int(sr)), bpp, int(sc)), refget(row, bpp, int(X)));
            if (v)
                refset(row, bpp, int(X), *v);
        }
}

class Scale : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        for (int i = 0; i < 256; i++) {
            colourx[i] = uint8_t(i * 3 + 7);
            shadowx[i] = uint8_t(i ^ 0x5A);
        }
        colourx[9] = 0xFF;
        colourx[10] = 0xFE;
    }
};

TEST_F(Scale, EveryModuleAtEveryDepthMatchesTheReference)
{
    struct CASE {
        int W, H, x, y;
    };
    // The shape is 7 by 5 and the clip spans columns 3 to 56 and rows 2 to 44. The boxes enlarge,
    // shrink, mirror, cross the clip edges, miss the clip on each of its four sides, have zero
    // width, or cover the clip completely.
    const CASE cases[] = {{14, 10, 5, 4},     {7, 5, 5, 4},     {28, 20, -6, -3}, {-14, 10, 30, 20},   {14, -10, 2, 2},
                          {-21, -13, 40, 30}, {3, 40, 10, -10}, {50, 3, -20, 44}, {9, 6, 60, 2},       {9, 6, 5, 50},
                          {9, 6, -9, 5},      {9, 6, 5, -6},    {0, 6, 5, 5},     {100, 80, -30, -25}, {1, 1, 20, 20}};
    for (int bpp : {8, 15, 16, 24, 32}) {
        WINDOW* w = createwindowadr(60, 48, bpp, mb_default);
        SHAPE* s = newshape(shapetype(bpp), 7, 5, 3, 2);
        fillshape(s, 31);
        for (const MODULE& m : modules)
            for (const CASE& c : cases) {
                SCOPED_TRACE(std::string(m.name) + " " + std::to_string(bpp) + " bits " + std::to_string(c.W) + "x" +
                             std::to_string(c.H) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
                fillwindow(w, 17);
                window(w);
                setclip(3, 2, 57, 45);
                // The copy includes the background, so a stray write outside the clip fails the
                // comparison too.
                std::vector<uint8_t> want = windowbytes(w);
                refscale(w, s, c.W, c.H, c.x, c.y, m.rule, want);
                m.main(c.W, c.H, s, c.x, c.y);
                EXPECT_EQ(windowbytes(w), want);
            }
        purgememadr(s);
        removewindow(w);
    }
}

TEST_F(Scale, SpecEdgeCases)
{
    WINDOW* w = createwindowadr(64, 64, 8, mb_default);
    window(w);
    SHAPE* s = newshape(0x7B, 5, 4, 2, 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            shaperow(s, y)[x] = uint8_t(y * 16 + x);
    auto at = [&](int x, int y) { return windowrow(w, y)[x]; };
    // Doubling: output column i samples column i / 2.
    scalemovf(10, 8, s, 0, 0);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(at(i, 5), 2 * 16 + i / 2);
    // Mirrored: output column 0 samples the last column.
    scalemovf(-5, 4, s, 20, 0);
    EXPECT_EQ(at(20, 0), 4);
    EXPECT_EQ(at(24, 3), 3 * 16);
    // Factor 1.0: own size; -1.0 mirrors horizontally only.
    scalemovffactor(0x10000, s, 30, 0);
    EXPECT_EQ(at(30, 0), 0);
    EXPECT_EQ(at(34, 3), 3 * 16 + 4);
    scalemovffactor(-0x10000, s, 40, 0);
    EXPECT_EQ(at(40, 0), 4);
    EXPECT_EQ(at(40, 3), 3 * 16 + 4);
    // Hot spot (2, 1) lands on the point.
    std::memset(w->wshape + 16, 0xEE, 64 * 64);
    scalemovffactorc(0x10000, s, 40, 40);
    EXPECT_EQ(at(38, 39), 0);
    EXPECT_EQ(at(40, 40), 16 + 2);
    EXPECT_EQ(at(37, 39), 0xEE);
    scalemovfc(10, 8, s, 20, 20); // twice the size: the hot spot doubles too
    EXPECT_EQ(at(16, 18), 0);
    EXPECT_EQ(at(20, 20), 16 + 2);
    // Mirrored, the hot spot is measured from the right edge: its column
    // ends where the point is.
    scalemovfc2(-5, 4, s, 50, 10);
    // The hot spot is 5 - 2 = 3 columns from the right edge, so the mirrored image starts at 50 -
    // 3 = 47.
    EXPECT_EQ(at(47, 9), 4);
    EXPECT_EQ(at(49, 10), 16 + 2);
    setshapepos(s, 1, 50);
    scalemovfpos(5, 4, s);
    EXPECT_EQ(at(1, 50), 0);
    // Clipped at the top: the rows go on as if the hidden rows were drawn.
    std::memset(w->wshape + 16, 0xEE, 64 * 64);
    scalemovf(5, 8, s, 0, -3);
    EXPECT_EQ(at(0, 0), 16 + 0); // output row 3 samples source row 1
    EXPECT_EQ(at(0, 4), 3 * 16);
    purgememadr(s);
    removewindow(w);
}

TEST_F(Scale, RowsWiderThanTheStepTable)
{
    WINDOW* w = createwindowadr(2000, 4, 8, mb_default);
    window(w);
    SHAPE* s = newshape(0x7B, 100, 2);
    fillshape(s, 3);
    std::vector<uint8_t> want = windowbytes(w);
    // The step 6553600 / 1990 truncates to 3293, so output column 1989 samples (1646 + 1989 *
    // 3293) >> 16 = 99, the last source column.
    refscale(w, s, 1990, 4, 5, 0, RULE::mov, want);
    scalemovf(1990, 4, s, 5, 0);
    EXPECT_EQ(windowbytes(w), want);
    purgememadr(s);
    removewindow(w);
}

TEST_F(Scale, OtherTypesAreConvertedAndFourBitWindowsUntouched)
{
    for (int i = 0; i < 256; i++)
        currentpalette[i] = 0xFF000000u | uint32_t(i) * 0x010203u;
    // Source pixel 1 holds 255, whose colour is 0 here; the masked draw must leave the window
    // pixels it covers, columns 2 and 3.
    currentpalette[255] = 0;
    WINDOW* w = createwindowadr(8, 2, 32, mb_default);
    window(w);
    SHAPE* s = newshape(0x7B, 4, 1);
    uint8_t px[4] = {1, 255, 3, 4};
    std::memcpy(shapepixels(s), px, 4);
    fillwindow(w, 2);
    uint32_t keep = refget(windowrow(w, 0), 32, 2);
    int32_t before = largestunused();
    scaletmaskf(8, 2, s, 0, 0);
    EXPECT_EQ(largestunused(), before); // the converted copy is freed
    EXPECT_EQ(refget(windowrow(w, 1), 32, 0), currentpalette[1]);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 2), keep);
    EXPECT_EQ(refget(windowrow(w, 0), 32, 7), currentpalette[4]);
    removewindow(w);
    WINDOW* w4 = createwindowadr(8, 2, 4, mb_default);
    window(w4);
    std::memset(w4->wshape + 16, 0x33, 8);
    SHAPE* s4 = newshape(0x7A, 8, 2);
    std::memset(shapepixels(s4), 0x77, 8);
    scalemovf(16, 4, s4, 0, 0);
    EXPECT_EQ(windowrow(w4, 1)[3], 0x33);
    removewindow(w4);
}

TEST_F(Scale, RowWritersAndSteps)
{
    int32_t table[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Entry i is the row of v + i * dv times the pitch, plus the column of u + i * du. For i = 2,
    // v = 0x20000 gives row 2 and u = 0x38000 gives column 3.
    buildscalesteps(table, 0x8000, 0x10000, 0x18000, 0x8000, 256, 3);
    EXPECT_EQ(table[0], 256 + 0);
    EXPECT_EQ(table[1], 256 + 2);
    EXPECT_EQ(table[2], 2 * 256 + 3);
    EXPECT_EQ(table[3], 2 * 256 + 5); // an odd count writes one more
    EXPECT_EQ(table[4], -1);
    // Long tables, steps either way and past a 16-bit row: each entry is
    // its own point's row times the pitch plus its column, whatever length.
    struct STEPS {
        int32_t u, v, du, dv, pitch, count;
    };
    const STEPS cases[] = {{0x8000, 0x8000, 0x10000, 0, 64, 7},          {0x8000, 0x8000, 0x1234, 0x5678, 37, 8},
                           {0x7FFF0000, 0x8000, -0x23456, 0x789, 300, 9}, {0x8000, 0x400000, 0x9ABC, -0x4321, 1000, 17},
                           {-0x8000, 0x10000, 0x7FFFFFFF, 0x7FFFFFFF, 3, 100}};
    for (const STEPS& c : cases) {
        // Leaves room for the extra entry of an odd count and a guard: count 7 writes 8 entries,
        // and index 8 must keep its -1.
        std::vector<int32_t> got(size_t(c.count) + 2, -1);
        buildscalesteps(got.data(), c.u, c.v, c.du, c.dv, c.pitch, c.count);
        for (int32_t i = 0; i < ((c.count + 1) & ~1); i++) {
            // Needs 64 bits, as 99 steps of 0x7FFFFFFF do not fit in 32. The shift rounds down, so
            // u = -0x8000 is column -1.
            int64_t ui = int64_t(c.u) + int64_t(i) * c.du, vi = int64_t(c.v) + int64_t(i) * c.dv;
            ASSERT_EQ(got[size_t(i)], int32_t((vi >> 16) * c.pitch + (ui >> 16))) << c.count << " entry " << i;
        }
        EXPECT_EQ(got[size_t((c.count + 1) & ~1)], -1) << c.count;
    }

    WINDOW* w = createwindowadr(16, 1, 8, mb_default);
    window(w);
    uint8_t src[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    setscalesource(src, table);
    // Offset 16 passes the window's header. The entries in table start at 256, beyond the 8 source
    // bytes, so the doubled pixels must come straight from src.
    scalerowdouble(16, 0, 5);
    EXPECT_EQ(std::vector<uint8_t>(windowrow(w, 0), windowrow(w, 0) + 5), (std::vector<uint8_t>{10, 10, 20, 20, 30}));
    scalerowcopy(16 + 8, 2, 4);
    EXPECT_EQ(windowrow(w, 0)[8], 30);
    EXPECT_EQ(windowrow(w, 0)[11], 60);
    static uint8_t rows[256][256];
    static uint8_t* lut[256];
    for (int i = 0; i < 256; i++) {
        lut[i] = rows[i];
        for (int j = 0; j < 256; j++)
            rows[i][j] = uint8_t(i + j);
    }
    setscaletranslation(lut);
    int32_t steps[2] = {0, 1};
    setscalesource(src, steps);
    windowrow(w, 0)[0] = 1;
    windowrow(w, 0)[1] = 2;
    scalerowlut(16, 0, 2);
    EXPECT_EQ(windowrow(w, 0)[0], 11);
    EXPECT_EQ(windowrow(w, 0)[1], 22);
    removewindow(w);
}

} // namespace

} // namespace kova
