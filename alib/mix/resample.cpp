/*
 * Converts a voice's frames to the output rate by stepping a 16.16 position through the source,
 * either repeating and dropping frames or interpolating between neighbours. A get-frames call
 * tells the caller how much source the next resample call will read; both must be given the same
 * count with no pitch change between them. What a slice leaves unfinished, namely the fraction,
 * held frames and frames still to skip, stays in the voice's RESAMPLESTATE, so slices join without
 * a seam. Set-state functions fill the caller's routine slots and start at unity step, after which
 * set-pitch gives the real step.
 */
#include "alib/mix/resample.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kova {

namespace {

constexpr uint32_t UNITY = 0x10000;

// Drop-sample: frames of B bytes copied whole.
template <int B>
const uint8_t* dropresample(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out)
{
    // At unity the source itself is handed back and out is untouched, so callers must use the
    // returned pointer.
    if (s->step == UNITY)
        return source;
    uint32_t f = s->fraction;
    int32_t i = 0;
    int32_t k = 0;
    bool lastcarried = false;
    if (s->ncarried) {
        // The carried frame stands before the source until the position leaves it.
        while (k < n) {
            std::memcpy(out + k * B, s->carried[0], B);
            k++;
            f += s->step;
            if (f >> 16) {
                // One is taken off because the carried frame counts as position 0 and the source
                // begins at position 1.
                i = int32_t(f >> 16) - 1;
                f &= 0xFFFF;
                break;
            }
        }
        lastcarried = true;
    }
    for (; k < n; k++) {
        std::memcpy(out + k * B, source + i * B, B);
        f += s->step;
        i += int32_t(f >> 16);
        f &= 0xFFFF;
        lastcarried = false;
    }
    s->fraction = f;
    // If the last step crossed into a new frame, f has wrapped and is below step; otherwise it is
    // at least step. With step 0x8000 and three outputs from fraction 0, the frames are s0, s0, s1
    // and f ends at 0x8000, so s1 is carried and opens the next slice. Steps above unity never
    // meet this test, as f stays below 0x10000.
    if (n > 0 && f >= s->step) {
        // The last frame is not used up: the next slice starts on it.
        if (!lastcarried)
            std::memcpy(s->carried[0], out + (n - 1) * B, B);
        s->ncarried = 1;
    } else if (n > 0) {
        s->ncarried = 0;
    }
    return out;
}

// Interpolating: S channels of T samples.
template <typename T>
int32_t interp(int32_t a, int32_t b, uint32_t f);
template <>
int32_t interp<int16_t>(int32_t a, int32_t b, uint32_t f)
{
    // The weights add up to 65535 and each product fits in 32 bits. Both shifts round down, so
    // halfway between 1000 and 2000 gives 499 + 1000 = 1499.
    return ((int32_t(65535 - f) * a) >> 16) + ((int32_t(f) * b) >> 16);
}
template <>
int32_t interp<int8_t>(int32_t a, int32_t b, uint32_t f)
{
    // Shifting in two stages keeps eight extra bits until after the addition, so the two halves
    // are rounded together at the end.
    return (((int32_t(65535 - f) * a) >> 8) + ((int32_t(f) * b) >> 8)) >> 8;
}

// The module's state; the reset puts it back as a whole.
struct RESAMPLEMODSTATE {
    // Carried frames and the delivered source laid end to end (the delivered
    // source may be the sample itself, which must not be written in front of).
    // Enough for 512 frames at step 8 plus the held and skipped ones.
    std::array<uint8_t, 4200 * 4> interpwork;
};
// Shared by all voices, since its contents matter during a single call only; whatever must last is
// copied back to the voice's state. Two calls must therefore not overlap.
RESAMPLEMODSTATE st;

// The last output frame reads the source frame under it and the one after, hence the 2. Held
// frames are already there and count off, while frames to skip must still be delivered and count
// on. Step 0x18000 with four outputs from zero ends at 4.5, so 4 + 2 = 6 frames are needed.
int32_t interpneeded(RESAMPLESTATE* s, int32_t n)
{
    if (n <= 0)
        return 0;
    uint64_t last = s->fraction + uint64_t(s->step) * uint64_t(n - 1);
    return int32_t(last >> 16) + 2 - s->ncarried + s->skip;
}

template <typename T, int C>
const uint8_t* interpresample(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out)
{
    constexpr int B = int(sizeof(T)) * C;
    int32_t fresh = interpneeded(s, n);
    // Frames that will lie in the work buffer: the held ones and the delivered ones without those
    // skipped. At step 8 and 512 outputs this is at most 4090, within the 4200 there is room for.
    int32_t avail = s->ncarried + fresh - s->skip;
    uint8_t* w = st.interpwork.data();
    std::memcpy(w, s->carried, size_t(s->ncarried) * B);
    if (fresh - s->skip > 0)
        std::memcpy(w + s->ncarried * B, source + s->skip * B, size_t(fresh - s->skip) * B);
    uint64_t pos = s->fraction;
    for (int32_t k = 0; k < n; k++) {
        // The position is relative to the first held frame, which is why held frames are laid in
        // front of the fresh ones.
        uint32_t i = uint32_t(pos >> 16), f = uint32_t(pos & 0xFFFF);
        for (int c = 0; c < C; c++) {
            T a, b;
            std::memcpy(&a, w + i * B + c * sizeof(T), sizeof(T));
            std::memcpy(&b, w + (i + 1) * B + c * sizeof(T), sizeof(T));
            T v = T(interp<T>(a, b, f));
            std::memcpy(out + k * B + c * sizeof(T), &v, sizeof(T));
        }
        pos += s->step;
    }
    int32_t end = int32_t(pos >> 16);
    s->fraction = uint32_t(pos & 0xFFFF);
    if (n <= 0)
        return out;
    // Slow steps end on frames still needed, of which one or two are held: four outputs at 0x8000
    // use three frames, end at 2.0 and hold the third. Fast steps can end past the data: two
    // outputs at 4.0 use six frames but end at 8, so the next slice skips two.
    if (end <= avail) {
        s->ncarried = uint8_t(std::min(avail - end, 2));
        std::memmove(s->carried, w + end * B, size_t(s->ncarried) * B);
        s->skip = 0;
    } else {
        s->ncarried = 0;
        s->skip = end - avail;
    }
    return out;
}

// Indexes the arrays of REGIMESLOTS, so these numbers and the order there must agree.
int regime(uint32_t step) { return step < UNITY ? 0 : step == UNITY ? 1 : 2; }

// The slots of each regime: {get-frames, resample} for down, unity, up.
struct REGIMESLOTS {
    RSGETFRAMES getframes[3];
    RSRESAMPLE resample[3];
};

void interpsetpitch(RESAMPLESTATE* s, uint32_t step, const REGIMESLOTS& r)
{
    // Unity passes the source through and ignores the held state, so crossing between regimes
    // drops it and starts on a fresh frame. A change inside one regime keeps it, and a pitch glide
    // runs on unbroken.
    if (regime(step) != regime(s->step)) {
        s->ncarried = 0;
        s->fraction = 0;
        s->skip = 0;
    }
    s->step = step;
    *s->getframesslot = r.getframes[regime(step)];
    *s->resampleslot = r.resample[regime(step)];
}

void clearstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    s->fraction = 0;
    s->step = UNITY;
    s->skip = 0;
    s->ncarried = 0;
    std::memset(s->carried, 0, sizeof s->carried);
    // The state keeps the addresses of the caller's slots for later pitch changes, so the slots
    // must stay where they are while the state is in use.
    s->setpitchslot = sp;
    s->getframesslot = gf;
    s->resampleslot = rs;
}

