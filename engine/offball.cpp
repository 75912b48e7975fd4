/*
 * Picks ground targets for players who are off the ball, and turns a man closing down the ball
 * owner over to a slide or tackle when one is on. PLAYER_stateposition sends a computer player
 * through attackroutine or defendroutine by his team's tactflags. These write mover.target, which
 * PLAYER_staysonside or PLAYER_holdline may then pull back, and the state function finally clamps
 * it to the pitch. That order matters, since the later steps correct whatever target they find.
 * Runs and closing down last over many steps, keeping their progress in the player's statearg and
 * stateticks, while the match, ball and pitch are read from globals.
 */
#include "engine/offball.h"

#include "lib/gfx/trig.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/decide.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/onball.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/team.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

// Rows run from the goal the player attacks (0) back to his own end (4); columns are a mood from 0
// to 4. The class sets how much room an opponent gives him: 0 is close, higher classes leave more.
// In row 3, mood 2 reads 3, while mood 4 reads 1.
constexpr int32_t ZONECLASS[5][5] = {
    {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {1, 2, 2, 1, 1}, {1, 2, 3, 2, 1}, {0, 1, 3, 3, 3},
};
// By attribute byte 5; values above 15 read the last entry.
constexpr int32_t EAGERNESS[16] = {30, 10, 15, 20, 25, 30, 40, 40, 40, 45, 45, 50, 55, 65, 80, 90};
// Indexed by the team's mood, and added only while the player is in his own half.
constexpr int32_t OWNHALFEAGER[5] = {60, 20, 20, 30, 40};
// Indexed by the owner's padclass. A higher threshold means a challenger needs more eagerness
// before he goes for the ball.
constexpr int32_t HUMANTHRESHOLD[3] = {170, 80, 60};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t mini(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t maxi(int32_t a, int32_t b) { return a > b ? a : b; }
// The size of the turn between two headings, whichever way it goes, so callers can compare it with
// one limit.
int32_t folded(int32_t a, int32_t b) { return absval(SIMMATH_wrapangle(a - b)); }
// A player without an attribute table counts as 8 in every attribute, so callers need no null test
// of their own.
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }
bool inplay() { return matchstate.phase == PHASE_INPLAY; }
bool indoors() { return pitch.venue == VENUE_INDOOR; }
bool offsiderule() { return (matchsetup.ruleflags & RULE_OFFSIDE) && !indoors(); }
int32_t mood(const MATCHTEAM* t) { return clampi(t->mood, 0, 4); }

// z measured toward the goal the team attacks.
int32_t depth(const MATCHTEAM* t, int32_t z) { return t->end == 0 ? z : -z; }
// The halfway line itself, z == 0, belongs to the team with end 1, so any z lies in exactly one
// team's own half.
bool ownhalf(const MATCHTEAM* t, int32_t z) { return t->end == 0 ? z < 0 : z >= 0; }
bool attackingthird(const MATCHTEAM* t, int32_t z) { return depth(t, z) > pitch.thirdline[1]; }
bool defensivethird(const MATCHTEAM* t, int32_t z) { return depth(t, z) < pitch.thirdline[0]; }
bool inbox(const SIMPOINT& q) { return MATCH_inpenaltybox(&q) != 0; }
SIMPOINT owngoal(const MATCHTEAM* t) { return {0, 0, t->end == 0 ? -pitch.halflength : pitch.halflength}; }

int32_t distance(const SIMPOINT& a, const SIMPOINT& b) { return SIMMATH_octdistance(a.x - b.x, a.z - b.z); }

// The distance d is not limited to the gap between the points, so a large d can carry the result
// past the second one.
SIMPOINT toward(const SIMPOINT& from, const SIMPOINT& to, int32_t d)
{
    SIMPOINT out = from;
    SIMMATH_offsetpoint(&from, d, intatan(to.x - from.x, to.z - from.z), &out);
    out.y = 0;
    return out;
}

SIMPOINT halfway(const SIMPOINT& a, const SIMPOINT& b) { return {a.x + (b.x - a.x) / 2, 0, a.z + (b.z - a.z) / 2}; }

void settarget(MATCHPLAYER* p, const SIMPOINT& t) { MOVE_settarget(&p->mover, &t); }
// The target alone, for the team-shape routines: each of their callers ends
// with clamptarget, which works out the distance to the target as it then
// stands, and nothing on the way reads the distance to one before.
void aim(MATCHPLAYER* p, const SIMPOINT& t) { p->mover.target = {t.x, 0, t.z}; }

SIMPOINT formation(MATCHPLAYER* p)
{
    // A rule writes the whole point: his place is only for a player without one.
    SIMPOINT out;
    if (p->spotfn)
        p->spotfn(p, &out);
    else
        out = p->mover.pos;
    out.y = 0;
    return out;
}

// His formation position as if he stood in another slot.
SIMPOINT formationof(MATCHPLAYER* p, int32_t slot)
{
    // The rule takes the player and not a slot, so the other slot is lent to him for the call. It
    // must be put back before returning, or he would keep the wrong place in the team.
    const int32_t own = p->slot;
    p->slot = clampi(slot, 0, 16);
    SIMPOINT out = formation(p);
    p->slot = own;
    return out;
}

void clamptarget(MATCHPLAYER* p)
{
    SIMPOINT t = p->mover.target;
    PLAYER_clamptopitch(&t);
    settarget(p, t);
}

// The target held on the pitch, its distance left to the mover's update:
// for a state run from the player's own update, which steps his mover next
// and works that distance out from the target as it then stands; nothing on
// the way reads it.
void clampaim(MATCHPLAYER* p)
{
    SIMPOINT& t = p->mover.target;
    PLAYER_clamptopitch(&t);
    t.y = 0;
}

bool defenderorsweeper(const MATCHPLAYER* p) { return p->line == 2 || p->slot == 1; }

// Restart set-up mode: whether he may leave it this step.
bool leavessetup(const MATCHPLAYER* p)
{
    const MATCHSTATE& s = matchstate;
    const MATCHTEAM* t = p->team;
    const SIMPOINT& at = p->mover.pos;
    const SIMPOINT& spot = ballstate.restartspot;
    const bool theirs = s.restartteam != t->index;
    const bool away = (s.flags & MS::keepaway) != 0;
    switch (s.phase) {
    case 0:
        // In phase 0 he must first be in his own half. The circle matters only when the other team
        // restarts and keepaway is set.
        if (!ownhalf(t, at.z))
            return false;
        return !(theirs && away && distance(at, spot) < pitch.circleradius);
    case 1: case 2: case 5:
        return !(theirs && away && distance(at, spot) < (indoors() ? 240 : 480));
    case 3: case 4: case 6:
        // Free if the spot is in the other half from him, shown by a product of zero or less, or
        // if he is outside the box. The product is taken in 64 bits because two coordinates of
        // 50000 would already give 2.5 billion, more than 32 signed bits hold.
        return int64_t(spot.z) * at.z <= 0 || !inbox(at);
    default:
        return true;
    }
}

void attackroutine(MATCHPLAYER* p);
void defendroutine(MATCHPLAYER* p);
void markroutine(MATCHPLAYER* p);

} // namespace

