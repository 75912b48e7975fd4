// Patches and their sample data: the tagged "PT" patch (audio archives,
// stream headers, banks) and the fixed "PATl" patch with its "TMpl" timbre,
// and the synthesised sounds the disc's banks and streams carry.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

// One split and its timbre. offset is where the samples start in the sample
// block; envelope points are {ticks, level 0-127} (empty: the default).
struct PATCHSPLIT {
    int32_t mode = 1; // 2: a stream
    int32_t vellow = 0, velhigh = 127, keylow = 0, keyhigh = 127;
    uint32_t mask = 0xFFFF;
    int32_t priority = 50, rootkey = 60, bendrange = 2, voices = 1;
    int32_t pan = 64, panrange = 0, volume = 127, volumerange = 0, detune = 0, detunerange = 0;
    std::vector<std::pair<int32_t, int32_t>> envelope;
    BYTES volmap; // 128 bytes, or empty
    int32_t bits = 16, channels = 1, compression = 0, rate = 22050;
    bool writerate = true; // false: the rate tag is left out
    int32_t length = 0, loopstart = -1, loopend = -1;
    uint32_t offset = 0;
};

// A tagged patch of the given splits.
BYTES PATCH_tagged(const std::vector<PATCHSPLIT>& splits);
// A fixed-layout patch: header pan 64, volume 127, no detune.
BYTES PATCH_old(const std::vector<PATCHSPLIT>& splits);

// Synthesised sounds, 16-bit signed.
std::vector<int16_t> SYNTH_tone(double hz, int32_t rate, int32_t frames, double amplitude);
// Noise shaped by a slow random swell, seeded (the same seed, the same noise).
std::vector<int16_t> SYNTH_noise(uint32_t seed, int32_t frames, double amplitude);
// Short fades at both ends so a one-shot sound does not click.
void SYNTH_fade(std::vector<int16_t>& pcm, int32_t frames);
BYTES SYNTH_bytes(const std::vector<int16_t>& pcm);
// IMA ADPCM, high nibble first, carrying predictor and step index from the
// given state (updated).
BYTES SYNTH_dvi(const std::vector<int16_t>& pcm, int32_t* predictor, int32_t* index);

} // namespace kova
