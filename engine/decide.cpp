/*
 * Scores what a player on the ball could do and picks one action. Each decision first weighs a
 * pass to every eligible mate and a shot at five points of the goal, then walks an ordered list of
 * cases in which the first match ends the turn. An action leaves as a kick request with the kick
 * state, or as a push in the shared dribble record with the dribble state. Support places for
 * team-mates are planned early and worked out when read, through one shared set of pending bits.
 * Chances come from SIMMATH_random, so adding, dropping or reordering a draw changes the decisions
 * after it.
 */
#include "engine/decide.h"

#include <array>

#include "lib/gfx/trig.h"
#include "engine/ball.h"
#include "engine/eventlog.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/shape.h"
#include "engine/tackle.h"
#include "services/matchsetup.h"

namespace kova {

// Counts the pushes made through run(). AI_decideonball compares it with the patience figures, and
// takes one off before a run into open space so that such a run leaves the count as it was.
int32_t AI_dribblecount;

// Waiting support plans are dropped with the count, since a later read would otherwise write a
// place worked out from the earlier positions.
void AI_reset()
{
    AI_dribblecount = 0;
    AI_dropsupport();
}

namespace {

// Tuning words.
constexpr int32_t ZONEANGLE = 171;
// A pass of this length or more is lofted. It is also the length from which an opponent in the
// lane no longer shuts it by himself, unless he stands within 192 of the passer.
constexpr int32_t GROUNDPASS = 1920;
constexpr int32_t HIGHBALLPASS = 720;
constexpr int32_t LANEREACH = 128;
// The room wanted from the marker, by the eighth of a turn in which he stands. Entry 0 is straight
// ahead and entry 4 straight behind, so a marker in front needs 240 and one at the back 48.
constexpr int32_t MARKERSPACE[8] = {240, 192, 144, 96, 48, 96, 144, 192};

// By mood 0 to 4.
constexpr int32_t RECEIVERVALUE[5][3] = {{100, 0, 0}, {100, 10, 5}, {80, 30, 10}, {50, 30, 10}, {40, 40, 10}};
// Rows are the mood and columns the distance bands of AI_distancevalue, nearest first.
constexpr int32_t DISTANCEVALUE[5][5] = {
    {200, 150, 80, 20, 10}, {200, 150, 60, 10, 5}, {200, 150, 50, 5, 0}, {200, 150, 0, 0, 0}, {200, 150, 0, 0, 0},
};
// Rows are the mood and columns the width of the goal as the shooter sees it, narrowest first. It
// is the reverse order of the distance table.
constexpr int32_t ANGLEVALUE[5][5] = {
    {40, 50, 100, 100, 100}, {20, 35, 90, 100, 100}, {5, 20, 60, 95, 100}, {0, 20, 60, 95, 100}, {0, 20, 60, 95, 100},
};
// Rows are the skill and columns the mood. A shot has to reach the figure, so a larger one means
// fewer shots.
constexpr int32_t SHOTTHRESHOLD[3][5] = {{120, 125, 130, 135, 140}, {130, 135, 140, 145, 150}, {145, 150, 155, 160, 160}};
constexpr int32_t INDOORTHRESHOLD = 90;
// Marks for a pass's total score, bonuses included: below ANYPASS the players clear, side-step or
// run instead of passing.
constexpr int32_t GOODPASS = 210, FAIRPASS = 180, ANYPASS = 130;

// By attribute 1 to 20.
using ATTRTABLE = int32_t[20];
// Percentages for a target behind the player's shoulder, used by AI_directionfactor. They pass 100
// at the top, so a player with a high attribute scores a turned ball above a straight one.
constexpr ATTRTABLE DIRNEAR = {20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80, 90, 95, 98, 100, 100, 105, 110, 115, 120};
constexpr ATTRTABLE DIRFAR = {3, 5, 8, 10, 12, 15, 20, 25, 30, 35, 50, 60, 70, 85, 90, 100, 105, 110, 115, 120};
// The longest shot by skill and attribute. AI_evaluateshot cuts the measured length down to it.
constexpr ATTRTABLE SHOTRANGE[3] = {
    {864, 1008, 1008, 1200, 1344, 1440, 1536, 1536, 1584, 1728, 1776, 2112, 2304, 2544, 2784, 3264, 3360, 3600, 3840,
     4080},
    {672, 816, 816, 1008, 1152, 1248, 1344, 1296, 1392, 1296, 1632, 1968, 2160, 2400, 2592, 3360, 3504, 3696, 3936,
     4080},
    {672, 816, 816, 1008, 1056, 1248, 1344, 1344, 1392, 1536, 1728, 1920, 2208, 2352, 2640, 3120, 3168, 3408, 3648,
     3888},
};
// How far a shot may stray, by skill and attribute; it widens both the height draw and the
// sideways draw.
constexpr ATTRTABLE SHOTSPREAD[3] = {
    {144, 128, 128, 112, 96, 80, 64, 64, 48, 48, 48, 32, 16, 16, 0, 0, 0, 0, 0, 0},
    {208, 208, 192, 160, 144, 128, 112, 80, 64, 48, 32, 16, 16, 8, 8, 8, 8, 0, 0, 0},
    {192, 176, 160, 144, 128, 112, 96, 80, 80, 64, 64, 48, 32, 32, 16, 16, 8, 0, 0, 0},
};
// Used both as a number of pushes and, with 180 added, as a number of steps on the ball.
constexpr ATTRTABLE PATIENCE = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 11, 13, 15, 18, 19, 20, 21, 22};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t mini(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t maxi(int32_t a, int32_t b) { return a > b ? a : b; }
// Size of the turn between two headings, whichever way it goes. A full turn is 1024, so 256 is a
// right angle and 512 straight behind.
int32_t folded(int32_t a, int32_t b) { return absval(SIMMATH_wrapangle(a - b)); }
// A player without an attribute block reads 8 for each of them.
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }
// A substitute's attributes may read 0 and reach 20: the tables start at 1.
int32_t bytable(const ATTRTABLE& t, int32_t v) { return t[clampi(v, 1, 20) - 1]; }
// Skill and mood index fixed tables, so both are clamped before use.
int32_t skill() { return clampi(matchsetup.skill, 0, 2); }
int32_t mood(const MATCHTEAM* t) { return clampi(t->mood, 0, 4); }
bool indoors() { return pitch.venue == VENUE_INDOOR; }
// Clamped to 11 because the loops use it to index the eleven places of a team.
int32_t teamcount(const MATCHTEAM* t) { return clampi(t->count, 0, 11); }

// z measured toward the goal the team attacks.
int32_t depth(const MATCHTEAM* t, int32_t z) { return t->end == 0 ? z : -z; }
// The halfway line itself belongs to the attacking half of the team at end 0 and to the own half
// of the other, so z = 0 falls in just one team's attacking half.
bool attackinghalf(const MATCHTEAM* t, int32_t z) { return t->end == 0 ? z >= 0 : z < 0; }
bool attackingthird(const MATCHTEAM* t, int32_t z) { return depth(t, z) > pitch.thirdline[1]; }
bool ownthird(const MATCHTEAM* t, int32_t z) { return depth(t, z) < pitch.thirdline[0]; }
int32_t forwardheading(const MATCHTEAM* t) { return t->end == 0 ? 0 : 512; }
int32_t attackedline(const MATCHTEAM* t) { return t->end == 0 ? pitch.halflength : -pitch.halflength; }
bool inbox(const MATCHPLAYER* p) { return MATCH_inpenaltybox(&p->mover.pos) != 0; }
bool inbox(const SIMPOINT& q) { return MATCH_inpenaltybox(&q) != 0; }
// Accepts null, so an empty place in a team can be tested directly.
bool usable(const MATCHPLAYER* q) { return q && !(q->flags & (PF::down | PF::offpitch)) && !PLAYER_isinjured(q); }

// Inlined: it runs millions of times a match, and its call costs about as
// much as its work.
[[gnu::always_inline]] inline void vectorto(const SIMPOINT& from, const SIMPOINT& to, AIVECTOR* v)
{
    SIMVECTOR s;
    v->length = SIMMATH_delta(&from, &to, &s);
    v->dx = s.dx;
    v->dz = s.dz;
    // Two equal points have no direction. They get heading 0 and intatan is not asked.
    v->heading = (s.dx || s.dz) ? intatan(s.dx, s.dz) : 0;
}

// The length is kept as given, while dx and dz come from the rounded polar vector, so the two may
// differ slightly.
void polar(int32_t length, int32_t heading, AIVECTOR* v)
{
    SIMVECTOR s;
    SIMMATH_polarvector(length, heading, &s);
    v->length = length;
    v->dx = s.dx;
    v->dz = s.dz;
    v->heading = SIMMATH_wrapangle(heading);
}

// Opponent j of the player: distance and heading from the relation tables.
int32_t oppdistance(const MATCHPLAYER* p, int32_t j) { return p->team->crossdistance[clampi(p->index, 0, 10)][j]; }
int32_t oppheading(const MATCHPLAYER* p, int32_t j) { return TEAM_crossangle(p->team, clampi(p->index, 0, 10), j); }

// Players who are down still count here, unlike in laneclear. With no opponent on the pitch it
// returns null and a distance of 0x7FFFFFFF; of two equally near, the lower index wins.
MATCHPLAYER* nearestopponent(const MATCHPLAYER* p, int32_t* distance)
{
    const MATCHTEAM* o = p->team->other;
    MATCHPLAYER* best = nullptr;
    int32_t bd = 0x7FFFFFFF;
    for (int32_t j = 0; j < teamcount(o); ++j) {
        MATCHPLAYER* q = o->players[j];
        if (!q || (q->flags & PF::offpitch))
            continue;
        const int32_t d = oppdistance(p, j);
        if (d < bd)
            bd = d, best = q;
    }
    if (distance)
        *distance = bd;
    return best;
}

// His marker, else the nearest opponent.
MATCHPLAYER* markerof(const MATCHPLAYER* p, int32_t* distance, int32_t* heading)
{
    MATCHPLAYER* m = p->markedby;
    // The distance and heading tables are indexed by a place in the other team, so a marker from
    // any other team must not get through to them.
    if (!m || m->team != p->team->other)
        m = nearestopponent(p, nullptr);
    // With nobody to mark him the distance is so large that the tests for room pass, and the
    // heading is his own, so callers can use both without checking the result.
    if (!m) {
        *distance = 0x7FFF;
        *heading = p->mover.heading;
        return nullptr;
    }
    *distance = oppdistance(p, clampi(m->index, 0, 10));
    *heading = oppheading(p, clampi(m->index, 0, 10));
    return m;
}

// The lane from the player along v is clear of outfield opponents.
bool laneclear(const MATCHPLAYER* p, const AIVECTOR& v)
{
    const MATCHTEAM* o = p->team->other;
    for (int32_t j = 0; j < teamcount(o); ++j) {
        const MATCHPLAYER* q = o->players[j];
        // The keeper, slot 0, does not close a lane.
        if (!usable(q) || q->slot == 0)
            continue;
        // Only an opponent in the nearer half of the lane matters. With a lane of 1000, one at 499
        // and 60 off the line shuts it, and one at 500 does not.
        if (oppdistance(p, j) < v.length / 2 && folded(oppheading(p, j), v.heading) < 70)
            return false;
    }
    return true;
}

// True only for a team-mate with a pad who calls for the ball. The player himself or a computer
// caller does not count.
bool callinghuman(const MATCHPLAYER* p)
{
    const MATCHPLAYER* c = p->team->caller;
    return c && c != p && c->pad;
}

} // namespace

