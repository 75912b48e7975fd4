// What every benchmark of this program starts from, and how it reports a
// speed against a reference measured in the same run.
#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

namespace kova {

// A fresh machine (memory, memory manager, row tables, headless video):
// benchmarks run one after another in one process and some of them reset
// memory, so nothing may keep pointers into an earlier machine.
void benchmachine(size_t memory = size_t(64) << 20);

// The fastest of reps calls of fn, in nanoseconds (after one warm-up call).
// The minimum is what stays repeatable on a shared machine.
template <typename F>
double benchminns(F&& fn, int reps)
{
    fn();
    double best = 1e300;
    for (int i = 0; i < reps; i++) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

// The fastest call of each function, in nanoseconds, over reps rounds that
// call each of them once in turn (after one warm-up call each): a speed and
// its reference measured side by side, so that a change of load in the
// machine weighs on both alike.
template <typename... F>
std::array<double, sizeof...(F)> benchturnsns(int reps, F&&... fns)
{
    (fns(), ...);
    std::array<double, sizeof...(F)> best;
    best.fill(1e300);
    for (int i = 0; i < reps; i++) {
        size_t k = 0;
        auto one = [&](auto& fn) {
            auto t0 = std::chrono::steady_clock::now();
            fn();
            std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - t0;
            best[k] = std::min(best[k], d.count());
            k++;
        };
        (one(fns), ...);
    }
    return best;
}

// The benchmark's own loop with ours and each reference taken in turn on
// every iteration (a change of load weighs on all alike, and every
// repetition times its references afresh): the loop's time is ours (the
// benchmark uses manual time), and for each reference the median over the
// iterations of its time over ours (above 1: ours is faster).
template <typename O, typename... R>
std::array<double, sizeof...(R)> benchpaired(benchmark::State& state, O&& ours, R&&... refs)
{
    using clock = std::chrono::steady_clock;
    std::array<std::vector<double>, sizeof...(R)> ratios;
    for (auto _ : state) {
        auto t0 = clock::now();
        ours();
        const double own = std::chrono::duration<double>(clock::now() - t0).count();
        state.SetIterationTime(own);
        size_t k = 0;
        auto one = [&](auto& fn) {
            auto t1 = clock::now();
            fn();
            ratios[k++].push_back(std::chrono::duration<double>(clock::now() - t1).count() / own);
        };
        (one(refs), ...);
        (void)one; // no references: ours alone
    }
    std::array<double, sizeof...(R)> medians{};
    for (size_t k = 0; k < ratios.size(); k++) {
        auto& v = ratios[k];
        if (v.empty())
            continue;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        medians[k] = v[v.size() / 2];
    }
    return medians;
}

// With repetitions, the least and the greatest beside the median: the
// spread of every figure between repetitions.
// (->Apply(benchspread))
inline void benchspread(benchmark::internal::Benchmark* b)
{
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

} // namespace kova
