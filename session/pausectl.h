// The controller screen of the in-match menu: every machine's players put
// their controllers on the left team, the right team or neither, working
// directly on the controller slots from every machine's exchanged input, and
// the slot helpers the controller layer and the session loop share.
#pragma once
#include <cstdint>

#include "session/controls.h"
#include "session/menu.h"

namespace kova {

struct SHAPE;

constexpr int32_t PAUSECTL_ROWS = 4;

// The screen's own state (the manager keeps this machine's side counts).
struct PAUSECTLSTATE {
    int32_t rows; // 4; 1 for set-piece practice, 2 for drill 5
    int32_t iconrecord[PAUSECTL_ROWS]; // the kit record of each row's icon; -1 none
    int32_t waitmask; // machines still to confirm (start of the match only)
    int32_t sidecount[2]; // controllers on each side over all machines
    MENUMOTION motions[PAUSECTL_ROWS]; // each row's icon slide
    int32_t finished; // the screen it finished to; -1 while it runs
};
extern PAUSECTLSTATE pausectl;

// Screen 10.
void PAUSE_controllersinit();
void PAUSE_controllerstick();
void PAUSE_controllersdraw();

// Every slot free (machine -1, side 2, row -1, device 0); the four counters 0.
void PAUSE_resetcontrollers();
// Every slot of a machine free (the machine dropped out).
void PAUSE_dropdevice(int32_t machine);
// One slot free, and the assignment rebuilt.
void PAUSE_freeslot(int32_t slot);

// The assigned slot of that device of that machine, or -1.
int32_t PAUSE_findslot(int32_t device, int32_t machine);
// A free row and slot for a device: -1 (and both -1) when that device's slot
// is still moving, or no row or no slot is free; else 0.
int32_t PAUSE_findfree(int32_t device, int32_t machine, int32_t* slot, int32_t* row);
// The side a move in direction 0 (left), 1 (right) or 2 (none) leads to.
int32_t PAUSE_sidefor(int32_t side, int32_t direction);
// Move a slot to a side: 0 while its move timer runs, else 1.
int32_t PAUSE_moveslot(int32_t machine, int32_t slot, int32_t row, int32_t side, int32_t device);
// Where row's icon stands for this machine's slot at that row.
void PAUSE_rowplace(int32_t machine, int32_t row, int32_t* x, int32_t* y);
// The icon of row's device (null when the kit has no art) and its colour table.
SHAPE* PAUSE_deviceicon(int32_t row, int32_t machine, const uint8_t** colours);
// The icon number (0-8) of a device with the toggle set or not.
int32_t PAUSE_iconnumber(int32_t device, int32_t toggle);
// The text id of an icon's device name (0 for the free row's icon).
int32_t PAUSE_icontext(int32_t icon);
// Count the controllers on each side over all machines.
void PAUSE_countallsides();
// Row's icon shape and colour table again.
void PAUSE_refreshicon(int32_t row);

// Puts the controllers screen (its slots are the controllers' own) back as the program starts.
void PAUSE_resetctlscreen();

} // namespace kova
