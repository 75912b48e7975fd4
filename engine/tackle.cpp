/*
 * Steps a player through physical contests and their aftermath: standing and sliding tackles,
 * charges, pushes, falls, stumbles, cards and the walk off. The multi-step handlers keep their
 * progress in statearg and their timing in stateticks, and leave through PLAYER_setstate or
 * PLAYER_resetstate. A tackle compares the ball's distance and direction with a reach built from
 * attributes, pad class, possession time and the shared dribble.pressure, which failed tackles
 * raise. A won ball turns into a kick request; a foul is recorded and puts the victim in the
 * fallen state, which looks up the culprit in foulrecord.
 */
#include "engine/tackle.h"

#include <cstdlib>

#include "lib/gfx/trig.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/condition.h"
#include "engine/control.h"
#include "engine/eventlog.h"
#include "engine/hooks.h"
#include "engine/kick.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/shape.h"
#include "engine/stats.h"
#include "services/matchsetup.h"

namespace kova {

// Shared by both reach calculations and the tackle states. PLAYER_clearreceiver wipes it whole,
// pressure included.
DRIBBLE dribble;

namespace {

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
// The smaller turn between two headings, with 1024 units to the circle. Headings 1000 and 20
// differ by 44, not 980.
int32_t folded(int32_t a, int32_t b) { return absval(SIMMATH_wrapangle(a - b)); }
int32_t mini(int32_t a, int32_t b) { return a < b ? a : b; }
// Null counts as no goalkeeper, so callers may ask this before they check the pointer.
bool iskeeper(const MATCHPLAYER* p) { return p && p->slot == 0; }
// A player without attributes is rated 8 in each of them.
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }
bool animends(const MATCHPLAYER* p) { return (p->anim.ctrlflags & AC_ENDED) != 0; }
bool bookingsoff() { return matchsetup.bookings == 0; }
// A human's assist class; a computer counts as class 1.
int32_t padclass(const MATCHPLAYER* p) { return p->pad ? TACKLE_clamp(p->pad->padclass) : 1; }

// Takes the other team's active player, without asking matchstate.owner. The result can be null,
// and callers must allow for that.
MATCHPLAYER* opponentowner(const MATCHPLAYER* p)
{
    return p->team && p->team->other ? p->team->other->active : nullptr;
}

// An owner in one of these animations keeps the ball: both tackles then go to their failing step
// instead of winning it.
bool flicking(const MATCHPLAYER* q)
{
    const int32_t a = ANIM_current(&q->anim);
    return a == 83 || a == 84;
}

void crowd(int32_t cue) { matchhooks.crowd(cue); }

// Tackler b: his attributes 13 and 5.
int32_t strength(const MATCHPLAYER* p) { return attr(p, 13) + attr(p, 5); }

// The winner does not keep the ball at his feet: he takes possession, requests a kick of the given
// length and heading, and enters the kick state. Without an opponent q only the log entry is left
// out.
void winball(MATCHPLAYER* p, MATCHPLAYER* q, int32_t length, int32_t heading, int32_t kind, int32_t lift)
{
    if (q)
        COMM_logplayerevent(p, PLAYEREVENT_TACKLEOTHER, q);
    COMM_ontacklewon(p);
    PLAYER_takepossession(p);
    SIMVECTOR v;
    SIMMATH_polarvector(length, heading, &v);
    PLAYER_requestkick(p, &v, lift, kind, -1, 0);
    PLAYER_setstate(p, PS::kick, 0, 0);
}

void clearreceivers()
{
    matchteams[0].passreceiver = nullptr;
    matchteams[1].passreceiver = nullptr;
}

} // namespace

int32_t TACKLE_clamp(int32_t padclass) { return padclass < 0 ? 0 : padclass > 2 ? 2 : padclass; }

