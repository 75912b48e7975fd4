#include "match/engine/celebrate.h"

namespace kova {

// No ceremony is planned yet, so there is no path to clear.
void CEREMONY_reset() { }

} // namespace kova
