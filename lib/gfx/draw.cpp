/*
 * Draws filled and xored rectangles, box outlines and single pixels into the current window,
 * clipped to its bounds. Rectangles and boxes turn the colour into a repeated pattern held in a
 * global, then send a pixel-less shape through the blit engine, whose table picks the row function
 * for the window's depth. Single pixels bypass the engine and go through a small accessor that
 * hides whether the window is linear or banked. The pattern depends on the current window's depth,
 * so the window must be selected before the call.
 */
#include "lib/gfx/draw.h"

#include <algorithm>

#include "lib/gfx/display.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

// Row functions receive only source, destination and pixel count, so the colour reaches them
// through these globals. Each must be set before the blit that uses it.
uint32_t drawrectpattern = 0;
uint32_t xorrectpattern = 0;

// The fill length is in bytes while n counts pixels: half a byte each here, then one, two and four
// in the functions below. The source pointer is ignored.
void drawrectmove4(uint8_t*, uint8_t* d, int32_t n) { blockfilllong(d, n / 2, drawrectpattern); }
void drawrectmove8(uint8_t*, uint8_t* d, int32_t n) { blockfilllong(d, n, drawrectpattern); }
void drawrectmove16(uint8_t*, uint8_t* d, int32_t n) { blockfilllong(d, ptrdiff_t(n) * 2, drawrectpattern); }
void drawrectmove32(uint8_t*, uint8_t* d, int32_t n) { blockfilllong(d, ptrdiff_t(n) * 4, drawrectpattern); }
void drawrectmove24(uint8_t*, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st24(d + 3 * i, drawrectpattern);
}

void xorrectmove4(uint8_t*, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n / 2; i++)
        d[i] ^= uint8_t(xorrectpattern);
}
void xorrectmove8(uint8_t*, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        d[i] ^= uint8_t(xorrectpattern);
}
void xorrectmove16(uint8_t*, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, ld16(d + 2 * i) ^ (xorrectpattern & 0xFFFF));
}
void xorrectmove24(uint8_t*, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st24(d + 3 * i, ld24(d + 3 * i) ^ (xorrectpattern & 0xFFFFFF));
}
void xorrectmove32(uint8_t*, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st32(d + 4 * i, ld32(d + 4 * i) ^ xorrectpattern);
}

// One row function per depth, in the order 4, 8, 15, 16, 24, 32 bits; 15 and 16 share one because
// both store two bytes a pixel.
const DFLTABLE drawrecttable = {
    {drawrectmove4, drawrectmove8, drawrectmove16, drawrectmove16, drawrectmove24, drawrectmove32}, nullptr, 0, 0};
const DFLTABLE xorrecttable = {
    {xorrectmove4, xorrectmove8, xorrectmove16, xorrectmove16, xorrectmove24, xorrectmove32}, nullptr, 0, 0};

namespace {

// Repeats the colour across 32 bits so that a fill can write whole longs: at 8 bits 0x07 becomes
// 0x07070707, at 16 bits 0x1234 becomes 0x12341234. Deeper colours pass unchanged.
uint32_t pattern(uint32_t colour)
{
    switch (currentwindow.wbpp) {
    case 4:
        return (colour & 15) * 0x11111111u;
    case 8:
        return (colour & 0xFF) * 0x01010101u;
    case 15:
    case 16:
        return (colour & 0xFFFF) * 0x00010001u;
    default:
        return colour;
    }
}

// A rectangle through the blit engine with a made-up shape of the window's
// type. It is cut to the clip first, so its size always fits the header.
void rect(int64_t x, int64_t y, int64_t w, int64_t h, const DFLTABLE* table)
{
    if (w <= 0 || h <= 0)
        return;
    // The sums are 64-bit so that a large x plus width cannot wrap. With minx 0, x -10 and width
    // 30 leave columns 0 to 19.
    int64_t x0 = std::max<int64_t>(x, currentwindow.minx), y0 = std::max<int64_t>(y, currentwindow.miny);
    int64_t x1 = std::min<int64_t>(x + w, currentwindow.maxx), y1 = std::min<int64_t>(y + h, currentwindow.maxy);
    if (x1 <= x0 || y1 <= y0)
        return;
    SHAPE header;
    setshapeheader(&header, currentwindow.type, int(x1 - x0), int(y1 - y0));
    movdfl(&header, int32_t(x0), int32_t(y0), table);
}

// Both corners are included and may come in either order. The sides skip the top and bottom rows,
// so on a box at least two pixels each way no corner is xored twice: from (2,3) to (6,8) they
// cover rows 4 to 7.
void box(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const DFLTABLE* table)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    int64_t w = x2 - x1 + 1;
    rect(x1, y1, w, 1, table);
    rect(x2, y1 + 1, 1, y2 - y1 - 1, table);
    rect(x1, y1 + 1, 1, y2 - y1 - 1, table);
    rect(x1, y2, w, 1, table);
}

