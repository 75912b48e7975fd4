// The match view's ground and stadium on the synthetic disc: the part of a
// 640 x 480 8-bit frame they draw (sky, markings, turf, stands, goals and
// nets; goal 0.35 ms on one core, the rest of the 1 ms frame belongs to
// the players and the panel), from preset 1 and from a low broadcast
// angle, with its ratio to a memcpy of the frame; the turf's span writers
// per pixel; one marking band.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchmachine.h"
#include "lib/gfx/display.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/font/font.h"
#include "engine/testhost.h"
#include "view/lines.h"
#include "view/playerdraw.h"
#include "view/r3d.h"
#include "view/stadium.h"
#include "view/turf.h"
#include "view/view.h"
#include "services/svctest.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

bool viewbenchstart(benchmark::State& state, int32_t players = 0)
{
    const char* env = std::getenv("KOVA_DISC");
    std::string disc = env ? env : "disc";
    if (!std::filesystem::exists(std::filesystem::path(disc) / "gameart")) {
        state.SkipWithError("no synthetic disc (KOVA_DISC)");
        return false;
    }
    if (players) {
        // The match starts on the services' machine the player frame tests use.
        svctestinit();
        TESTHOST::motion = nullptr; // its block went with the last machine
        initdivtable();
        inittextman();
        TEAMDB_reset();
        MATCHSETUP_reset();
    } else {
        benchmachine();
        initgraphics(640, 480, 8);
        inittextman();
    }
    if (!VIEWHOST_disc(disc)) {
        state.SkipWithError("the disc does not start");
        return false;
    }
    VIEWSETUP s;
    s.players = players, s.seed = 5;
    VIEWHOST_start(s);
    VIEW_hooks.flip = [] {}; // the drawing only, no page shown
    return true;
}

void viewground(benchmark::State& state, int32_t preset, CAMERAREC camera)
{
    if (!viewbenchstart(state))
        return;
    VIEWHOST_frame(preset, &camera);
    for (auto _ : state) {
        VIEW_drawframe();
        benchmark::ClobberMemory();
    }
    std::vector<uint8_t> copy(640 * 480);
    uint8_t* page = currentwindow.wshape + currentwindow.wrowtbl[0];
    double frame = benchminns([] { VIEW_drawframe(); }, 30);
    double memcpyns = benchminns(
        [&] {
            std::memcpy(copy.data(), page, copy.size());
            benchmark::ClobberMemory();
        },
        100);
    state.counters["frame_ms"] = frame / 1e6;
    state.counters["frame/memcpy"] = frame / memcpyns;
    VIEWHOST_stop();
}

void BM_viewground_preset1(benchmark::State& state) { viewground(state, 1, {}); }
BENCHMARK(BM_viewground_preset1)->Unit(benchmark::kMicrosecond);

void BM_viewground_lowbroadcast(benchmark::State& state)
{
    viewground(state, 0, {49152, 64700, -2200, 180, 600, 0, 0, 0, 0, 0});
}
BENCHMARK(BM_viewground_lowbroadcast)->Unit(benchmark::kMicrosecond);

// The whole match frame at kick-off of a seeded match followed on the ball:
// ground, stadium, 22 players, referee, ball, shadows and markers (goal
// 1 ms on one core).
R3DMATRIX viewbenchmatrix;
void (*viewbenchmodel)(R3DMATRIX*) = nullptr;

void BM_viewmatch_kickoff(benchmark::State& state)
{
    if (!viewbenchstart(state, 1))
        return;
    CAMERAREC cam = VIEWHOST_followball();
    VIEWHOST_frame(0, &cam);
    for (auto _ : state) {
        VIEW_drawframe();
        benchmark::ClobberMemory();
    }
    std::vector<uint8_t> copy(640 * 480);
    uint8_t* page = currentwindow.wshape + currentwindow.wrowtbl[0];
    double frame = benchminns([] { VIEW_drawframe(); }, 30);
    double memcpyns = benchminns(
        [&] {
            std::memcpy(copy.data(), page, copy.size());
            benchmark::ClobberMemory();
        },
        100);
    state.counters["frame_ms"] = frame / 1e6;
    state.counters["frame/memcpy"] = frame / memcpyns;
    VIEWHOST_stop();
}
BENCHMARK(BM_viewmatch_kickoff)->Unit(benchmark::kMicrosecond);

