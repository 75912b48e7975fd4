/*
 * Shows messages, score and clock over a running match, using three off-screen windows (a bottom
 * panel, a corner box and a shoot-out tally) that are blitted to the screen. HUD_post puts a
 * message kind into a three-place queue, HUD_drawpanel renders the head of it once, and
 * HUD_update, called again and again, slides the panel in, holds it, slides it out and moves on to
 * the next message. The shared state lives in hudpanel, and texts go through the replaceable
 * HUD_drawer. HUD_init comes first, as it loads the art and creates the windows; HUD_free gives
 * them up.
 */
#include "session/hud.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/timer.h"
#include "engine/comm.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/restart.h"
#include "engine/stats.h"
#include "engine/taker.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "session/pause.h"
#include "view/art.h"
#include "view/director.h"
#include "view/kit.h"
#include "view/pal.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/teamdb.h"

namespace kova {

// The one shared record: message queue, slide state, positions, windows, fonts and shapes. The
// functions below read and change it directly, so a call made from inside a drawing routine can
// change what its caller sees next.
HUDPANEL hudpanel;

// Maps a team id to a shape name in the flag bank. The names are four characters long, padded with
// spaces ("Oz  "), and go to the shape lookup as written, so the padding counts. The ids are in no
// order, so HUD_loadflags walks the whole table; a side whose id is not listed gets a banded flag
// instead.
const std::array<FLAGROW, 64> HUD_flagrows = {{
    {85, "Alge"}, {86, "Arge"}, {88, "Aust"}, {87, "Oz  "}, {57, "Belg"}, {58, "Boli"}, {59, "Braz"},
    {60, "Bulg"}, {61, "Came"}, {62, "Can "}, {63, "Chil"}, {64, "Chin"}, {65, "Colo"}, {603, "Cost"},
    {599, "Croa"}, {66, "Czec"}, {67, "Den "}, {68, "Egyp"}, {69, "Eng "}, {70, "Fin "}, {71, "Fra "},
    {72, "Ger "}, {601, "Ghan"}, {41, "Grec"}, {42, "Hong"}, {43, "Hung"}, {602, "Ice "}, {46, "Isra"},
    {47, "Ita "}, {48, "Ivor"}, {49, "Jap "}, {639, "Lith"}, {51, "Lux "}, {641, "Mala"}, {52, "Mex "},
    {53, "Moro"}, {25, "N Ir"}, {54, "Neth"}, {55, "NewZ"}, {56, "Nige"}, {26, "Norw"}, {27, "Peru"},
    {28, "Pol "}, {29, "Port"}, {31, "RepI"}, {32, "Rom "}, {33, "Russ"}, {34, "Saud"}, {35, "Scot"},
    {604, "Sing"}, {647, "Slov"}, {36, "SAfr"}, {37, "SKor"}, {38, "Spai"}, {39, "Swed"}, {40, "Swit"},
    {640, "Trin"}, {635, "Tuni"}, {14, "Turk"}, {17, "USA "}, {15, "Ukra"}, {18, "Urug"}, {19, "Wale"},
    {600, "Zamb"},
}};

namespace {

// Positions in this code are in a 640 x 480 frame. The panel spans its full width, and 424 + 56 =
// 480, so a panel that is fully in stands on the bottom edge.
constexpr int32_t HUD_PANELW = 640, HUD_PANELH = 56;
constexpr int32_t HUD_BOXW = 79, HUD_BOXH = 80;
constexpr int32_t HUD_TALLYH = 80;
// Panel tops at rest and fully in. 503 lies below the 480 lines of the frame, so a resting panel
// is out of sight. The travel is 503 - 424 = 79, the width of the box, which makes the same steps
// to the left and goes from x 6 to x -73.
constexpr int32_t HUD_REST = 503, HUD_IN = 424;
constexpr int32_t HUD_BOXX = 6, HUD_BOXY = 396;
// Every formatted line of the panel: names from files and peers are cut
// to it.
constexpr size_t HUD_LINE = 128;

// Language text ids, indexed by the period. Callers test the index against 0 to 5 and take entry 0
// for a value outside that range.
constexpr std::array<int32_t, 6> hudperiodtexts = {44, 53, 46, 55, 950, 1017};

// Chooses the font of a text target. The result can be null: before HUD_init, after HUD_free, or
// for the screen when neither side asked for the big font. The default drawer routines test for
// that, so a missing font prints nothing and measures 0.
const void* hudfont(int32_t w)
{
    const HUDPANEL& h = hudpanel;
    switch (w) {
    case HUDWIN_BOX:
    case HUDWIN_BOXCLOCK: return h.fonts[0];
    case HUDWIN_SCREEN: return h.bigfont;
    default:
        return h.fonts[2]; // the panel and the prompt
    }
}

void huddefaultprint(int32_t w, int32_t x, int32_t y, int32_t ramp, const char* text)
{
    const void* font = hudfont(w);
    if (!font)
        return;
    FEFONT_set_font(font);
    FEFONT_set_colour(ramp);
    fortextxy(text, x, y);
}

int32_t huddefaultwidth(int32_t w, const char* text)
{
    const void* font = hudfont(w);
    if (!font)
        return 0;
    FEFONT_set_font(font);
    return textpixels(text);
}

int32_t huddefaultheight(int32_t w)
{
    const void* font = hudfont(w);
    if (!font)
        return 0;
    FEFONT_set_font(font);
    return fontheight();
}

// The window a text goes to is selected by the drawing routine itself.
void hudprint(int32_t w, int32_t x, int32_t y, int32_t ramp, const char* text)
{
    // A null text turns into an empty one here and in hudwidth, so a replacement drawer gets no
    // null pointer from these helpers.
    HUD_drawer.print(w, x, y, ramp, text ? text : "");
}

// The shadow goes first, two pixels right and down in ramp 6, so that the text lies over it. The
// result reaches two pixels further than hudwidth reports.
void hudshadow(int32_t w, int32_t x, int32_t y, int32_t ramp, const char* text)
{
    hudprint(w, x + 2, y + 2, 6, text);
    hudprint(w, x, y, ramp, text);
}

int32_t hudwidth(int32_t w, const char* text) { return HUD_drawer.width(w, text ? text : ""); }

void hudright(int32_t w, int32_t right, int32_t y, int32_t ramp, const char* text)
{
    hudprint(w, right - hudwidth(w, text), y, ramp, text);
}

// Centres a text between x and x + width, with the text box bounding it on the left and right
// only. A text wider than the span starts before x: width 100 and a text of 120 give x - 10, and
// the box is there to hold back what sticks out. The box must be ended again, or it would stay in
// force for later texts.
void hudcentre(int32_t w, int32_t x, int32_t width, int32_t y, int32_t ramp, const char* text)
{
    textbox(x, INT32_MIN, x + width, INT32_MAX);
    hudprint(w, x + ((width - hudwidth(w, text)) >> 1), y, ramp, text);
    textendbox();
}

// Cuts a text in place until it fits the width (an empty text always fits).
void hudcut(int32_t w, char* text, int32_t width)
{
    // Measures again after each dropped byte, because letters differ in width. The text must lie
    // in writable storage.
    size_t n = std::strlen(text);
    while (n > 0 && hudwidth(w, text) > width)
        text[--n] = 0;
}

// A bounded copy: the text is cut to the buffer.
void hudcopy(char* destination, size_t size, const char* source)
{
    // The size must be at least 1, since the closing zero is written even for a null or empty
    // source. With size 4, "Goal" becomes "Goa": n stops at 3, which leaves the last byte for the
    // zero.
    size_t n = 0;
    if (source)
        while (n + 1 < size && source[n])
            n++;
    if (n)
        std::memcpy(destination, source, n);
    destination[n] = 0;
}

// A language text in upper case, cut to the buffer (upper case may grow a
// text: a sharp s becomes two letters).
void hudupper(int32_t id, char* out, size_t size)
{
    // The second buffer is twice as long as the first to leave room for letters that double; only
    // the last copy cuts to the caller's size.
    char copy[HUD_LINE], upper[HUD_LINE * 2];
    hudcopy(copy, sizeof copy, LANG_text(id));
    LANG_upcase(copy, upper);
    hudcopy(out, size, upper);
}

int32_t practice() { return matchsetup.gametype == GAME_PRACTICE ? 1 : 0; }

// The side's name, upper case, cut to the width: the longest of its names
// that fits, else the shortest cut.
void hudteamname(int32_t w, int32_t side, int32_t width, char* out, size_t size)
{
    // Works from the longest name to the shortest and measures each in upper case, the form that
    // is drawn. When none fits, out still holds the short name from the last pass, and that is the
    // one cut.
    const DBTEAM& t = matchsquad[side & 1].team;
    char upper[HUD_LINE * 2];
    for (const char* name : {t.longname, t.mediumname, t.shortname}) {
        char copy[HUD_LINE];
        hudcopy(copy, sizeof copy, name);
        LANG_upcase(copy, upper);
        hudcopy(out, size, upper);
        if (hudwidth(w, out) <= width)
            return;
    }
    hudcut(w, out, width);
}

// A null player, or one without a team, counts as side 0, so the result can be used as an index
// without a further test.
int32_t playerside(const MATCHPLAYER* p) { return p && p->team ? p->team->index & 1 : 0; }

// The squad index is stored in little-endian bytes in the player's attributes. Without them the
// result is -1, which hudsquadname turns into an empty name.
int32_t playerslot(const MATCHPLAYER* p)
{
    return p && p->attrs ? int32_t(getle32(p->attrs + PS_SQUADINDEX)) : -1;
}

// "%s, %c. (%d)": surname, initial, shirt number of a squad member.
void hudsquadname(int32_t side, int32_t slot, char* out, size_t size)
{
    // The output is emptied before the slot test, so a slot outside 0 to 15 leaves a valid empty
    // text for the caller to print.
    out[0] = 0;
    if (slot < 0 || slot >= 16)
        return;
    // The record may be null: the line is then built with a blank initial and shirt number 0.
    const uint8_t* record = matchsetup.side[side & 1].squad[slot];
    const char* surname = MATCHSETUP_playername(side & 1, slot);
    int32_t initial = record ? record[DBPLAYER_INITIAL] : ' ';
    int32_t shirt = 0;
    // Sides of the national league take their number from the second shirt field, other sides from
    // the first.
    if (record)
        shirt = MATCHSETUP_teamid(side & 1) == TEAMDB_NATIONALLEAGUE ? record[DBPLAYER_SHIRT2]
                                                                          : record[DBPLAYER_SHIRT];
    // A zero initial would end the string right after the comma and lose the shirt number, so
    // control values become a space.
    if (initial < ' ')
        initial = ' ';
    std::snprintf(out, size, "%s, %c. (%d)", surname ? surname : "", char(initial), int(shirt));
}

void hudplayername(const MATCHPLAYER* p, char* out, size_t size)
{
    hudsquadname(playerside(p), playerslot(p), out, size);
}

SHAPE* hudflagshape(int32_t side)
{
    WINDOW* f = hudpanel.flags[side & 1];
    return f ? windowshape(f) : nullptr;
}

int32_t hudflagwidth(int32_t side)
{
    const WINDOW* f = hudpanel.flags[side & 1];
    return f ? f->wwidth : 0;
}

// Runs the drawing with the window selected; the previous selection is
// restored afterwards. Nothing is drawn into a window that does not exist,
// but the texts still go to the drawer.
template <typename F> void hudinwindow(WINDOW* w, F draw)
{
    // The draw callback gets false when there is no window and must then skip pixel work, which
    // would land in whatever window is selected. As the selection is kept in a local, calls can
    // nest: the shoot-out tally is drawn from within the panel's drawing, and the panel is
    // selected again afterwards.
    WINDOW saved[2]; // the current and the screen's records
    savewindow(saved);
    if (w)
        window(w);
    draw(w != nullptr);
    if (w)
        restorewindow(saved);
}

void hudpanelflag(int32_t side, int32_t x, int32_t y, bool pixels)
{
    SHAPE* s = hudflagshape(side);
    if (pixels && s)
        tmaskcfxya(s, x, y);
}

int32_t hudscore(int32_t side, int32_t shootoutgoals)
{
    return shootoutgoals ? matchstats.shootout.goals[side & 1] : matchstats.score[side & 1];
}

// The team blocks of the sides in the mask (bit 0 side 0, bit 1 side 1):
// flag, score and name at the side's end; then the separator line.
void hudteamblocks(int32_t sides, int32_t shootoutgoals, bool pixels)
{
    const int32_t fw0 = hudflagwidth(0), fw1 = hudflagwidth(1);
    // Both names get the same room, worked out from the wider flag. With flags 32 pixels wide that
    // is (640 - 64) / 3 = 192 pixels each, which leaves a middle third for centred text and the
    // clock.
    const int32_t namewidth = (HUD_PANELW - 2 * (fw0 > fw1 ? fw0 : fw1)) / 3;
    char name[HUD_LINE], line[HUD_LINE * 2];
    if (sides & 1) {
        hudpanelflag(0, 0, 0, pixels);
        if (practice())
            hudcopy(name, sizeof name, LANG_text(HUD_DEFENDTEXT));
        else
            hudteamname(HUDWIN_PANEL, 0, namewidth, name, sizeof name);
        std::snprintf(line, sizeof line, "%d  %s", int(hudscore(0, shootoutgoals)), name);
        hudprint(HUDWIN_PANEL, fw0 + 5, hudpanel.lineone, 0, line);
    }
    if (sides & 2) {
        hudpanelflag(1, HUD_PANELW - fw1, 0, pixels);
        if (practice())
            hudcopy(name, sizeof name, LANG_text(HUD_ATTACKTEXT));
        else
            hudteamname(HUDWIN_PANEL, 1, namewidth, name, sizeof name);
        // The mirror image of side 0's line, so that the score stands next to the flag at both
        // ends.
        std::snprintf(line, sizeof line, "%s  %d", name, int(hudscore(1, shootoutgoals)));
        hudright(HUDWIN_PANEL, HUD_PANELW - fw1 - 5, hudpanel.lineone, 0, line);
    }
    // Row 55, the lowest of the panel. It is drawn even when only one side's block was asked for.
    if (pixels)
        drawline(0, HUD_PANELH - 1, HUD_PANELW - 1, HUD_PANELH - 1, uint32_t(hudpanel.separator));
}

// A name line placed by the player's side: side 0's ends at the right (its
// block is at the left), side 1's starts at the left; the side's block is
// asked for.
int32_t hudplaced(int32_t side, const char* line, int32_t y)
{
    // The result is a mask for hudteamblocks: 1 for side 0, 2 for side 1. The player's own side is
    // the block shown, and the line keeps to the opposite end so that the two do not share the
    // same space.
    if (side == 0)
        hudright(HUDWIN_PANEL, HUD_PANELW - hudflagwidth(0), y, 0, line);
    else
        hudprint(HUDWIN_PANEL, hudflagwidth(1), y, 0, line);
    return side == 0 ? 1 : 2;
}

// A language text with a name put in at its "XXX" (after the text when it
// has none), cut to the buffer: the names come from files and peers.
void hudtextwith(int32_t id, const char* name, char* out, size_t size)
{
    const char* t = LANG_text(id);
    if (!t)
        t = "";
    if (!name)
        name = "";
    // Only the first "XXX" is replaced. "Foul by XXX!" with the name "Smith, J. (9)" gives "Foul
    // by Smith, J. (9)!": the precision prints the part before the mark, and m + 3 steps over it.
    if (const char* m = std::strstr(t, "XXX"))
        std::snprintf(out, size, "%.*s%s%s", int(m - t), t, name, m + 3);
    else
        std::snprintf(out, size, "%s %s", t, name);
}

// Draws the content of a kind; returns 0 when the kind is skipped.
int32_t hudcontent(int32_t kind, bool pixels)
{
    // Runs with the panel window already selected. The cases place their own lines and record
    // which team blocks, which score and whether a live clock go with them; the shared tail then
    // acts on that. A case that lacks its player or booking returns 0 before the tail, and
    // HUD_drawpanel goes on to the next message.
    HUDPANEL& h = hudpanel;
    char line[HUD_LINE * 2], name[HUD_LINE];
    int32_t blocks = 0;
    bool clock = false;
    int32_t blockscores = 0;
    switch (kind) {
    case 1: {
        // An index outside 0 to 5 falls back to the first period's text instead of reading past
        // the table.
        int32_t p = matchclock.periodindex;
        hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0,
                  LANG_text(hudperiodtexts[size_t(p >= 0 && p < 6 ? p : 0)]));
        blocks = 3, clock = true;
        break;
    }
    case 2: blocks = 3, clock = true; break;
    case 3:
    case 14: {
        MATCHPLAYER* c = foulrecord.culprit;
        if (!c)
            return 0;
        hudplayername(c, name, sizeof name);
        hudtextwith(kind == 3 ? 401 : 709, name, line, sizeof line);
        // The team block is not drawn here but asked for through the mask, so the tail draws it
        // after the line.
        blocks = hudplaced(playerside(c), line, h.lineone);
        break;
    }
    case 5:
    case 6: hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.lineone, 0, LANG_text(kind == 5 ? 1013 : 1012)); break;
    case 7:
    case 8: {
        const MATCHBOOKING& b = matchbooking;
        // The slot range is tested before the booking is used; a record without a squad member
        // drops the message.
        if (b.slot < 0 || b.slot >= 16)
            return 0;
        hudsquadname(b.team, b.slot, name, sizeof name);
        int32_t id = kind == 8 ? 1149 : (b.card == 2 ? 835 : 1157);
        hudtextwith(id, name, line, sizeof line);
        blocks = hudplaced(b.team & 1, line, h.lineone);
        break;
    }
    case 9: {
        // The side in possession is named in the middle of the upper line, with the clock below it
        // and no team blocks.
        int32_t side = matchstate.possteam & 1;
        hudteamname(HUDWIN_PANEL, side, HUD_PANELW / 2, name, sizeof name);
        hudtextwith(1154, name, line, sizeof line);
        hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0, line);
        clock = true;
        break;
    }
    case 10:
    case 29: {
        const MATCHPLAYER* p = nullptr;
        // Kind 29 names the player who holds the ball. Kind 10 looks up the taker of the side
        // given by the low bit of the shoot-out flags, among the eleven players of that team, and
        // marks the shoot-out as shown, which makes HUD_update blit the tally and leave out the
        // corner box.
        if (kind == 29) {
            p = matchstate.owner;
        } else {
            const SHOOTOUT& s = matchstats.shootout;
            int32_t side = s.flags & 1, slot = s.taker[side];
            p = slot >= 0 && slot < 11 ? matchteams[side].players[slot] : nullptr;
            h.shootout = 1;
        }
        if (!p)
            return 0;
        HUD_drawshootout();
        int32_t side = playerside(p), fw = hudflagwidth(side);
        hudpanelflag(side, side == 0 ? 0 : HUD_PANELW - fw, 0, pixels);
        hudplayername(p, name, sizeof name);
        // The name is centred in the space beside the flag, not across the panel: with a 32 pixel
        // flag of side 0 that is columns 32 to 639.
        hudcentre(HUDWIN_PANEL, side == 0 ? fw : 0, HUD_PANELW - fw, h.lineone, 0, name);
        break;
    }
    case 12:
    case 20: {
        MATCHPLAYER* first = matchstate.owngoal;
        MATCHPLAYER* second = matchstate.scorer;
        bool inshootout = matchclock.periodkind == PERIOD_SHOOTOUT;
        // An own goal goes before a scorer, except in a shoot-out, where only the scorer counts.
        // With neither, the message is skipped.
        if (first && !inshootout) {
            hudplayername(first, name, sizeof name);
            hudtextwith(727, name, line, sizeof line);
        } else if (second) {
            hudplayername(second, name, sizeof name);
            hudtextwith(455, name, line, sizeof line);
        } else {
            return 0;
        }
        // With only the first player the line goes by his side.
        blocks = hudplaced(playerside(second ? second : first), line, h.lineone);
        // Kind 20 also refreshes the tally and makes the team block show shoot-out goals in place
        // of the match score.
        if (kind == 20) {
            HUD_drawshootout();
            blockscores = 1;
        }
        break;
    }
    case 13:
        hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0, LANG_text(355));
        blocks = 3, clock = true;
        break;
    case 15: {
        // This kind puts nothing in the panel. It prepares a large text that HUD_update prints
        // straight to the screen.
        HUDBIGTEXT& b = h.big;
        hudupper(194, b.text, sizeof b.text);
        int32_t fh = HUD_drawer.height(HUDWIN_SCREEN);
        b.x = (HUD_PANELW - hudwidth(HUDWIN_SCREEN, b.text)) / 2;
        // It starts just above the screen and comes to rest with its lower edge on row 160: with a
        // font height of 40, y goes from -40 to 240 - 40 - 80 = 120. HUD_update turns back at
        // starty when the text leaves.
        b.starty = b.y = -fh;
        b.targety = 480 / 2 - fh - 80;
        break;
    }
    case 16: {
        // A decided match gets a text of its own; otherwise the period's name is put into the
        // general text.
        if (matchclock.clockflags & CLOCK_DECIDED) {
            hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0, LANG_text(355));
        } else {
            int32_t p = matchclock.periodindex;
            const char* period = LANG_text(hudperiodtexts[size_t(p >= 0 && p < 6 ? p : 0)]);
            hudtextwith(356, period, line, sizeof line);
            hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0, line);
        }
        blocks = 3, clock = true;
        break;
    }
    case 17: {
        MATCHPLAYER* p = COMM_bestplayer();
        if (!p)
            return 0;
        int32_t side = playerside(p), fw = hudflagwidth(side);
        hudpanelflag(side, side == 0 ? 0 : HUD_PANELW - fw, 0, pixels);
        int32_t x = side == 0 ? fw : 0, w = HUD_PANELW - fw;
        hudcentre(HUDWIN_PANEL, x, w, h.linetwo[0], 0, LANG_text(604));
        hudplayername(p, name, sizeof name);
        hudcentre(HUDWIN_PANEL, x, w, h.linetwo[1], 0, name);
        break;
    }
    case 21: {
        const DRILLSTATE& d = drillstate;
        // A drill type outside 0 to 5 is shown as type 0, so the text table is not read out of
        // bounds.
        int32_t drill = d.drilltype >= 0 && d.drilltype < 6 ? d.drilltype : 0;
        const char* dn = LANG_text(h.drilltexts[size_t(drill)]);
        if (!pausestate.practicesetpiece) {
            hudcopy(line, sizeof line, dn);
        } else if (drill == 5) {
            // For this drill the low ten bits of the total hold the goals. The attempt count is
            // one short, so 3 goals with a count of 3 give 300 / 4 = 75%. A count of -1 would
            // divide by zero and is shown as 0%.
            int32_t goals = d.total & 1023, attempts = d.attempts;
            int32_t pc = attempts == -1 ? 0 : goals * 100 / (attempts + 1);
            std::snprintf(line, sizeof line, "%s %d%%", dn ? dn : "", int(pc));
        } else {
            // For the other drills the total is a number of seconds, shown as minutes and
            // two-digit seconds: 65 becomes "1:05".
            int32_t t = d.total;
            std::snprintf(line, sizeof line, t % 60 < 10 ? "%s %d:0%d" : "%s %d:%d", dn ? dn : "", int(t / 60),
                          int(t % 60));
        }
        hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0, line);
        blocks = 3, clock = true;
        break;
    }
    case 23:
    case 24:
    case 26: {
        // The three kinds share one layout and differ only in the title and in which word of the
        // team statistics they read. Flags and names are drawn here because the figure replaces
        // the score that the team blocks would show.
        int32_t title = kind == 23 ? 957 : (kind == 24 ? 888 : 403);
        int32_t word = kind == 23 ? TS::shots : (kind == 24 ? TS::saves : TS::fouls);
        hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[0], 0, LANG_text(title));
        const int32_t fw0 = hudflagwidth(0), fw1 = hudflagwidth(1);
        hudpanelflag(0, 0, 0, pixels);
        hudpanelflag(1, HUD_PANELW - fw1, 0, pixels);
        int32_t width = (HUD_PANELW - 2 * (fw0 > fw1 ? fw0 : fw1)) / 3;
        hudteamname(HUDWIN_PANEL, 0, width, name, sizeof name);
        std::snprintf(line, sizeof line, " %d  %s", int(matchstats.teamstats[0].header[word]), name);
        hudprint(HUDWIN_PANEL, fw0, h.linetwo[1], 0, line);
        hudteamname(HUDWIN_PANEL, 1, width, name, sizeof name);
        std::snprintf(line, sizeof line, "%s  %d ", name, int(matchstats.teamstats[1].header[word]));
        hudright(HUDWIN_PANEL, HUD_PANELW - fw1, h.linetwo[1], 0, line);
        break;
    }
    case 25: {
        MATCHPLAYER* p = matchstate.owner;
        if (!p)
            return 0; // nothing to name: the message is skipped
        hudplayername(p, name, sizeof name);
        hudtextwith(1150, name, line, sizeof line);
        blocks = hudplaced(playerside(p), line, h.lineone);
        break;
    }
    case 27:
        // Each half heads the column of the controller screen under it with
        // its side's practice role, as the team blocks name the sides: the
        // left (side 0) defends, the right (side 1) takes the set pieces.
        hudcentre(HUDWIN_PANEL, 0, HUD_PANELW / 2, h.lineone, 0, LANG_text(HUD_DEFENDTEXT));
        hudcentre(HUDWIN_PANEL, HUD_PANELW / 2, HUD_PANELW / 2, h.lineone, 0, LANG_text(HUD_ATTACKTEXT));
        break;
    case 28: {
        MATCHPLAYER* p = matchstate.featured;
        if (!p)
            return 0;
        hudplayername(p, name, sizeof name);
        const char* t = LANG_text(508);
        std::snprintf(line, sizeof line, "%s: %s", t ? t : "", name);
        blocks = hudplaced(playerside(p), line, h.lineone);
        break;
    }
    default: break; // 4, 11, 18, 19, 22: nothing
    }
    // The blocks come after the lines. Only the fact that a clock is wanted is kept here: the time
    // changes while the panel is up, so HUD_update prints it anew each time.
    if (blocks)
        hudteamblocks(blocks, blockscores, pixels);
    h.clockinpanel = clock ? 1 : 0;
    return 1;
}

