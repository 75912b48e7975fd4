// The camera screen: the modes offered by venue, the order of request and
// set, the owner's choice alone, and leaving.
#include "session/pausecamera.h"

#include <gtest/gtest.h>

#include <vector>

#include "session/screenstest.h"

namespace kova {
namespace {

using Camera = ScreensTest;

std::vector<int32_t> requests()
{
    std::vector<int32_t> r;
    for (int32_t i = 0; i < camerastate.requests.count; i++)
        r.push_back(camerastate.requests.entry[i].mode);
    return r;
}

TEST_F(Camera, ModesByVenue)
{
    for (int32_t venue : {0, 3}) {
        matchsetup.venue = venue;
        open(PAUSESCREEN_CAMERA);
        const std::vector<int32_t> modes(camerascreen.modes.begin(), camerascreen.modes.begin() + camerascreen.count);
        const std::vector<int32_t> want = venue == 3 ? std::vector<int32_t>{0, 2, 6, 7}
                                                     : std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(modes, want);
        EXPECT_EQ(menustate.visible, std::min(camerascreen.count, 6));
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
}

TEST_F(Camera, ChoosingAMode)
{
    struct CASE {
        int32_t running, chosen, pick;
        int32_t wantchosen;
        std::vector<int32_t> wantrequests;
    };
    const CASE cases[] = {
        {2, 2, 4, 4, {4}}, // set, then requested
        {2, 2, 2, 2, {}}, // the mode in use: nothing
        {2, 2, 7, 7, {7}}, // the fixed camera: requested before it is set
        {7, 7, 0, 0, {0}}, // leaving the fixed camera: set first, so the request is taken
        {7, 7, 7, 7, {}},  {15, 2, 5, 5, {}}, // during the camera's own sequence: only set
        {15, 2, 7, 7, {}},
    };
    for (const CASE& c : cases) {
        camerastate = CAMERASTATE{};
        camerastate.mode = c.running;
        camerastate.chosenmode = c.chosen;
        PAUSE_choosecamera(c.pick);
        EXPECT_EQ(camerastate.chosenmode, c.wantchosen) << c.running << " " << c.chosen << " " << c.pick;
        EXPECT_EQ(requests(), c.wantrequests) << c.running << " " << c.chosen << " " << c.pick;
    }
}

TEST_F(Camera, OnlyTheOwnersMachineChangesItsCamera)
{
    camerastate.mode = camerastate.chosenmode = 0;
    for (int32_t owner : {1, 0}) {
        open(PAUSESCREEN_CAMERA, owner);
        for (int32_t i = 0; i < camerascreen.count; i++)
            EXPECT_EQ(MENU_isdisabled(i), owner == 1 ? 1 : 0);
        screenschoose(3);
        EXPECT_EQ(camerastate.chosenmode, owner == 0 ? 3 : 0);
        EXPECT_EQ(pausestate.screen, 20); // the screen stays open
        screensrun({MENU_UP, 0});
        EXPECT_EQ(camerastate.chosenmode, owner == 0 ? 3 : 0); // the cursor alone changes nothing
        screenskey(owner);
        EXPECT_EQ(pausestate.screen, 1);
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
    open(PAUSESCREEN_CAMERA);
    screensrun({MENU_CANCEL, 0});
    EXPECT_EQ(pausestate.screen, 1);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

class CameraFrame : public ScreensFrame { };

TEST_F(CameraFrame, OverAMatchFrameInTwoLanguages)
{
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        for (int32_t venue : {0, 3}) {
            matchsetup.venue = venue;
            pngs.push_back(shoot(PAUSESCREEN_CAMERA,
                                 "camera_venue" + std::to_string(venue) + "_lang" + std::to_string(language),
                                 "150,116,490,362"));
        }
    }
    check(pngs, 5000);
}

} // namespace
} // namespace kova
