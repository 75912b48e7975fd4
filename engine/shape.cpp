#include "engine/shape.h"

#include <algorithm>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/gfx/trig.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/decide.h"
#include "engine/eventlog.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "engine/search.h"

namespace kova {

namespace {

constexpr int32_t ATTACKROLES[5][17] = {
    {4, 6, 6, 4, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {4, 5, 5, 4, 4, 4, 5, 6, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6},
    {4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 5, 6, 6, 6, 6, 6},
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 6, 6, 5},
};
// How far from his spot a player of each line may stray; the keeper's and
// the sweeper's reach across the whole pitch.
constexpr int32_t WHOLEPITCH = 9600;
constexpr int32_t COVERAGE[5] = {WHOLEPITCH, WHOLEPITCH, 288, 1056, WHOLEPITCH};
// Slots taken up by the n players left in the defence (n = 1 to 4).
constexpr int32_t REPLACEMENTS[4][4] = {{4}, {3, 5}, {3, 4, 5}, {2, 3, 5, 6}};
constexpr int32_t MARKDEPTH[5] = {144, 144, 192, 240, 240};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
bool validteam(int32_t t) { return t == 0 || t == 1; }
int32_t teamcount(const MATCHTEAM& team) { return team.count < 0 ? 0 : team.count > 11 ? 11 : team.count; }
int32_t clampmood(int32_t m) { return m < 0 ? 0 : m > 4 ? 4 : m; }
int32_t clampslot(int32_t s) { return s < 0 ? 0 : s > 16 ? 16 : s; }

// z measured toward the goal the team attacks.
int32_t depth(const MATCHTEAM& team, int32_t z) { return team.end == 0 ? z : -z; }
int32_t forward(const MATCHTEAM& team) { return team.end == 0 ? 1 : -1; }
bool indefensivethird(const MATCHTEAM& team, int32_t z) { return depth(team, z) < pitch.thirdline[0]; }
bool inattackingthird(const MATCHTEAM& team, int32_t z) { return depth(team, z) > pitch.thirdline[1]; }

int32_t octdistance(const SIMPOINT& a, const SIMPOINT& b) { return SIMMATH_octdistance(a.x - b.x, a.z - b.z); }

// A side's places, gathered once for all the rows a step refreshes: the
// stores into the tables could otherwise be taken to change them, and each
// would be read again through its player for every entry. Four lanes a
// group; the lanes past the side's size stay 0 and are never stored.
struct PLACES {
    alignas(16) int32_t x[12];
    alignas(16) int32_t z[12];
    int32_t count;
};
void gatherplaces(const MATCHTEAM& team, PLACES* out)
{
    *out = {};
    out->count = teamcount(team);
    for (int32_t j = 0; j < out->count; ++j)
        if (const MATCHPLAYER* q = team.players[j]) {
            out->x[j] = q->mover.pos.x;
            out->z[j] = q->mover.pos.z;
        }
}

// From one point to each of the twelve places: dx, dz and
// SIMMATH_octdistance.
void octdistances(const PLACES& to, int32_t fromx, int32_t fromz, int32_t* dxs, int32_t* dzs, int32_t* ds)
{
#if defined(__SSE2__)
    const __m128i fx = _mm_set1_epi32(fromx), fz = _mm_set1_epi32(fromz);
    // The magnitudes reach 2^31: they are compared unsigned, biased.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    for (int32_t k = 0; k < 12; k += 4) {
        const __m128i dx = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(to.x + k)), fx);
        const __m128i dz = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(to.z + k)), fz);
        const __m128i sx = _mm_srai_epi32(dx, 31), sz = _mm_srai_epi32(dz, 31);
        const __m128i ma = _mm_sub_epi32(_mm_xor_si128(dx, sx), sx);
        const __m128i mb = _mm_sub_epi32(_mm_xor_si128(dz, sz), sz);
        const __m128i less = _mm_cmplt_epi32(_mm_xor_si128(ma, bias), _mm_xor_si128(mb, bias));
        const __m128i least = _mm_or_si128(_mm_and_si128(less, ma), _mm_andnot_si128(less, mb));
        _mm_store_si128(reinterpret_cast<__m128i*>(dxs + k), dx);
        _mm_store_si128(reinterpret_cast<__m128i*>(dzs + k), dz);
        _mm_store_si128(reinterpret_cast<__m128i*>(ds + k),
                        _mm_sub_epi32(_mm_add_epi32(ma, mb), _mm_srli_epi32(least, 1)));
    }
#else
    for (int32_t k = 0; k < 12; ++k) {
        dxs[k] = SIMMATH_wrapsub(to.x[k], fromx);
        dzs[k] = SIMMATH_wrapsub(to.z[k], fromz);
        ds[k] = SIMMATH_octdistance(dxs[k], dzs[k]);
    }
#endif
}

// The first 'count' entries of a row. A whole side of eleven, the usual
// count, in three stores of four (the eighth entry twice).
void putrow(int32_t* row, const int32_t* from, int32_t count)
{
#if defined(__SSE2__)
    if (count == 11) {
        for (const int32_t k : {0, 4, 7})
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        return;
    }
#endif
    for (int32_t j = 0; j < count; ++j)
        row[j] = from[j];
}

