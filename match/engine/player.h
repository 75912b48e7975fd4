// The player state machine: placing players and running their states.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

// At the point, or (point null) at his formation spot of the given kind.
void PLAYER_place(MATCHPLAYER* player, const SIMPOINT* point, int32_t spotkind);
void PLAYER_clamptopitch(SIMPOINT* point);

} // namespace kova
