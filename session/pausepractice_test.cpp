// The practice set-up steps from the owner's scripted choices: where each
// choice leads and what it leaves for the drill start.
#include "session/pausepractice.h"

#include <gtest/gtest.h>

#include "session/screenstest.h"

namespace kova {
namespace {

struct Practice : ScreensTest {
    void SetUp() override
    {
        ScreensTest::SetUp();
        matchsetup.gametype = GAME_PRACTICE;
    }
    // The screen a choice led to (one that closes at once: the one before).
    static int32_t now() { return pausestate.screen; }
    static void check(int32_t setpiece, int32_t drill, int32_t variant)
    {
        EXPECT_EQ(drillstate.challenge, setpiece);
        EXPECT_EQ(pausestate.practicesetpiece, setpiece);
        EXPECT_EQ(matchloop.drilltype, drill);
        EXPECT_EQ(pausestate.practicedrill, drill);
        EXPECT_EQ(matchloop.drillvariant, variant);
        EXPECT_EQ(pausestate.practicevariant, variant);
    }
};

TEST_F(Practice, EachStepLeadsToTheNext)
{
    struct CASE {
        const char* name;
        int32_t kind, drill, variant; // the choices (variant -1: no variant step)
        int32_t setpiece, wantvariant;
    };
    const CASE cases[] = {
        {"set-piece practice skips the variant", 0, 3, -1, 1, 2},
        {"open play, a corner drill", 1, 0, 1, 0, 1},
        {"open play, drill 5 keeps the variant", 1, 5, -1, 0, 1},
        {"set-piece penalties", 0, 5, -1, 1, 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        open(PAUSESCREEN_SETPIECE);
        ASSERT_EQ(practicescreen.count, 2);
        screenschoose(c.kind);
        ASSERT_EQ(now(), 8);
        ASSERT_EQ(practicescreen.count, 6);
        screenssettle();
        screenschoose(c.drill);
        if (c.variant >= 0) {
            ASSERT_EQ(now(), 9);
            screenssettle();
            ASSERT_EQ(practicescreen.count, 3);
            screenschoose(c.variant);
        }
        EXPECT_EQ(pausestate.screen == 10 || pausestate.previous == 10, true) << pausestate.screen;
        check(c.setpiece, c.drill, c.wantvariant);
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
}

TEST_F(Practice, BackingOut)
{
    open(PAUSESCREEN_VARIANT);
    screensrun({MENU_CANCEL, 0});
    EXPECT_EQ(now(), 8);
    screenssettle();
    screenskey(1); // not the owner's key
    EXPECT_EQ(now(), 8);
    screenskey(0);
    EXPECT_EQ(now(), 7);
    screenssettle();
    screensrun({MENU_CANCEL, 0});
    EXPECT_EQ(now(), 2); // offers to leave the match
    // Input within the first ten ticks does nothing.
    PAUSE_setscreen(PAUSESCREEN_DRILL);
    screensrun({MENU_CANCEL, 0});
    EXPECT_EQ(now(), 8);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

class PracticeFrame : public ScreensFrame { };

TEST_F(PracticeFrame, OverAMatchFrameInTwoLanguages)
{
    matchsetup.gametype = GAME_PRACTICE;
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        for (PAUSESCREEN screen : {PAUSESCREEN_SETPIECE, PAUSESCREEN_DRILL, PAUSESCREEN_VARIANT})
            pngs.push_back(shoot(screen, "practice" + std::to_string(screen) + "_lang" + std::to_string(language),
                                 "180,130,459,349"));
    }
    check(pngs, 5000);
}

} // namespace
} // namespace kova