// The maximums are exclusive. Pixel calls test this before the row and column tables are indexed.
bool inside(int32_t x, int32_t y)
{
    return x >= currentwindow.minx && x < currentwindow.maxx && y >= currentwindow.miny && y < currentwindow.maxy;
}

int pixelbytes(int bpp, const char* fn)
{
    switch (bpp) {
    case 4:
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
        LIBFAIL("cmn\\pixel", "%s - INVALID CURRENTWINDOW. BPP %d\n", fn, bpp);
    }
}

// The bytes of one pixel: in place on a linear window; on a banked screen
// copied out of (and back into) the one or two banks it lies in.
struct PIXELREF {
    uint8_t bytes[4];
    uint8_t* direct = nullptr;
    int64_t off = 0;
    int n = 0;

    PIXELREF(int32_t x, int32_t y, int size)
    {
        n = size;
        off = int64_t(currentwindow.wrowtbl[y]) + currentwindow.wbpptbl[x];
        if (!currentwindow.wram) {
            direct = currentwindow.wshape + off;
            return;
        }
        // Banks are 64 KB. A three-byte pixel at offset 65,535 has its first byte at the end of
        // bank 0 and the other two at offsets 0 and 1 of bank 1.
        int bank = int(off >> 16);
        int64_t o = off & 0xFFFF;
        banksel_(bank);
        for (int i = 0; i < n; i++) {
            if (o + i == 0x10000)
                banksel_(bank + 1);
            bytes[i] = currentwindow.wshape[(o + i) & 0xFFFF];
        }
    }
    // On a banked window this points into the object itself, so changes reach the screen only
    // through store().
    uint8_t* data() { return direct ? direct : bytes; }
    void store()
    {
        if (direct)
            return;
        int bank = int(off >> 16);
        int64_t o = off & 0xFFFF;
        // Selected again because loading a straddling pixel leaves the next bank current.
        banksel_(bank);
        for (int i = 0; i < n; i++) {
            if (o + i == 0x10000)
                banksel_(bank + 1);
            currentwindow.wshape[(o + i) & 0xFFFF] = bytes[i];
        }
    }
};

} // namespace

void drawrect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    drawrectpattern = pattern(colour);
    rect(x, y, width, height, &drawrecttable);
}

// Repeating the same call restores the pixels, as xor undoes itself.
void xorrect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    xorrectpattern = pattern(colour);
    rect(x, y, width, height, &xorrecttable);
}

void drawbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    drawrectpattern = pattern(colour);
    box(x1, y1, x2, y2, &drawrecttable);
}

void xorbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    xorrectpattern = pattern(colour);
    box(x1, y1, x2, y2, &xorrecttable);
}

uint32_t readpixel(int32_t x, int32_t y)
{
    // A pixel outside the clip reads as 0, the same as colour 0.
    if (!inside(x, y))
        return 0;
    int bpp = currentwindow.wbpp;
    PIXELREF p(x, y, pixelbytes(bpp, "readpixel"));
    const uint8_t* b = p.data();
    switch (bpp) {
    case 4:
        return (x & 1) ? b[0] >> 4 : b[0] & 15u;
    case 8:
        return b[0];
    case 15:
    case 16:
        return ld16(b);
    case 24:
        return ld24(b);
    default:
        return ld32(b);
    }
}

void writepixel(int32_t x, int32_t y, uint32_t colour)
{
    if (!inside(x, y))
        return;
    int bpp = currentwindow.wbpp;
    PIXELREF p(x, y, pixelbytes(bpp, "writepixel"));
    uint8_t* b = p.data();
    switch (bpp) {
    case 4:
        // Even columns use the low nibble, odd ones the high, and the neighbour's nibble is kept:
        // colour 9 at x 3 turns 0x25 into 0x95.
        b[0] = (x & 1) ? uint8_t((b[0] & 0x0F) | (colour & 15) << 4) : uint8_t((b[0] & 0xF0) | (colour & 15));
        break;
    case 8:
        b[0] = uint8_t(colour);
        break;
    case 15:
    case 16:
        st16(b, colour);
        break;
    case 24:
        st24(b, colour);
        break;
    default:
        st32(b, colour);
        break;
    }
    p.store();
}

uint32_t readpixelc(int32_t x, int32_t y) { return readpixel(x, y); }
void writepixelc(int32_t x, int32_t y, uint32_t colour) { writepixel(x, y, colour); }

void drawreset() { drawrectpattern = xorrectpattern = 0; }

} // namespace kova
