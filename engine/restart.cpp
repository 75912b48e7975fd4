/*
 * Turns match events into a queue of referee states and plays each one as a scene. A decide
 * function empties the queue, notes in matchstate who restarts and how, pushes the states and
 * calls REF_nextrestart, which runs the first handler at once. Handlers are then called again each
 * tick; they count their progress in referee.step and referee.ticks, wait on presentation events,
 * and call REF_nextrestart when done. When the queue runs out the referee is in state 0 with no
 * handler. Fouls and offsides also depend on foulrecord being filled in before the event is
 * decided.
 */
#include "engine/restart.h"

#include "lib/sys/bytes.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/celebrate.h"
#include "engine/comm.h"
#include "engine/condition.h"
#include "engine/drill.h"
#include "engine/eventlog.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/launch.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/search.h"
#include "engine/setpiece.h"
#include "engine/shape.h"
#include "engine/stats.h"
#include "engine/tackle.h"
#include "engine/team.h"
#include "services/matchsetup.h"

namespace kova {

// Indexed by referee state, so the order must match REFSTATE. Entry 0 has no handler because play
// is on, and the twelve entries set the bound tested in REF_nextrestart.
RESTARTTABLE restarttable = {
    {nullptr, REF_dohalftime, REF_dofulltime, REF_dokickoff, REF_dorestart, REF_doafterfoul, REF_doafteroffside,
     REF_doaftergoal, REF_doperiodend, REF_dosetpiece, REF_dopracticeattempt, REF_doshootoutkick},
    0,
    nullptr,
};
// A ring of five whose head is the state being played and whose tail is the next free place. Tail
// starts at 1 so that the first push lands just after the head.
RESTARTQUEUE restartqueue = {0, 1, {}};
// Holds the latest foul or offside until the next is recorded, so other events must not take its
// culprit as their own.
FOULRECORD foulrecord;

namespace {

int32_t sign(int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
bool iskeeper(const MATCHPLAYER* p) { return p && p->slot == 0; }
// Gives 0 for a missing player too, so the result can index an array but cannot tell nobody from
// side 0.
int32_t teamof(const MATCHPLAYER* p) { return p && p->team ? p->team->index : 0; }
bool indoor() { return pitch.venue == VENUE_INDOOR; }

// The culprit of the foul being handled was ordered off. His own state 23
// ends (and clears the foul flag step 2 waits on) in the same tick, so his
// state can no longer tell step 2 that he must leave the line-up.
// The module's state; the reset puts it back as a whole.
struct RESTARTMODSTATE {
    // Set when the card is shown and used up by the last step of REF_doafterfoul.
    bool restart_sentoff = false;
};
RESTARTMODSTATE st;

void resetqueue()
{
    restartqueue = {};
    restartqueue.tail = 1;
}

void whistle() { MATCH_playeffect(SFX_WHISTLE, &referee.mover.pos); }

void dead() { matchclock.clockflags |= CLOCK_DEAD; }

// While hook slot 6 reports the presentation event as running.
bool running(PRESEVENT event) { return matchhooks.eventrunning(event) != 0; }

// Clearing ticks makes the waits of each step count from its own start.
void nextstep()
{
    referee.step += 1;
    referee.ticks = 0;
}

int32_t leader()
{
    return matchstats.score[0] > matchstats.score[1] ? 0 : matchstats.score[1] > matchstats.score[0] ? 1 : 2;
}

// A winner of 2 means level, and side 0's stake is then the one asked. Kind 0 brings no half-time
// or full-time whistles.
void endbywinner(int32_t winner)
{
    const int32_t side = winner == 2 ? 0 : winner;
    REF_setresult(0, MATCHSETUP_getstake3(side) ? 17 : 16, winner);
}

MATCHPLAYER* keeperof(int32_t team) { return TEAM_getkeeper(&matchteams[team & 1]); }

void keepersdrop()
{
    REF_keeperdrop(keeperof(0));
    REF_keeperdrop(keeperof(1));
}

// The player's own attribute record is preferred; without one the line-up is asked, and a null
// player ends up as side 0, index 0.
int32_t squadslot(const MATCHPLAYER* p)
{
    return p && p->attrs ? int32_t(getle32(p->attrs + PS_SQUADINDEX)) : LINEUP_currentof(teamof(p), p ? p->index : 0);
}

void facepoint(const SIMPOINT& at)
{
    MOVER& m = referee.mover;
    MOVE_setfacing(&m, at.x - m.pos.x, at.z - m.pos.z);
}

void goal(int32_t team)
{
    MATCHSTATE& ms = matchstate;
    MATCHPLAYER* scorer = ms.scorer;
    dead();
    const bool own = ms.owngoal != nullptr;
    // Within this function st is the scorer's team index and hides the module state of the same
    // name.
    const int32_t st = teamof(scorer);
    // The conceding side kicks off: side 1 after a goal by side 0, and also side 1 after its own
    // player's own goal.
    ms.restartteam = own ? teamof(ms.owngoal) : 1 - st;
    (void)team;
    if (scorer) {
        MATCHSTATS_loggoal(st, scorer->index, own ? 1 : 0, matchclock.matchseconds);
        // Both branches pick the beaten keeper: an own goal beats the scorer's own keeper, any
        // other goal the opponents'.
        COMM_ongoal(keeperof(own ? st : 1 - st), scorer);
        if (!own)
            matchstats.teamstats[st].header[TS::shots] += 1;
    }
    ballstate.outofplay = 0;
    // Comes after the logging above, because leader() reads the score to name the winner.
    if (matchclock.periodkind == PERIOD_EXTRATIME) {
        // The golden goal.
        endbywinner(leader());
        REF_pushrestart(REFSTATE_PERIODEND);
    } else {
        // The celebration is queued ahead of the kick-off and so plays first.
        ms.restart = 0;
        REF_pushrestart(REFSTATE_AFTERGOAL);
        REF_pushrestart(REFSTATE_RESTART);
    }
}

// The ball on its restart spot is on the pitch again: the kick state tells
// the restart in play from a ball kicked straight out by this flag.
void placeball()
{
    BALL_setpos(&ballstate.restartspot, 0);
    ballstate.outofplay = 0;
}

// Clearing both clock flags lets time run again. outofplay must go too, or the next REF_update
// would judge the ball out once more.
void inplay(int32_t team)
{
    matchclock.clockflags &= ~(CLOCK_DEAD | CLOCK_HELD);
    matchstate.flags &= ~MS::keepaway;
    ballstate.outofplay = 0;
    matchstate.focus = &ballstate.pos;
    MATCH_setphase(PHASE_INPLAY, team);
    matchhooks.event(PRESEVENT_PLAYON);
}

} // namespace

void REF_resetrestart() { st = {}; }

// Must run before EV_FOUL or EV_OFFSIDE is decided, since both take the culprit and the spot from
// this record.
void REF_recordfoul(int32_t kind, MATCHPLAYER* culprit, MATCHPLAYER* victim, const SIMPOINT* spot)
{
    FOULRECORD& f = foulrecord;
    f.kind = kind;
    f.culprit = culprit;
    f.victim = victim;
    f.spot = {0, 0, 0};
    // An explicit spot comes first, then where the victim stands, then the culprit; with none of
    // them the centre is used.
    if (spot)
        f.spot = *spot;
    else if (victim)
        f.spot = victim->mover.pos;
    else if (culprit)
        f.spot = culprit->mover.pos;
    f.spot.y = 0;
    // Clamped before the box test, so a foul just off the pitch is judged by its nearest place on
    // it.
    PLAYER_clamptopitch(&f.spot);
    // A penalty when the spot lies in the box the culprit's team defends.
    f.penalty = 0;
    if (culprit && culprit->team && MATCH_inpenaltybox(&f.spot)) {
        const bool minusend = f.spot.z < 0;
        // End 0 defends -z. A culprit of end 0 at z = -1500 gives a penalty, while the same foul
        // at z = 1500 is an ordinary free kick.
        f.penalty = (culprit->team->end == 0) == minusend;
    }
}

void REF_setresult(int32_t kind, int32_t code, int32_t side)
{
    matchstate.resultkind = kind;
    matchstate.endcode = code;
    matchstate.resultside = side;
    // Code 14 is the one that lets the match go on; any other marks it as decided.
    if (code != 14)
        matchclock.clockflags |= CLOCK_DECIDED;
}

void REF_pushrestart(REFSTATE state)
{
    RESTARTQUEUE& q = restartqueue;
    const int32_t next = q.tail + 1 == 5 ? 0 : q.tail + 1;
    // A push into a full ring is dropped without notice. After a reset there is room for three
    // states.
    if (next == q.head)
        return;
    q.states[q.tail] = state;
    q.tail = next;
}

void REF_nextrestart()
{
    RESTARTQUEUE& q = restartqueue;
    // The finished state is wiped so that the ring reads 0 there when it comes round again.
    q.states[q.head] = 0;
    // After a foul the head goes from 0 to 1, then 2, then 3, where it meets the tail and finds 0:
    // play is on. It does not move past the tail.
    if (q.head != q.tail)
        q.head = q.head + 1 == 5 ? 0 : q.head + 1;
    const int32_t s = q.states[q.head];
    referee.state = s;
    referee.ticks = 0;
    referee.step = 0;
    // Step and ticks are cleared first because the handler's opening step runs within this call,
    // not on the next tick.
    referee.handler = s > 0 && s < 12 ? restarttable.handlers[s] : nullptr;
    if (referee.handler)
        referee.handler();
}

// Returns 1 if the foul is given and leaves the card, 0 to 2, in the record. Base chances come
// from a random draw; the kind of foul, the victim and the state of the team then override them in
// that order.
int32_t REF_decidebooking()
{
    FOULRECORD& f = foulrecord;
    f.given = 0;
    const int32_t bookings = matchsetup.bookings;
    // A 0 here makes REF_decide drop the foul altogether and play goes on.
    if (matchstate.phase != PHASE_INPLAY || !f.culprit || f.kind == 0 || bookings == 0)
        return 0;
    f.card = 0;
    f.given = 1;
    // Cards are drawn only when bookings is 2; otherwise, and for kind 3, the foul is given
    // without one.
    if (bookings != 2 || f.kind == 3)
        return 1;
    MATCHPLAYER* c = f.culprit;
    int32_t card = 0;
    const int32_t r = SIMMATH_random() & 63;
    // Draws 0 to 17 of 64 give card 1. Draws 18 to 21 give card 2, but only for kind 2.
    if (r < 18)
        card = 1;
    else if (r < 22 && f.kind == 2)
        card = 2;
    // The draw is taken for every kind but 2, whatever decides the card below.
    if (f.kind != 2 && (SIMMATH_random() & 7) == 0)
        card = 0;
    // These kinds fix the card whatever was drawn above.
    if (f.kind == 5)
        card = 1;
    else if (f.kind == 4)
        card = 2;
    else if (f.kind == 6)
        card = 0;
    // A foul on the keeper replaces even kind 6's zero: card 1, or 2 while the keeperball flag is
    // set.
    if (iskeeper(f.victim)) {
        card = 1;
        if (matchstate.flags & MS::keeperball)
            card = 2;
    }
    const int32_t t = teamof(c);
    // No card for a player with a line-up change pending, nor once his team is down to six, or
    // three indoors.
    if (LINEUP_haspending(t, c->index) || matchteams[t].count <= (indoor() ? 3 : 6))
        card = 0;
    // A culprit who is a keeper keeps his card only on draws 0 to 4, five in 64.
    if (iskeeper(c) && r > 4)
        card = 0;
    if (card) {
        // Logged now with the time of the foul, before the scene that shows the card begins.
        MATCHSTATS_logfoul(t, c->index, card == 2, matchclock.matchseconds);
        MATCHSTATS_countplayer();
    }
    f.card = card;
    return 1;
}

void REF_decide(int32_t event, int32_t team)
{
    MATCHSTATE& ms = matchstate;
    // The refusals come before the queue is emptied, so a rejected event leaves the running scene
    // untouched.
    if (event == EV_FOUL && !REF_decidebooking())
        return;
    if (event == EV_OFFSIDE && ms.phase != PHASE_INPLAY)
        return;
    // A new decision replaces whatever was still waiting to be played.
    resetqueue();
    ms.restartteam = team;
    // Used only for fouls and offsides; for other events the recorded culprit may come from an
    // earlier foul.
    const int32_t culpritopp = foulrecord.culprit ? 1 - teamof(foulrecord.culprit) : team;
    switch (event) {
    case EV_KICKOFF:
        // Holds the clock until inplay() releases it.
        matchclock.clockflags |= CLOCK_HELD;
        // The walk from the bench belongs to the first period and is left out indoors; later
        // periods go straight to the restart.
        if (matchclock.periodindex == 0) {
            if (!indoor())
                REF_pushrestart(REFSTATE_KICKOFF);
            TEAM_startingtactics(0);
        }
        ms.restart = 0;
        REF_pushrestart(REFSTATE_RESTART);
        break;
    case EV_THROWIN:
        whistle();
        dead();
        ms.restart = 1;
        REF_pushrestart(REFSTATE_RESTART);
        break;
    case EV_CORNER:
        whistle();
        dead();
        matchstats.teamstats[team & 1].header[TS::corners] += 1;
        ms.restart = 2;
        REF_pushrestart(REFSTATE_RESTART);
        break;
    case EV_GOALKICK:
        whistle();
        dead();
        ms.restart = 3;
        COMM_delaycue(CUE::goalkickgiven, 60, nullptr);
        REF_pushrestart(REFSTATE_RESTART);
        break;
    case EV_REORGANISE:
        // Pushes no state, so the REF_nextrestart below leaves the referee without a handler.
        matchhooks.event(PRESEVENT_KEEPERBALL);
        TEAM_organiserestart(0);
        TEAM_organiserestart(1);
        break;
    case EV_KEEPERBALL: {
        ms.flags |= MS::keeperball;
        for (int32_t t = 0; t < 2; ++t) {
            MATCHTEAM& tm = matchteams[t];
            for (int32_t i = 0; i < tm.count && i < 11; ++i) {
                MATCHPLAYER* p = tm.players[i];
                // Everybody but the keeper of the given side is put on hold.
                if (!p || (t == (team & 1) && iskeeper(p)))
                    continue;
                PLAYER_setstate(p, PS::hold, 0, 0);
                p->flags &= ~PF::down;
            }
        }
        break;
    }
    case EV_GOAL:
        goal(team);
        break;
    case EV_FOUL:
        // No whistle here: REF_doafterfoul blows it a little later, once its scene has started.
        dead();
        ms.restartteam = culpritopp;
        ms.effectpos = referee.mover.pos;
        ms.restart = foulrecord.penalty ? 4 : 5;
        REF_pushrestart(REFSTATE_AFTERFOUL);
        REF_pushrestart(REFSTATE_RESTART);
        break;
    case EV_OFFSIDE:
        // With the offside rule off play simply goes on.
        if (!(matchsetup.ruleflags & RULE_OFFSIDE))
            break;
        ms.restartteam = culpritopp;
        dead();
        whistle();
        ms.restart = 5;
        REF_pushrestart(REFSTATE_AFTEROFFSIDE);
        REF_pushrestart(REFSTATE_RESTART);
        break;
    case EV_PERIODEND:
        dead();
        // Endcode and side must have been stored by REF_setresult before this event is sent.
        MATCH_setphase(ms.endcode, ms.resultside);
        if (ms.resultkind == 1)
            REF_pushrestart(REFSTATE_HALFTIME);
        else if (ms.resultkind == 2)
            REF_pushrestart(REFSTATE_FULLTIME);
        // The whistles, if any were queued, play before this closing scene. Kind 0 goes to it
        // directly.
        REF_pushrestart(REFSTATE_PERIODEND);
        break;
    case EV_INPLAY:
        inplay(team);
        break;
    case EV_INDOOROUT:
        dead();
        whistle();
        ms.restart = 7;
        REF_pushrestart(REFSTATE_RESTART);
        break;
    default:
        break;
    }
    REF_nextrestart();
}

void REF_decideshootout(int32_t event, int32_t team)
{
    // A shoot-out has no answer to a foul, an offside or a period's end (a
    // player at a controller runs about while a kick waits, and can stray
    // offside or bring one down): the kick under way, or the one to come,
    // goes on. Emptying the queue for them left that kick waiting for ever
    // on a referee with nothing to do.
    if (event == EV_FOUL || event == EV_OFFSIDE || event == EV_PERIODEND)
        return;
    MATCHSTATE& ms = matchstate;
    SHOOTOUT& s = matchstats.shootout;
    resetqueue();
    ms.restartteam = team;
    // Books the kick and queues what follows. The tally has already moved bit 0 to the next side,
    // so restartteam is read after that call.
    auto afterkick = [&](int32_t scored) {
        const int32_t r = REF_scoreshootoutkick(scored);
        ms.restartteam = s.flags & 1;
        if (r == 2) {
            if (scored)
                REF_pushrestart(REFSTATE_AFTERGOAL);
            ms.restart = PHASE_SHOOTOUT;
            REF_pushrestart(REFSTATE_RESTART);
        } else {
            endbywinner(r);
            REF_pushrestart(REFSTATE_PERIODEND);
        }
    };
    switch (event) {
    case EV_KICKOFF: {
        s = {};
        s.kicksleft[0] = s.kicksleft[1] = 5;
        const int32_t t = team & 1;
        s.flags = t;
        s.firstteam = t;
        MATCHPLAYER* k = keeperof(t);
        // Starts from the keeper's place: index 0 gives slot 1 as first taker. The other side's 0
        // is moved on by the tally before its first kick.
        s.taker[t] = REF_nextkicker(t, k ? k->index : 0);
        s.taker[1 - t] = 0;
        s.marks[t][0] = 3;
        ms.nextkicker = matchteams[t].players[s.taker[t]];
        ms.restartend = matchteams[t].end;
        ms.restart = PHASE_SHOOTOUT;
        BALL_restartspot(PHASE_SHOOTOUT);
        BALL_setpos(&ballstate.restartspot, 0);
        REF_pushrestart(REFSTATE_RESTART);
        break;
    }
    case EV_THROWIN:
    case EV_CORNER:
    case EV_GOALKICK:
    case EV_REORGANISE:
    case EV_INDOOROUT:
        // However the ball goes out, the kick counts as missed. REF_doshootoutkick reports its
        // failed kicks this way too.
        afterkick(0);
        break;
    case EV_KEEPERBALL:
        ms.flags |= MS::keeperball;
        break;
    case EV_GOAL:
        // Must come before afterkick, which moves bit 0 to the other side; the beaten keeper would
        // then be the wrong one.
        COMM_ongoal(keeperof(1 - (s.flags & 1)), ms.scorer);
        ballstate.outofplay = 0;
        afterkick(1);
        break;
    case EV_INPLAY:
        inplay(team);
        // Its handler runs at once and books a miss for a resting ball without an owner, so this
        // event must come with the ball moving or owned.
        REF_pushrestart(REFSTATE_SHOOTOUTKICK);
        break;
    default:
        break;
    }
    REF_nextrestart();
}

// Walks the referee from one bench point to the other and on to the centre circle, for as long as
// the kick-off presentation runs.
void REF_dokickoff()
{
    MOVER& m = referee.mover;
    switch (referee.step) {
    case 0:
        MATCH_setphase(12, matchstate.restartteam);
        matchhooks.event(PRESEVENT_KICKOFF);
        m.pos = m.animpos = m.lasttarget = pitch.benchpoints[0];
        m.pos.y = m.animpos.y = 0;
        MOVE_settarget(&m, &pitch.benchpoints[1]);
        m.maxspeed = m.basespeed;
        nextstep();
        break;
    case 1:
        // The presentation may end before he arrives; the scene then ends as well instead of
        // waiting for him.
        if (!running(PRESEVENT_KICKOFF)) {
            REF_nextrestart();
        } else if (m.totarget.length < 96) {
            REF_settarget(0);
            nextstep();
        }
        break;
    default:
        if (!running(PRESEVENT_KICKOFF))
            REF_nextrestart();
        break;
    }
}

// Step 0 sets up the restart, step 1 waits for the players, step 2 makes the substitutions, and
// the last step whistles where needed and ends the scene.
void REF_dorestart()
{
    MATCHSTATE& ms = matchstate;
    const int32_t kind = ms.restart;
    switch (referee.step) {
    case 0: {
        keepersdrop();
        const int32_t team = ms.restartteam;
        if (kind == 0) {
            MATCH_resetplay();
            ms.restart = 0;
        }
        // These flags end at different times: restartsetup after the substitutions, walkin with
        // this scene, and keepaway only when play is on again.
        ms.flags |= MS::restartsetup | MS::keepaway | MS::walkin;
        ms.flags &= ~MS::fastmove;
        for (int32_t t = 0; t < 2; ++t)
            for (int32_t i = 0; i < matchteams[t].count && i < 11; ++i)
                if (MATCHPLAYER* p = matchteams[t].players[i])
                    p->flags |= PF::restartsetup;
        BALL_restartspot(kind);
        MATCH_setphase(kind, team);
        // For a penalty or free kick the ball lies on its spot from the start; for other kinds it
        // is placed in step 1.
        if (kind == 4 || kind == 5) {
            placeball();
            ms.focus = &ballstate.pos;
        }
        // Needs the spot found by BALL_restartspot above.
        REF_settarget(kind);
        matchhooks.event(PRESEVENT_PLACEBALL);
        nextstep();
        break;
    }
    case 1: {
        // After deciding a ball out, REF_update still sends the referee after the ball with kind
        // 9; this call puts the restart target back.
        REF_settarget(kind);
        if (running(PRESEVENT_PLACEBALL))
            break;
        // A player who cannot reach his place does not stop the match.
        const bool late = referee.ticks >= 2400;
        // The limit of 2400 ticks is 40 seconds at 60 ticks a second. It lifts this wait and the
        // next, but not the one on the presentation above.
        if (!late && (TEAM_insetup(0) || TEAM_insetup(1)))
            break;
        if (!late && (TEAM_hasdeferred(0) || TEAM_hasdeferred(1)))
            break;
        placeball();
        ms.focus = &ballstate.pos;
        referee.substep = 0;
        nextstep();
        break;
    }
    case 2:
        // Called again each tick until it returns 0. Skipped in the first second of the match and
        // in a shoot-out.
        if (matchclock.matchseconds > 0 && matchclock.periodkind != PERIOD_SHOOTOUT && REF_substitutions())
            break;
        ms.flags &= ~MS::restartsetup;
        // Clears ticks, so the kinds that need a whistle wait 60 ticks from here, while the others
        // finish in this same call.
        nextstep();
        [[fallthrough]];
    default:
        if (kind == 0 || kind == 4 || kind == 6) {
            if (referee.ticks < 60)
                break;
            whistle();
        }
        ms.flags &= ~(MS::walkin | MS::fastmove);
        REF_nextrestart();
        break;
    }
}

// Returns 1 while players are being changed and 0 when there is nothing left to do. REF_dorestart
// must set substep to 0 beforehand.
int32_t REF_substitutions()
{
    MATCHSTATE& ms = matchstate;
    switch (referee.substep) {
    case 0: {
        ms.flags &= ~MS::substitution;
        MATCHPLAYER* last = nullptr;
        for (int32_t t = 0; t < 2; ++t)
            for (int32_t i = 0; i < matchteams[t].count && i < 11; ++i) {
                MATCHPLAYER* p = matchteams[t].players[i];
                // A player already on his way off is passed over, so he is not sent off the pitch
                // twice.
                if (!p || !LINEUP_haspending(t, i) || p->state == PS::subbedoff)
                    continue;
                ms.flags |= MS::substitution;
                const int32_t saved = p->state;
                PLAYER_setstate(p, PS::subbedoff, 0, 0);
                // Written after PLAYER_setstate, so prevstate holds what he was doing before the
                // change.
                p->prevstate = saved;
                last = p;
            }
        if (!last)
            return 0;
        // With several leaving at once, only the last one found is passed to the commentary.
        COMM_onplayerleaves(last);
        matchhooks.event(PRESEVENT_SUBLEAVES);
        referee.substep = 1;
        return 1;
    }
    case 1:
        if (!running(PRESEVENT_SUBLEAVES))
            referee.substep = 2;
        return 1;
    case 2:
        // The entering scene waits until neither team has a deferred player.
        if (TEAM_hasdeferred(0) || TEAM_hasdeferred(1))
            return 1;
        matchhooks.event(PRESEVENT_SUBENTERS);
        referee.substep = 3;
        return 1;
    default:
        if (running(PRESEVENT_SUBENTERS))
            return 1;
        ms.flags &= ~MS::substitution;
        return 0;
    }
}

// Step 0 sends the referee to the spot, step 1 whistles and then points or shows the card, and the
// last step removes a player sent off.
void REF_doafterfoul()
{
    MATCHSTATE& ms = matchstate;
    FOULRECORD& f = foulrecord;
    MOVER& m = referee.mover;
    MATCHPLAYER* c = f.culprit;
    const int32_t bookings = matchsetup.bookings;
    switch (referee.step) {
    case 0: {
        st.restart_sentoff = false;
        MATCH_setphase(10, ms.restartteam);
        if (f.card && c)
            PLAYER_setstate(c, PS::card, 0, 0);
        // The camera focus follows the victim, or the culprit if no victim was recorded.
        ms.featured = f.victim ? f.victim : c;
        if (ms.featured)
            ms.focus = &ms.featured->mover.pos;
        SIMPOINT t;
        if (f.card == 2 && c) {
            t = {c->mover.pos.x - 160, 0, c->mover.pos.z + 16};
            matchhooks.crowd(12);
        } else {
            // Stops 96 short on each axis, on the side he comes from. With the spot at (500, 0)
            // and him at (900, -200), he goes to (596, -96).
            t = {f.spot.x + 96 * sign(m.pos.x - f.spot.x), 0, f.spot.z + 96 * sign(m.pos.z - f.spot.z)};
            matchhooks.crowd(4);
        }
        if (indoor())
            PLAYER_clamptopitch(&t);
        MOVE_settarget(&m, &t);
        m.maxspeed = 10 << 16;
        restarttable.whistle = 0;
        referee.eventno = PRESEVENT_FOULRESTART;
        matchhooks.event(PRESEVENT_FOULRESTART);
        nextstep();
        break;
    }
    case 1:
        // The flag limits this to one blast, 45 ticks in, even while he is still running.
        if (referee.ticks >= 45 && !restarttable.whistle) {
            restarttable.whistle = 1;
            whistle();
        }
        // Both must be over: the presentation, and his run to within 64 of the target.
        if (running(PRESEVENT_FOULRESTART) || m.totarget.length >= 64)
            break;
        MOVE_resettarget(&m);
        // Cleared here so that the last step waits on it only if a sending-off below sets it
        // again.
        ms.flags &= ~MS::foul;
        if (!f.card) {
            if (f.penalty && bookings == 2)
                matchhooks.crowd(4);
            // Pointing along z toward the end the culprit's team defends.
            const int32_t dz = c && c->team && c->team->end == 1 ? 1 : -1;
            MOVE_setfacing(&m, 0, dz);
            ANIM_play(&referee.anim, ANI::refpoint, 0);
            referee.eventno = PRESEVENT_FOUL;
        } else {
            if (c)
                facepoint(c->mover.pos);
            ANIM_play(&referee.anim, ANI::refcard, 0);
            if (c)
                matchhooks.book(teamof(c), squadslot(c), f.card);
            if (f.penalty && bookings == 2)
                COMM_onfoulrestartextra();
            if (bookings != 1)
                COMM_onfoulrestart();
            // Asked after the booking above, so that the hook can count the card just shown.
            if (c && matchhooks.barred(teamof(c), squadslot(c))) {
                PLAYER_setstate(c, PS::sentoff, 0, 0);
                ms.flags |= MS::foul;
                st.restart_sentoff = true;
            }
            referee.eventno = PRESEVENT_CARD;
        }
        matchhooks.event(referee.eventno);
        nextstep();
        break;
    default: {
        if (running(referee.eventno) || (ms.flags & MS::foul))
            break;
        const int32_t set = ANIM_current(&referee.anim);
        // Starts the closing motion; REF_update returns him to standing once it has played.
        if (set == ANI::refcard || set == ANI::refcardheld)
            ANIM_play(&referee.anim, ANI::refcardend, 0);
        else if (set == ANI::refpoint || set == ANI::refpointheld)
            ANIM_play(&referee.anim, ANI::refpointend, 0);
        // The line-up is changed only now, after his walk off, because the scene still needed him
        // as a member of the team.
        if (st.restart_sentoff && c && c->team) {
            st.restart_sentoff = false;
            const int32_t t = teamof(c);
            LINEUP_sendoff(t, c->index);
            COMM_clearplayerlog();
            // Tactic, partners and user offsets are worked out after the sending-off, for the
            // players who are left.
            FORM_choosetactic(&matchteams[t]);
            LINEUP_partners(t);
            FORM_clearuseroffsets(t);
            matchhooks.event(PRESEVENT_SENTOFF);
        }
        REF_nextrestart();
        break;
    }
    }
}

// Takes the player and the spot from foulrecord, stops 96 short on each axis as after a foul, and
// waits for the presentation to end.
void REF_doafteroffside()
{
    MOVER& m = referee.mover;
    if (referee.step == 0) {
        MATCHPLAYER* c = foulrecord.culprit;
        MATCH_setphase(11, matchstate.restartteam);
        COMM_onoffside(c);
        matchstate.featured = c;
        const SIMPOINT& s = foulrecord.spot;
        SIMPOINT t = {s.x + 96 * sign(m.pos.x - s.x), 0, s.z + 96 * sign(m.pos.z - s.z)};
        MOVE_settarget(&m, &t);
        matchhooks.event(PRESEVENT_OFFSIDE);
        nextstep();
    } else if (!running(PRESEVENT_OFFSIDE)) {
        REF_nextrestart();
    }
}

void REF_doaftergoal()
{
    if (referee.step == 0) {
        CEREMONY_pickcelebration();
        MATCH_setphase(13, matchstate.restartteam);
        // The deciding code has stored the coming restart by now, so he already heads for its
        // place during the celebration.
        REF_settarget(matchstate.restart);
        matchhooks.event(PRESEVENT_GOAL);
        nextstep();
    } else if (!running(PRESEVENT_GOAL)) {
        REF_nextrestart();
    }
}

// A long blast, then a short one 60 ticks later.
void REF_dohalftime()
{
    if (referee.step == 0) {
        MATCH_playeffect(SFX_LONGWHISTLE, &referee.mover.pos);
        nextstep();
    } else if (referee.ticks >= 60) {
        whistle();
        REF_nextrestart();
    }
}

// Two long blasts and a short one, 45 ticks apart.
void REF_dofulltime()
{
    switch (referee.step) {
    case 0:
        MATCH_playeffect(SFX_LONGWHISTLE, &referee.mover.pos);
        nextstep();
        break;
    case 1:
        if (referee.ticks >= 45) {
            MATCH_playeffect(SFX_LONGWHISTLE, &referee.mover.pos);
            nextstep();
        }
        break;
    default: {
        if (referee.ticks < 45)
            break;
        whistle();
        const int32_t l = leader();
        // A level score is treated as side 1 for the stake, and without that stake it gets crowd
        // effect 11.
        const int32_t winner = l == 2 ? 1 : l;
        matchhooks.crowd(MATCHSETUP_getstake3(winner) ? 13 : l == 0 ? 10 : 11);
        REF_nextrestart();
        break;
    }
    }
}

// Moves both sides into the phase for the stored end code and waits for its presentation.
void REF_doperiodend()
{
    if (referee.step == 0) {
        keepersdrop();
        MATCH_setphase(matchstate.endcode, matchstate.resultside);
        REF_settarget(matchstate.endcode);
        matchhooks.event(PRESEVENT_PERIODEND);
        nextstep();
    } else if (!running(PRESEVENT_PERIODEND)) {
        // Raised only when the presentation has ended, so the period does not count as over while
        // it still runs.
        matchclock.clockflags |= CLOCK_PERIODOVER;
        REF_nextrestart();
    }
}

void REF_doshootoutkick()
{
    // Both teams share one end in a shoot-out while the spot follows the
    // kicking team: the kicker's side is the half away from his spot.
    const BALLSTATE& b = ballstate;
    const bool back = b.restartspot.z > 0 ? b.pos.z < 0 : b.pos.z > 0;
    // A ball at rest that nobody owns cannot score any more, so the kick is over.
    const bool still = b.speed == 0 && !matchstate.owner;
    if (back || still)
        REF_decideshootout(EV_THROWIN, 0);
}

// Sets up a practice set piece: the first player of the restarting team takes it, and the scene
// waits for a receiver before handing the spot to the drill.
void REF_dosetpiece()
{
    MATCHSTATE& ms = matchstate;
    MATCHPLAYER* taker = matchteams[ms.restartteam & 1].players[0];
    switch (referee.step) {
    case 0:
        ms.flags |= MS::walkin;
        ms.phase = ms.restart;
        SETPIECE_start(taker);
        SETPIECE_handover(taker);
        // The drill's word of the dribble record keeps the receiver.
        dribble.drill = ms.spreceiver ? int32_t(ms.spreceiver - matchplayers) + 1 : 0;
        nextstep();
        break;
    case 1:
        // Gives up on a receiver after 120 ticks and sends the referee to a random place instead.
        if (ms.spreceiver || referee.ticks >= 120) {
            if (!ms.spreceiver) {
                // The referee's practice target: somewhere in the attacked half.
                const uint32_t w = uint32_t(pitch.width > 0 ? pitch.width : 1);
                const uint32_t l = uint32_t(pitch.halflength > 0 ? pitch.halflength : 1);
                const int32_t x = pitch.halfwidth - int32_t(uint32_t(SIMMATH_random()) % w);
                const int32_t z = int32_t(uint32_t(SIMMATH_random()) % l);
                const SIMPOINT t = {x, referee.mover.target.y, z};
                MOVE_settarget(&referee.mover, &t);
            }
            nextstep();
        }
        break;
    default:
        if (ms.spreceiver) {
            // Making his own position the target stops the receiver; he then gets 30 ticks before
            // the set-up ends.
            MOVE_settarget(&ms.spreceiver->mover, &ms.spreceiver->mover.pos);
            if (referee.ticks < 30)
                break;
        }
        // The drill judges the set-up: a spot the user has moved with the aim
        // pad is kept inside the drill's area and becomes the attempt's spot.
        if (ms.aimpad) {
            DRILL_clampspot(ms.aimpad->word & 3);
            DRILL_setspot();
        }
        // Follows the spot handling above, which still belongs to the set-up being closed.
        SETPIECE_clear();
        matchhooks.event(PRESEVENT_TAKER);
        REF_nextrestart();
        break;
    }
}

// Plays the end of one attempt, lets the drill judge it, and either starts another at once or
// presents the next.
void REF_dopracticeattempt()
{
    switch (referee.step) {
    case 0:
        MATCH_setphase(8, 1);
        matchhooks.event(PRESEVENT_PERIODEND);
        nextstep();
        break;
    case 1:
        if (!running(PRESEVENT_PERIODEND))
            nextstep();
        break;
    case 2:
        // A non-zero answer starts the new attempt straight away and skips the presentation below.
        if (DRILL_endattempt()) {
            DRILL_startattempt();
            break;
        }
        nextstep();
        [[fallthrough]];
    case 3:
        matchhooks.event(PRESEVENT_NEXTATTEMPT);
        // Entered by falling through from step 2, so the event is raised in the same call; step 4
        // then only waits for it to end.
        referee.step = 4;
        break;
    default:
        if (!running(PRESEVENT_NEXTATTEMPT))
            REF_nextrestart();
        break;
    }
}

} // namespace kova
