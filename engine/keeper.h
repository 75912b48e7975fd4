// Goalkeeper positioning and saves: the judgements the goalkeeper states share.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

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
    // Per team: ticks the human keeper's buttons stay unread after a save,
    // the distance walked with the ball in hand and where it is measured from.
    int32_t inputlock[2];
    int32_t walked[2];
    SIMPOINT walkfrom[2];
};

extern KEEPER keeper;

// A save type's animation set, save kind and state.
struct SAVETYPE {
    int16_t set;
    int8_t kind;
    int8_t state;
};
extern const SAVETYPE KEEPER_savetypes[16];

struct MATCHPLAYER;
struct SIMVECTOR;

// The module's own state as the program starts (KEEPER_reset readies a match).
void KEEPER_resetstate();
// Reach and far-post distance by venue.
void KEEPER_reset();
// Called by the ball prediction after each run.
void KEEPER_alertlevel();
int32_t KEEPER_rushout(MATCHPLAYER* keeper);
int32_t KEEPER_closedown(MATCHPLAYER* keeper);
int32_t KEEPER_isbackpass(const MATCHPLAYER* keeper);
void KEEPER_choosesave(MATCHPLAYER* keeper);
void KEEPER_savestate(MATCHPLAYER* keeper, int32_t type);
int32_t KEEPER_reachtime(const MATCHPLAYER* keeper, int32_t type);
int32_t KEEPER_inputsavetype(const MATCHPLAYER* keeper);
int32_t KEEPER_randomsavetype();
// The save type of a crossing at (dx from the keeper, height), both 16.16,
// for a keeper at x, z; the mirror of the side follows the end he guards.
int32_t KEEPER_classify(int32_t keeperx, int32_t keeperz, int32_t crossx, int32_t crossy);
// The save animation of a type for a keeper at this depth.
int32_t KEEPER_saveset(int32_t type, int32_t keeperz);

// The goalkeeper's step, his default state and his human's buttons.
void KEEPER_update(MATCHPLAYER* keeper);
void KEEPER_choosedefaultstate(MATCHPLAYER* keeper);
void KEEPER_readinput(MATCHPLAYER* keeper);
int32_t KEEPER_noaction(MATCHPLAYER* keeper);
void KEEPER_handback(MATCHPLAYER* keeper);
void KEEPER_clamptobox(MATCHPLAYER* keeper);
void KEEPER_randomtarget(MATCHPLAYER* keeper, SIMVECTOR* out);
int32_t KEEPER_getupanim(MATCHPLAYER* keeper);

} // namespace kova