// The angle by which something of reach r covers a line at distance d, with sine r/d. Inside the
// reach it is a quarter turn, which also keeps the ratio from passing 1 and d = 0 from being
// divided by. At d = 2r it is about 85.
int32_t asinratio(int32_t r, int32_t d) { return d <= r ? 256 : fixasinratio(r, d); }

namespace {

// asinratio(R, d) for the half distances the lane and shot tests look at,
// looked up: the passes and shots weighed for a decision ask it of every
// opponent for each of their lanes.
template <int32_t R>
int32_t laneangle(int32_t d)
{
    constexpr int32_t SIZE = 4096;
    // Filled once, on the first call for each R. The largest angle is 256, so 16 bits are enough.
    static const std::array<int16_t, SIZE> table = [] {
        std::array<int16_t, SIZE> t{};
        for (int32_t i = 0; i < SIZE; ++i)
            t[size_t(i)] = int16_t(asinratio(R, i));
        return t;
    }();
    // The unsigned comparison sends negative distances as well as those from 4096 up to the direct
    // calculation.
    return uint32_t(d) < uint32_t(SIZE) ? table[size_t(d)] : asinratio(R, d);
}

} // namespace

// Grades a target: 0 is forward, 1 is middling, 2 is backward or sideways. h is the turn away from
// straight forward, and l the target's depth with its sign reversed, so negative means the
// attacking half. On a pitch 4800 long a target 1300 past halfway gives l = -1300, below -1200,
// and is zone 0 at any angle. At l = -500 it is zone 0 only within ZONEANGLE of forward.
int32_t AI_zonekind(const MATCHPLAYER* passer, int32_t h, int32_t l)
{
    const MATCHTEAM* t = passer->team;
    const int32_t quarter = pitch.length / 4;
    if (l < -quarter)
        return 0;
    if (l < 0) {
        if (h < ZONEANGLE)
            return 0;
        return attackingthird(t, passer->mover.pos.z) ? 2 : 1;
    }
    if (l < quarter && !attackinghalf(t, passer->mover.pos.z) && h < ZONEANGLE)
        return 1;
    return 2;
}

// Estimated steps for the player to reach the point, counting 64 units as already there. A turn
// adds up to 16 steps. Standing still with a maxspeed of 4 units a step in 16.16, 640 units take
// 160 steps, or 176 when facing away.
int32_t AI_reachtime(const MATCHPLAYER* p, const SIMPOINT* point)
{
    AIVECTOR v;
    vectorto(p->mover.pos, *point, &v);
    if (v.length <= 64)
        return 0;
    // The sum and the product are taken in 64 bits, because a length times 65536 soon outgrows 32.
    // A player with no speed at all gets the cap of 10000, so the division below has a positive
    // divisor.
    const int64_t speed = int64_t(p->mover.velocity.length) + p->mover.maxspeed;
    if (speed <= 0)
        return 10000;
    const int64_t t = int64_t(v.length) * 65536 / speed + folded(p->mover.heading, v.heading) / 32;
    return int32_t(t > 10000 ? 10000 : t);
}

// t is the opponent's time less the mate's, so positive means that the mate gets there first. A
// lead of 30 is worth 75 outside the passer's own third but only 58 inside it, where full marks
// need 180. Being 50 late gives 35, and 150 or more late gives 5.
int32_t AI_racevalue(const MATCHPLAYER* passer, const MATCHPLAYER*, int32_t t)
{
    const int32_t s = ownthird(passer->team, passer->mover.pos.z) ? 180 : 60;
    if (t >= s)
        return 100;
    if (t > 0)
        return t * 50 / s + 50;
    if (t > -150)
        return t * 45 / 150 + 50;
    return 5;
}

// The front half turn, up to 256 either way, costs nothing. From 256 to 341 the near figure
// applies and from 342 the far one.
int32_t AI_directionfactor(const MATCHPLAYER* p, int32_t heading, int32_t nearf, int32_t farf)
{
    const int32_t d = folded(heading, p->mover.heading);
    return d < 256 ? 100 : d < 342 ? nearf : farf;
}

// Rates the pass from 0, shut, to 100, and stores its height in any case, 0 meaning along the
// ground. The value is the smaller of the lane's and the race's, so a won race cannot make up for
// a shut lane.
int32_t AI_passsafety(MATCHPLAYER* passer, MATCHPLAYER* mate, const SIMPOINT* point, const AIVECTOR* v,
                      int32_t* height)
{
    const int32_t b = v->length;
    const bool highball = ballstate.pos.y > 112;
    // A ball played from the ground is lofted to at least 224: a length of 1000 gives 125 + 15,
    // raised to 224, and 1920 gives 240 + 30 = 270.
    int32_t lofted = highball ? b / 8 : maxi(b / 8 + b / 64, 224);
    int32_t c = lofted;
    // Short passes stay on the ground, except those longer than 720 from the attacking half into a
    // box, which are lofted.
    if (!highball && b < GROUNDPASS &&
        (!inbox(*point) || !attackinghalf(passer->team, passer->mover.pos.z) || b <= HIGHBALLPASS))
        c = 0;
    *height = c;
    // These cases come after the height is stored, since the caller records it even for a pass
    // worth nothing. Phase 1 is the throw-in, which carries at most 1200.
    if ((mate->flags & PF::down) || PLAYER_isinjured(mate) || (highball && b > HIGHBALLPASS) ||
        (matchstate.phase == 1 && b > 1200))
        return 0;
    int32_t l = 100;
    const MATCHTEAM* o = passer->team->other;
    constexpr int32_t fixedangle = 71; // intatan (14.0, 30.0)
    for (int32_t j = 0; j < teamcount(o); ++j) {
        const MATCHPLAYER* q = o->players[j];
        if (!q || (q->flags & PF::offpitch))
            continue;
        const int32_t d = oppdistance(passer, j);
        // An opponent well beyond the target cannot cut the pass out.
        if (d > b + 240)
            continue;
        const int32_t u = laneangle<LANEREACH>(d / 2);
        const int32_t a = folded(oppheading(passer, j), v->heading);
        if (a < u) {
            // In the lane he shuts any pass under GROUNDPASS, and a longer one only from within
            // 192. Otherwise the ball goes over him.
            if (b < GROUNDPASS || d < 192)
                return 0;
            *height = lofted;
            break;
        }
        if (a < fixedangle)
            l = 0;
    }
    // No value of the race beats a lane already shut: neither reach is
    // needed then.
    if (l == 0)
        return 0;
    int32_t dr = 0;
    const MATCHPLAYER* r = TEAM_nearestto(point, o, NOSLOT, &dr);
    // Positive when the mate wins the race. With no opponent to run, the other side's time is the
    // cap of 10000.
    const int32_t t = (r ? AI_reachtime(r, point) : 10000) - AI_reachtime(mate, point);
    // A race within 5 steps under a high ball is taken as even, so it is worth 50 at most.
    if (*height > 112 && absval(t) < 5)
        return mini(l, 50);
    return mini(AI_racevalue(passer, r, t), l);
}

