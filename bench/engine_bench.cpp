// The match engine's step: whole-match speed grows from this figure as the
// player states arrive.
#include <benchmark/benchmark.h>

#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

// Keeps a ball in flight: a new lofted kick whenever the last one has ended.
void relaunch(int32_t& turn)
{
    if (ballstate.apex != 0 && !ballstate.outofplay)
        return;
    SIMPOINT from{(turn % 7 - 3) * 300, 0, (turn % 5 - 2) * 600};
    BALL_setpos(&from, 0);
    ballstate.outofplay = 0;
    KICKVECTOR v{SIMMATH_octdistance(400, 1800), turn & 1 ? 400 : -400, turn & 2 ? 1800 : -1800, 0};
    BALL_kick(matchteams[turn & 1].players[9], &v, 250 + 40 * (turn % 4), 0, 1);
    ++turn;
}

void BM_EngineTick(benchmark::State& state)
{
    TESTHOST::setup();
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(7);
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCH_bindpad(0, 0, 1, 0, 0);
    int32_t turn = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        relaunch(turn);
        MATCH_tick(2 << 16);
        ticks += matchclock.steps;
    }
    state.counters["engine ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["players placed"] = double(matchteams[0].count + matchteams[1].count);
}
BENCHMARK(BM_EngineTick);

} // namespace

} // namespace kova
