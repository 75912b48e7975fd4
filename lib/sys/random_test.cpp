#include "lib/sys/random.h"

// The name must not disturb standard headers included after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdlib.h>
#include <thread>
#include <vector>

#include "platform/cpu.h"

namespace kova {

namespace {

// Copied before main runs, so before any test seeds.
const std::array<uint32_t, 6> atstart = seed;

TEST(Random, UnseededStateIsSeedZero)
{
    const std::array<uint32_t, 6> listed = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};
    EXPECT_EQ(atstart, listed);
    seedrandom(0);
    EXPECT_EQ(seed, listed);
}

TEST(Random, KnownSequences)
{
    struct Case {
        uint32_t value;
        std::vector<uint32_t> draws;
    } cases[] = {
        {0, {0x559A51ED, 0x274EA7F5, 0xE827F7E0, 0x76B65632, 0x7F1B3FEB}},
        {12345, {0x559B7343, 0x27529CA2, 0xE8328458}},
    };
    for (const Case& c : cases) {
        seedrandom(c.value);
        for (uint32_t want : c.draws)
            EXPECT_EQ(random(), want) << c.value;
        // Seeding again starts the same sequence again.
        seedrandom(c.value);
        EXPECT_EQ(random(), c.draws[0]);
    }
}

TEST(Random, CounterCarries)
{
    // s5 wraps: s4 grows by one in the same draw.
    seed = {1, 2, 3, 4, 5, 0xFFFFFFFF};
    EXPECT_EQ(random(), 0xFu);
    EXPECT_EQ(seed, (std::array<uint32_t, 6>{0xF, 0xE, 0xC, 0x9, 0x5, 0x0}));
    // Every counter word wraps: the last carry goes into the result.
    seed = {5, 0, 0, 0, 0, 0xFFFFFFFF};
    EXPECT_EQ(random(), 5u);
    EXPECT_EQ(seed, (std::array<uint32_t, 6>{5, 0, 0, 0, 0, 0}));
}

TEST(Random, DrawsKeepTheInterruptFlag)
{
    random();
    EXPECT_EQ(interruptsenabled(), 1);
    int flag = irqsave();
    random();
    seedrandom(3);
    EXPECT_EQ(interruptsenabled(), 0);
    irqrestore(flag);
    EXPECT_EQ(interruptsenabled(), 1);
    // Inside an interrupt handler the flag is already held.
    static uint32_t drawn;
    platform_setvect(8, {+[] { drawn = random(); }, CODESELECTOR});
    seedrandom(0);
    platform_raise(0);
    EXPECT_EQ(drawn, 0x559A51EDu);
    EXPECT_EQ(interruptsenabled(), 1);
}

TEST(Rand15, KnownSequences)
{
    struct Case {
        uint32_t value;
        std::vector<int32_t> draws;
    } cases[] = {
        // Seed 1 is where the game starts before anything seeds it.
        {1, {16838, 5758, 10113, 17515, 31051}},
        // Bit 31 of the state never shows: values stay below 32768.
        {0x80000001u, {16838, 5758, 10113}},
        {12345, {21468, 9988, 22117}},
    };
    for (const Case& c : cases) {
        seedrand15(c.value);
        for (int32_t want : c.draws)
            EXPECT_EQ(rand15(), want) << c.value;
    }
    // The library generator is a separate sequence.
    seedrand15(5);
    int32_t a = rand15();
    seedrand15(5);
    seedrandom(9);
    random();
    EXPECT_EQ(rand15(), a);
}

// Values drawn by the main program and by the timer interrupt together are
// exactly the generator's sequence: no draw is torn by another.
TEST(Random, DrawsFromTheTimerInterruptStayWhole)
{
    static std::array<uint32_t, 4096> fromirq;
    static std::atomic<int> irqcount{0};
    irqcount = 0;
    platform_setvect(8,
                     {+[] {
                          for (int k = 0; k < 8; ++k) {
                              int n = irqcount.load();
                              if (n < int(fromirq.size())) {
                                  fromirq[n] = random();
                                  irqcount = n + 1;
                              }
                          }
                      },
                      CODESELECTOR});
    outp(0x40, 1193 & 0xFF); // about 1,000 Hz
    outp(0x40, 1193 >> 8);
    seedrandom(77);
    std::vector<uint32_t> drawn;
    platform_startinterrupts();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (irqcount < 400 && std::chrono::steady_clock::now() < until)
        for (int k = 0; k < 100; ++k)
            drawn.push_back(random());
    platform_stopinterrupts();
    platform_resetcpu();
    ASSERT_GE(irqcount.load(), 400);
    drawn.insert(drawn.end(), fromirq.begin(), fromirq.begin() + irqcount);
    std::vector<uint32_t> want;
    seedrandom(77);
    for (size_t k = 0; k < drawn.size(); ++k)
        want.push_back(random());
    std::sort(drawn.begin(), drawn.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn, want);
}

} // namespace

} // namespace kova
