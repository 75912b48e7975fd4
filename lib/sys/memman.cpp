/*
 * Manages memory areas as chains of records sorted into up to 16 classes. Records stand for
 * blocks, for the ends of areas and for the gaps between areas; free memory has no record and is
 * simply the distance from one record's end to the next one's address. A reservation searches for
 * a fitting space, compacting the class and discarding cached blocks when it must, and freeing a
 * block just unlinks its record. Functions whose names end in i expect the lock to be held already
 * and call one another freely, while the public wrappers take it. The record pool must be filled
 * with initmemblocks before a class is created.
 */
#include "lib/sys/memman.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "lib/sys/init.h"

namespace kova {

// Indexed by bits 8-11 of a flags word. A null last marks a class without memory, and the walks
// test for it first.
MEMCLASS memclass[16];
// Head of the list of unused records, linked through next.
MEMBLOCK* emptyblock = nullptr;
MEMCLASS* defaultmc = &memclass[0];
uint8_t* lowmemadr = nullptr;
uint8_t* highmemadr = nullptr;
int32_t dossize = 0;
// Number of the next reservation; purgeonei derives a block's age from it.
uint32_t sequence = 0;
int autocompact = 1;
void (*membreak)(MEMBLOCK*) = libmembreak;
// The smallest value that the largest gap of class 0 has had, taken when updatemarks runs.
// lowermark can only lower it, so it has to be given a high starting value; from 0 it stays at 0.
ptrdiff_t highwater = 0;
ptrdiff_t doshighwater = 0;
uint32_t memmanlock = 0;
uint32_t* memmanlockp = nullptr;
uint32_t mb_default = 0;

namespace {

constexpr const char* MEMMODULE = "cmn\\memman";
constexpr const char* CACHEMODULE = "cmn\\cache";
constexpr const char* SENTINELMODULE = "cmn\\sentinel";
constexpr char SENTINEL[4] = {'B', 'E', 'N', 'D'};

uintptr_t ua(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uint8_t* pa(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); }

// Areas need not lie in address order: a gap record's length may wrap, so
// ends are computed in unsigned arithmetic.
uint8_t* endof(const MEMBLOCK* r) { return pa(ua(r->address) + uintptr_t(r->length)); }
ptrdiff_t distance(const void* from, const void* to) { return ptrdiff_t(ua(to) - ua(from)); }
// The mask is a power-of-two unit less one: 1003h with mask 0Fh becomes 1010h, and mask 0 changes
// nothing.
uint8_t* roundup(uint8_t* p, uintptr_t mask) { return pa((ua(p) + mask) & ~mask); }
uint8_t* rounddown(uint8_t* p, uintptr_t mask) { return pa(ua(p) & ~mask); }

// Flags of 0200h select class 2.
MEMCLASS* classof(uint32_t flags) { return &memclass[(flags >> 8) & 15]; }

bool issystem(const MEMBLOCK* r) { return (r->flags & MB_SYSTEM) != 0; }
// A purgeable block may move even if it is not relocatable, since its owner has given it up to the
// cache.
bool movable(const MEMBLOCK* r) { return !issystem(r) && (r->flags & (MB_RELOCATABLE | MB_PURGEABLE)) != 0; }

// The stored name as a terminated string, for messages.
struct NAMETEXT {
    char s[13];
};
// setname adds no terminator to a 12-character name; the thirteenth byte supplies it.
NAMETEXT nametext(const MEMBLOCK* r)
{
    NAMETEXT t{};
    std::memcpy(t.s, r->name, 12);
    return t;
}

// Cuts the name at 12 bytes and pads a shorter one with zeros, which is what the comparison in
// findnamedi relies on.
void setname(MEMBLOCK* r, const char* s)
{
    size_t i = 0;
    for (; i < 12 && s[i]; i++)
        r->name[i] = s[i];
    for (; i < 12; i++)
        r->name[i] = 0;
}

void setsystemname(MEMBLOCK* r, const char* format, const char* classname)
{
    char text[64];
    std::snprintf(text, sizeof text, format, classname ? classname : "");
    setname(r, text);
}

// Leaves the first and last of the class alone, so it must not be used on a record that ends a
// chain.
void unlinkrecord(MEMBLOCK* r)
{
    if (r->prev)
        r->prev->next = r->next;
    if (r->next)
        r->next->prev = r->prev;
    r->next = r->prev = nullptr;
}

void linkafter(MEMBLOCK* at, MEMBLOCK* r)
{
    r->prev = at;
    r->next = at->next;
    if (at->next)
        at->next->prev = r;
    at->next = r;
}

void linkbefore(MEMBLOCK* at, MEMBLOCK* r)
{
    r->next = at;
    r->prev = at->prev;
    if (at->prev)
        at->prev->next = r;
    at->prev = r;
}

// "MB_RAM"'s chain runs on through "MB_DOS": a block of a class whose memory
// lies inside another class's chain must not be carried out of it by that
// class's compaction (a conventional block has to stay below 1 MB).
bool staysinclass(const MEMBLOCK* m, uint8_t* to)
{
    const MEMCLASS* c = &memclass[(m->flags >> 8) & 15];
    if (!c->last)
        return true;
    uintptr_t lo = ua(c->first->address), hi = ua(c->last->address);
    if (lo > hi)
        return true; // a chain that wraps through other areas
    // With a chain from 1000h to 9000h, a block of 100h bytes may go no higher than 8F00h.
    return ua(to) >= lo && ua(to) + uintptr_t(m->length) <= hi;
}

MEMSTATS stats;

// The length covers padding and sentinel, so both travel with the block. Pointers into the old
// place go stale; the owner has to fetch the address again from the record.
void moveblock(MEMBLOCK* r, uint8_t* to)
{
    stats.bytesmoved += r->length;
    blockmove(r->address, to, r->length);
    r->address = to;
}

int32_t clamp32(ptrdiff_t v) { return int32_t(std::clamp<ptrdiff_t>(v, INT32_MIN, INT32_MAX)); }

// Largest free gap between consecutive records of the class, as it stands.
ptrdiff_t largestgap(const MEMCLASS* mc)
{
    ptrdiff_t best = 0;
    for (const MEMBLOCK* r = mc->first; r && r != mc->last; r = r->next)
        if (r->next)
            best = std::max(best, distance(endof(r), r->next->address));
    return best;
}

// The lesser of mark and the class's largest gap, the walk in largestgap's
// order but stopped at the first gap that reaches the mark: the mark then
// stands whatever the other gaps are. (Compaction gathers the free space at
// the bottom, where the walk starts.)
ptrdiff_t lowermark(const MEMCLASS* mc, ptrdiff_t mark)
{
    // With a mark of 500, gaps of 200 and 800 leave 500 and stop at the second; gaps of 200 and
    // 300 lower it to 300.
    ptrdiff_t best = 0;
    for (const MEMBLOCK* r = mc->first; r && r != mc->last; r = r->next)
        if (r->next) {
            best = std::max(best, distance(endof(r), r->next->address));
            if (best >= mark)
                return mark;
        }
    return std::min(best, mark);
}

void updatemarks()
{
    if (memclass[2].last)
        doshighwater = lowermark(&memclass[2], doshighwater);
    if (memclass[0].last)
        highwater = lowermark(&memclass[0], highwater);
}

// Matches the exact start of a block. Each walk ends at the class's own last record, because the
// chain may run on into another class.
MEMBLOCK* findmemblocki(const void* address)
{
    for (auto& mc : memclass) {
        if (!mc.last)
            continue;
        for (MEMBLOCK* r = mc.first; r; r = r->next) {
            if (!issystem(r) && r->address == address)
                return r;
            if (r == mc.last)
                break;
        }
    }
    LIBFAIL(MEMMODULE, "findmemblock - BLOCK NOT FOUND (%p)\n", address);
}

MEMBLOCK* findcontainingi(const void* address, int abortflag)
{
    uintptr_t a = ua(address);
    for (auto& mc : memclass) {
        if (!mc.last)
            continue;
        for (MEMBLOCK* r = mc.first; r; r = r->next) {
            // The range ends at the requested size: a 10-byte block at 1000h contains 1009h but
            // not 100Ah, although padding or a sentinel may lie there.
            if (!issystem(r) && ua(r->address) <= a && a < ua(r->address) + uintptr_t(r->requested))
                return r;
            if (r == mc.last)
                break;
        }
    }
    if (abortflag)
        LIBFAIL(MEMMODULE, "findcontainingmemblock - BLOCK NOT FOUND (%p)\n", address);
    return nullptr;
}

// Drops any path from the name and compares up to 12 characters, so longer names that begin alike
// are the same to it. The lowest matching block in the chain wins.
MEMBLOCK* findnamedi(const char* name, uint32_t flags, bool purgeable)
{
    if (!name)
        return nullptr;
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        return nullptr;
    const char* f = filename(name);
    for (MEMBLOCK* r = mc->first; r; r = r->next) {
        if ((!purgeable || (r->flags & MB_PURGEABLE)) && std::strncmp(r->name, f, 12) == 0)
            return r;
        if (r == mc->last)
            break;
    }
    return nullptr;
}

// The checks shared by freeing, caching and break points: the break hook
// first, then system records and broken sentinels.
void checkuserblock(MEMBLOCK* block, const char* module, const char* nullmessage, const char* systemmessage)
{
    if (!block)
        LIBFAIL(module, "%s", nullmessage);
    if (block->flags & MB_BREAK)
        membreak(block);
    if (issystem(block))
        LIBFAIL(module, "%s", systemmessage);
}

void checkblocksentinel(MEMBLOCK* block, const char* module, const char* func)
{
    if ((block->flags & MB_SENTINEL) && !checksentinelz(block))
        LIBFAIL(module, "%s - SENTINEL CORRUPTED.  BLOCK '%s' @ %lx, LENGTH %ld\n", func, nametext(block).s,
                (unsigned long)ua(block->address), (long)block->requested);
}

// Marks a block as discardable while leaving its contents in place until purgeonei picks it. The
// priority is combined into the flags as it is, so it must lie within the MB_PRIORITY bits.
MEMBLOCK* prioritycachei(MEMBLOCK* block, uint32_t priority)
{
    checkuserblock(block, CACHEMODULE, "cachememblock - NULL pointer\n",
                   "cachememblock - CAN NOT CACHE SYSTEM BLOCKS\n");
    checkblocksentinel(block, CACHEMODULE, "cachememblock");
    block->flags = (block->flags & ~MB_PRIORITY) | MB_PURGEABLE | priority;
    return block;
}

void nobreak(MEMBLOCK*) { }

// With want set, adds up the blocks that have one of those flags; otherwise those that have none
// of the flags in none. Lengths include padding and sentinel.
int32_t sumlengths(uint32_t want, uint32_t none)
{
    // Gap records are distances between areas, not memory: system records count 0.
    const MEMCLASS* mc = &memclass[0];
    ptrdiff_t sum = 0;
    for (const MEMBLOCK* r = mc->first; r; r = r->next) {
        if (!issystem(r)) {
            if (want ? (r->flags & want) != 0 : (r->flags & none) == 0)
                sum += r->length;
        }
        if (r == mc->last)
            break;
    }
    return clamp32(sum);
}

} // namespace

// ---------------------------------------------------------------------------
// The lock word.

uint32_t* getlocksemaphore()
{
    // Asking for the word also clears it, so this belongs before the first use of the lock.
    memmanlock = 0;
    return &memmanlock;
}

void locksemaphore(uint32_t* p) { *p = 1; }

// Takes the lock without waiting: 1 if it was free, 0 if it was already held.
int locksemaphorereturn(uint32_t* p)
{
    if (*p)
        return 0;
    *p = 1;
    return 1;
}

void unlocksemaphore(uint32_t* p) { *p = 0; }

// ---------------------------------------------------------------------------
// Names and primitives.

const char* filename(const char* path)
{
    if (!path)
        return path;
    const char* f = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            f = p + 1;
    return f;
}

// The ranges may overlap. A zero or negative length does nothing.
void blockmove(const void* source, void* destination, ptrdiff_t length)
{
    if (length > 0 && source != destination)
        std::memmove(destination, source, size_t(length));
}

void blockclear(void* address, ptrdiff_t length)
{
    if (length > 0)
        std::memset(address, 0, size_t(length));
}

void blockfill(void* address, ptrdiff_t length, int byte)
{
    if (length > 0)
        std::memset(address, byte & 0xFF, size_t(length));
}

// Writes the value low byte first and may stop in the middle of it: 11223344h over 6 bytes gives
// 44 33 22 11 44 33. The address needs no alignment.
void blockfilllong(void* address, ptrdiff_t length, uint32_t value)
{
    if (length <= 0)
        return;
    auto d = static_cast<uint8_t*>(address);
    uint8_t pattern[8];
    for (int i = 0; i < 8; i++)
        pattern[i] = uint8_t(value >> (8 * (i & 3)));
    size_t n = size_t(length), i = 0;
    for (; i + 8 <= n; i += 8)
        std::memcpy(d + i, pattern, 8);
    for (; i < n; i++)
        d[i] = pattern[i & 3];
}

// ---------------------------------------------------------------------------
// The record pool.

void initmemblocks(void* base, int count)
{
    auto records = static_cast<MEMBLOCK*>(base);
    emptyblock = nullptr;
    // Going backwards leaves records[0] at the head, so records are handed out in array order.
    for (int i = count - 1; i >= 0; i--) {
        records[i] = MEMBLOCK{};
        records[i].next = emptyblock;
        emptyblock = &records[i];
    }
}

// Takes a zeroed record from the pool. The pool does not grow, and running out fails even for
// callers that asked for a null result.
MEMBLOCK* getmemblock()
{
    if (!emptyblock)
        LIBFAIL(MEMMODULE, "getmemblock - NO MEMORY BLOCKS LEFT\n");
    MEMBLOCK* r = emptyblock;
    emptyblock = r->next;
    *r = MEMBLOCK{};
    return r;
}

// The record is wiped and is the next one to be reused, so pointers to it must be dropped and its
// next read beforehand.
void putmemblock(MEMBLOCK* block)
{
    *block = MEMBLOCK{};
    block->next = emptyblock;
    emptyblock = block;
}

// ---------------------------------------------------------------------------
// Classes and areas.

MEMCLASS* creatememclass(const char* name, uint32_t flags, uint8_t* low, uint8_t* high, uint32_t sizeunit,
                         uint32_t addressunit, uint32_t cacheclass, uint32_t sentinel)
{
    // Two system records of length 0 mark the low and high end of the area, and everything between
    // them is free. The class must not hold memory already, since its old chain would be lost.
    MEMCLASS* mc = classof(flags);
    uint32_t bits = flags & MB_CLASS;
    MEMBLOCK* lo = getmemblock();
    MEMBLOCK* hi = getmemblock();
    lo->address = low;
    setsystemname(lo, "LOW %-8s", name);
    lo->flags = bits | MB_SYSTEM;
    hi->address = high;
    setsystemname(hi, "HIGH %-7s", name);
    hi->flags = bits | MB_SYSTEM | MB_HIGH;
    lo->next = hi;
    hi->prev = lo;
    mc->first = lo;
    mc->last = hi;
    // Units must be powers of two: 16 gives the mask 15, and 0 or 1 means no rounding.
    mc->sizemask = sizeunit ? sizeunit - 1 : 0;
    mc->addressmask = addressunit ? addressunit - 1 : 0;
    mc->cacheclass = cacheclass;
    mc->sentinelsize = sentinel ? 4 : 0;
    return mc;
}

MEMCLASS* createandlinkmemclass(const char* name, uint32_t linkflags, uint32_t flags, uint8_t* low, uint8_t* high,
                                uint32_t sizeunit, uint32_t addressunit, uint32_t cacheclass, uint32_t sentinel)
{
    // Creates the class and also hangs its chain behind the one chosen by linkflags. Searches in
    // that first class then run on into the new memory, while the new class still begins and ends
    // at its own records.
    MEMCLASS* mc = creatememclass(name, flags, low, high, sizeunit, addressunit, cacheclass, sentinel);
    MEMCLASS* into = classof(linkflags);
    if (into != mc && into->last) {
        // The old top of the first class becomes the gap to the new class.
        MEMBLOCK* gap = into->last;
        // The length reaches to the start of the new area, so the space between the two is not
        // taken for free memory. It is negative if the new area lies lower.
        gap->length = distance(gap->address, mc->first->address);
        gap->requested = clamp32(gap->length);
        gap->next = mc->first;
        mc->first->prev = gap;
        into->last = mc->last;
    }
    return mc;
}

// Adds another area to an existing class: the old top record becomes the gap up to start, and a
// new top record is placed at end.
void linkmemclass(const char* name, uint32_t flags, uint8_t* start, uint8_t* end)
{
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        LIBFAIL(MEMMODULE, "linkmemclass - INVALID TYPE FLAGS (%04x)\n", flags);
    MEMBLOCK* hi = getmemblock();
    MEMBLOCK* gap = mc->last;
    setname(gap, "GAP");
    gap->length = distance(gap->address, start);
    gap->requested = clamp32(gap->length);
    hi->address = end;
    setsystemname(hi, "HIGH %-7s", name);
    hi->flags = (flags & MB_CLASS) | MB_SYSTEM | MB_HIGH;
    linkafter(gap, hi);
    mc->last = hi;
}

// Takes the topmost area off a class and returns its size, or -1 if the class has none. The area
// must be empty, which shows in the record below the top being a system record.
ptrdiff_t unlinkmemclasstop(uint32_t flags)
{
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        return -1;
    MEMBLOCK* hi = mc->last;
    MEMBLOCK* gap = hi->prev;
    if (!gap || !issystem(gap))
        LIBFAIL(MEMMODULE, "unlinkmemclasstop - AREA NOT EMPTY\n");
    ptrdiff_t size = distance(endof(gap), hi->address);
    // Only the low and high records are left, so the class goes away entirely.
    if (gap == mc->first) {
        putmemblock(hi);
        putmemblock(gap);
        mc->first = mc->last = nullptr;
        return size;
    }
    // The gap record becomes the top of the area below and takes over the top's name.
    std::memcpy(gap->name, hi->name, 12);
    gap->length = 0;
    gap->requested = 0;
    gap->next = nullptr;
    mc->last = gap;
    putmemblock(hi);
    return size;
}

ptrdiff_t unlinkmemclassarea(uint32_t flags, uint8_t* start)
{
    MEMCLASS* mc = classof(flags);
    MEMBLOCK* found = nullptr;
    // An area starts where the gap record before it ends, so that sum is compared with start.
    for (MEMBLOCK* r = mc->first; r && r != mc->last; r = r->next)
        if (issystem(r) && endof(r) == start) {
            found = r;
            break;
        }
    if (!found)
        LIBFAIL(MEMMODULE, "unlinkmemclassarea - Release Memory Not Found\n");
    MEMBLOCK* s = found->next;
    ptrdiff_t size = distance(start, s->address);
    if (s == mc->last) {
        std::memcpy(found->name, s->name, 12);
        found->length = 0;
        found->requested = 0;
        found->flags |= MB_HIGH;
        found->next = nullptr;
        mc->last = found;
    } else {
        // The record after the area is itself a gap, so the two gaps and the area between them
        // merge into one.
        found->length = distance(found->address, endof(s));
        found->requested = clamp32(found->length);
        found->next = s->next;
        if (s->next)
            s->next->prev = found;
    }
    putmemblock(s);
    return size;
}

// Returns all records of a class to the pool and separates it from the classes chained before or
// after it. Blocks still in it are dropped without the checks that purgememblocki makes.
void removememclass(uint32_t flags)
{
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        return;
    // A class linked after another: the other's gap record becomes its top again.
    if (MEMBLOCK* before = mc->first->prev) {
        for (auto& c : memclass)
            if (&c != mc && c.last == mc->last)
                c.last = before;
        before->next = nullptr;
        before->length = 0;
        before->requested = 0;
    }
    MEMBLOCK* r = mc->first;
    while (r) {
        MEMBLOCK* next = r->next;
        // Worked out before putmemblock wipes the record.
        bool end = r == mc->last;
        putmemblock(r);
        if (end || !next)
            break;
        // A class linked after this one keeps its own records.
        bool other = false;
        for (auto& c : memclass)
            if (&c != mc && c.first == next)
                other = true;
        if (other) {
            next->prev = nullptr;
            break;
        }
        r = next;
    }
    mc->first = mc->last = nullptr;
}

// End of the highest block; in an empty class it is the low end of the area.
uint8_t* memclasstopalloc(uint32_t flags)
{
    MEMCLASS* mc = classof(flags);
    if (!mc->last || !mc->last->prev)
        return nullptr;
    return endof(mc->last->prev);
}

// The result is already shifted into flag position: class 3 comes back as 0300h. 0 means there is
// none, or that class 0 itself has no memory yet.
uint32_t getfreememclass()
{
    if (!memclass[0].last)
        return 0;
    for (uint32_t i = 1; i < 16; i++)
        if (!memclass[i].last)
            return i << 8;
    return 0;
}

// ---------------------------------------------------------------------------
// Reservation.

namespace {

// Whether the lowest free space of a class lies above fixed blocks only and
// holds `needed`. Compaction moves movable blocks upwards and only widens
// that space, so the first fit after it is this same place: a fixed
// reservation that fits there skips the compaction and its copying.
bool lowgapfits(const MEMCLASS* mc, ptrdiff_t needed, bool align, uintptr_t amask)
{
    uint8_t* cand = mc->first->address;
    if (align)
        cand = roundup(cand, amask);
    for (MEMBLOCK* r = mc->first->next; r; r = r->next) {
        // The first space found decides. With a fixed block from 1000h to 2000h and the next
        // record at 5000h, a request for 3000h fits and one for 3001h does not.
        if (ua(cand) < ua(r->address))
            return distance(cand, r->address) >= needed;
        // Compaction might move this block, so the answer cannot be given without it.
        if (r == mc->last || movable(r))
            return false;
        cand = endof(r);
        if (align)
            cand = roundup(cand, amask);
    }
    return false;
}

// The same from the top down, for top-down reservations.
bool highgapfits(const MEMCLASS* mc, ptrdiff_t needed, bool align, uintptr_t amask)
{
    uint8_t* top = mc->last->address;
    if (align)
        top = rounddown(top, amask);
    for (MEMBLOCK* r = mc->last->prev; r; r = r->prev) {
        uint8_t* bottom = endof(r);
        if (align)
            bottom = roundup(bottom, amask);
        if (ua(bottom) < ua(top))
            return distance(bottom, top) >= needed;
        if (r == mc->first || movable(r))
            return false;
        top = r->address;
        if (align)
            top = rounddown(top, amask);
    }
    return false;
}

} // namespace

// Searches upwards from the bottom of the class, or downwards from the top with MB_HIGH, and takes
// the first space that fits. When nothing fits it discards one cached block, compacts and tries
// again, until no block is left to discard. Failures here either go to LIBFAIL or return null, as
// abortflag says.
MEMBLOCK* reservememblockai(const char* name, int32_t size, uint32_t flags, int abortflag)
{
    if (!lowmemadr) {
        if (abortflag)
            LIBFAIL(MEMMODULE, "reservemem - MEMORY MANAGER NOT INITIALIZED\nrequested: %d\n", size);
        return nullptr;
    }
    if (size <= 0) {
        if (abortflag)
            LIBFAIL(MEMMODULE, "reservemem - INVALID SIZE REQUESTED\nrequested: %d available: %d\n", size,
                    largestunusedinclassi(0));
        return nullptr;
    }
    if (!name || !*name) {
        if (abortflag)
            LIBFAIL(MEMMODULE, "reservemem - NAME NOT SPECIFIED.\nrequested: %d\n", size);
        return nullptr;
    }
    MEMCLASS* mc = classof(flags);
    const char* fname = filename(name);
    const bool align = (flags & MB_ALIGN) != 0;
    uint64_t mask = align ? mc->addressmask : mc->sizemask;
    // Size and sentinel are rounded up together: 10 bytes plus 4 with mask 15 take 16. The sum is
    // made in 64 bits, so a size near the 32-bit limit does not overflow.
    auto needed = ptrdiff_t((uint64_t(size) + mc->sentinelsize + mask) & ~mask);
    if (!mc->last) {
        if (abortflag)
            LIBFAIL(MEMMODULE, "reservemem - INVALID TYPE FLAGS (%04x)\n", flags);
        return nullptr;
    }
    // The first record must be a plain system record; other flags mean that the records have been
    // overwritten.
    if ((mc->first->flags & ~MB_CLASS) != MB_SYSTEM) {
        if (abortflag)
            LIBFAIL(MEMMODULE, "reservemem - MEMORY MANAGER BLOCKS CORRUPTED\nrequested: %d. type %x. should be %x\n",
                    size, mc->first->flags & ~MB_CLASS, MB_SYSTEM);
        return nullptr;
    }
    const uintptr_t amask = mc->addressmask;
    MEMBLOCK* at = nullptr;
    uint8_t* place = nullptr;
    if (!(flags & MB_HIGH)) {
        // A fixed block cannot be moved later, so movable ones are pushed out of its way first.
        // Relocatable requests skip this, as compaction can still move them.
        if (autocompact && !(flags & MB_RELOCATABLE) && !lowgapfits(mc, needed, align, amask))
            compactupi(mc->last, mc->first);
        for (;;) {
            uint8_t* cand = mc->first->address;
            if (align)
                cand = roundup(cand, amask);
            for (MEMBLOCK* r = mc->first->next; r; r = r->next) {
                // Rounding can carry cand beyond r, hence the comparison before the distance is
                // taken.
                if (ua(cand) < ua(r->address) && distance(cand, r->address) >= needed) {
                    at = r;
                    place = cand;
                    break;
                }
                cand = endof(r);
                if (align)
                    cand = roundup(cand, amask);
                if (r == mc->last)
                    break;
            }
            if (at)
                break;
            // Priority bits in flags limit what may be discarded. Each round removes one block, so
            // the loop comes to an end.
            if (!cacheonei(flags)) {
                if (abortflag)
                    LIBFAIL(MEMMODULE,
                            "reservemem - OUT OF MEMORY\nrequested '%s': %d available: %d. type %04lx MB_LOW\n", fname,
                            size, largestunusedinclassi(flags), (unsigned long)flags);
                return nullptr;
            }
            // This runs even with autocompact off; the space just freed might otherwise stay
            // split.
            compactupi(mc->last, mc->first);
        }
    } else {
        if (autocompact && !(flags & MB_RELOCATABLE) && !highgapfits(mc, needed, align, amask))
            compactdowni(mc->first, mc->last);
        for (;;) {
            uint8_t* top = mc->last->address;
            if (align)
                top = rounddown(top, amask);
            for (MEMBLOCK* r = mc->last->prev; r; r = r->prev) {
                uint8_t* bottom = endof(r);
                if (align)
                    bottom = roundup(bottom, amask);
                if (ua(bottom) < ua(top) && distance(bottom, top) >= needed) {
                    at = r;
                    // The block sits at the upper end of the space. With MB_ALIGN both top and
                    // length are multiples of the address unit, so the start is aligned too.
                    place = pa(ua(top) - uintptr_t(needed));
                    break;
                }
                top = r->address;
                if (align)
                    top = rounddown(top, amask);
                if (r == mc->first)
                    break;
            }
            if (at)
                break;
            if (!cacheonei(flags)) {
                if (abortflag)
                    LIBFAIL(MEMMODULE,
                            "reservemem - OUT OF MEMORY\nrequested '%s': %d available: %d. type %04lx MB_HIGH\n", fname,
                            size, largestunusedinclassi(flags), (unsigned long)flags);
                return nullptr;
            }
            compactdowni(mc->first, mc->last);
        }
    }
    // Taken only once a place is known, so a failed search uses up no record.
    MEMBLOCK* b = getmemblock();
    stats.fixedreservations += !(flags & MB_RELOCATABLE);
    b->flags = flags;
    b->requested = size;
    b->sequence = sequence++;
    b->length = needed;
    setname(b, fname);
    b->address = place;
    // at is the record below the space when searching downwards and the one above it otherwise;
    // either way the chain stays in the order of its addresses.
    if (flags & MB_HIGH)
        linkafter(at, b);
    else
        linkbefore(at, b);
    // addsentinel needs the address and requested size, so both are set by now.
    if (mc->sentinelsize)
        addsentinel(b);
    if (autocompact)
        updatemarks();
    return b;
}

// Takes the lock around the search. Among the variants below, those ending in z return null on
// failure and the plain ones fail through LIBFAIL.
MEMBLOCK* reservememblocka(const char* name, int32_t size, uint32_t flags, int abortflag)
{
    MEMLOCK lock;
    return reservememblockai(name, size, flags, abortflag);
}

MEMBLOCK* reservememblock(const char* name, int32_t size, uint32_t flags)
{
    return reservememblocka(name, size, flags, 1);
}

MEMBLOCK* reservememblockz(const char* name, int32_t size, uint32_t flags)
{
    return reservememblocka(name, size, flags, 0);
}

// Hands out the bare address. Since compaction would change it unnoticed, this suits blocks that
// are not relocatable.
void* reservememadra(const char* name, int32_t size, uint32_t flags, int abortflag)
{
    MEMBLOCK* b = reservememblocka(name, size, flags, abortflag);
    return b ? b->address : nullptr;
}

void* reservememadr(const char* name, int32_t size, uint32_t flags) { return reservememadra(name, size, flags, 1); }

void* reservememadrz(const char* name, int32_t size, uint32_t flags) { return reservememadra(name, size, flags, 0); }

// ---------------------------------------------------------------------------
// Freeing.

void purgememblocki(MEMBLOCK* block)
{
    // The block's memory is not touched: once the record is unlinked, its space is a gap like any
    // other.
    checkuserblock(block, MEMMODULE, "purgememblock - NULL pointer\n", "purgememblock - CAN NOT PURGE SYSTEM BLOCKS\n");
    if (!block->address)
        LIBFAIL(MEMMODULE, "purgememblock - MEM BLOCK POINTS TO NULL MEMORY ADDRESS\n");
    checkblocksentinel(block, MEMMODULE, "purgememblock");
    unlinkrecord(block);
    putmemblock(block);
}

void purgememblock(MEMBLOCK* block)
{
    MEMLOCK lock;
    purgememblocki(block);
}

void purgememadr(void* address)
{
    MEMLOCK lock;
    purgememblocki(findmemblocki(address));
}

// Frees the blocks above the given one, up to the first that is a system record or was reserved
// from the top.
void purgememaboveblock(MEMBLOCK* block)
{
    MEMLOCK lock;
    if (!block)
        LIBFAIL(MEMMODULE, "purgememblock - NULL pointer\n");
    MEMBLOCK* r = block->next;
    while (r && !(r->flags & (MB_HIGH | MB_SYSTEM))) {
        MEMBLOCK* next = r->next;
        purgememblocki(r);
        r = next;
    }
}

void purgememaboveadr(void* address)
{
    MEMBLOCK* b;
    {
        MEMLOCK lock;
        b = findmemblocki(address);
    }
    purgememaboveblock(b);
}

// Discards one purgeable block whose priority is at least that in flags, and returns 0 if there is
// none. Flags without priority bits allow any purgeable block.
int purgeonei(uint32_t flags)
{
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        return 0;
    const uint32_t least = flags & MB_PRIORITY;
    MEMBLOCK* best = nullptr;
    for (MEMBLOCK* r = mc->first->next; r && r != mc->last; r = r->next) {
        if (issystem(r) || !(r->flags & MB_PURGEABLE))
            continue;
        uint32_t pr = r->flags & MB_PRIORITY;
        if (pr < least)
            continue;
        if (!best) {
            best = r;
            continue;
        }
        uint32_t bp = best->flags & MB_PRIORITY;
        // Highest priority, then the oldest, then the one nearer the top.
        if (pr > bp || (pr == bp && sequence - r->sequence >= sequence - best->sequence))
            best = r;
    }
    if (!best)
        return 0;
    purgememblocki(best);
    return 1;
}

int purgeone(uint32_t flags)
{
    MEMLOCK lock;
    return purgeonei(flags);
}

// A second class for cached blocks is not supported: purging discards them.
int cacheonei(uint32_t flags) { return purgeonei(flags); }

int cacheone(uint32_t flags)
{
    MEMLOCK lock;
    return cacheonei(flags);
}

// ---------------------------------------------------------------------------
// Search and accessors.

MEMBLOCK* findmemblock(const void* address)
{
    MEMLOCK lock;
    return findmemblocki(address);
}

MEMBLOCK* findcontainingmemblocka(const void* address, int abortflag)
{
    MEMLOCK lock;
    return findcontainingi(address, abortflag);
}

MEMBLOCK* findcontainingmemblock(const void* address) { return findcontainingmemblocka(address, 1); }
MEMBLOCK* findcontainingmemblockz(const void* address) { return findcontainingmemblocka(address, 0); }

MEMBLOCK* findnamedmemblockinclass(const char* name, uint32_t flags)
{
    MEMLOCK lock;
    return findnamedi(name, flags, false);
}

MEMBLOCK* findnamedmemblock(const char* name) { return findnamedmemblockinclass(name, 0); }

MEMBLOCK* findnamedpurgeableblockinclass(const char* name, uint32_t flags)
{
    MEMLOCK lock;
    return findnamedi(name, flags, true);
}

MEMBLOCK* findnamedpurgeableblock(const char* name) { return findnamedpurgeableblockinclass(name, 0); }

// Gives the size that was asked for, without padding, and needs the exact start address.
int32_t memsizeadr(const void* address) { return findmemblock(address)->requested; }

uint8_t* getblockoffset(const MEMBLOCK* block) { return block->address; }
uint8_t* getblockadr(const MEMBLOCK* block) { return block->address; }
int32_t getblocklen(const MEMBLOCK* block) { return block->requested; }
// A 12-character name may have no terminator, so callers should read at most 12 bytes.
const char* getblockname(const MEMBLOCK* block) { return block->name; }
uint32_t getblocktype(const MEMBLOCK* block) { return block->flags; }
// Keeps compaction away from the block while its address is in use, provided that it is not
// purgeable as well.
void lockmemblock(MEMBLOCK* block) { block->flags &= ~MB_RELOCATABLE; }
void unlockmemblock(MEMBLOCK* block) { block->flags |= MB_RELOCATABLE; }

// ---------------------------------------------------------------------------
// Cache.

MEMBLOCK* prioritycachememblock(MEMBLOCK* block, uint32_t priority)
{
    MEMLOCK lock;
    return prioritycachei(block, priority);
}

// Priority 1 is the default for cached blocks.
MEMBLOCK* cachememblock(MEMBLOCK* block) { return prioritycachememblock(block, 1); }

MEMBLOCK* prioritycachememadr(void* address, uint32_t priority)
{
    MEMLOCK lock;
    return prioritycachei(findmemblocki(address), priority);
}

MEMBLOCK* cachememadr(void* address) { return prioritycachememadr(address, 1); }

// Takes a cached block back into use by its name, or returns null if it has been discarded. A
// block without MB_RELOCATABLE may come back at a new address, so the caller must use the returned
// record.
MEMBLOCK* checkcacheblock(const char* name)
{
    MEMLOCK lock;
    MEMBLOCK* old = findnamedi(name, 0, true);
    if (!old)
        return nullptr;
    // Done before the reservation below, which might otherwise discard or move this very block.
    old->flags &= ~MB_PURGEABLE;
    if (old->flags & MB_RELOCATABLE)
        return old;
    // A fresh reservation puts the block where a fixed block belongs.
    NAMETEXT n = nametext(old);
    MEMBLOCK* fresh = reservememblockai(n.s, old->requested, old->flags, 0);
    // No room for a copy is not a failure: the block is used where it lies.
    if (!fresh)
        return old;
    blockmove(old->address, fresh->address, old->requested);
    purgememblocki(old);
    return fresh;
}

void* checkcacheadr(const char* name)
{
    MEMBLOCK* b = checkcacheblock(name);
    return b ? b->address : nullptr;
}

// ---------------------------------------------------------------------------
// Break points.

void breakmemblocki(MEMBLOCK* block, int on)
{
    // The shared checks come first, so changing the mark of a block that already has one calls the
    // break hook.
    checkuserblock(block, MEMMODULE, "breakmemblock - NULL pointer\n", "breakmemblock - CAN NOT BREAK SYSTEM BLOCKS\n");
    checkblocksentinel(block, MEMMODULE, "breakmemblock");
    if (on)
        block->flags |= MB_BREAK;
    else
        block->flags &= ~MB_BREAK;
}

void breakmemblock(MEMBLOCK* block, int on)
{
    MEMLOCK lock;
    breakmemblocki(block, on);
}

void breakmemadr(void* address, int on)
{
    MEMLOCK lock;
    breakmemblocki(findmemblocki(address), on);
}

void libmembreak(MEMBLOCK* block)
{
    membreak = nobreak; // the abort must not come back here
    LIBFAIL(MEMMODULE, "membreak - MEMORY BLOCK BREAK POINT.\nBLOCK '%s' @ %lx, LENGTH %ld\n", nametext(block).s,
            (unsigned long)ua(block->address), (long)block->requested);
}

// ---------------------------------------------------------------------------
// Sentinels.

void addsentinel(MEMBLOCK* block)
{
    block->flags |= MB_SENTINEL;
    std::memcpy(block->address + block->requested, SENTINEL, 4);
}

int checksentinelz(const MEMBLOCK* block)
{
    // A block without a sentinel counts as intact.
    if (!(block->flags & MB_SENTINEL))
        return 1;
    return std::memcmp(block->address + block->requested, SENTINEL, 4) == 0;
}

// Checks the classes in turn and stops at the first damaged sentinel, returning 0 or failing with
// the bytes found there.
int validatemema(int abortflag)
{
    MEMLOCK lock;
    for (auto& mc : memclass) {
        if (!mc.last)
            continue;
        for (MEMBLOCK* r = mc.first->next; r; r = r->next) {
            if (!checksentinelz(r)) {
                if (abortflag) {
                    // One byte more than the sentinel, to terminate it for the message.
                    char found[5] = {};
                    std::memcpy(found, r->address + r->requested, 4);
                    LIBFAIL(SENTINELMODULE,
                            "validatemem - SENTINEL CORRUPTED.  BLOCK '%s' ADR 0x%lx, LENGTH %ld\nSentinel ADR 0x%lx, "
                            "VALUE '%4.4s'\n",
                            nametext(r).s, (unsigned long)ua(r->address), (long)r->requested,
                            (unsigned long)ua(r->address + r->requested), found);
                }
                return 0;
            }
            if (r == mc.last)
                break;
        }
    }
    return 1;
}

int validatemem() { return validatemema(1); }
int validatememz() { return validatemema(0); }

// ---------------------------------------------------------------------------
// Statistics.

int32_t largestunusedinclassi(uint32_t flags)
{
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        return 0;
    // Asking for the size can therefore move blocks: with autocompact on, addresses of movable
    // blocks must be fetched again afterwards.
    if (autocompact)
        compactupi(mc->last, mc->first);
    // The sentinel is taken off, since a reservation adds it to the size requested.
    return clamp32(std::max<ptrdiff_t>(0, largestgap(mc) - ptrdiff_t(mc->sentinelsize)));
}

int32_t largestunusedinclass(uint32_t flags)
{
    MEMLOCK lock;
    return largestunusedinclassi(flags);
}

int32_t largestunused() { return largestunusedinclass(0); }

// Tells how much could be had if cached blocks were discarded, without moving or discarding
// anything.
int32_t largestreserveableinclass(uint32_t flags)
{
    MEMLOCK lock;
    MEMCLASS* mc = classof(flags);
    if (!mc->last)
        return 0;
    ptrdiff_t run = 0, best = 0;
    for (MEMBLOCK* r = mc->first; r != mc->last && r->next; r = r->next) {
        MEMBLOCK* n = r->next;
        // Gaps and purgeable blocks add up until another kind of record ends the run: a gap of
        // 100, a cached block of 50 and a gap of 30 before a fixed block give 180.
        run += std::max<ptrdiff_t>(0, distance(endof(r), n->address));
        if (!issystem(n) && (n->flags & MB_PURGEABLE)) {
            run += n->length;
        } else {
            best = std::max(best, run);
            run = 0;
        }
    }
    return clamp32(best);
}

// The sum of all gaps in class 0, so a single reservation of this size may still fail.
int32_t availablemem()
{
    MEMLOCK lock;
    const MEMCLASS* mc = &memclass[0];
    ptrdiff_t sum = 0;
    for (const MEMBLOCK* r = mc->first; r && r != mc->last && r->next; r = r->next)
        sum += std::max<ptrdiff_t>(0, distance(endof(r), r->next->address));
    return clamp32(sum);
}

int32_t lockedmem()
{
    MEMLOCK lock;
    return sumlengths(0, MB_RELOCATABLE | MB_PURGEABLE);
}

// A block that is both relocatable and purgeable is counted here and in purgeablemem.
int32_t relocateablemem()
{
    MEMLOCK lock;
    return sumlengths(MB_RELOCATABLE, 0);
}

int32_t purgeablemem()
{
    MEMLOCK lock;
    return sumlengths(MB_PURGEABLE, 0);
}

ptrdiff_t updatehighwater()
{
    MEMLOCK lock;
    updatemarks();
    return highwater;
}

// ---------------------------------------------------------------------------
// Compaction.

int compactupi(MEMBLOCK* top, MEMBLOCK* bottom)
{
    // Works down from the top and closes each gap from below. A movable block slides up against
    // its upper neighbour; below a fixed block, the nearest movable one further down is lifted
    // over it if it fits. Free space gathers at the bottom, and the result tells whether anything
    // moved.
    if (!top || !bottom)
        return 0;
    int moved = 0;
    MEMBLOCK* above = top; // the free space below it ends at its address
    while (above != bottom) {
        MEMBLOCK* r = above->prev;
        if (!r)
            break;
        uint8_t* p = above->address;
        uint8_t* e = endof(r);
        // No space between the two, or the bottom record, which is not moved: go one record down.
        if (ua(e) >= ua(p) || r == bottom) {
            above = r;
            continue;
        }
        ptrdiff_t g = distance(e, p);
        if (movable(r)) {
            // With above at 5000h, a block of 800h bytes lands at 4800h.
            moveblock(r, pa(ua(p) - uintptr_t(r->length)));
            moved = 1;
            above = r;
            continue;
        }
        MEMBLOCK* m = r->prev;
        while (m && m != bottom && !movable(m))
            m = m->prev;
        // Nothing movable is left further down, so the remaining gaps cannot be filled.
        if (!m || m == bottom)
            break;
        // Only the nearest candidate is tried. If it is too long or would leave its class, the gap
        // stays open.
        if (m->length <= g && staysinclass(m, pa(ua(p) - uintptr_t(m->length)))) {
            unlinkrecord(m);
            moveblock(m, pa(ua(p) - uintptr_t(m->length)));
            linkafter(r, m);
            moved = 1;
            // The fixed block is looked at again next, this time with the smaller gap that remains
            // above it.
            above = m;
            continue;
        }
        above = r;
    }
    stats.compactions += moved;
    return moved;
}

int compactdowni(MEMBLOCK* bottom, MEMBLOCK* top)
{
    // The mirror image of compactupi: blocks move towards the bottom and free space gathers at the
    // top, where reservations with MB_HIGH begin their search.
    if (!top || !bottom)
        return 0;
    int moved = 0;
    MEMBLOCK* below = bottom; // the free space above it starts at its end
    while (below != top) {
        MEMBLOCK* r = below->next;
        if (!r)
            break;
        uint8_t* e = endof(below);
        uint8_t* p = r->address;
        if (ua(e) >= ua(p) || r == top) {
            below = r;
            continue;
        }
        ptrdiff_t g = distance(e, p);
        if (movable(r)) {
            moveblock(r, e);
            moved = 1;
            below = r;
            continue;
        }
        MEMBLOCK* m = r->next;
        while (m && m != top && !movable(m))
            m = m->next;
        if (!m || m == top)
            break;
        if (m->length <= g && staysinclass(m, e)) {
            unlinkrecord(m);
            moveblock(m, e);
            // The block now lies below the fixed one, and the chain has to show that.
            linkbefore(r, m);
            moved = 1;
            below = m;
            continue;
        }
        below = r;
    }
    // Counts the passes that moved something, not the blocks.
    stats.compactions += moved;
    return moved;
}

MEMSTATS memstats()
{
    MEMLOCK lock;
    return stats;
}

// Works on the class that defaultmc points to, initially class 0; block addresses must be fetched
// again afterwards.
int compactup()
{
    MEMLOCK lock;
    return compactupi(defaultmc->last, defaultmc->first);
}

int compactdown()
{
    MEMLOCK lock;
    return compactdowni(defaultmc->first, defaultmc->last);
}

void memstatsreset() { stats = {}; }

} // namespace kova
