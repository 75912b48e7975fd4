/*
 * Exercises the memory manager through its calls and checks the block records, the bytes they
 * hold, the totals and the abort texts. One fixture starts with the library's default memory, the
 * other with a single 64 KB range where addresses can be worked out by hand. Blocks that may move
 * are filled with a pattern before the call and compared after it. The layouts build up within a
 * test, so the order of reservations, purges and compactions decides the addresses expected later.
 * The last tests check the raw move and fill routines without a fixture.
 */
#include "lib/sys/memman.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/sys/testabort.h"

namespace kova {

namespace {

// The abort a statement raises (text and module), or an empty record.
LIBABORT abortof(const std::function<void()>& f)
{
    // An abort is thrown as a LIBABORT, so catching it gives the test its fields. ADD_FAILURE does
    // not leave the function, hence the empty record: a statement that raises nothing fails the
    // test but still lets it run on.
    try {
        f();
    } catch (const LIBABORT& a) {
        return a;
    }
    ADD_FAILURE() << "expected an abort";
    return {};
}

// A name may fill all 12 characters with no zero among them, so the length is bounded instead of
// trusting a terminator.
std::string nameof(const MEMBLOCK* b) { return std::string(b->name, strnlen(b->name, 12)); }

// The length is the rounded one with the sentinel in it, so this is where an adjacent next block
// starts: 100 bytes requested end 112 bytes on.
uint8_t* endof(const MEMBLOCK* b) { return b->address + b->length; }

// The step 7 is odd, so the pattern repeats only after 256 bytes. Data displaced by one 16-byte
// unit differs by 112 in every byte, and holds() with the same seed notices it.
void fill(void* p, int n, uint8_t seed)
{
    for (int i = 0; i < n; i++)
        static_cast<uint8_t*>(p)[i] = uint8_t(seed + i * 7);
}

bool holds(const void* p, int n, uint8_t seed)
{
    for (int i = 0; i < n; i++)
        if (static_cast<const uint8_t*>(p)[i] != uint8_t(seed + i * 7))
            return false;
    return true;
}

// The library's default start-up: "MB_RAM" in the extended heap with
// "MB_DOS" linked after it in conventional memory.
class Memman : public ::testing::Test {
protected:
    void SetUp() override { memtestinit(); }
};

// One 64 KB range, one class, no conventional memory: block layouts are
// easy to predict.
class SmallMem : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        memmanreset();
        platform_setmemory(4u << 20, 600u << 10);
        base = static_cast<uint8_t*>(xmalloc(65536));
        // The first argument is the number of block records. The LOW and HIGH end records come out
        // of the same 50.
        initmemmanadr(50, base, 65536);
    }
    uint8_t* base = nullptr;
    MEMBLOCK* low() { return memclass[0].first; }
    MEMBLOCK* high() { return memclass[0].last; }
    // Measured between the two end records instead of assuming 65536, so the expected sums start
    // from what the class can really hand out.
    ptrdiff_t area() { return high()->address - low()->address; }
};

TEST_F(Memman, ReservationTakesSizePlusSentinelRoundedTo16)
{
    // The length is the request plus 4 sentinel bytes, rounded up to 16: 1 + 4 gives 16, 12 + 4 is
    // exactly 16, and 13 + 4 = 17 takes 32. The sentinel follows the requested bytes directly, not
    // the rounded end, so an overrun of one byte already hits it.
    MEMBLOCK* b = reservememblock("one", 1, 0);
    EXPECT_EQ(b->address, memclass[0].first->address);
    EXPECT_EQ(b->length, 16);
    EXPECT_EQ(b->requested, 1);
    EXPECT_EQ(b->flags, uint32_t(MB_SENTINEL));
    EXPECT_EQ(std::memcmp(b->address + 1, "BEND", 4), 0);
    EXPECT_EQ(memsizeadr(b->address), 1);
    MEMBLOCK* c = reservememblock("two", 12, 0);
    EXPECT_EQ(c->length, 16);
    EXPECT_EQ(c->address, endof(b));
    EXPECT_EQ(c->sequence, b->sequence + 1);
    EXPECT_EQ(reservememblock("three", 13, 0)->length, 32);
    EXPECT_EQ(sequence, 3u);
}

TEST_F(Memman, TopDownReservationsStartAtTheTopOfConventionalMemory)
{
    // The "MB_RAM" chain runs on into the conventional area.
    MEMBLOCK* ram = reservememblock("ramhigh", 100, MB_HIGH);
    EXPECT_EQ(endof(ram), memclass[2].last->address);
    // Both classes draw on the same conventional memory, so the second top-down block has to end
    // where the first begins, although the two were asked for under different classes.
    MEMBLOCK* dos = reservememblock("doshigh", 100, MB_DOS | MB_HIGH);
    EXPECT_EQ(endof(dos), ram->address);
    MEMBLOCK* doslow = reservememblock("doslow", 100, MB_DOS);
    EXPECT_EQ(doslow->address, memclass[2].first->address);
}

