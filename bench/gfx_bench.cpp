// Drawing speed: the blitters at each depth, rectangles, scaled shapes and a
// full-screen page flip.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/benchmachine.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"
#include "platform/video.h"
#include "platform/videoframe.h"

namespace kova {

namespace {

void gfxstart() { benchmachine(); }

SHAPE* sprite(int bpp, int w, int h)
{
    SHAPE header;
    setshapeheader(&header, shapetype(bpp), w, h);
    int32_t size = 16 + shaperowbytes(&header) * h;
    auto* s = static_cast<SHAPE*>(reservememadr("benchshape", size, mb_default));
    std::memcpy(s->raw, header.raw, 16);
    uint8_t* p = shapepixels(s);
    for (int32_t i = 0; i < size - 16; i++)
        p[i] = uint8_t(i * 7 % 253); // some transparent and shadow pixels at 8 bits
    return s;
}

void blit(benchmark::State& state, void (*fn)(SHAPE*, int32_t, int32_t), int shapebpp)
{
    gfxstart();
    int bpp = int(state.range(0));
    WINDOW* w = createwindowadr(640, 480, bpp, mb_default);
    SHAPE* s = sprite(shapebpp ? shapebpp : bpp, 64, 64);
    window(w);
    int i = 0;
    for (auto _ : state) {
        fn(s, (i * 37) % 600 - 20, (i * 53) % 440 - 20); // some clipped at the edges
        i++;
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    purgememadr(s);
    removewindow(w);
}

void BM_movfxya(benchmark::State& s) { blit(s, movfxya, 0); }
void BM_tmaskfxya(benchmark::State& s) { blit(s, tmaskfxya, 0); }
void BM_smaskfxya(benchmark::State& s) { blit(s, smaskfxya, 0); }
void BM_tmaskxfxya(benchmark::State& s) { blit(s, tmaskxfxya, 0); }
void BM_movxfxya(benchmark::State& s) { blit(s, movxfxya, 0); }
void BM_tmaskfxya_from8bit(benchmark::State& s) { blit(s, tmaskfxya, 8); }
void BM_movclutfxya_from32bit(benchmark::State& s) { blit(s, movclutfxya, 32); }

BENCHMARK(BM_movfxya)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_tmaskfxya)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_smaskfxya)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_tmaskxfxya)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_movxfxya)->Arg(8)->Arg(16);
BENCHMARK(BM_tmaskfxya_from8bit)->Arg(15)->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_movclutfxya_from32bit)->Arg(8)->Arg(16)->Arg(32);

void BM_drawrect(benchmark::State& state)
{
    gfxstart();
    WINDOW* w = createwindowadr(640, 480, int(state.range(0)), mb_default);
    window(w);
    for (auto _ : state)
        drawrect(10, 10, 200, 100, 0x1234);
    state.SetItemsProcessed(state.iterations() * 200 * 100);
    removewindow(w);
}
BENCHMARK(BM_drawrect)->Arg(8)->Arg(16)->Arg(32);

void BM_scaletmaskf(benchmark::State& state)
{
    gfxstart();
    WINDOW* w = createwindowadr(640, 480, 8, mb_default);
    SHAPE* s = sprite(8, 64, 64);
    window(w);
    for (auto _ : state)
        scaletmaskf(int32_t(state.range(0)), int32_t(state.range(0)), s, 20, 20);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
    purgememadr(s);
    removewindow(w);
}
BENCHMARK(BM_scaletmaskf)->Arg(32)->Arg(128)->Arg(400);

