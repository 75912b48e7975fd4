// The match records and the match step. One match is a deterministic
// fixed-step process over these global records; the host prepares them with
// MATCH_init, starts each period with MATCH_startperiod and steps them with
// MATCH_tick. The presentation reads the records directly; the engine reaches
// the host only through the hook table (hooks.h).
//
// Time is counted in engine ticks, 60 to the second.
#pragma once
#include <cstdint>

#include "engine/anim.h"
#include "engine/move.h"
#include "engine/simmath.h"

namespace kova {

struct MATCHTEAM;
struct PADSLOT;
struct MATCHPLAYER;

// MATCHSTATE flag bits.
namespace MS {
enum : int32_t {
    restartsetup = 1 << 0,
    keepaway = 1 << 1,
    keeperball = 1 << 2,
    substitution = 1 << 3,
    controlschanged = 1 << 4,
    foul = 1 << 5,
    walkin = 1 << 6,
    setpiece = 1 << 7,
    ballout = 1 << 8,
    fastmove = 1 << 11,
};
} // namespace MS

// Play phases.
enum : int32_t {
    PHASE_RESET = 0,
    PHASE_PENALTY = 4,
    PHASE_SHOOTOUT = 6,
    PHASE_INPLAY = 9,
    // A period's whistle with more to play (the half time, the break of
    // the extra time); 15 to 17 end the match.
    PHASE_PERIODOVER = 14,
};

struct MATCHSTATE {
    int32_t phase;
    int32_t restart;
    int32_t endcode;
    int32_t prevphase;
    int32_t parity;
    int32_t restartend;
    int32_t restartteam;
    int32_t possteam;
    int32_t possticks;
    int32_t stillticks;
    int32_t resultkind;
    int32_t resultside;
    int32_t flags;
    int32_t spare116;
    MATCHPLAYER* owner;
    MATCHPLAYER* lastowner;
    MATCHPLAYER* prevowner;
    MATCHPLAYER* looseowner;
    MATCHPLAYER* owngoal;
    MATCHPLAYER* scorer;
    MATCHPLAYER* kicker;
    int32_t spare1;
    MATCHPLAYER* featured;
    int32_t spare2;
    MATCHPLAYER* current;
    MATCHPLAYER* nextkicker;
    const SIMPOINT* focus;
    int32_t spstage;
    int32_t aimmode;
    int32_t spresult;
    SIMPOINT aim;
    PADSLOT* aimpad;
    MATCHPLAYER* sptaker;
    MATCHPLAYER* spreceiver;
    SIMPOINT effectpos;
    int32_t crowdlevel;
    int32_t crowdtarget;
    int32_t crowdramp;
    int32_t crowdtimer;
    int32_t crowdgap;
    int32_t kickoffteam;
    int32_t lastrandom;
    int32_t touchsoundtick;
    int32_t sparmed;
};

// clockflags bits.
enum : int32_t {
    CLOCK_DEAD = 1 << 0,
    CLOCK_HELD = 1 << 1,
    CLOCK_ADDEDTIME = 1 << 2,
    CLOCK_ENDED = 1 << 3,
    CLOCK_DECIDED = 1 << 4,
    CLOCK_PERIODOVER = 1 << 5,
};

// Period kinds.
enum : int32_t {
    PERIOD_FIRSTHALF = 0,
    PERIOD_SECONDHALF = 1,
    PERIOD_EXTRATIME = 2,
    PERIOD_SHOOTOUT = 3,
};

struct MATCHCLOCK {
    int32_t periodlength; // clock seconds
    int32_t matchseconds;
    int32_t periodseconds;
    int32_t addedseconds;
    int32_t secondticks;
    uint32_t ticks; // engine ticks since MATCH_init
    int32_t steps; // whole engine ticks of this MATCH_tick
    int32_t fraction;
    int32_t stoppedticks;
    int32_t deadticks;
    int32_t countdown;
    int32_t ownerticks;
    int32_t runticks;
    int32_t periodticks;
    int32_t fatiguelimit;
    int32_t fatiguecount;
    int32_t periodkind;
    int32_t periodindex;
    int32_t clockflags;
};

// Venues.
enum : int32_t {
    VENUE_INDOOR = 3,
    VENUE_CUSTOM = 4,
};

struct PITCH {
    const void* hostdata[6]; // the five formation tables, then the motion data
    int32_t width, length;
    int32_t boxwidth, boxdepth;
    int32_t spotdistance;
    int32_t areawidth, areadepth;
    int32_t barheight;
    int32_t goalwidth;
    int32_t netroof, netdepth;
    int32_t postwidth, barwidth;
    int32_t circleradius;
    int32_t boardheight;
    int32_t standlength, standwidth;
    int32_t halfwidth, halflength;
    int32_t halfboxwidth;
    int32_t boxline;
    int32_t halfareawidth;
    int32_t halfgoalwidth;
    int32_t halfstandwidth, halfstandlength;
    int32_t arealine;
    SIMPOINT centre;
    SIMPOINT spot[2]; // -z end, +z end
    SIMPOINT benchpoints[4];
    int32_t goalline[2];
    int32_t thirdline[2];
    int32_t invhalflength;
    int32_t fifthwidth, fifthlength;
    int32_t quarterwidth, quarterlength;
    int32_t thirdwidth, thirdlength;
    int32_t halfboxdepth;
    int32_t venue;
};

// MATCHPLAYER flag bits.
namespace PF {
enum : int32_t {
    down = 1 << 0,
    holdsball = 1 << 1,
    inwall = 1 << 2,
    placed = 1 << 4,
    state4or32 = 1 << 5,
    offpitch = 1 << 6,
    restartsetup = 1 << 7,
    deferred = 1 << 8,
    readsinput = 1 << 9,
    stateflag2 = 1 << 10,
    outofposition = 1 << 11,
    scattered = 1 << 13,
    strikeonspot = 1 << 14,
    onrun = 1 << 15,
};
} // namespace PF

using PLAYERHANDLER = void (*)(MATCHPLAYER* player);
using SPOTFUNCTION = void (*)(MATCHPLAYER* player, SIMPOINT* out);

struct MATCHPLAYER {
    int32_t index; // 0-10 within the team
    int32_t slot; // formation slot 0-16
    int32_t homeslot;
    int32_t attackrole;
    int32_t line;
    MATCHTEAM* team;
    uint8_t* dbplayer; // the squad member's player record
    uint8_t* attrs; // his record in the match statistics
    PLAYERHANDLER handler;
    SPOTFUNCTION spotfn;
    PADSLOT* pad;
    int32_t state;
    int32_t prevstate;
    int32_t statearg;
    int32_t stateticks;
    int32_t waitticks;
    ANIMCTRL anim;
    MOVER mover;
    int32_t words1[2];
    SIMPOINT supportpos;
    int32_t statewords[2];
    int32_t flags;
    SIMPOINT scatter;
    int32_t fatigue;
    int32_t word2;
    int32_t offsidemargin;
    MATCHPLAYER* nearest;
    MATCHPLAYER* marking;
    MATCHPLAYER* markedby;
    int32_t marktimer;
    int32_t words3[3];
};

// MATCHTEAM tactflags bits.
enum : int32_t {
    TF_ATTACK = 1 << 0,
    TF_CEREMONY = 1 << 3,
    TF_OFFSIDEMARK = 1 << 6,
    TF_LONGBALLBACK = 1 << 7,
    TF_PUSHFORWARD = 1 << 8,
};

struct MATCHTEAM {
    int32_t index;
    int32_t end; // 0: own goal at -z, attacks +z; 1: the reverse
    MATCHTEAM* other;
    MATCHPLAYER* players[11];
    // Key players (numbered 11 to 26 after the eleven players).
    MATCHPLAYER* active; // 11
    MATCHPLAYER* key12; // 12
    MATCHPLAYER* breakaway; // 13
    MATCHPLAYER* caller; // 14
    MATCHPLAYER* lastdefender; // 15
    MATCHPLAYER* foremost; // 16
    MATCHPLAYER* nearestlanding; // 17
    MATCHPLAYER* nearestlandingany; // 18
    MATCHPLAYER* receiver; // 19
    MATCHPLAYER* chaser; // 20
    MATCHPLAYER* firsttimer; // 21
    MATCHPLAYER* leader; // 22
    MATCHPLAYER* key23; // 23
    MATCHPLAYER* passreceiver; // 24
    int32_t routinestep; // 25
    int32_t command; // 26
    int32_t words1[20];
    int32_t mood;
    int32_t formation;
    int32_t word2;
    int32_t mates[11][11];
    int32_t crossdistance[11][11];
    // The heading from each own player to each opponent, worked out when
    // first read after its row is refreshed (TEAM_crossangle): until then
    // CROSSANGLE_PENDING, or CROSSANGLE_PENDINGBACK for the heading back
    // along the other team's row.
    int32_t crossangle[11][11];
    int32_t partners[17][4];
    SIMPOINT supportpoints[4];
    int32_t slottimer;
    int32_t startcount;
    int32_t count; // players on the pitch: the first 'count' of players
    int32_t humans;
    int32_t inbox;
    int32_t word3;
    int32_t defenders;
    int32_t midfielders;
    int32_t goalside;
    int32_t upfield;
    int32_t matescursor; // next row of the mates table
    int32_t crosscursor; // next row of the cross tables (team 0's)
    int32_t word4;
    int32_t tactflags;
    // The vectors the pending headings are worked out from, from team 0's
    // player to team 1's: held in team 0's record alone (a pending heading
    // of team 1's, back along the vector, reads the pair's entry there).
    int32_t crossdx[11][11];
    int32_t crossdz[11][11];
};

// Out of the -512..512 of a heading.
constexpr int32_t CROSSANGLE_PENDING = INT32_MIN;
constexpr int32_t CROSSANGLE_PENDINGBACK = INT32_MIN + 1;

// A period of the host's period table.
struct MATCHPERIOD {
    int32_t kind;
    int32_t length; // clock seconds
    int32_t side; // team 0's end
    int32_t argument;
};

extern MATCHSTATE matchstate;
extern MATCHCLOCK matchclock;
extern PITCH pitch;
extern MATCHPLAYER matchplayers[22];
extern MATCHTEAM matchteams[2];

// Host calls.
void MATCH_setobjects(const void* kickoff, const void* play, const void* penalty, const void* freekick,
                      const void* setpiece, const void* motion);
void MATCH_setpitchpoints(const SIMPOINT* a, const SIMPOINT* b, const SIMPOINT* c, const SIMPOINT* d);
void MATCH_setpitch(int32_t venue);
void MATCH_sethostword6(int32_t margin);
void MATCH_sethalflength(int32_t length);
void MATCH_setfastmove();
void MATCH_bindpad(int32_t slot, int32_t side, int32_t padclass, int32_t ignored, int32_t extrabuttons);
void MATCH_init(int32_t seed);
void MATCH_startperiod(int32_t index, const MATCHPERIOD* period);
void MATCH_tick(int32_t elapsed);

// Inside the engine.
// Forgets the custom bench points, as the program starts.
void MATCH_resetstate();
// Every record of a match's play cleared: the one place a match's state is
// cleared, at the start of each match (MATCH_init) and by the resets. The
// venue, the objects and the sides' choices (pitch, animation sets,
// line-ups, tactics) are set before MATCH_init and are not touched.
void MATCH_clearplay();
void MATCH_resetplay();
void MATCH_setphase(int32_t phase, int32_t team);
void MATCH_goalkickpoint(const SIMPOINT* point, SIMPOINT* out);
void MATCH_cornerpoint(const SIMPOINT* point, SIMPOINT* out);
int32_t MATCH_inpenaltybox(const SIMPOINT* point);
void MATCH_updatecrowdlevel();

} // namespace kova
