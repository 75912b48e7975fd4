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
    uint32_t fraction; // 16-bit position within the current frame
    uint32_t step;
    int32_t skip; // source frames to pass over at the next slice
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
void resample50m8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample50m8setpitch(RESAMPLESTATE* s, uint32_t step);
int32_t resample50m8getframesup(RESAMPLESTATE* s, int32_t n);
int32_t resample50m8getframesunity(RESAMPLESTATE* s, int32_t n);
int32_t resample50m8getframesdown(RESAMPLESTATE* s, int32_t n);
const uint8_t* resample50m8up(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50m8unity(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50m8down(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);

void resample50s8setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample50s8setpitch(RESAMPLESTATE* s, uint32_t step);
int32_t resample50s8getframesup(RESAMPLESTATE* s, int32_t n);
int32_t resample50s8getframesunity(RESAMPLESTATE* s, int32_t n);
int32_t resample50s8getframesdown(RESAMPLESTATE* s, int32_t n);
const uint8_t* resample50s8up(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50s8unity(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50s8down(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);

void resample50m16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample50m16setpitch(RESAMPLESTATE* s, uint32_t step);
int32_t resample50m16getframesup(RESAMPLESTATE* s, int32_t n);
int32_t resample50m16getframesunity(RESAMPLESTATE* s, int32_t n);
int32_t resample50m16getframesdown(RESAMPLESTATE* s, int32_t n);
const uint8_t* resample50m16up(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50m16unity(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50m16down(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);

void resample50s16setstate(RESAMPLESTATE* s, RSSETPITCH* sp, RSGETFRAMES* gf, RSRESAMPLE* rs);
void resample50s16setpitch(RESAMPLESTATE* s, uint32_t step);
int32_t resample50s16getframesup(RESAMPLESTATE* s, int32_t n);
int32_t resample50s16getframesunity(RESAMPLESTATE* s, int32_t n);
int32_t resample50s16getframesdown(RESAMPLESTATE* s, int32_t n);
const uint8_t* resample50s16up(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50s16unity(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);
const uint8_t* resample50s16down(RESAMPLESTATE* s, int32_t n, const uint8_t* source, uint8_t* out);

// Forgets the carried frames, as the program starts.
void iSNDresamplereset();

} // namespace kova