void hudlayout()
{
    HUDPANEL& h = hudpanel;
    // Option 6 chooses what the box holds: 0 nothing, 1 score and clock, 2 clock only, 3 score
    // only. With the score alone its part moves down 30 rows, so the team rows go from 7 and 27 to
    // 37 and 57. boxadjust is the empty height above the content, taken off when the box stands at
    // the top of a shifted view.
    int32_t o = OPTIONS_get(6);
    h.boxtop = o == 3 ? 30 : 0;
    h.boxadjust = o == 2 ? 52 : (o == 3 ? 30 : 0);
    h.teamrow = {h.boxtop + 7, h.boxtop + 27};
    h.clockinbox = o <= 2 ? 1 : 0;
}

WINDOW* hudwindow(WINDOW* old, int32_t w, int32_t hgt)
{
    // The old window is removed first, so calling this again with the stored pointer replaces the
    // window instead of leaking it.
    if (old)
        removewindow(old);
    return createwindowadr(w, hgt, 8, 0);
}

// The message at the head went away: the queue flushes or shifts, and the
// next head slides in.
void hudnext()
{
    HUDPANEL& h = hudpanel;
    // Positions are set outright, so rounding in the slide steps does not build up from one
    // message to the next.
    h.panely = h.resty;
    h.boxx = HUD_BOXX;
    h.boxy = HUD_BOXY;
    if (h.flushrequest) {
        h.queue.kinds = {0, 0, 0};
        h.flushrequest = 0;
    } else {
        HUD_shiftqueue();
    }
    h.state = HUD_IDLE;
    if (h.queue.kinds[0]) {
        HUD_drawpanel();
        // Tested again because drawing can skip messages until the queue is empty; sliding in then
        // would show a panel without content.
        if (h.queue.kinds[0]) {
            h.state = HUD_SLIDEIN;
            HUD_touch();
        }
    }
}

