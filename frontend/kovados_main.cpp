// The game program. DOS starts it from the game directory on drive C:; the
// machine stand-in is set up first (memory, devices, interrupts), then the
// game's own entry runs and ends the program through its exit hook.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "competition/booking.h"
#include "competition/league.h"
#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/tourn.h"
#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "frontend/shell.h"
#include "lib/sys/mouse.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/linmem.h"
#include "platform/shutdown.h"
#include "platform/soundcard.h"
#include "platform/video.h"

namespace {

// KOVA_MEMORY=EXTENDED,CONVENTIONAL: the machine's memory in bytes (the
// extender's heap and the conventional memory DOS leaves free), smaller
// than the defaults to try the start-up checks.
void kovadosmemory()
{
    const char* v = std::getenv("KOVA_MEMORY");
    if (!v || !*v)
        return;
    char* end = nullptr;
    unsigned long long extended = std::strtoull(v, &end, 10);
    unsigned long long conventional = 600ull << 10;
    if (end && *end == ',')
        conventional = std::strtoull(end + 1, &end, 10);
    if (!end || *end != 0 || extended == 0 || conventional == 0 || conventional > (640ull << 10)) {
        std::fprintf(stderr, "KOVA_MEMORY: EXTENDED,CONVENTIONAL in bytes (conventional at most 655360)\n");
        std::exit(2);
    }
    kova::platform_setmemory(size_t(extended), size_t(conventional));
}

} // namespace

int main(int argc, char** argv)
{
    // The machine's threads end before the program's statics go, however it ends.
    kova::platform_guardexit();
    kovadosmemory();
    kova::video_framecount(); // the video card exists before any thread looks at it
    kova::input_attach();
    kova::input_setpointquery(kova::FE_pointquery);
    kova::soundcard_attach();
    kova::platform_startinterrupts();
    kova::soundcard_start();
    kova::SHELL_installhooks();
    // The season mode and the league blocks it plays on.
    kova::shellhooks.LEAGUE_alloc = kova::LEAGUE_alloc;
    kova::shellhooks.LEAGUE_free = kova::LEAGUE_free;
    kova::shellhooks.LEAGUE_markunavailable = kova::LEAGUE_markunavailable;
    kova::shellhooks.SEASON_run = kova::SEASON_run;
    kova::shellhooks.SEASON_setmatchstandings = kova::SEASON_setmatchstandings;
    kova::shellhooks.SEASON_currentmonth = kova::SEASON_currentmonth;
    kova::shellhooks.TOURN_run = kova::TOURN_run;
    // A match left before its end is not recorded by any competition.
    kova::bookinghooks.playedtoend = kova::SEASON_matchplayedtoend;
    kova::shellhooks.PLAYOFF_run = kova::PLAYOFF_run;
    // Saved games, the tournament's groups and the play-off's bracket.
    kova::TOURN_installhooks();
    kova::PLAYOFF_installhooks();
    kova::fehooks.SAVE_load = kova::SAVE_load;
    kova::fehooks.SAVE_close = kova::SAVE_close;
    kova::fehooks.SAVE_damaged = kova::SAVE_damaged;
    kova::shellhooks.TOURN_loadsavedgame = kova::TOURN_loadsavedgame;
    kova::shellhooks.PLAYOFF_currentround = kova::PLAYOFF_currentround;
    kova::SHELL_main(argc, argv);
}
