/*
 * Runs modal dialogs over a front-end screen, each with its own frame loop that returns a choice,
 * apart from the pop-up, which stays up between calls. OVERLAY_open parks the screen behind and
 * sets OVERLAY_open_flag, and OVERLAY_close puts it back, so the two must be paired. The dialogs
 * test the flag before opening and give up at once if another is up. The picker and the modes
 * share one frame and one step function, while their rows are redrawn from the slot and mode
 * arrays. The picker's highlight callbacks take no context, so its current and pressed slots live
 * in the module state.
 */
#include "frontend/overlay.h"

#include <cstdio>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/feinput.h"
#include "frontend/felink.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "audio/sfx.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "link/link.h"
#include "services/customteam.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/svchooks.h"

namespace kova {

// Guards against nesting: there is no depth count, so a second open does nothing and the first
// close ends the overlay.
int32_t OVERLAY_open_flag = 0;
// Set while the message pop-up owns the open overlay, so that closing the pop-up cannot close
// another dialog.
int32_t OVERLAY_popupshown = 0;
int32_t OVERLAY_modesunlocked = 0;
SAVESLOT OVERLAY_slots[OVERLAY_SLOTS];
// The slots as read, before a name is typed into one. The picker uses it to see whether a save
// overwrites something and to undo a refused one.
SAVESLOT OVERLAY_slotcopy[OVERLAY_SLOTS];
// The chosen choice of each row, kept between visits to the dialog. 0 is the first choice of a
// row, "Normal" or "Disabled".
int32_t OVERLAY_modes[OVERLAY_MODEROWS];

namespace {

// The module's state; the reset puts it back as a whole.
struct OVERLAYMODSTATE {
    // The mouse cursor's shape, taken when an overlay opens and put back as sprite 0 by the
    // dialogs and on closing.
    SHAPE* overlaycursor = nullptr;
    // Polled once a frame by OVERLAY_ask; a non-zero result ends the question with 2. May be null.
    int32_t (*overlayaskcallback)() = nullptr;
    int32_t overlaycurrent = 0; // picker: current slot
    // -10 matches no row and is not -1 either, so a press on a disabled slot shows no pressed row
    // and still counts as held until the button is released.
    int32_t overlaypressed = -1; // picker: pressed slot, -10 on one that may not be chosen
};
OVERLAYMODSTATE st;

struct MODEROW {
    const char* title;
    int32_t count;
    // Rows with fewer than five choices leave null pointers at the end, so an index must be
    // checked against count first.
    const char* choices[5];
};

// Three general rows, then five team rows that are stored once and shown twice, for team A and for
// team B.
constexpr MODEROW overlaymoderows[5 + 3] = {
    {"BALL SIZE", 4, {"Normal", "Big", "Bigger", "Biggest"}},
    {"BALL PERSONALITY", 3, {"Normal", "Curve Ball", "Crazy Ball"}},
    {"INVISIBLE WALLS", 2, {"Disabled", "Enabled"}},
    {"SIZE", 3, {"Normal", "Big Player", "Big Team"}},
    {"JERSEY", 5, {"Normal", "Beefcake", "Suspenders", "Muscle Shirt", "Invisible Man"}},
    {"GOALIE", 2, {"Normal", "Lame"}},
    {"PLAYERS", 5, {"Normal", "Super Goalie", "Super Defence", "Super Offence", "Super Team"}},
    {"SHOTS", 2, {"Normal", "Super"}},
};

// Rows 8 to 12 reuse entries 3 to 7: row 9 gives entry 4, JERSEY. The row is not checked here, so
// callers must pass 0 to 12.
const MODEROW& overlaymoderow(int32_t row) { return overlaymoderows[row < 8 ? row : row - 5]; }

void overlayfont(const char* name)
{
    // A font that is not found leaves the current one in place.
    if (const void* f = fehooks.SHELL_font(name))
        FEFONT_set_font(f);
}

void overlaystream() { servicehooks.AUDIO_servicestream(); }

// A language text, empty when the texts are not loaded.
const char* overlaytext(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

// The colour of the current text ramp, for bars drawn beside text.
uint32_t overlaytextcolour()
{
    // A ramp number outside 0 to 8 falls back to ramp 0 and so cannot index past the table's first
    // nine entries.
    int32_t ramp = FEFONT_get_colour();
    return FEUI_getcolour(ctable_rgbval[ramp >= 0 && ramp < 9 ? ramp : 0]);
}

// The frame shared by the picker and the modes.
void overlayframeopen(const char* title, int32_t titley)
{
    // The open must come first: it saves the hot spots of the screen behind, which the reset on
    // the next line clears for the dialog's own.
    OVERLAY_open();
    FE_resethotspots(6, 1, 6);
    overlayfont("begoth16");
    FEDRAW_savepopupstate();
    FEDRAW_setdefaultcolours();
    FEFONT_init_ctables();
    FEDRAW_shadebackground(510, 306);
    FEDRAW_savepopupcolours();
    // 256 colours of three bytes each.
    uint8_t palette[768];
    getvgapalette(0, 256, palette);
    FEDRAW_setshadetables(FEDRAW_POPUPSHADE1, FEDRAW_POPUPSHADE2, palette);
    FEDRAW_useshade1();
    // The title in the dialog's light text colour over its shadow: the
    // colour left by the screen behind could be the shadow's own.
    FEFONT_set_colour(0);
    FEDRAW_printshadowed(title, 83, titley, -100);
}

void overlayframeclose()
{
    // The screen goes back first, then the drawing state saved by overlayframeopen, and last the
    // focus, which has to refer to the restored hot spots.
    OVERLAY_close();
    FEDRAW_makeshadetable();
    FEDRAW_restorepopupstate();
    hotspotloop.pressedlook = 0;
    FE_sethotspotfocus(FE_currenthotspot(), 0);
}

// A dialog button of a set with its shapes placed at (x, y).
int32_t overlaybutton(int32_t set, int32_t highlight, int32_t x, int32_t y, int32_t code, int32_t hotkey)
{
    // Shape 0 of a set is the normal look and 2 the pressed one. The caller picks 1 or 3 for the
    // highlight: 1 for a button in a pair, 3 for a lone one. A missing shape is null, which the
    // offsets below allow for.
    SHAPE* normal = FEART_buttonshapes[set][0];
    SHAPE* light = FEART_buttonshapes[set][highlight];
    SHAPE* pressed = FEART_buttonshapes[set][2];
    int32_t fx = x, fy = y;
    if (light) {
        // The highlighted shape carries its own position offset, which is taken off here: an
        // offset of 4 turns x 478 into 474.
        fx -= shapeposx(light);
        fy -= shapeposy(light);
    }
    // The code is what overlaystep returns once the button is chosen. The value returned here is
    // the hot spot's number, needed to give it the focus.
    return FE_addhotspot(-2, 0, normal ? -2 : 0, 0, x, y, fx, fy, normal, light, pressed, -2, -2, -2, -2, code, code,
                         hotkey, nullptr, nullptr, 0, 0, -1, 0);
}

// One frame of a dialog loop: items, buttons, drawing.
int32_t overlaystep()
{
    // Returns the code of a chosen hot spot, which callers compare with their own button and row
    // codes. The page is not flipped here: the caller does that after its own drawing.
    overlaystream();
    FE_movesprites();
    int32_t r = FE_runhotspots();
    FE_drawsprites();
    return r;
}

// ---------------------------------------------------------------------------
// The picker.

bool overlaychoosable(int32_t i) { return OVERLAY_slots[i].kind != 0 && OVERLAY_slots[i].enabled; }

// Redraws one row whole, background included, so a change of the current slot needs just the old
// and the new row. Rows are 20 pixels apart: row 3 starts at y 198.
void overlaydrawrow(int32_t i)
{
    overlayfont("begoth11");
    int32_t y = 138 + 20 * i;
    int32_t colour;
    if (i == st.overlaycurrent && st.overlaypressed == i) {
        drawrect(101, y + 1, 433, 15, FEUI_getcolour(0));
        FEDRAW_drawbevelbox(100, y, 435, 17);
        colour = 3;
    } else if (i == st.overlaycurrent) {
        drawrect(101, y + 1, 433, 15, FEDRAW_popuplight);
        colour = 1;
    } else {
        drawrect(101, y + 1, 433, 15, FEDRAW_popupfill);
        colour = 0;
    }
    zonerect(100, y, 436, 18);
    const SAVESLOT& s = OVERLAY_slots[i];
    // The dim colour overrides the state colours. An empty slot is dimmed even when saving,
    // although it is enabled and may be chosen then.
    if (s.kind == 0 || !s.enabled)
        colour = 4;
    FEFONT_set_colour(colour);
    FEUI_printfxy(105, 136 + 20 * i, "%d.", i + 1);
    if (s.kind == 0) {
        FEUI_printxy(overlaytext(s.damaged ? OVERLAY_TEXTDAMAGED : 348), 130, 136 + 20 * i);
        return;
    }
    FEUI_printxy(s.name, 130, 136 + 20 * i);
    // Kind 4, a typed name or a custom team, gets no label at the right.
    int32_t text = s.kind == 1 ? 554 : s.kind == 2 ? 1086 : s.kind == 3 ? 772 : -1;
    if (text >= 0) {
        const char* t = overlaytext(text);
        // Right-aligned to x 528: a label 60 pixels wide starts at 468.
        FEUI_printxy(t, 528 - textpixels(t), 136 + 20 * i);
    }
}

void overlaydrawlist()
{
    drawrect(100, 138, 435, 204, FEDRAW_popupfill);
    zonerect(100, 138, 435, 204);
    for (int32_t i = 0; i < OVERLAY_SLOTS; i++)
        overlaydrawrow(i);
}

// Focus callback of the picker. A code outside 0 to 9, such as a button's, leaves the current slot
// alone, so the load button still knows which slot is meant. The code is passed back unchanged.
int32_t overlayslothighlight(int32_t c)
{
    bool down = feinput.mousebuttons != 0;
    int32_t old = st.overlaycurrent;
    bool justpressed = false;
    if (!down)
        st.overlaypressed = -1;
    if (c >= 0 && c < OVERLAY_SLOTS) {
        st.overlaycurrent = c;
        // The slot is latched on the first frame of a press and kept until release. Pressing on
        // slot 3 and dragging to 4 makes 4 current with 3 still latched, so row 4 is drawn as
        // current and not as pressed.
        if (down && st.overlaypressed == -1) {
            st.overlaypressed = OVERLAY_slots[c].enabled ? c : -10;
            justpressed = true;
        }
    }
    if (old != st.overlaycurrent || justpressed) {
        AUDIO_playsfx(st.overlaypressed == st.overlaycurrent ? SFX_PRESS : SFX_FOCUS);
        overlaydrawrow(old);
        overlaydrawrow(st.overlaycurrent);
    }
    return c;
}

// Callback for moves between hot spots: link -3 goes one slot up and -4 one down. It stops at the
// first and last slot without wrapping, and then neither sounds nor redraws.
int32_t overlayslotedge(int32_t link)
{
    int32_t old = st.overlaycurrent;
    if (link == -3 && st.overlaycurrent > 0)
        st.overlaycurrent--;
    else if (link == -4 && st.overlaycurrent < OVERLAY_SLOTS - 1)
        st.overlaycurrent++;
    if (old != st.overlaycurrent) {
        AUDIO_playsfx(SFX_FOCUS);
        overlaydrawrow(old);
        overlaydrawrow(st.overlaycurrent);
    }
    return link;
}

// Name entry for slot i: 1 when Enter stored a name (one with more than
// blanks).
int32_t overlaynameentry(int32_t i)
{
    // Zero-filled, with at most 19 bytes copied in, so the text stays terminated. An occupied slot
    // starts with its old name for editing.
    char text[20] = {};
    if (OVERLAY_slots[i].kind != 0)
        std::memcpy(text, OVERLAY_slots[i].name, strnlen(OVERLAY_slots[i].name, 19));
    // Held to 18, so with a full name of 19 characters the cursor stands on the last one and not
    // beyond it.
    int32_t cursor = int32_t(std::strlen(text));
    if (cursor > 18)
        cursor = 18;
    // The front end's keyboard handling and the mouse cursor are taken away while the name is
    // edited. Both are put back after the loop, ahead of the returns, so leaving without a name
    // restores them too.
    FE_removekeyboard();
    FE_removesprite(0);
    overlayfont("begoth11");
    int32_t end = 0;
    while (!end) {
        overlaystream();
        FE_movesprites();
        end = FEDRAW_edittextkey(text, 20, &cursor, 640, 0);
        FE_drawsprites();
        // The row is cleared each frame before the text is drawn, as rubbed-out letters would
        // otherwise stay visible.
        drawrect(101, 139 + 20 * i, 433, 15, FEUI_getcolour(0));
        zonerect(101, 139 + 20 * i, 433, 15);
        FEFONT_set_colour(0);
        FEUI_printfxy(105, 136 + 20 * i, "%d.", i + 1);
        OVERLAY_drawcursor(130, 123 + 20 * i, text, cursor);
        FEUI_printxy(text, 130, 136 + 20 * i);
        zoneflip();
    }
    FE_installkeyboard();
    FE_flushkeys();
    FE_addshape(0, mx, my, st.overlaycursor, 1);
    // 13 is Enter; another key that ends the editing leaves the slot untouched.
    if (end != 13)
        return 0;
    // A name of nothing but blanks would show as an empty row in the load
    // list: it is not taken, and the slot stays as it was.
    if (std::strspn(text, " \t") == std::strlen(text))
        return 0;
    // Past this point the name has at least one character that is not a blank or a tab; the test
    // above also catches the empty text, where both lengths are 0.
    SAVESLOT& s = OVERLAY_slots[i];
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, text, 19);
    // The old kind is lost here, which is why the picker asks about overwriting from
    // OVERLAY_slotcopy.
    s.kind = 4;
    s.enabled = 1;
    return 1;
}

// ---------------------------------------------------------------------------
// The modes.

void overlaydrawmodes()
{
    overlayfont("begoth11");
    for (int32_t i = 0; i < OVERLAY_MODEROWS; i++) {
        int32_t y = 130 + 18 * i;
        drawrect(88, y, 467, 15, FEDRAW_popupfill);
        FEDRAW_drawbevelbox(88, y, 467, 15);
        zonerect(88, y, 468, 16);
    }
    FEFONT_set_colour(4);
    // Level with the first row of each team: 129 + 18 * 3 is 183 for row 3, and 129 + 18 * 8 is
    // 273 for row 8.
    FEUI_printxy("TEAM A", 105, 183);
    FEUI_printxy("TEAM B", 105, 273);
    for (int32_t i = 0; i < OVERLAY_MODEROWS; i++) {
        FEFONT_set_colour(0);
        FEUI_printxy(OVERLAY_modetitle(i), i < 3 ? 105 : 169, 129 + 18 * i);
        // A choice other than the row's first is drawn in the highlight colour.
        FEFONT_set_colour(OVERLAY_modes[i] ? 1 : 0);
        const char* c = OVERLAY_modechoice(i, OVERLAY_modes[i]);
        // Centred on x 430, so choices of different widths share one axis.
        FEUI_printxy(c, 430 - textpixels(c) / 2, 129 + 18 * i);
    }
}

// ---------------------------------------------------------------------------
// The chat.

void overlaychatlines()
{
    overlayfont("begoth11");
    FEFONT_set_colour(0);
    // Lines are set closer than the font height: a height of 24 gives a step of 13. A font of 11
    // or less would give no step at all and uses its full height.
    int32_t step = fontheight() - 11;
    if (step <= 0)
        step = fontheight();
    for (int32_t n = 0; n < 12; n++) {
        int32_t y = n < 10 ? 135 + n * step : 334 + (n - 10) * step;
        const char* line = fehooks.PAUSE_chatline(n);
        if (!line)
            line = "";
        FEUI_printxy(line, 94, y);
        // The input line is counted from 0 within the input box, hence the 10 taken off. Its end
        // is marked by a small bar after the text.
        if (n >= 10 && n - 10 == fehooks.PAUSE_chatinputline()) {
            int32_t x = 94 + textpixels(line);
            int32_t bottom = y + fontheight();
            drawrect(x, bottom - 3, 5, 2, overlaytextcolour());
            zonerect(x, bottom - 3, 5, 2);
        }
    }
}

} // namespace

const char* OVERLAY_modetitle(int32_t row)
{
    return row >= 0 && row < OVERLAY_MODEROWS ? overlaymoderow(row).title : "";
}

int32_t OVERLAY_modechoices(int32_t row) { return row >= 0 && row < OVERLAY_MODEROWS ? overlaymoderow(row).count : 0; }

const char* OVERLAY_modechoice(int32_t row, int32_t choice)
{
    // A bad row has 0 choices, so this one test rejects it together with a bad choice before the
    // table is indexed.
    if (choice < 0 || choice >= OVERLAY_modechoices(row))
        return "";
    return overlaymoderow(row).choices[choice];
}

void OVERLAY_open()
{
    if (OVERLAY_open_flag)
        return;
    // Taken before sprite 0 is removed below, since the dialogs need the shape to show the cursor
    // again.
    st.overlaycursor = FE_cursorsprite();
    FE_drawsprites();
    FE_removesprite(0);
    FE_parksprites();
    FE_savehotspots();
    FE_takeparkedsprite(55);
    overlaystream();
    // Comes after the sprites have been removed and parked, so that what is saved is the screen
    // without them.
    FE_savescreen();
    OVERLAY_open_flag = 1;
}

void OVERLAY_close()
{
    // A close without an open does nothing, so nothing is restored twice.
    if (!OVERLAY_open_flag)
        return;
    overlaystream();
    FE_restorescreen();
    FE_giveparkedsprite(55);
    FE_restorehotspots();
    FE_unparksprites();
    FE_regrabsprite(55);
    // The cursor returns at the present mouse position, as the mouse may have moved while the
    // dialog was up.
    FE_addshape(0, mx, my, st.overlaycursor, 1);
    FE_movesprite(0, mx, my);
    OVERLAY_open_flag = 0;
}

// Rebuilds the list from the custom-team directory for mode 2 and from the save files otherwise.
// The slots come out disabled, so OVERLAY_enableslots has to follow before one can be chosen in a
// load.
void OVERLAY_fillslots(int32_t mode)
{
    for (int32_t i = 0; i < OVERLAY_SLOTS; i++) {
        SAVESLOT& s = OVERLAY_slots[i];
        s = SAVESLOT{};
        if (mode == 2) {
            if (customdirectory[i].used) {
                // The slot was zeroed above, so the 19 bytes copied stay terminated.
                std::memcpy(s.name, customdirectory[i].longname, 19);
                s.kind = 4;
            } else {
                s.damaged = customdirectory[i].damaged;
            }
            continue;
        }
        void* file = fehooks.SAVE_load(i);
        if (!file) {
            // A damaged file is shown as such and can be saved over.
            s.damaged = fehooks.SAVE_damaged(i);
            continue;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(file);
        // A file too short for its tag and name is shown as empty.
        if (memsizeadr(file) >= 24) {
            // The first four bytes tell the kind of game. An unknown tag leaves kind 0, and the
            // slot is shown as empty without its name.
            if (!std::memcmp(bytes, "SVSE", 4))
                s.kind = 1;
            else if (!std::memcmp(bytes, "SVC1", 4))
                s.kind = 2;
            else if (!std::memcmp(bytes, "SVC2", 4))
                s.kind = 3;
            // The name field may fill all 20 bytes: 19 are kept, terminated.
            if (s.kind)
                std::memcpy(s.name, bytes + 4, 19);
        }
        // Called for each file that was loaded, also one too short or with an unknown tag, but not
        // after a null.
        fehooks.SAVE_close();
    }
}

// Filters apply to loading (mode 1) alone: filter 0 takes whatever is not empty, another takes
// just that kind, so filter 2 leaves tournaments. In the other modes all slots are enabled, as an
// empty one can be written to.
void OVERLAY_enableslots(int32_t mode, int32_t filter)
{
    for (int32_t i = 0; i < OVERLAY_SLOTS; i++) {
        SAVESLOT& s = OVERLAY_slots[i];
        if (mode != 1)
            s.enabled = 1;
        else if (filter == 0)
            s.enabled = s.kind != 0;
        else
            s.enabled = s.kind == filter;
    }
}

// Returns the chosen slot, 0 to 9, or -1 when cancelled or when another overlay is open. Outside
// mode 1, name receives the typed name and needs 20 bytes; it may be null. In mode 1 it is left
// untouched.
int32_t OVERLAY_savedgamepicker(char* name, int32_t mode, int32_t filter)
{
    if (OVERLAY_open_flag)
        return -1;
    OVERLAY_fillslots(mode);
    // Copied before the slots are enabled, so putting the copy back also clears the enabled flags.
    std::memcpy(OVERLAY_slotcopy, OVERLAY_slots, sizeof OVERLAY_slots);
    static constexpr int32_t titles[3] = {883, 579, 881};
    for (;;) {
        // Inside the loop because a refused overwrite restores slots that are all disabled.
        OVERLAY_enableslots(mode, filter);
        overlayframeopen(overlaytext(titles[mode >= 0 && mode <= 2 ? mode : 0]), 99);
        // Added first and with the slot number as code, so a result of 0 to 9 is the slot itself.
        for (int32_t i = 0; i < OVERLAY_SLOTS; i++)
            FE_addhotspot(100, 138 + 20 * i, 435, 17, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, i, i, -1,
                          nullptr, nullptr, 0, 0, -1, 0);
        st.overlaycurrent = 0;
        st.overlaypressed = -1;
        overlaydrawlist();
        FE_addshape(0, mx, my, st.overlaycursor, 1);
        FE_setfocuscallback(overlayslothighlight);
        FE_sethovercallback(overlayslotedge);
        int32_t focus;
        if (mode == 1) {
            // Cancel and load side by side, the pair ending where the lone
            // cancel button of the other modes ends: inside the dialog.
            SHAPE* cancel = FEART_buttonshapes[1][0];
            SHAPE* load = FEART_buttonshapes[0][0];
            // With a cancel button 90 wide and a load button 110 wide, load starts at 458 and ends
            // at 568, which is 478 + 90; cancel then starts at 368 and ends where load begins.
            const int32_t loadx = 478 + (cancel ? shapewidth(cancel) : 0) - (load ? shapewidth(load) : 0);
            overlaybutton(1, 1, loadx - (cancel ? shapewidth(cancel) : 0), 347, 10, 27);
            focus = overlaybutton(0, 1, loadx, 347, 11, -1);
        } else {
            focus = overlaybutton(1, 3, 478, 347, 10, 27);
        }
        FE_sethotspotfocus(focus, 0);
        int32_t chosen = -1;
        while (chosen < 0) {
            int32_t r = overlaystep();
            // An empty or filtered slot is ignored and the dialog stays up.
            if (r == 11 && mode == 1) {
                if (overlaychoosable(st.overlaycurrent))
                    chosen = st.overlaycurrent;
            } else if (r == 10) {
                // A select key on the lone button means the current slot:
                // it is named first, as a click on it would be, so that no
                // save goes without a name.
                if (mode != 1 && FE_lastinputkind() == 1) {
                    if (overlaynameentry(st.overlaycurrent))
                        chosen = st.overlaycurrent;
                    overlaydrawlist();
                    FE_readinput();
                } else {
                    // One past the last slot number, so it can stand for cancel in the same
                    // variable.
                    chosen = 10;
                }
            } else if (r >= 0 && r < OVERLAY_SLOTS) {
                if (mode == 1) {
                    if (overlaychoosable(r))
                        chosen = r;
                } else {
                    if (overlaynameentry(r))
                        chosen = r;
                    overlaydrawlist();
                    FE_readinput();
                }
            }
            zoneflip();
            zonereset();
        }
        // The dialog must be closed before the question below: OVERLAY_ask answers at once,
        // without asking, while an overlay is open.
        overlayframeclose();
        if (chosen == 10)
            return -1;
        // The copy still shows what the slot held before the name was typed. A damaged file counts
        // as something to overwrite, though its kind is 0.
        if (mode != 1 && (OVERLAY_slotcopy[chosen].kind != 0 || OVERLAY_slotcopy[chosen].damaged) &&
            OVERLAY_asktext(114, 1, 1) != 1) {
            // Drops the typed name, then the whole dialog is built again.
            std::memcpy(OVERLAY_slots, OVERLAY_slotcopy, sizeof OVERLAY_slots);
            continue;
        }
        // Loading tells the shell which kind of game to resume; the other modes hand back the
        // name.
        if (mode == 1)
            fehooks.SHELL_setresumetype(OVERLAY_slots[chosen].kind);
        else if (name) {
            // A slot name has at most 19 characters: the buffer takes 20 bytes.
            size_t n = strnlen(OVERLAY_slots[chosen].name, 19);
            std::memcpy(name, OVERLAY_slots[chosen].name, n);
            name[n] = 0;
        }
        return chosen;
    }
}

void OVERLAY_enhancedmodes()
{
    if (OVERLAY_open_flag)
        return;
    overlayframeopen("Enhanced Play Modes", 96);
    for (int32_t i = 0; i < OVERLAY_MODEROWS; i++)
        FE_addhotspot(88, 130 + 18 * i, 467, 15, -3, 0, -3, 0, nullptr, nullptr, nullptr, -1, -1, -1, -1, i, i, -1,
                      nullptr, nullptr, 0, 0, -1, 0);
    // Code 13 is one past the last row, so it cannot be taken for a row. Escape chooses it too.
    int32_t done = overlaybutton(0, 3, 520, 352, 13, 27);
    FE_addshape(0, mx, my, st.overlaycursor, 1);
    FE_sethotspotfocus(done, 0);
    overlaydrawmodes();
    for (;;) {
        int32_t r = overlaystep();
        if (r == 13)
            break;
        if (r >= 0 && r < OVERLAY_MODEROWS) {
            // Steps to the next choice and wraps: a row of five goes from 4 back to 0.
            OVERLAY_modes[r] = (OVERLAY_modes[r] + 1) % OVERLAY_modechoices(r);
            overlaydrawmodes();
            AUDIO_playsfx(SFX_PRESS);
        }
        zoneflip();
    }
    overlayframeclose();
}

void OVERLAY_applymodes() { }

// Closing takes a small exchange. A machine that is not the master sends signal 2 and stays until
// signal 3 arrives; the master sends 3 and leaves, either on its own Escape or on receiving a 2.
// This way both sides go out together and meet in the LINK_sync at the end.
void OVERLAY_netchat()
{
    if (OVERLAY_open_flag || LINK_getmachinecount() == 1)
        return;
    OVERLAY_open();
    LINK_sync();
    fehooks.PAUSE_resetchat(450);
    FEDRAW_savepopupstate();
    FEDRAW_shadebackground(522, 306);
    FEDRAW_drawbevelbox(90, 132, 460, 190);
    FEDRAW_drawbevelbox(90, 331, 460, 47);
    overlayfont("begoth16");
    FEDRAW_printshadowed(overlaytext(202), 83, 93, -100);
    FE_resethotspots(6, 1, 6);
    // Two areas under one number, one for each text box. Restoring 105 in the loop clears the old
    // text before the lines are drawn again.
    FE_addarea(105, 91, 133, 459, 189);
    FE_addarea(105, 91, 332, 459, 46);
    FE_removekeyboard();
    bool master = LINK_ismaster() != 0;
    // Keeps a second Escape from sending the request again while the answer is awaited.
    bool leaving = false;
    for (;;) {
        overlaystream();
        FE_movesprites();
        fehooks.PAUSE_receivechat();
        // Checked each frame before receiving, so a lost link ends the wait for a signal that
        // would not come.
        if (LINK_getmachinecount() != 1 && LINK_isconnected() && !(LINK_getstatus() & LINK_LOST)) {
            uint8_t block[LINK_BLOCKSIZE];
            int32_t kind = FELINK_receive(block);
            if (master && kind == 2) {
                FELINK_sendsignal(3);
                break;
            }
            if (!master && kind == 3)
                break;
        } else {
            // The other machines left: nobody will close this chat.
            fehooks.FE_linklost();
            break;
        }
        fehooks.PAUSE_typechat();
        FE_restoresprite(105);
        overlaychatlines();
        if (fehooks.PAUSE_chatlastkey() == 27 && !leaving) {
            if (master) {
                FELINK_sendsignal(3);
                zoneflip();
                break;
            }
            FELINK_sendsignal(2);
            leaving = true;
        }
        zoneflip();
    }
    // All ways out of the loop are breaks that arrive here, so the keyboard and the screen come
    // back after a lost link as well.
    FE_installkeyboard();
    OVERLAY_close();
    FEDRAW_restorepopupstate();
    LINK_sync();
}

// Returns with the box still up and has no loop of its own: the caller keeps it moving with
// OVERLAY_animate and ends it with OVERLAY_closeifopen. A second call while it is shown keeps the
// first text.
void OVERLAY_popup(const char* text)
{
    if (OVERLAY_popupshown || OVERLAY_open_flag)
        return;
    OVERLAY_open();
    FEFONT_set_colour(0);
    overlayfont("begoth13");
    FEDRAW_messagebox(text ? text : "", 300, 0, nullptr, nullptr);
    OVERLAY_popupshown = 1;
}

void OVERLAY_animate()
{
    // The sound stream is served even when no pop-up is shown, so waiting code can call this
    // regardless.
    overlaystream();
    if (!OVERLAY_popupshown)
        return;
    FE_movesprites();
    FE_drawsprites();
    zoneflip();
}

void OVERLAY_closeifopen()
{
    if (!OVERLAY_popupshown)
        return;
    OVERLAY_close();
    OVERLAY_popupshown = 0;
}

void OVERLAY_closepopup() { OVERLAY_closeifopen(); }

// Returns 1 for the first button and 2 for the second, or 2 when the callback ends it. With
// another overlay open it gives 2 if there is a second button, else 1.
int32_t OVERLAY_ask(const char* text, int32_t first, int32_t second)
{
    if (OVERLAY_open_flag)
        return second ? 2 : 1;
    OVERLAY_open();
    FEFONT_set_colour(0);
    overlayfont("begoth13");
    SHAPE* room = first ? FEART_buttonshapes[0][1] : FEART_buttonshapes[1][1];
    int32_t x = 0, y = 0;
    // The box is made tall enough for a button, and x and y come back as the corner from which the
    // buttons are placed leftwards and upwards.
    FEDRAW_messagebox(text ? text : "", 300, room ? shapeheight(room) : 0, &x, &y);
    x -= 13;
    y -= 8;
    FE_resethotspots(6, 1, 6);
    FE_addshape(0, mx, my, st.overlaycursor, 1);
    int32_t last = -1;
    if (first) {
        SHAPE* n = FEART_buttonshapes[0][0];
        int32_t w = n ? shapewidth(n) : 0, h = n ? shapeheight(n) : 0;
        // Escape belongs to the second button when there is one, and to the first when it stands
        // alone.
        last = overlaybutton(0, second ? 1 : 3, x - w, y - h, 1, second ? -1 : 27);
    }
    if (second) {
        SHAPE* n = FEART_buttonshapes[1][0];
        int32_t w = n ? shapewidth(n) : 0, h = n ? shapeheight(n) : 0;
        // The second button goes left of the first: with both 80 wide and x at 500, the first
        // covers 420 to 500 and the second 340 to 420.
        if (first)
            x -= w;
        last = overlaybutton(1, first ? 1 : 3, x - w, y - h, 2, 27);
    }
    // The button added last has the focus, so of two it is the second that a select key takes at
    // once.
    if (last >= 0)
        FE_sethotspotfocus(last, 0);
    int32_t answer = -1;
    while (answer < 0) {
        int32_t r = overlaystep();
        if (r == 1 || r == 2)
            answer = r;
        // Polled after the buttons, so it overrides a press made in the same frame.
        if (st.overlayaskcallback && st.overlayaskcallback())
            answer = 2;
        zoneflip();
        // Nothing to press: the question cannot be answered but given up.
        if (last < 0 && answer < 0)
            answer = 2;
    }
    OVERLAY_close();
    return answer;
}

int32_t OVERLAY_askwith(int32_t (*ask)(const char* text, int32_t first, int32_t second), int32_t text,
                        const char* shown, int32_t first, int32_t second)
{
    // Put back as the box goes, also when a test's abort leaves it.
    struct NAMED {
        int32_t was = FE_screentext;
        ~NAMED() { FE_screentext = was; }
    } named;
    // The number stays set for the whole call, because the old one is put back after ask has
    // returned.
    FE_screentext = text;
    return ask(shown ? shown : overlaytext(text), first, second);
}

int32_t OVERLAY_asktext(int32_t text, int32_t first, int32_t second)
{
    return OVERLAY_askwith(OVERLAY_ask, text, nullptr, first, second);
}

// Stays in force for later questions until it is replaced or the module is reset; null removes it.
void OVERLAY_setaskcallback(int32_t (*function)()) { st.overlayaskcallback = function; }

// Draws a bar two pixels high under the character at a position, clamped to the text. With
// characters 6 pixels wide, "abc" at x 100 and position 1 gives a bar from 106 to 111.
void OVERLAY_drawcursor(int32_t x, int32_t y, const char* text, int32_t position)
{
    if (!text)
        return;
    int32_t length = int32_t(std::strlen(text));
    if (position < 0)
        position = 0;
    if (position > length)
        position = length;
    char before[256];
    std::snprintf(before, sizeof before, "%.*s", int(position), text);
    // At the end of the text there is no character to measure, so the bar is as wide as a dash.
    char under[2] = {position < length ? text[position] : '-', 0};
    int32_t cx = x + textpixels(before);
    int32_t width = textpixels(under);
    int32_t cy = y + fontheight() - 1;
    drawrect(cx, cy, width, 2, overlaytextcolour());
    zonerect(cx, cy, width, 2);
}

// Just forgets the state: an overlay still open is not closed and its screen is not put back.
void OVERLAY_reset()
{
    OVERLAY_open_flag = 0;
    OVERLAY_popupshown = 0;
    OVERLAY_modesunlocked = 0;
    st = {};
    std::memset(OVERLAY_slots, 0, sizeof OVERLAY_slots);
    std::memset(OVERLAY_slotcopy, 0, sizeof OVERLAY_slotcopy);
    std::memset(OVERLAY_modes, 0, sizeof OVERLAY_modes);
}

} // namespace kova
