#include "install/instscreen.h"

#include <cstring>

#include "install/install.h"
#include "install/instdraw.h"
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

void* bigfnt;
void* titlefnt;
void* listfnt;
void* notefnt;
void* readmefnt;
void* smallfnt;
void* brd22;
int32_t mouseavail;

namespace {

// The stand-in kit: buttons read by their key or a click (activated on
// release, as the kit does), drawn from their shapes with the label centred;
// one keyboard scroll bar; no software cursor.
struct KITBUTTON {
    int value, x, y, key, shift;
    SHAPE *up, *down;
    const char* label;
    bool enabled, held, drawn;
};
constexpr int KIT_BUTTONS = 22;
KITBUTTON kitbuttons[KIT_BUTTONS];
int kitcount;
SHAPEFILE* kitart;
bool kitclick;
uint32_t kitlastticks;

struct KITSLIDER {
    int16_t* tie;
    int pagelen, minval, maxval, heldscan, drawn;
    uint32_t wait, since;
};
KITSLIDER kitslider;

SHAPE* kitshape(const char* name)
{
    if (!kitart)
        return nullptr;
    return locateshapez(kitart, name);
}

void kitinitart()
{
    kitart = loadshapeadr("iart\\dosinst", 0x20);
    if (SHAPE* back = kitshape("back"))
        FEDRAW_setshapepalette(back);
    initinversetable();
    FEFONT_setup_ctables();
    FEFONT_init_ctables();
    hiddenwindow();
}

void kitreleaseart() { FEFONT_purge_ctables(); }

KITBUTTON* kitfind(int value)
{
    for (int i = 0; i < kitcount; i++)
        if (kitbuttons[i].value == value)
            return &kitbuttons[i];
    return nullptr;
}

void kitresetbuttons()
{
    kitcount = 0;
    kitbuttons[kitcount++] = {12, 580, 430, 59, 0, kitshape("ok  "), kitshape("dok "), nullptr, false, false, false};
    kitbuttons[kitcount++] = {13, 65, 430, 1, 0, kitshape("dos "), kitshape("ddos"), nullptr, false, false, false};
}

void kitbutton(int value, int x, int y, int key, const char* up, const char* down, const char* label, int shift)
{
    KITBUTTON* b = kitfind(value);
    if (!b) {
        if (kitcount == KIT_BUTTONS)
            return;
        b = &kitbuttons[kitcount++];
    }
    *b = {value, x, y, key, shift, kitshape(up), kitshape(down), label, true, false, false};
}

void kitbuttonshapes(int value, const char* up, const char* down)
{
    if (KITBUTTON* b = kitfind(value)) {
        b->up = kitshape(up);
        b->down = kitshape(down);
        b->drawn = false;
    }
}

void kitremovebutton(int value)
{
    KITBUTTON* b = kitfind(value);
    if (!b)
        return;
    if (value == 12 || value == 13) {
        b->enabled = false;
        return;
    }
    *b = kitbuttons[--kitcount];
}

void kitgreybutton(int value)
{
    if (KITBUTTON* b = kitfind(value)) {
        b->enabled = false;
        b->held = false;
    }
}

void kitenablebutton(int value)
{
    if (KITBUTTON* b = kitfind(value)) {
        b->enabled = true;
        b->drawn = false;
    }
}

bool kiton(const KITBUTTON& b)
{
    if (!b.up)
        return false;
    int x = shapecentrex(b.up), y = shapecentrey(b.up);
    return mx >= x && my >= y && mx <= x + shapewidth(b.up) && my <= y + shapeheight(b.up);
}

int kitreadbuttons()
{
    int result = -1;
    for (int i = 0; i < kitcount; i++) {
        KITBUTTON& b = kitbuttons[i];
        if (!b.enabled)
            continue;
        bool down = (b.key && keystate(b.key)) || ((mbuttons & 1) && kiton(b));
        if (down && !b.held) {
            b.held = true;
            b.drawn = false;
        } else if (!down && b.held) {
            b.held = false;
            b.drawn = false;
            if (!(mbuttons & 1))
                result = b.value;
        }
    }
    return result;
}

void kitdrawbutton(KITBUTTON& b)
{
    SHAPE* s = b.held && b.down ? b.down : b.up;
    if (!s)
        return;
    movcfxya(s, shapecentrex(s), shapecentrey(s));
    if (b.label) {
        INSTSCREEN_font(smallfnt, b.held ? 1 : 0);
        if (b.shift)
            VyxPr(shapecentrex(s) + 28, shapecentrey(s) + shapeheight(s) / 2 - 11, 0, b.label);
        else
            VyxPr(shapecentrex(s) + shapewidth(s) / 2, shapecentrey(s) + (shapeheight(s) - fontheight()) / 2, 1,
                  b.label);
    }
    b.drawn = true;
}

void kitdrawbuttons(int all)
{
    bool any = false;
    hiddenwindow();
    for (int i = 0; i < kitcount; i++)
        if (kitbuttons[i].enabled && (all || !kitbuttons[i].drawn)) {
            kitdrawbutton(kitbuttons[i]);
            any = true;
        }
    if (any && !all)
        instkit.show(0, 0, 640, 480);
}

void kitslidercreate(int16_t* tie, int pagelen, int minval, int maxval)
{
    kitslider = {tie, pagelen, minval, maxval, 0, -1, 40, ticks.load()};
}

int kitreadsliders()
{
    KITSLIDER& s = kitslider;
    if (!s.tie)
        return 0;
    static const int scans[6] = {0x148, 0x150, 0x149, 0x151, 0x147, 0x14F};
    int scan = 0;
    for (int k : scans)
        if (keystate(k & 0xFF) || keystate(k))
            scan = k;
    if (!scan) {
        s.heldscan = 0;
        return 0;
    }
    uint32_t now = ticks.load();
    if (scan == s.heldscan) {
        if (now - s.since <= s.wait)
            return 0;
        s.wait = 7;
    } else
        s.wait = 40;
    s.heldscan = scan;
    s.since = now;
    int v = *s.tie;
    switch (scan) {
    case 0x148: v--; break;
    case 0x150: v++; break;
    case 0x149: v -= s.pagelen; break;
    case 0x151: v += s.pagelen; break;
    case 0x147: v = s.minval; break;
    default: v = s.maxval; break;
    }
    v = v < s.minval ? s.minval : v > s.maxval ? s.maxval : v;
    bool changed = v != *s.tie;
    *s.tie = int16_t(v);
    return changed ? 1 : 0;
}

void kitdrawsliders()
{
    KITSLIDER& s = kitslider;
    SHAPE* track = kitshape("up  ");
    SHAPE* thumb = kitshape("thum");
    if (!s.tie || !track || !thumb)
        return;
    hiddenwindow();
    movcfxya(track, shapecentrex(track), shapecentrey(track));
    int range = shapeheight(track) - shapeheight(thumb);
    int span = s.maxval - s.minval;
    int y = shapecentrey(track) + (span > 0 ? (*s.tie - s.minval) * range / span : 0);
    movcfxya(thumb, shapecentrex(track) + (shapewidth(track) - shapewidth(thumb)) / 2, y);
    s.drawn = *s.tie;
}

void kitremovesliders() { kitslider = {}; }

void kitnothing() {}

// Where a scripted "point" puts the mouse: the middle of the button of that
// value, in mickeys (two a pixel across, one down).
int kitpoint(int code, int* dx, int* dy)
{
    KITBUTTON* b = kitfind(code);
    if (!b || !b->up)
        return 0;
    *dx = 2 * (shapecentrex(b->up) + shapewidth(b->up) / 2 - mx);
    *dy = shapecentrey(b->up) + shapeheight(b->up) / 2 - my;
    return 1;
}

int32_t kitreadmouse()
{
    uint32_t now = ticks.load();
    int32_t elapsed = int32_t(now - kitlastticks);
    int32_t b = readmouse();
    kitclick = INSTINPUT_click(b, mx, my, elapsed) != 0;
    if (kitclick || (b & 1) != (lastbut & 1))
        kitlastticks = now;
    return b;
}

int32_t kitgetkey()
{
    static uint32_t last = ticks.load();
    uint32_t now = ticks.load();
    int32_t elapsed = int32_t(now - last);
    last = now;
    _disable();
    int32_t make = rawkeycode.load();
    rawkeycode = 0;
    _enable();
    if (make == 29 || make == 42 || make == 54 || make == 56)
        make = 0;
    int32_t scan = INSTINPUT_key(make < 0x80 ? make : 0, activekey ? keystate(activekey) : 0, elapsed);
    if (scan <= 0 || scan >= KEYTABLESIZE)
        return 0;
    uint8_t code = normcode[scan];
    return code < 0x80 ? code : int32_t(code - 0x80) * 256;
}

void kitcleardoubleclick()
{
    cleardoubleclick();
    kitclick = false;
}

int kitdoubleclick() { return kitclick ? 1 : 0; }

int kitlisthit(int rows, int top, int height, int left, int right)
{
    if (!(mbuttons & 1) || mx < left || mx > right)
        return -1;
    int first = top - (height - fontheight()) / 2;
    if (my < first || my >= first + rows * height)
        return -1;
    return (my - first) / height;
}

// Only the rectangle goes to the screen.
void kitshow(int x1, int y1, int x2, int y2)
{
    displaywindow();
    setclip(x1, y1, x2, y2);
    movcfxya(windowshape(hiddenpage), 0, 0);
    resetclip();
    video_refresh();
    hiddenwindow();
}

// Darkens each pixel along its own 64-colour ramp of the art's palette.
void kitshadebox(int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) {
            uint32_t c = readpixelc(x, y);
            writepixelc(x, y, (c & ~63u) | ((c & 63u) * 5 / 8));
        }
}

