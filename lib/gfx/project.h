// The current perspective projection: view space (x right, y up, z forward)
// to screen pixels (x right, y down), by division or through a table of
// reciprocals of depth.
#pragma once
#include <array>
#include <cstdint>

#include "lib/gfx/vecmat.h"

namespace kova {

// What a point at or behind the near limit projects to, in both words.
constexpr int32_t PROJECTCLIPPED = INT32_MIN;

// PROJECTION, the current projection: these globals.
extern int32_t cenxpix; // half the view's width and height, pixels
extern int32_t cenypix;
extern int32_t originx; // the view's top-left corner on the screen
extern int32_t originy;
extern int32_t centerx; // the view centre on the screen
extern int32_t centery;
extern int32_t xscale; // focal lengths in pixels; yscale is negative (screen y runs down)
extern int32_t yscale;
extern int32_t xbangle; // half angles of view, coarse
extern int32_t ybangle;
// Bit 0 is set whenever a point at or behind the near limit is projected;
// never cleared here.
extern int32_t zclipflag;
// The current fast-projection table (1,024 entries), at first libztbl.
extern int32_t* ztbl;
extern std::array<int32_t, 1024> libztbl;
// yscale x 65,536 / xscale, kept beside the table by initfastproject.
extern int32_t ztblratio;
// The near limit of fastprojectp (a library system variable).
extern int32_t zclipvalue;

void setprojectp(uint32_t xdegrees, uint32_t ydegrees, int32_t width, int32_t height);
void setprojectpb(int32_t xangle, int32_t yangle, int32_t width, int32_t height);
void projectorgp(int32_t x, int32_t y);
void projectp(const VECTOR* point, VECTOR2D* result);
// Returns the current table; a non-null argument becomes the current table.
int32_t* setfastprojecttable(int32_t* table);
void initfastproject();
// Depths above zclipvalue and below 16,777,216.
void fastprojectp(const VECTOR* point, VECTOR2D* result);

// The projection back as the program starts.
void projectreset();

} // namespace kova