TEST_F(Memman, BottomUpRamReachesConventionalMemoryOnlyWhenExtendedIsFull)
{
    uint8_t* dosbottom = memclass[2].first->address;
    MEMBLOCK* a = reservememblock("a", 1000, 0);
    // Compared as integers because the two addresses may belong to separate areas, where an
    // ordering of plain pointers is not defined.
    EXPECT_LT(uintptr_t(a->address), uintptr_t(highmemadr));
    // Fill the extended area exactly, then the next block wraps to the
    // conventional area below it.
    MEMBLOCK* rest = reservememblock("rest", largestunused(), 0);
    EXPECT_EQ(endof(rest), highmemadr);
    MEMBLOCK* c = reservememblock("c", 1000, 0);
    EXPECT_EQ(c->address, dosbottom);
    EXPECT_EQ(validatemem(), 1);
}

TEST_F(Memman, NamesKeepTheFileNamePartCutTo12)
{
    // Backslash, slash and colon all count as separators and the last one wins: "a/b:c" is stored
    // as "c". Lookups reduce the given name the same way, so the full path finds the block too.
    struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"c:\\data\\file.dat", "file.dat"},   {"a/b:c", "c"},     {"dir\\sub/name", "name"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"}, {"plain", "plain"},
    };
    for (auto& c : cases) {
        MEMBLOCK* b = reservememblock(c.given, 10, 0);
        EXPECT_EQ(nameof(b), c.stored) << c.given;
        EXPECT_EQ(findnamedmemblock(c.given), b) << c.given;
    }
    // Twelve characters decide a match.
    EXPECT_EQ(nameof(findnamedmemblock("x:\\ABCDEFGHIJKLzz")), "ABCDEFGHIJKL");
    // Eleven characters do not match a stored name of twelve; the comparison is not a prefix
    // search.
    EXPECT_EQ(findnamedmemblock("ABCDEFGHIJK"), nullptr);
    EXPECT_EQ(findnamedmemblock("missing"), nullptr);
    // The end records carry names as well, padded with blanks to 12 characters, and can be looked
    // up like a block.
    EXPECT_EQ(findnamedmemblock("LOW MB_RAM  "), memclass[0].first);
    const char* p = "noseparator";
    // Without a separator the very pointer passed in comes back. EXPECT_EQ compares the addresses
    // here, not the text.
    EXPECT_EQ(filename(p), p);
}

TEST_F(Memman, FailedReservationsAbortOrReturnNull)
{
    // The texts are parts of the messages. Those ending in "available: " leave out the amount that
    // follows, and the last entry names just the flags line. 100 << 20 is 104857600, far more than
    // the memory there is.
    struct {
        const char* name;
        int32_t size;
        uint32_t flags;
        const char* text;
    } cases[] = {
        {nullptr, 10, 0, "reservemem - NAME NOT SPECIFIED.\nrequested: 10\n"},
        {"", 10, 0, "reservemem - NAME NOT SPECIFIED.\nrequested: 10\n"},
        {"zero", 0, 0, "reservemem - INVALID SIZE REQUESTED\nrequested: 0 available: "},
        {"neg", -5, 0, "reservemem - INVALID SIZE REQUESTED\nrequested: -5 available: "},
        {"class1", 10, 0x100, "reservemem - INVALID TYPE FLAGS (0100)\n"},
        {"big", 100 << 20, 0, "reservemem - OUT OF MEMORY\nrequested 'big': 104857600 available: "},
        {"c:\\bighigh", 100 << 20, MB_HIGH, "type 0020 MB_HIGH\n"},
    };
    for (auto& c : cases) {
        // Each request goes through the aborting call, the one that returns null, and the block
        // call with 0 as its last argument, which also returns null here.
        EXPECT_LIBABORT(reservememadr(c.name, c.size, c.flags), c.text);
        EXPECT_EQ(reservememadrz(c.name, c.size, c.flags), nullptr);
        EXPECT_EQ(reservememblocka(c.name, c.size, c.flags, 0), nullptr);
    }
    EXPECT_EQ(abortof([] { reservememadr("big", 100 << 20, 0); }).file, "cmn\\memman");
    // A refused request uses up no sequence number and leaves the lock word clear, even when it
    // ended in an abort.
    EXPECT_EQ(sequence, 0u);
    EXPECT_EQ(memmanlock, 0u);

    // The LOW record must read 8000. Setting the relocatable bit, 0x10, makes it 8010, which the
    // next reservation reports as corruption. The bit is taken out again before the test goes on.
    memclass[0].first->flags |= MB_RELOCATABLE;
    EXPECT_LIBABORT(reservememadr("x", 10, 0),
                    "reservemem - MEMORY MANAGER BLOCKS CORRUPTED\nrequested: 10. type 8010. should be 8000\n");
    memclass[0].first->flags &= ~MB_RELOCATABLE;

    // After the reset there are no classes. The aborting call says so, the other one still just
    // returns null, and a lookup finds no block.
    memmanreset();
    EXPECT_LIBABORT(reservememadr("x", 10, 0), "reservemem - MEMORY MANAGER NOT INITIALIZED\nrequested: 10\n");
    EXPECT_EQ(reservememadrz("x", 10, 0), nullptr);
    EXPECT_LIBABORT(findmemblock(nullptr), "findmemblock - BLOCK NOT FOUND (");
}

