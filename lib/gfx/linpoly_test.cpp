/*
 * Checks the affine polygon mapper by drawing a texture whose texels encode their own position, so
 * a pixel read back from the window tells which texel was put there. Most drawing tests compare
 * the window with a slow reference that works in exact edges and doubles; others swap a counting
 * or recording routine into the span table and look at the calls instead. The fixture sets up the
 * tables and the texture before each test, and a test then opens a window, which becomes the
 * current one and is filled with a background value. Mapper and reference both depend on that
 * global window and its clip, so the window must be opened, and the clip set, before either runs.
 */
#include "lib/gfx/linpoly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

// Coordinate texture: each texel holds v * 16 + u (at most 239, clear of the
// transparent and shadow colours); the untouched screen holds 250.
constexpr int TW = 16, TH = 15;
constexpr uint8_t BACKGROUND = 250;

// A value decodes as u = value % 16 and v = value / 16: texel (5, 3) holds 53. Fifteen rows, not
// sixteen, because a row 15 would hold 240 to 255 and so run into the background value.
SHAPE* coordshape()
{
    SHAPE* s = newshape(SHAPE_8, TW, TH);
    for (int y = 0; y < TH; y++)
        for (int x = 0; x < TW; x++)
            shaperow(s, y)[x] = uint8_t(y * 16 + x);
    return s;
}

// C++ division rounds towards zero, but edges must floor on both sides of x = 0: -7 / 2 gives -3
// with a remainder, the signs differ, and the result becomes -4.
int64_t floordiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// What the reference wants of one pixel. If covered stays false the pixel must still hold the
// background; u and v are in texels with their fraction, not in 16.16.
struct EXPECTED {
    bool covered = false;
    double u = 0, v = 0;
};

// Slow reference: for each row the two edges that span it (upper end in,
// lower end out), their exact x floored and their exact texture position,
// then exact interpolation across the row from the left x up to the right x.
std::vector<EXPECTED> refmap(const WINDOW* w, const std::vector<int32_t>& s, const std::vector<int32_t>& t)
{
    std::vector<EXPECTED> out(size_t(w->wwidth) * w->wheight);
    int n = int(s.size() / 2);
    int32_t ylo = s[1], yhi = s[1];
    for (int i = 0; i < n; i++)
        ylo = std::min(ylo, s[2 * i + 1]), yhi = std::max(yhi, s[2 * i + 1]);
    // The lowest row is left out, as in the mapper: an outline from y = 10 to y = 20 covers rows
    // 10 to 19.
    for (int64_t y = std::max(ylo, 0); y < std::min(yhi, w->wheight); y++) {
        struct SIDE {
            int64_t x;
            double u, v;
        };
        std::vector<SIDE> sides;
        for (int i = 0; i < n; i++) {
            int a = i, b = (i + 1) % n;
            // A horizontal edge bounds no row, and its height of 0 would be a divisor below.
            if (s[2 * a + 1] == s[2 * b + 1])
                continue;
            // Put the upper end first, so that an edge gives the same x whichever way the outline
            // runs along it.
            if (s[2 * a + 1] > s[2 * b + 1])
                std::swap(a, b);
            int64_t ux = s[2 * a], uy = s[2 * a + 1], lx = s[2 * b], ly = s[2 * b + 1];
            // With the upper end in and the lower end out, a vertex where one edge ends and the
            // next begins counts once, and a convex outline yields two sides in each row.
            if (y < uy || y >= ly)
                continue;
            int64_t dy = ly - uy;
            double f = double(y - uy) / double(dy);
            // Edge (5, 3) to (20, 40) at row 4: (5 x 37 + 1 x 15) / 37 = 200 / 37, floored to 5.
            // The products need 64 bits: the largest outline of the clip test brings them to about
            // 8.6 x 10^17.
            sides.push_back({floordiv(ux * dy + (y - uy) * (lx - ux), dy), t[2 * a] + f * (t[2 * b] - t[2 * a]),
                             t[2 * a + 1] + f * (t[2 * b + 1] - t[2 * a + 1])});
        }
        if (sides.size() != 2)
            continue;
        // Left and right are settled for each row from the floored x, so the winding of the
        // outline does not matter here.
        if (sides[0].x > sides[1].x)
            std::swap(sides[0], sides[1]);
        // When both sides floor to the same x the width is 0, the pixel loop does not run and
        // nothing is divided by it.
        int64_t width = sides[1].x - sides[0].x;
        // Only the pixels inside the clip in force: a row may be a billion
        // pixels wide.
        const WINDOW& cw = currentwindow;
        if (y < cw.miny || y >= cw.maxy)
            continue;
        for (int64_t x = std::max<int64_t>(sides[0].x, cw.minx); x < std::min<int64_t>(sides[1].x, cw.maxx); x++) {
            // The fraction is measured from the true left side even when the loop starts at the
            // clip, so that cutting a row does not shift its texture.
            double f = double(x - sides[0].x) / double(width);
            EXPECTED& e = out[size_t(y) * w->wwidth + size_t(x)];
            e.covered = true;
            e.u = (sides[0].u + f * (sides[1].u - sides[0].u)) / 65536.0;
            e.v = (sides[0].v + f * (sides[1].v - sides[0].v)) / 65536.0;
        }
    }
    return out;
}

