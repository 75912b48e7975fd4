// libFuzzer target for the polygon fill and the line clipper with vertices
// anywhere in the 32-bit range (far outside the window, at the limits, or
// outlines that are not monotonic): every entry must end and write nothing
// outside the clip rectangle. Built only with -DKOVA_FUZZ=ON (clang):
// target lib_gfx_polygon_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/lineclip.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

namespace {

constexpr int W = 80, H = 60;
WINDOW* windows[2];

int32_t word(const uint8_t*& p, const uint8_t* end)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v = v << 8 | (p < end ? *p++ : 0);
    // Small values near the window as often as far ones.
    switch (v >> 30) {
    case 0:
        return int32_t(v & 0x7F) - 24;
    case 1:
        return int32_t(v & 0xFFFF) - 0x8000;
    default:
        return int32_t(v);
    }
}

} // namespace

} // namespace kova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(8) << 20, size_t(600) << 10);
        initmemman(200);
        initrow();
        windows[0] = createwindowadr(W, H, 8, mb_default);
        windows[1] = createwindowadr(W, H, 16, mb_default);
        for (int i = 0; i < 256; i++)
            shadowx[i] = uint8_t(i / 2);
        ready = true;
    }
    if (size < 3)
        return 0;
    const uint8_t *p = data, *end = data + size;
    uint8_t how = *p++, where = *p++, n = *p++;
    WINDOW* w = windows[how & 1];
    window(w);
    int l = where % 20, t = (where >> 3) % 15, r = W - (where % 11), b = H - (where % 13);
    int size1 = w->wbpp == 16 ? 2 : 1;
    uint8_t fill = uint8_t(0xA5 ^ how);
    std::memset(w->wshape + 16, fill, size_t(w->wbytes) * H);
    setclip(l, t, r, b);

    int32_t count = 1 + n % 12;
    POLYVERTEX v[12];
    for (int32_t i = 0; i < 12; i++) {
        v[i].x = word(p, end);
        v[i].y = word(p, end);
    }
    switch ((how >> 1) & 7) {
    case 0:
        fillpoly0(count, v);
        break;
    case 1:
        fillpoly1(count, v);
        break;
    case 2:
        fillpolyrectargs0(7, count, v);
        break;
    case 3:
        fillpolyrect1(7, 3, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
        break;
    case 4:
        fillquad(9, v);
        break;
    default: {
        // The edges as clipped lines: each record must describe pixels
        // inside the clip.
        for (int32_t i = 0; i < count; i++) {
            LINEEDGE e{};
            e.colour = 5;
            const POLYVERTEX &a = v[i], &c = v[(i + 1) % count];
            if (clipline(a.x, a.y, c.x, c.y, &e) == 0) {
                // (a flat line's upper end may sit just above its row)
                if (e.count <= 0 || e.ya < t - 1 || e.yb >= b || e.yb < e.ya - 1)
                    __builtin_trap();
                drawcline(&e);
            } else if (e.count != 0) {
                __builtin_trap();
            }
        }
        break;
    }
    }
    resetclip();
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x < l || x >= r || y < t || y >= b)
                for (int k = 0; k < size1; k++)
                    if (w->wshape[w->wrowtbl[y] + x * size1 + k] != fill)
                        __builtin_trap();
    return 0;
}
