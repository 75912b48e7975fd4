/*
 * Ties two squads of eleven to one block of player records and prepares each side for the match
 * and for a reset. TEAM_initsquads has to come first, because TEAM_setup and TEAM_reset follow the
 * player pointers it stores. TEAM_setup then links each player back to his team, which
 * TEAM_haslowassistpad relies on.
 */
#include "match/engine/team.h"

#include <cstring>

#include "match/engine/form.h"
#include "match/engine/lineup.h"
#include "match/engine/match.h"
#include "match/engine/pad.h"
#include "match/engine/player.h"
#include "services/matchsetup.h"

namespace kova {

void TEAM_initsquads()
{
    // The wipe also drops each player's link to his team, so TEAM_setup has to follow before that
    // link is used.
    std::memset(matchplayers, 0, sizeof matchplayers);
    for (int i = 0; i < 11; ++i) {
        matchteams[0].players[i] = &matchplayers[i];
        matchteams[1].players[i] = &matchplayers[11 + i];
    }
}

void TEAM_setup(int32_t t, int32_t count)
{
    MATCHTEAM& team = matchteams[t];
    team.index = t;
    team.defenders = 0;
    team.midfielders = 0;
    // t has to be 0 or 1: the xor turns 0 into 1 and 1 into 0, so each side points at its
    // opponent.
    team.other = &matchteams[t ^ 1];
    team.startcount = count;
    team.count = count;
    for (int i = 0; i < 11; ++i) {
        MATCHPLAYER* p = team.players[i];
        p->team = &team;
        p->index = i;
        p->anim.mover = &p->mover;
        p->mover.anim = &p->anim;
        PLAYER_place(p, nullptr, 8);
    }
    const MATCHSIDE& side = matchsetup.side[t];
    team.formation = side.formation;
    FORM_choosetactic(&team);
    if (side.mood != team.mood) {
        team.mood = side.mood;
        LINEUP_partners(t);
    }
    TEAM_loadattributes(t);
    LINEUP_init(t);
}

void TEAM_reset(int32_t t, int32_t end, int32_t spotkind)
{
    MATCHTEAM& team = matchteams[t];
    team.key12 = team.breakaway = team.caller = team.lastdefender = team.foremost = nullptr;
    team.firsttimer = team.passreceiver = nullptr;
    team.routinestep = 0;
    team.command = 0;
    team.inbox = team.defenders = team.midfielders = team.upfield = 0;
    // These three start at player 0 instead of null, so they name a squad member from the first
    // step on.
    team.active = team.nearestlandingany = team.receiver = team.players[0];
    team.end = end;
    // Of the tactic flags only bits 6 and 7 outlive a reset: 0xC5 becomes 0xC0.
    team.tactflags &= 0xC0;
    TEAM_updatemood(t);
    for (int i = 0; i < 11; ++i)
        PLAYER_place(team.players[i], nullptr, spotkind);
}

// The team behaviour is not built yet: moods hold, nobody moves of his own
// accord and attributes stay as the line-up left them.
void TEAM_updatemood(int32_t) { }
void TEAM_update(int32_t) { }
void TEAM_loadattributes(int32_t) { }

int32_t TEAM_haslowassistpad(const MATCHPLAYER* player)
{
    const MATCHTEAM* team = player ? player->team : nullptr;
    if (!team || !team->humans)
        return 0;
    for (const MATCHPLAYER* p : team->players)
        if (p && p->pad && p->pad->padclass != 0)
            return 1;
    return 0;
}

} // namespace kova