TEST_F(SmallMem, ExactFitUsesTheGap)
{
    // Each block takes 112 bytes: 100 + 4, rounded up to 16. Purging the middle one therefore
    // leaves a 112-byte gap between two fixed blocks.
    MEMBLOCK* a = reservememblock("a", 100, 0);
    MEMBLOCK* b = reservememblock("b", 100, 0);
    MEMBLOCK* c = reservememblock("c", 100, 0);
    uint8_t* hole = b->address;
    purgememblock(b);
    // 108 + 4 fills the 112-byte gap exactly; 109 needs 128 and goes above c.
    EXPECT_EQ(reservememadr("fit", 108, 0), hole);
    purgememadr(hole);
    EXPECT_EQ(reservememadr("nofit", 109, 0), endof(c));
    EXPECT_EQ(endof(a), hole);

    // "nofit" is still in place, so this takes what is left above it up to the HIGH record.
    // Afterwards the 112-byte gap is the largest, and less 4 for the sentinel it offers 108 bytes;
    // a request for 109 would need 128.
    MEMBLOCK* all = reservememblock("all", largestunused(), 0);
    EXPECT_EQ(endof(all), high()->address);
    EXPECT_EQ(largestunused(), 108); // the old gap remains
    EXPECT_EQ(reservememadrz("more", 109, 0), nullptr);
}

TEST_F(Memman, FixedBottomUpReservationMovesRelocatableBlocksUpFirst)
{
    MEMBLOCK* r1 = reservememblock("r1", 3000, MB_RELOCATABLE);
    MEMBLOCK* r2 = reservememblock("r2", 5000, MB_RELOCATABLE);
    EXPECT_EQ(r1->address, memclass[0].first->address);
    fill(r1->address, 3000, 1);
    fill(r2->address, 5000, 2);
    // Taken before the fixed reservation, because the two relocatable blocks are about to move
    // into conventional memory and shrink this figure.
    int32_t doslargest = largestunusedinclass(MB_DOS);
    MEMBLOCK* f = reservememblock("fixed", 100, 0);
    EXPECT_EQ(f->address, memclass[0].first->address);
    // The topmost free space of the chain is the top of conventional memory.
    EXPECT_EQ(endof(r2), memclass[0].last->address);
    // The order is kept: r2 goes to the top and r1 ends where r2 starts. They occupy 3008 and 5008
    // bytes, so the largest conventional gap drops by 8016.
    EXPECT_EQ(endof(r1), r2->address);
    EXPECT_TRUE(holds(r1->address, 3000, 1));
    EXPECT_TRUE(holds(r2->address, 5000, 2));
    EXPECT_EQ(largestunusedinclass(MB_DOS), doslargest - r1->length - r2->length);
    EXPECT_EQ(validatemem(), 1);
    // A relocatable request does not compact first.
    MEMBLOCK* r3 = reservememblock("r3", 100, MB_RELOCATABLE);
    EXPECT_EQ(r3->address, endof(f));
}

TEST_F(Memman, CompactionKeepsConventionalBlocksInConventionalMemory)
{
    MEMBLOCK* d = reservememblock("dosreloc", 1000, MB_DOS | MB_RELOCATABLE);
    MEMBLOCK* r = reservememblock("ramreloc", 1000, MB_RELOCATABLE);
    EXPECT_EQ(d->address, memclass[2].first->address);
    fill(d->address, 1000, 7);
    // A fixed top-down "MB_RAM" request compacts the whole chain downwards.
    MEMBLOCK* high = reservememblock("high", 100, MB_HIGH);
    EXPECT_EQ(endof(high), memclass[2].last->address);
    EXPECT_EQ(r->address, memclass[0].first->address);
    EXPECT_EQ(d->address, memclass[2].first->address);
    EXPECT_TRUE(holds(d->address, 1000, 7));
    // Within its own class it still moves.
    MEMBLOCK* f = reservememblock("dosfixed", 100, MB_DOS);
    EXPECT_EQ(f->address, memclass[2].first->address);
    EXPECT_EQ(endof(d), high->address);
    EXPECT_TRUE(holds(d->address, 1000, 7));
}

TEST_F(SmallMem, FixedTopDownReservationMovesRelocatableBlocksDownFirst)
{
    // The relocatable block starts out at the top, exactly where the fixed one wants to be. It has
    // to travel to the bottom of the range before the reservation is placed.
    MEMBLOCK* r = reservememblock("r", 500, MB_HIGH | MB_RELOCATABLE);
    EXPECT_EQ(endof(r), high()->address);
    fill(r->address, 500, 3);
    MEMBLOCK* f = reservememblock("f", 500, MB_HIGH);
    EXPECT_EQ(endof(f), high()->address);
    EXPECT_EQ(r->address, low()->address);
    EXPECT_TRUE(holds(r->address, 500, 3));
}