// The players' pass alone (sort, 22 players, referee, ball, shadows), on
// the matrix the kick-off frame hands it.
void BM_modeldrawall(benchmark::State& state)
{
    if (!viewbenchstart(state, 1))
        return;
    viewbenchmodel = VIEW_hooks.MODEL_drawall;
    VIEW_hooks.MODEL_drawall = [](R3DMATRIX* m) {
        viewbenchmatrix = *m;
        viewbenchmodel(m);
    };
    CAMERAREC cam = VIEWHOST_followball();
    VIEWHOST_frame(0, &cam);
    for (auto _ : state) {
        R3D_setmatrix(&viewbenchmatrix);
        viewbenchmodel(&viewbenchmatrix);
        benchmark::ClobberMemory();
    }
    state.counters["drawall_ms"] = benchminns(
                                       [] {
                                           R3D_setmatrix(&viewbenchmatrix);
                                           viewbenchmodel(&viewbenchmatrix);
                                       },
                                       30) /
                                   1e6;
    VIEW_hooks.MODEL_drawall = viewbenchmodel;
    VIEWHOST_stop();
}
BENCHMARK(BM_modeldrawall)->Unit(benchmark::kMicrosecond);

// Not a speed: the digest of a run of pictures of a seeded match (the
// kick-off and every 25 steps after it, each from the ball's broadcast
// eye, the three presets and behind a player), so that two builds can be
// shown to draw the same bytes. The low 32 bits of the FNV-1a of the
// pictures' digests.
void BM_viewpictures(benchmark::State& state)
{
    if (!viewbenchstart(state, 1))
        return;
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const VIEWFRAME& f) {
        const uint64_t one = VIEWHOST_hash(f);
        for (int k = 0; k < 8; k++)
            h = (h ^ ((one >> (8 * k)) & 0xFF)) * 1099511628211ull;
    };
    for (auto _ : state) {
        for (int32_t shot = 0; shot < 16; shot++) {
            CAMERAREC ball = VIEWHOST_followball(), behind = VIEWHOST_behind(shot % 22, 600);
            add(VIEWHOST_frame(0, &ball));
            for (int32_t preset = 1; preset <= 3; preset++)
                add(VIEWHOST_frame(preset));
            add(VIEWHOST_frame(0, &behind));
            VIEWHOST_step(25);
        }
    }
    state.counters["picture"] = double(uint32_t(h));
    VIEWHOST_stop();
}
BENCHMARK(BM_viewpictures)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_turfspans(benchmark::State& state)
{
    benchmachine();
    std::vector<uint8_t> texture(64 * 64), row(640);
    for (size_t i = 0; i < texture.size(); i++)
        texture[i] = uint8_t(i * 7);
    TURF_settexture(texture.data());
    auto writer = state.range(0) ? TURF_spanwide : TURF_spanfull;
    for (auto _ : state) {
        writer(row.data(), 0x12345, 0x6789A, 0x1F3, 0x2A1, 640);
        benchmark::ClobberMemory();
    }
    double ns = benchminns([&] { writer(row.data(), 0x12345, 0x6789A, 0x1F3, 0x2A1, 640); }, 200);
    state.counters["ns/pixel"] = ns / 640;
}
BENCHMARK(BM_turfspans)->Arg(0)->Arg(1)->ArgNames({"wide"});

void BM_linesband(benchmark::State& state)
{
    benchmachine();
    initgraphics(640, 480, 8);
    VIEW_reset();
    VIEW_setwindow(640, 480);
    std::vector<uint8_t> table(4100);
    for (size_t i = 4; i < table.size(); i++)
        table[i] = uint8_t(i);
    hiddenwindow();
    // A touchline of 400 pixels across the picture, 2 pixels wide.
    for (auto _ : state) {
        LINES_band(100 << 16, 300 << 16, 500 << 16, 340 << 16, table.data(), 2 << 16, 3 << 16);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_linesband);

} // namespace
} // namespace kova
