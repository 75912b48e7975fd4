// Animation sets and animation control: which motion a figure plays and how
// its events drive the engine.
#pragma once
#include <cstdint>

namespace kova {

struct MOVER;
struct MOSTATE;

struct ANIMCTRL {
    MOVER* mover;
    const void* set; // the current animation set
    int32_t event;
    int32_t ctrlflags;
    int32_t cues;
    MOSTATE* motions; // head of the figure's motion-state list
    const void* eventptr;
    int32_t eventtime;
    int32_t eventwait;
};

// The motion file the host hands over (or null: the layer loads its own).
void ANIM_init(const void* motiondata);
// The match step passes (elapsed x 100) >> 16.
void ANIM_advanceclock(int32_t amount);

} // namespace kova
