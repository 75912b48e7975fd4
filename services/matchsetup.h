// The match set-up: everything a match needs before kick-off. The front end,
// the competitions and the attract mode fill it; the match engine reads it at
// kick-off and clamps what it reads, since a set-up may come from a
// custom-team file or from another machine.
#pragma once
#include <cstdint>

#include "services/customteam.h"
#include "services/teamdb.h"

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
    DBTEAM team; // names point into the string pool (null when it was full)
    uint8_t players[16][SQUADPLAYER_SIZE];
    int32_t league; // -1 for a custom team read from a file
    int32_t teamindex; // -1 for a custom team
    uint8_t suspended[16];
    uint8_t injured[16];
    int32_t suspendedcount;
    int32_t injuredcount;
    const char* playernames[16]; // in the string pool
};

// The last booking the match's booking hook recorded.
struct MATCHBOOKING {
    int32_t card;
    int32_t slot;
    int32_t team;
};

// Calls of the match set-up into the front end, filled by it at start-up.
struct MATCHSETUPHOOKS {
    // The weather class of the match from the weather field. Default: a
    // class 0-3 stays, anything else (drawn by month) gives 0, fine weather.
    int32_t (*INTRO_pickweather)();
    // Not 0 when the chosen match is indoors. Default: 0.
    int32_t (*TEAMSEL_indoor)();
    // Applies the front end's overlay modes. Default: nothing.
    void (*OVERLAY_applymodes)();
};

constexpr int32_t MATCHSETUP_POOLSIZE = 2048;

extern MATCHSETUP matchsetup;
extern MATCHSQUAD matchsquad[2];
extern MATCHBOOKING matchbooking;
extern MATCHSETUPHOOKS matchsetuphooks;

void MATCHSETUP_resethooks();

void OPTIONS_beginmatch(int32_t gametype);
void OPTIONS_applymatch();
void MATCHSETUP_applyoptions();
void OPTIONS_matchflags();
// 0, or -1 when the team is not in the database (the side is unchanged).
int32_t MATCHSETUP_loadteam(int32_t side, int32_t league, int32_t n, int32_t indoor);
// 0, or -1 when the image names players the database does not have.
int32_t MATCHSETUP_loadcustomteam(int32_t side, const CUSTOMTEAM* image, int32_t indoor);
int32_t MATCHSETUP_loadsidesquad(int32_t league, int32_t n, CUSTOMTEAM* image);
int32_t MATCHSETUP_setupteams(int32_t league0, int32_t n0, int32_t league1, int32_t n1, int32_t indoor);
void MATCHSETUP_allocstrings();
void MATCHSETUP_freestrings();
void MATCHSETUP_resetnamepool();
void MATCHSETUP_resetnamepool2();
const char* MATCHSETUP_poolstring(const char* text);
const char* MATCHSETUP_teamname(int32_t side, const void* font, int32_t width);
// The buffers of these two hold TEAMDB_NAMESIZE bytes.
int32_t MATCHSETUP_teamnameupper(int32_t side, int32_t width, char* buffer);
void MATCHSETUP_teamnamebylength(int32_t side, int32_t n, char* buffer);
// The league index the side was loaded with (-1 none).
int32_t MATCHSETUP_sideleague(int32_t side);
inline int32_t MATCHSETUP_teamid(int32_t side) { return MATCHSETUP_sideleague(side); }
int32_t MATCHSETUP_teamchant(int32_t side);
void MATCHSETUP_setstake0(int32_t side, int32_t value);
void MATCHSETUP_setstake1(int32_t side, int32_t value);
void MATCHSETUP_setstake2(int32_t side, int32_t value);
void MATCHSETUP_setstake3(int32_t side, int32_t value);
int32_t MATCHSETUP_getstake0(int32_t side);
int32_t MATCHSETUP_getstake1(int32_t side);
int32_t MATCHSETUP_getstake2(int32_t side);
int32_t MATCHSETUP_getstake3(int32_t side);
int32_t MATCHSETUP_freesquadcount(int32_t side);
int32_t MATCHSETUP_squadslot(int32_t id, int32_t side);
// The pool fill count and a squad player's name (tests, the presentation).
int32_t MATCHSETUP_poolused();
const char* MATCHSETUP_playername(int32_t side, int32_t slot);

// Forget the record, the squads and the pool without freeing (tests).
void MATCHSETUP_reset();

} // namespace kova
