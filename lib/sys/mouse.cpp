/*
 * Keeps the mouse position, bounds and buttons in globals and updates them from the driver's
 * motion counts. initsysmouse() has to find a driver first; until then the hooks do nothing and
 * reads return the last buttons. Its exit handler gives the driver back the sensitivity found at
 * start-up.
 */
#include "lib/sys/mouse.h"

#include "lib/gfx/display.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/init.h"
#include "platform/mouse.h"

namespace kova {

MOUSEHOOKS mousehooks = {nullfunction, nullfunction, nullfunction, nullfunction, nullfunction,
                         nullfunction, nullfunction, nullfunction, nullfunction};
KOVA_HOOKTABLE(MOUSEHOOKS, mousehooks, clobbermouse, hidemouse, showmouse, readmouse, mouseclick, setdialmouse,
    resetdialmouse, externunpacklen, externunpack)

int32_t mouseflag = 0, mx = 0, my = 0, mbuttons = 0, mouseshown = 0, mouseratio = 0;
// The upper bounds are exclusive: with 320, x stops at 319.
int32_t mwminxb = 0, mwminy = 0, mwmaxxb = 320, mwmaxy = 200;

namespace {

// The module's state; the reset puts it back as a whole.
struct MOUSESTATE {
    int32_t halfpixel = 0; // the x position's fraction bit
    // 1 means free. A read takes it to 0; a read inside that one gets -1, restores it and returns
    // the old buttons.
    int32_t mousenest = 1;
    uint16_t savedsensitivity[3] = {50, 50, 50};
};
MOUSESTATE st;

// Once a process: the handler that puts the mouse back at exit stays registered.
bool exitregistered = false;

void int33(MOUSEREGS& r) { mouse_int33(r); }

} // namespace

int initsysmouse()
{
    mouseflag = mouseshown = mouseratio = 0;
    MOUSEREGS r{0, 0, 0, 0};
    int33(r);
    if (r.ax == 0)
        return 0;
    // Set before setmousesensitivity() below, which does nothing while it is 0.
    mouseflag = 1;
    setmousebounds(0, 0, screenwidth, screenheight);
    mx = screenwidth / 2;
    my = screenheight / 2;
    st.halfpixel = 0;
    // The driver's settings must be read before they are replaced.
    r = {0x1B, 0, 0, 0};
    int33(r);
    st.savedsensitivity[0] = r.bx;
    st.savedsensitivity[1] = r.cx;
    st.savedsensitivity[2] = r.dx;
    setmousesensitivity(32, 32, 64);
    mousehooks.clobbermouse = libhidemouse;
    mousehooks.hidemouse = libhidemouse;
    mousehooks.showmouse = libshowmouse;
    mousehooks.readmouse = libreadmouse;
    if (!exitregistered) {
        addexit(librestoremouse);
        exitregistered = true;
    }
    return 1;
}

int libreadmouse()
{
    if (--st.mousenest != 0 || !mouseflag) {
        ++st.mousenest;
        return mbuttons;
    }
    MOUSEREGS r{0x0B, 0, 0, 0};
    int33(r);
    // x moves by half the horizontal count: one fraction bit is kept.
    int32_t x = mx * 2 + st.halfpixel + int16_t(r.cx);
    int32_t nx = x >> 1;
    st.halfpixel = x & 1;
    if (nx >= mwmaxxb) {
        nx = mwmaxxb - 1;
        st.halfpixel = 0;
    }
    // Tested last, so the lower bound wins if the two conflict.
    if (nx < mwminxb) {
        nx = mwminxb;
        st.halfpixel = 0;
    }
    int32_t ny = my + int16_t(r.dx);
    if (ny >= mwmaxy)
        ny = mwmaxy - 1;
    if (ny < mwminy)
        ny = mwminy;
    mx = nx;
    my = ny;
    mbuttons = readmousebuttons();
    ++st.mousenest;
    return mbuttons;
}

int32_t readmousebuttons()
{
    if (!mouseflag)
        return 0;
    MOUSEREGS r{0x03, 0, 0, 0};
    int33(r);
    return r.bx;
}

void getmousepos(int32_t* buttons, int32_t* x, int32_t* y)
{
    // Refreshes the globals first; a null pointer skips that value.
    libreadmouse();
    if (buttons)
        *buttons = mbuttons;
    if (x)
        *x = mx;
    if (y)
        *y = my;
}

void setmousepos(int32_t x, int32_t y)
{
    // Stored unclamped; the next successful read applies the bounds.
    mx = x;
    my = y;
}

void setmousebounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    mwminxb = x1;
    mwminy = y1;
    mwmaxxb = x2;
    mwmaxy = y2;
}

void setmousesensitivity(int32_t horizontal, int32_t vertical, int32_t threshold)
{
    if (!mouseflag)
        return;
    MOUSEREGS r{0x1A, uint16_t(horizontal), uint16_t(vertical), uint16_t(threshold)};
    int33(r);
}

void setmouseratio(int32_t horizontal, int32_t vertical)
{
    MOUSEREGS r{0x1A, uint16_t(horizontal), uint16_t(vertical), 64};
    int33(r);
}

int libshowmouse() { return ++mouseshown; }
int libhidemouse() { return --mouseshown; }

void librestoremouse()
{
    MOUSEREGS r{0x1A, st.savedsensitivity[0], st.savedsensitivity[1], st.savedsensitivity[2]};
    int33(r);
}

void mousereset()
{
    mousehooks = {nullfunction, nullfunction, nullfunction, nullfunction, nullfunction,
                  nullfunction, nullfunction, nullfunction, nullfunction};
    mouseflag = mx = my = mbuttons = mouseshown = mouseratio = 0;
    mwminxb = mwminy = 0;
    mwmaxxb = 320;
    mwmaxy = 200;
    // exitregistered is left alone, so a later start does not register the handler twice.
    st = {};
}

} // namespace kova