// Base reach and angle come from strength b, then grow by bonus or pressure, then pass through the
// caps. With b = 16, two computer players, no pressure and no possession time, the reach is 2 * 16
// + 32 = 64 and the angle 23 + 128 = 151.
int32_t TACKLE_standingreach(const MATCHPLAYER* p, const MATCHPLAYER* q, int32_t* angle)
{
    constexpr int32_t REACHBONUS[3] = {32, 16, 0};
    constexpr int32_t ANGLEBONUS[3] = {85, 43, 0};
    const int32_t b = strength(p);
    int32_t e = 2 * b + 32;
    // Adds b / 2 degrees, converted to 1024ths of a circle, to a base of 128, which is 45 degrees.
    int32_t d = (b * 1024 + 180) / 720 + 128;
    const int32_t possticks = matchstate.possticks;
    // A human tackler gets a fixed bonus by class and skips the strength cap. A computer tackler
    // gets better the longer the possession lasts and the more tackles have failed.
    if (p->pad) {
        e += REACHBONUS[padclass(p)];
        d += ANGLEBONUS[padclass(p)];
    } else {
        const int32_t cap = TACKLE_reachcap(b / 2);
        if (q && q->pad) {
            // The owner's class sets how fast a computer tackler improves. With possticks 160 and
            // pressure 3, class 0 adds nothing to the reach, class 1 adds 0 + 3 and class 2 adds
            // 10 + 6; the class limits then apply on top of the strength cap.
            const int32_t c = padclass(q);
            constexpr int32_t OWNERREACH[3] = {64, 96, 112};
            constexpr int32_t OWNERANGLE[3] = {256, 185, 114};
            if (c == 1) {
                d += possticks >> 8;
                e += (possticks >> 8) + dribble.pressure;
            } else if (c == 2) {
                d += possticks >> 4;
                e += (possticks >> 4) + 2 * dribble.pressure;
            }
            e = mini(mini(e, cap), OWNERREACH[c]);
            d = mini(d, OWNERANGLE[c]);
        } else {
            e += (possticks >> 4) + 2 * dribble.pressure;
            d += possticks >> 4;
            e = mini(e, cap);
            d = mini(d, 185);
        }
    }
    // This limit binds human tacklers too, who have met no cap so far.
    e = mini(e, pitch.venue == VENUE_INDOOR ? 80 : 128);
    d = mini(d, 256);
    // The owner faces within about 50 degrees of the tackler's line to the ball, so the tackle
    // comes from behind and reaches 64 at most.
    if (q && folded(p->mover.toball.spare, q->mover.heading) < 142)
        e = mini(e, 64);
    // Doubling follows the caps, so a goalkeeper can reach 256 outdoors, or 128 from behind. Moved
    // above them, it would mostly be cut off again.
    if (iskeeper(p))
        e *= 2;
    if (angle)
        *angle = d;
    return e;
}

int32_t TACKLE_reachcap(int32_t half)
{
    constexpr int32_t CAP[19] = {64, 64, 64, 64, 80, 84, 88, 92, 96, 96, 96, 100, 104, 108, 112, 115, 120, 124, 128};
    // Negative halves read the first entry, and halves beyond the table get the same 128 as its
    // last one.
    if (half < 0)
        half = 0;
    return half < 19 ? CAP[half] : 128;
}

// Unlike the standing reach, this ignores the owner. A computer with b = 16, pressure 2 and
// possticks 160 gets 8 + 48 + 18 = 74 reach and 18 + 28 = 46 angle; a human of class 0 would get
// 184 and is cut to 96.
int32_t TACKLE_slidingreach(const MATCHPLAYER* p, int32_t* angle)
{
    constexpr int32_t REACHBONUS[3] = {128, 64, 0};
    constexpr int32_t ANGLEBONUS[3] = {85, 43, 0};
    const int32_t extra = dribble.pressure * 4 + matchstate.possticks / 16;
    int32_t a = strength(p) / 2 + 48 + (p->pad ? REACHBONUS[padclass(p)] : extra);
    int32_t d = (p->pad ? ANGLEBONUS[padclass(p)] : extra) + 28;
    a = mini(a, 96);
    // Applied after the cap, so a goalkeeper reaches up to 192.
    if (iskeeper(p))
        a *= 2;
    if (angle)
        *angle = mini(d, 114);
    return a;
}

