/*
 * Runs the screen on which players are traded between two teams, one list above the other. Entry
 * takes a snapshot of the trade list and the set names, then a loop turns each button press into a
 * number that TRADESCREEN_code acts on and redraw turns into fresh labels and lists. The rules
 * work on the shared tradescreen state alone, while st holds buttons, sliders and what has been
 * drawn, so the same codes can also come from a script with no screen up. Slider and row-edge
 * callbacks bypass the codes and scroll a list directly. Cancelling puts back the trades as they
 * were at entry.
 */
#include "frontend/tradescreen.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/custom.h"
#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "frontend/tradesets.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "session/menu.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {

// Each side's league is a position in leagues[], and leagues[] in turn holds the team database's
// league index. Pass it through leagues[] before calling TEAMDB functions that want a league.
TRADESCREENSTATE tradescreen;

namespace {

// A list shows 8 rows of a 16-man squad, so top can run from 0 to 8 and focus from 0 to 7. The
// player under the focus is top + focus.
constexpr int32_t ROWS = 8;
constexpr int32_t SQUAD = 16;
constexpr int32_t QUITTEXT = 811;
constexpr int32_t DISCARDTEXT = 308;

constexpr int32_t KEEPERTEXT = 465;
constexpr int32_t LOADFAILTEXT = 586;
constexpr int32_t TRADEART = 26;
constexpr int32_t ID_FOREGROUND = 105, ID_NAME = 106, ID_HEADINGS = 50, ID_LIST[2] = {250, 251};
constexpr int32_t LISTY[2] = {138, 290};
// Compared against differences of the ticks counter in runscreen, where a step must be more than
// this many ticks after the last one.
constexpr int32_t COLUMNTICKS = 25;
// The attribute columns: their names and the attribute each shows.
constexpr int32_t TRADESCREEN_columntexts[16] = {991, 95, 147, 789, 86, 96, 830, 155,
                                                 485, 971, 996, 729, 83, 396, 130, 825};

// The module's state; the reset puts it back as a whole.
struct TRADESCREENMODSTATE {
    int32_t screenup = 0;
    FESLIDER slider[2];
    // The index equals the button's code minus 37: code 42, next league on the bottom side, sits
    // in selectors[5]. Labels and handlers both rely on this order.
    int32_t selectors[8]; // top league prev/next, top team prev/next, then the bottom side
    int32_t columnbutton[2];
    int32_t rowbutton[2][ROWS];
    // The top + focus last drawn for each side, or -1 when nothing has been drawn yet.
    // TRADESCREEN_drawlist compares against it to decide on the focus sound.
    int32_t drawnfocus[2] = {-1, -1};
    char leaguelabel[2][TEAMDB_NAMESIZE];
    char teamlabel[2][TEAMDB_NAMESIZE];
    // The list as it was at entry, packed: what a cancel falls back on when the
    // backup file could not be written or read back.
    std::vector<TRADEREC> entrycopy;
    bool backupwritten = false;
};
TRADESCREENMODSTATE st;

// Returns 0 for a league position outside the list, so callers can treat a bad league and an empty
// one alike.
int32_t leaguesize(int32_t side)
{
    const TRADESIDE& s = tradescreen.side[side];
    if (s.league < 0 || s.league >= tradescreen.leaguecount)
        return 0;
    return TEAMDB_leaguesize(tradescreen.leagues[s.league]);
}

bool sameteam()
{
    const TRADESIDE& a = tradescreen.side[0];
    const TRADESIDE& b = tradescreen.side[1];
    return a.league == b.league && a.team == b.team;
}

// A team step within the league, wrapping; an empty league stays on 0.
void stepteam(int32_t side, int32_t direction)
{
    int32_t n = leaguesize(side);
    TRADESIDE& s = tradescreen.side[side];
    if (n <= 0) {
        s.team = 0;
        return;
    }
    // The remainder of a negative number is negative in C++, hence the added n. From team 0 of 20,
    // a step of -1 gives -1, then 19, then 19 after the second remainder.
    s.team = ((s.team + direction) % n + n) % n;
}

void stepleague(int32_t side, int32_t direction)
{
    int32_t n = tradescreen.leaguecount;
    TRADESIDE& s = tradescreen.side[side];
    if (n <= 0)
        return;
    // Teams are numbered within their league, so the old number means nothing in the new one and
    // goes back to 0. If the other side already shows that team, this side moves on to team 1,
    // provided the league has more than one.
    s.league = ((s.league + direction) % n + n) % n;
    s.team = 0;
    if (sameteam())
        stepteam(side, 1);
}

// Position 0 marks a keeper. A player that cannot be looked up counts as not a keeper.
bool iskeeper(int32_t player)
{
    DBPLAYER p;
    return TEAMDB_getplayer(player, &p) >= 0 && p.bytes[DBPLAYER_POSITION] == 0;
}

void resetlist(int32_t side)
{
    tradescreen.side[side].top = 0;
    tradescreen.side[side].focus = 0;
}

} // namespace

