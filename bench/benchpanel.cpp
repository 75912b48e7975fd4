#include "bench/benchpanel.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchmachine.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/zone.h"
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
bool benchpanelzones = false;
}

bool benchpanelstart(benchmark::State& state, bool zones)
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
    benchpanelzones = zones;
    if (zones)
        zoneinit([] {}, 64);
    hudpanel = {};
    ticks = 0;
    HUD_init();
    matchstats.score[0] = 1;
    matchclock.matchseconds = 1234;
    HUD_drawclock();
    return true;
}

void benchpanelstop()
{
    HUD_free();
    if (benchpanelzones)
        zonerelease();
    benchpanelzones = false;
    VIEWHOST_stop();
    LANG_free();
}

} // namespace kova
