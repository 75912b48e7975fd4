// Test support for the graphics library: a fresh machine, memory manager and
// display card for each test, and shapes built in memory blocks.
#pragma once
#include <cstring>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/sys/testabort.h"
#include "platform/video.h"

namespace kova {

// Forget everything that belonged to an earlier memory manager, then start a
// new one with the display card at power-on (headless).
inline void gfxtestinit()
{
    memtestinit();
    rowtblstart = rowtblend = nullptr;
    rowspace = 14336;
    grmode = 0;
    hiddenpage = nullptr;
    oldvideomode = 0;
    libsavetext = nullptr;
    currentwindow = WINDOW{};
    screenwindow = WINDOW{};
    screenwidth = screenheight = screenbpp = 0;
    enablelinear = 1;
    currentbanksel = 0xFF;
    videoboardtype = 0;
    bankselgranshift = 0;
    std::memset(currentpalette, 0, sizeof currentpalette);
    for (int i = 0; i < 256; i++)
        colourx[i] = uint8_t(i);
    std::memset(shadowx, 0, sizeof shadowx);
    inversetbl = nullptr;
    clutptr = currentpalette;
    transparentindex = -1;
    video_reset();
    video_setbackend(VIDEOBACKEND::headless);
}

// A copy of any bytes (a shape, a shape file) in a memory block.
inline uint8_t* toblock(const std::vector<uint8_t>& bytes, const char* name = "testdata")
{
    uint8_t* p = static_cast<uint8_t*>(reservememadr(name, int32_t(bytes.size()), mb_default));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// A blank shape of a type in its own memory block (pixels zero).
inline SHAPE* newshape(int type, int width, int height, int cx = 0, int cy = 0)
{
    SHAPE header;
    setshapeheader(&header, type, width, height, cx, cy);
    int32_t size = 16 + shaperowbytes(&header) * (height > 0 ? height : 0);
    SHAPE* s = static_cast<SHAPE*>(reservememadr("testshape", size, mb_default));
    std::memset(s, 0, size_t(size));
    std::memcpy(s->raw, header.raw, 16);
    return s;
}

} // namespace kova
