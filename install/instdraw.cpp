/*
 * Prints justified text by turning the given x into a left edge, using the text's width in the
 * current font, which must therefore be set first. The printf forms expand into a fixed buffer and
 * then take the same way.
 */
#include "install/instdraw.h"

#include <cstdarg>
#include <cstdio>

#include "lib/gfx/font/text.h"

namespace kova {

namespace {

int32_t drawformatted(int32_t x, int32_t y, int justify, const char* format, va_list args)
{
    char buffer[TEXTBUFFERSIZE];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return VyxPr(x, y, justify, buffer);
}

} // namespace

int32_t VyxPr(int32_t x, int32_t y, int justify, const char* text)
{
    // Text 80 pixels wide at x 320 starts at 280 when centred and at 240 when right-aligned.
    if (justify == 1)
        x -= textpixels(text) / 2;
    else if (justify == 2)
        x -= textpixels(text);
    return fortextxy(text, x, y);
}

int32_t VyxPrint(int32_t x, int32_t y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t r = drawformatted(x, y, 0, format, args);
    va_end(args);
    return r;
}

int32_t VyxPrintj(int32_t x, int32_t y, int justify, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t r = drawformatted(x, y, justify, format, args);
    va_end(args);
    return r;
}

} // namespace kova
