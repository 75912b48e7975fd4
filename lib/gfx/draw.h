// Pixels, lines, rectangles and boxes in the current window, clipped to its
// clip rectangle. Colours are pixel values of the window's format.
#pragma once
#include <cstdint>

#include "lib/gfx/blit.h"

namespace kova {

extern uint32_t drawrectpattern;
extern uint32_t xorrectpattern;
extern const DFLTABLE drawrecttable, xorrecttable;

void drawrect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
void xorrect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
void drawbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void xorbox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
uint32_t readpixel(int32_t x, int32_t y);
void writepixel(int32_t x, int32_t y, uint32_t colour);
uint32_t readpixelc(int32_t x, int32_t y);
void writepixelc(int32_t x, int32_t y, uint32_t colour);
void drawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

void drawrectmove4(uint8_t* s, uint8_t* d, int32_t n);
void drawrectmove8(uint8_t* s, uint8_t* d, int32_t n);
void drawrectmove16(uint8_t* s, uint8_t* d, int32_t n);
void drawrectmove24(uint8_t* s, uint8_t* d, int32_t n);
void drawrectmove32(uint8_t* s, uint8_t* d, int32_t n);
void xorrectmove4(uint8_t* s, uint8_t* d, int32_t n);
void xorrectmove8(uint8_t* s, uint8_t* d, int32_t n);
void xorrectmove16(uint8_t* s, uint8_t* d, int32_t n);
void xorrectmove24(uint8_t* s, uint8_t* d, int32_t n);
void xorrectmove32(uint8_t* s, uint8_t* d, int32_t n);

// The rectangles' patterns back at none.
void drawreset();

} // namespace kova
