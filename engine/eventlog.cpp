/*
 * Keeps a ten-step history per team: each logged event takes one step across all the team's rings,
 * so a lookup by recency counts the team's events and answers 0 when that step belonged to another
 * player.
 */
#include "engine/eventlog.h"

#include <cstring>

#include "engine/comm.h"
#include "engine/match.h"

namespace kova {

EVENTLOG eventlog;

namespace {

// The player's ring, or null for a player without a valid team or index.
TEAMLOG* teamlog(const MATCHPLAYER* p)
{
    if (!p || !p->team || p->team->index < 0 || p->team->index > 1 || p->index < 0 || p->index > 15)
        return nullptr;
    return &eventlog.team[p->team->index];
}

// Position of the n-th latest event, or -1 for an n outside 1-10.
int32_t position(const TEAMLOG* log, int32_t n)
{
    if (n < 1 || n > 10)
        return -1;
    int32_t w = log->cursor;
    // Wraps backwards from the cursor, which is the next place to write: with cursor 3, n = 1
    // gives 2 and n = 4 gives 9.
    return n <= w ? w - n : 10 - (n - w);
}

} // namespace

void COMM_clearplayerlog() { std::memset(&eventlog, 0, sizeof eventlog); }

void COMM_logplayerevent(MATCHPLAYER* p, PLAYEREVENT kind, MATCHPLAYER* other)
{
    if (commstate.logmute)
        return;
    TEAMLOG* log = teamlog(p);
    if (!log)
        return;
    int32_t w = log->cursor;
    // Wipes this step for every player, dropping the event from ten steps ago, so only the logging
    // player holds a kind here.
    for (auto& ring : log->rings)
        ring[w] = {};
    log->rings[p->index][w] = {kind, matchclock.ticks, other};
    log->cursor = (w + 1) % 10;
}

int32_t COMM_recentplayerevent(int32_t n, const MATCHPLAYER* p)
{
    const TEAMLOG* log = teamlog(p);
    int32_t at = log ? position(log, n) : -1;
    return at < 0 ? 0 : log->rings[p->index][at].kind;
}

int32_t COMM_takeplayerevent(int32_t n, const MATCHPLAYER* p, int32_t kind)
{
    TEAMLOG* log = teamlog(p);
    int32_t at = log ? position(log, n) : -1;
    if (at < 0 || log->rings[p->index][at].kind != kind)
        return 0;
    // The step itself stays, so older events keep their n.
    log->rings[p->index][at].kind = 0;
    return 1;
}

} // namespace kova
