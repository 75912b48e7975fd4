/*
 * Turns a voice's stored sound, plain PCM or DVI or XA ADPCM, into n frames at a time, with
 * one-shot, looping and streamed forms of each. A set-state call must come first; after that, each
 * unpack call carries on from the position and decoder history kept in UNPACKSTATE. PCM hands back
 * a pointer into the source where the slice lies in one piece and otherwise copies into the
 * caller's buffer, while ADPCM is decoded into that buffer. The thin named routines near the end
 * only fix the kind and pass on to the shared bodies. One-shot and streamed calls give -1 once
 * nothing is left.
 */
#include "alib/mix/sndunpack.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/sys/bytes.h"

namespace kova {

// Copied into each state as it is set up, so a change here reaches only the states set up
// afterwards.
STREAMCHUNKFN iSNDmixstreamcallback = nullptr;
void* iSNDmixstreamcontext = nullptr;

namespace {

constexpr std::array<int32_t, 89> dvisteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Picked by the low three bits of a code: small differences shrink the step by one place, large
// ones widen it by up to eight.
constexpr std::array<int32_t, 8> dviindexadjust = {-1, -1, -1, -1, 2, 4, 6, 8};

// The difference of each code at each step index.
constexpr auto dvidiffs = [] {
    std::array<std::array<int32_t, 16>, 89> t{};
    for (int i = 0; i < 89; i++)
        for (int c = 0; c < 16; c++) {
            // Each part is cut to a whole number by itself. Step 7 with code 7 gives 0 + 7 + 3 + 1
            // = 11, and code 15 gives -11. The largest, at step 32767, is 61436, too wide for 16
            // bits.
            int32_t step = dvisteps[size_t(i)];
            int32_t d = step / 8;
            if (c & 4)
                d += step;
            if (c & 2)
                d += step / 2;
            if (c & 1)
                d += step / 4;
            t[size_t(i)][size_t(c)] = (c & 8) ? -d : d;
        }
    return t;
}();

// Decodes one code and moves the channel's state on. From predictor 0 and index 0, code 7 gives 11
// and leaves the index at 8.
inline int16_t dvinibble(int code, int32_t* predictor, int32_t* index)
{
    // The difference is read at the old index; the index moves only afterwards, ready for the next
    // code.
    int32_t p = *predictor + dvidiffs[size_t(*index)][size_t(code)];
    p = std::clamp(p, -32768, 32767);
    *predictor = p;
    *index = std::clamp(*index + dviindexadjust[size_t(code & 7)], 0, 88);
    return int16_t(p);
}

// Coefficients in 1/256: 240 weighs the previous sample by 0.9375.
constexpr std::array<int32_t, 4> xaf1 = {0, 240, 460, 392};
constexpr std::array<int32_t, 4> xaf2 = {0, 0, -208, -220};

// A channel's coding in one block: the filter's coefficients and the scale
// of a sample (shift left by 20 - shift).
struct XACODING {
    int32_t f1, f2, scale;
};

inline XACODING xacoding(int filter, int shift)
{
    // Shifts 13 to 15 count as 12, so the scale runs from 1 << 20 down to 1 << 8. At shift 0 one
    // unit of a nibble is worth 4096 in the output, at shift 12 it is worth 1.
    return {xaf1[size_t(filter & 3)], xaf2[size_t(filter & 3)], int32_t(1) << (20 - std::clamp(shift, 0, 12))};
}

// t = sample x scale + f1 x previous + f2 x the one before, in 1/256;
// rounding up from a low byte of 128 and then shifting right by 8 is adding
// 128 first. Everything but the previous sample is summed before it comes,
// so that each sample waits on the last one for a multiply, an add, a shift
// and the clamp only.
inline int16_t xasample(int32_t v, const XACODING& c, int32_t& prev1, int32_t& prev2)
{
    // With v = 3, scale 4096, f1 = 240, f2 = 0 and a previous sample of 100: (12288 + 128 + 24000)
    // >> 8 = 142. Even at the extremes of each term the sum fits in 32 bits.
    int32_t o = (v * c.scale + c.f2 * prev2 + 128 + c.f1 * prev1) >> 8;
    o = std::clamp(o, -32768, 32767);
    // The history keeps the clamped output, and prev2 must take the old prev1 before that is
    // overwritten.
    prev2 = prev1;
    prev1 = o;
    return int16_t(o);
}

// The signed samples of a byte's high and low nibble.
inline int32_t highnibble(uint8_t b) { return int8_t(b) >> 4; }
// Moving the nibble to the top puts its high bit in the sign place, and the shift back extends it:
// 0x0F becomes -1, 0x08 becomes -8.
inline int32_t lownibble(uint8_t b) { return int8_t(b << 4) >> 4; }

int16_t* buf16(uint8_t* buffer) { return reinterpret_cast<int16_t*>(buffer); }

// Plain PCM.
int32_t pcmoneshot(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out)
{
    // A slice that runs out part way still gives 0; the end is told on the call after it.
    if (!s->data || s->position >= s->length)
        return -1;
    int32_t fb = s->framebytes;
    if (s->position + n <= s->length) {
        *out = s->data + size_t(s->position) * fb;
    } else {
        // With 100 frames, position 96 and n = 10, 4 frames are copied and 6 zeroed.
        int32_t k = s->length - s->position;
        std::memcpy(buffer, s->data + size_t(s->position) * fb, size_t(k) * fb);
        std::memset(buffer + size_t(k) * fb, 0, size_t(n - k) * fb);
        *out = buffer;
    }
    // Moves on by the full n, past the length if padded, which is what makes the next call give
    // -1.
    s->position += n;
    return 0;
}

int32_t pcmloop(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out)
{
    int32_t fb = s->framebytes;
    // Strictly less: a slice that ends right on the loop end goes through the copy below, where
    // the position is wrapped.
    if (s->position + n < s->loopend) {
        *out = s->data + size_t(s->position) * fb;
        s->position += n;
        return 0;
    }
    int32_t k = 0;
    // A loop shorter than the slice is repeated as often as needed. With a loop of 10 to 14,
    // position 12 and n = 10, the copies are 2, 4 and 4 frames.
    while (k < n) {
        if (s->position >= s->loopend)
            s->position = s->loopstart;
        int32_t m = std::min(n - k, s->loopend - s->position);
        std::memcpy(buffer + size_t(k) * fb, s->data + size_t(s->position) * fb, size_t(m) * fb);
        k += m;
        s->position += m;
    }
    // Wrapping here as well leaves the position inside the loop between calls, so the next slice
    // can again be given straight from the source.
    if (s->position >= s->loopend)
        s->position = s->loopstart;
    *out = buffer;
    return 0;
}

int32_t pcmstream(UNPACKSTATE* s, int32_t n, uint8_t* buffer, const uint8_t** out)
{
    // Null data marks a stream that has ended.
    if (!s->data)
        return -1;
    int32_t fb = s->framebytes;
    if (s->position + n <= s->length) {
        *out = s->data + size_t(s->position) * fb;
        s->position += n;
        return 0;
    }
    int32_t k = 0;
    while (k < n) {
        if (s->position >= s->length) {
            int32_t frames = 0;
            // The next chunk is asked for only when the current one is used up and frames are
            // still wanted, so a chunk that ends with the slice causes no request until the next
            // call.
            const uint8_t* next = s->stream ? s->stream(s->streamcontext, &frames) : nullptr;
            if (!next) {
                // The slice is filled out with zeros and still counts as good; clearing data makes
                // the next call give -1.
                std::memset(buffer + size_t(k) * fb, 0, size_t(n - k) * fb);
                s->data = nullptr;
                break;
            }
            s->data = next;
            s->length = std::max(frames, 0);
            s->position = 0;
            // Tests the new chunk's length first, so an empty chunk leads straight to another
            // request.
            continue;
        }
        int32_t m = std::min(n - k, s->length - s->position);
        std::memcpy(buffer + size_t(k) * fb, s->data + size_t(s->position) * fb, size_t(m) * fb);
        k += m;
        s->position += m;
    }
    *out = buffer;
    return 0;
}

// ADPCM kinds: decode k frames at the position into o.
enum ADPCMKIND { MDVI, SDVI, MXA, SXA };

int channelsof(ADPCMKIND kind) { return (kind == SDVI || kind == SXA) ? 2 : 1; }

// Keeps both channels' history for DVI and XA alike, so one pair of routines serves all kinds. The
// position is not kept: a wrap sets it from the loop start.
void recordstate(UNPACKSTATE* s)
{
    std::memcpy(s->savedpredictor, s->predictor, sizeof s->predictor);
    std::memcpy(s->savedstepindex, s->stepindex, sizeof s->stepindex);
    std::memcpy(s->savedprev1, s->prev1, sizeof s->prev1);
    std::memcpy(s->savedprev2, s->prev2, sizeof s->prev2);
    s->recorded = 1;
}

void restorestate(UNPACKSTATE* s)
{
    std::memcpy(s->predictor, s->savedpredictor, sizeof s->predictor);
    std::memcpy(s->stepindex, s->savedstepindex, sizeof s->stepindex);
    std::memcpy(s->prev1, s->savedprev1, sizeof s->prev1);
    std::memcpy(s->prev2, s->savedprev2, sizeof s->prev2);
}

// One XA block at decodepos into the held frames.
void xablock(UNPACKSTATE* s, ADPCMKIND kind, bool looping)
{
    // Must be tested before decoding moves decodepos and the history on. A loop start of 100 lies
    // in the block at 100 / 28 * 28 = 84.
    if (looping && !s->recorded && s->decodepos == s->loopstart / 28 * 28)
        recordstate(s); // the history in front of the block that holds the loop start
    int16_t* o = s->held;
    if (kind == MXA)
        decodexam(28, &s->decodepos, s->prev1, s->prev2, s->data, &o);
    else
        decodexas(28, &s->decodepos, s->prev1, s->prev2, s->data, &o);
    s->heldfirst = 0;
    s->nheld = 28;
}

// Moves o past what it writes, which callers rely on to pad or carry on. DVI can stop at any
// frame, so position alone drives it. XA decodes blocks of 28, so decodepos runs ahead of position
// by the nheld frames still waiting in held.
void adpcmdecode(UNPACKSTATE* s, ADPCMKIND kind, int32_t k, int16_t*& o, bool looping)
{
    switch (kind) {
    case MDVI:
        decodedvim(k, &s->position, s->predictor, s->stepindex, s->data, &o);
        return;
    case SDVI:
        decodedvis(k, &s->position, s->predictor, s->stepindex, s->data, &o);
        return;
    default: {
        int c = channelsof(kind);
        while (k > 0) {
            // Held frames must go out first to keep the order, and looping voices take the
            // block-by-block way so that xablock can record the history. For k = 30 with nothing
            // held, 28 frames are written directly, then a block is held and 2 of its frames are
            // used.
            if (s->nheld == 0 && k >= 28 && !looping) {
                // Whole blocks straight into the output.
                int32_t m = k / 28 * 28;
                if (kind == MXA)
                    decodexam(m, &s->decodepos, s->prev1, s->prev2, s->data, &o);
                else
                    decodexas(m, &s->decodepos, s->prev1, s->prev2, s->data, &o);
                s->position += m;
                k -= m;
                continue;
            }
            if (s->nheld == 0)
                xablock(s, kind, looping);
            int32_t m = std::min(k, s->nheld);
            std::memcpy(o, s->held + s->heldfirst * c, size_t(m) * c * 2);
            o += m * c;
            s->heldfirst += m;
            s->nheld -= m;
            s->position += m;
            k -= m;
        }
    }
    }
}

int32_t adpcmoneshot(UNPACKSTATE* s, ADPCMKIND kind, int32_t n, uint8_t* buffer, const uint8_t** out)
{
    if (!s->data || s->position >= s->length)
        return -1;
    int c = channelsof(kind);
    int16_t* o = buf16(buffer);
    int32_t k = std::min(n, s->length - s->position);
    adpcmdecode(s, kind, k, o, false);
    // o now stands just after the k decoded frames, so this zeroes the rest of the slice.
    std::memset(o, 0, size_t(n - k) * c * 2);
    // The decoder has already moved the position by k; this makes it n in all, so a padded slice
    // ends the voice.
    s->position += n - k;
    *out = buffer;
    return 0;
}

// Looping: the state is recorded on reaching the loop start and restored at
// each wrap. Gives true when the loop start has been recorded.
void adpcmloop(UNPACKSTATE* s, ADPCMKIND kind, int32_t n, uint8_t* buffer, const uint8_t** out)
{
    int16_t* o = buf16(buffer);
    bool xa = kind == MXA || kind == SXA;
    int32_t k = 0;
    while (k < n) {
        // For DVI the recorded history belongs to the loop start itself. For XA it belongs to the
        // front of the block around it, so that block is decoded again and its first frames are
        // passed over.
        if (s->position >= s->loopend) {
            restorestate(s);
            s->position = s->loopstart;
            if (xa) {
                s->decodepos = s->loopstart / 28 * 28;
                xablock(s, kind, true);
                // xablock has moved decodepos on by 28, hence the subtraction. For a loop start of
                // 100, decodepos goes from 84 to 112, 16 frames are skipped and 12 stay held.
                s->heldfirst = s->loopstart - (s->decodepos - 28);
                s->nheld = 28 - s->heldfirst;
            }
        }
        // DVI history is right for the loop only at this exact frame; the cut to m below makes a
        // step stop there.
        if (!xa && !s->recorded && s->position == s->loopstart)
            recordstate(s);
        // With a loop of 50 to 80, n = 128 from position 0 is decoded as 50, 30, 30 and 18 frames.
        int32_t m = std::min(n - k, s->loopend - s->position);
        if (!s->recorded && s->position < s->loopstart)
            m = std::min(m, s->loopstart - s->position);
        adpcmdecode(s, kind, m, o, true);
        k += m;
    }
    *out = buffer;
}

void adpcmheader(UNPACKSTATE* s, ADPCMKIND kind, const uint8_t* chunk)
{
    // Four signed little-endian words are read for each kind, so a chunk needs eight bytes in
    // front even where only two words are used.
    int32_t w[4];
    for (int i = 0; i < 4; i++)
        w[i] = int16_t(getle16(chunk + 2 * i));
    switch (kind) {
    case MDVI:
        s->predictor[0] = w[0];
        // The index goes straight into the step table, so a value from the data is held to its 89
        // entries.
        s->stepindex[0] = std::clamp(w[1], 0, 88);
        break;
    case SDVI:
        s->predictor[0] = w[0];
        s->stepindex[0] = std::clamp(w[1], 0, 88);
        s->predictor[1] = w[2];
        s->stepindex[1] = std::clamp(w[3], 0, 88);
        break;
    default: // XA: the left (or only) channel's history; the right one carries on
        s->prev1[0] = w[0];
        s->prev2[0] = w[1];
        break;
    }
}

int32_t adpcmstream(UNPACKSTATE* s, ADPCMKIND kind, int32_t n, uint8_t* buffer, const uint8_t** out)
{
    if (!s->data)
        return -1;
    int c = channelsof(kind);
    int16_t* o = buf16(buffer);
    int32_t k = 0;
    while (k < n) {
        if (s->position >= s->length) {
            int32_t frames = 0;
            const uint8_t* next = s->stream ? s->stream(s->streamcontext, &frames) : nullptr;
            if (!next) {
                std::memset(o, 0, size_t(n - k) * c * 2);
                s->data = nullptr;
                break;
            }
            // The history comes from the chunk's own header, and the coded frames start after it.
            adpcmheader(s, kind, next);
            s->data = next + UNPACK_CHUNKHEADER;
            s->length = std::max(frames, 0);
            s->position = 0;
            s->decodepos = 0;
            // A chunk of 100 XA frames ends inside a block, leaving 12 decoded frames held; kept,
            // they would come out at the front of the next chunk.
            s->nheld = 0;
            continue;
        }
        int32_t m = std::min(n - k, s->length - s->position);
        adpcmdecode(s, kind, m, o, false);
        k += m;
    }
    *out = buffer;
    return 0;
}

void streamsetstate(UNPACKSTATE* s, ADPCMKIND kind, const uint8_t* data, int32_t length)
{
    // This zeroes the whole state, so the header's history has to be loaded after it. A null chunk
    // leaves data null, and the first unpack call gives -1.
    unpacksetstate(s, data ? data + UNPACK_CHUNKHEADER : nullptr, length, 0, 0, nullptr, 2 * channelsof(kind));
    if (data)
        adpcmheader(s, kind, data);
}

} // namespace

void unpacksetstate(UNPACKSTATE* s, const uint8_t* data, int32_t length, int32_t loopstart, int32_t loopend,
                    UNPACKFN* slot, int32_t framebytes)
{
    // Also clears the ADPCM history, the held frames and the recorded mark, so a reused state
    // carries nothing over from its last sound.
    std::memset(s, 0, sizeof *s);
    s->data = data;
    s->length = std::max(length, 0);
    // Loop points outside the sample would run the copy off its end: hold
    // them inside it.
    s->loopend = std::min(loopend, s->length);
    // For 100 frames, a loop of 90 to 200 becomes 90 to 100, and a start of 150 becomes 99, a loop
    // of one frame.
    s->loopstart = std::clamp(loopstart, 0, std::max(s->loopend - 1, 0));
    s->framebytes = framebytes;
    s->slot = slot;
    s->stream = iSNDmixstreamcallback;
    s->streamcontext = iSNDmixstreamcontext;
}

void unpacksetstatemdvis(UNPACKSTATE* s, const uint8_t* data, int32_t length) { streamsetstate(s, MDVI, data, length); }
void unpacksetstatesdvis(UNPACKSTATE* s, const uint8_t* data, int32_t length) { streamsetstate(s, SDVI, data, length); }
void unpacksetstatemxas(UNPACKSTATE* s, const uint8_t* data, int32_t length) { streamsetstate(s, MXA, data, length); }
void unpacksetstatesxas(UNPACKSTATE* s, const uint8_t* data, int32_t length) { streamsetstate(s, SXA, data, length); }

// Counts frames given out, not XA frames decoded ahead; after a padded one-shot slice it can
// exceed the length.
int32_t unpackframe(UNPACKSTATE* s) { return s->position; }

// One body serves the four PCM formats because the frame size comes from framebytes, set in
// unpacksetstate.
int32_t unpackm8(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmoneshot(s, n, b, o); }
int32_t unpacks8(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmoneshot(s, n, b, o); }
int32_t unpackm16(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmoneshot(s, n, b, o); }
int32_t unpacks16(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmoneshot(s, n, b, o); }
int32_t unpackm8l(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmloop(s, n, b, o); }
int32_t unpacks8l(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmloop(s, n, b, o); }
int32_t unpackm16l(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmloop(s, n, b, o); }
int32_t unpacks16l(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmloop(s, n, b, o); }
int32_t unpackm8s(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmstream(s, n, b, o); }
int32_t unpacks8s(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmstream(s, n, b, o); }
int32_t unpackm16s(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmstream(s, n, b, o); }
int32_t unpacks16s(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return pcmstream(s, n, b, o); }

int32_t unpackmdvi(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmoneshot(s, MDVI, n, b, o); }
int32_t unpacksdvi(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmoneshot(s, SDVI, n, b, o); }
int32_t unpackmxa(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmoneshot(s, MXA, n, b, o); }
int32_t unpacksxa(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmoneshot(s, SXA, n, b, o); }
int32_t unpackmdvis(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmstream(s, MDVI, n, b, o); }
int32_t unpacksdvis(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmstream(s, SDVI, n, b, o); }
int32_t unpackmxas(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmstream(s, MXA, n, b, o); }
int32_t unpacksxas(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o) { return adpcmstream(s, SXA, n, b, o); }

// Looping kinds: the first routine runs up to the loop start, then hands the
// voice's slot to its loop-section routine.
int32_t unpackmdviloopsection(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, MDVI, n, b, o);
    return 0;
}
int32_t unpackmdvil(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, MDVI, n, b, o);
    // The slot changes only after this slice is complete. Both routines run the same adpcmloop, so
    // with no slot this one simply goes on being called.
    if (s->recorded && s->slot)
        *s->slot = unpackmdviloopsection;
    return 0;
}
// Does not touch the slot: this one routine serves before and inside the loop.
int32_t unpacksdvil(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, SDVI, n, b, o);
    return 0;
}
int32_t unpackmxaloopsection(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, MXA, n, b, o);
    return 0;
}
int32_t unpackmxal(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, MXA, n, b, o);
    // For XA the mark is set when the block around the loop start is decoded, which can be up to
    // 27 frames before the position gets there.
    if (s->recorded && s->slot)
        *s->slot = unpackmxaloopsection;
    return 0;
}
int32_t unpacksxaloopsection(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, SXA, n, b, o);
    return 0;
}
int32_t unpacksxal(UNPACKSTATE* s, int32_t n, uint8_t* b, const uint8_t** o)
{
    adpcmloop(s, SXA, n, b, o);
    if (s->recorded && s->slot)
        *s->slot = unpacksxaloopsection;
    return 0;
}

