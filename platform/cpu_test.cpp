#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kova {

namespace {

int hits = 0;

TEST(Cpu, InterruptFlagNestsThroughSaveAndRestore)
{
    platform_resetcpu();
    EXPECT_EQ(interruptsenabled(), 1);
    int a = irqsave();
    EXPECT_EQ(interruptsenabled(), 0);
    int b = irqsave(); // nested masked code keeps interrupts off
    irqrestore(b);
    EXPECT_EQ(interruptsenabled(), 0);
    irqrestore(a);
    EXPECT_EQ(interruptsenabled(), 1);
}

TEST(Cpu, RaiseRunsVectorWithFlagHeldAndHonoursMask)
{
    platform_resetcpu();
    hits = 0;
    platform_setvect(9,
                     {+[] {
                          hits++;
                          EXPECT_EQ(interruptsenabled(), 0);
                      },
                      CODESELECTOR});
    platform_raise(1);
    EXPECT_EQ(hits, 1);
    outp(0x21, 0x02);
    platform_raise(1);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(inp(0x21), 0x02);
}

TEST(Cpu, TimerReloadSetsRateAndBiosHandlerCounts)
{
    platform_resetcpu();
    EXPECT_EQ(platform_timerreload(), 65536u);
    outp(0x40, 11931 & 0xFF);
    outp(0x40, 11931 >> 8);
    EXPECT_NEAR(platform_timerrate(), 100.0, 0.01);
    platform_raise(0);
    EXPECT_EQ(platform_biosclock(), 1u);
    EXPECT_EQ(platform_eoicount(), 1u);
}

TEST(Cpu, InterruptThreadDeliversTimerAndWaitsForTheFlag)
{
    platform_resetcpu();
    static std::atomic<int> count{0};
    count = 0;
    platform_setvect(8, {+[] { count++; }, CODESELECTOR});
    outp(0x40, 11931 & 0xFF); // 100 Hz
    outp(0x40, 11931 >> 8);
    platform_startinterrupts();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(count.load(), 5);
    _disable();
    int held = count;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count.load(), held); // nothing runs while the flag is held
    _enable();
    until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count == held && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform_stopinterrupts();
    EXPECT_GT(count.load(), held); // the interrupts held off arrived afterwards
}

TEST(Cpu, CriticalErrorAsksTheHandler)
{
    platform_resetcpu();
    EXPECT_EQ(platform_criticalerror(), 3);
    platform_setvect(0x24, {+[] { platform_al = 0; }, CODESELECTOR});
    EXPECT_EQ(platform_criticalerror(), 0);
}

} // namespace

} // namespace kova
