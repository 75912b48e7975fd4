// Practice drills: in a practice match the same set piece is taken again and
// again by team 1 against team 0, each attempt judged and scored; in
// challenge mode until a side reaches its target.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

// Drill types.
enum : int32_t {
    DRILL_CORNER = 0,
    DRILL_FREEKICK = 1,
    DRILL_GOALKICK = 2,
    DRILL_THROWIN = 3,
    DRILL_KICKOFF = 4,
    DRILL_PENALTY = 5,
};

struct DRILLSTATE {
    SIMPOINT freekickspots[10]; // the challenge's spots, scaled to the pitch
    SIMPOINT throwinspots[10];
    int32_t lastresult[3]; // side that won the point, reason, seconds
    int32_t option; // cleared at the start; while set no set-piece state precedes an attempt
    int32_t drilltype;
    int32_t challenge;
    int32_t total;
    int32_t finished;
    int32_t timelimit; // clock seconds
    int32_t logged;
    int32_t attempts;
    int32_t voids;
    int32_t reason;
    int32_t humanside; // 0, 1, or 2 for both
    int32_t variant;
    int32_t judging;
    int32_t firstplacement;
    SIMPOINT startspot;
    int32_t history[20][3];
};

extern DRILLSTATE drillstate;

void DRILL_start(int32_t type, int32_t variant, int32_t humanside, int32_t side);
void DRILL_startattempt();
// 1 while the drill goes on, 0 when a challenge is finished.
int32_t DRILL_endattempt();
int32_t DRILL_isattemptover();
void DRILL_scoreattempt();
void DRILL_setspot();
void DRILL_initspot();
void DRILL_clampspot(int32_t flags);
void DRILL_setupteam(int32_t team);
void DRILL_placeteam(int32_t team, int32_t mode);

// The restart decision routine of a practice match.
void REF_decidepractice(int32_t event, int32_t team);

} // namespace kova
