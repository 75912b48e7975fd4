/*
 * Paints the tournament and play-off pictures as palette indexes and puts them into front-end
 * archives that have already been built. FEART_tournart finds the archives by path and replaces
 * shapes at fixed positions, leaving an archive alone when it is too short. The pictures are drawn
 * on a canvas that starts clear, and later calls overwrite earlier ones, so the order of the
 * drawing calls decides what lies in front. The bracket sheet turns the place table's screen rows
 * into its own rows before drawing.
 */
#include "tools/tournartwriter.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "competition/playoff.h"

namespace kova {
namespace {

// Drawing with this index also erases, which is how the trophy's handles get their holes.
constexpr uint8_t PLAYOFFART_CLEAR = 255;

// Pixels lie row by row. The vector must already hold width times height bytes, as the drawing
// calls index it without resizing it.
struct PLAYOFFCANVAS {
    int width, height;
    std::vector<uint8_t> pixels;
    // Clips to the canvas: x = -2 with w = 5 paints columns 0 to 2. A width or height of zero or
    // less paints nothing.
    void rect(int x, int y, int w, int h, uint8_t c)
    {
        for (int j = std::max(0, y); j < std::min(height, y + h); j++)
            for (int i = std::max(0, x); i < std::min(width, x + w); i++)
                pixels[size_t(j) * size_t(width) + size_t(i)] = c;
    }
    // Tests the ellipse equation multiplied out, so it needs no division or rounding. The rim
    // counts as inside: a radius of 7 gives 15 pixels across. With lowerhalf the centre row is
    // still painted.
    void ellipse(int cx, int cy, int rx, int ry, uint8_t c, bool lowerhalf)
    {
        for (int j = -ry; j <= ry; j++) {
            if (lowerhalf && j < 0)
                continue;
            for (int i = -rx; i <= rx; i++)
                if (i * i * ry * ry + j * j * rx * rx <= rx * rx * ry * ry)
                    rect(cx + i, cy + j, 1, 1, c);
        }
    }
};

// The name is the entry number padded to four digits, so 20 becomes "0020".
SHAPEDESC playoffshape(int n, const PLAYOFFCANVAS& c, int x, int y)
{
    char name[8];
    std::snprintf(name, sizeof name, "%.4d", n);
    SHAPEDESC d = shape_indexed(name, c.width, c.height, c.pixels);
    d.px = x;
    d.py = y;
    return d;
}

// A cup: bowl, handles, stem and plinth in the gold ramp, lit from the left.
PLAYOFFCANVAS playofftrophy()
{
    const int w = PLAYOFFART_TROPHYW, h = PLAYOFFART_TROPHYH;
    PLAYOFFCANVAS c{w, h, std::vector<uint8_t>(size_t(w) * size_t(h), PLAYOFFART_CLEAR)};
    const int cx = w / 2;
    // The handles come before the bowl, which then covers their inner sides. The smaller clear
    // ellipse leaves a ring three pixels thick.
    for (int side = -1; side <= 1; side += 2) {
        c.ellipse(cx + side * 17, 14, 7, 9, uint8_t(FEART_GOLD + 20), false);
        c.ellipse(cx + side * 17, 14, 4, 6, PLAYOFFART_CLEAR, false);
    }
    c.ellipse(cx, 4, 18, 26, uint8_t(FEART_GOLD + 28), true);
    c.rect(cx - 18, 2, 37, 3, uint8_t(FEART_GOLD + 36));
    c.ellipse(cx - 7, 12, 4, 9, uint8_t(FEART_GOLD + 39), false);
    // The parts stack without gaps: the bowl's tip is at row 30, the stem fills 30 to 41, the foot
    // 42 to 45 and the plinth 46 to 57 of the 60 rows.
    c.rect(cx - 3, 30, 7, 12, uint8_t(FEART_GOLD + 22));
    c.rect(cx - 10, 42, 21, 4, uint8_t(FEART_GOLD + 30));
    c.rect(cx - 16, 46, 33, 12, uint8_t(FEART_GREY + 16));
    c.rect(cx - 16, 46, 33, 2, uint8_t(FEART_GREY + 30));
    c.rect(cx - 10, 50, 21, 4, uint8_t(FEART_GOLD + 34));
    return c;
}

PLAYOFFCANVAS tournmark(bool played)
{
    const int n = TOURNART_MARKSIZE;
    PLAYOFFCANVAS c{n, n, std::vector<uint8_t>(size_t(n) * size_t(n), PLAYOFFART_CLEAR)};
    if (played) {
        // A green tick.
        for (int k = 0; k < 5; k++)
            c.rect(3 + k, 8 + k, 3, 3, uint8_t(FEART_GREEN + 44));
        // The long stroke starts on the short one's last square at 7, 12 and climbs to 15, 4. Its
        // three-pixel squares then end at column 17, the last of the 18.
        for (int k = 0; k < 9; k++)
            c.rect(7 + k, 12 - k, 3, 3, uint8_t(FEART_GREEN + 44));
    } else {
        // A ball: white with dark patches.
        c.ellipse(n / 2, n / 2, 7, 7, uint8_t(FEART_GREY + 6), false);
        // One pixel smaller than the grey disc beneath, which leaves that disc showing as a rim.
        c.ellipse(n / 2, n / 2, 6, 6, FEART_WHITE, false);
        c.ellipse(n / 2, n / 2, 2, 2, uint8_t(FEART_GREY + 10), false);
        c.rect(n / 2 - 6, n / 2 - 1, 2, 2, uint8_t(FEART_GREY + 10));
        c.rect(n / 2 + 5, n / 2 - 1, 2, 2, uint8_t(FEART_GREY + 10));
    }
    return c;
}

} // namespace

std::vector<uint8_t> PLAYOFFART_sheet(int teams)
{
    PLAYOFFCANVAS c{640, PLAYOFFART_SHEETH, std::vector<uint8_t>(size_t(640) * PLAYOFFART_SHEETH, PLAYOFFART_CLEAR)};
    // The bracket's first round starts here in the place table and drawing runs on to the table's
    // end. A negative answer means there is no bracket of that size, such as 12 teams.
    const int first = PLAYOFF_placeof(teams, 0, 0);
    if (first < 0)
        throw std::runtime_error("play-off art: no bracket of " + std::to_string(teams));
    for (int position = first; position < PLAYOFF_PLACES; position++) {
        const PLAYOFFPLACE p = PLAYOFF_place(position);
        // The table holds screen rows and the sheet begins at screen row 60, so screen row 100 is
        // sheet row 40. Columns need no change.
        const int y = p.y - PLAYOFFART_SHEETY, base = y + PLAYOFF_LINEDROP, joiny = p.joiny - PLAYOFFART_SHEETY;
        // The name's bed, a dark rim on top; the line under it and on to the
        // next round's place.
        c.rect(p.x + 1, y - 1, p.width - 2, PLAYOFF_LINEDROP, uint8_t(FEART_BLUE + 6));
        c.rect(p.x + 1, y - 1, p.width - 2, 1, uint8_t(FEART_BLUE + 2));
        // The bed ends at base - 2, so one clear row stays between it and the line.
        c.rect(p.x, base, p.width, PLAYOFF_LINEWIDTH, uint8_t(FEART_GREY + 44));
        // The next place may lie above or below, hence the minimum and the absolute difference.
        // With base 100 and joiny 60 the bar starts at 60 and runs 40 rows plus a line width, so
        // it also covers the thickness of the lower line.
        c.rect(p.joinx, std::min(base, joiny), PLAYOFF_LINEWIDTH, std::abs(joiny - base) + PLAYOFF_LINEWIDTH,
               uint8_t(FEART_GREY + 44));
    }
    return c.pixels;
}

void FEART_tournart(std::vector<FEARTARCHIVE>& archives)
{
    for (FEARTARCHIVE& a : archives) {
        const int teams = a.path == "playoff\\16team.fsh" ? 16 : a.path == "playoff\\8team.fsh" ? 8 : 0;
        if (teams && !a.shapes.empty())
            a.shapes[0] = playoffshape(0, PLAYOFFCANVAS{640, PLAYOFFART_SHEETH, PLAYOFFART_sheet(teams)}, 0,
                                       PLAYOFFART_SHEETY);
        // Testing the size against the higher of the two entries covers both.
        if (a.path == "tourschd\\mod19.fsh" && a.shapes.size() > TOURNART_MARKPLAYED) {
            a.shapes[TOURNART_MARKTOCOME] = playoffshape(TOURNART_MARKTOCOME, tournmark(false), 0, 0);
            a.shapes[TOURNART_MARKPLAYED] = playoffshape(TOURNART_MARKPLAYED, tournmark(true), 0, 0);
        }
        if (a.path == "playoff\\mod20.fsh" && a.shapes.size() > 20)
            a.shapes[20] = playoffshape(20, playofftrophy(), PLAYOFF_TROPHYX, PLAYOFF_TROPHYY);
    }
}

} // namespace kova
