// Restarts: the decision routines that turn events into a queue of restart
// states, the restart handlers the referee runs, bookings and the foul record.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

using RESTARTSTATE = void (*)();

// The restart states a decision queues, by their handlers (REF_do...).
enum REFSTATE : int32_t {
    REFSTATE_HALFTIME = 1,
    REFSTATE_FULLTIME = 2,
    REFSTATE_KICKOFF = 3,
    REFSTATE_RESTART = 4,
    REFSTATE_AFTERFOUL = 5,
    REFSTATE_AFTEROFFSIDE = 6,
    REFSTATE_AFTERGOAL = 7,
    REFSTATE_PERIODEND = 8,
    REFSTATE_SETPIECE = 9,
    REFSTATE_PRACTICEATTEMPT = 10,
    REFSTATE_SHOOTOUTKICK = 11,
};
using RESTARTDECIDE = void (*)(int32_t event, int32_t team);

struct RESTARTTABLE {
    RESTARTSTATE handlers[12]; // 0 empty, 1-11 the restart states
    int32_t whistle; // the foul handler's whistle flag
    RESTARTDECIDE decide; // the decision routine
};

struct RESTARTQUEUE {
    int32_t head; // the running state
    int32_t tail; // the next free word
    int32_t states[5];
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

// Decision events.
enum : int32_t {
    EV_KICKOFF = 0,
    EV_THROWIN = 1,
    EV_CORNER = 2,
    EV_GOALKICK = 3,
    EV_REORGANISE = 4,
    EV_KEEPERBALL = 5,
    EV_GOAL = 6,
    EV_FOUL = 7,
    EV_OFFSIDE = 8,
    EV_PERIODEND = 9,
    EV_INPLAY = 10,
    EV_INDOOROUT = 11,
};

extern RESTARTTABLE restarttable;
extern RESTARTQUEUE restartqueue;
extern FOULRECORD foulrecord;

// Forgets the sent-off culprit, as the program starts.
void REF_resetrestart();
void REF_decide(int32_t event, int32_t team);
void REF_decideshootout(int32_t event, int32_t team);
// Whether a foul stands and its card; 0 when no foul is given.
int32_t REF_decidebooking();
// Fills the foul record; the spot is the given point, else the victim's
// position, else the culprit's, on the ground and on the pitch.
void REF_recordfoul(int32_t kind, MATCHPLAYER* culprit, MATCHPLAYER* victim, const SIMPOINT* spot);
void REF_setresult(int32_t kind, int32_t code, int32_t side);
void REF_pushrestart(REFSTATE state);
void REF_nextrestart();
// 1 while the substitutions run, 0 when done.
int32_t REF_substitutions();

void REF_dohalftime();
void REF_dofulltime();
void REF_dokickoff();
void REF_dorestart();
void REF_doafterfoul();
void REF_doafteroffside();
void REF_doaftergoal();
void REF_doperiodend();
void REF_dosetpiece();
void REF_dopracticeattempt();
void REF_doshootoutkick();

} // namespace kova
