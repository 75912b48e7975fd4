// Texture mapping speed: a 640 x 480 frame of 1,500 textured quadrilaterals
// through each mapper, and full frames of 640-pixel spans through each span
// renderer. Each reports pixels a second (items_per_second) and fill_ratio:
// its time per pixel over that of a plain memory fill of the same pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/benchmachine.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/filterspan.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/maptri.h"
#include "lib/gfx/texquad.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// Each window here is created at this size, and fillnspp and countdrawn take it as their bounds
// for rows and columns, so a smaller window would be written past its end.
constexpr int FRAMEW = 640, FRAMEH = 480, QUADS = 1500;

// Run first by each benchmark, because benchmachine starts the memory manager afresh and windows
// and textures are reserved after it. The palette is a ramp of greys, entry 0x80 being 0xFF808080,
// and is filled before the inverse table that is worked out from it.
void texstart()
{
    benchmachine();
    initdivtable();
    for (int i = 0; i < 256; i++) {
        colourx[i] = uint8_t(i ^ 0x0F);
        shadowx[i] = uint8_t(i >> 1);
        currentpalette[i] = 0xFF000000u | uint32_t(i) * 0x010101u;
    }
    initinversetable(); // nearest colours of the filtered spans on 8-bit screens
}

// Reserves one block holding a 16-byte shape header and its pixel rows; the caller gives it back
// with purgememadr. The header is built on the stack first, since the size of the block depends on
// the row length that the header yields.
SHAPE* texture(int bpp, int w, int h)
{
    SHAPE header;
    setshapeheader(&header, shapetype(bpp), w, h);
    int32_t size = 16 + shaperowbytes(&header) * h;
    auto* s = static_cast<SHAPE*>(reservememadr("benchtex", size, mb_default));
    std::memcpy(s->raw, header.raw, 16);
    uint8_t* p = shapepixels(s);
    // The remainder lies in 0 to 250, so a texel byte lies in 1 to 251: byte 64 gives (448 + 1) %
    // 251 + 1 = 199. Zero has to stay unused because countdrawn takes it for a pixel not drawn.
    for (int32_t i = 0; i < size - 16; i++)
        p[i] = uint8_t((i * 7 + i / 64) % 251 + 1); // no transparent texels
    return s;
}

