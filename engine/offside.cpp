/*
 * Decides offside in two stages, at the kick and at the reception. A pass to a named receiver is
 * judged at once, while a shot on target or a kick without a receiver only leaves margins on the
 * attackers beyond the last defender. When a player then takes the ball, his margin is measured
 * afresh, and the stored ones are cleared.
 */
#include "engine/offside.h"

#include "engine/ball.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

int32_t absval(int32_t v) { return v < 0 ? -v : v; }

// The team's own goal line.
int32_t ownline(const MATCHTEAM* t) { return t->end == 0 ? pitch.goalline[0] : pitch.goalline[1]; }

bool inopponentshalf(const MATCHPLAYER* p) { return p->team->end == 0 ? p->mover.pos.z > 0 : p->mover.pos.z < 0; }

bool ruleapplies()
{
    return (matchsetup.ruleflags & RULE_OFFSIDE) && pitch.venue != VENUE_INDOOR && matchclock.countdown == 0;
}

void whistle(MATCHPLAYER* p)
{
    REF_recordfoul(3, p, nullptr, &p->mover.pos);
    if (restarttable.decide && p->team->other)
        restarttable.decide(8, p->team->other->index);
}

void clearmargins(MATCHTEAM* t)
{
    for (MATCHPLAYER* q : t->players)
        if (q)
            q->offsidemargin = 0;
}

} // namespace

// Both depths are taken from the attacker's own goal line, so either end works: 33 deeper than the
// defender gives 33, level gives 0.
int32_t PLAYER_offsidemargin(const MATCHPLAYER* p, const MATCHPLAYER* d)
{
    if (!p || !d || !p->team || !inopponentshalf(p))
        return 0;
    const int32_t line = ownline(p->team);
    const int32_t a = absval(p->mover.pos.z - line);
    const int32_t b = absval(d->mover.pos.z - line);
    return b < a ? a - b : 0;
}

void PLAYER_checkoffsidepass(MATCHPLAYER* kicker, const SIMVECTOR* v)
{
    if (!kicker || !kicker->team || !ruleapplies())
        return;
    MATCHTEAM* team = kicker->team;
    // Backward passes are never judged.
    if (team->end == 1 ? v->dz > 0 : v->dz < 0)
        return;
    MATCHPLAYER* f = team->foremost;
    if (!f || !inopponentshalf(f) || f == kicker || f == matchstate.kicker)
        return;
    const MATCHPLAYER* d = team->other ? team->other->lastdefender : nullptr;
    if (ballstate.ontarget || !kickrequest.receiver) {
        for (int32_t i = 0; i < 11; ++i) {
            MATCHPLAYER* q = team->players[i];
            if (!q)
                continue;
            if (int32_t m = PLAYER_offsidemargin(q, d)) {
                q->offsidemargin = m;
                team->tactflags |= TF_OFFSIDEMARK;
            }
        }
        return;
    }
    const int32_t m = PLAYER_offsidemargin(kickrequest.receiver, d);
    // A margin of 33 is the first that can be whistled; 1 to 32 is let go and only draws a random
    // number.
    if (m > 32) {
        // Judged on the receiver, so he is the one recorded and the free kick is at his position.
        if (f->state != PS::throwin && f->state != PS::corner && f->state != PS::goalkick &&
            f->state != PS::keeperhands)
            whistle(kickrequest.receiver);
    } else if (m > 0) {
        (void)SIMMATH_random();
    }
}

void PLAYER_checkoffsidereceive(MATCHPLAYER* p)
{
    if (!p || !p->team || pitch.venue == VENUE_INDOOR)
        return;
    MATCHTEAM* other = p->team->other;
    // A touch by the defending side ends the attackers' marks, so they can't be whistled later for
    // the same kick.
    if (other && (other->tactflags & TF_OFFSIDEMARK))
        clearmargins(other);
    if (!p->offsidemargin)
        return;
    const MATCHPLAYER* d = other ? other->lastdefender : nullptr;
    // A marked player who has come back level is not whistled, yet his team's marks still go.
    if (d && PLAYER_offsidemargin(p, d))
        whistle(p);
    clearmargins(p->team);
}

} // namespace kova
