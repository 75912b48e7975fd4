// The phrase cache: situation phrase archives "AUDIO\PHRS\%03d_%03d.VIV" held
// in fixed blocks reserved once at start-up, chosen by the stage of the match
// (its category) and evicted as the match moves on or once mostly said.
#pragma once
#include <cstdint>

#include "audio/patch.h"
#include "lib/sys/queue.h"

namespace kova {

constexpr int32_t CACHE_BLOCKBYTES = 467196;
constexpr int32_t CACHE_SLOTS = 45, CACHE_CATEGORIES = 10;

struct CACHEBLOCK {
    QELEM link;
    uint8_t* address;
};

struct PHRASESLOT {
    QELEM link;
    int16_t category;
    int16_t phrase;
    CACHEBLOCK* block;
    VIVBANK* bank; // the archive filed from the block
};

void SPEECH_setcachesize(int32_t bytes);
void SPEECH_initcache();
void SPEECH_freecache();
int32_t SPEECH_situationcategory();
int32_t SPEECH_loadcached(int32_t category);
void SPEECH_preloadsituation();
void SPEECH_fillcache();
void SPEECH_relinkcache();
void SPEECH_updatecache();
void SPEECH_releaseslot(PHRASESLOT* slot);
void SPEECH_restorepending();
PHRASESLOT* SPEECH_evictslot(int32_t category);
PHRASESLOT* SPEECH_evictother(int32_t category);
// State (tests): blocks, free blocks, loaded slots, available slots of a
// category, the ready flag.
int32_t SPEECH_cacheblocks();
int32_t SPEECH_cachefree();
int32_t SPEECH_cacheloaded();
int32_t SPEECH_cacheavailable(int32_t category);
int32_t SPEECH_cacheready();
PHRASESLOT* SPEECH_cacheslot(int32_t n); // the n-th loaded slot

// Puts the module's state back as the program finds it at start-up.
void SPEECH_resetcache();

} // namespace kova
