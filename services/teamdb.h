// The team database: leagues, teams and players of the current language,
// read from "PCCD%d.DB" (and its player index "PCINDEX%d.NDX") in "fedata",
// loaded whole and read through accessors that hand out copies with the
// names as addresses. Squad lookups apply the transfer list.
//
// Every offset, count and index of both files is checked when they are
// opened: a file that does not hold together is refused as a whole, so the
// accessors never read outside the image. Accessors given an index outside
// the tables answer as for "none" (-1, 0, null or a zeroed copy).
#pragma once
#include <cstdint>

namespace kova {

// Record sizes in the file.
constexpr int32_t DBLEAGUE_SIZE = 12;
constexpr int32_t DBTEAM_SIZE = 99;
constexpr int32_t DBPLAYER_SIZE = 35;
constexpr int32_t SQUADPLAYER_SIZE = 36; // a player copy and one spare byte

// Byte offsets inside a team record.
constexpr int32_t DBTEAM_ID = 0;
constexpr int32_t DBTEAM_LONGNAME = 4;
constexpr int32_t DBTEAM_SHORTNAME = 8;
constexpr int32_t DBTEAM_MEDIUMNAME = 12;
constexpr int32_t DBTEAM_MOOD = 16;
constexpr int32_t DBTEAM_VALUE = 17;
constexpr int32_t DBTEAM_FORMATION = 18;
constexpr int32_t DBTEAM_INDOORFORMATION = 19;
constexpr int32_t DBTEAM_RANK = 21; // signed; lower is seeded first
constexpr int32_t DBTEAM_RATINGS = 22; // 22-30 signed squad ratings, 30 the strength
constexpr int32_t DBTEAM_STRENGTH = 30;
constexpr int32_t DBTEAM_PITCH = 35; // home pitch size 0-2
constexpr int32_t DBTEAM_COLOURS = 36; // three team colours 0-22
constexpr int32_t DBTEAM_KIT = 39; // 39-62: styles, thigh and sock codes, home and away colours
constexpr int32_t DBTEAM_STARTERS = 63; // 16 outdoor starter marks
constexpr int32_t DBTEAM_INDOORSTARTERS = 79; // 16 indoor starter marks
constexpr int32_t DBTEAM_PLAYERCOUNT = 95;

// Byte offsets inside a player record.
constexpr int32_t DBPLAYER_ID = 0;
constexpr int32_t DBPLAYER_INITIAL = 4; // first letter of the first name
constexpr int32_t DBPLAYER_NAME = 5; // the surname
constexpr int32_t DBPLAYER_POSITION = 9;
constexpr int32_t DBPLAYER_SHIRT = 10;
constexpr int32_t DBPLAYER_ATTRIBUTES = 11; // attributes 0-15, one byte each
constexpr int32_t DBPLAYER_ATTRIBUTE16 = 27;
constexpr int32_t DBPLAYER_SKIN = 28;
constexpr int32_t DBPLAYER_HAIR = 29;
constexpr int32_t DBPLAYER_SHIRT2 = 34;

// Every name of the database, its terminator included, fits this many
// bytes (a longer one is refused with the file), so a caller's buffer of
// this size holds any of them.
constexpr int32_t TEAMDB_NAMESIZE = 64;

// The league whose players wear their second shirt numbers (the national sides).
constexpr int32_t TEAMDB_NATIONALLEAGUE = 4;

// Copies handed out by the accessors. The bytes are the file's record (the
// name fields keep their pool offsets); the names are addresses into the
// loaded image, valid until it is freed.
struct DBLEAGUE {
    int32_t id;
    const char* name;
    int32_t teamcount;
};

struct DBTEAM {
    uint8_t bytes[DBTEAM_SIZE];
    const char* longname;
    const char* shortname;
    const char* mediumname;
};

struct DBPLAYER {
    uint8_t bytes[SQUADPLAYER_SIZE];
    const char* name;
};

// Loading.
int32_t TEAMDB_open();
int32_t TEAMDB_openindex();
void TEAMDB_close();
void TEAMDB_freeindex();
void TEAMDB_checklanguage();
// The file digit of a language (0, 5, 1, 2, 3, 4 for languages 0-5).
int32_t TEAMDB_filedigit(int32_t language);

// Records.
int32_t TEAMDB_getleague(int32_t league, DBLEAGUE* buffer);
int32_t TEAMDB_getteam(int32_t team, DBTEAM* buffer);
int32_t TEAMDB_getplayer(int32_t player, DBPLAYER* buffer);
int32_t TEAMDB_leaguecount();
int32_t TEAMDB_teamcount();
int32_t TEAMDB_playercount();
const char* TEAMDB_leaguename(int32_t league);
int32_t TEAMDB_leagueid(int32_t league);
int32_t TEAMDB_leaguesize(int32_t league);
int32_t TEAMDB_findleague(int32_t id);
int32_t TEAMDB_leagueteam(int32_t league, int32_t n);
int32_t TEAMDB_leagueteamid(int32_t league, int32_t n);
int32_t TEAMDB_findteam(int32_t leagueid, int32_t teamid);
int32_t TEAMDB_teamslot(int32_t league, int32_t team);
int32_t TEAMDB_leagueofteam(int32_t team);
int32_t TEAMDB_teamindexbyid(int32_t id);
int32_t TEAMDB_findteambyid(int32_t id, DBTEAM* buffer);
int32_t TEAMDB_playerindexbyid(int32_t id);
int32_t TEAMDB_findplayerbyid(int32_t id, DBPLAYER* buffer);
int32_t TEAMDB_teamplayercount(int32_t team);
int32_t TEAMDB_leagueteamsize(int32_t league, int32_t n);
int32_t TEAMDB_leagueplayers(int32_t league);
int32_t TEAMDB_teamplayerindex(int32_t team, int32_t n);
const char* TEAMDB_teamplayername(int32_t team, int32_t n);
int32_t TEAMDB_teamplayer(int32_t league, int32_t n, int32_t slot, DBPLAYER* buffer);
int32_t TEAMDB_leagueplayer(int32_t league, int32_t k, DBPLAYER* buffer);
int32_t TEAMDB_locateplayer(int32_t league, int32_t player, int32_t* team, int32_t* slot);
int32_t TEAMDB_indexplayer0(int32_t league, int32_t n, DBPLAYER* buffer);
int32_t TEAMDB_indexplayer1(int32_t league, int32_t n, DBPLAYER* buffer);
int32_t TEAMDB_indexplayer2(int32_t league, int32_t n, DBPLAYER* buffer);
int32_t TEAMDB_indexvalue(int32_t league);

// Names, seeding, ratings.
const char* TEAMDB_fitname(const DBTEAM* team, const void* font, int32_t width);
const char* TEAMDB_leagueteamname(int32_t league, int32_t n, const void* font, int32_t width);
const char* TEAMDB_teamname(int32_t team, const void* font, int32_t width);
int32_t TEAMDB_rankteams(int32_t league, int32_t n, int32_t* output);
void TEAMDB_shirtnumber(int32_t league, DBPLAYER* player);
// A listed player as his league shows him: the national sides (league 4)
// take the record's alternative byte, the second shirt number, when set.
void TEAMDB_adjustposition(int32_t league, DBPLAYER* player);
int32_t TEAMDB_playerrating(const DBPLAYER* player, int32_t attribute);
int32_t TEAMDB_leagueslot(int32_t league);
const char* TEAMDB_positionletter(int32_t kind);

// Forget both images without freeing them (tests).
void TEAMDB_reset();

} // namespace kova
