// The drill and commentary sweep. Drills: every drill type and variant in
// challenge mode, played by computer sides through the engine as the match
// session runs practice, for many seeds: which reach their end, after how
// many ticks and attempts. Commentary: whole matches with every speech slot
// watched: cues outside 0-463, cues said again within their repeat gap or
// outside their phase, time remarks in added time, and which cues were never
// said anywhere in the sweep (the drills' commentary is watched by the same
// rules and counts too). The exit status is 0 only when every drill
// finished and no rule broke.
//
//   drillsweep [--seeds N] [--first S] [--drills] [--comm] [--halves M] [--bound STEPS] [--cues]
//              [--refuse N] [--trace TYPE:VARIANT] [--ticks FROM:TO]
//
// Without --drills or --comm both parts run; --halves sets the half length
// of the commentary matches in minutes (default 2); --bound puts one bound
// (in steps of two engine ticks) on every drill in place of each drill's
// own (DRILLBOUND below); --cues lists every
// cue with the number of times it was said; --refuse N makes the speech
// slots refuse every Nth cue offered (default 4, 0 takes everything), as a
// speech bank without a phrase for it does, so the second choices of the
// remarks are heard too; --trace prints every judged attempt of one drill
// with the last kick before it (what sent the ball out);
// --ticks prints a line a step within a window of the clock (for following
// a drill or a match that does not end). The matches turn the game's
// options too: the clock that stops while the ball is dead, a scripted
// human side, and the introduction the session says before the kick-off.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/hostmachine.h"
#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "engine/comm.h"
#include "engine/drill.h"
#include "engine/testhost.h"

