// What the engine asks of the outside world: the host hook table, the pad
// callbacks and (in PITCH) the host data pointers. Every slot has a silent
// default, so a match runs with nothing bound. The table outlives matches:
// MATCH_init does not reset it.
#pragma once
#include <cstdint>

namespace kova {

using HOOKEVENT = void (*)(int32_t event);
using HOOKEVENTRUNNING = int32_t (*)(int32_t event);
using HOOKEFFECT = void (*)(int32_t effect);
using HOOKEFFECTVOLUME = void (*)(int32_t effect, int32_t volume);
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
void MATCH_playeffect(int32_t effect, const SIMPOINT* at);

} // namespace kova
