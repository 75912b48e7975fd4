/*
 * Checks the archive lookups against small archives built in memory, running most cases once for
 * each directory layout. makebig lays out the header, directory and data, and the tests then look
 * entries up or damage single fields to see them refused. Text comparisons go through data, which
 * takes its length from biglen and so must directly follow the lookup it checks. The last test
 * compares lookups by number with the list the archive was built from, including after the
 * directory is replaced at the same address.
 */
#include "lib/sys/bigfile.h"

#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

using BYTES = std::vector<uint8_t>;

struct ENTRY {
    std::string name;
    std::string data;
};

// A big file of either layout, data right after the directory.
BYTES makebig(int layout, const std::vector<ENTRY>& entries)
{
    // The directory's full length is needed before anything is written, because the data offsets
    // start there. Each entry takes two numbers, the name and one terminator.
    int field = layout == 1 ? 3 : 4;
    size_t dir = layout == 1 ? 6 : 16;
    for (const ENTRY& e : entries)
        dir += size_t(2 * field) + e.name.size() + 1;
    // The buffer starts zeroed, which supplies the name terminators: the copying below just steps
    // over them.
    BYTES b(dir);
    if (layout == 1) {
        b[0] = 0xC0;
        b[1] = 0xFB;
        // Layout 1 keeps the length less 4, so the four entries of ENTRIES, with a directory of 62
        // bytes, store 58.
        putbe16(&b[2], uint32_t(dir - 4));
        putbe16(&b[4], uint32_t(entries.size()));
    } else {
        std::copy_n("BIGF", 4, b.begin());
        putbe32(&b[8], uint32_t(entries.size()));
        putbe32(&b[12], uint32_t(dir));
    }
    size_t at = layout == 1 ? 6 : 16;
    for (const ENTRY& e : entries) {
        // Taken before the insert, while the buffer's size is still the place where this entry's
        // data will start.
        uint32_t offset = uint32_t(b.size());
        b.insert(b.end(), e.data.begin(), e.data.end());
        if (layout == 1) {
            putbe24(&b[at], offset);
            putbe24(&b[at + 3], uint32_t(e.data.size()));
        } else {
            putbe32(&b[at], offset);
            putbe32(&b[at + 4], uint32_t(e.data.size()));
        }
        at += size_t(2 * field);
        std::copy(e.name.begin(), e.name.end(), b.begin() + ptrdiff_t(at));
        at += e.name.size() + 1;
    }
    return b;
}

// The repeated name tests that the first one wins, the capitals test case folding, and the empty
// data tests an entry that is found with length 0.
const std::vector<ENTRY> ENTRIES = {
    {"genko.fmt", "kick-off"}, {"GENPL.FMT", "play"}, {"x", ""}, {"genko.fmt", "second"}};

std::string data(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), size_t(biglen)); }

