// Goalkeeper positioning and saves: the judgements the goalkeeper states share.
#pragma once
#include <cstdint>

namespace kova {

struct KEEPER {
    int32_t alert; // 0-3
    int32_t savetype;
    int32_t forcedtype;
    int32_t timetocross;
    int32_t penaltyguess;
    int32_t reach;
    int32_t farpost;
    int32_t lost[2];
};

extern KEEPER keeper;

// Reach and far-post distance by venue.
void KEEPER_reset();
// Called by the ball prediction after each run.
void KEEPER_alertlevel();
struct MATCHPLAYER;
// The goalkeeper's step, his default state and his human's buttons.
void KEEPER_update(MATCHPLAYER* keeper);
void KEEPER_choosedefaultstate(MATCHPLAYER* keeper);
void KEEPER_readinput(MATCHPLAYER* keeper);
// The keeper's controller goes to the team-mate nearest the set-piece aim.
void KEEPER_handback(MATCHPLAYER* keeper);
// Continues a save's get-up: 1 while still busy.
int32_t KEEPER_getupanim(MATCHPLAYER* keeper);

} // namespace kova
