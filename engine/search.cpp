/*
 * Picks out one player of a team by a measure of nearness, and moves controllers between
 * team-mates. A single question goes through findby, which walks the team once;
 * TEAM_findkeyplayers answers seven questions in one walk; TEAM_searchlist copies positions so
 * that several points can be tried against the same players without walking the team again. These
 * searches skip players who are off the pitch or down, and on equal measures keep the one who
 * comes first in the team. The side tests read the ball's position at the time of the call, so the
 * ball must be up to date first.
 */
#include "engine/search.h"

#include "engine/ball.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/stats.h"

namespace kova {

namespace {

// The folded direction of toball, 0..512 away from the line of play.
int32_t foldedangle(int32_t angle)
{
    // A full turn is 1024, so the mask also brings negative angles into range: -24 becomes 1000,
    // which folds to 24.
    int32_t a = angle & 1023;
    return a > 512 ? 1024 - a : a;
}

} // namespace

namespace {

// Only the distance, depth and target metrics read point. The default returns the length already
// stored in toball, so its answer is as fresh as that field.
uint32_t measure(const SIMPOINT* point, const MOVER& m, int32_t metric)
{
    switch (metric) {
    case METRIC_DISTANCE:
        return uint32_t(SIMMATH_octdistance(point->x - m.pos.x, point->z - m.pos.z));
    case METRIC_DEPTH: {
        int32_t d = point->z - m.pos.z;
        return uint32_t(d < 0 ? -d : d);
    }
    case METRIC_TARGET:
        return uint32_t(SIMMATH_octdistance(point->x - m.target.x, point->z - m.target.z));
    default:
        return uint32_t(m.toball.length);
    }
}

// A player ahead of the ball counts only within 128 (256 out wide for the
// widened to-ball search).
uint32_t sidetest(uint32_t v, const MOVER& m, const MATCHTEAM* team, int32_t flags, int32_t metric)
{
    // A player exactly level with the ball is ahead for the team at end 0, but not for the other.
    int32_t dz = m.pos.z - ballstate.pos.z;
    bool ahead = team->end == 0 ? dz >= 0 : dz < 0;
    if (!ahead)
        return v;
    uint32_t limit = 128;
    if (metric == METRIC_TOBALL && (flags & FIND_WIDESIDE)) {
        int32_t a = foldedangle(m.toball.spare);
        // The folding lets one range serve both flanks: a raw angle of 774 folds to 250 and gets
        // the wider limit, just as 250 does.
        if (a >= 199 && a <= 313)
            limit = 256;
    }
    // The limit itself still counts: 128 passes and 129 does not. The value returned for a failure
    // is larger than any starting best, so such a player can't win.
    return v > limit ? 0xFFFFFFFFu : v;
}

// The search with its metric fixed, so that the loop carries no switch;
// inlined where the flags are fixed too, so that only their tests remain.
template <int32_t METRIC>
[[gnu::always_inline]] inline MATCHPLAYER* findby(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot,
                                                  int32_t flags, int32_t* out)
{
    // This is also the reach of the search: a player measured at 65535 or more is never taken.
    uint32_t best = 0xFFFF;
    MATCHPLAYER* taken = nullptr;
    const int32_t count = team->count < 0 ? 0 : team->count > 11 ? 11 : team->count;
    const bool injured = flags & FIND_INJURED, haspad = flags & FIND_HASPAD, keeper = flags & FIND_KEEPER;
    const MATCHPLAYER* caller = (flags & FIND_CALLER) ? team->caller : nullptr;
    const MATCHPLAYER* kicker = (flags & FIND_KICKER) ? matchstate.kicker : nullptr;
    for (int i = 0; i < count; ++i) {
        MATCHPLAYER* p = team->players[i];
        // The slot argument names a slot to leave out; passing 0 leaves out the keeper.
        if (!p || (p->flags & (PF::offpitch | PF::down)) || p->slot == slot)
            continue;
        // The measure first: a player no nearer than the best so far needs
        // no more tests (the side test only ever makes him farther).
        uint32_t v = measure(point, p->mover, METRIC);
        if (v >= best)
            continue;
        if ((injured && p->attrs && (p->attrs[PS_DISCIPLINE] & 1)) || (haspad && p->pad) || (keeper && p->slot == 0))
            continue;
        if ((caller && p == caller) || (kicker && p == kicker))
            continue;
        if (flags & FIND_SIDETEST)
            v = sidetest(v, p->mover, team, flags, METRIC);
        // Compared again because the side test may have pushed the measure out of reach since the
        // first comparison.
        if (v < best) {
            best = v;
            taken = p;
        }
    }
    // When nobody qualifies the caller gets 65535 here along with a null player.
    if (out)
        *out = int32_t(best);
    return taken;
}

} // namespace

// Turns a metric known only at run time into the matching findby. An unlisted metric falls to the
// to-ball search, as it does in measure.
MATCHPLAYER* TEAM_findplayer(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t flags, int32_t metric,
                             int32_t* out)
{
    switch (metric) {
    case METRIC_DISTANCE:
        return findby<METRIC_DISTANCE>(point, team, slot, flags, out);
    case METRIC_DEPTH:
        return findby<METRIC_DEPTH>(point, team, slot, flags, out);
    case METRIC_TARGET:
        return findby<METRIC_TARGET>(point, team, slot, flags, out);
    default:
        return findby<METRIC_TOBALL>(point, team, slot, flags, out);
    }
}

void TEAM_findkeyplayers(const MATCHTEAM* team, const SIMPOINT* own, const SIMPOINT* far, const SIMPOINT* landing,
                         KEYPLAYERS* out)
{
    // Answers by index: 0 and 1 nearest in depth to own and far, 2 and 3 nearest the landing point
    // with and without the kicker, 4 nearest the ball under the side test, 5 and 6 the landing
    // point again with the keeper allowed. The kicker's order is reversed in the last pair: 5 is
    // without him, 6 with him.
    MATCHPLAYER* found[7] = {};
    uint32_t best[7] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    auto take = [&](int k, uint32_t v, MATCHPLAYER* p) {
        if (v < best[k]) {
            best[k] = v;
            found[k] = p;
        }
    };
    const int32_t count = team->count < 0 ? 0 : team->count > 11 ? 11 : team->count;
    const MATCHPLAYER* kicker = matchstate.kicker;
    for (int i = 0; i < count; ++i) {
        MATCHPLAYER* p = team->players[i];
        // Every question leaves out the injured.
        if (!p || (p->flags & (PF::offpitch | PF::down)) || (p->attrs && (p->attrs[PS_DISCIPLINE] & 1)))
            continue;
        const MOVER& m = p->mover;
        const uint32_t tolanding = measure(landing, m, METRIC_DISTANCE);
        const bool notkicker = p != kicker;
        if (p->slot != 0) {
            take(0, measure(own, m, METRIC_DEPTH), p);
            take(1, measure(far, m, METRIC_DEPTH), p);
            // The answer without the kicker is never nearer than the one
            // with him: a player no nearer than it is nearer than neither.
            if (tolanding < best[3]) {
                // With the kicker at 40 and another man at 90, a third at 60 passes the outer test
                // and replaces answer 3, while answer 2 stays with the kicker.
                if (notkicker)
                    take(3, tolanding, p);
                take(2, tolanding, p);
            }
            // Without FIND_WIDESIDE the limit ahead of the ball stays at 128, whatever the angle.
            take(4, sidetest(uint32_t(m.toball.length), m, team, FIND_SIDETEST, METRIC_TOBALL), p);
        }
        if (p->slot != NOSLOT && tolanding < best[5]) {
            if (notkicker)
                take(5, tolanding, p);
            take(6, tolanding, p);
        }
    }
    *out = {found[0], found[1], found[2], found[3], found[4], found[5], found[6]};
}

MATCHPLAYER* TEAM_nearestto(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t* out)
{
    return findby<METRIC_DISTANCE>(point, team, slot, 0x7, out);
}

// Takes a snapshot: the coordinates are copied, so the list must be built again once players have
// moved. The keeper and the kicker stay in it.
void TEAM_searchlist(const MATCHTEAM* team, SEARCHLIST* out)
{
    int32_t n = 0;
    const int32_t count = team->count < 0 ? 0 : team->count > 11 ? 11 : team->count;
    for (int i = 0; i < count; ++i) {
        MATCHPLAYER* p = team->players[i];
        if (!p || (p->flags & (PF::offpitch | PF::down)) || p->slot == NOSLOT ||
            (p->attrs && (p->attrs[PS_DISCIPLINE] & 1)))
            continue;
        out->players[n] = p;
        out->x[n] = p->mover.pos.x;
        out->z[n] = p->mover.pos.z;
        n += 1;
    }
    out->count = n;
    // listdistances reads all twelve places whatever the count, so the unused ones need defined
    // values. The players array is left as it was beyond count.
    for (int32_t i = n; i < 12; ++i)
        out->x[i] = out->z[i] = 0;
}

namespace {

// Every distance first, in a loop of fixed length the compiler runs four at
// a time; then the nearest, the first of equals.
void listdistances(const SEARCHLIST* list, const SIMPOINT* point, uint32_t distance[12])
{
    const int32_t px = point->x, pz = point->z;
    // Distances past the list's count are worked out too, but the callers stop at count and never
    // look at them.
    for (int32_t i = 0; i < 12; ++i)
        distance[i] = uint32_t(SIMMATH_octdistance(SIMMATH_wrapsub(px, list->x[i]), SIMMATH_wrapsub(pz, list->z[i])));
}

} // namespace

// The team serves only to tell which way is ahead, so it must be the one the list was built from.
MATCHPLAYER* TEAM_nearestbehindin(const SEARCHLIST* list, const MATCHTEAM* team, const SIMPOINT* point)
{
    uint32_t distance[12];
    listdistances(list, point, distance);
    // The side test: a player ahead of the ball counts only within 128.
    const int32_t bz = ballstate.pos.z;
    const bool up = team->end == 0;
    uint32_t best = 0xFFFF;
    MATCHPLAYER* taken = nullptr;
    for (int32_t i = 0; i < list->count; ++i) {
        uint32_t v = distance[i];
        const int32_t dz = SIMMATH_wrapsub(list->z[i], bz);
        if ((up ? dz >= 0 : dz < 0) && v > 128)
            v = 0xFFFFFFFFu;
        if (v < best) {
            best = v;
            taken = list->players[i];
        }
    }
    return taken;
}

// Has no slot to leave out, so whoever the list holds can be the answer; an empty list gives null
// and a distance of 65535.
MATCHPLAYER* TEAM_nearestin(const SEARCHLIST* list, const SIMPOINT* point, int32_t* out)
{
    uint32_t distance[12];
    listdistances(list, point, distance);
    uint32_t best = 0xFFFF;
    MATCHPLAYER* taken = nullptr;
    for (int32_t i = 0; i < list->count; ++i) {
        if (distance[i] < best) {
            best = distance[i];
            taken = list->players[i];
        }
    }
    if (out)
        *out = int32_t(best);
    return taken;
}

// Measures to where each player is heading, not to where he stands.
MATCHPLAYER* TEAM_nearesttarget(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t* out)
{
    return TEAM_findplayer(point, team, slot, 0x7, METRIC_TARGET, out);
}

// The second search keeps only some of the first one's flags. Flags can only rule players out, so
// it may find a man where the first found none.
MATCHPLAYER* TEAM_nearestforpad(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot)
{
    MATCHPLAYER* p = TEAM_findplayer(point, team, slot, 0x3F, METRIC_DISTANCE, nullptr);
    return p ? p : TEAM_findplayer(point, team, slot, 0x3, METRIC_DISTANCE, nullptr);
}

// The point matters only in the fallback: the first search goes by the stored to-ball length, the
// second by distance from the point.
MATCHPLAYER* TEAM_nearestfreechaser(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot)
{
    MATCHPLAYER* p = TEAM_findplayer(point, team, slot, 0x2DF, METRIC_TOBALL, nullptr);
    return p ? p : TEAM_findplayer(point, team, slot, 0x3F, METRIC_DISTANCE, nullptr);
}

MATCHPLAYER* TEAM_nearesttoball(const MATCHTEAM* team, int32_t slot)
{
    return TEAM_findplayer(&ballstate.pos, team, slot, 0x7, METRIC_TOBALL, nullptr);
}

MATCHPLAYER* TEAM_nearestbehind(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot)
{
    return findby<METRIC_DISTANCE>(point, team, slot, 0xC7, nullptr);
}

// Looks through the whole players array rather than the first count entries, and accepts a keeper
// who is off the pitch or down.
MATCHPLAYER* TEAM_getkeeper(const MATCHTEAM* team)
{
    for (MATCHPLAYER* p : team->players)
        if (p && p->slot == 0)
            return p;
    return team->players[0];
}

// Asks team 0 first. If neither keeper is in the penalty state the answer is team 1's first entry,
// so callers can't take the state for granted.
MATCHPLAYER* TEAM_keeperinstate30()
{
    for (const MATCHTEAM& t : matchteams) {
        MATCHPLAYER* k = TEAM_getkeeper(&t);
        if (k && k->state == PS::keeperpenalty)
            return k;
    }
    return matchteams[1].players[0];
}

void PLAYER_handoverpad(MATCHPLAYER* from, MATCHPLAYER* to)
{
    // Also covers a player handed to himself: if he has a controller, the last test stops it.
    if (!from || !to || !from->pad || to->pad)
        return;
    PADSLOT* pad = from->pad;
    // The player and the controller slot point at each other, so both links and the old player's
    // must change together.
    to->pad = pad;
    pad->player = to;
    from->pad = nullptr;
    to->mover.steerx = from->mover.steerx;
    to->mover.steerz = from->mover.steerz;
    PAD_clearevents(pad);
}

// Takes the controller from the team-mate farthest from p: with controllers at distances 300 and
// 900, the one at 900 moves. The side's number of controllers stays the same.
void PLAYER_takepad(MATCHPLAYER* p)
{
    if (!p || p->pad || !p->team || !p->team->humans)
        return;
    const MATCHTEAM* team = p->team;
    int32_t count = team->count < 0 ? 0 : team->count > 11 ? 11 : team->count;
    MATCHPLAYER* far = nullptr;
    // Starts below zero so that a team-mate standing on the same spot, at distance 0, can still be
    // chosen.
    int32_t best = -1;
    for (int i = 0; i < count; ++i) {
        MATCHPLAYER* q = team->players[i];
        if (!q->pad)
            continue;
        int32_t d = SIMMATH_octdistance(q->mover.pos.x - p->mover.pos.x, q->mover.pos.z - p->mover.pos.z);
        if (d > best) {
            best = d;
            far = q;
        }
    }
    // If no team-mate holds a controller, far is still null and the handover does nothing.
    PLAYER_handoverpad(far, p);
}

} // namespace kova
