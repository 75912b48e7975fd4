/*
 * Checks the integer trigonometry in three ways: the tables against the floating-point formulas
 * that define them, the functions against literal results at their edges, and the faster integer
 * forms against plain dividing versions kept here. Coarse angles count 1,024 steps to the turn and
 * fine ones 65,536, so one coarse step is 64 fine steps. referencelength works through
 * referenceatan and the library's own intcos and intsin, so a fault in the sine table can show up
 * in the length tests as well. Exact comparisons guard results that must not change by a single
 * unit, while the tolerances only bound how far the approximations stray from real mathematics.
 */
#include "lib/gfx/trig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace kova {

namespace {

const double PI = std::acos(-1.0);

TEST(Trig, TablesFollowTheirFormulas)
{
    // Both ends count: index 256 is a full quarter turn in sintbl and the ratio 1.0 in the
    // arctangent tables, so each of these tables needs 257 entries.
    for (int i = 0; i <= 256; ++i) {
        int32_t want = int32_t(std::trunc(65536.0 * std::sin(i * 2 * PI / 1024)));
        if (i == 105 || i == 142 || i == 144 || i == 222)
            --want; // kept one low, as the program has always had them
        EXPECT_EQ(sintbl[i], want) << "sintbl " << i;
        EXPECT_EQ(atantbl[i], std::lround(std::atan(i / 256.0) * 512 / PI)) << "atantbl " << i;
        EXPECT_EQ(fineatantbl[i], std::lround(std::atan(i / 256.0) * 32768 / PI)) << "fineatantbl " << i;
        // Finds the largest root whose square is strictly below 256 * i. For i = 256 that is 255,
        // because 256 x 256 equals 65,536 and is not below it.
        int32_t root = 0;
        while ((root + 1) * (root + 1) < 256 * i)
            ++root;
        EXPECT_EQ(sqrttbl[i], i == 0 ? 0 : root) << "sqrttbl " << i;
    }
    // One entry past the ratio 1.0 repeats its value, 45 degrees in fine units.
    EXPECT_EQ(fineatantbl[257], 8192);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(asintbl[i], std::lround(std::asin(i / 512.0) * 512 / PI)) << "asintbl " << i;
    // Literals hold these entries in place even if the formula or its list of exceptions above is
    // edited.
    EXPECT_EQ(sintbl[105], 39361);
    EXPECT_EQ(sintbl[142], 50145);
    EXPECT_EQ(sintbl[144], 50659);
    EXPECT_EQ(sintbl[222], 64114);
    EXPECT_EQ(sintbl[256], 65536);
    EXPECT_EQ(sqrttbl[256], 255);
    EXPECT_EQ(asintbl[511], 246);
    EXPECT_EQ(fastsqrttbl[0].slope, 6949350u);
    EXPECT_EQ(fastsqrttbl[31].offset, 7047816u);
    // The 33-word form: entry 0 gives 0 for x = 0, entry k the piece of bit length k.
    EXPECT_EQ(fixsqrttables.multiplier[0], 0u);
    EXPECT_EQ(fixsqrttables.offset[0], 0u);
    // Index k here is entry k - 1 there. The value 100 has bit length 7 and so uses entry 7, which
    // is fastsqrttbl[6], the piece for 64 to 127.
    for (size_t k = 1; k <= 32; ++k) {
        EXPECT_EQ(fixsqrttables.multiplier[k], fastsqrttbl[k - 1].slope) << k;
        EXPECT_EQ(fixsqrttables.offset[k], fastsqrttbl[k - 1].offset) << k;
    }
}

TEST(Trig, CoarseSineWrapsAndFolds)
{
    // INT_MIN is a multiple of 1,024, so INT_MIN + 256 must fold to a plain quarter turn. 512 -
    // 105 and 512 + 105 check the mirrored and the negated half of the wave.
    struct Case {
        int32_t angle;
        int32_t sine;
    } cases[] = {
        {0, 0},       {256, 65536},        {512, 0},           {768, -65536},       {-256, -65536},
        {105, 39361}, {1024 + 105, 39361}, {512 - 105, 39361}, {512 + 105, -39361}, {INT_MIN + 256, 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intsin(c.angle), c.sine) << c.angle;
    for (int32_t a = -2048; a < 2048; ++a) {
        ASSERT_EQ(intsin(a), intsin(a + 1024)) << a;
        ASSERT_EQ(intcos(a), intsin(a + 256)) << a;
        ASSERT_EQ(fastintsin(a), intsin(a));
        ASSERT_EQ(fastintcos(a), intcos(a));
        int32_t s;
        int32_t c;
        sincos(a, &s, &c);
        ASSERT_EQ(s, intsin(a)) << a;
        ASSERT_EQ(c, intcos(a)) << a;
        // The table truncates and keeps four entries one lower still, so an error slightly above 1
        // is expected here.
        ASSERT_NEAR(intsin(a), 65536 * std::sin(a * 2 * PI / 1024), 1.5) << a;
    }
}

TEST(Trig, ArctangentCornerCases)
{
    // Equal magnitudes give exactly an eighth turn within their quadrant, and (0, 0) counts as
    // such a tie: 128, not 0. With y = 1 and x = INT_MIN the ratio rounds to nothing, which leaves
    // the half turn 512.
    struct Case {
        int32_t y, x, coarse, fine;
    } cases[] = {
        {0, 0, 128, 8192},
        {3, 3, 128, 8192},
        {3, -3, 384, 24576},
        {-3, 3, -128, -8192},
        {-3, -3, -384, -24576},
        {0, -5, 512, 32768},
        {-5, 0, -256, -16384},
        {5, 0, 256, 16384},
        {0, 5, 0, 0},
        {INT_MIN, INT_MIN, -384, -24576},
        {INT_MIN, 0, -256, -16384},
        {1, INT_MIN, 512, 32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intatan(c.y, c.x), c.coarse) << c.y << "," << c.x;
        EXPECT_EQ(fineatan2(c.y, c.x), c.fine) << c.y << "," << c.x;
    }
}

// The arctangent as first written: a 64-bit division, the octant by branches.
int32_t referenceatan(int32_t y, int32_t x)
{
    // Negating as unsigned gives INT_MIN the magnitude 2^31, where a signed negation would
    // overflow.
    auto magnitude = [](int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); };
    uint32_t ay = magnitude(y);
    uint32_t ax = magnitude(x);
    bool ysmaller = ay < ax;
    // Equal magnitudes keep this value and skip the division, which would be 0 / 0 for the zero
    // vector and otherwise give 2^32, one more than q can hold.
    int32_t r = 128;
    if (ay != ax) {
        uint32_t small = ysmaller ? ay : ax;
        uint32_t big = ysmaller ? ax : ay;
        uint32_t q = uint32_t((uint64_t(small) << 32) / big);
        // q is a fraction with 32 bits: the top 8 pick the entry and the next one rounds. For 1 /
        // 2, q is 0x80000000 and the index 128; a ratio just below 1 rounds up to index 256.
        r = atantbl[(q >> 24) + ((q >> 23) & 1)];
    } else {
        ysmaller = true;
    }
    // r is the angle to the nearer axis, so each quadrant either adds it to or takes it from a
    // multiple of 256. For y = 3, x = -3 this is 512 - 128 = 384.
    if (y >= 0) {
        if (x >= 0)
            return ysmaller ? r : 256 - r;
        return ysmaller ? 512 - r : 256 + r;
    }
    if (x >= 0)
        return ysmaller ? -r : r - 256;
    return ysmaller ? r - 512 : -r - 256;
}

// Divides the larger component by the cosine or sine of the vector's angle. For (3, 4) the ratio
// 0.75 gives 105, the angle 256 - 105 = 151, and (4 << 16) / intsin(151) truncates to 5.
int32_t referencelength(int32_t x, int32_t y)
{
    auto magnitude = [](int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); };
    int32_t theta = referenceatan(y, x);
    // Signs don't affect a length, so the angle is folded into the first quadrant, 0 to 256.
    if (theta < 0)
        theta = -theta;
    if (theta > 256)
        theta = 512 - theta;
    // Taking the larger component keeps the divisor at 46,340 or more, so it can't be zero. The
    // shift is done in 32 bits and wraps for magnitudes from 65,536 on; the library has to match
    // that too.
    if (theta <= 128)
        return int32_t((magnitude(x) << 16) / uint32_t(intcos(theta)));
    return int32_t((magnitude(y) << 16) / uint32_t(intsin(theta)));
}

