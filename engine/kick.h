// Kicks and passes: the pending kick request, the kick profiles that turn a
// button and a direction into a kick, shot and pass aim, the launch and the
// kick state.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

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

// A row of the kick profile tables.
struct KICKPROFILE {
    uint8_t kind;
    uint8_t power;
    int16_t minlength;
    int16_t maxlength;
    int16_t lift;
    uint8_t divisor;
    int32_t anim;
};

// Button words of a kick.
enum : int32_t {
    KICK_LOFT = 0x10,
    KICK_PASS = 0x20,
    KICK_SHOT = 0x40,
};

extern KICKREQUEST kickrequest;
// The nine points (x, height) of the goal mouth a shot aims at, row by row.
extern int32_t PLAYER_aimzones[9][2];

void PLAYER_clearkick();
// Called when the pitch is set.
void PLAYER_buildaimzones();

const KICKPROFILE* PLAYER_kickprofile(const MATCHPLAYER* player, int32_t button, int32_t dx, int32_t dz);
void PLAYER_chargevector(MATCHPLAYER* player, SIMVECTOR* out);
void PLAYER_throwvector(MATCHPLAYER* player, SIMVECTOR* out);
// zone: a pad direction 0-8, -1 none, -2 a lob over the goalkeeper.
void PLAYER_aimshot(MATCHPLAYER* player, SIMVECTOR* out, int32_t* lift, int32_t zone);
// button may be null.
void PLAYER_aimpass(MATCHPLAYER* player, SIMVECTOR* vector, int32_t forward, int32_t* button);
// vector and pad may be null. 1 when a kick was requested.
int32_t PLAYER_preparekick(MATCHPLAYER* player, int32_t button, const SIMVECTOR* vector, const void* pad);
void PLAYER_requestkick(MATCHPLAYER* player, const SIMVECTOR* vector, int32_t lift, int32_t kind, int32_t anim,
                        int32_t animarg);
// Launches the ball for the pending request.
void PLAYER_executekick();
void PLAYER_cancelkick();
void PLAYER_kicksound(int32_t anim, int32_t ignored);
int32_t PLAYER_passbutton(int32_t length);
int32_t PLAYER_isbackward(int32_t a, int32_t b);

} // namespace kova