// Every pixel: covered exactly where the reference says, and holding a texel
// within one of the exact position (clamped to the texture).
void expectmatches(const WINDOW* w, const std::vector<int32_t>& s, const std::vector<int32_t>& t, bool anytexel = false)
{
    std::vector<EXPECTED> want = refmap(w, s, t);
    // Both loops stop after five failures, so that one wrong outline does not report thousands of
    // pixels.
    int bad = 0;
    for (int y = 0; y < w->wheight && bad < 5; y++)
        for (int x = 0; x < w->wwidth && bad < 5; x++) {
            const EXPECTED& e = want[size_t(y) * w->wwidth + size_t(x)];
            uint8_t got = windowrow(w, y)[x];
            if (!e.covered) {
                // The comma joins the count to the message in one statement, so both stay under
                // the if.
                if (got != BACKGROUND)
                    ADD_FAILURE() << "pixel " << x << "," << y << " drawn, should not be", bad++;
                continue;
            }
            if (got == BACKGROUND) {
                ADD_FAILURE() << "pixel " << x << "," << y << " not drawn", bad++;
                continue;
            }
            // Texture points outside the shape leave no exact position to compare with, so any
            // value the shape can hold will do: rows 0 to 14, 0 to 239.
            if (anytexel) {
                if (got % 16 >= TW || got / 16 >= TH)
                    ADD_FAILURE() << "pixel " << x << "," << y << " holds " << int(got), bad++;
                continue;
            }
            // One texel of slack on each axis, because the mapper adds up 16.16 steps that were
            // rounded down, while the reference works each pixel out afresh in doubles. The clamp
            // takes a position of exactly 15.0 in v back to the last row, 14.
            double eu = std::clamp(std::floor(e.u), 0.0, TW - 1.0), ev = std::clamp(std::floor(e.v), 0.0, TH - 1.0);
            if (std::abs(got % 16 - eu) > 1 || std::abs(got / 16 - ev) > 1)
                ADD_FAILURE() << "pixel " << x << "," << y << " has texel " << got % 16 << "," << got / 16
                              << ", wants about " << e.u << "," << e.v,
                    bad++;
        }
}

// GoogleTest builds a new fixture object for each test, so w is null until the test calls open().
class LinPoly : public ::testing::Test {
protected:
    WINDOW* w = nullptr;
    SHAPE* s = nullptr;
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        initdivtable();
        s = coordshape();
    }
    // The default depth of 8 suits the plain renderers, which write one byte a pixel. The fill
    // comes last, when w is set.
    void open(int width, int height, int bpp = 8)
    {
        w = createwindowadr(width, height, bpp, mb_default);
        window(w);
        clear();
    }
    // Writes the memory directly from row 0 on, so the rows must follow one another without gaps.
    // The clip plays no part, and pixels outside it are reset too.
    void clear() { std::memset(windowrow(w, 0), BACKGROUND, size_t(w->wbytes) * w->wheight); }
};

