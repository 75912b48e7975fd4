// What the installer's screens share: the fonts, the art, the title and the
// help hint, the background and the list keys, and the control kit the
// screens call through one table (buttons, sliders, cursor, keys): the kit
// modules by default, scripted by tests.
#pragma once
#include <cstdint>

#include "install/instart.h"
#include "install/instbutton.h"
#include "install/instcursor.h"
#include "lib/gfx/shape.h"

namespace kova {

// Loaded font files; titlefnt and listfnt are one font.
extern void* bigfnt;
extern void* titlefnt;
extern void* listfnt;
extern void* notefnt;
extern void* readmefnt;
extern void* brd22;

// The destination screen's group toggles and Install button, the sound-card
// screen's Autodetect button.
extern BUTTON InterfaceBtn, ArtBtn, SpeechBtn, SndEfxBtn, instbut, autobut;

// Key codes of the installer's key reader.
enum : int32_t {
    INSTKEY_ENTER = 13,
    INSTKEY_ESC = 27,
    INSTKEY_TAB = 9,
    INSTKEY_BACKSPACE = 8,
    INSTKEY_HOME = 0x4700,
    INSTKEY_UP = 0x4800,
    INSTKEY_PGUP = 0x4900,
    INSTKEY_LEFT = 0x4B00,
    INSTKEY_RIGHT = 0x4D00,
    INSTKEY_END = 0x4F00,
    INSTKEY_DOWN = 0x5000,
    INSTKEY_PGDN = 0x5100,
    INSTKEY_DELETE = 0x5300,
    INSTKEY_F1 = 0x3B00,
};

// A control of a screen: a button by its value (the standard OK and back
// buttons are values 12 and 13, always present after a reset).
struct INSTKIT {
    void (*resetbuttons)(); // table cleared, OK and back disabled
    // A button (or the standard one of that value) enabled with its key
    // (scan code, 0 none), shapes by name and label (null none).
    void (*button)(int value, int x, int y, int key, const char* up, const char* down, const char* label, int shift);
    void (*buttonshapes)(int value, const char* up, const char* down);
    void (*removebutton)(int value);
    void (*greybutton)(int value); // drawn disabled, not read
    void (*enablebutton)(int value);
    int (*readbuttons)(); // the activated button's value, else -1
    void (*drawbuttons)(int all); // all: every button, else changed ones
    // A vertical scroll bar tied to a value: page length, range, keys.
    void (*slider)(int16_t* tie, int pagelen, int minval, int maxval);
    int (*readsliders)(); // 1 when the bar needs drawing
    void (*drawsliders)();
    void (*removesliders)();
    // Cursor, keys, mouse.
    void (*showmouse)();
    void (*hidemouse)();
    int32_t (*readmouse)(); // the button bits; sets the double click
    int32_t (*getkey)(); // a key code (see above), 0 none
    void (*cleardoubleclick)();
    int (*doubleclick)();
    // The row of a list under the pointer, -1 when none (while the left
    // button is down the kit's list handling). rows, top, row height, x range.
    int (*listhit)(int rows, int top, int height, int left, int right);
    // Shows a rectangle of the hidden page (with the cursor).
    void (*show)(int x1, int y1, int x2, int y2);
    void (*shadebox)(int x1, int y1, int x2, int y2);
    void (*debounce)(int scan);
    int (*scancode)(int32_t key);
    // The shape of that name in the installer's art (null when absent).
    SHAPE* (*shape)(const char* name);
    void (*initart)(); // loads the art, the palette and the colour tables
};
extern INSTKIT instkit;
// The name of the screen whose loop runs now ("lang", "main", "dest"...):
// what the screen crawler calls it.
extern const char* INSTSCREEN_screen;
void INSTSCREEN_resetkit();
// All the screens' buttons, fonts and list memory back as the program starts.
void INSTSCREEN_reset();
// A scripted "point" at a button value finds the stand-in kit's button.
void INSTSCREEN_pointquery();

// The background over the whole hidden page or a rectangle of it.
void INSTSCREEN_background();
void INSTSCREEN_restore(int x1, int y1, int x2, int y2);
// Font and text colour (0 normal, 1 highlighted, 3, 5 title, 6 shadow).
void INSTSCREEN_font(const void* font, int colour);
// Screen title (text 0 of the texts) and the help hint.
void DrawInstall();
void printhelp(int x, int y);
// A darkened list box with its rows, the selected one highlighted.
void INSTSCREEN_drawlist(const char* const* rows, int count, int selected, int top, int spacing, int x1, int y1,
                         int x2, int y2);
// The list keys: Up and Down wrap, Home and PgUp the first row, End and PgDn
// the last; the new row (unchanged for any other key).
int INSTSCREEN_listkey(int32_t key, int row, int count);

} // namespace kova