// Bonus by the length b of the pass. On a pitch 4800 long the bands end at 192, 960, 1600 and
// 2400, and the usual figures are 0, 120, 50 and 20. A pass of 1000 therefore earns 50, or 15 when
// the mate is in the attacking half and not too far ahead.
int32_t AI_forwardvalue(const MATCHPLAYER* passer, const MATCHPLAYER* mate, int32_t b)
{
    const MATCHTEAM* t = passer->team;
    int32_t bands[4] = {0, 120, 50, 20};
    const int32_t third = mini(pitch.length / 3, 1680);
    if (ownthird(t, mate->mover.pos.z)) {
        // To a mate in the own third a short ball counts double and a long one hardly at all.
        bands[1] *= 2;
        bands[2] = 10;
        bands[3] = 0;
    } else if (attackinghalf(t, mate->mover.pos.z) || attackingthird(t, passer->mover.pos.z)) {
        // Beyond a third of the pitch ahead of the passer a long ball gains nothing.
        const bool far = depth(t, mate->mover.pos.z) - depth(t, passer->mover.pos.z) > third;
        bands[2] = far ? 0 : 15;
        bands[3] = far ? 0 : 5;
    }
    if (b < 192)
        return bands[0];
    if (b < mini(pitch.length / 5, 960))
        return bands[1];
    if (b < third)
        return bands[2];
    if (b <= mini(pitch.halflength, 2640))
        return bands[3];
    return 0;
}

// What the receiver is worth for the zone of the pass, from the mood's row plus bonuses for a
// dangerous place. It takes one draw on each call, whatever the result.
int32_t AI_receivervalue(const MATCHPLAYER* passer, const MATCHPLAYER* mate, int32_t zone)
{
    const MATCHTEAM* t = passer->team;
    int32_t v[3] = {RECEIVERVALUE[mood(t)][0], RECEIVERVALUE[mood(t)][1], RECEIVERVALUE[mood(t)][2]};
    // A mate in the box they attack gains 50, and 80 more when he is within three half goal widths
    // of the middle. Only the forward zone's figure grows.
    if (attackinghalf(t, mate->mover.pos.z) && inbox(mate)) {
        v[0] += 50;
        if (absval(mate->mover.pos.x) < 3 * pitch.halfgoalwidth)
            v[0] += 80;
    }
    // At least 1, so that the remainder below has a valid divisor even with a shallow box.
    const int32_t step = maxi(pitch.boxdepth / 16, 1);
    const int32_t d = pitch.halflength + (SIMMATH_random() % step) * 16 - pitch.boxdepth;
    const int32_t pd = depth(t, passer->mover.pos.z);
    // A passer who is himself deep, past the drawn line or past the box line, gains 200 for a
    // forward ball.
    if (attackinghalf(t, passer->mover.pos.z) && (pd > d || pd > pitch.boxline))
        v[0] += 200;
    // A backward ball to a mate in the own half earns nothing until the passer has reached the
    // attacking third.
    if (!attackinghalf(t, mate->mover.pos.z) && !attackingthird(t, passer->mover.pos.z))
        v[2] = 0;
    return v[clampi(zone, 0, 2)];
}

// Rates one mate at one point. It fills the whole record except the forward and receiver bonuses,
// which AI_evaluatepasses adds to the score later.
int32_t AI_evaluatetarget(MATCHPLAYER* passer, MATCHPLAYER* mate, const SIMPOINT* point, int32_t nearf, int32_t farf,
                          int32_t forward, AIPASS* rec, AIVECTOR* v)
{
    vectorto(passer->mover.pos, *point, v);
    int32_t height = 0;
    int32_t safety = AI_passsafety(passer, mate, point, v, &height);
    const int32_t direction = AI_directionfactor(passer, v->heading, nearf, farf);
    const int32_t h = folded(v->heading, forward);
    const int32_t l = -depth(passer->team, point->z);
    const int32_t zone = AI_zonekind(passer, h, l);
    // A risky ball into the attacked box is lifted to 50, but a shut lane stays at 0.
    if (attackinghalf(passer->team, mate->mover.pos.z) && inbox(mate) && safety > 0 && safety < 50)
        safety = 50;
    int32_t score = 0;
    // A backward or sideways target scores only when it is fully safe and short. The score is
    // rounded to a multiple of 4: safety 75 with direction 90 gives 67, then 69 / 4 = 17, so 68.
    if (zone != 2 || (safety == 100 && v->length <= pitch.halflength / 4))
        score = ((safety * direction / 100 + 2) / 4) * 4;
    rec->zone = zone;
    rec->aim = *point;
    rec->aim.y = 0;
    rec->height = height;
    rec->safety = safety;
    rec->direction = direction;
    rec->forward = 0;
    rec->receiver = 0;
    rec->score = score;
    return score;
}

// Fills a record for each of the eleven places and returns the index of the best one, with the
// best of each zone in best[]. When no mate qualifies the answer is 0, so callers have to look at
// the score before using the index.
int32_t AI_evaluatepasses(MATCHPLAYER* passer, AIPASS records[11], int32_t best[3])
{
    const MATCHTEAM* t = passer->team;
    int32_t bestscore[3] = {-1, -1, -1};
    best[0] = best[1] = best[2] = 0;
    int32_t overall = -1, bi = 0;
    const int32_t nearf = bytable(DIRNEAR, attr(passer, 6));
    const int32_t farf = bytable(DIRFAR, attr(passer, 6));
    const int32_t fwd = forwardheading(t);
    for (int32_t i = 0; i < 11; ++i) {
        AIPASS& r = records[i];
        r = AIPASS{};
        // Skipped places keep -1, which sets them apart from a mate whose pass was weighed and
        // found worthless at 0.
        r.score = -1;
        MATCHPLAYER* m = i < teamcount(t) ? t->players[i] : nullptr;
        if (!m || m == passer || m->slot == 0 || (m->flags & PF::offpitch) ||
            absval(m->mover.pos.x) > pitch.halfwidth || absval(m->mover.pos.z) > pitch.halflength)
            continue;
        AIPASS atrun, atpos;
        AIVECTOR vrun, vpos;
        // Each mate is weighed twice, where he is running to and where he stands. On equal scores
        // the run wins.
        const int32_t srun = AI_evaluatetarget(passer, m, &m->mover.target, nearf, farf, fwd, &atrun, &vrun);
        const int32_t spos = AI_evaluatetarget(passer, m, &m->mover.pos, nearf, farf, fwd, &atpos, &vpos);
        const bool runwins = srun >= spos;
        r = runwins ? atrun : atpos;
        const AIVECTOR& v = runwins ? vrun : vpos;
        // A pass scored 0 gets no bonus, so a good receiver cannot revive a shut lane. It also
        // skips the draw in AI_receivervalue.
        if (r.score) {
            r.forward = AI_forwardvalue(passer, m, v.length);
            r.receiver = AI_receivervalue(passer, m, r.zone);
            r.score += r.forward + r.receiver;
            if ((m->flags & PF::onrun) && attackingthird(t, passer->mover.pos.z))
                r.score += 100;
            // A ground pass to a mate's run is led less: the aim comes
            // halfway back from his run target toward the passer.
            if (runwins && v.length > 240 && r.height == 0) {
                r.aim.x = passer->mover.pos.x + (r.aim.x - passer->mover.pos.x) / 2;
                r.aim.z = passer->mover.pos.z + (r.aim.z - passer->mover.pos.z) / 2;
            }
        }
        const int32_t z = clampi(r.zone, 0, 2);
        // The comparison takes equal scores too, so among equals the later index wins, here and in
        // the overall best.
        if (r.score >= bestscore[z])
            bestscore[z] = r.score, best[z] = i;
        if (r.score >= overall)
            overall = r.score, bi = i;
    }
    return bi;
}

