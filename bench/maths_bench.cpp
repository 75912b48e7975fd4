// Integer maths against naive floating-point or library references. Each
// benchmark times the library routine and reports "vs_reference": the
// reference's time per item divided by the routine's (above 1: faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lib/gfx/project.h"
#include "lib/gfx/trig.h"
#include "lib/gfx/vecmat.h"

namespace kova {

namespace {

// Returns the nanoseconds per item of the fastest of five calls to f. One call must do the work of
// exactly the given number of items, which must not be zero. f runs five times on whatever it
// captured, so it has to leave its inputs fit for another call or restore them itself.
template <class F>
double nanosper(F&& f, int items)
{
    // A few rounds, the best one: the reference's own cost, not the noise.
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / items);
    }
    return best;
}

// Runs the routine under the framework and sets the ratio against the reference.
template <class F, class R>
void compare(benchmark::State& state, int items, F&& routine, R&& reference)
{
    // This loop yields the framework's own time and item rate. The ratio comes from separate calls
    // after it, so the reference never adds to the reported time.
    for (auto _ : state)
        routine();
    state.SetItemsProcessed(state.iterations() * items);
    // Both sides go through the same best-of-five measurement, so the ratio compares like with
    // like instead of setting a framework average against a minimum.
    double mine = nanosper(routine, items);
    double ref = nanosper(reference, items);
    // With a reference of 20 ns an item and a routine of 5 ns, this gives 4.
    state.counters["vs_reference"] = ref / mine;
}

const double PI = std::acos(-1.0);

// Both bounds are inclusive and lo must not exceed hi. The fixed seed gives the same numbers on
// every run with the same standard library, so results can be compared between runs.
std::vector<int32_t> randoms(int n, int32_t lo, int32_t hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> d(lo, hi);
    std::vector<int32_t> v(n);
    for (int32_t& x : v)
        x = d(gen);
    return v;
}

