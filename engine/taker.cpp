/*
 * Takes players through restarts, from the walk to the ball to the kick, and through the walk-out,
 * the wall and a substitution. Except for the substituted-off state, the state functions are step
 * machines on p->statearg: a call does the present step's work and stores the next step. A taker
 * walks to a target, counts as arrived within 32 units and is held while the walk-in flag is set.
 * For throw-ins, corners and free kicks, SETPIECE_start and SETPIECE_update leave a decision in
 * matchstate.spresult, which selects the kick vector. That vector goes into the shared kick
 * request before the player enters PS::kick.
 */
#include "engine/taker.h"

#include "lib/gfx/trig.h"
#include "lib/sys/random.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/control.h"
#include "engine/decide.h"
#include "engine/eventlog.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/kick.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/onball.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/setpiece.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

// Penalty spread by attribute byte 11, values 0-15.
constexpr int32_t SPREAD[16] = {5000, 0, 3, 3, 3, 5, 5, 5, 7, 7, 9, 12, 15, 20, 22, 24};
constexpr int32_t THROWMAX[3] = {1280, 1120, 800};
// A human's kick-off goes at the release of any of the three buttons every
// controller has (the main button, the pass and the shot: A or Enter, S and
// D at the keyboard). The kick-off is one fixed pass whatever the button;
// waiting for the pass button alone held the match for good when a player
// pressed the main button, as the controls tell him to.
constexpr int32_t KICKOFFBUTTONS = 0x10 | 0x20 | 0x40;

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
// Zero counts as positive, so an offset multiplied by this cannot vanish.
int32_t sgn(int32_t v) { return v < 0 ? -1 : 1; }
bool iskeeper(const MATCHPLAYER* p) { return p->slot == 0; }
bool walkin() { return (matchstate.flags & MS::walkin) != 0; }
// +1 when his team attacks +z.
int32_t forward(const MATCHPLAYER* p) { return p->team->end == 0 ? 1 : -1; }

// Octagonal distance over the ground still to go; height is ignored.
int32_t totarget(const MATCHPLAYER* p)
{
    const MOVER& m = p->mover;
    return SIMMATH_octdistance(m.target.x - m.pos.x, m.target.z - m.pos.z);
}

void target(MATCHPLAYER* p, int32_t x, int32_t z)
{
    const SIMPOINT t = {x, 0, z};
    MOVE_settarget(&p->mover, &t);
}

// Changes the step and restarts stateticks, so the next step's waits count from this moment. Code
// that assigns statearg directly leaves the count running, and its waits then include the earlier
// steps.
void step(MATCHPLAYER* p, int32_t s)
{
    p->statearg = s;
    p->stateticks = 0;
}

// A taker's state is valid during its own restart phase and just after play goes on. In other
// phases the throw-in, set-piece and penalty states give up.
bool takerphase() { return matchstate.phase == PHASE_INPLAY || matchstate.phase == matchstate.restart; }

void vectorto(const MATCHPLAYER* p, const SIMPOINT& at, SIMVECTOR* v) { SIMMATH_delta(&p->mover.pos, &at, v); }

void alongheading(const MATCHPLAYER* p, int32_t length, SIMVECTOR* v)
{
    SIMMATH_polarvector(length, p->mover.heading, v);
}

// A throw reaches at least this far past the touch line. One that comes down
// beyond the line is retaken by the same side: a taker turned to face out, or
// a quick throw tapped short along the line, was retaken again and again
// while his player kept pressing.
constexpr int32_t THROWINSIDE = 64;

// Keeps dz and replaces dx when the throw would not come down far enough inside. With the ball 10
// beyond the line, need is 10 + 64 = 74: a dx of 50 inwards becomes 74, one of 90 stays.
// SIMMATH_delta rebuilds the whole vector, because the caller reads its length afterwards.
void intothepitch(SIMVECTOR* v)
{
    const int32_t x = ballstate.pos.x;
    const int32_t in = x < 0 ? 1 : -1;
    const int32_t need = absval(x) - pitch.halfwidth + THROWINSIDE;
    if (v->dx * in >= need)
        return;
    const SIMPOINT from = {0, 0, 0}, to = {in * need, 0, v->dz};
    SIMMATH_delta(&from, &to, v);
}

// Only starts the kick state. The request itself has to be made first, by PLAYER_requestkick,
// PLAYER_preparekick or a routine.
void kicknow(MATCHPLAYER* p) { PLAYER_setstate(p, PS::kick, 0, 1); }

