// The team selection of a friendly (two sides) and of a practice match (one
// side), locally or between linked machines, where the master chooses and
// the others follow. The choice lasts for the whole run of the program.
#pragma once
#include <cstdint>

#include "frontend/felink.h"
#include "engine/discipline.h" // TEAMSEL_indoor, the one indoor flag
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

struct TEAMSELSTATE {
    int32_t leftleague, rightleague; // n = the custom teams
    int32_t leftteam, rightteam;
    int32_t leftcount, rightcount;
    int32_t leaguecount;
    int32_t mode; // 1 friendly, 2 linked friendly, 3 practice
    int32_t editbutton; // -1 none
    int32_t highlight[4]; // left league, left team, right league, right team
    FETEAMCHOICE peerchoice[2];
    int32_t pendingchat, startmatch;
    int32_t editslot;
    int32_t returning;
    int32_t fadeflag;
};

extern TEAMSELSTATE teamsel;


// Results of TEAMSEL_friendly.
enum : int32_t {
    TEAMSEL_BACK = 0,
    TEAMSEL_NEWCUSTOM = 2,
    TEAMSEL_EDITCUSTOM = 3,
    TEAMSEL_PLAY = 4,
};

int32_t TEAMSEL_friendly(int32_t mode);
int32_t TEAMSEL_practice(int32_t mode);
void TEAMSEL_runpractice();
void TEAMSEL_setleftteam(int32_t league, int32_t team);
int32_t TEAMSEL_leaguebadge(int32_t league);
// The flag sheet cell of a team id (63 for an id not on the sheet).
int32_t TEAMSEL_flagcell(int32_t teamid);
SHAPE* TEAMSEL_drawflag(int32_t team, int32_t slot, SHAPE* sheet, WINDOW* window);
// Three colour indexes of a side (0 left, 1 right) into the palette.
void TEAMSEL_setkitcolours(int32_t side, const int32_t* colours);
// The palette entries a side's three colours go to.
void TEAMSEL_kitentries(int32_t side, int32_t practice, int32_t* entries);

// The steps of the screen, usable without it (redraws only while it is up).
void TEAMSEL_onbutton(int32_t code);
void TEAMSEL_practicebutton(int32_t code);
int32_t TEAMSEL_applypeerchoice(int32_t redraw);
// Applies one front-end block as the link poll would; the block's kind, or
// -1 when it is refused (a league or team this database does not have).
int32_t TEAMSEL_applyblock(const uint8_t* block, int32_t length, int32_t redraw, int32_t* result);
// Fills the match set-up from the selection (mode 1 or practice); 0, or -1
// when a side cannot be loaded.
int32_t TEAMSEL_loadmatch(int32_t practice);
// The selection checked against the database: counts refreshed, a custom
// side without a used slot back to league 0, teams inside their leagues.
void TEAMSEL_validate();
// Sets both sides to the default teams.
void TEAMSEL_defaultteams();

// The corner, banner and strip animations of the friendly screen (or of the
// practice screen); the custom team builder shows the friendly ones.
void TEAMSEL_loadanims(int32_t practice);

// The team name a panel (0 left, 1 right) last showed: on a linked machine
// other than the master, the master's custom team from its block.
const char* TEAMSEL_shownname(int32_t side);

// Forget the selection (tests).
void TEAMSEL_reset();

} // namespace kova
