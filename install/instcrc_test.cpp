// The file-list helpers: the lists written for real files, and a CRC check
// against a stored table.
#include "install/instcrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/testfiles.h"
#include "services/svctest.h"

namespace kova {
namespace {

TEST(InstallCrc, ListsAndCheck)
{
    svctestinit();
    SCRATCHDRIVE drive;
    drive.put("d/a.dat", std::vector<uint8_t>{1, 2, 3});
    // One plain name and one with a directory: the prefix "d\" goes before both, but only the part
    // after the last backslash may reach the names list.
    const char* names[] = {"a.dat", "sub\\b.dat", nullptr};
    drive.put("d/sub/b.dat", std::vector<uint8_t>(700, 9));
    int32_t l, c, n, off, len;
    ASSERT_TRUE(openhandlew("LENGTHS.DAT", &l, &off, &len));
    ASSERT_TRUE(openhandlew("CRCVALS.DAT", &c, &off, &len));
    ASSERT_TRUE(openhandlew("FNAMES.DAT", &n, &off, &len));
    EXPECT_EQ(dolengths(names, "d\\", l, c, n), 1);
    closehandle(l);
    closehandle(c);
    closehandle(n);
    std::vector<uint8_t> lengths = drive.get("LENGTHS.DAT"), crcs = drive.get("CRCVALS.DAT"),
                         fnames = drive.get("FNAMES.DAT");
    // Two sizes and the ending 0, 4 bytes each.
    ASSERT_EQ(lengths.size(), 12u);
    EXPECT_EQ(getle32(&lengths[0]), 3u);
    EXPECT_EQ(getle32(&lengths[4]), 700u);
    EXPECT_EQ(getle32(&lengths[8]), 0u);
    // The CRC list has no ending entry: two files at 2 bytes each.
    ASSERT_EQ(crcs.size(), 4u);
    uint8_t abc[3] = {1, 2, 3};
    EXPECT_EQ(getle16(&crcs[0]), crc16(abc, 3) & 0xFFFF);
    ASSERT_EQ(fnames.size(), 24u);
    // Entry 1 starts at byte 12. It reads as a C string because "b.dat" leaves seven zeros of
    // padding behind it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&fnames[12])), "b.dat");

    // Entry 0 is the CRC of the three bytes; entry 1 is a value they must not match.
    const uint16_t table[2] = {uint16_t(crc16(abc, 3)), 0};
    crcvalues = table;
    INSTCRC_count = 2;
    EXPECT_EQ(crccheck(abc, 0, 3), 1);
    EXPECT_EQ(crccheck(abc, 1, 3), 0);
    EXPECT_EQ(crccheck(abc, 2, 3), 0); // past the table
    // The table lives on this test's stack, so the global pointer to it is cleared before the test
    // returns.
    crcvalues = nullptr;
    INSTCRC_count = 0;
}

} // namespace
} // namespace kova
