/*
 * Sets up simulated machines of chosen size and checks what the memory manager takes from them,
 * how its record chain is laid out, and what goes back at shutdown. The start-up tests build a
 * machine with freshmachine or carve, call an initmemman variant and compare its result with what
 * the heap and DOS still report free. Manager state is global, so a test that wants fresh figures
 * must build a new machine first. The resize tests work on one small range set up by a fixture,
 * and the last test covers the tagged galloc layer on top.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/sys/memman.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

// The name field holds 12 characters and has no terminator when all are used, as in "LOW MB_RAM
// ", so the length is bounded.
std::string nameof(const MEMBLOCK* b) { return std::string(b->name, strnlen(b->name, 12)); }

// Largest free conventional block in bytes, as DOS reports it.
uint32_t dosfree()
{
    uint16_t seg, sel;
    uint32_t largest = 0;
    // 0xC000 paragraphs are 768 KB, more than conventional memory can hold, so the request has to
    // fail; the failure reports the largest block in 16-byte paragraphs.
    EXPECT_FALSE(dpmi_allocdos(0xC000, &seg, &sel, &largest));
    return largest * 16;
}

int areas()
{
    int n = 0;
    for (void* p : mallocblocks)
        n += p != nullptr;
    return n;
}

// A fresh machine whose heap consists of the given free holes, separated by
// small blocks that stay taken.
void carve(const std::vector<size_t>& holes, size_t dos = 600u << 10)
{
    libtestinit();
    memmanreset();
    size_t total = 0;
    for (size_t h : holes)
        total += h + 16;
    // Exactly the holes plus their separators, so no free tail is left: {200000, 9008, 9008, 9008}
    // gives 227,024 + 64 = 227,088 bytes.
    platform_setmemory(total, dos);
    std::vector<void*> taken;
    for (size_t h : holes) {
        taken.push_back(xmalloc(h));
        // The pointer is dropped on purpose: a separator that stays allocated keeps freed
        // neighbours from merging.
        xmalloc(16);
    }
    // Freed only after everything is placed; freeing in the loop above would let a later request
    // reuse an earlier hole.
    for (void* p : taken)
        xfree(p);
}

void freshmachine(size_t extended, size_t dos)
{
    libtestinit();
    memmanreset();
    platform_setmemory(extended, dos);
}

TEST(InitMem, DefaultStartUp)
{
    freshmachine(32u << 20, 600u << 10);
    int32_t total = initmemman(200);
    // 600 KB free, 32 KB left to DOS.
    EXPECT_EQ(dossize, 614400 - 32768);
    // The result counts both kinds of memory: 16,000,000 bytes extended plus 581,632 conventional.
    EXPECT_EQ(total, 16000000 + dossize);
    EXPECT_EQ(highwater, total);
    EXPECT_EQ(doshighwater, 655360);
    EXPECT_EQ(areas(), 1);
    EXPECT_EQ(mallocblocks[0], lowmemadr);
    EXPECT_EQ(highmemadr - lowmemadr, 16000000);
    EXPECT_EQ(xheapfree(), (32u << 20) - 16000000u);
    EXPECT_EQ(dosfree(), 32768u); // the hiding block is gone again
    EXPECT_EQ(memmanlockp, &memmanlock);
    EXPECT_EQ(memmanlock, 0u);

    MEMBLOCK* ramlow = memclass[0].first;
    MEMBLOCK* doslow = memclass[2].first;
    // The argument 200 is the number of records; their pool is cut from the bottom of the first
    // area.
    EXPECT_EQ(ramlow->address, lowmemadr + 200 * sizeof(MEMBLOCK));
    EXPECT_EQ(nameof(ramlow), "LOW MB_RAM  ");
    EXPECT_EQ(nameof(doslow), "LOW MB_DOS  ");
    EXPECT_EQ(doslow->flags, 0x8200u);
    EXPECT_EQ(doslow->address, realptr(uint16_t(dossegment), 0)); // selectors stand for segments here
    EXPECT_EQ(memclass[2].last->address, doslow->address + dossize);
    EXPECT_EQ(nameof(memclass[2].last), "HIGH MB_DOS ");
    // "MB_RAM" runs on into the conventional area through its old HIGH record.
    MEMBLOCK* gap = ramlow->next;
    EXPECT_EQ(gap->address, highmemadr);
    EXPECT_EQ(nameof(gap), "HIGH MB_RAM ");
    EXPECT_EQ(gap->flags, 0x8020u);
    EXPECT_EQ(gap->next, doslow);
    EXPECT_EQ(gap->address + gap->length, doslow->address);
    // Conventional memory lies below the extended area, so the distance that leads from this
    // record to the next is negative.
    EXPECT_LT(gap->length, 0);
    // Both classes end in the same record, so a walk from memclass[0].first crosses the
    // conventional blocks too.
    EXPECT_EQ(memclass[0].last, memclass[2].last);
    // Every block carries a 4-byte sentinel behind its data, so the largest request is 4 less than
    // the room.
    EXPECT_EQ(largestunusedinclass(MB_DOS), dossize - 4);
    EXPECT_EQ(getfreememclass(), 0x100u);
}

TEST(InitMem, GameStartUp)
{
    freshmachine(96u << 20, 600u << 10);
    // The conventional limit of 1 MB is more than DOS has, so the 32 KB reserve decides: 614,400 -
    // 32,768 = 581,632.
    int32_t total = initmemmanmax(500, 67108864, 1048576);
    EXPECT_EQ(total, 67108864 + 581632);
    EXPECT_EQ(dossize, 581632);
    EXPECT_EQ(areas(), 1); // the second area went back: 64 MB is the limit
    EXPECT_EQ(xheapfree(), 32u << 20);
    EXPECT_EQ(highmemadr - lowmemadr, 67108864);
    EXPECT_EQ(largestunused(), 67108864 - 500 * int32_t(sizeof(MEMBLOCK)) - 4);
    // LOW MB_RAM, its old HIGH as the gap, LOW MB_DOS, HIGH MB_DOS.
    std::vector<std::string> chain;
    for (MEMBLOCK* r = memclass[0].first; r; r = r->next)
        chain.push_back(nameof(r));
    EXPECT_EQ(chain, (std::vector<std::string>{"LOW MB_RAM  ", "HIGH MB_RAM ", "LOW MB_DOS  ", "HIGH MB_DOS "}));
    EXPECT_EQ(memclass[2].first->prev, memclass[0].first->next);

    // A smaller conventional limit is taken as it is.
    freshmachine(96u << 20, 600u << 10);
    EXPECT_EQ(initmemmanmax(500, 67108864, 65536), 67108864 + 65536);
    EXPECT_EQ(dossize, 65536);
    EXPECT_EQ(dosfree(), 614400u - 65536u);
}

TEST(InitMem, NoConventionalClassWhenDosKeepsItAll)
{
    freshmachine(32u << 20, 16u << 10);
    // 16 KB is less than the 32 KB left to DOS, so nothing conventional is taken and the total is
    // extended memory alone.
    EXPECT_EQ(initmemman(200), 16000000);
    EXPECT_EQ(dossize, 0);
    EXPECT_EQ(dossegment, 0);
    EXPECT_EQ(memclass[2].last, nullptr);
    EXPECT_EQ(memclass[0].first->next, memclass[0].last);
    EXPECT_EQ(dosfree(), 16384u);
    EXPECT_LIBABORT(reservememadr("dos", 100, MB_DOS), "reservemem - INVALID TYPE FLAGS (0200)\n");
    EXPECT_NE(reservememadr("ram", 100, MB_HIGH), nullptr);
}

TEST(InitMem, AreaLimits)
{
    // Holes below 10,000 bytes are not taken.
    carve({200000, 9008, 9008, 9008});
    // An extended limit of 0 means no ceiling, so only the size and number of the holes restrict
    // what is taken.
    int32_t total = initmemmanmax(200, 0, 0);
    EXPECT_EQ(total, 200000 + dossize);
    EXPECT_EQ(areas(), 1);
    EXPECT_EQ(xheapfree(), 3u * 9008u);

    // At most 15 areas, each linked into "MB_RAM" behind a gap record.
    std::vector<size_t> holes(21, 100000);
    holes[0] = 200000;
    carve(holes);
    total = initmemmanmax(200, 0, 0);
    EXPECT_EQ(total, 200000 + 14 * 100000 + dossize);
    EXPECT_EQ(areas(), 15);
    EXPECT_EQ(xheapfree(), 6u * 100000u);
    int gaps = 0;
    for (MEMBLOCK* r = memclass[0].first; r != memclass[2].first; r = r->next)
        gaps += nameof(r) == "GAP";
    // Fifteen areas have 14 borders between them, with one "GAP" record for each.
    EXPECT_EQ(gaps, 14);
    // A block too large for one area lands in a single area that fits it.
    EXPECT_EQ(reservememadrz("toobig", 700000, 0), nullptr);
    MEMBLOCK* b = reservememblock("fits", 99000, 0);
    EXPECT_EQ(b->prev->flags & MB_SYSTEM, uint32_t(MB_SYSTEM));
    EXPECT_EQ(validatemem(), 1);
}

TEST(InitMem, LeaveGivesBackFromTheTop)
{
    freshmachine(8u << 20, 600u << 10);
    int32_t total = initmemmansub(200, 1 << 20, 0);
    EXPECT_EQ(total, (7 << 20) + dossize);
    EXPECT_EQ(xheapfree(), 1u << 20);

    // More than 10,000 bytes given back too many are taken again: the first
    // area leaves 5,008 bytes of its hole, the third area (200,000) goes
    // back and 194,992 of it come back.
    carve({1000000, 300000, 200000});
    total = initmemmansub(200, 5000, 0);
    // 1,000,000 - 5,000 = 995,000 is cut to a multiple of 16, giving 994,992; likewise 195,000
    // becomes 194,992. Each of the two holes therefore keeps 5,008 bytes free.
    EXPECT_EQ(total, 994992 + 300000 + 194992 + dossize);
    EXPECT_EQ(xheapfree(), 5008u + 5008u);
    EXPECT_EQ(areas(), 3);

    // The first area holds the record pool and stays, whatever is to be left.
    freshmachine(1u << 20, 600u << 10);
    // 4 MB are to be left on a 1 MB machine, so giving back stops at 16,384 bytes, which must
    // still hold the 200 records and the small block reserved below.
    total = initmemmansub(200, 4 << 20, 0);
    EXPECT_EQ(total, 16384 + dossize);
    EXPECT_EQ(areas(), 1);
    EXPECT_EQ(xheapfree(), (1u << 20) - 16384u);
    EXPECT_NE(reservememadr("small", 1000, 0), nullptr);

    // dosleave hides more conventional memory.
    freshmachine(8u << 20, 600u << 10);
    initmemmansub(200, 0, 100000);
    // 514,400 is already a multiple of 16, so the mask changes nothing here and DOS keeps exactly
    // 100,000 bytes.
    EXPECT_EQ(dossize, (614400 - 100000) & ~15);
    EXPECT_EQ(dosfree(), 614400u - uint32_t(dossize));
}

TEST(InitMem, StartUpFailures)
{
    freshmachine(8192, 600u << 10);
    // 8,192 bytes is under the 10,000 byte minimum for an area, so none can be taken.
    EXPECT_LIBABORT(initmemman(200), "initmemman - INSUFFICIENT EXTENDED MEMORY AVAILABLE\n");
    freshmachine(32u << 20, 600u << 10);
    // The 12-character names of 100,000 records alone need 1,200,000 bytes, more than the 1 MB
    // limit.
    EXPECT_LIBABORT(initmemmanmax(100000, 1 << 20, 0),
                    "initmemman - INSUFFICIENT MEMORY TO INITIALIZE MEMORY MANAGER\n");
    freshmachine(32u << 20, 600u << 10);
    std::vector<uint8_t> range(1024);
    EXPECT_LIBABORT(initmemmanadr(200, range.data(), 1024),
                    "initmemmanadr - INSUFFICIENT MEMORY TO INITIALIZE MEMORY MANAGER\n");
    try {
        initmemman(200 * 1000);
    } catch (const LIBABORT& a) {
        EXPECT_EQ(a.file, "cmn\\initmem");
    }
}

TEST(InitMem, AvailMemProbesUpTo64MB)
{
    freshmachine(1u << 20, 600u << 10);
    EXPECT_EQ(availmem(0), 1 << 20);
    EXPECT_EQ(availmem(1000), 1 << 20); // grows past the request
    void* p = xmalloc(300000);
    EXPECT_EQ(availmem(0), (1 << 20) - 300000);
    xfree(p);
    freshmachine(100u << 20, 600u << 10);
    // Probing stops at 64 MB although 100 MB are free.
    EXPECT_EQ(availmem(0), 67108864);
    freshmachine(0, 600u << 10);
    EXPECT_EQ(availmem(0), 0);
}

TEST(InitMem, SingleRangeAndShutDown)
{
    freshmachine(4u << 20, 600u << 10);
    auto base = static_cast<uint8_t*>(xmalloc(65536));
    // The record pool and the blocks both lie inside the range passed in, and no conventional
    // class is made.
    initmemmanadr(100, base, 65536);
    EXPECT_EQ(lowmemadr, base);
    EXPECT_EQ(highmemadr, base + 65536);
    EXPECT_EQ(memclass[0].first->address, base + 100 * sizeof(MEMBLOCK));
    EXPECT_EQ(memclass[0].last->address, base + 65536);
    EXPECT_EQ(memclass[2].last, nullptr);
    EXPECT_EQ(highwater, 65536);
    EXPECT_NE(reservememadr("a", 1000, 0), nullptr);

    // Starts a manager that takes its own areas, so that the shutdown has something to give back.
    memtestinit(32u << 20, 600u << 10);
    reservememadr("a", 1000, 0);
    // Block "a" is still reserved: shutdown returns whole areas whether or not blocks in them are
    // in use.
    restorememman();
    EXPECT_EQ(xheapfree(), 32u << 20);
    EXPECT_EQ(dosfree(), 614400u);
    EXPECT_EQ(dossegment, 0);
    EXPECT_EQ(areas(), 0);
    // The classes went with the memory.
    EXPECT_EQ(lowmemadr, nullptr);
    // Without classes the z variant answers null, while the plain call aborts.
    EXPECT_EQ(reservememadrz("b", 10, 0), nullptr);
    EXPECT_LIBABORT(reservememadr("b", 10, 0), "MEMORY MANAGER NOT INITIALIZED");
    restorememman(); // twice is harmless
}

// Resizing, on one 64 KB range so that the layout is plain.
class Resize : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshmachine(4u << 20, 600u << 10);
        base = static_cast<uint8_t*>(xmalloc(65536));
        initmemmanadr(50, base, 65536);
    }
    uint8_t* base = nullptr;
    MEMBLOCK* low() { return memclass[0].first; }
    MEMBLOCK* high() { return memclass[0].last; }
    // Only the requested bytes are written, so the sentinel behind them survives.
    static void fill(MEMBLOCK* b, uint8_t seed)
    {
        for (int i = 0; i < b->requested; i++)
            b->address[i] = uint8_t(seed + i);
    }
    // After growing, n has to be the old size, since the bytes gained were never filled.
    static bool holds(const MEMBLOCK* b, int n, uint8_t seed)
    {
        for (int i = 0; i < n; i++)
            if (b->address[i] != uint8_t(seed + i))
                return false;
        return true;
    }
};

TEST_F(Resize, InPlaceShrinkAndGrow)
{
    MEMBLOCK* a = reservememblock("a", 1000, 0);
    uint8_t* at = a->address;
    fill(a, 1);
    int32_t before = availablemem();
    // A length is the request plus the 4-byte sentinel, rounded up to 16: 1000 gives 1,008 and 100
    // gives 112, so 896 bytes become free.
    EXPECT_EQ(resizememblock(a, 100), 100);
    EXPECT_EQ(a->address, at);
    EXPECT_EQ(a->length, 112);
    EXPECT_EQ(a->requested, 100);
    // The sentinel sits right behind the requested bytes, not at the end of the 112, so each
    // resize has to write it anew.
    EXPECT_EQ(std::memcmp(at + 100, "BEND", 4), 0);
    EXPECT_EQ(availablemem(), before + 1008 - 112);
    // Growing into the free space above keeps the address too.
    EXPECT_EQ(resizememadr(at, 5000), 5000);
    EXPECT_EQ(a->address, at);
    EXPECT_EQ(a->length, 5008);
    EXPECT_TRUE(holds(a, 100, 1));
    EXPECT_EQ(memsizeadr(at), 5000);
    EXPECT_EQ(validatemem(), 1);
}

TEST_F(Resize, FixedBlockUnderFixedNeighbourCannotGrow)
{
    MEMBLOCK* a = reservememblock("a", 1000, 0);
    reservememblock("b", 1000, 0);
    fill(a, 2);
    // b is fixed and directly above, so a has nowhere to grow; a refused resize must leave data,
    // size and sentinel as they were.
    EXPECT_EQ(resizememblockz(a, 2000), 0);
    EXPECT_EQ(resizememadra(a->address, 2000, 0), 0);
    EXPECT_EQ(a->requested, 1000);
    EXPECT_TRUE(holds(a, 1000, 2));
    EXPECT_EQ(checksentinelz(a), 1);
    EXPECT_LIBABORT(resizememblock(a, 2000), "resizememblock - NO ROOM TO RESIZE\nrequested: 2016 available: 1008\n");
    // -1 asks how large it could be in place.
    EXPECT_EQ(resizememblockz(a, -1), 1008);
    EXPECT_EQ(a->requested, 1000);
    EXPECT_EQ(resizememblock(a, 1004), 1004); // exactly the room
}

TEST_F(Resize, MovableNeighbourAboveMakesRoom)
{
    MEMBLOCK* a = reservememblock("a", 1000, 0);
    MEMBLOCK* r = reservememblock("r", 1000, MB_RELOCATABLE);
    fill(r, 3);
    uint8_t* at = a->address;
    // r ends up against the HIGH record with its data intact, while its record stays linked right
    // behind a.
    EXPECT_EQ(resizememblock(a, 3000), 3000);
    EXPECT_EQ(a->address, at);
    EXPECT_EQ(r->prev, a);
    EXPECT_EQ(r->address + r->length, high()->address);
    EXPECT_TRUE(holds(r, 1000, 3));
}

TEST_F(Resize, RelocatableBlockSlidesDown)
{
    MEMBLOCK* a = reservememblock("a", 1000, 0);
    MEMBLOCK* r = reservememblock("r", 1000, 0);
    MEMBLOCK* b = reservememblock("b", 1000, 0);
    // A block reserved with flags 0 is fixed; it must be unlocked before a resize may move it.
    unlockmemblock(r);
    fill(r, 4);
    purgememblock(a);
    // The purged hole and r's own place make 2,016 bytes; 1,900 plus the sentinel needs 1,904, so
    // r fits once it slides down.
    EXPECT_EQ(resizememblock(r, 1900), 1900);
    EXPECT_EQ(r->address, low()->address);
    EXPECT_EQ(r->next, b);
    EXPECT_TRUE(holds(r, 1000, 4));
}

TEST_F(Resize, RelocatableBlockThatCannotGrowInPlaceMoves)
{
    reservememblock("a", 100, 0);
    MEMBLOCK* r = reservememblock("reloc", 1000, 0);
    MEMBLOCK* b = reservememblock("b", 100, 0);
    unlockmemblock(r);
    fill(r, 5);
    uint8_t* at = r->address;
    uint32_t seq = r->sequence;
    uint32_t flags = r->flags;
    // With fixed blocks on both sides, r has to be copied elsewhere. The MEMBLOCK pointer, name,
    // sequence and flags survive, but the data address changes, so callers must read r->address
    // again.
    EXPECT_EQ(resizememblock(r, 5000), 5000);
    EXPECT_NE(r->address, at);
    EXPECT_EQ(nameof(r), "reloc");
    EXPECT_EQ(r->sequence, seq);
    EXPECT_EQ(r->flags, flags);
    EXPECT_EQ(r->requested, 5000);
    EXPECT_EQ(r->length, 5008);
    EXPECT_TRUE(holds(r, 1000, 5));
    EXPECT_EQ(findnamedmemblock("RESIZE"), nullptr);
    EXPECT_EQ(findmemblock(r->address), r);
    EXPECT_EQ(uintptr_t(r->address) > uintptr_t(b->address), true);
    EXPECT_EQ(validatemem(), 1);
}

TEST_F(Resize, CachedBlockIsNotPurgedForItsOwnCopy)
{
    reservememblock("a", 100, 0);
    MEMBLOCK* r = reservememblock("cached", 1000, 0);
    MEMBLOCK* b = reservememblock("b", 100, 0);
    unlockmemblock(r);
    prioritycachememblock(r, 1);
    fill(r, 6);
    // The copy would fit only into the free space at the top together with
    // the block itself, once compaction has put it there.
    ptrdiff_t top = high()->address - (b->address + b->length);
    // Moved to the top, r itself uses 1,008 bytes and leaves top - 1008, too little for top - 500.
    // Purging r would make room but lose the data to be copied, so the resize returns 0.
    EXPECT_EQ(resizememblockz(r, int32_t(top - 500)), 0);
    EXPECT_EQ(findnamedmemblock("cached"), r);
    // The failed attempt must also leave r purgeable, as it was before.
    EXPECT_TRUE(r->flags & MB_PURGEABLE);
    EXPECT_EQ(r->requested, 1000);
    EXPECT_TRUE(holds(r, 1000, 6));
    EXPECT_EQ(validatemem(), 1);
}

TEST_F(Resize, Failures)
{
    MEMBLOCK* a = reservememblock("a", 100, 0);
    EXPECT_LIBABORT(resizememblock(nullptr, 10), "resizememblock - NULL pointer\n");
    EXPECT_LIBABORT(resizememblock(low(), 10), "resizememblock - CAN NOT RESIZE SYSTEM BLOCKS\n");
    // -1 is the size query, which makes -2 the first invalid size; the plain call aborts on it and
    // the z variant returns 0.
    EXPECT_LIBABORT(resizememblock(a, -2), "resizemem - INVALID SIZE REQUESTED\nrequested: -2 available: ");
    EXPECT_EQ(resizememblockz(a, -2), 0);
    // Overwrites the first sentinel byte. Even the z variant aborts on this instead of returning
    // 0.
    a->address[100] = 0;
    try {
        resizememblockz(a, 10);
        ADD_FAILURE();
    } catch (const LIBABORT& e) {
        EXPECT_NE(e.text.find("resizememblock - SENTINEL CORRUPTED.  BLOCK 'a' @ "), std::string::npos);
        EXPECT_EQ(e.file, "cmn\\resize");
    }
    EXPECT_LIBABORT(resizememadr(a->address + 1, 10), "findmemblock - BLOCK NOT FOUND");
    // The aborts above left by exception, and the lock count must still be back at 0.
    EXPECT_EQ(memmanlock, 0u);
}

TEST(Galloc, TaggedAllocations)
{
    memtestinit();
    auto p = static_cast<uint8_t*>(galloc(100));
    MEMBLOCK* b = findmemblock(p - 8);
    EXPECT_EQ(nameof(b), "galloc");
    // 8 bytes of header, 100 of data and 4 of trailer.
    EXPECT_EQ(b->requested, 112);
    const uint8_t head[8] = {'G', 'M', 'E', 'M', 100, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p - 8, head, 8), 0);
    EXPECT_EQ(std::memcmp(p + 100, "GEND", 4), 0);
    EXPECT_EQ(alloccount, 1);
    void* q = galloc(1);
    EXPECT_EQ(alloccount, 2);
    EXPECT_EQ(gfree(p), 1);
    EXPECT_EQ(alloccount, 1);
    // The changed tag is what lets a second gfree report a double free, as long as the memory has
    // not been reused.
    EXPECT_EQ(std::memcmp(p - 8, "GFRE", 4), 0);
    EXPECT_EQ(findcontainingmemblockz(p), nullptr);
    try {
        gfree(p);
        ADD_FAILURE();
    } catch (const LIBABORT& e) {
        EXPECT_EQ(e.text, "gfree - ATTEMPT TO FREE MEMORY TWICE\n");
        EXPECT_EQ(e.file, "cmn\\galloc");
    }
    // A broken trailer, and pointers that were never galloc's.
    static_cast<uint8_t*>(q)[1] = 'X';
    const char* corrupt = "gfree - SENTINEL CORRUPTED;\nPROBABLE MEMORY HEAP CORRUPTION\n";
    EXPECT_LIBABORT(gfree(q), corrupt);
    static_cast<uint8_t*>(q)[1] = 'G';
    // Pointing 8 bytes into a zeroed array keeps the header check inside it, where it finds no
    // tag.
    int local[4] = {};
    EXPECT_LIBABORT(gfree(&local[2]), corrupt);
    EXPECT_LIBABORT(gfree(nullptr), corrupt);
    auto plain = static_cast<uint8_t*>(reservememadr("plain", 64, 0));
    blockclear(plain, 64); // it took over the freed allocation's memory
    EXPECT_LIBABORT(gfree(plain + 8), corrupt);
    EXPECT_EQ(gfree(q), 1);
    EXPECT_EQ(alloccount, 0);

    EXPECT_LIBABORT(galloc(0), "galloc - INVALID SIZE 0\n");
    EXPECT_LIBABORT(galloc(-3), "galloc - INVALID SIZE -3\n");
    // 32 MB is refused as a size, while 20 MB passes that check and fails only for lack of memory.
    EXPECT_LIBABORT(galloc(33554432), "galloc - INVALID SIZE 33554432\n");
    EXPECT_LIBABORT(galloc(20 << 20), "galloc - FAILED\n");
}

} // namespace

} // namespace kova
