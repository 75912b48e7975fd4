/*
 * Runs the players' celebrations after goals and at the end of a match as small state machines.
 * Each PLAYER_state function does one call's worth of work for one player, with statearg as the
 * current step and stateticks as the time spent in it. The global ceremony carries what players
 * share: the lists of playable animation sets, the planned path with its current leg, and the
 * shape in which team-mates gather. The lists must be filled before a path is planned, because the
 * planners choose leg animations from them. The goalkeeper's plan also releases the winners
 * waiting to gather, and the leader's team flag releases the team-mates who follow him.
 */
#include "engine/celebrate.h"

#include <cstddef>

#include "engine/anim.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/player.h"

namespace kova {

CEREMONY ceremony;

namespace {

constexpr int32_t RUNSETS[] = {138, 139, 120, 48, 125, 130, 126, 121, 135, 41};
constexpr int32_t CORNERSETS[] = {122, 119, 136, 137, 129, 127, 128};
constexpr int32_t STANDSETS[] = {0, 142, 143};
constexpr int32_t GLOOMSETS[] = {124, 123, 144, 0};
constexpr int32_t FIFTHSETS[] = {132, 133};

// The celebration words of a player.
int32_t& waitof(MATCHPLAYER* p) { return p->words3[0]; }
// These words have no fixed owner: waits and offsets are written by one step and read by later
// ones, so a step must set its wait before moving on to the step that tests it.
int32_t& oxof(MATCHPLAYER* p) { return p->words3[1]; }
int32_t& ozof(MATCHPLAYER* p) { return p->words3[2]; }
int32_t& wait2of(MATCHPLAYER* p) { return p->statewords[0]; }

int32_t R() { return SIMMATH_random(); }
// The unsigned form is for remainders: a negative random value under % would give a negative index
// or offset. Masking R() with & needs no such care.
uint32_t U() { return uint32_t(SIMMATH_random()); }
int32_t absval(int32_t v) { return v < 0 ? -v : v; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
bool indoor() { return pitch.venue == VENUE_INDOOR; }
int32_t current(const MATCHPLAYER* p) { return ANIM_current(&p->anim); }

// Rebuilds a list from nothing and keeps only bound sets, so a list can end up empty and its users
// must cope with a count of 0. The list's array must hold the longest table, which is RUNSETS with
// ten entries.
template <std::size_t N>
void fill(CEREMONYLIST& l, const int32_t (&src)[N], bool indoorrule)
{
    l = {};
    for (int32_t s : src) {
        if (!ANIM_isbound(s))
            continue;
        // Of the tables filled with this rule, only CORNERSETS contains 122 and 119, so the venue
        // changes that list alone.
        if (indoorrule && indoor() && (s == 122 || s == 119))
            continue;
        l.sets[l.count++] = s;
    }
}

// A random set of a list; nothing is played from an empty one.
void playrandom(MATCHPLAYER* p, const CEREMONYLIST& l)
{
    if (l.count > 0)
        ANIM_play(&p->anim, l.sets[U() % uint32_t(l.count)], 0);
}

int32_t randomset(const CEREMONYLIST& l, int32_t otherwise)
{
    return l.count > 0 ? l.sets[U() % uint32_t(l.count)] : otherwise;
}

// Restarting the ticks here makes every wait in the state functions count from the start of its
// own step.
void step(MATCHPLAYER* p, int32_t s)
{
    p->statearg = s;
    p->stateticks = 0;
}

void headfor(MATCHPLAYER* p, const SIMPOINT& at)
{
    MOVER& m = p->mover;
    // The target is copied before the mover is changed, because some callers pass the mover's own
    // target as the point.
    const SIMPOINT t = {at.x, 0, at.z};
    MOVE_settarget(&m, &t);
    SIMVECTOR d;
    SIMMATH_delta(&m.pos, &t, &d);
    // The stored delta is refreshed at once, since PLAYER_stateceremony37 reads totarget.dz
    // straight after calling this.
    m.totarget.length = d.length;
    m.totarget.dx = d.dx;
    m.totarget.dz = d.dz;
    MOVE_setfacing(&m, d.dx, d.dz);
}

int32_t distanceto(const MATCHPLAYER* p, const SIMPOINT& at)
{
    return SIMMATH_octdistance(at.x - p->mover.pos.x, at.z - p->mover.pos.z);
}

SIMPOINT add(const SIMPOINT& p, int32_t dx, int32_t dz) { return {p.x + dx, 0, p.z + dz}; }

// Run legs alternate with the plain run, or are all plain runs.
void alternatelegs()
{
    for (int32_t k = 0; k < 6; ++k)
        ceremony.leganims[k] = (k & 1) || ceremony.runsets.count == 0 ? 41 : randomset(ceremony.runsets, 41);
}

void clamppath(int32_t w, int32_t l)
{
    for (int32_t k = 0; k < 5; ++k) {
        SIMPOINT& q = ceremony.waypoints[k];
        q.x = clampi(q.x, -w, w);
        q.z = clampi(q.z, -l, l);
    }
}

// Leg n runs from waypoint n to waypoint n + 1 with animation n, so leg must be at most 4 here.
void startleg(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    headfor(p, c.waypoints[c.leg + 1]);
    // Neighbouring legs can share a set; leaving it running avoids starting it again at the
    // waypoint.
    if (current(p) != c.leganims[c.leg])
        ANIM_play(&p->anim, c.leganims[c.leg], 0);
    // The step is entered only once, so stateticks keeps counting over the whole path. The time
    // limits of PLAYER_stateceremony19 depend on that; calling step() for each leg would restart
    // them.
    if (p->statearg != 1)
        step(p, 1);
}

// The three planned shapes of the winners' goalkeeper (state 59).
void planshape(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    SIMPOINT* w = c.waypoints;
    // Both signs point from the player back towards the middle of the pitch, so a leg multiplied
    // by a or b leads inwards, at least at first.
    const int32_t a = p->mover.pos.x > 0 ? -1 : 1, b = p->mover.pos.z > 0 ? -1 : 1;
    const int32_t hw = pitch.halfwidth;
    w[0] = {p->mover.pos.x, 0, p->mover.pos.z};
    // Values 2 and 3 both take the last branch, so that shape comes up half the time and the other
    // two a quarter each.
    const int32_t shape = R() & 3;
    int32_t x, z;
    if (shape == 0) {
        // For a start at x 1000, z -2000, a is -1 and b is 1: x drops by 240 to 367 and z rises by
        // 320 to 447, which puts the first waypoint at x 633 to 760 and z -1680 to -1553.
        x = a * ((R() & 127) + 240), z = b * ((R() & 127) + 320), w[1] = add(w[0], x, z);
        x = -a * ((R() & 127) + 160), z = b * ((R() & 127) + 160), w[2] = add(w[1], x, z);
        x = -a * ((R() & 127) + 160), z = b * ((R() & 127) + 320), w[3] = add(w[2], x, z);
        // This waypoint is absolute, not an offset: he ends within 64 units of the origin on each
        // axis, wherever he started.
        x = (R() & 127) - 64, z = (R() & 127) - 64, w[4] = {x, 0, z};
        // Choosing a shape is also the signal to the team-mates, who wait in step 2 of
        // PLAYER_stateceremony36 while it is GATHER_NONE.
        c.gatherfn = GATHER_CIRCLE;
    } else if (shape == 1) {
        x = a * ((R() & 127) + 240), z = b * ((R() & 127) + 240), w[1] = add(w[0], x, z);
        x = -a * ((R() & 127) + 160), z = b * ((R() & 127) + 240), w[2] = add(w[1], x, z);
        x = a * ((R() & 127) + 240), z = b * ((R() & 127) + 320), w[3] = add(w[2], x, z);
        // The run ends near the side line at z 0, and the line of team-mates then spreads along z
        // on both sides of him.
        w[4] = {a * (hw - 480), 0, 0};
        c.gatherfn = GATHER_LINE;
    } else {
        x = a * ((R() & 127) + 160), z = b * ((R() & 127) + 240), w[1] = add(w[0], x, z);
        x = a * ((R() & 127) + 320), z = b * ((R() & 127) + 80), w[2] = add(w[1], x, z);
        x = a * (hw - (R() & 511) - 320), z = w[2].z + b * ((R() & 255) + 400), w[3] = {x, 0, z};
        x = a * (R() & 127), z = b * (R() & 511), w[4] = add(w[3], x, z);
        c.gatherfn = GATHER_CIRCLE;
    }
    w[5] = w[4];
    alternatelegs();
}

// Like the other two planners below, this builds on waypoint 0, which the caller must have set. It
// leaves gatherfn alone.
void planlongrun(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    SIMPOINT* w = c.waypoints;
    const int32_t a = p->mover.pos.x > 0 ? -1 : 1, b = p->mover.pos.z > 0 ? -1 : 1;
    int32_t x, z;
    x = a * ((R() & 127) + 160), z = b * ((R() & 127) + 160), w[1] = add(w[0], x, z);
    x = a * ((R() & 127) + 320), z = b * ((R() & 127) + 32), w[2] = add(w[1], x, z);
    x = a * (pitch.halfwidth - (R() & 511) - 320), z = w[2].z + b * ((R() & 255) + 320), w[3] = {x, 0, z};
    x = a * (R() & 127), z = b * (R() & 511), w[4] = add(w[3], x, z);
    w[5] = w[4];
    alternatelegs();
}

// A run to a corner flag (step 64) or to the touch line (step 32).
void planflagrun(MATCHPLAYER* p, bool touchline)
{
    CEREMONY& c = ceremony;
    SIMPOINT* w = c.waypoints;
    // The side is drawn at random, so he may cross the whole pitch; only the end he runs to
    // depends on where he stands.
    const int32_t g = (R() & 1) ? 1 : -1;
    const int32_t unit = touchline ? 32 : 64;
    // For the touch line the sign looks reversed because e - halflength / 3 is normally negative.
    // With z 500, halflength 3000 and e 160, bb is -1 and the end is at -1 * (160 - 1000) = 840,
    // in his own half of the pitch.
    const int32_t bb = touchline ? (p->mover.pos.z > 0 ? -1 : 1) : (p->mover.pos.z > 0 ? 1 : -1);
    const int32_t e = indoor() ? 240 : touchline ? 160 : 80;
    // Either factor can be 0, and when both are, the first leg ends where it starts and is over at
    // the next check.
    const int32_t x = g * (R() & 7) * unit, z = bb * (R() & 7) * unit;
    w[1] = add(w[0], x, z);
    const SIMPOINT end = touchline ? SIMPOINT{g * (pitch.halfwidth - e), 0, bb * (e - pitch.halflength / 3)}
                                   : SIMPOINT{g * (pitch.halfwidth - e), 0, bb * (pitch.halflength - e)};
    // Legs 2 to 4 begin where leg 1 ends, so the corner sets, used from leg 3 on, come after the
    // running.
    w[2] = w[3] = w[4] = w[5] = end;
    c.leganims[0] = c.leganims[1] = c.leganims[2] = 41;
    for (int32_t k = 3; k < 6; ++k)
        c.leganims[k] = randomset(c.cornersets, 41);
}

void planzigzag(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    SIMPOINT* w = c.waypoints;
    const int32_t a = p->mover.pos.x > 0 ? -1 : 1, b = p->mover.pos.z <= 0 ? 1 : -1;
    for (int32_t k = 0; k < 4; ++k) {
        // The sideways shift is -63 to 160 times a, so the legs mostly drift inwards but sometimes
        // swing back, while z advances a steady 320 a leg.
        const int32_t x = (160 - int32_t(U() % 224u)) * a;
        w[k + 1] = add(w[k], x, 320 * b);
    }
    w[5] = w[4];
    for (int32_t k = 0; k < 6; ++k)
        c.leganims[k] = (k & 1) ? 41 : randomset(c.runsets, 41);
}

// Offsets of a team-mate around the trophy's leader.
void newoffsets(MATCHPLAYER* p)
{
    // Each axis ends up 72 to 255 away from the leader with a random sign, so nobody runs on top
    // of him. A draw of 40 becomes 72, then perhaps -72.
    int32_t x = R() & 255, z;
    if (x < 72)
        x = 72;
    if (R() & 1)
        x = -x;
    z = R() & 255;
    if (z < 72)
        z = 72;
    if (R() & 1)
        z = -z;
    oxof(p) = x;
    ozof(p) = z;
    p->stateticks = 0;
    wait2of(p) = 120 + (R() & 255);
}

MATCHPLAYER* leaderof(MATCHPLAYER* p) { return p->team->leader; }

} // namespace

// Wipes waypoint 0 too, so it has to run before the start position is stored. It keeps the
// animation lists and the gathering shape.
void CEREMONY_reset()
{
    CEREMONY& c = ceremony;
    for (int32_t k = 0; k < 5; ++k) {
        c.waypoints[k] = {};
        c.leganims[k] = 0;
    }
    c.leg = 0;
}

// Called by the goalkeeper's run and by the trophy leader. The states after a goal do not call it
// and use the lists as last filled.
void CEREMONY_pickcelebration()
{
    CEREMONY& c = ceremony;
    fill(c.runsets, RUNSETS, true);
    fill(c.cornersets, CORNERSETS, true);
    fill(c.standsets, STANDSETS, true);
    fill(c.gloomsets, GLOOMSETS, false);
    fill(c.fifthsets, FIFTHSETS, false);
}

void CEREMONY_gatherpoint(int32_t i, const SIMPOINT* q, SIMPOINT* out)
{
    if (ceremony.gatherfn == GATHER_LINE) {
        // Odd and even indices take opposite sides: 0 and 1 stand at 96 either way, 2 and 3 at
        // 288, so neighbours are 192 apart. The index must not be negative.
        const int32_t d = (i / 2) * 192 + 96;
        *out = {q->x, 0, (i & 1) ? q->z + d : q->z - d};
    } else {
        // Any shape other than the line comes here. Index 1 gives 416, 2 gives 832 and 3 wraps
        // from 1248 to 224; the first 32 indices all get different angles.
        SIMMATH_offsetpoint(q, 192, (i * 416) & 1023, out);
        out->y = 0;
    }
}

// The winners' goalkeeper's run at the end of a match.
void PLAYER_statecelebrate(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    if (p->team->players[0])
        matchstate.focus = &p->team->players[0]->mover.pos;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        if (p->stateticks <= 17)
            break;
        // The order matters: planning needs the lists, the reset would wipe a finished plan, and
        // the first leg must aim at a clamped waypoint.
        CEREMONY_pickcelebration();
        CEREMONY_reset();
        planshape(p);
        clamppath(pitch.halfwidth - 480, pitch.halflength - 480);
        startleg(p);
        break;
    case 1:
        headfor(p, c.waypoints[c.leg + 1]);
        if (distanceto(p, c.waypoints[c.leg + 1]) < 32) {
            c.leg += 1;
            if (c.leg < 5)
                startleg(p);
            else
                step(p, 2);
        }
        break;
    default:
        // Set 0 is itself a possible draw, in which case he simply draws again on the next call.
        if (current(p) == 0 && c.standsets.count)
            playrandom(p, c.standsets);
        break;
    }
}

// The scorer after a goal.
void PLAYER_stateceremony19(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    matchstate.focus = &p->mover.pos;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        if (p->stateticks < 60)
            break;
        CEREMONY_reset();
        c.waypoints[0] = {p->mover.pos.x, 0, p->mover.pos.z};
        // The plan depends on which lists have entries: with neither he makes the long run on set
        // 41, with corner sets alone a flag run, with run sets alone a long run or zigzag, and
        // with both any of the four at equal odds.
        const bool runs = c.runsets.count > 0, corners = c.cornersets.count > 0;
        if (!runs && !corners) {
            planlongrun(p);
        } else if (!runs) {
            planflagrun(p, (R() & 1) != 0);
        } else if (corners) {
            switch (R() & 3) {
            case 0:
                planflagrun(p, false);
                break;
            case 1:
                planflagrun(p, true);
                break;
            case 2:
                planzigzag(p);
                break;
            default:
                planlongrun(p);
                break;
            }
        } else if (R() & 1) {
            planlongrun(p);
        } else {
            planzigzag(p);
        }
        // The full pitch is allowed here, because the corner and touch line ends lie closer to the
        // lines than the 480 margin of the goalkeeper's run.
        clamppath(pitch.halfwidth, pitch.halflength);
        startleg(p);
        break;
    }
    case 1: {
        if (p->stateticks > 600) {
            // A path he cannot finish is given up.
            step(p, 2);
            break;
        }
        headfor(p, c.waypoints[c.leg + 1]);
        const bool reached = distanceto(p, c.waypoints[c.leg + 1]) < 32;
        // A leg also counts as done when its time is up and its animation has given way to
        // another. The ticks cover the whole path, so legs 0 to 2 can pass this way after 180, 360
        // and 540; from leg 3 on, the 600 limit comes first.
        const bool played = p->stateticks > 180 * (c.leg + 1) && current(p) != c.leganims[c.leg];
        if (!reached && !played)
            break;
        if (c.leg < 4) {
            c.leg += 1;
            startleg(p);
        } else {
            step(p, 2);
        }
        break;
    }
    default:
        c.leg = 0;
        PLAYER_resetstate(p);
        break;
    }
}

