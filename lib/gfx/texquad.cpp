#include "lib/gfx/texquad.h"

#include <algorithm>

#include "lib/gfx/window.h"
#include "lib/sys/init.h"

namespace kova {

namespace {

[[noreturn]] void bldtblfail(int line, const char* format, int32_t rows)
{
    abortfile = "cmn\\bldtbl";
    abortline = line;
    assertmessage(format, rows);
}

// Rows [lo, hi) of the window are written, row y at table[y - base], from
// value stepping by s, each shifted down by shift bits.
void writerows(int32_t* table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t value, int64_t s,
               int shift)
{
    int64_t first = y0, end = std::min(y0 + rows, hi);
    if (first < lo) {
        value += (lo - first) * s;
        first = lo;
    }
    for (int64_t y = first; y < end; y++, value += s)
        table[y - base] = int32_t(value >> shift);
}

// Each of the rows slices the run from a0 to a1: row k covers a0 + k s to
// a0 + (k + 1) s, and the min table takes the slice's lower end, the max
// table its upper end.
int64_t buildx(int32_t* table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t a0, int64_t a1,
               bool max)
{
    if (rows <= 0 || y0 >= hi || y0 + rows < lo)
        return 0;
    int64_t s = ((a1 - a0) * 65536) / rows;
    writerows(table, base, lo, hi, y0, rows, a0 * 65536 + ((max ? s > 0 : s < 0) ? s : 0), s, 16);
    return s;
}

void buildfixed(int32_t* table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t a0, int64_t a1,
                int64_t xslope, bool max)
{
    if (rows <= 0 || y0 >= hi || y0 + rows < lo)
        return;
    int64_t s = (a1 - a0) / rows;
    writerows(table, base, lo, hi, y0, rows, a0 + ((max ? xslope > 0 : xslope < 0) ? s : 0), s, 0);
}

// The rows a public builder writes must fit its 768-row table, by index as
// well as by count.
void checkrows(int64_t y0, int64_t rows, int line, const char* format)
{
    const WINDOW& cw = currentwindow;
    if (rows <= 0 || y0 >= cw.maxy || y0 + rows < cw.miny)
        return;
    int64_t first = std::max<int64_t>(y0, cw.miny), end = std::min<int64_t>(y0 + rows, cw.maxy);
    if (end - first > TEXTUREQUADROWS || first < 0 || end > TEXTUREQUADROWS)
        bldtblfail(line, format, int32_t(std::clamp<int64_t>(end - first, INT32_MIN, INT32_MAX)));
}

int32_t fit32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

int32_t buildtablemin(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1)
{
    checkrows(y0, rows, 26, "buildtablemin (linearmapf) - exceeded 768 max height (%d)\n");
    return fit32(buildx(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, false));
}

int32_t buildtablemax(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1)
{
    checkrows(y0, rows, 58, "buildtablemax (linearmapf) - exceeded 768 max height (%d)\n");
    return fit32(buildx(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, true));
}

void buildfixedtablemin(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1, int32_t xslope)
{
    checkrows(y0, rows, 90, "buildfixedtablemin (linearmapf) - exceeded 768 max height (%d)\n");
    buildfixed(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, xslope, false);
}

void buildfixedtablemax(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1, int32_t xslope)
{
    checkrows(y0, rows, 124, "buildtablemin (linearmapf) - exceeded 768 max height (%d)\n");
    buildfixed(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, xslope, true);
}

namespace {

struct QUADTABLES {
    int32_t lx[TEXTUREQUADROWS], lu[TEXTUREQUADROWS], lv[TEXTUREQUADROWS];
    int32_t rx[TEXTUREQUADROWS], ru[TEXTUREQUADROWS], rv[TEXTUREQUADROWS];
};

// Both chains from the top vertex to the bottom one: the left one steps
// against dir, the right one with it. Every row from top to bottom is written
// by some downward edge of each chain.
void buildchains(QUADTABLES& t, const int32_t* T, const int32_t* S, int top, int bottom, int dir, int64_t base,
                 int64_t lo, int64_t hi)
{
    for (int side = 0; side < 2; side++) {
        bool right = side == 1;
        int i = top;
        while (i != bottom) {
            int j = (i + (right ? dir : -dir)) & 3;
            int64_t rows = int64_t(S[2 * j + 1]) - S[2 * i + 1] + 1;
            if (rows > 0) {
                int64_t s = buildx(right ? t.rx : t.lx, base, lo, hi, S[2 * i + 1], rows, S[2 * i], S[2 * j], right);
                buildfixed(right ? t.ru : t.lu, base, lo, hi, S[2 * i + 1], rows, T[2 * i], T[2 * j], s, right);
                buildfixed(right ? t.rv : t.lv, base, lo, hi, S[2 * i + 1], rows, T[2 * i + 1], T[2 * j + 1], s, right);
            }
            i = j;
        }
    }
}

} // namespace

void texturequadwith(SPANRENDERER renderer, SHAPE* shape, const int32_t* T, const int32_t* S)
{
    const WINDOW& cw = currentwindow;
    if (!renderer || !shape || !T || !S || cw.wram || !cw.wshape || !cw.wrowtbl || !cw.wbpptbl)
        return;
    if (shapetypebyte(shape) & 0x80)
        return;
    int32_t w = shapewidth(shape), h = shapeheight(shape);
    int srcbits = effectivebpp(shapedepth(shape)), dstbits = effectivebpp(cw.wbpp);
    // The renderers copy texels as they are: the shape must match the window.
    if (w <= 0 || h <= 0 || srcbits != dstbits || (srcbits != 8 && srcbits != 16))
        return;
    int64_t rowbytes = shaperowbytes(shape);
    const int64_t texel = srcbits / 8;

    int top = 0, bottom = 2;
    int32_t lo = S[1], hi = S[5];
    for (int i = 0; i < 4; i++) {
        int32_t y = S[2 * i + 1];
        if (y < lo)
            lo = y, top = i;
        else if (y > hi)
            hi = y, bottom = i;
    }
    if (lo >= cw.maxy || hi < cw.miny)
        return;
    auto slope = [&](int j) {
        return (int64_t(S[2 * j]) - S[2 * top]) * 65536 / (int64_t(S[2 * j + 1]) - S[2 * top + 1] + 1);
    };
    int dir = slope((top + 1) & 3) >= slope((top + 3) & 3) ? 1 : -1;

    QUADTABLES t;
    int64_t first = std::max(lo, cw.miny), last = std::min(hi, cw.maxy - 1);
    bool rebuilt = false;
    // Windows taller than the tables are drawn in bands of table rows.
    for (int64_t base = first; base <= last; base += TEXTUREQUADROWS) {
        int64_t end = std::min<int64_t>(last + 1, base + TEXTUREQUADROWS);
        buildchains(t, T, S, top, bottom, dir, base, base, end);
        for (int64_t y = base; y < end; y++) {
            int64_t k = y - base;
            int64_t l = t.lx[k], r = t.rx[k];
            int64_t width = r - l + 1;
            if (width <= 0) {
                // The slopes at the top told the winding wrong: once, the
                // chains swap sides.
                if (rebuilt)
                    return;
                rebuilt = true;
                dir = -dir;
                buildchains(t, T, S, top, bottom, dir, base, base, end);
                y--;
                continue;
            }
            if (l >= cw.maxx || r < cw.minx)
                continue;
            int64_t u = t.lu[k], v = t.lv[k];
            int64_t du = (int64_t(t.ru[k]) - u) / width, dv = (int64_t(t.rv[k]) - v) / width;
            clipspanx(l, width, u, du, v, dv);
            if (width <= 0) // an empty clip rectangle
                continue;
            clampspan(u, du, v, dv, width, w, h);
            // Texels of one or two bytes: the byte counts halve for the steps.
            int64_t bytes = (du >> 16) * texel + (dv >> 16) * rowbytes;
            int64_t step = texel == 1 ? bytes : bytes / 2,
                    steprow = texel == 1 ? bytes + rowbytes : (bytes + rowbytes) / 2;
            const uint8_t* source = shapepixels(shape) + (v >> 16) * rowbytes + (u >> 16) * texel;
            uint8_t* destination = cw.wshape + cw.wrowtbl[y] + cw.wbpptbl[l];
            renderer(source, destination, int32_t(u), int32_t(du), int32_t(v), int32_t(dv), int32_t(steprow),
                     int32_t(step), int32_t(width));
        }
    }
}

void texturequad(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spantmaskxf, shape, texture, screen);
}
void texturequad2(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spanmovxf, shape, texture, screen);
}
void texturequad3(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spanmovf, shape, texture, screen);
}
void texturequad4(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spantmaskf, shape, texture, screen);
}

namespace {

void wholeshape(void (*mapper)(SHAPE*, const int32_t*, const int32_t*), SHAPE* shape, const int32_t* screen)
{
    if (!shape)
        return;
    int32_t w = int32_t(int64_t(shapewidth(shape)) * 65536 - 1), h = int32_t(int64_t(shapeheight(shape)) * 65536 - 1);
    const int32_t texture[8] = {0, 0, w, 0, w, h, 0, h};
    mapper(shape, texture, screen);
}

} // namespace

void textureshape(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad, shape, screen); }
void textureshape2(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad2, shape, screen); }
void textureshape3(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad3, shape, screen); }
void textureshape4(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad4, shape, screen); }

} // namespace kova
