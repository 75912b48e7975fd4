/*
 * Checks the task table with libticks moved by hand, so that every due time and lateness is exact.
 * recordtask notes each call in calls and returns a bit of its own, which shows up in the result
 * of systemtask. Each test starts with an empty table at tick 1000, already serviced, and so must
 * call advance before a task can run.
 */
#include "lib/sys/systask.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"

namespace kova {

namespace {

struct CALL {
    int32_t argument, late;
    uint32_t at;
};
std::vector<CALL> calls;

int32_t recordtask(int32_t argument, int32_t late)
{
    calls.push_back({argument, late, libticks.load()});
    return 0x10;
}

struct SysTaskTest : ::testing::Test {
    void SetUp() override
    {
        libtestinit();
        for (auto& t : systemtasksubs)
            t = {};
        setsystemtaskdefault(1);
        calls.clear();
        libticks = 1000;
        systemtask(0); // consume tick 1000
    }
    void advance(uint32_t n) { libticks += n; }
};

TEST_F(SysTaskTest, RunsAtMostOncePerTick)
{
    addsystemtask(recordtask, 0, 0);
    advance(1);
    // The default 1 and the task's 0x10 are joined by OR.
    EXPECT_EQ(systemtask(7), 0x11);
    EXPECT_EQ(systemtask(7), 1); // same tick: only the default
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, 7);
}

TEST_F(SysTaskTest, PeriodAndLateness)
{
    addsystemtask(recordtask, 5, 0);
    advance(1);
    systemtask(0); // due at registration: runs, next due 5 later
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].late, 1);
    // The task ran at tick 1001, so it is due at 1006; these four calls reach only 1005.
    for (int i = 0; i < 4; i++) {
        advance(1);
        systemtask(0);
    }
    EXPECT_EQ(calls.size(), 1u);
    advance(1);
    systemtask(0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].late, 0);
    // Not serviced for 12 ticks: one call, 7 late, next due 5 after it.
    advance(12);
    // The call at 1006 set the next due tick to 1011, and 1018 is now 7 late. Counted from 1018,
    // the next is 1023: nothing at 1022, a call one tick later.
    systemtask(0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].late, 7);
    advance(4);
    systemtask(0);
    EXPECT_EQ(calls.size(), 3u);
    advance(1);
    systemtask(0);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(SysTaskTest, DelayAndReRegistration)
{
    addsystemtask(recordtask, 0, 3);
    addsystemtask(recordtask, 0, 3); // same function: same entry
    int used = 0;
    for (auto& t : systemtasksubs)
        used += t.function != nullptr;
    EXPECT_EQ(used, 1);
    advance(2);
    systemtask(0);
    EXPECT_TRUE(calls.empty());
    advance(1);
    systemtask(0);
    EXPECT_EQ(calls.size(), 1u);
    delsystemtask(recordtask);
    delsystemtask(recordtask); // absent: nothing
    advance(1);
    systemtask(0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SysTaskTest, DefaultResultAndFullTable)
{
    EXPECT_EQ(setsystemtaskdefault(0), 1);
    advance(1);
    EXPECT_EQ(systemtask(0), 0);
    for (int i = 0; i < 16; i++)
        systemtasksubs[i].function = recordtask; // fill every entry
    // One free entry lets the first add succeed and the second find the table full. The two
    // functions must differ, as the same one again would just reuse its entry.
    systemtasksubs[15].function = nullptr;
    addsystemtask(
        +[](int32_t, int32_t) { return int32_t(0); }, 0, 0);
    EXPECT_LIBABORT(addsystemtask(
                        +[](int32_t, int32_t) { return int32_t(1); }, 0, 0),
                    "addsystemtask - LIST FULL\n");
}

TEST_F(SysTaskTest, BusyTaskIsNotReentered)
{
    // Static, because a lambda that becomes a plain function pointer cannot capture locals.
    static int depth = 0, maxdepth = 0;
    auto nested = +[](int32_t, int32_t) {
        depth++;
        maxdepth = std::max(maxdepth, depth);
        libticks += 1; // a wait loop inside the task sees a new tick...
        // The tick has moved on, so the once-per-tick check lets this call through and only the
        // busy mark keeps the task from running inside itself.
        systemtask(0); // ...and services the tasks again
        depth--;
        return int32_t(0);
    };
    addsystemtask(nested, 0, 0);
    advance(1);
    systemtask(0);
    EXPECT_EQ(maxdepth, 1);
}

} // namespace

} // namespace kova
