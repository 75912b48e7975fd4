// Stand-ins for the colour module's nearest-colour functions, palette
// conversions, inverse map pointer and shadow table, which the blitters and
// conversions use. They are weak: the colour module's own definitions replace
// them when it is linked.
#include <cstdint>

#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"

__attribute__((weak)) uint8_t* inversetbl = nullptr;
__attribute__((weak)) uint8_t shadowx[256] = {};

__attribute__((weak)) uint32_t getcolour(uint32_t argb)
{
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (currentwindow.wbpp) {
    case 4:
    case 8: {
        if (inversetbl)
            return inversetbl[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
        // Nearest of the palette, the transparent and shadow colours excluded.
        uint32_t best = 0, bestd = UINT32_MAX;
        for (uint32_t i = 0; i < 254; i++) {
            uint32_t c = currentpalette[i];
            int32_t dr = int32_t((c >> 16) & 0xFF) - int32_t(r), dg = int32_t((c >> 8) & 0xFF) - int32_t(g),
                    db = int32_t(c & 0xFF) - int32_t(b);
            uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
            if (d < bestd) {
                bestd = d;
                best = i;
            }
        }
        return best;
    }
    case 15:
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 16:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case 24:
    case 32:
        return argb;
    default:
        return 0;
    }
}

__attribute__((weak)) uint32_t getargb(uint32_t colour)
{
    switch (currentwindow.wbpp) {
    case 15:
        return ((colour >> 10) & 31) << 19 | ((colour >> 5) & 31) << 11 | (colour & 31) << 3;
    case 16:
        return ((colour >> 11) & 31) << 19 | ((colour >> 5) & 63) << 10 | (colour & 31) << 3;
    case 24:
    case 32:
        return colour;
    default:
        return currentpalette[colour & 0xFF];
    }
}

// 6-bit and 8-bit palette triples as ARGB: every entry opaque except 255.
__attribute__((weak)) void vgatotga(int count, const uint8_t* input, uint32_t* output)
{
    for (int i = 0; i < count; i++) {
        uint32_t r = (input[3 * i] * 255u + 32) / 63, g = (input[3 * i + 1] * 255u + 32) / 63,
                 b = (input[3 * i + 2] * 255u + 32) / 63;
        output[i] = (i == 255 ? 0u : 0xFF000000u) | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
}

__attribute__((weak)) void paltotga(int count, const uint8_t* input, uint32_t* output)
{
    for (int i = 0; i < count; i++)
        output[i] = (i == 255 ? 0u : 0xFF000000u) | uint32_t(input[3 * i]) << 16 | uint32_t(input[3 * i + 1]) << 8 |
                    input[3 * i + 2];
}
