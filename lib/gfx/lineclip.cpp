/*
 * Turns the line between two points into a record of its visible part, and draws lines from such
 * records. build puts the upper end first, takes the limits from currentwindow into an EDGE, sends
 * level lines to horizontal and the rest to sloped, then narrows the result to the record. sloped
 * throws out lines wholly beyond one side, has classify set the kind and slope from the whole
 * line, and clips top and bottom before left and right. The order matters, because each clip
 * starts from the position and count the one before it left. Rows cut off at the sides are tallied
 * for polygon filling, and drawcline later steps through the record by kind, count and slope.
 */
#include "lib/gfx/lineclip.h"

#include <algorithm>
#include <climits>

#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"

namespace kova {

// The record is worked out in wide arithmetic (64-bit coordinates, 32.32
// positions in 128 bits) and stored at the end. Ends anywhere in the 32-bit
// range therefore clip exactly, with no pulling in of far ends and no risk
// of a loop that makes no progress.
//
// Where a clip cuts a sloped line, the cut falls at the first (or after the
// last) pixel whose rounded position lies inside, so a clipped line, or a
// polygon edge traced from the record, is exactly the visible part of the
// whole one.

namespace {

using i128 = __int128;
constexpr i128 half = i128(1) << 31;

// Working form of the record. End a is the upper one (ya <= yb) and carries the fractions; end b
// is a whole pixel. For steep lines only x gains a fraction, for flat ones only y.
struct EDGE {
    int64_t xa = 0, ya = 0, xb = 0, yb = 0;
    uint32_t xfrac = 0, yfrac = 0;
    int64_t count = 0;
    // Rows of the window's height where the line lies beyond the left or right side: "top" rows
    // come before the visible part, "bottom" rows after it.
    int64_t lefttop = 0, leftbottom = 0, righttop = 0, rightbottom = 0;
    int64_t slope = 0;
    // 255 means not classified. A sloped line rejected before classify keeps it, and drawcline
    // skips such a record.
    int kind = 255, reject = 0;
    // minx and miny are the first pixels inside; maxx and maxy are one past the last.
    int64_t minx = 0, miny = 0, maxx = 0, maxy = 0;

