/*
 * Turns a kick or a deflection into ball velocity, then runs the flight ahead of time to record
 * where the ball will land and which lines it will cross. BALL_kick passes through BALL_launch,
 * which sets the 16.16 position and velocity and ends in BALL_predict; that steps copies of the
 * ball's state, so the live ball does not move. The functions share the global ballstate, and the
 * launch also reads the pending kickrequest for the kicker and his power. Heights, distances and
 * pitch lines are whole units, while velocities and the stepped positions carry 16 fraction bits.
 */
#include "engine/launch.h"

#include <algorithm>
#include <cstring>

#include "lib/gfx/trig.h"
#include "engine/form.h"
#include "engine/keeper.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "engine/restart.h"
#include "engine/search.h"

namespace kova {

namespace {

// Whole units per tick at power 40, by attribute 12 (1-20).
constexpr int32_t POWERSPEED[20] = {20, 21, 22, 23, 23, 23, 24, 24, 24, 25, 26, 27, 28, 29, 29, 30, 30, 30, 30, 30};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
// The shift rounds down, not toward zero: half a unit below zero (-32768) becomes -1.
int32_t whole(int32_t v) { return v >> 16; }

// Lowers the launch cap from 25 to 20 units per tick and makes the cap apply to power shots too.
bool slowgame() { return matchstate.phase == PHASE_PENALTY || matchclock.periodkind == PERIOD_SHOOTOUT; }

// Without a player or attributes the result is 1, and the clamp to 1-20 keeps the POWERSPEED index
// within 0-19.
int32_t attribute(const MATCHPLAYER* p, int32_t byte)
{
    int32_t a = p && p->attrs ? p->attrs[byte] : 1;
    return a < 1 ? 1 : a > 20 ? 20 : a;
}

// Each window holds one crossing, so a later one in the same prediction replaces the earlier one.
// The point stored is where the ball is at the end of the tick, not the exact spot on the line.
void setcrossing(int32_t k, const FIXPOINT& p, const FIXPOINT& v, int32_t t) { ballstate.windows[k] = {p, v, t}; }

// The goalkeeper whose line the predicted ball may cross at this end.
const MATCHPLAYER* keeperat(int32_t z)
{
    // Both teams share an end in a shoot-out, so a search by end could not tell which goalkeeper
    // is facing the kick.
    if (matchstate.phase == PHASE_SHOOTOUT && matchclock.periodkind == PERIOD_SHOOTOUT)
        return TEAM_keeperinstate30();
    int32_t end = z > 0 ? 1 : 0;
    for (const MATCHTEAM& t : matchteams)
        if (t.end == end && t.players[0])
            return TEAM_getkeeper(&t);
    return nullptr;
}

// Records the crossings of one predicted tick from A to P.
void crossings(const FIXPOINT& a, const FIXPOINT& p, const FIXPOINT& v, int32_t t)
{
    // Distances along z are taken without sign, so one set of comparisons serves both ends. Each
    // test has the form "before <= line < now": with a line at 1900, a tick from 1890 to 1915
    // counts, and the next one, starting at 1915, cannot count again.
    int32_t z = absval(whole(p.z)), za = absval(whole(a.z));
    int32_t px = whole(p.x), ax = whole(a.x);
    const int32_t hl = pitch.halflength;
    if (z < pitch.boxline)
        return;
    if (const MATCHPLAYER* k = keeperat(p.z)) {
        int32_t kz = absval(k->mover.pos.z), kx = k->mover.pos.x;
        if (za <= kz && kz < z)
            setcrossing(CROSS_KEEPERZ, p, v, t);
        if ((ax <= kx && kx < px) || (px < kx && kx <= ax))
            setcrossing(CROSS_KEEPERX, p, v, t);
    }
    // The goal line is tested before the box lines and ends the tick, so a fast ball passing
    // several lines at once records the goal line and none of the box or area lines.
    if (za <= hl && hl < z) {
        setcrossing(CROSS_GOALLINE, p, v, t);
        return;
    }
    const int32_t hbw = pitch.halfboxwidth, haw = pitch.halfareawidth;
    if (absval(px) > hbw)
        return;
    if (za <= pitch.boxline && pitch.boxline < z) {
        setcrossing(CROSS_BOXFRONT, p, v, t);
        return;
    }
    if (za <= pitch.arealine && pitch.arealine < z && absval(px) < haw)
        setcrossing(CROSS_AREAFRONT, p, v, t);
    else if (p.x < 0 && ax <= -hbw && -hbw < px)
        setcrossing(CROSS_BOXLEFT, p, v, t);
    else if (p.x > 65536 && ax >= hbw && hbw > px)
        setcrossing(CROSS_BOXRIGHT, p, v, t);
    else if (z >= pitch.arealine && za <= hl) {
        if (p.x < 0 && ax <= -haw && -haw < px)
            setcrossing(CROSS_AREALEFT, p, v, t);
        else if (p.x > 65536 && ax >= haw && haw > px)
            setcrossing(CROSS_AREARIGHT, p, v, t);
    }
}

void clearcrossings() { std::memset(ballstate.windows, 0, sizeof ballstate.windows); }

} // namespace

// The launch must come first, because it reads the kicker and power from the request that is then
// marked done. With a null player the ball still flies, but the toucher and the request stay as
// they were.
void BALL_kick(MATCHPLAYER* player, const KICKVECTOR* vector, int32_t height, int32_t low, int32_t kind)
{
    BALL_launch(vector, height, low, kind);
    if (player) {
        BALL_settoucher(player);
        kickrequest.kind = kind;
        kickrequest.done = 1;
        ballstate.saved = 0;
    }
    ballstate.held = 0;
}

void BALL_launch(const KICKVECTOR* vector, int32_t h, int32_t low, int32_t kind)
{
    BALLSTATE& b = ballstate;
    KICKVECTOR kick = *vector; // the vector may be the ball's own
    SIMPOINT at = b.pos;
    BALL_setpos(&at, 0);
    b.kick = kick;
    if (h < 0 && b.pos.y <= 0)
        h = 0; // a target below the ground is the ground
    if (h < b.pos.y)
        low = 1;
    // From here h is the rise still to make, not a height: a target of 100 with the ball at 40
    // leaves 60, and a target under the ball leaves 0.
    if (b.pos.y > 0)
        h = int32_t(std::max<int64_t>(0, int64_t(h) - b.pos.y));
    const int32_t cap = slowgame() ? 20 * 65536 : 25 * 65536;
    FIXPOINT vel = {};
    bool capped = true;
    const MATCHPLAYER* kicker = kickrequest.kicker;
    // The division by 40 happens in whole units before the scaling. Attribute 10 gives 25, so
    // power 40 means 25 units per tick, while power 20 gives 12 and is lifted to the minimum of
    // 15.
    if (kicker && (kind == 16 || (kind == 3 && kicker->pad))) {
        // A power shot: the speed comes from the charge and the kicker.
        int32_t v = kickrequest.power * POWERSPEED[attribute(kicker, 12) - 1] / 40 * 65536;
        if (v < 15 * 65536)
            v = 15 * 65536;
        // Only the direction of the vector is used for the speed; its length sets the flight time.
        // Angle 0 points along +z, hence sine for x and cosine for z.
        int32_t a = fineatan2(kick.dx, kick.dz);
        vel.x = fixmul(v, finesin(a));
        vel.z = fixmul(v, finecos(a));
        int64_t t = (int64_t(kick.length) * 65536) / v;
        if (t < 1)
            t = 1; // a kick of no length still takes a tick
        // A flight shorter than the rise to h would pass h still climbing
        // fast (a 1-tick shot at 400 would go tens of thousands up): rise to
        // h and no higher. Longer flights keep the exact lift.
        int64_t up = h > 0 ? int64_t(isqrt(uint32_t((int64_t(h) * 131072) / -BALL_GRAVITY))) : 0;
        if (h > 0 && t < up)
            vel.y = int32_t(up * -BALL_GRAVITY);
        else
            vel.y = int32_t((int64_t(h) * 65536) / t - (int64_t(BALL_GRAVITY) * t) / 2);
        // Outside the slow phases a power shot keeps its full speed, up to 30, above the cap of 25
        // that holds for other kicks.
        capped = slowgame();
    } else {
        int64_t t;
        if (h == 0) {
            // A flat kick gets its speed from a fixed time: a length of 600 over 40 ticks is 15
            // per tick, while 1601 over 120 is about 13.
            t = kick.length > 1600 ? 120 : 40;
        } else {
            // Ticks needed to climb h against gravity, from h = g * t * t / 2; the factor 131072
            // is that 2 in 16.16. BALL_GRAVITY is negative, so its sign is turned.
            int32_t up = int32_t(isqrt(uint32_t((int64_t(h) * 131072) / -BALL_GRAVITY)));
            vel.y = up * -BALL_GRAVITY;
            if (low)
                vel.y = -2 * vel.y;
            // The climb and the fall take equally long, so the horizontal speed spreads the vector
            // over both: with up at 30, a dx of 900 over 60 ticks gives 15 per tick.
            t = 2 * int64_t(up);
            if (t < 1)
                t = 1;
        }
        vel.x = int32_t((int64_t(kick.dx) * 65536) / t);
        vel.z = int32_t((int64_t(kick.dz) * 65536) / t);
    }
    // Only the horizontal speed is cut and the direction is kept, so a capped kick covers less
    // ground than its vector asks. A flat kick of 1400 would need 35 per tick and gets 25.
    if (capped && SIMMATH_octdistance(vel.x, vel.z) > cap) {
        int32_t a = fineatan2(vel.x, vel.z);
        vel.x = fixmul(cap, finesin(a));
        vel.z = fixmul(cap, finecos(a));
    }
    b.vel16 = vel;
    b.launchpos = b.pos;
    b.pos16 = {SIMMATH_wrapmul(b.pos.x, 65536), SIMMATH_wrapmul(b.pos.y, 65536), SIMMATH_wrapmul(b.pos.z, 65536)};
    b.vx = whole(vel.x);
    b.vz = whole(vel.z);
    b.speed = SIMMATH_octdistance(b.vx, b.vz);
    b.rollrate = 16 * b.speed;
    // Adding 64, half an octant, rounds to the nearest of eight directions; the mask wraps the top
    // of the circle, so angle 1000 becomes 40 and falls in octant 0.
    b.launchoctant = ((intatan(b.vx, b.vz) + 64) & 1023) / 128;
    clearcrossings();
    b.curve = 0;
    b.spinaxis = {0, 65536, 0};
    // Must stay last: the prediction starts from the position, velocity, curve and spin axis set
    // above, and fills the windows just cleared.
    BALL_predict();
}

// The speed s is 16.16 and loses a share that shrinks as attribute 7 grows. At 10 units per tick
// and attribute 6 the loss is 10 * 4096, leaving 9.375; at 16, or with no player, nothing is lost,
// and above 16 the share turns negative and adds speed.
void BALL_deflect(MATCHPLAYER* player, int32_t heading, int32_t s)
{
    BALLSTATE& b = ballstate;
    int32_t loss = s / 10 / 16 * (16 - (player ? attribute(player, 7) : 16));
    s -= loss;
    SIMMATH_random(); // keeps the generator's sequence
    SIMPOINT at = b.pos;
    BALL_setpos(&at, 0);
    b.vel16.x = fixmul(s, intsin(heading));
    b.vel16.z = fixmul(s, intcos(heading));
    b.vx = whole(b.vel16.x);
    b.vz = whole(b.vel16.z);
    b.speed = SIMMATH_octdistance(b.vx, b.vz);
    b.rollrate = 16 * b.speed;
    clearcrossings();
    if (player) {
        BALL_settoucher(player);
        kickrequest.done = 1;
        kickrequest.kind = 2;
        b.saved = 0;
    }
}

// Works out where play resumes for a restart kind. A coordinate of 0 in outpos counts as the
// positive side.
void BALL_restartspot(int32_t kind)
{
    BALLSTATE& b = ballstate;
    const SIMPOINT& out = b.outpos;
    int32_t sx = out.x < 0 ? -1 : 1, sz = out.z < 0 ? -1 : 1;
    SIMPOINT spot;
    switch (kind) {
    case 0:
        spot = pitch.centre;
        break;
    case 2:
        spot = {sx * (pitch.halfwidth - 16), 0, sz * (pitch.halflength - 16)};
        break;
    case 3:
        spot = {sx * (pitch.halfareawidth - 16), 0, sz * pitch.arealine};
        break;
    case 4:
        // The spot in front of the goal the restart team attacks: teams change
        // ends, and the practice penalty is team 1's whatever its end.
        spot = pitch.spot[matchteams[matchstate.restartteam & 1].end == 0 ? 1 : 0];
        break;
    case 6: {
        // Both teams face one goal in a shoot-out (they share an end): each
        // kicks from the spot before the goal its kick is aimed at, the goal
        // of the side that does not hold the restart end.
        const MATCHTEAM& keeperside = matchteams[(matchstate.restartend & 1) ^ 1];
        spot = pitch.spot[keeperside.end == 0 ? 0 : 1];
        break;
    }
    case 5: {
        spot = foulrecord.spot;
        spot.y = 0;
        // A foul spot is kept at least 288 from either goal line, and indoors also 144 from the
        // side walls.
        int32_t zl = pitch.halflength - 288;
        if (spot.z > zl)
            spot.z = zl;
        if (spot.z < -zl)
            spot.z = -zl;
        if (pitch.venue == VENUE_INDOOR) {
            int32_t xl = pitch.halfwidth - 144;
            if (spot.x > xl)
                spot.x = xl;
            if (spot.x < -xl)
                spot.x = -xl;
        }
        break;
    }
    default: // throw-ins and the rest: where the ball went out
        spot = out;
        break;
    }
    b.restartspot = spot;
    // Comes after the limits above, so the zone belongs to the final spot.
    FORM_getzone(&spot, &b.restartzone[0], &b.restartzone[1]);
}

void BALL_predict()
{
    BALLSTATE& b = ballstate;
    FIXPOINT p = b.pos16, v = b.vel16, axis = b.spinaxis;
    int32_t spin = b.curve;
    // Ticks count on from the ball's current flight time, so the recorded times are on the
    // flight's own clock and not relative to now.
    int32_t t = b.flighttime;
    b.wallbounce = 0;
    int32_t top = -1, prevy = 0, contacts = 0;
    const bool indoor = pitch.venue == VENUE_INDOOR;
    while (contacts < 5) {
        FIXPOINT a = p;
        int32_t contact = BALL_integrate(&p, &v, &spin, &axis, 0);
        BALL_airstep(&v, &spin, &axis, 1);
        t += 1;
        if (contacts == 0) {
            if (p.y > top)
                top = p.y;
            if (p.y == 0)
                b.firstbounce = {whole(p.x), 0, whole(p.z)};
            // While falling before the first contact, hightick marks the first tick at or under
            // 150 and lowtick the first at or under 80. A ball peaking at 200 waits until it is
            // down to 150, but one peaking at 130 is marked as soon as it starts to fall.
            if (p.y < prevy) {
                if (top >= 112 * 65536 && b.hightick == 0 && p.y <= 150 * 65536) {
                    b.highpoint.x = whole(p.x);
                    b.highpoint.z = whole(p.z);
                    b.hightick = t;
                }
                if (top >= 80 * 65536 && b.lowtick == 0 && p.y <= 80 * 65536) {
                    b.lowpoint.x = whole(p.x);
                    b.lowpoint.z = whole(p.z);
                    b.lowtick = t;
                }
            }
            prevy = p.y;
        }
        crossings(a, p, v, t);
        if (indoor) {
            if (absval(whole(p.x)) > pitch.halfwidth) {
                v.x = -v.x;
                b.wallbounce = 1;
            }
            // Within the goal's width the end wall does not turn the ball back, so it can go on
            // into the goal.
            if (absval(whole(p.z)) > pitch.halflength && absval(whole(p.x)) > pitch.halfgoalwidth) {
                v.z = -v.z;
                b.wallbounce = 1;
            }
        }
        // Runs after the height checks, so the tick of the first contact still counts there and
        // firstbounce is current when the ball is on the ground.
        if (contact) {
            contacts += 1;
            if (contacts == 1) {
                b.apex = whole(top);
                b.bouncetick = t;
                b.landing = b.firstbounce;
            }
        }
    }
    b.landing.y = 0;
    b.moved = b.movedx = b.movedz = 0;
    // A flight that stays too low for a high or low point uses the landing place and its tick
    // instead.
    if (top < 112 * 65536) {
        b.highpoint = b.landing;
        b.hightick = b.bouncetick;
    }
    if (top < 80 * 65536) {
        b.lowpoint = b.landing;
        b.lowtick = b.bouncetick;
    }
    BALL_checkontarget();
    KEEPER_alertlevel();
}

// Gives the position n ticks ahead without changing the ball; an n of 0 or less yields the current
// position. Indoor walls are not applied here.
void BALL_predictat(int32_t n, SIMPOINT* out)
{
    const BALLSTATE& b = ballstate;
    FIXPOINT p = b.pos16, v = b.vel16, axis = b.spinaxis;
    int32_t spin = b.curve;
    for (int32_t i = 0; i < n; ++i) {
        BALL_integrate(&p, &v, &spin, &axis, 0);
        BALL_airstep(&v, &spin, &axis, 1);
    }
    *out = {whole(p.x), whole(p.y), whole(p.z)};
}

// Repeats the flight for one given player and writes just the two goalkeeper windows, leaving the
// line crossings and landing data of BALL_predict in place.
void BALL_predictfor(const MATCHPLAYER* player)
{
    const BALLSTATE& b = ballstate;
    FIXPOINT p = b.pos16, v = b.vel16, axis = b.spinaxis;
    int32_t spin = b.curve;
    int32_t t = b.flighttime;
    int32_t kz = absval(player->mover.pos.z), kx = absval(player->mover.pos.x);
    int32_t contacts = 0;
    while (contacts < 5) {
        FIXPOINT a = p;
        if (BALL_integrate(&p, &v, &spin, &axis, 0))
            contacts += 1;
        BALL_airstep(&v, &spin, &axis, 1);
        t += 1;
        int32_t za = absval(whole(a.z)), z = absval(whole(p.z));
        int32_t xa = absval(whole(a.x)), x = absval(whole(p.x));
        if (za <= kz && kz < z)
            setcrossing(CROSS_KEEPERZ, p, v, t);
        if ((xa <= kx && kx < x) || (x < kx && kx <= xa))
            setcrossing(CROSS_KEEPERX, p, v, t);
    }
}

} // namespace kova