// With code null the screen runs interactively; with it set, TRADESCREEN_run takes its codes from
// there. A set ask answers the questions put through askplayer, whether or not the screen is up.
TRADESCREENINPUT TRADESCREEN_input = {nullptr, nullptr};

namespace {

// A question of the screen: without the screen up (and no scripted answer)
// there is nobody to ask, and the answer is yes.
int32_t askplayer(int32_t text)
{
    if (TRADESCREEN_input.ask)
        return TRADESCREEN_input.ask(text);
    return st.screenup ? OVERLAY_asktext(text, 1, 1) : 1;
}

} // namespace

// Gives the database team for a side, or -1 when the league position is out of range or the league
// has no such team. An empty league lands here too, because its size is 0 and team 0 is not below
// it.
int32_t TRADESCREEN_sideteam(int32_t side)
{
    const TRADESIDE& s = tradescreen.side[side];
    if (s.league < 0 || s.league >= tradescreen.leaguecount || s.team >= leaguesize(side))
        return -1;
    return TEAMDB_leagueteam(tradescreen.leagues[s.league], s.team);
}

int32_t TRADESCREEN_sideplayer(int32_t side)
{
    int32_t team = TRADESCREEN_sideteam(side);
    const TRADESIDE& s = tradescreen.side[side];
    return team < 0 ? -1 : TEAMDB_teamplayerindex(team, s.top + s.focus);
}

// Prepares everything the codes work on, with or without a screen. The snapshot is taken before
// any code can change a trade, because TRADESCREEN_cancel depends on it.
void TRADESCREEN_enter(int32_t mode)
{
    TRADESCREENSTATE& t = tradescreen;
    std::memset(&t, 0, sizeof t);
    t.mode = mode;
    t.competition = TRADESCREEN_competition;
    std::snprintf(t.name, sizeof t.name, "%s", TRADESET_name);
    t.startup = TRADESET_startup;
    t.current = TRADESET_current;
    TRADEREC* list = nullptr;
    int32_t n = TRADE_getpacked(&list);
    // The packed list is copied into the module's own vector, so later changes to the live list
    // leave it alone. No list, or a count of 0, gives an empty vector, which cancel reads as
    // having no trades to put back.
    st.entrycopy.assign(list && n > 0 ? list : nullptr, list && n > 0 ? list + n : nullptr);
    st.backupwritten = TRADE_save(TRADESCREEN_BACKUP, TRADESET_name) == 0;

    // Two league ids are left out, so positions in leagues[] can differ from the database index l.
    // The loop also stops once leagues[] is full.
    for (int32_t l = 0; l < TEAMDB_leaguecount() && t.leaguecount < TRADESCREEN_MAXLEAGUES; l++) {
        int32_t id = TEAMDB_leagueid(l);
        if (id != 45 && id != 64)
            t.leagues[t.leaguecount++] = l;
    }
    t.side[0].league = 0;
    t.side[1].league = t.leaguecount > 1 ? 1 : 0;
    // When the competition is among the listed leagues, both sides open on it, the bottom one on
    // the second team so that the two differ. Otherwise the defaults stay: the first league above,
    // the second below.
    for (int32_t i = 0; i < t.leaguecount; i++) {
        if (t.competition >= 0 && t.leagues[i] == t.competition) {
            t.side[0].league = t.side[1].league = i;
            t.side[1].team = leaguesize(1) > 1 ? 1 : 0;
        }
    }
}

