// The floor renderer: its tiling against the eye, the doubled writer at full
// width, the empty cases, and span writers that stop at their count.
#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "view/lines.h"
#include "view/stadium.h"
#include "view/turf.h"

namespace kova {
namespace {

class Turf : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initgraphics(640, 480, 8);
        STADIUM_state.venue = 0;
        LINES_state = {};
        LINES_state.world = world, LINES_state.view = view, LINES_state.screen = screen;
        // The grass of venue 0 as the reference points.
        int32_t w = 2880, l = 4480;
        const OTPOINT corners[9] = {{w, 0, l},  {w, 0, -l},  {-w, 0, -l}, {-w, 0, l}, {-w / 5, 0, l},
                                    {-w / 5, 0, -l}, {w / 5, 0, l}, {w / 5, 0, -l}, {w * 3 / 5, 0, l}};
        for (int i = 0; i < 9; i++)
            world[95 + i] = corners[i];
        texture = newshape(SHAPE_8, 64, 64);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                shapepixels(texture)[64 * y + x] = uint8_t(1 + (x * 7 + y * 13) % 250);
        TURF_state.drawn = texture;
        VIEW_setwindow(640, 480);
    }
    // The ground layers of one frame, as the frame draws them.
    std::vector<uint8_t> draw(const CAMERAREC& c)
    {
        hiddenwindow();
        drawrect(0, 0, 640, 480, 0);
        VIEW_framecamera = c;
        R3DMATRIX m;
        R3D_viewmatrix(&m, c.yaw, c.pitch);
        R3D_setmatrix(&m);
        OTPOINT eye = {-4 * c.eyex, -4 * c.eyey, -4 * c.eyez}, t;
        R3D_transform(1, &eye, &t);
        VECTOR quarter = {t.x >> 2, t.y >> 2, t.z >> 2};
        R3D_settranslation(&m, &quarter);
        LINES_transform(&m);
        TURF_draw(&VIEW_viewport, &c, 100, &m);
        std::vector<uint8_t> page(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                page[size_t(640 * y + x)] = currentwindow.wshape[currentwindow.wrowtbl[y] + x];
        return page;
    }
    OTPOINT world[LINES_POINTS] = {}, view[LINES_POINTS] = {};
    OCOORD screen[LINES_POINTS] = {};
    SHAPE* texture = nullptr;
};

TEST_F(Turf, MovingTheEyeAWholeTileShiftsTheTextureOnce)
{
    CAMERAREC c = {45001, 61946, -2972, 336, 2250, 0, 0, 0, 0, 0};
    std::vector<uint8_t> base = draw(c);
    int drawnrows = 0;
    for (int y = 0; y < 480; y++)
        drawnrows += base[size_t(640 * y + 320)] != 0;
    EXPECT_GT(drawnrows, 200);
    for (int axis = 0; axis < 2; axis++) {
        CAMERAREC moved = c;
        (axis ? moved.eyez : moved.eyex) += 256;
        EXPECT_EQ(draw(moved), base) << "a tile along axis " << axis;
        CAMERAREC half = c;
        (axis ? half.eyez : half.eyex) += 128;
        EXPECT_NE(draw(half), base) << "half a tile along axis " << axis;
    }
}

TEST_F(Turf, AFullWidthViewDrawsPixelPairs)
{
    CAMERAREC c = {49152, 63000, -2600, 900, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> page = draw(c);
    int floor = 0;
    for (int y = 0; y < 480; y++) {
        if (page[size_t(640 * y)] == 0)
            continue;
        floor++;
        for (int x = 0; x < 640; x += 2)
            ASSERT_EQ(page[size_t(640 * y + x)], page[size_t(640 * y + x + 1)]) << x << "," << y;
    }
    EXPECT_GT(floor, 100);
    // A narrower window samples every pixel.
    VIEW_setwindow(560, 420);
    page = draw(c);
    int unequal = 0;
    for (int x = 40; x < 600; x += 2)
        unequal += page[size_t(640 * 400 + x)] != page[size_t(640 * 400 + x + 1)];
    EXPECT_GT(unequal, 0);
    EXPECT_EQ(page[size_t(640 * 400 + 39)], 0); // outside the window
}

TEST_F(Turf, NothingWhenTheGroundHasNoRows)
{
    CAMERAREC c = {0, 0, 0, 100, 0, 0, 0, 0, 0, 0};
    TURF_settexture(shapepixels(texture));
    hiddenwindow();
    drawrect(0, 0, 640, 480, 0);
    for (int i = 95; i <= 103; i++) {
        screen[i] = {320 << 16, 200 << 16};
        view[i] = {0, 0, 5000};
    }
    TURF_drawspans(&VIEW_viewport, &c, 100);
    for (int y = 0; y < 480; y++)
        ASSERT_EQ(currentwindow.wshape[currentwindow.wrowtbl[y] + 320], 0) << y;
    // One point nearer than the limit: the ground reaches the window's foot.
    view[99].z = 50;
    TURF_drawspans(&VIEW_viewport, &c, 100);
    EXPECT_NE(currentwindow.wshape[currentwindow.wrowtbl[470] + 320], 0);
    EXPECT_EQ(currentwindow.wshape[currentwindow.wrowtbl[100] + 320], 0);
}

TEST_F(Turf, SpanWritersStopAtTheirCount)
{
    TURF_settexture(shapepixels(texture));
    struct {
        void (*writer)(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
        int32_t count;
    } cases[] = {{TURF_spanfull, 45}, {TURF_spanfull, 40}, {TURF_spanwide, 7}, {TURF_spanwide, 40},
                 {TURF_spanblock16, 20}, {TURF_spanblock16, 3}};
    for (const auto& c : cases) {
        std::vector<uint8_t> row(128, 0xEE);
        c.writer(row.data(), 0, 0, 1 << 12, 0, c.count);
        for (int32_t i = 0; i < 128; i++)
            ASSERT_EQ(row[size_t(i)] == 0xEE, i >= c.count) << c.count << " at " << i;
    }
    // A step of one texel a pixel reads the texture's first row in order;
    // the doubled writer takes every other texel twice.
    std::vector<uint8_t> row(8);
    TURF_spanfull(row.data(), 0, 0, 1 << 12, 0, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(row[size_t(i)], shapepixels(texture)[i]);
    TURF_spanwide(row.data(), 0, 1 << 18, 1 << 12, 0, 4);
    EXPECT_EQ(row[0], shapepixels(texture)[64]);
    EXPECT_EQ(row[1], shapepixels(texture)[64]);
    EXPECT_EQ(row[2], shapepixels(texture)[66]);
}

// Every writer reads the texel its u and v address, stepping with 32-bit
// wrap-around, whatever the direction, length or size of its steps.
TEST_F(Turf, SpanWritersReadTheTexelOfEachStep)
{
    TURF_settexture(shapepixels(texture));
    const uint8_t* t = shapepixels(texture);
    auto texel = [t](uint32_t u, uint32_t v) { return t[((v & 0xFC0000u) | (u & 0x3FFFFu)) >> 12]; };
    const struct {
        uint32_t u, v, du, dv;
    } steps[] = {{0x12345, 0x6789A, 0x1F3, 0x2A1},         {0xFFFFF000u, 0xFFFF0000u, 0x3000, 0x41000},
                 {0x7FFF0, 0x10, 0xFFFFF001u, 0xFFFC1234u}, {0, 0, 0x80000000u, 0x80000000u},
                 {0x3FFFF, 0xFC0000, 1, 0xFFFFFFFFu},
                 // Steps along a column, across its last texel and its first.
                 {0x3F800, 0x123456, 0x80, 0x41000},       {0x800, 0x35, 0xFFFFFF80u, 0xFFFBF000u},
                 // Along a row, back across the first row.
                 {0x2345, 0x20000, 0x3001, 0xFFFFFC00u}};
    for (const auto& s : steps)
        for (int32_t count : {1, 16, 31, 33, 640, 647}) {
            std::vector<uint8_t> wide(static_cast<size_t>(count)), full(static_cast<size_t>(count));
            TURF_spanwide(wide.data(), s.u, s.v, s.du, s.dv, count);
            TURF_spanfull(full.data(), s.u, s.v, s.du, s.dv, count);
            for (int32_t i = 0; i < count; i++) {
                const uint32_t k = uint32_t(i), pair = uint32_t(i / 2) * 2;
                ASSERT_EQ(full[size_t(i)], texel(s.u + k * s.du, s.v + k * s.dv)) << count << " at " << i;
                ASSERT_EQ(wide[size_t(i)], texel(s.u + pair * s.du, s.v + pair * s.dv)) << count << " at " << i;
            }
        }
}

} // namespace
} // namespace kova
