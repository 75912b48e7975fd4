// Kits: which kit each team wears so that the two do not clash, each side's
// kit as lists of colour ramps (one ramp a colour class of the kit art), the
// goalkeepers' and the referee's kits, the kit art to load, the kit shades
// for the match palette, the panel's flag colours and the referee's card.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "view/r3d.h"

namespace kova {

// 50 words.
struct TEAMKIT {
    int32_t kit[11]; // 0-10: outfield kit list
    int32_t limb[11]; // 11-21: outfield limb list
    int32_t keeperkit[11]; // 22-32
    int32_t keeperlimb[11]; // 33-43
    int32_t style; // 44: jersey style 0-19
    int32_t keeper; // 45: keeper kit 0-11
    int32_t sleeves; // 46: the style's sleeve flag
    int32_t thighs; // 47
    int32_t keepershade; // 48: number shade of the keeper's kit
    int32_t outfieldshade; // 49
};
static_assert(sizeof(TEAMKIT) == 200);

struct REFKIT {
    int32_t kit[11];
    int32_t limb[11];
};

constexpr int KIT_COLOURS = 31; // kit colours 0-30

extern const REFKIT REFKITS[6]; // skin and hair words 0
extern const int32_t REFSKIN[4][2]; // hair, skin
extern const int32_t JERSEYSTYLE[20][3]; // sleeve flag, selector a, selector b
extern const int32_t JERSEYKIND[20];
extern const int32_t KEEPERKIT[12][19];
extern const int8_t KITCLASH[KIT_COLOURS][5]; // -1 ends a row
extern const int32_t KITSUBSTITUTE[KIT_COLOURS];
extern const int32_t KITNUMBERSHADE[KIT_COLOURS];

struct KITSTATE {
    TEAMKIT teams[2];
    int32_t keepercycle = -1; // -1 before the first match
    int32_t previous[2]; // team ids of the previous match
    int32_t choice[2]; // kit worn: 0 home, 1 away
    int32_t refkit; // 0-5
    REFKIT referee; // the chosen kit, skin and hair filled
    SHAPE* jerseys[2]; // the two "paljer.fsh" shapes
    int32_t red, yellow; // the card's colours
};
extern KITSTATE KIT_state;

void KIT_setteams();
int32_t KIT_clash(int32_t a, int32_t b);
void KIT_choosepair(uint8_t* a, uint8_t* b, int32_t* kit, int32_t* style);
int32_t KIT_refclash(int32_t colour);
void KIT_choosereferee();
void KIT_getreferee(const int32_t** kit, const int32_t** limb);
const uint8_t* KIT_ramp(int32_t ramp, int32_t kind);
void MODEL_loadjerseypalettes();
void MODEL_loadkits();
void KIT_addcolours();
void KIT_flagcolours(int32_t team, uint8_t* destination, int32_t kind);
void KIT_initindicator();
void KIT_drawindicator(int32_t red, R3DMATRIX* bone);
// The card object (tests).
PCOBHEADER* KIT_indicator();

// A fresh program's state (tests).
void KIT_reset();

} // namespace kova
