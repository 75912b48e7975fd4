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

// Coarse angles.
int32_t intsin(int32_t angle);
int32_t intcos(int32_t angle);
inline int32_t fastintsin(int32_t angle) { return intsin(angle); }
inline int32_t fastintcos(int32_t angle) { return intcos(angle); }
void sincos(int32_t angle, int32_t* sine, int32_t* cosine);
// The angle (-512..512) whose cosine goes with x and sine with y.
int32_t intatan(int32_t y, int32_t x);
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
// Length of (x, y), truncated; components below 65,536 in magnitude.
int32_t veclength2d(int32_t x, int32_t y);

// a + (b - a) x t for a 16.16 t, halves rounded up.
int32_t fixlerp(int32_t a, int32_t b, int32_t t);
// The 16.16 quotient a / b, truncated; a divisor of 0 returns a.
int32_t fixdiv(int32_t a, int32_t b);

} // namespace kova
