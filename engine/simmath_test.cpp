#include "engine/simmath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace kova {

namespace {

using WORDS = std::array<uint32_t, 6>;

// Copied before main runs, so before any test seeds.
const WORDS atstart = SIMRANDOM;

TEST(SimMath, InitialStateAndSeeding)
{
    EXPECT_EQ(atstart, (WORDS{0xAFE5, 0xF527, 0xD2F5, 0x56B7, 0x0ACD, 0x1638}));
    // The words are the codes of "VuRuVo" plus the seed in the top 7 bits.
    SIMMATH_seedrandom(0);
    EXPECT_EQ(SIMRANDOM, (WORDS{0x56, 0x75, 0x52, 0x75, 0x56, 0x6F}));
    SIMMATH_seedrandom(1);
    EXPECT_EQ(SIMRANDOM, (WORDS{0x02000056, 0x02000075, 0x02000052, 0x02000075, 0x02000056, 0x0200006F}));
    SIMMATH_seedrandom(127);
    EXPECT_EQ(SIMRANDOM[0], 0xFE000056u);
    SIMMATH_seedrandom(128);
    EXPECT_EQ(SIMRANDOM, (WORDS{0x56, 0x75, 0x52, 0x75, 0x56, 0x6F}));
}

std::vector<int32_t> draws(int32_t seed, int n)
{
    SIMMATH_seedrandom(seed);
    std::vector<int32_t> v;
    for (int k = 0; k < n; ++k)
        v.push_back(SIMMATH_random());
    return v;
}

TEST(SimMath, KnownSequences)
{
    struct Case {
        int32_t seed;
        std::vector<int32_t> values;
        WORDS after;
    } cases[] = {
        {0, {599, 2131, 5727, 12968, 26086, 48080, 17297, 4158}, {4158, 52397, 17644, 4885, 1002, 119}},
        {37, {29784, 5205, 49763, 6319, 46064, 13278, 15268, 29270}, {29270, 14002, 12012, 42773, 1002, 119}},
        {127, {63577, 60504, 55912, 50358, 45050, 41963, 43957, 54891}, {54891, 10934, 8941, 3861, 1002, 119}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draws(c.seed, 8), c.values) << c.seed;
        EXPECT_EQ(SIMRANDOM, c.after) << c.seed;
    }
    // After the first draw every word is a 16-bit value.
    SIMMATH_seedrandom(93);
    SIMMATH_random();
    for (uint32_t w : SIMRANDOM)
        EXPECT_LE(w, 0xFFFFu);
}

// The seed reaches the first draw only through the carries of the high
// words, so its low bits come from the seed text alone: 23 to 25 for every
// seed, never 0. That is the generator as it stands (replays and linked
// machines depend on it), not a fault; a rule that needs a fresh chance must
// not rest on the first draw of a match.
TEST(SimMath, FirstDrawLowBitsComeFromTheText)
{
    std::set<int32_t> low;
    for (int32_t seed = 0; seed < 128; ++seed)
        low.insert(draws(seed, 1)[0] & 63);
    EXPECT_EQ(low, (std::set<int32_t>{23, 24, 25}));
}

TEST(SimMath, OnlyTheLowSevenSeedBitsCount)
{
    std::vector<int32_t> zero = draws(0, 200);
    EXPECT_EQ(draws(128, 200), zero);
    EXPECT_EQ(draws(0x7FFFFF80, 200), zero);
    EXPECT_EQ(draws(INT32_MIN, 200), zero);
    EXPECT_EQ(draws(5 - 128, 200), draws(5, 200));
    EXPECT_EQ(draws(5 + (1 << 20), 200), draws(5, 200));
    // Alike seeds draw alike; each low seed its own sequence.
    EXPECT_EQ(draws(5, 200), draws(5, 200));
    std::vector<std::vector<int32_t>> seen;
    for (int32_t s = 0; s < 128; ++s) {
        std::vector<int32_t> v = draws(s, 4);
        for (const auto& o : seen)
            ASSERT_NE(v, o) << s;
        seen.push_back(v);
    }
}

TEST(SimMath, CounterCarries)
{
    struct Case {
        WORDS before;
        int32_t value;
        WORDS after;
    } cases[] = {
        {{1, 2, 3, 4, 5, 0xFFFF}, 15, {15, 14, 12, 9, 5, 0}}, // W5 wraps: W4 steps
        {{0xFFFC, 0, 0, 0, 0xFFFF, 0xFFFF}, 65531, {65531, 65535, 65535, 65535, 65535, 0}},
        {{0, 0, 0, 0, 0, 0xFFFF}, 0, {0, 0, 0, 0, 0, 0}}, // every word wraps
    };
    for (const Case& c : cases) {
        SIMRANDOM = c.before;
        EXPECT_EQ(SIMMATH_random(), c.value);
        EXPECT_EQ(SIMRANDOM, c.after);
    }
}

TEST(SimMath, DrawIsKeptWhereTheMatchStateSays)
{
    int32_t last = -1;
    SIMMATH_lastrandom = &last;
    SIMMATH_seedrandom(0);
    EXPECT_EQ(SIMMATH_random(), 599);
    EXPECT_EQ(last, 599);
    SIMMATH_lastrandom = nullptr;
    SIMMATH_random();
    EXPECT_EQ(last, 599);
}

TEST(SimMath, RoundedProduct)
{
    struct Case {
        int32_t a, b, r;
    } cases[] = {
        {1, 0x8000, 1},    {1, 0x7FFF, 0},      {-1, 0x8000, 0},  {-1, 0x8001, -1},      {3, 0x8000, 2},
        {100, 65536, 100}, {-100, 65536, -100}, {100, 46340, 71}, {65536, 65536, 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixmul(c.a, c.b), c.r) << c.a << " x " << c.b;
}

TEST(SimMath, Distances)
{
    struct Oct {
        int32_t a, b, r;
    } octs[] = {{3, -4, 6},           {0, 0, 0},         {-10, 10, 15},           {7, 0, 7},
                {0, -7, 7},           {-5, -3, 7},       {-65536, 65535, 98304}, {INT32_MIN, 0, INT32_MIN},
                {INT32_MIN, -2, INT32_MIN + 1}};
    for (const Oct& o : octs)
        EXPECT_EQ(SIMMATH_octdistance(o.a, o.b), o.r) << o.a << "," << o.b;

    SIMPOINT a{10, 50, 20};
    SIMPOINT b{13, -9, 24};
    SIMVECTOR v{};
    EXPECT_EQ(SIMMATH_distance(&a, &b, &v), 5);
    EXPECT_EQ(v.length, 5);
    EXPECT_EQ(v.dx, 3);
    EXPECT_EQ(v.dz, 4);
    EXPECT_EQ(SIMMATH_delta(&b, &a, &v), 6);
    EXPECT_EQ(v.length, 6);
    EXPECT_EQ(v.dx, -3);
    EXPECT_EQ(v.dz, -4);
    SIMPOINT o{0, 0, 0};
    SIMPOINT c{-600, 0, 800};
    EXPECT_EQ(SIMMATH_distance(&o, &c, &v), 1000);
    EXPECT_EQ(SIMMATH_delta(&o, &c, &v), 1100);
}

TEST(SimMath, PointsAlongAnAngle)
{
    struct Case {
        int32_t d, a, x, z;
    } cases[] = {
        {100, 0, 0, 100},          {100, 256, 100, 0}, {100, 512, 0, -100},  {100, 768, -100, 0},
        {100, 1024 + 256, 100, 0}, {100, 128, 71, 71}, {-100, 256, -100, 0},
    };
    for (const Case& c : cases) {
        SIMPOINT from{1000, 77, -2000};
        SIMPOINT out{0, -1, 0};
        SIMMATH_offsetpoint(&from, c.d, c.a, &out);
        EXPECT_EQ(out.x, 1000 + c.x) << c.a;
        EXPECT_EQ(out.z, -2000 + c.z) << c.a;
        EXPECT_EQ(out.y, -1); // left alone
        SIMMATH_backpoint(&from, c.d, c.a, &out);
        EXPECT_EQ(out.x, 1000 - c.x) << c.a;
        EXPECT_EQ(out.z, -2000 - c.z) << c.a;
        EXPECT_EQ(out.y, -1);
        SIMMATH_polar(c.d, c.a, &out);
        EXPECT_EQ(out.x, c.x) << c.a;
        EXPECT_EQ(out.z, c.z) << c.a;
        EXPECT_EQ(out.y, -1);
        SIMVECTOR v{};
        SIMMATH_polarvector(c.d, c.a, &v);
        EXPECT_EQ(v.length, c.d);
        EXPECT_EQ(v.dx, c.x) << c.a;
        EXPECT_EQ(v.dz, c.z) << c.a;
    }
}

// The pair table answers for every angle as the sine and cosine do, the
// angle's high bits and sign ignored.
TEST(SimMath, SineAndCosinePairs)
{
    std::vector<int32_t> angles = {INT32_MIN, INT32_MIN + 255, INT32_MAX, INT32_MAX - 256};
    for (int32_t a = -2048; a <= 2048; ++a)
        angles.push_back(a);
    for (int32_t a : angles) {
        int32_t s = 0, c = 0;
        SIMMATH_sincos(a, &s, &c);
        ASSERT_EQ(s, intsin(a)) << a;
        ASSERT_EQ(c, intcos(a)) << a;
    }
}

} // namespace

} // namespace kova
