/*
 * Checks block handles against a scratch disc on drive D and a scratch local drive, comparing what
 * is read with the patterns stored. The fixture puts one file on each before a test runs, and its
 * readall drains a handle through readblockhandle until a short read. The tests cover equal
 * results from both kinds of handle, reads larger than the transfer buffer, and the limits of the
 * handle table.
 */
#include "lib/sys/blockio.h"

#include <string>
#include <vector>

#include "lib/sys/cdromtest.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

using BYTES = std::vector<uint8_t>;

struct BlockIo : ::testing::Test {
    SCRATCHDISC* disc = nullptr;
    void SetUp() override
    {
        memtestinit();
        // Created only after memtestinit has run, which a plain member could not be, since members
        // are built before SetUp.
        disc = new SCRATCHDISC;
        disc->put("VIDEO/LOGO.TGV", testpattern(10000, 1));
        disc->c.put("LOCAL.DAT", testpattern(3000, 2));
    }
    void TearDown() override { delete disc; }

    // Read a whole file through a handle in pieces of the given sizes, in turn.
    BYTES readall(int32_t h, std::vector<int32_t> pieces)
    {
        BYTES out;
        // A read that delivers less than asked marks the end. When the pieces fit the file
        // exactly, one more read returns 0 and ends the loop. The sizes must be above 0, as a list
        // of zeros would loop forever.
        for (size_t i = 0;; ++i) {
            int32_t n = pieces[i % pieces.size()];
            BYTES b(static_cast<size_t>(n));
            int32_t got = readblockhandle(h, b.data(), n);
            out.insert(out.end(), b.begin(), b.begin() + got);
            if (got < n)
                return out;
        }
    }
};

TEST_F(BlockIo, CdRomAndDosFilesReadAlike)
{
    int32_t h, offset, length, blocksize;
    openblockhandle("D:\\VIDEO\\LOGO.TGV", &h, &offset, &length, &blocksize);
    ASSERT_GT(h, 0);
    BLOCKHANDLE* b = blockhandlefile(h);
    EXPECT_EQ(b->type, BLOCKCDROM);
    EXPECT_EQ(std::string(b->name, 12), "VIDEO\\LOGO.T") << "the path after the last / or :, 12 characters";
    EXPECT_EQ(length, 10000);
    EXPECT_EQ(blocksize, 2048);
    // The uneven sizes start reads in the middle of sectors and run across their edges. The
    // seventh read asks for 2,048 bytes with 1,173 left and ends the loop.
    EXPECT_EQ(readall(h, {3000, 1, 2048, 777}), testpattern(10000, 1));
    EXPECT_EQ(seekblockhandle(h, 5000), 904);
    BYTES b8(8);
    EXPECT_EQ(readblockhandle(h, b8.data(), 8), 8);
    BYTES want = testpattern(10000, 1);
    EXPECT_EQ(b8, BYTES(want.begin() + 5000, want.begin() + 5008));
    // The last file on the disc: reading on past its end asks the drive for
    // nothing beyond it.
    EXPECT_EQ(seekblockhandle(h, 9990), 9990 % 2048);
    BYTES big(65536);
    EXPECT_EQ(readblockhandle(h, big.data(), 65536), 10);
    // The position now stands at 10,000, so nothing is left.
    EXPECT_EQ(readblockhandle(h, big.data(), 65536), 0);
    closeblockhandle(h);
    EXPECT_EQ(blockhandlefile(h), nullptr);

    openblockhandle("LOCAL.DAT", &h, &offset, &length, &blocksize);
    EXPECT_EQ(blockhandlefile(h)->type, BLOCKDOS);
    EXPECT_EQ(length, 3000);
    EXPECT_EQ(blocksize, 1);
    EXPECT_EQ(readall(h, {1000, 7}), testpattern(3000, 2));
    EXPECT_EQ(seekblockhandle(h, 2999), 0);
    EXPECT_EQ(readblockhandle(h, big.data(), 10), 1);
    closeblockhandle(h);

    // Without the CD-ROM path the disc is read through DOS.
    cdromdisable = 1;
    openblockhandle("D:\\VIDEO\\LOGO.TGV", &h, &offset, &length, &blocksize);
    EXPECT_EQ(blockhandlefile(h)->type, BLOCKDOS);
    EXPECT_EQ(readall(h, {4096}), testpattern(10000, 1));
}

TEST_F(BlockIo, BigReadsAreSplitToTheTransferBuffer)
{
    disc->put("BIG.DAT", testpattern(300000, 3));
    int32_t h, offset, length, blocksize;
    openblockhandle("D:\\BIG.DAT", &h, &offset, &length, &blocksize);
    ASSERT_EQ(blockhandlefile(h)->type, BLOCKCDROM);
    // Starting at byte 1 keeps the first piece off a sector boundary, and 200,000 bytes need at
    // least four fills of the 65,536-byte buffer.
    seekblockhandle(h, 1);
    BYTES b(200000);
    EXPECT_EQ(readblockhandle(h, b.data(), 200000), 200000);
    BYTES want = testpattern(300000, 3);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), want.begin() + 1));
}

TEST_F(BlockIo, HandlesRunOutAndBadNames)
{
    int32_t h, offset, length, blocksize;
    openblockhandlez("NONE.DAT", &h, &offset, &length, &blocksize);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(length, 0);
    EXPECT_LIBABORT(openblockhandle("NONE.DAT", &h, &offset, &length, &blocksize),
                    "openhandle - CAN NOT OPEN NONE.DAT");
    EXPECT_LIBABORT(openblockhandle("C:\\..\\X", &h, &offset, &length, &blocksize),
                    "openblockhandle - C:\\..\\X PATH NAME NOT FOUND\n");
    for (int i = 1; i < BLOCKHANDLES; ++i) {
        // Odd handles are DOS files and even ones disc files, as both kinds share one table. The
        // first being 1 shows that the failed opens above used up no record.
        openblockhandle(i % 2 ? "LOCAL.DAT" : "D:\\VIDEO\\LOGO.TGV", &h, &offset, &length, &blocksize);
        EXPECT_EQ(h, i);
    }
    EXPECT_LIBABORT(openblockhandlez("LOCAL.DAT", &h, &offset, &length, &blocksize),
                    "openblockhandle - LOCAL.DAT NO HANDLES LEFT\n");
    closeblockhandle(7);
    openblockhandle("LOCAL.DAT", &h, &offset, &length, &blocksize);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(readblockhandle(0, &h, 4), 0) << "handle 0 is never open";
    EXPECT_EQ(readblockhandle(99, &h, 4), 0);
}

} // namespace

} // namespace kova