// A fixed reservation that fits the lowest free space, with only fixed
// blocks below it, lands where compacting first would put it, and the
// movable blocks above stay where they are. One that does not fit there
// still compacts first. Top-down the same, mirrored.
TEST_F(SmallMem, FixedReservationFittingTheLowestHoleMovesNothing)
{
    for (bool top : {false, true}) {
        SCOPED_TRACE(top ? "top-down" : "bottom-up");
        uint32_t dir = top ? MB_HIGH : 0;
        // a takes 1008 bytes, hole 208 and r 3008, stacked from the bottom or from the top. With
        // hole purged, a 208-byte gap lies between a fixed and a movable block.
        MEMBLOCK* a = reservememblock("a", 1000, dir);
        MEMBLOCK* hole = reservememblock("hole", 200, dir);
        MEMBLOCK* r = reservememblock("r", 3000, dir | MB_RELOCATABLE);
        fill(r->address, 3000, 4);
        uint8_t* holeat = hole->address;
        uint8_t* rat = r->address;
        purgememblock(hole);
        // The counters run on through both passes, so the test compares differences from this
        // snapshot and not absolute values.
        const MEMSTATS before = memstats();
        MEMBLOCK* f = reservememblock("f", 100, dir);
        if (top)
            EXPECT_EQ(endof(f), holeat + 208); // 200 and the sentinel, rounded
        else
            EXPECT_EQ(f->address, holeat);
        EXPECT_EQ(r->address, rat);
        // The totals count the fixed reservation and no move.
        MEMSTATS after = memstats();
        EXPECT_EQ(after.fixedreservations, before.fixedreservations + 1);
        EXPECT_EQ(after.compactions, before.compactions);
        EXPECT_EQ(after.bytesmoved, before.bytesmoved);
        // Larger than the hole's rest: compaction first, as always.
        MEMBLOCK* g = reservememblock("g", 400, dir);
        EXPECT_NE(r->address, rat);
        after = memstats();
        EXPECT_EQ(after.compactions, before.compactions + 1);
        EXPECT_EQ(after.bytesmoved, before.bytesmoved + r->length);
        EXPECT_TRUE(holds(r->address, 3000, 4));
        if (top)
            EXPECT_EQ(endof(g), f->address);
        else
            EXPECT_EQ(g->address, endof(f));
        EXPECT_EQ(validatemem(), 1);
        // Emptying the range lets the top-down pass start from the same state as the first.
        for (MEMBLOCK* b : {a, r, f, g})
            purgememblock(b);
    }
}

TEST_F(SmallMem, CompactionMovesBlocksPastFixedOnesAndBack)
{
    MEMBLOCK* a = reservememblock("a", 100, 0);
    MEMBLOCK* r = reservememblock("r", 300, 0);
    MEMBLOCK* b = reservememblock("b", 100, 0);
    // Reserved fixed and unlocked afterwards, so that all three blocks are laid down in order
    // before one of them becomes movable.
    unlockmemblock(r);
    fill(r->address, 300, 9);
    uint8_t* hole = r->address;
    // Up: r cannot slide (b is fixed), so it goes past b to the top.
    EXPECT_EQ(compactup(), 1);
    EXPECT_EQ(endof(r), high()->address);
    // The record is relinked too: the chain has to stay in address order, so r now follows b. The
    // second call returns 0 because nothing is left to move.
    EXPECT_EQ(b->next, r);
    EXPECT_EQ(compactup(), 0);
    // Down: back into the hole below b.
    EXPECT_EQ(compactdown(), 1);
    EXPECT_EQ(r->address, hole);
    EXPECT_EQ(a->next, r);
    EXPECT_EQ(r->next, b);
    EXPECT_TRUE(holds(r->address, 300, 9));
    EXPECT_EQ(compactdown(), 0);
    // A block too large for the hole below b only slides down onto b.
    purgememblock(r);
    // 400 + 4 rounds to 416 bytes, more than the 304-byte hole that r left below b. The block
    // stays above b, and a and b remain neighbours in the chain.
    MEMBLOCK* big = reservememblock("big", 400, MB_HIGH | MB_RELOCATABLE);
    EXPECT_EQ(endof(big), high()->address);
    EXPECT_EQ(compactdown(), 1);
    EXPECT_EQ(big->address, endof(b));
    EXPECT_EQ(a->next, b);
}

TEST_F(SmallMem, PurgeTakesHighestPriorityThenOldest)
{
    const char* names[] = {"p1", "p2", "p5old", "p5new", "fixed"};
    // Four priorities for five names: the last block is never cached, so no purge may take it,
    // whatever priority is asked for.
    uint32_t prios[] = {1, 2, 5, 5};
    for (int i = 0; i < 5; i++) {
        MEMBLOCK* b = reservememblock(names[i], 100, 0);
        if (i < 4)
            prioritycachememblock(b, prios[i]);
    }
    // One digit per name in the order above, 1 while the block can be found. "11011" means that
    // "p5old" is gone and the rest remain.
    auto alive = [&] {
        std::string s;
        for (auto n : names)
            s += findnamedmemblock(n) ? "1" : "0";
        return s;
    };
    EXPECT_EQ(purgeone(3), 1);
    EXPECT_EQ(alive(), "11011");
    EXPECT_EQ(purgeone(3), 1);
    EXPECT_EQ(alive(), "11001");
    EXPECT_EQ(purgeone(3), 0); // priorities 1 and 2 are below the request
    EXPECT_EQ(alive(), "11001");
    // cacheone() picks like purgeone(): with any priority allowed, "p2" goes before "p1" because 2
    // is the higher.
    EXPECT_EQ(cacheone(0), 1);
    EXPECT_EQ(alive(), "10001");
    EXPECT_EQ(purgeone(0), 1);
    EXPECT_EQ(purgeone(0), 0);
    EXPECT_EQ(alive(), "00001");
}

