/*
 * Runs the options screen as two page loops that OPTIONS_screen alternates: the main page returns
 * a button code, and the joystick code leads to the calibration page and back. Edits go into the
 * live options record at once, while st.savedcopy keeps the record as it was on entry, so OK can
 * compare the two and cancel can copy it back. The list is a window of eight fixed hotspots over a
 * longer order table, moved by changing optscreen.top and then relabelling and redrawing. Drawing
 * the values also records where the volume bars lie, and the mouse drag test depends on those
 * positions.
 */
#include "frontend/optscreen.h"

#include <cstdio>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "audio/audio.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/zone.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/mouse.h"
#include "session/controls.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/options.h"
#include "services/teamdb.h"

namespace kova {

// A list row is not an option number: row 1 is option 18 and row 3 is option 17, so code holding a
// row has to go through this table.
const int32_t OPTSCREEN_order[OPTSCREEN_ROWS] = {0, 18, 1, 17, 2, 19, 3, 9, 14, 13, 10, 11, 16, 6, 7, 20, 8, 12, 23, 22};

// The same values stand in OPTSCREEN_reset; change both together.
OPTSCREENSTATE optscreen = {1, 0, 0, -1, {-1, -1, -1}, 1};

namespace {

constexpr int32_t CALIBRATEX = 30, CALIBRATEY = 116;
// Codes 0 to 7 belong to the visible rows, so the buttons start at 8. Raising OPTSCREEN_VISIBLE
// would make them collide.
constexpr int32_t CODE_JOYSTICK = 8, CODE_DEFAULTS = 9, CODE_CANCEL = 10, CODE_OK = 11;
constexpr int32_t ITEM_VALUE = 101, ITEM_KNOB = 102, ITEM_CALIBRATE = 103, ITEM_BOX = 105, ITEM_TRACK = 106,
                  ITEM_STICK = 107, ITEM_TITLEBOX = 108, ITEM_TITLE = 109, ITEM_RELEASE = 350;
// 20 rows less 8 visible ones: the window's top can go no further than 12.
constexpr int32_t LASTTOP = OPTSCREEN_ROWS - OPTSCREEN_VISIBLE;

// The module's state; the reset puts it back as a whole.
struct OPTSCREENMODSTATE {
    int32_t ownquitflag;
    OPTIONS savedcopy;
    FESLIDER listslider;
    // The slider is given the addresses of these entries, not the shapes themselves, so they live
    // here and not on mainpage's stack.
    SHAPE* sliderparts[3];
    // One buffer for each visible row, since the eight texts are on the screen together.
    char valuetext[OPTSCREEN_VISIBLE][64];
};
OPTSCREENMODSTATE st;

// Resetting assigns to st in place, so this address stays good.
constexpr OPTSCREENHOOKS optscreendefaults = {&st.ownquitflag};

const void* font(const char* name) { return fehooks.SHELL_font(name); }

// Needs the three volume options to be numbered in a row; drawvalues and barunder also count from
// the first of them.
bool isvolume(int32_t n) { return n >= OPT_EFFECTSVOLUME && n <= OPT_THIRDVOLUME; }

// A picture number out of range gives null, and the four helpers below turn null into 0, so
// missing art yields empty geometry instead of a bad read.
SHAPE* art(int32_t n) { return n >= 0 && n < FEART_SHAPECOUNT ? FEART_shapes[n] : nullptr; }
int32_t artx(int32_t n) { return art(n) ? shapeposx(art(n)) : 0; }
int32_t arty(int32_t n) { return art(n) ? shapeposy(art(n)) : 0; }
int32_t artw(int32_t n) { return art(n) ? shapewidth(art(n)) : 0; }
int32_t arth(int32_t n) { return art(n) ? shapeheight(art(n)) : 0; }

// The volume bar's line starts 4 pixels into the first value box.
int32_t barleft() { return artx(25) + 4; }

void quit() { *optscreenhooks.SHELL_quitrequest = 1; }
bool quitrequested() { return *optscreenhooks.SHELL_quitrequest != 0; }

// Redraws the eight visible rows from the options record. Whatever changes a value, the top row or
// the selection has to call this afterwards.
void drawvalues()
{
    // The knobs were drawn over the bars: they give back their ground first.
    FE_removesprite(ITEM_KNOB);
    FE_removesprite(ITEM_VALUE);
    // Bars are first taken as hidden; just the volume rows inside the window get a y again below,
    // so a bar scrolled away can't be dragged.
    for (int32_t& y : optscreen.bary)
        y = -1;
    const void* f11 = font("begoth11");
    // The knob's travel is the bar's width less its own, as in OPTSCREEN_dragvolume.
    int32_t span = artw(33) - artw(34);
    if (span < 0)
        span = 0;
    for (int32_t i = 0; i < OPTSCREEN_VISIBLE; i++) {
        int32_t n = OPTSCREEN_order[optscreen.top + i];
        int32_t boxtop = arty(25 + i);
        if (isvolume(n)) {
            int32_t y = boxtop + 9;
            FE_addshape(ITEM_VALUE, barleft(), y, art(33), 1);
            int32_t value = OPTIONS_get(n);
            // With a bar of 140 and a knob of 14 the travel is 126, so value 50 puts the knob 63
            // pixels right of the bar's left edge.
            FE_addshape(ITEM_KNOB, artx(25) + span * value / 100 + 4, y, art(34), 1);
            optscreen.bary[n - OPT_EFFECTSVOLUME] = y;
        } else {
            // Value texts are short; a long one is cut to the box (the
            // capitals may double a letter).
            const char* text = OPTIONS_valuetext(n);
            // Half the size of the target: 31 letters that all double make 62, which fits in 64
            // with the terminator.
            char part[sizeof st.valuetext[i] / 2];
            std::snprintf(part, sizeof part, "%s", text ? text : "");
            LANG_upcase(part, st.valuetext[i]);
            FE_addtext(ITEM_VALUE, barleft(), boxtop + 4, -1, -1, f11, i == optscreen.selected ? 1 : 0, st.valuetext[i],
                       0);
        }
    }
}

// Hotspot i stands for visible row i wherever the list is scrolled to; scrolling changes its text,
// not the hotspot.
void labelrows()
{
    const void* f = font("begoth13");
    for (int32_t i = 0; i < OPTSCREEN_VISIBLE; i++) {
        const char* name = OPTIONS_rowname(OPTSCREEN_order[optscreen.top + i]);
        FE_sethotspottext(i, name ? name : "", f, -4, -1);
    }
}

// The list placed so that absolute row a shows (and is selected where it
// can be); also the list slider's callback.
int32_t placelist(int32_t a)
{
    // Moves the window as little as the cases below allow, then relabels, focuses and redraws in
    // one go. The result is the row asked for, raised to 0 if negative, and not necessarily the
    // row selected.
    OPTSCREENSTATE& s = optscreen;
    if (a < 0)
        a = 0;
    if (a < s.top) {
        // One of the first eight rows snaps the window to the top: from top 3, row 2 gives top 0
        // and place 2. From top 10, row 9 gives top 9 and the place stays.
        if (a < OPTSCREEN_VISIBLE) {
            s.top = 0;
            s.selected = a;
        } else {
            s.top = a;
        }
    } else if (a > s.top + OPTSCREEN_VISIBLE - 1) {
        // The selection keeps its place on the screen: with top 0 and place 7, row 8 gives top 1.
        s.top = a - s.selected;
    } else {
        s.selected = a - s.top;
    }
    // Past the end the last window is shown with its bottom row selected: row 15 at place 0 would
    // need top 15, and 15 + 8 exceeds 20, so top becomes 12 and the place 7.
    if (s.top + OPTSCREEN_VISIBLE > OPTSCREEN_ROWS) {
        s.selected = OPTSCREEN_VISIBLE - 1;
        s.top = LASTTOP;
    }
    if (s.top < 0)
        s.top = 0;
    FE_removesprite(ITEM_RELEASE);
    labelrows();
    if (s.selected >= 0)
        FE_sethotspotfocus(s.selected, 0);
    drawvalues();
    return a;
}

// Cancel and OK have null texts and need no relabelling; these two labels have to be fetched again
// after a language change.
void labelbuttons()
{
    const void* f = font("begoth13");
    FE_sethotspottext(CODE_JOYSTICK, LANG_text(535), f, -5, -1);
    FE_sethotspottext(CODE_DEFAULTS, LANG_text(277), f, -5, -1);
}

// A changed language option loads its texts at once; the commentary is
// only recorded in language 0.
void languagecheck()
{
    // Compares the option with the language loaded, so it can be called after any edit and does
    // nothing unless the two differ.
    int32_t language = OPTIONS_get(OPT_LANGUAGE);
    if (language == LANG_current())
        return;
    LANG_select(language);
    // The title is a picture in the language's own archive: load that of
    // the new language and show it in place of the old one.
    FE_removesprite(ITEM_TITLE);
    // The old title's sprite is removed before this call and FEART_lxshapes[0] is read again after
    // it, because the call replaces the picture.
    FEART_reloadlanguage(1, 1);
    if (SHAPE* title = FEART_lxshapes[0])
        FE_addshape(ITEM_TITLE, shapeposx(title), shapeposy(title), title, 1);
    OPTIONS_set(OPT_COMMENTARY, language == 0 ? 1 : 0);
    drawvalues();
    // The row passed is already in the window, so nothing scrolls: top 5 and place 3 give row 8,
    // which is place 3 again. The call is made to fetch the row names anew; with no selection,
    // place 0 gets it.
    placelist(optscreen.top + (optscreen.selected < 0 ? 0 : optscreen.selected));
    labelbuttons();
}

// Told which hotspot has the focus. A row becomes the selection and moves the slider's thumb; a
// button clears the selection; -1 leaves it alone.
int32_t rowfocus(int32_t c)
{
    if (c >= 0 && c < OPTSCREEN_VISIBLE) {
        optscreen.selected = c;
        // The slider counts absolute rows: top 5 and hotspot 2 give 7.
        st.listslider.value = optscreen.top + c;
        drawvalues();
        FE_setslider(&st.listslider, -1, -1);
    } else if (c != -1) {
        optscreen.selected = -1;
        drawvalues();
    }
    return c;
}

// Receives the negative links that mainpage gives the row hotspots: -10 above the first, -11 below
// the last, -15 and -16 for the previous and next value.
int32_t rowkeys(int32_t link)
{
    OPTSCREENSTATE& s = optscreen;
    int32_t row = s.selected < 0 ? 0 : s.selected;
    switch (link) {
    case -10:
        if (s.top >= 1) {
            AUDIO_playsfx(SFX_FOCUS);
            placelist(s.top + row - 1);
        }
        break;
    case -11: {
        int32_t before = s.top;
        AUDIO_playsfx(SFX_FOCUS);
        placelist(s.top + row + 1);
        // At top 12 the row asked for is 20, which placelist clamps back to top 12. An unchanged
        // top therefore means the end of the list, and the focus moves on to the button below.
        if (s.top == before)
            FE_sethotspotfocus(CODE_JOYSTICK, 1);
        break;
    }
    case -15:
    case -16: {
        if (s.selected < 0)
            break;
        int32_t n = OPTSCREEN_order[s.top + s.selected];
        OPTIONS_set(n, link == -15 ? OPTIONS_PREVIOUS : OPTIONS_NEXT);
        if (!isvolume(n))
            AUDIO_playsfx(SFX_PRESS);
        languagecheck();
        FEAUDIO_update();
        drawvalues();
        break;
    }
    default:
        break;
    }
    return link;
}

// Fills all 768 bytes, three for each of 256 colours: from the background's palette, or from the
// display's current one if there is no background. The shade tables are built from this buffer, so
// it can't be left unset.
void palettes(uint8_t* palette)
{
    const uint8_t* p = art(0) ? FEDRAW_setshapepalette(art(0)) : nullptr;
    if (p)
        std::memcpy(palette, p, 768);
    else
        getvgapalette(0, 256, palette);
    FEDRAW_loadinversetable("options.inv");
    FEFONT_init_ctables();
}

// The cursor is sprite 0, the number the drag and calibration loops pass when they move it
// themselves.
void addcursor()
{
    if (SHAPE* cursor = fehooks.SHELL_cursorshape())
        FE_addshape(0, mx, my, cursor, 1);
}

// The drag test: a press within a visible volume bar or up to 26 pixels
// below its top.
int32_t barunder(int32_t x, int32_t y)
{
    int32_t left = barleft();
    if (x < left || x >= left + artw(33))
        return -1;
    // With bary[1] at 200, y from 200 to 225 gives option 18; hidden bars, at -1, are passed over.
    for (int32_t k = 0; k < 3; k++)
        if (optscreen.bary[k] >= 0 && y >= optscreen.bary[k] && y < optscreen.bary[k] + 26)
            return OPT_EFFECTSVOLUME + k;
    return -1;
}

void frame()
{
    FEUI_stepanims();
    FEUI_drawanims();
    FE_drawsprites();
    zoneflip();
}

// Builds the page, shows one whole frame before fading in, then loops until the joystick, cancel
// or OK code, which it returns. Settling the record comes after the loop.
int32_t mainpage()
{
    OPTSCREENSTATE& s = optscreen;
    // After the joystick page fade is 0: that page slid out, so this one neither clears nor fades
    // in.
    if (s.fade)
        FEDRAW_clearpage();
    pageflip();
    uint8_t palette[768];
    palettes(palette);
    FE_setshapeorigin(art(87), 5, 5);
    FE_setshapeorigin(art(88), 5, 5);
    FE_setshapeorigin(art(85), 5, 5);
    FE_setshapeorigin(art(86), 3, 5);
    FEART_setbuttonshapes(art(82), art(86), art(83), art(85), art(80), art(88), art(81), art(87));
    FEDRAW_initpopupcolours(0, 0, 0, 0, 0);
    // The parts are written on a 0 to 255 scale and shifted down to 6 bits: 97 becomes 24.
    FEDRAW_popupfill = FEUI_getcolour(FEDRAW_rgb6(44 >> 2, 97 >> 2, 89 >> 2));
    FEDRAW_popupdark = FEUI_getcolour(FEDRAW_rgb6(0, 40 >> 2, 40 >> 2));
    FEDRAW_popuplight = FEUI_getcolour(FEDRAW_rgb6(113 >> 2, 154 >> 2, 125 >> 2));
    FE_freesprites();
    FE_showwindow(art(0));
    FEDRAW_setshadetables(0xAC00, 0x9C00, palette);
    FE_resethotspots(0, 1, 6);
    FE_setfocuscallback(rowfocus);
    FE_sethovercallback(rowkeys);
    const void* f13 = font("begoth13");
    for (int32_t i = 0; i < OPTSCREEN_VISIBLE; i++) {
        // The hotspot runs from the label's left edge to the value box's right edge: a label at 40
        // and a box at 300, 120 wide, give 380.
        int32_t width = artx(25 + i) + artw(25 + i) - artx(1 + i);
        FE_addhotspot(-2, 0, width, arth(1 + i), -1, 0, -1, 0, art(1 + i), art(9 + i), art(17 + i), i == 0 ? -10 : -2,
                      i == 7 ? -11 : -2, -15, -16, i, i, -1, "", f13, -4, -1, -1, 0);
    }
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -1, 0, art(39), art(40), art(41), -2, -2, -2, -2, CODE_JOYSTICK, CODE_JOYSTICK,
                  -1, LANG_text(535), f13, -5, -1, -1, 0);
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -1, 0, art(42), art(43), art(44), -2, -2, -2, -2, CODE_DEFAULTS, CODE_DEFAULTS,
                  -1, LANG_text(277), f13, -5, -1, -1, 0);
    // Key 27, Escape, acts as cancel; the link 7 leads up to the last visible row.
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -1, 0, art(45), art(46), art(47), 7, -2, -2, -2, CODE_CANCEL, CODE_CANCEL, 27,
                  nullptr, nullptr, 0, 0, -1, 0);
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -1, 0, art(48), art(49), art(50), 7, -2, -2, -2, CODE_OK, CODE_OK, -1, nullptr,
                  nullptr, 0, 0, -1, 0);
    if (SHAPE* title = FEART_lxshapes[0])
        FE_addshape(ITEM_TITLE, shapeposx(title), shapeposy(title), title, 1);
    for (int32_t i = 0; i < OPTSCREEN_VISIBLE; i++)
        if (art(25 + i))
            FE_addshapeonce(ITEM_BOX, artx(25 + i), arty(25 + i), art(25 + i), 0);
    // The track with its arrows: the list's slider draws only its thumb.
    for (int32_t n : {35, 36, 37})
        if (art(n))
            FE_addshapeonce(ITEM_TRACK, artx(n), arty(n), art(n), n != 35);
    // The boxes lie under the values, which come before them in the list:
    // they are drawn now, once.
    FE_drawsprites();
    st.listslider = FESLIDER{};
    st.listslider.orientation = 0;
    st.listslider.id = 0;
    st.sliderparts[0] = art(36);
    st.sliderparts[1] = art(37);
    st.sliderparts[2] = art(38);
    st.listslider.uppressed = &st.sliderparts[0];
    st.listslider.downpressed = &st.sliderparts[1];
    st.listslider.thumb = &st.sliderparts[2];
    st.listslider.thumbx = artx(35);
    st.listslider.minimum = arty(35);
    // The thumb's height is taken off so that it stops at the track's end: a track at 100, 200
    // high, with a thumb of 20 gives 100 to 280.
    st.listslider.maximum = arty(35) + arth(35) - arth(38);
    st.listslider.count = OPTSCREEN_ROWS;
    st.listslider.page = OPTSCREEN_VISIBLE;
    st.listslider.listx = -1000; // off the screen: the arrows, page areas and thumb work
    st.listslider.listy = -1000;
    st.listslider.listwidth = st.listslider.listheight = 1;
    st.listslider.companion = -1;
    st.listslider.callback = placelist;
    FE_addslider(&st.listslider, 0);
    addcursor();
    FE_sethotspotfocus(0, 0);
    // Row 0 has the focus: a pointer resting over another row takes it
    // only once it moves.
    FE_holdmousefocus();
    // The list opens at its first row, also on the way back from the joystick page. This comes
    // before placelist, which works from the current top.
    s.top = 0;
    s.selected = 0;
    // The row hotspots were added with empty texts; this fills them in and draws the values.
    placelist(0);
    FEUI_stepanims();
    FEUI_drawanims();
    FE_drawsprites();
    zoneflip();
    if (s.fade)
        FEDRAW_fadein();
    s.dragging = -1;
    s.press = 1;
    int32_t code = -1;
    while (code != CODE_CANCEL && code != CODE_OK && code != CODE_JOYSTICK) {
        AUDIO_servicestream();
        FE_markchanged(ITEM_TITLE, 1);
        FE_movesprites();
        // Hotspots don't run during a drag, so without this the previous round's code would be
        // acted on again.
        code = -1;
        // During a drag this branch reads the input and moves the cursor itself. The pointer may
        // leave the bar; just releasing the button ends the drag.
        if (s.dragging >= 0) {
            FE_readinput();
            FE_movesprite(0, mx, my);
            OPTIONS_set(s.dragging, OPTSCREEN_dragvolume(mx, barleft(), artw(33), artw(34)));
            FEAUDIO_update();
            drawvalues();
            if (feinput.mousebuttons == 0) {
                s.dragging = -1;
                s.press = 3;
                FE_removesprite(ITEM_RELEASE);
            }
        } else {
            code = FE_runhotspots();
            // The round after a drag drops its hotspot code, so letting go over a button doesn't
            // press it.
            if (s.press == 3) {
                code = -1;
                s.press = 1;
            }
            if (feinput.mousebuttons != 0) {
                // Only a fresh press can start a drag. Once press is 0, moving onto a bar with the
                // button still held does nothing.
                if (s.press == 1) {
                    s.press = 0;
                    s.dragging = barunder(mx, my);
                }
            } else {
                s.press = 1;
            }
        }
        if (code >= 0 && code < OPTSCREEN_VISIBLE) {
            // With top 5, hotspot 2 is list row 7, which is option 9.
            int32_t n = OPTSCREEN_order[s.top + code];
            OPTIONS_set(n, OPTIONS_leavecode());
            languagecheck();
            drawvalues();
        } else if (code == CODE_DEFAULTS) {
            OPTIONS_defaults();
            drawvalues();
        } else if (code == FE_QUITKEY) {
            // A confirmed quit leaves as a cancel does: the edits are dropped, and the flag stops
            // OPTIONS_screen.
            if (OVERLAY_asktext(811, 1, 1) == 1) {
                quit();
                code = CODE_CANCEL;
            }
        } else if (code == FE_SOUNDKEY) {
            drawvalues();
        }
        if (code != -1)
            FEAUDIO_update();
        frame();
    }
    if (code == CODE_OK) {
        // The packed forms are compared, so a difference that isn't stored doesn't cause a save.
        uint8_t before[OPTIONS_FILESIZE], now[OPTIONS_FILESIZE];
        OPTIONS_pack(st.savedcopy, before);
        OPTIONS_pack(optionsrecord, now);
        if (std::memcmp(before, now, sizeof now) != 0) {
            OPTIONS_save();
            if (st.savedcopy.value[OPT_LANGUAGE] != optionsrecord.value[OPT_LANGUAGE])
                TEAMDB_checklanguage();
        }
        // Has to follow the language comparison, which needs the old record.
        st.savedcopy = optionsrecord;
    } else if (code == CODE_CANCEL) {
        // The texts go back as well as the number. Copying the whole record also undoes the
        // commentary setting that languagecheck changed.
        if (st.savedcopy.value[OPT_LANGUAGE] != LANG_current())
            LANG_select(st.savedcopy.value[OPT_LANGUAGE]);
        optionsrecord = st.savedcopy;
    }
    // Going to the joystick page neither saves nor restores: edits stay in the live record, and a
    // later cancel can still drop them.
    if (code == CODE_JOYSTICK) {
        FEUI_savebackground(art(0), FEART_lxshapes[0]);
        FEUI_slideout(16);
        s.fade = 0;
    } else {
        FEAUDIO_update();
        FEDRAW_fadeout();
        s.fade = 1;
    }
    FE_freesprites();
    optionshooks.CONTROLS_setfourbutton(OPTIONS_get(OPT_FOURBUTTON) != 0 ? 1 : 0);
    return code;
}

