/*
 * Moves the match ball and decides what it hits. BALL_update drives one update: it saves the last
 * values, BALL_step runs the fixed-point ticks (BALL_integrate, then BALL_airstep), and near the
 * lines BALL_crossgoalline tests goal frame, lines, walls and stands. They share ballstate, where
 * pos16 and vel16 hold the motion and pos, vx, vz and speed are whole-unit copies, to be refreshed
 * when the motion is changed. BALL_buildtables must run first, since the radius and the flight
 * tables come from it.
 */
#include "engine/ball.h"

#include <array>
#include <cstring>

#include "lib/gfx/trig.h"
#include "engine/comm.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/kick.h"
#include "engine/launch.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/stats.h"
#include "services/matchsetup.h"

namespace kova {

BALLSTATE ballstate;

namespace {

// Outside the record: computed from constants, the same each time they are
// built, and the ball record points into them.
std::array<int16_t, 149> heights;
// Indexed by height: the first tick at which the arc in heights is that high. Heights the arc
// skips take the tick of the next lower one.
std::array<uint8_t, 1601> rises;

// The module's state; the reset puts it back as a whole.
struct BALLMODSTATE {
    // The shooter whose shot is in flight: set at the strike, gone at the next
    // placement or launch (any touch), so a shot that goes past the goal is
    // counted once and only while nobody else has touched it.
    MATCHPLAYER* shotby = nullptr;
};
BALLMODSTATE st;

// Rows go by the quarter of rollphase, columns by the heading octant as the camera sees it;
// BALL_update picks the entry.
constexpr uint8_t FRAMES[4][8] = {
    {0x07, 0x8B, 0x00, 0x08, 0x04, 0x88, 0x03, 0x0B},
    {0x06, 0x8A, 0x01, 0x09, 0x05, 0x89, 0x02, 0x0A},
    {0x05, 0x89, 0x02, 0x0A, 0x06, 0x8A, 0x01, 0x09},
    {0x04, 0x88, 0x03, 0x0B, 0x07, 0x8B, 0x00, 0x08},
};

// Curve limit by attribute 1-20.
constexpr int32_t CURVELIMIT[20] = {1000, 1000, 1500, 1500, 2000, 2000, 2000, 2500, 2500, 2500,
                                    3000, 3000, 3500, 3500, 4000, 4000, 5000, 5000, 5000, 5000};
// In the order of row in BALL_aftertouch: one and two octants below the launch octant, then one
// and two above it.
constexpr int32_t CURVESTEP[4] = {-100, -200, 100, 200};

int32_t absval(int32_t v) { return v < 0 ? SIMMATH_wrapneg(v) : v; }
int32_t signof(int32_t v) { return v < 0 ? -1 : 1; }

FIXPOINT tofix(const SIMPOINT& p)
{
    return {SIMMATH_wrapmul(p.x, 65536), SIMMATH_wrapmul(p.y, 65536), SIMMATH_wrapmul(p.z, 65536)};
}
// The shift rounds down, not toward zero: half a unit below zero becomes -1.
SIMPOINT towhole(const FIXPOINT& p) { return {p.x >> 16, p.y >> 16, p.z >> 16}; }

// To be called after vel16 is changed outside BALL_step; otherwise moving() and the speed limits
// for sounds and net hits go by the old velocity.
void refreshspeed()
{
    BALLSTATE& b = ballstate;
    b.vx = b.vel16.x >> 16;
    b.vz = b.vel16.z >> 16;
    b.speed = SIMMATH_octdistance(b.vx, b.vz);
}

// Sets both forms of the position. With pos alone, the next tick would go on from the old pos16
// and undo the move.
void placeat(const SIMPOINT& p)
{
    ballstate.pos = p;
    ballstate.pos16 = tofix(p);
}

// The apex counts too: a ball bouncing straight up and down has no ground speed but is not at
// rest.
bool moving() { return ballstate.speed != 0 || ballstate.apex != 0; }

// Inside the goal and not on or in its frame.
bool insidegoal(const SIMPOINT& p)
{
    int32_t flags;
    return BALL_classify(&p, &flags) != 0;
}

// A shot in play that goes past the goal it was aimed at, wide or over,
// counts as a shot of the shooter's team (goals, saves and the frame count
// their own).
void shotgoespast()
{
    const BALLSTATE& b = ballstate;
    MATCHPLAYER* p = st.shotby;
    // A touch by somebody else does not clear shotby; it makes lasttoucher differ, and the shot is
    // void through that.
    if (!p || p != b.lasttoucher || !p->team || matchstate.phase != PHASE_INPLAY)
        return;
    // The team at end 0 attacks +z, the other -z, so a product of zero or less means the ball is
    // in the shooter's own half.
    const int32_t attacked = p->team->end == 0 ? 1 : -1;
    if (b.pos.z * attacked <= 0)
        return;
    MATCHSTATS_addshot(p->team->index);
    st.shotby = nullptr;
}

// The frame or side netting was struck from outside.
void framestruck()
{
    MATCH_playeffect(SFX_FRAME, &ballstate.pos);
    matchhooks.crowd(6);
    matchhooks.event(PRESEVENT_FRAME);
    keeper.alert = 0;
}

} // namespace

void BALL_resetstate() { st = {}; }

// Fills heights with a rising arc and rises with its inverse, then sets the record's pointers into
// them. It also sets the ball's radius and turns followcontacts on, which stays so until the ball
// goes out.
void BALL_buildtables()
{
    // Both divisions cut: i = 3 gives 2376 / 60 = 39, then (3888 - 39) / 60 = 64.
    for (int32_t i = 0; i < 149; ++i)
        heights[size_t(i)] = int16_t((1296 * i - (264 * i * i) / 60) / 60);
    rises.fill(0);
    for (int32_t i = 0; i < 149; ++i) {
        int32_t h = heights[size_t(i)];
        if (h >= 0 && h <= 1600 && rises[size_t(h)] == 0)
            rises[size_t(h)] = uint8_t(i);
    }
    for (size_t h = 1; h < rises.size(); ++h)
        if (rises[h] < rises[h - 1])
            rises[h] = rises[h - 1];
    ballstate.heighttable = heights.data();
    ballstate.risetable = rises.data();
    ballstate.radius = 10;
    ballstate.followcontacts = 1;
}

// Ticks needed to rise to h, read from the top of the arc downward: 148 less the tick at which the
// arc is h short of 1600. For h = 1579 that is 148 - rises[21] = 147. Heights outside 1 to 1599
// take the end values.
int32_t BALL_risetime(int32_t h)
{
    if (h > 1599)
        return 148;
    if (h < 1)
        return 3;
    return 148 - rises[size_t(1600 - h)];
}

// Places the ball at rest and forgets its flight, its last toucher and any shot under way.
// prevpos, nettimer, ontarget and outofplay keep their values, so a caller that needs them fresh
// must set them itself.
void BALL_setpos(const SIMPOINT* point, int32_t held)
{
    BALLSTATE& b = ballstate;
    SIMPOINT p = *point; // the point may lie inside the record
    st.shotby = nullptr;
    b.pos = b.launchpos = b.landing = b.highpoint = b.lowpoint = p;
    b.pos16 = tofix(p);
    b.vel16 = {};
    b.curve = 0;
    b.kick.length = b.kick.dx = b.kick.dz = 0;
    b.speed = b.vx = b.vz = 0;
    b.moved = b.movedx = b.movedz = 0;
    b.spinaxis = {0, 65536, 0};
    b.lasttoucher = nullptr;
    FORM_getzone(&p, &b.zone[0], &b.zone[1]);
    b.apex = b.bouncetick = b.flighttime = b.hightick = b.lowtick = 0;
    b.wallbounce = 0;
    b.firstbounce = {};
    b.bounces = 0;
    int32_t flags;
    b.ingoal = BALL_classify(&p, &flags);
    b.contactset = 0;
    b.held = held != 0;
}

// BALL_setpos comes first because the values of the previous step are copied from what it leaves;
// with stale ones the next update would measure a jump.
void BALL_reset()
{
    BALLSTATE& b = ballstate;
    BALL_setpos(&pitch.centre, 0);
    b.prevpos = b.outpos = b.pos;
    b.prevspeed = b.speed;
    b.prevvx = b.vx;
    b.prevvz = b.vz;
    b.prevspare = b.velspare;
    b.teamtoucher[0] = b.teamtoucher[1] = nullptr;
    b.ontarget = 0;
    b.nettimer = 0;
    b.rollphase = 0;
    b.rollrate = 0;
    b.curve = 0;
    b.ballframe = 0;
}

// Returns 1 when the point is inside the goal, which is the same as no flag being set. Both ends
// are treated alike through the absolute z. Flags combine: a ball wide and short of the line has a
// side flag and REGION_FRONT.
int32_t BALL_classify(const SIMPOINT* p, int32_t* flags)
{
    // The goal's shape is the venue's: an arena's goal is smaller than the
    // standard one, and a ball over its bar must not count as in.
    int32_t a = absval(p->z);
    int32_t length = pitch.halflength;
    int32_t f = 0;
    if (a < length)
        f = REGION_FRONT;
    else if (a >= length + pitch.netdepth)
        f = REGION_BEHIND;
    if (p->x < -pitch.halfgoalwidth)
        f |= REGION_LEFT;
    if (p->x > pitch.halfgoalwidth)
        f |= REGION_RIGHT;
    // In 64 bits: a ball far behind the goal is under no roof, never wrapped over one.
    int64_t depth = int64_t(a) - length;
    int64_t roof = pitch.barheight;
    // Behind netroof the roof falls evenly from bar height to 0 at netdepth. Where the two are
    // equal the roof is flat, and the test also keeps the division from having a zero divisor.
    if (depth > pitch.netroof && pitch.netroof != pitch.netdepth)
        roof = pitch.barheight - (depth - pitch.netroof) * pitch.barheight / (pitch.netdepth - pitch.netroof);
    if (p->y > roof)
        f |= REGION_ABOVE;
    *flags = f;
    return f == 0;
}

// One tick of movement and ground contact; returns 0x80 on contact, else 0. With live 0 the record
// is only read, so a path can be tried on copies without sounds, counts or a new prediction.
int32_t BALL_integrate(FIXPOINT* p, FIXPOINT* v, int32_t* spin, FIXPOINT*, int32_t live)
{
    BALLSTATE& b = ballstate;
    int32_t result = 0;
    p->x = SIMMATH_wrapadd(p->x, v->x);
    p->y = SIMMATH_wrapadd(p->y, v->y);
    p->z = SIMMATH_wrapadd(p->z, v->z);
    if (p->y <= 0) {
        if (live) {
            if (b.bounces < 100)
                b.bounces += 1;
            b.apex = fixmul(b.apex, b.restitution);
        }
        p->y = 0;
        *spin = 0;
        v->y = SIMMATH_wrapneg(fixmul(b.restitution, v->y));
        // A rebound no faster than one tick of gravity is a roll: the next air step takes it back
        // to zero or below, so the ball meets the ground again on the next tick. With a
        // restitution of 36044, a fall of 9000 returns 4949 and rolls, while a fall of five units
        // returns 2.75 and bounces.
        if (absval(v->y) > -BALL_GRAVITY) {
            v->x = fixmul(v->x, b.bouncefriction);
            v->z = fixmul(v->z, b.bouncefriction);
            if (live) {
                BALL_bouncesound();
                std::memset(b.windows, 0, sizeof b.windows);
            }
        } else {
            if (live)
                b.apex = 0;
            v->x = fixmul(v->x, b.rollfriction);
            v->z = fixmul(v->z, b.rollfriction);
        }
        if (live)
            BALL_predict();
        result = 0x80;
    }
    // Below a quarter unit per tick on both axes the ball stops; one axis above the limit keeps
    // both going.
    if (absval(v->x) < 0x4000 && absval(v->z) < 0x4000)
        v->x = v->z = 0;
    return result;
}

// Adds one tick of air effects to the velocity. Drag and swerve need live; gravity is added in
// either case, and last, so this tick's share is not slowed by drag.
void BALL_airstep(FIXPOINT* v, int32_t* spin, FIXPOINT* a, int32_t live)
{
    const BALLSTATE& b = ballstate;
    if (live) {
        v->x = SIMMATH_wrapsub(v->x, fixmul(v->x, b.airdrag));
        v->y = SIMMATH_wrapsub(v->y, fixmul(v->y, b.airdrag));
        v->z = SIMMATH_wrapsub(v->z, fixmul(v->z, b.airdrag));
        // Without spin (a ball that has touched the ground: most of its
        // steps) the swerve adds nothing and the spin stays 0.
        if (*spin != 0) {
            // The cross product of axis and velocity, taken whole before v changes. With the axis
            // straight up and the ball going +z, positive spin pushes toward +x.
            FIXPOINT c = {
                SIMMATH_wrapsub(fixmul(a->y, v->z), fixmul(a->z, v->y)),
                SIMMATH_wrapsub(fixmul(a->z, v->x), fixmul(a->x, v->z)),
                SIMMATH_wrapsub(fixmul(a->x, v->y), fixmul(a->y, v->x)),
            };
            v->x = SIMMATH_wrapadd(v->x, fixmul(fixmul(*spin, c.x), b.magnus));
            v->y = SIMMATH_wrapadd(v->y, fixmul(fixmul(*spin, c.y), b.magnus));
            v->z = SIMMATH_wrapadd(v->z, fixmul(fixmul(*spin, c.z), b.magnus));
            *spin = fixmul(*spin, b.spindecay);
        }
    }
    v->y = SIMMATH_wrapadd(v->y, BALL_GRAVITY);
}

void BALL_step()
{
    BALLSTATE& b = ballstate;
    for (int32_t i = 0; i < matchclock.steps; ++i) {
        BALL_integrate(&b.pos16, &b.vel16, &b.curve, &b.spinaxis, 1);
        BALL_airstep(&b.vel16, &b.curve, &b.spinaxis, 1);
    }
    b.pos = towhole(b.pos16);
    refreshspeed();
    // Previous minus current, so the signs are opposite to the direction of travel. prevpos must
    // have been saved before the step.
    b.movedx = SIMMATH_wrapsub(b.prevpos.x, b.pos.x);
    b.movedz = SIMMATH_wrapsub(b.prevpos.z, b.pos.z);
    b.moved = SIMMATH_octdistance(b.movedx, b.movedz);
}

void BALL_update()
{
    BALLSTATE& b = ballstate;
    int32_t n = matchclock.steps;
    b.prevspeed = b.speed;
    b.prevvx = b.vx;
    b.prevvz = b.vz;
    b.prevspare = b.velspare;
    b.prevpos = b.pos;
    BALL_step();
    if (b.held)
        return;
    if (moving()) {
        b.flighttime += n;
        // Once the flight has passed the stored tick, the point moves along with the ball, so it
        // is never one already left behind. The low point below works alike.
        if (b.flighttime > b.hightick) {
            b.hightick = b.flighttime;
            b.highpoint = b.pos;
        }
        if (b.flighttime > b.lowtick) {
            b.lowtick = b.flighttime;
            b.lowpoint = b.pos;
        }
        // The rate follows the ground covered by 1 an update and only decides whether the ball
        // turns at all; the turning itself has a fixed pace.
        int32_t want = b.pos.y < 8 ? 16 * b.moved : 0;
        if (b.rollrate < want)
            b.rollrate += 1;
        else if (b.rollrate > want)
            b.rollrate -= 1;
        if (b.rollrate != 0)
            b.rollphase = (b.rollphase + 28311 * n) & 0x3FFFF;
        if (b.movedx != 0 || b.movedz != 0) {
            int32_t h = intatan(b.vx, b.vz);
            int32_t c = matchhooks.cameraheading(h);
            // Adding 64, half an octant, centres each octant on its heading: a sum of 1000 becomes
            // 1064, wraps to 40 and falls in octant 0.
            int32_t octant = ((h + c / 64 + 64) & 1023) / 128;
            b.ballframe = FRAMES[(b.rollphase >> 16) & 3][octant];
        }
        if (b.lasttoucher && b.lasttoucher->pad)
            BALL_aftertouch(b.lasttoucher);
    }
    // Everything at the edges, the net timer included, runs only within 96 units of a line or
    // beyond it.
    if (absval(b.pos.x) > pitch.halfwidth - 96 || absval(b.pos.z) > pitch.halflength - 96)
        BALL_crossgoalline();
    if (b.kick.length > 192)
        FORM_getzone(&b.landing, &b.zone[0], &b.zone[1]);
    else
        FORM_getzone(&b.pos, &b.zone[0], &b.zone[1]);
    b.speed = SIMMATH_octdistance(b.vx, b.vz);
}

// Lets the kicker bend the ball until its first bounce, for 30 ticks at skill 2 and 120 otherwise.
// The kicker must have a pad. A changed curve needs a new prediction, which is made only then.
void BALL_aftertouch(MATCHPLAYER* kicker)
{
    BALLSTATE& b = ballstate;
    bool hard = matchsetup.skill == 2;
    int32_t window = hard ? 30 : 120;
    int32_t m = hard ? 1 : 2;
    if (b.bounces != 0 || b.speed == 0 || b.apex < 16 || b.flighttime > window)
        return;
    const PADSLOT* pad = kicker->pad;
    // The slot keeps no flags of its own: the button set chosen at binding
    // stands in for them.
    int32_t flags = pad->extrabuttons & 0xFF;
    int32_t step = 0;
    if (pad->analog) {
        int32_t l = veclength2d(pad->axisx, pad->axisz);
        if (l != 0 && (flags & 4)) {
            int32_t ball = intatan(b.vx, b.vz) & 1023;
            int32_t stick = intatan(pad->axisx, pad->axisz) & 1023;
            step = -2 * fixmul(l, intsin(stick - ball));
        }
    } else if (pad->dir != 0) {
        int32_t d = ((intatan(pad->stepx, pad->stepz) + 64) & 1023) / 128;
        int32_t lo = b.launchoctant;
        int32_t row = -1;
        if (d == ((lo - 1) & 7))
            row = 0;
        else if (d == ((lo - 2) & 7))
            row = 1;
        else if (d == ((lo + 1) & 7))
            row = 2;
        else if (d == ((lo + 2) & 7))
            row = 3;
        if (flags & 8)
            row = 1;
        if (flags & 16)
            row = 3;
        if (row >= 0)
            step = CURVESTEP[row];
    }
    int32_t before = b.curve;
    // Steering can start a curve or add to it but not work against it; a step of the other sign is
    // dropped.
    if (step != 0 && (b.curve == 0 || (step < 0) == (b.curve < 0)))
        b.curve += step;
    int32_t attribute = kicker->attrs ? kicker->attrs[11] : 1;
    // Attributes outside 1 to 20 use the nearest end of the table. Attribute 7 gives 2000, doubled
    // to 4000 below skill 2.
    int32_t limit = m * CURVELIMIT[attribute < 1 ? 0 : attribute > 20 ? 19 : attribute - 1];
    if (b.curve > limit)
        b.curve = limit;
    if (b.curve < -limit)
        b.curve = -limit;
    if (b.curve != before)
        BALL_predict();
}

// Tests the way from prevpos to pos against the goal, so a fast ball cannot jump through it.
// Returns 1 when the ball was placed anew, 0 when it did not meet the goal.
int32_t BALL_hitgoalframe()
{
    BALLSTATE& b = ballstate;
    int32_t n = matchclock.steps;
    SIMPOINT a = b.prevpos;
    SIMPOINT bp = b.pos;
    int32_t fa, fb;
    int32_t ainside = BALL_classify(&a, &fa);
    BALL_classify(&bp, &fb);
    // Both ends lie beyond the same side of the goal, for instance both left of it, so the way
    // between them misses it.
    if (fa & fb)
        return 0;
    const int32_t length = pitch.halflength;
    if ((fa ^ fb) & REGION_FRONT) {
        // One unit past the line in the direction of travel, so that the crossing point is already
        // classed in the region being entered.
        int32_t plane = (ainside ? length - 1 : length + 1) * signof(bp.z);
        SIMPOINT p = {a.x, a.y, plane};
        int32_t dz = SIMMATH_wrapsub(bp.z, a.z);
        if (a.z != plane && dz != 0) {
            const int64_t part = SIMMATH_wrapsub(plane, a.z);
            p.x = SIMMATH_wrapadd(a.x, int32_t(SIMMATH_wrapsub(bp.x, a.x) * part / dz));
            p.y = SIMMATH_wrapadd(a.y, int32_t(SIMMATH_wrapsub(bp.y, a.y) * part / dz));
        }
        int32_t fp;
        BALL_classify(&p, &fp);
        if (fp & REGION_BEHIND) {
            a = p;
            fa = fp;
        } else if (!(fp & (REGION_LEFT | REGION_RIGHT | REGION_ABOVE))) {
            bool struck = false;
            if (p.y > pitch.barheight - pitch.barwidth) {
                // The crossbar: back toward the pitch at half the speed.
                int32_t vz = absval(b.vz) / 2;
                if (vz < 4)
                    vz = 4;
                b.vel16.z = SIMMATH_wrapmul(-signof(bp.z) * vz, 65536);
                if (matchstate.phase == PHASE_INPLAY)
                    COMM_onshotwide(b.lasttoucher, 1);
                struck = true;
            } else if (p.x < -(pitch.halfgoalwidth - pitch.postwidth) ||
                       p.x > pitch.halfgoalwidth - pitch.postwidth + 1) {
                // A post: out again at a random heading into the field.
                if (matchstate.phase == PHASE_INPLAY)
                    COMM_onshotwide(b.lasttoucher, 0);
                int32_t speed = b.speed / 2;
                if (speed < 4)
                    speed = 4;
                // A quarter circle of headings: around 512, straight toward -z, at the +z goal,
                // and around 0 at the other.
                int32_t heading = (SIMMATH_random() & 255) + (bp.z > 0 ? 384 : -128);
                b.vel16.x = SIMMATH_wrapmul(speed, intsin(heading));
                b.vel16.z = SIMMATH_wrapmul(speed, intcos(heading));
                struck = true;
            } else {
                // Under the bar between the posts: the ball goes on from the
                // crossing point, inside the goal or out of it.
                a = p;
                fa = fp;
            }
            if (struck) {
                refreshspeed();
                if (b.lasttoucher && b.lasttoucher->team)
                    MATCHSTATS_addshot(b.lasttoucher->team->index);
                st.shotby = nullptr; // counted: it may still go on past the goal
                // Put back 60 units in front of the line, so that the next step does not start
                // inside the frame.
                bp = {p.x, p.y, (length - 60) * signof(bp.z)};
                placeat(bp);
                MATCH_playeffect(SFX_FRAME, &b.pos);
                matchhooks.crowd(6);
                matchhooks.event(PRESEVENT_FRAME);
                keeper.alert = 0;
                return 1;
            }
        }
    }
    if (fa == fb) {
        placeat(bp);
        return 1;
    }
    // The last point of the old region on the way to B.
    SIMPOINT d = {SIMMATH_wrapsub(bp.x, a.x), SIMMATH_wrapsub(bp.y, a.y), SIMMATH_wrapsub(bp.z, a.z)};
    SIMPOINT at = a;
    // Halves the way until nothing is left and advances only while still in the old region. From
    // 100 to 140 behind the line, with the net's back at 128, it tries 120, 130, 125, 127 and 128
    // and stays at 127.
    for (;;) {
        d.x /= 2;
        d.y /= 2;
        d.z /= 2;
        if (d.x == 0 && d.y == 0 && d.z == 0)
            break;
        SIMPOINT next = {SIMMATH_wrapadd(at.x, d.x), SIMMATH_wrapadd(at.y, d.y), SIMMATH_wrapadd(at.z, d.z)};
        int32_t fn;
        BALL_classify(&next, &fn);
        if (fn == fa)
            at = next;
    }
    int32_t changed = fa ^ fb;
    bp = at;
    placeat(bp);
    if (absval(bp.z) > length + b.radius + 1) {
        // While nettimer runs the ball is not dropped again and no second net sound is played.
        if (b.nettimer == 0 && b.speed >= 10) {
            // Into the net: it drops.
            b.vel16.x = b.vel16.z = 0;
            b.vel16.y = BALL_GRAVITY;
            keeper.alert = 0;
            MATCH_playeffect(SFX_NET, &b.pos);
            b.nettimer = n;
        }
    } else {
        framestruck();
    }
    if (changed & (REGION_LEFT | REGION_RIGHT))
        b.vel16.x = SIMMATH_wrapneg(b.vel16.x) / 4;
    if ((changed & REGION_ABOVE) && fa != 0)
        bp.z = SIMMATH_wrapadd(bp.z, 2 * n * signof(bp.z)); // rolls off the back of the roof
    if ((changed & REGION_BEHIND) && fa == 0)
        b.vel16.z = 0;
    refreshspeed();
    placeat(bp);
    return 1;
}

// Runs the edge tests in order: goal frame first, as it may move the ball, then the call of out,
// then walls, boards and stands.
void BALL_crossgoalline()
{
    BALLSTATE& b = ballstate;
    int32_t n = matchclock.steps;
    if (b.nettimer) {
        b.nettimer += n;
        if (b.nettimer > 30)
            b.nettimer = 0;
    }
    BALL_hitgoalframe();
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength, r = b.radius;
    // The centre must be more than a radius past the line, so the whole ball is over. outofplay
    // keeps an exit from being called twice.
    if (!b.outofplay && (matchstate.phase == PHASE_INPLAY || matchclock.periodkind == PERIOD_SHOOTOUT) &&
        (absval(b.pos.z) > hl + r || absval(b.pos.x) > hw + r)) {
        b.outofplay = 1;
        b.followcontacts = 0;
        b.outpos = {b.pos.x, 0, b.pos.z};
        matchstate.flags |= MS::ballout;
        int32_t flags;
        b.ingoal = BALL_classify(&b.pos, &flags);
        if (!b.ingoal)
            COMM_onshotfinish();
        if (!b.ingoal && absval(b.pos.z) > hl + r)
            shotgoespast();
    }
    if (absval(b.pos.z) <= hl - r && absval(b.pos.x) <= hw - r)
        return;
    bool ingoal = insidegoal(b.pos);
    bool indoor = pitch.venue == VENUE_INDOOR;
    if (!ingoal && ((matchsetup.ruleflags & RULE_WALLS) || indoor)) {
        // Between walls the ball stays in play, which takes back the outofplay set just above.
        b.outofplay = 0;
        SIMPOINT p = b.pos;
        bool moved = false;
        if (absval(p.x) > hw - r) {
            b.vel16.x = SIMMATH_wrapneg(b.vel16.x);
            p.x = signof(p.x) * (hw - r);
            moved = true;
            if (indoor)
                MATCH_playeffect(SFX_WALL, &p);
        }
        // The goal mouth is left open, so a ball heading in is not turned back.
        if (absval(p.z) > hl - r && !(absval(p.x) <= pitch.halfgoalwidth && p.y < pitch.barheight)) {
            shotgoespast(); // the end wall beside or above the goal
            b.vel16.z = SIMMATH_wrapneg(b.vel16.z);
            p.z = signof(p.z) * (hl - r);
            moved = true;
            if (indoor)
                MATCH_playeffect(SFX_WALL, &p);
        }
        if (moved)
            placeat(p);
        refreshspeed();
        return;
    }
    if (ingoal || !moving())
        return;
    // Boards, then the stands behind them.
    const SIMPOINT p = b.pos;
    const int32_t board = pitch.boardheight;
    int32_t axis = -1; // 0 across (x), 2 along (z)
    if (absval(p.z) >= pitch.halfstandlength) {
        if (p.y < board && absval(b.prevpos.z) < pitch.halfstandlength) {
            b.vel16.z = SIMMATH_wrapneg(b.vel16.z) / 2;
            refreshspeed();
        } else {
            // The stand at +z rises one unit for every two outward: 40 units behind the boards it
            // reaches board + 20. The other end is a flat 32.
            int32_t stand = p.z >= 0 ? SIMMATH_wrapadd(board, SIMMATH_wrapsub(absval(p.z), pitch.halfstandlength) / 2)
                                     : 32;
            if (p.y <= stand)
                axis = 2;
        }
    }
    if (axis < 0 && absval(p.x) >= pitch.halfstandwidth) {
        if (p.y <= board && absval(b.prevpos.x) < pitch.halfstandwidth) {
            b.vel16.x = SIMMATH_wrapneg(b.vel16.x) / 2;
            refreshspeed();
        } else {
            int32_t stand = p.x < 0 ? SIMMATH_wrapadd(board, SIMMATH_wrapsub(absval(p.x), pitch.halfstandwidth) / 2)
                                    : 32;
            if (p.y <= stand)
                axis = 0;
        }
    }
    if (axis < 0)
        return;
    // The crowd throws it back.
    if (b.speed > 5)
        MATCH_playeffect(b.speed > 10 ? SFX_BALLHARD : b.speed > 8 ? SFX_BALLMEDIUM : SFX_BALLSOFT, &b.pos);
    KICKVECTOR back = {48, 0, 0, 0};
    if (axis == 0)
        back.dx = p.x > 0 ? -48 : 48;
    else
        back.dz = p.z > 0 ? -48 : 48;
    BALL_kick(b.lasttoucher, &back, p.y + 64, 0, 0);
    // Counted as a bounce, so BALL_aftertouch refuses to bend the throw.
    b.bounces += 1;
}

// Sends the ball off a player with a quarter of the ground its kick still had to cover. Kicked
// from z -700 by 1600 and met at 100, it has 800 left and gets 200.
void BALL_rebound(MATCHPLAYER* player)
{
    BALLSTATE& b = ballstate;
    int32_t dx = SIMMATH_wrapsub(SIMMATH_wrapadd(b.launchpos.x, b.kick.dx), b.pos.x) / 4;
    int32_t dz = SIMMATH_wrapsub(SIMMATH_wrapadd(b.launchpos.z, b.kick.dz), b.pos.z) / 4;
    // Nothing left of the kick: 48 to 111 units on each axis, with random signs. The draws must
    // keep their order for linked machines to agree.
    if (dx == 0 && dz == 0) {
        dx = 48 + (SIMMATH_random() & 63);
        if (SIMMATH_random() & 1)
            dx = -dx;
        dz = 48 + (SIMMATH_random() & 63);
        if (SIMMATH_random() & 1)
            dz = -dz;
    }
    const SIMPOINT& at = player->mover.pos;
    int32_t h;
    // Below 104 over the player's feet it meets the body and the faster axis turns round; higher
    // up it skims over and keeps its direction.
    if (b.pos.y < SIMMATH_wrapadd(at.y, 104)) {
        if (absval(b.vx) > absval(b.vz))
            dx = -dx;
        else
            dz = -dz;
        h = b.pos.y;
        int32_t end = player->team ? player->team->end : 0;
        bool owntird = end == 0 ? at.z < pitch.thirdline[0] : at.z > pitch.thirdline[1];
        bool attackthird = end == 0 ? at.z > pitch.thirdline[1] : at.z < pitch.thirdline[0];
        if (b.ontarget && owntird)
            COMM_saycue(CUE::blockinowndefence, player);
        else if (attackthird && SIMMATH_octdistance(dx, dz) > 160)
            COMM_saycueifquiet(CUE::deflection, player);
    } else {
        int32_t top = SIMMATH_wrapadd(at.y, 112);
        // With the apex above top, the new height ends three quarters of the way to it: top 112
        // and apex 212 give 162, then 187.
        h = SIMMATH_wrapadd(top, SIMMATH_wrapsub(b.apex, top) / 2);
        if (h > top)
            h = SIMMATH_wrapadd(h, SIMMATH_wrapsub(h, top) / 2);
    }
    KICKVECTOR v = {SIMMATH_octdistance(dx, dz), dx, dz, 0};
    BALL_kick(player, &v, h, 1, 0);
}

// BALL_integrate has already reduced the apex by the restitution, so the sound goes by the height
// of the coming bounce. At 4 or less it is silent, which keeps a settling ball quiet.
void BALL_bouncesound()
{
    const BALLSTATE& b = ballstate;
    if (b.apex <= 4)
        return;
    int32_t effect = b.apex > 320 ? matchhooks.bouncehigh
        : b.apex > 96             ? matchhooks.bouncemiddle
                                  : matchhooks.bouncelow;
    MATCH_playeffect(SFX(effect), &b.pos);
}

void BALL_checkontarget()
{
    BALLSTATE& b = ballstate;
    b.ontarget = 0;
    const CROSSING& c = b.windows[CROSS_GOALLINE];
    static const CROSSING empty{};
    // An all-zero record means that no crossing is known.
    if (std::memcmp(&c, &empty, sizeof c) == 0)
        return;
    if (absval(c.pos.x >> 16) > pitch.halfgoalwidth)
        return;
    const MATCHPLAYER* k = kickrequest.kicker;
    if (k && k->team) {
        // Crossing at +z is the goal of end 1. It counts only when that is not the kicker's own
        // end.
        int32_t end = c.pos.z > 0 ? 1 : 0;
        b.ontarget = end != k->team->end;
    }
}

// Records a touch and drops the plans it overtakes: a receiver other than this player, his team's
// other first-timer, and the opponents' caller and first-timer. The player must not be null, but
// may have no team.
void BALL_settoucher(MATCHPLAYER* player)
{
    BALLSTATE& b = ballstate;
    if (kickrequest.receiver != player)
        kickrequest.receiver = nullptr;
    MATCHTEAM* team = player->team;
    if (team && team->index >= 0 && team->index <= 1)
        b.teamtoucher[team->index] = player;
    b.lasttoucher = player;
    player->flags &= ~PF::holdsball;
    if (team) {
        if (team->other) {
            team->other->caller = nullptr;
            team->other->firsttimer = nullptr;
        }
        if (team->firsttimer != player)
            team->firsttimer = nullptr;
    }
}

// Notes where the ball was met and, while followcontacts is set, moves it there. After an exit the
// point is only recorded.
void BALL_contactpos(const SIMPOINT* point)
{
    BALLSTATE& b = ballstate;
    SIMPOINT p = *point;
    b.contactset = 1;
    b.contactpos = p;
    if (b.followcontacts) {
        BALL_setpos(&p, 0);
        // Set again because BALL_setpos clears it.
        b.contactset = 1;
    }
}

// Call it after the ball is placed, as BALL_setpos forgets the shooter. He must also be the last
// toucher, or the shot will not count.
void BALL_markshot(MATCHPLAYER* shooter) { st.shotby = shooter; }

void BALL_setsaved(int32_t value) { ballstate.saved = value; }
int32_t BALL_getsaved() { return ballstate.saved; }

} // namespace kova
