/*
 * Carries a player from chasing a loose ball to releasing it, with one handler for each state and
 * the reach, interception and header tests they share. Once the ball is in reach the chase passes
 * to the on-ball state, which gathers it and then plays a waiting routine or command, asks the
 * computer for a decision or starts a dribble touch; the dribble returns to on-ball after its
 * touch. Handlers keep their stage in statearg, with 0 as the entry stage, and usually leave
 * through PLAYER_resetstate when play or possession is lost. A kick is requested or prepared
 * first, and the switch to the kick state follows.
 */
#include "engine/onball.h"

#include <array>
#include <cstddef>

#include "lib/gfx/trig.h"
#include "lib/sys/random.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/decide.h"
#include "engine/eventlog.h"
#include "engine/hooks.h"
#include "engine/kick.h"
#include "engine/launch.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/setpiece.h"
#include "engine/tackle.h"
#include "engine/team.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

constexpr int32_t REACH[3] = {64, 32, 16};

// 65,536 / i for the interception's steps i = 1..119: a division each step
// otherwise.
constexpr std::array<int32_t, 120> STEPRECIPROCALS = [] {
    // Entry 0 stays 0 and is not read, because the search starts at step 1. Quotients are cut to
    // whole numbers, so entry 3 is 21,845.
    std::array<int32_t, 120> t{};
    for (int32_t i = 1; i < 120; ++i)
        t[size_t(i)] = 65536 / i;
    return t;
}();
// By attribute byte 6; values above 15 read the last entry.
constexpr int32_t SCATTER[16] = {26, 160, 160, 144, 128, 112, 96, 96, 80, 80, 64, 48, 32, 32, 16, 16};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t folded(int32_t a, int32_t b) { return absval(SIMMATH_wrapangle(a - b)); }
// A player without attributes counts as 8 in whichever byte is asked for.
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }
bool inplay() { return matchstate.phase == PHASE_INPLAY; }
bool iskeeper(const MATCHPLAYER* p) { return p->slot == 0; }
bool animends(const MATCHPLAYER* p) { return (p->anim.ctrlflags & AC_ENDED) != 0; }
bool indoors() { return pitch.venue == VENUE_INDOOR; }
bool inbox(const MATCHPLAYER* p) { return MATCH_inpenaltybox(&p->mover.pos) != 0; }
// The centre line itself, z = 0, belongs to the own half of end 1 only, so a player is never in
// both halves or in neither.
bool ownhalf(const MATCHPLAYER* p) { return p->team->end == 0 ? p->mover.pos.z < 0 : p->mover.pos.z >= 0; }

MATCHPLAYER* opponentactive(const MATCHPLAYER* p)
{
    return p->team && p->team->other ? p->team->other->active : nullptr;
}

// The reverse of the ball's direction of travel, 0 to 1,023.
int32_t ballreverse() { return (intatan(ballstate.vx, ballstate.vz) + 512) & 1023; }

void settarget(MATCHPLAYER* p, const SIMPOINT& t) { MOVE_settarget(&p->mover, &t); }

// The point d behind the ball, against his heading.
SIMPOINT behindball(const MATCHPLAYER* p, int32_t d)
{
    SIMPOINT g = ballstate.pos;
    SIMMATH_backpoint(&ballstate.pos, d, p->mover.heading, &g);
    g.y = 0;
    return g;
}

void stopball()
{
    ballstate.speed = ballstate.vx = ballstate.vz = 0;
    ballstate.vel16 = {};
}

int32_t exactdistance(const SIMPOINT& a, const SIMPOINT& b)
{
    SIMVECTOR v;
    return SIMMATH_distance(&a, &b, &v);
}

// The header tests that the two chances share.
int32_t headerchance(MATCHPLAYER* p, int32_t ticks, int32_t ylo, int32_t wide, int32_t deep, bool withintoball)
{
    const MOVER& m = p->mover;
    // These tests run from cheap to costly, and the first failure ends the check. The ball must be
    // within 384 now, and its predicted point within 240 of him and between ylo and 96 high.
    if (m.toball.length > 384)
        return 0;
    SIMPOINT q;
    BALL_predictat(ticks, &q);
    if (q.y < ylo || q.y > 96)
        return 0;
    SIMVECTOR e;
    const int32_t el = SIMMATH_delta(&m.pos, &q, &e);
    if (el > 240 || (withintoball && el > m.toball.length))
        return 0;
    const SIMPOINT& at = m.pos;
    // A player already wide of the middle is refused when the ball is wider still, since he would
    // have to head it from outside him.
    if ((at.x < -wide && ballstate.pos.x < at.x) || (at.x > wide && ballstate.pos.x > at.x))
        return 0;
    // He must be within deep of the goal line he attacks; which sign of z that is depends on his
    // team's end.
    const int32_t line = pitch.halflength - deep;
    if (p->team->end == 0 ? at.z < line : at.z > -line)
        return 0;
    const int32_t a = intatan(e.dx, e.dz);
    // Angles have 1,024 units to the turn, so 256 is a quarter turn. The way to the ball must lead
    // toward the attacked goal and also lie within a quarter turn of his heading.
    const bool towardgoal = p->team->end == 0 ? (a >= -256 && a <= 256) : (a >= 256 || a <= -256);
    if (!towardgoal || folded(a, m.heading) > 256)
        return 0;
    return 1;
}

} // namespace

