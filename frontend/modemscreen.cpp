/*
 * Runs the modem screens: a connect menu from which the dial directory and the settings are
 * opened, and to which both return. Each screen builds its hotspots, then loops over input, a
 * switch on the returned code, and a redraw with a page flip. They share the art, the modem list
 * and the animations that MODEM_loadart brings in, and the column layout measured from that art.
 * When a second machine is linked, the connect menu frees the art and hands over to the friendly
 * match, then builds itself again. SHELL_quitrequest, once set on any screen, makes the loops
 * unwind.
 */
#include "frontend/modemscreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "link/link.h"
#include "link/modemcfg.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/options.h"
#include "services/paths.h"

namespace kova {

// Guards loading and freeing alike. The connect menu also watches it, and rebuilds its page when
// it finds the art gone.
int32_t MODEM_artloaded = 0;
// Set only while MODEM_dialdirectory runs, which reserves and frees the block.
uint8_t* MODEM_directory = nullptr;
// Row of the directory that the edit, erase and dial buttons act on.
int32_t MODEM_selected = 0;
// Set by each change on the settings screen; it decides whether leaving has to ask, apply or save.
int32_t MODEM_changed = 0;
// Settings row drawn as highlighted, or -1 when the focus is on none of the six rows.
int32_t MODEM_lastrow = -1;
MODEMLAYOUT MODEM_layout = {};

namespace {

constexpr int32_t MODEM_SCREEN = 3;
constexpr int32_t ID_TITLE = 50, ID_PANEL = 49, ID_FOREGROUND = 105, ID_LIST = 747;
constexpr int32_t ROWHEIGHT = 18;

// The module's state; the reset puts it back as a whole.
struct MODEMMODSTATE {
    // The settings screen's texts (seven of 40 characters) while it is open.
    char modemtexts[MODEMCFG_SETTINGS * MODEMCFG_TEXT];
    // Hotspot indices in the order the menu adds them: call list, call, answer, settings, back.
    int32_t connectbuttons[5];
};
MODEMMODSTATE st;

// An index out of range or an empty slot gives null, and the four measures below turn that into 0,
// so layout code needs no checks of its own.
SHAPE* shape(int32_t i) { return i >= 0 && i < FEART_SHAPECOUNT ? FEART_shapes[i] : nullptr; }
int32_t sx(int32_t i) { return shape(i) ? shapeposx(shape(i)) : 0; }
int32_t sy(int32_t i) { return shape(i) ? shapeposy(shape(i)) : 0; }
int32_t sw(int32_t i) { return shape(i) ? shapewidth(shape(i)) : 0; }
int32_t sh(int32_t i) { return shape(i) ? shapeheight(shape(i)) : 0; }

void computelayout()
{
    // Everything hangs on shapes 25 and 31, the first and last button of the row above the list.
    // With a left edge of 180 and a right edge of 529, names start at 205, numbers at 205 + 324 /
    // 2 = 367, and a column is 367 - 205 - 5 = 157 wide.
    MODEMLAYOUT& l = MODEM_layout;
    l.left = sx(25) + 4;
    l.top = sy(25) + sh(25) + 28;
    l.right = sx(31) + sw(31);
    l.name = l.left + 25;
    l.number = l.name + (l.right - l.name) / 2;
    l.width = l.number - l.name - 5;
}

void palettefromart()
{
    if (shape(0))
        FEDRAW_setshapepalette(shape(0));
    // Runs after the palette is set, and also when there is no picture to take a palette from.
    FEFONT_init_ctables();
}

void addtitle(int32_t text)
{
    if (SHAPE* title = shape(1))
        FE_addlabelledshape(ID_TITLE, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13, 6,
                            LANG_text(text));
}

void addforeground()
{
    if (SHAPE* fg = FEART_lxshapes[0])
        FE_addshapeonce(ID_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
}

void shades(int32_t factor1, int32_t factor2)
{
    if (shape(0))
        FEDRAW_setshadetables(factor1, factor2, FEDRAW_setshapepalette(shape(0)));
    // Shade 1 is the resting state; code that switches to shade 2 for a row or a heading switches
    // back afterwards.
    FEDRAW_useshade1();
}

int32_t addbutton(int32_t normal, int32_t highlight, int32_t pressed, int32_t code, int32_t focus, int32_t hotkey,
                  int32_t text, int32_t down = -2)
{
    // Text 0 makes a button without a label, and the label's placement values then become 0
    // instead of -1.
    const char* label = text ? LANG_text(text) : nullptr;
    return FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, shape(normal), shape(highlight), shape(pressed), -2, down, -2, -2,
                         focus, code, hotkey, label, SHELL_font_begoth11, label ? -1 : 0, label ? -1 : 0, -1, 0);
}

void frame()
{
    // Called last in a pass, so whatever the pass changed goes out with this flip. The final call
    // points drawing at the page that is now hidden, where the next pass draws.
    FEUI_stepanims();
    FEUI_drawanims();
    FE_drawsprites();
    zoneflip();
    hiddenwindow();
}

// The directory and settings screens leave by sliding out, or fading on a quit.
void leavescreen()
{
    FE_movesprites();
    FE_freesprites();
    if (SHELL_quitrequest) {
        FEDRAW_fadeout();
    } else {
        FEUI_savebackground(shape(0), FEART_lxshapes[0]);
        FEUI_slideout(14);
    }
    FEUI_redrawanims();
}

// A count of 1 or less means that no partner is connected.
int32_t linked() { return LINK_getmachinecount() > 1; }

int32_t askquit() { return OVERLAY_asktext(811, 1, 1) == 1; }

} // namespace

// ---- The directory file ----

void MODEM_cleannumber(char* number)
{
    // Works in place: the write position never passes the read position. "+1 (55) 20-7" becomes "1
    // 55 20-7", and a text with no digit, hyphen or space becomes empty.
    char* out = number;
    for (const char* c = number; *c; c++)
        if ((*c >= '0' && *c <= '9') || *c == '-' || *c == ' ')
            *out++ = *c;
    *out = 0;
}

int32_t MODEM_loaddirectory(uint8_t* directory)
{
    // Cleared first, so a missing file gives an empty directory and a short one leaves its
    // remaining entries empty.
    std::memset(directory, 0, MODEM_DIRECTORYSIZE);
    if (!PATHS_existslocal(MODEM_DIRECTORYFILE))
        return 0;
    // A damaged directory reads as empty; the next save replaces it.
    auto* file = static_cast<uint8_t*>(PATHS_loadplayer(MODEM_DIRECTORYFILE, 0, nullptr));
    if (!file)
        return 0;
    // Taken right after the load it belongs to, because the size is a global.
    int32_t size = loadfilesize;
    // The trailer is not part of the directory.
    if (size >= 8 && std::memcmp(file + size - 8, "FCRC", 4) == 0)
        size -= 8;
    // A longer file is cut to the buffer and a shorter one fills only the front.
    std::memcpy(directory, file, size_t(std::clamp(size, 0, MODEM_DIRECTORYSIZE)));
    purgememadr(file);
    // The block is treated as 2 * MODEM_ENTRIES fields of equal size. Ending each one comes before
    // the cleaning below, which reads on until it meets a zero.
    for (int32_t i = 0; i < 2 * MODEM_ENTRIES; i++)
        directory[MODEM_FIELDSIZE * i + MODEM_FIELDSIZE - 1] = 0;
    for (int32_t i = 0; i < MODEM_ENTRIES; i++)
        MODEM_cleannumber(MODEM_number(directory, i));
    return 1;
}

int32_t MODEM_savedirectory(const uint8_t* directory)
{
    // The whole block is written, empty entries included. On a 0 the dial directory keeps its
    // changes marked as unsaved.
    return PATHS_savefile(MODEM_DIRECTORYFILE, directory, MODEM_DIRECTORYSIZE, 0) ? 1 : 0;
}

// ---- Text helpers ----

int32_t MODEM_fitcount(const char* text, int32_t width)
{
    // Adds up character widths until the next one would pass the limit. With characters 8 wide and
    // a width of 20, two fit at 16 and the third would make 24, so the result is 2. A character
    // that ends exactly on the limit still counts.
    int32_t n = 0, used = 0;
    for (; text[n]; n++) {
        int32_t w = textnpixels(text + n, 1);
        if (used + w > width)
            break;
        used += w;
    }
    return n;
}

int32_t MODEM_printleft(int32_t x, int32_t y, int32_t width, const char* text)
{
    // Text that is too long loses its end; its start stays at x.
    int32_t n = MODEM_fitcount(text, width);
    char buffer[TEXTBUFFERSIZE];
    std::snprintf(buffer, sizeof buffer, "%.*s", int(n), text);
    fortextxy(buffer, x, y);
    return n;
}

int32_t MODEM_printright(int32_t x, int32_t y, int32_t width, const char* text)
{
    int32_t n = MODEM_fitcount(text, width);
    char buffer[TEXTBUFFERSIZE];
    std::snprintf(buffer, sizeof buffer, "%.*s", int(n), text);
    // Measured from the clipped text, so that its end meets the right edge: x 300, width 157 and
    // 60 pixels of text start at 397.
    fortextxy(buffer, x + width - textpixels(buffer), y);
    return n;
}

int32_t MODEM_edittext(char* field, int32_t limit, int32_t* cursor, int32_t* first, int32_t* last, int32_t width,
                       int32_t digitsonly)
{
    // The visible part runs from first up to, but not including, last. All three marks live with
    // the caller between keys, and are pulled inside the text after each key because the key may
    // have shortened it.
    int32_t key = FEDRAW_edittextkey(field, limit, cursor, 0x7FFF, digitsonly);
    const int32_t length = int32_t(std::strlen(field));
    *cursor = std::clamp(*cursor, 0, length);
    *first = std::clamp(*first, 0, length);
    // The cursor went past the right end, so the start moves up until the text before the cursor
    // fits. With characters 10 wide, a width of 50 and the cursor at 8, first goes from 0 to 3.
    if (*cursor > *last) {
        while (*first < *cursor && textnpixels(field + *first, *cursor - *first) > width)
            (*first)++;
    }
    // The cursor went past the left end, and the visible part now starts at it.
    if (*cursor < *first)
        *first = *cursor;
    *last = length;
    // The end is found afresh each time, from the end of the text backwards. With first back at 0,
    // eight characters 10 wide in a width of 50 leave last at 5.
    while (*last > *first && textnpixels(field + *first, *last - *first) > width)
        (*last)--;
    return key;
}

// ---- Art ----

void MODEM_loadart()
{
    // Art, modem list and animations come in as one set, so a second call while they are loaded
    // costs only the layout below.
    if (!MODEM_artloaded) {
        hiddenwindow();
        clearwindow(getcolour(0xFF000000u));
        FEART_load(MODEM_SCREEN, 90, 3);
        pageflip();
        hiddenwindow();
        palettefromart();
        initinversetable();
        MODEMCFG_loadlist();
        MODEM_artloaded = 1;
        FEUI_resetanims();
        FEUI_placeanim(0, 0, 0);
        FEUI_placeanim(1, 87, 0);
        FEUI_placeanim(2, 0, 420);
        FEUI_loadanim("feart\\modemcon\\corner.pog", 0);
        FEUI_loadanim("feart\\modemcon\\banner.pog", 1);
        FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    }
    computelayout();
}

void MODEM_freeart()
{
    if (!MODEM_artloaded)
        return;
    // Releases the same set that MODEM_loadart brought in. The modem list goes too, and is read
    // again with the next load.
    FEART_free(MODEM_SCREEN);
    MODEMCFG_freelist();
    FEUI_freeanims();
    MODEM_artloaded = 0;
}

// ---- Connect menu ----

namespace {

// The modem screens' look (FE_screenlook): 1 with a modem chosen, 0 with none.
int32_t modemlook() { return MODEMCFG_getcustom(0) != 0 ? 1 : 0; }

} // namespace

void MODEM_updatebuttons(int32_t calllist, int32_t call, int32_t answer, int32_t settings)
{
    // The order matches the menu's buttons. An index below 0 stands for a button that the caller
    // does not have, and is skipped.
    const int32_t b[4] = {calllist, call, answer, settings};
    for (int32_t i = 0; i < 4; i++) {
        if (b[i] < 0)
            continue;
        // With a link up all four are switched off. Without one all are switched on first, which
        // undoes the choice an earlier call made for another modem setting.
        if (linked())
            FE_disablehotspot(b[i], 1);
        else
            FE_enablehotspot(b[i]);
    }
    if (linked())
        return;
    // One way of calling is left open: with no modem chosen the call list is off and the direct
    // call stays, and with a modem it is the other way round, the number coming from the list.
    if (MODEMCFG_getcustom(0) == 0) {
        if (calllist >= 0)
            FE_disablehotspot(calllist, 1);
    } else if (call >= 0) {
        FE_disablehotspot(call, 1);
    }
}

void MODEM_buildconnectmenu(int32_t* buttons, int32_t fade)
{
    // Leaves the caller's indices as they were, since nothing is going to be shown.
    if (SHELL_quitrequest)
        return;
    MODEM_loadart();
    // With a fade the page starts black and is faded in below. Without one the caller is coming
    // back from a screen that has already slid away.
    if (fade) {
        hiddenwindow();
        clearwindow(getcolour(0xFF000000u));
    }
    pageflip();
    hiddenwindow();
    palettefromart();
    FE_setshapeorigin(shape(87), 5, 5);
    FE_setshapeorigin(shape(88), 5, 5);
    FE_setshapeorigin(shape(85), 5, 5);
    FE_setshapeorigin(shape(86), 3, 5);
    FEART_setbuttonshapes(shape(82), shape(86), shape(83), shape(85), shape(80), shape(88), shape(81), shape(87));
    FEDRAW_initpopupcolours(32, 80, 85, 12, 40);
    FE_freesprites();
    FE_showwindow(shape(0));
    addforeground();
    shades(0xAC00, FEDRAW_POPUPSHADE2);
    FE_resethotspots(0, 1, 6);
    const int32_t labels[4] = {304, 372, 1118, 221};
    // The four buttons share the normal shape 10 and the pressed shape 15, drawn where each one's
    // own highlight (11 to 14) sits. They return 1 to 4.
    for (int32_t i = 0; i < 4; i++) {
        SHAPE* h = shape(11 + i);
        buttons[i] = FE_addhotspot(-1, 0, -1, 0, h ? shapeposx(h) : 0, h ? shapeposy(h) : 0, -1, 0, shape(10), h,
                                   shape(15), -2, -2, -2, -2, 0, i + 1, -1, LANG_text(labels[i]), SHELL_font_begoth11,
                                   -1, -1, -1, 0);
    }
    // Back returns 6, the code that ends the menu's loop, and answers to Escape as well.
    buttons[4] = addbutton(19, 20, 21, 6, 0, 27, 0);
    addtitle(624);
    FE_drawsprites();
    MODEM_updatebuttons(buttons[0], buttons[1], buttons[2], buttons[3]);
    // Comes after the buttons are switched on or off. With no modem chosen the call list is off,
    // so the focus goes to the call button.
    for (int32_t i = 0; i < 5; i++)
        if (buttons[i] >= 0 && !FE_ishotspotdisabled(buttons[i])) {
            FE_sethotspotfocus(buttons[i], 0);
            break;
        }
    SHELL_resetmouse();
    FE_drawsprites();
    FEUI_drawanims();
    if (fade) {
        FEDRAW_fadein();
        zonereset();
    }
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
}

int32_t MODEM_connectmenu()
{
    MODEM_buildconnectmenu(st.connectbuttons, 1);
    readmouse();
    int32_t result = -1;
    while (result != 6) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        // The look applies only while the hotspot loop runs, and goes back to 0 before any other
        // screen opens.
        FE_screenlook = modemlook();
        result = FE_runhotspots();
        FE_screenlook = 0;
        switch (result) {
        case 1:
            FE_freesprites();
            MODEM_dialdirectory();
            // When dialling brought up a link, the page is not rebuilt here: the link check
            // further down takes over and builds it after the match.
            if (!linked() && !SHELL_quitrequest)
                MODEM_buildconnectmenu(st.connectbuttons, 0);
            break;
        case 2:
        case 3:
            if (result == 2)
                LINK_call();
            else
                LINK_answer();
            FE_flushkeys();
            // Works with the check on code 6 below: until the timeout has run out, a back key left
            // over from the call does not close the menu as well.
            FEDRAW_settimeout(2);
            if (!linked())
                MODEM_updatebuttons(st.connectbuttons[0], st.connectbuttons[1], st.connectbuttons[2],
                                    st.connectbuttons[3]);
            break;
        case 4:
            FE_freesprites();
            MODEM_settings();
            // The settings may have changed the modem, and the rebuild also sets the buttons to
            // suit it.
            if (!SHELL_quitrequest)
                MODEM_buildconnectmenu(st.connectbuttons, 0);
            break;
        case FE_QUITKEY:
            if (askquit()) {
                result = 6;
                SHELL_quitrequest = 1;
            }
            break;
        default:
            break;
        }
        // Back is ignored while the timeout runs. A quit passes, because its flag is already set.
        if (result == 6 && !SHELL_quitrequest && !FEDRAW_timedout())
            result = -1;
        // Reached whichever way the link came up, from the list, a call or an answer. The friendly
        // match frees the art, so the return needs a full build with a fade.
        if (linked() && !SHELL_quitrequest) {
            MODEM_linkedfriendly();
            if (!SHELL_quitrequest)
                MODEM_buildconnectmenu(st.connectbuttons, 1);
        }
        // Catches a pass in which the art was freed and the page not built again; drawing would
        // otherwise go on without it.
        if (!MODEM_artloaded && !SHELL_quitrequest)
            MODEM_buildconnectmenu(st.connectbuttons, 1);
        // The animations are freed with the art, which can still be missing here on a quit.
        if (MODEM_artloaded) {
            FEUI_stepanims();
            FEUI_drawanims();
        }
        FE_drawsprites();
        AUDIO_servicestream();
        zoneflip();
        hiddenwindow();
        // The sub-screens report a quit only through the flag, so this is where it becomes the
        // code that ends the loop.
        if (SHELL_quitrequest)
            result = 6;
    }
    FEDRAW_fadeout();
    FE_freesprites();
    MODEM_freeart();
    return 6;
}

