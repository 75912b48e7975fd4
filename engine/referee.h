// Referee and match clock: the referee's mover, the clock with its added time,
// the ends of periods, the ball-out decision and the shoot-out tally.
#pragma once
#include <cstdint>

#include "engine/anim.h"
#include "engine/hooks.h"
#include "engine/move.h"
#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

using RESTARTHANDLER = void (*)();

struct REFEREE {
    RESTARTHANDLER handler;
    int32_t state; // 0-12; 0: play is on
    int32_t step;
    int32_t substep;
    PRESEVENT eventno; // the presentation event the foul handler waits on
    int32_t ticks;
    ANIMCTRL anim;
    MOVER mover;
};

extern REFEREE referee;

void REF_init();
void REF_initperiod(int32_t kind);
void REF_update();
void REF_updateclock();
// 1 while the period must go on although its time is up.
int32_t REF_holdperiodend();
void REF_checkballout();
// The referee's target for a restart kind or a phase code.
void REF_settarget(int32_t kind);
void REF_diagonal(const SIMPOINT* point, SIMPOINT* out);
// Books one shoot-out kick: the winning side 0 or 1, or 2 while it goes on.
int32_t REF_scoreshootoutkick(int32_t scored);
// The next shoot-out taker's line-up slot after the given one.
int32_t REF_nextkicker(int32_t team, int32_t slot);
void REF_keeperdrop(MATCHPLAYER* player);
int32_t REF_teamshooting(int32_t team);
void REF_updatepractice();
// 1 in a practice match whose drill is the kick-off drill.
int32_t REF_practicekind4();

} // namespace kova
