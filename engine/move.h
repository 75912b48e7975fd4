// Locomotion: every figure on the pitch (22 players and the referee) moves
// through one routine that turns it toward its target, speeds it up to its
// limit, sprints when asked, bends its path around other players and slows
// it as the target nears. Whether the step follows the velocity or lets the
// animation carry the figure is the current animation's choice.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct ANIMCTRL;
struct MATCHPLAYER;
struct PADSLOT;

// speed and its x and z parts (16.16 per tick), one spare word
struct MOVEVECTOR {
    int32_t length;
    int32_t dx;
    int32_t dz;
    int32_t spare;
};

// moveflags bits (set with each choice of a running animation).
enum : uint8_t {
    MOVE_KEEPER = 0x01,
    MOVE_WITHBALL = 0x02,
    MOVE_CLOSING = 0x04,
    MOVE_KEEPERREADY = 0x08,
    MOVE_INWALL = 0x10,
    MOVE_FACEWANT = 0x20, // face wantheading at any distance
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
    int32_t push[2]; // x, z, 16.16
    SIMPOINT animpos;
    SIMPOINT animposfrac;
    int32_t rootheight;
    ANIMCTRL* anim;
    uint8_t moveflags;
    int32_t animrate;
    // The root of the last frame step, applied as travel one frame later.
    int32_t rootfacing;
    int32_t rootdirection;
    int32_t rootdistance; // 8.8
};

// Returns the player it steered around, or null.
MATCHPLAYER* MOVE_update(MATCHPLAYER* player, MOVER* mover, int32_t mayturn, int32_t steeraround);
MATCHPLAYER* MOVE_steeraround(MOVER* mover, SIMPOINT* result);
int32_t MOVE_setspeedlimit(MATCHPLAYER* player);
void MOVE_startsprint(MATCHPLAYER* player);
void MOVE_joysticksteer(MOVER* mover, const PADSLOT* slot);
void MOVE_settarget(MOVER* mover, const SIMPOINT* point);
void MOVE_resettarget(MOVER* mover);
void MOVE_placeat(MOVER* mover, const SIMPOINT* position, const SIMPOINT* lookat);
int32_t MOVE_setfacing(MOVER* mover, int32_t dx, int32_t dz);
int32_t MOVE_isfacingtarget(const MOVER* mover);
int32_t MOVE_keepsheading(const MATCHPLAYER* player);
int32_t MOVE_endkick();

} // namespace kova
