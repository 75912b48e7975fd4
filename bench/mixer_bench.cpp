// The sound server's sample work: sixteen voices mixed into one 512-frame
// slice of 16-bit stereo, per source coding and resampler.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "alib/mix/mixer.h"

namespace kova {
namespace {

void mixsixteen(benchmark::State& state)
{
    int32_t compression = int32_t(state.range(0));
    int32_t quality = int32_t(state.range(1));
    iSNDmixinit(0x808, nullptr);
    std::vector<int16_t> pcm(44100);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = int16_t(8000 * std::sin(double(i) * 0.05));
    std::vector<uint8_t> coded(44100, 0x37); // any codes decode to something
    const void* data = compression == 0 ? static_cast<const void*>(pcm.data()) : coded.data();
    for (int v = 0; v < 16; v++)
        iSNDmixstart(v, 4, compression, 1, data, compression == 7 ? 44100 / 28 * 28 : 44100, 0,
                     compression == 7 ? 44100 / 28 * 28 : 44100, 100, 27 + v, 0xC000 + 0x1000 * uint32_t(v), quality);
    std::vector<int16_t> out(512 * 2);
    for (auto _ : state) {
        iSNDmixbuf(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 512 * 16);
}
BENCHMARK(mixsixteen)->Args({0, 0})->Args({0, 50})->Args({2, 50})->Args({7, 50});

} // namespace
} // namespace kova