// The blit of a window with a scale; colour 254 darkens, 255 is clear.
void hudblit(WINDOW* w, int32_t x, int32_t y, int32_t scale)
{
    if (w)
        scalesmaskffactor2(scale, windowshape(w), x, y);
}

bool hudshifted() { return VIEW_viewport.windowx != 0; }

int32_t hudscale()
{
    // A 16.16 factor from the 480 line frame to the view: a window 240 lines high gives 0x8000,
    // one half. The 64-bit product keeps the shift from overflowing.
    return int32_t((int64_t(VIEW_viewport.windowheight) << 16) / 480);
}

} // namespace

// The routines that print and measure text. Replacing them redirects the HUD's texts; a
// replacement must measure as it prints, since centring, right alignment and cutting rely on the
// reported widths.
HUDDRAWER HUD_drawer = {huddefaultprint, huddefaultwidth, huddefaultheight};

void HUD_resetdrawer() { HUD_drawer = {huddefaultprint, huddefaultwidth, huddefaultheight}; }

// The buffer must hold 16 bytes. Negative time counts as 0; 65 gives "1:05" and 5400 gives
// "90:00", as minutes do not roll over into hours.
void HUD_clocktext(int32_t seconds, char* buffer)
{
    if (seconds < 0)
        seconds = 0;
    std::snprintf(buffer, 16, seconds % 60 < 10 ? "%d:0%d" : "%d:%d", int(seconds / 60), int(seconds % 60));
}