// The quotient carries 9 fraction bits, 8 for the table index and 1 for rounding, the same bits
// referenceatan takes from its 32-bit fraction. If the multiplication were off by one here, a
// neighbouring angle could be chosen.
TEST(Trig, ArctangentReciprocalsDivideExactly)
{
    // Every ratio the table serves: small = 0..big for each big it covers.
    for (uint32_t big = 2; big < ATANRECIPROCALS; ++big)
        for (uint32_t small = 0; small <= big; ++small)
            ASSERT_EQ((uint64_t(small << 9) * atanreciprocal[big]) >> 32, (small << 9) / big) << small << "/" << big;
}

TEST(Trig, ArctangentEqualsTheDividingForm)
{
    // Every octant base on and just off the table, then each sign and order.
    for (uint32_t big = 0; big < ATANRECIPROCALS + 64; ++big)
        for (uint32_t small = 0; small <= big; ++small) {
            // With neither argument negative and small <= big, the reference returns the bare
            // table value, which is what atanoctant has to give. The pair 0 / 0 is included and
            // yields 128.
            int32_t want = referenceatan(int32_t(small), int32_t(big));
            ASSERT_EQ(atanoctant(small, big), want) << small << "/" << big;
        }
    for (int32_t y = -80; y <= 80; ++y)
        for (int32_t x = -80; x <= 80; ++x)
            ASSERT_EQ(intatan(y, x), referenceatan(y, x)) << y << "," << x;
    const int32_t edges[] = {INT_MIN, INT_MIN + 1, -2897, -2896, -2895, -1,          0,
                             1,       2,           2895,  2896,  2897,  INT_MAX - 1, INT_MAX};
    for (int32_t y : edges)
        for (int32_t x : edges) {
            ASSERT_EQ(intatan(y, x), referenceatan(y, x)) << y << "," << x;
            ASSERT_EQ(veclength2d(x, y), referencelength(x, y)) << x << "," << y;
            int32_t heading = 0;
            ASSERT_EQ(veclengthheading(x, y, &heading), referencelength(x, y)) << x << "," << y;
            // The heading swaps the arguments: it is measured from the y axis, so a vector along
            // +y has heading 0.
            ASSERT_EQ(heading, referenceatan(x, y)) << x << "," << y;
        }
    std::mt19937 gen(13);
    for (int n = 0; n < 400000; ++n) {
        // Magnitudes of every size, the pitch's most often.
        int32_t y = int32_t(gen()) >> (gen() % 32);
        int32_t x = int32_t(gen()) >> (gen() % 32);
        ASSERT_EQ(intatan(y, x), referenceatan(y, x)) << y << "," << x;
        ASSERT_EQ(veclength2d(x, y), referencelength(x, y)) << x << "," << y;
        int32_t heading = 0;
        ASSERT_EQ(veclengthheading(x, y, &heading), referencelength(x, y)) << x << "," << y;
        ASSERT_EQ(heading, referenceatan(x, y)) << x << "," << y;
    }
}

