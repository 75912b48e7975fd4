// Line-ups and substitutions: which squad member plays in which player
// record and which formation slot each record plays, substitutions waiting
// for play to allow them, sendings-off, and each player's partners for the
// team shape.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

struct LINEUP {
    int32_t current[11]; // squad index 0-15 in each player record
    int32_t pending[11]; // the squad index wanted there
    int32_t keeperpending, fieldpending; // substitutions waiting
    int32_t keeperleft, fieldleft; // substitutions still allowed
};

extern LINEUP lineups[2];

constexpr int32_t LINEUP_NONE = 255;

void LINEUP_init(int32_t team);
void LINEUP_auto(int32_t team);
void LINEUP_reform(int32_t team, int32_t mode);
void LINEUP_setslot(int32_t team, int32_t player, int32_t squadindex);
void LINEUP_setall(int32_t team, const int32_t squadindices[11]);
void LINEUP_getcurrent(int32_t team, int32_t out[11]);
void LINEUP_getpending(int32_t team, int32_t out[11]);
// The squad index playing in (or wanted for) a player record 0-10 of a team.
int32_t LINEUP_currentof(int32_t team, int32_t player);
int32_t LINEUP_pendingof(int32_t team, int32_t player);
int32_t LINEUP_request(int32_t team, int32_t player, int32_t squadindex);
int32_t LINEUP_dosubstitution(int32_t team);
int32_t LINEUP_haspending(int32_t team, int32_t player);
// The record of the n-th waiting substitution over both teams (team 0's
// first), its team in *team; 255 when there is none.
int32_t LINEUP_pendingslot(int32_t n, int32_t* team);
int32_t LINEUP_choosesubstitute(int32_t team, int32_t player);
void LINEUP_sendoff(int32_t team, int32_t player);
void LINEUP_partners(int32_t team);
// A record's speeds from his attributes: top speed, acceleration, sprint bonus.
void LINEUP_setspeeds(MATCHPLAYER* player);

} // namespace kova
