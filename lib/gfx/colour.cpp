/*
 * Turns ARGB words into pixel values of the current window and back, and finds nearest palette
 * colours, shadow colours and blended pixels. On palette windows a lookup goes through the inverse
 * map when one is built and otherwise searches currentpalette in full. The map is a snapshot: it
 * depends on the palette and on destcolourmask at the time it was built, so a change to either
 * takes effect in mapped lookups only after initinversetable runs again. The shadow search obeys
 * the same destination mask, and the blending code reads a pixel, mixes it as ARGB or as packed
 * fields, and writes it back through these conversions.
 */
#include "lib/gfx/colour.h"

#include <iterator>
#include <algorithm>
#include <cstring>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

// Failures keep the source line the messages have always carried.
#define COLOURFAIL(line, ...) (abortfile = "cmn\\getargb", abortline = (line), assertmessage(__VA_ARGS__))

// Points to a block from the memory manager that restoreinversetable releases. A null pointer is a
// normal state and sends lookups to the full search.
uint8_t* inversetbl = nullptr;
uint8_t shadowx[256] = {};

// Start-up masks: 0-253 may be chosen as nearest colours (254 is the shadow
// and 255 the transparent colour); every colour gets a shadow.
#define ONES16 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
#define ONES240                                                                                                        \
    ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16, ONES16,    \
        ONES16
