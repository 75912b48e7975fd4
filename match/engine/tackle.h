// Tackles, fouls and falls; the dribble record.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

struct DRIBBLE {
    MATCHPLAYER* dribbler;
    int32_t push;
    int32_t pushx, pushz;
    int32_t pushangle;
    int32_t style;
    int32_t decision;
    int32_t countdown; // 20 when the dribbler kicks; the match step counts it down
    int32_t spare;
    int32_t pressure;
    int32_t drill;
};

extern DRIBBLE dribble;

// Clears the dribble record; a fresh style is drawn.
void PLAYER_clearreceiver();

} // namespace kova
