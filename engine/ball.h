// Ball physics: the ball moves in 16.16 fixed point with gravity, drag, side
// spin, bounces and rolling, and is tested against the goal frame, the net,
// the lines, the boards and stands, or an arena's walls. Everything is exact
// integer arithmetic: linked machines step the same ball.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

// A 16.16 point or vector.
struct FIXPOINT {
    int32_t x, y, z;
};

// Where the predicted ball first crossed one of the lines near a goal.
struct CROSSING {
    FIXPOINT pos;
    FIXPOINT vel;
    int32_t tick;
};

// Crossing records.
enum : int32_t {
    CROSS_GOALLINE = 0,
    CROSS_BOXRIGHT = 1,
    CROSS_BOXFRONT = 2,
    CROSS_BOXLEFT = 3,
    CROSS_AREARIGHT = 4,
    CROSS_AREAFRONT = 5,
    CROSS_AREALEFT = 6,
    CROSS_KEEPERX = 7,
    CROSS_KEEPERZ = 8,
};

// Region flags of BALL_classify.
enum : int32_t {
    REGION_LEFT = 1,
    REGION_RIGHT = 2,
    REGION_BEHIND = 4,
    REGION_FRONT = 8,
    REGION_ABOVE = 16,
};

// A ground vector with the fourth word that travels with it.
struct KICKVECTOR {
    int32_t length, dx, dz, spare;
};

struct BALLSTATE {
    const int16_t* heighttable;
    const uint8_t* risetable;
    SIMPOINT pos;
    SIMPOINT prevpos;
    SIMPOINT launchpos;
    SIMPOINT landing;
    SIMPOINT outpos;
    SIMPOINT highpoint;
    SIMPOINT lowpoint;
    SIMPOINT restartspot;
    KICKVECTOR kick;
    int32_t speed, vx, vz, velspare;
    int32_t moved, movedx, movedz;
    int32_t prevspeed, prevvx, prevvz, prevspare;
    MATCHPLAYER* lasttoucher;
    MATCHPLAYER* teamtoucher[2];
    int32_t zone[2];
    int32_t restartzone[2];
    int32_t radius;
    int32_t apex;
    int32_t bouncetick;
    int32_t flighttime;
    int32_t hightick, lowtick;
    int32_t rollrate;
    int32_t rollphase;
    int32_t ballframe;
    int32_t bounces;
    int32_t restitution, bouncefriction, rollfriction;
    int32_t nettimer;
    int32_t outofplay;
    int32_t ingoal;
    int32_t held;
    int32_t ontarget;
    int32_t wallbounce;
    FIXPOINT spinaxis;
    FIXPOINT pos16;
    FIXPOINT vel16;
    SIMPOINT firstbounce;
    int32_t curve;
    int32_t magnus, spindecay, airdrag;
    int32_t launchoctant;
    CROSSING windows[9];
    int32_t contactset;
    int32_t followcontacts;
    SIMPOINT contactpos;
    int32_t saved;
};

// Air constants, 16.16.
constexpr int32_t BALL_MAGNUS = 10000;
constexpr int32_t BALL_SPINDECAY = 63963;
constexpr int32_t BALL_AIRDRAG = 203;
// -512.0 per second squared, per tick squared (truncated).
constexpr int32_t BALL_GRAVITY = -9320;

extern BALLSTATE ballstate;

// Forgets the shot in flight, as the program starts.
void BALL_resetstate();
void BALL_buildtables();
void BALL_reset();
void BALL_setpos(const SIMPOINT* point, int32_t held);
int32_t BALL_classify(const SIMPOINT* point, int32_t* flags);
void BALL_update();
void BALL_step();
int32_t BALL_integrate(FIXPOINT* pos, FIXPOINT* vel, int32_t* spin, FIXPOINT* axis, int32_t live);
void BALL_airstep(FIXPOINT* vel, int32_t* spin, FIXPOINT* axis, int32_t live);
int32_t BALL_hitgoalframe();
void BALL_crossgoalline();
void BALL_aftertouch(MATCHPLAYER* kicker);
void BALL_rebound(MATCHPLAYER* player);
void BALL_bouncesound();
void BALL_checkontarget();
void BALL_settoucher(MATCHPLAYER* player);
void BALL_contactpos(const SIMPOINT* point);
// The flight just launched is a shot by this player (counted when it goes
// past the goal; any touch or placement forgets it).
void BALL_markshot(MATCHPLAYER* shooter);
void BALL_setsaved(int32_t value);
int32_t BALL_getsaved();
int32_t BALL_risetime(int32_t height);

} // namespace kova
