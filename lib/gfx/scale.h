// Scaled shapes: a shape stretched or shrunk (and mirrored with a negative
// size) with nearest-pixel sampling in 16.16 fixed point, drawn row by row
// through row writers that read a table of source positions.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

// Column slices stop 16 entries short of this, at 1,536, so the even rounding of the entry count
// always fits. Raising it widens the slices.
constexpr int SCALESTEPS = 1552;

// Null until setscalesource or a scaled draw sets it.
extern uint8_t* scalesource;
// Source positions in pixels, one for each destination pixel, relative to the writer's
// sourceoffset.
extern int32_t* scalesteps;
extern int32_t scalesteptable[SCALESTEPS];
// Indexed by source byte, then by destination byte; used by scalerowlut alone.
extern uint8_t** scaletranslation;

using ROWWRITER = void (*)(int32_t destoffset, int32_t sourceoffset, int32_t count);

// Keeps both pointers without copying, so source and steps must stay valid while writers use them.
void setscalesource(uint8_t* source, int32_t* steps);
// Null switches scalerowlut off.
void setscaletranslation(uint8_t** table);
// table needs room for count rounded up to even: a count of 5 writes 6 entries. Positions and
// increments are 16.16, while pitch is in the units the entries should have, which is pixels for
// the row writers.
void buildscalesteps(int32_t* table, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t pitch, int32_t count);

// Row writers do not clip: the caller keeps destoffset and count inside the window's memory. This
// one copies transparent pixels too.
void scalerowmovf(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Skips transparent source pixels, leaving the background as it was.
void scalerowtmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowtmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowmovxf(int32_t destoffset, int32_t sourceoffset, int32_t count);
// In 8-bit windows FFh is skipped and FEh passes the pixel beneath through shadowx.
void scalerowsmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowsmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Draws only in 8-bit windows and only with a translation set.
void scalerowlut(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Reads (count + 1) / 2 source bytes, with no check of the window's depth.
void scalerowdouble(int32_t destoffset, int32_t sourceoffset, int32_t count);
// count is in bytes, not pixels, and the step table is not used.
void scalerowcopy(int32_t destoffset, int32_t sourceoffset, int32_t count);

// The six scaled modules: banked row, main, centred, own position, factor,
// factor centred, and the second entries that forward to them.
void scalemovfbank(int32_t destoffset, int32_t sourceoffset, int32_t count);
// width and height are the drawn size in pixels. A negative one mirrors that axis, while (x, y)
// remains the top-left corner of the drawn area; 0 draws nothing. The shape is converted first if
// its type differs from the window's.
void scalemovf(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
// (x, y) is where the shape's own centre lands, mirrored or not.
void scalemovfc(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
// Takes its corner from shapeposx and shapeposy, which are not scaled with the shape.
void scalemovfpos(int32_t width, int32_t height, SHAPE* shape);
// factor is 16.16, so 0x10000 keeps the size and 0x20000 doubles it. A negative factor mirrors
// left to right but never top to bottom.
void scalemovffactor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovffactorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovf2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalemovfc2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalemovfpos2(int32_t width, int32_t height, SHAPE* shape);
void scalemovffactor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovffactorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxfbank(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Maps palette pixels through colourx and skips those that come out as FFh.
void scaletmaskxf(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxfc(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxfpos(int32_t width, int32_t height, SHAPE* shape);
void scaletmaskxffactor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxffactorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxf2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxfc2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxfpos2(int32_t width, int32_t height, SHAPE* shape);
void scaletmaskxffactor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskxffactorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxfbank(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Maps through colourx first, then treats FFh as transparent and FEh as shadow.
void scalesmaskxf(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxfc(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxfpos(int32_t width, int32_t height, SHAPE* shape);
void scalesmaskxffactor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxffactorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxf2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxfc2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxfpos2(int32_t width, int32_t height, SHAPE* shape);
void scalesmaskxffactor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskxffactorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskfbank(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Skips transparent pixels and applies no colour map, so it behaves alike at each supported depth.
void scaletmaskf(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskfc(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskfpos(int32_t width, int32_t height, SHAPE* shape);
void scaletmaskffactor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskffactorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskf2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskfc2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskfpos2(int32_t width, int32_t height, SHAPE* shape);
void scaletmaskffactor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scaletmaskffactorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskfbank(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Shadows exist only in 8-bit windows; at other supported depths this draws like scaletmaskf.
void scalesmaskf(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskfc(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskfpos(int32_t width, int32_t height, SHAPE* shape);
void scalesmaskffactor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskffactorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskf2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskfc2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskfpos2(int32_t width, int32_t height, SHAPE* shape);
void scalesmaskffactor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalesmaskffactorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovxfbank(int32_t destoffset, int32_t sourceoffset, int32_t count);
// Maps palette pixels through colourx and draws them all, FFh included. In deeper windows it
// matches scalemovf.
void scalemovxf(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalemovxfc(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalemovxfpos(int32_t width, int32_t height, SHAPE* shape);
void scalemovxffactor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovxffactorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovxf2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalemovxfc2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
void scalemovxfpos2(int32_t width, int32_t height, SHAPE* shape);
void scalemovxffactor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
void scalemovxffactorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);

// The scaler's source, steps and translation back as the program starts.
void scalereset();

} // namespace kova
