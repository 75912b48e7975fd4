// The installer's art: the shape file "iart\dosinst" (its shapes hold their
// top-left screen corner in the centre fields; "back" carries the palette),
// the shadow and text colour tables, and small drawing helpers.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

extern SHAPEFILE* vyxgfx;
extern SHAPE* bgshape;
extern SHAPE* InterfaceShp[4];
extern SHAPE *recup, *recdn, *recsup, *recsdn;
extern SHAPE* ArtShp[4];
extern SHAPE *maxup, *maxdn, *maxsup, *maxsdn;
extern SHAPE* SpeechShp[4];
extern SHAPE* SndEfxShp[4];
extern SHAPE *dosup, *dosdn;
extern SHAPE *exitup, *exitdn;
extern SHAPE *okayup, *okaydn;
extern SHAPE *togup, *togdn, *togsup, *togsdn;
extern SHAPE *canup, *candn;
extern SHAPE *testup, *testdn;
extern SHAPE *adup, *addn;
extern SHAPE *instup, *instdn;
extern SHAPE *thumb, *thumb2;
extern SHAPE* upbut[2];
extern SHAPE* downbut[2];
extern SHAPE* ScrollBar;

// The label font of the buttons (loaded by the program at start-up).
extern void* smallfnt;

extern uint8_t shadowtable[256];
extern uint8_t* c_tables[5];
extern uint32_t c_values[5];
extern uint8_t colorxlatetable[256];

// Loads the art, the palette and every colour table; shows the cursor.
void initinstallart();
void VyxInitCTable();
void VyxPurgeCTable();
void VyxSetColor(uint32_t colour);
void vyxmakeshadowtable();
// Forget the art and the colour tables without freeing them: the memory they
// lay in is gone with the machine that held it (a fresh machine's start).
void INSTART_reset();

// Darkens (x1, y1)-(x2, y2), edges included, through the shadow table.
void shadebox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// A dotted outline (every second pixel).
void dashbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// Top-left at (x, y); transparent (0xFF left out) when the shape's type byte
// has bit 0x80, opaque otherwise.
void movjovcfxya(SHAPE* shape, int32_t x, int32_t y);
// Waits until the key is up.
void debounce(int scan);
void freemem(void* address);
void setcolor(int32_t a, int32_t b);
// Nearest palette index of 0x00RRGGBB with 6-bit components.
uint32_t findcolour(uint32_t rgb);
int CRC_checkfile(const void* data, int32_t size);

} // namespace kova