// Most headings are never read before their row comes round again: the
// arctangent waits for a reader.
constexpr int32_t PENDINGROW[12] = {CROSSANGLE_PENDING, CROSSANGLE_PENDING, CROSSANGLE_PENDING, CROSSANGLE_PENDING,
                                    CROSSANGLE_PENDING, CROSSANGLE_PENDING, CROSSANGLE_PENDING, CROSSANGLE_PENDING,
                                    CROSSANGLE_PENDING, CROSSANGLE_PENDING, CROSSANGLE_PENDING, CROSSANGLE_PENDING};

// Row i of a's cross tables and column i of b's, from b's places; the
// vectors in a's row alone.
void octrow(MATCHTEAM& a, int32_t i, MATCHTEAM& b, const PLACES& to)
{
    const SIMPOINT from = a.players[i]->mover.pos;
    const int32_t count = to.count;
    alignas(16) int32_t dxs[12], dzs[12], ds[12];
    octdistances(to, from.x, from.z, dxs, dzs, ds);
    putrow(a.crossdistance[i], ds, count);
    putrow(a.crossdx[i], dxs, count);
    putrow(a.crossdz[i], dzs, count);
    putrow(a.crossangle[i], PENDINGROW, count);
    for (int32_t j = 0; j < count; ++j) {
        b.crossdistance[j][i] = ds[j];
        b.crossangle[j][i] = CROSSANGLE_PENDINGBACK;
    }
}

// The player's place and the team's size are read once, before the stores
// into the table. Inlined into the step's update.
[[gnu::always_inline]] inline void matesrow(MATCHTEAM& team, int32_t c)
{
    team.mates[c][c] = 0;
    const SIMPOINT at = team.players[c]->mover.pos;
    const int32_t count = teamcount(team);
    for (int32_t j = c + 1; j < count; ++j) {
        const int32_t d = octdistance(at, team.players[j]->mover.pos);
        team.mates[c][j] = team.mates[j][c] = d;
    }
}

bool isinjured(const MATCHPLAYER* p) { return PLAYER_isinjured(p) != 0; }

// A state change of a single player runs at once.
void setnow(MATCHPLAYER* p, int32_t state)
{
    if (p)
        PLAYER_setstate(p, state, 0, PS::kickoff);
}

void formationspot(MATCHPLAYER* p, SIMPOINT* out) { FORM_handler(PHASE_INPLAY)(p, out); }

} // namespace

void TEAM_updatecrossdistances()
{
    MATCHTEAM& a = matchteams[0];
    MATCHTEAM& b = matchteams[1];
    const int32_t count = teamcount(a);
    if (count == 0)
        return;
    PLACES to;
    gatherplaces(b, &to);
    for (int32_t r = 0; r < 2 * matchclock.steps; ++r) {
        if (a.crosscursor < 0 || a.crosscursor >= count)
            a.crosscursor = 0;
        octrow(a, a.crosscursor, b, to);
        a.crosscursor += 1;
    }
}

int32_t TEAM_crossangle(MATCHTEAM* team, int32_t i, int32_t j)
{
    int32_t& entry = team->crossangle[i][j];
    if (entry > CROSSANGLE_PENDINGBACK)
        return entry;
    // Only team 0's rows hold the vectors: a heading back reads its pair's.
    if (entry == CROSSANGLE_PENDING) {
        entry = intatan(team->crossdx[i][j], team->crossdz[i][j]);
    } else {
        const MATCHTEAM& rows = matchteams[0];
        const int32_t angle = intatan(rows.crossdx[j][i], rows.crossdz[j][i]);
        entry = (angle <= 0 ? angle + 1024 : angle) - 512;
    }
    return entry;
}

void TEAM_updatedistances(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t rows = teamcount(team) - 1;
    if (rows <= 0)
        return;
    for (int32_t r = 0; r < 2 * matchclock.steps; ++r) {
        if (team.matescursor < 0 || team.matescursor >= rows)
            team.matescursor = 0;
        matesrow(team, team.matescursor);
        team.matescursor += 1;
    }
}

MATCHPLAYER* TEAM_nearestinbox(const MATCHPLAYER* p, int32_t x1, int32_t x2, int32_t z1, int32_t z2, int32_t limit,
                               int32_t slot)
{
    const MATCHTEAM* team = p->team;
    if (!team || !team->other)
        return nullptr;
    const MATCHTEAM& other = *team->other;
    MATCHPLAYER* best = nullptr;
    int32_t bestd = limit;
    for (int32_t j = 0; j < teamcount(other); ++j) {
        MATCHPLAYER* q = other.players[j];
        const SIMPOINT& at = q->mover.pos;
        if ((q->flags & (PF::down | PF::offpitch)) || q->slot == slot)
            continue;
        if (!(x1 < at.x && at.x < x2 && z1 < at.z && at.z < z2))
            continue;
        const int32_t d = team->crossdistance[p->index][j];
        if (d <= bestd && (!best || d < bestd)) {
            best = q;
            bestd = d;
        }
    }
    return best;
}

