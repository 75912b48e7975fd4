/*
 * Draws a software cursor, turns raw key state into key codes and hit-tests scrolling lists. The
 * pixels under the shape are saved in mousedel before it is drawn and copied back when it moves or
 * hides, so drawing under a shown cursor needs a hide first. jovreadmouse is the poll for each
 * pass: it reads the pointer, feeds the double-click count and moves the cursor. Each input timer
 * keeps its own last clock reading, so reading one leaves the others alone.
 */
#include "install/instcursor.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "install/instart.h"
#include "install/instbutton.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

SHAPE* mouse;
WINDOW* mousedel;
int32_t pomx, pomy, pobut;
int16_t drawdamouse;
int32_t mouseavail;
int16_t origin, origin_y;
int16_t scrwid = 640;

namespace {

constexpr int32_t SCREENHEIGHT = 480;

int32_t cursorleft(int32_t x) { return x - shapecentrex(mouse); }
int32_t cursortop(int32_t y) { return y - shapecentrey(mouse); }

// Saves what lies under the cursor at (x, y) of the current window, then
// draws it there.
void putcursor(int32_t x, int32_t y)
{
    // Saved before drawing; otherwise the shape's own pixels would come back as background.
    readcfxya(windowshape(mousedel), cursorleft(x), cursortop(y));
    movjovcfxya(mouse, cursorleft(x), cursortop(y));
}

void takecursor(int32_t x, int32_t y) { movcfxya(windowshape(mousedel), cursorleft(x), cursortop(y)); }

bool cursorready() { return mouseavail && mouse && mousedel; }

struct KEEPWINDOW {
    WINDOW saved[2];
    KEEPWINDOW() { savewindow(saved); }
    ~KEEPWINDOW() { restorewindow(saved); }
};

// The cursor from its old place to (pomx, pomy) on the screen.
void movecursor(int32_t oldx, int32_t oldy)
{
    KEEPWINDOW keep;
    displaywindow();
    int32_t w = shapewidth(mouse), h = shapeheight(mouse);
    int32_t ox = cursorleft(oldx), oy = cursortop(oldy), nx = cursorleft(pomx), ny = cursortop(pomy);
    // Boxes that overlap or touch share one work area: a shape 16 wide moving 10 to the right
    // needs 26 columns. A longer jump takes the two-step path at the end.
    if (std::abs(nx - ox) <= w && std::abs(ny - oy) <= h) {
        // Composed off screen and copied back in one piece: no flicker.
        int32_t x0 = std::max(std::min(ox, nx), 0), y0 = std::max(std::min(oy, ny), 0);
        int32_t x1 = std::min(std::max(ox, nx) + w, int32_t(scrwid));
        int32_t y1 = std::min(std::max(oy, ny) + h, SCREENHEIGHT);
        if (x1 > x0 && y1 > y0) {
            if (WINDOW* work = windowdefadrz(x1 - x0, y1 - y0, mb_default)) {
                readcfxya(windowshape(work), x0, y0);
                window(work);
                // The old background goes back first. Where the boxes overlap, the save for the
                // new place would otherwise pick up the old cursor.
                movcfxya(windowshape(mousedel), ox - x0, oy - y0);
                readcfxya(windowshape(mousedel), nx - x0, ny - y0);
                movjovcfxya(mouse, nx - x0, ny - y0);
                displaywindow();
                movcfxya(windowshape(work), x0, y0);
                removewindow(work);
                return;
            }
        }
    }
    takecursor(oldx, oldy);
    putcursor(pomx, pomy);
}

int16_t sincelast(uint32_t& last)
{
    // Unsigned subtraction survives the counter's wrap: last 0xFFFFFFFE and now 3 give 5.
    uint32_t now = ticks.load();
    int16_t d = int16_t(now - last);
    last = now;
    return d;
}

// The module's state; the reset puts it back as a whole.
struct INSTCURSORSTATE {
    // When each input timer last read the clock.
    uint32_t lastclick = 0, lastmhl = 0, lastkey = 0, lastslide = 0;
    int32_t mhlticks = 0; // scroll and Alt-step timer of the list
};
INSTCURSORSTATE st;

// The scan code to report this pass (0 none).
int32_t readkeyscan()
{
    // Read and clear are one unit, or a key arriving between them would be wiped unseen.
    _disable();
    int32_t raw = rawkeycode.load();
    rawkeycode = 0;
    _enable();
    int16_t elapsed = elapsedkeyticks();
    if (!mouseok) {
        activekey = 0;
        return 0;
    }
    int down = activekey ? keystate(activekey) : 0;
    return INSTINPUT_key(raw, down, elapsed);
}

int32_t keycodeof(int32_t scan, const uint8_t* table)
{
    if (scan <= 0 || scan >= KEYTABLESIZE)
        return 0;
    uint8_t code = table[scan];
    return code < 0x80 ? code : (code - 0x80) * 256;
}

int32_t mhlstep()
{
    // Ticks beyond 8 are dropped, not carried: passes of 5 and 5 give one step and start again at
    // 0.
    st.mhlticks += elapsedmhlticks();
    if (st.mhlticks < 8)
        return 0;
    st.mhlticks = 0;
    return 1;
}

} // namespace

void jovinitmouse()
{
    drawdamouse = 0;
    cleardoubleclick();
}

void jovshowmouse()
{
    if (drawdamouse == 0 && cursorready()) {
        getmousepos(&pobut, &pomx, &pomy);
        pomx -= origin;
        pomy -= origin_y;
        putcursor(pomx, pomy);
    }
    // Shows beyond 1 are not counted but hides are, so two hides need two shows.
    if (drawdamouse < 1)
        drawdamouse++;
}

