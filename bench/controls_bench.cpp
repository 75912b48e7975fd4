// The controllers' part of a simulation step in the timer callback: sampling
// the keyboard, the mouse and the game port and sending the input frame, and
// the whole exchange (the frame back through the link and unpacked), as a
// share of the 10 ms timer tick.
#include <benchmark/benchmark.h>

#include "bench/benchmachine.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "session/controls.h"
#include "view/camera.h"
#include "platform/cpu.h"
#include "platform/gameport.h"

namespace kova {

namespace {

void controlsmachine()
{
    benchmachine();
    runexitlist();
    platform_resetcpu();
    gameport_attach();
    gameport_reset();
    gameport_setstick(0, 1);
    inittimer(100);
    LINK_resethooks();
    LINK_init();
    CONTROLS_reset();
    CONTROLS_setup();
    CONTROLS_initmachine();
    controlslots[0] = CONTROLSLOT{0, DEVICE_KEYBOARD, 0, 0, 0, 0, 0, 0};
    controlslots[1] = CONTROLSLOT{0, DEVICE_STICK, 1, 0, 0, 0, 0, 1};
    CONTROLS_assign();
    camerastate.mode = 2;
    kstate[0x48] = 1; // up
    kstate[0x1E] = 1; // A
}

void controlsdone()
{
    kstate[0x48] = 0;
    kstate[0x1E] = 0;
    LINK_shutdown();
    runexitlist();
}

void BM_ControlsReadInTheTimer(benchmark::State& state)
{
    controlsmachine();
    uint8_t message[LINK_MESSAGESIZE + 2];
    for (auto _ : state) {
        int saved = irqsave();
        CONTROLS_read();
        irqrestore(saved);
        // Keep the link's queues from filling: not measured.
        state.PauseTiming();
        platform_raise(0);
        platform_raise(0);
        while (LINK_receive(message))
            ;
        state.ResumeTiming();
    }
    state.counters["fraction of a 10 ms tick"] =
        benchmark::Counter(double(state.iterations()) * 0.01, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    controlsdone();
}
BENCHMARK(BM_ControlsReadInTheTimer);

void BM_ControlsWholeExchange(benchmark::State& state)
{
    controlsmachine();
    int64_t polls = 0;
    for (auto _ : state) {
        int saved = irqsave();
        CONTROLS_read();
        irqrestore(saved);
        platform_raise(0);
        platform_raise(0);
        polls += INPUT_poll() == 1;
        benchmark::DoNotOptimize(INPUT_padbuttons(1, 2));
    }
    state.counters["polls"] = double(polls);
    state.counters["fraction of a 10 ms tick"] =
        benchmark::Counter(double(state.iterations()) * 0.01, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    controlsdone();
}
BENCHMARK(BM_ControlsWholeExchange);

} // namespace

} // namespace kova
