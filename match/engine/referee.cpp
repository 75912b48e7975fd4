#include "match/engine/referee.h"

namespace kova {

REFEREE referee;

// The referee is not built yet: the clock stands and no decision is taken.
void REF_init() { }
void REF_initperiod(int32_t) { }
void REF_update() { }

} // namespace kova
