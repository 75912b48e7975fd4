// Ball placement and launching: kicks become 16.16 velocities with a flight
// time, and the prediction runs the ball forward with the same integration to
// find its landing, header and chest points and the crossings near the goals.
#pragma once
#include <cstdint>

#include "engine/ball.h"

namespace kova {

void BALL_kick(MATCHPLAYER* player, const KICKVECTOR* vector, int32_t height, int32_t low, int32_t kind);
void BALL_launch(const KICKVECTOR* vector, int32_t height, int32_t low, int32_t kind);
void BALL_deflect(MATCHPLAYER* player, int32_t heading, int32_t speed);
void BALL_restartspot(int32_t kind);
void BALL_predict();
void BALL_predictat(int32_t n, SIMPOINT* out);
void BALL_predictfor(const MATCHPLAYER* player);

} // namespace kova