// Texels to 16.16, cut towards zero: fx(15.9) is 1042022, fx(-4) is -262144.
int32_t fx(double texels) { return int32_t(texels * 65536); }

// Entry 3 is floor(1073741824 / 3) + 1 = 357913941 + 1. The divisors below run past the table's
// 1024 entries, so the reciprocals made on the spot are covered as well.
TEST_F(LinPoly, DivTableGivesExactQuotients)
{
    EXPECT_EQ(divtable[0], 0u);
    EXPECT_EQ(divtable[1], 1073741825u);
    EXPECT_EQ(divtable[3], 357913942u);
    EXPECT_EQ(divtableready, 1);
    // Exact quotients come out exact when positive; the high word of a
    // negative product rounds down, one unit below.
    for (int32_t i = 1; i < 1400; i += 7)
        for (int64_t k : {-300, -7, -1, 0, 1, 5, 8}) {
            // The quotient is k texels in 16.16. With k = -300, i = 22 is still tried (6600
            // texels), while i = 29 (8700) is beyond the limit of 8192.
            int64_t d = k * i * 65536;
            if (d <= -(int64_t(8192) << 16) || d >= (int64_t(8192) << 16))
                continue; // differences the table is made for
            // For k = -1 and i = 8 the plain quotient is -65536. The reciprocal is slightly too
            // large, so the product falls just below that and its high word is -65537.
            EXPECT_EQ(divtablequotient(d, i), d / i - (k < 0)) << d << " / " << i;
        }
    // Inexact quotients round down.
    EXPECT_EQ(divtablequotient(10, 3), 3);
    // 4 x -10 x 357913942 is about -3.33 x 2^32, and its high word is the floor, -4.
    EXPECT_EQ(divtablequotient(-10, 3), -4);
    EXPECT_EQ(divtablequotient(5, 0), 0);
}

TEST_F(LinPoly, SquareFillsItsColumnsAndRowsInAnyVertexOrder)
{
    open(40, 32);
    const std::vector<int32_t> square = {10, 10, 20, 10, 20, 20, 10, 20};
    const std::vector<int32_t> tex = {0, 0, fx(10), 0, fx(10), fx(10), 0, fx(10)};
    // Sixteen runs: four starting corners, two directions, and the orientation either left to the
    // mapper (0) or given with the sign that fits the direction.
    for (int rotate = 0; rotate < 4; rotate++)
        for (bool reverse : {false, true})
            for (int32_t orientation : {0, reverse ? 1 : -1}) {
                SCOPED_TRACE("rotate " + std::to_string(rotate) + (reverse ? " reversed" : "") + " orientation " +
                             std::to_string(orientation));
                std::vector<int32_t> sv, tv;
                for (int k = 0; k < 4; k++) {
                    // The 8 keeps the index from going negative before the remainder: rotate 0 and
                    // k 3 give 5 % 4 = 1.
                    int i = reverse ? (rotate - k + 8) % 4 : (rotate + k) % 4;
                    sv.insert(sv.end(), {square[2 * i], square[2 * i + 1]});
                    tv.insert(tv.end(), {tex[2 * i], tex[2 * i + 1]});
                }
                clear();
                EXPECT_EQ(linmappoly(s, 4, tv.data(), sv.data(), orientation, 0), 1);
                int drawn = 0;
                for (int y = 0; y < 32; y++)
                    for (int x = 0; x < 40; x++) {
                        uint8_t p = windowrow(w, y)[x];
                        if (p == BACKGROUND)
                            continue;
                        drawn++;
                        EXPECT_TRUE(x >= 10 && x < 20 && y >= 10 && y < 20) << x << "," << y;
                        // Ten texels over ten pixels make a step of exactly one, so the texel must
                        // match without slack: pixel (13, 12) holds 2 x 16 + 3 = 35.
                        EXPECT_EQ(p, (y - 10) * 16 + (x - 10)) << x << "," << y;
                    }
                // Column 20 and row 20 are out, which leaves 10 x 10 pixels.
                EXPECT_EQ(drawn, 100);
            }
}

