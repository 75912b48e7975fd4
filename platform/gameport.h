// The game port (port 201h): two sticks of two axes and two buttons each.
// A write fires the four one-shots; each axis bit (0 A-X, 1 A-Y, 2 B-X,
// 3 B-Y) then reads 1 until the time set by the stick's position has passed,
// and stays 1 for good when no stick is plugged in. Bits 4-7 are the buttons,
// 0 while pressed.
//
// Time on the port is bus time: every read of port 201h takes one count of
// the interval timer (0.84 us), and channel 0's counter, as read back through
// the latch command (43h, then 40h low and high), runs on the same clock. So
// an axis of n counts falls at the n-th poll after the write and the library's
// timed readers measure exactly n, on any host speed.
//
// Sticks come from SDL game controllers (platform/input.h), a script or a
// test. Without gameport_attach nothing answers on 201h: all bits read 1.
#pragma once
#include <cstdint>

namespace kova {

// Connect the port and the counter read-back (again after platform_resetcpu).
void gameport_attach();
// Power-on: no sticks, buttons up, axes centred, the clock at 0.
void gameport_reset();

// Plug stick 0 (A) or 1 (B) in or out.
void gameport_setstick(int stick, int present);
int gameport_stickpresent(int stick);
// Axis 0-3 in timer counts from the write to the fall of its bit (1-60000).
void gameport_setaxis(int axis, int counts);
int gameport_axis(int axis);
// An SDL-style axis value -32768..32767 as counts: 40 at one end, 1,140 at
// the other, 590 at the centre.
int gameport_axiscounts(int value);
constexpr int GAMEPORT_CENTRE = 590;
// Button 0-3 (A1, A2, B1, B2).
void gameport_setbutton(int button, int down);

// Bus counts since the reset (one per read of port 201h).
uint32_t gameport_clock();

} // namespace kova