namespace {

// The opponents the side search may take (on his feet, on the pitch, in a
// slot): where each stands, by his place in his team, and a bit for each
// who counts. Twelve places, the last never used, for whole blocks of four.
struct BESIDE {
    alignas(16) int32_t x[12];
    alignas(16) int32_t z[12];
    MATCHPLAYER* const* players;
    // The candidates right of the left touchline, and those short of the
    // right one: where each stands across does not change between searches.
    uint32_t leftvalid, rightvalid;
};

void besidecandidates(const MATCHTEAM& other, BESIDE* out)
{
    out->players = other.players;
    out->leftvalid = out->rightvalid = 0;
    const int32_t count = teamcount(other);
    const int32_t hw = pitch.halfwidth;
    for (int32_t j = 0; j < 12; ++j) {
        const MATCHPLAYER* q = j < count ? other.players[j] : nullptr;
        if (q && !(q->flags & (PF::down | PF::offpitch)) && q->slot != NOSLOT) {
            const int32_t x = q->mover.pos.x;
            out->leftvalid |= uint32_t(-hw < x) << j;
            out->rightvalid |= uint32_t(x < hw) << j;
            out->x[j] = x;
            out->z[j] = q->mover.pos.z;
        } else {
            out->x[j] = out->z[j] = 0;
        }
    }
}

// The side search's candidates and the support list of the same opponents
// (TEAM_searchlist's, who may also not be injured) in one pass over them.
void besideandlist(const MATCHTEAM& other, BESIDE* out, SEARCHLIST* list)
{
    out->players = other.players;
    out->leftvalid = out->rightvalid = 0;
    const int32_t count = teamcount(other);
    const int32_t hw = pitch.halfwidth;
    int32_t n = 0;
    for (int32_t j = 0; j < 12; ++j) {
        MATCHPLAYER* q = j < count ? other.players[j] : nullptr;
        if (q && !(q->flags & (PF::down | PF::offpitch)) && q->slot != NOSLOT) {
            const int32_t x = q->mover.pos.x, z = q->mover.pos.z;
            out->leftvalid |= uint32_t(-hw < x) << j;
            out->rightvalid |= uint32_t(x < hw) << j;
            out->x[j] = x;
            out->z[j] = z;
            if (!isinjured(q)) {
                list->players[n] = q;
                list->x[n] = x;
                list->z[n] = z;
                n += 1;
            }
        } else {
            out->x[j] = out->z[j] = 0;
        }
    }
    list->count = n;
    for (int32_t i = n; i < 12; ++i)
        list->x[i] = list->z[i] = 0;
}

// The candidates strictly between z1 and z2, left of x (and right of the
// left touchline) and right of it (short of the right one), a bit each.
[[gnu::always_inline]] inline void besidemasks(const BESIDE& c, int32_t x, int32_t z1, int32_t z2, uint32_t* left,
                                               uint32_t* right)
{
    uint32_t l = 0, r = 0;
#if defined(__SSE2__)
    const __m128i vz1 = _mm_set1_epi32(z1), vz2 = _mm_set1_epi32(z2), vx = _mm_set1_epi32(x);
    for (int32_t k = 0; k < 12; k += 4) {
        const __m128i z = _mm_load_si128(reinterpret_cast<const __m128i*>(c.z + k));
        const __m128i px = _mm_load_si128(reinterpret_cast<const __m128i*>(c.x + k));
        const __m128i inz = _mm_and_si128(_mm_cmplt_epi32(vz1, z), _mm_cmplt_epi32(z, vz2));
        const __m128i lm = _mm_and_si128(inz, _mm_cmplt_epi32(px, vx));
        const __m128i rm = _mm_and_si128(inz, _mm_cmplt_epi32(vx, px));
        l |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(lm))) << k;
        r |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(rm))) << k;
    }
#else
    for (int32_t j = 0; j < 12; ++j) {
        if (!(z1 < c.z[j] && c.z[j] < z2))
            continue;
        l |= uint32_t(c.x[j] < x) << j;
        r |= uint32_t(x < c.x[j]) << j;
    }
#endif
    *left = l & c.leftvalid;
    *right = r & c.rightvalid;
}

// The nearest of the candidates in 'bits' by the row of distances, within
// limit; the first of equals (the lowest place).
MATCHPLAYER* nearestof(const BESIDE& c, uint32_t bits, const int32_t* row, int32_t limit)
{
    MATCHPLAYER* best = nullptr;
    // A candidate is taken below the bar: the limit itself before the first
    // is found, the best so far strictly after.
    int64_t bar = int64_t(limit) + 1;
    for (; bits; bits &= bits - 1) {
        const int32_t j = __builtin_ctz(bits);
        if (row[j] < bar) {
            best = c.players[j];
            bar = row[j];
        }
    }
    return best;
}

// The nearest candidate each side of x between z1 and z2 by the row of
// distances, within limit; the first of equals. Inlined: each player's
// support position asks for it every step.
[[gnu::always_inline]] inline void nearestbeside(const BESIDE& c, const int32_t* row, int32_t x, int32_t z1, int32_t z2,
                                                 int32_t limit, MATCHPLAYER** left, MATCHPLAYER** right)
{
    uint32_t l, r;
    besidemasks(c, x, z1, z2, &l, &r);
    *left = l ? nearestof(c, l, row, limit) : nullptr;
    *right = r ? nearestof(c, r, row, limit) : nullptr;
}

} // namespace

