/*
 * Turns the clip rectangle of the current window into a Targa image in memory and writes it to
 * disk. savetarga takes the byte count from sizeoftarga, allocates that much and has readtargaadr
 * fill it. Both read depth and clip from currentwindow, so neither may change between the two
 * calls, or the image no longer matches its buffer.
 */
#include "lib/gfx/targa.h"

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"

namespace kova {

namespace {

constexpr int32_t TGAHEADER = 18;
constexpr int32_t TGACOLOURMAP = 768;

int targadepth() { return currentwindow.wbpp == 8 ? 8 : 24; }
int32_t targawidth() { return currentwindow.maxx - currentwindow.minx; }
int32_t targaheight() { return currentwindow.maxy - currentwindow.miny; }

} // namespace

int32_t sizeoftarga()
{
    int d = targadepth();
    int32_t w = targawidth(), h = targaheight();
    // An empty or inverted clip gives a 0 x 0 image, just the header and, at 8 bits, the palette.
    // readtargaadr makes the same test so that both agree.
    if (w <= 0 || h <= 0)
        w = h = 0;
    return w * h * d / 8 + TGAHEADER + (d == 8 ? TGACOLOURMAP : 0);
}

void readtargaadr(void* buffer)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    int d = targadepth();
    int32_t w = targawidth(), h = targaheight();
    if (w <= 0 || h <= 0)
        w = h = 0;
    p[0] = 0;
    p[1] = d == 8 ? 1 : 0;
    p[2] = d == 8 ? 1 : 2;
    putle16(p + 3, 0);
    putle16(p + 5, d == 8 ? 256 : 0);
    p[7] = 24;
    putle16(p + 8, uint32_t(currentwindow.minx));
    // The origin counts up from the window's bottom: height 5 with maxy 4 gives 1.
    putle16(p + 10, uint32_t(currentwindow.wheight - currentwindow.maxy));
    putle16(p + 12, uint32_t(w));
    putle16(p + 14, uint32_t(h));
    p[16] = uint8_t(d);
    // Descriptor 0 means a bottom-left origin, so the pixel loop must start with the lowest row.
    p[17] = 0;
    p += TGAHEADER;
    if (d == 8) {
        uint8_t rgb[768];
        getpalette(0, 256, rgb);
        for (int i = 0; i < 256; i++) {
            *p++ = rgb[3 * i + 2];
            *p++ = rgb[3 * i + 1];
            *p++ = rgb[3 * i];
        }
    }
    for (int32_t y = currentwindow.miny + h - 1; y >= currentwindow.miny; y--) {
        for (int32_t x = currentwindow.minx; x < currentwindow.minx + w; x++) {
            uint32_t c = readpixel(x, y);
            if (d == 8) {
                *p++ = uint8_t(c);
            } else {
                // Low byte first gives the file's blue, green, red order.
                uint32_t argb = getargb(c);
                *p++ = uint8_t(argb);
                *p++ = uint8_t(argb >> 8);
                *p++ = uint8_t(argb >> 16);
            }
        }
    }
}

int savetarga(const char* name)
{
    int32_t size = sizeoftarga();
    // The tagged allocator aborts when memory is short; a snapshot is not
    // worth the program, so look first.
    if (largestreserveableinclass(mb_default) < size + 64)
        return 0;
    void* buffer = galloc(size);
    readtargaadr(buffer);
    int ok = savefileadrz(name, buffer, size);
    gfree(buffer);
    return ok;
}

} // namespace kova
