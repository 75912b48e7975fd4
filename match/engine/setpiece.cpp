#include "match/engine/setpiece.h"

#include "match/engine/match.h"

namespace kova {

SETPIECEAIM setpieceaim;

// The aiming is not built yet: no aim pad moves the aim point.
void SETPIECE_moveaim() { }

void SETPIECE_clear()
{
    setpieceaim.cursor = nullptr;
    matchstate.aimmode = 0;
    matchstate.aimpad = nullptr;
    matchstate.flags &= ~MS::setpiece;
}

// Stand-in until the set-piece aiming is built.
void SETPIECE_start(MATCHPLAYER* taker)
{
    matchstate.sptaker = taker;
    matchstate.spstage = 0;
    matchstate.spresult = 0;
}

// Stand-in until the set-piece aiming is built.
int32_t SETPIECE_update(MATCHPLAYER* taker, int32_t limit)
{
    if (!taker || taker->stateticks < limit)
        return 0;
    matchstate.spresult = 0;
    return 1;
}

} // namespace kova
