/*
 * Drives the keyboard code through a simulated keyboard, mouse and game port and checks the codes
 * that come out. The fixture installs the interrupt handler before each test and resets the module
 * after it; most scripts go through run, which plays them and then drains the ring. Tests that
 * queue several keys first widen typeahead, because the initial setting holds one.
 */
#include "lib/sys/key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/sys/joy.h"
#include "lib/sys/mouse.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/gameport.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/linmem.h"
#include "platform/mouse.h"

namespace kova {

namespace {

int exits = 0;
// Takes the place of the exit hook, so that the debug combinations are counted and the test goes
// on.
void countexit() { exits++; }

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        platform_setmemory(8u << 20, 600u << 10);
        exits = 0;
        qzkexit = countexit;
        initkey();
    }
    // Removes the handler and puts typeahead, the lock flags and the bindings back, so no test
    // inherits them.
    void TearDown() override { keyreset(); }

    // Play a script through the keyboard interrupt and collect the codes the
    // ring then holds.
    std::vector<int32_t> run(const std::string& script)
    {
        std::string error;
        EXPECT_TRUE(inputscript_load(script, &error)) << error;
        // The whole script is played before anything is read, so its keys must all fit in the
        // ring.
        inputscript_advance(100000);
        std::vector<int32_t> codes;
        while (int32_t k = normkey())
            codes.push_back(k);
        return codes;
    }
};

using CODES = std::vector<int32_t>;

TEST_F(KeyTest, ScriptedKeysGiveTheirCodesThroughTheInterrupt)
{
    // Several cases produce more than one key; with the initial mask the second would empty the
    // ring.
    typeahead = 15;
    struct CASE {
        const char* script;
        CODES codes;
    } cases[] = {
        {"0 key f1", {0x3B00}},
        {"0 key 1", {0x31}},
        {"0 key lshift down\n0 key a\n0 key lshift up", {0x41}},
        {"0 key caps\n0 key a\n0 key caps", {0x41}},
        {"0 key caps\n0 key rshift down\n0 key a\n0 key rshift up\n0 key caps", {0x41}},
        {"0 key up\n0 key kp8", {0x4800, 0x4800}},
        {"0 key ctrl down\n0 key m\n0 key 2\n0 key 6\n0 key equals\n0 key ctrl up", {0x3200, 0x1E, 0x3300}},
        {"0 key alt down\n0 key q\n0 key f10\n0 key 1\n0 key alt up", {0x1000, 0x8100, 0x21}},
        {"0 key lshift down\n0 key tab\n0 key f11\n0 key kpstar\n0 key 8\n0 key lshift up", {0x8F00, 0x8900, 0x2A}},
        {"0 key kp5\n0 key kpminus\n0 key del\n0 key kpenter", {0x4C00, 0x2D, 0x5300, 0x0D}},
        {"0 key 59\n0 key e0:5b\n0 key lshift\n0 key numlock", {}}, // no code above 5Ah, none for modifiers
        {"0 type Hi!", {0x48, 0x69, 0x21}},
    };
    // All cases share one keyboard, so each script releases its modifiers and switches Caps Lock
    // off again.
    for (auto& c : cases)
        EXPECT_EQ(run(c.script), c.codes) << c.script;
    // Num Lock was pressed once in the scripts, and the flag stays on.
    EXPECT_EQ(numlockflag.load(), 1);
}

TEST_F(KeyTest, KeyStateFollowsMakeAndBreakIncludingExtendedKeys)
{
    keyboard_press(0x48, 1);
    EXPECT_EQ(keystate(0x48), 1);
    EXPECT_EQ(rawkeycode.load(), 0x48);
    EXPECT_EQ(extendedkey.load(), 1);
    EXPECT_EQ(normkey(), 0x4800);
    keyboard_release(0x48, 1);
    EXPECT_EQ(keystate(0x48), 0);
    // The shift the keyboard fakes around an extended key changes nothing.
    for (uint8_t b : {0xE0, 0x2A, 0xE0, 0x52, 0xE0, 0xD2, 0xE0, 0xAA})
        keyboard_sendbyte(b);
    // The make code 2Ah after E0h returned before the key was marked as held.
    EXPECT_EQ(keystate(0x2A), 0);
    EXPECT_EQ(normkey(), 0x5200);
    // The prefix bytes themselves count as releases of 60h and 61h.
    kstate[0x60] = 1;
    keyboard_sendbyte(0xE0);
    EXPECT_EQ(kstate[0x60].load(), 0);
    keyboard_sendbyte(0x48);
    // That makes 16 bytes: 2 for the first press, 2 for its release, 8 in the loop, then 1, 1 and
    // 2.
    keyboard_release(0x48, 1);
    // The handler acknowledged every byte at the interrupt controller.
    EXPECT_EQ(platform_eoicount(), 16u);
    EXPECT_EQ(keyboard_waiting(), 0);
}