// The picture of a stick's direction bits (1 up, 2 down, 4 right, 8 left).
int32_t directionpicture(int32_t bits)
{
    // Up wins over down and left over right if opposite bits are set; higher bits are ignored.
    // Bits 9, up and left, give 62; no direction gives 69.
    bool up = bits & 1, down = bits & 2, right = bits & 4, left = bits & 8;
    if (up)
        return left ? 62 : right ? 68 : 61;
    if (down)
        return left ? 64 : right ? 66 : 65;
    if (left)
        return 63;
    if (right)
        return 67;
    return 69;
}

void drawstick(int32_t picture)
{
    if (SHAPE* stick = art(60))
        FEUI_drawmasked(stick, shapeposx(stick), shapeposy(stick));
    if (SHAPE* p = art(picture))
        FEUI_drawmasked(p, shapeposx(p), shapeposy(p));
}

void calibrate(int32_t stick)
{
    // Without a stick the page is left untouched, since nothing has been drawn yet.
    if (!CONTROLS_calibratejoystick(stick))
        return;
    // From the panel's left, inside its frame (at x 20): centred on a point
    // near the frame, a longer translation crossed it.
    const char* text = LANG_text(166);
    FE_addtext(ITEM_CALIBRATE, CALIBRATEX, CALIBRATEY, -1, -1, font("begoth13"), 0, text ? text : "", 0);
    FEDRAW_settimeout(1);
    for (int32_t steps = 0;; steps++) {
        AUDIO_servicestream();
        FE_readinput();
        FE_movesprite(0, mx, my);
        int32_t bits = CONTROLS_readanalog(stick);
        drawstick(directionpicture(bits));
        FE_drawsprites();
        zoneflip();
        if (feinput.lastkey != 0)
            break;
        // A key ends the loop at once, but bits 0x30 count only after the timeout set above has
        // run out.
        if ((bits & 0x30) && FEDRAW_timedout())
            break;
    }
    FE_removesprite(ITEM_CALIBRATE);
    drawstick(69);
    // Starts the wait that joystickpage checks before it calibrates again.
    FEDRAW_settimeout(1);
}

