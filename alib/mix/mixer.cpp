/*
 * Mixes up to sixteen voices into one 32-bit stereo accumulator and turns the sums into the output
 * format. iSNDmixinit chooses the format and rate first; iSNDmixstart then gives a voice its
 * routines for unpacking, resampling and mixing. For each slice the resampler says how many source
 * frames it needs, the unpacker delivers them, and the resampled result is added to pmixbuf, so
 * those calls must keep that order. Volume and pitch changes may swap the routine held in a
 * voice's slot. The work buffers are shared, so one voice is finished before the next begins.
 */
#include "alib/mix/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct MIXMODSTATE {
    // One slice of 512 frames sets these sizes: two sums a frame in the accumulator and up to four
    // bytes a frame, the 16-bit stereo case, in the resampler's output. iSNDmixbuf cuts longer
    // requests up to fit.
    alignas(16) int32_t mixbufstore[MIX_SLICE * 2];
    alignas(16) uint8_t resamplestore[MIX_SLICE * 4];
    alignas(16) uint8_t unpackstore[UNPACK_BUFFERBYTES];
    int32_t voltablestore[128][256];
    int32_t outputframebytes = 4;
};
MIXMODSTATE st;

// Volumes pick one of the 128 rows of voltable, so a value outside 0 to 127 would index past the
// table.
uint8_t clampvol(int32_t v) { return uint8_t(std::clamp(v, 0, 127)); }

// Sums in the accumulator wrap as the hardware's adds did: a volume table
// installed by a driver may hold any values, and overflow must stay defined.
inline void accadd(int32_t& a, int32_t v) { a = int32_t(uint32_t(a) + uint32_t(v)); }

// The stages' routines, by source format.
template <int C, bool EIGHT>
int32_t sampleat(const uint8_t* src, int32_t k, int c)
{
    // The byte is returned unsigned, 0 to 255, because it serves as a column of voltable; the
    // table supplies the sign.
    if constexpr (EIGHT)
        return src[k * C + c];
    else {
        // Copying the two bytes out lets a 16-bit sample start at an odd address.
        int16_t v;
        std::memcpy(&v, src + (k * C + c) * 2, 2);
        return v;
    }
}

// L and R are template flags, so a muted side costs nothing in the loop. A mono source feeds the
// same sample to both sides.
template <int C, bool EIGHT, bool L, bool R>
void mixroutine(MIXSTAGE* m, int32_t n, const uint8_t* src, int32_t* acc)
{
    for (int32_t k = 0; k < n; k++) {
        int32_t a = sampleat<C, EIGHT>(src, k, 0);
        int32_t b = C == 2 ? sampleat<C, EIGHT>(src, k, 1) : a;
        if constexpr (EIGHT) {
            if (L)
                accadd(acc[2 * k], voltable[m->left][a]);
            if (R)
                accadd(acc[2 * k + 1], voltable[m->right][b]);
        } else {
            // A product reaches at most 127 x 32768 = 4,161,536 in size, so sixteen full-scale
            // voices sum to about 66.6 million, well inside 32 bits.
            if (L)
                accadd(acc[2 * k], m->left * a);
            if (R)
                accadd(acc[2 * k + 1], m->right * b);
        }
    }
}

// Both volumes equal: one product serves both sums.
template <bool EIGHT>
void mixcentre(MIXSTAGE* m, int32_t n, const uint8_t* src, int32_t* acc)
{
    for (int32_t k = 0; k < n; k++) {
        // One sample is read per frame, so this routine fits mono sources alone.
        int32_t v = EIGHT ? voltable[m->left][src[k]] : m->left * sampleat<1, false>(src, k, 0);
        accadd(acc[2 * k], v);
        accadd(acc[2 * k + 1], v);
    }
}

void mixnothing(MIXSTAGE*, int32_t, const uint8_t*, int32_t*) { }

