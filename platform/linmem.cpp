#include "platform/linmem.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

namespace kova {

namespace {

constexpr size_t CONVSIZE = 0x110000; // first megabyte and the high memory area
constexpr uint32_t DOSTOP = 0xA000; // first paragraph of video memory

struct DOSBLOCK {
    uint32_t paragraphs;
};

struct LINMEM {
    // The mapping lives as long as the process and only grows (a larger
    // machine maps it anew).
    uint8_t* base = nullptr;
    size_t mapped = 0;
    bool configured = false; // the layout below is set (else the defaults come at first use)
    size_t heapstart = 0, heapend = 0; // linear offsets of the extender's heap
    // Allocated blocks, by start offset → size. Free space is the rest.
    std::map<size_t, size_t> heapblocks;
    std::map<uint32_t, DOSBLOCK> dosblocks; // by segment
    uint32_t dosfirst = DOSTOP; // first free paragraph DOS leaves
};
LINMEM lm;

void ensuremapped(size_t extended)
{
    size_t want = CONVSIZE + extended;
    if (lm.base && lm.mapped >= want)
        return;
    if (lm.base)
        munmap(lm.base, lm.mapped);
    void* m = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) {
        std::fprintf(stderr, "platform: cannot map %zu bytes of machine memory\n", want);
        std::exit(1);
    }
    lm.base = static_cast<uint8_t*>(m);
    lm.mapped = want;
}

void setup(size_t extended, size_t dosfree)
{
    ensuremapped(extended);
    lm.heapstart = CONVSIZE;
    lm.heapend = CONVSIZE + extended;
    lm.heapblocks.clear();
    lm.dosblocks.clear();
    lm.configured = true;
    uint32_t paras = uint32_t(dosfree / 16);
    lm.dosfirst = paras > DOSTOP - 0x60 ? 0x60 : DOSTOP - paras;
}

void defaults()
{
    if (!lm.configured)
        setup(96u << 20, 600u << 10);
}

// Free bytes after the block at 'at' (or from heapstart when at is end()).
size_t gapafter(std::map<size_t, size_t>::iterator it)
{
    size_t from = it->first + it->second;
    auto nx = std::next(it);
    size_t to = nx == lm.heapblocks.end() ? lm.heapend : nx->first;
    return to - from;
}

size_t align16(size_t n) { return (n + 15) & ~size_t(15); }

uint32_t doslargest()
{
    uint32_t best = 0, at = lm.dosfirst;
    for (auto& [seg, b] : lm.dosblocks) {
        if (seg > at)
            best = std::max(best, seg - at);
        at = std::max(at, seg + b.paragraphs);
    }
    if (DOSTOP > at)
        best = std::max(best, DOSTOP - at);
    return best;
}

} // namespace

uint8_t* linearbase()
{
    defaults();
    return lm.base;
}

void* lin2ptr(uint32_t linear)
{
    defaults();
    return linear < lm.heapend ? lm.base + linear : nullptr;
}

uint32_t ptr2lin(const void* p)
{
    defaults();
    auto b = static_cast<const uint8_t*>(p);
    if (b < lm.base || b >= lm.base + lm.heapend)
        return 0xFFFFFFFFu;
    return uint32_t(b - lm.base);
}

void* xmalloc(size_t size)
{
    defaults();
    size = align16(size ? size : 1);
    size_t at = lm.heapstart;
    for (auto& [start, len] : lm.heapblocks) {
        if (start - at >= size)
            break;
        at = start + len;
    }
    if (lm.heapend - at < size)
        return nullptr;
    lm.heapblocks[at] = size;
    return lm.base + at;
}

void xfree(void* p)
{
    if (!p)
        return;
    lm.heapblocks.erase(size_t(static_cast<uint8_t*>(p) - lm.base));
}

void* xexpand(void* p, size_t size)
{
    auto it = lm.heapblocks.find(size_t(static_cast<uint8_t*>(p) - lm.base));
    if (it == lm.heapblocks.end())
        return nullptr;
    size = align16(size ? size : 1);
    size_t room = it->second + gapafter(it);
    if (size <= room) {
        it->second = size;
        return p;
    }
    it->second = room;
    return nullptr;
}

size_t xmsize(const void* p)
{
    auto it = lm.heapblocks.find(size_t(static_cast<const uint8_t*>(p) - lm.base));
    return it == lm.heapblocks.end() ? 0 : it->second;
}

size_t xheapfree()
{
    defaults();
    size_t used = 0;
    for (auto& [start, len] : lm.heapblocks)
        used += len;
    return (lm.heapend - lm.heapstart) - used;
}

bool dpmi_allocdos(uint32_t paragraphs, uint16_t* segment, uint16_t* selector, uint32_t* largest)
{
    defaults();
    uint32_t at = lm.dosfirst;
    for (auto& [seg, b] : lm.dosblocks) {
        if (seg >= at && seg - at >= paragraphs)
            break;
        at = std::max(at, seg + b.paragraphs);
    }
    if (paragraphs == 0 || paragraphs > 0xFFFF || at + paragraphs > DOSTOP) {
        if (largest)
            *largest = doslargest();
        return false;
    }
    lm.dosblocks[at] = {paragraphs};
    if (segment)
        *segment = uint16_t(at);
    if (selector)
        *selector = uint16_t(at); // selectors stand for their segments
    return true;
}

bool dpmi_freedos(uint16_t selector) { return lm.dosblocks.erase(selector) == 1; }

bool dpmi_resizedos(uint16_t selector, uint32_t paragraphs, uint32_t* largest)
{
    auto it = lm.dosblocks.find(selector);
    if (it == lm.dosblocks.end())
        return false;
    auto nx = std::next(it);
    uint32_t limit = nx == lm.dosblocks.end() ? DOSTOP : nx->first;
    if (it->first + paragraphs > limit) {
        if (largest)
            *largest = limit - it->first;
        return false;
    }
    it->second.paragraphs = paragraphs;
    return true;
}

void platform_setmemory(size_t extended, size_t dosfree) { setup(extended, dosfree); }

void linmem_reset()
{
    // Every byte back to zero (the pages go back to the system and come back
    // empty) at the same addresses; the layout falls back to the defaults at
    // the next use.
    if (lm.base)
        madvise(lm.base, lm.mapped, MADV_DONTNEED);
    lm.heapblocks.clear();
    lm.dosblocks.clear();
    lm.configured = false;
    lm.heapstart = lm.heapend = 0;
    lm.dosfirst = DOSTOP;
}

} // namespace kova
