// The installer's own cursor, drawn in software on the 640x480 pages, its
// key reader with repeat timing, and the list hit test.
#pragma once
#include <cstdint>

#include "install/instinput.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

// The cursor shape "mous" (its centre is the hot spot) and a window of its
// size holding the screen under it (its shape carries the same centre).
extern SHAPE* mouse;
extern WINDOW* mousedel;
// Last pointer position and button bits read.
extern int32_t pomx, pomy, pobut;
// Show count: drawn while 1.
extern int16_t drawdamouse;
// A mouse driver is present (the library mouse's start-up result).
extern int32_t mouseavail;
extern int16_t origin, origin_y;
extern int16_t scrwid;

void jovinitmouse();
void jovshowmouse();
void jovhidemouse();
// Around page flips: save and draw (rsm) or restore (rhm) the cursor on the
// current page, while it is shown.
void rsm();
void rhm();
// Reads the mouse, counts the double click and moves the cursor; returns the
// button bits.
int32_t jovreadmouse();

// Timer ticks since the previous call of the same function.
int16_t elapsedclickticks();
int16_t elapsedmhlticks();
int16_t elapsedkeyticks();
int16_t elapsedslideticks();

// Key code of a newly pressed or repeating key, 0 for none: ASCII below
// 0x80, an extended key as its scan code times 256 (Up 0x4800).
int32_t getkeypress();
// The same with Shift giving the shifted code.
int32_t getkeywcase();

// List hit test while the left button is down (see the screens): index,
// first, lockfirst, clickregion and pressed are the caller's variables.
void mousehandlelist(int16_t* index, int16_t* first, int16_t* lockfirst, int32_t numitems, int32_t numdisp,
                     int32_t starty, int32_t linesp, int32_t left, int32_t right, int16_t* clickregion,
                     int16_t* pressed, int32_t startreg);

// Shows the rectangle (edges included) of the hidden page, cursor drawn in.
void dodaflip(int32_t x1, int32_t x2, int32_t y1, int32_t y2);

// What load returns for "iart\" + filename.
using INSTLOADER = void* (*)(const char* name, uint32_t flags);
void* getfile(INSTLOADER load, const char* filename, uint32_t memtype);

// The pointer and the input timers back as the program starts.
void INSTCURSOR_reset();

} // namespace kova
