#include "lib/gfx/scale.h"

#include <algorithm>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

uint8_t *scalesource = nullptr;
int32_t *scalesteps = scalesteptable;
int32_t scalesteptable[SCALESTEPS];
uint8_t **scaletranslation = nullptr;

void setscalesource(uint8_t *source, int32_t *steps)
{
    scalesource = source;
    scalesteps = steps;
}

void setscaletranslation(uint8_t **table) { scaletranslation = table; }

void buildscalesteps(int32_t *table, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t pitch, int32_t count)
{
    int32_t n = (count + 1) & ~1; // written in pairs
    for (int32_t i = 0; i < n; i++) {
        int64_t ui = int64_t(u) + int64_t(i) * du, vi = int64_t(v) + int64_t(i) * dv;
        table[i] = int32_t((vi >> 16) * pitch + (ui >> 16));
    }
}

// ---------------------------------------------------------------------------
// Row writers. Pixel sizes follow the window: 8, 15/16, 24 and 32 bits.
// 4-bit windows (two pixels a byte) are not drawn into. The writers that only
// make sense for palette pixels act as their plain forms on deeper windows.

namespace
{

int writerbytes()
{
    switch (currentwindow.wbpp) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

template <typename F>
inline void eachpixel(int32_t destoffset, int32_t sourceoffset, int32_t count, F f)
{
    uint8_t *d = currentwindow.wshape + destoffset;
    const uint8_t *s = scalesource + sourceoffset;
    const int32_t *st = scalesteps;
    switch (writerbytes()) {
    case 1:
        for (int32_t i = 0; i < count; i++)
            f(d + i, s + st[i], 1);
        break;
    case 2:
        for (int32_t i = 0; i < count; i++)
            f(d + 2 * i, s + 2 * int64_t(st[i]), 2);
        break;
    case 3:
        for (int32_t i = 0; i < count; i++)
            f(d + 3 * i, s + 3 * int64_t(st[i]), 3);
        break;
    case 4:
        for (int32_t i = 0; i < count; i++)
            f(d + 4 * i, s + 4 * int64_t(st[i]), 4);
        break;
    default:
        break;
    }
}

// Transparent pixel of each depth: FFh, 0, 0 (all three bytes), alpha 0.
inline bool transparent(const uint8_t *s, int b)
{
    switch (b) {
    case 1:
        return s[0] == 0xFF;
    case 2:
        return ld16(s) == 0;
    case 3:
        return ld24(s) == 0;
    default:
        return s[3] == 0;
    }
}

inline void copypixel(uint8_t *d, const uint8_t *s, int b) { std::memcpy(d, s, size_t(b)); }

} // namespace

void scalerowmovf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t *d, const uint8_t *s, int b) { copypixel(d, s, b); });
}

void scalerowtmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t *d, const uint8_t *s, int b) {
        if (!transparent(s, b))
            copypixel(d, s, b);
    });
}

void scalerowtmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t *d, const uint8_t *s, int b) {
        if (b != 1) {
            if (!transparent(s, b))
                copypixel(d, s, b);
            return;
        }
        uint8_t t = colourx[s[0]];
        if (t != 0xFF)
            d[0] = t;
    });
}

void scalerowmovxf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t *d, const uint8_t *s, int b) {
        if (b != 1)
            copypixel(d, s, b);
        else
            d[0] = colourx[s[0]];
    });
}

namespace
{

inline void shadowpixel(uint8_t *d, uint8_t v)
{
    if (v == 0xFF)
        return;
    d[0] = v == 0xFE ? shadowx[d[0]] : v;
}

} // namespace

void scalerowsmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t *d, const uint8_t *s, int b) {
        if (b != 1) {
            if (!transparent(s, b))
                copypixel(d, s, b);
            return;
        }
        shadowpixel(d, s[0]);
    });
}

void scalerowsmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t *d, const uint8_t *s, int b) {
        if (b != 1) {
            if (!transparent(s, b))
                copypixel(d, s, b);
            return;
        }
        shadowpixel(d, colourx[s[0]]);
    });
}

void scalerowlut(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    if (writerbytes() != 1 || !scaletranslation)
        return;
    eachpixel(destoffset, sourceoffset, count,
              [](uint8_t *d, const uint8_t *s, int) { d[0] = scaletranslation[s[0]][d[0]]; });
}

void scalerowdouble(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    uint8_t *d = currentwindow.wshape + destoffset;
    const uint8_t *s = scalesource + sourceoffset;
    for (int32_t i = 0; i < count; i++)
        d[i] = s[i / 2];
}

