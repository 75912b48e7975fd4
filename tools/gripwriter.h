// The pad library's file "GRIP.GLL": a 16-byte header ("DB", the header and
// image lengths in paragraphs and the check byte, one digit a byte in the
// low four bits) and the image: its entry's offset at bytes 8-11, four words
// at 16-23 that the loader fills, and at the entry the stub at which this
// machine runs the pad library.
#pragma once
#include <cstdint>

#include "tools/disc.h"

namespace kova {

// The file with an image of the given number of paragraphs (at least 4).
BYTES GRIPWRITER_file(uint32_t paragraphs = 8);

void writegrip(const DISCWRITE& write);

} // namespace kova
