#include "tools/feartwriter.h"

#include <cmath>
#include <stdexcept>

#include "tools/fontwriter.h"
#include "tools/packer.h"

namespace kova {

namespace {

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

int feartwidth(const FONTDESC& font, const std::string& text)
{
    int w = 0;
    for (unsigned char ch : text)
        for (const FONTGLYPH& g : font.glyphs)
            if (g.code == ch) {
                w += g.advance;
                break;
            }
    return w;
}

// Pack a file as the game's "pog" files are.
BYTES feartpack(const BYTES& bytes) { return PACK_refpack(bytes); }

} // namespace

std::vector<uint8_t> FEART_palette()
{
    std::vector<uint8_t> p(768);
    auto set = [&](int i, int r, int g, int b) {
        p[size_t(3 * i)] = uint8_t(r);
        p[size_t(3 * i + 1)] = uint8_t(g);
        p[size_t(3 * i + 2)] = uint8_t(b);
    };
    for (int k = 0; k < 64; k++) {
        set(FEART_GREY + k, k, k, k);
        set(FEART_BLUE + k, k * 12 / 63, k * 24 / 63, k);
        set(FEART_GREEN + k, k * 8 / 63, k, k * 12 / 63);
    }
    for (int j = 0; j < 40; j++) {
        int t = 16 + j * 47 / 39;
        set(FEART_GOLD + j, t, t * 50 / 63, t * 10 / 63);
    }
    static const uint8_t team[23][3] = {
        {255, 97, 149},  {190, 56, 56},   {121, 32, 24},   {255, 157, 72},  {255, 129, 40}, {182, 64, 16},
        {255, 230, 40},  {246, 182, 40},  {190, 129, 32},  {141, 218, 125}, {24, 174, 24},  {24, 105, 48},
        {121, 170, 206}, {64, 117, 218},  {56, 64, 182},   {40, 32, 129},   {198, 97, 255}, {165, 24, 190},
        {97, 56, 157},   {242, 242, 242}, {222, 226, 226}, {141, 161, 161}, {85, 80, 76},
    };
    for (int n = 0; n < 23; n++)
        set(FEART_TEAM + n, team[n][0] >> 2, team[n][1] >> 2, team[n][2] >> 2);
    set(FEART_WHITE, 63, 63, 63);
    return p;
}

SHAPEDESC FEART_legalpicture()
{
    FEARTCANVAS c(640, 480, 0);
    // Night sky: a blue gradient from the top.
    for (int y = 0; y < 480; y++)
        c.rect(0, y, 640, 1, uint8_t(FEART_BLUE + 8 + (479 - y) * 30 / 479));
    // A floodlit pitch in stripes, with its lines.
    for (int s = 0; s < 10; s++)
        c.rect(60 + 52 * s, 200, 52, 220, uint8_t(FEART_GREEN + (s % 2 ? 30 : 36)));
    const uint8_t line = FEART_WHITE;
    c.rect(60, 200, 520, 3, line);
    c.rect(60, 417, 520, 3, line);
    c.rect(60, 200, 3, 220, line);
    c.rect(577, 200, 3, 220, line);
    c.rect(319, 200, 3, 220, line);
    c.ring(320, 310, 50, 3, line);
    c.disc(320, 310, 4, line);
    c.rect(60, 265, 70, 3, line);
    c.rect(60, 352, 70, 3, line);
    c.rect(127, 265, 3, 90, line);
    c.rect(510, 265, 70, 3, line);
    c.rect(510, 352, 70, 3, line);
    c.rect(510, 265, 3, 90, line);
    // Floodlights.
    for (int x : {40, 600}) {
        c.rect(x - 2, 60, 4, 140, uint8_t(FEART_GREY + 30));
        c.rect(x - 16, 48, 32, 14, uint8_t(FEART_GREY + 50));
        c.disc(x, 55, 5, FEART_WHITE);
    }
    FONTDESC title = font_render(font_dejavupath("DejaVuSans-Bold"), 64, 4, font_latin1codes(), FONTCHARSET::latin1);
    FONTDESC small = font_render(font_dejavupath("DejaVuSans"), 14, 4, font_latin1codes(), FONTCHARSET::latin1);
    std::string name = "KOVA 97";
    c.text(title, name, 320 - feartwidth(title, name) / 2 + 3, 63, FEART_GREY + 2, 10);
    c.text(title, name, 320 - feartwidth(title, name) / 2, 60, FEART_GOLD, 40);
    std::string legal = "\xA9 1996 Kova Sports. All rights reserved.";
    c.text(small, legal, 320 - feartwidth(small, legal) / 2, 440, FEART_GREY + 20, 44);
    return shape_indexed("0000", 640, 480, c.pixels, FEART_palette());
}

const std::vector<std::string>& FEART_animationpaths()
{
    static const std::vector<std::string> paths = {
        "feart\\dazude\\dazude.pog",    "feart\\dazude\\dazude2.pog",  "feart\\dazude\\dazude3.pog",
        "feart\\mainscr\\mod1corn.pog", "feart\\mainscr\\mod1ban.pog",
    };
    return paths;
}

ANIMDESC FEART_animation(const std::string& path)
{
    ANIMDESC a;
    a.palette = FEART_palette();
    const int frames = 8;
    if (path.find("dazude") != std::string::npos) {
        // The bottom strip: a ball rolling along a gold-edged bar.
        int variant = path.find("dazude2") != std::string::npos ? 1 : path.find("dazude3") != std::string::npos ? 2 : 0;
        a.width = 640;
        a.height = 60;
        for (int f = 0; f < frames; f++) {
            FEARTCANVAS c(640, 60, 0);
            for (int y = 0; y < 60; y++)
                c.rect(0, y, 640, 1, uint8_t(FEART_BLUE + 10 + y * 14 / 59 + 6 * variant));
            c.rect(0, 0, 640, 3, uint8_t(FEART_GOLD + 30));
            int x = 40 + f * 80;
            c.disc(x, 32, 12, FEART_WHITE);
            c.disc(x - 3 + (f % 4) * 2, 29, 4, uint8_t(FEART_GREY + 10));
            a.frames.push_back(c.pixels);
        }
    } else if (path.find("corn") != std::string::npos) {
        // The corner piece: a gold badge that pulses.
        a.width = 87;
        a.height = 60;
        for (int f = 0; f < frames; f++) {
            FEARTCANVAS c(87, 60, uint8_t(FEART_BLUE + 14));
            int glow = int(std::lround(19.5 + 19.5 * std::sin(f * 6.2831853 / frames)));
            c.disc(43, 30, 24, uint8_t(FEART_GOLD + glow));
            c.ring(43, 30, 24, 2, FEART_WHITE);
            a.frames.push_back(c.pixels);
        }
    } else if (path.find("ban") != std::string::npos) {
        // The banner: diagonal stripes moving to the right.
        a.width = 553;
        a.height = 60;
        for (int f = 0; f < frames; f++) {
            FEARTCANVAS c(553, 60, 0);
            for (int y = 0; y < 60; y++)
                for (int x = 0; x < 553; x++)
                    c.put(x, y, uint8_t(((x - y - f * 4) / 16) % 2 ? FEART_BLUE + 20 : FEART_BLUE + 26));
            c.rect(0, 57, 553, 3, uint8_t(FEART_GOLD + 30));
            a.frames.push_back(c.pixels);
        }
    } else {
        throw std::runtime_error("front-end art: no animation " + path);
    }
    return a;
}

const std::vector<std::string>& FEART_fontnames()
{
    static const std::vector<std::string> names = {"begoth16.ffn", "begoth13.ffn", "begoth11.ffn",
                                                   "begoth9.ffn",  "helv12.ffn",   "broadb13.ffn"};
    return names;
}

void writefrontendart(const DISCWRITE& write)
{
    write("feart\\LEGAL.pog", feartpack(shapefile_build({FEART_legalpicture()})));
    for (const std::string& path : FEART_animationpaths())
        write(path, feartpack(ANIM_build(FEART_animation(path))));
}

void writefrontendfonts(const DISCWRITE& write)
{
    for (const std::string& name : FEART_fontnames()) {
        std::string pog = "feart\\" + name.substr(0, name.find('.')) + ".pog";
        write(pog, feartpack(font_gamefile(name)));
    }
}

} // namespace kova
