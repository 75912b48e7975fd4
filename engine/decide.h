// Computer player decisions: passing, shooting, dribbling, support runs and
// the lane tests the team shape asks about.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;
struct SEARCHLIST;
struct MATCHTEAM;

// A ground vector with its heading.
struct AIVECTOR {
    int32_t length;
    int32_t dx;
    int32_t dz;
    int32_t heading;
};

// One team-mate scored as a receiver.
struct AIPASS {
    int32_t zone; // 0 forward, 1 neutral, 2 back
    SIMPOINT aim;
    int32_t height; // 0 along the ground
    int32_t safety; // 0-100
    int32_t direction;
    int32_t forward;
    int32_t receiver;
    int32_t score; // -1: not a candidate
};

// One point of the goal mouth scored as a shot target.
struct AISHOT {
    SIMPOINT aim;
    int32_t height;
    int32_t blocking;
    int32_t direction;
    int32_t distance;
    int32_t angle;
    int32_t score;
};

// +1 at each dribble decision, -1 at each run into open space; reset by MATCH_init.
extern int32_t AI_dribblecount;
// The decisions' state as the program starts.
void AI_reset();

// The angle (0-256) a reach r covers at distance d.
int32_t asinratio(int32_t r, int32_t d);

void AI_decideonball(MATCHPLAYER* player);
void AI_distribute(MATCHPLAYER* player, int32_t animset);
void AI_decideheader(MATCHPLAYER* player);
int32_t AI_evaluatepasses(MATCHPLAYER* passer, AIPASS records[11], int32_t best[3]);
int32_t AI_evaluateshot(MATCHPLAYER* shooter, AISHOT records[5]);
// The support run of a player between two opponents (either may be null).
// opponents, when given, is the search list of the player's opponents as
// they stand (the team's support update takes it once for all its players).
void AI_supportposition(MATCHPLAYER* player, MATCHPLAYER* mate1, MATCHPLAYER* mate2, int32_t distance, SIMPOINT* out,
                        const SEARCHLIST* opponents = nullptr);
// The team's support update sets each player's supportpos through these.
// AI_supportlist gives the update's list of opponents (0 or 1, one for each
// team), to be filled before the plans: the positions still waiting on it
// for players outside the team's first 'count' are worked out first. A plan
// is AI_supportposition with that list: worked out at once between two
// mates (it draws on the generator and reads the ball), otherwise kept with
// the places it is worked out from and worked out when first read
// (list -1: at once, without a list).
SEARCHLIST* AI_supportlist(int32_t list, const MATCHTEAM* team);
void AI_plansupport(MATCHPLAYER* player, MATCHPLAYER* mate1, MATCHPLAYER* mate2, int32_t distance, int32_t list);
void AI_supportat(MATCHPLAYER* player, const SIMPOINT& at);
// A player's support position, worked out first if it waits.
const SIMPOINT& AI_supportpos(MATCHPLAYER* player);
// Works out every waiting position: before the ends change.
void AI_settlesupport();
// Forgets the waiting positions: the players are cleared.
void AI_dropsupport();
int32_t AI_isgoalpathclear(MATCHPLAYER* player);
int32_t AI_wingclear(MATCHPLAYER* player, SIMVECTOR* out);
void AI_dribble(MATCHPLAYER* player, int32_t distance, int32_t heading, int32_t mode, AIVECTOR* out);

// The scoring helpers.
int32_t AI_zonekind(const MATCHPLAYER* passer, int32_t h, int32_t l);
int32_t AI_evaluatetarget(MATCHPLAYER* passer, MATCHPLAYER* mate, const SIMPOINT* point, int32_t nearf, int32_t farf,
                          int32_t forward, AIPASS* record, AIVECTOR* vector);
int32_t AI_passsafety(MATCHPLAYER* passer, MATCHPLAYER* mate, const SIMPOINT* point, const AIVECTOR* vector,
                      int32_t* height);
int32_t AI_directionfactor(const MATCHPLAYER* player, int32_t heading, int32_t nearf, int32_t farf);
int32_t AI_forwardvalue(const MATCHPLAYER* passer, const MATCHPLAYER* mate, int32_t length);
int32_t AI_receivervalue(const MATCHPLAYER* passer, const MATCHPLAYER* mate, int32_t zone);
int32_t AI_racevalue(const MATCHPLAYER* passer, const MATCHPLAYER* opponent, int32_t t);
int32_t AI_reachtime(const MATCHPLAYER* player, const SIMPOINT* point);
int32_t AI_shotblocked(MATCHPLAYER* shooter, const AIVECTOR* vector, int32_t* height);
int32_t AI_bandvalue(int32_t a, int32_t lo, int32_t hi);
int32_t AI_interceptrisk(const MATCHPLAYER* player, const MATCHPLAYER* opponent, int32_t heading);
int32_t AI_distancevalue(const MATCHPLAYER* shooter, int32_t length);
int32_t AI_anglevalue(const MATCHPLAYER* shooter);
void AI_sidestep(const MATCHPLAYER* player, const MATCHPLAYER* other, int32_t distance, SIMPOINT* out);

} // namespace kova
