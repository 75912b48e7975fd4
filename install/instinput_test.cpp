#include "install/instinput.h"

#include "install/instart.h"

#include <gtest/gtest.h>

#include <vector>

namespace kova {
namespace {

TEST(InstallInput, KeyRepeatsAfter40ThenEvery7)
{
    activekey = 0;
    EXPECT_EQ(INSTINPUT_key(42, 1, 0), 0); // Shift alone
    EXPECT_EQ(INSTINPUT_key(0x48, 1, 0), 0x48);
    std::vector<int> at;
    for (int t = 1; t <= 60; t++)
        if (INSTINPUT_key(0, 1, 1))
            at.push_back(t);
    EXPECT_EQ(at, (std::vector<int>{41, 49, 57}));
    EXPECT_EQ(INSTINPUT_key(0, 0, 1), 0); // released
    EXPECT_EQ(activekey, 0);
}

// A screen that ends on a key waits for its release; the same key pressed
// again before the next screen's first look is a new press, not the old
// one still held.
TEST(InstallInput, AKeyPressedAgainAfterItsReleaseIsNew)
{
    activekey = 0;
    EXPECT_EQ(INSTINPUT_key(28, 1, 0), 28);
    debounce(28); // no key is down here
    EXPECT_EQ(INSTINPUT_key(28, 1, 0), 28);
    // Another key's release leaves the held one alone.
    debounce(1);
    EXPECT_EQ(activekey, 28);
    activekey = 0;
}

TEST(InstallInput, DoubleClickWithin75TicksAnd2Pixels)
{
    struct STEP {
        int buttons, x, y, elapsed;
    };
    struct CASE {
        std::vector<STEP> steps;
        int16_t doubled;
    };
    const CASE cases[] = {
        {{{1, 100, 100, 10}, {0, 100, 100, 10}, {1, 101, 102, 10}, {0, 102, 101, 10}}, 1},
        {{{1, 100, 100, 10}, {0, 100, 100, 30}, {1, 100, 100, 30}, {0, 100, 100, 30}}, 0}, // 90 ticks
        {{{1, 100, 100, 10}, {0, 100, 100, 10}, {1, 103, 100, 10}, {0, 103, 100, 10}}, 0}, // 3 pixels
    };
    for (const CASE& c : cases) {
        cleardoubleclick();
        lastbut = 0;
        lastx = 100;
        lasty = 100;
        int16_t got = 0;
        for (const STEP& s : c.steps)
            got = INSTINPUT_click(s.buttons, s.x, s.y, s.elapsed);
        EXPECT_EQ(got, c.doubled);
    }
}

} // namespace
} // namespace kova
