// Resamplers: a voice's source frames to the output rate and pitch. Steps are
// 16.16 source frames per output frame (0x10000 unity, at most 0x80000).
// Drop-sample (quality 25 or below) repeats or skips frames; the interpolating
// kind weighs two neighbouring frames by the position's fraction.
#pragma once
#include <cstdint>

namespace kova {

struct RESAMPLESTATE;
using RSSETPITCH = void (*)(RESAMPLESTATE* s, uint32_t step);
// New source frames the next resample of n output frames consumes.
using RSGETFRAMES = int32_t (*)(RESAMPLESTATE* s, int32_t n);
// n output frames into out; returns out, or the source itself at unity.
using RSRESAMPLE = const uint8_t* (*)(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);

struct RESAMPLESTATE {
    uint32_t fraction;     // 16-bit position within the current frame
    uint32_t step;
    int32_t skip;          // source frames to pass over at the next slice
    uint8_t carried[2][4]; // frames held over between slices
    uint8_t ncarried;
    RSSETPITCH* setpitchslot;
    RSGETFRAMES* getframesslot;
    RSRESAMPLE* resampleslot;
};

// Drop-sample family (one body per frame size: 1, 2 and 4 bytes).
void resample0m8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample0m16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample0s8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample0s16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample0m8setpitch(RESAMPLESTATE* s, uint32_t step);
int32_t resample0m8getframes(RESAMPLESTATE* s, int32_t n);
const uint8_t* resample0m8(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample0m16(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample0s8(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample0s16(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);

// Interpolating family, one set per source format; set-pitch points the
// get-frames and resample slots at the regime's pair (down, unity, up).
#define KOVA_RESAMPLE50(f)                                                                            \
    void resample50##f##setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs); \
    void resample50##f##setpitch(RESAMPLESTATE* s, uint32_t step);                                    \
    int32_t resample50##f##getframesup(RESAMPLESTATE* s, int32_t n);                                  \
    int32_t resample50##f##getframesunity(RESAMPLESTATE* s, int32_t n);                               \
    int32_t resample50##f##getframesdown(RESAMPLESTATE* s, int32_t n);                               \
    const uint8_t* resample50##f##up(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out); \
    const uint8_t* resample50##f##unity(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out); \
    const uint8_t* resample50##f##down(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
KOVA_RESAMPLE50(m8)
KOVA_RESAMPLE50(s8)
KOVA_RESAMPLE50(m16)
KOVA_RESAMPLE50(s16)
#undef KOVA_RESAMPLE50

} // namespace kova
