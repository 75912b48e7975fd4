// Filtered texture spans: each screen pixel blends the four source texels
// around its 16.16 position. The blends work on the four 8-bit channels of an
// ARGB word at once with shifted-and-masked shares, so the weights are
// quarters (four-texel blend) or eighths (two-stage blend). On 16-bit windows
// the result is alpha-blended onto the screen.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

// Bilinear blend of A (top-left), B (right), C (below), D (below-right) with
// the top two bits of the fractions of u and v.
uint32_t blend4argb(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t u, int32_t v);
// P (8 - k)/8 + Q k/8, k the top three bits of the 16-bit fraction f.
uint32_t lerpargb(uint32_t p, uint32_t q, int32_t f);

// width pixels of row y from column x, sampling from (u, v) by (du, dv) per
// pixel: a 32-bit ARGB shape, or an 8-bit shape through currentpalette.
void filterspanargb(SHAPE* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y, int32_t width);
void filterspanpal(SHAPE* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y, int32_t width);
// The span renderer of linmappoly's filtered indices: finds the shape from the
// source address and the pixel from the destination address.
void linmapfilterspan(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                      int32_t steprow, int32_t step, int32_t width);
// The shape scaled by a 16.16 factor, top-left at (x, y); a negative factor
// turns it half a turn.
void filterscaleshape(int32_t factor, SHAPE* shape, int32_t x, int32_t y);

} // namespace kova