// Team-mates after a goal.
void PLAYER_stateceremony20(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    // This test runs on every call and is the way out of the state, since the last step below just
    // waits.
    if (matchstate.phase != 13 || p->slot == 0) {
        PLAYER_resetstate(p);
        return;
    }
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        waitof(p) = 75 + (R() & 63);
        step(p, 1);
        break;
    case 1: {
        if (p->stateticks < waitof(p))
            break;
        // He runs up to 960 units sideways but only 240 lengthways, then is held 240 inside the
        // lines.
        const int32_t dx = int32_t(U() % 1920u) - 960;
        const int32_t dz = int32_t(U() % 480u) - 240;
        SIMPOINT t = add(p->mover.pos, dx, dz);
        t.x = clampi(t.x, -(pitch.halfwidth - 240), pitch.halfwidth - 240);
        t.z = clampi(t.z, -(pitch.halflength - 240), pitch.halflength - 240);
        MOVE_settarget(&p->mover, &t);
        ANIM_play(&p->anim, ANI::run, 0);
        step(p, 2);
        break;
    }
    case 2:
        headfor(p, p->mover.target);
        if (distanceto(p, p->mover.target) >= 96)
            break;
        waitof(p) = 60;
        // With both lists empty nothing is played, yet the steps still move on.
        if (c.standsets.count)
            playrandom(p, c.standsets);
        else
            playrandom(p, c.cornersets);
        step(p, 3);
        break;
    case 3:
        if (p->stateticks >= waitof(p))
            step(p, 4);
        break;
    default:
        break;
    }
}