// Two frames to a byte, high nibble first: position 5 is the low nibble of byte 2. Because the
// position is in frames, a slice may end in the middle of a byte.
void decodedvim(int32_t n, int32_t* position, int32_t* predictor, int32_t* stepindex, const uint8_t* data,
                int16_t** out)
{
    int32_t p = *position;
    int16_t* o = *out;
    for (int32_t k = 0; k < n; k++, p++) {
        uint8_t byte = data[p / 2];
        int code = (p & 1) ? (byte & 15) : (byte >> 4);
        *o++ = dvinibble(code, predictor, stepindex);
    }
    *position = p;
    *out = o;
}

// One byte to a frame: the high nibble is channel 0 and the low one channel 1, each with its own
// predictor and index.
void decodedvis(int32_t n, int32_t* position, int32_t* predictor, int32_t* stepindex, const uint8_t* data,
                int16_t** out)
{
    int32_t p = *position;
    int16_t* o = *out;
    for (int32_t k = 0; k < n; k++, p++) {
        uint8_t byte = data[p];
        *o++ = dvinibble(byte >> 4, &predictor[0], &stepindex[0]);
        *o++ = dvinibble(byte & 15, &predictor[1], &stepindex[1]);
    }
    *position = p;
    *out = o;
}

// Decodes whole blocks only; n is rounded down to a multiple of 28. A block is 15 bytes, one with
// filter and shift and 14 with two samples each, so position 56 starts at byte 30.
void decodexam(int32_t n, int32_t* position, int32_t* prev1, int32_t* prev2, const uint8_t* data, int16_t** out)
{
    int16_t* o = *out;
    int32_t p1 = *prev1, p2 = *prev2;
    for (int32_t b = 0; b < n / 28; b++) {
        const uint8_t* blk = data + size_t(*position / 28) * 15;
        const XACODING c = xacoding(blk[0] >> 4, blk[0] & 15);
        for (int i = 1; i < 15; i++) {
            o[0] = xasample(highnibble(blk[i]), c, p1, p2);
            o[1] = xasample(lownibble(blk[i]), c, p1, p2);
            o += 2;
        }
        *position += 28;
    }
    *prev1 = p1;
    *prev2 = p2;
    *out = o;
}

