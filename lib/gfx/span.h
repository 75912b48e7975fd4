// Texture span renderers: one textured row of a polygon, stepping a 16.16
// source position with no per-pixel multiplication. The whole-texel part of
// the step is a precomputed address increment (one for the same row, one for
// one more row); the fractions run in 16-bit accumulators whose carries pick
// the increment.
#pragma once
#include <algorithm>
#include <cstdint>

#include "lib/gfx/window.h"

namespace kova {

// The span renderer call: source is the texel under the span's first pixel,
// destination the first pixel; u, v are 16.16 (only their fractions count,
// the whole parts are in the source address); du, dv the change per pixel;
// steprow = step + one source row; step = floor(du) texels + floor(dv) rows,
// both counted in source pixels; width in pixels.
using SPANRENDERER = void (*)(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                              int32_t steprow, int32_t step, int32_t width);

// 8-bit windows read 8-bit texels; 15- and 16-bit windows read 16-bit texels
// (the address is a byte address, the steps count texels). Other depths are
// not drawn.
void spanmovf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
              int32_t steprow, int32_t step, int32_t width);
void spantmaskf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                int32_t steprow, int32_t step, int32_t width);
void spansmaskf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                int32_t steprow, int32_t step, int32_t width);
void spanmovxf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
               int32_t steprow, int32_t step, int32_t width);
void spantmaskxf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                 int32_t steprow, int32_t step, int32_t width);
void spansmaskxf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                 int32_t steprow, int32_t step, int32_t width);

// Keeps every texel a span of width pixels reads inside a w x h texture: the
// start is clamped, and a step that would carry the far end outside is
// shortened so the end lands on the edge. Rounding in the edge and span
// quotients can otherwise reach one texel past a border.
inline void clampspan(int64_t& u, int64_t& du, int64_t& v, int64_t& dv, int64_t width, int64_t w, int64_t h)
{
    auto fit = [width](int64_t& a, int64_t& da, int64_t top) {
        a = std::clamp<int64_t>(a, 0, top);
        if (width <= 1)
            return;
        int64_t end = a + (width - 1) * da;
        if (end < 0 || end > top)
            da = (std::clamp<int64_t>(end, 0, top) - a) / (width - 1);
    };
    fit(u, du, w * 65536 - 1);
    fit(v, dv, h * 65536 - 1);
}

// Cuts a span of width pixels from column x to the current clip's columns,
// advancing the start position by the pixels cut on the left. The new width
// is 0 or less when nothing is left.
inline void clipspanx(int64_t& x, int64_t& width, int64_t& u, int64_t du, int64_t& v, int64_t dv)
{
    const WINDOW& cw = currentwindow;
    if (x < cw.minx) {
        int64_t d = cw.minx - x;
        u += d * du, v += d * dv;
        width -= d;
        x = cw.minx;
    }
    width = std::min<int64_t>(width, int64_t(cw.maxx) - x);
}

} // namespace kova
