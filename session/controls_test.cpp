// The controllers on one machine: the wire form of input frames, the word
// tables, the readers, turning by the camera, menu keys as commands, the
// menu handover, claims, and a machine that drops out.
#include "session/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <initializer_list>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "lib/sys/joy.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "link/fakenet.h"
#include "link/link.h"
#include "link/linkpeer.h"
#include "link/modemcfg.h"
#include "engine/match.h"
#include "session/pausectl.h"
#include "view/camera.h"
#include "platform/gameport.h"
#include "platform/mouse.h"
#include "platform/padlib.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/serial.h"
#include "services/grip.h"
#include "services/options.h"
#include "testkit/machine.h"
#include "tools/gripwriter.h"

namespace kova {
namespace {

// Drives the controller layer with scripted devices and checks each stage between a device reading
// and the words the engine gets. The tests set key states, mouse globals, game-port axes or
// scripted pads, then call a reader directly or run a whole step. step() takes the sent message
// off the link itself, so a test that wants the controller words must pack codes again and let
// INPUT_poll receive them. Slots written with bind() reach this machine's readers only after
// CONTROLS_assign. The last two tests form a pair, the first starting the second as another
// process and comparing the two logs.
constexpr int ESC = 0x01, F9 = 0x43, UP = 0x48, DOWN = 0x50, LEFT = 0x4B, HOME = 0x47, KEYQ = 0x10, KEYA = 0x1E,
              KEYS = 0x1F, KEYD = 0x20, ENTER = 0x1C, KEYW = 0x11, KEYE = 0x12;

void release()
{
    for (auto& k : kstate)
        k = 0;
}
// Releases everything first, so the keys listed are the only ones down. A second call replaces the
// first and does not add to it.
void hold(std::initializer_list<int> keys)
{
    release();
    for (int k : keys)
        kstate[k] = 1;
}

// What one step of the timer sent: a command word, or machine 0's codes.
struct SENT {
    // Stays 0 when the link had nothing to deliver.
    int32_t kind = 0;
    // The command number sits above the low byte and the sender's machine number in it, so 2 << 8
    // is command 2 from machine 0. It remains 0 for a frame, which lets one table check both
    // kinds.
    uint32_t command = 0;
    int32_t codes[4] = {};
};

// Calls the timer's reader by hand, lets two fake ticks pass and receives directly from the link.
// The message is used up here, so a later INPUT_poll finds nothing of this step.
SENT step()
{
    CONTROLS_read();
    faketicks(2);
    SENT s;
    // The payload begins at byte 2: four little-endian bytes for a command, or the five bytes of
    // machine 0's input frame.
    uint8_t message[LINK_MESSAGESIZE + 2];
    s.kind = LINK_receive(message);
    if (s.kind == LINK_COMMAND)
        s.command = getle32(message + 2);
    else if (s.kind == LINK_FRAME)
        CONTROLS_unpackframe(message + 2, s.codes);
    // A step sends either a command or a frame. A second message here would mean both went out,
    // and the machines would count steps differently.
    EXPECT_EQ(LINK_receive(message), 0) << "one message a step";
    return s;
}

// One machine alone on the link as machine 0, with the devices reset and no slot bound. A test
// adds only the devices and slots it needs.
struct Controls : testing::Test {
    void SetUp() override
    {
        fakenetinit();
        ipx_configure("none", nullptr, 0);
        LINK_resethooks();
        ASSERT_EQ(LINK_init(), 1);
        release();
        mouse_reset();
        mousereset();
        joyreset();
        GRIP_reset();
        gameport_attach();
        gameport_reset();
        optionsrecord.value[OPT_FOURBUTTON] = 0;
        // The reset comes first because it returns the layer to its state before start-up, and so
        // would wipe what CONTROLS_initmachine sets.
        CONTROLS_reset();
        CONTROLS_initmachine();
        // Quadrant 3 turns nothing.
        camerastate.mode = 2;
        // With mode 2 this yaw selects quadrant 3, so a reader test sees up as 1 and left as 8,
        // just as pressed.
        camerarecord.yaw = 700 << 6;
    }
    void TearDown() override
    {
        release();
        LINK_shutdown();
        SESSION_closeall();
        runexitlist();
        ipx_reset();
    }
    // Slot i driven by machine m's code 'position' from 'device'.
    static void bind(int i, int m, int position, int device, int side = 0)
    {
        // Fills the table entry only. The four zeros are setting, fullbuttons and the two screen
        // timers.
        controlslots[i] = CONTROLSLOT{m, device, side, 0, 0, 0, 0, position};
    }
};

TEST_F(Controls, FramesCarryTenBitCodesInEveryPlace)
{
    const int32_t cases[][4] = {
        {0x3FF, 0x000, 0x2A5, 0x15A}, {0x100, 0x200, 0x300, 0x0FF}, {0x000, 0x3FF, 0x000, 0x3FF}, {1, 2, 0x301, 0x280},
    };
    for (auto& c : cases) {
        uint8_t frame[5];
        CONTROLS_packframe(c, frame);
        // The fifth byte collects bits 8 and 9 of the four codes, code 0 lowest. In the first case
        // those pairs are 3, 0, 2 and 1, which gives 3 + 0x20 + 0x40 = 0x63.
        EXPECT_EQ(frame[4], uint8_t((c[0] >> 8) | (c[1] >> 8) << 2 | (c[2] >> 8) << 4 | (c[3] >> 8) << 6));
        int32_t back[4];
        CONTROLS_unpackframe(frame, back);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(back[k], c[k]) << k;
        // Through the link into the controller words.
        CONTROLS_pack(c);
        // CONTROLS_pack only queues the frame, so time must pass before INPUT_poll can take it.
        faketicks(2);
        ASSERT_EQ(INPUT_poll(), 1);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(ctrlstate.words[k], CONTROLS_decode(c[k])) << k;
    }
    // The four frames were consumed one for one in the loop. With nothing waiting the poll answers
    // -1 and clears the new-input flag.
    EXPECT_EQ(INPUT_poll(), -1);
    EXPECT_EQ(controls.newinput, 0);
}

TEST_F(Controls, CodesDecodeToTheEnginesWords)
{
    // Bits 0-3 pass through, bits 4-6 are a number looked up in a table, and bits 7, 8 and 9
    // become 0x80, 0x800 and 0x1000. So 0x395 splits into direction 5, combination 1 (0x10) and
    // all three extras, together 0x1895.
    const int32_t cases[][2] = {
        {0x00F, 0x0F},     {1 << 4, 0x10},    {2 << 4, 0x20},    {3 << 4, 0x40},   {4 << 4, 0x100},
        {5 << 4, 0x200},   {6 << 4, 0x2000},  {7 << 4, 0x4000},  {0x080, 0x80},    {0x100, 0x800},
        {0x200, 0x1000},   {0x380, 0x1880},   {0x395, 0x1895},
    };
    for (auto& c : cases)
        EXPECT_EQ(CONTROLS_decode(c[0]), c[1]) << std::hex << c[0];
}

TEST_F(Controls, TheKeyboardReader)
{
    // Directions are ORed, so opposite keys both show (1 | 2 = 3) and Home is up with left, 9. The
    // button keys select one number in bits 4-6: A with S is 6, not 1 | 2, and W gives way when S
    // is also down. Q is a bit of its own and combines with the others.
    struct {
        std::initializer_list<int> keys;
        int32_t code;
    } cases[] = {
        {{}, 0},           {{UP}, 1},          {{UP, DOWN}, 3},     {{HOME}, 9},      {{LEFT, HOME}, 9},
        {{KEYA, KEYS}, 0x60}, {{KEYA, KEYD}, 0x70}, {{KEYA}, 0x10},  {{ENTER}, 0x10}, {{KEYS}, 0x20},
        {{KEYD}, 0x30},    {{KEYW}, 0x40},     {{KEYE}, 0x50},      {{KEYQ}, 0x80},   {{KEYQ, KEYA}, 0x90},
        {{KEYW, KEYS}, 0x20},
    };
    // Slot -1 means no pad slot is served, which leaves directions unturned.
    LOCALCONTROLLER rec{DEVICE_KEYBOARD, -2, -1, 2, CONTROLS_readkeyboard};
    for (auto& c : cases) {
        hold(c.keys);
        EXPECT_EQ(CONTROLS_readkeyboard(&rec), c.code) << *c.keys.begin();
    }
    // Q with A reaches the engine as the extra button and the first combination.
    hold({KEYQ, KEYA});
    EXPECT_EQ(CONTROLS_decode(CONTROLS_readkeyboard(&rec)), 0x80 | 0x10);
}

TEST_F(Controls, DirectionsTurnByTheCameraQuadrant)
{
    // code, quadrants 0-3
    const int32_t table[][5] = {
        {1, 8, 2, 4, 1}, {2, 4, 1, 8, 2}, {4, 1, 8, 2, 4},  {5, 9, 10, 6, 5},  {6, 5, 9, 10, 6},
        {8, 2, 4, 1, 8}, {9, 10, 6, 5, 9}, {10, 6, 5, 9, 10}, {3, 0, 0, 0, 0}, {12, 0, 0, 0, 0}, {15, 0, 0, 0, 0},
    };
    for (auto& row : table)
        for (int q = 0; q < 4; q++) {
            // The quadrant is stored times 16, the row length of the turning table, so adding the
            // code gives the index.
            controls.quadrant = q * 16;
            EXPECT_EQ(CONTROLS_remapdirection(row[0], 5), row[q + 1]) << row[0] << " " << q;
            // Unturned: no slot, or a slot whose directions are fixed.
            EXPECT_EQ(CONTROLS_remapdirection(row[0], -1), row[0]);
            controls.fixeddirection[5] = 1;
            EXPECT_EQ(CONTROLS_remapdirection(row[0], 5), row[0]);
            controls.fixeddirection[5] = 0;
        }
}

TEST_F(Controls, PlayTurnsByTheCamerasQuadrantOncePerStep)
{
    // Position 1 puts the code second in the frame. The check on codes[0] shows that the unbound
    // first position stays 0.
    bind(0, 0, 1, DEVICE_KEYBOARD);
    CONTROLS_assign();
    hold({UP});
    // Modes 0 and 1 use quadrant 1 whatever the yaw, so up becomes 2 even at 700 << 6. In mode 2
    // the yaw decides: 0, 300, 500 and 700 (each << 6) give quadrants 0 to 3, and up becomes 8, 2,
    // 4 and 1.
    struct {
        int32_t mode, yaw, code;
    } cases[] = {
        {0, 0, 2}, {1, 700 << 6, 2}, {2, 700 << 6, 1}, {2, 0, 8}, {2, 300 << 6, 2}, {2, 500 << 6, 4},
    };
    for (auto& c : cases) {
        camerastate.mode = c.mode;
        camerarecord.yaw = c.yaw;
        SENT s = step();
        ASSERT_EQ(s.kind, LINK_FRAME);
        EXPECT_EQ(s.codes[1], c.code) << c.mode << " " << c.yaw;
        EXPECT_EQ(s.codes[0], 0);
    }
}

TEST_F(Controls, MenuKeysTravelAsCommandsInPlaceOfInput)
{
    bind(0, 0, 0, DEVICE_KEYBOARD);
    CONTROLS_assign();
    // A held Esc sends the open-menu command at every step, and no frame.
    hold({ESC, UP});
    for (int n = 0; n < 3; n++) {
        SENT s = step();
        ASSERT_EQ(s.kind, LINK_COMMAND) << n;
        EXPECT_EQ(s.command, 2u << 8);
        // step() already took the command, so nothing may be left over, neither a repeat nor a
        // frame for the held up key.
        ASSERT_EQ(INPUT_poll(), -1);
    }
    // When two menu keys are down one command goes out, and Esc wins over scan code 0x09. A menu
    // key outside the active set does not block the step: F9 under set 13 still lets an input
    // frame go.
    struct {
        int32_t keyset;
        std::initializer_list<int> keys;
        int32_t kind;
        uint32_t command;
    } cases[] = {
        {0, {F9}, LINK_COMMAND, 1u << 8},  {0, {0x0A}, LINK_COMMAND, 14u << 8}, {0, {0x09, ESC}, LINK_COMMAND, 2u << 8},
        {13, {F9}, LINK_FRAME, 0},         {13, {ESC}, LINK_COMMAND, 2u << 8},  {14, {ESC}, LINK_FRAME, 0},
        {0, {}, LINK_FRAME, 0},
    };
    for (auto& c : cases) {
        ctrlstate.menukeyset = c.keyset;
        hold(c.keys);
        SENT s = step();
        EXPECT_EQ(s.kind, c.kind) << c.keyset;
        EXPECT_EQ(s.command, c.command) << c.keyset;
    }
    // The chat line's Esc: one command, then input again.
    ctrlstate.menukeyset = 0;
    release();
    // The request is used up by the step that sends it, so the step after is a frame again with no
    // key having been released.
    CONTROLS_requestescape();
    EXPECT_EQ(step().command, 2u << 8);
    EXPECT_EQ(step().kind, LINK_FRAME);
    // With no menu keys at all the request waits.
    ctrlstate.menukeyset = 14;
    CONTROLS_requestescape();
    EXPECT_EQ(step().kind, LINK_FRAME);
    ctrlstate.menukeyset = 13;
    EXPECT_EQ(step().command, 2u << 8);
}

TEST_F(Controls, ACommandIsAStepOfItsOwnAndNamesItsSender)
{
    // A command counts as a received step, so the poll answers 1 although no controller input came
    // with it.
    ASSERT_EQ(LINK_sendcommand(7u << 8 | 0), 1);
    faketicks(1);
    ASSERT_EQ(INPUT_poll(), 1);
    int32_t device = 99;
    EXPECT_EQ(INPUT_testmenukey(4, &device), 0);
    // A key that does not match also sets the device to -1, overwriting the 99. On a match it
    // receives the sender's machine number.
    EXPECT_EQ(device, -1);
    EXPECT_EQ(INPUT_testmenukey(7, &device), 1);
    EXPECT_EQ(device, 0);
    // No controller may seem held in a command step, so all 32 words are cleared.
    for (int32_t w : ctrlstate.words)
        EXPECT_EQ(w, 0);
    // Ids of 8 or more, or of a machine not in play, are not commands: the
    // next message counts instead.
    for (uint32_t sender : {9u, 8u, 0xFFu, 3u}) {
        ASSERT_EQ(LINK_sendcommand(2u << 8 | sender), 1);
        faketicks(1);
        EXPECT_EQ(INPUT_poll(), -1) << sender;
        EXPECT_EQ(controls.menucommand, -1);
        EXPECT_EQ(INPUT_testmenukey(2, &device), 0);
    }
    // Command 0x12 from sender 9, with a real frame behind it. One poll must skip the first and
    // deliver the second; returning early would cost this machine a step.
    ASSERT_EQ(LINK_sendcommand(0x1209), 1);
    const int32_t codes[4] = {0x15, 0, 0, 0};
    CONTROLS_pack(codes);
    faketicks(4);
    ASSERT_EQ(INPUT_poll(), 1);
    EXPECT_EQ(controls.menucommand, -1);
    EXPECT_EQ(ctrlstate.words[0], 0x15);
}

TEST_F(Controls, TheMouseFlicksLikeAStick)
{
    // Presence and the last position are set by hand, so the first move is measured from 100, 100.
    controls.mousepresent = 1;
    LOCALCONTROLLER rec{DEVICE_MOUSE, -1, -1, 2, CONTROLS_readmouse};
    mx = 100;
    my = 100;
    controls.mousex = 100;
    controls.mousey = 100;
    // A move of 33 or more between two readings pushes the imaginary stick one place that way,
    // while 32 does nothing. From left (8), 33 to the right only returns to the centre, and a
    // second 33 is needed to reach right (4). The axes are independent, and pushing further at the
    // end stop keeps the state.
    struct {
        int32_t dx, dy, state;
    } moves[] = {
        {-33, 0, 8}, {33, 0, 0}, {33, 0, 4}, {32, 0, 4}, {-32, 32, 4}, {0, -33, 5},
        {0, 33, 4}, {0, 40, 6},  {-40, -40, 0}, {-50, 0, 8}, {-50, 0, 8},
    };
    for (auto& m : moves) {
        mx += m.dx;
        my += m.dy;
        // The state persists between readings, so the order of the rows matters: each result is
        // the starting point of the next.
        EXPECT_EQ(CONTROLS_readmouse(&rec) & 15, m.state) << m.dx << " " << m.dy;
        EXPECT_EQ(controls.mousemovestate, m.state);
    }
    // The middle button alone, or any two together, reads as combination 3.
    const int32_t buttons[][2] = {{0, 0}, {1, 0x10}, {2, 0x20}, {3, 0x30}, {4, 0x30}, {5, 0x30}, {6, 0x30}};
    for (auto& b : buttons) {
        mbuttons = b[0];
        EXPECT_EQ(CONTROLS_readmouse(&rec) & 0x70, b[1]) << b[0];
    }
    controls.mousepresent = 0;
    EXPECT_EQ(CONTROLS_readmouse(&rec), 0);
}

TEST_F(Controls, TheMouseInPlayIsKeptAwayFromTheEdges)
{
    // x, y -> x, y after the frame's recentring
    const int32_t cases[][4] = {{100, 100, 100, 100}, {19, 100, 160, 100}, {301, 20, 160, 20},
                                {20, 181, 20, 100}, {300, 19, 300, 100}, {5, 199, 160, 100}};
    for (auto& c : cases) {
        mx = c[0];
        my = c[1];
        CONTROLS_recentremouse(); // no local slot uses the mouse
        EXPECT_EQ(mx, c[0]);
    }
    bind(0, 0, 0, DEVICE_MOUSE);
    CONTROLS_assign();
    EXPECT_EQ(controls.nomouseinplay, 0);
    for (auto& c : cases) {
        mx = c[0];
        my = c[1];
        CONTROLS_recentremouse();
        EXPECT_EQ(mx, c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(my, c[3]) << c[0] << " " << c[1];
    }
    // In a menu the position itself is meaningful, so it must not jump.
    controls.menumode = 1; // the menu has the mouse
    mx = 5;
    CONTROLS_recentremouse();
    EXPECT_EQ(mx, 5);
}

TEST_F(Controls, SticksCalibrateAndReadOnTheGamePort)
{
    // An absent stick fails calibration, and reading it without one gives no directions.
    EXPECT_EQ(CONTROLS_calibratejoystick(0), 0);
    EXPECT_EQ(CONTROLS_readanalog(0), 0);
    gameport_setstick(0, 1);
    gameport_setaxis(0, 500);
    gameport_setaxis(1, 600);
    ASSERT_EQ(CONTROLS_calibratejoystick(0), 1);
    EXPECT_EQ(CONTROLS_calibratejoystick(1), 0);
    // A reference, not a copy, so the checks after the readings see the range as it was widened.
    const STICKCAL& c = controls.calibration[0];
    // Calibration assumes a swing of 320 each side of the centre, and a threshold lies halfway
    // out: for x, 500 - 320 = 180 and (500 + 180) / 2 = 340.
    EXPECT_EQ(c.minx, 180);
    EXPECT_EQ(c.maxx, 820);
    EXPECT_EQ(c.left, 340);
    EXPECT_EQ(c.right, 660);
    EXPECT_EQ(c.up, 440);
    EXPECT_EQ(c.down, 760);
    struct {
        int x, y;
        int32_t bits;
    } reads[] = {{500, 600, 0}, {339, 600, 8}, {340, 600, 0}, {661, 439, 5}, {500, 761, 2}, {100, 600, 8}};
    for (auto& r : reads) {
        gameport_setaxis(0, r.x);
        gameport_setaxis(1, r.y);
        readjoyport();
        EXPECT_EQ(CONTROLS_readanalog(0), r.bits) << r.x << " " << r.y;
    }
    // The last reading widened the range: the left threshold moved.
    EXPECT_EQ(c.minx, 100);
    // (500 + 100) / 2 = 300.
    EXPECT_EQ(c.left, 300);
    // 320 would have been left under the old threshold of 340. Now only the button shows.
    gameport_setaxis(0, 320);
    gameport_setbutton(1, 1);
    readjoyport();
    EXPECT_EQ(CONTROLS_readanalog(0), 0x20);
    // The two-button reader in play: both buttons make combination 3.
    gameport_setbutton(0, 1);
    readjoyport();
    LOCALCONTROLLER rec{DEVICE_STICK, 0, -1, 2, CONTROLS_readjoystick};
    EXPECT_EQ(CONTROLS_readjoystick(&rec), 0x30);
    gameport_setaxis(0, 250);
    readjoyport();
    EXPECT_EQ(CONTROLS_readjoystick(&rec), 0x38);
}

// The same four buttons give other codes in camera modes 10 and 28 than in mode 2.
TEST_F(Controls, FourButtonSticksFollowTheCameraMode)
{
    gameport_setstick(0, 1);
    gameport_setaxis(0, 500);
    gameport_setaxis(1, 500);
    ASSERT_EQ(CONTROLS_calibratejoystick(0), 1);
    EXPECT_EQ(CONTROLS_setfourbutton(1), 1);
    LOCALCONTROLLER rec{DEVICE_STICK, 0, -1, 4, CONTROLS_readjoystick};
    // port buttons (1, 2, 4, 8 pressed), camera mode, code
    struct {
        int32_t buttons, mode, code;
    } cases[] = {
        {2, 2, 0x80},   {2 | 1, 2, 0x90}, {4 | 8, 2, 0x50}, {1 | 4, 2, 0x60}, {1 | 8, 2, 0x70}, {4, 2, 0x20},
        {8, 2, 0x30},   {2 | 1, 10, 0x40}, {2, 28, 0x40},   {1, 28, 0x10},    {0, 10, 0},
    };
    for (auto& c : cases) {
        for (int b = 0; b < 4; b++)
            gameport_setbutton(b, c.buttons >> b & 1);
        camerastate.mode = c.mode;
        readjoyport();
        EXPECT_EQ(CONTROLS_readjoystick(&rec), c.code) << c.buttons << " " << c.mode;
    }
    // A second stick takes the second pair of buttons back.
    gameport_setstick(1, 1);
    CONTROLS_calibratejoystick(1);
    EXPECT_EQ(CONTROLS_setfourbutton(1), 0);
}

TEST_F(Controls, ClaimsFixDirectionsUntilReleased)
{
    bind(3, 0, 0, DEVICE_KEYBOARD);
    bind(4, 1, 0, DEVICE_KEYBOARD);
    INPUT_claimslot(3);
    INPUT_claimslot(4); // another machine's slot
    INPUT_claimslot(-1 + 21); // 20: every slot
    for (int i = 0; i < CONTROLS_SLOTS; i++)
        EXPECT_EQ(controls.fixeddirection[i], 1) << i;
    // -1 clears the saved set as well as the active one, so no earlier claim can return after a
    // menu.
    INPUT_claimslot(-1);
    for (int i = 0; i < CONTROLS_SLOTS; i++)
        EXPECT_EQ(controls.fixeddirection[i] | controls.savedfixed[i], 0) << i;
    // Claimed again from a clean state, because the claim of all slots hid what the two single
    // ones did. Slot 3 belongs to this machine and is fixed; slot 4 is machine 1's and stays as it
    // was.
    INPUT_claimslot(3);
    INPUT_claimslot(4);
    EXPECT_EQ(controls.fixeddirection[3], 1);
    EXPECT_EQ(controls.savedfixed[3], 1);
    EXPECT_EQ(controls.fixeddirection[4], 0);
    // The menu fixes every slot; its release brings back the claimed set.
    INPUT_givemenucontrol(0);
    for (int i = 0; i < CONTROLS_SLOTS; i++)
        EXPECT_EQ(controls.fixeddirection[i], 1);
    INPUT_releasemenucontrol();
    for (int i = 0; i < CONTROLS_SLOTS; i++)
        EXPECT_EQ(controls.fixeddirection[i], i == 3 ? 1 : 0) << i;
}

TEST_F(Controls, PadButtonsOfFreeAndBoundSlots)
{
    // Slot number and frame position are independent: slot 6 is served by position 2, so its word
    // is number 4 * 0 + 2.
    bind(6, 0, 2, DEVICE_KEYBOARD);
    CONTROLS_assign();
    EXPECT_EQ(localcontrollers[2].slot, 6);
    EXPECT_EQ(localcontrollers[2].device, DEVICE_KEYBOARD);
    EXPECT_EQ(localcontrollers[0].slot, -1);
    hold({KEYD});
    SENT s = step();
    ASSERT_EQ(s.kind, LINK_FRAME);
    EXPECT_EQ(s.codes[2], 0x30);
    // step() consumed the frame, so the same codes are sent again for INPUT_poll to receive. Code
    // 0x30 is combination 3, which the engine sees as 0x40.
    CONTROLS_pack(s.codes);
    faketicks(2);
    ASSERT_EQ(INPUT_poll(), 1);
    EXPECT_EQ(INPUT_padbuttons(6, 2), 0x40);
    // A free slot (machine and position -1) answers 0, as do slots out of range.
    EXPECT_EQ(INPUT_padbuttons(0, 2), 0);
    EXPECT_EQ(INPUT_padbuttons(-1, 2), 0);
    EXPECT_EQ(INPUT_padbuttons(20, 2), 0);
    // Freeing the slot must also detach the local reader, or the keyboard would go on filling
    // position 2.
    PAUSE_freeslot(6);
    EXPECT_EQ(INPUT_padbuttons(6, 2), 0);
    EXPECT_EQ(localcontrollers[2].slot, -1);
}

TEST_F(Controls, AMachineThatDropsOutLosesItsSlots)
{
    controls.presentmask = 3; // machine 1 was there; the link now has machine 0 alone
    bind(0, 0, 0, DEVICE_KEYBOARD, 0);
    bind(1, 1, 0, DEVICE_KEYBOARD, 1);
    bind(2, 1, 1, DEVICE_MOUSE, 0);
    matchstate.flags = 0;
    CONTROLS_assign();
    // Cleared a second time after the assignment, so that a flag found later can only come from
    // the poll.
    matchstate.flags = 0;
    // The poll notices the lost machine even when it has no message to return.
    EXPECT_EQ(INPUT_poll(), -1);
    EXPECT_EQ(controls.presentmask, 1);
    EXPECT_EQ(controlslots[0].machine, 0);
    EXPECT_EQ(controlslots[0].side, 0);
    for (int i : {1, 2}) {
        EXPECT_EQ(controlslots[i].machine, -1) << i;
        EXPECT_EQ(controlslots[i].side, 2);
        EXPECT_EQ(controlslots[i].position, -1);
        EXPECT_EQ(controlslots[i].device, 0);
        EXPECT_EQ(INPUT_padbuttons(i, 2), 0);
    }
    EXPECT_NE(matchstate.flags & MS::controlschanged, 0) << "every slot bound again";
    matchstate.flags = 0;
    // The present mask now agrees with the link, so a second poll finds no change.
    EXPECT_EQ(INPUT_poll(), -1);
    EXPECT_EQ(matchstate.flags & MS::controlschanged, 0) << "only once";
}

TEST_F(Controls, TheMenuReadsEveryDeviceOfTheMachine)
{
    gameport_setstick(0, 1);
    gameport_setaxis(0, 500);
    gameport_setaxis(1, 500);
    mouse_setpresent(0);
    CONTROLS_setup();
    EXPECT_EQ(controls.mousepresent, 0);
    ASSERT_EQ(controls.devicecount, 3); // keyboard, mouse (taken either way), stick
    ASSERT_EQ(controls.readcount, 3);
    // Owned by machine 0 without the mouse: code 0 the OR of the devices,
    // codes 1-3 the pointer, raw.
    INPUT_givemenucontrol(0);
    EXPECT_EQ(ctrlstate.menukeyset.load(), 13);
    EXPECT_EQ(INPUT_islocalmenuowner(), 1);
    mx = 300;
    my = 0x1FF;
    mbuttons = 1;
    hold({UP});
    gameport_setbutton(0, 1);
    CONTROLS_read();
    faketicks(4);
    ASSERT_EQ(INPUT_poll(), 1);
    int32_t w[4];
    ASSERT_EQ(INPUT_takemenuevent(w, w + 1, w + 2, w + 3), 1);
    EXPECT_EQ(w[0], 1 | 0x10);
    EXPECT_EQ(w[1], 300);
    // Raw means not passed through CONTROLS_decode, which would turn 0x1FF into 0x488F and ruin a
    // coordinate.
    EXPECT_EQ(w[2], 0x1FF);
    EXPECT_EQ(w[3], 1);
    // An event is handed out once. The second call also clears the words, so a caller that ignores
    // the result sees no stale press.
    EXPECT_EQ(INPUT_takemenuevent(w, w + 1, w + 2, w + 3), 0);
    EXPECT_EQ(w[0], 0);
    // With the mouse: (code, device) pairs, one event a device.
    INPUT_givemenumouse();
    EXPECT_EQ(controls.mousex, 160);
    EXPECT_EQ(controls.mousey, 100);
    CONTROLS_read();
    faketicks(4);
    ASSERT_EQ(INPUT_poll(), 1);
    CTRLEVENT e;
    ASSERT_EQ(INPUT_nextevent(&e), 1);
    EXPECT_EQ(e.machine, 0);
    EXPECT_EQ(e.device, DEVICE_KEYBOARD);
    EXPECT_EQ(e.code, 1);
    ASSERT_EQ(INPUT_nextevent(&e), 1);
    EXPECT_EQ(e.device, DEVICE_STICK);
    EXPECT_EQ(e.code, 0x10);
    // The mouse is marked absent and adds no event, although its button variable is still 1.
    EXPECT_EQ(INPUT_nextevent(&e), 0);
    INPUT_releasemenucontrol();
    EXPECT_EQ(ctrlstate.menukeyset.load(), 0);
    EXPECT_EQ(controls.menuowner, -1);
    EXPECT_EQ(INPUT_islocalmenuowner(), 0);
    // Another machine's menu: no keys scanned here.
    INPUT_givemenucontrol(1);
    EXPECT_EQ(ctrlstate.menukeyset.load(), 14);
    // These results hold while machine 1 owns the menu. Value 1 depends on the owner: 14 here, but
    // 13 once this machine owns it, as checked after the loop.
    const int32_t keysets[][2] = {{0, 14}, {1, 14}, {2, 13}, {3, 0}, {-1, 0}};
    for (auto& k : keysets) {
        INPUT_setmenukeys(k[0]);
        EXPECT_EQ(ctrlstate.menukeyset.load(), k[1]) << k[0];
    }
    controls.menuowner = 0;
    INPUT_setmenukeys(1);
    EXPECT_EQ(ctrlstate.menukeyset.load(), 13);
}

TEST_F(Controls, PadsThroughThePadLibrary)
{
    SCRATCHDRIVE drive;
    unsetenv("GRIP");
    padlib_reset();
    padlib_usehost(0);
    drive.put("GRIP.GLL", GRIPWRITER_file());
    // The pad has to be scripted before GRIP_load and CONTROLS_setup, since setup is what counts
    // the pads and gives them device numbers.
    padlib_scriptpad(2, 10);
    GRIP_load();
    CONTROLS_setup();
    ASSERT_EQ(controls.padcount, 1);
    // The pad scripted as number 2 is kept as slot 1, and as the first pad it becomes device 3.
    EXPECT_EQ(controls.padslots[0], 1);
    EXPECT_EQ(controls.devicecount, 3);
    EXPECT_EQ(CONTROLS_buttoncount(DEVICE_STICK), 8);
    bind(0, 0, 3, DEVICE_STICK);
    CONTROLS_assign();
    // The pad reports 8 buttons, but the local controller records only 4 or 2, the choice between
    // the two reading styles.
    EXPECT_EQ(localcontrollers[3].buttons, 4);
    // The pad's buttons (bit n button n) and what reaches the engine.
    const uint32_t cases[][2] = {
        {0, 0},          {4, 0x10},      {8, 0x20},          {16, 0x40},         {4 | 8, 0x2000}, {4 | 16, 0x4000},
        {64, 0x100},     {128, 0x200},   {32, 0x80},         {2, 0x800},         {1, 0x1000},     {1 | 2 | 32 | 4, 0x1890},
    };
    for (auto& c : cases) {
        padlib_scriptbuttons(2, c[0]);
        SENT s = step();
        ASSERT_EQ(s.kind, LINK_FRAME);
        EXPECT_EQ(CONTROLS_decode(s.codes[3]), int32_t(c[1])) << c[0];
    }
    padlib_scriptbuttons(2, 0);
    padlib_scriptaxis(2, 0, PADLIB_AXISMAX);
    EXPECT_EQ(step().codes[3], 4);
    // Both shoulders at once are the front end's pause.
    padlib_scriptbuttons(2, 1 | 2);
    EXPECT_EQ(CONTROLS_readmenu() & 0x8000, 0x8000);
    EXPECT_EQ(CONTROLS_anyinput(), 1);
    GRIP_shutdown();
    padlib_reset();
}

TEST_F(Controls, ButtonCountsByDevice)
{
    // -1 means that no button count applies to the device.
    EXPECT_EQ(CONTROLS_buttoncount(DEVICE_KEYBOARD), -1);
    EXPECT_EQ(CONTROLS_buttoncount(DEVICE_MOUSE), -1);
    EXPECT_EQ(CONTROLS_buttoncount(DEVICE_STICK), 2);
    optionsrecord.value[OPT_FOURBUTTON] = 1;
    EXPECT_EQ(CONTROLS_buttoncount(DEVICE_STICK + 1), 4);
}

// Two machines on a TCP "null-modem cable" (this program again is the other):
// each step both read the same controller words, a menu key is a step of its
// own, and commands under a false id change nothing on either machine.
using POLLLOG = std::vector<std::array<int32_t, CONTROLS_WORDS + 1>>;
// Steps are counted per machine by what it has sent. At its step 20 machine 1 sends Esc in place
// of input.
constexpr int TWOSTEPS = 40, ESCSTEP = 20;

// Machine 0 goes through the six sets in order, while machine 1 takes sets 1, 3 and 5 in turn, so
// swapped words would be noticed. The table is static because a returned initializer_list does not
// own its elements, which would otherwise be gone after the return.
std::initializer_list<int> twokeys(int me, int s)
{
    static const std::initializer_list<int> sets[] = {{}, {UP}, {KEYA}, {LEFT, KEYS}, {KEYQ, KEYD}, {HOME, KEYW}};
    return sets[(s * (me + 1) + me) % 6];
}

// Works out the expected code with the real keyboard reader. It overwrites the key states, so it
// may be used only when no reading is in progress, as after play().
int32_t twocode(int me, int s)
{
    hold(twokeys(me, s));
    LOCALCONTROLLER rec{DEVICE_KEYBOARD, -2, -1, 2, CONTROLS_readkeyboard};
    int32_t code = CONTROLS_readkeyboard(&rec);
    release();
    return code;
}

struct TwoMachines : testing::Test {
    void machine()
    {
        TESTKIT_restartmachine();
        linkpeercablemachine();
        // A fatal assertion inside a helper ends only that helper, so the failure has to be looked
        // for here.
        if (HasFatalFailure())
            return;
        release();
        CONTROLS_reset();
    }
    void TearDown() override
    {
        release();
        linkpeercabledone();
    }
    // Runs the same script on both machines and returns what each poll delivered. The link must
    // already be up, since the machine's own number picks its slot, side and keys.
    POLLLOG play()
    {
        int me = LINK_getownid();
        CONTROLS_initmachine();
        EXPECT_EQ(controls.presentmask, 3);
        controlslots[me] = CONTROLSLOT{me, DEVICE_KEYBOARD, me, 0, 0, 0, 0, 0};
        CONTROLS_assign();
        // With all directions fixed the camera has no influence, and the codes match those
        // twocode() computes without a slot.
        INPUT_claimslot(20); // directions as they come
        LINK_setinmatch(1);
        EXPECT_EQ(LINK_sync(), 1);
        POLLLOG log;
        int sent = 0;
        // Both conditions are needed: the log normally fills up, and the tick limit ends the loop
        // if the other machine stops answering.
        for (uint32_t start = ticks; log.size() < size_t(TWOSTEPS) && ticks - start < 30000;) {
            // Holding back while the link is backlogged keeps the number of sent steps exact, so
            // no input is lost to a full queue.
            if (sent < TWOSTEPS && !LINK_isbacklogged()) {
                hold(twokeys(me, sent));
                if (me == 1 && sent == ESCSTEP)
                    hold({ESC});
                // The timer's reader normally runs under the interrupt lock, so a direct call has
                // to mask interrupts as well.
                int saved = irqsave();
                CONTROLS_read();
                irqrestore(saved);
                // Commands that claim another machine's id: 9, and 5 (not in play).
                if (me == 0 && sent == 10)
                    LINK_sendcommand(2u << 8 | 9);
                if (me == 1 && sent == 15)
                    LINK_sendcommand(2u << 8 | 5);
                sent++;
            }
            // Several steps may have arrived since the last pass. Each is copied at once, because
            // the next poll overwrites the words.
            while (INPUT_poll() == 1) {
                std::array<int32_t, CONTROLS_WORDS + 1> e;
                std::memcpy(e.data(), ctrlstate.words, sizeof ctrlstate.words);
                e[CONTROLS_WORDS] = controls.menucommand;
                log.push_back(e);
            }
            timedwait(1);
        }
        release();
        // Machine 1's 39 frames each pair with one of machine 0's, and its Esc adds one step,
        // which makes 40. The two commands under false ids must not appear as steps.
        EXPECT_EQ(log.size(), size_t(TWOSTEPS));
        EXPECT_EQ(LINK_sync(), 1);
        return log;
    }
};

TEST_F(TwoMachines, BothReadTheSameControllersEveryStep)
{
    std::string file = testing::TempDir() + "kova_controls_" + std::to_string(getpid());
    machine();
    // Port 0 lets the system choose a free port, which is then read back and passed to the other
    // process.
    ASSERT_TRUE(serial_plug(0, "listen:127.0.0.1:0"));
    int tcp = serial_listenport(0);
    pid_t child = linkpeerspawn("TwoMachines.Answerer", "connect:127.0.0.1:" + std::to_string(tcp) + " " + file);
    ASSERT_EQ(LINK_call(), 1);
    POLLLOG mine = play();
    // The other machine writes its log after its play, so the file is complete only once that
    // process has ended.
    ASSERT_EQ(linkpeerwait(child, 30), 0);
    std::ifstream in(file, std::ios::binary);
    POLLLOG theirs(mine.size());
    in.read(reinterpret_cast<char*>(theirs.data()), std::streamsize(theirs.size() * sizeof theirs[0]));
    // A log shorter than this machine's own ends the read early and fails here.
    ASSERT_TRUE(in.good());
    std::remove(file.c_str());
    int commands = 0, frame = 0;
    for (size_t k = 0; k < mine.size(); k++) {
        EXPECT_EQ(mine[k], theirs[k]) << "step " << k;
        if (mine[k][CONTROLS_WORDS] != -1) {
            // Machine 1's Esc, a step with no input.
            EXPECT_EQ(mine[k][CONTROLS_WORDS], 2 << 8 | 1);
            for (int w = 0; w < CONTROLS_WORDS; w++)
                EXPECT_EQ(mine[k][size_t(w)], 0);
            commands++;
            continue;
        }
        // Machine 1 sent no input in its Esc step: its later frames pair with the next.
        int other = frame < ESCSTEP ? frame : frame + 1;
        // Up to frame 19 both sides pair by the same number. From 20 on machine 1 is one further,
        // so frame 20 pairs with its step 21 and the last, 38, with 39.
        EXPECT_EQ(mine[k][0], CONTROLS_decode(twocode(0, frame))) << k;
        EXPECT_EQ(mine[k][4], CONTROLS_decode(twocode(1, other))) << k;
        for (int w : {1, 2, 3, 5, 6, 7, 8, 31})
            EXPECT_EQ(mine[k][size_t(w)], 0);
        frame++;
    }
    EXPECT_EQ(commands, 1);
    LINK_disconnect();
}

TEST_F(TwoMachines, Answerer)
{
    const char* setting = std::getenv("KOVA_LINKPEER");
    if (!setting)
        GTEST_SKIP() << "the other machine of BothReadTheSameControllersEveryStep";
    // The setting is the wire and the file name with a space between them. The name is taken out
    // before the string is cut down to the wire.
    std::string wire = setting, file = wire.substr(wire.find(' ') + 1);
    wire.resize(wire.find(' '));
    machine();
    ASSERT_TRUE(serial_plug(0, wire.c_str()));
    ASSERT_EQ(LINK_answer(), 1);
    // The answering side must be machine 1, because the caller expects the Esc and the words from
    // 4 on to come from it.
    ASSERT_EQ(LINK_getownid(), 1);
    POLLLOG log = play();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(log.data()), std::streamsize(log.size() * sizeof log[0]));
    LINK_disconnect();
}

} // namespace
} // namespace kova
