// Conversion of shapes between pixel types: one-step row converters used while
// drawing, whole-shape conversion through several steps, and the palette
// tables that turn 4-bit and 8-bit indices into true colours.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

// A row mover: processes count pixels of one row; each side advances by its
// own pixel size.
using ROWMOVER = void (*)(uint8_t* source, uint8_t* destination, int32_t count);

// From the colour module: nearest colours, the inverse map and the shadow
// table.
uint32_t getcolour(uint32_t argb);
uint32_t getargb(uint32_t colour);
void vgatotga(int count, const uint8_t* input, uint32_t* output);
void paltotga(int count, const uint8_t* input, uint32_t* output);
extern uint8_t* inversetbl;
extern uint8_t shadowx[256];

int typetoindex(int type);
int bpptoindex(int bpp);
extern const ROWMOVER fntbl[7][7];
extern const ROWMOVER opaqfntbl[7][7];
extern const uint8_t typetbl[7][7];

extern uint32_t* clutptr;
extern uint32_t currentclut[256];
extern uint16_t currentclut16[256]; // the packed form of currentclut
extern uint16_t chromakey16;
extern uint16_t blackkey16;

// While a transparent blit runs: the palette index that must stay
// transparent when palette pixels become true colours (-1: none).
extern int transparentindex;

ROWMOVER getmover(SHAPE* shape, int target, int keep);
// getmover that may translate the palette expansion through colourx.
ROWMOVER getmovera(SHAPE* shape, int target, int keep, int translate);
SHAPE* convertshapetypex(SHAPE* shape, int target, int translate, int keep);
SHAPE* convertshapetype(SHAPE* shape, int target);
SHAPE* convertshapedepth(SHAPE* shape, int bpp);
// A converted copy a drawer makes for one call, given back when it ends.
struct SHAPECOPY {
    SHAPE* shape = nullptr;
    SHAPECOPY() = default;
    SHAPECOPY(const SHAPECOPY&) = delete;
    SHAPECOPY& operator=(const SHAPECOPY&) = delete;
    ~SHAPECOPY();
};
uint32_t* getclutptr(SHAPE* shape, uint32_t* buffer);
uint16_t* getclut16ptr(SHAPE* shape, uint16_t* buffer);

// Converters.
void bpp4to4(uint8_t* s, uint8_t* d, int32_t n);
void bpp4to8(uint8_t* s, uint8_t* d, int32_t n);
void bpp4to16(uint8_t* s, uint8_t* d, int32_t n);
void bpp8to4(uint8_t* s, uint8_t* d, int32_t n);
void bpp8to8(uint8_t* s, uint8_t* d, int32_t n);
void bpp8to16(uint8_t* s, uint8_t* d, int32_t n);
void bpp8to24(uint8_t* s, uint8_t* d, int32_t n);
void bpp8to32(uint8_t* s, uint8_t* d, int32_t n);
void bpp15to15(uint8_t* s, uint8_t* d, int32_t n);
void bpp15to16(uint8_t* s, uint8_t* d, int32_t n);
void bpp15to32(uint8_t* s, uint8_t* d, int32_t n);
void bpp16to8(uint8_t* s, uint8_t* d, int32_t n);
void bpp16to15(uint8_t* s, uint8_t* d, int32_t n);
void bpp16to16(uint8_t* s, uint8_t* d, int32_t n);
void bpp16to24(uint8_t* s, uint8_t* d, int32_t n);
void bpp16to32(uint8_t* s, uint8_t* d, int32_t n);
void bpp24to24(uint8_t* s, uint8_t* d, int32_t n);
void bpp24to32(uint8_t* s, uint8_t* d, int32_t n);
void bpp32to15(uint8_t* s, uint8_t* d, int32_t n);
void bpp32to16(uint8_t* s, uint8_t* d, int32_t n);
void bpp32to24(uint8_t* s, uint8_t* d, int32_t n);
void bpp32to32(uint8_t* s, uint8_t* d, int32_t n);
void opaq32to15(uint8_t* s, uint8_t* d, int32_t n);
void opaq32to16(uint8_t* s, uint8_t* d, int32_t n);
void swap555(uint8_t* s, uint8_t* d, int32_t n);
void bppm24to32(uint8_t* s, uint8_t* d, int32_t n);

// The colour look-ups and keys back as the program starts.
void convertreset();

} // namespace kova
