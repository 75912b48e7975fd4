// The pitch markings: the points of a pitch against hand values, the
// indoor subset, clipping at the near plane and the sides, the width floor
// and the coverage of the band's edge pixels.
#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/project.h"
#include "engine/match.h"
#include "view/lines.h"
#include "view/stadium.h"
#include "view/view.h"

namespace kova {
namespace {

constexpr uint8_t LINECOLOUR = 200;

class Lines : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initgraphics(640, 480, 8);
        LINES_state = {};
        LINES_state.world = world, LINES_state.view = view, LINES_state.screen = screen;
        // Blend table k turns anything into 100 + k; the line colour is 200.
        aalias.assign(4100, 0);
        aalias[0] = LINECOLOUR;
        for (int k = 1; k <= 16; k++)
            std::fill(aalias.begin() + 4 + 256 * (k - 1), aalias.begin() + 4 + 256 * k, uint8_t(k == 16 ? 200 : 100 + k));
        LINES_state.aalias = aalias.data();
        VIEW_setwindow(640, 480);
        clear();
    }
    void clear()
    {
        hiddenwindow();
        drawrect(0, 0, 640, 480, 0);
    }
    uint8_t at(int x, int y) { return currentwindow.wshape[currentwindow.wrowtbl[y] + x]; }
    int painted()
    {
        int n = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                n += at(x, y) != 0;
        return n;
    }
    // A segment between two view-space points, as the frame would hold it.
    void segment(OTPOINT a, OTPOINT b)
    {
        view[71] = a, view[72] = b;
        R3D_projectpoint(&a, &screen[71]);
        R3D_projectpoint(&b, &screen[72]);
        LINES_segment(71, 72, 100);
    }
    OTPOINT world[LINES_POINTS] = {}, view[LINES_POINTS] = {};
    OCOORD screen[LINES_POINTS] = {};
    std::vector<uint8_t> aalias;
};

TEST_F(Lines, PointsOfAPitchAgainstHandValues)
{
    MATCH_setpitch(1); // 3,648 x 5,664; box 2,112 x 864; area 960 x 288; circle 384
    LINES_build(world);
    struct {
        int i, x, z;
    } points[] = {
        {0, 0, 384},      {8, 384, 0},       {16, 0, -384},    {24, -384, 0},    {32, 0, 384},
        {33, 245, 1965},  {43, -245, 1965},  {44, -245, -1965}, {55, -1824, -2784}, {58, -1776, -2832},
        {59, -1776, 2832}, {63, 1824, 2784}, {67, 1776, -2832}, {71, 1824, 2832}, {72, 1824, -2832},
        {73, -1824, -2832}, {75, 1824, 2832}, {76, 1056, 2832}, {77, 1056, 1968}, {78, -1056, 1968},
        {81, 480, 2544},  {85, 1056, -1968}, {89, 480, -2544}, {92, 1824, 0},    {93, -1824, 0},
    };
    for (const auto& p : points) {
        EXPECT_NEAR(world[p.i].x, p.x, 1) << p.i;
        EXPECT_NEAR(world[p.i].z, p.z, 1) << p.i;
        EXPECT_EQ(world[p.i].y, 0);
    }
    EXPECT_EQ(LINES_state.curves[7], 71);
    EXPECT_EQ(LINES_state.straights[6], 23);
}

TEST_F(Lines, IndoorsOnlyTheCircleTheAreasAndTheHalfwayLine)
{
    MATCH_setpitch(VENUE_INDOOR); // 1,680 x 2,784; area 720 x 400
    STADIUM_state.indoorvenue = 1;
    LINES_build(world);
    const int32_t curves[] = {0, 33, -1}, straights[] = {0, 5, 10, 12, -1};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(LINES_state.curves[i], curves[i]);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(LINES_state.straights[i], straights[i]);
    const int32_t expect[12][2] = {{360, 1392}, {360, 992},   {-360, 992},   {-360, 1392}, {360, 1392}, {360, -1392},
                                   {360, -992}, {-360, -992}, {-360, -1392}, {360, -1392}, {840, 0},    {-840, 0}};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(world[71 + i].x, expect[i][0]) << i;
        EXPECT_EQ(world[71 + i].z, expect[i][1]) << i;
    }
}

