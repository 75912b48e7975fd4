// The display list of the front end: 80 items in ascending order of a
// display id, each with a shape, an animation, a text with a shadow and the
// saved screen under it. Only changed items are drawn again, and every
// drawing marks a dirty zone, so a frame copies only what changed. An
// overlay parks the whole list and starts a fresh one.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

constexpr int32_t FE_SPRITES = 80;

struct FESPRITE {
    uint8_t free; // 1: slot not in use
    int32_t id;
    int32_t x, y;
    uint8_t masked;
    SHAPE* shape;
    uint8_t changed;
    WINDOW* background;
    int32_t width, height;
    // A timed motion; no front-end operation starts one (targets stay -1).
    int32_t xtick, ytick;
    int32_t xinterval, yinterval;
    int32_t xstep, ystep;
    int32_t xtarget, ytarget;
    uint8_t motion;
    int32_t frame; // -1: not animated
    int32_t frametick;
    int32_t frameinterval;
    SHAPE** frames;
    uint8_t framecount;
    int32_t textx, texty;
    const void* font;
    uint8_t colour; // bits 0-5 ramp, bit 7 shadow +1, bit 6 shadow +2
    const char* text;
    // The background was already put back by a move since the last drawing:
    // the frame step must not put it back again at the new position.
    uint8_t putback;
    // The span across which the text must keep, from x (textright 0: the
    // shape's box, or none without a shape): a button's label.
    int32_t textleft, textright;
};

extern FESPRITE FE_sprites[FE_SPRITES];
extern FESPRITE FE_parkedsprites[FE_SPRITES];

int32_t FE_addsprite(const FESPRITE& record);
int32_t FE_addshape(int32_t id, int32_t x, int32_t y, SHAPE* shape, int32_t masked);
int32_t FE_addshapeonce(int32_t id, int32_t x, int32_t y, SHAPE* shape, int32_t masked);
int32_t FE_addarea(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t FE_addanimation(int32_t id, int32_t x, int32_t y, int32_t masked, int32_t fps, SHAPE** frames, int32_t count);
int32_t FE_addlabelledshape(int32_t id, int32_t x, int32_t y, SHAPE* shape, int32_t masked, int32_t textx,
                            int32_t texty, const void* font, int32_t colour, const char* text);
int32_t FE_addtext(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, const void* font, int32_t colour,
                   const char* text, int32_t centre);
// The text of sprite id must keep between screen x left and right (the
// debug counters of the text drawers count it when it does not).
void FE_settextspan(int32_t id, int32_t left, int32_t right);

int32_t FE_findsprite(int32_t id);
void FE_movesprite(int32_t id, int32_t x, int32_t y);
void FE_setspritecolour(int32_t slot, int32_t colour);
void FE_setspritetext(int32_t slot, const char* text);
void FE_markchanged(int32_t id, int32_t flag);
void FE_drawsprite(int32_t id);
int32_t FE_restoresprite(int32_t id);
void FE_regrabsprite(int32_t id);
void FE_removesprite(int32_t id);
void FE_freespritewindow(int32_t id);

void FE_clearsprites();
void FE_freesprites();
void FE_movesprites();
void FE_drawsprites();
void FE_showwindow(SHAPE* shape);
void FE_setshapeorigin(SHAPE* shape, int32_t x, int32_t y);

SHAPE* FE_cursorsprite();
void FE_parksprites();
void FE_takeparkedsprite(int32_t id);
int32_t FE_giveparkedsprite(int32_t id);
void FE_unparksprites();

// Both lists free, their backgrounds forgotten (tests).
void FE_resetsprites();

} // namespace kova
