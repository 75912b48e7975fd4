// The season mode: one league season of a database league on a calendar of
// about a year. The controller runs the competition set-up, builds the
// schedule (rounds, week draws, crowded days spread), and runs the hub from
// which the human teams' matches are played, the computer plays on, the
// tables are read and the season is saved and loaded. Between matches it
// follows the title race and tells the match set-up where both teams stand.
#pragma once
#include <cstdint>

#include "competition/booking.h"
#include "competition/league.h"

namespace kova {

constexpr int32_t SEASON_MAXTEAMS = 22;
constexpr int32_t SEASON_MONTHS = 12;
constexpr int32_t SEASON_DAYS = 31;

// One calendar day: its matches are consecutive in the match list.
struct SEASONDAY {
    int32_t first; // -1 none
    uint8_t count;
};
constexpr int32_t SEASONDAY_FILESIZE = 5;

// The season's state (saved with the season).
extern LEAGUE* SEASON_league; // null when no season is set up
extern LEAGUESTATS* SEASON_stats;
extern int32_t SEASON_dbleague;
extern int32_t SEASON_numhumans;
extern int32_t SEASON_humans[SEASON_MAXTEAMS];
extern SEASONDAY SEASON_calendar[SEASON_MONTHS][SEASON_DAYS];
extern int32_t SEASON_startmonth;
extern int32_t SEASON_months;
extern int32_t SEASON_nextday; // 1-31
extern int32_t SEASON_nextmonth; // counted from the first month
extern int32_t SEASON_selday; // negative: the next hub entry keeps the selection
extern int32_t SEASON_selmonth;
extern uint8_t SEASON_hopesgone[SEASON_MAXTEAMS];
extern int32_t SEASON_decided;
extern int32_t SEASON_unsaved;
extern int32_t SEASON_returning;
extern int32_t SEASON_week; // the week counter of the calendar generator

// One row of the per-league calendar table.
struct SEASONCALROW {
    int8_t month; // 1-12
    int8_t day; // 1-31
    int8_t perweek;
    int8_t alternate; // -1 none
    int8_t period;
    int8_t mode; // 1 each day drawn alone, 0 one day a draw
    int8_t chance[7];
    int8_t count[7];
};
// The row of a league slot, or null when the slot's league plays no season.
const SEASONCALROW* SEASON_calendarrow(int32_t leagueslot);

// The screens and dialogs of the front end that a test of the competition
// modes stands in for. Defaults: the real screens. The hubs and tables are
// front-end screens themselves and draw with the kit (sprites, hot spots,
// art, fonts) directly: the folder sits one layer above frontend/, which
// never calls into it. A match, the trade screen and the saved-game loader
// are reached through the shell's own table (shellhooks), which the
// program fills: one level of hooks.
struct SEASONHOOKS {
    int32_t (*COMPSETUP_run)(int32_t kind, int32_t* league, int32_t* count, int32_t* list, int32_t start);
    // The message pop-up (1 the first answer, yes).
    int32_t (*OVERLAY_ask)(const char* text, int32_t first, int32_t second);
    // The slot dialog: a slot 0-9 with its 20-byte name, or -1.
    int32_t (*OVERLAY_savedgamepicker)(char* name, int32_t mode, int32_t filter);
    // The hub's screen; null runs the default hub (season.cpp).
    int32_t (*SEASON_hub)(int32_t cameback);
};
extern SEASONHOOKS seasonhooks;
void SEASON_resethooks();

// Controller and set-up.
int32_t SEASON_run();
// 0, or -1 with a message when the league cannot be scheduled (fewer than
// 2 teams, no calendar row, or more matches than the calendar holds).
int32_t SEASON_makeschedule(int32_t dbleague);
const char* SEASON_scheduleerror();
int32_t SEASON_hub(int32_t cameback);
int32_t SEASON_save();
// The save into a slot with a name, past the slot dialog. 0 written.
int32_t SEASON_savetoslot(int32_t slot, const char* name);
int32_t SEASON_load();
// The hub's entry (the selection, a returning match recorded) and one
// button code's action: the controller's next state, or -1 to stay.
void SEASON_hubenter(int32_t cameback);
// A button of a competition hub (season, tournament, play-off): a label, or
// the art's three looks from entry 'art' on.
void SEASON_hubbutton(int32_t x, int32_t y, int32_t w, int32_t code, const char* label, int32_t hotkey,
                      int32_t art = -1);
int32_t SEASON_hubaction(int32_t code);

// Schedule parts.
// Rounds, the week draws and the spreading of crowded days: 0, or -1 when
// the matches do not fit the twelve months.
int32_t SEASON_buildcalendar(LEAGUE* league, const SEASONCALROW* row);
void SEASON_formrounds(LEAGUE* league);
void SEASON_drawweek(const SEASONCALROW* row, int32_t counts[7]);
int32_t SEASON_filldays(const SEASONCALROW* row, int32_t nummatches);
int32_t SEASON_spreaddays(LEAGUE* league);
void SEASON_findnextplay();
// After SEASON_findnextplay: 0 a flagged match is next, 1 no human match
// left, 2 the season is over.
int32_t SEASON_nextstate();
int32_t SEASON_daysinmonth(int32_t month); // month counted from the first month
int32_t SEASON_weekday(int32_t month, int32_t day); // 0 Monday; day 1-31
int32_t SEASON_monthname(int32_t month); // text number of a month counted from the first
int32_t SEASON_firstmatchday(int32_t month); // 1-31, or 1 when none
void SEASON_lastmatchday(int32_t* month, int32_t* day);
void SEASON_playon(int32_t andflagged);

// Not 0 unless the last match was left before its end (the game program's
// booking hook: a match left is not recorded).
int32_t SEASON_matchplayedtoend();

// Calls the other modes share.
// The slot dialog (save mode) for a slot kind, then the mode's save into the
// chosen slot: 0 written, -1 cancelled or failed.
int32_t SEASON_picksave(int32_t kind, int32_t (*savetoslot)(int32_t slot, const char* name));
// The questions put before unsaved changes are dropped.
constexpr int32_t SEASON_TEXTSURE = 114, SEASON_TEXTLOADOVER = 591, SEASON_TEXTQUIT = 811;
// 1 when nothing is unsaved or the user lets the changes go.
int32_t SEASON_mayleave(int32_t unsaved, int32_t text = SEASON_TEXTSURE);
// The hub's load button: the slot dialog for a kind; 1 when a checked file
// of that kind waits to replace the running competition, 0 when nothing was
// chosen or the user kept the unsaved one (the file is then let go).
int32_t SEASON_hubload(int32_t kind, int32_t unsaved, int32_t text = SEASON_TEXTSURE);
// A side's four stake bits for the match set-up.
void SEASON_setstakes(int32_t side, int32_t stake0, int32_t stake1, int32_t stake2, int32_t stake3);
// The match's two teams (database indices) as teams of a database league,
// and both marked unavailable in the league's other matches of the day.
void SEASON_setupteams(LEAGUE* league, int32_t dbleague, int32_t home, int32_t away);
// A hub screen's start: the page cleared when the hub comes up anew, the
// corner and banner animations given with the strip along the bottom, the
// screen's art (count entries and 4 more) and SEASON_showhubart.
void SEASON_hubstart(int32_t clear, const char* corner, const char* banner, int32_t screen, int32_t count,
                     const char* inversetable);
// A screen of the competition modes shown once its items are up: the cursor
// and the sprites (the focus on the first button unless told not to), faded
// in or flipped, the mouse read afresh.
void SEASON_hubshow(int32_t focusfirst, int32_t fadein);
// A hub screen's loop, once its buttons, texts and art are up: the screen
// shown (SEASON_hubshow), then each frame the hot spots read, the quit and
// modes keys answered and any other code given to action (the controller's
// next state, -1 to stay); tick, when given, runs every frame. The state
// chosen; the screen is still up, for the mode's own ending. look, when
// given, says the hub's look (FE_screenlook) while its buttons wait: a
// competition played to its end leads on elsewhere (SEASON_LOOKOVER).
int32_t SEASON_hubloop(int32_t (*action)(int32_t code), void (*tick)(), int32_t focusfirst, int32_t fadein,
                       int32_t (*look)() = nullptr);
constexpr int32_t SEASON_LOOKOVER = 1;
void SEASON_setmatchstandings(LEAGUE* league, int32_t home, int32_t away, int32_t groupmode);
int32_t SEASON_currentmonth();
void SEASON_matchinfo(const LEAGUE* league, int32_t match, int32_t* home, int32_t* away, int32_t* homegoals,
                      int32_t* awaygoals, int32_t bydb);
void SEASON_swapmatches(LEAGUE* league, int32_t a, int32_t b);
int32_t SEASON_inlist(int32_t value, const int32_t* list, int32_t count);
void SEASON_flaghumanmatches(LEAGUE* league, uint8_t* flags, const int32_t* humans, int32_t count);
int32_t SEASON_doublematches(LEAGUE* league);
int32_t SEASON_maxteams();
void SEASON_clearleague();
LEAGUE* SEASON_getleague();
int32_t SEASON_lastresult();

// Title race.
void SEASON_checkhopes(int32_t announce);
int32_t SEASON_losscosts(int32_t slot, int32_t draw);
int32_t SEASON_wincloses(int32_t slot, int32_t draw);
void SEASON_checkchampion();

// Forget the season's state without freeing (tests).
void SEASON_reset();

} // namespace kova
