/*
 * Defines the lookup tables and the angle, root and fixed-point functions too long to be inline.
 * Literal tables come first, because the derived ones are computed from them by constexpr
 * functions: the length reciprocals read sintbl and atanhalves reads atantbl, so both must stay
 * constexpr and above their users. The inverse functions work on magnitudes, look up or
 * interpolate a base angle and put the sign or octant back at the end. Nothing here is written
 * after initialization, so the functions can be called in any order.
 */
#include "lib/gfx/trig.h"

#include <bit>

#include "lib/gfx/math64.h"

namespace kova {

// 65,536 x sin(i x 2pi / 1024), truncated, i = 0..256; entries 105, 142, 144
// and 222 are one lower, as the program has always had them.
constexpr std::array<int32_t, 257> sintbl = {{
    0,     402,   804,   1206,  1608,  2010,  2412,  2814,  3215,  3617,  4018,  4420,  4821,  5222,  5622,  6023,
    6423,  6823,  7223,  7623,  8022,  8421,  8819,  9218,  9616,  10013, 10410, 10807, 11204, 11600, 11995, 12390,
    12785, 13179, 13573, 13966, 14359, 14751, 15142, 15533, 15923, 16313, 16702, 17091, 17479, 17866, 18253, 18638,
    19024, 19408, 19792, 20175, 20557, 20938, 21319, 21699, 22078, 22456, 22833, 23210, 23586, 23960, 24334, 24707,
    25079, 25450, 25820, 26189, 26557, 26925, 27291, 27656, 28020, 28383, 28745, 29105, 29465, 29824, 30181, 30538,
    30893, 31247, 31600, 31952, 32302, 32651, 32999, 33346, 33692, 34036, 34379, 34721, 35061, 35400, 35738, 36074,
    36409, 36743, 37075, 37406, 37736, 38064, 38390, 38716, 39039, 39361, 39682, 40002, 40319, 40636, 40950, 41263,
    41575, 41885, 42194, 42501, 42806, 43110, 43412, 43712, 44011, 44308, 44603, 44897, 45189, 45480, 45768, 46055,
    46340, 46624, 46906, 47186, 47464, 47740, 48015, 48288, 48558, 48828, 49095, 49360, 49624, 49886, 50145, 50403,
    50659, 50914, 51166, 51416, 51665, 51911, 52155, 52398, 52639, 52877, 53114, 53348, 53581, 53811, 54040, 54266,
    54491, 54713, 54933, 55152, 55368, 55582, 55794, 56004, 56212, 56417, 56621, 56822, 57022, 57219, 57414, 57606,
    57797, 57986, 58172, 58356, 58538, 58718, 58895, 59070, 59243, 59414, 59583, 59749, 59913, 60075, 60235, 60392,
    60547, 60700, 60850, 60998, 61144, 61288, 61429, 61568, 61705, 61839, 61971, 62100, 62228, 62353, 62475, 62596,
    62714, 62829, 62942, 63053, 63162, 63268, 63371, 63473, 63571, 63668, 63762, 63854, 63943, 64030, 64114, 64197,
    64276, 64353, 64428, 64501, 64571, 64638, 64703, 64766, 64826, 64884, 64939, 64992, 65043, 65091, 65136, 65179,
    65220, 65258, 65294, 65327, 65358, 65386, 65412, 65436, 65457, 65475, 65491, 65505, 65516, 65524, 65531, 65534,
    65536,
}};

// round(atan(i / 256) x 512 / pi), i = 0..256.
constexpr std::array<uint8_t, 257> atantbl = {{
    0,   1,   1,   2,   3,   3,   4,   4,   5,   6,   6,   7,   8,   8,   9,   10,  10,  11,  11,  12,  13,  13,
    14,  15,  15,  16,  16,  17,  18,  18,  19,  20,  20,  21,  22,  22,  23,  23,  24,  25,  25,  26,  27,  27,
    28,  28,  29,  30,  30,  31,  31,  32,  33,  33,  34,  34,  35,  36,  36,  37,  38,  38,  39,  39,  40,  41,
    41,  42,  42,  43,  44,  44,  45,  45,  46,  46,  47,  48,  48,  49,  49,  50,  51,  51,  52,  52,  53,  53,
    54,  55,  55,  56,  56,  57,  57,  58,  58,  59,  60,  60,  61,  61,  62,  62,  63,  63,  64,  65,  65,  66,
    66,  67,  67,  68,  68,  69,  69,  70,  70,  71,  71,  72,  72,  73,  74,  74,  75,  75,  76,  76,  77,  77,
    78,  78,  79,  79,  80,  80,  81,  81,  82,  82,  83,  83,  84,  84,  84,  85,  85,  86,  86,  87,  87,  88,
    88,  89,  89,  90,  90,  91,  91,  91,  92,  92,  93,  93,  94,  94,  95,  95,  96,  96,  96,  97,  97,  98,
    98,  99,  99,  99,  100, 100, 101, 101, 102, 102, 102, 103, 103, 104, 104, 104, 105, 105, 106, 106, 106, 107,
    107, 108, 108, 108, 109, 109, 110, 110, 110, 111, 111, 112, 112, 112, 113, 113, 113, 114, 114, 115, 115, 115,
    116, 116, 116, 117, 117, 118, 118, 118, 119, 119, 119, 120, 120, 120, 121, 121, 121, 122, 122, 122, 123, 123,
    123, 124, 124, 124, 125, 125, 125, 126, 126, 126, 127, 127, 127, 128, 128,
}};

// round(atan(i / 256) x 32,768 / pi), i = 0..256, and 8,192 once more.
const std::array<int32_t, 258> fineatantbl = {{
    0,    41,   81,   122,  163,  204,  244,  285,  326,  367,  407,  448,  489,  529,  570,  610,  651,  692,  732,
    773,  813,  854,  894,  935,  975,  1015, 1056, 1096, 1136, 1177, 1217, 1257, 1297, 1337, 1377, 1417, 1457, 1497,
    1537, 1577, 1617, 1656, 1696, 1736, 1775, 1815, 1854, 1894, 1933, 1973, 2012, 2051, 2090, 2129, 2168, 2207, 2246,
    2285, 2324, 2363, 2401, 2440, 2478, 2517, 2555, 2594, 2632, 2670, 2708, 2746, 2784, 2822, 2860, 2897, 2935, 2973,
    3010, 3047, 3085, 3122, 3159, 3196, 3233, 3270, 3307, 3344, 3380, 3417, 3453, 3490, 3526, 3562, 3599, 3635, 3670,
    3706, 3742, 3778, 3813, 3849, 3884, 3920, 3955, 3990, 4025, 4060, 4095, 4129, 4164, 4199, 4233, 4267, 4302, 4336,
    4370, 4404, 4438, 4471, 4505, 4539, 4572, 4605, 4639, 4672, 4705, 4738, 4771, 4803, 4836, 4869, 4901, 4933, 4966,
    4998, 5030, 5062, 5094, 5125, 5157, 5188, 5220, 5251, 5282, 5313, 5344, 5375, 5406, 5437, 5467, 5498, 5528, 5559,
    5589, 5619, 5649, 5679, 5708, 5738, 5768, 5797, 5826, 5856, 5885, 5914, 5943, 5972, 6000, 6029, 6058, 6086, 6114,
    6142, 6171, 6199, 6227, 6254, 6282, 6310, 6337, 6365, 6392, 6419, 6446, 6473, 6500, 6527, 6554, 6580, 6607, 6633,
    6660, 6686, 6712, 6738, 6764, 6790, 6815, 6841, 6867, 6892, 6917, 6943, 6968, 6993, 7018, 7043, 7068, 7092, 7117,
    7141, 7166, 7190, 7214, 7238, 7262, 7286, 7310, 7334, 7358, 7381, 7405, 7428, 7451, 7475, 7498, 7521, 7544, 7566,
    7589, 7612, 7635, 7657, 7679, 7702, 7724, 7746, 7768, 7790, 7812, 7834, 7856, 7877, 7899, 7920, 7942, 7963, 7984,
    8005, 8026, 8047, 8068, 8089, 8110, 8131, 8151, 8172, 8192, 8192,
}};

// round(asin(i / 512) x 512 / pi), i = 0..511.
const std::array<uint8_t, 512> asintbl = {{
    0,   0,   1,   1,   1,   2,   2,   2,   3,   3,   3,   4,   4,   4,   4,   5,   5,   5,   6,   6,   6,   7,   7,
    7,   8,   8,   8,   9,   9,   9,   10,  10,  10,  11,  11,  11,  11,  12,  12,  12,  13,  13,  13,  14,  14,  14,
    15,  15,  15,  16,  16,  16,  17,  17,  17,  18,  18,  18,  19,  19,  19,  19,  20,  20,  20,  21,  21,  21,  22,
    22,  22,  23,  23,  23,  24,  24,  24,  25,  25,  25,  26,  26,  26,  27,  27,  27,  28,  28,  28,  28,  29,  29,
    29,  30,  30,  30,  31,  31,  31,  32,  32,  32,  33,  33,  33,  34,  34,  34,  35,  35,  35,  36,  36,  36,  37,
    37,  37,  38,  38,  38,  39,  39,  39,  40,  40,  40,  41,  41,  41,  42,  42,  42,  42,  43,  43,  43,  44,  44,
    44,  45,  45,  45,  46,  46,  46,  47,  47,  47,  48,  48,  48,  49,  49,  49,  50,  50,  50,  51,  51,  51,  52,
    52,  52,  53,  53,  53,  54,  54,  54,  55,  55,  55,  56,  56,  57,  57,  57,  58,  58,  58,  59,  59,  59,  60,
    60,  60,  61,  61,  61,  62,  62,  62,  63,  63,  63,  64,  64,  64,  65,  65,  65,  66,  66,  66,  67,  67,  67,
    68,  68,  69,  69,  69,  70,  70,  70,  71,  71,  71,  72,  72,  72,  73,  73,  73,  74,  74,  75,  75,  75,  76,
    76,  76,  77,  77,  77,  78,  78,  78,  79,  79,  80,  80,  80,  81,  81,  81,  82,  82,  82,  83,  83,  84,  84,
    84,  85,  85,  85,  86,  86,  86,  87,  87,  88,  88,  88,  89,  89,  89,  90,  90,  91,  91,  91,  92,  92,  92,
    93,  93,  94,  94,  94,  95,  95,  95,  96,  96,  97,  97,  97,  98,  98,  99,  99,  99,  100, 100, 100, 101, 101,
    102, 102, 102, 103, 103, 104, 104, 104, 105, 105, 106, 106, 106, 107, 107, 108, 108, 108, 109, 109, 110, 110, 110,
    111, 111, 112, 112, 112, 113, 113, 114, 114, 115, 115, 115, 116, 116, 117, 117, 118, 118, 118, 119, 119, 120, 120,
    120, 121, 121, 122, 122, 123, 123, 124, 124, 124, 125, 125, 126, 126, 127, 127, 128, 128, 128, 129, 129, 130, 130,
    131, 131, 132, 132, 133, 133, 133, 134, 134, 135, 135, 136, 136, 137, 137, 138, 138, 139, 139, 140, 140, 141, 141,
    142, 142, 143, 143, 144, 144, 145, 145, 146, 146, 147, 147, 148, 148, 149, 149, 150, 150, 151, 151, 152, 152, 153,
    153, 154, 155, 155, 156, 156, 157, 157, 158, 158, 159, 160, 160, 161, 161, 162, 162, 163, 164, 164, 165, 165, 166,
    167, 167, 168, 169, 169, 170, 170, 171, 172, 172, 173, 174, 174, 175, 176, 176, 177, 178, 178, 179, 180, 180, 181,
    182, 183, 183, 184, 185, 186, 186, 187, 188, 189, 190, 190, 191, 192, 193, 194, 195, 195, 196, 197, 198, 199, 200,
    201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 213, 214, 215, 216, 218, 219, 221, 222, 224, 225, 227, 229,
    231, 233, 236, 238, 242, 246,
}};

namespace {

// Builds the root table by counting up from 0 for each k. Entry k is close to 16 times the root of
// k, which is why isqrt shifts entries right by 4 or multiplies them by 16.
constexpr std::array<uint8_t, 257> makesqrttbl()
{
    std::array<uint8_t, 257> t{};
    for (uint32_t k = 1; k <= 256; ++k) {
        uint32_t r = 0;
        // The strict comparison keeps k = 256 at 255, which fits a byte; with <= it would reach
        // 256 and wrap to 0. It also makes isqrt give one less for small perfect squares: k = 1
        // stops at 15, not 16.
        while ((r + 1) * (r + 1) < 256 * k)
            ++r;
        t[k] = uint8_t(r);
    }
    return t;
}

} // namespace

const std::array<uint8_t, 257> sqrttbl = makesqrttbl();

namespace {

constexpr std::array<uint32_t, ATANRECIPROCALS> makeatanreciprocals()
{
    std::array<uint32_t, ATANRECIPROCALS> t{};
    // Starts at 2 because the entry for 1 would be 2^32, one too large for 32 bits, and 0 cannot
    // divide. atanoctant sends both of those divisors down its other branches.
    for (uint64_t d = 2; d < ATANRECIPROCALS; ++d)
        t[d] = uint32_t(((uint64_t(1) << 32) + d - 1) / d);
    return t;
}

} // namespace

const std::array<uint32_t, ATANRECIPROCALS> atanreciprocal = makeatanreciprocals();

namespace {

// Moves the rounding of the 9-bit quotient into the table: top = 2 reads atantbl[1], top = 3 reads
// atantbl[2]. Both 511 and 512 land on entry 256, the last one.
constexpr std::array<uint8_t, 513> makeatanhalves()
{
    std::array<uint8_t, 513> t{};
    for (std::size_t top = 0; top <= 512; ++top)
        t[top] = atantbl[(top + 1) >> 1];
    return t;
}

} // namespace

const std::array<uint8_t, 513> atanhalves = makeatanhalves();

// Entry i serves values from 2^i up to 2^(i + 1) - 1. Two entries further on the slope is about
// half and the offset about double, since four times the value has twice the root.
constexpr std::array<SQRTPIECE, 32> fastsqrttbl = {{
    {6949350, 152}, {4913933, 215}, {3474675, 304}, {2456966, 430}, {1737338, 608}, {1228483, 860}, {868669, 1217},
    {614242, 1721}, {434334, 2433}, {307121, 3441}, {217167, 4867}, {153560, 6883}, {108584, 9734}, {76780, 13765},
    {54292, 19467}, {38390, 27531}, {27146, 38934}, {19195, 55061}, {13573, 77868}, {9598, 110122}, {6786, 155736},
    {4799, 220244}, {3393, 311472}, {2399, 440488}, {1697, 622945}, {1200, 880977}, {848, 1245890}, {600, 1761954},
    {424, 2491779}, {300, 3523908}, {212, 4983558}, {150, 7047816},
}};

namespace {

constexpr FIXSQRTTABLES makefixsqrttables(const std::array<SQRTPIECE, 32>& pieces)
{
    FIXSQRTTABLES t{};
    // The pieces move up one place so that fastsqrt can index with bit_width directly.
    for (std::size_t k = 1; k <= 32; k++) {
        t.multiplier[k] = pieces[k - 1].slope;
        t.offset[k] = pieces[k - 1].offset;
    }
    return t;
}

} // namespace

// A constexpr object at namespace scope would have internal linkage; the extern declaration in the
// header is what makes this one visible to other sources.
constexpr FIXSQRTTABLES fixsqrttables = makefixsqrttables(fastsqrttbl);

namespace {

// |v| without overflow for the most negative value.
uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// Puts the base angle r of the first octant into the right octant, by the signs
// of y and x and by whether |y| <= |x|; quarter is a right angle in the unit.
int32_t foldangle(int32_t r, int32_t y, int32_t x, bool ysmaller, int32_t quarter)
{
    // r is measured from the x axis when |y| is the smaller, otherwise from the y axis, so each
    // quadrant has two formulas. Zero counts as positive: y = 0 with x < 0 gives plus half a turn.
    int32_t half = 2 * quarter;
    if (y >= 0) {
        if (x >= 0)
            return ysmaller ? r : quarter - r;
        return ysmaller ? half - r : quarter + r;
    }
    if (x >= 0)
        return ysmaller ? -r : r - quarter;
    return ysmaller ? r - half : -r - quarter;
}

} // namespace

// Divides the smaller magnitude by the larger to get a 32-bit fraction, then interpolates in
// fineatantbl. For y = 1, x = -2 the fraction is 2^31, so i = 128, f = 0 and r = 4,836, which
// folds to 32,768 - 4,836 = 27,932.
int32_t fineatan2(int32_t y, int32_t x)
{
    uint32_t ay = magnitude(y);
    uint32_t ax = magnitude(x);
    // Equal magnitudes must leave here: their quotient would be 2^32, which does not fit 32 bits.
    // This also catches (0, 0), which yields 8,192, and guarantees a nonzero divisor below.
    if (ay == ax)
        return foldangle(8192, y, x, true, 16384);
    bool ysmaller = ay < ax;
    uint32_t small = ysmaller ? ay : ax; // below 2^31: it is smaller than another magnitude
    uint32_t big = ysmaller ? ax : ay;
    QWORD n;
    shl64signed(int32_t(small), 32, &n);
    uint32_t q = div64u(n.low, n.high, big);
    // The top 8 bits of the quotient choose the entry and the next 16 are the fraction towards the
    // following one; the lowest 8 are dropped. i is at most 255, so i + 1 stays in the table.
    uint32_t i = q >> 24;
    uint32_t f = (q >> 8) & 0xFFFF;
    uint32_t step = uint32_t(fineatantbl[i + 1] - fineatantbl[i]);
    int32_t r = fineatantbl[i] + int32_t((step * f) >> 16);
    return foldangle(r, y, x, ysmaller, 16384);
}

// Takes a 16.16 sine and returns coarse steps, -256 to 256. Magnitudes of 1.0 or more are clamped
// to a right angle. 32,768 (0.5) reads entry 256 and gives 85.
int32_t fixasin(int32_t value)
{
    uint32_t m = magnitude(value);
    int32_t r;
    if (m >= 65536) {
        r = 256;
    } else if (m <= 64000) {
        // One entry covers 128 units, and bit 6 rounds to the nearest. The limit of 64,000 is
        // exactly entry 500, so the rounding cannot run past the end of the table.
        r = asintbl[(m >> 7) + ((m >> 6) & 1)];
    } else {
        // Near 1 the arcsine is steep: interpolate instead of taking the nearest.
        uint32_t i = m >> 7;
        int32_t f = int32_t(m & 127);
        int32_t t0 = asintbl[i];
        // The table stops at 511, so the right angle itself stands in for entry 512. For 65,535
        // the result is 246 + ((10 x 127) >> 7) = 255.
        int32_t t1 = i == 511 ? 256 : asintbl[i + 1];
        r = t0 + (((t1 - t0) * f) >> 7);
    }
    return value < 0 ? -r : r;
}

// The result runs from 0 for 1.0 to 512 for -1.0.
int32_t fixacos(int32_t value) { return 256 - fixasin(value); }

// Arcsine of a / b in coarse steps. The two tests clamp ratios outside -1 to 1 and also take every
// b <= 0, so the division never meets a zero. With b = 0, a <= 0 gives -256 and a > 0 gives 256.
int32_t fixasinratio(int32_t a, int32_t b)
{
    // Widened to 64 bits because negating the most negative b would overflow 32.
    if (int64_t(a) <= -int64_t(b))
        return -256;
    if (a >= b)
        return 256;
    // Here b > 0. The products are 32-bit, wrapping as they always have when
    // the caller lets |a| reach 131,072.
    int32_t n = int32_t(uint32_t(a) * 16384u);
    // The quotient has 14 fraction bits and the factor 4 brings it to 16.16: 1 / 2 gives 8,192,
    // then 32,768.
    return fixasin(int32_t(uint32_t(n / b) * 4u));
}

namespace {

// d is the remainder angle in radians with 23 fraction bits.
int32_t fineremainder(int32_t angle) { return int32_t(((uint32_t(angle) & 63) * 411774u) >> 9); }

} // namespace

// First-order step from the coarse angle k: sin(k + d) is about sin k + cos k x d. For angle 32, d
// = 25,735 and the result is 0 + ((16,384 x 25,735) >> 21) = 201.
int32_t finesin(int32_t angle)
{
    // The shift rounds down and the remainder is taken from the low 6 bits, so negative angles
    // work too: -1 becomes k = -1 with remainder 63.
    int32_t k = angle >> 6;
    int32_t d = fineremainder(angle);
    // The cosine loses 2 bits first so that the product stays below 2^31; the final shift is 21
    // instead of 23 to make up for it.
    return intsin(k) + (((intcos(k) >> 2) * d) >> 21);
}

int32_t finecos(int32_t angle)
{
    int32_t k = angle >> 6;
    int32_t d = fineremainder(angle);
    // The sine is negated before the shifts, so the correction rounds towards minus infinity.
    // Moving the minus sign would change results.
    return intcos(k) + ((((-intsin(k)) >> 2) * d) >> 21);
}

// Gives the same sine as finesin, but subtracts the cosine's correction after shifting it. At
// angle 65 the cosine here is 65,534, while finecos gives 65,533.
void finesincos(int32_t angle, int32_t* sine, int32_t* cosine)
{
    int32_t k = angle >> 6;
    int32_t d = fineremainder(angle);
    int32_t s0;
    int32_t c0;
    sincos(k, &s0, &c0);
    *sine = s0 + (((c0 >> 2) * d) >> 21);
    *cosine = c0 - (((s0 >> 2) * d) >> 21);
}

// Uses sqrttbl for a bracket around the root, then halves it. Below 256 the table entry alone,
// divided by 16, is the answer.
uint32_t isqrt(uint32_t v)
{
    const auto& t = sqrttbl;
    if (v < 256)
        return v == 0 ? 0 : t[v] >> 4;
    if (v < 65536) {
        // Bracket from the highest bits, then one halving.
        int ishift;
        int vshift;
        // Each range picks an even shift that brings the index to 64..255, where neighbouring
        // entries differ by at most 1; vshift scales the entry back to the root of v.
        if (v >= 16384) {
            ishift = 8;
            vshift = 0;
        } else if (v >= 4096) {
            ishift = 6;
            vshift = 1;
        } else if (v >= 1024) {
            ishift = 4;
            vshift = 2;
        } else {
            ishift = 2;
            vshift = 3;
        }
        uint32_t a = uint32_t(t[v >> ishift]) >> vshift;
        uint32_t b = (uint32_t(t[(v >> ishift) + 1]) >> vshift) + 1;
        // The bracket is 1 or 2 wide here, so a single midpoint settles it.
        if (b - a <= 1)
            return a;
        uint32_t m = (a + b) >> 1;
        // Equality goes to a, which keeps the low result for perfect squares: for 256 the bracket
        // is 15 to 17, m is 16 and 15 is returned.
        return m * m >= v ? a : m;
    }
    uint32_t lo;
    uint32_t hi;
    if (v < (1u << 24)) {
        lo = uint32_t(t[v >> 16]) * 16;
        hi = uint32_t(t[(v >> 16) + 1]) * 16 + 16;
    } else {
        lo = uint32_t(t[v >> 24]) * 256;
        hi = uint32_t(t[(v >> 24) + 1]) * 256 + 256;
    }
    // Keeps lo x lo <= v < hi x hi throughout. hi is at most 65,536, so m is at most 65,535 and
    // its square fits 32 bits.
    while (hi - lo > 1) {
        uint32_t m = (lo + hi) >> 1;
        if (m * m <= v)
            lo = m;
        else
            hi = m;
    }
    return lo;
}

uint32_t fastsqrt(uint32_t v)
{
    // For v = 100, k is 7: (100 x 868,669) >> 16 is 1,325, plus 1,217 is 2,542, against a true
    // 2,560. The product needs 64 bits for large v.
    const int k = std::bit_width(v);
    return uint32_t((uint64_t(v) * fixsqrttables.multiplier[std::size_t(k)]) >> 16) + fixsqrttables.offset[std::size_t(k)];
}

namespace {

// The entries need 64 bits: even the smallest, for the divisor 65,536 at r = 0, is 2^32.
constexpr std::array<uint64_t, 129> makelengthreciprocals()
{
    std::array<uint64_t, 129> t{};
    for (std::size_t r = 0; r <= 128; ++r) {
        uint64_t d = uint64_t(sintbl[256 - r]);
        t[r] = ((uint64_t(1) << 48) + d - 1) / d;
    }
    return t;
}

} // namespace

constexpr std::array<uint64_t, 129> lengthreciprocal = makelengthreciprocals();

// t is not clamped, so values outside 0 to 65,536 extrapolate. The difference b - a is taken in 32
// bits and wraps beyond that range.
int32_t fixlerp(int32_t a, int32_t b, int32_t t)
{
    int64_t p = int64_t(int32_t(uint32_t(b) - uint32_t(a))) * t;
    // Bit 15 of the product is the half, added after rounding down. From 0 to 3 at t = 32,768 the
    // product is 98,304, giving 1 + 1 = 2; from 0 to -3 it gives -2 + 1 = -1.
    return int32_t(uint32_t(a) + uint32_t(uint64_t(p >> 16)) + uint32_t((p >> 15) & 1));
}

// The dividend is widened before scaling, so it cannot overflow. Truncation is towards zero: -1 /
// 3 gives -21,845.
int32_t fixdiv(int32_t a, int32_t b)
{
    if (b == 0)
        return a;
    // A quotient beyond 32 bits keeps its low word.
    return int32_t(uint32_t(uint64_t((int64_t(a) * 65536) / b)));
}

} // namespace kova
