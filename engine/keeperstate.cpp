// The goalkeeper states: saves, the goal kick, the ball in hand, the penalty
// and the runs for shots and crosses. Each is a step machine on the player's
// statearg (the step) and stateticks (ticks since the step began).
#include "lib/sys/random.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/decide.h"
#include "engine/eventlog.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/kick.h"
#include "engine/launch.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/onball.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/setpiece.h"
#include "engine/stats.h"

namespace kova {

namespace {

// Punch power by attribute 13 (values 1-20), 16.16.
constexpr int32_t PUNCHPOWER[20] = {5, 6, 7, 8, 9, 10, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 15, 16, 17, 18};

// statewords: the running save's set and the recovery set after a dive;
// state 53: 1 for a back pass; state 29: 1 when he held the ball.
enum { SAVESET = 0, RECOVERY = 1 };

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
int32_t endsign(const MATCHPLAYER* p) { return p->team && p->team->end ? 1 : -1; }
int32_t teamof(const MATCHPLAYER* p) { return p->team ? p->team->index & 1 : 0; }
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
bool shootout() { return matchclock.periodkind == PERIOD_SHOOTOUT; }

void step(MATCHPLAYER* p, int32_t n)
{
    p->statearg = n;
    p->stateticks = 0;
}

void decide(int32_t event, const MATCHPLAYER* p)
{
    if (restarttable.decide)
        restarttable.decide(event, teamof(p));
}

void faceangle(MATCHPLAYER* p, int32_t a)
{
    SIMPOINT d = {};
    SIMMATH_polar(1024, a, &d);
    MOVE_setfacing(&p->mover, d.x, d.z);
    p->mover.wantheading = p->mover.heading;
}

void facepoint(MATCHPLAYER* p, const SIMPOINT& at)
{
    MOVE_setfacing(&p->mover, at.x - p->mover.pos.x, at.z - p->mover.pos.z);
    p->mover.wantheading = p->mover.heading;
}

// Facing out of his goal: heading 0 at the -z end, 512 at the +z end.
void faceout(MATCHPLAYER* p) { faceangle(p, endsign(p) > 0 ? 512 : 0); }

int32_t distance(const SIMPOINT& a, const SIMPOINT& b) { return SIMMATH_octdistance(a.x - b.x, a.z - b.z); }

// The ball in his hands, in front of his chest.
void holdball(MATCHPLAYER* p)
{
    SIMPOINT at = p->mover.pos;
    SIMMATH_offsetpoint(&p->mover.pos, 16, p->mover.heading, &at);
    at.y = p->mover.pos.y + 80;
    BALL_setpos(&at, 1);
    ballstate.lasttoucher = p;
}

// The crowd's answer to a save.
void savecrowd() { matchhooks.crowd(ballstate.speed < 15 ? 15 : 14); }

void clampshotpoint(MATCHPLAYER* p, SIMPOINT& t)
{
    const int32_t s = endsign(p), edge = pitch.halfboxwidth - 16;
    t.x = clampi(t.x, -edge, edge);
    t.z = s * clampi(t.z * s, pitch.boxline + 16, pitch.halflength);
    t.y = 0;
}

// The ball is on his end and inside his penalty box: the ground he may cover.
bool inrange(const MATCHPLAYER* p)
{
    const SIMPOINT& b = ballstate.pos;
    return b.z * endsign(p) > pitch.boxline && absval(b.x) < pitch.halfboxwidth;
}

// Deeper than the keeper: nearer his goal line than he is.
bool balldeeper(const MATCHPLAYER* p) { return ballstate.pos.z * endsign(p) > p->mover.pos.z * endsign(p); }

// Counts a tick of the lost test; true on the third in a row.
bool lost(int32_t counter, bool now)
{
    int32_t& n = keeper.lost[counter];
    n = now ? (n < 3 ? n + 1 : 3) : 0;
    if (n < 3)
        return false;
    n = 0;
    return true;
}

// The keeper's human, or the set-piece receiver's.
bool humanaims(const MATCHPLAYER* p) { return p->pad || (matchstate.spreceiver && matchstate.spreceiver->pad); }

// A good catch or dive: the keeper has the ball.
void gather(MATCHPLAYER* p)
{
    BALLSTATE& b = ballstate;
    b.followcontacts = 1;
    PLAYER_takepossession(p);
    decide(5, p);
    savecrowd();
    COMM_onsave(p, p->state);
    MATCH_playeffect(SFX_CATCH, &b.pos);
    if (matchstate.flags & MS::keeperball)
        p->flags |= PF::holdsball;
    if (b.ontarget) {
        b.ontarget = 0;
        const int32_t t = teamof(p);
        matchstats.teamstats[t ^ 1].header[TS::shots] += 1;
        matchstats.teamstats[t].header[TS::saves] += 1;
    }
    keeper.alert = 0;
}

// A good punch or block: the ball leaves by the save type's rule.
void punch(MATCHPLAYER* p)
{
    BALLSTATE& b = ballstate;
    BALL_setsaved(1);
    FIXPOINT& v = b.vel16;
    const uint32_t r = uint32_t(SIMMATH_random());
    const int32_t t = PUNCHPOWER[clampi(attr(p, 13), 1, 20) - 1] << 16;
    const int32_t more = t + int32_t(r % uint32_t(t)) / 2;
    const bool plusz = p->mover.pos.z > 0;
    const int32_t type = keeper.savetype;
    switch (type) {
    case 3: {
        // A zero divisor (a ball struck straight at him, a keeper with no
        // attribute) gives 0 for its term.
        const int32_t dx = v.x ? int32_t((r % uint32_t(v.x)) / 3) : 0;
        v.x = (SIMMATH_random() & 1) ? SIMMATH_wrapadd(v.x, dx) : SIMMATH_wrapsub(v.x, dx);
        const int32_t dz = v.z ? int32_t((r % uint32_t(v.z)) / 2) : 0;
        v.z = v.z > 0 ? (v.z > dz ? v.z - dz : 0) : (v.z < -dz ? v.z + dz : 0);
        const uint32_t a13 = uint32_t(attr(p, 13));
        v.y = 9320 * (60 + int32_t(a13 ? r % a13 : 0));
        break;
    }
    case 1:
    case 2:
    case 4:
    case 5: {
        v.z = fixmul(v.z, 52429);
        const bool negative = type <= 2 ? plusz : p->mover.pos.z < 0;
        v.x = SIMMATH_wrapadd(v.x, negative ? -more : more);
        break;
    }
    case 7:
    case 9:
    case 12:
    case 14: {
        v.z = fixmul(v.z, 6554);
        int32_t x = fixmul(78643, more);
        if ((type == 7 || type == 9) && x > (10 << 16))
            x = 10 << 16;
        const bool negative = (type == 7 || type == 12) ? plusz : p->mover.pos.z < 0;
        v.x = negative ? -x : x;
        break;
    }
    default:
        break;
    }
    b.held = 0;
    BALL_settoucher(p);
    MATCH_playeffect(p->state == PS::keeperlowblock ? SFX_BOOM : SFX_PUNCH, &b.pos);
    savecrowd();
    keeper.inputlock[teamof(p)] = 10;
    BALL_predict();
    keeper.alert = 0;
    COMM_onsave(p, p->state);
}

// The frame the four save states share.
void savestate(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    BALLSTATE& b = ballstate;
    const int32_t state = p->state;
    switch (p->statearg) {
    case 0: {
        const int32_t type = keeper.savetype;
        int32_t set = KEEPER_saveset(type, m.pos.z);
        if (state == PS::keepercatch && type == 3)
            set = 148;
        p->statewords[RECOVERY] = -1;
        if (state == PS::keepercatch) {
            if (m.velocity.dx || m.velocity.dz)
                MOVE_setfacing(&m, m.velocity.dx, m.velocity.dz);
        } else if (state == PS::keeperdive || state == PS::keeperpunch) {
            faceout(p);
            if (state == PS::keeperdive)
                p->statewords[RECOVERY] = type == 6 || type == 10 ? 107 : type == 11 ? 117 : type == 15 ? 118 : -1;
        } else if (b.vx || b.vz) {
            MOVE_setfacing(&m, b.vx, b.vz);
        }
        m.target = m.pos;
        p->statewords[SAVESET] = set;
        if (set >= 0)
            ANIM_play(&p->anim, set, 0);
        b.contactset = 0;
        step(p, 1);
        return;
    }
    case 1:
        m.target = m.pos;
        b.followcontacts = 0;
        if (matchstate.owner && matchstate.owner != p) {
            step(p, 3);
            return;
        }
        if (!b.contactset) {
            if (ANIM_current(&p->anim) != p->statewords[SAVESET])
                step(p, 3);
            return;
        }
        step(p, 2);
        [[fallthrough]];
    case 2: {
        const SIMPOINT contact = b.contactpos;
        const int32_t reach = SIMMATH_octdistance(b.pos.x - contact.x, b.pos.z - contact.z);
        bool good = matchstate.phase == PHASE_INPLAY && absval(b.pos.z) <= absval(m.pos.z) + 64 &&
            (!matchstate.owner || matchstate.owner == p) &&
            (keeper.forcedtype == -1 || keeper.forcedtype == keeper.savetype);
        if (good) {
            switch (state) {
            case 25:
                good = reach <= 160;
                break;
            case 26:
                good = keeper.alert != 0 && reach < 121;
                break;
            case 27:
                good = keeper.alert != 0 && reach <= 160;
                break;
            default:
                good = keeper.alert != 0;
                break;
            }
        }
        if (good) {
            if (state == PS::keepercatch || state == PS::keeperdive)
                gather(p);
            else
                punch(p);
        }
        step(p, 3);
        return;
    }
    case 3:
        break;
    default:
        // A shoot-out save: he holds the ball until the next kick is set up.
        m.target = m.pos;
        if (matchstate.owner == p)
            holdball(p);
        return;
    }
    // Step 3: the save animation plays out.
    m.target = m.pos;
    const bool has = matchstate.owner == p;
    if (has)
        holdball(p);
    const int32_t current = ANIM_current(&p->anim);
    if (current == p->statewords[SAVESET] && !(p->anim.ctrlflags & AC_ENDED))
        return;
    if (state == PS::keeperdive && !has && p->statewords[RECOVERY] >= 0) {
        // A missed dive: the keeper gets up first.
        p->statewords[SAVESET] = p->statewords[RECOVERY];
        p->statewords[RECOVERY] = -1;
        ANIM_play(&p->anim, p->statewords[SAVESET], 0);
        return;
    }
    if (has) {
        decide(4, p);
        if (shootout())
            step(p, 4);
        else
            PLAYER_setstate(p, PS::keeperhands, 0, 0);
        return;
    }
    PLAYER_resetstate(p);
}

// The kick vector of a human's distribution by the set-piece result code;
// 0 when the code keeps the request's own vector.
bool humanvector(MATCHPLAYER* p, SIMVECTOR* v)
{
    PADSLOT* pad = p->pad ? p->pad : matchstate.spreceiver ? matchstate.spreceiver->pad : nullptr;
    switch (matchstate.spresult) {
    case 1:
    case 4:
        if (pad && (pad->padclass == 2 || matchstate.spresult == 4)) {
            PAD_restorestate(pad);
            pad->released = 16;
            PLAYER_chargevector(pad->player ? pad->player : p, v);
        } else {
            MATCHPLAYER* mate = TEAM_findplayer(&p->mover.pos, p->team, 0, FIND_INJURED, METRIC_DISTANCE, nullptr);
            if (mate)
                SIMMATH_delta(&p->mover.pos, &mate->mover.pos, v);
            else
                *v = {0, 0, 0};
        }
        return true;
    case 2:
    case 5:
    case 6:
    case 7:
        SIMMATH_delta(&p->mover.pos, &matchstate.aim, v);
        return true;
    default:
        v->length = kickrequest.vector[0];
        v->dx = kickrequest.vector[1];
        v->dz = kickrequest.vector[2];
        return false;
    }
}

} // namespace

void KEEPER_state25(MATCHPLAYER* p) { savestate(p); }
void KEEPER_state26(MATCHPLAYER* p) { savestate(p); }
void KEEPER_state27(MATCHPLAYER* p) { savestate(p); }
void KEEPER_state54(MATCHPLAYER* p) { savestate(p); }

// State 28: the goal kick.
void KEEPER_state28(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    if (matchstate.phase != PHASE_INPLAY && matchstate.phase != 3) {
        SETPIECE_clear();
        PLAYER_resetstate(p);
        return;
    }
    const SIMPOINT spot = ballstate.restartspot;
    switch (p->statearg) {
    case 0:
        PLAYER_takepossession(p);
        KEEPER_getupanim(p);
        if (p->team && p->team->humans && !p->pad)
            PLAYER_takepad(p);
        m.target = {spot.x, 0, spot.z + 160 * endsign(p)};
        p->flags |= PF::restartsetup;
        step(p, 1);
        return;
    case 1:
        if (distance(m.pos, m.target) > 32)
            return;
        // At his place: the restart need not wait for him any longer (else
        // every goal kick waited out the referee's 40-second limit).
        p->flags &= ~PF::restartsetup;
        facepoint(p, spot);
        step(p, 2);
        [[fallthrough]];
    case 2:
        if (matchstate.flags & MS::walkin)
            return;
        BALL_setpos(&spot, (p->flags & PF::holdsball) ? 1 : 0);
        ballstate.lasttoucher = p;
        SETPIECE_start(p);
        step(p, 3);
        return;
    case 3:
        if (!p->pad && pitch.venue != VENUE_INDOOR && (SIMMATH_random() & 1))
            ANIM_play(&p->anim, ANI::keeperpause, 0);
        step(p, 4);
        return;
    default:
        break;
    }
    if (matchstate.flags & MS::controlschanged) {
        SETPIECE_start(p);
        return;
    }
    if (SETPIECE_update(p, 180) != 1)
        return;
    COMM_logplayerevent(p, PLAYEREVENT_KEEPERBALL, nullptr);
    COMM_saycueifquiet(CUE::keeperdistributes, p);
    SIMVECTOR v = {};
    if (humanaims(p)) {
        if (matchstate.spresult != 3)
            humanvector(p, &v);
        else
            v = {kickrequest.vector[0], kickrequest.vector[1], kickrequest.vector[2]};
    } else {
        KEEPER_randomtarget(p, &v);
    }
    PLAYER_requestkick(p, &v, v.length / 8, 1, ANI::longkick, 0);
    KEEPER_handback(p);
    PLAYER_setstate(p, PS::kick, 0, 0);
}

// State 29: the ball in his hands.
void KEEPER_state29(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    const int32_t t = teamof(p);
    m.maxspeed = (p->statearg >= 3 ? 2 : 3) << 16;
    if (matchstate.owner == p)
        holdball(p);
    switch (p->statearg) {
    case 0:
        PLAYER_takepossession(p);
        if (p->team && p->team->humans && !p->pad)
            PLAYER_takepad(p);
        keeper.walked[t] = 0;
        keeper.walkfrom[t] = m.pos;
        p->statewords[0] = 0;
        p->statewords[1] = (p->flags & PF::holdsball) ? 1 : 0;
        SETPIECE_start(p);
        m.target = m.pos;
        facepoint(p, pitch.centre);
        ANIM_play(&p->anim, ANI::keeperholdball, 0);
        step(p, 1);
        return;
    case 1:
        m.target = m.pos;
        facepoint(p, pitch.centre);
        if (p->stateticks < 60)
            return;
        if (!p->pad && pitch.venue != VENUE_INDOOR && (SIMMATH_random() & 1)) {
            ANIM_play(&p->anim, ANI::keeperbounceball, 0);
            step(p, 2);
        } else {
            step(p, 3);
        }
        return;
    case 2:
        m.target = m.pos;
        if (ANIM_current(&p->anim) == ANI::keeperbounceball && !(p->anim.ctrlflags & AC_ENDED))
            return;
        step(p, 3);
        return;
    case 3:
        break;
    default:
        return;
    }
    // Step 3: he walks, then waits for the aiming.
    if (matchstate.flags & MS::controlschanged) {
        SETPIECE_start(p);
        return;
    }
    if (SETPIECE_update(p, 120) != 1) {
        int32_t& walked = keeper.walked[t];
        walked += distance(m.pos, keeper.walkfrom[t]);
        keeper.walkfrom[t] = m.pos;
        if (matchstate.spstage != 0)
            walked = 192;
        m.target = m.pos;
        if (walked >= 144) {
            if (p->pad && p->statewords[0] == 0) {
                PAD_claim(int32_t(p->pad - padslots));
                p->statewords[0] = 1;
            }
        } else if (p->pad) {
            m.target.x += 16 * p->pad->stepx;
            m.target.z += 16 * p->pad->stepz;
        } else if (pitch.venue != VENUE_INDOOR && m.pos.z * endsign(p) > pitch.boxline + 288) {
            m.target.z -= 16 * endsign(p);
        }
        if (p->flags & PF::holdsball) {
            KEEPER_clamptobox(p);
        } else if (p->statewords[1]) {
            // Someone took the ball from his hands: play is on.
            PLAYER_resetstate(p);
            decide(10, p);
        }
        return;
    }
    // Distribution.
    SIMVECTOR v = {};
    int32_t height, kind = 1, set = ANI::keeperkick2;
    const BALLSTATE& b = ballstate;
    if (humanaims(p)) {
        const int32_t code = matchstate.spresult;
        const bool aimed = humanvector(p, &v);
        if (code == 1) {
            if (v.length < pitch.quarterlength) {
                set = (SIMMATH_random() & 1) ? ANI::keeperthrow : ANI::keeperthrow2;
                kind = 11;
                height = b.pos.y + 32;
            } else {
                set = ANI::keeperkick;
                kind = 12;
                height = b.pos.y + v.length / 32;
            }
        } else {
            height = aimed ? v.length / 8 : 0;
        }
    } else {
        KEEPER_randomtarget(p, &v);
        height = v.length / 8;
    }
    if (set == ANI::keeperkick2 && pitch.venue != VENUE_INDOOR && v.length > pitch.halflength)
        set = ANI::keeperlongkick;
    if (!ANIM_isbound(set))
        set = ANI::keeperkick2;
    COMM_logplayerevent(p, PLAYEREVENT_KEEPERBALL, nullptr);
    // The remark never feeds play: its draw is the library's.
    if (random() & 5)
        COMM_saycueifquiet(CUE::keeperdistributes, p);
    if (pitch.venue == VENUE_INDOOR && height > 240)
        height = 240;
    PLAYER_requestkick(p, &v, height, kind, set, 0);
    PLAYER_setstate(p, PS::kick, 0, 0);
}

// State 30: facing a penalty.
void KEEPER_state30(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    const SIMPOINT spot = pitch.spot[endsign(p) > 0 ? 1 : 0];
    switch (p->statearg) {
    case 0:
        if (p->team)
            p->team->active = p;
        m.target = {0, 0, endsign(p) * (pitch.halflength - 16)};
        p->flags |= PF::restartsetup;
        keeper.penaltyguess = -1;
        step(p, 1);
        return;
    case 1:
        if (distance(m.pos, m.target) > 32)
            return;
        // On his line: the kick need not wait for him any longer.
        p->flags &= ~PF::restartsetup;
        facepoint(p, spot);
        ANIM_play(&p->anim, ANI::keeperready, 0);
        step(p, 2);
        return;
    case 2:
        facepoint(p, spot);
        if (p->pad && (p->pad->pressed & PAD_BUTTONS))
            keeper.penaltyguess = KEEPER_inputsavetype(p);
        if (matchstate.phase != PHASE_INPLAY)
            return;
        if (!p->pad)
            keeper.penaltyguess = (SIMMATH_random() & 1) ? -1 : KEEPER_randomsavetype();
        step(p, 3);
        [[fallthrough]];
    default:
        break;
    }
    m.target = m.pos;
    if (keeper.penaltyguess <= 0) {
        KEEPER_choosesave(p);
        return;
    }
    // He commits: the save counts only when the ball goes where he guessed.
    const CROSSING& c = ballstate.windows[CROSS_KEEPERZ];
    keeper.savetype = c.pos.z ? KEEPER_classify(m.pos.x, m.pos.z, c.pos.x, c.pos.y) : 0;
    keeper.forcedtype = keeper.savetype;
    keeper.savetype = keeper.penaltyguess;
    if (!p->pad)
        keeper.alert = 1;
    else
        PAD_claim(-1);
    KEEPER_savestate(p, keeper.savetype);
}

// State 46: lining up with a shot.
void KEEPER_state46(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    const CROSSING& c = ballstate.windows[CROSS_KEEPERZ];
    if (p->pad) {
        m.target = m.pos;
    } else {
        MOVE_startsprint(p);
        SIMPOINT t = m.target;
        if (c.pos.z) {
            t.x = c.pos.x >> 16;
            t.z = c.pos.y > 10551295 ? endsign(p) * pitch.halflength : m.pos.z;
        }
        clampshotpoint(p, t);
        m.target = t;
    }
    BALL_predictfor(p);
    const MATCHPLAYER* o = matchstate.owner;
    if (lost(0, (o && (o->state == PS::onball || o->state == PS::dribble)) || balldeeper(p))) {
        keeper.alert = 0;
        PLAYER_resetstate(p);
        return;
    }
    if (keeper.alert)
        KEEPER_choosesave(p);
    else
        PLAYER_resetstate(p);
}

// State 49: coming for a ball into the area.
void KEEPER_state49(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    const BALLSTATE& b = ballstate;
    const int32_t s = endsign(p);
    MOVE_startsprint(p);
    const bool landinghere = b.landing.z * s > pitch.boxline && absval(b.landing.x) < pitch.halfboxwidth;
    const bool ballhere = inrange(p);
    SIMPOINT t = m.target;
    if ((b.windows[CROSS_KEEPERZ].pos.z && landinghere) || !b.windows[CROSS_AREAFRONT].pos.z || ballhere)
        t = b.landing;
    else
        t.x = b.windows[CROSS_AREAFRONT].pos.x >> 16;
    if (!b.windows[CROSS_KEEPERZ].pos.z)
        t.z = s * pitch.arealine;
    clampshotpoint(p, t);
    m.target = t;
    if (lost(1, matchstate.owner || balldeeper(p) || !ballhere)) {
        keeper.alert = 0;
        PLAYER_resetstate(p);
        return;
    }
    if (KEEPER_rushout(p)) {
        PLAYER_setstate(p, PS::keeperclaim, 0, 0);
        p->statewords[1] = 0;
        return;
    }
    BALL_predictfor(p);
    KEEPER_choosesave(p);
}

// State 50: across for a ball that crosses his line.
void KEEPER_state50(MATCHPLAYER* p)
{
    const CROSSING& c = ballstate.windows[CROSS_KEEPERX];
    if (keeper.alert == 3 && c.pos.z && inrange(p)) {
        p->mover.target = {c.pos.x >> 16, 0, c.pos.z >> 16};
        return;
    }
    PLAYER_resetstate(p);
}

// State 51: on his line for an opposing free kick.
void KEEPER_state51(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // The free kick is taken where the foul was: its restart spot.
    const SIMPOINT spot = ballstate.restartspot;
    const int32_t s = endsign(p);
    if (matchstate.restartteam == teamof(p) || spot.z * s <= pitch.thirdline[1]) {
        PLAYER_setstate(p, PS::position, 0, 0);
        return;
    }
    switch (p->statearg) {
    case 0: {
        const int32_t third = pitch.boxwidth / 3, quarter = pitch.goalwidth / 4;
        m.target = {spot.x >= third ? -quarter : spot.x < -third ? quarter : 0, 0, s * (pitch.halflength - 48)};
        if (distance(m.pos, m.target) <= 32) {
            // At his place he leaves restart set-up mode, as every other
            // player does; else the free kick waits out its 40-second limit.
            p->flags &= ~PF::restartsetup;
            step(p, 1);
        }
        return;
    }
    case 1:
        facepoint(p, spot);
        if (p->stateticks < 120)
            return;
        if (SIMMATH_random() & 1)
            ANIM_play(&p->anim, ANI::keeperwait, 0);
        step(p, 2);
        return;
    default:
        if (matchstate.phase == PHASE_INPLAY)
            PLAYER_setstate(p, PS::keepershot, 0, 0);
        return;
    }
}

// State 53: out to claim a loose ball or a back pass.
void KEEPER_state53(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    BALLSTATE& b = ballstate;
    const int32_t s = endsign(p);
    SIMPOINT t = b.landing;
    if (!p->statewords[1]) {
        SIMPOINT meet;
        const SIMVECTOR v = {65536, b.vel16.x, b.vel16.z};
        if (PLAYER_interceptpoint(&m.pos, m.maxspeed >> 16, &b.pos, &v, &meet))
            t = meet;
    }
    t.z += 16 * s;
    clampshotpoint(p, t);
    m.target = {t.x, 0, t.z};
    if (p->statearg != 0 || matchstate.phase != PHASE_INPLAY)
        return;
    // In range while the ball is in his box or comes down in it.
    const bool landsinbox = b.landing.z * s > pitch.boxline && absval(b.landing.x) < pitch.halfboxwidth;
    if (!inrange(p) && !landsinbox) {
        keeper.alert = 0;
        PLAYER_resetstate(p);
        return;
    }
    if (m.toball.length > 32 || b.pos.y > 55) {
        BALL_predictfor(p);
        if (keeper.alert)
            KEEPER_choosesave(p);
        return;
    }
    int32_t them = 0xFFFF;
    TEAM_findplayer(&b.pos, p->team->other, NOSLOT, FIND_INJURED, METRIC_TOBALL, &them);
    PLAYER_takepossession(p);
    if (them > pitch.halfboxwidth) {
        AI_distribute(p, ANI::longkick);
        return;
    }
    SIMPOINT rest = {b.pos.x, 0, b.pos.z};
    BALL_setpos(&rest, 0);
    ballstate.lasttoucher = p;
    SIMVECTOR v;
    KEEPER_randomtarget(p, &v);
    PLAYER_requestkick(p, &v, v.length / 8, 1, ANI::longkick, 0);
    PLAYER_setstate(p, PS::kick, 0, 0);
}

// State 56: straight back to state 0.
void KEEPER_state56(MATCHPLAYER* p) { PLAYER_resetstate(p); }

} // namespace kova
