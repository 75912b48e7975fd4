// The headless match sweep: whole matches, kick-off to final whistle, for
// many seeds and set-ups, as the match loop plays them. Per match it prints
// the set-up, the result, what happened and a digest of every step's hash of
// the engine's records; at the end, what never happened anywhere in the
// sweep, which seeds hung and which invariants broke. The exit status is 0
// only when every match ended, everything football has happened somewhere
// and nothing broke.
//
//   matchsweep [--seeds N] [--first S] [--long N] [--digests FILE] [--playonly] [--vary] [--quiet]
//              [--digestsonly] [--gate] [--trace FROM:TO] [--football N [--jobs J] [--outdoors]]
//              [--shootouts N]
//
// --long N plays the first N seeds with 45-minute halves (default 8);
// --digests writes "seed digest" lines for comparison with another run;
// --playonly hashes only what play reads (not the ball's frame, the event log
// or the commentary); --vary also changes the library generator, the camera
// heading and the speech answers: its digests must equal --playonly's;
// --digestsonly reports as usual but fails only when it cannot run;
// --gate fails only for a match that hung, broke an invariant or did not
// replay alike (what never happened is reported, not failed);
// --trace prints a line a step (phase, referee, ball, owner, every player's
// state and place) while the clock is within ticks FROM-TO;
// --football N prints the football report instead: N matches (seeds from
// --first on) of the game's defaults outdoors and indoors, per-match figures
// beside real football's and arena football's (J processes share the
// matches; --outdoors leaves the indoor matches out and their column at
// zero). It fails only for a match that hung or broke an invariant.
// --shootouts N plays N shoot-outs of that set-up outdoors, each from its
// start, and prints the share of kicks scored.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "hosts/hostmachine.h"
#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "engine/offside.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// The football the sweep must see somewhere.
enum EVENT : int {
    EV_GOAL,
    EV_OWNGOAL,
    EV_SHOT,
    EV_SAVE,
    EV_CORNER,
    EV_THROWIN,
    EV_GOALKICK,
    EV_FREEKICK,
    EV_PENALTY,
    EV_OFFSIDE,
    EV_FOUL,
    EV_YELLOW,
    EV_RED,
    EV_INJURY,
    EV_SUBSTITUTION,
    EV_EXTRATIME,
    EV_SHOOTOUT,
    EV_COUNT
};
constexpr const char* EVENTNAMES[EV_COUNT] = {"goals",      "own goals",    "shots",      "saves",     "corners",
                                              "throw-ins",  "goal kicks",   "free kicks", "penalties", "offsides",
                                              "fouls",      "yellow cards", "red cards",  "injuries",  "substitutions",
                                              "extra time", "shoot-outs"};

// Kick kinds 0-18 as the kick request holds them; 19 counts a ball that
// someone touched after its kick.
constexpr int32_t KICKKINDS = 20, KICKOTHER = 19, KICK_LOFTED = 1, KICK_GROUND = 2, KICK_HEADER = 4, KICK_POKE = 9;

// Angles off straight forward, in degrees: under 10, 10-30, 30-60, 60 or more.
constexpr int32_t CLEARBANDS = 4;
constexpr const char* CLEARNAMES[CLEARBANDS] = {"0-10", "10-30", "30-60", "60+"};
int32_t clearband(int32_t dx, int32_t dz, int32_t end)
{
    const double forward = end == 0 ? double(dz) : -double(dz);
    const double a = std::atan2(std::abs(double(dx)), forward) * 180 / M_PI;
    return a < 10 ? 0 : a < 30 ? 1 : a < 60 ? 2 : 3;
}

// Restarts that resume play: phases 0 to 5.
constexpr int32_t RESTARTKINDS = 6;
// The walk-in by whom it waits for: the taker (or the kick-off's partner,
// or the goalkeeper at a goal kick) still on his way, else an opponent still
// walking out of the way, else a team-mate still walking to his place, else
// nobody in set-up (the referee's whistle, a deferred state change).
enum DEADSTAGE : int32_t { DS_STOPPAGE, DS_WALKTAKER, DS_WALKTHEM, DS_WALKMATES, DS_WALKREST, DS_TAKER, DEADSTAGES };
constexpr const char* DEADSTAGENAMES[DEADSTAGES] = {"stoppage",   "  the taker", "  opponents",
                                                    "  team-mates", "  nobody",    "taker"};

// Whom the walk-in waits for this step.
DEADSTAGE walkinstage()
{
    const int32_t own = matchstate.restartteam;
    bool them = false, mates = false;
    for (int32_t t = 0; t < 2; ++t)
        for (int32_t i = 0; i < matchteams[t].count && i < 11; ++i) {
            const MATCHPLAYER* p = matchteams[t].players[i];
            if (!p || !(p->flags & PF::restartsetup))
                continue;
            if (t != own)
                them = true;
            else if (p->state == PS::position)
                mates = true;
            else
                return DS_WALKTAKER;
        }
    return them ? DS_WALKTHEM : mates ? DS_WALKMATES : DS_WALKREST;
}
constexpr const char* RESTARTNAMES[RESTARTKINDS] = {"kick-off",  "throw-in", "corner",
                                                    "goal kick", "penalty",  "free kick"};

// Who has the ball next after a ground pass of 240 or more in play: a
// team-mate, the passer himself, an opponent, or nobody before play stops.
enum PASSEND : int32_t { PE_MATE, PE_PASSER, PE_OPPONENT, PE_DEAD, PE_COUNT };

// Where the goals come from, for the football report: the last kick before
// each goal (its kind, its distance from the goal it went into), the ball's
// rebounds off the arena's walls, the conceding keeper, and what the
// penalties were given for. Goals of the shoot-out are not counted.
constexpr int32_t DISTBANDS = 6; // from the goal's centre: 200, 400, 600, 900, 1400, farther
constexpr int32_t DISTBAND[DISTBANDS - 1] = {200, 400, 600, 900, 1400};
constexpr const char* DISTNAMES[DISTBANDS] = {"0-200", "200-400", "400-600", "600-900", "900-1400", "1400+"};
// The keeper's state when the ball entered his goal, grouped.
enum KEEPERAT : int32_t { KA_STAND, KA_SHOT, KA_CROSS, KA_CLAIM, KA_SAVE, KA_DOWN, KA_OTHER, KA_COUNT };
constexpr const char* KEEPERATNAMES[KA_COUNT] = {"positioning (24)",   "lining up a shot (46)",
                                                 "cross or across (49, 50)", "claim (53)",
                                                 "saving (25-27, 54)", "down or tackling",
                                                 "other"};
struct GOALTRACE {
    int64_t kickoffs = 0, sidewalls = 0, endwalls = 0, savetries = 0, goals = 0, owngoals = 0;
    // Kicks of kind 3 in play by distance: shots, and the long ground balls
    // the kick profile turns into that kind.
    int64_t shotsby[DISTBANDS] = {};
    int64_t goalsby[DISTBANDS] = {};
    int64_t goalkind[KICKKINDS] = {};
    // Shots and saves as the match statistics count them, by the kind and
    // the distance band of the last kick before each.
    int64_t shotkind[KICKKINDS] = {}, savekind[KICKKINDS] = {};
    int64_t shotband[DISTBANDS] = {}, saveband[DISTBANDS] = {};
    // Goal kicks by the kind of the kick that sent the ball out; falls (a
    // player entering state 11, where an injury is drawn); sliding and
    // standing tackles begun (only a slide can foul); of the outfield
    // players' slides, those begun at an owner all but standing (below 0.5:
    // the closing-down tackle point lies ten raw velocity words ahead of the
    // ball, so a running owner is never in range).
    int64_t goalkicksafter[KICKKINDS] = {}, falls = 0, slides = 0, standing = 0;
    int64_t outfieldslides = 0, slidesatstill = 0;
    // Corners by the kind of the kick that sent the ball out, and of them
    // those the defending keeper touched last.
    int64_t cornersafter[KICKKINDS] = {}, cornersoffkeeper = 0;
    // Save attempts by save type (1-15), how each ended (the keeper holding
    // the ball, the keeper touching it last, neither), and the corners and
    // goals that followed a keeper's last save of each type.
    int64_t savesoftype[16] = {}, heldoftype[16] = {}, parriedoftype[16] = {};
    int64_t cornersoftype[16] = {}, goalsoftype[16] = {};
    // Offside: the named receiver's margin beyond the last defender at each
    // forward kick in play (0, 1-32, 33-96, 97+), and the steps in play with
    // the attacking team's foremost player that far beyond.
    int64_t receivermargin[4] = {}, foremostmargin[4] = {};
    int64_t goalafterwall = 0, goaltried = 0, goalkeeperat[KA_COUNT] = {};
    int64_t keeperout = 0; // the keeper more than 128 before his line at the kick
    int64_t fouls[7] = {}, boxfouls = 0;
    // Save attempts whose animation reached its ball contact, the ticks to
    // it the keeper's choice foresaw and those it took; goals scored while
    // a save still waited for its contact.
    int64_t savecontacts = 0, saveforeseen = 0, savetaken = 0, goalbeforecontact = 0;
    int64_t penalties[7] = {}, penaltiesbykeeper = 0, penaltygoals = 0;
    int64_t outfield = 0; // outfield players on the pitch, per match
};

