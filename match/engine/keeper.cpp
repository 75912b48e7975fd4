#include "match/engine/keeper.h"

#include "match/engine/anim.h"
#include "match/engine/match.h"
#include "match/engine/move.h"
#include "match/engine/player.h"

namespace kova {

KEEPER keeper;

void KEEPER_reset()
{
    bool indoor = pitch.venue == VENUE_INDOOR;
    keeper.reach = indoor ? 144 : 256;
    keeper.farpost = indoor ? 48 : 384;
}

// The goalkeeper's judgement is not built yet: the alert level stays.
void KEEPER_alertlevel() { }

void KEEPER_update(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    m.maxspeed = m.basespeed;
    matchstate.current = p;
    if (p->handler)
        p->handler(p);
    PLAYER_clamptoarena(&m.target);
    ANIM_tick(&p->anim, &m);
    p->nearest = MOVE_update(p, &m, p->anim.ctrlflags & AC_MAYTURN, 0);
}

void KEEPER_choosedefaultstate(MATCHPLAYER* p)
{
    if (p->state == 17)
        return;
    if (matchstate.owner == p) {
        if (p->team)
            p->team->active = p;
        return;
    }
    if (p->state != 24)
        PLAYER_setstate(p, 24, 0, 0);
}

// The human goalkeeper's button tables are not built yet: his buttons do nothing.
void KEEPER_readinput(MATCHPLAYER*) { }

// Stand-in until the goalkeeper states are built: the keeper keeps his
// controller and has no get-up to finish.
void KEEPER_handback(MATCHPLAYER*) { }
int32_t KEEPER_getupanim(MATCHPLAYER*) { return 0; }

} // namespace kova
