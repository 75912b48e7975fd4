// Offside: the rule judged when a pass is kicked and when a player takes the
// ball.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

// How far the player stands beyond the defender, toward the goal he attacks;
// 0 in his own half or when not beyond.
int32_t PLAYER_offsidemargin(const MATCHPLAYER* player, const MATCHPLAYER* defender);
// Judges a pass as it is kicked.
void PLAYER_checkoffsidepass(MATCHPLAYER* kicker, const SIMVECTOR* vector);
// Judges a marked receiver as he takes the ball.
void PLAYER_checkoffsidereceive(MATCHPLAYER* player);

} // namespace kova
