// The art of the front-end screens: each screen's shape archive and its
// second, language-dependent archive (texts drawn as pictures, or a play-off
// bracket), loaded on first use and kept while the player moves between
// screens, their numbered entries looked up into two shape tables; and the
// shapes of the dialog buttons that the overlays use.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int32_t FEART_SCREENS = 28;
// Screens use entries up to 111 of their own archive.
constexpr int32_t FEART_SHAPECOUNT = 112;
constexpr int32_t FEART_LXSHAPECOUNT = 19;

struct FEARTSLOT {
    void* screen;
    void* second;
};

struct FEARTNAMES {
    const char* screen; // null: none
    const char* second; // null: none
    int32_t language; // the second archive is language-dependent ("xxxLX")
};

extern FEARTSLOT FEART_slots[FEART_SCREENS];
extern SHAPE* FEART_shapes[FEART_SHAPECOUNT];
extern SHAPE* FEART_lxshapes[FEART_LXSHAPECOUNT];
// Set 1 (confirm) and set 2 (cancel): normal, beside-highlight, pressed,
// alone-highlight.
extern SHAPE* FEART_buttonshapes[2][4];

// The archive names of a screen id (ids outside 0-27: none).
const FEARTNAMES& FEART_names(int32_t screen);

void FEART_load(int32_t screen, int32_t count, int32_t secondcount);
void FEART_free(int32_t screen);
// After a change of language: loads a loaded screen's language archive again
// in the current language and looks up its first secondcount entries. The
// old archive is freed, so display items showing its shapes must go first.
void FEART_reloadlanguage(int32_t screen, int32_t secondcount);
void FEART_freeall();
void FEART_setbuttonshapes(SHAPE* n1, SHAPE* h1, SHAPE* p1, SHAPE* a1, SHAPE* n2, SHAPE* h2, SHAPE* p2, SHAPE* a2);

// Slots and tables forgotten without freeing (tests).
void FEART_reset();

} // namespace kova