// Stores the volumes in the stage and writes the cheapest matching routine through the slot. The
// order of the tests matters: equal volumes are caught first unless both are zero, so the last two
// tests see exactly one side at zero. Volumes 64/64 give centre, 0/0 silent, 0/90 right only, 90/0
// left only and 90/64 general.
void pickroutine(MIXSTAGE* m, int32_t left, int32_t right, MIXFN general, MIXFN centre, MIXFN leftonly, MIXFN rightonly,
                 MIXFN silent)
{
    m->left = left;
    m->right = right;
    MIXFN f = general;
    if (left == right && left != 0)
        f = centre ? centre : general;
    else if (left == 0 && right == 0)
        f = silent;
    else if (left == 0)
        f = rightonly;
    else if (right == 0)
        f = leftonly;
    *m->slot = f;
}

// The slot is remembered but not filled: the mix routine is unset until the first set-volume call,
// which iSNDmixstart makes before it marks the voice active.
void stagesetstate(MIXSTAGE* m, MIXFN* slot)
{
    m->left = m->right = 0;
    m->slot = slot;
}

} // namespace

std::array<MIXVOICE, MIX_VOICES> mixer{};
int32_t* pmixbuf = st.mixbufstore;
uint8_t* presamplebuf = st.resamplestore;
uint8_t* punpackbuf = st.unpackstore;
int32_t (*voltable)[256] = st.voltablestore;
void (*copyfunction)(const int32_t* acc, int32_t n, uint8_t* out) = copys16s;
void (*chanovercallback)(int32_t voice) = nullptr;
int32_t mixingrate = 22050;
// These two pointers let other routines stand in for the 16-bit mono stage; the other three
// formats are wired directly in iSNDmixstart.
void (*mixm16setstatefunc)(MIXSTAGE* m, MIXFN* slot) = mixm16setstate;
MIXSETVOL mixm16setvolfunc = mixm16setvol;

void mixm8(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<1, true, true, true>(m, n, s, a); }
void mixm8left(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<1, true, true, false>(m, n, s, a); }
void mixm8right(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<1, true, false, true>(m, n, s, a); }
void mixm8centre(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixcentre<true>(m, n, s, a); }
void mixm8silent(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixnothing(m, n, s, a); }
void mixs8(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<2, true, true, true>(m, n, s, a); }
void mixs8left(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<2, true, true, false>(m, n, s, a); }
void mixs8right(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<2, true, false, true>(m, n, s, a); }
void mixs8silent(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixnothing(m, n, s, a); }
void mixm16(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<1, false, true, true>(m, n, s, a); }
void mixm16left(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<1, false, true, false>(m, n, s, a); }
void mixm16right(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a)
{
    mixroutine<1, false, false, true>(m, n, s, a);
}
void mixm16centre(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixcentre<false>(m, n, s, a); }
void mixm16silent(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixnothing(m, n, s, a); }
void mixs16(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<2, false, true, true>(m, n, s, a); }
void mixs16left(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixroutine<2, false, true, false>(m, n, s, a); }
void mixs16right(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a)
{
    mixroutine<2, false, false, true>(m, n, s, a);
}
void mixs16silent(MIXSTAGE* m, int32_t n, const uint8_t* s, int32_t* a) { mixnothing(m, n, s, a); }

void mixm8setstate(MIXSTAGE* m, MIXFN* slot) { stagesetstate(m, slot); }
void mixs8setstate(MIXSTAGE* m, MIXFN* slot) { stagesetstate(m, slot); }
void mixm16setstate(MIXSTAGE* m, MIXFN* slot) { stagesetstate(m, slot); }
void mixs16setstate(MIXSTAGE* m, MIXFN* slot) { stagesetstate(m, slot); }
void mixm8setvol(MIXSTAGE* m, int32_t l, int32_t r)
{
    pickroutine(m, l, r, mixm8, mixm8centre, mixm8left, mixm8right, mixm8silent);
}
void mixs8setvol(MIXSTAGE* m, int32_t l, int32_t r)
{
    // No centre routine is given for stereo sources: their two samples differ, so one product
    // cannot serve both sides and equal volumes use the general routine.
    pickroutine(m, l, r, mixs8, nullptr, mixs8left, mixs8right, mixs8silent);
}
void mixm16setvol(MIXSTAGE* m, int32_t l, int32_t r)
{
    pickroutine(m, l, r, mixm16, mixm16centre, mixm16left, mixm16right, mixm16silent);
}
void mixs16setvol(MIXSTAGE* m, int32_t l, int32_t r)
{
    pickroutine(m, l, r, mixs16, nullptr, mixs16left, mixs16right, mixs16silent);
}

