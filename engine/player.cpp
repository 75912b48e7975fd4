/*
 * Runs the per-player state machine and the possession rules that go with it. A state number picks
 * a handler from one table. Each step the handler runs first and may move the target, which is
 * then limited to the arena and held off restarts before animation and movement act on it, and a
 * ball striking the body is dealt with last. State changes go through one function that also takes
 * or gives up the ball, so player states and the shared match record of owner, timers and team
 * pointers change together. Placing a player is the exception and writes his state directly.
 */
#include "engine/player.h"

#include "lib/gfx/trig.h"
#include "lib/sys/bytes.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/form.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/offside.h"
#include "engine/pad.h"
#include "engine/shape.h"
#include "engine/stats.h"
#include "engine/tackle.h"

namespace kova {

// The row number is the state number, so rows must stay in the order of the PS values. Flags 3
// allow both human input and team commands, 2 only commands, 0 neither. States may share a handler
// yet differ in flags: 18 and 31 both run the penalty handler, but only 18 takes commands. A row
// left out at the end would still compile, with a null handler.
const STATEENTRY STATETABLE[PLAYER_STATES] = {
    {PLAYER_statehold, 3}, // 0
    {PLAYER_statekickoff, 0}, // 1
    {PLAYER_statekickoffpartner, 0}, // 2
    {PLAYER_stateposition, 3}, // 3
    {PLAYER_statedribble, 3}, // 4
    {PLAYER_statemark, 3}, // 5
    {PLAYER_statekick, 2}, // 6
    {PLAYER_statetackle, 0}, // 7
    {PLAYER_stateslide, 0}, // 8
    {PLAYER_statecharge, 0}, // 9
    {PLAYER_statepush, 0}, // 10
    {PLAYER_statefallen, 0}, // 11
    {PLAYER_statestumble, 0}, // 12
    {PLAYER_statedivingheader, 0}, // 13
    {PLAYER_stateidle, 0}, // 14
    {PLAYER_statethrowin, 2}, // 15
    {PLAYER_statesetpiece, 2}, // 16
    {PLAYER_statesetpiece, 2}, // 17
    {PLAYER_statepenalty, 2}, // 18
    {PLAYER_stateceremony19, 0}, // 19
    {PLAYER_stateceremony20, 0}, // 20
    {PLAYER_statecard, 0}, // 21
    {PLAYER_statesubbedoff, 0}, // 22
    {PLAYER_statesentoff, 0}, // 23
    {KEEPER_statedefault, 3}, // 24
    {KEEPER_state25, 0}, // 25
    {KEEPER_state26, 0}, // 26
    {KEEPER_state27, 0}, // 27
    {KEEPER_state28, 0}, // 28
    {KEEPER_state29, 0}, // 29
    {KEEPER_state30, 0}, // 30
    {PLAYER_statepenalty, 0}, // 31
    {PLAYER_stateflick, 0}, // 32
    {PLAYER_stateletpass, 0}, // 33
    {PLAYER_statejump, 0}, // 34
    {PLAYER_statewalkout, 0}, // 35
    {PLAYER_stateceremony36, 0}, // 36
    {PLAYER_stateceremony37, 0}, // 37
    {PLAYER_stateceremony38, 0}, // 38
    {PLAYER_stateceremony39, 0}, // 39
    {PLAYER_stateonball, 3}, // 40
    {PLAYER_stategoforball, 3}, // 41
    {PLAYER_stateclosedown, 3}, // 42
    {PLAYER_stateattack, 3}, // 43
    {PLAYER_statedefend, 3}, // 44
    {PLAYER_stateknockon, 0}, // 45
    {KEEPER_state46, 0}, // 46
    {PLAYER_statesetpiece, 0}, // 47
    {PLAYER_stateceremony48, 0}, // 48
    {KEEPER_state49, 0}, // 49
    {KEEPER_state50, 0}, // 50
    {KEEPER_state51, 0}, // 51
    {PLAYER_statechargeshot, 0}, // 52
    {KEEPER_state53, 0}, // 53
    {KEEPER_state54, 0}, // 54
    {PLAYER_statechargepass, 0}, // 55
    {KEEPER_state56, 0}, // 56
    {PLAYER_statesubstitute, 0}, // 57
    {PLAYER_statewall, 0}, // 58
    {PLAYER_statecelebrate, 0}, // 59
};

namespace {

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
bool iskeeper(const MATCHPLAYER* p) { return p->slot == 0; }

// Only a player with a pad has his steering zeroed; for the others the values stay as they are.
void clearsteer(MATCHPLAYER* p)
{
    if (p->pad) {
        p->mover.steerx = 0;
        p->mover.steerz = 0;
    }
}

} // namespace

// Sets position, target and animation position to the same point and drops fractions and velocity,
// so nothing carries him on from where he was. Possession and prevstate are not touched.
void PLAYER_place(MATCHPLAYER* p, const SIMPOINT* point, int32_t spotkind)
{
    SIMPOINT spot;
    if (!point) {
        p->spotfn = FORM_handler(spotkind);
        // The spot starts as his present position, so whatever the formation handler leaves
        // unwritten keeps that value.
        spot = p->mover.pos;
        p->spotfn(p, &spot);
        point = &spot;
    }
    MOVER& m = p->mover;
    SIMPOINT at = *point;
    m.pos = at;
    m.target = at;
    m.animpos = at;
    m.posfrac = m.animposfrac = {};
    SIMVECTOR v;
    SIMMATH_distance(&at, &ballstate.pos, &v);
    m.toball.length = v.length;
    m.toball.dx = v.dx;
    m.toball.dz = v.dz;
    m.velocity = {};
    // Made equal to the new distance, so the next deflection test does not compare against a
    // distance from his old place.
    m.lastballdist = v.length;
    p->statearg = 0;
    p->stateticks = 0;
    p->waitticks = 0;
    m.sprintticks = 0;
    m.sprintrequest = 0;
    p->state = PS::hold;
    // The handler goes with the state: a placed player runs state 0.
    p->handler = STATETABLE[0].handler;
    // Clears the low eight flag bits except bit 4 (0x10); that bit and everything above bit 7
    // survive.
    p->flags &= ~0xEF;
    ANIM_play(&p->anim, ANI::stand, 0);
    p->statewords[0] = p->statewords[1] = 0;
}

void PLAYER_clamptopitch(SIMPOINT* point)
{
    if (point->x > pitch.halfwidth)
        point->x = pitch.halfwidth;
    if (point->x < -pitch.halfwidth)
        point->x = -pitch.halfwidth;
    if (point->z > pitch.halflength)
        point->z = pitch.halflength;
    if (point->z < -pitch.halflength)
        point->z = -pitch.halflength;
}

void PLAYER_clamptoarena(SIMPOINT* point)
{
    // The goal mouth is open: a target inside its width is left alone.
    if (pitch.venue != VENUE_INDOOR || absval(point->x) <= pitch.halfgoalwidth - 16)
        return;
    // Targets stop 16 short of the lines on both axes.
    int32_t hw = pitch.halfwidth - 16, hl = pitch.halflength - 16;
    point->x = point->x > hw ? hw : point->x < -hw ? -hw : point->x;
    point->z = point->z > hl ? hl : point->z < -hl ? -hl : point->z;
}

// A null player or one without a record counts as not injured. The flags are read as two
// little-endian bytes, whatever the machine's own byte order.
int32_t PLAYER_isinjured(const MATCHPLAYER* p) { return p && p->attrs && (getle16(p->attrs + PS_DISCIPLINE) & 1); }

// The number asked for may be replaced on the way, so the table is read only after all
// replacements. The early return compares the number as asked: a repeat of mark keeps its timer
// and argument, but a goalkeeper in 24 asked for 3 passes the test, becomes 24 again and starts
// his timer afresh.
void PLAYER_setstate(MATCHPLAYER* p, int32_t s, int32_t argument, int32_t runnow)
{
    if (!p || s == p->state)
        return;
    // As unsigned, a negative number becomes huge, so this one test refuses both -1 and 60.
    if (uint32_t(s) >= uint32_t(PLAYER_STATES))
        return;
    if (p->state == PS::subbedoff && (p->flags & PF::deferred)) {
        // Remembered for the end of the substitution.
        p->prevstate = s;
        return;
    }
    p->prevstate = p->state;
    // State 41 gives up the ball and 40 takes it, so callers need not change the owner themselves.
    // Giving up does nothing if he is not the owner.
    if (s == 41) {
        PLAYER_losepossession(p);
    } else if (s == 40) {
        // While the keeper has the ball, an outfield player asking for it goes to hold instead,
        // and the owner stays as it was.
        if ((matchstate.flags & MS::keeperball) && !iskeeper(p))
            s = 0;
        else
            PLAYER_takepossession(p);
    }
    // State 11 is the fall itself and keeps him down, as do phases 9 and 10.
    if ((p->flags & PF::down) && s != 11 && matchstate.phase != 9 && matchstate.phase != 10) {
        // An injured player lies in 104, which goes on into the lying loop
        // 103: taken out of his fall in either he gets up, or he would lie
        // there for ever in his new state (a taker, a player going off).
        const int32_t lying = ANIM_current(&p->anim);
        if (lying == 103 || lying == 104)
            ANIM_play(&p->anim, ANI::getup, 0);
        p->flags &= ~PF::down;
    }
    p->flags &= ~PF::deferred;
    if (s == 4 || s == 32)
        p->flags |= PF::state4or32;
    else
        p->flags &= ~PF::state4or32;
    if (s == 3 && iskeeper(p))
        s = 24;
    const STATEENTRY& e = STATETABLE[s];
    p->statearg = argument;
    p->state = s;
    p->handler = e.handler;
    // Both permissions are cleared before the table's are set, so none leaks from the last state:
    // going from mark (3) to kick (2) loses input but keeps commands.
    p->flags &= ~(PF::readsinput | PF::stateflag2);
    if (e.flags & SF::controllable)
        p->flags |= PF::readsinput;
    if (e.flags & SF::commandable)
        p->flags |= PF::stateflag2;
    p->stateticks = 0;
    p->mover.maxspeed = p->mover.basespeed;
    // Runs last, so the handler sees its own argument, a zero timer and the base speed. Without
    // runnow it first runs in his next update.
    if (runnow && p->handler)
        p->handler(p);
}

// The deferred flag must go before the state change, or a player being substituted would only have
// hold remembered. The timer and speed are set here as well because the change returns at once for
// a player already in state 0; he then keeps the argument -1 and his handler is not run.
void PLAYER_resetstate(MATCHPLAYER* p)
{
    p->statearg = -1;
    p->stateticks = 0;
    p->flags &= ~(PF::restartsetup | PF::deferred | PF::scattered);
    p->mover.maxspeed = p->mover.basespeed;
    if (p->pad)
        PAD_clearsaved(p->pad);
    PLAYER_losepossession(p);
    PLAYER_clearreceiver();
    PLAYER_setstate(p, PS::hold, 0, 1);
}

void PLAYER_takepossession(MATCHPLAYER* p)
{
    // Taking a ball he already owns must not restart the possession timers.
    if (matchstate.owner == p)
        return;
    // Called while matchstate still names the previous owner.
    PLAYER_checkoffsidereceive(p);
    matchstate.owner = p;
    matchstate.possticks = 0;
    matchstate.stillticks = 0;
    // Any change of owner ends the keeper's hold, so code that wants this flag set must set it
    // after this call.
    matchstate.flags &= ~MS::keeperball;
    if (p && p->team) {
        MATCHTEAM* team = p->team;
        team->active = p;
        team->passreceiver = nullptr;
        if (team->other) {
            team->other->passreceiver = nullptr;
            team->other->caller = nullptr;
        }
    }
}

// Harmless for anyone but the owner, which lets state changes and resets call it without checking
// first.
void PLAYER_losepossession(MATCHPLAYER* p)
{
    if (!p || matchstate.owner != p)
        return;
    matchstate.owner = nullptr;
    matchstate.possticks = 0;
    matchstate.stillticks = 0;
    if (p->team)
        p->team->caller = nullptr;
}

// The order matters: the handler may set a new target, so the limits follow it, and movement comes
// after both. Possession time is counted at the end, so a ball knocked loose in this step adds
// none.
void PLAYER_update(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    const SIMPOINT before = m.pos;
    matchstate.current = p;
    if (p->handler)
        p->handler(p);
    PLAYER_clamptoarena(&m.target);
    PLAYER_keepdistance(p);
    ANIM_tick(&p->anim, &m);
    const bool inplay = matchstate.phase == PHASE_INPLAY;
    p->nearest = MOVE_update(p, &m, p->anim.ctrlflags & AC_MAYTURN, inplay && p->state != PS::slide);
    if (inplay && PLAYER_deflects(p)) {
        BALL_rebound(p);
        // A rebound spoils any pass under way, so both teams lose their receiver, and the owner
        // loses the ball even if he is not the player who was hit.
        matchteams[0].passreceiver = matchteams[1].passreceiver = nullptr;
        if (MATCHPLAYER* owner = matchstate.owner) {
            if (owner->team)
                owner->team->caller = nullptr;
            matchstate.owner = nullptr;
            matchstate.possticks = 0;
            matchstate.stillticks = 0;
        }
    }
    if (matchstate.owner == p) {
        matchstate.possticks += matchclock.steps;
        // Height is ignored. A step in which he moves adds nothing but does not clear the sum
        // either.
        if (m.pos.x == before.x && m.pos.z == before.z)
            matchstate.stillticks += matchclock.steps;
    }
}

int32_t PLAYER_deflects(const MATCHPLAYER* p)
{
    const BALLSTATE& b = ballstate;
    const MOVER& m = p->mover;
    // Nearly every player is farther than 16 from the ball each step: that
    // test goes first (the tests only read, so their order changes nothing).
    if (m.toball.length > 16 || m.toball.length > m.lastballdist)
        return 0;
    // His own last touch, a held ball or a speed of 4 or less never rebounds; speed 5 can.
    if (b.lasttoucher == p || b.held || b.speed <= 4)
        return 0;
    // With his feet at height 0, a ball at 112 still hits him standing and 113 passes over; lying
    // down, the limits are 37 and 38.
    int32_t reach = (p->flags & PF::down) ? 37 : 112;
    if (b.pos.y < m.pos.y || b.pos.y > m.pos.y + reach)
        return 0;
    // The ball comes at him: its path, seen from him, within the width of his body.
    int32_t back = intatan(b.vx, b.vz) + 512;
    // The allowed angle grows as the ball nears: at distance 16 both legs are equal, which gives
    // 45 degrees, and closer in it is wider.
    if (absval(SIMMATH_wrapangle(back - m.toball.spare)) > intatan(16, m.toball.length))
        return 0;
    // A ball last touched by someone still tackling or sliding goes through.
    const MATCHPLAYER* t = b.lasttoucher;
    if (t && (t->state == PS::tackle || t->state == PS::slide))
        return 0;
    // Letting a pass run only covers balls below 32; a higher one still bounces off him.
    if (p->state == PS::letpass && b.pos.y < 32)
        return 0;
    return 1;
}

// Gives 0 during the animations listed and 1 during any other, standing included.
int32_t PLAYER_isstriking(const MATCHPLAYER* p)
{
    switch (ANIM_current(&p->anim)) {
    case 58:
    case ANI::header:
    case ANI::divingheader:
    case 72:
    case ANI::slidetackle:
    case 96:
    case 97:
    case 186:
    case 187:
    case 198:
    case ANI::divingheader2:
        return 0;
    default:
        return 1;
    }
}

// Starts from his present state, so a case that picks nothing leaves him alone. The new handler is
// not run here but waits for his next update.
void PLAYER_choosedefaultstate(MATCHPLAYER* p)
{
    const MATCHSTATE& ms = matchstate;
    MATCHTEAM* team = p->team;
    int32_t s = p->state;
    const MATCHPLAYER* owner = ms.owner;
    const bool inplay = ms.phase == PHASE_INPLAY;
    if (owner && owner->team == team) {
        // The owner keeps his state, even in phase 0.
        if (owner == p) {
            team->active = p;
            return;
        }
        s = PS::position;
    } else if (owner && inplay) {
        if (ms.flags & MS::keeperball) {
            s = PS::position;
        } else if (team->chaser == p) {
            if (s != PS::closedown)
                s = PS::closedown;
        } else if (team->chaser && s == PS::closedown &&
                   team->chaser->mover.toball.length + 64 < p->mover.toball.length) {
            s = PS::position;
        }
        if (s == PS::closedown)
            TEAM_assignmarking(team->index);
    } else if (!owner && inplay) {
        if (team->receiver == p) {
            // A jump under way is not cut short.
            if (s != PS::jump)
                s = PS::goforball;
        } else {
            s = PS::position;
        }
    } else if (owner) {
        s = PS::position;
    }
    if (ms.phase == 0)
        s = PS::position;
    if (s != p->state)
        PLAYER_setstate(p, s, 0, 0);
}

namespace {

// The two ways of keeping distance, apart from the tests that pick them: a
// player passes those tests nearly every step, and the test alone then
// saves and restores nothing.
[[gnu::noinline]] void keepoutofbox(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    SIMPOINT& t = m.target;
    if (iskeeper(p))
        return;
    // The area is widened by 32 on its sides and front, so targets end up clear of the line
    // itself.
    int32_t edge = pitch.halfboxwidth + 32, line = pitch.boxline - 32;
    if (absval(t.z) > line && absval(t.x) < edge) {
        // A player already beside the area is kept at its side; anyone else is sent to its front
        // line, at the end given by the sign of the ball's z.
        if (absval(m.pos.x) >= edge)
            t.x = t.x < 0 ? -edge : edge;
        else
            t.z = ballstate.pos.z <= 0 ? -line : line;
    }
    if (t.x == m.pos.x && t.y == m.pos.y && t.z == m.pos.z)
        clearsteer(p);
}

[[gnu::noinline]] void keepawayfromspot(MATCHPLAYER* p, int32_t phase)
{
    // A player leaving the pitch (substituted or sent off) walks to his
    // point on the touch line whatever the restart: held off it by a restart
    // spot near that point he never arrived, and the restart waited for him.
    if (p->state == PS::subbedoff || p->state == PS::sentoff)
        return;
    SIMPOINT& t = p->mover.target;
    // At kick-off a circle radius of 384 gives 416, so a target 100 from the centre moves out to
    // 416 in the same direction.
    int32_t r = phase == 0 ? pitch.circleradius + 32 : pitch.venue == VENUE_INDOOR ? 272 : 512;
    const SIMPOINT& spot = ballstate.restartspot;
    SIMVECTOR v;
    if (SIMMATH_distance(&spot, &t, &v) > r)
        return;
    int32_t a = intatan(v.dx, v.dz);
    SIMPOINT out = t;
    SIMMATH_offsetpoint(&spot, r, a, &out);
    // If the pushed-out point would leave the pitch, the one on the opposite side of the spot is
    // used.
    if (absval(out.x) >= pitch.halfwidth || absval(out.z) >= pitch.halflength)
        SIMMATH_backpoint(&spot, r, a, &out);
    t.x = out.x;
    t.z = out.z;
    clearsteer(p);
}

} // namespace

// The penalty area rule binds both teams and replaces the distance from the spot. That distance
// applies only to the side not taking the restart, while the keepaway flag is set.
void PLAYER_keepdistance(MATCHPLAYER* p)
{
    const int32_t phase = matchstate.phase;
    if (phase == 3 || (phase == 4 && p->state != PS::penalty && p->state != PS::kick)) {
        keepoutofbox(p);
        return;
    }
    if (!(matchstate.flags & MS::keepaway) || !p->team || p->team->index == matchstate.restartteam)
        return;
    keepawayfromspot(p, phase);
}

// State 14 is never entered by the game and does nothing.
void PLAYER_stateidle(MATCHPLAYER*) { }

} // namespace kova