// The other side after a goal.
void PLAYER_stateceremony48(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    MOVER& m = p->mover;
    // During a shoot-out nobody on this side reacts; the player only drops his target and gets up.
    if (matchclock.periodkind == PERIOD_SHOOTOUT) {
        MOVE_resettarget(&m);
        KEEPER_getupanim(p);
        return;
    }
    if (p->slot == 0) {
        MOVE_resettarget(&m);
        // A player in slot 0 reacts once: any step above 0 means his animation has been chosen.
        if (p->statearg > 0)
            return;
        const int32_t set = current(p);
        if ((set == 108 || (set >= 111 && set <= 114)) && ANIM_isbound(133)) {
            ANIM_play(&p->anim, 133, 0);
            step(p, 1);
            return;
        }
        // He is still busy with another set. Leaving without a step makes the same test run again
        // on the next call.
        if (set > 18)
            return;
        if (ANIM_isbound(132))
            ANIM_play(&p->anim, 132, 0);
        else
            playrandom(p, c.gloomsets);
        step(p, 1);
        return;
    }
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        if (c.gloomsets.count)
            waitof(p) = 60 + (R() & 127);
        else
            waitof(p) = 0;
        step(p, 1);
        break;
    case 1:
        // Checked before the wait, so a side without these sets goes straight on and step 2 alone
        // provides the pause.
        if (c.gloomsets.count == 0) {
            step(p, 2);
            break;
        }
        if (p->stateticks < waitof(p))
            break;
        playrandom(p, c.gloomsets);
        step(p, 2);
        break;
    case 2:
        if (p->stateticks < 120)
            break;
        // Speeds carry their whole part above the low 16 bits, so he jogs back at 3 or 2 units.
        m.maxspeed = (R() & 1) ? 3 << 16 : 2 << 16;
        step(p, 3);
        break;
    default: {
        SIMPOINT t;
        // The position is asked for again on every call, so he follows his place in the formation
        // if it moves.
        FORM_getposition(p, &t);
        MOVE_settarget(&m, &t);
        break;
    }
    }
}

