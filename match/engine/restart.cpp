#include "match/engine/restart.h"

#include "match/engine/match.h"
#include "match/engine/player.h"
#include "match/engine/referee.h"

namespace kova {

// No restart state and no decision routine yet: play is never stopped.
RESTARTTABLE restarttable;
FOULRECORD foulrecord;

// Stand-in until the restart machine is built: the queue without handlers.
RESTARTQUEUE restartqueue = {0, 1, {}};

// Stand-in until the restart machine is built.
void REF_pushrestart(int32_t state)
{
    RESTARTQUEUE& q = restartqueue;
    int32_t next = q.tail + 1 == 5 ? 0 : q.tail + 1;
    if (next == q.head)
        return;
    q.states[q.tail] = state;
    q.tail = next;
}

// Stand-in until the restart machine is built.
void REF_nextrestart()
{
    RESTARTQUEUE& q = restartqueue;
    q.states[q.head] = 0;
    if (q.head != q.tail)
        q.head = q.head + 1 == 5 ? 0 : q.head + 1;
    referee.state = q.states[q.head];
    referee.ticks = referee.step = 0;
    referee.handler = referee.state > 0 && referee.state < 12 ? restarttable.handlers[referee.state] : nullptr;
    if (referee.handler)
        referee.handler();
}

void REF_recordfoul(int32_t kind, MATCHPLAYER* culprit, MATCHPLAYER* victim, const SIMPOINT* spot)
{
    FOULRECORD& f = foulrecord;
    f.kind = kind;
    f.culprit = culprit;
    f.victim = victim;
    f.spot = {0, 0, 0};
    if (spot)
        f.spot = *spot;
    else if (victim)
        f.spot = victim->mover.pos;
    else if (culprit)
        f.spot = culprit->mover.pos;
    f.spot.y = 0;
    PLAYER_clamptopitch(&f.spot);
    // A penalty when the spot lies in the box the culprit's team defends.
    f.penalty = 0;
    if (culprit && culprit->team && MATCH_inpenaltybox(&f.spot)) {
        const bool minusend = f.spot.z < 0;
        f.penalty = (culprit->team->end == 0) == minusend;
    }
}

} // namespace kova
