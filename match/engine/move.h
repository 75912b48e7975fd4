// Locomotion: every figure on the pitch (22 players and the referee) moves
// through one routine that turns it toward its target, speeds it up to its
// limit and slows it as the target nears.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct ANIMCTRL;

// speed and its x and z parts (16.16 per tick), one spare word
struct MOVEVECTOR {
    int32_t length;
    int32_t dx;
    int32_t dz;
    int32_t spare;
};

struct MOVER {
    SIMPOINT pos;
    SIMPOINT posfrac; // low halves of a 16.16 position
    SIMPOINT target;
    SIMPOINT lasttarget;
    MOVEVECTOR velocity;
    MOVEVECTOR totarget; // length octagonal
    MOVEVECTOR toball; // fourth word: the direction angle
    int32_t basespeed;
    int32_t maxspeed;
    int32_t accel;
    int32_t sprintbonus;
    int32_t sprintticks;
    int32_t sprintreserve;
    int32_t sprintrequest;
    int32_t heading;
    int32_t wantheading;
    int32_t facing;
    int32_t lastballdist;
    int32_t steerx;
    int32_t steerz;
    int32_t pushlength;
    int32_t push[2]; // x, z, 16.16
    SIMPOINT animpos;
    SIMPOINT animposfrac;
    int32_t rootheight;
    ANIMCTRL* anim;
    uint8_t moveflags;
    int32_t animrate;
};

} // namespace kova