// Turns an angle into five steps between lo and hi. For 100 and 200: up to 100 gives 20, 149 gives
// 40, 150 gives 60, 175 gives 80, and 200 or more gives 100.
int32_t AI_bandvalue(int32_t a, int32_t lo, int32_t hi)
{
    const int32_t q = (hi - lo) / 4;
    if (a >= hi)
        return 100;
    if (a <= lo)
        return 20;
    if (a >= lo + 3 * q)
        return 80;
    if (a < lo + 2 * q)
        return 40;
    return 60;
}

// Mind the sense: 0 means that the opponent is close enough on that side to interfere, 1 that he
// is not. His reach grows with his speed and with how far the player must turn, and by 48 in the
// player's own box.
int32_t AI_interceptrisk(const MATCHPLAYER* p, const MATCHPLAYER* o, int32_t heading)
{
    if (!o)
        return 0;
    int32_t r = 128 + fixmul(o->mover.velocity.length, folded(heading, p->mover.heading)) / 32;
    if (!attackinghalf(p->team, p->mover.pos.z) && inbox(p))
        r += 48;
    AIVECTOR v;
    vectorto(p->mover.pos, o->mover.pos, &v);
    if (v.length < r && folded(v.heading, heading) <= ZONEANGLE)
        return 0;
    return 1;
}

// Returns 0 for a blocked shot, otherwise 20 to 100 by how far it passes from the keeper. height
// works both ways: the caller puts in the drawn height and gets back the one to use, where 0 is a
// shot along the ground.
int32_t AI_shotblocked(MATCHPLAYER* shooter, const AIVECTOR* v, int32_t* height)
{
    const int32_t random = *height;
    *height = 0;
    // A shot that needs a turn of more than 384 is given up when the nearest opponent could step
    // in meanwhile.
    if (folded(v->heading, shooter->mover.heading) > 384 &&
        !AI_interceptrisk(shooter, nearestopponent(shooter, nullptr), v->heading))
        return 0;
    int32_t value = 100;
    const MATCHTEAM* o = shooter->team->other;
    for (int32_t j = 0; j < teamcount(o); ++j) {
        const MATCHPLAYER* q = o->players[j];
        if (!q || (q->flags & PF::offpitch))
            continue;
        const int32_t d = oppdistance(shooter, j);
        // An outfield player blocks within a reach of 48 at half his distance. For the keeper this
        // is the inner edge of the range, and a reach of 80 gives the outer one.
        const int32_t h = laneangle<48>(d / 2);
        const int32_t l = folded(oppheading(shooter, j), v->heading);
        if (q->slot == 0) {
            // The keeper covers the shot by degrees (20 straight at him); only
            // an outfield player in the lane blocks it outright.
            value = AI_bandvalue(l, h, laneangle<80>(d / 2));
            *height = value == 100 ? 0 : maxi(random, v->length / 16);
            continue;
        }
        if (l < h)
            return 0;
    }
    if (value != 100 && *height == 0)
        *height = maxi(random, v->length / 16);
    return value;
}

int32_t AI_distancevalue(const MATCHPLAYER* shooter, int32_t b)
{
    // Attribute 8 is neutral, and each point more brings the goal 16 nearer. From 700 a player
    // with 20 is rated as from 508, in the second band, and one with 1 as from 812, in the third.
    b += 128 - 16 * attr(shooter, 12);
    const int32_t band = b < 288 ? 0 : b < 576 ? 1 : b < 960 ? 2 : b < 1344 ? 3 : 4;
    int32_t v = DISTANCEVALUE[mood(shooter->team)][band];
    if (attackinghalf(shooter->team, shooter->mover.pos.z) && inbox(shooter))
        v += 150;
    return v;
}

// Measures the angle between the two posts from where the shooter stands, so it falls both with
// distance and with a position out to the side.
int32_t AI_anglevalue(const MATCHPLAYER* shooter)
{
    const SIMPOINT& p = shooter->mover.pos;
    const int32_t z = attackedline(shooter->team);
    const int32_t a = intatan(pitch.halfgoalwidth - p.x, z - p.z);
    const int32_t b = intatan(-pitch.halfgoalwidth - p.x, z - p.z);
    const int32_t d = folded(a, b);
    const int32_t band = d < 14 ? 0 : d < 43 ? 1 : d < 114 ? 2 : d < 171 ? 3 : 4;
    return ANGLEVALUE[mood(shooter->team)][band];
}

// Fills five records, from post to post, and returns the index of the best. If all are blocked the
// answer is 0 with a score of 0, which the callers' thresholds turn down.
int32_t AI_evaluateshot(MATCHPLAYER* shooter, AISHOT records[5])
{
    for (int32_t i = 0; i < 5; ++i)
        records[i] = AISHOT{};
    if ((shooter->flags & PF::down) || PLAYER_isinjured(shooter))
        return 0;
    // Every player reads the attribute-6 tables (the exception the tables name has no field).
    const int32_t nearf = bytable(DIRNEAR, attr(shooter, 6));
    const int32_t farf = bytable(DIRFAR, attr(shooter, 6));
    int32_t b = bytable(SHOTSPREAD[skill()], attr(shooter, 11));
    // Players of a team without humans get a wider spread.
    if (!shooter->pad && shooter->team->humans == 0)
        b += 48;
    // One height and one sideways draw serve all five shots. The unsigned casts keep the
    // remainders from going negative, and the lower limit of 1 avoids a division by zero.
    const int32_t height = int32_t(uint32_t(SIMMATH_random()) % uint32_t(maxi(b + pitch.barheight, 1)));
    // Runs from -32 to b - 17. A negative value moves the outer targets inside the posts and a
    // positive one moves them wide; with b = 0 they stay inside.
    const int32_t d = int32_t(uint32_t(SIMMATH_random()) % uint32_t(b + 16)) - 32;
    const int32_t range = bytable(SHOTRANGE[skill()], attr(shooter, 12));
    const int32_t hw = pitch.halfgoalwidth;
    const int32_t xs[5] = {hw + d, hw / 2, 0, -hw / 2, -(hw + d)};
    int32_t best = 0, bestscore = -1;
    for (int32_t i = 0; i < 5; ++i) {
        AISHOT& r = records[i];
        const SIMPOINT target = {xs[i], pitch.barheight / 2, attackedline(shooter->team)};
        AIVECTOR v;
        vectorto(shooter->mover.pos, target, &v);
        // Only the length is cut, while the direction still points at the target. A shot from too
        // far is thus rated as if from the edge of the range.
        if (v.length > range)
            v.length = range;
        int32_t h = height;
        r.blocking = AI_shotblocked(shooter, &v, &h);
        r.height = h;
        if (r.blocking) {
            r.direction = AI_directionfactor(shooter, v.heading, nearf, farf);
            r.distance = AI_distancevalue(shooter, v.length);
            r.angle = AI_anglevalue(shooter);
            // Rounded up to a multiple of 4, yet a poor shot can still end at 0 and then gets no
            // bonus: 20 with direction 3 gives 0, and (0 + 3) / 4 is 0.
            r.score = ((r.blocking * r.direction / 100 + 3) / 4) * 4;
            if (r.score)
                r.score += r.distance + r.angle;
        }
        // An unhindered shot is aimed at twice its length, others at the full range, so the aim
        // lies on the line to the target and not necessarily in the goal.
        SIMMATH_offsetpoint(&shooter->mover.pos, r.blocking == 100 ? 2 * v.length : range, v.heading, &r.aim);
        r.aim.y = 0;
        if (r.score > bestscore)
            bestscore = r.score, best = i;
    }
    return best;
}

// Clear when the search finds no opponent, when the one found is the last defender and lies more
// than 250 off the heading, or when no outfield player closes the lane to the middle of the goal.
int32_t AI_isgoalpathclear(MATCHPLAYER* p)
{
    if (!p || !p->team || !p->team->other)
        return 0;
    const MATCHTEAM* o = p->team->other;
    const MATCHPLAYER* front = TEAM_nearestbehind(&p->mover.pos, o, NOSLOT);
    if (!front)
        return 1;
    AIVECTOR tf;
    vectorto(p->mover.pos, front->mover.pos, &tf);
    if (front == o->lastdefender && folded(tf.heading, p->mover.heading) > 250)
        return 1;
    AIVECTOR v;
    vectorto(p->mover.pos, SIMPOINT{0, 0, attackedline(p->team)}, &v);
    return laneclear(p, v) ? 1 : 0;
}