void MODEM_linkedfriendly()
{
    MODEM_freeart();
    FEDRAW_fadeout();
    int32_t r = 0;
    // Team selection runs at least once and comes back after each match. 4 starts a match, 0 ends
    // the session, and any other answer goes round again unless the link is lost or a quit is
    // asked for.
    do {
        r = shellhooks.TEAMSEL_friendly(2);
        if (r == 4)
            shellhooks.SHELL_playmatch();
    } while (r != 0 && LINK_getmachinecount() >= 2 && !SHELL_quitrequest);
}

// ---- Dial directory ----

void MODEM_drawdirectory(int32_t selected, const char* edittext, int32_t editcolumn)
{
    const MODEMLAYOUT& l = MODEM_layout;
    FE_restoresprite(ID_LIST);
    FEFONT_set_font(SHELL_font_begoth9);
    for (int32_t i = 0; i < MODEM_ENTRIES; i++) {
        const int32_t y = l.top + ROWHEIGHT * i;
        if (i == selected)
            FEDRAW_useshade2();
        else
            FEDRAW_useshade1();
        FEUI_drawbox(l.left, y, l.right - l.left, ROWHEIGHT);
        FEFONT_set_colour(i == selected ? 1 : 0);
        char label[16];
        std::snprintf(label, sizeof label, "%d.", int(i + 1));
        fortextxy(label, l.left, y);
        // Without a directory the rows still get their boxes and numbers.
        if (!MODEM_directory)
            continue;
        const char* name = MODEM_name(MODEM_directory, i);
        const char* number = MODEM_number(MODEM_directory, i);
        // The text being edited stands in for the stored one in its own column only. It may be
        // just the visible part of a longer field.
        if (i == selected && edittext && editcolumn == 0)
            MODEM_printleft(l.name, y, l.width, edittext);
        else
            MODEM_printleft(l.name, y, l.width, name);
        // A number is set against the right edge at rest but from the left while edited, so that
        // the cursor has a fixed start.
        if (i == selected && edittext && editcolumn == 1)
            MODEM_printleft(l.number + 3, y, l.right - l.number - 3, edittext);
        else
            MODEM_printright(l.number, y, l.width, number);
    }
    FEDRAW_useshade1();
    FEFONT_set_colour(0);
}