// The winners at the end of a match, around their goalkeeper's run.
void PLAYER_stateceremony36(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        waitof(p) = 36 + (R() & 63);
        step(p, 1);
        break;
    case 1:
        if (p->stateticks < waitof(p))
            break;
        // Half of them turn to standing celebrations here. Steps 7 and 8 lead only to each other,
        // so those players never join the run.
        if (R() & 1) {
            step(p, 7);
            break;
        }
        // A personal shift of -95 to 96 on each axis loosens the formation. It is drawn once, so
        // his place stays steady while he runs to it.
        oxof(p) = 96 - int32_t(U() % 192u);
        ozof(p) = 96 - int32_t(U() % 192u);
        ANIM_play(&p->anim, (R() & 1) ? 48 : ANI::run, 0);
        step(p, 2);
        break;
    case 2: {
        if (c.gatherfn == GATHER_NONE || !p->team->players[0])
            break;
        SIMPOINT g;
        // Worked out again on each call, because the goalkeeper he gathers around is moving.
        CEREMONY_gatherpoint(p->index, &p->team->players[0]->mover.pos, &g);
        g = add(g, oxof(p), ozof(p));
        headfor(p, g);
        if (distanceto(p, g) >= 48)
            break;
        const bool runs = c.runsets.count > 0, corners = c.cornersets.count > 0;
        // With neither list filled he goes back to step 1 and repeats the wait and the draw.
        step(p, runs && corners ? ((R() & 1) ? 3 : 4) : runs ? 3 : corners ? 4 : 1);
        break;
    }
    case 3:
        playrandom(p, c.runsets);
        step(p, 6);
        break;
    case 4: {
        SIMPOINT t = p->mover.target;
        t.x = p->mover.pos.x + (p->mover.pos.x == 0 ? -144 : 144);
        MOVE_settarget(&p->mover, &t);
        waitof(p) = 60;
        step(p, 5);
        break;
    }
    case 5:
        if (p->stateticks < waitof(p))
            break;
        playrandom(p, c.cornersets);
        step(p, 6);
        break;
    case 6:
        // Set 0 or 41 means the celebration is over. As 41 is also in the run list, drawing it
        // sends him on at the next call.
        if (current(p) == 0 || current(p) == 41)
            step(p, 1);
        break;
    case 7:
        playrandom(p, c.standsets);
        step(p, 8);
        break;
    default:
        if (current(p) == 0)
            step(p, 7);
        break;
    }
}