// Answers 0 at once unless the player is far enough out to the side. Past that test the lane is
// written to out even when the answer turns out to be 0, so the result has to be checked first.
int32_t AI_wingclear(MATCHPLAYER* p, SIMVECTOR* out)
{
    if (!p || !p->team || !p->team->other)
        return 0;
    const int32_t edge = dribble.style == 1 ? pitch.halfwidth - pitch.width / 6 : pitch.width / 4;
    const int32_t x = p->mover.pos.x;
    if (absval(x) < edge)
        return 0;
    const SIMPOINT to = {x < 0 ? -(pitch.halfwidth - 192) : pitch.halfwidth - 192, 0, attackedline(p->team)};
    AIVECTOR v;
    vectorto(p->mover.pos, to, &v);
    if (out)
        *out = SIMVECTOR{v.length, v.dx, v.dz};
    if (!TEAM_nearestbehind(&p->mover.pos, p->team->other, NOSLOT))
        return 1;
    return laneclear(p, v) ? 1 : 0;
}

// Makes a push of the ball past an opponent at distance a and heading b. The nearer he is, the
// wider the turn: a quarter turn below 112, narrowing to a least turn of 85 at about 384 and
// beyond.
void AI_dribble(MATCHPLAYER* p, int32_t a, int32_t b, int32_t mode, AIVECTOR* out)
{
    int32_t e = a < 112 ? 256 : asinratio(96, a / 2);
    if (e < 85)
        e = 85;
    // One draw picks the side: its low two bits for the quarter chances, bit 0 otherwise.
    const int32_t r = SIMMATH_random();
    bool negative;
    // These slots lean to one side three times in four, and the next three to the other side. The
    // rest choose evenly.
    switch (p->slot) {
    case 2: case 7: case 12:
        negative = (r & 3) == 0;
        break;
    case 6: case 11: case 16:
        negative = (r & 3) != 0;
        break;
    default:
        negative = (r & 1) != 0;
        break;
    }
    int32_t length = 64;
    // Close to the opponent, modes 0 and 1 knock the ball 160 on and sprint after it. Otherwise
    // modes 1 and 2 keep it at 32, and mode 0 uses 64.
    if (a < 192 && mode < 2) {
        length = 160;
        MOVE_startsprint(p);
    } else if (mode == 1 || mode == 2) {
        length = 32;
    }
    polar(length, negative ? b - e : b + e, out);
}

namespace {

// A player at 'at' with 'heading' steps away from the side of 'other'.
void sidestepfrom(const SIMPOINT& at, int32_t heading, const MATCHTEAM* team, const SIMPOINT& other, int32_t distance,
                  SIMPOINT* out)
{
    AIVECTOR v;
    vectorto(at, other, &v);
    // Away from the other player's side of his line, keeping forward.
    const int32_t side = SIMMATH_wrapangle(v.heading - heading) >= 0 ? -1 : 1;
    // The side is judged from his own heading, but the step itself goes an eighth of a turn off
    // the team's forward direction.
    SIMMATH_offsetpoint(&at, distance, forwardheading(team) + side * 128, out);
}

// What a support position is worked out from: the player's place, heading
// and team, the mates beside him (their places), the distance and the
// opponents' list.
struct SUPPORTIN {
    // Places are copied, not pointed to, so a plan settled later still uses the positions of the
    // moment it was made.
    SIMPOINT at;
    int32_t heading;
    const MATCHTEAM* team;
    int32_t a;
    bool has[2];
    SIMPOINT mate[2];
    // Points at a shared list, which must stay unchanged while the plan waits; AI_supportlist sees
    // to that.
    const SEARCHLIST* opponents;
};

// A support position waiting for a reader, and the opponents' lists it
// reads (one for each team's support update).
struct SUPPORTPLAN {
    SUPPORTIN in;
    int32_t list;
};
struct SUPPORTSTATE {
    SEARCHLIST lists[2];
    SUPPORTPLAN plans[22];
    // While a bit is set, that player's supportpos is out of date and the plan holds the truth.
    uint32_t pending; // a bit for each player of matchplayers
};
SUPPORTSTATE support;

void supportfrom(const SUPPORTIN& in, SIMPOINT* out);

// The player's place in matchplayers, or -1.
int32_t playerbit(const MATCHPLAYER* p)
{
    const intptr_t i = p - matchplayers;
    return i >= 0 && i < 22 ? int32_t(i) : -1;
}

// Works out one waiting plan and clears its bit, so a second call does nothing and a place is
// worked out at most once for each plan.
void settle(int32_t i)
{
    const uint32_t bit = 1u << i;
    if (!(support.pending & bit))
        return;
    support.pending &= ~bit;
    supportfrom(support.plans[i].in, &matchplayers[i].supportpos);
}

} // namespace

void AI_sidestep(const MATCHPLAYER* p, const MATCHPLAYER* other, int32_t distance, SIMPOINT* out)
{
    sidestepfrom(p->mover.pos, p->mover.heading, p->team, other->mover.pos, distance, out);
}

// Works the place out at once from the current positions. Either mate may be null, and without a
// list the opponents are searched directly.
void AI_supportposition(MATCHPLAYER* p, MATCHPLAYER* m1, MATCHPLAYER* m2, int32_t a, SIMPOINT* out,
                        const SEARCHLIST* opponents)
{
    SUPPORTIN in = {p->mover.pos, p->mover.heading, p->team, a, {m1 != nullptr, m2 != nullptr}, {}, opponents};
    if (m1)
        in.mate[0] = m1->mover.pos;
    if (m2)
        in.mate[1] = m2->mover.pos;
    supportfrom(in, out);
}

// Only stores what the place depends on. The work is done when somebody asks through
// AI_supportpos, or not at all if the plan is replaced first.
void AI_plansupport(MATCHPLAYER* p, MATCHPLAYER* m1, MATCHPLAYER* m2, int32_t a, int32_t list)
{
    const int32_t i = playerbit(p);
    // The old plan goes first. If the place is worked out at once below, a bit left standing would
    // overwrite it at the next read.
    if (i >= 0)
        support.pending &= ~(1u << i);
    // Between two mates the position draws on the generator and reads the
    // ball: worked out now, as the rest of the step would see it.
    if (i < 0 || list < 0 || list > 1 || !p->team || (m1 && m2 && a > 0)) {
        AI_supportposition(p, m1, m2, a, &p->supportpos, list == 0 || list == 1 ? &support.lists[list] : nullptr);
        return;
    }
    // Field by field: a mate's place is read only when he is there, and the
    // one left from an earlier plan need not be cleared.
    SUPPORTPLAN& plan = support.plans[i];
    SUPPORTIN& in = plan.in;
    in.at = p->mover.pos;
    in.heading = p->mover.heading;
    in.team = p->team;
    in.a = a;
    in.has[0] = m1 != nullptr;
    in.has[1] = m2 != nullptr;
    in.opponents = &support.lists[list];
    if (m1)
        in.mate[0] = m1->mover.pos;
    if (m2)
        in.mate[1] = m2->mover.pos;
    plan.list = list;
    support.pending |= 1u << i;
}

// Sets the place by hand. The waiting plan has to be cancelled, or the next read would replace
// this value.
void AI_supportat(MATCHPLAYER* p, const SIMPOINT& at)
{
    if (const int32_t i = playerbit(p); i >= 0)
        support.pending &= ~(1u << i);
    p->supportpos = at;
}

// Call this before refilling a list. The players of the team are not settled, so the caller must
// plan or set each of them again; a plan left over would read the new list.
SEARCHLIST* AI_supportlist(int32_t list, const MATCHTEAM* team)
{
    // The positions waiting on this list that the update will not replace
    // are worked out before it changes.
    const int32_t count = teamcount(team);
    // Walks a copy of the bits, dropping the lowest each time, so settle can clear bits in the
    // original meanwhile.
    for (uint32_t bits = support.pending; bits; bits &= bits - 1) {
        const int32_t i = __builtin_ctz(bits);
        const MATCHPLAYER* p = &matchplayers[i];
        if (support.plans[i].list != list)
            continue;
        if (p->team == team && p->index >= 0 && p->index < count && team->players[p->index] == p)
            continue;
        settle(i);
    }
    return &support.lists[list];
}

// Read the place through here and not from the field, which may be waiting for its plan.
const SIMPOINT& AI_supportpos(MATCHPLAYER* p)
{
    if (const int32_t i = playerbit(p); i >= 0)
        settle(i);
    return p->supportpos;
}

// After this the fields can be read directly. The order does not matter to the generator, because
// a place that needs a draw is not left waiting.
void AI_settlesupport()
{
    for (int32_t i = 0; i < 22; ++i)
        settle(i);
}

void AI_dropsupport() { support.pending = 0; }