struct OPTIONS {
    int32_t seeds = 128, first = 0, longseeds = 8;
    const char* digests = nullptr;
    bool playonly = false, vary = false, quiet = false, digestsonly = false, gate = false;
    int64_t tracefrom = -1, traceto = -1;
    int32_t football = 0, jobs = 1, shootouts = 0;
    bool outdoors = false; // the football report without its indoor matches
};

OPTIONS options;

struct OUTCOME {
    int64_t events[EV_COUNT] = {};
    bool ended = false;
    int32_t hungperiod = -1;
    int32_t periods = 0;
    int64_t ticks = 0;
    uint64_t digest = 1469598103934665603ull;
    std::vector<std::string> broken; // invariants
    // For the football report: ticks of the halves, of them with the ball in
    // play and in the middle third; ticks and offsides before the first red
    // card (eleven against eleven when the match began so).
    int64_t halfticks = 0, inplayticks = 0, midticks = 0, fullticks = 0, fulloffsides = 0;
    // Kicks in play by kind, and the throw-ins by the kind of the kick that
    // sent the ball out (KICKOTHER when someone touched it after).
    int64_t kicks[KICKKINDS] = {}, throwinsafter[KICKKINDS] = {};
    // Throw-ins after a kick that named a receiver (a pass, a cross, a
    // header on), after a lofted kick that named none (a clearance or a long
    // ball forward), and after anything else.
    int64_t throwinsafterpass = 0, throwinsafterclear = 0;
    // Lofted kicks in play that named no receiver, by their angle off
    // straight forward, and the throw-ins that followed them untouched.
    int64_t clears[CLEARBANDS] = {}, clearsout[CLEARBANDS] = {};
    // The halves' dead ticks before each resumption of play, by the restart
    // that resumed it (kick-off, throw-in, corner, goal kick, penalty, free
    // kick), and how many of each.
    int64_t deadby[RESTARTKINDS] = {}, resumedby[RESTARTKINDS] = {};
    // The same dead ticks by stage: before the players were sent to their
    // places (a foul, an offside, a goal), while they walked there, and
    // from then until the taker's kick.
    int64_t deadstage[RESTARTKINDS][DEADSTAGES] = {};
    int64_t passends[PE_COUNT] = {};
    GOALTRACE trace;
};

// The squads' players are made as the synthetic disc's are.
void discplayers(TESTMATCHCONFIG& c) { c.bias = TEAMWRITER_attributebias; }

// The set-up of seed s: every choice turns at its own rate, so the sweep
// meets every value of each and many mixtures.
TESTMATCHCONFIG configof(int32_t s, bool longhalves)
{
    static constexpr int32_t VENUES[6] = {0, 1, 2, 3, 4, 6};
    static constexpr int32_t RATINGS[3][2] = {{16, 6}, {11, 11}, {6, 16}};
    TESTMATCHCONFIG c;
    c.seed = s;
    switch (s % 3) {
    case 0:
        c.gametype = GAME_FRIENDLY, c.levelrule = 3;
        break;
    case 1:
        c.gametype = GAME_PLAYOFF, c.levelrule = 2;
        break;
    default:
        c.gametype = GAME_SEASON, c.levelrule = 0;
        break;
    }
    c.venue = VENUES[(s / 3) % 6];
    c.weather = (s / 2) % 4;
    c.skill = (s / 5) % 3;
    c.bookings = (s / 7) % 3;
    c.ruleflags = RULE_ALWAYS | RULE_COMMENTARY | (((s >> 2) & 1) ? 0 : RULE_OFFSIDE) |
        (((s >> 3) & 1) ? 0 : RULE_INJURIES);
    c.clockstops = (s >> 4) & 1;
    c.halfminutes = longhalves ? 45 : 2;
    // Formations 0-3 are the eleven-a-side shapes, 4-8 the six-a-side ones:
    // an outdoor side in a six-a-side shape would be cut to six players.
    if (c.venue == VENUE_INDOOR) {
        c.formation[0] = 4 + s % 5;
        c.formation[1] = 4 + (s * 5 + 3) % 5;
    } else {
        c.formation[0] = s % 4;
        c.formation[1] = (s * 5 + 3) % 4;
    }
    const int32_t r = (s / 4) % 3;
    c.rating[0] = RATINGS[r][0];
    c.rating[1] = RATINGS[r][1];
    if (c.venue == VENUE_INDOOR) {
        c.onpitch[0] = c.onpitch[1] = 6;
    } else if (s % 8 == 5) {
        c.onpitch[0] = c.onpitch[1] = 7;
    } else if (s % 8 == 6) {
        c.onpitch[0] = 5, c.onpitch[1] = 8;
    }
    c.humans = s % 5 == 3 ? 1 : s % 7 == 6 ? 2 : 0;
    discplayers(c);
    return c;
}

// The host answers that --vary changes: none feeds play.
int32_t varyheading(int32_t h)
{
    TESTHOST::record(16, h);
    return int32_t(matchclock.ticks * 37u) & 1023;
}
int32_t varysaycue(int32_t, int32_t, int32_t cue, int32_t) { return (cue + int32_t(matchclock.ticks)) & 1; }

bool inarena(const SIMPOINT& p)
{
    const int32_t w = (pitch.halfstandwidth > pitch.halfwidth ? pitch.halfstandwidth : pitch.halfwidth) + 64;
    const int32_t l = (pitch.halfstandlength > pitch.halflength ? pitch.halfstandlength : pitch.halflength) + 64;
    return p.x >= -w && p.x <= w && p.z >= -l && p.z <= l;
}

// The ball may fly on over the stands until the crowd catches it and throws
// it back, but only once it is out of play or play has stopped (a kick after
// the whistle), and the stands end somewhere.
bool ballinarena()
{
    const SIMPOINT& p = ballstate.pos;
    if (inarena(p))
        return true;
    // In a goal's net, which stands behind the line (indoors the stands end
    // at the line).
    if (std::abs(p.x) <= pitch.halfgoalwidth + pitch.postwidth + 64 &&
        std::abs(p.z) <= pitch.halflength + pitch.netdepth + 64)
        return true;
    const int32_t beyond = std::max(std::abs(p.x) - pitch.halfstandwidth, std::abs(p.z) - pitch.halfstandlength);
    return (ballstate.outofplay || matchstate.phase != PHASE_INPLAY) && beyond <= 2048;
}

void broke(OUTCOME& o, const std::string& what)
{
    if (o.broken.size() < 8)
        o.broken.push_back(what + " at tick " + std::to_string(matchclock.ticks));
}

// One line a step for following a fault down to the tick.
void traceline()
{
    const int64_t t = matchclock.ticks;
    if (t < options.tracefrom || t > options.traceto)
        return;
    const BALLSTATE& b = ballstate;
    std::printf("t %lld ph %d rs %d ref %d/%d/%d cd %d ball %d,%d,%d v %d,%d out %d own %d",
                static_cast<long long>(t), matchstate.phase, matchstate.restart, referee.state, referee.step,
                referee.substep, matchclock.countdown, b.pos.x, b.pos.y, b.pos.z, b.vx, b.vz, b.outofplay,
                matchstate.owner ? int32_t(matchstate.owner - matchplayers) : -1);
    std::printf(" rt %d spot %d,%d", referee.ticks, b.restartspot.x, b.restartspot.z);
    if (const MATCHPLAYER* o = matchstate.owner)
        std::printf(" ownerstep %d target %d,%d", o->statearg, o->mover.target.x, o->mover.target.z);
    for (const MATCHPLAYER& p : matchplayers)
        if (p.team)
            std::printf(" | %d:%d %d,%d", int32_t(&p - matchplayers), p.state, p.mover.pos.x, p.mover.pos.z);
    std::printf("\n");
}

