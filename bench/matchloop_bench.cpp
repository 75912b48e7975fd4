// The match as the session loop plays it on the synthetic disc, headless on
// the host's virtual clock (60 frames a virtual second, frames uncapped):
// the real match frame at 640 x 480 in play (goal under 1 ms, aim 0.5 ms)
// and the whole loop per frame (the steps due, audio mixing to a WAV sink,
// the camera, the drawing and the flip; goal 240 frames a second), each
// with its ratio to a memcpy of the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchmachine.h"
#include "hosts/matchhost.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "view/view.h"

namespace kova {
namespace {

double matchbenchframe = 0, matchbenchmemcpy = 0;
std::chrono::steady_clock::time_point matchbenchstart, matchbenchend;
MEMSTATS matchbenchmem[2];
constexpr int32_t MATCHBENCH_FIRST = 600, MATCHBENCH_LAST = 2400;

bool matchbenchsetup(benchmark::State& state, MATCHHOSTSETUP& s)
{
    const char* env = std::getenv("KOVA_DISC");
    s.disc = env ? env : "disc";
    if (!std::filesystem::exists(std::filesystem::path(s.disc) / "gameart")) {
        state.SkipWithError("no synthetic disc (KOVA_DISC)");
        return false;
    }
    s.fps = 60;
    s.captureevents = 0;
    return true;
}

double matchbenchcopy()
{
    std::vector<uint8_t> copy(640 * 480);
    uint8_t* page = currentwindow.wshape + currentwindow.wrowtbl[0];
    return benchminns(
        [&] {
            std::memcpy(copy.data(), page, copy.size());
            benchmark::ClobberMemory();
        },
        100);
}

void BM_matchloop_frame(benchmark::State& state)
{
    MATCHHOSTSETUP s;
    if (!matchbenchsetup(state, s))
        return;
    setenv("KOVA_AUDIO", "none", 1);
    s.maxframes = MATCHBENCH_FIRST + 1;
    s.onframe = [](int32_t frame) {
        if (frame != MATCHBENCH_FIRST)
            return;
        // The frame in play, drawn again and again without being shown.
        void (*flip)() = VIEW_hooks.flip;
        VIEW_hooks.flip = [] {};
        matchbenchframe = benchminns([] { VIEW_drawframe(); }, 50);
        matchbenchmemcpy = matchbenchcopy();
        VIEW_hooks.flip = flip;
    };
    for (auto _ : state) {
        benchmachine(); // nothing kept from an earlier machine
        MATCHHOSTRESULT r;
        MATCHHOST_run(s, &r);
    }
    state.counters["frame_ms"] = matchbenchframe / 1e6;
    state.counters["frame/memcpy"] = matchbenchframe / matchbenchmemcpy;
}
BENCHMARK(BM_matchloop_frame)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_matchloop_wholeloop(benchmark::State& state)
{
    MATCHHOSTSETUP s;
    if (!matchbenchsetup(state, s))
        return;
    const std::string wav = (std::filesystem::temp_directory_path() / "matchloop_bench.wav").string();
    setenv("KOVA_AUDIO", ("wav:" + wav).c_str(), 1);
    s.maxframes = MATCHBENCH_LAST;
    s.onframe = [](int32_t frame) {
        if (frame == MATCHBENCH_FIRST) {
            matchbenchstart = std::chrono::steady_clock::now();
            matchbenchmemcpy = matchbenchcopy();
            matchbenchmem[0] = memstats();
        } else if (frame == MATCHBENCH_LAST) {
            matchbenchend = std::chrono::steady_clock::now();
            matchbenchmem[1] = memstats();
        }
    };
    for (auto _ : state) {
        benchmachine(); // nothing kept from an earlier machine
        MATCHHOSTRESULT r;
        MATCHHOST_run(s, &r);
    }
    std::filesystem::remove(wav);
    setenv("KOVA_AUDIO", "none", 1);
    const double ns = std::chrono::duration<double, std::nano>(matchbenchend - matchbenchstart).count() /
        (MATCHBENCH_LAST - MATCHBENCH_FIRST);
    state.counters["frames/s"] = 1e9 / ns;
    state.counters["loop_ms"] = ns / 1e6;
    state.counters["loop/memcpy"] = ns / matchbenchmemcpy;
    // What play asks of the memory manager over the same frames (buffered
    // files, sounds and streams): fixed reservations, and the compactions
    // they cause with the bytes those move.
    state.counters["fixed_reserves"] = double(matchbenchmem[1].fixedreservations - matchbenchmem[0].fixedreservations);
    state.counters["compactions"] = double(matchbenchmem[1].compactions - matchbenchmem[0].compactions);
    state.counters["bytes_moved"] = double(matchbenchmem[1].bytesmoved - matchbenchmem[0].bytesmoved);
}
BENCHMARK(BM_matchloop_wholeloop)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace kova