TEST(Trig, LengthReciprocalsDivideExactly)
{
    // veclength2d divides a component shifted left 16 in 32 bits by
    // sintbl[256 - r]: every such dividend for every r, and around the
    // multiples of each divisor for the other 32-bit dividends.
    for (size_t r = 0; r <= 128; ++r) {
        // sintbl[256 - r] is the cosine of r, running from 65,536 at r = 0 down to 46,340 at r =
        // 128.
        const uint64_t d = uint64_t(sintbl[256 - r]);
        // At r = 128 the reciprocal is larger than 2^32, so its product with a large 32-bit
        // dividend passes 2^64 and needs the 128-bit type.
        const auto quotient = [&](uint64_t n) {
            return uint64_t((static_cast<unsigned __int128>(n) * lengthreciprocal[r]) >> 48);
        };
        for (uint64_t k = 0; k < 65536; ++k)
            ASSERT_EQ(quotient(k << 16), (k << 16) / d) << k << " r " << r;
        // A quotient changes value exactly at a multiple of d, so the dividends on either side of
        // that step are the ones a slightly wrong reciprocal misses first. The stride grows with q
        // to keep the loop short.
        for (uint64_t q = 1; q * d <= 0xFFFFFFFFu; q += 1 + q / 16) {
            ASSERT_EQ(quotient(q * d - 1), q - 1) << q << " r " << r;
            ASSERT_EQ(quotient(q * d), q) << q << " r " << r;
        }
        ASSERT_EQ(quotient(0xFFFFFFFFu), 0xFFFFFFFFu / d) << r;
    }
}

TEST(Trig, ArctangentFollowsTheDirectionInEveryOctant)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int32_t> d(-100000, 100000);
    for (int n = 0; n < 20000; ++n) {
        int32_t y = d(gen);
        // The zero vector is left out because std::atan2 gives 0 for it and intatan 128.
        int32_t x = d(gen);
        if (x == 0 && y == 0)
            continue;
        double a = std::atan2(double(y), double(x));
        // Both sides take the sign of y and reach at most a half turn, so no wrap is needed.
        // Rounding the ratio costs up to about 0.32 of a step and rounding the entry 0.5, which
        // stays under 1.0.
        ASSERT_NEAR(intatan(y, x), a * 512 / PI, 1.0) << y << "," << x;
        ASSERT_NEAR(fineatan2(y, x), a * 32768 / PI, 2.0) << y << "," << x;
    }
}