int32_t PLAYER_reach(const MATCHPLAYER* p)
{
    if (indoors())
        return 64;
    // Without a pad he gets the middle entry, 32; a pad class outside 0 to 2 is clamped, so the
    // table is not overrun.
    return REACH[p->pad ? clampi(p->pad->padclass, 0, 2) : 1];
}

// The opponent must be strictly nearer to the ball than p and inside p's reach, not his own. An
// equal distance is no challenge, and a missing opponent gives 0.
int32_t PLAYER_ischallenged(const MATCHPLAYER* p, const MATCHPLAYER* o)
{
    return o && o->waitticks == 0 && o->mover.toball.length < PLAYER_reach(p) &&
           o->mover.toball.length < p->mover.toball.length && MOVE_isfacingtarget(&o->mover);
}

// Finds the step at which a runner of speed a meets the ball, by asking for each step how fast he
// would have to run. The first step he can manage is not enough: the needed speed must also have
// stopped falling. A ball 100 away coming straight at him at 10 a step needs about 10 at step 5
// and about 0 near step 10, and the search stops around there.
int32_t PLAYER_interceptpoint(const SIMPOINT* p, int32_t a, const SIMPOINT* b, const SIMVECTOR* v, SIMPOINT* out)
{
    // With no speed to run at, out is left unwritten, so the caller has to supply another point
    // when the result is 0.
    if (a <= 0)
        return 0;
    int32_t vx = v->dx, vz = v->dz;
    // A length above 4,096 is read as 16.16 fixed point and the components are brought down to
    // whole units a step; a smaller one is taken as whole units already.
    if (v->length > 4096) {
        vx >>= 16;
        vz >>= 16;
    }
    const int32_t ddx = SIMMATH_wrapsub(b->x, p->x), ddz = SIMMATH_wrapsub(b->z, p->z);
    // The speed that meets the ball at step i: the ball's velocity plus the
    // gap shared over i steps, octagonal.
    auto component = [](int32_t velocity, int32_t gap, int32_t i) {
        return SIMMATH_wrapadd(velocity, fixmul(gap, STEPRECIPROCALS[size_t(i)]));
    };
    auto speed = [&](int32_t i) { return SIMMATH_octdistance(component(vx, ddx, i), component(vz, ddz, i)); };
    // Most searches find nothing: a block of steps is passed over whole when
    // no step of it can be fast enough. The reciprocals fall step by step, so
    // each component runs one way through a block and is smallest in size at
    // one of its ends (or crosses 0), and the octagonal length is at least
    // the larger component. Small enough values keep every sum exact.
    constexpr int32_t BLOCK = 8, SMALL = 1 << 24;
    auto small = [](int32_t c) { return c > -SMALL && c < SMALL; };
    const bool exact = small(vx) && small(vz) && small(ddx) && small(ddz);
    // Smallest size a component can have between two block ends: 5 and 3 give 3, -5 and -3 give 3,
    // while 5 and -3 give 0 because it may cross 0 in between.
    auto least = [](int32_t first, int32_t last) {
        if ((first > 0 && last > 0) || (first < 0 && last < 0))
            return first < 0 ? (first > last ? -first : -last) : (first < last ? first : last);
        return 0;
    };
    int32_t previous = 10000;
    int32_t step = 0;
    for (int32_t i0 = 1; i0 <= 119 && step == 0; i0 += BLOCK) {
        const int32_t i1 = i0 + BLOCK - 1 < 119 ? i0 + BLOCK - 1 : 119;
        if (exact) {
            const int32_t lx = least(component(vx, ddx, i0), component(vx, ddx, i1));
            const int32_t lz = least(component(vz, ddz, i0), component(vz, ddz, i1));
            if ((lx > lz ? lx : lz) > a) {
                // The next block's first step is compared with this one, so the last speed of a
                // skipped block is still needed.
                previous = speed(i1);
                continue;
            }
        }
        for (int32_t i = i0; i <= i1; ++i) {
            const int32_t r = speed(i);
            if (r <= a && r >= previous) {
                step = i;
                break;
            }
            previous = r;
        }
    }
    // Where the ball is at that step, or after the last.
    const int32_t steps = step ? step : 119;
    *out = {SIMMATH_wrapadd(b->x, SIMMATH_wrapmul(steps, vx)), 0, SIMMATH_wrapadd(b->z, SIMMATH_wrapmul(steps, vz))};
    // On 0 after a full search, out holds the ball's place after 119 steps, not a meeting point.
    return step ? 1 : 0;
}