// Quadrilaterals of 10 to 40 pixels, turned every way, spread over the frame.
std::vector<std::array<int32_t, 8>> frame()
{
    std::vector<std::array<int32_t, 8>> out;
    // The fixed seed gives the same list on every run, so timings can be compared. The shift drops
    // the low bits, which repeat after few steps in a generator of this kind.
    uint32_t r = 12345;
    auto next = [&r]() { return (r = r * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < QUADS; i++) {
        double cx = next() % FRAMEW, cy = next() % FRAMEH, a = (next() % 6283) / 1000.0;
        double s1 = 5 + next() % 16, s2 = 5 + next() % 16;
        // (ax, ay) and (bx, by) are half sides at right angles. Centre 100, 100 with angle 0 and
        // both halves 10 gives 90,90, 110,90, 110,110 and 90,110, in order round the outline.
        // Centres lie in the frame but corners can fall outside it, so the mappers' clipping is
        // part of what is timed.
        double ax = std::cos(a) * s1, ay = std::sin(a) * s1, bx = -std::sin(a) * s2, by = std::cos(a) * s2;
        out.push_back({int32_t(cx - ax - bx), int32_t(cy - ay - by), int32_t(cx + ax - bx), int32_t(cy + ay - by),
                       int32_t(cx + ax + bx), int32_t(cy + ay + by), int32_t(cx - ax + bx), int32_t(cy - ay + by)});
    }
    return out;
}

// Nanoseconds a pixel of a plain memory fill over the same rows.
double fillnspp(WINDOW* w, int64_t pixels)
{
    int bytes = effectivebpp(w->wbpp) / 8;
    auto t0 = std::chrono::steady_clock::now();
    int reps = 0;
    std::chrono::duration<double, std::nano> spent{};
    // The fill is repeated for at least 20 ms, so that one clock reading weighs little, and the
    // time is then divided by the repeats.
    do {
        int64_t left = pixels;
        // Overlapping quadrilaterals can add up to more pixels than a frame holds, so the rows
        // wrap to the top. For 307,840 pixels, 480 full rows are filled and then row 0 once more;
        // a last part row is filled short.
        for (int y = 0; left > 0; y = (y + 1) % FRAMEH) {
            int64_t n = std::min<int64_t>(left, FRAMEW);
            std::memset(w->wshape + w->wrowtbl[y], reps & 0xFF, size_t(n * bytes));
            left -= n;
        }
        benchmark::ClobberMemory();
        reps++;
        spent = std::chrono::steady_clock::now() - t0;
    } while (spent.count() < 2e7);
    return spent.count() / reps / double(pixels);
}

// Pixels of the frame drawn (not 0) within a box, which is cleared after.
int64_t countdrawn(WINDOW* w, const std::array<int32_t, 8>& q)
{
    // The box starts inside out so that the first corner sets its four sides, and is then cut to
    // the frame, with both ends included.
    int32_t x0 = FRAMEW, x1 = -1, y0 = FRAMEH, y1 = -1;
    for (int i = 0; i < 4; i++) {
        x0 = std::min(x0, q[size_t(2 * i)]), x1 = std::max(x1, q[size_t(2 * i)]);
        y0 = std::min(y0, q[size_t(2 * i + 1)]), y1 = std::max(y1, q[size_t(2 * i + 1)]);
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, FRAMEW - 1), y1 = std::min(y1, FRAMEH - 1);
    int64_t n = 0;
    int bytes = effectivebpp(w->wbpp) / 8;
    for (int32_t y = y0; y <= y1; y++) {
        uint8_t* row = w->wshape + w->wrowtbl[y];
        for (int32_t x = x0; x <= x1; x++)
            n += row[x * bytes] != 0 || (bytes == 2 && row[x * bytes + 1] != 0);
        // Clearing leaves zeros for the next quadrilateral, so overlaps are counted again for
        // each. Without the test, a box with no columns would turn a negative length into a huge
        // size.
        if (x1 >= x0)
            std::memset(row + x0 * bytes, 0, size_t((x1 - x0 + 1) * bytes));
    }
    return n;
}

template <typename DRAW>
void run(benchmark::State& state, int64_t pixels, WINDOW* w, DRAW draw)
{
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        // Makes the compiler treat the pixels as read, so it cannot drop or merge the writes of a
        // frame.
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - t0;
    double nspp = spent.count() / double(state.iterations()) / double(pixels);
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["fill_ratio"] = nspp / fillnspp(w, pixels);
}

// The three textureshape3 values call the same function and differ in the row setting chosen in
// quads; linmapfiltered is linmapshape with 3 as its last argument instead of 0.
enum class MAPPER {
    textureshape3,
    textureshape3avx2,
    textureshape3plain,
    textureshape,
    linmapshape,
    linmapfiltered,
    mapquadmovf,
    mapquadtmaskxf
};

void quads(benchmark::State& state, MAPPER m)
{
    texstart();
    // The opaque rows as drawn where the processor has no 512-bit vectors
    // (textureshape3_256) or none at all (textureshape3_plain).
    int rows = texturequadrows(m == MAPPER::textureshape3plain ? 2 : m == MAPPER::textureshape3avx2 ? 1 : 0);
    int bpp = int(state.range(0));
    WINDOW* w = createwindowadr(FRAMEW, FRAMEH, bpp, mb_default);
    // The linmapshape mappers get an 8-bit texture even on a 16-bit window; the others get one of
    // the window's own depth.
    SHAPE* s = texture(bpp == 8 || m == MAPPER::linmapshape || m == MAPPER::linmapfiltered ? 8 : bpp, 64, 64);
    window(w);
    auto list = frame();
    auto draw = [&]() {
        for (const auto& q : list)
            switch (m) {
            case MAPPER::textureshape3:
            case MAPPER::textureshape3avx2:
            case MAPPER::textureshape3plain:
                textureshape3(s, q.data());
                break;
            case MAPPER::textureshape:
                textureshape(s, q.data());
                break;
            case MAPPER::linmapshape:
                linmapshape(s, q.data(), 0, 0);
                break;
            case MAPPER::linmapfiltered:
                linmapshape(s, q.data(), 0, 3);
                break;
            case MAPPER::mapquadmovf:
                mapquadmovf(s, q.data());
                break;
            case MAPPER::mapquadtmaskxf:
                mapquadtmaskxf(s, q.data());
                break;
            }
    };
    // The pixels of a frame: each quadrilateral counted on its own.
    int64_t pixels = 0;
    std::memset(w->wshape + w->wrowtbl[0], 0, size_t(w->wbytes) * FRAMEH);
    // The draw lambda holds the list by reference, so swapping in a list of one draws that
    // quadrilateral alone. The loop runs over a copy because the assignment would destroy the
    // elements it is walking.
    auto all = list;
    for (const auto& q : all) {
        list = {q};
        draw();
        pixels += countdrawn(w, q);
    }
    list = all;
    // At least 1 pixel is passed, as both times per pixel are divided by the count.
    run(state, std::max<int64_t>(pixels, 1), w, draw);
    // Puts back the row setting saved above, so that the next benchmark does not inherit this
    // one's choice.
    texturequadrows(rows);
    purgememadr(s);
    removewindow(w);
}

void spans(benchmark::State& state, SPANRENDERER fn)
{
    texstart();
    int bpp = int(state.range(0));
    WINDOW* w = createwindowadr(FRAMEW, FRAMEH, bpp, mb_default);
    SHAPE* s = texture(fn == linmapfilterspan ? 8 : bpp, 256, 256);
    window(w);
    initshaperowtbl(s);
    int bytes = effectivebpp(bpp) / 8;
    // The pitch is in texels for the plain renderers and in bytes for linmapfilterspan, whose
    // 8-bit texture makes the two the same.
    int32_t pitch = shaperowbytes(s) / (fn == linmapfilterspan ? 1 : bytes);
    // Across the texture at a slant: du 0.37, dv 0.11 a pixel.
    const int32_t du = 0x5EB8, dv = 0x1C29;
    // Both slopes are below one texel, so the whole part of a step is 0, and with a carry into the
    // next row it is one pitch.
    int32_t step = 0, steprow = step + pitch;
    auto draw = [&]() {
        for (int y = 0; y < FRAMEH; y++) {
            int32_t u = 3 << 16, v = (y % 150) << 16;
            const uint8_t* source = shapepixels(s) +
                (int64_t(v >> 16) * pitch + (u >> 16)) * (fn == linmapfilterspan ? 1 : bytes);
            // With a pitch of 256, row 2 starts at texel 2 * 256 + 3 = 515, which is byte 1,030 at
            // 16 bits.
            fn(source, w->wshape + w->wrowtbl[y], u, du, v, dv, steprow, step, FRAMEW);
        }
    };
    run(state, int64_t(FRAMEW) * FRAMEH, w, draw);
    purgememadr(s);
    removewindow(w);
}

// Uses the same starts and slopes as spans, so the figures compare. The depth is fixed at 16,
// hence no Arg where it is registered.
void filteredargb(benchmark::State& state)
{
    texstart();
    WINDOW* w = createwindowadr(FRAMEW, FRAMEH, 16, mb_default);
    SHAPE* s = texture(32, 256, 256);
    window(w);
    auto draw = [&]() {
        for (int y = 0; y < FRAMEH; y++)
            filterspanargb(s, 3 << 16, (y % 150) << 16, 0x5EB8, 0x1C29, 0, y, FRAMEW);
    };
    run(state, int64_t(FRAMEW) * FRAMEH, w, draw);
    purgememadr(s);
    removewindow(w);
}

} // namespace

BENCHMARK_CAPTURE(quads, textureshape3, MAPPER::textureshape3)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, textureshape3_256, MAPPER::textureshape3avx2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, textureshape3_plain, MAPPER::textureshape3plain)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, textureshape, MAPPER::textureshape)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, linmapshape, MAPPER::linmapshape)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, linmapshape_filtered, MAPPER::linmapfiltered)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, mapquadmovf, MAPPER::mapquadmovf)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quads, mapquadtmaskxf, MAPPER::mapquadtmaskxf)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(spans, spanmovf, spanmovf)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(spans, spantmaskf, spantmaskf)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(spans, spansmaskf, spansmaskf)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(spans, spanmovxf, spanmovxf)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(spans, spantmaskxf, spantmaskxf)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(spans, spansmaskxf, spansmaskxf)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(spans, linmapfilterspan, linmapfilterspan)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(filteredargb)->Unit(benchmark::kMillisecond);

} // namespace kova
