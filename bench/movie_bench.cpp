// Movies: decoded TGV frames per second at the movie size (they play at 15 a
// second), and the background stream's throughput from a file and from the
// CD-ROM drive.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "bench/benchmachine.h"
#include "lib/sys/cdrom.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/tgv.h"
#include "platform/cdrom.h"
#include "platform/dosfile.h"
#include "tools/streamwriter.h"
#include "tools/tgvwriter.h"

namespace kova {

namespace {

std::vector<STRMCHUNK> parsed(const BYTES& movie) { return STRM_parse(movie); }

void decodeall(benchmark::State& state, const std::vector<BYTES>& chunks)
{
    benchmachine();
    TGVSTATE* d = tgvopen();
    int64_t frames = 0;
    for (auto _ : state) {
        for (const BYTES& c : chunks) {
            benchmark::DoNotOptimize(tgvdecode(d, c.data()));
            ++frames;
        }
    }
    tgvclose(d);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["x realtime"] = benchmark::Counter(double(frames) / 15.0, benchmark::Counter::kIsRate);
}

std::vector<BYTES> chunksof(const BYTES& movie)
{
    std::vector<BYTES> v;
    for (const STRMCHUNK& c : parsed(movie))
        v.push_back(STRM_chunk(c.tag, c.data));
    return v;
}

// The logo movie: 320 x 240, mostly motion vectors and few-colour blocks.
void BM_tgvdecode_logo(benchmark::State& state)
{
    static const std::vector<BYTES> chunks = chunksof(TGV_logomovie());
    decodeall(state, chunks);
}
BENCHMARK(BM_tgvdecode_logo);

// The worst case at the movie size: every block a fresh 16-pixel block.
void BM_tgvdecode_noise(benchmark::State& state)
{
    static const std::vector<BYTES> chunks = [] {
        std::mt19937 rng(5);
        std::vector<BYTES> pictures;
        for (int f = 0; f < 8; ++f) {
            BYTES p(size_t(TGV_LOGOWIDTH) * TGV_LOGOHEIGHT);
            for (uint8_t& b : p)
                b = uint8_t(rng());
            pictures.push_back(p);
        }
        return chunksof(TGV_movie(TGV_LOGOWIDTH, TGV_LOGOHEIGHT, BYTES(768), pictures, false));
    }();
    decodeall(state, chunks);
}
BENCHMARK(BM_tgvdecode_noise);

// A 4 MB stream of 8 KB chunks through the movie player's ring (1,000,000
// bytes, 8,192-byte reads), unpaced: from a DOS file (0) and from the
// CD-ROM drive (1).
void BM_streamthroughput(benchmark::State& state)
{
    namespace fs = std::filesystem;
    benchmachine();
    fs::path root = fs::temp_directory_path() / ("kova_streambench_" + std::to_string(::getpid()));
    fs::create_directories(root);
    {
        std::vector<STRMCHUNK> chunks;
        for (int i = 0; i < 512; ++i)
            chunks.push_back({"DATA", BYTES(8192 - 8, uint8_t(i))});
        BYTES file = STRM_file(chunks);
        std::ofstream(root / "S.DAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    dos_reset();
    cdrom_reset();
    cdrom_setdisc(3, root.c_str());
    cdspeed = 0;
    seekticks = 0;
    // The same directory as drive E: is read through DOS.
    dos_mapdrive(4, root.c_str());
    const char* name = state.range(0) ? "D:\\S.DAT" : "E:\\S.DAT";
    STREAM* s = initstream(1000000, 8192, 0);
    int64_t bytes = 0;
    for (auto _ : state) {
        startstream(s, name);
        void* c = nullptr;
        while (!isendofstream(s, c)) {
            streamreader();
            c = getstreamchunk(s);
            if (streamchunkcode(c) > 0) {
                bytes += 8192;
                releasestreamchunk(c);
            }
        }
    }
    delstream(s);
    closecdrom();
    cdrom_reset();
    dos_reset();
    defaultstreamspeed();
    fs::remove_all(root);
    state.SetBytesProcessed(bytes);
    state.SetLabel(state.range(0) ? "CD-ROM" : "DOS file");
}
BENCHMARK(BM_streamthroughput)->Arg(0)->Arg(1);

} // namespace

} // namespace kova