TEST_F(SmallMem, ReservationPurgesCachedBlocksOfAllowedPriority)
{
    // Sized so that a second block of the same size cannot fit beside the first; it can be placed
    // only if the cached one is purged.
    int32_t size = largestunused() - 200;
    MEMBLOCK* c = reservememblock("cached", size, 0);
    cachememblock(c); // priority 1
    EXPECT_EQ(c->flags & (MB_PURGEABLE | MB_PRIORITY), MB_PURGEABLE | 1u);
    // The argument 3 is the lowest priority that may be purged. The cached block has priority 1,
    // so it survives and the request fails; with 0 it is given up and its place reused.
    EXPECT_EQ(reservememadrz("want", size, 3), nullptr);
    EXPECT_NE(findnamedpurgeableblock("cached"), nullptr);
    EXPECT_EQ(reservememadrz("want", size, 0), low()->address);
    EXPECT_EQ(findnamedmemblock("cached"), nullptr);
}

TEST_F(Memman, SentinelOverrunIsCaughtWhenFreed)
{
    auto p = static_cast<uint8_t*>(reservememadr("over", 10, 0));
    MEMBLOCK* b = findmemblock(p);
    // Ten bytes were requested, so index 10 is the first byte of the sentinel. "BEND" becomes
    // 'xEND', the value quoted in the message.
    p[10] = 'x';
    EXPECT_EQ(checksentinelz(b), 0);
    EXPECT_EQ(validatememz(), 0);
    LIBABORT v = abortof([] { validatemem(); });
    EXPECT_NE(v.text.find("validatemem - SENTINEL CORRUPTED.  BLOCK 'over' ADR 0x"), std::string::npos);
    EXPECT_NE(v.text.find("VALUE 'xEND'"), std::string::npos);
    EXPECT_EQ(v.file, "cmn\\sentinel");
    LIBABORT c = abortof([&] { cachememblock(b); });
    EXPECT_NE(c.text.find("cachememblock - SENTINEL CORRUPTED.  BLOCK 'over' @ "), std::string::npos);
    EXPECT_EQ(c.file, "cmn\\cache");
    EXPECT_LIBABORT(breakmemblock(b, 1), "breakmemblock - SENTINEL CORRUPTED.  BLOCK 'over' @ ");
    EXPECT_LIBABORT(purgememadr(p), "purgememblock - SENTINEL CORRUPTED.  BLOCK 'over' @ ");
    // The check comes before the block is unlinked, so a refused purge leaves the record in the
    // chain. Once the byte is put back, the same purge succeeds.
    EXPECT_EQ(findmemblock(p), b); // still there
    p[10] = 'B';
    purgememadr(p);
    EXPECT_EQ(validatemem(), 1);
}

TEST_F(Memman, FreeingChecksItsRecord)
{
    void* p = reservememadr("once", 10, 0);
    MEMBLOCK* b = findmemblock(p);
    purgememadr(p);
    EXPECT_LIBABORT(purgememadr(p), "findmemblock - BLOCK NOT FOUND (");
    // The record outlives the block because it belongs to the manager's pool. Its address has been
    // cleared, which is how a second purge through the record is recognised; a second purge by
    // address already fails in the lookup.
    EXPECT_LIBABORT(purgememblock(b), "purgememblock - MEM BLOCK POINTS TO NULL MEMORY ADDRESS\n");
    EXPECT_LIBABORT(purgememblock(nullptr), "purgememblock - NULL pointer\n");
    EXPECT_LIBABORT(purgememblock(memclass[0].first), "purgememblock - CAN NOT PURGE SYSTEM BLOCKS\n");
    EXPECT_LIBABORT(cachememblock(nullptr), "cachememblock - NULL pointer\n");
    EXPECT_LIBABORT(cachememblock(memclass[0].last), "cachememblock - CAN NOT CACHE SYSTEM BLOCKS\n");
    EXPECT_LIBABORT(breakmemblock(nullptr, 1), "breakmemblock - NULL pointer\n");
    EXPECT_LIBABORT(breakmemblock(memclass[2].first, 1), "breakmemblock - CAN NOT BREAK SYSTEM BLOCKS\n");
}