void joystickpage()
{
    pageflip();
    uint8_t palette[768];
    palettes(palette);
    FE_freesprites();
    FE_showwindow(art(0));
    FEDRAW_setshadetables(0xAC00, 0x9C00, palette);
    FE_resethotspots(0, 1, 6);
    // The main page's callbacks would treat this page's hotspots as option rows and redraw values
    // over it.
    FE_setfocuscallback(FE_nocallback);
    FE_sethovercallback(FE_nocallback);
    const void* f13 = font("begoth13");
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -1, 0, art(70), art(71), art(72), -2, -2, -2, -2, 0, 0, -1, LANG_text(166), f13,
                  -5, -1, -1, 0);
    // Uses the first button's pictures again, so it passes 403 and 439 where the other buttons
    // pass -1 and 0.
    FE_addhotspot(-2, 0, -2, 0, 403, 439, -2, 0, art(70), art(71), art(72), -2, -2, -2, -2, 1, 1, -1, LANG_text(167),
                  f13, -5, -1, -1, 0);
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -1, 0, art(48), art(49), art(50), -2, -2, -2, 1, 5, 5, 27, nullptr, nullptr, 0,
                  0, -1, 0);
    if (SHAPE* box = art(73))
        FE_addlabelledshape(ITEM_TITLEBOX, shapeposx(box), shapeposy(box), box, 1, 6, -3, font("broadb13"), 6,
                            LANG_text(239));
    if (SHAPE* title = FEART_lxshapes[0])
        FE_addshapeonce(ITEM_TITLE, shapeposx(title), shapeposy(title), title, 1);
    if (SHAPE* stick = art(60)) {
        // A margin of 7 pixels on each side, hence 14 more in width and height.
        FE_addarea(ITEM_STICK, shapeposx(stick) - 7, shapeposy(stick) - 7, shapewidth(stick) + 14,
                   shapeheight(stick) + 14);
        drawstick(69);
    }
    addcursor();
    // This is the third hotspot added, the one whose code is 5.
    FE_sethotspotfocus(2, 0);
    FE_drawsprites();
    zoneflip();
    bool quitting = false;
    for (int32_t code = -1; code != 5;) {
        AUDIO_servicestream();
        FE_movesprites();
        code = FE_runhotspots();
        // Presses during the wait are ignored, so the input that ended a calibration doesn't begin
        // another.
        if ((code == 0 || code == 1) && FEDRAW_timedout()) {
            calibrate(code);
        } else if (code == FE_QUITKEY && OVERLAY_asktext(811, 1, 1) == 1) {
            quit();
            quitting = true;
            code = 5;
        }
        FE_drawsprites();
        zoneflip();
    }
    // A quit fades out because the main page won't follow; otherwise the slide matches the main
    // page's entry without a fade.
    if (quitting)
        FEDRAW_fadeout();
    else
        FEUI_slideout(16);
    FE_freesprites();
}

} // namespace

