// The end-of-match choice: extra time, a shoot-out or a draw, and no way out
// without a choice.
#include "session/pauseend.h"

#include <gtest/gtest.h>

#include <vector>

#include "session/pausemain.h"
#include "session/screenstest.h"

namespace kova {
namespace {

using EndChoice = ScreensTest;

TEST_F(EndChoice, TheChoiceSetsThePeriodsThatFollow)
{
    struct CASE {
        int32_t item;
        int32_t period, screen;
    };
    const CASE cases[] = {{0, 2, 0}, {1, 4, 0}, {2, 5, 1}};
    for (const CASE& c : cases) {
        matchloop.period = 2;
        matchstate.phase = 15;
        open(PAUSESCREEN_ENDCHOICE);
        ASSERT_EQ(menustate.count, 3);
        screenskey(0);
        screensrun({MENU_CANCEL, 0});
        EXPECT_EQ(pausestate.screen, 27); // neither leaves
        screenschoose(c.item);
        EXPECT_EQ(matchloop.period, c.period) << c.item;
        EXPECT_EQ(pausestate.screen, c.screen) << c.item;
        if (c.screen == 1) {
            // The main list of a finished match, though the clock has not ended it.
            EXPECT_EQ(matchclock.clockflags & CLOCK_DECIDED, 0u);
            EXPECT_EQ(std::vector<int32_t>(pausemain.rows.begin(), pausemain.rows.begin() + pausemain.count),
                      (std::vector<int32_t>{1, 5, 14, 16, 18, 21}));
            EXPECT_EQ(pausestate.forcefinished, 0);
        }
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
}

} // namespace
} // namespace kova

namespace kova {
namespace {

class EndChoiceFrame : public ScreensFrame { };

TEST_F(EndChoiceFrame, OverAMatchFrameInTwoLanguages)
{
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        pngs.push_back(shoot(PAUSESCREEN_ENDCHOICE, "end27_lang" + std::to_string(language), "159,116,479,362"));
    }
    check(pngs, 5000);
}

} // namespace
} // namespace kova