namespace {

// Picks a first place from the mates, then corrects it for a near opponent, for too sharp a turn
// and for the edge of the pitch. Each correction starts again from where the player stands and
// replaces the earlier result.
void supportfrom(const SUPPORTIN& in, SIMPOINT* out)
{
    *out = in.at;
    if (!in.team)
        return;
    const MATCHTEAM* t = in.team;
    const SIMPOINT at = in.at;
    const int32_t a = in.a;
    const SEARCHLIST* opponents = in.opponents;
    const SIMPOINT nearpost = {at.x < 0 ? -pitch.halfgoalwidth : pitch.halfgoalwidth, 0, attackedline(t)};
    AIVECTOR v;
    // With nobody to work with he goes toward the post on his own side. A distance of 0 or less
    // leaves him where he is.
    if ((!in.has[0] && !in.has[1]) || a <= 0) {
        vectorto(at, nearpost, &v);
        SIMMATH_offsetpoint(&at, a > 0 ? a : 0, v.heading, out);
    } else if (!in.has[0] || !in.has[1]) {
        sidestepfrom(at, in.heading, t, in.has[0] ? in.mate[0] : in.mate[1], a, out);
    } else {
        const bool ahead = depth(t, at.z) > pitch.boxline + 96;
        // The search matters only short of the box.
        if (!ahead &&
            !(opponents ? TEAM_nearestbehindin(opponents, t->other, &at) : TEAM_nearestbehind(&at, t->other, NOSLOT))) {
            // Nobody found in his way and still short of the box: straight on, by half the
            // distance.
            SIMMATH_offsetpoint(&at, a / 2, forwardheading(t), out);
        } else {
            AIVECTOR v1, v2;
            vectorto(at, in.mate[0], &v1);
            vectorto(at, in.mate[1], &v2);
            // Mates in nearly the same direction leave no gap to run into, so in the attacking
            // third he steps away from one of them at random, and elsewhere he makes for the near
            // post.
            if (folded(v1.heading, v2.heading) < 44) {
                if (attackingthird(t, at.z)) {
                    sidestepfrom(at, in.heading, t, (SIMMATH_random() & 1) ? in.mate[0] : in.mate[1], a, out);
                } else {
                    vectorto(at, nearpost, &v);
                    SIMMATH_offsetpoint(&at, a, v.heading, out);
                }
            } else {
                // Goes midway between the mates by the shorter way round. For 500 and -500 the
                // wrapped difference is 24, which gives 512; a plain mean would give 0, the
                // opposite direction.
                SIMMATH_offsetpoint(&at, a, v1.heading + SIMMATH_wrapangle(v2.heading - v1.heading) / 2, out);
            }
        }
    }
    int32_t dn = 0;
    const MATCHPLAYER* q = opponents ? TEAM_nearestin(opponents, out, &dn) : TEAM_nearestto(out, t->other, NOSLOT, &dn);
    // A place within 288 of an opponent is given up for a step away from him.
    if (q && dn < 288) {
        // Where the list had him: the list is as the players stood.
        SIMPOINT there = q->mover.pos;
        if (opponents)
            for (int32_t k = 0; k < opponents->count; ++k)
                if (opponents->players[k] == q)
                    there = {opponents->x[k], 0, opponents->z[k]};
        sidestepfrom(at, in.heading, t, there, a, out);
    }
    vectorto(at, *out, &v);
    // A place that needs a turn of more than 198 becomes a half-length run straight on.
    if (v.length && folded(v.heading, in.heading) > 198)
        SIMMATH_offsetpoint(&at, a / 2, in.heading, out);
    const int32_t xl = pitch.halfwidth - 576, zl = pitch.halflength - 288;
    if (absval(out->x) > xl || absval(out->z) > zl) {
        // Outside the safe area: a run of a along the nearer safe direction.
        const int32_t h = absval(out->x) > xl ? (out->x > 0 ? -256 : 256) : (out->z > 0 ? 512 : 0);
        SIMMATH_offsetpoint(&at, a, h, out);
        // A run of a may still end outside, so the result is clamped as well.
        out->x = clampi(out->x, -xl, xl);
        out->z = clampi(out->z, -zl, zl);
    }
    out->y = 0;
}

} // namespace

namespace {

// The kick of a decision (steps 9 and 10 share the turn).
void run(MATCHPLAYER* p, AIVECTOR v, bool sprint);

// Turns an aim into a kick request measured from the ball. Mode 3 is a shot, 1 a lofted ball and 2
// a pass, and receiver may be null.
void kick(MATCHPLAYER* p, const SIMPOINT& aim, int32_t height, int32_t mode, int32_t anim, MATCHPLAYER* receiver)
{
    AIVECTOR v;
    vectorto(ballstate.pos, aim, &v);
    // An aim far behind him cannot be kicked yet. He pushes the ball 32 that way instead, and no
    // kick is requested in this turn.
    if (folded(v.heading, p->mover.heading) > 384 && v.length > 239) {
        AIVECTOR turn;
        polar(32, v.heading, &turn);
        run(p, turn, false);
        return;
    }
    height = clampi(height, 0, 1600);
    // Even a ground ball gets a little height: a length of 1280 gives 40 + 10 = 50.
    if (height == 0)
        height = v.length / 32 + v.length / 128;
    if (indoors())
        height /= 2;
    const int32_t button = mode == 3 ? KICK_SHOT : mode == 1 ? KICK_LOFT : KICK_PASS;
    int32_t kind = mode;
    // A profile for this button and direction overrides the kind and animation passed in.
    if (const KICKPROFILE* k = PLAYER_kickprofile(p, button, v.dx, v.dz)) {
        kind = k->kind;
        anim = k->anim;
    }
    MATCHTEAM* t = p->team;
    if (receiver)
        t->passreceiver = receiver;
    SIMVECTOR s = {v.length, v.dx, v.dz};
    PLAYER_requestkick(p, &s, height, kind, anim, 0);
    // On a team without humans, slots 5 and 6 ask for the ball back after a short pass in the
    // attacking half.
    if (mode == 2 && v.length < 240 && t->humans == 0 && attackinghalf(t, p->mover.pos.z) &&
        (p->slot == 5 || p->slot == 6))
        t->caller = p;
    PLAYER_setstate(p, PS::kick, 0, 1);
}

// Pushes the ball along v, after bending it away from a line that is too near. Close to the
// attacked goal line it may pass instead, so a caller cannot count on a dribble.
void run(MATCHPLAYER* p, AIVECTOR v, bool sprint)
{
    const MATCHTEAM* t = p->team;
    const SIMPOINT& at = p->mover.pos;
    const int32_t margin = indoors() ? 96 : 288;
    if (pitch.halflength - absval(at.z) < margin) {
        // Three times in four he looks for a pass before the ball runs out, and takes any that
        // reaches ANYPASS.
        if (attackinghalf(t, at.z) && (SIMMATH_random() & 3) != 0) {
            AIPASS passes[11];
            int32_t best[3];
            const int32_t i = AI_evaluatepasses(p, passes, best);
            if (passes[i].score >= ANYPASS) {
                kick(p, passes[i].aim, passes[i].height, passes[i].height ? 1 : 2, 64, t->players[i]);
                return;
            }
        }
        // Otherwise a push over the goal line is turned square, toward the middle.
        if (attackinghalf(t, at.z) && depth(t, v.dz) > 0)
            polar(v.length, at.x > 0 ? -256 : 256, &v);
    }
    // A push out over the touchline is turned straight forward. It tests v after the turn above,
    // which already points infield and so passes untouched.
    if (pitch.halfwidth - absval(at.x) < margin && (at.x > 0) == (v.dx > 0) && v.dx)
        polar(v.length, forwardheading(t), &v);
    dribble.push = v.length;
    dribble.pushx = v.dx;
    dribble.pushz = v.dz;
    dribble.pushangle = v.heading;
    AI_dribblecount += 1;
    if (sprint)
        MOVE_startsprint(p);
    PLAYER_setstate(p, PS::dribble, 0, 1);
}

void runat(MATCHPLAYER* p, const SIMPOINT& to, int32_t length, bool sprint)
{
    AIVECTOR v;
    vectorto(p->mover.pos, to, &v);
    polar(length, v.heading, &v);
    run(p, v, sprint);
}

// Works without a marker too: the large distance gives the least turn of 85 off his own heading.
void sidestep(MATCHPLAYER* p, int32_t mode)
{
    int32_t d, h;
    markerof(p, &d, &h);
    AIVECTOR v;
    AI_dribble(p, d, h, mode, &v);
    run(p, v, false);
}

void shoot(MATCHPLAYER* p, const AISHOT* shots, int32_t si)
{
    kick(p, shots[si].aim, shots[si].height, 3, 68, nullptr);
}

void pass(MATCHPLAYER* p, const AIPASS* passes, int32_t i, int32_t anim)
{
    MATCHPLAYER* m = p->team->players[i];
    kick(p, passes[i].aim, passes[i].height, passes[i].height ? 1 : 2, anim, m);
}

// Step 7: the cross.
void cross(MATCHPLAYER* p, const AIPASS* passes, int32_t bi)
{
    const MATCHTEAM* t = p->team;
    SIMPOINT aim = passes[bi].aim;
    aim.z += t->end == 0 ? 192 : -192;
    AIVECTOR v;
    vectorto(p->mover.pos, aim, &v);
    // Too short for a cross, so the ball goes to the mate nearest the penalty spot. If he is more
    // than 960 from it, or is the player himself, the player runs at goal.
    if (v.length < 720) {
        const SIMPOINT& spot = pitch.spot[t->end == 0 ? 1 : 0];
        int32_t d = 0;
        const MATCHPLAYER* m = TEAM_nearestto(&spot, t, NOSLOT, &d);
        if (!m || m == p || d > 960) {
            runat(p, SIMPOINT{0, 0, attackedline(t)}, 128, false);
            return;
        }
        aim = m->mover.pos;
        aim.z += t->end == 0 ? 192 : -192;
        vectorto(p->mover.pos, aim, &v);
    }
    // A length of 960 gives 120 + 112 = 232, and the height never falls below 224.
    kick(p, aim, maxi(v.length / 8 + 112, 224), 2, 64, t->players[bi]);
}

// Step 8: the pass, else a clearance or a side-step.
void passorclear(MATCHPLAYER* p, const AIPASS* passes, int32_t bi, int32_t mode)
{
    const MATCHTEAM* t = p->team;
    // A calling mate comes before a better pass, provided that his receiver value is over 50. A
    // shut pass has 0 there, so he is not served through a closed lane.
    if (MATCHPLAYER* c = t->caller; c && c != p && c->team == t && c->index >= 0 && c->index < 11 &&
                                    passes[c->index].receiver > 50) {
        pass(p, passes, c->index, 64);
        return;
    }
    if (passes[bi].score >= ANYPASS) {
        pass(p, passes, bi, 64);
        return;
    }
    if (indoors() && (SIMMATH_random() & 1)) {
        sidestep(p, mode);
        return;
    }
    // Deep in his own third, or with the ball too high to play along the ground, he gets rid of
    // it; elsewhere he keeps it with a side-step.
    if (ownthird(t, p->mover.pos.z) || ballstate.pos.y > 112) {
        int32_t d, h;
        markerof(p, &d, &h);
        SIMPOINT aim;
        if (ballstate.pos.y <= 112) {
            int32_t heading = forwardheading(t);
            if (d < 240) {
                // Only as far as it takes to clear the marker's reach: a
                // marker already off the line forward (or behind) turns nothing.
                const int32_t cover = mini(asinratio(indoors() ? 64 : 96, d / 2), ZONEANGLE);
                const int32_t off = SIMMATH_wrapangle(h - heading);
                if (absval(off) < cover)
                    heading += off >= 0 ? off - cover : off + cover;
            }
            SIMMATH_offsetpoint(&p->mover.pos, pitch.halflength, heading, &aim);
            COMM_logplayerevent(p, PLAYEREVENT_CLEARANCE, nullptr);
            kick(p, aim, 336, 1, 64, nullptr);
        } else {
            SIMMATH_offsetpoint(&p->mover.pos, 720, forwardheading(t), &aim);
            COMM_logplayerevent(p, PLAYEREVENT_PUNT, nullptr);
            kick(p, aim, 336, 1, 59, nullptr);
        }
        return;
    }
    sidestep(p, mode);
}

} // namespace

