#include "lib/gfx/polygon.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <random>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/lineclip.h"

namespace kova {

namespace {

constexpr int W = 320, H = 240;

class Polygon : public ::testing::Test {
protected:
    WINDOW* w = nullptr;
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        w = createwindowadr(W, H, 8, mb_default);
        window(w);
        clearwindow(0);
    }
    void TearDown() override { removewindow(w); }

    uint8_t at(int x, int y) const { return w->wshape[w->wrowtbl[y] + x]; }
    std::vector<uint8_t> pixels() const
    {
        std::vector<uint8_t> p(size_t(W) * H);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                p[size_t(y) * W + x] = at(x, y);
        return p;
    }
    int count(uint8_t c) const
    {
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                n += at(x, y) == c;
        return n;
    }
    // A filled polygon on a clear window, clipped to (l, t, r, b).
    std::vector<uint8_t> fill(const std::vector<POLYVERTEX>& v, int mode = 0, int l = 0, int t = 0, int r = W,
                              int b = H)
    {
        resetclip();
        clearwindow(0);
        setclip(l, t, r, b);
        polyspanfn = rectspans;
        polylinefn = drawline;
        fillpolygon(mode, 7, int32_t(v.size()), v.data());
        resetclip();
        return pixels();
    }
};

// A random convex polygon: points on an ellipse in angle order.
std::vector<POLYVERTEX> convex(std::mt19937& rng, double cx, double cy, double rx, double ry, int n)
{
    std::vector<double> a(static_cast<size_t>(n));
    std::uniform_real_distribution<double> u(0, 2 * M_PI);
    for (auto& x : a)
        x = u(rng);
    std::sort(a.begin(), a.end());
    std::vector<POLYVERTEX> v;
    for (double t : a) {
        POLYVERTEX p{int32_t(std::lround(cx + rx * std::cos(t))), int32_t(std::lround(cy + ry * std::sin(t)))};
        if (v.empty() || p.x != v.back().x || p.y != v.back().y)
            v.push_back(p);
    }
    return v;
}

TEST_F(Polygon, EdgeCasesOfTheFill)
{
    // A single vertex is a point in the colour (shade entries: colour 0).
    fillpolyrect(9, 1, 5, 6);
    EXPECT_EQ(at(5, 6), 9);
    EXPECT_EQ(count(9), 1);
    clearwindow(3);
    POLYVERTEX one{7, 8};
    fillpoly0(1, &one);
    EXPECT_EQ(at(7, 8), 0);
    EXPECT_EQ(count(3), W * H - 1);
    clearwindow(0);

    // Three on one row: nothing; three in one column: a vertical line.
    fillpolyrect(9, 3, 10, 10, 20, 10, 30, 10);
    EXPECT_EQ(count(9), 0);
    fillpolyrect(9, 3, 10, 10, 10, 30, 10, 20);
    EXPECT_EQ(count(9), 21);
    EXPECT_EQ(at(10, 10), 9);
    EXPECT_EQ(at(10, 30), 9);
    clearwindow(0);

    // The square fills 11 rows of 11 pixels, in either order.
    std::vector<POLYVERTEX> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<uint8_t> a = fill(sq);
    EXPECT_EQ(std::count(a.begin(), a.end(), 7), 121);
    EXPECT_EQ(a[10 * W + 10], 7);
    std::vector<POLYVERTEX> rev(sq.rbegin(), sq.rend());
    EXPECT_EQ(fill(rev), a);
    EXPECT_EQ(fill(sq, 1), a);

    // Outside the clip: nothing; nor when minX is the last visible column.
    std::vector<POLYVERTEX> tri = {{50, 50}, {80, 60}, {60, 90}};
    auto moved = [&](int dx, int dy) {
        std::vector<POLYVERTEX> m = tri;
        for (auto& p : m)
            p.x += dx, p.y += dy;
        return m;
    };
    for (auto m : {moved(-200, 0), moved(0, -200), moved(0, 300), moved(269, 0)}) {
        std::vector<uint8_t> p = fill(m);
        EXPECT_EQ(std::count(p.begin(), p.end(), 7), 0);
    }
    {
        std::vector<uint8_t> p = fill(moved(40, 0), 0, 0, 0, 90, H); // minX = 89 = maxx - 1
        EXPECT_EQ(std::count(p.begin(), p.end(), 7), 0);
    }
    // Visible part of a single row: nothing.
    std::vector<uint8_t> p = fill(tri, 0, 0, 0, W, 51);
    EXPECT_EQ(std::count(p.begin(), p.end(), 7), 0);

    // Crossing the borders: filled from minx and up to maxx - 1.
    p = fill({{-30, 20}, {40, 20}, {40, 40}, {-30, 40}}, 0, 5, 0, 30, H);
    EXPECT_EQ(p[25 * W + 5], 7);
    EXPECT_EQ(p[25 * W + 4], 0);
    EXPECT_EQ(p[25 * W + 29], 7);
    EXPECT_EQ(p[25 * W + 30], 0);
    EXPECT_EQ(std::count(p.begin(), p.end(), 7), 25 * 21);

    // Enclosing the window fills the whole clip rectangle.
    p = fill({{-1000, -1000}, {5000, -900}, {4000, 6000}, {-900, 5000}}, 0, 3, 4, 300, 200);
    EXPECT_EQ(std::count(p.begin(), p.end(), 7), 297 * 196);
    p = fill({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}}, 1);
    EXPECT_EQ(std::count(p.begin(), p.end(), 7), W * H);
}