int32_t PLAYER_shouldsprint(const MATCHPLAYER* p)
{
    const MATCHPLAYER* o = opponentactive(p);
    if (!o)
        return 0;
    const MOVER& m = p->mover;
    // Positive when he is nearer to the ball than the opponent: 200 against 500 gives 300.
    const int32_t d = o->mover.toball.length - m.toball.length;
    if (o->mover.velocity.length > m.velocity.length)
        return 1;
    if (absval(d) < 192 || p->line == 2 || p->slot == 1)
        return 1;
    // True when the opponent is the nearer one. In his own half he then sprints, and also while
    // his lead is under 480; in the attacking third the lead must be under 256.
    const bool near = d < 0;
    if (ownhalf(p))
        return inbox(p) ? 1 : (near || (d > 0 && d < 480)) ? 1 : 0;
    const int32_t third = pitch.thirdline[1];
    if (p->team->end == 0 ? m.pos.z >= third : m.pos.z < -third)
        return (near || (d > 0 && d < 256)) ? 1 : 0;
    return inbox(p) ? 1 : 0;
}

int32_t PLAYER_candivingheader(MATCHPLAYER* p)
{
    if (!p || !p->team || !inplay() || ballstate.lasttoucher == p)
        return 0;
    if (!(p->flags & PF::readsinput) || (matchstate.flags & MS::keeperball))
        return 0;
    // Looks 4 ticks ahead for a ball 48 to 96 high that will be no farther from him than it is
    // now.
    return headerchance(p, 4, 48, 480, 864, true);
}

int32_t PLAYER_canjumpheader(MATCHPLAYER* p)
{
    if (!p || !p->team || !inplay() || ballstate.lasttoucher == p)
        return 0;
    // The ball must have flown for 20 ticks. The look ahead is then 18 ticks, with a lower floor
    // of 32 and a wider and deeper area than for the dive.
    if (ballstate.flighttime < 20)
        return 0;
    return headerchance(p, 18, 32, 528, 1152, false);
}

// Plays the next leg of the team's set-piece routine, steps 1 and 2 only. It requests the kick but
// leaves the state alone, so on a result of 1 the caller must switch to the kick state.
int32_t PLAYER_playroutine(MATCHPLAYER* p)
{
    MATCHTEAM* t = p->team;
    const int32_t s = t->routinestep;
    if (s != 1 && s != 2)
        return 0;
    const SIMPOINT& P = setpieceaim.arcpoints[s];
    SIMVECTOR e;
    const int32_t length = SIMMATH_delta(&p->mover.pos, &P, &e);
    // A point on or past the attacked goal line is played as a shot, otherwise as a pass. At a
    // distance of 800 the shot gets a lift of 100 and the pass 50.
    const bool beyond = t->end == 0 ? P.z >= pitch.halflength : P.z <= -pitch.halflength;
    if (beyond)
        PLAYER_requestkick(p, &e, length >> 3, 3, ANI::shot, 0);
    else
        PLAYER_requestkick(p, &e, length >> 4, 2, ANI::pass, 0);
    // Step 1 leads to step 2 and step 2 ends the routine. The other team's routine is dropped as
    // soon as this one is played.
    t->routinestep = s == 1 ? 2 : 0;
    if (t->other)
        t->other->routinestep = 0;
    return 1;
}