void scalerowcopy(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    if (count > 0)
        std::memmove(currentwindow.wshape + destoffset, scalesource + sourceoffset, size_t(count));
}

// ---------------------------------------------------------------------------
// The scaled modules.

namespace
{

// Banked screens: a row that runs past the 64 KB window continues at the
// start of the next bank, reading the step table on from where it stopped.
void bankrow(ROWWRITER writer, int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    int b = writerbytes();
    if (b == 0)
        return;
    int bank = destoffset >> 16;
    int32_t o = destoffset & 0xFFFF;
    banksel_(bank);
    if (int64_t(count) * b <= 0x10000 - o) {
        writer(o, sourceoffset, count);
        return;
    }
    int32_t n = (0x10000 - o) / b;
    writer(o, sourceoffset, n);
    banksel_(bank + 1);
    int32_t *steps = scalesteps;
    scalesteps = steps + n;
    writer(0, sourceoffset, count - n);
    scalesteps = steps;
}

int64_t fixmul(int64_t a, int64_t b)
{
    int64_t p = a * b;
    return (p >> 16) + ((p >> 15) & 1);
}

void scaledraw(ROWWRITER writer, int64_t W, int64_t H, SHAPE *shape, int64_t x, int64_t y)
{
    if (W == 0 || H == 0 || writerbytes() == 0)
        return;
    SHAPE *src = shape;
    struct FREETEMP {
        SHAPE *s = nullptr;
        ~FREETEMP()
        {
            if (s)
                purgememadr(s);
        }
    } temp;
    if (shapetypebyte(shape) != currentwindow.type)
        src = temp.s = convertshapetype(shape, currentwindow.type);
    const WINDOW &cw = currentwindow;
    int64_t aw = W < 0 ? -W : W, ah = H < 0 ? -H : H;
    if (x >= cw.maxx || y >= cw.maxy || x + aw <= cw.minx || y + ah <= cw.miny)
        return;
    int64_t sw = shapewidth(src), sh = shapeheight(src);
    if (sw <= 0 || sh <= 0)
        return;
    int64_t du = (sw << 16) / W, dv = (sh << 16) / H;
    int64_t u = W > 0 ? du / 2 : (sw << 16) + du / 2;
    int64_t v = H > 0 ? dv / 2 : (sh << 16) + dv / 2;
    W = aw;
    H = ah;
    int64_t d = cw.miny - y;
    if (d > 0) {
        v += d * dv;
        H -= d;
        y = cw.miny;
    }
    if (y + H > cw.maxy)
        H = cw.maxy - y;
    d = cw.minx - x;
    if (d > 0) {
        u += d * du;
        W -= d;
        x = cw.minx;
    }
    if (x + W > cw.maxx)
        W = cw.maxx - x;
    if (W <= 0 || H <= 0)
        return;
    int64_t rowsize = shaperowbytes(src);
    uint8_t *pixels = shapepixels(src);
    // Wider rows than the step table holds are drawn in column slices.
    constexpr int32_t SLICE = SCALESTEPS - 16;
    for (int64_t c0 = 0; c0 < W; c0 += SLICE) {
        int32_t n = int32_t(std::min<int64_t>(SLICE, W - c0));
        for (int32_t i = 0; i < ((n + 1) & ~1); i++) {
            int64_t col = (u + (c0 + i) * du) >> 16;
            scalesteptable[i] = int32_t(std::clamp<int64_t>(col, 0, sw - 1)); // never outside the shape
        }
        setscalesource(pixels, scalesteptable);
        int64_t dest = int64_t(cw.wrowtbl[y]) + cw.wbpptbl[x + c0];
        int64_t vv = v;
        for (int64_t r = 0; r < H; r++) {
            int64_t row = std::clamp<int64_t>(vv >> 16, 0, sh - 1);
            if (cw.wram)
                bankrow(writer, int32_t(dest), int32_t(row * rowsize), n);
            else
                writer(int32_t(dest), int32_t(row * rowsize), n);
            dest += cw.wbytes;
            vv += dv;
        }
    }
}

void scalecentred(ROWWRITER writer, int64_t W, int64_t H, SHAPE *shape, int64_t x, int64_t y)
{
    int64_t sw = shapewidth(shape), sh = shapeheight(shape);
    if (sw <= 0 || sh <= 0)
        return;
    int64_t cx = shapecentrex(shape), cy = shapecentrey(shape);
    int64_t fx = (W << 16) / sw, fy = (H << 16) / sh;
    x = fx >= 0 ? x - fixmul(fx, cx) : x + fixmul(fx, sw - cx);
    y = fy >= 0 ? y - fixmul(fy, cy) : y + fixmul(fy, sh - cy);
    scaledraw(writer, W, H, shape, x, y);
}

void scalefactor(ROWWRITER writer, int64_t f, SHAPE *shape, int64_t x, int64_t y)
{
    int64_t af = f < 0 ? -f : f;
    scaledraw(writer, (shapewidth(shape) * f) >> 16, (shapeheight(shape) * af) >> 16, shape, x, y);
}

void scalefactorcentred(ROWWRITER writer, int64_t f, SHAPE *shape, int64_t x, int64_t y)
{
    int64_t sw = shapewidth(shape), sh = shapeheight(shape);
    int64_t af = f < 0 ? -f : f;
    x = f >= 0 ? x - fixmul(f, shapecentrex(shape)) : x + fixmul(f, sw - shapecentrex(shape));
    y = y - fixmul(af, shapecentrey(shape));
    scaledraw(writer, (sw * f) >> 16, (sh * af) >> 16, shape, x, y);
}

} // namespace

