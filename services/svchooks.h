// Calls of the game services into the layers above them (music, sound
// hardware, the match presentation's colour look-up and the front end's
// display items). The higher layers fill the slots at start-up; until then
// each slot acts as with no music, no sound card and no display items.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

struct SERVICEHOOKS {
    // Keeps streamed music playing; runs the system tasks.
    int32_t (*AUDIO_servicestream)();
    // The sound card id, negative when none is found.
    int32_t (*SNDdetectcard)();
    // Nearest colour value of three channels (kind 34: 6-bit, 36: 8-bit).
    uint32_t (*PAL_nearest)(const uint8_t* rgb, int32_t kind);
    // The front end's display items: advance, draw the changed ones.
    void (*FE_movesprites)();
    void (*FE_drawsprites)();
    // Discard waiting keys; the last value read.
    int32_t (*FE_flushkeys)();
    // Hidden page, the full-screen picture drawn opaquely, zones reset.
    void (*FE_showwindow)(SHAPE* picture);
    // Picture 0 of the current screen's art (its background), or null.
    SHAPE* (*FEART_background)();
};

extern SERVICEHOOKS servicehooks;

// Every slot back to its default.
void SVC_resethooks();

} // namespace kova
