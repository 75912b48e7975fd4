/*
 * Draws the pitch markings as soft-edged bands straight into the 8-bit play window. The markings
 * are one array of ground points plus two run lists, curves and straights, that say which
 * neighbouring points are joined. Points go from world to view and screen space in one batch, then
 * each segment is clipped in view space, given a width from its depth, and written row by row or
 * column by column through a blend table. The points must be built before they are transformed,
 * and transformed before drawing. The blend table depends on the current palette and is built
 * separately.
 */
#include "view/lines.h"

#include <cstring>

#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/project.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/trig.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "engine/match.h"
#include "view/pal.h"
#include "view/stadium.h"
#include "view/turf.h"
#include "view/view.h"

namespace kova {

LINESSTATE LINES_state;

namespace {

// Each entry is the first point of a run and the next entry is one past its last, with -1 closing
// the list. Here 0, 33 is the circle (points 0 to 32) and 33, 44 the first arc. The straight lists
// count from point 71, so these numbers must match the order in which LINES_build stores its
// points.
constexpr int32_t linescurvesout[] = {0, 33, 44, 55, 59, 63, 67, 71, -1};
constexpr int32_t linescurvesin[] = {0, 33, -1};
constexpr int32_t linesstraightout[] = {0, 5, 9, 13, 17, 21, 23, -1};
constexpr int32_t linesstraightin[] = {0, 5, 10, 12, -1};

// The play window, in pixels, for the band writers.
struct LINESWINDOW {
    int32_t minx, maxx, miny, maxy;
};
// The maxima are one past the last pixel, which is what the half-open clipping below expects.
LINESWINDOW lineswindow()
{
    const VIEWPORT& v = VIEW_viewport;
    return {v.clipleft, v.clipleft + v.windowwidth, v.cliptop, v.cliptop + v.windowheight};
}

// R x sin or cos, the 16.16 product rounded to the nearest.
int32_t linesmul(int32_t r, int32_t f) { return int32_t((int64_t(r) * f + 0x8000) >> 16); }

inline uint8_t* linesrow(int32_t y) { return currentwindow.wshape + currentwindow.wrowtbl[y]; }

// One span of a band: edges a < b in 16.16 along the row (or column); the
// pixels are addressed through 'at' and clipped to [lo, hi).
template <typename AT>
void linesspan(int64_t a, int64_t b, int32_t lo, int32_t hi, const uint8_t* table, AT at)
{
    if (b < a)
        return;
    int64_t pa = a >> 16, pb = b >> 16;
    // Coverage of the two edge pixels in sixteenths. With a = 2.25 and b = 5.5, pixel 2 gets
    // 12/16, pixels 3 and 4 are solid and pixel 5 gets 8/16.
    int32_t l = int32_t((0x10000 - (a & 0xFFFF)) >> 12);
    int32_t r = int32_t((b >> 12) & 15);
    uint8_t colour = table[0];
    auto blend = [&](int64_t p, int32_t k) {
        if (k >= 1 && p >= lo && p < hi) {
            uint8_t* px = at(int32_t(p));
            *px = table[4 + 256 * (k - 1) + *px];
        }
    };
    // Both edges fall in one pixel, so the uncovered parts are taken off together: 2.25 to 2.75
    // gives 12 + 12 - 16 = 8 sixteenths.
    if (pa == pb) {
        blend(pa, l + r - 16);
        return;
    }
    blend(pa, l);
    // The solid part is cut to the window before the loop, while the edge pixels are tested inside
    // blend.
    int64_t first = pa + 1 < lo ? lo : pa + 1, last = pb - 1 >= hi ? hi - 1 : pb - 1;
    for (int64_t p = first; p <= last; p++)
        *at(int32_t(p)) = colour;
    blend(pb, r);
}

// A band from (x0, y0) to (x1, y1), width w0 to w1; mode 0 centred on the
// path, 1 wholly on the side of increasing x (or y), 2 on the other side.
void linesbandcore(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const uint8_t* table, int64_t w0, int64_t w1,
                   int mode)
{
    int64_t dx = x1 - x0, dy = y1 - y0;
    // Drops paths shorter than a pixel on both axes. It also keeps the span divided by below at
    // one pixel or more, never zero.
    if ((dx < 0 ? -dx : dx) <= 0xFFFF && (dy < 0 ? -dy : dy) <= 0xFFFF)
        return;
    LINESWINDOW w = lineswindow();
    bool vertical = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    // Work along the major axis 'm' with the minor 'n': rows or columns.
    int64_t m0 = vertical ? y0 : x0, m1 = vertical ? y1 : x1, n0 = vertical ? x0 : y0, n1 = vertical ? x1 : y1;
    // The loop runs upwards, so the ends are swapped along with their widths. The mode refers to
    // the minor axis and is not affected.
    if (m1 < m0) {
        std::swap(m0, m1);
        std::swap(n0, n1);
        std::swap(w0, w1);
    }
    // A row or column is drawn when its middle lies after m0 and not after m1. From 2.25 to 5.5
    // that is 2 to 5. Two segments that meet and run on in the same direction therefore neither
    // skip nor blend twice the row they share.
    int64_t first = (m0 + 0x8000) >> 16, end = (m1 + 0x8000) >> 16;
    int32_t lo = vertical ? w.miny : w.minx, hi = vertical ? w.maxy : w.maxx;
    int32_t nlo = vertical ? w.minx : w.miny, nhi = vertical ? w.maxx : w.maxy;
    if (first < lo)
        first = lo;
    if (end > hi)
        end = hi;
    int64_t span = m1 - m0;
    for (int64_t k = first; k < end; k++) {
        // The path and the width at the middle of this row or column.
        int64_t t = ((k << 16) + 0x8000) - m0;
        // Interpolates from the unclipped start m0, so cutting first and end to the window does
        // not shift the path.
        int64_t c = n0 + (n1 - n0) * t / span;
        int64_t width = w0 + (w1 - w0) * t / span;
        int64_t a = mode == 0 ? c - width / 2 : (mode == 1 ? c : c - width);
        int64_t b = mode == 0 ? c + width / 2 : (mode == 1 ? c + width : c);
        int32_t line = int32_t(k);
        if (vertical)
            linesspan(a, b, nlo, nhi, table, [line](int32_t p) { return linesrow(line) + p; });
        else
            linesspan(a, b, nlo, nhi, table, [line](int32_t p) { return linesrow(p) + line; });
    }
}

// A point replaced by clipping is projected again (16.16).
void linesreproject(const OTPOINT& p, OCOORD& s) { R3D_projectpoint(&p, &s); }

// inside + t x (outside - inside), t = fi / (fi - fo) as 16.16, rounded.
void linescross(const OTPOINT& in, const OTPOINT& out, int64_t fi, int64_t fo, OTPOINT& r)
{
    // fi and fo are signed distances from the plane, of opposite sign. Distances 20 and -20 give t
    // = 0.5. Equal distances give t = 0, which returns the inside point.
    int64_t t = fi - fo != 0 ? (fi << 16) / (fi - fo) : 0;
    auto mix = [t](int32_t a, int32_t b) { return int32_t(a + ((int64_t(b - a) * t + 0x8000) >> 16)); };
    // The whole point is formed before it is stored, so r may be the same object as either input;
    // the clipping callers depend on this.
    r = {mix(in.x, out.x), mix(in.y, out.y), mix(in.z, out.z)};
}

// Limits both ends to about 3000 pixels from the screen origin on each axis. A segment that fails
// is dropped whole, not shortened.
bool lineswithin(const OCOORD& a, const OCOORD& b)
{
    auto ok = [](int32_t x) { return (x >> 16) >= -3000 && (x >> 16) <= 3000; };
    return ok(a.x) && ok(b.x) && ok(a.y) && ok(b.y);
}

// A negative side centres the band on the path; otherwise it lies wholly on one side.
void linesdrawclipped(const OTPOINT& p0, const OCOORD& s0, const OTPOINT& p1, const OCOORD& s1, int32_t side)
{
    if (!lineswithin(s0, s1))
        return;
    int32_t h = LINES_state.eyeheight;
    int32_t w0 = LINES_width(&s0, &s1, &p0, h, 8), w1 = LINES_width(&s0, &s1, &p1, h, 8);
    // At least an eighth of a pixel, so a distant line still leaves one or two sixteenths of
    // colour instead of vanishing.
    w0 = w0 < 8192 ? 8192 : w0;
    w1 = w1 < 8192 ? 8192 : w1;
    if (side < 0)
        LINES_band(s0.x, s0.y, s1.x, s1.y, LINES_state.aalias, w0, w1);
    else
        LINES_sideband(s0.x, s0.y, s1.x, s1.y, LINES_state.aalias, w0, w1, side);
}

} // namespace

// The venue type and the pitch measurements must be set before this call, because the colour and
// the points are derived from them here. The arrays are reserved anew on each call, so LINES_free
// has to come between two calls.
void LINES_init()
{
    bool indoor = STADIUM_state.indoorvenue != 0;
    static const uint8_t outdoor[3] = {173, 202, 123}, inside[3] = {228, 190, 119};
    std::memcpy(LINES_state.colour, indoor ? inside : outdoor, 3);
    LINES_state.world = static_cast<OTPOINT*>(reservememadr("LCOORD", 12 * LINES_POINTS, 0));
    LINES_state.view = static_cast<OTPOINT*>(reservememadr("LWCOORD", 12 * LINES_POINTS, 0));
    LINES_state.screen = static_cast<OCOORD*>(reservememadr("LSCOORD", 8 * LINES_POINTS, 0));
    // An indoor venue fills fewer points, yet LINES_transform projects the full array, so the rest
    // must hold defined values.
    std::memset(LINES_state.world, 0, 12 * LINES_POINTS);
    std::memset(LINES_state.view, 0, 12 * LINES_POINTS);
    std::memset(LINES_state.screen, 0, 8 * LINES_POINTS);
    LINES_build(LINES_state.world);
}

// Ground points have y = 0 and the origin at the centre spot, with x across the pitch and z along
// it. A full turn is 65536 angle units.
void LINES_build(OTPOINT* world)
{
    const PITCH& p = pitch;
    int32_t w = p.width / 2, l = p.length / 2, bw = p.boxwidth / 2, bd = p.boxdepth, gw = p.areawidth / 2,
            gd = p.areadepth, r = p.circleradius;
    auto ground = [](int32_t x, int32_t z) { return OTPOINT{x, 0, z}; };
    for (int k = 0; k < 32; k++)
        world[k] = ground(linesmul(r, finesin(2048 * k)), linesmul(r, finecos(2048 * k)));
    // Repeats the first point so that the last segment closes the circle.
    world[32] = world[0];
    for (int k = 0; k <= 10; k++) {
        // The angles run from 25520 to 40020, around the half turn at 32768, so the arc bulges
        // towards the centre of the pitch. The opposite arc is the same one with x and z negated.
        int32_t a = 25520 + 1450 * k;
        world[33 + k] = ground(linesmul(r, finesin(a)), linesmul(r, finecos(a)) + l - 572);
        world[44 + k] = ground(-world[33 + k].x, -world[33 + k].z);
    }
    for (int k = 0; k < 4; k++) {
        // Three steps of 5461 make a quarter turn. Each corner starts a quarter further round, so
        // its arc bends into the field.
        int32_t a = 5461 * k;
        world[55 + k] = ground(linesmul(48, finesin(a)) - w, linesmul(48, finecos(a)) - l);
        world[59 + k] = ground(linesmul(48, finesin(16384 + a)) - w, linesmul(48, finecos(16384 + a)) + l);
        world[63 + k] = ground(linesmul(48, finesin(32768 + a)) + w, linesmul(48, finecos(32768 + a)) + l);
        world[67 + k] = ground(linesmul(48, finesin(a - 16384)) + w, linesmul(48, finecos(a - 16384)) - l);
    }
    bool indoor = STADIUM_state.indoorvenue != 0;
    if (!indoor) {
        // Stored in run order: closed outline, box, area, the same two at the other end, then the
        // halfway line.
        const int32_t s[23][2] = {{w, l},        {w, -l},       {-w, -l},      {-w, l},       {w, l},
                                  {bw, l},       {bw, l - bd},  {-bw, l - bd}, {-bw, l},      {gw, l},
                                  {gw, l - gd},  {-gw, l - gd}, {-gw, l},      {bw, -l},      {bw, bd - l},
                                  {-bw, bd - l}, {-bw, -l},     {gw, -l},      {gw, gd - l},  {-gw, gd - l},
                                  {-gw, -l},     {w, 0},        {-w, 0}};
        for (int i = 0; i < 23; i++)
            world[71 + i] = ground(s[i][0], s[i][1]);
        LINES_state.curves = linescurvesout;
        LINES_state.straights = linesstraightout;
    } else {
        const int32_t s[12][2] = {{gw, l},  {gw, l - gd},  {-gw, l - gd}, {-gw, l}, {gw, l},  {gw, -l},
                                  {gw, gd - l}, {-gw, gd - l}, {-gw, -l},     {gw, -l}, {w, 0}, {-w, 0}};
        for (int i = 0; i < 12; i++)
            world[71 + i] = ground(s[i][0], s[i][1]);
        LINES_state.curves = linescurvesin;
        LINES_state.straights = linesstraightin;
    }
}

// Adds sixteen mixes of turf and line colour to the histogram, the shades that soft edges need
// over grass. It relies on the turf shape being loaded and the line colour being set; without a
// colour table of two entries it adds nothing.
void LINES_addcolours()
{
    SHAPE* turf = TURF_state.shapes[0];
    SHAPE* clut = turf ? getshapeclut(turf) : nullptr;
    if (!clut || shapewidth(clut) < 2)
        return;
    // Six-bit components are brought up to the eight-bit range of the line colour: 63 becomes 252.
    int scale = shapetypebyte(clut) == CLUT_VGA ? 4 : 1;
    const uint8_t* c = shapepixels(clut) + 3;
    for (int k = 1; k <= 16; k++) {
        uint8_t rgb[3];
        for (int i = 0; i < 3; i++)
            rgb[i] = uint8_t(fixlerp(c[i] * scale, LINES_state.colour[i], k << 12));
        HIST_addcolour(rgb, 36, 0);
    }
}

// Must run again after a palette change, since the table stores palette indices. The memory is
// reserved once and then reused.
void LINES_buildblend()
{
    uint8_t palette[768];
    getpalette(0, 256, palette);
    if (!LINES_state.aalias)
        LINES_state.aalias = static_cast<uint8_t*>(reservememadr("AALIAS", 4100, 0));
    uint8_t* a = LINES_state.aalias;
    uint32_t index = PAL_nearest(LINES_state.colour, 36) & 0xFF;
    // Blends head for the colour the palette really holds, not the wished one, so the edges agree
    // with the solid middle.
    const uint8_t* line = palette + 3 * index;
    a[0] = uint8_t(index);
    a[1] = line[0], a[2] = line[1], a[3] = line[2];
    for (int k = 1; k <= 16; k++)
        for (int c = 0; c < 256; c++) {
            uint32_t rgb[3];
            for (int i = 0; i < 3; i++)
                rgb[i] = uint32_t(fixlerp(palette[3 * c + i], line[i], k << 12)) & 0xFF;
            // Four header bytes, then sixteen sheets of 256, hence 4100 bytes. Sheet k maps a
            // background index to its mix with k/16 of the line: at k = 8, components 40 and 200
            // give 120.
            a[4 + 256 * (k - 1) + c] = uint8_t(getcolour(0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2]));
        }
}

