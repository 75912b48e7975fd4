// The match camera: camera modes that follow play or frame restarts, a queue
// of timed mode requests, a damped approach to each mode's wanted view, the
// zoom, and the heading the engine and the controllers turn by.
#pragma once

#include <array>
#include <cstdint>

#include "engine/simmath.h"
#include "view/view.h"

namespace kova {

struct CAMREQUEST {
    int32_t count;
    struct {
        int32_t mode, value, delay; // delay in 1/60 s
    } entry[5];
};

struct CAMERASTATE {
    int32_t mode;
    int32_t chosenmode;
    int32_t venuetype;
    int32_t smooth; // 0: the next view is a cut
    int32_t elapsed; // this frame, 1/60 s
    CAMREQUEST requests;
    int32_t fov, defaultfov;
    int32_t presetactive;
    SIMPOINT lookahead;
    int32_t followdirection;
    int32_t openingstage, openingcountdown;
    int32_t introreleased;
    int32_t freeorbit, freeradius, freeelevation, freefov;
    // Clamps of modes 0-7: eye {x max, x min, z max, z min}; target {x max,
    // x min, z max and min for x < 0, z max and min for x >= 0}.
    std::array<std::array<int32_t, 4>, 8> eyeclamp;
    std::array<std::array<int32_t, 6>, 8> targetclamp;
    // Per venue: modes 7 and 32's eye, target and height steps; mode 2's x
    // offset at state 0, eye height and z adjust; mode 1's side step and
    // extra x and height at state 0.
    int32_t sidestep, targetstep, heightstep;
    int32_t m2xoffset, m2height, m2zadjust;
    int32_t m1step, m1extrax, m1extraheight;
    SIMPOINT setpiece;
    int32_t setpieceside; // 0 or 3
    SIMPOINT shotpoint;
    int32_t setpieceangle; // 10-bit
    SIMPOINT scripteye;
    int32_t scriptspeed;
    // What set-piece shots keep between frames.
    int32_t lastreceiverangle, lastownerangle, lastfineangle, keepernet;
};

extern CAMERASTATE camerastate;
extern CAMERAREC camerarecord; // the camera's own record, keyed into the path

void CAMERA_init(int32_t mode, int32_t venuetype);
void CAMERA_update(int32_t elapsed);
int32_t CAMERA_request(int32_t mode, int32_t value, int32_t delay);
int32_t CAMERA_getmode();
void CAMERA_setmode(int32_t mode);
int32_t CAMERA_getheading();
int32_t CAMERA_headingquadrant();
void CAMERA_releaseintro();
void CAMERA_functionkeys();
void CAMERA_usepreset(int32_t on);
void CAMERA_orbitinput(int32_t dangle, int32_t dradius, int32_t delevation, int32_t dfov);
void CAMERA_saveshotpoint();
void CAMERA_choosesetpieceside();
void CAMERA_setfreekickangle();
void CAMERA_script(const SIMPOINT* eye, int32_t fov, int32_t smooth, int32_t speed);
void CAMERA_follow(SIMPOINT* target, const SIMPOINT* focus, int32_t lead, int32_t lag);
void CAMERA_setview(CAMERAREC* record, const SIMPOINT* target, const SIMPOINT* eye, int32_t dampyaw,
                    int32_t damppitch);
// The change the damped approach makes to value this frame.
int32_t CAMERA_spring(int32_t value, int32_t wanted, int32_t rate, int32_t elapsed);
int32_t CAMERA_anglespring(int32_t angle, int32_t wanted, int32_t rate, int32_t elapsed);
// The field of view mode m wants (table values, the specials resolved).
int32_t CAMERA_modefov(int32_t mode);

} // namespace kova