// Checks that hold after every step.
void stepchecks(OUTCOME& o)
{
    for (const MATCHTEAM& t : matchteams)
        for (int i = 0; i < t.count && i < 11; ++i)
            if (!(t.players[i]->flags & PF::offpitch) && !inarena(t.players[i]->mover.pos)) {
                const MATCHPLAYER& p = *t.players[i];
                broke(o, "a player left the arena (player " + std::to_string(&p - matchplayers) + ", state " +
                             std::to_string(p.state) + ", at " + std::to_string(p.mover.pos.x) + "," +
                             std::to_string(p.mover.pos.z) + ")");
                break;
            }
    if (!ballinarena())
        broke(o, "the ball left the arena (at " + std::to_string(ballstate.pos.x) + "," +
                     std::to_string(ballstate.pos.y) + "," + std::to_string(ballstate.pos.z) + ")");
    if (motionpool.count > 0 && motionpool.freecount <= 0)
        broke(o, "the motion pool is full");
    const int32_t* a = matchstats.teamstats[0].header;
    const int32_t* b = matchstats.teamstats[1].header;
    if (a[TS::attackticks] != b[TS::defendticks] || a[TS::midticks] != b[TS::midticks] ||
        a[TS::defendticks] != b[TS::attackticks])
        broke(o, "territory ticks do not add up");
}

// The score against the goal log (outside shoot-outs), while the log holds
// every goal: a full log takes no more.
void scorecheck(OUTCOME& o)
{
    if (matchstats.goalcount >= GOALLOG_SIZE)
        return;
    int32_t goals[2] = {matchsetup.side[0].startscore, matchsetup.side[1].startscore};
    for (int32_t i = 0; i < matchstats.goalcount; ++i) {
        const uint8_t f = matchstats.goallog[i][0];
        goals[(f & 1) ^ ((f >> 1) & 1)] += 1;
    }
    if (goals[0] != matchstats.score[0] || goals[1] != matchstats.score[1])
        broke(o, "the score differs from the goal log");
}

int32_t redcards()
{
    int32_t n = 0;
    const int32_t k = matchstats.cardcount < CARDLOG_SIZE ? matchstats.cardcount : CARDLOG_SIZE;
    for (int32_t i = 0; i < k; ++i)
        n += (matchstats.cardlog[i][0] & 2) ? 1 : 0;
    return n;
}

