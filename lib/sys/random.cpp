/*
 * Holds two independent generators: a six-word one that mixes by additions with carry, and a
 * 15-bit linear congruential one. Draws and seedings run with interrupts masked, because a draw
 * updates its state in several steps.
 */
#include "lib/sys/random.h"

#include "platform/cpu.h"

namespace kova {

namespace {
uint32_t rand15state = 1;
} // namespace

std::array<uint32_t, 6> seed = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};

void seedrandom(uint32_t value)
{
    static constexpr std::array<uint32_t, 6> steps = {0xF22D0E56, 0x96041893, 0x3DF3B646,
                                                      0x40DDE76D, 0x97327AE1, 0xD1A9FBE7};
    int flag = irqsave();
    uint32_t s = value;
    for (size_t k = 0; k < 6; ++k) {
        // The steps accumulate modulo 2^32. From 0 the second word is 0xF22D0E56 + 0x96041893 =
        // 0x883126E9, as in the start-up state.
        s += steps[k];
        seed[k] = s;
    }
    irqrestore(flag);
}

uint32_t random()
{
    int flag = irqsave();
    auto& s = seed;
    // One chain of additions with carry, from s5 down into s0.
    uint64_t t = uint64_t(s[5]) + s[4];
    s[4] = uint32_t(t);
    // Adds the word just updated, the next one and the carry from the previous sum.
    t = uint64_t(s[4]) + s[3] + (t >> 32);
    s[3] = uint32_t(t);
    t = uint64_t(s[3]) + s[2] + (t >> 32);
    s[2] = uint32_t(t);
    t = uint64_t(s[2]) + s[1] + (t >> 32);
    s[1] = uint32_t(t);
    uint32_t r = uint32_t(uint64_t(s[1]) + s[0] + (t >> 32));
    // Then a counter over s5..s1, its last carry going into the result.
    if (++s[5] == 0 && ++s[4] == 0 && ++s[3] == 0 && ++s[2] == 0 && ++s[1] == 0)
        ++r;
    s[0] = r;
    irqrestore(flag);
    return r;
}

int32_t rand15()
{
    int flag = irqsave();
    rand15state = rand15state * 1103515245u + 12345u;
    // Takes bits 16 to 30. Seed 1 steps to 1103527590, which gives 16838.
    int32_t r = int32_t(rand15state >> 16 & 0x7FFF);
    irqrestore(flag);
    return r;
}

void seedrand15(uint32_t value)
{
    int flag = irqsave();
    rand15state = value;
    irqrestore(flag);
}

void randomreset()
{
    rand15state = 1;
    seed = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};
}

} // namespace kova
