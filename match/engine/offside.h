// Offside: the rule judged when a pass is kicked and when a player takes the
// ball.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

// Judges a marked receiver as he takes the ball.
void PLAYER_checkoffsidereceive(MATCHPLAYER* player);

} // namespace kova