TEST_F(Polygon, Shading)
{
    // 8 bits through the shadow table.
    uint8_t t[256];
    for (int i = 0; i < 256; i++)
        t[i] = uint8_t(i / 2);
    setshadowtable(t);
    clearwindow(200);
    fillpolyargs0(4, 10, 10, 20, 10, 20, 20, 10, 20);
    EXPECT_EQ(at(10, 10), 100);
    EXPECT_EQ(at(20, 20), 100);
    EXPECT_EQ(at(21, 20), 200);
    EXPECT_EQ(count(100), 121);
    POLYVERTEX q[4] = {{15, 15}, {30, 15}, {30, 30}, {15, 30}};
    fillpoly1(4, q);
    EXPECT_EQ(at(15, 15), 50);
    EXPECT_EQ(at(30, 30), 100);
    // 16 bits: every field halved, at every alignment of the row.
    WINDOW* w16 = createwindowadr(64, 8, 16, mb_default);
    window(w16);
    for (int x0 = 0; x0 < 4; x0++)
        for (int x1 = x0 + 1; x1 < x0 + 8; x1++) {
            clearwindow(0xFFFF);
            fillpolyargs1(3, x0, 0, x1, 4, x0, 6);
            for (int x = 0; x < 64; x++) {
                uint32_t want = 0xFFFF;
                // Row 4 of the triangle runs from x0 to x1.
                if (x >= x0 && x <= x1)
                    want = 0x7BEF;
                ASSERT_EQ(readpixel(x, 4), want) << x0 << " " << x1 << " " << x;
            }
        }
    removewindow(w16);
    window(w);
}

// A clipped polygon is exactly the part of the unclipped one inside the
// clip, for every edge mode.
TEST_F(Polygon, ClippedIsTheVisiblePartOfTheWhole)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 400; i++) {
        double rx = 5 + rng() % 120, ry = 5 + rng() % 100;
        std::vector<POLYVERTEX> v = convex(rng, 130 + rng() % 60, 110 + rng() % 20, rx, ry, 3 + int(rng() % 7));
        if (v.size() < 3)
            continue;
        int mode = i & 1;
        std::vector<uint8_t> whole = fill(v, mode);
        int l = int(rng() % 150), t = int(rng() % 120), r = l + 20 + int(rng() % 150), b = t + 20 + int(rng() % 100);
        r = std::min(r, W), b = std::min(b, H);
        std::vector<uint8_t> part = fill(v, mode, l, t, r, b);
        int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        for (auto& p : v)
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y),
            maxY = std::max(maxY, p.y);
        if (minX == maxX || minY == maxY)
            continue;
        // Not drawn at all: a visible part of one row, or the smallest x on
        // the last visible column.
        bool drawn = std::min(maxY, b - 1) - std::max(minY, t) > 0 && minX < r - 1 && maxX >= l;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool in = drawn && x >= l && x < r && y >= t && y < b;
                uint8_t want = in ? whole[size_t(y) * W + x] : 0;
                ASSERT_EQ(part[size_t(y) * W + x], want) << "polygon " << i << " pixel " << x << "," << y << " clip "
                                                         << l << "," << t << " " << r << "," << b;
            }
        // Both edge modes agree on convex outlines.
        ASSERT_EQ(fill(v, 1 - mode), whole);
    }
}

