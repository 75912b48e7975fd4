// The on-screen panel's work per frame on the synthetic disc, as a share of
// the 1 ms frame (with an open menu's drawing the goal is under 0.15 ms
// together): the idle score box, a message held in with the clock printed
// in the panel, the shoot-out tally, and a message sliding (its panel
// redrawn when the next one comes up).
#include <benchmark/benchmark.h>


#include "bench/benchmachine.h"
#include "bench/benchpanel.h"
#include "lib/sys/timer.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/hud.h"
#include "services/lang.h"

namespace kova {
namespace {


// One frame's HUD_update after 'prepare' set the state; ticks stand still
// so the state holds.
template <typename F> void hudframe(benchmark::State& state, F prepare)
{
    if (!benchpanelstart(state, false))
        return;
    prepare();
    for (auto _ : state) {
        HUD_update();
        benchmark::ClobberMemory();
    }
    double ns = benchminns([] { HUD_update(); }, 200);
    state.counters["share_of_1ms_frame"] = ns / 1e6;
    benchpanelstop();
}

void BM_hud_idle(benchmark::State& state)
{
    hudframe(state, [] {});
}
BENCHMARK(BM_hud_idle)->Unit(benchmark::kMicrosecond);

void BM_hud_holding(benchmark::State& state)
{
    hudframe(state, [] {
        HUD_post(1);
        ticks = 200;
        HUD_update();
    });
}
BENCHMARK(BM_hud_holding)->Unit(benchmark::kMicrosecond);

void BM_hud_shootout(benchmark::State& state)
{
    hudframe(state, [] { HUD_showshootout(); });
}
BENCHMARK(BM_hud_shootout)->Unit(benchmark::kMicrosecond);

// Messages posted and run through: each frame the clock moves 2 ticks, and
// a new message is posted whenever the panel is idle.
void BM_hud_sliding(benchmark::State& state)
{
    if (!benchpanelstart(state, false))
        return;
    for (auto _ : state) {
        if (!HUD_isbusy())
            HUD_post(5);
        ticks += 2;
        HUD_update();
        benchmark::ClobberMemory();
    }
    benchpanelstop();
}
BENCHMARK(BM_hud_sliding)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kova