TEST(BigFile, BothLayoutsByNameAndNumber)
{
    libtestinit();
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        BYTES b = makebig(layout, ENTRIES);
        int32_t size = int32_t(b.size());
        EXPECT_EQ(typeofbigfile(b.data(), size, 1), layout);
        // The sums are fixed header, number pairs, then names with terminators: 62 bytes for
        // layout 1 and 80 for layout 2.
        EXPECT_EQ(bigheaderlength(b.data(), size, 1), layout == 1 ? 6 + 4 * 6 + 10 + 10 + 2 + 10 : 16 + 4 * 8 + 32);
        EXPECT_EQ(bigentrycount(b.data(), size), 4);
        // Case of ASCII letters ignored; the first of equal names wins.
        EXPECT_EQ(data(locatebig(b.data(), size, "GENKO.FMT")), "kick-off");
        EXPECT_EQ(data(locatebig(b.data(), size, "genpl.fmt")), "play");
        // An empty entry still has an address, which is what sets it apart from a missing one, as
        // biglen is 0 for both.
        uint8_t* x = locatebig(b.data(), size, "X");
        EXPECT_NE(x, nullptr);
        EXPECT_EQ(biglen, 0);
        // The 8 bytes of "kick-off" come first in the data, so "play" starts at header + 8: 70 in
        // layout 1 and 88 in layout 2.
        EXPECT_EQ(locatebigoffset(b.data(), size, "GenPl.Fmt"), int32_t(bigheaderlength(b.data(), size, 0) + 8));
        EXPECT_EQ(biglen, 4);
        EXPECT_EQ(data(locatebigindex(b.data(), size, 3)), "second");
        EXPECT_EQ(locatebigindex(b.data(), size, bigentrycount(b.data(), size)), nullptr);
        EXPECT_EQ(locatebigindex(b.data(), size, -1), nullptr);
        char name[16];
        EXPECT_STREQ(bigentryname(b.data(), size, 1, name, sizeof name), "GENPL.FMT");
        EXPECT_STREQ(bigentryname(b.data(), size, 9, name, sizeof name), "");
        // A buffer of 4 holds three characters and the terminator.
        EXPECT_STREQ(bigentryname(b.data(), size, 0, name, 4), "gen");

        int32_t offset = -1, length = -1;
        const char* e = locatebigentrya(b.data(), size, nullptr, 1, &offset, &length, 1);
        EXPECT_STREQ(e, "GENPL.FMT");
        EXPECT_EQ(length, 4);

        // Missing entries.
        biglen = 99;
        EXPECT_EQ(locatebigz(b.data(), size, "GENSP.FMT"), nullptr);
        // The 99 set above shows that a miss writes 0 and does not just leave the old length.
        EXPECT_EQ(biglen, 0);
        EXPECT_LIBABORT(locatebig(b.data(), size, "GENSP.FMT"), "locatebigentrya: ENTRY \"GENSP.FMT\" NOT FOUND");
        EXPECT_LIBABORT(locatebigentrya(b.data(), size, nullptr, 7, &offset, &length, 1),
                        "locatebigentrya: ENTRY #7 NOT FOUND");
        // Both variables held the numbers of entry 1 until the failed lookup, so the zeros prove
        // they are written before the failure is raised.
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(locatebigoffsetz(b.data(), size, "nope"), 0);

        // Several at once; the names text is not changed.
        std::string names = "genpl.fmt,X,genko.fmt";
        uint8_t* found[3];
        EXPECT_EQ(locatebigs(b.data(), size, names.c_str(), found, 3, 1), 3);
        EXPECT_EQ(names, "genpl.fmt,X,genko.fmt");
        EXPECT_EQ(found[0], locatebig(b.data(), size, "GENPL.FMT"));
        EXPECT_EQ(found[2], locatebig(b.data(), size, "GENKO.FMT"));
        // A miss without the abort flag stores null in its own slot and is left out of the count.
        EXPECT_EQ(locatebigs(b.data(), size, "genpl.fmt,none", found, 3, 0), 1);
        EXPECT_EQ(found[1], nullptr);
        EXPECT_LIBABORT(locatebigs(b.data(), size, "genpl.fmt,none", found, 3, 1),
                        "locatebigs - FILE NOT FOUND <none>");
    }
}

