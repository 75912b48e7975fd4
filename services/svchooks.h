// Calls of the game services into the layers above them (music, sound
// hardware, the match presentation's colour look-up and the front end's
// display items). The higher layers fill the slots at start-up; until then
// each slot acts as with no music, no sound card and no display items.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

// Sound driver ids: 0 none, 1 Gravis UltraSound, 2 Windows Sound System,
// 3 Sound Blaster, 4 Sound Blaster Pro, 5 Sound Blaster 16, 6 Soundscape;
// negative when the probe finds no card.
using SNDCARD = int32_t;

struct SERVICEHOOKS {
    // Keeps streamed music playing; runs the system tasks.
    int32_t (*AUDIO_servicestream)();
    // The sound card id, negative when none is found.
    SNDCARD (*SNDdetectcard)();
    // Nearest colour value of three channels (kind 34: 6-bit, 36: 8-bit).
    // The match view fills it with its palette's look-up; until then the
    // screen's own nearest colour answers.
    uint32_t (*PAL_nearest)(const uint8_t* rgb, int32_t kind);
    // The front end's display items: advance, draw the changed ones.
    void (*FE_movesprites)();
    void (*FE_drawsprites)();
    // Discard waiting keys.
    void (*FE_flushkeys)();
    // Hidden page, the full-screen picture drawn opaquely, zones reset.
    void (*FE_showwindow)(SHAPE* picture);
    // Picture 0 of the current screen's art (its background), or null.
    SHAPE* (*FEART_background)();
};

extern SERVICEHOOKS servicehooks;

// Every slot back to its default.
void SVC_resethooks();

} // namespace kova