// Finds the player's row by testing zones from the goal he attacks backwards, then reads the
// column for m. The markers here pass an opponent as x but their own team's mood as m, so row 0 is
// an opponent near the marker's goal.
int32_t PLAYER_zoneclass(const MATCHPLAYER* x, int32_t m)
{
    const MATCHTEAM* t = x->team;
    const SIMPOINT& at = x->mover.pos;
    int32_t row;
    // The box widened by 288 on its front and sides. It overlaps the attacking third, so it has to
    // be tested first.
    if (!ownhalf(t, at.z) && depth(t, at.z) >= pitch.boxline - 288 && absval(at.x) <= pitch.halfboxwidth + 288)
        row = 0;
    else if (attackingthird(t, at.z))
        row = 1;
    else if (!ownhalf(t, at.z))
        row = 2;
    else if (!defensivethird(t, at.z))
        row = 3;
    else
        row = 4;
    return ZONECLASS[row][clampi(m, 0, 4)];
}

// How ready he is to go for the ball, as a base from attribute 5 plus adjustments. Attribute 7
// gives 40; in his own half outside the box with mood 2 he adds 30 + 20, making 90; an owner at a
// standstill adds 150, making 240.
int32_t PLAYER_eagerness(const MATCHPLAYER* p)
{
    int32_t e = EAGERNESS[clampi(attr(p, 5), 0, 15)];
    const MATCHPLAYER* owner = matchstate.owner;
    const MATCHTEAM* t = p->team;
    if (owner) {
        const SIMPOINT& a = p->mover.pos;
        const SIMPOINT& b = owner->mover.pos;
        // His bearing to the owner nearly matches the owner's heading, so he is chasing from
        // behind and is less keen.
        if (folded(intatan(b.x - a.x, b.z - a.z), owner->mover.heading) <= 128)
            e -= 40;
    }
    if (ownhalf(t, p->mover.pos.z))
        e += (inbox(p->mover.pos) ? 50 : 30) + OWNHALFEAGER[mood(t)];
    if (owner && owner->mover.velocity.length == 0)
        e += 150;
    return e;
}

