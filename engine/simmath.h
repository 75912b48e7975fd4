// The match engine's ground-plane helpers and its own random generator.
// Linked machines run the same match from the same seed and input, so every
// result here is exact: no floating point, products rounded half up.
//
// Angles: 1,024 steps to the turn; angle a points along (x, z) = (sin a, cos a):
// 0 is +z, 256 is +x.
#pragma once
#include <array>
#include <cstdint>

#include "lib/gfx/trig.h"

namespace kova {

// A position in whole units: x across the pitch, y up, z along it.
struct SIMPOINT {
    int32_t x;
    int32_t y;
    int32_t z;
};

// A ground vector; the kind of length (exact or octagonal) is the producer's.
struct SIMVECTOR {
    int32_t length;
    int32_t dx;
    int32_t dz;
};

// The sine and cosine of each coarse angle (intsin and intcos, which read
// only its low 10 bits), side by side: a direction's pair in one look, with
// no test of its quadrant, which changes at random from call to call.
struct SIMSINCOS {
    int32_t sine;
    int32_t cosine;
};
extern const std::array<SIMSINCOS, 1024> simsincos;
inline void SIMMATH_sincos(int32_t angle, int32_t* sine, int32_t* cosine)
{
    const SIMSINCOS& e = simsincos[uint32_t(angle) & 1023u];
    *sine = e.sine;
    *cosine = e.cosine;
}

// The engine's fixed-point product: the 64-bit product, plus 0x8000, shifted
// right by 16 (a half rounds up); the low 32 bits.
constexpr int32_t fixmul(int32_t a, int32_t b)
{
    // The product is below 2^62 in size: adding the half cannot overflow.
    int64_t p = int64_t(a) * b;
    return int32_t(uint32_t(uint64_t((p + 0x8000) >> 16)));
}

// Sums, differences and products of positions and velocities wrap at 32
// bits as the processor's registers do: the same result on every machine,
// never undefined.
constexpr int32_t SIMMATH_wrapadd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t SIMMATH_wrapsub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t SIMMATH_wrapmul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
constexpr int32_t SIMMATH_wrapneg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// An angle (1,024 to the turn) brought into -512..511: its low ten bits,
// sign-extended.
constexpr int32_t SIMMATH_wrapangle(int32_t a) { return int32_t(uint32_t(a) << 22) >> 22; }

// The generator: W0..W4 the chain, W5 the counter. Holds 16-bit words after
// the first draw.
extern std::array<uint32_t, 6> SIMRANDOM;
// Where each draw is also kept: the match state's lastrandom, pointed here by
// the match records when a match is set up; null keeps it nowhere.
extern int32_t* SIMMATH_lastrandom;

// The helpers below run tens of millions of times a match: inline.

// dx, dz from one point to the other; the exact length (veclength2d).
inline int32_t SIMMATH_distance(const SIMPOINT* from, const SIMPOINT* to, SIMVECTOR* out)
{
    out->dx = SIMMATH_wrapsub(to->x, from->x);
    out->dz = SIMMATH_wrapsub(to->z, from->z);
    out->length = veclength2d(out->dx, out->dz);
    return out->length;
}
// |a| + |b| - min(|a|, |b|) / 2: the engine's fast distance.
inline int32_t SIMMATH_octdistance(int32_t a, int32_t b)
{
    uint32_t ma = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    uint32_t mb = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    return int32_t(ma + mb - ((ma < mb ? ma : mb) >> 1));
}
// dx, dz from one point to the other; the octagonal length.
inline int32_t SIMMATH_delta(const SIMPOINT* from, const SIMPOINT* to, SIMVECTOR* out)
{
    out->dx = SIMMATH_wrapsub(to->x, from->x);
    out->dz = SIMMATH_wrapsub(to->z, from->z);
    out->length = SIMMATH_octdistance(out->dx, out->dz);
    return out->length;
}
// The point d away from 'from' along angle a (backpoint: against it); y is left alone.
inline void SIMMATH_offsetpoint(const SIMPOINT* from, int32_t d, int32_t a, SIMPOINT* out)
{
    int32_t s, c;
    SIMMATH_sincos(a, &s, &c);
    out->x = SIMMATH_wrapadd(from->x, fixmul(d, s));
    out->z = SIMMATH_wrapadd(from->z, fixmul(d, c));
}
inline void SIMMATH_backpoint(const SIMPOINT* from, int32_t d, int32_t a, SIMPOINT* out)
{
    int32_t s, c;
    SIMMATH_sincos(a, &s, &c);
    out->x = SIMMATH_wrapsub(from->x, fixmul(d, s));
    out->z = SIMMATH_wrapsub(from->z, fixmul(d, c));
}
// (d sin a, d cos a) into x and z; y is left alone.
inline void SIMMATH_polar(int32_t d, int32_t a, SIMPOINT* out)
{
    int32_t s, c;
    SIMMATH_sincos(a, &s, &c);
    out->x = fixmul(d, s);
    out->z = fixmul(d, c);
}
inline void SIMMATH_polarvector(int32_t d, int32_t a, SIMVECTOR* out)
{
    int32_t s, c;
    SIMMATH_sincos(a, &s, &c);
    out->length = d;
    out->dx = fixmul(d, s);
    out->dz = fixmul(d, c);
}

// Called once a match by MATCH_init, and again for a replay. Only the low 7
// bits of the seed count.
void SIMMATH_seedrandom(int32_t seed);
// 0..65,535.
int32_t SIMMATH_random();

} // namespace kova