// The fill covers exactly the pixels between the leftmost and rightmost
// pixels of its own outline on each row (edges stepped as lines).
TEST_F(Polygon, FillCoversExactlyItsOutline)
{
    std::mt19937 rng(17);
    for (int i = 0; i < 300; i++) {
        // Short edges: the line drawer's 16-bit slope is then the full slope.
        std::vector<POLYVERTEX> v = convex(rng, 160, 120, 8 + rng() % 16, 8 + rng() % 16, 3 + int(rng() % 6));
        if (v.size() < 3)
            continue;
        std::vector<uint8_t> filled = fill(v);
        clearwindow(0);
        for (size_t k = 0; k < v.size(); k++) {
            LINEEDGE e{};
            e.colour = 5;
            const POLYVERTEX &a = v[k], &b = v[(k + 1) % v.size()];
            slopeline(a.x, a.y, b.x, b.y, &e);
            drawcline(&e);
        }
        int top = H, bottom = -1;
        for (int y = 0; y < H; y++) {
            int lo = W, hi = -1;
            for (int x = 0; x < W; x++)
                if (at(x, y) == 5)
                    lo = std::min(lo, x), hi = std::max(hi, x);
            if (hi >= 0)
                top = std::min(top, y), bottom = std::max(bottom, y);
            for (int x = 0; x < W; x++)
                ASSERT_EQ(filled[size_t(y) * W + x] == 7, x >= lo && x <= hi)
                    << "polygon " << i << " " << x << "," << y;
        }
    }
}

// Two triangles that share an edge overlap in exactly that edge's pixels and
// leave no gap between them.
TEST_F(Polygon, SharedEdgeBelongsToBoth)
{
    std::mt19937 rng(23);
    for (int i = 0; i < 200; i++) {
        // A shared edge shorter than 50 in y (the line drawer then steps with
        // the same slope as the tracer), in any direction.
        POLYVERTEX a{int32_t(60 + rng() % 40), int32_t(50 + rng() % 30)};
        POLYVERTEX b{int32_t(60 + rng() % 40), a.y + 30 + int32_t(rng() % 18)};
        int32_t dy = b.y - a.y;
        POLYVERTEX left{int32_t(10 + rng() % 40), a.y + 1 + int32_t(rng() % uint32_t(dy - 1))};
        POLYVERTEX right{int32_t(150 + rng() % 40), a.y + 1 + int32_t(rng() % uint32_t(dy - 1))};
        std::vector<uint8_t> p = fill({a, b, left});
        std::vector<uint8_t> q = fill({b, a, right});
        clearwindow(0);
        LINEEDGE e{};
        e.colour = 5;
        slopeline(a.x, a.y, b.x, b.y, &e);
        drawcline(&e);
        std::vector<uint8_t> edge = pixels();
        std::vector<uint8_t> quad = fill({a, right, b, left});
        for (size_t k = 0; k < p.size(); k++) {
            ASSERT_EQ(p[k] == 7 && q[k] == 7, edge[k] == 5) << "triangles " << i << " pixel " << k % W << "," << k / W;
            ASSERT_EQ(p[k] == 7 || q[k] == 7, quad[k] == 7 || edge[k] == 5) << i;
        }
    }
}