// Plays the order left by a teammate with a pad. Like the routine it returns 1 for the caller to
// switch state, and 0 when there is no caller, pad or order.
int32_t PLAYER_playcommand(MATCHPLAYER* p)
{
    MATCHTEAM* t = p->team;
    const MATCHPLAYER* c = t->caller;
    const int32_t m = t->command;
    if (!c || !c->pad || m == 0)
        return 0;
    if (m == 1 || m == 3) {
        SIMPOINT aim = c->mover.pos;
        // The aim leads the caller by 32 ticks of his movement: at 2.0 a tick in 16.16 it lies 64
        // ahead of him.
        aim.x = SIMMATH_wrapadd(aim.x, fixmul(c->mover.velocity.dx, 32));
        aim.z = SIMMATH_wrapadd(aim.z, fixmul(c->mover.velocity.dz, 32));
        SIMVECTOR e;
        const int32_t length = SIMMATH_delta(&p->mover.pos, &aim, &e);
        if (m == 1)
            PLAYER_requestkick(p, &e, length >> 4, 2, ANI::pass, 0);
        else
            PLAYER_requestkick(p, &e, length >> 2, 1, ANI::pass, 0);
    } else if (m == 2) {
        PLAYER_preparekick(p, KICK_SHOT, nullptr, nullptr);
    }
    // The order is used up here, otherwise the next player on the ball would play it again.
    t->caller = nullptr;
    t->command = 0;
    return 1;
}

// Going for the ball.
void PLAYER_stategoforball(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    if (p->waitticks != 0 || matchclock.periodkind == PERIOD_SHOOTOUT) {
        PLAYER_resetstate(p);
        return;
    }
    MATCHPLAYER* o = opponentactive(p);
    MOVE_setspeedlimit(p);
    const BALLSTATE& b = ballstate;
    MATCHTEAM* t = p->team;
    SIMPOINT target = m.target;
    // A human steers himself until the ball is within 96; from there the automatic target takes
    // over for him too.
    if (!p->pad || m.toball.length < 96) {
        // The highest point of the flight picks the target: above 224 he goes to the high point,
        // above 112 to the low point, and for a lower ball that still moves to a meeting point.
        if (b.apex > 224) {
            target = b.highpoint;
        } else if (b.apex > 112) {
            target = b.lowpoint;
        } else if (b.speed > 2) {
            // The mean of his present and top speed in whole units, less 1 as a margin: 4.0 and
            // 6.0 give 4. If that is 0 or less the search fails and he heads for the landing
            // point.
            const int32_t budget = ((m.velocity.length + m.maxspeed) / 2 >> 16) - 1;
            const SIMVECTOR v = {b.speed, b.vx, b.vz};
            if (!PLAYER_interceptpoint(&m.pos, budget, &b.pos, &v, &target))
                target = b.landing;
            // Shifts the target 16 toward his own goal, so that he arrives on the goal side of the
            // ball.
            target.z += t->end == 0 ? -16 : 16;
        } else {
            target = b.landing;
        }
        if (indoors() && b.wallbounce) {
            // The error off a wall is drawn once and kept under the flag; a new draw each tick
            // would make his target jump about. An entry of 160 gives a distance of 80 to 239 in a
            // random direction.
            if (!(p->flags & PF::scattered)) {
                const int32_t s = SCATTER[clampi(attr(p, 6), 0, 15)];
                const int32_t a = SIMMATH_random() & 1023;
                const int32_t l = int32_t(uint32_t(SIMMATH_random()) % uint32_t(s)) + s / 2;
                p->scatter = {0, 0, 0};
                SIMMATH_polar(l, a, &p->scatter);
                p->flags |= PF::scattered;
            }
            target.x += p->scatter.x;
            target.z += p->scatter.z;
        }
        target.y = 0;
        PLAYER_clamptopitch(&target);
        settarget(p, target);
    } else {
        MOVE_joysticksteer(&m, p->pad);
        target = m.target;
        PLAYER_clamptopitch(&target);
        m.target = target;
    }
    if (PLAYER_shouldsprint(p))
        MOVE_startsprint(p);

    // Hand-over of human control.
    const bool handover = t->routinestep == 0 && m.toball.length < 96 && !t->caller && !iskeeper(p);
    if (!p->pad) {
        if (TEAM_haslowassistpad(p)) {
            if (handover)
                PLAYER_takepad(p);
        } else {
            // Tested before the hand-over below, so a player who can dive for the ball does so and
            // the pad is not moved to him on this tick.
            if (PLAYER_candivingheader(p)) {
                PLAYER_setstate(p, PS::divingheader, 0, 1);
                return;
            }
            if (handover && t->humans && t->firsttimer != p)
                PLAYER_takepad(p);
        }
    } else if (p->pad->released) {
        // A button let go during the chase is saved here, and the reception further down restores
        // it.
        PAD_savestate(p->pad);
    }

    // With a non-zero statearg he only chases; the jump and the reception below are left out.
    if (p->statearg != 0)
        return;
    if (matchstate.owner || !inplay()) {
        PLAYER_resetstate(p);
        return;
    }
    // A moving ball that is getting farther away can't be taken, even inside his reach.
    if (b.speed > 2 && m.toball.length > m.lastballdist)
        return;
    if (m.toball.length > 32 && !MOVE_isfacingtarget(&m))
        return;
    // A ball this high is one to jump for, but only without a pad or a low-assist pad on his side;
    // the others run to where it lands. The jump also needs an opponent, and either fewer than 192
    // between the two or a place in the attacking third.
    if (m.toball.length < 576 && b.pos.y > 224) {
        if (p->pad || TEAM_haslowassistpad(p)) {
            settarget(p, b.landing);
        } else if (o) {
            const int32_t cd = t->crossdistance[clampi(p->index, 0, 10)][clampi(o->index, 0, 10)];
            const int32_t third = pitch.thirdline[1];
            const bool attackthird = t->end == 0 ? m.pos.z >= third : m.pos.z < -third;
            if ((cd < 192 || attackthird) && absval((m.heading & 1023) - ballreverse()) <= 170) {
                PLAYER_setstate(p, PS::jump, 0, 1);
                return;
            }
        }
    }
    // Taking the ball needs it within his reach and below 112; until then he stays in this state.
    if (m.toball.length > PLAYER_reach(p) || b.pos.y >= 112)
        return;
    if (p->pad)
        PAD_restorestate(p->pad);
    COMM_onreceive(p);
    PLAYER_setstate(p, PS::onball, 0, 1);
    matchstate.effectpos = ballstate.pos;
    // The touch sound needs more than 60 ticks since the last one, so quick successive touches
    // don't repeat it.
    if (int32_t(matchclock.ticks) - matchstate.touchsoundtick > 60) {
        matchstate.touchsoundtick = int32_t(matchclock.ticks);
        matchhooks.effect(SFX_TOUCH);
    }
}