void LINES_free()
{
    for (void* p : {static_cast<void*>(LINES_state.aalias), static_cast<void*>(LINES_state.world),
                    static_cast<void*>(LINES_state.view), static_cast<void*>(LINES_state.screen)})
        if (p)
            purgememadr(p);
    // Clearing the pointers makes LINES_draw return at once and lets LINES_buildblend reserve its
    // table again.
    LINES_state = {};
}

// Needed before drawing whenever the camera moves. The eye height comes from the frame camera, so
// that camera must match the matrix passed in.
void LINES_transform(R3DMATRIX* matrix)
{
    R3D_setmatrix(matrix);
    R3D_projectfixed(LINES_POINTS, LINES_state.world, LINES_state.screen, LINES_state.view);
    LINES_state.eyeheight = VIEW_framecamera.eyey;
}

void LINES_draw(int32_t near)
{
    if (!LINES_state.aalias || !LINES_state.curves)
        return;
    const int32_t* c = LINES_state.curves;
    // Stopping at p + 1 < c[i + 1] keeps runs apart: 31 joins 32, but 32 never joins 33.
    for (int i = 0; c[i + 1] >= 0; i++)
        for (int32_t p = c[i]; p + 1 < c[i + 1]; p++)
            LINES_curvesegment(p, p + 1, near);
    const int32_t* s = LINES_state.straights;
    for (int i = 0; s[i + 1] >= 0; i++)
        for (int32_t p = s[i]; p + 1 < s[i + 1]; p++)
            LINES_segment(71 + p, 72 + p, near);
}

