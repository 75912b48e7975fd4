// broadcastsweep: whole matches as broadcast, headless: the camera, the
// director and the action replays bound to the engine as the match session
// binds them, every step recorded into the replay ring. Per match it checks
// that every replayed step unpacks to the frame recorded live, that a goal's
// replay holds the step the goal counted, that no presentation handler still
// runs once the final whistle has gone, and prints the presentation events
// raised; at the end, the events the sweep never raised. The game's options
// are loaded as the game loads them. What
// the engine did that must be presented (fouls, cards, sendings-off,
// offsides, injuries, substitutions) is read from the engine's own records
// and each must have raised its events in its match; what the engine never
// did over the sweep is reported apart. With --vary each match is played a second time with the
// library generator seeded otherwise and another camera mode: the engine's
// digests (without the ball's frame, the event log and the commentary) must
// not change. Exit status 0 only when nothing broke.
//
//   broadcastsweep [--seeds N] [--first S] [--minutes M] [--vary] [--quiet] [--gate] [--frames DIR]
//                  [--inputs FILE]
//
// --gate fails for broken checks only (events never raised are reported);
// --frames writes PNG frames of each match (its first corner, first goal,
// the goal's replay, a final's trophy ceremony, the final whistle) into DIR. --inputs takes a match
// host's recorded input log: the human sides of the sweep play its input
// frames (every button, as the controller screen's alternative mode gives
// them) in place of the clock's script. Every twelfth match, a play-off,
// is a final: its winner lifts the trophy, the full-time routine running
// through the session's scripted sequence.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "engine/drill.h"
#include "engine/hooks.h"
#include "engine/player.h"
#include "engine/stats.h"
#include "engine/testhost.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "view/camera.h"
#include "view/director.h"
#include "view/playback.h"
#include "view/replay.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

// Events 15, 16 and 20 are never raised by the engine.
constexpr std::array<int, 3> SWEEP_NEVERRAISED = {15, 16, 20};

std::array<int64_t, 27> sweep_raised;
// The director as the program starts: each match of the sweep stands for a
// fresh start of the game (a practice ends with its attempt routine still
// installed, never polled again).
DIRECTORSTATE sweep_freshdirector;

void sweepraise(PRESEVENT event)
{
    if (event >= 0 && event < 27)
        ++sweep_raised[size_t(event)];
    DIRECTOR_raise(event);
}

// Recorded input frames: the word the recorded player's controller put in
// each step's frame. Its directions were turned by that player's camera
// when they were recorded, so the camera here changes nothing of them.
std::vector<int32_t> sweep_inputwords;

bool sweeploadinputs(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    std::vector<std::array<int32_t, CONTROLS_WORDS>> frames;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // Seeds ('#') and steps that waited for their frame ('x') carry none.
        if (line[0] == '#' || line[0] == 'x')
            continue;
        std::array<int32_t, CONTROLS_WORDS> words{};
        char* p = line;
        std::strtol(p, &p, 10); // the menu command
        bool whole = true;
        for (int32_t& w : words) {
            char* end = nullptr;
            w = int32_t(std::strtoul(p, &end, 16));
            whole &= end != p;
            p = end;
        }
        if (whole)
            frames.push_back(words);
    }
    std::fclose(f);
    // The controller's word is the one that moves.
    std::array<int64_t, CONTROLS_WORDS> used{};
    for (const auto& w : frames)
        for (size_t k = 0; k < w.size(); ++k)
            used[k] += w[k] != 0;
    size_t column = 0;
    for (size_t k = 1; k < used.size(); ++k)
        if (used[k] > used[column])
            column = k;
    sweep_inputwords.clear();
    for (const auto& w : frames)
        sweep_inputwords.push_back(w[column]);
    return used[column] > 0;
}

// A human pad slot reads the recording at the engine's step (a side of its
// own further on in it): the same words whatever the camera.
int32_t sweepinputpad(int32_t slot, int32_t)
{
    if (sweep_inputwords.empty() || slot < 0 || slot > 1)
        return 0;
    const size_t at = matchclock.ticks / 2 + size_t(slot) * 1009;
    return sweep_inputwords[at % sweep_inputwords.size()];
}

