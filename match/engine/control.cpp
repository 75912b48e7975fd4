#include "match/engine/control.h"

namespace kova {

// The button tables are not built yet: a human's buttons do nothing.
void PLAYER_readinput(MATCHPLAYER*) { }

} // namespace kova
