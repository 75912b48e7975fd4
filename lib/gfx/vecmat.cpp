/*
 * Builds vectors, rotation matrices and two sorts on integer arithmetic that must give the same
 * bits everywhere. Sums that may overflow are formed in unsigned types and cast back, so they wrap
 * instead of being undefined. Lengths all go through veclength2d; vectornormalise scales by such a
 * length, and vectorangle feeds two normalised vectors through vectordot into fixacos. The matrix
 * builders differ only in where they put the sine and cosine and in the angle unit. Both sorts run
 * in descending order but treat equal keys differently, so one can't replace the other.
 */
#include "lib/gfx/vecmat.h"

#include <array>

#include "lib/gfx/trig.h"

namespace kova {

namespace {

int32_t wrapadd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrapsub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// Unsigned negation lets INT_MIN come out as 2^31.
uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// (p >> 16) plus bit 15 of p: the half rounds up.
int32_t roundshift16(int64_t p) { return int32_t(uint32_t(uint64_t(p >> 16)) + uint32_t((p >> 15) & 1)); }

void fill(MATRIX* m, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i)
{
    *m = MATRIX{{a, b, c, d, e, f, g, h, i}};
}

constexpr int32_t ONE = 65536;

} // namespace

// Folds two components into one length and then adds the third: (3, 4, 12) gives 5, then 13. The
// inner length is already truncated, so the order of the components can affect the last digit.
int32_t veclength3d(const VECTOR* v) { return veclength2d(veclength2d(v->x, v->y), v->z); }

int32_t vectordistance(const VECTOR* a, const VECTOR* b)
{
    VECTOR d;
    return veclength3d(vectorsub(a, b, &d));
}

// The whole sum is built before it is stored, so result may be a or b.
VECTOR* vectoradd(const VECTOR* a, const VECTOR* b, VECTOR* result)
{
    *result = VECTOR{wrapadd(a->x, b->x), wrapadd(a->y, b->y), wrapadd(a->z, b->z)};
    return result;
}

VECTOR* vectorsub(const VECTOR* a, const VECTOR* b, VECTOR* result)
{
    *result = VECTOR{wrapsub(a->x, b->x), wrapsub(a->y, b->y), wrapsub(a->z, b->z)};
    return result;
}

// The products are 64-bit before rounding. -1 times one half is -32768, which shifts to -1 and
// gets 1 back from bit 15, giving 0.
VECTOR* vectorscale(const VECTOR* v, int32_t s, VECTOR* result)
{
    *result = VECTOR{roundshift16(int64_t(v->x) * s), roundshift16(int64_t(v->y) * s), roundshift16(int64_t(v->z) * s)};
    return result;
}

VECTOR* vectornormalise(const VECTOR* v, VECTOR* result)
{
    // The largest magnitude alone decides the shift, so all three components are scaled alike and
    // the direction is kept.
    uint32_t m = magnitude(v->x);
    if (magnitude(v->y) > m)
        m = magnitude(v->y);
    if (magnitude(v->z) > m)
        m = magnitude(v->z);
    // A zero vector has no direction and a length of 0, so it gets the x axis and callers still
    // receive a unit vector.
    if (m == 0) {
        *result = VECTOR{ONE, 0, 0};
        return result;
    }
    // Scale the vector down so the lengths stay in range.
    int s = 0;
    if (m > 8388608) {
        s = 8;
        m >>= 8;
    }
    if (m > 2097152) {
        m >>= 4;
        s += 4;
    }
    if (m > 1048576) {
        m >>= 2;
        s += 2;
    }
    // A largest component of 131,071 gets only this step and becomes 32,767. That keeps the length
    // within veclength2d's range and the numerator c << 16 below within 31 bits.
    if (m > 32768)
        s += 2;
    VECTOR t{v->x >> s, v->y >> s, v->z >> s};
    int32_t l = veclength3d(&t);
    // For (3, 4, 0) the length is 5, and x becomes 196608 / 5 = 39321, cut toward zero.
    auto unit = [l](int32_t c) {
        // 32-bit numerator as always; a length wrecked by overflow gives 0, not a trap.
        int32_t n = int32_t(uint32_t(c) << 16);
        return l == 0 ? 0 : int32_t(int64_t(n) / l);
    };
    *result = VECTOR{unit(t.x), unit(t.y), unit(t.z)};
    return result;
}

// Dropping 2 bits from each factor leaves 28 fraction bits in a product, so 1.0 is 2^28 and the
// sum of unit vectors fits in 32 bits. 65536 times itself is 16384 x 16384, and >> 12 brings it
// back to 65536.
int32_t vectordot(const VECTOR* a, const VECTOR* b)
{
    auto product = [](int32_t p, int32_t q) { return uint32_t(uint64_t(int64_t(p >> 2) * (q >> 2))); };
    uint32_t sum = product(a->y, b->y) + product(a->x, b->x) + product(a->z, b->z);
    return int32_t(sum) >> 12;
}

// Rounding can push the dot product slightly past 1.0; fixacos has to accept that. A zero vector
// counts as the x axis here.
int32_t vectorangle(const VECTOR* a, const VECTOR* b)
{
    VECTOR ua;
    VECTOR ub;
    vectornormalise(a, &ua);
    vectornormalise(b, &ub);
    return fixacos(vectordot(&ua, &ub));
}

void rotmatrixx(MATRIX* m, int32_t angle)
{
    int32_t s, c;
    sincos(angle, &s, &c);
    fill(m, ONE, 0, 0, 0, c, s, 0, -s, c);
}

// The sine signs are the reverse of the other two axes because a positive angle turns z toward x:
// row 0, the image of x, is (c, 0, -s).
void rotmatrixy(MATRIX* m, int32_t angle)
{
    int32_t s, c;
    sincos(angle, &s, &c);
    fill(m, c, 0, -s, 0, ONE, 0, s, 0, c);
}

void rotmatrixz(MATRIX* m, int32_t angle)
{
    int32_t s, c;
    sincos(angle, &s, &c);
    fill(m, c, s, 0, -s, c, 0, 0, 0, ONE);
}

// The same layout as rotmatrixx, with 65,536 steps to the turn.
void finerotmatrixx(MATRIX* m, int32_t angle)
{
    int32_t s, c;
    finesincos(angle, &s, &c);
    fill(m, ONE, 0, 0, 0, c, s, 0, -s, c);
}

void finerotmatrixy(MATRIX* m, int32_t angle)
{
    int32_t s, c;
    finesincos(angle, &s, &c);
    fill(m, c, 0, -s, 0, ONE, 0, s, 0, c);
}

void finerotmatrixz(MATRIX* m, int32_t angle)
{
    int32_t s, c;
    finesincos(angle, &s, &c);
    fill(m, c, s, 0, -s, c, 0, 0, 0, ONE);
}

void matrixmultiply(const MATRIX* a, const MATRIX* b, MATRIX* result)
{
    // Collects all nine entries before storing any, since result may be a or b and its old values
    // are still being read.
    MATRIX r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            uint32_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += uint32_t(uint64_t((int64_t(a->m[row * 3 + k]) * b->m[k * 3 + col]) >> 16));
            r.m[row * 3 + col] = int32_t(sum);
        }
    *result = r;
}

