#include "lib/gfx/span.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/gfx/blittest.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/texmaptest.h"

namespace kova {

namespace {

enum class RULE { mov, tmask, smask, movx, tmaskx, smaskx };

struct RENDERER {
    const char* name;
    SPANRENDERER fn;
    RULE rule;
};

const RENDERER renderers[] = {
    {"spanmovf", spanmovf, RULE::mov},          {"spantmaskf", spantmaskf, RULE::tmask},
    {"spansmaskf", spansmaskf, RULE::smask},    {"spanmovxf", spanmovxf, RULE::movx},
    {"spantmaskxf", spantmaskxf, RULE::tmaskx}, {"spansmaskxf", spansmaskxf, RULE::smaskx},
};

// The pixel rules of the table, per window depth.
std::optional<uint32_t> rule(RULE r, int bpp, uint32_t t, uint32_t d)
{
    if (bpp != 8) {
        if (r == RULE::mov)
            return t;
        if (t == 0)
            return std::nullopt;
        if (r == RULE::smask)
            return (d >> 1) & (bpp == 15 ? 0x3DEFu : 0x7BEFu);
        return t;
    }
    if (r == RULE::movx || r == RULE::tmaskx || r == RULE::smaskx) {
        t = colourx[t];
        if (r == RULE::movx)
            return t;
    }
    if (r == RULE::mov)
        return t;
    if (t == 0xFF)
        return std::nullopt;
    if (t == 0xFE && (r == RULE::smask || r == RULE::smaskx))
        return shadowx[d];
    return t;
}

class Span : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        for (int i = 0; i < 256; i++) {
            colourx[i] = uint8_t(i * 5 + 3);
            shadowx[i] = uint8_t(i ^ 0x33);
        }
        colourx[7] = 0xFF;
        colourx[8] = 0xFE;
    }
};

struct SPANCASE {
    int32_t u, du, v, dv, width, x;
};

// Start texel (u, v) of a 64 x 64 texture and the steps of the renderer call.
void callspan(SPANRENDERER fn, SHAPE* s, WINDOW* w, const SPANCASE& c)
{
    int bytes = shapedepth(s) == 8 ? 1 : 2;
    int32_t pitch = shaperowbytes(s) / bytes;
    int32_t step = (c.dv >> 16) * pitch + (c.du >> 16);
    const uint8_t* source = shapepixels(s) + (int64_t(c.v >> 16) * pitch + (c.u >> 16)) * bytes;
    fn(source, windowrow(w, 1) + c.x * bytes, c.u, c.du, c.v, c.dv, step + pitch, step, c.width);
}

// Draws the span into row 1 and checks it against the exact texel positions
// (the opaque 8-bit renderer's whole-row stepping for tiny dv fractions).
void expectspan(const RENDERER& r, int bpp, SHAPE* s, WINDOW* w, const SPANCASE& c)
{
    fillwindow(w, 5);
    std::vector<uint8_t> want = windowbytes(w);
    bool lagging = r.rule == RULE::mov && bpp == 8 && c.width >= 8 && c.dv >= 0 && (c.dv & 0xFFC0) == 0;
    for (int i = 0; i < c.width; i++) {
        int64_t tu = (int64_t(c.u) + int64_t(i) * c.du) >> 16;
        int64_t tv = lagging ? (c.v >> 16) + i * (c.dv >> 16) : (int64_t(c.v) + int64_t(i) * c.dv) >> 16;
        uint8_t* row = want.data() + w->wbytes;
        auto v = rule(r.rule, bpp, refget(shaperow(s, int(tv)), bpp, int(tu)), refget(row, bpp, c.x + i));
        if (v)
            refset(row, bpp, c.x + i, *v);
    }
    callspan(r.fn, s, w, c);
    EXPECT_EQ(windowbytes(w), want);
}

TEST_F(Span, EveryRendererSteppingMatchesTheExactSourcePositions)
{
    const SPANCASE cases[] = {
        {32 << 16, 65536, 32 << 16, 0, 20, 3}, // one to one along a row
        {10 << 16 | 0x8000, 0x6000, 5 << 16, 0x3000, 37, 1}, // magnified, carries in both
        {60 << 16, -0x1C000, 3 << 16, 0x12000, 30, 6}, // backwards, more than a row a pixel
        {2 << 16 | 0x1234, 0x2F00, 60 << 16 | 0xFF00, -0x9876, 45, 0}, // rows upwards
        {40 << 16 | 0xFFFF, -0x8001, 40 << 16 | 1, -0x10001, 33, 5},
        {20 << 16, 65536, 40 << 16 | 0xFFF0, -65536 + 32, 20, 2}, // dv fraction tiny, whole part negative
        {5 << 16, 0x30000, 7 << 16, 0x10000, 19, 7},
        {0, 0, 0, 0, 1, 0},
        {9 << 16, 65536, 9 << 16, 0, 0, 4}, // nothing
    };
    for (int bpp : {8, 15, 16}) {
        WINDOW* w = createwindowadr(80, 3, bpp, mb_default);
        SHAPE* s = newshape(shapetype(bpp), 64, 64);
        fillshape(s, 77);
        window(w);
        for (const RENDERER& r : renderers)
            for (const SPANCASE& c : cases) {
                SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(bpp) + " bits, width " +
                             std::to_string(c.width) + " x " + std::to_string(c.x));
                expectspan(r, bpp, s, w, c);
            }
        purgememadr(s);
        removewindow(w);
    }
}

