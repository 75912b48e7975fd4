/*
 * Runs the match clock, finds when the ball has left the pitch or a period is over, and keeps the
 * shoot-out tally. REF_update is the tick entry: it advances the clock, reports events through
 * restarttable.decide, adds to referee.ticks, runs the current handler and then moves the
 * referee's figure. The decide function is chosen by REF_initperiod, so that call must come before
 * the first decision of a period. The results travel in the shared matchstate, matchclock and
 * matchstats records, which the deciding side reads back.
 */
#include "engine/referee.h"

#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/drill.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/match.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/stats.h"
#include "services/matchsetup.h"

namespace kova {

REFEREE referee;

namespace {

constexpr int32_t BASESPEED = 6 << 16;
constexpr int32_t RUNSPEED = 10 << 16;
constexpr int32_t TURNRATE = 0x18000;

int32_t absval(int32_t v) { return v < 0 ? -v : v; }

// The referee's record is cleared with its figure kept linked; the motion
// states it held go back to the pool.
void clearreferee()
{
    // Must come before the assignment below, which wipes the list head through which the motion
    // states are reached.
    MOTION_freelist(&referee.anim.motions);
    referee = REFEREE{};
    // The wipe also cleared the links between animation and mover, so both are joined again here.
    referee.anim.mover = &referee.mover;
    referee.mover.anim = &referee.anim;
    referee.mover.accel = TURNRATE;
}

void putat(const SIMPOINT& at)
{
    MOVER& m = referee.mover;
    // Target and last target equal the position, so the figure starts with no way to go and no
    // leftover fraction.
    m.pos = m.target = m.lasttarget = m.animpos = at;
    m.posfrac = m.animposfrac = {};
    m.totarget = {};
}

bool practice() { return matchsetup.gametype == GAME_PRACTICE; }

void settarget(const SIMPOINT& at, int32_t speed)
{
    MOVER& m = referee.mover;
    SIMPOINT t = {at.x, 0, at.z};
    MOVE_settarget(&m, &t);
    m.maxspeed = speed;
}

// The team that attacks the end at the sign of z.
int32_t attackerof(int32_t z)
{
    // A ball at z = 500 gives end 1. If team 0 has end 1 it defends there, so team 1 is returned.
    // The two teams must hold different ends.
    const int32_t end = z > 0 ? 1 : 0;
    // A team of end 0 defends -z and attacks +z.
    return matchteams[0].end == end ? 1 : 0;
}

// Gives -1 without a player or team, so a comparison with side 0 or 1 fails for a missing player.
int32_t teamof(const MATCHPLAYER* p) { return p && p->team ? p->team->index : -1; }

// The goalkeeper is known by slot 0, which is not the same thing as his index in the team's
// players array.
bool iskeeper(const MATCHPLAYER* p) { return p && p->slot == 0; }

// Beyond the line a sixth of the pitch length from the centre.
bool ballbeyondthird()
{
    const int32_t l = pitch.thirdline[1];
    // Either place is enough: a ball still in the middle counts once its landing point lies beyond
    // the line.
    return absval(ballstate.pos.z) > l || absval(ballstate.landing.z) > l;
}

// Reads p->team without a test, so the caller must have made sure of it.
bool inattackinghalf(const MATCHPLAYER* p)
{
    const int32_t z = p->mover.pos.z;
    return p->team->end == 0 ? z > 0 : z < 0;
}

bool inattackingthird(const MATCHPLAYER* p)
{
    const int32_t z = p->mover.pos.z, l = pitch.thirdline[1];
    return p->team->end == 0 ? z > l : z < -l;
}

void decide(int32_t event, int32_t team)
{
    if (restarttable.decide)
        restarttable.decide(event, team);
}

// The end-of-period result for a clock that has run out.
void periodresult()
{
    // A 2-1 score after the second half gives kind 2, code 16, side 0, or code 17 if the leader
    // has stake 3. Code 14 leaves the match undecided and side 2 names neither team.
    const MATCHCLOCK& c = matchclock;
    const int32_t s0 = matchstats.score[0], s1 = matchstats.score[1];
    if (c.periodkind == PERIOD_FIRSTHALF || c.periodkind == PERIOD_EXTRATIME) {
        REF_setresult(1, 14, 2);
    } else if (s0 != s1) {
        const int32_t leader = s0 > s1 ? 0 : 1;
        REF_setresult(2, MATCHSETUP_getstake3(leader) ? 17 : 16, leader);
    } else if (MATCHSETUP_getstake2(0)) {
        // Side 0 is asked first, so it is the one named when both sides hold stake 2 in a level
        // match.
        REF_setresult(2, 17, 0);
    } else if (MATCHSETUP_getstake2(1)) {
        REF_setresult(2, 17, 1);
    } else if (matchsetup.levelrule == 0) {
        REF_setresult(2, 15, 2);
    } else {
        REF_setresult(1, 14, 2);
    }
}

} // namespace

void REF_init()
{
    clearreferee();
    putat({10000, 0, 0});
    ANIM_play(&referee.anim, ANI::stand, 0);
    restartqueue = {};
    // The first pushed state goes to index 1, one past the head, which is where REF_nextrestart
    // steps to.
    restartqueue.tail = 1;
    restarttable.whistle = 0;
}

void REF_initperiod(int32_t kind)
{
    clearreferee();
    MOVER& m = referee.mover;
    // Needed before REF_settarget below, which takes its default speed from basespeed;
    // clearreferee has just zeroed it.
    m.basespeed = m.maxspeed = BASESPEED;
    restartqueue = {};
    restartqueue.tail = 1;
    restarttable.whistle = 0;
    if (practice()) {
        restarttable.decide = REF_decidepractice;
        // Written directly because REF_settarget returns at once in a practice match.
        m.target = {10000, 0, 10000};
    } else if (kind == PERIOD_SHOOTOUT) {
        restarttable.decide = REF_decideshootout;
        REF_settarget(6);
    } else {
        restarttable.decide = REF_decide;
        REF_settarget(0);
    }
    // The target chosen above becomes the starting place, so he begins the period there instead of
    // walking to it.
    putat(m.target);
    m.maxspeed = BASESPEED;
    ANIM_play(&referee.anim, ANI::jog, 0);
}

void REF_update()
{
    MOVER& m = referee.mover;
    if (practice()) {
        REF_updatepractice();
    } else if (matchclock.periodkind == PERIOD_SHOOTOUT) {
        if (matchstate.phase == PHASE_INPLAY && ballstate.outofplay)
            REF_checkballout();
    } else {
        // The clock goes first because it can end the period and change the phase, and the test
        // below must see that change.
        REF_updateclock();
        if (matchstate.phase == PHASE_INPLAY) {
            if (ballstate.outofplay)
                REF_checkballout();
            REF_settarget(9);
        }
    }
    // Added before the handler runs, so its waits include this tick. A handler started by a
    // decision above has already run once inside REF_nextrestart and runs again here.
    referee.ticks += matchclock.steps;
    if (referee.handler)
        referee.handler();
    // The card shown or the arm raised goes back to standing once played.
    const int32_t set = ANIM_current(&referee.anim);
    if ((set == ANI::refcardend || set == ANI::refpointend) && (referee.anim.ctrlflags & AC_ENDED))
        ANIM_play(&referee.anim, ANI::stand, 0);
    if (matchsetup.ruleflags & RULE_ALWAYS) {
        // The referee walks: he is no player.
        matchstate.current = nullptr;
        ANIM_tick(&referee.anim, &m);
        MOVE_update(nullptr, &m, referee.anim.ctrlflags & AC_MAYTURN, 0);
    } else {
        // Without the walk he jumps to his target. The emptied totarget also lets handlers that
        // wait for him to arrive go on.
        m.pos = m.target;
        m.totarget = {};
    }
}

void REF_updateclock()
{
    MATCHCLOCK& c = matchclock;
    const int32_t n = c.steps;
    // A held or ended clock stands still whatever the settings; a dead ball stops it only when
    // clockstops is 1.
    if ((c.clockflags & (CLOCK_ENDED | CLOCK_HELD)) || ((c.clockflags & CLOCK_DEAD) && matchsetup.clockstops == 1))
        return;
    c.secondticks += n;
    // The remainder is carried over, but one call adds at most one second, so steps above 60 would
    // make the clock lag.
    if (c.secondticks >= 60) {
        c.secondticks -= 60;
        c.matchseconds += 1;
        c.periodseconds += 1;
    }
    if (c.clockflags & CLOCK_DEAD) {
        // The first ten seconds of a stoppage are part of the game.
        if (c.deadticks < 600)
            c.deadticks += n;
        else
            c.stoppedticks += n;
        // With 25 seconds dead, the first 600 ticks go to deadticks and the other 900 give 15
        // added seconds. stoppedticks keeps growing over later stoppages, while deadticks starts
        // again when play resumes.
        c.addedseconds = c.stoppedticks / 60;
    } else {
        c.deadticks = 0;
    }
    // periodseconds keeps this value for many ticks, so the flag is what limits the announcement
    // to one.
    if (c.periodseconds == c.periodlength && c.addedseconds != 0 && !(c.clockflags & CLOCK_ADDEDTIME)) {
        c.clockflags |= CLOCK_ADDEDTIME;
        COMM_ontimeup();
        matchhooks.event(PRESEVENT_TIMEUP);
    }
    // At or past the time: a step of several ticks may pass over it.
    if (c.periodseconds >= c.periodlength + c.addedseconds && matchstate.phase == PHASE_INPLAY &&
        !REF_holdperiodend() && !(c.clockflags & CLOCK_ENDED)) {
        // Set before the decision so that later calls return at the top and the period cannot end
        // twice.
        c.clockflags |= CLOCK_ENDED;
        COMM_onperiodend();
        // Stores the result first, because REF_decide reads endcode, resultside and resultkind
        // when it handles the period's end.
        periodresult();
        decide(9, matchstate.resultside);
    }
}

// The test narrows as time passes. With periodlength 2700 and 60 added, the attacking half counts
// up to 2789, and from 2790 an owner must be in the attacking third. A loose ball does not hold
// the period from 2790 to 2849 but can again from 2850.
int32_t REF_holdperiodend()
{
    const MATCHCLOCK& c = matchclock;
    const int32_t due = c.periodlength + c.addedseconds;
    if (ballstate.ontarget || REF_teamshooting(0) || REF_teamshooting(1))
        return 1;
    const MATCHPLAYER* owner = matchstate.owner;
    if (c.periodseconds < due + 30) {
        // With the ball loose, the last owner's position stands in for the owner's.
        const MATCHPLAYER* p = owner ? owner : matchstate.lastowner;
        if (p && p->team && inattackinghalf(p))
            return 1;
        return ballbeyondthird();
    }
    if (owner && owner->team) {
        // Keeps a side from holding the period open without end by standing still or keeping the
        // ball.
        if (matchstate.stillticks > 600 || matchstate.possticks > 1200)
            return 0;
        return inattackingthird(owner);
    }
    if (c.periodseconds < due + 90)
        return 0;
    return ballbeyondthird();
}

// Judges by outpos, the goal lines first and then the sides. Each outcome goes to decide as an
// event number with the team that benefits.
void REF_checkballout()
{
    BALLSTATE& b = ballstate;
    MATCHSTATE& ms = matchstate;
    MATCHPLAYER* culprit = b.lasttoucher ? b.lasttoucher : ms.lastowner;
    const int32_t culpritteam = teamof(culprit);
    // With nobody to blame, the restart goes against the side recorded in possession.
    const int32_t opponents = culpritteam < 0 ? 1 - ms.possteam : 1 - culpritteam;
    const bool indoor = pitch.venue == VENUE_INDOOR;
    if (absval(b.outpos.z) > pitch.halflength + b.radius) {
        if (b.ingoal) {
            // In a shoot-out the kicking side is credited, whichever end the ball is at.
            const int32_t s = matchclock.periodkind == PERIOD_SHOOTOUT ? matchstats.shootout.flags & 1
                                                                       : attackerof(b.outpos.z);
            MATCHPLAYER* last = b.lasttoucher;
            MATCHPLAYER* owner = ms.owner;
            ms.scorer = nullptr;
            ms.owngoal = nullptr;
            // The owner is tested after the last toucher and so replaces him when both belong to
            // the scoring side.
            if (teamof(last) == s)
                ms.scorer = last;
            if (teamof(owner) == s)
                ms.scorer = owner;
            // A keeper who parries into his own net scores for the attacker.
            if (last && teamof(last) != s && iskeeper(last) && b.saved == 1 && b.teamtoucher[s])
                ms.scorer = b.teamtoucher[s];
            if (ms.scorer) {
                matchhooks.crowd(2);
            } else {
                if (last && teamof(last) != s)
                    ms.owngoal = last;
                if (owner && teamof(owner) != s)
                    ms.owngoal = owner;
                // Nobody on the conceding side touched it, so the one nearest to where the ball
                // went out is named.
                if (!ms.owngoal)
                    ms.owngoal = TEAM_nearestto(&b.outpos, &matchteams[1 - s], 0, nullptr);
                matchhooks.crowd(teamof(ms.owngoal) > 0 ? 2 : 4);
                // The scorer field then names the own-goal player too; the goal handling tells the
                // cases apart by owngoal being set.
                ms.scorer = ms.owngoal;
            }
            decide(6, s);
        } else if (ms.phase == PHASE_INPLAY) {
            // Out at z > 0 off a player whose team has end 1 means he put it over his own line:
            // event 2, a corner. Otherwise it is event 3, a goal kick.
            const int32_t end = b.outpos.z > 0 ? 1 : 0;
            if (indoor)
                decide(11, opponents);
            else if (culprit && culprit->team && culprit->team->end == end)
                decide(2, opponents);
            else
                decide(3, opponents);
        }
    } else if (ms.phase == PHASE_INPLAY) {
        decide(indoor ? 11 : 1, opponents);
    }
}

// Takes restart kinds and end codes alike. Kinds 1, 2 and 4 to 7 read ballstate.restartspot, so
// the spot must be set first; an unlisted kind leaves him where he is.
void REF_settarget(int32_t kind)
{
    if (practice())
        return;
    MOVER& m = referee.mover;
    const SIMPOINT& spot = ballstate.restartspot;
    SIMPOINT t = m.pos;
    int32_t speed = m.basespeed;
    bool indoorhere = false;
    switch (kind) {
    case 1:
    case 2:
    case 7:
        REF_diagonal(&spot, &t);
        speed = RUNSPEED;
        break;
    case 3:
        t = {pitch.centre.x + 160, 0, pitch.centre.z};
        speed = RUNSPEED;
        break;
    case 4:
    case 6:
        t = {spot.x + (spot.z < 0 ? 384 : -384), 0, spot.z};
        break;
    case 5: {
        const int32_t ax = absval(spot.x), az = absval(spot.z);
        // Both offsets point toward the centre, the larger along the axis with more room. With
        // halflength 2000 and the spot at (800, 1500), 500 is less than 800, so he goes to (512,
        // 924).
        int32_t across = 576, along = 288;
        if (pitch.halflength - az < ax)
            across = 288, along = 576;
        t = {spot.x + (spot.x > 0 ? -across : across), 0, spot.z + (spot.z > 0 ? -along : along)};
        speed = RUNSPEED;
        break;
    }
    case 9:
        REF_diagonal(&ballstate.pos, &t);
        break;
    case 0:
        t = {pitch.circleradius, 0, 0};
        break;
    case 13:
        t = {pitch.circleradius, 0, 0};
        speed = BASESPEED;
        break;
    case 14:
    case 15:
        indoorhere = true;
        t = {pitch.halfwidth + 576, 0, 0};
        break;
    case 16:
    case 17:
        indoorhere = true;
        // Depends on where he stands at the call: within 96 of the halfway line he heads far out,
        // otherwise to a point just beyond the side line.
        t = absval(m.pos.z) < 96 ? SIMPOINT{25000, 0, 0} : SIMPOINT{pitch.halfwidth + 96, 0, 0};
        break;
    default:
        t = m.pos;
        break;
    }
    if (pitch.venue == VENUE_INDOOR) {
        if (indoorhere)
            t = m.pos;
        PLAYER_clamptopitch(&t);
    }
    settarget(t, speed);
}

void REF_diagonal(const SIMPOINT* p, SIMPOINT* out)
{
    // Level with three quarters of the point's z, on the line x = -z / 2.
    int32_t z = p->z - (p->z >> 2);
    int32_t x = -z / 2;
    const int32_t dx = x - p->x, dz = z - p->z;
    // A point at (1000, 2000) gives (-750, 1500), far enough away. A point at the centre would put
    // him on the ball, so he is moved to (288, 288).
    if (SIMMATH_octdistance(dx, dz) < 288) {
        x += dx < 0 ? -288 : 288;
        z += dz < 0 ? -288 : 288;
    }
    *out = {x, 0, z};
}

// Bit 0 of flags is the side kicking now and 0x20 marks a decided shoot-out. The call books the
// kick, tests for a winner and otherwise passes the turn to the other side.
int32_t REF_scoreshootoutkick(int32_t scored)
{
    SHOOTOUT& s = matchstats.shootout;
    // A decided tally is left as it is, and the winner is read back from the score words.
    if (s.flags & 0x20)
        return matchstats.score[0] > matchstats.score[1] ? 0 : 1;
    const int32_t t = s.flags & 1, o = 1 - t;
    // Five marks are kept for each side, so the sixth pair starts again at mark 0.
    const int32_t mark = s.pairs % 5;
    s.kicksleft[t] -= 1;
    if (scored) {
        s.goals[t] += 1;
        s.marks[t][mark] = 2;
    } else {
        s.marks[t][mark] = 1;
    }
    int32_t result = 2;
    // A side has won once the other cannot catch up. At 3-0 after three kicks each, 0 + 2 is less
    // than 3.
    if (s.goals[o] + s.kicksleft[o] < s.goals[t])
        result = t;
    else if (s.goals[t] + s.kicksleft[t] < s.goals[o])
        result = o;
    int32_t kicking = t;
    if (result == 2) {
        // With no winner and no kicks left the goals must be level, so each side gets one more:
        // sudden death.
        if (s.kicksleft[0] <= 0 && s.kicksleft[1] <= 0)
            s.kicksleft[0] = s.kicksleft[1] = 1;
        kicking = o;
        s.flags = (s.flags & ~1) | o;
        s.taker[o] = REF_nextkicker(o, s.taker[o]);
        // A pair is complete when the turn comes back to the side that kicked first.
        if (o == s.firstteam)
            s.pairs += 1;
        s.flags &= ~6;
        // Bit 2 says the coming kick wins if scored; bit 4, set below, says it loses if missed.
        if (s.goals[t] + s.kicksleft[t] < s.goals[o] + 1)
            s.flags |= 2;
        if (s.goals[o] + s.kicksleft[o] - 1 < s.goals[t])
            s.flags |= 4;
    } else {
        s.flags = (s.flags | 0x20) & ~6;
        // The shoot-out's goals stay in the tally; the score words say who won.
        matchstats.score[result] = 1;
        matchstats.score[1 - result] = 0;
        COMM_onperiodend();
    }
    s.marks[o][s.pairs % 5] = 3;
    const MATCHTEAM& kt = matchteams[kicking];
    const int32_t slot = s.taker[kicking];
    matchstate.nextkicker = slot >= 0 && slot < 11 ? kt.players[slot] : nullptr;
    return result;
}

int32_t REF_nextkicker(int32_t team, int32_t slot)
{
    const MATCHTEAM& t = matchteams[team & 1];
    const int32_t n = t.count > 0 ? t.count : 1;
    // Slot 10 of 11 wraps to 0, and a keeper found there is passed over for 1. He kicks only when
    // he is the whole team.
    int32_t s = (slot + 1) % n;
    if (s < 0)
        s = 0;
    if (t.players[s] && t.players[s]->slot == 0 && n > 1)
        s = (s + 1) % n;
    return s;
}

// Does nothing for a null player or one without the ball, so callers need not check first.
void REF_keeperdrop(MATCHPLAYER* p)
{
    if (!p || !(p->flags & PF::holdsball))
        return;
    PLAYER_losepossession(p);
    p->flags &= ~PF::holdsball;
    ANIM_play(&p->anim, ANI::stand, 0);
    if (iskeeper(p))
        PLAYER_resetstate(p);
}

// Gives 1 while a player of the team is in one of the four states below, which makes
// REF_holdperiodend keep the period open.
int32_t REF_teamshooting(int32_t team)
{
    const MATCHTEAM& t = matchteams[team & 1];
    for (int32_t i = 0; i < t.count && i < 11; ++i) {
        const MATCHPLAYER* p = t.players[i];
        if (p && (p->state == PS::tackle || p->state == PS::slide || p->state == PS::push || p->state == PS::fallen))
            return 1;
    }
    return 0;
}

void REF_updatepractice()
{
    // While an attempt is judged its reason stands: the panel shows it.
    if (!drillstate.judging && !(matchstate.flags & MS::walkin)) {
        REF_updateclock();
        if (DRILL_isattemptover())
            decide(9, 0);
    }
    // The phase is tested after the clock and the drill, since the decision above may already have
    // ended play.
    if (matchstate.phase == PHASE_INPLAY && ballstate.outofplay)
        REF_checkballout();
}

int32_t REF_practicekind4() { return practice() && drillstate.drilltype == DRILL_KICKOFF ? 1 : 0; }

} // namespace kova
