/*
 * Draws textured spans in which a pixel is blended from the four texels around its 16.16 position.
 * The public span calls open the shape as a FILTERSOURCE, and filterspan then clips the row, steps
 * through the texture, fetches, blends and writes. Whole shapes are scaled by running one such
 * span a row, and the linear mapper's entry first works back from raw addresses to a shape and a
 * screen position. Everything goes to currentwindow, and texture rows may be found through the
 * shared shape row table, which has to fit the shape being read.
 */
#include "lib/gfx/filterspan.h"

#include <algorithm>

#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/span.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

namespace kova {

namespace {

// The shift moves the low bits of a channel into the top of the one below; the mask clears them,
// so the four channels are divided independently, each rounding down.
inline uint32_t half(uint32_t x) { return (x >> 1) & 0x7F7F7F7Fu; }
inline uint32_t quarter(uint32_t x) { return (x >> 2) & 0x3F3F3F3Fu; }
inline uint32_t eighth(uint32_t x) { return (x >> 3) & 0x1F1F1F1Fu; }
inline uint32_t sixteenth(uint32_t x) { return (x >> 4) & 0x0F0F0F0Fu; }

// w sixteenths of x, as a sum of shares that each truncate on their own.
inline uint32_t sixteenths(uint32_t x, uint32_t w)
{
    // The bit tests below cover weights up to 15, so 16 would come out as 0 without this. Weight 9
    // is a half and a sixteenth: 255 gives 127 + 15 = 142.
    if (w == 16)
        return x;
    uint32_t r = 0;
    if (w & 8)
        r += half(x);
    if (w & 4)
        r += quarter(x);
    if (w & 2)
        r += eighth(x);
    if (w & 1)
        r += sixteenth(x);
    return r;
}

// A texture of 32-bit ARGB texels or of 8-bit palette indices. Reads are
// clamped to the shape: the texel right of or below the last column or row
// is the edge texel itself.
struct FILTERSOURCE {
    const uint8_t* pixels;
    int64_t rowbytes;
    int32_t w, h;
    bool palette;

    bool open(SHAPE* shape, int depth)
    {
        if (!shape || (shapetypebyte(shape) & 0x80) || shapedepth(shape) != depth)
            return false;
        w = shapewidth(shape);
        h = shapeheight(shape);
        if (w <= 0 || h <= 0)
            return false;
        pixels = shapepixels(shape);
        rowbytes = shaperowbytes(shape);
        palette = depth == 8;
        return true;
    }
    const uint8_t* row(int32_t r) const
    {
        return pixels + (rowbytes == shaperowstride ? int64_t(shaperowoffset(r)) : r * rowbytes);
    }
    uint32_t texel(const uint8_t* r, int32_t i) const { return palette ? currentpalette[r[i]] : ld32(r + 4 * i); }