void TEAM_nearestbeside(const MATCHPLAYER* p, int32_t x, int32_t z1, int32_t z2, int32_t limit, MATCHPLAYER** left,
                        MATCHPLAYER** right)
{
    *left = *right = nullptr;
    const MATCHTEAM* team = p->team;
    if (!team || !team->other)
        return;
    BESIDE c;
    besidecandidates(*team->other, &c);
    nearestbeside(c, team->crossdistance[p->index], x, z1, z2, limit, left, right);
}

void TEAM_updatesupport(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    MATCHPLAYER* f = matchstate.owner && matchstate.owner->team == &team ? matchstate.owner : team.passreceiver;
    if (!f)
        return;
    const bool inplay = matchstate.phase == PHASE_INPLAY;
    const bool ballout = !indefensivethird(team, ballstate.pos.z) && (team.tactflags & TF_ATTACK);
    // The opponents stand still meanwhile: they are sifted once for every
    // player's side search.
    BESIDE c;
    c.players = nullptr;
    c.leftvalid = c.rightvalid = 0;
    SEARCHLIST* opponents = AI_supportlist(t, &team);
    if (team.other)
        besideandlist(*team.other, &c, opponents);
    const int32_t count = teamcount(team);
    for (int32_t i = 0; i < count; ++i) {
        MATCHPLAYER* p = team.players[i];
        const SIMPOINT& at = p->mover.pos;
        if (!indefensivethird(team, at.z) || !inplay || ballout) {
            int32_t three = 3 * team.mates[f->index][i];
            int32_t d = three >= 7688 ? 960 : three / 8;
            const int32_t goal = pitch.goalline[(team.end & 1) ^ 1];
            const int32_t z1 = std::min(at.z, goal), z2 = std::max(at.z, goal);
            MATCHPLAYER* left = nullptr;
            MATCHPLAYER* right = nullptr;
            if (p->team != &team)
                TEAM_nearestbeside(p, at.x, z1, z2, d, &left, &right);
            else if (team.other)
                nearestbeside(c, team.crossdistance[p->index], at.x, z1, z2, d, &left, &right);
            AI_plansupport(p, left, right, d / 2, p->team == &team && team.other ? t : -1);
        } else {
            AI_supportat(p, at);
        }
    }
}

int32_t TEAM_choosetactics(int32_t t)
{
    if (!validteam(t))
        return 0;
    MATCHTEAM& team = matchteams[t];
    MATCHTEAM& other = *team.other;
    other.breakaway = nullptr;
    team.tactflags &= ~(TF_LONGBALLBACK | TF_PUSHFORWARD);
    if (!team.receiver || !other.receiver)
        return 0;
    const BALLSTATE& b = ballstate;
    // A long ball back toward the own goal.
    if (depth(team, b.landing.z) < depth(team, b.pos.z) && octdistance(b.pos, b.landing) > pitch.halflength / 2) {
        team.tactflags |= TF_LONGBALLBACK;
        return 0;
    }
    MATCHPLAYER* owner = matchstate.owner;
    if (owner && owner->team) {
        MATCHTEAM& ot = *owner->team;
        const SIMPOINT& at = owner->mover.pos;
        if (matchstate.phase == PHASE_INPLAY) {
            if (&ot != &team && AI_isgoalpathclear(owner)) {
                ot.breakaway = owner;
                return 0;
            }
            SIMVECTOR lane;
            const bool wing = &ot == &team && inattackingthird(team, at.z) && AI_wingclear(owner, &lane);
            const bool human = owner->pad && (owner->mover.sprintrequest != 0 || depth(ot, at.z) > 0);
            if (wing || human) {
                team.tactflags |= TF_PUSHFORWARD;
                return 1;
            }
        }
        const MATCHPLAYER* r = other.receiver;
        if (depth(ot, at.z) < 0 && MATCH_inpenaltybox(&at) && r->mover.toball.length < 192)
            return 0;
        if (!indefensivethird(ot, at.z) || r->mover.toball.length >= 96)
            return &ot == &team ? 1 : 0;
        return 0;
    }
    const MATCHPLAYER* last = matchstate.lastowner;
    if (last && last->team && last->team->passreceiver)
        return last->team == &team ? 1 : 0;
    const int32_t d = other.receiver->mover.toball.length - team.receiver->mover.toball.length;
    if (!indefensivethird(team, b.landing.z))
        return inattackingthird(team, b.landing.z) || d >= 0 ? 1 : 0;
    return d > 96 ? 1 : 0;
}

