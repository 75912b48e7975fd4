/*
 * Builds instrument patches in two binary layouts from the same list of splits, and makes 16-bit
 * sample data to go with them. The tagged layout is a run of big-endian tags, the old one a head
 * with fixed little-endian records; both put envelopes and volume maps behind the main part and
 * reach them by relative offsets. The samples are made as a tone or noise, can be faded in place,
 * and are then turned into plain bytes or 4-bit codes. Nothing here joins samples to a patch: a
 * split just carries the offset its caller chose.
 */
#include "tools/patchwriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "lib/sys/bytes.h"

namespace kova {

namespace {

// Writes the tag, the value's byte count, then the value with its highest byte first: tag 132 with
// 22050 in 2 bytes gives 132, 2, 0x56, 0x22. Higher bits that do not fit are dropped, so -1 in one
// byte becomes 0xFF.
void tag(BYTES& out, int t, uint32_t value, int bytes)
{
    out.push_back(uint8_t(t));
    out.push_back(uint8_t(bytes));
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A table placed after the tag list, its offset written from its slot.
struct PENDING {
    size_t offsetat; // the offset tag's 4 value bytes
    size_t slotat; // the slot's 4 value bytes
    BYTES table;
};

// Eight bytes a point, both halves little-endian, even inside the tagged layout whose tag values
// are big-endian.
BYTES envelopebytes(const std::vector<std::pair<int32_t, int32_t>>& env)
{
    BYTES b(env.size() * 8);
    for (size_t i = 0; i < env.size(); ++i) {
        putle32(&b[i * 8], uint32_t(env[i].first));
        putle32(&b[i * 8 + 4], uint32_t(env[i].second));
    }
    return b;
}

// An empty volume map is allowed and means that no map is written. The envelope limit comes from
// the point count, which both layouts store in a single byte.
void checksplit(const PATCHSPLIT& s)
{
    if (!s.volmap.empty() && s.volmap.size() != 128)
        throw std::invalid_argument("PATCH: a volume map has 128 entries");
    if (s.envelope.size() > 255)
        throw std::invalid_argument("PATCH: at most 255 envelope points");
}

} // namespace

BYTES PATCH_tagged(const std::vector<PATCHSPLIT>& splits)
{
    if (splits.empty())
        throw std::invalid_argument("PATCH_tagged: no split");
    BYTES out = {'P', 'T', 0, 0};
    std::vector<PENDING> pending;
    // Writes both tags with zero values and notes where those values sit, as the table's place is
    // unknown until the tag list ends. Positions are kept as indexes because out may move in
    // memory as it grows.
    auto table = [&](int offsettag, int slottag, BYTES bytes) {
        tag(out, offsettag, 0, 4);
        size_t off = out.size() - 4;
        tag(out, slottag, 0, 4);
        pending.push_back({off, out.size() - 4, std::move(bytes)});
    };
    for (size_t i = 0; i < splits.size(); ++i) {
        const PATCHSPLIT& s = splits[i];
        checksplit(s);
        tag(out, 0, uint32_t(s.mode), 1);
        tag(out, 1, uint32_t(s.vellow), 1);
        tag(out, 2, uint32_t(s.velhigh), 1);
        tag(out, 3, uint32_t(s.keylow), 1);
        tag(out, 4, uint32_t(s.keyhigh), 1);
        tag(out, 5, s.mask, 4);
        tag(out, 6, uint32_t(s.priority), 1);
        tag(out, 7, uint32_t(s.rootkey), 1);
        tag(out, 10, uint32_t(s.bendrange), 1);
        tag(out, 11, uint32_t(s.voices), 1);
        tag(out, 12, uint32_t(s.pan), 1);
        tag(out, 13, uint32_t(s.panrange), 1);
        tag(out, 14, uint32_t(s.volume), 1);
        tag(out, 15, uint32_t(s.volumerange), 1);
        tag(out, 16, uint32_t(s.detune), 4);
        tag(out, 17, uint32_t(s.detunerange), 4);
        if (!s.volmap.empty())
            table(18, 20, s.volmap);
        if (!s.envelope.empty()) {
            tag(out, 9, uint32_t(s.envelope.size()), 1);
            table(25, 26, envelopebytes(s.envelope));
        }
        // 253 stands alone, without a length byte, and parts the split's settings from the
        // sample's fields. The 254 and 255 below are bare in the same way.
        out.push_back(253);
        tag(out, 129, uint32_t(s.bits), 1);
        tag(out, 130, uint32_t(s.channels), 1);
        tag(out, 131, uint32_t(s.compression), 1);
        if (s.writerate)
            tag(out, 132, uint32_t(s.rate), 2);
        tag(out, 133, uint32_t(s.length), 4);
        tag(out, 134, uint32_t(s.loopstart), 4);
        tag(out, 135, uint32_t(s.loopend), 4);
        tag(out, 136, s.offset, 4);
        tag(out, 138, 0, 4);
        // 254 says another split follows and 255 ends the list, so three splits end in 254, 254
        // and 255.
        out.push_back(i + 1 < splits.size() ? 254 : 255);
    }
    // Offsets count from the slot's value bytes, not from the offset tag: a table at 200 whose
    // slot value is at 150 gets 50.
    for (PENDING& p : pending) {
        size_t at = out.size();
        out.insert(out.end(), p.table.begin(), p.table.end());
        putbe32(&out[p.offsetat], uint32_t(at - p.slotat));
    }
    return out;
}

// Lays out 16 bytes of head, 68 for each split, then the tables. Two splits have records at 16 and
// 84, and the first table at 152. The count is a single byte, hence the limit of 255, and the mode
// is taken from the first split alone.
BYTES PATCH_old(const std::vector<PATCHSPLIT>& splits)
{
    if (splits.empty() || splits.size() > 255)
        throw std::invalid_argument("PATCH_old: 1-255 splits");
    const PATCHSPLIT& first = splits[0];
    BYTES out(16 + 68 * splits.size(), 0);
    out[0] = 'P';
    out[1] = 'A';
    out[2] = 'T';
    out[3] = 'l';
    out[6] = uint8_t(first.mode);
    out[7] = uint8_t(splits.size());
    out[10] = 64;
    out[11] = 127;
    putle32(&out[12], 4);
    // The offset counts from the field that holds it. With one split, the envelope field is at 52
    // and its table at 84, so 32 is stored. The field is written after the insert, by index, since
    // the insert may move the buffer.
    auto place = [&](size_t field, const BYTES& b) {
        size_t at = out.size();
        out.insert(out.end(), b.begin(), b.end());
        putle32(&out[field], uint32_t(at - field));
    };
    for (size_t i = 0; i < splits.size(); ++i) {
        const PATCHSPLIT& s = splits[i];
        checksplit(s);
        size_t p = 16 + 68 * i;
        out[p + 0] = uint8_t(s.vellow);
        out[p + 1] = uint8_t(s.velhigh);
        out[p + 2] = uint8_t(s.keylow);
        out[p + 3] = uint8_t(s.keyhigh);
        putle32(&out[p + 4], s.mask);
        out[p + 8] = uint8_t(s.priority);
        out[p + 9] = uint8_t(s.rootkey);
        std::vector<std::pair<int32_t, int32_t>> env = s.envelope;
        // This layout gets at least one envelope point, where the tagged one leaves an empty
        // envelope out.
        if (env.empty())
            env = {{-1, 127}};
        out[p + 10] = uint8_t(env.size());
        out[p + 12] = 64;
        out[p + 13] = uint8_t(s.bendrange);
        out[p + 15] = uint8_t(s.voices);
        out[p + 16] = uint8_t(s.pan);
        out[p + 17] = uint8_t(s.panrange);
        out[p + 18] = uint8_t(s.volume);
        out[p + 19] = uint8_t(s.volumerange);
        putle16(&out[p + 20], uint32_t(s.detune));
        putle16(&out[p + 22], uint32_t(s.detunerange));
        // The sample's part fills the last 28 bytes of the 68-byte record. Its rate is written
        // whatever writerate says.
        size_t t = p + 40;
        out[t + 0] = 'T';
        out[t + 1] = 'M';
        out[t + 2] = 'p';
        out[t + 3] = 'l';
        out[t + 5] = uint8_t(s.bits);
        out[t + 6] = uint8_t(s.channels);
        out[t + 7] = uint8_t(s.compression);
        putle16(&out[t + 10], uint32_t(s.rate));
        putle32(&out[t + 12], uint32_t(s.length));
        putle32(&out[t + 16], uint32_t(s.loopstart));
        putle32(&out[t + 20], uint32_t(s.loopend));
        putle32(&out[t + 24], s.offset);
        place(p + 36, envelopebytes(env));
        if (!s.volmap.empty())
            place(p + 24, s.volmap);
    }
    return out;
}

// A negative frame count gives no samples. The amplitude must stay within 32767, as the cast does
// not clamp. At 441 Hz and a rate of 44100, one cycle takes 100 frames and peaks at frame 25.
std::vector<int16_t> SYNTH_tone(double hz, int32_t rate, int32_t frames, double amplitude)
{
    std::vector<int16_t> s(size_t(std::max(frames, 0)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
    return s;
}

std::vector<int16_t> SYNTH_noise(uint32_t seed, int32_t frames, double amplitude)
{
    std::vector<int16_t> s(size_t(std::max(frames, 0)));
    // The + 1 gives seed 0 a nonzero state; the xorshift below would stay at zero for good if it
    // started there.
    uint32_t x = seed * 2654435761u + 1;
    double low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        double white = double(int32_t(x)) / 2147483648.0;
        // A gentle low-pass: a crowd's roar rather than hiss.
        low += (white - low) * 0.25;
        // The gain of 2.5 makes up for level lost in the low-pass, and the clamp keeps the result
        // within the amplitude.
        s[i] = int16_t(std::lround(std::clamp(low * 2.5, -1.0, 1.0) * amplitude));
    }
    return s;
}

void SYNTH_fade(std::vector<int16_t>& pcm, int32_t frames)
{
    // At most half the samples, so the fade-in and fade-out do not overlap. With n = 4 the gains
    // are 0, 0.25, 0.5 and 0.75 from either end; with n at 0 or below the loop, and so the
    // division, is skipped.
    int32_t n = std::min<int32_t>(frames, int32_t(pcm.size() / 2));
    for (int32_t i = 0; i < n; ++i) {
        double g = double(i) / n;
        pcm[size_t(i)] = int16_t(std::lround(pcm[size_t(i)] * g));
        pcm[pcm.size() - 1 - size_t(i)] = int16_t(std::lround(pcm[pcm.size() - 1 - size_t(i)] * g));
    }
}

BYTES SYNTH_bytes(const std::vector<int16_t>& pcm)
{
    BYTES b(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        putle16(&b[i * 2], uint16_t(pcm[i]));
    return b;
}

// IMA/DVI ADPCM, two samples to a byte with the first in the high half. The predictor and step
// index are read at the start and written back at the end, so a longer sound can be coded in
// pieces; pieces before the last need an even length, or a padding code lands between them. The
// index must come in as 0 to 88.
BYTES SYNTH_dvi(const std::vector<int16_t>& pcm, int32_t* predictor, int32_t* index)
{
    static const int steps[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    BYTES out((pcm.size() + 1) / 2);
    int pred = *predictor, idx = *index;
    for (size_t i = 0; i < pcm.size(); ++i) {
        int step = steps[idx];
        int diff = pcm[i] - pred;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        // Bits 4, 2 and 1 stand for a step, a half and a quarter, taken greedily. From predictor 0
        // and index 0 (step 7), sample 10 leaves 3, then 0, giving code 6.
        if (diff >= step) {
            code |= 4;
            diff -= step;
        }
        if (diff >= step / 2) {
            code |= 2;
            diff -= step / 2;
        }
        if (diff >= step / 4)
            code |= 1;
        // Rebuilds the difference as a decoder will, from the code and not the true sample, so
        // rounding errors do not pile up. Code 6 at step 7 gives 0 + 7 + 3 = 10.
        int d = step / 8;
        if (code & 4)
            d += step;
        if (code & 2)
            d += step / 2;
        if (code & 1)
            d += step / 4;
        pred = std::clamp(pred + ((code & 8) ? -d : d), -32768, 32767);
        // Small codes shrink the step and large ones widen it: code 6 moves index 0 to 6, where
        // the step is 13. The clamp keeps the index inside the table.
        idx = std::clamp(idx + adjust[code & 7], 0, 88);
        out[i / 2] |= uint8_t((i & 1) ? code : code << 4);
    }
    *predictor = pred;
    *index = idx;
    return out;
}

} // namespace kova