// Stops a defender's target from dropping too near his own goal, so it must run after the target
// is set. With made-up sizes, a ball 900 deep and a box limit of 1000 give max(932, 1000) = 1000,
// so a target 1200 deep comes up to 1000.
void PLAYER_holdline(MATCHPLAYER* p)
{
    const MATCHTEAM* t = p->team;
    if (!offsiderule() || !t->other || !defensivethird(t, p->mover.pos.z))
        return;
    // The man he stands off matters only while a pass to him is in the air:
    // the search is left out otherwise.
    if (!matchstate.owner && t->passreceiver) {
        const MATCHPLAYER* q = p->marking;
        if (!q)
            q = TEAM_findplayer(&p->mover.pos, t->other, NOSLOT, 7 | FIND_KEEPER, METRIC_DISTANCE, nullptr);
        // His man is the one the pass is meant for, so the target stays as it is and he can follow
        // him as deep as needed.
        if (q && q == t->passreceiver)
            return;
    }
    // Depth toward his own goal line.
    const int32_t limit = maxi(-depth(t, ballstate.pos.z) + 32, pitch.boxline + pitch.boxdepth / 2);
    SIMPOINT& target = p->mover.target;
    if (-depth(t, target.z) > limit)
        target.z = t->end == 0 ? -limit : limit;
}

// Pulls the target back to the ball or to the other team's lastdefender, whichever is nearer the
// goal line attacked. It tests where the player stands now, so a man still in his own half is left
// alone. The target must already be set.
void PLAYER_staysonside(MATCHPLAYER* p)
{
    const MATCHTEAM* t = p->team;
    if (!offsiderule() || !t->other || ownhalf(t, p->mover.pos.z))
        return;
    const MATCHPLAYER* d = t->other->lastdefender;
    if (!d)
        return;
    // Distances to the goal line he attacks.
    const int32_t line = pitch.halflength;
    SIMPOINT& target = p->mover.target;
    // Say the target is 100 from the line, the ball 800 and the defender 400. The defender is the
    // limit, 400 - 100 is more than 32, and the target moves back level with him. Up to 32 beyond
    // the defender is allowed, but nothing beyond the ball when the ball is the limit.
    const int32_t tt = line - depth(t, target.z);
    const int32_t b = line - depth(t, ballstate.pos.z);
    const int32_t f = line - depth(t, d->mover.pos.z);
    if (b - tt < f - tt) {
        if (b - tt > 0)
            target.z = ballstate.pos.z;
    } else if (f - tt > 32) {
        target.z = d->mover.pos.z;
    }
}

namespace {

void newrun(MATCHPLAYER* p);

} // namespace

// Keeps a run going or starts the next. A statearg of 1 means a run is under way, and 0 means one
// has to be drawn. Any other value is reset to 0 and the draw waits for the next call. Role 4
// keeps the target he has.
void PLAYER_attackingrun(MATCHPLAYER* p)
{
    if (p->attackrole == 4)
        return;
    if (p->statearg == 1) {
        MOVER& m = p->mover;
        const MATCHPLAYER* owner = matchstate.owner;
        const bool teamball = owner && owner->team == p->team;
        if (p->stateticks > 180)
            p->flags &= ~PF::onrun;
        const bool close = distance(m.pos, m.target) <= 48;
        const bool timeout = p->stateticks > 300;
        bool renew;
        // With a team-mate carrying the ball at more than 3.5 (0x38000 in 16.16), or a target in
        // the box, either arrival or the time limit ends the run. Otherwise both are needed, so a
        // man who arrives early waits there.
        if ((teamball && owner->mover.velocity.length > 0x38000) || inbox(m.target)) {
            MOVE_startsprint(p);
            renew = timeout || close;
        } else {
            renew = timeout && close;
        }
        if (!renew) {
            m.target.y = 0;
            return;
        }
        p->statearg = 0;
    } else if (p->statearg != 0) {
        p->statearg = 0;
        return;
    }
    newrun(p);
}

