// Team shape: distance tables, support positions, marking and the
// organisation of restarts.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

void TEAM_updatecrossdistances();
void TEAM_updatedistances(int32_t team);
void TEAM_updatesupport(int32_t team);
void TEAM_organiserestart(int32_t team);
// The point a team gathers at after the final whistle; 0 when it has none.
int32_t TEAM_gatherpoint(int32_t team, SIMPOINT* out);

void TEAM_assignmarking(int32_t team);

} // namespace kova
