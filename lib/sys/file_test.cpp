/*
 * Tests the file layer against a scratch DOS drive: whole-file loads, saves, raw handles, sizes,
 * searches and byte-order numbers. The fixture resets the memory manager before each test, and the
 * tests put files on the drive by host path, then reach them by DOS path. Failures come from
 * missing or empty files, short rooms and injected disk errors; the aborting forms are checked by
 * their message, the others by a null or 0. Callbacks and transfer hooks write to file-level
 * vectors, which a test must clear before it counts on them.
 */
#include "lib/sys/file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

// The i >> 8 term keeps the bytes from repeating every 256, so a 16K piece put in the wrong place
// shows: byte 0 is 1, while byte 16384 is 1 + 64 = 65.
std::vector<uint8_t> pattern(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + seed + (i >> 8));
    return v;
}

class Files : public ::testing::Test {
protected:
    // The drive below is a member, so it is already constructed when this runs.
    void SetUp() override { memtestinit(); }
    // The lowest free handle: a leaked handle shows as a higher number.
    int32_t nexthandle()
    {
        // Opens and closes a file that no test has to put there, so the probe itself leaves no
        // handle in use. Tests compare the number before and after the calls they check.
        int32_t h, o, l;
        openhandle("C:\\DOS4GW.EXE", &h, &o, &l);
        closehandle(h);
        return h;
    }
    SCRATCHDRIVE disk;
};

// One call of the load-file callback. The name is copied, so it can be compared after the load has
// returned.
struct CALL {
    MEMBLOCK* record;
    std::string name;
    uint32_t flags;
    int abortflag;
};
// At file level because the callback is a plain function pointer and can carry no state of its
// own.
std::vector<CALL> calls;
// Hands the record back unchanged, since the loaders return whatever the callback returns.
MEMBLOCK* recordcallback(MEMBLOCK* record, const char* name, uint32_t flags, int abortflag)
{
    calls.push_back({record, name, flags, abortflag});
    return record;
}

TEST_F(Files, WholeFileLoadsIntoABlockNamedAfterTheFile)
{
    // More than two pieces of 16,384 bytes, so the load has to join several reads.
    auto data = pattern(40000);
    disk.put("FEDATA/Options.dat", data);
    int32_t first = nexthandle();
    // Another case and a backslash, where the file was put with a forward slash: names match
    // without regard to case.
    MEMBLOCK* b = loadfileblock("fedata\\options.dat", MB_HIGH);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(getblocklen(b), 40000);
    EXPECT_EQ(std::memcmp(getblockadr(b), data.data(), data.size()), 0);
    // Exactly 11 characters are taken, the length of options.dat. The block's name leaves out the
    // directory and keeps the caller's case.
    EXPECT_STREQ(std::string(getblockname(b), 11).c_str(), "options.dat");
    EXPECT_TRUE(getblocktype(b) & MB_HIGH);
    EXPECT_EQ(loadfilesize, 40000);
    EXPECT_EQ(nexthandle(), first); // nothing left open
    void* a = loadfileadr("FEDATA\\OPTIONS.DAT", 0);
    EXPECT_EQ(std::memcmp(a, data.data(), data.size()), 0);
}