void TEAM_attacksupport(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    // Only a carrier of this team draws support; an opponent's slots would
    // index this team's partners.
    MATCHPLAYER* f = matchstate.owner;
    if (!f || f->team != &team)
        f = team.passreceiver;
    if (!f && matchstate.lastowner && matchstate.lastowner->team == &team)
        f = matchstate.lastowner;
    team.inbox = 0;
    const int32_t mood = clampmood(team.mood);
    for (int32_t i = 0; i < teamcount(team); ++i) {
        MATCHPLAYER* p = team.players[i];
        p->attackrole = ATTACKROLES[mood][clampslot(p->slot)];
        p->homeslot = p->slot;
        if (MATCH_inpenaltybox(&p->mover.pos) && depth(team, p->mover.pos.z) > 0)
            team.inbox += 1;
    }
    if (!f)
        return;
    const SIMPOINT at = f->mover.pos;
    const int32_t fz = depth(team, at.z);
    const int32_t s = forward(team);
    const bool forwardline = f->line == 4;
    const bool deep = fz > pitch.length / 4;
    bool offered[4];
    SIMPOINT* pts = team.supportpoints;
    // 0: toward the attacked goal.
    {
        const SIMPOINT goal = {0, 0, s * pitch.halflength};
        offered[0] = !forwardline && !deep;
        SIMMATH_offsetpoint(&at, pitch.halflength / 4, intatan(goal.x - at.x, goal.z - at.z), &pts[0]);
    }
    // 1 and 2: out to either side.
    const int32_t sixth = pitch.width / 6;
    const int32_t edge = pitch.halfwidth - 240;
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t dir = k == 0 ? 1 : -1;
        SIMPOINT& pt = pts[1 + k];
        pt = at;
        int32_t x = at.x + dir * sixth;
        if (absval(x) > edge) {
            const int32_t e = absval(x) - edge;
            x = x < 0 ? -edge : edge;
            const int32_t shift = std::min(sixth, (e * 21) >> 3);
            pt.z += (forwardline || deep ? -s : s) * shift;
        } else if (absval(at.x) > pitch.halfboxwidth && fz > pitch.boxline) {
            x += dir * (pitch.width / 4);
        }
        pt.x = x;
        offered[1 + k] = true;
    }
    // 3: back toward the own goal.
    {
        const SIMPOINT goal = {0, 0, -s * pitch.halflength};
        offered[3] = fz >= -(pitch.length / 4);
        SIMMATH_offsetpoint(&at, pitch.halflength / 4, intatan(goal.x - at.x, goal.z - at.z), &pts[3]);
    }
    for (int32_t k = 0; k < 4; ++k) {
        pts[k].y = offered[k] ? 0 : -1;
        if (!offered[k])
            continue;
        const int32_t mate = team.partners[clampslot(f->slot)][k];
        if (mate >= 0 && mate < teamcount(team))
            team.players[mate]->attackrole = k;
    }
}

void TEAM_checklines(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t d0 = FORM_tacticword(t, 1) + FORM_tacticword(t, 2);
    const int32_t m0 = FORM_tacticword(t, 3);
    int32_t d = d0, m = m0;
    const bool inplay = matchstate.phase == PHASE_INPLAY;
    const bool attack = team.tactflags & TF_ATTACK;
    bool inposition[11] = {};
    const int32_t count = teamcount(team);
    for (int32_t i = 0; i < count; ++i) {
        MATCHPLAYER* p = team.players[i];
        p->flags &= ~PF::outofposition;
        p->homeslot = p->slot;
        if (p->line == 4 || !inplay)
            continue;
        bool counted;
        if (p->pad || p == team.active || (p->flags & PF::down) || isinjured(p)) {
            counted = true;
        } else {
            const int32_t s = p->state;
            counted = s == 8 || s == 12 || s == 41 || s == 42 || (attack && p->attackrole >= 0 && p->attackrole <= 3);
        }
        const bool defender = p->line == 1 || p->line == 2;
        bool out;
        if (counted) {
            out = defender;
        } else {
            const int32_t cover = COVERAGE[p->line < 0 || p->line > 4 ? 0 : p->line];
            // His spot lies on the pitch: a player no farther than the cover
            // from every point of it (the keeper and the sweeper, whose cover
            // is the whole pitch) is in position without it.
            const SIMPOINT& at = p->mover.pos;
            if (cover == WHOLEPITCH &&
                int64_t(absval(at.x)) + pitch.halfwidth + absval(at.z) + pitch.halflength <= cover) {
                out = false;
            } else {
                SIMPOINT spot;
                formationspot(p, &spot);
                out = octdistance(at, spot) > cover;
            }
        }
        if (out) {
            p->flags |= PF::outofposition;
            if (defender)
                d -= 1;
            else if (p->line == 3)
                m -= 1;
        } else {
            inposition[i] = true;
        }
    }
    // The players left in a line close the gaps: in slot order, the slots
    // of a line of their number. Each slot's first player in position is
    // found in one pass (the closing changes neither).
    int8_t inslot[12];
    bool found = false;
    auto close = [&](int32_t n, int32_t first, int32_t last, int32_t add) {
        if (n <= 0 || n > 4)
            return;
        if (!found) {
            found = true;
            std::fill(std::begin(inslot), std::end(inslot), int8_t(-1));
            for (int32_t i = count - 1; i >= 0; --i)
                if (inposition[i] && uint32_t(team.players[i]->slot) < 12u)
                    inslot[team.players[i]->slot] = int8_t(i);
        }
        int32_t k = 0;
        for (int32_t slot = first; slot <= last && k < n; ++slot)
            if (const int32_t i = inslot[slot]; i >= 0)
                team.players[i]->homeslot = REPLACEMENTS[n - 1][k++] + add;
    };
    if (d > 0 && d < d0)
        close(d, 1, 6, 0);
    if (m > 0 && m < m0)
        close(m, 7, 11, 5);
    team.defenders = d;
    team.midfielders = m;
}

