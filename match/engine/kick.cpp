/*
 * Holds the one shared kick request and the table of goal aim points.
 */
#include "match/engine/kick.h"

#include "match/engine/match.h"

namespace kova {

KICKREQUEST kickrequest;
int32_t PLAYER_aimzones[9][2];

// Leaves anim and direction as they were.
void PLAYER_clearkick()
{
    kickrequest.kicker = nullptr;
    kickrequest.receiver = nullptr;
    for (int32_t& w : kickrequest.vector)
        w = 0;
    kickrequest.lift = 0;
    kickrequest.animarg = 0;
    kickrequest.power = 0;
    kickrequest.kind = 2;
    // Marks that no request waits.
    kickrequest.done = 1;
    kickrequest.turn = 0;
}

void PLAYER_buildaimzones()
{
    const int32_t heights[3] = {pitch.barheight - 32, pitch.barheight / 2, 32};
    const int32_t side = pitch.goalwidth / 2 - 32;
    // With goalwidth 400 and barheight 160, side is 168 and the heights are 128, 80 and 32: entry
    // 0 is (-168, 128), entry 8 is (168, 32).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            PLAYER_aimzones[row * 3 + col][0] = (col - 1) * side;
            PLAYER_aimzones[row * 3 + col][1] = heights[row];
        }
}

// The launch is not built yet: the request stays pending.
void PLAYER_executekick() { }

} // namespace kova
