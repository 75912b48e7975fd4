// Tournament mode: a group stage (a LEAGUE of kind WORLD_CUP, groups of four
// or six teams, a single round robin each on a fixed match-day plan) whose
// best teams go on into a knock-out play-off. The hub shows the five match
// days; the user plays the human matches, lets the computer play on, looks
// at the group tables, and saves or loads.
#pragma once
#include <cstdint>

#include "competition/booking.h"
#include "competition/league.h"

namespace kova {

constexpr int32_t TOURN_KINDS = 12;
constexpr int32_t TOURN_DAYS = 5;
constexpr int32_t TOURN_MAXHUMANS = 24;

// The group stage's state (saved with the tournament).
extern LEAGUE* TOURN_league;
extern LEAGUESTATS* TOURN_stats;
extern int32_t TOURN_kind;
extern int32_t TOURN_numhumans;
extern int32_t TOURN_humans[TOURN_MAXHUMANS];
extern int16_t TOURN_daycount[TOURN_DAYS];
extern int16_t TOURN_dayfirst[TOURN_DAYS];
extern int32_t TOURN_selday;
extern int32_t TOURN_scroll[TOURN_DAYS];
extern int32_t TOURN_announced;
extern int32_t TOURN_unsaved;

// Formats: (first count, first size, second count, second size) of a
// tournament (0-11), through its league slot.
int32_t TOURN_format(int32_t tournament, int32_t index);
// Teams and group matches of a tournament (0 for none).
int32_t TOURN_formatteams(int32_t tournament);
int32_t TOURN_formatmatches(int32_t tournament);
// The same for TOURN_kind.
int32_t TOURN_teamcount();
int32_t TOURN_groupmatchcount();
// Qualifiers taken from each group, and the best others, by tournament.
int32_t TOURN_pergroup(int32_t tournament);
int32_t TOURN_bestothers(int32_t tournament);

void TOURN_makegroupfixtures(LEAGUE* league);
void TOURN_setup(int32_t tournament);
// Counts the matches of each match day and notes each day's first match.
void TOURN_countdays(const LEAGUE* league);
int32_t TOURN_qualifiers(LEAGUE* league, uint32_t* list, int32_t tournament);
int32_t TOURN_announcequalifiers(LEAGUE* league, int32_t tournament, const int32_t* humans, int32_t count,
                                 int32_t announce);
// Not 0 once every group match has been played.
int32_t TOURN_stageover();

// Shows a text in the message pop-up. Default: the overlay's question
// with one answer; tests replace it.
extern void (*TOURN_showmessage)(const char* text);

void TOURN_clearleague();
LEAGUE* TOURN_getleague();
int32_t TOURN_save();
// The save into a slot with a name, past the slot dialog. 0 written.
int32_t TOURN_savetoslot(int32_t slot, const char* name);
void TOURN_load();

// The tournament's calls into the league engine (start-up).
void TOURN_installhooks();

// The controller and its hub. The front-end calls (set-up, match, pop-ups,
// slot loader) go through the season's hooks (SEASONHOOKS); the hub screen
// through TOURN_hubscreen, null for the default hub. Tests replace them.
int32_t TOURN_run();
extern int32_t (*TOURN_hubscreen)(int32_t fresh);
int32_t TOURN_hub(int32_t fresh);
// The hub's entry (the qualifiers announced once the stage is over) and one
// button code's action: the controller's next state, or -1 to stay.
void TOURN_hubenter();
int32_t TOURN_hubaction(int32_t code);
// The next match after current with a play flag, -1 none.
int32_t TOURN_nextflagged();

// Puts the tournament's state back as the program finds it at start-up.
void TOURN_reset();

} // namespace kova
