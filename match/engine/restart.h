// Restarts: the restart table with its decision routine, and the foul record.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

using RESTARTSTATE = void (*)();
using RESTARTDECIDE = void (*)(int32_t event, int32_t team);

struct RESTARTTABLE {
    RESTARTSTATE handlers[12]; // 0 empty, 1-11 the restart states
    int32_t whistle; // the foul handler's whistle flag
    RESTARTDECIDE decide; // the decision routine
};

struct FOULRECORD {
    int32_t kind; // 1-6, 0 none
    int32_t card; // 0 none, 1 yellow, 2 red
    int32_t given;
    SIMPOINT spot;
    int32_t penalty;
    MATCHPLAYER* culprit;
    MATCHPLAYER* victim;
    MATCHPLAYER* other;
};

extern RESTARTTABLE restarttable;
extern FOULRECORD foulrecord;

// Stand-in until the restart machine is built: the queue of restart states.
struct RESTARTQUEUE {
    int32_t head, tail;
    int32_t states[5];
};
extern RESTARTQUEUE restartqueue;
// Stand-in until the restart machine is built.
void REF_pushrestart(int32_t state);
// Stand-in until the restart machine is built.
void REF_nextrestart();

// Fills the foul record; the spot is the given point, else the victim's
// position, else the culprit's, on the ground and on the pitch.
void REF_recordfoul(int32_t kind, MATCHPLAYER* culprit, MATCHPLAYER* victim, const SIMPOINT* spot);

} // namespace kova