// One outline and its texture. Both lists hold pairs, one for each vertex and in the same order:
// pixels in screen, 16.16 texels in texture.
struct POLYCASE {
    const char* name;
    std::vector<int32_t> screen, texture;
    bool anytexel = false; // texture points outside the shape: held inside it
};

TEST_F(LinPoly, PolygonsMatchTheReferenceMapper)
{
    open(64, 48);
    // The named outlines lie wholly inside the 64 x 48 window, so none is dropped by the test for
    // that below. Corners at 15.99 and 14.99 stay within the last column and row of the texture.
    std::vector<POLYCASE> cases = {
        {"triangle", {5, 3, 50, 12, 20, 40}, {0, 0, fx(15.9), fx(2), fx(3), fx(14.9)}},
        {"flat top triangle", {8, 5, 40, 5, 25, 30}, {0, 0, fx(15.99), 0, fx(8), fx(14.99)}},
        {"flat bottom triangle", {30, 2, 55, 30, 4, 30}, {fx(8), 0, fx(15.99), fx(14.99), 0, fx(14.99)}},
        {"thin sliver", {10, 1, 11, 45, 12, 46}, {0, 0, fx(15), fx(14), fx(15.5), fx(14.5)}},
        {"rotated quad", {30, 2, 60, 20, 35, 46, 3, 25}, {0, 0, fx(15.99), 0, fx(15.99), fx(14.99), 0, fx(14.99)}},
        {"clockwise quad", {3, 25, 35, 46, 60, 20, 30, 2}, {0, 0, fx(15.99), 0, fx(15.99), fx(14.99), 0, fx(14.99)}},
        {"minified mirror", {2, 2, 60, 4, 58, 44, 4, 40}, {fx(15.99), fx(14.99), 0, fx(14.99), 0, 0, fx(15.99), 0}},
        // Rows of the texture run upwards faster than one a pixel: negative
        // whole-row steps.
        {"rows upward", {10, 10, 14, 10, 14, 14, 10, 14}, {0, fx(14.99), fx(15.99), 0, fx(15.99), fx(3), 0, fx(14.99)}},
        {"hexagon",
         {20, 2, 40, 2, 55, 20, 40, 40, 20, 40, 5, 20},
         {fx(4), 0, fx(12), 0, fx(15.9), fx(7), fx(12), fx(14.9), fx(4), fx(14.9), 0, fx(7)}},
        // The first three vertices lie on one line, or on one point: the
        // winding comes from the whole outline.
        {"collinear start",
         {10, 10, 20, 10, 30, 10, 30, 30, 10, 30},
         {0, 0, fx(8), 0, fx(15.9), 0, fx(15.9), fx(14.9), 0, fx(14.9)}},
        {"coincident start",
         {10, 10, 10, 10, 30, 10, 30, 30, 10, 30},
         {0, 0, 0, 0, fx(15.9), 0, fx(15.9), fx(14.9), 0, fx(14.9)}},
        {"texture outside the shape",
         {5, 5, 30, 5, 30, 30, 5, 30},
         {fx(-4), fx(-3), fx(25), fx(-3), fx(25), fx(20), fx(-4), fx(20)},
         true},
    };
    // A fixed seed, so that a failing case comes up again under the same index.
    std::mt19937 rng(12345);
    for (int k = 0; k < 150; k++) {
        // Parallelograms and triangles anywhere in the window.
        std::uniform_int_distribution<int> X(0, 63), Y(0, 47), T(0, 15 * 65536);
        int32_t x0 = X(rng), y0 = Y(rng), ax = X(rng) - 32, ay = Y(rng) - 24, bx = X(rng) - 32, by = Y(rng) - 24;
        POLYCASE c{"random", {}, {}};
        if (k % 2) {
            c.screen = {x0, y0, x0 + ax, y0 + ay, x0 + bx, y0 + by};
        } else {
            // The far corner adds both offsets. Halved, their sum stays within -32 to 30, which
            // keeps more of the parallelograms inside the window.
            ax /= 2, ay /= 2, bx /= 2, by /= 2;
            c.screen = {x0, y0, x0 + ax, y0 + ay, x0 + ax + bx, y0 + ay + by, x0 + bx, y0 + by};
        }
        for (size_t i = 0; i < c.screen.size(); i++)
            c.texture.push_back(T(rng));
        cases.push_back(c);
    }
    int index = 0;
    for (const POLYCASE& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(index++));
        clear();
        // The reference follows the unclipped edges, while clipping may move a crossing to a whole
        // pixel, so outlines that leave the window are not compared here.
        bool inside = true;
        for (size_t i = 0; i < c.screen.size(); i += 2)
            inside = inside && c.screen[i] >= 0 && c.screen[i] < 64 && c.screen[i + 1] >= 0 && c.screen[i + 1] < 48;
        if (!inside)
            continue; // the clip cases are their own test
        // The result is not checked, since a random outline may have no area and then 0 is the
        // right answer. The pixels are compared either way.
        linmappoly(s, int(c.screen.size() / 2), c.texture.data(), c.screen.data(), 0, 0);
        expectmatches(w, c.screen, c.texture, c.anytexel);
    }
}

