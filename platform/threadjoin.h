// Ending a thread of the machine: joined, unless that thread is ending the
// program from inside (it cannot join itself, and it waits for whoever stops
// the threads), when it is let go instead. A thread is never left joinable
// for its destructor.
#pragma once
#include <atomic>
#include <thread>

namespace kova {

// A thread of the machine that is ending the program from inside (it called
// std::exit): whoever stops the threads lets it go rather than wait for it.
inline std::atomic<std::thread::id> platform_leavingthread{};

inline void platform_jointhread(std::thread& t)
{
    if (!t.joinable())
        return;
    if (t.get_id() == std::this_thread::get_id() || t.get_id() == platform_leavingthread.load())
        t.detach();
    else
        t.join();
}

} // namespace kova