void HUD_reset()
{
    // Puts queue, state, positions and layout numbers back to their start. Windows, flags and the
    // small fonts are left alone, so this can be called in the middle of a match through the pause
    // hook.
    HUDPANEL& h = hudpanel;
    h.queue.kinds = {0, 0, 0};
    h.scoresuppressed = 0;
    h.flushrequest = 0;
    h.shootout = 0;
    h.clockinpanel = 0;
    h.state = HUD_IDLE;
    h.saved = {HUD_IDLE, HUD_IDLE};
    h.resty = HUD_REST;
    h.panely = HUD_REST;
    h.boxx = HUD_BOXX;
    h.boxy = HUD_BOXY;
    h.lineone = 19;
    h.linetwo = {7, 31};
    h.textmargin = 8;
    h.clockmargin = 9;
    h.shape2y = 52;
    h.clockliney = 59;
    h.drilltexts = {246, 408, 459, 1065, 908, 735};
    // Both clocks start from the present, otherwise the first slide step would cover the time
    // since some earlier tick.
    h.slidetick = h.statetick = MATCHLOOP_now();
    // The big font only when a side's set-up asks for it.
    h.bigfont = nullptr;
    // One side with either of the two bits is enough. Without the big font the large text is
    // neither printed nor measured by the default drawer.
    for (int s = 0; s < 2; s++)
        if (matchsetup.side[s].contextflags & 0x0C)
            h.bigfont = ART_get(7);
}