// Every drop-sample format shares the m8 pitch and frame-count routines, because counting frames
// does not depend on their size; only the copying routine differs.
template <RSRESAMPLE R>
void dropsetstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    clearstate(s, sp, gf, rs);
    *sp = resample0m8setpitch;
    *gf = resample0m8getframes;
    *rs = R;
}

} // namespace

// Held frame and fraction survive a pitch change here, unlike in interpsetpitch.
void resample0m8setpitch(RESAMPLESTATE* s, uint32_t step) { s->step = step; }

int32_t resample0m8getframes(RESAMPLESTATE* s, int32_t n)
{
    if (s->step == UNITY)
        return n;
    // A carried frame is the first one read, so one less is requested.
    int32_t c = s->ncarried ? 1 : 0;
    if (s->step < UNITY)
        return int32_t((uint64_t(s->step) * uint64_t(n - 1) + s->fraction) >> 16) + 1 - c;
    // Above unity the count runs to the position after the last output and includes frames stepped
    // over: three outputs at 0x20000 take six frames and read s0, s2 and s4. Below unity it stops
    // at the last frame read, because that one can be carried.
    return int32_t((uint64_t(s->step) * uint64_t(n) + s->fraction) >> 16) - c;
}

const uint8_t* resample0m8(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return dropresample<1>(s, n, src, out);
}
const uint8_t* resample0m16(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return dropresample<2>(s, n, src, out);
}
const uint8_t* resample0s8(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    // An 8-bit stereo frame is two bytes and is moved whole, just like a 16-bit mono one.
    return dropresample<2>(s, n, src, out);
}
const uint8_t* resample0s16(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return dropresample<4>(s, n, src, out);
}

void resample0m8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    dropsetstate<resample0m8>(s, sp, gf, rs);
}
void resample0m16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    dropsetstate<resample0m16>(s, sp, gf, rs);
}
void resample0s8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    dropsetstate<resample0s8>(s, sp, gf, rs);
}
void resample0s16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    dropsetstate<resample0s16>(s, sp, gf, rs);
}

