// What the engine asks of the outside world: the host hook table, the pad
// callbacks and (in PITCH) the host data pointers. Every slot has a silent
// default, so a match runs with nothing bound. The table outlives matches:
// MATCH_init does not reset it.
#pragma once
#include <cstdint>

#include "services/sfxcode.h"

namespace kova {

// The presentation events the engine raises through slot 5 (and waits on
// through slot 6 where a restart step holds for the presentation). The
// director gives them their meaning; the engine only passes them.
enum PRESEVENT : int32_t {
    PRESEVENT_PLAYON = 0, // the referee lets play go on
    PRESEVENT_KICKOFF = 1, // waits
    PRESEVENT_GOAL = 2, // the restart after a goal; waits
    PRESEVENT_KEEPERBALL = 3, // both teams organise for a goalkeeper's restart
    PRESEVENT_FOULRESTART = 4, // waits
    PRESEVENT_FOUL = 5, // a foul without a card; waits
    PRESEVENT_CARD = 6, // a foul with a card; waits
    PRESEVENT_SENTOFF = 7, // a sent-off player leaves the line-up
    PRESEVENT_OFFSIDE = 8, // waits
    PRESEVENT_PERIODEND = 9, // also each practice attempt; waits
    PRESEVENT_TIMEUP = 10, // the clock ends a period
    PRESEVENT_SUBLEAVES = 11, // waits
    PRESEVENT_SUBMADE = 12,
    PRESEVENT_SUBENTERS = 13, // waits
    PRESEVENT_FRAME = 14, // the ball hits the goal frame
    PRESEVENT_PLACEBALL = 17, // the restart that places the ball; waits
    PRESEVENT_SETPIECE = 18,
    PRESEVENT_SETPIECEHANDOVER = 19, // handed over to its receiver
    PRESEVENT_SETPIECERECEIVER = 20, // the pad passes to a receiver near the aim
    PRESEVENT_TAKER = 21, // the ball is given to the set-piece taker
    PRESEVENT_NEXTATTEMPT = 22, // the next practice attempt; waits
    PRESEVENT_INJURY = 23,
    PRESEVENT_SETPIECESTEP = 24, // a later step of a set piece
    PRESEVENT_PENALTYTAKER = 25, // a penalty taker steps up
    PRESEVENT_CEREMONY = 26, // each step of the trophy ceremony
};

using HOOKEVENT = void (*)(PRESEVENT event);
using HOOKEVENTRUNNING = int32_t (*)(PRESEVENT event);
using HOOKEFFECT = void (*)(SFX effect);
using HOOKEFFECTVOLUME = void (*)(SFX effect, int32_t volume);
using HOOKCROWD = void (*)(int32_t cue);
using HOOKBOOK = void (*)(int32_t team, int32_t playerid, int32_t card);
using HOOKPLAYERQUESTION = int32_t (*)(int32_t team, int32_t player);
using HOOKSPARE = int32_t (*)(int32_t team, int32_t player);
using HOOKSUBOFF = void (*)(int32_t team, int32_t player);
using HOOKPICKBENCH = int32_t (*)(int32_t team, int32_t player);
using HOOKHEADING = int32_t (*)(int32_t heading);
using HOOKSAYCUE = int32_t (*)(int32_t team, int32_t player, int32_t cue, int32_t flag);
using HOOKSITUATION = void (*)(int32_t situation);
using HOOKSPEAK = void (*)();
using HOOKSAYSCORE = int32_t (*)(int32_t cue, int32_t first, int32_t second);
using HOOKSAYNUMBER = int32_t (*)(int32_t cue, int32_t number);
using HOOKSAYNAME = void (*)(int32_t team, int32_t player, int32_t flag);
using HOOKSAY3 = void (*)(int32_t a, int32_t b, int32_t c);

using PADBUTTONS = int32_t (*)(int32_t slot, int32_t steps);
using PADCLAIM = void (*)(int32_t slot);
using PADAXES = int32_t (*)(int32_t slot, int32_t* x, int32_t* z);

// 24 words: five data words, then nineteen function slots (5-23).
struct MATCHHOOKS {
    int32_t bouncehigh; // 0: bounce effect of a high flight
    int32_t bouncemiddle; // 1
    int32_t bouncelow; // 2
    int32_t spare; // 3
    int32_t defaultbench; // 4: 1 = default bench points, 0 = custom ones wait
    HOOKEVENT event; // 5
    HOOKEVENTRUNNING eventrunning; // 6
    HOOKEFFECT effect; // 7
    HOOKEFFECTVOLUME effectvolume; // 8
    HOOKCROWD crowd; // 9
    HOOKBOOK book; // 10
    HOOKPLAYERQUESTION barred; // 11
    HOOKSPARE sparequestion; // 12
    HOOKSUBOFF substitutedoff; // 13
    HOOKPLAYERQUESTION mayenter; // 14
    HOOKPICKBENCH pickbench; // 15
    HOOKHEADING cameraheading; // 16
    HOOKSAYCUE saycue; // 17
    HOOKSITUATION saysituation; // 18
    HOOKSPEAK speak; // 19
    HOOKSAYSCORE sayscore; // 20
    HOOKSAYNUMBER saynumber; // 21
    HOOKSAYNAME sayname; // 22
    HOOKSAY3 say3; // 23
};

struct PADHOOKS {
    PADBUTTONS buttons;
    PADCLAIM claim;
    PADAXES axes;
};

extern MATCHHOOKS matchhooks;
extern PADHOOKS padhooks;

// Each stores its non-null arguments; a null argument keeps that slot.
void MATCH_seteventhooks(HOOKEVENT start, HOOKEVENTRUNNING running);
void MATCH_setsoundhooks(HOOKEFFECT effect, HOOKEFFECTVOLUME effectvolume, HOOKCROWD crowd);
void MATCH_setdisciplinehooks(HOOKBOOK book, HOOKPLAYERQUESTION barred, HOOKSPARE spare);
void MATCH_setsubstitutionhooks(HOOKSUBOFF off, HOOKPLAYERQUESTION mayenter, HOOKPICKBENCH pick);
void MATCH_setballhook(HOOKHEADING heading);
void MATCH_setspeechhooks(HOOKSAYCUE saycue, HOOKSITUATION situation, HOOKSPEAK speak, HOOKSAYSCORE score,
                          HOOKSAYNUMBER number, HOOKSAYNAME name, HOOKSAY3 say3);
void MATCH_setpadbuttonshook(PADBUTTONS buttons);
void MATCH_setpadclaimhook(PADCLAIM claim);
void MATCH_setpadaxishook(PADAXES axes);

// Back to the silent defaults (a host that ends, and tests).
void MATCH_resethooks();

// Plays an effect at a point of the pitch: the point goes to effectpos first.
struct SIMPOINT;
void MATCH_playeffect(SFX effect, const SIMPOINT* at);

} // namespace kova