void HUD_init()
{
    HUDPANEL& h = hudpanel;
    // The first call loads the art and resets the state; a later one keeps queue and state and
    // adjusts the positions only. Windows are made anew in both cases, so their contents have to
    // be drawn again below.
    if (!h.initialised) {
        HUD_loadflags();
        HUD_reset();
        h.fonts = {ART_get(4), ART_get(4), ART_get(3), ART_get(3)};
        SHAPEFILE* box = reinterpret_cast<SHAPEFILE*>(ART_get(12));
        SHAPEFILE* tally = reinterpret_cast<SHAPEFILE*>(ART_get(16));
        SHAPEFILE* marks = reinterpret_cast<SHAPEFILE*>(ART_get(17));
        if (box) {
            PAL_remapbank(box, 1, 1);
            h.boxshapes = {locateshapez(box, "0000"), locateshapez(box, "0001")};
        }
        if (tally) {
            PAL_remapbank(tally, 1, 1);
            // Ordered by mark value, not by name: entry 0 is the end piece, and HUD_drawshootout
            // uses marks 1 to 3 directly as indices.
            h.tallyshapes = {locateshapez(tally, "0000"), locateshapez(tally, "0003"), locateshapez(tally, "0002"),
                             locateshapez(tally, "0001")};
        }
        // The set-piece indicator and the replay's icons are drawn with 255
        // transparent: that colour is kept, as for the other rows.
        if (marks)
            PAL_remapbank(marks, 1, 0);
        static const uint8_t grey[3] = {33, 33, 33};
        h.separator = int32_t(PAL_nearest(grey, 36));
        h.initialised = 1;
    } else {
        // From a 320 x 200 frame to the 640 x 480 one.
        h.boxy = (h.boxy + 40) * 480 / 200 - 80;
        h.panely = (h.panely + 28) * 480 / 200 - 56;
        if (h.panely < HUD_REST)
            h.panely = HUD_REST;
        h.boxx = h.boxx * 640 / 320;
    }
    // Layout and windows must both be ready before the drawing below, which reads the rows and
    // draws into the new windows.
    hudlayout();
    h.panelwindow = hudwindow(h.panelwindow, HUD_PANELW, HUD_PANELH);
    h.boxwindow = hudwindow(h.boxwindow, HUD_BOXW, HUD_BOXH);
    h.tallywindow = hudwindow(h.tallywindow, HUD_PANELW, HUD_TALLYH);
    HUD_drawpanel();
    if (h.shootout)
        HUD_drawshootout();
}

// Called when the options change. Only the corner box depends on the layout, so the panel is not
// drawn again.
void HUD_relayout()
{
    hudlayout();
    HUD_drawclock();
}

void HUD_freeflags()
{
    // The loop takes a reference, so the stored pointer itself is cleared; a second call finds
    // null and does nothing.
    for (WINDOW*& f : hudpanel.flags) {
        if (f)
            removewindow(f);
        f = nullptr;
    }
}

void HUD_free()
{
    HUDPANEL& h = hudpanel;
    for (WINDOW** w : {&h.panelwindow, &h.boxwindow, &h.tallywindow}) {
        if (*w)
            removewindow(*w);
        *w = nullptr;
    }
    HUD_freeflags();
    // The fonts and shapes lie in the match's art, which goes after the
    // match: the clock drawn again from the options must not reach them.
    h.fonts = {};
    h.bigfont = nullptr;
    h.boxshapes = {};
    h.tallyshapes = {};
    // With this cleared, the next HUD_init takes the full path and loads the art again.
    h.initialised = 0;
}

void HUD_loadflags()
{
    HUD_freeflags();
    SHAPEFILE* bank = reinterpret_cast<SHAPEFILE*>(ART_get(9));
    for (int32_t side = 0; side < 2; side++) {
        const uint8_t* team = matchsetup.side[side].team;
        // A side without a team gets id -1, which no row has, and so ends up with the banded flag.
        int32_t id = team ? int32_t(getle32(team + DBTEAM_ID)) : -1;
        SHAPE* shape = nullptr;
        for (const FLAGROW& r : HUD_flagrows)
            if (r.team == id && bank)
                shape = locateshapez(bank, r.name);
        if (shape) {
            WINDOW* w = createwindowadr(shapewidth(shape), shapeheight(shape), 8, 0);
            hudinwindow(w, [&](bool) {
                // Filled with the clear colour first, so that parts the shape leaves open stay
                // transparent when the flag is drawn with a mask.
                clearwindow(255);
                movcfxya(shape, 0, 0);
            });
            PAL_remapshapewith(windowshape(w), shape, 1);
            hudpanel.flags[size_t(side)] = w;
            continue;
        }
        // Not a national side: a flag of three bands in the side's kit
        // colours (the light shade of each).
        uint8_t colours[18];
        // Three bands of six bytes each; the lookup starts at the first bytes of a band. The
        // widths are 11, 11 and 10, which fill the 32 pixels.
        KIT_flagcolours(side, colours, 0);
        WINDOW* w = createwindowadr(32, 20, 8, 0);
        hudinwindow(w, [&](bool) {
            for (int b = 0; b < 3; b++)
                drawrect(b * 11, 0, b == 2 ? 10 : 11, 20, PAL_nearest(colours + 6 * b, 36));
        });
        hudpanel.flags[size_t(side)] = w;
    }
    // The bank can go now because the windows hold their own copies of the flags. Another
    // HUD_loadflags fetches it again.
    ART_freeslot(ART_entry(9).slot);
}

