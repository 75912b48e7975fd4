// The front-end kit against one full-page flip measured in the same run: a
// frame of 80 changed 32 x 32 items (advance, draw, copy the dirty zones),
// goal at most one flip; an overlay opened and closed (two whole-page copies
// and a flip), goal at most three flips.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/benchmachine.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "lib/gfx/display.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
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

void fekitframe()
{
    for (int i = 1; i < FE_SPRITES; i++)
        FE_sprites[i].changed = 1;
    FE_movesprites();
    FE_drawsprites();
    zoneflip();
}

void fekitoverlay()
{
    OVERLAY_open();
    OVERLAY_close();
}

void BM_fekit_frame(benchmark::State& state)
{
    fekitscreen();
    for (auto _ : state)
        fekitframe();
    state.counters["frame/pageflip"] = benchminns(fekitframe, 100) / benchminns(pageflip, 100);
    FE_freesprites();
    FEUI_freezones();
}

void BM_fekit_overlay(benchmark::State& state)
{
    fekitscreen();
    for (auto _ : state)
        fekitoverlay();
    state.counters["overlay/pageflip"] = benchminns(fekitoverlay, 100) / benchminns(pageflip, 100);
    FE_freesprites();
    FEUI_freezones();
}

} // namespace

BENCHMARK(BM_fekit_frame);
BENCHMARK(BM_fekit_overlay);

} // namespace kova
