// The game program's start-up and its top-level state machine: the entry
// point's order of start-up and shutdown, the memory checks and the split
// of what is left between the sound banks and the speech cache, the
// graphics mode, the front end's resources loaded around every match and
// movie, the attract loop with its opening screen and demo matches, and the
// one road from any screen into a match and back.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

struct LEAGUE;

// ---- Start-up ----

// Set when memory is short: the match uses the small player art set.
extern int32_t SHELL_lowmemory;
// The 1,024-byte conventional block held from one mode set to the next.
extern void* SHELL_initgrf;

// What the two memory classes' largest gaps allow: the bytes missing in a
// class (0 when enough; the conventional check comes first), the low-memory
// flag, the sound-bank budget and the speech cache size.
struct SHELLMEMORY {
    int32_t conventionalmissing;
    int32_t extendedmissing;
    int32_t lowmemory;
    int32_t bankbudget;
    int32_t cachesize;
};
SHELLMEMORY SHELL_memorysplit(int64_t conventional, int64_t extended);

// The program's entry: never returns (it ends through the exit hook).
[[noreturn]] void SHELL_main(int argc, char** argv);
void SHELL_initsystem();
// What is wrong with "INSTALL.DAT" as the start-up check words it (the disc
// drive it names is none, missing or holds no game disc), or null when
// nothing is.
const char* SHELL_installproblem();
void SHELL_setgraphicsmode(int32_t bpp);
void SHELL_initgraphics(int32_t width, int32_t height, int32_t bpp);
[[noreturn]] void SHELL_showversion();
// What a quit writes before the exit list (the trade sets' index), for a
// program that a signal ends while the shell runs.
void SHELL_signalleave();

// Fill the lower layers' hooks with the front end's and the shell's
// routines (the program does it once before start-up).
void SHELL_installhooks();

// ---- The shell ----

// The shell's states (SHELLSTATE).
enum SHELLSTATE : int32_t {
    SHELL_MAINMENU = 0,
    SHELL_OPTIONS = 1,
    SHELL_UNUSED = 2,
    SHELL_NETWORK = 3,
    SHELL_MODEM = 4,
    SHELL_LEAVE = 5,
    SHELL_FRIENDLY = 6,
    SHELL_SEASON = 7,
    SHELL_TOURNAMENT = 8,
    SHELL_PLAYOFF = 9,
    SHELL_PRACTICE = 10,
    SHELL_LOADED = 11,
    SHELL_ATTRACT = 12,
    SHELL_TRANSFERS = 13,
    SHELL_INTROMOVIE = 14,
};

extern int32_t SHELL_quitrequest;
extern int32_t SHELL_resumetype; // -1 none, 1 season, 2 tournament, 3 play-off
extern int32_t SHELL_fadepending;
extern int32_t SHELL_attractcount;

// The front end's resources (null while not loaded).
extern const void* SHELL_font_begoth16;
extern const void* SHELL_font_begoth13;
extern const void* SHELL_font_begoth11;
extern const void* SHELL_font_begoth9;
extern const void* SHELL_font_helv12;
extern const void* SHELL_font_broadb13;
extern void* SHELL_mousefile;
extern int32_t SHELL_mouselength;
extern void* SHELL_localmouse;
extern SHAPE* SHELL_cursorshape;

void SHELL_run();
void SHELL_playmatch();
void SHELL_loadfrontend(int32_t first, int32_t menumode);
void SHELL_freefrontend();
void SHELL_resetmouse();
int32_t SHELL_openingscreen();
void SHELL_attractloop();

// The state the shell dispatches after the overrides (resume type, then
// quit request), and one state's entry with the state it leads to.
int32_t SHELL_nextstate(int32_t state);
int32_t SHELL_dispatch(int32_t state);
// The friendly chain (state 6).
void SHELL_friendlychain();
// The state loop from a first state until state 5 is reached.
void SHELL_runstates(int32_t state);
// The clips before a demo match: 1, 0 and 6 on every fourth demo, else one
// random clip of category 1 and one of category 2.
void SHELL_queuedemoclips();

// The screens and mode controllers the shell and the attract loop call,
// the match, and the competitions' calls (a layer beside this one: the
// program fills those slots). By default the front end's own screens (or
// their stand-ins until they are built) and, for the competitions, answers
// as with no competition; tests replace any of them.
struct SHELLHOOKS {
    int32_t (*MAINMENU_run)();
    void (*OPTIONS_screen)();
    int32_t (*NET_mainscreen)();
    int32_t (*MODEM_connectmenu)();
    int32_t (*TEAMSEL_friendly)(int32_t mode);
    int32_t (*CUSTOM_builder)(int32_t isnew);
    void (*TEAMSEL_runpractice)();
    int32_t (*TRADESCREEN_run)(int32_t mode);
    void (*SHELL_playmatch)();
    int32_t (*SHELL_openingscreen)();
    void (*SHELL_attractloop)();
    void (*PREMATCH_loadingscreen)(int32_t mode);
    void (*INTRO_loadnamebank)(int32_t which);
    void (*MATCHLOOP_play)();
    // The movie queue's player (2: a key stopped it).
    int32_t (*MOVIE_playqueued)();
    // The shell as the entry point runs it.
    void (*SHELL_run)();
    // Competitions. Defaults: the mode controllers clear the resume type and
    // return 0; no blocks; standings cleared; the clock's month (0-11); the
    // final (3); no saved game loaded (-1) unless a loader is injected.
    int32_t (*SEASON_run)();
    int32_t (*TOURN_run)();
    int32_t (*PLAYOFF_run)();
    void (*LEAGUE_alloc)();
    void (*LEAGUE_free)();
    void (*LEAGUE_markunavailable)(LEAGUE* league, int32_t home, int32_t away);
    void (*SEASON_setmatchstandings)(LEAGUE* league, int32_t home, int32_t away, int32_t groupmode);
    int32_t (*SEASON_currentmonth)();
    int32_t (*PLAYOFF_currentround)();
    int32_t (*TOURN_loadsavedgame)(int32_t filter);
    // A start-up or shutdown step about to run, by its name. Default: none.
    void (*trace)(const char* step);
};
extern SHELLHOOKS shellhooks;
void SHELL_resethooks();

// Forget the shell's state without freeing (tests).
void SHELL_reset();

// ---- Stand-ins of the front-end screens still to be built ----
// (frontend/shellstandins.cpp, one to be deleted as each screen lands.)
// Each screen returns at once to the main menu; the other calls answer as
// a bare database would.

extern int32_t TRADESCREEN_competition;
int32_t TEAMSEL_friendly(int32_t mode);
void TEAMSEL_runpractice();
int32_t TEAMSEL_leaguebadge(int32_t league);
int32_t CUSTOM_builder(int32_t isnew);
int32_t NET_mainscreen();
int32_t MODEM_connectmenu();
int32_t TRADESCREEN_run(int32_t mode);
int32_t TRADESCREEN_loadsets();
void TRADESCREEN_saveindex();
// The competitions' defaults of the hook table.
extern const SHELLHOOKS SHELL_standinhooks;

} // namespace kova
