// Developer aids on the graphics screen: message boxes that wait for an
// answer or a time and put the screen back, the debug keys, and the screen
// snapshot "snap.tga".
#pragma once
#include <cstdint>

#include "lib/gfx/window.h"

namespace kova {

// A framed box with a line of text: 1 when answered with Y (either case) or
// the first mouse button (when buttons has bit 0), else 0.
int okay(const char* text, int32_t x, int32_t y, int32_t width, int32_t height, int32_t buttons);
void dosexit();
void systempause();
// The text in a bar across the bottom 10 rows for that many BIOS ticks.
void timedmessage(const char* text, uint32_t biosticks);
// Screen pixels at x, y into the window's shape, and back.
void savescreen(WINDOW* w, int32_t x, int32_t y);
void restorescreen(WINDOW* w, int32_t x, int32_t y);

// Ctrl+D memory display, Ctrl+E on the monochrome monitor, Ctrl+P pause,
// Ctrl+X exit question, Ctrl+V snapshot.
void debugkeys();
void snaptga();

} // namespace kova