TEST(BigFile, NotABigFile)
{
    libtestinit();
    // Long enough for either fixed header, so it is the signature that gets it rejected and not
    // the size.
    BYTES junk = {'J', 'U', 'N', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(typeofbigfile(junk.data(), int32_t(junk.size()), 0), 0);
    EXPECT_EQ(bigentrycount(junk.data(), int32_t(junk.size())), 0);
    EXPECT_EQ(bigheaderlength(junk.data(), int32_t(junk.size()), 0), 0);
    EXPECT_EQ(locatebigz(junk.data(), int32_t(junk.size()), "A"), nullptr);
    EXPECT_LIBABORT(typeofbigfile(nullptr, 0, 1), "typeofbigfile - NO BIG FILE SET (NULL POINTER)");
    EXPECT_LIBABORT(locatebig(junk.data(), int32_t(junk.size()), "A"), "typeofbigfile - FILE IS NOT A UNIT FILE");
    // An empty layout-2 directory yields nothing, whatever the name.
    BYTES empty = makebig(2, {});
    // The directory ends at byte 16, where the first entry would begin, so the walk finishes
    // without reading one.
    EXPECT_EQ(locatebigz(empty.data(), int32_t(empty.size()), ""), nullptr);
    EXPECT_EQ(locatebigindex(empty.data(), int32_t(empty.size()), 0), nullptr);
}

TEST(BigFile, DirectoriesThatPointOutsideTheFileAreRefused)
{
    libtestinit();
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        BYTES good = makebig(layout, ENTRIES);
        int32_t size = int32_t(good.size());
        size_t first = layout == 1 ? 6 : 16;

        // Cut short: the directory no longer fits, or the data does not.
        int32_t header = bigheaderlength(good.data(), size, 0);
        // Tries every shorter length, including 0. In layout 1 the directory ends at 62 and entry
        // 0 at 70, so entry 0 must be refused for cuts up to 69 bytes and found from 70 on.
        for (int32_t n = 0; n < size; ++n) {
            BYTES cut(good.begin(), good.begin() + n);
            for (int i = 0; i < 4; ++i) {
                int32_t offset, length;
                // The expected numbers come from the whole archive, since the cut one may be
                // unable to give them.
                locatebigentrya(good.data(), size, nullptr, i, &offset, &length, 0);
                bool inside = n >= header && offset + length <= n;
                EXPECT_EQ(locatebigindex(cut.data(), n, i) != nullptr, inside) << n << " bytes, entry " << i;
            }
        }
        // An entry whose data runs past the end.
        BYTES b = good;
        if (layout == 1)
            putbe24(&b[first + 3], uint32_t(size));
        else
            putbe32(&b[first + 4], uint32_t(size));
        // The later entry of the same name is not tried instead: the first match decides the
        // result, even when its data is out of range.
        EXPECT_EQ(locatebigz(b.data(), size, "genko.fmt"), nullptr);
        EXPECT_LIBABORT(locatebig(b.data(), size, "genko.fmt"), "ENTRY \"genko.fmt\" LIES OUTSIDE THE FILE");
        // The walk steps by the names and ignores the data ranges, so one bad range does not hide
        // the entries after it.
        EXPECT_NE(locatebigz(b.data(), size, "genpl.fmt"), nullptr); // the others are still there
        b = good;
        if (layout == 2)
            putbe32(&b[first], 0xFFFFFFF0u); // offset + length wraps in 32 bits
        else
            putbe24(&b[first], 0xFFFFF0u);
        EXPECT_EQ(locatebigindex(b.data(), size, 0), nullptr);

        // A directory longer than the file.
        b = good;
        // Layout 1 adds 4 to the stored value, so storing size claims 84 bytes in a file of 80.
        // Layout 2 stores the length as it is and needs size + 1 to be too long.
        if (layout == 1)
            putbe16(&b[2], uint32_t(size));
        else
            putbe32(&b[12], uint32_t(size + 1));
        EXPECT_EQ(locatebigz(b.data(), size, "genko.fmt"), nullptr);
        EXPECT_EQ(bigheaderlength(b.data(), size, 0), 0);
        EXPECT_LIBABORT(locatebig(b.data(), size, "genko.fmt"), "locatebigentrya: DIRECTORY IS CORRUPT");

        // A name that runs past the directory's end.
        b = good;
        // This byte is the last name's terminator. Without it the name has no end inside the
        // directory, even if a zero follows in the data.
        b[size_t(header) - 1] = 'y';
        EXPECT_EQ(locatebigz(b.data(), size, "never"), nullptr);
        EXPECT_NE(locatebigz(b.data(), size, "genko.fmt"), nullptr); // found before the fault

        // A count that claims more entries than there are.
        b = good;
        if (layout == 1)
            putbe16(&b[4], 60000);
        else
            putbe32(&b[8], 60000);
        // The walk runs out at the directory's end long before it reaches this number, whatever
        // the count says.
        EXPECT_EQ(locatebigindex(b.data(), size, 59999), nullptr);
    }
}