// Seven bits are dropped because volumes count in 128ths. The limits are 32767 x 128 and -32768 x
// 128, so any sum beyond them is clipped before the shift. Bytes are written low first.
void copys16s(const int32_t* acc, int32_t n, uint8_t* out)
{
    for (int32_t i = 0; i < n * 2; i++) {
        int32_t s = acc[i];
        int32_t v = s > 0x3FFF80 ? 32767 : s < -0x400000 ? -32768 : (s >> 7);
        out[2 * i] = uint8_t(v);
        out[2 * i + 1] = uint8_t(uint32_t(v) >> 8);
    }
}

void copys8u(const int32_t* acc, int32_t n, uint8_t* out)
{
    for (int32_t i = 0; i < n * 2; i++) {
        int32_t s = acc[i];
        // The top eight bits of the 16-bit result remain, and flipping bit 7 turns signed into
        // unsigned: a sum of 0 gives 128, silence for unsigned samples.
        out[i] = s > 0x3FFF80 ? 255 : s < -0x400000 ? 0 : uint8_t((s >> 15) ^ 0x80);
    }
}

void copym16s(const int32_t* acc, int32_t n, uint8_t* out)
{
    for (int32_t k = 0; k < n; k++) {
        int32_t t = int32_t(uint32_t(acc[2 * k]) + uint32_t(acc[2 * k + 1]));
        // Left and right are added, so one more bit is dropped than in copys16s, which averages
        // the sides. The limits double with it.
        int32_t v = t > 0x7FFF01 ? 32767 : t < -8388608 ? -32768 : (t >> 8);
        out[2 * k] = uint8_t(v);
        out[2 * k + 1] = uint8_t(uint32_t(v) >> 8);
    }
}

void copym8u(const int32_t* acc, int32_t n, uint8_t* out)
{
    for (int32_t k = 0; k < n; k++) {
        int32_t t = int32_t(uint32_t(acc[2 * k]) + uint32_t(acc[2 * k + 1]));
        out[k] = t > 0x7FFF01 ? 255 : t < -8388608 ? 0 : uint8_t((t >> 16) ^ 0x80);
    }
}

// The column is read as a signed byte, so 0x9C counts as -100. The factor 128 puts a byte at half
// the weight of the matching 16-bit sample: byte 100 at volume 127 gives 1,625,600, which copys16s
// turns into 12700, where the sample 25600 gives 25400.
void iSNDbuildvoltable()
{
    for (int v = 0; v < 128; v++)
        for (int b = 0; b < 256; b++)
            voltable[v][b] = int32_t(int8_t(b)) * v * 128;
}

void clearmixbuf(int32_t* buffer, int32_t frames) { std::memset(buffer, 0, size_t(frames) * 2 * sizeof(int32_t)); }

int32_t iSNDmixframebytes() { return st.outputframebytes; }

// Takes the first format bit found in the order 8, 2, 4, 1 and the highest rate whose bit is set,
// and returns -8 if either kind is absent. The format is stored before the rate is looked at, so a
// call refused for its rate has already switched the copy routine and frame size.
int32_t iSNDmixinit(uint32_t mode, void (*callback)(int32_t voice))
{
    if (mode & 8) {
        copyfunction = copys16s;
        st.outputframebytes = 4;
    } else if (mode & 2) {
        copyfunction = copys8u;
        st.outputframebytes = 2;
    } else if (mode & 4) {
        copyfunction = copym16s;
        st.outputframebytes = 2;
    } else if (mode & 1) {
        copyfunction = copym8u;
        st.outputframebytes = 1;
    } else {
        return -8;
    }
    if (mode & 0x2000)
        mixingrate = 44100;
    else if (mode & 0x1000)
        mixingrate = 32000;
    else if (mode & 0x800)
        mixingrate = 22050;
    else if (mode & 0x400)
        mixingrate = 16000;
    else if (mode & 0x200)
        mixingrate = 11025;
    else if (mode & 0x100)
        mixingrate = 8000;
    else
        return -8;
    chanovercallback = callback;
    // Both 16-bit mono pointers go back to the built-in routines here, so a replacement has to be
    // installed after this call, and before the voices that should use it are started.
    mixm16setstatefunc = mixm16setstate;
    mixm16setvolfunc = mixm16setvol;
    for (auto& v : mixer)
        v.active = 0;
    clearmixbuf(pmixbuf, MIX_SLICE);
    iSNDbuildvoltable();
    return 0;
}

