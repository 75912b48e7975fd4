/*
 * Keeps the transfer list in nine numbered set files, with slot 0 standing for no set, and runs
 * the dialog that loads or saves one. TRADESET_dialog scans the files into a table, has a row
 * chosen by the screen's dialog or by an installed chooser, and passes that row to the load or
 * save step. The current slot and its name change along with the list, so the three agree after
 * each load. Files are read with a milder trailer check swapped in, which turns damage into a
 * failed load. The dialog's drawing and input callbacks share one state record that points at the
 * table only while the dialog is open.
 */
#include "frontend/tradesets.h"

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
#include "lib/gfx/draw.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/mouse.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/paths.h"
#include "services/trade.h"

namespace kova {

// Slot loaded at start-up, 0 for none. Loading or saving a slot leaves it alone; only the index
// file's reading and the reset set it here.
int32_t TRADESET_startup = 0;
int32_t TRADESET_current = 0;
char TRADESET_name[TRADESET_NAMESIZE] = "";
// With a null choose, the dialog on the screen is used.
TRADESETCHOICE TRADESET_chooser = {nullptr};

namespace {

constexpr int32_t NOSETTEXT = 388;
constexpr int32_t OVERWRITETEXT = 114;

void setname(const char* text)
{
    std::snprintf(TRADESET_name, sizeof TRADESET_name, "%s", text ? text : "");
}

void nosetname() { setname(LANG_text(NOSETTEXT)); }

// A trailer that is there must be right; a wrong one drops the file
// instead of stopping the game.
MEMBLOCK* quietcrc(MEMBLOCK* record, const char*, uint32_t, int)
{
    if (!record)
        return record;
    // The trailer is the last CRCHEADERSIZE bytes: it opens with "FCRC" and its final four bytes
    // hold the checksum, little-endian, of everything before it. A file without that mark passes
    // unchecked.
    const uint8_t* p = getblockadr(record);
    int32_t length = getblocklen(record);
    if (length >= CRCHEADERSIZE && std::memcmp(p + length - CRCHEADERSIZE, "FCRC", 4) == 0
        && crc16(p, length - CRCHEADERSIZE) != getle32(p + length - 4)) {
        purgememadr(getblockadr(record));
        return nullptr;
    }
    return record;
}

// "defdbidx": its number, 0 when missing, short or failing its trailer. The
// library's load callback would stop the game on a bad trailer; a damaged
// index only costs the start-up set, so it is checked here.
int32_t readindex()
{
    if (!PATHS_existslocal(FEDRAW_datapath2(TRADESET_INDEXFILE)))
        return 0;
    // The callback is global, so it is swapped for this one load and put back before any return;
    // otherwise later loads elsewhere would lose the library's own check.
    LOADFILECALLBACK callback = loadfilecallback;
    loadfilecallback = quietcrc;
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadlocal(FEDRAW_datapath2(TRADESET_INDEXFILE), MB_HIGH, 0));
    loadfilecallback = callback;
    if (!file)
        return 0;
    // The value is taken before the block is released, and a file under four bytes counts as 0
    // rather than being read past its end.
    int32_t value = memsizeadr(file) >= 4 ? int32_t(getle32(file)) : 0;
    purgememadr(file);
    // Only a set that can exist names a file; anything else is no set.
    return value >= 1 && value <= 9 ? value : 0;
}

// The transfer load with the library's trailer stop held back: a damaged
// set is a failed load, not the end of the game.
int32_t loadset(int32_t slot, char* title)
{
    char name[16];
    TRADESET_filename(slot, name, sizeof name);
    if (!PATHS_existslocal(FEDRAW_datapath2(name)))
        return -1;
    LOADFILECALLBACK callback = loadfilecallback;
    loadfilecallback = quietcrc;
    int32_t result = TRADE_load(name, title);
    loadfilecallback = callback;
    return result;
}

// The module's state; the reset puts it back as a whole.
struct TRADESETMODSTATE {
    // The dialog's rows while it is open.
    int32_t dialogmode = 0;
    // Borrowed from TRADESET_dialog, which frees it. Null while no dialog is open, and the row
    // functions then do nothing.
    TRADESLOT* dialogtable = nullptr;
    int32_t selectedrow = 0;
    // Row on which the mouse button went down; -1 when no press is held, -10 when the press began
    // on an empty slot.
    int32_t pressedrow = -1;
};
TRADESETMODSTATE st;

const char* text(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

int32_t rowused(int32_t row) { return st.dialogtable && row >= 0 && row < TRADESET_SLOTS && st.dialogtable[row].used; }

} // namespace

// Draws one row in one of three looks: pressed (selected and the press began on it), selected, or
// plain. Rows stand 20 pixels apart from y 138, so row 3 is at 198. Its whole strip is filled
// first, which wipes the previous look.
void TRADESET_drawrow(int32_t row)
{
    if (!st.dialogtable || row < 0 || row >= TRADESET_SLOTS)
        return;
    FEFONT_set_font(SHELL_font_begoth11);
    const int32_t y = 138 + 20 * row;
    int32_t colour = 0;
    if (row == st.selectedrow && row == st.pressedrow) {
        drawrect(101, y + 1, 433, 15, FEUI_getcolour(0));
        colour = 3;
    } else if (row == st.selectedrow) {
        drawrect(101, y + 1, 433, 15, FEDRAW_popuplight);
        colour = 1;
    } else {
        drawrect(101, y + 1, 433, 15, FEDRAW_popupfill);
        colour = st.dialogmode == 1 && row == 0 ? 2 : 0;
    }
    FEDRAW_drawbevelbox(100, y, 435, 17);
    zonerect(100, y, 436, 18);
    FEFONT_set_colour(colour);
    FEUI_printfxy(105, y - 2, "%d.", row + 1);
    if (!st.dialogtable[row].used) {
        FEFONT_set_colour(4);
        FEUI_printxy(text(348), 130, y - 2);
        return;
    }
    // A description may fill its field with no terminator, so it is printed from a zeroed local
    // copy.
    char description[TRADESET_NAMESIZE] = {};
    std::memcpy(description, st.dialogtable[row].description, sizeof st.dialogtable[row].description);
    FEUI_printxy(description, 130, y - 2);
}

void TRADESET_drawrows()
{
    drawrect(100, 138, 435, 204, FEDRAW_popupfill);
    for (int32_t row = 0; row < TRADESET_SLOTS; row++)
        TRADESET_drawrow(row);
    zonerect(100, 138, 436, 205);
}

// Focus callback of the rows. The pressed row is latched when the button goes down and kept until
// release: press on used row 2 and drag to row 5, and row 5 is selected but drawn only as lit,
// while dragging back shows row 2 pressed again. The -10 of an empty slot holds the latch too, so
// dragging from there onto a used row does not press it.
int32_t TRADESET_onfocus(int32_t row)
{
    const bool down = feinput.mousebuttons != 0;
    const int32_t old = st.selectedrow;
    bool justpressed = false;
    if (!down)
        st.pressedrow = -1;
    if (row >= 0 && row < TRADESET_SLOTS) {
        st.selectedrow = row;
        if (down && st.pressedrow == -1) {
            // An empty slot is no row to press.
            st.pressedrow = rowused(row) ? row : -10;
            justpressed = true;
        }
    }
    // Redraws only on a change, the old row first so that its highlight is gone before the new one
    // is drawn.
    if (old != st.selectedrow || justpressed) {
        AUDIO_playsfx(st.pressedrow == st.selectedrow ? SFX_PRESS : SFX_FOCUS);
        TRADESET_drawrow(old);
        TRADESET_drawrow(st.selectedrow);
    }
    return row;
}

// Moves the selection without moving the focus: -3 goes up a row and -4 down, the same values the
// cancel button is registered with. It stops at the first and last rows instead of wrapping.
int32_t TRADESET_onedge(int32_t direction)
{
    const int32_t old = st.selectedrow;
    if (direction == -3 && st.selectedrow > 0)
        st.selectedrow--;
    else if (direction == -4 && st.selectedrow < TRADESET_SLOTS - 1)
        st.selectedrow++;
    if (old != st.selectedrow) {
        AUDIO_playsfx(SFX_FOCUS);
        TRADESET_drawrow(old);
        TRADESET_drawrow(st.selectedrow);
    }
    return direction;
}

// Edits a row's description in place on the screen. Only Enter (13) writes it to the table and
// returns 0; any other ending returns -1 with the table untouched. The used mark is not set here,
// so a later overwrite check still sees whether a file existed.
int32_t TRADESET_editname(int32_t slot)
{
    if (!st.dialogtable || slot < 0 || slot >= TRADESET_SLOTS)
        return -1;
    char name[TRADESET_NAMESIZE] = {};
    if (st.dialogtable[slot].used)
        std::memcpy(name, st.dialogtable[slot].description, sizeof st.dialogtable[slot].description);
    int32_t cursor = int32_t(std::strlen(name));
    if (cursor == 19)
        cursor = 18;
    FE_removekeyboard();
    // The pointer's shape is fetched before its sprite is removed, as it is needed to add the
    // sprite again after the edit.
    SHAPE* pointer = FE_cursorsprite();
    FE_removesprite(0);
    FEFONT_set_font(SHELL_font_begoth11);
    const int32_t y = 138 + 20 * slot;
    int32_t end = 0;
    while (!end) {
        AUDIO_servicestream();
        FE_movesprites();
        end = FEDRAW_edittextkey(name, 20, &cursor, 640, 0);
        FE_drawsprites();
        // The strip is cleared on every pass, since the text can get shorter and the cursor moves.
        drawrect(101, y + 1, 433, 15, FEUI_getcolour(0));
        zonerect(101, y + 1, 433, 15);
        FEFONT_set_colour(1);
        FEUI_printfxy(105, y - 2, "%d.", slot + 1);
        OVERLAY_drawcursor(130, y - 2, name, cursor); // under the text, which stands at y - 2
        FEUI_printxy(name, 130, y - 2);
        zoneflip();
    }
    FE_installkeyboard();
    FE_flushkeys();
    FE_addshape(0, mx, my, pointer, 1);
    if (end != 13)
        return -1;
    // Cleared first, so that a short name leaves no tail of a longer one: "Cup" over "Summer"
    // would otherwise read "Cupmer".
    std::memset(st.dialogtable[slot].description, 0, sizeof st.dialogtable[slot].description);
    std::memcpy(st.dialogtable[slot].description, name, std::strlen(name));
    return 0;
}

namespace {

// The dialog on the screen: the row chosen (0-9), or -1 when cancelled. In
// save mode the chosen row's new description goes into `description`.
int32_t rowsdialog(int32_t mode, TRADESLOT* table, char* description)
{
    st.dialogmode = mode;
    st.dialogtable = table;
    SHAPE* pointer = FE_cursorsprite();
    OVERLAY_open();
    FE_resethotspots(6, 1, 6);
    FEFONT_set_font(SHELL_font_begoth16);
    FEDRAW_savepopupstate();
    FEDRAW_setdefaultcolours();
    FEFONT_init_ctables();
    FEDRAW_shadebackground(510, 306);
    FEDRAW_savepopupcolours();
    uint8_t palette[768];
    getvgapalette(0, 256, palette);
    FEDRAW_setshadetables(FEDRAW_POPUPSHADE1, FEDRAW_POPUPSHADE2, palette);
    FEDRAW_useshade1();
    FEDRAW_printshadowed(text(mode == 1 ? 577 : 882), 83, 99, -100);
    // Each row's hotspot answers with its own row number, 0-9; the cancel button below takes 10,
    // the first number past the rows.
    for (int32_t row = 0; row < TRADESET_SLOTS; row++)
        FE_addhotspot(100, 138 + 20 * row, 435, 17, -3, 0, -3, 0, nullptr, nullptr, nullptr, -1, -1, -1, -1, row, row,
                      -1, nullptr, nullptr, 0, 0, -1, 0);
    st.selectedrow = 0;
    st.pressedrow = -1;
    TRADESET_drawrows();
    FE_addshape(0, mx, my, pointer, 1);
    FE_setfocuscallback(TRADESET_onfocus);
    FE_sethovercallback(TRADESET_onedge);
    SHAPE* normal = FEART_buttonshapes[1][0];
    SHAPE* light = FEART_buttonshapes[1][3];
    SHAPE* pressed = FEART_buttonshapes[1][2];
    const int32_t fx = light ? 478 - shapeposx(light) : 478, fy = light ? 347 - shapeposy(light) : 347;
    const int32_t cancel = FE_addhotspot(-2, 0, normal ? -2 : 0, 0, 478, 347, fx, fy, normal, light, pressed, -3, -4,
                                         -2, -2, 10, 10, 27, nullptr, nullptr, 0, 0, -1, 0);
    // The focus starts on the cancel button. Keyboard steps from there reach TRADESET_onedge,
    // which moves the selected row, and this is why Enter on the button has to be turned into that
    // row in the loop.
    FE_sethotspotfocus(cancel, 0);
    int32_t chosen = -1;
    while (chosen < 0) {
        AUDIO_servicestream();
        FE_movesprites();
        int32_t code = FE_runhotspots();
        FE_drawsprites();
        // Enter on the cancel button chooses the selected row.
        if (code == 10 && FE_lastinputkind() == 1)
            code = st.selectedrow;
        if (code >= 0 && code < TRADESET_SLOTS) {
            // An empty slot cannot be loaded and row 0 cannot be written, so both are turned into
            // no choice and the loop goes on. Any other row in save mode is edited at once and
            // counts as chosen only if the edit ends with Enter.
            if (mode == 1 && !table[code].used) {
                code = -1;
            } else if (mode == 0) {
                if (code == 0) {
                    code = -1;
                } else {
                    const TRADESLOT copy = table[code];
                    if (TRADESET_editname(code) != 0) {
                        table[code] = copy;
                        code = -1;
                    }
                    TRADESET_drawrows();
                    FE_readinput();
                }
            }
        }
        // Cancel's 10 also ends the loop; it becomes -1 only after the screen has been put back,
        // so both ways out share the same clean-up.
        if (code >= 0)
            chosen = code;
        zoneflip();
        zonereset();
    }
    OVERLAY_close();
    FEDRAW_makeshadetable();
    FEDRAW_restorepopupstate();
    hotspotloop.pressedlook = 0;
    FE_sethotspotfocus(FE_currenthotspot(), 0);
    // Detaches the callbacks from the table before the caller frees it. The local `table` is still
    // valid for the copy below.
    st.dialogtable = nullptr;
    if (chosen >= TRADESET_SLOTS)
        return -1;
    if (mode == 0) {
        std::memset(description, 0, TRADE_TITLESIZE + 1);
        std::memcpy(description, table[chosen].description, sizeof table[chosen].description);
    }
    return chosen;
}

} // namespace

// Slot 7 gives "tradplyr.007"; a number outside 0-999 gives "tradplyr.000".
void TRADESET_filename(int32_t slot, char* out, int32_t size)
{
    // Bounded: whatever the number, the name keeps its length.
    std::snprintf(out, size_t(size), "tradplyr.%03d", slot >= 0 && slot <= 999 ? slot : 0);
}

// Start-up load: empties the list, then loads the set named by the index file. If that fails, the
// list is emptied again and the start-up slot becomes 0 in memory, while the index file stays as
// it is. Returns the slot in use, 0 for none.
int32_t TRADESCREEN_loadsets()
{
    TRADE_init();
    TRADESET_startup = readindex();
    if (TRADESET_startup != 0) {
        char title[TRADE_TITLESIZE + 1] = {};
        if (loadset(TRADESET_startup, title) == 0) {
            setname(title);
        } else {
            TRADE_init();
            TRADESET_startup = 0;
            nosetname();
        }
    } else {
        nosetname();
    }
    TRADESET_current = TRADESET_startup;
    return TRADESET_startup;
}

// Writes the start-up slot as four little-endian bytes, the form readindex expects: slot 3 is
// stored as 03 00 00 00.
void TRADESCREEN_saveindex()
{
    uint8_t bytes[4];
    putle32(bytes, uint32_t(TRADESET_startup));
    PATHS_savefile(FEDRAW_datapath2(TRADESET_INDEXFILE), bytes, 4, 0);
}

// Builds the dialog's table from the files present. The caller owns it and releases it with
// TRADESET_freescan; null means it could not be reserved. Row 0 has no file and is marked used so
// that it can be chosen when loading.
TRADESLOT* TRADESET_scan()
{
    auto* table = static_cast<TRADESLOT*>(reservememadrz("hp", int32_t(sizeof(TRADESLOT)) * TRADESET_SLOTS, 0));
    if (!table)
        return nullptr;
    std::memset(table, 0, sizeof(TRADESLOT) * TRADESET_SLOTS);
    table[0].used = 1;
    const char* none = LANG_text(NOSETTEXT);
    if (none)
        std::memcpy(table[0].description, none, std::min(std::strlen(none), sizeof table[0].description));
    for (int32_t slot = 1; slot < TRADESET_SLOTS; slot++) {
        TRADESET_filename(slot, table[slot].filename, int32_t(sizeof table[slot].filename));
        char title[TRADE_TITLESIZE + 1] = {};
        LOADFILECALLBACK callback = loadfilecallback;
        loadfilecallback = quietcrc;
        int32_t read = PATHS_existslocal(FEDRAW_datapath2(table[slot].filename)) ? TRADE_readname(table[slot].filename, title) : -1;
        loadfilecallback = callback;
        // A slot whose title cannot be read stays unused: it is shown as empty, cannot be loaded,
        // and is saved over without a question.
        if (read == 0) {
            table[slot].used = 1;
            std::memcpy(table[slot].description, title, std::strlen(title));
        }
    }
    return table;
}

void TRADESET_freescan(TRADESLOT* table)
{
    if (table)
        purgememadr(table);
}

// Lays the table out by fixed offsets, whatever padding the struct has: the used mark at 0, the
// file name at 4 and the description at 84 of each row.
void TRADESET_packtable(const TRADESLOT* table, uint8_t* out)
{
    for (int32_t slot = 0; slot < TRADESET_SLOTS; slot++) {
        uint8_t* row = out + TRADESLOT_SIZE * slot;
        putle32(row, uint32_t(table[slot].used));
        std::memcpy(row + 4, table[slot].filename, 80);
        std::memcpy(row + 84, table[slot].description, 20);
    }
}

// An empty string counts as blank, as does one of only spaces and tabs.
bool TRADESET_blank(const char* description)
{
    for (const char* c = description; *c; c++)
        if (*c != ' ' && *c != '\t')
            return false;
    return true;
}

// Returns 0 when done, -2 for a slot out of range with nothing changed, and -1 for a failed load.
// After a failure the former list is not kept: list, name and current slot all go to the no-set
// state, as for slot 0.
int32_t TRADESET_loadslot(int32_t slot)
{
    if (slot < 0 || slot >= TRADESET_SLOTS)
        return -2;
    if (slot == 0) {
        TRADE_init();
        nosetname();
        TRADESET_current = 0;
        return 0;
    }
    char title[TRADE_TITLESIZE + 1] = {};
    if (loadset(slot, title) != 0) {
        TRADE_init();
        nosetname();
        TRADESET_current = 0;
        return -1;
    }
    setname(title);
    TRADESET_current = slot;
    return 0;
}

// Returns -2 for a refused slot or description, before anything is written, and -1 when the set
// itself cannot be saved. The current slot and name change only after that save succeeds; the
// table file has been written by then in either case.
int32_t TRADESET_saveslot(int32_t slot, const char* description, TRADESLOT* table)
{
    if (slot < 1 || slot >= TRADESET_SLOTS || !description || TRADESET_blank(description))
        return -2;
    // The buffer is zeroed and one byte longer than the copy, so a description that is too long is
    // cut and still terminated.
    char text[TRADE_TITLESIZE + 1] = {};
    std::strncpy(text, description, TRADE_TITLESIZE);
    if (table) {
        std::memset(table[slot].description, 0, sizeof table[slot].description);
        std::memcpy(table[slot].description, text, std::strlen(text));
        uint8_t packed[TRADESLOT_SIZE * TRADESET_SLOTS];
        TRADESET_packtable(table, packed);
        PATHS_savefile(FEDRAW_datapath2(TRADESET_TABLEFILE), packed, int32_t(sizeof packed), 0);
    }
    char name[16];
    TRADESET_filename(slot, name, sizeof name);
    if (TRADE_save(name, text) != 0)
        return -1;
    TRADESET_current = slot;
    setname(text);
    return 0;
}

// Mode 0 saves and mode 1 loads. Returns 0 when done, 1 when cancelled and -1 on failure. Each
// round scans the files again, so a description typed in a refused round is dropped along with its
// table.
int32_t TRADESET_dialog(int32_t mode)
{
    // Each refused description or overwrite opens the dialog again; a
    // chooser that never settles ends as a cancel.
    for (int32_t round = 0; round < 64; round++) {
        TRADESLOT* table = TRADESET_scan();
        if (!table)
            return -1;
        char description[TRADE_TITLESIZE + 1] = {};
        int32_t overwrite = 0;
        int32_t slot = -1;
        // A row the mode refuses is no choice: the dialog stays.
        for (int tries = 0; tries < 64; tries++) {
            slot = TRADESET_chooser.choose ? TRADESET_chooser.choose(mode, table, description, &overwrite)
                                           : rowsdialog(mode, table, description);
            if (slot < 0 || slot >= TRADESET_SLOTS)
                break;
            // The screen's own dialog already holds back these rows; the test matters for an
            // installed chooser, which may return any number.
            if (mode == 1 && !table[slot].used)
                continue;
            if (mode == 0 && slot == 0)
                continue;
            break;
        }
        if (slot < 0 || slot >= TRADESET_SLOTS) {
            TRADESET_freescan(table);
            return 1;
        }
        if (mode == 1) {
            TRADESET_freescan(table);
            return TRADESET_loadslot(slot) == 0 ? 0 : -1;
        }
        // A chooser may have filled the whole buffer, so it is terminated before being read as a
        // string.
        description[TRADE_TITLESIZE] = 0;
        if (TRADESET_blank(description)) {
            TRADESET_freescan(table);
            continue; // the slot keeps its description; the dialog opens again
        }
        if (table[slot].used) {
            // An installed chooser answers through its overwrite flag, so no question is put on
            // the screen.
            int32_t yes = TRADESET_chooser.choose ? overwrite : OVERLAY_asktext(OVERWRITETEXT, 1, 1) == 1;
            if (!yes) {
                TRADESET_freescan(table);
                continue;
            }
        }
        int32_t result = TRADESET_saveslot(slot, description, table);
        TRADESET_freescan(table);
        return result == 0 ? 0 : -1;
    }
    return 1;
}

// Forgets the slots, the name, the chooser and the dialog's state. The transfer list and the files
// are not touched, and a table still attached is not freed here.
void TRADESET_reset()
{
    TRADESET_startup = 0;
    TRADESET_current = 0;
    TRADESET_name[0] = 0;
    TRADESET_chooser = {nullptr};
    st = {};
}

} // namespace kova