// A computer's quick move away from the ball at the kick-off.
void standoff(MATCHPLAYER* q)
{
    // Null is accepted because a search for the nearest player may find nobody. Players under a
    // pad keep their freedom to move.
    if (q && !q->pad) {
        q->waitticks = 120;
        PLAYER_setstate(q, PS::hold, 0, 1);
    }
}

} // namespace

MATCHPLAYER* PLAYER_nextoutfield(MATCHPLAYER* p)
{
    MATCHTEAM* t = p->team;
    const int32_t n = t->count < 1 ? 1 : t->count > 11 ? 11 : t->count;
    // Starts at the next index and ends at k == n, which is the player himself, so a lone outfield
    // player gets himself back. With 5 players and index 4, the first one tried is index 0.
    for (int32_t k = 1; k <= n; ++k) {
        MATCHPLAYER* q = t->players[(p->index + k) % n];
        if (q && q->slot != 0)
            return q;
    }
    return t->players[0];
}

// Gives 20 plus a random part below the spread: byte 15 has spread 24 and yields 20 to 43. A
// player without attributes counts as value 8, spread 7, and yields 20 to 26.
int32_t TAKER_penaltypower(const MATCHPLAYER* p)
{
    int32_t b = p->attrs ? p->attrs[11] : 8;
    // The table has 16 entries and a 0 at value 1: neither may divide.
    if (b > 15)
        b = 15;
    const int32_t spread = SPREAD[b];
    // Unsigned, so that the remainder cannot be negative and the power cannot fall below 20.
    const uint32_t r = uint32_t(SIMMATH_random());
    return spread == 0 ? 20 : 20 + int32_t(r % uint32_t(spread));
}

int32_t TAKER_clampthrow(int32_t length, int32_t skill)
{
    // A skill outside 0 to 2 uses the last entry, the shortest maximum, instead of reading past
    // the table: length 2000 at skill 7 gives 800.
    const int32_t max = THROWMAX[skill < 0 || skill > 2 ? 2 : skill];
    return length < 80 ? 80 : length > max ? max : length;
}

const MATCHPLAYER* TAKER_kickoffwaiting()
{
    // Depends on step 3 of PLAYER_statekickoff being the wait for the button. If the steps there
    // are renumbered, the test below must follow.
    if (matchstate.phase != PHASE_RESET)
        return nullptr;
    for (const MATCHPLAYER& p : matchplayers)
        if (p.state == PS::kickoff && p.statearg == 3 && p.pad)
            return &p;
    return nullptr;
}

// Kick-off taker.
void PLAYER_statekickoff(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // The kick-off belongs to the reset phase alone; once that has passed, the player drops the
    // state without kicking.
    if (matchstate.phase != PHASE_RESET) {
        PLAYER_resetstate(p);
        return;
    }
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        PLAYER_takepossession(p);
        PLAYER_takepad(p);
        p->flags |= PF::restartsetup;
        // He stands 32 to the side his old target lay on, and 16 behind the halfway line on his
        // own side: z is -16 for the team that attacks +z.
        target(p, ballstate.restartspot.x + (m.target.x < 0 ? -32 : 32), p->team->end == 0 ? -16 : 16);
        p->statearg = 1;
        break;
    case 1:
        PLAYER_takepad(p);
        if (totarget(p) < 32) {
            p->flags &= ~PF::restartsetup;
            MOVE_resettarget(&m);
            p->statearg = 2;
        }
        break;
    case 2:
        if (!walkin())
            p->statearg = 3;
        break;
    case 3:
        // A computer's taker waits until his state is 60 ticks old. The walk counts towards this,
        // since statearg was assigned without restarting stateticks.
        if (!p->pad && p->stateticks < 60)
            break;
        // Asked for before the branch: a taker who gets a pad here must wait for its button like
        // any other human.
        PLAYER_takepad(p);
        if (p->pad) {
            if (!(p->pad->released & KICKOFFBUTTONS))
                break;
        } else if (m.toball.length > 128 && p->stateticks < 120) {
            // The computer kicks once the ball is within 128 units, or at 120 ticks in any case,
            // so a ball out of his reach cannot hold up the kick-off.
            break;
        }
        p->statearg = 4;
        [[fallthrough]];
    default: {
        matchhooks.say3(6, p->team->index, p->index);
        COMM_saycueifquiet(CUE::kickoffpass, p);
        // His own slot is left out of the search. With no team-mate found, the ball goes 288 along
        // his heading.
        MATCHPLAYER* mate = TEAM_nearestto(&m.pos, p->team, p->slot, nullptr);
        SIMVECTOR v;
        if (mate) {
            PLAYER_takepad(mate);
            SIMMATH_delta(&ballstate.pos, &mate->mover.pos, &v);
        } else {
            alongheading(p, 288, &v);
        }
        // The pass is led 16 units towards the attacked goal. The components are edited in place,
        // so the length has to be worked out again.
        v.dz += forward(p) * 16;
        v.length = SIMMATH_octdistance(v.dx, v.dz);
        matchstate.kicker = p;
        PLAYER_requestkick(p, &v, 8, 2, ANI::pass, 0);
        kicknow(p);
        break;
    }
    }
}

