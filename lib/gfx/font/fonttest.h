// Test support for fonts: small font files built byte by byte from glyph
// pictures, and a reader of a glyph's pixels straight from the file layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/pixels.h"

namespace kova {

struct TESTGLYPH {
    uint32_t code;
    std::vector<std::string> rows; // '.' = 0, '1'-'9' and 'a'-'f' = levels (1 bit: any non-'.' is 1)
    int advance;
    int xoffset = 0, yoffset = 0;
};

// A font file: header, character table (sorted as given), the glyph shape
// with the glyphs side by side in one row.
inline std::vector<uint8_t> buildtestfont(int bpp, const std::vector<TESTGLYPH>& glyphs, int ascent = 6,
                                          int descent = 2, const char* signature = "FNTF", uint32_t flags = 0,
                                          int centerx = 0, int centery = 0)
{
    int width = 0, height = 0;
    for (auto& g : glyphs) {
        width += g.rows.empty() ? 0 : int(g.rows[0].size());
        height = std::max(height, int(g.rows.size()));
    }
    int rowbytes = (bpp * width + 7) / 8;
    size_t chartbl = 32, shape = chartbl + 11 * glyphs.size();
    std::vector<uint8_t> f(shape + 16 + size_t(rowbytes) * size_t(height), 0);
    std::copy(signature, signature + 4, f.begin());
    putle32(&f[4], uint32_t(f.size()));
    putle16(&f[8], 100);
    putle16(&f[10], uint32_t(glyphs.size()));
    putle32(&f[12], flags);
    f[16] = uint8_t(int8_t(centerx));
    f[17] = uint8_t(int8_t(centery));
    f[18] = uint8_t(int8_t(ascent));
    f[19] = uint8_t(int8_t(descent));
    putle32(&f[20], uint32_t(chartbl));
    putle32(&f[24], uint32_t(shape));
    putle32(&f[28], uint32_t(shape));
    f[shape] = uint8_t(bpp == 1 ? 0x79 : 0x7A);
    putle16(&f[shape + 4], uint32_t(width));
    putle16(&f[shape + 6], uint32_t(height));
    int x = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const TESTGLYPH& g = glyphs[i];
        int w = g.rows.empty() ? 0 : int(g.rows[0].size()), h = int(g.rows.size());
        uint8_t* e = &f[chartbl + 11 * i];
        putle16(e, g.code);
        e[2] = uint8_t(w);
        e[3] = uint8_t(h);
        putle16(e + 4, uint32_t(w ? x : 0));
        putle16(e + 6, 0);
        e[8] = uint8_t(int8_t(g.advance));
        e[9] = uint8_t(int8_t(g.xoffset));
        e[10] = uint8_t(int8_t(g.yoffset));
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                char ch = g.rows[size_t(r)][size_t(c)];
                int v = ch == '.' ? 0 : ch <= '9' ? ch - '0' : ch - 'a' + 10;
                int px = x + c;
                uint8_t* row = &f[shape + 16 + size_t(r) * size_t(rowbytes)];
                if (bpp == 1) {
                    if (v)
                        row[px / 8] |= uint8_t(0x80 >> (px % 8));
                } else {
                    row[px / 2] |= uint8_t(px % 2 ? v : v << 4);
                }
            }
        x += w;
    }
    return f;
}

// Level of pixel (c, r) of a character's glyph, read from the file layout.
inline int glyphlevel(const uint8_t* font, uint32_t code, int c, int r)
{
    int num = int(getle16(font + 10));
    const uint8_t* table = font + getle32(font + 20);
    const uint8_t* shape = font + getle32(font + 28);
    int bpp = shape[0] == 0x79 ? 1 : 4;
    int rowbytes = (bpp * int(getle16(shape + 4)) + 7) / 8;
    for (int i = 0; i < num; i++) {
        const uint8_t* e = table + 11 * i;
        if (getle16(e) != code)
            continue;
        int x = int(getle16(e + 4)) + c, y = int(getle16(e + 6)) + r;
        const uint8_t* row = shape + 16 + y * rowbytes;
        return bpp == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
    }
    return -1;
}

// Fresh memory, row tables and text manager on an 8-bit window with a grey
// palette (index i is grey i).
struct TEXTTESTWINDOW {
    WINDOW* w = nullptr;
    explicit TEXTTESTWINDOW(int bpp = 8, int width = 200, int height = 100)
    {
        gfxtestinit();
        initrow();
        for (int i = 0; i < 256; i++)
            currentpalette[i] = 0xFF000000u | uint32_t(i) * 0x010101u;
        w = createwindowadr(width, height, bpp, mb_default);
        window(w);
        clearwindow(0);
        currentfont = FONT{};
        inittextman();
    }
    uint32_t at(int x, int y) const { return readpixel(x, y); }
};

} // namespace kova