// Edits the field in place and returns 13 or 27. Undoing on 27 is left to the caller, which has to
// keep a copy.
int32_t MODEM_editentry(int32_t column, char* field, int32_t entry, int32_t digitsonly)
{
    const MODEMLAYOUT& l = MODEM_layout;
    // The same start that MODEM_drawdirectory uses for edited text; if the two differed, the
    // cursor would stand beside its character.
    const int32_t x = column == 0 ? l.name : l.number + 3;
    const int32_t width = column == 0 ? l.number - l.name - 4 : l.right - (l.number + 3);
    const int32_t y = l.top + ROWHEIGHT * entry;
    // Last starts at the full length, and the first pass cuts it down to what fits.
    int32_t cursor = 0, first = 0, last = int32_t(std::strlen(field));
    // The hotspot keyboard and the mouse cursor are put away for the edit, and both must be put
    // back before returning.
    FE_removekeyboard();
    FE_removesprite(0);
    FEFONT_set_font(SHELL_font_begoth9);
    int32_t key = 0;
    // The edit ends on Enter or Escape alone: with flips that do not wait
    // for the display, a bound on the passes would end it between two keys.
    for (;;) {
        AUDIO_servicestream();
        FE_movesprites();
        key = MODEM_edittext(field, MODEM_FIELDSIZE, &cursor, &first, &last, width, digitsonly);
        // A number that is too long loses characters from its end, while a long name is kept and
        // scrolls. The cut can leave the marks past the new end, so they are pulled back before
        // the visible part is copied.
        if (digitsonly) {
            while (*field && textpixels(field) > width - 6)
                field[std::strlen(field) - 1] = 0;
            const int32_t n = int32_t(std::strlen(field));
            cursor = std::min(cursor, n);
            last = std::min(last, n);
            first = std::min(first, n);
        }
        char visible[MODEM_FIELDSIZE + 1];
        std::snprintf(visible, sizeof visible, "%.*s", int(last - first), field + first);
        MODEM_drawdirectory(entry, visible, column);
        FEFONT_set_colour(1);
        OVERLAY_drawcursor(x, y, visible, cursor - first);
        FEFONT_set_colour(3);
        // The arrows show that text is hidden to the left or to the right.
        if (first > 0)
            fortextxy("<", x - 8, y - 1);
        if (last < int32_t(std::strlen(field)))
            fortextxy(">", x + width - 2, y);
        FEFONT_set_colour(0);
        zoneflip();
        hiddenwindow();
        // Tested after the flip, so the last state of the field is still shown.
        if (key == 13 || key == 27)
            break;
    }
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_installkeyboard();
    FE_flushkeys();
    return key;
}