// Kick-off partner.
void PLAYER_statekickoffpartner(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    const int32_t phase = matchstate.phase;
    // Unlike the taker, the partner stays in his state when play begins, because his own pass
    // comes after the kick-off.
    if (phase != PHASE_RESET && phase != PHASE_INPLAY) {
        PLAYER_resetstate(p);
        return;
    }
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        // Too late to take up a place once play is running.
        if (phase != PHASE_RESET) {
            PLAYER_resetstate(p);
            return;
        }
        p->flags |= PF::restartsetup;
        const MATCHPLAYER* t = p->team->active;
        // His place is derived from the taker's target, so he needs another player as the team's
        // active one. Without one he waits, and gives up at 600 ticks.
        if (!t || t == p) {
            if (p->stateticks >= 600)
                PLAYER_resetstate(p);
            return;
        }
        const int32_t tx = t->mover.target.x;
        target(p, tx > 0 ? -(tx + 64) : tx + 64, p->team->end == 0 ? -16 : 16);
        p->statearg = 1;
        break;
    }
    case 1:
        if (totarget(p) < 32) {
            p->flags &= ~PF::restartsetup;
            MOVE_resettarget(&m);
            p->statearg = 2;
        }
        break;
    case 2:
        // Going through step() makes the 15-tick delay below count from the start of play.
        if (phase == PHASE_INPLAY)
            step(p, 3);
        break;
    default: {
        MOVE_resettarget(&m);
        if (p->stateticks < 15)
            break;
        PLAYER_takepad(p);
        // A human partner gets the ordinary chase for the ball; the automatic pass that follows is
        // for the computer.
        if (p->pad) {
            PLAYER_setstate(p, PS::goforball, 0, 1);
            break;
        }
        PLAYER_takepossession(p);
        // The pass goes to whoever is nearest a spot 960 back towards his own goal and 960 to a
        // random side. For a team attacking +z, a partner at (32, -16) looks around (992, -976) or
        // (-928, -976).
        const int32_t back = p->team->end == 0 ? -960 : 960;
        const int32_t side = (SIMMATH_random() & 1) ? 960 : -960;
        const SIMPOINT spot = {m.pos.x + side, 0, m.pos.z + back};
        MATCHPLAYER* r = TEAM_nearestto(&spot, p->team, NOSLOT, nullptr);
        SIMVECTOR v;
        if (r)
            vectorto(p, r->mover.pos, &v);
        else
            alongheading(p, 288, &v);
        const MATCHTEAM* other = p->team->other;
        // Holds back the two opponents nearest the ball. The second search leaves out the first
        // one's slot, or it would find the same man again.
        if (other) {
            MATCHPLAYER* q = TEAM_nearesttoball(other, NOSLOT);
            standoff(q);
            if (q)
                standoff(TEAM_nearesttoball(other, q->slot));
        }
        // The lift is a sixteenth of the length: a pass of 960 gets 60.
        PLAYER_requestkick(p, &v, v.length >> 4, 2, ANI::pass, 0);
        kicknow(p);
        break;
    }
    }
}