// A stereo block is 30 bytes: the filters of both channels, then their shifts, then 28 bytes with
// one sample for each channel. Position 56 starts at byte 60.
void decodexas(int32_t n, int32_t* position, int32_t* prev1, int32_t* prev2, const uint8_t* data, int16_t** out)
{
    int16_t* o = *out;
    int32_t l1 = prev1[0], l2 = prev2[0], r1 = prev1[1], r2 = prev2[1];
    for (int32_t b = 0; b < n / 28; b++) {
        const uint8_t* blk = data + size_t(*position / 28) * 30;
        const XACODING l = xacoding(blk[0] >> 4, blk[1] >> 4), r = xacoding(blk[0] & 15, blk[1] & 15);
        for (int i = 2; i < 30; i++) {
            o[0] = xasample(highnibble(blk[i]), l, l1, l2);
            o[1] = xasample(lownibble(blk[i]), r, r1, r2);
            o += 2;
        }
        *position += 28;
    }
    // The history was worked on in locals and must go back, or the next block would be filtered
    // from stale samples.
    prev1[0] = l1;
    prev2[0] = l2;
    prev1[1] = r1;
    prev2[1] = r2;
    *out = o;
}

// Clears only the globals; states already set up keep the callback they copied.
void iSNDmixstreamreset()
{
    iSNDmixstreamcallback = nullptr;
    iSNDmixstreamcontext = nullptr;
}

} // namespace kova