TEST_F(LinPoly, WideSpansAndTallEdgesPastTheTable)
{
    open(1200, 1100);
    // The left edge is 1055 rows tall and row 40 is 1140 pixels wide, both more than the 1024
    // entries of divtable.
    std::vector<int32_t> sv = {10, 5, 1150, 40, 1100, 1090, 40, 1060};
    std::vector<int32_t> tv = {0, 0, fx(15.99), 0, fx(15.99), fx(14.99), 0, fx(14.99)};
    EXPECT_EQ(linmappoly(s, 4, tv.data(), sv.data(), 0, 0), 1);
    expectmatches(w, sv, tv);
}

TEST_F(LinPoly, ClippedPolygonsStartOnTheClipWithInterpolatedTexture)
{
    // Each crossing falls on a whole pixel, so the clipped outline follows
    // the original edges exactly.
    open(64, 64);
    setclip(0, 4, 60, 60);
    // In the last case the long edge has a slope of 1, and x = 0 lies 805306368 columns from its
    // upper end, so it crosses at y = -805306348 + 805306368 = 20. An error in so long a product
    // would show as a shifted edge.
    const POLYCASE cases[] = {
        {"left", {-10, 10, 30, 10, 30, 50}, {0, 0, fx(15.9), 0, fx(15.9), fx(14.9)}},
        {"right", {40, 5, 80, 5, 40, 45}, {0, 0, fx(15.9), 0, 0, fx(14.9)}},
        {"top and left", {10, -6, 30, 14, 10, 34, -10, 14}, {fx(8), 0, fx(15.9), fx(7), fx(8), fx(14.9), 0, fx(7)}},
        {"bottom", {30, 25, 50, 45, 30, 65, 10, 45}, {fx(8), 0, fx(15.9), fx(7), fx(8), fx(14.9), 0, fx(7)}},
        {"all sides", {30, -30, 94, 34, 30, 98, -34, 34}, {fx(8), 0, fx(15.9), fx(7), fx(8), fx(14.9), 0, fx(7)}},
        // Edges longer than 16 bits reach: the crossings are solved exactly.
        {"far", {-39960, 10, 40, 10, 40, 40010}, {0, 0, fx(15.9), 0, fx(15.9), fx(14.9)}},
        {"farther",
         {-805306368, -805306348, 268435556, 268435576, 268435556, -805306348},
         {0, 0, fx(15.9), fx(14.9), fx(15.9), 0}},
    };
    for (const POLYCASE& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        EXPECT_EQ(linmappoly(s, int(c.screen.size() / 2), c.texture.data(), c.screen.data(), 0, 0), 1);
        // The whole window is compared, so a pixel drawn outside the clip fails as well.
        expectmatches(w, c.screen, c.texture);
    }
}

