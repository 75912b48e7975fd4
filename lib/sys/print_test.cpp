/*
 * Checks the text console by reading back the bytes it leaves in emulated memory. The fixture sets
 * up the machine's memory, takes the buffer pointer and zeroes the cells, and the tests then
 * compare cells, the cursor offset and return values. A zero character marks an unwritten cell,
 * which is how the row helper finds the end of a line.
 */
#include "lib/sys/print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "platform/linmem.h"

namespace kova {

namespace {

class PrintTest : public ::testing::Test {
protected:
    uint8_t* buf = nullptr;
    void SetUp() override
    {
        platform_setmemory(8u << 20, 600u << 10);
        buf = printbuffer();
        ASSERT_NE(buf, nullptr);
        std::memset(buf, 0, PRINTBYTES);
    }
    uint8_t ch(int row, int col) const { return buf[row * 160 + col * 2]; }
    uint8_t attr(int row, int col) const { return buf[row * 160 + col * 2 + 1]; }
    std::string row(int r) const
    {
        std::string s;
        for (int c = 0; c < 80 && ch(r, c); c++)
            s += char(ch(r, c));
        return s;
    }
};

TEST_F(PrintTest, LineFeedOnTheLastRowScrollsTheRegion)
{
    printxy(0, 0, "top");
    // The line feed moves the cursor from row 24 to offset 4000, which scrolls: "a" rises to row
    // 23 and "b" lands on row 24.
    printxy(0, 24, "a\nb");
    EXPECT_EQ(row(23), "a");
    EXPECT_EQ(row(24), "b");
    EXPECT_EQ(row(0), ""); // row 0 scrolled away
    EXPECT_EQ(printloc, 24 * 160 + 2);
    // With a scroll line only the rows below it move.
    printscroll(5);
    for (int r = 0; r < 25; r++)
        printxy(0, r, "%d", r);
    // The "x" fills the last cell at 3998. The "y" then finds no room, scrolls rows 5 to 24 and
    // starts the new last row.
    printxy(79, 24, "xy");
    for (int r = 0; r < 5; r++)
        EXPECT_EQ(row(r), std::to_string(r));
    EXPECT_EQ(row(5), "6");
    // The "x" moved up to this row as well, but row() stops at the first blank cell, so it is
    // checked separately.
    EXPECT_EQ(row(23), "24");
    EXPECT_EQ(row(24), "y");
    EXPECT_EQ(ch(23, 79), 'x');
    printscroll(25); // ignored
    EXPECT_EQ(scrollline, 5);
}

TEST_F(PrintTest, ControlBytes)
{
    struct CASE {
        int column;
        const char* text;
        int32_t loc;
    } cases[] = {
        {3, "\t", 8 * 2}, {78, "\t", 160},    {8, "\t", 16 * 2},
        {0, "\b", 0},     {5, "\b\b", 3 * 2}, {10, "\x01\x07\r\x1f", 10 * 2}, // ignored
        {10, "\x0b", 0}, // to the scroll line
    };
    for (auto& c : cases) {
        // Offsets are two bytes per cell, so column 78 is 156 and its tab ends at 160, the next
        // row.
        printloc = c.column * 2;
        printstr(c.text);
        EXPECT_EQ(printloc, c.loc) << c.column;
    }
    printtab(1); // no tab stops at width 1
    printloc = 6;
    printstr("\t");
    EXPECT_EQ(printloc, 6);
    printtab(0);
    EXPECT_EQ(printtabpos, 1);
    printloc = 0;
    // The attribute byte 0x1E is consumed, not printed, so "X" lands in the first cell.
    printstr("\x0e\x1eX");
    EXPECT_EQ(ch(0, 0), 'X');
    EXPECT_EQ(attr(0, 0), 0x1E);
    EXPECT_EQ(printattrib, 0x1E);
    printstr("\x0c");
    EXPECT_EQ(ch(0, 0), 0);
    EXPECT_EQ(printloc, 0);
}

TEST_F(PrintTest, OutputNeedsDebugPrintTwo)
{
    debugprint = 1;
    EXPECT_EQ(print("hello"), 0);
    printclear();
    EXPECT_EQ(printloc, 1920);
    EXPECT_EQ(ch(12, 0), 0);
    debugprint = 2;
    EXPECT_EQ(print("hello %d", 42), 8);
    EXPECT_EQ(row(12), "hello 42");
    printclear();
    EXPECT_EQ(row(12), "");
    // Eight characters advanced the cursor by 16 bytes, and clearing does not move it back.
    EXPECT_EQ(printloc, 1920 + 16);
}

TEST_F(PrintTest, FormattedTextIsCutAt255Characters)
{
    std::string big(1000, 'z');
    EXPECT_EQ(print("%s", big.c_str()), 255);
    EXPECT_EQ(printloc, 1920 + 255 * 2);
    printloc = 3999; // odd and at the end: scrolls first, never past the buffer
    printstr("q");
    // The scroll puts the cursor at 3840, an even offset again, before the character is stored.
    EXPECT_EQ(ch(24, 0), 'q');
}

TEST_F(PrintTest, ScreenPagesAndTimestamps)
{
    printscreen(1);
    EXPECT_EQ(printaddr, 0xB8000u);
    // The address is about 3.2 GB, far above the 8 MB set up here.
    printscreen(100000); // outside the machine: nothing is written
    EXPECT_EQ(printbuffer(), nullptr);
    // The length is still returned although no cell was written.
    EXPECT_EQ(print("x"), 1);
    char date[16], time[16];
    getcurrenttimestamp(date, time);
    EXPECT_TRUE(
        std::regex_match(date, std::regex("[0-9]{2}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9]{2}")))
        << date;
    EXPECT_TRUE(std::regex_match(time, std::regex("[ 0-9][0-9]:[0-9]{2}:[0-9]{2}"))) << time;
}

} // namespace

} // namespace kova
