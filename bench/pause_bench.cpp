// An open in-match menu's drawing per frame on the synthetic disc, with and
// without the panel's update, as a share of the 1 ms frame (the goal for
// the two together is under 0.15 ms): the main list as the open-menu key
// opens it before kick-off, and the leave confirmation.
#include <benchmark/benchmark.h>


#include "bench/benchmachine.h"
#include "bench/benchpanel.h"
#include "lib/sys/timer.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/hud.h"
#include "session/menu.h"
#include "session/pause.h"
#include "session/pausemain.h"
#include "view/view.h"
#include "services/lang.h"

namespace kova {
namespace {

// A match frame's machine with the panel and the menu's art, and screen n
// open for machine 0.
bool pausebenchstart(benchmark::State& state, PAUSESCREEN screen)
{
    if (!benchpanelstart(state, true))
        return false;
    PAUSE_clear();
    PAUSE_resethooks();
    MENU_resethooks();
    matchstate.phase = 12;
    PAUSE_init();
    PAUSE_remapart();
    pausestate.owner = 0;
    pausepointer.shape = pauseart.arrows[4];
    pausestate.screen = screen;
    pausestate.current = &pausescreens[size_t(screen)];
    pausestate.current->init();
    return true;
}

void pausebenchstop()
{
    pausestate.screen = PAUSESCREEN_NONE;
    pausestate.current = &pausescreens[0];
    PAUSE_clear();
    PAUSE_resethooks();
    MENU_resethooks();
    benchpanelstop();
}

void frame(bool panel)
{
    if (panel)
        HUD_update();
    PAUSE_draw();
}

void pauseframe(benchmark::State& state, PAUSESCREEN screen, bool panel)
{
    if (!pausebenchstart(state, screen))
        return;
    for (auto _ : state) {
        frame(panel);
        benchmark::ClobberMemory();
    }
    double ns = benchminns([panel] { frame(panel); }, 200);
    state.counters["share_of_1ms_frame"] = ns / 1e6;
    pausebenchstop();
}

void BM_pause_mainlist(benchmark::State& state) { pauseframe(state, PAUSESCREEN_MAINLIST, false); }
BENCHMARK(BM_pause_mainlist)->Unit(benchmark::kMicrosecond);

void BM_pause_mainlist_and_hud(benchmark::State& state) { pauseframe(state, PAUSESCREEN_MAINLIST, true); }
BENCHMARK(BM_pause_mainlist_and_hud)->Unit(benchmark::kMicrosecond);

void BM_pause_leave_and_hud(benchmark::State& state) { pauseframe(state, PAUSESCREEN_LEAVEMATCH, true); }
BENCHMARK(BM_pause_leave_and_hud)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kova
