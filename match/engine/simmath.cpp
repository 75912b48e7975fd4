/*
 * Integer geometry on the x-z plane and the random source of the simulation. Distances come either
 * from the vector length routine or from a cheaper octagonal estimate, and the polar functions
 * turn a distance and an angle into x and z. The random state is six shared words, so each draw
 * depends on the seed and on the number of draws before it.
 */
#include "match/engine/simmath.h"

#include "lib/gfx/trig.h"

namespace kova {

std::array<uint32_t, 6> SIMRANDOM = {0xAFE5, 0xF527, 0xD2F5, 0x56B7, 0x0ACD, 0x1638};
int32_t* SIMMATH_lastrandom = nullptr;

namespace {

// Negating as unsigned keeps the lowest int32 value well defined.
uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

} // namespace

int32_t SIMMATH_distance(const SIMPOINT* from, const SIMPOINT* to, SIMVECTOR* out)
{
    out->dx = SIMMATH_wrapsub(to->x, from->x);
    out->dz = SIMMATH_wrapsub(to->z, from->z);
    out->length = veclength2d(out->dx, out->dz);
    return out->length;
}

int32_t SIMMATH_octdistance(int32_t a, int32_t b)
{
    uint32_t ma = magnitude(a);
    uint32_t mb = magnitude(b);
    // The longer leg plus half the shorter: 3 and 4 give 7 - 1 = 6, where the true length is 5.
    return int32_t(ma + mb - ((ma < mb ? ma : mb) >> 1));
}

int32_t SIMMATH_delta(const SIMPOINT* from, const SIMPOINT* to, SIMVECTOR* out)
{
    out->dx = SIMMATH_wrapsub(to->x, from->x);
    out->dz = SIMMATH_wrapsub(to->z, from->z);
    out->length = SIMMATH_octdistance(out->dx, out->dz);
    return out->length;
}

void SIMMATH_offsetpoint(const SIMPOINT* from, int32_t d, int32_t a, SIMPOINT* out)
{
    int32_t s, c;
    sincos(a, &s, &c);
    // Sine feeds x and cosine z, so angle 0 points along +z; the y of out is left as it was.
    out->x = SIMMATH_wrapadd(from->x, fixmul(d, s));
    out->z = SIMMATH_wrapadd(from->z, fixmul(d, c));
}

void SIMMATH_backpoint(const SIMPOINT* from, int32_t d, int32_t a, SIMPOINT* out)
{
    int32_t s, c;
    sincos(a, &s, &c);
    out->x = SIMMATH_wrapsub(from->x, fixmul(d, s));
    out->z = SIMMATH_wrapsub(from->z, fixmul(d, c));
}

void SIMMATH_polar(int32_t d, int32_t a, SIMPOINT* out)
{
    int32_t s, c;
    sincos(a, &s, &c);
    out->x = fixmul(d, s);
    out->z = fixmul(d, c);
}

void SIMMATH_polarvector(int32_t d, int32_t a, SIMVECTOR* out)
{
    int32_t s, c;
    sincos(a, &s, &c);
    out->length = d;
    out->dx = fixmul(d, s);
    out->dz = fixmul(d, c);
}

void SIMMATH_seedrandom(int32_t seed)
{
    static constexpr char text[] = "VuRuVo-ReZuRo";
    // Only the low 7 bits of the seed survive the shift. They lie above bit 15, so they enter the
    // 16-bit results through the carries of the first draw.
    for (int k = 0; k < 6; ++k)
        SIMRANDOM[k] = (uint32_t(seed) << 25) + uint8_t(text[k]);
}

int32_t SIMMATH_random()
{
    auto& w = SIMRANDOM;
    uint32_t counter = w[5];
    // The chain: each word adds the one after it and the carry in its top half.
    uint32_t s = w[5] + w[4];
    w[4] = s & 0xFFFF;
    for (int k = 3; k >= 0; --k) {
        s = w[k + 1] + (s >> 16) + w[k];
        w[k] = s & 0xFFFF;
    }
    // The counter, carrying from W5 down to W0 only as each wraps.
    w[5] = (counter + 1) & 0xFFFF;
    for (int k = 5; k > 0 && w[k] == 0; --k)
        w[k - 1] = (w[k - 1] + 1) & 0xFFFF;
    int32_t r = int32_t(w[0]);
    if (SIMMATH_lastrandom)
        *SIMMATH_lastrandom = r;
    return r;
}

} // namespace kova
