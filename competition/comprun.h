// The run loop every competition mode shares: leave, the competition
// set-up, the hub and the mode's own screens, with a saved game loaded and
// a quit request checked before each step. A mode is a table (COMPMODE) of
// what differs: its saved-game kind, its set-up's words, its art, its hub
// and its own states.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

struct LEAGUE;

// The states of the run loop, as the hubs return them (a hub's -1 keeps it
// open). 0 to 3 are shared; the mode's own screens follow from 4.
enum COMPSTATE : int32_t {
    COMPSTATE_LEAVE = 0,
    // The two set-up states: which one opens on the picker and which keeps
    // the competition chosen is the mode's (COMPMODE::setupstart).
    COMPSTATE_SETUP1 = 1,
    COMPSTATE_SETUP2 = 2,
    COMPSTATE_HUB = 3,
    COMPSTATE_SEASONSTANDINGS = 4,
    COMPSTATE_SEASONSTATISTICS = 5,
    COMPSTATE_SEASONRESULTS = 6,
    COMPSTATE_SEASONPLAY = 7,
    COMPSTATE_TOURNGROUPS = 4,
    COMPSTATE_TOURNPLAY = 5,
    COMPSTATE_PLAYOFFPLAY = 4,
    // The set-up states by what they open.
    COMPSTATE_SEASONSETUP = COMPSTATE_SETUP1, // the picker first
    COMPSTATE_SEASONSETUPAGAIN = COMPSTATE_SETUP2, // the team list first
    COMPSTATE_CUPSETUP = COMPSTATE_SETUP2, // tournament and play-off: the picker first
    COMPSTATE_CUPSETUPAGAIN = COMPSTATE_SETUP1,
};

struct COMPSCREEN {
    COMPSTATE state;
    void (*show)();
    int32_t entry; // the hub's entry word after it
};

struct COMPMODE {
    COMPSTATE first; // the state the loop starts in
    int32_t savekind; // SHELL_resumetype of the mode's saved game
    int32_t setupkind; // the competition set-up's kind (COMPSETUP_...)
    int32_t *league, *numhumans, *humans; // the set-up's words
    int32_t* unsaved;
    std::array<int32_t, 2> setupstart; // the set-up's start word in state 1 and 2
    int32_t hubentry; // the hub's entry word after a load, the set-up or the hub
    // The mode takes over before the saved game is looked at (a bracket
    // handed on by another mode): 1 when it did, and the hub follows.
    int32_t (*takeover)();
    void (*load)();
    LEAGUE** current; // the competition played, forgotten on leaving and before the set-up
    void (*freeart)(); // the mode's screen art freed
    int32_t (*hub)(int32_t entry);
    // The match: its state and game type, and what the mode does after it
    // (the hub is entered as after the set-up).
    COMPSTATE play;
    int32_t gametype;
    void (*aftermatch)();
    // The mode's screens, each back to the hub with its entry word.
    const COMPSCREEN* screens;
    int32_t screencount;
};

// The loop of one mode, until it leaves; returns 0.
int32_t COMP_run(const COMPMODE& mode);

} // namespace kova
