/*
 * Runs the set-up of a competition in two screens: a picker of twelve leagues, then a list of the
 * league's teams in which the ones for human players are ticked. COMPSETUP_run moves between the
 * two until the teams are confirmed, the set-up is left or a quit is requested. The hot spot,
 * slider and edge callbacks take no list argument, so the list's scroll position, focus and ticks
 * sit in COMPSETUP_list, while texts, colours and windows sit in the module state. Each screen
 * loads its art first, adds sprites and hot spots, loops frame by frame and then frees what it
 * loaded.
 */
#include "frontend/compsetup.h"

#include <cstdio>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/inout.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "services/customteam.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/teamdb.h"

namespace kova {

// The same starting values as in COMPSETUP_reset; a change to one belongs in the other.
COMPSETUPLIST COMPSETUP_list = {nullptr, 0, 0, 0, -1, 3, 8, 0};

namespace {

// First shape of each picker position's picture, indexed by position, not by league. Entries lie
// seven shapes apart except from 70 to 89, which steps over the shapes between 80 and 88 that
// compsetupprepare gives to the question pop-up.
constexpr int32_t compsetupslots[12] = {7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 89, 96};
// League number at each picker position. Each of 0 to 11 occurs once, so a league code leads back
// to exactly one position.
constexpr int32_t compsetupleagues[12] = {4, 0, 1, 6, 9, 11, 7, 10, 2, 5, 3, 8};
// Indexed by league number, unlike the two tables above. The value 2 is absent here because
// COMPSETUP_leaguepicture uses it for a league out of range.
constexpr int32_t compsetuppictures[12] = {1, 9, 4, 5, 3, 6, 7, 8, 10, 11, 12, 0};
// This table and the next two are indexed by the competition kind, 0 to 2; COMPSETUP_run turns
// other kinds away before they get here.
constexpr const char* compsetupwords[3] = {"league", "tourname", "playoff"};
constexpr const char* compsetupteamwords[3] = {"leagteam", "tourteam", "playteam"};
constexpr const char* compsetupinverse[3] = {"lgselA.inv", "lgselB.inv", "lgselC.inv"};
// The row codes 0 to 7 end just below the button codes 8, 9 and 10, and the shapes are laid out
// for eight rows too (boxes 1-8, focus looks 9-16). Literal 7s, 8s and 9s in the scrolling and
// slider code depend on the same number.
constexpr int32_t COMPSETUP_ROWS = 8;
// Many sprites share one item number: all the rows' names and ticks are ROWITEMS, so
// COMPSETUP_drawrows clears them with one call before adding them again.
constexpr int32_t COMPSETUP_ROWITEMS = 351, COMPSETUP_FLAGITEMS = 352, COMPSETUP_FOREGROUND = 105,
                  COMPSETUP_TITLE = 50, COMPSETUP_DECOR = 27;
// LEAGUENAME has the same number as COMPSETUP_TITLE. Both are on the team list, where neither is
// removed by number; the picker, which does remove the name by number, gives its title item 103.
constexpr int32_t COMPSETUP_LEAGUENAME = 50, COMPSETUP_PICKED = 108, COMPSETUP_PICTURES = 109;
// The league whose rows show flags; the other leagues show team colours through the palette.
constexpr int32_t COMPSETUP_FLAGLEAGUE = 4;
// The team list's note under the league's picture: what ticking a team
// does, and what ticking none does (items from 60, one a line).
constexpr int32_t COMPSETUP_NOTE = 60, COMPSETUP_NOTELINES = 8, COMPSETUP_NOTEX = 510, COMPSETUP_NOTEY = 292,
                  COMPSETUP_NOTEW = 210, COMPSETUP_NOTESTEP = 14, COMPSETUP_NOTEGAP = 6;
constexpr int32_t COMPSETUP_NOTETEXTS[2] = {1080, 1081};

// The module's state; the reset puts it back as a whole.
struct COMPSETUPMODSTATE {
    // Picker position whose name and animation were shown last, -1 for none since the picker
    // opened.
    int32_t compsetuplastposition = -1;
    int32_t compsetupleague = 0;
    char compsetupnames[COMPSETUP_ROWS][TEAMDB_NAMESIZE];
    char compsetupleaguename[TEAMDB_NAMESIZE];
    // The picker's league buttons show a 4 x 4 piece of the background where it
    // was read: they draw nothing of their own.
    WINDOW* compsetupbuttonpiece = nullptr;
    // The team list's slider, its thumb looks, the rows' colours (palette
    // entries 231-254) and the flag windows of the flag league's rows.
    FESLIDER compsetupslider;
    // The slider points at the first of these three, so they must stay in place as long as the
    // slider is in use.
    SHAPE* compsetupthumb[3];
    // Three bytes a colour, three colours a row: colour c of row r starts at (r * 3 + c) * 3. Row
    // 2, colour 1 starts at byte 21 and is palette entry 231 + 7 = 238.
    uint8_t compsetupcolours[COMPSETUP_ROWS * 3 * 3];
    // Filled for the flag league alone and null otherwise; COMPSETUP_pickteams creates them and
    // removes them again.
    WINDOW* compsetupflagwindows[COMPSETUP_ROWS];
    char compsetupnote[COMPSETUP_NOTELINES][FEDRAW_WRAPLINESIZE];
};
// Between screens its window pointers are null, as each screen removes its windows before it
// returns.
COMPSETUPMODSTATE st;
constexpr int32_t COMPSETUP_PIECEX = 0, COMPSETUP_PIECEY = 100;

// Gives null for a number outside the shape table, so callers can test one pointer for both a bad
// number and an empty entry.
SHAPE* compsetupshape(int32_t n) { return n >= 0 && n < FEART_SHAPECOUNT ? FEART_shapes[n] : nullptr; }

void compsetupask(int32_t text, int32_t first, int32_t second, int32_t* answer)
{
    *answer = OVERLAY_asktext(text, first, second);
}

// The frame of every screen loop: music, animations, sprites, flip.
void compsetupframe()
{
    // The animations are drawn before the sprites, so names, ticks and the cursor end up over
    // them.
    FEUI_stepanims();
    FEUI_drawanims();
    FE_drawsprites();
    zoneflip();
    hiddenwindow();
}

// Common start of both screens. The caller adds its sprites after this call, since the sprites
// present are freed here, and ends its own set-up with compsetupfinish.
void compsetupprepare(int32_t screen, const char* corner, const char* banner)
{
    // The art has to be loaded before the palette, the pop-up's buttons and the background are
    // set, because all of these take their shapes from FEART_shapes.
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim(corner, 0);
    FEUI_loadanim(banner, 1);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    FEART_load(screen, 112, 4);
    pageflip();
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    // Standard button shapes of the loaded art for the question pop-up.
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
    FEDRAW_initpopupcolours(44, 85, 44, 16, 44);
    FEFONT_init_ctables();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
}

void compsetupfinish()
{
    // The cursor and all sprites are drawn before the fade-in, so the screen appears complete
    // rather than filling up while visible.
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_movesprites();
    FE_drawsprites();
    FEDRAW_fadein();
    zonereset();
    readmouse();
}

int32_t compsetupedge(int32_t direction)
{
    // Adapter for the hot spots' edge callback: the codes -3 and -4, given to the first and last
    // row as their neighbours, arrive here as the direction.
    COMPSETUP_listedge(direction);
    return 0;
}

int32_t compsetupslidermoved(int32_t item)
{
    // The slider's value is a team's index in the whole list, not a row number, which is what
    // COMPSETUP_scrollto takes.
    COMPSETUP_scrollto(item);
    return 0;
}

// The note's lines, wrapped to the width under the league's picture.
void compsetupnote()
{
    // The font is set before wrapping because FEDRAW_wraptext is given a width but no font.
    FEFONT_set_font(SHELL_font_begoth9);
    int32_t y = COMPSETUP_NOTEY, n = 0;
    // n runs on across both texts, so together they get at most eight lines. If the first text
    // wraps to two lines, they stand at y 292 and 306, and the second text starts at 292 + 28 + 6
    // = 326.
    for (int32_t text : COMPSETUP_NOTETEXTS) {
        const char* words = LANG_text(text);
        const int32_t lines = words ? FEDRAW_wraptext(words, COMPSETUP_NOTEW) : 0;
        for (int32_t k = 0; k < lines && n < COMPSETUP_NOTELINES; k++, n++) {
            // Copied out because the next text is wrapped into the same FEDRAW_wrapbuffer.
            std::snprintf(st.compsetupnote[n], sizeof st.compsetupnote[n], "%.*s", FEDRAW_WRAPLINESIZE - 1,
                          FEDRAW_wrapbuffer[k]);
            FE_addtext(COMPSETUP_NOTE + n, COMPSETUP_NOTEX, y, -1, -1, SHELL_font_begoth9, 0x80, st.compsetupnote[n],
                       1);
            y += COMPSETUP_NOTESTEP;
        }
        y += COMPSETUP_NOTEGAP;
    }
}

int32_t compsetupmarked()
{
    // Stays 0 when there is no marks buffer, so leaving then raises no question about ticked
    // teams.
    int32_t marked = 0;
    for (int32_t i = 0; i < COMPSETUP_list.count && COMPSETUP_list.marks; i++)
        marked += COMPSETUP_list.marks[i] != 0;
    return marked;
}

} // namespace

// Focus callback of the picker. It turns the league code back into a position and shows that
// league's name and animation: code 6 is found at position 3, whose shapes start at 28. A code
// that is no league, such as the back button's 13, just takes the animation away.
int32_t COMPSETUP_pickerfocus(int32_t code)
{
    int32_t position = -1;
    for (int32_t p = 0; p < 12; p++)
        if (compsetupleagues[p] == code)
            position = p;
    if (position < 0) {
        FE_removesprite(COMPSETUP_PICKED);
        return 0;
    }
    if (position == st.compsetuplastposition)
        return 0;
    st.compsetuplastposition = position;
    FE_removesprite(COMPSETUP_LEAGUENAME);
    const char* name = TEAMDB_leaguename(code);
    std::snprintf(st.compsetupleaguename, sizeof st.compsetupleaguename, "%s", name ? name : "");
    FE_addtext(COMPSETUP_LEAGUENAME, 316, 114, -1, -1, SHELL_font_begoth16, 1, st.compsetupleaguename, 1);
    FE_removesprite(COMPSETUP_PICKED);
    int32_t first = compsetupslots[position];
    if (SHAPE* s = compsetupshape(first))
        FE_addanimation(COMPSETUP_PICKED, shapeposx(s), shapeposy(s), 0, 9, &FEART_shapes[first], 7);
    return 0;
}

void COMPSETUP_drawpictures()
{
    for (int32_t p = 0; p < 12; p++)
        if (SHAPE* s = compsetupshape(compsetupslots[p]))
            FE_addshape(COMPSETUP_PICTURES, shapeposx(s), shapeposy(s), s, 0);
}

void COMPSETUP_addleaguebuttons()
{
    // Null if the window could not be created; the buttons are then added without a look of their
    // own, which loses nothing visible.
    SHAPE* piece = st.compsetupbuttonpiece ? windowshape(st.compsetupbuttonpiece) : nullptr;
    // The league number serves as the button's code, so what FE_runhotspots returns for a click
    // can be handed to the caller as the league without another lookup.
    for (int32_t p = 0; p < 12; p++) {
        SHAPE* s = compsetupshape(compsetupslots[p]);
        if (!s)
            continue;
        // Drawn where the piece came from, so pressing or focusing a league
        // changes nothing on the screen: the animation shows the focus.
        FE_addhotspot(shapeposx(s), shapeposy(s), shapewidth(s), shapeheight(s), COMPSETUP_PIECEX, COMPSETUP_PIECEY,
                      COMPSETUP_PIECEX, COMPSETUP_PIECEY, piece, piece, piece, -2, -2, -2, -2, compsetupleagues[p],
                      compsetupleagues[p], -1, nullptr, nullptr, 0, 0, -1, 0);
    }
}

// Draws the rows from l.top on. Names and ticks are rebuilt on every call, as the focus or a tick
// may have changed, but flags and palette colours just when the list has scrolled since the last
// call.
void COMPSETUP_drawrows(int32_t league)
{
    COMPSETUPLIST& l = COMPSETUP_list;
    FE_removesprite(COMPSETUP_ROWITEMS);
    SHAPE* first = compsetupshape(1);
    for (int32_t row = 0; row < COMPSETUP_ROWS; row++) {
        int32_t team = l.top + row;
        SHAPE* box = compsetupshape(1 + row);
        // Rows past the league's teams stay empty: the marks hold one byte
        // a team.
        if (team >= l.count || !box || !l.marks)
            continue;
        int32_t colours[3] = {};
        const char* name = TEAMDB_slotnamecolours(league, team, colours, SHELL_font_begoth11, 167);
        std::snprintf(st.compsetupnames[row], sizeof st.compsetupnames[row], "%s", name ? name : "");
        // The focus belongs to a hot spot, so the row is found by adding the index of the first
        // row's hot spot.
        int32_t focused = FE_currenthotspot() == l.firsthotspot + row;
        int32_t bx = shapeposx(box), by = shapeposy(box);
        FE_addtext(COMPSETUP_ROWITEMS, bx + 72, by + 1 + (shapeheight(box) - 18) / 2, shapewidth(box) - 74,
                   shapeheight(box) - 8, SHELL_font_begoth11, focused ? 1 : 0, st.compsetupnames[row], 0);
        if (l.marks[team])
            if (SHAPE* mark = compsetupshape(focused ? 18 : 17))
                FE_addshape(COMPSETUP_ROWITEMS, (first ? shapeposx(first) : bx) + 2, by + 2, mark, 1);
        for (int32_t c = 0; c < 3; c++)
            FE_getcolourrgb(colours[c], &st.compsetupcolours[(row * 3 + c) * 3]);
    }
    // COMPSETUP_pickteams sets lasttop to -1, which no real top equals, so the first call on a
    // screen takes this branch.
    if (l.top != l.lasttop) {
        if (league == COMPSETUP_FLAGLEAGUE) {
            FE_removesprite(COMPSETUP_FLAGITEMS);
            for (int32_t row = 0; row < COMPSETUP_ROWS && row + l.top < l.count; row++) {
                SHAPE* focus = compsetupshape(9 + row);
                SHAPE* flag = st.compsetupflagwindows[row]
                    ? TEAMSEL_drawflag(l.top + row, 0, compsetupshape(36), st.compsetupflagwindows[row])
                    : nullptr;
                if (focus && flag)
                    FE_addshape(COMPSETUP_FLAGITEMS, shapeposx(focus) + 6, shapeposy(focus) + 5, flag, 0);
            }
        } else {
            vgapalette(231, COMPSETUP_ROWS * 3, st.compsetupcolours);
        }
    } else if (league == COMPSETUP_FLAGLEAGUE) {
        // The flags stay as they are, but are marked for drawing again because the names and ticks
        // around them were just replaced.
        FE_markchanged(COMPSETUP_FLAGITEMS, 1);
    }
    l.lasttop = l.top;
}

int32_t COMPSETUP_rowfocus(int32_t code)
{
    COMPSETUPLIST& l = COMPSETUP_list;
    // The confirm, back and leave buttons share this callback with codes 8 to 10; they leave the
    // focused row as it was.
    if (code >= 0 && code < COMPSETUP_ROWS) {
        l.focusrow = code;
        if (l.slider) {
            // The value counts from the start of the list: with top 5, focus on row 2 sets the
            // slider to 7.
            st.compsetupslider.value = l.top + code;
            FE_setslider(&st.compsetupslider, -1, -1);
        }
    }
    return 0;
}

int32_t COMPSETUP_leaguepicture(int32_t league)
{
    // Picture shapes run from 23 to 35. League 4 gives 23 + 3 = 26; a league out of range gives
    // 25.
    return 23 + (league >= 0 && league < 12 ? compsetuppictures[league] : 2);
}
int32_t COMPSETUP_positionleague(int32_t position)
{
    return position >= 0 && position < 12 ? compsetupleagues[position] : -1;
}
int32_t COMPSETUP_positionslot(int32_t position) { return position >= 0 && position < 12 ? compsetupslots[position] : -1; }
// Takes the league's id from TEAMDB_leagueid, not the league number the picker returns.
int32_t COMPSETUP_maxhumans(int32_t leagueid) { return leagueid == 45 ? 16 : 8; }

// Returns 1 if the tick changed, 0 if the limit of human teams forbids another and -1 if the row
// has no team. The caller shows the limit message on 0 alone.
int32_t COMPSETUP_togglerow(int32_t row)
{
    COMPSETUPLIST& l = COMPSETUP_list;
    int32_t team = l.top + row;
    // The marks hold one byte a team: a row below the league's last team
    // has nothing to mark.
    if (!l.marks || row < 0 || row >= COMPSETUP_ROWS || team < 0 || team >= l.count)
        return -1;
    int32_t marked = 0;
    for (int32_t i = 0; i < l.count; i++)
        marked += l.marks[i] != 0;
    // The limit holds back new ticks only: with 8 of 8 ticked, a ticked team can still be cleared.
    if (!l.marks[team] && marked >= l.maxhumans)
        return 0;
    l.marks[team] = l.marks[team] ? 0 : 1;
    return 1;
}

// Brings a team into view and puts the focus on its row. A team already visible just moves the
// focus; otherwise the list scrolls so that the team lands on the row focused now.
void COMPSETUP_scrollto(int32_t item)
{
    COMPSETUPLIST& l = COMPSETUP_list;
    if (!l.slider)
        return;
    if (item < 0)
        item = 0;
    if (item < l.top) {
        // Near the start there are too few teams above to keep the focused row: for team 2 with
        // focus on row 5, top would be -3, so the list goes to its start and the focus to row 2.
        if (item < l.focusrow) {
            l.focusrow = item;
            l.top = 0;
        } else {
            l.top = item - l.focusrow;
        }
    } else if (item > l.top + 7) {
        l.top = item - l.focusrow;
    } else {
        l.focusrow = item - l.top;
    }
    // The last page stays full. With 20 teams, top 12 and focus on row 7, asking for team 20 gives
    // top 13; 13 + 8 is past 20, so top returns to 12 and the focus to the last row.
    if (l.top + COMPSETUP_ROWS > l.count) {
        l.focusrow = 7;
        l.top = l.count - COMPSETUP_ROWS;
    }
    if (l.top < 0)
        l.top = 0;
    FE_sethotspotfocus(l.firsthotspot + l.focusrow, 0);
}

void COMPSETUP_listedge(int32_t direction)
{
    COMPSETUPLIST& l = COMPSETUP_list;
    int32_t before = l.top;
    // Stepping up from the first row asks for the team just above the view, stepping down from the
    // last row for the one just below. With top 3 and focus on row 0, direction -3 asks for team 2
    // and top becomes 2.
    if (direction == -3)
        COMPSETUP_scrollto(l.top - 1);
    else if (direction == -4)
        COMPSETUP_scrollto(l.top + 8);
    if (l.slider) {
        st.compsetupslider.value = l.top + l.focusrow;
        FE_setslider(&st.compsetupslider, -1, -1);
    }
    // No sound at either end of the list, where the clamping leaves top unchanged.
    if (l.top != before)
        AUDIO_playsfx(SFX_FOCUS);
}

// Returns 1 with the chosen league, or 0 when the player goes back or quits; SHELL_quitrequest
// tells these two apart. The INOUT screen comes first, and leaving there does not touch *league.
int32_t COMPSETUP_pickcompetition(int32_t kind, int32_t* league)
{
    int32_t choice = INOUT_run(22 + kind);
    if (choice == INOUT_QUIT || choice == INOUT_BACK) {
        SHELL_quitrequest = choice == INOUT_QUIT ? 1 : 0;
        return 0;
    }
    // The sprites of an earlier visit are gone. With the old position kept, pickerfocus would take
    // that league as already shown and leave out its name and animation.
    st.compsetuplastposition = -1;
    char corner[64], banner[64];
    std::snprintf(corner, sizeof corner, "feart\\pickleag\\%s\\corner.pog", compsetupwords[kind]);
    std::snprintf(banner, sizeof banner, "feart\\pickleag\\%s\\banner.pog", compsetupwords[kind]);
    compsetupprepare(4 + kind, corner, banner);
    FEDRAW_loadinversetable(compsetupinverse[kind]);
    // A 4 x 4 piece of the background: every look of the league buttons.
    st.compsetupbuttonpiece = createwindowadr(4, 4, screenbpp, 0);
    // Read while the screen holds nothing but the prepared background, before the league pictures
    // are added.
    if (st.compsetupbuttonpiece) {
        hiddenwindow();
        readcfxya(windowshape(st.compsetupbuttonpiece), COMPSETUP_PIECEX, COMPSETUP_PIECEY);
    }
    COMPSETUP_drawpictures();
    FE_resethotspots(0x80, 0x81, 6);
    FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, compsetupshape(3), compsetupshape(4), compsetupshape(5), -2, -2, -2, -2,
                  13, 13, 27, nullptr, nullptr, 0, 0, -1, 0);
    FE_setfocuscallback(COMPSETUP_pickerfocus);
    COMPSETUP_addleaguebuttons();
    if (SHAPE* fg = compsetupshape(110))
        FE_addshape(106, shapeposx(fg), shapeposy(fg), fg, 1);
    if (SHAPE* title = FEART_lxshapes[0])
        FE_addlabelledshape(103, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13, 6,
                            LANG_text(556));
    FE_sethotspotfocus(0, 0);
    compsetupfinish();
    int32_t code = -1;
    while (code < 0) {
        AUDIO_servicestream();
        FE_markchanged(106, 1);
        FE_movesprites();
        code = FE_runhotspots();
        if (code == FE_QUITKEY) {
            int32_t answer;
            compsetupask(811, 1, 1, &answer);
            code = -1;
            // Quitting leaves through the back button's code, so the clean-up below runs as usual
            // and COMPSETUP_run then sees the quit request.
            if (answer == 1) {
                SHELL_quitrequest = 1;
                code = 13;
            }
        } else if (code < 0) {
            code = -1;
        }
        compsetupframe();
    }
    FE_setfocuscallback(nullptr);
    // The fade comes before the art is freed, as the screen is still showing it.
    FEDRAW_fadeout();
    FEUI_freeanims();
    FEART_free(4 + kind);
    FE_freesprites();
    if (st.compsetupbuttonpiece)
        removewindow(st.compsetupbuttonpiece);
    st.compsetupbuttonpiece = nullptr;
    if (code == 13) {
        *league = -1;
        return 0;
    }
    *league = code;
    return 1;
}

