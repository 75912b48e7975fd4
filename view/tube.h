// Limb sprites: the arms and legs of the medium and high player models are
// pre-rendered sprites picked by the limb's tilt to the line of sight and its
// roll about its own axis, stretched between the two projected joints and
// handed to the frame's depth-sorted list like any polygon.
#pragma once
#include <cstdint>
#include <string>

#include "lib/gfx/shape.h"
#include "lib/gfx/vecmat.h"
#include "view/model.h"
#include "view/r3d.h"

namespace kova {

constexpr int32_t TUBE_MAXGROUPS = 15; // the limb table's capacity
constexpr int32_t TUBE_MAXGROUPSIZE = 100;
constexpr int32_t TUBE_SETS = 10;

struct TUBESPRITE {
    SHAPE* shape;
    int32_t width; // width / widest width of the set, 16.16
    int32_t centre; // centre x / width, 16.16
    int32_t anchor; // distance of the two anchors in pixels, 16.16
    int32_t y0, x0, rightx0, belowy1, x1, rightx1; // y0, x0, width - x0, height - y1, x1, width - x1
};

struct TUBESET {
    TUBESPRITE* sprites; // block "tube3"; groups by descending tilt, each by ascending roll
    int32_t count;
    int32_t groups;
    int32_t sizes[TUBE_MAXGROUPS];
    int32_t keys[TUBE_MAXGROUPS];
};

// The sets of this match (built by MODEL_buildlimbtables), their art rows
// and the limb drawing's detail flag (1 for the high model).
extern TUBESET TUBE_sets[TUBE_SETS];
extern const int32_t TUBE_setrows[TUBE_SETS];
extern int32_t tubehighdetail;

int32_t TUBE_hexdigit(char c); // -1 for no hex digit
// 1 when the four characters are hex digits; roll in degrees (value x 2) and tilt.
int32_t TUBE_parsename(const char* name, int32_t* roll, int32_t* tilt);
// Builds a set from a bank. Returns 0 and a reason when the bank cannot
// serve (a damaged shape, no 8-bit shape, a shape without a hex name or
// anchors, more than 15 tilt groups or 100 sprites in one group); nothing is
// reserved then.
int32_t TUBE_buildset(SHAPEFILE* bank, TUBESET* set, std::string* reason);
void TUBE_freeset(TUBESET* set);
void TUBE_initlimb(TUBELIMB* limb, const TUBESET* set, int32_t rolloffset, int32_t thickness, int32_t mirror,
                   uint8_t* colourtable);
// The nearest group to a tilt given as a 16.16 fraction of half a turn;
// lo and hi receive the bracketing groups.
int32_t TUBE_findgroup(int32_t f, const TUBELIMB* limb, int32_t* lo, int32_t* hi);
void TUBE_offsetcorner(OCOORD* corner, const OCOORD* s, int32_t f, int32_t side);
// 1 when a sprite went to the frame's list, 0 when the limb was not drawn.
int32_t TUBE_draw(TUBELIMB* limb);
// The 3-D pipeline's hand-over (R3D_tubehook): points the limb table at
// this draw's points and draws.
void TUBE_drawhook(R3DLIMB* limb);
// Builds the ten sets (art rows of TUBE_setrows) and fills the eight limb
// tables of every player of both teams and the referee. A bank that cannot
// serve ends the program with its reason.
void MODEL_buildlimbtables(int32_t* counts);
// The limb tables of one record by his kind (0 outfield, 1 goalkeeper, 2 the
// referee) and his team's sleeve and thigh flags.
void TUBE_initplayer(TUBELIMB* limbs, int32_t kind, int32_t sleeves, int32_t thighs, uint8_t* colourtable);
// Binds the limb builder and the pipeline's limb hand-over (view start-up).
void TUBE_install();

// The vector kit (64-bit where products grow).
VECTOR TUBE_vecsub(const VECTOR& a, const VECTOR& b);
int64_t TUBE_dot(const VECTOR& a, const VECTOR& b);
VECTOR TUBE_vecscale(const VECTOR& a, int64_t k);
VECTOR TUBE_cross(const VECTOR& a, const VECTOR& b);
VECTOR TUBE_normal(const VECTOR& p, const VECTOR& q, const VECTOR& r);
VECTOR TUBE_perpendicular(const VECTOR& a, const VECTOR& b);
void TUBE_sidestep(OCOORD* corner, const OCOORD* s, int32_t side);
int32_t TUBE_projsize(int32_t size, const OTPOINT& point);
void TUBE_line16(const OCOORD& a, const OCOORD& b, uint32_t colour);
// The screen length sqrt(dx^2 + dy^2) in 16.16.
int32_t TUBE_length16(int32_t dx, int32_t dy);

} // namespace kova
