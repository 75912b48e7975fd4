/*
 * Sorts the 8-bit shapes of art banks into sprite sets by tilt and roll, then draws a limb as one
 * textured quadrilateral taken from such a set. MODEL_buildlimbtables fills the sets first and
 * then the limb tables, which point into the sets' sprite blocks and so depend on them staying
 * reserved. For a draw, TUBE_drawhook lends a limb table the joints' points, and TUBE_draw picks a
 * group by tilt and a sprite by roll, works out four corners and queues the result. Screen points
 * there are whole pixels, while ratios and lengths are 16.16.
 */
#include "view/tube.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <vector>

#include "lib/gfx/draw.h"
#include "lib/gfx/project.h"
#include "lib/gfx/trig.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "view/art.h"
#include "view/kit.h"

namespace kova {

TUBESET TUBE_sets[TUBE_SETS];
// The position in this array is the set number that the table in TUBE_initplayer refers to, so
// reordering the rows changes which sprites a limb gets.
const int32_t TUBE_setrows[TUBE_SETS] = {59, 60, 58, 61, 62, 63, 64, 56, 57, 65};
int32_t tubehighdetail = 0;

namespace {

// a x b for a 16.16 b, rounded to nearest.
int32_t tubemul(int64_t a, int64_t b) { return int32_t((a * b + 0x8000) >> 16); }

// Finds the root bit by bit from the top, in integers only, and rounds down: 10 gives 3.
int64_t tubeisqrt(uint64_t x)
{
    uint64_t r = 0;
    for (uint64_t bit = uint64_t(1) << 62; bit; bit >>= 2) {
        if (x >= r + bit) {
            x -= r + bit;
            r = (r >> 1) + bit;
        } else
            r >>= 1;
    }
    return int64_t(r);
}

} // namespace

int32_t TUBE_hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Both outputs are written only after all four digits have passed, so a failed call leaves them as
// they were. A shorter string fails at its terminator and is not read beyond it. "5aB4" gives roll
// 0x5A * 2 = 180 and tilt 0xB4 = 180.
int32_t TUBE_parsename(const char* name, int32_t* roll, int32_t* tilt)
{
    int32_t d[4];
    for (int k = 0; k < 4; k++)
        if ((d[k] = TUBE_hexdigit(name[k])) < 0)
            return 0;
    *roll = (d[0] * 16 + d[1]) * 2;
    *tilt = d[2] * 16 + d[3];
    return 1;
}

// Checks the whole bank before reserving anything, so the error returns have nothing to release.
// The set is cleared without purging, so one that still owns a block must go through TUBE_freeset
// first.
int32_t TUBE_buildset(SHAPEFILE* bank, TUBESET* set, std::string* reason)
{
    *set = {};
    struct NAMED {
        SHAPE* shape;
        int32_t roll, tilt;
    };
    std::vector<NAMED> named;
    int32_t n = shapecount(bank);
    for (int32_t i = 0; i < n; i++) {
        SHAPE* s = shapepointer(bank, i);
        if (!s) {
            *reason = "shape " + std::to_string(i) + " is damaged";
            return 0;
        }
        // Shapes of other types are passed over before the name and anchor checks, so they may
        // lack both.
        if (shapetypebyte(s) != shapetype(8))
            continue;
        char name[5] = {};
        shapename(bank, i, name);
        NAMED e = {s, 0, 0};
        if (!TUBE_parsename(name, &e.roll, &e.tilt)) {
            *reason = "shape \"" + std::string(name) + "\" has no hex name";
            return 0;
        }
        if (!getshapehotspots(s)) {
            *reason = "shape \"" + std::string(name) + "\" has no anchors";
            return 0;
        }
        named.push_back(e);
    }
    if (named.empty()) {
        *reason = "no 8-bit sprites";
        return 0;
    }
    // Groups by tilt, in order of first occurrence, then sorted descending.
    std::vector<int32_t> keys, sizes;
    for (const NAMED& e : named) {
        auto at = std::find(keys.begin(), keys.end(), e.tilt);
        if (at == keys.end()) {
            keys.push_back(e.tilt);
            sizes.push_back(1);
        } else
            sizes[size_t(at - keys.begin())]++;
    }
    if (keys.size() > size_t(TUBE_MAXGROUPS)) {
        *reason = "more than 15 tilt groups";
        return 0;
    }
    for (int32_t s : sizes)
        if (s > TUBE_MAXGROUPSIZE) {
            *reason = "more than 100 sprites in a tilt group";
            return 0;
        }
    // Sorts indices instead of the keys, since keys and sizes run in parallel. TUBE_findgroup's
    // binary search relies on the descending order.
    std::vector<int32_t> order(keys.size());
    for (size_t g = 0; g < keys.size(); g++)
        order[g] = int32_t(g);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] > keys[size_t(b)]; });
    set->groups = int32_t(keys.size());
    set->count = int32_t(named.size());
    std::vector<std::vector<NAMED>> members(keys.size());
    for (const NAMED& e : named)
        for (size_t g = 0; g < order.size(); g++)
            if (keys[size_t(order[g])] == e.tilt)
                members[g].push_back(e);
    set->sprites = static_cast<TUBESPRITE*>(reservememadr("tube3", int32_t(sizeof(TUBESPRITE)) * set->count, 0));
    // Starting at 1 keeps the division by widest valid even if every shape has width 0.
    int32_t widest = 1;
    for (const NAMED& e : named)
        widest = std::max(widest, shapewidth(e.shape));
    int32_t at = 0;
    for (size_t g = 0; g < members.size(); g++) {
        set->keys[g] = keys[size_t(order[g])];
        set->sizes[g] = int32_t(members[g].size());
        // Roll only decides the order here and is not stored: TUBE_draw treats a group's sprites
        // as evenly spread over a full turn. Equal rolls keep their bank order.
        std::stable_sort(members[g].begin(), members[g].end(), [](const NAMED& a, const NAMED& b) { return a.roll < b.roll; });
        for (const NAMED& e : members[g]) {
            TUBESPRITE& t = set->sprites[at++];
            const uint8_t* h = getshapehotspots(e.shape);
            int32_t x0 = int32_t(getle32(h)), y0 = int32_t(getle32(h + 4));
            int32_t x1 = int32_t(getle32(h + 8)), y1 = int32_t(getle32(h + 12));
            int32_t w = std::max(1, shapewidth(e.shape)), hgt = shapeheight(e.shape);
            t.shape = e.shape;
            t.width = int32_t((int64_t(w) << 16) / widest);
            t.centre = int32_t((int64_t(shapecentrex(e.shape)) << 16) / w);
            int64_t ax = int64_t(x1) - x0, ay = int64_t(y1) - y0;
            // Shifting the squared distance by 32 before the root shifts the root by 16, which
            // makes it 16.16: anchors 35 pixels apart give 35 * 65536.
            t.anchor = int32_t(std::min<int64_t>(INT32_MAX, tubeisqrt(uint64_t(ax * ax + ay * ay) << 32)));
            t.y0 = y0;
            t.x0 = x0;
            t.rightx0 = w - x0;
            t.belowy1 = hgt - y1;
            t.x1 = x1;
            t.rightx1 = w - x1;
        }
    }
    return 1;
}

