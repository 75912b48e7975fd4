// Tackles, fouls and falls; the dribble record.
#pragma once
#include <cstdint>

#include "services/sfxcode.h"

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
    int32_t drill; // the practice set piece's receiver: player number + 1, 0 none
};

extern DRIBBLE dribble;

// Clears the dribble record; a fresh style is drawn.
void PLAYER_clearreceiver();

// First of the four pain effects of a fall.
constexpr SFX TACKLE_PAINEFFECT = SFX_PAIN;

int32_t TACKLE_clamp(int32_t padclass);
// A computer tackler's reach cap by half his strength b / 2.
int32_t TACKLE_reachcap(int32_t half);
// Reach of a standing tackle on the owner q (angle out), after every cap.
int32_t TACKLE_standingreach(const MATCHPLAYER* tackler, const MATCHPLAYER* owner, int32_t* angle);
// Reach of a sliding tackle (angle out, at most 114).
int32_t TACKLE_slidingreach(const MATCHPLAYER* tackler, int32_t* angle);

} // namespace kova
