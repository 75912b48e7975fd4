#include "match/engine/celebrate.h"

// No ceremony is planned yet, so there is no path to clear.
void CEREMONY_reset() {}
