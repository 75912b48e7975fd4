// The grass or indoor floor: one perspective-correct texture span per
// screen row of the ground, a 64 x 64 texture tiling the ground plane,
// chosen per match from the turf table, and the ten reference points that
// bound the visible ground.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "view/view.h"

namespace kova {

struct TURFROW {
    const char* file;
    int32_t first, last; // the turf's colour range
};
extern const TURFROW TURF_rows[14];

struct TURFSTATE {
    int32_t row;
    SHAPE* shapes[2]; // the turf file's two shapes
    SHAPE* drawn; // shape 1 indoors, 0 outdoors
    SHAPE* other;
    const uint8_t* texture; // 64 x 64 texels, row after row
};
extern TURFSTATE TURF_state;

void TURF_select(int32_t row);
void TURF_setcorners();
void TURF_addcolours();
void TURF_remap();
void TURF_draw(VIEWPORT* view, const CAMERAREC* camera, int32_t depth, R3DMATRIX* matrix);
void TURF_drawspans(VIEWPORT* view, const CAMERAREC* camera, int32_t depth);
void TURF_settexture(const uint8_t* texels);
// Forgets the texture, as the program starts.
void TURF_reset();
// Each writes exactly count pixels from destination on.
void TURF_spanwide(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count);
void TURF_spanfull(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count);
void TURF_spanblock16(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count);

} // namespace kova
