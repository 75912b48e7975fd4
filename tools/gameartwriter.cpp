#include "tools/gameartwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "tools/fontwriter.h"
#include "tools/formwriter.h"
#include "tools/limbwriter.h"
#include "tools/motionwriter.h"
#include "tools/packer.h"

namespace kova {

namespace {

constexpr double GAPI = 3.14159265358979;

// An 8-bit picture in palette indices.
struct GACANVAS {
    int w, h;
    std::vector<uint8_t> px;
    GACANVAS(int width, int height, uint8_t fill) : w(width), h(height), px(size_t(width * height), fill) { }
    void put(int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[size_t(y * w + x)] = uint8_t(c);
    }
    int get(int x, int y) const { return px[size_t(((y % h + h) % h) * w + (x % w + w) % w)]; }
    void rect(int x, int y, int rw, int rh, int c)
    {
        for (int j = y; j < y + rh; j++)
            for (int i = x; i < x + rw; i++)
                put(i, j, c);
    }
    void frame(int x, int y, int rw, int rh, int c)
    {
        rect(x, y, rw, 1, c);
        rect(x, y + rh - 1, rw, 1, c);
        rect(x, y, 1, rh, c);
        rect(x + rw - 1, y, 1, rh, c);
    }
    void disc(double cx, double cy, double r, int c)
    {
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++)
                if ((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy) <= r * r)
                    put(i, j, c);
    }
    void line(double x0, double y0, double x1, double y1, double width, int c)
    {
        double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                double px_ = i + 0.5, py_ = j + 0.5;
                double t = len2 > 0 ? ((px_ - x0) * dx + (py_ - y0) * dy) / len2 : 0;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                double ex = x0 + t * dx - px_, ey = y0 + t * dy - py_;
                if (ex * ex + ey * ey <= width * width / 4)
                    put(i, j, c);
            }
    }
};

// A fixed pseudo-random sequence, so the disc is the same on every build.
struct GANOISE {
    uint32_t s;
    explicit GANOISE(uint32_t seed) : s(seed * 2654435761u + 12345u) { }
    int next(int n)
    {
        s = s * 1103515245u + 12345u;
        return int((s >> 16) % uint32_t(n));
    }
};

void garamp(std::vector<uint8_t>& p, int first, int count, int r0, int g0, int b0, int r1, int g1, int b1)
{
    for (int i = 0; i < count; i++) {
        double t = count > 1 ? double(i) / (count - 1) : 0;
        p[size_t(3 * (first + i))] = uint8_t(std::lround(r0 + (r1 - r0) * t));
        p[size_t(3 * (first + i) + 1)] = uint8_t(std::lround(g0 + (g1 - g0) * t));
        p[size_t(3 * (first + i) + 2)] = uint8_t(std::lround(b0 + (b1 - b0) * t));
    }
}

SHAPEDESC gashape(const std::string& name, const GACANVAS& c, const std::vector<uint8_t>& palette)
{
    return shape_indexed(name, c.w, c.h, c.px, palette);
}

// Kit pictures are drawn in colour classes: pixel = 16 x class + shade. The
// match recolours each class with a ramp of the team's kit list (0 skin,
// 1 hair, 2 shirt, 3 second colour, 4 trim, 6 shorts, 7 socks). Slots here
// name them: 0 shirt, 1 second colour, 2 trim, 3 shorts, 4 socks, 5 skin,
// 6 hair.
const int gaclass[7] = {2, 3, 4, 6, 7, 0, 1};
int gashade(int shade) { return shade < 0 ? 0 : (shade > 15 ? 15 : shade); }
int gakit(int slot, int shade) { return 16 * gaclass[slot] + gashade(shade); }
// Limb sprites are painted in the classes of the limb list: 0 skin,
// 1 sleeve, 3 shorts, 4 thigh trim, 5 socks (tools/limbwriter).

// The 32 kit ramps of "paljer.fsh" (6-bit): 0-22 kit colours, 23-26 skin,
// 27-30 hair, 31 black. The kit colours are 23 points of a 3 x 3 x 3 grid
// in the colour cube (steps of 28), so any two stand at least a step apart:
// dark where the number shade table paints a light number (1, 2, 5, 11, 14,
// 15, 17, 18, 21, 22), light elsewhere. The teams wear 0, 2, 3, 4, 5, 8 and
// 19 (tools/teamwriter.cpp); the goalkeepers' shirts and the colours the
// kit choice substitutes are others.
const int garamps[32][3] = {
    {62, 62, 62}, {62, 6, 34},  {6, 6, 62},   {62, 62, 6}, {6, 62, 6},   {62, 6, 6},   {34, 62, 6}, {6, 62, 62},
    {34, 34, 62}, {62, 34, 34}, {34, 34, 34}, {34, 6, 6},  {34, 62, 34}, {62, 34, 62}, {6, 34, 6},  {34, 6, 34},
    {62, 62, 34}, {6, 6, 34},   {34, 6, 62},  {62, 34, 6}, {6, 62, 34},  {6, 34, 34},  {6, 6, 6},   {60, 46, 36},
    {50, 34, 24}, {36, 22, 14}, {22, 14, 8},  {12, 8, 4},  {44, 30, 10}, {56, 50, 20}, {34, 18, 8}, {2, 2, 2},
};

// The brightness of shade s (0-15) of a kit ramp. A ramp has five distinct
// shades, each standing for the shades around it: the match palette keeps
// every shade of the two sides' kits, the keepers', the referee's and the
// players' skins and hair beside the ground's and the stadium's colours,
// and sixteen distinct shades a ramp would not fit (the palette would merge
// the kits' shades by their red and green, and two kits apart only in blue
// would be drawn alike).
double garampshade(int s)
{
    static const int level[16] = {3, 3, 3, 3, 3, 7, 7, 7, 7, 10, 10, 12, 12, 15, 15, 15};
    return 0.25 + 0.75 * level[s & 15] / 15.0;
}

std::vector<uint8_t> gakitpalette(const std::vector<int>& ramps)
{
    std::vector<uint8_t> p = GAMEART_palette();
    for (size_t slot = 0; slot < ramps.size() && slot < 7; slot++) {
        const int* c = garamps[ramps[slot]];
        for (int s = 0; s < 16; s++) {
            double t = garampshade(s); // dark to full
            for (int k = 0; k < 3; k++)
                p[size_t(3 * (16 * gaclass[slot] + s) + k)] = uint8_t(std::lround(c[k] * t > 63 ? 63 : c[k] * t));
        }
    }
    p[3 * GA_CLEAR] = 63, p[3 * GA_CLEAR + 1] = 0, p[3 * GA_CLEAR + 2] = 63;
    return p;
}

// ---------------------------------------------------------------------------
// Kits.

// Shirt of a jersey style drawn in ramp slots, lit from the left.
GACANVAS gashirt(int style, int size, bool back)
{
    GACANVAS c(size, size, uint8_t(gakit(0, 10)));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double u = double(x) / size, v = double(y) / size;
            int slot = 0;
            switch (style % 10) {
            case 1: slot = int(u * 8) % 2; break; // vertical stripes
            case 2: slot = int(v * 6) % 2; break; // hoops
            case 3: slot = u < 0.5 ? 0 : 1; break; // halves
            case 4: slot = std::fabs(u - v) < 0.15 ? 1 : 0; break; // sash
            case 5: slot = int(u * 16) % 4 == 0 ? 1 : 0; break; // pinstripes
            case 6: slot = std::fabs(v - 0.35 - std::fabs(u - 0.5) * 0.6) < 0.08 ? 1 : 0; break; // chevron
            case 7: slot = (u < 0.5) != (v < 0.5) ? 1 : 0; break; // quarters
            case 8: slot = u < 0.15 || u > 0.85 ? 1 : 0; break; // side panels
            case 9: slot = v > 0.3 && v < 0.45 ? 1 : 0; break; // chest band
            default: break; // plain
            }
            if (style >= 10 && v < 0.12)
                slot = 2; // the second ten have a trimmed collar
            int shade = 13 - int(u * 5) + ((x + y) % 3 == 0 ? -1 : 0);
            c.put(x, y, gakit(slot, shade));
        }
    // Collar and cuffs in the trim colour.
    if (!back)
        c.line(size * 0.35, 0, size * 0.5, size * 0.18, size / 16.0 + 1, gakit(2, 12));
    if (!back)
        c.line(size * 0.65, 0, size * 0.5, size * 0.18, size / 16.0 + 1, gakit(2, 12));
    c.rect(0, size - size / 10, size, size / 10, gakit(2, 9));
    return c;
}

GACANVAS gashorts(int size)
{
    GACANVAS c(size, size / 2, 0);
    for (int y = 0; y < size / 2; y++)
        for (int x = 0; x < size; x++)
            c.put(x, y, gakit(3, 12 - x * 4 / size));
    c.rect(0, size / 2 - 2, size, 2, gakit(2, 10));
    return c;
}

GACANVAS gasocks(int size)
{
    GACANVAS c(size / 2, size, 0);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size / 2; x++)
            c.put(x, y, y > size * 3 / 4 ? gakit(6, 2) : gakit(4, 12 - x * 6 / size));
    c.rect(0, size / 6, size / 2, 2, gakit(2, 11));
    return c;
}

// A keeper kit's shirt pattern: plain, hoops or quarters.
int gakeeperpattern(int kit) { return kit % 3 == 0 ? 0 : (kit % 3 == 1 ? 2 : 7); }

