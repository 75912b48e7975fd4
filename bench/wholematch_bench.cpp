// A whole match, headless: two 45-minute halves, computer against computer,
// every hook silent. The figure that matters is the multiple of real time
// (engine seconds a second); a 90-minute match should take under a second.
// The sweep of 128 seeds reports its own total time (matchsweep).
#include <benchmark/benchmark.h>

#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

void BM_WholeMatch(benchmark::State& state)
{
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTMATCHCONFIG c;
    c.seed = 7;
    c.halfminutes = 45;
    int64_t ticks = 0, ended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TESTHOST::configure(c);
        TESTHOST::startmatch(c);
        MATCH_resethooks();
        state.ResumeTiming();
        for (int32_t index = 0; index < 2; ++index)
            ended += TESTHOST::playperiod(index, [] {});
        ticks += matchclock.ticks;
    }
    state.counters["x real time"] = benchmark::Counter(double(ticks) / 60.0, benchmark::Counter::kIsRate);
    state.counters["engine ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["halves ended"] = double(ended);
}
BENCHMARK(BM_WholeMatch)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace kova
