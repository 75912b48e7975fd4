/*
 * Keeps caller-owned elements in a singly linked list with a head, a tail and a count, and masks
 * interrupts while links change so that interrupt code can share a queue. Removals go through
 * unlink, and the fetch calls pair a search with it under one mask. Operations that alter the list
 * set QCHANGED, which qwalk watches in order to stop when the list moves under it. Searches by
 * priority rely on ascending order, so they suit queues filled through qinsertpriority or appended
 * in that order.
 */
#include "lib/sys/queue.h"

#include "lib/sys/init.h"
#include "platform/cpu.h"

namespace kova {

namespace {

// Masks interrupts for a scope and puts the caller's flag back afterwards.
struct MASKED {
    // Restoring the saved flag instead of enabling interrupts lets these scopes nest: an inner one
    // leaves an outer one masked.
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

void changed(QUEUE* q) { q->flags.fetch_or(QCHANGED); }

QPRIORITY valueof(QUEUE* q, QELEM* e) { return q->priority(e, q->userdata); }

// Unlink an element; 1 when it was in the queue. Called masked.
int unlink(QUEUE* q, QELEM* e)
{
    if (!q->head || !e)
        return 0;
    if (q->head == e) {
        q->head = e->next;
        if (!q->head)
            q->tail = nullptr;
    } else {
        QELEM* p = q->head;
        // Ends at the predecessor of e or at the tail. Finding it takes a walk from the head, so
        // qpoptail costs time in proportion to the length.
        while (p->next && p->next != e)
            p = p->next;
        if (p->next != e)
            return 0;
        p->next = e->next;
        if (q->tail == e)
            q->tail = p;
    }
    q->count--;
    // A removed element keeps no link into the queue; one that was not found keeps its link
    // untouched.
    e->next = nullptr;
    changed(q);
    return 1;
}

QELEM* nth(QELEM* e, uint32_t n)
{
    // With n 0 this is e itself; running off the end gives null.
    while (e && n--)
        e = e->next;
    return e;
}

QELEM* findfirst(QUEUE* q, QTESTFUNC test, uintptr_t testdata)
{
    if (!test)
        return nullptr;
    for (QELEM* e = q->head; e; e = e->next)
        if (test(e, testdata))
            return e;
    return nullptr;
}

// Stops at the first priority not below the value. Among 0, 10, 20 a search for 15 ends at 20 and
// returns null.
QELEM* findpriority(QUEUE* q, QPRIORITY value)
{
    for (QELEM* e = q->head; e; e = e->next) {
        QPRIORITY v = valueof(q, e);
        if (v >= value)
            return v == value ? e : nullptr;
    }
    return nullptr;
}

// Completes a fetch: a null e just means nothing matched. Failure to unlink means e was reached
// but is not in this queue, as when qfetchnext is given an element from outside it.
QELEM* fetched(QUEUE* q, QELEM* e, const char* message)
{
    if (e && !unlink(q, e)) {
        LIBFAIL("cmn\\queue", message);
        return nullptr;
    }
    return e;
}

} // namespace

QPRIORITY qaddress(QELEM* element, uintptr_t) { return reinterpret_cast<QPRIORITY>(element); }

void qinit(QUEUE* q, QPRIORITYFUNC priority, uintptr_t userdata)
{
    q->count = 0;
    q->flags = 0;
    q->head = nullptr;
    q->tail = nullptr;
    q->priority = priority ? priority : qaddress;
    q->userdata = userdata;
}

void qnull(QUEUE*) { }

void qforget(QUEUE* q)
{
    q->count = 0;
    q->flags = 0;
    q->head = nullptr;
    q->tail = nullptr;
    // With no priority function left, qinit must run again before qinsertpriority or qposition is
    // used.
    q->priority = nullptr;
    q->userdata = 0;
}

// The element must not be in a queue already, since its only link is overwritten.
void qpush(QUEUE* q, QELEM* element)
{
    if (!element)
        return;
    MASKED m;
    element->next = q->head;
    q->head = element;
    if (!q->tail)
        q->tail = element;
    q->count++;
    changed(q);
}

void qappend(QUEUE* q, QELEM* element)
{
    if (!element)
        return;
    MASKED m;
    element->next = nullptr;
    if (q->tail)
        q->tail->next = element;
    else
        q->head = element;
    q->tail = element;
    q->count++;
    changed(q);
}

QELEM* qpop(QUEUE* q)
{
    MASKED m;
    QELEM* e = q->head;
    if (e)
        unlink(q, e);
    // Set even when the queue was empty, so a pop that finds nothing also ends a walk in progress.
    changed(q);
    return e;
}

QELEM* qpoptail(QUEUE* q)
{
    MASKED m;
    QELEM* e = q->tail;
    if (e)
        unlink(q, e);
    changed(q);
    return e;
}

void qinsertpriority(QUEUE* q, QELEM* element)
{
    if (!element)
        return;
    MASKED m;
    QPRIORITY v = valueof(q, element);
    QELEM* prev = nullptr;
    QELEM* e = q->head;
    // The strict comparison puts a new element ahead of those with equal priority.
    while (e && valueof(q, e) < v) {
        prev = e;
        e = e->next;
    }
    element->next = e;
    if (prev)
        prev->next = element;
    else
        q->head = element;
    if (!e)
        q->tail = element;
    q->count++;
    changed(q);
}

int qremove(QUEUE* q, QELEM* element)
{
    if (!element)
        return 0;
    MASKED m;
    return unlink(q, element);
}

uint32_t qcount(const QUEUE* q) { return q->count; }

// Counts from 0 and gives up with -1 at the first priority above the element's own, so it needs an
// ordered queue.
int32_t qposition(QUEUE* q, QELEM* element)
{
    MASKED m;
    if (!element)
        return -1;
    QPRIORITY own = valueof(q, element);
    int32_t pos = 0;
    for (QELEM* e = q->head; e; e = e->next, pos++) {
        if (e == element)
            return pos;
        if (valueof(q, e) > own)
            return -1;
    }
    return -1;
}

// Empty gives the largest possible value, which compares as no earlier than a real priority;
// qheadvalue gives 0 instead.
QPRIORITY qheadpriority(QUEUE* q)
{
    MASKED m;
    return q->head ? valueof(q, q->head) : ~QPRIORITY(0);
}

QPRIORITY qheadvalue(QUEUE* q)
{
    MASKED m;
    return q->head ? valueof(q, q->head) : 0;
}

QELEM* qfind(QUEUE* q, QTESTFUNC test, uintptr_t testdata)
{
    MASKED m;
    return findfirst(q, test, testdata);
}

QELEM* qindex(QUEUE* q, uint32_t n)
{
    MASKED m;
    return nth(q->head, n);
}

QELEM* qfindpriority(QUEUE* q, QPRIORITY value)
{
    MASKED m;
    return findpriority(q, value);
}

QELEM* qfetch(QUEUE* q, QTESTFUNC test, uintptr_t testdata)
{
    MASKED m;
    return fetched(q, findfirst(q, test, testdata), "qfetch - FOUND ELEMENT THAT COULD NOT BE REMOVED!");
}

QELEM* qfetchindex(QUEUE* q, uint32_t n)
{
    MASKED m;
    return fetched(q, nth(q->head, n), "qfetchindex - FOUND ELEMENT THAT COULD NOT BE REMOVED!");
}

QELEM* qfetchnext(QUEUE* q, QELEM* element, uint32_t n)
{
    MASKED m;
    QELEM* e = element ? nth(element->next, n) : nullptr;
    return fetched(q, e, "qfetchnext - FOUND ELEMENT THAT COULD NOT BE REMOVED!");
}

QELEM* qfetchpriority(QUEUE* q, QPRIORITY value)
{
    MASKED m;
    return fetched(q, findpriority(q, value), "qfetchpriority - FOUND ELEMENT THAT COULD NOT BE REMOVED!");
}

QELEM* qskip(QELEM* element, uint32_t n) { return element ? nth(element->next, n) : nullptr; }

// Returns -1 after a complete walk, or the number of callbacks made when one returned 0 or the
// queue changed. Callbacks run with the caller's interrupt state, not masked by this function.
int32_t qwalk(QUEUE* q, QTESTFUNC callback, uintptr_t callbackdata)
{
    uint32_t remembered;
    QELEM* e;
    {
        MASKED m;
        // Clears the bit so that only changes from now on stop the walk. The old bit is put back
        // at the end, so an outer walk interrupted by this one still sees its change.
        remembered = q->flags.fetch_and(~QCHANGED) & QCHANGED;
        e = q->head;
    }
    int32_t count = 0;
    while (e && !(q->flags.load() & QCHANGED)) {
        if (callback(e, callbackdata) == 0)
            changed(q);
        count++;
        // The successor is read after the callback, which may have removed it.
        MASKED m;
        e = e->next;
    }
    MASKED m;
    int32_t result = (q->flags.load() & QCHANGED) ? count : -1;
    q->flags.fetch_or(remembered);
    return result;
}

int32_t qwalklocked(QUEUE* q, QTESTFUNC callback, uintptr_t callbackdata)
{
    MASKED m;
    return qwalk(q, callback, callbackdata);
}

} // namespace kova