int32_t iSNDmixstart(int32_t voice, int32_t format, int32_t compression, int32_t mode, const void* data, int32_t length,
                     int32_t loopstart, int32_t loopend, int32_t left, int32_t right, uint32_t step, int32_t quality)
{
    if (voice < 0 || voice >= MIX_VOICES)
        return -8;
    MIXVOICE& v = mixer[size_t(voice)];
    // The voice goes quiet before anything is checked, so a refused start also ends what was
    // playing on it, without the callback.
    v.active = 0;
    int fi;
    switch (format) {
    case 1:
        fi = 0;
        break;
    case 2:
        fi = 1;
        break;
    case 4:
        fi = 2;
        break;
    case 8:
        fi = 3;
        break;
    default:
        return -7;
    }
    bool eight = fi < 2;
    // 8-bit formats take PCM alone, so a compressed voice has fi 2 or 3 and the mono/stereo flag
    // is enough to index the dvi and xa tables.
    if (eight ? compression != 0 : (compression != 0 && compression != 2 && compression != 7))
        return -7;
    if (mode != 1 && mode != 2)
        return -7;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    static constexpr int framebytes[4] = {1, 2, 2, 4};
    // Unpacker: [format][kind] with kind 0 one-shot, 1 looping, 2 stream.
    static constexpr UNPACKFN pcm[4][3] = {{unpackm8, unpackm8l, unpackm8s},
                                           {unpacks8, unpacks8l, unpacks8s},
                                           {unpackm16, unpackm16l, unpackm16s},
                                           {unpacks16, unpacks16l, unpacks16s}};
    static constexpr UNPACKFN dvi[2][3] = {{unpackmdvi, unpackmdvil, unpackmdvis},
                                           {unpacksdvi, unpacksdvil, unpacksdvis}};
    static constexpr UNPACKFN xa[2][3] = {{unpackmxa, unpackmxal, unpackmxas}, {unpacksxa, unpacksxal, unpacksxas}};
    // Streams ignore the loop points when the unpacker is chosen; resident data loops if its loop
    // end is above zero.
    int kind = mode == 2 ? 2 : (loopend <= 0 ? 0 : 1);
    bool stereo = fi == 1 || fi == 3;
    UNPACKFN u = compression == 0 ? pcm[fi][kind] : compression == 2 ? dvi[stereo][kind] : xa[stereo][kind];

    // Resampler.
    static constexpr void (*drop[4])(RESAMPLESTATE*, RSSETPITCH*, RSGETFRAMES*, RSRESAMPLE*) = {
        resample0m8setstate, resample0s8setstate, resample0m16setstate, resample0s16setstate};
    // Tables are indexed by fi in the order mono 8, stereo 8, mono 16, stereo 16. A quality above
    // 25 selects interpolation, anything else drop-sample.
    static constexpr void (*interp[4])(RESAMPLESTATE*, RSSETPITCH*, RSGETFRAMES*, RSRESAMPLE*) = {
        resample50m8setstate, resample50s8setstate, resample50m16setstate, resample50s16setstate};
    (quality > 25 ? interp : drop)[fi](&v.resample, &v.setpitch, &v.getframes, &v.resamplefn);

    // Mixer stage.
    switch (fi) {
    case 0:
        mixm8setstate(&v.stage, &v.mix);
        v.setvol = mixm8setvol;
        break;
    case 1:
        mixs8setstate(&v.stage, &v.mix);
        v.setvol = mixs8setvol;
        break;
    case 2:
        mixm16setstatefunc(&v.stage, &v.mix);
        v.setvol = mixm16setvolfunc;
        break;
    default:
        mixs16setstate(&v.stage, &v.mix);
        v.setvol = mixs16setvol;
        break;
    }

    // Unpacker.
    v.unpackfn = u;
    v.frame = nullptr;
    if (kind == 2 && compression != 0) {
        if (compression == 2)
            (stereo ? unpacksetstatesdvis : unpacksetstatemdvis)(&v.unpack, d, length);
        else
            (stereo ? unpacksetstatesxas : unpacksetstatemxas)(&v.unpack, d, length);
    } else {
        // Reached by all PCM and by resident compressed data. A compressed voice counts frames of
        // 16-bit samples, two bytes mono or four stereo.
        unpacksetstate(&v.unpack, d, length, loopstart, kind == 1 ? loopend : 0, &v.unpackfn,
                       compression == 0 ? framebytes[fi] : (stereo ? 4 : 2));
        if (kind == 0)
            v.frame = unpackframe;
    }

    // The cap of 8.0 in 16.16 bounds how many source frames a 512-frame slice can ask for; the
    // interpolator's work buffer is sized by it.
    v.setpitch(&v.resample, std::min(step, MIX_MAXSTEP));
    v.left = clampvol(left);
    v.right = clampvol(right);
    v.setvol(&v.stage, v.left, v.right);
    // Set last, once every routine the slice loop calls is in place.
    v.active = 1;
    return 0;
}

