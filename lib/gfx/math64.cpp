/*
 * Joins two 32-bit words into a native 64-bit value, calculates, and splits the result back. Sums,
 * negation and left shifts run on uint64_t, so they wrap modulo 2^64 instead of overflowing. The
 * divisors 0 and -1 are dealt with before the division operator is reached.
 */
#include "lib/gfx/math64.h"

namespace kova {

namespace {

uint64_t join(uint32_t low, uint32_t high) { return (uint64_t(high) << 32) | low; }
uint64_t join(QWORD v) { return join(v.low, v.high); }

void split(uint64_t v, QWORD* result)
{
    result->low = uint32_t(v);
    result->high = uint32_t(v >> 32);
}

} // namespace

void mul64u(uint32_t a, uint32_t b, QWORD* result) { split(uint64_t(a) * b, result); }

// One operand is widened before the multiplication; a 32-bit product would overflow first and be
// widened too late.
void mul64s(int32_t a, int32_t b, QWORD* result) { split(uint64_t(int64_t(a) * b), result); }

uint32_t div64u(uint32_t low, uint32_t high, uint32_t divisor)
{
    if (divisor == 0)
        return 0;
    return uint32_t(join(low, high) / divisor);
}

int32_t div64s(uint32_t low, uint32_t high, int32_t divisor)
{
    if (divisor == 0)
        return 0;
    int64_t n = int64_t(join(low, high));
    // Negating the low word modulo 2^32 gives the quotient's low word: a dividend of 5 gives
    // 0xFFFFFFFB, which is -5.
    if (divisor == -1)
        return int32_t(uint32_t(0u - uint32_t(n))); // no trap for the most negative dividend
    return int32_t(uint32_t(uint64_t(n / divisor)));
}

uint32_t mod64u(uint32_t low, uint32_t high, uint32_t divisor)
{
    if (divisor == 0)
        return low;
    return uint32_t(join(low, high) % divisor);
}

int32_t mod64s(uint32_t low, uint32_t high, int32_t divisor)
{
    if (divisor == 0)
        return int32_t(low);
    // Every integer divides evenly by -1, and the % operator would overflow on the most negative
    // dividend.
    if (divisor == -1)
        return 0;
    return int32_t(int64_t(join(low, high)) % divisor);
}

void add64(QWORD a, QWORD b, QWORD* result) { split(join(a) + join(b), result); }

void shl64(QWORD value, int count, QWORD* result) { split(join(value) << (count & 63), result); }

void shr64(QWORD value, int count, QWORD* result) { split(join(value) >> (count & 63), result); }

void sar64(QWORD value, int count, QWORD* result) { split(uint64_t(int64_t(join(value)) >> (count & 63)), result); }

void neg64(QWORD value, QWORD* result) { split(0 - join(value), result); }

void shl64signed(int32_t value, int count, QWORD* result) { split(uint64_t(int64_t(value)) << (count & 63), result); }

} // namespace kova
