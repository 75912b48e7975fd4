// Set pieces: the aiming of dead-ball kicks, by a human in four stages or by
// the computer by timers and chance.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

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

void SETPIECE_start(MATCHPLAYER* taker);
// One step of the aiming: 1 when a result code is set in spresult.
int32_t SETPIECE_update(MATCHPLAYER* taker, int32_t limit);
void SETPIECE_handover(MATCHPLAYER* taker);
void SETPIECE_clear();
void SETPIECE_clearaim();
// Once a step, right after the pads are read.
void SETPIECE_moveaim();
void SETPIECE_defaultaim(MATCHPLAYER* taker);
void SETPIECE_aimarc(int32_t end, struct PADSLOT* slot);
void SETPIECE_turntaker(MATCHPLAYER* taker);
// Whether a taker stands at the step of his restart where he waits for his
// player's press (the walk-up and the others' places behind him).
bool SETPIECE_takerwaits(const MATCHPLAYER* p);

} // namespace kova
