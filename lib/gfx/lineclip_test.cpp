#include "lib/gfx/lineclip.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>

#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

class LineClip : public ::testing::Test {
protected:
    WINDOW* w = nullptr;
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        w = createwindowadr(320, 240, 8, mb_default);
        window(w);
        clearwindow(0);
    }
    void TearDown() override { removewindow(w); }

    std::set<std::pair<int, int>> lit()
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < w->wheight; y++)
            for (int x = 0; x < w->wwidth; x++)
                if (w->wshape[w->wrowtbl[y] + x])
                    s.insert({x, y});
        return s;
    }
    // The line drawn from its record, clipped to the current clip.
    std::set<std::pair<int, int>> draw(int x0, int y0, int x1, int y1)
    {
        int32_t cx0 = currentwindow.minx, cy0 = currentwindow.miny, cx1 = currentwindow.maxx, cy1 = currentwindow.maxy;
        resetclip();
        clearwindow(0);
        setclip(cx0, cy0, cx1, cy1);
        LINEEDGE e{};
        e.colour = 1;
        if (clipline(x0, y0, x1, y1, &e) == 0)
            drawcline(&e);
        return lit();
    }
};

TEST_F(LineClip, EdgeCasesOfTheRecord)
{
    LINEEDGE e;
    EXPECT_EQ(clipline(5, 5, 5, 5, &e), 0);
    EXPECT_EQ(e.kind, LINE_POINT);
    EXPECT_EQ(e.count, 1);

    EXPECT_EQ(clipline(30, 7, 10, 7, &e), 0);
    EXPECT_EQ(e.kind, LINE_HLEFT);
    EXPECT_EQ(e.xa, 10);
    EXPECT_EQ(e.xb, 30);
    EXPECT_EQ(e.count, 21);

    EXPECT_EQ(slopeline(0, 0, 3, 10, &e), 0);
    EXPECT_EQ(e.kind, LINE_STEEPRISE);
    EXPECT_EQ(e.slope, 1288437760u); // divtbls[10][3] x 65536
    EXPECT_EQ(divtbls[10][3], 19660);
    EXPECT_EQ(slopeline(0, 0, 30, 100, &e), 0);
    EXPECT_EQ(e.slope, 1288490189u);
    EXPECT_EQ(e.count, 101);

    // Kinds by direction; the ends in either order give the same record.
    struct {
        int x0, y0, x1, y1;
        uint8_t kind;
    } kinds[] = {{0, 0, 0, 9, LINE_VERTICAL},  {9, 0, 0, 9, LINE_DIAGFALL},  {0, 0, 9, 9, LINE_DIAGRISE},
                 {5, 0, 0, 9, LINE_STEEPFALL}, {0, 0, 5, 9, LINE_STEEPRISE}, {9, 0, 0, 5, LINE_FLATFALL},
                 {0, 0, 9, 5, LINE_FLATRISE}};
    for (auto& k : kinds) {
        LINEEDGE a, b;
        slopeline(k.x0 + 50, k.y0 + 50, k.x1 + 50, k.y1 + 50, &a);
        clipline(k.x1 + 50, k.y1 + 50, k.x0 + 50, k.y0 + 50, &b);
        EXPECT_EQ(a.kind, k.kind);
        EXPECT_EQ(b.kind, k.kind);
        EXPECT_EQ(a.xa, b.xa);
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.count, 10);
    }

    // Wholly above: 4 and nothing to draw.
    EXPECT_EQ(clipline(10, -50, 40, -1, &e), CLIP_ABOVE);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(clipline(10, 240, 40, 300, &e), CLIP_BELOW);
    EXPECT_EQ(e.count, 0);

    // A vertical line left of the window tells its visible rows.
    setclip(10, 20, 300, 200);
    EXPECT_EQ(clipline(5, 0, 5, 100, &e), CLIP_LEFT);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.leftbottom, 81); // rows 20-100
    EXPECT_EQ(e.ya, 20);
    EXPECT_EQ(e.yb, 19);
    EXPECT_EQ(clipline(300, 150, 400, 250, &e), CLIP_RIGHT);
    EXPECT_EQ(e.rightbottom, 50); // rows 150-199

    // 45 degrees from (-5, 0) to (20, 25) against minx 0.
    resetclip();
    EXPECT_EQ(clipline(-5, 0, 20, 25, &e), 0);
    EXPECT_EQ(e.kind, LINE_DIAGRISE);
    EXPECT_EQ(e.xa, 0);
    EXPECT_EQ(e.ya, 5);
    EXPECT_EQ(e.lefttop, 5);
    EXPECT_EQ(e.count, 21);
}

