// The in-match menu manager and its main list and yes/no screens: on one
// machine the rows each situation shows, hot keys, the re-open guard, the
// owner check, the switching's handover and the choices of the screens; on
// two machines over a cable, who leaves the match.
#include "session/pause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "session/sessiontest.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/shape.h"
#include "lib/sys/init.h"
#include "lib/sys/timer.h"
#include "link/fakenet.h"
#include "link/link.h"
#include "link/linkpeer.h"
#include "link/modemcfg.h"
#include "link/netprov.h"
#include "link/uart.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/controls.h"
#include "session/pausebest.h"
#include "session/pausechat.h"
#include "session/pausemain.h"
#include "view/view.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/serial.h"
#include "services/matchsetup.h"

namespace kova {
namespace {

std::deque<int32_t> events; // the owner's event words, one a tick
int32_t keydevice = -1; // the machine whose open-menu key is down this tick

int32_t scripted(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3)
{
    *w1 = *w2 = 1000;
    *w3 = 0;
    *w0 = 0;
    if (events.empty())
        return 0;
    *w0 = events.front();
    events.pop_front();
    return 1;
}
int32_t menukey(int32_t command, int32_t* device)
{
    *device = command == 2 ? keydevice : -1;
    return *device >= 0;
}
int32_t noeffect(SFX) { return 0; }

void settle() { pausestate.menuticks = PAUSE_SETTLETICKS; }

// Run the current screen's tick with these event words.
void run(std::initializer_list<int32_t> words)
{
    for (int32_t w : words) {
        events.push_back(w);
        PAUSE_tick();
    }
}

// Choose item n of the open list: down n times, then the first fire.
void choose(int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        run({MENU_DOWN, 0});
    run({MENU_FIRE1, 0});
}

// A fresh manager with the test font for its art's fonts.
void clear()
{
    PAUSE_clear();
    pauseart.listfont = pauseart.secondfont = pauseart.titlefont = sessiontestfont();
}

// The screen a call opened (a stand-in closes at once: then the one before).
int32_t opened() { return pausestate.screen ? pausestate.screen : pausestate.previous; }

// A fresh manager and menu kit read from the scripted events, with the test
// font and fresh match records in play (phase 12).
void scriptedmenus()
{
    PAUSE_clear();
    PAUSE_resethooks();
    MENU_resethooks();
    menuhooks.INPUT_takemenuevent = scripted;
    menuhooks.INPUT_testmenukey = menukey;
    menuhooks.AUDIO_playsfx = noeffect;
    pausehooks.INPUT_testmenukey = menukey;
    events.clear();
    keydevice = -1;
    pauseart.listfont = pauseart.secondfont = pauseart.titlefont = sessiontestfont();
    matchsetup = MATCHSETUP{};
    matchstate = MATCHSTATE{};
    matchclock = MATCHCLOCK{};
    matchstats = MATCHSTATS{};
    drillstate = DRILLSTATE{};
    matchstate.phase = 12;
    matchclock.ticks = 1000;
}

struct Manager : testing::Test {
    void SetUp() override
    {
        // The front-end test machine, then the in-process network of the
        // link on it (its own memory and clock).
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
        scriptedmenus();
    }
    void TearDown() override
    {
        PAUSE_resethooks();
        MENU_resethooks();
        LINK_shutdown();
        SESSION_closeall();
        runexitlist();
        ipx_reset();
        sessiontestdone();
    }
    static std::vector<int32_t> shownrows()
    {
        return std::vector<int32_t>(pausemain.rows.begin(), pausemain.rows.begin() + pausemain.count);
    }
};

TEST_F(Manager, TheMainListShowsTheRowsOfTheSituation)
{
    struct CASE {
        const char* name;
        int32_t gametype, phase, score, periodkind, flags, finished, setpiece, force;
        std::vector<int32_t> rows;
    };
    const CASE cases[] = {
        {"before kick-off", 0, 12, 0, 0, 0, 0, 0, 0, {0, 6, 7, 10, 12, 22, 24}},
        {"reset at 0-0", 0, 0, 0, 0, 0, 0, 0, 0, {0, 6, 7, 10, 12, 22, 24}},
        {"reset after a goal", 0, 0, 1, 0, 0, 0, 0, 0, {0, 4, 5, 6, 8, 10, 12, 14, 16, 18, 21, 22, 24}},
        {"in play", 0, 9, 0, 0, 0, 0, 0, 0, {0, 4, 5, 6, 8, 10, 12, 14, 16, 18, 21, 22, 24}},
        {"half-time", 0, 14, 0, 0, 0, 0, 0, 0, {0, 6, 8, 10, 12, 14, 16, 18, 21, 22, 24}},
        {"full time", 0, 15, 0, 0, 0, 0, 0, 0, {1, 5, 14, 16, 18, 21}},
        {"match over", 0, 9, 0, 0, CLOCK_DECIDED, 0, 0, 0, {1, 5, 14, 16, 18, 21}},
        {"forced finished", 0, 12, 0, 0, 0, 0, 0, 1, {1, 5, 14, 16, 18, 21}},
        {"shoot-out", 0, 9, 0, PERIOD_SHOOTOUT, 0, 0, 0, 0, {0, 4, 5, 10, 12, 14, 21, 22, 24}},
        {"practice", 4, 9, 0, 0, 0, 0, 0, 0, {3, 4, 5, 11, 15, 17, 19, 20, 23, 24}},
        {"practice over", 4, 9, 0, 0, 0, 1, 0, 0, {2, 15, 17, 19, 20, 23, 24}},
        {"set-piece practice over", 4, 9, 0, 0, 0, 1, 1, 1, {2, 5, 15, 17, 19, 20, 23, 24}},
    };
    for (const CASE& c : cases) {
        clear();
        matchsetup.gametype = c.gametype;
        matchstate.phase = c.phase;
        matchstats.score[0] = c.score;
        matchclock.periodkind = c.periodkind;
        matchclock.clockflags = c.flags;
        drillstate.finished = c.finished;
        pausestate.practicesetpiece = c.setpiece;
        pausestate.forcefinished = c.force;
        PAUSE_mainlistinit();
        EXPECT_EQ(shownrows(), c.rows) << c.name;
        EXPECT_EQ(pausestate.forcefinished, 0) << c.name;
        for (int32_t i = 0; i < pausemain.count; i++)
            EXPECT_EQ(pausemain.texts[size_t(i)], LANG_text(pauseitems[size_t(pausemain.rows[size_t(i)])].text));
        EXPECT_EQ(menustate.count, pausemain.count);
        EXPECT_EQ(menustate.visible, std::min(pausemain.count, 6));
    }
}

TEST_F(Manager, HotKeysOpenTheirScreenWhenTheSituationHasIt)
{
    struct CASE {
        int32_t kind, gametype, phase;
        int32_t screen; // 0 refused
    };
    const CASE cases[] = {
        {0, 0, 12, 2},  {0, 0, 9, 2},   {0, 4, 9, 2},   {1, 0, 9, 3},   {2, 0, 12, 10}, {2, 0, 15, 0},
        {3, 0, 9, 18},  {3, 0, 15, 0},  {4, 0, 12, 19}, {4, 0, 9, 19},  {4, 0, 15, 0},  {5, 0, 9, 12},
        {5, 4, 9, 14},  {6, 0, 9, 5},   {6, 4, 9, 6},   {7, 0, 9, 13},  {7, 4, 9, 25},  {8, 0, 9, 15},
        {8, 0, 12, 0},  {9, 0, 15, 11}, {10, 0, 9, 0},  {11, 0, 9, 0},
    };
    for (const CASE& c : cases) {
        clear();
        matchsetup.gametype = c.gametype;
        matchstate.phase = c.phase;
        EXPECT_EQ(PAUSE_hotkey(c.kind, 0), c.screen ? 1 : 0) << c.kind << " " << c.phase;
        EXPECT_EQ(c.screen ? opened() : pausestate.screen, c.screen) << c.kind << " " << c.phase;
        EXPECT_EQ(pausestate.owner, 0);
        PAUSE_setscreen(PAUSESCREEN_NONE);
    }
}

TEST_F(Manager, AScreenOpenedByAHotKeyClosesOnItsNextSwitch)
{
    ASSERT_EQ(PAUSE_hotkey(0, 0), 1);
    EXPECT_EQ(pausestate.screen, 2);
    EXPECT_EQ(pausestate.hotkey, 1);
    PAUSE_setscreen(PAUSESCREEN_MAINLIST);
    EXPECT_EQ(pausestate.screen, 0);
    EXPECT_EQ(pausestate.hotkey, 0);
    // Opened from the main list, the same screen goes back to the list.
    ASSERT_EQ(PAUSE_openmain(0), 0); // within the guard
    matchclock.ticks += PAUSE_REOPENGUARD;
    ASSERT_EQ(PAUSE_openmain(0), 1);
    PAUSE_setscreen(PAUSESCREEN_LEAVEMATCH);
    settle();
    run({MENU_FIRE1, 0}); // "no"
    EXPECT_EQ(pausestate.screen, 1);
}

TEST_F(Manager, TheMenuWillNotOpenWithinTwentyTicksOfAClose)
{
    ASSERT_EQ(PAUSE_openmain(0), 1);
    EXPECT_EQ(pausestate.screen, 1);
    matchclock.ticks = 5000;
    PAUSE_setscreen(PAUSESCREEN_NONE);
    EXPECT_EQ(pausestate.closetime, 5000);
    for (uint32_t t : {5000u, 5010u, 5019u}) {
        matchclock.ticks = t;
        EXPECT_EQ(PAUSE_openmain(0), 0) << t;
        EXPECT_EQ(PAUSE_hotkey(0, 0), 0) << t;
        EXPECT_EQ(pausestate.screen, 0);
    }
    matchclock.ticks = 5020;
    EXPECT_EQ(PAUSE_hotkey(0, 0), 1);
    PAUSE_setscreen(PAUSESCREEN_NONE);
    // A clock that started again (the match played again) is past it.
    matchclock.ticks = 3;
    EXPECT_EQ(PAUSE_openmain(0), 1);
}

TEST_F(Manager, SwitchingHandsTheControllersToTheOwnerAndBack)
{
    ASSERT_EQ(PAUSE_openmain(0), 1);
    EXPECT_EQ(pausestandins.givemenucontrol, 1);
    EXPECT_EQ(controls.menuowner, 0);
    EXPECT_EQ(controls.menumode.load(), 1);
    EXPECT_EQ(VIEW_viewport.windowwidth, 640);
    EXPECT_EQ(PAUSE_isopen(), 1);
    // The same screen again changes nothing.
    pausestate.menuticks = 7;
    PAUSE_setscreen(PAUSESCREEN_MAINLIST);
    EXPECT_EQ(pausestate.menuticks, 7);
    // Between screens the owner keeps the menu.
    PAUSE_setscreen(PAUSESCREEN_LEAVEMATCH);
    EXPECT_EQ(pausestate.previous, 1);
    EXPECT_EQ(pausestate.menuticks, 0);
    EXPECT_EQ(pausestandins.givemenucontrol, 1);
    // The start menu's close speaks the introduction.
    pausestate.startmenu = 1;
    PAUSE_setscreen(PAUSESCREEN_NONE);
    EXPECT_EQ(pausestandins.releasemenucontrol, 1);
    EXPECT_EQ(controls.menuowner, -1);
    EXPECT_EQ(controls.menumode.load(), 0);
    EXPECT_EQ(pausestandins.timeofday, 1);
    EXPECT_EQ(pausestandins.getcontext, 1);
    EXPECT_EQ(pausestate.startmenu, 0);
    EXPECT_EQ(PAUSE_isopen(), 0);
}

TEST_F(Manager, TheStartAndEndOfPlayOpenTheirScreens)
{
    PAUSE_opencontrollers(0);
    EXPECT_EQ(pausestate.startmenu, 1);
    EXPECT_EQ(pausestate.startphase, 1);
    EXPECT_EQ(pausestate.screen, 10);
    clear();
    // The end of a level friendly that asks for the choice.
    matchsetup.levelrule = 3;
    matchclock.periodkind = PERIOD_SECONDHALF;
    matchstats.score[0] = matchstats.score[1] = 2;
    PAUSE_openend(0);
    EXPECT_EQ(opened(), 27);
    clear();
    matchstats.score[1] = 1;
    PAUSE_openend(0);
    EXPECT_EQ(opened(), 1);
    // A demo leaves the match at the end, and with the open-menu key.
    clear();
    PAUSE_usealtkeys();
    EXPECT_EQ(pausestandins.lastmenukeys, 2);
    EXPECT_EQ(PAUSE_openmain(0), 1);
    EXPECT_EQ(pausestandins.quit, 1);
    EXPECT_EQ(pausestandins.lastmenukeys, 3);
    EXPECT_EQ(pausestate.altkeys, 0);
    EXPECT_EQ(PAUSE_isopen(), 0);
}

TEST_F(Manager, TheMenuClosesWhenItsOwnerDropsOut)
{
    EXPECT_EQ(PAUSE_checkowner(), 0); // no menu
    ASSERT_EQ(PAUSE_openmain(0), 1);
    EXPECT_EQ(PAUSE_checkowner(), 1);
    pausestate.owner = 3; // not in the active mask of a lone machine
    EXPECT_EQ(PAUSE_checkowner(), 0);
    EXPECT_EQ(PAUSE_isopen(), 0);
}

int32_t keyboardsout = 0;
void takekeyboard() { keyboardsout++; }
void givekeyboard() { keyboardsout = 0; }

// The chat and the record's name entry take the keyboard for typing. Closed
// by their own key or otherwise (the owner dropping out, the link lost, a
// closing that starts a new play), the keyboard comes back: left out, this
// machine's keys stay dead in play and its fire on every later controller
// screen of a linked start.
TEST_F(Manager, AScreenThatTookTheKeyboardGivesItBackHoweverItCloses)
{
    chathooks.FE_removekeyboard = besthooks.FE_removekeyboard = takekeyboard;
    chathooks.FE_installkeyboard = besthooks.FE_installkeyboard = givekeyboard;
    for (PAUSESCREEN typing : {PAUSESCREEN_CHAT, PAUSESCREEN_NAMEENTRY})
        for (int route = 0; route < 3; route++) {
            matchclock.ticks = 1000 + 100 * route; // past the re-open guard
            ASSERT_EQ(PAUSE_openmain(0), 1);
            PAUSE_setscreen(typing);
            ASSERT_EQ(keyboardsout, 1) << typing << " " << route;
            if (route == 0) {
                pausestate.owner = 3; // not in the active mask of a lone machine
                EXPECT_EQ(PAUSE_checkowner(), 0);
            } else if (route == 1) {
                PAUSE_reset(); // as a lost link resets the menu
            } else {
                PAUSE_setscreen(PAUSESCREEN_MAINLIST);
                PAUSE_setscreen(PAUSESCREEN_NONE);
            }
            EXPECT_EQ(PAUSE_isopen(), 0) << typing << " " << route;
            EXPECT_EQ(keyboardsout, 0) << typing << " " << route;
        }
    PAUSE_resetchathooks();
    PAUSE_resetbesthooks();
}

TEST_F(Manager, TheMainListActsOnTheOwnersChoice)
{
    ASSERT_EQ(PAUSE_openmain(0), 1);
    settle();
    // Before the tick counter reaches ten, nothing acts.
    pausestate.menuticks = 0;
    run({MENU_FIRE1, 0});
    EXPECT_EQ(pausestate.screen, 1);
    events.clear(); // (a real step's event is gone by the next)
    // Item 1 of the list before kick-off is table row 6: the tactics.
    settle();
    choose(1);
    EXPECT_EQ(opened(), 18);
    // Another machine's open-menu key does not close it; the owner's does.
    matchclock.ticks += 100;
    ASSERT_EQ(PAUSE_openmain(0), 1);
    settle();
    keydevice = 1;
    run({0});
    EXPECT_EQ(pausestate.screen, 1);
    keydevice = 0;
    run({0});
    EXPECT_EQ(pausestate.screen, 0);
    keydevice = -1;
    // Cancel closes too.
    matchclock.ticks += 100;
    ASSERT_EQ(PAUSE_openmain(0), 1);
    settle();
    run({MENU_CANCEL, 0});
    EXPECT_EQ(pausestate.screen, 0);
}

TEST_F(Manager, RestartingIsTheMastersAloneInTheList)
{
    matchstate.phase = 9;
    ASSERT_EQ(PAUSE_openmain(1), 1); // machine 1 owns, machine 0 is the master
    const std::vector<int32_t> rows = shownrows();
    const auto at = std::find(rows.begin(), rows.end(), 21);
    ASSERT_NE(at, rows.end());
    const int32_t item = int32_t(at - rows.begin());
    EXPECT_EQ(MENU_isdisabled(item), 1);
    settle();
    choose(item);
    EXPECT_EQ(pausestate.screen, 1);
    // The master's choice opens the restart confirmation.
    PAUSE_setscreen(PAUSESCREEN_NONE);
    matchclock.ticks += 100;
    ASSERT_EQ(PAUSE_openmain(0), 1);
    EXPECT_EQ(MENU_isdisabled(item), 0);
    settle();
    choose(item);
    EXPECT_EQ(pausestate.screen, 23);
}

TEST_F(Manager, LeavingTheMatchOnTheOwnersMachine)
{
    struct CASE {
        PAUSESCREEN screen;
        int32_t owner;
        int32_t quit, hudreset, quitrequest;
        bool disabled;
    };
    // This lone machine is machine 0 and the master.
    for (const CASE c :
         {CASE{PAUSESCREEN_LEAVEMATCH, 0, 1, 1, 0, false}, CASE{PAUSESCREEN_LEAVEGAME, 0, 1, 1, 1, false},
          CASE{PAUSESCREEN_LEAVEMATCH, 1, 0, 0, 0, true}}) {
        clear();
        PAUSE_resethooks();
        pausehooks.INPUT_testmenukey = menukey;
        pausestate.owner = c.owner;
        pausestate.substitutions = {2, 1};
        pausestate.insertresult = 3;
        pausestate.startphase = 1;
        PAUSE_setscreen(c.screen);
        EXPECT_EQ(MENU_isdisabled(0), c.disabled ? 1 : 0);
        EXPECT_EQ(MENU_isdisabled(1), c.disabled ? 1 : 0);
        settle();
        choose(1);
        EXPECT_EQ(pausestate.screen, 0) << c.screen << " " << c.owner;
        EXPECT_EQ(pausestandins.quit, c.quit);
        EXPECT_EQ(pausestandins.hudreset, c.hudreset);
        EXPECT_EQ(pausestandins.quitrequest, c.quitrequest);
        EXPECT_EQ(pausestate.insertresult, c.quit ? -1 : 3);
        EXPECT_EQ(pausestate.substitutions[0], c.quit ? 0 : 2);
        EXPECT_EQ(pausestate.startphase, c.quit ? 0 : 1);
    }
}

TEST_F(Manager, PracticeConfirmations)
{
    matchsetup.gametype = 4;
    pausestate.owner = 0;
    PAUSE_setscreen(PAUSESCREEN_RESTARTPRACTICE);
    settle();
    run({MENU_CANCEL, 0});
    EXPECT_EQ(pausestate.screen, 1); // back to the list
    PAUSE_setscreen(PAUSESCREEN_RESTARTPRACTICE);
    settle();
    choose(1);
    EXPECT_EQ(pausestandins.restart, 1);
    EXPECT_EQ(pausestandins.hudreset, 1);
    EXPECT_EQ(pausestate.screen, 0);
    // Changing the drill opens the practice set-up as at the start.
    matchclock.ticks += 100;
    PAUSE_setscreen(PAUSESCREEN_CHANGEDRILL);
    settle();
    choose(1);
    EXPECT_EQ(pausestandins.resetcontrollers, 1);
    EXPECT_EQ(opened(), 7);
    EXPECT_EQ(pausestate.startphase, 1);
}

TEST_F(Manager, TitlesAreUpperCaseAndCutToTheirBuffer)
{
    PAUSE_retitle("main list");
    EXPECT_STREQ(pausestate.title, "MAIN LIST");
    const std::string longtext(300, 'x');
    MENU_reset(nullptr, 1, 4, 4);
    PAUSE_addtitle(longtext.c_str());
    EXPECT_EQ(std::string(pausestate.title), std::string(PAUSE_TITLESIZE - 1, 'X'));
    ASSERT_EQ(menustate.recordcount, 1);
    EXPECT_EQ(menustate.records[0].text, pausestate.title);
    EXPECT_EQ(menustate.records[0].textdx, 94);
    EXPECT_EQ(menustate.records[0].drawtype, MENU_SCALEDSHADOW);
}

// A networked owner's name after the title is cut short so the whole title
// stays on the banner; a short one is kept whole.
TEST_F(Manager, ANetworkedOwnersNameIsCutToTheBanner)
{
    alignas(8) uint8_t banner[16] = {};
    setshapesize(reinterpret_cast<SHAPE*>(banner), 300, 36);
    pauseart.banners[0] = reinterpret_cast<SHAPE*>(banner);
    setfont(pauseart.titlefont);
    const int32_t room = 300 - PAUSE_TITLEX - 8;
    PAUSE_titlefrom("SIDES", "Al");
    EXPECT_STREQ(pausestate.title, "SIDES (Al)");
    ASSERT_LE(textpixels("SIDES (Al)"), room);
    PAUSE_titlefrom("CHOOSE YOUR SIDE", "Somebody with a rather long network name");
    const std::string title = pausestate.title;
    EXPECT_LE(textpixels(pausestate.title), room) << title;
    EXPECT_EQ(title.rfind("CHOOSE YOUR SIDE (", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - 3), "..)") << title;
    PAUSE_titlefrom("CHOOSE YOUR SIDE", nullptr);
    EXPECT_STREQ(pausestate.title, "CHOOSE YOUR SIDE");
    pauseart.banners[0] = nullptr;
}

// Two machines on a TCP "null-modem cable" (this program again is the
// other), both running the leave confirmation from the same owner's events:
// "yes" closes the menu on both; the master's leaves the match on both, and
// another owner's only on its own machine, which hangs up to do it.
struct LeaveCable : testing::Test {
    void machine()
    {
        runexitlist();
        sessiontestinit();
        linkpeercablemachine();
        if (HasFatalFailure())
            return;
        CONTROLS_reset();
        VIEW_reset();
        VIEW_setwindow(640, 480);
        scriptedmenus();
    }
    void TearDown() override
    {
        PAUSE_resethooks();
        MENU_resethooks();
        linkpeercabledone();
        sessiontestdone();
    }
    // Both machines: the owner's "yes" on screen 2. Each screen switch waits
    // for the other machine, so the two run it side by side.
    void play()
    {
        const int32_t me = LINK_getownid();
        CONTROLS_initmachine();
        ASSERT_EQ(LINK_sync(), 1);
        for (int32_t owner : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "owner " << owner << ", machine " << me);
            PAUSE_resethooks();
            pausehooks.INPUT_testmenukey = menukey;
            pausestate.owner = owner;
            PAUSE_setscreen(PAUSESCREEN_LEAVEMATCH);
            ASSERT_EQ(pausestate.screen, 2);
            // The other machine's owner sees the choice enabled only when
            // the owner is the master.
            EXPECT_EQ(MENU_isdisabled(1), owner != me && owner != 0 ? 1 : 0);
            settle();
            choose(1);
            EXPECT_EQ(pausestate.screen, 0);
            const bool mine = owner == me;
            // The master leaving ends the match for all with the link up
            // (the other machine would play on alone); another machine
            // leaving hangs up.
            const bool leaves = mine || owner == 0;
            EXPECT_EQ(pausestandins.quit, leaves ? 1 : 0);
            EXPECT_EQ(pausestandins.hudreset, leaves ? 1 : 0);
            EXPECT_EQ(pausestandins.quitrequest, 0);
            EXPECT_EQ(LINK_isopen(), mine && owner != 0 ? 0 : 1);
            if (owner == 0) {
                EXPECT_EQ(LINK_sync(), 1);
            }
            matchclock.ticks += PAUSE_REOPENGUARD;
        }
    }
};

TEST_F(LeaveCable, TheOwnersYesClosesTheMenuOnBothAndTheMastersLeavesOnBoth)
{
    machine();
    ASSERT_TRUE(serial_plug(0, "listen:127.0.0.1:0"));
    const int tcp = serial_listenport(0);
    const pid_t child = linkpeerspawn("LeaveCable.Answerer", "connect:127.0.0.1:" + std::to_string(tcp));
    ASSERT_EQ(LINK_call(), 1);
    play();
    EXPECT_EQ(linkpeerwait(child, 30), 0);
    LINK_disconnect();
}

TEST_F(LeaveCable, Answerer)
{
    const char* wire = std::getenv("KOVA_LINKPEER");
    if (!wire)
        GTEST_SKIP() << "the other machine of TheOwnersYesClosesTheMenuOnBothAndTheMastersLeavesOnBoth";
    machine();
    ASSERT_TRUE(serial_plug(0, wire));
    ASSERT_EQ(LINK_answer(), 1);
    ASSERT_EQ(LINK_getownid(), 1);
    play();
}

} // namespace
} // namespace kova
