// What every benchmark of this program starts from, and how it reports a
// speed against a reference measured in the same run.
#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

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

} // namespace kova
