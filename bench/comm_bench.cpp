// The commentary's share of the match step: the whole step with every speech
// slot recorded (the goal: 5,400 times real time or more), and the director
// alone on a moving ball (the goal: under 5% of a step).
#include <benchmark/benchmark.h>

#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

// The ball changes owner every second and flies between them; the host
// steps two ticks a call, as the engine bench does.
void movescene(int64_t tick)
{
    MATCHPLAYER* p = matchteams[(tick / 60) & 1].players[2 + (tick / 60) % 9];
    matchstate.owner = tick % 60 < 40 ? p : nullptr;
    if (tick % 60 == 40) {
        COMM_onkick(p, 1);
        SIMPOINT from{int32_t(tick % 7 - 3) * 300, 0, int32_t(tick % 5 - 2) * 600};
        BALL_setpos(&from, 0);
        ballstate.outofplay = 0;
        KICKVECTOR v{SIMMATH_octdistance(400, 1800), tick & 1 ? 400 : -400, tick & 2 ? 1800 : -1800, 0};
        BALL_kick(p, &v, 250, 0, 1);
    }
    matchclock.periodseconds = int32_t(tick / 60 % 240);
}

void prepare()
{
    TESTHOST::setup();
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(7);
    MATCH_setphase(PHASE_INPLAY, 0);
}

void BM_MatchTickWithCommentary(benchmark::State& state)
{
    prepare();
    int64_t ticks = 0;
    for (auto _ : state) {
        movescene(ticks);
        MATCH_tick(2 << 16);
        ticks += matchclock.steps;
        if (TESTHOST::speech.size() > 4096)
            TESTHOST::speech.clear();
    }
    state.counters["x real time"] = benchmark::Counter(double(ticks) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchTickWithCommentary);

void BM_CommentaryDirector(benchmark::State& state)
{
    prepare();
    int64_t ticks = 0;
    for (auto _ : state) {
        movescene(ticks);
        matchclock.ticks += 1;
        matchclock.steps = 1;
        COMM_tick();
        ++ticks;
        if (TESTHOST::speech.size() > 4096)
            TESTHOST::speech.clear();
    }
    state.counters["x real time"] = benchmark::Counter(double(ticks) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommentaryDirector);

} // namespace

} // namespace kova
