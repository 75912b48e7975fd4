// The installer's own key repeat and double-click detection.
#pragma once
#include <cstdint>

namespace kova {

// Scan code of the held key (0 none).
extern int32_t activekey;
// 1 during the pass that completed a double click.
extern int16_t doubleclick;
// Ticks over the current click sequence, changes counted in it, and the
// button bits and position at the last counted change.
extern int16_t clicktime;
extern int16_t transitions;
extern int16_t lastbut;
extern int16_t lastx;
extern int16_t lasty;

// One pass of the key reader: make is the raw code the keyboard left (0
// none), down whether the held key is still down, elapsed the ticks since
// the last pass. Returns the scan code to report (at once for a new key,
// after more than 40 ticks, then after every further 7), else 0.
int32_t INSTINPUT_key(int32_t make, int down, int32_t elapsed);
// One pass of the click counter: the buttons, the pointer and the ticks
// since the previous change. Sets and returns doubleclick.
int16_t INSTINPUT_click(int32_t buttons, int32_t x, int32_t y, int32_t elapsed);
// Forget the click sequence and the held key.
void cleardoubleclick();

// The key repeat and the clicks back as the program starts.
void INSTINPUT_reset();

} // namespace kova
