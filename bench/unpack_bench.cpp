// Throughput of the unpackers (bytes of output per second) and of crc16.
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <zlib.h>
#include <zstd.h>

#include <random>

#include "bench/benchmachine.h"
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

// The reference decoders on the sample: lz4 (its default level), zstd
// (level 3) and zlib's inflate (level 6), as their command-line tools pack
// by default; packed once a program run, each decoding timed in turn with
// ours on every iteration.
struct REFERENCES {
    std::vector<char> lz;
    int lzn = 0;
    BYTES zs, zl;
    size_t zsn = 0;
    uLongf zln = 0;
};

const REFERENCES& references()
{
    static const REFERENCES r = [] {
        const BYTES& data = sample();
        REFERENCES p;
        p.lz.resize(size_t(LZ4_compressBound(int(data.size()))));
        p.lzn = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), p.lz.data(), int(data.size()),
                                     int(p.lz.size()));
        p.zs.resize(ZSTD_compressBound(data.size()));
        p.zsn = ZSTD_compress(p.zs.data(), p.zs.size(), data.data(), data.size(), 3);
        p.zln = compressBound(uLong(data.size()));
        p.zl.resize(p.zln);
        compress2(p.zl.data(), &p.zln, data.data(), uLong(data.size()), 6);
        return p;
    }();
    return r;
}

// Speed of each method over the reference decoders' speed on the same bytes
// (above 1: faster than the reference), the median of the iterations'.
void BM_unpack(benchmark::State& state)
{
    const BYTES& data = sample();
    BYTES packed = PACK_pack(int(state.range(0)), data);
    BYTES out(data.size());
    const REFERENCES& r = references();
    auto t = benchpaired(
        state,
        [&] {
            int32_t n = unpack(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size()));
            benchmark::DoNotOptimize(n);
        },
        [&] {
            benchmark::DoNotOptimize(
                LZ4_decompress_safe(r.lz.data(), reinterpret_cast<char*>(out.data()), r.lzn, int(out.size())));
        },
        [&] { benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), r.zs.data(), r.zsn)); },
        [&] {
            uLongf n = uLongf(out.size());
            benchmark::DoNotOptimize(uncompress(out.data(), &n, r.zl.data(), r.zln));
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
    state.counters["speed/lz4"] = t[0];
    state.counters["speed/zstd"] = t[1];
    state.counters["speed/zlib"] = t[2];
}
BENCHMARK(BM_unpack)->Arg(0x10)->Arg(0x30)->Arg(0x32)->Arg(0x34)->Arg(0x46)->Arg(0x4A)->UseManualTime()->Apply(benchspread);

// The measuring pass that loading in place runs first.
void BM_unpackinplaceroom(benchmark::State& state)
{
    BYTES packed = PACK_pack(int(state.range(0)), sample());
    for (auto _ : state)
        benchmark::DoNotOptimize(unpackinplaceroom(packed.data(), int32_t(packed.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().size()));
}
BENCHMARK(BM_unpackinplaceroom)->Arg(0x10)->Arg(0x30);

// Unpacking in place as loading does when memory is short (the stream at the
// end of a block of the unpacked size and a kilobyte), against unpacking the
// same bytes into a separate buffer in the same run: Huffman in one pass,
// the other methods after their measuring pass.
void BM_unpackinplace(benchmark::State& state)
{
    const BYTES& data = sample();
    BYTES packed = PACK_pack(int(state.range(0)), data);
    int32_t n = int32_t(packed.size());
    int32_t total = std::max<int32_t>(int32_t(data.size()) + 1024, unpackinplaceroom(packed.data(), n));
    BYTES block(static_cast<size_t>(total)), out(data.size());
    auto t = benchpaired(
        state,
        [&] {
            std::copy(packed.begin(), packed.end(), block.end() - n);
            benchmark::DoNotOptimize(unpackinplace(block.data(), total, n));
        },
        [&] {
            std::copy(packed.begin(), packed.end(), block.end() - n); // the same copy
            benchmark::DoNotOptimize(unpack(packed.data(), n, out.data(), int32_t(out.size())));
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["inplace/apart"] = 1 / t[0];
}
BENCHMARK(BM_unpackinplace)->Arg(0x10)->Arg(0x30)->Arg(0x34)->Arg(0x46)->UseManualTime()->Apply(benchspread);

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
