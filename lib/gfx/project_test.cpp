/*
 * Checks the two routes from view space to screen pixels, first against hand-worked numbers and
 * then against each other over random points. The fixture gives each test the same starting view,
 * whose focal lengths of 278 and -279 run through the expected values. The projection lives in
 * globals, so tests read and change them directly and rely on the fixture to set the view and
 * table up again.
 */
#include "lib/gfx/project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lib/sys/testabort.h"

namespace kova {

namespace {

class Project : public ::testing::Test {
protected:
    // initfastproject must come last: it divides by the xscale that setprojectp computes and
    // writes 1,024 entries through ztbl. The pointer goes back to libztbl first because a test may
    // leave it at a local array.
    void SetUp() override
    {
        libtestinit();
        projectorgp(0, 0);
        setfastprojecttable(libztbl.data());
        setprojectp(30, 20, 320, 200);
        initfastproject();
    }
    static VECTOR2D project(int32_t x, int32_t y, int32_t z, bool fast)
    {
        VECTOR p{x, y, z};
        VECTOR2D r;
        if (fast)
            fastprojectp(&p, &r);
        else
            projectp(&p, &r);
        return r;
    }
};

TEST_F(Project, DefaultView)
{
    EXPECT_EQ(xbangle, 85);
    EXPECT_EQ(ybangle, 56);
    EXPECT_EQ(cenxpix, 160);
    EXPECT_EQ(cenypix, 100);
    EXPECT_EQ(centerx, 160);
    EXPECT_EQ(centery, 100);
    EXPECT_EQ(xscale, 278);
    EXPECT_EQ(yscale, -279);
    EXPECT_EQ(ztbl, libztbl.data());
    // (278 << 16) / 10 is 1,821,900, and entries 0 to 9 repeat it.
    EXPECT_EQ(libztbl[0], 1821900);
    EXPECT_EQ(libztbl[9], 1821900);
    EXPECT_EQ(libztbl[10], 1821900);
    EXPECT_EQ(libztbl[100], 182190);
    // -279 x 65,536 / 278 is -65,771.7, truncated toward zero.
    EXPECT_EQ(ztblratio, -65771);

    // Without a vertical angle the vertical scale is 13/16 of the horizontal.
    setprojectpb(85, 0, 320, 200);
    // 278 - 34 - 17 is 227, so yscale is -227.
    EXPECT_EQ(yscale, -(278 - (278 >> 3) - (278 >> 4)));
}

TEST_F(Project, DivisionProjection)
{
    struct Case {
        int32_t x, y, z, sx, sy;
    } cases[] = {
        {0, 0, 100, 160, 100},     {100, 100, 278, 260, 0}, {-1, 1, 1000, 160, 100}, // quotients truncate toward zero
        {-10, -10, 100, 133, 127}, {1, 1, 1, 438, -179},
    };
    for (const Case& c : cases) {
        VECTOR2D r = project(c.x, c.y, c.z, false);
        EXPECT_EQ(r.x, c.sx) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(r.y, c.sy) << c.x << "," << c.y << "," << c.z;
    }
    EXPECT_EQ(zclipflag, 0);
    for (int32_t z : {0, -1, INT32_MIN}) {
        // The flag stays set once raised, so each depth needs a fresh start to prove that it sets
        // the flag itself.
        zclipflag = 0;
        VECTOR2D r = project(5, 5, z, false);
        EXPECT_EQ(r.x, int32_t(0x80000000));
        EXPECT_EQ(r.y, int32_t(0x80000000));
        EXPECT_EQ(zclipflag, 1);
    }
    // Moving the view moves its centre.
    projectorgp(40, 30);
    EXPECT_EQ(centerx, 200);
    EXPECT_EQ(centery, 130);
    VECTOR2D r = project(0, 0, 50, false);
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 130);
}

TEST_F(Project, FastProjectionNearLimit)
{
    // The limit of 10 is itself clipped; 11 is the first depth drawn.
    project(0, 0, 10, true);
    EXPECT_EQ(zclipflag, 1);
    zclipflag = 0;
    VECTOR2D r = project(0, 0, 11, true);
    EXPECT_EQ(zclipflag, 0);
    EXPECT_EQ(r.x, 160);
    EXPECT_EQ(r.y, 100);
    // A near limit below 0 still keeps negative depths out of the table.
    zclipvalue = -100;
    // -50 lies above the limit of -100, so it is the separate test for depths of 0 or less that
    // clips it.
    r = project(3, 3, -50, true);
    EXPECT_EQ(r.x, int32_t(0x80000000));
    EXPECT_EQ(zclipflag, 1);
}

TEST_F(Project, FastProjectionEntryAndShift)
{
    // A table with one marked entry shows which entry and shift a depth uses.
    struct Case {
        int32_t z, entry, sx;
    } cases[] = {
        {1023, 1023, 160 + 16384}, // shift 16
        {1024, 512, 160 + 8192}, // shift 17
        {65536, 256, 160 + 64}, // shift 24
        {2047, 1023, 160 + 8192},  {4096, 256, 160 + 1024}, // shift 20
        {16777215, 1023, 160 + 1}, // shift 30: 2^30 >> 30
    };
    std::array<int32_t, 1024> table{};
    setfastprojecttable(table.data());
    for (const Case& c : cases) {
        table.fill(0);
        // With x = 1 the result is 160 plus 2^30 >> shift, while a lookup of another entry would
        // give 160. Depth 16,777,215 is reduced to 65,535, 4,095 and 1,023 as the shift grows from
        // 16 to 24, 28 and 30.
        table[c.entry] = 1 << 30;
        VECTOR2D r = project(1, 0, c.z, true);
        EXPECT_EQ(r.x, c.sx) << c.z;
    }
    // A null argument only reads the pointer; the next call returning the same table proves that
    // it was kept.
    EXPECT_EQ(setfastprojecttable(nullptr), table.data());
    EXPECT_EQ(setfastprojecttable(libztbl.data()), table.data());
}

TEST_F(Project, FastProjectionRoundsHalvesUp)
{
    std::array<int32_t, 1024> table{};
    setfastprojecttable(table.data());
    table[100] = 32768; // one half
    ztblratio = 65536;
    EXPECT_EQ(project(1, 1, 100, true).x, 161);
    // The shift takes -0.5 down to -1 and the last bit shifted out adds 1, giving 0.
    EXPECT_EQ(project(-1, -1, 100, true).x, 160);
    EXPECT_EQ(project(1, 1, 100, true).y, 101);
    ztblratio = 32768; // fy = 16,384: a quarter stays down
    EXPECT_EQ(project(1, 1, 100, true).y, 100);
    EXPECT_EQ(project(3, 3, 100, true).y, 101);
}

TEST_F(Project, FastAgreesWithDivision)
{
    std::mt19937 gen(2);
    std::uniform_int_distribution<int32_t> xy(-20000, 20000);
    // Starting above the near limit keeps both routes from clipping.
    std::uniform_int_distribution<int32_t> depth(11, 1000000);
    for (int n = 0; n < 20000; ++n) {
        int32_t x = xy(gen);
        int32_t y = xy(gen);
        int32_t z = depth(gen);
        VECTOR2D slow = project(x, y, z, false);
        VECTOR2D fast = project(x, y, z, true);
        // The fast route's reciprocal loses the low bits of the depth.
        ASSERT_NEAR(fast.x, slow.x, 1.5 + std::abs(x * 278.0 / z) * 0.004) << x << "," << y << "," << z;
        // Reduced depths stay at 256 or more, so the dropped bits are under 1/256 of the depth,
        // which 0.004 covers. The 1.5 allows for one route truncating and the other rounding.
        ASSERT_NEAR(fast.y, slow.y, 1.5 + std::abs(y * 279.0 / z) * 0.004) << x << "," << y << "," << z;
    }
}

TEST_F(Project, FastTableNeedsAProjection)
{
    setprojectpb(0, 0, 320, 200); // a zero half angle has no focal length
    EXPECT_EQ(xscale, 0);
    try {
        // The xscale check comes before the divisions, and its failure arrives as a LIBABORT.
        initfastproject();
        ADD_FAILURE() << "no abort";
    } catch (const LIBABORT& a) {
        EXPECT_EQ(a.text, "initfastproject - MUST CALL SETPROJECTP BEFORE INITFASTPROJECT\n");
        EXPECT_EQ(a.file, "cmn\\fastproj");
        EXPECT_EQ(a.line, 129);
    }
}

} // namespace

} // namespace kova
