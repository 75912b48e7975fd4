// The trade screen: two database teams side by side, each picked by league
// and team, whose players swap places through the transfer list. On entry
// the list is backed up ("runtimeb.tmp"); a cancel puts it back.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t TRADESCREEN_MAXLEAGUES = 20;
constexpr const char* TRADESCREEN_BACKUP = "runtimeb.tmp";

struct TRADESIDE {
    int32_t league; // position in the league list
    int32_t team; // team position in its league
    int32_t top; // first of the 8 rows shown
    int32_t focus; // focus row 0-7
    int32_t column; // attribute column 0-15
};

struct TRADESCREENSTATE {
    int32_t mode;
    int32_t competition;
    int32_t leagues[TRADESCREEN_MAXLEAGUES];
    int32_t leaguecount;
    TRADESIDE side[2]; // top, bottom
    int32_t changed;
    int32_t keepermessage;
    int32_t startup, current; // the set numbers kept for a cancel
    char name[21];
    int32_t loadresult; // the last load dialog's result (0 loaded, 1 cancelled, -1 failed)
};
extern TRADESCREENSTATE tradescreen;

int32_t TRADESCREEN_run(int32_t mode);

// The screen's steps, apart from its drawing.
void TRADESCREEN_enter(int32_t mode);
// Obeys one button code; returns 1 when the screen is to close.
int32_t TRADESCREEN_code(int32_t code);
// The database team a side shows, and its player in row top + focus.
int32_t TRADESCREEN_sideteam(int32_t side);
int32_t TRADESCREEN_sideplayer(int32_t side);
// The swap of the two focused players: 0 done, 1 the same player, -1 the
// keeper rule refused it, -2 the transfer list is full.
int32_t TRADESCREEN_swap();
// Puts the list back as it was at entry.
void TRADESCREEN_cancel();
// Scrolling a side's list to an item (0-15).
void TRADESCREEN_scroll(int32_t side, int32_t item);

// A scripted input in place of the screen (tests): the next button code
// (negative while nothing is chosen; -10 the quit request) and the answers
// to its questions. Null (the default): the screen's own buttons and
// questions; a question asked while no screen is up is answered yes.
struct TRADESCREENINPUT {
    int32_t (*code)();
    int32_t (*ask)(int32_t text);
};
extern TRADESCREENINPUT TRADESCREEN_input;

// The screen's drawing, while it is up: a side's list of eight rows (0 top,
// 1 bottom), the selectors' names and the building steps.
void TRADESCREEN_drawlist(int32_t side);
void TRADESCREEN_drawtop();
void TRADESCREEN_drawbottom();
void TRADESCREEN_leaguenames();
void TRADESCREEN_teamnames();
void TRADESCREEN_addbuttons(int32_t mode);
void TRADESCREEN_addselectors();
void TRADESCREEN_addlists();
void TRADESCREEN_addheadings();

void TRADESCREEN_reset();

} // namespace kova
