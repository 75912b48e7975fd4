#include "platform/shutdown.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/serial.h"
#include "platform/soundcard.h"
#include "platform/threadjoin.h"
#include "platform/video.h"
#include "platform/videoframe.h"

namespace kova {

namespace {

// The signals that end a program by default and that a person or a
// supervisor sends to stop it: each takes the ordinary way out. (The crash
// signals are left to their default: nothing may be trusted after them.)
constexpr int endsignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

struct WATCHTHREAD {
    std::thread thread;
    ~WATCHTHREAD() { stop(); }
    void stop();
};

// What platform_guardexit set up. The exit hook, once registered, stays for
// the process (there is no taking it back); it does nothing harmful unguarded.
struct SHUTDOWN {
    std::atomic<bool> guarded{false};
    bool exithooked = false;
    std::thread::id mainthread;
    // The signal handler's note to the watcher: the signal's number; 0 ends
    // the watcher at the program's normal end.
    int signalpipe[2] = {-1, -1};
    struct sigaction before[std::size(endsignals)] = {}; // the signals' handling found
    std::timed_mutex stoplock;
    // The signal the program leaves by (0: none yet), and whether its way out
    // (or a quit's) has begun.
    std::atomic<int> leaving{0};
    std::atomic<bool> exiting{false};
    std::atomic<int> leavebound{PLATFORM_LEAVEBOUND * 1000};
    void (*leave)() = nullptr;
    std::atomic<void (*)()> forced[4] = {};
    WATCHTHREAD watcher; // last: stopped before the pipe goes
};
SHUTDOWN sd;

// Every thread but the signal watcher. The script feeds the devices, the card
// and the wires raise interrupts, the interrupts draw: each stops before
// what it feeds.
void stopmachine()
{
    inputscript_stop();
    soundcard_stop();
    serial_stoppump();
    platform_stopinterrupts();
    videosdl_stop();
}

// The next byte on the signal pipe: a signal, 0 for the watcher's end, -1
// when none came within the milliseconds given (-1: wait as long as it takes).
int nextsignal(int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (milliseconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                                                    std::chrono::steady_clock::now());
            pollfd p = {sd.signalpipe[0], POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&p, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return -1;
        }
        unsigned char sig = 0;
        const ssize_t n = read(sd.signalpipe[0], &sig, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n <= 0 ? 0 : sig;
    }
}

// Ends the program by the signal at once: its threads stopped, its window
// closed and the forced-end steps taken first (none of which may be done
// inside a signal handler).
void endnow(int sig)
{
    // An exit already under way ends the program; it waits for this thread,
    // so this thread must not wait for it.
    std::unique_lock<std::timed_mutex> lk(sd.stoplock, std::try_to_lock);
    if (!lk.owns_lock())
        return;
    stopmachine();
    for (auto& step : sd.forced)
        if (void (*f)() = step.load())
            f();
    std::fflush(stdout);
    std::fflush(stderr);
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig); // (a signal the process blocks: the same status)
}

// Waits for a signal and asks the main thread to leave by the program's
// ordinary way out; ends the program itself when that does not come in time.
void watchmain()
{
    const int sig = nextsignal(-1);
    if (sig <= 0)
        return;
    sd.leaving = sig;
    // The way out ends this thread (0 on the pipe). A signal sent again (a
    // supervisor signals the process and its group) changes nothing; without
    // the way out within the bound the program ends here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sd.leavebound.load());
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                                                std::chrono::steady_clock::now());
        const int next = left.count() > 0 ? nextsignal(int(left.count())) : -1;
        if (next == 0)
            return;
        if (next < 0)
            break;
    }
    endnow(sig);
}

void WATCHTHREAD::stop()
{
    if (!thread.joinable())
        return;
    if (thread.get_id() != std::this_thread::get_id()) {
        const unsigned char end = 0;
        while (write(sd.signalpipe[1], &end, 1) < 0 && errno == EINTR) { }
    }
    platform_jointhread(thread);
}

