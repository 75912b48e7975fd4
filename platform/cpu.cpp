#include "platform/cpu.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shutdown.h"
#include "platform/threadjoin.h"
#include "platform/video.h"

namespace kova {

namespace {

struct IRQTHREAD {
    std::thread thread;
    ~IRQTHREAD() { platform_stopinterrupts(); }
};

// The machine's processor side.
struct CPU {
    // The interrupt flag. Held by the main program between _disable and
    // _enable, and by the interrupt side for the whole of a handler.
    std::timed_mutex lock;
    std::array<FARPTR, 256> vectors{};
    // Interrupt controllers.
    std::atomic<uint8_t> picmask[2] = {0, 0};
    std::atomic<uint32_t> eoicount{0};
    // Interval timer, channel 0.
    std::atomic<uint32_t> pitreload{65536};
    // How many times faster than the programmed rate the interrupt thread
    // delivers the timer's interrupts (1: real time).
    std::atomic<int32_t> timerspeed{1};
    uint16_t pitlatch = 0;
    bool pithighnext = false;
    std::atomic<uint32_t> biosclock{0};
    struct PORTDEVICE {
        uint16_t first, last;
        PORTREAD rd;
        PORTWRITE wr;
    };
    std::vector<PORTDEVICE> devices;
    // Interrupt thread.
    std::atomic<bool> irqrunning{false};
    std::atomic<bool> irqstop{false};
    std::mutex postlock;
    std::condition_variable postcv;
    std::deque<int> posted;
    // When the next timer interrupt falls due (steady clock, nanoseconds).
    std::atomic<int64_t> timernext{0};
    // Interrupts delivered by the thread, for the program's waits to wake on.
    std::mutex waitlock;
    std::condition_variable waitcv;
    uint64_t delivered = 0; // under waitlock
    // Stopped and joined at the latest when the program's statics go: the
    // last member, it goes before the rest, which the thread uses.
    IRQTHREAD irqthread;
};
CPU cpu;

// Per thread: the nominal interrupt flag, and whether the thread is inside a
// hardware interrupt (then it keeps the lock across _enable, and _enable
// opens a window in which due interrupts nest).
thread_local bool t_if = true;
thread_local int t_inhandler = 0;
thread_local bool t_irqthread = false;
// Whether this thread holds the lock (so a reset can give back a lock an
// aborted handler left behind).
thread_local bool t_holds = false;

void takelock()
{
    cpu.lock.lock();
    t_holds = true;
}

void droplock()
{
    t_holds = false;
    cpu.lock.unlock();
}

int64_t nowns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t timerperiodns() { return int64_t(1e9 / platform_timerrate() / cpu.timerspeed.load()); }

void biosint8()
{
    cpu.biosclock.fetch_add(1, std::memory_order_relaxed);
    outp(0x20, 0x20);
}

void iretstub() { }

int vectorofirq(int irq) { return irq < 8 ? 8 + irq : 0x70 + irq - 8; }

bool masked(int irq) { return (cpu.picmask[irq >> 3].load() >> (irq & 7)) & 1; }

// Run one interrupt on the calling thread, which holds the lock.
void deliver(int irq)
{
    if (masked(irq))
        return;
    INTHANDLER h = cpu.vectors[vectorofirq(irq)].offset;
    // A handler that aborts (a test's failure) leaves by an exception: the
    // flag and the nesting count still come back.
    struct INHANDLER {
        bool savedif = t_if;
        INHANDLER()
        {
            t_if = false;
            ++t_inhandler;
        }
        ~INHANDLER()
        {
            --t_inhandler;
            t_if = savedif;
        }
    } in;
    if (h)
        h();
}

// Deliver every timer interrupt that has fallen due. Called by the interrupt
// thread with the lock held, and inside a handler whenever it enables
// interrupts, so interrupts that fall due during slow callbacks nest there.
void timercatchup()
{
    int64_t now = nowns();
    if (now - cpu.timernext.load() > 1000000000)
        cpu.timernext = now; // the machine stood still (debugger): do not replay it
    while (t_if || !t_inhandler) {
        int64_t due = cpu.timernext.load();
        if (now < due)
            break;
        cpu.timernext = due + timerperiodns();
        deliver(0);
        now = nowns();
    }
}

void delivernested()
{
    if (t_irqthread)
        timercatchup();
}

// The next line queued for delivery, or -1.
int takeposted()
{
    std::lock_guard<std::mutex> lk(cpu.postlock);
    if (cpu.posted.empty())
        return -1;
    const int irq = cpu.posted.front();
    cpu.posted.pop_front();
    return irq;
}

void irqthreadmain()
{
    t_irqthread = true;
    cpu.timernext = nowns() + timerperiodns();
    while (!cpu.irqstop) {
        {
            std::unique_lock<std::mutex> lk(cpu.postlock);
            auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(cpu.timernext.load()));
            cpu.postcv.wait_until(lk, until, [] { return cpu.irqstop.load() || !cpu.posted.empty(); });
        }
        // Wait for the interrupt flag; give up now and then to notice a stop.
        // (A deadline on the system clock: the lock then waits in
        // pthread_mutex_timedlock, which the thread sanitizers see.)
        bool got = false;
        while (!cpu.irqstop &&
               !(got = cpu.lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(5)))) { }
        if (cpu.irqstop) {
            // A stop that came just as the lock was taken: never leave holding it.
            if (got)
                cpu.lock.unlock();
            break;
        }
        t_holds = true;
        for (;;) {
            const int irq = takeposted();
            if (irq < 0)
                break;
            deliver(irq);
        }
        timercatchup();
        droplock();
        {
            std::lock_guard<std::mutex> lk(cpu.waitlock);
            cpu.delivered++;
        }
        cpu.waitcv.notify_all();
    }
}

} // namespace

