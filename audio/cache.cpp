/*
 * Keeps phrase archives in a fixed set of equal memory blocks and swaps them as the match clock
 * moves on. Setting the size only records a block count; the initialiser then reserves the memory
 * and queues, and until it succeeds loads and evictions do nothing. A loaded slot holds one block
 * and one archive filed with the audio layer. Slots go from available to loaded, then to pending
 * on release, and become available again only when the pending queue is restored, so a released
 * phrase is not picked again at once.
 */
#include "audio/cache.h"

#include <cstdio>
#include <memory>

#include "audio/audio.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "engine/match.h"
#include "services/paths.h"

namespace kova {

namespace {

// The counts add up to 45, which must stay equal to CACHE_SLOTS: the slot array is reserved by
// that constant but filled by this table.
constexpr int32_t slotspercategory[CACHE_CATEGORIES] = {1, 0, 0, 0, 3, 3, 4, 6, 4, 24};

// The module's state; the reset puts it back as a whole.
struct CACHESTATE {
    int32_t cachebytes, cacheblockcount, cacheready, cachecategory = 9;
    uint8_t* sndmem; // "SNDMEM"
    CACHEBLOCK* sndblk; // "SNDBLK"
    PHRASESLOT* sndbfl; // "SNDBFL"
    QUEUE freeblocks, usedblocks, loadedslots, pendingslots;
    QUEUE available[CACHE_CATEGORIES];
};
CACHESTATE st;

// The casts here and in slotof rely on link being the first member of PHRASESLOT.
QPRIORITY slotphrase(QELEM* e, uintptr_t) { return QPRIORITY(reinterpret_cast<PHRASESLOT*>(e)->phrase); }

PHRASESLOT* slotof(QELEM* e) { return reinterpret_cast<PHRASESLOT*>(e); }

void freeall()
{
    for (void* b : {static_cast<void*>(st.sndmem), static_cast<void*>(st.sndblk), static_cast<void*>(st.sndbfl)})
        if (b)
            purgememadr(b);
    st.sndmem = nullptr;
    st.sndblk = nullptr;
    st.sndbfl = nullptr;
}

} // namespace

// Forgets the reserved memory without purging it; SPEECH_freecache is what gives it back.
void SPEECH_resetcache()
{
    // In place: the queues' counters are atomic and cannot be assigned.
    std::destroy_at(&st);
    std::construct_at(&st);
}

int32_t SPEECH_cacheblocks() { return st.cacheblockcount; }
int32_t SPEECH_cachefree() { return st.cacheready ? int32_t(st.freeblocks.count) : 0; }
int32_t SPEECH_cacheloaded() { return st.cacheready ? int32_t(st.loadedslots.count) : 0; }
int32_t SPEECH_cacheavailable(int32_t c)
{
    return st.cacheready && c >= 0 && c < CACHE_CATEGORIES ? int32_t(st.available[c].count) : 0;
}
int32_t SPEECH_cacheready() { return st.cacheready; }
PHRASESLOT* SPEECH_cacheslot(int32_t n)
{
    return st.cacheready && n >= 0 ? slotof(qindex(&st.loadedslots, uint32_t(n))) : nullptr;
}

// Rounds down to whole blocks: 934391 bytes give 1 block, 934392 give 2. Memory is reserved only
// by the next SPEECH_initcache, so a cache that is already up keeps its blocks.
void SPEECH_setcachesize(int32_t bytes)
{
    if (bytes <= 0)
        return;
    st.cacheblockcount = bytes / CACHE_BLOCKBYTES;
    st.cachebytes = st.cacheblockcount * CACHE_BLOCKBYTES;
}

void SPEECH_initcache()
{
    if (!audiochannels.audioon || st.cacheready || st.cachebytes < CACHE_BLOCKBYTES || st.cacheblockcount < 1)
        return;
    st.sndmem = static_cast<uint8_t*>(reservememadrz("SNDMEM", st.cachebytes, 0));
    st.sndblk = static_cast<CACHEBLOCK*>(reservememadrz("SNDBLK", int32_t(sizeof(CACHEBLOCK)) * st.cacheblockcount, 0));
    st.sndbfl = static_cast<PHRASESLOT*>(reservememadrz("SNDBFL", int32_t(sizeof(PHRASESLOT)) * CACHE_SLOTS, 0));
    // Without all three there is no cache: it stays not ready.
    if (!st.sndmem || !st.sndblk || !st.sndbfl) {
        freeall();
        return;
    }
    qinit(&st.freeblocks, nullptr, 0);
    qinit(&st.usedblocks, nullptr, 0);
    qinit(&st.loadedslots, slotphrase, 0);
    qinit(&st.pendingslots, slotphrase, 0);
    for (QUEUE& q : st.available)
        qinit(&q, slotphrase, 0);
    for (int32_t i = 0; i < st.cacheblockcount; i++) {
        st.sndblk[i] = CACHEBLOCK{{nullptr}, st.sndmem + size_t(i) * CACHE_BLOCKBYTES};
        qappend(&st.freeblocks, &st.sndblk[i].link);
    }
    int32_t n = 0;
    for (int32_t c = 0; c < CACHE_CATEGORIES; c++)
        for (int32_t p = 0; p < slotspercategory[c]; p++) {
            PHRASESLOT& s = st.sndbfl[n++];
            s = PHRASESLOT{{nullptr}, int16_t(c), int16_t(p), nullptr, nullptr};
            qinsertpriority(&st.available[c], &s.link);
        }
    st.cacheready = 1;
}

void SPEECH_freecache()
{
    if (!st.cacheready)
        return;
    // The sound bank plays the archives from the blocks: an archive still
    // filed (the table outlived the cache) is unloaded before they go.
    for (QELEM* e = st.loadedslots.head; e; e = e->next)
        AUDIO_unloadviv(slotof(e)->bank);
    // The queue links live inside the reserved arrays, so the queues are emptied before freeall
    // purges them. The size is kept, and the cache can be initialised again.
    for (QUEUE* q : {&st.freeblocks, &st.usedblocks, &st.loadedslots, &st.pendingslots})
        qinit(q, q->priority, 0);
    for (QUEUE& q : st.available)
        qinit(&q, slotphrase, 0);
    freeall();
    st.cacheready = 0;
}

int32_t SPEECH_situationcategory()
{
    int32_t c = 9;
    int32_t played = matchclock.periodseconds;
    switch (matchclock.periodkind) {
    case 0:
        // With a length of 2700, 1349 seconds played gives 4 and 1350 gives 5. Category 9 is left
        // for a zero length with nothing played yet.
        c = played < matchclock.periodlength / 2 ? 4 : played > 0 ? 5 : 9;
        break;
    case 1:
        c = played < matchclock.periodlength / 2 ? 6 : played > 0 ? 7 : 9;
        break;
    case 2:
    case 3: c = 8; break;
    default: break;
    }
    st.cachecategory = c;
    return c;
}

int32_t SPEECH_loadcached(int32_t category)
{
    if (!st.cacheready || category < 0 || category >= CACHE_CATEGORIES)
        return 0;
    // Eviction comes before the check for an available slot, so a call that returns 0 may still
    // have released another category's slot.
    if (!st.freeblocks.count && !SPEECH_evictother(category))
        return 0;
    uint32_t n = st.available[category].count;
    if (n == 0 && category != 0) {
        category = 9;
        n = st.available[9].count;
    }
    if (n == 0)
        return 0;
    uint32_t r = uint32_t(rand15()) % n;
    // Drawing twice favours the front of the queue: with n = 3 and even draws, indexes 0, 1 and 2
    // come up about 11, 5 and 2 times in 18.
    uint32_t index = uint32_t(rand15()) % (r + 1);
    PHRASESLOT* slot = slotof(qfetchindex(&st.available[category], index));
    char path[64];
    std::snprintf(path, sizeof path, "AUDIO\\PHRS\\%03d_%03d.VIV", slot->category, slot->phrase);
    auto* block = reinterpret_cast<CACHEBLOCK*>(qpop(&st.freeblocks));
    if (!block) {
        qinsertpriority(&st.available[slot->category], &slot->link);
        return 0;
    }
    // The block's size is the limit: a larger file is refused, not overrun.
    VIVBANK* bank = nullptr;
    if (!PATHS_loadinto(path, block->address, CACHE_BLOCKBYTES) ||
        AUDIO_addarchive(block->address, loadfilesize, &bank) < 0) {
        // A failed load puts both block and slot back, so the file can be tried again later.
        qappend(&st.freeblocks, &block->link);
        qinsertpriority(&st.available[slot->category], &slot->link);
        return 0;
    }
    // The cache owns the block: the archive must never free it, and only the
    // cache unloads it, whatever queue its header names.
    bank->flags = uint8_t(bank->flags & ~VIV_OWNED);
    // Lets the slot's bank pointer be cleared when the archive goes with the patch table, which
    // SPEECH_evictother then sees as null.
    bank->holder = &slot->bank;
    qappend(&st.usedblocks, &block->link);
    qinsertpriority(&st.loadedslots, &slot->link);
    slot->block = block;
    slot->bank = bank;
    return 1;
}

void SPEECH_preloadsituation()
{
    if (st.cacheready && !SPEECH_loadcached(0))
        SPEECH_loadcached(4);
}

void SPEECH_fillcache()
{
    if (!st.cacheready)
        return;
    // A free block is checked first, so filling never evicts. The loop ends at the first failed
    // load, even with blocks left.
    while (st.freeblocks.count && SPEECH_loadcached(st.cachecategory)) { }
}

void SPEECH_relinkcache()
{
    if (!st.cacheready)
        return;
    for (QELEM* e = st.loadedslots.head; e; e = e->next)
        AUDIO_relinkarchive(slotof(e)->bank);
}

void SPEECH_releaseslot(PHRASESLOT* slot)
{
    if (!st.cacheready || !slot)
        return;
    // The archive is unloaded before its block is freed, since the next load overwrites that
    // memory.
    AUDIO_unloadviv(slot->bank);
    slot->bank = nullptr;
    qremove(&st.loadedslots, &slot->link);
    qinsertpriority(&st.pendingslots, &slot->link);
    if (slot->block) {
        qremove(&st.usedblocks, &slot->block->link);
        qappend(&st.freeblocks, &slot->block->link);
    }
    slot->block = nullptr;
}

void SPEECH_restorepending()
{
    if (!st.cacheready)
        return;
    while (QELEM* e = qpop(&st.pendingslots))
        qinsertpriority(&st.available[slotof(e)->category], e);
}

PHRASESLOT* SPEECH_evictother(int32_t category)
{
    if (!st.cacheready)
        return nullptr;
    for (QELEM* e = st.loadedslots.head; e; e = e->next) {
        PHRASESLOT* s = slotof(e);
        // A slot whose archive went with the table holds its block for nothing.
        if (s->category != 0 && s->category != category && (!s->bank || AUDIO_archiveidle(s->bank))) {
            // Releasing changes the queue being walked, so the loop must return here rather than
            // go on to e->next.
            SPEECH_releaseslot(s);
            return s;
        }
    }
    return nullptr;
}

PHRASESLOT* SPEECH_evictslot(int32_t)
{
    if (!st.cacheready)
        return nullptr;
    for (QELEM* e = st.loadedslots.head; e; e = e->next) {
        PHRASESLOT* s = slotof(e);
        const VIVBANK* b = s->bank;
        // The quarter is an integer division: with 10 entries the limit is 2, so at most 1 may
        // still be filed, and with fewer than 4 the limit is 0. Category 0 is not exempt here,
        // unlike in SPEECH_evictother.
        if (b && (b->flags & VIV_EVICTABLE) && b->queue != 5 && b->filed < b->entries / 4 && AUDIO_archiveidle(b)) {
            SPEECH_releaseslot(s);
            return s;
        }
    }
    return nullptr;
}

void SPEECH_updatecache()
{
    if (!st.cacheready)
        return;
    int32_t c = SPEECH_situationcategory();
    if (!st.available[c].count) {
        if (!st.pendingslots.count)
            return;
        // Restoring comes before the eviction below, so the slot evicted in this call stays
        // pending and the refill cannot choose it.
        SPEECH_restorepending();
    }
    PHRASESLOT* s = SPEECH_evictother(c);
    if (!s)
        s = SPEECH_evictslot(c);
    // Without an eviction nothing is loaded, even if blocks are free; SPEECH_fillcache covers that
    // case.
    if (!s)
        return;
    while (st.freeblocks.count && SPEECH_loadcached(SPEECH_situationcategory())) { }
}

} // namespace kova
