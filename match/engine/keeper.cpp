#include "match/engine/keeper.h"

#include "match/engine/match.h"

namespace kova {

KEEPER keeper;

void KEEPER_reset()
{
    bool indoor = pitch.venue == VENUE_INDOOR;
    keeper.reach = indoor ? 144 : 256;
    keeper.farpost = indoor ? 48 : 384;
}

// The goalkeeper's judgement is not built yet: the alert level stays.
void KEEPER_alertlevel() { }

} // namespace kova