TEST(Trig, FineSineInterpolatesTheCoarseTable)
{
    // 32 is halfway from entry 0 to entry 1 of the coarse table, and half of 402 is 201.
    EXPECT_EQ(finesin(32), 201);
    EXPECT_EQ(finecos(16384), 0);
    EXPECT_EQ(finesin(-16384), -65536);
    int differ = 0;
    // A stride of 7 shares no factor with 64, so every position between two coarse steps is
    // visited, over a little more than a turn each way.
    for (int32_t a = -70000; a < 70000; a += 7) {
        if ((a & 63) == 0) {
            ASSERT_EQ(finesin(a), intsin(a >> 6));
            ASSERT_EQ(finecos(a), intcos(a >> 6));
        }
        ASSERT_NEAR(finesin(a), 65536 * std::sin(a * 2 * PI / 65536), 3.0) << a;
        ASSERT_NEAR(finecos(a), 65536 * std::cos(a * 2 * PI / 65536), 3.0) << a;
        int32_t s;
        int32_t c;
        finesincos(a, &s, &c);
        ASSERT_EQ(s, finesin(a));
        // The pair's cosine negates after the shifts, finecos before them: the
        // two can drift apart by up to 2 in the last place.
        ASSERT_LE(std::abs(c - finecos(a)), 2) << a;
        differ += c != finecos(a);
    }
    // At least one angle must differ, so making the two cosines agree everywhere would also fail.
    // -69909 below is one of the angles the loop visits.
    EXPECT_GT(differ, 0);
    int32_t s;
    int32_t c;
    finesincos(-69909, &s, &c);
    EXPECT_EQ(c, 59861);
    EXPECT_EQ(finecos(-69909), 59859);
}

