// The commentary director: chooses what is said and speaks through the speech
// slots of the hook table. It never changes play.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

struct COMMSTATE {
    int32_t logmute; // while not 0 the player event log takes nothing
    int32_t passchain;
};

extern COMMSTATE commstate;

void COMM_reset();
void COMM_tick();
// 0 said, 1 or 2 blocked, 3 refused by the host.
int32_t COMM_saycue(int32_t cue, MATCHPLAYER* player);
int32_t COMM_saycueifquiet(int32_t cue, MATCHPLAYER* player);
void COMM_onshotwide(MATCHPLAYER* shooter, int32_t variant);
void COMM_onshotfinish();
void COMM_onreceive(MATCHPLAYER* player);
void COMM_onkickoff();
void COMM_onthrowin(MATCHPLAYER* thrower);
void COMM_onshootout(MATCHPLAYER* taker);
void COMM_onkick(MATCHPLAYER* kicker, int32_t kind);
void COMM_ontackle(MATCHPLAYER* tackler, MATCHPLAYER* carrier);
void COMM_ontacklewon(MATCHPLAYER* tackler);
void COMM_onfoul(MATCHPLAYER* culprit);

} // namespace kova
