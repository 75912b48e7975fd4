// Match statistics: the score, the goal and card logs, per-team counts and
// one packed record per squad member (which also carries his match
// attributes). Read by the panel, the statistics screen and the competitions
// during and after the match.
#pragma once
#include <cstdint>

namespace kova {

// Team header words.
namespace TS {
enum : int32_t {
    shots = 0,
    saves = 1,
    corners = 2,
    cards = 3,
    fouls = 6,
    attackticks = 7,
    midticks = 8,
    defendticks = 9,
};
} // namespace TS

// Byte positions in a player statistics record.
enum : int32_t {
    PS_SQUADINDEX = 0, // int32
    PS_ATTRIBUTES = 4, // 11 bytes
    PS_SPEEDCOPY = 16, // running speed restored at each period
    PS_STAMINA = 17, // int16
    PS_FOULSDONE = 25, // int16
    PS_FOULSTAKEN = 27, // int16
    PS_GOALS = 29, // int16
    PS_DISCIPLINE = 33, // uint16; bit 0 injured
};

constexpr int PLAYERSTATS_SIZE = 35;
constexpr int GOALLOG_SIZE = 80;
constexpr int CARDLOG_SIZE = 20;

struct TEAMSTATS {
    int32_t header[10];
    uint8_t players[16][PLAYERSTATS_SIZE];
};

// The penalty shoot-out tally.
struct SHOOTOUT {
    int32_t marks[2][5]; // per kick of the series: 0 not taken, 1 missed, 2 scored, 3 next
    int32_t goals[2];
    int32_t kicksleft[2];
    int32_t taker[2]; // a line-up slot
    int32_t pairs;
    int32_t firstteam;
    int32_t flags;
};

struct MATCHSTATS {
    int32_t score[2];
    int32_t goalcount;
    int32_t cardcount;
    uint8_t goallog[GOALLOG_SIZE][4]; // flags, squad index, 16-bit time
    uint8_t cardlog[CARDLOG_SIZE][4];
    TEAMSTATS teamstats[2];
    SHOOTOUT shootout;
};

extern MATCHSTATS matchstats;

// The 21 acceleration values by speed rating, then the four speed ramps of 20
// values each, one after another: a reader at entry r - 1 of a ramp with r = 0
// reads the value stored before it.
extern int32_t speedtables[21 + 4 * 20];
const int32_t* MATCHSTATS_accel();
const int32_t* MATCHSTATS_ramp(int32_t k);

void MATCHSTATS_init();
void MATCHSTATS_loggoal(int32_t team, int32_t player, int32_t owngoal, int32_t time);
void MATCHSTATS_logfoul(int32_t team, int32_t player, int32_t red, int32_t time);
void MATCHSTATS_countplayer();
void MATCHSTATS_tallypossession(int32_t n);
// A shot for the team: the goal frame was met or a shot went past.
void MATCHSTATS_addshot(int32_t team);

} // namespace kova
