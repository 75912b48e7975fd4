/*
 * Makes the front end's pictures, animations and fonts and passes them, packed, to a disc writer
 * under the feart directory. The screen art takes the longest path: layout text is split into
 * statements, these fill a map of numbered shapes, and when an archive ends the map becomes a
 * gapless list that is built into a shape file. Pixels are palette indices, so the drawing code
 * and FEART_palette must agree on where the colour ramps lie. A malformed statement throws while
 * the archives are drawn, before writescreenart has written a file.
 */
#include "tools/feartwriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/feartlayout.h"
#include "tools/fontwriter.h"
#include "tools/langwriter.h"
#include "tools/packer.h"
#include "tools/seasonartwriter.h"
#include "tools/tournartwriter.h"

namespace kova {

namespace {

// Measures byte by byte against the glyph codes, so the text must be Latin-1: in UTF-8 a letter
// such as Ü would be looked up as two codes. The unsigned char keeps codes above 127 positive. A
// byte without a glyph adds nothing to the width.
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

// Builds 256 entries of three components in the VGA range 0-63, which is why 8-bit colours are
// shifted right by 2 on the way in. The ramps run from dark to light, so adding to a ramp's base
// index brightens a colour; the drawing code depends on that.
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
    // Gold has 40 steps where the other ramps have 64, and starts at a visible brightness: t runs
    // from 16 at j = 0 to 63 at j = 39, where the entry is (63, 50, 10). An offset of 40 or more
    // from FEART_GOLD leaves the ramp.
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
    // 8-bit components become 6-bit ones, 255 giving 63 and 97 giving 24. This must run before the
    // loop below, which has the last word on entries 249-254.
    for (int n = 0; n < 23; n++)
        set(FEART_TEAM + n, team[n][0] >> 2, team[n][1] >> 2, team[n][2] >> 2);
    // The team screens write their kit colours into 249-254: no ramp of the
    // art may end up there, so those entries hold a colour no text uses.
    for (int n = 249; n <= 254; n++)
        set(n, 63 - (n - 249), 0, 63 - (n - 249));
    set(FEART_WHITE, 63, 63, 63);
    return p;
}

// Paints back to front on a full screen: sky, pitch, lines, floodlights, then text. The palette is
// stored in the shape itself, unlike the shapes made by feartshape, because this picture is a file
// of its own with no background entry to supply one.
SHAPEDESC FEART_legalpicture()
{
    FEARTCANVAS c(640, 480, 0);
    // Night sky: a blue gradient from the top.
    for (int y = 0; y < 480; y++)
        c.rect(0, y, 640, 1, uint8_t(FEART_BLUE + 8 + (479 - y) * 30 / 479));
    // A floodlit pitch in stripes, with its lines.
    for (int s = 0; s < 10; s++)
        c.rect(60 + 52 * s, 200, 52, 220, uint8_t(FEART_GREEN + (s % 2 ? 30 : 36)));
    // The lines are 3 pixels thick and lie inside the striped area, which spans x 60-579 and y
    // 200-419. That is why the far edges start at 577 and 417.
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
    // The same text twice: a dark copy 3 pixels right and down as a shadow, then the gold one over
    // it. Swapping the two calls would put the shadow on top. Subtracting half the measured width
    // centres the text on x = 320.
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
        "feart\\mainscr\\mod1corn.pog", "feart\\mainscr\\mod1ban.pog", "feart\\hangup\\dazude.pog",
        "feart\\hangup\\hangcorn.pog",  "feart\\hangup\\hangbann.pog", "feart\\playoff\\middle.pog",
    };
    // Built once, on the first call, from the fixed names and the names made per screen: 9 + 13 *
    // 2 + 3 * 2 + 4 * 2 = 49 paths. A name added here must contain one of the fragments
    // FEART_animation looks for, or writing the art throws.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v = paths;
        for (const char* screen : {"friendly", "leagteam", "league", "modemcon", "netinit", "netjoin", "netmain",
                                   "options", "playteam", "practice", "tourschd", "tourteam", "trade"}) {
            v.push_back(std::string("feart\\") + screen + "\\corner.pog");
            v.push_back(std::string("feart\\") + screen + "\\banner.pog");
        }
        // The competition picker's corners and banners, one pair a kind.
        for (const char* kind : {"league", "tourname", "playoff"})
            for (const char* piece : {"\\corner.pog", "\\banner.pog"})
                v.push_back(std::string("feart\\pickleag\\") + kind + piece);
        for (const char* screen : {"friendly", "league", "tourname", "playoff"}) {
            v.push_back(std::string("feart\\iod\\") + screen + "\\topleft.pog");
            v.push_back(std::string("feart\\iod\\") + screen + "\\banner.pog");
        }
        return v;
    }();
    return all;
    return paths;
}

