// The match palette: computed at every match start from the colours the
// match art asks for (the colour histogram "MEGAHIST"), reduced to 255
// colours, loaded as the hardware palette; the look-ups that remap shapes to
// it, the black palette, the shadow table and the fades of the match.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int32_t HIST_MAXCOLOURS = 2000;
constexpr int32_t HIST_FAR = 999999;

// The block "MEGAHIST" (32,004 bytes).
struct HISTOGRAM {
    int32_t count;
    uint8_t colours[HIST_MAXCOLOURS][4]; // blue, green, red, 0
    int32_t priorities[HIST_MAXCOLOURS];
    int32_t distances[HIST_MAXCOLOURS];
    int32_t nearest[HIST_MAXCOLOURS];
};
static_assert(sizeof(HISTOGRAM) == 32004);

// 256 entries of red, green, blue (8-bit).
extern uint8_t PAL_matchpalette[768];

void HIST_init();
HISTOGRAM* HIST_current();
void HIST_addcolour(const uint8_t* rgb, int32_t kind, int32_t priority);
void HIST_addrange(SHAPE* shape, int32_t first, int32_t count, int32_t priority);
void HIST_addbank(SHAPEFILE* bank, int32_t first, int32_t count, int32_t priority);
void HIST_addsecondshape(SHAPEFILE* bank, int32_t first, int32_t count, int32_t priority);
void HIST_findnearest(HISTOGRAM* h, int32_t i);
void HIST_computeall();
void HIST_remove(HISTOGRAM* h, int32_t k);
void HIST_removeclosest();
void HIST_reduceto(HISTOGRAM* h, int32_t n);
void HIST_reduce(uint8_t* palette, int32_t n);

void PAL_build();
void PAL_apply();
void PAL_setentries(int32_t first, int32_t count, const uint8_t* source, int32_t kind);
void PAL_setentriesapply(int32_t first, int32_t count, const uint8_t* source, int32_t kind);
uint32_t PAL_nearest(const uint8_t* rgb, int32_t kind);
void PAL_buildlookup(uint8_t* table, SHAPE* shape);
void PAL_remapshape(SHAPE* shape, int32_t keep255, int32_t keep254);
void PAL_remapbank(SHAPEFILE* bank, int32_t keep255, int32_t keep254);
void PAL_remapshapewith(SHAPE* shape, SHAPE* paletteshape, int32_t keep255);
void PAL_setblack();
void PAL_buildshadow(int32_t darkness, uint8_t* table);
void PAL_fadeout(uint32_t border);
void PAL_fadein(uint32_t border);

// Forgets the histogram without freeing it (a fresh memory manager).
void PAL_reset();

// Fills the game services' colour hook with PAL_nearest (view start-up).
void PAL_installhooks();

} // namespace kova