TEST_F(Files, FailedLoadsLeaveNothingBehind)
{
    disk.put("EMPTY.DAT", "");
    calls.clear();
    loadfilecallback = recordcallback;
    int32_t first = nexthandle();
    EXPECT_EQ(loadfileblockz("EMPTY.DAT", 0), nullptr); // empty: no block
    EXPECT_EQ(findnamedmemblock("EMPTY.DAT"), nullptr);
    EXPECT_EQ(loadfileadrz("MISSING.DAT", 0), nullptr);
    // The abort leaves as an exception before the callback runs, so the count below is two after
    // three loads.
    EXPECT_LIBABORT(loadfileadr("FEDATA\\MISSING.DAT", 0), "openhandle - CAN NOT OPEN FEDATA\\MISSING.DAT");
    EXPECT_EQ(nexthandle(), first);
    // The callback ran for each, with no block.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].record, nullptr);
    EXPECT_EQ(calls[1].name, "MISSING.DAT");
    EXPECT_EQ(calls[1].abortflag, 0);
    // With aborts on, an empty file is a failed load, not a silent null.
    EXPECT_LIBABORT(loadfileblock("EMPTY.DAT", 0), "loadfileblocka - READ FAILED FOR FILE <EMPTY.DAT>");
    EXPECT_LIBABORT(loadfileadr("EMPTY.DAT", 0), "loadfileblocka - READ FAILED FOR FILE <EMPTY.DAT>");
    EXPECT_EQ(nexthandle(), first);

    // A read that fails part way: the load fails instead of handing out a
    // block with a torn file in it.
    disk.put("TORN.DAT", pattern(50000));
    // 50000 bytes need four pieces (three of 16384 and one of 848), and an error in one must fail
    // the whole load. The fault is set again before the second load.
    dos_injectfault(EIO, 1);
    EXPECT_EQ(loadfileblockz("TORN.DAT", 0), nullptr);
    EXPECT_EQ(findnamedmemblock("TORN.DAT"), nullptr);
    dos_injectfault(EIO, 1);
    EXPECT_LIBABORT(loadfileblock("TORN.DAT", 0), "loadfileblocka - READ FAILED FOR FILE <TORN.DAT>");
    EXPECT_EQ(nexthandle(), first);

    // No memory for it: the memory manager says why.
    memtestinit(1u << 20, 600u << 10);
    // 2 MiB, twice the 1 MiB figure given to memtestinit above, so no block can hold it.
    disk.put("HUGE.DAT", pattern(2u << 20));
    EXPECT_EQ(loadfileblockz("HUGE.DAT", 0), nullptr);
    EXPECT_LIBABORT(loadfileblock("HUGE.DAT", 0), "OUT OF MEMORY");
}

TEST_F(Files, CachedBlocksAreTakenBackWithoutReadingTheDisk)
{
    auto data = pattern(1000);
    disk.put("ART.DAT", data);
    MEMBLOCK* b = loadfileblock("ART.DAT", 0);
    cachememblock(b);
    // With the file gone from the disk, the next load can succeed only from the cached block.
    std::filesystem::remove(disk.root / "ART.DAT");
    calls.clear();
    loadfilecallback = recordcallback;
    // Zeroed so that a read would show as 1000.
    loadfilesize = 0;
    MEMBLOCK* again = loadfileblock("ART.DAT", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(getblockadr(again), data.data(), data.size()), 0);
    EXPECT_EQ(loadfilesize, 0); // nothing was read
    ASSERT_EQ(calls.size(), 1u); // the callback still runs
    EXPECT_EQ(calls[0].record, again);

    // Into the caller's memory: the cached copy is copied and freed.
    cachememblock(again);
    std::vector<uint8_t> room(1000);
    EXPECT_EQ(loadfileinto("ART.DAT", room.data(), 1000, 1), room.data());
    EXPECT_EQ(room, data);
    // This form sets the length from a cached copy too, unlike the block load above, which left it
    // at 0.
    EXPECT_EQ(loadfilesize, 1000);
    EXPECT_EQ(findnamedmemblock("ART.DAT"), nullptr);
}

TEST_F(Files, LoadingIntoTheCallersMemoryStaysWithinItsRoom)
{
    auto data = pattern(300);
    disk.put("IN.DAT", data);
    // Ten bytes more than the file, filled with 0xEE, so that a write past the 300 allowed shows
    // at room[300].
    std::vector<uint8_t> room(310, 0xEE);
    calls.clear();
    loadfilecallback = recordcallback;
    EXPECT_EQ(loadfileinto("IN.DAT", room.data(), 300, 1), room.data());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), room.begin()));
    EXPECT_EQ(room[300], 0xEE);
    EXPECT_TRUE(calls.empty()); // no callback for this form
    // One byte too few already fails; the exact fit above does not.
    EXPECT_EQ(loadfileinto("IN.DAT", room.data(), 299, 0), nullptr);
    EXPECT_LIBABORT(loadfileinto("IN.DAT", room.data(), 10, 1), "loadfileinto - FILE <IN.DAT> DOES NOT FIT");
    EXPECT_EQ(loadfileinto("NONE.DAT", room.data(), 300, 0), nullptr);
    disk.put("EMPTY", "");
    // An empty file would fit, but counts as a failed read, with its own message.
    EXPECT_EQ(loadfileinto("EMPTY", room.data(), 300, 0), nullptr);
    EXPECT_LIBABORT(loadfileinto("EMPTY", room.data(), 300, 1), "loadfileinto - READ FAILED FOR FILE <EMPTY>");
}

