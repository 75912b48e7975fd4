// The software mixer: sixteen voices, each unpacked, resampled and added
// into a 32-bit stereo accumulator, then converted to the card's format.
#pragma once
#include <array>
#include <cstdint>

#include "alib/mix/resample.h"
#include "alib/mix/sndunpack.h"

namespace kova {

constexpr int MIX_VOICES = 16;
constexpr int MIX_SLICE = 512;
constexpr uint32_t MIX_MAXSTEP = 0x80000;

struct MIXSTAGE;
using MIXFN = void (*)(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
using MIXSETVOL = void (*)(MIXSTAGE* m, int32_t left, int32_t right);

// The mixer stage: the volumes as it uses them and the voice's mix slot.
struct MIXSTAGE {
    int32_t left, right;
    MIXFN* slot;
};

struct MIXVOICE {
    uint8_t active;
    uint8_t left, right;
    UNPACKSTATE unpack;
    RESAMPLESTATE resample;
    MIXSTAGE stage;
    RSSETPITCH setpitch;
    RSGETFRAMES getframes;
    RSRESAMPLE resamplefn;
    UNPACKFN unpackfn;
    FRAMEFN frame;
    MIXSETVOL setvol;
    MIXFN mix;
};

extern std::array<MIXVOICE, MIX_VOICES> mixer;
extern int32_t* pmixbuf; // 512 stereo frames of (left, right) sums
extern uint8_t* presamplebuf; // 512 frames of a voice's own format
extern uint8_t* punpackbuf; // the unpackers' output
extern int32_t (*voltable)[256]; // 128 volumes x 256 signed bytes
extern void (*copyfunction)(const int32_t* acc, int32_t n, uint8_t* out);
extern void (*chanovercallback)(int32_t voice);
extern int32_t mixingrate;
extern void (*mixm16setstatefunc)(MIXSTAGE* m, MIXFN* slot);
extern MIXSETVOL mixm16setvolfunc;

// Output modes and formats are the card capability bits.
int32_t iSNDmixinit(uint32_t mode, void (*callback)(int32_t voice));
// format: 1, 2, 4, 8; compression 0 PCM, 2 DVI, 7 XA; mode 1 resident, 2 stream.
int32_t iSNDmixstart(int32_t voice, int32_t format, int32_t compression, int32_t mode, const void* data, int32_t length,
                     int32_t loopstart, int32_t loopend, int32_t left, int32_t right, uint32_t step, int32_t quality);
int32_t iSNDmixstop(int32_t voice);
int32_t iSNDmixpitch(int32_t voice, uint32_t step);
int32_t iSNDmixvol(int32_t voice, int32_t left, int32_t right);
int32_t iSNDmixframe(int32_t voice);
void iSNDmixbuf(void* output, int32_t frames);
void iSNDmixbufslice(uint8_t* output, int32_t frames);
void iSNDbuildvoltable();
void clearmixbuf(int32_t* buffer, int32_t frames);
// Bytes of one output frame in the running output format.
int32_t iSNDmixframebytes();

void copys16s(const int32_t* acc, int32_t n, uint8_t* out);
void copys8u(const int32_t* acc, int32_t n, uint8_t* out);
void copym16s(const int32_t* acc, int32_t n, uint8_t* out);
void copym8u(const int32_t* acc, int32_t n, uint8_t* out);

// Mixer stages per source format.
void mixm8setstate(MIXSTAGE* m, MIXFN* slot);
void mixm8setvol(MIXSTAGE* m, int32_t left, int32_t right);
void mixm8(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm8left(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm8right(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm8silent(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);

void mixs8setstate(MIXSTAGE* m, MIXFN* slot);
void mixs8setvol(MIXSTAGE* m, int32_t left, int32_t right);
void mixs8(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixs8left(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixs8right(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixs8silent(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);

void mixm16setstate(MIXSTAGE* m, MIXFN* slot);
void mixm16setvol(MIXSTAGE* m, int32_t left, int32_t right);
void mixm16(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm16left(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm16right(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm16silent(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);

void mixs16setstate(MIXSTAGE* m, MIXFN* slot);
void mixs16setvol(MIXSTAGE* m, int32_t left, int32_t right);
void mixs16(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixs16left(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixs16right(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixs16silent(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm8centre(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);
void mixm16centre(MIXSTAGE* m, int32_t n, const uint8_t* source, int32_t* acc);

// Pitch and pan arithmetic.
float iSNDcalcdetunefp(int32_t cents);
uint32_t iSNDcalcincrement(int32_t samplerate, int32_t outputrate, int32_t cents);
int32_t iSNDcalcbendincents(int32_t bend, int32_t bendrange, int32_t detune);
void iSNDpvtolrv(int32_t pan, int32_t volume, int32_t* left, int32_t* right);

// The voices, buffers, volume table and output settings as the program
// starts (the interrupt side stopped first).
void iSNDmixreset();

} // namespace kova
