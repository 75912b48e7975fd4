// The hooks on the PC stand-in: the BIOS keyboard handler behind them, keys
// typed one at a time and in bursts, the swallowed system keys.
#include "services/syskeys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/linmem.h"

namespace kova {
namespace {

int printercalls = 0, breakcalls = 0, ctrlccalls = 0;

class SysKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform_setmemory(8u << 20, 600u << 10);
        keyboard_attach(); // the BIOS handler on INT 9
        printercalls = breakcalls = ctrlccalls = 0;
        platform_setvect(0x17, {[] { printercalls++; }, CODESELECTOR});
        platform_setvect(0x1B, {[] { breakcalls++; }, CODESELECTOR});
        platform_setvect(0x23, {[] { ctrlccalls++; }, CODESELECTOR});
        bios = platform_getvect(9);
    }
    void TearDown() override { SYSKEYS_enable(); }
    // The keys waiting in the BIOS buffer, as ASCII.
    std::string typed()
    {
        std::string s;
        for (;;) {
            KBDREGS r{0x0100, 0};
            keyboard_int16(r);
            if (r.zf)
                return s;
            r.ax = 0x0000;
            keyboard_int16(r);
            s += char(r.ax & 0xFF);
        }
    }
    int biosflags()
    {
        KBDREGS r{0x0200, 0};
        keyboard_int16(r);
        return r.ax & 0xFF;
    }
    FARPTR bios{};
};

TEST_F(SysKeys, InstallOnceAndRestoreEveryVector)
{
    SYSKEYS_enable(); // nothing installed: nothing changes
    EXPECT_EQ(platform_getvect(9).offset, bios.offset);
    SYSKEYS_disable();
    SYSKEYS_disable();
    EXPECT_EQ(SYSKEYS_installed(), 1);
    EXPECT_NE(platform_getvect(9).offset, bios.offset);
    for (int v : {0x17, 0x1B, 0x23})
        platform_getvect(v).offset();
    EXPECT_EQ(printercalls + breakcalls + ctrlccalls, 0); // the printer, Ctrl-Break and Ctrl-C do nothing
    SYSKEYS_enable();
    EXPECT_EQ(SYSKEYS_installed(), 0);
    EXPECT_EQ(platform_getvect(9).offset, bios.offset);
    for (int v : {0x17, 0x1B, 0x23})
        platform_getvect(v).offset();
    EXPECT_EQ(printercalls, 1);
    EXPECT_EQ(breakcalls, 1);
    EXPECT_EQ(ctrlccalls, 1);
}

TEST_F(SysKeys, SwallowsSystemKeysAndPassesTheRest)
{
    SYSKEYS_disable();
    keyboard_tap(0x1E); // a
    uint32_t eoi = platform_eoicount();
    keyboard_press(0x1D); // Ctrl
    keyboard_press(0x38); // Alt
    keyboard_press(0x53); // Delete: swallowed
    keyboard_release(0x53);
    keyboard_release(0x38);
    keyboard_release(0x1D);
    keyboard_tap(0x45); // Num Lock / Pause
    keyboard_tap(0x46); // Scroll Lock / Break
    EXPECT_EQ(platform_eoicount() - eoi, 10u); // every interrupt ended once
    keyboard_tap(0x30); // b
    EXPECT_EQ(typed(), "ab");
    EXPECT_EQ(biosflags() & 0x30, 0); // the BIOS never saw Num Lock or Scroll Lock
    SYSKEYS_enable();
    keyboard_tap(0x45);
    EXPECT_EQ(biosflags() & 0x20, 0x20);
}

TEST_F(SysKeys, BurstsReachTheBiosInOrder)
{
    SYSKEYS_disable();
    // Bytes that wait in the controller while the line is masked: each
    // interrupt hands the same byte to both handlers.
    outp(0x21, 0x02);
    keyboard_tap(0x1E);
    keyboard_press(0x53);
    keyboard_tap(0x30);
    keyboard_tap(0x2E);
    outp(0x21, 0x00);
    while (keyboard_waiting())
        platform_raise(1);
    EXPECT_EQ(typed(), "abc");
}

} // namespace
} // namespace kova
