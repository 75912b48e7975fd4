/*
 * Writes sound streams as a row of tagged chunks, and composes the tune that goes on the disc as
 * music. ASF_stream puts the format in a header chunk, cuts the samples into data chunks grouped
 * in counted sections, and closes with the optional loop and end chunks. In DVI the coder's state
 * runs on from chunk to chunk, so the chunks must be encoded in order. writemusic feeds ASF_tune's
 * samples through it and passes the result to the disc writer.
 */
#include "tools/asfwriter.h"

#include <cmath>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/patchwriter.h"
#include "tools/streamwriter.h"

namespace kova {

BYTES ASF_stream(const std::vector<int16_t>& pcm, const ASFSPEC& spec)
{
    if (spec.channels != 1 && spec.channels != 2)
        throw std::invalid_argument("ASF_stream: 1 or 2 channels");
    // PCM may have either channel count, but DVI is mono only, which is why one predictor and one
    // index are enough below.
    if (spec.compression != 0 && (spec.compression != 2 || spec.channels != 1))
        throw std::invalid_argument("ASF_stream: PCM, or DVI in mono");
    if (spec.chunkframes < 1 || spec.sectionchunks < 1)
        throw std::invalid_argument("ASF_stream: empty chunks or sections");
    PATCHSPLIT h;
    h.mode = 2;
    h.rate = spec.rate;
    h.channels = spec.channels;
    h.compression = spec.compression;
    h.priority = 100;
    BYTES out = STRM_chunk("SCHl", PATCH_tagged({h}));
    // The first section starts right after the header chunk, and this is the position that the
    // loop chunk sends the reader back to.
    size_t first = out.size();
    size_t frames = pcm.size() / size_t(spec.channels);
    // Rounded up, so the last chunk may be short: 22050 frames in chunks of 1000 make 23, the last
    // with 50. Empty input makes none, leaving just the header and the closing chunks.
    size_t chunks = (frames + size_t(spec.chunkframes) - 1) / size_t(spec.chunkframes);
    int32_t pred[1] = {0}, index[1] = {0};
    for (size_t c = 0; c < chunks; ++c) {
        if (c % size_t(spec.sectionchunks) == 0) {
            // The last section counts only what is left: 23 chunks in sections of 3 end with a
            // count of 2.
            BYTES n(4);
            putle32(n.data(), uint32_t(std::min<size_t>(size_t(spec.sectionchunks), chunks - c)));
            BYTES b = STRM_chunk("SCCl", n);
            out.insert(out.end(), b.begin(), b.end());
        }
        size_t from = c * size_t(spec.chunkframes);
        size_t n = std::min<size_t>(size_t(spec.chunkframes), frames - from);
        BYTES data(4);
        putle32(data.data(), uint32_t(n));
        if (spec.compression == 0) {
            BYTES s = SYNTH_bytes(std::vector<int16_t>(pcm.begin() + ptrdiff_t(from * size_t(spec.channels)),
                                                       pcm.begin() + ptrdiff_t((from + n) * size_t(spec.channels))));
            data.insert(data.end(), s.begin(), s.end());
        } else {
            // The state is written before SYNTH_dvi moves it on, so a decoder can start at this
            // chunk's first code. With the frame count ahead of them, these 8 bytes put the codes
            // at byte 12 of the chunk's data.
            BYTES head(8, 0);
            putle16(&head[0], uint16_t(pred[0]));
            putle16(&head[2], uint16_t(index[0]));
            data.insert(data.end(), head.begin(), head.end());
            std::vector<int16_t> one[1];
            one[0].assign(pcm.begin() + ptrdiff_t(from), pcm.begin() + ptrdiff_t(from + n));
            BYTES d = SYNTH_dvi(one[0], &pred[0], &index[0]);
            data.insert(data.end(), d.begin(), d.end());
        }
        BYTES b = STRM_chunk("SCDl", data);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (spec.loop) {
        BYTES p(4);
        putle32(p.data(), uint32_t(first));
        BYTES b = STRM_chunk("SCLl", p);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (spec.end) {
        BYTES b = STRM_chunk("SCEl", {});
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::vector<int16_t> ASF_tune(int32_t rate, int32_t seconds)
{
    // A march in C: eight notes a bar, a bass note under each pair.
    static const int melody[] = {0, 4, 7, 12, 11, 7, 9, 5, 4, 7, 12, 16, 14, 11, 7, 2};
    size_t frames = size_t(rate) * size_t(seconds);
    std::vector<int16_t> s(frames);
    // A note lasts a quarter of a second, 5512 frames at 22050 Hz. The rate must be at least 4, or
    // the divisions by note fail.
    size_t note = size_t(rate) / 4;
    for (size_t i = 0; i < frames; ++i) {
        size_t n = i / note;
        double t = double(i % note) / rate;
        // Four bars a phrase, the phrases moving through C, F, G and A minor.
        static const int keys[] = {0, 5, 7, -3};
        // The key changes every 64 notes, about 16 seconds, so a tune of 64 seconds goes through
        // all four.
        int key = keys[(n / 64) % 4];
        double hz = 261.63 * std::pow(2.0, (melody[n % 16] + key) / 12.0);
        // Rounding n down to even holds the bass for two notes: notes 6 and 7 both take melody[6],
        // two octaves below the tune.
        double bass = 65.41 * std::pow(2.0, (melody[(n / 2 * 2) % 16] + key) / 12.0);
        double env = std::exp(-t * 5);
        // The melody restarts and fades with each note, while the bass takes its phase from the
        // whole tune's time. The peak is at most 7000 + 4000 = 11000, well inside 16 bits.
        double v = 7000 * env * std::sin(2 * M_PI * hz * t) + 4000 * std::sin(2 * M_PI * bass * double(i) / rate);
        s[i] = int16_t(std::lround(v));
    }
    return s;
}

void writemusic(const DISCWRITE& write)
{
    ASFSPEC spec;
    spec.compression = 2;
    // With the default chunks of 2205 frames this gives 640 data chunks in 80 sections, closed by
    // an end chunk and no loop.
    write("AUDIO\\STRM\\GAME1.ASF", ASF_stream(ASF_tune(22050, 64), spec));
}

} // namespace kova
