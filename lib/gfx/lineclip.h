// Line records: every line and polygon edge is described by one LINEEDGE
// (its ends, kind, length, slope and, when clipped, the rows in which it
// lies left or right of the window) before it is drawn or traced.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kova {

struct LINEEDGE {
    uint32_t xfrac; // 0.32 fraction of xa (kinds 5 and 6 step it)
    int32_t xa; // upper end
    uint32_t yfrac; // 0.32 fraction of ya (kinds 7 and 8 step it)
    int32_t ya;
    int32_t xb; // lower end
    int32_t yb;
    int32_t count; // rows (kinds 2-6) or pixels (0, 1, 7, 8, 9); 0 when rejected
    uint32_t colour; // for drawcline
    int32_t lefttop; // rows just above the visible part lying left of the window
    int32_t leftbottom; // rows just below it lying left
    int32_t righttop; // rows just above it lying right
    int32_t rightbottom; // rows just below it lying right
    uint32_t slope; // minor / major as 0.32 (kinds 5-8)
    uint8_t kind; // 0-9; 255 until classified
    uint8_t reject; // 0 or the rejecting outcode
};

// Kinds.
constexpr uint8_t LINE_HLEFT = 0, LINE_HRIGHT = 1, LINE_VERTICAL = 2, LINE_DIAGFALL = 3, LINE_DIAGRISE = 4,
                  LINE_STEEPFALL = 5, LINE_STEEPRISE = 6, LINE_FLATFALL = 7, LINE_FLATRISE = 8, LINE_POINT = 9;
// Outcode bits against the clip rectangle.
constexpr int CLIP_RIGHT = 1, CLIP_LEFT = 2, CLIP_ABOVE = 4, CLIP_BELOW = 8;

// Quotients of short lines: divtbls[n][m] = floor(m x 65536 / n), 1 <= m < n < divisors.
// Constant data.
constexpr int divisors = 50;
inline constexpr std::array<std::array<uint16_t, divisors>, divisors> divtbls = [] {
    std::array<std::array<uint16_t, divisors>, divisors> t{};
    for (int n = 2; n < divisors; n++)
        for (int m = 1; m < n; m++)
            t[std::size_t(n)][std::size_t(m)] = uint16_t(uint32_t(m) * 65536u / uint32_t(n));
    return t;
}();

// The record of the line, clipped to the current window's clip rectangle:
// 0 when a visible part remains, else the reject code.
int clipline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LINEEDGE* record);
// The same without clipping; always 0.
int slopeline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LINEEDGE* record);
// Draw a record that clipline accepted, in its colour.
void drawcline(const LINEEDGE* record);

} // namespace kova
