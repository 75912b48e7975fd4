// The machine's memory between tests: what one test took, wrote and laid out
// is gone for the next.
#include "platform/linmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kova {
namespace {

TEST(LinearMemory, AResetGivesTheMachineBackAsAtStartUp)
{
    platform_setmemory(4u << 20, 100u << 10);
    uint8_t* base = linearbase();
    auto* block = static_cast<uint8_t*>(xmalloc(1000));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, 1000);
    uint16_t segment = 0, selector = 0;
    uint32_t largest = 0;
    ASSERT_TRUE(dpmi_allocdos(16, &segment, &selector, &largest));
    std::memset(realptr(segment, 0), 0x5A, 256);
    static_cast<uint8_t*>(lin2ptr(0x400))[0x17] = 0x40; // a BIOS word

    linmem_reset();

    // The same addresses, every byte zero again.
    EXPECT_EQ(linearbase(), base);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[999], 0);
    EXPECT_EQ(*static_cast<uint8_t*>(realptr(segment, 0)), 0);
    EXPECT_EQ(static_cast<uint8_t*>(lin2ptr(0x400))[0x17], 0);
    // Nothing allocated, and the default layout: 96 MB of heap, 600 KB of
    // conventional memory free.
    EXPECT_EQ(xmsize(block), 0u);
    EXPECT_EQ(xheapfree(), size_t(96) << 20);
    EXPECT_FALSE(dpmi_freedos(selector));
    EXPECT_FALSE(dpmi_allocdos(0xFFFF, nullptr, nullptr, &largest));
    EXPECT_EQ(largest, (600u << 10) / 16);
}

} // namespace
} // namespace kova
