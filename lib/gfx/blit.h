// Shape blitters: one engine (movdfl) clips a shape to the current window,
// converts its pixel type, walks the rows (switching banks on a banked
// screen) and calls the row mover of an operation table for each run.
#pragma once
#include <cstdint>

#include "lib/gfx/convert.h"
#include "lib/gfx/shape.h"

namespace kova {

struct DFLTABLE {
    ROWMOVER movers[6]; // for windows of 4, 8, 15, 16, 24 and 32 bits per pixel
    ROWMOVER special; // when set: the mover for every depth, no conversion
    uint8_t mode; // 0 transparent, 1 translated, 2 opaque, 3 blend
    uint32_t forcedtype;
};

extern const DFLTABLE movtable, tmasktable, smasktable, tmaskxtable, movxtable, readtable, cluttable, mmxtable,
    fputable;

extern uint8_t colourx[256];
extern ROWMOVER depthmover;
extern ROWMOVER opmover;
extern int ismmx;
extern int isp5;
// Called with the part of the current window (clip applied, right and
// bottom exclusive) that an opaque blit or a filled rectangle is about to
// paint over, and the shape painted (a background read back earlier puts
// back what was there then): whatever was drawn there since is gone (the
// text drawers forget the texts under it).
extern void (*blitcoverhook)(const SHAPE* source, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Called with the part of the current window about to be read into a shape
// (a sprite's background grabbed).
extern void (*blitgrabhook)(const SHAPE* into, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Called before a masked blit (tmask, smask) paints: the shape, where its
// top-left goes, and the part of the current window it meets (clip
// applied). Only its opaque pixels hide what is under them: a panel drawn
// again over the values written on it hides the old values.
extern void (*blitmaskhook)(const SHAPE* source, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                            int32_t bottom);

void movdfl(SHAPE* shape, int32_t x, int32_t y, const DFLTABLE* table);
void depthopmover(uint8_t* source, uint8_t* destination, int32_t count);

// Entry points of every operation: fxya puts the top-left at (x, y), f at the
// shape's position, fxy the hot spot at (x, y); the c forms are the same.
void movfxya(SHAPE* shape, int32_t x, int32_t y);
void movf(SHAPE* shape);
void movfxy(SHAPE* shape, int32_t x, int32_t y);
void movcfxya(SHAPE* shape, int32_t x, int32_t y);
void movcf(SHAPE* shape);
void movcfxy(SHAPE* shape, int32_t x, int32_t y);
void tmaskfxya(SHAPE* shape, int32_t x, int32_t y);
void tmaskf(SHAPE* shape);
void tmaskfxy(SHAPE* shape, int32_t x, int32_t y);
void tmaskcfxya(SHAPE* shape, int32_t x, int32_t y);
void tmaskcf(SHAPE* shape);
void tmaskcfxy(SHAPE* shape, int32_t x, int32_t y);
void smaskfxya(SHAPE* shape, int32_t x, int32_t y);
void smaskf(SHAPE* shape);
void smaskfxy(SHAPE* shape, int32_t x, int32_t y);
void smaskcfxya(SHAPE* shape, int32_t x, int32_t y);
void smaskcf(SHAPE* shape);
void smaskcfxy(SHAPE* shape, int32_t x, int32_t y);
void tmaskxfxya(SHAPE* shape, int32_t x, int32_t y);
void tmaskxf(SHAPE* shape);
void tmaskxfxy(SHAPE* shape, int32_t x, int32_t y);
void tmaskxcfxya(SHAPE* shape, int32_t x, int32_t y);
void tmaskxcf(SHAPE* shape);
void tmaskxcfxy(SHAPE* shape, int32_t x, int32_t y);
void readfxya(SHAPE* shape, int32_t x, int32_t y);
void readf(SHAPE* shape);
void readfxy(SHAPE* shape, int32_t x, int32_t y);
void readcfxya(SHAPE* shape, int32_t x, int32_t y);
void readcf(SHAPE* shape);
void readcfxy(SHAPE* shape, int32_t x, int32_t y);
// What is under shape at (x, y) read into grab (readcfxya), then shape drawn
// there as op says (movcfxya, tmaskcfxya or smaskcfxya): a sprite's
// background saved and the sprite drawn, clipped once where the window
// allows it.
enum class READDRAW { copy, tmask, smask };
void readdrawcfxya(SHAPE* grab, SHAPE* shape, int32_t x, int32_t y, READDRAW op);
void movxfxya(SHAPE* shape, int32_t x, int32_t y);
void movxf(SHAPE* shape);
void movxcf(SHAPE* shape);
void movclutfxya(SHAPE* shape, int32_t x, int32_t y);
void movclutf(SHAPE* shape);
void movclutfxy(SHAPE* shape, int32_t x, int32_t y);
void mmxmovfxya(SHAPE* shape, int32_t x, int32_t y);
void mmxmovf(SHAPE* shape);
void mmxmovfxy(SHAPE* shape, int32_t x, int32_t y);
void fpumovfxya(SHAPE* shape, int32_t x, int32_t y);
void fpumovf(SHAPE* shape);
void fpumovfxy(SHAPE* shape, int32_t x, int32_t y);

// Colour translation.
void setcolourtranslation(const uint8_t* table);
void getcolourtranslation(uint8_t* destination);
void setcolourtranslationrange(int first, int count, const uint8_t* source);
void mcgamcgatranslation(const uint8_t* table);
void mcgatranslation(const uint8_t* table);
void mcgagetmcgatranslation(uint8_t* destination);
void getmcgatranslation(uint8_t* destination);

void mmxcopy(void* destination, const void* source, int32_t bytes);
void fpucopy(void* destination, const void* source, int32_t bytes);

// Row movers.
void blockmove4(uint8_t* s, uint8_t* d, int32_t n);
void blockmove8(uint8_t* s, uint8_t* d, int32_t n);
void blockmove16(uint8_t* s, uint8_t* d, int32_t n);
void blockmove24(uint8_t* s, uint8_t* d, int32_t n);
void blockmove32(uint8_t* s, uint8_t* d, int32_t n);
void tmaskmove4(uint8_t* s, uint8_t* d, int32_t n);
void tmaskmove8(uint8_t* s, uint8_t* d, int32_t n);
void tmaskmove16(uint8_t* s, uint8_t* d, int32_t n);
void tmaskmove24(uint8_t* s, uint8_t* d, int32_t n);
void tmaskmove32(uint8_t* s, uint8_t* d, int32_t n);
void smaskmove4(uint8_t* s, uint8_t* d, int32_t n);
void smaskmove8(uint8_t* s, uint8_t* d, int32_t n);
void smaskmove16(uint8_t* s, uint8_t* d, int32_t n);
void smaskmove24(uint8_t* s, uint8_t* d, int32_t n);
void smaskmove32(uint8_t* s, uint8_t* d, int32_t n);
void tmaskxmove4(uint8_t* s, uint8_t* d, int32_t n);
void tmaskxmove8(uint8_t* s, uint8_t* d, int32_t n);
void tmaskxmove16(uint8_t* s, uint8_t* d, int32_t n);
void tmaskxmove24(uint8_t* s, uint8_t* d, int32_t n);
void tmaskxmove32(uint8_t* s, uint8_t* d, int32_t n);
void movxmove4(uint8_t* s, uint8_t* d, int32_t n);
void movxmove8(uint8_t* s, uint8_t* d, int32_t n);
void movxmove16(uint8_t* s, uint8_t* d, int32_t n);
void movxmove24(uint8_t* s, uint8_t* d, int32_t n);
void movxmove32(uint8_t* s, uint8_t* d, int32_t n);
void readmove4(uint8_t* s, uint8_t* d, int32_t n);
void readmove8(uint8_t* s, uint8_t* d, int32_t n);
void readmove16(uint8_t* s, uint8_t* d, int32_t n);
void readmove24(uint8_t* s, uint8_t* d, int32_t n);
void readmove32(uint8_t* s, uint8_t* d, int32_t n);
void clutmove4(uint8_t* s, uint8_t* d, int32_t n);
void clutmove8(uint8_t* s, uint8_t* d, int32_t n);
void clutmove15(uint8_t* s, uint8_t* d, int32_t n);
void clutmove16(uint8_t* s, uint8_t* d, int32_t n);
void clutmove24(uint8_t* s, uint8_t* d, int32_t n);
void clutmove32(uint8_t* s, uint8_t* d, int32_t n);
void mmxmove4(uint8_t* s, uint8_t* d, int32_t n);
void mmxmove8(uint8_t* s, uint8_t* d, int32_t n);
void mmxmove16(uint8_t* s, uint8_t* d, int32_t n);
void mmxmove24(uint8_t* s, uint8_t* d, int32_t n);
void mmxmove32(uint8_t* s, uint8_t* d, int32_t n);
void fpumove4(uint8_t* s, uint8_t* d, int32_t n);
void fpumove8(uint8_t* s, uint8_t* d, int32_t n);
void fpumove16(uint8_t* s, uint8_t* d, int32_t n);
void fpumove24(uint8_t* s, uint8_t* d, int32_t n);
void fpumove32(uint8_t* s, uint8_t* d, int32_t n);
// 8-bit shapes on 16-bit windows.
void tmaskmove8to16(uint8_t* s, uint8_t* d, int32_t n);
void tmaskxmove8to16(uint8_t* s, uint8_t* d, int32_t n);
void clutmove8to16(uint8_t* s, uint8_t* d, int32_t n);

// The movers, the colour translation and the conversion tables back as
// the program starts.
void blitreset();

} // namespace kova
