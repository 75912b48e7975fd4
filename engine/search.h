// Player search: the best player of a team under some exclusions and by some
// distance. One routine with a flag word and a metric answers every question.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHTEAM;
struct MATCHPLAYER;

// Exclusion flags.
enum : int32_t {
    FIND_INJURED = 0x4,
    FIND_HASPAD = 0x8,
    FIND_KEEPER = 0x10,
    FIND_CALLER = 0x20,
    FIND_SIDETEST = 0x80,
    FIND_KICKER = 0x100,
    FIND_WIDESIDE = 0x200,
};

// Metrics.
enum : int32_t {
    METRIC_DISTANCE = 0, // octagonal, to his position
    METRIC_DEPTH = 1, // |z| difference
    METRIC_TARGET = 2, // octagonal, to his target
    METRIC_TOBALL = 3, // his toball length
};

constexpr int32_t NOSLOT = 255;

MATCHPLAYER* TEAM_findplayer(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t flags, int32_t metric,
                             int32_t* out);
// The key players the team update looks for every tick, in one pass over the
// team: each as TEAM_findplayer(point, team, slot, FIND_INJURED | flags,
// metric, ...) finds him.
struct KEYPLAYERS {
    MATCHPLAYER* lastdefender; // own goal line, slot 0, METRIC_DEPTH
    MATCHPLAYER* foremost; // the far goal line, slot 0, METRIC_DEPTH
    MATCHPLAYER* nearestlanding; // landing, slot 0, METRIC_DISTANCE
    MATCHPLAYER* landingfield; // landing, slot 0, FIND_KICKER, METRIC_DISTANCE
    MATCHPLAYER* chaser; // the ball, slot 0, FIND_SIDETEST, METRIC_TOBALL
    MATCHPLAYER* landingnotkicker; // landing, NOSLOT, FIND_KICKER, METRIC_DISTANCE
    MATCHPLAYER* landingany; // landing, NOSLOT, METRIC_DISTANCE
};
void TEAM_findkeyplayers(const MATCHTEAM* team, const SIMPOINT* own, const SIMPOINT* far, const SIMPOINT* landing,
                         KEYPLAYERS* out);
MATCHPLAYER* TEAM_nearestto(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t* out);
// The players of a team TEAM_nearestto(point, team, NOSLOT, ...) may take,
// in team order, and where they stand: taken once for many searches while
// nobody moves or changes state.
struct SEARCHLIST {
    int32_t count;
    MATCHPLAYER* players[11];
    // Twelve places, the ones past count 0: the distances go four at a time.
    int32_t x[12];
    int32_t z[12];
};
void TEAM_searchlist(const MATCHTEAM* team, SEARCHLIST* out);
// TEAM_nearestto(point, team, NOSLOT, out) over the list of that team.
MATCHPLAYER* TEAM_nearestin(const SEARCHLIST* list, const SIMPOINT* point, int32_t* out);
// TEAM_nearestbehind(point, team, NOSLOT) over the list of that team.
MATCHPLAYER* TEAM_nearestbehindin(const SEARCHLIST* list, const MATCHTEAM* team, const SIMPOINT* point);
MATCHPLAYER* TEAM_nearesttarget(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot, int32_t* out);
MATCHPLAYER* TEAM_nearestforpad(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot);
MATCHPLAYER* TEAM_nearestfreechaser(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot);
MATCHPLAYER* TEAM_nearesttoball(const MATCHTEAM* team, int32_t slot);
MATCHPLAYER* TEAM_nearestbehind(const SIMPOINT* point, const MATCHTEAM* team, int32_t slot);
MATCHPLAYER* TEAM_getkeeper(const MATCHTEAM* team);
MATCHPLAYER* TEAM_keeperinstate30();
// Moves a human's pad from one player to another who has none.
void PLAYER_handoverpad(MATCHPLAYER* from, MATCHPLAYER* to);
// The player takes the pad of the team-mate farthest from him.
void PLAYER_takepad(MATCHPLAYER* player);

} // namespace kova
