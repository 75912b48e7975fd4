/*
 * Sets up and steps a match whose state lives in global records shared with the other engine
 * modules. The host first hands over its data tables and the pitch; MATCH_init then clears and
 * seeds the play, MATCH_startperiod gives both teams their ends, and MATCH_tick turns elapsed time
 * into whole ticks and runs the modules in a fixed order. MATCH_setphase moves play from one phase
 * to the next, and MATCH_resetplay takes it back to the centre. The fixed order and the seeded
 * random numbers let the same inputs replay the same match.
 */
#include "engine/match.h"

#include <cstring>

#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/celebrate.h"
#include "engine/comm.h"
#include "engine/decide.h"
#include "engine/condition.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/lineup.h"
#include "engine/motion.h"
#include "engine/kick.h"
#include "engine/pad.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/setpiece.h"
#include "engine/shape.h"
#include "engine/simmath.h"
#include "engine/stats.h"
#include "engine/tackle.h"
#include "engine/team.h"
#include "services/matchsetup.h"

namespace kova {

MATCHSTATE matchstate;
MATCHCLOCK matchclock;
PITCH pitch;
MATCHPLAYER matchplayers[22];
MATCHTEAM matchteams[2];

namespace {

// The module's state; the reset puts it back as a whole.
struct MATCHMODSTATE {
    // Custom bench points waiting for the next MATCH_setpitch: a, b, c, d.
    SIMPOINT custombench[4];
};
MATCHMODSTATE st;

struct VENUESIZE {
    int32_t width, length, standwidth, standlength;
};
// Venues 0 to 2 take their own row; any other number that reaches the lookup in MATCH_setpitch,
// negative ones included, takes the fourth.
constexpr VENUESIZE VENUESIZES[4] = {
    {4320, 6240, 6432, 8832},
    {3648, 5664, 5760, 8256},
    {3120, 4800, 5904, 7872},
    {3608, 5668, 5720, 8260},
};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }

// Unsigned clamp: a negative value takes the maximum.
void clampu(int32_t& v, uint32_t max)
{
    // As unsigned, -1 is 4294967295, so one comparison catches both ends: a skill of -1 turns into
    // 2.
    if (uint32_t(v) > max)
        v = int32_t(max);
}

// Runs in MATCH_init before the squads and formations are set up, so that they start from values
// within range. It corrects matchsetup itself, so the host sees the changed values too.
void clampsetup()
{
    MATCHSETUP& s = matchsetup;
    clampu(s.gametype, 5);
    clampu(s.skill, 2);
    clampu(s.weather, 3);
    clampu(s.outdoor, 1);
    clampu(s.clockstops, 1);
    for (MATCHSIDE& side : s.side) {
        // Only formations 0-8 have tactic records.
        clampu(side.formation, 8);
        clampu(side.mood, 4);
        clampu(side.teamvalue, 2);
        // This field also has a lower limit, hence two steps: -1 wraps past 11 and becomes 11,
        // while 0 and 1 become 2.
        if (uint32_t(side.onpitch) > 11)
            side.onpitch = 11;
        if (side.onpitch < 2)
            side.onpitch = 2;
    }
}

} // namespace

void MATCH_resetstate() { st = {}; }

// Teams, players and pads hold pointers to one another, so they are cleared together: clearing
// only some would leave the rest pointing at blank records. The pitch and matchsetup stay, because
// MATCH_init still reads them afterwards.
void MATCH_clearplay()
{
    std::memset(matchteams, 0, sizeof matchteams);
    std::memset(matchplayers, 0, sizeof matchplayers);
    AI_dropsupport();
    std::memset(&matchstate, 0, sizeof matchstate);
    std::memset(&referee, 0, sizeof referee);
    // BALL_buildtables sets the radius again; the host sets its own after.
    std::memset(&ballstate, 0, sizeof ballstate);
    std::memset(&matchclock, 0, sizeof matchclock);
    dribble = {};
    kickrequest = {};
    keeper = {};
    setpieceaim = {};
    // Not in the list of records cleared, but a second match must not
    // inherit the first one's last foul.
    foulrecord = {};
    // Set whole again as the match starts (the statistics, the pads, the
    // motion request, the line-ups and tactics of the teams' set-up).
    std::memset(&matchstats, 0, sizeof matchstats);
    std::memset(padslots, 0, sizeof padslots);
    motionrequest = MOTIONREQ{};
    for (LINEUP& l : lineups)
        l = {};
    for (TACTIC& t : formtactics)
        t = {};
    // This pointer leads into matchstate; MATCH_init sets it again before seeding.
    SIMMATH_lastrandom = nullptr;
}

