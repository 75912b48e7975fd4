// Bookings, suspensions, injuries and the players' statistics of a
// competition: recording a played match, inventing scorers and cards for a
// computer match, marking unavailable players before a match, and following
// players whose clubs changed on the transfer screen.
#pragma once
#include <cstdint>

#include "competition/league.h"

namespace kova {

// Statistics counters of a player.
enum : int32_t {
    LEAGUESTAT_YELLOW = 0,
    LEAGUESTAT_SENTOFF = 1,
    LEAGUESTAT_SUSPENSIONS = 2,
    LEAGUESTAT_GOALS = 3,
    LEAGUESTAT_TOWARDSLIMIT = 4,
};

enum : uint8_t {
    BOOKING_FREE = 0,
    BOOKING_YELLOW = 1,
    BOOKING_SECONDYELLOW = 2,
    BOOKING_SENTOFF = 3,
    BOOKING_INJURY = 4,
    BOOKING_LIMIT = 5,
};

// A player's five counters; 16 a team slot, in team-list order.
struct LEAGUESTATS {
    int16_t counter[5];
};

// Calls into the match session, filled by it at start-up.
struct BOOKINGHOOKS {
    // Not 0 when the last match was played to its end. Default: 1.
    int32_t (*playedtoend)();
};
extern BOOKINGHOOKS bookinghooks;
void BOOKING_resethooks();

LEAGUEBOOKING* LEAGUE_findbooking(LEAGUE* league, int32_t team, int32_t player);
LEAGUEBOOKING* LEAGUE_addbooking(LEAGUE* league, int32_t kind, int32_t team, int32_t player);
void LEAGUE_agebookings(LEAGUE* league, int32_t team);
int32_t LEAGUE_countsuspended(const LEAGUE* league, int32_t team);
void LEAGUE_clearbookings(LEAGUE* league);
int32_t LEAGUE_freebookings(const LEAGUE* league);
void LEAGUE_countbooking(LEAGUE* league);
void LEAGUE_movebooking(LEAGUE* league, int32_t player, int32_t team, int32_t newteam);
void LEAGUE_removebooking(LEAGUE* league, int32_t player, int32_t team);
void LEAGUE_markunavailable(LEAGUE* league, int32_t hometeam, int32_t awayteam);

LEAGUESTATS* LEAGUE_clearstats(int32_t numteams);
int32_t LEAGUE_statindex(const LEAGUE* league, const LEAGUESTATS* stats, int32_t team, int32_t player);
void LEAGUE_statplayer(const LEAGUE* league, int32_t record, int32_t* team, int32_t* player);
int32_t LEAGUE_addstat(const LEAGUE* league, LEAGUESTATS* stats, int32_t team, int32_t player, int32_t counter);
int32_t LEAGUE_getstat(const LEAGUE* league, const LEAGUESTATS* stats, int32_t team, int32_t player,
                       int32_t counter);
void LEAGUE_setstat(const LEAGUE* league, LEAGUESTATS* stats, int32_t team, int32_t player, int32_t counter,
                    int32_t value);

// Returns whether the competition is finished (0 when nothing was recorded).
int32_t SEASON_recordmatch(LEAGUE* league, LEAGUESTATS* stats);
void SEASON_assignscorers(LEAGUE* league, LEAGUESTATS* stats);
int32_t SEASON_pickplayer(int32_t team, int32_t attribute, const char* letter, int32_t* slot);

void LEAGUE_snapshotsquads(const LEAGUE* league);
void LEAGUE_followsquads(LEAGUE* league, LEAGUESTATS* stats);

// Forgets the squads kept before the transfer screen, as the program starts.
void BOOKING_reset();

} // namespace kova