// Throw-in taker.
void PLAYER_statethrowin(MATCHPLAYER* p)
{
    MATCHSTATE& ms = matchstate;
    MOVER& m = p->mover;
    if (!takerphase()) {
        // Drops the set-piece decision too, which would otherwise outlive the abandoned throw.
        SETPIECE_clear();
        PLAYER_resetstate(p);
        return;
    }
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        PLAYER_takepossession(p);
        p->flags |= PF::restartsetup;
        const SIMPOINT& s = ballstate.restartspot;
        // His place is 48 further out than the restart spot, on the same side of the pitch.
        target(p, s.x + (s.x > 0 ? 48 : -48), s.z);
        p->statearg = 1;
        [[fallthrough]];
    }
    case 1:
        if (totarget(p) < 32) {
            // Restarts the count on arrival, so the length of the walk does not enter into later
            // waits.
            p->stateticks = 0;
            p->flags &= ~PF::restartsetup;
            p->statearg = 2;
        }
        break;
    case 2:
        if (walkin())
            break;
        ballstate.followcontacts = 1;
        MOVE_resettarget(&m);
        ANIM_play(&p->anim, ANI::keeperholdball, 0);
        p->statearg = 3;
        break;
    case 3:
        m.heading = m.pos.x < 0 ? 256 : 768;
        p->statearg = 4;
        break;
    case 4:
        SETPIECE_start(p);
        p->statearg = 5;
        break;
    case 5: {
        SIMPOINT a = ms.aim;
        // At stage 1 the receiver's present position is used, so the thrower keeps turning with
        // him as he runs.
        if (ms.spstage == 1 && ms.spreceiver)
            a = ms.spreceiver->mover.pos;
        if (ms.spstage != 0) {
            // A copy, so that the position argument does not point into the mover handed to the
            // same call.
            const SIMPOINT at = m.pos;
            MOVE_placeat(&m, &at, &a);
        }
        p->flags |= PF::holdsball;
        // A change of controls makes the decision out of date, so it is begun again.
        if (ms.flags & MS::controlschanged) {
            SETPIECE_start(p);
            break;
        }
        // He stays in this step, call after call, until the decision is made; everything below
        // runs once for a throw.
        if (!SETPIECE_update(p, 120))
            break;
        ms.kicker = p;
        // The shift sets how high the throw goes, as length >> shift. A throw of 800 gets 200 at
        // shift 2, 50 at shift 4 and 3 at shift 8.
        int32_t shift = 4;
        SIMVECTOR v = {};
        bool clamp = true;
        MATCHTEAM& team = *p->team;
        bool routine = false;
        if (team.routinestep == 1 || team.routinestep == 2) {
            // A routine point short of the attacked goal line takes the throw
            // and the routine moves on; one beyond it ends the routine.
            const SIMPOINT& r = setpieceaim.arcpoints[team.routinestep];
            // The comparison is mirrored for the team that attacks -z. From step 1, a point at 900
            // short of the line moves the routine to step 2; from step 2 it goes to 0, which is
            // the end.
            if (team.end == 0 ? r.z < pitch.halflength : r.z > -pitch.halflength) {
                team.routinestep = team.routinestep == 1 ? 2 : 0;
                a = r;
                routine = true;
            } else {
                team.routinestep = 0;
                ms.spresult = 8;
            }
        } else if (team.routinestep != 0) {
            team.routinestep = 0;
            ms.spresult = 8;
        }
        // A routine throw takes the default branch, where a now holds the routine point, whatever
        // result SETPIECE_update left.
        switch (routine ? 0 : ms.spresult) {
        case 1:
        case 4:
            // The pad's state is restored before the vector is made, because PLAYER_throwvector
            // works from the player and is given no button or direction.
            PAD_restorestate(p->pad);
            PLAYER_throwvector(p, &v);
            shift = ms.spresult == 4 ? 8 : 2;
            break;
        case 2:
        case 5:
            vectorto(p, ms.aim, &v);
            shift = ms.spresult == 5 ? 8 : 2;
            break;
        case 3:
        case 6:
        case 7:
            vectorto(p, ms.aim, &v);
            shift = ms.spresult == 6 ? 2 : ms.spresult == 7 ? 8 : 4;
            break;
        // Further than 960 into the attacking half, the throw goes to the middle of the pitch,
        // halfway between him and the goal line: z 1200 with a half length of 2000 gives 1600.
        // Elsewhere it goes level across, to a random x of 0 to 719 on his own side of the centre.
        case 8: {
            const int32_t z = m.pos.z;
            SIMPOINT at;
            if (p->team->end == 0 && z > 960)
                at = {0, 0, (z + pitch.halflength) >> 1};
            else if (p->team->end == 1 && z < -960)
                at = {0, 0, (z - pitch.halflength) >> 1};
            else {
                int32_t x = int32_t(uint32_t(SIMMATH_random()) % 720u);
                at = {m.pos.x < 0 ? -x : x, 0, z};
            }
            vectorto(p, at, &v);
            break;
        }
        // The target depends on where he stands. Beyond the box line, at either end, it is level
        // with the near edge of the goal and 160 short of the goal line. In his own half it is 240
        // infield and 1440 forward, and otherwise central and 640 forward.
        case 9: {
            const int32_t x = m.pos.x, z = m.pos.z, f = forward(p);
            SIMPOINT at;
            if (absval(z) > pitch.boxline)
                at = {x >= 0 ? pitch.halfgoalwidth : -pitch.halfgoalwidth, 0,
                      z > 0 ? pitch.halflength - 160 : -pitch.halflength + 160};
            else if (z * f <= 0)
                at = {x + (x > 0 ? -240 : 240), 0, z + 1440 * f};
            else
                at = {0, 0, z + 640 * f};
            PAD_restorestate(p->pad);
            const int32_t hold = p->pad ? (p->pad->hold < 40 ? p->pad->hold : 40) : 40;
            SIMVECTOR d;
            const int32_t dist = SIMMATH_delta(&m.pos, &at, &d);
            // The hold scales the throw, which at full hold ends 160 short of the target. At a
            // distance of 1460, a hold of 20 gives 1300 * 20 / 40 = 650 and a hold of 40 or more
            // gives 1300. Without a pad the hold counts as 40.
            SIMMATH_polarvector((dist - 160) * hold / 40, intatan(d.dx, d.dz), &v);
            shift = 2;
            // This throw may go beyond the skill's maximum.
            clamp = false;
            break;
        }
        default:
            vectorto(p, a, &v);
            break;
        }
        if (clamp) {
            const int32_t l = TAKER_clampthrow(v.length, matchsetup.skill);
            // A vector with no components has no direction, so a throw raised to the minimum of 80
            // then follows his heading.
            if (l != v.length)
                SIMMATH_polarvector(l, (v.dx || v.dz) ? intatan(v.dx, v.dz) : m.heading, &v);
        }
        // Comes after the clamp, which could otherwise shorten the throw to less than the distance
        // needed to clear the line.
        intothepitch(&v);
        matchclock.countdown = 300;
        // The second animation is used for three of four random values, provided it is bound.
        const int32_t anim = (SIMMATH_random() & 3) && ANIM_isbound(ANI::throwin2) ? ANI::throwin2 : ANI::throwin;
        MOVE_setfacing(&m, v.dx, v.dz);
        PLAYER_requestkick(p, &v, ballstate.pos.y + (v.length >> shift), 10, anim, 0);
        COMM_delaycue(CUE::throwintaken, 30, p);
        COMM_logplayerevent(p, PLAYEREVENT_RESTARTTAKER, nullptr);
        // The last step only starts the kick, so a further call in this state cannot request the
        // throw twice.
        p->statearg = 6;
        // Result 8 without a routine point is the computer's free choice and is passed to
        // AI_distribute; the other throws start directly.
        if (!routine && ms.spresult == 8)
            AI_distribute(p, anim);
        else
            kicknow(p);
        break;
    }
    default:
        kicknow(p);
        break;
    }
}

