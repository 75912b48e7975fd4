// The builder's pad library file against the game's loader, on a scratch
// drive and on the synthetic disc.
#include "tools/gripwriter.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "lib/sys/testdrivec.h"
#include "lib/sys/testfiles.h"
#include "platform/padlib.h"
#include "services/grip.h"

namespace kova {
namespace {

class GripWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        memtestinit();
        padlib_usehost(0);
        GRIP_reset();
        padlib_scriptpad(1, 10);
    }
    void TearDown() override
    {
        GRIP_shutdown();
        padlib_reset();
    }
};

TEST_F(GripWriter, LoadsUpToItsSizeLimit)
{
    SCRATCHDRIVE c;
    struct CASE {
        uint32_t paragraphs;
        bool loads;
    } cases[] = {{8, true}, {2047, true}, {2048, false}}; // 32,768 bytes; 32,784
    for (const CASE& k : cases) {
        BYTES file = GRIPWRITER_file(k.paragraphs);
        c.put("GRIP.GLL", file);
        GRIP_load();
        EXPECT_EQ(GRIP_state(), k.loads ? 0 : -1) << k.paragraphs;
        GRIP_shutdown();
    }
    // A byte of the image changed: the check byte no longer cancels it.
    BYTES file = GRIPWRITER_file();
    for (size_t at : {size_t(16), size_t(16 + 0x30), file.size() - 1}) {
        BYTES bad = file;
        bad[at] ^= 0x01;
        EXPECT_EQ(GRIP_link(bad.data(), uint16_t(bad.size())), 0) << at;
    }
    EXPECT_THROW(GRIPWRITER_file(3), std::runtime_error);
}

TEST_F(GripWriter, TheDiscsLibraryFindsThePads)
{
    const char* disc = std::getenv("KOVA_DISC");
    if (!disc)
        GTEST_SKIP() << "KOVA_DISC not set";
    dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
    GRIP_load();
    dos_reset();
    ASSERT_EQ(GRIP_state(), 0);
    GRIP_init();
    EXPECT_EQ(GRIP_present(), 1);
    EXPECT_EQ(GRIP_slotstatus(0), 1);
    padlib_scriptbuttons(1, 1u << 3);
    GRIP_readpads();
    EXPECT_EQ(GRIP_slotpad(0), 1u << 5);
}

} // namespace
} // namespace kova
