// The hosts' virtual clock: a 100 Hz timer that the frames shown move on by
// 1/fps s each, so that runs are reproducible however fast the machine is.
#pragma once
#include <cstdint>

namespace kova {

struct FRAMECLOCK {
    int32_t fps = 0; // frames a virtual second
    uint32_t ticks = 0;
    int32_t accumulator = 0;
    void (*callback)() = nullptr; // the match loop's timer callback
};

extern FRAMECLOCK frameclock;

// The match loop's timer calls.
void FRAMECLOCK_add(void (*f)());
void FRAMECLOCK_del(void (*f)());
uint32_t FRAMECLOCK_now();
// A frame was shown: for each 1/100 s that passes, the input script's keys
// due are played, then the host's tick (may be null) and the loop's callback
// run, as the timer interrupt would run them.
void FRAMECLOCK_frame(void (*tick)());

} // namespace kova
