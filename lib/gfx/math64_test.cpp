/*
 * Checks the two-word arithmetic against 64-bit constants worked out in full. The cases sit where
 * the two words meet or where plain C++ arithmetic would overflow or trap: carries, shifts by 32
 * and more, and divisors of 0 and -1.
 */
#include "lib/gfx/math64.h"

#include <gtest/gtest.h>

#include <climits>

namespace kova {

namespace {

// The tests pack and unpack words themselves, so they do not depend on the conversions they check.
uint64_t v64(QWORD q) { return (uint64_t(q.high) << 32) | q.low; }
QWORD q64(uint64_t v) { return QWORD{uint32_t(v), uint32_t(v >> 32)}; }

TEST(Math64, ProductsSumsAndNegation)
{
    QWORD r;
    mul64u(0xFFFFFFFFu, 0xFFFFFFFFu, &r);
    EXPECT_EQ(v64(r), 0xFFFFFFFE00000001ull);
    mul64s(-3, 0x40000000, &r);
    EXPECT_EQ(int64_t(v64(r)), -3ll * 0x40000000);
    mul64s(INT_MIN, INT_MIN, &r);
    EXPECT_EQ(v64(r), 1ull << 62);
    add64(q64(0x00000001FFFFFFFFull), q64(1), &r); // carry into the high word
    EXPECT_EQ(v64(r), 0x0000000200000000ull);
    add64(q64(~0ull), q64(2), &r);
    EXPECT_EQ(v64(r), 1u);
    neg64(q64(5), &r);
    EXPECT_EQ(int64_t(v64(r)), -5);
    neg64(q64(0), &r);
    EXPECT_EQ(v64(r), 0u);
}

TEST(Math64, ShiftsAcrossTheWordBoundary)
{
    // One value with bits on both sides of the boundary. Shifted left by 1, its top bit is lost
    // and bit 31 moves into the high word, giving 0x0000000300000002.
    struct Case {
        uint64_t value;
        int count;
        uint64_t shl, shr, sar;
    } cases[] = {
        {0x8000000180000001ull, 0, 0x8000000180000001ull, 0x8000000180000001ull, 0x8000000180000001ull},
        {0x8000000180000001ull, 1, 0x0000000300000002ull, 0x40000000C0000000ull, 0xC0000000C0000000ull},
        {0x8000000180000001ull, 32, 0x8000000100000000ull, 0x0000000080000001ull, 0xFFFFFFFF80000001ull},
        {0x8000000180000001ull, 33, 0x0000000200000000ull, 0x0000000040000000ull, 0xFFFFFFFFC0000000ull},
        {0x8000000180000001ull, 63, 0x8000000000000000ull, 1, ~0ull},
        {0x7000000000000000ull, 60, 0, 7, 7},
    };
    for (const Case& c : cases) {
        QWORD r;
        shl64(q64(c.value), c.count, &r);
        EXPECT_EQ(v64(r), c.shl) << c.count;
        shr64(q64(c.value), c.count, &r);
        EXPECT_EQ(v64(r), c.shr) << c.count;
        sar64(q64(c.value), c.count, &r);
        EXPECT_EQ(v64(r), c.sar) << c.count;
    }
    QWORD r;
    shl64signed(-1, 32, &r);
    EXPECT_EQ(v64(r), 0xFFFFFFFF00000000ull);
    shl64signed(0x7FFFFFFF, 32, &r);
    EXPECT_EQ(v64(r), 0x7FFFFFFF00000000ull);
    shl64signed(-2, 4, &r);
    EXPECT_EQ(int64_t(v64(r)), -32);
}

TEST(Math64, Divisions)
{
    // (low, high) / divisor
    EXPECT_EQ(div64u(0, 3, 4), 0xC0000000u);
    // 2^32 is a multiple of 4, so the low word alone decides: 5 mod 4 is 1.
    EXPECT_EQ(mod64u(5, 3, 4), 1u);
    EXPECT_EQ(div64u(0xFFFFFFFFu, 0, 1), 0xFFFFFFFFu);
    QWORD n = q64(uint64_t(int64_t(-7)));
    EXPECT_EQ(div64s(n.low, n.high, 2), -3); // toward zero
    EXPECT_EQ(mod64s(n.low, n.high, 2), -1); // sign of the dividend
    EXPECT_EQ(div64s(7, 0, -2), -3);
    EXPECT_EQ(mod64s(7, 0, -2), 1);
    n = q64(uint64_t(int64_t(-1) << 40));
    // -2^40 / 2^20 is -2^20, a quotient that fits although the dividend needs both words.
    EXPECT_EQ(div64s(n.low, n.high, 1 << 20), -(1 << 20));
    // No trap where the processor would fault.
    EXPECT_EQ(div64u(9, 9, 0), 0u);
    EXPECT_EQ(mod64u(9, 9, 0), 9u);
    // The true quotient is 2^63, whose low 32 bits are all zero.
    EXPECT_EQ(div64s(0, 0x80000000u, -1), 0);
    EXPECT_EQ(mod64s(0, 0x80000000u, -1), 0);
    EXPECT_EQ(div64s(1, 0, 0), 0);
}

} // namespace

} // namespace kova
