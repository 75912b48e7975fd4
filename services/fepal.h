// Front-end palettes, fades, shade tables and pop-up boxes, the team colour
// table, 6-bit colour words and a tick time-out. Palettes are 768-byte
// arrays of VGA entries (6-bit red, green, blue).
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int32_t FEDRAW_FADESTEPS = 24;
constexpr int32_t FEDRAW_POPUPSHADE1 = 0xC900;
constexpr int32_t FEDRAW_POPUPSHADE2 = 0x6F00;

// Colour values of the pop-up boxes and the grey frames.
extern uint32_t FEDRAW_popupfill, FEDRAW_popuplight, FEDRAW_popupdark;
extern uint32_t FEDRAW_greys15[15], FEDRAW_greys8[8], FEDRAW_black;
extern int32_t FEDRAW_shadefactor1, FEDRAW_shadefactor2;

// Palettes and fades.
const uint8_t* FEDRAW_setshapepalette(SHAPE* shape);
void FEDRAW_fadeinshape(SHAPE* shape);
void FEDRAW_fadepalette(int32_t first, int32_t count, uint8_t* current, const uint8_t* target);
void FEDRAW_fadefromblack(int32_t first, int32_t count, const uint8_t* target);
void FEDRAW_fadetoblack(int32_t first, int32_t count);
void FEDRAW_fadeout();
void FEDRAW_fadein();
void FEDRAW_fadepaletteraw(int32_t first, int32_t count, uint8_t* current, const uint8_t* target);
void FEDRAW_stepfade(int32_t first, int32_t count, uint8_t* current, const uint8_t* target);
uint8_t* FEDRAW_palette6to8(const uint8_t* palette);
void FEDRAW_blackpalette();

// Shade tables.
void FEDRAW_setshadetables(int32_t factor1, int32_t factor2, const uint8_t* palette);
void FEDRAW_useshade1();
void FEDRAW_useshade2();
void FEDRAW_saveshadow();
void FEDRAW_restoreshadow();
void FEDRAW_savepopupcolours();
void FEDRAW_makeshadetable();
void FEDRAW_buildshadetables(int32_t factor1, int32_t factor2);
void FEDRAW_buildshade1(int32_t factor);
void FEDRAW_buildshade2(int32_t factor);
// The shade tables in force (tests).
const uint8_t* FEDRAW_shadetable(int32_t n);

// Boxes and frames.
void FEDRAW_initpopupcolours(int32_t, int32_t, int32_t, int32_t, int32_t);
void FEDRAW_drawbevelbox(int32_t x, int32_t y, int32_t width, int32_t height);
void FEDRAW_shadebackground(int32_t width, int32_t height);
void FEDRAW_initframecolours();
void FEDRAW_drawframe(int32_t x, int32_t y, int32_t width, int32_t height, int32_t unused, int32_t thick);
void FEDRAW_shadebox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenwidth, int32_t screenheight,
                     int32_t topbottom, int32_t sides);
void FEDRAW_shadebox640(int32_t x, int32_t y, int32_t width, int32_t height);
void FEDRAW_shadebox320(int32_t x, int32_t y, int32_t width, int32_t height);
void FEDRAW_shadeboxedges(int32_t x, int32_t y, int32_t width, int32_t height, int32_t topbottom, int32_t sides);

// Colours, saved text colours and the time-out.
uint32_t FEDRAW_rgb6(int32_t red, int32_t green, int32_t blue);
void FE_getcolourrgb(int32_t n, uint8_t* output);
int32_t FEDRAW_setdefaultcolours();
void FEDRAW_setcolourslot(int32_t n, uint32_t rgb6);
void FEDRAW_savepopupstate();
void FEDRAW_restorepopupstate();
void FEDRAW_settimeout(int32_t n);
int32_t FEDRAW_timedout();

// The inverse colour map.
void FEDRAW_initinversetable();
int32_t FEDRAW_loadinversetable(const char* name);
void FEDRAW_freeinversetable();

// Puts the module's state back as the program finds it at start-up.
void FEDRAW_resetpalette();

} // namespace kova