int32_t MODEM_selectrow(int32_t code)
{
    // Focus alone does not select: a mouse button must be down, so passing over rows on the way to
    // a button keeps the selection. The buttons have focus value -1 and never match a row.
    if (code >= 0 && code < MODEM_ENTRIES && mbuttons && code != MODEM_selected) {
        MODEM_selected = code;
        MODEM_drawdirectory(MODEM_selected, nullptr, 0);
    }
    return 0;
}

int32_t MODEM_dialdirectory()
{
    const MODEMLAYOUT& l = MODEM_layout;
    FEUI_redrawanims();
    pageflip();
    hiddenwindow();
    palettefromart();
    MODEM_directory = static_cast<uint8_t*>(reservememadrz("DIALDIR", MODEM_DIRECTORYSIZE, 0));
    if (!MODEM_directory)
        return 1;
    MODEM_loaddirectory(MODEM_directory);
    FE_freesprites();
    FE_showwindow(shape(0));
    addforeground();
    shades(0xB000, 0x6000);
    FE_resethotspots(0, 1, 6);
    addtitle(304);
    // Added first and therefore index 0, which is where the downward step of the three labelled
    // buttons leads.
    addbutton(19, 20, 21, 4, -1, 27, 0);
    addbutton(22, 23, 24, 5, -1, -1, 0);
    const int32_t backindex = 0;
    addbutton(25, 26, 27, 1, -1, -1, 340, backindex);
    addbutton(28, 29, 30, 2, -1, -1, 293, backindex);
    const int32_t dialbutton = addbutton(31, 32, 33, 3, -1, -1, 300, backindex);
    // Rows return code 0, which the switch below ignores. Their focus value is the row number, and
    // the selection is made by the focus callback.
    for (int32_t i = 0; i < MODEM_ENTRIES; i++)
        FE_addhotspot(179, l.top - 4 + ROWHEIGHT * i, 354, ROWHEIGHT, 179, l.top - 4 + ROWHEIGHT * i, 179,
                      l.top - 4 + ROWHEIGHT * i, nullptr, nullptr, nullptr, -2, -2, -2, -2, i, 0, -1, nullptr, nullptr,
                      0, 0, -1, 0);
    FEFONT_set_font(SHELL_font_begoth9);
    FEFONT_set_colour(3);
    FEDRAW_useshade2();
    fortextxy(LANG_text(644), l.name, l.top - 18);
    const char* head = LANG_text(691);
    fortextxy(head, l.right - 5 - textpixels(head), l.top - 18);
    FEFONT_set_colour(0);
    FEDRAW_useshade1();
    FE_addarea(ID_LIST, l.left, l.top, l.right - l.left, 182);
    FE_drawsprites();
    FE_setfocuscallback(MODEM_selectrow);
    MODEM_selected = 0;
    MODEM_drawdirectory(MODEM_selected, nullptr, 0);
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(dialbutton, 0);
    FE_drawsprites();
    readmouse();
    int32_t modified = 0, leave = 0;
    while (!leave) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        const int32_t code = FE_runhotspots();
        // Held for the whole pass, so that editing, undoing and redrawing all concern the same
        // row.
        const int32_t sel = MODEM_selected;
        const bool selected = sel >= 0 && sel < MODEM_ENTRIES;
        switch (code) {
        case 1:
            if (selected) {
                // Both fields are copied before the first edit, because Escape in the number
                // column also takes back a name already confirmed with Enter.
                char name[MODEM_FIELDSIZE], number[MODEM_FIELDSIZE];
                std::memcpy(name, MODEM_name(MODEM_directory, sel), MODEM_FIELDSIZE);
                std::memcpy(number, MODEM_number(MODEM_directory, sel), MODEM_FIELDSIZE);
                int32_t key = MODEM_editentry(0, MODEM_name(MODEM_directory, sel), sel, 0);
                if (key != 27)
                    key = MODEM_editentry(1, MODEM_number(MODEM_directory, sel), sel, 1);
                if (key == 27) {
                    std::memcpy(MODEM_name(MODEM_directory, sel), name, MODEM_FIELDSIZE);
                    std::memcpy(MODEM_number(MODEM_directory, sel), number, MODEM_FIELDSIZE);
                } else {
                    // Enter in both columns counts as a change even when the texts are the same.
                    modified = 1;
                }
                MODEM_drawdirectory(sel, nullptr, 0);
            }
            break;
        case 2:
            if (selected) {
                if (OVERLAY_asktext(114, 1, 1) == 1) {
                    // Ending each string at its first byte is enough for it to read as empty.
                    MODEM_name(MODEM_directory, sel)[0] = 0;
                    MODEM_number(MODEM_directory, sel)[0] = 0;
                    modified = 1;
                }
                MODEM_drawdirectory(sel, nullptr, 0);
            }
            break;
        case 3:
            if (selected) {
                // A copy is cleaned and dialled, and the entry in the directory stays as it is.
                char number[MODEM_FIELDSIZE];
                std::memcpy(number, MODEM_number(MODEM_directory, sel), MODEM_FIELDSIZE);
                number[MODEM_FIELDSIZE - 1] = 0;
                MODEM_cleannumber(number);
                // True only when something other than spaces is left. Two spaces give 2 < 2 and an
                // empty number 0 < 0, and neither is dialled; "5 5" gives 0 < 3 and is.
                if (std::strspn(number, " ") < std::strlen(number)) {
                    MODEMCFG_setnumber(number);
                    LINK_call();
                    if (linked()) {
                        // Leaving lets the connect menu see the link and start the friendly match.
                        leave = 1;
                    } else {
                        FE_flushkeys();
                        FEDRAW_settimeout(2);
                    }
                }
            }
            break;
        // Back without saving. Dropping the mark after the question makes the save below pass over
        // the changes. As on the connect menu, it is ignored shortly after a failed call.
        case 4:
            if (FEDRAW_timedout()) {
                if (!modified || OVERLAY_asktext(591, 1, 1) == 1) {
                    modified = 0;
                    leave = 1;
                }
            }
            break;
        // Leaves with the mark still set, so the changes are saved below.
        case 5:
            leave = 1;
            break;
        case FE_QUITKEY:
            if (askquit()) {
                SHELL_quitrequest = 1;
                leave = 1;
            }
            break;
        default:
            break;
        }
        // Every way out comes through here, so a link or a quit saves too. When saving fails the
        // screen stays open with its changes, except for a link or a quit, which cannot wait.
        if (leave && modified) {
            if (MODEM_savedirectory(MODEM_directory))
                modified = 0;
            else if (!linked() && !SHELL_quitrequest)
                leave = 0;
        }
        frame();
    }
    // Taken out before the block is freed, since the callback draws from the directory.
    FE_setfocuscallback(FE_nocallback);
    purgememadr(MODEM_directory);
    MODEM_directory = nullptr;
    leavescreen();
    return 1;
}

