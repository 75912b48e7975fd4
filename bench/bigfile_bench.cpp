// Big files: stepping through every entry of a 10,000-entry archive by
// number, as the audio archives are read, and finding one by name.
#include <benchmark/benchmark.h>

#include <string>

#include "lib/sys/bigfile.h"
#include "tools/bigwriter.h"

namespace kova {

namespace {

const BYTES& archive()
{
    static const BYTES big = [] {
        std::vector<BIGENTRY> entries;
        for (int i = 0; i < 10000; i++)
            entries.push_back({"sample" + std::to_string(i) + ".raw", BYTES(4, uint8_t(i))});
        return BIG_write(entries, 2);
    }();
    return big;
}

void BM_bigentriesinorder(benchmark::State& state)
{
    const BYTES& big = archive();
    for (auto _ : state)
        for (int32_t i = 0; i < 10000; i++)
            benchmark::DoNotOptimize(locatebigindex(big.data(), int32_t(big.size()), i));
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_bigentriesinorder)->Unit(benchmark::kMillisecond);

void BM_bigentrybyname(benchmark::State& state)
{
    const BYTES& big = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(locatebigz(big.data(), int32_t(big.size()), "SAMPLE9999.RAW"));
}
BENCHMARK(BM_bigentrybyname);

} // namespace

} // namespace kova