// Trades the two focused players. Returns 0 when the trade was added, 1 when there is nothing to
// trade (an empty slot, or the same player on both sides), -1 for a keeper against an outfield
// player and -2 when TRADE_add refuses. Only success sets changed, which is what makes leaving or
// loading ask questions.
int32_t TRADESCREEN_swap()
{
    int32_t a = TRADESCREEN_sideplayer(0), b = TRADESCREEN_sideplayer(1);
    if (a < 0 || b < 0 || a == b)
        return 1;
    // Keeper for keeper and outfield for outfield both pass; only a mix is refused. The message is
    // merely flagged here, so this code needs no screen; runscreen shows it on its next pass.
    if (iskeeper(a) != iskeeper(b)) {
        tradescreen.keepermessage = 1;
        return -1;
    }
    if (TRADE_add(a, TRADESCREEN_sideteam(0), b, TRADESCREEN_sideteam(1)) != 0)
        return -2;
    tradescreen.changed = 1;
    return 0;
}

void TRADESCREEN_cancel()
{
    TRADESET_startup = tradescreen.startup;
    TRADESET_current = tradescreen.current;
    // Zero-filled and one byte longer than a title, so a title that fills all TRADE_TITLESIZE
    // bytes still ends in a zero.
    char title[TRADE_TITLESIZE + 1] = {};
    if (st.backupwritten && TRADE_load(TRADESCREEN_BACKUP, title) == 0) {
        std::snprintf(TRADESET_name, sizeof TRADESET_name, "%s", title);
        return;
    }
    // No trustworthy backup on disk: the copy taken at entry.
    if (st.entrycopy.empty())
        TRADE_init();
    else
        TRADE_set(int32_t(st.entrycopy.size()), st.entrycopy.data());
    std::snprintf(TRADESET_name, sizeof TRADESET_name, "%s", tradescreen.name);
}

// Brings the list to an item, clamped to 0 to 15. An item already in view only moves the focus;
// one outside moves the window and tries to keep the focus on its row. From top 0 and focus 7,
// item 8 gives top 1 with the focus still 7.
void TRADESCREEN_scroll(int32_t side, int32_t item)
{
    TRADESIDE& s = tradescreen.side[side];
    item = item < 0 ? 0 : item >= SQUAD ? SQUAD - 1 : item;
    if (item < s.top) {
        // Keeping the focus row here would make top negative, so the window goes to the start
        // instead. From top 5 and focus 3, item 2 gives top 0 and focus 2, while item 4 gives top
        // 1 and focus 3.
        if (item < s.focus) {
            s.focus = item;
            s.top = 0;
        } else {
            s.top = item - s.focus;
        }
    } else if (item >= s.top + ROWS) {
        s.top = item - s.focus;
    } else {
        s.focus = item - s.top;
    }
    // The window may not run past the squad. From top 0 and focus 3, item 15 first gives top 12;
    // this turns it into top 8 and focus 7, which is item 15 again.
    if (s.top + ROWS > SQUAD) {
        s.focus = ROWS - 1;
        s.top = SQUAD - ROWS;
    }
}

// Acts on one code and returns nonzero when the screen should close. It changes state only;
// drawing the result is left to redraw.
int32_t TRADESCREEN_code(int32_t code)
{
    TRADESCREENSTATE& t = tradescreen;
    if (code == -10) {
        if (askplayer(QUITTEXT) == 1) {
            SHELL_quitrequest = 1;
            return 1;
        }
        return 0;
    }
    switch (code) {
    case 32: // done
        if (!t.changed || t.mode == 1)
            return 1;
        return TRADESET_dialog(0) == 0 ? 1 : 0;
    case 29: // load a set
        if (t.mode == 1)
            return 0;
        // Answering no leaves changed set, so the test below skips the dialog and the current
        // trades stay.
        if (t.changed && askplayer(DISCARDTEXT) == 1)
            t.changed = 0;
        if (!t.changed) {
            int32_t r = TRADESET_dialog(1);
            t.loadresult = r;
            // Both sides start again from their opening leagues, but each keeps the attribute
            // column the player had chosen.
            if (r == -1 || r == 0) {
                t.side[0] = {0, 0, 0, 0, t.side[0].column};
                t.side[1] = {t.leaguecount > 1 ? 1 : 0, 0, 0, 0, t.side[1].column};
            }
        }
        return 0;
    case 33: // cancel
        if (t.changed && askplayer(DISCARDTEXT) != 1)
            return 0;
        TRADESCREEN_cancel();
        return 1;
    case 30:
        if (t.mode != 1)
            TRADESET_startup = TRADESET_current;
        return 0;
    case 35:
    case 36:
        t.side[code - 35].column = (t.side[code - 35].column + 1) % 16;
        return 0;
    case 31:
        TRADESCREEN_swap();
        return 0;
    default:
        break;
    }
    if (code >= 45 && code <= 60) {
        int32_t side = code >= 53;
        // Codes 45 to 52 are the top rows and 53 to 60 the bottom ones, so code 56 is row 3 of the
        // bottom list. The row is in view by definition, so the scroll call only moves the focus.
        int32_t row = code - (side ? 53 : 45);
        TRADESCREEN_scroll(side, t.side[side].top + row);
        return 0;
    }
    if (code >= 37 && code <= 44) {
        int32_t k = code - 37; // top league, top team, bottom league, bottom team; each previous, next
        // Code 42 gives k = 5: side 1, direction 1, and (5 / 2) % 2 = 0, so the bottom league
        // steps forward.
        int32_t side = k / 4;
        int32_t direction = k % 2 ? 1 : -1;
        if ((k / 2) % 2 == 0) {
            stepleague(side, direction);
        } else {
            stepteam(side, direction);
            // A second step in the same direction skips the team shown on the other side.
            if (sameteam())
                stepteam(side, direction);
        }
        resetlist(side);
    }
    return 0;
}

