// The synthetic disc's machine, and the match frame's with the on-screen
// panel, as the kits', the panel's and the in-match menus' benchmarks start
// from them.
#pragma once
#include <benchmark/benchmark.h>

namespace kova {

// A fresh machine on the synthetic disc (KOVA_DISC) with its data loaded.
// False, with the benchmark skipped, when the disc is missing or does not
// start.
bool benchdiscstart(benchmark::State& state);
// A fresh machine on the synthetic disc (KOVA_DISC), a headless match frame
// and the panel showing a score and the clock; with zones the screen's update
// zones are set up first (the menus draw through them). False, with the
// benchmark skipped, when the disc is missing or does not start.
bool benchpanelstart(benchmark::State& state, bool zones);
// The panel, the zones and the match frame freed again.
void benchpanelstop();

} // namespace kova
