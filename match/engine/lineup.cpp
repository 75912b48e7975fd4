#include "match/engine/lineup.h"

namespace kova {

LINEUP lineups[2];

// The line-up is not built yet: nobody is assigned and partners stay unset.
void LINEUP_init(int32_t) { }
void LINEUP_partners(int32_t) { }

int32_t LINEUP_currentof(int32_t team, int32_t player)
{
    if (team < 0 || team > 1 || player < 0 || player > 10)
        return 0;
    int32_t s = lineups[team].current[player];
    return s < 0 || s > 15 ? 0 : s;
}

} // namespace kova
