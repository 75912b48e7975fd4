// The league engine: one record type for every competition (a league
// season, a tournament's group stage, a knock-out play-off) with its teams,
// matches and scores, rules, progress and booking records. It also scores
// the matches between computer teams.
#pragma once
#include <cstdint>

namespace kova {

enum : uint8_t {
    LEAGUE_SEASON = 1,
    LEAGUE_WORLD_CUP = 5,
    LEAGUE_WORLD_PO = 9,
};

constexpr int32_t LEAGUE_MAXTEAMS = 24;
constexpr int32_t LEAGUE_MAXMATCHES = 462;
constexpr int32_t LEAGUE_MAXBOOKINGS = 132;
// Sizes of the records in a saved game.
constexpr int32_t LEAGUE_FILESIZE = 1350;
constexpr int32_t LEAGUEMATCH_FILESIZE = 11;
constexpr int32_t LEAGUEBOOKING_FILESIZE = 10;

// Team references: a slot, or the winner/loser of an earlier match.
constexpr uint16_t LEAGUE_WINNER = 0x4000;
constexpr uint16_t LEAGUE_LOSER = 0x8000;

struct LEAGUEBOOKING {
    uint8_t bookingkind; // 0 free, 1 yellow, 2 second caution, 3 sent off, 4 injury, 5 yellow limit
    uint8_t matchesleft;
    int32_t team; // database indices
    int32_t player;
};

struct LEAGUEMATCH {
    uint8_t reserved;
    uint8_t round;
    uint16_t home;
    uint16_t away;
    uint16_t homescore;
    uint16_t awayscore;
    uint8_t day;
};

struct LEAGUE {
    uint8_t kind;
    uint8_t cyclesdone;
    uint8_t cycles;
    uint8_t restarted;
    uint8_t state; // 0 result awaited, 1 running, 2 finished
    uint8_t winpoints;
    uint8_t drawpoints;
    uint8_t losspoints;
    uint8_t reserved;
    uint8_t yellowban;
    uint8_t sendoffban;
    uint8_t redban;
    uint8_t yellowlimit;
    uint8_t limitban;
    uint8_t injurymax;
    uint8_t type; // 2 double round robin, 3 groups, 4 knock-out
    uint8_t numteams;
    uint32_t* teams; // bits 0-11 database index, 12-15 focus number
    uint16_t nummatches;
    int16_t current;
    LEAGUEMATCH* matches;
    uint8_t numbookings;
    LEAGUEBOOKING bookings[LEAGUE_MAXBOOKINGS];
};

// Calls into the tournament and play-off modes, filled by them at start-up.
struct LEAGUEHOOKS {
    // Group-stage matches of the current tournament format. Default: 48
    // (eight groups of four).
    int32_t (*TOURN_groupmatchcount)();
    // Writes the group-stage matches. Default: nothing.
    void (*TOURN_makegroupfixtures)(LEAGUE* league);
    // Writes the bracket. Default: nothing.
    void (*PLAYOFF_pairfirstround)(LEAGUE* league);
};

extern LEAGUEHOOKS leaguehooks;
void LEAGUE_resethooks();

// The working blocks, reserved once at start-up.
extern LEAGUE* LEAGUE_shared;
extern uint8_t* LEAGUE_playlist; // one byte a match, for the modes
extern int16_t* LEAGUE_statsblock; // 24 teams x 16 players x 5 counters
void LEAGUE_alloc();
void LEAGUE_free();

// Prints the text and ends the program with status 1.
[[noreturn]] void LEAGUE_error(const char* text);

LEAGUE* LEAGUE_create(int32_t kind, int32_t numteams, int32_t allocate);
void LEAGUE_purge(LEAGUE* league);
void LEAGUE_duplicate(const LEAGUE* from, LEAGUE* to);

int32_t LEAGUE_setteams(LEAGUE* league, int32_t count, const int32_t* chosen, int32_t dbleague);
void LEAGUE_start(LEAGUE* league);
void LEAGUE_initmatches(LEAGUE* league);
void LEAGUE_shuffle(int32_t count, uint32_t* list);

int32_t LEAGUE_advance(LEAGUE* league, LEAGUEMATCH** match);
int32_t LEAGUE_nextmatch(LEAGUE* league, LEAGUEMATCH** match);
int32_t LEAGUE_peeknextmatch(LEAGUE* league, LEAGUEMATCH** match);
int32_t LEAGUE_ishumanmatch(const LEAGUE* league, const LEAGUEMATCH* match);
void LEAGUE_setresult(LEAGUE* league, int32_t homegoals, int32_t awaygoals);
void LEAGUE_simulatematch(LEAGUE* league, LEAGUEMATCH* match);
int32_t LEAGUE_isfinished(LEAGUE* league);
void LEAGUE_putscore(LEAGUE* league, int32_t gamenum, int32_t side, int32_t goals);
int32_t LEAGUE_getscore(const LEAGUE* league, int32_t gamenum, int32_t side);
int32_t LEAGUE_matchteam(const LEAGUE* league, int32_t gamenum, int32_t side);

int32_t LEAGUE_countwins(const LEAGUE* league, int32_t slot);
int32_t LEAGUE_countdraws(const LEAGUE* league, int32_t slot);
int32_t LEAGUE_countlosses(const LEAGUE* league, int32_t slot);
int32_t LEAGUE_winmargins(const LEAGUE* league, int32_t slot);
int16_t LEAGUE_points(const LEAGUE* league, int32_t slot);
void LEAGUE_sort(const LEAGUE* league, int32_t* order);
int32_t LEAGUE_anyhuman(const LEAGUE* league, int32_t count, const int32_t* slots);
int32_t LEAGUE_promote(LEAGUE* league);
void LEAGUE_restart(LEAGUE* league);
int32_t LEAGUE_allowsdraws(const LEAGUE* league);
int32_t LEAGUE_focusindex(const LEAGUE* league, int32_t slot);
// The team database index of a slot (bits 0-11 of its entry).
int32_t LEAGUE_teamindex(const LEAGUE* league, int32_t slot);

// Forgets the shared league, its play list and statistics block, as the program starts (what they point to went with the memory that held it).
void LEAGUE_reset();

} // namespace kova