// A final: a play-off every twelfth seed.
bool sweepfinal(int32_t seed) { return seed % 12 == 9; }

// What the engine did that the broadcast must present, read from the
// engine's own records (never from the events it raised), and the events
// that present it: each happening needs at least one of its events.
enum : int32_t { SW_FOULS, SW_BOOKINGS, SW_SENTOFF, SW_OFFSIDES, SW_INJURIES, SW_SUBSTITUTIONS, SW_HAPPENINGS };
struct SWEEPHAPPENING {
    const char* name;
    std::array<int32_t, 3> events; // -1 unused
};
constexpr std::array<SWEEPHAPPENING, SW_HAPPENINGS> SWEEP_HAPPENINGS = {{
    {"fouls", {4, -1, -1}},
    {"cards", {6, -1, -1}},
    {"sendings-off", {7, -1, -1}},
    {"offsides", {8, -1, -1}},
    {"injuries", {23, -1, -1}},
    {"substitutions", {11, 13, 12}},
}};

struct SWEEPRESULT {
    std::vector<uint64_t> digests; // one every 64 engine steps
    int64_t steps = 0, replaysteps = 0, compared = 0, mismatches = 0;
    int64_t goalless = 0; // goal replays whose frames miss the step the goal counted
    int32_t periods = 0, score[2] = {0, 0};
    bool ended = false;
    std::string running; // events whose tick handlers still run
    std::array<int64_t, SW_HAPPENINGS> happened = {};
    int64_t orderedoff = 0; // players who walked off in state 23
    bool scripted = false; // the camera flew the ceremony's scripted shot
    int32_t voids = 0; // a practice's attempts judged without a point
};

// A foul's restart is the engine's phase 10, an offside's phase 11: each
// begins with its event raised (4, 8), so the counts must agree. A foul
// ends in event 5 or 6 once the referee has shown what he gives.
std::string sweepunpresented(const SWEEPRESULT& r)
{
    std::string out;
    for (size_t h = 0; h < SWEEP_HAPPENINGS.size(); ++h) {
        if (r.happened[h] == 0)
            continue;
        for (int32_t e : SWEEP_HAPPENINGS[h].events)
            if (e >= 0 && sweep_raised[size_t(e)] == 0)
                out += " [" + std::to_string(r.happened[h]) + " " + SWEEP_HAPPENINGS[h].name + " without event " +
                    std::to_string(e) + "]";
    }
    if (r.happened[SW_FOULS] != sweep_raised[4])
        out += " [" + std::to_string(r.happened[SW_FOULS]) + " foul restarts, event 4 raised " +
            std::to_string(sweep_raised[4]) + " times]";
    if (r.happened[SW_OFFSIDES] != sweep_raised[8])
        out += " [" + std::to_string(r.happened[SW_OFFSIDES]) + " offside restarts, event 8 raised " +
            std::to_string(sweep_raised[8]) + " times]";
    if (r.happened[SW_FOULS] > 0 && sweep_raised[5] + sweep_raised[6] == 0)
        out += " [fouls without event 5 or 6]";
    return out;
}

// The set-up of a seed: venue, weather, rules and half length vary.
VIEWSETUP sweepsetup(int32_t seed, int32_t minutes)
{
    VIEWSETUP v;
    v.players = 1, v.bound = 1, v.seed = seed, v.deferkickoff = 1;
    v.venuetype = seed % 4;
    v.weather = v.venuetype == 3 ? 0 : (seed / 4) % 4;
    v.halfminutes = minutes;
    // Every third match a play-off that must be decided (extra time and
    // the shoot-out); every seventh a practice.
    // Every fifth match a scripted human plays for one side (set pieces
    // taken by a human).
    v.humans = seed % 5 == 2 ? 1 : 0;
    if (seed % 7 == 6)
        v.gametype = GAME_PRACTICE;
    else if (seed % 3 == 0)
        v.gametype = GAME_PLAYOFF, v.levelrule = 2;
    v.trophy = sweepfinal(seed) ? 1 : 0;
    return v;
}

