// The match session: hosts one match from the shell's hand-over to the final
// whistle or an early exit. Binds the engine's host hooks, loads the match
// art, starts the match graphics, turns the 100 Hz timer into 30 steps a
// second, runs the periods with their highlights and owns the in-match mode
// machine and the exit states.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "engine/hooks.h"

namespace kova {

struct MATCHPLAYER;

// Modes of the mode machine.
enum : int32_t {
    MATCHLOOP_PLAY = 0,
    MATCHLOOP_MENU = 1,
    MATCHLOOP_HIGHLIGHTS = 2,
    MATCHLOOP_REPLAY = 3,
    MATCHLOOP_SEQUENCE = 4,
};

// Exit states.
enum : int32_t {
    EXIT_RUNNING = 0,
    EXIT_PERIODOVER = 1, // the match goes on
    EXIT_DECIDED = 2, // no further period
    EXIT_DRILLOVER = 3,
    EXIT_LEAVE = 4,
    EXIT_AGAIN = 6, // play the match again
};

// The loop state, one record of signed words. pendingticks is written by the
// timer callback and the main loop at once: an atomic.
struct MATCHLOOP {
    int32_t pitchpoints[4][4][3]; // venue type, point, x y z
    std::atomic<int32_t> pendingticks;
    int32_t tickfraction; // 0-99, the timer callback's alone
    int32_t drilltype, drillvariant;
    int32_t replayend; // 0 running or none, 1 ended, 2 skipped by the menu key
    int32_t replayrequest;
    int32_t hotkeyslocked;
    int32_t highlightsallowed;
    int32_t sequencerequest;
    int32_t sequencestate; // 0 running, 1 ended, 2 skipped
    int32_t fastmoverequest;
    int32_t frameelapsed; // timer ticks since the previous frame
    int32_t exitstate;
    int32_t ticksleft, ticksthisrun;
    int32_t mode, syncedmode;
    int32_t period; // periods started so far, 0-5
};

// One period of the match: kind 0 first half, 1 second half, 2 half of extra
// time, 3 shoot-out; length in seconds of play; team 0's attack side; the
// team that kicks off.
struct PERIODREC {
    int32_t kind, length, side, kickoff;
};

extern MATCHLOOP matchloop;
extern std::array<PERIODREC, 5> MATCHLOOP_periods;
extern int32_t MATCHLOOP_matchactive;
// Six host data words for MATCH_setobjects: the five formation tables, the
// motion data.
extern std::array<const void*, 6> MATCHLOOP_hostdata;

// Beside the loop record.
struct MATCHLOOPAUX {
    int32_t highlightslot; // 0-2
    int32_t floodlights;
    int32_t highlightcameracount; // 3 indoors, 6 outdoors
    int32_t highlightcamera;
    std::array<int32_t, 4> keylatch; // T, Y, =, -
    void* formationarchive;
    int32_t seed; // the seed of the next (or running) play
    int32_t firsttime;
};
extern MATCHLOOPAUX matchloopaux;

// The half length in minutes of a match-length setting (option 14): 0-6 give
// 2, 4, 6, 8, 10, 20, 45; others 2.
int32_t MATCHLOOP_halfminutes(int32_t setting);
// The period table for a half length of m minutes and the two draws of the
// match generator (a = bit 0 of the first, b = 1 - bit 0 of the second).
void MATCHLOOP_buildperiods(int32_t m, int32_t draw1, int32_t draw2);

// The calls of the session modules beside the loop (controllers, menu, panel)
// and of the front end above it. Defaults: the session modules; the front
// end's answer context 0, floodlights off and keep no notice. Tests and
// hosts may replace any entry.
struct MATCHLOOPCALLS {
    // The link's backlog test (default: the link's own).
    int32_t (*LINK_isbacklogged)();
    // Controllers and the input exchange.
    void (*CONTROLS_read)();
    void (*CONTROLS_initmachine)();
    void (*CONTROLS_assign)();
    void (*CONTROLS_recentremouse)();
    int32_t (*INPUT_poll)(); // 1, or -1 when no input frame waits
    int32_t (*INPUT_testmenukey)(int32_t command, int32_t* device);
    int32_t (*INPUT_anyinput)();
    void (*INPUT_setmenukeys)(int32_t n);
    PADBUTTONS INPUT_padbuttons;
    PADCLAIM INPUT_claimslot;
    // The in-match menu.
    void (*PAUSE_usealtkeys)();
    void (*PAUSE_openpractice)(int32_t machine);
    void (*PAUSE_opencontrollers)(int32_t machine);
    void (*PAUSE_tick)();
    int32_t (*PAUSE_isopen)();
    int32_t (*PAUSE_isstartmenu)();
    int32_t (*PAUSE_checkowner)();
    int32_t (*PAUSE_openmain)(int32_t machine);
    int32_t (*PAUSE_hotkey)(int32_t kind, int32_t machine);
    void (*PAUSE_openend)(int32_t machine);
    void (*PAUSE_reset)();
    void (*PAUSE_freeslot)(int32_t id);
    void (*PAUSE_init)();
    void (*PAUSE_remapart)();
    void (*PAUSE_shutdown)();
    void (*PAUSE_draw)();
    // The panel.
    void (*HUD_init)();
    void (*HUD_free)();
    void (*HUD_reset)();
    void (*HUD_hide)();
    void (*HUD_restore)();
    void (*HUD_update)();
    // The menu kit's centred text.
    void (*MENU_printcentre)(int32_t y, const char* text, int32_t width);
    // The front end, above this layer.
    int32_t (*INTRO_getcontext)();
    int32_t (*INTRO_floodlights)();
    void (*SHELL_setnotice)(int32_t notice); // the main menu's pending notice
    // The clock: the timer callback slot and the tick counter. Defaults: the
    // library timer (addtimer, deltimer) and its ticks; a host's virtual
    // clock replaces all three.
    void (*addtimer)(void (*function)());
    void (*deltimer)(void (*function)());
    uint32_t (*now)();
    // After every step the loop ran (a host's digest log). Default: nothing.
    void (*stepdone)();
};
extern MATCHLOOPCALLS MATCHLOOP_calls;
void MATCHLOOP_resetcalls();
// Fill the hooks that lower layers hold for the session (engine pads,
// director, view, audio, options) and the session modules' hooks into the
// loop with the loop's and the session modules' routines.
void MATCHLOOP_installhooks();
// The loop's state back to a fresh program's (tests).
void MATCHLOOP_reset();

void MATCHLOOP_play();
void MATCHLOOP_timer();
void MATCHLOOP_runperiod();
void MATCHLOOP_runticks();
int32_t MATCHLOOP_mode(int32_t mode);
uint32_t MATCHLOOP_elapsed(int32_t slot);
// The session's clock in timer ticks: MATCHLOOP_calls.now, the timer's
// ticks before the calls are bound. The panel, the menus and the replay
// overlay animate on it, so that a match played on a host's virtual clock
// draws the same frames when it is played back.
uint32_t MATCHLOOP_now();
void MATCHLOOP_quit();
void MATCHLOOP_restart();
int32_t MATCHLOOP_openmenu();
void MATCHLOOP_jumptoperiod(int32_t n);
void MATCHLOOP_setlength();
void MATCHLOOP_skiphighlights();
void MATCHLOOP_startsequence();
void MATCHLOOP_endsequence();
int32_t MATCHLOOP_sequenceended();
void MATCHLOOP_requestfastmove();
void MATCHLOOP_applyfastmove();
int32_t MATCHLOOP_isactive();
void MATCHLOOP_releaseplayercontrol(MATCHPLAYER* player);
void MATCHLOOP_chooseart();
void MATCHLOOP_startgraphics();
void MATCHLOOP_refreshgraphics();
void MATCHLOOP_loadformations(int32_t load);
void MATCHLOOP_functionkeys();
void MATCHLOOP_runhighlights();
void MATCHLOOP_runhighlightticks();

} // namespace kova