// Spans of every width and step that stay inside a 64 x 64 texture, at every
// alignment of the destination.
TEST_F(Span, RandomSpansMatchTheExactSourcePositions)
{
    for (int bpp : {8, 16}) {
        WINDOW* w = createwindowadr(80, 3, bpp, mb_default);
        SHAPE* s = newshape(shapetype(bpp), 64, 64);
        fillshape(s, 31);
        window(w);
        FIGURES f{uint32_t(bpp)};
        for (int k = 0; k < 400; k++) {
            SPANCASE c{};
            c.width = f.next(0, 70);
            c.x = f.next(0, 80 - c.width);
            int32_t n = c.width > 1 ? c.width - 1 : 1;
            // Whole steps small enough to stay inside; fractions of every
            // kind, tiny ones and near-whole rows among them.
            auto pick = [&](int32_t& a, int32_t& da) {
                int32_t lo = f.next(0, 63), hi = f.next(0, 63);
                a = lo << 16 | f.next(0, 0xFFFF);
                int32_t span = ((hi - lo) << 16) / n;
                int kind = f.next(0, 3);
                da = kind == 0 ? (span & ~0xFFFF) | f.next(0, 63) : kind == 1 ? span & ~0xFFFF : span;
                if (int64_t(a) + int64_t(da) * n < 0 || int64_t(a) + int64_t(da) * n >= (64 << 16))
                    da = 0;
            };
            pick(c.u, c.du);
            pick(c.v, c.dv);
            for (const RENDERER& r : renderers) {
                SCOPED_TRACE(std::string(r.name) + " case " + std::to_string(k));
                expectspan(r, bpp, s, w, c);
            }
        }
        purgememadr(s);
        removewindow(w);
    }
}

TEST_F(Span, OpaqueSpanOfTinyRowStepReadsOneRow)
{
    // dv = 0.0005: its fraction (32/65,536) is below 64/65,536, so the whole
    // span stays on the first row even though v crosses into the next one.
    WINDOW* w = createwindowadr(64, 2, 8, mb_default);
    SHAPE* s = newshape(SHAPE_8, 64, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 64; x++)
            shaperow(s, y)[x] = uint8_t(y * 64 + x);
    window(w);
    SPANCASE c{0, 65536, 0xFF00, 32, 40, 0};
    callspan(spanmovf, s, w, c);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(windowrow(w, 1)[i], i) << "pixel " << i;
    // The other renderers step v exactly: past pixel 8 they are on row 1.
    callspan(spantmaskf, s, w, c);
    EXPECT_EQ(windowrow(w, 1)[7], 7);
    EXPECT_EQ(windowrow(w, 1)[8], 64 + 8);
}

TEST_F(Span, OtherWindowDepthsAreLeftAlone)
{
    for (int bpp : {4, 24, 32}) {
        WINDOW* w = createwindowadr(32, 3, bpp, mb_default);
        SHAPE* s = newshape(SHAPE_8, 16, 16);
        fillshape(s, 3);
        window(w);
        fillwindow(w, 9);
        std::vector<uint8_t> before = windowbytes(w);
        for (const RENDERER& r : renderers)
            callspan(r.fn, s, w, {0, 65536, 0, 0, 8, 0});
        EXPECT_EQ(windowbytes(w), before) << bpp;
        purgememadr(s);
        removewindow(w);
    }
}

TEST(ClampSpan, KeepsBothEndsInsideTheTexture)
{
    struct CASE {
        int64_t u, du, v, dv, width;
    };
    const CASE cases[] = {{-5, 100, 0, 0, 10},
                          {0, -1, 3 << 16, -65536, 4},
                          {(16 << 16) - 1, 7, 0, 9, 50},
                          {5 << 16, 1 << 20, 0, 0, 100},
                          {0, 0, 0, 0, 1},
                          {1 << 20, 0, -(1 << 20), 0, 3}};
    for (const CASE& c : cases) {
        int64_t u = c.u, du = c.du, v = c.v, dv = c.dv;
        clampspan(u, du, v, dv, c.width, 16, 8);
        for (int64_t i : {int64_t(0), c.width - 1}) {
            EXPECT_GE((u + i * du) >> 16, 0);
            EXPECT_LT((u + i * du) >> 16, 16);
            EXPECT_GE((v + i * dv) >> 16, 0);
            EXPECT_LT((v + i * dv) >> 16, 8);
        }
    }
    // Inside already: nothing changes.
    int64_t u = 3 << 16, du = 65536, v = 0, dv = 0x8000;
    clampspan(u, du, v, dv, 10, 16, 8);
    EXPECT_EQ(u, 3 << 16);
    EXPECT_EQ(du, 65536);
    EXPECT_EQ(dv, 0x8000);
}

} // namespace

} // namespace kova