// Returns 2 when confirmed, 1 for back to the picker and 0 for leaving. On entry *count and list
// give the teams to tick at the start; they are rewritten on confirming and otherwise left alone.
int32_t COMPSETUP_pickteams(int32_t kind, int32_t league, int32_t* count, int32_t* list)
{
    COMPSETUPLIST& l = COMPSETUP_list;
    st.compsetupleague = league;
    l.count = TEAMDB_leaguesize(league);
    if (l.count < 0)
        l.count = 0;
    l.maxhumans = COMPSETUP_maxhumans(TEAMDB_leagueid(league));
    const char* leaguename = TEAMDB_leaguename(league);
    std::snprintf(st.compsetupleaguename, sizeof st.compsetupleaguename, "%s", leaguename ? leaguename : "");
    char corner[64], banner[64];
    std::snprintf(corner, sizeof corner, "feart\\%s\\corner.pog", compsetupteamwords[kind]);
    std::snprintf(banner, sizeof banner, "feart\\%s\\banner.pog", compsetupteamwords[kind]);
    compsetupprepare(15 + kind, corner, banner);
    if (league == COMPSETUP_FLAGLEAGUE)
        for (WINDOW*& w : st.compsetupflagwindows)
            w = createwindowadr(27, 21, screenbpp, 0);
    // The rows' colour entries start black until the rows are drawn.
    std::memset(st.compsetupcolours, 0, sizeof st.compsetupcolours);
    vgapalette(231, COMPSETUP_ROWS * 3, st.compsetupcolours);
    FEDRAW_loadinversetable("tmselect.inv");
    // At least one byte is asked for, so a league without teams does not make a request of size
    // zero.
    l.marks = static_cast<uint8_t*>(reservememadrz("Temp", l.count > 0 ? l.count : 1, 0));
    if (l.marks)
        std::memset(l.marks, 0, size_t(l.count > 0 ? l.count : 1));
    // -1 means no listed team found yet. The view then opens at the first entry of list that
    // belongs to this league, not at the lowest ticked row.
    l.top = -1;
    for (int32_t h = 0; h < *count && l.marks; h++)
        for (int32_t i = 0; i < l.count; i++)
            if (TEAMDB_leagueteam(league, i) == list[h]) {
                l.marks[i] = 1;
                if (l.top < 0)
                    l.top = i;
            }
    if (l.top < 0)
        l.top = 0;
    l.focusrow = 0;
    l.lasttop = -1;
    FE_resethotspots(0x80, 0x81, 6);
    FE_setfocuscallback(COMPSETUP_rowfocus);
    hotspots.edgecallback = compsetupedge;
    // Confirm, back, leave, then the eight rows: right from a row goes to
    // leave, up from the buttons to the first row.
    FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, compsetupshape(39), compsetupshape(42), compsetupshape(45), 3, -2, -2,
                  -2, 9, 9, -1, LANG_text(746), SHELL_font_begoth9, -5, -1, -1, 0);
    FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, compsetupshape(38), compsetupshape(41), compsetupshape(44), 3, -2, -2,
                  -2, 8, 8, 27, nullptr, nullptr, 0, 0, -1, 0);
    FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, compsetupshape(37), compsetupshape(40), compsetupshape(43), 3, -2, -2,
                  -2, 10, 10, -1, nullptr, nullptr, 0, 0, -1, 0);
    // Three buttons were added before the rows, so row r is hot spot 3 + r.
    l.firsthotspot = 3;
    for (int32_t row = 0; row < COMPSETUP_ROWS; row++) {
        SHAPE* box = compsetupshape(1 + row);
        FE_addhotspot(box ? shapeposx(box) : 0, box ? shapeposy(box) : 0, box ? shapewidth(box) : 0,
                      box ? shapeheight(box) : 0, -3, 0, -1, 0, nullptr, compsetupshape(9 + row), nullptr,
                      row == 0 ? -3 : -2, row == 7 ? -4 : -2, -2, 2, row, row, -1, nullptr, nullptr, 0, 0, -1, 0);
    }
    // Decorations: the league's picture, the foreground piece, rows 1-6.
    if (SHAPE* s = compsetupshape(COMPSETUP_leaguepicture(league)))
        FE_addshape(COMPSETUP_DECOR, shapeposx(s), shapeposy(s), s, 1);
    if (SHAPE* fg = compsetupshape(110))
        FE_addshape(COMPSETUP_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    for (int32_t n = 1; n <= 6; n++)
        if (SHAPE* s = compsetupshape(n))
            FE_addshape(COMPSETUP_DECOR, shapeposx(s), shapeposy(s), s, 0);
    // Eight teams fit without scrolling. The flag also switches the slider updates and
    // COMPSETUP_scrollto on or off.
    l.slider = l.count >= 9 ? 1 : 0;
    SHAPE* track = compsetupshape(19);
    if (l.slider && track && compsetupshape(20)) {
        for (int32_t n = 0; n < 3; n++)
            st.compsetupthumb[n] = compsetupshape(20 + n);
        st.compsetupslider = FESLIDER{};
        st.compsetupslider.orientation = 0;
        st.compsetupslider.id = 0;
        st.compsetupslider.thumb = &st.compsetupthumb[0];
        st.compsetupslider.thumbx = shapeposx(track);
        st.compsetupslider.minimum = shapeposy(track);
        // The limits are for the thumb's top edge: a track at y 100, 200 high, with a thumb 20
        // high ends at 280.
        st.compsetupslider.maximum = shapeposy(track) + shapeheight(track) - shapeheight(st.compsetupthumb[0]);
        st.compsetupslider.count = l.count;
        st.compsetupslider.page = COMPSETUP_ROWS;
        st.compsetupslider.value = 0;
        st.compsetupslider.listx = -1000; // the rows are buttons of their own
        st.compsetupslider.listy = -1000;
        st.compsetupslider.listwidth = st.compsetupslider.listheight = 1;
        st.compsetupslider.companion = -1;
        st.compsetupslider.callback = compsetupslidermoved;
        FE_addslider(&st.compsetupslider, 0);
        for (int32_t n : {19, 7, 8})
            if (SHAPE* s = compsetupshape(n))
                FE_addshape(COMPSETUP_DECOR, shapeposx(s), shapeposy(s), s, 0);
    } else {
        l.slider = 0;
    }
    if (SHAPE* title = compsetupshape(46))
        FE_addlabelledshape(COMPSETUP_TITLE, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13,
                            6, LANG_text(1049));
    FE_addtext(COMPSETUP_LEAGUENAME, 287, 113, -1, -1, SHELL_font_begoth16, 1, st.compsetupleaguename, 1);
    compsetupnote();
    FE_sethotspotfocus(3, 0);
    // Keeps the last page full when the first ticked team is near the end: with 18 teams and top
    // 12, 12 + 8 is past 18, so top becomes 10.
    if (l.count < 9)
        l.top = 0;
    else if (l.top + COMPSETUP_ROWS > l.count)
        l.top = l.count - COMPSETUP_ROWS;
    // Rows past the last team take no focus and no click.
    for (int32_t row = l.count; row < COMPSETUP_ROWS; row++)
        FE_disablehotspot(3 + row, 0);
    if (l.slider) {
        st.compsetupslider.value = l.top;
        FE_setslider(&st.compsetupslider, -1, -1);
    }
    COMPSETUP_drawrows(league);
    compsetupfinish();
    int32_t code = -1;
    for (;;) {
        AUDIO_servicestream();
        FE_markchanged(COMPSETUP_FOREGROUND, 1);
        FE_movesprites();
        code = FE_runhotspots();
        // Drawn again each frame because FE_runhotspots may have moved the focus or scrolled the
        // list through the callbacks.
        COMPSETUP_drawrows(league);
        if (code >= 0 && code < COMPSETUP_ROWS) {
            if (COMPSETUP_togglerow(code) == 0) {
                char text[256];
                LANG_textwithnumber(179, l.maxhumans, text);
                OVERLAY_askwith(OVERLAY_ask, 179, text, 1, 0);
            }
            // A second time, so that the new tick is already in this frame.
            COMPSETUP_drawrows(league);
        } else if (code == FE_QUITKEY) {
            int32_t answer;
            compsetupask(811, 1, 1, &answer);
            code = -1;
            if (answer == 1) {
                SHELL_quitrequest = 1;
                code = 8;
            }
        }
        // Back and leave would lose the ticks, so they ask first if there are any. After a quit
        // the player has already answered a question, and this one is skipped.
        if ((code == 8 || code == 10) && !SHELL_quitrequest && compsetupmarked()) {
            int32_t answer;
            compsetupask(114, 1, 1, &answer);
            if (answer != 1)
                code = -1;
        }
        compsetupframe();
        if (code == 9 || code == 10 || code == 8)
            break;
    }
    // Both callbacks work on this list, so they are taken off before its marks are released.
    FE_setfocuscallback(nullptr);
    hotspots.edgecallback = nullptr;
    FEDRAW_fadeout();
    int32_t result = code == 9 ? 2 : code == 8 ? 1 : 0;
    if (code == 9) {
        *count = 0;
        // The teams come out in league order, whatever the order of ticking. The caller's list
        // needs room for l.maxhumans entries, which can be 16.
        for (int32_t i = 0; i < l.count; i++)
            if (l.marks[i])
                list[(*count)++] = TEAMDB_leagueteam(league, i);
    }
    // The art was loaded as 15 + kind, which is one of these three.
    FEART_free(15);
    FEART_free(16);
    FEART_free(17);
    if (l.marks)
        purgememadr(l.marks);
    // COMPSETUP_drawrows and COMPSETUP_togglerow take a null pointer as having no teams to show or
    // tick.
    l.marks = nullptr;
    FE_freesprites();
    FEUI_freeanims();
    TEAMSEL_drawflag(-1, 0, nullptr, nullptr);
    for (WINDOW*& w : st.compsetupflagwindows) {
        if (w)
            removewindow(w);
        w = nullptr;
    }
    l.slider = 0;
    return result;
}

