// Descriptors and far calls of the stand-in, and the pad library's answers
// as the game's loader and reader see them.
#include "platform/padlib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {
namespace {

class PadLib : public ::testing::Test {
protected:
    uint16_t segment = 0, dos = 0, code = 0;
    void SetUp() override
    {
        platform_setmemory(8u << 20, 600u << 10);
        padlib_usehost(0);
        uint32_t largest = 0;
        ASSERT_TRUE(dpmi_allocdos(4, &segment, &dos, &largest));
        uint8_t* image = static_cast<uint8_t*>(realptr(segment, 0));
        std::memset(image, 0, 64);
        std::memcpy(image + 0x20, PADLIB_ENTRYCODE, sizeof PADLIB_ENTRYCODE);
        image[20] = uint8_t(dos);
        image[21] = uint8_t(dos >> 8);
        ASSERT_TRUE(dpmi_allocdescriptor(&code));
        ASSERT_TRUE(dpmi_setbase(code, uint32_t(segment) * 16));
        ASSERT_TRUE(dpmi_setlimit(code, 63));
        ASSERT_TRUE(dpmi_setrights(code, dpmi_getrights(CODESELECTOR)));
    }
    void TearDown() override { dpmi_freedos(dos); }
    FARREGS call(uint32_t function, uint32_t bx = 0, uint32_t cx = 0)
    {
        FARREGS r{function, bx, cx, 0};
        EXPECT_EQ(platform_farcall(code, 0x20, r), 1);
        return r;
    }
};

TEST_F(PadLib, FarCallsRunOnlyTheStub)
{
    FARREGS r{0x8490, 0, 0, 0};
    EXPECT_EQ(platform_farcall(code, 0x21, r), 0); // not the stub
    EXPECT_EQ(platform_farcall(code, 60, r), 0); // the stub would run past the limit
    EXPECT_EQ(platform_farcall(CODESELECTOR, 0x20, r), 0); // the program's own code
    EXPECT_EQ(platform_farcall(code + 8, 0x20, r), 0); // no such descriptor
    EXPECT_EQ(r.eax, 0x8490u); // registers untouched
    uint16_t data = 0;
    ASSERT_TRUE(dpmi_allocdescriptor(&data));
    dpmi_setbase(data, uint32_t(segment) * 16);
    dpmi_setlimit(data, 63);
    EXPECT_EQ(platform_farcall(data, 0x20, r), 0); // a data segment
    EXPECT_FALSE(dpmi_setrights(data, 0x0093)); // ring 0
    EXPECT_FALSE(dpmi_setrights(data, 0x007B)); // not present
    EXPECT_TRUE(dpmi_freedescriptor(data));
    EXPECT_FALSE(dpmi_freedescriptor(data));
    EXPECT_EQ(dpmi_descriptorsinuse(), 1);
    // Every descriptor handed out: the host refuses the next one.
    std::vector<uint16_t> all;
    for (uint16_t s; dpmi_allocdescriptor(&s);)
        all.push_back(s);
    EXPECT_EQ(all.size(), 63u);
    for (uint16_t s : all)
        dpmi_freedescriptor(s);
}

TEST_F(PadLib, AnswersTheGamesCalls)
{
    padlib_scriptpad(3, 10);
    EXPECT_EQ(call(0x84A1).eax & 0xFFFF, 0u); // not linked yet
    EXPECT_EQ(call(0x8490).eax & 0xFFFF, 1u);
    EXPECT_EQ(call(0x84A1).eax & 0xFFFF, 1u);
    call(0x84A0);
    EXPECT_EQ(call(0x84B0).eax, 1u << 3);
    EXPECT_EQ(call(0x84B1, 3 << 8).eax & 0xFF, 6u);
    EXPECT_EQ(call(0x84B1, 2 << 8).eax & 0xFF, 0u);
    EXPECT_EQ(call(0x84B3, 1 | 3 << 8).eax & 0xFF, 9u);
    EXPECT_EQ(call(0x84B3, 2 | 3 << 8).eax & 0xFF, 1u);
    EXPECT_EQ(call(0x84B4, 2 | 3 << 8, 1 << 8).eax & 0xFFFF, PADLIB_AXISMAX);
    padlib_scriptbuttons(3, 0x3FF);
    padlib_scriptaxis(3, 1, 900);
    EXPECT_EQ(call(0x84C1, 1 | 3 << 8, 9).eax, 0u); // readings change only with a refresh
    call(0x84A0);
    EXPECT_EQ(call(0x84C1, 1 | 3 << 8, 9).eax, 0x3FFu);
    EXPECT_EQ(call(0x84C1, 1 | 3 << 8, 3).eax, 0xFu); // CL + 1 buttons
    EXPECT_EQ(call(0x84C0, 2 | 3 << 8, 1 << 8).eax & 0xFFFF, 900u);
    EXPECT_EQ(call(0x84C0, 2 | 3 << 8, 0).eax & 0xFFFF, PADLIB_AXISMAX / 2u);
    padlib_scriptpad(3, 0);
    call(0x84A0);
    EXPECT_EQ(call(0x84B0).eax, 0u);
    EXPECT_EQ(call(0x84C1, 1 | 3 << 8, 9).eax, 0u);
    EXPECT_EQ(call(0x84C0, 2 | 3 << 8, 1 << 8).eax & 0xFFFF, PADLIB_AXISMAX / 2u); // at rest
    call(0x84A2);
    EXPECT_EQ(padlib_connected(), 0u);
}

} // namespace
} // namespace kova