// The match of set-up 'c'; 'halves' stops after the two halves.
OUTCOME play(const TESTMATCHCONFIG& c, bool playonly, bool vary, bool halves = false)
{
    OUTCOME o;
    TESTHOST::configure(c);
    TESTHOST::keepcalls = false;
    TESTHOST::startmatch(c);
    if (vary) {
        seedrandom(uint32_t(c.seed) * 7919u + 13u);
        MATCH_setballhook(varyheading);
        MATCH_setspeechhooks(varysaycue, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    int32_t lastphase = matchstate.phase;
    // Slides and pushes alike leave a foul record; a record that differs
    // from the step before is a new foul.
    FOULRECORD lastfoul = foulrecord;
    // The last kick in play: the ball leaves a new spot or along a new
    // vector.
    SIMPOINT launchfrom = ballstate.launchpos;
    KICKVECTOR launchalong = ballstate.kick;
    const MATCHPLAYER* lastkicker = nullptr;
    int32_t lastkind = -1;
    bool lastnamed = false; // the last kick in play named a receiver
    int32_t lastclear = -1; // its angle band when it was a lofted kick that named none
    // The goal trace: the last kick of any phase and what followed it; the
    // kick that entered the goal; the keepers' last states; the ball's last
    // velocity (a wall turns it round).
    GOALTRACE& g = o.trace;
    struct TRACEDKICK {
        int32_t kind = KICKOTHER, band = 0;
        const MATCHTEAM* team = nullptr;
        bool wall = false, tried = false, keeperout = false, penalty = false;
    } kick;
    int32_t keeperstates[2] = {-1, -1}, keepersteps[2] = {-1, -1};
    uint32_t savestart[2] = {}; // the tick each keeper's save began
    int32_t saveforeseen[2] = {};
    int32_t savetypeof[2] = {}; // each keeper's latest save type
    bool saveheld[2] = {}, savetouched[2] = {}, savecounted[2] = {};
    bool penaltydue = false; // the next kick is a penalty's
    int32_t ballvx = ballstate.vel16.x, ballvz = ballstate.vel16.z;
    int32_t goalsseen = matchstats.score[0] + matchstats.score[1];
    // The ground pass in flight: its passer, and whether the ball has left him.
    const MATCHPLAYER* passer = nullptr;
    bool passleft = false;
    auto passend = [&](const MATCHPLAYER* by) {
        o.passends[!by ? PE_DEAD : by == passer ? PE_PASSER : by->team == passer->team ? PE_MATE : PE_OPPONENT] += 1;
        passer = nullptr;
    };
    int64_t deadrun = 0; // dead ticks since play last stopped
    int64_t stagerun[DEADSTAGES] = {};
    int32_t deadphase = -1; // the last restart phase since then
    int32_t statebefore[22];
    std::fill(std::begin(statebefore), std::end(statebefore), -1);
    auto marginband = [](int32_t m) { return m <= 0 ? 0 : m <= 32 ? 1 : m <= 96 ? 2 : 3; };
    auto statsum = [](int32_t word) {
        return matchstats.teamstats[0].header[word] + matchstats.teamstats[1].header[word];
    };
    int32_t shotsseen = statsum(TS::shots), savesseen = statsum(TS::saves);
    auto keeperof = [](const MATCHTEAM* t) -> const MATCHPLAYER* {
        for (int32_t i = 0; t && i < t->count && i < 11; ++i)
            if (t->players[i]->slot == 0 && !(t->players[i]->flags & PF::offpitch))
                return t->players[i];
        return nullptr;
    };
    auto saving = [](int32_t state) { return state == 25 || state == 26 || state == 27 || state == 54; };
    auto each = [&] {
        const BALLSTATE& ball = ballstate;
        if (ball.launchpos.x != launchfrom.x || ball.launchpos.z != launchfrom.z || ball.kick.dx != launchalong.dx ||
            ball.kick.dz != launchalong.dz || ball.kick.length != launchalong.length) {
            launchfrom = ball.launchpos;
            launchalong = ball.kick;
            // A placement leaves no vector and no toucher: no kick.
            const bool kicked = ball.lasttoucher && (ball.kick.length || ball.kick.dx || ball.kick.dz);
            lastkind = -1;
            if (matchstate.phase == PHASE_INPLAY && kicked) {
                lastkind = kickrequest.kind >= 0 && kickrequest.kind < KICKOTHER ? kickrequest.kind : KICKOTHER;
                lastkicker = ball.lasttoucher;
                lastnamed = kickrequest.kicker == lastkicker && kickrequest.receiver;
                lastclear = -1;
                if (!lastnamed && lastkind == KICK_LOFTED && lastkicker->team)
                    lastclear = clearband(ball.kick.dx, ball.kick.dz, lastkicker->team->end);
                if (lastclear >= 0)
                    o.clears[lastclear] += 1;
                o.kicks[lastkind] += 1;
                if (passer)
                    passend(ball.lasttoucher);
                // Passes, not the short touches of a dribble.
                if (lastkind == KICK_GROUND && ball.kick.length >= 240)
                    passer = ball.lasttoucher, passleft = false;
                const MATCHTEAM* kt = lastkicker->team;
                const MATCHPLAYER* r = kickrequest.receiver;
                const bool forward = kt && (kt->end == 1 ? ball.kick.dz <= 0 : ball.kick.dz >= 0);
                if (forward && r && r->team == kt && kt->other)
                    g.receivermargin[marginband(PLAYER_offsidemargin(r, kt->other->lastdefender))] += 1;
            }
            if (kicked && ball.lasttoucher->team) {
                const MATCHPLAYER* k = ball.lasttoucher;
                // A rebound off a body goes through the launch without a request of its own.
                kick = {};
                kick.kind = kickrequest.kicker == k && kickrequest.kind >= 0 && kickrequest.kind < KICKOTHER
                    ? kickrequest.kind
                    : KICKOTHER;
                kick.team = k->team;
                const double dz = double(k->team->end == 0 ? pitch.halflength : -pitch.halflength) - ball.launchpos.z;
                const double d = std::sqrt(dz * dz + double(ball.launchpos.x) * ball.launchpos.x);
                while (kick.band < DISTBANDS - 1 && d >= DISTBAND[kick.band])
                    ++kick.band;
                const MATCHPLAYER* keeper = keeperof(k->team->other);
                kick.keeperout = keeper && std::abs(keeper->mover.pos.z) < pitch.halflength - 128;
                kick.penalty = penaltydue;
                penaltydue = false;
                if (matchstate.phase == PHASE_INPLAY && kick.kind == 3)
                    g.shotsby[kick.band] += 1;
            }
        }
        // The arena's walls turn the ball round where it meets them.
        const bool walls = pitch.venue == VENUE_INDOOR || (matchsetup.ruleflags & RULE_WALLS);
        if (walls && (ball.vel16.x ^ ballvx) < 0 && std::abs(ball.pos.x) >= pitch.halfwidth - ball.radius - 2)
            g.sidewalls += 1, kick.wall = true;
        if (walls && (ball.vel16.z ^ ballvz) < 0 && std::abs(ball.pos.z) >= pitch.halflength - ball.radius - 2)
            g.endwalls += 1, kick.wall = true;
        ballvx = ball.vel16.x, ballvz = ball.vel16.z;
        // The engine scores in the step the ball crosses the line and
        // puts it on the centre spot: the last kick and the keeper's state
        // of the step before tell how it went in.
        const int32_t goalsnow = matchstats.score[0] + matchstats.score[1];
        if (goalsnow > goalsseen && matchclock.periodkind != PERIOD_SHOOTOUT) {
            // The goal at +z is defended by the team whose end is 1.
            const int32_t defending = matchteams[0].end == (ball.outpos.z > 0 ? 1 : 0) ? 0 : 1;
            const int32_t s = keeperstates[defending];
            g.goals += 1;
            const int32_t n = matchstats.goalcount;
            g.owngoals += n > 0 && n <= GOALLOG_SIZE && (matchstats.goallog[n - 1][0] & 2);
            g.goalsby[kick.band] += 1;
            g.goalkind[kick.kind] += 1;
            g.goalafterwall += kick.wall;
            g.goaltried += kick.tried;
            g.keeperout += kick.keeperout;
            g.penaltygoals += kick.penalty;
            g.goalkeeperat[s == 24             ? KA_STAND
                           : s == 46           ? KA_SHOT
                           : s == 49 || s == 50 ? KA_CROSS
                           : s == 53           ? KA_CLAIM
                           : saving(s)         ? KA_SAVE
                           : s >= 7 && s <= 12 ? KA_DOWN
                                               : KA_OTHER] += 1;
            g.goalbeforecontact += saving(s) && keepersteps[defending] <= 1;
            g.goalsoftype[kick.tried ? savetypeof[defending] : 0] += 1;
        }
        goalsseen = goalsnow;
        for (int32_t i = 0; i < 22; ++i) {
            const int32_t st = matchplayers[i].team ? matchplayers[i].state : -1;
            g.falls += st == PS::fallen && statebefore[i] != PS::fallen;
            const bool slid = st == PS::slide && statebefore[i] != PS::slide;
            g.slides += slid;
            if (slid && matchplayers[i].slot != 0) {
                const MATCHPLAYER* o = matchstate.owner;
                g.outfieldslides += 1;
                g.slidesatstill += o && o->team != matchplayers[i].team && o->mover.velocity.length < (1 << 15);
            }
            g.standing += st == PS::tackle && statebefore[i] != PS::tackle;
            statebefore[i] = st;
        }
        if (matchstate.phase == PHASE_INPLAY && matchstate.owner && matchstate.owner->team &&
            matchstate.owner->team->other) {
            const MATCHTEAM* at = matchstate.owner->team;
            g.foremostmargin[marginband(PLAYER_offsidemargin(at->foremost, at->other->lastdefender))] +=
                matchclock.steps;
        }
        if (matchclock.periodkind != PERIOD_SHOOTOUT) {
            const int32_t shotsnow = statsum(TS::shots), savesnow = statsum(TS::saves);
            g.shotkind[kick.kind] += shotsnow - shotsseen;
            g.shotband[kick.band] += shotsnow - shotsseen;
            g.savekind[kick.kind] += savesnow - savesseen;
            g.saveband[kick.band] += savesnow - savesseen;
        }
        shotsseen = statsum(TS::shots), savesseen = statsum(TS::saves);
        for (int32_t t = 0; t < 2; ++t) {
            const MATCHPLAYER* k = keeperof(&matchteams[t]);
            const int32_t state = k ? k->state : -1;
            const int32_t step = k ? k->statearg : -1;
            if (saving(state) && !saving(keeperstates[t]) && matchstate.phase == PHASE_INPLAY) {
                g.savetries += 1;
                if (kick.team && kick.team != &matchteams[t])
                    kick.tried = true;
                savestart[t] = matchclock.ticks;
                saveforeseen[t] = KEEPER_reachtime(k, keeper.savetype);
                savetypeof[t] = keeper.savetype >= 1 && keeper.savetype <= 15 ? keeper.savetype : 0;
                g.savesoftype[savetypeof[t]] += 1;
                saveheld[t] = savetouched[t] = false, savecounted[t] = true;
            }
            // How the save went, seen while it runs: a ball that leaves the
            // field after a touch ends play before the save ends.
            if (saving(state) && matchstate.owner == k)
                saveheld[t] = true;
            if (saving(state) && ballstate.lasttoucher == k)
                savetouched[t] = true;
            if (!saving(state) && saving(keeperstates[t]) && savecounted[t]) {
                savecounted[t] = false;
                g.heldoftype[savetypeof[t]] += saveheld[t];
                g.parriedoftype[savetypeof[t]] += !saveheld[t] && savetouched[t];
            }
            // Steps 0 and 1 wait for the contact, which step 2 judges in the
            // same tick; a save that ends without one clears the contact.
            if (saving(state) && saving(keeperstates[t]) && keepersteps[t] <= 1 && step >= 2 && ballstate.contactset) {
                g.savecontacts += 1;
                g.saveforeseen += saveforeseen[t];
                g.savetaken += int64_t(matchclock.ticks - savestart[t]);
            }
            keeperstates[t] = state;
            keepersteps[t] = step;
        }
        uint64_t h = TESTHOST::hash(!playonly, !playonly);
        for (int i = 0; i < 8; ++i) {
            o.digest ^= uint8_t(h >> (8 * i));
            o.digest *= 1099511628211ull;
        }
        if (passer) {
            // The ball's next owner, or its next toucher (placing the ball at
            // a player's feet or off a wall leaves it without one).
            const MATCHPLAYER* owner = matchstate.owner;
            const MATCHPLAYER* toucher = ballstate.lasttoucher;
            if (matchstate.phase != PHASE_INPLAY)
                passend(nullptr);
            else if (owner && owner != passer)
                passend(owner);
            else if (toucher && toucher != passer)
                passend(toucher);
            else if (owner == passer && passleft)
                passend(passer);
            else if (!owner)
                passleft = true;
        }
        const int32_t phase = matchstate.phase;
        if (phase != lastphase) {
            if (phase == 1 && lastphase == PHASE_INPLAY && lastkind >= 0) {
                const bool untouched = ballstate.lasttoucher == lastkicker;
                o.throwinsafter[untouched ? lastkind : KICKOTHER] += 1;
                o.throwinsafterpass += untouched && lastnamed;
                o.throwinsafterclear += untouched && !lastnamed && lastkind == KICK_LOFTED;
                if (untouched && lastclear >= 0)
                    o.clearsout[lastclear] += 1;
            }
            if (phase == 3 && lastphase == PHASE_INPLAY && lastkind >= 0)
                g.goalkicksafter[ballstate.lasttoucher == lastkicker ? lastkind : KICKOTHER] += 1;
            if (phase == 2 && lastphase == PHASE_INPLAY && lastkind >= 0) {
                g.cornersafter[ballstate.lasttoucher == lastkicker ? lastkind : KICKOTHER] += 1;
                const MATCHPLAYER* lt = ballstate.lasttoucher;
                if (lt && lt->slot == 0 && lt->team) {
                    g.cornersoffkeeper += 1;
                    g.cornersoftype[savetypeof[lt->team == &matchteams[0] ? 0 : 1]] += 1;
                }
            }
            if (phase != PHASE_INPLAY)
                lastkind = -1;
            switch (phase) {
            case 0:
                g.kickoffs += 1;
                break;
            case 1:
                o.events[EV_THROWIN] += 1;
                break;
            case 3:
                o.events[EV_GOALKICK] += 1;
                break;
            case 4:
                o.events[EV_PENALTY] += 1;
                g.penalties[foulrecord.kind >= 0 && foulrecord.kind < 7 ? foulrecord.kind : 0] += 1;
                g.penaltiesbykeeper += foulrecord.culprit && foulrecord.culprit->slot == 0;
                penaltydue = true;
                break;
            case 5:
                o.events[EV_FREEKICK] += 1;
                break;
            case 11:
                o.events[EV_OFFSIDE] += 1;
                if (redcards() == 0)
                    o.fulloffsides += 1;
                break;
            default:
                break;
            }
            lastphase = phase;
        }
        const FOULRECORD& f = foulrecord;
        if (f.kind != lastfoul.kind || f.culprit != lastfoul.culprit || f.victim != lastfoul.victim ||
            f.spot.x != lastfoul.spot.x || f.spot.z != lastfoul.spot.z) {
            if (f.kind >= 4 && f.kind <= 6) {
                o.events[EV_FOUL] += 1;
                g.fouls[f.kind] += 1;
                g.boxfouls += f.penalty != 0;
            }
            lastfoul = f;
        }
        if (matchclock.periodindex < 2) {
            if (matchstate.phase != PHASE_INPLAY) {
                deadrun += matchclock.steps;
                deadphase = matchstate.phase;
                const bool placed = deadphase >= 0 && deadphase < RESTARTKINDS;
                stagerun[!placed ? DS_STOPPAGE : (matchstate.flags & MS::walkin) ? walkinstage() : DS_TAKER] +=
                    matchclock.steps;
            } else if (deadrun > 0) {
                if (deadphase >= 0 && deadphase < RESTARTKINDS) {
                    o.deadby[deadphase] += deadrun, o.resumedby[deadphase] += 1;
                    for (int32_t st = 0; st < DEADSTAGES; ++st)
                        o.deadstage[deadphase][st] += stagerun[st];
                }
                deadrun = 0;
                std::fill(std::begin(stagerun), std::end(stagerun), 0);
            }
            o.halfticks += matchclock.steps;
            if (redcards() == 0)
                o.fullticks += matchclock.steps;
        }
        stepchecks(o);
        if (options.tracefrom >= 0)
            traceline();
    };
    for (int32_t index = 0; index < 5; ++index) {
        if (TESTHOST::periods[index].kind == PERIOD_EXTRATIME && index == 2)
            o.events[EV_EXTRATIME] += 1;
        if (TESTHOST::periods[index].kind == PERIOD_SHOOTOUT)
            o.events[EV_SHOOTOUT] += 1;
        o.periods = index + 1;
        if (!TESTHOST::playperiod(index, each)) {
            o.hungperiod = index;
            break;
        }
        if (TESTHOST::periods[index].kind != PERIOD_SHOOTOUT)
            scorecheck(o);
        if ((matchclock.clockflags & CLOCK_DECIDED) || (halves && index == 1)) {
            o.ended = true;
            break;
        }
    }
    {
        const int32_t* t = matchstats.teamstats[0].header;
        o.inplayticks = int64_t(t[TS::attackticks]) + t[TS::midticks] + t[TS::defendticks];
        o.midticks = t[TS::midticks];
    }
    if (o.periods == 5 && o.hungperiod < 0)
        o.ended = true;
    o.ticks = matchclock.ticks;
    const int32_t n = matchstats.goalcount < GOALLOG_SIZE ? matchstats.goalcount : GOALLOG_SIZE;
    for (int32_t i = 0; i < n; ++i)
        o.events[(matchstats.goallog[i][0] & 2) ? EV_OWNGOAL : EV_GOAL] += 1;
    const int32_t k = matchstats.cardcount < CARDLOG_SIZE ? matchstats.cardcount : CARDLOG_SIZE;
    for (int32_t i = 0; i < k; ++i)
        o.events[(matchstats.cardlog[i][0] & 2) ? EV_RED : EV_YELLOW] += 1;
    for (const TEAMSTATS& t : matchstats.teamstats) {
        o.events[EV_SHOT] += t.header[TS::shots];
        o.events[EV_SAVE] += t.header[TS::saves];
        o.events[EV_CORNER] += t.header[TS::corners];
    }
    o.events[EV_INJURY] += TESTHOST::eventcount[23];
    o.events[EV_SUBSTITUTION] += TESTHOST::slotcount[13];
    return o;
}

std::string describe(const TESTMATCHCONFIG& c)
{
    char b[256];
    std::snprintf(b, sizeof b,
                  "type %d rule %d venue %d weather %d skill %d bookings %d rules %03x clock %d halves %d "
                  "formations %d-%d sides %d-%d ratings %d-%d humans %d",
                  c.gametype, c.levelrule, c.venue, c.weather, c.skill, c.bookings, c.ruleflags, c.clockstops,
                  c.halfminutes, c.formation[0], c.formation[1], c.onpitch[0], c.onpitch[1], c.rating[0], c.rating[1],
                  c.humans);
    return b;
}

// The football report: per-match figures of the game's defaults (eleven a
// side, 45-minute halves, offside, bookings and injuries, equal ratings,
// the computer on both sides), outdoors and indoors, beside real football
// and arena football.
// Only these set-ups are comparable with football; the sweep's varied ones
// (two-minute halves, short sides, unequal ratings) are not. No figure fails:
// only a match that hangs or breaks an invariant does.
struct FOOTBALLROW {
    int64_t events[EV_COUNT] = {};
    int64_t halfticks = 0, inplayticks = 0, midticks = 0, fullticks = 0, fulloffsides = 0;
    int64_t kicks[KICKKINDS] = {}, throwinsafter[KICKKINDS] = {};
    int64_t throwinsafterpass = 0, throwinsafterclear = 0;
    int64_t clears[CLEARBANDS] = {}, clearsout[CLEARBANDS] = {};
    int64_t deadby[RESTARTKINDS] = {}, resumedby[RESTARTKINDS] = {};
    int64_t deadstage[RESTARTKINDS][DEADSTAGES] = {};
    int64_t passends[PE_COUNT] = {};
    GOALTRACE trace;
    int32_t seed = 0, goals = 0, ended = 0, broken = 0;
};

TESTMATCHCONFIG footballconfig(int32_t seed, int32_t venue)
{
    TESTMATCHCONFIG c;
    c.seed = seed;
    c.gametype = GAME_FRIENDLY;
    c.levelrule = 0;
    c.venue = venue;
    c.skill = 1;
    c.bookings = 2;
    c.ruleflags = RULE_ALWAYS | RULE_COMMENTARY | RULE_OFFSIDE | RULE_INJURIES;
    c.halfminutes = 45;
    c.rating[0] = c.rating[1] = 12;
    discplayers(c);
    if (venue == VENUE_INDOOR)
        c.onpitch[0] = c.onpitch[1] = 6;
    // Each side takes a formation as the disc's clubs do.
    for (int32_t t = 0; t < 2; ++t) {
        c.formation[t] = TEAMWRITER_outdoorformation((seed * 5 + t * 3) % 6);
        c.indoorformation[t] = TEAMWRITER_indoorformation((seed + t) % 3);
    }
    return c;
}

FOOTBALLROW footballmatch(int32_t seed, int32_t venue)
{
    const OUTCOME o = play(footballconfig(seed, venue), true, false, true);
    FOOTBALLROW r;
    std::copy(std::begin(o.events), std::end(o.events), r.events);
    r.halfticks = o.halfticks, r.inplayticks = o.inplayticks, r.midticks = o.midticks;
    r.fullticks = o.fullticks, r.fulloffsides = o.fulloffsides;
    std::copy(std::begin(o.kicks), std::end(o.kicks), r.kicks);
    std::copy(std::begin(o.throwinsafter), std::end(o.throwinsafter), r.throwinsafter);
    r.throwinsafterpass = o.throwinsafterpass, r.throwinsafterclear = o.throwinsafterclear;
    std::copy(std::begin(o.clears), std::end(o.clears), r.clears);
    std::copy(std::begin(o.clearsout), std::end(o.clearsout), r.clearsout);
    std::copy(std::begin(o.deadby), std::end(o.deadby), r.deadby);
    std::copy(std::begin(o.resumedby), std::end(o.resumedby), r.resumedby);
    std::copy(&o.deadstage[0][0], &o.deadstage[0][0] + RESTARTKINDS * DEADSTAGES, &r.deadstage[0][0]);
    std::copy(std::begin(o.passends), std::end(o.passends), r.passends);
    r.trace = o.trace;
    r.seed = seed;
    // The score, not the goal log: the log keeps only its last 80 goals.
    r.goals = matchstats.score[0] + matchstats.score[1];
    r.ended = o.ended;
    r.broken = !o.broken.empty();
    for (const std::string& b : o.broken)
        std::fprintf(stderr, "football seed %d venue %d BROKEN: %s\n", seed, venue, b.c_str());
    return r;
}

// The matches of one venue, shared among 'jobs' processes (the engine's
// records are one per process).
std::vector<FOOTBALLROW> footballmatches(int32_t first, int32_t seeds, int32_t venue, int32_t jobs)
{
    std::vector<FOOTBALLROW> rows(static_cast<size_t>(seeds));
    std::vector<std::pair<pid_t, int>> workers;
    for (int32_t j = 0; j < jobs; ++j) {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            for (int32_t s = j; s < seeds; s += jobs) {
                const FOOTBALLROW r = footballmatch(first + s, venue);
                if (write(fds[1], &r, sizeof r) != ssize_t(sizeof r))
                    _exit(1);
            }
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0)
            return {};
        workers.emplace_back(pid, fds[0]);
    }
    bool whole = true;
    for (auto [pid, fd] : workers) {
        FOOTBALLROW r;
        size_t got = 0;
        for (;;) {
            const ssize_t n = read(fd, reinterpret_cast<char*>(&r) + got, sizeof r - got);
            if (n <= 0)
                break;
            got += size_t(n);
            if (got == sizeof r) {
                if (r.seed >= first && r.seed - first < seeds)
                    rows[size_t(r.seed - first)] = r;
                got = 0;
            }
        }
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        whole = whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!whole)
        return {};
    return rows;
}

bool footballreport(int32_t first, int32_t seeds, int32_t jobs)
{
    struct FIGURE {
        const char* name;
        int event; // or -1
        const char* reference; // real football, per match
        const char* arena = "-"; // arena football with walls, per 90 minutes
    };
    // Arena football: professional indoor football played off the walls
    // scores about 10-14 goals in 60 minutes of play, so about 15-20 in 90.
    static constexpr FIGURE FIGURES[] = {
        {"goals (all)", -1, "2.7", "17"},
        {"shots", EV_SHOT, "25"},
        {"saves", EV_SAVE, "6"},
        {"corners", EV_CORNER, "10"},
        {"throw-ins", EV_THROWIN, "45"},
        {"goal kicks", EV_GOALKICK, "17"},
        {"free kicks", EV_FREEKICK, "25"},
        {"fouls", EV_FOUL, "22"},
        {"penalties", EV_PENALTY, "0.3"},
        {"yellow cards", EV_YELLOW, "3.5"},
        {"red cards", EV_RED, "0.15"},
        {"injuries", EV_INJURY, "1"},
        {"substitutions", EV_SUBSTITUTION, "5"},
        {"own goals", EV_OWNGOAL, "0.08"},
    };
    bool sound = true;
    std::vector<std::vector<FOOTBALLROW>> venues;
    for (int32_t venue : {0, int32_t(VENUE_INDOOR)}) {
        if (venue == VENUE_INDOOR && options.outdoors) {
            // Rows of no play, so that the indoor column reads zero.
            venues.emplace_back(size_t(seeds));
            for (int32_t s = 0; s < seeds; ++s)
                venues.back()[size_t(s)].seed = first + s, venues.back()[size_t(s)].ended = 1;
            continue;
        }
        venues.push_back(footballmatches(first, seeds, venue, jobs));
        if (venues.back().size() != size_t(seeds)) {
            std::fprintf(stderr, "matchsweep: a football worker failed\n");
            return false;
        }
    }
    std::printf("football report: %d matches of each venue, 2 x 45 minutes, 11 v 11 outdoors and 6 v 6 indoors,\n"
                "offside, bookings and injuries, equal ratings, computer v computer; per match\n",
                seeds);
    std::printf("%-30s %8s %22s %8s %22s\n", "", "football", "outdoor: mean, med, max", "arena",
                "indoor: mean, med, max");
    auto mean = [&](size_t v, auto f) {
        double t = 0;
        for (const FOOTBALLROW& r : venues[v])
            t += double(f(r));
        return t / double(seeds);
    };
    // A figure's mean, median and maximum over the matches of a venue.
    auto spreadof = [&](size_t v, auto f) {
        std::vector<double> x;
        for (const FOOTBALLROW& r : venues[v])
            x.push_back(double(f(r)));
        std::sort(x.begin(), x.end());
        const size_t n = x.size();
        const double median = n % 2 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2;
        char b[48];
        std::snprintf(b, sizeof b, "%8.2f %6.1f %6.0f", mean(v, f), median, x.back());
        return std::string(b);
    };
    auto line = [&](const char* name, const char* reference, const char* arena, auto get) {
        std::printf("%-30s %8s %22s %8s %22s\n", name, reference, spreadof(0, get).c_str(), arena,
                    spreadof(1, get).c_str());
    };
    auto pairrow = [&](const char* name, auto first, auto second) {
        std::printf("%-30s %8s %11.1f /%8.1f %8s %11.1f /%8.1f\n", name, "-", mean(0, first), mean(0, second), "-",
                    mean(1, first), mean(1, second));
    };
    for (const FIGURE& f : FIGURES) {
        auto get = [&](const FOOTBALLROW& r) { return f.event < 0 ? double(r.goals) : double(r.events[f.event]); };
        line(f.name, f.reference, f.arena, get);
    }
    // Offsides of eleven against eleven: those before any red card, per 90
    // minutes of such play.
    auto ratio = [&](size_t v, auto num, auto den) {
        double a = 0, b = 0;
        for (const FOOTBALLROW& r : venues[v])
            a += double(num(r)), b += double(den(r));
        return b > 0 ? a / b : 0.0;
    };
    const double full = ratio(0, [](const FOOTBALLROW& r) { return r.fulloffsides; },
                              [](const FOOTBALLROW& r) { return r.fullticks; }) * 90 * 60 * 60;
    std::printf("%-30s %8s %8.2f %15s %8s\n", "offsides, 11 v 11, per 90 min", "4", full, "", "-");
    auto inplay = [&](size_t v) {
        return 100 * ratio(v, [](const FOOTBALLROW& r) { return r.inplayticks; },
                           [](const FOOTBALLROW& r) { return r.halfticks; });
    };
    auto middle = [&](size_t v) {
        return 100 * ratio(v, [](const FOOTBALLROW& r) { return r.midticks; },
                           [](const FOOTBALLROW& r) { return r.inplayticks; });
    };
    std::printf("%-30s %8s %7.1f%% %15s %8s %7.1f%%\n", "ball in play, of the time", "60%", inplay(0), "", "-",
                inplay(1));
    line("  per match, %", "-", "-",
         [](const FOOTBALLROW& r) { return r.halfticks ? 100.0 * double(r.inplayticks) / double(r.halfticks) : 0.0; });
    // How long play stands before each kind of restart resumes it: seconds
    // a restart, and seconds a match.
    for (int32_t k = 0; k < RESTARTKINDS; ++k) {
        auto each = [&](size_t v) {
            return ratio(
                       v, [&](const FOOTBALLROW& r) { return r.deadby[k]; },
                       [&](const FOOTBALLROW& r) { return r.resumedby[k]; }) /
                60;
        };
        char name[64];
        std::snprintf(name, sizeof name, "  dead s before a %s", RESTARTNAMES[k]);
        std::printf("%-30s %8s %8.1f %13s %8s %8.1f\n", name, "-", each(0), "", "-", each(1));
        auto stages = [&](size_t v, int32_t from, int32_t to) {
            return ratio(
                       v,
                       [&](const FOOTBALLROW& r) {
                           int64_t t = 0;
                           for (int32_t st = from; st < to; ++st)
                               t += r.deadstage[k][st];
                           return t;
                       },
                       [&](const FOOTBALLROW& r) { return r.resumedby[k]; }) /
                60;
        };
        for (int32_t st = 0; st < DEADSTAGES; ++st) {
            if (st == DS_WALKTAKER)
                std::printf("%-30s %8s %8.1f %13s %8s %8.1f\n", "    walk-in", "-", stages(0, st, DS_TAKER), "", "-",
                            stages(1, st, DS_TAKER));
            std::snprintf(name, sizeof name, "    %s", DEADSTAGENAMES[st]);
            std::printf("%-30s %8s %8.1f %13s %8s %8.1f\n", name, "-", stages(0, st, st + 1), "", "-",
                        stages(1, st, st + 1));
        }
    }
    line("  dead seconds a match", "-", "-", [](const FOOTBALLROW& r) {
        int64_t t = 0;
        for (int64_t d : r.deadby)
            t += d;
        return double(t) / 60;
    });
    std::printf("%-30s %8s %7.1f%% %15s %8s %7.1f%%\n", "ball in the middle third", "50%", middle(0), "", "-",
                middle(1));
    std::printf("%-30s %8s %7.1f%% %15s %8s %7.1f%%\n", "ball in each end third", "25%", (100 - middle(0)) / 2, "", "-",
                (100 - middle(1)) / 2);
    // What play is made of and what sends the ball over the touch line.
    struct KICKFIGURE {
        const char* name;
        bool throwins;
        int32_t kind;
    };
    static constexpr KICKFIGURE KICKFIGURES[] = {
        {"lofted balls, in play", false, KICK_LOFTED},
        {"tackle pokes, in play", false, KICK_POKE},
        {"throw-ins after a lofted ball", true, KICK_LOFTED},
        {"throw-ins after a tackle poke", true, KICK_POKE},
        {"throw-ins after a header", true, KICK_HEADER},
    };
    for (const KICKFIGURE& f : KICKFIGURES) {
        auto get = [&](const FOOTBALLROW& r) { return double(f.throwins ? r.throwinsafter[f.kind] : r.kicks[f.kind]); };
        line(f.name, "-", "-", get);
    }
    line("throw-ins after a clearance", "-", "-", [](const FOOTBALLROW& r) { return double(r.throwinsafterclear); });
    line("throw-ins after a pass", "-", "-", [](const FOOTBALLROW& r) { return double(r.throwinsafterpass); });
    for (int32_t b = 0; b < CLEARBANDS; ++b) {
        auto kicks = [&](const FOOTBALLROW& r) { return double(r.clears[b]); };
        auto out = [&](const FOOTBALLROW& r) { return double(r.clearsout[b]); };
        char name[64];
        std::snprintf(name, sizeof name, "  clearances %s deg / out", CLEARNAMES[b]);
        pairrow(name, kicks, out);
    }
    // Where ground passes go: who has the ball next.
    static constexpr const char* PASSENDNAMES[PE_COUNT] = {"ground passes 240+: to a mate", "  back to the passer",
                                                           "  to an opponent", "  to nobody before a stop"};
    for (int32_t e = 0; e < PE_COUNT; ++e) {
        auto get = [&](const FOOTBALLROW& r) { return double(r.passends[e]); };
        line(PASSENDNAMES[e], "-", "-", get);
    }
    // Where the goals come from (goals of the halves, the shoot-out's not
    // counted): restarts, the walls, the shots and goals by the distance of
    // their last kick from the goal's centre, the kind of that kick, the
    // conceding keeper, and what the penalties were given for.
    std::printf("where the goals come from, per match\n");
    struct TRACEFIGURE {
        const char* name;
        int64_t GOALTRACE::*field;
    };
    static constexpr TRACEFIGURE TRACEFIGURES[] = {
        {"kick-offs", &GOALTRACE::kickoffs},
        {"wall rebounds, sides", &GOALTRACE::sidewalls},
        {"wall rebounds, ends", &GOALTRACE::endwalls},
        {"keeper's save attempts", &GOALTRACE::savetries},
        {"goals of the halves", &GOALTRACE::goals},
        {"  own goals", &GOALTRACE::owngoals},
        {"  off a wall since the kick", &GOALTRACE::goalafterwall},
        {"  past a save attempt", &GOALTRACE::goaltried},
        {"  before the save's contact", &GOALTRACE::goalbeforecontact},
        {"  keeper 128+ off his line", &GOALTRACE::keeperout},
        {"  from a penalty", &GOALTRACE::penaltygoals},
        {"fouls in a penalty box", &GOALTRACE::boxfouls},
        {"penalties by a keeper", &GOALTRACE::penaltiesbykeeper},
    };
    for (const TRACEFIGURE& f : TRACEFIGURES) {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.*f.field); };
        line(f.name, "-", "-", get);
    }
    // The keeper's choice starts a save when its animation's contact is
    // due as the ball arrives; the blend out of his running or standing
    // motion makes the contact come later.
    for (int64_t GOALTRACE::*f : {&GOALTRACE::saveforeseen, &GOALTRACE::savetaken}) {
        auto ticks = [&](size_t v) {
            return ratio(
                v, [&](const FOOTBALLROW& r) { return r.trace.*f; },
                [](const FOOTBALLROW& r) { return r.trace.savecontacts; });
        };
        std::printf("%-30s %8s %8.2f %13s %8s %8.2f\n",
                    f == &GOALTRACE::saveforeseen ? "ticks to a save's contact: due" : "  taken", "-", ticks(0), "",
                    "-", ticks(1));
    }
    for (int32_t b = 0; b < DISTBANDS; ++b) {
        auto shots = [&](const FOOTBALLROW& r) { return double(r.trace.shotsby[b]); };
        auto goals = [&](const FOOTBALLROW& r) { return double(r.trace.goalsby[b]); };
        char name[64];
        std::snprintf(name, sizeof name, "kind-3 kicks / goals, %s", DISTNAMES[b]);
        pairrow(name, shots, goals);
    }
    static constexpr const char* KINDNAMES[KICKKINDS] = {
        "kind 0",      "lofted ball", "ground pass", "shot",     "header",   "overhead kick", "volley",
        "back-heel",   "tackle win",  "tackle poke", "throw-in", "keeper throw", "keeper kick", "flick",
        "chip",        "diving header", "set-piece shot", "kind 17", "kind 18", "rebound off a body"};
    for (int32_t k = 0; k < KICKKINDS; ++k) {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.goalkind[k]); };
        if (mean(0, get) + mean(1, get) == 0)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "  goals after a %s", KINDNAMES[k]);
        line(name, "-", "-", get);
    }
    // Shots and saves by the last kick's kind (kinds with shots only) and by
    // its distance band.
    for (int32_t k = 0; k < KICKKINDS + DISTBANDS; ++k) {
        const bool bykind = k < KICKKINDS;
        const int32_t j = bykind ? k : k - KICKKINDS;
        auto shots = [&](const FOOTBALLROW& r) { return double(bykind ? r.trace.shotkind[j] : r.trace.shotband[j]); };
        auto saves = [&](const FOOTBALLROW& r) { return double(bykind ? r.trace.savekind[j] : r.trace.saveband[j]); };
        if (bykind && mean(0, shots) + mean(1, shots) == 0)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "  shots / saves, %s", bykind ? KINDNAMES[j] : DISTNAMES[j]);
        pairrow(name, shots, saves);
    }
    for (int32_t k = 0; k < KICKKINDS; ++k) {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.goalkicksafter[k]); };
        if (mean(0, get) == 0)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "  goal kicks after a %s", KINDNAMES[k]);
        line(name, "-", "-", get);
    }
    for (int32_t k = 0; k < KICKKINDS; ++k) {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.cornersafter[k]); };
        if (mean(0, get) == 0)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "  corners after a %s", KINDNAMES[k]);
        line(name, "-", "-", get);
    }
    {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.cornersoffkeeper); };
        line("  corners off the keeper", "-", "-", get);
    }
    // The keepers' saves by type: side 1-5 across the goal, high, middle, low.
    for (int32_t ty = 1; ty < 16; ++ty) {
        double n[5] = {};
        for (const FOOTBALLROW& r : venues[0]) {
            n[0] += double(r.trace.savesoftype[ty]), n[1] += double(r.trace.heldoftype[ty]);
            n[2] += double(r.trace.parriedoftype[ty]), n[3] += double(r.trace.cornersoftype[ty]);
            n[4] += double(r.trace.goalsoftype[ty]);
        }
        const double m = double(venues[0].size());
        std::printf("  save type %2d: tries %5.2f held %5.2f touched %5.2f corners %5.2f goals %5.2f\n", ty,
                    n[0] / m, n[1] / m, n[2] / m, n[3] / m, n[4] / m);
    }
    {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.falls); };
        line("falls (state 11)", "-", "-", get);
        auto slid = [&](const FOOTBALLROW& r) { return double(r.trace.slides); };
        line("sliding tackles (state 8)", "-", "-", slid);
        auto outslid = [&](const FOOTBALLROW& r) { return double(r.trace.outfieldslides); };
        line("  by outfield players", "-", "-", outslid);
        auto still = [&](const FOOTBALLROW& r) { return double(r.trace.slidesatstill); };
        line("    at an owner below 0.5", "-", "-", still);
        auto stood = [&](const FOOTBALLROW& r) { return double(r.trace.standing); };
        line("standing tackles (state 7)", "-", "-", stood);
    }
    // Offside margins: of the named receivers at forward kicks, per match;
    // of the foremost attackers in play, the share of the time.
    static constexpr const char* MARGINNAMES[4] = {"onside", "1-32", "33-96", "97+"};
    double forethere[4] = {}, foreall = 0;
    for (const FOOTBALLROW& r : venues[0])
        for (int32_t b = 0; b < 4; ++b)
            forethere[b] += double(r.trace.foremostmargin[b]), foreall += double(r.trace.foremostmargin[b]);
    for (int32_t b = 0; b < 4; ++b) {
        auto kicks = [&](const FOOTBALLROW& r) { return double(r.trace.receivermargin[b]); };
        char name[64];
        std::snprintf(name, sizeof name, "  offside margin %s", MARGINNAMES[b]);
        std::printf("%-30s %8s %7.2f rcv %5.1f%% fore\n", name, "-", mean(0, kicks),
                    foreall > 0 ? 100 * forethere[b] / foreall : 0.0);
    }
    for (int32_t k = 0; k < KA_COUNT; ++k) {
        auto get = [&](const FOOTBALLROW& r) { return double(r.trace.goalkeeperat[k]); };
        char name[64];
        std::snprintf(name, sizeof name, "  keeper %s", KEEPERATNAMES[k]);
        line(name, "-", "-", get);
    }
    for (int32_t k = 4; k <= 6; ++k) {
        auto fouls = [&](const FOOTBALLROW& r) { return double(r.trace.fouls[k]); };
        auto penalties = [&](const FOOTBALLROW& r) { return double(r.trace.penalties[k]); };
        char name[64];
        std::snprintf(name, sizeof name, "fouls / penalties of kind %d", k);
        std::printf("%-30s %8s %11.2f /%8.2f %8s %11.2f /%8.2f\n", name, "-", mean(0, fouls), mean(0, penalties), "-",
                    mean(1, fouls), mean(1, penalties));
    }
    for (size_t v = 0; v < 2; ++v)
        for (const FOOTBALLROW& r : venues[v]) {
            if (!r.ended)
                std::printf("football seed %d %s HUNG\n", r.seed, v == 0 ? "outdoor" : "indoor");
            if (!r.ended || r.broken)
                sound = false;
        }
    return sound;
}