// scalemovf: the scaled module of scalerowmovf.
void scalemovfbank(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    bankrow(scalerowmovf, destoffset, sourceoffset, count);
}
void scalemovf(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaledraw(scalerowmovf, width, height, shape, x, y);
}
void scalemovfc(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalecentred(scalerowmovf, width, height, shape, x, y);
}
void scalemovfpos(int32_t width, int32_t height, SHAPE *shape)
{
    scaledraw(scalerowmovf, width, height, shape, shapeposx(shape), shapeposy(shape));
}
void scalemovffactor(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactor(scalerowmovf, factor, shape, x, y);
}
void scalemovffactorc(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactorcentred(scalerowmovf, factor, shape, x, y);
}
void scalemovf2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalemovf(width, height, shape, x, y);
}
void scalemovfc2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalemovfc(width, height, shape, x, y);
}
void scalemovfpos2(int32_t width, int32_t height, SHAPE *shape) { scalemovfpos(width, height, shape); }
void scalemovffactor2(int32_t factor, SHAPE *shape, int32_t x, int32_t y) { scalemovffactor(factor, shape, x, y); }
void scalemovffactorc2(int32_t factor, SHAPE *shape, int32_t x, int32_t y) { scalemovffactorc(factor, shape, x, y); }

// scaletmaskxf: the scaled module of scalerowtmaskxf.
void scaletmaskxfbank(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    bankrow(scalerowtmaskxf, destoffset, sourceoffset, count);
}
void scaletmaskxf(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaledraw(scalerowtmaskxf, width, height, shape, x, y);
}
void scaletmaskxfc(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalecentred(scalerowtmaskxf, width, height, shape, x, y);
}
void scaletmaskxfpos(int32_t width, int32_t height, SHAPE *shape)
{
    scaledraw(scalerowtmaskxf, width, height, shape, shapeposx(shape), shapeposy(shape));
}
void scaletmaskxffactor(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactor(scalerowtmaskxf, factor, shape, x, y);
}
void scaletmaskxffactorc(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactorcentred(scalerowtmaskxf, factor, shape, x, y);
}
void scaletmaskxf2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskxf(width, height, shape, x, y);
}
void scaletmaskxfc2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskxfc(width, height, shape, x, y);
}
void scaletmaskxfpos2(int32_t width, int32_t height, SHAPE *shape) { scaletmaskxfpos(width, height, shape); }
void scaletmaskxffactor2(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskxffactor(factor, shape, x, y);
}
void scaletmaskxffactorc2(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskxffactorc(factor, shape, x, y);
}

// scalesmaskxf: the scaled module of scalerowsmaskxf.
void scalesmaskxfbank(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    bankrow(scalerowsmaskxf, destoffset, sourceoffset, count);
}
void scalesmaskxf(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaledraw(scalerowsmaskxf, width, height, shape, x, y);
}
void scalesmaskxfc(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalecentred(scalerowsmaskxf, width, height, shape, x, y);
}
void scalesmaskxfpos(int32_t width, int32_t height, SHAPE *shape)
{
    scaledraw(scalerowsmaskxf, width, height, shape, shapeposx(shape), shapeposy(shape));
}
void scalesmaskxffactor(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactor(scalerowsmaskxf, factor, shape, x, y);
}
void scalesmaskxffactorc(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactorcentred(scalerowsmaskxf, factor, shape, x, y);
}
void scalesmaskxf2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskxf(width, height, shape, x, y);
}
void scalesmaskxfc2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskxfc(width, height, shape, x, y);
}
void scalesmaskxfpos2(int32_t width, int32_t height, SHAPE *shape) { scalesmaskxfpos(width, height, shape); }
void scalesmaskxffactor2(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskxffactor(factor, shape, x, y);
}
void scalesmaskxffactorc2(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskxffactorc(factor, shape, x, y);
}

