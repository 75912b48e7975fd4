/*
 * Turns points into screen positions through one current matrix and gathers polygons into a
 * depth-keyed list that is sorted and painted. R3D_alloc must size the shared buffers first;
 * R3D_beginlist empties the list, R3D_addobject and R3D_addsprite fill it, and R3D_drawlist paints
 * what was added since the previous draw. The point buffers are overwritten by the next object, so
 * each list entry keeps its own copy of its screen points. A jointed object leaves its last
 * joint's matrix in currentmatrix, so a caller that needs another one must set it again.
 */
#include "view/r3d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/maptri.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/project.h"
#include "lib/gfx/texquad.h"
#include "lib/gfx/trig.h"
#include "lib/sys/memman.h"
#include "view/view.h"

namespace kova {

R3DMATRIX currentmatrix;
R3DLIST r3dlist;
OTPOINT* r3dviewpoints = nullptr;
OCOORD* r3dscreenpoints = nullptr;
POLYINFO* r3dpolys = nullptr;
PSORTV* r3dkeys = nullptr;
R3DFILLER R3D_filler = R3D_fill;

namespace {

// The module's state; the reset puts it back as a whole.
struct R3DSTATE {
    PSORTV* r3dscratch = nullptr;
};
R3DSTATE st;

void r3dnotube(R3DLIMB*) { }

// Sums in 64 bits, the low 32 kept: what the 32-bit pipeline gives, defined.
int32_t r3drow(const int32_t* w, int r, int32_t x, int32_t y, int32_t z)
{
    // The shift by 16 rounds down: a word of 32,768 (0.5) turns x = 5 into 2 and x = -5 into -3.
    // The translation is added unsigned, so an overflow wraps.
    int64_t s = int64_t(w[r]) * x + int64_t(w[r + 3]) * y + int64_t(w[r + 6]) * z;
    int32_t low = int32_t(uint32_t(uint64_t(s)));
    return int32_t(uint32_t(low >> 16) + uint32_t(w[9 + r]));
}

// Relies on the translation following the nine rotation words without padding, so that word 9 + r
// is the translation of row r.
const int32_t* r3dwords(const R3DMATRIX* m) { return reinterpret_cast<const int32_t*>(m); }

void r3dtransformone(const OTPOINT& p, OTPOINT& out)
{
    const int32_t* w = r3dwords(&currentmatrix);
    // All three sums are finished before out is written, so source and destination may be the same
    // point.
    OTPOINT t = {r3drow(w, 0, p.x, p.y, p.z), r3drow(w, 1, p.x, p.y, p.z), r3drow(w, 2, p.x, p.y, p.z)};
    out = t;
}

void r3dprojectone(const OTPOINT& v, OCOORD& s)
{
    VECTOR p = {v.x, v.y, v.z};
    VECTOR2D r;
    projectp(&p, &r);
    s = {r.x, r.y};
    // Overrides whatever projectp gave, z = 0 included, so a point without a valid projection can
    // be recognised by R3D_BEHIND.
    if (v.z <= 0)
        s = {R3D_BEHIND, R3D_BEHIND};
}

// Gives a 16.16 screen coordinate. Coordinate 10, scale 256 and z 512 make 5.0, and a centre of
// 160 moves it to 165.0. z must not be zero; R3D_projectpoint sees to that.
int32_t r3dfixed(int32_t coordinate, int32_t scale, int32_t z, int32_t centre)
{
    int64_t q = (int64_t(coordinate) * scale * 65536) / z;
    return int32_t(uint32_t(uint64_t(q)) + (uint32_t(centre) << 16));
}

// True only when all points lie on or beyond the same edge. A polygon that passes outside a corner
// of the window, with its points beyond different edges, is therefore kept and left to the
// fillers.
bool r3doutside(const int32_t* xy, int n)
{
    const VIEWPORT& v = VIEW_viewport;
    bool left = true, right = true, top = true, bottom = true;
    for (int k = 0; k < n; k++) {
        int32_t x = xy[2 * k], y = xy[2 * k + 1];
        left = left && x <= v.clipleft;
        right = right && x >= v.clipright;
        top = top && y <= v.cliptop;
        bottom = bottom && y >= v.clipbottom;
    }
    return left || right || top || bottom;
}

// Files the entry the caller has just written at r3dpolys[nextentry], so it must run after that
// write. The depth goes in the low 16 bits, clamped to 0-65,535, and the entry number above it:
// depth 300 for entry 2 gives 131,372. Entry numbers must therefore fit in 16 bits. The list
// becomes full with its last slot taken, which makes the next addition stop before writing.
void r3dkey(int32_t depth)
{
    uint32_t d = depth < 0 ? 0u : (depth > 65535 ? 65535u : uint32_t(depth));
    r3dkeys[r3dlist.nextkey++] = d | uint32_t(r3dlist.nextentry) << 16;
    r3dlist.nextentry++;
    r3dlist.entries++;
    r3dlist.keys++;
    r3dlist.added = 1;
    if (r3dlist.entries >= r3dlist.polygons)
        r3dlist.full = 1;
}

// The pose quaternion (16.16) as a rotation, storage order.
void r3dposematrix(const int32_t* q, MATRIX* m)
{
    // Expects a unit quaternion. (0, 0, 0, 65536) gives the identity; (0, 0, 65536, 0) gives
    // -65,536, -65,536 and 65,536 on the diagonal, a half turn about z.
    int32_t x = q[0], y = q[1], z = q[2], w = q[3];
    auto two = [](int32_t a, int32_t b) { return 2 * R3D_mul(a, b); };
    m->m[0] = 65536 - two(y, y) - two(z, z);
    m->m[1] = two(x, y) - two(z, w);
    m->m[2] = two(x, z) + two(y, w);
    m->m[3] = two(x, y) + two(z, w);
    m->m[4] = 65536 - two(x, x) - two(z, z);
    m->m[5] = two(y, z) - two(x, w);
    m->m[6] = two(x, z) - two(y, w);
    m->m[7] = two(y, z) + two(x, w);
    m->m[8] = 65536 - two(x, x) - two(y, y);
}

// The number of point buffer slots the object fills. In a jointed object the shared points come
// after all the joints' own points.
int32_t r3dobjectpoints(const PCOBHEADER* object)
{
    if (object->jointcount == 0)
        return object->firstmesh ? object->firstmesh->vertexcount : 0;
    return object->jointvertextotal + object->sharedcount;
}

// Every vertex number a mesh's polygons use lies below n.
bool r3dmeshfits(const PCMESH* mesh, int32_t n)
{
    for (int32_t i = 0; i < mesh->polycount; i++)
        for (int k = 0; k < mesh->polys[i].count; k++)
            if (mesh->polys[i].index[k] < 0 || mesh->polys[i].index[k] >= n)
                return false;
    return true;
}

// Whether every point of a rigid mesh lies beyond one edge of the window,
// or at or behind the eye, so that none of its polygons can be added: the
// points are then not worked out. Each view coordinate is the floor of a
// linear function of the point plus the translation, so over the box of
// the points its extremes lie at the box's corners, each within one unit of
// the exact value; a box where the 32-bit sums or the projection could
// wrap is never passed over.
bool r3dmeshaway(const PCMESH* mesh)
{
    const int32_t n = mesh->vertexcount;
    if (n <= 0)
        return false;
    const int32_t* p = mesh->vertices;
    int32_t lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
    for (int32_t i = 1; i < n; i++)
        for (int c = 0; c < 3; c++)
            lo[c] = std::min(lo[c], p[3 * i + c]), hi[c] = std::max(hi[c], p[3 * i + c]);
    const int32_t* w = r3dwords(&currentmatrix);
    // These limits keep the exact arithmetic below inside 64 bits: a matrix word under 2^24 times
    // a coordinate under 2^30 stays under 2^54. Anything larger returns false, which only means
    // the mesh takes the normal path.
    constexpr int64_t WORD = int64_t(1) << 24, COORD = int64_t(1) << 30, BIG = int64_t(1) << 31;
    for (int k = 0; k < 9; k++)
        if (w[k] <= -WORD || w[k] >= WORD)
            return false;
    for (int c = 0; c < 3; c++)
        if (lo[c] <= -COORD || hi[c] >= COORD)
            return false;
    const VIEWPORT& v = VIEW_viewport;
    const int64_t xs = xscale, ys = yscale, left = int64_t(v.clipleft) - centerx, right = int64_t(v.clipright) - centerx,
                  top = int64_t(v.cliptop) - centery, bottom = int64_t(v.clipbottom) - centery;
    // The edges are measured from the projection centre. Below 2^15 they can be multiplied by a
    // depth of about 2^46 without overflow.
    for (int64_t d : {left, right, top, bottom})
        if (d <= -32768 || d >= 32768)
            return false;
    bool isleft = true, isright = true, istop = true, isbottom = true, behind = true;
    for (int corner = 0; corner < 8; corner++) {
        // Each bit of corner picks the low or high end of one axis: corner 5 is high x, low y,
        // high z.
        const int64_t x = corner & 1 ? hi[0] : lo[0], y = corner & 2 ? hi[1] : lo[1], z = corner & 4 ? hi[2] : lo[2];
        int64_t e[3]; // the view coordinates x 65,536, exact
        for (int r = 0; r < 3; r++) {
            const int64_t sum = int64_t(w[r]) * x + int64_t(w[r + 3]) * y + int64_t(w[r + 6]) * z;
            const int64_t whole = (sum >> 16) + w[9 + r];
            if (sum <= -BIG || sum >= BIG || whole <= -BIG / 2 || whole >= BIG / 2)
                return false;
            e[r] = sum + int64_t(w[9 + r]) * 65536;
        }
        // The projection's quotient and the centre added to it stay in 32
        // bits (a point's coordinate lies within two units of e / 65,536).
        if ((std::abs(e[0]) / 65536 + 2) * std::abs(xs) + std::abs(int64_t(centerx)) >= BIG ||
            (std::abs(e[1]) / 65536 + 2) * std::abs(ys) + std::abs(int64_t(centery)) >= BIG)
            return false;
        // A point at or behind the eye drops its polygons; one in front
        // lies beyond an edge when its quotient does (x s <= d z for the
        // left edge, with the unit of rounding on each side as margin).
        auto beyond = [&](int64_t c, int64_t scale, int64_t d) {
            // Compares x * scale with d * z instead of dividing, which is the same test for z > 0
            // and stays linear, so the eight corners speak for the whole box. In whole units, x =
            // -100, z = 100, scale 256 and d = -160 give -25,600 + 16,000 + 416, below zero and so
            // beyond the left edge.
            return c * scale - d * e[2] + 65536 * (std::abs(scale) + std::abs(d));
        };
        isleft = isleft && beyond(e[0], xs, left) <= 0;
        // The right and bottom edges reuse the formula with coordinate and edge negated. The outer
        // minus then turns the margin round, so it again counts against skipping.
        isright = isright && -beyond(-e[0], xs, -right) >= 0;
        istop = istop && beyond(e[1], ys, top) <= 0;
        isbottom = isbottom && -beyond(-e[1], ys, -bottom) >= 0;
        behind = behind && e[2] <= 0;
    }
    // One condition must hold at all eight corners; corners that are out of view for different
    // reasons do not add up to a skip.
    return isleft || isright || istop || isbottom || behind;
}

void r3ddrawentry(const POLYINFO& e)
{
    const PCMATERIAL* m = e.material;
    int32_t kind = m->kind;
    if (kind != 0 && !m->texture)
        kind = 0; // a texture the bank lacked: the flat colour stands in
    // Set before the filler runs. Without a table of its own, the material is drawn with whatever
    // translation was set last.
    if ((kind == 3 || kind == 4) && m->colourtable)
        setcolourtranslation(m->colourtable);
    int32_t texels[8];
    for (int k = 0; k < 4; k++)
        texels[2 * k] = e.u[k], texels[2 * k + 1] = e.v[k];
    // Indexed by kind; the -1 means a triangle of kind 5 is not drawn.
    static const int32_t tri[6] = {R3DF_FILLPOLYRECT, R3DF_MAPTRIMOVF, R3DF_MAPTRITMASKF, R3DF_MAPTRIMOVXF,
                                   R3DF_MAPTRITMASKXF, -1};
    // Rows are kinds. Column 0 is for polygons with texel points, columns 1 to 3 for mapping 0,
    // mapping 1 and any other mapping.
    static const int32_t quad[6][4] = {
        {R3DF_FILLQUAD, R3DF_FILLQUAD, R3DF_FILLQUAD, R3DF_FILLQUAD},
        {R3DF_MAPTRIMOVF, R3DF_MAPQUADMOVF, R3DF_LINMAP0, R3DF_TEXTURESHAPE3},
        {R3DF_MAPTRITMASKF, R3DF_MAPQUADTMASKF, R3DF_LINMAP1, R3DF_TEXTURESHAPE4},
        {R3DF_MAPTRIMOVXF, R3DF_MAPQUADTMASKXF, R3DF_LINMAP4, R3DF_TEXTURESHAPE2},
        {R3DF_MAPTRITMASKXF, R3DF_MAPQUADTMASKXF, R3DF_LINMAP5, R3DF_TEXTURESHAPE},
        {R3DF_MAPQUADLUTF, R3DF_MAPQUADLUTF, R3DF_MAPQUADLUTF, R3DF_MAPQUADLUTF},
    };
    // Must come before the lookups, since kind indexes both tables.
    if (kind < 0 || kind > 5)
        return;
    if (e.count == 3) {
        if (tri[kind] >= 0)
            R3D_filler(tri[kind], m, 3, e.points, texels);
        return;
    }
    // Kind 1 without texel points and with mapping 1 takes column 2, R3DF_LINMAP0. Kinds 0 and 5
    // have the same filler in every column; keeping them out of column 0 keeps them whole instead
    // of split into triangles.
    int column = e.hasuv && kind != 0 && kind != 5 ? 0 : (m->mapping == 0 ? 1 : (m->mapping == 1 ? 2 : 3));
    int32_t filler = quad[kind][column];
    bool triangles = column == 0 && kind >= 1 && kind <= 4;
    if (!triangles) {
        R3D_filler(filler, m, 4, e.points, texels);
        return;
    }
    // Two triangles (0, 1, 2) and (2, 3, 0), each from its texel triangle.
    static const int order[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (const auto& t : order) {
        int32_t s[6], x[6];
        for (int k = 0; k < 3; k++) {
            s[2 * k] = e.points[2 * t[k]], s[2 * k + 1] = e.points[2 * t[k] + 1];
            x[2 * k] = texels[2 * t[k]], x[2 * k + 1] = texels[2 * t[k] + 1];
        }
        R3D_filler(filler, m, 3, s, x);
    }
}

} // namespace

void R3D_reset() { st = {}; }

void (*R3D_tubehook)(R3DLIMB* limb) = r3dnotube;

// Dropping four bits from each factor and eight from the product removes 16 in all, so 16.16 stays
// 16.16: 98,304 (1.5) times 131,072 (2.0) gives 196,608 (3.0). The low four bits of each factor
// are lost, so a factor of 0 to 15 gives 0.
int32_t R3D_mul(int32_t x, int32_t y) { return int32_t((int64_t(x >> 4) * (y >> 4)) >> 8); }

// The filler number already fixes how many points are read, so count is not needed here. Only the
// four triangle mappers read texels; the other mappers get just the texture and the screen points.
void R3D_fill(int32_t filler, const PCMATERIAL* material, int32_t count, const int32_t* screen, const int32_t* texels)
{
    SHAPE* t = material->texture;
    uint32_t colour = uint32_t(material->colour);
    switch (filler) {
    case R3DF_FILLQUAD: {
        POLYVERTEX v[4];
        for (int k = 0; k < 4; k++)
            v[k] = {screen[2 * k], screen[2 * k + 1]};
        fillquad(colour, v);
        break;
    }
    case R3DF_FILLPOLYRECT:
        fillpolyrect(colour, 3, int(screen[0]), int(screen[1]), int(screen[2]), int(screen[3]), int(screen[4]),
                     int(screen[5]));
        break;
    case R3DF_MAPTRIMOVF: maptrimovf(t, texels, screen); break;
    case R3DF_MAPTRITMASKF: maptritmaskf(t, texels, screen); break;
    case R3DF_MAPTRIMOVXF: maptrimovxf(t, texels, screen); break;
    case R3DF_MAPTRITMASKXF: maptritmaskxf(t, texels, screen); break;
    case R3DF_MAPQUADMOVF: mapquadmovf(t, screen); break;
    case R3DF_MAPQUADTMASKF: mapquadtmaskf(t, screen); break;
    case R3DF_MAPQUADTMASKXF: mapquadtmaskxf(t, screen); break;
    case R3DF_MAPQUADLUTF: mapquadlutf(t, screen); break;
    case R3DF_LINMAP0: linmapshape(t, screen, 0, 0); break;
    case R3DF_LINMAP1: linmapshape(t, screen, 0, 1); break;
    case R3DF_LINMAP4: linmapshape(t, screen, 0, 4); break;
    case R3DF_LINMAP5: linmapshape(t, screen, 0, 5); break;
    case R3DF_TEXTURESHAPE: textureshape(t, screen); break;
    case R3DF_TEXTURESHAPE2: textureshape2(t, screen); break;
    case R3DF_TEXTURESHAPE3: textureshape3(t, screen); break;
    case R3DF_TEXTURESHAPE4: textureshape4(t, screen); break;
    default: break;
    }
    (void)count;
}

void R3D_anglematrix(R3DMATRIX* matrix, int32_t a, int32_t b, int32_t c)
{
    int32_t sa, ca, sb, cb, sc, cc;
    sincos(a, &sa, &ca);
    sincos(b, &sb, &cb);
    sincos(c, &sc, &cc);
    // The inner products keep 12 fraction bits: already in a factor's form.
    int32_t sasb = int32_t((int64_t(sa >> 4) * (sb >> 4)) >> 12);
    int32_t casb = int32_t((int64_t(ca >> 4) * (sb >> 4)) >> 12);
    // The first factor already has 12 fraction bits, so only the second is shifted down: 4,096
    // times 65,536 gives 65,536, or 1.0. Using R3D_mul here would shift the first factor twice.
    auto inner = [](int32_t x12, int32_t y) { return int32_t((int64_t(x12) * (y >> 4)) >> 8); };
    int32_t* w = matrix->rotation.m;
    w[0] = R3D_mul(cb, cc);
    w[1] = R3D_mul(cb, sc);
    w[2] = -sb;
    w[3] = inner(sasb, cc) - R3D_mul(sc, ca);
    w[4] = inner(sasb, sc) + R3D_mul(ca, cc);
    w[5] = R3D_mul(sa, cb);
    w[6] = R3D_mul(sa, sc) + inner(casb, cc);
    w[7] = inner(casb, sc) - R3D_mul(cc, sa);
    w[8] = R3D_mul(ca, cb);
    // Clears the translation, so R3D_settranslation has to come after this call, not before it.
    matrix->translation[0] = matrix->translation[1] = matrix->translation[2] = 0;
}

void R3D_viewmatrix(R3DMATRIX* matrix, int32_t yaw, int32_t pitch)
{
    MATRIX y, p;
    finerotmatrixy(&y, yaw);
    finerotmatrixx(&p, pitch);
    // The operand order matters, because turns about different axes do not commute.
    matrixmultiply(&y, &p, &matrix->rotation);
    matrix->translation[0] = matrix->translation[1] = matrix->translation[2] = 0;
}

// A null vector sets the translation to zero; the rotation is left as it is.
void R3D_settranslation(R3DMATRIX* matrix, const VECTOR* vector)
{
    matrix->translation[0] = vector ? vector->x : 0;
    matrix->translation[1] = vector ? vector->y : 0;
    matrix->translation[2] = vector ? vector->z : 0;
}

// Takes a copy, so later changes to the caller's matrix have no effect until it is set again.
void R3D_setmatrix(const R3DMATRIX* matrix) { currentmatrix = *matrix; }

void R3D_transform(int32_t n, const OTPOINT* source, OTPOINT* destination)
{
    for (int32_t i = 0; i < n; i++)
        r3dtransformone(source[i], destination[i]);
}

// Fills both outputs because callers need both: the screen points to draw, and the view z for
// depth sorting and for dropping what lies behind the eye.
void R3D_project(int32_t n, const OTPOINT* source, OCOORD* screen, OTPOINT* view)
{
    for (int32_t i = 0; i < n; i++) {
        r3dtransformone(source[i], view[i]);
        r3dprojectone(view[i], screen[i]);
    }
}

void R3D_projectpoint(const OTPOINT* point, OCOORD* screen)
{
    // Expects a point already in view coordinates. Testing the depth first also keeps r3dfixed
    // from dividing by zero.
    if (point->z <= 0) {
        *screen = {R3D_BEHIND, R3D_BEHIND};
        return;
    }
    *screen = {r3dfixed(point->x, xscale, point->z, centerx), r3dfixed(point->y, yscale, point->z, centery)};
}

// Like R3D_project, but the screen points come out in 16.16 instead of as projectp returns them,
// so the two kinds must not be mixed in one polygon.
void R3D_projectfixed(int32_t n, const OTPOINT* source, OCOORD* screen, OTPOINT* view)
{
    for (int32_t i = 0; i < n; i++) {
        r3dtransformone(source[i], view[i]);
        R3D_projectpoint(&view[i], &screen[i]);
    }
}

// For points that are already in view coordinates; currentmatrix is not applied.
void R3D_projectlist(int32_t n, const OTPOINT* view, OCOORD* screen)
{
    for (int32_t i = 0; i < n; i++)
        r3dprojectone(view[i], screen[i]);
}

// Overwrites the buffer pointers without releasing what they held, so R3D_free must come first
// when buffers exist. The scratch list is as long as the key list because the sort may cover every
// key. The overflow count starts again from zero.
void R3D_alloc(int32_t points, int32_t polygons, int32_t spare)
{
    r3dlist = {};
    r3dlist.points = points;
    r3dlist.polygons = polygons;
    r3dlist.spare = spare;
    r3dviewpoints = static_cast<OTPOINT*>(reservememadr("otpoint2", int32_t(sizeof(OTPOINT)) * points, 0));
    r3dscreenpoints = static_cast<OCOORD*>(reservememadr("ocoord", int32_t(sizeof(OCOORD)) * points, 0));
    r3dpolys = static_cast<POLYINFO*>(reservememadr("polyinfo", int32_t(sizeof(POLYINFO)) * polygons, 0));
    r3dkeys = static_cast<PSORTV*>(reservememadr("psortv", 4 * polygons, 0));
    st.r3dscratch = static_cast<PSORTV*>(reservememadr("psortv", 4 * polygons, 0));
    R3D_beginlist();
}

// Skips null pointers and clears them all afterwards, so a second call, or one before R3D_alloc,
// does nothing harmful.
void R3D_free()
{
    for (void* p : {static_cast<void*>(r3dviewpoints), static_cast<void*>(r3dscreenpoints),
                    static_cast<void*>(r3dpolys), static_cast<void*>(r3dkeys), static_cast<void*>(st.r3dscratch)})
        if (p)
            purgememadr(p);
    r3dviewpoints = nullptr;
    r3dscreenpoints = nullptr;
    r3dpolys = nullptr;
    r3dkeys = st.r3dscratch = nullptr;
    r3dlist = {};
}

// Only the counters go back; the buffer sizes and the overflow count survive, and old entries are
// simply overwritten.
void R3D_beginlist()
{
    r3dlist.entries = r3dlist.keys = r3dlist.sorted = 0;
    r3dlist.nextentry = r3dlist.nextkey = 0;
    r3dlist.full = r3dlist.added = 0;
}

void R3D_addpolygon(PCMESH* mesh, const OTPOINT* view, const OCOORD* screen, int32_t cull)
{
    for (int32_t i = 0; i < mesh->polycount; i++) {
        // Checked for every polygon, since the list can fill up halfway through a mesh; the rest
        // of the mesh is then left out.
        if (r3dlist.full)
            return;
        const PCPOLY& p = mesh->polys[i];
        // Any count other than 3 is taken as four vertices.
        int n = p.count == 3 ? 3 : 4;
        // A vertex at or behind the eye has no screen point: drop the polygon.
        bool behind = false;
        int32_t depth = 0;
        for (int k = 0; k < n; k++) {
            int32_t z = view[p.index[k]].z;
            behind = behind || z <= 0;
            // The farthest vertex gives the polygon its sorting depth.
            depth = z > depth ? z : depth;
        }
        if (behind)
            continue;
        const OCOORD &a = screen[p.index[0]], &b = screen[p.index[1]], &c = screen[p.index[2]];
        if (cull) {
            // Looks at the turn at the second vertex; the first three vertices decide for a quad
            // as well. (0, 0), (10, 0), (10, 10) gives 100 and is kept, while the reverse order
            // gives -100 and is dropped, as is a polygon with no area there. The differences are
            // 64-bit so that far-off points do not overflow.
            int64_t dx1 = int64_t(a.x) - b.x, dx2 = int64_t(c.x) - b.x;
            int64_t dy1 = int64_t(a.y) - b.y, dy2 = int64_t(c.y) - b.y;
            if ((dx1 == 0 && dx2 == 0) || (dy1 == 0 && dy2 == 0) || dy1 * dx2 - dy2 * dx1 <= 0)
                continue;
        }
        // Zeroed so that a triangle's unused fourth point has a defined value in the entry.
        int32_t xy[8] = {};
        for (int k = 0; k < n; k++)
            xy[2 * k] = screen[p.index[k]].x, xy[2 * k + 1] = screen[p.index[k]].y;
        if (r3doutside(xy, n))
            continue;
        POLYINFO& e = r3dpolys[r3dlist.nextentry];
        std::memcpy(e.points, xy, sizeof xy);
        e.count = int16_t(n);
        e.material = p.material;
        e.hasuv = p.type == 1 ? 1 : 0;
        for (int k = 0; k < 4; k++) {
            e.u[k] = e.hasuv && k < n ? p.u[k] : 0;
            e.v[k] = e.hasuv && k < n ? p.v[k] : 0;
        }
        r3dkey(depth);
    }
}

int32_t R3D_addobject(PCOBHEADER* object, const R3DMATRIX* base, int32_t cull)
{
    // The point buffers hold r3dlist.points: an object that numbers more is
    // refused whole.
    int32_t need = r3dobjectpoints(object);
    if (need > r3dlist.points)
        return 0;
    // The vertex numbers index the point buffers directly, so they are checked before anything is
    // added, unless the object is marked as checked. A rigid object's meshes are held to their own
    // vertex count, a jointed object's to the total of joint and shared points.
    for (PCMESH* m = object->firstmesh; !object->checked && m; m = m->next)
        if (!r3dmeshfits(m, object->jointcount == 0 ? m->vertexcount : need))
            return 0;
    // A rigid object uses the matrix already set with R3D_setmatrix; base is read only for the
    // root joints of a jointed one. Only its first mesh is drawn.
    if (object->jointcount == 0) {
        PCMESH* mesh = object->firstmesh;
        // Still returns 1: zero stands for a refused object, not for one out of view.
        if (!mesh || r3dmeshaway(mesh))
            return 1;
        R3D_project(mesh->vertexcount, reinterpret_cast<const OTPOINT*>(mesh->vertices), r3dscreenpoints,
                    r3dviewpoints);
        R3D_addpolygon(mesh, r3dviewpoints, r3dscreenpoints, cull);
        return 1;
    }
    for (PCNODE* j = object->firstjoint; j; j = j->next) {
        R3DMATRIX parent;
        // Reads the matrix the parent stored earlier in this loop, so a parent must come before
        // its children in the joint list.
        if (j->parent)
            std::memcpy(&parent, j->parent->matrix, sizeof parent);
        else
            parent = *base;
        R3DMATRIX mine;
        MATRIX pose;
        r3dposematrix(j->pose, &pose);
        matrixmultiply(&pose, &parent.rotation, &mine.rotation);
        VECTOR off = {j->offset[0], j->offset[1], j->offset[2]}, turned;
        // The offset is given in the parent's axes, so it is turned by the parent's rotation
        // before the parent's translation is added.
        vectormatrix(&off, &parent.rotation, &turned);
        for (int k = 0; k < 3; k++)
            mine.translation[k] = int32_t(uint32_t(parent.translation[k]) + uint32_t((&turned.x)[k]));
        std::memcpy(j->matrix, &mine, sizeof mine);
        R3D_setmatrix(&mine);
        const OTPOINT* pos = reinterpret_cast<const OTPOINT*>(j->positions);
        R3D_project(j->fullcount, pos, r3dscreenpoints + j->firstindex, r3dviewpoints + j->firstindex);
        // The points after fullcount are only contributions to shared points, so they need view
        // coordinates but no projection of their own.
        R3D_transform(j->vertexcount - j->fullcount, pos + j->fullcount, r3dviewpoints + j->firstindex + j->fullcount);
    }
    if (object->sharedcount > 0) {
        OTPOINT* slots = r3dviewpoints + object->jointvertextotal;
        // The loop below adds to these slots, so the previous object's values must go first.
        std::memset(slots, 0, sizeof(OTPOINT) * size_t(object->sharedcount));
        for (PCNODE* j = object->firstjoint; j; j = j->next)
            for (int32_t k = j->fullcount; k < j->vertexcount; k++) {
                int32_t slot = j->bindings[3 * k + 1];
                // Ignores a binding outside the shared range, which would otherwise write over a
                // joint's own points or past the object's slots.
                if (slot < object->jointvertextotal || slot >= need)
                    continue;
                const OTPOINT& v = r3dviewpoints[j->firstindex + k];
                OTPOINT& d = r3dviewpoints[slot];
                // Each contribution counts half, so a shared point needs two: x = 100 from one
                // joint and 60 from another give 80. The shift rounds each half down.
                d.x += v.x >> 1, d.y += v.y >> 1, d.z += v.z >> 1;
            }
        // Has to wait until every joint has contributed, as the sums are incomplete before that.
        R3D_projectlist(object->sharedcount, slots, r3dscreenpoints + object->jointvertextotal);
    }
    for (PCMESH* m = object->firstmesh; m; m = m->next) {
        // A limb mesh is handed to the hook instead of being added as polygons. Its first polygon
        // supplies the data: vertices 0 and 1 the two points, vertices 0 and 2 the direction. The
        // limb is a local variable, so the hook must not keep the pointer.
        if (m->limbtable && m->polycount > 0) {
            const PCPOLY& p = m->polys[0];
            R3DLIMB limb = {};
            limb.mesh = m;
            for (int k = 0; k < 2; k++) {
                limb.screen[k] = r3dscreenpoints[p.index[k]];
                limb.view[k] = r3dviewpoints[p.index[k]];
            }
            const OTPOINT &a = r3dviewpoints[p.index[0]], &c = r3dviewpoints[p.index[2]];
            VECTOR va = {a.x, a.y, a.z}, vc = {c.x, c.y, c.z};
            vectorsub(&vc, &va, &limb.direction);
            R3D_tubehook(&limb);
            continue;
        }
        R3D_addpolygon(m, r3dviewpoints, r3dscreenpoints, cull);
    }
    return 1;
}

// Returns 0 when the list is full or the sprite is out of view. With mirror set, corners 0 and 1
// change places, as do 2 and 3, so the same area is covered with the picture flipped. Corners that
// are all R3D_BEHIND count as beyond the left edge and are refused.
int32_t R3D_addsprite(PCMATERIAL* material, const OCOORD* corners, int32_t depth, int32_t mirror)
{
    if (r3dlist.full)
        return 0;
    static const int order[2][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}};
    int32_t xy[8];
    for (int k = 0; k < 4; k++) {
        const OCOORD& c = corners[order[mirror ? 1 : 0][k]];
        xy[2 * k] = c.x, xy[2 * k + 1] = c.y;
    }
    if (r3doutside(xy, 4))
        return 0;
    POLYINFO& e = r3dpolys[r3dlist.nextentry];
    e = {};
    std::memcpy(e.points, xy, sizeof xy);
    e.count = 4;
    // Without texel points the material's mapping selects the filler.
    e.hasuv = 0;
    e.material = material;
    r3dkey(depth);
    return 1;
}

void R3D_drawlist()
{
    // A list filled exactly to its last slot counts too, even if nothing was refused.
    if (r3dlist.full)
        r3dlist.overflows++;
    // Takes only the keys added since the last call, so each group is sorted by itself and painted
    // over the groups before it.
    int32_t first = r3dlist.sorted, n = r3dlist.keys - r3dlist.sorted;
    if (n >= 2)
        radixsort16(n, r3dkeys + first, st.r3dscratch);
    // Sorting moves the keys, not the polygons; the upper half of a key leads back to its entry,
    // as 131,372 does to entry 2.
    for (int32_t i = first; i < r3dlist.keys; i++)
        r3ddrawentry(r3dpolys[r3dkeys[i] >> 16]);
    // Marks these keys as painted; without it the next call would draw them again.
    r3dlist.sorted = r3dlist.keys;
}

} // namespace kova