void HUD_post(int32_t kind)
{
    HUDPANEL& h = hudpanel;
    // While the HUD is hidden or a lasting message is up, posts are dropped, except kind 10, which
    // takes the second place whatever stood there.
    if (h.state == HUD_HIDDEN || h.state == HUD_BIG) {
        if (kind == 10)
            h.queue.kinds[1] = kind;
        return;
    }
    // During the shoot-out display a post serves only to refresh the box; the message itself is
    // not kept.
    if (h.state == HUD_SHOOTOUT) {
        HUD_drawclock();
        return;
    }
    // With a message showing, the new one waits. When both waiting places are taken the last is
    // overwritten: posting 1, 2, 3 and 9 in a row leaves 1, 2 and 9.
    if (h.queue.kinds[0]) {
        if (!h.queue.kinds[1])
            h.queue.kinds[1] = kind;
        else
            h.queue.kinds[2] = kind;
        return;
    }
    h.queue.kinds[0] = kind;
    HUD_drawpanel();
    // Drawing may have dropped the message for want of a player; the slide starts only if
    // something is left to show.
    if (h.queue.kinds[0]) {
        h.state = HUD_SLIDEIN;
        HUD_touch();
    }
}

// Puts a message up at once, without a slide or a time limit, until HUD_hidebig. It replaces the
// head but leaves the two waiting places as they are. The state is set before the drawing because
// a skipped message changes it there.
void HUD_showbig(int32_t kind)
{
    HUDPANEL& h = hudpanel;
    h.queue.kinds[0] = kind;
    h.panely = HUD_IN;
    h.state = HUD_BIG;
    HUD_drawpanel();
}

void HUD_hidebig()
{
    HUDPANEL& h = hudpanel;
    if (h.state != HUD_BIG)
        return;
    h.queue.kinds[0] = 0;
    h.panely = h.resty;
    h.boxx = HUD_BOXX;
    h.boxy = HUD_BOXY;
    // Must come before the HUD_post below, which would throw the waiting message away while the
    // state is still HUD_BIG.
    h.state = HUD_IDLE;
    int32_t waiting = h.queue.kinds[1];
    if (waiting) {
        // The waiting message is taken out and the third moves up, so that posting it again does
        // not leave a duplicate in the queue.
        h.queue.kinds[1] = h.queue.kinds[2];
        h.queue.kinds[2] = 0;
        HUD_post(waiting);
    }
}

// Pushes the state on a stack two deep, shared with HUD_showshootout. Hiding a shoot-out that
// began during a slide saves the shoot-out over the slide; HUD_restore brings back the shoot-out
// and HUD_endshootout the slide. The early return keeps a second hide from pushing HUD_HIDDEN
// itself.
void HUD_hide()
{
    HUDPANEL& h = hudpanel;
    if (h.state == HUD_HIDDEN)
        return;
    h.saved[1] = h.saved[0];
    h.saved[0] = h.state;
    h.state = HUD_HIDDEN;
}

void HUD_restore()
{
    HUDPANEL& h = hudpanel;
    if (h.state != HUD_HIDDEN)
        return;
    h.state = h.saved[0];
    h.saved[0] = h.saved[1];
    h.saved[1] = HUD_IDLE;
    // Score or players may have changed while nothing was shown, so panel and box are drawn
    // afresh.
    HUD_drawpanel();
}

// Pushes without testing the present state, so each call needs its own HUD_endshootout: the stack
// has two places, and a further push loses the oldest state.
void HUD_showshootout()
{
    HUDPANEL& h = hudpanel;
    h.saved[1] = h.saved[0];
    h.saved[0] = h.state;
    h.state = HUD_SHOOTOUT;
    h.shootout = 1;
    HUD_drawshootout();
}

void HUD_endshootout()
{
    HUDPANEL& h = hudpanel;
    h.state = h.saved[0];
    h.saved[0] = h.saved[1];
    h.saved[1] = HUD_IDLE;
    h.shootout = 0;
    HUD_drawpanel();
}

// Sets a flag only; the box disappears with the next HUD_update, as its window is no longer
// blitted.
void HUD_hidescore() { hudpanel.scoresuppressed = 1; }

void HUD_showscore()
{
    hudpanel.scoresuppressed = 0;
    HUD_drawpanel();
}

// The queue is not emptied here. HUD_update ends the hold early and clears the queue once the
// message has slid out, or at once while the HUD is hidden.
void HUD_flush() { hudpanel.flushrequest = 1; }

// Tells whether a screen rectangle is free of the HUD: 1 when clear, 0 when it meets something. It
// goes by the state and the same conditions that HUD_update draws with, so a change to one calls
// for a change to the other.
int32_t HUD_clearof(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const HUDPANEL& h = hudpanel;
    const int32_t st = h.state;
    if (st == HUD_HIDDEN)
        return 1;
    const bool shifted = hudshifted();
    const int32_t s = shifted ? hudscale() : 0x10000;
    const VIEWPORT& v = VIEW_viewport;
    // A rectangle of the full 640 x 480 frame, where the panel puts it.
    auto meets = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        if (shifted) {
            l = v.windowx + int32_t((int64_t(l) * s) >> 16), r = v.windowx + int32_t((int64_t(r) * s) >> 16);
            t = v.windowy + int32_t((int64_t(t) * s) >> 16), b = v.windowy + int32_t((int64_t(b) * s) >> 16);
        }
        // Edges that only touch do not meet: a rectangle whose bottom is 424 is clear of the
        // panel, whose top is 424.
        return left < r && l < right && top < b && t < bottom;
    };
    const int32_t head = h.queue.kinds[0];
    // The large text moves over the middle of the screen, so while it is up every rectangle counts
    // as covered.
    if (head == 15 && st != HUD_IDLE && st != HUD_SHOOTOUT)
        return 0;
    if (h.shootout && meets(0, 0, HUD_PANELW, 80))
        return 0;
    // The band of the panel that is fully in is used even during a slide, so the answer stays the
    // same from the first step to the last.
    if ((head || st == HUD_BIG) && meets(0, HUD_IN, HUD_PANELW, 480))
        return 0;
    if (OPTIONS_get(6) != 0 && !h.scoresuppressed && !h.shootout) {
        const int32_t y = shifted ? 4 - h.boxadjust : h.boxy;
        // Reaches from wherever the slide has taken the box to its resting right edge, so the way
        // back is covered too.
        if (meets(std::min(h.boxx, HUD_BOXX), y, HUD_BOXX + HUD_BOXW, y + HUD_BOXH))
            return 0;
    }
    return 1;
}

// Reports 1 while a message slides, holds or stays up. The shoot-out display and a hidden HUD
// count as not busy.
int32_t HUD_isbusy()
{
    int32_t s = hudpanel.state;
    return s == HUD_HIDDEN || s == HUD_SHOOTOUT || s == HUD_IDLE ? 0 : 1;
}

void HUD_shiftqueue()
{
    HUDPANEL& h = hudpanel;
    // The last place is filled with 0, which marks the end of the queue.
    h.queue.kinds = {h.queue.kinds[1], h.queue.kinds[2], 0};
    // The slide belonged to the message just removed. Callers set HUD_SLIDEIN again when another
    // one follows.
    if (h.state == HUD_SLIDEIN)
        h.state = HUD_IDLE;
}

// Restarts the time from which a hold is counted.
void HUD_touch() { hudpanel.statetick = MATCHLOOP_now(); }