std::vector<SHAPEDESC> gakitbank(int style, bool keeper, bool referee)
{
    std::vector<int> ramps;
    if (referee)
        ramps = {5, 22, 0, 5, 5, 23, 27};
    else if (keeper)
        ramps = {size_t(style) % 2 ? 3 : 4, 5, 0, 5, 5, 23, 27};
    else
        ramps = {1 + style % 8, 0, 5, 0, 1 + style % 8, 23, 27};
    std::vector<uint8_t> pal = gakitpalette(ramps);
    std::vector<SHAPEDESC> bank;
    int pattern = keeper ? gakeeperpattern(style) : (referee ? 0 : style);
    bank.push_back(gashape("frhi", gashirt(pattern, 64, false), pal));
    bank.push_back(gashape("bkhi", gashirt(pattern, 64, true), pal));
    bank.push_back(gashape("frmd", gashirt(pattern, 32, false), pal));
    bank.push_back(gashape("bkmd", gashirt(pattern, 32, true), pal));
    bank.push_back(gashape("shlo", gashirt(pattern, 16, false), pal));
    bank.push_back(gashape("shrt", gashorts(32), pal));
    bank.push_back(gashape("sock", gasocks(32), pal));
    return bank;
}

// ---------------------------------------------------------------------------
// Limb sprites: the limb upright, its ends as anchors (tools/limbwriter).

std::vector<SHAPEDESC> galimbs(const std::string& bank, bool small)
{
    return LIMBWRITER_bank(bank, small, gakitpalette({1, 0, 5, 0, 1, 23, 27}));
}

// ---------------------------------------------------------------------------
// Match art of "main.big" and "pause.big".

std::vector<SHAPEDESC> gaball(const std::vector<uint8_t>& pal)
{
    std::vector<SHAPEDESC> out;
    for (int f = 0; f < 16; f++) {
        GACANVAS c(16, 16, GA_CLEAR);
        c.disc(8, 8, 7.5, GA_GREY + 15);
        c.disc(7, 7, 4, GA_WHITE);
        // Dark patches that travel across the ball as it turns.
        for (int k = 0; k < 3; k++) {
            double a = (f * 22.5 + k * 120) * GAPI / 180;
            double x = 8 + 4.5 * std::cos(a), y = 8 + 3.5 * std::sin(a + k);
            if (std::cos(a) > -0.7)
                c.disc(x, y, 1.8, GA_GREY + 1);
        }
        char name[5];
        std::snprintf(name, sizeof name, "bal%X", f);
        out.push_back(gashape(name, c, pal));
    }
    return out;
}

std::vector<SHAPEDESC> gabuttons(const std::vector<std::string>& names, int w, int h, int base,
                                 const std::vector<uint8_t>& pal)
{
    std::vector<SHAPEDESC> out;
    for (size_t i = 0; i < names.size(); i++) {
        GACANVAS c(w, h, uint8_t(base + 6));
        for (int y = 0; y < h; y++)
            c.rect(0, y, w, 1, base + 4 + 8 * (h - y) / h);
        c.frame(0, 0, w, h, base + 14);
        c.frame(1, 1, w - 2, h - 2, base + 2);
        // A simple glyph per button so each is told apart.
        int k = int(i);
        double cx = w / 2.0, cy = h / 2.0, r = h / 3.0;
        switch (k % 5) {
        case 0: c.line(cx - r, cy, cx + r, cy, 3, GA_WHITE); break;
        case 1: c.line(cx - r, cy - r, cx + r, cy, 3, GA_WHITE), c.line(cx - r, cy + r, cx + r, cy, 3, GA_WHITE); break;
        case 2: c.disc(cx, cy, r, GA_WHITE); break;
        case 3: c.rect(int(cx - r), int(cy - r), int(2 * r), int(2 * r), GA_WHITE); break;
        default: c.line(cx + r, cy - r, cx - r, cy, 3, GA_WHITE), c.line(cx + r, cy + r, cx - r, cy, 3, GA_WHITE); break;
        }
        out.push_back(gashape(names[i], c, pal));
    }
    return out;
}

// A name box of the tactics and line-up screens: a navy panel with rounded
// corners, a frame that brightens with the focus and a sunk look pressed.
GACANVAS ganamebox(int w, int h, int look)
{
    GACANVAS c(w, h, GA_CLEAR);
    const int top = look == 2 ? 3 : look == 1 ? 7 : 5;
    for (int y = 1; y < h - 1; y++)
        c.rect(1, y, w - 2, 1, GA_NAVY + std::clamp(top + (look == 2 ? y : h - y) * 4 / h, 1, 15));
    const int edge = look == 1 ? GA_GOLD + 14 : look == 2 ? GA_GOLD + 10 : GA_NAVY + 15;
    c.rect(2, 0, w - 4, 1, edge), c.rect(2, h - 1, w - 4, 1, edge);
    c.rect(0, 2, 1, h - 4, edge), c.rect(w - 1, 2, 1, h - 4, edge);
    c.put(1, 1, edge), c.put(w - 2, 1, edge), c.put(1, h - 2, edge), c.put(w - 2, h - 2, edge);
    return c;
}

// A left (or right) pointing arrow head that sits inside a name box.
GACANVAS gaarrow(bool right, int look)
{
    constexpr int w = 12, h = 14;
    GACANVAS c(w, h, GA_CLEAR);
    const int fill = look == 1 ? GA_GOLD + 15 : look == 2 ? GA_GOLD + 9 : GA_WHITE;
    for (int y = 0; y < h; y++) {
        double v = std::fabs(y + 0.5 - h / 2.0) / (h / 2.0); // 0 at the point's row
        int len = int(std::lround((w - 1) * (1 - v)));
        for (int x = 0; x < len; x++) {
            int px = right ? x : w - 1 - x;
            c.put(px, y, x == len - 1 || y == 0 || y == h - 1 ? GA_NAVY + 1 : fill);
        }
    }
    return c;
}

// Tactics bank: team name, strategy, formation and position boxes (A-D, at
// the widths their records have), the exit (E, a tick), the arrows (F left,
// G right; F004 and G004 the line-up screen's pressed arrows).
std::vector<SHAPEDESC> gatactics(const std::vector<uint8_t>& pal)
{
    std::vector<SHAPEDESC> out;
    static const int widths[4] = {147, 181, 105, 147};
    for (int b = 0; b < 4; b++)
        for (int k = 0; k < 3; k++)
            out.push_back(gashape(std::string(1, char('A' + b)) + "00" + char('1' + k), ganamebox(widths[b], 26, k), pal));
    for (int k = 0; k < 3; k++) {
        GACANVAS c = ganamebox(30, 26, k);
        const int ink = k == 1 ? GA_GOLD + 15 : GA_WHITE;
        c.line(8, 13, 13, 18, 3, ink);
        c.line(13, 18, 22, 8, 3, ink);
        out.push_back(gashape(std::string("E00") + char('1' + k), c, pal));
    }
    for (int a = 0; a < 2; a++)
        for (int k = 0; k < 3; k++)
            out.push_back(gashape(std::string(1, char('F' + a)) + "00" + char('1' + k), gaarrow(a == 1, k), pal));
    out.push_back(gashape("F004", gaarrow(false, 2), pal));
    out.push_back(gashape("G004", gaarrow(true, 2), pal));
    return out;
}

// The controller icons' palette: the game palette, with the four row
// colours (bright to dark) at 80, 64, 32 and 48, where the controller
// screen copies one of them over entries 0-2 for each row.
std::vector<uint8_t> gaiconpalette()
{
    std::vector<uint8_t> p = GAMEART_palette();
    static const int rows[4][2][3] = {{{63, 58, 20}, {40, 30, 2}},
                                      {{34, 48, 63}, {8, 18, 48}},
                                      {{62, 62, 62}, {34, 34, 36}},
                                      {{63, 30, 26}, {42, 4, 4}}};
    static const int starts[4] = {80, 64, 32, 48};
    for (int r = 0; r < 4; r++) {
        garamp(p, starts[r], 3, rows[r][0][0], rows[r][0][1], rows[r][0][2], rows[r][1][0], rows[r][1][1],
               rows[r][1][2]);
        if (r == 0)
            garamp(p, 0, 3, rows[0][0][0], rows[0][0][1], rows[0][0][2], rows[0][1][0], rows[0][1][1], rows[0][1][2]);
    }
    return p;
}

