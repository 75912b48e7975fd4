// Test support for the front-end kit: a fresh machine with the 640 x 480
// page, the keyboard handler installed, every kit module's state forgotten
// and the hooks at their defaults.
#pragma once
#include <cstring>
#include <deque>
#include <vector>

#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/audio.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "session/sessiontest.h"
#include "view/art.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svctest.h"

namespace kova {

// A 4-bit test font: every character 6 pixels wide, ascent 10, descent 3;
// 'A' is one full pixel at the pen.
inline const void* fetestfont() { return sessiontestfont(); }

inline void fetestinit()
{
    svctestinit();
    platform_resetcpu();
    keyreset();
    keyboard_reset();
    mousereset();
    initkey();
    FE_resethooks();
    FE_resetsprites();
    FE_resetinput();
    FE_resethotspottable();
    FEART_reset();
    OVERLAY_reset();
    OPTIONS_resethooks();
    AUDIO_resethooks();
    FEUI_initzones();
    uint8_t grey[768];
    for (int i = 0; i < 768; i++)
        grey[i] = uint8_t(i / 3 / 4);
    vgapalette(0, 256, grey);
    initinversetable();
    inittextman();
    FEFONT_init_font_tables();
    FEFONT_setup_ctables();
    FEFONT_init_ctables();
    FEFONT_set_font(fetestfont());
    FEFONT_set_colour(0);
    hiddenwindow();
    mx = my = 0;
    mbuttons = 0;
}

inline void fetestdone()
{
    keyreset();
    FEUI_freezones();
}

// The data paths and texts of the game on drive C:, with the shell's two
// small fonts and its mouse pointer, as the menus find them.
inline void fetestshellart()
{
    PATHS_init();
    LANG_init(0);
    SHELL_font_begoth9 = FEDRAW_loaddata(FEDRAW_artpath("begoth9.ffn"), 0x20);
    SHELL_font_begoth11 = FEDRAW_loaddata(FEDRAW_artpath("begoth11.ffn"), 0x20);
    SHELL_mousefile = FEDRAW_loaddata(FEDRAW_artpath("mouse.fsh"), 0x20);
    SHELL_mouselength = ART_blocklength(SHELL_mousefile);
    SHELL_localmouse = reservememadr("LocalMouse", SHELL_mouselength, 0);
}

// A shape of one colour with a one-pixel frame of another, so that any
// misplaced pixel shows.
inline SHAPE* fetestshape(int width, int height, uint8_t fill, uint8_t frame, int x = 0, int y = 0)
{
    SHAPE* s = newshape(SHAPE_8, width, height);
    uint8_t* p = shapepixels(s);
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            p[j * width + i] = (i == 0 || j == 0 || i == width - 1 || j == height - 1) ? frame : fill;
    setshapepos(s, x, y);
    return s;
}

// The hidden page's pixels.
inline std::vector<uint8_t> fetestpage()
{
    const uint8_t* p = shapepixels(windowshape(hiddenpage));
    return std::vector<uint8_t>(p, p + 640 * 480);
}

inline uint8_t fetestpixel(int x, int y) { return shapepixels(windowshape(hiddenpage))[y * 640 + x]; }

// Fill the hidden page with a pattern so that restored areas can be checked.
inline void fetestpattern()
{
    uint8_t* p = shapepixels(windowshape(hiddenpage));
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            p[y * 640 + x] = uint8_t((x / 8 + y / 8) % 7 + 1);
}

// Scripted input: each read of the mouse takes the next frame (the last one
// stays); each key read takes the next key (0 when none are left).
struct FETESTFRAME {
    int32_t x, y, buttons;
};
inline std::deque<FETESTFRAME> fetestframes;
inline std::deque<int32_t> fetestkeys;
inline int fetestreadmouse()
{
    if (!fetestframes.empty()) {
        FETESTFRAME f = fetestframes.front();
        fetestframes.pop_front();
        mx = f.x;
        my = f.y;
        mbuttons = f.buttons;
    }
    return mbuttons;
}
inline int32_t fetestkey()
{
    if (fetestkeys.empty())
        return 0;
    int32_t k = fetestkeys.front();
    fetestkeys.pop_front();
    return k;
}
// Scripted input in place of the mouse driver and the keyboard.
inline void fetestscript()
{
    fetestframes.clear();
    fetestkeys.clear();
    mousehooks.readmouse = fetestreadmouse;
    keysub(fetestkey);
}

} // namespace kova
