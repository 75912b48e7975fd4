// The competition set-up: a picker of the twelve leagues of the team
// database as pictures, then a team list of the chosen league on which the
// player marks the teams that humans control. The season, tournament and
// play-off controllers call it and build their competition from the league
// and the human list it returns.
#pragma once
#include <cstdint>

namespace kova {

enum : int32_t {
    COMPSETUP_SEASON = 0,
    COMPSETUP_TOURNAMENT = 1,
    COMPSETUP_PLAYOFF = 2,
};

// start 1 begins with the team list of *league, 0 with the picker.
// 1 confirmed (league, count, list set), 0 left, -1 quit requested.
int32_t COMPSETUP_run(int32_t kind, int32_t* league, int32_t* count, int32_t* list, int32_t start);
int32_t COMPSETUP_pickcompetition(int32_t kind, int32_t* league);
int32_t COMPSETUP_pickteams(int32_t kind, int32_t league, int32_t* count, int32_t* list);

// The art slot of a league's picture on the team list.
int32_t COMPSETUP_leaguepicture(int32_t league);
// The league a picker position (0-11) stands for, and its first art slot.
int32_t COMPSETUP_positionleague(int32_t position);
int32_t COMPSETUP_positionslot(int32_t position);
// The most human teams a league takes (16 for league id 45, else 8).
int32_t COMPSETUP_maxhumans(int32_t leagueid);

// The team list's marks, one a team of the league; a row acts only when
// top + row lies below the count.
struct COMPSETUPLIST {
    uint8_t* marks;
    int32_t count;
    int32_t top;
    int32_t focusrow;
    int32_t lasttop;
    int32_t firsthotspot;
    int32_t maxhumans;
    int32_t slider; // 1 with a slider
};
extern COMPSETUPLIST COMPSETUP_list;
// Toggles the mark of a row: 1 toggled, 0 refused (full), -1 no team there.
int32_t COMPSETUP_togglerow(int32_t row);
// The team list's rows from the top: names, marks and the rows' colours
// (the flag league shows flags instead), redrawn as the top moves.
void COMPSETUP_drawrows(int32_t league);
// The focus callbacks of the team list (row codes) and the picker (league
// codes: the league's name and its animated picture).
int32_t COMPSETUP_rowfocus(int32_t code);
int32_t COMPSETUP_pickerfocus(int32_t code);
// The picker's twelve league pictures and their buttons.
void COMPSETUP_drawpictures();
void COMPSETUP_addleaguebuttons();
void COMPSETUP_scrollto(int32_t item);
void COMPSETUP_listedge(int32_t direction);

// Forgets the list, the picker's and the team list's state and their windows, as the program starts.
void COMPSETUP_reset();

} // namespace kova
