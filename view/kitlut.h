// Kit colour tables and number textures: the players' kit and limb colour
// tables (block "LCLUT"), the shirt fronts and backs recoloured per side and
// softened at colour-class edges, each player's back with his number, and
// the marker, arrow and shadow tables of the drawing.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

void MODEL_alloclut();
void MODEL_buildnumbers();
void KIT_fillpalette(SHAPE* texture, int32_t record);
void KIT_buildkittable(int32_t record, int32_t flat);
void KIT_buildlimbtable(int32_t record);
void MODEL_buildpalettes();
void MODEL_buildmarkertables();
void KIT_drawnumber(WINDOW* window, SHAPE* back, int32_t side, int32_t position, int32_t level);
void KIT_mirrorshape(SHAPE* shape);
void KIT_smoothtexture(SHAPE* texture);
void KIT_readrow(int32_t row, int32_t column, uint8_t* destination, int32_t count, const uint8_t* pixels,
                 int32_t width, int32_t height);
void MODEL_freekits();

// The kit list a record's palettes are filled from, with his skin and hair
// in place (the referee's, his side's keeper's or outfield list).
int32_t* KIT_playerlist(int32_t record, int32_t limb);

} // namespace kova