void PLAYER_clearreceiver()
{
    dribble = {};
    // The draw, 0 to 3, comes from the match's own generator, so each extra call shifts the later
    // random results.
    dribble.style = SIMMATH_random() & 3;
}

// Standing tackle.
void PLAYER_statetackle(MATCHPLAYER* p)
{
    if (matchstate.phase != PHASE_INPLAY) {
        PLAYER_resetstate(p);
        return;
    }
    MOVER& m = p->mover;
    MATCHPLAYER* q = opponentowner(p);
    const SIMPOINT& ball = ballstate.pos;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        // Leads the ball by eight steps of its velocity instead of chasing where it is now.
        SIMPOINT target = {ball.x + 8 * ballstate.vx, 0, ball.z + 8 * ballstate.vz};
        // Behind an owner who stands still, a computer aims 64 past the ball along the owner's
        // heading, which takes it round to his front.
        if (!p->pad && q && q->mover.velocity.length == 0 &&
            folded(m.toball.spare, q->mover.heading) < 142)
            SIMMATH_offsetpoint(&ball, 64, q->mover.heading, &target);
        MOVE_settarget(&m, &target);
        if ((m.toball.length < 64 && MOVE_isfacingtarget(&m)) || p->stateticks >= 120) {
            const int32_t h = q ? q->mover.heading : m.heading;
            // Knocks the ball about 100 degrees to the left or right of the owner's heading. The
            // mask keeps the result on the circle: 100 - 284 = -184 becomes 840.
            const int32_t dir = (h + ((SIMMATH_random() & 1) ? 284 : -284)) & 1023;
            winball(p, q, 112, dir, 9, ball.y + 16);
            return;
        }
        // A goalkeeper who is nearer the ball than its owner goes to play it rather than tackle.
        if (iskeeper(p) && q && m.toball.length < q->mover.toball.length && MOVE_isfacingtarget(&m)) {
            PLAYER_setstate(p, PS::onball, 0, 0);
            return;
        }
        // Too far away or too high for a lunge: he keeps sprinting and gives up after 60 ticks.
        if (m.toball.length > 128 || ball.y > 56) {
            MOVE_startsprint(p);
            if (p->stateticks >= 60)
                PLAYER_resetstate(p);
            return;
        }
        MOVE_setfacing(&m, m.toball.dx, m.toball.dz);
        ANIM_start(&p->anim, ANI::standingtackle, 0, 0);
        p->statearg = 1;
        // Step 1 measures its delay from the start of the lunge, so the running time must not
        // carry over.
        p->stateticks = 0;
        break;
    }
    case 1: {
        if (animends(p)) {
            PLAYER_resetstate(p);
            return;
        }
        // A computer outfielder cannot make contact in the first four ticks; humans and
        // goalkeepers can at once.
        if (!p->pad && !iskeeper(p) && p->stateticks < 4)
            return;
        if (iskeeper(q)) {
            PLAYER_resetstate(p);
            return;
        }
        // With no owner there is nothing to contest. The check of the animation above still ends
        // the state.
        if (!q)
            return;
        int32_t d = 0;
        const int32_t e = TACKLE_standingreach(p, q, &d);
        // The ball must lie within both the angle and the reach computed for this tick.
        if (folded(m.heading, m.toball.spare) <= d && m.toball.length <= e) {
            crowd(1);
            // The kick is 264, 240 or 192 long for human classes 0, 1 and 2, and 240 for a
            // computer; a goalkeeper's is doubled.
            const int32_t base = p->pad ? (p->pad->padclass <= 0 ? 72 : p->pad->padclass == 1 ? 48 : 0) : 48;
            const int32_t length = (base + 192) * (iskeeper(p) ? 2 : 1);
            if (!flicking(q)) {
                winball(p, q, length, m.heading, 9, ball.y + 16);
                return;
            }
            // The flick beats the tackle. There is no return here, so the bodies can still collide
            // below in the same tick.
            COMM_ontackle(p, q);
            p->statearg = 2;
        }
        // The ball was not won but the owner is within reach: he loses his sprint and is held up
        // for 10 ticks, or stumbles one time in 16. A reach of 31 or less makes him stumble
        // without a draw.
        if (p->team->crossdistance[p->index][q->index] < e) {
            q->mover.sprintrequest = 0;
            if ((SIMMATH_random() & 15) == 0 || e <= 31)
                PLAYER_setstate(q, PS::stumble, 0, 0);
            else
                q->waitticks = 10;
        }
        break;
    }
    default:
        MOVE_resettarget(&m);
        if (animends(p)) {
            // The state's end clears the dribble record: the pressure is added after it.
            PLAYER_resetstate(p);
            // A tackler who touched the ball last has not failed, so he adds no pressure.
            if (ballstate.lasttoucher != p)
                dribble.pressure += 1;
        }
        break;
    }
}

