// The builder's trailers against the library's CRC and its CRC-checked load.
#include "tools/trailer.h"

#include <gtest/gtest.h>

#include <random>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

BYTES randombytes(size_t n, uint32_t seed)
{
    // The standard fixes this generator's output, so a seed gives the same bytes on any platform.
    std::mt19937 rng(seed);
    BYTES v(n);
    for (uint8_t& b : v)
        b = uint8_t(rng());
    return v;
}

TEST(Trailers, Layout)
{
    // Besides the empty file, lengths 1 and 3 put the trailer at an unaligned offset, which shows
    // that no padding is added.
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
        BYTES data = randombytes(n, uint32_t(n));
        uint32_t crc = crc16(data.data(), int32_t(n));
        EXPECT_EQ(TRAILER_crc16(data), crc);
        BYTES f = TRAILER_fcrc(data);
        ASSERT_EQ(f.size(), n + 8);
        EXPECT_EQ(std::string(f.begin() + ptrdiff_t(n), f.begin() + ptrdiff_t(n + 4)), "FCRC");
        // Reading all four bytes also checks that the upper half is zero.
        EXPECT_EQ(getle32(&f[n + 4]), crc);
        BYTES c = TRAILER_crcf(data);
        ASSERT_EQ(c.size(), n + 12);
        EXPECT_EQ(std::string(c.begin() + ptrdiff_t(n), c.begin() + ptrdiff_t(n + 4)), "CRCF");
        // The CRC sits four bytes further on than in the other trailer because the length comes
        // first.
        EXPECT_EQ(getle32(&c[n + 8]), crc);
    }
}

TEST(Trailers, CrcfFilesLoadThroughTheLibraryCheck)
{
    memtestinit();
    SCRATCHDRIVE disk;
    initloadfilecallback();
    BYTES data = randombytes(5000, 3);
    disk.put("CHECKED.DAT", TRAILER_crcf(data));
    MEMBLOCK* b = loadfileblock("CHECKED.DAT", 0);
    ASSERT_NE(b, nullptr);
    // The file has 5012 bytes; the loaded block counts the data without the 12 of the trailer.
    EXPECT_EQ(getblocklen(b), 5000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), getblockadr(b)));
    BYTES bad = TRAILER_crcf(data);
    // One flipped data bit under the old trailer is enough, as a CRC detects any single-bit error.
    bad[100] ^= 1;
    disk.put("BAD.DAT", bad);
    EXPECT_LIBABORT(loadfileblock("BAD.DAT", 0), "loadfile - CRC FOR FILE 'BAD.DAT' DOES NOT MATCH CALCULATION.");
    // The callback is global and would otherwise stay set for later tests.
    loadfilecallback = nullptr;
}

} // namespace

} // namespace kova