// Vertices far outside the window, and outlines that are not monotonic,
// never write outside the clip rectangle.
TEST_F(Polygon, WildInputStaysInsideTheClip)
{
    std::mt19937 rng(31);
    auto big = [&] { return int32_t(rng()); };
    for (int i = 0; i < 2000; i++) {
        int n = 1 + int(rng() % 9);
        std::vector<POLYVERTEX> v(static_cast<size_t>(n));
        for (auto& p : v) {
            switch (rng() % 3) {
            case 0:
                p = {big(), big()};
                break;
            case 1:
                p = {int32_t(rng() % 400) - 40, int32_t(rng() % 300) - 30};
                break;
            default:
                p = {(rng() & 1) ? INT32_MIN : INT32_MAX, int32_t(rng() % 300) - 30};
                break;
            }
        }
        resetclip();
        clearwindow(0);
        setclip(20, 15, 300, 220);
        if (i & 1)
            fillpolyrectargs0(7, n, v.data());
        else
            fillpolyshade(i & 2 ? 1 : 0, 0, n, v.data());
        resetclip();
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (x < 20 || x >= 300 || y < 15 || y >= 220) {
                    ASSERT_EQ(at(x, y), 0) << i;
                }
    }
    // A far triangle is filled where it truly lies (away from its edges).
    POLYVERTEX t[3] = {{-2000000000, -5}, {2000000000, 100}, {-2000000000, 230}};
    resetclip();
    clearwindow(0);
    fillquadargs(7, t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y, t[2].x, t[2].y);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Inside when between the two long edges (they are almost flat).
            double top = -5 + 105.0 * (double(x) + 2e9) / 4e9, bottom = 230 - 130.0 * (double(x) + 2e9) / 4e9;
            if (y < top - 1.5 || y > bottom + 1.5) {
                ASSERT_EQ(at(x, y), 0) << x << "," << y;
            }
            if (y > top + 1.5 && y < bottom - 1.5) {
                ASSERT_EQ(at(x, y), 7) << x << "," << y;
            }
        }
}

// The flat span writer fills and reports each row as a one-row rectangle
// would: the same pixels, and the blitter's cover hook told of the same
// parts, for runs inside, across and beyond the clip, empty and reversed
// runs and runs of the whole integer range.
std::vector<std::array<int32_t, 4>> coveredrows;

TEST_F(Polygon, SpansFillAndReportAsRectangleRows)
{
    struct CASE {
        int32_t left, right;
    };
    const CASE rows[] = {
        {10, 50},  {-30, 5},  {300, 400}, {-5, -1}, {319, 319}, {320, 330}, {40, 39},
        {60, 20},  {0, 0},    {INT32_MIN, INT32_MAX}, {INT32_MIN, -1}, {7, INT32_MAX}, {19, 21}, {100, 299},
    };
    constexpr int32_t n = int32_t(std::size(rows));
    int32_t left[n], right[n];
    for (int32_t i = 0; i < n; i++)
        left[i] = rows[i].left, right[i] = rows[i].right;
    auto hook = blitcoverhook;
    blitcoverhook = [](const SHAPE*, int32_t l, int32_t t, int32_t r, int32_t b) { coveredrows.push_back({l, t, r, b}); };
    // Rows from above the clip to below it, clip cut on all four sides.
    for (int32_t first : {0, 10, 14, 200, 207, 215}) {
        SCOPED_TRACE("first row " + std::to_string(first));
        auto draw = [&](bool spans) {
            resetclip();
            clearwindow(0);
            setclip(20, 15, 300, 220);
            coveredrows.clear();
            if (spans)
                rectspans(left, right, first, n, 0x1234A7);
            else
                for (int32_t i = 0; i < n; i++) {
                    int64_t width = int64_t(right[i]) - left[i] + 1;
                    if (width > 0)
                        drawrect(left[i], first + i, int32_t(std::min<int64_t>(width, INT32_MAX)), 1, 0x1234A7);
                }
            resetclip();
            return std::make_pair(pixels(), coveredrows);
        };
        auto want = draw(false), got = draw(true);
        EXPECT_EQ(got.first, want.first);
        EXPECT_EQ(got.second, want.second);
        if (first + n > 15 && first < 220) {
            EXPECT_NE(std::count(got.first.begin(), got.first.end(), 0xA7), 0);
        }
    }
    blitcoverhook = hook;
}

TEST_F(Polygon, TooManyArgumentVertices)
{
    EXPECT_LIBABORT(fillpolyrect(1, 300, 0, 0), "TOO MANY VERTICES");
    // The abort path took the row tables down: a fresh window for TearDown.
    initrow();
    w = createwindowadr(W, H, 8, mb_default);
}

} // namespace

} // namespace kova