TEST_F(SmallMem, PurgeAboveStopsAtTheFirstHighRecord)
{
    void* a = reservememadr("a", 100, 0);
    // The highest bottom-up block: the next record is HIGH, nothing goes.
    purgememaboveadr(a);
    EXPECT_NE(findnamedmemblock("a"), nullptr);
    void* b = reservememadr("b", 100, 0);
    void* c = reservememadr("c", 100, 0);
    // h is reserved first and gets the top; h2 goes below it. The walk upwards from a frees b and
    // c and ends at h2, which carries the HIGH flag.
    void* h = reservememadr("h", 100, MB_HIGH);
    void* h2 = reservememadr("h2", 100, MB_HIGH);
    purgememaboveadr(a);
    EXPECT_EQ(findcontainingmemblockz(b), nullptr);
    EXPECT_EQ(findcontainingmemblockz(c), nullptr);
    EXPECT_NE(findcontainingmemblockz(a), nullptr);
    EXPECT_NE(findcontainingmemblockz(h), nullptr);
    // A top-down block stops it at once.
    purgememaboveadr(h2);
    EXPECT_NE(findcontainingmemblockz(h), nullptr);
    EXPECT_NE(findcontainingmemblockz(h2), nullptr);
    EXPECT_EQ(memclass[0].last->prev, findmemblock(h));
}

TEST_F(Memman, ContainingBlockCoversTheRequestedBytes)
{
    auto p = static_cast<uint8_t*>(reservememadr("blk", 100, 0));
    MEMBLOCK* b = findmemblock(p);
    // findcontainingmemblock() accepts an address within the 100 requested bytes, 0 to 99, whereas
    // findmemblock() insists on the exact start: p + 1 is refused.
    EXPECT_EQ(findcontainingmemblock(p), b);
    EXPECT_EQ(findcontainingmemblock(p + 99), b);
    EXPECT_EQ(findcontainingmemblockz(p + 100), nullptr); // the sentinel is not the caller's
    EXPECT_LIBABORT(findcontainingmemblock(p + 100), "findcontainingmemblock - BLOCK NOT FOUND (");
    EXPECT_LIBABORT(findmemblock(p + 1), "findmemblock - BLOCK NOT FOUND (");
    EXPECT_EQ(getblockoffset(b), p);
    EXPECT_EQ(getblockadr(b), p);
    EXPECT_EQ(getblocklen(b), 100);
    EXPECT_EQ(std::string(getblockname(b)), "blk");
    EXPECT_EQ(getblocktype(b), uint32_t(MB_SENTINEL));
    // Unlocking sets the relocatable flag and locking clears it; the other bits stay as they were.
    unlockmemblock(b);
    EXPECT_EQ(getblocktype(b), uint32_t(MB_SENTINEL | MB_RELOCATABLE));
    lockmemblock(b);
    EXPECT_EQ(getblocktype(b), uint32_t(MB_SENTINEL));
}

// The hook is a plain function and cannot capture locals, so what it sees is left in these two
// variables.
int breakhits = 0;
uint32_t lockseen = 0;
void countbreak(MEMBLOCK*)
{
    breakhits++;
    lockseen = memmanlock;
}

TEST_F(Memman, BreakPointsRunTheHook)
{
    void* p = reservememadr("brk", 50, 0);
    breakmemadr(p, 1);
    EXPECT_TRUE(findmemblock(p)->flags & MB_BREAK);
    EXPECT_LIBABORT(purgememadr(p), "membreak - MEMORY BLOCK BREAK POINT.\nBLOCK 'brk' @ ");
    // The default hook disarms itself; the block was not freed.
    EXPECT_NE(membreak, &libmembreak);
    // Purging now works although the block still has its break flag, since the hook was replaced
    // when it fired.
    purgememadr(p);
    EXPECT_EQ(findcontainingmemblockz(p), nullptr);

    breakhits = 0;
    membreak = countbreak;
    void* q = reservememadr("brk2", 50, 0);
    breakmemadr(q, 1);
    // Setting a break point on a block that had none does not run the hook.
    EXPECT_EQ(breakhits, 0);
    cachememadr(q);
    EXPECT_EQ(breakhits, 1);
    EXPECT_EQ(lockseen, 1u); // inside the manager the lock word is set
    EXPECT_EQ(memmanlock, 0u);
    // Clearing the flag counts as a use of the block while it is still armed, so the hook runs
    // once more. The purge after it finds no flag and stays quiet.
    breakmemadr(q, 0);
    EXPECT_EQ(breakhits, 2);
    purgememadr(q);
    EXPECT_EQ(breakhits, 2);
}

TEST_F(Memman, CachedBlocksAreTakenBack)
{
    auto p = static_cast<uint8_t*>(reservememadr("c:\\dir\\file.dat", 700, 0));
    fill(p, 700, 5);
    cachememadr(p);
    EXPECT_EQ(checkcacheblock("missing"), nullptr);
    // The path was cut to "file.dat" when the block was reserved, so the bare name finds it. The
    // test goes on with q and looks its record up anew instead of relying on p.
    auto q = static_cast<uint8_t*>(checkcacheadr("file.dat"));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(holds(q, 700, 5));
    MEMBLOCK* b = findmemblock(q);
    EXPECT_EQ(b->flags & MB_PURGEABLE, 0u);
    EXPECT_EQ(nameof(b), "file.dat");
    EXPECT_EQ(checkcacheblock("file.dat"), nullptr); // no longer cached
    EXPECT_EQ(validatemem(), 1);

    // A relocatable cached block is simply kept.
    MEMBLOCK* r = reservememblock("reloc", 300, MB_RELOCATABLE);
    prioritycachememadr(r->address, 4);
    EXPECT_EQ(r->flags & MB_PRIORITY, 4u);
    EXPECT_EQ(checkcacheblock("reloc"), r);
    EXPECT_EQ(r->flags & MB_PURGEABLE, 0u);
}

