// Lines. Horizontal and vertical lines are rectangles; every other line is
// stepped along its major axis with a 16-bit slope fraction that starts at
// one half, pixel i of the line lying at major + i, minor + ((i x slope +
// 8000h) >> 16). Only the part of the major axis that crosses the clip is
// walked, so a line's cost is bounded by the window, whatever its ends.
#include <algorithm>

#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"

void drawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    int64_t xa = x1, ya = y1, xb = x2, yb = y2;
    if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    int64_t dy = yb - ya, dx = xb - xa;
    if (dy == 0) {
        int64_t l = std::min(xa, xb), r = std::max(xa, xb);
        int64_t x0 = std::max<int64_t>(l, currentwindow.minx), x1c = std::min<int64_t>(r, currentwindow.maxx - 1);
        if (x1c >= x0 && ya >= currentwindow.miny && ya < currentwindow.maxy)
            drawrect(int32_t(x0), int32_t(ya), int32_t(x1c - x0 + 1), 1, colour);
        return;
    }
    if (dx == 0) {
        int64_t y0 = std::max<int64_t>(ya, currentwindow.miny), y1c = std::min<int64_t>(yb, currentwindow.maxy - 1);
        if (y1c >= y0 && xa >= currentwindow.minx && xa < currentwindow.maxx)
            drawrect(int32_t(xa), int32_t(y0), 1, int32_t(y1c - y0 + 1), colour);
        return;
    }
    int64_t sx = dx < 0 ? -1 : 1, adx = dx < 0 ? -dx : dx;
    bool steep = adx <= dy;
    int64_t major = steep ? dy : adx, minor = steep ? adx : dy;
    // The slope as a 16-bit fraction (1.0 for an exact diagonal).
    int64_t slope = major == minor ? 0x10000 : (minor << 16) / major;
    // The range of i whose major coordinate lies inside the clip.
    int64_t lo = 0, hi = major;
    if (steep) {
        lo = std::max<int64_t>(lo, currentwindow.miny - ya);
        hi = std::min<int64_t>(hi, currentwindow.maxy - 1 - ya);
    } else if (sx > 0) {
        lo = std::max<int64_t>(lo, currentwindow.minx - xa);
        hi = std::min<int64_t>(hi, currentwindow.maxx - 1 - xa);
    } else {
        lo = std::max<int64_t>(lo, xa - (currentwindow.maxx - 1));
        hi = std::min<int64_t>(hi, xa - currentwindow.minx);
    }
    for (int64_t i = lo; i <= hi; i++) {
        int64_t m = (i * slope + (major == minor ? 0 : 0x8000)) >> 16;
        int64_t x = steep ? xa + sx * m : xa + sx * i;
        int64_t y = steep ? ya + i : ya + m;
        if (x >= currentwindow.minx && x < currentwindow.maxx && y >= currentwindow.miny && y < currentwindow.maxy)
            writepixel(int32_t(x), int32_t(y), colour);
    }
}
