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
// The kinds of the player event log, by what logs them.
enum PLAYEREVENT : int32_t {
    PLAYEREVENT_SHAPE = 1, // the team shape update
    PLAYEREVENT_TACKLE = 3, // the tackle states: 3 and 4
    PLAYEREVENT_TACKLEOTHER = 4,
    PLAYEREVENT_CLEARANCE = 5, // a long clearance
    PLAYEREVENT_PUNT = 6, // the computer's ball kicked forward
    PLAYEREVENT_DIVINGHEADER = 7,
    PLAYEREVENT_HEADER = 8, // a kick of kind 4
    PLAYEREVENT_WALL = 9, // each player of a free-kick wall
    PLAYEREVENT_SETPIECETAKER = 10,
    PLAYEREVENT_SETPIECEKICKED = 11,
    PLAYEREVENT_PENALTYTAKER = 12,
    PLAYEREVENT_RESTARTTAKER = 13,
    PLAYEREVENT_KEEPERBALL = 14, // the goalkeeper's goal kick and ball in hands
    PLAYEREVENT_SHOTAIMED = 15,
    PLAYEREVENT_SHOTREMARK = 16,
    PLAYEREVENT_SETPIECERECEIVED = 17,
    PLAYEREVENT_CROSSFIELDPASS = 18,
    PLAYEREVENT_FORWARDPASS = 19,
    PLAYEREVENT_RUN = 20, // the possession chatter
};

void COMM_logplayerevent(MATCHPLAYER* player, PLAYEREVENT kind, MATCHPLAYER* other);
// The kind of the n-th latest event of the player's team (1 = latest), when it
// was this player's; else 0.
int32_t COMM_recentplayerevent(int32_t n, const MATCHPLAYER* player);
// Consumes that event when it is of the given kind: 1, else 0.
int32_t COMM_takeplayerevent(int32_t n, const MATCHPLAYER* player, int32_t kind);

} // namespace kova
