/*
 * Shows the help file of the current language in a scrolling window, with drawing and input going
 * through the instkit calls. viewreadme loads and converts the text, measures it once to set up
 * the slider, then polls keys, mouse, slider and buttons until something ends the loop. The text
 * is redrawn by viewdraw only when startline differs from the line last drawn; the layout globals
 * set before the loop serve both the measuring and the drawing.
 */
#include "install/instview.h"

#include <cstdio>

#include "install/install.h"
#include "install/instreadme.h"
#include "install/instscreen.h"
#include "install/insttext.h"
#include "lib/sys/file.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "platform/cpu.h"

namespace kova {

namespace {

bool viewscrollkey(int32_t key)
{
    switch (key) {
    case INSTKEY_UP:
    case INSTKEY_DOWN:
    case INSTKEY_PGUP:
    case INSTKEY_PGDN:
    case INSTKEY_HOME:
    case INSTKEY_END:
    case INSTKEY_LEFT:
    case INSTKEY_RIGHT:
    case INSTKEY_TAB: return true;
    default: return false;
    }
}

void viewdraw(const char* text)
{
    INSTSCREEN_restore(0, 82, 640, 443);
    txtypos = 84;
    instkit.shadebox(76, 69, 564, 441);
    INSTSCREEN_font(readmefnt, 0);
    autowrap(text, 0);
    instkit.drawsliders();
    instkit.drawbuttons(1);
    instkit.show(14, 69, 564, 441);
}

} // namespace

void viewreadme()
{
    INSTSCREEN_screen = "readme";
    instkit.removesliders();
    INSTSCREEN_background();
    DrawInstall();
    instkit.resetbuttons();
    instkit.button(12, 580, 430, 28, "ok  ", "dok ", nullptr, 0);
    instkit.drawbuttons(1);
    char name[1100];
    std::snprintf(name, sizeof name, "%.1023s\\readme\\%s", cdpath, langsx[size_t(ls)]);
    int32_t size = filesize(name);
    auto* file = static_cast<const uint8_t*>(loadfileadr(name, 0x20));
    // Sized by the tabs the file holds, so any file fits.
    size_t room = INSTREADME_convertsize(file, size_t(size));
    char* text = static_cast<char*>(reservememadr("readme", int32_t(room), 0x20));
    INSTREADME_convert(file, size_t(size), text);
    purgememadr(const_cast<uint8_t*>(file));
    maxlines = 20;
    startline = 0;
    txtypos = 84;
    txtwidth = 640 - 2 * 91;
    txtleft = 91;
    wid = 0;
    INSTSCREEN_font(readmefnt, 0);
    // This first wrapping pass supplies the line count that decides whether a slider is needed and
    // how far it runs; viewdraw passes 0 instead and draws.
    int16_t lines = autowrap(text, 1);
    if (INSTREADME_slider(lines))
        instkit.slider(&startline, 20, 0, int(INSTREADME_rangemax(lines)));
    INSTSCREEN_font(readmefnt, 0);
    instkit.showmouse();
    // No start line is -1, so the first pass draws the text and then shows the whole screen.
    int drawn = -1;
    int32_t key = 0;
    for (;;) {
        platform_idle();
        key = instkit.getkey();
        instkit.readmouse();
        int moved = instkit.readsliders();
        int b = instkit.readbuttons();
        if (b == 12)
            break;
        if (startline != drawn) {
            viewdraw(text);
            if (drawn < 0)
                instkit.show(0, 0, 639, 479);
            drawn = startline;
        } else if (moved) {
            instkit.drawsliders();
            instkit.show(14, 69, 564, 441);
        } else
            instkit.drawbuttons(0);
        if (key && !viewscrollkey(key))
            break;
    }
    // After the OK button key is 0, and there is no key of its own to wait for.
    if (int scan = key ? instkit.scancode(key) : 0)
        instkit.debounce(scan);
    instkit.debounce(28);
    purgememadr(text);
    instkit.removesliders();
}

} // namespace kova
