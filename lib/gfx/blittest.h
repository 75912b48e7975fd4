// Slow per-pixel references for the drawing tests: pixels read and written by
// (x, y) with the layouts of the formats, independent of the library's code.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/window.h"

namespace kova {

// Two 4-bit pixels share a byte, the even x in the low nibble: x = 3 reads the high nibble of
// row[1]. Wider pixels are put together byte by byte, lowest byte first, so neither the alignment
// of the row nor the byte order of the host matters.
inline uint32_t refget(const uint8_t* row, int bpp, int x)
{
    switch (bpp) {
    case 4:
        return (row[x / 2] >> ((x & 1) * 4)) & 15;
    case 8:
        return row[x];
    case 15:
    case 16:
        return uint32_t(row[2 * x] | row[2 * x + 1] << 8);
    case 24:
        return uint32_t(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default:
        // The top byte is made unsigned before its shift; as a promoted int, a value from 0x80 up
        // would run into the sign bit.
        return uint32_t(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16) | uint32_t(row[4 * x + 3]) << 24;
    }
}

inline void refset(uint8_t* row, int bpp, int x, uint32_t v)
{
    switch (bpp) {
    case 4:
        // Only one nibble is replaced, the other is the neighbouring pixel and has to survive.
        row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0x0F) | (v & 15) << 4) : uint8_t((row[x / 2] & 0xF0) | (v & 15));
        break;
    case 8:
        row[x] = uint8_t(v);
        break;
    case 15:
    case 16:
        row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
        break;
    case 24:
        row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16);
        break;
    default:
        for (int i = 0; i < 4; i++)
            row[4 * x + i] = uint8_t(v >> (8 * i));
        break;
    }
}

// The transparency rule of each depth.
inline bool reftransparent(int bpp, uint32_t v)
{
    switch (bpp) {
    case 8:
        return v == 0xFF;
    case 32:
        return (v >> 24) == 0;
    default:
        return v == 0;
    }
}

inline uint32_t refhash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 2654435761u ^ (y + seed) * 2246822519u ^ seed * 3266489917u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Pixel values with a fair share of transparent (and, at 8 bits, shadow)
// pixels.
inline uint32_t refvalue(int bpp, int x, int y, uint32_t seed)
{
    uint32_t h = refhash(uint32_t(x), uint32_t(y), seed);
    switch (bpp) {
    case 4:
        return h % 5 == 0 ? 0 : h & 15;
    case 8:
        // The tests run in order, so a hash divisible by both 7 and 11 gives 0xFF, not 0xFE.
        return h % 7 == 0 ? 0xFF : h % 11 == 0 ? 0xFE : h & 0xFF;
    case 15:
        return h % 6 == 0 ? 0 : h & 0x7FFF;
    case 16:
        return h % 6 == 0 ? 0 : h & 0xFFFF;
    case 24:
        return h % 6 == 0 ? 0 : h & 0xFFFFFF;
    default:
        // Every fifth hash or so loses its alpha but keeps its colour bits, which shows up code
        // that tests the whole word for zero instead of the alpha byte.
        return h % 5 == 0 ? h & 0x00FFFFFF : h;
    }
}

inline uint8_t* windowrow(const WINDOW* w, int y) { return w->wshape + w->wrowtbl[y]; }
inline uint8_t* shaperow(SHAPE* s, int y) { return shapepixels(s) + int64_t(y) * shaperowbytes(s); }

inline void fillwindow(const WINDOW* w, uint32_t seed)
{
    for (int y = 0; y < w->wheight; y++)
        for (int x = 0; x < w->wwidth; x++)
            refset(windowrow(w, y), w->wbpp, x, refvalue(w->wbpp, x, y, seed));
}

inline void fillshape(SHAPE* s, uint32_t seed)
{
    for (int y = 0; y < shapeheight(s); y++)
        for (int x = 0; x < shapewidth(s); x++)
            refset(shaperow(s, y), shapedepth(s), x, refvalue(shapedepth(s), x, y, seed));
}

inline std::vector<uint8_t> windowbytes(const WINDOW* w)
{
    // Copies wbytes times wheight bytes in one run from row 0, so the rows must lie one after
    // another in memory, in rising order.
    const uint8_t* p = windowrow(w, 0);
    return std::vector<uint8_t>(p, p + size_t(w->wbytes) * w->wheight);
}

} // namespace kova