TEST_F(Lines, ClippingAtTheNearPlaneAndTheSides)
{
    OTPOINT r;
    OTPOINT in = {100, 0, 300}, out = {-100, 40, -100};
    LINES_clipnear(&in, &out, &r, 100);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.z, 101);
    OTPOINT inside = {0, 0, 400}, right = {800, 0, 400};
    LINES_clipside(&inside, &right, &r);
    EXPECT_EQ(r.x, 400); // on the plane x = z
    OTPOINT left = {-800, 0, 400};
    LINES_clipside(&inside, &left, &r);
    EXPECT_EQ(r.x, -400);

    // Passing behind the eye: drawn from the clipped point on.
    segment({0, -200, 1000}, {0, -200, -500});
    EXPECT_GT(painted(), 0);
    // Both ends outside on one side: nothing.
    clear();
    segment({2000, -200, 500}, {3000, -200, 900});
    EXPECT_EQ(painted(), 0);
    // Across the whole view: both ends come in, the line spans the window.
    clear();
    segment({-5000, -200, 1000}, {5000, -200, 1000});
    EXPECT_NE(at(2, 240 + 200 * (-yscale) / 1000), 0);
    EXPECT_NE(at(637, 240 + 200 * (-yscale) / 1000), 0);
    // Both ends nearer than the limit: nothing.
    clear();
    segment({0, -200, 50}, {10, -200, 60});
    EXPECT_EQ(painted(), 0);
}

TEST_F(Lines, ALineSeenEdgeOnKeepsAnEighthOfAPixel)
{
    // Far away and running across the screen: thinner than the floor.
    OCOORD s0 = {100 << 16, 300 << 16}, s1 = {500 << 16, 300 << 16};
    OTPOINT far = {0, -20, 60000};
    EXPECT_LT(LINES_width(&s0, &s1, &far, 20, 8), 8192);
    // Up the screen it keeps the full width 8 / z x scale.
    OCOORD s2 = {100 << 16, 100 << 16};
    OTPOINT near = {0, -20, 1000};
    EXPECT_NEAR(LINES_width(&s0, &s2, &near, 20, 8), (8 * xscale << 16) / 1000, 64);
    // Drawn, it still touches the picture.
    LINES_state.eyeheight = 20;
    segment({-3000, -20, 60000}, {3000, -20, 60000});
    EXPECT_GT(painted(), 0);
}

TEST_F(Lines, EdgePixelsTakeTheirCoverage)
{
    // A band inside one pixel too thin to reach a sixteenth: nothing.
    LINES_band((100 << 16) + 0x8000, 100 << 16, (100 << 16) + 0x8000, 140 << 16, aalias.data(), 0x0800, 0x0800);
    EXPECT_EQ(painted(), 0);
    // Three pixels wide from x = 200.25: the first pixel 12/16 covered,
    // two full ones, the last 4/16.
    LINES_band((201 << 16) + 0xC000, 100 << 16, (201 << 16) + 0xC000, 140 << 16, aalias.data(), 3 << 16, 3 << 16);
    EXPECT_EQ(at(199, 120), 0);
    EXPECT_EQ(at(200, 120), 112);
    EXPECT_EQ(at(201, 120), LINECOLOUR);
    EXPECT_EQ(at(202, 120), LINECOLOUR);
    EXPECT_EQ(at(203, 120), 104);
    EXPECT_EQ(at(204, 120), 0);
    // Shorter than a pixel both ways: nothing.
    clear();
    LINES_band(300 << 16, 300 << 16, (300 << 16) + 0xFFFF, (300 << 16) + 0xFFFF, aalias.data(), 4 << 16, 4 << 16);
    EXPECT_EQ(painted(), 0);
    // Partly outside the window: clipped, nothing written past its edge.
    VIEW_setwindow(320, 240);
    LINES_band(150 << 16, 240 << 16, 500 << 16, 250 << 16, aalias.data(), 4 << 16, 4 << 16);
    EXPECT_NE(at(200, 242), 0);
    EXPECT_EQ(at(159, 242), 0);
    EXPECT_EQ(at(480, 248), 0);
}

} // namespace
} // namespace kova
