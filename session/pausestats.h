// The read-only statistics pages of the in-match menu: screen 12 the chart,
// 13 the goals, 14 the practice attempts, 15 the bookings and 16 (linked
// games) each machine's controllers on each side. Each page is laid out as a
// list of placed texts from the engine's records and the controller slots,
// then printed over its framed box; the only input is leaving.
#pragma once
#include <cstdint>

#include "session/pause.h"

namespace kova {

// A text of a page: its anchor, colour ramp, alignment (0 left at x,
// 1 right-aligned at x, 2 centred on x) and font (0 the list font, 1 the
// second).
struct STATSTEXT {
    int32_t x, y, ramp, align, font;
    char text[96];
};

constexpr int32_t STATS_TEXTS = 64;
struct STATSPAGE {
    PAUSESCREEN screen;
    int32_t boxx, boxy, boxw, boxh;
    int32_t title;
    int32_t count;
    STATSTEXT texts[STATS_TEXTS];
    // Screen 12: the flag images' places (x of side 0 and side 1, y).
    int32_t flagx[2], flagy;
};
extern STATSPAGE statspage;

// One row of screen 16: a machine, its player's name, its controllers on
// side 0 and side 1 as decimal texts.
struct STATSMACHINE {
    int32_t machine;
    char name[53];
    char side0[8], side1[8];
};
// The machines in the controller slots, in slot order, that are in play;
// the number of rows (at most 8).
int32_t PAUSE_statsmachines(STATSMACHINE* rows);

// Lays out screen 12-16's texts from the records as they stand. The width
// measure is the current font's unless set (tests).
void PAUSE_buildstats(PAUSESCREEN screen, STATSPAGE* page);
extern int32_t (*PAUSE_statswidth)(int32_t font, const char* text);

// The screens' handlers.
void PAUSE_chartinit();
void PAUSE_goalsinit();
void PAUSE_practiceloginit();
void PAUSE_bookingsinit();
void PAUSE_machinesinit();
void PAUSE_statstick();
void PAUSE_statsdraw();

// Puts the statistics pages and their text measure back as the program starts.
void PAUSE_resetstats();

} // namespace kova
