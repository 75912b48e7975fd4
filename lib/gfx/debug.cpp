/*
 * Draws small message boxes over the screen, waits for a key, a mouse button or a time, and puts
 * the covered pixels back. boxopen keeps the pixels, windows and font in an UNDERBOX; its caller
 * draws the text, shows the mouse and waits, and boxclose then undoes it all. A box that could not
 * open must not be closed, and then just the wait takes place. The snapshot uses the same bar for
 * its message, and debugkeys ties these routines to control keys.
 */
#include "lib/gfx/debug.h"

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/standfont.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/memdisp.h"
#include "lib/gfx/targa.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

namespace {

constexpr CARGB BLACK = 0xFF000000u, WHITE = 0xFFFFFFFFu, FRAME = 0xFFAA0000u;

// The screen as the current window, clipped to a rectangle.
void screenclip(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    setclipwindow(&screenwindow, x1, y1, x2, y2);
    window(&screenwindow);
}

void screenunclip()
{
    resetclipwindow(&screenwindow);
    window(&screenwindow);
}

// Put the caller's text state back; a draw table that setfont had to take
// because the caller had none is given back too.
void restorecallerfont(const FONT* saved)
{
    // Noted before restorefont replaces currentfont. The table is freed only when the restored
    // font uses a different one, since freeing a shared table would take it from the caller.
    uint8_t* mine = currentfont.drawtbl;
    restorefont(saved);
    if (mine && mine != currentfont.drawtbl)
        gfree(mine);
}

// What is under a box, kept while the box is shown.
struct UNDERBOX {
    WINDOW* keep = nullptr;
    WINDOW windows[2];
    FONT font;
    int32_t x, y, width, height;
};

bool boxopen(UNDERBOX& u, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Without a graphics screen there is nothing to draw on: the box only
    // asks (it may be called from the debug keys before graphics start).
    if (grmode == 0 || width <= 0 || height <= 0)
        return false;
    // Allocated before any state is changed, so a failure returns with nothing to undo.
    u.keep = createwindowadrz(width, height, screenbpp, mb_default);
    if (!u.keep)
        return false;
    u.x = x, u.y = y, u.width = width, u.height = height;
    savewindow(u.windows);
    savefont(&u.font);
    setfont(standfont);
    screenclip(x, y, x + width, y + height);
    // The pointer must be gone before the pixels are read, or it would be kept as part of the
    // background.
    hidemouse();
    readfxya(windowshape(u.keep), x, y);
    drawrect(x, y, width, height, getcolour(BLACK));
    return true;
}

void boxclose(UNDERBOX& u)
{
    // Clipped to the box again, because the callers lift the clip before they wait.
    screenclip(u.x, u.y, u.x + u.width, u.y + u.height);
    clobbermouse();
    movfxya(windowshape(u.keep), u.x, u.y);
    showmouse();
    restorecallerfont(&u.font);
    restorewindow(u.windows);
    removewindow(u.keep);
    u.keep = nullptr;
}

int32_t waitanswer(int32_t buttons, int32_t* pressed)
{
    // A button still held from before the box must be let go first, or it would answer at once.
    while (readmouse() & buttons)
        platform_idle();
    for (;;) {
        int32_t key = normkey();
        *pressed = readmouse() & buttons;
        if (key || *pressed)
            return key;
        platform_idle();
    }
}

} // namespace

int okay(const char* text, int32_t x, int32_t y, int32_t width, int32_t height, int32_t buttons)
{
    UNDERBOX u;
    bool shown = boxopen(u, x, y, width, height);
    if (shown) {
        drawbox(x + 4, y + 4, x + width - 5, y + height - 4, getcolour(FRAME));
        textcolour(getcolour(WHITE), 0);
        centertext(text, y + 9);
        showmouse();
        screenunclip();
    }
    int32_t pressed = 0;
    int32_t key = waitanswer(buttons, &pressed);
    // Setting bit 5 folds the case: 'Y' is 0x59, and 0x59 | 0x20 is 0x79, 'y'. Without a key the
    // left side is 0x20, so the first button decides.
    int answer = (key | 0x20) == 'y' || (pressed & 1) ? 1 : 0;
    if (shown)
        boxclose(u);
    return answer;
}

void dosexit()
{
    if (okay("Exit (Y/N)", screenwidth / 2 - 80, screenheight / 2 - 8, 160, 24, 7))
        qzkexit();
}

void systempause() { okay("PAUSE - PRESS ANY KEY TO RESUME", screenwidth / 2 - 144, screenheight / 2 - 8, 288, 24, 1); }

void timedmessage(const char* text, uint32_t biosticks)
{
    UNDERBOX u;
    bool shown = boxopen(u, 0, screenheight - 10, screenwidth, 10);
    if (shown) {
        textcolour(getcolour(WHITE), 0);
        centertext(text, screenheight - 9);
        showmouse();
        screenunclip();
    }
    waitbios(biosticks);
    if (shown)
        boxclose(u);
}

void savescreen(WINDOW* w, int32_t x, int32_t y)
{
    displaywindow();
    readfxya(windowshape(w), x, y);
}

void restorescreen(WINDOW* w, int32_t x, int32_t y)
{
    displaywindow();
    movfxya(windowshape(w), x, y);
}

void debugkeys()
{
    debugexit = 1;
    // The numbers are control codes, the letter's place in the alphabet: 4 is Ctrl+D, 22 is
    // Ctrl+V.
    interpretsub(4, memsizedisplay);
    interpretsub(5, monomemsizedisplay);
    interpretsub(16, systempause);
    interpretsub(24, dosexit);
    interpretsub(22, snaptga);
}

void snaptga()
{
    if (grmode == 0)
        return; // no screen to take
    WINDOW saved[2];
    savewindow(saved);
    displaywindow();
    savetarga("snap.tga");
    // Shown after the file is written, so the bar is not in the picture.
    timedmessage("saved snap.tga", 4);
    restorewindow(saved);
}

} // namespace kova
