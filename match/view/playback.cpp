#include "match/view/playback.h"

#include "match/view/replay.h"

namespace kova {

// Stand-ins until the playback and the highlight store are built.
void REPLAY_stopplay(int32_t) { replaystate.playing = 0; }
void REPLAY_inithighlights() {}
void REPLAY_freehighlights() {}

} // namespace kova