// The contact of a sliding tackle with the owner.
namespace {

// Judges the contact by the angle between the line from tackler to owner and the owner's heading.
// Below 128 it comes from behind and is a foul, from 256 up it comes from the front and makes him
// stumble, and in between he is held up for 10 ticks. A goalkeeper as owner is fouled from any
// side.
void slidefoul(MATCHPLAYER* p, MATCHPLAYER* q)
{
    q->mover.sprintrequest = 0;
    if (iskeeper(q)) {
        REF_recordfoul(5, p, q, &q->mover.pos);
        PLAYER_setstate(q, PS::fallen, 0, 0);
        return;
    }
    const int32_t g = folded(TEAM_crossangle(p->team, p->index, q->index), q->mover.heading);
    // A goalkeeper making the tackle escapes the foul on half the draws and falls through to the
    // mildest outcome.
    if (g < 128 && (!iskeeper(p) || (SIMMATH_random() & 8))) {
        int32_t kind;
        // A random 0 to 44 degrees is converted to circle units and compared with g, so wider
        // angles more often give kind 6. A draw of 20 becomes 57: g = 60 gives kind 6, g = 50 does
        // not. At 28 or less no number is drawn, so changing this order would shift the match's
        // random sequence.
        if (g > 28 && ((SIMMATH_random() % 45) * 1024 + 180) / 360 < g)
            kind = 6;
        else
            kind = p->team->lastdefender == p ? 4 : 5;
        REF_recordfoul(kind, p, q, &q->mover.pos);
        // Commentary only: the library generator keeps the match's own untouched.
        if (random() & 0x800)
            COMM_saycueifquiet(CUE::lastmanfoul + (matchstate.endcode & 1), q);
        COMM_logplayerevent(p, PLAYEREVENT_TACKLE, q);
        COMM_onfoul(p);
        PLAYER_setstate(q, PS::fallen, 0, 0);
    } else if (g >= 256) {
        COMM_saycue(CUE::tacklefront, q);
        PLAYER_setstate(q, PS::stumble, 0, 0);
    } else {
        COMM_saycue(CUE::tacklemissed, q);
        q->waitticks = 10;
    }
}

} // namespace