void _disable()
{
    if (!t_if)
        return;
    if (t_inhandler) {
        delivernested();
        t_if = false;
        return;
    }
    takelock();
    t_if = false;
}

void _enable()
{
    if (t_if)
        return;
    t_if = true;
    if (t_inhandler) {
        delivernested();
        return;
    }
    droplock();
}

int interruptsenabled() { return t_if ? 1 : 0; }

int irqsave()
{
    int saved = t_if ? 1 : 0;
    _disable();
    return saved;
}

void irqrestore(int saved)
{
    if (saved)
        _enable();
}

// The interrupt side reads the table under the lock: so do these.
FARPTR platform_getvect(int vector)
{
    int saved = irqsave();
    FARPTR v = cpu.vectors[vector & 255];
    irqrestore(saved);
    return v;
}

void platform_setvect(int vector, FARPTR handler)
{
    int saved = irqsave();
    cpu.vectors[vector & 255] = handler;
    irqrestore(saved);
}

void outp(uint16_t port, uint8_t value)
{
    switch (port) {
    case 0x20:
    case 0xA0:
        if (value == 0x20)
            cpu.eoicount.fetch_add(1);
        return;
    case 0x21:
        cpu.picmask[0] = value;
        return;
    case 0xA1:
        cpu.picmask[1] = value;
        return;
    case 0x43:
        cpu.pithighnext = false;
        return;
    case 0x40:
        if (!cpu.pithighnext) {
            cpu.pitlatch = value;
            cpu.pithighnext = true;
        } else {
            cpu.pitlatch |= uint16_t(value) << 8;
            cpu.pithighnext = false;
            cpu.pitreload = cpu.pitlatch ? cpu.pitlatch : 65536;
        }
        return;
    default:
        for (auto& d : cpu.devices)
            if (port >= d.first && port <= d.last && d.wr) {
                d.wr(port, value);
                return;
            }
    }
}

uint8_t inp(uint16_t port)
{
    switch (port) {
    case 0x21:
        return cpu.picmask[0];
    case 0xA1:
        return cpu.picmask[1];
    default:
        for (auto& d : cpu.devices)
            if (port >= d.first && port <= d.last && d.rd)
                return d.rd(port);
        return 0xFF; // nothing on the bus
    }
}

void platform_addports(uint16_t first, uint16_t last, PORTREAD rd, PORTWRITE wr)
{
    cpu.devices.push_back({first, last, rd, wr});
}

uint64_t platform_cycles()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return uint64_t(nowns());
#endif
}