// Where frames of the broadcast go (empty: none drawn).
std::string sweep_frames;

SWEEPRESULT sweepmatch(const VIEWSETUP& v, bool varied)
{
    SWEEPRESULT r;
    directorstate = sweep_freshdirector;
    VIEWHOST_start(v);
    MATCH_seteventhooks(sweepraise, DIRECTOR_tick);
    if (v.humans && !sweep_inputwords.empty()) {
        // The recorded frames, every button through (the full-buttons mode).
        MATCH_setpadbuttonshook(sweepinputpad);
        for (int32_t slot = 0; slot < v.humans && slot < 2; ++slot)
            MATCH_bindpad(slot, slot, 1, 0, 1);
    }
    // Either side of a final lifts the trophy if it wins; the full-time
    // routine then plays the ceremony in the session's scripted sequence,
    // which runs until the routine ends it.
    for (int32_t side = 0; side < 2; ++side) {
        MATCHSETUP_setstake2(side, 0);
        MATCHSETUP_setstake3(side, v.trophy);
    }
    if (v.trophy) {
        MATCHLOOP_reset();
        DIRECTOR_hooks.MATCHLOOP_startsequence = MATCHLOOP_startsequence;
        DIRECTOR_hooks.MATCHLOOP_endsequence = MATCHLOOP_endsequence;
        DIRECTOR_hooks.MATCHLOOP_sequenceended = MATCHLOOP_sequenceended;
    }
    const int32_t practice = v.gametype == GAME_PRACTICE;
    if (practice) {
        drillstate = {}; // a fresh practice: nothing of the last one
        drillstate.challenge = 1;
    }
    MATCH_startperiod(0, &TESTHOST::periods[0]);
    if (varied) {
        // What differs between machines: the library generator (the replay
        // and highlight cameras draw it) and the camera the player chose.
        seedrandom(uint32_t(v.seed) * 7919u + 17u);
        CAMERA_setmode(v.venuetype == 3 ? 2 : 4);
    }
    // The engine's own records of what happened, watched step by step.
    int32_t lastphase = matchstate.phase;
    std::array<bool, 22> injured = {}, sentoff = {};
    int32_t oncount[2] = {matchteams[0].count, matchteams[1].count};
    auto watch = [&]() {
        const int32_t phase = matchstate.phase;
        if (phase != lastphase) {
            if (phase == 10)
                ++r.happened[SW_FOULS];
            else if (phase == 11)
                ++r.happened[SW_OFFSIDES];
            lastphase = phase;
        }
        for (size_t i = 0; i < injured.size(); ++i) {
            const bool now = PLAYER_isinjured(&matchplayers[i]) != 0;
            if (now && !injured[i])
                ++r.happened[SW_INJURIES];
            injured[i] = now;
            // A player the referee orders off walks in state 23.
            const bool off = matchplayers[i].state == PS::sentoff;
            if (off && !sentoff[i])
                ++r.orderedoff;
            sentoff[i] = off;
        }
        // A sending-off takes him out of his team's line-up for good (a
        // drill sets its own teams' sizes).
        for (int32_t t = 0; t < 2; ++t) {
            if (!practice && matchteams[t].count < oncount[t])
                r.happened[SW_SENTOFF] += oncount[t] - matchteams[t].count;
            oncount[t] = matchteams[t].count;
        }
    };
    std::deque<REPFRAME> live; // the newest frames recorded live
    int64_t liveindex = -1; // index of live.back() in the match
    int64_t playbase = -1; // live index of the playback's newest frame
    int64_t savedbase = -1; // live index of the newest frame of the goal's saved copy
    int64_t goalindex = -1; // live index of the step the last goal counted
    int32_t goalsseen = 0;
    if (practice) {
        // The drills known to reach their target against the computer.
        constexpr int32_t drills[][2] = {{DRILL_CORNER, 0},   {DRILL_FREEKICK, 1}, {DRILL_GOALKICK, 0},
                                         {DRILL_THROWIN, 1},  {DRILL_KICKOFF, 0},  {DRILL_PENALTY, 0}};
        const auto& d = drills[(v.seed / 7) % 6];
        DRILL_start(d[0], d[1], 0, 1);
        DRILL_startattempt();
    }
    // Frames as a viewer sees them: the first corner, the first goal, its
    // replay once a second, the final whistle.
    const bool drawing = !sweep_frames.empty() && !varied;
    bool cornershot = false, goalshot = false, trophyshot = false;
    int32_t goalsbefore = 0;
    auto shot = [&](const std::string& name) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "/s%d_", int(v.seed));
        VIEWHOST_writepng(VIEWHOST_boundframe(0), sweep_frames + stem + name + ".png");
    };
    auto step = [&]() {
        const bool wasplaying = VIEWHOST_replaying() != 0;
        const int32_t storedbefore = directorstate.goalstored;
        VIEWHOST_boundstep();
        if (VIEWHOST_replaying()) {
            if (!wasplaying)
                playbase = savedbase; // the goal's replay plays the copy saved at the goal
            ++r.replaysteps;
            const int64_t at = playbase - (replaystate.playcount - playbackstate.playposition);
            // From its first frame (one before this step's) to its last it
            // must pass the step the goal counted.
            if (!wasplaying && (goalindex < at - 1 || goalindex > playbase))
                ++r.goalless;
            const int64_t first = liveindex - int64_t(live.size()) + 1;
            if (drawing && r.replaysteps % 60 == 1 && r.replaysteps < 600)
                shot("replay" + std::to_string(r.replaysteps / 60));
            if (at >= first && at <= liveindex) {
                ++r.compared;
                if (std::memcmp(&live[size_t(at - first)], replaystate.workframe, sizeof(REPFRAME)) != 0)
                    ++r.mismatches;
            }
            return;
        }
        if (wasplaying)
            return; // the step that ended the playback moved nothing
        ++r.steps;
        watch();
        live.push_back(*replaystate.currentframe);
        ++liveindex;
        if (live.size() > 600)
            live.pop_front();
        // The copy is saved inside the engine's step, before the step's frame.
        if (storedbefore == 0 && directorstate.goalstored == 1)
            savedbase = liveindex - 1;
        if (matchstats.score[0] + matchstats.score[1] > goalsseen) {
            goalsseen = matchstats.score[0] + matchstats.score[1];
            goalindex = liveindex;
        }
        if (r.steps % 64 == 0)
            r.digests.push_back(TESTHOST::hash(false, false));
        // The camera follows at the frame rate, as in the session.
        if (r.steps % 2 == 0)
            REPLAY_updatefocus(), CAMERA_update(2);
        r.scripted |= camerastate.mode == 30;
        if (drawing) {
            const int32_t goals = matchstats.score[0] + matchstats.score[1];
            if (!cornershot && matchstate.restart == 2 && matchstate.phase != PHASE_INPLAY && r.steps % 2 == 0 &&
                directorstate.running[17] == nullptr) {
                shot("corner");
                cornershot = true;
            }
            if (!goalshot && goals > goalsbefore && matchclock.periodkind != PERIOD_SHOOTOUT) {
                shot("goal");
                goalshot = true;
            }
            goalsbefore = goals;
            // A final's ceremony well under way.
            if (!trophyshot && sweep_raised[26] >= 400 && r.steps % 2 == 0) {
                shot("trophy");
                trophyshot = true;
            }
        }
    };
    if (practice) {
        // A kick-off drill scores only by goals: between the voids of balls
        // gone out it needs up to about 70,000 steps to reach its target.
        for (int64_t i = 0; i < 200000 && !drillstate.finished; ++i)
            step();
        r.ended = drillstate.finished != 0;
        r.voids = drillstate.voids;
        r.periods = 1;
    } else {
        for (int32_t period = 0; period < 5; ++period) {
            if (period > 0)
                MATCH_startperiod(period, &TESTHOST::periods[period]);
            r.periods = period + 1;
            const int64_t bound = (int64_t(v.halfminutes) * 60 + 600) * 60;
            for (int64_t i = 0; i < bound && !(matchclock.clockflags & CLOCK_PERIODOVER); ++i)
                step();
            if (!(matchclock.clockflags & CLOCK_PERIODOVER))
                break;
            if (matchclock.clockflags & CLOCK_DECIDED) {
                r.ended = true;
                break;
            }
            if (period == 4)
                r.ended = true;
        }
        // After the final whistle the full-time routine runs to its end;
        // then nothing may go on running.
        for (int32_t i = 0; i < 3000; ++i)
            step();
        for (size_t e = 0; e < directorstate.running.size(); ++e)
            if (directorstate.running[e])
                r.running += " " + std::to_string(e);
    }
    if (drawing)
        shot("final");
    r.score[0] = matchstats.score[0], r.score[1] = matchstats.score[1];
    // Cards from the referee's book (the game's rules keep it), substitutions
    // from the engine's call that takes a player off.
    r.happened[SW_BOOKINGS] = TESTHOST::slotcount[10];
    r.happened[SW_SUBSTITUTIONS] = TESTHOST::slotcount[13];
    VIEWHOST_stop();
    return r;
}

