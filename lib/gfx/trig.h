// Integer trigonometry, square roots and 16.16 fixed point. No floating point:
// linked machines run the match in lockstep, so every result here is exact and
// the same everywhere.
//
// A coarse angle has 1,024 steps to the turn (only its low 10 bits count), a
// fine angle 65,536 (its top 10 bits are a coarse angle). Sines, cosines and
// ratios are 16.16 (65,536 is 1.0).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kova {

// Quarter-wave sine, 16.16, entries 0..256.
extern const std::array<int32_t, 257> sintbl;
// Arctangent of i / 256 in coarse steps (0..128).
extern const std::array<uint8_t, 257> atantbl;
// Arctangent of i / 256 in fine steps (0..8,192), with entry 256 repeated.
extern const std::array<int32_t, 258> fineatantbl;
// Arcsine of i / 512 in coarse steps (0..246).
extern const std::array<uint8_t, 512> asintbl;
// Largest t with t x t < 256 x k (entry 0 is 0).
extern const std::array<uint8_t, 257> sqrttbl;

// The straight-line pieces of fastsqrt, by the highest set bit of the value.
struct SQRTPIECE {
    uint32_t slope;
    uint32_t offset;
};
extern const std::array<SQRTPIECE, 32> fastsqrttbl;
// The same pieces as the library's two tables of 33 words, indexed by the bit
// length k of x (1-32); entry 0 is 0 in both, so x = 0 gives 0 with no test:
// ((x x multiplier[k]) >> 16) + offset[k] is about 256 x the root of x.
struct FIXSQRTTABLES {
    std::array<uint32_t, 33> multiplier;
    std::array<uint32_t, 33> offset;
};
extern const FIXSQRTTABLES fixsqrttables;

// ceil(2^32 / d) for d = 2..2,896 (entries 0 and 1 are 0). For 0 <= n <= 512 d,
// (n x entry) >> 32 is n / d truncated: the entry exceeds 2^32 / d by e / d
// with e < d, and n x e < 512 d (d - 1) < 2^32 keeps the excess below 1 / d.
// The pitch is shorter than 2,896, so the arctangent's divisions become
// products.
constexpr uint32_t ATANRECIPROCALS = 2897;
extern const std::array<uint32_t, ATANRECIPROCALS> atanreciprocal;
// atantbl[(top + 1) >> 1] for top = 0..512: the arctangent's last lookup
// takes the 9-bit quotient as it stands.
extern const std::array<uint8_t, 513> atanhalves;

// ceil(2^48 / sintbl[256 - r]), r = 0..128: the divisors of veclength2d, all
// 46,340 to 65,536. For every 32-bit n, (n x entry) >> 48 is n / divisor
// truncated: the entry's excess e over 2^48 / divisor has e < divisor <= 2^16,
// so n x e < 2^48 keeps the error below 1 / divisor.
extern const std::array<uint64_t, 129> lengthreciprocal;

// Coarse angles. These run many times a tick in the match engine: inline.
inline int32_t intsin(int32_t angle)
{
    uint32_t a = uint32_t(angle);
    uint32_t l = a & 0xFF;
    int32_t v = sintbl[(a & 0x100) ? 256 - l : l];
    return (a & 0x200) ? -v : v;
}
inline int32_t intcos(int32_t angle) { return intsin(int32_t(uint32_t(angle) + 256)); }
inline int32_t fastintsin(int32_t angle) { return intsin(angle); }
inline int32_t fastintcos(int32_t angle) { return intcos(angle); }
inline void sincos(int32_t angle, int32_t* sine, int32_t* cosine)
{
    uint32_t a = uint32_t(angle);
    uint32_t l = a & 0xFF;
    int32_t s = sintbl[l];
    int32_t c = sintbl[256 - l];
    switch ((a >> 8) & 3) {
    case 0:
        *sine = s;
        *cosine = c;
        break;
    case 1:
        *sine = c;
        *cosine = -s;
        break;
    case 2:
        *sine = -s;
        *cosine = -c;
        break;
    default:
        *sine = -c;
        *cosine = s;
        break;
    }
}

