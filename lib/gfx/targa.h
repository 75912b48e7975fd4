// Truevision Targa images of the current window's clip rectangle:
// uncompressed, colour-mapped at 8 bits per pixel, else 24-bit true colour,
// rows from the bottom.
#pragma once
#include <cstdint>

namespace kova {

// The file size for the current window.
int32_t sizeoftarga();
// The whole file image into a buffer of sizeoftarga() bytes.
void readtargaadr(void* buffer);
// Write the current window to a file: the save's result, or 0 when no buffer
// could be had (never aborts).
int savetarga(const char* name);

} // namespace kova
