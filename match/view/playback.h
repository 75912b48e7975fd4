// Replay playback and the highlight store.
#pragma once

#include <cstdint>

namespace kova {

void REPLAY_stopplay(int32_t owner);
void REPLAY_inithighlights();
void REPLAY_freehighlights();

} // namespace kova
