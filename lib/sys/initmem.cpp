// Start-up and shut-down of the memory manager, resizing of blocks and the
// tagged allocations galloc/gfree.
#include <algorithm>
#include <climits>
#include <cstring>

#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

// Heap areas obtained with xmalloc. Slot 0 is the first area, which also holds the record pool,
// and a null entry is a free slot.
void* mallocblocks[16];
// Holds the selector that dpmi_freedos needs, not the real-mode segment; 0 means no conventional
// block is held.
uint16_t dossegment = 0;
// Blocks from galloc not yet given to gfree.
int32_t alloccount = 0;

namespace {

constexpr const char* INITMODULE = "cmn\\initmem";
constexpr const char* RESIZEMODULE = "cmn\\resize";
constexpr const char* GALLOCMODULE = "cmn\\galloc";

constexpr int32_t PROBEMAX = 67108864; // availmem looks no further than 64 MB
constexpr int32_t PROBESTEP = 65536;
constexpr int32_t FIRSTAREAMIN = 16384;
constexpr int32_t AREAMIN = 10000;
// One fewer than the slots in mallocblocks, so the area loop leaves one for the extra area that
// may be added after giving back.
constexpr int AREAMAX = 15;
constexpr int32_t DOSLEAVE = 32768;
constexpr uint32_t DOSPROBE = 0xC000; // paragraphs: more than DOS can have free
constexpr int32_t GALLOCMAX = 33554432; // gfree takes sizes below this as sane

uint8_t* doslinear = nullptr; // the conventional block's linear address

uintptr_t ua(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Rounds the pool up to 16 bytes so the class above it starts on a 16-byte step from the area's
// base: 1000 bytes of records take 1008. A count of zero or less needs no pool.
size_t poolbytes(int records) { return records > 0 ? (size_t(records) * sizeof(MEMBLOCK) + 15) & ~size_t(15) : 0; }

int freeslot()
{
    for (int i = 0; i < 16; i++)
        if (!mallocblocks[i])
            return i;
    return -1;
}

// Largest free conventional block, in paragraphs.
uint32_t doslargest()
{
    uint16_t seg = 0, sel = 0;
    uint32_t largest = 0;
    // This request is meant to be refused, as the refusal reports the largest block. If it is
    // granted there is no such figure, so the block is released and start-up aborts.
    if (dpmi_allocdos(DOSPROBE, &seg, &sel, &largest)) {
        dpmi_freedos(sel);
        LIBFAIL(INITMODULE, "initmemman - INSUFFICIENT DOS MEMORY AVAILABLE\n");
    }
    return largest;
}

// 1 when [address, address + n) lies inside memory the manager holds (a
// block or free space of some class), so that reading it is safe.
bool managed(uintptr_t address, size_t n)
{
    // Each record stands for the stretch from its address to the next record's address, so free
    // space behind a block counts too. A range that runs over into the next stretch is refused
    // even when both are held. Classes without a last record are skipped.
    for (auto& mc : memclass) {
        if (!mc.last)
            continue;
        for (MEMBLOCK* r = mc.first; r && r != mc.last; r = r->next) {
            if (!r->next)
                break;
            // A gap record's own stretch is not memory; the next area starts at its end.
            bool gap = (r->flags & (MB_SYSTEM | MB_HIGH)) == (MB_SYSTEM | MB_HIGH);
            uintptr_t from = gap ? ua(r->address) + uintptr_t(r->length) : ua(r->address);
            uintptr_t to = ua(r->next->address);
            // Comparing n with the distance left avoids address + n, which could wrap round for a
            // wild pointer.
            if (from <= address && address < to && n <= to - address)
                return true;
        }
    }
    return false;
}

// Reads the lowest byte first, matching put32, and needs no alignment. The top byte is widened to
// unsigned before its shift, since it could overflow an int.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up.

int32_t availmem(int32_t n)
{
    // Zero or less asks for the full 64 MB. Each refusal lowers the request by 64 KB until it
    // would go negative: 100000 is followed by 34464, then the loop ends and the result is 0.
    int64_t want = n > 0 ? n : PROBEMAX;
    void* p = nullptr;
    while (want >= 0) {
        p = xmalloc(size_t(want));
        if (p)
            break;
        want -= PROBESTEP;
    }
    if (!p)
        return 0;
    // The block may grow past n, so the result can exceed the request and callers apply their own
    // limit.
    if (xmsize(p) < size_t(PROBEMAX))
        xexpand(p, size_t(PROBEMAX)); // grows as far as the heap allows
    // The size is read again because the growth may have been partial. The block is then freed, so
    // the result is a measurement and reserves nothing.
    size_t size = xmsize(p);
    xfree(p);
    return int32_t(std::min<size_t>(size, INT32_MAX));
}

int32_t initmemmansize(int records, int32_t maxsize, int32_t leave, int32_t dosmax, int32_t dosleave)
{
    memmanlockp = getlocksemaphore();
    MEMLOCK lock;
    // The slots are cleared without freeing, so an earlier start must be ended with restorememman
    // first.
    for (auto& p : mallocblocks)
        p = nullptr;
    if (records < 0)
        records = 0;
    maxsize = std::max(maxsize, 0);
    leave = std::max(leave, 0);

    // The first area holds the record pool and the bottom of "MB_RAM".
    int64_t h = int64_t(availmem(int32_t(std::min<int64_t>(int64_t(maxsize) + leave, INT32_MAX)))) - leave;
    // The minimum is tried even when the probe found less, and xmalloc then decides. The cap comes
    // afterwards and wins: a maxsize of 12000 gives a first area of 12000 bytes.
    if (h < FIRSTAREAMIN)
        h = FIRSTAREAMIN;
    if (maxsize && h > maxsize)
        h = maxsize;
    h &= ~int64_t(15);
    size_t pool = poolbytes(records);
    // The area must be larger than its pool, or the class would start out empty.
    if (size_t(h) <= pool)
        LIBFAIL(INITMODULE, "initmemman - INSUFFICIENT MEMORY TO INITIALIZE MEMORY MANAGER\n");
    auto first = static_cast<uint8_t*>(xmalloc(size_t(h)));
    if (!first)
        LIBFAIL(INITMODULE, "initmemman - INSUFFICIENT EXTENDED MEMORY AVAILABLE\nrequested: %d available: %d\n",
                int32_t(h), availmem(0));
    mallocblocks[0] = first;
    lowmemadr = first;
    highmemadr = first + h;
    initmemblocks(first, records);
    creatememclass("MB_RAM", MB_RAM, first + pool, highmemadr, 16, 16, 0, 1);
    int64_t total = h;

    // Conventional memory: DOS reports its largest block when refusing too much.
    uint32_t largest = doslargest();
    if (!dosleave)
        dosleave = DOSLEAVE;
    // Signed 64-bit arithmetic lets this go negative when DOS has less than dosleave, and then
    // nothing is taken. With 0x9000 paragraphs free and the default leave, 589824 - 32768 gives
    // 557056 bytes.
    int64_t dos = int64_t(largest) * 16 - dosleave;
    if (dosmax && dosmax < dos)
        dos = dosmax;
    dossize = 0;
    if (dos >= 16) {
        uint16_t seg = 0, sel = 0;
        uint32_t paragraphs = uint32_t(dos / 16), avail = 0;
        if (!dpmi_allocdos(paragraphs, &seg, &sel, &avail))
            LIBFAIL(INITMODULE, "initmemman - DOS MEMORY NOT ALLOCATED %x REQUESTED %x AVAILABLE\n", unsigned(dos),
                    unsigned(largest * 16));
        dossegment = sel;
        doslinear = static_cast<uint8_t*>(realptr(seg, 0));
        dossize = int32_t(paragraphs * 16);
    } else {
        // Nothing was taken, so all of the largest block counts as left to DOS and is hidden
        // below.
        dosleave = int32_t(largest * 16);
    }

    // Hide what DOS keeps, so the heap cannot take it while it is probed.
    uint16_t tempsel = 0;
    bool temp = false;
    if (dosleave) {
        // One paragraph less than the largest block is requested, so at least two must be free for
        // the request not to be zero.
        uint32_t free = doslargest();
        if (free > 1) {
            uint16_t seg = 0;
            uint32_t avail = 0;
            if (!dpmi_allocdos(free - 1, &seg, &tempsel, &avail))
                LIBFAIL(INITMODULE, "initmemman - DOS SUB MEMORY NOT ALLOCATED %x REQUESTED %x AVAILABLE\n",
                        unsigned((free - 1) * 16), unsigned(avail * 16));
            temp = true;
        }
    }

    // Further areas, largest first, as long as they are worth a record.
    int areas = 1;
    while (areas < AREAMAX) {
        // A maxsize of 0 means no limit here and probes for the full 64 MB. Areas may together
        // pass maxsize; the surplus is given back below.
        int32_t a = availmem(maxsize) & ~15;
        if (a < AREAMIN)
            break;
        auto p = static_cast<uint8_t*>(xmalloc(size_t(a)));
        if (!p)
            break;
        mallocblocks[freeslot()] = p;
        areas++;
        total += a;
        linkmemclass("MB_RAM", MB_RAM, p, p + a);
    }

    // Give back from the top what must stay in the heap. The first area holds
    // the record pool and is never given back.
    int64_t giveback = leave;
    // The larger of the two demands counts, not their sum: a total of 20000000 against a maxsize
    // of 16000000 returns at least 4000000.
    if (maxsize && total > maxsize)
        giveback = std::max<int64_t>(giveback, total - maxsize);
    while (giveback > 0) {
        // Only whole areas can go back, from the top of the class down. The loop stops when the
        // top area is not in slots 1 to 15, which protects the first one.
        uint8_t* top = memclasstopalloc(MB_RAM);
        int slot = -1;
        for (int i = 1; i < 16; i++)
            if (top && mallocblocks[i] == top)
                slot = i;
        if (slot < 0)
            break;
        xfree(top);
        mallocblocks[slot] = nullptr;
        ptrdiff_t size = unlinkmemclasstop(MB_RAM);
        giveback -= size;
        total -= size;
    }
    // Returning a whole area can overshoot: to leave 1000000 bytes, an area of 3000000 may have
    // gone, and 2000000 are then taken again. An overshoot of up to AREAMIN is accepted.
    if (giveback < -AREAMIN) {
        size_t excess = size_t(-giveback) & ~size_t(15);
        int slot = freeslot();
        if (auto p = static_cast<uint8_t*>(slot >= 0 ? xmalloc(excess) : nullptr)) {
            mallocblocks[slot] = p;
            total += int64_t(excess);
            linkmemclass("MB_RAM", MB_RAM, p, p + excess);
        }
    }

    // Conventional memory joins the total after the limit was applied, so it does not count
    // against maxsize.
    if (dossize > 0) {
        createandlinkmemclass("MB_DOS", MB_RAM, MB_DOS, doslinear, doslinear + dossize, 16, 16, 0, 1);
        total += dossize;
    }
    // The hidden DOS block is released only now, when the heap is no longer probed.
    if (temp && !dpmi_freedos(tempsel))
        LIBFAIL(INITMODULE, "initmemman - DOS SUB MEMORY NOT RELEASED\n");

    highwater = ptrdiff_t(total);
    doshighwater = 655360;
    // The total includes the record pool as well as the memory open to reservations.
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

int32_t initmemman(int records) { return initmemmansize(records, 16000000, 0, 0, 0); }

int32_t initmemmanmax(int records, int32_t maxsize, int32_t dosmax)
{
    return initmemmansize(records, maxsize, 0, dosmax, 0);
}

// No upper limit: takes what the probes find, except for leave bytes of heap and dosleave bytes of
// conventional memory.
int32_t initmemmansub(int records, int32_t leave, int32_t dosleave)
{
    return initmemmansize(records, 0, leave, 0, dosleave);
}

// Runs the manager in memory the caller owns. No slot of mallocblocks is set, so restorememman
// does not free base, and no conventional memory is taken.
void initmemmanadr(int records, void* base, int32_t size)
{
    memmanlockp = getlocksemaphore();
    MEMLOCK lock;
    size_t pool = poolbytes(records);
    if (size < 0 || size_t(size) < pool)
        LIBFAIL(INITMODULE, "initmemmanadr - INSUFFICIENT MEMORY TO INITIALIZE MEMORY MANAGER\n");
    auto b = static_cast<uint8_t*>(base);
    initmemblocks(b, records);
    lowmemadr = b;
    highmemadr = b + size;
    creatememclass("MB_RAM", MB_RAM, b + pool, highmemadr, 16, 16, 0, 1);
    highwater = size;
}

void restorememman()
{
    // The first area goes too, and the block records with it, so no MEMBLOCK pointer may be used
    // after this.
    for (auto& p : mallocblocks) {
        if (p)
            xfree(p);
        p = nullptr;
    }
    if (dossegment) {
        if (!dpmi_freedos(dossegment))
            LIBFAIL(INITMODULE, "restorememman - DOS MEMORY NOT RELEASED\n");
        dossegment = 0;
    }
    // The classes lived in that memory: forget them, so that a later
    // reservation reports the manager as not started instead of using it.
    for (auto& mc : memclass)
        mc = MEMCLASS{};
    emptyblock = nullptr;
    lowmemadr = highmemadr = nullptr;
    doslinear = nullptr;
    dossize = 0;
}

void memmanreset()
{
    // Forgets everything without freeing it, unlike restorememman, and also puts the settings and
    // counters back.
    for (auto& mc : memclass)
        mc = MEMCLASS{};
    for (auto& p : mallocblocks)
        p = nullptr;
    emptyblock = nullptr;
    defaultmc = &memclass[0];
    lowmemadr = highmemadr = nullptr;
    doslinear = nullptr;
    dossize = 0;
    dossegment = 0;
    sequence = 0;
    autocompact = 1;
    membreak = libmembreak;
    highwater = 0;
    doshighwater = 0;
    memmanlock = 0;
    memmanlockp = nullptr;
    mb_default = 0;
    alloccount = 0;
}

// ---------------------------------------------------------------------------
// Resizing.

int32_t resizememblocka(MEMBLOCK* block, int32_t newsize, int abortflag)
{
    // Returns newsize on success and 0 on refusal, while a newsize of -1 returns the room
    // available. The checks on the block itself abort whatever abortflag says; it governs only a
    // bad size or a lack of room.
    if (!block)
        LIBFAIL(RESIZEMODULE, "resizememblock - NULL pointer\n");
    if (block->flags & MB_BREAK)
        membreak(block);
    if (block->flags & MB_SYSTEM)
        LIBFAIL(RESIZEMODULE, "resizememblock - CAN NOT RESIZE SYSTEM BLOCKS\n");
    if (!checksentinelz(block)) {
        char name[13] = {};
        // The record's name may fill all 12 characters without a terminator, so the copy has room
        // for one.
        std::memcpy(name, block->name, 12);
        LIBFAIL(RESIZEMODULE, "resizememblock - SENTINEL CORRUPTED.  BLOCK '%s' @ %lx, LENGTH %ld\n", name,
                (unsigned long)ua(block->address), (long)block->requested);
    }
    MEMLOCK lock;
    // Bits 8 to 11 of the flags hold the index of the block's class.
    MEMCLASS* mc = &memclass[(block->flags >> 8) & 15];
    const int64_t sizemask = mc->sizemask;
    // Room is the distance to the next block, rounded down to the class's step. It is measured
    // again after each compaction, because either end may have moved.
    auto roomnow = [&] { return ptrdiff_t(ua(block->next->address) - ua(block->address)) & ~ptrdiff_t(sizemask); };
    ptrdiff_t room = roomnow();
    // Rounds up after adding the sentinel: 100 bytes with no sentinel and a mask of 15 need 112.
    // The 64-bit sum keeps sizes near INT32_MAX from overflowing.
    int64_t needed = (int64_t(newsize) + mc->sentinelsize + sizemask) & ~sizemask;
    if (newsize < -1) {
        if (abortflag)
            LIBFAIL(RESIZEMODULE, "resizemem - INVALID SIZE REQUESTED\nrequested: %d available: %d\n", newsize,
                    largestunusedinclassi(0));
        return 0;
    }
    bool triedabove = false;
    // Ways to find room are tried in turn: in place, moving the blocks above up, compacting
    // downwards, then copying to a new block. A successful compaction returns to the test at the
    // top.
    for (;;) {
        // -1 only asks how large the block could become.
        if (newsize != -1 && needed >= 0 && needed <= room) {
            block->length = ptrdiff_t(needed);
            block->requested = newsize;
            if (mc->sentinelsize)
                addsentinel(block);
            return newsize;
        }
        // Upward compaction gets one attempt, and only if the next block is not a system block and
        // can be moved or purged.
        if (!triedabove) {
            triedabove = true;
            MEMBLOCK* n = block->next;
            if (!(n->flags & MB_SYSTEM) && (n->flags & (MB_RELOCATABLE | MB_PURGEABLE)) &&
                compactupi(mc->last, block)) {
                room = roomnow();
                continue;
            }
        }
        // A block that is not relocatable must keep its address, so the steps below are closed to
        // it. Callers resizing a relocatable block must read its address from the record again.
        if (!(block->flags & MB_RELOCATABLE))
            break;
        if (compactdowni(mc->first, block->next)) {
            room = roomnow();
            continue;
        }
        // A size query ends here, before anything is copied.
        if (newsize == -1)
            break;
        // Copy into a fresh block; this one must not be purged to make room for it.
        uint32_t flags = block->flags;
        block->flags &= ~MB_PURGEABLE;
        MEMBLOCK* fresh = reservememblockai("RESIZE", newsize, flags & MB_CLASS, 0);
        block->flags = flags;
        if (!fresh)
            break;
        // Copies only what both sizes cover, so shrinking does not write past the new block.
        blockmove(block->address, fresh->address, std::min(block->requested, newsize));
        // The old record takes the new block's place; its name, flags and
        // sequence stay.
        MEMBLOCK* prev = block->prev;
        MEMBLOCK* next = block->next;
        // Unlinking comes before the fresh links are copied. If the fresh block is a direct
        // neighbour, its link still points at this record, which would otherwise end up linked to
        // itself.
        prev->next = next;
        next->prev = prev;
        block->address = fresh->address;
        block->length = fresh->length;
        block->requested = fresh->requested;
        block->prev = fresh->prev;
        block->next = fresh->next;
        block->prev->next = block;
        block->next->prev = block;
        *fresh = MEMBLOCK{};
        // Only the spare record goes back to the pool; its memory now belongs to block, so callers
        // keep their MEMBLOCK pointer.
        putmemblock(fresh);
        if (mc->sentinelsize)
            addsentinel(block);
        return newsize;
    }
    if (newsize == -1)
        return int32_t(std::min<ptrdiff_t>(room, INT32_MAX));
    if (abortflag)
        LIBFAIL(RESIZEMODULE, "resizememblock - NO ROOM TO RESIZE\nrequested: %d available: %d\n", int32_t(needed),
                int32_t(std::min<ptrdiff_t>(room, INT32_MAX)));
    return 0;
}

int32_t resizememblock(MEMBLOCK* block, int32_t newsize) { return resizememblocka(block, newsize, 1); }
int32_t resizememblockz(MEMBLOCK* block, int32_t newsize) { return resizememblocka(block, newsize, 0); }

int32_t resizememadra(void* address, int32_t newsize, int abortflag)
{
    return resizememblocka(findmemblock(address), newsize, abortflag);
}

int32_t resizememadr(void* address, int32_t newsize) { return resizememadra(address, newsize, 1); }
int32_t resizememadrz(void* address, int32_t newsize) { return resizememadra(address, newsize, 0); }

// ---------------------------------------------------------------------------
// Tagged allocations.

void* galloc(int32_t size)
{
    // gfree takes sizes of 32 MB and more as corruption: refuse them here.
    if (size <= 0 || size >= GALLOCMAX)
        LIBFAIL(GALLOCMODULE, "galloc - INVALID SIZE %d\n", size);
    // The 12 extra bytes are a 4-byte tag and the size in front, and a 4-byte tag behind. For 100
    // bytes, 112 are reserved and the end tag sits at offset 108.
    auto p = static_cast<uint8_t*>(reservememadrz("galloc", size + 12, mb_default));
    if (!p)
        LIBFAIL(GALLOCMODULE, "galloc - FAILED\n");
    std::memcpy(p, "GMEM", 4);
    put32(p + 4, uint32_t(size));
    std::memcpy(p + 8 + size, "GEND", 4);
    alloccount++;
    // The result lies 8 bytes past the block's own address, so it must be released with gfree,
    // which steps back to the header.
    return p + 8;
}

int gfree(void* pointer)
{
    auto p = static_cast<uint8_t*>(pointer);
    // Only memory the manager holds is read: a wild pointer counts as corruption.
    uintptr_t head = ua(p) - 8;
    // For addresses below 8 the subtraction wraps round, so head is used only after that has been
    // ruled out.
    if (p && ua(p) >= 8 && managed(head, 8)) {
        uint8_t* h = p - 8;
        if (std::memcmp(h, "GFRE", 4) == 0)
            LIBFAIL(GALLOCMODULE, "gfree - ATTEMPT TO FREE MEMORY TWICE\n");
        auto size = int32_t(get32(h + 4));
        // The order matters: the stored size is checked for range and the end tag's place for
        // being managed before the end tag is read.
        if (std::memcmp(h, "GMEM", 4) == 0 && size > 0 && size < GALLOCMAX && managed(ua(p) + uint32_t(size), 4) &&
            std::memcmp(p + size, "GEND", 4) == 0) {
            // The mark goes in while the block is still held, and the test above recognises it on
            // a second gfree as long as those bytes have not been reused.
            std::memcpy(h, "GFRE", 4);
            purgememadr(h);
            alloccount--;
            return 1;
        }
    }
    LIBFAIL(GALLOCMODULE, "gfree - SENTINEL CORRUPTED;\nPROBABLE MEMORY HEAP CORRUPTION\n");
}

} // namespace kova
