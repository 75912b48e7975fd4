// The players, the referee and the ball, once a frame: what lies flat on the
// ground first (ball shadow, player shadows, controller markers, the target
// ring), then every visible figure and the ball sprite from far to near,
// each player through the polygon list on his own; later in the frame the
// arrows that point at this machine's players outside the view.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "view/model.h"
#include "view/r3d.h"

namespace kova {

struct MATCHPLAYER;

constexpr int32_t MODEL_BALLITEM = 255;

// Record flags, rebuilt every frame.
enum : int32_t {
    MODELF_COLOUR = 0x0F,
    MODELF_FREE = 0x20, // no controller
    MODELF_REMOTE = 0x40, // controlled from another machine
    MODELF_BALL = 0x80, // has the ball
};

// The per-frame values of the drawing.
struct MODELFRAME {
    int32_t ball[3]; // world units
    int32_t ballframe; // bits 0-3 the shape, 0x80 the mirrored copy
    OTPOINT ballcamera;
    const int32_t* target; // a world point in quarter units, or null
    uint32_t keys[24];
    int32_t keycount;
    int32_t ringcolour;
};
extern MODELFRAME MODEL_frame;

// What the drawing asks of the layers above and of the records' owner.
// Defaults: the replay's work frame unpacked (the view host may place the
// figures itself), no controllers, this machine 0, no menu, the replay's own
// playing state, options 7 and 20 as the options table says, no card,
// nothing over the labels.
struct MODELDRAWHOOKS {
    void (*REPLAY_unpackframe)();
    // The pad slot's player (null when the slot controls none).
    MATCHPLAYER* (*padplayer)(int32_t slot);
    // The controller slot's machine id and colour number (row, else position).
    void (*controlslot)(int32_t slot, int32_t* machine, int32_t* colour);
    int32_t (*LINK_getownid)();
    const char* (*machinename)(int32_t machine);
    int32_t (*menuopen)();
    int32_t (*replayplaying)();
    int32_t (*option)(int32_t n);
    // The set-piece aim point (engine units), when aiming is active.
    const int32_t* (*aimpoint)();
    // 0 no card, 1 yellow, 2 red (the referee's motion shows one).
    int32_t (*refereecard)();
    void (*systemtask)();
    void (*MODEL_drawslots)();
    // 1 when nothing drawn later over the scene with texts of its own (the
    // panel's boxes) meets the rectangle (right and bottom exclusive).
    int32_t (*labelclear)(int32_t left, int32_t top, int32_t right, int32_t bottom);
};
extern MODELDRAWHOOKS MODEL_drawhooks;
// Hooks and frame values back at their defaults.
void MODEL_resetdraw();

// The blits and mappers the drawing calls (tests record through them).
struct MODELBLITS {
    void (*textureshape)(SHAPE* shape, const int32_t* screen);
    void (*textureshape2)(SHAPE* shape, const int32_t* screen);
    void (*mapquadsmaskf)(SHAPE* shape, const int32_t* screen);
    void (*scaletmaskf2)(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);
    void (*scaletmaskxffactor)(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
    void (*text)(const char* text, int32_t x, int32_t y, int32_t ramp);
    void (*colourtable)(const uint8_t* table);
};
extern MODELBLITS MODEL_blits;

// Arrow shape by horizontal x 3 + vertical code; entry 0 is never used.
extern const int32_t ARROWINDEX[9];

void MODEL_drawall(R3DMATRIX* matrix);
void MODEL_drawoffscreen();
void MODEL_draw(R3DMATRIX* matrix, int32_t i);
void MODEL_drawmarker(R3DMATRIX* matrix, int32_t i);
void MODEL_transformball(R3DMATRIX* matrix);
void MODEL_drawball(R3DMATRIX* matrix);
void MODEL_drawballshadow(R3DMATRIX* matrix);
void MODEL_drawtarget(R3DMATRIX* matrix);
int32_t MODEL_offwindow(const OCOORD* point, int32_t depth, int32_t halfwidth, int32_t halfheight);
// Binds the view's player stages (players, off-screen arrows, detail
// distances) and the limb sprites (view start-up).
void MODEL_installdraw();
// The level a camera depth draws with (0 low, 1 medium, 2 high).
int32_t MODEL_detaillevel(int32_t depth);

} // namespace kova
