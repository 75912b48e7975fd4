// Practice records: the best-results file "BESTTIME.DAT" (five best results
// for each drill and practising side), the briefing screen before and after
// a drill (24), the records table (25) and the record name entry (26).
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t BEST_DRILLS = 6;
constexpr int32_t BEST_SIDES = 2;
constexpr int32_t BEST_ROWS = 5;
constexpr int32_t BEST_NAMESIZE = 30; // at most 28 characters, then "_" while typed
constexpr int32_t BEST_NAMEMAX = 28;
constexpr int32_t BEST_TEAMSIZE = 10;
constexpr int32_t BESTROWSIZE = 45;
constexpr int32_t BEST_TABLESIZE = BEST_DRILLS * BEST_SIDES * BEST_ROWS * BESTROWSIZE; // 2,700
constexpr int32_t BEST_DATASIZE = 4 + BEST_TABLESIZE; // the tag and the tables: 2,704
constexpr int32_t BEST_FILESIZE = BEST_DATASIZE + 8; // with the trailer: 2,712
constexpr const char* BEST_FILENAME = "BESTTIME.DAT";

// One row of a table (45 bytes in the file: name 0-29, result 30-33, team
// name 34-43, a spare byte).
struct BESTROW {
    char name[BEST_NAMESIZE];
    int32_t result; // drill 5: success percentage (higher is better); else seconds (lower is better)
    char team[BEST_TEAMSIZE];
    uint8_t spare;
};

// Offset of table (drill, side) in the file.
constexpr int32_t PAUSE_besttableoffset(int32_t drill, int32_t side) { return 4 + drill * 450 + side * 225; }

// The table in memory, row 0 the best (drill 0-5, side 0-1, row 0-4; null
// outside).
BESTROW* PAUSE_bestrow(int32_t drill, int32_t side, int32_t row);
// The 2,700 bytes of the tables as the file holds them, and back.
void PAUSE_packbesttimes(uint8_t* bytes);
void PAUSE_unpackbesttimes(const uint8_t* bytes);
// The built-in rows used when there is no usable records file.
void PAUSE_defaultbesttimes();

// Loads "BESTTIME.DAT" from the game's own directory: 0 when it was used,
// -1 when the table took the default rows (missing, wrong length, foreign).
// A file whose trailer does not match stops the program as every game file
// does (the loader's check).
int32_t PAUSE_loadbesttimes();
// Saves the table with the trailer: 0, or -1 when the save failed (the old
// file then stays whole).
int32_t PAUSE_savebesttimes();
// Enters the result of the drill just played: its row (0-4) or -1.
int32_t PAUSE_insertbesttime();

// Lines of the wrapped text: each at most 49 characters.
constexpr int32_t PAUSE_WRAPWIDTH = 50;
constexpr int32_t PAUSE_WRAPLINES = 12;
// Breaks the text into lines no wider than 'width' pixels in the current
// font, at blanks (dropped) and after "-" (kept); a run of more than 49
// characters without either is cut at 49. Fills at most 'maxlines' lines;
// returns the line count.
int32_t PAUSE_wraptextinto(const char* text, int32_t width, char (*lines)[PAUSE_WRAPWIDTH], int32_t maxlines);
// The same into the records module's own buffer of PAUSE_WRAPLINES lines.
int32_t PAUSE_wraptext(const char* text, int32_t width);
const char* PAUSE_wrapline(int32_t n);

// The typed name's length (the row being named is the manager's insert
// result).
int32_t PAUSE_bestnamelength();

// What the name entry calls outside the menus: the key source and the front
// end's text-entry switches. The defaults read the library's keys and, in
// place of the front end, only empty the key ring.
struct BESTHOOKS {
    int32_t (*testkey)();
    void (*FE_removekeyboard)();
    void (*FE_installkeyboard)();
    void (*FE_flushkeys)();
};
extern BESTHOOKS besthooks;
void PAUSE_resetbesthooks();
// Forgets the records table, the briefing and the records screens, as the
// program starts.
void PAUSE_resetbest();
// Fill the manager's records hooks with this module's load, save and insert.
void PAUSE_installbesthooks();

// The briefing's text before it is broken into lines.
const char* PAUSE_briefingtext();
// The drill and side the records table shows.
int32_t PAUSE_recordsdrill();
int32_t PAUSE_recordsside();

// Screen 24: the practice briefing and result.
void PAUSE_briefinginit();
void PAUSE_briefingtick();
void PAUSE_briefingdraw();
// Screen 25: the records table; screen 26: the name entry (drawn as 25).
void PAUSE_recordsinit();
void PAUSE_recordstick();
void PAUSE_recordsdraw();
void PAUSE_nameentryinit();
void PAUSE_nameentrytick();

} // namespace kova
