/*
 * Keeps a table of 16 functions and, when systemtask is called, runs those that are due, in one
 * pass for each new value of libticks. addsystemtask takes a free entry or renews the one its
 * function already has. A null function pointer marks an entry as free, so delsystemtask only
 * clears that.
 */
#include "lib/sys/systask.h"

#include <atomic>

#include "lib/sys/init.h"
#include "lib/sys/timer.h"

namespace kova {

SYSTASK systemtasksubs[16];
int32_t systemtaskdefault = 1;

namespace {
uint32_t lastrun = 0;
std::atomic<int> adding{0};
} // namespace

void addsystemtask(SYSTASKFUNC function, int32_t period, int32_t delay)
{
    // Calls in progress at once (a timer callback interrupting one) skip
    // each other's free entries.
    int n = adding.fetch_add(1);
    int chosen = -1;
    for (int i = 0; i < 16; i++)
        if (systemtasksubs[i].function == function)
            chosen = i;
    if (chosen < 0) {
        int skip = n;
        for (int i = 0; i < 16; i++) {
            if (systemtasksubs[i].function == nullptr) {
                if (skip == 0) {
                    chosen = i;
                    break;
                }
                skip--;
            }
        }
    }
    if (chosen < 0) {
        // Lowered before the abort, which may leave by an exception; left raised, the count would
        // make later calls pass over free entries.
        adding.fetch_sub(1);
        LIBFAIL("cmn\\systask", "addsystemtask - LIST FULL\n");
    }
    SYSTASK& t = systemtasksubs[chosen];
    t.period = period;
    t.due = libticks + uint32_t(delay);
    t.busy = 0;
    t.function = function;
    adding.fetch_sub(1);
}

void delsystemtask(SYSTASKFUNC function)
{
    for (auto& t : systemtasksubs) {
        if (t.function == function) {
            t.function = nullptr;
            return;
        }
    }
}

int32_t systemtask(int32_t argument)
{
    int32_t result = systemtaskdefault;
    uint32_t now = libticks;
    if (now == lastrun)
        return result;
    lastrun = now;
    for (auto& t : systemtasksubs) {
        // The signed difference stays right when the tick counter wraps: due 0xFFFFFFFE and now 3
        // give 5 ticks late.
        if (t.function && int32_t(now - t.due) >= 0 && t.busy == 0) {
            t.busy = 1;
            result |= t.function(argument, int32_t(now - t.due));
            // The task may have taken several ticks, so its period counts from its end.
            now = libticks;
            t.due = now + uint32_t(t.period);
            t.busy = 0;
        }
    }
    return result;
}

int32_t setsystemtaskdefault(int32_t value)
{
    int32_t old = systemtaskdefault;
    systemtaskdefault = value;
    return old;
}

void systaskreset()
{
    for (auto& t : systemtasksubs)
        t = SYSTASK{};
    systemtaskdefault = 1;
    lastrun = 0;
    adding = 0;
}

} // namespace kova