// ---- Settings ----

void MODEM_updatesettingrows()
{
    // Rows 3, 4 and 5 are the buttons after rows 0-2.
    for (int32_t row = 3; row <= 5; row++) {
        // The rows are added first on the settings screen, so a row's number is also its hotspot
        // index. With no modem chosen these three have nothing to set.
        if (MODEMCFG_getcustom(0) == 0)
            FE_disablehotspot(row, 1);
        else
            FE_enablehotspot(row);
    }
}

void MODEM_drawsettings(int32_t x, int32_t y, int32_t width, int32_t row, const char* texts)
{
    // Drawn again each time to cover the old values, because the new ones are written straight
    // onto the page.
    if (SHAPE* panel = shape(2))
        FEUI_drawmasked(panel, shapeposx(panel), shapeposy(panel));
    // The distance between the first two highlights is the step from one line to the next.
    const int32_t pitch = sy(41) - sy(40);
    FEFONT_set_font(SHELL_font_begoth9);
    for (int32_t i = 0; i < 6; i++) {
        FEFONT_set_colour(i == row ? 1 : 0);
        char text[MODEMCFG_TEXT + 1];
        // Copies at most one field's length, so a text that fills its field without a closing zero
        // cannot run into the next one.
        std::snprintf(text, sizeof text, "%.*s", int(MODEMCFG_TEXT), texts + MODEMCFG_TEXT * i);
        // With no modem chosen the first line shows a fixed text in place of the stored one.
        const char* shown = i == 0 && MODEMCFG_getcustom(0) == 0 ? LANG_text(306) : text;
        MODEM_printleft(x, y + 4 + pitch * i, width, shown ? shown : "");
    }
    FEFONT_set_colour(0);
}

