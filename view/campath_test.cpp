#include "view/campath.h"

#include <gtest/gtest.h>

#include "lib/gfx/vecmat.h"

namespace kova {
namespace {

CAMERAREC rec(int32_t yaw, int32_t pitch, int32_t x, int32_t y, int32_t z)
{
    CAMERAREC r{};
    r.yaw = yaw;
    r.pitch = pitch;
    r.eyex = x;
    r.eyey = y;
    r.eyez = z;
    return r;
}

int32_t framesto_end(int32_t step)
{
    int32_t frames = 0;
    while (CAMPATH_param() != -1 && frames < 1000) {
        CAMPATH_advance(step);
        ++frames;
    }
    return frames;
}

TEST(CamPath, CubicsStartAndEndExactlyWithRoundedProducts)
{
    CAMCUBIC c;
    CAMPATH_makecubic(-1234, 98765, 400, -70, &c);
    EXPECT_EQ(CAMPATH_evalcubic(&c, 0), -1234);
    EXPECT_EQ(CAMPATH_evalslope(&c, 0), 400);
    // At t = 1.0 the Hermite cubic reaches p1 with slope s1.
    EXPECT_EQ(CAMPATH_evalcubic(&c, 0x10000), 98765);
    EXPECT_EQ(CAMPATH_evalslope(&c, 0x10000), -70);
    // Products round to the nearest by bit 15: 1 x 0.5 is 1, -1 x 0.5 is 0.
    CAMCUBIC linear{0, 0, 1, 0};
    EXPECT_EQ(CAMPATH_evalcubic(&linear, 0x8000), 1);
    CAMCUBIC negative{0, 0, -1, 0};
    EXPECT_EQ(CAMPATH_evalcubic(&negative, 0x8000), 0);
    CAMCUBIC third{0, 0, 3, 0};
    EXPECT_EQ(CAMPATH_evalcubic(&third, 0x5555), 1);
}

TEST(CamPath, SegmentGlidesToItsKeyAndStops)
{
    CAMERAREC a = rec(100, 200, 0, 400, 0);
    CAMPATH_setkey(&a);
    EXPECT_EQ(CAMPATH_param(), -1);
    CAMERAREC b = rec(100, 200, 3000, 400, 4000);
    VECTOR d = {3000, 0, 4000};
    EXPECT_EQ(CAMPATH_startsegment(&b, 0), veclength3d(&d)); // the library's length, about 5,000
    int32_t last = 0;
    for (int i = 0; i < 15; ++i) {
        CAMPATH_advance(16);
        EXPECT_GE(campath.current.eyex, last); // rest to rest: never back
        last = campath.current.eyex;
        EXPECT_LT(campath.current.eyex, 3000);
    }
    CAMPATH_advance(16);
    EXPECT_EQ(CAMPATH_param(), -1);
    EXPECT_EQ(campath.current.eyex, 3000);
    EXPECT_EQ(campath.current.eyez, 4000);
    CAMPATH_advance(16); // idle: nothing moves
    EXPECT_EQ(campath.current.eyex, 3000);
}

TEST(CamPath, FramesPerSegmentFollowTheModeSpeed)
{
    struct Case {
        int32_t speed, frames;
    };
    for (Case c : {Case{30, 3}, Case{4, 16}, Case{1, 64}, Case{2, 32}}) {
        CAMERAREC a = rec(0, 0, 0, 0, 0), b = rec(0, 0, 100, 0, 0);
        CAMPATH_setkey(&a);
        CAMPATH_startsegment(&b, 0);
        EXPECT_EQ(framesto_end(4 * c.speed), c.frames) << "speed " << c.speed;
    }
}

TEST(CamPath, YawTakesTheShorterWayRound)
{
    CAMERAREC a = rec(65000, 65500, 0, 0, 0), b = rec(500, 100, 0, 0, 0);
    CAMPATH_setkey(&a);
    CAMPATH_startsegment(&b, 0);
    EXPECT_EQ(campath.key.yaw - campath.current.yaw, 1036);
    EXPECT_EQ(campath.key.pitch - campath.current.pitch, 136);
    framesto_end(64);
    EXPECT_EQ(campath.current.yaw, 66036); // unwrapped until the next segment
    CAMERAREC c = rec(1000, 100, 0, 0, 0);
    CAMPATH_startsegment(&c, 0);
    EXPECT_EQ(campath.current.yaw, 500);
    EXPECT_EQ(campath.key.yaw, 1000);
    // And backwards through 0.
    CAMERAREC d = rec(64536, 100, 0, 0, 0);
    framesto_end(64);
    CAMPATH_startsegment(&d, 0);
    EXPECT_EQ(campath.key.yaw, -1000);
}

TEST(CamPath, EarlyAndEqualKeysAreRefused)
{
    CAMERAREC a = rec(0, 0, 0, 0, 0), b = rec(0, 0, 800, 0, 600), c = rec(0, 0, -800, 0, 0);
    CAMPATH_setkey(&a);
    int32_t length = CAMPATH_startsegment(&b, 0);
    ASSERT_GT(length, 0);
    CAMPATH_advance(16); // t = 0x1000, inside the first quarter
    EXPECT_EQ(CAMPATH_startsegment(&c, 0), length);
    EXPECT_EQ(campath.key.eyex, 800);
    // The same key again is ignored even when forced.
    EXPECT_EQ(CAMPATH_startsegment(&b, 1), 0);
    EXPECT_EQ(CAMPATH_param(), 0x1000);
    // Forced, a new key replaces the segment at once, from the current point.
    int32_t here = campath.current.eyex;
    EXPECT_GT(CAMPATH_startsegment(&c, 1), 0);
    EXPECT_EQ(CAMPATH_param(), 0);
    EXPECT_EQ(campath.cubic[0].d, here);
    EXPECT_GT(campath.startslope[0], 0); // still moving toward +x
}

TEST(CamPath, AReplacedSegmentCarriesItsSlopeOn)
{
    CAMERAREC a = rec(0, 0, 0, 0, 0), b = rec(0, 0, 10000, 0, 0), c = rec(0, 0, 10000, 0, 10000);
    CAMPATH_setkey(&a);
    CAMPATH_startsegment(&b, 0);
    for (int i = 0; i < 6; ++i)
        CAMPATH_advance(16);
    int32_t before = campath.current.eyex;
    int32_t slope = CAMPATH_evalslope(&campath.cubic[0], CAMPATH_param());
    CAMPATH_startsegment(&c, 0);
    EXPECT_EQ(campath.startslope[0], slope);
    CAMPATH_advance(1);
    // One small step on keeps going the same way at about the same rate.
    EXPECT_NEAR(campath.current.eyex - before, slope / 256, 2);
}

} // namespace
} // namespace kova
