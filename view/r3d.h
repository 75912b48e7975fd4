// The match view's 3-D pipeline: rotation matrices from angles and poses,
// one current transform, projection to screen points, and the polygon list
// that collects visible polygons, sorts them by depth and paints them back
// to front with the library's fillers and texture mappers.
#pragma once
#include <cstdint>

#include "lib/gfx/vecmat.h"
#include "view/pcob.h"

namespace kova {

// Twelve words: the library's 3 x 3 rotation (16.16, the same storage: a
// point's x' takes words 0, 3, 6) and a translation of integers.
struct R3DMATRIX {
    MATRIX rotation;
    int32_t translation[3];
};
static_assert(sizeof(R3DMATRIX) == 48);

struct OTPOINT {
    int32_t x, y, z;
};
struct OCOORD {
    int32_t x, y;
};

struct POLYINFO {
    PCMATERIAL* material;
    int32_t points[8]; // four screen points x, y
    int16_t count;
    int16_t hasuv;
    int32_t u[4];
    int32_t v[4];
};

using PSORTV = uint32_t;

// A point behind the eye projects to this in both words.
constexpr int32_t R3D_BEHIND = INT32_MIN;

extern R3DMATRIX currentmatrix;

// The list's state (read by tests and the drawing groups' checks).
struct R3DLIST {
    int32_t entries, keys, sorted;
    int32_t nextentry, nextkey;
    int32_t full, added;
    int32_t points, polygons, spare; // R3D_alloc's sizes
    int32_t overflows; // drawing groups that filled the list (checks)
};
extern R3DLIST r3dlist;
extern OTPOINT* r3dviewpoints; // "otpoint2"
extern OCOORD* r3dscreenpoints; // "ocoord"
extern POLYINFO* r3dpolys; // "polyinfo"
extern PSORTV* r3dkeys; // "psortv"

// What draws one list entry: the filler's number (R3DFILL), the material,
// the vertex count, the screen points and, for the triangle mappers, the
// texel points (pairs). Tests record through it; the default paints.
enum R3DFILL : int32_t {
    R3DF_FILLQUAD, R3DF_FILLPOLYRECT,
    R3DF_MAPTRIMOVF, R3DF_MAPQUADMOVF, R3DF_LINMAP0, R3DF_TEXTURESHAPE3,
    R3DF_MAPTRITMASKF, R3DF_MAPQUADTMASKF, R3DF_LINMAP1, R3DF_TEXTURESHAPE4,
    R3DF_MAPTRIMOVXF, R3DF_MAPQUADTMASKXF, R3DF_LINMAP4, R3DF_TEXTURESHAPE2,
    R3DF_MAPTRITMASKXF, R3DF_LINMAP5, R3DF_TEXTURESHAPE,
    R3DF_MAPQUADLUTF,
};
using R3DFILLER = void (*)(int32_t filler, const PCMATERIAL* material, int32_t count, const int32_t* screen,
                           const int32_t* texels);
extern R3DFILLER R3D_filler;
void R3D_fill(int32_t filler, const PCMATERIAL* material, int32_t count, const int32_t* screen,
              const int32_t* texels);

// Where a limb mesh goes (the limb sprites); draws nothing until they exist.
struct R3DLIMB {
    PCMESH* mesh;
    OCOORD screen[2];
    OTPOINT view[2];
    VECTOR direction;
};
extern void (*R3D_tubehook)(R3DLIMB* limb); // TUBE_draw

void R3D_anglematrix(R3DMATRIX* matrix, int32_t a, int32_t b, int32_t c);
void R3D_viewmatrix(R3DMATRIX* matrix, int32_t yaw, int32_t pitch);
void R3D_settranslation(R3DMATRIX* matrix, const VECTOR* vector);
void R3D_setmatrix(const R3DMATRIX* matrix);
void R3D_transform(int32_t n, const OTPOINT* source, OTPOINT* destination);
void R3D_project(int32_t n, const OTPOINT* source, OCOORD* screen, OTPOINT* view);
void R3D_projectfixed(int32_t n, const OTPOINT* source, OCOORD* screen, OTPOINT* view);
void R3D_projectpoint(const OTPOINT* point, OCOORD* screen);
void R3D_projectlist(int32_t n, const OTPOINT* view, OCOORD* screen);
// One matrix product of the pipeline: ((x >> 4) x (y >> 4)) >> 8.
int32_t R3D_mul(int32_t x, int32_t y);

void R3D_alloc(int32_t points, int32_t polygons, int32_t spare);
void R3D_free();
// Forgets the sort's scratch list, as the program starts (frees nothing).
void R3D_reset();
void R3D_beginlist();
// Returns 0 when the object's vertex numbers do not fit the point buffers
// (nothing added), else 1.
int32_t R3D_addobject(PCOBHEADER* object, const R3DMATRIX* base, int32_t cull);
void R3D_addpolygon(PCMESH* mesh, const OTPOINT* view, const OCOORD* screen, int32_t cull);
int32_t R3D_addsprite(PCMATERIAL* material, const OCOORD* corners, int32_t depth, int32_t mirror);
void R3D_drawlist();

} // namespace kova
