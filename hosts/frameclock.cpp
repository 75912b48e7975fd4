#include "hosts/frameclock.h"

#include "platform/input.h"

namespace kova {

FRAMECLOCK frameclock;

void FRAMECLOCK_add(void (*f)()) { frameclock.callback = f; }

void FRAMECLOCK_del(void (*f)())
{
    if (frameclock.callback == f)
        frameclock.callback = nullptr;
}

uint32_t FRAMECLOCK_now() { return frameclock.ticks; }

void FRAMECLOCK_frame(void (*tick)())
{
    if (frameclock.fps <= 0)
        return;
    frameclock.accumulator += 100;
    while (frameclock.accumulator >= frameclock.fps) {
        frameclock.accumulator -= frameclock.fps;
        frameclock.ticks += 1;
        inputscript_advanceto(frameclock.ticks * 10);
        if (tick)
            tick();
        if (frameclock.callback)
            frameclock.callback();
    }
}

} // namespace kova
