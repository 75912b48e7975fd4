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

} // namespace kova
