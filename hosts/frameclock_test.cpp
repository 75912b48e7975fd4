// The virtual clock's waits: a linked loop that waits outside its frames
// still runs its timer, as the interrupt would, so that the other machines
// get its input and can reach the sync it waits in.
#include "hosts/frameclock.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

int32_t loopticks = 0, hostticks = 0;
void looptimer() { loopticks += 1; }
void hosttick() { hostticks += 1; }

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        frameclock = FRAMECLOCK{};
        frameclock.fps = 5;
        loopticks = hostticks = 0;
    }
    void TearDown() override { frameclock = FRAMECLOCK{}; }
};

TEST_F(FrameClock, AFrameMovesTheClockOnByItsShare)
{
    FRAMECLOCK_add(looptimer);
    FRAMECLOCK_frame(hosttick);
    EXPECT_EQ(frameclock.ticks, 20u);
    EXPECT_EQ(loopticks, 20);
    EXPECT_EQ(hostticks, 20);
}

// Waiting in a sync, the loop shows no frame; the clock must go on (on a
// frame-only clock the machine stopped sending input there, and a machine
// still short of the sync, backlogged for that input, never reached it).
TEST_F(FrameClock, AWaitOutsideTheFramesRunsTheTimerOnRealTime)
{
    FRAMECLOCK_add(looptimer);
    FRAMECLOCK_frame(hosttick);
    const uint32_t start = 5000;
    for (uint32_t now = start; now <= start + FRAMECLOCK_STALL; now++)
        FRAMECLOCK_wait(now, hosttick);
    EXPECT_EQ(loopticks, 20) << "no tick before the loop has stalled";
    for (uint32_t now = start + FRAMECLOCK_STALL + 1; now <= start + FRAMECLOCK_STALL + 50; now++)
        FRAMECLOCK_wait(now, hosttick);
    EXPECT_EQ(loopticks, 70);
    EXPECT_EQ(hostticks, 70);
    EXPECT_EQ(frameclock.ticks, 70u);
    EXPECT_EQ(frameclock.waited, 50u);
    // Called late, the wait catches up with the real time.
    FRAMECLOCK_wait(start + FRAMECLOCK_STALL + 80, hosttick);
    EXPECT_EQ(loopticks, 100);
    // A frame shown: the frames keep the time again, and a new wait starts
    // from the time it is first seen.
    FRAMECLOCK_frame(hosttick);
    EXPECT_EQ(loopticks, 120);
    FRAMECLOCK_wait(start + 200, hosttick);
    FRAMECLOCK_wait(start + 200 + FRAMECLOCK_STALL, hosttick);
    EXPECT_EQ(loopticks, 120);
    FRAMECLOCK_wait(start + 200 + FRAMECLOCK_STALL + 3, hosttick);
    EXPECT_EQ(loopticks, 123);
}

// Outside a match (no timer of the loop's) and without a clock of the
// host's own, a wait leaves the clock alone.
TEST_F(FrameClock, AWaitWithoutTheLoopsTimerOrAClockDoesNothing)
{
    for (const int32_t fps : {5, 0}) {
        SCOPED_TRACE(fps);
        frameclock = FRAMECLOCK{};
        frameclock.fps = fps;
        if (fps == 0)
            FRAMECLOCK_add(looptimer);
        for (uint32_t now = 100; now < 200; now++)
            FRAMECLOCK_wait(now, hosttick);
        EXPECT_EQ(frameclock.ticks, 0u);
        EXPECT_EQ(loopticks, 0);
        EXPECT_EQ(hostticks, 0);
    }
}

} // namespace
} // namespace kova
