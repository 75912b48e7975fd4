/*
 * Draws a polygon textured from an 8-bit shape into the current window, one horizontal span per
 * row. linmappoly cuts the outline against up to four window sides, turns each side into an edge
 * record, then walks two chains of records down from the top vertex. At each row the two edges
 * give the span's ends and texture coordinates, and a renderer picked from a table writes it.
 * Source, destination, row, edge records and clip buffers are shared globals, so one polygon must
 * finish before the next starts. initdivtable has to run before the first polygon.
 */
#include "lib/gfx/linpoly.h"

#include <iterator>
#include <algorithm>
#include <cstring>

#include "lib/gfx/filterspan.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"

namespace kova {

// Entry i holds floor(2^30 / i) + 1, so division by i becomes a multiplication. Entry 0 is a
// filler, as divtablequotient turns away divisors below 1.
uint32_t divtable[DIVTABLESIZE];
int divtableready = 0;

// Byte offsets of rows for one stride at a time. shaperowcount tells how many rows are vouched for
// and shaperowstride which stride they were built with; the three must change together.
int32_t shaperowtbl[SHAPEROWTBLSIZE];
int32_t shaperowcount = 0;
int32_t shaperowstride = 0;

// One record per polygon side; record i joins vertex i - 1 to vertex i, and record 0 closes the
// ring.
LINMAPEDGE linmapedges[LINMAPEDGES];
SHAPE* linmapsource = nullptr;
uint8_t* linmapdest = nullptr;
SPANRENDERER linmapspanfn = nullptr;

SPANRENDERER linmapspantbl[8] = {spanmovf,  spantmaskf,  spansmaskf,  linmapfilterspan,
                                 spanmovxf, spantmaskxf, spansmaskxf, linmapfilterspan};

namespace {

// Row of the destination pointer while a walk runs.
int32_t linmaprow = 0;

// Four clippers, each with a buffer of screen and one of texture points.
int32_t clipbuffers[8][2 * CLIPBUFFERVERTICES];

// The line is a fixed label handed in by the caller, such as 91 or 301, not the position in this
// source.
[[noreturn]] void linpolyfail(int line, const char* format, int value = 0)
{
    abortfile = "cmn\\linpoly";
    abortline = line;
    assertmessage(format, value);
}

// Needs i above 0. Past the table, or before it is built, the same formula is computed directly,
// so the result doesn't depend on which path was taken.
uint32_t reciprocal(int32_t i)
{
    if (i < DIVTABLESIZE && divtableready)
        return divtable[i];
    return uint32_t((1u << 30) / uint32_t(i) + 1);
}

} // namespace

void initdivtable()
{
    if (divtableready)
        return;
    divtable[0] = 0;
    for (uint32_t i = 1; i < DIVTABLESIZE; i++)
        divtable[i] = (1u << 30) / i + 1;
    divtableready = 1;
}

// d / i by reciprocal: 4d times about 2^30 / i, shifted down 32 bits. For d = 100, i = 10 that is
// 400 x 107374183 >> 32 = 10. The reciprocal is slightly large and the shift rounds down, so d =
// -100 gives -11, not -10. The 128-bit product leaves room for differences wider than 32 bits.
int32_t divtablequotient(int64_t d, int32_t i)
{
    if (i <= 0)
        return 0;
    __int128 p = __int128(d * 4) * reciprocal(i);
    return int32_t(int64_t(p >> 32));
}

// Makes the row table fit this shape. A table with the same stride and enough rows is kept, so
// drawing repeatedly from shapes of equal width costs nothing here.
void initshaperowtbl(SHAPE* shape)
{
    int32_t bytes = shaperowbytes(shape);
    int32_t h = std::max(shapeheight(shape), 0);
    if (bytes == shaperowstride && h <= shaperowcount)
        return;
    // Checked before anything changes, so a caught abort leaves a table that
    // still says what it holds.
    if (h > SHAPEROWTBLSIZE)
        linpolyfail(91, "initshaperowtbl - SHAPE TOO TALL %d\n", h);
    int32_t from = 0;
    // With an unchanged stride only the missing rows are added, starting at the group of four that
    // holds the old end: 6 known rows restart at row 4.
    if (bytes == shaperowstride)
        from = shaperowcount & ~3;
    else
        shaperowstride = bytes;
    shaperowcount = h;
    // Rows are filled in groups of four, so up to three entries past h are written; h = 5 fills
    // 0-7. The table size must therefore be a multiple of four.
    for (int32_t r = from; r < h; r += 4)
        for (int32_t k = r; k < r + 4; k++)
            shaperowtbl[k] = k * bytes;
}

int32_t shaperowoffset(int32_t r)
{
    if (r >= 0 && r < shaperowcount)
        return shaperowtbl[r];
    // Steps up the shape use the same entries, negated.
    if (r < 0 && r > -shaperowcount)
        return -shaperowtbl[-r];
    // Rows outside the table are multiplied out, with the stride of the last initshaperowtbl call.
    return int32_t(int64_t(r) * shaperowstride);
}

// ---------------------------------------------------------------------------
// Clipping.

namespace {

// Round n / d to the nearest integer, a half up.
int64_t roundratio(__int128 n, __int128 d)
{
    if (d < 0)
        n = -n, d = -d;
    // Computes floor((2n + d) / 2d). For -5 / 2 that is -8 / 4 = -2, the half going up. C++
    // division cuts toward zero, so a negative quotient with a remainder needs one less: -7 / 4
    // gives -10 / 8, cut to -1, corrected to -2.
    __int128 q = 2 * n + d, dd = 2 * d;
    __int128 r = q / dd;
    if ((q % dd) != 0 && q < 0)
        r -= 1;
    return int64_t(r);
}

// fixlerp on 64-bit operands: a + (b - a) t, t a 16.16 fraction, a half up.
int64_t lerp16(int64_t a, int64_t b, int64_t t)
{
    int64_t p = (b - a) * t;
    // Bit 15 of the product is the half: from 0 to 3 at t = 32768 the product is 98304, giving 1 +
    // 1 = 2.
    return a + (p >> 16) + ((p >> 15) & 1);
}

// The crossing of edge p-q with the line where coordinate 'axis' equals the
// boundary. Within 16-bit reach the fraction is a 16.16 t as the library's
// lerp takes it; longer edges would lose the position to t's precision, so
// they are solved exactly.
void clipedge(int axis, const int32_t* p, const int32_t* q, const int32_t* tp, const int32_t* tq, int32_t boundary,
              int32_t* out, int32_t* tout)
{
    int other = 1 - axis;
    int64_t span = int64_t(q[axis]) - p[axis], num = int64_t(boundary) - p[axis];
    out[axis] = boundary;
    // Both ends share the coordinate, so there is no crossing to solve and p's values are taken.
    // clippass doesn't get here, since its two ends lie on opposite sides of the boundary.
    if (span == 0) {
        out[other] = p[other];
        tout[0] = tp[0], tout[1] = tp[1];
        return;
    }
    if (span > -32768 && span < 32768) {
        // With p at x = -10, q at x = 30 and boundary 0, span is 40, num 10 and t 16384, a quarter
        // of the way; y running from 0 to 8 then crosses at 2.
        int64_t t = (num * 65536) / span;
        out[other] = int32_t(lerp16(p[other], q[other], t));
        for (int k = 0; k < 2; k++)
            tout[k] = tp[k] == tq[k] ? tp[k] : int32_t(lerp16(tp[k], tq[k], t));
        return;
    }
    out[other] = int32_t(p[other] + roundratio(__int128(int64_t(q[other]) - p[other]) * num, span));
    for (int k = 0; k < 2; k++)
        tout[k] = int32_t(tp[k] + roundratio(__int128(int64_t(tq[k]) - tp[k]) * num, span));
}

// One pass of polygon clipping against a single boundary: inside vertices are kept and a crossing
// is added wherever a side changes over. The result goes to buffers 'buffer' and 'buffer + 1', and
// the caller's pointers are moved there. Each side has its own pair because a pass reads the
// output of the one before.
template <typename INSIDE>
int clippass(int n, int32_t** screen, int32_t** texture, int buffer, int axis, int32_t boundary, INSIDE inside)
{
    int32_t* os = clipbuffers[buffer];
    int32_t* ot = clipbuffers[buffer + 1];
    const int32_t* s = *screen;
    const int32_t* t = *texture;
    int m = 0;
    bool fits = true;
    auto emit = [&](const int32_t* v, const int32_t* tv) {
        if (m >= CLIPBUFFERVERTICES) {
            fits = false;
            return;
        }
        os[2 * m] = v[0], os[2 * m + 1] = v[1];
        ot[2 * m] = tv[0], ot[2 * m + 1] = tv[1];
        m++;
    };
    for (int i = 0; i < n; i++) {
        int j = i + 1 == n ? 0 : i + 1;
        const int32_t *a = s + 2 * i, *b = s + 2 * j, *ta = t + 2 * i, *tb = t + 2 * j;
        bool ain = inside(a), bin = inside(b);
        if (ain)
            emit(a, ta);
        if (ain != bin) {
            // The crossing is worked out from the inside end whichever way the side runs, so two
            // polygons sharing a side in opposite directions get the same rounded point.
            const int32_t *p = ain ? a : b, *q = ain ? b : a, *tp = ain ? ta : tb, *tq = ain ? tb : ta;
            int32_t v[2], tv[2];
            clipedge(axis, p, q, tp, tq, boundary, v, tv);
            // An inside vertex lying on the left or top boundary is its own crossing and was, or
            // will be, emitted as a vertex; this keeps it from appearing twice.
            if (v[0] != p[0] || v[1] != p[1])
                emit(v, tv);
        }
    }
    *screen = os;
    *texture = ot;
    // An outline that overflows the buffer counts as empty, and linmappoly then drops it whole
    // rather than drawing a part.
    return fits ? m : 0;
}

} // namespace

void clipedgex(const int32_t* p, const int32_t* q, const int32_t* tp, const int32_t* tq, int32_t boundary, int32_t* out,
               int32_t* tout)
{
    clipedge(0, p, q, tp, tq, boundary, out, tout);
}

void clipedgey(const int32_t* p, const int32_t* q, const int32_t* tp, const int32_t* tq, int32_t boundary, int32_t* out,
               int32_t* tout)
{
    clipedge(1, p, q, tp, tq, boundary, out, tout);
}

int clippolyleft(int n, int32_t** screen, int32_t** texture)
{
    int32_t b = currentwindow.minx;
    return clippass(n, screen, texture, 0, 0, b, [b](const int32_t* v) { return v[0] >= b; });
}

// The inside test excludes maxx, yet crossings are placed at maxx itself. That fits the spans,
// whose right end is not drawn.
int clippolyright(int n, int32_t** screen, int32_t** texture)
{
    int32_t b = currentwindow.maxx;
    return clippass(n, screen, texture, 2, 0, b, [b](const int32_t* v) { return v[0] < b; });
}

int clippolytop(int n, int32_t** screen, int32_t** texture)
{
    int32_t b = currentwindow.miny;
    return clippass(n, screen, texture, 4, 1, b, [b](const int32_t* v) { return v[1] >= b; });
}

int clippolybottom(int n, int32_t** screen, int32_t** texture)
{
    int32_t b = currentwindow.maxy;
    return clippass(n, screen, texture, 6, 1, b, [b](const int32_t* v) { return v[1] < b; });
}

// ---------------------------------------------------------------------------
// Edges and walkers.

void linmapedge(LINMAPEDGE* edge, const int32_t* a, const int32_t* b, const int32_t* ta, const int32_t* tb)
{
    // Builds the record from the upper end to the lower, whichever order the ends come in. A
    // horizontal side only gets rows = 0, which the walk skips; its other fields stay stale.
    int64_t dy = int64_t(b[1]) - a[1];
    if (dy == 0) {
        edge->rows = 0;
        return;
    }
    if (dy < 0) {
        std::swap(a, b);
        std::swap(ta, tb);
        dy = -dy;
    }
    int64_t dx = int64_t(b[0]) - a[0];
    // x moves by a whole step plus an error count. For dx = -7 over 3 rows the step is -3 with 2
    // thirds left over, so x runs 0, -3, -5, -7 and lands exactly on the lower end.
    int64_t q = dx / dy, r = dx % dy;
    if (r < 0) // floor, with the error counted up from 0
        q -= 1, r += dy;
    edge->x = a[0];
    edge->xstep = int32_t(q);
    edge->xerrinc = int32_t(r);
    edge->dy = int32_t(dy);
    edge->xerr = 0;
    edge->y = a[1];
    // The lower end's row is not counted; the next edge of the chain starts there, so no row is
    // drawn twice.
    edge->rows = int32_t(dy);
    edge->u = ta[0];
    edge->v = ta[1];
    edge->du = divtablequotient(int64_t(tb[0]) - ta[0], int32_t(dy));
    edge->dv = divtablequotient(int64_t(tb[1]) - ta[1], int32_t(dy));
}

namespace {

inline void stepedge(LINMAPEDGE& e)
{
    e.x += e.xstep;
    // Added as unsigned so that an overflow wraps instead of being undefined.
    e.u = int32_t(uint32_t(e.u) + uint32_t(e.du));
    e.v = int32_t(uint32_t(e.v) + uint32_t(e.dv));
    e.xerr += e.xerrinc;
    // xerrinc is less than dy, so one correction per row is enough.
    if (e.xerr >= e.dy) {
        e.x += 1;
        e.xerr -= e.dy;
    }
}

// Draws the pixels from left.x up to but not including right.x. Edges that touch or are crossed
// give no width and draw nothing, so a convex polygon walked with the wrong orientation leaves no
// pixels.
void linmapspan(const LINMAPEDGE& left, const LINMAPEDGE& right)
{
    int64_t lx = left.x, width = int64_t(right.x) - left.x;
    if (width <= 0)
        return;
    int64_t u = left.u, v = left.v;
    // Steps per pixel come from the full width, before the span is cut, so a cut span keeps the
    // texture slope of the whole one.
    int64_t du = divtablequotient(int64_t(right.u) - left.u, int32_t(std::min<int64_t>(width, INT32_MAX)));
    int64_t dv = divtablequotient(int64_t(right.v) - left.v, int32_t(std::min<int64_t>(width, INT32_MAX)));
    // A convex polygon clipped to the window never leaves it; anything else
    // is held inside.
    clipspanx(lx, width, u, du, v, dv);
    if (width <= 0)
        return;
    clampspan(u, du, v, dv, width, shapewidth(linmapsource), shapeheight(linmapsource));
    const uint8_t* source = shapepixels(linmapsource) + shaperowoffset(int32_t(v >> 16)) + (u >> 16);
    // Source movement per pixel for the whole rows and columns of the steps; the renderer also
    // receives this plus one row. With a stride of 64, dv = 1.5 rows and du = 0.5 give 64 and 128.
    // For dv = -0.5 the shift rounds down to -1, giving -64 and 0.
    int32_t step = int32_t(int64_t(shaperowoffset(int32_t(dv >> 16))) + (du >> 16));
    linmapspanfn(source, linmapdest + lx, int32_t(u), int32_t(du), int32_t(v), int32_t(dv),
                 int32_t(int64_t(step) + shaperowstride), step, int32_t(width));
}

// Chain A walks back from the top record, chain B forward from the next; the
// clockwise walk draws A as the left side.
void linmapwalk(int top, int next, int n, bool clockwise)
{
    if (n <= 0 || n > LINMAPEDGES || top < 0 || top >= n || next < 0 || next >= n)
        return;
    const WINDOW& cw = currentwindow;
    LINMAPEDGE* e = linmapedges;
    int a = top, b = next;
    for (;;) {
        // Moves chain A past finished and horizontal edges. Meeting chain B means that the ring is
        // used up and the polygon is done.
        while (e[a].rows <= 0) {
            a = a == 0 ? n - 1 : a - 1;
            if (a == b)
                return;
        }
        // The count of tries ends the search when no record has rows left; without it a flat
        // outline would loop forever.
        for (int tries = 0; e[b].rows <= 0; tries++) {
            if (tries >= n)
                return;
            b = b + 1 == n ? 0 : b + 1;
        }
        // Both edges run together until the shorter one ends; then only the chain that ran out
        // moves on to its next record.
        int32_t k = std::min(e[a].rows, e[b].rows);
        e[a].rows -= k;
        e[b].rows -= k;
        LINMAPEDGE& left = clockwise ? e[a] : e[b];
        LINMAPEDGE& right = clockwise ? e[b] : e[a];
        for (int32_t i = 0; i < k; i++) {
            if (linmaprow >= cw.maxy)
                return;
            if (linmaprow >= cw.miny)
                linmapspan(left, right);
            // Pointer and row advance together even when the row isn't drawn, so linmapdest stays
            // at the start of row linmaprow.
            linmapdest += cw.wbytes;
            linmaprow++;
            stepedge(left);
            // The chains can land on the same record, which must step only once per row.
            if (&right != &left)
                stepedge(right);
        }
    }
}

} // namespace

void linmapwalkcw(int top, int next, int n) { linmapwalk(top, next, n, true); }
void linmapwalkccw(int top, int next, int n) { linmapwalk(top, next, n, false); }

// ---------------------------------------------------------------------------
// Entries.

int linmappoly(SHAPE* shape, int n, const int32_t* texture, const int32_t* screen, int32_t orientation, int renderer)
{
    // Building the table is the caller's duty; a missing table aborts, while unusable arguments
    // below just return 0.
    if (!divtableready)
        linpolyfail(301, "linmappoly - INITDIVTABLE REQUIRED\n");
    if (renderer < 0 || renderer > 7)
        return 0;
    linmapspanfn = linmapspantbl[renderer];
    if (!shape || !texture || !screen || n < 3 || n > LINMAPMAXVERTICES)
        return 0;
    // Bytes of an 8-bit shape: 8-bit windows, or any window through the
    // filtered renderers (which place their pixels by column and row).
    const WINDOW& cw = currentwindow;
    bool filtered = renderer == 3 || renderer == 7;
    if ((shapetypebyte(shape) & 0x80) || shapedepth(shape) != 8 || shapewidth(shape) <= 0 || shapeheight(shape) <= 0)
        return 0;
    if (cw.wram || !cw.wshape || !cw.wrowtbl || (filtered ? cw.wbpp < 8 : cw.wbpp != 8))
        return 0;

    // The bounding box rejects outlines wholly outside the window and tells which of the four clip
    // passes are needed; an outline well inside runs none.
    int32_t lox = screen[0], hix = screen[0], loy = screen[1], hiy = screen[1];
    for (int i = 1; i < n; i++) {
        lox = std::min(lox, screen[2 * i]), hix = std::max(hix, screen[2 * i]);
        loy = std::min(loy, screen[2 * i + 1]), hiy = std::max(hiy, screen[2 * i + 1]);
    }
    if (loy >= cw.maxy || hiy < cw.miny || lox >= cw.maxx || hix < cw.minx)
        return 0;

    // Working pointers start at local copies, leaving the caller's arrays untouched, and move to
    // the clip buffers as passes run.
    int32_t sv[2 * LINMAPMAXVERTICES], tv[2 * LINMAPMAXVERTICES];
    std::memcpy(sv, screen, sizeof(int32_t) * 2 * size_t(n));
    std::memcpy(tv, texture, sizeof(int32_t) * 2 * size_t(n));
    int32_t* s = sv;
    int32_t* t = tv;
    if (lox < cw.minx && (n = clippolyleft(n, &s, &t)) < 3)
        return 0;
    if (hix >= cw.maxx && (n = clippolyright(n, &s, &t)) < 3)
        return 0;
    if (loy < cw.miny && (n = clippolytop(n, &s, &t)) < 3)
        return 0;
    if (hiy >= cw.maxy && (n = clippolybottom(n, &s, &t)) < 3)
        return 0;

    int top = 0;
    for (int i = 1; i < n; i++)
        if (s[2 * i + 1] < s[2 * top + 1])
            top = i;
    // The top vertex's row indexes the window's row table below, so it must be a real row.
    if (s[2 * top + 1] < 0 || s[2 * top + 1] >= cw.wheight)
        return 0;

    // The winding of the whole outline: three vertices in a row or on one
    // point say nothing about it.
    if (orientation == 0) {
        // Twice the signed area. With y growing downward, the square (0,0) (10,0) (10,10) (0,10)
        // sums to 200; positive means clockwise on screen and selects orientation -1. A zero area
        // has no winding and is not drawn.
        int64_t area = 0;
        for (int i = 0; i < n; i++) {
            int j = i + 1 == n ? 0 : i + 1;
            area += int64_t(s[2 * i]) * s[2 * j + 1] - int64_t(s[2 * j]) * s[2 * i + 1];
        }
        if (area == 0)
            return 0;
        orientation = area > 0 ? -1 : 1;
    }

    for (int i = 0; i < n; i++) {
        int p = i == 0 ? n - 1 : i - 1;
        linmapedge(&linmapedges[i], s + 2 * p, s + 2 * i, t + 2 * p, t + 2 * i);
    }
    linmapsource = shape;
    linmaprow = s[2 * top + 1];
    linmapdest = cw.wshape + cw.wrowtbl[linmaprow];
    // Must come before the walk, which reads row offsets and the stride from this table. A shape
    // that is too tall aborts here, before any pixel is written.
    initshaperowtbl(shape);
    int next = top + 1 == n ? 0 : top + 1;
    if (orientation < 0)
        linmapwalkcw(top, next, n);
    else
        linmapwalkccw(top, next, n);
    // Means that the walk was run, not that pixels were drawn.
    return 1;
}

void linmapshape(SHAPE* shape, const int32_t* screen, int32_t orientation, int renderer)
{
    if (!shape)
        return;
    // The far corner is the last 16.16 value inside the shape: a width of 64 gives 4194303, which
    // is column 63 with a full fraction, so column 64 isn't addressed. The screen points must
    // follow the same corner order: top left, top right, bottom right, bottom left.
    int32_t w = int32_t(int64_t(shapewidth(shape)) * 65536 - 1), h = int32_t(int64_t(shapeheight(shape)) * 65536 - 1);
    const int32_t texture[8] = {0, 0, w, 0, w, h, 0, h};
    linmappoly(shape, 4, texture, screen, orientation, renderer);
}

// Takes one pointer per vertex for the texture points and gathers them into the flat array that
// linmappoly expects. A null entry rejects the whole polygon.
int linmappolyptrs(SHAPE* shape, int n, const int32_t* screen, const int32_t* const* texture, int32_t orientation,
                   int renderer)
{
    constexpr int most = 10;
    if (n < 3 || n > most || !texture)
        return 0;
    int32_t points[2 * most];
    for (int i = 0; i < n; i++) {
        if (!texture[i])
            return 0;
        points[2 * i] = texture[i][0];
        points[2 * i + 1] = texture[i][1];
    }
    return linmappoly(shape, n, points, screen, orientation, renderer);
}

// Returns the shared state to its starting values, including the renderer table, which other code
// can write to. Afterwards initdivtable must run again, or linmappoly aborts.
void linpolyreset()
{
    std::fill(std::begin(divtable), std::end(divtable), 0u);
    divtableready = 0;
    std::fill(std::begin(shaperowtbl), std::end(shaperowtbl), 0);
    shaperowcount = shaperowstride = 0;
    std::fill(std::begin(linmapedges), std::end(linmapedges), LINMAPEDGE{});
    linmapsource = nullptr;
    linmapdest = nullptr;
    linmapspanfn = nullptr;
    const SPANRENDERER spans[8] = {spanmovf,  spantmaskf,  spansmaskf,  linmapfilterspan,
                                   spanmovxf, spantmaskxf, spansmaskxf, linmapfilterspan};
    std::copy(std::begin(spans), std::end(spans), linmapspantbl);
    linmaprow = 0;
    for (auto& b : clipbuffers)
        std::fill(std::begin(b), std::end(b), 0);
}

} // namespace kova