// The path alone decides what is drawn: fragments of it are tested in order, bottom strip first,
// then corner, then banner, and a path with none of them throws. Each animation has 8 frames of
// one size and carries the full palette.
ANIMDESC FEART_animation(const std::string& path)
{
    ANIMDESC a;
    a.palette = FEART_palette();
    const int frames = 8;
    if (path.find("dazude") != std::string::npos) {
        // The bottom strip: a ball rolling along a gold-edged bar.
        int variant = path.find("dazude2") != std::string::npos ? 1 : path.find("dazude3") != std::string::npos ? 2 : 0;
        // The strips but the first keep to their corner, clear of the buttons.
        const int width = variant == 0 ? 640 : 87;
        a.width = width;
        a.height = 60;
        for (int f = 0; f < frames; f++) {
            FEARTCANVAS c(width, 60, 0);
            for (int y = 0; y < 60; y++)
                c.rect(0, y, width, 1, uint8_t(FEART_BLUE + 10 + y * 14 / 59 + 6 * variant));
            c.rect(0, 0, width, 3, uint8_t(FEART_GOLD + 30));
            // On the full strip the ball's centre goes from 40 to 600 in steps of 80, and one more
            // step would be a whole strip width on from the start. On the 87-pixel strips it goes
            // from 15 to 71, which keeps its radius of 12 inside the edges.
            int x = width == 640 ? 40 + f * 80 : 15 + f * 8;
            c.disc(x, 32, 12, FEART_WHITE);
            c.disc(x - 3 + (f % 4) * 2, 29, 4, uint8_t(FEART_GREY + 10));
            a.frames.push_back(c.pixels);
        }
    } else if (path.find("corn") != std::string::npos || path.find("middle") != std::string::npos ||
               path.find("topleft") != std::string::npos) {
        // The corner piece: a gold badge that pulses.
        a.width = 87;
        a.height = 60;
        for (int f = 0; f < frames; f++) {
            FEARTCANVAS c(87, 60, uint8_t(FEART_BLUE + 14));
            // The sine swings the offset between 0 and 39, exactly the gold ramp. A larger swing
            // would run into the palette entries on either side of it.
            int glow = int(std::lround(19.5 + 19.5 * std::sin(f * 6.2831853 / frames)));
            c.disc(43, 30, 24, uint8_t(FEART_GOLD + glow));
            c.ring(43, 30, 24, 2, FEART_WHITE);
            a.frames.push_back(c.pixels);
        }
    } else if (path.find("ban") != std::string::npos) {
        // The banner: diagonal stripes moving to the right.
        a.width = 553;
        a.height = 60;
        // A light and a dark stripe take 32 pixels together, and each frame moves them 4 pixels,
        // so 8 frames advance one whole period. Left of the diagonal the remainder can be -1,
        // which still counts as the odd stripe because it is not zero.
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
    static const std::vector<std::string> names = {"begoth16.ffn", "begoth13.ffn", "begoth11.ffn", "begoth9.ffn",
                                                   "helv12.ffn",   "broadb13.ffn", "broadb40.ffn"};
    return names;
}

// A picture or animation is first built into its file format and then packed; the game file is the
// packed form. Pictures and animations are drawn afresh on each call, as nothing but the path list
// is kept.
void writefrontendart(const DISCWRITE& write)
{
    write("feart\\LEGAL.pog", feartpack(shapefile_build({FEART_legalpicture()})));
    for (const std::string& path : FEART_animationpaths())
        write(path, feartpack(ANIM_build(FEART_animation(path))));
}

void writefrontendfonts(const DISCWRITE& write)
{
    for (const std::string& name : FEART_fontnames()) {
        // The disc name swaps the extension, so "begoth16.ffn" is written as "feart\begoth16.pog".
        // The font itself is looked up by its full name, extension included.
        std::string pog = "feart\\" + name.substr(0, name.find('.')) + ".pog";
        write(pog, feartpack(font_gamefile(name)));
    }
}

// ---------------------------------------------------------------------------
// Screen art from the layout source.

namespace {

constexpr uint8_t FEART_CLEAR = 255; // transparent in masked drawing

// A step 0-63 of a ramp by name.
struct FEARTRAMP {
    int base;
    int steps;
    // Levels are always 0-63, whatever the ramp's length, so one level means about the same
    // brightness in any ramp. Level 58 of gold gives 58 * 39 / 63 = step 35. Clamping lets callers
    // add or subtract for highlights and shadows without leaving the ramp.
    uint8_t at(int k) const
    {
        k = std::clamp(k, 0, 63);
        return uint8_t(base + k * (steps - 1) / 63);
    }
};

FEARTRAMP feartramp(const std::string& name)
{
    if (name == "green")
        return {FEART_GREEN, 64};
    if (name == "gold")
        return {FEART_GOLD, 40};
    if (name == "grey")
        return {FEART_GREY, 64};
    if (name == "blue")
        return {FEART_BLUE, 64};
    throw std::runtime_error("screen art: no ramp " + name);
}

// The name is the entry number in four digits, 7 becoming "0007", and must agree with the number
// the shape is stored under; code that moves a shape to another number has to rename it. x and y
// become the stored origin, the shape's place on the screen.
SHAPEDESC feartshape(int n, const FEARTCANVAS& c, int x, int y)
{
    char name[8];
    std::snprintf(name, sizeof name, "%.4d", n);
    SHAPEDESC d = shape_indexed(name, c.width, c.height, c.pixels);
    d.px = x;
    d.py = y;
    return d;
}

// A flat shaded panel with a two-pixel bevel (raised, or sunk when pressed).
FEARTCANVAS feartpanel(int w, int h, const FEARTRAMP& r, int level, bool sunk = false)
{
    FEARTCANVAS c(w, h, r.at(level));
    // The bevel follows the face: level 24 gets edges at 42 and 10. Near the ends of the ramp the
    // clamp flattens it, so a face at level 10 has its dark edge at step 0. Swapping the two edges
    // is what makes a panel look sunk.
    uint8_t light = r.at(level + 18), dark = r.at(level - 14);
    if (sunk)
        std::swap(light, dark);
    // Bottom and right are drawn last and so own the two corners they share with the light edges.
    c.rect(0, 0, w, 2, light);
    c.rect(0, 0, 2, h, light);
    c.rect(0, h - 2, w, 2, dark);
    c.rect(w - 2, 0, 2, h, dark);
    return c;
}

// Stores three looks of one size and place: normal at n, focused at n + 1 with a brighter face and
// a two-pixel gold rim over the bevel, pressed at n + 2, darker and sunk. Callers that number the
// looks differently pass a scratch map with n = 0 and move the shapes afterwards.
void feartbutton(std::map<int, SHAPEDESC>& out, int n, int x, int y, int w, int h, const FEARTRAMP& r)
{
    out[n] = feartshape(n, feartpanel(w, h, r, 30), x, y);
    FEARTCANVAS f = feartpanel(w, h, r, 44);
    for (int k = 0; k < 2; k++) {
        f.rect(k, k, w - 2 * k, 1, uint8_t(FEART_GOLD + 36));
        f.rect(k, h - 1 - k, w - 2 * k, 1, uint8_t(FEART_GOLD + 36));
        f.rect(k, k, 1, h - 2 * k, uint8_t(FEART_GOLD + 36));
        f.rect(w - 1 - k, k, 1, h - 2 * k, uint8_t(FEART_GOLD + 36));
    }
    out[n + 1] = feartshape(n + 1, f, x, y);
    out[n + 2] = feartshape(n + 2, feartpanel(w, h, r, 18, true), x, y);
}

// A tick (confirming) or a cross (cancelling) on a dialog button.
void feartmark(FEARTCANVAS& c, bool tick, int ox, int oy, uint8_t colour)
{
    int cx = ox + c.width / 2 - (ox ? ox : 0), cy = oy + c.height / 2 - (oy ? oy : 0);
    for (int t = -7; t <= 7; t++) {
        // The tick's short stroke falls from cy - 1 to cy + 1 while t runs from -7 to -3; the long
        // one starts at cy + 2 and climbs to cy - 7 at t = 7. The cross draws both diagonals in
        // the same pass.
        if (tick) {
            if (t < -2)
                c.rect(cx + t, cy + (t + 7) / 2 - 1, 3, 3, colour);
            else
                c.rect(cx + t, cy + 2 - (t + 2), 3, 3, colour);
        } else {
            c.rect(cx + t - 1, cy + t - 1, 3, 3, colour);
            c.rect(cx + t - 1, cy - t - 1, 3, 3, colour);
        }
    }
}

// The sign of a button that the screen labels with no text, the same in
// every language: "ok" a tick with the word OK, "tick" a tick, "cross" a
// cross (cancel), "back" an arrow pointing back, "play" a triangle pointing
// on (start). Drawn large and in colours
// that stand out from the button's face in each look.
void feartsign(SHAPEDESC& d, const std::string& sign, int look)
{
    // Draws on a copy of the shape's pixels and stores the copy at the end, so the sign lies over
    // the face and rim already there. An unknown sign throws before the shape has changed. Look 2,
    // pressed, takes duller colours to suit its darker face.
    FEARTCANVAS c(d.width, d.height, 0);
    c.pixels = d.pixels;
    const int w = c.width, h = c.height, cy = h / 2;
    const uint8_t green = uint8_t(FEART_GREEN + (look == 2 ? 44 : 54)), red = uint8_t(FEART_TEAM + 1),
                  white = uint8_t(FEART_GREY + (look == 2 ? 50 : 62)), dark = uint8_t(FEART_GREY + 4);
    auto tick = [&](int cx, uint8_t colour) {
        // Two strokes, three pixels thick, with a dark edge under them.
        for (int pass = 0; pass < 2; pass++) {
            // The first pass is the dark copy, one pixel right and down; the second puts the
            // colour over it. The signs below use the same two passes.
            const uint8_t ink = pass ? colour : dark;
            const int o = pass ? 0 : 1;
            for (int t = 0; t <= 4; t++)
                c.rect(cx - 8 + t + o, cy + t - 1 + o, 3, 3, ink);
            for (int t = 0; t <= 9; t++)
                c.rect(cx - 4 + t + o, cy + 3 - t + o, 3, 3, ink);
        }
    };
    if (sign == "ok") {
        // Kept after the first use, since the sign is drawn on three looks of many buttons and the
        // font is the same for them.
        static const FONTDESC font = font_render(font_dejavupath("DejaVuSans-Bold"), 16, 4, font_latin1codes(),
                                                 FONTCHARSET::latin1);
        const std::string word = "OK";
        // The group is centred as one piece: 20 pixels for the tick, a gap of 6, then the word. A
        // word 24 wide on a button of 120 gives total 50 and x0 35, so the tick begins at 35 and
        // the word at 61.
        const int tw = feartwidth(font, word), total = 20 + 6 + tw, x0 = (w - total) / 2;
        tick(x0 + 8, green);
        // Centres the capitals rather than the whole line, taking three quarters of the ascent as
        // their height. With an ascent of 16 that is 12, and ty = cy - 6 - 4 - 1 = cy - 11, the 4
        // being the empty space above the capitals.
        const int ty = cy - (font.ascent * 3 / 4) / 2 - (font.ascent - font.ascent * 3 / 4) - 1;
        c.text(font, word, x0 + 27, ty + 1, FEART_GREY + 2, 8);
        c.text(font, word, x0 + 26, ty, FEART_GREY + 8, 56);
    } else if (sign == "tick") {
        tick(w / 2, green);
    } else if (sign == "cross") {
        for (int pass = 0; pass < 2; pass++)
            for (int t = -7; t <= 7; t++) {
                const int o = pass ? 0 : 1;
                const uint8_t ink = pass ? red : dark;
                c.rect(w / 2 + t - 1 + o, cy + t - 1 + o, 3, 3, ink);
                c.rect(w / 2 + t - 1 + o, cy - t - 1 + o, 3, 3, ink);
            }
    } else if (sign == "back") {
        // A solid arrow pointing left: head and shaft.
        const int x0 = w / 2 - 12;
        // The head is nine columns growing from 1 to 17 pixels high, the shaft 15 columns of 7.
        // Together they are 24 wide, hence the start 12 left of the centre.
        for (int pass = 0; pass < 2; pass++) {
            const int o = pass ? 0 : 1;
            const uint8_t ink = pass ? white : dark;
            for (int j = 0; j <= 8; j++)
                c.rect(x0 + j + o, cy - j + o, 1, 2 * j + 1, ink);
            c.rect(x0 + 9 + o, cy - 3 + o, 15, 7, ink);
        }
    } else if (sign == "play") {
        // A solid triangle pointing right: go.
        const int x0 = w / 2 - 7;
        for (int pass = 0; pass < 2; pass++) {
            const int o = pass ? 0 : 1;
            const uint8_t ink = pass ? green : dark;
            for (int j = 0; j <= 16; j++) {
                // Half the column's height falls from 8 at the left edge to 0 at the tip, giving
                // columns of 17 down to 1 pixels that stay centred on cy.
                const int half = (16 - j) / 2;
                c.rect(x0 + j + o, cy - half + o, 1, 2 * half + 1, ink);
            }
        }
    } else {
        throw std::runtime_error("screen art: no sign " + sign);
    }
    d.pixels = c.pixels;
}

// The dialog buttons: set 1 (confirm) 82 normal, 83 pressed, 85 alone and 86
// beside highlight; set 2 (cancel) 80 normal, 81 pressed, 87 alone and 88
// beside highlight; 84 the dialog frame. Highlights are 10 pixels larger and
// placed by their origins relative to the button.
void feartdialog(std::map<int, SHAPEDESC>& out, int n)
{
    const int w = 80, h = 30;
    FEARTRAMP blue = feartramp("blue"), grey = feartramp("grey");
    for (int set = 0; set < 2; set++) {
        bool tick = set == 0;
        // The layout gives one base number and the offsets are fixed. For n = 80, confirm starts
        // at 82 and cancel at 80; a different base shifts the whole set together.
        int base = tick ? n + 2 : n;
        FEARTCANVAS normal = feartpanel(w, h, grey, 34);
        feartmark(normal, tick, 0, 0, tick ? uint8_t(FEART_GREEN + 40) : uint8_t(FEART_TEAM + 1));
        out[base] = feartshape(base, normal, 0, 0);
        FEARTCANVAS pressed = feartpanel(w, h, grey, 22, true);
        feartmark(pressed, tick, 0, 0, tick ? uint8_t(FEART_GREEN + 30) : uint8_t(FEART_TEAM + 2));
        out[base + 1] = feartshape(base + 1, pressed, 0, 0);
        for (int beside = 0; beside < 2; beside++) {
            int index = tick ? (beside ? n + 6 : n + 5) : (beside ? n + 8 : n + 7);
            // The confirm highlight used beside the other button is 86 wide, the rest 90. ox is
            // used both as the face's inset and as the stored origin, so the face inside the
            // highlight lines up with the plain button. Changing one without the other would make
            // the button jump when it gets the focus.
            int ox = tick && beside ? 3 : 5;
            FEARTCANVAS light(w + 2 * ox, h + 10, FEART_CLEAR);
            // A gold block with its middle cleared again leaves a rim 3 pixels thick. Where the
            // face is 5 pixels in, a transparent gap of 2 remains between rim and face.
            light.rect(0, 0, light.width, light.height, uint8_t(FEART_GOLD + (beside ? 28 : 38)));
            light.rect(3, 3, light.width - 6, light.height - 6, FEART_CLEAR);
            FEARTCANVAS face = feartpanel(w, h, grey, 46);
            for (int j = 0; j < h; j++)
                for (int i = 0; i < w; i++)
                    light.put(ox + i, 5 + j, face.pixels[size_t(j * w + i)]);
            // The mark is centred on the whole highlight. That is also the centre of the face, for
            // example 90 / 2 = 45 = 5 + 40, so it falls where the plain button has it.
            feartmark(light, tick, 0, 0, tick ? uint8_t(FEART_GREEN + 50) : uint8_t(FEART_TEAM + 1));
            out[index] = feartshape(index, light, ox, 5);
        }
    }
    // 300 x 120 at (170, 180) is the middle of a 640 x 480 screen. The marks and buttons are
    // placed separately.
    out[n + 4] = feartshape(n + 4, feartpanel(300, 120, blue, 20), 170, 180);
}

// Invented flags: stripes, crosses and stars in the team colours that the
// screens leave alone (232-248) and two greys.
FEARTCANVAS feartflagsheet()
{
    // Two columns of 32 cells, each 27 x 21. Cell i is at column i / 32 and row i % 32, so flag 33
    // starts at (27, 21).
    FEARTCANVAS c(54, 672, FEART_CLEAR);
    std::vector<uint8_t> colours;
    for (int k = 0; k < 17; k++)
        colours.push_back(uint8_t(FEART_TEAM + k));
    colours.push_back(uint8_t(FEART_GREY + 62));
    colours.push_back(uint8_t(FEART_GREY + 8));
    for (int i = 0; i < 64; i++) {
        int x0 = (i / 32) * 27, y0 = (i % 32) * 21;
        // Different multipliers over the 19 colours spread the combinations, and the result is the
        // same on every build. a and b can still meet: at i = 13 both come to index 15. Then b
        // takes the next index, 16, so the cross, star or band stays visible on its field.
        uint8_t a = colours[size_t(i * 7 % 19)], b = colours[size_t((i * 11 + 5) % 19)],
                d = colours[size_t((i * 3 + 9) % 19)];
        if (b == a)
            b = colours[size_t((i * 11 + 6) % 19)];
        switch (i % 5) {
        case 0: // three horizontal stripes
            c.rect(x0, y0, 27, 7, a);
            c.rect(x0, y0 + 7, 27, 7, b);
            c.rect(x0, y0 + 14, 27, 7, d);
            break;
        case 1: // three vertical stripes
            c.rect(x0, y0, 9, 21, a);
            c.rect(x0 + 9, y0, 9, 21, b);
            c.rect(x0 + 18, y0, 9, 21, d);
            break;
        case 2: // a cross set towards the hoist
            c.rect(x0, y0, 27, 21, a);
            c.rect(x0, y0 + 8, 27, 5, b);
            c.rect(x0 + 8, y0, 5, 21, b);
            break;
        case 3: // a star on a field
            c.rect(x0, y0, 27, 21, a);
            // Five arms, 144 degrees apart, beginning straight up. An arm is the box between the
            // centre and a point 6 pixels out, widened by 2 so that a vertical arm, whose box has
            // no width, still shows. The disc joins them.
            for (int k = 0; k < 5; k++) {
                double t = -1.5708 + k * 2.5133;
                int px = x0 + 13 + int(std::lround(6 * std::cos(t))), py = y0 + 10 + int(std::lround(6 * std::sin(t)));
                c.rect(std::min(px, x0 + 13), std::min(py, y0 + 10), std::abs(px - x0 - 13) + 2,
                       std::abs(py - y0 - 10) + 2, b);
            }
            c.disc(x0 + 13, y0 + 10, 3, b);
            break;
        default: // a diagonal band
            c.rect(x0, y0, 27, 21, a);
            for (int j = 0; j < 21; j++)
                c.rect(x0 + j * 27 / 21 - 3, y0 + j, 7, 1, b);
            for (int j = 0; j < 21; j++) {
                c.put(x0 + j * 27 / 21 - 4, y0 + j, a);
                c.put(x0 + j * 27 / 21 + 4, y0 + j, a);
            }
            break;
        }
        // Keep every band inside its own cell.
        for (int j = 0; j < 21; j++) {
            c.put(x0 - 1, y0 + j, c.pixels[size_t((y0 + j) * 54 + std::max(0, x0 - 1))]);
        }
    }
    return c;
}

// Invented badges: a shield with a charge of its own; the highlighted look
// has a gold rim.
FEARTCANVAS feartbadge(int b, bool highlighted)
{
    FEARTCANVAS c(40, 44, FEART_CLEAR);
    // Both colours stay within the first 17 team entries. Stepping by 5 modulo 17 gives the 13
    // badges 13 different fields, and the charge, 8 further on, can never equal its own field.
    uint8_t field = uint8_t(FEART_TEAM + (b * 5) % 17), charge = uint8_t(FEART_TEAM + (b * 5 + 8) % 17);
    uint8_t rim = highlighted ? uint8_t(FEART_GOLD + 38) : uint8_t(FEART_GREY + 20);
    for (int y = 0; y < 44; y++) {
        // The shield is straight down to row 27, then narrows to a point: half its width is 19 at
        // row 28 and 2 at row 43. The field is the same outline drawn 3 pixels in, and is left out
        // near the tip, where no width would remain.
        int half = y < 28 ? 19 : 19 - (y - 28) * 19 / 16;
        c.rect(20 - half, y, 2 * half, 1, rim);
        if (half > 3 && y > 2 && y < 41)
            c.rect(23 - half, y, 2 * half - 6, 1, field);
    }
    switch (b % 4) {
    case 0:
        c.rect(17, 4, 6, 34, charge);
        break;
    case 1:
        c.rect(5, 16, 30, 6, charge);
        break;
    case 2:
        c.disc(20, 20, 7, charge);
        break;
    default:
        for (int k = 0; k < 10; k++)
            c.rect(8 + k, 10 + k, 24 - 2 * k, 2, charge);
        break;
    }
    // The badge number as dots, so the thirteen stay apart.
    for (int k = 0; k < b % 7; k++)
        c.disc(10 + k * 4, 34, 1, rim);
    return c;
}

// Parts are placed as fractions of w and h, so a kind can be drawn at different sizes. What a kind
// does not paint stays transparent, and the caller's panel or background shows through. A kind not
// listed here gives a plain shaded panel instead of an error.
FEARTCANVAS feartpicture(const std::string& kind, int w, int h, const FEARTRAMP& r)
{
    FEARTCANVAS c(w, h, FEART_CLEAR);
    if (kind == "joystick") {
        c.rect(w / 4, h * 2 / 3, w / 2, h / 4, uint8_t(FEART_GREY + 20));
        c.rect(w / 2 - 4, h / 5, 8, h / 2, uint8_t(FEART_GREY + 40));
        c.disc(w / 2, h / 5, 12, uint8_t(FEART_TEAM + 1));
    } else if (kind == "pad") {
        c.rect(w / 6, h / 3, w * 2 / 3, h / 3, uint8_t(FEART_GREY + 24));
        c.disc(w / 3, h / 2, 6, uint8_t(FEART_GREY + 50));
        c.disc(w * 2 / 3, h / 2, 4, uint8_t(FEART_TEAM + 10));
    } else if (kind == "trophy") {
        c.disc(w / 2, h / 3, std::min(w, h) / 4, uint8_t(FEART_GOLD + 34));
        c.rect(w / 2 - 4, h / 3, 8, h / 3, uint8_t(FEART_GOLD + 24));
        c.rect(w / 3, h * 2 / 3, w / 3, h / 8, uint8_t(FEART_GOLD + 18));
    } else if (kind == "pitch") {
        c.rect(0, 0, w, h, uint8_t(FEART_GREEN + 34));
        c.rect(2, 2, w - 4, 2, uint8_t(FEART_GREY + 60));
        c.rect(2, h - 4, w - 4, 2, uint8_t(FEART_GREY + 60));
        c.rect(w / 2 - 1, 2, 2, h - 4, uint8_t(FEART_GREY + 60));
        c.ring(w / 2, h / 2, h / 5, 2, uint8_t(FEART_GREY + 60));
    } else if (kind == "hall" || kind == "open") {
        // The two venues: a pitch under a roof between boards, or under the sky.
        const bool hall = kind == "hall";
        c.rect(0, 0, w, h, hall ? uint8_t(FEART_GREY + 16) : uint8_t(FEART_BLUE + 44));
        if (hall) {
            // The roof widens from the top down to the full width. For w = 186 and h = 216 it has
            // 72 rows, and row 36 is 93 wide. With h below 3 the loop does not run, so the
            // division by h / 3 never sees zero.
            for (int j = 0; j < h / 3; j++)
                c.rect(w / 2 - j * w / (h / 3) / 2, j, std::max(1, j * w / (h / 3)), 1, uint8_t(FEART_GREY + 34));
            for (int x = 8; x < w; x += 24)
                c.disc(x, h / 3 + 4, 3, uint8_t(FEART_GOLD + 38));
        } else {
            c.disc(w - 24, 18, 11, uint8_t(FEART_GOLD + 38));
            c.rect(10, 14, 34, 6, uint8_t(FEART_GREY + 62));
            c.rect(16, 10, 22, 6, uint8_t(FEART_GREY + 62));
        }
        // The hall keeps the bottom 10 rows for the boards. At h = 216 the pitch starts at row 86
        // and is 120 high; in the open it is 130 and reaches the bottom.
        const int py = h * 2 / 5, ph = h - py - (hall ? 10 : 0);
        c.rect(0, py, w, ph, uint8_t(FEART_GREEN + 34));
        c.rect(2, py + 2, w - 4, 2, uint8_t(FEART_GREY + 60));
        c.rect(2, py + ph - 4, w - 4, 2, uint8_t(FEART_GREY + 60));
        c.rect(w / 2 - 1, py + 2, 2, ph - 4, uint8_t(FEART_GREY + 60));
        c.ring(w / 2, py + ph / 2, ph / 5, 2, uint8_t(FEART_GREY + 60));
        if (hall) {
            c.rect(0, py + ph, w, 10, uint8_t(FEART_TEAM + 1));
            c.rect(0, py - 6, w, 6, uint8_t(FEART_TEAM + 1));
        }
    } else if (kind == "ball") {
        c.disc(w / 2, h / 2, std::min(w, h) / 3, uint8_t(FEART_GREY + 60));
        c.disc(w / 2, h / 2, std::min(w, h) / 10, uint8_t(FEART_GREY + 6));
    } else {
        c = feartpanel(w, h, r, 26);
    }
    return c;
}

// Paints a look into the background: the idle state of a control that the
// screen draws only when focused or pressed.
void feartunderlay(SHAPEDESC& background, const FEARTCANVAS& c, int x, int y)
{
    for (int j = 0; j < c.height; j++)
        for (int i = 0; i < c.width; i++) {
            const uint8_t v = c.pixels[size_t(j * c.width + i)];
            const int bx = x + i, by = y + j;
            // Transparent pixels leave the background as it was, and pixels beyond its edges are
            // dropped. Later calls cover earlier ones, so in the layout a large panel has to come
            // before the strips that lie on it.
            if (v != FEART_CLEAR && bx >= 0 && by >= 0 && bx < background.width && by < background.height)
                background.pixels[size_t(by * background.width + bx)] = v;
        }
}

FEARTCANVAS feartarrow(bool up, const FEARTRAMP& r)
{
    FEARTCANVAS c = feartpanel(16, 16, r, 30);
    for (int j = 0; j < 6; j++) {
        // Row j is 2 * j wide, so the triangle grows away from its tip: downwards from row 5 for
        // the up arrow, upwards from row 10 for the down arrow.
        int y = up ? 5 + j : 10 - j;
        c.rect(8 - j, y, 2 * j, 1, uint8_t(FEART_GREY + 60));
    }
    return c;
}

FEARTCANVAS feartbackground(const FEARTRAMP& r)
{
    FEARTCANVAS c(640, 480, 0);
    for (int y = 0; y < 480; y++)
        c.rect(0, y, 640, 1, r.at(6 + y * 20 / 479));
    c.rect(20, 70, 600, 345, r.at(10));
    c.rect(20, 70, 600, 2, r.at(34));
    c.rect(20, 70, 2, 345, r.at(34));
    c.rect(20, 413, 600, 2, r.at(2));
    c.rect(618, 70, 2, 345, r.at(2));
    for (int x = 40; x < 620; x += 40)
        c.rect(x, 74, 1, 337, r.at(13));
    return c;
}

// The bracket of a play-off of 8 or 16 teams: rungs from the edges to the middle.
FEARTCANVAS feartbracket(int teams)
{
    FEARTCANVAS c(600, 330, FEART_CLEAR);
    uint8_t line = uint8_t(FEART_GREY + 58);
    int perside = teams / 2;
    for (int side = 0; side < 2; side++) {
        // Sides mirror each other: the left starts at x 0 and steps right by 50, the right starts
        // at 560 and steps left. After a round the rungs halve and their spacing doubles, which
        // puts a rung midway between the pair feeding it. For 16 teams the first rungs are at y 20
        // and 61 and the next round's first at 41. The halving needs a team count that is a power
        // of two.
        int n = perside, x = side ? 560 : 0, step = side ? -50 : 50;
        double gap = 330.0 / n;
        for (int round = 0; n >= 1; round++, n /= 2, x += step, gap *= 2) {
            for (int k = 0; k < n; k++) {
                int y = int(gap * k + gap / 2);
                c.rect(side ? x - 40 + 40 : x, y, 40, 2, line);
                // The first rung of a pair draws the upright down to its partner, at the rung's
                // inner end. The extra 2 pixels cover the partner's thickness.
                if (k % 2 == 0 && n > 1)
                    c.rect(side ? x : x + 40, y, 2, int(gap) + 2, line);
            }
            if (n == 1)
                break;
        }
    }
    c.disc(300, 165, 18, uint8_t(FEART_GOLD + 34));
    return c;
}

// The statements of the layout, split into words; a '|' ends the words and
// the rest are the six titles.
struct FEARTLINE {
    // The first word is the statement's name, so its values count from index 1. A stored line
    // always has at least one word.
    std::vector<std::string> words;
    std::vector<std::string> titles;
};

// Reads the layout text into statements and drops lines that are blank or hold nothing but a
// comment. A '#' cuts the line wherever it stands, so a title cannot contain one. Titles remain in
// UTF-8 here and are converted when they are drawn.
std::vector<FEARTLINE> feartlines()
{
    std::vector<FEARTLINE> lines;
    std::istringstream in(FEART_layoutsource());
    std::string text;
    while (std::getline(in, text)) {
        if (size_t hash = text.find('#'); hash != std::string::npos)
            text.resize(hash);
        FEARTLINE l;
        std::string head = text;
        if (size_t bar = text.find('|'); bar != std::string::npos) {
            head = text.substr(0, bar);
            std::string rest = text.substr(bar + 1);
            size_t at = 0;
            // Splits on the bars and trims spaces, keeping those inside a title. An empty piece
            // still counts, so a missing title between two bars passes the count of six, while a
            // missing bar is an error.
            for (;;) {
                size_t next = rest.find('|', at);
                std::string t = rest.substr(at, next == std::string::npos ? std::string::npos : next - at);
                while (!t.empty() && t.front() == ' ')
                    t.erase(t.begin());
                while (!t.empty() && t.back() == ' ')
                    t.pop_back();
                l.titles.push_back(t);
                if (next == std::string::npos)
                    break;
                at = next + 1;
            }
            if (l.titles.size() != 6)
                throw std::runtime_error("screen art: six titles wanted: " + text);
        }
        std::istringstream w(head);
        std::string word;
        while (w >> word)
            l.words.push_back(word);
        if (!l.words.empty())
            lines.push_back(l);
    }
    return lines;
}

// Value i of a statement, where 0 is its name. Too few words give an error that names the
// statement; a word that does not begin with a number makes std::stoi throw.
int feartint(const FEARTLINE& l, size_t i)
{
    if (i >= l.words.size())
        throw std::runtime_error("screen art: too few values in '" + l.words[0] + "'");
    return std::stoi(l.words[i]);
}

// Turns the sparse map into a list in which position and entry number agree. Gaps get a 40 x 16
// filler, transparent or a panel, so a count of 90 with the dialog set at 80-88 still yields an
// entry 89. A shape numbered at or above the count is an error, which catches a layout whose count
// was not raised with its entries.
std::vector<SHAPEDESC> feartfinish(std::map<int, SHAPEDESC>& shapes, int count, const FEARTRAMP& r, bool clear)
{
    std::vector<SHAPEDESC> v;
    for (int n = 0; n < count; n++) {
        if (!shapes.count(n)) {
            FEARTCANVAS p = clear ? FEARTCANVAS(40, 16, FEART_CLEAR) : feartpanel(40, 16, r, 24);
            shapes[n] = feartshape(n, p, 0, 0);
        }
        v.push_back(shapes[n]);
    }
    for (auto& [n, d] : shapes)
        if (n >= count)
            throw std::runtime_error("screen art: entry " + std::to_string(n) + " beyond the archive's count");
    return v;
}

// The screens that draw their own art, applied after the layout.
constexpr FEARTEXTRA feartextras[] = {
    FEART_seasonart,
    FEART_tournart,
};

// The language archive path of a language: "xxxLX.fsh" -> "xxxL<digit>.fsh".
std::string feartlangpath(const std::string& path, int language)
{
    // Replaces the character before the first dot, so "options\mod17LX.fsh" for language 2 becomes
    // "options\mod17L2.fsh". One character means language numbers 0-9, and a directory name with a
    // dot would move the cut to the wrong place.
    std::string p = path;
    size_t dot = p.find('.');
    if (dot == std::string::npos || dot < 1)
        throw std::runtime_error("screen art: bad language archive " + path);
    p[dot - 1] = char('0' + language);
    return p;
}

} // namespace

// Works through the statements with a current archive: its path, entry count, ramp and map of
// shapes last from one "archive" line to the next. Most statements add shapes to that map or paint
// into entry 0, the background, so they must follow an "archive" line. A number used twice keeps
// the later shape.
std::vector<FEARTARCHIVE> FEART_screenarchives()
{
    std::vector<FEARTARCHIVE> archives;
    FONTDESC titlefont = font_render(font_dejavupath("DejaVuSans-Bold"), 26, 4, font_latin1codes(),
                                     FONTCHARSET::latin1);
    std::map<int, SHAPEDESC> shapes;
    FEARTRAMP ramp = feartramp("blue");
    std::string path;
    int count = 0;
    // Finishes the current archive and empties the map for the next. With no path there is nothing
    // to finish, which covers the first "archive" line. As it runs only at the next archive,
    // language and bracket archives enter the list before the screen archive they follow.
    auto close = [&] {
        if (!path.empty())
            archives.push_back({path, -1, feartfinish(shapes, count, ramp, false)});
        shapes.clear();
        path.clear();
    };
    for (const FEARTLINE& l : feartlines()) {
        const std::string& op = l.words[0];
        if (op == "archive") {
            close();
            path = l.words.at(1);
            count = feartint(l, 2);
            ramp = feartramp(l.words.at(3));
            SHAPEDESC bg = feartshape(0, feartbackground(ramp), 0, 0);
            // The background is the shape that carries the palette; the others in the archive are
            // stored without one.
            bg.cluttype = 0x22; // a 6-bit VGA palette
            bg.clut = FEART_palette();
            shapes[0] = bg;
        } else if (op == "second") {
            int entries = feartint(l, 2);
            for (int language = 0; language < 6; language++) {
                std::map<int, SHAPEDESC> lx;
                // The font is rendered with Latin-1 codes, so the title must be converted before
                // it is measured or drawn.
                std::string title = LANGWRITER_latin1(l.titles[size_t(language)]);
                int w = feartwidth(titlefont, title) + 8;
                FEARTCANVAS c(w, 40, FEART_CLEAR);
                c.text(titlefont, title, 6, 6, FEART_GREY + 2, 12);
                c.text(titlefont, title, 4, 4, FEART_GOLD, 40);
                // Centres the title on the banner, the 553 pixels to the right of the 87-pixel
                // corner piece. A title canvas 153 wide goes to x = 87 + 200 = 287.
                lx[0] = feartshape(0, c, 87 + (553 - w) / 2, 10);
                archives.push_back(
                    {feartlangpath(l.words.at(1), language), language, feartfinish(lx, entries, ramp, true)});
            }
        } else if (op == "bracket") {
            std::map<int, SHAPEDESC> b;
            b[0] = feartshape(0, feartbracket(feartint(l, 2)), 20, 75);
            archives.push_back({l.words.at(1), -1, feartfinish(b, 1, ramp, true)});
        } else if (op == "panel") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartpanel(feartint(l, 4), feartint(l, 5), ramp, 24), feartint(l, 2),
                                   feartint(l, 3));
        } else if (op == "button") {
            const int n = feartint(l, 1);
            // The looks must be stored before the signs are drawn, as a sign is painted into an
            // existing shape. Any word after the size is taken as a sign, so a misspelt one
            // throws.
            feartbutton(shapes, n, feartint(l, 2), feartint(l, 3), feartint(l, 4), feartint(l, 5), ramp);
            // Optional words: a sign that the screen gives no text for.
            for (size_t k = 6; k < l.words.size(); k++)
                for (int look = 0; look < 3; look++)
                    feartsign(shapes[n + look], l.words[k], look);
        } else if (op == "title") {
            // A title bar: the screens print their title on it in dark
            // letters, so it is light.
            const int n = feartint(l, 1), w = feartint(l, 4), h = feartint(l, 5);
            // Always gold, whatever the archive's own ramp.
            FEARTCANVAS c = feartpanel(w, h, feartramp("gold"), 58);
            shapes[n] = feartshape(n, c, feartint(l, 2), feartint(l, 3));
        } else if (op == "pair") {
            // The three looks are made in a scratch map because the idle one gets no entry of its
            // own: it is painted into the background when "base" is given and dropped otherwise.
            std::map<int, SHAPEDESC> three;
            int n = feartint(l, 1), x = feartint(l, 2), y = feartint(l, 3), w = feartint(l, 4), h = feartint(l, 5);
            feartbutton(three, 0, x, y, w, h, ramp);
            // Optional words: "base" paints the idle look into the background,
            // "tick" or "cross" marks every look.
            bool base = false;
            int mark = 0;
            for (size_t k = 6; k < l.words.size(); k++) {
                // The words can come in any order. mark holds the position of the sign word, which
                // is at least 6, so 0 can stand for no sign; with several signs the last one
                // counts.
                base = base || l.words[k] == "base";
                mark = l.words[k] == "tick" || l.words[k] == "cross" || l.words[k] == "back" || l.words[k] == "ok" ||
                        l.words[k] == "play"
                    ? int(k)
                    : mark;
            }
            // Signs come before the background is painted, so that the idle look there has its
            // sign too.
            if (mark)
                for (int look = 0; look < 3; look++)
                    feartsign(three[look], l.words[size_t(mark)], look);
            if (base) {
                FEARTCANVAS c(w, h, 0);
                c.pixels = three[0].pixels;
                feartunderlay(shapes[0], c, x, y);
            }
            // Looks 1 and 2 of the scratch map move to n and n + 1. They still bear the names
            // "0001" and "0002" from there, so they are renamed; "pair 30" ends up as "0030" and
            // "0031".
            for (int look = 0; look < 2; look++) {
                SHAPEDESC d = three[look + 1];
                char name[8];
                std::snprintf(name, sizeof name, "%.4d", n + look);
                d.name = name;
                shapes[n + look] = d;
            }
        } else if (op == "arrowbutton") {
            // An arrow's three looks (icon, focused, pressed) pointing left or right.
            int n = feartint(l, 1), w = feartint(l, 3), h = feartint(l, 4);
            const bool left = l.words.at(2) == "left";
            for (int look = 0; look < 3; look++) {
                FEARTCANVAS c = feartpanel(w, h, ramp, look == 1 ? 44 : look == 2 ? 18 : 30, look == 2);
                const uint8_t ink = look == 1 ? uint8_t(FEART_GOLD + 38) : uint8_t(FEART_GREY + 60);
                // The arrowhead's size follows the shorter side. A 16 x 24 button gives half = 5:
                // six columns from 1 to 11 pixels high, at x 6-11 with the tip at 6 when it points
                // left, and at x 10-5 with the tip at 10 when it points right.
                const int half = std::min(w, h) / 3;
                for (int j = 0; j <= half; j++) {
                    const int x = left ? w / 2 - half / 2 + j : w / 2 + half / 2 - j;
                    c.rect(x, h / 2 - j, 1, 2 * j + 1, ink);
                }
                shapes[n + look] = feartshape(n + look, c, 0, 0);
            }
        } else if (op == "underpanel") {
            // A raised panel painted into the background.
            feartunderlay(shapes[0], feartpanel(feartint(l, 3), feartint(l, 4), ramp, 24), feartint(l, 1),
                          feartint(l, 2));
        } else if (op == "outline") {
            // Rims over panels of the background: a light edge, clear inside.
            int n = feartint(l, 1), k = feartint(l, 2), x = feartint(l, 3), y = feartint(l, 4), w = feartint(l, 5),
                h = feartint(l, 6), step = feartint(l, 7);
            // The copies stand side by side, step pixels apart. In the friendly archive x 84 and
            // step 250 put the rims at 84 and 334, exactly over its two underpanels; the values
            // have to change together.
            for (int i = 0; i < k; i++) {
                FEARTCANVAS c(w, h, FEART_CLEAR);
                c.rect(0, 0, w, 1, ramp.at(44));
                c.rect(0, 0, 1, h, ramp.at(44));
                c.rect(0, h - 1, w, 1, ramp.at(4));
                c.rect(w - 1, 0, 1, h, ramp.at(4));
                shapes[n + i] = feartshape(n + i, c, x + i * step, y);
            }
        } else if (op == "frames") {
            // Focus frames over rows: a gold rim, clear inside.
            int n = feartint(l, 1), k = feartint(l, 2), x = feartint(l, 3), y = feartint(l, 4), w = feartint(l, 5),
                h = feartint(l, 6), step = feartint(l, 7);
            // Spread across like the outlines: x 86 with step 258 frames the rows painted at 86
            // and 344. The clear inside lets the row in the background show while it has the
            // focus.
            for (int i = 0; i < k; i++) {
                FEARTCANVAS c(w, h, FEART_CLEAR);
                for (int t = 0; t < 2; t++) {
                    c.rect(t, t, w - 2 * t, 1, uint8_t(FEART_GOLD + 38));
                    c.rect(t, h - 1 - t, w - 2 * t, 1, uint8_t(FEART_GOLD + 38));
                    c.rect(t, t, 1, h - 2 * t, uint8_t(FEART_GOLD + 38));
                    c.rect(w - 1 - t, t, 1, h - 2 * t, uint8_t(FEART_GOLD + 38));
                }
                shapes[n + i] = feartshape(n + i, c, x + i * step, y);
            }
        } else if (op == "bed") {
            // A sunk bed painted into entry n (screen coordinates).
            int n = feartint(l, 1);
            // The bed changes a shape that is already there, so the statement that makes entry n
            // must come first.
            if (!shapes.count(n))
                throw std::runtime_error("screen art: bed on a missing entry " + std::to_string(n));
            SHAPEDESC& d = shapes[n];
            FEARTCANVAS c = feartpanel(feartint(l, 4), feartint(l, 5), ramp, 12, true);
            for (int j = 0; j < c.height; j++)
                for (int i = 0; i < c.width; i++) {
                    // Screen coordinates become the shape's own by subtracting its origin: a bed
                    // at (310, 120) on a panel at (300, 110) starts at its pixel (10, 10). What
                    // falls outside the shape is cut off.
                    int px = feartint(l, 2) - d.px + i, py = feartint(l, 3) - d.py + j;
                    if (px >= 0 && py >= 0 && px < d.width && py < d.height)
                        d.pixels[size_t(py * d.width + px)] = c.pixels[size_t(j * c.width + i)];
                }
        } else if (op == "base") {
            // A sunk panel in the background (a strip or a list's bed).
            feartunderlay(shapes[0], feartpanel(feartint(l, 3), feartint(l, 4), ramp, 12, true), feartint(l, 1),
                          feartint(l, 2));
        } else if (op == "selector") {
            // A name between two arrows: idle in the background; n and n+2 lit
            // towards the previous or the next arrow, n+1 and n+3 pressed.
            int n = feartint(l, 1), x = feartint(l, 2), y = feartint(l, 3), w = feartint(l, 4), h = feartint(l, 5);
            // lit picks the gold arrow: 0 the left, 1 the right, -1 neither. The arrows mirror
            // each other, with tips 6 pixels in from the left edge and at w - 7 on the right.
            auto arrows = [&](FEARTCANVAS& c, int lit) {
                for (int j = 0; j < 6; j++) {
                    uint8_t left = lit == 0 ? uint8_t(FEART_GOLD + 38) : uint8_t(FEART_GREY + 56);
                    uint8_t right = lit == 1 ? uint8_t(FEART_GOLD + 38) : uint8_t(FEART_GREY + 56);
                    c.rect(6 + j, h / 2 - j, 1, 2 * j + 1, left);
                    c.rect(w - 7 - j, h / 2 - j, 1, 2 * j + 1, right);
                }
            };
            FEARTCANVAS idle = feartpanel(w, h, ramp, 26);
            arrows(idle, -1);
            feartunderlay(shapes[0], idle, x, y);
            // The idle look as an entry too, when one is named: the screen
            // writes the selector's name on it.
            if (l.words.size() > 6) {
                int m = feartint(l, 6);
                shapes[m] = feartshape(m, idle, x, y);
            }
            // The left arrow takes n and n + 1, the right n + 2 and n + 3. "selector 40 ... 48"
            // therefore fills 40-43, with the idle look at 48.
            for (int side = 0; side < 2; side++) {
                FEARTCANVAS lit = feartpanel(w, h, ramp, 40);
                arrows(lit, side);
                shapes[n + 2 * side] = feartshape(n + 2 * side, lit, x, y);
                FEARTCANVAS pressed = feartpanel(w, h, ramp, 18, true);
                arrows(pressed, side);
                shapes[n + 2 * side + 1] = feartshape(n + 2 * side + 1, pressed, x, y);
            }
        } else if (op == "choice") {
            // A framed picture: idle in the background, lit as entry n.
            int n = feartint(l, 1), x = feartint(l, 2), y = feartint(l, 3), w = feartint(l, 4), h = feartint(l, 5);
            // The picture is 24 smaller both ways to leave a border of 12 on each side, where the
            // panel's bevel and the lit look's 4-pixel gold rim lie.
            FEARTCANVAS picture = feartpicture(l.words.at(6), w - 24, h - 24, ramp);
            for (int lit = 0; lit < 2; lit++) {
                FEARTCANVAS c = feartpanel(w, h, ramp, lit ? 44 : 26);
                if (lit)
                    for (int k = 0; k < 4; k++) {
                        c.rect(k, k, w - 2 * k, 1, uint8_t(FEART_GOLD + 38));
                        c.rect(k, h - 1 - k, w - 2 * k, 1, uint8_t(FEART_GOLD + 38));
                        c.rect(k, k, 1, h - 2 * k, uint8_t(FEART_GOLD + 38));
                        c.rect(w - 1 - k, k, 1, h - 2 * k, uint8_t(FEART_GOLD + 38));
                    }
                for (int j = 0; j < picture.height; j++)
                    for (int i = 0; i < picture.width; i++) {
                        uint8_t v = picture.pixels[size_t(j * picture.width + i)];
                        // Transparent parts of the picture let the panel's face show through,
                        // which is brighter in the lit look.
                        if (v != FEART_CLEAR)
                            c.put(12 + i, 12 + j, lit ? v : uint8_t(v));
                    }
                if (lit)
                    shapes[n] = feartshape(n, c, x, y);
                else
                    feartunderlay(shapes[0], c, x, y);
            }
        } else if (op == "rowbuttons" || op == "rows") {
            int n = feartint(l, 1), k = feartint(l, 2), x = feartint(l, 3), y = feartint(l, 4), w = feartint(l, 5),
                h = feartint(l, 6), step = feartint(l, 7);
            for (int i = 0; i < k; i++) {
                // "rows" run down the screen unless the step is more than four times the row's
                // height; then they run across. Rows 30 high switch over at a step of 121.
                // "rowbuttons" go down in either case.
                int px = op == "rows" && step > h * 4 ? x + i * step : x;
                int py = op == "rows" && step > h * 4 ? y : y + i * step;
                if (op == "rows") {
                    shapes[n + i] = feartshape(n + i, feartpanel(w, h, ramp, 16, true), px, py);
                } else {
                    std::map<int, SHAPEDESC> three;
                    feartbutton(three, 0, px, py, w, h, ramp);
                    for (int look = 0; look < 3; look++) {
                        SHAPEDESC d = three[look];
                        // Entries are grouped by look, not by button. "rowbuttons 1 8" puts the
                        // normal looks at 1-8, the focused at 9-16 and the pressed at 17-24, so
                        // the next free number is 25. The scratch shapes are renamed to match.
                        int index = n + look * k + i;
                        char name[8];
                        std::snprintf(name, sizeof name, "%.4d", index);
                        d.name = name;
                        shapes[index] = d;
                    }
                }
            }
        } else if (op == "bar") {
            int n = feartint(l, 1), w = feartint(l, 4), h = feartint(l, 5);
            FEARTCANVAS c(w, h, 0);
            // The bar brightens from green step 10 at the left to 60 at the right, inside the 64
            // steps. The lower bound of 1 on the divisor keeps a bar one pixel wide from dividing
            // by zero.
            for (int i = 0; i < w; i++)
                c.rect(i, 0, 1, h, uint8_t(FEART_GREEN + 10 + i * 50 / std::max(1, w - 1)));
            shapes[n] = feartshape(n, c, feartint(l, 2), feartint(l, 3));
        } else if (op == "knob") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartpanel(feartint(l, 2), feartint(l, 3), feartramp("gold"), 50), 0, 0);
        } else if (op == "track") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartpanel(feartint(l, 4), feartint(l, 5), ramp, 10, true), feartint(l, 2),
                                   feartint(l, 3));
        } else if (op == "arrows") {
            int n = feartint(l, 1), x = feartint(l, 2), y = feartint(l, 3);
            shapes[n] = feartshape(n, feartarrow(true, ramp), x, y);
            // The offsets are fixed and do not follow the track's length. With y = 104 the thumb
            // is at 124 and the down arrow at 344, which fits a track from 124 to 340.
            shapes[n + 1] = feartshape(n + 1, feartarrow(false, ramp), x, y + 240);
            shapes[n + 2] = feartshape(n + 2, feartpanel(16, 24, feartramp("gold"), 40), x, y + 20);
        } else if (op == "arrow") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartarrow(l.words.at(2) == "up", ramp), feartint(l, 3), feartint(l, 4));
        } else if (op == "dialog") {
            feartdialog(shapes, feartint(l, 1));
        } else if (op == "flags") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartflagsheet(), 0, 0);
        } else if (op == "badges") {
            int n = feartint(l, 1);
            // Uses 26 entries from n on. From 26 they reach 51, which is why the flag sheet can
            // follow at 52; badge 5 highlighted is 26 + 10 + 1 = 37.
            for (int b = 0; b <= 12; b++)
                for (int h = 0; h < 2; h++)
                    shapes[n + 2 * b + h] = feartshape(n + 2 * b + h, feartbadge(b, h != 0), 0, 0);
        } else if (op == "badge") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartbadge(feartint(l, 2), false), feartint(l, 3), feartint(l, 4));
        } else if (op == "picture") {
            int n = feartint(l, 1);
            shapes[n] = feartshape(n, feartpicture(l.words.at(6), feartint(l, 4), feartint(l, 5), ramp), feartint(l, 2),
                                   feartint(l, 3));
        } else {
            throw std::runtime_error("screen art: unknown statement " + op);
        }
    }
    // No further "archive" line follows the last one, so it has to be closed here or it would be
    // missing from the list. The extras come after this so that they receive the finished list.
    close();
    for (FEARTEXTRA extra : feartextras)
        extra(archives);
    return archives;
}

