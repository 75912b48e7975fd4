#include "lib/sys/mouse.h"

#include <gtest/gtest.h>

#include "lib/gfx/display.h"
#include "lib/sys/init.h"
#include "lib/sys/testabort.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/mouse.h"

namespace kova {

namespace {

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        mouse_setpresent(1);
        screenwidth = 640;
        screenheight = 480;
    }
};

TEST_F(MouseTest, StartsAtTheScreenCentreWithHooksAndSensitivity)
{
    ASSERT_EQ(initsysmouse(), 1);
    EXPECT_EQ(mouseflag, 1);
    EXPECT_EQ(mx, 320);
    EXPECT_EQ(my, 240);
    EXPECT_EQ(mousehooks.readmouse, libreadmouse);
    EXPECT_EQ(mousehooks.hidemouse, libhidemouse);
    EXPECT_EQ(mousehooks.clobbermouse, libhidemouse);
    EXPECT_EQ(mousehooks.showmouse, libshowmouse);
    EXPECT_EQ(mousehooks.mouseclick, nullfunction);
    int h, v, t;
    mouse_sensitivity(&h, &v, &t);
    // Packs the three settings into one number: 32, 32 and 64 give 320000 + 3200 + 64 = 323264.
    // After librestoremouse they read 50, 50 and 50.
    EXPECT_EQ(h * 10000 + v * 100 + t, 323264);
    librestoremouse();
    mouse_sensitivity(&h, &v, &t);
    EXPECT_EQ(h * 10000 + v * 100 + t, 505050);
    EXPECT_EQ(showmouse(), 1);
    EXPECT_EQ(hidemouse(), 0);
    // The hook is libhidemouse again, so a second hide takes the result from 0 to -1: hides nest
    // instead of stopping at zero.
    EXPECT_EQ(clobbermouse(), -1);
}

TEST_F(MouseTest, MotionCountsMoveByHalfAcrossAndWholeDown)
{
    initsysmouse();
    struct STEP {
        int dx, dy, x, y;
    } steps[] = {
        {3, 0, 321, 240}, // one pixel and half a pixel over
        {1, 0, 322, 240}, // the half completes
        {-1, 5, 321, 245}, // back half a pixel: below 322
        {-1, -5, 321, 240}, // the other half
        {0, 0, 321, 240},
    };
    for (auto& s : steps) {
        mouse_move(s.dx, s.dy);
        libreadmouse();
        EXPECT_EQ(mx, s.x) << s.dx << "," << s.dy;
        EXPECT_EQ(my, s.y);
    }
    // Clamped to the bounds (maximum exclusive), the half pixel dropped.
    setmousepos(1000, 1000);
    libreadmouse();
    EXPECT_EQ(mx, 639);
    EXPECT_EQ(my, 479);
    mouse_move(-2000, -2000);
    libreadmouse();
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
    // No motion follows, so the poll itself must pull 0,0 up to the new minimum.
    setmousebounds(10, 20, 30, 40);
    libreadmouse();
    EXPECT_EQ(mx, 10);
    EXPECT_EQ(my, 20);
}

TEST_F(MouseTest, ButtonsFromAScript)
{
    initsysmouse();
    std::string error;
    ASSERT_TRUE(inputscript_load("0 button 0 down\n10 button 2 down\n20 button 0 up\n20 mouse 8 -3", &error)) << error;
    inputscript_advance(0);
    EXPECT_EQ(readmouse(), 1);
    inputscript_advance(10);
    EXPECT_EQ(readmouse(), 5);
    // Advances by 10 more, to 20. Bit 2 alone remains, giving 4, and the motion 8,-3 gives 320 + 4
    // and 240 - 3.
    inputscript_advance(10);
    int32_t b, x, y;
    getmousepos(&b, &x, &y);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(x, 324);
    EXPECT_EQ(y, 237);
    EXPECT_EQ(readmousebuttons(), 4);
}

TEST_F(MouseTest, WithoutADriverNothingAnswers)
{
    mouse_setpresent(0);
    EXPECT_EQ(initsysmouse(), 0);
    EXPECT_EQ(mouseflag, 0);
    EXPECT_EQ(mousehooks.readmouse, nullfunction);
    // A button is held down, so the zeros below cannot come from an idle mouse.
    mouse_button(0, 1);
    EXPECT_EQ(readmouse(), 0);
    EXPECT_EQ(libreadmouse(), 0);
    EXPECT_EQ(readmousebuttons(), 0);
}

} // namespace

} // namespace kova