// The controller screen's device icons, GAICON_W x GAICON_H: a navy panel
// framed in the row's colour (entries 0-2) with the device drawn at its left;
// the device's name is printed to the right of it. Icon numbers: 0 mouse,
// 1/2 pad of 4-5 buttons, 3/4 keyboard, 5/6 pad of 6 buttons (the second of
// each pair with the alternative buttons lit), 7 joystick, 8 a free row.
constexpr int GAICON_W = 142, GAICON_H = 48;
std::vector<SHAPEDESC> gacontrolicons()
{
    const std::vector<uint8_t> pal = gaiconpalette();
    const int body = GA_STONE + 13, dark = GA_NAVY + 1, light = 0, mid = 1;
    std::vector<SHAPEDESC> out;
    static const char* names[9] = {"mous", "pad4", "pd4a", "keyb", "kbda", "pad6", "pd6a", "joy1", "none"};
    for (int n = 0; n < 9; n++) {
        GACANVAS c(GAICON_W, GAICON_H, n == 8 ? 254 : GA_NAVY + 3); // a free row darkens the view (254)
        const int x0 = 6, y0 = 6, cx = x0 + 20, cy = GAICON_H / 2;
        if (n == 8) {
            // A free row: a dashed outline and nothing in it.
            for (int x = 0; x < GAICON_W; x++)
                if (x / 6 % 2 == 0)
                    c.put(x, 0, GA_GREY + 11), c.put(x, GAICON_H - 1, GA_GREY + 11);
            for (int y = 0; y < GAICON_H; y++)
                if (y / 6 % 2 == 0)
                    c.put(0, y, GA_GREY + 11), c.put(GAICON_W - 1, y, GA_GREY + 11);
            out.push_back(gashape(names[n], c, pal));
            continue;
        }
        c.frame(0, 0, GAICON_W, GAICON_H, light);
        c.frame(1, 1, GAICON_W - 2, GAICON_H - 2, mid);
        c.rect(x0 - 2, y0 - 2, 44, GAICON_H - 2 * y0 + 4, 2);
        const bool lit = n == 2 || n == 4 || n == 6;
        switch (n) {
        case 0: // mouse: a body, its buttons and the cable
            c.line(cx, y0, cx, y0 + 6, 2, GA_GREY + 10);
            for (int y = y0 + 6; y < y0 + 36; y++)
                for (int x = cx - 10; x <= cx + 10; x++) {
                    double ex = (x + 0.5 - cx) / 10.5, ey = (y + 0.5 - (y0 + 21)) / 15.0;
                    if (ex * ex + ey * ey <= 1)
                        c.put(x, y, y < y0 + 17 ? GA_WHITE : body);
                }
            c.rect(cx, y0 + 6, 1, 11, dark);
            c.rect(cx - 10, y0 + 17, 21, 1, dark);
            break;
        case 3:
        case 4: // keyboard: a board of keys and a space bar
            c.rect(x0, cy - 11, 40, 22, body);
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 7; k++)
                    c.rect(x0 + 2 + k * 5 + (r == 1 ? 1 : 0), cy - 9 + r * 5, 4, 4,
                           lit && r == 2 && (k == 0 || k == 1) ? light : GA_WHITE);
            c.rect(x0 + 9, cy + 6, 22, 3, lit ? light : GA_WHITE);
            break;
        case 7: // joystick: base, stick and knob
            c.rect(x0 + 4, cy + 8, 32, 8, body);
            c.line(cx, cy + 9, cx + 4, cy - 10, 4, GA_GREY + 12);
            c.disc(cx + 4, cy - 12, 5, GA_RED + 13);
            c.disc(x0 + 10, cy + 11, 2, GA_RED + 13);
            break;
        default: { // pad: a d-pad at the left, 4 or 6 buttons at the right
            const int buttons = n <= 2 ? 4 : 6;
            for (int y = cy - 10; y <= cy + 10; y++)
                for (int x = x0; x < x0 + 40; x++) {
                    double ex = std::max(0.0, std::fabs(x + 0.5 - cx) - 10) / 10.0, ey = (y + 0.5 - cy) / 10.5;
                    if (ex * ex + ey * ey <= 1)
                        c.put(x, y, body);
                }
            c.rect(x0 + 5, cy - 2, 11, 4, dark);
            c.rect(x0 + 8, cy - 5, 4, 11, dark);
            for (int b = 0; b < buttons; b++) {
                int bx = x0 + 26 + (b % 3) * 5 - (buttons == 4 ? 0 : 2), by = cy - 4 + (b / 3) * 7;
                if (buttons == 4)
                    bx = x0 + 26 + (b % 2) * 7, by = cy - 6 + (b / 2) * 7;
                c.disc(bx + 0.5, by + 0.5, 2.5, lit && b >= buttons - 2 ? light : GA_RED + 12);
            }
            break;
        }
        }
        out.push_back(gashape(names[n], c, pal));
    }
    return out;
}

std::vector<std::string> ganames(const std::string& letters, int per, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> n;
    for (char l : letters)
        for (int i = 1; i <= per; i++)
            n.push_back(std::string(1, l) + "00" + char('0' + i));
    n.insert(n.end(), extra.begin(), extra.end());
    return n;
}

std::vector<SHAPEDESC> gaflags(const std::vector<uint8_t>& pal)
{
    static const char* names[64] = {
        "Alge", "Arge", "Aust", "Oz  ", "Belg", "Boli", "Braz", "Bulg", "Came", "Can ", "Chil", "Chin", "Colo",
        "Cost", "Croa", "Czec", "Den ", "Egyp", "Eng ", "Fin ", "Fra ", "Ger ", "Ghan", "Grec", "Hong", "Hung",
        "Ice ", "Isra", "Ita ", "Ivor", "Jap ", "Lith", "Lux ", "Mala", "Mex ", "Moro", "N Ir", "Neth", "NewZ",
        "Nige", "Norw", "Peru", "Pol ", "Port", "RepI", "Rom ", "Russ", "Saud", "Scot", "Sing", "Slov", "SAfr",
        "SKor", "Spai", "Swed", "Swit", "Trin", "Tuni", "Turk", "USA ", "Ukra", "Urug", "Wale", "Zamb"};
    static const int colours[8] = {GA_RED + 12, GA_BLUE + 10, GA_GOLD + 14, GA_GREEN + 10,
                                   GA_WHITE,    GA_GREY + 2,  GA_ORANGE + 12, GA_SKY + 12};
    std::vector<SHAPEDESC> out;
    GANOISE n(64);
    for (int i = 0; i < 64; i++) {
        GACANVAS c(32, 20, GA_WHITE);
        int a = colours[n.next(8)], b = colours[n.next(8)], d = colours[n.next(8)];
        if (b == a)
            b = a == GA_WHITE ? GA_RED + 12 : GA_WHITE;
        switch (i % 4) {
        case 0: c.rect(0, 0, 11, 20, a), c.rect(11, 0, 10, 20, b), c.rect(21, 0, 11, 20, d); break;
        case 1: c.rect(0, 0, 32, 7, a), c.rect(0, 7, 32, 6, b), c.rect(0, 13, 32, 7, d); break;
        case 2: c.rect(0, 0, 32, 20, a), c.rect(0, 8, 32, 4, b), c.rect(10, 0, 4, 20, b); break;
        default: c.rect(0, 0, 32, 20, a), c.disc(16, 10, 5, b); break;
        }
        c.frame(0, 0, 32, 20, GA_GREY + 4);
        out.push_back(gashape(names[i], c, pal));
    }
    return out;
}

// The match takes a venue's stand colours from palette entries 1-100 of
// the bank's second shape: the colours the bank's pictures use are packed
// there (the closest ones merged when there are more), pixels renumbered.
// The shape named 'keep' keeps its raw values (a see-through net).
void gacompact(std::vector<SHAPEDESC>& bank, const std::string& keep)
{
    const std::vector<uint8_t>& pal = bank.front().clut;
    bool used[256] = {};
    for (const SHAPEDESC& d : bank)
        if (d.name != keep)
            for (uint8_t v : d.pixels)
                used[v] = v != GA_CLEAR;
    std::vector<int> colours;
    for (int i = 0; i < 256; i++)
        if (used[i])
            colours.push_back(i);
    int target[256];
    for (int i = 0; i < 256; i++)
        target[i] = i;
    auto distance = [&](int a, int b) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d += (pal[size_t(3 * a + k)] - pal[size_t(3 * b + k)]) * (pal[size_t(3 * a + k)] - pal[size_t(3 * b + k)]);
        return d;
    };
    while (colours.size() > 100) {
        size_t bi = 0, bj = 1;
        int best = 1 << 30;
        for (size_t i = 0; i < colours.size(); i++)
            for (size_t j = i + 1; j < colours.size(); j++)
                if (int d = distance(colours[i], colours[j]); d < best)
                    best = d, bi = i, bj = j;
        for (int& t : target)
            if (t == colours[bj])
                t = colours[bi];
        colours.erase(colours.begin() + long(bj));
    }
    // Entries past the bank's colours repeat its first, so that they add no
    // colour of their own to the match palette.
    std::vector<uint8_t> packed = pal;
    for (size_t i = colours.size(); i < 100 && !colours.empty(); i++)
        for (int k = 0; k < 3; k++)
            packed[3 * (i + 1) + size_t(k)] = pal[size_t(3 * colours[0] + k)];
    int slot[256] = {};
    for (size_t i = 0; i < colours.size(); i++) {
        slot[colours[i]] = int(i) + 1;
        for (int k = 0; k < 3; k++)
            packed[3 * (i + 1) + size_t(k)] = pal[size_t(3 * colours[i] + k)];
    }
    for (SHAPEDESC& d : bank) {
        d.clut = packed;
        if (d.name == keep)
            continue;
        for (uint8_t& v : d.pixels)
            if (v != GA_CLEAR)
                v = uint8_t(slot[target[v]]);
    }
}

} // namespace

std::array<int, 3> GAMEART_kitramp(int ramp)
{
    const int* c = garamps[ramp & 31];
    return {c[0], c[1], c[2]};
}

std::vector<uint8_t> GAMEART_palette()
{
    std::vector<uint8_t> p(768, 0);
    garamp(p, 1, 28, 4, 14, 3, 22, 48, 14); // turf greens
    garamp(p, GA_GREY, 16, 2, 2, 2, 60, 60, 60);
    garamp(p, GA_RED, 16, 8, 0, 0, 63, 12, 10);
    garamp(p, GA_BLUE, 16, 0, 2, 12, 16, 30, 63);
    garamp(p, GA_GOLD, 16, 14, 9, 0, 63, 56, 20);
    garamp(p, GA_GREEN, 16, 0, 10, 2, 20, 56, 16);
    garamp(p, GA_SKIN, 16, 18, 9, 5, 63, 50, 40);
    garamp(p, GA_WOOD, 16, 14, 8, 2, 56, 40, 20);
    garamp(p, GA_CREAM, 16, 30, 30, 26, 63, 63, 58);
    garamp(p, GA_ORANGE, 16, 20, 6, 0, 63, 40, 4);
    garamp(p, GA_PURPLE, 16, 8, 0, 12, 44, 20, 56);
    garamp(p, GA_SKY, 16, 16, 30, 50, 48, 56, 63);
    garamp(p, GA_STONE, 16, 10, 10, 12, 46, 44, 40);
    garamp(p, GA_NAVY, 16, 0, 0, 6, 10, 14, 30);
    p[3 * GA_WHITE] = p[3 * GA_WHITE + 1] = p[3 * GA_WHITE + 2] = 63;
    p[3 * GA_CLEAR] = 63, p[3 * GA_CLEAR + 1] = 0, p[3 * GA_CLEAR + 2] = 63;
    return p;
}