// Clearing the set lets a second call find no block to purge. Limb tables filled from this set
// still point into the old block and must be filled again before they are drawn.
void TUBE_freeset(TUBESET* set)
{
    if (set->sprites)
        purgememadr(set->sprites);
    *set = {};
}

void TUBE_initlimb(TUBELIMB* limb, const TUBESET* set, int32_t rolloffset, int32_t thickness, int32_t mirror,
                   uint8_t* colourtable)
{
    // Keeps six tenths, rounded down: 36 becomes 21, 28 becomes 16 and 52 becomes 31.
    limb->thickness = thickness * 6 / 10;
    limb->mirror = mirror;
    limb->rolloffset = rolloffset;
    limb->groups = set->groups;
    int32_t at = 0;
    for (int32_t g = 0; g < set->groups && g < TUBE_MAXGROUPS; g++) {
        limb->keys[g] = set->keys[g];
        limb->sizes[g] = set->sizes[g];
        // Keys and sizes are copied, but the sprites stay in the set's block, where the groups lie
        // one after the other.
        limb->first[g] = set->sprites + at;
        at += set->sizes[g];
    }
    limb->material = {};
    limb->material.kind = 4;
    limb->material.mapping = 1;
    limb->material.colour = 0;
    limb->material.colourtable = colourtable;
}

