// Custom teams: up to 12 teams of the user's own, each a squad of database
// players, saved one a file ("fedata\CTEAM%.2d.DAT", "CTEA" and the 233-byte
// image, with the game's file trailer). One team is current in memory; a
// directory of the 12 slots gives the selection screens their names and
// colours, where the custom teams show as one more league after the last.
#pragma once
#include <cstdint>

#include "services/teamdb.h"

namespace kova {

constexpr int32_t CTEAM_SLOTS = 12;
constexpr int32_t CTEAM_IMAGESIZE = 233;
constexpr int32_t CTEAM_FILESIZE = 4 + CTEAM_IMAGESIZE; // before the trailer

// The current custom team. In the image the team record's name addresses
// point at the three name fields; here 'team' carries them as addresses.
struct CUSTOMTEAM {
    char longname[30];
    char shortname[8];
    char mediumname[12];
    DBTEAM team;
    int32_t players[16]; // database player indexes, squad order (-1 empty)
    uint8_t shirts[16]; // 255 empty
    int32_t league; // database league the team was made from; -1 once read from a file
};

struct CUSTOMENTRY {
    int32_t used;
    int32_t damaged; // not used: the slot's file was refused as damaged
    char longname[30];
    char mediumname[15];
    char shortname[10];
    int32_t colour[3];
};

extern CUSTOMTEAM customteam;
extern CUSTOMENTRY customdirectory[CTEAM_SLOTS];

int32_t TEAMDB_savecustomteam(int32_t slot);
int32_t TEAMDB_loadcustomteam(int32_t slot);
void TEAMDB_deletecustomteam(int32_t slot);
void TEAMDB_scancustomteams();
const char* TEAMDB_leaguenameorcustom(int32_t league);
int32_t TEAMDB_leaguesizeorcustom(int32_t league);
int32_t TEAMDB_leaguecountwithcustom();
int32_t TEAMDB_iscustomleague(int32_t league);
int32_t TEAMDB_customslot(int32_t n);
int32_t TEAMDB_customcount(int32_t n);
const char* TEAMDB_slotnamecolours(int32_t league, int32_t n, int32_t* colours, const void* font, int32_t width);
const char* TEAMDB_teamnamecolours(int32_t team, int32_t* colours, const void* font, int32_t width);

// The image bytes of a custom team and back (the names are taken from their
// fields, terminated inside them; the record's name addresses are set).
void CTEAM_toimage(const CUSTOMTEAM& team, uint8_t* image);
void CTEAM_fromimage(const uint8_t* image, CUSTOMTEAM& team);
// 1 when a team record's kit bytes can be drawn: jersey styles (stored as
// style + 1) 1-20 and kit colours 0-30. Custom teams come from files and
// other machines: anything else is refused, not clamped.
int32_t CTEAM_kitvalid(const DBTEAM& team);
// The team record's name addresses point at the team's own name fields.
void CTEAM_pointnames(CUSTOMTEAM& team);
// Forget the current team and the directory (tests).
void CTEAM_reset();

} // namespace kova