namespace {

void drawpanel(int32_t row) { MODEM_drawsettings(sx(2) + 4, sy(2), sw(2) - 8, row, st.modemtexts); }

void settingchanged(int32_t row)
{
    // The order matters: the texts are fetched again before the panel is drawn, so it shows what
    // the configuration now holds.
    MODEM_changed = 1;
    MODEM_updatesettingrows();
    MODEMCFG_copysettingtexts(st.modemtexts);
    drawpanel(row);
}

} // namespace

void MODEM_editsetting(int32_t, char* texts, int32_t row)
{
    char* text = texts + MODEMCFG_TEXT * row;
    char copy[MODEMCFG_TEXT];
    // The copy is taken before the closing zero is forced, so Escape brings back the field byte
    // for byte.
    std::memcpy(copy, text, MODEMCFG_TEXT);
    text[MODEMCFG_TEXT - 1] = 0;
    FE_removekeyboard();
    FE_removesprite(0);
    FEFONT_set_font(SHELL_font_begoth9);
    const int32_t pitch = sy(41) - sy(40);
    int32_t cursor = int32_t(std::strlen(text)), key = 0;
    while (key != 13 && key != 27) {
        AUDIO_servicestream();
        FE_movesprites();
        key = FEDRAW_edittextkey(text, 37, &cursor, 0x7FFF, 0);
        // This field does not scroll; what is too wide for the panel is cut from the end, and the
        // cursor follows.
        while (*text && textpixels(text) > sw(2) - 14)
            text[std::strlen(text) - 1] = 0;
        cursor = std::min(cursor, int32_t(std::strlen(text)));
        drawpanel(row);
        FEFONT_set_colour(1);
        OVERLAY_drawcursor(sx(2) + 4, sy(2) + 4 + pitch * row, text, cursor);
        FEFONT_set_colour(0);
        zoneflip();
        hiddenwindow();
    }
    if (key == 27)
        std::memcpy(text, copy, MODEMCFG_TEXT);
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_installkeyboard();
    FE_flushkeys();
}