// On the ball.
void PLAYER_stateonball(MATCHPLAYER* p)
{
    if (!inplay() || matchstate.owner != p) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    MATCHPLAYER* o = opponentactive(p);
    const BALLSTATE& b = ballstate;
    // A dribbler above 2.0 a tick stays 16 behind the ball instead of 48, so that he need not drop
    // back while running.
    const bool running = dribble.dribbler == p && m.velocity.length > (2 << 16);
    const SIMPOINT gather = behindball(p, running ? 16 : 48);
    const bool gathered = exactdistance(gather, m.pos) <= 16;
    // The gathering stage: it lasts until the ball has stopped moving away from him, and a
    // challenge or a gap above 192 ends it.
    if (p->statearg == 0) {
        if (!gathered)
            settarget(p, gather);
        else
            MOVE_resettarget(&m);
        if (PLAYER_ischallenged(p, o) || m.toball.length > 192) {
            PLAYER_resetstate(p);
            return;
        }
        if (m.toball.length > m.lastballdist)
            return;
        if (absval(b.landing.x) > pitch.halfwidth + b.radius ||
            (!indoors() && b.outofplay == 0 && absval(b.landing.z) > pitch.halflength + b.radius))
            COMM_saycue(CUE::kickout, p);
        // A ball at chest height, 81 to 111, doesn't count as gathered: he knocks it on if he
        // faces it squarely, and otherwise waits for it to drop.
        if (b.pos.y > 80 && b.pos.y < 112 && m.toball.length < PLAYER_reach(p)) {
            if (MOVE_isfacingtarget(&m) && absval((m.heading & 1023) - ballreverse()) < 128)
                PLAYER_setstate(p, PS::knockon, 0, 1);
            return;
        }
        p->statearg = 1;
        p->stateticks = 0;
    }
    // Nothing is decided before the running animation has ended, so a kick or a touch doesn't cut
    // it short.
    if (!animends(p))
        return;
    // The order is the priority: a routine comes before a teammate's order, and both come before
    // the computer's or the human's own choice. The second is not tried once the first has played.
    if (PLAYER_playroutine(p) || PLAYER_playcommand(p)) {
        PLAYER_setstate(p, PS::kick, 0, 1);
        return;
    }
    // The team's firsttimer is decided for by the computer even when he has a pad.
    if (p->team->firsttimer == p || !p->pad) {
        AI_decideonball(p);
        return;
    }
    MOVE_joysticksteer(&m, p->pad);
    // The push must be stored before the state change below, because the dribble handler runs
    // inside that call and reads it.
    dribble.pushx = m.steerx;
    dribble.pushz = m.steerz;
    dribble.push = SIMMATH_octdistance(m.steerx, m.steerz);
    PLAYER_setstate(p, PS::dribble, 0, 1);
    // That run has aimed him at the ball itself; without a push he goes back to the point behind
    // it. The state is tested again because the handler may already have left the dribble.
    if (dribble.push == 0 && p->state == PS::dribble) {
        if (!gathered)
            settarget(p, gather);
        else
            MOVE_resettarget(&m);
    }
}

