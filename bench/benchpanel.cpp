/*
 * Builds and tears down the scene the panel benchmarks draw in: the disc's machine, then language,
 * options, match frame, optional zones and panel. A file-level flag carries the zone choice from
 * start to stop, so each successful start needs its own stop.
 */
#include "bench/benchpanel.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchmachine.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/zone.h"
#include "lib/sys/timer.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/hud.h"
#include "services/lang.h"
#include "services/options.h"
#include "testkit/view/viewhost.h"

namespace kova {

namespace {
bool benchpanelzones = false;
}

bool benchdiscstart(benchmark::State& state)
{
    const char* env = std::getenv("KOVA_DISC");
    std::string disc = env ? env : "disc";
    // Tested before benchmachine, so a missing disc skips the benchmark without resetting the
    // current machine.
    if (!std::filesystem::exists(std::filesystem::path(disc) / "gameart")) {
        state.SkipWithError("no synthetic disc (KOVA_DISC)");
        return false;
    }
    benchmachine();
    initgraphics(640, 480, 8);
    inittextman();
    if (!VIEWHOST_disc(disc)) {
        state.SkipWithError("the disc does not start");
        return false;
    }
    return true;
}

bool benchpanelstart(benchmark::State& state, bool zones)
{
    // On false nothing below has run, so there is no panel or match frame to stop.
    if (!benchdiscstart(state))
        return false;
    hudpanel = {}; // the last machine's panel: the options below redraw it
    LANG_init(0);
    OPTIONS_reset();
    OPTIONS_setraw(6, 1);
    VIEWSETUP s;
    VIEWHOST_start(s);
    VIEWHOST_frame(1);
    benchpanelzones = zones;
    if (zones)
        zoneinit([] {}, 64);
    ticks = 0;
    HUD_init();
    matchstats.score[0] = 1;
    matchclock.matchseconds = 1234;
    HUD_drawclock();
    return true;
}

void benchpanelstop()
{
    // Undoes benchpanelstart in reverse order, releasing zones only if that start made them.
    HUD_free();
    if (benchpanelzones)
        zonerelease();
    benchpanelzones = false;
    VIEWHOST_stop();
    LANG_free();
}

} // namespace kova