// Corner and free-kick taker (states 16, 17, 47).
void PLAYER_statesetpiece(MATCHPLAYER* p)
{
    MATCHSTATE& ms = matchstate;
    MOVER& m = p->mover;
    if (!takerphase()) {
        SETPIECE_clear();
        PLAYER_resetstate(p);
        return;
    }
    // Read from the present phase at each call, not remembered from the start of the state.
    const bool corner = ms.phase == 2;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        if (iskeeper(p))
            p->flags &= ~PF::holdsball;
        PLAYER_takepossession(p);
        p->flags |= PF::restartsetup;
        const SIMPOINT& s = ballstate.restartspot;
        SIMPOINT t;
        if (corner) {
            // Outside the corner on both axes: a spot at (1000, -2000) puts him at (1080, -2080).
            t = {s.x + 80 * sgn(s.x), 0, s.z + 80 * sgn(s.z)};
        } else {
            // Behind the ball, on the line from the goal it attacks.
            const SIMPOINT goal = {0, 0, pitch.goalline[p->team->end == 0 ? 1 : 0]};
            SIMVECTOR d;
            SIMMATH_delta(&goal, &s, &d);
            SIMMATH_offsetpoint(&s, 160, intatan(d.dx, d.dz), &t);
            // The 160 behind the ball could put him past the edge of an indoor pitch, so his place
            // is kept 32 inside: a half width of 800 limits x to 768.
            if (pitch.venue == VENUE_INDOOR) {
                const int32_t w = pitch.halfwidth - 32, l = pitch.halflength - 32;
                t.x = t.x > w ? w : t.x < -w ? -w : t.x;
                t.z = t.z > l ? l : t.z < -l ? -l : t.z;
            }
        }
        target(p, t.x, t.z);
        p->statearg = 1;
        break;
    }
    case 1:
        if (totarget(p) < 32) {
            MOVE_resettarget(&m);
            p->statearg = 2;
        }
        break;
    case 2:
        if (ms.phase == 5)
            COMM_onfreekick(p);
        else if (corner)
            COMM_saycue(CUE::cornerready, p);
        p->flags &= ~PF::restartsetup;
        // Faces the spot from where he really stopped, which may be up to 32 units off the target.
        MOVE_setfacing(&m, ballstate.restartspot.x - m.pos.x, ballstate.restartspot.z - m.pos.z);
        p->statearg = 3;
        break;
    case 3:
        if (walkin())
            break;
        SETPIECE_start(p);
        p->statearg = 4;
        break;
    case 4:
        if (ms.flags & MS::controlschanged) {
            SETPIECE_start(p);
            break;
        }
        if (!SETPIECE_update(p, 120))
            break;
        ms.kicker = p;
        p->statearg = 5;
        [[fallthrough]];
    default: {
        // The receiver is looked up at the moment of the kick, so the ball goes to where he is now
        // and not to where he was when chosen.
        const SIMPOINT a = ms.spreceiver ? ms.spreceiver->mover.pos : ms.aim;
        SIMVECTOR e;
        vectorto(p, a, &e);
        // The button word that tells PLAYER_preparekick what sort of kick to make. It stays the
        // pass, 0x20, unless the result below names another.
        int32_t b = 0x20;
        PADSLOT* pad = p->pad;
        if (corner) {
            COMM_logplayerevent(p, PLAYEREVENT_SETPIECETAKER, nullptr);
            COMM_oncornerkick(p);
        } else {
            COMM_onsetpiecekick(p);
        }
        switch (ms.spresult) {
        case 1:
        case 4:
            if (pad) {
                PAD_restorestate(pad);
                PLAYER_chargevector(p, &e);
                // Read after the restore, so the button belongs to the same pad state as the
                // direction and charge.
                b = pad->released;
            }
            break;
        case 2:
            PAD_restorestate(pad);
            // With no pad, the button is chosen from the distance to the target.
            b = pad ? pad->released : PLAYER_passbutton(e.length);
            break;
        case 3:
            // A routine that accepts the kick makes its own request, so the rest of this step is
            // skipped. If it declines, the kick goes on as a pass to the aim.
            if (PLAYER_playroutine(p)) {
                kicknow(p);
                return;
            }
            break;
        case 6:
            b = 0x10;
            break;
        // A lofted ball to a random point near the attacked goal, up to 1023 back from the goal
        // line. The same range applies across: with a half goal width of 200, a draw of 500 gives
        // x -300, on the far side from the taker.
        case 8: {
            b = 0x10;
            const int32_t r1 = SIMMATH_random(), r2 = SIMMATH_random();
            const int32_t x = pitch.halfgoalwidth - (r1 & 1023);
            const int32_t z = pitch.halflength - (r2 & 1023);
            const SIMPOINT at = {m.pos.x < 0 ? -x : x, 0, forward(p) * z};
            vectorto(p, at, &e);
            break;
        }
        case 9: {
            PAD_restorestate(pad);
            kickrequest.power = pad ? (pad->hold < 40 ? pad->hold : 40) : 40;
            const bool ownhalf = m.pos.z * forward(p) < 0;
            int32_t lift = 0;
            // The pad's direction counts only for a human in the attacking half; from his own
            // half, or without a pad, the aim argument is -2.
            PLAYER_aimshot(p, &e, &lift, ownhalf || !pad ? -2 : pad->dir);
            PLAYER_requestkick(p, &e, lift, 3, ANI::shot, 0);
            break;
        }
        case 10: {
            int32_t lift = 0;
            PLAYER_aimshot(p, &e, &lift, -1);
            kickrequest.power = TAKER_penaltypower(p);
            break;
        }
        default:
            break;
        }
        if (corner) {
            if (random() & 2)
                COMM_saycue(CUE::cornertaken, p);
            matchclock.countdown = 300;
        }
        // Result 9 has already made its request above, and a second one must not replace it.
        if (ms.spresult != 9)
            PLAYER_preparekick(p, b, &e, nullptr);
        // Has to follow PLAYER_preparekick, which writes a kind of its own into the request. Kind
        // 16 is also what the penalty state asks for.
        if (ms.spresult == 10)
            kickrequest.kind = 16;
        // Gives up the claim only now, after the pad has been read for the kick.
        PAD_claim(-1);
        if (iskeeper(p))
            KEEPER_handback(p);
        kicknow(p);
        break;
    }
    }
}