void jovhidemouse()
{
    if (drawdamouse == 1 && cursorready())
        takecursor(pomx, pomy);
    drawdamouse--;
}

void rsm()
{
    if (drawdamouse == 1 && cursorready())
        putcursor(pomx, pomy);
}

void rhm()
{
    if (drawdamouse == 1 && cursorready())
        takecursor(pomx, pomy);
}

int32_t jovreadmouse()
{
    doubleclick = 0;
    int32_t oldx = pomx, oldy = pomy;
    getmousepos(&pobut, &pomx, &pomy);
    pomx -= origin;
    pomy -= origin_y;
    if (!cursorready() || drawdamouse != 1) {
        platform_idle();
        return pobut;
    }
    // Reading the click timer restarts it, so it is read only when bit 0 changes; elapsed is then
    // the time since the last change.
    int32_t elapsed = (pobut & 1) != (lastbut & 1) ? elapsedclickticks() : 0;
    INSTINPUT_click(pobut, pomx, pomy, elapsed);
    if (pomx != oldx || pomy != oldy)
        movecursor(oldx, oldy);
    // Every screen loop polls here once a pass: the monitor keeps showing
    // what was drawn straight to the screen, and the host is not hogged.
    platform_idle();
    return pobut;
}

int16_t elapsedclickticks() { return sincelast(st.lastclick); }
int16_t elapsedmhlticks() { return sincelast(st.lastmhl); }
int16_t elapsedkeyticks() { return sincelast(st.lastkey); }
int16_t elapsedslideticks() { return sincelast(st.lastslide); }

int32_t getkeypress() { return keycodeof(readkeyscan(), normcode); }

int32_t getkeywcase()
{
    int32_t scan = readkeyscan();
    return keycodeof(scan, keystate(42) || keystate(54) ? shiftcode : normcode);
}

// pressed follows one press: 0 is new, -1 is held with the list following it, -2 has slipped out
// beside the rows and does not scroll until it returns to one.
void mousehandlelist(int16_t* index, int16_t* first, int16_t* lockfirst, int32_t numitems, int32_t numdisp,
                     int32_t starty, int32_t linesp, int32_t left, int32_t right, int16_t* clickregion,
                     int16_t* pressed, int32_t startreg)
{
    if (numdisp <= 0 || linesp <= 0)
        return;
    // Centres each row on its text: starty 125, linesp 45 and a font height of 15 give top 110,
    // and six rows end at 380.
    int32_t top = starty - (linesp - fontheight()) / 2;
    int32_t bottom = top + numdisp * linesp;
    bool rowsy = my >= top && my <= bottom;
    bool rowsx = mx >= left && mx <= right;
    if (!rowsy || !rowsx) {
        *clickregion = 0;
        if (*pressed == -1 && rowsy)
            *pressed = -2;
        if (*pressed == -1 && mhlstep()) {
            // Scrolls toward the pointer, one row every 8 ticks.
            if (my < top && *first > 0) {
                (*first)--;
                *index = *first;
                *lockfirst = 1;
            } else if (my > bottom && *first + numdisp < numitems) {
                (*first)++;
                *index = int16_t(*first + numdisp - 1);
                *lockfirst = 1;
            }
        }
        return;
    }
    // bottom itself counts as inside and would give row numdisp; the minimum folds it into the
    // last row.
    int32_t row = std::min((my - top) / linesp, numdisp - 1);
    *clickregion = int16_t(startreg + row);
    if (*pressed == -2) {
        *pressed = -1;
    } else if (*pressed == 0) {
        *pressed = -1;
        // A new press starts its wait at zero; the call below only discards ticks gathered since
        // the last use.
        st.mhlticks = 0;
        elapsedmhlticks();
    }
    int32_t target = row + *first;
    // Rows past the end of a short list report a region but select nothing.
    if (target >= numitems)
        return;
    if (!keystate(56)) {
        *index = int16_t(target);
        return;
    }
    // With Alt the selection walks toward the pointer, except near the
    // list's ends, where it jumps.
    int32_t half = numdisp / 2;
    if (target < half || target >= numitems - half) {
        *index = int16_t(target);
    } else if (mhlstep() && *index != target) {
        *index = int16_t(*index + (target > *index ? 1 : -1));
    }
}

void dodaflip(int32_t x1, int32_t x2, int32_t y1, int32_t y2)
{
    KEEPWINDOW keep;
    hiddenwindow();
    rsm();
    // The clip's far edges are exclusive: x 300-340 becomes 300 and 341, which is 41 columns.
    setclipwindow(&screenwindow, x1, y1, x2 + 1, y2 + 1);
    pageflip();
    resetclipwindow(&screenwindow);
    // Selected again so that rhm cleans the hidden page, whichever window the flip left current.
    hiddenwindow();
    rhm();
    // The restore then keeps screenwindow as it is now, not as it was on entry.
    keep.saved[1] = screenwindow;
}

void* getfile(INSTLOADER load, const char* filename, uint32_t memtype)
{
    char name[160];
    // The buffer ends with this call, so load must not keep the pointer.
    std::snprintf(name, sizeof name, "iart\\%s", filename);
    return load(name, memtype);
}

void INSTCURSOR_reset()
{
    mouse = nullptr;
    mousedel = nullptr;
    pomx = pomy = pobut = 0;
    drawdamouse = 0;
    mouseavail = 0;
    origin = origin_y = 0;
    scrwid = 640;
    st = {};
}

} // namespace kova