namespace {

int32_t sideleagueindex(int32_t side)
{
    const TRADESIDE& s = tradescreen.side[side];
    return s.league >= 0 && s.league < tradescreen.leaguecount ? tradescreen.leagues[s.league] : -1;
}

SHAPE* art(int32_t slot) { return FEART_shapes[slot]; }

int32_t namewidth() { return art(61) ? shapewidth(art(61)) : 150; }

} // namespace

void TRADESCREEN_drawlist(int32_t side)
{
    if (!st.screenup)
        return;
    const TRADESIDE& s = tradescreen.side[side];
    // The sound plays only when the focused item moved since the last draw. The -1 set by
    // buildscreen keeps the first draw silent.
    if (st.drawnfocus[side] != s.top + s.focus && st.drawnfocus[side] >= 0)
        AUDIO_playsfx(SFX_FOCUS);
    st.drawnfocus[side] = s.top + s.focus;
    FE_restoresprite(ID_LIST[side]);
    const int32_t league = sideleagueindex(side);
    const int32_t team = TRADESCREEN_sideteam(side);
    SHAPE* column = art(side ? 34 : 32);
    // Attribute 0 has its own fixed column below, so the 16 selectable columns stand for
    // attributes 1 to 16.
    const int32_t attribute = s.column + 1;
    FEFONT_set_font(SHELL_font_begoth9);
    for (int32_t row = 0; row < ROWS && team >= 0; row++) {
        DBPLAYER p{};
        if (TEAMDB_teamplayer(league, s.team, s.top + row, &p) < 0)
            continue;
        const int32_t y = LISTY[side] + 16 * row;
        FEFONT_set_colour(row == s.focus ? 1 : 0);
        FEUI_printfxy(209, y, "%c.", char(p.bytes[DBPLAYER_INITIAL]));
        FEUI_printxy(p.name ? p.name : "", 228, y);
        char position[TEAMDB_NAMESIZE];
        MENU_printcentrebox(414, y, CUSTOM_positionfit(p.bytes[DBPLAYER_POSITION], 30, position, sizeof position), 30);
        char number[8];
        std::snprintf(number, sizeof number, "%d", TEAMDB_playerrating(&p, 0));
        MENU_printcentrebox(459, y, number, 35);
        std::snprintf(number, sizeof number, "%d", TEAMDB_playerrating(&p, attribute));
        if (column)
            MENU_printcentrebox(shapeposx(column), y, number, shapewidth(column));
    }
    zonerect(209, LISTY[side], 382, 132);
}

void TRADESCREEN_drawtop() { TRADESCREEN_drawlist(0); }
void TRADESCREEN_drawbottom() { TRADESCREEN_drawlist(1); }