std::vector<SHAPEDESC> FEART_cursor()
{
    // "0000" the pointer's outline as a picture, "0001" the cursor: an arrow
    // darkening what it covers, transparent elsewhere.
    FEARTCANVAS c(12, 18, FEART_CLEAR);
    // Row j is j + 1 wide down to row 10, which has 11 pixels, then loses 2 a row: 9 at row 11 and
    // 1 at row 15. The block drawn next is the arrow's tail, ending on the canvas's last row.
    for (int j = 0; j < 16; j++)
        c.rect(0, j, std::min(j + 1, 11 - std::max(0, j - 10) * 2), 1, uint8_t(FEART_GREY + 60));
    c.rect(4, 13, 3, 5, uint8_t(FEART_GREY + 60));
    SHAPEDESC picture = shape_indexed("0000", c.width, c.height, c.pixels);
    SHAPEDESC cursor = shape_indexed("0001", c.width, c.height, c.pixels);
    return {picture, cursor};
}

// Works in two steps: the shapes are placed first, which settles the size of the sheet, and then
// painted. The result has one 0x00RRGGBB value a pixel, row by row, with its size returned through
// width and height. The places point into the archive's shapes, which stay put during the call.
std::vector<uint32_t> FEART_contactsheet(const FEARTARCHIVE& archive, int* width, int* height)
{
    // Cells of at least 80 x 60 in rows of 8; shapes larger than a cell keep
    // their size on a row of their own.
    std::vector<uint8_t> palette = FEART_palette();
    const int cols = 8, cell = 84;
    int w = cols * cell, y = 0, rowh = 0, x = 0;
    struct PLACE {
        const SHAPEDESC* s;
        int x, y;
    };
    std::vector<PLACE> places;
    for (const SHAPEDESC& s : archive.shapes) {
        int sw = std::max(s.width + 4, cell), sh = std::max(s.height + 4, 64);
        if (sw > w)
            w = sw;
        // A row ends when the next shape would pass 672 pixels, the width of 8 cells, even if a
        // wider shape has stretched the sheet. The test for x > 0 avoids an empty row before a
        // shape too wide for any row.
        if (x + sw > cols * cell && x > 0) {
            y += rowh;
            x = 0;
            rowh = 0;
        }
        places.push_back({&s, x, y});
        x += sw;
        rowh = std::max(rowh, sh);
    }
    // y moves on only when a row is ended, so the last row's height is added here.
    int h = y + rowh;
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0x00303030);
    for (const PLACE& p : places)
        for (int j = 0; j < p.s->height; j++)
            for (int i = 0; i < p.s->width; i++) {
                uint8_t v = p.s->pixels[size_t(j * p.s->width + i)];
                // Transparent pixels show as a checkerboard of 4-pixel squares, to tell them from
                // dark ones. Palette components are widened from 0-63 to 0-255, with 63 giving
                // exactly 255.
                uint32_t rgb = v == FEART_CLEAR ? ((i / 4 + j / 4) % 2 ? 0x00505050u : 0x00404040u)
                                                : (uint32_t(palette[v * 3u] * 255 / 63) << 16) |
                        (uint32_t(palette[v * 3u + 1] * 255 / 63) << 8) | uint32_t(palette[v * 3u + 2] * 255 / 63);
                out[size_t(p.y + 2 + j) * size_t(w) + size_t(p.x + 2 + i)] = rgb;
            }
    *width = w;
    *height = h;
    return out;
}

void writescreenart(const DISCWRITE& write)
{
    for (const FEARTARCHIVE& a : FEART_screenarchives()) {
        // The extension is cut at the first dot and the directories are kept, so
        // "options\mod17.fsh" is written as "feart\options\mod17.pog".
        std::string pog = "feart\\" + a.path.substr(0, a.path.find('.')) + ".pog";
        write(pog, feartpack(shapefile_build(a.shapes)));
    }
    write("feart\\mouse.pog", feartpack(shapefile_build(FEART_cursor())));
}

} // namespace kova
