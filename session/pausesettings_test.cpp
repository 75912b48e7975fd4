// The settings screens from the owner's scripted menu events: the option
// lists by variant and venue, which machine changes which option, and
// leaving at the start of a match.
#include "session/pausesettings.h"

#include <gtest/gtest.h>

#include <vector>

#include "session/screenstest.h"
#include "services/options.h"

namespace kova {
namespace {

// Adds a reset of the options to the common screen fixture, so each test starts from the same
// settings.
struct Settings : ScreensTest {
    void SetUp() override
    {
        ScreensTest::SetUp();
        OPTIONS_reset();
    }
    static std::vector<int32_t> shown()
    {
        // Copies only the first count entries; the array behind them has room for 14.
        return std::vector<int32_t>(settingsscreen.options.begin(),
                                    settingsscreen.options.begin() + settingsscreen.count);
    }
    // Move the cursor to item n and press right (or left).
    static void change(int32_t n, int32_t direction = MENU_RIGHT)
    {
        // The cursor walks down n rows, makes one change and walks back up, so the next call can
        // count from the top again. Each key is followed by an empty event.
        for (int32_t i = 0; i < n; i++)
            screensrun({MENU_DOWN, 0});
        screensrun({direction, 0});
        for (int32_t i = 0; i < n; i++)
            screensrun({MENU_UP, 0});
    }
};

TEST_F(Settings, ListsByScreenAndVenue)
{
    struct CASE {
        PAUSESCREEN screen;
        int32_t venue;
        std::vector<int32_t> options;
    };
    constexpr PAUSESCREEN first = PAUSESCREEN_MATCHSETTINGS, second = PAUSESCREEN_SETTINGS,
                          third = PAUSESCREEN_PRACTICESETTINGS;
    // Venue 3 drops option 16 from the first two lists, 6 to 5 and 14 to 13 rows. The third list
    // has no option 16 and stays whole.
    const CASE cases[] = {
        {first, 0, {9, 14, 13, 10, 16, 11}},
        {first, 3, {9, 14, 13, 10, 11}},
        {second, 1, {0, 18, 1, 17, 2, 19, 8, 6, 20, 7, 10, 11, 16, 22}},
        {second, 3, {0, 18, 1, 17, 2, 19, 8, 6, 20, 7, 10, 11, 22}},
        {third, 3, {0, 18, 1, 17, 7, 22}},
    };
    for (const CASE& c : cases) {
        matchsetup.venue = c.venue;
        open(c.screen);
        EXPECT_EQ(shown(), c.options) << c.screen << " " << c.venue;
        EXPECT_EQ(menustate.count, settingsscreen.count);
        // The list shows seven rows at most, so 14 options give 7 visible and the short lists show
        // all of theirs.
        EXPECT_EQ(menustate.visible, std::min(settingsscreen.count, 7));
        for (int32_t i = 0; i < settingsscreen.count; i++) {
            const int32_t o = settingsscreen.options[size_t(i)];
            const char* text = OPTIONS_valuetext(o);
            EXPECT_STREQ(settingsscreen.values[size_t(i)], text ? text : "");
            EXPECT_EQ(MENU_isdisabled(i), 0);
        }
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
}

TEST_F(Settings, TheOwnersOwnSettingsChangeOnlyOnItsMachine)
{
    // This machine is machine 0; the menu belongs to machine 1 or to itself.
    for (int32_t owner : {1, 0}) {
        OPTIONS_reset();
        open(PAUSESCREEN_SETTINGS, owner);
        for (int32_t i = 0; i < settingsscreen.count; i++) {
            const int32_t o = settingsscreen.options[size_t(i)];
            const bool shared = o == 8 || o == 10 || o == 11 || o == 16;
            EXPECT_EQ(MENU_isdisabled(i), owner == 1 && !shared ? 1 : 0) << o;
        }
        const int32_t effects = OPTIONS_get(1), bookings = OPTIONS_get(10);
        // In this list row 2 holds option 1 and row 10 happens to hold option 10. Option 16 comes
        // later, so the venue does not shift either row.
        change(2); // option 1, the effects
        change(10); // option 10, the bookings
        // The comparison asks whether option 1 changed, which must be so only when this machine
        // owns the menu; shared option 10 changes for both owners.
        EXPECT_EQ(OPTIONS_get(1) != effects, owner == 0) << owner;
        EXPECT_NE(OPTIONS_get(10), bookings) << owner;
        const char* text = OPTIONS_valuetext(10);
        EXPECT_STREQ(settingsscreen.values[10], text ? text : "");
        EXPECT_EQ(pausestate.screen, 5);
        // Left takes it back.
        change(10, MENU_LEFT);
        EXPECT_EQ(OPTIONS_get(10), bookings);
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
    EXPECT_EQ(PAUSE_settingsshared(9), 1);
    EXPECT_EQ(PAUSE_settingsshared(7), 0);
}

TEST_F(Settings, LeavingTheStartSettingsAppliesTheMatchLength)
{
    matchloop.period = 0;
    for (const char* how : {"key", "cancel", "fire"}) {
        OPTIONS_reset();
        // The length of 1 is a marker: as long as it stands, the new length has not been applied.
        MATCHLOOP_periods[0].length = 1;
        pausestate.startphase = 1;
        open(PAUSESCREEN_MATCHSETTINGS);
        const int32_t length = OPTIONS_get(14);
        change(1); // option 14, the match length
        ASSERT_NE(OPTIONS_get(14), length);
        EXPECT_EQ(MATCHLOOP_periods[0].length, 1); // not yet
        // The first letter picks the way out: the owner's key, cancel, or a fire on an item.
        if (how[0] == 'k')
            screenskey(0);
        else if (how[0] == 'c')
            screensrun({MENU_CANCEL, 0});
        else
            screensrun({MENU_FIRE1, 0}); // a fire on an item leaves too
        EXPECT_EQ(pausestate.screen, 1) << how;
        EXPECT_EQ(pausestate.startphase, 0);
        EXPECT_EQ(MATCHLOOP_periods[0].length, MATCHLOOP_halfminutes(OPTIONS_get(14)) * 60) << how;
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
    // Later in the match the length stays as it is.
    MATCHLOOP_periods[0].length = 1;
    // The last round left startphase at 0, so leaving now must keep the marker.
    open(PAUSESCREEN_SETTINGS);
    screenskey(0);
    EXPECT_EQ(pausestate.screen, 1);
    EXPECT_EQ(MATCHLOOP_periods[0].length, 1);
    // Another machine's key does not leave.
    PAUSE_setscreen(PAUSESCREEN_SETTINGS);
    screenssettle();
    // The key of machine 0 has just closed this screen, so machine 1 is not the owner here.
    screenskey(1);
    EXPECT_EQ(pausestate.screen, 5);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// Takes pictures of the three screens over a match frame, through the shared frame fixture.
class SettingsFrame : public ScreensFrame { };

TEST_F(SettingsFrame, OverAMatchFrameInTwoLanguages)
{
    OPTIONS_reset();
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        // The area is the box that PAUSE_settingsdraw frames, given by its corners: 50 + 540 - 1 =
        // 589 and 140 + 200 - 1 = 339.
        for (PAUSESCREEN screen : {PAUSESCREEN_MATCHSETTINGS, PAUSESCREEN_SETTINGS, PAUSESCREEN_PRACTICESETTINGS})
            pngs.push_back(shoot(screen, "settings" + std::to_string(screen) + "_lang" + std::to_string(language),
                                 "50,140,589,339"));
    }
    check(pngs, 5000);
}

} // namespace
} // namespace kova
