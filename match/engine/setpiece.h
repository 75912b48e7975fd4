// Set pieces: the aiming of dead-ball kicks.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct SETPIECEAIM {
    int32_t arcvariant;
    int32_t arcvariantcopy;
    int32_t cursorhidden;
    int32_t running;
    int32_t hopticks;
    int32_t hopelapsed;
    int32_t hopstepx, hopstepz;
    int32_t hop;
    SIMPOINT* cursor;
    SIMPOINT cursorpos;
    SIMPOINT arcpoints[3];
};

extern SETPIECEAIM setpieceaim;

// Once a step, right after the pads are read.
void SETPIECE_moveaim();
void SETPIECE_clear();

} // namespace kova