namespace {

// The slider callbacks: the list follows the slider's value.
int32_t scrolltop(int32_t value)
{
    TRADESCREEN_scroll(0, value);
    TRADESCREEN_drawtop();
    return 0;
}

int32_t scrollbottom(int32_t value)
{
    TRADESCREEN_scroll(1, value);
    TRADESCREEN_drawbottom();
    return 0;
}

// Up from a side's first row or down from its last scrolls that list by one.
int32_t rowedge(int32_t direction)
{
    const int32_t focus = FE_currenthotspot();
    for (int32_t side = 0; side < 2; side++)
        for (int32_t row = 0; row < ROWS; row++) {
            if (st.rowbutton[side][row] != focus)
                continue;
            TRADESIDE& s = tradescreen.side[side];
            st.slider[side].value = s.top + s.focus + (direction == -10 ? -1 : 1);
            FE_setslider(&st.slider[side], -1, -1);
            TRADESCREEN_scroll(side, st.slider[side].value);
            TRADESCREEN_drawlist(side);
            return 0;
        }
    return 0;
}

void drawname()
{
    FE_removesprite(ID_NAME);
    std::snprintf(tradescreen.name, sizeof tradescreen.name, "%s", TRADESET_name);
    FE_addtext(ID_NAME, 214, 96, -1, -1, SHELL_font_begoth9, 1, tradescreen.name, 0);
}

void resetslider(int32_t side)
{
    st.slider[side].value = tradescreen.side[side].top + tradescreen.side[side].focus;
    FE_setslider(&st.slider[side], -1, -1);
}

} // namespace

void TRADESCREEN_leaguenames()
{
    for (int32_t side = 0; side < 2; side++) {
        const char* name = TEAMDB_leaguename(sideleagueindex(side));
        std::snprintf(st.leaguelabel[side], sizeof st.leaguelabel[side], "%s", name ? name : "");
        FEFONT_set_font(SHELL_font_begoth9);
        // The fitting call takes no font, so the font is selected first. Both halves of a selector
        // then get the same label.
        FEDRAW_fittext(st.leaguelabel[side], namewidth());
        for (int32_t half = 0; half < 2; half++)
            FE_sethotspottext(st.selectors[side * 4 + half], st.leaguelabel[side], SHELL_font_begoth9, -5, -1);
    }
}

void TRADESCREEN_teamnames()
{
    for (int32_t side = 0; side < 2; side++) {
        const char* name = TEAMDB_leagueteamname(sideleagueindex(side), tradescreen.side[side].team,
                                                 SHELL_font_begoth9, namewidth());
        std::snprintf(st.teamlabel[side], sizeof st.teamlabel[side], "%s", name ? name : "");
        for (int32_t half = 0; half < 2; half++)
            FE_sethotspottext(st.selectors[side * 4 + 2 + half], st.teamlabel[side], SHELL_font_begoth9, -5, -1);
    }
}

void TRADESCREEN_addbuttons(int32_t mode)
{
    auto button = [](int32_t slot, int32_t code, int32_t hotkey, const char* label) {
        return FE_addhotspot(-1, 0, -1, 0, -2, 0, -1, 0, nullptr, art(slot), art(slot + 1), -2, -2, -2, -2, code, code,
                             hotkey, label, SHELL_font_begoth9, -5, -1, -1, 0);
    };
    const int32_t load = button(20, 29, -1, LANG_text(576));
    const int32_t startup = button(22, 30, -1, LANG_text(941));
    button(24, 31, -1, LANG_text(1089));
    button(28, 33, 27, nullptr);
    button(30, 32, -1, nullptr);
    // These two buttons match the codes 29 and 30, which TRADESCREEN_code ignores in mode 1.
    if (mode == 1) {
        FE_disablehotspot(load, 1);
        FE_disablehotspot(startup, 1);
    }
}

