// Decoding speed of the ADPCM unpackers against the stock decoders (ffmpeg's
// library) on the same coded bytes, in the same process: DVI as the IMA ADPCM
// of a "KVAG" file, XA as the sound groups of CD-ROM XA sectors. Each
// iteration decodes with ours and then with the reference, so each
// repetition times both afresh under the same load; the reference is fed the
// packets its demuxer would give it, made once, so the time is its decoding
// alone (running the ffmpeg program instead, a tenth of a second of start-up
// in each run buried its decoding in noise).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef KOVA_BENCH_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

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
// shared unpack buffer; with `keep`, the samples decoded.
void decodeall(const CODING& c, const BYTES& data, int32_t frames, std::vector<int16_t>* keep = nullptr)
{
    alignas(8) static uint8_t buffer[UNPACK_BUFFERBYTES];
    UNPACKFN fn = c.xa ? (c.channels == 2 ? unpacksxa : unpackmxa) : (c.channels == 2 ? unpacksdvi : unpackmdvi);
    UNPACKSTATE s;
    unpacksetstate(&s, data.data(), frames, 0, 0, nullptr, 2 * c.channels);
    const uint8_t* out = nullptr;
    for (int32_t got = 0; got < frames; got += 512) {
        fn(&s, 512, buffer, &out);
        benchmark::DoNotOptimize(out);
        if (keep) {
            const auto* samples = reinterpret_cast<const int16_t*>(out);
            keep->insert(keep->end(), samples, samples + std::min(512, frames - got) * c.channels);
        }
    }
}

#ifdef KOVA_BENCH_AVCODEC
// The stock decoder with the packets of the coding's bytes: for DVI, what
// the KVAG demuxer reads (1,024 bytes a channel); for XA, the 2,304 bytes of
// sound groups of each sector.
struct REFERENCE {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    std::vector<AVPacket*> packets;

    REFERENCE(const CODING& c, const BYTES& data)
    {
        const AVCodec* codec = avcodec_find_decoder(c.xa ? AV_CODEC_ID_ADPCM_XA : AV_CODEC_ID_ADPCM_IMA_SSI);
        if (!codec || !(context = avcodec_alloc_context3(codec)) || !(frame = av_frame_alloc()))
            return;
        av_channel_layout_default(&context->ch_layout, c.channels);
        context->sample_rate = c.xa ? 37800 : 22050;
        if (avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            return;
        }
        auto add = [&](const uint8_t* bytes, size_t n) {
            AVPacket* p = av_packet_alloc();
            if (p && av_new_packet(p, int(n)) == 0) {
                std::copy(bytes, bytes + n, p->data);
                packets.push_back(p);
            } else {
                av_packet_free(&p);
            }
        };
        if (c.xa) {
            const BYTES sectors = ADPCM_xasectors(data, c.channels);
            for (size_t at = 0; at + 2352 <= sectors.size(); at += 2352)
                add(&sectors[at + 24], 2304);
        } else {
            const size_t step = size_t(1024) * size_t(c.channels);
            for (size_t at = 0; at < data.size(); at += step)
                add(&data[at], std::min(step, data.size() - at));
        }
    }
    ~REFERENCE()
    {
        for (AVPacket*& p : packets)
            av_packet_free(&p);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    bool ready() const { return context && !packets.empty(); }

    // Every packet through the decoder from a fresh state; with `keep`,
    // the samples interleaved. False if the decoder refuses any.
    bool decode(std::vector<int16_t>* keep = nullptr)
    {
        avcodec_flush_buffers(context);
        bool ok = true;
        for (AVPacket* p : packets) {
            ok = avcodec_send_packet(context, p) == 0 && ok;
            while (avcodec_receive_frame(context, frame) == 0) {
                benchmark::DoNotOptimize(frame->data[0]);
                if (keep)
                    keepframe(keep);
            }
        }
        return ok;
    }

    void keepframe(std::vector<int16_t>* keep) const
    {
        const int channels = context->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
        for (int i = 0; i < frame->nb_samples; i++)
            for (int ch = 0; ch < channels; ch++)
                keep->push_back(planar ? reinterpret_cast<const int16_t*>(frame->extended_data[ch])[i]
                                       : reinterpret_cast<const int16_t*>(frame->data[0])[i * channels + ch]);
    }
};
#endif

// Output bytes a second (ours); speed/ffmpeg is the stock decoder's time for
// the same bytes over ours (above 1: faster than it), the median of the
// iterations'. The reference must decode the bytes to the same samples as
// ours, or it is not reported.
void BM_adpcmdecode(benchmark::State& state)
{
    const CODING& c = codings[state.range(0)];
    const BYTES data = coded(c);
    const int32_t frames = framesof(c, data);
    auto ours = [&] { decodeall(c, data, frames); };
#ifdef KOVA_BENCH_AVCODEC
    REFERENCE reference(c, data);
    std::vector<int16_t> mine, theirs;
    decodeall(c, data, frames, &mine);
    const bool same = reference.ready() && reference.decode(&theirs) && theirs == mine;
    if (same) {
        auto t = benchpaired(state, ours, [&] { reference.decode(); });
        state.counters["speed/ffmpeg"] = t[0];
        state.SetLabel(c.name);
    } else {
        benchpaired(state, ours);
        state.SetLabel(std::string(c.name) + (reference.ready() ? " (ffmpeg decodes otherwise)" : " (no decoder)"));
    }
#else
    benchpaired(state, ours);
    state.SetLabel(std::string(c.name) + " (built without ffmpeg's library)");
#endif
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * 2 * c.channels);
}
BENCHMARK(BM_adpcmdecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Apply(benchspread);

} // namespace

} // namespace kova
