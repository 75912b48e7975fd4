// The memory manager under the loads the game puts on it: many named blocks
// reserved and freed in mixed order, compaction of movable blocks around
// fixed ones, and small tagged allocations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// A fresh manager as the game starts it, on a 96 MB machine.
void gamememory()
{
    memmanreset();
    platform_setmemory(96u << 20, 600u << 10);
    initmemmanmax(500, 67108864, 1048576);
}

struct RNG {
    uint32_t s = 12345;
    uint32_t next()
    {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
};

// Live blocks of 16 bytes to 64 KB, fixed, relocatable and top-down mixed;
// each step frees one at random and reserves another.
void BM_ReserveFreeChurn(benchmark::State& state)
{
    gamememory();
    const int live = int(state.range(0));
    RNG rng;
    // Records stay put while compaction moves relocatable blocks' memory.
    std::vector<MEMBLOCK*> blocks;
    auto reserve = [&] {
        uint32_t r = rng.next();
        int32_t size = 16 + int32_t(r % 65536);
        uint32_t flags = (r >> 16) % 4 == 0 ? MB_RELOCATABLE : (r >> 16) % 4 == 1 ? MB_HIGH : 0;
        return reservememblock("churn", size, flags);
    };
    for (int i = 0; i < live; i++)
        blocks.push_back(reserve());
    for (auto _ : state) {
        size_t k = rng.next() % blocks.size();
        purgememblock(blocks[k]);
        blocks[k] = reserve();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReserveFreeChurn)->Arg(50)->Arg(400);

// Relocatable blocks between fixed ones with holes: each step compacts the
// class up and down again, moving every movable byte twice.
void BM_CompactUpDown(benchmark::State& state)
{
    gamememory();
    const int count = int(state.range(0));
    std::vector<void*> holes;
    int64_t moved = 0;
    for (int i = 0; i < count; i++) {
        holes.push_back(reservememadr("hole", 4096, 0));
        MEMBLOCK* r = reservememblock("reloc", 4096, 0);
        reservememadr("fixed", 1024, 0);
        unlockmemblock(r);
        moved += r->length;
    }
    for (void* h : holes)
        purgememadr(h);
    autocompact = 0;
    for (auto _ : state) {
        if (!compactup() || !compactdown()) {
            state.SkipWithError("nothing moved");
            break;
        }
    }
    autocompact = 1;
    state.SetBytesProcessed(state.iterations() * moved * 2);
}
BENCHMARK(BM_CompactUpDown)->Arg(16)->Arg(150);

// A small fixed reservation (what buffered files, sounds and streams take
// during play) with 32 MB of movable blocks above a hole that holds it: it
// goes into the hole, where compacting first would move all 32 MB. The
// layout is made again, untimed, before each reservation.
void BM_FixedReserveOverMovable(benchmark::State& state)
{
    gamememory();
    reservememadr("base", 4096, 0);
    void* hole = reservememadr("hole", 4096, 0);
    std::vector<MEMBLOCK*> movable;
    for (int i = 0; i < 256; i++) {
        movable.push_back(reservememblock("movable", 131072 - 64, 0));
        unlockmemblock(movable.back());
    }
    purgememadr(hole);
    for (auto _ : state) {
        void* small = reservememadr("small", 64, 0);
        benchmark::DoNotOptimize(small);
        state.PauseTiming();
        purgememadr(small);
        autocompact = 0;
        hole = reservememadr("hole", 4096, 0);
        compactdown();
        purgememadr(hole);
        autocompact = 1;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FixedReserveOverMovable)->Unit(benchmark::kMicrosecond);

// Small tagged allocations freed in the order they were made.
void BM_GallocGfree(benchmark::State& state)
{
    gamememory();
    std::vector<void*> p(100);
    for (auto _ : state) {
        for (auto& q : p)
            q = galloc(200);
        for (auto q : p)
            gfree(q);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(p.size()));
}
BENCHMARK(BM_GallocGfree);

} // namespace

} // namespace kova
