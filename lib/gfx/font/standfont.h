// The library's built-in font: an "FNTF" font of 111 characters from the
// space, 8 x 8 glyphs of 1 bit, the font of the debug displays.
#pragma once
#include <cstdint>

namespace kova {

extern const uint8_t standfont[];
extern const int32_t standfontsize;

} // namespace kova
