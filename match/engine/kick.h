// Kicks and passes: the pending kick request and the shot-aim zones.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

struct KICKREQUEST {
    MATCHPLAYER* kicker;
    MATCHPLAYER* receiver;
    int32_t vector[4]; // length, dx, dz, spare
    int32_t lift;
    int32_t kind;
    int32_t anim;
    int32_t animarg;
    int32_t done; // 1 when no request waits
    int32_t power; // 0-40
    int32_t direction;
    int32_t turn;
};

extern KICKREQUEST kickrequest;
// The nine points (x, height) of the goal mouth a shot aims at, row by row.
extern int32_t PLAYER_aimzones[9][2];

void PLAYER_clearkick();
// Called when the pitch is set.
void PLAYER_buildaimzones();

// Launches the ball for the pending request.
void PLAYER_executekick();

} // namespace kova