std::vector<SHAPEDESC> GAMEART_turf(int season, int pattern)
{
    // Colours 1-28: two mown shades of 14 each (dark 1-14, light 15-28).
    static const int tints[4][2][3] = {
        {{6, 22, 4}, {9, 28, 6}},    // lush
        {{17, 23, 7}, {21, 28, 10}}, // dry
        {{4, 17, 6}, {6, 22, 8}},    // wet
        {{28, 36, 32}, {33, 41, 37}}, // frost
    };
    std::vector<uint8_t> pal = GAMEART_palette();
    const int(*t)[3] = tints[season & 3];
    // Two mown shades a little apart, each with its blades.
    garamp(pal, 1, 14, t[0][0], t[0][1], t[0][2], t[0][0] + 8, t[0][1] + 12, t[0][2] + 6);
    garamp(pal, 15, 14, t[1][0], t[1][1], t[1][2], t[1][0] + 8, t[1][1] + 12 > 63 ? 63 : t[1][1] + 12, t[1][2] + 6);
    GANOISE n(uint32_t(season * 3 + pattern + 1));
    GACANVAS grass(64, 64, 1);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            bool light;
            if (pattern == 0)
                light = y < 32; // one pair of stripes a tile
            else if (pattern == 1)
                light = (x < 32) != (y < 32); // chequered mowing
            else
                light = (y / 16) % 2 == 0; // narrow stripes
            int blade = 4 + n.next(7) + (n.next(9) == 0 ? 3 : 0);
            grass.put(x, y, (light ? 15 : 1) + (blade > 13 ? 13 : blade));
        }
    // The indoor shape of an outdoor turf: a plain carpet of the same range.
    GACANVAS carpet(64, 64, 8);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            carpet.put(x, y, 6 + n.next(4));
    return {gashape("turf", grass, pal), gashape("crpt", carpet, pal)};
}

std::vector<SHAPEDESC> GAMEART_floor(bool light)
{
    int colours = light ? 24 : 14;
    std::vector<uint8_t> pal = GAMEART_palette();
    if (light)
        garamp(pal, 1, 24, 34, 22, 10, 60, 46, 28);
    else
        garamp(pal, 1, 14, 14, 8, 3, 34, 20, 8);
    GANOISE n(light ? 77 : 78);
    std::vector<SHAPEDESC> out;
    for (int s = 0; s < 2; s++) {
        GACANVAS c(64, 64, 1);
        for (int y = 0; y < 64; y++) {
            int plank = y / 8, offset = (plank * 23) % 64;
            int base = 1 + (plank * 5) % (colours / 2);
            for (int x = 0; x < 64; x++) {
                int grain = ((x + offset) % 64 == 0 || y % 8 == 0) ? 0 : (n.next(3) + ((x + y * 3) / 5) % 2);
                c.put(x, y, base + grain + colours / 4 > colours ? colours : base + grain + colours / 4);
            }
        }
        out.push_back(gashape(s ? "flr1" : "flr0", c, pal));
    }
    return out;
}

std::vector<SHAPEDESC> GAMEART_stadiumtextures(int venue, int context)
{
    std::vector<uint8_t> pal = GAMEART_palette();
    GANOISE n(uint32_t(venue * 4 + context + 100));
    std::vector<SHAPEDESC> out;
    // The crowd: rows of seats with heads and shirts in many colours.
    static const int shirts[] = {GA_RED, GA_BLUE, GA_GOLD, GA_WHITE, GA_GREEN, GA_CREAM, GA_ORANGE, GA_SKY};
    int home = shirts[context % 8], away = shirts[(context + 3) % 8];
    GACANVAS crowd(64, 64, GA_GREY + 3);
    for (int row = 0; row < 8; row++) {
        crowd.rect(0, row * 8 + 7, 64, 1, GA_STONE + 4);
        for (int seat = 0; seat < 16; seat++) {
            int x = seat * 4 + (row % 2) * 2;
            if (n.next(10) == 0)
                continue; // an empty seat
            int pick = n.next(10);
            int shirt = pick < 5 ? home : (pick < 7 ? away : shirts[n.next(8)]);
            int sc = shirt == GA_WHITE ? GA_WHITE : shirt + 8 + n.next(6);
            crowd.rect(x, row * 8 + 4, 3, 3, sc);
            crowd.rect(x + 1, row * 8 + 1, 2, 3, GA_SKIN + 5 + n.next(9));
            crowd.put(x + 1, row * 8 + 1, GA_WOOD + n.next(6));
        }
    }
    out.push_back(gashape("crwd", crowd, pal));
    // Second shape: the bank's palette holder (a plain seat texture).
    GACANVAS seats(32, 32, GA_BLUE + 6);
    for (int y = 0; y < 32; y += 4)
        seats.rect(0, y, 32, 1, GA_BLUE + 2);
    out.push_back(gashape("seat", seats, pal));
    // Roof: corrugated sheets, top and underside.
    for (int k = 2; k <= 3; k++) {
        GACANVAS roof(64, 32, GA_STONE + 8);
        for (int x = 0; x < 64; x++)
            roof.rect(x, 0, 1, 32, GA_STONE + (k == 2 ? 8 : 4) + (x % 8 < 4 ? 2 : 0));
        roof.rect(0, 30, 64, 2, GA_STONE + 2);
        out.push_back(gashape(k == 2 ? "ruf2" : "ruf3", roof, pal));
    }
    GACANVAS entrance(32, 32, GA_STONE + 10);
    entrance.rect(8, 10, 16, 22, GA_GREY + 1);
    entrance.frame(7, 9, 18, 23, GA_STONE + 14);
    out.push_back(gashape("entr", entrance, pal));
    // Advertising boards: a coloured panel with blocky lettering.
    static const int boards[4][2] = {{GA_RED + 12, GA_WHITE}, {GA_BLUE + 8, GA_GOLD + 15},
                                     {GA_GOLD + 14, GA_NAVY + 2}, {GA_GREEN + 8, GA_WHITE}};
    for (int b = 0; b < 4; b++) {
        GACANVAS ad(64, 16, boards[b][0]);
        for (int l = 0; l < 6; l++) {
            int x = 6 + l * 9;
            ad.rect(x, 4, 2, 8, boards[b][1]);
            ad.rect(x, 4, 6, 2, boards[b][1]);
            if ((l + b) % 2)
                ad.rect(x + 4, 4, 2, 8, boards[b][1]);
            ad.rect(x, 10 - 2 * ((l + b) % 3 == 0), 6, 2, boards[b][1]);
        }
        ad.frame(0, 0, 64, 16, GA_GREY + 2);
        out.push_back(gashape("adv" + std::to_string(b), ad, pal));
    }
    // Scoreboards: dark panels the score is painted on at match start.
    // The match paints both team names at rows 30 and 45 and the scores at
    // the right.
    for (int s = 1; s <= 2; s++) {
        int w = s == 1 ? 160 : 192, h = 64;
        GACANVAS board(w, h, GA_NAVY + 1);
        board.frame(0, 0, w, h, GA_GREY + 10);
        board.frame(1, 1, w - 2, h - 2, GA_GREY + 4);
        board.rect(4, 4, w - 8, 20, GA_NAVY + 4);
        for (int x = 8; x < w - 8; x += 6)
            board.rect(x, 10, 3, 8, (x / 6) % 3 ? GA_GOLD + 12 : GA_RED + 12); // the clock's bulbs
        out.push_back(gashape("scr" + std::to_string(s), board, pal));
    }
    GACANVAS wall(32, 32, GA_STONE + 9);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0)
                wall.put(x, y, GA_STONE + 5);
    out.push_back(gashape("wall", wall, pal));
    // The net is drawn through the see-through tables: texels 187-193 are
    // seven strengths of net colour, every other value leaves what is
    // behind it.
    GACANVAS net(32, 32, GA_CLEAR);
    for (int i = 0; i < 32; i += 4)
        net.rect(i, 0, 1, 32, 190), net.rect(0, i, 32, 1, 190);
    for (int y = 0; y < 32; y += 4)
        for (int x = 0; x < 32; x += 4)
            net.put(x, y, 193);
    out.push_back(gashape("net0", net, pal));
    gacompact(out, "net0");
    return out;
}

// ---------------------------------------------------------------------------
// Models, in pitch units (the compiler turns them into world units, four
// to the pitch unit); y is the height. The stands, masts and scenery are
// laid out at a quarter scale and built four times larger.