OPTSCREENHOOKS optscreenhooks = optscreendefaults;
KOVA_HOOKTABLE(OPTSCREENHOOKS, optscreenhooks, SHELL_quitrequest)

void OPTSCREEN_resethooks()
{
    optscreenhooks = optscreendefaults;
    // A request left in the own flag would make OPTIONS_screen skip its pages.
    st.ownquitflag = 0;
}

void OPTSCREEN_reset()
{
    optscreen = OPTSCREENSTATE{1, 0, 0, -1, {-1, -1, -1}, 1};
    st = {};
}

// The last position is one pixel short of the full travel, so 100 can't be reached. With left 100,
// bar 140 and knob 14 the travel is 126: x 163 gives 63 * 100 / 126 = 50, and x 225 or beyond
// gives 12500 / 126 = 99.
int32_t OPTSCREEN_dragvolume(int32_t x, int32_t left, int32_t barwidth, int32_t knobwidth)
{
    // Both widths come from the art: a knob as wide as the bar has no travel.
    int32_t span = barwidth - knobwidth;
    if (span <= 0)
        return 0;
    if (x < left)
        x = left;
    if (x > left + span - 1)
        x = left + span - 1;
    return (x - left) * 100 / span;
}

int32_t OPTIONS_screen()
{
    FEUI_resetanims();
    FEUI_loadanim("feart\\options\\corner.pog", 0);
    FEUI_placeanim(0, 0, 0);
    FEUI_loadanim("feart\\options\\banner.pog", 1);
    FEUI_placeanim(1, 87, 0);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    FEUI_placeanim(2, 0, 420);
    FEART_load(1, 90, 1);
    // Taken once, before the loop, so a visit to the joystick page doesn't turn unconfirmed edits
    // into the copy that cancel restores.
    st.savedcopy = optionsrecord;
    optscreen.fade = 1;
    // Checked again after the joystick page, which reports a quit through the flag alone.
    while (!quitrequested()) {
        int32_t code = mainpage();
        if (code == CODE_JOYSTICK) {
            joystickpage();
            continue;
        }
        if (code == CODE_CANCEL || code == CODE_OK)
            break;
    }
    FEART_free(1);
    FEUI_freeanims();
    return 0;
}

} // namespace kova