void vectormatrix(const VECTOR* v, const MATRIX* m, VECTOR* result)
{
    // The input is copied and the output held back until the loop ends, which is what allows
    // result to be v.
    const int32_t in[3] = {v->x, v->y, v->z};
    int32_t out[3];
    for (int col = 0; col < 3; ++col) {
        uint64_t sum = 0; // wraps as the 64-bit add with carry does
        for (int i = 0; i < 3; ++i)
            sum += uint64_t(int64_t(in[i]) * m->m[i * 3 + col]);
        out[col] = int32_t(uint32_t(uint64_t(int64_t(sum) >> 16)));
    }
    *result = VECTOR{out[0], out[1], out[2]};
}

void rotmatrix2d(MATRIX2D* m, int32_t angle)
{
    int32_t s, c;
    sincos(angle, &s, &c);
    *m = MATRIX2D{c, s, -s, c};
}

void transpose2d(const MATRIX2D* source, MATRIX2D* result)
{
    *result = MATRIX2D{source->m00, source->m10, source->m01, source->m11};
}

// Each component is the vector times one column, so x uses m00 and m10. The two products are
// summed before the single shift, as in vectormatrix.
void rotatevector2d(const VECTOR2D* v, const MATRIX2D* m, VECTOR2D* result)
{
    auto dot = [](int32_t a, int32_t p, int32_t b, int32_t q) {
        uint64_t sum = uint64_t(int64_t(a) * p) + uint64_t(int64_t(b) * q);
        return int32_t(uint32_t(uint64_t(int64_t(sum) >> 16)));
    };
    *result = VECTOR2D{dot(v->x, m->m00, v->y, m->m10), dot(v->x, m->m01, v->y, m->m11)};
}

