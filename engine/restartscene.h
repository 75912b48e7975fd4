// A restart given to a human side, for tests: team 0 with its controller
// bound takes a kick-off, throw-in, free kick, corner, goal kick or penalty
// from a spot the test chooses, and the taker can be asked whether he now
// waits for his player.
#pragma once
#include <cstdint>

#include "engine/decide.h"
#include "engine/restart.h"
#include "engine/setpiece.h"
#include "engine/shape.h"
#include "engine/testhost.h"

namespace kova {

enum RESTARTKIND : int32_t { RK_KICKOFF, RK_THROWIN, RK_FREEKICK, RK_CORNER, RK_GOALKICK, RK_PENALTY, RK_KINDS };

inline const char* RESTARTSCENE_name(int32_t kind)
{
    static const char* const NAMES[RK_KINDS] = {"kick-off", "throw-in", "free kick", "corner", "goal kick", "penalty"};
    return NAMES[kind];
}

// Where on the pitch a restart of a kind is given, from two numbers in
// [0, 1000): the side and the place along a line. A free kick is given
// outside the penalty area that team 0 attacks, a penalty inside it.
struct RESTARTSPOT {
    int32_t across = 500, along = 500;
};

// Starts a match (seed), binds team 0's controller (extrabuttons as given,
// nothing pressed) and gives team 0 the restart of the kind at the spot.
inline void RESTARTSCENE_start(int32_t seed, int32_t kind, int32_t extrabuttons, RESTARTSPOT at = {})
{
    TESTHOST::start(seed, 0, 240, true);
    matchclock.steps = 2;
    matchclock.matchseconds = 1;
    REF_decide(EV_INPLAY, 0);
    BALL_setpos(&pitch.centre, 0);
    matchstate.owner = matchstate.lastowner = nullptr;
    matchsetup.bookings = 1; // every foul is given
    MATCH_bindpad(0, 0, 1, 0, extrabuttons);
    TESTHOST::buttons[0] = 0;
    // Team 0's own goal line (-1: the -z end) and the one it attacks.
    const int32_t own = matchteams[0].end == 0 ? -1 : 1;
    const int32_t hl = pitch.halflength, hw = pitch.halfwidth;
    const int32_t side = at.across < 500 ? -1 : 1;
    const auto scale = [](int32_t v, int32_t lo, int32_t hi) { return lo + (hi - lo) * v / 1000; };
    ballstate.lasttoucher = matchteams[1].players[5];
    const auto foul = [](SIMPOINT spot) {
        MATCHPLAYER* c = matchteams[1].players[5];
        MATCHPLAYER* v = matchteams[0].players[5];
        c->mover.pos = v->mover.pos = spot;
        REF_recordfoul(5, c, v, &spot);
        REF_decide(EV_FOUL, 0);
    };
    // Where the ball went dead: every restart but the kick-off finds the
    // players where their shape had them with the ball there, and the
    // referee near it, as play leaves them.
    SIMPOINT dead = pitch.centre;
    switch (kind) {
    case RK_THROWIN:
        dead = {side * hw, 0, scale(at.along, 200 - hl, hl - 200)};
        break;
    case RK_FREEKICK:
        dead = {scale(at.across, 100 - hw, hw - 100), 0, -own * scale(at.along, 100 - hl, pitch.boxline - 100)};
        break;
    case RK_CORNER:
        dead = {side * scale(at.along, 200, hw - 50), 0, -own * hl};
        break;
    case RK_GOALKICK:
        dead = {scale(at.across, -hw + 50, hw - 50), 0, own * hl};
        break;
    case RK_PENALTY:
        dead = {scale(at.across, 64 - pitch.halfboxwidth, pitch.halfboxwidth - 64), 0,
                -own * scale(at.along, pitch.boxline + 64, hl - 64)};
        break;
    default:
        break;
    }
    if (kind != RK_KICKOFF) {
        BALL_setpos(&dead, 0);
        for (int32_t t = 0; t < 2; ++t) {
            TEAM_placeatspots(t, PHASE_INPLAY);
            for (int32_t i = 0; i < matchteams[t].count; ++i)
                if (MATCHPLAYER* p = matchteams[t].players[i]) {
                    const SIMPOINT to = p->mover.target;
                    MOVE_placeat(&p->mover, &to, &dead);
                }
        }
        const SIMPOINT near = {dead.x - (dead.x < 0 ? -200 : 200), 0, dead.z - (dead.z < 0 ? -200 : 200)};
        MOVE_placeat(&referee.mover, &near, &dead);
    }
    switch (kind) {
    case RK_KICKOFF:
        matchclock.periodindex = 1; // no walk-out
        REF_decide(EV_KICKOFF, 0);
        break;
    case RK_THROWIN:
        ballstate.outpos = {dead.x + side * 50, 0, dead.z};
        REF_decide(EV_THROWIN, 0);
        break;
    case RK_FREEKICK:
    case RK_PENALTY:
        foul(dead);
        break;
    case RK_CORNER:
        ballstate.outpos = {dead.x, 0, dead.z - own * 50};
        REF_decide(EV_CORNER, 0);
        break;
    case RK_GOALKICK:
        ballstate.outpos = {dead.x, 0, dead.z + own * 50};
        REF_decide(EV_GOALKICK, 0);
        break;
    default:
        break;
    }
}

} // namespace kova