// Dribbling: one touch of the ball.
void PLAYER_statedribble(MATCHPLAYER* p)
{
    const BALLSTATE& b = ballstate;
    if (!inplay() || matchstate.owner != p || b.pos.y > 32) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    // Only a new dribbler stops the ball and clears the receiver; repeating this on each touch
    // would kill the ball's movement.
    if (dribble.dribbler != p) {
        PLAYER_clearreceiver();
        dribble.dribbler = p;
        stopball();
    }
    if (p->waitticks != 0)
        return;
    dribble.pushangle = intatan(dribble.pushx, dribble.pushz);
    settarget(p, b.pos);
    if (PLAYER_ischallenged(p, opponentactive(p))) {
        PLAYER_resetstate(p);
        return;
    }
    if (p->statearg == 0) {
        // The touch waits until the ball is within 64 and not moving away, and his feet are on the
        // ground.
        if (m.toball.length > 64 || m.toball.length > m.lastballdist || m.pos.y != 0)
            return;
        if (dribble.push == 0) {
            settarget(p, behindball(p, 48));
            // Not run now: state 40 would hand a human straight back here
            // in the same step, without end.
            if (b.speed == 0) {
                PLAYER_setstate(p, PS::onball, 0, 0);
                return;
            }
            dribble.pushangle = m.heading;
        }
        // The soft touch goes to everybody indoors, and outdoors to players without a pad in
        // weather 0. A push of 16 then adds 0.5 to his speed instead of 1.0, in 16.16.
        const bool soft = (matchsetup.weather == 0 && !p->pad) || indoors();
        // Summed in 64 bits so that a large push can't overflow before the cap of 15.0 is applied.
        int64_t strength = int64_t(m.velocity.length) + int64_t(dribble.push) * (soft ? 2048 : 4096);
        if (strength > (15 << 16))
            strength = 15 << 16;
        if (dribble.push != 0)
            BALL_deflect(p, dribble.pushangle, int32_t(strength));
        p->statearg += 1;
        return;
    }
    // One touch for each visit: the run after it returns to on-ball, which chooses again.
    if (p->statearg == 1)
        PLAYER_setstate(p, PS::onball, 0, 0);
}

// Knocking the ball on with the chest.
void PLAYER_stateknockon(MATCHPLAYER* p)
{
    if (!inplay() || matchstate.owner != p) {
        PLAYER_resetstate(p);
        return;
    }
    if (p->statearg == 0) {
        // The second animation is chosen three times in four if it is bound. The number is drawn
        // before the binding is checked, so the count of draws doesn't depend on the animations
        // present.
        const int32_t set = ((SIMMATH_random() & 3) != 0 && ANIM_isbound(ANI::knockon2)) ? ANI::knockon2 : ANI::knockon;
        ANIM_play(&p->anim, set, 0);
        MATCH_playeffect(SFX_KNOCKON, &ballstate.pos);
        SIMVECTOR v;
        // The kick's length comes from attribute byte 7 plus 4, so it is 12 for a player without
        // attributes.
        SIMMATH_polarvector(attr(p, 7) + 4, p->mover.heading, &v);
        const KICKVECTOR k = {v.length, v.dx, v.dz, 0};
        BALL_kick(p, &k, 0, 0, 2);
        p->statearg = 1;
        return;
    }
    if (animends(p)) {
        COMM_saycue(CUE::knockon, p);
        PLAYER_setstate(p, PS::onball, 0, 0);
    }
}