TEST_F(KeyTest, FullRingEmptiesItself)
{
    // With the initial mask the ring holds one waiting key; a second key
    // before the program reads catches up with the reader.
    EXPECT_EQ(run("0 key a\n0 key b"), CODES{});
    EXPECT_EQ(run("0 key a"), CODES{0x61});
    typeahead = 15;
    EXPECT_EQ(run("0 type abcdefghijklmno"),
              CODES({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'}));
    // The sixteenth key brings the write index round to the read index, which looks the same as an
    // empty ring.
    EXPECT_EQ(run("0 type abcdefghijklmnop"), CODES{});
    // Reading keeps room: 15 waiting, one read, one more still fits.
    inputscript_load("0 type abcdefghijklmno", nullptr);
    inputscript_advance(1);
    EXPECT_EQ(normkey(), 'a');
    inputscript_load("0 key z", nullptr);
    inputscript_advance(1);
    std::vector<int32_t> rest;
    while (int32_t k = normkey())
        rest.push_back(k);
    // The 14 letters left after the one read, plus the z.
    EXPECT_EQ(rest.size(), 15u);
    EXPECT_EQ(rest.back(), 'z');
}

TEST_F(KeyTest, CapsLockTogglesWithItsLed)
{
    run("0 key caps");
    EXPECT_EQ(capslockflag.load(), 1);
    // Bit 2 is the Caps Lock lamp.
    EXPECT_EQ(keyboard_leds(), 4);
    EXPECT_EQ(run("0 key b"), CODES{0x42});
    run("0 key caps");
    EXPECT_EQ(keyboard_leds(), 0);
}

// The script triggers the hook twice, first with Ctrl+Alt+Del and then, after Alt is released,
// with Ctrl+Esc. With debugexit at 0 the same keys arrive as ordinary codes.
TEST_F(KeyTest, DebugCombinationsCallTheExitHookOnlyWhenEnabled)
{
    typeahead = 15;
    run("0 key ctrl down\n0 key alt down\n0 key del\n0 key alt up\n0 key esc\n0 key ctrl up");
    EXPECT_EQ(exits, 2);
    debugexit = 0;
    exits = 0;
    EXPECT_EQ(run("0 key ctrl down\n0 key alt down\n0 key del\n0 key alt up\n0 key esc\n0 key ctrl up"),
              CODES({0x5300, 0x1B}));
    EXPECT_EQ(exits, 0);
}

TEST_F(KeyTest, PrintScreenWithShiftRaisesInterrupt5)
{
    static int prints = 0;
    prints = 0;
    platform_setvect(5, {[] { prints++; }, CODESELECTOR});
    run("0 key lshift down\n0 key kpstar down");
    EXPECT_EQ(prints, 1);
    // The key is still down, but the handler cleared its state when it raised the interrupt.
    EXPECT_EQ(keystate(0x37), 0);
}

int handled = 0;
int32_t keyseeninhandler = -1;
void f1handler()
{
    handled++;
    // A second run of the handler here would recurse; getting the key back shows that nested calls
    // skip the bindings.
    keyseeninhandler = interpretkey(0x3B00); // nested: passed through
}

TEST_F(KeyTest, BoundHandlersRunOnceAndSwallowTheirKey)
{
    handled = 0;
    interpretsub(0x3B00, f1handler);
    interpretsub('x', f1handler); // the same handler keeps its slot
    EXPECT_EQ(keysubfuncs[0], f1handler);
    EXPECT_EQ(keysubfuncs[1], nullptr);
    // Both keys hold 1, which is slot 0 plus one.
    EXPECT_EQ(extkeysubs[0x3B], 1);
    EXPECT_EQ(normkeysubs['x'], 1);
    keyboard_tap(0x3B);
    EXPECT_EQ(testkey(), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(keyseeninhandler, 0x3B00);
    keyboard_tap(0x3C); // F2 has no handler
    EXPECT_EQ(testkey(), 0x3C00);
    // Extended codes above 84h share the last entry.
    interpretsub(0x8400, f1handler);
    EXPECT_EQ(interpretkey(0x8E00), 0);
    interpretclear(0x3B00);
    EXPECT_EQ(interpretkey(0x3B00), 0x3B00);
    // The second run came from 8E00h; the cleared key 3B00h added none.
    EXPECT_EQ(handled, 2);
}

TEST_F(KeyTest, KeySourcesAndTheirConventions)
{
    keyboard_press(0x2A);
    EXPECT_EQ(statekeyfunc(0x02), 1);
    EXPECT_EQ(statekeyfunc(0x12), 1);
    keyboard_tap(0x1E);
    keyboard_release(0x2A);
    // nextkey and the 01h request leave the key in place, so the 00h request still finds it.
    EXPECT_EQ(nextkey(), 'A');
    EXPECT_EQ(statekeyfunc(0x01), 'A');
    EXPECT_EQ(statekeyfunc(0x00), 'A');
    EXPECT_EQ(statekeyfunc(0x01), 0);
    EXPECT_EQ(statekeyfunc(0x02), 0);
    // Static, because a lambda that becomes a plain function pointer cannot capture a local.
    static int32_t mine = 0;
    keysub([] { return mine; });
    mine = 77;
    EXPECT_EQ(testkey(), 77);
    EXPECT_EQ(inkey(), 77);
}

TEST_F(KeyTest, WithoutTheHandlerKeysComeFromTheBios)
{
    restorekey();
    EXPECT_EQ(keyfunc, intkeyfunc);
    keyboard_press(0x2A);
    keyboard_tap(0x1E);
    // The BIOS reports the left Shift as bit 1.
    EXPECT_EQ(shiftstate() & 3, 2);
    // The BIOS puts the scan code 1Eh above the character 41h; normkey then drops the upper byte.
    EXPECT_EQ(intkeyfunc(0x01), 0x1E41);
    EXPECT_EQ(normkey(), 0x41);
    keyboard_tap(0x3B);
    EXPECT_EQ(normkey(), 0x3B00);
    EXPECT_EQ(normkey(), 0);
    // Installing again takes the keyboard back; removing clears stuck
    // modifiers in the BIOS flags.
    initkey();
    keyboard_tap(0x1E);
    // Shift was not released since the press above, but initkey cleared the key states, so the
    // letter is small.
    EXPECT_EQ(normkey(), 'a');
    restorekey();
    EXPECT_EQ(shiftstate() & 0x0F, 0);
    EXPECT_EQ(numlockset(), 0);
    EXPECT_EQ(shiftstate() & 0x20, 0x20);
    numlockclear();
    EXPECT_EQ(shiftstate() & 0x20, 0);
}

TEST_F(KeyTest, MouseAndJoystickBecomeCursorKeysAfterFourReadings)
{
    keysub(mousecosi);
    static int32_t buttons = 0;
    mousehooks.readmouse = [] { return int(buttons); };
    // The timer's divisor goes in as low byte, then high byte.
    outp(0x40, 11931 & 0xFF); // the library's 100 Hz
    outp(0x40, 11931 >> 8);
    gameport_attach();
    gameport_setstick(0, 1);
    initjoy();
    // Calibrate stick A on its stops first.
    for (int pass = 0; pass < 2; pass++)
        for (int counts : {40, 1140}) {
            gameport_setaxis(0, counts);
            gameport_setaxis(1, counts);
            for (int i = 0; i < 20; i++)
                joystick();
        }
    gameport_setaxis(0, GAMEPORT_CENTRE);
    gameport_setaxis(1, GAMEPORT_CENTRE);
    // The stick was last on a stop, so the centre needs its own four readings to be accepted.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(testkey(), 0); // centre
    buttons = 1;
    EXPECT_EQ(testkey(), 0);
    EXPECT_EQ(testkey(), 0);
    EXPECT_EQ(testkey(), 0);
    // The fourth equal reading is the first to count.
    EXPECT_EQ(testkey(), 0x0D);
    EXPECT_EQ(testkey(), 0); // held: waits for the repeat delay
    ticks += 70;
    // 70 ticks bring the first repeat; after it 14 are too few and the fifteenth brings the next.
    EXPECT_EQ(testkey(), 0x0D);
    ticks += 14;
    EXPECT_EQ(testkey(), 0);
    ticks += 1;
    EXPECT_EQ(testkey(), 0x0D);
    buttons = 0;
    gameport_setaxis(1, 40); // up
    gameport_setaxis(0, 1140); // right
    int32_t got = 0;
    for (int i = 0; i < 4; i++)
        got = testkey();
    // Up (1) and right (4) combine to entry 5 of the cursor table.
    EXPECT_EQ(got, 0x4900);
    // Keys come first.
    keyboard_tap(0x1E);
    EXPECT_EQ(testkey(), 'a');
}

} // namespace

} // namespace kova
