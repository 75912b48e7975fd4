// Line-ups and substitutions: which squad member plays in which player record.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

struct LINEUP {
    int32_t current[11]; // squad index 0-15 in each player record
    int32_t pending[11];
    int32_t unused[16];
    int32_t keeperpending, fieldpending;
    int32_t keeperleft, fieldleft;
};

extern LINEUP lineups[2];

void LINEUP_init(int32_t team);
void LINEUP_partners(int32_t team);
// The squad index playing in a player record (0-10) of a team.
int32_t LINEUP_currentof(int32_t team, int32_t player);

} // namespace kova