// Turns f into whole degrees (32768 gives 90) and searches the descending keys, hence the reversed
// comparisons. The limb needs at least one group, which TUBE_draw checks beforehand.
int32_t TUBE_findgroup(int32_t f, const TUBELIMB* limb, int32_t* lo_, int32_t* hi_)
{
    int32_t n = limb->groups;
    int32_t b = int32_t((int64_t(f) * 180 + 0x8000) >> 16);
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (b > limb->keys[mid])
            hi = mid - 1;
        else if (b < limb->keys[mid])
            lo = mid + 1;
        else {
            *lo_ = *hi_ = mid;
            return mid;
        }
    }
    // Without an exact match lo ends one past hi, so lo is the smaller tilt and hi the larger.
    // Keys 180, 120, 60, 0 and tilt 150 leave lo 1 and hi 0; both are 30 away, and the strict
    // comparison gives the tie to hi. Tilts outside the keys take the end group.
    int32_t r;
    if (lo >= n)
        r = *lo_ = *hi_ = n - 1;
    else if (hi < 0)
        r = *lo_ = *hi_ = 0;
    else {
        *lo_ = lo;
        *hi_ = hi;
        r = b - limb->keys[lo] < limb->keys[hi] - b ? lo : hi;
    }
    return r;
}

// Moves the corner at right angles to s, along (s.y, -s.x), by the 16.16 share f of its length;
// side chooses the direction. With s = (0, 10) and f = 32768, side 1 adds 5 to x and side 0 takes
// 5 away.
void TUBE_offsetcorner(OCOORD* c, const OCOORD* s, int32_t f, int32_t side)
{
    int32_t ox = tubemul(s->y, f), oy = tubemul(-int64_t(s->x), f);
    if (side) {
        c->x += ox;
        c->y += oy;
    } else {
        c->x -= ox;
        c->y -= oy;
    }
}

// Takes whole pixels. The root of the square shifted by 16 is 256 times the distance, so another
// 256 makes it 16.16: 300 pixels give 76800, then 300 * 65536. Distances below 256 pixels fit the
// 32-bit argument of fastsqrt.
int32_t TUBE_length16(int32_t dx, int32_t dy)
{
    uint64_t x = (uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dy) * dy)) << 16;
    if (x == 0)
        return 0;
    if (x <= UINT32_MAX)
        return int32_t(fastsqrt(uint32_t(x)));
    // Beyond the table's reach: the exact root (x 256).
    return int32_t(std::min<int64_t>(INT32_MAX, tubeisqrt(x) * 256));
}

