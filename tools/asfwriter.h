// Sound streams (".ASF"): an "SCHl" header chunk holding a tagged patch that
// names the samples' format, then sections of "SCCl" (the section's data
// chunk count) and "SCDl" chunks (a 32-bit frame count, then the samples; DVI
// chunks begin with each channel's predictor and step index), and at the end
// "SCLl" (a file position to go back to) or "SCEl". The disc's music stream
// "AUDIO\STRM\GAME1.ASF".
#pragma once
#include <cstdint>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct ASFSPEC {
    int32_t rate = 22050;
    int32_t channels = 1;
    int32_t compression = 0; // 0 PCM, 2 DVI
    int32_t chunkframes = 2205;
    int32_t sectionchunks = 8;
    bool end = true; // an "SCEl" at the end
    bool loop = false; // an "SCLl" back to the first section
};

// pcm holds interleaved 16-bit frames.
BYTES ASF_stream(const std::vector<int16_t>& pcm, const ASFSPEC& spec);
// The disc's music: a short tune in DVI ADPCM.
std::vector<int16_t> ASF_tune(int32_t rate, int32_t seconds);
void writemusic(const DISCWRITE& write);

} // namespace kova
