/*
 * Keeps speech phrase archives in a fixed pool of equal memory blocks and swaps them as the match
 * moves on. A phrase slot travels from its category's available queue to the loaded queue, then to
 * the pending queue on release, and back to available once its category runs dry; a block moves
 * between the free and used queues alongside it. The size must be set before the cache is
 * initialised, and nearly every other call does nothing until that has succeeded. Updating reads
 * the match clock for a category, evicts one idle archive and fills the free blocks again.
 */
#include "game/audio/cache.h"

#include <cstdio>

#include "game/audio/audio.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "match/engine/match.h"
#include "services/paths.h"

namespace kova {

namespace {

// Phrases held per category, the index being the category. They add up to 45, and the slot array
// must have room for that many, since the set-up loop fills it without a check.
constexpr int32_t slotspercategory[CACHE_CATEGORIES] = {1, 0, 0, 0, 3, 3, 4, 6, 4, 24};

int32_t cachebytes, cacheblockcount, cacheready, cachecategory = 9;
uint8_t* sndmem; // "SNDMEM"
CACHEBLOCK* sndblk; // "SNDBLK"
PHRASESLOT* sndbfl; // "SNDBFL"
QUEUE freeblocks, usedblocks, loadedslots, pendingslots;
QUEUE available[CACHE_CATEGORIES];

// Queue order within a category is by phrase number. The cast works only while the link is the
// first member of the slot.
QPRIORITY slotphrase(QELEM* e, uintptr_t) { return QPRIORITY(reinterpret_cast<PHRASESLOT*>(e)->phrase); }

PHRASESLOT* slotof(QELEM* e) { return reinterpret_cast<PHRASESLOT*>(e); }

// Skips null pointers, so it also cleans up after an allocation that succeeded only in part.
void freeall()
{
    for (void* b : {static_cast<void*>(sndmem), static_cast<void*>(sndblk), static_cast<void*>(sndbfl)})
        if (b)
            purgememadr(b);
    sndmem = nullptr;
    sndblk = nullptr;
    sndbfl = nullptr;
}

} // namespace

int32_t SPEECH_cacheblocks() { return cacheblockcount; }
int32_t SPEECH_cachefree() { return cacheready ? int32_t(freeblocks.count) : 0; }
int32_t SPEECH_cacheloaded() { return cacheready ? int32_t(loadedslots.count) : 0; }
int32_t SPEECH_cacheavailable(int32_t c)
{
    return cacheready && c >= 0 && c < CACHE_CATEGORIES ? int32_t(available[c].count) : 0;
}
int32_t SPEECH_cacheready() { return cacheready; }
PHRASESLOT* SPEECH_cacheslot(int32_t n)
{
    return cacheready && n >= 0 ? slotof(qindex(&loadedslots, uint32_t(n))) : nullptr;
}

// Rounds down to whole blocks: room for two and a half blocks gives 2. Zero or less keeps the
// earlier size. Memory already reserved is not resized, so a new size counts at the next
// initialisation.
void SPEECH_setcachesize(int32_t bytes)
{
    if (bytes <= 0)
        return;
    cacheblockcount = bytes / CACHE_BLOCKBYTES;
    cachebytes = cacheblockcount * CACHE_BLOCKBYTES;
}

void SPEECH_initcache()
{
    if (!audiochannels.audioon || cacheready || cachebytes < CACHE_BLOCKBYTES || cacheblockcount < 1)
        return;
    sndmem = static_cast<uint8_t*>(reservememadrz("SNDMEM", cachebytes, 0));
    sndblk = static_cast<CACHEBLOCK*>(reservememadrz("SNDBLK", int32_t(sizeof(CACHEBLOCK)) * cacheblockcount, 0));
    sndbfl = static_cast<PHRASESLOT*>(reservememadrz("SNDBFL", int32_t(sizeof(PHRASESLOT)) * CACHE_SLOTS, 0));
    // Without all three there is no cache: it stays not ready.
    if (!sndmem || !sndblk || !sndbfl) {
        freeall();
        return;
    }
    qinit(&freeblocks, nullptr, 0);
    qinit(&usedblocks, nullptr, 0);
    qinit(&loadedslots, slotphrase, 0);
    qinit(&pendingslots, slotphrase, 0);
    for (QUEUE& q : available)
        qinit(&q, slotphrase, 0);
    for (int32_t i = 0; i < cacheblockcount; i++) {
        sndblk[i] = CACHEBLOCK{{nullptr}, sndmem + size_t(i) * CACHE_BLOCKBYTES};
        qappend(&freeblocks, &sndblk[i].link);
    }
    // The counter runs on across categories, so slots lie back to back: category 0 takes slot 0,
    // category 4 slots 1 to 3, and category 9 slots 21 to 44.
    int32_t n = 0;
    for (int32_t c = 0; c < CACHE_CATEGORIES; c++)
        for (int32_t p = 0; p < slotspercategory[c]; p++) {
            PHRASESLOT& s = sndbfl[n++];
            s = PHRASESLOT{{nullptr}, int16_t(c), int16_t(p), nullptr, nullptr};
            qinsertpriority(&available[c], &s.link);
        }
    cacheready = 1;
}

void SPEECH_freecache()
{
    if (!cacheready)
        return;
    // The sound bank plays the archives from the blocks: an archive still
    // filed (the table outlived the cache) is unloaded before they go.
    for (QELEM* e = loadedslots.head; e; e = e->next)
        AUDIO_unloadviv(slotof(e)->bank);
    // The queue links live inside the block and slot arrays, so the queues are emptied before that
    // memory is given back.
    for (QUEUE* q : {&freeblocks, &usedblocks, &loadedslots, &pendingslots})
        qinit(q, q->priority, 0);
    for (QUEUE& q : available)
        qinit(&q, slotphrase, 0);
    freeall();
    cacheready = 0;
}

// Picks the category from the period and its half, and stores it for SPEECH_fillcache. In a period
// of kind 0 with length 1200, 599 seconds played gives 4 and 600 gives 5. The 9 is left for other
// kinds, or for a period with no length and nothing played.
int32_t SPEECH_situationcategory()
{
    int32_t c = 9;
    int32_t played = matchclock.periodseconds;
    switch (matchclock.periodkind) {
    case 0:
        c = played < matchclock.periodlength / 2 ? 4 : played > 0 ? 5 : 9;
        break;
    case 1:
        c = played < matchclock.periodlength / 2 ? 6 : played > 0 ? 7 : 9;
        break;
    case 2:
    case 3: c = 8; break;
    default: break;
    }
    cachecategory = c;
    return c;
}

int32_t SPEECH_loadcached(int32_t category)
{
    if (!cacheready || category < 0 || category >= CACHE_CATEGORIES)
        return 0;
    // Eviction spares category 0 and the wanted category, and puts the freed block in the free
    // queue for the pop further down.
    if (!freeblocks.count && !SPEECH_evictother(category))
        return 0;
    uint32_t n = available[category].count;
    // An exhausted category falls back to 9, except category 0, whose caller has to learn that
    // nothing was loaded.
    if (n == 0 && category != 0) {
        category = 9;
        n = available[9].count;
    }
    if (n == 0)
        return 0;
    // Two draws favour low positions: the first picks an upper bound, the second a place up to it.
    // With four slots, position 0 comes up about 52% of the time and position 3 about 6%.
    uint32_t r = uint32_t(rand15()) % n;
    uint32_t index = uint32_t(rand15()) % (r + 1);
    PHRASESLOT* slot = slotof(qfetchindex(&available[category], index));
    char path[64];
    std::snprintf(path, sizeof path, "AUDIO\\PHRS\\%03d_%03d.VIV", slot->category, slot->phrase);
    // An evicted slot may have had no block, so the queue can still be empty here; the slot then
    // goes back where it came from.
    auto* block = reinterpret_cast<CACHEBLOCK*>(qpop(&freeblocks));
    if (!block) {
        qinsertpriority(&available[slot->category], &slot->link);
        return 0;
    }
    // The block's size is the limit: a larger file is refused, not overrun.
    VIVBANK* bank = nullptr;
    // The load has to come first, as the archive is added with the size it leaves in loadfilesize.
    // On failure both block and slot return to their queues, and the 0 ends the callers' fill
    // loops.
    if (!PATHS_loadinto(path, block->address, CACHE_BLOCKBYTES) ||
        AUDIO_addarchive(block->address, loadfilesize, &bank) < 0) {
        qappend(&freeblocks, &block->link);
        qinsertpriority(&available[slot->category], &slot->link);
        return 0;
    }
    // The cache owns the block: the archive must never free it, and only the
    // cache unloads it, whatever queue its header names.
    bank->flags = uint8_t(bank->flags & ~VIV_OWNED);
    bank->holder = &slot->bank;
    qappend(&usedblocks, &block->link);
    qinsertpriority(&loadedslots, &slot->link);
    slot->block = block;
    slot->bank = bank;
    return 1;
}

void SPEECH_preloadsituation()
{
    // Category 4 is tried only when category 0 gives nothing, for instance because its single slot
    // is loaded already.
    if (cacheready && !SPEECH_loadcached(0))
        SPEECH_loadcached(4);
}

void SPEECH_fillcache()
{
    if (!cacheready)
        return;
    // A free block is required before each load, so filling never evicts anything.
    while (freeblocks.count && SPEECH_loadcached(cachecategory)) {
    }
}

void SPEECH_relinkcache()
{
    if (!cacheready)
        return;
    for (QELEM* e = loadedslots.head; e; e = e->next)
        AUDIO_relinkarchive(slotof(e)->bank);
}

// The slot must be in the loaded queue. Its archive is unloaded before the block becomes free for
// reuse, and the slot waits in the pending queue so that the same phrase is not drawn again
// straight away.
void SPEECH_releaseslot(PHRASESLOT* slot)
{
    if (!cacheready || !slot)
        return;
    AUDIO_unloadviv(slot->bank);
    slot->bank = nullptr;
    qremove(&loadedslots, &slot->link);
    qinsertpriority(&pendingslots, &slot->link);
    if (slot->block) {
        qremove(&usedblocks, &slot->block->link);
        qappend(&freeblocks, &slot->block->link);
    }
    slot->block = nullptr;
}

void SPEECH_restorepending()
{
    if (!cacheready)
        return;
    while (QELEM* e = qpop(&pendingslots))
        qinsertpriority(&available[slotof(e)->category], e);
}

// Returns right after the release, because the link now belongs to the pending queue and following
// it would walk the wrong list.
PHRASESLOT* SPEECH_evictother(int32_t category)
{
    if (!cacheready)
        return nullptr;
    for (QELEM* e = loadedslots.head; e; e = e->next) {
        PHRASESLOT* s = slotof(e);
        // A slot whose archive went with the table holds its block for nothing.
        if (s->category != 0 && s->category != category && (!s->bank || AUDIO_archiveidle(s->bank))) {
            SPEECH_releaseslot(s);
            return s;
        }
    }
    return nullptr;
}

PHRASESLOT* SPEECH_evictslot(int32_t)
{
    if (!cacheready)
        return nullptr;
    for (QELEM* e = loadedslots.head; e; e = e->next) {
        PHRASESLOT* s = slotof(e);
        const VIVBANK* b = s->bank;
        // The quarter is a whole-number division: with 12 entries fewer than 3 may be filed, and
        // with 3 entries the quarter is 0, so the bank stays. Category 0 is not exempt here, and
        // the category argument is ignored.
        if (b && (b->flags & VIV_EVICTABLE) && b->queue != 5 && b->filed < b->entries / 4 && AUDIO_archiveidle(b)) {
            SPEECH_releaseslot(s);
            return s;
        }
    }
    return nullptr;
}

void SPEECH_updatecache()
{
    if (!cacheready)
        return;
    int32_t c = SPEECH_situationcategory();
    if (!available[c].count) {
        if (!pendingslots.count)
            return;
        // Pending slots return before the eviction, so the phrase evicted in this pass stays
        // pending and cannot be loaded again at once.
        SPEECH_restorepending();
    }
    PHRASESLOT* s = SPEECH_evictother(c);
    if (!s)
        s = SPEECH_evictslot(c);
    // Without an eviction nothing is loaded, even if blocks are free.
    if (!s)
        return;
    while (freeblocks.count && SPEECH_loadcached(SPEECH_situationcategory())) {
    }
}

} // namespace kova
