/*
 * Checks the timer in two ways: most tests raise interrupts by hand, so that exact counts can be
 * expected, and the last two let them arrive in real time and expect only bounds. The fixture puts
 * countingbios on vector 8 before a test calls inittimer, which saves it as the old handler. Calls
 * passed on to that handler can then be counted in biosold.
 */
#include "lib/sys/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "lib/sys/systask.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

int biosold = 0;
// It must acknowledge the interrupt itself, since tmrint leaves that to the old handler on the
// ticks it passes on.
void countingbios()
{
    biosold++;
    outp(0x20, 0x20);
}

std::atomic<int> slowcalls{0};
// One outer interrupt therefore gives three ticks but a single call.
void slowcallback()
{
    slowcalls++;
    // Interrupts arriving while the callbacks run only count.
    platform_raise(0);
    platform_raise(0);
}

int fastcalls = 0;
void fastcallback() { fastcalls++; }

struct TimerTest : ::testing::Test {
    void SetUp() override
    {
        memtestinit();
        restoretimer();
        runexitlist();
        platform_resetcpu();
        platform_setvect(8, {countingbios, CODESELECTOR});
        biosold = 0;
        slowcalls = 0;
        fastcalls = 0;
    }
    void TearDown() override
    {
        // Real interrupts have to stop before the vector and the timer's stack are given back.
        platform_stopinterrupts();
        restoretimer();
    }
};

TEST_F(TimerTest, HundredHertzKeepsTheBiosClock)
{
    inittimer(100);
    EXPECT_EQ(timerperiod, 11931u);
    EXPECT_EQ(timerhz, 100u);
    EXPECT_EQ(biostickadd, 11931u);
    EXPECT_EQ(platform_timerreload(), 11931u);
    for (int i = 0; i < 1000; i++)
        platform_raise(0);
    EXPECT_EQ(ticks.load(), 1000u);
    EXPECT_EQ(libticks.load(), 1000u);
    // 1000 ticks of 11931 add up to 11931000, which is 182 times 65536 and a remainder. The old
    // handler acknowledges those 182 interrupts and tmrint the other 818.
    EXPECT_EQ(biosticks.load(), 182u);
    EXPECT_EQ(biosold, 182);
    EXPECT_EQ(platform_eoicount(), 1000u); // every interrupt acknowledged once
}

TEST_F(TimerTest, InstallsOnceAndRestoresEighteenHertz)
{
    inittimer(100);
    inittimer(100);
    EXPECT_NE(findnamedmemblock("TIMER STACK"), nullptr);
    runexitlist(); // a single registration: restores once
    EXPECT_EQ(platform_timerreload(), 65536u);
    EXPECT_EQ(platform_getvect(8).offset, countingbios);
    EXPECT_EQ(findnamedmemblock("TIMER STACK"), nullptr);
    // With the vector restored, the interrupt goes straight to countingbios and no longer moves
    // ticks.
    platform_raise(0);
    EXPECT_EQ(ticks.load(), 0u);
    EXPECT_EQ(biosold, 1);
}

TEST_F(TimerTest, SlotsFillDeleteAndOverflow)
{
    inittimer(100);
    addtimer(fastcallback);
    addtimer(fastcallback); // twice: two slots
    EXPECT_EQ(timercount(), 2);
    platform_raise(0);
    EXPECT_EQ(fastcalls, 2);
    deltimer(slowcallback); // absent: nothing
    deltimer(fastcallback);
    EXPECT_EQ(timercount(), 1);
    // One slot is still taken, so seven more fill all eight and the next call must fail.
    for (int i = 0; i < 7; i++)
        addtimer(fastcallback);
    EXPECT_LIBABORT(addtimer(fastcallback), "addtimer - LIST FULL.  MAX 8 ENTRIES\n");
}

TEST_F(TimerTest, NestedInterruptsOnlyCount)
{
    inittimer(100);
    addtimer(slowcallback);
    platform_raise(0);
    EXPECT_EQ(slowcalls.load(), 1);
    EXPECT_EQ(ticks.load(), 3u);
    // A second round shows that the guard against re-entry is released once the callbacks return.
    platform_raise(0);
    EXPECT_EQ(slowcalls.load(), 2);
}

TEST_F(TimerTest, MaskingStopsTimerAndKeyboard)
{
    inittimer(100);
    disabletimer();
    EXPECT_EQ(inp(0x21) & 3, 3);
    platform_raise(0);
    EXPECT_EQ(ticks.load(), 0u);
    enabletimer();
    // Exactly one tick is expected: the interrupt raised while masked is not made up for later.
    platform_raise(0);
    EXPECT_EQ(ticks.load(), 1u);
}

TEST_F(TimerTest, TickHelpers)
{
    inittimer(100);
    setticks(3);
    for (int i = 0; i < 2; i++) {
        platform_raise(0);
        EXPECT_EQ(testticks(), 0);
    }
    platform_raise(0);
    EXPECT_EQ(testticks(), 1);
    EXPECT_EQ(gettick(), 3u);
    EXPECT_EQ(tickcount(1), 2u);
    // The result is dropped; the call only sets the point from which the next one counts.
    elapsedticks();
    platform_raise(0);
    platform_raise(0);
    EXPECT_EQ(elapsedticks(), 2u);
    resettick();
    EXPECT_EQ(gettick(), 0u);
    // Three ticks before the first elapsedticks call and two after it; resettick clears only
    // ticks.
    EXPECT_EQ(libticks.load(), 5u); // never reset
}

TEST_F(TimerTest, RealTimeWaitsServiceSystemTasks)
{
    inittimer(100);
    static std::atomic<int> taskruns{0};
    taskruns = 0;
    addsystemtask(
        +[](int32_t, int32_t) {
            taskruns++;
            return int32_t(2);
        },
        0, 0);
    platform_startinterrupts();
    uint32_t start = gettick();
    // The task returns 2, so bit 0 of the result has to come from systemtask itself.
    EXPECT_EQ(timedwait(10) & 1, 1); // the last call may fall in a tick already serviced
    EXPECT_GE(gettick() - start, 10u);
    // Once per tick it is seen in; a loaded machine may stall the waiter past
    // all ten ticks at once, so it waits on (up to five seconds) for a tick it
    // sees.
    for (int i = 0; i < 500 && taskruns.load() == 0; i++)
        timedwait(1);
    EXPECT_GE(taskruns.load(), 1);
    setticks(2);
    waitticks();
    EXPECT_EQ(testticks(), 1);
    platform_stopinterrupts();
    // Removes the task so that it does not stay registered after the test; this counts on it being
    // in the first slot.
    delsystemtask(systemtasksubs[0].function);
}

TEST_F(TimerTest, SlowCallbacksInRealTimeAreNotReentered)
{
    inittimer(100);
    static std::atomic<int> depth{0}, maxdepth{0}, runs{0};
    depth = maxdepth = runs = 0;
    addtimer(+[] {
        // depth would reach 2 if a callback were entered again before it finished, and maxdepth
        // keeps the highest value seen.
        int d = ++depth;
        if (d > maxdepth)
            maxdepth = d;
        runs++;
        // At 10 ms a tick, 35 ms spans at least three ticks, so each run should account for more
        // than two of them.
        std::this_thread::sleep_for(std::chrono::milliseconds(35));
        _disable(); // interrupts that fell due meanwhile arrive here, nested
        _enable();
        depth--;
    });
    platform_startinterrupts();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform_stopinterrupts();
    EXPECT_EQ(maxdepth.load(), 1);
    EXPECT_GT(ticks.load(), uint32_t(runs.load()) * 2); // most ticks only counted
}

} // namespace

} // namespace kova
