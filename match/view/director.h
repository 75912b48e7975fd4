// The presentation director: turns the engine's presentation events into
// camera shots, panel messages, replays and highlights.
#pragma once

#include <array>
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

struct PENDINGHIGHLIGHT {
    int32_t countdown; // simulation steps
    int32_t importance;
    int32_t frames;
};

struct DIRECTORSTATE {
    std::array<int32_t, 27> stamp;
    std::array<int32_t (*)(), 27> running;
    int32_t setpiecekind; // what camera mode 10 frames: 3 or a play state
    int32_t benchcamera;
    int32_t restorepending, restoresmooth, restoredelay;
    int32_t keepcamera;
    int32_t goalpending;
    int32_t goalheld;
    int32_t refreshpending;
    int32_t kickoffview;
    int32_t setpiecepoint; // the set-piece point flag of camera modes 31 and 32
    int32_t replaystep;
    int32_t routinestep;
    int32_t endroutine;
    std::array<int32_t, 8> replaycameras;
    int32_t replaycamera;
    int32_t replaysource;
    int32_t replayskipped;
    int32_t goalstored;
    PENDINGHIGHLIGHT pending;
    int32_t ceremonystep, ceremonystamp;
    MATCHPLAYER* ceremonyplayer;
    SIMPOINT ceremonypoint;
    SIMPOINT scripteye;
    int32_t scriptfov, scriptsmooth, scriptspeed;
};

extern DIRECTORSTATE directorstate;

} // namespace kova
