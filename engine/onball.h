// On the ball: going for a loose ball, receiving, dribbling, knocking on,
// headers, the flick and charged kicks; and the tests they share.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

// The distance within which he takes or contests the ball.
int32_t PLAYER_reach(const MATCHPLAYER* player);
int32_t PLAYER_ischallenged(const MATCHPLAYER* player, const MATCHPLAYER* opponent);
// Where a player at 'position' running 'budget' units a tick meets a ball at
// 'ball' moving by 'velocity' (whole units, or 16.16 when longer than 4,096).
int32_t PLAYER_interceptpoint(const SIMPOINT* position, int32_t budget, const SIMPOINT* ball,
                              const SIMVECTOR* velocity, SIMPOINT* out);
int32_t PLAYER_shouldsprint(const MATCHPLAYER* player);
int32_t PLAYER_candivingheader(MATCHPLAYER* player);
int32_t PLAYER_canjumpheader(MATCHPLAYER* player);
int32_t PLAYER_playroutine(MATCHPLAYER* player);
int32_t PLAYER_playcommand(MATCHPLAYER* player);

} // namespace kova
