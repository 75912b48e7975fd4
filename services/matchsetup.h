// The match set-up: everything a match needs before kick-off. The front end,
// the competitions and the attract mode fill it; the match engine reads it at
// kick-off and clamps what it reads, since a set-up may come from a
// custom-team file or from another machine.
#pragma once
#include <cstdint>

namespace kova {

// Game types.
enum : int32_t {
    GAME_FRIENDLY = 0,
    GAME_SEASON = 1,
    GAME_TOURNAMENT = 2,
    GAME_PLAYOFF = 3,
    GAME_PRACTICE = 4,
    GAME_DEMO = 5,
};

// Rule flag bits.
enum : int32_t {
    RULE_OFFSIDE = 1 << 0,
    RULE_INJURIES = 1 << 1,
    RULE_COMMENTARY = 1 << 2,
    RULE_ALWAYS = 1 << 3,
    RULE_WALLS = 1 << 9, // walls return the ball on an outdoor pitch too
};

// Sizes of the database records a side points at.
constexpr int DBTEAM_SIZE = 99;
constexpr int DBPLAYER_SIZE = 35;
constexpr int SQUADPLAYER_SIZE = 36; // a player copy and one spare byte
// Byte offsets inside a player record.
constexpr int DBPLAYER_POSITION = 9;
constexpr int DBPLAYER_SHIRT = 10;
constexpr int DBPLAYER_ATTRIBUTES = 11; // attributes 0-15, one byte each
constexpr int DBPLAYER_ATTRIBUTE16 = 27;
constexpr int DBPLAYER_SHIRT2 = 34;

struct MATCHSIDE {
    uint8_t* team; // the side's copy of its team record
    uint8_t* squad[16]; // squad player records, slot order
    int32_t onpitch; // players on the pitch
    int32_t standings[6]; // position, table size, points, for, against, played
    int32_t nostanding; // -1 when the competitions set no standing
    int32_t startscore;
    int32_t contextflags;
    int32_t formation;
    int32_t mood;
    int32_t teamvalue; // the team's second value, 0-2
    int32_t sidemode; // how the engine balances this side, 0-3
};

struct MATCHSETUP {
    int32_t gametype;
    int32_t skill;
    int32_t weather; // class 0-3
    int32_t outdoor;
    int32_t clockstops;
    int32_t halflength; // minutes of a half
    int32_t venue;
    int32_t sublimit;
    int32_t changelimit;
    int32_t levelrule;
    int32_t bookings;
    int32_t ruleflags;
    MATCHSIDE side[2]; // side 0 is the home side
};

// The store behind a side.
struct MATCHSQUAD {
    uint8_t team[DBTEAM_SIZE];
    uint8_t players[16][SQUADPLAYER_SIZE];
    int32_t league; // -1 for a custom team read from a file
    int32_t teamindex;
    uint8_t suspended[16];
    uint8_t injured[16];
    int32_t suspendedcount;
    int32_t injuredcount;
};

extern MATCHSETUP matchsetup;
extern MATCHSQUAD matchsquad[2];

} // namespace kova
