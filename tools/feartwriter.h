// The front end's art and fonts on the disc: the start-up picture file
// ("feart\LEGAL.pog", a packed shape file), the looping animations of the
// screens' corners, banners and bottom strips, and the six fonts the front
// end loads, all packed ("pog") in the art directory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/animwriter.h"
#include "tools/disc.h"
#include "tools/fontwriter.h"
#include "tools/shapewriter.h"

namespace kova {

// The front end's shared 6-bit palette: greys, blue, green and gold ramps,
// the 23 team colours at 232-254, white at 255.
std::vector<uint8_t> FEART_palette();
// Palette index ranges of that palette.
constexpr int FEART_GREY = 0, FEART_BLUE = 64, FEART_GREEN = 128, FEART_GOLD = 192, FEART_TEAM = 232, FEART_WHITE = 255;

// An 8-bit picture in palette indices that the art writers draw into.
struct FEARTCANVAS {
    int width, height;
    std::vector<uint8_t> pixels;
    FEARTCANVAS(int w, int h, uint8_t fill)
        : width(w)
        , height(h)
        , pixels(size_t(w) * size_t(h), fill)
    {
    }
    void put(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
    }
    void rect(int x, int y, int w, int h, uint8_t c)
    {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
                put(i, j, c);
    }
    void frame(int x, int y, int w, int h, int thick, uint8_t c)
    {
        rect(x, y, w, thick, c);
        rect(x, y + h - thick, w, thick, c);
        rect(x, y, thick, h, c);
        rect(x + w - thick, y, thick, h, c);
    }
    void disc(int cx, int cy, int r, uint8_t c)
    {
        for (int j = -r; j <= r; j++)
            for (int i = -r; i <= r; i++)
                if (i * i + j * j <= r * r)
                    put(cx + i, cy + j, c);
    }
    void ring(int cx, int cy, int r, int thick, uint8_t c)
    {
        for (int j = -r; j <= r; j++)
            for (int i = -r; i <= r; i++) {
                int d = i * i + j * j;
                if (d <= r * r && d >= (r - thick) * (r - thick))
                    put(cx + i, cy + j, c);
            }
    }
    // Text from a rendered 4-bit font: each glyph level picks a step of a
    // ramp of 'steps' entries from 'ramp'.
    int text(const FONTDESC& font, const std::string& latin1, int x, int y, int ramp, int steps)
    {
        for (unsigned char ch : latin1) {
            for (const FONTGLYPH& g : font.glyphs) {
                if (g.code != ch)
                    continue;
                for (int j = 0; j < g.height; j++)
                    for (int i = 0; i < g.width; i++) {
                        int level = g.levels[size_t(j) * size_t(g.width) + size_t(i)];
                        if (level > 3)
                            put(x + g.xoffset + i, y + g.yoffset + j, uint8_t(ramp + level * (steps - 1) / 15));
                    }
                x += g.advance;
                break;
            }
        }
        return x;
    }
};

// The start-up picture "0000": 640 x 480, 8 bits, with the palette attached.
SHAPEDESC FEART_legalpicture();
// An animation of the disc by its path ("feart\dazude\dazude2.pog").
ANIMDESC FEART_animation(const std::string& path);
// Paths of the animations written.
const std::vector<std::string>& FEART_animationpaths();
// The fonts the front end loads from the art directory.
const std::vector<std::string>& FEART_fontnames();

// The screen art of the layout source: every archive (path relative to the
// art directory, ".fsh"; a language archive once a language, "xxxL<digit>")
// with its shapes.
struct FEARTARCHIVE {
    std::string path;
    int language; // -1: not language-dependent
    std::vector<SHAPEDESC> shapes;
};
std::vector<FEARTARCHIVE> FEART_screenarchives();
// A screen whose art is more than the layout's statements draws it in a
// function of its own, listed in the writer's table: it gets every archive
// the layout built and replaces or adds entries.
using FEARTEXTRA = void (*)(std::vector<FEARTARCHIVE>& archives);
// The cursor art: "0001" is the cursor.
std::vector<SHAPEDESC> FEART_cursor();
// A contact sheet of an archive's shapes in the front-end palette: width,
// height and 0x00RRGGBB pixels.
std::vector<uint32_t> FEART_contactsheet(const FEARTARCHIVE& archive, int* width, int* height);

void writefrontendart(const DISCWRITE& write);
void writescreenart(const DISCWRITE& write);
void writefrontendfonts(const DISCWRITE& write);

} // namespace kova
