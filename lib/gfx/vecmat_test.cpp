/*
 * Pins the vector, matrix and sorting functions to exact integers wherever rounding, wrapping or
 * tie order matters, and uses tolerances only against floating-point mathematics. Several calls
 * pass the same object as input and output on purpose, because callers may do so. The sorts are
 * checked first on small hand-traced cases and then on random data full of equal keys. Each random
 * test seeds its own generator, so the tests don't depend on one another's order.
 */
#include "lib/gfx/vecmat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lib/gfx/trig.h"

namespace kova {

namespace {

bool same(const VECTOR& a, const VECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(VecMat, LengthsAndArithmetic)
{
    VECTOR v{3, 4, 12};
    EXPECT_EQ(veclength3d(&v), 13);
    VECTOR a{10, 20, 30};
    VECTOR b{7, 16, 18};
    // The difference is (3, 4, 12), the vector measured above.
    EXPECT_EQ(vectordistance(&a, &b), 13);
    VECTOR r;
    EXPECT_EQ(vectoradd(&a, &b, &r), &r);
    EXPECT_TRUE(same(r, {17, 36, 48}));
    EXPECT_EQ(vectorsub(&a, &b, &r), &r);
    EXPECT_TRUE(same(r, {3, 4, 12}));

    // Halves go up, also for negatives.
    VECTOR s{1, -1, 3};
    // The products are 0.5, -0.5 and 1.5, so rounding halves up gives 1, 0 and 2; rounding away
    // from zero would give -1 in the middle.
    EXPECT_EQ(vectorscale(&s, 32768, &r), &r);
    EXPECT_TRUE(same(r, {1, 0, 2}));
    VECTOR t{-3, 100, 65536};
    // The factor is 1.5, and -4.5 rounds up to -4.
    vectorscale(&t, 3 * 65536 / 2, &r);
    EXPECT_TRUE(same(r, {-4, 150, 98304}));
}

TEST(VecMat, Normalise)
{
    // 131,071 is the largest component allowed and is shifted down before its length is taken. 3/5
    // and 4/5 of 65,536 are cut to 39,321 and 52,428 instead of being rounded.
    struct Case {
        VECTOR in, out;
    } cases[] = {
        {{0, 0, 0}, {65536, 0, 0}},
        {{0, 0, -10}, {0, 0, -65536}},
        {{0, 131071, 0}, {0, 65536, 0}},
        {{3, 4, 0}, {39321, 52428, 0}},
    };
    for (const Case& c : cases) {
        VECTOR r;
        EXPECT_EQ(vectornormalise(&c.in, &r), &r);
        EXPECT_TRUE(same(r, c.out)) << c.in.x << "," << c.in.y << "," << c.in.z << " -> " << r.x << "," << r.y << ","
                                    << r.z;
    }
    std::mt19937 gen(1);
    std::uniform_int_distribution<int32_t> d(-131071, 131071);
    for (int n = 0; n < 20000; ++n) {
        VECTOR v{d(gen), d(gen), d(gen)};
        VECTOR u;
        vectornormalise(&v, &u);
        double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        // About 2.3 percent of 1.0: short vectors suffer from truncated lengths and all of them
        // from the approximate length itself.
        ASSERT_NEAR(u.x, v.x / l * 65536, 1500);
        ASSERT_NEAR(u.y, v.y / l * 65536, 1500);
        ASSERT_NEAR(u.z, v.z / l * 65536, 1500);
    }
}

TEST(VecMat, DotAndAngle)
{
    VECTOR x{65536, 0, 0};
    VECTOR y{0, 65536, 0};
    VECTOR nx{-65536, 0, 0};
    EXPECT_EQ(vectordot(&x, &x), 65536);
    EXPECT_EQ(vectordot(&x, &y), 0);
    EXPECT_EQ(vectordot(&x, &nx), -65536);
    // Each factor loses its low 2 bits first.
    VECTOR p{7, 0, 0};
    // 7 >> 2 leaves 1 and 65536 >> 2 leaves 16384, so the result is 4, although the exact product
    // would be 7.
    EXPECT_EQ(vectordot(&p, &x), (1 * 16384) >> 12);

    // (10, 10, 0) gets the length 14 instead of 14.14, so its unit components are 46,811 rather
    // than about 46,341 and the angle comes out near 126 instead of 128.
    struct Case {
        VECTOR a, b;
        int32_t angle;
    } cases[] = {
        {{100, 0, 0}, {5, 0, 0}, 0},
        {{100, 0, 0}, {0, 0, 7}, 256},
        {{100, 0, 0}, {-3, 0, 0}, 512},
        {{1000, 1000, 0}, {1000, 0, 0}, 128},
        // Small vectors normalise through truncated integer lengths.
        {{10, 10, 0}, {10, 0, 0}, 126},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(vectorangle(&c.a, &c.b), c.angle, 1) << c.angle;
}

TEST(VecMat, RotationMatrices)
{
    MATRIX m;
    rotmatrixy(&m, 256); // cos 0, sin 1
    EXPECT_EQ(m.m[0], 0);
    EXPECT_EQ(m.m[2], -65536);
    EXPECT_EQ(m.m[4], 65536);
    EXPECT_EQ(m.m[6], 65536);
    EXPECT_EQ(m.m[8], 0);
    rotmatrixx(&m, 256);
    EXPECT_EQ(m.m[0], 65536);
    EXPECT_EQ(m.m[5], 65536);
    EXPECT_EQ(m.m[7], -65536);
    rotmatrixz(&m, 256);
    EXPECT_EQ(m.m[1], 65536);
    EXPECT_EQ(m.m[3], -65536);
    EXPECT_EQ(m.m[8], 65536);

    // The fine builders agree with the coarse ones at whole coarse steps.
    MATRIX f;
    // The angles cover each quadrant, a negative value and an exact quarter turn. At multiples of
    // 64 the fine sine has nothing to interpolate, so the matrices must match bit for bit.
    for (int32_t a : {0, 85, 256, 300, 700, -5}) {
        rotmatrixx(&m, a);
        finerotmatrixx(&f, a * 64);
        EXPECT_TRUE(std::equal(m.m, m.m + 9, f.m)) << a;
        rotmatrixy(&m, a);
        finerotmatrixy(&f, a * 64);
        EXPECT_TRUE(std::equal(m.m, m.m + 9, f.m)) << a;
        rotmatrixz(&m, a);
        finerotmatrixz(&f, a * 64);
        EXPECT_TRUE(std::equal(m.m, m.m + 9, f.m)) << a;
    }

    // Turning (1000, 0, 0) a quarter about z as a row vector gives (0, 1000, 0).
    rotmatrixz(&m, 256);
    VECTOR v{1000, 0, 0};
    // v is both input and output, so this also fails if a component is overwritten before it has
    // been used.
    vectormatrix(&v, &m, &v);
    EXPECT_TRUE(same(v, {0, 1000, 0}));
    // Two eighth turns make a quarter, to within the table and the truncated products.
    MATRIX e;
    rotmatrixy(&e, 128);
    // All three arguments are the same matrix. Each product of 46,340 with itself shifts to
    // 32,766, so entry 6 reaches 65,532, which is 4 short and uses up the whole tolerance below.
    matrixmultiply(&e, &e, &e);
    rotmatrixy(&m, 256);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(e.m[i], m.m[i], 4) << i;
}

TEST(VecMat, ProductsShiftPerProductOrPerSum)
{
    // Three products of 0.5 units each: matrixmultiply drops each half, the
    // vector product keeps their sum.
    MATRIX a{{1, 1, 1, 0, 0, 0, 0, 0, 0}};
    MATRIX b{{32768, 0, 0, 32768, 0, 0, 32768, 0, 0}};
    MATRIX r;
    matrixmultiply(&a, &b, &r);
    EXPECT_EQ(r.m[0], 0);
    VECTOR v{1, 1, 1};
    vectormatrix(&v, &b, &v);
    EXPECT_TRUE(same(v, {1, 0, 0}));
    // Negative products shift toward minus infinity.
    MATRIX n{{-1, 0, 0, 0, -1, 0, 0, 0, -1}};
    MATRIX id{{65536, 0, 0, 0, 65536, 0, 0, 0, 65536}};
    matrixmultiply(&n, &id, &r);
    EXPECT_EQ(r.m[0], -1);
    matrixmultiply(&id, &id, &r);
    EXPECT_TRUE(std::equal(r.m, r.m + 9, id.m));

    MATRIX2D h{32768, 32768, 32768, 32768};
    VECTOR2D p{1, 1};
    VECTOR2D q;
    // Each component sums two halves to 65,536 before the shift and gives 1; shifting each product
    // first would give 0.
    rotatevector2d(&p, &h, &q);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 1);
}

TEST(VecMat, TwoByTwo)
{
    MATRIX2D m;
    rotmatrix2d(&m, 256);
    EXPECT_EQ(m.m00, 0);
    EXPECT_EQ(m.m01, 65536);
    EXPECT_EQ(m.m10, -65536);
    EXPECT_EQ(m.m11, 0);
    MATRIX2D t;
    transpose2d(&m, &t);
    EXPECT_EQ(t.m01, -65536);
    EXPECT_EQ(t.m10, 65536);
    // Transposing in place works only if both off-diagonal entries are read before either is
    // written.
    transpose2d(&m, &m);
    EXPECT_EQ(m.m01, -65536);
    EXPECT_EQ(m.m10, 65536);
    // The rotation and its transpose undo each other.
    rotmatrix2d(&m, 100);
    transpose2d(&m, &t);
    VECTOR2D v{1000, -300};
    VECTOR2D w;
    rotatevector2d(&v, &m, &w);
    // w is turned back in place; what the two truncating shifts lose must stay within one unit.
    rotatevector2d(&w, &t, &w);
    EXPECT_NEAR(w.x, 1000, 1);
    EXPECT_NEAR(w.y, -300, 1);
}

TEST(VecMat, ShellSortPairsTieOrder)
{
    // order lists the original index of each sorted item. In the third case the gap of 4 swaps the
    // 7 with item 1, which sends that 2 behind the others; the last pass then moves the 7 to the
    // front, giving 5, 0, 2, 3, 4, 1.
    struct Case {
        std::vector<int32_t> keys, sorted, order;
    } cases[] = {
        {{3, 9, 3, 1}, {9, 3, 3, 1}, {1, 0, 2, 3}},
        // The gap-4 pass carries the last 5 past the other three.
        {{1, 5, 5, 5, 5}, {5, 5, 5, 5, 1}, {4, 1, 2, 3, 0}},
        {{2, 2, 2, 2, 2, 7}, {7, 2, 2, 2, 2, 2}, {5, 0, 2, 3, 4, 1}},
        {{}, {}, {}},
        {{-4}, {-4}, {0}},
        {{INT32_MIN, INT32_MAX, 0}, {INT32_MAX, 0, INT32_MIN}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> keys = c.keys;
        std::vector<int32_t> values(keys.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int32_t(i);
        shellsortpairs(int32_t(keys.size()), keys.data(), values.data());
        EXPECT_EQ(keys, c.sorted);
        EXPECT_EQ(values, c.order);
    }
    std::mt19937 gen(9);
    // 5, 14 and 41 are each one more than a gap, the smallest counts at which the gaps 4, 13 and
    // 40 come into use.
    for (int32_t count : {5, 14, 41, 1000, 5000}) {
        std::vector<int32_t> original(count);
        std::vector<int32_t> values(count);
        for (int32_t i = 0; i < count; ++i) {
            // Only 50 different keys, from -25 to 24, so the larger counts are full of ties.
            original[i] = int32_t(gen() % 50) - 25;
            values[i] = i;
        }
        std::vector<int32_t> keys = original;
        shellsortpairs(count, keys.data(), values.data());
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end(), std::greater<>()));
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(keys[i], original[values[i]]); // each value travelled with its key
        // Once sorted, the values must be 0 to count - 1 again, which shows that none was lost or
        // doubled.
        std::sort(values.begin(), values.end());
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(values[i], i);
    }
}

TEST(VecMat, RadixSortIsStableDescendingOnLow16)
{
    // The keys are 1 and 2 under the payloads 5 and 1, so the larger whole number has the smaller
    // key and must come last.
    uint32_t items[] = {327681, 65538};
    uint32_t scratch[2];
    radixsort16(2, items, scratch);
    EXPECT_EQ(items[0], 65538u);
    EXPECT_EQ(items[1], 327681u);

    std::mt19937 gen(4);
    // 32 is the last count sorted by insertion and 33 the first to go through the buckets; both
    // paths must give the same order.
    for (int32_t count : {0, 1, 3, 32, 33, 300, 4000}) {
        std::vector<uint32_t> v(count);
        for (int32_t i = 0; i < count; ++i)
            v[i] = (uint32_t(i) << 16) | ((gen() % (i % 2 ? 70000 : 40)) & 0xFFFF); // many ties
        std::vector<uint32_t> want = v;
        // Each item carries its index in the top half, so no two are equal and comparing whole
        // items exposes any change in tie order.
        std::stable_sort(want.begin(), want.end(), [](uint32_t a, uint32_t b) { return (a & 0xFFFF) > (b & 0xFFFF); });
        std::vector<uint32_t> s(count);
        radixsort16(count, v.data(), s.data());
        ASSERT_EQ(v, want) << count;
    }
}

} // namespace

} // namespace kova