    // The four texels around (u, v); u and v come back clamped, their
    // fractions being the blend's weights.
    void fetch(int64_t& u, int64_t& v, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const
    {
        // Clamping to (w - 1) << 16 also clears the fraction, so past the edge the edge texel gets
        // full weight: with w = 3, u = 2.5 becomes 2.0.
        u = std::clamp<int64_t>(u, 0, int64_t(w - 1) << 16);
        v = std::clamp<int64_t>(v, 0, int64_t(h - 1) << 16);
        int32_t iu = int32_t(u >> 16), iv = int32_t(v >> 16);
        int32_t iu1 = std::min(iu + 1, w - 1), iv1 = std::min(iv + 1, h - 1);
        const uint8_t *r0 = row(iv), *r1 = row(iv1);
        a = texel(r0, iu), b = texel(r0, iu1), c = texel(r1, iu), d = texel(r1, iu1);
    }
};

// The screen pixel (5-6-5) under a blended ARGB word: below alpha 16 it
// stays, from 240 the word replaces it, between the two the screen shows
// through with weight 255 - alpha. Sums of words that were not premultiplied
// saturate rather than carry into the next field.
inline bool blend565(uint32_t argb, uint32_t& pixel)
{
    uint32_t a = argb >> 24;
    if (a < 0x10)
        return false;
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (a < 0xF0) {
        uint32_t keep = 255 - a;
        r = std::min(255u, r + ((pixel >> 11) & 31) * keep / 32);
        g = std::min(255u, g + ((pixel >> 5) & 63) * keep / 64);
        b = std::min(255u, b + (pixel & 31) * keep / 32);
    }
    pixel = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    return true;
}

void filterspan(const FILTERSOURCE& src, bool fourtexel, int64_t u, int64_t v, int64_t du, int64_t dv, int64_t x,
                int64_t y, int64_t width)
{
    const WINDOW& cw = currentwindow;
    if (width <= 0 || y < cw.miny || y >= cw.maxy || !cw.wshape || !cw.wrowtbl)
        return;
    clipspanx(x, width, u, du, v, dv);
    bool sixteen = cw.wbpp == 16;
    uint8_t* row = sixteen && !cw.wram ? cw.wshape + cw.wrowtbl[y] : nullptr;
    for (int64_t i = 0; i < width; i++, u += du, v += dv) {
        // fetch clamps what it is given, so it gets copies: from u = -3.0 stepping by 1.0, the
        // edge texel has to repeat until u itself reaches 0.
        int64_t cu = u, cv = v;
        uint32_t a, b, c, d;
        src.fetch(cu, cv, a, b, c, d);
        uint32_t blend = fourtexel ? blend4argb(a, b, c, d, int32_t(cu), int32_t(cv))
                                   : lerpargb(lerpargb(a, b, int32_t(cu)), lerpargb(c, d, int32_t(cu)), int32_t(cv));
        int32_t px = int32_t(x + i);
        if (!sixteen) {
            writeargbpixel(px, int32_t(y), blend);
            continue;
        }
        uint32_t pixel = row ? ld16(row + cw.wbpptbl[px]) : readpixel(px, int32_t(y));
        if (!blend565(blend, pixel))
            continue;
        if (row)
            st16(row + cw.wbpptbl[px], pixel);
        else
            writepixel(px, int32_t(y), pixel);
    }
}

} // namespace

uint32_t blend4argb(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t u, int32_t v)
{
    // The four products add to 16: fractions of a half and a quarter give fa = 2, fb = 1 and
    // weights 6, 6, 2, 2. As shares round down, no channel passes 255 and none carries into the
    // next.
    uint32_t fa = (uint32_t(u) >> 14) & 3, fb = (uint32_t(v) >> 14) & 3;
    return sixteenths(a, (4 - fa) * (4 - fb)) + sixteenths(b, fa * (4 - fb)) + sixteenths(c, (4 - fa) * fb) +
        sixteenths(d, fa * fb);
}

uint32_t lerpargb(uint32_t p, uint32_t q, int32_t f)
{
    switch ((uint32_t(f) >> 13) & 7) {
    case 0:
        return p;
    case 1:
        return p - eighth(p) + eighth(q);
    case 2:
        return p - quarter(p) + quarter(q);
    case 3:
        // Five eighths and three eighths, made by multiplying masked shares by 4 and adding or
        // taking one. Rounding comes first, so two texels of 255 give 8 * 31 = 248.
        return 4 * eighth(p) + eighth(p) + 4 * eighth(q) - eighth(q);
    case 4:
        return half(p) + half(q);
    case 5:
        return 4 * eighth(p) - eighth(p) + 4 * eighth(q) + eighth(q);
    case 6:
        return quarter(p) + 3 * quarter(q);
    default:
        return eighth(p) + q - eighth(q);
    }
}

void filterspanargb(SHAPE* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y, int32_t width)
{
    FILTERSOURCE src;
    if (src.open(shape, 32))
        filterspan(src, currentwindow.wbpp == 16, u, v, du, dv, x, y, width);
}

void filterspanpal(SHAPE* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y, int32_t width)
{
    FILTERSOURCE src;
    if (src.open(shape, 8))
        filterspan(src, false, u, v, du, dv, x, y, width);
}

void linmapfilterspan(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                      int32_t steprow, int32_t step, int32_t width)
{
    const WINDOW& cw = currentwindow;
    if (width <= 0 || !cw.wshape || !cw.wrowtbl || cw.wbytes <= 0)
        return;
    int64_t rowlen = int64_t(steprow) - step;
    // Takes back the whole rows and columns the caller added: with rows of 8, u = 3.25 and v =
    // 5.75 it is 5 * 8 + 3 = 43 bytes. The shape's 16-byte header must lie right before its
    // pixels.
    const uint8_t* pixels = source - (int64_t(v >> 16) * rowlen + (u >> 16));
    SHAPE* shape = reinterpret_cast<SHAPE*>(const_cast<uint8_t*>(pixels - 16));
    // The remainder is used as the column at any depth, so the caller counts one byte a pixel
    // within the row, and the column must stay below wbytes.
    ptrdiff_t offset = destination - (cw.wshape + cw.wrowtbl[0]);
    filterspanpal(shape, u, v, du, dv, int32_t(offset % cw.wbytes), int32_t(offset / cw.wbytes), width);
}

void filterscaleshape(int32_t factor, SHAPE* shape, int32_t x, int32_t y)
{
    if (!shape)
        return;
    int64_t s = factor < 0 ? -int64_t(factor) : factor;
    int64_t w = shapewidth(shape), h = shapeheight(shape);
    // Too small to draw: left before a copy is made, so none is left behind.
    if (s <= 655 || w <= 0 || h <= 0)
        return;
    SHAPECOPY copy;
    SHAPE* src = shape;
    if (shapedepth(shape) != 32)
        src = copy.shape = convertshapedepth(shape, 32);
    // At least 2 each way, because the steps divide by W - 1 and H - 1.
    int64_t W = std::max<int64_t>(2, (w * s + 32768) >> 16), H = std::max<int64_t>(2, (h * s + 32768) >> 16);
    initshaperowtbl(src);
    // Insets both ends so that samples sit at pixel centres when shrinking: at factor 0.5 this is
    // 65536 - 32768, half a texel, and 8 texels become 4 samples from 0.5 to 6.5 in steps of 2.
    // Enlarging gives 0.
    int64_t c = std::max<int64_t>(0, ((int64_t(1) << 32) / s) / 2 - 32768);
    int64_t u0 = c, u1 = ((w - 1) << 16) - c, v0 = c, v1 = ((h - 1) << 16) - c;
    if (factor < 0) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    int64_t du = (u1 - u0) / (W - 1), dv = (v1 - v0) / (H - 1);
    const WINDOW& cw = currentwindow;
    int64_t X = x, Y = y;
    if (X < cw.minx) {
        u0 += (cw.minx - X) * du;
        W -= cw.minx - X;
        X = cw.minx;
    }
    W = std::min<int64_t>(W, int64_t(cw.maxx) - X);
    if (Y < cw.miny) {
        v0 += (cw.miny - Y) * dv;
        H -= cw.miny - Y;
        Y = cw.miny;
    }
    H = std::min<int64_t>(H, int64_t(cw.maxy) - Y);
    if (W <= 0 || H <= 0)
        return;
    auto fit = [](int64_t a) { return int32_t(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX)); };
    int64_t v = v0;
    for (int64_t r = 0; r < H; r++, v += dv)
        filterspanargb(src, fit(u0), fit(v), fit(du), 0, int32_t(X), int32_t(Y + r), int32_t(W));
}

} // namespace kova