// Sliding tackle.
void PLAYER_stateslide(MATCHPLAYER* p)
{
    if (matchstate.phase != PHASE_INPLAY) {
        PLAYER_resetstate(p);
        return;
    }
    if (p->pad && (p->pad->released & 0x20))
        PLAYER_switchcontrol(p);
    MOVER& m = p->mover;
    MATCHPLAYER* q = opponentowner(p);
    const SIMPOINT& ball = ballstate.pos;
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        // Turns to where the ball will be after twelve steps of its velocity; the line is then
        // fixed for the slide.
        MOVE_setfacing(&m, m.toball.dx + 12 * ballstate.vx, m.toball.dz + 12 * ballstate.vz);
        m.maxspeed = mini(2 * m.basespeed, 20 << 16);
        MOVE_startsprint(p);
        SIMPOINT v = {0, 0, 0};
        SIMMATH_polar(m.maxspeed, m.heading, &v);
        // Sets the velocity outright, so the slide starts at full speed, at most twice the
        // player's base speed.
        m.velocity = {m.maxspeed, v.x, v.z, 0};
        // The speed has 16 fraction bits, so the shift gives whole pitch units: 10 << 16 leads to
        // a target 80 units away.
        SIMPOINT target = {m.pos.x + int32_t((8 * int64_t(v.x)) >> 16), 0, m.pos.z + int32_t((8 * int64_t(v.z)) >> 16)};
        MOVE_settarget(&m, &target);
        ANIM_start(&p->anim, ANI::slidetackle, 0, 0);
        MATCH_playeffect(SFX(SFX_CHARGE + (SIMMATH_random() & 1)), &m.pos);
        p->statearg = 1;
        p->stateticks = 0;
        break;
    }
    case 1: {
        if (animends(p)) {
            PLAYER_resetstate(p);
            return;
        }
        // No contact counts in the first ten ticks.
        if (p->stateticks < 10)
            return;
        // With bookings off, a goalkeeper in possession cannot be fouled, so the slide ends before
        // any contact test.
        if (q && iskeeper(q) && bookingsoff()) {
            PLAYER_resetstate(p);
            return;
        }
        int32_t d = 0;
        const int32_t a = TACKLE_slidingreach(p, &d);
        const int32_t g0 = folded(m.heading, m.toball.spare);
        // The ball must be low and no further away than lastballdist, so a ball already running
        // away from him is not won.
        if (ball.y < 32 && m.toball.length <= m.lastballdist) {
            // A sliding goalkeeper needs neither the angle nor the reach.
            if ((g0 <= d && m.toball.length <= a) || iskeeper(p)) {
                crowd(1);
                // Between 288 and 528, in steps of 16.
                const int32_t length = (SIMMATH_random() & 15) * 16 + 288;
                if (q && flicking(q)) {
                    COMM_ontackle(p, q);
                    p->statearg = 2;
                    return;
                }
                COMM_ontacklewon(p);
                // Touching the ball does not excuse hitting a goalkeeper: it goes to slidefoul,
                // and the tackler gets no possession.
                if (q && iskeeper(q)) {
                    slidefoul(p, q);
                    p->statearg = 2;
                    return;
                }
                PLAYER_takepossession(p);
                MOVE_resettarget(&m);
                SIMVECTOR v;
                SIMMATH_polarvector(length, m.heading, &v);
                PLAYER_requestkick(p, &v, 32, 8, -1, 0);
                PLAYER_setstate(p, PS::kick, 0, 0);
                // Even after winning the ball, one slide in 64 also brings a contact check if the
                // owner is within reach and within 85 of the slide's heading.
                if (q && (SIMMATH_random() & 0x3F) == 0 && a >= p->team->crossdistance[p->index][q->index] &&
                    folded(m.heading, TEAM_crossangle(p->team, p->index, q->index)) <= 85)
                    slidefoul(p, q);
                return;
            }
            if (q) {
                SIMVECTOR tq;
                if (SIMMATH_delta(&ball, &q->mover.pos, &tq) <= 160)
                    COMM_saycue(CUE::tacklemissed, q);
            }
        }
        // Also keeps a null owner from reaching the distance lookup below.
        if (p->stateticks >= 61 || !q) {
            p->statearg = 2;
            return;
        }
        // The slide meets the man without having won the ball. Step 2 follows, so he is hit once
        // per slide.
        if (a >= p->team->crossdistance[p->index][q->index] &&
            folded(m.heading, TEAM_crossangle(p->team, p->index, q->index)) <= 85) {
            slidefoul(p, q);
            p->statearg = 2;
        }
        break;
    }
    case 2:
        // If another animation has taken over, there is nothing to wait for and the end runs in
        // this same tick.
        if (ANIM_current(&p->anim) == ANI::slidetackle && !animends(p))
            break;
        p->statearg = 3;
        [[fallthrough]];
    default:
        MOVE_resettarget(&m);
        if (animends(p) || ANIM_current(&p->anim) != ANI::slidetackle) {
            // The state's end clears the dribble record: the pressure is added after it.
            PLAYER_resetstate(p);
            if (ballstate.lasttoucher != p)
                dribble.pressure += 2;
        }
        break;
    }
}

