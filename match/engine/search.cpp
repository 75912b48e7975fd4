/*
 * Picks one player of a team by the smallest value of a chosen measure, after filter flags have
 * struck out candidates, and moves a human's pad between team-mates. The nearest-player functions
 * call one search with fixed flag masks, and two of them search again with another mask when the
 * first pass finds nobody. The to-ball measure is read from the mover as stored, while the others
 * are computed during the search.
 */
#include "match/engine/search.h"

#include "match/engine/ball.h"
#include "match/engine/match.h"
#include "match/engine/pad.h"
#include "match/engine/stats.h"

namespace kova {

namespace {

// The folded direction of toball, 0..512 away from the line of play.
int32_t foldedangle(int32_t angle)
{
    // A full turn is 1024, and the mask also brings negative angles into range: 800 folds to 224,
    // and -100 becomes 924 and folds to 100.
    int32_t a = angle & 1023;
    return a > 512 ? 1024 - a : a;
}

} // namespace

MATCHPLAYER* TEAM_findplayer(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t flags, int32_t metric,
                             int32_t* out)
{
    // This is also a cut-off: a value of 65535 or more is never taken, and out receives 65535 when
    // nobody qualifies.
    uint32_t best = 0xFFFF;
    MATCHPLAYER* taken = nullptr;
    int32_t count = team->count < 0 ? 0 : team->count > 11 ? 11 : team->count;
    for (int i = 0; i < count; ++i) {
        MATCHPLAYER* p = team->players[i];
        if (!p || (p->flags & (PF::offpitch | PF::down)) || p->slot == slot)
            continue;
        if ((flags & FIND_INJURED) && p->attrs && (p->attrs[PS_DISCIPLINE] & 1))
            continue;
        if ((flags & FIND_HASPAD) && p->pad)
            continue;
        if ((flags & FIND_KEEPER) && p->slot == 0)
            continue;
        if ((flags & FIND_CALLER) && p == team->caller)
            continue;
        if ((flags & FIND_KICKER) && p == matchstate.kicker)
            continue;
        const MOVER& m = p->mover;
        uint32_t v;
        switch (metric) {
        case METRIC_DISTANCE:
            v = uint32_t(SIMMATH_octdistance(point->x - m.pos.x, point->z - m.pos.z));
            break;
        case METRIC_DEPTH: {
            int32_t d = point->z - m.pos.z;
            v = uint32_t(d < 0 ? -d : d);
            break;
        }
        case METRIC_TARGET:
            v = uint32_t(SIMMATH_octdistance(point->x - m.target.x, point->z - m.target.z));
            break;
        default:
            v = uint32_t(m.toball.length);
            break;
        }
        if (flags & FIND_SIDETEST) {
            int32_t dz = m.pos.z - ballstate.pos.z;
            bool ahead = team->end == 0 ? dz >= 0 : dz < 0;
            if (ahead) {
                uint32_t limit = 128;
                if (metric == METRIC_TOBALL && (flags & FIND_WIDESIDE)) {
                    int32_t a = foldedangle(m.toball.spare);
                    // The band reaches 57 either side of a quarter turn (256), and inside it the
                    // limit doubles.
                    if (a >= 199 && a <= 313)
                        limit = 256;
                }
                // The replacement value can never beat best, so he drops out below; a value equal
                // to the limit still passes.
                if (v > limit)
                    v = 0xFFFFFFFFu;
            }
        }
        // Strictly less, so of two players with equal values the earlier in the list wins.
        if (v < best) {
            best = v;
            taken = p;
        }
    }
    if (out)
        *out = int32_t(best);
    return taken;
}

MATCHPLAYER* TEAM_nearestto(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t* out)
{
    return TEAM_findplayer(point, team, slot, 0x7, METRIC_DISTANCE, out);
}

MATCHPLAYER* TEAM_nearesttarget(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t* out)
{
    return TEAM_findplayer(point, team, slot, 0x7, METRIC_TARGET, out);
}

MATCHPLAYER* TEAM_nearestforpad(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot)
{
    MATCHPLAYER* p = TEAM_findplayer(point, team, slot, 0x3F, METRIC_DISTANCE, nullptr);
    // The second pass drops bits 2 to 5 of the mask, so it can find a player the first one
    // refused.
    return p ? p : TEAM_findplayer(point, team, slot, 0x3, METRIC_DISTANCE, nullptr);
}

MATCHPLAYER* TEAM_nearestfreechaser(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot)
{
    MATCHPLAYER* p = TEAM_findplayer(point, team, slot, 0x2DF, METRIC_TOBALL, nullptr);
    // The fallback changes the measure as well: from the stored ball distance, which ignores the
    // point, to the distance from the point.
    return p ? p : TEAM_findplayer(point, team, slot, 0x3F, METRIC_DISTANCE, nullptr);
}

MATCHPLAYER* TEAM_nearesttoball(const MATCHTEAM* team, int32_t slot)
{
    return TEAM_findplayer(&ballstate.pos, team, slot, 0x7, METRIC_TOBALL, nullptr);
}

MATCHPLAYER* TEAM_nearestbehind(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot)
{
    return TEAM_findplayer(point, team, slot, 0xC7, METRIC_DISTANCE, nullptr);
}

MATCHPLAYER* TEAM_getkeeper(const MATCHTEAM* team)
{
    for (MATCHPLAYER* p : team->players)
        if (p && p->slot == 0)
            return p;
    // Without a player in slot 0 the first entry stands in, and it may be null.
    return team->players[0];
}

MATCHPLAYER* TEAM_keeperinstate30()
{
    for (const MATCHTEAM& t : matchteams) {
        MATCHPLAYER* k = TEAM_getkeeper(&t);
        if (k && k->state == 30)
            return k;
    }
    // With no keeper in state 30 the caller still gets an entry of team 1, so the result alone
    // does not prove the state.
    return matchteams[1].players[0];
}

void PLAYER_handoverpad(MATCHPLAYER* from, MATCHPLAYER* to)
{
    if (!from || !to || !from->pad || to->pad)
        return;
    PADSLOT* pad = from->pad;
    to->pad = pad;
    pad->player = to;
    from->pad = nullptr;
    // The steering goes along with the pad, so the new holder starts with the old one's input.
    to->mover.steerx = from->mover.steerx;
    to->mover.steerz = from->mover.steerz;
    PAD_clearevents(pad);
}

void PLAYER_takepad(MATCHPLAYER* p)
{
    if (!p || p->pad || !p->team || !p->team->humans)
        return;
    const MATCHTEAM* team = p->team;
    int32_t count = team->count < 0 ? 0 : team->count > 11 ? 11 : team->count;
    MATCHPLAYER* far = nullptr;
    // Below zero, so a holder on the same spot still counts; without a holder, far stays null and
    // the handover does nothing.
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
    PLAYER_handoverpad(far, p);
}

} // namespace kova
