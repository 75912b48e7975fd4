#include "match/engine/offside.h"

namespace kova {

// The offside rule is not built yet: nobody is ever offside.
void PLAYER_checkoffsidereceive(MATCHPLAYER*) { }

} // namespace kova
