/*
 * Puts a player at a spot with his velocity, state and sprint request cleared, and limits points
 * to the pitch rectangle centred on the origin.
 */
#include "match/engine/player.h"

#include "match/engine/ball.h"
#include "match/engine/form.h"
#include "match/engine/match.h"

namespace kova {

void PLAYER_place(MATCHPLAYER* p, const SIMPOINT* point, int32_t spotkind)
{
    SIMPOINT spot;
    if (!point) {
        p->spotfn = FORM_handler(spotkind);
        // The spot starts as his current position, so the handler is given that to work from.
        spot = p->mover.pos;
        p->spotfn(p, &spot);
        point = &spot;
    }
    MOVER& m = p->mover;
    SIMPOINT at = *point;
    m.pos = at;
    m.target = at;
    m.animpos = at;
    SIMVECTOR v;
    SIMMATH_distance(&at, &ballstate.pos, &v);
    m.toball.length = v.length;
    m.toball.dx = v.dx;
    m.toball.dz = v.dz;
    m.velocity = {};
    m.lastballdist = v.length;
    p->statearg = 0;
    p->stateticks = 0;
    p->waitticks = 0;
    m.sprintticks = 0;
    m.sprintrequest = 0;
    p->state = 0;
    // Clears bits 0 to 3 and 5 to 7; bit 4 and the bits above 7 survive the placing.
    p->flags &= ~0xEF;
    p->statewords[0] = p->statewords[1] = 0;
}

void PLAYER_clamptopitch(SIMPOINT* point)
{
    if (point->x > pitch.halfwidth)
        point->x = pitch.halfwidth;
    if (point->x < -pitch.halfwidth)
        point->x = -pitch.halfwidth;
    if (point->z > pitch.halflength)
        point->z = pitch.halflength;
    if (point->z < -pitch.halflength)
        point->z = -pitch.halflength;
}

} // namespace kova
