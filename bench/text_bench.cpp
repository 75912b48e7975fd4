// Colours, polygons and text: building the inverse colour map (done at every
// palette change), filling a frame's worth of flat and shaded polygons, and
// drawing text per character in the built-in and an anti-aliased font.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/benchmachine.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"
#include "platform/video.h"
#include "tools/fontwriter.h"

namespace kova {

namespace {

// A fresh machine, memory manager and row tables for each benchmark.
void textstart() { benchmachine(); }

// A palette like a front-end screen's: ramps of several hues and greys.
void gamepalette()
{
    uint8_t rgb[768];
    for (int i = 0; i < 256; i++) {
        int ramp = i / 32, level = (i % 32) * 8 + 4;
        int r = ramp & 1 ? level : level / 3, g = ramp & 2 ? level : level / 4, b = ramp & 4 ? level : level / 2;
        rgb[3 * i] = uint8_t(r), rgb[3 * i + 1] = uint8_t(g), rgb[3 * i + 2] = uint8_t(b);
    }
    setpalette(0, 256, rgb);
}

void BM_initinversetable(benchmark::State& state)
{
    textstart();
    gamepalette();
    for (auto _ : state)
        benchmark::DoNotOptimize(initinversetable());
    restoreinversetable();
}
BENCHMARK(BM_initinversetable)->Unit(benchmark::kMicrosecond);

// A frame's worth of shapes: 300 triangles and quadrilaterals of a 3-D draw
// list over a 640 x 480 page, some crossing its borders.
void polygons(benchmark::State& state, bool shade)
{
    textstart();
    int bpp = int(state.range(0));
    WINDOW* w = createwindowadr(640, 480, bpp, mb_default);
    window(w);
    for (int i = 0; i < 256; i++)
        shadowx[i] = uint8_t(i / 2);
    std::mt19937 rng(3);
    std::vector<std::vector<POLYVERTEX>> shapes;
    int64_t vertices = 0;
    for (int i = 0; i < 300; i++) {
        int n = 3 + i % 2, cx = int(rng() % 700) - 30, cy = int(rng() % 540) - 30, r = 4 + int(rng() % 40);
        std::vector<POLYVERTEX> v;
        for (int k = 0; k < n; k++) {
            double a = 6.2831853 * (k + (rng() % 100) / 200.0) / n;
            v.push_back({cx + int32_t(r * __builtin_cos(a)), cy + int32_t(r * __builtin_sin(a))});
        }
        vertices += n;
        shapes.push_back(v);
    }
    for (auto _ : state) {
        for (auto& v : shapes)
            if (shade)
                fillpoly0(int32_t(v.size()), v.data());
            else
                fillpolyrectargs0(7, int32_t(v.size()), v.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(shapes.size()));
    removewindow(w);
}
void BM_polygonframe(benchmark::State& state) { polygons(state, false); }
void BM_shadepolygonframe(benchmark::State& state) { polygons(state, true); }
BENCHMARK(BM_polygonframe)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_shadepolygonframe)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

// Text per character: range 0 is the window depth, range 1 the font (0 the
// built-in 1-bit font, 1 a 16-pixel anti-aliased font, 2 the same in ramp
// colours).
void BM_textcharacter(benchmark::State& state)
{
    textstart();
    int bpp = int(state.range(0)), kind = int(state.range(1));
    for (int i = 0; i < 256; i++)
        currentpalette[i] = 0xFF000000u | uint32_t(i) * 0x010101u;
    inversetbl = tgainversetable(currentpalette);
    WINDOW* w = createwindowadr(640, 480, bpp, mb_default);
    window(w);
    inittextman();
    std::vector<uint8_t> bytes;
    if (kind) {
        bytes = font_gamefile("begoth16.ffn");
        auto* font = static_cast<uint8_t*>(reservememadr("benchfont", int32_t(bytes.size()), mb_default));
        std::memcpy(font, bytes.data(), bytes.size());
        setfont(font);
        settextmode(kind == 1 ? 1 : 0);
    }
    textcolour(getcolour(0xFFFFFFFF), getcolour(0xFF000000));
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 J\x81rgen M\x94ller!";
    int y = 0;
    for (auto _ : state) {
        fortextxy(line.c_str(), 4, y);
        y = (y + 17) % 440;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
    restoretextman();
    removewindow(w);
}
BENCHMARK(BM_textcharacter)->Args({8, 0})->Args({8, 1})->Args({8, 2})->Args({16, 1});

} // namespace

} // namespace kova