TEST_F(LineClip, AFullWidthLineIsOneRectangle)
{
    WINDOW* wide = createwindowadr(640, 4, 8, mb_default);
    window(wide);
    clearwindow(0);
    LINEEDGE e{};
    e.colour = 9;
    ASSERT_EQ(clipline(0, 0, 639, 0, &e), 0);
    EXPECT_EQ(e.count, 640);
    drawcline(&e);
    for (int x = 0; x < 640; x++)
        ASSERT_EQ(wide->wshape[wide->wrowtbl[0] + x], 9);
    EXPECT_EQ(wide->wshape[wide->wrowtbl[1]], 0);
    removewindow(wide);
    window(w);
}

// Clipping a line keeps exactly the pixels of the whole line that lie inside
// the clip rectangle. (The drawer steps long lines with a 16-bit slope while
// the record keeps 32 bits, so a rare pixel of a long clipped line may fall
// on the other side of a rounding boundary.)
TEST_F(LineClip, ClippedLinesAreTheVisiblePartOfTheWholeLine)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cx(0, 319), cy(0, 239);
    int exact = 0, total = 0;
    for (int i = 0; i < 3000; i++) {
        int x0 = cx(rng), y0 = cy(rng), x1 = cx(rng), y1 = cy(rng);
        if (i % 3 == 0) // short lines use the quotient table
            x1 = std::clamp(x0 + int(rng() % 41) - 20, 0, 319), y1 = std::clamp(y0 + int(rng() % 41) - 20, 0, 239);
        resetclip();
        std::set<std::pair<int, int>> whole = draw(x0, y0, x1, y1);
        int l = 40 + int(rng() % 60), t = 30 + int(rng() % 60), r = 200 + int(rng() % 80), b = 150 + int(rng() % 60);
        setclip(l, t, r, b);
        std::set<std::pair<int, int>> clipped = draw(x0, y0, x1, y1);
        std::set<std::pair<int, int>> want;
        for (auto& p : whole)
            if (p.first >= l && p.first < r && p.second >= t && p.second < b)
                want.insert(p);
        for (auto& p : clipped)
            ASSERT_TRUE(p.first >= l && p.first < r && p.second >= t && p.second < b);
        std::vector<std::pair<int, int>> diff;
        std::set_symmetric_difference(want.begin(), want.end(), clipped.begin(), clipped.end(),
                                      std::back_inserter(diff));
        ASSERT_LE(diff.size(), 2u) << x0 << "," << y0 << " " << x1 << "," << y1 << " clip " << l << "," << t << " " << r
                                   << "," << b;
        total++;
        exact += diff.empty();
    }
    EXPECT_GT(exact, total * 99 / 100);
}

