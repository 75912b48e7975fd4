// The commentary director: chooses what is said and speaks through the speech
// slots of the hook table. It never changes play: its only draws come from the
// library generator, and it writes nothing that a player state reads.
#pragma once
#include <array>
#include <cstdint>

#include "match/engine/simmath.h"

namespace kova {

struct MATCHPLAYER;

constexpr int32_t COMM_CUES = 464;

// One row per cue number: the phase it may be said in (6 any) and the ticks
// before it may be said again.
struct CUEROW {
    int32_t kind;
    int32_t gap;
};

extern const std::array<CUEROW, COMM_CUES> CUETABLE;

struct CUEGATE {
    uint32_t lastsaid;
    int32_t count;
};

extern CUEGATE cuegates[COMM_CUES];

// commflags bits.
enum : uint8_t {
    CF_SCORECHANGED = 1 << 0,
    CF_DELAYED = 1 << 1,
    CF_KICKED = 1 << 2,
    CF_INJURY = 1 << 3,
    CF_SPECIALGOAL = 1 << 4,
};

struct COMMSTATE {
    int32_t logmute; // while not 0 the player event log takes nothing
    MATCHPLAYER* lastkicker;
    uint8_t lastkickkind;
    int32_t tacklecount;
    int32_t linecount;
    int32_t savecount;
    int32_t passchain;
    int32_t longballs;
    SIMPOINT kicklanding;
    uint32_t looseticks;
    int32_t leftcount[2];
    int32_t lastgap;
    uint32_t lastsay;
    uint32_t lastname;
    uint32_t lastscoreline;
    MATCHPLAYER* lastsubject;
    int32_t delayedcue;
    uint32_t delayedarmed;
    uint32_t delayedticks;
    MATCHPLAYER* delayedsubject;
    uint32_t lastgoal;
    uint8_t commflags;
    // Director state that outlives COMM_reset.
    int32_t firstcue;
    MATCHPLAYER* muteowner;
    int32_t wallstate;
    int32_t wallindex;
    int32_t wallcount;
    MATCHPLAYER* wallplayers[5];
};

extern COMMSTATE commstate;
// 0-1 halves of the first period, 2-3 of the second, 4 extra time; 6 at reset.
extern int32_t commphase;
// Rating points by team and squad index.
extern int32_t commratings[2][16];
// halflength, 3/4, 1/2 and 1/4 of it.
extern int32_t commzones[4];

// Saying primitives. COMM_saycue: 0 said, 1 or 2 blocked, 3 refused by the host.
int32_t COMM_cueblocked(int32_t cue);
int32_t COMM_cuecount(int32_t cue);
int32_t COMM_saycue(int32_t cue, MATCHPLAYER* player);
int32_t COMM_saycuenumber(int32_t cue, int32_t number);
int32_t COMM_saycuescore(int32_t cue, int32_t a, int32_t b);
int32_t COMM_saysituation(int32_t situation);
void COMM_sayname(MATCHPLAYER* player, uint32_t interval);
int32_t COMM_saycueor(int32_t mode, int32_t b, int32_t c, MATCHPLAYER* player);
int32_t COMM_saycuethen(int32_t mode, int32_t b, int32_t c, int32_t d, MATCHPLAYER* player);
int32_t COMM_saycueifquiet(int32_t cue, MATCHPLAYER* player);
int32_t COMM_recentlyspoke();
void COMM_delaycue(int32_t cue, uint32_t delay, MATCHPLAYER* player);
int32_t COMM_speakerteam();

// The director.
void COMM_reset();
void COMM_setphase();
void COMM_tick();
void COMM_addrating(MATCHPLAYER* player, int32_t points);
MATCHPLAYER* COMM_bestplayer();
void COMM_saybestplayer();
void COMM_saydirectorline();
int32_t COMM_comparematchstats(int32_t side);
int32_t COMM_teamattributemean(int32_t side);
int32_t COMM_teamattributemean2(int32_t side);
void COMM_noteinjury();

// Open play.
void COMM_onkick(MATCHPLAYER* kicker, int32_t kind);
void COMM_onreceive(MATCHPLAYER* receiver);
void COMM_ontackle(MATCHPLAYER* tackler, MATCHPLAYER* carrier);
void COMM_ontacklewon(MATCHPLAYER* tackler);
void COMM_onfoul(MATCHPLAYER* culprit);
void COMM_onsave(MATCHPLAYER* keeper, int32_t savestate);
void COMM_ongoal(MATCHPLAYER* keeper, MATCHPLAYER* scorer);
void COMM_onshotwide(MATCHPLAYER* shooter, int32_t variant);
void COMM_onshotfinish();

// Restarts, periods and results.
void COMM_onfoulrestart();
void COMM_onfoulrestartextra();
void COMM_onoffside(MATCHPLAYER* offender);
void COMM_onthrowin(MATCHPLAYER* thrower);
void COMM_onfreekick(MATCHPLAYER* taker);
void COMM_onsetpiecekick(MATCHPLAYER* kicker);
void COMM_oncornerkick(MATCHPLAYER* kicker);
void COMM_onpenaltyrunup(MATCHPLAYER* taker);
void COMM_onshootout(MATCHPLAYER* taker);
void COMM_onplayerleaves(MATCHPLAYER* player);
void COMM_ontimeup();
void COMM_onkickoff();
void COMM_sayintro(int32_t timeofday, int32_t shortform);
void COMM_onperiodend();
void COMM_sayresult();

} // namespace kova
