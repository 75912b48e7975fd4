// Replay playback and the highlight store: plays the recorder's ring or a
// saved replay frame by frame in either direction, keeps three highlight
// slots with the line-ups of their moment, and draws the replay's marks.
#pragma once

#include <array>
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct REPFRAME;
struct MATCHPLAYER;
struct BONEPOSE;

// The line-ups of a highlight's moment (112 bytes).
struct HIDEF {
    std::array<std::array<int32_t, 11>, 2> ids; // database ids, team order
    std::array<std::array<uint8_t, 11>, 2> keeper; // 1 for the goalkeeper
    std::array<uint8_t, 2> counts;
};
static_assert(sizeof(HIDEF) == 112);

struct HILITESLOT {
    uint8_t* block; // a saved replay, "HILITE"
    HIDEF* definition; // "HI_DEF"
    int32_t size;
    int32_t importance; // 0: empty, else 1-6
};

struct PLAYBACKSTATE {
    const uint8_t** recordindex; // the playback's records, oldest first; 0: none runs
    int32_t playposition; // 0 (oldest) to playcount (newest)
    int32_t owner; // -1: the session or the director
    const SIMPOINT* savedfocus;
    SIMPOINT focuspoint; // where the engine's focus points during a playback
    int32_t highlightsready;
    int32_t overlay; // 0 none, 1 replay icons, 2 highlights caption
    int32_t instant;
    uint32_t blinkdeadline;
    int32_t blinkon;
    std::array<HILITESLOT, 3> slots;
};

extern PLAYBACKSTATE playbackstate;

int32_t REPLAY_startplay(const uint8_t* saved, int32_t owner);
int32_t REPLAY_stopplay(int32_t owner);
int32_t REPLAY_stepback(int32_t n);
int32_t REPLAY_stepforward(int32_t n);
void REPLAY_applydelta(REPFRAME* frame, const uint8_t* record, int32_t forwards);
int32_t REPLAY_isplaying();
// Forgets the playback's work frame, as the program starts (frees nothing).
void REPLAY_resetplayback();
void REPLAY_updatefocus();
void REPLAY_inithighlights();
void REPLAY_clearhighlights();
void REPLAY_freehighlights();
HILITESLOT* REPLAY_storehighlight(int32_t importance, int32_t frames, int32_t unused);
void REPLAY_setoverlay(int32_t mode);
void REPLAY_drawoverlay();
// The clock the overlay's mark blinks on, in timer ticks. Default: the
// timer's; the session binds its own (a host's virtual clock).
extern uint32_t (*REPLAY_clock)();
// n >= 0 plays highlight slot n (an empty one: the ring's last 150 steps);
// n < 0 stops it.
void REPLAY_playhighlight(int32_t n);
// The work frame into the render positions and headings.
void REPLAY_unpackframe();
// Record i's pose (0-10 team 0, 11-21 team 1, 22 the referee): from the
// work frame while a playback runs, else from the live motions; 0 when the
// live figure has none.
int32_t REPLAY_getpose(int32_t i, const MATCHPLAYER* player, BONEPOSE* pose);

} // namespace kova
