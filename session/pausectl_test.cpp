// The controller screen from scripted controller events of several machines:
// sides, move timers, toggles, the team-size cap, the start-phase wait, the
// practice finish, and the slot helpers.
#include "session/pausectl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lib/gfx/font/text.h"
#include "lib/gfx/shape.h"
#include "lib/sys/init.h"
#include "link/fakenet.h"
#include "link/link.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/testhost.h"
#include "session/controls.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/art.h"
#include "view/pal.h"
#include "platform/ipx.h"
#include "services/matchsetup.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

std::vector<int32_t> effects;
int32_t recordeffect(SFX effect)
{
    effects.push_back(effect);
    return 0;
}

constexpr int32_t RIGHT = 4, LEFT = 8, UP = 1, FIRE = 0x10, EXTRA = 0x80;

struct EV {
    int32_t machine, device, code;
};

// One tick of the screen with these controller events (at most two a machine).
void tick(std::initializer_list<EV> events = {})
{
    std::fill(std::begin(ctrlstate.words), std::end(ctrlstate.words), 0);
    int32_t used[CONTROLS_MACHINES] = {};
    for (const EV& e : events) {
        int32_t row = 2 * e.machine + used[e.machine]++;
        ctrlstate.words[2 * row] = e.code;
        ctrlstate.words[2 * row + 1] = e.device;
    }
    controls.newinput = 1;
    controls.menucommand = -1; // as a poll of input leaves it
    PAUSE_controllerstick();
    pausestate.menuticks++;
}

// The test host's match set-up on the memory the graphics already use.
void practicematch()
{
    TESTHOST::motion = nullptr;
    std::memset(&matchsetup, 0, sizeof matchsetup);
    std::memset(matchsquad, 0, sizeof matchsquad);
    matchsetup.gametype = 4;
    matchsetup.skill = 1;
    matchsetup.outdoor = 1;
    matchsetup.halflength = 4;
    matchsetup.ruleflags = RULE_ALWAYS;
    for (int s = 0; s < 2; ++s) {
        MATCHSIDE& side = matchsetup.side[s];
        side.team = TESTHOST::teamrecords[s];
        for (int i = 0; i < 16; ++i) {
            uint8_t* p = matchsquad[s].players[i];
            std::memset(p, 0, SQUADPLAYER_SIZE);
            p[DBPLAYER_POSITION] = uint8_t(i == 0 ? 0 : 1 + (i % 10));
            p[DBPLAYER_SHIRT] = uint8_t(i + 1);
            for (int a = 0; a < 16; ++a)
                p[DBPLAYER_ATTRIBUTES + a] = uint8_t(8 + (i + a + s) % 8);
            side.squad[i] = p;
        }
        side.onpitch = 11;
        side.formation = s;
        side.mood = 2;
        side.nostanding = -1;
    }
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(3);
}

struct ControllerScreen : testing::Test {
    void SetUp() override
    {
        // Finishing switches screens through the manager, which draws: the
        // graphics, then the link's clock on the same memory.
        runexitlist();
        svctestinit();
        inittextman();
        FEUI_initzones();
        platform_resetcpu();
        inittimer(100);
        ticks = ticks + 1000000;
        libticks = libticks + 1000000;
        for (auto& t : systemtasksubs)
            t = SYSTASK{};
        netproviderreset();
        SESSION_reset();
        addsystemtask(fakeclocktask, 0, 0);
        ipx_configure("none", nullptr, 0);
        LINK_resethooks();
        ASSERT_EQ(LINK_init(), 1);
        CONTROLS_reset();
        CONTROLS_initmachine();
        PAUSE_clear();
        PAUSE_resetcontrollers();
        MENU_resethooks();
        menuhooks.AUDIO_playsfx = recordeffect;
        effects.clear();
        matchsetup.gametype = 0;
        matchteams[0].count = matchteams[1].count = 11;
        pausestate.owner = 0;
        open();
    }
    // Screen 10 open, settled.
    static void open()
    {
        pausestate.screen = PAUSESCREEN_CONTROLLERS;
        pausestate.current = &pausescreens[10];
        PAUSE_controllersinit();
        pausestate.menuticks = 10;
    }
    void TearDown() override
    {
        LINK_shutdown();
        SESSION_closeall();
        FEUI_freezones();
        runexitlist();
        ipx_reset();
    }
    static void place(int i, int m, int device, int side, int row)
    {
        controlslots[i] = CONTROLSLOT{m, device, side, 0, 0, 0, 0, row};
    }
};

