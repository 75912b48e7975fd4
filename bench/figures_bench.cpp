// The 22 players as figures: one animation and locomotion step each, and the
// pose sampling the presentation asks for every frame.
#include <benchmark/benchmark.h>

#include "engine/anim.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

// Both benchmarks call this before their timing loop, so the setup stays out of the measured time.
void startfigures()
{
    TESTHOST::setup();
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(7);
    matchstate.phase = PHASE_INPLAY;
    // Everyone runs somewhere, a few strike or slide.
    for (int i = 0; i < 22; ++i) {
        MATCHPLAYER& p = matchplayers[i];
        // The z offset is never zero, so no target equals the player's own position: player 4
        // keeps its x and gets z - 400, player 5 gets x + 300 and z + 400.
        SIMPOINT t = {p.mover.pos.x + 300 * (i % 3 - 1), 0, p.mover.pos.z + 400 * (i % 2 ? 1 : -1)};
        MOVE_settarget(&p.mover, &t);
        // Players 5 and 15 slide; 0, 10 and 20 play the clearance.
        if (i % 5 == 0)
            ANIM_play(&p.anim, i % 2 ? ANI::slidetackle : ANI::clearance, 0);
    }
}

void BM_FigureStep(benchmark::State& state)
{
    startfigures();
    int64_t figures = 0;
    for (auto _ : state) {
        matchclock.steps = 2;
        ANIM_advanceclock(200);
        for (MATCHPLAYER& p : matchplayers)
            PLAYER_update(&p);
        figures += 22;
    }
    state.counters["figure steps/s"] = benchmark::Counter(double(figures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FigureStep);

void BM_SamplePoses(benchmark::State& state)
{
    startfigures();
    // Ten untimed rounds move the figures on first; the timed loop then samples without advancing
    // the clock.
    for (int i = 0; i < 10; ++i) {
        ANIM_advanceclock(200);
        for (MATCHPLAYER& p : matchplayers)
            PLAYER_update(&p);
    }
    BONEPOSE pose[MOTION_BONES];
    int64_t poses = 0;
    for (auto _ : state) {
        for (const MATCHPLAYER& p : matchplayers)
            MOTION_samplepose(p.anim.motions, pose);
        // Each player overwrites pose and nothing here reads it, so this keeps the compiler from
        // discarding the result.
        benchmark::DoNotOptimize(pose);
        poses += 22;
    }
    state.counters["poses/s"] = benchmark::Counter(double(poses), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SamplePoses);

} // namespace

} // namespace kova