void kitdebounce(int scan)
{
    for (int i = 0; i < 2000 && keystate(scan); i++)
        platform_idle();
}

int kitscancode(int32_t key) { return scancode(int16_t(key)); }

constexpr INSTKIT kitdefaults = {
    kitresetbuttons, kitbutton,     kitbuttonshapes,  kitremovebutton, kitgreybutton,  kitenablebutton,
    kitreadbuttons,  kitdrawbuttons, kitslidercreate, kitreadsliders,  kitdrawsliders, kitremovesliders,
    kitnothing,      kitnothing,    kitreadmouse,     kitgetkey,       kitcleardoubleclick,
    kitdoubleclick,  kitlisthit,    kitshow,          kitshadebox,     kitdebounce,    kitscancode,
    kitshape,        kitinitart,    kitreleaseart,
};

} // namespace

INSTKIT instkit = kitdefaults;

void INSTSCREEN_pointquery() { input_setpointquery(kitpoint); }

void INSTSCREEN_resetkit()
{
    instkit = kitdefaults;
    kitcount = 0;
    kitslider = {};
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
    setclip(x1, y1, x2, y2);
    if (SHAPE* back = instkit.shape("back"))
        movcfxya(back, 0, 0);
    resetclip();
}

void INSTSCREEN_font(const void* font, int colour)
{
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
    INSTSCREEN_restore(x1, y1, x2, y2);
    instkit.shadebox(x1, y1, x2, y2);
    for (int r = 0; r < count; r++) {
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
