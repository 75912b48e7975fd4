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
struct MATCHPLAYER;
// Stand-in until the set-piece aiming is built: the taker waits out the limit,
// then plays with result code 0.
void SETPIECE_start(MATCHPLAYER* taker);
int32_t SETPIECE_update(MATCHPLAYER* taker, int32_t limit);

} // namespace kova
