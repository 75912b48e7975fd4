// The on-screen panel's work per frame on the synthetic disc, as a share of
// the 1 ms frame (with an open menu's drawing the goal is under 0.15 ms
// together): the idle score box, a message held in with the clock printed
// in the panel, the shoot-out tally, and a message sliding (its panel
// redrawn when the next one comes up).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchmachine.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/sys/timer.h"
#include "match/engine/match.h"
#include "match/engine/stats.h"
#include "match/session/hud.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "tools/viewhost.h"

namespace kova {
namespace {

bool hudbenchstart(benchmark::State& state)
{
    const char* env = std::getenv("KOVA_DISC");
    std::string disc = env ? env : "disc";
    if (!std::filesystem::exists(std::filesystem::path(disc) / "gameart")) {
        state.SkipWithError("no synthetic disc (KOVA_DISC)");
        return false;
    }
    benchmachine();
    FEFONT_reset();
    TEAMDB_reset();
    MATCHSETUP_reset();
    PATHS_reset();
    LANG_reset();
    initgraphics(640, 480, 8);
    inittextman();
    if (!VIEWHOST_disc(disc)) {
        state.SkipWithError("the disc does not start");
        return false;
    }
    LANG_init(0);
    OPTIONS_reset();
    OPTIONS_setraw(6, 1);
    VIEWSETUP s;
    VIEWHOST_start(s);
    VIEWHOST_frame(1);
    hudpanel = {};
    ticks = 0;
    HUD_init();
    matchstats.score[0] = 1;
    matchclock.matchseconds = 1234;
    HUD_drawclock();
    return true;
}

void hudbenchstop()
{
    HUD_free();
    VIEWHOST_stop();
    LANG_free();
}

// One frame's HUD_update after 'prepare' set the state; ticks stand still
// so the state holds.
template <typename F> void hudframe(benchmark::State& state, F prepare)
{
    if (!hudbenchstart(state))
        return;
    prepare();
    for (auto _ : state) {
        HUD_update();
        benchmark::ClobberMemory();
    }
    double ns = benchminns([] { HUD_update(); }, 200);
    state.counters["share_of_1ms_frame"] = ns / 1e6;
    hudbenchstop();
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
    if (!hudbenchstart(state))
        return;
    for (auto _ : state) {
        if (!HUD_isbusy())
            HUD_post(5);
        ticks += 2;
        HUD_update();
        benchmark::ClobberMemory();
    }
    hudbenchstop();
}
BENCHMARK(BM_hud_sliding)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kova
