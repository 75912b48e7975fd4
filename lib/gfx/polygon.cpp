/*
 * Fills polygons one run of pixels per row. scan finds the top and bottom vertices, walks the two
 * sides between them into tables of left and right ends indexed by screen row, and hands the
 * tables to the span function in polyspanfn, which paints solid or darkens what is there. Single
 * points and vertical outlines go to polylinefn instead. Most entry points set both pointers
 * before calling scan, and the setting stays in force afterwards. Ends are inclusive throughout,
 * and left greater than right means an empty row.
 */
#include "lib/gfx/polygon.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/lineclip.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"

namespace kova {

// fillpolygon uses whatever these hold, so its result depends on the last fill call or on
// polygonreset.
POLYSPANFN polyspanfn = rectspans;
POLYLINEFN polylinefn = drawline;

namespace {

// Vertices given as arguments are gathered into a local array of this size.
constexpr int32_t maxargvertices = 256;

constexpr int64_t half = int64_t(1) << 31;

// Calls f(row, xmin, xmax) for each row of an edge's visible part, top to
// bottom; flat edges give the run of pixels on each row.
template <typename F>
void edgerows(const LINEEDGE& e, F&& f)
{
    int32_t n = e.count;
    if (n <= 0)
        return;
    switch (e.kind) {
    case LINE_VERTICAL:
        for (int32_t i = 0; i < n; i++)
            f(int64_t(e.ya) + i, e.xa, e.xa);
        break;
    case LINE_DIAGFALL:
    case LINE_DIAGRISE: {
        int32_t step = e.kind == LINE_DIAGFALL ? -1 : 1;
        int64_t x = e.xa;
        for (int32_t i = 0; i < n; i++, x += step)
            f(int64_t(e.ya) + i, x, x);
        break;
    }
    case LINE_STEEPFALL:
    case LINE_STEEPRISE: {
        int64_t step = e.kind == LINE_STEEPFALL ? -int64_t(e.slope) : int64_t(e.slope);
        // One pixel a row, x carried with 32 fraction bits. From 10 with a slope of one half, a
        // rising edge passes 10, 10.5 and 11 and gives pixels 10, 11 and 11.
        int64_t x = int64_t(uint64_t(int64_t(e.xa)) << 32) + e.xfrac;
        for (int32_t i = 0; i < n; i++, x += step) {
            int64_t px = (x + half) >> 32;
            f(int64_t(e.ya) + i, px, px);
        }
        break;
    }
    case LINE_FLATFALL:
    case LINE_FLATRISE: {
        int32_t step = e.kind == LINE_FLATFALL ? -1 : 1;
        int64_t y = int64_t(uint64_t(int64_t(e.ya)) << 32) + e.yfrac;
        int64_t x = e.xa;
        // Here x moves one pixel a step and several steps can share a row, so they are gathered
        // into lo to hi until the rounded row changes. Four pixels from 0,0 with slope one half
        // have y 0, 0.5, 1 and 1.5, which gives row 0 x 0, row 1 x 1 to 2 and row 2 x 3.
        int64_t row = (y + half) >> 32, lo = x, hi = x;
        for (int32_t i = 1; i < n; i++) {
            x += step;
            y += int64_t(e.slope);
            int64_t r = (y + half) >> 32;
            if (r != row) {
                f(row, lo, hi);
                row = r;
                lo = hi = x;
            } else {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        // The loop reports a row only when the next one begins, so the last run is still owed.
        f(row, lo, hi);
        break;
    }
    default: // horizontal, single points, rejected
        break;
    }
}

// Calls f(row, left) for the rows an edge record counts as lying left
// (left = true) or right of the window: those just above its visible part
// and those just below it.
template <typename F>
void clippedrows(const LINEEDGE& e, F&& f)
{
    // Starts from the rounded first visible row and backs up by both counts. Above the visible
    // part the left rows come before the right ones, and below it again left first.
    int64_t top = (int64_t(uint64_t(int64_t(e.ya)) << 32) + e.yfrac + half) >> 32;
    int64_t r = top - int64_t(e.lefttop) - e.righttop;
    for (int32_t i = 0; i < e.lefttop; i++)
        f(r++, true);
    for (int32_t i = 0; i < e.righttop; i++)
        f(r++, false);
    r = int64_t(e.yb) + 1;
    for (int32_t i = 0; i < e.leftbottom; i++)
        f(r++, true);
    for (int32_t i = 0; i < e.rightbottom; i++)
        f(r++, false);
}

// The working state of one fill. The tables are not cleared when it is made: scan sets only rows
// first to last, and only those may be read or written.
struct SCAN {
    EDGETABLES t;
    int32_t minx, miny, maxx, maxy;
    int64_t first, last; // the rows the spans take
    bool clip;

    // Edges keep their full height, so they can reach rows outside the prepared part of the
    // tables; every write is checked with this first.
    bool inrange(int64_t row) const { return row >= first && row <= last; }

    // a must be the upper vertex, which the callers ensure by taking only edges that go down. The
    // counts of clipped rows are used only when clipline made the record.
    void describe(const POLYVERTEX& a, const POLYVERTEX& b, LINEEDGE& e) const
    {
        if (clip)
            clipline(a.x, a.y, b.x, b.y, &e);
        else
            slopeline(a.x, a.y, b.x, b.y, &e);
    }

    void firstside(const POLYVERTEX& a, const POLYVERTEX& b)
    {
        LINEEDGE e;
        describe(a, b, e);
        // Consecutive edges share the row of their common vertex: the row
        // keeps the pixels of both (the later one must not drop the first's).
        auto put = [&](int64_t row, int64_t lo, int64_t hi) {
            if (!inrange(row))
                return;
            t.left[row] = int32_t(std::min<int64_t>(t.left[row], lo));
            t.right[row] = int32_t(std::max<int64_t>(t.right[row], hi));
        };
        if (clip)
            clippedrows(e, [&](int64_t row, bool left) {
                // A hidden part leaves an empty run at the border for the second side to open.
                // With minx 0 the row becomes 0 to -1, and a second side at 40 makes it 0 to 40.
                // With maxx 320 it becomes 320 to 319, and a second side at 100 makes it 100 to
                // 319.
                if (left)
                    put(row, minx, int64_t(minx) - 1);
                else
                    put(row, maxx, int64_t(maxx) - 1);
            });
        edgerows(e, put);
    }

    // Joins the other side to the runs firstside left, so it must come after it. Which side is
    // left is not known beforehand, as outlines may go round either way; it follows from comparing
    // with the stored ends. Mode 1 decides for each row and only widens a run, while other modes
    // decide once per edge and then overwrite that end.
    void secondside(const POLYVERTEX& a, const POLYVERTEX& b, int mode)
    {
        LINEEDGE e;
        describe(a, b, e);
        if (mode == 1) {
            edgerows(e, [&](int64_t row, int64_t lo, int64_t hi) {
                if (!inrange(row))
                    return;
                if (lo == hi) {
                    // A single pixel lies beyond one end or within the run, so at most one end
                    // moves; a longer run may move both.
                    if (lo > t.right[row])
                        t.right[row] = int32_t(lo);
                    else if (lo < t.left[row])
                        t.left[row] = int32_t(lo);
                    return;
                }
                if (hi > t.right[row])
                    t.right[row] = int32_t(hi);
                if (lo < t.left[row])
                    t.left[row] = int32_t(lo);
            });
        } else {
            // Decide once which side the edge is on, then write its rows.
            int side = 0; // 1 left, 2 right
            edgerows(e, [&](int64_t row, int64_t lo, int64_t hi) {
                if (!inrange(row))
                    return;
                // On a shared top vertex the edge lies on the stored pixel and the row is left
                // alone. If the run is 10 to 10 and the edge arrives at 7, it is the left side,
                // and from there on each row takes its lo as the left end, even where that narrows
                // the run.
                if (side == 0) {
                    if (lo < t.left[row])
                        side = 1;
                    else if (hi > t.right[row])
                        side = 2;
                    else
                        return;
                }
                if (side == 1)
                    t.left[row] = int32_t(lo);
                else
                    t.right[row] = int32_t(hi);
            });
        }
        if (clip)
            clippedrows(e, [&](int64_t row, bool left) {
                if (!inrange(row))
                    return;
                // The border stands in for the hidden edge, so the row is filled up to the
                // window's side.
                if (left)
                    t.left[row] = minx;
                else
                    t.right[row] = maxx - 1;
            });
    }
};

// Builds and paints the runs of one outline, the last vertex joined to the first. It fills one run
// a row, so an outline that turns back on itself vertically does not keep its notches.
void scan(int mode, uint32_t colour, int32_t n, const POLYVERTEX* v)
{
    if (n <= 0 || !v)
        return;
    if (n == 1) {
        polylinefn(v[0].x, v[0].y, v[0].x, v[0].y, colour);
        return;
    }
    SCAN s;
    s.minx = currentwindow.minx;
    s.miny = currentwindow.miny;
    s.maxx = currentwindow.maxx;
    s.maxy = currentwindow.maxy;
    int32_t top = 0, bottom = 0;
    int32_t minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int32_t i = 0; i < n; i++) {
        // On equal heights top takes the last vertex and bottom the first. For 0,0 10,0 10,5 0,5
        // top is 1 and bottom is 2, so the forward walk is the right side, 1 to 2, and the
        // backward walk passes 0 and 3 for the left, giving x 0 to 10 on rows 0 to 5.
        if (v[i].y <= v[top].y)
            top = i;
        if (v[i].y > v[bottom].y)
            bottom = i;
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    // An outline on a single row draws nothing. The difference is taken in 64 bits because two
    // extreme coordinates would overflow 32.
    if (int64_t(maxY) - minY <= 0)
        return;
    if (maxX < s.minx || int64_t(minX) >= int64_t(s.maxx) - 1 || maxY < s.miny || minY >= s.maxy)
        return;
    // maxx and maxy are exclusive: with maxx 320 a vertex at 319 is still inside. If the whole
    // outline is inside, no edge is cut and there are no hidden rows to add.
    s.clip = maxX > s.maxx - 1 || minX < s.minx || maxY >= s.maxy || minY < s.miny;
    if (minX == maxX) {
        polylinefn(minX, minY, maxX, maxY, colour);
        return;
    }
    // The tables are indexed by screen row, so the range is cut to the window and to their size.
    // For minY -20 and maxY 50 in a window from 0 to 480 it is 0 to 50. A single remaining row is
    // not drawn.
    int64_t first = std::max<int64_t>({minY, s.miny, 0}), last = std::min<int64_t>({maxY, s.maxy - 1, EDGEROWS - 1});
    if (last - first <= 0)
        return;
    // Rows start empty: the first side's edges merge into them, and rows no
    // side reaches (outlines that are not monotonic) stay empty.
    s.first = first;
    s.last = last;
    for (int64_t r = first; r <= last; r++) {
        s.t.left[r] = INT32_MAX;
        s.t.right[r] = INT32_MIN;
    }
    for (int32_t i = top; i != bottom;) {
        int32_t j = i + 1 == n ? 0 : i + 1;
        // Level edges are skipped, since the sides ending at their two vertices already span that
        // row. Rising ones are skipped too, as edges have to be described from the top down.
        if (v[j].y > v[i].y)
            s.firstside(v[i], v[j]);
        i = j;
    }
    for (int32_t i = top; i != bottom;) {
        int32_t j = i == 0 ? n - 1 : i - 1;
        if (v[j].y > v[i].y)
            s.secondside(v[i], v[j], mode);
        i = j;
    }
    // The span function counts from 0, so the tables are passed from row first on, along with the
    // number of that row.
    polyspanfn(s.t.left + first, s.t.right + first, int32_t(first), int32_t(last - first + 1), colour);
}

// Vertices passed as arguments, into a local array.
int32_t gather(int32_t count, va_list args, POLYVERTEX* v)
{
    // Checked before the first write, as v holds only maxargvertices. A count of zero or less
    // reads no arguments, and scan then draws nothing.
    if (count > maxargvertices)
        LIBFAIL("cmn\\poly", "fillpoly - TOO MANY VERTICES (%d). MAX %d\n", count, maxargvertices);
    for (int32_t i = 0; i < count; i++) {
        // The arguments must be 32-bit integers, x before y, two for each vertex counted; the
        // compiler cannot check them.
        v[i].x = va_arg(args, int32_t);
        v[i].y = va_arg(args, int32_t);
    }
    return count;
}

} // namespace

void fillpolygon(int mode, uint32_t colour, int32_t count, const POLYVERTEX* vertices)
{
    scan(mode, colour, count, vertices);
}

// shadespans ignores the colour, which therefore matters only for single points and vertical
// outlines, drawn by polylinefn.
void fillpolyshade(int mode, uint32_t colour, int32_t count, const POLYVERTEX* vertices)
{
    polyspanfn = shadespans;
    polylinefn = drawline;
    scan(mode, colour, count, vertices);
}

void fillpoly1(int32_t count, const POLYVERTEX* vertices) { fillpolyshade(1, 0, count, vertices); }
void fillpoly0(int32_t count, const POLYVERTEX* vertices) { fillpolyshade(0, 0, count, vertices); }

void fillpolyargs1(int32_t count, ...)
{
    POLYVERTEX v[maxargvertices];
    va_list args;
    va_start(args, count);
    count = gather(count, args, v);
    va_end(args);
    fillpolyshade(1, 0, count, v);
}

void fillpolyargs0(int32_t count, ...)
{
    POLYVERTEX v[maxargvertices];
    va_list args;
    va_start(args, count);
    count = gather(count, args, v);
    va_end(args);
    fillpolyshade(0, 0, count, v);
}

void fillpolyrectargs0(uint32_t colour, int32_t count, const POLYVERTEX* vertices)
{
    polyspanfn = rectspans;
    polylinefn = drawline;
    scan(0, colour, count, vertices);
}

void fillpolyrect(uint32_t colour, int32_t count, ...)
{
    POLYVERTEX v[maxargvertices];
    va_list args;
    va_start(args, count);
    count = gather(count, args, v);
    va_end(args);
    polyspanfn = rectspans;
    polylinefn = drawline;
    scan(0, colour, count, v);
}

void fillpolyrect1(uint32_t colour, int32_t count, ...)
{
    POLYVERTEX v[maxargvertices];
    va_list args;
    va_start(args, count);
    count = gather(count, args, v);
    va_end(args);
    polyspanfn = rectspans;
    polylinefn = drawline;
    scan(1, colour, count, v);
}

// The corners must follow the outline, in either direction, because scan joins each one to the
// next.
void fillquad(uint32_t colour, const POLYVERTEX* vertices) { fillpolyrectargs0(colour, 4, vertices); }

void fillquadargs(uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3)
{
    POLYVERTEX v[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    fillpolyrectargs0(colour, 4, v);
}

// ---------------------------------------------------------------------------
// Span functions.

void rectspans(const int32_t* left, const int32_t* right, int32_t firstrow, int32_t rows, uint32_t colour)
{
    const WINDOW& w = currentwindow;
    if (w.wbpp == 8 && !w.wram && w.wshape && w.wrowtbl && w.wbpptbl) {
        // A linear 8-bit window: each row's run cut to the clip and filled
        // in place, the blitter's cover hook told of it as a rectangle's
        // row would tell it.
        uint8_t c = uint8_t(colour);
        // One header for the whole polygon, its width set per row.
        SHAPE header;
        if (blitcoverhook)
            setshapeheader(&header, w.type, 0, 1);
        for (int32_t i = 0; i < rows; i++) {
            int64_t y = int64_t(firstrow) + i;
            int64_t l = std::max<int64_t>(left[i], w.minx);
            // r is exclusive: left 5 and right 9 give r = 10 and a fill of 5 bytes. An empty row
            // has right below left, so r does not pass l and the row is skipped. The sums are in
            // 64 bits because an empty row can hold the extreme 32-bit values.
            int64_t r = std::min<int64_t>(int64_t(left[i]) + std::min<int64_t>(int64_t(right[i]) - left[i] + 1, INT32_MAX),
                                          w.maxx);
            if (r <= l || y < w.miny || y >= w.maxy)
                continue;
            if (blitcoverhook) {
                setshapesize(&header, int(r - l), 1);
                blitcoverhook(&header, int32_t(l), int32_t(y), int32_t(r), int32_t(y + 1));
            }
            std::memset(w.wshape + w.wrowtbl[y] + w.wbpptbl[l], c, size_t(r - l));
        }
        return;
    }
    // Rows go to drawrect uncut. Only their width is checked, in 64 bits, so an empty row comes
    // out negative instead of wrapping round.
    for (int32_t i = 0; i < rows; i++) {
        int64_t width = int64_t(right[i]) - left[i] + 1;
        if (width > 0)
            drawrect(left[i], firstrow + i, int32_t(std::min<int64_t>(width, INT32_MAX)), 1, colour);
    }
}

// Darkens what is already on the screen, so a pixel visited twice would be darkened twice; one run
// per row avoids that.
void shadespans(const int32_t* left, const int32_t* right, int32_t firstrow, int32_t rows, uint32_t)
{
    const WINDOW& w = currentwindow;
    int bpp = w.wbpp;
    for (int32_t i = 0; i < rows; i++) {
        int64_t y = int64_t(firstrow) + i;
        // The tables of a sound outline lie inside the clip; keep any other
        // inside it too.
        int64_t l = std::max<int64_t>(left[i], w.minx), r = std::min<int64_t>(right[i], int64_t(w.maxx) - 1);
        if (r - l + 1 <= 0 || y < w.miny || y >= w.maxy)
            continue;
        if (w.wram || !w.wshape) {
            // A banked screen: pixel by pixel through the bank switching.
            for (int64_t x = l; x <= r; x++) {
                uint32_t p = readpixel(int32_t(x), int32_t(y));
                // Halves the three fields at once. The shift drops the lowest bit of each field
                // into the top of the one below, and the mask clears those bits: 0xFFFF becomes
                // 0x7FFF, then 0x7BEF.
                if (bpp == 16)
                    p = (p >> 1) & 0x7BEF;
                else if (bpp == 15)
                    p = (p >> 1) & 0x3DEF;
                else if (bpp == 24 || bpp == 32)
                    p = (p & 0xFF000000u) | ((p >> 1) & 0x7F7F7F);
                else
                    p = shadowx[p & 0xFF] & (bpp == 4 ? 15u : 0xFFu);
                writepixel(int32_t(x), int32_t(y), p);
            }
            continue;
        }
        uint8_t* row = w.wshape + w.wrowtbl[y];
        switch (bpp) {
        case 15:
        case 16: {
            // Two pixels a word: halve each field of both.
            uint32_t mask = bpp == 16 ? 0x7BEF7BEFu : 0x3DEF3DEFu;
            uint8_t* p = row + w.wbpptbl[l];
            int64_t n = r - l + 1;
            // One pixel is done alone to bring the pointer to a word boundary, then pairs, then
            // the odd one left. Five pixels starting off the boundary go 1, 2, 2. The loads accept
            // any alignment, so the result does not depend on it.
            if ((reinterpret_cast<uintptr_t>(p) & 3) && n > 0) {
                st16(p, (ld16(p) >> 1) & mask & 0xFFFF);
                p += 2, n--;
            }
            for (; n >= 2; n -= 2, p += 4)
                st32(p, (ld32(p) >> 1) & mask);
            if (n)
                st16(p, (ld16(p) >> 1) & mask & 0xFFFF);
            break;
        }
        case 8: {
            // A palette index cannot be halved like a colour value, so the new index comes from
            // the shadowx table.
            uint8_t* p = row + w.wbpptbl[l];
            for (int64_t x = l; x <= r; x++, p++)
                *p = shadowx[*p];
            break;
        }
        case 4:
            // Two pixels share a byte; st4 replaces one nibble and keeps its neighbour, so a run
            // may start or end in the middle of a byte.
            for (int64_t x = l; x <= r; x++)
                st4(row, int32_t(x), shadowx[ld4(row, int32_t(x))] & 15u);
            break;
        default: { // true colour: halve each channel
            // The step is the pixel size, but only three bytes are halved, so the fourth byte of a
            // 32-bit pixel keeps its value.
            int size = bpp == 24 ? 3 : 4;
            uint8_t* p = row + w.wbpptbl[l];
            for (int64_t x = l; x <= r; x++, p += size)
                for (int k = 0; k < 3; k++)
                    p[k] >>= 1;
            break;
        }
        }
    }
}

// Undoes the choice left by the last fill, so that fillpolygon paints solid runs again.
void polygonreset()
{
    polyspanfn = rectspans;
    polylinefn = drawline;
}

} // namespace kova
