// Linear texture mapping: an 8-bit shape mapped affinely onto a convex
// polygon of the current window. Texture coordinates are interpolated along
// the edges and across each row, and every row goes to a span renderer picked
// from linmapspantbl. Quotients come from the reciprocal table divtable.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/span.h"

namespace kova {

constexpr int DIVTABLESIZE = 1024;
// divtable[i] = floor(2^30 / i) + 1; d / i is the high word of (4d) x divtable[i].
extern uint32_t divtable[DIVTABLESIZE];
extern int divtableready;

// Byte offsets of the source shape's rows: entry r = r x shaperowstride.
constexpr int SHAPEROWTBLSIZE = 480;
extern int32_t shaperowtbl[SHAPEROWTBLSIZE];
extern int32_t shaperowcount;
extern int32_t shaperowstride;

struct LINMAPEDGE {
    int32_t x; // current x (pixels)
    int32_t xstep; // floor(dx / dy)
    int32_t xerrinc; // dx - xstep * dy
    int32_t dy; // rows of the edge: the error's denominator
    int32_t xerr;
    int32_t y; // row of the upper end
    int32_t rows; // rows still to walk
    int32_t u, v; // 16.16 texture position
    int32_t du, dv;
};

// Polygons of up to 16 vertices; clipping adds at most one vertex a side to a
// convex polygon, so the edges and clip buffers hold 32.
constexpr int LINMAPMAXVERTICES = 16;
constexpr int LINMAPEDGES = 32;
constexpr int CLIPBUFFERVERTICES = 32;
extern LINMAPEDGE linmapedges[LINMAPEDGES];

extern SHAPE* linmapsource;
extern uint8_t* linmapdest;
extern SPANRENDERER linmapspanfn;
// Renderers by index: 0 opaque, 1 255 transparent, 2 shadow mask, 3 and 7
// filtered, 4-6 as 0-2 through colourx.
extern SPANRENDERER linmapspantbl[8];

void initdivtable();
// d / i through divtable (any i > 0; past the table the reciprocal is made on
// the spot). 0 for i <= 0.
int32_t divtablequotient(int64_t d, int32_t i);
void initshaperowtbl(SHAPE* shape);
// Byte offset of source row r (any sign) for the stride in force.
int32_t shaperowoffset(int32_t r);

// Vertices are (x, y) pairs of window pixels; texture points (u, v) pairs of
// 16.16 source pixels, one for each vertex. Orientation 0 is worked out here;
// otherwise a negative one walks clockwise. 1 when spans were drawn.
int linmappoly(SHAPE* shape, int n, const int32_t* texture, const int32_t* screen, int32_t orientation, int renderer);
void linmapshape(SHAPE* shape, const int32_t* screen, int32_t orientation, int renderer);
int linmappolyptrs(SHAPE* shape, int n, const int32_t* screen, const int32_t* const* texture, int32_t orientation,
                   int renderer);

void linmapedge(LINMAPEDGE* edge, const int32_t* a, const int32_t* b, const int32_t* ta, const int32_t* tb);
void linmapwalkcw(int top, int next, int n);
void linmapwalkccw(int top, int next, int n);

// Sutherland-Hodgman passes against one side of the clip rectangle: each
// replaces both vertex pointers with its own buffers and returns the new
// count (0 when the result would not fit the buffers).
int clippolyleft(int n, int32_t** screen, int32_t** texture);
int clippolyright(int n, int32_t** screen, int32_t** texture);
int clippolytop(int n, int32_t** screen, int32_t** texture);
int clippolybottom(int n, int32_t** screen, int32_t** texture);
// The vertex where edge p-q (p inside) crosses the line x = boundary (or
// y = boundary): screen point and texture point written to out and tout.
void clipedgex(const int32_t* p, const int32_t* q, const int32_t* tp, const int32_t* tq, int32_t boundary, int32_t* out,
               int32_t* tout);
void clipedgey(const int32_t* p, const int32_t* q, const int32_t* tp, const int32_t* tq, int32_t boundary, int32_t* out,
               int32_t* tout);

// The mapper's tables, edges and span routines back as the program starts.
void linpolyreset();

} // namespace kova
