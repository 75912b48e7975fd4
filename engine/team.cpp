/*
 * Builds the two teams' player records and carries one team through an update. TEAM_initsquads
 * zeroes and links the shared players, TEAM_setup then fills in a team, and TEAM_reset readies it
 * for an end of the pitch. TEAM_update reads the pads first, picks the key players, counts the
 * timers down, settles between attack and marking, and last updates the players one by one. Both
 * teams live in global match records, so these functions pass results on through fields and not
 * through return values.
 */
#include "engine/team.h"

#include <cstring>

#include "engine/ball.h"
#include "engine/control.h"
#include "engine/decide.h"
#include "engine/form.h"
#include "engine/keeper.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/shape.h"
#include "engine/stats.h"
#include "services/matchsetup.h"

namespace kova {

void TEAM_initsquads()
{
    // This also wipes each player's team, index and animation links, so TEAM_setup has to run for
    // both teams afterwards.
    std::memset(matchplayers, 0, sizeof matchplayers);
    AI_dropsupport();
    for (int i = 0; i < 11; ++i) {
        // One array holds both squads: entries 0-10 are team 0 and 11-21 are team 1.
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
    team.other = &matchteams[t ^ 1];
    team.startcount = count;
    team.count = count;
    for (int i = 0; i < 11; ++i) {
        MATCHPLAYER* p = team.players[i];
        p->team = &team;
        p->index = i;
        // Mover and animation point at each other, and both links are in place before the player
        // is placed and given a state.
        p->anim.mover = &p->mover;
        p->mover.anim = &p->anim;
        PLAYER_place(p, nullptr, 8);
        PLAYER_setstate(p, PS::position, 0, 0);
    }
    const MATCHSIDE& side = matchsetup.side[t];
    team.formation = side.formation;
    FORM_choosetactic(&team);
    // The partners depend on the mood, so they are worked out here only when the match setup
    // changes it.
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
    team.crosscursor = team.matescursor = 0;
    // The receiver starts as the first player and not as null, so findkeyplayers moves on from him
    // only to a candidate more than 128 away.
    team.active = team.nearestlandingany = team.receiver = team.players[0];
    team.end = end;
    // Bits 6 and 7 outlive the reset; all other tactic flags are cleared.
    team.tactflags &= 0xC0;
    TEAM_updatemood(t);
    for (int i = 0; i < 11; ++i)
        PLAYER_place(team.players[i], nullptr, spotkind);
}

namespace {

// Attribute bytes 4-14 from these database attributes.
constexpr int32_t ATTRIBUTEMAP[11] = {13, 2, 15, 3, 14, 9, 7, 5, 4, 0, 1};

bool validteam(int32_t t) { return t == 0 || t == 1; }

// Clamps the count to 0-11, so that loops over the players stay inside the array: -3 gives 0 and
// 14 gives 11.
int32_t teamcount(const MATCHTEAM& team) { return team.count < 0 ? 0 : team.count > 11 ? 11 : team.count; }

// Gives 0 for a team far behind up to 4 for one far ahead. One goal down is 1, or 0 when late;
// three down is 0 at any time.
int32_t moodfor(int32_t t)
{
    const int32_t d = matchstats.score[t] - matchstats.score[t ^ 1];
    // The unsigned cast makes a clock past the period's length count as not late: 240 - 260 wraps
    // to a huge number, while 240 - 100 = 140 is under the limit.
    const bool late = matchclock.periodkind == PERIOD_SECONDHALF &&
        uint32_t(matchclock.periodlength - matchclock.periodseconds) < 18000u;
    if (d < 0)
        return d < -2 || late ? 0 : 1;
    if (d == 0)
        return 2;
    return d > 2 || late ? 4 : 3;
}

// Receiver and chaser are held from one update to the next, so that small changes in distance
// don't make the roles flicker between two players.
void findkeyplayers(MATCHTEAM& team)
{
    const BALLSTATE& b = ballstate;
    SIMPOINT own = {0, 0, pitch.goalline[team.end & 1]};
    SIMPOINT far = {0, 0, pitch.goalline[(team.end & 1) ^ 1]};
    KEYPLAYERS key;
    TEAM_findkeyplayers(&team, &own, &far, &b.landing, &key);
    team.lastdefender = key.lastdefender;
    team.foremost = key.foremost;
    team.nearestlanding = key.nearestlanding;
    // The kicker is taken for the landing point only when the search finds nobody else.
    MATCHPLAYER* any = key.landingnotkicker ? key.landingnotkicker : key.landingany;
    team.nearestlandingany = any;
    MATCHPLAYER* q = key.landingfield;
    if (!q)
        q = any;
    // An empty place is filled at once. Otherwise the candidate must be more than 128 from the
    // present receiver, read from that receiver's row of the table.
    if (!team.receiver)
        team.receiver = q;
    else if (q && q != team.receiver && team.mates[team.receiver->index][q->index] > 128)
        team.receiver = q;
    MATCHPLAYER* k = key.chaser;
    if (!k)
        k = team.nearestlanding;
    // Speeds are 16.16 fixed point, so the chaser changes only with a loose ball or an owner
    // moving faster than 2.0.
    const MATCHPLAYER* owner = matchstate.owner;
    if (!team.chaser)
        team.chaser = k;
    else if (k && k != team.chaser && (!owner || owner->mover.velocity.length > (2 << 16)))
        team.chaser = k;
    // Runs last because it uses the chaser and receiver just settled: our own owner is active
    // himself, against an opposing owner the chaser is, and with a loose ball the receiver.
    if (owner && owner->team == &team)
        team.active = matchstate.owner;
    else if (owner)
        team.active = team.chaser ? team.chaser : team.receiver;
    else
        team.active = team.receiver;
}

} // namespace

void TEAM_setformation(int32_t t, int32_t formation)
{
    if (!validteam(t))
        return;
    matchteams[t].formation = formation;
    FORM_choosetactic(&matchteams[t]);
    LINEUP_reform(t, 0);
}

// An unchanged mood returns early, which saves working out the partners again.
void TEAM_setmood(int32_t t, int32_t mood)
{
    if (!validteam(t) || matchteams[t].mood == mood)
        return;
    matchteams[t].mood = mood;
    LINEUP_partners(t);
}

// Teams with a human keep the mood they have; only the others follow the score.
void TEAM_updatemood(int32_t t)
{
    if (!validteam(t) || matchteams[t].humans)
        return;
    TEAM_setmood(t, moodfor(t));
}

void TEAM_update(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t count = teamcount(team);
    if (count == 0)
        return;
    const int32_t n = matchclock.steps;
    // With 2 steps an update, a timer of 120 lasts 60 updates; the last one also drops the player.
    if (team.firsttimer) {
        team.slottimer -= n;
        if (team.slottimer <= 0) {
            team.slottimer = 0;
            team.firsttimer = nullptr;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        MATCHPLAYER* p = team.players[i];
        if (p->pad && (p->flags & PF::readsinput)) {
            if (p->slot == 0)
                KEEPER_readinput(p);
            else
                PLAYER_readinput(p);
        }
    }
    findkeyplayers(team);
    for (int32_t i = 0; i < count; ++i) {
        MATCHPLAYER* p = team.players[i];
        MOVER& m = p->mover;
        p->stateticks += n;
        // Most players wait for nothing and ask for no sprint: nothing to count down.
        if (p->waitticks != 0)
            p->waitticks = p->waitticks > n ? p->waitticks - n : 0;
        if (m.sprintrequest != 0)
            m.sprintrequest = m.sprintrequest > n ? m.sprintrequest - n : 0;
        // Tested after the countdown, so a player whose wait ends in this update chooses his state
        // at once.
        if ((p->flags & PF::readsinput) && p->waitticks == 0) {
            if (p->slot == 0)
                KEEPER_choosedefaultstate(p);
            else
                PLAYER_choosedefaultstate(p);
        }
    }
    const int32_t tactic = TEAM_choosetactics(t);
    // Marking is dropped when the team switches between attack and defence, and on every update
    // while the ball is out of play.
    if (tactic != (team.tactflags & TF_ATTACK) || matchstate.phase != PHASE_INPLAY) {
        TEAM_clearmarking(t);
        team.tactflags = (team.tactflags & ~TF_ATTACK) | tactic;
    }
    if (team.tactflags & TF_ATTACK)
        TEAM_attacksupport(t);
    else if (matchstate.phase == PHASE_INPLAY)
        TEAM_assignmarking(t);
    TEAM_checklines(t);
    TEAM_countaroundball(t);
    for (int32_t i = 0; i < count; ++i) {
        MATCHPLAYER* p = team.players[i];
        // Cleared before the player's own update, so at skill 0 sprint time can't build up across
        // updates.
        if (matchsetup.skill == 0)
            p->mover.sprintticks = 0;
        if (p->slot == 0)
            KEEPER_update(p);
        else
            PLAYER_update(p);
    }
}

void TEAM_loadattributes(int32_t t)
{
    if (!validteam(t))
        return;
    // A squad place without a database record is skipped and keeps the attributes it had.
    for (int32_t i = 0; i < 16; ++i) {
        const uint8_t* db = matchsetup.side[t].squad[i];
        if (!db)
            continue;
        uint8_t* e = matchstats.teamstats[t].players[i];
        // The map gives the source: k = 0 reads database attribute 13 and k = 10 reads attribute
        // 1.
        for (int32_t k = 0; k < 11; ++k)
            e[PS_ATTRIBUTES + k] = db[DBPLAYER_ATTRIBUTES + ATTRIBUTEMAP[k]];
    }
}

int32_t TEAM_hasdeferred(int32_t t)
{
    const MATCHTEAM& team = matchteams[t & 1];
    for (int32_t i = 0; i < teamcount(team); ++i)
        if (team.players[i]->flags & PF::deferred)
            return 1;
    return 0;
}

int32_t TEAM_insetup(int32_t t)
{
    const MATCHTEAM& team = matchteams[t & 1];
    for (int32_t i = 0; i < teamcount(team); ++i)
        if (team.players[i]->flags & PF::restartsetup)
            return 1;
    return 0;
}

// Only the lowest bit of b counts, so 3 sets the flag and 2 clears it.
void TEAM_setsetup(int32_t t, int32_t b)
{
    MATCHTEAM& team = matchteams[t & 1];
    for (int32_t i = 0; i < teamcount(team); ++i) {
        MATCHPLAYER* p = team.players[i];
        p->flags = (b & 1) ? p->flags | PF::restartsetup : p->flags & ~PF::restartsetup;
    }
}

// A pad held by any player of the team counts, not just one held by the player passed in.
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
