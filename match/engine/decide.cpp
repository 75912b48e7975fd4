#include "match/engine/decide.h"

#include "match/engine/match.h"

namespace kova {

// The decisions are not built yet: a supporter stays where he is and no lane
// is ever clear.
void AI_supportposition(MATCHPLAYER* player, MATCHPLAYER*, MATCHPLAYER*, int32_t, SIMPOINT* out)
{
    *out = player->mover.pos;
}

int32_t AI_isgoalpathclear(MATCHPLAYER*) { return 0; }

int32_t AI_wingclear(MATCHPLAYER*, SIMVECTOR*) { return 0; }

} // namespace kova