// Shoot-outs of the football set-up, computer against computer, each on its
// own from the shoot-out's start: how many kicks were taken and scored. The
// low seven bits of a seed make its match; the weather tells more apart.
bool shootoutreport(int32_t first, int32_t count)
{
    int64_t kicks = 0, scored = 0, scoredby[2] = {};
    int32_t hung = 0;
    std::vector<double> shares;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t seed = first + i;
        TESTMATCHCONFIG c = footballconfig(seed & 127, 0);
        c.weather = (seed >> 7) & 3;
        TESTHOST::configure(c);
        TESTHOST::keepcalls = false;
        TESTHOST::startmatch(c);
        int64_t k = 0;
        // A kick: a taker entering his shoot-out state.
        int32_t before[22] = {};
        const bool ended = TESTHOST::playperiod(4, [&] {
            for (int32_t p = 0; p < 22; ++p) {
                const int32_t st = matchplayers[p].state;
                k += st == PS::shootoutkick && before[p] != PS::shootoutkick;
                before[p] = st;
            }
        });
        const int64_t g = matchstats.shootout.goals[0] + matchstats.shootout.goals[1];
        hung += !ended;
        kicks += k, scored += g;
        scoredby[0] += matchstats.shootout.goals[0], scoredby[1] += matchstats.shootout.goals[1];
        if (k)
            shares.push_back(double(g) / double(k));
    }
    std::sort(shares.begin(), shares.end());
    std::printf("shoot-outs: %d, kicks %lld, scored %lld (%.1f%%; football about 75%%), per shoot-out median %.1f%%, "
                "lowest %.1f%%, highest %.1f%%; scored by each side %lld and %lld; hung %d\n",
                count, static_cast<long long>(kicks), static_cast<long long>(scored),
                kicks ? 100.0 * double(scored) / double(kicks) : 0.0,
                shares.empty() ? 0.0 : 100 * shares[shares.size() / 2], shares.empty() ? 0.0 : 100 * shares.front(),
                shares.empty() ? 0.0 : 100 * shares.back(), static_cast<long long>(scoredby[0]),
                static_cast<long long>(scoredby[1]), hung);
    return hung == 0;
}

