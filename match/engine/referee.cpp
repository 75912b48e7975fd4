#include "match/engine/referee.h"

#include "match/engine/match.h"
#include "services/matchsetup.h"

namespace kova {

REFEREE referee;

namespace {

// The referee's record is cleared with its figure kept linked; the motion
// states it held go back to the pool.
void clearreferee()
{
    MOTION_freelist(&referee.anim.motions);
    referee = REFEREE{};
    referee.anim.mover = &referee.mover;
    referee.mover.anim = &referee.anim;
    referee.mover.accel = 0x18000;
}

} // namespace

// Only the referee's figure is built yet: the clock stands, no decision is
// taken and the restart machine has no states.
void REF_init()
{
    clearreferee();
    MOVER& m = referee.mover;
    m.pos = m.target = m.lasttarget = m.animpos = {10000, 0, 0};
    ANIM_play(&referee.anim, 0, 0);
}

void REF_initperiod(int32_t)
{
    SIMPOINT at = referee.mover.target;
    clearreferee();
    MOVER& m = referee.mover;
    m.basespeed = m.maxspeed = 6 << 16;
    m.pos = m.target = m.lasttarget = m.animpos = at;
    ANIM_play(&referee.anim, 34, 0);
}

void REF_update()
{
    MOVER& m = referee.mover;
    if (matchsetup.ruleflags & RULE_ALWAYS) {
        // The referee walks: he is no player.
        matchstate.current = nullptr;
        ANIM_tick(&referee.anim, &m);
        MOVE_update(nullptr, &m, referee.anim.ctrlflags & AC_MAYTURN, 0);
    } else {
        m.pos = m.target;
        m.totarget = {};
    }
}

} // namespace kova