// Every window row that an edge spans is counted once: in its visible part,
// or as a row in which it lies left or right of the window.
TEST_F(LineClip, ClippedRowsAccountForEveryRowOfTheEdge)
{
    std::mt19937 rng(11);
    setclip(50, 40, 270, 200);
    for (int i = 0; i < 20000; i++) {
        int range = i % 2 ? 400 : 4000;
        int x0 = int(rng() % range) - range / 2 + 160, y0 = int(rng() % range) - range / 2 + 120;
        int x1 = int(rng() % range) - range / 2 + 160, y1 = int(rng() % range) - range / 2 + 120;
        if (y0 == y1)
            continue;
        LINEEDGE e;
        int r = clipline(x0, y0, x1, y1, &e);
        int ya = std::min(y0, y1), yb = std::max(y0, y1);
        int span = std::max(0, std::min(yb, 199) - std::max(ya, 40) + 1);
        int visible = 0;
        if (r == 0) {
            if (e.kind >= LINE_FLATFALL && e.kind <= LINE_FLATRISE)
                visible = e.yb - int(((int64_t(e.ya) << 32) + e.yfrac + (int64_t(1) << 31)) >> 32) + 1;
            else
                visible = e.count;
        }
        int counted = visible + e.lefttop + e.leftbottom + e.righttop + e.rightbottom;
        ASSERT_EQ(counted, span) << x0 << "," << y0 << " " << x1 << "," << y1 << " kind " << int(e.kind);
        if (r) {
            ASSERT_EQ(e.count, 0);
        }
    }
}

TEST_F(LineClip, ExtremeEndsClipToTheTrueLineAndEnd)
{
    std::mt19937 rng(3);
    auto big = [&] { return int32_t(rng()); };
    setclip(10, 10, 310, 230);
    int drawnlines = 0;
    for (int i = 0; i < 4000; i++) {
        int32_t x0, y0, x1, y1;
        switch (i % 4) {
        case 0: // both ends anywhere
            x0 = big(), y0 = big(), x1 = big(), y1 = big();
            break;
        case 1: // one end inside
            x0 = int32_t(rng() % 320), y0 = int32_t(rng() % 240), x1 = big(), y1 = big();
            break;
        case 2: { // through the window: a far end and its mirror about an inside point
            int32_t px = 20 + int32_t(rng() % 280), py = 20 + int32_t(rng() % 200);
            int32_t dx = big() / 2, dy = big() / 2;
            x0 = px + dx, y0 = py + dy, x1 = px - dx, y1 = py - dy;
            break;
        }
        default: // the limits themselves, with tiny differences in one axis
            x0 = (rng() & 1) ? INT32_MIN : INT32_MAX, x1 = (rng() & 1) ? INT32_MIN : INT32_MAX;
            y0 = int32_t(rng() % 5) - 2 + ((rng() & 1) ? INT32_MIN + 2 : 100);
            y1 = y0 + int32_t(rng() % 3);
            if (rng() & 1)
                std::swap(x0, y0), std::swap(x1, y1);
            break;
        }
        std::set<std::pair<int, int>> px = draw(x0, y0, x1, y1);
        drawnlines += !px.empty();
        // Each pixel lies within a pixel of the true line.
        long double ax = x0, ay = y0, bx = x1, by = y1;
        long double len = std::hypot(bx - ax, by - ay);
        for (auto& p : px) {
            ASSERT_TRUE(p.first >= 10 && p.first < 310 && p.second >= 10 && p.second < 230);
            if (len == 0)
                continue;
            long double d = std::fabs((bx - ax) * (ay - p.second) - (ax - p.first) * (by - ay)) / len;
            ASSERT_LT(double(d), 1.0) << x0 << "," << y0 << " " << x1 << "," << y1;
        }
    }
    EXPECT_GT(drawnlines, 500);
    // The fault case: ends near the limits with a difference of one row.
    LINEEDGE e;
    EXPECT_EQ(clipline(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN + 1, &e), CLIP_ABOVE);
    EXPECT_EQ(clipline(INT32_MIN, 100, INT32_MAX, 101, &e), 0);
    EXPECT_EQ(e.xa, 10);
    EXPECT_EQ(e.xb, 309);
    EXPECT_EQ(e.count, 300);
}

} // namespace

} // namespace kova
