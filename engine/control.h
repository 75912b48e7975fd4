// Human control: the button tables that turn a human's pad into actions, and
// the hand-over of control between team-mates.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

using CONTROLHANDLER = int32_t (*)(MATCHPLAYER* player);

// {mask, value, handler}; a table ends with a row whose handler is null.
struct CONTROLROW {
    int32_t mask;
    int32_t value;
    CONTROLHANDLER handler;
};

// Situations of the tables.
enum : int32_t {
    CONTROL_OFFBALL = 0,
    CONTROL_ONBALL = 1,
    CONTROL_HIGHBALL = 2,
    CONTROL_LASTTOUCH = 3,
    CONTROL_CALLER = 4,
};

extern const CONTROLROW* const CONTROL_pressed[5];
extern const CONTROLROW* const CONTROL_released[5];

int32_t PLAYER_runbuttontable(MATCHPLAYER* player, const CONTROLROW* table, int32_t word);
// The situation that picks his tables.
int32_t PLAYER_controlsituation(const MATCHPLAYER* player);
void PLAYER_readinput(MATCHPLAYER* player);
int32_t PLAYER_switchcontrol(MATCHPLAYER* player);

} // namespace kova
