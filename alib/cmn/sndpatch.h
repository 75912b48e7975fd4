// Patches and timbres: how a recorded sample is played. A patch picks a split
// by key and velocity; the split gives volume, pan, pitch, random variation,
// envelope, channels and priority, and a timbre the sample data itself. Two
// layouts: the fixed "PATl" patch and the tagged "PT" patch.
//
// Patches are used in place. Resolving marks a patch ready to play after
// checking every offset it holds against its own block and its sample block;
// the offsets stay in the bytes and are turned into addresses when played,
// so the host's pointers never have to fit the 32-bit fields.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

// A patch where it lies: its bytes up to the end of the block holding it,
// and the sample block its timbres point into (null: none).
struct SNDPATCH {
    uint8_t* header;
    int32_t headerbytes;
    const uint8_t* samples;
    int32_t samplebytes;
};

// Per-channel format of the sample playing, written at play time.
struct SNDFORMAT {
    uint16_t samplerate;
    uint8_t bits;
    uint8_t channels;
    int32_t compression;
    int32_t length;
};

extern std::array<SNDFORMAT, 16> sndformats;

// The bank a sound played outside any bank is charged to.
constexpr int32_t SNDNOBANK = 255;

int32_t iSNDresolvepatch(SNDPATCH* patch);
int32_t iSNDresolveoldpatch(SNDPATCH* patch);
int32_t iSNDresolvetaggedpatch(SNDPATCH* patch);
int32_t iSNDremovetaggedpatch(SNDPATCH* patch);
int32_t iSNDremoveoldpatch(SNDPATCH* patch);
// The big-endian value of 1-4 bytes.
uint32_t iSNDgetdata(const uint8_t* bytes, int32_t length);
// Any argument but the patch and bank may be -1 for its default. The handle,
// or a negative code.
int32_t iSNDplaypatch(const SNDPATCH* patch, int32_t bank, int32_t key, int32_t velocity, int32_t channel, int32_t pan,
                      int32_t volume, int32_t bend);
// The sample format of a resolved patch's first split (rate, bits,
// channels, compression, length); -7 when it has none.
int32_t iSNDpatchformat(const SNDPATCH* patch, SNDFORMAT* format);
// Bytes of sample data that length frames need in a resident timbre; -1 for
// a format the mixer does not know.
int64_t iSNDtimbrebytes(int32_t bits, int32_t channels, int32_t compression, int64_t length);

// Forgets the channels' formats and envelopes, as the program starts.
void SNDpatchreset();

} // namespace kova