int sweeprun(int argc, char** argv)
{
    int32_t seeds = 8, first = 0, minutes = 2;
    bool vary = false, quiet = false, gate = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seeds" && i + 1 < argc)
            seeds = std::atoi(argv[++i]);
        else if (a == "--first" && i + 1 < argc)
            first = std::atoi(argv[++i]);
        else if (a == "--minutes" && i + 1 < argc)
            minutes = std::atoi(argv[++i]);
        else if (a == "--vary")
            vary = true;
        else if (a == "--quiet")
            quiet = true;
        else if (a == "--gate")
            gate = true;
        else if (a == "--inputs" && i + 1 < argc) {
            if (!sweeploadinputs(argv[++i])) {
                std::fprintf(stderr, "broadcastsweep: no input frames in %s\n", argv[i]);
                return 1;
            }
        } else if (a == "--frames" && i + 1 < argc) {
            sweep_frames = argv[++i];
            std::error_code ec;
            std::filesystem::create_directories(sweep_frames, ec);
        }
        else {
            std::fprintf(stderr, "usage: broadcastsweep [--seeds N] [--first S] [--minutes M] [--vary] [--quiet] [--gate] "
                                 "[--frames DIR] [--inputs FILE]\n");
            return 2;
        }
    }
    const char* disc = std::getenv("KOVA_DISC");
    if (!VIEWHOST_machine(disc ? disc : "")) {
        std::fprintf(stderr, "broadcastsweep: no disc (set KOVA_DISC)\n");
        return 1;
    }
    OPTIONS_load();
    OPTIONS_load();
    sweep_freshdirector = directorstate;
    std::array<int64_t, 27> total = {};
    std::array<int64_t, SW_HAPPENINGS> happened = {};
    int64_t orderedoff = 0;
    int broken = 0;
    for (int32_t seed = first; seed < first + seeds; ++seed) {
        sweep_raised = {};
        const VIEWSETUP v = sweepsetup(seed, minutes);
        SWEEPRESULT a = sweepmatch(v, false);
        for (size_t e = 0; e < total.size(); ++e)
            total[e] += sweep_raised[e];
        std::string seen;
        for (size_t h = 0; h < happened.size(); ++h) {
            happened[h] += a.happened[h];
            if (a.happened[h])
                seen += ", " + std::to_string(a.happened[h]) + " " + SWEEP_HAPPENINGS[h].name;
        }
        // Ordered off but never taken from the line-up is the engine's
        // matter (he plays on): reported, not presented.
        if (a.orderedoff > a.happened[SW_SENTOFF])
            seen += ", " + std::to_string(a.orderedoff - a.happened[SW_SENTOFF]) +
                " ordered off but kept in the line-up";
        orderedoff += a.orderedoff - a.happened[SW_SENTOFF];
        std::string problems = sweepunpresented(a);
        // A drill that does not reach its target is the drill's matter, not
        // the broadcast's (drillsweep plays every drill to its end): reported
        // only. Open play can hold a drill in a loop: a throw-in headed back
        // toward the thrower carries on past him over the touch line, and the
        // void attempt is taken again from the same spot, the players in the
        // same places.
        const std::string unfinished = !a.ended && v.gametype == GAME_PRACTICE
            ? " (the drill did not finish: " + std::to_string(a.voids) + " void attempts)"
            : "";
        if (!a.ended && v.gametype != GAME_PRACTICE)
            problems += " [did not end]";
        if (a.replaysteps > 0 && a.compared == 0)
            problems += " [no replayed frame compared]";
        if (a.mismatches)
            problems += " [replayed frames differ: " + std::to_string(a.mismatches) + "]";
        if (a.goalless)
            problems += " [goal replays without their goal: " + std::to_string(a.goalless) + "]";
        if (sweep_raised[26] > 0 && !a.scripted)
            problems += " [the ceremony never took its scripted camera]";
        if (!a.running.empty())
            problems += " [handlers run on after the final whistle:" + a.running + "]";
        if (vary) {
            sweep_raised = {};
            SWEEPRESULT b = sweepmatch(v, true);
            if (b.digests != a.digests) {
                size_t k = 0;
                while (k < a.digests.size() && k < b.digests.size() && a.digests[k] == b.digests[k])
                    ++k;
                problems += " [digests change with the camera or the generator from step " + std::to_string(k * 64) + "]";
            }
        }
        if (!problems.empty())
            ++broken;
        if (!quiet || !problems.empty() || !unfinished.empty()) {
            std::printf("seed %d: type %d rule %d venue %d, %d periods, %lld steps, %lld replay steps (%lld compared), "
                        "score %d-%d%s%s%s\n",
                        int(seed), int(v.gametype), int(v.levelrule), int(v.venuetype), int(a.periods),
                        (long long)a.steps, (long long)a.replaysteps, (long long)a.compared, int(a.score[0]),
                        int(a.score[1]), seen.c_str(), unfinished.c_str(), problems.c_str());
        }
    }
    std::string never;
    for (int e = 0; e < 27; ++e) {
        bool skip = false;
        for (int n : SWEEP_NEVERRAISED)
            skip |= n == e;
        if (!skip && total[size_t(e)] == 0)
            never += " " + std::to_string(e);
    }
    std::printf("events raised:");
    for (int e = 0; e < 27; ++e)
        std::printf(" %d:%lld", e, (long long)total[size_t(e)]);
    // What the engine itself never did cannot be presented: reported apart.
    std::string absent;
    std::printf("\nthe engine gave:");
    for (size_t h = 0; h < happened.size(); ++h) {
        std::printf(" %s %lld%s", SWEEP_HAPPENINGS[h].name, (long long)happened[h], h + 1 < happened.size() ? "," : "");
        if (happened[h] == 0)
            absent += std::string(" ") + SWEEP_HAPPENINGS[h].name;
    }
    if (orderedoff > 0)
        std::printf(" (and %lld ordered off who stayed in the line-up)", (long long)orderedoff);
    std::printf("\nthe engine never gave:%s\nnever raised:%s\nmatches with broken checks: %d\n",
                absent.empty() ? " none" : absent.c_str(), never.empty() ? " none" : never.c_str(), broken);
    if (broken)
        return 1;
    return (never.empty() || gate) ? 0 : 1;
}

} // namespace
} // namespace kova

int main(int argc, char** argv) { return kova::sweeprun(argc, argv); }
