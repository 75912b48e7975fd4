// The player event log: per team the last ten notable events of its players,
// so the commentary can follow up what a player did a moment ago.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

struct LOGENTRY {
    int32_t kind; // 0 empty or consumed
    uint32_t tick;
    MATCHPLAYER* other;
};

struct TEAMLOG {
    LOGENTRY rings[16][10]; // by player index; all rings move in step
    int32_t cursor; // 0-9, shared by the team's rings
};

struct EVENTLOG {
    TEAMLOG team[2];
};

extern EVENTLOG eventlog;

void COMM_clearplayerlog();
void COMM_logplayerevent(MATCHPLAYER* player, int32_t kind, MATCHPLAYER* other);
// The kind of the n-th latest event of the player's team (1 = latest), when it
// was this player's; else 0.
int32_t COMM_recentplayerevent(int32_t n, const MATCHPLAYER* player);
// Consumes that event when it is of the given kind: 1, else 0.
int32_t COMM_takeplayerevent(int32_t n, const MATCHPLAYER* player, int32_t kind);

} // namespace kova