void HUD_drawpanel()
{
    HUDPANEL& h = hudpanel;
    // Each further pass has removed one message from the queue, so the loop ends after the three
    // places at the latest.
    for (;;) {
        int32_t kind = h.queue.kinds[0];
        int32_t shown = 1;
        hudinwindow(h.panelwindow, [&](bool pixels) {
            if (pixels) {
                // 254 is the darkening colour of the blit, so the match shows dimly through the
                // panel behind the text.
                clearwindow(254);
                FEDRAW_drawframe(0, 0, HUD_PANELW, HUD_PANELH, 2, VIEW_viewport.screenwidth < 640 ? 0 : 1);
            }
            if (kind)
                shown = hudcontent(kind, pixels);
        });
        if (shown)
            break;
        // A skipped message: the next one comes up at once, or the panel
        // goes idle.
        HUD_shiftqueue();
        if (!h.queue.kinds[0]) {
            h.state = HUD_IDLE;
            h.panely = h.resty;
            h.boxx = HUD_BOXX;
            h.boxy = HUD_BOXY;
            break;
        }
        h.state = HUD_SLIDEIN;
        HUD_touch();
    }
    // The box is brought up to date with every panel drawing, whether or not a message is shown.
    HUD_drawclock();
}

// Draws the lasting content of the corner box: names, scores and period number. The running time
// is not part of it; HUD_update prints that on the screen after the blit, so the box need not be
// redrawn each second.
void HUD_drawclock()
{
    HUDPANEL& h = hudpanel;
    hudinwindow(h.boxwindow, [&](bool pixels) {
        int32_t o = OPTIONS_get(6);
        if (pixels) {
            clearwindow(255);
            if ((o == 1 || o == 3) && h.boxshapes[0])
                tmaskcfxya(h.boxshapes[0], 0, h.boxtop);
            if ((o == 1 || o == 2) && h.boxshapes[1])
                tmaskcfxya(h.boxshapes[1], 0, h.shape2y);
        }
        // The window has been cleared already, so with the option off it is left empty.
        if (o == 0)
            return;
        if (o == 1 || o == 3) {
            for (int32_t side = 0; side < 2; side++) {
                char name[HUD_LINE], score[16];
                if (practice())
                    hudupper(side == 0 ? 276 : 696, name, sizeof name);
                else
                    hudteamname(HUDWIN_BOX, side, 79 / 3, name, sizeof name);
                // Needed for the practice texts, which are not measured above; a team name is
                // already within the 26 pixels.
                hudcut(HUDWIN_BOX, name, 79 / 3);
                hudshadow(HUDWIN_BOX, h.textmargin, h.teamrow[size_t(side)], 0, name);
                std::snprintf(score, sizeof score, "%d", int(matchstats.score[side]));
                hudshadow(HUDWIN_BOX, HUD_BOXW - h.textmargin - hudwidth(HUDWIN_BOX, score),
                          h.teamrow[size_t(side)], 0, score);
            }
        }
        if (o == 1 || o == 2) {
            char period[16];
            std::snprintf(period, sizeof period, "%d", int(matchclock.periodindex + 1));
            hudshadow(HUDWIN_BOX, h.clockmargin, h.clockliney, 0, period);
        }
    });
}

void HUD_drawshootout()
{
    HUDPANEL& h = hudpanel;
    hudinwindow(h.tallywindow, [&](bool pixels) {
        const SHOOTOUT& s = matchstats.shootout;
        if (pixels)
            clearwindow(254);
        char name[HUD_LINE], line[32];
        hudteamname(HUDWIN_TALLY, 0, 320, name, sizeof name);
        hudprint(HUDWIN_TALLY, 10, 5, 0, name);
        hudteamname(HUDWIN_TALLY, 1, 320, name, sizeof name);
        hudright(HUDWIN_TALLY, 630, 5, 0, name);
        std::snprintf(line, sizeof line, "%d - %d", int(s.goals[0]), int(s.goals[1]));
        hudcentre(HUDWIN_TALLY, 0, HUD_PANELW, 36, 0, line);
        // The texts above go to the drawer even without a window; the shapes below need its
        // pixels.
        if (!pixels)
            return;
        if (SHAPE* end = h.tallyshapes[0]) {
            tmaskcfxya(end, 10, 26);
            tmaskcfxya(end, 630 - shapewidth(end), 26);
        }
        for (int side = 0; side < 2; side++)
            for (int k = 0; k < 5; k++) {
                int32_t r = s.marks[side][k];
                // Marks are drawn only for values 1 to 3, so any other value leaves its place
                // empty. The five places are 44 pixels apart: 16 to 192 for side 0 and 412 to 588
                // for side 1.
                if (r >= 1 && r <= 3 && h.tallyshapes[size_t(r)])
                    tmaskcfxya(h.tallyshapes[size_t(r)], (side ? 412 : 16) + 44 * k, 32);
            }
    });
}

namespace {

// While a kick-off waits for a player's button, a line at the top of the
// view says which: the keys at this machine's keyboard, else fire (the
// first button of every controller, which the controller screen names so).
void hudkickoffprompt()
{
    constexpr int32_t TEXT_FIRE = 1170, TEXT_KEYS = 1152, PROMPT_Y = 14;
    const MATCHPLAYER* taker = TAKER_kickoffwaiting();
    // Nothing to say when no kick-off waits or the taker has no pad, and the large text keeps the
    // top of the screen to itself.
    if (!taker || !taker->pad || hudpanel.queue.kinds[0] == 15)
        return;
    const int32_t slot = taker->pad->id;
    // The id is checked against the slot table before it is used as an index. A keyboard at
    // another machine gets the fire text, as its keys are not the ones here.
    const bool keys = slot >= 0 && slot < CONTROLS_SLOTS && controlslots[slot].device == DEVICE_KEYBOARD &&
        controlslots[slot].machine == controls.ownmachine;
    const VIEWPORT& v = VIEW_viewport;
    const char* text = LANG_text(keys ? TEXT_KEYS : TEXT_FIRE);
    const int32_t x = v.windowx + ((v.windowwidth - hudwidth(HUDWIN_PROMPT, text)) >> 1);
    hudshadow(HUDWIN_PROMPT, x, v.windowy + PROMPT_Y, 0, text);
}

} // namespace