// Shoulder charge.
void PLAYER_statecharge(MATCHPLAYER* p)
{
    if (matchstate.phase != PHASE_INPLAY || iskeeper(p)) {
        PLAYER_resetstate(p);
        return;
    }
    if (p->statearg <= 0) {
        int32_t dist = 0;
        MATCHPLAYER* q = TEAM_findplayer(&p->mover.pos, p->team->other, NOSLOT, 0, METRIC_DISTANCE, &dist);
        if (!q || dist > 80 || (iskeeper(q) && matchstate.owner == q && bookingsoff())) {
            MOVE_startsprint(p);
            PLAYER_resetstate(p);
            return;
        }
        SIMVECTOR v;
        SIMMATH_delta(&p->mover.pos, &q->mover.pos, &v);
        const int32_t dir = intatan(v.dx, v.dz) & 1023;
        // The difference is taken round the circle: heading 100 and direction 50 give 974, above
        // 512, so the right-hand set plays.
        ANIM_start(&p->anim, ((dir - p->mover.heading) & 1023) > 512 ? ANI::chargeright : ANI::chargeleft, 0, 0);
        p->statearg = 1;
        return;
    }
    if (animends(p))
        PLAYER_resetstate(p);
}

// Push.
void PLAYER_statepush(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // Considers the nearest opponent alone. If that is a goalkeeper while bookings are off, there
    // is no victim, even with another opponent close by.
    auto victim = [p](const SIMPOINT* at, int32_t* dist) -> MATCHPLAYER* {
        MATCHPLAYER* q = TEAM_findplayer(at, p->team->other, NOSLOT, 0, METRIC_DISTANCE, dist);
        if (q && iskeeper(q) && bookingsoff())
            return nullptr;
        return q;
    };
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        SIMPOINT ahead;
        SIMMATH_offsetpoint(&m.pos, 32, m.heading, &ahead);
        int32_t dist = 0;
        MATCHPLAYER* q = victim(&ahead, &dist);
        if (!q) {
            PLAYER_resetstate(p);
            return;
        }
        SIMVECTOR v;
        // The search was centred 32 ahead of the player, so the gap is measured again from his own
        // position.
        const int32_t exact = SIMMATH_distance(&m.pos, &q->mover.pos, &v);
        if (exact < 32 || exact > 80) {
            ANIM_play(&p->anim, ANI::stand, 0);
            PLAYER_resetstate(p);
            return;
        }
        MOVE_resettarget(&m);
        ANIM_start(&p->anim, ANI::push, 0, 0);
        p->statearg = 1;
        p->stateticks = 0;
        break;
    }
    case 1: {
        // The victim is looked up afresh at contact, so it may be someone else than in step 0.
        // While no one is within 80, the search repeats each tick until the animation ends.
        if (p->stateticks >= 5) {
            int32_t dist = 0;
            MATCHPLAYER* q = victim(&m.pos, &dist);
            if (q && dist <= 80) {
                matchstats.teamstats[p->team->index & 1].header[TS::fouls] += 1;
                REF_recordfoul(4, p, q, &q->mover.pos);
                // Turns the victim the way he was pushed before he falls.
                q->mover.heading = m.heading;
                PLAYER_setstate(q, PS::fallen, 0, 0);
                crowd(p->team->index == 1 ? 4 : 1);
                if (random() & 4)
                    COMM_saycue(CUE::push, p);
                // Leaving this step keeps one push from counting as several fouls.
                p->statearg = 2;
            }
        }
        if (animends(p))
            PLAYER_resetstate(p);
        break;
    }
    default:
        MOVE_resettarget(&m);
        if (animends(p))
            PLAYER_resetstate(p);
        break;
    }
}

