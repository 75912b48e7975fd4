/*
 * Checks buffered reading and writing on a scratch drive, by content and by the number of DOS
 * calls made. The countio hook tallies seeks and reads so that the reading test can tell a move
 * inside the buffer from a trip to the file. The writing test looks at the stored file only after
 * bclose, and injects a fault to see the old contents survive.
 */
#include "lib/sys/bufio.h"

#include <cerrno>
#include <vector>

#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    // i * 13 alone repeats every 256 bytes; adding i >> 8 makes neighbouring blocks differ, so
    // data from the wrong block shows up.
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 13 + (i >> 8));
    return v;
}

int seeks = 0;
int reads = 0;
void countio(int function, int32_t, int32_t)
{
    // 42h and 3Fh are the DOS function numbers for seek and read.
    seeks += function == 0x42;
    reads += function == 0x3F;
}

class Buffered : public ::testing::Test {
protected:
    void SetUp() override { memtestinit(); }
    // The hook is not part of the fixture, so it must not stay set for the next test.
    void TearDown() override { dos_setiohook(nullptr); }
    SCRATCHDRIVE disk;
};

TEST_F(Buffered, Reading)
{
    auto data = pattern(6000);
    disk.put("LOG.DAT", data);
    disk.put("EMPTY.DAT", "");
    EXPECT_EQ(bopenread("EMPTY.DAT"), nullptr);
    EXPECT_EQ(bopenread("NONE.DAT"), nullptr);

    BFILE* f = bopenread("log.dat");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(bsize(f), 6000);
    std::vector<uint8_t> got(10000);
    EXPECT_EQ(bread(f, got.data(), 10000), 6000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_EQ(bread(f, got.data(), 10), 0);
    EXPECT_EQ(btell(f), 6000);
    EXPECT_EQ(bclose(f), 1);

    // Seeks inside the buffered window cost no file access.
    f = bopenread("LOG.DAT");
    EXPECT_EQ(bread(f, got.data(), 100), 100);
    seeks = reads = 0;
    // The hook goes in only after the first bread has filled the buffer, so the opening seeks and
    // that read are not counted.
    dos_setiohook(countio);
    EXPECT_EQ(bseek(f, 50), 1);
    EXPECT_EQ(bread(f, got.data(), 10), 10);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, data.begin() + 50));
    EXPECT_EQ(bseek(f, 4095), 1);
    EXPECT_EQ(seeks + reads, 0);
    // Outside it: the file is sought and read again.
    EXPECT_EQ(bseek(f, 5000), 1);
    EXPECT_EQ(seeks, 1);
    EXPECT_EQ(bread(f, got.data(), 2000), 1000);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, data.begin() + 5000));
    EXPECT_EQ(bseek(f, 0), 1);
    // This is 4 bytes more than the buffer holds, so the read needs a second fill.
    EXPECT_EQ(bread(f, got.data(), 4100), 4100);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 4100, data.begin()));
    // Beyond either end: refused, the position pinned to the end it passed.
    EXPECT_EQ(bseek(f, 6001), 0);
    EXPECT_EQ(btell(f), 6000);
    EXPECT_EQ(bread(f, got.data(), 1), 0);
    EXPECT_EQ(bseek(f, -1), 0);
    EXPECT_EQ(btell(f), 0);
    EXPECT_EQ(bread(f, got.data(), 3), 3);
    EXPECT_EQ(got[0], data[0]);
    EXPECT_EQ(bclose(f), 1);
    EXPECT_EQ(bclose(nullptr), 1);
}

TEST_F(Buffered, Writing)
{
    disk.put("CAPTURE.LOG", "old log");
    BFILE* f = bopenwrite("CAPTURE.LOG");
    ASSERT_NE(f, nullptr);
    auto data = pattern(30);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bwrite(f, data.data() + 10 * i, 10), 1);
    EXPECT_EQ(bseek(f, 5), 1);
    EXPECT_EQ(btell(f), 5);
    EXPECT_EQ(bsize(f), 30);
    // Writing 2 bytes at 5 ends at 7, below the 30 already reached, so the size stays.
    EXPECT_EQ(bwrite(f, "xy", 2), 1);
    EXPECT_EQ(bsize(f), 30);
    EXPECT_EQ(bseek(f, 31), 0);
    EXPECT_EQ(btell(f), 30);
    EXPECT_EQ(bclose(f), 1);
    data[5] = 'x';
    data[6] = 'y';
    EXPECT_EQ(disk.get("CAPTURE.LOG"), data);

    // A failed write: reported, and the old file stays.
    f = bopenwrite("CAPTURE.LOG");
    EXPECT_EQ(bwrite(f, "abc", 3), 1);
    dos_injectfault(ENOSPC, 1);
    EXPECT_EQ(bwrite(f, "def", 3), 0);
    EXPECT_EQ(bclose(f), 0);
    EXPECT_EQ(disk.get("CAPTURE.LOG"), data);
    EXPECT_EQ(bopenwrite("NODIR\\X.LOG"), nullptr);
}

} // namespace

} // namespace kova
