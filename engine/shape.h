// Team shape: distance tables, support positions, the choice between attack
// and defence, support roles, marking, line coverage and the counts around
// the ball; and the organisation of every restart and ceremony.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;
struct MATCHTEAM;

void TEAM_updatecrossdistances();
// The heading from the team's player i to the other team's player j as of
// the last refresh of their row (kept once worked out).
int32_t TEAM_crossangle(MATCHTEAM* team, int32_t i, int32_t j);
void TEAM_updatedistances(int32_t team);
void TEAM_updatesupport(int32_t team);
// 1 attack, 0 defence.
int32_t TEAM_choosetactics(int32_t team);
void TEAM_attacksupport(int32_t team);
void TEAM_assignmarking(int32_t team);
void TEAM_checklines(int32_t team);
void TEAM_countaroundball(int32_t team);
void TEAM_clearmarking(int32_t team);
void PLAYER_dropmarking(MATCHPLAYER* player);
MATCHPLAYER* TEAM_nearestinbox(const MATCHPLAYER* player, int32_t x1, int32_t x2, int32_t z1, int32_t z2, int32_t limit,
                               int32_t slot);
// TEAM_nearestinbox(player, -halfwidth, x, z1, z2, limit, NOSLOT) and
// (player, x, halfwidth, ...) in one pass over the opponents.
void TEAM_nearestbeside(const MATCHPLAYER* player, int32_t x, int32_t z1, int32_t z2, int32_t limit, MATCHPLAYER** left,
                        MATCHPLAYER** right);

// Restarts and ceremonies.
void TEAM_organiserestart(int32_t team);
void TEAM_placeatspots(int32_t team, int32_t spotkind);
void TEAM_setallstates(int32_t team, int32_t state, int32_t skipstate, int32_t skipslot);
void TEAM_setanimation(int32_t team, int32_t keeperset, int32_t outfieldset);
int32_t TEAM_haskeeper(int32_t team);
void TEAM_buildwall(int32_t team);
int32_t TEAM_attackerat(int32_t z);
// The point a team gathers at after the final whistle; 0 when it has none.
int32_t TEAM_gatherpoint(int32_t team, SIMPOINT* out);

} // namespace kova
