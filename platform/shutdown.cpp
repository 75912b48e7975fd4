#include "platform/shutdown.h"

#include <SDL.h>
#include <fcntl.h>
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

constexpr int endsignals[] = {SIGTERM, SIGINT, SIGHUP};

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

// Waits for a signal and ends the program by it, its threads stopped and its
// window closed first (none of which may be done inside a signal handler).
void watchmain()
{
    for (;;) {
        unsigned char sig = 0;
        const ssize_t n = read(sd.signalpipe[0], &sig, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || sig == 0)
            return;
        // An exit already under way ends the program; it waits for this
        // thread, so this thread must not wait for it.
        std::unique_lock<std::timed_mutex> lk(sd.stoplock, std::try_to_lock);
        if (!lk.owns_lock())
            return;
        stopmachine();
        std::fflush(stdout);
        std::fflush(stderr);
        signal(sig, SIG_DFL);
        raise(sig);
        _exit(128 + sig); // (a signal the process blocks: the same status)
    }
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
    if (!platform_onmainthread())
        platform_leavefromthread(status);
    platform_stopthreads();
}

} // namespace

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
    sd.guarded = false;
}

} // namespace kova
