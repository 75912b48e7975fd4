// Throughput of the unpackers (bytes of output per second) and of crc16.
#include <benchmark/benchmark.h>

#include <random>

#include "lib/sys/crc.h"
#include "lib/sys/unpack.h"
#include "tools/packer.h"

namespace kova {

namespace {

// Text-like data with runs, 1 MB: what language files and databases hold.
const BYTES& sample()
{
    static const BYTES data = [] {
        static const char* words[] = {"Kovacs ", "United ", "the ", "goal ", "keeper ", "1996 ", "\r\n", "        "};
        std::mt19937 rng(3);
        BYTES v;
        while (v.size() < (1u << 20)) {
            const char* w = words[rng() % 8];
            while (*w)
                v.push_back(uint8_t(*w++));
            if (rng() % 16 == 0)
                v.insert(v.end(), rng() % 40, uint8_t(rng()));
        }
        v.resize(1u << 20);
        return v;
    }();
    return data;
}

void BM_unpack(benchmark::State& state)
{
    const BYTES& data = sample();
    BYTES packed = PACK_pack(int(state.range(0)), data);
    BYTES out(data.size());
    for (auto _ : state) {
        int32_t n = unpack(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(BM_unpack)->Arg(0x10)->Arg(0x30)->Arg(0x34)->Arg(0x46)->Arg(0x4A);

// The measuring pass that loading in place runs first.
void BM_unpackinplaceroom(benchmark::State& state)
{
    BYTES packed = PACK_pack(int(state.range(0)), sample());
    for (auto _ : state)
        benchmark::DoNotOptimize(unpackinplaceroom(packed.data(), int32_t(packed.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().size()));
}
BENCHMARK(BM_unpackinplaceroom)->Arg(0x10)->Arg(0x30);

void BM_crc16(benchmark::State& state)
{
    const BYTES& data = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16(data.data(), int32_t(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_crc16);

} // namespace

} // namespace kova