// Fallen.
void PLAYER_statefallen(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // While he is in the air his target stays as it was; on the ground he is held where he lies.
    if (m.pos.y == 0)
        MOVE_settarget(&m, &m.pos);
    // Read before step 0 can injure him, which is why that step asks again when it picks the
    // animation.
    const bool injured = PLAYER_isinjured(p);
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        PLAYER_losepossession(p);
        clearreceivers();
        // An earlier foul on someone else must not count, so the culprit is used only if this
        // player is the recorded victim.
        MATCHPLAYER* fouler = foulrecord.victim == p ? foulrecord.culprit : nullptr;
        // Waits for the sliding fouler, for nine ticks at most, before going down; he then takes
        // over the fouler's velocity.
        if (fouler && ANIM_current(&fouler->anim) == ANI::slidetackle && p->stateticks < 9)
            return;
        if (fouler)
            m.velocity = fouler->mover.velocity;
        if (foulrecord.victim == p && fouler && restarttable.decide)
            restarttable.decide(7, p->team->index);
        p->flags |= PF::down;
        // One fall in 64 injures an outfielder when the rule is on. Bit 0 of the discipline field
        // marks the injury, and a fall without one clears it.
        if ((matchsetup.ruleflags & RULE_INJURIES) && !iskeeper(p) && (SIMMATH_random() & 0x3F) == 0) {
            COMM_saycue(CUE::injury, p);
            if (p->attrs)
                putle16(p->attrs + PS_DISCIPLINE, uint16_t(getle16(p->attrs + PS_DISCIPLINE) | 1));
            PLAYER_injure(p);
            COMM_noteinjury();
            matchhooks.event(PRESEVENT_INJURY);
            // A computer side replaces him at the next stoppage; a human picks his own.
            if (p->team && p->team->humans == 0) {
                const int32_t t = p->team->index & 1;
                const int32_t b = LINEUP_choosesubstitute(t, p->index);
                if (b != LINEUP_NONE)
                    LINEUP_request(t, p->index, b);
            }
        } else if (p->attrs) {
            putle16(p->attrs + PS_DISCIPLINE, uint16_t(getle16(p->attrs + PS_DISCIPLINE) & ~1));
        }
        int32_t anim = ANI::fall;
        if (PLAYER_isinjured(p))
            anim = ANI::fallinjured;
        else if ((SIMMATH_random() & 1) && ANIM_isbound(ANI::fall2))
            anim = ANI::fall2;
        ANIM_start(&p->anim, anim, 0, 0);
        const int32_t volume = 75 + SIMMATH_random() % 25;
        matchstate.effectpos = m.pos;
        matchhooks.effectvolume(SFX(TACKLE_PAINEFFECT + (SIMMATH_random() & 3)), volume);
        if (SIMMATH_random() & 1)
            matchhooks.effectvolume(SFX(SFX_CROWD + SIMMATH_random() % 5), volume);
        COMM_saycue(CUE::playerdown, p);
        p->statearg = 1;
        p->stateticks = 0;
        break;
    }
    case 1:
        // The set named injuredgetup is the one he lies in; he rises with getup in step 2. The
        // tick count restarts here, so the 1200 ticks of lying begin with it.
        if (injured) {
            if (ANIM_current(&p->anim) == ANI::fallinjured && !animends(p))
                break;
            ANIM_start(&p->anim, ANI::injuredgetup, 0, 0);
            MATCH_playeffect(SFX_INJURY, &m.pos);
            p->stateticks = 0;
        }
        p->statearg = 2;
        break;
    case 2:
        if (injured && p->stateticks < 1200)
            break;
        // An uninjured player starts nothing new and goes on to step 3 with his fall animation.
        if (injured)
            ANIM_start(&p->anim, ANI::getup, 0, 0);
        p->statearg = 3;
        break;
    case 3:
        // He counts as down until an animation set numbered 18 or lower is current, then stays in
        // the state for 60 more ticks.
        if (ANIM_current(&p->anim) <= 18) {
            p->flags &= ~PF::down;
            p->statearg = 4;
            p->stateticks = 0;
        }
        break;
    default:
        if (p->stateticks >= 60)
            PLAYER_resetstate(p);
        break;
    }
}

