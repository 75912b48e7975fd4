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

} // namespace kova
