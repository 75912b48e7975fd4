// A frame like the match view's at 640 x 480, 8 bits: the pitch in
// perspective, the stands as 300 textured quadrilaterals, 22 players of 40
// textured triangles each with a shadow, the ball and a line of text. It
// reports the frame's time and that time over a fill of the whole frame
// measured in the same run (frame/fill).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchmachine.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/maptri.h"
#include "lib/gfx/texquad.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "platform/video.h"

namespace kova {

namespace {

SHAPE* matchtexture(int w, int h, int transparentedge, uint32_t seed)
{
    SHAPE header;
    setshapeheader(&header, shapetype(8), w, h);
    int32_t size = 16 + shaperowbytes(&header) * h;
    auto* s = static_cast<SHAPE*>(reservememadr("matchtex", size, mb_default));
    std::memcpy(s->raw, header.raw, 16);
    uint8_t* p = shapepixels(s);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool clear = transparentedge && (x < transparentedge || x >= w - transparentedge);
            p[y * shaperowbytes(s) + x] = clear ? 0 : uint8_t(1 + (x / 8 + y / 8 + seed) % 200);
        }
    return s;
}

struct MATCHSCENE {
    SHAPE *pitch, *stand, *kit, *ball;
    std::array<int32_t, 8> pitchquad;
    std::vector<std::array<int32_t, 8>> stands;
    std::vector<std::array<int32_t, 6>> triangles; // players' screen triangles
    std::vector<std::array<int32_t, 8>> shadows;
};

MATCHSCENE matchscene()
{
    MATCHSCENE m;
    m.pitch = matchtexture(256, 256, 0, 0);
    m.stand = matchtexture(64, 64, 0, 50);
    m.kit = matchtexture(32, 32, 4, 100);
    m.ball = matchtexture(8, 8, 1, 150);
    // The pitch from the main camera: narrow far touchline, wide near one.
    m.pitchquad = {180, 110, 460, 110, 760, 479, -120, 479};
    // Stands: four tiers of 75 panels along the top and the sides.
    for (int tier = 0; tier < 4; tier++)
        for (int i = 0; i < 75; i++) {
            int32_t x = i * 9 - 20, y = tier * 26, w = 12, h = 26;
            int32_t lean = (x - 320) / 16;
            m.stands.push_back({x, y, x + w, y, x + w + lean, y + h, x + lean, y + h});
        }
    // Players: 40 triangles a figure of about 14 x 36 pixels, fanned round
    // the body, spread over the pitch; each with a flat shadow.
    uint32_t r = 5;
    auto next = [&r]() { return (r = r * 1103515245u + 12345u) >> 8; };
    for (int p = 0; p < 22; p++) {
        int32_t cx = 120 + int32_t(next() % 400), cy = 150 + int32_t(next() % 300);
        int32_t scale = 6 + (cy - 150) / 60; // nearer is bigger
        for (int t = 0; t < 40; t++) {
            double a0 = 6.2831853 * t / 40, a1 = 6.2831853 * (t + 1) / 40;
            int32_t rx = scale, ry = scale * 3;
            m.triangles.push_back({cx, cy - ry, cx + int32_t(rx * std::cos(a0)), cy - ry + int32_t(ry * std::sin(a0)),
                                   cx + int32_t(rx * std::cos(a1)), cy - ry + int32_t(ry * std::sin(a1))});
        }
        m.shadows.push_back({cx - scale, cy, cx + scale * 3, cy - 2, cx + scale * 3 + 2, cy + 3, cx - scale, cy + 4});
    }
    return m;
}

void drawmatchframe(const MATCHSCENE& m)
{
    textureshape3(m.pitch, m.pitchquad.data());
    for (const auto& q : m.stands)
        textureshape3(m.stand, q.data());
    for (const auto& q : m.shadows)
        mapquadsmaskf(m.kit, q.data());
    static const int32_t source[6] = {4, 2, 27, 2, 16, 29};
    for (const auto& t : m.triangles)
        maptritmaskf(m.kit, source, t.data());
    tmaskfxya(m.ball, 333, 260);
    fortextxy("KOVACS UNITED 2 - 1 REAL DEPORTIVO   67:12", 8, 462);
}

void BM_matchframe(benchmark::State& state)
{
    benchmachine();
    initdivtable();
    for (int i = 0; i < 256; i++) {
        shadowx[i] = uint8_t(i / 2);
        currentpalette[i] = 0xFF000000u | uint32_t(i) * 0x010101u;
    }
    WINDOW* w = createwindowadr(640, 480, 8, mb_default);
    window(w);
    inittextman();
    textcolour(getcolour(0xFFFFFFFF), getcolour(0xFF000000));
    MATCHSCENE m = matchscene();
    for (auto _ : state) {
        drawmatchframe(m);
        benchmark::ClobberMemory();
    }
    uint8_t* frame = w->wshape + w->wrowtbl[0];
    // To look at the frame: KOVA_MATCHFRAME_PNG=path (grey levels).
    if (const char* png = std::getenv("KOVA_MATCHFRAME_PNG")) {
        std::vector<uint32_t> xrgb(640 * 480);
        for (size_t i = 0; i < xrgb.size(); i++)
            xrgb[i] = (currentpalette[frame[(i / 640) * size_t(w->wbytes) + i % 640]] & 0xFFFFFF);
        video_writepng(png, xrgb.data(), 640, 480);
    }
    double fill = benchminns(
        [&] {
            std::memset(frame, 3, size_t(w->wbytes) * 480);
            benchmark::ClobberMemory();
        },
        100);
    state.counters["frame/fill"] = benchminns([&] { drawmatchframe(m); }, 50) / fill;
    restoretextman();
    removewindow(w);
}
BENCHMARK(BM_matchframe)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace kova