// Stumble.
void PLAYER_statestumble(MATCHPLAYER* p)
{
    PLAYER_losepossession(p);
    clearreceivers();
    if (p->statearg <= 0) {
        ANIM_start(&p->anim, ANI::stumble, 0, 0);
        p->statearg = 1;
        return;
    }
    if (ANIM_current(&p->anim) != ANI::stumble || animends(p)) {
        // Ends the stumble on the spot, so he does not set off for an old target.
        MOVE_settarget(&p->mover, &p->mover.pos);
        PLAYER_resetstate(p);
    }
}

// Letting the ball pass.
void PLAYER_stateletpass(MATCHPLAYER* p)
{
    MOVE_resettarget(&p->mover);
    p->anim.ctrlflags &= ~AC_MAYTURN;
    if (p->statearg <= 0 && p->mover.toball.length <= 48 && ANIM_current(&p->anim) != ANI::letpass)
        ANIM_start(&p->anim, ANI::letpass, 0, 0);
    // After 15 ticks the let-pass animation can no longer start, even if the ball then comes
    // within 48. The state itself lasts 120 ticks.
    if (p->stateticks >= 15 && p->statearg < 2)
        p->statearg = 2;
    if (p->stateticks >= 120) {
        ANIM_play(&p->anim, ANI::stand, 0);
        PLAYER_resetstate(p);
    }
}

// Shown a card.
void PLAYER_statecard(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    MOVE_settarget(&m, &m.pos);
    // Nothing happens until the referee holds up the card; the player then turns to him and may
    // react.
    if (p->statearg <= 0 && ANIM_current(&referee.anim) == ANI::refcardheld) {
        SIMVECTOR v;
        SIMMATH_delta(&m.pos, &referee.mover.pos, &v);
        MOVE_setfacing(&m, v.dx, v.dz);
        if ((matchsetup.ruleflags & (1 << 3)) && (SIMMATH_random() & 3) == 0) {
            if ((SIMMATH_random() & 1) && ANIM_isbound(ANI::cardreaction2))
                ANIM_start(&p->anim, ANI::cardreaction2, 0, 0);
            else if (ANIM_isbound(ANI::cardreaction))
                ANIM_start(&p->anim, ANI::cardreaction, 0, 0);
        }
        // Set even when no reaction was started; the state then ends with whatever animation is
        // current.
        p->statearg = 1;
        return;
    }
    if (p->statearg > 0 && animends(p))
        PLAYER_resetstate(p);
}

// Sent off: off the pitch and out of the match.
void PLAYER_statesentoff(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    m.maxspeed = 4 << 16;
    // A reaction to the card plays to its end before he walks.
    if (ANIM_current(&p->anim) == ANI::cardreaction && !animends(p))
        return;
    SIMPOINT exit = {pitch.halfwidth, 0, 0};
    MOVE_settarget(&m, &exit);
    // He must have been in the state for 120 ticks and be within 32 of the touch line at halfway.
    // His pad is handed on before the state is reset, so a human keeps a player to control if one
    // is found.
    if (p->stateticks >= 120 && m.totarget.length <= 32) {
        if (p->pad) {
            MATCHPLAYER* to = TEAM_findplayer(&ballstate.restartspot, p->team, p->slot, FIND_HASPAD, METRIC_DISTANCE,
                                              nullptr);
            if (to)
                PLAYER_handoverpad(p, to);
        }
        matchstate.flags &= ~MS::foul;
        PLAYER_resetstate(p);
    }
}

} // namespace kova
