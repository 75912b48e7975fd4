// The game port: the auto-calibrating joystick of stick A (four directions,
// two buttons) and the reader of all four axes that the controls use. Both
// time the axes' one-shots with the interval timer's channel 0.
#pragma once
#include <cstdint>

namespace kova {

// Per axis of stick A: limits, the candidates and streak of readings beyond
// them, and the thresholds and scale derived from the limits.
struct JOYAXISCAL {
    int32_t minimum, maximum;
    int32_t candmin, candmax;
    int32_t outcount;
    int32_t low, high;
    int32_t scale;
};

extern int32_t joycalib;
extern int32_t reftime, readx, ready, xpot, ypot;
extern JOYAXISCAL joyxcal, joyycal;
extern int32_t &mnxpot, &mxxpot, &mnypot, &mxypot; // the limits (fields of the above)
constexpr int32_t JOYWRAP = 11932;

extern int32_t joyaxis[4];
extern int32_t joybuttons;
extern int32_t joybuttonxor;
extern int32_t joyaxismask;
extern uint16_t joyport;

void initjoy();
int32_t joystick();
int32_t convertjoy(int32_t bits);
int32_t joyxpot();
int32_t joyypot();
int32_t readjoyport();
int32_t readjoycount();
int32_t readjoybuttons();

// Channel 0's count, latched (command 00h to port 43h, then 40h low, high).
uint32_t latchtimer0();

// Forget calibration and port state, as before start-up (tests).
void joyreset();

} // namespace kova
