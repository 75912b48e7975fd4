// The phrase cache: blocks from the grant, the category from the match
// clock, loading and eviction as the match moves on, and phrase files that
// do not fit their block.
#include "audio/cache.h"

#include <gtest/gtest.h>

#include "audio/audiotest.h"
#include "audio/speech.h"
#include "lib/sys/timer.h"
#include "engine/match.h"

namespace kova {
namespace {

struct Cache : AUDIOPARTS {
    void SetUp() override
    {
        AUDIOPARTS::SetUp();
        matchclock = MATCHCLOCK{};
        const int32_t slots[10] = {1, 0, 0, 0, 3, 3, 4, 6, 4, 24};
        for (int32_t c = 0; c < 10; c++)
            for (int32_t p = 0; p < slots[c]; p++) {
                char path[40];
                std::snprintf(path, sizeof path, "AUDIO\\PHRS\\%03d_%03d.VIV", c, p);
                file(path, archive(1, {tone("C" + std::to_string(c * 100 + p), 100 + c)}, 8));
            }
    }
    void TearDown() override
    {
        SPEECH_setcachesize(1);
        matchclock = MATCHCLOCK{};
        AUDIOPARTS::TearDown();
    }
    void clock(int32_t kind, int32_t played, int32_t length = 2700)
    {
        matchclock.periodkind = kind;
        matchclock.periodseconds = played;
        matchclock.periodlength = length;
    }
    void start(int32_t blocks)
    {
        SPEECH_setcachesize(blocks * CACHE_BLOCKBYTES);
        boot();
        SPEECH_initcache();
        ASSERT_EQ(SPEECH_cacheready(), 1);
    }
};

TEST_F(Cache, GrantGivesWholeBlocks)
{
    SPEECH_setcachesize(934391);
    EXPECT_EQ(SPEECH_cacheblocks(), 1);
    SPEECH_setcachesize(934392);
    EXPECT_EQ(SPEECH_cacheblocks(), 2);
    SPEECH_setcachesize(0);
    EXPECT_EQ(SPEECH_cacheblocks(), 2) << "nothing granted: unchanged";
    SPEECH_setcachesize(CACHE_BLOCKBYTES - 1);
    boot();
    SPEECH_initcache();
    EXPECT_EQ(SPEECH_cacheready(), 0) << "less than a block: no cache";
    EXPECT_EQ(SPEECH_loadcached(4), 0);
}

TEST_F(Cache, CategoryFromTheClock)
{
    struct {
        int32_t kind, played, length, category;
    } cases[] = {{0, 0, 2700, 4}, {0, 1349, 2700, 4}, {0, 1350, 2700, 5}, {1, 10, 2700, 6}, {1, 2000, 2700, 7},
            {2, 0, 900, 8}, {3, 0, 0, 8}, {0, 0, 0, 9}, {5, 10, 100, 9}};
    for (auto& k : cases) {
        clock(k.kind, k.played, k.length);
        EXPECT_EQ(SPEECH_situationcategory(), k.category) << k.kind << " " << k.played;
    }
}

TEST_F(Cache, MovingOnEvictsAnIdlePhraseOfTheOldStage)
{
    start(2);
    clock(0, 10);
    SPEECH_situationcategory();
    SPEECH_fillcache();
    EXPECT_EQ(SPEECH_cacheloaded(), 2);
    EXPECT_EQ(SPEECH_cachefree(), 0);
    EXPECT_EQ(AUDIO_typecount(104), 2);
    EXPECT_EQ(SPEECH_cacheavailable(4), 1);
    // Every block used, nothing of another stage: nothing loads.
    EXPECT_EQ(SPEECH_loadcached(4), 0);
    // Phrases of queue 1 are idle once not playing.
    clock(0, 2000);
    SPEECH_updatecache();
    EXPECT_EQ(AUDIO_typecount(104), 1);
    EXPECT_EQ(AUDIO_typecount(105), 1);
    EXPECT_EQ(SPEECH_cacheloaded(), 2);
    // Category 2 has no slots: category 9 stands in.
    SPEECH_releaseslot(SPEECH_cacheslot(0));
    EXPECT_EQ(SPEECH_loadcached(2), 1);
    EXPECT_EQ(AUDIO_typecount(109), 1);
    SPEECH_relinkcache();
}

TEST_F(Cache, ThePreMatchPhraseIsNeverEvictedForAnotherStage)
{
    start(1);
    EXPECT_EQ(SPEECH_loadcached(0), 1);
    EXPECT_EQ(SPEECH_evictother(4), nullptr);
    EXPECT_EQ(SPEECH_loadcached(4), 0);
    EXPECT_EQ(AUDIO_typecount(100), 1);
}

TEST_F(Cache, AFileLargerThanItsBlockIsRefusedAndTheSlotStays)
{
    file("AUDIO\\PHRS\\000_000.VIV", BYTES(size_t(CACHE_BLOCKBYTES) + 1, 0));
    start(1);
    EXPECT_EQ(SPEECH_loadcached(0), 0);
    EXPECT_EQ(SPEECH_cachefree(), 1);
    EXPECT_EQ(SPEECH_cacheavailable(0), 1);
    // A damaged file too.
    file("AUDIO\\PHRS\\000_000.VIV", BYTES(100, 0x33));
    EXPECT_EQ(SPEECH_loadcached(0), 0);
    EXPECT_EQ(SPEECH_cachefree(), 1);
    EXPECT_EQ(SPEECH_cacheavailable(0), 1);
}

// Whatever queue a phrase archive's header names (an old disc's say queue 1,
// trimmed in a match and emptied after it), the cache alone unloads what it
// holds: the trims and frees pass it by and take the archives behind it, and
// the cache's next eviction unloads it once.
TEST_F(Cache, OnlyTheCacheUnloadsItsArchivesWhateverTheirQueue)
{
    file("AUDIO\\PTCH\\SIT.VIV", archive(1, {tone("S1", 300)}));
    start(2);
    clock(0, 10);
    SPEECH_situationcategory();
    SPEECH_fillcache();
    ASSERT_EQ(SPEECH_cacheloaded(), 2);
    ASSERT_EQ(AUDIO_typecount(104), 2);
    ASSERT_NE(AUDIO_loadviv("PTCH", "SIT", 0), nullptr);
    ASSERT_EQ(qcount(AUDIO_bankqueue(1)), 3u);
    // The match's trim, 6,000 ticks on: the idle situation archive behind
    // the cache's goes.
    ticks = 1;
    AUDIO_frame();
    ticks = 6002;
    AUDIO_frame();
    EXPECT_EQ(AUDIO_typecount(300), 0);
    EXPECT_EQ(AUDIO_typecount(104), 2);
    // After the match.
    ASSERT_NE(AUDIO_loadviv("PTCH", "SIT", 0), nullptr);
    SPEECH_freequeues14();
    EXPECT_EQ(AUDIO_typecount(300), 0);
    EXPECT_EQ(AUDIO_typecount(104), 2);
    EXPECT_EQ(qcount(AUDIO_bankqueue(1)), 2u);
    // The next match: relinked, then a scene change at the next stage.
    SPEECH_relinkcache();
    clock(0, 2000);
    SPEECH_updatecache();
    EXPECT_EQ(AUDIO_typecount(104), 1);
    EXPECT_EQ(AUDIO_typecount(105), 1);
    EXPECT_EQ(SPEECH_cacheloaded(), 2);
    for (int32_t n = 0; n < 2; n++)
        EXPECT_EQ(SPEECH_cacheslot(n)->bank->holder, &SPEECH_cacheslot(n)->bank);
}

// The table and the cache go in either order: the table first leaves no slot
// pointing at a freed archive; the cache first unloads what it still has
// filed, since the sound bank plays it from the cache's blocks.
TEST_F(Cache, TheTableAndTheCacheGoInEitherOrder)
{
    for (bool tablefirst : {true, false}) {
        SCOPED_TRACE(tablefirst);
        start(2);
        clock(0, 10);
        SPEECH_situationcategory();
        SPEECH_fillcache();
        ASSERT_EQ(SPEECH_cacheloaded(), 2);
        if (tablefirst) {
            AUDIO_freepatches();
            EXPECT_EQ(SPEECH_cacheslot(0)->bank, nullptr);
            EXPECT_EQ(SPEECH_cacheslot(1)->bank, nullptr);
            // A slot whose archive is gone gives its block back.
            EXPECT_NE(SPEECH_evictother(5), nullptr);
            EXPECT_EQ(SPEECH_cachefree(), 1);
            SPEECH_freecache();
        } else {
            SPEECH_freecache();
            EXPECT_EQ(AUDIO_typecount(104), 0);
            EXPECT_EQ(qcount(AUDIO_bankqueue(1)), 0u);
            AUDIO_freepatches();
        }
        AUDIO_reset();
    }
}

} // namespace
} // namespace kova