// Jumping for a high ball.
void PLAYER_statejump(MATCHPLAYER* p)
{
    if (!inplay() || iskeeper(p) || PLAYER_isinjured(p)) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    const BALLSTATE& b = ballstate;
    // Stage 0 waits under the high point, 1 lets the jump animation run, 2 tries the ball once and
    // 3 waits for him to stand again.
    if (p->statearg == 0) {
        settarget(p, b.highpoint);
        if (matchstate.owner || m.toball.length > m.lastballdist || !MOVE_isfacingtarget(&m) || m.pos.y != 0) {
            PLAYER_resetstate(p);
            return;
        }
        if (PLAYER_canjumpheader(p)) {
            PLAYER_setstate(p, PS::divingheader, 0, 1);
            return;
        }
        // He leaves the ground 22 ticks before the ball's highest tick: for a high point at tick
        // 60 he jumps at 38.
        if (b.flighttime < b.hightick - 22)
            return;
        ANIM_play(&p->anim, ANI::jump, 0);
        p->statearg = 1;
        return;
    }
    const bool lost = matchstate.owner || !inplay();
    if (p->statearg == 1) {
        // Once somebody else has the ball he finishes the animation before he is reset, so he
        // isn't cut off in the air.
        if (lost) {
            if (ANIM_current(&p->anim) == ANI::stand)
                PLAYER_resetstate(p);
            return;
        }
        if (ANIM_current(&p->anim) == ANI::jump)
            return;
        p->statearg = 2;
    }
    if (p->statearg == 2) {
        if (lost) {
            if (ANIM_current(&p->anim) == ANI::stand)
                PLAYER_resetstate(p);
            return;
        }
        // The ball must be above 112, less than 240 above his own height and within 192. A miss
        // goes to stage 3 with no second try.
        if (b.pos.y > 112 && b.pos.y < m.pos.y + 240 && m.toball.length < 192) {
            PLAYER_takepossession(p);
            if (!p->pad) {
                AI_decideheader(p);
            } else {
                // A human's header is played as a pass released after a hold of 60, so that the
                // ordinary charge and kick code can work out its direction.
                p->pad->released = KICK_PASS;
                p->pad->hold = 60;
                SIMVECTOR v;
                PLAYER_chargevector(p, &v);
                PLAYER_preparekick(p, KICK_PASS, &v, p->pad);
                PLAYER_setstate(p, PS::kick, 0, 1);
            }
            return;
        }
        p->statearg = 3;
        return;
    }
    if (ANIM_current(&p->anim) == ANI::stand)
        PLAYER_resetstate(p);
}

// The diving header.
void PLAYER_statedivingheader(MATCHPLAYER* p)
{
    if (!inplay()) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    BALLSTATE& b = ballstate;
    if (p->statearg == 0) {
        if (iskeeper(p)) {
            PLAYER_resetstate(p);
            return;
        }
        SIMPOINT q;
        // He turns to where the ball will be in 18 ticks, not to where it is now, since the run-up
        // and dive take time.
        BALL_predictat(18, &q);
        settarget(p, q);
        MOVE_setfacing(&m, q.x - m.pos.x, q.z - m.pos.z);
        p->statearg = 1;
        return;
    }
    if (p->statearg == 1) {
        settarget(p, b.lowpoint);
        MOVE_startsprint(p);
        // The sprint lasts until tick 12 of the state; only then does the dive begin.
        if (p->stateticks < 12)
            return;
        const int32_t set = ((SIMMATH_random() & 1) && ANIM_isbound(ANI::divingheader2)) ? ANI::divingheader2
                                                                                         : ANI::divingheader;
        ANIM_play(&p->anim, set, 0);
        p->statearg = 2;
    }
    if (p->statearg == 2) {
        // Moved on before the test, so he gets a single try, in the same tick as the dive starts.
        // After a miss he only plays out the animation.
        p->statearg = 3;
        if (b.lasttoucher != p && b.pos.y > 32 && b.pos.y < 112 && m.toball.length < 96) {
            PLAYER_takepossession(p);
            SIMPOINT at = b.pos;
            // Puts the ball 64 in front of him at its present height, so the header starts from
            // his head rather than from wherever it was within 96.
            SIMMATH_offsetpoint(&m.pos, 64, m.heading, &at);
            at.y = b.pos.y;
            BALL_setpos(&at, 0);
            SIMPOINT aim;
            const PADSLOT* pad = p->pad;
            // A held direction sets the side, at 128 for each step; otherwise x is random from
            // -127 to 128. The depth is 480 ahead of him toward the attacked goal.
            aim.x = (pad && (pad->stepx || pad->stepz)) ? pad->stepx * 128 : 128 - (SIMMATH_random() & 255);
            aim.z = m.pos.z + (p->team->end == 0 ? 480 : -480);
            const int32_t toaim = intatan(aim.x - b.pos.x, aim.z - b.pos.z);
            // The header turns at most a quarter turn from his heading: heading 100 and aim 500
            // differ by 400, which is cut to 256, giving 356.
            const int32_t direction = clampi(SIMMATH_wrapangle(toaim - m.heading), -256, 256) + m.heading;
            const int32_t pace = ((m.velocity.length * 2) + 0x8000) >> 16;
            int32_t length = (pace + b.speed < 30 ? pace + b.speed : 30);
            // Contact is best at height 48, where the factor is 96, and it loses 1 for each unit
            // above or below. With 14 from pace and ball speed and an attribute of 8, that is 14 *
            // 96 + 512 = 1,856, just under the cap.
            const int32_t lift = 96 - absval(48 - b.pos.y);
            length = length * (lift > 10 ? lift : 10) + attr(p, 9) * 64;
            if (length > 1920)
                length = 1920;
            COMM_saycue(COMM_takeplayerevent(1, p, 18) ? CUE::divingheaderfromcross : CUE::divingheader, p);
            COMM_logplayerevent(p, PLAYEREVENT_DIVINGHEADER, nullptr);
            matchhooks.crowd(0);
            if (random() & 0x100)
                COMM_saycue(CUE::divingheaderextra, p);
            SIMVECTOR v;
            SIMMATH_polarvector(length, direction, &v);
            PLAYER_requestkick(p, &v, b.pos.y + (SIMMATH_random() & 63), 15, -1, 0);
            PLAYER_setstate(p, PS::kick, 0, 1);
        }
        return;
    }
    if (animends(p))
        PLAYER_resetstate(p);
}

