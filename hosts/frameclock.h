// The hosts' virtual clock: a 100 Hz timer that the frames shown move on by
// 1/fps s each, so that runs are reproducible however fast the machine is.
#pragma once
#include <cstdint>

namespace kova {

// Real 1/100 s without a frame after which a linked host's clock runs on.
constexpr uint32_t FRAMECLOCK_STALL = 10;

struct FRAMECLOCK {
    int32_t fps = 0; // frames a virtual second
    uint32_t ticks = 0;
    int32_t accumulator = 0;
    void (*callback)() = nullptr; // the match loop's timer callback
    uint32_t frames = 0; // frames shown
    // The waits: the frame count last seen and the real time it was seen
    // at, or of the last tick the wait ran.
    uint32_t waitframes = 0;
    uint32_t waitat = 0;
    uint32_t waited = 0; // ticks the waits ran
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
// Called from the program's waits (a system task) with the real time in
// 1/100 s. A linked machine's loop that waits outside its frames (a sync
// with the others) must go on sending its input as the timer interrupt
// would: another machine may need it to reach the same sync. Once no frame
// has been shown for FRAMECLOCK_STALL, the clock moves on a tick for each
// real one, as FRAMECLOCK_frame moves it. For linked hosts only: it puts
// the real time into the run.
void FRAMECLOCK_wait(uint32_t now, void (*tick)());

} // namespace kova
