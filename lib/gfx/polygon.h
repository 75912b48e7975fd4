// Flat polygon fill in the current window: in a colour (rectangles row by
// row) or as a shade that darkens what is on screen. One scan converter
// traces the outline into left and right edge tables; every pixel the traced
// outline touches is filled (all edges inclusive). Written for polygons whose
// outline runs monotonically in y on both sides from the top vertex to the
// bottom one (convex polygons among them); other outlines stay within the
// window and the tables but give no defined picture.
#pragma once
#include <cstdint>

namespace kova {

struct POLYVERTEX {
    int32_t x;
    int32_t y;
};

// Rows of the edge tables: the window rows a fill can reach.
constexpr int32_t EDGEROWS = 4096;
struct EDGETABLES {
    int32_t left[EDGEROWS];
    int32_t right[EDGEROWS];
};

// Span function: draws rows first .. first + rows - 1 from left[i] to right[i].
using POLYSPANFN = void (*)(const int32_t* left, const int32_t* right, int32_t firstrow, int32_t rows, uint32_t colour);
// Line function: draws degenerate polygons (a point or a column).
using POLYLINEFN = void (*)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

extern POLYSPANFN polyspanfn;
extern POLYLINEFN polylinefn;

// Shade entries (no colour; degenerate ones draw in colour 0). The digit is
// the edge mode of the second side: 1 merges per row, 0 decides per edge.
void fillpoly1(int32_t count, const POLYVERTEX* vertices);
void fillpoly0(int32_t count, const POLYVERTEX* vertices);
void fillpolyargs1(int32_t count, ...); // x0, y0, x1, y1, ... as int
void fillpolyargs0(int32_t count, ...);
// Colour entries.
void fillpolyrectargs0(uint32_t colour, int32_t count, const POLYVERTEX* vertices);
void fillpolyrect(uint32_t colour, int32_t count, ...);
void fillpolyrect1(uint32_t colour, int32_t count, ...);
void fillquad(uint32_t colour, const POLYVERTEX* vertices);
void fillquadargs(uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3);

// The shade worker and the scan converter itself (with the span and line
// functions in force).
void fillpolyshade(int mode, uint32_t colour, int32_t count, const POLYVERTEX* vertices);
void fillpolygon(int mode, uint32_t colour, int32_t count, const POLYVERTEX* vertices);

void rectspans(const int32_t* left, const int32_t* right, int32_t firstrow, int32_t rows, uint32_t colour);
void shadespans(const int32_t* left, const int32_t* right, int32_t firstrow, int32_t rows, uint32_t colour);

// The span and line routines back at the defaults.
void polygonreset();

} // namespace kova