TEST_F(LinPoly, RejectedPolygonsReturnZeroAndDrawNothing)
{
    open(64, 48);
    // Twenty points at 0, enough for the longest outline below. Texel (0, 0) holds 0, so a pixel
    // drawn by mistake differs from the background.
    std::vector<int32_t> tex(40, 0);
    // Gives the mapper's result, or -1 if a pixel changed, so that one comparison with 0 checks
    // both the return value and the empty window.
    auto run = [&](std::vector<int32_t> sv, int renderer = 0) {
        clear();
        int r = linmappoly(s, int(sv.size() / 2), tex.data(), sv.data(), 0, renderer);
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                if (windowrow(w, y)[x] != BACKGROUND)
                    return -1;
        return r;
    };
    EXPECT_EQ(run({-30, 5, -10, 5, -20, 30}), 0); // wholly left
    EXPECT_EQ(run({70, 5, 90, 5, 80, 30}), 0); // wholly right
    EXPECT_EQ(run({10, -30, 30, -30, 20, -1}), 0); // wholly above
    EXPECT_EQ(run({-10, 5, 0, 10, -10, 15}), 0); // touches the border: one vertex left
    EXPECT_EQ(run({10, 10, 20, 20, 30, 30}), 0); // no area
    EXPECT_EQ(run({10, 10, 30, 10, 20, 30}, 8), 0); // no such renderer
    EXPECT_EQ(run({10, 10, 30, 10}), 0); // two vertices
    std::vector<int32_t> many;
    // The last angle is 16 x 0.37 = 5.92, short of a full turn, and the radius of 20 stays inside
    // the window. The vertex count is thus what gets this outline refused.
    for (int i = 0; i < 17; i++)
        many.insert(many.end(), {32 + int32_t(20 * std::cos(i * 0.37)), 24 + int32_t(20 * std::sin(i * 0.37))});
    EXPECT_EQ(run(many), 0); // more vertices than the edge records

    // Plain renderers write bytes: other window depths, and other shapes,
    // are refused.
    SHAPE* s16 = newshape(SHAPE_16, 8, 8);
    // This triangle lies inside the window and has area, so the refusals come from the shape's
    // type in the first call and the window's depth in the second.
    const std::vector<int32_t> tri = {10, 10, 30, 10, 20, 30};
    EXPECT_EQ(linmappoly(s16, 3, tex.data(), tri.data(), 0, 0), 0);
    WINDOW* w16 = createwindowadr(64, 48, 16, mb_default);
    window(w16);
    EXPECT_EQ(linmappoly(s, 3, tex.data(), tri.data(), 0, 0), 0);
}

