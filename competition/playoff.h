// Play-off mode: a single-elimination bracket of 16 or 8 teams (a LEAGUE of
// kind WORLD_PO with n - 1 matches, the later rounds referring to winners of
// earlier matches), played on its own or as the second stage of a
// tournament. The hub draws the bracket, plays the computer matches and lets
// the user play the human teams' matches, save and load.
#pragma once
#include <cstdint>

#include "competition/booking.h"
#include "competition/league.h"

namespace kova {

constexpr int32_t PLAYOFF_MAXHUMANS = 16;

extern LEAGUE* PLAYOFF_league;
extern LEAGUESTATS* PLAYOFF_stats;
extern int32_t PLAYOFF_kind;
extern int32_t PLAYOFF_numhumans;
extern int32_t PLAYOFF_humans[PLAYOFF_MAXHUMANS];
extern int32_t PLAYOFF_fromtourn;
extern int32_t PLAYOFF_humanmatch;
extern int32_t PLAYOFF_unsaved;

// 16 for play-offs 4 and 9, else 8.
int32_t PLAYOFF_bracketsize(int32_t kind);
void PLAYOFF_makebracket(int32_t kind);
void PLAYOFF_pairfirstround(LEAGUE* league);
void PLAYOFF_setqualified(LEAGUE* league, int32_t tournament);
int32_t PLAYOFF_currentround();
int32_t PLAYOFF_matchteam(const LEAGUE* league, int32_t match, int32_t* team, int32_t side, int32_t bydatabase);
int32_t PLAYOFF_nexthumanmatch();
void PLAYOFF_playuntilhuman();
// The winner's slot of a finished bracket, else -1.
int32_t PLAYOFF_champion(const LEAGUE* league);

// The bracket's name places: 16 for the last sixteen, 8 for the quarter-
// finals, 4 for the semi-finals and the final's 2, two a match in match
// order. A team's colours (or flag) and name sit at (x, y); its line runs
// under them from x to x + width at y + 22, then upright at joinx to joiny,
// where the next round's place stands. Both halves converge on the middle.
constexpr int32_t PLAYOFF_PLACES = 30;
constexpr int32_t PLAYOFF_LINEDROP = 22, PLAYOFF_LINEWIDTH = 2;
// Every place keeps inside the art's frame, and holds a name of at most
// PLAYOFF_NAMEROOM pixels (the short names are made to fit it) beside the
// team's colours, with its score: a team is shown by the same name in every
// round, the widest of its names that fits the room.
constexpr int32_t PLAYOFF_FRAMELEFT = 22, PLAYOFF_FRAMERIGHT = 618, PLAYOFF_NAMEROOM = 35;
struct PLAYOFFPLACE {
    int16_t x, y, width, joinx, joiny;
};
PLAYOFFPLACE PLAYOFF_place(int32_t position);
// The place of a match's side (0 home, 1 away) in a bracket of size teams:
// counted from 0 for 16 teams, 16 for 8, 24 for 4; -1 outside the bracket.
int32_t PLAYOFF_placeof(int32_t size, int32_t match, int32_t side);
// The trophy's and the champion's places in the middle.
constexpr int32_t PLAYOFF_TROPHYX = 284, PLAYOFF_TROPHYY = 138;
constexpr int32_t PLAYOFF_CHAMPIONY = 52, PLAYOFF_BANNERY = 14;

// The banner's phase at a tick count since it began (with or without a
// human match to come) and its text for the match's names: the text's
// language number (660, 194), 0 for the blank phases, -1 for the names.
int32_t PLAYOFF_bannerphase(uint32_t ticks, int32_t withmatch);
int32_t PLAYOFF_bannertext(int32_t phase, int32_t withmatch);

void PLAYOFF_clearleague();
LEAGUE* PLAYOFF_getleague();
int32_t PLAYOFF_save();
// The save into a slot with a name, past the slot dialog. 0 written.
int32_t PLAYOFF_savetoslot(int32_t slot, const char* name);
void PLAYOFF_load();

// The play-off's calls into the league engine (start-up).
void PLAYOFF_installhooks();

// The controller and its hub. The front-end calls go through the season's
// hooks (SEASONHOOKS); the hub screen through PLAYOFF_hubscreen, null for
// the default hub. Tests replace them.
int32_t PLAYOFF_run();
extern int32_t (*PLAYOFF_hubscreen)();
int32_t PLAYOFF_hub();
// The hub's entry (the next human match, the computer matches before it)
// and one button code's action: the controller's next state, or -1 to stay.
void PLAYOFF_hubenter();
int32_t PLAYOFF_hubaction(int32_t code);

// Puts the play-off's state back as the program finds it at start-up.
void PLAYOFF_reset();

} // namespace kova