int32_t MODEM_settingsfocus(int32_t code)
{
    // The back and save buttons give -1 here, which redraws the panel with no line highlighted.
    const int32_t row = code >= 0 && code < 6 ? code : -1;
    if (row != MODEM_lastrow) {
        MODEM_lastrow = row;
        drawpanel(row);
    }
    return 0;
}

int32_t MODEM_settingsedge(int32_t value)
{
    // Only the edge values from the rows table concern this callback; -1 and -2 also occur as
    // neighbours and are passed over.
    if (value > -10 || value < -21)
        return 0;
    // Each setting has a pair of values, even for back and odd for on. -14 gives (14 - 10) / 2 = 2
    // and the previous choice; -15 also gives 2 by whole division, and the next choice.
    const int32_t v = -value;
    const int32_t setting = (v - 10) / 2;
    if (v % 2)
        MODEMCFG_nextfield(setting);
    else
        MODEMCFG_prevfield(setting);
    AUDIO_playsfx(SFX_PRESS);
    settingchanged(setting == 5 ? 5 : setting);
    return 0;
}

int32_t MODEM_settings()
{
    MODEM_changed = 0;
    FEUI_redrawanims();
    pageflip();
    hiddenwindow();
    palettefromart();
    FE_freesprites();
    FE_showwindow(shape(0));
    addforeground();
    shades(0xAA00, 0xC000);
    FE_resethotspots(0, 1, 6);
    addtitle(629);
    if (SHAPE* panel = shape(2))
        FE_addshapeonce(ID_PANEL, shapeposx(panel), shapeposy(panel), panel, 1);
    FE_sethovercallback(MODEM_settingsedge);
    struct ROW {
        int32_t text, left, right;
    };
    // Left and right of rows 0, 1, 2 and 5 are edge values for MODEM_settingsedge instead of
    // neighbours. Rows 3 and 4 hold typed text and have -1 on both sides.
    const ROW rows[6] = {{631, -10, -11}, {220, -12, -13}, {150, -14, -15},
                         {505, -1, -1},   {302, -1, -1},   {301, -20, -21}};
    // The rows share one normal and one pressed look, stored at the first
    // row: each row draws them where its own highlight sits.
    for (int32_t r = 0; r < 6; r++) {
        SHAPE* h = shape(40 + r);
        const int32_t y = h ? shapeposy(h) : 0, height = h ? shapeheight(h) : 0;
        // Up and down lead to the rows beside it, with -2 at both ends. The focus value is r and
        // the code r + 1, so the switch below takes 1 off to get the setting.
        FE_addhotspot(sx(40), y, sw(40), height, sx(50), y, -1, 0, shape(50), h, shape(51), r == 0 ? -2 : r - 1,
                      r == 5 ? -2 : r + 1, rows[r].left, rows[r].right, r, r + 1, -1, LANG_text(rows[r].text),
                      SHELL_font_begoth11, -1, -1, -1, 0);
    }
    addbutton(19, 20, 21, 8, -1, 27, 0);
    addbutton(22, 23, 24, 9, -1, -1, 0);
    FE_setfocuscallback(MODEM_settingsfocus);
    FE_sethotspotfocus(0, 0);
    MODEM_updatesettingrows();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    MODEMCFG_copysettingtexts(st.modemtexts);
    // Matches the panel drawn below, so the callback redraws only when the focus really moves.
    MODEM_lastrow = 0;
    // The panel's item goes onto the page first: the values are written on it.
    FE_drawsprites();
    drawpanel(0);
    readmouse();
    int32_t result = -1;
    while (result < 0) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        FE_screenlook = modemlook();
        const int32_t code = FE_runhotspots();
        FE_screenlook = 0;
        switch (code) {
        case 1:
        case 2:
        case 3:
        case 6: {
            const int32_t setting = code - 1;
            // The leave code tells which way to step: -1 goes back, anything else goes on.
            if (OPTIONS_leavecode() == -1)
                MODEMCFG_prevfield(setting);
            else
                MODEMCFG_nextfield(setting);
            // Row 0 picks the modem. Its entry is taken over after the step and before the texts
            // are copied for the panel.
            if (setting == 0)
                MODEMCFG_usemodementry();
            settingchanged(setting);
            break;
        }
        case 4:
        case 5:
            MODEM_editsetting(sx(2) + 4, st.modemtexts, code - 1);
            {
                // The configuration is given a copy that is sure to end in a zero.
                char text[MODEMCFG_TEXT];
                std::memcpy(text, st.modemtexts + MODEMCFG_TEXT * (code - 1), MODEMCFG_TEXT);
                text[MODEMCFG_TEXT - 1] = 0;
                MODEMCFG_setfieldtext(code - 1, text);
            }
            settingchanged(code - 1);
            break;
        case 8:
            // Back drops the changes. They were made in the live configuration, so undoing them
            // means reading the list again and applying it. Any answer but 1 leaves the screen
            // open.
            if (MODEM_changed) {
                if (OVERLAY_asktext(591, 1, 1) != 1)
                    break;
                MODEMCFG_freelist();
                MODEMCFG_loadlist();
                MODEMCFG_apply();
            }
            result = 1;
            break;
        case 9:
            // Leaving with nothing changed neither applies nor writes anything.
            if (MODEM_changed) {
                MODEMCFG_apply();
                MODEMCFG_savelist();
            }
            result = 1;
            break;
        case FE_QUITKEY:
            if (askquit()) {
                SHELL_quitrequest = 1;
                // Any value from 0 on ends the loop; the connect menu looks at the quit flag and
                // not at this number.
                result = 8;
            }
            break;
        default:
            break;
        }
        frame();
    }
    // Both callbacks draw the panel, so they go before the screen does.
    FE_sethovercallback(FE_nocallback);
    FE_setfocuscallback(FE_nocallback);
    leavescreen();
    return result;
}

void MODEM_reset()
{
    // Only forgets, and frees nothing. With the art still loaded MODEM_freeart has to come first,
    // because once the flag is 0 it returns at once.
    MODEM_artloaded = 0;
    MODEM_directory = nullptr;
    MODEM_selected = 0;
    MODEM_changed = 0;
    MODEM_lastrow = -1;
    MODEM_layout = {};
    st = {};
}

} // namespace kova