// One step of the HUD: moves the slide on by the ticks gone by, then draws tally, panel, box and
// prompt over the view. While hidden it only carries out a requested flush and draws nothing.
void HUD_update()
{
    HUDPANEL& h = hudpanel;
    const uint32_t now = MATCHLOOP_now();
    if (h.state == HUD_HIDDEN) {
        if (h.flushrequest) {
            h.queue.kinds = {0, 0, 0};
            h.flushrequest = 0;
        }
        return;
    }
    const int32_t kind = h.queue.kinds[0];
    if (h.state == HUD_SHOOTOUT || h.state == HUD_IDLE) {
        // Keeping the tick current while nothing slides makes the next slide start from zero, not
        // with one leap over the idle time.
        h.slidetick = now;
    } else if (kind == 15 && h.state != HUD_BIG) {
        HUDBIGTEXT& b = h.big;
        // Rounded down to an even number, about one pixel per tick. A single tick gives 0 and
        // leaves slidetick alone, so it counts towards the next call.
        int32_t step = int32_t(now - h.slidetick) / 2 * 2;
        bool waiting = h.queue.kinds[1] != 0;
        if (h.state == HUD_SLIDEIN) {
            if (step > 0) {
                b.y += step;
                h.slidetick = now;
            }
            if (b.y >= b.targety) {
                b.y = b.targety;
                // With another message waiting, the hold is left out and the text turns round at
                // once.
                h.state = waiting ? HUD_SLIDEOUT : HUD_HOLD;
                HUD_touch();
            }
        } else if (h.state == HUD_HOLD) {
            h.slidetick = now;
            // Whole hundreds of ticks are compared, so the large text holds for 700 ticks, while
            // the panel below holds for 400.
            if (int32_t(now - h.statetick) / 100 > 6 || waiting || h.flushrequest) {
                h.state = HUD_SLIDEOUT;
                HUD_touch();
            }
        } else if (h.state == HUD_SLIDEOUT) {
            if (step > 0) {
                b.y -= step;
                h.slidetick = now;
            }
            if (b.y <= b.starty) {
                b.y = b.starty;
                hudnext();
            }
        }
    } else if (h.state == HUD_BIG) {
        h.clockinpanel = 0;
    } else {
        // One pixel for two ticks, half the speed of the large text: the 79 pixels take about 158
        // ticks.
        int32_t step = int32_t(now - h.slidetick) / 2;
        bool waiting = h.queue.kinds[1] != 0;
        if (h.state == HUD_SLIDEIN) {
            if (step > 0) {
                h.panely -= step;
                h.boxx -= step;
                h.boxy -= step;
                h.slidetick = now;
            }
            if (h.panely <= HUD_IN) {
                // A long step may overshoot. If the panel reaches 420, over is 4 and the box is
                // moved back by 4 as well, so that both have travelled exactly 79 pixels and
                // return together.
                int32_t over = HUD_IN - h.panely;
                h.panely = HUD_IN;
                h.boxx += over;
                h.boxy += over;
                h.state = waiting ? HUD_SLIDEOUT : HUD_HOLD;
                HUD_touch();
            }
        } else if (h.state == HUD_HOLD) {
            h.slidetick = now;
            if (int32_t(now - h.statetick) / 100 >= 4 || waiting || h.flushrequest) {
                h.state = HUD_SLIDEOUT;
                HUD_touch();
            }
        } else if (h.state == HUD_SLIDEOUT) {
            if (step > 0) {
                h.panely += step;
                h.boxx += step;
                h.boxy += step;
                h.slidetick = now;
            }
            if (h.panely >= h.resty)
                hudnext();
        }
    }

    const bool shifted = hudshifted();
    const int32_t s = hudscale();
    if (VIEW_hooks.PAUSE_isopen && VIEW_hooks.PAUSE_isopen())
        zonerect(0, h.boxy, VIEW_viewport.screenwidth, VIEW_viewport.screenheight - h.boxy);

    char clock[16];
    if (practice()) {
        // Practice counts down: a limit of 120 with 75 seconds played shows "0:45", and it stays
        // at 0:00 once the limit has passed.
        int32_t left = drillstate.timelimit - matchclock.matchseconds;
        HUD_clocktext(left < 0 ? 0 : left, clock);
    } else {
        HUD_clocktext(matchclock.matchseconds, clock);
    }

    if (h.shootout && h.state != HUD_HIDDEN) {
        if (shifted)
            hudblit(h.tallywindow, VIEW_viewport.windowx, VIEW_viewport.windowy, s);
        else
            hudblit(h.tallywindow, 0, 0, 0x10000);
    }
    // Read again, because the steps above may have changed the state or brought up another
    // message; the drawing must follow the new one.
    const int32_t st = h.state;
    const int32_t head = h.queue.kinds[0];
    if (head == 15 && st != HUD_IDLE && st != HUD_SHOOTOUT) {
        hudprint(HUDWIN_SCREEN, h.big.x + 2, h.big.y + 2, 6, h.big.text);
        hudprint(HUDWIN_SCREEN, h.big.x - 2, h.big.y - 2, 1, h.big.text);
    } else if (st == HUD_BIG || st == HUD_SLIDEIN || st == HUD_HOLD || st == HUD_SLIDEOUT) {
        if (h.clockinpanel) {
            // The clock is written into the panel's window, not on the screen, so this has to come
            // before the blit below. If "000:00" were 60 pixels wide, the band would be 76 wide
            // and start at column 282.
            hudinwindow(h.panelwindow, [&](bool pixels) {
                int32_t fh = HUD_drawer.height(HUDWIN_PANEL);
                // The band clears the clock's own place only: the team
                // blocks' line above reaches down into its rows (the tails
                // of g, p, y) and across the panel's width it cut them.
                // As wide as any clock, so that no wider one before it
                // shows at its ends.
                const int32_t bw = std::min(HUD_PANELW, std::max(hudwidth(HUDWIN_PANEL, clock),
                                                                 hudwidth(HUDWIN_PANEL, "000:00")) + 16);
                if (pixels)
                    drawrect((HUD_PANELW - bw) / 2, h.linetwo[1], bw, fh > 0 ? fh : 12, 254);
                hudcentre(HUDWIN_PANEL, 0, HUD_PANELW, h.linetwo[1], 0, clock);
            });
        }
        if (shifted)
            hudblit(h.panelwindow, VIEW_viewport.windowx,
                    VIEW_viewport.windowy + int32_t((int64_t(h.panely) * s) >> 16), s);
        else
            hudblit(h.panelwindow, 0, h.panely, 0x10000);
    }
    // In a full view the box has moved aside by the time a message holds, so it is left out. In a
    // shifted view it does not follow the slide and stays up during the hold.
    const bool due = st == HUD_SHOOTOUT || st == HUD_IDLE || st == HUD_SLIDEIN || st == HUD_SLIDEOUT ||
                     (st == HUD_HOLD && shifted);
    if (due && head != 15 && OPTIONS_get(6) != 0 && !h.scoresuppressed && !h.shootout) {
        int32_t x = h.boxx, y = h.boxy;
        if (shifted) {
            // Here the box stands near the view's upper left corner, at 6 and 4 scaled to the
            // view. The box is blitted at full size, so boxadjust is taken off unscaled.
            x = int32_t((6 * int64_t(s)) >> 16) + VIEW_viewport.windowx;
            y = int32_t((4 * int64_t(s)) >> 16) + VIEW_viewport.windowy - h.boxadjust;
        }
        hudblit(h.boxwindow, x, y, 0x10000);
        if (h.clockinbox) {
            // The box slides in and out across the screen's left edge.
            textslide(x < 0);
            // Printed after the blit, or the box would cover it. The width is measured for
            // HUDWIN_BOX, which uses the same font as HUDWIN_BOXCLOCK.
            hudshadow(HUDWIN_BOXCLOCK, x + HUD_BOXW - h.clockmargin - hudwidth(HUDWIN_BOX, clock),
                      y + h.clockliney, 0, clock);
            textslide(false);
        }
    }
    if (!(VIEW_hooks.PAUSE_isopen && VIEW_hooks.PAUSE_isopen()))
        hudkickoffprompt();
}

// Hands these functions to the director, view, options and pause code, which call the HUD through
// hook tables. HUD_update runs from the view's hook, so messages posted before that is set are
// queued and drawn into the window but do not move.
void HUD_installhooks()
{
    DIRECTOR_hooks.HUD_post = HUD_post;
    DIRECTOR_hooks.HUD_hide = HUD_hide;
    DIRECTOR_hooks.HUD_restore = HUD_restore;
    DIRECTOR_hooks.HUD_showscore = HUD_showscore;
    DIRECTOR_hooks.HUD_hidescore = HUD_hidescore;
    DIRECTOR_hooks.HUD_isbusy = HUD_isbusy;
    VIEW_hooks.HUD_update = HUD_update;
    optionshooks.HUD_relayout = HUD_relayout;
    pausehooks.HUD_reset = HUD_reset;
    pausehooks.HUD_post = HUD_post;
}

} // namespace kova
