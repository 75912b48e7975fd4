// Test support for the settings, practice, camera, records and end screens:
// a lone linked machine with the menu manager, scripted menu events from the
// owner (one word a tick) and the owner's open-menu key.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <vector>

#include "session/sessiontest.h"
#include "lib/sys/timer.h"
#include "link/fakenet.h"
#include "link/link.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/camera.h"
#include "view/view.h"
#include "platform/ipx.h"
#include "services/fefont.h"
#include "services/matchsetup.h"

namespace kova {

inline std::deque<int32_t> screensevents; // the owner's event words, one a tick
inline int32_t screenskeydevice = -1; // the machine whose open-menu key is down
inline std::vector<int32_t> screenseffects;

inline int32_t screensscripted(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3)
{
    *w1 = *w2 = 1000; // the pointer far from every zone
    *w3 = 0;
    *w0 = 0;
    if (screensevents.empty())
        return 0;
    *w0 = screensevents.front();
    screensevents.pop_front();
    return 1;
}
inline int32_t screensmenukey(int32_t command, int32_t* device)
{
    *device = command == 2 ? screenskeydevice : -1;
    return *device >= 0;
}
inline int32_t screenseffect(SFX effect)
{
    screenseffects.push_back(effect);
    return 0;
}

// Run the open screen's tick once for each event word.
inline void screensrun(std::initializer_list<int32_t> words)
{
    for (int32_t w : words) {
        screensevents.push_back(w);
        PAUSE_tick();
    }
}
// Choose item n of the open list: down n times, then the first fire.
inline void screenschoose(int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        screensrun({MENU_DOWN, 0});
    screensrun({MENU_FIRE1, 0});
}
// Let the screen take input (its first ten ticks pass).
inline void screenssettle()
{
    while (pausestate.menuticks < PAUSE_SETTLETICKS)
        PAUSE_tick();
}
// One tick with the open-menu key down on a machine.
inline void screenskey(int32_t machine)
{
    screenskeydevice = machine;
    PAUSE_tick();
    screenskeydevice = -1;
}

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sessiontestinit();
        inittimer(100);
        kova::ticks = libticks = 1000000;
        for (auto& t : systemtasksubs)
            t = SYSTASK{};
        fakeinstances.clear();
        netproviderreset();
        netproviderregister(&fakeprovider);
        SESSION_reset();
        addsystemtask(fakeclocktask, 0, 0);
        ipx_configure("none", nullptr, 0);
        LINK_resethooks();
        ASSERT_EQ(LINK_init(), 1);
        CONTROLS_reset();
        CONTROLS_initmachine();
        VIEW_reset();
        VIEW_setwindow(640, 480);
        FEFONT_set_font(sessiontestfont());
        PAUSE_clear();
        PAUSE_resethooks();
        MENU_resethooks();
        menuhooks.INPUT_takemenuevent = screensscripted;
        menuhooks.INPUT_testmenukey = screensmenukey;
        menuhooks.AUDIO_playsfx = screenseffect;
        pausehooks.INPUT_testmenukey = screensmenukey;
        screensevents.clear();
        screenseffects.clear();
        screenskeydevice = -1;
        pauseart.listfont = pauseart.secondfont = pauseart.titlefont = sessiontestfont();
        matchsetup = MATCHSETUP{};
        matchstate = MATCHSTATE{};
        matchclock = MATCHCLOCK{};
        matchstats = MATCHSTATS{};
        drillstate = DRILLSTATE{};
        camerastate = CAMERASTATE{};
        matchstate.phase = 9;
        matchclock.ticks = 1000;
    }
    void TearDown() override
    {
        PAUSE_clear();
        PAUSE_resethooks();
        MENU_resethooks();
        LINK_shutdown();
        SESSION_closeall();
        runexitlist();
        ipx_reset();
        sessiontestdone();
    }
    // Open screen n for the owner and let it take input.
    static void open(PAUSESCREEN n, int32_t owner = 0)
    {
        pausestate.owner = owner;
        PAUSE_setscreen(n);
        screenssettle();
    }
};

} // namespace kova

#include "session/hudtest.h"

namespace kova {

// Screens drawn by the manager over a seeded match frame, with the menu art
// of the synthetic disc, written as PNGs under the build folder.
class ScreensFrame : public HudFrame {
protected:
    std::string bare;
    void SetUp() override
    {
        HudFrame::SetUp();
        if (!started)
            return;
        bare = write(VIEWHOST_frame(1), "screens_bare");
        PAUSE_clear();
        PAUSE_resethooks();
        MENU_resethooks();
        menuhooks.AUDIO_playsfx = screenseffect;
        PAUSE_init();
        PAUSE_remapart();
    }
    void TearDown() override
    {
        if (started) {
            VIEW_hooks.PAUSE_draw = [] {};
            PAUSE_clear();
            PAUSE_resethooks();
            MENU_resethooks();
        }
        HudFrame::TearDown();
    }
    // Build the screen for this machine as its own and write the next frame
    // with it drawn (the switch itself would wait for the other machines);
    // the box is where the screen draws ("x0,y0,x1,y1").
    std::pair<std::string, std::string> shoot(PAUSESCREEN screen, const std::string& name, const std::string& box)
    {
        pausestate.owner = LINK_getownid();
        pausestate.screen = screen;
        pausestate.current = &pausescreens[size_t(screen)];
        pausestate.current->init();
        VIEW_hooks.PAUSE_draw = pausestate.current->draw;
        zonerect(0, 0, 640, 480);
        std::pair<std::string, std::string> png{write(VIEWHOST_frame(1), name), box};
        VIEW_hooks.PAUSE_draw = [] {};
        pausestate.screen = PAUSESCREEN_NONE;
        pausestate.current = &pausescreens[0];
        return png;
    }
    // Every PNG is a whole screen that differs from the bare frame in its box.
    void check(const std::vector<std::pair<std::string, std::string>>& pngs, int32_t least)
    {
        std::vector<HUDDIFF> d = huddiffs(bare, pngs);
        ASSERT_EQ(d.size(), pngs.size());
        for (size_t k = 0; k < d.size(); k++) {
            SCOPED_TRACE(pngs[k].first);
            EXPECT_EQ(d[k].w, 640);
            EXPECT_EQ(d[k].h, 480);
            EXPECT_GT(d[k].inside, least);
        }
    }
};

} // namespace kova
