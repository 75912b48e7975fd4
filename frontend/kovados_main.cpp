// The game program. DOS starts it from the game directory on drive C:; the
// machine stand-in is set up first (memory, devices, interrupts), then the
// game's own entry runs and ends the program through its exit hook.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "competition/booking.h"
#include "competition/league.h"
#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/tourn.h"
#include "frontend/crawl.h"
#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/mouse.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/setpiece.h"
#include "engine/stats.h"
#include "engine/testhost.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "session/pause.h"
#include "view/replay.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/linmem.h"
#include "platform/shutdown.h"
#include "platform/soundcard.h"
#include "platform/video.h"
#include "services/options.h"

namespace {

// KOVA_MEMORY=EXTENDED,CONVENTIONAL: the machine's memory in bytes (the
// extender's heap and the conventional memory DOS leaves free), smaller
// than the defaults to try the start-up checks.
void kovadosmemory()
{
    const char* v = std::getenv("KOVA_MEMORY");
    if (!v || !*v)
        return;
    char* end = nullptr;
    unsigned long long extended = std::strtoull(v, &end, 10);
    unsigned long long conventional = 600ull << 10;
    if (end && *end == ',')
        conventional = std::strtoull(end + 1, &end, 10);
    if (!end || *end != 0 || extended == 0 || conventional == 0 || conventional > (640ull << 10)) {
        std::fprintf(stderr, "KOVA_MEMORY: EXTENDED,CONVENTIONAL in bytes (conventional at most 655360)\n");
        std::exit(2);
    }
    kova::platform_setmemory(size_t(extended), size_t(conventional));
}

// Test switches for runs of the whole program. KOVA_DIGESTS=FILE: a line for
// every engine tick of every match (the match's number, the period, the
// engine's tick count and digest, as the test hosts write them), so that
// linked machines can be compared. KOVA_MATCHSHOTS=DIR: pictures of each
// match's course (a while after each change of mode or period, after each
// goal (a shoot-out's score apart), where a replay takes the ball over a goal
// line, and every 3,000 steps, a hundred seconds, once play or a menu has
// shown for a second). KOVA_TEXTREPORT=FILE: the text
// drawers' counters at exit (texts past their box or the screen,
// placeholder texts). KOVA_MATCHLOG=FILE: a line for every dead ball, goal,
// replay and period end of every match (see kovadoslog).
using namespace kova;

struct KOVADOSWATCH {
    FILE* digests = nullptr;
    std::string shots;
    int32_t match = 0, shotcount = 0, eventshots = 0, goals = 0, steps = 0;
    int32_t lastmode = -1, lastperiod = -1, lastz = 0;
    uint32_t lastticks = 0;
    int32_t pending = -1; // steps until the pending picture
    std::string pendingname;
    // The picture of steps that is due (its step number, 0 none), and the
    // steps since play or a menu began to show without a break.
    int32_t stepshot = 0, calmsteps = 0;
    // A goal's pictures (the goal, its replay over the line) have a slot of
    // their own, so that no picture of the course keeps them out.
    int32_t goalpending = -1;
    std::string goalpendingname;
    bool goalreplay = false; // the pending goal picture is of a replay
    // The match log: the dead ball being watched (since when, the phases it
    // went through, the engine ticks spent waiting for its restart, the team
    // that takes it and the controllers each side has), whether the replay showing has taken
    // the ball over a goal line, and what was last logged of the period and
    // the loop's exit.
    FILE* log = nullptr;
    bool dead = false, replayline = false, started = false;
    uint32_t deadfrom = 0, logticks = 0;
    int32_t waited = 0, waitphase = -1, waitreported = 0, waitteam = -1, playerwait = 0;
    std::array<int32_t, 2> waithumans{};
    int32_t periodover = 0, left = 0;
    std::string waitphases;
};
KOVADOSWATCH kovadoswatch;

// Pictures of events (a change of mode or period, a goal, a replay over the
// line) are limited in each match, so that a match whose mode flips all the
// time (menus opened and closed) cannot fill the disc. The pictures of steps
// are not: they come as long as the match steps, so that a match standing
// still (a kick-off waiting for its player) shows apart from a loop that
// has stopped. One falls due every SHOTSTEPS steps and is taken once play
// or a menu has shown for CALMSTEPS: a replay, a goal's sequence and the
// highlights cut through black, and a picture taken then shows nothing.
constexpr int32_t EVENTSHOTS = 100;
constexpr int32_t SHOTSTEPS = 3000;
constexpr int32_t CALMSTEPS = 30;

std::string kovadosshotname(const std::string& name)
{
    KOVADOSWATCH& w = kovadoswatch;
    return w.shots + "/m" + std::to_string(w.match) + "_" + std::to_string(w.shotcount++) + "_" + name + ".png";
}

// Engine ticks (60 a second of play) a restart may wait before its line says
// so while it still waits, so that a match that never restarts shows why.
constexpr int32_t kovadoswaitnote = 1200;

void kovadoswaitline(const char* how)
{
    KOVADOSWATCH& w = kovadoswatch;
    std::fprintf(w.log, "match %d period %d dead from %u phases %s waited %d team %d humans %d %d player %d %s",
                 int(w.match), int(matchloop.period), unsigned(w.deadfrom), w.waitphases.c_str(), int(w.waited),
                 int(w.waitteam), int(w.waithumans[0]), int(w.waithumans[1]), int(w.playerwait), how);
    if (std::strcmp(how, "waiting") == 0) {
        // Where a restart stands still: the referee's state and step, the
        // restart, the ball, and the players of either side in a state
        // other than holding their places (side and number, state, its step
        // and ticks, the distance to their target).
        std::fprintf(w.log, " referee %d step %d ticks %d restart %d ball %d %d %d speed %d owner %d",
                     int(referee.state), int(referee.step), int(referee.ticks), int(matchstate.restart),
                     int(ballstate.pos.x), int(ballstate.pos.y), int(ballstate.pos.z), int(ballstate.speed),
                     matchstate.owner ? int(matchstate.owner - matchplayers) : -1);
        for (int32_t t = 0; t < 2; ++t)
            for (int32_t i = 0; i < matchteams[t].count && i < 11; ++i)
                if (const MATCHPLAYER* p = matchteams[t].players[i]; p && p->state != PS::position) {
                    const MOVER& m = p->mover;
                    std::fprintf(w.log, " [%d.%d state %d arg %d ticks %d at %d %d to %d]", int(t), int(i),
                                 int(p->state), int(p->statearg), int(p->stateticks), int(m.pos.x), int(m.pos.z),
                                 int(SIMMATH_octdistance(m.target.x - m.pos.x, m.target.z - m.pos.z)));
                }
    }
    std::fputc('\n', w.log);
}

// The match log, once a step. A dead ball (the play phase other than 9): the
// ticks spent in the kick-off and restart phases (0 to 11) count as the wait
// for the restart to be taken; the walk-out, the celebration of a goal and
// the ends of periods (12 to 17) run by themselves and do not. Of the wait,
// "player" counts the ticks a human side's taker stood ready for his press
// (the rest is the players walking to their places). Its line comes
// when play goes on (or the next match starts), and one more for every
// further 20 s a restart still waits. A goal of play (the score bar's, a
// shoot-out's kicks apart); the end of each replay: whether it took the ball
// over a goal line, or was skipped before; a scripted sequence skipped; the
// end of each period; a match left before its end; the controllers of each
// side at the match's first tick.
void kovadoslog()
{
    KOVADOSWATCH& w = kovadoswatch;
    const MATCHLOOP& m = matchloop;
    const int32_t goals = matchstats.score[0] + matchstats.score[1];
    if (goals > w.goals && matchclock.periodkind != PERIOD_SHOOTOUT)
        std::fprintf(w.log, "match %d period %d goal %d-%d\n", int(w.match), int(m.period), int(matchstats.score[0]),
                     int(matchstats.score[1]));
    if (w.lastmode == MATCHLOOP_REPLAY && m.mode != MATCHLOOP_REPLAY)
        std::fprintf(w.log, "match %d period %d replay %s\n", int(w.match), int(m.period),
                     w.replayline           ? "goalline"
                         : m.replayend == 2 ? "skipped"
                                            : "ended");
    if (m.mode != MATCHLOOP_REPLAY)
        w.replayline = false;
    // A scripted sequence (a goal's, with its replay to come) skipped by the
    // menu key.
    if (w.lastmode == MATCHLOOP_SEQUENCE && m.mode != MATCHLOOP_SEQUENCE && m.mode != MATCHLOOP_REPLAY &&
        m.sequencestate == 2)
        std::fprintf(w.log, "match %d period %d sequence skipped\n", int(w.match), int(m.period));
    if (const int32_t over = (matchclock.clockflags & CLOCK_PERIODOVER) ? m.period : 0; over > w.periodover) {
        std::fprintf(w.log, "match %d period %d over%s\n", int(w.match), int(m.period),
                     (matchclock.clockflags & CLOCK_DECIDED) ? " decided" : "");
        w.periodover = over;
    }
    if (m.exitstate == EXIT_LEAVE && !w.left) {
        std::fprintf(w.log, "match %d period %d left\n", int(w.match), int(m.period));
        w.left = 1;
    }
    if (matchclock.ticks == w.logticks)
        return;
    const int32_t ran = int32_t(matchclock.ticks - w.logticks);
    w.logticks = matchclock.ticks;
    if (!w.started) {
        // The controllers each side plays with as the match's first tick
        // runs: those chosen on the screen before it.
        std::fprintf(w.log, "match %d period %d start humans %d %d\n", int(w.match), int(m.period),
                     int(matchteams[0].humans), int(matchteams[1].humans));
        w.started = true;
    }
    const int32_t phase = matchstate.phase;
    if (phase == PHASE_INPLAY) {
        if (w.dead)
            kovadoswaitline("played");
        w.dead = false;
        return;
    }
    if (!w.dead) {
        w.dead = true;
        w.deadfrom = matchclock.ticks;
        w.waited = w.waitreported = w.playerwait = 0;
        w.waitphase = -1;
        w.waitphases.clear();
    }
    if (phase != w.waitphase)
        w.waitphases += (w.waitphases.empty() ? "" : ",") + std::to_string(phase);
    w.waitphase = phase;
    if (phase >= 0 && phase <= 11) {
        w.waited += ran;
        w.waitteam = matchstate.restartteam;
        w.waithumans = {matchteams[0].humans, matchteams[1].humans};
        // Of those, the ticks a taker of a side with a player at a
        // controller stood ready for his press.
        for (const MATCHTEAM& t : matchteams)
            for (int32_t i = 0; t.humans > 0 && i < t.count; ++i)
                if (SETPIECE_takerwaits(t.players[i])) {
                    w.playerwait += ran;
                    break;
                }
    }
    if (w.waited / kovadoswaitnote > w.waitreported) {
        w.waitreported = w.waited / kovadoswaitnote;
        kovadoswaitline("waiting");
    }
}

void kovadosshot(const std::string& name, int32_t after, bool goal = false)
{
    KOVADOSWATCH& w = kovadoswatch;
    int32_t& pending = goal ? w.goalpending : w.pending;
    if (w.shots.empty() || pending >= 0 || w.eventshots >= (goal ? 2 * EVENTSHOTS : EVENTSHOTS))
        return;
    w.eventshots += 1;
    pending = after;
    if (goal)
        w.goalreplay = false;
    (goal ? w.goalpendingname : w.pendingname) = kovadosshotname(name);
}

void kovadosstep()
{
    KOVADOSWATCH& w = kovadoswatch;
    const MATCHLOOP& m = matchloop;
    if (w.match == 0 || matchclock.ticks < w.lastticks) {
        // A new match (the engine's ticks start again).
        if (w.log && w.dead)
            kovadoswaitline("ended");
        w.dead = w.replayline = w.started = false;
        w.logticks = matchclock.ticks;
        w.periodover = w.left = 0;
        w.match += 1;
        w.goals = w.steps = w.eventshots = w.stepshot = w.calmsteps = 0;
        w.lastmode = w.lastperiod = -1;
        w.pending = w.goalpending = -1;
    }
    if (w.log)
        kovadoslog();
    if (w.digests && (matchclock.ticks != w.lastticks || m.period != w.lastperiod))
        std::fprintf(w.digests, "%d %d %u %016llx\n", int(w.match), int(m.period), unsigned(matchclock.ticks),
                     static_cast<unsigned long long>(TESTHOST::hash(false, false)));
    static const char* const modes[] = {"play", "menu", "highlights", "replay", "sequence"};
    if (m.mode != w.lastmode || m.period != w.lastperiod)
        kovadosshot(std::string("p") + std::to_string(m.period) + "_" +
                        (m.mode >= 0 && m.mode < 5 ? modes[m.mode] : "other"),
                    60);
    w.calmsteps = m.mode == MATCHLOOP_PLAY || m.mode == MATCHLOOP_MENU ? w.calmsteps + 1 : 0;
    if (++w.steps % SHOTSTEPS == 0 && !w.shots.empty()) // and every hundred seconds of steps
        w.stepshot = w.steps;
    if (w.stepshot > 0 && w.calmsteps >= CALMSTEPS) {
        video_savepng(kovadosshotname("steps" + std::to_string(w.stepshot)).c_str());
        w.stepshot = 0;
    }
    const int32_t goals = matchstats.score[0] + matchstats.score[1];
    // A shoot-out's kicks count on the score bar but get no replay.
    if (m.mode == MATCHLOOP_PLAY && goals > w.goals)
        kovadosshot(matchclock.periodkind == PERIOD_SHOOTOUT ? "shootout_score" : "goal", 20, true);
    w.goals = goals;
    // The ball of the replay's frame over a goal line, between the posts.
    if (m.mode == MATCHLOOP_REPLAY && replaystate.workframe) {
        const int32_t x = replaystate.workframe->v[207], z = replaystate.workframe->v[209];
        const int32_t hl = pitch.halflength;
        if (std::abs(w.lastz) <= hl && std::abs(z) > hl && std::abs(x) < pitch.halfgoalwidth + 16) {
            w.goalpending = -1;
            w.replayline = true;
            kovadosshot("replay_goalline", 2, true);
            // The frame shown now is the replay's, the ball at the line; the
            // one two steps on shows it over, unless the replay ended (its
            // last frames, or a press) and its cut to black came between:
            // then this one stays.
            if (w.goalpending >= 0)
                video_savepng(w.goalpendingname.c_str());
            w.goalreplay = w.goalpending >= 0;
        }
        w.lastz = z;
    } else {
        w.lastz = 0;
    }
    if (w.pending >= 0 && w.pending-- == 0)
        video_savepng(w.pendingname.c_str());
    if (w.goalpending >= 0 && w.goalpending-- == 0 &&
        (!w.goalreplay || (m.mode == MATCHLOOP_REPLAY && m.replayend == 0)))
        video_savepng(w.goalpendingname.c_str());
    w.lastmode = m.mode;
    w.lastperiod = m.period;
    w.lastticks = matchclock.ticks;
}

// KOVA_MATCHSEED=N: every match plays from this seed of the match generator
// (in place of the one the clock gives), so that a run sees the same match.
int32_t kovadosseed = -1;
void (*kovadosplay)() = nullptr;

void kovadosseededplay()
{
    OPTIONS_setraw(OPT_MATCHSEED, kovadosseed);
    kovadosplay();
}

void kovadoswatchsetup()
{
    KOVADOSWATCH& w = kovadoswatch;
    if (const char* v = std::getenv("KOVA_DIGESTS"); v && *v) {
        w.digests = std::fopen(v, "w");
        if (!w.digests) {
            std::fprintf(stderr, "KOVA_DIGESTS: cannot write %s\n", v);
            std::exit(2);
        }
        std::setvbuf(w.digests, nullptr, _IOLBF, 0);
    }
    if (const char* v = std::getenv("KOVA_MATCHLOG"); v && *v) {
        w.log = std::fopen(v, "w");
        if (!w.log) {
            std::fprintf(stderr, "KOVA_MATCHLOG: cannot write %s\n", v);
            std::exit(2);
        }
        std::setvbuf(w.log, nullptr, _IOLBF, 0);
    }
    if (const char* v = std::getenv("KOVA_MATCHSHOTS"); v && *v)
        w.shots = v;
    if (w.digests || w.log || !w.shots.empty())
        MATCHLOOP_calls.stepdone = kovadosstep;
}

// The buttons of the input script's point and await: the front end's; and
// during a match, code -100 - N stands for the match menu's screen N being
// up (-100: no menu, the match playing), -98 for any match menu up and -97
// for a match menu up or no match running, which an await can wait for.
// A script playing at the keyboard watches what a player sees: -95 (the first
// half) and -94 (the second) are -97, or a goal on the score bar (he has
// scored), or that half over, or in it a dead ball (he lets go of the ball's
// way to take a set piece) or a player at a controller on the ball in play,
// not the keeper (he goes for goal; a keeper with the ball in his hands kicks
// it on); before that half they show nothing. -93 is a dead ball while a
// match plays without a goal on the score bar (the set piece still to take).
// -61 to -80 steer him in, each only while the ball is in play and he (an
// outfield player at the keyboard) has it. The arrows turn with the camera,
// so these answer for the keys as they stand: -60 - K holds while the arrows
// K (up 1, down 2, right 4, left 8, added) are his way on, at the goal and
// across to its mouth where he is wide of it, until he is near enough to
// shoot; there -70 - K holds while the arrows K aim low at the far side of
// the mouth. A player pressing at random (a script's "when" lines) asks -90,
// a match runs; -91, a match runs and no menu asks whether to leave it or the
// game (where a press could end the match before its final whistle); -89, a
// match runs and no scripted sequence or replay shows (one he lets play).
// -88 holds where a picture of the match shows its play or its menu: no
// sequence, replay or highlights with their cuts through black runs, or no
// match runs at all (a script's shot of a match it has played waits for it).
// -87 holds while a dialog of the front end is up (a question, the slot
// picker): its buttons reuse the codes of the screen behind, so a script
// waits for the dialog itself, never for the screen's button to go.
// -86 holds at half time while the match plays with no menu and no scripted
// sequence (the referee's whistle before the break's pictures: Esc there
// opens the match's menu at half time; in the pictures it skips them), -85
// while a shoot-out plays so (Esc opens the menu of the shoot-out).
int kovadosapproach(int code)
{
    const MATCHPLAYER* o = matchstate.owner;
    if (!MATCHLOOP_matchactive || pausestate.screen != PAUSESCREEN_NONE || matchstate.phase != PHASE_INPLAY || !o || !o->pad ||
        !o->team || o->slot == 0)
        return 0;
    // The spot he shoots from: this near the goal line, the mouth at an angle
    // no narrower than this far off its middle.
    constexpr int32_t shootat = 1450, spotwidth = 400, mouth = 160;
    const int32_t x = o->mover.pos.x, ahead = o->team->end == 0 ? PAD_PLUSZ : PAD_MINUSZ;
    const int32_t out = pitch.halflength - (o->team->end == 0 ? o->mover.pos.z : -o->mover.pos.z);
    const bool spot = out <= shootat && x >= -spotwidth && x <= spotwidth;
    if (spot != (code <= -71))
        return 0;
    const int32_t across = x < -mouth ? PAD_PLUSX : x > mouth ? PAD_MINUSX : 0;
    int32_t way;
    if (spot) // low (-x) and at the goal: at the -x side of the mouth; low and away from it: at the +x side
        way = PAD_MINUSX | (x >= 0 ? ahead : ahead ^ (PAD_PLUSZ | PAD_MINUSZ));
    else if (across && out <= shootat)
        way = across; // wide near the line: straight in
    else
        way = ahead | across;
    int32_t slot = -1;
    for (const LOCALCONTROLLER& l : localcontrollers)
        if (l.device == DEVICE_KEYBOARD)
            slot = l.slot;
    return CONTROLS_remapdirection((code <= -71 ? -70 : -60) - code, slot) == way;
}

int kovadospoint(int code, int* dx, int* dy)
{
    if (code >= -80 && code <= -61) {
        *dx = *dy = 0;
        return kovadosapproach(code);
    }
    if (code >= -91 && code <= -89) {
        *dx = *dy = 0;
        const int32_t s = pausestate.screen, mode = matchloop.mode;
        const bool leaving = s == 2 || s == 3 || (s >= 21 && s <= 23);
        const bool showing = mode == MATCHLOOP_SEQUENCE || mode == MATCHLOOP_REPLAY;
        return MATCHLOOP_matchactive && (code == -90 || (code == -91 && !leaving) || (code == -89 && !showing));
    }
    if (code == -88) {
        *dx = *dy = 0;
        const int32_t mode = matchloop.mode;
        return !MATCHLOOP_matchactive || pausestate.screen != PAUSESCREEN_NONE ||
            (mode != MATCHLOOP_SEQUENCE && mode != MATCHLOOP_REPLAY && mode != MATCHLOOP_HIGHLIGHTS);
    }
    if (code == -87) {
        *dx = *dy = 0;
        return OVERLAY_open_flag != 0;
    }
    if (code == -86 || code == -85) {
        *dx = *dy = 0;
        const bool playing = MATCHLOOP_matchactive && pausestate.screen == PAUSESCREEN_NONE &&
            matchloop.mode == MATCHLOOP_PLAY;
        return playing &&
            (code == -86 ? matchstate.phase == PHASE_PERIODOVER : matchclock.periodkind == PERIOD_SHOOTOUT);
    }
    const bool menu = MATCHLOOP_matchactive && pausestate.screen != PAUSESCREEN_NONE;
    if (code >= -98 && code <= -93 && code != -96) {
        *dx = *dy = 0;
        if (code == -98 || menu || !MATCHLOOP_matchactive)
            return code == -98 ? menu : code != -93;
        if (code == -97)
            return 0;
        const bool goal = matchstats.score[0] + matchstats.score[1] > 0;
        const bool dead = matchstate.phase != PHASE_INPLAY;
        if (code == -93)
            return dead && !goal;
        const int32_t half = code + 96; // the period's number while it runs
        if (goal || matchloop.period > half)
            return 1;
        const MATCHPLAYER* o = matchstate.owner;
        if (matchloop.period < half)
            return 0;
        if (dead)
            return 1;
        return o && o->pad && o->team && o->slot != 0;
    }
    if (code > -100) // the menus' buttons stay listed while a match runs
        return !MATCHLOOP_matchactive && FE_pointquery(code, dx, dy);
    *dx = *dy = 0;
    return MATCHLOOP_matchactive && pausestate.screen == -100 - code ? 1 : 0;
}

// An await's click again, for one the program missed: only on a button that
// shows, and not while the menus act on a choice they took.
int kovadospress(int code)
{
    int dx = 0, dy = 0;
    return kovadospoint(code, &dx, &dy) && !kova::FE_choicepending();
}

void kovadosseedsetup()
{
    const char* v = std::getenv("KOVA_MATCHSEED");
    if (!v || !*v)
        return;
    kovadosseed = std::atoi(v);
    kovadosplay = shellhooks.MATCHLOOP_play;
    shellhooks.MATCHLOOP_play = kovadosseededplay;
}

} // namespace