// Makes one decision for the player on the ball. Every path that acts returns at once, so the
// order of the cases is their priority. Passes and shots are both weighed first, whatever is
// chosen, which fixes the draws spent on them.
void AI_decideonball(MATCHPLAYER* p)
{
    if (!p || !p->team || !p->team->other)
        return;
    MATCHTEAM* t = p->team;
    // Cleared first, because kick sets it only when it has a receiver, and the last one would
    // otherwise stay.
    t->passreceiver = nullptr;
    AIPASS passes[11];
    int32_t best[3];
    const int32_t bi = AI_evaluatepasses(p, passes, best);
    AISHOT shots[5];
    const int32_t si = AI_evaluateshot(p, shots);
    const int32_t m = mood(t);
    // Indoors one threshold serves all skills and moods.
    const int32_t S = indoors() ? INDOORTHRESHOLD : SHOTTHRESHOLD[skill()][m];
    const int32_t P = bytable(PATIENCE, attr(p, 7));
    const int32_t P1 = P + (SIMMATH_random() & 7);
    const int32_t P2 = P + (SIMMATH_random() & 15);
    const SIMPOINT& at = p->mover.pos;
    const bool ownbox = !attackinghalf(t, at.z) && inbox(p);

    // 1. The designated shooter.
    if (t->firsttimer == p) {
        shoot(p, shots, si);
        return;
    }
    // 2. R: the side-step mode.
    int32_t R = 0;
    // R becomes the mode of later side-steps: 1 keeps the ball closer unless the marker is near.
    // It is likelier the more opponents are marking beyond the number of defenders and
    // midfielders.
    if (!ownbox) {
        const int32_t mm = t->defenders + t->midfielders;
        int32_t markers = 0;
        for (int32_t j = 0; j < teamcount(t->other); ++j)
            markers += t->other->players[j] && t->other->players[j]->marking;
        const int32_t k = markers - mm;
        // One draw of 7 bits decides every chance of this step.
        const int32_t r = SIMMATH_random();
        // With fewer than two such players, a surplus of 2 sets it 3 times in 4, of 3 in 15 out of
        // 16, and more in 127 out of 128.
        if (mm < 2 && ((k == 2 && (r & 3) != 0) || (k == 3 && (r & 15) != 0) || (k > 3 && (r & 127) != 0)))
            R = 1;
        else if (mm == 2 && k > 4 && (r & 1))
            R = 1;
        else if (!attackinghalf(t, at.z) && mm < teamcount(t) / 2 && (r & 15) != 0)
            R = 1;
    }
    // 3. Cross position.
    const bool forwardreceiver = passes[best[0]].receiver >= 1;
    bool crosspos = false;
    if (attackingthird(t, at.z) && !inbox(p) && forwardreceiver) {
        const int32_t step = maxi(pitch.boxdepth / 16, 1);
        const int32_t line = pitch.halflength - (SIMMATH_random() % step) * 16 - 240;
        const int32_t dd = depth(t, at.z);
        // Deep enough to cross means past a line drawn at random short of the goal line, or past
        // the box line by half the box depth.
        crosspos = dd > line || dd > pitch.boxline + pitch.halfboxdepth;
        if (crosspos && (inbox(passes[bi].aim) || (SIMMATH_random() & 1))) {
            cross(p, passes, bi);
            return;
        }
    }
    const SIMPOINT goalcentre = {0, 0, attackedline(t)};
    // 4. A clear path to goal.
    if (AI_isgoalpathclear(p) && !crosspos) {
        if (!inbox(p)) {
            runat(p, goalcentre, 128, true);
            return;
        }
        if ((SIMMATH_random() & 15) == 0) {
            runat(p, goalcentre, 128, true);
            return;
        }
        // In the box he goes on running while the best shot is less than 50 above the threshold,
        // or while a human calls.
        if (shots[si].score < S + 50 || callinghuman(p)) {
            runat(p, goalcentre, 128, false);
            return;
        }
        AIVECTOR g;
        vectorto(at, goalcentre, &g);
        // Near goal a failed first draw gets a second one.
        const bool near = g.length < pitch.halfboxdepth;
        // Far out, the shot fails 1 time in 8. Near goal it needs both draws to fail, 1 in 256.
        // After a failure the general choice below takes over.
        if ((near && (SIMMATH_random() & 31) != 0) || (SIMMATH_random() & 7) != 0) {
            shoot(p, shots, si);
            return;
        }
    } else if (attackingthird(t, at.z)) {
        // 5 (first half). The wing.
        SIMVECTOR lane;
        if (AI_wingclear(p, &lane)) {
            int32_t d, h;
            const MATCHPLAYER* mk = markerof(p, &d, &h);
            // A marker already committed to a tackle is beaten at once, by a cross 7 times in 8 if
            // a forward receiver exists, otherwise by a dribble.
            if (mk && (mk->state == PS::tackle || mk->state == PS::slide)) {
                if (forwardreceiver && (SIMMATH_random() & 7) != 0) {
                    cross(p, passes, bi);
                    return;
                }
                AIVECTOR v;
                AI_dribble(p, d, h, R ? R : (SIMMATH_random() & 1), &v);
                run(p, v, false);
                return;
            }
            AIVECTOR v;
            polar(128, intatan(lane.dx, lane.dz), &v);
            run(p, v, true);
            return;
        }
    }
    // 5. Choose.
    const bool called = callinghuman(p);
    const int32_t held = matchstate.possticks;
    // A calling human holds back both shot and pass here. A computer caller does so only on a team
    // without humans, and only for the first 30 steps.
    if (!called && (t->humans || !t->caller || held >= 30)) {
        if (shots[si].score >= S) {
            shoot(p, shots, si);
            return;
        }
        if (passes[best[0]].score >= GOODPASS) {
            // A called team-mate still comes first.
            passorclear(p, passes, best[0], R);
            return;
        }
        if (ballstate.pos.y > 111) {
            passorclear(p, passes, bi, R);
            return;
        }
    }
    int32_t md, mh;
    const MATCHPLAYER* mk = markerof(p, &md, &mh);
    if (t->caller && t->caller != p && held < 30) {
        AIVECTOR c;
        vectorto(at, t->caller->mover.pos, &c);
        // He first turns toward the caller with short pushes, until he faces him within an eighth
        // of a turn.
        if (folded(c.heading, p->mover.heading) >= 128) {
            polar(32, c.heading, &c);
            run(p, c, false);
            return;
        }
    }
    // A call left unanswered for 180 steps lapses.
    if (t->caller && held > 180)
        t->caller = nullptr;
    const int32_t fwd = forwardheading(t);
    // Adding 64 centres each eighth on its direction. An offset of -60 gives 4, so 0; 70 gives
    // 134, so 1; 512 gives 576, so 4.
    const int32_t octant = ((uint32_t(SIMMATH_wrapangle(mh - fwd)) + 64u) & 1023u) >> 7;
    int32_t space = MARKERSPACE[octant];
    if (ownbox)
        space += space / 2;
    space += 2 * attr(p, 4);
    // Room enough, or a human calling: he carries the ball on.
    if (md >= space || called) {
        AI_dribblecount -= 1;
        if (mk && md < 384 && folded(mh, fwd) < 64) {
            AIVECTOR v;
            AI_dribble(p, md, mh, R, &v);
            run(p, v, false);
            return;
        }
        int32_t length = 48;
        // With the marker somewhere ahead the push shrinks with the gap: 300 away gives 37, within
        // 16 to 64.
        if (mk && folded(mh, fwd) < 128)
            length = clampi(md / 8, 16, 64);
        AIVECTOR v;
        polar(length, fwd, &v);
        run(p, v, false);
        return;
    }
    const bool tackling = mk && (mk->state == PS::tackle || mk->state == PS::slide);
    const bool slot18 = t->nearestlandingany == p;
    if (tackling) {
        // While the marker is tackling, and not yet within 159, he goes round him unless a fair
        // pass is on.
        if (!ownbox && !ownthird(t, at.z) && !slot18 && passes[bi].score < FAIRPASS && md > 159) {
            sidestep(p, R);
            return;
        }
    } else if (!ownbox && ((!ownthird(t, at.z) && !slot18) || md > 159)) {
        // After long enough on the ball he looks for a pass, but only when roughly facing forward.
        // Past 540 steps the heading no longer matters.
        if (held > P + 180 && (folded(p->mover.heading, fwd) <= 85 || held > 540)) {
            passorclear(p, passes, bi, R);
            return;
        }
        if (attackingthird(t, at.z) && AI_dribblecount < P2) {
            sidestep(p, R);
            return;
        }
    }
    // The second and third best receivers.
    int32_t order[11];
    int32_t n = 0;
    for (int32_t i = 0; i < 11; ++i)
        if (passes[i].score >= 0)
            order[n++] = i;
    // Insertion sort, best first. Equal scores put the later index ahead, the same rule as in
    // AI_evaluatepasses, so order[0] is bi whenever a pass was weighed.
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = i; j > 0 && passes[order[j]].score >= passes[order[j - 1]].score; --j) {
            const int32_t x = order[j];
            order[j] = order[j - 1];
            order[j - 1] = x;
        }
    // With too few receivers both fall back to the best one.
    const int32_t second = n > 1 ? order[1] : bi, third = n > 2 ? order[2] : bi;
    if (passes[second].score < GOODPASS && attackinghalf(t, at.z) && AI_dribblecount < P1) {
        sidestep(p, R);
        return;
    }
    if (passes[second].score >= FAIRPASS) {
        passorclear(p, passes, second, R);
        return;
    }
    if (passes[third].score >= GOODPASS && AI_dribblecount > P) {
        passorclear(p, passes, third, R);
        return;
    }
    // Last resort. passorclear looks at the score again and clears or side-steps if it is too low.
    passorclear(p, passes, second, R);
}