void onsignal(int sig)
{
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(sig);
    if (write(sd.signalpipe[1], &c, 1) < 0) { } // a full pipe: a signal is already on its way
    errno = saved;
}

void onexit(int status, void*)
{
    sd.exiting = true;
    if (!platform_onmainthread())
        platform_leavefromthread(status);
    platform_stopthreads();
    // Left by a signal: the way out is done, the signal ends the process.
    if (const int sig = sd.leaving.load()) {
        std::fflush(stdout);
        std::fflush(stderr);
        signal(sig, SIG_DFL);
        raise(sig);
        _exit(128 + sig);
    }
}

} // namespace

void platform_setsignalleave(void (*leave)()) { sd.leave = leave; }

void platform_setleavebound(int milliseconds)
{
    sd.leavebound = milliseconds < 0 ? PLATFORM_LEAVEBOUND * 1000 : milliseconds;
}

void platform_atforcedend(void (*step)())
{
    for (auto& slot : sd.forced) {
        void (*empty)() = nullptr;
        if (slot.load() == step || slot.compare_exchange_strong(empty, step))
            return;
    }
}

void platform_markexiting() { sd.exiting = true; }

void platform_signalpoint()
{
    const int sig = sd.leaving.load(std::memory_order_relaxed);
    if (!sig || !sd.guarded || std::this_thread::get_id() != sd.mainthread || !interruptsenabled())
        return;
    if (sd.exiting.exchange(true))
        return;
    if (sd.leave)
        sd.leave();
    std::exit(128 + sig);
}

int platform_onmainthread() { return !sd.guarded || std::this_thread::get_id() == sd.mainthread ? 1 : 0; }

void platform_stopthreads()
{
    // One at a time: the exit path and the signal watcher may meet here.
    std::lock_guard<std::timed_mutex> lk(sd.stoplock);
    stopmachine();
    sd.watcher.stop();
}

void platform_leavefromthread(int status)
{
    platform_leavingthread = std::this_thread::get_id();
    platform_dropflag();
    // Another way out already under way (a signal, the main program's exit)
    // lets this thread go and ends the program itself; should it not, the
    // status here ends it.
    if (sd.stoplock.try_lock_for(std::chrono::seconds(2))) {
        stopmachine();
        sd.watcher.stop();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void platform_guardexit()
{
    if (sd.guarded.exchange(true))
        return;
    sd.mainthread = std::this_thread::get_id();
    // The machine's signals are its own: the media library must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The owners of the threads exist before the exit hook is registered, so
    // they are still there when it runs.
    inputscript_pending();
    videosdl_isopen();
    if (!sd.exithooked)
        on_exit(onexit, nullptr);
    sd.exithooked = true;
    if (pipe2(sd.signalpipe, O_CLOEXEC) != 0)
        return;
    fcntl(sd.signalpipe[1], F_SETFL, O_NONBLOCK);
    sd.watcher.thread = std::thread(watchmain);
    struct sigaction sa = {};
    sa.sa_handler = onsignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(endsignals); i++)
        sigaction(endsignals[i], &sa, &sd.before[i]);
}

void shutdown_reset()
{
    // Unguarded again: the watcher ends, the signals go back to how they were
    // handled before, the pipe closes. The exit hook stays (see SHUTDOWN).
    if (!sd.guarded)
        return;
    {
        std::lock_guard<std::timed_mutex> lk(sd.stoplock);
        sd.watcher.stop();
    }
    if (sd.signalpipe[0] >= 0) {
        for (size_t i = 0; i < std::size(endsignals); i++)
            sigaction(endsignals[i], &sd.before[i], nullptr);
        close(sd.signalpipe[0]);
        close(sd.signalpipe[1]);
        sd.signalpipe[0] = sd.signalpipe[1] = -1;
    }
    sd.mainthread = {};
    sd.leaving = 0;
    sd.exiting = false;
    sd.leave = nullptr;
    sd.leavebound = PLATFORM_LEAVEBOUND * 1000;
    for (auto& step : sd.forced)
        step = nullptr;
    sd.guarded = false;
}

} // namespace kova