PCMODELDESC GAMEART_stand(int venue, int side)
{
    // Half sizes of the grass area in model units.
    static const double halfw[4] = {720, 302, 936, 744}, halfl[4] = {1120, 420, 1288, 984};
    double hw = halfw[venue & 3], hl = halfl[venue & 3];
    bool end = side % 2 == 0;
    double along = end ? hw + 60 : hl + 60; // half length of the stand
    double front = (end ? hl : hw) + 40, depth = end ? 280 : 240, top = end ? 250 : 210;
    PCMESHBUILDER b("stand");
    b.scale = 4;
    int crowd = b.textured("crwd"), roof = b.textured("ruf2"), under = b.textured("ruf3"), entr = b.textured("entr");
    int concrete = b.flat(150, 150, 140), dark = b.flat(70, 70, 75), steel = b.flat(200, 200, 205);
    // Local frame: 'a' along the stand, 'd' away from the pitch.
    auto at = [&](double a, double y, double d) -> std::array<double, 3> {
        double dist = front + d;
        switch (side) { // +z, +x, -z, -x: the match leaves out the one behind the eye
        case 0: return {a, y, dist};
        case 1: return {dist, y, -a};
        case 2: return {-a, y, -dist};
        default: return {-dist, y, a};
        }
    };
    int sections = 8;
    double seg = 2 * along / sections;
    for (int s = 0; s < sections; s++) {
        double a0 = -along + s * seg, a1 = a0 + seg;
        // Advertising board at the front.
        int ad = b.textured("adv" + std::to_string(s % 4));
        b.face(ad, {at(a0, 0, -20), at(a1, 0, -20), at(a1, 12, -20), at(a0, 12, -20)}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // Three raked tiers of spectators with a riser in front of each.
        for (int tier = 0; tier < 3; tier++) {
            double d0 = depth * tier / 3, d1 = depth * (tier + 1) / 3;
            double y0 = 15 + (top - 60) * tier / 3, y1 = 15 + (top - 60) * (tier + 1) / 3;
            b.face(dark, {at(a0, y0 - 12, d0), at(a1, y0 - 12, d0), at(a1, y0, d0), at(a0, y0, d0)});
            b.face(crowd, {at(a0, y0, d0), at(a1, y0, d0), at(a1, y1 - 12, d1), at(a0, y1 - 12, d1)},
                   {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        }
        // Back wall with an entrance in every other section, then the roof.
        b.face(s % 2 ? entr : concrete, {at(a1, 0, depth), at(a0, 0, depth), at(a0, top, depth), at(a1, top, depth)},
               {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        b.face(under, {at(a0, top, depth), at(a1, top, depth), at(a1, top - 20, -10), at(a0, top - 20, -10)},
               {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        b.face(roof, {at(a0, top - 20, -10), at(a1, top - 20, -10), at(a1, top + 4, depth), at(a0, top + 4, depth)},
               {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // Roof supports.
        if (s % 2 == 0) {
            b.face(steel, {at(a0, 15, -4), at(a0 + 4, 15, -4), at(a0 + 4, top - 20, -4), at(a0, top - 20, -4)});
        }
    }
    // Side walls closing both ends.
    for (double a : {-along, along})
        b.face(concrete, {at(a, 0, -20), at(a, 0, depth), at(a, top, depth), at(a, top - 20, -10)});
    if (side == 0) {
        // The scoreboard hangs under the front of the roof.
        int board = b.textured(venue == 1 ? "scr1" : "scr2");
        b.face(board, {at(-60, top - 70, -12), at(60, top - 70, -12), at(60, top - 30, -12), at(-60, top - 30, -12)},
               {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
    return b.model;
}

PCMODELDESC GAMEART_goal()
{
    // A goal on the line z = 0 with its net behind it towards -z, in pitch
    // units: the posts' inner edges 416 apart, the bar 160 high, the net
    // 128 deep, its roof falling to 96 at the back. The net's material is
    // the first: the match draws it see-through.
    const double w = 208, h = 160, d = -128, back = 96, t = 8;
    PCMESHBUILDER b("goal");
    int net = b.textured("net0", 2), white = b.flat(245, 245, 245), grey = b.flat(190, 190, 190);
    b.box(white, -w - t, 0, 0, -w, h + t, t); // posts
    b.box(white, w, 0, 0, w + t, h + t, t);
    b.box(white, -w - t, h, 0, w + t, h + t, t); // bar
    std::vector<std::array<double, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    b.face(net, {{w, 0, d}, {-w, 0, d}, {-w, back, d}, {w, back, d}}, uv); // back
    b.face(net, {{w, back, d}, {-w, back, d}, {-w, h, 0}, {w, h, 0}}, uv); // roof
    b.face(net, {{-w, 0, d}, {-w, 0, 0}, {-w, h, 0}, {-w, back, d}}, uv); // sides
    b.face(net, {{w, 0, 0}, {w, 0, d}, {w, back, d}, {w, h, 0}}, uv);
    b.box(grey, -w, 0, d, w, 4, d + 4); // ground bar at the back
    return b.model;
}

// The match transforms in 32-bit products: every vertex of a venue stays
// within 7,800 pitch units of the centre spot (31,200 world units); what
// lies further out is drawn in towards it.
void gafit(PCMODELDESC& m, double radius)
{
    for (PCNODEDESC& n : m.nodes)
        for (auto& v : n.vertices) {
            double x = v[0] / 65536.0, y = v[1] / 65536.0, z = v[2] / 65536.0, r = std::sqrt(x * x + y * y + z * z);
            if (r > radius) {
                double f = std::sqrt(std::max(0.0, radius * radius - y * y) / (x * x + z * z));
                v[0] = int32_t(std::lround(x * f * 65536)), v[2] = int32_t(std::lround(z * f * 65536));
            }
        }
}

PCMODELDESC GAMEART_lights(int venue)
{
    // Four masts in the corners between the stands, lamps facing the spot.
    static const double gw[4] = {2880, 1210, 3744, 2976}, gl[4] = {4480, 1680, 5152, 3936};
    double x = gw[venue & 3] + 700, z = gl[venue & 3] + 700, top = 2000;
    PCMESHBUILDER b("lights");
    int steel = b.flat(120, 124, 130), lamp = b.textured("lamp");
    for (int sx : {-1, 1})
        for (int sz : {-1, 1}) {
            double cx = sx * x, cz = sz * z;
            b.box(steel, cx - 24, 0, cz - 24, cx + 24, top, cz + 24);
            double px = -sx * 56, pz = -sz * 56;
            b.face(lamp, {{cx - 160 * sz + px, top - 80, cz + 160 * sx + pz}, {cx + 160 * sz + px, top - 80, cz - 160 * sx + pz},
                          {cx + 160 * sz + px, top + 240, cz - 160 * sx + pz}, {cx - 160 * sz + px, top + 240, cz + 160 * sx + pz}},
                   {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        }
    gafit(b.model, 7800);
    return b.model;
}

PCMODELDESC GAMEART_outside(int venue)
{
    // Ground, trees and houses in a ring round the stands.
    static const double gw[4] = {2880, 1210, 3744, 2976}, gl[4] = {4480, 1680, 5152, 3936};
    double hw = gw[venue & 3], hl = gl[venue & 3];
    PCMESHBUILDER b("outside");
    int ground = b.flat(70, 96, 52), tree = b.textured("tree", 2), bldg = b.textured("bldg");
    // A ring, so that the pitch inside it stays the turf's.
    const double ix = hw + 400, iz = hl + 400, ox = hw + 1800, oz = hl + 1500;
    b.face(ground, {{-ox, -8, oz}, {ox, -8, oz}, {ox, -8, iz}, {-ox, -8, iz}});
    b.face(ground, {{-ox, -8, -iz}, {ox, -8, -iz}, {ox, -8, -oz}, {-ox, -8, -oz}});
    b.face(ground, {{ix, -8, iz}, {ox, -8, iz}, {ox, -8, -iz}, {ix, -8, -iz}});
    b.face(ground, {{-ox, -8, iz}, {-ix, -8, iz}, {-ix, -8, -iz}, {-ox, -8, -iz}});
    std::vector<std::array<double, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GANOISE n(uint32_t(venue + 9));
    // Along both sides behind the stands, and in the four corners.
    for (int k = 0; k < 16; k++) {
        double sx = k % 2 ? 1 : -1, along = -hl + 2 * hl * (k / 2) / 7.0;
        double cx = sx * (hw + 1500 + n.next(200)), cz = along, w = 200 + n.next(150), h = 500 + n.next(700);
        int m = k % 5 == 0 ? bldg : tree;
        b.face(m, {{cx, 0, cz - w * sx}, {cx, 0, cz + w * sx}, {cx, h, cz + w * sx}, {cx, h, cz - w * sx}}, uv);
    }
    for (int k = 0; k < 4; k++) {
        double sx = k % 2 ? 1 : -1, sz = k / 2 ? 1 : -1, w = 300;
        double cx = sx * (hw + 1000), cz = sz * (hl + 1100), h = 900 + n.next(400);
        b.face(bldg, {{cx - w, 0, cz + w * sx * sz}, {cx + w, 0, cz - w * sx * sz}, {cx + w, h, cz - w * sx * sz},
                      {cx - w, h, cz + w * sx * sz}}, uv);
    }
    gafit(b.model, 7800);
    return b.model;
}

PCMODELDESC GAMEART_wall(int side)
{
    // The indoor arena: advertising boards round the 1,680 x 2,784 pitch
    // (the crowd sits in the stands behind); the end walls hold the goal
    // mouth (256 wide, 128 high) with its net. Pitch units.
    const double hw = 840, hl = 1392;
    bool end = side % 2 == 0;
    double along = end ? hw : hl, front = end ? hl : hw;
    PCMESHBUILDER b("wall");
    int board = b.flat(235, 235, 235), net = b.textured("net0", 2), dark = b.flat(40, 40, 50);
    auto at = [&](double a, double y, double d) -> std::array<double, 3> {
        double dist = front + d;
        switch (side) { // +z, +x, -z, -x: the match leaves out the one behind the eye
        case 0: return {a, y, dist};
        case 1: return {dist, y, -a};
        case 2: return {-a, y, -dist};
        default: return {-dist, y, a};
        }
    };
    std::vector<std::array<double, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const double goal = 128, goalh = 128, boards = 80, netdepth = 128;
    int sections = 6;
    for (int s = 0; s < sections; s++) {
        double a0 = -along + 2 * along * s / sections, a1 = a0 + 2 * along / sections;
        int ad = b.textured("adv" + std::to_string(s % 4));
        if (end && a0 < goal && a1 > -goal) {
            // Boards on either side of the goal mouth.
            if (a0 < -goal)
                b.face(ad, {at(a0, 0, 0), at(-goal, 0, 0), at(-goal, boards, 0), at(a0, boards, 0)}, uv);
            if (a1 > goal)
                b.face(ad, {at(goal, 0, 0), at(a1, 0, 0), at(a1, boards, 0), at(goal, boards, 0)}, uv);
        } else {
            b.face(ad, {at(a0, 0, 0), at(a1, 0, 0), at(a1, boards, 0), at(a0, boards, 0)}, uv);
        }
        b.face(board, {at(a0, boards, 0), at(a1, boards, 0), at(a1, boards, 16), at(a0, boards, 16)});
        b.face(dark, {at(a0, 0, 16), at(a1, 0, 16), at(a1, boards, 16), at(a0, boards, 16)});
    }
    if (end) {
        b.face(net, {at(-goal, 0, netdepth), at(goal, 0, netdepth), at(goal, goalh, netdepth),
                     at(-goal, goalh, netdepth)}, uv);
        b.face(net, {at(-goal, 0, 0), at(-goal, 0, netdepth), at(-goal, goalh, netdepth), at(-goal, goalh, 0)}, uv);
        b.face(net, {at(goal, 0, netdepth), at(goal, 0, 0), at(goal, goalh, 0), at(goal, goalh, netdepth)}, uv);
        b.face(net, {at(-goal, goalh, 0), at(goal, goalh, 0), at(goal, goalh, netdepth), at(-goal, goalh, netdepth)},
               uv);
        b.face(board, {at(-goal, goalh + 8, 0), at(goal, goalh + 8, 0), at(goal, goalh, 0), at(-goal, goalh, 0)});
        b.face(board, {at(-goal, boards, 0), at(goal, boards, 0), at(goal, goalh + 8, 0), at(-goal, goalh + 8, 0)});
    }
    return b.model;
}

PCMODELDESC GAMEART_trophy()
{
    // A two-handled cup on a plinth, about 70 pitch units tall.
    PCMESHBUILDER b("trophy");
    b.scale = 2;
    int gold = b.textured("gold"), plinth = b.flat(40, 30, 20), band = b.textured("band");
    b.box(plinth, -4, 0, -4, 4, 4, 4);
    std::vector<std::array<double, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int sides = 8;
    const double rings[][2] = {{1.5, 4}, {1, 8}, {3, 11}, {5, 15}, {5.5, 18}};
    for (int r = 0; r + 1 < 5; r++)
        for (int s = 0; s < sides; s++) {
            double a0 = s * 2 * GAPI / sides, a1 = (s + 1) * 2 * GAPI / sides;
            auto p = [&](int ring, double a) -> std::array<double, 3> {
                return {std::sin(a) * rings[ring][0], rings[ring][1], std::cos(a) * rings[ring][0]};
            };
            b.face(r == 2 ? band : gold, {p(r, a0), p(r, a1), p(r + 1, a1), p(r + 1, a0)}, uv);
        }
    b.box(gold, -8, 12, -0.5, -5, 16, 0.5);
    b.box(gold, 5, 12, -0.5, 8, 16, 0.5);
    return b.model;
}

PCMODELDESC GAMEART_player(int level)
{
    // Joints carry the vertices, in world units (a quarter of the motion
    // skeleton's units, as the pose's root is taken); the 18 joints in the
    // bone order of the motion file, then one mesh per body part. At the
    // medium and high levels the upper and lower arms, thighs and shins are
    // limb meshes the limb sprites draw.
    constexpr double S = 4; // world units to the pitch unit the sizes below are given in
    PCMODELDESC m;
    m.structure = 1;
    const auto& sk = MOTIONWRITER_skeleton;
    for (int j = 0; j < MOTIONWRITER_BONES; j++) {
        PCNODEDESC n;
        n.type = 2;
        n.name = sk[size_t(j)].name;
        n.parent = sk[size_t(j)].parent;
        n.offset = {int32_t(sk[size_t(j)].x * 65536 / 4), int32_t(sk[size_t(j)].y * 65536 / 4),
                    int32_t(sk[size_t(j)].z * 65536 / 4)};
        m.nodes.push_back(n);
    }
    auto material = [&](int kind, int r, int g, int b, const std::string& name) {
        m.materials.push_back({kind, uint8_t(r), uint8_t(g), uint8_t(b), name});
        return int32_t(m.materials.size() - 1);
    };
    int front = level == 0 ? material(1, 0, 0, 0, "shlo") : material(1, 0, 0, 0, level == 1 ? "frmd" : "frhi");
    int back = level == 0 ? front : material(1, 0, 0, 0, level == 1 ? "bkmd" : "bkhi");
    int face = level == 0 ? material(0, 220, 170, 130, "") : material(1, 0, 0, 0, "face");
    int hair = material(0, 60, 40, 20, "");
    int shorts = material(1, 0, 0, 0, "shrt");
    int sock = material(1, 0, 0, 0, "sock");
    int boot = material(0, 20, 20, 20, "");
    int skin = material(0, 220, 170, 130, "");
    // A box limb: mesh vertices 0-7; corners of the end at the joint may be
    // shared half and half with the parent joint.
    auto limb = [&](const std::string& name, int joint, double x0, double y0, double z0, double x1, double y1,
                    double z1, int side, int ends, bool shareparent) {
        x0 *= S, y0 *= S, z0 *= S, x1 *= S, y1 *= S, z1 *= S;
        PCNODEDESC mesh;
        mesh.type = 1;
        mesh.name = name;
        int32_t meshindex = int32_t(m.nodes.size());
        for (int k = 0; k < 8; k++) {
            double x = k & 1 ? x1 : x0, y = k & 2 ? y1 : y0, z = k & 4 ? z1 : z0;
            mesh.vertices.push_back({int32_t(x * 65536), int32_t(y * 65536), int32_t(z * 65536)});
            PCJOINTVERTEX v;
            v.position = {int32_t(x * 65536), int32_t(y * 65536), int32_t(z * 65536)};
            v.mesh = meshindex;
            v.vertex = k;
            int parent = sk[size_t(joint)].parent;
            bool top = (k & 2) != 0;
            if (shareparent && top && parent >= 0) {
                v.weight = 50 << 16;
                m.nodes[size_t(joint)].jointvertices.push_back(v);
                PCJOINTVERTEX pv = v;
                pv.position = {int32_t((x + sk[size_t(joint)].x / 4.0) * 65536),
                               int32_t((y + sk[size_t(joint)].y / 4.0) * 65536),
                               int32_t((z + sk[size_t(joint)].z / 4.0) * 65536)};
                m.nodes[size_t(parent)].jointvertices.push_back(pv);
            } else {
                m.nodes[size_t(joint)].jointvertices.push_back(v);
            }
        }
        // Faces: +z (front), -z (back), sides, top and bottom.
        auto quad = [&](int material, int a, int b, int c, int d, bool tex) {
            PCPOLYDESC p;
            p.material = material;
            p.index = {a, b, c, d};
            if (tex) {
                p.textured = true;
                p.uv = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
            }
            mesh.polys.push_back(p);
        };
        quad(side, 4, 5, 7, 6, m.materials[size_t(side)].kind != 0);
        quad(side == front ? back : side, 1, 0, 2, 3, m.materials[size_t(side == front ? back : side)].kind != 0);
        quad(side, 0, 4, 6, 2, m.materials[size_t(side)].kind != 0);
        quad(side, 5, 1, 3, 7, m.materials[size_t(side)].kind != 0);
        quad(ends, 2, 6, 7, 3, false);
        quad(ends, 0, 1, 5, 4, false);
        m.nodes.push_back(mesh);
    };
    // A limb the sprites draw: three vertices in its joint, end A at the
    // joint (the smallest x), end B down the limb (the largest x), a third
    // that the binding turns into the roll direction.
    auto sprite = [&](const std::string& name, int joint, double length) {
        PCNODEDESC mesh;
        mesh.type = 1;
        mesh.name = name;
        int32_t meshindex = int32_t(m.nodes.size());
        const double at[3][3] = {{-0.5, 0, 0}, {0.5, -length * S, 0}, {0, -length * S / 2, 1}};
        for (int k = 0; k < 3; k++) {
            std::array<int32_t, 3> p = {int32_t(at[k][0] * 65536), int32_t(at[k][1] * 65536),
                                        int32_t(at[k][2] * 65536)};
            mesh.vertices.push_back(p);
            PCJOINTVERTEX v;
            v.position = p;
            v.mesh = meshindex;
            v.vertex = k;
            m.nodes[size_t(joint)].jointvertices.push_back(v);
        }
        PCPOLYDESC poly;
        poly.material = skin;
        poly.index = {0, 1, 2};
        mesh.polys.push_back(poly);
        m.nodes.push_back(mesh);
    };
    limb("torso", 1, -11, -14, -6, 11, 17, 6, front, skin, false);
    limb("hips", 0, -10, -8, -6, 10, 2, 6, shorts, shorts, false);
    limb("head", 3, -6, -2, -6, 6, 12, 7, face, hair, false);
    limb("neck", 2, -3, -2, -3, 3, 8, 3, skin, skin, true);
    for (int s = 0; s < 2; s++) {
        int c = s ? 7 : 4;
        int l = s ? 14 : 10;
        if (level == 0) {
            limb(s ? "ruarm" : "luarm", c + 1, -3, -18, -3, 3, 0, 3, front, skin, false);
            limb(s ? "rlarm" : "llarm", c + 2, -2, -18, -2, 2, 0, 2, skin, skin, true);
            limb(s ? "rthigh" : "lthigh", l + 1, -5, -27, -5, 5, 0, 5, shorts, shorts, false);
            limb(s ? "rshin" : "lshin", l + 2, -4, -26, -4, 4, 0, 4, sock, sock, true);
        } else {
            sprite(s ? "right_shoulder" : "left_shoulder", c + 1, 18);
            sprite(s ? "right_arm" : "left_arm", c + 2, 18);
            sprite(s ? "right_thigh" : "left_thigh", l + 1, 27.5);
            sprite(s ? "right_shin" : "left_shin", l + 2, 26.5);
        }
        limb(s ? "rfoot" : "lfoot", l + 3, -3, -4, -3, 3, 0, 10, boot, boot, false);
    }
    return m;
}

std::vector<SHAPEDESC> GAMEART_jerseys(int style) { return gakitbank(style, false, false); }
std::vector<SHAPEDESC> GAMEART_keeperkit(int kit) { return gakitbank(kit, true, false); }

double GAMEART_shirtshare(int style, bool keeper)
{
    const int pattern = keeper ? gakeeperpattern(style) : style;
    const GACANVAS c = gashirt(pattern, 64, false);
    int second = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            second += c.px[size_t(64 * y + x)] / 16 == gaclass[1];
    return second / (64.0 * 64.0);
}

std::vector<SHAPEDESC> GAMEART_bank(const std::string& name, bool small)
{
    std::vector<uint8_t> pal = GAMEART_palette();
    if (name == "ball.fsh")
        return gaball(pal);
    if (name == "flagp.fsh")
        return gaflags(pal);
    if (name == "ref.fsh")
        return gakitbank(0, false, true);
    if (name == "paljer.fsh") {
        std::vector<SHAPEDESC> out;
        for (int half = 0; half < 2; half++) {
            std::vector<int> ramps;
            for (int r = 0; r < 16; r++)
                ramps.push_back(16 * half + r);
            std::vector<uint8_t> p = gakitpalette(ramps);
            // 16 ramps of 16 shades fill the whole palette.
            for (int r = 0; r < 16; r++)
                for (int s = 0; s < 16; s++)
                    for (int k = 0; k < 3; k++)
                        p[size_t(3 * (16 * r + s) + k)] =
                            uint8_t(std::lround(garamps[16 * half + r][k] * garampshade(s)));
            GACANVAS c(16, 16, 0);
            for (int i = 0; i < 256; i++)
                c.put(i % 16, i / 16, i);
            out.push_back(gashape(half ? "pal1" : "pal0", c, p));
        }
        return out;
    }
    if (name == "stars.fsh" || name == "arrows.fsh" || name == "target.fsh") {
        // Marker art: colours 112-115 take the team colour groups at 16,
        // 32, 48, 64 and 80 when the marker tables are built. Every colour
        // the markers do not use is black: the match palette keeps each
        // colour of the markers' palette, and the rest of the general
        // palette there would crowd out the kits' shades.
        std::vector<uint8_t> p(768, 0);
        for (int k = 0; k < 3; k++)
            p[size_t(3 * GA_CLEAR + k)] = pal[size_t(3 * GA_CLEAR + k)];
        static const int groups[5][3] = {{60, 10, 10}, {12, 20, 60}, {60, 56, 12}, {12, 50, 16}, {60, 60, 60}};
        for (int g = 0; g < 5; g++)
            for (int s = 0; s < 4; s++)
                for (int k = 0; k < 3; k++)
                    p[size_t(3 * (16 * (g + 1) + s) + k)] = uint8_t(groups[g][k] * (4 + s) / 7);
        for (int s = 0; s < 4; s++)
            for (int k = 0; k < 3; k++)
                p[size_t(3 * (112 + s) + k)] = uint8_t(groups[0][k] * (4 + s) / 7);
        std::vector<SHAPEDESC> out;
        if (name == "stars.fsh") {
            GACANVAS ring(32, 32, GA_CLEAR);
            ring.disc(16, 16, 15, 113);
            ring.disc(16, 16, 11, GA_CLEAR);
            out.push_back(gashape("ring", ring, p));
            GACANVAS star(16, 16, GA_CLEAR);
            star.line(2, 3, 14, 3, 3, 115);
            star.line(2, 3, 8, 14, 3, 114);
            star.line(14, 3, 8, 14, 3, 113);
            out.push_back(gashape("star", star, p));
        } else if (name == "arrows.fsh") {
            for (int d = 0; d < 8; d++) {
                GACANVAS a(16, 16, GA_CLEAR);
                double ang = d * GAPI / 4, dx = std::cos(ang), dy = -std::sin(ang);
                a.line(8 - 6 * dx, 8 - 6 * dy, 8 + 6 * dx, 8 + 6 * dy, 2.5, 114);
                a.line(8 + 6 * dx, 8 + 6 * dy, 8 + 2 * dx - 4 * dy, 8 + 2 * dy + 4 * dx, 2.5, 115);
                a.line(8 + 6 * dx, 8 + 6 * dy, 8 + 2 * dx + 4 * dy, 8 + 2 * dy - 4 * dx, 2.5, 115);
                out.push_back(gashape("arr" + std::to_string(d), a, p));
            }
        } else {
            GACANVAS t(24, 24, GA_CLEAR);
            t.disc(12, 12, 11, 114);
            t.disc(12, 12, 8, GA_CLEAR);
            t.line(12, 0, 12, 24, 2, 115);
            t.line(0, 12, 24, 12, 2, 115);
            out.push_back(gashape("targ", t, p));
        }
        return out;
    }
    if (name == "shadow.fsh" || name == "bshadow.fsh") {
        std::vector<SHAPEDESC> out;
        int variants = name == "shadow.fsh" ? 2 : 1;
        for (int v = 0; v < variants; v++) {
            int w = name == "shadow.fsh" ? 32 : 12, h = w / 2;
            GACANVAS c(w, h, GA_CLEAR);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    double ex = (x + 0.5 - w / 2.0) / (w / 2.0), ey = (y + 0.5 - h / 2.0) / (h / 2.0);
                    double r = ex * ex + ey * ey;
                    // 254 darkens the ground through the shadow table.
                    if (r <= 1)
                        c.put(x, y, 254);
                }
            out.push_back(gashape("shd" + std::to_string(v), c, pal));
        }
        return out;
    }
    if (name == "clock.fsh") {
        // The panel's score box, 79 wide: "0000" holds the two team rows
        // (names at x 8 on lines 7 and 27, scores right-aligned at 71),
        // "0001" below it at y 52 the period and the clock (line 7 of it).
        std::vector<SHAPEDESC> out;
        constexpr int w = 79;
        for (int k = 0; k < 2; k++) {
            const int h = k ? 28 : 50;
            GACANVAS c(w, h, GA_NAVY + 3);
            for (int y = 0; y < h; y++)
                c.rect(0, y, w, 1, GA_NAVY + 2 + (h - y) * 6 / h);
            c.frame(0, 0, w, h, GA_GOLD + 12);
            if (k == 0) {
                // A rule between the rows and a darker column for the scores.
                c.rect(2, 24, w - 4, 1, GA_GOLD + 6);
                c.rect(w - 20, 2, 1, h - 4, GA_GOLD + 6);
                c.rect(w - 19, 2, 17, 22, GA_NAVY + 1);
                c.rect(w - 19, 25, 17, 23, GA_NAVY + 1);
            } else {
                // The period's cell at the left, the clock's at the right.
                c.rect(20, 2, 1, h - 4, GA_GOLD + 6);
                c.rect(2, 2, 18, h - 4, GA_NAVY + 1);
            }
            out.push_back(gashape(k ? "0001" : "0000", c, pal));
        }
        return out;
    }
    if (name == "shoot.fsh") {
        std::vector<SHAPEDESC> out;
        for (int k = 0; k < 4; k++) {
            GACANVAS c(10, 10, GA_CLEAR);
            if (k == 0)
                c.rect(4, 0, 2, 10, GA_WHITE);
            else
                c.disc(5, 5, 4.5, k == 1 ? GA_GREEN + 12 : (k == 2 ? GA_RED + 12 : GA_GREY + 8));
            out.push_back(gashape("000" + std::to_string(k), c, pal));
        }
        return out;
    }
    if (name == "repset.fsh") {
        GACANVAS c(24, 24, GA_CLEAR);
        c.disc(12, 12, 11, GA_RED + 12);
        c.rect(8, 6, 3, 12, GA_WHITE);
        c.rect(8, 6, 8, 3, GA_WHITE);
        c.rect(14, 6, 3, 7, GA_WHITE);
        c.rect(8, 11, 8, 3, GA_WHITE);
        c.line(11, 13, 17, 18, 3, GA_WHITE);
        // The playback overlay's two icons: a replay mark and a pause bar.
        GACANVAS r1(16, 16, GA_CLEAR), r2(16, 16, GA_CLEAR);
        r1.disc(8, 8, 7, GA_RED + 12);
        r1.rect(6, 4, 2, 8, GA_WHITE);
        r1.rect(9, 4, 2, 8, GA_WHITE);
        r2.disc(8, 8, 7, GA_GREY + 8);
        r2.rect(5, 5, 6, 6, GA_WHITE);
        return {gashape("rset", c, pal), gashape("rep1", r1, pal), gashape("rep2", r2, pal)};
    }
    if (name == "pause.fsh")
        return gabuttons({"up  ", "down", "upp ", "dnp ", "pntr"}, 20, 20, GA_BLUE, pal);
    if (name == "control.fsh") {
        // The title banner, wide enough for a title and a networked owner's
        // name after it, with no glyph: the title is printed on it.
        std::vector<SHAPEDESC> out = gabuttons({"ban0", "ban1"}, 300, 36, GA_NAVY, pal);
        constexpr int w = 440, h = 36;
        GACANVAS c(w, h, GA_NAVY + 6);
        for (int y = 0; y < h; y++)
            c.rect(0, y, w, 1, GA_NAVY + 4 + 8 * (h - y) / h);
        c.frame(0, 0, w, h, GA_NAVY + 14);
        c.frame(1, 1, w - 2, h - 2, GA_NAVY + 2);
        out[0] = gashape("ban0", c, pal);
        // The menus' decoration: a plain strip down the list's left edge,
        // drawn as a shadow (no glyph: it is no button).
        constexpr int dw = 27, dh = 240;
        GACANVAS d(dw, dh, GA_NAVY + 6);
        for (int x = 0; x < dw; x++)
            d.rect(x, 0, 1, dh, GA_NAVY + 2 + 6 * x / dw);
        out[1] = gashape("ban1", d, pal);
        return out;
    }
    if (name == "cntrl.fsh")
        return gacontrolicons();
    if (name == "replay.fsh")
        return gabuttons(ganames("ABCDEF", 3, {"G001", "H001", "H002", "H003", "I001", "I002", "I003"}), 28, 20,
                         GA_GREY, pal);
    if (name == "teamm.fsh")
        return gatactics(pal);
    if (name == "miscbut.fsh")
        return gabuttons(ganames("ABCD", 3, {"E001", "E002", "E003", "F001", "F002", "F003", "A001", "A002", "A003"}),
                         28, 20, GA_RED, pal);
    if (name == "3dtexhi.fsh" || name == "3dtexmed.fsh" || name == "3dtexlo.fsh") {
        int size = name == "3dtexhi.fsh" ? 32 : (name == "3dtexmed.fsh" ? 16 : 8);
        std::vector<SHAPEDESC> out;
        static const char* faces[4] = {"face", "fac1", "fac2", "fac3"};
        // Faces are drawn through the player's kit colour table: skin in
        // class 0, hair (and the eyes) in class 1.
        std::vector<uint8_t> fpal = gakitpalette({1, 0, 5, 0, 1, 23, 27});
        for (int f = 0; f < 4; f++) {
            int tone = gakit(5, 12 - f);
            GACANVAS c(size, size, tone);
            c.rect(0, 0, size, size / 4 + f % 2, gakit(6, 8 + f)); // hair
            double u = size / 16.0;
            c.disc(5 * u, 7 * u, u, gakit(6, 1)); // eyes
            c.disc(11 * u, 7 * u, u, gakit(6, 1));
            c.rect(int(7 * u), int(8 * u), int(2 * u) + 1, int(3 * u), tone - 2); // nose
            c.rect(int(5 * u), int(12 * u), int(6 * u), int(u) + 1, gakit(5, 4)); // mouth
            out.push_back(gashape(faces[f], c, fpal));
        }
        return out;
    }
    static const char* limbs[] = {"ulegh.fsh", "ulegv.fsh", "gkuarm.fsh", "uarmh.fsh", "uarmv.fsh",
                                  "pllarmc.fsh", "gklarmo.fsh", "lleg.fsh"};
    for (const char* l : limbs)
        if (name == l)
            return galimbs(name.substr(0, name.find('.')), small);
    throw std::runtime_error("game art: no bank " + name);
}

std::vector<BIGENTRY> GAMEART_archive(const std::string& name)
{
    auto bank = [](const std::string& n, bool small = false) -> BIGENTRY {
        return {n, shapefile_build(GAMEART_bank(n, small))};
    };
    std::vector<BIGENTRY> e;
    if (name == "main.big") {
        e.push_back(bank("ball.fsh"));
        for (const char* f : {"begoth18.ffn", "begoth12.ffn", "begoth8.ffn", "broadb16.ffn", "small.ffn"})
            e.push_back({f, font_gamefile(f)});
        for (const char* f : {"clock.fsh", "shoot.fsh", "repset.fsh", "arrows.fsh", "target.fsh", "stars.fsh",
                              "shadow.fsh", "bshadow.fsh"})
            e.push_back(bank(f));
        e.push_back({"mopc.moi", MOTIONWRITER_file()});
        e.push_back({"gen4tbls.viv", FORMWRITER_archive()});
        e.push_back(bank("paljer.fsh"));
        e.push_back({"jnumbig.ffn", font_gamefile("jnumbig.ffn")});
        e.push_back({"jnummed.ffn", font_gamefile("jnummed.ffn")});
        e.push_back(bank("ref.fsh"));
    } else if (name == "pause.big") {
        for (const char* f : {"pause.fsh", "control.fsh", "cntrl.fsh", "replay.fsh", "teamm.fsh", "miscbut.fsh"})
            e.push_back(bank(f));
    } else if (name == "player.big") {
        static const char* models[3] = {"lowpoly.pc", "medpoly.pc", "hipoly.pc"};
        for (int l = 0; l < 3; l++)
            e.push_back({models[l], PCWRITER_build(GAMEART_player(l))});
    } else if (name == "plyr.big" || name == "plyrsm.big") {
        bool small = name == "plyrsm.big";
        for (const char* f : {"3dtexhi.fsh", "3dtexmed.fsh", "3dtexlo.fsh", "ulegh.fsh", "ulegv.fsh", "gkuarm.fsh",
                              "uarmh.fsh", "uarmv.fsh", "pllarmc.fsh", "gklarmo.fsh", "lleg.fsh"})
            e.push_back(bank(f, small));
    } else if (name == "trophy.big") {
        e.push_back({"broadb40.ffn", font_gamefile("broadb40.ffn")});
        std::vector<uint8_t> pal = GAMEART_palette();
        GACANVAS gold(32, 32, GA_GOLD + 11), band(32, 8, GA_GOLD + 6);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                gold.put(x, y, GA_GOLD + 8 + (x * 7 / 32) + ((x + y) % 11 == 0 ? 1 : 0));
        gold.rect(10, 0, 3, 32, GA_WHITE); // the shine
        band.rect(0, 3, 32, 2, GA_GOLD + 15);
        std::vector<SHAPEDESC> t = {gashape("gold", gold, pal), gashape("band", band, pal)};
        e.push_back({"trophy.fsh", shapefile_build(t)});
        e.push_back({"trophy.pc", PCWRITER_build(GAMEART_trophy())});
    } else if (name.size() == 11 && name.compare(0, 4, "stad") == 0 && name.compare(7, 4, ".viv") == 0) {
        int venue = name[4] - '0', context = name[6] - '0';
        if (venue < 0 || venue > 3 || context < 0 || context > 3)
            throw std::runtime_error("game art: no venue " + name);
        std::vector<uint8_t> pal = GAMEART_palette();
        e.push_back({"stadium.fsh", shapefile_build(GAMEART_stadiumtextures(venue, context))});
        for (int s = 0; s < 4; s++)
            e.push_back({"stadium" + std::to_string(s) + ".pc", PCWRITER_build(GAMEART_stand(venue, s))});
        GACANVAS tree(32, 64, GA_CLEAR), bldg(32, 64, GA_STONE + 6), hill(64, 32, GA_CLEAR);
        tree.rect(14, 40, 4, 24, GA_WOOD + 4);
        tree.disc(16, 24, 15, GA_GREEN + 5);
        tree.disc(12, 20, 8, GA_GREEN + 8);
        for (int y = 4; y < 60; y += 8)
            for (int x = 4; x < 28; x += 8)
                bldg.rect(x, y, 4, 5, (x + y) % 3 ? GA_SKY + 10 : GA_GOLD + 13);
        for (int x = 0; x < 64; x++) {
            int top = int(14 + 10 * std::sin(x * GAPI / 32) + 4 * std::sin(x * GAPI / 9));
            hill.rect(x, top, 1, 32 - top, GA_GREEN + 3 + (x / 8) % 2);
        }
        e.push_back({"outside.fsh", shapefile_build({gashape("tree", tree, pal), gashape("bldg", bldg, pal),
                                                     gashape("hill", hill, pal)})});
        e.push_back({"outside.pc", PCWRITER_build(GAMEART_outside(venue))});
        GACANVAS lamp(32, 16, GA_GREY + 3);
        for (int y = 1; y < 16; y += 5)
            for (int x = 1; x < 32; x += 5)
                lamp.rect(x, y, 4, 4, context == 3 ? GA_WHITE : GA_CREAM + 12);
        e.push_back({"lights.fsh", shapefile_build({gashape("lamp", lamp, pal)})});
        e.push_back({"lights.pc", PCWRITER_build(GAMEART_lights(venue))});
        std::vector<SHAPEDESC> texture = GAMEART_stadiumtextures(venue, context);
        e.push_back({"net.fsh", shapefile_build({texture.back()})});
        e.push_back({"net.pc", PCWRITER_build(GAMEART_goal())});
        for (int s = 0; s < 4; s++)
            e.push_back({"stwall" + std::to_string(s) + ".pc", PCWRITER_build(GAMEART_wall(s))});
    } else {
        throw std::runtime_error("game art: no archive " + name);
    }
    return e;
}

std::vector<std::pair<std::string, BYTES>> GAMEART_files()
{
    std::vector<std::pair<std::string, BYTES>> files;
    auto add = [&](const std::string& stem, const BYTES& bytes) {
        files.push_back({"gameart\\" + stem + ".POG", PACK_refpack(bytes)});
    };
    for (const char* a : {"main", "pause", "player", "plyr", "plyrsm", "trophy"})
        add(a, BIG_write(GAMEART_archive(std::string(a) + ".big"), 2));
    for (int v = 0; v < 4; v++)
        for (int c = 0; c < 4; c++) {
            std::string stem = "stad" + std::to_string(v) + "c" + std::to_string(c);
            add(stem, BIG_write(GAMEART_archive(stem + ".viv"), 2));
        }
    add("flagp", shapefile_build(GAMEART_bank("flagp.fsh")));
    for (int s = 0; s < 4; s++)
        for (int p = 0; p < 3; p++)
            add("turfs" + std::to_string(s) + "p" + std::to_string(p), shapefile_build(GAMEART_turf(s, p)));
    add("flrdark", shapefile_build(GAMEART_floor(false)));
    add("flrlite", shapefile_build(GAMEART_floor(true)));
    char stem[24];
    for (int j = 1; j <= 20; j++) {
        std::snprintf(stem, sizeof stem, "jers%.2d", j);
        add(stem, shapefile_build(GAMEART_jerseys(j - 1)));
    }
    for (int k = 0; k < 12; k++) {
        std::snprintf(stem, sizeof stem, "gkkit%.2d", k);
        add(stem, shapefile_build(GAMEART_keeperkit(k)));
    }
    return files;
}

void writegameart(const DISCWRITE& write)
{
    for (const auto& [path, bytes] : GAMEART_files())
        write(path, bytes);
}

} // namespace kova