// The losers at the end of a match walk off.
void PLAYER_stateceremony37(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    m.maxspeed = m.basespeed / 2;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        if (p->stateticks >= 240)
            step(p, 1);
        break;
    case 1: {
        // Pairs share a distance on opposite sides of z 0: index 4 gets -12 and index 5 gets 12,
        // while 0 and 1 both get 0.
        const int32_t z = (p->index / 2) * 6 * ((p->index & 1) ? 1 : -1);
        headfor(p, {pitch.halfwidth + 96, 0, z});
        // Only the gap in z is tested, so he turns for the far point as soon as he is level with
        // his place, even if he is still well inside the pitch.
        if (absval(m.totarget.dz) < 32) {
            headfor(p, {pitch.halfwidth + 1440, 0, 0});
            step(p, 2);
        }
        break;
    }
    default:
        break;
    }
}

// The leader of the trophy ceremony runs laps of honour.
void PLAYER_stateceremony39(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    MATCHTEAM& team = *p->team;
    const int32_t W = pitch.halfwidth - 480, L = pitch.halflength - 480;
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength;
    // Rounds off the corners of the lap: the closer he is to one, the further the target is pulled
    // inwards. k is added to the lap lines, which lie 480 inside the pitch; k2 is k plus 480, for
    // use from the pitch edge itself.
    auto k = [](int32_t d) { return d > 384 ? 144 : d > 192 ? 288 : d > 96 ? 432 : 576; };
    auto k2 = [](int32_t d) { return d > 384 ? 624 : d > 192 ? 768 : d > 96 ? 912 : 1056; };
    const int32_t s = p->statearg < 0 ? 0 : p->statearg;
    if (s >= 4) {
        m.maxspeed = 4 << 16;
        matchstate.focus = &m.pos;
    }
    // Measured to the target left by an earlier call, before the switch can set a new one.
    const int32_t dist = SIMMATH_octdistance(m.target.x - m.pos.x, m.target.z - m.pos.z);
    switch (s) {
    case 0:
        CEREMONY_pickcelebration();
        matchstate.flags &= ~MS::fastmove;
        headfor(p, {-hw, 0, 0});
        // The flag is cleared until he arrives. Team-mates in PLAYER_stateceremony38 hold back
        // until step 1 sets it again.
        team.tactflags &= ~(TF_CEREMONY | (1 << 1) | (1 << 2));
        step(p, 1);
        break;
    case 1:
        if (dist <= 32) {
            ANIM_play(&p->anim, 49, 0);
            team.tactflags |= TF_CEREMONY;
            headfor(p, {-W, 0, 0});
            step(p, 2);
        }
        break;
    case 2:
        if (dist < 32)
            step(p, 3);
        break;
    case 3:
        if (p->stateticks >= 120) {
            headfor(p, {-W, 0, -L});
            step(p, 4);
        }
        break;
    case 4:
        // With hl 3000 the corner line is at z -2520. At z -2200 he has 320 left, so k gives 288
        // and the target moves that far in from -W. He turns at -2472, 48 short of the line.
        if (dist < 576 && m.pos.z > 528 - hl)
            headfor(p, {-W + k(hl - absval(m.pos.z) - 480), 0, m.target.z});
        if (m.pos.z <= 528 - hl) {
            headfor(p, {W, 0, -L});
            step(p, 5);
        }
        break;
    case 5:
        // There is no distance test here, and absval treats both ends alike, so the path curves
        // out of the last corner as well as into the next.
        if (m.pos.x < hw - 528)
            headfor(p, {m.target.x, 0, -L + k(hw - absval(m.pos.x) - 480)});
        else {
            headfor(p, {W, 0, L});
            step(p, 6);
        }
        break;
    case 6:
        if (m.pos.z < hl - 528)
            headfor(p, {hw - k2(hl - absval(m.pos.z) - 480), 0, m.target.z});
        else {
            headfor(p, {-W, 0, L});
            step(p, 7);
        }
        break;
    default:
        if (m.pos.x > 528 - hw)
            headfor(p, {m.target.x, 0, hl - k2(hw - absval(m.pos.x) - 480)});
        else {
            // The lap closes by returning to step 4, so he keeps circling until something outside
            // changes his state.
            headfor(p, {-W, 0, -L});
            step(p, 4);
        }
        break;
    }
    matchhooks.event(PRESEVENT_CEREMONY);
}

