// Test support for the in-match menus: a fresh machine with the 640 x 480
// page, the keyboard handler installed, the services' hooks at their
// defaults, and a small test font.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "services/fefont.h"
#include "services/feui.h"
#include "services/options.h"
#include "services/svctest.h"

namespace kova {

// A 4-bit test font: every character 6 pixels wide, ascent 10, descent 3.
inline const void* sessiontestfont()
{
    std::vector<TESTGLYPH> glyphs;
    for (uint32_t c = 32; c < 256; c++)
        glyphs.push_back({c, {c == 'A' ? "f" : "."}, 6});
    return toblock(buildtestfont(4, glyphs, 10, 3), "font");
}

inline void sessiontestinit()
{
    svctestinit();
    platform_resetcpu();
    keyreset();
    keyboard_reset();
    mousereset();
    initkey();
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
    FEFONT_set_font(sessiontestfont());
    FEFONT_set_colour(0);
    hiddenwindow();
    mx = my = 0;
    mbuttons = 0;
}

inline void sessiontestdone()
{
    keyreset();
    FEUI_freezones();
}

} // namespace kova