TEST_F(Files, SavingWritesWholeFilesOrKeepsTheOldOne)
{
    auto data = pattern(70000);
    // Putting a file here makes the directory. Saving does not create one, as the NODIR cases
    // below show.
    disk.put("FEDATA/.keep", "");
    EXPECT_EQ(savefileadr("FEDATA\\NEW.DAT", data.data(), 70000), 1);
    EXPECT_EQ(disk.get("FEDATA/NEW.DAT"), data);
    MEMBLOCK* b = reservememblock("blk", 10, 0);
    std::memcpy(getblockadr(b), "0123456789", 10);
    // 10 bytes over 70000: nothing of the longer old file may remain. This short file is then the
    // old one that the failed saves must keep.
    EXPECT_EQ(savefileblock("fedata\\new.dat", b), 1);
    EXPECT_EQ(disk.get("FEDATA/NEW.DAT"), std::vector<uint8_t>(getblockadr(b), getblockadr(b) + 10));
    // A null address is accepted with length 0 and still creates the file.
    EXPECT_EQ(savefileadr("EMPTY.DAT", nullptr, 0), 1);
    EXPECT_TRUE(disk.exists("EMPTY.DAT"));

    // The disk fills up: the old file survives and the caller hears of it.
    dos_injectfault(ENOSPC, 1);
    EXPECT_EQ(savefileadrz("FEDATA\\NEW.DAT", data.data(), 70000), 0);
    EXPECT_EQ(disk.get("FEDATA/NEW.DAT").size(), 10u);
    dos_injectfault(ENOSPC, 1);
    // Caught by hand to look at the abort's file as well as its text; a return without an abort is
    // a failure too.
    try {
        savefileadr("FEDATA\\NEW.DAT", data.data(), 70000);
        ADD_FAILURE() << "no abort";
    } catch (const LIBABORT& a) {
        EXPECT_NE(a.text.find("savefileblocka - WRITE FAILED FOR FILE <FEDATA\\NEW.DAT>"), std::string::npos);
        EXPECT_EQ(a.file, "cmn\\savefile");
    }
    EXPECT_EQ(disk.get("FEDATA/NEW.DAT").size(), 10u);

    // A negative length is refused before anything is touched.
    auto before = disk.get("FEDATA/NEW.DAT");
    EXPECT_EQ(savefileadrz("FEDATA\\NEW.DAT", data.data(), -1), 0);
    EXPECT_LIBABORT(savefileadr("FEDATA\\NEW.DAT", data.data(), -1), "savefileblocka - WRITE FAILED FOR FILE");
    EXPECT_EQ(disk.get("FEDATA/NEW.DAT"), before);

    EXPECT_EQ(savefileblockz("NODIR\\X.DAT", b), 0);
    EXPECT_LIBABORT(savefileblock("NODIR\\X.DAT", b), "savefileblocka - OPEN FAILED FOR FILE <NODIR\\X.DAT>");
    // Runs after the failed saves as well as the good ones. The .keep file passes, as it starts
    // with .k and not .~.
    for (auto& e : std::filesystem::directory_iterator(disk.root / "FEDATA"))
        EXPECT_NE(e.path().filename().string().substr(0, 2), ".~") << "a temporary file was left";
}

std::vector<int32_t> pieces;
void recordpieces(int function, int32_t, int32_t length)
{
    // DOS functions 3Fh (read) and 40h (write); other calls, such as seeks, are not counted.
    if (function == 0x3F || function == 0x40)
        pieces.push_back(length);
}

