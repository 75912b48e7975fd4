// The kits' share of the match start on the synthetic disc: the colour
// tables, the softened shirt fronts and backs and the 44 painted back
// numbers (MODEL_buildnumbers), and the softening of one high-detail back.
#include <benchmark/benchmark.h>

#include "bench/benchpanel.h"
#include "view/kitlut.h"
#include "view/model.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

bool kitbenchstart(benchmark::State& state)
{
    if (!benchdiscstart(state))
        return false;
    VIEWSETUP s;
    s.players = 1;
    VIEWHOST_start(s);
    return true;
}

void BM_kitstartup(benchmark::State& state)
{
    if (!kitbenchstart(state))
        return;
    for (auto _ : state) {
        MODEL_buildnumbers();
        benchmark::ClobberMemory();
    }
    VIEWHOST_stop();
}
BENCHMARK(BM_kitstartup)->Unit(benchmark::kMicrosecond);

void BM_kitsmoothback(benchmark::State& state)
{
    if (!kitbenchstart(state))
        return;
    SHAPE* back = MODEL_teams[0].outfieldback[2];
    for (auto _ : state) {
        KIT_smoothtexture(back);
        benchmark::ClobberMemory();
    }
    VIEWHOST_stop();
}
BENCHMARK(BM_kitsmoothback)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kova