void LINES_clipnear(const OTPOINT* inside, const OTPOINT* outside, OTPOINT* result, int32_t near)
{
    linescross(*inside, *outside, int64_t(inside->z) - near, int64_t(outside->z) - near, *result);
    // Set one unit beyond the plane, so rounding in the crossing cannot leave the point short of
    // it.
    result->z = near + 1;
}

// The view is taken as the wedge |x| < z, and the sign of the outside point's x picks the plane to
// cut against.
void LINES_clipside(const OTPOINT* inside, const OTPOINT* outside, OTPOINT* result)
{
    // The plane x = z for an outside point on the right, x = -z on the left.
    if (outside->x > 0)
        linescross(*inside, *outside, int64_t(inside->z) - inside->x, int64_t(outside->z) - outside->x, *result);
    else
        linescross(*inside, *outside, int64_t(inside->z) + inside->x, int64_t(outside->z) + outside->x, *result);
}

void LINES_curvesegment(int32_t a, int32_t b, int32_t near)
{
    // Works on copies, because the neighbouring segment reads the same stored points.
    OTPOINT p0 = LINES_state.view[a], p1 = LINES_state.view[b];
    OCOORD s0 = LINES_state.screen[a], s1 = LINES_state.screen[b];
    if (p0.z < near && p1.z < near)
        return;
    if (p0.z < near) {
        LINES_clipnear(&p1, &p0, &p0, near);
        linesreproject(p0, s0);
    } else if (p1.z < near) {
        LINES_clipnear(&p0, &p1, &p1, near);
        linesreproject(p1, s1);
    }
    // Side 0 puts the band to the right of travel, so the order of the curve points decides which
    // side of the path is painted.
    linesdrawclipped(p0, s0, p1, s1, 0);
}

