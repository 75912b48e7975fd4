// Off the ball: holding, the team shape's attacking and defending routines,
// marking and closing down the ball owner.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

// 0 to 3: how close a marker stands to a player in this zone, for a mood.
int32_t PLAYER_zoneclass(const MATCHPLAYER* player, int32_t mood);
// His eagerness to tackle the owner.
int32_t PLAYER_eagerness(const MATCHPLAYER* player);
// A defender's depth limit on his target.
void PLAYER_holdline(MATCHPLAYER* player);
// An attacker's offside limit on his target.
void PLAYER_staysonside(MATCHPLAYER* player);
// The run of the attacking routine.
void PLAYER_attackingrun(MATCHPLAYER* player);

} // namespace kova
