// The broadcast's own costs in a seeded headless match with the camera, the
// director and the replays bound: recording a step into the replay ring and
// the highlight countdown (per simulation step), the camera's update and a
// replay's step forward (per frame), each in microseconds and together as a
// share of a 1/60 s frame on one core (goal under 1 %: two frames a step at
// 30 steps a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/match.h"
#include "view/camera.h"
#include "view/director.h"
#include "view/playback.h"
#include "view/replay.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

double broadcastnow()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_broadcast_presentation(benchmark::State& state)
{
    const char* env = std::getenv("KOVA_DISC");
    std::string disc = env ? env : "disc";
    if (!std::filesystem::exists(std::filesystem::path(disc) / "gameart")) {
        state.SkipWithError("no synthetic disc (KOVA_DISC)");
        return;
    }
    if (!VIEWHOST_machine(disc)) {
        state.SkipWithError("the disc does not start");
        return;
    }
    VIEWSETUP s;
    s.players = 1, s.bound = 1, s.seed = 5;
    VIEWHOST_start(s);
    constexpr int STEPS = 2400;
    double record = 0, highlight = 0, camera = 0, forward = 0;
    int32_t frames = 0, forwards = 0;
    for (auto _ : state) {
        for (int i = 0; i < STEPS; ++i) {
            MATCH_tick(2 << 16);
            double t0 = broadcastnow();
            REPLAY_record();
            double t1 = broadcastnow();
            DIRECTOR_tickhighlight();
            double t2 = broadcastnow();
            record += t1 - t0;
            highlight += t2 - t1;
            // Two frames a step.
            for (int f = 0; f < 2; ++f) {
                REPLAY_updatefocus();
                double t3 = broadcastnow();
                CAMERA_update(1);
                camera += broadcastnow() - t3;
                ++frames;
            }
        }
        // A replay of the last 250 steps, a step a frame.
        REPLAY_startplay(nullptr, -1);
        REPLAY_stepback(250);
        for (int i = 0; i < 250; ++i) {
            double t0 = broadcastnow();
            REPLAY_stepforward(1);
            forward += broadcastnow() - t0;
            ++forwards;
        }
        REPLAY_stopplay(-1);
    }
    const double steps = double(STEPS) * double(state.iterations());
    const double perstep = (record + highlight) / steps;
    const double perframe = camera / frames + forward / forwards;
    state.counters["record_us"] = record / steps;
    state.counters["tickhighlight_us"] = highlight / steps;
    state.counters["cameraupdate_us"] = camera / frames;
    state.counters["stepforward_us"] = forward / forwards;
    // 30 steps and 60 frames a second: half a step's cost lands on a frame.
    state.counters["share_of_frame_pct"] = (perstep / 2 + perframe) / (1e6 / 60) * 100;
    VIEWHOST_stop();
}
BENCHMARK(BM_broadcast_presentation)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace kova
