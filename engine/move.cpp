#include "engine/move.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/gfx/trig.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/condition.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/team.h"

namespace kova {

namespace {

int32_t absval(int32_t v) { return v < 0 ? SIMMATH_wrapneg(v) : v; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A whole coordinate and its fraction as one 16.16 value, and back.
int32_t join(int32_t whole, int32_t frac) { return int32_t((uint32_t(whole) << 16) | (uint32_t(frac) & 0xFFFF)); }
void split(int32_t v, int32_t* whole, int32_t* frac)
{
    *whole = v >> 16;
    *frac = v & 0xFFFF;
}

bool iskeeper(const MATCHPLAYER* p) { return p && p->slot == 0; }

// Holds a coordinate (and its fraction) within -limit..limit.
void holdaxis(int32_t* whole, int32_t* frac, int32_t lo, int32_t hi)
{
    if (*whole < lo) {
        *whole = lo;
        *frac = 0;
    } else if (*whole > hi) {
        *whole = hi;
        *frac = 0;
    }
}

// The entries of a row of a distance table at 160 or less, but the player's
// own, one bit each: on most steps there are none, and no one need be looked
// at (an index is a player's place in his team, one player to each).
uint32_t closemask(const int32_t* row, int32_t self)
{
    // One bit a player at 160 or less (below 161, signed as the table is).
    uint32_t close = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi32(161);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4));
    // The last four of the eleven, the eighth again: its bit is the same.
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 7));
    close = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(a, limit)))) |
        uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(b, limit)))) << 4 |
        uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(e, limit)))) << 7;
#else
    for (int32_t j = 0; j < 11; ++j)
        close |= uint32_t(row[j] <= 160) << j;
#endif
    if (self >= 0)
        close &= ~(1u << self);
    return close;
}

// The berth around a player d away, fixasinratio(40, d), for the distances
// a detour looks at: a division each otherwise.
constexpr int32_t BERTHS = 512;
int32_t berth(int32_t d)
{
    static const std::array<int16_t, BERTHS> table = [] {
        std::array<int16_t, BERTHS> t{};
        for (int32_t i = 0; i < BERTHS; ++i)
            t[size_t(i)] = int16_t(fixasinratio(40, i));
        return t;
    }();
    return uint32_t(d) < uint32_t(BERTHS) ? table[size_t(d)] : fixasinratio(40, d);
}

// The detour round the nearest in the way, with someone of a side (or
// both) within 160; the point is worked out in a local and written once:
// stored piecemeal, the caller's whole read of it waits for the pieces.
[[gnu::noinline]] MATCHPLAYER* steerpast(const MOVER* m, const MATCHPLAYER* p, uint32_t matesclose, uint32_t oppsclose,
                                         SIMPOINT* result)
{
    const SIMPOINT t = m->target;
    SIMPOINT out = t;
    if (pitch.venue == VENUE_INDOOR && (absval(t.x) >= pitch.halfwidth - 128 || absval(t.z) >= pitch.halflength - 128))
        return nullptr;
    MATCHPLAYER* chosen = nullptr;
    int32_t widest = 0;
    const MATCHTEAM* own = p->team;
    const MATCHTEAM* teams[2] = {own, own->other};
    const SIMPOINT at = m->pos;
    // The target's distance and direction matter only with someone in the way.
    bool targetknown = false;
    int32_t targetdistance = 0, targetangle = 0;
    for (int k = 0; k < 2; ++k) {
        const MATCHTEAM* team = teams[k];
        const int32_t* row = k == 0 ? own->mates[p->index] : own->crossdistance[p->index];
        const int32_t count = team ? (team->count < 11 ? team->count : 11) : 0;
        // Only the players close are looked at, in their order in the team:
        // a player's index is his place there.
        uint32_t close = (k == 0 ? matesclose : oppsclose) & ((1u << (count > 0 ? count : 0)) - 1);
        for (; close != 0; close &= close - 1) {
            MATCHPLAYER* q = team->players[__builtin_ctz(close)];
            if (!q || q == p || row[q->index] > 160)
                continue;
            const SIMPOINT& o = q->mover.pos;
            int32_t dx = SIMMATH_wrapsub(o.x, at.x), dz = SIMMATH_wrapsub(o.z, at.z);
            int32_t d = SIMMATH_octdistance(dx, dz);
            int32_t dt = SIMMATH_octdistance(SIMMATH_wrapsub(o.x, t.x), SIMMATH_wrapsub(o.z, t.z));
            if (dt <= 40) {
                // He stands on the target: stop short of him.
                SIMMATH_offsetpoint(&at, SIMMATH_wrapsub(d, 40), intatan(dx, dz), &out);
                *result = out;
                return q;
            }
            // Only a wider berth than the one taken so far steers.
            int32_t h = berth(d) + 3;
            if (h <= widest)
                continue;
            if (!targetknown) {
                const int32_t tx = SIMMATH_wrapsub(t.x, at.x), tz = SIMMATH_wrapsub(t.z, at.z);
                targetdistance = SIMMATH_octdistance(tx, tz);
                targetangle = intatan(tx, tz);
                targetknown = true;
            }
            int32_t a = intatan(dx, dz);
            int32_t delta = SIMMATH_wrapangle(targetangle - a);
            if (absval(delta) < h) {
                SIMMATH_offsetpoint(&at, targetdistance, delta < 0 ? a - h : a + h, &out);
                chosen = q;
                widest = h;
            }
        }
    }
    *result = out;
    return chosen;
}