// Plays the ball out by hand or from a set position: a throw in phase 1, otherwise a kick with the
// given animation. It always ends in a kick request, with a long ball forward as the fallback.
void AI_distribute(MATCHPLAYER* p, int32_t animset)
{
    if (!p || !p->team)
        return;
    MATCHTEAM* t = p->team;
    AIPASS passes[11];
    int32_t best[3];
    const int32_t bi = AI_evaluatepasses(p, passes, best);
    const bool throwin = matchstate.phase == 1;
    SIMPOINT aim;
    int32_t height;
    MATCHPLAYER* receiver = nullptr;
    AIVECTOR v;
    vectorto(p->mover.pos, passes[bi].aim, &v);
    // Only a fully safe pass of at least 48 is taken. The score test keeps out the places that
    // were skipped.
    if (passes[bi].safety == 100 && passes[bi].score >= 0 && v.length >= 48) {
        receiver = t->players[bi];
        aim = passes[bi].aim;
        height = throwin ? v.length / 8 : passes[bi].height;
    } else {
        int32_t d = 0;
        // A throw without a safe pass goes to the nearest other mate within 1200, the same limit
        // that AI_passsafety sets.
        MATCHPLAYER* m = throwin ? TEAM_nearestto(&p->mover.pos, t, p->slot, &d) : nullptr;
        if (m && d <= 1200) {
            receiver = m;
            aim = m->mover.pos;
            height = d / 8;
        } else {
            SIMMATH_offsetpoint(&p->mover.pos, pitch.halflength, forwardheading(t), &aim);
            height = 336;
        }
    }
    if (throwin) {
        // A throw that never comes onto the pitch (the long ball forward from
        // the corner flag) is retaken for ever: it is aimed inside the lines.
        aim.x = clampi(aim.x, -pitch.halfwidth + 64, pitch.halfwidth - 64);
        aim.z = clampi(aim.z, -pitch.halflength + 64, pitch.halflength - 64);
    }
    // Measured again, since the aim may have changed or been clamped since the first vector.
    vectorto(p->mover.pos, aim, &v);
    int32_t kind;
    if (throwin) {
        // The thrower is turned to face the throw, and the 168 added below lifts the ball by the
        // same amount at any length.
        MOVE_setfacing(&p->mover, v.dx, v.dz);
        kind = 10;
        height += 168;
    } else {
        kind = height ? 1 : 2;
    }
    if (receiver)
        t->passreceiver = receiver;
    SIMVECTOR s = {v.length, v.dx, v.dz};
    PLAYER_requestkick(p, &s, height, kind, animset, 0);
    PLAYER_setstate(p, PS::kick, 0, 1);
}

// Heads at goal for the designated shooter or from the attacked box, otherwise to a mate. Either
// way it ends in a kick request of kind 4.
void AI_decideheader(MATCHPLAYER* p)
{
    if (!p || !p->team)
        return;
    MATCHTEAM* t = p->team;
    SIMPOINT aim;
    int32_t height;
    AIVECTOR v;
    if (t->firsttimer == p || (attackinghalf(t, p->mover.pos.z) && inbox(p))) {
        AISHOT shots[5];
        AI_evaluateshot(p, shots);
        // The shots are weighed for their aims only. One of the five is drawn at random, whatever
        // its score.
        aim = shots[uint32_t(SIMMATH_random()) % 5u].aim;
        height = 112;
        vectorto(p->mover.pos, aim, &v);
    } else {
        AIPASS passes[11];
        int32_t best[3];
        const int32_t bi = AI_evaluatepasses(p, passes, best);
        // The best forward pass is preferred once it is good, even if another scores higher.
        const int32_t i = passes[best[0]].score >= GOODPASS ? best[0] : bi;
        // With no pass worth making, the ball is headed 720 forward and no receiver is named.
        if (passes[i].score < ANYPASS) {
            SIMMATH_offsetpoint(&p->mover.pos, 720, forwardheading(t), &aim);
        } else {
            aim = passes[i].aim;
            t->passreceiver = t->players[i];
        }
        vectorto(p->mover.pos, aim, &v);
        // A header of 720 gets 90 + 112 = 202.
        height = mini(v.length / 8 + 112, 1600);
    }
    SIMVECTOR s = {v.length, v.dx, v.dz};
    PLAYER_requestkick(p, &s, height, 4, 59, 0);
    PLAYER_setstate(p, PS::kick, 0, 1);
}

} // namespace kova
