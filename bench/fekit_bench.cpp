// The front-end kit against one full-page flip measured in the same run: a
// frame of 80 changed 32 x 32 items (advance, draw, copy the dirty zones;
// so many zones copy the bands of rows they touch), goal at most two flips; an overlay
// opened and closed (the page saved whole, the saved picture handed back to
// the page, and a flip), goal at most three flips. The same through the
// window backend (SDL's offscreen driver where no display is set), where the
// monitor's picture is taken on the program's side: the frame, a frame of 5
// changed items (a zone flip) and a zone flip with nothing changed, each
// against the window's own page flip. And the frame's floor: its rows alone,
// as bare vector loops, then the bands copied, against the same flip as the
// frame in the same rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bench/benchmachine.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "lib/gfx/display.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "platform/video.h"
#include "services/feui.h"

namespace kova {

namespace {

SHAPE* fekitsprite(int i)
{
    SHAPE header;
    setshapeheader(&header, SHAPE_8, 32, 32);
    auto* s = static_cast<SHAPE*>(reservememadr("benchsprite", 16 + 32 * 32, mb_default));
    std::memcpy(s->raw, header.raw, 16);
    std::memset(shapepixels(s), 10 + i % 200, 32 * 32);
    return s;
}

void fekitscreen()
{
    benchmachine();
    initgraphics(640, 480, 8);
    hiddenwindow();
    FEUI_initzones();
    FE_resetsprites();
    FE_resethotspottable();
    OVERLAY_reset();
    FE_addshape(0, 300, 200, fekitsprite(0), 1);
    for (int i = 1; i < FE_SPRITES; i++)
        FE_addshape(i, (i % 16) * 38 + 10, (i / 16) * 80 + 40, fekitsprite(i), i % 2);
    FE_drawsprites();
    zoneflip();
}

// The least time of each fn against the least time of the game's page
// flip, each taken in turn with a flip after it in every round: one flip
// is the reference of every counter here, the floor's included. The flip
// leaves the screen selected, where the kit would draw straight on: the
// hidden page is selected again after it.
template <typename... F>
std::array<double, sizeof...(F)> againstflips(F... fns)
{
    (fns(), ...);
    std::array<double, sizeof...(F)> t;
    t.fill(1e300);
    double flip = 1e300;
    for (int i = 0; i < 100; i++) {
        size_t k = 0;
        auto one = [&](auto& fn) {
            auto t0 = std::chrono::steady_clock::now();
            fn();
            auto t1 = std::chrono::steady_clock::now();
            pageflip();
            auto t2 = std::chrono::steady_clock::now();
            hiddenwindow();
            t[k] = std::min(t[k], std::chrono::duration<double, std::nano>(t1 - t0).count());
            flip = std::min(flip, std::chrono::duration<double, std::nano>(t2 - t1).count());
            k++;
        };
        (one(fns), ...);
    }
    for (double& v : t)
        v /= flip;
    return t;
}

template <typename F>
double againstflip(F fn)
{
    return againstflips(fn)[0];
}

void fekitframe()
{
    for (int i = 1; i < FE_SPRITES; i++)
        FE_sprites[i].changed = 1;
    FE_movesprites();
    FE_drawsprites();
    zoneflip();
}

// Five items changed: few enough zones that only they are copied.
void fekitzoneframe()
{
    for (int i = 1; i < FE_SPRITES; i += 16)
        FE_sprites[i].changed = 1;
    FE_movesprites();
    FE_drawsprites();
    zoneflip();
}

void fekitidleframe() { zoneflip(); }

// The window backend for the benchmark's screen; false when none opens.
bool fekitwindow()
{
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return video_setbackend(VIDEOBACKEND::window) == VIDEOBACKEND::window;
}

template <void (*FRAME)()>
void BM_fekit_window(benchmark::State& state, const char* counter)
{
    fekitscreen();
    if (!fekitwindow()) {
        state.SkipWithError("no window");
        return;
    }
    // Settled: the screen drawn and flipped with nothing left over.
    FRAME();
    FRAME();
    for (auto _ : state)
        FRAME();
    state.counters[counter] = againstflip(FRAME);
    video_setbackend(VIDEOBACKEND::headless);
    FE_freesprites();
    FEUI_freezones();
}

void BM_fekit_frame_window(benchmark::State& state) { BM_fekit_window<fekitframe>(state, "frame/pageflip"); }
void BM_fekit_zones_window(benchmark::State& state) { BM_fekit_window<fekitzoneframe>(state, "zones/pageflip"); }
void BM_fekit_idle_window(benchmark::State& state) { BM_fekit_window<fekitidleframe>(state, "idle/pageflip"); }

void fekitoverlay()
{
    OVERLAY_open();
    OVERLAY_close();
}

#if defined(__x86_64__)
// The frame's floor: its 80 put-backs (masked), grabs and draws (half masked)
// as bare vector loops over 32-byte rows, with no call, zone or clip, then
// the bands of rows they touch copied to the screen, as the zone flip copies
// them.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void floormasked(const uint8_t* s, size_t spitch, uint8_t* d,
                                                                      size_t dpitch)
{
    const __m256i clear = _mm256_set1_epi8(char(0xFF));
    for (int y = 0; y < 32; y++, s += spitch, d += dpitch) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            _mm256_mask_blend_epi8(_mm256_cmpeq_epi8_mask(v, clear), v, t));
    }
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void floorcopy(const uint8_t* s, size_t spitch, uint8_t* d,
                                                                    size_t dpitch)
{
    for (int y = 0; y < 32; y++, s += spitch, d += dpitch)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}

