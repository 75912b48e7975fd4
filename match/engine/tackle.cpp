/*
 * Empties the shared dribble record, then draws a style from 0 to 3.
 */
#include "match/engine/tackle.h"

#include "match/engine/simmath.h"

namespace kova {

DRIBBLE dribble;

void PLAYER_clearreceiver()
{
    dribble = {};
    dribble.style = SIMMATH_random() & 3;
}

} // namespace kova