// A figure held inside the walls indoors, a keeper near his goal (and in
// his box with the ball in his hands).
[[gnu::noinline]] void holdbounds(const MATCHPLAYER* p, MOVER* m, bool keeper)
{
    if (pitch.venue == VENUE_INDOOR && p && !keeper) {
        int32_t hw = pitch.halfwidth - 16, hl = pitch.halflength - 16;
        holdaxis(&m->pos.x, &m->posfrac.x, -hw, hw);
        holdaxis(&m->pos.z, &m->posfrac.z, -hl, hl);
        holdaxis(&m->animpos.x, &m->animposfrac.x, -hw, hw);
        holdaxis(&m->animpos.z, &m->animposfrac.z, -hl, hl);
    }
    if (keeper) {
        int32_t hl = pitch.halflength + 16;
        holdaxis(&m->pos.z, &m->posfrac.z, -hl, hl);
        if (p->flags & PF::holdsball) {
            holdaxis(&m->pos.x, &m->posfrac.x, -pitch.halfboxwidth, pitch.halfboxwidth);
            if (m->pos.z >= 0)
                holdaxis(&m->pos.z, &m->posfrac.z, pitch.boxline, hl);
            else
                holdaxis(&m->pos.z, &m->posfrac.z, -hl, -pitch.boxline);
        }
    }
}

void settotarget(MOVER* m)
{
    SIMVECTOR v;
    SIMMATH_delta(&m->pos, &m->target, &v);
    m->totarget = {v.length, v.dx, v.dz, 0};
}

} // namespace

int32_t MOVE_keepsheading(const MATCHPLAYER* p)
{
    return p->mover.velocity.length <= 65536 &&
        ((p->flags & PF::holdsball) || p->state == PS::corner || p->state == PS::freekick);
}

