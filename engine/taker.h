// Restart takers and walk-outs: the player states that walk a taker to the
// ball and kick when the referee lets play go on, the walk-out, the
// substitutes and the wall.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

// The next outfield player after him in his team's list, wrapping; the
// team's first player when there is none.
MATCHPLAYER* PLAYER_nextoutfield(MATCHPLAYER* player);
// The power of a computer's penalty from attribute byte 11.
int32_t TAKER_penaltypower(const MATCHPLAYER* player);
// Throw lengths by skill: at least 80, at most 1,280, 1,120 or 800.
int32_t TAKER_clampthrow(int32_t length, int32_t skill);
// The kick-off taker at a controller who waits for his button (the screen
// tells his player what to press), or null.
const MATCHPLAYER* TAKER_kickoffwaiting();

} // namespace kova
