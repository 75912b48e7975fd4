/*
 * Tests the CD-ROM calls against a scratch disc mounted as drive D:. Each test starts with a new
 * disc holding one 200,000-byte pattern file, and a drive set up without read-ahead. Reads are
 * compared with the same pattern generated again, and the driver's counters and injected faults
 * show what was requested and how failures end.
 */
#include "lib/sys/cdrom.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/cdromtest.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

using BYTES = std::vector<uint8_t>;

struct CdRom : ::testing::Test {
    SCRATCHDISC* disc = nullptr;
    uint32_t sector = 0, length = 0;

    void SetUp() override
    {
        // The memory manager has to be ready before initcdrom, which reserves its buffers on the
        // first call.
        memtestinit();
        disc = new SCRATCHDISC;
        disc->put("VIDEO/BIG.TGV", testpattern(200000, 1));
        ASSERT_TRUE(cdrom_extent("\\VIDEO\\BIG.TGV", &sector, &length));
        initcdrom(3, 0);
    }
    void TearDown() override { delete disc; }
};

TEST_F(CdRom, PathsAndDrives)
{
    struct {
        const char* path;
        const char* full; // null: fails
    } cases[] = {
        {"D:\\video\\x.tgv", "D:/video\\x.tgv"},
        {"d:/VIDEO/./a/../x.tgv", "D:/VIDEO\\x.tgv"},
        {"fedata\\a.dat", "C:/fedata\\a.dat"},
        {"\\a.dat", "C:/a.dat"},
        {"d:", "D:/"},
        {"C:\\..\\x", nullptr},
    };
    for (const auto& c : cases) {
        char buffer[256];
        int ok = getpathname(buffer, c.path, sizeof buffer);
        if (!c.full) {
            EXPECT_EQ(ok, 0) << c.path;
            continue;
        }
        ASSERT_NE(ok, 0) << c.path;
        EXPECT_STREQ(buffer, c.full) << c.path;
    }
    // The result would be 14 characters and a terminator, which 8 bytes cannot hold.
    char small[8];
    EXPECT_EQ(getpathname(small, "D:\\VIDEO\\X.TGV", sizeof small), 0) << "does not fit";

    EXPECT_EQ(getdrivenumber("d:\\x"), 3);
    EXPECT_EQ(getdrivenumber("A:"), 0);
    EXPECT_EQ(getdrivenumber("x"), -1);
    EXPECT_EQ(getdrivenumber("\\:"), -1);

    EXPECT_EQ(iscdromdrive(3), 1);
    EXPECT_EQ(iscdromdrive(2), 0);
    // It stays set when the test ends; SCRATCHDISC clears it again for the next one.
    cdromdisable = 1;
    EXPECT_EQ(iscdromdrive(3), 0);
}

TEST_F(CdRom, ReadsSpanSectorsUpToTheTransferBuffer)
{
    // The counts are sectors touched, not length / 2048: 2 bytes from offset 4095 take the last
    // byte of sector 1 and the first of sector 2, so 2 sectors are read.
    BYTES want = testpattern(200000, 1);
    struct {
        int32_t offset, length, count;
    } cases[] = {{1, 2048, 2}, {0, 65536, 32}, {4095, 2, 2}, {6000, 100, 1}, {2047, 65536 - 2047, 32}};
    for (const auto& c : cases) {
        // The filler byte differs from most of the pattern, so bytes left unwritten fail the
        // comparison.
        BYTES got(size_t(c.length), 0xEE);
        cdromread(got.data(), int32_t(sector), c.offset, c.length);
        EXPECT_EQ(cdromreadcount, c.count) << c.offset;
        EXPECT_EQ(cdromreadsector, int32_t(sector) + c.offset / 2048);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + c.offset)) << c.offset;
    }
    uint32_t before = cdrom_stats().requests;
    cdromread(nullptr, int32_t(sector), 2048, 0);
    EXPECT_EQ(cdrom_stats().requests, before) << "no request for 0 bytes";
    BYTES big(65536);
    // Starting at offset 1, 65536 bytes end at byte 65537, which reaches into a 33rd sector.
    EXPECT_LIBABORT(cdromread(big.data(), int32_t(sector), 1, 65536),
                    "cdromread - READ GREATER THAN MAXREADSECTORS 33\n");
}

TEST_F(CdRom, PrefetchAfterEachRead)
{
    // 16484 bytes hold 8 whole sectors of 2048; the 100 left over add none.
    initcdrom(3, 16384 + 100);
    EXPECT_EQ(cdromprefetchsectors, 8);
    BYTES b(100);
    cdromread(b.data(), int32_t(sector), 0, 100);
    EXPECT_EQ(cdrom_stats().prefetches, 1u);
    EXPECT_NE(cdromprefetchcheck(), 0);
    cdrom_setprefetch(0);
    EXPECT_EQ(cdromprefetchcheck(), 0);
}

TEST_F(CdRom, DriveErrorsAreRetriedThenFatal)
{
    // The retry waits end when ticks moves on, which this clock does from the system task.
    TESTCLOCK clock;
    BYTES want = testpattern(200000, 1);
    BYTES got(4096);
    cdrom_injectfault(5);
    uint32_t t = ticks;
    cdromread(got.data(), int32_t(sector), 0, 4096);
    EXPECT_EQ(got, BYTES(want.begin(), want.begin() + 4096)) << "the sixth attempt succeeds";
    EXPECT_GE(ticks - t, 25u) << "five waits of 5 ticks";

    // One fault more than above uses up the last attempt.
    cdrom_injectfault(6);
    EXPECT_LIBABORT(cdromread(got.data(), int32_t(sector), 0, 4096), "cdromread - READ STATUS ERROR=810b\n");
    // A driver that reports success but delivers fewer sectors is an error too.
    cdrom_injectfault(6, 1);
    EXPECT_LIBABORT(cdromread(got.data(), int32_t(sector), 0, 4096), "cdromread - SHORT READ 1 OF 2 SECTORS\n");
    cdrom_injectfault(1, 1);
    cdromread(got.data(), int32_t(sector), 0, 4096);
    EXPECT_EQ(got, BYTES(want.begin(), want.begin() + 4096));

    EXPECT_TRUE(cdromseek(int32_t(sector), 5000) & CDROM_STATUSDONE);
    EXPECT_LIBABORT(cdromseek(int32_t(cdrom_volumesize()), 0), "cdromseek - SEEK STATUS =8108\n");
}

TEST_F(CdRom, DirectoryEntries)
{
    int32_t s = -1, z = -1;
    cdromdirectoryentry("D:/VIDEO\\BIG.TGV", &s, &z);
    EXPECT_EQ(s, int32_t(sector));
    EXPECT_EQ(z, 200000);
    // s and z still hold the first answer, so the zeros prove that a missing entry overwrites
    // both.
    cdromdirectoryentry("D:/VIDEO\\NONE.TGV", &s, &z);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(z, 0);
}

} // namespace

} // namespace kova