int run(const OPTIONS& opt)
{
    HOSTMACHINE_engine();
    if (opt.football > 0)
        return footballreport(opt.first, opt.football, opt.jobs) ? 0 : 1;
    if (opt.shootouts > 0)
        return shootoutreport(opt.first, opt.shootouts) ? 0 : 1;
    FILE* digests = nullptr;
    if (opt.digests) {
        digests = std::fopen(opt.digests, "w");
        if (!digests) {
            std::fprintf(stderr, "matchsweep: cannot write %s\n", opt.digests);
            return 2;
        }
    }
    int64_t total[EV_COUNT] = {};
    std::vector<int32_t> hung, broken, unsteady;
    int64_t ticks = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < opt.seeds; ++i) {
        const int32_t seed = opt.first + i;
        const bool longhalves = i < opt.longseeds;
        TESTMATCHCONFIG c = configof(seed, longhalves);
        const OUTCOME o = play(c, opt.playonly, opt.vary);
        options.tracefrom = -1; // the replays below would trace again
        ticks += o.ticks;
        for (int e = 0; e < EV_COUNT; ++e)
            total[e] += o.events[e];
        if (!o.ended)
            hung.push_back(seed);
        if (!o.broken.empty())
            broken.push_back(seed);
        // The same match again in this process, and with the seed's unused
        // high bits set, steps alike (a few seeds: it doubles their time).
        if (i < 4 && !longhalves) {
            const OUTCOME again = play(c, opt.playonly, opt.vary);
            c.seed = seed + 128;
            if (again.digest != o.digest || play(c, opt.playonly, opt.vary).digest != o.digest)
                unsteady.push_back(seed);
        }
        if (digests)
            std::fprintf(digests, "%d %016llx\n", seed, static_cast<unsigned long long>(o.digest));
        if (!opt.quiet) {
            std::printf("seed %d: %s\n", seed, describe(configof(seed, longhalves)).c_str());
            std::printf("  %s after %d periods, %lld ticks, score %d-%d, digest %016llx\n", o.ended ? "ended" : "HUNG",
                        o.periods, static_cast<long long>(o.ticks), matchstats.score[0], matchstats.score[1],
                        static_cast<unsigned long long>(o.digest));
            if (o.hungperiod >= 0)
                std::printf("  hung in period %d (bound: length + added time + 300 clock seconds)\n", o.hungperiod);
            std::printf("  ");
            for (int e = 0; e < EV_COUNT; ++e)
                std::printf("%s %lld%s", EVENTNAMES[e], static_cast<long long>(o.events[e]),
                            e + 1 < EV_COUNT ? ", " : "\n");
            for (const std::string& b : o.broken)
                std::printf("  BROKEN: %s\n", b.c_str());
        } else {
            for (const std::string& b : o.broken)
                std::printf("seed %d BROKEN: %s\n", seed, b.c_str());
            if (!o.ended)
                std::printf("seed %d HUNG in period %d\n", seed, o.hungperiod);
        }
        std::fflush(stdout);
    }
    if (digests)
        std::fclose(digests);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("sweep: %d matches, %lld engine ticks in %.2f s\n", opt.seeds, static_cast<long long>(ticks), seconds);
    auto list = [](const char* what, const std::vector<int32_t>& seeds) {
        std::printf("%s:", what);
        for (int32_t s : seeds)
            std::printf(" %d", s);
        std::printf(seeds.empty() ? " none\n" : "\n");
    };
    std::vector<std::string> missing;
    for (int e = 0; e < EV_COUNT; ++e)
        if (total[e] == 0)
            missing.push_back(EVENTNAMES[e]);
    std::printf("never happened:");
    for (const std::string& m : missing)
        std::printf(" [%s]", m.c_str());
    std::printf(missing.empty() ? " nothing missing\n" : "\n");
    list("hung seeds", hung);
    list("seeds with broken invariants", broken);
    list("seeds that did not replay alike", unsteady);
    if (opt.digestsonly)
        return 0;
    if (!hung.empty() || !broken.empty() || !unsteady.empty())
        return 1;
    return missing.empty() || opt.gate ? 0 : 1;
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    kova::OPTIONS& opt = kova::options;
    long long from = 0, to = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--seeds" && more)
            opt.seeds = std::atoi(argv[++i]);
        else if (a == "--first" && more)
            opt.first = std::atoi(argv[++i]);
        else if (a == "--long" && more)
            opt.longseeds = std::atoi(argv[++i]);
        else if (a == "--digests" && more)
            opt.digests = argv[++i];
        else if (a == "--playonly")
            opt.playonly = true;
        else if (a == "--vary")
            opt.vary = opt.playonly = true;
        else if (a == "--quiet")
            opt.quiet = true;
        else if (a == "--digestsonly")
            opt.digestsonly = true;
        else if (a == "--gate")
            opt.gate = true;
        else if (a == "--football" && more)
            opt.football = std::atoi(argv[++i]);
        else if (a == "--shootouts" && more)
            opt.shootouts = std::atoi(argv[++i]);
        else if (a == "--outdoors")
            opt.outdoors = true;
        else if (a == "--jobs" && more)
            opt.jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--trace" && more && std::sscanf(argv[++i], "%lld:%lld", &from, &to) == 2)
            opt.tracefrom = from, opt.traceto = to;
        else {
            std::fprintf(stderr,
                         "usage: matchsweep [--seeds N] [--first S] [--long N] [--digests FILE] [--playonly] "
                         "[--vary] [--quiet] [--digestsonly] [--gate] [--trace FROM:TO] [--football N [--jobs J] [--outdoors]] "
                         "[--shootouts N]\n");
            return 2;
        }
    }
    return kova::run(opt);
}