namespace {

// A new run: its points, one drawn and tried in turn. Out of line: a run
// under way goes on most steps, and it then saves and restores nothing for
// this.
[[gnu::noinline]] void newrun(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    MATCHTEAM* t = p->team;
    // At least 1, because h is the divisor of the random draws below.
    const int32_t h = maxi(pitch.boxdepth >> 4, 1);
    const MATCHPLAYER* owner = matchstate.owner;
    const bool teamball = owner && owner->team == t;
    m.maxspeed = m.basespeed;
    const int32_t sx = t->end == 0 ? 1 : -1;
    auto draw = []() { return uint32_t(SIMMATH_random()); };
    // Between 48 and 48 + (h - 1) * 16 short of the goal line. A boxdepth of 800 gives h = 50, so
    // from 48 to 832.
    const int32_t z0 = sx * (pitch.halflength - 48 - int32_t(draw() % uint32_t(h)) * 16);
    SIMPOINT c[7] = {};
    // Points 0 and 1 depend on the slot and are switched on further down, once it is known to have
    // a pair.
    bool offered[7] = {false, false, true, true, true, true, true};
    c[2] = {m.pos.x, 0, z0};
    const SIMPOINT& support = AI_supportpos(p);
    c[3] = {support.x, 0, support.z};
    c[5] = formation(p);
    c[4] = {c[5].x, 0, z0};
    c[6] = {m.pos.x, 0, m.pos.z - sx * 96};
    SIMPOINT corner[4];
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength, gw = pitch.halfgoalwidth;
    // Both branches take seven draws, the indoor one throwing its first away, so later draws come
    // from the same place in the random sequence at either venue.
    if (!indoors()) {
        const int32_t x5 = hw - 48 - int32_t(draw() % 3u) * 48;
        corner[0] = {x5, 0, hl - 48 - int32_t(draw() % uint32_t(h)) * 16 / 2};
        const int32_t x6 = hw - 240 - int32_t(draw() % 5u) * 48;
        corner[1] = {x6, 0, hl - 240 - int32_t(draw() % uint32_t(h)) * 16 / 2};
        const int32_t x7 = gw + 96 - int32_t(draw() % 5u) * 48;
        corner[2] = {x7, 0, hl - 96 - int32_t(draw() % uint32_t(h)) * 16};
        corner[3] = {-x7, 0, hl - 96 - int32_t(draw() % uint32_t(h)) * 16};
    } else {
        (void)draw();
        corner[0] = {hw - 48, 0, hl - 48 - int32_t(draw() % uint32_t(h)) * 16 / 2};
        const int32_t x6 = hw - 96 - int32_t(draw() % 3u) * 48;
        corner[1] = {x6, 0, hl - 96 - int32_t(draw() % uint32_t(h)) * 16 / 2};
        const int32_t x7 = gw + int32_t(draw() % 3u) * 48;
        corner[2] = {x7, 0, hl - 48 - int32_t(draw() % uint32_t(h)) * 16};
        corner[3] = {-x7, 0, hl - 48 - int32_t(draw() % uint32_t(h)) * 16};
    }
    // The corner points were laid out for a team attacking toward positive z. Turning both x and z
    // for the other team keeps each point on the same side as seen by the attackers.
    for (SIMPOINT& q : corner)
        q = {sx * q.x, 0, sx * q.z};
    auto mirrored = [](SIMPOINT q) { return SIMPOINT{-q.x, 0, q.z}; };
    int32_t pair = -1;
    switch (p->slot) {
    case 2: case 7: case 12: c[0] = corner[0], c[1] = corner[1], pair = 0; break;
    case 3: case 8: case 13: c[0] = corner[1], c[1] = corner[2], pair = 0; break;
    case 1: case 4: case 9: c[0] = corner[2], c[1] = corner[3], pair = 0; break;
    case 5: case 10: case 15: c[0] = corner[3], c[1] = mirrored(corner[1]), pair = 0; break;
    case 6: case 11: case 16: c[0] = mirrored(corner[0]), c[1] = mirrored(corner[1]), pair = 0; break;
    default: break; // slots 0 and 14 have no corner points to offer
    }
    offered[0] = offered[1] = pair == 0;
    const MATCHPLAYER* mk = p->markedby;
    int32_t n = 7;
    // Closely marked in the box, he draws from 12 instead of 7. Draws of 6 to 11 all end as point
    // 6, the short step back, so its chance rises from one in seven to one in two.
    if (mk && mk->team == t->other && inbox(m.pos) && !ownhalf(t, m.pos.z) &&
        t->crossdistance[clampi(p->index, 0, 10)][clampi(mk->index, 0, 10)] < 128)
        n = 12;
    auto randomk = [&]() { return int32_t(draw() % uint32_t(n)); };
    int32_t k = 0;
    const int32_t role = p->attackrole;
    const bool supportrole = role >= 0 && role <= 3;
    SIMPOINT chosen;
    bool direct = false;
    if (matchstate.phase == 5) {
        k = (SIMMATH_random() & 7) ? 5 : 2;
    } else if (matchstate.phase == 1 && supportrole) {
        const SIMPOINT& sp = t->supportpoints[role];
        const uint32_t r = draw();
        const SIMPOINT& spot = ballstate.restartspot;
        const int32_t in = int32_t(r & 7) * 48 + 240;
        // From 240 to 576 infield of the restart spot, and from 480 ahead of it to 528 behind it
        // in the direction of attack.
        c[1] = {spot.x + (spot.x > 0 ? -in : in), 0, spot.z + sx * (480 - int32_t(r & 63) * 16)};
        c[4] = {sp.x, 0, sp.z};
        chosen = (SIMMATH_random() & 1) ? c[1] : c[4];
        // A direct choice skips the search below, and with it the spacing test against team-mates.
        direct = true;
    } else if (matchstate.phase == 1) {
        k = randomk();
    } else if (role == 5 || role == 6) {
        const bool third = attackingthird(t, m.pos.z);
        if (((t->tactflags & TF_PUSHFORWARD) || t->breakaway) && !third) {
            k = 2;
        } else if (depth(t, m.pos.z) <= depth(t, ballstate.pos.z)) {
            if (!third || (p->line == 4 && !inbox(m.pos)))
                k = int32_t(draw() & 1);
            else
                k = randomk();
        } else {
            k = randomk();
        }
    } else if (teamball && supportrole) {
        const SIMPOINT& sp = t->supportpoints[role];
        c[4] = c[5] = {sp.x, 0, sp.z};
        // A support point whose y is -1 is not on offer, so the search passes over both places
        // that hold it.
        offered[4] = offered[5] = sp.y != -1;
        if (owner->mover.velocity.length >= 0x10000 && offered[4]) {
            chosen = c[4];
            direct = true;
        } else {
            k = randomk();
        }
    }
    // Folds the extra draws of a closely marked man onto point 6; without this they would index
    // past the end of the points.
    if (k > 6)
        k = 6;
    if (!direct) {
        bool found = false;
        // Starts at the drawn point and goes round all seven, so a point that is not offered or is
        // too crowded gives way to the next.
        for (int32_t tries = 0; tries < 7 && !found; ++tries, k = (k + 1) % 7) {
            if (!offered[k])
                continue;
            settarget(p, c[k]);
            // This edits the target in place, so the point has to be set first, and the spacing is
            // then measured from where the offside rule leaves it.
            PLAYER_staysonside(p);
            int32_t d = 0;
            TEAM_findplayer(&m.target, t, p->slot, 7, METRIC_TARGET, &d);
            if (d > 288) {
                found = true;
                chosen = m.target;
                if (k == 6)
                    m.maxspeed = mini(m.maxspeed, 3 << 16);
                break;
            }
        }
        // No point will do, so he stands where he is. With statearg still 0, the next call draws
        // again.
        if (!found) {
            settarget(p, m.pos);
            return;
        }
    }
    // One run covers at most half of halflength in z. With a halflength of 2000, a run from -500
    // toward 1800 is cut to 500; x is left alone.
    const int32_t cut = pitch.halflength / 2;
    if (chosen.z - m.pos.z > cut)
        chosen.z = m.pos.z + cut;
    else if (m.pos.z - chosen.z > cut)
        chosen.z = m.pos.z - cut;
    chosen.y = 0;
    settarget(p, chosen);
    p->statearg = 1;
    p->flags |= PF::onrun;
    // A random head start makes runs begun on the same step reach their time limits at different
    // moments.
    p->stateticks = SIMMATH_random() & 63;
}

} // namespace