MATCHPLAYER* MOVE_update(MATCHPLAYER* p, MOVER* m, int32_t mayturn, int32_t steeraround)
{
    const int32_t n = matchclock.steps;
    const bool oddone = n == 1 && (matchclock.ticks & 1);
    // Read once: the stores to the mover below would have it read again.
    const bool keeper = iskeeper(p);
    // 1. A detour lasts one step.
    // Only a detour (a player steered round) moves the target: the target
    // is kept and put back at the end only then.
    SIMPOINT kept;
    MATCHPLAYER* around = nullptr;
    if (steeraround) {
        SIMPOINT r;
        around = MOVE_steeraround(m, &r);
        if (around) {
            kept = m->target;
            m->target = r;
        }
    }
    // 2.
    settotarget(m);
    m->wantheading = m->totarget.length ? intatan(m->totarget.dx, m->totarget.dz) : m->heading;
    // 3. Turning, limited to 32 a tick.
    if (mayturn) {
        int32_t nearradius = keeper && matchstate.phase == PHASE_INPLAY ? 336 : 48;
        int32_t aim;
        if ((m->moveflags & MOVE_FACEWANT) || m->totarget.length > nearradius) {
            aim = m->wantheading;
        } else {
            const SIMPOINT& f = matchstate.focus ? *matchstate.focus : ballstate.pos;
            int32_t dx = SIMMATH_wrapsub(f.x, m->pos.x), dz = SIMMATH_wrapsub(f.z, m->pos.z);
            if ((dx == 0 && dz == 0) || (p && MOVE_keepsheading(p)))
                aim = m->heading;
            else
                aim = intatan(dx, dz);
        }
        int32_t turn = clampi(SIMMATH_wrapangle(SIMMATH_wrapsub(aim, m->heading)), -32 * n, 32 * n);
        m->heading = SIMMATH_wrapangle(SIMMATH_wrapadd(m->heading, turn));
    }
    // 4.
    m->facing = (SIMMATH_wrapadd(m->heading, 64) & 1023) >> 7;
    // 5. Close enough: stand.
    int32_t stop = 8;
    if (!p || keeper || matchstate.owner == p)
        stop = 0;
    else if (p->state == PS::position)
        stop = 15;
    int32_t speed = 0;
    if (m->totarget.length < stop) {
        m->velocity = {};
    } else {
        // 6. Speed.
        if ((matchstate.flags & MS::walkin) && (matchstate.flags & MS::fastmove))
            m->maxspeed = 15 << 16;
        int32_t limit = m->maxspeed;
        speed = m->velocity.length;
        int32_t reserveticks = m->sprintreserve / 128;
        if (m->sprintrequest && m->sprintticks < (reserveticks > 30 ? reserveticks : 30)) {
            if (m->sprintreserve > 60)
                m->sprintreserve -= n;
            speed = SIMMATH_wrapadd(speed, SIMMATH_wrapmul((oddone ? 4 : 2) * n, m->accel));
            limit = SIMMATH_wrapadd(m->basespeed, m->sprintbonus);
            m->sprintticks += n;
        } else if (!m->sprintrequest && m->sprintticks > n) {
            m->sprintticks -= n;
            int32_t cap = 360 - reserveticks;
            if (m->sprintticks > cap)
                m->sprintticks = cap;
        }
        speed = SIMMATH_wrapadd(speed, SIMMATH_wrapmul((oddone ? 2 : 1) * n, m->accel));
        // An eighth of the remaining distance a tick, at most.
        int64_t cap = int64_t(m->totarget.length) * 8192;
        if (cap > limit)
            cap = limit;
        if (cap < 0)
            cap = 0;
        speed = clampi(speed, 0, int32_t(cap));
        SIMVECTOR v;
        SIMMATH_polarvector(speed, m->wantheading, &v);
        m->velocity = {speed, v.dx, v.dz, 0};
    }
    // 7. The position.
    ANIMCTRL* c = m->anim;
    // Each way below joins only the whole-and-fraction pairs it reads.
    int32_t px, pz, py, ax, az;
    // A figure standing keeps his place: only the animation's moves.
    bool standing = false;
    if (!c || (c->ctrlflags & AC_VELOCITY)) {
        bool blending = c && c->motions && (c->motions->blendflags & BLEND_HASPARTNER);
        if (speed == 0 && !blending) {
            standing = true;
            px = pz = py = 0;
            ax = SIMMATH_wrapadd(join(m->animpos.x, m->animposfrac.x), m->push[0]);
            az = SIMMATH_wrapadd(join(m->animpos.z, m->animposfrac.z), m->push[1]);
        } else {
            px = join(m->pos.x, m->posfrac.x);
            pz = join(m->pos.z, m->posfrac.z);
            m->lasttarget = m->target;
            auto step = [n](int32_t at, int32_t target, int32_t v) {
                int64_t move = int64_t(v) * n;
                int64_t left = int64_t(target) * 65536 - at;
                if ((move < 0 ? -move : move) >= (left < 0 ? -left : left))
                    return int32_t(uint32_t(target) << 16);
                return SIMMATH_wrapadd(at, int32_t(move));
            };
            px = step(px, m->target.x, m->velocity.dx);
            pz = step(pz, m->target.z, m->velocity.dz);
            ax = px;
            az = pz;
            py = 0;
        }
    } else {
        ax = SIMMATH_wrapadd(join(m->animpos.x, m->animposfrac.x), m->push[0]);
        az = SIMMATH_wrapadd(join(m->animpos.z, m->animposfrac.z), m->push[1]);
        const SIMPOINT& t = m->target;
        const SIMPOINT& l = m->lasttarget;
        if (t.x == l.x && t.y == l.y && t.z == l.z)
            m->target = kept = m->lasttarget = m->pos;
        px = ax;
        pz = az;
        int64_t y = (int64_t(m->rootheight) - 243200) * 16;
        py = int32_t(y < 0 ? 0 : y > 10485760 ? 10485760 : y);
    }
    if (!standing) {
        split(px, &m->pos.x, &m->posfrac.x);
        split(pz, &m->pos.z, &m->posfrac.z);
        split(py, &m->pos.y, &m->posfrac.y);
    }
    split(ax, &m->animpos.x, &m->animposfrac.x);
    split(az, &m->animpos.z, &m->animposfrac.z);
    // 8. Bounds: indoors, and the keeper's; out of line, as most steps have
    // neither.
    if ((pitch.venue == VENUE_INDOOR && p && !keeper) || keeper)
        holdbounds(p, m, keeper);
    // 9.
    m->push[0] = m->push[1] = 0;
    if (around)
        m->target = kept;
    // 10.
    m->lastballdist = m->toball.length;
    const int32_t bx = SIMMATH_wrapsub(ballstate.pos.x, m->pos.x), bz = SIMMATH_wrapsub(ballstate.pos.z, m->pos.z);
    int32_t heading;
    const int32_t length = veclengthheading(bx, bz, &heading);
    m->toball = {length, bx, bz, heading};
    return around;
}