TEST_F(SmallMem, StatisticsSumTheChain)
{
    reservememblock("a", 100, 0); // 112 bytes
    MEMBLOCK* r = reservememblock("r", 200, MB_RELOCATABLE); // 208
    MEMBLOCK* c = reservememblock("c", 300, 0); // 304; r moves to the top first
    cachememblock(c);
    EXPECT_EQ(endof(r), high()->address);
    ptrdiff_t free = area() - 112 - 208 - 304;
    EXPECT_EQ(lockedmem(), 112);
    EXPECT_EQ(relocateablemem(), 208);
    EXPECT_EQ(purgeablemem(), 304);
    EXPECT_EQ(availablemem(), free);
    // a lies at the bottom, then c, then the free gap, then r. c is purgeable and touches the gap,
    // so both count together. This figure is the whole span; largestunused() takes off the 4
    // sentinel bytes.
    EXPECT_EQ(largestreserveableinclass(0), free + 304);
    EXPECT_EQ(largestunused(), free - 4);
    EXPECT_EQ(largestunusedinclass(0x500), 0);
    // The high-water mark keeps the smallest largest gap.
    EXPECT_EQ(highwater, area() - 112 - 208 - 304);
    // Purging c widens the gap, but the mark records the tightest moment so far and does not rise
    // again.
    purgememblock(c);
    EXPECT_EQ(updatehighwater(), free);
}

// The mark is the smallest largest gap wherever that gap lies: above a
// smaller one, then below the rest.
TEST_F(SmallMem, HighWaterFollowsTheLargestGapWhereverItLies)
{
    MEMBLOCK* a = reservememblock("a", 100, 0); // 112 bytes at the bottom
    reservememblock("b", 100, 0);
    purgememblock(a);
    ptrdiff_t top = area() - 224;
    EXPECT_EQ(highwater, top);
    reservememblock("d", 50, 0); // 64 bytes in the hole, 48 left under them
    EXPECT_EQ(highwater, top);
    // top - 44 plus the 4 sentinel bytes is top - 40, which rounds up to top - 32. With 32 bytes
    // left at the top, the 48 in the lower hole are the largest gap and become the mark.
    reservememblock("e", int32_t(top - 44), 0); // leaves 32 at the top
    EXPECT_EQ(highwater, 48);
}

TEST_F(Memman, GapRecordsDoNotCountAsMemory)
{
    // The gap from the extended areas down to conventional memory is negative.
    EXPECT_LT(memclass[2].first->prev->length, 0);
    EXPECT_EQ(lockedmem(), 0);
    EXPECT_EQ(availablemem(), (highmemadr - memclass[0].first->address) + dossize);
    reservememadr("fixed", 1000, 0);
    EXPECT_EQ(lockedmem(), 1008);
}

TEST_F(SmallMem, LockWord)
{
    EXPECT_EQ(memmanlockp, &memmanlock);
    EXPECT_EQ(memmanlock, 0u);
    uint32_t w = 7;
    // A word that is already non-zero, whatever its value, gives 0: not acquired. From zero it is
    // set to 1 and 1 is returned.
    EXPECT_EQ(locksemaphorereturn(&w), 0);
    w = 0;
    EXPECT_EQ(locksemaphorereturn(&w), 1);
    EXPECT_EQ(w, 1u);
    unlocksemaphore(&w);
    EXPECT_EQ(w, 0u);
    locksemaphore(&w);
    EXPECT_EQ(w, 1u);
    memmanlock = 1;
    // Asking for the address of the lock word also clears it.
    EXPECT_EQ(getlocksemaphore(), &memmanlock);
    EXPECT_EQ(memmanlock, 0u);
}

TEST_F(SmallMem, RecordPoolRunsOut)
{
    // 50 records: LOW, HIGH and 48 blocks.
    for (int i = 0; i < 48; i++)
        reservememadr("b", 16, 0);
    EXPECT_LIBABORT(reservememadr("b", 16, 0), "getmemblock - NO MEMORY BLOCKS LEFT\n");
    purgememadr(low()->next->address);
    EXPECT_NE(reservememadr("b", 16, 0), nullptr);
}

