#include "match/engine/anim.h"

namespace kova {

// The motion engine is not built yet: no motion plays and the clock stands.
void ANIM_init(const void*) { }
void ANIM_advanceclock(int32_t) { }

} // namespace kova