MATCHPLAYER* MOVE_steeraround(MOVER* m, SIMPOINT* result)
{
    *result = m->target;
    MATCHPLAYER* p = matchstate.current;
    if (!p || (m->velocity.length >> 16) == 0 || !p->team)
        return nullptr;
    // Most steps no one of either side is within 160: nothing to steer round,
    // and the target stands.
    const MATCHTEAM* own = p->team;
    const uint32_t matesclose = closemask(own->mates[p->index], p->index);
    const uint32_t oppsclose = own->other ? closemask(own->crossdistance[p->index], -1) : 0;
    if ((matesclose | oppsclose) == 0)
        return nullptr;
    return steerpast(m, p, matesclose, oppsclose, result);
}

int32_t MOVE_setspeedlimit(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    int32_t s;
    if (p->pad || m.sprintrequest) {
        s = m.basespeed;
    } else if (matchstate.phase != PHASE_INPLAY) {
        s = matchstate.phase == 0 ? 0x78000 : 0x60000;
    } else if (iskeeper(p)) {
        s = 0x78000;
    } else if (p->state == PS::position) {
        const MATCHTEAM* team = p->team;
        int32_t dir = team ? team->end : 0;
        // His team's direction: end 0 attacks +z.
        bool ownside = dir == 0 ? m.pos.z < 0 : m.pos.z >= 0;
        bool ballother = dir == 0 ? ballstate.pos.z >= 0 : ballstate.pos.z < 0;
        if (ownside && ballother)
            s = 0x38000;
        else
            s = team && (team->tactflags & TF_ATTACK) ? 0x50000 : 0x78000;
    } else if (p->state == PS::goforball) {
        const MATCHTEAM* team = p->team;
        int32_t dir = team ? team->end : 0;
        int32_t sixth = pitch.thirdline[1];
        // Deep in his own half he chases at 6.0.
        bool deep = dir == 0 ? SIMMATH_wrapadd(m.pos.z, sixth) < 0 : SIMMATH_wrapsub(m.pos.z, sixth) >= 0;
        s = deep ? 0x60000 : PLAYER_basespeed(p);
    } else {
        s = 0x38000;
    }
    if (s > m.basespeed)
        s = m.basespeed;
    m.maxspeed = s;
    return s;
}