int32_t iSNDmixstop(int32_t voice)
{
    if (voice < 0 || voice >= MIX_VOICES || !mixer[size_t(voice)].active)
        return -1;
    MIXVOICE& v = mixer[size_t(voice)];
    // Declick: ramp both volumes down one step a frame at the start of the
    // accumulator, heard with the next slice.
    int32_t k = 0;
    // Volumes are lowered before the frame is mixed, so 10 and 3 give frames at 9/2, 8/1, 7/0 and
    // so on down to 0/0. With volumes of at most 127 the ramp ends long before the slice does. It
    // also ends early when the unpacker has no more data.
    while ((v.left || v.right) && k < MIX_SLICE) {
        if (v.left)
            v.left--;
        if (v.right)
            v.right--;
        v.setvol(&v.stage, v.left, v.right);
        int32_t frames = v.getframes(&v.resample, 1);
        const uint8_t* src = punpackbuf;
        if (v.unpackfn(&v.unpack, frames, punpackbuf, &src) < 0)
            break;
        const uint8_t* r = v.resamplefn(&v.resample, 1, src, presamplebuf);
        v.mix(&v.stage, 1, r, pmixbuf + 2 * k);
        k++;
    }
    // Cleared before the callback, so a voice that the callback starts again on the same number
    // stays active.
    v.active = 0;
    if (chanovercallback)
        chanovercallback(voice);
    return 0;
}

int32_t iSNDmixpitch(int32_t voice, uint32_t step)
{
    if (voice < 0 || voice >= MIX_VOICES || !mixer[size_t(voice)].active)
        return -1;
    MIXVOICE& v = mixer[size_t(voice)];
    v.setpitch(&v.resample, std::min(step, MIX_MAXSTEP));
    return 0;
}

int32_t iSNDmixvol(int32_t voice, int32_t left, int32_t right)
{
    if (voice < 0 || voice >= MIX_VOICES || !mixer[size_t(voice)].active)
        return -1;
    MIXVOICE& v = mixer[size_t(voice)];
    v.left = clampvol(left);
    v.right = clampvol(right);
    v.setvol(&v.stage, v.left, v.right);
    return 0;
}

// A position exists for one-shots alone. The test is on the frame routine and not on the active
// flag, so a one-shot that has ended still answers until the voice is started anew.
int32_t iSNDmixframe(int32_t voice)
{
    if (voice < 0 || voice >= MIX_VOICES || !mixer[size_t(voice)].frame)
        return -1;
    MIXVOICE& v = mixer[size_t(voice)];
    return v.frame(&v.unpack);
}