TEST(Trig, Arcsine)
{
    // Inputs are 16.16, so 65,536 is 1.0, and anything beyond either end is clamped to a quarter
    // turn. 32,768 is one half: 30 degrees, or 85.33 steps, stored as 85.
    struct Case {
        int32_t value, angle;
    } cases[] = {
        {65536, 256},  {-70000, -256}, {INT_MIN, -256}, {0, 0},       {32768, 85},
        {-32768, -85}, {64000, 221},   {64001, 221},    {65535, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixasin(c.value), c.angle) << c.value;
    EXPECT_EQ(fixacos(0), 256);
    EXPECT_EQ(fixacos(65536), 0);
    EXPECT_EQ(fixacos(-65536), 512);
    // Where the curve gets steep the nearest entry, and beyond 64,000 the
    // straight line up to 256, are further off.
    for (int32_t v = -65536; v <= 65536; v += 13)
        ASSERT_NEAR(fixasin(v), std::asin(v / 65536.0) * 512 / PI, std::abs(v) <= 58000 ? 1.0 : 2.5) << v;
    // The steep end interpolates and never steps back.
    for (int32_t v = 64001; v < 65536; ++v)
        ASSERT_LE(fixasin(v - 1), fixasin(v)) << v;

    // Ratios at or beyond -1 clamp to -256. The last two cases fix the result for a zero and for a
    // negative divisor at -256 as well.
    EXPECT_EQ(fixasinratio(-5, 5), -256);
    EXPECT_EQ(fixasinratio(-9, 5), -256);
    EXPECT_EQ(fixasinratio(5, 5), 256);
    EXPECT_EQ(fixasinratio(1, 2), 85);
    EXPECT_EQ(fixasinratio(-1, 2), -85);
    EXPECT_EQ(fixasinratio(0, 0), -256);
    EXPECT_EQ(fixasinratio(1, INT_MIN), -256);
}

TEST(Trig, IntegerSquareRoot)
{
    struct Case {
        uint32_t value, root;
    } cases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {4, 1},
        {16384, 127},
        {65535, 255},
        {65536, 256},
        {65537, 256},
        {1u << 24, 4096},
        {4294967295u, 65535},
        {4294836225u, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isqrt(c.value), c.root) << c.value;
    // Below 65,536: the largest r with r x r < v, so perfect squares come out one short.
    for (uint32_t v = 1; v < 65536; ++v) {
        // The loop starts at 1 because no root has a square below 0; isqrt(0) = 0 is among the
        // cases above.
        uint32_t r = isqrt(v);
        ASSERT_TRUE(r * r < v && (r + 1) * (r + 1) >= v) << v;
    }
    // From 65,536 on: the exact floor.
    std::mt19937 gen(3);
    for (int n = 0; n < 100000; ++n) {
        uint32_t v = std::max<uint32_t>(65536, gen() >> (gen() % 16));
        // 64 bits are needed: for a root of 65,535, (r + 1) squared is 2^32 and would wrap to 0.
        uint64_t r = isqrt(v);
        ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v;
    }
    for (uint32_t r = 256; r < 65536; r += 97)
        ASSERT_EQ(isqrt(r * r), r);
}

TEST(Trig, FastSquareRoot)
{
    EXPECT_EQ(fastsqrt(0), 0u);
    EXPECT_EQ(fastsqrt(1), 258u);
    EXPECT_EQ(fastsqrt(100), 2542u);
    EXPECT_EQ(fastsqrt(65536), 66080u);
    std::mt19937 gen(5);
    for (int n = 0; n < 100000; ++n) {
        uint32_t v = std::max<uint32_t>(1, gen() >> (gen() % 32));
        // fastsqrt returns the root with 8 fraction bits, hence the factor 256; its straight
        // pieces stay within one percent.
        double want = 256 * std::sqrt(double(v));
        ASSERT_NEAR(fastsqrt(v), want, want * 0.01) << v;
    }
    EXPECT_NEAR(fastsqrt(4294967295u), 256 * 65536.0, 256 * 65536.0 * 0.01);
    // Both ends of every piece take that piece's pair.
    for (int k = 0; k < 32; ++k)
        for (uint32_t v : {uint32_t(1) << k, uint32_t((uint64_t(2) << k) - 1)}) {
            // Piece k runs from 2^k to 2^(k+1) - 1; for k = 31 the upper end needs the 64-bit
            // shift. At v = 1 the slope contributes 6949350 >> 16 = 106 and the offset the other
            // 152 of 258.
            const SQRTPIECE& p = fastsqrttbl[size_t(k)];
            ASSERT_EQ(fastsqrt(v), uint32_t((uint64_t(v) * p.slope) >> 16) + p.offset) << v;
        }
}

TEST(Trig, LengthOf2dVector)
{
    struct Case {
        int32_t x, y, length;
    } cases[] = {{3, 4, 5}, {0, 0, 0}, {-7, 0, 7}, {0, -7, 7}, {65535, 0, 65535}, {-300, 400, 500}};
    for (const Case& c : cases)
        EXPECT_EQ(veclength2d(c.x, c.y), c.length) << c.x << "," << c.y;
    std::mt19937 gen(11);
    // 65,535 is the largest component that survives the 16-bit shift inside the length.
    std::uniform_int_distribution<int32_t> d(-65535, 65535);
    for (int n = 0; n < 20000; ++n) {
        int32_t x = d(gen);
        int32_t y = d(gen);
        double want = std::hypot(double(x), double(y));
        ASSERT_NEAR(veclength2d(x, y), want, want * 0.01 + 1) << x << "," << y;
    }
}

TEST(Trig, FixedPointLerpAndDivide)
{
    // t is 16.16 and halves round up: 1.5 becomes 2 and -0.5 becomes 0.
    struct Lerp {
        int32_t a, b, t, r;
    } lerps[] = {
        {0, 1, 32768, 1},   {0, 10, 32768, 5},     {0, -1, 32768, 0},
        {0, 3, 32768, 2},   {0, 1, 32767, 0},      {100, 200, 65536, 200},
        {100, 200, 0, 100}, {-50, 50, 16384, -25}, {0, 1000, 0x8000 + 0x4000, 750},
    };
    for (const Lerp& l : lerps)
        EXPECT_EQ(fixlerp(l.a, l.b, l.t), l.r) << l.a << "," << l.b << "," << l.t;

    // Division by zero returns the dividend unchanged. Other quotients are cut toward zero, so -1
    // / 3 gives -21845, where rounding down would give -21846.
    struct Div {
        int32_t a, b, r;
    } divs[] = {{5, 0, 5},     {1, 2, 32768},   {-1, 2, -32768},       {7, -2, -229376},
                {1, 3, 21845}, {-1, 3, -21845}, {INT_MIN, 0, INT_MIN}, {65536, 65536, 65536}};
    for (const Div& d : divs)
        EXPECT_EQ(fixdiv(d.a, d.b), d.r) << d.a << "/" << d.b;
}

} // namespace

} // namespace kova