// Penalty taker (states 18, 31).
void PLAYER_statepenalty(MATCHPLAYER* p)
{
    MATCHSTATE& ms = matchstate;
    MOVER& m = p->mover;
    if (!takerphase()) {
        PLAYER_resetstate(p);
        return;
    }
    // The taker's pad is claimed again at each call; the claim is given up with -1 when he shoots
    // or hands the kick over.
    if (p->pad)
        PAD_claim(p->pad->id);
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        PLAYER_takepossession(p);
        p->flags |= PF::restartsetup;
        const SIMPOINT& s = ballstate.restartspot;
        // The run-up starts 144 from the spot on the side of the halfway line: a spot at z 1600
        // gives 1456, one at -1600 gives -1456.
        target(p, s.x, s.z + (s.z > 0 ? -144 : 144));
        // Cleared at the start because step 3 writes the power well before the request is made;
        // clearing later would lose it.
        PLAYER_clearkick();
        p->statearg = 1;
        [[fallthrough]];
    }
    case 1:
        if (totarget(p) < 32) {
            COMM_logplayerevent(p, PLAYEREVENT_PENALTYTAKER, nullptr);
            COMM_onpenaltyrunup(p);
            matchhooks.event(PRESEVENT_PENALTYTAKER);
            p->flags &= ~PF::restartsetup;
            MOVE_setfacing(&m, ballstate.pos.x - m.pos.x, ballstate.pos.z - m.pos.z);
            p->statearg = 2;
        }
        break;
    case 2:
        if (!walkin())
            p->statearg = 3;
        break;
    case 3: {
        PLAYER_takepad(p);
        PADSLOT* pad = p->pad;
        if (pad) {
            // A release takes the kick. The shot button, 0x40, also takes it without a release
            // once it has been held for more than 40.
            if (!pad->released && !((pad->buttons & 0x40) && pad->hold > 40))
                break;
            // In a shoot-out the pass button shoots like the others. A count above 2 means there
            // is another outfield player to hand over to beside the goalkeeper.
            if (ms.restart == 4 && ms.phase != PHASE_SHOOTOUT && (pad->released & 0x20) && p->team->count > 2) {
                // The pass button hands the kick to a team-mate.
                PAD_claim(-1);
                PLAYER_resetstate(p);
                PLAYER_setstate(PLAYER_nextoutfield(p), PS::penalty, 0, 1);
                return;
            }
            // The power is fixed here by the hold, 12 for a hold of 12 and at most 40, before the
            // run to the ball.
            kickrequest.power = pad->hold < 40 ? pad->hold : 40;
            PAD_savestate(pad);
        } else {
            // Counted from the start of the state, with the walk included: at one tick a call he
            // goes at tick 181.
            if (p->stateticks <= 180)
                break;
            kickrequest.power = TAKER_penaltypower(p);
        }
        p->statearg = 4;
        break;
    }
    default: {
        // The target is renewed at each call, and he shoots when the ball is within 64 units.
        MOVE_settarget(&m, &ballstate.pos);
        if (m.toball.length > 64)
            break;
        SIMVECTOR v;
        int32_t lift = 0;
        // The direction is read at the ball, not at the button, so a human can still change his
        // aim during the run-up.
        PLAYER_aimshot(p, &v, &lift, p->pad ? p->pad->dir : -1);
        if (p->pad)
            PAD_claim(-1);
        matchhooks.crowd(7);
        PLAYER_requestkick(p, &v, lift, 16, ANI::shot, 0);
        kicknow(p);
        break;
    }
    }
}