    i128 x() const { return (i128(xa) << 32) + xfrac; }
    i128 y() const { return (i128(ya) << 32) + yfrac; }
    // The shift rounds down, so the fraction is never negative: -0.25 is stored as xa = -1 with a
    // fraction of 0.75, and x() gives back the same value.
    void setx(i128 v)
    {
        xa = int64_t(v >> 32);
        xfrac = uint32_t(uint64_t(v) & 0xFFFFFFFFu);
    }
    void sety(i128 v)
    {
        ya = int64_t(v >> 32);
        yfrac = uint32_t(uint64_t(v) & 0xFFFFFFFFu);
    }
    // Falling means x decreases on the way down from the upper end; y never decreases in any kind.
    bool falling() const { return kind == LINE_DIAGFALL || kind == LINE_STEEPFALL || kind == LINE_FLATFALL; }
};

// A 32.32 coordinate rounded: one half added, the integer part taken.
int64_t roundfix(i128 v) { return int64_t((v + half) >> 32); }
i128 fix(int64_t v) { return i128(v) << 32; }

// A quotient rounded to nearest, the tie going down (a >= 0, b > 0).
int64_t rdiv(i128 a, i128 b)
{
    i128 q = a / b, r = a % b;
    if (r > b / 2)
        q++;
    return int64_t(q);
}

// Steps i (from 0) with i x slope < d, i.e. ceil(d / slope); 0 when d <= 0.
int64_t stepsbelow(i128 d, int64_t slope) { return d <= 0 ? 0 : int64_t((d + slope - 1) / slope); }

int xcode(const EDGE& e, int64_t x) { return (x < e.minx ? CLIP_LEFT : 0) | (x >= e.maxx ? CLIP_RIGHT : 0); }

// Marks the line as having nothing to draw. For a left or right rejection, a line covering rows
// -10 to 20 with miny = 0 adds 21 to the side's bottom tally and ends with ya = 0, yb = -1, an
// empty range of rows.
int rejectwith(EDGE& e, int code)
{
    e.reject = code;
    e.count = 0;
    if (code == CLIP_ABOVE) {
        e.ya = e.miny;
        e.yfrac = 0;
        e.yb = e.miny - 1;
    } else if (code == CLIP_BELOW) {
        e.ya = e.maxy;
        e.yfrac = 0;
    } else {
        // Wholly left or right: the rows it covers inside the window still
        // tell a polygon fill where its border lies.
        int64_t first = std::max(roundfix(e.y()), e.miny), last = std::min(e.yb, e.maxy - 1);
        if (last >= first)
            (code == CLIP_LEFT ? e.leftbottom : e.rightbottom) += last - first + 1;
        e.ya = first;
        e.yfrac = 0;
        e.yb = first - 1;
    }
    return code;
}

// Needs the unclipped ends, since the slope must be that of the whole line. The slope is the
// shorter extent over the longer, so below one: 8 across and 2 down is flat, with slope 0.25 and 9
// pixels. Vertical and diagonal lines leave it 0, and so must not reach a division by it.
void classify(EDGE& e)
{
    int64_t dy = e.yb - e.ya, dx = e.xb - e.xa, adx = dx < 0 ? -dx : dx;
    if (dx == 0) {
        e.kind = LINE_VERTICAL;
        e.count = dy + 1;
        return;
    }
    if (adx == dy) {
        e.kind = dx < 0 ? LINE_DIAGFALL : LINE_DIAGRISE;
        e.count = dy + 1;
        return;
    }
    int64_t major, minor;
    if (adx < dy) {
        e.kind = dx < 0 ? LINE_STEEPFALL : LINE_STEEPRISE;
        major = dy, minor = adx;
    } else {
        e.kind = dx < 0 ? LINE_FLATFALL : LINE_FLATRISE;
        major = adx, minor = dy;
    }
    e.count = major + 1;
    // The table holds 16-bit fractions, shifted up to the 32-bit scale; longer lines are divided
    // out at full precision.
    if (major < divisors)
        e.slope = int64_t(divtbls[size_t(major)][size_t(minor)]) << 16;
    else
        e.slope = rdiv(i128(minor) << 32, major);
}

// Moves the upper end down to miny. Called only when ya lies above it and yb does not.
void cliptop(EDGE& e)
{
    int64_t n = e.miny - e.ya;
    switch (e.kind) {
    case LINE_VERTICAL:
        e.ya = e.miny;
        e.count -= n;
        break;
    case LINE_DIAGFALL:
    case LINE_DIAGRISE:
        e.ya = e.miny;
        e.xa += e.falling() ? -n : n;
        e.count -= n;
        break;
    case LINE_STEEPFALL:
    case LINE_STEEPRISE: {
        e.ya = e.miny;
        i128 step = i128(n) * e.slope;
        e.setx(e.x() + (e.falling() ? -step : step));
        e.count -= n;
        break;
    }
    default: { // flat: skip the pixels whose rows (y rounded) lie above
        // With (0,0)-(8,2) and miny = 1, the distance is 0.5 and the slope 0.25, so k = 2: pixel 2
        // has y = 0.5, which rounds to row 1.
        int64_t k = stepsbelow(fix(e.miny) - half - e.y(), e.slope);
        e.xa += e.falling() ? -k : k;
        e.count -= k;
        // If the skip uses up every pixel, the end pixel is kept on the top row, so the count
        // never drops below one here.
        if (e.count <= 0) {
            e.count = 1;
            e.ya = e.miny;
            e.yfrac = 0;
            e.xa = e.xb;
        } else {
            e.sety(e.y() + i128(k) * e.slope);
        }
        break;
    }
    }
}

// Moves the lower end up to row maxy - 1. It measures from the upper end and count, so cliptop
// must have run first when both are needed.
void clipbottom(EDGE& e)
{
    int64_t n = e.yb - (e.maxy - 1);
    e.yb = e.maxy - 1;
    switch (e.kind) {
    case LINE_VERTICAL:
        e.count -= n;
        break;
    case LINE_DIAGFALL:
    case LINE_DIAGRISE:
        e.xb += e.falling() ? n : -n;
        e.count -= n;
        break;
    case LINE_STEEPFALL:
    case LINE_STEEPRISE: {
        e.count -= n;
        // The last pixel is count - 1 steps from the first. Working xb out from the slope keeps it
        // on the pixel the whole line has in that row.
        i128 step = i128(e.count - 1) * e.slope;
        e.xb = roundfix(e.x() + (e.falling() ? -step : step));
        break;
    }
    default: {
        // Pixels whose rows (y rounded) stay above maxy.
        int64_t k = std::min(std::max<int64_t>(stepsbelow(fix(e.maxy) - half - e.y(), e.slope), 1), e.count);
        // With (0,0)-(8,2) and maxy = 2, k = 6: pixel 5 has y = 1.25 in row 1, while pixel 6 at
        // 1.5 would round to row 2. So xb becomes 5.
        e.xb = e.falling() ? e.xa - (k - 1) : e.xa + (k - 1);
        e.count = k;
        break;
    }
    }
}

// Falling kinds lose their lower end here and add to leftbottom; rising kinds lose their upper end
// and add to lefttop. Returns the rejection code if no pixel is left, else 0.
int clipleft(EDGE& e)
{
    switch (e.kind) {
    case LINE_VERTICAL:
        return rejectwith(e, CLIP_LEFT);
    case LINE_DIAGFALL: {
        int64_t n = e.minx - e.xb;
        e.xb = e.minx;
        e.leftbottom += n;
        e.count -= n;
        e.yb -= n;
        break;
    }
    case LINE_DIAGRISE: {
        int64_t n = e.minx - e.xa;
        e.xa = e.minx;
        e.lefttop += n;
        e.ya += n;
        e.count -= n;
        break;
    }
    case LINE_STEEPFALL: {
        e.xb = e.minx;
        // Rows whose x rounds to minx or more.
        i128 d = e.x() - (fix(e.minx) - half);
        // For (3,0)-(0,6) with minx = 1 the slope is 0.5 and d is 2.5, so k = 6. Row 5 has x =
        // 0.5, which rounds to 1 and stays; row 6 goes to leftbottom.
        int64_t k = d < 0 ? 1 : int64_t(d / e.slope) + 1;
        k = std::min(k, e.count);
        e.leftbottom += e.count - k;
        e.count = k;
        e.yb = e.ya + k - 1;
        break;
    }
    case LINE_STEEPRISE: {
        // Skip the rows whose x rounds below minx.
        int64_t k = stepsbelow(fix(e.minx) - half - e.x(), e.slope);
        e.ya += k;
        e.lefttop += k;
        e.count -= k;
        // The skipped rows are already in lefttop and ya has passed yb, so rejectwith finds no
        // rows left to count again.
        if (e.count <= 0)
            return rejectwith(e, CLIP_LEFT);
        e.setx(e.x() + i128(k) * e.slope);
        break;
    }
    case LINE_FLATFALL: {
        e.xb = e.minx;
        e.count = e.xa - e.minx + 1;
        // Several flat pixels can share a row, so the tally is the difference between rounded
        // rows, not the number of pixels cut.
        int64_t newyb = roundfix(e.y() + i128(e.xa - e.minx) * e.slope);
        e.leftbottom += e.yb - newyb;
        e.yb = newyb;
        break;
    }
    case LINE_FLATRISE: {
        int64_t n = e.minx - e.xa;
        e.xa = e.minx;
        e.count -= n;
        i128 old = e.y();
        e.sety(old + i128(n) * e.slope);
        e.lefttop += roundfix(e.y()) - roundfix(old);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Mirror of clipleft: falling kinds lose their upper end into righttop, rising kinds their lower
// end into rightbottom.
int clipright(EDGE& e)
{
    int64_t edge = e.maxx - 1;
    switch (e.kind) {
    case LINE_VERTICAL:
        return rejectwith(e, CLIP_RIGHT);
    case LINE_DIAGFALL: {
        int64_t n = e.xa - edge;
        e.xa = edge;
        e.ya += n;
        e.count -= n;
        e.righttop += n;
        break;
    }
    case LINE_DIAGRISE: {
        int64_t n = e.xb - edge;
        e.xb = edge;
        e.rightbottom += n;
        e.count -= n;
        e.yb -= n;
        break;
    }
    case LINE_STEEPFALL: {
        // Skip the rows whose x rounds to maxx or more.
        i128 d = e.x() - (fix(e.maxx) - half);
        int64_t k = d < 0 ? 0 : int64_t(d / e.slope) + 1;
        e.count -= k;
        // Tested before ya and righttop change, so that rejectwith still sees all the rows and
        // puts them in rightbottom.
        if (e.count <= 0)
            return rejectwith(e, CLIP_RIGHT);
        e.ya += k;
        e.righttop += k;
        e.setx(e.x() - i128(k) * e.slope);
        break;
    }
    case LINE_STEEPRISE: {
        e.xb = edge;
        // Rows whose x rounds below maxx.
        int64_t k = std::min(stepsbelow(fix(e.maxx) - half - e.x(), e.slope), e.count);
        // With (0,0)-(4,8) and maxx = 3, k = 5: row 4 has x = 2, but row 5 at 2.5 rounds to 3. The
        // other 4 of the 9 rows go to rightbottom.
        if (k <= 0)
            return rejectwith(e, CLIP_RIGHT);
        e.rightbottom += e.count - k;
        e.count = k;
        e.yb = e.ya + k - 1;
        break;
    }
    case LINE_FLATFALL: {
        int64_t n = e.xa - edge;
        e.xa = edge;
        e.count -= n;
        i128 old = e.y();
        e.sety(old + i128(n) * e.slope);
        e.righttop += roundfix(e.y()) - roundfix(old);
        break;
    }
    case LINE_FLATRISE: {
        e.xb = edge;
        e.count = e.maxx - e.xa;
        // With (0,0)-(8,2) and maxx = 5, five pixels remain and the last has y = 1, so yb becomes
        // 1 and one row goes to rightbottom.
        int64_t newyb = roundfix(e.y() + i128(e.count - 1) * e.slope);
        e.rightbottom += e.yb - newyb;
        e.yb = newyb;
        break;
    }
    default:
        break;
    }
    return 0;
}

// A line may cross both sides. The right clip then works on what the left clip kept, and is not
// reached if that was nothing.
int clipsides(EDGE& e, int codes)
{
    if (codes & CLIP_LEFT)
        if (int r = clipleft(e))
            return r;
    if (codes & CLIP_RIGHT)
        if (int r = clipright(e))
            return r;
    return 0;
}

// After the top and bottom clips: the ends' sides again.
int recheck(EDGE& e)
{
    // The upper end's pixel is its x rounded.
    int ca = xcode(e, roundfix(e.x()));
    // xb is a whole pixel already. Both ends may now be beyond the same side although the original
    // ends were not, as when a line passes a corner of the window.
    int cb = xcode(e, e.xb);
    if (ca & cb)
        return rejectwith(e, ca & cb);
    if (!(ca | cb))
        return 0;
    return clipsides(e, ca | cb);
}

// The swap makes xa the left end, so the drawing direction survives only in the kind.
int horizontal(EDGE& e, bool reversed, bool clip)
{
    e.kind = e.xa == e.xb ? LINE_POINT : reversed ? LINE_HLEFT : LINE_HRIGHT;
    if (e.xa > e.xb)
        std::swap(e.xa, e.xb);
    if (!clip) {
        e.count = e.xb - e.xa + 1;
        return 0;
    }
    if (e.ya < e.miny) {
        e.ya = e.yb = e.miny;
        e.count = 0;
        return e.reject = CLIP_ABOVE;
    }
    if (e.ya >= e.maxy) {
        e.ya = e.yb = e.maxy;
        e.count = 0;
        return e.reject = CLIP_BELOW;
    }
    e.count = e.xb - e.xa + 1;
    if (e.xb < e.minx) {
        // The line covers one row, counted in the side's tally, and yb = ya - 1 leaves no visible
        // rows.
        e.yb -= 1;
        e.leftbottom = 1;
        e.count = 0;
        return e.reject = CLIP_LEFT;
    }
    if (e.xa >= e.maxx) {
        e.yb -= 1;
        e.rightbottom = 1;
        e.count = 0;
        return e.reject = CLIP_RIGHT;
    }
    if (e.xa < e.minx) {
        e.count -= e.minx - e.xa;
        e.xa = e.minx;
    }
    // The limit is inclusive here: with xb = 12 and maxx = 10, three pixels go and xb becomes 9.
    if (e.xb > e.maxx - 1) {
        e.count -= e.xb - (e.maxx - 1);
        e.xb = e.maxx - 1;
    }
    return 0;
}

int sloped(EDGE& e, bool clip)
{
    int pending = 0;
    if (clip) {
        if (e.ya >= e.maxy)
            return rejectwith(e, CLIP_BELOW);
        if (e.yb < e.miny)
            return rejectwith(e, CLIP_ABOVE);
        // The two rejections above leave only the upper end able to lie above the window and only
        // the lower end below it, so the bits ca and cb can share are left or right.
        int ca = (e.ya < e.miny ? CLIP_ABOVE : 0) | xcode(e, e.xa);
        int cb = (e.yb >= e.maxy ? CLIP_BELOW : 0) | xcode(e, e.xb);
        if (ca & cb)
            return rejectwith(e, ca & cb);
        pending = ca | cb;
    }
    classify(e);
    if (!pending)
        return 0;
    if (pending & CLIP_ABOVE) {
        cliptop(e);
        if (pending & CLIP_BELOW)
            clipbottom(e);
        return recheck(e);
    }
    if (pending & CLIP_BELOW) {
        clipbottom(e);
        return recheck(e);
    }
    // Neither end was moved vertically, so the side codes found from the original ends still hold.
    return clipsides(e, pending);
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Returns 0 or the code of the side the line was rejected at. It does not write the record's
// colour, which drawcline reads, so the caller has to set that.
int build(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LINEEDGE* record, bool clip)
{
    EDGE e;
    e.minx = currentwindow.minx;
    e.miny = currentwindow.miny;
    e.maxx = currentwindow.maxx;
    e.maxy = currentwindow.maxy;
    // Swapping whole points keeps the pixels the same whichever end is given first; the clips rely
    // on ya <= yb.
    if (y0 > y1) {
        e.xa = x1, e.ya = y1, e.xb = x0, e.yb = y0;
    } else {
        e.xa = x0, e.ya = y0, e.xb = x1, e.yb = y1;
    }
    int result = e.ya == e.yb ? horizontal(e, x0 > x1, clip) : sloped(e, clip);
    record->xfrac = e.xfrac;
    record->xa = clamp32(e.xa);
    record->yfrac = e.yfrac;
    record->ya = clamp32(e.ya);
    record->xb = clamp32(e.xb);
    record->yb = clamp32(e.yb);
    // An unclipped line across the full 32-bit range has 2^32 pixels, more than the field can
    // hold.
    record->count = int32_t(std::clamp<int64_t>(e.count, 0, INT32_MAX));
    record->lefttop = clamp32(e.lefttop);
    record->leftbottom = clamp32(e.leftbottom);
    record->righttop = clamp32(e.righttop);
    record->rightbottom = clamp32(e.rightbottom);
    // The slope is below one, so its 32 fraction bits are all there is to store.
    record->slope = uint32_t(e.slope);
    record->kind = uint8_t(e.kind);
    record->reject = uint8_t(e.reject);
    return result;
}

} // namespace

int clipline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LINEEDGE* record)
{
    return build(x0, y0, x1, y1, record, true);
}

// Records the whole line without applying the window, so the count and ends may reach outside it
// and the tallies stay 0.
int slopeline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LINEEDGE* record)
{
    build(x0, y0, x1, y1, record, false);
    return 0;
}

// Takes the position from the record alone; a clipped record resumes at the fraction the clip
// left, which puts its pixels where the whole line has them.
void drawcline(const LINEEDGE* r)
{
    if (r->kind > LINE_POINT || r->count <= 0)
        return;
    // The upper end in 16.16 with one half added.
    int64_t x16 = (int64_t(r->xa) << 16) + (r->xfrac >> 16) + 0x8000;
    int64_t y16 = (int64_t(r->ya) << 16) + (r->yfrac >> 16) + 0x8000;
    int32_t x = int32_t(x16 >> 16), y = int32_t(y16 >> 16);
    // Only the upper 16 bits of the slope are used. Slopes from the table have zeros below them
    // and lose nothing.
    uint32_t s = r->slope >> 16;
    uint32_t colour = r->colour;
    switch (r->kind) {
    case LINE_HLEFT:
    case LINE_HRIGHT:
        drawrect(x, y, r->count, 1, colour);
        break;
    case LINE_VERTICAL:
        drawrect(x, r->ya, 1, r->count, colour);
        break;
    case LINE_DIAGFALL:
    case LINE_DIAGRISE: {
        int32_t step = r->kind == LINE_DIAGFALL ? -1 : 1;
        for (int32_t i = 0, px = x, py = r->ya; i < r->count; i++, py++, px += step)
            writepixel(px, py, colour);
        break;
    }
    case LINE_STEEPFALL:
    case LINE_STEEPRISE: {
        // x + 0.5 in 16.16, moved by the slope each row; its integer part is
        // the pixel (for falling lines too, whatever fraction a clip left).
        int64_t step = r->kind == LINE_STEEPFALL ? -int64_t(s) : int64_t(s);
        int64_t pos = x16;
        for (int32_t i = 0, py = y; i < r->count; i++, py++, pos += step)
            writepixel(int32_t(pos >> 16), py, colour);
        break;
    }
    case LINE_FLATFALL:
    case LINE_FLATRISE: {
        int32_t step = r->kind == LINE_FLATFALL ? -1 : 1;
        // The fraction already includes the half, so a carry out of 16 bits is the point where y
        // rounds to the next row. For slope 0.25 it starts at 0x8000 and gains 0x4000 a pixel, so
        // the third pixel is the first on the new row.
        uint32_t f = uint32_t(y16 & 0xFFFF);
        for (int32_t i = 0, px = x, py = y; i < r->count; i++) {
            writepixel(px, py, colour);
            px += step;
            f += s;
            // The slope is below one, so a single carry per pixel is enough.
            if (f >= 0x10000) {
                f -= 0x10000;
                py++;
            }
        }
        break;
    }
    default:
        writepixel(x, y, colour);
        break;
    }
}

} // namespace kova
