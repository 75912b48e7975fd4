// The presentation director: turns the engine's presentation events into
// camera shots, panel messages, replays and highlights.
#pragma once

#include <array>
#include <cstdint>

#include "engine/hooks.h"
#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;
struct HILITESLOT;

struct PENDINGHIGHLIGHT {
    int32_t countdown; // simulation steps
    int32_t importance;
    int32_t frames;
};

struct DIRECTORSTATE {
    std::array<int32_t, 27> stamp;
    std::array<int32_t (*)(), 27> running;
    int32_t setpiecekind; // what camera mode 10 frames: 3 or a play state
    int32_t benchcamera;
    int32_t restorepending, restoresmooth, restoredelay;
    int32_t keepcamera;
    int32_t goalpending;
    int32_t goalheld;
    int32_t refreshpending;
    int32_t kickoffview;
    int32_t openingasked; // the last kick-off asked for the opening sequence
    int32_t setpiecepoint; // the set-piece point flag of camera modes 31 and 32
    int32_t replaystep;
    int32_t routinestep;
    int32_t endroutine;
    std::array<int32_t, 8> replaycameras;
    int32_t replaycamera;
    HILITESLOT* replaysource; // the goal's stored highlight, what the automatic replay plays
    int32_t replayskipped;
    int32_t goalstored;
    PENDINGHIGHLIGHT pending;
    int32_t ceremonystep, ceremonystamp;
    MATCHPLAYER* ceremonyplayer;
    SIMPOINT ceremonypoint;
    SIMPOINT scripteye;
    int32_t scriptfov, scriptsmooth, scriptspeed;
};

extern DIRECTORSTATE directorstate;

// The panel and the session loop, above this layer: bound by the session at
// start-up. Defaults: the panel posts nothing and is never busy; a scripted
// sequence reports ended (1) at once; the rest does nothing. The three words
// are the session loop's.
struct DIRECTORHOOKS {
    void (*HUD_post)(int32_t kind);
    void (*HUD_hide)();
    void (*HUD_restore)();
    void (*HUD_showscore)();
    void (*HUD_hidescore)();
    int32_t (*HUD_isbusy)();
    void (*MATCHLOOP_startsequence)();
    void (*MATCHLOOP_endsequence)();
    int32_t (*MATCHLOOP_sequenceended)(); // 0 running, 1 ended, 2 skipped
    void (*MATCHLOOP_requestfastmove)();
    void (*MATCHLOOP_applyfastmove)();
    void (*MATCHLOOP_skiphighlights)();
    void (*MATCHLOOP_openmenu)();
    void (*MATCHLOOP_quit)();
    void (*MATCHLOOP_releaseplayercontrol)(MATCHPLAYER* player);
    int32_t* replayrequest;
    int32_t* replayend; // 0 playing, 1 ended, 2 skipped
    int32_t* hotkeyslocked;
};

extern DIRECTORHOOKS DIRECTOR_hooks;

// The start and tick handlers of the 27 presentation events (none where an
// event has no handler).
using PRESEVENTFN = void (*)();
using PRESTICKFN = int32_t (*)();
extern const std::array<PRESEVENTFN, 27> PRESEVENTSTART;
extern const std::array<PRESTICKFN, 27> PRESEVENTTICK;

void DIRECTOR_resethooks();
// Forgets the routines' own words, as the program starts.
void DIRECTOR_reset();
// Hook slots 5 and 6 of the engine.
void DIRECTOR_raise(PRESEVENT event);
int32_t DIRECTOR_tick(PRESEVENT event);
int32_t DIRECTOR_runreplay();
// The saved replay the automatic replay plays: the block of the highlight
// stored at the goal; none (the ring) when no highlight was stored.
const uint8_t* DIRECTOR_replayblock();
void DIRECTOR_resethighlight();
// Once a simulation step: the pending highlight, and the handler the engine
// never asks after.
void DIRECTOR_tickhighlight();
void DIRECTOR_queuehighlight(int32_t countdown, int32_t importance, int32_t frames);

} // namespace kova
