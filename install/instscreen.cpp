/*
 * Gives the installer's screens their default controls and the drawing helpers they share. A
 * screen calls through the table instkit; its default entries turn a button value or shape name
 * into the record or shape behind it and hand the work to the button, slider, cursor and key
 * modules. Drawing goes to the hidden page and is seen once the show entry copies a rectangle out.
 * Button records, the README bar and the list press are module state that outlives a screen, so a
 * fresh start needs INSTSCREEN_reset.
 */
#include "install/instscreen.h"

#include <cstring>

#include "install/install.h"
#include "install/instdraw.h"
#include "install/instart.h"
#include "install/instbutton.h"
#include "install/instcursor.h"
#include "install/instinput.h"
#include "install/instlib.h"
#include "install/insttext.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/sys/file.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/video.h"
#include "services/fefont.h"
#include "services/fepal.h"

namespace kova {

BUTTON InterfaceBtn, ArtBtn, SpeechBtn, SndEfxBtn, instbut, autobut;

void* bigfnt;
void* titlefnt;
void* listfnt;
void* notefnt;
void* readmefnt;
void* brd22;

namespace {

// The kit's list: the press it follows from one call to the next.
struct KITLIST {
    int16_t index, first, lockfirst, region, pressed;
};

// The module's state; the reset puts it back as a whole.
struct INSTSCREENSTATE {
    BUTTON testbut{}; // the sound-card screen's Test
    BUTTON padtoggle{}; // the main screen's 4-button pad toggle
    SLIDER readmebar{}; // the README viewer's scroll bar
    bool readmebarmade = false;
    KITLIST kitlist{};
};
INSTSCREENSTATE st;

// The screens' buttons, by value: the two standard ones, the Install
// button and the screens' own.
BUTTON* kitrecord(int value, const char* up)
{
    // Value 12 has two records: the up shape "ins " selects instbut, any other name or null
    // selects donebutton.
    switch (value) {
    case 12: return up && std::strcmp(up, "ins ") == 0 ? &instbut : &donebutton;
    case 13: return &backbutton;
    case 20: return &InterfaceBtn;
    case 21: return &ArtBtn;
    case 22: return &SpeechBtn;
    case 23: return &SndEfxBtn;
    case 107: return &st.testbut;
    case 140: return &autobut;
    case 150: return &st.padtoggle;
    default: return nullptr;
    }
}

// The button of a value as it stands in the table now.
BUTTON* kitlive(int value)
{
    // Without a shape name the state decides: the Install button answers for 12 while it is
    // enabled with that value, otherwise the standard OK does.
    if (value == 12 && instbut.enable && instbut.value == 12)
        return &instbut;
    return kitrecord(value, nullptr);
}

SHAPE* kitshape(const char* name) { return vyxgfx ? locateshapez(vyxgfx, name) : nullptr; }

void kitbutton(int value, int x, int y, int key, const char* up, const char* down, const char* label, int shift)
{
    BUTTON* b = kitrecord(value, up);
    if (!b)
        return;
    // The standard buttons keep their own position: x and y are ignored here, and just the key,
    // shapes, label and label shift are replaced.
    if (b == &donebutton || b == &backbutton) {
        b->key = int16_t(key);
        b->butup = kitshape(up);
        b->butdn = kitshape(down);
        b->txt = label;
        b->txtos = int16_t(shift);
        addbutton(b);
        return;
    }
    SHAPE* normal = kitshape(up);
    createbutton(b, int16_t(x), int16_t(y), int16_t(value), int16_t(key), int16_t(value == 150 ? 12 : 10), 0, normal,
                 kitshape(down), nullptr, value == 107 ? normal : nullptr, &bgshape, label, int16_t(shift));
}

void kitbuttonshapes(int value, const char* up, const char* down)
{
    if (BUTTON* b = kitlive(value)) {
        // Shapes are looked up again by name; the redraw mark makes a later drawbuttons(0) paint
        // the change.
        b->butup = kitshape(up);
        b->butdn = kitshape(down);
        b->redraw = 1;
    }
}

void kitremovebutton(int value)
{
    if (BUTTON* b = kitlive(value))
        removebutton(b);
}

void kitgreybutton(int value)
{
    if (BUTTON* b = kitlive(value))
        erasebutton(b, 1);
}

void kitenablebutton(int value)
{
    if (BUTTON* b = kitlive(value)) {
        b->enable = 1;
        b->redraw = 1;
    }
}

void kitdrawbuttons(int all)
{
    if (all) {
        hiddenwindow();
        drawallbuttons(1);
    } else
        specialdrawbuttons();
}

// The README bar runs along the track shape "up  " at its x.
void kitslider(int16_t* tie, int pagelen, int minval, int maxval)
{
    // With no track shape no bar is made, and readmebarmade keeps the draw entry from touching an
    // unset slider.
    if (!ScrollBar)
        return;
    // The bar's range comes from the art: a track at y 100 that is 200 high gives 100 to 300.
    int top = shapecentrey(ScrollBar);
    createslider(&st.readmebar, tie, int16_t(pagelen), int16_t(minval), int16_t(maxval), int16_t(top),
                 int16_t(top + shapeheight(ScrollBar)), int16_t(shapecentrex(ScrollBar)), 0);
    st.readmebar.kactive = 1;
    st.readmebarmade = true;
}

void kitdrawsliders()
{
    if (st.readmebarmade) {
        hiddenwindow();
        drawslider(&st.readmebar);
    }
}

void kitremovesliders()
{
    // removeslider runs just for a bar that was made; the slider table is reset in either case.
    if (st.readmebarmade)
        removeslider(&st.readmebar);
    st.readmebarmade = false;
    initsliders();
}

int kitdoubleclick() { return doubleclick ? 1 : 0; }

// The row under the pointer; while the left button is down the kit's list
// handling decides it.
int kitlisthit(int rows, int top, int height, int left, int right)
{
    // References into st, so what mousehandlelist stores about a press is still there on the next
    // pass.
    int16_t &index = st.kitlist.index, &first = st.kitlist.first, &lockfirst = st.kitlist.lockfirst,
            &region = st.kitlist.region, &pressed = st.kitlist.pressed;
    if (mbuttons & 1) {
        index = first = 0;
        mousehandlelist(&index, &first, &lockfirst, rows, rows, top, height, left, right, &region, &pressed, 1);
        // region counts from 1: region 3 is row 2, and 0 means no row.
        return region > 0 ? region - 1 : -1;
    }
    pressed = 0;
    // Rows start half the spare height above the text. With top 133, height 35 and a font 15 high,
    // from is 123, so my 160 gives 37 / 35, row 1. The range test comes before the division, so a
    // pointer just above the list can't round to row 0.
    int from = top - (height - fontheight()) / 2;
    if (mx < left || mx > right || my < from || my >= from + rows * height)
        return -1;
    return (my - from) / height;
}

// dodaflip takes both x values before the y values. The far edges are held to the last pixel, so a
// caller may pass 640 and get 639.
void kitshow(int x1, int y1, int x2, int y2) { dodaflip(x1, x2 > 639 ? 639 : x2, y1, y2 > 479 ? 479 : y2); }
void kitshadebox(int x1, int y1, int x2, int y2) { shadebox(x1, y1, x2, y2, 0); }
int kitscancode(int32_t key) { return scancode(int16_t(key)); }
void kitcleardoubleclick() { cleardoubleclick(); }

void kitinitart()
{
    initinstallart();
    hiddenwindow();
}

// Entries are matched by position with the fields of INSTKIT. Several neighbours have the same
// signature, such as remove, grey and enable, so a swapped pair would still compile.
constexpr INSTKIT kitdefaults = {
    initbuttons,     kitbutton,       kitbuttonshapes,   kitremovebutton,     kitgreybutton,  kitenablebutton,
    readallbuttons,  kitdrawbuttons,  kitslider,         readallsliders,      kitdrawsliders, kitremovesliders,
    jovshowmouse,    jovhidemouse,    jovreadmouse,      getkeypress,         kitcleardoubleclick,
    kitdoubleclick,  kitlisthit,      kitshow,           kitshadebox,         debounce,       kitscancode,
    kitshape,        kitinitart,
};

} // namespace

// Not const: a test replaces single entries, and INSTSCREEN_resetkit puts the defaults back.
INSTKIT instkit = kitdefaults;
const char* INSTSCREEN_screen = "";

namespace {

// Where a scripted "point" puts the mouse: the middle of the enabled button
// of that value, in mickeys (two a pixel across, one down).
int kitpoint(int code, int* dx, int* dy)
{
    // The first match wins. A button at x 300, 40 wide, with the pointer at 100 gives dx 2 * (300
    // + 20 - 100) = 440. With no match dx and dy stay untouched and the result is 0.
    for (BUTTON* b : allbuttons) {
        if (!b || !b->enable || b->value != code || !b->butup)
            continue;
        *dx = 2 * (shapecentrex(b->butup) + shapewidth(b->butup) / 2 - mx);
        *dy = shapecentrey(b->butup) + shapeheight(b->butup) / 2 - my;
        return 1;
    }
    return 0;
}

} // namespace

void INSTSCREEN_pointquery() { input_setpointquery(kitpoint); }

void INSTSCREEN_resetkit()
{
    instkit = kitdefaults;
    st.readmebarmade = false;
}

void INSTSCREEN_reset()
{
    INSTSCREEN_resetkit();
    InterfaceBtn = ArtBtn = SpeechBtn = SndEfxBtn = instbut = autobut = BUTTON{};
    // The font pointers are set to null; nothing is released here.
    bigfnt = titlefnt = listfnt = notefnt = readmefnt = brd22 = nullptr;
    st = {};
    INSTSCREEN_screen = "";
}

void INSTSCREEN_background()
{
    hiddenwindow();
    if (SHAPE* back = instkit.shape("back"))
        movcfxya(back, 0, 0);
    else
        clearwindow(0);
}

void INSTSCREEN_restore(int x1, int y1, int x2, int y2)
{
    hiddenwindow();
    // The whole picture is drawn again, but the clip lets just the rectangle through. The clip
    // must be reset afterwards or later drawing would be cut to it.
    setclip(x1, y1, x2, y2);
    if (SHAPE* back = instkit.shape("back"))
        movcfxya(back, 0, 0);
    resetclip();
}

void INSTSCREEN_font(const void* font, int colour)
{
    // A null font keeps the current one and changes the colour alone.
    if (font)
        FEFONT_set_font(font);
    FEFONT_set_colour(colour);
}

void DrawInstall()
{
    INSTSCREEN_font(brd22, 5);
    VyxPr(98, 13, 0, locs[size_t(ls)][0]);
}

void printhelp(int x, int y)
{
    INSTSCREEN_font(smallfnt, 0);
    VyxPr(x, y, 0, locs[size_t(ls)][3]);
}

void INSTSCREEN_drawlist(const char* const* rows, int count, int selected, int top, int spacing, int x1, int y1,
                         int x2, int y2)
{
    // The background goes back first, which removes the old rows and gives the box undarkened art
    // to shade.
    INSTSCREEN_restore(x1, y1, x2, y2);
    instkit.shadebox(x1, y1, x2, y2);
    for (int r = 0; r < count; r++) {
        // Each row is printed twice, the shadow first so that the text lies over it. Row 2 with
        // top 128 and spacing 35 has y 198: shadow at 322,203 and text at 320,201. A selected
        // value outside the rows highlights none.
        int y = top + r * spacing;
        INSTSCREEN_font(listfnt, 6);
        VyxPr(322, y + 5, 1, rows[r]);
        INSTSCREEN_font(listfnt, r == selected ? 1 : 0);
        VyxPr(320, y + 3, 1, rows[r]);
    }
    instkit.show(x1, y1, x2, y2);
}

int INSTSCREEN_listkey(int32_t key, int row, int count)
{
    // Needs count of at least 1. With 7 rows, Up on row 0 gives 6 and Down on row 6 gives 0.
    switch (key) {
    case INSTKEY_UP: return row > 0 ? row - 1 : count - 1;
    case INSTKEY_DOWN: return row < count - 1 ? row + 1 : 0;
    case INSTKEY_HOME:
    case INSTKEY_PGUP: return 0;
    case INSTKEY_END:
    case INSTKEY_PGDN: return count - 1;
    default: return row;
    }
}

} // namespace kova