int main(int argc, char** argv)
{
    // The machine's threads end before the program's statics go, however it ends.
    kova::platform_guardexit();
    kova::platform_setsignalleave(kova::SHELL_signalleave);
    kova::textcheckatexit();
    kovadosmemory();
    kovadoswatchsetup();
    kova::video_framecount(); // the video card exists before any thread looks at it
    kova::input_attach();
    kova::input_setpointquery(kovadospoint);
    kova::input_setpressquery(kovadospress);
    kova::soundcard_attach();
    kova::platform_startinterrupts();
    kova::soundcard_start();
    kova::SHELL_installhooks();
    kovadosseedsetup();
    // The season mode and the league blocks it plays on.
    kova::shellhooks.LEAGUE_alloc = kova::LEAGUE_alloc;
    kova::shellhooks.LEAGUE_free = kova::LEAGUE_free;
    kova::shellhooks.LEAGUE_markunavailable = kova::LEAGUE_markunavailable;
    kova::shellhooks.SEASON_run = kova::SEASON_run;
    kova::shellhooks.SEASON_setmatchstandings = kova::SEASON_setmatchstandings;
    kova::shellhooks.SEASON_currentmonth = kova::SEASON_currentmonth;
    kova::shellhooks.TOURN_run = kova::TOURN_run;
    // A match left before its end is not recorded by any competition.
    kova::bookinghooks.playedtoend = kova::SEASON_matchplayedtoend;
    kova::shellhooks.PLAYOFF_run = kova::PLAYOFF_run;
    // Saved games, the tournament's groups and the play-off's bracket.
    kova::TOURN_installhooks();
    kova::PLAYOFF_installhooks();
    kova::fehooks.SAVE_load = kova::SAVE_load;
    kova::fehooks.SAVE_close = kova::SAVE_close;
    kova::fehooks.SAVE_damaged = kova::SAVE_damaged;
    kova::shellhooks.TOURN_loadsavedgame = kova::TOURN_loadsavedgame;
    kova::shellhooks.PLAYOFF_currentround = kova::PLAYOFF_currentround;
    kova::CRAWL_setup();
    kova::SHELL_main(argc, argv);
}
