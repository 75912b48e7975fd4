#include "tools/seasonartwriter.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tools/shapewriter.h"

namespace kova {

namespace {

constexpr uint8_t SEASONART_CLEAR = 255; // transparent in masked drawing

// Ramps of the front end's palette (see FEART_palette).
struct SEASONRAMP {
    int base, steps;
    uint8_t at(int k) const { return uint8_t(base + std::clamp(k, 0, 63) * (steps - 1) / 63); }
};
constexpr SEASONRAMP seasongrey = {FEART_GREY, 64}, seasongreen = {FEART_GREEN, 64}, seasongold = {FEART_GOLD, 40};

SEASONRAMP seasonramp(int kind) { return kind == 0 ? seasongreen : kind == 1 ? seasongold : seasongrey; }

SHAPEDESC seasonshape(int n, const FEARTCANVAS& c, int x, int y)
{
    char name[8];
    std::snprintf(name, sizeof name, "%.4d", n);
    SHAPEDESC d = shape_indexed(name, c.width, c.height, c.pixels);
    d.px = x;
    d.py = y;
    return d;
}

FEARTCANVAS seasonpanel(int w, int h, const SEASONRAMP& r, int level, bool sunk)
{
    FEARTCANVAS c(w, h, r.at(level));
    uint8_t light = r.at(level + 18), dark = r.at(level - 14);
    if (sunk)
        std::swap(light, dark);
    c.rect(0, 0, w, 2, light);
    c.rect(0, 0, 2, h, light);
    c.rect(0, h - 2, w, 2, dark);
    c.rect(w - 2, 0, 2, h, dark);
    return c;
}

// Normal, focused and pressed looks of a button at n, n + step, n + 2 step,
// with an icon: 0 none, 1 a left arrow (back), 2 a cross (leave).
void seasonbutton(std::vector<SHAPEDESC>& shapes, int n, int step, int x, int y, int w, int h, const SEASONRAMP& r,
                  int icon)
{
    for (int look = 0; look < 3; look++) {
        FEARTCANVAS c = seasonpanel(w, h, r, look == 1 ? 44 : look == 2 ? 18 : 30, look == 2);
        if (look == 1)
            c.frame(0, 0, w, h, 2, uint8_t(FEART_GOLD + 36));
        uint8_t ink = look == 1 ? uint8_t(FEART_GOLD + 38) : seasongrey.at(60);
        int cx = w / 2, cy = h / 2, half = std::min(w, h) / 3;
        if (icon == 1)
            for (int j = 0; j <= half; j++) {
                c.rect(cx - half / 2 + j, cy - j, 1, 2 * j + 1, ink);
                c.rect(cx + j / 2, cy - 1, half, 3, ink);
            }
        if (icon == 2)
            for (int j = -half; j <= half; j++) {
                c.rect(cx + j - 1, cy + j - 1, 3, 3, ink);
                c.rect(cx + j - 1, cy - j - 1, 3, 3, ink);
            }
        shapes[size_t(n + look * step)] = seasonshape(n + look * step, c, x, y);
    }
}

// A league's emblem: a shield in two of the team colours with its stripes,
// and a ball whose place goes round with the frame (0-6).
// On the team list the team colour entries show the rows' kits: the
// emblem keeps to the ramps there.
void seasonemblem(FEARTCANVAS& c, int x, int y, int w, int h, int league, int frame, bool teamcolours)
{
    uint8_t a = uint8_t(FEART_TEAM + (league * 5) % 23), b = uint8_t(FEART_TEAM + (league * 5 + 11) % 23);
    if (!teamcolours) {
        static constexpr int ramps[4] = {FEART_BLUE, FEART_GREEN, FEART_GOLD, FEART_GREY};
        a = uint8_t(ramps[league % 4] + 30);
        b = uint8_t(ramps[(league / 4 + league + 1) % 4] + 20 + (league % 3) * 6);
    }
    int sw = w * 2 / 5, sh = h - 16, sx = x + 10, sy = y + 8;
    for (int j = 0; j < sh; j++) {
        // The shield narrows over its lower third.
        int inset = j > sh * 2 / 3 ? (j - sh * 2 / 3) * sw / 2 / (sh / 3 + 1) : 0;
        for (int i = inset; i < sw - inset; i++)
            c.put(sx + i, sy + j, ((i / 5 + league) % 2) ? a : b);
    }
    // Three stars of the league's rank over a pitch-green field on the right.
    int fx = x + w / 2 + 4, fw = w / 2 - 14, fy = y + 10, fh = h - 20;
    c.rect(fx, fy, fw, fh, seasongreen.at(26));
    c.rect(fx + fw / 2, fy, 1, fh, seasongreen.at(56));
    c.frame(fx, fy, fw, fh, 1, seasongreen.at(56));
    for (int k = 0; k <= league % 3; k++)
        c.disc(fx + 6 + 8 * k, fy + 6, 2, uint8_t(FEART_GOLD + 36));
    static constexpr int path[7][2] = {{20, 50}, {35, 30}, {50, 22}, {65, 30}, {80, 50}, {65, 70}, {35, 70}};
    int bx = fx + path[frame % 7][0] * fw / 100, by = fy + path[frame % 7][1] * fh / 100;
    c.disc(bx + 1, by + 1, 5, seasongrey.at(8));
    c.disc(bx, by, 5, FEART_WHITE);
    c.disc(bx, by, 1, seasongrey.at(10));
}

// A kit swatch in the three palette entries of a team-list row.
void seasonkit(FEARTCANVAS& c, int x, int y, int first)
{
    uint8_t body = uint8_t(first), sleeves = uint8_t(first + 1), trim = uint8_t(first + 2);
    c.rect(x + 5, y, 14, 16, body);
    c.rect(x, y + 1, 5, 7, sleeves);
    c.rect(x + 19, y + 1, 5, 7, sleeves);
    c.rect(x + 9, y, 6, 2, trim);
    c.rect(x + 5, y + 16, 14, 5, trim);
}

FEARTARCHIVE* seasonarchive(std::vector<FEARTARCHIVE>& archives, const std::string& path)
{
    for (FEARTARCHIVE& a : archives)
        if (a.path == path)
            return &a;
    throw std::runtime_error("season art: no archive " + path);
}

void seasongrow(FEARTARCHIVE& a, size_t count)
{
    while (a.shapes.size() < count) {
        int n = int(a.shapes.size());
        a.shapes.push_back(seasonshape(n, FEARTCANVAS(4, 4, SEASONART_CLEAR), 0, 0));
    }
}

constexpr int SEASONART_PICKERSLOTS[12] = {7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 89, 96};
constexpr int SEASONART_PICKERLEAGUES[12] = {4, 0, 1, 6, 9, 11, 7, 10, 2, 5, 3, 8};

// The competition picker: twelve league pictures of seven frames each, the
// back button and the foreground strip.
void seasonpicker(FEARTARCHIVE& a, int kind)
{
    seasongrow(a, 112);
    SEASONRAMP r = seasonramp(kind);
    for (int p = 0; p < 12; p++) {
        int x = 40 + (p % 4) * 145, y = 140 + (p / 4) * 92, w = 125, h = 80;
        for (int f = 0; f < 7; f++) {
            FEARTCANVAS c = seasonpanel(w, h, r, 30, false);
            seasonemblem(c, 0, 0, w, h, SEASONART_PICKERLEAGUES[p], f, true);
            // The first frame is the idle picture; the others glow.
            if (f > 0)
                c.frame(0, 0, w, h, 3, uint8_t(FEART_GOLD + 30 + (f % 3) * 3));
            int n = SEASONART_PICKERSLOTS[p] + f;
            a.shapes[size_t(n)] = seasonshape(n, c, x, y);
        }
    }
    seasonbutton(a.shapes, 3, 1, 500, 424, 110, 30, r, 1);
    FEARTCANVAS strip(640, 4, r.at(40));
    a.shapes[110] = seasonshape(110, strip, 0, 60);
}

// The team list: eight rows with a kit swatch in the row's palette entries,
// their focused looks, the marks, the slider, the league pictures, the flag
// sheet, the three buttons, the title bar and the foreground strip.
void seasonteamlist(FEARTARCHIVE& a, int kind)
{
    SHAPEDESC flags = a.shapes.at(52);
    seasongrow(a, 112);
    SEASONRAMP r = seasonramp(kind);
    constexpr int x = 40, y0 = 140, w = 300, h = 28, step = 32;
    for (int row = 0; row < 8; row++) {
        FEARTCANVAS c = seasonpanel(w, h, r, 14, true);
        seasonkit(c, 38, 4, 231 + 3 * row);
        a.shapes[size_t(1 + row)] = seasonshape(1 + row, c, x, y0 + step * row);
        FEARTCANVAS f(w, h, SEASONART_CLEAR);
        f.frame(0, 0, w, h, 2, uint8_t(FEART_GOLD + 38));
        a.shapes[size_t(9 + row)] = seasonshape(9 + row, f, x, y0 + step * row);
    }
    for (int focused = 0; focused < 2; focused++) {
        FEARTCANVAS m(22, 22, SEASONART_CLEAR);
        uint8_t ink = focused ? uint8_t(FEART_GOLD + 38) : seasongreen.at(60);
        for (int k = 0; k < 6; k++)
            m.rect(3 + k, 10 + k, 3, 3, ink);
        for (int k = 0; k < 12; k++)
            m.rect(8 + k, 15 - k, 3, 3, ink);
        a.shapes[size_t(17 + focused)] = seasonshape(17 + focused, m, 0, 0);
    }
    a.shapes[19] = seasonshape(19, seasonpanel(14, step * 7 + h, r, 10, true), x + w + 8, y0);
    for (int look = 0; look < 3; look++)
        a.shapes[size_t(20 + look)] =
            seasonshape(20 + look, seasonpanel(14, 30, seasongold, look == 1 ? 56 : look == 2 ? 36 : 46, look == 2),
                        0, 0);
    for (int k = 0; k <= 12; k++) {
        FEARTCANVAS c = seasonpanel(200, 130, r, 34, false);
        seasonemblem(c, 10, 10, 180, 110, k, k % 7, false);
        a.shapes[size_t(23 + k)] = seasonshape(23 + k, c, 410, 150);
    }
    flags.name = "0036";
    a.shapes[36] = flags;
    seasonbutton(a.shapes, 37, 3, 170, 400, 110, 30, r, 2); // leave
    seasonbutton(a.shapes, 38, 3, 40, 400, 110, 30, r, 1); // back
    seasonbutton(a.shapes, 39, 3, 440, 400, 160, 30, r, 0); // confirm
    a.shapes[46] = seasonshape(46, seasonpanel(400, 24, r, 40, false), 87, 66);
    FEARTCANVAS strip(640, 4, r.at(40));
    a.shapes[110] = seasonshape(110, strip, 0, 60);
}

// A play mark of the hub's day list: a ball for a match still to come, a
// tick once it has been played.
FEARTCANVAS seasonmark(bool played)
{
    FEARTCANVAS c(16, 16, SEASONART_CLEAR);
    if (played) {
        for (int k = 0; k < 5; k++)
            c.rect(1 + k, 7 + k, 3, 3, seasongold.at(60));
        for (int k = 0; k < 9; k++)
            c.rect(5 + k, 11 - k, 3, 3, seasongold.at(60));
    } else {
        c.disc(8, 8, 7, seasongrey.at(6));
        c.disc(8, 8, 6, seasongrey.at(62));
        c.disc(8, 8, 2, seasongrey.at(12));
        c.rect(2, 7, 2, 2, seasongrey.at(12));
        c.rect(13, 7, 2, 2, seasongrey.at(12));
        c.rect(7, 13, 2, 2, seasongrey.at(12));
    }
    return c;
}

// The season's screens: a horizontal track and thumb for the results grid;
// the hub's calendar pane (a darker band for the weekdays), the day list's
// pane and row bands, the next-match box, the two play marks and the frame
// of the selected day, and the hub's back button.
void seasonscreens(FEARTARCHIVE& a)
{
    seasongrow(a, 112);
    a.shapes[100] = seasonshape(100, seasonpanel(342, 12, seasongreen, 10, true), 238, 412);
    a.shapes[101] = seasonshape(101, seasonpanel(40, 12, seasongold, 46, false), 0, 0);
    FEARTCANVAS calendar = seasonpanel(152, 104, seasongreen, 16, true);
    calendar.rect(2, 2, 148, 16, seasongreen.at(6));
    calendar.rect(2, 18, 148, 1, seasongreen.at(34));
    a.shapes[21] = seasonshape(21, calendar, 34, 100);
    a.shapes[22] = seasonshape(22, seasonpanel(424, 232, seasongreen, 12, true), 200, 100);
    a.shapes[23] = seasonshape(23, seasonpanel(416, 22, seasongreen, 24, false), 204, 108);
    FEARTCANVAS box = seasonpanel(600, 46, seasongreen, 14, true);
    box.frame(3, 3, 594, 40, 1, seasongold.at(30));
    a.shapes[24] = seasonshape(24, box, 20, 336);
    a.shapes[25] = seasonshape(25, seasonmark(false), 0, 0);
    a.shapes[26] = seasonshape(26, seasonmark(true), 0, 0);
    FEARTCANVAS selected(20, 13, SEASONART_CLEAR);
    selected.frame(0, 0, 20, 13, 1, seasongold.at(62));
    a.shapes[27] = seasonshape(27, selected, 0, 0);
    seasonbutton(a.shapes, 102, 1, 500, 70, 52, 24, seasongreen, 1); // the hub's back button
}

} // namespace

void FEART_seasonart(std::vector<FEARTARCHIVE>& archives)
{
    seasonpicker(*seasonarchive(archives, "pickleag\\league\\lgsell.fsh"), 0);
    seasonpicker(*seasonarchive(archives, "pickleag\\tourname\\lgselt.fsh"), 1);
    seasonpicker(*seasonarchive(archives, "pickleag\\playoff\\lgselp.fsh"), 2);
    seasonteamlist(*seasonarchive(archives, "leagteam\\mod14.fsh"), 0);
    seasonteamlist(*seasonarchive(archives, "tourteam\\mod15.fsh"), 1);
    seasonteamlist(*seasonarchive(archives, "playteam\\mod16.fsh"), 2);
    seasonscreens(*seasonarchive(archives, "league\\mod18.fsh"));
}

} // namespace kova
