/*
 * Exercises the queue calls on six items whose values, 0 to 50 in steps of ten, serve as
 * priorities. The fixture starts every test with an empty queue ordered by value, and the items
 * belong to the fixture, so they outlive their time in the queue. Results are checked by address
 * as well as by value, and a consistency check compares count and tail with what a walk from the
 * head finds.
 */
#include "lib/sys/queue.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lib/sys/testabort.h"

namespace kova {

namespace {

struct ITEM {
    // Must stay the first member: the helpers cast a QELEM pointer straight back to ITEM.
    QELEM link;
    uint32_t value;
};

QPRIORITY byvalue(QELEM* e, uintptr_t) { return reinterpret_cast<ITEM*>(e)->value; }

std::vector<uint32_t> values(QUEUE& q)
{
    std::vector<uint32_t> v;
    for (QELEM* e = q.head; e; e = e->next)
        v.push_back(reinterpret_cast<ITEM*>(e)->value);
    return v;
}

struct QueueTest : ::testing::Test {
    QUEUE q;
    std::array<ITEM, 6> items{};
    void SetUp() override
    {
        libtestinit();
        qinit(&q, byvalue, 0);
        for (size_t i = 0; i < items.size(); i++)
            items[i].value = uint32_t(i * 10);
    }
    QELEM* el(int i) { return &items[i].link; }
    // Invariants every operation keeps.
    void checkconsistent()
    {
        uint32_t n = 0;
        QELEM* last = nullptr;
        for (QELEM* e = q.head; e; e = e->next) {
            n++;
            last = e;
        }
        EXPECT_EQ(n, q.count);
        EXPECT_EQ(last, q.tail);
    }
};

TEST_F(QueueTest, PushAppendPopKeepOrderAndInvariants)
{
    qappend(&q, el(1));
    qappend(&q, el(2));
    qpush(&q, el(0));
    // Null elements are ignored, so the count checked below stays at three.
    qappend(&q, nullptr);
    qpush(&q, nullptr);
    EXPECT_EQ(values(q), (std::vector<uint32_t>{0, 10, 20}));
    checkconsistent();
    EXPECT_EQ(qpoptail(&q), el(2));
    EXPECT_EQ(el(2)->next, nullptr);
    EXPECT_EQ(qpop(&q), el(0));
    EXPECT_EQ(el(0)->next, nullptr);
    checkconsistent();
    EXPECT_EQ(qpop(&q), el(1));
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr);
    EXPECT_EQ(q.count, 0u);
}

TEST_F(QueueTest, PopOnEmptySetsChangedBit)
{
    q.flags = 0;
    EXPECT_EQ(qpop(&q), nullptr);
    EXPECT_EQ(q.flags & QCHANGED, QCHANGED);
    q.flags = 0;
    EXPECT_EQ(qpoptail(&q), nullptr);
    EXPECT_EQ(q.flags & QCHANGED, QCHANGED);
}

TEST_F(QueueTest, PriorityInsertOrdersAscendingNewestFirstAmongEquals)
{
    items[0].value = 5;
    items[1].value = 5;
    items[2].value = 5;
    items[3].value = 1;
    items[4].value = 9;
    // The list grows as 0; 0 4; 1 0 4; 3 1 0 4; 3 2 1 0 4. Each of the equal fives goes in front
    // of the earlier ones.
    for (int i : {0, 4, 1, 3, 2})
        qinsertpriority(&q, el(i));
    std::vector<QELEM*> order;
    for (QELEM* e = q.head; e; e = e->next)
        order.push_back(e);
    EXPECT_EQ(order, (std::vector<QELEM*>{el(3), el(2), el(1), el(0), el(4)}));
    checkconsistent();
    EXPECT_EQ(qheadpriority(&q), 1u);
    EXPECT_EQ(qheadvalue(&q), 1u);
}

TEST_F(QueueTest, DefaultPriorityIsTheAddress)
{
    QUEUE a;
    qinit(&a, nullptr, 0);
    // Items of one array have rising addresses, so the order by address is the order by index.
    for (int i : {3, 0, 5, 1})
        qinsertpriority(&a, el(i));
    EXPECT_EQ(qindex(&a, 0), el(0));
    EXPECT_EQ(qindex(&a, 1), el(1));
    EXPECT_EQ(qindex(&a, 2), el(3));
    EXPECT_EQ(qindex(&a, 3), el(5));
}

TEST_F(QueueTest, EmptyHeadValues)
{
    EXPECT_EQ(qheadpriority(&q), ~QPRIORITY(0));
    EXPECT_EQ(qheadvalue(&q), 0u);
}

TEST_F(QueueTest, RemoveAndPosition)
{
    for (int i = 0; i < 4; i++)
        qinsertpriority(&q, el(i)); // values 0, 10, 20, 30
    EXPECT_EQ(qposition(&q, el(2)), 2);
    EXPECT_EQ(qposition(&q, el(5)), -1); // value 50: walk ends at the tail
    items[5].value = 5; // would sit between 0 and 10: search stops early
    EXPECT_EQ(qposition(&q, el(5)), -1);
    items[5].link.next = el(0);
    EXPECT_EQ(qremove(&q, el(5)), 0);
    EXPECT_EQ(items[5].link.next, el(0)); // untouched when not in the queue
    EXPECT_EQ(qremove(&q, el(3)), 1); // the tail
    // Removing the last element must move the tail back to its predecessor, or a later append
    // would link onto the removed one.
    EXPECT_EQ(q.tail, el(2));
    EXPECT_EQ(qremove(&q, nullptr), 0);
    checkconsistent();
}

TEST_F(QueueTest, FindIndexAndFetchFamilies)
{
    // Appended in rising order, which the priority searches below depend on.
    for (int i = 0; i < 5; i++)
        qappend(&q, el(i));
    // The unary plus turns the lambda into the plain function pointer that QTESTFUNC is.
    auto is20 = +[](QELEM* e, uintptr_t d) { return int(reinterpret_cast<ITEM*>(e)->value == d); };
    EXPECT_EQ(qfind(&q, is20, 20), el(2));
    EXPECT_EQ(qfind(&q, nullptr, 20), nullptr);
    EXPECT_EQ(qcount(&q), 5u);
    EXPECT_EQ(qindex(&q, 5), nullptr);
    EXPECT_EQ(qfetchindex(&q, 7), nullptr);
    EXPECT_EQ(qcount(&q), 5u);
    EXPECT_EQ(qfindpriority(&q, 15), nullptr); // between two values
    EXPECT_EQ(qfindpriority(&q, 30), el(3));
    // Counting starts at the successor: 0 would be item 1, so 1 is item 2.
    EXPECT_EQ(qskip(el(0), 1), el(2));
    // The fetches shrink the list step by step: 0 1 3 4, then 0 3 4, then 0 3, then 0. Index 1
    // therefore means item 3 by the last one.
    EXPECT_EQ(qfetch(&q, is20, 20), el(2));
    EXPECT_EQ(qfetchnext(&q, el(0), 0), el(1));
    EXPECT_EQ(qfetchpriority(&q, 40), el(4));
    EXPECT_EQ(qfetchindex(&q, 1), el(3));
    EXPECT_EQ(values(q), (std::vector<uint32_t>{0}));
    checkconsistent();
}

TEST_F(QueueTest, WalkCountsStopsAndReportsChanges)
{
    auto ok = +[](QELEM*, uintptr_t calls) {
        ++*reinterpret_cast<int*>(calls);
        return 1;
    };
    int calls = 0;
    EXPECT_EQ(qwalk(&q, ok, uintptr_t(&calls)), -1);
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 3; i++)
        qappend(&q, el(i));
    // The appends left the changed bit set, yet the walk is complete, because qwalk clears the bit
    // before it starts.
    EXPECT_EQ(qwalk(&q, ok, uintptr_t(&calls)), -1);
    EXPECT_EQ(calls, 3);

