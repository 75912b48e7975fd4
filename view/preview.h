// The formation preview: while a side's formation or line-up is edited in
// the in-match menus, one marker square on the pitch for every position the
// side's formation uses, where the engine would place it for the chosen
// strategy and the side's own adjustments; one square may be highlighted.
#pragma once
#include <cstdint>

#include "view/r3d.h"

namespace kova {

struct MATCHPLAYER;

constexpr int32_t PREVIEW_SLOTS = 17;

struct PREVIEWSTATE {
    int32_t highlighted; // -1 for none
    int32_t count;
    int32_t position[PREVIEW_SLOTS][3]; // engine pitch units, y = 0
    OCOORD corners[PREVIEW_SLOTS][4];
    int32_t pending; // the slots changed since they were projected
    MATCHPLAYER* byposition[PREVIEW_SLOTS];
};

extern int32_t previewon;
extern PREVIEWSTATE MODEL_preview;

// Strategy 0-4: builds the side's preview, switches it on, stores the slot
// count and returns the screen corners; a negative strategy switches it off
// and returns null (the count is left alone).
OCOORD (*MODEL_previewformation(int32_t side, int32_t strategy, int32_t* count))[4];
void MODEL_markslot(int32_t i);
void MODEL_projectslots();
void MODEL_drawslots();
// The marker art: the player marker shape and marker tables 0 and 1.
void MODEL_setpreviewart(SHAPE* marker, uint8_t* table0, uint8_t* table1);
// Off, nothing highlighted, no slots (a fresh match).
void MODEL_resetpreview();

} // namespace kova