TEST_F(ControllerScreen, RightRightLeftAndTheMiddleLetsGo)
{
    ASSERT_EQ(pausectl.rows, 4);
    ASSERT_EQ(pausectl.finished, -1);
    tick({{0, DEVICE_KEYBOARD, RIGHT}});
    int slot = PAUSE_findslot(DEVICE_KEYBOARD, 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(controlslots[slot].side, 1);
    EXPECT_EQ(controlslots[slot].position, 0);
    EXPECT_EQ(controlslots[slot].flash1, 2048);
    EXPECT_EQ(pausestate.rightcount, 1);
    EXPECT_EQ(pausectl.sidecount[1], 1);
    EXPECT_EQ(pausectl.motions[0].targetx, 478);
    EXPECT_EQ(effects, std::vector<int32_t>{45});
    // Right again: already on the right.
    for (int t = 0; t < 12; t++)
        tick({{0, DEVICE_KEYBOARD, RIGHT}});
    EXPECT_EQ(controlslots[slot].side, 1);
    EXPECT_EQ(controlslots[slot].flash1, 0);
    EXPECT_EQ(effects.size(), 1u);
    // Left: back to the middle, where the slot is let go 12 ticks later.
    tick({{0, DEVICE_KEYBOARD, LEFT}});
    EXPECT_EQ(controlslots[slot].side, 2);
    EXPECT_EQ(controlslots[slot].machine, 0);
    EXPECT_EQ(pausectl.motions[0].targetx, 249);
    EXPECT_EQ(pausestate.rightcount, 0);
    for (int t = 1; t < 12; t++) {
        tick();
        ASSERT_EQ(controlslots[slot].machine, 0) << t;
    }
    tick();
    EXPECT_EQ(controlslots[slot].machine, -1);
    EXPECT_EQ(controlslots[slot].position, -1);
    EXPECT_EQ(pausectl.finished, -1);
}

TEST_F(ControllerScreen, ASecondMoveWithinTheMoveTimeIsRefused)
{
    tick({{0, DEVICE_MOUSE, LEFT}});
    int slot = PAUSE_findslot(DEVICE_MOUSE, 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(controlslots[slot].side, 0);
    for (int t = 0; t < 11; t++)
        tick({{0, DEVICE_MOUSE, RIGHT}});
    EXPECT_EQ(controlslots[slot].side, 0);
    EXPECT_EQ(pausestate.leftcount, 1);
    tick({{0, DEVICE_MOUSE, RIGHT}});
    EXPECT_EQ(controlslots[slot].side, 2);
    // Another machine's controllers take rows of their own and no icon here.
    tick({{1, DEVICE_KEYBOARD, RIGHT}, {1, DEVICE_STICK, LEFT}});
    int k1 = PAUSE_findslot(DEVICE_KEYBOARD, 1), s1 = PAUSE_findslot(DEVICE_STICK, 1);
    ASSERT_GE(k1, 0);
    ASSERT_GE(s1, 0);
    EXPECT_EQ(controlslots[k1].position, 0);
    EXPECT_EQ(controlslots[s1].position, 1);
    EXPECT_EQ(pausectl.sidecount[0], 1);
    EXPECT_EQ(pausectl.sidecount[1], 1);
    EXPECT_EQ(pausestate.leftcount + pausestate.rightcount, 0);
}

TEST_F(ControllerScreen, SidesFollowTheTableAndTheTeamSize)
{
    const int32_t moves[][3] = {{0, 0, 0}, {0, 1, 2}, {0, 2, 0}, {2, 0, 0}, {2, 1, 1},
                                {2, 2, 2}, {1, 0, 2}, {1, 1, 1}, {1, 2, 1}};
    for (auto& m : moves)
        EXPECT_EQ(PAUSE_sidefor(m[0], m[1]), m[2]) << m[0] << " " << m[1];
    // Ten controllers of other machines on the left of a team of eleven.
    for (int i = 0; i < 10; i++)
        place(i, 1 + i / 4, DEVICE_STICK + i % 4, 0, i % 4);
    PAUSE_countallsides();
    EXPECT_EQ(pausectl.sidecount[0], 10);
    EXPECT_EQ(PAUSE_sidefor(2, 0), 2);
    EXPECT_EQ(PAUSE_sidefor(1, 0), 2);
    tick({{0, DEVICE_KEYBOARD, LEFT}});
    EXPECT_EQ(PAUSE_findslot(DEVICE_KEYBOARD, 0), -1);
    EXPECT_TRUE(effects.empty());
    // A team of twelve has room; so has practice.
    matchteams[0].count = 12;
    EXPECT_EQ(PAUSE_sidefor(2, 0), 0);
    matchteams[0].count = 11;
    matchsetup.gametype = 4;
    EXPECT_EQ(PAUSE_sidefor(2, 0), 0);
}

TEST_F(ControllerScreen, TogglesAndControlTypes)
{
    tick({{0, DEVICE_KEYBOARD, RIGHT}});
    int slot = PAUSE_findslot(DEVICE_KEYBOARD, 0);
    ASSERT_GE(slot, 0);
    effects.clear();
    tick({{0, DEVICE_KEYBOARD, EXTRA}});
    EXPECT_EQ(controlslots[slot].fullbuttons, 1);
    EXPECT_EQ(controlslots[slot].flash2, 1024);
    tick({{0, DEVICE_KEYBOARD, EXTRA}}); // cooling down
    EXPECT_EQ(controlslots[slot].fullbuttons, 1);
    for (int t = 0; t < 11; t++)
        tick();
    tick({{0, DEVICE_KEYBOARD, EXTRA | UP}});
    EXPECT_EQ(controlslots[slot].fullbuttons, 0);
    EXPECT_EQ(controlslots[slot].setting, 1);
    EXPECT_EQ(controlslots[slot].flash1, 64);
    EXPECT_EQ(effects, (std::vector<int32_t>{43, 43, 42}));
    for (int t = 0; t < 7; t++)
        tick();
    tick({{0, DEVICE_KEYBOARD, 2}});
    tick();
    for (int t = 0; t < 7; t++)
        tick();
    tick({{0, DEVICE_KEYBOARD, 2}});
    EXPECT_EQ(controlslots[slot].setting, 0);
    // A device with no slot has nothing to toggle.
    tick({{0, DEVICE_MOUSE, EXTRA | UP}});
    EXPECT_EQ(PAUSE_findslot(DEVICE_MOUSE, 0), -1);
}

TEST_F(ControllerScreen, TheStartOfAMatchWaitsForEveryMachine)
{
    pausestate.startphase = 1;
    pausestate.startmenu = 1;
    controls.presentmask = 3;
    pausectl.waitmask = 3;
    pausestate.menuticks = 5;
    tick({{0, DEVICE_KEYBOARD, FIRE | RIGHT}}); // too soon to confirm; the move counts
    EXPECT_EQ(pausectl.waitmask, 3);
    ASSERT_GE(PAUSE_findslot(DEVICE_KEYBOARD, 0), 0);
    pausestate.menuticks = 10;
    tick({{0, DEVICE_KEYBOARD, FIRE}});
    EXPECT_EQ(pausectl.waitmask, 2);
    EXPECT_EQ(pausectl.finished, -1);
    // A machine that has confirmed is not heard any more.
    tick({{0, DEVICE_MOUSE, LEFT}});
    EXPECT_EQ(PAUSE_findslot(DEVICE_MOUSE, 0), -1);
    tick({{1, DEVICE_KEYBOARD, 0x20}});
    EXPECT_EQ(pausectl.waitmask, 0);
    EXPECT_EQ(pausectl.finished, 4);
    EXPECT_EQ(pausestate.screen, 4) << "the start goes on to the match settings";
    EXPECT_EQ(controls.menumouse, 0);
    for (const CONTROLSLOT& s : controlslots)
        EXPECT_EQ(s.flash1, 0);
}

TEST_F(ControllerScreen, AMachineThatDropsOutIsNotWaitedFor)
{
    pausestate.startphase = 1;
    controls.presentmask = 7;
    pausectl.waitmask = 7;
    tick({{0, DEVICE_KEYBOARD, FIRE}, {2, DEVICE_KEYBOARD, RIGHT}});
    EXPECT_EQ(pausectl.waitmask, 6);
    ASSERT_GE(PAUSE_findslot(DEVICE_KEYBOARD, 2), 0);
    // Machine 2 leaves the link: its slot goes with it at the next poll.
    controls.presentmask = 7;
    EXPECT_EQ(INPUT_poll(), -1);
    EXPECT_EQ(controls.presentmask, 1);
    EXPECT_EQ(PAUSE_findslot(DEVICE_KEYBOARD, 2), -1);
    tick();
    EXPECT_EQ(pausectl.finished, 1) << "no machine left to wait for";
}

TEST_F(ControllerScreen, LaterOnlyTheOwnerConfirms)
{
    tick({{0, DEVICE_KEYBOARD, LEFT}});
    tick({{1, DEVICE_KEYBOARD, FIRE}});
    EXPECT_EQ(pausectl.finished, -1);
    // The owner's open-menu key confirms too.
    ASSERT_EQ(LINK_sendcommand(2u << 8 | 0), 1);
    faketicks(4);
    ASSERT_EQ(INPUT_poll(), 1);
    PAUSE_controllerstick();
    EXPECT_EQ(pausectl.finished, 1);
    EXPECT_EQ(effects.back(), 43);
    // A controller still sliding to the middle is let go at the finish.
    open();
    tick({{0, DEVICE_STICK, RIGHT}});
    int slot = PAUSE_findslot(DEVICE_STICK, 0);
    controlslots[slot].side = 2;
    controlslots[slot].flash1 = 8;
    tick({{0, DEVICE_STICK, FIRE}});
    EXPECT_EQ(pausectl.finished, 1);
    EXPECT_EQ(controlslots[slot].machine, -1);
}

TEST_F(ControllerScreen, PracticeStartsTheDrillOrGoesBack)
{
    practicematch();
    pausestate.previous = PAUSESCREEN_VARIANT;
    pausestate.practicedrill = 5;
    pausestate.practicevariant = 1;
    open();
    EXPECT_EQ(pausectl.rows, 2);
    tick({{0, DEVICE_KEYBOARD, FIRE}});
    EXPECT_EQ(pausectl.finished, 9);
    pausestate.practicesetpiece = 1;
    pausestate.previous = PAUSESCREEN_VARIANT;
    open();
    EXPECT_EQ(pausectl.rows, 1);
    tick({{0, DEVICE_KEYBOARD, RIGHT}, {0, DEVICE_MOUSE, RIGHT}});
    EXPECT_EQ(PAUSE_findslot(DEVICE_MOUSE, 0), -1) << "one row only";
    tick({{0, DEVICE_KEYBOARD, FIRE}});
    EXPECT_EQ(pausectl.finished, 24);
    EXPECT_EQ(drillstate.drilltype, 5);
    EXPECT_EQ(localcontrollers[0].device, DEVICE_KEYBOARD);
}

TEST_F(ControllerScreen, SlotHelpers)
{
    place(0, 0, DEVICE_KEYBOARD, 0, 2);
    place(1, 1, DEVICE_KEYBOARD, 1, 0);
    place(2, 1, DEVICE_STICK, 0, 1);
    int32_t x, y;
    PAUSE_rowplace(0, 2, &x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 250);
    PAUSE_rowplace(1, 0, &x, &y);
    EXPECT_EQ(x, 478);
    PAUSE_rowplace(0, 0, &x, &y);
    EXPECT_EQ(x, 249);
    EXPECT_EQ(y, 80);
    int32_t slot, row;
    EXPECT_EQ(PAUSE_findfree(DEVICE_MOUSE, 0, &slot, &row), 0);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(row, 0);
    controlslots[3].flash1 = 4; // a freed slot still moving is not taken
    EXPECT_EQ(PAUSE_findfree(DEVICE_MOUSE, 1, &slot, &row), 0);
    EXPECT_EQ(slot, 4);
    EXPECT_EQ(row, 2);
    controlslots[0].flash1 = 4;
    EXPECT_EQ(PAUSE_findfree(DEVICE_KEYBOARD, 0, &slot, &row), -1);
    EXPECT_EQ(slot, -1);
    PAUSE_dropdevice(1);
    EXPECT_EQ(PAUSE_findslot(DEVICE_KEYBOARD, 1), -1);
    EXPECT_EQ(PAUSE_findslot(DEVICE_STICK, 1), -1);
    EXPECT_EQ(PAUSE_findslot(DEVICE_KEYBOARD, 0), 0);
    EXPECT_EQ(pausectl.sidecount[0], 1);
    EXPECT_EQ(pausectl.sidecount[1], 0);
    PAUSE_resetcontrollers();
    for (const CONTROLSLOT& s : controlslots) {
        EXPECT_EQ(s.machine, -1);
        EXPECT_EQ(s.side, 2);
        EXPECT_EQ(s.position, -1);
        EXPECT_EQ(s.device, 0);
    }
    EXPECT_EQ(pausestate.leftcount, 0);
    // Icons: keyboard 3/4, mouse 0, two-button sticks 7, four buttons 1/2, pads 5/6.
    const int32_t icons[][3] = {{DEVICE_KEYBOARD, 0, 3}, {DEVICE_KEYBOARD, 1, 4}, {DEVICE_MOUSE, 1, 0},
                                {DEVICE_STICK, 0, 7}, {DEVICE_STICK, 1, 7}, {0, 0, 8}};
    for (auto& i : icons)
        EXPECT_EQ(PAUSE_iconnumber(i[0], i[1]), i[2]) << i[0] << " " << i[1];
    optionsrecord.value[OPT_FOURBUTTON] = 1;
    EXPECT_EQ(PAUSE_iconnumber(DEVICE_STICK, 0), 1);
    EXPECT_EQ(PAUSE_iconnumber(DEVICE_STICK, 1), 2);
    optionsrecord.value[OPT_FOURBUTTON] = 0;
}

// The screen over a match frame, as a player sees it, in two languages: the
// PNGs stay under the build for review and are read back with the stock reader.
struct ControllerScreenFrame : testing::Test {
    bool started = false;
    void SetUp() override
    {
        // A timer or link an earlier test left goes before the memory is laid anew.
        runexitlist();
        svctestinit();
        inittextman();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        if (std::system("/usr/bin/python3 -c 'import png' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-png is missing";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        VIEWSETUP s;
        VIEWHOST_start(s);
        started = true;
    }
    void TearDown() override
    {
        FEUI_freezones();
        LANG_free(); // its block goes with the host's memory
        if (started)
            VIEWHOST_stop();
    }
};

TEST_F(ControllerScreenFrame, IconsAndControlTypesOverTheMatch)
{
    CONTROLS_reset();
    MENU_resethooks();
    menuhooks.AUDIO_playsfx = recordeffect;
    FEUI_initzones();
    inittimer(100);
    ticks = ticks + 1000000;
    libticks = libticks + 1000000;
    addsystemtask(fakeclocktask, 0, 0); // the link's waits see the clock move
    // The manager with its art, as the session starts it.
    PAUSE_clear();
    PAUSE_init();
    PAUSE_remapart();
    PAUSE_installhooks();
    matchteams[0].count = matchteams[1].count = 11;
    std::filesystem::path dir = std::filesystem::current_path() / "viewframes";
    std::filesystem::create_directories(dir);
    std::string closed = (dir / "controllers_closed.png").string();
    ASSERT_EQ(VIEWHOST_writepng(VIEWHOST_frame(1), closed), 1);
    for (int32_t language : {0, 2}) {
        LANG_init(language);
        ASSERT_EQ(LANG_current(), language);
        PAUSE_setscreen(PAUSESCREEN_NONE);
        controlslots[0] = CONTROLSLOT{0, DEVICE_KEYBOARD, 0, 1, 0, 0, 0, 0};
        controlslots[1] = CONTROLSLOT{0, DEVICE_MOUSE, 1, 2, 0, 0, 0, 1};
        controlslots[2] = CONTROLSLOT{0, DEVICE_STICK, 0, 0, 1, 0, 0, 3};
        controlslots[3] = CONTROLSLOT{1, DEVICE_KEYBOARD, 1, 0, 0, 0, 0, 0};
        PAUSE_opencontrollers(0);
        ASSERT_EQ(pausestate.screen, 10);
        EXPECT_EQ(pausectl.sidecount[0], 2);
        EXPECT_EQ(pausectl.sidecount[1], 2);
        std::string png = (dir / ("controllers_" + std::to_string(language) + ".png")).string();
        ASSERT_EQ(VIEWHOST_writepng(VIEWHOST_frame(1), png), 1);
        // Read back (indexed pixels, one palette for both): which icon places
        // changed against the frame with the menu closed. Row 0
        // stands left, row 1 right, row 2 (empty) in the middle, row 3 left.
        std::string cmd = "/usr/bin/python3 -c \"import png,sys\n"
                          "def px(f):\n"
                          "  w,h,rows,i=png.Reader(filename=f).read(); return w,h,[list(r) for r in rows]\n"
                          "w,h,a=px(sys.argv[1]); _,_,b=px(sys.argv[2])\n"
                          "def changed(x,y): return int(any(a[j][i]!=b[j][i] "
                          "for j in range(y+4,y+16) for i in range(x+4,x+26)))\n"
                          "print(w,h,*[changed(x,80+85*r) for r in range(4) for x in (20,249,478)])\" " +
                          png + " " + closed;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {};
        ASSERT_NE(fgets(line, sizeof line, p), nullptr);
        pclose(p);
        EXPECT_STREQ(line, "640 480 1 0 0 0 0 1 0 1 0 1 0 0\n") << png;
    }
    // Confirmed here while machine 1 still chooses: the waiting box alone.
    pausectl.waitmask = 2;
    VIEWFRAME f = VIEWHOST_frame(1);
    ASSERT_EQ(VIEWHOST_writepng(f, (dir / "controllers_waiting.png").string()), 1);
    VIEWFRAME g = VIEWHOST_frame(1);
    EXPECT_EQ(f.pixels, g.pixels);
    int boxchanged = 0;
    for (int y = 165; y < 285; y++)
        for (int x = 205; x < 435; x++)
            boxchanged += f.pixels[size_t(640 * y + x)] != f.pixels[size_t(640 * 165 + 205)];
    EXPECT_GT(boxchanged, 100) << "the two texts in the box";
    PAUSE_setscreen(PAUSESCREEN_NONE);
    delsystemtask(fakeclocktask);
}

// Each kind of device has an icon of its own and a name in every language;
// a free row has the free row's icon and no name.
TEST_F(ControllerScreenFrame, EachDeviceHasItsOwnIconAndName)
{
    SHAPE* icons[9] = {};
    ART_getshapes(11, icons, 9);
    const int32_t kinds[] = {0, 1, 3, 5, 7, 8}; // mouse, pads of 4 and 6, keyboard, joystick, free
    std::set<std::vector<uint8_t>> pictures;
    for (int32_t icon : kinds) {
        const SHAPE* s = icons[icon];
        ASSERT_NE(s, nullptr) << icon;
        EXPECT_GE(shapewidth(s), 100) << "room for the name beside the picture";
        pictures.insert(std::vector<uint8_t>(shapepixels(s), shapepixels(s) + shapewidth(s) * shapeheight(s)));
    }
    EXPECT_EQ(pictures.size(), std::size(kinds));
    EXPECT_EQ(PAUSE_icontext(8), 0);
    for (int32_t language : {0, 1}) {
        LANG_init(language);
        ASSERT_EQ(LANG_current(), language);
        std::set<std::string> names;
        for (int32_t icon : {0, 3, 7, 1})
            names.insert(LANG_text(PAUSE_icontext(icon)));
        EXPECT_EQ(PAUSE_icontext(2), PAUSE_icontext(1));
        EXPECT_EQ(PAUSE_icontext(6), PAUSE_icontext(5));
        EXPECT_EQ(PAUSE_icontext(4), PAUSE_icontext(3));
        for (const std::string& n : names)
            EXPECT_TRUE(!n.empty() && n.rfind("Text ", 0) != 0) << n;
        EXPECT_EQ(names.size(), 4u) << language;
    }
}

} // namespace
} // namespace kova
