/*
 * Runs the timer interrupt at a chosen rate, counts its ticks and calls up to eight callbacks,
 * while the handler found on vector 8 is still called at about its own rate. inittimer hooks the
 * vector and restoretimer puts it back; a nonzero oldfunc.selector marks the timer as installed.
 * The waiting functions poll counters that tmrint advances, so they end only while interrupts
 * arrive.
 */
#include "lib/sys/timer.h"

#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/systask.h"

namespace kova {

std::atomic<uint32_t> ticks{0};
std::atomic<uint32_t> libticks{0};
std::atomic<uint32_t> biosticks{0};
// Fraction of a BIOS tick in 1/65536ths; tmrint carries whole ticks out of it, leaving it below
// 65536.
uint32_t biostickacc = 0;
uint32_t biostickadd = 0;
uint32_t timerhz = 100;
uint32_t timerperiod = 0;
std::atomic<void (*)()> tmrsub[8];
void* timerstack = nullptr;
int32_t timerstacksize = 4096;
FARPTR oldfunc{nullptr, 0};
int enabletimercycles = 0;
uint64_t elapsedtimercycles = 0;

namespace {

std::atomic<int> reentry{0};
uint32_t tickset = 0;
uint32_t biostickset = 0;
uint32_t lastelapsed = 0;

// Interrupts are let in during the callbacks, so tmrint can nest here. Each slot is loaded once,
// so a deltimer between the test and the call cannot make the call go through null.
void calltimerfuncs()
{
    _enable();
    for (auto& slot : tmrsub)
        if (auto f = slot.load())
            f();
    _disable();
}

// The interrupt is acknowledged exactly once, by the old handler when it is due and by the port
// write otherwise. That comes before the callbacks, so that further ticks can arrive and be
// counted while they run.
void tmrint()
{
    uint64_t start = enabletimercycles ? platform_cycles() : 0;
    ticks.fetch_add(1);
    libticks.fetch_add(1);
    biostickacc += biostickadd;
    if (biostickacc >> 16) {
        biosticks.fetch_add(biostickacc >> 16);
        biostickacc &= 0xFFFF;
        if (oldfunc.offset)
            oldfunc.offset(); // the BIOS handler acknowledges the controller
    } else {
        outp(0x20, 0x20);
    }
    if (!reentry) {
        // Timer interrupts that arrive while the callbacks run only count.
        reentry = 1;
        calltimerfuncs();
        reentry = 0;
    }
    if (enabletimercycles)
        elapsedtimercycles += platform_cycles() - start;
}

} // namespace

// A later call only changes the rate: the stack, vector and exit routine are set up by the first.
// Interrupts 0 and 1 stay masked while the vector and the divisor change.
void inittimer(uint32_t rate)
{
    bool first = oldfunc.selector == 0;
    if (first)
        timerstack = reservememadr("TIMER STACK", timerstacksize, mb_default);
    outp(0x21, inp(0x21) | 3);
    if (first) {
        for (auto& slot : tmrsub)
            slot = nullptr;
        oldfunc = getvect(8);
        // Zero would read as not installed, and the next call would save tmrint as its own old
        // handler.
        if (oldfunc.selector == 0)
            oldfunc.selector = CODESELECTOR;
        setvect(8, tmrint, CODESELECTOR);
        addexit(restoretimer);
    }
    if (rate == 0)
        rate = 100;
    // A rate of 100 gives a period of 11931 and 100 Hz. A rate of 10 would need 119318, is held to
    // 65535, and timerhz becomes 18.
    timerperiod = 1193180 / rate;
    if (timerperiod == 0)
        timerperiod = 1;
    if (timerperiod > 65535)
        timerperiod = 65535;
    timerhz = 1193180 / timerperiod;
    biostickacc = 0;
    biostickadd = uint32_t((uint64_t(1193179) << 16) / (uint64_t(timerhz) << 16));
    // The low byte goes first, then the high one: 11931 is sent as 0x9B, 0x2E.
    outp(0x40, uint8_t(timerperiod & 0xFF));
    outp(0x40, uint8_t(timerperiod >> 8));
    outp(0x21, inp(0x21) & ~3);
}

void restoretimer()
{
    if (oldfunc.selector == 0)
        return;
    outp(0x21, inp(0x21) | 3);
    setvect(8, oldfunc.offset, oldfunc.selector);
    // A count of zero means 65536 to the timer chip, about 18.2 Hz.
    outp(0x40, 0);
    outp(0x40, 0);
    oldfunc = {nullptr, 0};
    outp(0x21, inp(0x21) & ~3);
    if (timerstack) {
        purgememadr(timerstack);
        timerstack = nullptr;
    }
}

// The same function may take several slots and is then called once for each; deltimer frees one of
// them at a time.
void addtimer(void (*function)())
{
    for (auto& slot : tmrsub) {
        if (slot.load() == nullptr) {
            slot = function;
            return;
        }
    }
    LIBFAIL("cmn\\inittmr", "addtimer - LIST FULL.  MAX %d ENTRIES\n", 8);
}

void deltimer(void (*function)())
{
    for (auto& slot : tmrsub) {
        if (slot.load() == function) {
            slot = nullptr;
            return;
        }
    }
}

int timercount()
{
    int n = 0;
    for (auto& slot : tmrsub)
        n += slot.load() != nullptr;
    return n;
}

void disabletimer() { outp(0x21, inp(0x21) | 3); }
void enabletimer() { outp(0x21, inp(0x21) & ~3); }

uint32_t gettick() { return ticks; }
uint32_t tickcount(uint32_t t) { return ticks - t; }

uint32_t elapsedticks()
{
    uint32_t now = ticks;
    uint32_t d = now - lastelapsed;
    lastelapsed = now;
    return d;
}

void resettick() { ticks = 0; }
void setticks(uint32_t n) { tickset = ticks + n; }

void waitticks()
{
    // The signed difference keeps the wait right when the counter wraps, for waits below 2^31
    // ticks.
    while (int32_t(ticks - tickset) < 0)
        platform_idle();
}

int testticks() { return ticks >= tickset ? 1 : 0; }

// The system tasks run at least once, even for n = 0, and the result is that of the last call.
int32_t timedwait(uint32_t n)
{
    uint32_t end = ticks + n;
    int32_t result;
    do {
        result = systemtask(0);
        platform_idle();
    } while (int32_t(ticks - end) < 0);
    return result;
}

uint32_t getbiostick() { return biosticks; }
void setbiosticks(uint32_t n) { biostickset = biosticks + n; }

void waitbiosticks()
{
    while (int32_t(biosticks - biostickset) < 0)
        platform_idle();
}

int testbiosticks() { return biosticks >= biostickset ? 1 : 0; }

void waitbios(uint32_t n)
{
    setbiosticks(n);
    waitbiosticks();
}

void timerreset()
{
    ticks = 0;
    libticks = 0;
    biosticks = 0;
    biostickacc = biostickadd = 0;
    timerhz = 100;
    timerperiod = 0;
    for (auto& slot : tmrsub)
        slot = nullptr;
    timerstack = nullptr;
    timerstacksize = 4096;
    oldfunc = {nullptr, 0};
    enabletimercycles = 0;
    elapsedtimercycles = 0;
    reentry = 0;
    tickset = biostickset = lastelapsed = 0;
}

} // namespace kova
