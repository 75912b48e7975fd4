#include "match/engine/restart.h"

#include "match/engine/match.h"
#include "match/engine/player.h"

namespace kova {

// No restart state and no decision routine yet: play is never stopped.
RESTARTTABLE restarttable;
FOULRECORD foulrecord;

void REF_recordfoul(int32_t kind, MATCHPLAYER* culprit, MATCHPLAYER* victim, const SIMPOINT* spot)
{
    FOULRECORD& f = foulrecord;
    f.kind = kind;
    f.culprit = culprit;
    f.victim = victim;
    f.spot = {0, 0, 0};
    if (spot)
        f.spot = *spot;
    else if (victim)
        f.spot = victim->mover.pos;
    else if (culprit)
        f.spot = culprit->mover.pos;
    f.spot.y = 0;
    PLAYER_clamptopitch(&f.spot);
    // A penalty when the spot lies in the box the culprit's team defends.
    f.penalty = 0;
    if (culprit && culprit->team && MATCH_inpenaltybox(&f.spot)) {
        const bool minusend = f.spot.z < 0;
        f.penalty = (culprit->team->end == 0) == minusend;
    }
}

} // namespace kova