TEST_F(LinPoly, PolygonsSharingAnEdgeTouchNoPixelTwice)
{
    open(64, 48);
    // Static, because the renderer below has to be a plain function pointer: a lambda that
    // captures nothing can still reach these.
    static std::vector<int> counts;
    static uint8_t* base;
    counts.assign(size_t(w->wbytes) * 48, 0);
    base = windowrow(w, 0);
    SPANRENDERER saved = linmapspantbl[0];
    // Stands in for the opaque renderer and counts each pixel of the span, at its byte offset from
    // row 0, instead of drawing.
    linmapspantbl[0] = [](const uint8_t*, uint8_t* d, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t width) {
        for (int32_t i = 0; i < width; i++)
            counts[size_t(d - base + i)]++;
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> X(-10, 73), Y(-10, 57);
    for (int k = 0; k < 60; k++) {
        // A fan of triangles around one point, and the quadrilateral they make.
        int32_t cx = X(rng) / 2 + 16, cy = Y(rng) / 2 + 12;
        // The middle point lies in columns 11 to 52, so some rings reach past the window and
        // shared edges are tested under clipping too.
        std::vector<int32_t> ring = {cx - 20, cy - 15, cx + 18, cy - 12, cx + 22, cy + 16, cx - 17, cy + 13};
        // Moves each number by -4 to 4. The smallest offset is 12, so the middle point stays
        // inside the ring and the four triangles fill it.
        for (int32_t& v : ring)
            v += X(rng) % 5;
        std::fill(counts.begin(), counts.end(), 0);
        for (int i = 0; i < 4; i++) {
            int j = (i + 1) % 4;
            std::vector<int32_t> tri = {cx, cy, ring[2 * i], ring[2 * i + 1], ring[2 * j], ring[2 * j + 1]};
            std::vector<int32_t> tex(6, 0);
            linmappoly(s, 3, tex.data(), tri.data(), 0, 0);
        }
        // Keep the triangles' counts before the same array is cleared for the quadrilateral.
        std::vector<int> fan = counts;
        std::fill(counts.begin(), counts.end(), 0);
        std::vector<int32_t> tex(8, 0);
        linmappoly(s, 4, tex.data(), ring.data(), 0, 0);
        for (size_t i = 0; i < counts.size(); i++) {
            ASSERT_LE(fan[i], 1) << "pixel " << i % w->wbytes << "," << i / w->wbytes << " drawn twice";
            // At most one touch means no overlap; equality with the quadrilateral means no gap
            // along the shared edges either.
            ASSERT_EQ(fan[i], counts[i]) << "pixel " << i % w->wbytes << "," << i / w->wbytes;
        }
    }
    linmapspantbl[0] = saved;
}

TEST_F(LinPoly, SpanStepsComeFromTheReciprocalTable)
{
    open(32, 16);
    // -1 is not a step this square can give, so it would show that no row four pixels wide reached
    // the renderer.
    static int32_t seen = -1;
    SPANRENDERER saved = linmapspantbl[1];
    linmapspantbl[1] = [](const uint8_t*, uint8_t*, int32_t, int32_t du, int32_t, int32_t, int32_t, int32_t,
                          int32_t width) {
        if (width == 4)
            seen = du;
    };
    const int32_t sv[] = {0, 0, 4, 0, 4, 4, 0, 4};
    const int32_t tv[] = {0, 0, fx(4), 0, fx(4), fx(4), 0, fx(4)};
    linmappoly(s, 4, tv, sv, 0, 1);
    // Four texels over four pixels: 4 x 262144 x divtable[4] (268435457) has the high word 65536,
    // exactly one texel.
    EXPECT_EQ(seen, 65536);
    linmapspantbl[1] = saved;
}

TEST_F(LinPoly, PointerFormCopiesAtMostTenPoints)
{
    open(64, 48);
    const int32_t sv[] = {5, 3, 50, 12, 20, 40};
    const int32_t t0[] = {0, 0}, t1[] = {fx(15.9), fx(2)}, t2[] = {fx(3), fx(14.9)};
    // One pointer for each vertex, each to its own (u, v) pair. The reference below gets the same
    // numbers as one flat list.
    const int32_t* ptrs[] = {t0, t1, t2};
    EXPECT_EQ(linmappolyptrs(s, 3, sv, ptrs, 0, 0), 1);
    expectmatches(w, {5, 3, 50, 12, 20, 40}, {0, 0, fx(15.9), fx(2), fx(3), fx(14.9)});
    clear();
    std::vector<const int32_t*> eleven(11, t0);
    std::vector<int32_t> big(22, 10);
    EXPECT_EQ(linmappolyptrs(s, 11, big.data(), eleven.data(), 0, 0), 0);
}

// The steps build on one another: the table keeps its contents from call to call, so their order
// matters.
TEST_F(LinPoly, ShapeRowTable)
{
    SHAPE* a = newshape(SHAPE_8, 37, 20);
    initshaperowtbl(a);
    EXPECT_EQ(shaperowstride, 37);
    EXPECT_EQ(shaperowcount, 20);
    EXPECT_EQ(shaperowtbl[19], 19 * 37);
    // Again: the table serves, nothing is written.
    shaperowtbl[5] = -1;
    initshaperowtbl(a);
    EXPECT_EQ(shaperowtbl[5], -1);
    // A taller shape of the same stride extends it; another stride refills.
    SHAPE* b = newshape(SHAPE_8, 37, 30);
    initshaperowtbl(b);
    EXPECT_EQ(shaperowcount, 30);
    EXPECT_EQ(shaperowtbl[29], 29 * 37);
    // Only the rows from 20 on were added, so the mark planted in row 5 is still there.
    EXPECT_EQ(shaperowtbl[5], -1);
    SHAPE* c = newshape(SHAPE_8, 12, 3);
    initshaperowtbl(c);
    EXPECT_EQ(shaperowtbl[2], 24);
    EXPECT_EQ(shaperowtbl[3], 36); // written four at a time
    // Rows outside the table, below 0 or past its 480 entries, still give row x stride.
    EXPECT_EQ(shaperowoffset(-2), -24);
    EXPECT_EQ(shaperowoffset(700), 700 * 12);

    SHAPE* tall = newshape(SHAPE_8, 4, 481);
    try {
        // 481 is one row more than the table holds. The shape's stride of 4 differs from the 12 in
        // force, so a refill begun before the height check would show in the values compared at
        // the end.
        initshaperowtbl(tall);
        ADD_FAILURE() << "no abort";
    } catch (const LIBABORT& e) {
        EXPECT_NE(e.text.find("initshaperowtbl - SHAPE TOO TALL 481"), std::string::npos) << e.text;
        EXPECT_EQ(e.file, "cmn\\linpoly");
        EXPECT_EQ(e.line, 91);
    }
    // The caught abort left the table as it was.
    EXPECT_EQ(shaperowstride, 12);
    EXPECT_EQ(shaperowcount, 3);
}

TEST_F(LinPoly, MappingNeedsTheDivTable)
{
    open(32, 32);
    // Clears just the flag; the table's entries stay filled. It is the flag that the mapper must
    // look at.
    divtableready = 0;
    const int32_t sv[] = {1, 1, 20, 1, 10, 20}, tv[6] = {};
    EXPECT_LIBABORT(linmappoly(s, 3, tv, sv, 0, 0), "linmappoly - INITDIVTABLE REQUIRED");
    // Sets the flag again, after which the very same call has to draw.
    initdivtable();
    EXPECT_EQ(linmappoly(s, 3, tv, sv, 0, 0), 1);
}

TEST_F(LinPoly, WholeShapeEntryMapsCornersToCorners)
{
    open(64, 48);
    const int32_t sv[] = {4, 4, 36, 4, 36, 34, 4, 34};
    linmapshape(s, sv, 0, 0);
    // The last 16.16 position inside the shape: 16 x 65536 - 1 = 1048575 is still in column 15,
    // where 1048576 would be column 16.
    int32_t wu = fx(16) - 1, wv = fx(15) - 1;
    expectmatches(w, {4, 4, 36, 4, 36, 34, 4, 34}, {0, 0, wu, 0, wu, wv, 0, wv});
    EXPECT_EQ(windowrow(w, 4)[4], 0);
    // The square ends before column 36 and row 34, so this is its last pixel. Each texel covers
    // two pixels each way, and u = 31/32 of 16 is 15.5, in column 15.
    EXPECT_EQ(windowrow(w, 33)[35], 14 * 16 + 15);
}

} // namespace

} // namespace kova