TEST_F(SmallMem, ClassesSpanAreasAndGiveThemBack)
{
    EXPECT_EQ(getfreememclass(), 0x100u);
    uint8_t* a1 = base + 32768; // the top half of the range, as two areas
    uint8_t* a2 = base + 49152;
    ptrdiff_t shrink = 65536 - 32768;
    // Take the top half away from "MB_RAM" first.
    high()->address -= shrink;
    creatememclass("MB_XMS", 0x300, a1, a1 + 4096, 16, 16, 0, 1);
    EXPECT_EQ(nameof(memclass[3].first), "LOW MB_XMS  ");
    EXPECT_EQ(nameof(memclass[3].last), "HIGH MB_XMS ");
    EXPECT_EQ(memclass[3].first->flags, 0x8300u);
    EXPECT_EQ(memclass[3].last->flags, 0x8320u);
    linkmemclass("MB_XMS", 0x300, a2, a2 + 8192);
    MEMBLOCK* gap = memclass[3].last->prev;
    EXPECT_EQ(nameof(gap), "GAP");
    EXPECT_EQ(gap->length, a2 - (a1 + 4096));
    EXPECT_EQ(memclasstopalloc(0x300), a2);
    // Too big for the first area: it lands in the second.
    MEMBLOCK* b = reservememblock("x", 5000, 0x300);
    EXPECT_EQ(b->address, a2);
    EXPECT_EQ(getfreememclass(), 0x100u);
    purgememblock(b);
    // Returns the size of the area given up. The gap record in front of it turns into the new HIGH
    // record, with its name changed and its length zeroed.
    EXPECT_EQ(unlinkmemclasstop(0x300), 8192);
    EXPECT_EQ(memclass[3].last, gap);
    EXPECT_EQ(nameof(gap), "HIGH MB_XMS ");
    EXPECT_EQ(gap->length, 0);
    EXPECT_EQ(reservememadrz("x", 5000, 0x300), nullptr);
    // A middle area merges into the gap record below it.
    linkmemclass("MB_XMS", 0x300, a2, a2 + 4096);
    linkmemclass("MB_XMS", 0x300, a2 + 8192, a2 + 12288);
    // Removing the middle area leaves one gap instead of two. It runs from a1 + 4096 to a2 + 8192,
    // which is 20480 bytes.
    EXPECT_EQ(unlinkmemclassarea(0x300, a2), 4096);
    EXPECT_EQ(memclass[3].last->prev->length, (a2 + 8192) - (a1 + 4096));
    // 4092 + 4 fills the first area to the last byte, so the next block has to jump the merged
    // gap.
    EXPECT_EQ(reservememadr("y", 4092, 0x300), a1);
    EXPECT_EQ(reservememadr("z", 100, 0x300), a2 + 8192);
    EXPECT_LIBABORT(unlinkmemclassarea(0x300, a2 + 1), "unlinkmemclassarea - Release Memory Not Found\n");
    // The class goes while two of its blocks are still reserved. Later calls on it answer -1 or
    // null instead of aborting, and the first class keeps working.
    removememclass(0x300);
    EXPECT_EQ(memclass[3].last, nullptr);
    EXPECT_EQ(unlinkmemclasstop(0x300), -1);
    EXPECT_EQ(memclasstopalloc(0x300), nullptr);
    reservememadr("ok", 100, 0);
}

TEST(MemPrimitives, BlockMoveHandlesOverlapBothWays)
{
    for (int shift : {-13, -4, -1, 1, 3, 17}) {
        std::vector<uint8_t> buf(200), want(200);
        for (int i = 0; i < 200; i++)
            buf[i] = uint8_t(i * 3 + 1);
        want = buf;
        // memmove serves as the reference; blockmove takes the source first and the destination
        // second. The range stays inside the 200 bytes for every shift, so comparing whole buffers
        // also shows stray writes.
        std::memmove(want.data() + 50 + shift, want.data() + 50, 100);
        blockmove(buf.data() + 50, buf.data() + 50 + shift, 100);
        EXPECT_EQ(buf, want) << shift;
    }
    uint8_t b[4] = {1, 2, 3, 4};
    // Zero and negative lengths must leave the buffer alone.
    blockmove(b, b + 1, 0);
    blockmove(b, b + 1, -3);
    EXPECT_EQ(b[1], 2);
}

TEST(MemPrimitives, FillsWriteExactlyTheRange)
{
    for (int offset = 0; offset < 8; offset++) {
        for (int len = 0; len < 40; len++) {
            std::vector<uint8_t> buf(64, 0xEE);
            blockfilllong(buf.data() + offset, len, 0x44332211u);
            for (int i = 0; i < 64; i++) {
                int k = i - offset;
                // The pattern goes out low byte first and starts at the destination, not at an
                // aligned address: byte k = 5 is 0x22 at every offset. The 0xEE around the range
                // shows writes outside it.
                uint8_t want = k >= 0 && k < len ? uint8_t(0x11 * ((k & 3) + 1)) : 0xEE;
                ASSERT_EQ(buf[i], want) << offset << " " << len << " " << i;
            }
        }
    }
    std::vector<uint8_t> buf(16, 0xEE);
    blockfilllong(buf.data(), -4, 0);
    // The fill value is cut to a byte, so 0x1A7 writes 0xA7 to bytes 2 to 6. Bytes 4 and 5 are
    // then cleared again.
    blockfill(buf.data() + 2, 5, 0x1A7);
    blockclear(buf.data() + 4, 2);
    std::vector<uint8_t> want = {0xEE, 0xEE, 0xA7, 0xA7, 0, 0, 0xA7, 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 8), want);
}

} // namespace

} // namespace kova