// The flick.
void PLAYER_stateflick(MATCHPLAYER* p)
{
    if (!inplay() || matchstate.owner != p) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    settarget(p, ballstate.pos);
    if (p->statearg != 0)
        return;
    if (m.toball.length > 64) {
        // Gives up when he hasn't come within 64 of the ball after 60 ticks.
        if (p->stateticks > 60)
            PLAYER_resetstate(p);
        return;
    }
    stopball();
    // One draw picks both the side and the animation, so the two agree. The ball goes 160 at a
    // right angle to his heading.
    const int32_t r = SIMMATH_random();
    SIMVECTOR v;
    SIMMATH_polarvector(160, (r & 1) ? m.heading + 256 : m.heading - 256, &v);
    PLAYER_requestkick(p, &v, 32, 13, (r & 1) ? ANI::flickright : ANI::flickleft, 0);
    PLAYER_setstate(p, PS::kick, 0, 1);
}

// Charging a shot.
void PLAYER_statechargeshot(MATCHPLAYER* p)
{
    PADSLOT* pad = p->pad;
    if (matchstate.owner != p || !pad || ballstate.pos.y > 48) {
        // The claim made at stage 0 must be given back on every way out of this state, so each
        // exit below releases it too.
        PAD_claim(-1);
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    if (p->statearg == 0) {
        PAD_claim(pad->id);
        p->statearg = 1;
        return;
    }
    // While he charges, the ball is pushed along at his own speed and heading, and his target
    // follows it.
    BALL_deflect(p, m.heading, m.velocity.length);
    m.target.x = ballstate.pos.x;
    m.target.z = ballstate.pos.z;
    if (PLAYER_ischallenged(p, opponentactive(p)) || m.toball.length > 192) {
        PAD_claim(-1);
        PLAYER_resetstate(p);
        return;
    }
    // The charge goes on until the shot button is released or the hold passes 40, which shoots by
    // itself. Another press before that cancels it.
    if (pad->hold <= 40 && pad->released != KICK_SHOT) {
        if (pad->pressed == 0)
            return;
        PAD_claim(-1);
        PLAYER_resetstate(p);
        return;
    }
    PAD_claim(-1);
    // From his own half outdoors the stick is ignored and the aim gets zone -2; elsewhere the
    // stick's direction is the zone.
    const int32_t zone = (ownhalf(p) && !indoors()) ? -2 : pad->dir;
    SIMVECTOR v;
    int32_t lift = 0;
    PLAYER_aimshot(p, &v, &lift, zone);
    PLAYER_requestkick(p, &v, lift, 3, ANI::shot, 0);
    kickrequest.power = pad->hold < 40 ? pad->hold : 40;
    PLAYER_setstate(p, PS::kick, 0, 0);
}

// Charging a pass (analogue pads only).
void PLAYER_statechargepass(MATCHPLAYER* p)
{
    PADSLOT* pad = p->pad;
    if (matchstate.owner != p || !pad) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    if (p->statearg == 0) {
        // A press left over from before would otherwise cancel the charge at the last test of this
        // handler.
        pad->pressed = 0;
        p->statearg = 1;
        return;
    }
    BALL_deflect(p, m.heading, m.velocity.length);
    m.target.x = ballstate.pos.x;
    m.target.z = ballstate.pos.z;
    if (PLAYER_ischallenged(p, opponentactive(p)) || m.toball.length > 192) {
        PLAYER_resetstate(p);
        return;
    }
    // The release is looked at before a new press, so a pass let go in the same tick as another
    // button goes down is still played.
    if (pad->released == KICK_LOFT || pad->released == KICK_PASS) {
        SIMVECTOR v;
        PLAYER_chargevector(p, &v);
        PLAYER_preparekick(p, pad->released, &v, pad);
        PLAYER_setstate(p, PS::kick, 0, 0);
        return;
    }
    if (pad->pressed != 0)
        PLAYER_resetstate(p);
}

} // namespace kova