bool floorruns()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

struct FLOOR {
    static constexpr size_t PAGE = 640 * 480;
    std::vector<uint8_t> page = std::vector<uint8_t>(PAGE), screen = std::vector<uint8_t>(PAGE),
                         backgrounds = std::vector<uint8_t>(FE_SPRITES * 1024),
                         sprites = std::vector<uint8_t>(FE_SPRITES * 1024);
    FLOOR()
    {
        for (int i = 0; i < FE_SPRITES; i++)
            std::memset(&sprites[size_t(i) * 1024], 10 + i % 200, 1024);
    }
    uint8_t* at(int i) { return &page[size_t((i / 16) * 80 + 40) * 640 + size_t((i % 16) * 38 + 10)]; }
    void frame()
    {
        for (int i = 1; i < FE_SPRITES; i++)
            floormasked(&backgrounds[size_t(i) * 1024], 32, at(i), 640);
        for (int i = 1; i < FE_SPRITES; i++) {
            floorcopy(at(i), 640, &backgrounds[size_t(i) * 1024], 32);
            if (i % 2)
                floormasked(&sprites[size_t(i) * 1024], 32, at(i), 640);
            else
                floorcopy(&sprites[size_t(i) * 1024], 32, at(i), 640);
        }
        // The bands of rows the items touch, as the zone flip copies them.
        for (int band = 0; band * 16 + 1 < FE_SPRITES; band++) {
            size_t top = size_t(band * 80 + 40) * 640;
            std::memcpy(&screen[top], &page[top], 32 * 640);
        }
        benchmark::DoNotOptimize(screen.data());
    }
    // A bare copy of the page.
    void pagecopy()
    {
        std::memcpy(screen.data(), page.data(), PAGE);
        benchmark::DoNotOptimize(screen.data());
    }
};

// The floor alone; its ratios are the kit's frame's (BM_fekit_frame).
void BM_fekit_frame_floor(benchmark::State& state)
{
    if (!floorruns()) {
        state.SkipWithError("no 512-bit vectors");
        return;
    }
    FLOOR f;
    for (auto _ : state)
        f.frame();
}
BENCHMARK(BM_fekit_frame_floor);
#endif

void BM_fekit_frame(benchmark::State& state)
{
    fekitscreen();
    for (auto _ : state)
        fekitframe();
#if defined(__x86_64__)
    // The frame, its floor and a bare copy of the page against one flip.
    if (floorruns()) {
        FLOOR f;
        const auto r = againstflips(fekitframe, [&] { f.frame(); }, [&] { f.pagecopy(); });
        state.counters["frame/pageflip"] = r[0];
        state.counters["floor/pageflip"] = r[1];
        state.counters["frame/floor"] = r[0] / r[1];
        state.counters["pagecopy/pageflip"] = r[2];
    } else
#endif
        state.counters["frame/pageflip"] = againstflip(fekitframe);
    FE_freesprites();
    FEUI_freezones();
}

void BM_fekit_overlay(benchmark::State& state)
{
    fekitscreen();
    for (auto _ : state)
        fekitoverlay();
    state.counters["overlay/pageflip"] = againstflip(fekitoverlay);
    FE_freesprites();
    FEUI_freezones();
}


} // namespace

BENCHMARK(BM_fekit_frame);
BENCHMARK(BM_fekit_overlay);
BENCHMARK(BM_fekit_frame_window);
BENCHMARK(BM_fekit_zones_window);
BENCHMARK(BM_fekit_idle_window);

} // namespace kova
