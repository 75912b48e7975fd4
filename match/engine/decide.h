// Computer player decisions: passing, shooting, dribbling, support runs and
// the lane tests the team shape asks about.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

// The support run of a player between two opponents (either may be null).
void AI_supportposition(MATCHPLAYER* player, MATCHPLAYER* mate1, MATCHPLAYER* mate2, int32_t distance, SIMPOINT* out);
int32_t AI_isgoalpathclear(MATCHPLAYER* player);
int32_t AI_wingclear(MATCHPLAYER* player, SIMVECTOR* out);

} // namespace kova
