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

// A faster clock delivers the timer's interrupts that many times as often
// as the programmed rate, which reads back unchanged; out-of-range speeds are
// held to the bounds, and a reset gives real time back. The counts are held
// between a floor the machine meets even when the thread is late (it
// catches up on what fell due) and the ceiling that the wall time allows.
TEST(Cpu, AFasterClockDeliversTheTimerThatManyTimesAsOften)
{
    EXPECT_EQ(platform_timerspeed(), 1);
    platform_settimerspeed(0);
    EXPECT_EQ(platform_timerspeed(), 1);
    platform_settimerspeed(1000);
    EXPECT_EQ(platform_timerspeed(), PLATFORM_MAXTIMERSPEED);
    static std::atomic<int> count{0};
    outp(0x40, 11932 & 0xFF); // 100 Hz
    outp(0x40, 11932 >> 8);
    platform_setvect(8, {+[] { count++; }, CODESELECTOR});
    for (const int speed : {1, 8}) {
        platform_settimerspeed(speed);
        count = 0;
        const auto start = std::chrono::steady_clock::now();
        platform_startinterrupts();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int seen = count;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform_stopinterrupts();
        EXPECT_NEAR(platform_timerrate(), 100.0, 0.01);
        EXPECT_LE(seen, int(elapsed * 100 * speed) + 1) << "speed " << speed;
        EXPECT_GE(seen, int(0.3 * 100 * speed / 2)) << "speed " << speed;
    }
    platform_resetcpu();
    EXPECT_EQ(platform_timerspeed(), 1);
}

// A host on its own clock delivers a device's queued lines at once, whether
// or not it holds the flag, and none is left for the interrupt thread.
TEST(Cpu, PostedLinesAreDeliveredOnTheCallingThread)
{
    static std::atomic<int> count{0};
    static std::atomic<int> elsewhere{0};
    static std::thread::id caller;
    count = 0;
    elsewhere = 0;
    caller = std::this_thread::get_id();
    platform_setvect(9, {+[] {
                             count++;
                             if (std::this_thread::get_id() != caller)
                                 elsewhere++;
                         },
                         CODESELECTOR});
    platform_startinterrupts();
    _disable();
    for (int i = 0; i < 50; i++)
        platform_post(1);
    platform_deliverposted();
    EXPECT_EQ(count.load(), 50);
    EXPECT_EQ(elsewhere.load(), 0);
    _enable();
    platform_post(1);
    platform_deliverposted();
    const int after = count;
    platform_stopinterrupts();
    EXPECT_EQ(after, 51); // taken by either thread, but never left queued
}

TEST(Cpu, CriticalErrorAsksTheHandler)
{
    EXPECT_EQ(platform_criticalerror(), 3);
    platform_setvect(0x24, {+[] { platform_al = 0; }, CODESELECTOR});
    EXPECT_EQ(platform_criticalerror(), 0);
}

// Whether another thread can take the interrupt flag within a second.
bool flagfree()
{
    std::atomic<bool> took{false};
    std::thread t([&] {
        _disable();
        took = true;
        _enable();
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!took && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!took) {
        platform_resetcpu(); // give it back so the thread can end
    }
    t.join();
    return took;
}

TEST(Cpu, AnAbortInsideAHandlerDoesNotKeepTheFlag)
{
    // A handler that fails by an exception: the flag comes back at once.
    platform_setvect(9, {+[] { throw 1; }, CODESELECTOR});
    EXPECT_THROW(platform_raise(1), int);
    EXPECT_EQ(interruptsenabled(), 1);
    EXPECT_TRUE(flagfree());
    // A masked section left without _enable: the reset gives the flag back.
    _disable();
    platform_resetcpu();
    EXPECT_EQ(interruptsenabled(), 1);
    EXPECT_TRUE(flagfree());
}

TEST(Cpu, VectorsChangeUnderTheFlagWhileTheInterruptThreadRuns)
{
    static std::atomic<int> a{0}, b{0};
    a = b = 0;
    outp(0x40, 1193 & 0xFF); // 1 kHz
    outp(0x40, 1193 >> 8);
    platform_startinterrupts();
    for (int i = 0; i < 200; ++i) {
        platform_setvect(8, {(i & 1) ? +[] { a++; } : +[] { b++; }, CODESELECTOR});
        EXPECT_EQ(platform_getvect(8).selector, CODESELECTOR);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A loaded machine may not have run the thread yet: the last handler
    // runs once it does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (a + b == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform_stopinterrupts();
    EXPECT_GT(a + b, 0);
}

// A loop that waits for the clock sleeps from one interrupt to the next: it
// goes round about once a tick, never thousands of times.
TEST(Cpu, AWaitSleepsToTheNextInterrupt)
{
    static std::atomic<int> tick{0};
    tick = 0;
    outp(0x40, 11932 & 0xFF); // 100 Hz
    outp(0x40, 11932 >> 8);
    platform_setvect(8, {+[] { tick++; }, CODESELECTOR});
    platform_startinterrupts();
    int rounds = 0;
    while (tick < 20) {
        platform_wait();
        rounds++;
    }
    platform_stopinterrupts();
    EXPECT_LE(rounds, 2 * 20 + 2);
}

} // namespace

} // namespace kova
