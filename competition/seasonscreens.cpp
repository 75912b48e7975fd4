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
#include "game/audio/music.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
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
char screenstexts[SCREENS_TEXTS][96];
int32_t screensnexttext = 0;

char* screenstext()
{
    char* t = screenstexts[screensnexttext];
    screensnexttext = (screensnexttext + 1) % SCREENS_TEXTS;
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

void screensshow()
{
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FE_movesprites();
    FE_drawsprites();
    FEDRAW_fadein();
    zonereset();
    readmouse();
}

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
        if (OVERLAY_ask(screenslang(811), 1, 1) == 1) {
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

void screensline(int32_t id, int32_t x, int32_t y, int32_t colour, const char* text)
{
    FE_removesprite(id);
    FE_addtext(id, x, y, -1, -1, SHELL_font_begoth11, colour, text, 0);
}

void screensdrawstandings(const LEAGUE* l, int32_t view, int32_t groupmode)
{
    static constexpr int32_t heads[7] = {728, 1117, 269, 544, 381, 67, 800};
    char* head = screenstext();
    if (view == 3)
        std::snprintf(head, 96, "%s   %s %s %s", screenslang(groupmode ? 471 : 1041), screenslang(1117),
                      screenslang(269), screenslang(544));
    else
        std::snprintf(head, 96, "%s   %s %s %s %s %s %s %s", screenslang(groupmode ? 471 : 1041), screenslang(heads[0]),
                      screenslang(heads[1]), screenslang(heads[2]), screenslang(heads[3]), screenslang(heads[4]),
                      screenslang(heads[5]), screenslang(heads[6]));
    screensline(SCREENS_ITEMS, 40, 80, 3, head);
    int32_t lastgroup = -1;
    for (int32_t k = 0; k < 16; k++) {
        int32_t i = SEASON_standingstop + k;
        if (i >= SEASON_standingcount) {
            FE_removesprite(SCREENS_ITEMS + 1 + k);
            continue;
        }
        const STANDINGROW& r = SEASON_standings[i];
        char* t = screenstext();
        char lead[16];
        if (groupmode) {
            std::snprintf(lead, sizeof lead, "%c", r.group != lastgroup ? 'A' + r.group : ' ');
            lastgroup = r.group;
        } else {
            std::snprintf(lead, sizeof lead, "%d.", i + 1);
        }
        const STANDINGBLOCK& b = view == 1 ? r.home : view == 2 ? r.away : r.overall;
        if (view == 3)
            std::snprintf(t, 96, "%-4s %-24.24s %3d %3d %3d", lead, r.name, r.runwon, r.rundrawn, r.runlost);
        else
            std::snprintf(t, 96, "%-4s %-24.24s %3d %3d %3d %3d %3d %3d %4d", lead, r.name, b.played, b.won, b.drawn,
                          b.lost, b.goalsfor, b.goalsagainst,
                          l->winpoints * b.won + l->drawpoints * b.drawn + l->losspoints * b.lost);
        screensline(SCREENS_ITEMS + 1 + k, 40, 100 + 18 * k, r.human ? (groupmode ? 2 : 1) : 0, t);
    }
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
    screensbutton(500, 4, 746, 27);
    int32_t view = 0;
    screensdrawstandings(league, view, groupmode);
    screensshow();
    for (;;) {
        int32_t code = screenspass();
        if (code == 4 || code == 1000)
            break;
        if (code >= 0 && code <= 3) {
            view = code;
            screensdrawstandings(league, view, groupmode);
        }
    }
    screensclose();
    SEASON_freestandings();
}

} // namespace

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

void SEASON_statsscreen(const LEAGUE* league, const LEAGUESTATS* stats)
{
    if (!league || !stats)
        return;
    SEASONSTATINDEX index;
    SEASON_buildstatindexes(league, stats, &index);
    screensopen(1001);
    screensbutton(20, 0, 1077, -1);
    screensbutton(140, 1, 1077, -1);
    screensbutton(500, 2, 746, 27);
    int32_t page = 0;
    auto draw = [&] {
        static constexpr int32_t titles[3] = {553, 403, 1026};
        screensline(SCREENS_ITEMS, 40, 70, 3, screenslang(titles[page]));
        const int32_t* list = page == 0 ? index.scorers : page == 1 ? index.cards : index.suspensions;
        int32_t count = page == 0 ? index.numscorers : page == 1 ? index.numcards : index.numsuspensions;
        for (int32_t k = 0; k < 14; k++) {
            if (k >= count) {
                FE_removesprite(SCREENS_ITEMS + 1 + k);
                continue;
            }
            int32_t r = list[k], team = 0, player = 0;
            LEAGUE_statplayer(league, r, &team, &player);
            DBPLAYER p{};
            TEAMDB_getplayer(player, &p);
            const LEAGUESTATS& st = stats[r];
            char* t = screenstext();
            const char* teamname = TEAMDB_teamname(team, nullptr, -1);
            if (page == 0)
                std::snprintf(t, 96, "%d. %s, %c   %s   %d", k + 1, p.name ? p.name : "", p.bytes[DBPLAYER_INITIAL],
                              teamname ? teamname : "", st.counter[LEAGUESTAT_GOALS]);
            else if (page == 1)
                std::snprintf(t, 96, "%d. %s, %c   %s   %d  %d", k + 1, p.name ? p.name : "",
                              p.bytes[DBPLAYER_INITIAL], teamname ? teamname : "", st.counter[LEAGUESTAT_YELLOW],
                              st.counter[LEAGUESTAT_SENTOFF]);
            else
                std::snprintf(t, 96, "%d. %s, %c   %s   %d", k + 1, p.name ? p.name : "", p.bytes[DBPLAYER_INITIAL],
                              teamname ? teamname : "", st.counter[LEAGUESTAT_SUSPENSIONS]);
            screensline(SCREENS_ITEMS + 1 + k, 40, 96 + 20 * k, LEAGUE_focusindex(league, r / 16) >= 0 ? 1 : 0, t);
        }
    };
    draw();
    screensshow();
    for (;;) {
        int32_t code = screenspass();
        if (code == 2 || code == 1000)
            break;
        if (code == 0 || code == 1) {
            page = (page + (code == 0 ? 1 : 2)) % 3;
            draw();
        }
    }
    screensclose();
    SEASON_freestatindexes(&index);
}

void SEASON_resultsscreen(const LEAGUE* league)
{
    if (!league)
        return;
    int32_t n = league->numteams;
    std::vector<int32_t> matrix(size_t(2 * n * n > 0 ? 2 * n * n : 1));
    SEASON_buildresults(league, matrix.data());
    int32_t order[LEAGUE_MAXTEAMS];
    SEASON_sortteamsbyname(league, order);
    screensopen(851);
    screensbutton(20, 0, 1077, -1);
    screensbutton(140, 1, 1077, -1);
    screensbutton(500, 2, 746, 27);
    int32_t first = 0;
    auto draw = [&] {
        char* head = screenstext();
        int32_t used = std::snprintf(head, 96, "%-20s", "");
        for (int32_t c = first; c < first + 9 && c < n && used < 90; c++)
            used += std::snprintf(head + used, size_t(96 - used), "%5d", c + 1);
        screensline(SCREENS_ITEMS, 40, 70, 3, head);
        for (int32_t r = 0; r < n && r < 22; r++) {
            char* t = screenstext();
            int32_t h = order[r];
            int32_t len = std::snprintf(t, 96, "%2d. %-16.16s", r + 1, screensteam(league, h));
            for (int32_t c = first; c < first + 9 && c < n && len < 88; c++) {
                int32_t a = order[c];
                int32_t hg = matrix[size_t(2 * (h * n + a))], ag = matrix[size_t(2 * (h * n + a) + 1)];
                if (hg == -2)
                    len += std::snprintf(t + len, size_t(96 - len), "     ");
                else if (hg < 0)
                    len += std::snprintf(t + len, size_t(96 - len), " ----");
                else
                    len += std::snprintf(t + len, size_t(96 - len), " %d-%d", hg, ag);
            }
            screensline(SCREENS_ITEMS + 1 + r, 40, 88 + 15 * r, LEAGUE_focusindex(league, h) >= 0 ? 1 : 0, t);
        }
    };
    draw();
    screensshow();
    for (;;) {
        int32_t code = screenspass();
        if (code == 2 || code == 1000)
            break;
        if (code == 0 && first + 9 < n) {
            first++;
            draw();
        } else if (code == 1 && first > 0) {
            first--;
            draw();
        }
    }
    screensclose();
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

void SEASON_monthfocus(int32_t code)
{
    if (code == 20)
        return;
    FE_removesprite(120);
    char* t = screenstext();
    LANG_textupper(SEASON_monthname(SEASON_selmonth), t);
    FE_addtext(120, SEASON_CALX + 70, SEASON_CALY - 34, -1, -1, SHELL_font_begoth13, code == 1 || code == 2 ? 1 : 0, t,
               1);
}

void SEASON_drawcalendar()
{
    SEASON_monthfocus(0);
    char* head = screenstext();
    int32_t used = 0;
    for (int32_t w = 0; w < 7; w++) {
        static constexpr int32_t weekdays[7] = {634, 1093, 1131, 1067, 412, 874, 1020};
        const char* name = screenslang(weekdays[w]);
        used += std::snprintf(head + used, size_t(96 - used), "%c    ", name[0] ? name[0] : ' ');
    }
    FE_removesprite(121);
    FE_addtext(121, SEASON_CALX, SEASON_CALY - 16, -1, -1, SHELL_font_begoth9, 3, head, 0);
    SEASONCELL cells[SEASON_CELLS];
    int32_t count = SEASON_calendarcells(SEASON_selmonth, cells);
    // One item a week row; the day numbers in their columns.
    for (int32_t row = 0; row < 6; row++) {
        FE_removesprite(122 + row);
        char* t = screenstext();
        int32_t len = 0, any = 0;
        for (int32_t k = row * 7; k < row * 7 + 7 && k < count; k++) {
            const SEASONCELL& c = cells[k];
            if (c.flags & SEASONCELL_EMPTY)
                len += std::snprintf(t + len, size_t(96 - len), "     ");
            else if (c.flags & SEASONCELL_SELECTED)
                len += std::snprintf(t + len, size_t(96 - len), "[%2d]", c.day), any = 1;
            else if (c.flags & (SEASONCELL_NEXT | SEASONCELL_MATCHES))
                len += std::snprintf(t + len, size_t(96 - len), "*%2d ", c.day), any = 1;
            else
                len += std::snprintf(t + len, size_t(96 - len), " %2d  ", c.day), any = 1;
        }
        if (any)
            FE_addtext(122 + row, SEASON_CALX, SEASON_CALY + 13 * row, -1, -1, SHELL_font_begoth9, 6, t, 0);
    }
    int32_t day = SEASON_selday < 0 ? -SEASON_selday : SEASON_selday;
    static constexpr int32_t weekdays[7] = {634, 1093, 1131, 1067, 412, 874, 1020};
    char* line = screenstext();
    std::snprintf(line, 96, "%s  %d  %s", screenslang(weekdays[SEASON_weekday(SEASON_selmonth, day)]), day,
                  screenslang(SEASON_monthname(SEASON_selmonth)));
    FE_removesprite(128);
    FE_addtext(128, SEASON_CALX, SEASON_CALY + 84, -1, -1, SHELL_font_begoth11, 1, line, 0);
}

void SEASON_drawdaylist()
{
    const LEAGUE* l = SEASON_league;
    int32_t day = SEASON_selday < 0 ? -SEASON_selday : SEASON_selday;
    const SEASONDAY* cell = nullptr;
    if (l && SEASON_selmonth >= 0 && SEASON_selmonth < SEASON_MONTHS && day >= 1 && day <= SEASON_DAYS)
        cell = &SEASON_calendar[SEASON_selmonth][day - 1];
    for (int32_t row = 0; row < 8; row++) {
        FE_removesprite(130 + row);
        if (!cell || row >= cell->count)
            continue;
        int32_t m = cell->first + row;
        if (m < 0 || m >= l->nummatches)
            continue;
        int32_t h, a, hg, ag;
        SEASON_matchinfo(l, m, &h, &a, &hg, &ag, 0);
        char* t = screenstext();
        const char* mark = LEAGUE_playlist && LEAGUE_playlist[m] ? (hg >= 0 ? "+ " : "> ") : "  ";
        if (hg >= 0)
            std::snprintf(t, 96, "%s%-18.18s %d - %d  %s", mark, screensteam(l, h), hg, ag, screensteam(l, a));
        else
            std::snprintf(t, 96, "%s%-18.18s  ---  %s", mark, screensteam(l, h), screensteam(l, a));
        int32_t human = LEAGUE_focusindex(l, h) >= 0 || LEAGUE_focusindex(l, a) >= 0;
        FE_addtext(130 + row, 226, 112 + 28 * row, -1, -1, SHELL_font_begoth11, human ? 1 : hg >= 0 ? 5 : 0, t, 0);
    }
}

void SEASON_drawplaymarks() { SEASON_drawdaylist(); }

void SEASON_drawnextmatch()
{
    LEAGUE* l = SEASON_league;
    FE_removesprite(140);
    FE_removesprite(141);
    FE_addtext(140, 226, 350, -1, -1, SHELL_font_begoth11, 3, screenslang(1078), 0);
    if (!l)
        return;
    SEASON_findnextplay();
    int32_t state = SEASON_nextstate();
    char* t = screenstext();
    if (state == 2) {
        std::snprintf(t, 96, "%s", screenslang(910));
    } else if (state == 1) {
        std::snprintf(t, 96, "%s", screenslang(668));
    } else {
        int32_t m = -1;
        for (int32_t k = l->current + 1; k < l->nummatches && m < 0; k++)
            if (LEAGUE_playlist[k])
                m = k;
        int32_t h = -1, a = -1, hg, ag;
        if (m >= 0)
            SEASON_matchinfo(l, m, &h, &a, &hg, &ag, 0);
        static constexpr int32_t weekdays[7] = {634, 1093, 1131, 1067, 412, 874, 1020};
        std::snprintf(t, 96, "%s  %d  %s:  %s %s %s",
                      screenslang(weekdays[SEASON_weekday(SEASON_nextmonth, SEASON_nextday)]), SEASON_nextday,
                      screenslang(SEASON_monthname(SEASON_nextmonth)), screensteam(l, h), screenslang(1112),
                      screensteam(l, a));
    }
    FE_addtext(141, 226, 368, -1, -1, SHELL_font_begoth11, 1, t, 0);
}

void SEASON_showhubart(const char* inversetable)
{
    pageflip();
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    FEDRAW_loadinversetable(inversetable);
    FEFONT_init_ctables();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    FE_resethotspots(0x80, 0x81, 6);
}

} // namespace kova