// Only the pointers are kept, so the tables must stay valid at least until MATCH_init hands the
// first five to FORM_init and the last to ANIM_init. Their places in hostdata therefore matter.
void MATCH_setobjects(const void* kickoff, const void* play, const void* penalty, const void* freekick,
                      const void* setpiece, const void* motion)
{
    pitch.hostdata[0] = kickoff;
    pitch.hostdata[1] = play;
    pitch.hostdata[2] = penalty;
    pitch.hostdata[3] = freekick;
    pitch.hostdata[4] = setpiece;
    pitch.hostdata[5] = motion;
}

// All four points are read at once and must not be null; their height is dropped. They wait in st
// until a pitch with built-in outdoor sizes is set, since the indoor and host-made pitches leave
// the bench points alone.
void MATCH_setpitchpoints(const SIMPOINT* a, const SIMPOINT* b, const SIMPOINT* c, const SIMPOINT* d)
{
    const SIMPOINT* points[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        st.custombench[i] = {points[i]->x, 0, points[i]->z};
    matchhooks.defaultbench = 0;
}

// Fills in the basic sizes first, then derives halves, lines and fractions from them whichever
// branch ran, so a host-made pitch needs only its basic sizes. FORM_scale and PLAYER_buildaimzones
// come last, when the whole record is in place.
void MATCH_setpitch(int32_t venue)
{
    PITCH& p = pitch;
    if (venue == VENUE_INDOOR) {
        p.width = 1680;
        p.length = 2784;
        p.boxwidth = 720;
        p.boxdepth = 400;
        p.spotdistance = 320;
        p.areawidth = 720;
        p.areadepth = 400;
        p.barheight = 128;
        p.goalwidth = 256;
        p.netroof = 128;
        p.netdepth = 128;
        p.postwidth = 8;
        p.barwidth = 8;
        p.circleradius = 144;
        p.boardheight = 1600;
        p.standlength = 2784;
        p.standwidth = 1680;
    } else if (venue == VENUE_CUSTOM && p.width != 0 && p.length != 0) {
        // The host has laid out the pitch itself.
    } else {
        // A custom venue with no width or length falls back to venue 1, and p.venue then records 1
        // as well.
        if (venue == VENUE_CUSTOM)
            venue = 1;
        const VENUESIZE& v = VENUESIZES[venue >= 0 && venue <= 2 ? venue : 3];
        p.width = v.width;
        p.length = v.length;
        p.standwidth = v.standwidth;
        p.standlength = v.standlength;
        p.boxwidth = 2112;
        p.boxdepth = 864;
        p.spotdistance = 576;
        p.areawidth = 960;
        p.areadepth = 288;
        if (venue == 6) {
            p.barheight = 128;
            p.goalwidth = 400;
            p.netroof = 96;
            p.netdepth = 148;
        } else {
            p.barheight = 160;
            p.goalwidth = 416;
            p.netroof = 64;
            p.netdepth = 128;
        }
        p.postwidth = 8;
        p.barwidth = 8;
        p.circleradius = 384;
        p.boardheight = 64;
        // MATCH_setpitchpoints sets defaultbench to 0 and the other branch raises it to 1 again,
        // so the host's points serve one pitch and the next gets the built-in ones.
        if (matchhooks.defaultbench == 1) {
            int32_t h = p.width / 2;
            const int32_t bench[4][2] = {{h + 720, -80}, {h + 720, 80}, {h - 480, -112}, {h - 480, 112}};
            for (int i = 0; i < 4; ++i) {
                p.benchpoints[i].x = bench[i][0];
                p.benchpoints[i].z = bench[i][1];
            }
        } else {
            // The host's points a, b, c, d are stored in the order a, c, b, d.
            const int order[4] = {0, 2, 1, 3};
            for (int i = 0; i < 4; ++i) {
                p.benchpoints[i].x = st.custombench[order[i]].x;
                p.benchpoints[i].z = st.custombench[order[i]].z;
            }
            matchhooks.defaultbench = 1;
        }
    }
    p.halfwidth = p.width / 2;
    p.halflength = p.length / 2;
    p.halfboxwidth = p.boxwidth / 2;
    // Measured from the centre: with a length of 6240 and a box depth of 864, the line lies at
    // 3120 - 864 = 2256 towards either goal.
    p.boxline = p.halflength - p.boxdepth;
    p.halfareawidth = p.areawidth / 2;
    p.halfgoalwidth = p.goalwidth / 2;
    p.halfstandwidth = p.standwidth / 2;
    p.halfstandlength = p.standlength / 2;
    p.arealine = p.halflength - p.areadepth;
    p.centre = {0, 0, 0};
    p.spot[0] = {0, 0, -(p.halflength - p.spotdistance)};
    p.spot[1] = {0, 0, p.halflength - p.spotdistance};
    p.goalline[0] = -p.halflength;
    p.goalline[1] = p.halflength;
    p.thirdline[0] = -(p.length / 6);
    p.thirdline[1] = p.length / 6;
    if (p.halflength > 0) {
        // The reciprocal of the half length, scaled by 2^32. For 3120, whole is 21 and rest is 16,
        // which gives 21 * 65536 + 336 = 1376592. Carrying the remainder keeps the precision that
        // 65536 / 3120 alone would lose.
        int32_t whole = 65536 / p.halflength;
        int32_t rest = 65536 % p.halflength;
        p.invhalflength = (whole << 16) + int32_t((int64_t(rest) << 16) / p.halflength);
    } else {
        p.invhalflength = 0;
    }
    p.fifthwidth = p.width / 5;
    p.fifthlength = p.length / 5;
    p.quarterwidth = p.width / 4;
    p.quarterlength = p.length / 4;
    p.thirdwidth = p.width / 3;
    p.thirdlength = p.length / 3;
    p.halfboxdepth = p.boxdepth / 2;
    p.venue = venue;
    FORM_scale();
    PLAYER_buildaimzones();
}

void MATCH_sethostword6(int32_t margin) { ballstate.radius = margin; }

// Holds only until the next MATCH_startperiod, which takes the length from its period record.
void MATCH_sethalflength(int32_t length) { matchclock.periodlength = length; }

void MATCH_setfastmove() { matchstate.flags |= MS::fastmove; }

// MATCH_init clears the pad slots and the teams, so a binding made before it is lost.
void MATCH_bindpad(int32_t slot, int32_t side, int32_t padclass, int32_t, int32_t extrabuttons)
{
    // Slots come from the host's controller table: only 0-19 exist.
    if (slot < 0 || slot >= PADSLOTS)
        return;
    PADSLOT& s = padslots[slot];
    s.padclass = padclass;
    s.extrabuttons = extrabuttons;
    // The old player lets go before the search, so humans stays right and he may be chosen again.
    // A side other than 0 or 1 ends here, with the slot left without a player.
    if (s.player) {
        if (s.player->team)
            s.player->team->humans -= 1;
        s.player->pad = nullptr;
        s.player = nullptr;
    }
    if (side == 0 || side == 1) {
        // The nearest player to the ball, whatever his role and injured or
        // not, who has no pad yet: a player holds one pad, and a second slot
        // bound to him would leave the first pointing at a player whose pad
        // is another's.
        MATCHPLAYER* p = TEAM_findplayer(&ballstate.pos, &matchteams[side], NOSLOT, FIND_HASPAD, METRIC_DISTANCE,
                                         nullptr);
        if (p) {
            matchteams[side].humans += 1;
            p->pad = &s;
            s.player = p;
        }
    }
    // Set even when no player was found. MATCH_tick clears it only after both teams have been
    // updated, so neither misses the change.
    matchstate.flags |= MS::controlschanged;
}

// Clearing comes first, as it would wipe anything set up before it. The set-up is clamped before
// teams and formations draw on it, and the starting scores are written after MATCHSTATS_init so
// that it cannot overwrite them.
void MATCH_init(int32_t seed)
{
    MATCH_clearplay();
    SIMMATH_lastrandom = &matchstate.lastrandom;
    SIMMATH_seedrandom(seed);
    clampsetup();
    TEAM_initsquads();
    // A replay from the same seed must decide as the first run did.
    AI_reset();
    FORM_init(pitch.hostdata[0], pitch.hostdata[1], pitch.hostdata[2], pitch.hostdata[3], pitch.hostdata[4]);
    ANIM_init(pitch.hostdata[5]);
    PAD_init();
    BALL_buildtables();
    REF_init();
    CEREMONY_reset();
    KEEPER_reset();
    MATCHSTATS_init();
    matchstate.focus = &ballstate.pos;
    matchclock.clockflags &= ~CLOCK_DECIDED;
    matchstats.score[0] = matchsetup.side[0].startscore;
    matchstats.score[1] = matchsetup.side[1].startscore;
    matchclock.ticks = 0;
    TEAM_setup(0, matchsetup.side[0].onpitch);
    TEAM_setup(1, matchsetup.side[1].onpitch);
    TEAM_initform(0);
    TEAM_initform(1);
    TEAM_levelratings();
    matchstate.spare116 = 116;
}

void MATCH_startperiod(int32_t index, const MATCHPERIOD* period)
{
    // The support positions still waiting are worked out with the ends they
    // were planned with.
    AI_settlesupport();
    MATCH_resetplay();
    MATCHCLOCK& c = matchclock;
    c.periodkind = period->kind;
    c.periodlength = period->length;
    c.periodindex = index;
    c.periodseconds = c.addedseconds = c.fraction = c.steps = 0;
    c.stoppedticks = c.deadticks = c.countdown = 0;
    c.ownerticks = c.runticks = 0;
    // The period begins dead and held. The mask keeps those two bits, CLOCK_DECIDED and bit 7, and
    // drops CLOCK_PERIODOVER among others; with that one still set, MATCH_tick would return at
    // once.
    c.clockflags = (c.clockflags | 3) & 0x93;
    c.fatiguecount = 0;
    // Ticks between fatigue updates, a ninth of the period at 60 ticks a second: a length of 2700
    // gives 2700 * 60 / 45 * 5 = 18000. The division comes before the last product, so its
    // remainder is dropped.
    c.fatiguelimit = int32_t(uint32_t(period->length) * 60u / 45u * 5u);
    matchstate.kickoffteam = period->side;
    matchteams[0].end = period->side;
    matchteams[1].end = period->side == 0 ? 1 : 0;
    // A shoot-out gives both teams the same end. Phase and ends must be settled before the
    // TEAM_reset calls, which receive them as arguments.
    if (period->kind == PERIOD_SHOOTOUT) {
        matchstate.phase = PHASE_SHOOTOUT;
        matchstate.restart = PHASE_SHOOTOUT;
        matchteams[1].end = period->side;
    }
    TEAM_reset(0, matchteams[0].end, matchstate.phase);
    TEAM_reset(1, matchteams[1].end, matchstate.phase);
    if (index > 0) {
        TEAM_restorespeed(0);
        TEAM_restorespeed(1);
    }
    BALL_reset();
    REF_initperiod(period->kind);
    if (restarttable.decide)
        restarttable.decide(0, period->argument);
    COMM_onkickoff();
}

// The elapsed time is in 16.16 engine ticks. Two calls with 98304, or 1.5 ticks, give n = 1 with a
// half left in fraction, then n = 2 with nothing left, so no time is lost to rounding. A very
// short call gives n = 0, and the modules below still run.
void MATCH_tick(int32_t elapsed)
{
    MATCHCLOCK& c = matchclock;
    if ((c.clockflags & CLOCK_PERIODOVER) || elapsed <= 0)
        return;
    c.fraction = int32_t(uint32_t(c.fraction) + uint32_t(elapsed));
    int32_t n = int32_t(uint32_t(c.fraction) >> 16);
    c.steps = n;
    c.ticks += uint32_t(n);
    c.periodticks += n;
    c.fatiguecount += n;
    c.fraction = int32_t(uint32_t(c.fraction) - (uint32_t(n) << 16));
    if (uint32_t(c.fatiguecount) > uint32_t(c.fatiguelimit)) {
        TEAM_updatefatigue(0);
        TEAM_updatefatigue(1);
        c.fatiguecount = 0;
    }
    // The animation clock gets hundredths of a tick, so 1.5 ticks arrive as 150. The 64-bit
    // product keeps a large elapsed time from overflowing.
    ANIM_advanceclock(int32_t((int64_t(elapsed) * 100) >> 16));
    if (dribble.countdown > 0) {
        dribble.countdown -= n;
        if (dribble.countdown < 0)
            dribble.countdown = 0;
    }
    // The quiet after a throw-in stops at 0: a step of several ticks would
    // carry it past 0 for good, and no offside would be called again.
    if (c.countdown != 0) {
        c.countdown -= n;
        if (c.countdown < 0)
            c.countdown = 0;
    }
    // Flips once per call, however many ticks the call covers.
    matchstate.parity ^= 1;
    MATCH_updatecrowdlevel();
    PAD_update();
    SETPIECE_moveaim();
    BALL_update();
    REF_update();
    // These refreshes run for both teams before either TEAM_update, so that team 0's moves do not
    // slip in between the two teams' measurements.
    TEAM_updatecrossdistances();
    TEAM_updatedistances(0);
    TEAM_updatedistances(1);
    TEAM_updatesupport(0);
    TEAM_updatesupport(1);
    TEAM_updatemood(0);
    TEAM_updatemood(1);
    TEAM_update(0);
    TEAM_update(1);
    matchstate.flags &= ~MS::controlschanged;
    // Nothing is written while the ball is free, so possteam and lastowner go on naming whoever
    // had it last.
    if (matchstate.owner) {
        matchstate.possteam = matchstate.owner->team ? matchstate.owner->team->index : 0;
        matchstate.lastowner = matchstate.owner;
    }
    MATCHSTATS_tallypossession(n);
    COMM_tick();
    if (matchstate.phase == PHASE_INPLAY) {
        // With the ball at a height of 48 or less the focus follows its owner, above that the
        // ball. Outside PHASE_INPLAY the focus stays where it was.
        if (matchstate.owner && ballstate.pos.y <= 48)
            matchstate.focus = &matchstate.owner->mover.pos;
        else
            matchstate.focus = &ballstate.pos;
    }
}

// Clears what belongs to the running play. The result, scorer, crowd and last random number are
// left alone, since they outlast a change of period.
void MATCH_resetplay()
{
    MATCHSTATE& s = matchstate;
    s.phase = 0;
    s.restart = 0;
    s.parity = 0;
    s.possticks = 0;
    s.stillticks = 0;
    s.owner = nullptr;
    s.lastowner = nullptr;
    s.prevowner = nullptr;
    s.looseowner = nullptr;
    s.restartend = 0;
    s.restartteam = 0;
    s.spstage = s.aimmode = s.spresult = 0;
    s.aim = {};
    s.aimpad = nullptr;
    s.sptaker = nullptr;
    s.spreceiver = nullptr;
    s.sparmed = 0;
    s.kicker = nullptr;
    s.owngoal = nullptr;
    // The mask keeps controlschanged, so a pad bound between two periods is still announced in the
    // next tick, while foul, ballout and setpiece are dropped.
    s.flags &= 0xF612;
    s.focus = &ballstate.pos;
    setpieceaim = {};
    setpieceaim.arcpoints[0] = ballstate.pos;
    BALL_setpos(&pitch.centre, 0);
    PLAYER_clearreceiver();
    PLAYER_clearkick();
}

void MATCH_setphase(int32_t phase, int32_t team)
{
    MATCHSTATE& s = matchstate;
    s.prevphase = s.phase;
    s.phase = phase;
    // The team indexes matchteams below, so any number other than 0 or 1, negative ones included,
    // counts as team 0.
    if (uint32_t(team) >= 2)
        team = 0;
    s.restartteam = team;
    s.restartend = matchteams[team].end;
    if (phase == PHASE_INPLAY)
        for (MATCHPLAYER& p : matchplayers)
            p.flags &= ~PF::restartsetup;
    // Both teams are organised only after the phase, the restart team and its end are stored.
    TEAM_organiserestart(0);
    TEAM_organiserestart(1);
}

// Starts from the spot at positive x and z and mirrors it by the signs of the point; 0 counts as
// positive. On a 4320 by 6240 pitch, x -5 and z 900 give x -464 and z 2832. The result is written
// last, so point and out may be the same object.
void MATCH_goalkickpoint(const SIMPOINT* point, SIMPOINT* out)
{
    SIMPOINT p = {pitch.halfareawidth - 16, 0, pitch.arealine};
    if (point->x < 0)
        p.x = -p.x;
    if (point->z < 0)
        p.z = -p.z;
    *out = p;
}

// Mirrors in the same way, 16 units in from both lines: 2144 and 3104 on a 4320 by 6240 pitch.
void MATCH_cornerpoint(const SIMPOINT* point, SIMPOINT* out)
{
    SIMPOINT p = {pitch.halfwidth - 16, 0, pitch.halflength - 16};
    if (point->x < 0)
        p.x = -p.x;
    if (point->z < 0)
        p.z = -p.z;
    *out = p;
}

// True for the box at either end. The lines themselves are outside, and a point behind the goal
// line still counts if it lies between the sides of the box.
int32_t MATCH_inpenaltybox(const SIMPOINT* point)
{
    return absval(point->z) > pitch.boxline && absval(point->x) < pitch.halfboxwidth;
}

void MATCH_updatecrowdlevel()
{
    MATCHSTATE& s = matchstate;
    const SIMPOINT& ball = ballstate.pos;
    // Excitement grows with the distance from the halfway line: at 1560 of 3120 it is 60, and at
    // 2600 it already reaches the upper limit of 100.
    int32_t b = pitch.halflength > 0 ? int32_t(int64_t(absval(ball.z)) * 120 / pitch.halflength) : 0;
    const MATCHPLAYER* p = s.owner ? s.owner : ballstate.lasttoucher;
    if (p && p->team) {
        // End 0 attacks towards positive z. The 20 extra go to the owner's side or, with the ball
        // free, to the last toucher's, so 60 becomes 80.
        bool attackinghalf = p->team->end == 0 ? ball.z >= 0 : ball.z < 0;
        if (attackinghalf)
            b += 20;
    }
    if (s.flags & MS::keeperball)
        b >>= 1;
    b = b < 20 ? 20 : b > 100 ? 100 : b;
    // Each phase takes a share of b: with b at 80, phase 1 aims at 40, phase 2 at 60 and phase 9
    // at 80. Phases 13, 16 and 17 jump to 100 without a ramp, and an unlisted phase keeps the
    // earlier target.
    switch (s.phase) {
    case 0:
        s.crowdtarget = 20;
        s.crowdramp = 180;
        break;
    case 1:
    case 3:
    case 5:
    case 10:
    case 11:
        s.crowdtarget = b >> 1;
        s.crowdramp = 180;
        break;
    case 2:
    case 4:
    case 6:
        s.crowdtarget = (3 * b) >> 2;
        s.crowdramp = 240;
        break;
    case 9:
        s.crowdtarget = b;
        s.crowdramp = 60;
        break;
    case 12:
        s.crowdtarget = 60;
        s.crowdramp = 180;
        break;
    case 13:
    case 16:
    case 17:
        s.crowdlevel = s.crowdtarget = 100;
        break;
    case 14:
    case 15:
        s.crowdtarget = 20;
        s.crowdramp = 420;
        break;
    default:
        break;
    }
    // Half of the smallest b is 10, so the floor of 20 is applied once more.
    if (s.crowdtarget < 20)
        s.crowdtarget = 20;
    if (s.crowdtarget != s.crowdlevel) {
        s.crowdgap = s.crowdlevel - s.crowdtarget;
        s.crowdtimer += matchclock.steps;
        // A fall takes longer as it nears the target: with a ramp of 60, a gap of 60 needs more
        // than 1 tick per point and a gap of 10 more than 6. In a rise the gap is negative and the
        // quotient is never above 0, so each call with at least one whole tick adds a point. The
        // gap cannot be 0 here.
        if (s.crowdramp / s.crowdgap < s.crowdtimer) {
            s.crowdlevel += s.crowdlevel < s.crowdtarget ? 1 : -1;
            s.crowdtimer = 0;
        }
    }
}

} // namespace kova
