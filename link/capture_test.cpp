/*
 * Tests the trace ring through its public calls: logging without a ring, a full ring that drops
 * its oldest records and is dumped as text, and the room a tag and data share in one record. The
 * fixture sets up memory and ticks before each test, and afterwards dumps to a null name to drop
 * the ring.
 */
#include "link/capture.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"

namespace kova {
namespace {

struct Capture : testing::Test {
    void SetUp() override
    {
        memtestinit();
        ticks = 0;
    }
    void TearDown() override { dumpcapture(nullptr); }
};

TEST_F(Capture, NothingIsLoggedBeforeTheRingExists)
{
    EXPECT_EQ(capturelog("tag", nullptr, nullptr, 0, 0, 1), 0);
    EXPECT_EQ(capturecount(), 0);
    EXPECT_EQ(dumpcapture("C:\\LOG.TXT"), 0);
}

TEST_F(Capture, AFullRingKeepsTheNewestAndDumpsThemAsText)
{
    SCRATCHDRIVE drive;
    ASSERT_EQ(initcapture(4, 0), 1);
    EXPECT_EQ(initcapture(8, 0), 1); // a second start keeps the ring
    // Six records go into four slots, so rec1 and rec2 are lost here and rec3 goes when "sent" is
    // added. The dump therefore starts at tick 4.
    for (uint32_t i = 1; i <= 6; i++) {
        ticks = i;
        std::string tag = "rec" + std::to_string(i);
        capturelog(tag.c_str(), nullptr, nullptr, 0, 0, 0);
    }
    EXPECT_EQ(capturecount(), 4);
    ticks = 0x10;
    // The dump shows the value's bytes as text from the high end: 41 42 0A 43 becomes AB_C, with
    // an underscore for the control character.
    uint32_t value = 0x41420A43;
    const uint8_t data[2] = {0xAB, 0x01};
    capturelog("sent", &value, data, 2, 1, 7);
    ASSERT_EQ(dumpcapture("C:\\CAPTURE.TXT"), 1);
    EXPECT_EQ(capturelog("late", nullptr, nullptr, 0, 0, 0), 0); // the dump frees the ring
    std::vector<uint8_t> bytes = drive.get("CAPTURE.TXT");
    std::string text(bytes.begin(), bytes.end());
    std::string blank15(15, ' ');
    EXPECT_EQ(text,
              "00000004        :" + blank15 + "rec4 \n" + "00000005        :" + blank15 + "rec5 \n" +
                  "00000006        :" + blank15 + "rec6 \n" + "00000010 ATTN 07: 41420a43 AB_C sent  ab 01\n");
}

TEST_F(Capture, ALongTagLeavesNoRoomForData)
{
    ASSERT_EQ(initcapture(2, 0), 1);
    std::string tag(60, 'x');
    const uint8_t data[4] = {1, 2, 3, 4};
    capturelog(tag.c_str(), nullptr, data, 4, 0, 0);
    const uint8_t* r = capturerecord(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(r[10], CAPTURE_TAG);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 11), 53), std::string(53, 'x'));
    // Data shares the room with a short tag, and a NUL ends the tag.
    uint8_t big[100] = {};
    capturelog("ab", nullptr, big, 100, 0, 3);
    r = capturerecord(1);
    // The tag takes 2 of the 53 bytes, so 51 of the 100 data bytes fit and the tag follows them.
    EXPECT_EQ(r[8], 51);
    EXPECT_EQ(r[10], CAPTURE_TAG | CAPTURE_DATA);
    EXPECT_EQ(r[9], 3);
    EXPECT_EQ(r[11 + 51], 'a');
    EXPECT_EQ(r[11 + 52], 'b');
}

} // namespace
} // namespace kova