// Walk-out before the first kick-off.
void PLAYER_statewalkout(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // The bench points lie in pairs: entries 0 and 1 are the outer places of the two ends, 2 and 3
    // the places he walks to first.
    const int32_t e = p->team->end == 0 ? 0 : 1;
    const SIMPOINT& a = pitch.benchpoints[e];
    const SIMPOINT& b = pitch.benchpoints[2 + e];
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        m.pos = {a.x, 0, a.z};
        m.target = m.pos;
        m.velocity = {};
        m.totarget = {};
        // Until his turn he is put back on the starting point at every call. Index 1 leaves at 30
        // ticks and index 3 at 90; index 0 would leave at once by the product, so he has a wait of
        // 60.
        if (p->stateticks >= (p->index == 0 ? 60 : 30 * p->index)) {
            target(p, b.x, b.z);
            p->statearg = 1;
        }
        break;
    case 1:
        if (totarget(p) < 32)
            p->statearg = 2;
        break;
    default: {
        SIMPOINT t;
        // Asked for at every call, so he follows a change in the formation. This step has no way
        // out of the state by itself.
        FORM_getposition(p, &t);
        MOVE_settarget(&m, &t);
        break;
    }
    }
}

// A substitute beside the pitch.
void PLAYER_statesubstitute(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    m.maxspeed = 2 << 16;
    if (p->team->other && (p->team->other->tactflags & TF_CEREMONY)) {
        // Out of the way of the other side's lap of honour.
        m.pos = m.target = {16384, 16384, 16384};
        return;
    }
    // Indoors he stays where he is; the bench points are not used.
    if (pitch.venue == VENUE_INDOOR) {
        MOVE_resettarget(&m);
        return;
    }
    const int32_t e = p->team->end == 0 ? 0 : 1;
    const SIMPOINT& a = pitch.benchpoints[e];
    const SIMPOINT& b = pitch.benchpoints[2 + e];
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        target(p, b.x, b.z);
        p->statearg = 1;
        break;
    case 1:
        if (totarget(p) < 32)
            p->statearg = 2;
        break;
    // Having passed the first point he goes to the other and stays there, the reverse of the
    // walk-out's order.
    default:
        target(p, a.x, a.z);
        break;
    }
}

