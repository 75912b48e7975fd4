// Round trips: the builder writes big files of both layouts, the library
// finds every entry by name and number.
#include "tools/bigwriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lib/sys/bigfile.h"
#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

// Five tables of 127 bytes (100 + 9 x 3), filled with the second letter of their suffix (O, L, K,
// K, P), then an entry with no data and one of a single byte: seven in all.
std::vector<BIGENTRY> entries()
{
    std::vector<BIGENTRY> e;
    for (const char* suffix : {"KO", "PL", "PK", "FK", "SP"}) {
        std::string name = std::string("GEN") + suffix + ".fmt";
        BYTES data(100 + name.size() * 3, uint8_t(suffix[1]));
        e.push_back({name, data});
    }
    e.push_back({"empty.dat", {}});
    e.push_back({"one", {42}});
    return e;
}

TEST(BigRoundTrip, BothLayoutsEveryEntry)
{
    libtestinit();
    for (int layout : {1, 2}) {
        // An align of 1 packs the data with no gaps, while 2,048 puts a gap after each of these
        // small entries.
        for (size_t align : {size_t(1), size_t(4), size_t(2048)}) {
            SCOPED_TRACE("layout " + std::to_string(layout) + ", align " + std::to_string(align));
            auto in = entries();
            BYTES big = BIG_write(in, layout, align);
            int32_t size = int32_t(big.size());
            EXPECT_EQ(typeofbigfile(big.data(), size, 1), layout);
            ASSERT_EQ(bigentrycount(big.data(), size), int32_t(in.size()));
            for (size_t i = 0; i < in.size(); ++i) {
                uint8_t* byname = locatebig(big.data(), size, in[i].name.c_str());
                // biglen holds the length from the latest lookup, so it is read before the next
                // one.
                EXPECT_EQ(biglen, int32_t(in[i].data.size()));
                EXPECT_TRUE(std::equal(in[i].data.begin(), in[i].data.end(), byname));
                EXPECT_EQ(locatebigindex(big.data(), size, int32_t(i)), byname);
                // Alignment is measured from the archive's start, not from the memory address.
                EXPECT_EQ((byname - big.data()) % ptrdiff_t(align), 0);
                char name[32];
                EXPECT_EQ(bigentryname(big.data(), size, int32_t(i), name, sizeof name), in[i].name);
            }
            // The case differs from the stored "GENPK.fmt"; this lookup must find it all the same.
            EXPECT_NE(locatebigz(big.data(), size, "genpk.FMT"), nullptr);
            // The count itself is the first number past the end.
            EXPECT_EQ(locatebigindex(big.data(), size, int32_t(in.size())), nullptr);
        }
        // With no entries the archive is its header alone: 6 bytes in layout 1, 16 in layout 2.
        BYTES none = BIG_write({}, layout);
        EXPECT_EQ(typeofbigfile(none.data(), int32_t(none.size()), 0), layout);
        EXPECT_EQ(bigentrycount(none.data(), int32_t(none.size())), 0);
        EXPECT_EQ(locatebigz(none.data(), int32_t(none.size()), "GENKO.fmt"), nullptr);
    }
    // 0x1000000 is one more than a 3-byte length can hold; layout 2's four bytes take it.
    EXPECT_THROW(BIG_write({{"huge", BYTES(0x1000000)}}, 1), std::length_error);
    EXPECT_NO_THROW(BIG_write({{"huge", BYTES(0x1000000)}}, 2));
}

TEST(BigRoundTrip, LoadedWholeFromDisk)
{
    memtestinit();
    SCRATCHDRIVE disk;
    disk.put("GEN4TBLS.VIV", BIG_write(entries(), 2));
    // Stored in capitals and opened in small letters, so the load also depends on the drive
    // ignoring case.
    void* big = loadfileadr("gen4tbls.viv", 0);
    int32_t size = memsizeadr(big);
    uint8_t* tables[5];
    EXPECT_EQ(locatebigs(big, size, "GENKO.fmt,GENPL.fmt,GENPK.fmt,GENFK.fmt,GENSP.fmt", tables, 5, 1), 5);
    // The pointers follow the order of the list of names, so the last is GENSP, filled with 'P'.
    EXPECT_EQ(tables[4][0], 'P');
    EXPECT_LIBABORT(locatebig(big, size, "GENXX.fmt"), "locatebigentrya: ENTRY \"GENXX.fmt\" NOT FOUND");
}

// A big file cut short or with a bad directory never yields data outside it.
TEST(BigRoundTrip, DamagedFilesFailCleanly)
{
    libtestinit();
    for (int layout : {1, 2}) {
        BYTES big = BIG_write(entries(), layout, 1);
        // Cuts at every length from nothing to one byte short. Numbers 0 to 7 cover the seven
        // entries and one past them.
        for (size_t n = 0; n < big.size(); ++n) {
            BYTES cut(big.begin(), big.begin() + ptrdiff_t(n));
            for (int32_t i = 0; i < 8; ++i) {
                uint8_t* p = locatebigindex(cut.data(), int32_t(n), i);
                // A null is a fair answer for a damaged entry; any other pointer must have its
                // whole length inside the buffer.
                if (p) {
                    ASSERT_LE(p + biglen, cut.data() + n);
                }
            }
            // The result does not matter here, only that the search returns.
            locatebigz(cut.data(), int32_t(n), "GENSP.fmt");
        }
        // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
        std::mt19937 rng(5);
        for (int k = 0; k < 2000; ++k) {
            BYTES bad = big;
            // Measured on the intact archive, so the changed byte falls in the header and
            // directory, not in the data.
            size_t header = size_t(bigheaderlength(big.data(), int32_t(big.size()), 0));
            bad[rng() % header] = uint8_t(rng());
            for (int32_t i = 0; i < 8; ++i) {
                uint8_t* p = locatebigindex(bad.data(), int32_t(bad.size()), i);
                if (p) {
                    ASSERT_LE(p + biglen, bad.data() + bad.size());
                }
            }
            // A damaged closing zero can let a name run on, so the short buffer tests the size
            // limit as well.
            char name[16];
            bigentryname(bad.data(), int32_t(bad.size()), int32_t(rng() % 8), name, sizeof name);
        }
    }
}

} // namespace

} // namespace kova