void TEAM_countaroundball(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t ball = depth(team, ballstate.pos.z);
    team.goalside = team.upfield = 0;
    const int32_t count = teamcount(team);
    for (int32_t i = 0; i < count; ++i) {
        const MATCHPLAYER* p = team.players[i];
        if (p->flags & (PF::down | PF::offpitch))
            continue;
        const int32_t z = depth(team, p->mover.pos.z);
        if (z - ball <= 48)
            team.goalside += 1;
        if (ball - z <= 96)
            team.upfield += 1;
    }
}

void PLAYER_dropmarking(MATCHPLAYER* p)
{
    if (!p)
        return;
    if (p->markedby && p->markedby->marking == p)
        p->markedby->marking = nullptr;
    p->markedby = nullptr;
    p->marktimer = 0;
}

void TEAM_clearmarking(int32_t t)
{
    if (!validteam(t))
        return;
    for (MATCHPLAYER* p : matchteams[t].players)
        if (p && p->marking)
            PLAYER_dropmarking(p->marking);
}

void TEAM_assignmarking(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    if (matchstate.phase != PHASE_INPLAY || (team.tactflags & TF_ATTACK))
        return;
    MATCHTEAM& other = *team.other;
    const int32_t count = teamcount(team);
    const int32_t n = FORM_tacticword(t, 1) + FORM_tacticword(t, 2);
    // The player nearest the own penalty spot matters only when every
    // defender marks someone: looked for then alone, before the marks below
    // hide anyone from the search.
    int32_t k = 0;
    for (int32_t i = 0; i < count; ++i) {
        const MATCHPLAYER* p = team.players[i];
        k += p->marking && (p->line == 1 || p->line == 2);
    }
    int32_t dg = 0;
    MATCHPLAYER* g =
        k == n ? TEAM_findplayer(&pitch.spot[team.end & 1], &team, 0, 0, METRIC_DISTANCE, &dg) : nullptr;
    // Taken players carry flag bit 6 here, so that the searches pass them by.
    bool taken[11] = {};
    auto take = [&](MATCHPLAYER* p) {
        if (!taken[p->index]) {
            taken[p->index] = true;
            p->flags |= PF::offpitch;
        }
    };
    for (int32_t i = 0; i < count; ++i) {
        MATCHPLAYER* p = team.players[i];
        if (p->marktimer > 0) {
            p->marktimer -= matchclock.steps;
            if (p->marktimer < 0)
                p->marktimer = 0;
        }
        if (p->marking) {
            const bool free = p->marktimer == 0 && (p->flags & PF::outofposition) && p->marking != other.foremost &&
                (p->state == PS::hold || p->state == PS::position);
            if (!free)
                take(p);
        } else if (p->marktimer > 0) {
            take(p);
        }
    }
    if (g && k == n && (!g->marking || g->marktimer == 0) && dg > 240) {
        PLAYER_dropmarking(g);
        g->marktimer = 240;
        take(g);
    }
    const int32_t mood = clampmood(team.mood);
    const int32_t b = MARKDEPTH[mood];
    // Whether an opponent is let go or given a marker depends on him alone
    // and does not change while the marks are given (his marker changes only
    // when his own turn comes): those passed by are left out before the sort.
    MATCHPLAYER* order[11];
    int32_t ocount = 0;
    const int32_t others = teamcount(other);
    for (int32_t j = 0; j < others; ++j) {
        MATCHPLAYER* q = other.players[j];
        if (q->slot == 0 || (q->flags & (PF::down | PF::offpitch)) || isinjured(q) || q == other.active ||
            q == matchstate.owner || q->state == PS::goforball || q->state == PS::corner)
            continue;
        const SIMPOINT& at = q->mover.pos;
        // Depth toward the marking team's goal line.
        const int32_t dq = -depth(team, at.z);
        bool acts;
        if (q->markedby) {
            const bool outside = absval(at.x) > pitch.halfboxwidth + 192 || dq < pitch.boxline - b - 288;
            const bool away = mood != 0 || -dq > pitch.thirdline[0] + 48;
            acts = outside && away;
        } else {
            acts = absval(at.x) <= pitch.halfboxwidth + 144 && dq > pitch.boxline - b - 240;
        }
        if (acts)
            order[ocount++] = q;
    }
    // Farthest from the ball first, ties in team order: an insertion sort,
    // stable and without the library sort's buffer for eleven entries.
    for (int32_t j = 1; j < ocount; ++j) {
        MATCHPLAYER* q = order[j];
        int32_t i = j;
        for (; i > 0 && order[i - 1]->mover.toball.length < q->mover.toball.length; --i)
            order[i] = order[i - 1];
        order[i] = q;
    }
    for (int32_t j = 0; j < ocount; ++j) {
        MATCHPLAYER* q = order[j];
        if (q->markedby) {
            PLAYER_dropmarking(q);
            continue;
        }
        const SIMPOINT& at = q->mover.pos;
        MATCHPLAYER* r = TEAM_findplayer(&at, &team, 0, FIND_SIDETEST, METRIC_DISTANCE, nullptr);
        if (!r)
            r = TEAM_findplayer(&at, &team, 0, 0, METRIC_DISTANCE, nullptr);
        if (r && !r->marking) {
            COMM_logplayerevent(r, PLAYEREVENT_SHAPE, q);
            r->marktimer = 240;
            take(r);
            r->marking = q;
            q->markedby = r;
        }
    }
    for (int32_t i = 0; i < count; ++i)
        if (taken[i])
            team.players[i]->flags &= ~PF::offpitch;
}