// A member of a defensive wall.
void PLAYER_statewall(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // The pass button lets a human change to another player while he stands in the wall.
    if (p->pad && (p->pad->released & 0x20))
        PLAYER_switchcontrol(p);
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0:
        // No target is set here: he walks to the one he was given before entering the state. The
        // flag stays up until he is in place.
        p->flags |= PF::restartsetup;
        p->statearg = 1;
        [[fallthrough]];
    case 1:
        if (totarget(p) < 32) {
            p->flags &= ~PF::restartsetup;
            p->statearg = 2;
        }
        break;
    case 2:
        if (matchstate.phase == PHASE_INPLAY)
            step(p, 3);
        break;
    case 3:
        MOVE_resettarget(&m);
        // He jumps only out of the holding animation, so a jump under way is not started again.
        // The draw is repeated at each call while the ball is within 160, so a slower ball gives
        // him more chances.
        if (m.toball.length < 160 && (SIMMATH_random() & 4) && ANIM_current(&p->anim) == ANI::wallhold &&
            ANIM_isbound(ANI::walljump))
            ANIM_play(&p->anim, ANI::walljump, 0);
        // The wall breaks after 90 ticks, or sooner once the ball is further from the halfway line
        // than he is. Absolute values make this work at both ends: a man at z -1500 breaks when
        // the ball reaches -1501.
        if (p->stateticks <= 90 && absval(m.pos.z) >= absval(ballstate.pos.z))
            break;
        ANIM_play(&p->anim, ANI::wallbreak, 0);
        p->statearg = 4;
        break;
    default:
        MOVE_resettarget(&m);
        // He is free once the breaking animation is no longer the current one.
        if (ANIM_current(&p->anim) != ANI::wallbreak)
            PLAYER_resetstate(p);
        break;
    }
}

// Substituted off: he walks to the touch line, where the new player comes on.
void PLAYER_statesubbedoff(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // Set again at each call and cleared only after the change is made, so it covers the whole
    // walk.
    p->flags |= PF::deferred;
    target(p, -pitch.halfwidth, m.pos.z < 0 ? -80 : 80);
    if (totarget(p) >= 32)
        return;
    // The same record p goes on as the incoming player, so the lines below reset its movement.
    LINEUP_dosubstitution(p->team->index);
    matchhooks.event(PRESEVENT_SUBMADE);
    p->flags &= ~PF::deferred;
    const SIMPOINT on = {-pitch.halfwidth - 320, 0, 0};
    // Position, target and animation position move together and the speed is cleared, or the new
    // man would be drawn or carried on from where the old one stood. He starts 320 outside the
    // touch line.
    m.pos = m.target = m.animpos = on;
    m.velocity = {};
    m.totarget = {};
    ANIM_play(&p->anim, ANI::jog, 0);
    // The new man carries on in the state the old one had before he was called off, except that 22
    // is replaced by 0.
    int32_t next = p->prevstate;
    if (next == 22)
        next = 0;
    p->state = PS::subbedoff;
    PLAYER_setstate(p, next, 0, 1);
}

} // namespace kova