// Returns 1 when teams are confirmed, 0 when the set-up is left and -1 on a quit. A start of 0
// opens the picker; another value opens the team list directly, so *league, *count and list must
// then be filled in.
int32_t COMPSETUP_run(int32_t kind, int32_t* league, int32_t* count, int32_t* list, int32_t start)
{
    if (kind < 0 || kind > 2)
        return 0;
    int32_t state = start;
    for (;;) {
        if (SHELL_quitrequest)
            return -1;
        if (state == 0) {
            *count = 0;
            if (!COMPSETUP_pickcompetition(kind, league))
                return SHELL_quitrequest ? -1 : 0;
            state = 1;
        } else {
            int32_t r = COMPSETUP_pickteams(kind, *league, count, list);
            if (r == 0)
                return SHELL_quitrequest ? -1 : 0;
            if (r == 2)
                return 1;
            // Back in the picker *count is set to 0, so ticks do not carry over to the next
            // league. A quit from the team list comes this way too and ends at the check on top of
            // the loop.
            state = 0;
        }
    }
}

void COMPSETUP_reset()
{
    // Meant for the time between screens: the marks buffer and windows are forgotten here, not
    // released, and the screens give them up themselves on leaving.
    COMPSETUP_list = {nullptr, 0, 0, 0, -1, 3, 8, 0};
    st = {};
}

} // namespace kova
