#include "competition/seasonscreens.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "competition/season.h"
#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/teamdb.h"

namespace kova {

STANDINGROW* SEASON_standings = nullptr;
int32_t SEASON_standingcount = 0;
const LEAGUE* SEASON_standingsleague = nullptr;
int32_t SEASON_standingsgroupmode = 0;
int32_t SEASON_standingstop = 0;

namespace {

constexpr char SCREENS_nonamed[] = "";

void screensaddresult(STANDINGBLOCK* b, int32_t own, int32_t other)
{
    b->played++;
    if (own == other)
        b->drawn++;
    else if (own > other)
        b->won++;
    else
        b->lost++;
    b->goalsfor += own;
    b->goalsagainst += other;
}

// 1 when row b is better than row a (a later row replaces the best so far).
int32_t screensbetter(const LEAGUE* l, const STANDINGROW& b, const STANDINGROW& a, int32_t groupmode)
{
    int32_t pb = SEASON_rowpoints(l, &b), pa = SEASON_rowpoints(l, &a);
    if (groupmode) {
        if (b.group != a.group)
            return b.group < a.group;
    }
    if (pb != pa)
        return pb > pa;
    if (b.overall.goalsfor != a.overall.goalsfor)
        return b.overall.goalsfor > a.overall.goalsfor;
    if (b.overall.won != a.overall.won)
        return b.overall.won > a.overall.won;
    return b.away.goalsfor > a.away.goalsfor;
}

} // namespace

int32_t SEASON_rowpoints(const LEAGUE* league, const STANDINGROW* row)
{
    return league->winpoints * row->overall.won + league->drawpoints * row->overall.drawn +
           league->losspoints * row->overall.lost;
}

int32_t TOURN_groupofslot(const LEAGUE* league, int32_t slot)
{
    for (int32_t m = 0; m < league->nummatches; m++) {
        const LEAGUEMATCH& match = league->matches[m];
        if (match.home == slot || match.away == slot)
            return match.round;
    }
    return 0;
}

void SEASON_freestandings()
{
    if (SEASON_standings)
        purgememadr(SEASON_standings);
    SEASON_standings = nullptr;
    SEASON_standingcount = 0;
    SEASON_standingsleague = nullptr;
}

int32_t SEASON_buildstandings(const LEAGUE* league, int32_t groupmode)
{
    SEASON_freestandings();
    int32_t n = league->numteams;
    if (n < 0 || n > LEAGUE_MAXTEAMS)
        n = 0;
    SEASON_standings = static_cast<STANDINGROW*>(
        reservememadrz("Standing Info", int32_t(sizeof(STANDINGROW)) * (n > 0 ? n : 1), 0));
    if (!SEASON_standings)
        return 0;
    std::memset(static_cast<void*>(SEASON_standings), 0, sizeof(STANDINGROW) * size_t(n > 0 ? n : 1));
    SEASON_standingcount = n;
    SEASON_standingsleague = league;
    SEASON_standingsgroupmode = groupmode;
    STANDINGROW* rows = SEASON_standings;
    int32_t last = league->current;
    if (last >= league->nummatches)
        last = league->nummatches - 1;
    for (int32_t m = 0; m <= last; m++) {
        int32_t h, a, hg, ag;
        SEASON_matchinfo(league, m, &h, &a, &hg, &ag, 0);
        if (h < 0 || a < 0 || h >= n || a >= n || hg < 0 || ag < 0)
            continue;
        screensaddresult(&rows[h].overall, hg, ag);
        screensaddresult(&rows[a].overall, ag, hg);
        screensaddresult(&rows[h].home, hg, ag);
        screensaddresult(&rows[a].away, ag, hg);
    }
    for (int32_t s = 0; s < n; s++) {
        STANDINGROW& r = rows[s];
        const char* name = TEAMDB_teamname(LEAGUE_teamindex(league, s), nullptr, -1);
        r.name = name ? name : SCREENS_nonamed;
        r.human = LEAGUE_focusindex(league, s) >= 0 ? 1 : 0;
        r.slot = s;
        r.group = groupmode ? TOURN_groupofslot(league, s) : 0;
        // The run: the latest match sets it, older ones of the same result
        // add to it, the first other result ends it.
        int32_t kind = -1, run = 0;
        for (int32_t m = last; m >= 0; m--) {
            int32_t h, a, hg, ag;
            SEASON_matchinfo(league, m, &h, &a, &hg, &ag, 0);
            if ((h != s && a != s) || hg < 0 || ag < 0)
                continue;
            int32_t own = h == s ? hg : ag, other = h == s ? ag : hg;
            int32_t k = own > other ? 0 : own < other ? 1 : 2;
            if (kind < 0)
                kind = k;
            else if (k != kind)
                break;
            run++;
        }
        if (kind == 0)
            r.runwon = run;
        else if (kind == 1)
            r.runlost = run;
        else if (kind == 2)
            r.rundrawn = run;
    }
    SEASON_sortstandings();
    return n;
}

void SEASON_sortstandings()
{
    const LEAGUE* l = SEASON_standingsleague;
    STANDINGROW* rows = SEASON_standings;
    if (!l || !rows)
        return;
    int32_t n = SEASON_standingcount;
    for (int32_t i = 0; i < n; i++) {
        int32_t best = i;
        for (int32_t j = i + 1; j < n; j++)
            if (screensbetter(l, rows[j], rows[best], SEASON_standingsgroupmode))
                best = j;
        if (best != i) {
            STANDINGROW t = rows[i];
            rows[i] = rows[best];
            rows[best] = t;
        }
    }
}

void SEASON_buildresults(const LEAGUE* league, int32_t* matrix)
{
    int32_t n = league->numteams;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++) {
            int32_t v = i == j ? -2 : -1;
            matrix[2 * (i * n + j)] = v;
            matrix[2 * (i * n + j) + 1] = v;
        }
    for (int32_t m = 0; m <= league->current && m < league->nummatches; m++) {
        int32_t h, a, hg, ag;
        SEASON_matchinfo(league, m, &h, &a, &hg, &ag, 0);
        if (h < 0 || a < 0 || h >= n || a >= n || h == a || hg < 0)
            continue;
        matrix[2 * (h * n + a)] = hg;
        matrix[2 * (h * n + a) + 1] = ag;
    }
}

