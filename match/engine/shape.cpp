#include "match/engine/shape.h"

namespace kova {

// The team shape is not built yet: the tables keep their values and no
// restart is organised.
void TEAM_updatecrossdistances() { }
void TEAM_updatedistances(int32_t) { }
void TEAM_updatesupport(int32_t) { }
void TEAM_organiserestart(int32_t) { }
int32_t TEAM_gatherpoint(int32_t, SIMPOINT*) { return 0; }

// Marking is not built yet: nobody is assigned.
void TEAM_assignmarking(int32_t) { }

} // namespace kova
