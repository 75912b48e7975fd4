// The processor and the interrupt hardware of the PC, as the library sees them:
// the interrupt flag, the interrupt vectors, the port space of the interval
// timer and the interrupt controllers, and the delivery of hardware interrupts.
//
// The interrupt flag is one lock. _disable() takes it, _enable() gives it back.
// A hardware interrupt runs its handler with the lock held, so a handler is one
// piece against the main program's critical sections, as on a single processor.
// Interrupts are delivered either by the interrupt thread (real time, started by
// the programs) or by hand (platform_raise, used by tests), never both.
#pragma once
#include <cstdint>

namespace kova {

using INTHANDLER = void (*)();

// A protected-mode interrupt vector: handler and code selector. A zero
// selector stands for "nothing installed".
struct FARPTR {
    INTHANDLER offset;
    uint16_t selector;
};

constexpr uint16_t CODESELECTOR = 0x0008;

// Interrupt flag.
void _disable();
void _enable();
// 1 when interrupts are enabled for the calling thread (it does not hold the flag).
int interruptsenabled();
// Save the flag and disable; put a saved flag back (never simply enables).
int irqsave();
void irqrestore(int saved);
// Interrupts off for a scope: the flag as it was comes back at its end.
struct IRQMASK {
    int saved = irqsave();
    IRQMASK() = default;
    IRQMASK(const IRQMASK&) = delete;
    IRQMASK& operator=(const IRQMASK&) = delete;
    ~IRQMASK() { irqrestore(saved); }
};

// Vectors 0-255 (INT n). The BIOS stands behind INT 8 with its clock handler.
FARPTR platform_getvect(int vector);
void platform_setvect(int vector, FARPTR handler);

// Port space: 0x20/0x21 master interrupt controller, 0xA0/0xA1 slave,
// 0x40-0x43 interval timer. Other ports are routed to registered devices.
void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);
using PORTREAD = uint8_t (*)(uint16_t port);
using PORTWRITE = void (*)(uint16_t port, uint8_t value);
void platform_addports(uint16_t first, uint16_t last, PORTREAD rd, PORTWRITE wr);

// Interval timer channel 0: reload value (65,536 when 0 is programmed) and the
// resulting rate in Hz (1,193,180 / reload).
uint32_t platform_timerreload();
double platform_timerrate();

// A clock that runs faster than the machine's (KOVA_TIMERSPEED, read as the
// interrupt thread starts): the thread delivers the timer's interrupts SPEED
// times as often as the programmed rate asks, so that everything counted in
// them (the match's steps, its clocks, the menus' waits) passes that much
// sooner in wall time; the rate the program reads back stays the programmed
// one. 1 (the default) is real time; values are held to 1..MAX.
constexpr int32_t PLATFORM_MAXTIMERSPEED = 64;
void platform_settimerspeed(int32_t speed);
int32_t platform_timerspeed();

// The BIOS clock: ticks counted by the BIOS's own INT 8 handler.
uint32_t platform_biosclock();

// Hardware interrupt lines 0-15. A line is delivered only while unmasked at
// its controller; the handler runs with the interrupt flag held.
void platform_raise(int irq);
// End-of-interrupt count seen at the master controller (for tests).
uint32_t platform_eoicount();

// The interrupt thread: delivers IRQ0 at the timer's rate in real time (and
// other lines queued with platform_post). Timer interrupts that fall due while
// a handler runs are delivered nested the next time the handler enables
// interrupts, so the handler's re-entry rules decide what they do.
void platform_startinterrupts();
void platform_stopinterrupts();
int platform_interruptsrunning();
// The calling thread ends the program from wherever it is (inside a handler,
// in a masked section): it gives the interrupt flag back, so that the threads
// waiting for it can be stopped.
void platform_dropflag();
// Queue a line for the interrupt thread (devices such as the keyboard).
void platform_post(int irq);
// Deliver on the calling thread, now, every line still queued, so that a host
// on a clock of its own sees a device's input at the tick it came, not
// whenever the interrupt thread gets round to it.
void platform_deliverposted();

// Errors DOS passes its critical-error handler (INT 24h, in DI).
constexpr uint16_t PLATFORM_CRITWRITEPROTECT = 0x00;
constexpr uint16_t PLATFORM_CRITNOTREADY = 0x02;
constexpr uint16_t PLATFORM_CRITWRITEFAULT = 0x0A;
constexpr uint16_t PLATFORM_CRITREADFAULT = 0x0B;
constexpr uint16_t PLATFORM_CRITGENERALFAILURE = 0x0C;

// AL as a software-interrupt handler leaves it (the critical-error handler's
// action); the DOS services read it back after calling INT 24h.
extern uint8_t platform_al;
// DI as the INT 24h handler receives it: the error (0 write-protected disk,
// 2 drive not ready, 0Ah write fault, 0Bh read fault, 0Ch general failure).
extern uint16_t platform_di;
// DOS met a critical error (drive not ready, read fault): call the INT 24h
// handler with the error in DI and return its action (0 ignore, 1 retry,
// 2 terminate, 3 fail).
int platform_criticalerror(uint16_t error = PLATFORM_CRITNOTREADY);

// The processor's cycle counter.
uint64_t platform_cycles();
// The program is waiting (a spin loop): give the processor away briefly.
void platform_idle();
// The program waits for something an interrupt brings (a tick of the clock, a
// key): sleeps until the interrupt thread delivers its next interrupt, at most
// one display period (the monitor keeps scanning meanwhile). Returns at once
// with the interrupts driven by hand or the interrupt flag held (nothing could
// wake it), so tests and virtual clocks go on as before.
void platform_wait();

// Return the machine to its power-on state: vectors, controllers, timer, flag.
// Tests call it between cases; the interrupt thread must be stopped.
void platform_resetcpu();

} // namespace kova
