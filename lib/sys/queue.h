// Interrupt-safe singly linked queues of caller-owned elements, optionally
// kept in ascending order of a priority the queue's callback computes.
#pragma once
#include <atomic>
#include <cstdint>

namespace kova {

// An element: any record whose first member is the link to the next element.
struct QELEM {
    QELEM* next;
};

using QPRIORITY = uintptr_t; // wide enough for the default: the element's address
using QPRIORITYFUNC = QPRIORITY (*)(QELEM* element, uintptr_t userdata);
using QTESTFUNC = int (*)(QELEM* element, uintptr_t testdata);

constexpr uint32_t QCHANGED = 1;

struct QUEUE {
    uint32_t count;
    std::atomic<uint32_t> flags; // bit 0: changed since qwalk started
    QELEM* head;
    QELEM* tail;
    QPRIORITYFUNC priority;
    uintptr_t userdata;
};

void qinit(QUEUE* q, QPRIORITYFUNC priority, uintptr_t userdata);
void qnull(QUEUE* q);
// Empties a queue and forgets its order, as a queue in static storage starts
// (module resets; the elements are left as they are).
void qforget(QUEUE* q);
QPRIORITY qaddress(QELEM* element, uintptr_t userdata);
void qpush(QUEUE* q, QELEM* element);
void qappend(QUEUE* q, QELEM* element);
QELEM* qpop(QUEUE* q);
QELEM* qpoptail(QUEUE* q);
void qinsertpriority(QUEUE* q, QELEM* element);
int qremove(QUEUE* q, QELEM* element);
uint32_t qcount(const QUEUE* q);
int32_t qposition(QUEUE* q, QELEM* element);
QPRIORITY qheadpriority(QUEUE* q);
QPRIORITY qheadvalue(QUEUE* q);
QELEM* qfind(QUEUE* q, QTESTFUNC test, uintptr_t testdata);
QELEM* qindex(QUEUE* q, uint32_t n);
QELEM* qfindpriority(QUEUE* q, QPRIORITY value);
QELEM* qfetch(QUEUE* q, QTESTFUNC test, uintptr_t testdata);
QELEM* qfetchindex(QUEUE* q, uint32_t n);
QELEM* qfetchnext(QUEUE* q, QELEM* element, uint32_t n);
QELEM* qfetchpriority(QUEUE* q, QPRIORITY value);
QELEM* qskip(QELEM* element, uint32_t n);
int32_t qwalk(QUEUE* q, QTESTFUNC callback, uintptr_t callbackdata);
int32_t qwalklocked(QUEUE* q, QTESTFUNC callback, uintptr_t callbackdata);

} // namespace kova
