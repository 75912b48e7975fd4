// Textured and rotated shapes: part of a shape drawn into a screen triangle,
// or a whole shape into a quadrilateral as two triangles, with an affine
// mapping. The source step from one pixel to the next is the same on every
// row of a triangle, so each triangle builds one column table and draws its
// rows with the scaled shapes' row writers.
#pragma once
#include <cstdint>

#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"

namespace kova {

// Widest middle span of a triangle, in pixels.
constexpr int MAPTRIMAXWIDTH = 1536;

// The rasteriser: three source points and three screen points, all 16.16
// with the half-pixel added, as (x, y) pairs.
void maptrirows(ROWWRITER writer, SHAPE* shape, const int64_t* source, const int64_t* screen);

// Triangles: (shape, three source points, three screen points), integer
// pairs. The shape's pixels must already have the window's size.
void maptrimovf(SHAPE* shape, const int32_t* source, const int32_t* screen);
void maptritmaskf(SHAPE* shape, const int32_t* source, const int32_t* screen);
void maptrimovxf(SHAPE* shape, const int32_t* source, const int32_t* screen);
void maptritmaskxf(SHAPE* shape, const int32_t* source, const int32_t* screen);
void maptrismaskf(SHAPE* shape, const int32_t* source, const int32_t* screen);
void maptrilutf(SHAPE* shape, const int32_t* source, const int32_t* screen);

// Whole shapes onto four screen points (converted to the window's type when
// they differ). The outermost row and column of the shape are not sampled.
void mapquadmovf(SHAPE* shape, const int32_t* screen);
void mapquadtmaskf(SHAPE* shape, const int32_t* screen);
void mapquadtmaskxf(SHAPE* shape, const int32_t* screen);
void mapquadsmaskf(SHAPE* shape, const int32_t* screen);
void mapquadlutf(SHAPE* shape, const int32_t* screen);
// The four corners picked from an array of screen points by index.
void mapquadindexedmovf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3);
void mapquadindexedtmaskf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3);
void mapquadindexedtmaskxf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3);
void mapquadindexedsmaskf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3);
void mapquadindexedlutf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3);

} // namespace kova
