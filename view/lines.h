// The pitch markings: 94 ground points built from the engine's pitch
// dimensions, transformed with the camera every frame and drawn over the
// turf as anti-aliased bands whose width follows the perspective. The same
// point list carries the turf's ten reference points (95-104).
#pragma once
#include <cstdint>

#include "view/r3d.h"

namespace kova {

constexpr int32_t LINES_POINTS = 105;

struct LINESSTATE {
    OTPOINT* world; // "LCOORD"
    OTPOINT* view; // "LWCOORD"
    OCOORD* screen; // "LSCOORD", 16.16
    uint8_t* aalias; // "AALIAS": index, red, green, blue, 16 tables of 256
    const int32_t* curves; // polyline lists, -1 ended
    const int32_t* straights; // point numbers less 71
    uint8_t colour[3];
    int32_t eyeheight; // the frame camera's, for the widths
};
extern LINESSTATE LINES_state;

void LINES_init();
void LINES_build(OTPOINT* world);
void LINES_addcolours();
void LINES_buildblend();
void LINES_free();
void LINES_transform(R3DMATRIX* matrix);
void LINES_draw(int32_t near);
// 16.16 screen coordinates and widths; table is the "AALIAS" block.
void LINES_band(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t w0, int32_t w1);
void LINES_sideband(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t w0, int32_t w1,
                    int32_t side);
void LINES_clipnear(const OTPOINT* inside, const OTPOINT* outside, OTPOINT* result, int32_t near);
void LINES_clipside(const OTPOINT* inside, const OTPOINT* outside, OTPOINT* result);
void LINES_segment(int32_t a, int32_t b, int32_t near);
void LINES_curvesegment(int32_t a, int32_t b, int32_t near);
int32_t LINES_width(const OCOORD* s0, const OCOORD* s1, const OTPOINT* point, int32_t h, int32_t units);

} // namespace kova
