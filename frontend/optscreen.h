// The options screen: the options record on a scrolling list of 20 rows,
// eight shown at a time, with volume bars dragged by the mouse, defaults, OK
// (saving only a changed record) and cancel (the record and language as
// they were), and a second page that calibrates the joysticks.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t OPTSCREEN_ROWS = 20;
constexpr int32_t OPTSCREEN_VISIBLE = 8;

// The option numbers of the list, top to bottom.
extern const int32_t OPTSCREEN_order[OPTSCREEN_ROWS];

struct OPTSCREENSTATE {
    int32_t fade; // 1: the main page was left by fading out
    int32_t top; // first list row shown, 0-12
    int32_t selected; // selected visible row 0-7, or -1
    int32_t dragging; // volume option being dragged (17-19), -1 none
    int32_t bary[3]; // y of the volume bars of options 17, 18, 19; -1 hidden
    int32_t press; // 0 button held, 1 free, 3 a drag just ended
};

extern OPTSCREENSTATE optscreen;

// Calls into the shell, filled by it at start-up.
struct OPTSCREENHOOKS {
    // The shell's quit request flag. Default: a flag of the screen's own.
    int32_t* SHELL_quitrequest;
};

extern OPTSCREENHOOKS optscreenhooks;
void OPTSCREEN_resethooks();

// Shell state 1; always returns 0 (the state to go to).
int32_t OPTIONS_screen();

// The volume a knob dragged to mouse x gives, with the bar's left edge and
// the bar's and knob's widths.
int32_t OPTSCREEN_dragvolume(int32_t x, int32_t left, int32_t barwidth, int32_t knobwidth);

// The screen's state forgotten (tests).
void OPTSCREEN_reset();

} // namespace kova
