// Referee and match clock: the referee's mover, the clock, the ends of periods
// and the restart machine's state.
#pragma once
#include <cstdint>

#include "match/engine/anim.h"
#include "match/engine/move.h"

namespace kova {

using RESTARTHANDLER = void (*)();

struct REFEREE {
    RESTARTHANDLER handler;
    int32_t state; // 0-12; 0: play is on
    int32_t step;
    int32_t substep;
    int32_t eventno;
    int32_t ticks;
    ANIMCTRL anim;
    MOVER mover;
};

extern REFEREE referee;

void REF_init();
void REF_initperiod(int32_t kind);
void REF_update();

} // namespace kova