// The page flip against a memcpy of the frame's bytes measured in the same
// run. pageflip is the game's flip: the hidden page copied into screen memory
// (the card's work on the real machine) and the card capturing the frame;
// refresh is the capture alone, the part that stands for the monitor. With
// the window, the frame's expansion into the texture runs on the window's
// thread: the headless runs add the flip and that expansion on one core.
void flip(benchmark::State& state, bool linear, VIDEOBACKEND backend)
{
    gfxstart();
    if (video_setbackend(backend) != backend) {
        state.SkipWithError("no display for the window");
        return;
    }
    video_setlinear(linear);
    enablelinear = 1;
    initgraphics(640, 480, int(state.range(0)));
    hiddenwindow();
    // The whole process's processor time, the window's thread included
    // (the frames it takes, converts and presents meanwhile).
    auto processns = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    };
    const double cpu0 = processns();
    for (auto _ : state)
        pageflip();
    const double processperflip = (processns() - cpu0) / double(std::max<int64_t>(state.iterations(), 1));
    size_t bytes = size_t(screenwindow.wbytes) * size_t(screenheight);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    double ref = benchminns(
        [&] {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::DoNotOptimize(b.data());
        },
        200);
    state.counters["pageflip/memcpy"] = benchminns(pageflip, 200) / ref;
    state.counters["refresh/memcpy"] = benchminns(video_refresh, 200) / ref;
    state.counters["processcpu/memcpy"] = processperflip / ref;
    if (backend == VIDEOBACKEND::headless) {
        // The window's whole work on one core: the flip, then the shown frame
        // expanded into 0x00RRGGBB pixels as into the streaming texture,
        // against a memcpy of those texture bytes.
        size_t texbytes = size_t(640 * 480 * 4);
        std::vector<uint8_t> c(texbytes, 1), d(texbytes);
        double texref = benchminns(
            [&] {
                std::memcpy(d.data(), c.data(), texbytes);
                benchmark::DoNotOptimize(d.data());
            },
            200);
        std::vector<uint32_t> xrgb;
        int width = 0, height = 0;
        state.counters["flip+texture/memcpy(texture)"] = benchminns(
                                                             [&] {
                                                                 pageflip();
                                                                 video_shown(xrgb, width, height);
                                                                 benchmark::DoNotOptimize(xrgb.data());
                                                             },
                                                             200) /
            texref;
    }
    video_setlinear(1);
    video_setbackend(VIDEOBACKEND::headless);
}

void BM_pageflip(benchmark::State& s) { flip(s, true, VIDEOBACKEND::headless); }
void BM_pageflip_banked(benchmark::State& s) { flip(s, false, VIDEOBACKEND::headless); }
void BM_pageflip_window(benchmark::State& s) { flip(s, true, VIDEOBACKEND::window); }
BENCHMARK(BM_pageflip)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_pageflip_banked)->Arg(8);
BENCHMARK(BM_pageflip_window)->Arg(8)->Arg(16)->Arg(32);

