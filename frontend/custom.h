// The custom team builder: a squad of 16 (14 outfield players, places 0-13,
// and 2 goalkeepers, places 14-15) taken from the database's players, each
// with a shirt number no other squad member has, saved to a custom slot.
#pragma once
#include <cstdint>

#include "frontend/hotspot.h"
#include "services/customteam.h"
#include "services/teamdb.h"

namespace kova {

constexpr int32_t CUSTOM_SQUAD = 16, CUSTOM_OUTFIELD = 14, CUSTOM_LISTROWS = 18;

struct CUSTOMSTATE {
    int32_t league; // whose players are listed
    int32_t listkind; // 0-3
    int32_t column; // 1-16, the attribute of the last column
    int32_t modified;
    FESLIDER listslider; // value: the selected list entry
    int32_t listtop, listfocus, listdrawn;
    FESLIDER squadslider; // value: the selected squad place
    int32_t addbutton, removebutton, donebutton;
    int32_t focuscode;
    const char* attributes[17];
};

extern CUSTOMSTATE custom;

// Calls of the builder that lower layers cannot make for it. Default: the
// audio's copy of the run-time's 15-bit generator.
struct CUSTOMHOOKS {
    int32_t (*rand15)();
};
extern CUSTOMHOOKS customhooks;

// The database teams a new custom team takes its team data from.
extern const int32_t CUSTOM_templates[30];

int32_t CUSTOM_builder(int32_t isnew);
void CUSTOM_reset();
// The squad place, -1 when no place of the player's kind is free, -2 when
// the player is in the squad already.
int32_t CUSTOM_addplayer(const DBPLAYER* player);
void CUSTOM_removeplayer(int32_t place);
void CUSTOM_buildrecord();
int32_t CUSTOM_issquadfull();
int32_t CUSTOM_isplaceempty(int32_t place);
// Entry n of the current list into the buffer: the player's team index, -1 for none.
int32_t CUSTOM_listplayer(int32_t n, DBPLAYER* player);
int32_t CUSTOM_listlength();
// The list's top row and focus row for an entry (the scrolling rule; a list
// of 18 entries or fewer shows whole from row 0).
void CUSTOM_scroll(int32_t entry, int32_t length, int32_t* top, int32_t* focus);
// The next and previous league of the builder (league 12 is never shown).
int32_t CUSTOM_nextleague(int32_t league, int32_t step);

// A position's name cut to a column of `width` pixels in the current font:
// the longer names of some languages would run into the next column.
const char* CUSTOM_positionfit(int32_t kind, int32_t width, char* buffer, int32_t size);

// Forget the builder's state (tests).
void CUSTOM_resetstate();

} // namespace kova