void shellsortpairs(int32_t count, int32_t* keys, int32_t* values)
{
    static constexpr std::array<int32_t, 13> gaps = {1,    4,    13,    40,    121,    364,   1093,
                                                     3280, 9841, 29524, 88573, 265720, 797161};
    if (count < 2)
        return;
    // Starts at the largest gap below count: 4 for 5 items, 13 for 14. With 4 or fewer, only the
    // gap of 1 runs.
    int g = 0;
    while (g + 1 < int(gaps.size()) && gaps[g + 1] < count)
        ++g;
    for (; g >= 0; --g) {
        int32_t gap = gaps[g];
        for (int32_t i = gap; i < count; ++i) {
            int32_t key = keys[i];
            int32_t value = values[i];
            int32_t j = i - gap;
            // The strict comparison stops at an equal key, so a pass with gap 1 alone is stable;
            // wider gaps can still carry one equal key past another. Using >= or other gaps would
            // change the tie order.
            while (j >= 0 && key > keys[j]) {
                keys[j + gap] = keys[j];
                values[j + gap] = values[j];
                j -= gap;
            }
            keys[j + gap] = key;
            values[j + gap] = value;
        }
    }
}

void radixsort16(int32_t count, uint32_t* items, uint32_t* scratch)
{
    if (count < 1)
        return;
    if (count <= 32) {
        // Few keys (a figure's polygons): the same stable order by insertion,
        // without the two passes over the buckets.
        for (int32_t i = 1; i < count; ++i) {
            // Only strictly smaller keys move aside, so equal keys keep their order. scratch isn't
            // touched on this path.
            const uint32_t x = items[i];
            int32_t j = i;
            for (; j > 0 && (items[j - 1] & 0xFFFF) < (x & 0xFFFF); --j)
                items[j] = items[j - 1];
            items[j] = x;
        }
        return;
    }
    // Both bytes can be counted in one go because the first pass only reorders the items and
    // leaves the counts as they are.
    std::array<uint32_t, 256> low{};
    std::array<uint32_t, 256> high{};
    std::array<uint32_t, 256> at;
    for (int32_t i = 0; i < count; ++i) {
        ++low[items[i] & 0xFF];
        ++high[(items[i] >> 8) & 0xFF];
    }
    // Buckets laid out from 255 down to 0: the largest first.
    auto layout = [&at](const std::array<uint32_t, 256>& counts) {
        // Each bucket starts where all larger ones end: with low bytes 1, 2, 2, bucket 2 starts at
        // 0 and bucket 1 at 2.
        uint32_t pos = 0;
        for (int b = 255; b >= 0; --b) {
            at[b] = pos;
            pos += counts[b];
        }
    };
    // The low byte goes first. Reading forward and filling each bucket upward keeps equal bytes in
    // order, so the high-byte pass preserves the low-byte order among its ties. Two passes also
    // bring the result back into items.
    layout(low);
    for (int32_t i = 0; i < count; ++i)
        scratch[at[items[i] & 0xFF]++] = items[i];
    layout(high);
    for (int32_t i = 0; i < count; ++i)
        items[at[(scratch[i] >> 8) & 0xFF]++] = scratch[i];
}

} // namespace kova
