// Test support for the installer's screens: a 640x480 display, the
// installer's art written to a scratch drive C: and loaded as at start-up,
// a mouse without driver (tests set mx, my, mbuttons) and a clock and key
// state the tests drive.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "install/instart.h"
#include "install/instbutton.h"
#include "install/instcursor.h"
#include "install/instlib.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/gfxtest.h"
#include "lib/sys/file.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "services/fefont.h"
#include "tools/iartwriter.h"

namespace kova {

struct INSTUI : ::testing::Test {
    std::unique_ptr<SCRATCHDRIVE> scratch;
    void SetUp() override
    {
        gfxtestinit();
        ASSERT_EQ(initgraphics(640, 480, 8), 0);
        scratch = std::make_unique<SCRATCHDRIVE>();
        writeinstallart([this](const std::string& path, const BYTES& bytes) {
            std::string host = path;
            for (char& c : host)
                if (c == '\\')
                    c = '/';
            scratch->put(host, bytes);
        });
        mousereset();
        keyreset();
        for (auto& k : kstate)
            k = 0;
        rawkeycode = 0;
        INSTLIB_reset();
        FEFONT_reset();
        currentfont = FONT{};
        inittextman();
        ticks = 1000;
        mouseavail = 1;
        mx = 320;
        my = 100;
        mbuttons = 0;
        smallfnt = loadfileadr("iart\\slick14.ffn", mb_default);
        jovinitmouse();
        initsliders();
        initinstallart();
        initbuttons();
        activekey = 0;
    }
    void TearDown() override
    {
        jovhidemouse();
        drawdamouse = 0;
        VyxPurgeCTable();
        FEFONT_reset();
        scratch.reset();
        mousereset();
        keyreset();
    }
    // One pass of a screen loop, the clock moved on first.
    void pass(uint32_t tickcount = 1)
    {
        ticks += tickcount;
        jovreadmouse();
    }
    static void key(int scan, bool down) { kstate[scan] = down ? 1 : 0; }
    // The screen's pixel, whatever window is current.
    static uint32_t screenpixel(int32_t x, int32_t y)
    {
        WINDOW saved[2];
        savewindow(saved);
        displaywindow();
        uint32_t v = readpixel(x, y);
        restorewindow(saved);
        return v;
    }
};

} // namespace kova