void platform_idle()
{
    platform_signalpoint(); // a signal's way out starts where the program waits
    video_idle(); // the monitor keeps scanning while the program waits
    if (cpu.irqrunning)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void platform_wait()
{
    platform_signalpoint();
    video_idle();
    if (!cpu.irqrunning || !t_if || t_inhandler)
        return;
    std::unique_lock<std::mutex> lk(cpu.waitlock);
    const uint64_t seen = cpu.delivered;
    cpu.waitcv.wait_for(lk, std::chrono::microseconds(1000000 / 70),
                        [&] { return cpu.delivered != seen || !cpu.irqrunning.load(); });
}

uint8_t platform_al = 0;
uint16_t platform_di = 0;

int platform_criticalerror(uint16_t error)
{
    platform_di = error;
    platform_al = 3; // DOS's own answer without a handler: fail the call
    if (INTHANDLER h = platform_getvect(0x24).offset)
        h();
    return platform_al;
}

uint32_t platform_timerreload() { return cpu.pitreload; }
double platform_timerrate() { return 1193180.0 / double(cpu.pitreload.load()); }
uint32_t platform_biosclock() { return cpu.biosclock; }
uint32_t platform_eoicount() { return cpu.eoicount; }

void platform_raise(int irq)
{
    if (irq < 0 || irq > 15)
        return;
    struct TAKEN {
        bool took = false;
        ~TAKEN()
        {
            if (took)
                droplock();
        }
    } taken;
    if (t_if && !t_inhandler) {
        takelock();
        taken.took = true;
    }
    deliver(irq);
}

void platform_post(int irq)
{
    if (irq < 0 || irq > 15)
        return;
    if (!cpu.irqrunning) {
        platform_raise(irq);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(cpu.postlock);
        cpu.posted.push_back(irq);
    }
    cpu.postcv.notify_one();
}

void platform_deliverposted()
{
    if (!cpu.irqrunning)
        return;
    // With the flag held no line is half delivered: the interrupt thread
    // takes lines off the queue only while it holds the flag.
    const int saved = irqsave();
    for (;;) {
        const int irq = takeposted();
        if (irq < 0)
            break;
        deliver(irq);
    }
    irqrestore(saved);
}

void platform_settimerspeed(int32_t speed) { cpu.timerspeed = std::clamp<int32_t>(speed, 1, PLATFORM_MAXTIMERSPEED); }

int32_t platform_timerspeed() { return cpu.timerspeed; }

void platform_startinterrupts()
{
    if (cpu.irqrunning)
        return;
    if (const char* v = std::getenv("KOVA_TIMERSPEED"); v && *v)
        platform_settimerspeed(std::atoi(v));
    cpu.irqstop = false;
    cpu.irqrunning = true;
    cpu.irqthread.thread = std::thread(irqthreadmain);
}

void platform_stopinterrupts()
{
    if (!cpu.irqrunning)
        return;
    cpu.irqstop = true;
    cpu.postcv.notify_one();
    // Stopped from inside a handler, the thread ends on its own.
    platform_jointhread(cpu.irqthread.thread);
    cpu.irqrunning = false;
}

int platform_interruptsrunning() { return cpu.irqrunning ? 1 : 0; }

void platform_dropflag()
{
    t_inhandler = 0;
    t_if = true;
    if (t_holds)
        droplock();
}

void platform_resetcpu()
{
    platform_stopinterrupts();
    // A handler or masked section left by a longjmp-like abort: the next
    // test starts with the flag free.
    t_inhandler = 0;
    t_if = true;
    if (t_holds)
        droplock();
    for (auto& v : cpu.vectors)
        v = {iretstub, CODESELECTOR};
    cpu.vectors[8] = {biosint8, CODESELECTOR};
    cpu.vectors[0x24] = {nullptr, 0};
    cpu.picmask[0] = 0;
    cpu.picmask[1] = 0;
    cpu.pitreload = 65536;
    cpu.timerspeed = 1;
    cpu.pithighnext = false;
    cpu.biosclock = 0;
    cpu.eoicount = 0;
    cpu.pitlatch = 0;
    cpu.devices.clear();
    cpu.timernext = 0;
    platform_al = 0;
    {
        std::lock_guard<std::mutex> lk(cpu.waitlock);
        cpu.delivered = 0;
    }
    std::lock_guard<std::mutex> lk(cpu.postlock);
    cpu.posted.clear();
}

namespace {
struct CPUPOWERON {
    CPUPOWERON() { platform_resetcpu(); }
} poweron;
} // namespace

} // namespace kova