void iSNDmixbufslice(uint8_t* output, int32_t frames)
{
    frames = std::clamp(frames, 0, MIX_SLICE);
    for (int32_t i = 0; i < MIX_VOICES; i++) {
        MIXVOICE& v = mixer[size_t(i)];
        if (!v.active)
            continue;
        // The count depends on the resampler's fraction and held frames, so it must be taken for
        // the same number of output frames as the resample call that follows.
        int32_t need = v.getframes(&v.resample, frames);
        const uint8_t* src = punpackbuf;
        if (v.unpackfn(&v.unpack, need, punpackbuf, &src) < 0) {
            // Ran out: no ramp, the voice simply ends.
            v.active = 0;
            if (chanovercallback)
                chanovercallback(i);
            continue;
        }
        // A voice at zero volume has still been unpacked above, so it moves through its data and
        // ends, while resampling and mixing are spared.
        if (v.left || v.right) {
            const uint8_t* r = v.resamplefn(&v.resample, frames, src, presamplebuf);
            v.mix(&v.stage, frames, r, pmixbuf);
        }
    }
    copyfunction(pmixbuf, frames, output);
    // Clearing comes after the conversion and not before the mixing, because iSNDmixstop adds its
    // ramp to the buffer between slices and that must survive until it is converted.
    clearmixbuf(pmixbuf, frames);
}

// Output must hold frames x iSNDmixframebytes() bytes. A request for 1200 frames runs as slices of
// 512, 512 and 176.
void iSNDmixbuf(void* output, int32_t frames)
{
    auto* out = static_cast<uint8_t*>(output);
    while (frames > 0) {
        int32_t n = std::min(frames, MIX_SLICE);
        iSNDmixbufslice(out, n);
        out += n * st.outputframebytes;
        frames -= n;
    }
}

// Builds 2^(cents/1200) from one factor per set bit: 700 cents is 512+128+32+16+8+4, six factors.
// Negative cents divide instead. The size is held to 8191, the most that thirteen bits can
// express.
float iSNDcalcdetunefp(int32_t cents)
{
    float f = 1.0f;
    int32_t m = std::min(cents < 0 ? -cents : cents, 8191);
    for (int i = 0; i <= 12; i++)
        if (m & (1 << i)) {
            float factor = std::pow(2.0f, float(1 << i) / 1200.0f);
            f = cents < 0 ? f / factor : f * factor;
        }
    return f;
}

// The result is a 16.16 step: 11025 Hz played at 22050 Hz and an octave down gives 0.5 x 0.5 =
// 0x4000. It saturates because converting an oversized double to uint32_t is undefined; the cap of
// 8.0 is applied later by the mixer.
uint32_t iSNDcalcincrement(int32_t samplerate, int32_t outputrate, int32_t cents)
{
    if (outputrate <= 0)
        return 0x10000;
    double step = double(iSNDcalcdetunefp(cents)) * double(samplerate) / double(outputrate) * 65536.0;
    return step >= 4294967295.0 ? 0xFFFFFFFFu : step <= 0 ? 0 : uint32_t(step);
}

// A bend of 64 is the centre. The division comes last to keep precision and truncates toward zero:
// bend 127 with range 2 adds 12600 / 64 = 196 cents.
int32_t iSNDcalcbendincents(int32_t bend, int32_t bendrange, int32_t detune)
{
    return detune + (bend - 64) * bendrange * 100 / 64;
}

void iSNDpvtolrv(int32_t pan, int32_t volume, int32_t* left, int32_t* right)
{
    *left = volume;
    *right = volume;
    // One side keeps full volume while the other fades: pan 32 at volume 100 gives 100 left and 50
    // right. The right half counts from 127, so pan 127 reaches zero left; 64 itself is left out,
    // since 63/64 would dim it.
    if (pan < 64)
        *right = (pan * volume) >> 6;
    else if (pan > 64)
        *left = ((127 - pan) * volume) >> 6;
}

void iSNDmixreset()
{
    // The volume table becomes all zero here, so 8-bit voices mix to silence until iSNDmixinit or
    // iSNDbuildvoltable fills it again. Voices vanish without a callback.
    st = {};
    mixer = {};
    pmixbuf = st.mixbufstore;
    presamplebuf = st.resamplestore;
    punpackbuf = st.unpackstore;
    voltable = st.voltablestore;
    copyfunction = copys16s;
    chanovercallback = nullptr;
    mixingrate = 22050;
    mixm16setstatefunc = mixm16setstate;
    mixm16setvolfunc = mixm16setvol;
}

} // namespace kova