int32_t TUBE_draw(TUBELIMB* limb)
{
    if (limb->groups <= 0)
        return 0;
    if (!limb->screena || !limb->screenb || !limb->viewa || !limb->viewb || !limb->direction)
        return 0;
    const OTPOINT &A = *limb->viewa, &B = *limb->viewb;
    const OCOORD &SA = *limb->screena, &SB = *limb->screenb;
    // A limb is not cut at the near clip: one end at or before it drops the whole limb.
    if (A.z <= zclipvalue || B.z <= zclipvalue)
        return 0;
    int32_t dx = SB.x - SA.x, dy = SB.y - SA.y;
    int32_t len = TUBE_length16(dx, dy);
    int32_t sn, cs;
    // With dx passed first, (sn, cs) is the screen direction from A to B, sn along x and cs along
    // y.
    finesincos(fineatan2(dx, dy), &sn, &cs);
    VECTOR va = {A.x, A.y, A.z}, vb = {B.x, B.y, B.z};
    VECTOR v = TUBE_vecsub(vb, va);
    int64_t vv = TUBE_dot(v, v);
    if (vv == 0)
        return 0; // both ends on one point: no direction to draw along
    int32_t theta = vectorangle(&v, &va);
    int32_t F = theta << 7;
    // Pointing straight away from the eye (theta 0) gives 65536, tilt 180; pointing at it gives 0.
    // Theta 256 lies across the view and gives 32768, tilt 90.
    int32_t f = F == 65536 ? 0 : 65536 - F;
    int32_t lo, hi;
    int32_t g = TUBE_findgroup(f, limb, &lo, &hi);
    // Roll: the turn of the eye's foot point about the limb against D.
    VECTOR p = TUBE_vecsub(va, TUBE_vecscale(v, TUBE_dot(va, v) / vv));
    int32_t rho = vectorangle(&p, limb->direction) * 64;
    // The angle covers only half a turn, so the sign of this product tells which side of D the
    // point is on: 16384 on the negative side becomes 49152.
    if (TUBE_dot(p, TUBE_cross(*limb->direction, v)) < 0)
        rho = 65536 - rho;
    // The mask wraps negative sums into one turn: 1000 - 9830 becomes 56706. The mirrored case
    // needs it too, since J = 0 would otherwise become 65536 and index one past the group.
    int32_t J = (rho + limb->rolloffset) & 0xFFFF;
    if (limb->mirror)
        J = (65536 - J) & 0xFFFF;
    // J is below 65536, so the index stays below the group's size. With four sprites 16383 picks
    // sprite 0 and 16384 picks sprite 1.
    const TUBESPRITE& e = limb->first[g][(int64_t(J) * limb->sizes[g]) >> 16];
    int32_t K = int32_t(int64_t(limb->thickness) * xscale / A.z);
    // M is half the drawn width, for s is doubled before the corners are spread. The widest sprite
    // of the set gets all of K.
    int32_t M = tubemul(e.width, K);
    OCOORD s = {tubemul(M, sn), tubemul(M, cs)};
    OCOORD top, bottom;
    if (len > 8 * 65536 && e.anchor > 8 * 65536) {
        // Q is the stretch that puts the sprite's anchors on the joints. Anchors 35 pixels apart
        // on a 70 pixel limb give 2.0, so y0 = 2 reaches 4 pixels beyond A and belowy1 = 3 reaches
        // 6 beyond B.
        int32_t Q = int32_t((int64_t(len) << 16) / e.anchor);
        int32_t S = tubemul(e.y0, Q), T = tubemul(e.belowy1, Q);
        top = {SA.x - tubemul(S, sn), SA.y - tubemul(S, cs)};
        bottom = {SB.x + tubemul(T, sn), SB.y + tubemul(T, cs)};
    } else {
        // Too short to give a useful stretch, so each end is extended by half the drawn width and
        // an end-on limb still covers an area.
        top = {SA.x - s.x, SA.y - s.y};
        bottom = {SB.x + s.x, SB.y + s.y};
    }
    OCOORD c[4] = {top, top, bottom, bottom};
    s = {2 * s.x, 2 * s.y};
    int32_t a = e.centre;
    // Corners 0 and 3 lie on one side of the axis, 1 and 2 on the other, and their shares add up
    // to the full width: a = 24576 splits 16 pixels into 10 and 6. Mirroring keeps each corner's
    // share but swaps its side, which flips the sprite.
    if (!limb->mirror) {
        TUBE_offsetcorner(&c[0], &s, 65536 - a, 0);
        TUBE_offsetcorner(&c[1], &s, a, 1);
        TUBE_offsetcorner(&c[2], &s, a, 1);
        TUBE_offsetcorner(&c[3], &s, 65536 - a, 0);
    } else {
        TUBE_offsetcorner(&c[1], &s, a, 0);
        TUBE_offsetcorner(&c[0], &s, 65536 - a, 1);
        TUBE_offsetcorner(&c[3], &s, 65536 - a, 1);
        TUBE_offsetcorner(&c[2], &s, a, 0);
    }
    // Set anew at each draw, replacing the 1 from TUBE_initlimb, so a change of the detail flag
    // takes effect at once.
    limb->material.mapping = tubehighdetail;
    limb->material.texture = e.shape;
    R3D_addsprite(&limb->material, c, std::max(A.z, B.z), 1);
    return 1;
}

void TUBE_drawhook(R3DLIMB* r)
{
    // The cast is unchecked: a mesh that reaches this hook must carry a TUBELIMB as its limbtable.
    auto* limb = static_cast<TUBELIMB*>(r->mesh->limbtable);
    limb->screena = &r->screen[0];
    limb->screenb = &r->screen[1];
    limb->viewa = &r->view[0];
    limb->viewb = &r->view[1];
    limb->direction = &r->direction;
    TUBE_draw(limb);
    // The points live only for this draw.
    limb->screena = limb->screenb = nullptr;
    limb->viewa = limb->viewb = nullptr;
    limb->direction = nullptr;
}

// Needs room for eight limbs and sets that are already built. Kinds 1 and 2 ignore the sleeve and
// thigh flags.
void TUBE_initplayer(TUBELIMB* limbs, int32_t kind, int32_t sleeves, int32_t thighs, uint8_t* colourtable)
{
    bool keeper = kind == 1, ref = kind == 2;
    int32_t upper = keeper ? 2 : (!ref && sleeves ? 1 : 0);
    int32_t lower = keeper ? 6 : 4;
    int32_t thigh = keeper || (!ref && thighs) ? 8 : 7;
    int32_t forearm = keeper ? 36 : 28;
    // Roll is in 65536ths of a turn. Mirrored partners have opposite offsets, so opposite rolls
    // reach the same sprite: roll 1000 in row 0 and -1000 in row 2 both give J = 10830.
    struct LIMB {
        int32_t roll, mirror, thickness, set;
    } table[8] = {
        {9830, 0, 36, upper},    {-9830, 0, forearm, lower}, {-9830, 1, 36, upper}, {9830, 1, forearm, lower},
        {32768, 0, 52, thigh},   {32768, 1, 52, thigh},      {-30801, 0, 36, 9},    {30801, 1, 36, 9},
    };
    for (int k = 0; k < 8; k++)
        TUBE_initlimb(&limbs[k], &TUBE_sets[table[k].set], table[k].roll, table[k].thickness, table[k].mirror,
                      colourtable);
}