namespace {

void attackroutine(MATCHPLAYER* p)
{
    const int32_t phase = matchstate.phase;
    if ((matchstate.flags & MS::walkin) || phase == 0 || phase == 2 || phase == 3 || phase == 12) {
        aim(p, formation(p));
    } else {
        const int32_t role = p->attackrole;
        // A man in role 5 goes forward only while the team's inbox count is no higher than this,
        // so defenders stop joining in sooner than forwards.
        const int32_t limit = defenderorsweeper(p) ? 2 : p->line == 3 ? 3 : 4;
        if (role >= 0 && role <= 3) {
            if (indoors())
                aim(p, formation(p));
            else
                PLAYER_attackingrun(p);
        } else if (role == 6 || (role == 5 && p->team->inbox <= limit)) {
            PLAYER_attackingrun(p);
        } else {
            SIMPOINT f = formationof(p, p->homeslot);
            // Without a run he keeps his home slot's place, but no deeper or higher than the two
            // box lines.
            f.z = clampi(f.z, -pitch.boxline, pitch.boxline);
            aim(p, f);
        }
    }
    PLAYER_staysonside(p);
}

// Puts the target b away from the marked opponent on the line to the marker's own goal, with b
// depending on the opponent's zone class. With nobody to mark, the target is left unchanged.
void markroutine(MATCHPLAYER* p)
{
    const MATCHPLAYER* q = p->marking;
    if (!q)
        return;
    const MATCHTEAM* t = p->team;
    const SIMPOINT goal = owngoal(t);
    MOVER& m = p->mover;
    const int32_t a = distance(m.pos, goal);
    const int32_t toball = m.toball.length;
    int32_t b;
    switch (PLAYER_zoneclass(q, t->mood)) {
    case 0:
        b = a < 288 ? 32 : a >= 576 ? 64 : 48;
        break;
    case 1:
        b = attr(q, 4) + 128;
        break;
    case 2: {
        // Half his distance from goal, at most 480. At 600 from goal and 1000 from the ball, the
        // gap is min(500, 300) = 300.
        const int32_t a2 = a < 962 ? a / 2 : 480;
        b = toball >= 128 ? mini(toball / 2, a2) : 64;
        break;
    }
    default:
        b = toball / 2;
        break;
    }
    if (!inplay()) {
        // For the first 10 ticks of a stoppage he keeps his old target; after that he marks at a
        // fixed 64.
        if (p->stateticks < 10)
            return;
        b = 64;
    }
    aim(p, toward(q->mover.pos, goal, b));
    const int32_t mine = absval(m.pos.z - goal.z), his = absval(q->mover.pos.z - goal.z);
    // His man is level with him or nearer the goal line, so he gives up the marking point and
    // sprints for the middle of the path to goal.
    if (mine >= his) {
        aim(p, halfway(q->mover.pos, goal));
        MOVE_startsprint(p);
    }
}

// A defender or sweeper meets an opponent clear of the rest, before the goal
// if he can reach him. Out of line: most steps have no one through.
[[gnu::noinline]] void meetbreakaway(MATCHPLAYER* p, const MATCHPLAYER* bw)
{
    MOVE_startsprint(p);
    SIMPOINT i;
    const SIMVECTOR v = {bw->mover.velocity.length, bw->mover.velocity.dx, bw->mover.velocity.dz};
    // The owner's velocity is applied from the ball's position, since the ball travels with him.
    // The defender's own speed is taken one unit low, so a meeting he could only just make counts
    // as missed and he falls back toward goal.
    if (PLAYER_interceptpoint(&p->mover.pos, (p->mover.maxspeed >> 16) - 1, &ballstate.pos, &v, &i))
        aim(p, i);
    else
        aim(p, halfway(ballstate.pos, owngoal(p->team)));
}

void defendroutine(MATCHPLAYER* p)
{
    const MATCHTEAM* t = p->team;
    const int32_t phase = matchstate.phase;
    if (!indoors() && p->marking) {
        if (phase == 0 || phase == 3 || phase == 12) {
            aim(p, formation(p));
        } else {
            markroutine(p);
            if (t->tactflags & TF_LONGBALLBACK)
                MOVE_startsprint(p);
        }
    } else {
        aim(p, formation(p));
    }
    const MATCHPLAYER* bw = t->other ? t->other->breakaway : nullptr;
    // Replaces the marking target set above, and only for an opponent who is both the breakaway
    // and the foremost man.
    if (bw && bw == t->other->foremost && defenderorsweeper(p)) {
        meetbreakaway(p, bw);
    } else if ((t->tactflags & TF_LONGBALLBACK) && !(p->line == 4 && t->lastdefender != p)) {
        MOVE_startsprint(p);
    }
    // Comes last so that it limits the marking, formation and breakaway targets alike.
    PLAYER_holdline(p);
}

} // namespace