void TRADESCREEN_addselectors()
{
    // Each selector is two buttons, the halves of its shape: previous and next.
    static constexpr int32_t slots[4] = {40, 44, 50, 54};
    // The idle look the name is written on (the art's spare entries beside each pair).
    static constexpr int32_t idle[4] = {48, 49, 58, 59};
    for (int32_t k = 0; k < 4; k++) {
        SHAPE* lit[2] = {art(slots[k]), art(slots[k] + 2)};
        SHAPE* pressed[2] = {art(slots[k] + 1), art(slots[k] + 3)};
        SHAPE* box = lit[0] ? lit[0] : pressed[0];
        const int32_t x = box ? shapeposx(box) : 0, y = box ? shapeposy(box) : 0;
        const int32_t w = box ? shapewidth(box) : 0, h = box ? shapeheight(box) : 0;
        for (int32_t half = 0; half < 2; half++) {
            // Must stay in step with the decoding in TRADESCREEN_code: k picks the selector and
            // half the direction.
            const int32_t code = 37 + 2 * k + half;
            st.selectors[2 * k + half] = FE_addhotspot(x + half * (w / 2), y, w / 2, h, -2, 0, -1, 0, art(idle[k]),
                                                       lit[half], pressed[half], -2, -2, -2, -2, code, code, -1,
                                                       nullptr, SHELL_font_begoth9, -5, -1, -1, 0);
        }
    }
    for (int32_t side = 0; side < 2; side++)
        st.columnbutton[side] = FE_addhotspot(-1, 0, -1, 0, -2, 0, -1, 0, nullptr, art(32 + 2 * side),
                                              art(33 + 2 * side), -2, -2, -2, -2, 35 + side, 35 + side, -1,
                                              LANG_text(TRADESCREEN_columntexts[tradescreen.side[side].column]),
                                              SHELL_font_begoth9, -5, -1, -1, 0);
}

void TRADESCREEN_addlists()
{
    for (int32_t side = 0; side < 2; side++) {
        FE_addarea(ID_LIST[side], 209, LISTY[side], 382, 132);
        for (int32_t row = 0; row < ROWS; row++) {
            const int32_t code = (side ? 53 : 45) + row;
            st.rowbutton[side][row] = FE_addhotspot(209, LISTY[side] + 16 * row, 388, 16, -3, 0, -3, 0, nullptr,
                                                    nullptr, nullptr, row == 0 ? -10 : -2, row == ROWS - 1 ? -11 : -2,
                                                    -2, -2, code, code, -1, nullptr, nullptr, 0, 0, -1, 0);
        }
        st.slider[side] = FESLIDER{};
        st.slider[side].id = 40 + side;
        st.slider[side].count = SQUAD;
        st.slider[side].page = ROWS;
        st.slider[side].companion = -1;
        st.slider[side].callback = side ? scrollbottom : scrolltop;
    }
    hotspots.edgecallback = rowedge;
}

void TRADESCREEN_addheadings()
{
    for (int32_t y : {119, 271}) {
        FE_addtext(ID_HEADINGS, 208, y, -1, -1, SHELL_font_begoth9, 0, LANG_text(645), 0);
        FE_addtext(ID_HEADINGS, 420, y, -1, -1, SHELL_font_begoth9, 0, LANG_text(783), 0);
        FE_addtext(ID_HEADINGS, 465, y, -1, -1, SHELL_font_begoth9, 0, LANG_text(964), 0);
    }
}