void TEAM_placeatspots(int32_t t, int32_t kind)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < teamcount(team); ++i) {
        MATCHPLAYER* p = team.players[i];
        p->spotfn = FORM_handler(kind);
        SIMPOINT spot = p->mover.pos;
        p->spotfn(p, &spot);
        p->mover.target = spot;
        PLAYER_keepdistance(p);
        spot = p->mover.target;
        MOVE_settarget(&p->mover, &spot);
    }
}

void TEAM_setallstates(int32_t t, int32_t state, int32_t skipstate, int32_t skipslot)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < teamcount(team); ++i) {
        MATCHPLAYER* p = team.players[i];
        if (p->state == skipstate || p->slot == skipslot)
            continue;
        PLAYER_setstate(p, state, 0, 0);
        p->flags &= ~PF::down;
    }
}

void TEAM_setanimation(int32_t t, int32_t keeperset, int32_t outfieldset)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < teamcount(team); ++i) {
        MATCHPLAYER* p = team.players[i];
        const bool keeper = p->slot == 0;
        const int32_t d = keeper ? keeperset : outfieldset;
        if ((p->flags & PF::down) && d != 103) {
            ANIM_play(&p->anim, ANI::getup, 0);
            p->flags &= ~PF::down;
        } else if (!keeper || (p->anim.ctrlflags & AC_ENDED)) {
            ANIM_play(&p->anim, d, 0);
        }
    }
}

int32_t TEAM_haskeeper(int32_t t)
{
    if (!validteam(t))
        return 0;
    const MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < teamcount(team); ++i)
        if (team.players[i]->slot == 0)
            return 1;
    return 0;
}

int32_t TEAM_attackerat(int32_t z) { return matchteams[0].end == 0 ? z < 0 : z > 0; }

void TEAM_buildwall(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t count = teamcount(team);
    for (int32_t i = 0; i < count; ++i)
        team.players[i]->flags &= ~PF::inwall;
    if (pitch.venue == VENUE_INDOOR)
        return;
    const SIMPOINT s = ballstate.restartspot;
    const int32_t b = pitch.halfwidth / 6;
    const SIMPOINT goal = {s.x > b ? pitch.halfgoalwidth : s.x < -b ? -pitch.halfgoalwidth : 0, 0,
                           pitch.goalline[team.end & 1]};
    SIMVECTOR v;
    if (SIMMATH_distance(&s, &goal, &v) > 1920)
        return;
    const int32_t n = absval(s.x) > pitch.halfboxwidth || absval(s.z) < pitch.boxline - 192 ? 3 : 4;
    const int32_t a = intatan(goal.x - s.x, goal.z - s.z);
    SIMPOINT w = s;
    SIMMATH_offsetpoint(&s, 480, a, &w);
    SIMPOINT step = {};
    SIMMATH_polar(24, a - 256, &step);
    // The wall is built from the near post outward, mirrored for the other
    // end (-b: a central kick at that end is centred like any other).
    if ((s.x > b && team.end == 0) || (s.x < -b && team.end == 1)) {
        step.x = -step.x;
        step.z = -step.z;
    } else if (absval(s.x) < b) {
        const int32_t back = (n - 1) >> 1;
        w.x -= back * step.x;
        w.z -= back * step.z;
    }
    MATCHPLAYER* wall[4] = {};
    for (int32_t j = 0; j < n && j < count; ++j) {
        const SIMPOINT at = {w.x + j * step.x, 0, w.z + j * step.z};
        MATCHPLAYER* p = TEAM_findplayer(&at, &team, 0, 0x7, METRIC_TARGET, nullptr);
        if (!p)
            continue;
        COMM_logplayerevent(p, PLAYEREVENT_WALL, nullptr);
        PLAYER_setstate(p, PS::wall, 0, 0);
        p->flags |= PF::inwall | PF::offpitch;
        p->mover.target = at;
        wall[j] = p;
    }
    for (MATCHPLAYER* p : wall)
        if (p)
            p->flags &= ~PF::offpitch;
}