uint8_t destcolourmask[256] = {ONES240, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
uint8_t sourcecolourmask[256] = {ONES240, ONES16};
#undef ONES240
#undef ONES16

namespace {

inline uint32_t red(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t green(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t blue(uint32_t c) { return c & 0xFF; }
// Index of a colour's cell, from the top five bits of each channel: 0x123456 gives 2, 6 and 10, so
// 2 * 1024 + 6 * 32 + 10 = 2250. It must agree with the order in which buildmap lays out its
// cells.
inline uint32_t cell(uint32_t c) { return (red(c) >> 3) << 10 | (green(c) >> 3) << 5 | blue(c) >> 3; }

// ---------------------------------------------------------------------------
// The inverse colour map, built incrementally: each allowed colour takes
// every cell to whose centre it is nearer than what the cell holds (on equal
// distances the lower index wins). A colour's region on the cell lattice can
// have rows without a cell between rows that have some, so a scan that grows
// the region row by row and stops at its first empty row misses cells.
// Instead the cells are grouped in boxes of 4 x 4 x 4 that keep the largest
// distance they hold, and a colour visits only the boxes its distance could
// still beat. The result is exactly the nearest colour of every cell.

constexpr int mapbits = 5;
constexpr int32_t colormax = 1 << mapbits;
constexpr int32_t cellsize = 1 << (8 - mapbits);
constexpr int32_t mapcells = colormax * colormax * colormax;
constexpr int32_t boxcells = 4;
constexpr int32_t boxes = colormax / boxcells;

// Cells are 8 channel steps wide, so cell 0 is centred on 4 and cell 31 on 252.
inline int32_t centre(int32_t c) { return c * cellsize + cellsize / 2; }

// Squared distance from a channel value to the nearest cell centre of a
// box's span on that axis.
inline int32_t axisgap(int32_t v, int32_t box)
{
    // Box 1 spans the centres 36 to 60, so a value of 30 is 6 away and gives 36. A value inside
    // the span gives 0 even when it falls between two centres; the result is therefore a lower
    // bound, which is what makes skipping a box on it correct.
    int32_t lo = centre(box * boxcells), hi = centre(box * boxcells + boxcells - 1);
    int32_t d = v < lo ? lo - v : v > hi ? v - hi : 0;
    return d * d;
}

// Both buffers need mapcells entries. Throughout the loops each boxmax entry is at least as large
// as every distance held in its box.
void buildmap(const uint32_t* palette, uint32_t* dist, uint8_t* map)
{
    uint32_t boxmax[boxes * boxes * boxes];
    for (int i = 0; i < mapcells; i++)
        dist[i] = 0xFFFFFFFFu;
    // With every colour masked out the map stays at index 0, the same answer that nearest gives.
    std::memset(map, 0, size_t(mapcells));
    for (auto& v : boxmax)
        v = 0xFFFFFFFFu;
    // Colours in bit-reversed index order: neighbours in a palette's ramps
    // come far apart, so the boxes' bounds fall quickly. Equal distances
    // still go to the lower index.
    for (int n = 0; n < 256; n++) {
        // Reverses the eight bits of n: 1 becomes 128, 2 becomes 64 and 3 becomes 192. Each index
        // still comes up exactly once.
        int index = 0;
        for (int bit = 0; bit < 8; bit++)
            index |= ((n >> bit) & 1) << (7 - bit);
        if (!destcolourmask[index])
            continue;
        int32_t cr = int32_t(red(palette[index])), cg = int32_t(green(palette[index])),
                cb = int32_t(blue(palette[index]));
        // The green and blue gaps depend only on the colour, so they are worked out once here and
        // not again for every box.
        int32_t gapg[boxes], gapb[boxes];
        for (int k = 0; k < boxes; k++)
            gapg[k] = axisgap(cg, k), gapb[k] = axisgap(cb, k);
        for (int br = 0; br < boxes; br++) {
            int32_t gr = axisgap(cr, br);
            for (int bg = 0; bg < boxes; bg++) {
                int32_t grg = gr + gapg[bg];
                for (int bb = 0; bb < boxes; bb++) {
                    uint32_t& bm = boxmax[(br * boxes + bg) * boxes + bb];
                    if (uint32_t(grg + gapb[bb]) > bm) // equal may still win on its index
                        continue;
                    // Some cell of the box may be taken: visit its rows.
                    bool written = false;
                    // Collects the largest distance over all 64 cells of the box, the unchanged
                    // ones too, so that it can replace the old bound.
                    uint32_t m = 0;
                    for (int r = br * boxcells; r < br * boxcells + boxcells; r++) {
                        int32_t dr = cr - centre(r);
                        for (int g = bg * boxcells; g < bg * boxcells + boxcells; g++) {
                            int32_t dg = cg - centre(g);
                            uint32_t rowbound = uint32_t(dr * dr + dg * dg);
                            // Map index of the first cell of this row within the box, in the
                            // layout that cell() uses.
                            int32_t at = (r * colormax + g) * colormax + bb * boxcells;
                            for (int b = 0; b < boxcells; b++) {
                                int32_t db = cb - centre(bb * boxcells + b);
                                uint32_t d = rowbound + uint32_t(db * db);
                                // Since indices do not arrive in rising order, a tie has to be
                                // settled by comparing them. If colours 128 and 1 are equal, 128
                                // comes first and 1 takes its cells over later. An untouched cell
                                // holds 0xFFFFFFFF, which no real distance reaches, so the first
                                // colour always wins there.
                                if (d < dist[at + b] || (d == dist[at + b] && index < map[at + b])) {
                                    dist[at + b] = d;
                                    map[at + b] = uint8_t(index);
                                    written = true;
                                }
                                m = dist[at + b] > m ? dist[at + b] : m;
                            }
                        }
                    }
                    // Without a write no distance in the box has changed, so the old bound still
                    // holds.
                    if (written)
                        bm = m;
                }
            }
        }
    }
}

// Nearest allowed colour of an ARGB palette by plain search.
uint32_t nearest(const uint32_t* palette, uint32_t argb)
{
    int32_t r = int32_t(red(argb)), g = int32_t(green(argb)), b = int32_t(blue(argb));
    uint32_t best = 0, bestd = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 256; i++) {
        if (!destcolourmask[i])
            continue;
        uint32_t c = palette[i];
        int32_t dr = int32_t(red(c)) - r, dg = int32_t(green(c)) - g, db = int32_t(blue(c)) - b;
        uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        // The strict comparison over rising indices keeps the lowest index on ties, in line with
        // buildmap. Alpha plays no part in the distance.
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    return best;
}

// Both scalings round, and a 6-bit value survives the trip to 8 bits and back: 1 becomes 287 / 63
// = 4, and 4 becomes 380 / 255 = 1. An input above 63 gives more than 255, so callers cut the
// result to a byte.
inline uint32_t sixtoeight(uint32_t v) { return (v * 255 + 32) / 63; }
inline uint32_t eighttosix(uint32_t v) { return (v * 63 + 128) / 255; }

} // namespace

// ---------------------------------------------------------------------------
// Colour values.

uint32_t getpalcolour(const uint32_t*, CARGB argb) { return nearest(currentpalette, argb); }

uint32_t getcurrentpalcolour(CARGB argb)
{
    // The map answers for the centre of the cell, so all colours that share their top five bits
    // per channel get the same index. A colour that is in the palette exactly can therefore come
    // back as a near neighbour, which the full search does not do.
    if (inversetbl)
        return inversetbl[cell(argb)];
    return getpalcolour(currentpalette, argb);
}

uint32_t getcolour(CARGB argb)
{
    uint32_t r = red(argb), g = green(argb), b = blue(argb);
    switch (currentwindow.wbpp) {
    case 4:
    case 8:
        return getcurrentpalcolour(argb);
    case 15:
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 16:
        // Five, six and five bits: 0x123456 gives 2, 13 and 10, packed as 0x11AA. The low bits are
        // dropped, not rounded.
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case 24:
    case 32:
        return argb;
    default:
        return 0;
    }
}

// Inverse of getcolour as far as the depth allows. At 15 and 16 bits the alpha and the lost low
// bits come back as zero, so white at 16 bits returns 0x00F8FCF8.
CARGB getargb(uint32_t colour)
{
    int bpp = currentwindow.wbpp;
    switch (bpp) {
    case 15:
        // Bit 15 of a 15-bit pixel carries nothing; only values past 16 bits
        // are refused.
        if (colour > 0xFFFF)
            COLOURFAIL(146,
                       "getargb - INVALID 15 BIT COLOUR.\nCURRENT WINDOW BPP %d. REQUESTED ARGB FOR COLOUR %d "
                       "($%x).\n",
                       bpp, int(colour), colour);
        return ((colour >> 10) & 31) << 19 | ((colour >> 5) & 31) << 11 | (colour & 31) << 3;
    case 16:
        if (colour > 0xFFFF)
            COLOURFAIL(164,
                       "getargb - INVALID 16 BIT COLOUR.\nCURRENT WINDOW BPP %d. REQUESTED ARGB FOR COLOUR %d "
                       "($%x).\n",
                       bpp, int(colour), colour);
        return ((colour >> 11) & 31) << 19 | ((colour >> 5) & 63) << 10 | (colour & 31) << 3;
    case 24:
    case 32:
        return colour;
    default:
        // Depths not listed above are taken as palette depths, and the index is checked before it
        // is used on the table.
        if (colour > 255)
            COLOURFAIL(183,
                       "getargb - INVALID COLOUR INDEX.\nCURRENT WINDOW BPP %d. REQUESTED ARGB FOR COLOUR INDEX %d "
                       "($%x).\n",
                       bpp, int(colour), colour);
        return currentpalette[colour];
    }
}

// ---------------------------------------------------------------------------
// The inverse map.

uint8_t* tgainversetable(const uint32_t* palette)
{
    // The caller owns the returned block and releases it with purgememadr.
    uint8_t* map = static_cast<uint8_t*>(reservememadra("inversetbl", mapcells, mb_default, 0));
    if (!map)
        return nullptr;
    // Working distances, four bytes a cell or 131072 in all, needed only while the map is built.
    uint32_t* dist = static_cast<uint32_t*>(reservememadra("inversetmp", mapcells * 4, mb_default, 0));
    if (!dist) {
        // A failure must not leave the half-finished map reserved, so it goes back before null is
        // returned.
        purgememadr(map);
        return nullptr;
    }
    buildmap(palette, dist, map);
    purgememadr(dist);
    return map;
}

// Each named after the form of palette it takes.
uint8_t* palinversetable(const uint8_t* palette)
{
    uint32_t argb[256];
    paltotga(256, palette, argb);
    return tgainversetable(argb);
}

uint8_t* vgainversetable(const uint8_t* palette)
{
    uint32_t argb[256];
    vgatotga(256, palette, argb);
    return tgainversetable(argb);
}

void restoreinversetable()
{
    if (inversetbl)
        purgememadr(inversetbl);
    inversetbl = nullptr;
}

int initinversetable()
{
    // The old map goes first, so its memory is free for the new one. If the build then fails,
    // inversetbl is null and lookups search the palette instead of using outdated entries.
    restoreinversetable();
    uint32_t palette[256];
    gettgapalette(0, 256, palette);
    inversetbl = tgainversetable(palette);
    return inversetbl ? 1 : 0;
}

void gettgapalette(int first, int count, uint32_t* output)
{
    // Comparing count with 256 - first avoids the sum first + count, which could overflow. A
    // refused range leaves the output untouched.
    if (first < 0 || count <= 0 || first > 256 || count > 256 - first)
        return;
    if (screenbpp > 8) {
        std::memcpy(output, currentpalette + first, size_t(count) * 4);
        return;
    }
    uint8_t vga[768];
    getvgapalette(first, count, vga);
    // The 6-bit values are only shifted up by two, so full intensity is 0xFC here, where vgatotga
    // scales it to 0xFF.
    for (int i = 0; i < count; i++)
        output[i] = 0xFC000000u | uint32_t(vga[3 * i] & 0x3F) << 18 | uint32_t(vga[3 * i + 1] & 0x3F) << 10 |
            uint32_t(vga[3 * i + 2] & 0x3F) << 2;
}

// ---------------------------------------------------------------------------
// Palette conversions.

void vgatopal(int count, const uint8_t* input, uint8_t* output)
{
    for (int i = 0; i < 3 * count; i++)
        output[i] = uint8_t(sixtoeight(input[i]));
}

void vgatotga(int count, const uint8_t* input, uint32_t* output)
{
    // The index counts from the start of this call, so only a conversion of a full 256 entries
    // gives its last one a zero alpha. The masks stop an oversized input from spilling into the
    // next channel.
    for (int i = 0; i < count; i++)
        output[i] = (i == 255 ? 0u : 0xFF000000u) | (sixtoeight(input[3 * i]) & 0xFF) << 16 |
            (sixtoeight(input[3 * i + 1]) & 0xFF) << 8 | (sixtoeight(input[3 * i + 2]) & 0xFF);
}

void paltovga(int count, const uint8_t* input, uint8_t* output)
{
    // Each byte depends only on the input byte at the same place, so input and output may be the
    // same buffer.
    for (int i = 0; i < 3 * count; i++)
        output[i] = uint8_t(eighttosix(input[i]));
}

void paltotga(int count, const uint8_t* input, uint32_t* output)
{
    for (int i = 0; i < count; i++)
        output[i] = (i == 255 ? 0u : 0xFF000000u) | uint32_t(input[3 * i]) << 16 | uint32_t(input[3 * i + 1]) << 8 |
            input[3 * i + 2];
}

void tgatovga(int count, const uint32_t* input, uint8_t* output)
{
    for (int i = 0; i < count; i++) {
        output[3 * i] = uint8_t(eighttosix(red(input[i])));
        output[3 * i + 1] = uint8_t(eighttosix(green(input[i])));
        output[3 * i + 2] = uint8_t(eighttosix(blue(input[i])));
    }
}

void tgatopal(int count, const uint32_t* input, uint8_t* output)
{
    for (int i = 0; i < count; i++) {
        output[3 * i] = uint8_t(red(input[i]));
        output[3 * i + 1] = uint8_t(green(input[i]));
        output[3 * i + 2] = uint8_t(blue(input[i]));
    }
}

// ---------------------------------------------------------------------------
// Shadow tables.

uint32_t findshadowcolour(int index, int32_t redfactor, int32_t greenfactor, int32_t bluefactor, const uint8_t* p)
{
    auto scale = [](uint32_t v, int32_t f) {
        // Adding 0x8000 rounds halves up: level 5 at factor 0x8000 becomes 3. The product is taken
        // in 64 bits, and the clamp keeps negative factors or factors above one within the 6-bit
        // range.
        int64_t s = (int64_t(v) * f + 0x8000) >> 16;
        return int32_t(s < 0 ? 0 : s > 63 ? 63 : s);
    };
    int32_t r = scale(p[3 * index], redfactor), g = scale(p[3 * index + 1], greenfactor),
            b = scale(p[3 * index + 2], bluefactor);
    // Also a limit: a colour at a weighted distance of 9999 or more is never taken, and if none is
    // closer the result is 0.
    int32_t best = 9999;
    uint32_t result = 0;
    for (int i = 0; i < 256; i++) {
        if (!destcolourmask[i])
            continue;
        int32_t dr = int32_t(p[3 * i]) - r, dg = int32_t(p[3 * i + 1]) - g, db = int32_t(p[3 * i + 2]) - b;
        // Green differences weigh most and blue least, unlike the unweighted distance of the
        // nearest-colour search.
        int32_t d = 2 * dr * dr + 3 * dg * dg + db * db;
        if (d < best) {
            best = d;
            result = uint32_t(i);
        }
    }
    return result;
}

void calccolourshadow(int32_t redfactor, int32_t greenfactor, int32_t bluefactor, const uint8_t* vgapalette,
                      uint8_t* output)
{
    // Entries whose source mask is 0 are not written, so the caller should fill the output
    // beforehand.
    for (int i = 0; i < 256; i++)
        if (sourcecolourmask[i])
            output[i] = uint8_t(findshadowcolour(i, redfactor, greenfactor, bluefactor, vgapalette));
}

void calcshadow(int32_t factor, const uint8_t* vgapalette, uint8_t* output)
{
    calccolourshadow(factor, factor, factor, vgapalette, output);
}

void setshadowmasks(const uint8_t* source, const uint8_t* destination)
{
    // A null pointer leaves that mask as it is. An inverse map that already exists keeps the
    // choices made under the old destination mask.
    if (source)
        std::memcpy(sourcecolourmask, source, 256);
    if (destination)
        std::memcpy(destcolourmask, destination, 256);
}

void setshadowtable(const uint8_t* table) { std::memcpy(shadowx, table, 256); }
void getshadowtable(uint8_t* table) { std::memcpy(table, shadowx, 256); }

void setshadowrange(int first, int length, const uint8_t* bytes)
{
    if (first < 0 || length <= 0 || first >= 256)
        return;
    // Cut to the end of the table: first 254 with length 3 writes two entries and reads only two
    // bytes.
    if (length > 256 - first)
        length = 256 - first;
    std::memcpy(shadowx + first, bytes, size_t(length));
}

// ---------------------------------------------------------------------------
// Blended pixels.

uint32_t blendpixel16(uint32_t pixel, CARGB argb, int bpp)
{
    // Alpha has three bands: below 0x10 the pixel stays, from 0xF0 the colour replaces it, and
    // between them the two are blended.
    uint32_t a = argb >> 24;
    if (a < 0x10)
        return pixel;
    // Only the green width differs between the depths; it moves red to bit 11 at 16 bits and to
    // bit 10 at 15.
    int gbits = bpp == 16 ? 6 : 5;
    int rshift = 5 + gbits;
    uint32_t gmax = (1u << gbits) - 1;
    uint32_t cr = red(argb) >> 3, cg = green(argb) >> (8 - gbits), cb = blue(argb) >> 3;
    if (a < 0xF0) {
        // The colour is already multiplied by its alpha, so only the old pixel is scaled. Half
        // white 0x80808080 over white gives 16 + 31 * 127 / 256 = 31 in the red field.
        uint32_t keep = 255 - a;
        uint32_t pr = (pixel >> rshift) & 31, pg = (pixel >> 5) & gmax, pb = pixel & 31;
        cr += pr * keep / 256;
        cg += pg * keep / 256;
        cb += pb * keep / 256;
        // Saturate each field: a colour that was not premultiplied must not
        // carry into the next field.
        cr = cr > 31 ? 31 : cr;
        cg = cg > gmax ? gmax : cg;
        cb = cb > 31 ? 31 : cb;
    }
    return cr << rshift | cg << 5 | cb;
}

void writeargbpixel(int32_t x, int32_t y, CARGB argb)
{
    // The upper clip edges are exclusive. The test comes before any pixel is read or written.
    if (x < currentwindow.minx || x >= currentwindow.maxx || y < currentwindow.miny || y >= currentwindow.maxy)
        return;
    uint32_t a = argb >> 24;
    // Only 16-bit windows with wram equal to 0 blend on packed fields. Other windows go through
    // ARGB below, where the alpha limits are exactly 0 and 0xFF.
    if (currentwindow.wbpp == 16 && currentwindow.wram == 0) {
        if (a < 0x10)
            return;
        writepixel(x, y, blendpixel16(readpixel(x, y), argb, 16));
        return;
    }
    if (a == 0xFF) {
        writepixel(x, y, getcolour(argb));
        return;
    }
    if (a == 0)
        return;
    uint32_t p = getargb(readpixel(x, y));
    auto mix = [a](uint32_t c, uint32_t q) {
        // Alpha 0x40 over a level of 200 with a colour channel of 16 gives 16 + (200 * 192 + 128)
        // / 256 = 166. The clamp catches colours that were not premultiplied.
        uint32_t v = c + (q * (256 - a) + 128) / 256;
        return v > 255 ? 255u : v;
    };
    uint32_t r = mix(red(argb), red(p)), g = mix(green(argb), green(p)), b = mix(blue(argb), blue(p));
    // On palette windows getcolour picks the nearest index for the mixed colour, so the stored
    // result is only as close as the palette permits.
    writepixel(x, y, getcolour(0xFF000000u | r << 16 | g << 8 | b));
}

void remapbuffer(uint8_t* buffer, const uint8_t* table, int32_t length)
{
    // Works in place and needs a table entry for every byte value that occurs; a length of zero or
    // less changes nothing.
    for (int32_t i = 0; i < length; i++)
        buffer[i] = table[buffer[i]];
}

void colourreset()
{
    // Drops the pointer without releasing its block, unlike restoreinversetable, which has to run
    // first if the memory is to be given back.
    inversetbl = nullptr;
    std::fill(std::begin(shadowx), std::end(shadowx), uint8_t(0));
    std::fill(std::begin(destcolourmask), std::end(destcolourmask), uint8_t(1));
    // Takes the shadow and transparent indices out again after the fill, which matches the mask's
    // initial values.
    destcolourmask[254] = destcolourmask[255] = 0;
    std::fill(std::begin(sourcecolourmask), std::end(sourcecolourmask), uint8_t(1));
}

} // namespace kova
