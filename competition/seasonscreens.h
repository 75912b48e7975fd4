// The views of a competition's progress: the standings table (overall, home,
// away and current runs; per group for a tournament), the statistics pages,
// the grid of all results, and the season hub's calendar, day list and
// next-match box. The standings rows also serve the match set-up and the
// champion decision.
#pragma once
#include <cstddef>
#include <cstdint>

#include "competition/booking.h"
#include "competition/league.h"

namespace kova {

// Played, won, lost, drawn, goals for, goals against.
struct STANDINGBLOCK {
    int32_t played, won, lost, drawn, goalsfor, goalsagainst;
};

struct STANDINGROW {
    const char* name;
    uint8_t human;
    int32_t group;
    int32_t slot;
    STANDINGBLOCK overall;
    STANDINGBLOCK home;
    STANDINGBLOCK away;
    int32_t runwon, runlost, rundrawn;
};

// The current rows ("Standing Info"), built from a league.
extern STANDINGROW* SEASON_standings;
extern int32_t SEASON_standingcount;
extern const LEAGUE* SEASON_standingsleague;
extern int32_t SEASON_standingsgroupmode;
extern int32_t SEASON_standingstop; // first visible row of the screen

// Builds and sorts the rows (freeing earlier ones); returns the row count.
int32_t SEASON_buildstandings(const LEAGUE* league, int32_t groupmode);
// Sorts the current rows in the current group mode.
void SEASON_sortstandings();
void SEASON_freestandings();
// A row's points by the league's rules.
int32_t SEASON_rowpoints(const LEAGUE* league, const STANDINGROW* row);
int32_t TOURN_groupofslot(const LEAGUE* league, int32_t slot);

// Screens (each returns when left; a quit request sets SHELL_quitrequest).
void SEASON_standingsscreen(const LEAGUE* league);
void TOURN_groupstandingsscreen(const LEAGUE* league);
void SEASON_statsscreen(const LEAGUE* league, const LEAGUESTATS* stats);
void SEASON_resultsscreen(const LEAGUE* league);

// The standings screen's 16 visible rows (from SEASON_standingstop) for a
// view: 0 overall, 1 home, 2 away, 3 runs. The season draws positions, the
// tournament its group letters; a row is redrawn alone for the current view.
void SEASON_drawstandings(int32_t view);
void TOURN_drawgroupstandings(int32_t view);
void SEASON_drawstandingsrow(int32_t row);
// The first visible row set (clamped so that the 16 rows stay inside the
// table) and the rows redrawn when the screen is open; returns the top.
int32_t SEASON_scrollstandings(int32_t top);
// The statistics screen's rows from an entry on for a page (0 scorers, 1
// cautions and sendings-off, 2 suspensions).
void SEASON_drawstatrows(int32_t first, int32_t page);
// The results screen: team names down the left, the grid of up to nine
// columns from a team on, and the cell under a click selected (1 when one
// was hit).
void SEASON_drawresultrows();
void SEASON_drawresultgrid(int32_t first);
int32_t SEASON_resultsclick(int32_t x, int32_t y);
// The cell of the grid under a screen position with columns from first on,
// of n teams: 1 with the row (team order) and column, 0 off the grid.
int32_t SEASON_resultscell(int32_t x, int32_t y, int32_t first, int32_t n, int32_t* row, int32_t* column);

// Statistics indexes: up to 10 top scorers, then cautions and suspensions.
struct SEASONSTATINDEX {
    int32_t scorers[10];
    int32_t numscorers;
    int32_t* cards; // n x 16 record numbers
    int32_t numcards;
    int32_t* suspensions;
    int32_t numsuspensions;
};
void SEASON_buildstatindexes(const LEAGUE* league, const LEAGUESTATS* stats, SEASONSTATINDEX* index);
void SEASON_freestatindexes(SEASONSTATINDEX* index);

// Results: n x n (home, away) goal pairs; -1 unplayed, -2 the diagonal.
// The matrix holds 2 x n x n values.
void SEASON_buildresults(const LEAGUE* league, int32_t* matrix);
// Team slots in alphabetical order of their names.
void SEASON_sortteamsbyname(const LEAGUE* league, int32_t* slots);

// Calendar cells of the selected month.
enum : int32_t {
    SEASONCELL_EMPTY = 1,
    SEASONCELL_MATCHES = 2,
    SEASONCELL_NEXT = 4,
    SEASONCELL_SELECTED = 8,
    SEASONCELL_LAST = 16,
};
struct SEASONCELL {
    int32_t flags;
    int32_t day; // 1-31, 0 for an empty cell
    int32_t x, y;
};
constexpr int32_t SEASON_CELLS = 42;
// Fills the cells of month (counted from the first); returns the cell count.
int32_t SEASON_calendarcells(int32_t month, SEASONCELL* cells);
int32_t SEASON_daycellat(int32_t x, int32_t y);

// Hub pieces.
void SEASON_drawcalendar();
void SEASON_drawdaylist();
void SEASON_drawplaymarks();
void SEASON_drawnextmatch();
// The next-match box's line when no flagged match is left: "no more
// matches" where a human team plays in the competition, else that the
// computer plays them all.
int32_t SEASON_nomatchtext(const LEAGUE* league);
// A calendar day's line, "%s  %d  %s" (weekday, day, month), with its first
// letter a capital where the language writes the weekday in lower case.
void SEASON_dateline(char* out, size_t size, int32_t month, int32_t day);
// The calendar's column heading of a weekday (0 Monday): its first letter,
// a capital.
void SEASON_weekdayhead(int32_t weekday, char out[2]);
// The calendar's and day list's windows given back (the hub's leaving).
void SEASON_freehubpanes();
void SEASON_monthfocus(int32_t code);
void SEASON_textcolour3();
// The competition hubs' common start once their art is loaded: the page
// shown, the art's palette with its shade and inverse tables, fonts, and a
// fresh display list and hot-spot set.
void SEASON_showhubart(const char* inversetable);
// The question pop-up's button shapes and colours from the loaded art.
void SEASON_popupshapes();

// Puts the competition screens' state back as the program finds it at
// start-up.
void SEASON_resetscreens();

} // namespace kova