// Holding.
void PLAYER_statehold(MATCHPLAYER* p)
{
    const int32_t steps = matchclock.steps;
    // Here stateticks counts down, and one update may cover several steps, so it stops at zero
    // instead of going negative.
    p->stateticks = p->stateticks > steps ? p->stateticks - steps : 0;
    const int32_t phase = matchstate.phase;
    if (p->pad && phase != PHASE_PENALTY && phase != PHASE_SHOOTOUT)
        MOVE_joysticksteer(&p->mover, p->pad);
    if (phase == PHASE_INPLAY) {
        if (p->waitticks == 0)
            PLAYER_setstate(p, PS::position, 0, 0);
    } else if (matchstate.flags & MS::walkin) {
        PLAYER_setstate(p, PS::position, 0, 1);
        return;
    } else if (!p->pad) {
        settarget(p, formation(p));
    }
    clamptarget(p);
}

namespace {

// The walk to a restart's places: whether he is still held to it (his target
// then set). Out of line: most steps are in play.
[[gnu::noinline]] bool heldtosetup(MATCHPLAYER* p)
{
    // The limit of 900 ticks frees a man who cannot reach his place, so he is not held to the
    // set-up forever.
    if (leavessetup(p) || p->stateticks > 900) {
        p->flags &= ~PF::restartsetup;
        p->stateticks = 0;
        return false;
    }
    settarget(p, formation(p));
    MOVE_setspeedlimit(p);
    return true;
}

// A player at a controller steers himself. Out of line: most are the
// computer's.
[[gnu::noinline]] void steeratcontrol(MATCHPLAYER* p, int32_t phase)
{
    MOVER& m = p->mover;
    if (phase != PHASE_PENALTY && phase != PHASE_SHOOTOUT && p->state != PS::sentoff)
        MOVE_joysticksteer(&m, p->pad);
    if (phase == 0) {
        SIMPOINT& tg = m.target;
        // In phase 0 a controlled player may not steer over the halfway line: his target stays at
        // least 32 inside his own half.
        if (p->team->end == 0)
            tg.z = mini(tg.z, -32);
        else
            tg.z = maxi(tg.z, 32);
    }
}

} // namespace