// The leader's team-mates at the trophy ceremony.
void PLAYER_stateceremony38(MATCHPLAYER* p)
{
    CEREMONY& c = ceremony;
    MATCHPLAYER* l = leaderof(p);
    if (!l) {
        MOVE_resettarget(&p->mover);
        return;
    }
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        SIMPOINT lp = l->mover.pos;
        if (p->team->end == 0)
            lp.z = -lp.z;
        SIMPOINT t;
        // Indices are 64 apart on a turn of 1024, giving sixteen places around the point before
        // they repeat.
        SIMMATH_offsetpoint(&lp, 144, (p->index * 64) & 1023, &t);
        headfor(p, t);
        if (current(p) != 48)
            ANIM_play(&p->anim, 48, 0);
        if (distanceto(p, t) < 96) {
            waitof(p) = 32 + (R() & 127);
            step(p, 1);
        }
        break;
    }
    case 1:
        if (p->stateticks < waitof(p)) {
            headfor(p, p->mover.target);
            break;
        }
        waitof(p) = 32 + (R() & 127);
        // The leader has not arrived yet, so he stands by and looks again after another 32 to 158
        // ticks.
        if (!(p->team->tactflags & TF_CEREMONY)) {
            MOVE_resettarget(&p->mover);
            ANIM_play(&p->anim, ANI::walk, 0);
            p->stateticks = 0;
            break;
        }
        newoffsets(p);
        // Replaces the wait that newoffsets has just set, so it has to follow that call; the first
        // change of place comes after 240 to 495 ticks.
        wait2of(p) = 240 + (R() & 255);
        waitof(p) = 32 + (R() & 127);
        // Set directly because newoffsets has already restarted the ticks.
        p->statearg = 2;
        break;
    default:
        if (p->stateticks >= wait2of(p)) {
            newoffsets(p);
            wait2of(p) = 120 + (R() & 255);
            playrandom(p, c.runsets);
        }
        // The offset is added to the leader's present position on each call, so the group moves
        // along with his laps.
        headfor(p, add(l->mover.pos, oxof(p), ozof(p)));
        break;
    }
}

} // namespace kova
