/*
 * Turns shown frames, or real time once frames stall, into 10 ms ticks, which both paths run
 * through onetick. They share the global frameclock, and neither ticks until its fps is positive.
 */
#include "hosts/frameclock.h"

#include "platform/input.h"

namespace kova {

FRAMECLOCK frameclock;

namespace {

void onetick(void (*tick)())
{
    frameclock.ticks += 1;
    inputscript_advanceto(frameclock.ticks * 10);
    if (tick)
        tick();
    if (frameclock.callback)
        frameclock.callback();
}

} // namespace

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
    frameclock.frames += 1;
    frameclock.accumulator += 100;
    // The remainder carries over: at 60 fps, three frames give 1, 2 and 2 ticks.
    while (frameclock.accumulator >= frameclock.fps) {
        frameclock.accumulator -= frameclock.fps;
        onetick(tick);
    }
}

void FRAMECLOCK_wait(uint32_t now, void (*tick)())
{
    FRAMECLOCK& c = frameclock;
    // Only while the loop's timer is in place: outside a match the screens'
    // script keeps the real time.
    if (c.fps <= 0 || !c.callback || c.frames != c.waitframes) {
        c.waitframes = c.frames;
        c.waitat = now;
        return;
    }
    // Stops with waitat ten behind now, so a call 30 past it runs 20 ticks.
    while (now - c.waitat > FRAMECLOCK_STALL) {
        c.waitat += 1;
        c.waited += 1;
        onetick(tick);
    }
}

} // namespace kova
