// The installer's text printers.
#pragma once
#include <cstdint>

namespace kova {

// Text at (x, y) in the current font: justify 0 left (x the left edge),
// 1 centred (x the centre), 2 right-aligned (x the right edge). Returns the
// pen's x after the text.
int32_t VyxPr(int32_t x, int32_t y, int justify, const char* text);
// printf into a 256-byte buffer (longer results are cut), then printed.
int32_t VyxPrint(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t VyxPrintj(int32_t x, int32_t y, int justify, const char* format, ...) __attribute__((format(printf, 4, 5)));

} // namespace kova
