/*
 * Lays out five read-only pages of match figures and shows them inside the menu. Opening a page
 * builds it once: PAUSE_buildstats turns the live statistics into positioned texts in statspage,
 * and the draw only prints them, so the figures stand still while the page is open. Layout
 * measures text through PAUSE_statswidth, a replaceable pointer, to cut names to their columns.
 * The kit runs in free mode meanwhile, and the tick must return it to list mode before the main
 * list opens.
 */
#include "session/pausestats.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "link/link.h"
#include "engine/drill.h"
#include "engine/stats.h"
#include "session/controls.h"
#include "session/hud.h"
#include "session/menu.h"
#include "session/pause.h"
#include "session/pausechat.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/teamdb.h"

namespace kova {

STATSPAGE statspage;

namespace {

// Selects the font as a side effect of measuring; with no font loaded it measures in whichever one
// is current.
int32_t statsdefaultwidth(int32_t font, const char* text)
{
    const void* f = font ? pauseart.secondfont : pauseart.listfont;
    if (f)
        FEFONT_set_font(f);
    return textpixels(text);
}

// PAUSE_statsdraw compares with the plain numbers 1 and 2, so these values must not change on
// their own.
constexpr int32_t STATS_LEFT = 0, STATS_RIGHT = 1, STATS_CENTRE = 2;

// A bounded copy: the text is cut to the buffer.
void statscopy(char* out, size_t size, const char* text)
{
    // Stops one short of size to leave room for the terminator: a 16 byte buffer takes 15
    // characters. Null gives an empty text. The size must be at least 1, as the terminator is
    // written in each case.
    size_t n = 0;
    if (text)
        while (n + 1 < size && text[n])
            n++;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

void statsadd(STATSPAGE* p, int32_t x, int32_t y, int32_t ramp, int32_t align, const char* text, int32_t font = 0)
{
    // Texts beyond STATS_TEXTS are dropped without notice, so a page with more lines needs a
    // larger array.
    if (p->count >= STATS_TEXTS)
        return;
    STATSTEXT& t = p->texts[p->count++];
    t = {x, y, ramp, align, font, {}};
    // Names from files are cut to the text's buffer.
    statscopy(t.text, sizeof t.text, text);
}

void statscut(char* text, int32_t width, int32_t font)
{
    // Drops one character at a time from the end and measures again, until the text fits or is
    // empty.
    size_t n = std::strlen(text);
    while (n > 0 && PAUSE_statswidth(font, text) > width)
        text[--n] = 0;
}

// A language text, upper case, cut to the buffer.
void statsupper(const char* source, char* out, size_t size)
{
    // The source is cut to 95 characters before the conversion, whose buffer has two bytes for
    // each one of the copy.
    char copy[96], upper[192];
    statscopy(copy, sizeof copy, source);
    LANG_upcase(copy, upper);
    statscopy(out, size, upper);
}

void statstime(int32_t seconds, char* out, size_t size)
{
    // Minutes and two-digit seconds: 65 gives 1:05 and 600 gives 10:00. A negative time is shown
    // as 0:00.
    if (seconds < 0)
        seconds = 0;
    std::snprintf(out, size, seconds % 60 < 10 ? "%d:0%d" : "%d:%d", int(seconds / 60), int(seconds % 60));
}

// "%s, %c.": surname and initial of a squad member of the side.
void statsscorer(int32_t side, int32_t slot, char* out, size_t size)
{
    const char* surname = MATCHSETUP_playername(side & 1, slot);
    // A slot outside 0 to 15 has no record, so the initial becomes a blank and the squad array is
    // not read.
    const uint8_t* record = slot >= 0 && slot < 16 ? matchsetup.side[side & 1].squad[slot] : nullptr;
    int32_t initial = record ? record[DBPLAYER_INITIAL] : ' ';
    // A zero byte printed with %c would end the text before the full stop, so codes below the
    // blank become a blank.
    if (initial < ' ')
        initial = ' ';
    std::snprintf(out, size, "%s, %c.", surname ? surname : "", char(initial));
}

void statsbox(STATSPAGE* p, int32_t x, int32_t y, int32_t w, int32_t h, int32_t title)
{
    p->boxx = x, p->boxy = y, p->boxw = w, p->boxh = h;
    p->title = title;
}

void statschart(STATSPAGE* p)
{
    statsbox(p, 50, 100, 540, 285, 444);
    const WINDOW* f0 = hudpanel.flags[0];
    const WINDOW* f1 = hudpanel.flags[1];
    int32_t fw0 = f0 ? f0->wwidth : 0, fw1 = f1 ? f1->wwidth : 0;
    // Centres each flag in a column 135 wide, the left starting at 50 and the right at 455, which
    // ends at the box's edge of 590. A flag 45 wide goes to (135 - 45) / 2 + 50 = 95. Without a
    // flag the width counts as 0, and the draw leaves it out.
    p->flagx[0] = (135 - fw0) / 2 + 50;
    p->flagx[1] = (135 - fw1) / 2 + 455;
    p->flagy = 110;
    for (int side = 0; side < 2; side++) {
        // The longest of the side's names that fits, else the shortest cut.
        char name[96];
        const DBTEAM& t = matchsquad[side].team;
        name[0] = 0;
        // Tries long, medium and short name in turn and stops at the first that fits. If none
        // does, name holds the last one that was not empty, which the cut below then shortens.
        for (const char* n : {t.longname, t.mediumname, t.shortname}) {
            if (!n || !*n)
                continue;
            statsupper(n, name, sizeof name);
            if (PAUSE_statswidth(0, name) <= 135)
                break;
        }
        statscut(name, 135, 0);
        if (side == 0)
            statsadd(p, 185, 116, 0, STATS_LEFT, name);
        else
            statsadd(p, 455, 116, 0, STATS_RIGHT, name);
    }
    static const int32_t labels[8] = {894, 888, 957, 403, 246, 120, 621, 289};
    // Pairs with labels row by row. Row 0 is the score, which is not in the header, so its -1 is
    // never used as an index.
    static const int32_t words[8] = {-1, TS::saves, TS::shots, TS::cards, TS::corners, TS::attackticks, TS::midticks,
                                     TS::defendticks};
    for (int row = 0; row < 8; row++) {
        int32_t y = 160 + 22 * row;
        statsadd(p, 320, y, 3, STATS_CENTRE, LANG_text(labels[row]));
        for (int side = 0; side < 2; side++) {
            char value[16];
            if (row == 0)
                std::snprintf(value, sizeof value, "%d", int(matchstats.score[side]));
            else if (row < 5)
                std::snprintf(value, sizeof value, "%d", int(matchstats.teamstats[side].header[words[row]]));
            else
                statstime(matchstats.teamstats[side].header[words[row]] / 60, value, sizeof value);
            statsadd(p, side ? 570 : 70, y, 0, side ? STATS_RIGHT : STATS_LEFT, value);
        }
    }
}

// Goals (13) and bookings (15): the last ten entries of the log.
void statslog(STATSPAGE* p, bool goals)
{
    statsbox(p, 50, 120, 540, 270, goals ? 901 : 402);
    char heading[96];
    if (OPTIONS_get(3) == 1)
        statscopy(heading, sizeof heading, "TEAM");
    else
        statsupper(LANG_text(1041), heading, sizeof heading);
    statsadd(p, 70, 130, 3, STATS_LEFT, heading);
    statsadd(p, 205, 130, 3, STATS_LEFT, LANG_text(645));
    statsadd(p, 570, 130, 3, STATS_RIGHT, LANG_text(goals ? 1068 : 181));
    int32_t count = goals ? matchstats.goalcount : matchstats.cardcount;
    int32_t size = goals ? GOALLOG_SIZE : CARDLOG_SIZE;
    // The counter can be larger than the log, so it is held to the log's size before it serves as
    // a loop bound.
    if (count > size)
        count = size;
    if (count <= 0) {
        statsadd(p, 320, 237, 0, STATS_CENTRE, LANG_text(goals ? 671 : 664));
        return;
    }
    // With 13 entries first is 3, and entries 3 to 12 fill ten lines from y 158 to 347.
    int32_t first = count > 10 ? count - 10 : 0;
    for (int32_t e = first; e < count; e++) {
        const uint8_t* entry = goals ? matchstats.goallog[e] : matchstats.cardlog[e];
        // An entry's first byte holds the side in bit 0 and a flag in bit 1, the second the squad
        // slot. For goals, bytes 2 and 3 hold the time in seconds, low byte first.
        int32_t side = entry[0] & 1, flag = entry[0] & 2, slot = entry[1];
        int32_t y = 158 + 21 * (e - first);
        char team[96], name[96], right[96];
        statscopy(team, sizeof team, matchsquad[side].team.shortname);
        // The team column runs from 70 to 205, where the player names begin, hence 135 pixels.
        statscut(team, 135, 0);
        statsadd(p, 70, y, 0, STATS_LEFT, team);
        statsscorer(side, slot, name, sizeof name);
        // A flagged goal gets an extra word in brackets after the name; a flagged booking differs
        // only in its right-hand text.
        if (goals && flag) {
            const char* own = LANG_text(710);
            char both[200];
            std::snprintf(both, sizeof both, "%s (%s)", name, own ? own : "");
            statsadd(p, 205, y, 0, STATS_LEFT, both);
        } else {
            statsadd(p, 205, y, 0, STATS_LEFT, name);
        }
        if (goals) {
            statstime(int32_t(getle16(entry + 2)), right, sizeof right);
            statsadd(p, 570, y, 0, STATS_RIGHT, right);
        } else {
            statsadd(p, 570, y, 0, STATS_RIGHT, LANG_text(flag ? 833 : 1155));
        }
    }
}

void statspractice(STATSPAGE* p)
{
    statsbox(p, 45, 120, 540, 285, 793);
    statsadd(p, 65, 130, 3, STATS_LEFT, LANG_text(678), 1);
    statsadd(p, 125, 130, 3, STATS_LEFT, LANG_text(850), 1);
    statsadd(p, 565, 130, 3, STATS_RIGHT, LANG_text(1068), 1);
    const DRILLSTATE& d = drillstate;
    int32_t n = d.logged;
    if (n <= 0) {
        statsadd(p, 320, 250, 0, STATS_CENTRE, LANG_text(671), 1);
        return;
    }
    static const int32_t results[11] = {706, 699, 282, 283, 701, 704, 286, 285, 722, 281, 281};
    int32_t first, number;
    // The page has 17 lines and the history 20 entries. Up to 20 logged, entry e is attempt e + 1:
    // with 19, lines run from 3 to 19. Beyond that, entries 3 to 19 are the latest 17, so the
    // numbering starts at n - 16: with 25 logged it runs from 9 to 25.
    if (n < 21) {
        first = n > 17 ? n - 17 : 0;
        number = first + 1;
    } else {
        first = 3;
        number = n - 16;
    }
    int32_t last = n < 21 ? n : 20;
    for (int32_t e = first, line = 0; e < last && line < 17; e++, line++) {
        int32_t y = 152 + 14 * line;
        char text[96];
        std::snprintf(text, sizeof text, "%d", int(number + line));
        statsadd(p, 65, y, 0, STATS_LEFT, text, 1);
        int32_t kind = d.history[e][1];
        // A kind outside the table falls back to text 281, the one that kinds 9 and 10 also use.
        statsadd(p, 125, y, 0, STATS_LEFT, LANG_text(kind >= 0 && kind <= 10 ? results[kind] : 281), 1);
        int32_t value = d.history[e][2];
        // A value of exactly 1 takes its own unit text, 911; other values, 0 among them, take 912.
        const char* unit = LANG_text(value == 1 ? 911 : 912);
        std::snprintf(text, sizeof text, "%d %s", int(value), unit ? unit : "");
        statsadd(p, 565, y, 0, STATS_RIGHT, text, 1);
    }
}

void statsmachinerow(STATSMACHINE& r, int32_t machine, const int32_t (&count)[2])
{
    r.machine = machine;
    PAUSE_chatname(machine, r.name, int32_t(sizeof r.name));
    std::snprintf(r.side0, sizeof r.side0, "%d", int(count[0]));
    std::snprintf(r.side1, sizeof r.side1, "%d", int(count[1]));
}

void statsmachinespage(STATSPAGE* p)
{
    statsbox(p, 60, 120, 540, 247, 652);
    statsadd(p, 80, 130, 3, STATS_LEFT, LANG_text(597));
    statsadd(p, 440, 130, 3, STATS_RIGHT, LANG_text(491));
    statsadd(p, 580, 130, 3, STATS_RIGHT, LANG_text(131));
    // PAUSE_statsmachines stops at 8 rows and is not told the array's size, so a caller must
    // provide room for 8.
    STATSMACHINE rows[8];
    int32_t n = PAUSE_statsmachines(rows);
    for (int32_t i = 0; i < n; i++) {
        int32_t y = 158 + 21 * i;
        statsadd(p, 80, y, 0, STATS_LEFT, rows[i].name);
        statsadd(p, 420, y, 0, STATS_RIGHT, rows[i].side0);
        statsadd(p, 560, y, 0, STATS_RIGHT, rows[i].side1);
    }
}

} // namespace

// Tests or tools can put their own measure here; PAUSE_resetstats restores this one.
int32_t (*PAUSE_statswidth)(int32_t font, const char* text) = statsdefaultwidth;

// Returns the number of rows filled. Active machines come in the order of their first slot, each
// listed once with its controllers counted by side; a second pass adds those found in no slot.
int32_t PAUSE_statsmachines(STATSMACHINE* rows)
{
    static constexpr int32_t none[2] = {0, 0};
    int32_t n = 0;
    const int32_t active = chathooks.LINK_getactivemask();
    for (int32_t s = 0; s < CONTROLS_SLOTS && n < 8; s++) {
        int32_t m = controlslots[s].machine;
        // The range is checked before the shift, which would be undefined for a negative machine
        // number.
        if (m < 0 || m >= LINK_MACHINES || !(active & (1 << m)))
            continue;
        bool listed = false;
        for (int32_t i = 0; i < n; i++)
            listed = listed || rows[i].machine == m;
        if (listed)
            continue;
        int32_t count[2] = {0, 0};
        // Counts over all slots, not just the later ones; a slot on neither side adds to neither
        // count.
        for (const CONTROLSLOT& c : controlslots)
            if (c.machine == m && (c.side == 0 || c.side == 1))
                count[c.side]++;
        statsmachinerow(rows[n++], m, count);
    }
    // A controller left in the middle gives its slot back, so a machine in
    // play with none on a side is in no slot: it still has its line, after
    // those found in the slots.
    for (int32_t m = 0; m < LINK_MACHINES && n < 8; m++) {
        if (!(active & (1 << m)))
            continue;
        bool listed = false;
        for (int32_t i = 0; i < n; i++)
            listed = listed || rows[i].machine == m;
        if (!listed)
            statsmachinerow(rows[n++], m, none);
    }
    return n;
}

void PAUSE_buildstats(PAUSESCREEN screen, STATSPAGE* page)
{
    *page = {};
    // The page was cleared just before, so a screen that is none of the five leaves a page without
    // box or texts.
    page->screen = screen;
    switch (screen) {
    case PAUSESCREEN_CHART: statschart(page); break;
    case PAUSESCREEN_GOALS: statslog(page, true); break;
    case PAUSESCREEN_PRACTICELOG: statspractice(page); break;
    case PAUSESCREEN_BOOKINGS: statslog(page, false); break;
    case PAUSESCREEN_MACHINES: statsmachinespage(page); break;
    default: break;
    }
}

namespace {

// The shared frame of the five pages: a kit with no visible rows, free
// mode, the title.
void statsinit(PAUSESCREEN screen)
{
    // The page has to be built first, as the title added at the end comes from statspage.
    PAUSE_buildstats(screen, &statspage);
    MENU_reset(&pausepointer, 0, 0, 4);
    MENULIST list{};
    list.rows = 1;
    list.width = 640;
    list.height = 480;
    list.font = pauseart.listfont;
    list.align = 1;
    list.textx = -1;
    MENU_buildlist(&list, nullptr, nullptr, nullptr);
    MENU_freemode();
    PAUSE_addtitle(LANG_text(statspage.title));
}

int32_t statsownerkey()
{
    int32_t machine = -1;
    return pausehooks.INPUT_testmenukey(2, &machine) && machine == pausestate.owner ? 1 : 0;
}

} // namespace

void PAUSE_chartinit() { statsinit(PAUSESCREEN_CHART); }
void PAUSE_goalsinit() { statsinit(PAUSESCREEN_GOALS); }
void PAUSE_practiceloginit() { statsinit(PAUSESCREEN_PRACTICELOG); }
void PAUSE_bookingsinit() { statsinit(PAUSESCREEN_BOOKINGS); }
void PAUSE_machinesinit() { statsinit(PAUSESCREEN_MACHINES); }

void PAUSE_statstick()
{
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    if (statsownerkey() || code == MENU_CODECANCEL || code == MENU_CODESELECT) {
        // Undoes the free mode set by statsinit before the main list is built, since that screen
        // works with rows.
        MENU_listmode();
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
    }
}

void PAUSE_statsdraw()
{
    const STATSPAGE& p = statspage;
    zonerect(p.boxx, p.boxy, p.boxw, p.boxh);
    MENU_framebox(p.boxx, p.boxy, p.boxw, p.boxh, 1);
    if (p.screen == PAUSESCREEN_CHART)
        for (int side = 0; side < 2; side++)
            if (WINDOW* f = hudpanel.flags[size_t(side)])
                tmaskcfxya(windowshape(f), p.flagx[side], p.flagy);
    for (int32_t i = 0; i < p.count; i++) {
        const STATSTEXT& t = p.texts[i];
        const void* font = t.font ? pauseart.secondfont : pauseart.listfont;
        if (font)
            FEFONT_set_font(font);
        FEFONT_set_colour(t.ramp);
        if (t.align == 1)
            MENU_printright(t.y, t.text, t.x);
        else if (t.align == 2)
            MENU_printcentre(t.y, t.text, 2 * t.x);
        else
            fortextxy(t.text, t.x, t.y);
    }
    MENU_draw();
}

void PAUSE_resetstats()
{
    statspage = STATSPAGE{};
    // Also drops a replaced width measure, so that later pages are laid out with the real fonts
    // again.
    PAUSE_statswidth = statsdefaultwidth;
}

} // namespace kova