// The windowed flip as a whole: flips paced so that the window's thread
// expands and presents every one, and the CPU time per flip of the whole
// process (both threads; the display server's own work is another
// process's) and of the main thread alone (the flip as the game's loop pays
// it), against a memcpy of the screen's bytes and one of the texture's,
// measured in the same run; also less the CPU time the same pauses cost
// with no flip. Run it under a display (xvfb-run -a).
void BM_windowflip(benchmark::State& state)
{
    gfxstart();
    if (video_setbackend(VIDEOBACKEND::window) != VIDEOBACKEND::window) {
        state.SkipWithError("no display for the window");
        return;
    }
    video_setlinear(1);
    enablelinear = 1;
    initgraphics(640, 480, int(state.range(0)));
    hiddenwindow();
    const auto gap = std::chrono::milliseconds(2);
    // The window's texture and its renderer's first draws are made once.
    for (int i = 0; i < 50; i++) {
        pageflip();
        std::this_thread::sleep_for(gap);
    }
    auto cpuns = [](clockid_t which) {
        timespec ts{};
        clock_gettime(which, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    };
    double process = 0, main = 0;
    int64_t flips = 0;
    for (auto _ : state) {
        const double p0 = cpuns(CLOCK_PROCESS_CPUTIME_ID), m0 = cpuns(CLOCK_THREAD_CPUTIME_ID);
        pageflip();
        std::this_thread::sleep_for(gap); // the window's thread works meanwhile
        main += cpuns(CLOCK_THREAD_CPUTIME_ID) - m0;
        process += cpuns(CLOCK_PROCESS_CPUTIME_ID) - p0;
        flips++;
    }
    auto memcpyns = [](size_t bytes) {
        std::vector<uint8_t> a(bytes, 1), b(bytes);
        return benchminns(
            [&] {
                std::memcpy(b.data(), a.data(), bytes);
                benchmark::DoNotOptimize(b.data());
            },
            200);
    };
    // The same pauses with no flip: what the sleeping and waking alone are
    // charged on this machine.
    double idle = 0;
    for (int64_t i = 0; i < flips; i++) {
        const double p0 = cpuns(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(gap);
        idle += cpuns(CLOCK_PROCESS_CPUTIME_ID) - p0;
    }
    const double n = double(std::max<int64_t>(flips, 1));
    const double perflip = process / n, mainperflip = main / n;
    const double net = std::max(0.0, perflip - idle / n);
    state.counters["cpu_us/flip"] = perflip / 1000;
    state.counters["cpu_us/flip-idle"] = net / 1000;
    state.counters["mainthread_us/flip"] = mainperflip / 1000;
    state.counters["windowthread_us/flip"] = std::max(0.0, perflip - mainperflip) / 1000;
    state.counters["cpu/memcpy"] = perflip / memcpyns(size_t(screenwindow.wbytes) * size_t(screenheight));
    double texture = memcpyns(size_t(640 * 480 * 4));
    state.counters["cpu/memcpy(texture)"] = perflip / texture;
    state.counters["(cpu-idle)/memcpy(texture)"] = net / texture;
    state.counters["mainthread/memcpy(texture)"] = mainperflip / texture;
    video_setbackend(VIDEOBACKEND::headless);
}
BENCHMARK(BM_windowflip)->Arg(8)->Arg(16)->Arg(32)->Iterations(400)->UseRealTime();

// What the window's thread does with each frame: screen pixels to the
// texture's 0x00RRGGBB, against a memcpy of the texture's bytes.
void BM_frametotexture(benchmark::State& state)
{
    VIDEOFRAME f;
    f.width = 640;
    f.height = 480;
    f.bpp = int(state.range(0));
    f.pixels.resize(size_t(640 * 480) * size_t((f.bpp + 7) / 8));
    for (size_t i = 0; i < f.pixels.size(); i++)
        f.pixels[i] = uint8_t(i * 7 + i / 640);
    for (size_t i = 0; i < f.dac.size(); i++)
        f.dac[i] = uint8_t(i % 64);
    std::vector<uint32_t> texture(640 * 480), other(640 * 480, 1);
    auto convert = [&] {
        videoframe_convert(f, texture.data(), 640 * 4);
        benchmark::DoNotOptimize(texture.data());
    };
    for (auto _ : state)
        convert();
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
    double ref = benchminns(
        [&] {
            std::memcpy(texture.data(), other.data(), texture.size() * 4);
            benchmark::DoNotOptimize(texture.data());
        },
        200);
    state.counters["convert/memcpy"] = benchminns(convert, 200) / ref;
}
BENCHMARK(BM_frametotexture)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

// Zone updates of many small rectangles against one whole-frame flip
// measured in the same run.
void BM_zoneflip(benchmark::State& state)
{
    gfxstart();
    initgraphics(640, 480, 8);
    zoneinit(nullptr, 2000);
    zonesetclear([] {});
    hiddenwindow();
    // The rectangles made before: their arithmetic is the drawing's.
    std::vector<std::array<int32_t, 2>> at(1009);
    for (size_t k = 0; k < at.size(); k++)
        at[k] = {int32_t(k * 37 % 600), int32_t(k * 53 % 440)};
    size_t i = 0;
    auto update = [&] {
        for (int k = 0; k < int(state.range(0)); k++, i = i + 1 == at.size() ? 0 : i + 1)
            zonerect(at[i][0], at[i][1], 40, 30);
        zoneflip();
    };
    for (auto _ : state)
        update();
    state.counters["merged zones"] = double(zonecount(2, nullptr));
    state.counters["zoneflip/pageflip"] = benchminns(update, 100) / benchminns(pageflip, 100);
    zonerelease();
}
BENCHMARK(BM_zoneflip)->Arg(10)->Arg(100);

} // namespace

} // namespace kova
