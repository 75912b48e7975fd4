// Decoding speed of the ADPCM unpackers against the stock decoder (ffmpeg)
// on the same coded bytes in the same run: DVI as IMA ADPCM in a "KVAG" file,
// XA as CD-ROM XA sectors.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "alib/mix/sndunpack.h"
#include "bench/benchmachine.h"
#include "tools/adpcmpeer.h"

namespace kova {

namespace {

struct CODING {
    const char* name;
    bool xa;
    int32_t channels;
};
constexpr CODING codings[] = {
    {"dvi mono", false, 1}, {"dvi stereo", false, 2}, {"xa mono", true, 1}, {"xa stereo", true, 2}};

// About 1 MB of codes: whole sectors for XA (2,160 bytes each).
constexpr int32_t SECTORS = 485, CODEDBYTES = SECTORS * 2160;

BYTES coded(const CODING& c)
{
    return c.xa ? ADPCM_randomxa(5, SECTORS * ADPCM_XASECTORBLOCKS / c.channels, c.channels)
                : ADPCM_randomdvi(5, CODEDBYTES * (c.channels == 2 ? 1 : 2), c.channels);
}

int32_t framesof(const CODING& c, const BYTES& data)
{
    if (c.xa)
        return int32_t(data.size() / (c.channels == 2 ? 30 : 15) * 28);
    return int32_t(data.size()) * (c.channels == 2 ? 1 : 2);
}

// The one-shot unpacker as the mixer drives it: 512 frames a call into the
// shared unpack buffer.
void decodeall(const CODING& c, const BYTES& data, int32_t frames)
{
    alignas(8) static uint8_t buffer[UNPACK_BUFFERBYTES];
    UNPACKFN fn = c.xa ? (c.channels == 2 ? unpacksxa : unpackmxa) : (c.channels == 2 ? unpacksdvi : unpackmdvi);
    UNPACKSTATE s;
    unpacksetstate(&s, data.data(), frames, 0, 0, nullptr, 2 * c.channels);
    const uint8_t* out = nullptr;
    for (int32_t got = 0; got < frames; got += 512) {
        fn(&s, 512, buffer, &out);
        benchmark::DoNotOptimize(out);
    }
}

// The processor time (user and system) of one ffmpeg run on the file, in
// nanoseconds: on a shared machine its wall-clock time is mostly waiting.
double peercpu(const std::string& in, const char* demuxer, bool* ok)
{
    auto used = [] {
        rusage r{};
        getrusage(RUSAGE_CHILDREN, &r);
        return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e9 +
            (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) * 1e3;
    };
    const double before = used();
    *ok = ADPCM_peerrun(in, demuxer, "/dev/null") && *ok;
    return used() - before;
}

// ffmpeg against ours on the coding's bytes, taken in turn in each of a few
// rounds, each the least of those rounds: its whole process decoding a file
// of them, and its decoding alone, from that and a run on a file of the
// bytes 1 + REPEATS times over (the difference leaves out its start-up,
// probing and set-up). process 0 without ffmpeg.
struct TIMES {
    double ours = 0, process = 0, decoding = 0;
};
constexpr int REPEATS = 12, ROUNDS = 5;

TIMES timesof(const CODING& c, const BYTES& data, int32_t frames)
{
    TIMES t;
    t.ours = benchminns([&] { decodeall(c, data, frames); }, 10);
    if (!ADPCM_havepeer())
        return t;
    std::string dir = (std::filesystem::temp_directory_path() / "adpcmbenchXXXXXX").string();
    if (!mkdtemp(dir.data()))
        return t;
    auto write = [&](const char* name, int times) {
        BYTES codes;
        for (int k = 0; k < times; k++)
            codes.insert(codes.end(), data.begin(), data.end());
        const BYTES file = c.xa ? ADPCM_xasectors(codes, c.channels) : ADPCM_kvag(codes, 22050, c.channels);
        std::ofstream f(dir + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return dir + "/" + name;
    };
    const std::string once = write("once", 1), repeated = write("repeated", 1 + REPEATS);
    const char* demuxer = c.xa ? "psxstr" : "kvag";
    bool ok = true;
    double best = 1e300, bestrepeated = 1e300;
    for (int k = 0; k < ROUNDS; k++) {
        t.ours = std::min(t.ours, benchminns([&] { decodeall(c, data, frames); }, 3));
        best = std::min(best, peercpu(once, demuxer, &ok));
        bestrepeated = std::min(bestrepeated, peercpu(repeated, demuxer, &ok));
    }
    t.process = best;
    t.decoding = (bestrepeated - best) / REPEATS;
    std::filesystem::remove_all(dir);
    if (!ok)
        t.process = t.decoding = 0;
    return t;
}

// Output bytes a second; speed/ffmpeg is ffmpeg's decoding time for the same
// bytes over ours (above 1: faster than ffmpeg), speed/ffmpegprocess the
// same with its whole process.
void BM_adpcmdecode(benchmark::State& state)
{
    const CODING& c = codings[state.range(0)];
    state.SetLabel(c.name);
    const BYTES data = coded(c);
    const int32_t frames = framesof(c, data);
    for (auto _ : state)
        decodeall(c, data, frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * 2 * c.channels);
    const TIMES t = timesof(c, data, frames);
    if (t.process > 0) {
        state.counters["speed/ffmpeg"] = t.decoding / t.ours;
        state.counters["speed/ffmpegprocess"] = t.process / t.ours;
    } else {
        state.SetLabel(std::string(c.name) + " (no ffmpeg)");
    }
}
BENCHMARK(BM_adpcmdecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace kova