TEST_F(Files, HandlesTransferInPiecesOf16K)
{
    auto data = pattern(40000);
    disk.put("BIG.DAT", data);
    int32_t h, offset, length;
    ASSERT_NE(openhandle("BIG.DAT", &h, &offset, &length), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 40000);
    std::vector<uint8_t> got(40000);
    pieces.clear();
    dos_setiohook(recordpieces);
    EXPECT_EQ(readhandle(h, got.data(), 40000), 40000);
    EXPECT_EQ(pieces, (std::vector<int32_t>{16384, 16384, 7232}));
    EXPECT_EQ(got, data);
    // Ten bytes before the end, so the read of 100 below gets 10, which is no error.
    EXPECT_EQ(seekhandle(h, 39990), 39990);
    EXPECT_EQ(readhandle(h, got.data(), 100), 10); // short at the end
    dos_setiohook(nullptr);
    dos_injectfault(EIO, 1);
    seekhandle(h, 0);
    EXPECT_EQ(readhandle(h, got.data(), 100), 0); // any error gives 0
    closehandle(h);
    EXPECT_EQ(closehandle(0), 1);

    EXPECT_EQ(openhandlez("NONE", &h, &offset, &length), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(length, 0);

    // The content is checked only after closehandle, because the file appears when it is closed.
    ASSERT_NE(openhandlew("OUT.DAT", &h, &offset, &length), 0);
    EXPECT_EQ(writehandle(h, data.data(), 40000), 40000);
    EXPECT_EQ(closehandle(h), 1);
    EXPECT_EQ(disk.get("OUT.DAT"), data);
    EXPECT_EQ(openhandlew("NODIR\\OUT.DAT", &h, &offset, &length), 0);
}

TEST_F(Files, SizesExistenceAndSearches)
{
    disk.put("FEDATA/A.DAT", pattern(12));
    disk.put("FEDATA/b.dat", pattern(3));
    disk.put("FEDATA/C.TXT", pattern(3));
    EXPECT_EQ(filesize("fedata\\a.dat"), 12);
    // The quiet form gives 0 for a missing file, the same as for an empty one.
    EXPECT_EQ(filesizez("fedata\\none.dat"), 0);
    EXPECT_LIBABORT(filesize("fedata\\none.dat"), "openhandle - CAN NOT OPEN fedata\\none.dat");
    // What the extender check measures.
    EXPECT_EQ(filesize("c:\\DOS4GW.EXE"), 265396);
    EXPECT_EQ(fileexists("FEDATA\\B.DAT"), 1);
    EXPECT_EQ(fileexists("FEDATA\\D.DAT"), 0);
    EXPECT_EQ(fileexists("FEDATA"), 0);

    std::vector<std::string> found;
    // Each result is copied into a string, since the next search call overwrites the text.
    for (const char* p = findfirst("fedata\\*.DAT"); p; p = findnext())
        found.push_back(p);
    // The directory stays as the pattern spelled it, while the found name comes in capitals: b.dat
    // gives B.DAT.
    EXPECT_EQ(found, (std::vector<std::string>{"fedata\\A.DAT", "fedata\\B.DAT"}));
    ASSERT_EQ(dos_chdir("FEDATA"), 0);
    // Without a backslash after the drive, the search runs in the current directory of C:, and the
    // result keeps just the C: prefix.
    EXPECT_STREQ(findfirst("C:*.TXT"), "C:C.TXT");
    EXPECT_EQ(findnext(), nullptr);
    EXPECT_EQ(findfirst("*.XYZ"), nullptr);
}

TEST_F(Files, NumbersOfOneToFourBytes)
{
    const uint8_t b[] = {0x01, 0x02, 0x03, 0x04};
    // 0x010203 = 65536 + 512 + 3; the little-endian line below reads 0x030201 = 196608 + 512 + 1.
    EXPECT_EQ(ggetm(b, 3), 66051u);
    EXPECT_EQ(geti(b, 3), 197121u);
    EXPECT_EQ(ggetm(b, 4), 0x01020304u);
    EXPECT_EQ(geti(b, 1), 1u);
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // Starts at an odd offset with 0xAA left on both sides, so a write outside the two bytes
    // shows.
    putm(out + 1, 0x1234, 2);
    EXPECT_EQ(out[1], 0x12);
    EXPECT_EQ(out[2], 0x34);
    EXPECT_EQ(out[3], 0xAA); // nothing beyond the field
    puti(out + 1, 0x1234, 2);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(out[2], 0x12);
    EXPECT_EQ(out[0], 0xAA);
    puti(out, 0xDEADBEEF, 4);
    EXPECT_EQ(geti(out, 4), 0xDEADBEEFu);
}

} // namespace

} // namespace kova
