/*
 * Takes a dead-ball kick from its start to a result code. SETPIECE_start resets the shared state
 * in matchstate and setpieceaim; SETPIECE_update then moves through stages 0 to 3 on the pad's
 * input, or decides by timers and chance when the taker has no pad, and returns 1 once spresult
 * holds a code. In stage 1 the taker's pad is lent to a receiver, so the way out of that stage has
 * to hand it back. Stage 2 runs the hopping cursor, and stage 3 lets SETPIECE_moveaim shift the
 * aim point.
 */
#include "engine/setpiece.h"

#include "lib/gfx/trig.h"
#include "engine/ball.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/search.h"

namespace kova {

// The cursor member is either null or points at cursorpos in this same object. While it is set,
// SETPIECE_moveaim leaves the aim alone.
SETPIECEAIM setpieceaim;

namespace {

// The four direction bits: 1 is +x, 2 is -x, 4 is -z and 8 is +z, as SETPIECE_moveaim applies
// them.
constexpr int32_t DIRBITS = 0xF;

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
bool iskeeper(const MATCHPLAYER* p) { return p && p->slot == 0; }
bool keeperball() { return (matchstate.flags & MS::keeperball) != 0; }
int32_t padid(const MATCHPLAYER* p) { return p && p->pad ? p->pad->id : -1; }

// The result can be null, the goalkeeper or a player with a pad, so stage 1 tests for these before
// it hands control over.
MATCHPLAYER* receivernear(MATCHPLAYER* taker, const SIMPOINT* at)
{
    return TEAM_nearestforpad(at, taker->team, taker->slot);
}

// The pad comes back from the receiver to the taker.
void padback(MATCHPLAYER* taker)
{
    MATCHSTATE& ms = matchstate;
    if (ms.spreceiver && ms.spreceiver->pad)
        PLAYER_handoverpad(ms.spreceiver, taker);
    // The receiver is forgotten even if he had no pad, so a caller that needs his position must
    // read it first.
    ms.spreceiver = nullptr;
}

void enterstage3(MATCHPLAYER* taker)
{
    MATCHSTATE& ms = matchstate;
    // The pad has to be back before aimpad is set below, or aimpad would be null while the
    // receiver still holds it.
    padback(taker);
    setpieceaim.cursor = nullptr;
    ms.flags |= MS::setpiece;
    ms.aimpad = taker->pad;
    ms.aimmode = 1;
    matchhooks.event(PRESEVENT_SETPIECEHANDOVER);
}

// Starts a hop from the cursor's present place to arcpoints[hop]. It rises for hopticks and falls
// for as long, so the distance is spread over twice that: dx 640 with hopticks 20 gives 16 a tick.
void newhop()
{
    SETPIECEAIM& a = setpieceaim;
    SIMVECTOR d;
    const int32_t length = SIMMATH_delta(&a.cursorpos, &a.arcpoints[a.hop], &d);
    a.hopticks = BALL_risetime(length / 16);
    // A very short hop can have a rise time of 0, which would divide by zero below.
    if (a.hopticks == 0)
        a.hopticks = 8;
    a.hopstepx = d.dx / (2 * a.hopticks);
    a.hopstepz = d.dz / (2 * a.hopticks);
    a.hopelapsed = 0;
}

// Point 1 moves onto the owner's team-mate nearest to it.
void pullpoint1(int32_t excludeslot)
{
    // Without an owner, a team or a player found, the point stays where the formation put it. Its
    // y is kept in any case.
    const MATCHPLAYER* o = matchstate.owner;
    if (!o || !o->team)
        return;
    if (MATCHPLAYER* p = TEAM_nearestto(&setpieceaim.arcpoints[1], o->team, excludeslot, nullptr)) {
        setpieceaim.arcpoints[1].x = p->mover.pos.x;
        setpieceaim.arcpoints[1].z = p->mover.pos.z;
    }
}

} // namespace

void SETPIECE_start(MATCHPLAYER* taker)
{
    MATCHSTATE& ms = matchstate;
    if (!taker || !taker->team || (ms.phase != ms.restart && !keeperball()))
        return;
    taker->stateticks = 0;
    // The default aim comes first, because the receiver is looked up around ms.aim.
    SETPIECE_defaultaim(taker);
    PLAYER_takepossession(taker);
    ms.sptaker = taker;
    ms.spreceiver = receivernear(taker, &ms.aim);
    if (!taker->pad && taker->team->humans)
        PLAYER_takepad(taker);
    ms.spstage = 0;
    ms.aimmode = 0;
    ms.aimpad = nullptr;
    matchhooks.event(PRESEVENT_SETPIECE);
    if (taker->pad && !keeperball() && !(ms.flags & MS::walkin))
        PAD_claim(padid(taker));
    SETPIECEAIM& a = setpieceaim;
    a.arcvariant = a.arcvariantcopy = 0;
    a.cursor = nullptr;
    a.cursorpos = ballstate.pos;
    a.hopticks = a.hopelapsed = a.hopstepx = a.hopstepz = a.hop = 0;
    a.cursorhidden = a.running = 0;
    // These points belong to variant 0, matching arcvariant above; SETPIECE_aimarc loads new ones
    // only when the variant changes.
    FORM_restartpositions(taker->team->end, 0, a.arcpoints);
}

void SETPIECE_defaultaim(MATCHPLAYER* taker)
{
    MATCHSTATE& ms = matchstate;
    const int32_t a = pitch.halfwidth - 240;
    switch (ms.phase) {
    case 1: {
        const SIMPOINT& o = ballstate.outpos;
        ms.aim = {o.x >= 0 ? a : -a, o.y, o.z};
        break;
    }
    case 2: {
        SIMPOINT p = {ballstate.pos.x >= 0 ? 0 : -a, 0, pitch.halflength - 384};
        if (taker->team->end == 1)
            p.z = -p.z;
        ms.aim = p;
        break;
    }
    case 5: {
        const SIMPOINT& t = taker->mover.pos;
        // The aim lies at most 320 from the taker on each axis, toward x 0 and the opposite goal
        // line. A taker at x 500 aims at x 180, one at x 100 at x 0.
        const int32_t line = pitch.goalline[taker->team->end == 0 ? 1 : 0];
        const int32_t dx = clampi(-t.x, -320, 320), dz = clampi(line - t.z, -320, 320);
        ms.aim = {t.x + dx, 0, t.z + dz};
        break;
    }
    default:
        ms.aim = pitch.centre;
        break;
    }
}

int32_t SETPIECE_update(MATCHPLAYER* taker, int32_t limit)
{
    MATCHSTATE& ms = matchstate;
    SETPIECEAIM& aim = setpieceaim;
    ms.spresult = 0;
    // The acting pad is the receiver's in stage 1 and otherwise the taker's. An armed quick kick
    // belongs to the taker even though spstage may still be 1.
    PADSLOT* s = ms.spstage == 1 && !ms.sparmed && ms.spreceiver ? ms.spreceiver->pad : taker->pad;
    int32_t code = 0;
    const bool human = taker->pad || (ms.spreceiver && ms.spreceiver->pad);
    if (human) {
        // Somebody has a pad, but not the player whose turn it is in this stage: begin again from
        // stage 0.
        if (!s) {
            ms.spstage = 0;
            SETPIECE_start(taker);
            return 0;
        }
        // Phase 3 and the keeper's ball have no cursor stage, so stage 1 leads straight to 3.
        const bool skip2 = ms.phase == 3 || keeperball();
        if (s->released == 0x100) {
            int32_t st = ms.spstage + 1;
            if (st == 2 && skip2)
                st = 3;
            if (st == 4)
                st = 0;
            ms.spstage = st;
            if (st == 0) {
                matchhooks.event(PRESEVENT_SETPIECE);
                if (taker->pad)
                    PAD_claim(padid(taker));
            } else if (st == 1) {
                PAD_claim(-1);
                MATCHPLAYER* r = receivernear(taker, &ms.aim);
                if (r && !r->pad && !iskeeper(r) && taker->pad) {
                    ms.spreceiver = r;
                    PLAYER_handoverpad(taker, r);
                    ms.featured = r;
                    ms.aimmode = 2;
                    matchhooks.event(PRESEVENT_SETPIECERECEIVER);
                } else {
                    ms.spstage = skip2 ? 3 : 2;
                    // Straight on without the entry actions of that stage.
                }
            } else if (st == 2) {
                matchhooks.event(PRESEVENT_SETPIECESTEP);
                padback(taker);
                ms.aimmode = 0;
                ms.aimpad = nullptr;
            } else {
                enterstage3(taker);
            }
            // The acting pad may have changed hands.
            s = ms.spstage == 1 && !ms.sparmed && ms.spreceiver ? ms.spreceiver->pad : taker->pad;
            if (!s)
                return 0;
        }
        const int32_t pressed = s->pressed;
        if (pressed == 0x10 || pressed == 0x20 || (pressed == 0x40 && ms.phase != 5))
            PAD_claim(-1);
        if (pressed == 0x40) {
            // The aim is fixed on the receiver before padback forgets him.
            if (ms.spreceiver) {
                ms.aim = ms.spreceiver->mover.pos;
                padback(taker);
            }
            if (ms.phase == 5)
                PAD_claim(padid(taker));
            aim.cursor = nullptr;
            ms.aimmode = 0;
            ms.aimpad = nullptr;
            ms.sparmed = 1;
            s = taker->pad ? taker->pad : s;
        }
        // An armed kick goes off at the release or once the hold passes 40: at 40 it still waits,
        // at 41 it fires.
        if (s->released == 0x40 || (ms.sparmed && s->hold > 40)) {
            if (!iskeeper(taker)) {
                code = ms.phase == 1 || ms.phase == 5 ? 9 : 8;
            } else {
                PAD_claim(-1);
                // For a goalkeeper the stage picks the code. Stage 2 gives 0, which counts as no
                // result, so the aiming goes on.
                const int32_t bystage[4] = {4, 2, 0, 6};
                code = bystage[ms.spstage & 3];
            }
            ms.sparmed = 0;
        } else if (ms.sparmed) {
            return 0;
        } else {
            switch (ms.spstage) {
            case 0:
                // His own direction and charge: decided when the button
                // comes up, so that the kick reads the button and how long
                // it was held (at the press the pad holds neither, and every
                // such kick was the shortest ground pass).
                SETPIECE_turntaker(taker);
                if (s->released == 0x10)
                    code = 1;
                else if (s->released == 0x20)
                    code = 4;
                break;
            case 1:
                if (pressed == 0x10) {
                    code = 2;
                    if (ms.spreceiver)
                        ms.aim = ms.spreceiver->mover.pos;
                }
                break;
            case 2:
                // The cursor and its points are brought up to date before the press is looked at,
                // so code 3 uses this step's points.
                SETPIECE_aimarc(taker->team->end, s);
                if (pressed & 0x30) {
                    taker->team->routinestep = 1;
                    code = 3;
                }
                break;
            default:
                // Only 0x10 alone gives 6. With both buttons down, 0x30, the equality fails and
                // the result is 7.
                if (pressed == 0x10)
                    code = 6;
                else if (pressed & 0x20)
                    code = 7;
                break;
            }
        }
    }
    if (!code && !taker->pad && ms.spstage == 0) {
        PAD_claim(-1);
        if (ms.phase == 1) {
            MATCHPLAYER* mate = TEAM_nearesttoball(taker->team, taker->slot);
            // The largest integer stands for no team-mate, so only the 300-tick timer can then
            // release the throw.
            const int32_t d = mate ? taker->team->mates[taker->index][mate->index] : 0x7FFFFFFF;
            if ((mate && d < 800) || taker->stateticks > 300)
                code = 8;
        } else if (taker->stateticks > limit) {
            const int32_t z = taker->mover.pos.z;
            const bool attackingthird = taker->team->end == 0 ? z > pitch.thirdline[1] : z < pitch.thirdline[0];
            // The random draw stands last, so none is used up here outside phase 5 and the
            // attacking third. If the low bit is even odds, code 10 comes half the time there, and
            // 8 and 3 a quarter each; elsewhere 8 and 3 share evenly.
            if (ms.phase == 5 && attackingthird && (SIMMATH_random() & 1)) {
                code = 10;
            } else if (SIMMATH_random() & 1) {
                taker->team->routinestep = 0;
                code = 8;
            } else {
                const int32_t variant = SIMMATH_random() & 3;
                FORM_restartpositions(taker->team->end, variant, aim.arcpoints);
                taker->team->routinestep = 1;
                // This must follow the loading of the formation, which would overwrite point 1.
                pullpoint1(taker->slot);
                code = 3;
            }
        }
    }
    if (!code)
        return 0;
    ms.spresult = code;
    PAD_savestate(s ? s : taker->pad);
    // The cursor, the flag and the aim mode are dropped, but ms.aim keeps its place.
    aim.cursor = nullptr;
    ms.flags &= ~MS::setpiece;
    SETPIECE_clearaim();
    matchhooks.event(PRESEVENT_TAKER);
    return 1;
}

// Enters stage 3 directly, without the button steps; nothing happens if the taker has no pad.
void SETPIECE_handover(MATCHPLAYER* taker)
{
    MATCHSTATE& ms = matchstate;
    if (!taker || !taker->pad)
        return;
    ms.spstage = 3;
    padback(taker);
    setpieceaim.cursor = nullptr;
    ms.flags |= MS::setpiece;
    ms.aimpad = taker->pad;
    ms.aimmode = 1;
    matchhooks.event(PRESEVENT_SETPIECEHANDOVER);
    // The pad's saved state and current press are wiped, so a press made before the handover is
    // not taken for a stage 3 kick.
    PAD_clearsaved(taker->pad);
    taker->pad->pressed = 0;
}

void SETPIECE_clear()
{
    setpieceaim.cursor = nullptr;
    matchstate.aimmode = 0;
    matchstate.aimpad = nullptr;
    matchstate.flags &= ~MS::setpiece;
}

void SETPIECE_clearaim()
{
    matchstate.aimmode = 0;
    matchstate.aimpad = nullptr;
}

void SETPIECE_moveaim()
{
    MATCHSTATE& ms = matchstate;
    const PADSLOT* pad = ms.aimpad;
    if (!pad || ms.aimmode != 1 || setpieceaim.cursor || !(pad->word & DIRBITS))
        return;
    // The speed is 16 units a tick on each axis, so 32 a call when the clock advances 2. If
    // opposite bits are both set, 1 beats 2 and 8 beats 4.
    const int32_t step = 16 * matchclock.steps;
    if (pad->word & 1)
        ms.aim.x += step;
    else if (pad->word & 2)
        ms.aim.x -= step;
    if (pad->word & 8)
        ms.aim.z += step;
    else if (pad->word & 4)
        ms.aim.z -= step;
    ms.aim.y = 0;
    ms.aim.x = clampi(ms.aim.x, -pitch.halfwidth, pitch.halfwidth);
    ms.aim.z = clampi(ms.aim.z, -pitch.halflength, pitch.halflength);
}

void SETPIECE_aimarc(int32_t end, PADSLOT* slot)
{
    SETPIECEAIM& a = setpieceaim;
    const int32_t steps = matchclock.steps;
    if (slot->pressed & 0x80)
        a.cursorhidden ^= 1;
    if (slot->word & DIRBITS) {
        const int32_t w = slot->word;
        // Bit 8 is tested first, so 8 with 1 gives variant 0; bit 2 alone also gives 0.
        const int32_t variant = (w & 8) ? 0 : (w & 1) ? 1 : (w & 4) ? 2 : 0;
        // Only a change reloads the points, so holding a direction does not restart the hop on
        // every call.
        if (variant != a.arcvariant) {
            a.arcvariant = a.arcvariantcopy = variant;
            a.hop = 0;
            FORM_restartpositions(end, variant, a.arcpoints);
        }
        // The taker does not walk with the directions that choose the points.
        slot->buttons &= ~DIRBITS;
    }
    if (a.cursorhidden) {
        a.cursorpos = ballstate.pos;
        // Hop 0 makes the cursor set out from the ball again when it is shown.
        a.hop = 0;
        return;
    }
    if (a.arcvariant < 0 || a.arcvariant > 2 || a.hop < 0 || a.hop > 3)
        a.arcvariant = a.hop = 0;
    // Done on each call, so point 1 follows the team-mate as he moves; a hop already under way
    // keeps its steps.
    if (matchstate.owner)
        pullpoint1(matchstate.owner->slot);
    if (a.hop == 0) {
        a.cursorpos = ballstate.pos;
        a.hop = 1;
        newhop();
    } else {
        a.hopelapsed += steps;
        if (a.hopelapsed > 2 * a.hopticks) {
            a.hop += 1;
            // The cycle is ball to point 1, point 1 to point 2, then back to the ball without a
            // hop.
            if (a.hop >= 3) {
                a.cursorpos = ballstate.pos;
                a.hop = 1;
            }
            newhop();
        }
    }
    a.cursorpos.x += a.hopstepx * steps;
    a.cursorpos.z += a.hopstepz * steps;
    const int16_t* h = ballstate.heighttable;
    if (h) {
        // The index climbs to 148 halfway and falls back, and subtracting h[j] puts both ends on
        // the ground. With hopticks 20, i runs 128, 148, 128 while j stays 128.
        const int32_t i = clampi(148 - absval(a.hopticks - a.hopelapsed), 0, 148);
        const int32_t j = clampi(148 - a.hopticks, 0, 148);
        const int32_t y = h[i] - h[j];
        a.cursorpos.y = y < 0 ? 0 : y;
    }
    a.running = 1;
    a.cursor = &a.cursorpos;
}

void SETPIECE_turntaker(MATCHPLAYER* taker)
{
    const PADSLOT* pad = taker->pad;
    if (!pad || (pad->buttons & 0x7FF0))
        return;
    MOVER& m = taker->mover;
    // Wrapped before the turn is added, so the heading can leave 0 to 1023 until the next call:
    // 1022 plus 8 is 1030, then 6.
    m.heading &= 1023;
    const int32_t r = 4 * matchclock.steps;
    const int32_t b = pad->buttons;
    switch (taker->state) {
    case 15:
        if (b & 8)
            m.heading += m.pos.x >= 0 ? -r : r;
        else if (b & 4)
            m.heading += m.pos.x >= 0 ? r : -r;
        break;
    case 29:
        if (b & 8)
            m.heading -= r;
        else if (b & 4)
            m.heading += r;
        break;
    case 16:
    case 17:
    case 28: {
        const SIMPOINT& spot = ballstate.restartspot;
        // He walks round the spot: his present angle from it is shifted by 2 * r, and the target
        // lies at that angle on a circle of 80 or 160.
        int32_t h = intatan(m.pos.x - spot.x, m.pos.z - spot.z);
        if (b & 8)
            h += 2 * r;
        else if (b & 4)
            h -= 2 * r;
        SIMPOINT q;
        SIMMATH_offsetpoint(&spot, taker->state == PS::corner ? 80 : 160, h, &q);
        // At a corner he is kept at least 32 outside the side line on his own side.
        if (taker->state == PS::corner && m.pos.x != 0) {
            const int32_t edge = pitch.halfwidth + 32;
            if (m.pos.x > 0 && q.x < edge)
                q.x = edge;
            else if (m.pos.x < 0 && q.x > -edge)
                q.x = -edge;
        }
        // Indoors this comes last and overrides the corner rule, bringing him 32 inside the
        // boundary.
        if (pitch.venue == VENUE_INDOOR) {
            q.x = clampi(q.x, 32 - pitch.halfwidth, pitch.halfwidth - 32);
            q.z = clampi(q.z, 32 - pitch.halflength, pitch.halflength - 32);
        }
        MOVE_settarget(&m, &q);
        // He faces the ball from the target point, not from where he stands now.
        m.heading = intatan(ballstate.pos.x - q.x, ballstate.pos.z - q.z);
        break;
    }
    default:
        break;
    }
}

// A null player is given state -1, which falls to the default and answers false. A goal kick also
// counts the steps after 4.
bool SETPIECE_takerwaits(const MATCHPLAYER* p)
{
    switch (p ? p->state : -1) {
    case PS::kickoff:
    case PS::penalty:
    case PS::shootoutkick:
        return p->statearg == 3;
    case PS::throwin:
        return p->statearg == 5;
    case PS::corner:
    case PS::freekick:
        return p->statearg == 4;
    case PS::goalkick:
        return p->statearg >= 4;
    default:
        return false;
    }
}

} // namespace kova
