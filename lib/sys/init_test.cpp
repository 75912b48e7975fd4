/*
 * Checks the fatal-error path, the exit list, the critical-error vector and the default start-up.
 * The fixture empties the exit list around each of its tests, because the list belongs to the
 * process and would carry functions from one test into the next. Aborts in fixture tests go
 * through EXPECT_LIBABORT, which checks the message and lets the test go on. The death tests use
 * the real dsiexit in a child process and judge its exit status.
 */
#include "lib/sys/init.h"

#include <gtest/gtest.h>

#include "lib/gfx/display.h"
#include "lib/gfx/project.h"
#include "lib/gfx/window.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"

namespace kova {

namespace {

struct InitTest : ::testing::Test {
    void SetUp() override
    {
        libtestinit();
        runexitlist();
    }
    void TearDown() override
    {
        // The override stays in the abort state until cleared and would replace the text of later
        // aborts.
        abortoverride(nullptr);
        runexitlist();
    }
};

TEST_F(InitTest, AbortPrintsMessageThenLocation)
{
    testing::internal::CaptureStdout();
    EXPECT_LIBABORT(LIBFAIL("cmn\\memman", "reservemem - NAME NOT SPECIFIED.\nrequested: %d\n", 12),
                    "reservemem - NAME NOT SPECIFIED.\nrequested: 12\n");
    std::string out = testing::internal::GetCapturedStdout();
    // The number after LINE comes from __LINE__ and shifts with edits, so the comparison stops
    // just before it.
    EXPECT_EQ(out.rfind("reservemem - NAME NOT SPECIFIED.\nrequested: 12\nFILE cmn\\memman LINE ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\r');
}

TEST_F(InitTest, AbortWithoutFilePrintsOnlyTheMessage)
{
    testing::internal::CaptureStdout();
    EXPECT_LIBABORT(abortmessage("plain %s\n", "text"), "plain text\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain text\n");
}

TEST_F(InitTest, OverrideReplacesTheFormat)
{
    abortoverride("CUSTOM %d\n");
    testing::internal::CaptureStdout();
    // Only the format is replaced. The arguments stay, so the override's conversions must suit
    // them: here 5 fills the new %d.
    EXPECT_LIBABORT(abortmessage("ignored %d\n", 5), "CUSTOM 5\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CUSTOM 5\n");
}

int order[40];
int ran = 0;
template <int N>
void mark()
{
    order[ran++] = N;
}

// An abort whose putting back of the screen aborts in turn (its row table
// belonged to a machine already gone) ends with that second message, once,
// rather than trying again and again.
TEST_F(InitTest, AnAbortWhileThePictureIsPutBackEndsOnce)
{
    memtestinit();
    initrow();
    memtestinit(); // a new machine: the row table's block went with the old one
    EXPECT_LIBABORT(abortmessage("first"), "BLOCK NOT FOUND");
    // Without this the next abort's restorerow would meet the same stale pointers.
    rowtblstart = rowtblend = nullptr;
    // The next abort puts the picture back as usual.
    EXPECT_LIBABORT(abortmessage("second"), "second");
}

TEST_F(InitTest, ExitListRunsInReverseAndHoldsThirtyTwo)
{
    ran = 0;
    EXPECT_EQ(addexit(mark<1>), 0);
    EXPECT_EQ(addexit(mark<2>), 0);
    for (int i = 2; i < 32; i++)
        EXPECT_EQ(addexit(mark<3>), 0);
    EXPECT_EQ(addexit(mark<4>), -1);
    runexitlist();
    ASSERT_EQ(ran, 32);
    // The thirty mark<3> entries run first and fill order[0] to order[29], then mark<2> and last
    // mark<1>.
    EXPECT_EQ(order[30], 2);
    EXPECT_EQ(order[31], 1);
    runexitlist(); // each runs once
    EXPECT_EQ(ran, 32);
}

TEST_F(InitTest, CriticalErrorHandlerSavesTheVectorOnce)
{
    auto original = +[] { platform_al = 1; };
    platform_setvect(0x24, {original, CODESELECTOR});
    criterr(nullfunction);
    EXPECT_EQ(platform_criticalerror(), 0); // ignore
    // The second call swaps only the function. Saving the vector again would record crithandler
    // itself as the original.
    criterr(+[] { return 3; });
    EXPECT_EQ(platform_criticalerror(), 3);
    restorecriterr();
    EXPECT_EQ(platform_getvect(0x24).offset, original);
    EXPECT_EQ(platform_criticalerror(), 1);
    restorecriterr(); // once only
    EXPECT_EQ(platform_getvect(0x24).offset, original);
}

TEST(InitDeathTest, AbortEndsWithFailureAfterRunningTheExitList)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abort makes dsiexit pass 1 to exit, which then runs the list and so the function
    // printing to stderr.
    EXPECT_EXIT(
        {
            abortreset();
            qzkexit = dsiexit;
            addexit(+[] { fputs("restored\n", stderr); });
            abortmessage("fatal\n");
        },
        testing::ExitedWithCode(1), "restored");
    EXPECT_EXIT(
        {
            abortreset();
            qzkexit = dsiexit;
            qzkexit();
        },
        testing::ExitedWithCode(0), "");
}

TEST(InitDeathTest, DefaultStartUpBringsTheLibraryUpAndTheExitListTakesItDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Status 2 marks a failed check, apart from the 1 an abort would give.
    EXPECT_EXIT(
        {
            setenv("KOVA_VIDEO", "headless", 1);
            abortreset();
            qzkexit = dsiexit;
            memmanreset();
            platform_setmemory(32u << 20, 600u << 10);
            qzkinit();
            bool up = lowmemadr != nullptr && grmode != 0 && screenwidth > 0 && timerhz == 100 &&
                platform_timerreload() == 11931 && platform_getvect(8).selector != 0;
            runexitlist();
            bool down = grmode == 0 && platform_timerreload() == 65536;
            std::exit(up && down ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace kova
