#include "lib/sys/joy.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/gameport.h"
#include "platform/input.h"

namespace kova {

namespace {

class JoyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        // The library's 100 Hz timer period, as inittimer leaves it.
        outp(0x40, 11931 & 0xFF);
        outp(0x40, 11931 >> 8);
        timerperiod = 11931;
    }
};

TEST_F(JoyTest, ConvertJoyNumbersDirectionsClockwiseFromUp)
{
    const int32_t expect[16] = {0, 1, 5, 0, 3, 2, 4, 3, 7, 8, 6, 7, 0, 1, 5, 0};
    for (int bits = 0; bits < 32; bits++)
        EXPECT_EQ(convertjoy(bits), expect[bits & 15]) << bits;
    EXPECT_EQ(convertjoy(5), 2); // up and right
    EXPECT_EQ(convertjoy(3), 0); // up and down
}

TEST_F(JoyTest, AbsentSticksAreDroppedAfterOneLongRead)
{
    for (int attached = 0; attached < 2; attached++) {
        SCOPED_TRACE(attached ? "port without sticks" : "no game port");
        joyreset();
        joyaxis[2] = 77;
        if (attached)
            gameport_attach();
        uint32_t before = gameport_clock();
        int32_t r = readjoyport();
        if (attached) {
            EXPECT_GE(gameport_clock() - before, 100000u);
        }
        EXPECT_EQ(joyaxismask, 0);
        EXPECT_EQ(r, 0x0F); // buttons read 1 while up; no axes
        for (int a = 0; a < 4; a++)
            EXPECT_EQ(joyaxis[a], 0) << a;
        before = gameport_clock();
        EXPECT_EQ(readjoyport(), 0x0F);
        EXPECT_LE(gameport_clock() - before, 1u);
    }
}

TEST_F(JoyTest, PresentStickIsTimedExactlyAndKeepsItsAxes)
{
    gameport_attach();
    std::string error;
    ASSERT_TRUE(inputscript_load("0 stick 0 in\n0 axis 0 300\n0 axis 1 900\n0 joybutton 1 down", &error)) << error;
    inputscript_advance(0);
    int32_t r = readjoyport();
    EXPECT_EQ(joyaxismask, 3);
    EXPECT_EQ(r, 0x030D);
    EXPECT_EQ(joyaxis[0], 300);
    EXPECT_EQ(joyaxis[1], 900);
    EXPECT_EQ(joyaxis[2], 0);
    // Later reads measure only the axes that answered, and follow the stick.
    gameport_setaxis(0, 1100);
    gameport_setbutton(1, 0);
    uint32_t before = gameport_clock();
    EXPECT_EQ(readjoyport(), 0x030F);
    EXPECT_LT(gameport_clock() - before, 1200u);
    EXPECT_EQ(joyaxis[0], 1100);
    // Plugging the second stick in shows after the mask is opened again.
    gameport_setstick(1, 1);
    gameport_setaxis(2, 50);
    gameport_setaxis(3, 60);
    joyaxismask = 0x0F;
    EXPECT_EQ(readjoyport() >> 8, 0x0F);
    EXPECT_EQ(joyaxis[2], 50);
    EXPECT_EQ(joyaxis[3], 60);
    // The polling reader counts the passes that still saw the bit high: one
    // pass of bus time each, the last (low) one not counted.
    EXPECT_EQ(readjoycount() >> 8, 0x0F);
    EXPECT_EQ(joyaxis[0], 1099);
    EXPECT_EQ(joyaxis[3], 59);
    joybuttonxor = 0x0F;
    gameport_setbutton(2, 1);
    EXPECT_EQ(readjoybuttons(), 0x04);
}

TEST_F(JoyTest, JoystickCalibratesOnlyOnTwentyReadingsInARow)
{
    gameport_attach();
    gameport_setstick(0, 1);
    EXPECT_EQ(joystick(), 0); // inactive before initjoy
    initjoy();
    EXPECT_EQ(joycalib & 1, 1);
    auto read = [](int x, int y, int times) {
        gameport_setaxis(0, x);
        gameport_setaxis(1, y);
        int32_t r = 0;
        for (int i = 0; i < times; i++)
            r = joystick();
        return r;
    };
    read(40, 40, 20);
    EXPECT_EQ(mnxpot, 40);
    EXPECT_EQ(mnypot, 40);
    read(1140, 1140, 19);
    EXPECT_EQ(mxxpot, 0); // one short of the streak
    read(1140, 1140, 1);
    EXPECT_EQ(mxxpot, 1140);
    EXPECT_EQ(joyxcal.scale, 16384 / 1100);
    EXPECT_EQ(joyxcal.low, 40 + 550 - 275);
    EXPECT_EQ(joyxcal.high, 40 + 550 + 275);
    EXPECT_EQ(xpot, 1140);
    EXPECT_EQ(joyxpot(), 1100 * (16384 / 1100) - 31);
    // A short excursion beyond the range does not stretch it.
    read(1200, 590, 19);
    read(590, 590, 1);
    read(1200, 590, 19);
    EXPECT_EQ(mxxpot, 1140);
    struct DIR {
        int x, y, bits;
    } dirs[] = {{590, 590, 0}, {590, 40, 1}, {590, 1140, 2}, {1140, 590, 4}, {40, 590, 8}, {40, 40, 9}};
    for (auto& d : dirs)
        EXPECT_EQ(read(d.x, d.y, 1), d.bits) << d.x << "," << d.y;
    gameport_setbutton(0, 1);
    EXPECT_EQ(read(590, 590, 1), 0x10);
    gameport_setbutton(1, 1);
    EXPECT_EQ(read(590, 590, 1), 0x30);
}

} // namespace

} // namespace kova