void BM_sincos(benchmark::State& state)
{
    // The angles cover one full turn of 1024 steps: in the reference, 256 becomes a quarter turn
    // and gives a sine of 65536.
    std::vector<int32_t> angles = randoms(4096, 0, 1023, 1);
    compare(
        state, 4096,
        [&] {
            int32_t acc = 0;
            for (int32_t a : angles) {
                int32_t s, c;
                sincos(a, &s, &c);
                // The exclusive or makes the sum depend on both results, so neither the sine nor
                // the cosine can be dropped as unused.
                acc += s ^ c;
            }
            // Without this the sum has no reader, and the optimiser could remove the whole loop.
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            int32_t acc = 0;
            for (int32_t a : angles) {
                double r = a * 2 * PI / 1024;
                // Each term lies within 2^17 of zero, so 4096 of them stay within 2^29 and the
                // signed sum cannot overflow.
                acc += int32_t(65536 * std::sin(r)) ^ int32_t(65536 * std::cos(r));
            }
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_sincos);

void BM_finesincos(benchmark::State& state)
{
    // Here a full turn is 65536 steps, so 16384 is the quarter turn; the results are scaled by
    // 65536 as in BM_sincos.
    std::vector<int32_t> angles = randoms(4096, 0, 65535, 2);
    compare(
        state, 4096,
        [&] {
            int32_t acc = 0;
            for (int32_t a : angles) {
                int32_t s, c;
                finesincos(a, &s, &c);
                acc += s ^ c;
            }
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            int32_t acc = 0;
            for (int32_t a : angles) {
                double r = a * 2 * PI / 65536;
                acc += int32_t(65536 * std::sin(r)) ^ int32_t(65536 * std::cos(r));
            }
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_finesincos);

void BM_intatan(benchmark::State& state)
{
    std::vector<int32_t> y = randoms(4096, -100000, 100000, 3);
    // The seed differs from the one for y. With the same seed and range the two lists would be
    // equal, and every point would lie on one diagonal.
    std::vector<int32_t> x = randoms(4096, -100000, 100000, 4);
    compare(
        state, 4096,
        [&] {
            int32_t acc = 0;
            for (size_t i = 0; i < x.size(); ++i)
                acc += intatan(y[i], x[i]);
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            int32_t acc = 0;
            // Half a turn is 512 units, so y = x = 1 gives 128 and y = 0 with a negative x gives
            // 512. lround takes the nearest unit, where a plain cast would cut towards zero.
            for (size_t i = 0; i < x.size(); ++i)
                acc += int32_t(std::lround(std::atan2(double(y[i]), double(x[i])) * 512 / PI));
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_intatan);

void BM_fineatan2(benchmark::State& state)
{
    std::vector<int32_t> y = randoms(4096, -100000, 100000, 5);
    std::vector<int32_t> x = randoms(4096, -100000, 100000, 6);
    compare(
        state, 4096,
        [&] {
            int32_t acc = 0;
            for (size_t i = 0; i < x.size(); ++i)
                acc += fineatan2(y[i], x[i]);
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            int32_t acc = 0;
            // The same angle in finer units, half a turn being 32768: y = x = 1 gives 8192.
            for (size_t i = 0; i < x.size(); ++i)
                acc += int32_t(std::lround(std::atan2(double(y[i]), double(x[i])) * 32768 / PI));
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_fineatan2);

void BM_isqrt(benchmark::State& state)
{
    // The values are never negative, so the casts to uint32_t keep them unchanged; inputs above
    // INT32_MAX are not timed.
    std::vector<int32_t> v = randoms(4096, 0, INT32_MAX, 7);
    compare(
        state, 4096,
        [&] {
            uint32_t acc = 0;
            for (int32_t x : v)
                acc += isqrt(uint32_t(x));
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            uint32_t acc = 0;
            for (int32_t x : v)
                acc += uint32_t(std::sqrt(double(x)));
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_isqrt);

void BM_fastsqrt(benchmark::State& state)
{
    std::vector<int32_t> v = randoms(4096, 0, INT32_MAX, 8);
    compare(
        state, 4096,
        [&] {
            // The sum is unsigned because roots scaled by 256 reach about 11.8 million, and 4096
            // of them can pass 32 bits. Unsigned wraparound is defined and harmless here, as the
            // total is only kept alive, not checked.
            uint32_t acc = 0;
            for (int32_t x : v)
                acc += fastsqrt(uint32_t(x));
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            uint32_t acc = 0;
            // The root carries 8 fraction bits: 4 gives 512, and 2 gives 362.
            for (int32_t x : v)
                acc += uint32_t(256 * std::sqrt(double(x)));
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_fastsqrt);

void BM_veclength2d(benchmark::State& state)
{
    // The longest vector is about 92,680, so a sum of 4096 lengths still fits int32_t. The squares
    // alone would not fit 32 bits, but hypot works in double.
    std::vector<int32_t> x = randoms(4096, -65535, 65535, 9);
    std::vector<int32_t> y = randoms(4096, -65535, 65535, 10);
    compare(
        state, 4096,
        [&] {
            int32_t acc = 0;
            for (size_t i = 0; i < x.size(); ++i)
                acc += veclength2d(x[i], y[i]);
            benchmark::DoNotOptimize(acc);
        },
        [&] {
            int32_t acc = 0;
            for (size_t i = 0; i < x.size(); ++i)
                acc += int32_t(std::hypot(double(x[i]), double(y[i])));
            benchmark::DoNotOptimize(acc);
        });
}
BENCHMARK(BM_veclength2d);

// 10,000 view-space points in front of the camera.
std::vector<VECTOR> viewpoints()
{
    std::vector<int32_t> x = randoms(10000, -20000, 20000, 11);
    std::vector<int32_t> y = randoms(10000, -5000, 5000, 12);
    // Depth starts at 11, so the reference never divides by zero.
    std::vector<int32_t> z = randoms(10000, 11, 200000, 13);
    std::vector<VECTOR> p(10000);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = VECTOR{x[i], y[i], z[i]};
    return p;
}

void referenceprojection(const std::vector<VECTOR>& p, std::vector<VECTOR2D>& out)
{
    for (size_t i = 0; i < p.size(); ++i) {
        double z = p[i].z;
        out[i] = VECTOR2D{int32_t(p[i].x * double(xscale) / z) + centerx,
                          int32_t(p[i].y * double(yscale) / z) + centery};
    }
    benchmark::DoNotOptimize(out.data());
}

void BM_projectp(benchmark::State& state)
{
    // The projection is set before any timing, since the reference reads the library's global
    // scales and centre on each call.
    projectorgp(0, 0);
    setprojectp(30, 20, 640, 480);
    std::vector<VECTOR> p = viewpoints();
    std::vector<VECTOR2D> out(p.size());
    compare(
        state, int(p.size()),
        [&] {
            for (size_t i = 0; i < p.size(); ++i)
                projectp(&p[i], &out[i]);
            benchmark::DoNotOptimize(out.data());
        },
        [&] { referenceprojection(p, out); });
}
BENCHMARK(BM_projectp);

void BM_fastprojectp(benchmark::State& state)
{
    projectorgp(0, 0);
    setprojectp(30, 20, 640, 480);
    setfastprojecttable(libztbl.data());
    initfastproject();
    // The fixed seeds make these the same points as in BM_projectp, so the two ratios rest on the
    // same reference work.
    std::vector<VECTOR> p = viewpoints();
    std::vector<VECTOR2D> out(p.size());
    compare(
        state, int(p.size()),
        [&] {
            for (size_t i = 0; i < p.size(); ++i)
                fastprojectp(&p[i], &out[i]);
            benchmark::DoNotOptimize(out.data());
        },
        [&] { referenceprojection(p, out); });
}
BENCHMARK(BM_fastprojectp);

// A frame's depth keys: a few thousand, depth in the low 16 bits, an index above.
void BM_radixsort16(benchmark::State& state)
{
    int n = int(state.range(0));
    std::vector<int32_t> depth = randoms(n, 0, 65535, 14);
    std::vector<uint32_t> keys(n);
    // Item 3 with depth 500 becomes 0x000301F4. The index has only 16 bits, so n must not exceed
    // 65536.
    for (int i = 0; i < n; ++i)
        keys[i] = (uint32_t(i) << 16) | uint32_t(depth[i]);
    std::vector<uint32_t> items(n);
    std::vector<uint32_t> scratch(n);
    compare(
        state, n,
        [&] {
            // The sort works in place, so each call starts again from the unsorted keys. The
            // reference makes the same copy, and its cost counts on both sides.
            items = keys;
            radixsort16(n, items.data(), scratch.data());
            benchmark::DoNotOptimize(items.data());
        },
        [&] {
            items = keys;
            // Greatest depth comes first, and the index bits are left out of the comparison;
            // stability keeps equal depths in index order.
            std::stable_sort(items.begin(), items.end(),
                             [](uint32_t a, uint32_t b) { return (a & 0xFFFF) > (b & 0xFFFF); });
            benchmark::DoNotOptimize(items.data());
        });
}
BENCHMARK(BM_radixsort16)->Arg(1000)->Arg(4000);

void BM_shellsortpairs(benchmark::State& state)
{
    int n = int(state.range(0));
    std::vector<int32_t> original = randoms(n, -1000, 1000, 15);
    std::vector<int32_t> keys(n);
    std::vector<int32_t> values(n);
    std::vector<std::pair<int32_t, int32_t>> pairs(n);
    compare(
        state, n,
        [&] {
            // Keys and values are both rebuilt on each call, as otherwise every call after the
            // first would sort data already in order.
            keys = original;
            for (int i = 0; i < n; ++i)
                values[i] = i;
            shellsortpairs(n, keys.data(), values.data());
            benchmark::DoNotOptimize(keys.data());
        },
        [&] {
            for (int i = 0; i < n; ++i)
                pairs[i] = {original[i], i};
            // Descending by key, with ties in original order: {5, 9, 5} becomes (9, 1), (5, 0),
            // (5, 2). Ties do occur, as the keys take only 2001 different values.
            std::stable_sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first > b.first; });
            benchmark::DoNotOptimize(pairs.data());
        });
}
BENCHMARK(BM_shellsortpairs)->Arg(22)->Arg(1000);

} // namespace

} // namespace kova
