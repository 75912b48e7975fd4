// TGV movies: a header chunk ("kVGT" in the file: the tag "TGVk" read as a
// little-endian number) with the frame size, the palette and a key picture,
// then frame chunks ("fVGT") that build each picture from 4x4 blocks, each
// copied from the picture before through a motion vector or taken from the
// frame's codebook (blocks of 16 pixels, or of four colours and 2-bit
// pixels). The encoder is lossless: a decoder shows exactly the pictures
// given.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/disc.h"

namespace kova {

using BYTES = std::vector<uint8_t>;

// What a decoder holds after the chunks written so far.
struct TGVWRITER {
    int width = 0, height = 0;
    BYTES picture; // the picture shown
    std::vector<uint32_t> indices; // the block indices of the last frame
    int radius = 4; // motion search, pixels each way (at most 511)
};

// What the last frame chunk holds (for tests and reports).
struct TGVFRAMESTATS {
    int vectors = 0, fullblocks = 0, quadblocks = 0, indexbits = 0;
};

// Header chunk: palette of 8-bit red, green, blue triples (at most 256),
// key picture of width x height pixels (both multiples of 4, at most 4,096),
// packed with the refpack compressor or raw. Throws std::invalid_argument
// for sizes that do not fit.
BYTES TGV_keychunk(TGVWRITER& writer, int width, int height, const BYTES& palette, const BYTES& pixels,
                   bool packed = true);
// Frame chunk for the next picture. A frame whose block indices equal the
// previous frame's carries none (index width 0).
BYTES TGV_framechunk(TGVWRITER& writer, const BYTES& pixels, TGVFRAMESTATS* stats = nullptr);
// A whole movie as a stream file: the header with the first picture, then a
// frame chunk for each further picture.
BYTES TGV_movie(int width, int height, const BYTES& palette, const std::vector<BYTES>& pictures, bool packed = true);

// The game's logo movie: 45 pictures of 320 x 240 (three seconds at 15 a
// second), its palette and its pictures.
constexpr int TGV_LOGOWIDTH = 320, TGV_LOGOHEIGHT = 240, TGV_LOGOFRAMES = 45;
BYTES TGV_logopalette();
BYTES TGV_logopicture(int frame);
BYTES TGV_logomovie();
// Its sound track: DVI at 22,050 Hz in chunks of 1,470 frames (one a
// picture at 15 a second), TGV_SOUNDAHEAD of them before the second picture.
constexpr int TGV_SOUNDFRAMES = 1470, TGV_SOUNDCHUNKS = 60, TGV_SOUNDAHEAD = 50;
std::vector<int16_t> TGV_logosound();
// The logo movie with its sound interleaved ("SC" chunks).
BYTES TGV_logomoviewithsound();
// The disc's movies.
void writemovies(const DISCWRITE& write);

} // namespace kova