void MODEL_buildlimbtables(int32_t* counts)
{
    for (int32_t k = 0; k < TUBE_SETS; k++) {
        // The sets of an earlier match went with its colour tables.
        TUBE_sets[k] = {};
        std::string why;
        if (!TUBE_buildset(reinterpret_cast<SHAPEFILE*>(ART_get(TUBE_setrows[k])), &TUBE_sets[k], &why))
            abortmessage("Limb sprites (art row %d): %s", int(TUBE_setrows[k]), why.c_str());
        // Shares the block with TUBE_sets instead of copying it.
        MODEL_state.tubesets[k] = TUBE_sets[k].sprites;
    }
    for (int32_t t = 0; t < 2; t++)
        for (int32_t i = 0; i < counts[t] && i < 11; i++) {
            // Each team has 11 consecutive records, hence the cap on i: player 3 of team 1 is
            // record 14.
            PLAYERRENDER& r = MODEL_render[11 * t + i];
            TUBE_initplayer(r.limbs, i == MODEL_teams[t].keeper ? 1 : 0, KIT_state.teams[t].sleeves,
                            KIT_state.teams[t].thighs, r.limbtable);
        }
    TUBE_initplayer(MODEL_render[MODEL_REFEREE].limbs, 2, 0, 0, MODEL_render[MODEL_REFEREE].limbtable);
}

void TUBE_install()
{
    MODEL_limbbuilder = MODEL_buildlimbtables;
    R3D_tubehook = TUBE_drawhook;
}

VECTOR TUBE_vecsub(const VECTOR& a, const VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

int64_t TUBE_dot(const VECTOR& a, const VECTOR& b)
{
    return int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z;
}

// k is a plain whole factor, not a 16.16 fraction.
VECTOR TUBE_vecscale(const VECTOR& a, int64_t k)
{
    return {int32_t(a.x * k), int32_t(a.y * k), int32_t(a.z * k)};
}

// The products are 64-bit but the results are narrowed to 32; components within 32767 either way
// always fit.
VECTOR TUBE_cross(const VECTOR& a, const VECTOR& b)
{
    return {int32_t(int64_t(a.y) * b.z - int64_t(a.z) * b.y), int32_t(int64_t(a.z) * b.x - int64_t(a.x) * b.z),
            int32_t(int64_t(a.x) * b.y - int64_t(a.y) * b.x)};
}

// Crosses the edges from q to p and from q to r, so swapping p and r reverses the normal, and
// three points on one line give zero. The length is not normalised.
VECTOR TUBE_normal(const VECTOR& p, const VECTOR& q, const VECTOR& r)
{
    return TUBE_cross(TUBE_vecsub(p, q), TUBE_vecsub(r, q));
}

VECTOR TUBE_perpendicular(const VECTOR& a, const VECTOR& b)
{
    int64_t bb = TUBE_dot(b, b);
    // A zero b has no direction to remove, and dividing by bb would fail.
    if (bb == 0)
        return a;
    return TUBE_vecsub(a, TUBE_vecscale(b, TUBE_dot(a, b) / bb));
}

void TUBE_sidestep(OCOORD* corner, const OCOORD* s, int32_t side) { TUBE_offsetcorner(corner, s, 65536, side); }

// A point at or behind the eye gives size 0, which also avoids dividing by zero.
int32_t TUBE_projsize(int32_t size, const OTPOINT& point)
{
    return point.z <= 0 ? 0 : int32_t(int64_t(size) * xscale / point.z);
}

// Takes 16.16 points, unlike the corners in TUBE_draw. The shift rounds down, so -0.5 lands on
// pixel -1.
void TUBE_line16(const OCOORD& a, const OCOORD& b, uint32_t colour)
{
    drawline(a.x >> 16, a.y >> 16, b.x >> 16, b.y >> 16, colour);
}

} // namespace kova
