// Squads and the team update: linking the records, preparing a team for the
// match and each period, the team's mood and the per-step team update.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHTEAM;
struct MATCHPLAYER;

void TEAM_initsquads();
void TEAM_setup(int32_t team, int32_t count);
void TEAM_reset(int32_t team, int32_t end, int32_t spotkind);
void TEAM_updatemood(int32_t team);
void TEAM_update(int32_t team);
void TEAM_loadattributes(int32_t team);
void TEAM_setformation(int32_t team, int32_t formation);
void TEAM_setmood(int32_t team, int32_t mood);
// Over the first 'count' players: a deferred state change, restart set-up mode.
int32_t TEAM_hasdeferred(int32_t team);
int32_t TEAM_insetup(int32_t team);
void TEAM_setsetup(int32_t team, int32_t b);

// 1 when the player's team has a human whose pad is of an assisted class.
int32_t TEAM_haslowassistpad(const MATCHPLAYER* player);

} // namespace kova
