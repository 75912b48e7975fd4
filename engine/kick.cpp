/*
 * Turns a released button into a struck ball. The charge and aim routines build a vector from the
 * ball, PLAYER_preparekick fits it to a KICKPROFILE row, and PLAYER_requestkick stores the outcome
 * in the shared kickrequest, whose done flag is 0 while a strike is pending. PLAYER_statekick then
 * takes the kicker through approach, strike and follow-through, while PLAYER_executekick launches
 * the ball from the request and sets done again. The request must therefore be filled before the
 * kick state runs, and PLAYER_aimzones built before a shot is aimed at a zone. Angles run 1024 to
 * the circle, with 0 toward +z and 256 toward +x.
 */
#include "engine/kick.h"

#include "lib/gfx/trig.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/eventlog.h"
#include "engine/hooks.h"
#include "engine/launch.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/offside.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/tackle.h"
#include "services/matchsetup.h"

namespace kova {

// One request serves the whole match, so a new one overwrites the last; kicker tells whose it is.
KICKREQUEST kickrequest;
// Each zone holds an x offset from the goal's centre and a height. Zones 0-2 lie under the bar,
// 3-5 at half height and 6-8 near the ground, with x rising along each row.
int32_t PLAYER_aimzones[9][2];

namespace {

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
// Size of the turn between two directions, whichever way round is shorter: 1000 and 40 are 64
// apart, not 960.
int32_t folded(int32_t a, int32_t b) { return absval(SIMMATH_wrapangle(a - b)); }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t angleof(int32_t dx, int32_t dz) { return intatan(dx, dz) & 1023; }
bool iskeeper(const MATCHPLAYER* p) { return p->slot == 0; }
// A player without an attribute table counts as 8 in everything.
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }
// Clamped because it picks one of the three rows of AIMERROR and AIMRANGE.
int32_t skill() { return clampi(matchsetup.skill, 0, 2); }
bool shootoutperiod() { return matchclock.periodkind == PERIOD_SHOOTOUT; }

// Rows: kind, power factor, minimum, maximum, base lift, lift divisor, animation.
constexpr KICKPROFILE OUTFIELD[18] = {
    {1, 8, 720, 2400, 160, 16, ANI::longkick},
    {1, 0, 0, 0, 160, 0, ANI::longkick},
    {6, 8, 1440, 2880, 16, 64, 96},
    {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {4, 8, 960, 1200, 112, 64, ANI::header},
    {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {2, 8, 192, 1440, 0, 32, ANI::pass},
    {7, 4, 96, 720, 0, 0, ANI::backheel},
    {6, 8, 1440, 2880, 16, 64, ANI::volley},
    {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {4, 8, 240, 720, 112, 64, ANI::header},
    {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {3, 8, 1440, 2880, 16, 64, ANI::shot},
    {7, 4, 96, 720, 0, 0, ANI::backheel},
    {6, 8, 1440, 2880, 16, 64, ANI::volley},
    {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {4, 8, 240, 720, 112, 64, ANI::header},
    {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
};
// The three keeper rows replace the eighteen of OUTFIELD while he is on the ground.
constexpr KICKPROFILE KEEPERLONG = {1, 8, 1440, 4320, 160, 32, ANI::longkick};
constexpr KICKPROFILE KEEPERPASS = {2, 8, 192, 1440, 0, 32, ANI::pass};
constexpr KICKPROFILE KEEPERSHOT = {3, 8, 960, 2400, 16, 64, ANI::longkick};
// Pairs of forward and backward rows, in the order loft, pass, shot, for a player who is off the
// ground.
constexpr KICKPROFILE AIRBORNE[6] = {
    {4, 8, 960, 1200, 112, 64, ANI::header}, {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {4, 8, 240, 720, 112, 64, ANI::header},  {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
    {4, 8, 240, 720, 112, 64, ANI::header},  {5, 4, 480, 1440, 80, 32, ANI::overheadkick},
};
// The chip rows that are selected (the table's first two, flicks, never are).
constexpr KICKPROFILE CHIP[2] = {{14, 10, 96, 768, 160, 16, ANI::chip}, {14, 0, 0, 0, 160, 0, ANI::chip}};

// Pad direction 0-8 to aim zone, by the shooter's end.
constexpr int32_t ZONEBYDIR[2][9] = {{4, 1, 2, 5, 8, 7, 6, 3, 0}, {4, 1, 0, 3, 6, 7, 8, 5, 2}};

// By attribute value; the values reach 20, the series goes on as the computer's tables do.
constexpr int16_t AIMERROR[3][21] = {
    {3888, 144, 128, 128, 112, 96, 80, 64, 64, 48, 48, 48, 32, 16, 16, 0, 0, 0, 0, 0, 0},
    {0, 208, 208, 192, 160, 144, 128, 112, 80, 64, 48, 32, 16, 16, 8, 8, 8, 0, 0, 0, 0},
    {0, 192, 176, 160, 144, 128, 112, 96, 80, 80, 64, 64, 48, 32, 32, 16, 16, 8, 0, 0, 0},
};
// Distance from ball to target, by skill and attribute 12, up to which a shot keeps its plain
// error; past it PLAYER_aimshot makes the shot much wilder.
constexpr int16_t AIMRANGE[3][21] = {
    {120, 864, 1008, 1008, 1200, 1344, 1440, 1536, 1536, 1584, 1728, 1776, 2112, 2304, 2544, 2784, 3264, 3360, 3600,
     3840, 4080},
    {4080, 672, 816, 816, 1008, 1152, 1248, 1344, 1296, 1392, 1296, 1632, 1968, 2160, 2400, 2592, 3360, 3504, 3696,
     3936, 4080},
    {4080, 672, 816, 816, 1008, 1056, 1248, 1344, 1344, 1392, 1536, 1728, 1920, 2208, 2352, 2640, 3120, 3168, 3408,
     3648, 3888},
};

// Step in x and z for each of the eight facings, an eighth of a circle apart, starting at +z and
// turning toward +x.
constexpr int32_t FACINGSTEP[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

// Kinds whose ball is pinned at the launch and that wait for the contact frame.
bool pinned(int32_t kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12: case 14: case 16:
        return true;
    default:
        return false;
    }
}

// Asked before an abandoned kick sets AC_ENDED, so that a strike already being played is not cut
// short.
bool strikinganim(int32_t a)
{
    switch (a) {
    case 58: case 59: case 61: case 72: case 91: case 96: case 97: case 186: case 187: case 198: case 200:
        return true;
    default:
        return false;
    }
}

// Striking animations that carry the player: he strikes where he stands.
bool movinganim(int32_t a)
{
    switch (a) {
    case 58: case 59: case 62: case 72: case 74: case 75: case 86: case 87: case 88: case 91: case 96: case 97:
    case 173: case 181: case 186: case 187: case 198: case 201: case 202:
        return true;
    default:
        return false;
    }
}

// The gaits from which a pass or shot within an eighth of a circle of the heading gets its running
// version.
bool runninganim(int32_t a) { return a == 34 || (a >= 41 && a <= 47) || a == 50; }

// The goal line the team attacks, and the sign toward it.
int32_t attackedline(const MATCHTEAM* t) { return t->end == 0 ? pitch.goalline[1] : pitch.goalline[0]; }
int32_t towardgoal(const MATCHTEAM* t) { return t->end == 0 ? 1 : -1; }

// The rule flags' extra power for the team (bits 15 and 16).
bool teamboost(const MATCHPLAYER* p)
{
    return p->team && (matchsetup.ruleflags & (1 << (15 + (p->team->index & 1))));
}

void setvector(SIMVECTOR* out, int32_t dx, int32_t dz, int32_t length)
{
    out->length = length;
    out->dx = dx;
    out->dz = dz;
}

// The pad's direction, or his facing step when the pad gives none.
bool padstep(const MATCHPLAYER* p, const PADSLOT* pad, int32_t* dx, int32_t* dz)
{
    // The return value tells the caller whether the direction was really pressed; stepvector uses
    // the exact heading instead of the facing step when it was not.
    if (pad->stepx || pad->stepz) {
        *dx = pad->stepx;
        *dz = pad->stepz;
        return true;
    }
    *dx = FACINGSTEP[p->mover.facing & 7][0];
    *dz = FACINGSTEP[p->mover.facing & 7][1];
    return false;
}

void stepvector(const MATCHPLAYER* p, int32_t length, bool isexplicit, int32_t dx, int32_t dz, SIMVECTOR* out)
{
    // 181/256 is about 0.707, which keeps a diagonal as long as a straight kick: a length of 1440
    // becomes 1018 along each axis.
    if (dx && dz)
        length = (length * 181) >> 8;
    if (isexplicit)
        setvector(out, dx * length, dz * length, SIMMATH_octdistance(dx * length, dz * length));
    else
        SIMMATH_polarvector(length, p->mover.heading, out);
}

// The analogue axes' strength, 16.16 (1.0 at full deflection).
int32_t axisstrength(const PADSLOT* pad)
{
    // No root is taken, so the result goes with the square of the deflection; the 64-bit sum
    // leaves room for the 16-bit shift.
    int64_t s = int64_t(pad->axisx) * pad->axisx + int64_t(pad->axisz) * pad->axisz;
    return int32_t((s << 16) / 419430400);
}

void playeffect(SFX effect, const SIMPOINT* at) { MATCH_playeffect(effect, at); }

void crowdeffect()
{
    // The volume, 75 to 99, is drawn before the chance is, so a random number is used up even when
    // no effect follows. Remainders 8 and 9 play one, two in ten.
    int32_t volume = 75 + SIMMATH_random() % 25;
    if (SIMMATH_random() % 10 > 7) {
        SFX effect = SFX(SFX_CROWD + SIMMATH_random() % 5);
        matchhooks.effectvolume(effect, volume);
    }
}

} // namespace

void PLAYER_clearkick()
{
    kickrequest.kicker = nullptr;
    kickrequest.receiver = nullptr;
    for (int32_t& w : kickrequest.vector)
        w = 0;
    kickrequest.lift = 0;
    kickrequest.animarg = 0;
    kickrequest.power = 0;
    kickrequest.kind = 2;
    // Marks that no strike is pending; PLAYER_statekick would otherwise try to launch or wait for
    // this empty request.
    kickrequest.done = 1;
    kickrequest.turn = 0;
}

void PLAYER_buildaimzones()
{
    // Targets stay 32 inside the bar, the ground and the posts. Reads the pitch's measures, so it
    // has to run again when they change; a goal 384 wide gives x offsets of -160, 0 and 160.
    const int32_t heights[3] = {pitch.barheight - 32, pitch.barheight / 2, 32};
    const int32_t side = pitch.goalwidth / 2 - 32;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            PLAYER_aimzones[row * 3 + col][0] = (col - 1) * side;
            PLAYER_aimzones[row * 3 + col][1] = heights[row];
        }
}

// More than 384 of 1024 is over 135 degrees away from the heading. A ball played square, 256 away,
// still counts as forward and gets no backheel or overhead kick.
int32_t PLAYER_isbackward(int32_t a, int32_t b) { return folded(a, b) > 384; }

// Stands in for the button that suits a pass of this length. The middle value, 48, is the 0x30
// that PLAYER_kickprofile accepts for a chip and PLAYER_preparekick keeps out of pass aiming.
int32_t PLAYER_passbutton(int32_t length)
{
    if (length < 1440)
        return 32;
    if (length < 1920)
        return 48;
    return 16;
}

// Picks the row from the button, the ball's height above the feet and whether the aim lies behind
// the player. A zero aim counts as forward. Callers must cope with nullptr, which means that an
// airborne player cannot reach the ball.
const KICKPROFILE* PLAYER_kickprofile(const MATCHPLAYER* p, int32_t button, int32_t dx, int32_t dz)
{
    int32_t group = button == KICK_SHOT ? 2 : (button & KICK_LOFT) ? 0 : 1;
    int32_t backward = 0;
    if (dx || dz)
        backward = PLAYER_isbackward(angleof(dx, dz), p->mover.heading);
    int32_t h = ballstate.pos.y - p->mover.pos.y;
    if (p->mover.pos.y != 0) {
        // Off the ground the ball must be at least 56 above his feet, or there is nothing to head
        // or hook.
        if (h < 56)
            return nullptr;
        return &AIRBORNE[2 * group + backward];
    }
    // Tested ahead of the keeper's rows, so a keeper with a pad can chip too.
    if (p->pad && (button == 0x30 || button == 0x2000) && p->pad->extrabuttons == 1)
        return &CHIP[backward];
    // Below 32 the ball is played from the ground, below 112 it is volleyed, and above that
    // headed. A forward pass with the ball at 50 gives group 1, band 1 and row 6 + 2 = 8, the
    // volley.
    int32_t band = h < 32 ? 0 : h < 112 ? 1 : 2;
    int32_t row = 6 * group + 2 * band + backward;
    if (!iskeeper(p))
        return &OUTFIELD[row];
    // Rows 0-5 are the loft group, so a keeper's lofted ball is the long kick at whatever height
    // or direction. Forward shot rows get the shot; his backward shots end up as passes.
    if (row < 6)
        return &KEEPERLONG;
    if (row == 12 || row == 14 || row == 16)
        return &KEEPERSHOT;
    return &KEEPERPASS;
}

// Turns the time a button was held, or the stick's deflection, into a kick vector. Without a pad
// the output is left untouched; with a pad but no fitting row it is zero.
void PLAYER_chargevector(MATCHPLAYER* p, SIMVECTOR* out)
{
    const PADSLOT* pad = p->pad;
    if (!pad)
        return;
    int32_t dx, dz;
    bool isexplicit = padstep(p, pad, &dx, &dz);
    setvector(out, 0, 0, 0);
    const KICKPROFILE* row = PLAYER_kickprofile(p, pad->released, dx, dz);
    if (!row)
        return;
    int32_t power = row->power, lo = row->minlength, hi = row->maxlength;
    // The limits grow together with the power; otherwise the clamp would take the boost away
    // again.
    if (teamboost(p) && (pad->released & 0x50)) {
        power += power / 2;
        lo += lo / 2;
        hi += hi / 2;
    }
    if (pad->analog) {
        int32_t m = axisstrength(pad);
        int32_t dir = m ? angleof(pad->axisx, pad->axisz) : p->mover.heading;
        // The stick takes the place of the hold time, on the same scale of 120 that pad class 2
        // uses. A centred stick gives length 0, which the clamp raises to the row's minimum, along
        // the heading.
        int32_t q = fixmul(120, m);
        int32_t length = clampi(power * q * q / 8, lo, hi);
        PAD_claim(-1);
        SIMMATH_polarvector(length, dir, out);
        return;
    }
    int32_t hold = pad->hold;
    int32_t length;
    if (pad->padclass == 2) {
        hold = hold > 120 ? 120 : hold;
        length = power * hold * hold / 8;
    } else {
        // Length grows with the square of the hold. With a pass's power of 8, a hold of 20 gives 8
        // * 400 / 5 = 640 here, but 8 * 400 / 8 = 400 for pad class 2, which may go on charging to
        // 120.
        hold = hold > 60 ? 60 : hold;
        length = power * hold * hold / 5;
    }
    stepvector(p, clampi(length, lo, hi), isexplicit, dx, dz, out);
}

// Like PLAYER_chargevector, but the length is not held to the row's limits and there is no team
// boost. With no fitting row the power is 0, and so is the throw.
void PLAYER_throwvector(MATCHPLAYER* p, SIMVECTOR* out)
{
    const PADSLOT* pad = p->pad;
    if (!pad)
        return;
    int32_t dx, dz;
    bool isexplicit = padstep(p, pad, &dx, &dz);
    setvector(out, 0, 0, 0);
    const KICKPROFILE* row = PLAYER_kickprofile(p, pad->released, dx, dz);
    int32_t power = row ? row->power : 0;
    if (pad->analog) {
        int32_t m = axisstrength(pad);
        // The mask brings a negative result back onto the circle: 100 - 256 becomes 868.
        int32_t dir = (angleof(pad->axisx, pad->axisz) - 256) & 1023;
        if (m == 0) {
            // A fifth in 16.16, so a centred stick still gives a short throw straight ahead.
            m = 13107;
            dir = p->mover.heading;
        }
        int32_t q = fixmul(120, m);
        SIMMATH_polarvector(power * q * q / 8, dir, out);
    } else {
        int32_t hold = pad->hold > 120 ? 120 : pad->hold;
        stepvector(p, power * hold * hold / 8, isexplicit, dx, dz, out);
    }
    PAD_claim(-1);
}

// Gives the vector from the ball to a point in the goal, and that point's height as the lift. For
// a player with a pad, zone is a pad direction 0-8, -1 means none and -2 a straight shot from
// where he stands; without a pad the zone is drawn at random. The player must have a team.
void PLAYER_aimshot(MATCHPLAYER* p, SIMVECTOR* out, int32_t* lift, int32_t zone)
{
    const MATCHTEAM* team = p->team;
    const SIMPOINT& ball = ballstate.pos;
    SIMPOINT target = {0, 0, 0};
    // The goal attacked; in a shoot-out the goal of the side that does not hold restartend.
    int32_t goalz;
    if (matchstate.phase == PHASE_SHOOTOUT) {
        const MATCHTEAM& keeperside = matchteams[(matchstate.restartend & 1) ^ 1];
        // The line this side defends, with the target set 16 behind it as in open play, so that
        // the ball is aimed through the goal and not at its line.
        goalz = keeperside.end == 0 ? pitch.goalline[0] - 16 : pitch.goalline[1] + 16;
    } else {
        goalz = attackedline(team) + 16 * towardgoal(team);
    }
    if (p->pad) {
        // Direction 0 maps to zone 4, the centre of the goal, for both ends.
        if (zone == -1)
            zone = 0;
        if (zone == -2) {
            target.x = p->mover.pos.x;
            target.y = 160;
        } else if (p->pad->analog) {
            // Full deflection reaches just outside the posts.
            int32_t reach = pitch.halfgoalwidth + 32;
            int32_t x = p->pad->axisx * reach / 80;
            target.x = team->end == 0 ? x : -x;
            // An axisz of 80 aims at the ground, -80 at the bar and 0 at half height.
            target.y = clampi(pitch.barheight / 2 - p->pad->axisz * (pitch.barheight / 2) / 80, 0, pitch.barheight);
        } else {
            // The table mirrors left and right by end, because x runs the other way for a team
            // that attacks toward -z.
            int32_t z = ZONEBYDIR[team->end & 1][clampi(zone, 0, 8)];
            target.x = PLAYER_aimzones[z][0];
            target.y = PLAYER_aimzones[z][1];
        }
        COMM_logplayerevent(p, PLAYEREVENT_SHOTAIMED, nullptr);
    } else {
        int32_t z;
        // 27 of the 128 values exceed 100, so about one shot in five goes down the middle and the
        // rest toward a side.
        if ((SIMMATH_random() & 0x7F) > 100) {
            constexpr int32_t middle[3] = {1, 4, 7};
            z = middle[SIMMATH_random() % 3];
        } else {
            constexpr int32_t sides[6] = {0, 3, 6, 2, 5, 8};
            z = sides[SIMMATH_random() % 6];
        }
        target.x = PLAYER_aimzones[z][0];
        target.y = PLAYER_aimzones[z][1];
    }
    target.z = goalz;

    // Attribute 11 governs the error and attribute 12 the range; both are clamped to the 21
    // columns of the tables.
    int32_t a11 = clampi(attr(p, 11), 0, 20), a12 = clampi(attr(p, 12), 0, 20);
    int32_t d = AIMERROR[skill()][a11];
    int32_t e = AIMRANGE[skill()][a12];
    bool spotkick = matchstate.phase == PHASE_PENALTY || shootoutperiod();
    if (p->pad && p->pad->padclass == 0)
        d = 2 * d / 3;
    else if (p->pad && p->pad->padclass == 2 && !spotkick) {
        d = 3 * d / 2;
        // The range loses 1440 but not below 576: 2544 becomes 1104, and both 2016 and 1008 become
        // 576.
        e = e >= 2016 ? e - 1440 : 576;
    }
    SIMVECTOR v;
    int32_t distance = SIMMATH_delta(&ball, &target, &v);
    bool beyond = distance > e;
    // Out of range the error is at least a goal's width, whatever the attribute says.
    if (beyond) {
        d += d / 2;
        if (d < pitch.goalwidth)
            d = pitch.goalwidth;
    }
    if (spotkick)
        d = 2 * d / 3;
    // The error is not spread: the shot misses its point by exactly d to one side or the other,
    // and hits it when d is 0.
    target.x += (SIMMATH_random() & 1) ? d : -d;
    // The second sideways shift either cancels the first or doubles it, so a shot from too far
    // goes toward its point half the time and 2 * d wide otherwise, and is higher in both cases.
    if (beyond) {
        target.y += d / 4;
        target.x += (SIMMATH_random() & 1) ? d : -d;
    } else if (target.y > pitch.barheight / 2 && (SIMMATH_random() & 1)) {
        // The lower bound of 2 keeps the modulus from being zero, since d is 0 for the best
        // attribute values.
        target.y += SIMMATH_random() % (d > 2 ? d : 2);
    }
    if (target.y < 16)
        target.y = 16;
    *lift = target.y;
    target.x = clampi(target.x, -2 * pitch.goalwidth, 2 * pitch.goalwidth);

    distance = SIMMATH_delta(&ball, &target, &v);
    int32_t dir = angleof(v.dx, v.dz);
    if ((dir >= 680 && dir <= 820) || (dir >= 201 && dir <= 329)) {
        // Nearly along the goal line: aim wide of the near side instead.
        int32_t shift = pitch.goalwidth + SIMMATH_random() % 48;
        target.x += p->mover.pos.x >= 0 ? -shift : shift;
        distance = SIMMATH_delta(&ball, &target, &v);
        dir = angleof(v.dx, v.dz);
    }
    // A straight shot keeps its true length up to 1920; from farther out it is cut to 1680 and may
    // fall short of the goal.
    if (zone == -2 && distance <= 1920) {
        *out = v;
        return;
    }
    if (zone == -2)
        distance = 1680;
    SIMMATH_polarvector(distance, dir, out);
}

// Bends a pass toward a team-mate near the spot where it would end. Returns at once without a pad
// or with pad class 2, leaving both the vector and the button as they came.
void PLAYER_aimpass(MATCHPLAYER* p, SIMVECTOR* vector, int32_t forward, int32_t* button)
{
    if (!p->pad || p->pad->padclass == 2)
        return;
    const MATCHTEAM* team = p->team;
    const SIMPOINT& ball = ballstate.pos;
    SIMPOINT aim = {ball.x + vector->dx, 0, ball.z + vector->dz};
    if (forward)
        aim.z = ball.z + 192 * towardgoal(team);
    // He is left out of the search when playing forward or taking a restart; otherwise he may be
    // the nearest himself, which counts as finding nobody. The range test relies on the restart
    // states lying together between PS::throwin and PS::freekick.
    int32_t exclude = (forward || (p->state >= PS::throwin && p->state <= PS::freekick)) ? p->slot : NOSLOT;
    MATCHPLAYER* r = TEAM_findplayer(&aim, team, exclude, 7, METRIC_DISTANCE, nullptr);
    if (r && r != p) {
        const MOVER& m = r->mover;
        // Aims ahead of a moving team-mate by 32 times his 16.16 velocity: a dx of 131072, or 2.0,
        // moves the point by 64.
        SIMPOINT lead = {m.pos.x + ((m.velocity.dx * 32) >> 16), 0, m.pos.z + ((m.velocity.dz * 32) >> 16)};
        SIMVECTOR tolead;
        SIMMATH_delta(&ball, &lead, &tolead);
        // The pass is bent by at most 128, an eighth of a circle; a team-mate farther off the
        // chosen line leaves it as pressed. A forward pass skips the test.
        if (forward || folded(angleof(tolead.dx, tolead.dz), angleof(vector->dx, vector->dz)) <= 128)
            *vector = tolead;
    } else {
        int32_t line = attackedline(team);
        // With nobody to pass to and the goal close, the pass becomes a ball of length 1440 aimed
        // just inside the post on the side it was pointing to.
        if (absval(p->mover.pos.x) <= 1440 && absval(line - p->mover.pos.z) <= 480) {
            int32_t side = aim.x >= 0 ? 1 : -1;
            SIMPOINT target;
            target.x = side * (pitch.halfgoalwidth - (SIMMATH_random() & 31));
            target.y = 0;
            target.z = line + towardgoal(team) * (SIMMATH_random() & 15);
            // Attribute 8 loses to the values 9-15, so 7 times in 16 the target moves by 48; from
            // 15 upward it stays put.
            if (attr(p, 11) < (SIMMATH_random() & 15))
                target.x += (SIMMATH_random() & 1) ? 48 : -48;
            SIMVECTOR v;
            SIMMATH_delta(&ball, &target, &v);
            SIMMATH_polarvector(1440, angleof(v.dx, v.dz), vector);
        }
    }
    if (button)
        *button = PLAYER_passbutton(vector->length);
}

// Aims the kick, fits it to its profile and files the request. Returns 1 when a strike is pending,
// or 0 when no row fits and the request has been closed again.
int32_t PLAYER_preparekick(MATCHPLAYER* p, int32_t button, const SIMVECTOR* vector, const void*)
{
    const MATCHTEAM* team = p->team;
    if (team && team->firsttimer == p)
        button = KICK_SHOT;
    SIMVECTOR v = {0, 0, 0};
    if (vector)
        v = *vector;
    const SIMPOINT& ball = ballstate.pos;
    int32_t lift = 0;
    bool quick = false, cross = false;
    const PADSLOT* pad = p->pad;
    if (pad && !iskeeper(p) && matchstate.phase == PHASE_INPLAY) {
        // A pass button tapped for less than 7 ticks is aimed as a pass whatever button the caller
        // gave, shots excepted.
        quick = (pad->released & KICK_PASS) && pad->hold < 7;
        const SIMPOINT& at = p->mover.pos;
        bool attackinghalf = at.z * towardgoal(team) > 0;
        if ((pad->released & KICK_LOFT) && absval(at.x) > pitch.halfboxwidth && absval(at.z) > pitch.boxline &&
            attackinghalf) {
            // From wide and deep in the attacking half, a lofted ball goes to a point 240 beyond
            // the pitch's middle line on the far side: a player at x 900 aims for -240. This
            // replaces the vector passed in.
            SIMPOINT far = {at.x > 0 ? -240 : 240, 0, at.z};
            SIMMATH_delta(&ball, &far, &v);
            int32_t h = p->mover.heading & 1023;
            // The cross animation is used only when he faces roughly toward the goal line, near
            // 512 for negative z and near 0 for positive; the ball's target is the same either
            // way.
            cross = at.z <= 0 ? (h > 400 && h < 600) : (h > 900 || h < 100);
        }
    }
    if (!iskeeper(p)) {
        if (button == KICK_SHOT)
            PLAYER_aimshot(p, &v, &lift, -1);
        else if (((button & KICK_PASS) || quick) && button != 0x30 && button != 0x2000)
            PLAYER_aimpass(p, &v, 0, nullptr);
    } else if (button & KICK_PASS) {
        PLAYER_aimpass(p, &v, 0, nullptr);
    }
    const KICKPROFILE* row = PLAYER_kickprofile(p, button, v.dx, v.dz);
    // The request is still overwritten, so nothing of an earlier kick survives, and is then closed
    // at once so that nothing is launched.
    if (!row || row->kind == 0) {
        SIMVECTOR zero = {0, 0, 0};
        PLAYER_requestkick(p, &zero, 0, 0, -1, 0);
        kickrequest.done = 1;
        ballstate.contactset = 0;
        return 0;
    }
    int32_t lo = row->minlength, hi = row->maxlength;
    if ((row->kind == 1 || row->kind == 3) && teamboost(p) && pad && (pad->released & 0x50)) {
        lo += lo / 2;
        hi += hi / 2;
    }
    // A weak or empty vector is raised to the row's minimum and then follows the heading if it has
    // no direction. Rows whose limits are both 0 give a ball that only goes up.
    int32_t length = clampi(v.length, lo, hi);
    int32_t dir = (v.dx || v.dz) ? angleof(v.dx, v.dz) : p->mover.heading;
    SIMMATH_polarvector(length, dir, &v);
    lift += row->lift;
    // Longer kicks rise more: a long kick of 1600 gets 160 + 1600 / 16 = 260. A shot already has
    // the height of its target as lift, so its length adds nothing.
    if (length != 0 && row->kind != 3) {
        int32_t f = row->divisor;
        if (row->kind == 4 && button == KICK_SHOT) {
            // Replaces the aimed height. With attribute 9 at 8 the lift falls between 144 and 200;
            // at 16 it is 144 every time.
            lift = 144 + (SIMMATH_random() & 7) * (16 - attr(p, 9));
            f = 0;
        } else if (row->kind == 4) {
            // A random divisor from 3 to 130 makes headers vary from steep to nearly flat: a
            // length of 960 adds between 320 and 7.
            f = (SIMMATH_random() & 0x7F) + 3;
        }
        if (f)
            lift += length / f;
    }
    PLAYER_requestkick(p, &v, lift, row->kind, cross ? ANI::cross : row->anim, 0);
    return 1;
}

// Limits the kick, chooses its receiver and the animation version, and fills kickrequest. The ball
// does not move here. An anim below 0 asks for the default of kinds 1 and 2; for other kinds it
// stays negative and none is started.
void PLAYER_requestkick(MATCHPLAYER* p, const SIMVECTOR* vector, int32_t lift, int32_t kind, int32_t anim,
                        int32_t animarg)
{
    SIMVECTOR v = *vector;
    int32_t turn = 0;
    MATCHPLAYER* receiver = nullptr;
    if (lift > 1120)
        lift = 1120;
    int32_t maxlength = (iskeeper(p) && kind == 1) ? pitch.halflength + pitch.length / 4 : 2880;
    if (teamboost(p))
        maxlength += maxlength / 2;
    int32_t dir = (v.dx || v.dz) ? angleof(v.dx, v.dz) : p->mover.heading;
    if (v.length > maxlength) {
        // Scaled along its own line: a vector rebuilt at the maximum by the
        // circle would reach up to an eighth farther than the octagonal
        // length it was cut to (a long diagonal pass flew out of play).
        v.dx = int32_t(int64_t(v.dx) * maxlength / v.length);
        v.dz = int32_t(int64_t(v.dz) * maxlength / v.length);
        v.length = maxlength;
    }

    const SIMPOINT& ball = ballstate.pos;
    // A shot struck from his own half is shown as a clearance; the kind, and with it the ball's
    // flight, stays that of a shot.
    if (kind == 3 && anim == ANI::shot && p->team && p->mover.pos.z * towardgoal(p->team) < 0)
        anim = ANI::clearance;
    if (kind == 2) {
        SIMPOINT aim = {ball.x + v.dx, 0, ball.z + v.dz};
        // The receiver is whoever of the team, keeper included, is nearest to where the pass would
        // end. The kicker cannot receive his own ball, so finding him means no receiver.
        receiver = TEAM_findplayer(&aim, p->team, NOSLOT, 7 | FIND_KEEPER, METRIC_DISTANCE, nullptr);
        if (receiver == p) {
            receiver = nullptr;
            anim = ANI::pass;
        }
        if (anim < 0)
            anim = ANI::pass;
    }
    if (kind == 1 && anim < 0)
        anim = ANI::longkick;

    if ((kind >= 1 && kind <= 4) || kind == 6 || kind == 16) {
        int32_t h = folded(p->mover.heading, dir);
        // Left and right versions of an animation have neighbouring numbers. The running and
        // jogging pairs and the airborne header add s, the others 1 - s, because their order is
        // reversed; a new pair has to be checked for which it follows.
        int32_t s = SIMMATH_wrapangle(dir - p->mover.heading) < 0 ? 1 : 0;
        int32_t current = ANIM_current(&p->anim);
        switch (anim) {
        case ANI::header:
            if (p->mover.pos.y != 0)
                anim = h <= 84 ? ANI::airheader : ANI::airheaderside + s;
            else
                anim = ANI::standingheader;
            break;
        case ANI::pass:
            anim = ANI::passside + (1 - s);
            turn = 1;
            if (runninganim(current) && matchstate.phase != 5 && h < 128)
                anim = ANI::runningpass + s;
            else if (current == ANI::jog && h > 128 && h < 256 && v.length < 960) {
                // A short pass to the side, 45 to 90 degrees off, is played without breaking the
                // jog, so the heading must not snap round at the strike.
                anim = ANI::jogpass + s;
                turn = 0;
            }
            break;
        case ANI::clearance:
            anim = ANI::clearance + (1 - s);
            turn = 1;
            break;
        case ANI::longkick:
            anim = ANI::longkickside + (1 - s);
            turn = 1;
            break;
        case ANI::shot:
            anim = ANI::shotside + (1 - s);
            turn = 1;
            if (runninganim(current) && h < 128)
                anim = ANI::runningshot + s;
            break;
        case ANI::volley:
            anim = ANI::volleyside + (1 - s);
            if ((SIMMATH_random() & 1) && ANIM_isbound(ANI::volleyalt) && ANIM_isbound(ANI::volleyalt2))
                anim = ANI::volleyalt + (1 - s);
            break;
        case 96:
            anim = 96 + (1 - s);
            break;
        case ANI::cross:
            anim = p->mover.pos.x >= 0 ? ANI::cross2 : ANI::cross;
            break;
        default:
            break;
        }
        // Three out of four turning kicks indoors play one of four sounds.
        if (turn && pitch.venue == VENUE_INDOOR && (SIMMATH_random() & 3) != 0)
            playeffect(SFX(SFX_TURN + (SIMMATH_random() & 3)), &p->mover.pos);
    }
    if (kind == 7)
        turn = 0;
    if (anim == ANI::overheadkick && ANIM_isbound(ANI::overheadkick2) && (SIMMATH_random() & 1))
        anim = ANI::overheadkick2;

    kickrequest.kicker = p;
    kickrequest.vector[0] = v.length;
    kickrequest.vector[1] = v.dx;
    kickrequest.vector[2] = v.dz;
    kickrequest.vector[3] = 0;
    kickrequest.lift = lift;
    kickrequest.kind = kind;
    kickrequest.animarg = animarg;
    kickrequest.anim = anim;
    kickrequest.receiver = receiver;
    kickrequest.direction = dir;
    kickrequest.turn = turn;
    // Arms the request; step 2 of PLAYER_statekick waits until this is 1 again or the animation
    // changes.
    kickrequest.done = 0;
}

void PLAYER_cancelkick()
{
    kickrequest.done = 1;
    ballstate.contactset = 0;
}

// Launches the requested ball if it is still within reach, and otherwise drops the request. A
// header needs the ball 80 to 208 high and within 80 of him, other kicks at most 144 high and
// within 128.
void PLAYER_executekick()
{
    KICKREQUEST& k = kickrequest;
    MATCHPLAYER* p = k.kicker;
    const int32_t y = ballstate.pos.y;
    bool ok;
    if (k.kind == 4)
        ok = p && y >= 80 && y <= 208 && p->mover.toball.length <= 80;
    else
        ok = p && p->mover.toball.length <= 128 && y <= 144;
    if (!ok) {
        if (p && k.kind != 4 && !strikinganim(ANIM_current(&p->anim)))
            p->anim.ctrlflags |= AC_ENDED;
        k.done = 1;
        ballstate.contactset = 0;
        k.receiver = nullptr;
        return;
    }
    const int32_t kind = k.kind;
    const int32_t anim = k.anim;
    // Copied so that the launch and the offside check below work from the same vector.
    const KICKVECTOR v = {k.vector[0], k.vector[1], k.vector[2], k.vector[3]};
    if (pinned(kind)) {
        SIMPOINT at = ballstate.pos;
        BALL_setpos(&at, 1);
    }
    // The kicker's own touch is no reception: the named receiver stays for
    // the offside judgement of this pass.
    MATCHPLAYER* const named = k.receiver;
    BALL_kick(p, &v, k.lift, 0, kind);
    if (kind == 3 || kind == 16)
        BALL_markshot(p);
    // Has to come before PLAYER_checkoffsidepass, which judges the pass with this receiver in
    // place.
    if (named && named != p)
        k.receiver = named;
    PLAYER_kicksound(anim, 0);
    COMM_onkick(p, kind);
    if (kind == 3 && p->team)
        p->team->routinestep = 0;
    if (p->team) {
        const int32_t base = 5 + 5 * clampi(matchsetup.skill, 0, 2);
        MATCHTEAM* other = p->team->other;
        for (int32_t i = 0; other && i < other->count; ++i) {
            MATCHPLAYER* q = other->players[i];
            // Opponents without the gloves react late: at skill 1 with attribute 10 at 8 the wait
            // is (10 + 20 - 8) / 2 = 11 ticks. A better attribute shortens it, a higher skill
            // setting lengthens it.
            if (q && !iskeeper(q))
                q->waitticks = (base + 20 - attr(q, 10)) >> 1;
        }
    }
    if (dribble.dribbler == p)
        dribble.countdown = 20;
    SIMVECTOR sv = {v.length, v.dx, v.dz};
    PLAYER_checkoffsidepass(p, &sv);
    k.done = 1;
    ballstate.contactset = 0;
}

// Throws and keeper releases share one sound, chosen by the animation. Other kicks are judged by
// the kind and length in kickrequest, which must still be those of this kick: at 2000 a long kick
// sounds long, above 2640 it booms and may stir the crowd.
void PLAYER_kicksound(int32_t anim, int32_t)
{
    matchstate.effectpos = ballstate.pos;
    if (anim == ANI::throwin || anim == ANI::keeperthrow || anim == ANI::keeperkick || anim == ANI::throwin2) {
        matchhooks.effect(SFX_THROW);
        return;
    }
    const int32_t kind = kickrequest.kind;
    const int32_t length = kickrequest.vector[0];
    SFX effect;
    if (kind == 4)
        effect = SFX(SFX_HEADER + (SIMMATH_random() & 1));
    else if (kind == 2 || length < 480)
        effect = length <= 720 ? SFX_PASSSHORT : length <= 1200 ? SFX_PASSMEDIUM : SFX_PASSLONG;
    else if (length <= 1440)
        effect = SFX_KICKMEDIUM;
    else if (length <= 2640)
        effect = SFX_KICKLONG;
    else
        effect = (SIMMATH_random() & 1) ? SFX_BOOMOTHER : SFX_BOOM;
    matchhooks.effect(effect);
    const MATCHPLAYER* p = kickrequest.kicker;
    // The crowd call is kept for shots from the box of the goal being attacked, not from the
    // player's own.
    if (kind == 3 && p && p->team && MATCH_inpenaltybox(&ballstate.pos) &&
        ballstate.pos.z * towardgoal(p->team) > 0)
        matchhooks.crowd(9);
    if (effect == SFX_BOOM || effect == SFX_BOOMOTHER)
        crowdeffect();
}

// The kick state: step to the ball, strike, follow through.
void PLAYER_statekick(MATCHPLAYER* p)
{
    KICKREQUEST& k = kickrequest;
    MOVER& m = p->mover;
    // Lost the ball before the strike: the kick is off.
    if (matchstate.owner != p && p->statearg < 4 && !k.done && k.kicker == p) {
        PLAYER_cancelkick();
        if (!strikinganim(ANIM_current(&p->anim)))
            p->anim.ctrlflags |= AC_ENDED;
        // Skips the step that reports the outcome and releases the ball, since the ball is no
        // longer his.
        p->statearg = 4;
    }
    // Steps 0 to 4 set up, approach, wait for the strike, report and follow through; anything
    // higher ends the state. A negative statearg starts from the beginning.
    switch (p->statearg < 0 ? 0 : p->statearg) {
    case 0: {
        PAD_claim(-1);
        int32_t a = k.anim >= 0 ? k.anim : ANIM_current(&p->anim);
        if (movinganim(a)) {
            MOVE_resettarget(&m);
            p->flags |= PF::strikeonspot;
        } else {
            p->flags &= ~PF::strikeonspot;
            MOVE_settarget(&m, &ballstate.pos);
        }
        if (p->pad)
            PAD_clearsaved(p->pad);
        if (k.anim >= 0 && k.anim <= 206 && !(p->flags & PF::holdsball)) {
            if (pinned(k.kind)) {
                switch (k.anim) {
                case 81: case 82: case 176: case 177: case 178: case 179: case 182: case 183:
                    p->flags &= ~PF::strikeonspot;
                    break;
                default:
                    break;
                }
            }
            if (ballstate.pos.y < 32) {
                // Stopped: the 16.16 velocity it moves by as well, or it
                // rolls on from under the striker's foot.
                ballstate.speed = ballstate.vx = ballstate.vz = 0;
                ballstate.vel16.x = ballstate.vel16.z = 0;
                if (p->flags & PF::strikeonspot) {
                    SIMPOINT contact;
                    int32_t ticks = 0;
                    // Compares where the foot would meet the ball with where the ball lies. If
                    // they are over 64 apart, or he faces more than 60 degrees off the kick, he
                    // gets a new target set back from the ball by his reach, kept 16 inside the
                    // lines.
                    if (ANIM_predict(k.anim, 0, k.direction, &m.pos, &contact, &ticks) >= 0) {
                        SIMVECTOR off;
                        int32_t reach = SIMMATH_delta(&m.pos, &contact, &off);
                        SIMVECTOR gap;
                        int32_t miss = SIMMATH_delta(&contact, &ballstate.pos, &gap);
                        if (miss > 64 || folded(m.heading, k.direction) > 171) {
                            SIMPOINT t;
                            SIMMATH_backpoint(&ballstate.pos, reach, k.direction, &t);
                            t.x = clampi(t.x, -pitch.halfwidth + 16, pitch.halfwidth - 16);
                            t.z = clampi(t.z, -pitch.halflength + 16, pitch.halflength - 16);
                            MOVE_settarget(&m, &t);
                        }
                    }
                }
            }
        }
        // Kinds that do not wait for a contact frame are struck here, before the animation starts.
        if (!pinned(k.kind) && !k.done) {
            PLAYER_executekick();
        }
        // For a low ball, computer opponents who have just begun closing down within 96 of it and
        // face along the kick's line, within about 10 degrees either way, switch to letting it
        // pass.
        if (k.lift <= 47 && p->team && p->team->other) {
            MATCHTEAM* other = p->team->other;
            for (int32_t i = 0; i < other->count; ++i) {
                MATCHPLAYER* q = other->players[i];
                if (!q || q->state != PS::closedown || q->pad || q->stateticks >= 6)
                    continue;
                SIMVECTOR toq;
                if (SIMMATH_delta(&ballstate.pos, &q->mover.pos, &toq) > 96)
                    continue;
                if (folded(q->mover.heading, (k.direction + 512) & 1023) <= 28 ||
                    folded(q->mover.heading, k.direction) <= 28)
                    PLAYER_setstate(q, PS::letpass, 0, 0);
            }
        }
        p->statearg = 1;
        break;
    }
    case 1:
        // He must come within 32 of his target first, unless he strikes where he stands.
        if (m.totarget.length > 32 && !(p->flags & PF::strikeonspot))
            break;
        if (k.turn)
            m.heading = k.direction;
        if (k.anim >= 0)
            ANIM_start(&p->anim, k.anim, k.animarg, 0);
        p->statearg = 2;
        break;
    case 2:
        // The second condition frees him if another animation has replaced the strike; without it
        // he would wait for a contact that may not come.
        if (!k.done && k.anim >= 0 && ANIM_current(&p->anim) == k.anim)
            break;
        p->statearg = 3;
        [[fallthrough]];
    case 3:
        if (matchstate.phase != PHASE_INPLAY) {
            // A restart: the decision routine hears where the ball went. A
            // ball released beyond a line (a throw from behind the touch
            // line) is judged once it is on the pitch or has come down.
            const BALLSTATE& b = ballstate;
            // The radius is added, so a ball counts as on the pitch until the whole of it is over
            // the line.
            const bool onpitch = absval(b.pos.x) <= pitch.halfwidth + b.radius &&
                                 absval(b.pos.z) <= pitch.halflength + b.radius;
            const bool moving = b.speed != 0 || b.vel16.y != 0;
            if (!onpitch && moving && b.bounces == 0)
                break;
            if (restarttable.decide && p->team) {
                // With no opponent linked, the index is worked out from his own, 0 giving 1 and 1
                // giving 0. It is used for a corner that goes straight out, the one case reported
                // for the other team.
                const int32_t other = p->team->other ? p->team->other->index : 1 - p->team->index;
                if (onpitch)
                    restarttable.decide(10, p->team->index);
                else if (ballstate.bounces > 0 && pitch.venue == VENUE_INDOOR)
                    restarttable.decide(11, p->team->index);
                else if (p->prevstate != PS::corner)
                    restarttable.decide(1, p->team->index);
                else
                    restarttable.decide(ballstate.ingoal ? 3 : 1, other);
            }
        } else if (matchstate.owner == p && (matchstate.flags & MS::keeperball)) {
            matchstate.flags &= ~MS::keeperball;
            if (restarttable.decide && p->team)
                restarttable.decide(10, p->team->index);
        }
        // Must come before the owner is cleared, because the opposing team is reached through him.
        if (matchstate.owner && matchstate.owner->team && matchstate.owner->team->other)
            matchstate.owner->team->other->passreceiver = nullptr;
        matchstate.owner = nullptr;
        p->statearg = 4;
        break;
    case 4:
        // Runs on toward a point 320 ahead until the animation ends, or stays put if he struck on
        // the spot.
        if (p->flags & PF::strikeonspot)
            MOVE_resettarget(&m);
        else {
            SIMPOINT ahead;
            SIMMATH_offsetpoint(&m.pos, 320, m.heading, &ahead);
            MOVE_settarget(&m, &ahead);
        }
        if (p->anim.ctrlflags & AC_ENDED) {
            p->statearg = 5;
            // Restarted so that the next step can count the 20 ticks a moving kicker runs on
            // before he is released.
            p->stateticks = 0;
        }
        break;
    default:
        if (!(p->flags & PF::strikeonspot) && p->stateticks < 20)
            break;
        if (p->prevstate == PS::kickoff)
            p->waitticks = 60;
        // In a shoot-out he stays in this state and stands still instead of returning to normal
        // play.
        if (!shootoutperiod())
            PLAYER_resetstate(p);
        else
            MOVE_resettarget(&m);
        break;
    }
}

} // namespace kova