// Team shape.
void PLAYER_stateposition(MATCHPLAYER* p)
{
    // A man on the ground gets up first and is given no target on this step.
    if (ANIM_current(&p->anim) == ANI::lying) {
        ANIM_play(&p->anim, ANI::getup, 0);
        return;
    }
    MOVER& m = p->mover;
    m.maxspeed = m.basespeed;
    const int32_t phase = matchstate.phase;
    // The call comes last in the test because it changes the player: it either sets his target or
    // clears his set-up flag.
    if ((matchstate.flags & MS::walkin) && (p->flags & PF::restartsetup) && heldtosetup(p))
        return;
    MATCHTEAM* t = p->team;
    if (p->pad) {
        steeratcontrol(p, phase);
    } else if (phase == 1 || phase == 2 || phase == 3 || phase == 5 || phase == 7 || phase == PHASE_INPLAY) {
        if (t->caller == p) {
            SIMPOINT tg = m.target;
            const int32_t lim = pitch.halflength - pitch.boxdepth / 4;
            // The 480 is added to the target as it stands, so over successive steps it climbs to
            // the limit. With halflength 2000 and boxdepth 600 the limit is 1850, and a target at
            // 1600 becomes 2080, then 1850.
            tg.z = clampi(tg.z + (t->end == 0 ? 480 : -480), -lim, lim);
            aim(p, tg);
            MOVE_startsprint(p);
        } else if (t->tactflags & TF_ATTACK) {
            attackroutine(p);
        } else {
            defendroutine(p);
        }
    } else {
        aim(p, formation(p));
    }
    // Overrides everything above, including the steering of a player at a controller.
    if (matchclock.periodkind == PERIOD_SHOOTOUT)
        aim(p, formation(p));
    clampaim(p);
    MOVE_setspeedlimit(p);
}

// Runs the attacking routine whatever the team's tactflags say; the two states after it do the
// same for defending and marking.
void PLAYER_stateattack(MATCHPLAYER* p)
{
    attackroutine(p);
    clamptarget(p);
}

void PLAYER_statedefend(MATCHPLAYER* p)
{
    defendroutine(p);
    clamptarget(p);
}

void PLAYER_statemark(MATCHPLAYER* p)
{
    markroutine(p);
    clamptarget(p);
}

