// The front end's input: keyboard, mouse, game-port joysticks and pads merged
// into one menu input word with key repeat; the switch into and out of text
// entry; the key flush; the whole-screen save of the overlays; and the flags
// that tell a screen whether the user did anything.
#pragma once
#include <cstdint>

#include "lib/gfx/window.h"

namespace kova {

// Menu input word bits.
constexpr int32_t FE_UP = 1, FE_DOWN = 2, FE_RIGHT = 4, FE_LEFT = 8, FE_SELECT = 0x70, FE_BACK = 0x8000;
// Ticks a held input waits before it repeats (strictly more than this).
constexpr int32_t FE_REPEATTICKS = 20;

struct FEINPUT {
    int32_t lastkey;
    int32_t anyinput;
    int32_t selectinput;
    int32_t repeatvalue;
    int32_t repeattick;
    int32_t lastmousex, lastmousey;
    uint8_t mousebuttons;
    int32_t lastbuttons; // 1 left, 2 right, 3 both
    uint8_t backstate; // 0 not held, 1 just pressed, 2 still held
    int32_t selectbits;
};

extern FEINPUT feinput;
extern WINDOW* FE_savedscreen;

void FE_initinput();
int32_t FE_readinput();
void FE_flushkeys();
int32_t FE_takeinputflag();
void FE_removekeyboard();
void FE_installkeyboard();
void FE_savescreen();
void FE_restorescreen();
// The restored screen's window is kept for the next overlay while the front
// end is loaded; this frees it (the front end's unloading).
void FE_freescreensave();

// The repeat state only (the button loop's reset).
void FE_resetrepeat();
// Forget the state and the saved screen (and the kept window) without
// freeing (tests).
void FE_resetinput();

} // namespace kova
