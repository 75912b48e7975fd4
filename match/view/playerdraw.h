// The players, the referee and the ball, once a frame: what lies flat on the
// ground first (ball shadow, player shadows, controller markers, the target
// ring), then every visible figure and the ball sprite from far to near,
// each player through the polygon list on his own; later in the frame the
// arrows that point at this machine's players outside the view.
#pragma once
#include <cstdint>

#include "lib/gfx/font/font.h"
#include "lib/gfx/shape.h"
#include "match/view/r3d.h"

namespace kova {

struct MATCHPLAYER;

constexpr int32_t MODEL_RECORDS = 23; // team 0's 11, team 1's 11, the referee
constexpr int32_t MODEL_REFEREE = 22;
constexpr int32_t MODEL_BALLITEM = 255;

// Record flags, rebuilt every frame.
enum : int32_t {
    MODELF_COLOUR = 0x0F,
    MODELF_FREE = 0x20, // no controller
    MODELF_REMOTE = 0x40, // controlled from another machine
    MODELF_BALL = 0x80, // has the ball
};

// What the drawing reads of the player records each frame (the render
// positions and per-player words the records own; positions start off the
// pitch at x 65,536).
struct MODELDRAWRECORDS {
    int32_t teamcount[2];
    int32_t hiddenteam; // -1, or the one side shown alone
    int32_t mediumdistance, lowdistance;
    int32_t smallart;
    OTPOINT world[MODEL_RECORDS];
    OTPOINT camera[MODEL_RECORDS];
    OCOORD screen[MODEL_RECORDS];
    int32_t flags[MODEL_RECORDS];
    int32_t drawn[MODEL_RECORDS];
    int32_t heading[MODEL_RECORDS]; // 1,024 steps to the turn
    int32_t trophy[MODEL_RECORDS];
    int32_t shirt[MODEL_RECORDS];
    MATCHPLAYER* player[MODEL_RECORDS];
    int32_t shadowquad[4][3]; // corner offsets (x, 0, z)
};
extern MODELDRAWRECORDS MODEL_drawrecords;

// The ground and marker art and the colour tables the drawing selects.
struct MODELDRAWART {
    SHAPE* shadow;
    SHAPE* ballshadow;
    SHAPE* stars[2]; // ball owner's marker, player marker
    SHAPE* arrows[8];
    SHAPE* target;
    SHAPE* ball[12]; // unmirrored frames
    SHAPE* mirrored[16]; // the left-right copy
    uint8_t* markertables[5]; // colour numbers 0-3, 4 for another machine
    uint8_t* arrowtables[4];
    uint8_t* shadowtable; // the player shadow's darkening
    const void* numberfont; // "begoth12.ffn"
    const void* labelfont; // "begoth8.ffn"
};
extern MODELDRAWART MODEL_drawart;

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
// Defaults: no replay frame to unpack (the positions stay as written), no
// controllers, this machine 0, no menu or replay, options 7 and 20 as the
// options table says, no model (only ground items and the ball), no card.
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
    // The model of a detail level; setpose and bindparts before it is added.
    PCOBHEADER* (*model)(int32_t level);
    void (*setpose)(int32_t record, int32_t level);
    void (*bindparts)(int32_t record, int32_t level);
    // A bone's matrix of a level after the model was added (null: none).
    R3DMATRIX* (*bone)(int32_t level, int32_t bone);
    void (*drawtrophy)(R3DMATRIX* bone);
    // 0 no card, 1 yellow, 2 red (the referee's motion shows one).
    int32_t (*refereecard)();
    void (*KIT_drawindicator)(R3DMATRIX* bone, int32_t red);
    void (*systemtask)();
    void (*MODEL_drawslots)();
};
extern MODELDRAWHOOKS MODEL_drawhooks;
// Hooks, frame values and records back at their defaults.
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
// The level a camera depth draws with (0 low, 1 medium, 2 high).
int32_t MODEL_detaillevel(int32_t depth);

} // namespace kova
