// Quadrilateral mapping: a shape mapped affinely onto a screen quadrilateral
// through six edge tables (left and right x, u and v per row), each edge
// written in slices so a row covers its share of the edge's horizontal run.
// Rows go to the span renderers of span.h.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/span.h"

namespace kova {

constexpr int TEXTUREQUADROWS = 768;

// (shape, four 16.16 texture points, four screen points), points as pairs.
// The source shape must have the window's pixel size (8 or 16 bits).
void texturequad(SHAPE* shape, const int32_t* texture, const int32_t* screen); // spantmaskxf
void texturequad2(SHAPE* shape, const int32_t* texture, const int32_t* screen); // spanmovxf
void texturequad3(SHAPE* shape, const int32_t* texture, const int32_t* screen); // spanmovf
void texturequad4(SHAPE* shape, const int32_t* texture, const int32_t* screen); // spantmaskf
// The same renderer-driven mapper with any renderer.
void texturequadwith(SPANRENDERER renderer, SHAPE* shape, const int32_t* texture, const int32_t* screen);
// The fastest way the opaque rows may be drawn where the processor has it:
// 0 with 512-bit vectors (the default), 1 with 256-bit ones, 2 texel by
// texel. Returns the previous setting. Every way draws the same pixels.
int texturequadrows(int fastest);

// The whole shape: screen vertex 0 gets its top-left corner, 1 the top-right,
// 2 the bottom-right and 3 the bottom-left.
void textureshape(SHAPE* shape, const int32_t* screen);
void textureshape2(SHAPE* shape, const int32_t* screen);
void textureshape3(SHAPE* shape, const int32_t* screen);
void textureshape4(SHAPE* shape, const int32_t* screen);

// Edge tables indexed by window row, clipped to the window's rows. The x
// builders write floor(x) and return the 16.16 slope; the fixed builders
// write 16.16 values and take the x slope, whose sign picks the slice end.
int32_t buildtablemin(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1);
int32_t buildtablemax(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1);
void buildfixedtablemin(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1, int32_t xslope);
void buildfixedtablemax(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1, int32_t xslope);

// Every row path allowed again, as the program starts.
void texquadreset();

} // namespace kova