void MOVE_startsprint(MATCHPLAYER* p)
{
    if (PLAYER_isinjured(p))
        return;
    if (!p->pad) {
        const MATCHTEAM* other = p->team ? p->team->other : nullptr;
        if (!other || !TEAM_haslowassistpad(other->players[0]))
            return;
    }
    p->mover.sprintrequest = 8;
}

void MOVE_joysticksteer(MOVER* m, const PADSLOT* slot)
{
    if (slot->analog) {
        int32_t ax = slot->axisx, az = slot->axisz;
        int64_t sq = int64_t(ax) * ax + int64_t(az) * az;
        int32_t mag = int32_t((sq << 16) / 6400);
        int32_t dir = intatan(ax, az);
        if (mag < 65)
            mag = 0;
        auto product = [](int32_t a, int32_t q) { return int32_t((int64_t(a) * q + 0x8000) >> 16); };
        int32_t r;
        if (mag < 0x6666)
            r = 65536 + product(5 << 16, fixdiv(mag, 0x6666));
        else if (mag < 0xC000)
            r = 6 * 65536 + product(30 << 16, fixdiv(mag - 0x6666, 0xC000 - 0x6666));
        else
            r = 36 * 65536 + product(20 << 16, fixdiv(mag - 0xC000, 0x4000));
        m->steerx = product(intsin(dir), r) >> 16;
        m->steerz = product(intcos(dir), r) >> 16;
    } else {
        const int32_t n = matchclock.steps;
        const bool oddone = n == 1 && (matchclock.ticks & 1);
        int32_t step = 4 * n, release = 64 * n;
        if (oddone) {
            step /= 2;
            release /= 2;
        }
        auto follow = [&](int32_t offset, int32_t d) {
            if (offset > 0) {
                if (d > 0)
                    return offset + step;
                if (d < 0)
                    return -step;
                return offset - release < 0 ? 0 : offset - release;
            }
            if (offset < 0) {
                if (d < 0)
                    return offset - step;
                if (d > 0)
                    return step;
                return offset + release > 0 ? 0 : offset + release;
            }
            return d > 0 ? step : d < 0 ? -step : 0;
        };
        m->steerx = follow(m->steerx, slot->stepx);
        m->steerz = follow(m->steerz, slot->stepz);
    }
    m->steerx = clampi(m->steerx, -512, 512);
    m->steerz = clampi(m->steerz, -512, 512);
    m->target = {SIMMATH_wrapadd(m->pos.x, m->steerx), 0, SIMMATH_wrapadd(m->pos.z, m->steerz)};
    PLAYER_clamptopitch(&m->target);
}

void MOVE_settarget(MOVER* m, const SIMPOINT* point)
{
    m->target = {point->x, 0, point->z};
    settotarget(m);
}

void MOVE_resettarget(MOVER* m)
{
    m->target = m->pos;
    m->totarget = {};
    m->velocity = {};
}

void MOVE_placeat(MOVER* m, const SIMPOINT* position, const SIMPOINT* lookat)
{
    m->pos = {position->x, 0, position->z};
    MOVE_resettarget(m);
    MOVE_setfacing(m, SIMMATH_wrapsub(lookat->x, m->pos.x), SIMMATH_wrapsub(lookat->z, m->pos.z));
}

int32_t MOVE_setfacing(MOVER* m, int32_t dx, int32_t dz)
{
    if (dx != 0 || dz != 0) {
        m->heading = intatan(dx, dz);
        m->facing = (SIMMATH_wrapadd(m->heading, 64) & 1023) >> 7;
    }
    return m->facing;
}

int32_t MOVE_isfacingtarget(const MOVER* m) { return absval(SIMMATH_wrapangle(m->toball.spare - m->heading)) <= 128; }

int32_t MOVE_endkick()
{
    ballstate.contactset = 1;
    MATCHPLAYER* p = matchstate.current;
    if (p && kickrequest.kicker == p && !kickrequest.done && kickrequest.kind >= 0 && kickrequest.kind <= 16) {
        PLAYER_executekick();
        return 1;
    }
    return 0;
}

} // namespace kova
