// Colours: ARGB words (CARGB: alpha in the top byte, then red, green, blue)
// turned into the current window's colour values, the inverse colour map
// that answers nearest-colour queries on 8-bit screens, palette conversions,
// shadow tables and single blended pixels.
#pragma once
#include <cstdint>

namespace kova {

using CARGB = uint32_t;

// The inverse map: 32 x 32 x 32 cells of 15-bit RGB, each the nearest
// palette index; null while no map is built.
extern uint8_t* inversetbl;
// 1 where a palette index may be chosen as a nearest colour (0-253 at start).
extern uint8_t destcolourmask[256];
// 1 where a palette index gets a shadow colour (all at start).
extern uint8_t sourcecolourmask[256];
// The shadow table of the shadow blitters: index -> darker index.
extern uint8_t shadowx[256];

// Colour value of an ARGB word for the current window.
uint32_t getcolour(CARGB argb);
// Nearest palette index: from the inverse map when it exists.
uint32_t getcurrentpalcolour(CARGB argb);
// Nearest index of currentpalette among those destcolourmask allows (the
// palette argument is not used); lowest index on ties, 0 when none allowed.
uint32_t getpalcolour(const uint32_t* palette, CARGB argb);
// ARGB word of a colour value of the current window.
CARGB getargb(uint32_t colour);

// 1 when a map for the palette in force was built, 0 when memory was short.
int initinversetable();
uint8_t* tgainversetable(const uint32_t* palette);
uint8_t* palinversetable(const uint8_t* palette);
uint8_t* vgainversetable(const uint8_t* palette);
void restoreinversetable();
// ARGB words of the palette in force (from the DAC on 8-bit screens).
void gettgapalette(int first, int count, uint32_t* output);

// Palette conversions: vga = 6-bit triples, pal = 8-bit triples, tga = ARGB.
void vgatopal(int count, const uint8_t* input, uint8_t* output);
void vgatotga(int count, const uint8_t* input, uint32_t* output);
void paltovga(int count, const uint8_t* input, uint8_t* output);
void paltotga(int count, const uint8_t* input, uint32_t* output);
void tgatovga(int count, const uint32_t* input, uint8_t* output);
void tgatopal(int count, const uint32_t* input, uint8_t* output);

// Shadow tables from a 6-bit palette: factors are 16.16.
void calcshadow(int32_t factor, const uint8_t* vgapalette, uint8_t* output);
void calccolourshadow(int32_t redfactor, int32_t greenfactor, int32_t bluefactor, const uint8_t* vgapalette,
                      uint8_t* output);
uint32_t findshadowcolour(int index, int32_t redfactor, int32_t greenfactor, int32_t bluefactor,
                          const uint8_t* vgapalette);
void setshadowmasks(const uint8_t* source, const uint8_t* destination);
void setshadowtable(const uint8_t* table);
void getshadowtable(uint8_t* table);
void setshadowrange(int first, int length, const uint8_t* bytes);

// One pixel blended over the window (clipped).
void writeargbpixel(int32_t x, int32_t y, CARGB argb);
// A 16-bit (or 15-bit) pixel with a premultiplied ARGB word over it; each
// field saturates instead of carrying into its neighbour.
uint32_t blendpixel16(uint32_t pixel, CARGB argb, int bpp);

// Every byte b of the buffer becomes table[b].
void remapbuffer(uint8_t* buffer, const uint8_t* table, int32_t length);

// Forgets the inverse table and shadows; the masks back at their start.
void colourreset();

} // namespace kova
