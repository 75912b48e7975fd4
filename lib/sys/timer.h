// The 100 Hz timer: tick counters, the BIOS clock kept at its own rate, and
// eight callback slots run at interrupt time.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/cpu.h"

namespace kova {

extern std::atomic<uint32_t> ticks;
extern std::atomic<uint32_t> libticks;
extern std::atomic<uint32_t> biosticks;
extern uint32_t biostickacc;
extern uint32_t biostickadd;
extern uint32_t timerhz;
extern uint32_t timerperiod;
extern std::atomic<void (*)()> tmrsub[8];
extern void* timerstack;
extern int32_t timerstacksize;
extern FARPTR oldfunc;
extern int enabletimercycles;
extern uint64_t elapsedtimercycles;

void inittimer(uint32_t rate);
void restoretimer();
void addtimer(void (*function)());
void deltimer(void (*function)());
int timercount();
void disabletimer();
void enabletimer();

uint32_t gettick();
uint32_t tickcount(uint32_t t);
uint32_t elapsedticks();
void resettick();
void setticks(uint32_t n);
void waitticks();
int testticks();
int32_t timedwait(uint32_t n);

uint32_t getbiostick();
void setbiosticks(uint32_t n);
void waitbiosticks();
int testbiosticks();
void waitbios(uint32_t n);

// Forgets the timer (its callbacks, counts, rate and saved vector) as the
// program finds it at start-up; the interrupt machinery is the processor's reset.
void timerreset();

} // namespace kova