// scaletmaskf: the scaled module of scalerowtmaskf.
void scaletmaskfbank(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    bankrow(scalerowtmaskf, destoffset, sourceoffset, count);
}
void scaletmaskf(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaledraw(scalerowtmaskf, width, height, shape, x, y);
}
void scaletmaskfc(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalecentred(scalerowtmaskf, width, height, shape, x, y);
}
void scaletmaskfpos(int32_t width, int32_t height, SHAPE *shape)
{
    scaledraw(scalerowtmaskf, width, height, shape, shapeposx(shape), shapeposy(shape));
}
void scaletmaskffactor(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactor(scalerowtmaskf, factor, shape, x, y);
}
void scaletmaskffactorc(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactorcentred(scalerowtmaskf, factor, shape, x, y);
}
void scaletmaskf2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskf(width, height, shape, x, y);
}
void scaletmaskfc2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskfc(width, height, shape, x, y);
}
void scaletmaskfpos2(int32_t width, int32_t height, SHAPE *shape) { scaletmaskfpos(width, height, shape); }
void scaletmaskffactor2(int32_t factor, SHAPE *shape, int32_t x, int32_t y) { scaletmaskffactor(factor, shape, x, y); }
void scaletmaskffactorc2(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scaletmaskffactorc(factor, shape, x, y);
}

// scalesmaskf: the scaled module of scalerowsmaskf.
void scalesmaskfbank(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    bankrow(scalerowsmaskf, destoffset, sourceoffset, count);
}
void scalesmaskf(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaledraw(scalerowsmaskf, width, height, shape, x, y);
}
void scalesmaskfc(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalecentred(scalerowsmaskf, width, height, shape, x, y);
}
void scalesmaskfpos(int32_t width, int32_t height, SHAPE *shape)
{
    scaledraw(scalerowsmaskf, width, height, shape, shapeposx(shape), shapeposy(shape));
}
void scalesmaskffactor(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactor(scalerowsmaskf, factor, shape, x, y);
}
void scalesmaskffactorc(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactorcentred(scalerowsmaskf, factor, shape, x, y);
}
void scalesmaskf2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskf(width, height, shape, x, y);
}
void scalesmaskfc2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskfc(width, height, shape, x, y);
}
void scalesmaskfpos2(int32_t width, int32_t height, SHAPE *shape) { scalesmaskfpos(width, height, shape); }
void scalesmaskffactor2(int32_t factor, SHAPE *shape, int32_t x, int32_t y) { scalesmaskffactor(factor, shape, x, y); }
void scalesmaskffactorc2(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalesmaskffactorc(factor, shape, x, y);
}

// scalemovxf: the scaled module of scalerowmovxf.
void scalemovxfbank(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    bankrow(scalerowmovxf, destoffset, sourceoffset, count);
}
void scalemovxf(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scaledraw(scalerowmovxf, width, height, shape, x, y);
}
void scalemovxfc(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalecentred(scalerowmovxf, width, height, shape, x, y);
}
void scalemovxfpos(int32_t width, int32_t height, SHAPE *shape)
{
    scaledraw(scalerowmovxf, width, height, shape, shapeposx(shape), shapeposy(shape));
}
void scalemovxffactor(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactor(scalerowmovxf, factor, shape, x, y);
}
void scalemovxffactorc(int32_t factor, SHAPE *shape, int32_t x, int32_t y)
{
    scalefactorcentred(scalerowmovxf, factor, shape, x, y);
}
void scalemovxf2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalemovxf(width, height, shape, x, y);
}
void scalemovxfc2(int32_t width, int32_t height, SHAPE *shape, int32_t x, int32_t y)
{
    scalemovxfc(width, height, shape, x, y);
}
void scalemovxfpos2(int32_t width, int32_t height, SHAPE *shape) { scalemovxfpos(width, height, shape); }
void scalemovxffactor2(int32_t factor, SHAPE *shape, int32_t x, int32_t y) { scalemovxffactor(factor, shape, x, y); }
void scalemovxffactorc2(int32_t factor, SHAPE *shape, int32_t x, int32_t y) { scalemovxffactorc(factor, shape, x, y); }