void LINES_segment(int32_t a, int32_t b, int32_t near)
{
    OTPOINT p0 = LINES_state.view[a], p1 = LINES_state.view[b];
    OCOORD s0 = LINES_state.screen[a], s1 = LINES_state.screen[b];
    if (p0.z < near && p1.z < near)
        return;
    bool moved0 = false, moved1 = false;
    if (p0.z < near)
        LINES_clipnear(&p1, &p0, &p0, near), moved0 = true;
    else if (p1.z < near)
        LINES_clipnear(&p0, &p1, &p1, near), moved1 = true;
    // Tested after the near clip, on the moved ends. A point exactly on the plane counts as
    // outside, and the 64-bit negation cannot overflow.
    auto outside = [](const OTPOINT& p) { return (p.x < 0 ? -int64_t(p.x) : int64_t(p.x)) >= p.z; };
    bool o0 = outside(p0), o1 = outside(p1);
    if (o0 && o1) {
        if ((p0.x > 0) == (p1.x > 0))
            return;
        // Across the whole view: both ends come in to their own side.
        OTPOINT a0 = p0, a1 = p1;
        // With x at -300 and 100, t is 0.75 and the crossing lands on x = 0.
        OTPOINT mid;
        // The crossing of the centre plane x = 0 is inside both side planes.
        linescross(a0, a1, a0.x, a1.x, mid);
        if (mid.z <= 0)
            return;
        LINES_clipside(&mid, &a0, &p0);
        LINES_clipside(&mid, &a1, &p1);
        moved0 = moved1 = true;
    } else if (o0) {
        LINES_clipside(&p1, &p0, &p0), moved0 = true;
    } else if (o1) {
        LINES_clipside(&p0, &p1, &p1), moved1 = true;
    }
    // Ends that were not moved keep their screen position from the batch projection.
    if (moved0)
        linesreproject(p0, s0);
    if (moved1)
        linesreproject(p1, s1);
    linesdrawclipped(p0, s0, p1, s1, -1);
}

