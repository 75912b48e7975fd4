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

} // namespace kova
