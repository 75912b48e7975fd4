// Front-end animation files (".pog" when packed): a 788-byte header (width,
// height, frame count, 8 unused bytes, a 768-byte palette), the frame offset
// table, and the frames as run-length rows.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct ANIMDESC {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames; // width x height palette indexes each
    std::vector<uint8_t> palette; // 768 bytes of 6-bit entries (or empty)
    int transparent = -1; // an index left unwritten, or -1
};

// Run-length rows: code 0 with a 16-bit count and a byte fills; a positive
// code copies that many bytes; a negative code skips (transparent pixels).
BYTES ANIM_rlerows(const uint8_t* pixels, int width, int height, int transparent = -1);
// The whole file. Throws std::runtime_error for a frame of the wrong size or
// an empty animation.
BYTES ANIM_build(const ANIMDESC& anim);

} // namespace kova