    calls = 0;
    auto stopsecond = +[](QELEM* e, uintptr_t calls) {
        ++*reinterpret_cast<int*>(calls);
        return int(reinterpret_cast<ITEM*>(e)->value != 10);
    };
    // The count includes the element whose callback asked to stop.
    EXPECT_EQ(qwalk(&q, stopsecond, uintptr_t(&calls)), 2);
    EXPECT_EQ(calls, 2);

    // A callback that removes its own element ends the walk after it.
    static QUEUE* walked;
    // A lambda without captures can still reach a static, which is how the callback learns its
    // queue.
    walked = &q;
    auto removeself = +[](QELEM* e, uintptr_t) { return qremove(walked, e); };
    // qremove returns 1, so it is the changed bit and not the callback's result that ends this
    // walk.
    EXPECT_EQ(qwalk(&q, removeself, 0), 1);
    EXPECT_EQ(qcount(&q), 2u);
    EXPECT_EQ(qwalklocked(&q, ok, uintptr_t(&calls)), -1);
}

TEST_F(QueueTest, WalkKeepsAChangeMadeBeforeIt)
{
    qappend(&q, el(0)); // sets the changed bit
    auto ok = +[](QELEM*, uintptr_t) { return 1; };
    EXPECT_EQ(qwalk(&q, ok, 0), -1);
    EXPECT_EQ(q.flags & QCHANGED, QCHANGED); // put back for an outer walker
}

TEST_F(QueueTest, OperationsRestoreTheCallersInterruptFlag)
{
    qappend(&q, el(0));
    EXPECT_EQ(interruptsenabled(), 1);
    _disable();
    // The flag saved on entry was off, so putting it back must not enable interrupts.
    qpop(&q); // inside masked code: stays masked
    EXPECT_EQ(interruptsenabled(), 0);
    _enable();
}

TEST_F(QueueTest, InconsistentQueueAbortsOnFetch)
{
    // An element outside the queue whose link points at another outsider: the
    // fetch finds the successor but cannot unlink it.
    qappend(&q, el(0));
    items[4].link.next = el(5);
    EXPECT_LIBABORT(qfetchnext(&q, el(4), 0), "qfetchnext - FOUND ELEMENT THAT COULD NOT BE REMOVED!");
    // The failure struck while qfetchnext held interrupts masked, and they must be enabled again
    // afterwards.
    EXPECT_EQ(interruptsenabled(), 1);
    EXPECT_EQ(qcount(&q), 1u);
}

} // namespace

} // namespace kova
