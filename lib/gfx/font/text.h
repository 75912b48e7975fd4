// Text drawn in the current font at the text position (the pen: the
// top-left of the line), measured, centred, formatted, or over a box of the
// background colour.
#pragma once
#include <cstdint>

#include "lib/gfx/font/font.h"

namespace kova {

// Formatted text is cut to this many bytes (the terminator included).
constexpr int32_t TEXTBUFFERSIZE = 256;

// Draw at the pen and move it; returns the pen's new x.
int32_t fortext(const char* string);
int32_t fortextxy(const char* string, int32_t x, int32_t y);
int32_t forftextxy(int32_t x, int32_t y, const char* format, ...);
// Centred on the screen's width at y; the pen is left where it was.
void centertext(const char* string, int32_t y);
void centerfortext(const char* string, int32_t y);
void centerftext(int32_t y, const char* format, ...);
// Over a box of the background colour; the text state is left as it was.
void movt(const char* string);
void movtxy(const char* string, int32_t x, int32_t y);
void movftxy(int32_t x, int32_t y, const char* format, ...);

// Widths: the advances of the characters that have glyphs (the first 256,
// or at most n).
int32_t textpixels(const char* string);
int32_t textnpixels(const char* string, int32_t n);
// The rectangle of the drawn glyphs relative to the pen (always holding the
// pen); n at most 256.
void textrect(const char* string, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void textnrect(const char* string, int32_t n, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

} // namespace kova