void SEASON_sortteamsbyname(const LEAGUE* league, int32_t* slots)
{
    int32_t n = league->numteams;
    uint8_t taken[LEAGUE_MAXTEAMS] = {};
    for (int32_t k = 0; k < n; k++) {
        int32_t best = -1;
        const char* bestname = nullptr;
        for (int32_t s = 0; s < n; s++) {
            if (taken[s])
                continue;
            const char* name = TEAMDB_teamname(LEAGUE_teamindex(league, s), nullptr, -1);
            if (!name)
                name = SCREENS_nonamed;
            if (best < 0 || std::strcmp(name, bestname) < 0)
                best = s, bestname = name;
        }
        taken[best] = 1;
        slots[k] = best;
    }
}

} // namespace kova

namespace kova {

namespace {

// Texts of the display items live here while a screen shows them.
constexpr int32_t SCREENS_TEXTS = 64;
// The statistics screen's page buttons; the button that leaves a page for
// the hub it came from.
constexpr int32_t SCREENS_NEXTPAGE = 1165, SCREENS_PREVIOUSPAGE = 1166, SCREENS_BACKTEXT = 1079;
// Texts of the display items live here while a screen shows them.
struct SCREENTEXTS {
    char screenstexts[SCREENS_TEXTS][96];
    int32_t screensnexttext = 0;
};
SCREENTEXTS texts;

char* screenstext()
{
    char* t = texts.screenstexts[texts.screensnexttext];
    texts.screensnexttext = (texts.screensnexttext + 1) % SCREENS_TEXTS;
    t[0] = 0;
    return t;
}

const char* screenslang(int32_t n)
{
    const char* t = LANG_text(n);
    return t ? t : "";
}

const char* screensteam(const LEAGUE* l, int32_t slot)
{
    const char* name = TEAMDB_teamname(LEAGUE_teamindex(l, slot), nullptr, -1);
    return name ? name : SCREENS_nonamed;
}

// The items of a sub-screen: ids from 200 up.
constexpr int32_t SCREENS_ITEMS = 200;

void screensopen(int32_t title)
{
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    FEART_load(9, 109, 4);
    pageflip();
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    SEASON_popupshapes();
    FEFONT_init_ctables();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    FE_resethotspots(0x80, 0x81, 6);
    FE_addtext(SCREENS_ITEMS - 1, 320, 40, -1, -1, SHELL_font_begoth16, 0, screenslang(title), 1);
}

int32_t screensbutton(int32_t x, int32_t code, int32_t text, int32_t hotkey)
{
    return FE_addhotspot(x, 430, 110, 24, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, code, code, hotkey,
                         screenslang(text), SHELL_font_begoth11, x + 6, 434, -1, 0);
}

void screensshow() { SEASON_hubshow(1, 1); }

void screensclose()
{
    FEDRAW_fadeout();
    FE_freesprites();
}

// One pass of a sub-screen's loop: the code chosen, the quit key asked.
int32_t screenspass()
{
    AUDIO_servicestream();
    FE_movesprites();
    int32_t code = FE_runhotspots();
    if (code == FE_QUITKEY) {
        if (OVERLAY_askwith(seasonhooks.OVERLAY_ask, SEASON_TEXTQUIT, nullptr, 1, 1) == 1) {
            SHELL_quitrequest = 1;
            return 1000;
        }
        code = -1;
    }
    FE_drawsprites();
    zoneflip();
    hiddenwindow();
    return code;
}

// The tables of the standings, statistics and results screens are drawn
// into one window shown as a single display item: sixteen rows of nine
// columns are far more than the display list holds.
constexpr int32_t SCREENS_TABLEITEM = 150;
struct SCREENSTABLE {
    WINDOW* window;
    int32_t x, y, width, height;
};
SCREENSTABLE screenstable = {};

void screenstableopen(int32_t x, int32_t y, int32_t width, int32_t height)
{
    screenstable = {createwindowadr(width, height, screenbpp, 0), x, y, width, height};
    if (screenstable.window)
        FE_addshape(SCREENS_TABLEITEM, x, y, windowshape(screenstable.window), 0);
}

void screenstableclose()
{
    FE_removesprite(SCREENS_TABLEITEM);
    if (screenstable.window)
        removewindow(screenstable.window);
    screenstable = {};
}

// Drawing into the table: the background under a band of it first.
int32_t screensbegin(int32_t top, int32_t height, WINDOW* keep)
{
    *keep = currentwindow;
    if (!screenstable.window)
        return 0;
    window(screenstable.window);
    setclip(0, top, screenstable.width, top + height);
    if (SHAPE* bg = FEART_shapes[0])
        movfxya(bg, -screenstable.x, -screenstable.y);
    return 1;
}

void screensend(WINDOW* keep)
{
    if (screenstable.window) {
        resetclip();
        window(keep);
        FE_markchanged(SCREENS_TABLEITEM, 1);
    }
}

void screensprint(const void* font, int32_t colour, int32_t x, int32_t y, int32_t align, const char* text)
{
    FEFONT_set_font(font);
    FEFONT_set_colour(colour);
    int32_t w = textpixels(text);
    fortextxy(text, align == 0 ? x : align == 1 ? x - w / 2 : x - w, y);
}

void screensprintn(int32_t colour, int32_t x, int32_t y, int32_t value)
{
    char t[16];
    std::snprintf(t, sizeof t, "%d", value);
    screensprint(SHELL_font_begoth11, colour, x, y, 2, t);
}

// A row's band: the art's sunk row panel when there is one.
void screensband(int32_t y, int32_t height)
{
    SHAPE* row = FEART_shapes[1];
    if (row && shapeheight(row) >= height - 3)
        movfxya(row, 2, y);
}

// Fits a name to a width in a font (a copy: the fitter reuses its buffer).
const char* screensfit(const char* name, const void* font, int32_t width)
{
    char* t = screenstext();
    std::snprintf(t, 96, "%s", name ? name : "");
    FEFONT_set_font(font);
    while (t[0] && textpixels(t) > width)
        t[std::strlen(t) - 1] = 0;
    return t;
}

// A screen's slider over its rows: the track and thumb of the art.
FESLIDER screensslider;
SHAPE* screenssliderparts[3];

void screensaddslider(int32_t vertical, int32_t positions, int32_t page, FECALLBACK callback)
{
    int32_t track = vertical ? 42 : 100, thumb = vertical ? 45 : 101;
    SHAPE* t = FEART_shapes[track];
    SHAPE* k = FEART_shapes[thumb];
    if (!t || !k)
        return;
    FE_addshape(SCREENS_TABLEITEM + 1, shapeposx(t), shapeposy(t), t, 0);
    screenssliderparts[0] = k;
    screensslider = FESLIDER{};
    screensslider.orientation = vertical ? 0 : 1;
    screensslider.id = 0;
    screensslider.thumb = &screenssliderparts[0];
    if (vertical) {
        screensslider.thumbx = shapeposx(t);
        screensslider.minimum = shapeposy(t);
        screensslider.maximum = shapeposy(t) + shapeheight(t) - shapeheight(k);
    } else {
        screensslider.thumby = shapeposy(t);
        screensslider.minimum = shapeposx(t);
        screensslider.maximum = shapeposx(t) + shapewidth(t) - shapewidth(k);
    }
    screensslider.count = positions;
    screensslider.page = page;
    screensslider.listx = screenstable.x;
    screensslider.listy = screenstable.y;
    screensslider.listwidth = screenstable.width;
    screensslider.listheight = screenstable.height;
    screensslider.companion = -1;
    screensslider.callback = callback;
    FE_addslider(&screensslider, 0);
}

// ---- Standings ----

constexpr int32_t STANDINGS_X = 24, STANDINGS_Y = 68, STANDINGS_W = 560, STANDINGS_ROWS = 16, STANDINGS_STEP = 18,
                  STANDINGS_HEAD = 22;
constexpr int32_t standingscolumns[7] = {292, 332, 372, 412, 452, 492, 544};
constexpr int32_t standingsruncolumns[3] = {332, 412, 492};
int32_t standingsview = 0;

void standingshead(int32_t view, int32_t groupmode)
{
    static constexpr int32_t heads[7] = {728, 1117, 269, 544, 381, 67, 800};
    static constexpr int32_t runheads[3] = {1117, 269, 544};
    screensprint(SHELL_font_begoth11, 3, 8, 3, 0, screenslang(groupmode ? 471 : 1041));
    for (int32_t c = 0; c < (view == 3 ? 3 : 7); c++) {
        const char* h = screensfit(screenslang(view == 3 ? runheads[c] : heads[c]), SHELL_font_begoth9,
                                   view == 3 ? 76 : 38);
        screensprint(SHELL_font_begoth9, 3, (view == 3 ? standingsruncolumns[c] : standingscolumns[c]) - 2, 6, 2, h);
    }
}

// Row k of the visible rows (standings row top + k) into the table.
void standingsrow(int32_t k, int32_t view)
{
    int32_t y = STANDINGS_HEAD + STANDINGS_STEP * k;
    int32_t i = SEASON_standingstop + k;
    screensband(y, STANDINGS_STEP);
    if (i < 0 || i >= SEASON_standingcount || !SEASON_standingsleague)
        return;
    const STANDINGROW& r = SEASON_standings[i];
    int32_t groupmode = SEASON_standingsgroupmode;
    char lead[16];
    if (groupmode) {
        // The letter only where a group starts (or at the top of the view).
        int32_t starts = i == 0 || k == 0 || SEASON_standings[i - 1].group != r.group;
        std::snprintf(lead, sizeof lead, "%c", starts ? char('A' + (r.group & 31)) : ' ');
    } else {
        std::snprintf(lead, sizeof lead, "%d.", i + 1);
    }
    int32_t ty = y + 2;
    screensprint(SHELL_font_begoth11, 3, 32, ty, 2, lead);
    int32_t colour = r.human ? (groupmode ? 2 : 1) : 0;
    screensprint(SHELL_font_begoth11, colour, 40, ty, 0, screensfit(r.name, SHELL_font_begoth11, 220));
    if (view == 3) {
        int32_t runs[3] = {r.runwon, r.rundrawn, r.runlost};
        for (int32_t c = 0; c < 3; c++)
            screensprintn(colour, standingsruncolumns[c], ty, runs[c]);
        return;
    }
    const STANDINGBLOCK& b = view == 1 ? r.home : view == 2 ? r.away : r.overall;
    const LEAGUE* l = SEASON_standingsleague;
    int32_t values[7] = {b.played, b.won, b.drawn, b.lost, b.goalsfor, b.goalsagainst,
                         l->winpoints * b.won + l->drawpoints * b.drawn + l->losspoints * b.lost};
    for (int32_t c = 0; c < 7; c++)
        screensprintn(colour, standingscolumns[c], ty, values[c]);
}

void standingsdraw(int32_t view)
{
    standingsview = view;
    WINDOW keep;
    if (screensbegin(0, screenstable.height, &keep)) {
        standingshead(view, SEASON_standingsgroupmode);
        for (int32_t k = 0; k < STANDINGS_ROWS; k++)
            standingsrow(k, view);
    }
    screensend(&keep);
}

int32_t standingsscroll(int32_t value)
{
    SEASON_scrollstandings(value);
    return 0;
}

void screensstandings(const LEAGUE* league, int32_t groupmode)
{
    if (!league)
        return;
    SEASON_buildstandings(league, groupmode);
    SEASON_standingstop = 0;
    screensopen(997);
    screensbutton(20, 0, 99, -1);
    screensbutton(140, 1, 492, -1);
    screensbutton(260, 2, 132, -1);
    screensbutton(380, 3, 228, -1);
    screensbutton(500, 4, SCREENS_BACKTEXT, 27);
    screenstableopen(STANDINGS_X, STANDINGS_Y, STANDINGS_W, STANDINGS_HEAD + STANDINGS_STEP * STANDINGS_ROWS + 2);
    if (SEASON_standingcount > STANDINGS_ROWS)
        screensaddslider(1, SEASON_standingcount - STANDINGS_ROWS + 1, STANDINGS_ROWS, standingsscroll);
    if (groupmode)
        TOURN_drawgroupstandings(0);
    else
        SEASON_drawstandings(0);
    screensshow();
    for (;;) {
        int32_t code = screenspass();
        if (code == 4 || code == 1000)
            break;
        if (code >= 0 && code <= 3)
            standingsdraw(code);
    }
    screensclose();
    screenstableclose();
    SEASON_freestandings();
}

} // namespace

int32_t SEASON_scrollstandings(int32_t top)
{
    int32_t last = SEASON_standingcount - STANDINGS_ROWS;
    SEASON_standingstop = top < 0 ? 0 : top > last ? (last > 0 ? last : 0) : top;
    if (screenstable.window)
        standingsdraw(standingsview);
    return SEASON_standingstop;
}

void SEASON_drawstandings(int32_t view) { standingsdraw(view); }
void TOURN_drawgroupstandings(int32_t view) { standingsdraw(view); }

void SEASON_drawstandingsrow(int32_t row)
{
    int32_t k = row - SEASON_standingstop;
    if (k < 0 || k >= STANDINGS_ROWS)
        return;
    WINDOW keep;
    if (screensbegin(STANDINGS_HEAD + STANDINGS_STEP * k, STANDINGS_STEP, &keep))
        standingsrow(k, standingsview);
    screensend(&keep);
}

void SEASON_standingsscreen(const LEAGUE* league) { screensstandings(league, 0); }
void TOURN_groupstandingsscreen(const LEAGUE* league) { screensstandings(league, 1); }

void SEASON_buildstatindexes(const LEAGUE* league, const LEAGUESTATS* stats, SEASONSTATINDEX* index)
{
    *index = {};
    int32_t n = league->numteams;
    int32_t records = n * 16;
    std::vector<uint8_t> taken(size_t(records > 0 ? records : 1), 0);
    for (int32_t k = 0; k < 10; k++) {
        int32_t best = -1, goals = 0;
        for (int32_t r = 0; r < records; r++)
            if (!taken[size_t(r)] && stats[r].counter[LEAGUESTAT_GOALS] > goals)
                best = r, goals = stats[r].counter[LEAGUESTAT_GOALS];
        if (best < 0)
            break;
        taken[size_t(best)] = 1;
        index->scorers[index->numscorers++] = best;
    }
    index->cards = new int32_t[size_t(records > 0 ? records : 1)];
    index->suspensions = new int32_t[size_t(records > 0 ? records : 1)];
    int32_t order[LEAGUE_MAXTEAMS];
    SEASON_sortteamsbyname(league, order);
    for (int32_t k = 0; k < n; k++)
        for (int32_t p = 0; p < 16; p++) {
            int32_t r = order[k] * 16 + p;
            if (stats[r].counter[LEAGUESTAT_YELLOW] > 0 || stats[r].counter[LEAGUESTAT_SENTOFF] > 0)
                index->cards[index->numcards++] = r;
            if (stats[r].counter[LEAGUESTAT_SUSPENSIONS] > 0)
                index->suspensions[index->numsuspensions++] = r;
        }
}

void SEASON_freestatindexes(SEASONSTATINDEX* index)
{
    delete[] index->cards;
    delete[] index->suspensions;
    *index = {};
}

namespace {

// ---- Statistics ----

constexpr int32_t STATS_X = 24, STATS_Y = 92, STATS_W = 560, STATS_ROWS = 14, STATS_STEP = 20, STATS_HEAD = 22;
// The statistics screen's state.
struct STATSSTATE {
    const LEAGUE* statsleague = nullptr;
    const LEAGUESTATS* statsblock = nullptr;
    SEASONSTATINDEX statsindex = {};
    int32_t statspage = 0;
};
STATSSTATE statscreen;

int32_t statscount(int32_t page)
{
    return page == 0 ? statscreen.statsindex.numscorers
        : page == 1  ? statscreen.statsindex.numcards
                     : statscreen.statsindex.numsuspensions;
}

int32_t statsscroll(int32_t value)
{
    SEASON_drawstatrows(value, statscreen.statspage);
    return 0;
}

} // namespace

void SEASON_drawstatrows(int32_t first, int32_t page)
{
    if (!statscreen.statsleague || !statscreen.statsblock || page < 0 || page > 2)
        return;
    statscreen.statspage = page;
    static constexpr int32_t titles[3] = {553, 403, 1026};
    FE_removesprite(SCREENS_ITEMS - 2);
    FE_addtext(SCREENS_ITEMS - 2, 320, STATS_Y - 22, -1, -1, SHELL_font_begoth13, 3, screenslang(titles[page]), 1);
    const int32_t* list = page == 0 ? statscreen.statsindex.scorers
        : page == 1                 ? statscreen.statsindex.cards
                                    : statscreen.statsindex.suspensions;
    int32_t count = statscount(page);
    if (first > count - STATS_ROWS)
        first = count - STATS_ROWS;
    if (first < 0)
        first = 0;
    WINDOW keep;
    if (screensbegin(0, screenstable.height, &keep)) {
        // Columns: player, team (centred), then the page's counters.
        static constexpr int32_t counters[3][2] = {{466, -1}, {1155, 833}, {15, -1}};
        screensprint(SHELL_font_begoth9, 3, 40, 6, 0, screenslang(645));
        screensprint(SHELL_font_begoth9, 3, 330, 6, 1, screenslang(1041));
        for (int32_t c = 0; c < 2; c++)
            if (counters[page][c] >= 0)
                screensprint(SHELL_font_begoth9, 3, c == 0 ? 486 : 546, 6, 2,
                             screensfit(screenslang(counters[page][c]), SHELL_font_begoth9, 60));
        int32_t rows = page == 0 ? 10 : STATS_ROWS;
        for (int32_t k = 0; k < rows && k < STATS_ROWS; k++) {
            int32_t y = STATS_HEAD + STATS_STEP * k;
            screensband(y, STATS_STEP);
            int32_t e = first + k;
            if (e >= count)
                continue;
            int32_t r = list[e], team = 0, player = 0;
            LEAGUE_statplayer(statscreen.statsleague, r, &team, &player);
            DBPLAYER p{};
            TEAMDB_getplayer(player, &p);
            const LEAGUESTATS& st = statscreen.statsblock[r];
            int32_t colour = LEAGUE_focusindex(statscreen.statsleague, r / 16) >= 0 ? 1 : 0;
            char t[64];
            std::snprintf(t, sizeof t, "%d.", e + 1);
            screensprint(SHELL_font_begoth11, 3, 32, y + 3, 2, t);
            std::snprintf(t, sizeof t, "%s, %c", p.name ? p.name : "", p.bytes[DBPLAYER_INITIAL]);
            screensprint(SHELL_font_begoth11, colour, 40, y + 3, 0, screensfit(t, SHELL_font_begoth11, 200));
            const char* teamname = TEAMDB_teamname(team, nullptr, -1);
            screensprint(SHELL_font_begoth11, colour, 330, y + 3, 1, screensfit(teamname, SHELL_font_begoth11, 170));
            if (page == 0) {
                screensprintn(colour, 486, y + 3, st.counter[LEAGUESTAT_GOALS]);
            } else if (page == 1) {
                screensprintn(colour, 486, y + 3, st.counter[LEAGUESTAT_YELLOW]);
                screensprintn(colour, 546, y + 3, st.counter[LEAGUESTAT_SENTOFF]);
            } else {
                screensprintn(colour, 486, y + 3, st.counter[LEAGUESTAT_SUSPENSIONS]);
            }
        }
    }
    screensend(&keep);
}

void SEASON_statsscreen(const LEAGUE* league, const LEAGUESTATS* stats)
{
    if (!league || !stats)
        return;
    SEASON_buildstatindexes(league, stats, &statscreen.statsindex);
    statscreen.statsleague = league;
    statscreen.statsblock = stats;
    screensopen(1001);
    // The pages' own labels: on and back.
    screensbutton(20, 0, SCREENS_NEXTPAGE, -1);
    screensbutton(140, 1, SCREENS_PREVIOUSPAGE, -1);
    screensbutton(500, 2, SCREENS_BACKTEXT, 27);
    screenstableopen(STATS_X, STATS_Y, STATS_W, STATS_HEAD + STATS_STEP * STATS_ROWS + 2);
    int32_t page = 0;
    // Pages 1 and 2 scroll once they hold more rows than show.
    int32_t slider = statscount(1) > STATS_ROWS || statscount(2) > STATS_ROWS;
    if (slider)
        screensaddslider(1, 1, STATS_ROWS, statsscroll);
    auto open = [&](int32_t p) {
        if (slider) {
            // Page 0 holds at most ten rows: no track there.
            FE_removesprite(SCREENS_TABLEITEM + 1);
            if (p > 0 && statscount(p) > STATS_ROWS) {
                if (SHAPE* t = FEART_shapes[42])
                    FE_addshape(SCREENS_TABLEITEM + 1, shapeposx(t), shapeposy(t), t, 0);
                FE_showhotspotgroup(0);
                screensslider.count = statscount(p) - STATS_ROWS + 1;
                screensslider.value = 0;
                FE_setslider(&screensslider, -1, -1);
            } else {
                FE_hidehotspotgroup(0);
            }
        }
        SEASON_drawstatrows(0, p);
    };
    open(page);
    screensshow();
    for (;;) {
        int32_t code = screenspass();
        if (code == 2 || code == 1000)
            break;
        if (code == 0 || code == 1) {
            page = (page + (code == 0 ? 1 : 2)) % 3;
            open(page);
        }
    }
    screensclose();
    screenstableclose();
    SEASON_freestatindexes(&statscreen.statsindex);
    statscreen.statsleague = nullptr;
    statscreen.statsblock = nullptr;
}

namespace {

// ---- Results ----

// The grid keeps to the art's frame (its top edge at y 70-71, the slider's
// track from y 410): the column numbers stand over the edge, the 22 rows
// inside it above the track.
constexpr int32_t RESULTS_X = 20, RESULTS_Y = 56, RESULTS_W = 584, RESULTS_ROWS = 22, RESULTS_STEP = 15,
                  RESULTS_HEAD = 18, RESULTS_COLX = 218, RESULTS_COLW = 38, RESULTS_COLS = 9;
constexpr int32_t RESULTS_FRAMEEDGE = 70, RESULTS_FRAMETOP = 72, RESULTS_FRAMEBOTTOM = 408, RESULTS_NUMBERH = 11;
static_assert(RESULTS_Y + 3 + RESULTS_NUMBERH <= RESULTS_FRAMEEDGE && RESULTS_Y + RESULTS_HEAD >= RESULTS_FRAMETOP &&
              RESULTS_Y + RESULTS_HEAD + RESULTS_STEP * RESULTS_ROWS + 2 <= RESULTS_FRAMEBOTTOM);
// The results screen's state.
struct RESULTSSTATE {
    const LEAGUE* resultsleague = nullptr;
    std::vector<int32_t> resultsmatrix;
    int32_t resultsorder[LEAGUE_MAXTEAMS];
    int32_t resultsfirst = 0;
    int32_t resultsrow = -1, resultscolumn = -1; // the selected cell (team order)
};
RESULTSSTATE results;

int32_t resultsscroll(int32_t value)
{
    SEASON_drawresultgrid(value);
    return 0;
}

} // namespace

void SEASON_drawresultrows()
{
    const LEAGUE* l = results.resultsleague;
    if (!l)
        return;
    int32_t n = l->numteams;
    WINDOW keep;
    if (screensbegin(RESULTS_HEAD, RESULTS_STEP * RESULTS_ROWS, &keep)) {
        for (int32_t r = 0; r < n && r < RESULTS_ROWS; r++) {
            int32_t y = RESULTS_HEAD + RESULTS_STEP * r;
            int32_t h = results.resultsorder[r];
            int32_t colour = r == results.resultsrow ? 1 : LEAGUE_focusindex(l, h) >= 0 ? 2 : 0;
            char t[16];
            std::snprintf(t, sizeof t, "%d.", r + 1);
            screensprint(SHELL_font_begoth9, 3, 26, y + 2, 2, t);
            screensprint(SHELL_font_begoth9, colour, 30, y + 2, 0, screensfit(screensteam(l, h), SHELL_font_begoth9, 180));
        }
    }
    screensend(&keep);
}

void SEASON_drawresultgrid(int32_t first)
{
    const LEAGUE* l = results.resultsleague;
    if (!l)
        return;
    int32_t n = l->numteams;
    if (first > n - RESULTS_COLS)
        first = n - RESULTS_COLS;
    if (first < 0)
        first = 0;
    results.resultsfirst = first;
    WINDOW keep;
    if (screensbegin(0, screenstable.height, &keep)) {
        WINDOW inner = currentwindow;
        window(&keep);
        SEASON_drawresultrows();
        window(&inner);
        setclip(0, 0, screenstable.width, screenstable.height);
        for (int32_t c = 0; c < RESULTS_COLS && first + c < n; c++) {
            int32_t cx = RESULTS_COLX + RESULTS_COLW * c + RESULTS_COLW / 2;
            char t[16];
            std::snprintf(t, sizeof t, "%d", first + c + 1);
            screensprint(SHELL_font_begoth9, first + c == results.resultscolumn ? 1 : 3, cx, 3, 1, t);
        }
        for (int32_t r = 0; r < n && r < RESULTS_ROWS; r++) {
            int32_t y = RESULTS_HEAD + RESULTS_STEP * r;
            int32_t h = results.resultsorder[r];
            for (int32_t c = 0; c < RESULTS_COLS && first + c < n; c++) {
                int32_t a = results.resultsorder[first + c];
                int32_t hg = results.resultsmatrix[size_t(2 * (h * n + a))],
                        ag = results.resultsmatrix[size_t(2 * (h * n + a) + 1)];
                if (hg == -2)
                    continue;
                char t[16];
                if (hg < 0)
                    std::snprintf(t, sizeof t, "----");
                else
                    std::snprintf(t, sizeof t, "%d-%d", hg, ag);
                int32_t selected = r == results.resultsrow && first + c == results.resultscolumn;
                screensprint(SHELL_font_begoth9, selected ? 1 : hg < 0 ? 3 : 0,
                             RESULTS_COLX + RESULTS_COLW * c + RESULTS_COLW / 2, y + 2, 1, t);
            }
        }
        // The selected cell's row and column boxed.
        uint32_t ink = getcolour(0xFFFFD040u);
        if (results.resultsrow >= 0 && results.resultsrow < n) {
            int32_t y = RESULTS_HEAD + RESULTS_STEP * results.resultsrow;
            drawbox(2, y, RESULTS_COLX + RESULTS_COLW * RESULTS_COLS, y + RESULTS_STEP - 1, ink);
        }
        if (results.resultscolumn >= first && results.resultscolumn < first + RESULTS_COLS) {
            int32_t x = RESULTS_COLX + RESULTS_COLW * (results.resultscolumn - first);
            // From under the frame's edge, which the column numbers stand over.
            drawbox(x, RESULTS_FRAMETOP - RESULTS_Y, x + RESULTS_COLW - 1,
                    RESULTS_HEAD + RESULTS_STEP * (n < RESULTS_ROWS ? n : RESULTS_ROWS), ink);
        }
    }
    screensend(&keep);
}

int32_t SEASON_resultscell(int32_t x, int32_t y, int32_t first, int32_t n, int32_t* row, int32_t* column)
{
    int32_t gx = x - RESULTS_X - RESULTS_COLX, gy = y - RESULTS_Y - RESULTS_HEAD;
    if (gx < 0 || gy < 0 || gx >= RESULTS_COLW * RESULTS_COLS || gy >= RESULTS_STEP * RESULTS_ROWS)
        return 0;
    int32_t r = gy / RESULTS_STEP, c = first + gx / RESULTS_COLW;
    if (r >= n || c >= n || first < 0)
        return 0;
    *row = r;
    *column = c;
    return 1;
}

int32_t SEASON_resultsclick(int32_t x, int32_t y)
{
    const LEAGUE* l = results.resultsleague;
    if (!l)
        return 0;
    int32_t r, c;
    if (!SEASON_resultscell(x, y, results.resultsfirst, l->numteams, &r, &c))
        return 0;
    results.resultsrow = r;
    results.resultscolumn = c;
    SEASON_drawresultgrid(results.resultsfirst);
    return 1;
}

void SEASON_resultsscreen(const LEAGUE* league)
{
    if (!league)
        return;
    int32_t n = league->numteams;
    if (n < 0 || n > LEAGUE_MAXTEAMS)
        return;
    results.resultsmatrix.assign(size_t(2 * n * n > 0 ? 2 * n * n : 1), -1);
    SEASON_buildresults(league, results.resultsmatrix.data());
    SEASON_sortteamsbyname(league, results.resultsorder);
    results.resultsleague = league;
    results.resultsfirst = 0;
    results.resultsrow = results.resultscolumn = -1;
    screensopen(851);
    screensbutton(500, 2, SCREENS_BACKTEXT, 27);
    screenstableopen(RESULTS_X, RESULTS_Y, RESULTS_W, RESULTS_HEAD + RESULTS_STEP * RESULTS_ROWS + 2);
    // The grid takes clicks as a button of its own.
    FE_addhotspot(RESULTS_X + RESULTS_COLX, RESULTS_Y + RESULTS_HEAD, RESULTS_COLW * RESULTS_COLS,
                  RESULTS_STEP * RESULTS_ROWS, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 3, 3, -1,
                  nullptr, nullptr, 0, 0, -1, 0);
    if (n > 8)
        screensaddslider(0, n > RESULTS_COLS ? n - RESULTS_COLS + 1 : 1, RESULTS_COLS, resultsscroll);
    SEASON_drawresultgrid(0);
    screensshow();
    for (;;) {
        int32_t code = screenspass();
        if (code == 2 || code == 1000)
            break;
        if (code == 3)
            SEASON_resultsclick(mx, my);
    }
    screensclose();
    screenstableclose();
    results.resultsleague = nullptr;
    results.resultsmatrix.clear();
}

// ---- The hub's calendar, day list and next-match box ----

constexpr int32_t SEASON_CALX = 40, SEASON_CALY = 120;

int32_t SEASON_calendarcells(int32_t month, SEASONCELL* cells)
{
    if (month < 0 || month >= SEASON_MONTHS)
        return 0;
    int32_t lead = SEASON_weekday(month, 1);
    int32_t days = SEASON_daysinmonth(month);
    int32_t count = 0;
    for (int32_t k = 0; k < lead; k++)
        cells[count++] = {SEASONCELL_EMPTY, 0, SEASON_CALX + 20 * (k % 7), SEASON_CALY + 13 * (k / 7)};
    for (int32_t d = 1; d <= days; d++) {
        int32_t k = count;
        int32_t flags = 0;
        if (SEASON_calendar[month][d - 1].count > 0)
            flags |= SEASONCELL_MATCHES;
        if (SEASON_league && SEASON_nextmonth == month && SEASON_nextday == d && SEASON_nextstate() != 2)
            flags |= SEASONCELL_NEXT;
        if (SEASON_selmonth == month && (SEASON_selday < 0 ? -SEASON_selday : SEASON_selday) == d)
            flags |= SEASONCELL_SELECTED;
        cells[count++] = {flags, d, SEASON_CALX + 20 * (k % 7), SEASON_CALY + 13 * (k / 7)};
    }
    cells[count - 1].flags |= SEASONCELL_LAST;
    return count;
}

int32_t SEASON_daycellat(int32_t x, int32_t y)
{
    SEASONCELL cells[SEASON_CELLS];
    int32_t count = SEASON_calendarcells(SEASON_selmonth, cells);
    for (int32_t k = 0; k < count; k++)
        if (x >= cells[k].x && x < cells[k].x + 20 && y >= cells[k].y && y < cells[k].y + 13)
            return cells[k].flags & SEASONCELL_EMPTY ? -1 : cells[k].day;
    return -1;
}

void SEASON_textcolour3() { FEFONT_set_colour(3); }

namespace {

constexpr int32_t SEASON_WEEKDAYS[7] = {634, 1093, 1131, 1067, 412, 874, 1020};
// No flagged match left: none of a human team, or no human team at all.
constexpr int32_t SCREENS_NOMORETEXT = 668, SCREENS_ALLCOMPUTERTEXT = 1082;

// The hub's calendar and day list are drawn into a window each, shown as one
// display item: 42 day cells and eight rows of four columns are far more
// than the display list holds. Each pane's art is drawn first, over the
// background under it.
constexpr int32_t HUBART_CALENDAR = 21, HUBART_DAYLIST = 22, HUBART_DAYROW = 23, HUBART_NEXTBOX = 24,
                  HUBART_MARKTOCOME = 25, HUBART_MARKPLAYED = 26, HUBART_SELECTED = 27;
constexpr int32_t HUBID_MONTH = 120, HUBID_DAYLINE = 128, HUBID_CALENDAR = 129, HUBID_DAYLIST = 130,
                  HUBID_NEXTBOX = 139, HUBID_NEXT = 140; // 140-144: title, day, home, 1112, away
constexpr int32_t DAYLIST_X = 200, DAYLIST_Y = 100, DAYLIST_W = 424, DAYLIST_H = 232, DAYLIST_ROWY = 112,
                  DAYLIST_STEP = 28, DAYLIST_HOMEX = 298, DAYLIST_AWAYX = 504, DAYLIST_NAMEW = 142,
                  DAYLIST_SCOREX = (DAYLIST_HOMEX + DAYLIST_AWAYX) / 2, DAYLIST_MARKX = 208;
constexpr int32_t CALPANE_X = SEASON_CALX - 6, CALPANE_Y = SEASON_CALY - 20, CALPANE_W = 152, CALPANE_H = 104;

struct SEASONPANE {
    WINDOW* window;
    int32_t x, y, width, height, item, art;
};
SEASONPANE seasonpanes[2] = {
    {nullptr, CALPANE_X, CALPANE_Y, CALPANE_W, CALPANE_H, HUBID_CALENDAR, HUBART_CALENDAR},
    {nullptr, DAYLIST_X, DAYLIST_Y, DAYLIST_W, DAYLIST_H, HUBID_DAYLIST, HUBART_DAYLIST},
};

// Into a pane's window (made on first use) with its background and art
// drawn; 0 when there is no window to draw in (no screen).
int32_t panebegin(SEASONPANE& p, WINDOW* keep)
{
    *keep = currentwindow;
    if (!p.window && screenbpp > 0)
        p.window = createwindowadr(p.width, p.height, screenbpp, 0);
    if (!p.window)
        return 0;
    window(p.window);
    resetclip();
    if (SHAPE* bg = FEART_shapes[0])
        movfxya(bg, -p.x, -p.y);
    if (SHAPE* art = FEART_shapes[p.art])
        tmaskfxya(art, shapeposx(art) - p.x, shapeposy(art) - p.y);
    return 1;
}

void paneend(SEASONPANE& p, WINDOW* keep)
{
    window(keep);
    if (!p.window)
        return;
    FE_removesprite(p.item);
    FE_addshape(p.item, p.x, p.y, windowshape(p.window), 0);
    FE_markchanged(p.item, 1);
}

int32_t hubselday() { return SEASON_selday < 0 ? -SEASON_selday : SEASON_selday; }

// The first letter of a text in capitals (Latin-1 letters included).
void capitalfirst(char* text)
{
    if (!text[0])
        return;
    char first[2] = {text[0], 0}, upper[2] = {};
    LANG_upcase(first, upper);
    text[0] = upper[0];
}

} // namespace

void SEASON_dateline(char* out, size_t size, int32_t month, int32_t day)
{
    if (!size)
        return;
    int32_t w = SEASON_weekday(month, day);
    std::snprintf(out, size, "%s  %d  %s", screenslang(SEASON_WEEKDAYS[w >= 0 && w < 7 ? w : 0]), day,
                  screenslang(SEASON_monthname(month)));
    // The weekday starts the line: a capital, as a line begins.
    capitalfirst(out);
}

void SEASON_weekdayhead(int32_t weekday, char out[2])
{
    out[0] = screenslang(SEASON_WEEKDAYS[weekday >= 0 && weekday < 7 ? weekday : 0])[0];
    out[1] = 0;
    capitalfirst(out);
}

int32_t SEASON_nomatchtext(const LEAGUE* league)
{
    for (int32_t slot = 0; league && slot < league->numteams; slot++)
        if (LEAGUE_focusindex(league, slot) >= 0)
            return SCREENS_NOMORETEXT;
    return SCREENS_ALLCOMPUTERTEXT;
}

void SEASON_freehubpanes()
{
    for (SEASONPANE& p : seasonpanes) {
        FE_removesprite(p.item);
        if (p.window)
            removewindow(p.window);
        p.window = nullptr;
    }
}

void SEASON_monthfocus(int32_t code)
{
    if (code == 20)
        return;
    FE_removesprite(HUBID_MONTH);
    char* t = screenstext();
    LANG_textupper(SEASON_monthname(SEASON_selmonth), t);
    FE_addtext(HUBID_MONTH, SEASON_CALX + 70, SEASON_CALY - 38, -1, -1, SHELL_font_begoth13,
               code == 1 || code == 2 ? 1 : 0, t, 1);
}

void SEASON_drawcalendar()
{
    SEASON_monthfocus(0);
    SEASONCELL cells[SEASON_CELLS];
    const int32_t count = SEASON_calendarcells(SEASON_selmonth, cells);
    SEASONPANE& p = seasonpanes[0];
    WINDOW keep;
    if (panebegin(p, &keep)) {
        // The weekdays' first letters over their columns.
        for (int32_t w = 0; w < 7; w++) {
            char head[2];
            SEASON_weekdayhead(w, head);
            screensprint(SHELL_font_begoth9, 3, SEASON_CALX + 20 * w + 10 - p.x, 4, 1, head);
        }
        for (int32_t k = 0; k < count; k++) {
            const SEASONCELL& c = cells[k];
            if (c.flags & SEASONCELL_EMPTY)
                continue;
            const int32_t colour = c.flags & SEASONCELL_SELECTED ? 1
                                   : c.flags & SEASONCELL_NEXT   ? 2
                                   : c.flags & SEASONCELL_MATCHES ? 3
                                                                  : 6;
            char t[4];
            std::snprintf(t, sizeof t, "%d", c.day);
            screensprint(SHELL_font_begoth9, colour, c.x + 10 - p.x, c.y + 2 - p.y, 1, t);
            if (c.flags & SEASONCELL_SELECTED) {
                if (SHAPE* box = FEART_shapes[HUBART_SELECTED])
                    tmaskfxya(box, c.x - p.x, c.y - p.y);
                else
                    drawbox(c.x - p.x, c.y - p.y, c.x - p.x + 19, c.y - p.y + 12, getcolour(0xFFFFD040u));
            }
        }
    }
    paneend(p, &keep);
    char* line = screenstext();
    SEASON_dateline(line, 96, SEASON_selmonth, hubselday());
    FE_removesprite(HUBID_DAYLINE);
    FE_addtext(HUBID_DAYLINE, SEASON_CALX + 70, CALPANE_Y + CALPANE_H + 6, -1, -1, SHELL_font_begoth11, 1, line, 1);
}

void SEASON_drawdaylist()
{
    const LEAGUE* l = SEASON_league;
    const int32_t day = hubselday();
    const SEASONDAY* cell = nullptr;
    if (l && SEASON_selmonth >= 0 && SEASON_selmonth < SEASON_MONTHS && day >= 1 && day <= SEASON_DAYS)
        cell = &SEASON_calendar[SEASON_selmonth][day - 1];
    SEASONPANE& p = seasonpanes[1];
    WINDOW keep;
    if (panebegin(p, &keep)) {
        for (int32_t row = 0; row < 8; row++) {
            const int32_t y = DAYLIST_ROWY + DAYLIST_STEP * row - p.y;
            if (SHAPE* band = FEART_shapes[HUBART_DAYROW])
                movfxya(band, shapeposx(band) - p.x, y - 4);
            if (!cell || row >= cell->count)
                continue;
            const int32_t m = cell->first + row;
            if (m < 0 || m >= l->nummatches)
                continue;
            int32_t h, a, hg, ag;
            SEASON_matchinfo(l, m, &h, &a, &hg, &ag, 0);
            const bool played = hg >= 0;
            const int32_t side[2] = {h, a}, centre[2] = {DAYLIST_HOMEX, DAYLIST_AWAYX};
            for (int32_t k = 0; k < 2; k++) {
                const int32_t colour = LEAGUE_focusindex(l, side[k]) >= 0 ? 1 : played ? 5 : 0;
                screensprint(SHELL_font_begoth11, colour, centre[k] - p.x, y, 1,
                             screensfit(screensteam(l, side[k]), SHELL_font_begoth11, DAYLIST_NAMEW));
            }
            char score[16];
            if (played)
                std::snprintf(score, sizeof score, "%d - %d", hg, ag);
            else
                std::snprintf(score, sizeof score, "---");
            screensprint(SHELL_font_begoth11, played ? 5 : 0, DAYLIST_SCOREX - p.x, y, 1, score);
            if (LEAGUE_playlist && LEAGUE_playlist[m] == 1)
                if (SHAPE* mark = FEART_shapes[played ? HUBART_MARKPLAYED : HUBART_MARKTOCOME])
                    tmaskfxya(mark, DAYLIST_MARKX - p.x, y - 1);
        }
    }
    paneend(p, &keep);
}

void SEASON_drawplaymarks() { SEASON_drawdaylist(); }

void SEASON_drawnextmatch()
{
    LEAGUE* l = SEASON_league;
    for (int32_t id = HUBID_NEXTBOX; id < HUBID_NEXT + 5; id++)
        FE_removesprite(id);
    if (SHAPE* box = FEART_shapes[HUBART_NEXTBOX])
        FE_addshape(HUBID_NEXTBOX, shapeposx(box), shapeposy(box), box, 0);
    const int32_t boxy = 336;
    FE_addtext(HUBID_NEXT, 32, boxy + 6, -1, -1, SHELL_font_begoth11, 3, screenslang(1078), 0);
    if (!l)
        return;
    SEASON_findnextplay();
    const int32_t state = SEASON_nextstate();
    if (state != 0) {
        FE_addtext(HUBID_NEXT + 1, DAYLIST_SCOREX, boxy + 24, -1, -1, SHELL_font_begoth11, 0,
                   screenslang(state == 2 ? 910 : SEASON_nomatchtext(l)), 1);
        return;
    }
    int32_t m = -1;
    for (int32_t k = l->current + 1; k < l->nummatches && m < 0; k++)
        if (LEAGUE_playlist[k])
            m = k;
    int32_t h = -1, a = -1, hg, ag;
    if (m >= 0)
        SEASON_matchinfo(l, m, &h, &a, &hg, &ag, 0);
    char* date = screenstext();
    SEASON_dateline(date, 96, SEASON_nextmonth, SEASON_nextday);
    FE_addtext(HUBID_NEXT + 1, 32, boxy + 24, -1, -1, SHELL_font_begoth11, 0, date, 0);
    // The teams under the day list's columns, human teams in their colour.
    const int32_t side[2] = {h, a}, centre[2] = {DAYLIST_HOMEX, DAYLIST_AWAYX};
    for (int32_t k = 0; k < 2; k++)
        FE_addtext(HUBID_NEXT + 2 + 2 * k, centre[k], boxy + 24, -1, -1, SHELL_font_begoth11,
                   side[k] >= 0 && LEAGUE_focusindex(l, side[k]) >= 0 ? 1 : 0,
                   screensfit(screensteam(l, side[k]), SHELL_font_begoth11, DAYLIST_NAMEW), 1);
    FE_addtext(HUBID_NEXT + 3, DAYLIST_SCOREX, boxy + 24, -1, -1, SHELL_font_begoth11, 5, screenslang(1112), 1);
}

void SEASON_showhubart(const char* inversetable)
{
    pageflip();
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    FEDRAW_loadinversetable(inversetable);
    SEASON_popupshapes();
    FEFONT_init_ctables();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    FE_resethotspots(0x80, 0x81, 6);
}

void SEASON_popupshapes()
{
    // The question pop-up's buttons come from the art now loaded: the last
    // screen's shapes are gone with its art.
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
    FEDRAW_initpopupcolours(44, 85, 44, 16, 44);
}

void SEASON_resetscreens()
{
    SEASON_standings = nullptr;
    SEASON_standingcount = 0;
    SEASON_standingsleague = nullptr;
    SEASON_standingsgroupmode = 0;
    SEASON_standingstop = 0;
    texts = {};
    screenstable = {};
    screensslider = {};
    std::fill(std::begin(screenssliderparts), std::end(screenssliderparts), nullptr);
    standingsview = 0;
    statscreen = {};
    results = {};
    // The panes' windows are made again on first use.
    for (SEASONPANE& p : seasonpanes)
        p.window = nullptr;
}

} // namespace kova