// m8
int32_t resample50m8getframesdown(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
// Unity needs one source frame per output, with no neighbour to look ahead to.
int32_t resample50m8getframesunity(RESAMPLESTATE*, int32_t n) { return n; }
int32_t resample50m8getframesup(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
const uint8_t* resample50m8down(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int8_t, 1>(s, n, src, out);
}
const uint8_t* resample50m8unity(RESAMPLESTATE*, int32_t, const uint8_t* src, uint8_t*) { return src; }
const uint8_t* resample50m8up(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int8_t, 1>(s, n, src, out);
}
// Down and up lead to the same interpolation; the separate slots serve the switch to and from the
// pass-through at unity.
void resample50m8setpitch(RESAMPLESTATE* s, uint32_t step)
{
    static const REGIMESLOTS slots = {{resample50m8getframesdown, resample50m8getframesunity, resample50m8getframesup},
                                      {resample50m8down, resample50m8unity, resample50m8up}};
    interpsetpitch(s, step, slots);
}
void resample50m8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    clearstate(s, sp, gf, rs);
    *sp = resample50m8setpitch;
    *gf = resample50m8getframesunity;
    *rs = resample50m8unity;
}

// s8
int32_t resample50s8getframesdown(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
int32_t resample50s8getframesunity(RESAMPLESTATE*, int32_t n) { return n; }
int32_t resample50s8getframesup(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
const uint8_t* resample50s8down(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int8_t, 2>(s, n, src, out);
}
const uint8_t* resample50s8unity(RESAMPLESTATE*, int32_t, const uint8_t* src, uint8_t*) { return src; }
const uint8_t* resample50s8up(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int8_t, 2>(s, n, src, out);
}
void resample50s8setpitch(RESAMPLESTATE* s, uint32_t step)
{
    static const REGIMESLOTS slots = {{resample50s8getframesdown, resample50s8getframesunity, resample50s8getframesup},
                                      {resample50s8down, resample50s8unity, resample50s8up}};
    interpsetpitch(s, step, slots);
}
void resample50s8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    clearstate(s, sp, gf, rs);
    *sp = resample50s8setpitch;
    *gf = resample50s8getframesunity;
    *rs = resample50s8unity;
}

// m16
int32_t resample50m16getframesdown(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
int32_t resample50m16getframesunity(RESAMPLESTATE*, int32_t n) { return n; }
int32_t resample50m16getframesup(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
const uint8_t* resample50m16down(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int16_t, 1>(s, n, src, out);
}
const uint8_t* resample50m16unity(RESAMPLESTATE*, int32_t, const uint8_t* src, uint8_t*) { return src; }
const uint8_t* resample50m16up(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int16_t, 1>(s, n, src, out);
}
void resample50m16setpitch(RESAMPLESTATE* s, uint32_t step)
{
    static const REGIMESLOTS slots = {
        {resample50m16getframesdown, resample50m16getframesunity, resample50m16getframesup},
        {resample50m16down, resample50m16unity, resample50m16up}};
    interpsetpitch(s, step, slots);
}
void resample50m16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    clearstate(s, sp, gf, rs);
    *sp = resample50m16setpitch;
    *gf = resample50m16getframesunity;
    *rs = resample50m16unity;
}

// s16
int32_t resample50s16getframesdown(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
int32_t resample50s16getframesunity(RESAMPLESTATE*, int32_t n) { return n; }
int32_t resample50s16getframesup(RESAMPLESTATE* s, int32_t n) { return interpneeded(s, n); }
const uint8_t* resample50s16down(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int16_t, 2>(s, n, src, out);
}
const uint8_t* resample50s16unity(RESAMPLESTATE*, int32_t, const uint8_t* src, uint8_t*) { return src; }
const uint8_t* resample50s16up(RESAMPLESTATE* s, int32_t n, const uint8_t* src, uint8_t* out)
{
    return interpresample<int16_t, 2>(s, n, src, out);
}
void resample50s16setpitch(RESAMPLESTATE* s, uint32_t step)
{
    static const REGIMESLOTS slots = {
        {resample50s16getframesdown, resample50s16getframesunity, resample50s16getframesup},
        {resample50s16down, resample50s16unity, resample50s16up}};
    interpsetpitch(s, step, slots);
}
void resample50s16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs)
{
    clearstate(s, sp, gf, rs);
    *sp = resample50s16setpitch;
    *gf = resample50s16getframesunity;
    *rs = resample50s16unity;
}

// Clears the shared work buffer alone. Held frames and positions belong to the voices, which
// iSNDmixreset clears.
void iSNDresamplereset() { st = {}; }

} // namespace kova
