#include "match/engine/comm.h"

#include "match/engine/eventlog.h"

namespace kova {

COMMSTATE commstate;

// The director is not built yet: nothing is said. A cue reports itself
// blocked, so no caller believes it was spoken.
void COMM_reset() { commstate = {}; }
void COMM_tick() { }
int32_t COMM_saycue(int32_t, MATCHPLAYER*) { return 1; }
int32_t COMM_saycueifquiet(int32_t, MATCHPLAYER*) { return 1; }
void COMM_onshotwide(MATCHPLAYER*, int32_t) { }
void COMM_onshotfinish() { }
// Stand-in until the commentary on receptions is built.
void COMM_onreceive(MATCHPLAYER*) { }
void COMM_onthrowin(MATCHPLAYER*) { }
void COMM_onshootout(MATCHPLAYER*) { }
void COMM_onkick(MATCHPLAYER*, int32_t) { }
void COMM_ontackle(MATCHPLAYER*, MATCHPLAYER*) { }
void COMM_ontacklewon(MATCHPLAYER*) { }
void COMM_onfoul(MATCHPLAYER*) { }

void COMM_onkickoff()
{
    commstate.passchain = 0;
    COMM_clearplayerlog();
}

} // namespace kova
