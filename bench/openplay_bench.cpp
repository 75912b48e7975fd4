// Open play: the computer's decision with the ball, the interception point and
// the ball prediction per call; 22 players in open play as a multiple of real
// time (goal: 11,000 times); and the full sweep of 32 seeds as an acceptance
// run whose counters show that every kind of play occurs.
#include <benchmark/benchmark.h>

#include "engine/launch.h"
#include "engine/onball.h"
#include "engine/player.h"
#include "engine/playsweep.h"

namespace kova {

namespace {

void BM_AIDecideOnBall(benchmark::State& state)
{
    PLAYSWEEP::begin(3);
    PLAYSWEEP::run(600);
    MATCHPLAYER* p = matchteams[0].players[6];
    const SIMPOINT at = p->mover.pos;
    for (auto _ : state) {
        if (matchstate.owner)
            PLAYER_losepossession(matchstate.owner);
        PLAYER_setstate(p, PS::idle, 0, 0);
        p->mover.pos = at;
        BALL_setpos(&at, 0);
        PLAYER_takepossession(p);
        AI_decideonball(p);
        benchmark::DoNotOptimize(kickrequest.kind);
    }
}
BENCHMARK(BM_AIDecideOnBall);

void BM_InterceptPoint(benchmark::State& state)
{
    const SIMPOINT at{300, 0, 900};
    SIMPOINT out{};
    int32_t k = 0;
    for (auto _ : state) {
        const SIMPOINT ball{k & 255, 0, -(k & 511)};
        const SIMVECTOR v{12, 3 + (k & 7), 11};
        benchmark::DoNotOptimize(PLAYER_interceptpoint(&at, 4 + (k & 3), &ball, &v, &out));
        ++k;
    }
}
BENCHMARK(BM_InterceptPoint);

void BM_BallPredict(benchmark::State& state)
{
    PLAYSWEEP::begin(3);
    int32_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BALL_setpos(&pitch.centre, 0);
        const KICKVECTOR v{1400, 200 + (k & 127), 1380, 0};
        BALL_kick(nullptr, &v, 200 + (k & 63), 0, 1);
        ++k;
        state.ResumeTiming();
        BALL_predict();
    }
}
BENCHMARK(BM_BallPredict);

void BM_OpenPlay(benchmark::State& state)
{
    PLAYSWEEP::begin(5);
    int64_t ticks = 0;
    for (auto _ : state) {
        const uint32_t before = matchclock.ticks;
        PLAYSWEEP::run(100, false);
        ticks += int64_t(matchclock.ticks - before);
    }
    // Engine ticks are 1/60 s of match time.
    state.counters["x real time"] = benchmark::Counter(double(ticks) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenPlay);

void BM_OpenPlaySweep(benchmark::State& state)
{
    PLAYCOUNTS t;
    for (auto _ : state) {
        t = {};
        for (int32_t seed = 0; seed < 32; ++seed) {
            PLAYSWEEP::begin(seed);
            const PLAYCOUNTS c = PLAYSWEEP::run(5000, false);
            t.passes += c.passes, t.crosses += c.crosses, t.shots += c.shots, t.headers += c.headers;
            t.tackles += c.tackles, t.fouls += c.fouls, t.offsides += c.offsides;
            t.interceptions += c.interceptions, t.slides += c.slides;
        }
    }
    state.counters["passes"] = t.passes;
    state.counters["crosses"] = t.crosses;
    state.counters["shots"] = t.shots;
    state.counters["headers"] = t.headers;
    state.counters["tackles"] = t.tackles;
    state.counters["fouls"] = t.fouls;
    state.counters["offsides"] = t.offsides;
    state.counters["interceptions"] = t.interceptions;
}
BENCHMARK(BM_OpenPlaySweep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace kova