// The arctangent of small / big (small <= big) in coarse steps, 0..128: the
// entry of atantbl nearest the ratio, found from the top 9 bits of the 32-bit
// quotient floor(small x 2^32 / big), the last of them rounding. Those bits
// are floor(small x 512 / big) (a floor of a floor by a power of two is one
// floor), so a 41-bit dividend does instead of a 64-bit one, and on the pitch
// a product with a reciprocal instead of a division. 0 / 0 counts as 1 / 1.
inline int32_t atanoctant(uint32_t small, uint32_t big)
{
    uint32_t top;
    if (big - 2u < ATANRECIPROCALS - 2u)
        top = uint32_t((uint64_t(small << 9) * atanreciprocal[big]) >> 32);
    else if (big == 0)
        top = 512;
    else if (small < (1u << 23)) // the dividend fits 32 bits: the quicker division
        top = (small << 9) / big;
    else
        top = uint32_t((uint64_t(small) << 9) / big);
    return atanhalves[top];
}

// The octant base r of intatan(y, x) put into the octant of (y, x), without
// branches: the signs of a direction change at random from call to call.
// x < 0 mirrors the angle to 512 - a, y < 0 negates it.
inline int32_t foldoctant(int32_t r, bool ysmaller, int32_t y, int32_t x)
{
    int32_t a = ysmaller ? r : 256 - r;
    int32_t sx = x >> 31;
    int32_t sy = y >> 31;
    a = ((a ^ sx) - sx) + (sx & 512);
    return (a ^ sy) - sy;
}

// The angle (-512..512) whose cosine goes with x and sine with y.
inline int32_t intatan(int32_t y, int32_t x)
{
    uint32_t ay = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
    uint32_t ax = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
    bool ysmaller = ay <= ax;
    return foldoctant(atanoctant(ysmaller ? ay : ax, ysmaller ? ax : ay), ysmaller, y, x);
}
int32_t fixasin(int32_t value);
int32_t fixacos(int32_t value);
int32_t fixasinratio(int32_t a, int32_t b);

// Fine angles. finesincos's cosine rounds in its own order and may differ
// from finecos by one in the last place.
int32_t finesin(int32_t angle);
int32_t finecos(int32_t angle);
void finesincos(int32_t angle, int32_t* sine, int32_t* cosine);
int32_t fineatan2(int32_t y, int32_t x);

// Below 65,536 a perfect square gives one less than its root (1 -> 0,
// 16,384 -> 127); from 65,536 on the result is the exact floor.
uint32_t isqrt(uint32_t value);
// About 256 x the square root, within 1 %.
uint32_t fastsqrt(uint32_t value);
// (c << 16) / sintbl[256 - r], the shift in 32 bits: ((c << 16) x entry) >> 48
// is (low 16 bits of c x entry) >> 32, and that product (below 2^50) fits 64
// bits.
inline int32_t lengthquotient(uint32_t c, int32_t r)
{
    return int32_t(uint32_t((uint64_t(c & 0xFFFF) * lengthreciprocal[std::size_t(r)]) >> 32));
}
// Length of (x, y), truncated; components below 65,536 in magnitude.
//
// The angle folded to 0..256 is r with y the smaller, else 256 - r. The
// larger component is divided by the cosine or sine of it, which is
// sintbl[256 - r] either way; at r = 128 (45 degrees, rounded) x is the one
// divided. The component is shifted in 32 bits, so it must stay below 65,536.
inline int32_t veclength2d(int32_t x, int32_t y)
{
    uint32_t ax = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
    uint32_t ay = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
    bool ysmaller = ay <= ax;
    int32_t r = atanoctant(ysmaller ? ay : ax, ysmaller ? ax : ay);
    return lengthquotient((ysmaller || r == 128) ? ax : ay, r);
}
// veclength2d(x, y) and, into heading, intatan(x, y): a ground vector's length
// and direction share one octant angle.
inline int32_t veclengthheading(int32_t x, int32_t y, int32_t* heading)
{
    uint32_t ax = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
    uint32_t ay = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
    bool ysmaller = ay <= ax;
    int32_t r = atanoctant(ysmaller ? ay : ax, ysmaller ? ax : ay);
    *heading = foldoctant(r, ax <= ay, x, y);
    return lengthquotient((ysmaller || r == 128) ? ax : ay, r);
}

// a + (b - a) x t for a 16.16 t, halves rounded up.
int32_t fixlerp(int32_t a, int32_t b, int32_t t);
// The 16.16 quotient a / b, truncated; a divisor of 0 returns a.
int32_t fixdiv(int32_t a, int32_t b);

} // namespace kova