namespace {

// Order matters: the art is loaded before its shapes are used, screenup is set before the lists
// are drawn, and the buttons exist before the name functions label them.
void buildscreen(int32_t mode)
{
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim("feart\\trade\\corner.pog", 0);
    FEUI_loadanim("feart\\trade\\banner.pog", 1);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    pageflip();
    hiddenwindow();
    FEART_load(TRADEART, 120, 1);
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(art(0));
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    FEDRAW_loadinversetable("transf.inv");
    FEFONT_init_ctables();
    for (int32_t slot : {85, 86, 87, 88})
        if (art(slot))
            FE_setshapeorigin(art(slot), slot == 86 ? 3 : 5, 5);
    FEART_setbuttonshapes(art(82), art(86), art(83), art(85), art(80), art(88), art(81), art(87));
    FEDRAW_initpopupcolours(44, 97, 89, 0, 40);
    FE_freesprites();
    FE_showwindow(art(0));
    st.screenup = 1;
    st.drawnfocus[0] = st.drawnfocus[1] = -1;
    if (SHAPE* fg = art(110))
        FE_addshape(ID_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    FE_resethotspots(0x80, 0x81, 6);
    TRADESCREEN_addbuttons(mode);
    TRADESCREEN_addselectors();
    TRADESCREEN_addlists();
    TRADESCREEN_addheadings();
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    drawname();
    TRADESCREEN_leaguenames();
    TRADESCREEN_teamnames();
    // The focus after the names: the focused look is drawn with its label.
    FE_sethotspotfocus(st.selectors[1], 0);
    FE_movesprites();
    FE_drawsprites();
    for (int32_t side = 0; side < 2; side++) {
        resetlist(side);
        resetslider(side);
        TRADESCREEN_drawlist(side);
    }
    FE_drawsprites();
    FEDRAW_fadein();
    zonereset();
    readmouse();
}

// The screen after a code: labels, lists and the name as the code changed them.
void redraw(int32_t code, int32_t quit)
{
    TRADESCREENSTATE& t = tradescreen;
    if (quit)
        return;
    if (code == 29 && (t.loadresult == 0 || t.loadresult == -1)) {
        if (t.loadresult == -1)
            OVERLAY_asktext(LOADFAILTEXT, 1, 0);
        drawname();
        TRADESCREEN_leaguenames();
        TRADESCREEN_teamnames();
        for (int32_t side = 0; side < 2; side++) {
            resetslider(side);
            TRADESCREEN_drawlist(side);
        }
    } else if (code == 29 || code == 32) {
        drawname();
    } else if (code == 30) {
        drawname();
    } else if (code == 35 || code == 36) {
        const int32_t side = code - 35;
        FE_sethotspottext(st.columnbutton[side], LANG_text(TRADESCREEN_columntexts[t.side[side].column]),
                          SHELL_font_begoth9, -5, -1);
        FE_sethotspotfocus(st.columnbutton[side], 0);
        TRADESCREEN_drawlist(side);
    } else if (code == 31) {
        TRADESCREEN_drawtop();
        TRADESCREEN_drawbottom();
    } else if (code >= 45 && code <= 60) {
        const int32_t side = code >= 53;
        resetslider(side);
        TRADESCREEN_drawlist(side);
    } else if (code >= 37 && code <= 44) {
        TRADESCREEN_leaguenames();
        TRADESCREEN_teamnames();
        for (int32_t side = 0; side < 2; side++) {
            resetslider(side);
            TRADESCREEN_drawlist(side);
        }
    }
}

int32_t runscreen(int32_t mode)
{
    buildscreen(mode);
    // Starts one tick beyond the limit, so the first column press is accepted at once. The
    // unsigned difference stays right when the counter wraps.
    uint32_t lastcolumn = uint32_t(ticks.load()) - uint32_t(COLUMNTICKS) - 1;
    for (;;) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        int32_t code = FE_runhotspots();
        if (tradescreen.keepermessage) {
            tradescreen.keepermessage = 0;
            OVERLAY_asktext(KEEPERTEXT, 1, 0);
        }
        if (code == 35 || code == 36) {
            // Held down, the column button steps at most four times a second.
            if (uint32_t(ticks.load()) - lastcolumn <= uint32_t(COLUMNTICKS))
                code = -1;
            else
                lastcolumn = uint32_t(ticks.load());
        }
        int32_t leave = 0;
        if (code >= 0 || code == FE_QUITKEY) {
            // Clears the result of an earlier load. Otherwise a load the player declines would be
            // redrawn as if a set had just come in.
            tradescreen.loadresult = 1;
            leave = TRADESCREEN_code(code);
            redraw(code, leave);
        }
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        AUDIO_servicestream();
        zoneflip();
        hiddenwindow();
        if (leave)
            break;
    }
    FEDRAW_fadeout();
    FEUI_freeanims();
    FEART_free(TRADEART);
    FE_freesprites();
    // The row buttons belong to this screen, so the callback goes with them. Clearing screenup
    // makes list drawing do nothing and askplayer answer yes again.
    hotspots.edgecallback = nullptr;
    st.screenup = 0;
    return 0;
}

} // namespace

int32_t TRADESCREEN_run(int32_t mode)
{
    TRADESCREEN_enter(mode);
    if (!TRADESCREEN_input.code)
        return runscreen(mode);
    // Scripted: bounded so that an input that never decides cannot hang the program.
    for (int32_t pass = 0; pass < 1000000; pass++) {
        int32_t code = TRADESCREEN_input.code();
        if (tradescreen.keepermessage)
            tradescreen.keepermessage = 0;
        if ((code >= 0 || code == -10) && TRADESCREEN_code(code))
            break;
    }
    return 0;
}

// Assigning a fresh st also empties the entry copy and puts drawnfocus back to -1.
void TRADESCREEN_reset()
{
    std::memset(&tradescreen, 0, sizeof tradescreen);
    TRADESCREEN_input = {nullptr, nullptr};
    st = {};
}

} // namespace kova