// Gives the width in 16.16 pixels for a marking of the given world width at the point's depth. A
// line running up the screen gets the full width, one running across gets h/z of it because the
// ground is seen at a slant, and slopes between are weighted by the sine. With h/z = 0.25 at 45
// degrees the factor is about 0.78.
int32_t LINES_width(const OCOORD* s0, const OCOORD* s1, const OTPOINT* point, int32_t h, int32_t units)
{
    // A depth of zero or less would divide by zero or turn the sign, so it counts as 1; the huge
    // width that may follow is capped at the end.
    int64_t z = point->z > 0 ? point->z : 1;
    int64_t f = (int64_t(h) << 16) / z;
    int32_t a = fineatan2(int32_t((int64_t(s1->y) - s0->y) >> 8), int32_t((int64_t(s1->x) - s0->x) >> 8));
    int64_t g = finesin(a);
    g = g < 0 ? -g : g;
    int64_t factor = f + (((65536 - f) * g) >> 16);
    int64_t width = (int64_t(units) * xscale << 16) / z;
    int64_t r = (width * factor) >> 16;
    return r > INT32_MAX ? INT32_MAX : int32_t(r < 0 ? 0 : r);
}

void LINES_band(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t w0, int32_t w1)
{
    linesbandcore(x0, y0, x1, y1, table, w0, w1, 0);
}

void LINES_sideband(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t w0, int32_t w1,
                    int32_t side)
{
    (void)side; // every caller passes side 0: the right-hand side of travel
    // The axis test must agree with the one in linesbandcore, since the mode is expressed along
    // the minor axis. The side is settled here because linesbandcore may swap the ends and lose
    // the direction of travel.
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    bool vertical = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    // Up: to the right (+x); down: to the left; left: above (-y); right: below.
    int mode = vertical ? (dy < 0 ? 1 : 2) : (dx < 0 ? 2 : 1);
    linesbandcore(x0, y0, x1, y1, table, w0, w1, mode);
}

} // namespace kova
