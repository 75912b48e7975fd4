// The mouse and its driver (INT 33h), as far as the programs use it: reset
// and presence, buttons and position (function 03h), the motion counters in
// mickeys since the last read (0Bh), position and ranges (04h, 07h, 08h) and
// the sensitivity (1Ah, 1Bh).
//
// Motion and buttons come from the SDL window (platform/input.h), a script or
// a test. Whether a driver is installed at all: mouse_setpresent, initially
// from the environment variable KOVA_MOUSE ("0" or "none": no driver).
#pragma once
#include <cstdint>

namespace kova {

struct MOUSEREGS {
    uint16_t ax, bx, cx, dx;
};
// The driver's software interrupt. Without a driver the registers come back
// unchanged.
void mouse_int33(MOUSEREGS& r);

// Power-on: no motion, no buttons, default sensitivity, driver per KOVA_MOUSE.
void mouse_reset();
void mouse_setpresent(int present);
int mouse_present();

// The mouse moves by mickeys (8 mickeys per 8 pixels across, 16 per 8 down,
// as the driver counts them at its default ratio).
void mouse_move(int dx, int dy);
// Button 0 left, 1 right, 2 middle.
void mouse_button(int button, int down);
// Whether the button's last change is still to be read by the program
// (function 03h, twice): a press and release that both fall between two of
// its reads never reach it, so a script holds its next change until then.
int mouse_changeunread(int button);
// Host pointer motion in window pixels of a window of the given size; turned
// into mickeys for the video mode in use when the program reads the counters.
void mouse_hostmove(double dx, double dy, int windowwidth, int windowheight);

// The driver's sensitivity as last set (horizontal, vertical, double-speed).
void mouse_sensitivity(int* h, int* v, int* threshold);

} // namespace kova
