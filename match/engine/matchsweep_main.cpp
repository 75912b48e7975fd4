// The headless match sweep: whole matches, kick-off to final whistle, for
// many seeds and set-ups, as the match loop plays them. Per match it prints
// the set-up, the result, what happened and a digest of every step's hash of
// the engine's records; at the end, what never happened anywhere in the
// sweep, which seeds hung and which invariants broke. The exit status is 0
// only when every match ended, everything football has happened somewhere
// and nothing broke.
//
//   matchsweep [--seeds N] [--first S] [--long N] [--digests FILE] [--playonly] [--vary] [--quiet]
//              [--digestsonly] [--gate] [--trace FROM:TO]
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
// state and place) while the clock is within ticks FROM-TO.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "match/engine/testhost.h"
#include "tools/formwriter.h"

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

struct OPTIONS {
    int32_t seeds = 128, first = 0, longseeds = 8;
    const char* digests = nullptr;
    bool playonly = false, vary = false, quiet = false, digestsonly = false, gate = false;
    int64_t tracefrom = -1, traceto = -1;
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
};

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

// The set-up of 'setup' played with the match seed 'seed'.
OUTCOME play(int32_t setup, int32_t seed, bool longhalves, bool playonly, bool vary)
{
    OUTCOME o;
    TESTMATCHCONFIG c = configof(setup, longhalves);
    c.seed = seed;
    TESTHOST::configure(c);
    TESTHOST::keepcalls = false;
    TESTHOST::startmatch(c);
    if (vary) {
        seedrandom(uint32_t(seed) * 7919u + 13u);
        MATCH_setballhook(varyheading);
        MATCH_setspeechhooks(varysaycue, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    int32_t lastphase = matchstate.phase;
    // Slides and pushes alike leave a foul record; a record that differs
    // from the step before is a new foul.
    FOULRECORD lastfoul = foulrecord;
    auto each = [&] {
        uint64_t h = TESTHOST::hash(!playonly, !playonly);
        for (int i = 0; i < 8; ++i) {
            o.digest ^= uint8_t(h >> (8 * i));
            o.digest *= 1099511628211ull;
        }
        const int32_t phase = matchstate.phase;
        if (phase != lastphase) {
            switch (phase) {
            case 1:
                o.events[EV_THROWIN] += 1;
                break;
            case 3:
                o.events[EV_GOALKICK] += 1;
                break;
            case 4:
                o.events[EV_PENALTY] += 1;
                break;
            case 5:
                o.events[EV_FREEKICK] += 1;
                break;
            case 11:
                o.events[EV_OFFSIDE] += 1;
                break;
            default:
                break;
            }
            lastphase = phase;
        }
        const FOULRECORD& f = foulrecord;
        if (f.kind != lastfoul.kind || f.culprit != lastfoul.culprit || f.victim != lastfoul.victim ||
            f.spot.x != lastfoul.spot.x || f.spot.z != lastfoul.spot.z) {
            if (f.kind >= 4 && f.kind <= 6)
                o.events[EV_FOUL] += 1;
            lastfoul = f;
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
        if (matchclock.clockflags & CLOCK_DECIDED) {
            o.ended = true;
            break;
        }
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

int run(const OPTIONS& opt)
{
    libtestinit();
    TESTHOST::loadformations(FORMWRITER_archive());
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
        const OUTCOME o = play(seed, seed, longhalves, opt.playonly, opt.vary);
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
            if (play(seed, seed, false, opt.playonly, opt.vary).digest != o.digest ||
                play(seed, seed + 128, false, opt.playonly, opt.vary).digest != o.digest)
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
        else if (a == "--trace" && more && std::sscanf(argv[++i], "%lld:%lld", &from, &to) == 2)
            opt.tracefrom = from, opt.traceto = to;
        else {
            std::fprintf(stderr,
                         "usage: matchsweep [--seeds N] [--first S] [--long N] [--digests FILE] [--playonly] "
                         "[--vary] [--quiet] [--digestsonly] [--gate] [--trace FROM:TO]\n");
            return 2;
        }
    }
    return kova::run(opt);
}