void TEAM_organiserestart(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    MATCHSTATE& ms = matchstate;
    const int32_t phase = ms.phase;
    TEAM_clearmarking(t);
    team.firsttimer = nullptr;
    team.key12 = nullptr;
    team.caller = nullptr;
    const int32_t kind = phase == PHASE_INPLAY && (ms.flags & MS::keeperball) ? 3
        : matchclock.periodkind == PERIOD_SHOOTOUT                              ? PHASE_SHOOTOUT
                                                                                : phase;
    TEAM_placeatspots(t, kind);
    if (ms.flags & MS::restartsetup)
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
    MATCHPLAYER* k = TEAM_getkeeper(&team);
    const SIMPOINT& spot = ballstate.restartspot;
    MATCHPLAYER* a = TEAM_findplayer(&spot, &team, 0, 0, METRIC_TARGET, nullptr);
    MATCHPLAYER* b = k;
    if (a) {
        const int32_t flags = a->flags;
        a->flags |= PF::offpitch;
        b = TEAM_findplayer(&spot, &team, 0, 0, METRIC_TARGET, nullptr);
        a->flags = flags;
    }
    const bool restarting = ms.restartteam == t;
    const bool keeper = TEAM_haskeeper(t);
    MATCHPLAYER* keeperorno = keeper ? k : nullptr;
    switch (phase) {
    case 0:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting) {
            setnow(a, PS::kickoff);
            setnow(b, PS::kickoffpartner);
        }
        break;
    case 1:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting && a) {
            COMM_onthrowin(a);
            setnow(a, PS::throwin);
        }
        break;
    case 2:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting && a) {
            matchhooks.say3(0, t, a->index);
            COMM_saycueifquiet(CUE::cornerawarded, a);
            setnow(a, PS::corner);
        }
        break;
    case 3:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting)
            setnow(keeperorno, PS::goalkick);
        break;
    case 4:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting)
            setnow(a, PS::penalty);
        else
            setnow(keeperorno, PS::keeperpenalty);
        break;
    case 5:
        TEAM_setallstates(t, PS::position, NOSLOT, 0);
        if (restarting) {
            matchhooks.say3(2, t, a ? a->index : 0);
            if (foulrecord.card == 0 && a)
                COMM_saycue(CUE::freekickawarded, a);
            const bool ownbox = MATCH_inpenaltybox(&spot) && depth(team, spot.z) < 0;
            setnow(ownbox ? k : a, PS::freekick);
        } else {
            TEAM_buildwall(t);
            setnow(keeperorno, PS::keepersetpiece);
        }
        break;
    case 6:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting) {
            MATCHPLAYER* taker = ms.nextkicker && ms.nextkicker->team == &team ? ms.nextkicker : a;
            if (taker) {
                COMM_onshootout(taker);
                setnow(taker, PS::shootoutkick);
            }
        } else {
            setnow(keeperorno, PS::keeperpenalty);
        }
        break;
    case 7:
        TEAM_setallstates(t, PS::position, NOSLOT, NOSLOT);
        if (restarting)
            setnow(a, PS::indoorrestart);
        break;
    case 8:
        TEAM_setallstates(t, PS::hold, NOSLOT, NOSLOT);
        break;
    case 9:
        if (ms.flags & MS::keeperball) {
            TEAM_setanimation(t, ANI::jog, ANI::jog);
            if (restarting)
                setnow(keeperorno, PS::keeperhands);
        }
        break;
    case 10:
    case 11:
        TEAM_setallstates(t, PS::hold, PS::fallen, NOSLOT);
        break;
    case 12:
        TEAM_setallstates(t, PS::walkout, NOSLOT, NOSLOT);
        break;
    case 13: {
        MATCHPLAYER* own = ms.owngoal && matchclock.periodkind != PERIOD_SHOOTOUT ? ms.owngoal : nullptr;
        MATCHPLAYER* scorer = own ? own : ms.scorer;
        const bool scoring = scorer && scorer->team == &team;
        if (own ? scoring : !scoring) {
            TEAM_setallstates(t, PS::concede, NOSLOT, NOSLOT);
        } else {
            TEAM_setallstates(t, PS::celebrationmate, NOSLOT, 0);
            if (!own && scorer)
                setnow(scorer, PS::celebrator);
        }
        break;
    }
    case 14:
    case 15:
        TEAM_setallstates(t, PS::substitute, NOSLOT, NOSLOT);
        break;
    case 16:
        if (restarting) {
            TEAM_setallstates(t, PS::winners, NOSLOT, NOSLOT);
            setnow(keeperorno, PS::celebrate);
        } else {
            TEAM_setallstates(t, PS::losers, NOSLOT, NOSLOT);
        }
        break;
    case 17:
        if (restarting) {
            // Once for the two teams.
            matchhooks.crowd(13);
            TEAM_setallstates(t, PS::trophyteam, NOSLOT, NOSLOT);
            team.leader = team.players[1];
            team.tactflags &= ~(1 << 1);
            setnow(team.leader, PS::trophyleader);
        } else {
            TEAM_setallstates(t, PS::substitute, NOSLOT, NOSLOT);
        }
        break;
    default:
        break;
    }
}

// The winners gather at the end of a match (phases 16 and 17) around one
// point, the place of the player who leads their ceremony (key slot 22).
// Until the ceremony names him, after the final whistle, no one leads: the
// point is then the team's first player record, whose run the others follow.
int32_t TEAM_gatherpoint(int32_t team, SIMPOINT* out)
{
    if (uint32_t(team) >= 2 || !out)
        return 0;
    const MATCHTEAM& t = matchteams[team];
    const MATCHPLAYER* c = t.leader ? t.leader : t.count > 0 ? t.players[0] : nullptr;
    if (!c)
        return 0;
    *out = {c->mover.pos.x, 0, c->mover.pos.z};
    return 1;
}

} // namespace kova