// Closing down the ball owner.
void PLAYER_stateclosedown(MATCHPLAYER* p)
{
    if (!inplay()) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    MATCHTEAM* t = p->team;
    const MATCHPLAYER* owner = matchstate.owner;
    const BALLSTATE& ball = ballstate;
    if (!owner) {
        // With the ball loose only the team's active player goes for it; the others keep their
        // targets. If he cannot meet its path, he heads for where it is now.
        if (t->active == p) {
            SIMPOINT i;
            const SIMVECTOR v = {ball.speed, ball.vx, ball.vz};
            if (!PLAYER_interceptpoint(&m.pos, m.maxspeed >> 16, &ball.pos, &v, &i))
                i = ball.pos;
            i.y = 0;
            PLAYER_clamptopitch(&i);
            settarget(p, i);
        }
        return;
    }
    const SIMPOINT goal = owngoal(t);
    const int32_t L = distance(ball.pos, goal);
    const int32_t still = matchstate.stillticks, held = matchstate.possticks;
    // How far from the ball, toward his own goal, he takes his stand. It shrinks as the owner
    // dwells on the ball or stands still.
    int32_t d = 64;
    const int32_t ownerclass = owner->pad ? clampi(owner->pad->padclass, 0, 2) : -1;
    if (p->statearg == 0) {
        const int32_t k = PLAYER_zoneclass(owner, t->mood);
        if (ownerclass == 0) {
            // With L = 2000 this gives 250; with L = 4000 it gives 500, which is held to 432.
            d = (still > 300 || held > 1200) ? 64 : k == 0 ? 112 : L / 8;
            d = clampi(d, 64, 432);
        } else if (ownerclass == 1) {
            d = (still > 180 || held > 720) ? 64 : k == 0 ? 96 : L / 16;
            d = clampi(d, 96, 432);
        } else {
            if (still > 120 || held > 480 || k == 0)
                d = 64;
            else if (k == 1)
                d = (mood(t) + 1) * 60 < held ? 64 : attr(owner, 4) + 128;
            else
                d = held > 300 ? 128 : L / 16;
            // Once he has closed right up he stays close: with statearg at 1 the distance is no
            // longer worked out and d keeps its 64.
            if (d <= 64)
                p->statearg = 1;
            d = clampi(d, 32, 432);
        }
    }
    SIMPOINT G = toward(ball.pos, goal, d);
    const int32_t e = PLAYER_eagerness(p);
    const int32_t T = (owner->pad && !attackingthird(owner->team, owner->mover.pos.z))
                          ? HUMANTHRESHOLD[clampi(owner->pad->padclass, 0, 2)]
                          : 80;
    // Near enough and eager enough, he goes for the ball itself. An eagerness of 90 passes a
    // threshold of 80 but not one of 170.
    if (e >= T && d < 96)
        G = {ball.pos.x, 0, ball.pos.z};
    SIMPOINT I;
    const SIMVECTOR ov = {owner->mover.velocity.length, owner->mover.velocity.dx, owner->mover.velocity.dz};
    const bool found = PLAYER_interceptpoint(&m.pos, (m.maxspeed >> 16) - 1, &ball.pos, &ov, &I) != 0;
    bool late = !found;
    const MATCHPLAYER* act = t->active;
    if (found && act) {
        // Beyond the ball, away from his own goal.
        const int32_t beyond = depth(t, act->mover.pos.z) - depth(t, ball.pos.z);
        // The active player is 96 or more on the wrong side of the ball, so the aim moves to the
        // middle of its path to goal.
        if (beyond >= 96) {
            I = halfway(ball.pos, goal);
            late = true;
        }
    } else if (!found && act && absval(act->mover.pos.z - goal.z) < absval(I.z - goal.z)) {
        late = false;
    }
    I.y = 0;
    if (p->pad) {
        MOVE_joysticksteer(&m, p->pad);
    } else {
        const SIMPOINT& base = late ? I : G;
        // The active player takes the point itself, and others stop 384 nearer their goal as cover
        // behind him.
        if (act == p)
            settarget(p, base);
        else
            settarget(p, toward(base, goal, 384));
        if (late || owner->mover.velocity.length > m.velocity.length + (2 << 16))
            MOVE_startsprint(p);
    }
    if (ball.pos.y <= 56) {
        // The ball plus ten times the owner's velocity words as they are
        // (16.16, unscaled): a running owner puts the point far ahead, so
        // only an owner at a standstill or barely moving can be slid at.
        const SIMPOINT Q = {int32_t(uint32_t(ball.pos.x) + 10u * uint32_t(owner->mover.velocity.dx)), 0,
                            int32_t(uint32_t(ball.pos.z) + 10u * uint32_t(owner->mover.velocity.dz))};
        // The point was built with wrapping arithmetic, so the differences have to wrap as well.
        const int32_t qx = SIMMATH_wrapsub(Q.x, m.pos.x), qz = SIMMATH_wrapsub(Q.z, m.pos.z);
        const int32_t g = SIMMATH_octdistance(qx, qz);
        const int32_t h = folded(intatan(qx, qz), owner->mover.heading);
        bool slide = false;
        if (!p->pad && !TEAM_haslowassistpad(p) && g > 64 && g <= 192 && !PLAYER_isinjured(p)) {
            // The random draws sit behind other tests and are taken only when those pass, so
            // reordering the terms would change how many numbers are used up.
            slide = (owner->mover.velocity.length > (3 << 16) && ownhalf(t, m.pos.z) && h >= 213 &&
                     (absval(ball.pos.x) > pitch.halfwidth / 2 || SIMMATH_random() == 0)) ||
                    (L < 288 && (SIMMATH_random() & 31) == 0) ||
                    (AI_isgoalpathclear(const_cast<MATCHPLAYER*>(owner)) && defensivethird(t, ball.pos.z)) ||
                    (late && p->stateticks > 240 && h >= 213);
        }
        if (slide) {
            // The return below skips the clamp at the end, so the target is brought onto the pitch
            // before the state changes.
            clamptarget(p);
            PLAYER_setstate(p, PS::slide, 0, 1);
            return;
        }
        // Where the ball will be after four steps at its present velocity, so that he tackles at
        // its path and not at where it was.
        const SIMPOINT ahead = {ball.pos.x + 4 * ball.vx, 0, ball.pos.z + 4 * ball.vz};
        if (distance(m.pos, ahead) <= 128 && (e >= T || still > 120 || (late && p->stateticks > 240))) {
            clamptarget(p);
            PLAYER_setstate(p, PS::tackle, 0, 1);
            return;
        }
    }
    clamptarget(p);
}

} // namespace kova