// Stepping through a big archive by number, in order and out of it, mixed
// with another archive and with lookups by name, gives what a walk from the
// start gives; so does a directory rewritten in place.
TEST(BigFile, ManyEntriesByNumberAgreeWithTheWalk)
{
    for (int layout : {1, 2}) {
        // Layout 1 has only 16 bits for its directory length. An entry here takes at most 17
        // bytes, so 3000 need about 51000, while 10000 would not fit.
        const int count = layout == 1 ? 3000 : 10000;
        std::vector<ENTRY> entries;
        // Names repeat but each entry's data is its own number, so the data shows which of the
        // equally named entries was found.
        for (int i = 0; i < count; i++)
            entries.push_back({"snd" + std::to_string(i % 997) + (i % 3 ? ".raw" : ".wav"), std::to_string(i)});
        BYTES big = makebig(layout, entries);
        BYTES small = makebig(layout, ENTRIES);
        const int32_t size = int32_t(big.size());
        auto check = [&](int i) {
            uint8_t* p = locatebigindex(big.data(), size, i);
            ASSERT_NE(p, nullptr) << i;
            ASSERT_EQ(data(p), entries[size_t(i)].data);
            char name[32];
            // This asks for the same number again, so it also covers resuming exactly at the
            // remembered entry.
            ASSERT_EQ(std::string(bigentryname(big.data(), size, i, name, 32)), entries[size_t(i)].name);
        };
        for (int i = 0; i < count; i++) {
            check(i);
            if (i % 1000 == 0) {
                // Moves the cursor to the other archive, so the next lookup in the big one cannot
                // resume and has to walk from the start.
                EXPECT_EQ(data(locatebigindex(small.data(), int32_t(small.size()), 3)), "second");
                // By name the first entry of that name wins, wherever the walk stood.
                size_t first = 0;
                while (entries[first].name != entries[size_t(i)].name)
                    first++;
                // Entry 2000 is "snd6.raw", a name that entry 1003 already bears, so the data
                // expected there is "1003".
                EXPECT_EQ(data(locatebig(big.data(), size, entries[size_t(i)].name.c_str())), entries[first].data);
            }
        }
        EXPECT_EQ(locatebigindex(big.data(), size, count), nullptr);
        // Jumps both ways: a smaller number forces a walk from the start, a larger one may
        // continue from the cursor.
        for (int i : {count - 1, 0, count / 2, count / 2 - 1, 7, count - 2})
            check(i);
        // The same address and size, another directory: the walk starts over.
        check(count / 2);
        std::vector<ENTRY> other = entries;
        // The 12 characters added here are taken back by removing 2 from each of the next six
        // names. Directory length and file size thus stay the same, and so does the header.
        other[size_t(count / 2 - 1)].name += "zzzzzzzzzzzz"; // the next entries start elsewhere
        for (int i = count / 2; i < count / 2 + 6; i++)
            other[size_t(i)].name.erase(0, 2);
        // Same length but different text, so data taken from the old directory would show up as a
        // mismatch.
        other[size_t(count / 2 + 1)].data.assign(other[size_t(count / 2 + 1)].data.size(), '#');
        BYTES again = makebig(layout, other);
        ASSERT_EQ(again.size(), big.size());
        const uint8_t* was = big.data();
        big = again;
        // The case depends on the vector reusing its storage. At another address the cursor would
        // be dropped for that reason alone.
        ASSERT_EQ(big.data(), was);
        entries = other;
        // The cursor stands one entry earlier with address, size and header all matching, so only
        // the comparison of the remembered entry's bytes can reject it. Its old position now falls
        // among the added z characters.
        check(count / 2 + 1);
        check(count / 2);
    }
}

} // namespace

} // namespace kova