namespace kova {
namespace {

struct OPTIONS {
    int32_t seeds = 8, first = 0, halves = 2;
    int32_t bound = 0; // steps for every drill; 0: each drill's own
    int32_t refuse = 4; // every Nth cue offered is refused (0: none)
    bool drills = false, comm = false, cues = false;
    bool trace = false; // every judged attempt of one drill
    int32_t tracetype = 0, tracevariant = 0;
    int64_t tickfrom = -1, tickto = -1; // --ticks window
};
OPTIONS options;

// One line a step while the clock is within the --ticks window: phase,
// restart, referee, ball, owner and every player's state, place and target.
void traceline()
{
    const uint32_t t = matchclock.ticks;
    if (options.tickfrom < 0 || t < uint32_t(options.tickfrom) || t > uint32_t(options.tickto))
        return;
    const BALLSTATE& b = ballstate;
    std::printf("t %u ph %d rs %d rt %d ref %d/%d ball %d,%d,%d v %d,%d out %d spot %d,%d own %d rcv %d", t,
                matchstate.phase, matchstate.restart, matchstate.restartteam, referee.state, referee.step, b.pos.x,
                b.pos.y, b.pos.z, b.vx, b.vz, b.outofplay, b.restartspot.x, b.restartspot.z,
                matchstate.owner ? int32_t(matchstate.owner - matchplayers) : -1,
                matchstate.spreceiver ? int32_t(matchstate.spreceiver - matchplayers) : -1);
    for (const MATCHPLAYER& p : matchplayers)
        if (p.team)
            std::printf(" | %d:%d/%d f%x %d,%d>%d,%d", int32_t(&p - matchplayers), p.state, p.statearg, p.flags,
                        p.mover.pos.x, p.mover.pos.z, p.mover.target.x, p.mover.target.z);
    std::printf("\n");
}

void bindcommentary();
void newmatchcues();

// Steps (of two engine ticks) a drill may take to its end, by type and
// variant. An attempt lasts at most its time limit and the restart before
// it, and most drills reach their target within 60,000 steps. The kick-off
// drill scores only goals: a ball gone out, the time run out or a keeper
// holding the ball leaves the attempt void, and with more players on the
// pitch open play sends the ball out in most attempts (clearances from the
// own third, long lofted passes rolling on past the touch line). Variant 1
// (five a side, no keepers) scores about one attempt in nine and ends
// within about 260,000 steps over the sweep's seeds; variant 2 (eleven a
// side) about one in 150, within about 3,700,000 over 32 seeds (a closely
// marked carrier left without a better choice plays to the second best
// receiver, or clears, where the best would often have kept the attack
// going). Variant 0 and
// goal-kick variants 1 and 2 spread widely over the seeds: up to about
// 107,000 and 81,000 steps. In the throw-in drill a ball the attackers put
// out leaves the attempt void and the same spot is thrown again with every
// player where he stands; from some spots on the flank the same throw to
// the nearest mate, headed on toward the goal line and out, comes round
// attempt after attempt until a defender happens to cut it out. Over 64
// seeds variants 0 and 2 end within about 76,000 and 74,000 steps (most
// within 30,000); a few seeds of each take longer than 60,000.
constexpr int32_t DRILLBOUND[6][3] = {
    {60000, 60000, 60000},   {60000, 60000, 60000},     {60000, 120000, 120000},
    {150000, 60000, 150000}, {150000, 600000, 6000000}, {60000, 60000, 60000},
};

// The last kick the ball was launched by: who asked for it, of which kind,
// from where and along which vector.
struct LASTKICK {
    int32_t kicker = -1, kind = 0;
    SIMPOINT from{};
    int32_t vector[3] = {};
};

// ---- Drills -------------------------------------------------------------

struct DRILLRUN {
    bool finished;
    int64_t ticks;
    int32_t attempts, voids;
    int32_t reasons[10]; // judged attempts by reason code
    int32_t outs[20]; // attempts ended by the ball out, by the last kick's kind
};

DRILLRUN rundrill(int32_t seed, int32_t type, int32_t variant, int32_t venue)
{
    TESTHOST::setup(venue);
    matchsetup.gametype = GAME_PRACTICE;
    TESTHOST::start(seed, venue);
    drillstate = {};
    restarttable.decide = REF_decidepractice;
    // What the commentator says over the drill is heard as in a match.
    bindcommentary();
    newmatchcues();
    // As TESTHOST::practice steps it, watching each judged attempt's reason.
    DRILLRUN r{};
    drillstate.challenge = 1;
    DRILL_start(type, variant, matchteams[1].humans > 0 ? 1 : 0, 1);
    DRILL_startattempt();
    int32_t judging = drillstate.judging;
    const int32_t bound = options.bound > 0 ? options.bound : DRILLBOUND[type][variant];
    LASTKICK last;
    for (int32_t i = 0; i < bound && !drillstate.finished; ++i) {
        const SIMPOINT from = ballstate.launchpos;
        const KICKVECTOR along = ballstate.kick;
        TESTHOST::tick();
        traceline();
        // A launch: the ball leaves a new spot, or along a new vector, moving.
        const BALLSTATE& b = ballstate;
        const bool moved = std::memcmp(&from, &b.launchpos, sizeof from) != 0 ||
            std::memcmp(&along, &b.kick, sizeof along) != 0;
        if (moved && (b.vel16.x || b.vel16.y || b.vel16.z) && b.lasttoucher) {
            last.kicker = int32_t(b.lasttoucher - matchplayers);
            last.kind = kickrequest.kind;
            last.from = b.launchpos;
            last.vector[0] = b.kick.length, last.vector[1] = b.kick.dx, last.vector[2] = b.kick.dz;
        }
        if (drillstate.judging && !judging) {
            r.reasons[drillstate.reason >= 0 && drillstate.reason <= 9 ? drillstate.reason : 0] += 1;
            if ((drillstate.reason == 0 || drillstate.reason == 9) && ballstate.outofplay)
                r.outs[last.kind >= 0 && last.kind < 20 ? last.kind : 0] += 1;
            if (options.trace)
                std::printf("  tick %u: reason %d, %lld s, ball %d,%d,%d v %d,%d, owner %d, last owner %d, phase %d, "
                            "score %d-%d\n",
                            matchclock.ticks, drillstate.reason, static_cast<long long>(matchclock.periodseconds),
                            ballstate.pos.x, ballstate.pos.y, ballstate.pos.z, ballstate.vx, ballstate.vz,
                            matchstate.owner ? int32_t(matchstate.owner - matchplayers) : -1,
                            matchstate.lastowner ? int32_t(matchstate.lastowner - matchplayers) : -1,
                            matchstate.prevphase, matchstats.score[0], matchstats.score[1]);
            if (options.trace)
                std::printf("    last kick: player %d, kind %d, from %d,%d,%d along %d (%d,%d)\n", last.kicker,
                            last.kind, last.from.x, last.from.y, last.from.z, last.vector[0], last.vector[1],
                            last.vector[2]);
        }
        judging = drillstate.judging;
    }
    r.finished = drillstate.finished != 0;
    r.ticks = int64_t(matchclock.ticks);
    r.attempts = drillstate.attempts;
    r.voids = drillstate.voids;
    return r;
}

int drills()
{
    static constexpr const char* NAMES[6] = {"corner", "free kick", "goal kick", "throw-in", "kick-off", "penalty"};
    int failed = 0;
    for (int32_t type = 0; type < 6; ++type)
        for (int32_t variant = 0; variant < 3; ++variant) {
            if (options.trace && (type != options.tracetype || variant != options.tracevariant))
                continue;
            std::string stuck;
            int64_t most = 0;
            int32_t reasons[10] = {}, outs[20] = {};
            for (int32_t i = 0; i < options.seeds; ++i) {
                const int32_t seed = options.first + i;
                const int32_t venue = seed % 2;
                const DRILLRUN r = rundrill(seed, type, variant, venue);
                for (int32_t k = 0; k < 10; ++k)
                    reasons[k] += r.reasons[k];
                for (int32_t k = 0; k < 20; ++k)
                    outs[k] += r.outs[k];
                if (!r.finished) {
                    stuck += " " + std::to_string(seed) + "(" + std::to_string(r.attempts) + "+" +
                        std::to_string(r.voids) + "v)";
                } else if (r.ticks > most) {
                    most = r.ticks;
                }
            }
            std::printf("%-9s variant %d: %s; longest %lld ticks%s%s\n", NAMES[type], variant,
                        stuck.empty() ? "all finished" : "NOT FINISHED", static_cast<long long>(most),
                        stuck.empty() ? "" : "; stuck seeds (attempts+voids):", stuck.c_str());
            std::printf("  reasons:");
            for (int32_t k = 0; k < 10; ++k)
                std::printf(" %d:%d", k, reasons[k]);
            std::printf("\n  balls out, by the kind of the last kick:");
            for (int32_t k = 0; k < 20; ++k)
                if (outs[k])
                    std::printf(" %d:%d", k, outs[k]);
            std::printf("\n");
            failed += !stuck.empty();
            std::fflush(stdout);
        }
    return failed;
}

// ---- Commentary ---------------------------------------------------------
// The drills' commentary is heard too: set pieces taken again and again
// reach remarks that whole matches seldom do.

struct CUESEEN {
    int64_t said = 0;
    uint32_t lastsaid = 0;
    int32_t count = 0; // this match
};
CUESEEN cues[COMM_CUES];
int64_t slotcalls[24];
int64_t offered = 0; // gated cues offered to slots 17, 20 and 21
std::vector<std::string> faults;
int64_t faultcount = 0;

void fault(const std::string& what)
{
    faultcount += 1;
    if (faults.size() < 40)
        faults.push_back("seed " + std::to_string(TESTHOST::config.seed) + " tick " + std::to_string(matchclock.ticks) +
                         ": " + what);
}

// A gated cue reaches its slot: it must lie in the table, pass its repeat
// gap and, once said, its phase.
void heard(int32_t slot, int32_t cue, bool gated)
{
    slotcalls[slot] += 1;
    if (cue < 0 || cue >= COMM_CUES) {
        fault("cue " + std::to_string(cue) + " outside the table (slot " + std::to_string(slot) + ")");
        return;
    }
    CUESEEN& c = cues[cue];
    const uint32_t now = matchclock.ticks;
    if (gated && c.count > 0) {
        if (int32_t(now - c.lastsaid) <= CUETABLE[size_t(cue)].gap)
            fault("cue " + std::to_string(cue) + " again after " + std::to_string(now - c.lastsaid) + " ticks");
        else if (CUETABLE[size_t(cue)].kind != 6 && CUETABLE[size_t(cue)].kind != commphase)
            fault("cue " + std::to_string(cue) + " in phase " + std::to_string(commphase));
    }
    c.said += 1;
    // The time chatter counts down to the end of normal time: never in added
    // time, that is once the clock has passed the period's length (the last
    // second itself, with no time left, may still be read out).
    static constexpr int32_t TIMECUES[6] = {113, 458, 460, 461, 462, 463};
    for (int32_t t : TIMECUES)
        if (cue == t && matchclock.periodseconds > matchclock.periodlength)
            fault("time remark " + std::to_string(cue) + " in added time");
    c.count += 1;
    c.lastsaid = now;
}

// The answer of a gated slot: the cue is refused now and then, as a speech
// bank without a phrase for it would.
int32_t answer()
{
    offered += 1;
    return options.refuse > 0 && offered % options.refuse == 0 ? 0 : 1;
}

void bindcommentary()
{
    MATCH_setspeechhooks(
        [](int32_t, int32_t, int32_t cue, int32_t) {
            heard(17, cue, true);
            return answer();
        },
        [](int32_t n) { heard(18, n, false); }, []() { slotcalls[19] += 1; },
        [](int32_t cue, int32_t, int32_t) {
            heard(20, cue, true);
            return answer();
        },
        [](int32_t cue, int32_t) {
            heard(21, cue, true);
            return answer();
        },
        [](int32_t, int32_t, int32_t) { slotcalls[22] += 1; }, [](int32_t, int32_t, int32_t) { slotcalls[23] += 1; });
}

void newmatchcues()
{
    for (CUESEEN& q : cues)
        q.count = 0, q.lastsaid = 0;
}

// One period to its end, as the test host plays it, but bounded by the
// steps the ball was alive: with the clock that stops while the ball is dead
// a long period holds many more steps than its clock seconds. 1 when it
// ended; 0 after the bound (length + added time + 300 seconds of live
// play) or 300 seconds of dead ball at a stretch.
bool playperiod(int32_t index)
{
    MATCH_startperiod(index, &TESTHOST::periods[index]);
    int64_t live = 0, dead = 0;
    while (!(matchclock.clockflags & CLOCK_PERIODOVER)) {
        const int64_t bound = (int64_t(matchclock.periodlength) + matchclock.addedseconds + 300) * 60;
        if (live > bound || dead > 300 * 60)
            return false;
        MATCH_tick(2 << 16);
        if (matchclock.clockflags & CLOCK_DEAD) {
            dead += matchclock.steps;
        } else {
            dead = 0;
            live += matchclock.steps;
        }
        traceline();
    }
    return true;
}

TESTMATCHCONFIG commconfig(int32_t s)
{
    static constexpr int32_t VENUES[5] = {0, 1, 2, 3, 6};
    TESTMATCHCONFIG c;
    c.seed = s;
    static constexpr int32_t TYPES[4] = {GAME_FRIENDLY, GAME_PLAYOFF, GAME_SEASON, GAME_TOURNAMENT};
    c.gametype = TYPES[s % 4];
    c.levelrule = (s / 4) % 4;
    c.venue = VENUES[(s / 2) % 5];
    c.weather = s % 4;
    c.bookings = 2;
    c.ruleflags = RULE_ALWAYS | RULE_COMMENTARY | RULE_OFFSIDE | RULE_INJURIES;
    c.halfminutes = options.halves;
    c.formation[0] = c.venue == VENUE_INDOOR ? 4 + s % 5 : s % 4;
    c.formation[1] = c.venue == VENUE_INDOOR ? 4 + (s + 2) % 5 : (s + 1) % 4;
    if (c.venue == VENUE_INDOOR)
        c.onpitch[0] = c.onpitch[1] = 6;
    c.rating[0] = 8 + s % 9;
    c.rating[1] = 16 - s % 9;
    // The clock stops while the ball is dead in every other group of eight
    // (the set-time chatter then finds long spells between the remarks);
    // a scripted human plays team 0 in one match of six.
    c.clockstops = (s / 8) % 2;
    c.humans = s % 6 == 5 ? 1 : 0;
    return c;
}

int commentary()
{
    int32_t hung = 0;
    for (int32_t i = 0; i < options.seeds; ++i) {
        const TESTMATCHCONFIG c = commconfig(options.first + i);
        TESTHOST::configure(c);
        // The sides' context flags (what a result means to them) turn too.
        matchsetup.side[0].contextflags = uint8_t((c.seed * 7) & 31);
        matchsetup.side[1].contextflags = uint8_t((c.seed * 11 + 3) & 31);
        TESTHOST::keepcalls = false;
        TESTHOST::startmatch(c);
        bindcommentary();
        newmatchcues();
        // The session's introduction before the kick-off: the time of day
        // and whether it has a pre-match context turn with the seed.
        COMM_sayintro(c.seed % 4, (c.seed / 4) % 2);
        bool ended = false;
        for (int32_t index = 0; index < 5; ++index) {
            if (!playperiod(index))
                break;
            if (matchclock.clockflags & CLOCK_DECIDED) {
                ended = true;
                break;
            }
            ended = index == 4;
        }
        if (!ended) {
            hung += 1;
            std::printf("seed %d HUNG in period %d at tick %u\n", c.seed, matchclock.periodindex, matchclock.ticks);
        }
    }
    std::printf("commentary: %d matches (%d hung)\n", options.seeds, hung);
    return hung > 0;
}

// What was said over everything that ran, drills and matches alike.
int cuereport()
{
    int32_t silent = 0;
    std::string never;
    for (int32_t q = 0; q < COMM_CUES; ++q)
        if (cues[q].said == 0) {
            silent += 1;
            never += " " + std::to_string(q);
        }
    std::printf("speech slots: 17 %lld, 18 %lld, 19 %lld, 20 %lld, 21 %lld, 22 %lld, 23 %lld\n",
                static_cast<long long>(slotcalls[17]), static_cast<long long>(slotcalls[18]),
                static_cast<long long>(slotcalls[19]), static_cast<long long>(slotcalls[20]),
                static_cast<long long>(slotcalls[21]), static_cast<long long>(slotcalls[22]),
                static_cast<long long>(slotcalls[23]));
    std::printf("cues never said (%d):%s\n", silent, never.c_str());
    if (options.cues)
        for (int32_t q = 0; q < COMM_CUES; ++q)
            if (cues[q].said)
                std::printf("  cue %d: %lld\n", q, static_cast<long long>(cues[q].said));
    std::printf("rule faults: %lld\n", static_cast<long long>(faultcount));
    for (const std::string& f : faults)
        std::printf("  %s\n", f.c_str());
    return faultcount > 0;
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
        else if (a == "--halves" && more)
            opt.halves = std::atoi(argv[++i]);
        else if (a == "--bound" && more)
            opt.bound = std::atoi(argv[++i]);
        else if (a == "--drills")
            opt.drills = true;
        else if (a == "--comm")
            opt.comm = true;
        else if (a == "--trace" && more && std::sscanf(argv[++i], "%d:%d", &opt.tracetype, &opt.tracevariant) == 2)
            opt.trace = true;
        else if (a == "--ticks" && more && std::sscanf(argv[++i], "%lld:%lld", &from, &to) == 2)
            opt.tickfrom = from, opt.tickto = to;
        else if (a == "--cues")
            opt.cues = true;
        else if (a == "--refuse" && more)
            opt.refuse = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: drillsweep [--seeds N] [--first S] [--drills] [--comm] [--halves M] "
                         "[--bound STEPS] [--cues] [--refuse N] [--trace TYPE:VARIANT] [--ticks FROM:TO]\n");
            return 2;
        }
    }
    if (!opt.drills && !opt.comm)
        opt.drills = opt.comm = true;
    kova::HOSTMACHINE_engine();
    int failed = 0;
    if (opt.drills)
        failed += kova::drills();
    if (opt.comm)
        failed += kova::commentary();
    failed += kova::cuereport();
    return failed ? 1 : 0;
}
