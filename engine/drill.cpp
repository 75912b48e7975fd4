/*
 * Runs a practice match as a chain of attempts that share drillstate. DRILL_start sets up teams
 * and spots, then DRILL_startattempt sends event 0 to the restart decision routine, which works
 * out the spot and queues the restart. Play ends through a later event or through
 * DRILL_isattemptover, whose reason event 9 carries to scoring. DRILL_endattempt then logs the
 * result and says whether to go on. The judging flag opens and closes this cycle: while it is set,
 * events are ignored. Spots are computed as if team 1 attacked +z and turned when its end differs.
 */
#include "engine/drill.h"

#include "engine/ball.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/setpiece.h"
#include "engine/stats.h"

namespace kova {

DRILLSTATE drillstate;

namespace {

// Clock seconds allowed per attempt, by type.
constexpr int32_t TIMELIMIT[6] = {15, 15, 30, 30, 60, 5};

// Line-up record per team and type; variants 1 and 2 add 4 and 8 except to
// records 12 and 13.
constexpr int32_t DRILLRECORD[2][6] = {{1, 1, 1, 1, 3, 13}, {2, 2, 0, 2, 3, 12}};

// The counts must add up to the number of slots listed: DRILL_setupteam takes the team size from
// the counts alone, while the slots say which places are filled.
constexpr TACTIC drilltactic(int32_t k, int32_t s, int32_t d, int32_t m, int32_t a, std::initializer_list<int> slots)
{
    TACTIC t{};
    t.counts[0] = k, t.counts[1] = s, t.counts[2] = d, t.counts[3] = m, t.counts[4] = a;
    for (int slot : slots)
        t.used[slot] = 1;
    return t;
}

// Records 0-3 serve variant 0, 4-7 variant 1 and 8-11 variant 2, in the same order within each
// group, so adding 4 reaches the next size of the same side. Records 12 and 13 are the lone
// penalty taker and keeper.
constexpr TACTIC DRILLTACTICS[14] = {
    drilltactic(1, 0, 0, 0, 2, {0, 13, 15}),
    drilltactic(1, 0, 2, 0, 0, {0, 3, 5}),
    drilltactic(0, 0, 0, 0, 2, {13, 15}),
    drilltactic(0, 0, 0, 1, 1, {9, 14}),
    drilltactic(1, 0, 0, 2, 3, {0, 8, 10, 13, 14, 15}),
    drilltactic(1, 0, 3, 2, 0, {0, 3, 4, 5, 8, 10}),
    drilltactic(0, 0, 0, 2, 3, {8, 10, 13, 14, 15}),
    drilltactic(0, 0, 2, 1, 2, {3, 5, 9, 13, 15}),
    drilltactic(1, 0, 4, 4, 2, {0, 2, 3, 5, 6, 7, 8, 10, 11, 13, 15}),
    drilltactic(1, 0, 4, 4, 2, {0, 2, 3, 5, 6, 7, 8, 10, 11, 13, 15}),
    drilltactic(0, 0, 4, 4, 2, {2, 3, 5, 6, 7, 8, 10, 11, 13, 15}),
    drilltactic(1, 0, 4, 4, 2, {0, 2, 3, 5, 6, 7, 8, 10, 11, 13, 15}),
    drilltactic(0, 0, 0, 0, 1, {14}),
    drilltactic(1, 0, 0, 0, 0, {0}),
};

// The restart whose formation spots the players take, by type.
constexpr int32_t PLACEKIND[2][6] = {{0, 0, 3, 0, 0, 4}, {2, 5, 3, 1, 0, 4}};

// Restart kind of an attempt, by type.
constexpr int32_t RESTARTKIND[6] = {2, 5, 3, 1, 0, 4};

// Challenge spots for a pitch of 3,744 x 5,664, team 1 attacking +z.
constexpr int32_t AUTHOREDWIDTH = 3744, AUTHOREDLENGTH = 5664;
// The z values count back from the goal line team 1 attacks; DRILL_setspot adds the half length.
// With a half length of 2,832, -1152 becomes 1680.
constexpr int32_t FREEKICKSPOTS[10][2] = {{720, -1152},  {1440, -480}, {-1440, -960}, {-480, -1440}, {96, -912},
                                          {-1200, -672}, {816, -1056}, {144, -960},   {-192, -1200}, {-432, -1680}};
// Distances from the halfway line towards the goal team 1 attacks. The x is left out because
// DRILL_setspot picks the touch line.
constexpr int32_t THROWINSPOTS[10] = {480, 1920, 960, 2400, 1680, 720, 1440, 2160, 1200, 2640};

// The point of each reason code 1-9 and any other, by type: 1 team 1 (the
// attackers), 0 team 0, -1 void.
constexpr int32_t POINTS[6][10] = {
    {0, 1, 0, -1, 1, -1, -1, -1, 0, -1}, {0, 1, 0, -1, 1, -1, -1, -1, 0, -1},  {0, 1, 0, 1, 1, 0, 1, -1, -1, -1},
    {0, 1, 0, -1, 1, 0, -1, -1, 0, -1},  {0, 1, -1, -1, 1, 0, -1, -1, -1, -1}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
};

// Used unchecked as an index into the per-type tables, so drilltype must stay within 0-5, as
// DRILL_start ensures.
int32_t type() { return drillstate.drilltype; }
bool team1mirrored() { return matchteams[1].end == 1; }
// A point turned between team 0's view and team 1's end (its own inverse).
SIMPOINT turned(SIMPOINT p)
{
    // Only z changes sign, so a spot stays on the same touch line whichever end team 1 has.
    if (team1mirrored())
        p.z = -p.z;
    return p;
}
int32_t clampto(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t absval(int32_t v) { return v < 0 ? -v : v; }

} // namespace

// The caller sets drillstate.challenge beforehand, since it is read here but not written. The void
// count, last result and history are not cleared either; logged going back to 0 is what makes old
// history rows stale.
void DRILL_start(int32_t t, int32_t variant, int32_t h, int32_t side)
{
    DRILLSTATE& d = drillstate;
    // A type or variant outside the tables takes the first one.
    d.drilltype = t >= 0 && t < 6 ? t : 0;
    d.variant = variant >= 0 && variant < 3 ? variant : 0;
    // Keeps REF_decidepractice from acting on events until DRILL_startattempt clears it.
    d.judging = 1;
    d.firstplacement = 1;
    d.finished = d.attempts = d.total = d.logged = d.option = 0;
    matchstats.score[0] = matchstats.score[1] = 0;
    d.startspot = pitch.centre;
    MATCHPERIOD period = {PERIOD_FIRSTHALF, 3000, side, 1};
    MATCH_startperiod(0, &period);
    // Needs the type, variant and firstplacement set above: they choose the record, and
    // DRILL_placeteam does nothing without the flag.
    DRILL_setupteam(1);
    DRILL_setupteam(0);
    for (int32_t s = 0; s < PADSLOTS; ++s) {
        const PADSLOT& slot = padslots[s];
        if (slot.player && slot.player->team)
            MATCH_bindpad(s, slot.player->team->index, slot.padclass, 0, slot.extrabuttons);
    }
    MATCH_setphase(8, 1);
    // A challenge takes the side from the caller. Otherwise it follows from who has humans, and
    // with none on either team the first test wins and gives 0.
    if (d.challenge)
        d.humanside = h;
    else if (matchteams[1].humans == 0)
        d.humanside = 0;
    else if (matchteams[0].humans == 0)
        d.humanside = 1;
    else
        d.humanside = 2;
    if (d.challenge && d.drilltype == DRILL_THROWIN)
        for (int32_t i = 0; i < 10; ++i)
            d.throwinspots[i] = {0, 0, THROWINSPOTS[i] * pitch.length / AUTHOREDLENGTH};
    // Multiplying before dividing keeps the integer scaling exact to the unit: x 720 on a pitch
    // 3,120 wide gives 720 * 3120 / 3744 = 600.
    if (d.challenge && d.drilltype == DRILL_FREEKICK)
        for (int32_t i = 0; i < 10; ++i)
            d.freekickspots[i] = {FREEKICKSPOTS[i][0] * pitch.width / AUTHOREDWIDTH, 0,
                                  FREEKICKSPOTS[i][1] * pitch.length / AUTHOREDLENGTH};
    SETPIECE_clear();
    PAD_claim(-1);
}

void DRILL_setupteam(int32_t t)
{
    if (t != 0 && t != 1)
        return;
    int32_t r = DRILLRECORD[t][type()];
    // A free kick in variant 2 gives team 1 record 2 + 8 = 10, ten players without slot 0. Adding
    // to 12 or 13 would run past the 14 records.
    if (r != 12 && r != 13)
        r += 4 * drillstate.variant;
    const TACTIC& record = DRILLTACTICS[r];
    MATCHTEAM& team = matchteams[t];
    team.count = 0;
    for (int32_t c : record.counts)
        team.count += c;
    FORM_settactic(t, &record);
    LINEUP_auto(t);
    if (type() == DRILL_PENALTY && t == 1) {
        SIMPOINT spot = pitch.spot[1];
        spot.z -= 144;
        team.players[0]->mover.target = spot;
        DRILL_placeteam(t, 0);
    } else {
        DRILL_placeteam(t, 1);
    }
}

// Acts only while firstplacement is set, so DRILL_endattempt's calls move players after the first
// attempt and do nothing after later ones. Mode 1 passes no position; any other mode passes the
// spot where the player stands.
void DRILL_placeteam(int32_t t, int32_t mode)
{
    if (!drillstate.firstplacement || (t != 0 && t != 1))
        return;
    const int32_t k = PLACEKIND[drillstate.challenge ? 1 : 0][type()];
    MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < team.count && i < 11; ++i) {
        MATCHPLAYER* p = team.players[i];
        if (!p)
            continue;
        if (mode == 1) {
            PLAYER_place(p, nullptr, k);
        } else {
            SIMPOINT here = p->mover.pos;
            PLAYER_place(p, &here, k);
        }
    }
}

void DRILL_startattempt()
{
    matchclock.matchseconds = matchclock.periodseconds = 0;
    // Must be cleared before the decision routine is called, or event 0 would be dropped and no
    // restart queued.
    drillstate.judging = 0;
    drillstate.timelimit = TIMELIMIT[type()];
    if (restarttable.decide)
        restarttable.decide(0, 1);
}

void DRILL_initspot()
{
    // Worked out as team 0 sees the pitch and turned to team 1's end once:
    // the spot kept from the last attempt is already turned.
    SIMPOINT s = turned(matchstate.aim);
    const PITCH& f = pitch;
    // This branch holds until the first DRILL_endattempt, so an attempt taken again after a void
    // already uses the kept spot below.
    if (drillstate.firstplacement) {
        if (type() == DRILL_CORNER)
            s = {f.halfwidth, 0, f.halflength};
        else if (type() == DRILL_FREEKICK)
            s = f.centre;
        else
            s = {f.halfwidth, 0, f.halflength * 2 / 3};
    } else if (type() == DRILL_FREEKICK) {
        // startspot was stored turned to team 1's end, so it is turned back here before the common
        // turn at the end.
        s = turned(drillstate.startspot);
    } else {
        s.x = s.x > 0 ? f.halfwidth : -f.halfwidth;
    }
    matchstate.aim = turned(s);
}

void DRILL_setspot()
{
    DRILLSTATE& d = drillstate;
    const PITCH& f = pitch;
    SIMPOINT spot = turned(matchstate.aim);
    SIMPOINT& out = ballstate.outpos;
    // The unsigned cast keeps the index within 0-9 for whatever value attempts holds; attempt
    // count 12 uses spot 2. A void leaves the count alone and so repeats the spot.
    const int32_t i = uint32_t(d.attempts) % 10;
    switch (type()) {
    case DRILL_CORNER:
        spot.z = f.halflength;
        // The side follows where the ball now lies, not the aim; a ball at x 0 gives the -x
        // corner.
        if (d.challenge)
            spot.x = ballstate.pos.x > 0 ? f.halfwidth : -f.halfwidth;
        out = {spot.x, spot.y, spot.z + 1};
        d.startspot = spot;
        break;
    case DRILL_FREEKICK:
        if (d.challenge) {
            SIMPOINT s = d.freekickspots[i];
            s.z += f.halflength;
            foulrecord.spot = d.startspot = out = s;
        } else {
            out = {spot.x, spot.y, spot.z + 1};
            foulrecord.spot = d.startspot = spot;
        }
        break;
    case DRILL_GOALKICK:
        // Team 1 takes the goal kick, so the ball is out 32 beyond its own goal line, at negative
        // z in this view. The aim plays no part.
        out = {480, out.y, -f.halflength - 32};
        d.startspot = out;
        break;
    case DRILL_THROWIN:
        if (d.challenge) {
            out = d.throwinspots[i];
            out.x = f.halfwidth + 16;
            // Odd counts throw from -x. As there are ten spots, an even number, each spot keeps
            // its touch line: counts 3 and 13 both use spot 3 from -x.
            if (d.attempts & 1)
                out.x = -out.x;
            d.startspot = out;
        } else {
            out = {spot.x, spot.y, spot.z + 1};
            d.startspot = spot;
        }
        break;
    default:
        break;
    }
    // The cases above write their spots as if team 1 attacked +z; the flip comes last so that none
    // of them has to know the end.
    if (team1mirrored()) {
        out.z = -out.z;
        foulrecord.spot.z = -foulrecord.spot.z;
        d.startspot.z = -d.startspot.z;
    }
    matchstate.aim = turned(spot);
}

void DRILL_clampspot(int32_t flags)
{
    SIMPOINT s = turned(matchstate.aim);
    const PITCH& f = pitch;
    if (type() == DRILL_CORNER || type() == DRILL_THROWIN) {
        // Bit 0 forces the +x line and wins over bit 1, which forces -x. With neither, the sign of
        // x decides, and 0 goes to -x.
        s.x = (flags & 1) || (!(flags & 2) && s.x > 0) ? f.halfwidth : -f.halfwidth;
        if (type() == DRILL_CORNER)
            s.z = f.halflength;
        s.z = clampto(s.z, 0, f.halflength);
    } else {
        s.z = clampto(s.z, 0, f.halflength - 16);
        const int32_t r = f.halfwidth - 16;
        const int32_t m = absval(s.x);
        // More than 32 past the box line, the spot moves sideways: x -10 becomes -halfboxwidth,
        // and x is held 16 inside the touch line.
        if (s.z > f.boxline + 32) {
            // Deep in the attacking end a spot may not lie in front of the box.
            int32_t x = m >= f.halfboxwidth ? (m < r ? m : r) : f.halfboxwidth;
            s.x = s.x < 0 ? -x : x;
        } else if (s.z > f.boxline) {
            // Within 32 past the line, a spot in front of the box is pulled back to the line
            // instead of sideways, so a small overshoot keeps its x.
            if (m <= f.halfboxwidth)
                s.z = f.boxline;
            s.x = clampto(s.x, -r, r);
        } else {
            s.x = clampto(s.x, -r, r);
        }
    }
    matchstate.aim = turned(s);
}

// Only stores the reason. Judging needs event 9 sent to REF_decidepractice, which leaves that
// reason as it is. The first test that holds decides.
int32_t DRILL_isattemptover()
{
    DRILLSTATE& d = drillstate;
    // The limit itself is still in time: a penalty with limit 5 runs out at 6.
    if (matchclock.periodseconds > d.timelimit) {
        d.reason = type() == DRILL_PENALTY ? 7 : 8;
        return 1;
    }
    if (type() == DRILL_GOALKICK && matchclock.runticks > 240) {
        const MATCHPLAYER* o = matchstate.owner;
        // A loose ball counts as not held by team 0, so it gives reason 4, which is team 1's
        // point.
        d.reason = o && o->team && o->team->index == 0 ? 3 : 4;
        return 1;
    }
    // Measured from team 1's end, as every spot is.
    const int32_t sign = team1mirrored() ? -1 : 1;
    const int64_t z = int64_t(ballstate.pos.z) * sign;
    const int64_t vz = int64_t(ballstate.vz) * sign;
    // The ball must be both in team 1's own half and moving further back. Goal kicks start there
    // and kick-offs start at its edge, so both are exempt.
    if (type() != DRILL_GOALKICK && type() != DRILL_KICKOFF && z < 0 && vz < 0) {
        d.reason = 9;
        return 1;
    }
    if (type() == DRILL_PENALTY && vz < 0) {
        d.reason = 7;
        return 1;
    }
    return 0;
}

void DRILL_scoreattempt()
{
    DRILLSTATE& d = drillstate;
    d.lastresult[1] = d.reason;
    if (type() == DRILL_PENALTY) {
        d.lastresult[2] = 0;
        // Packs two counts into one number: five kicks with three points for the human side give 5
        // * 1024 + 3 = 5123. No penalty reason is void, so each kick counts.
        d.total += 1024;
    } else {
        d.lastresult[2] = matchclock.periodseconds;
        d.total += matchclock.periodseconds;
    }
    const int32_t column = d.reason >= 1 && d.reason <= 9 ? d.reason - 1 : 9;
    const int32_t side = POINTS[type()][column];
    // A void still adds its seconds to the total, but leaves the scores and the previous winner in
    // lastresult[0] untouched.
    if (side < 0) {
        d.voids += 1;
        return;
    }
    if (type() == DRILL_PENALTY && side == d.humanside)
        d.total += 1;
    matchstats.score[side] += 1;
    d.lastresult[0] = side;
}

int32_t DRILL_endattempt()
{
    DRILLSTATE& d = drillstate;
    matchclock.runticks = 0;
    const int32_t mode = type() == DRILL_PENALTY ? 0 : 1;
    // Must run before firstplacement is cleared below, or neither team would be placed.
    DRILL_placeteam(1, mode);
    DRILL_placeteam(0, mode);
    // Counted from the scores, so a void adds nothing, writes no history row and is taken again.
    d.attempts = matchstats.score[0] + matchstats.score[1];
    if (d.attempts != d.logged) {
        if (d.attempts <= 20 && d.logged >= 0 && d.logged < 20) {
            for (int32_t k = 0; k < 3; ++k)
                d.history[d.logged][k] = d.lastresult[k];
        } else {
            // With all 20 rows full, each moves down one and the newest goes last: after attempt
            // 22, row 0 holds attempt 3.
            for (int32_t e = 0; e < 19; ++e)
                for (int32_t k = 0; k < 3; ++k)
                    d.history[e][k] = d.history[e + 1][k];
            for (int32_t k = 0; k < 3; ++k)
                d.history[19][k] = d.lastresult[k];
        }
        d.logged = d.attempts;
    }
    // With humanside 2 no target applies, so the challenge goes on without end.
    if (d.challenge && (d.humanside == 0 || d.humanside == 1)) {
        const int32_t h = d.humanside, o = h ^ 1;
        // A human defending penalties loses only when the takers reach 20, but still wins with 10
        // points.
        const int32_t othertarget = h == 0 && type() == DRILL_PENALTY ? 20 : 10;
        if (matchstats.score[h] >= 10 || matchstats.score[o] >= othertarget)
            d.finished = 1;
    }
    d.firstplacement = 0;
    return d.finished ? 0 : 1;
}

void REF_decidepractice(int32_t event, int32_t team)
{
    DRILLSTATE& d = drillstate;
    // Stops one attempt from being scored twice, for instance by a goal that comes after the time
    // ran out.
    if (d.judging || event == 8)
        return;
    RESTARTQUEUE& q = restartqueue;
    q = {0, 1, {}};
    matchstate.restartteam = team;
    switch (event) {
    case 0: {
        DRILL_initspot();
        DRILL_setspot();
        matchstate.restart = RESTARTKIND[type()];
        if (type() == DRILL_FREEKICK) {
            MATCHPLAYER* culprit = matchteams[team ^ 1].players[0];
            MATCHPLAYER* victim = matchteams[team & 1].players[0];
            // Comes after DRILL_setspot, which fills the startspot passed here. The culprit is
            // from the team not taking the kick.
            REF_recordfoul(2, culprit, victim, &d.startspot);
        }
        if ((type() == DRILL_CORNER || type() == DRILL_FREEKICK || type() == DRILL_THROWIN) && !d.option)
            REF_pushrestart(REFSTATE_SETPIECE);
        REF_pushrestart(REFSTATE_RESTART);
        break;
    }
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 9:
    case 11:
        if (event == 5) {
            d.reason = 7;
            matchstate.flags |= MS::keeperball;
        } else if (event == 6) {
            const MATCHPLAYER* own = matchstate.owngoal;
            const MATCHPLAYER* scorer = matchstate.scorer;
            // An own goal counts for the other team and overrides the scorer. With neither
            // recorded the result is reason 5, a point for team 1 in every type.
            bool forteam0 = own ? own->team && own->team->index == 1
                                : scorer && scorer->team && scorer->team->index == 0;
            d.reason = forteam0 ? 6 : 5;
        } else if (event != 9) {
            // The team is the one given the restart. If team 1 gets it, team 0 put the ball out;
            // otherwise reason 0 falls in the last column, void except for a penalty.
            d.reason = team == 1 ? 9 : 0;
        }
        d.judging = 1;
        matchclock.clockflags |= CLOCK_HELD;
        MATCH_playeffect(SFX_WHISTLE, &referee.mover.pos);
        // Reads the reason, so it has to follow the branches above.
        DRILL_scoreattempt();
        REF_pushrestart(REFSTATE_PRACTICEATTEMPT);
        break;
    case 10:
        matchclock.clockflags &= ~(CLOCK_DEAD | CLOCK_HELD);
        matchstate.flags &= ~MS::keepaway;
        ballstate.outofplay = 0;
        matchstate.focus = &ballstate.pos;
        MATCH_setphase(PHASE_INPLAY, team);
        matchhooks.event(PRESEVENT_PLAYON);
        break;
    default:
        break;
    }
    REF_nextrestart();
}

} // namespace kova
