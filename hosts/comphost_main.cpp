// The competition host: the game program's start-up, then a season, a
// tournament or a play-off controller (and the play-off a tournament hands
// over to) run on their own, without the main menu. The set-up takes its
// competition and human teams from the arguments; human matches go to the
// real match (match=real) or to a headless stand-in of it (the scores drawn
// from the library generator, so that a reseeded generator repeats them);
// pop-ups answer yes, and the slot dialog gives the slot of save= (or of
// load= when no save= is given); in the window (hub=script) the slot
// dialogs are the game's own, played by the script.
//
//   comphost mode=season|tourn|playoff kind=N [humans=S,S,...] [seed=N]
//            [save=SLOT after=M] [load=SLOT] [reseed=N] [playon=0|1]
//            [dump=FILE] [hub=auto|script] [match=standin|real] [frames=N]
//
// match=real plays each human match through the game's own match (the
// session loop, headless on a virtual clock; frames= caps its frames) and
// prints "match K: H-A frames F" for it; the stand-in is the default.
// hub=auto plays through the hubs' own actions: from the first hub entry at
// which M matches are played it saves into SLOT (save=), or after loading
// SLOT (load=) it starts where the file left off; at that point the state
// is written to the dump ("saved" or "loaded") and, with reseed=, the
// generators are reseeded. With playon=1 it then plays every match to the
// champion and writes the state again ("final"). hub=script shows the real
// hubs in the window (KOVA_VIDEO), driven by the KOVA_INPUT script, which
// waits while a human match runs; the season's state is written to the
// dump ("exit") when the user leaves its hub.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "competition/booking.h"
#include "competition/comprun.h"
#include "competition/league.h"
#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/tourn.h"
#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "frontend/shell.h"
#include "lib/sys/mouse.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "engine/stats.h"
#include "session/matchloop.h"
#include "session/pause.h"
#include "engine/match.h"
#include "view/view.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/soundcard.h"
#include "platform/video.h"
#include "services/teamdb.h"

namespace kova {
namespace {

struct COMPHOSTARGS {
    std::string mode = "tourn";
    int32_t kind = 8;
    std::vector<int32_t> humans = {0};
    uint32_t seed = 1;
    int32_t save = -1, after = 0, load = -1;
    int64_t reseed = -1;
    int32_t playon = 1;
    std::string dump;
    bool script = false;
    bool realmatch = false;
    int32_t matchframes = 60000;
    int32_t matchfps = 60; // virtual frames a second of match time
};
COMPHOSTARGS hostargs;
bool hostmarked = false; // the save or load point passed
int32_t hostsetups = 0;

void hostdump(const char* label)
{
    if (hostargs.dump.empty())
        return;
    FILE* f = std::fopen(hostargs.dump.c_str(), "a");
    if (!f)
        return;
    const bool season = hostargs.mode == "season";
    const bool tourn = !season && TOURN_league != nullptr;
    const LEAGUE* l = season ? SEASON_league : tourn ? TOURN_league : PLAYOFF_league;
    const LEAGUESTATS* stats = season ? SEASON_stats : tourn ? TOURN_stats : PLAYOFF_stats;
    std::fprintf(f, "[%s]\n", label);
    if (season) {
        std::fprintf(f, "season %d humans %d:", SEASON_dbleague, SEASON_numhumans);
        for (int32_t h : SEASON_humans)
            std::fprintf(f, " %d", h);
        std::fprintf(f, "\nnext %d/%d selected %d/%d months %d from %d decided %d\nhopes", SEASON_nextday,
                     SEASON_nextmonth, SEASON_selday < 0 ? -SEASON_selday : SEASON_selday, SEASON_selmonth,
                     SEASON_months, SEASON_startmonth, SEASON_decided);
        for (uint8_t h : SEASON_hopesgone)
            std::fprintf(f, " %d", h);
        std::fprintf(f, "\ncalendar");
        for (int32_t mo = 0; mo < SEASON_MONTHS; mo++)
            for (int32_t d = 0; d < SEASON_DAYS; d++)
                if (SEASON_calendar[mo][d].count)
                    std::fprintf(f, " %d.%d:%d+%d", d + 1, mo, SEASON_calendar[mo][d].first,
                                 SEASON_calendar[mo][d].count);
        std::fprintf(f, "\n");
    } else if (tourn) {
        std::fprintf(f, "tourn %d humans %d:", TOURN_kind, TOURN_numhumans);
        for (int32_t h : TOURN_humans)
            std::fprintf(f, " %d", h);
        std::fprintf(f, "\ndays");
        for (int32_t d = 0; d < TOURN_DAYS; d++)
            std::fprintf(f, " %d/%d/%d", TOURN_daycount[d], TOURN_dayfirst[d], TOURN_scroll[d]);
        std::fprintf(f, "\nselday %d announced %d\n", TOURN_selday, TOURN_announced);
    } else {
        std::fprintf(f, "playoff %d humans %d:", PLAYOFF_kind, PLAYOFF_numhumans);
        for (int32_t h : PLAYOFF_humans)
            std::fprintf(f, " %d", h);
        std::fprintf(f, "\nfromtourn %d\n", PLAYOFF_fromtourn);
    }
    std::fprintf(f, "indoor %d\n", INOUT_indoor);
    if (!l) {
        std::fprintf(f, "no league\n");
        std::fclose(f);
        return;
    }
    std::fprintf(f, "league %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d n %d m %d current %d\n", l->kind,
                 l->cyclesdone, l->cycles, l->restarted, l->state, l->winpoints, l->drawpoints, l->losspoints,
                 l->reserved, l->yellowban, l->sendoffban, l->redban, l->yellowlimit, l->limitban, l->injurymax,
                 l->type, l->numteams, l->nummatches, l->current);
    std::fprintf(f, "teams");
    for (int32_t t = 0; t < l->numteams; t++)
        std::fprintf(f, " %x", l->teams[t]);
    std::fprintf(f, "\n");
    for (int32_t m = 0; m < l->nummatches; m++)
        std::fprintf(f, "match %d: %d %d %x %x %d %d %d flag %d\n", m, l->matches[m].reserved, l->matches[m].round,
                     l->matches[m].home, l->matches[m].away, l->matches[m].homescore, l->matches[m].awayscore,
                     l->matches[m].day, tourn || season ? LEAGUE_playlist[m] : 0);
    std::fprintf(f, "bookings %d:", l->numbookings);
    for (int32_t b = 0; b < l->numbookings; b++)
        std::fprintf(f, " %d/%d/%d/%d", l->bookings[b].bookingkind, l->bookings[b].matchesleft, l->bookings[b].team,
                     l->bookings[b].player);
    std::fprintf(f, "\nstats");
    for (int32_t i = 0; stats && i < l->numteams * 16; i++)
        for (int16_t c : stats[i].counter)
            std::fprintf(f, " %d", c);
    std::fprintf(f, "\n");
    if (!tourn && !season) {
        const int32_t champion = PLAYOFF_champion(l);
        std::fprintf(f, "champion %d\n", champion >= 0 ? LEAGUE_teamindex(l, champion) : -1);
    }
    std::fclose(f);
}

void hostreseed()
{
    if (hostargs.reseed < 0)
        return;
    seedrandom(uint32_t(hostargs.reseed));
    seedrand15(uint32_t(hostargs.reseed));
}

// The save or load point: written to the dump, the generators reseeded.
// Not 0 when the host leaves there (no playing on).
int32_t hostmark(const LEAGUE* l, int32_t (*savetoslot)(int32_t, const char*))
{
    if (hostmarked)
        return 0;
    if (hostargs.load >= 0) {
        hostmarked = true;
        hostdump("loaded");
        hostreseed();
        return !hostargs.playon;
    }
    if (hostargs.save >= 0 && l && l->current + 1 >= hostargs.after) {
        hostmarked = true;
        if (savetoslot(hostargs.save, "Host save") != 0)
            std::fprintf(stderr, "comphost: the save failed\n");
        hostdump("saved");
        hostreseed();
        return !hostargs.playon;
    }
    return 0;
}

int32_t hosttournhub(int32_t)
{
    TOURN_hubenter();
    if (hostmark(TOURN_league, TOURN_savetoslot))
        return TOURN_hubaction(14);
    for (int32_t guard = 0; guard < 400; guard++) {
        // The computer matches before the save point are played one by one.
        if (hostargs.save >= 0 && !hostmarked) {
            LEAGUE* l = TOURN_league;
            if (l->current + 1 < hostargs.after && !LEAGUE_playlist[l->current + 1]) {
                SEASON_assignscorers(l, TOURN_stats);
                TOURN_unsaved = 1;
                TOURN_hubenter();
                if (hostmark(l, TOURN_savetoslot))
                    return TOURN_hubaction(14);
                continue;
            }
        }
        if (!hostargs.playon && hostmarked)
            return TOURN_hubaction(14);
        const int32_t next = TOURN_hubaction(19);
        if (next >= 0)
            return next;
        if (hostmark(TOURN_league, TOURN_savetoslot))
            return TOURN_hubaction(14);
    }
    return TOURN_hubaction(14);
}

int32_t hostseasonsave(int32_t, const char*) { return SEASON_save(); }

// The season hub by its actions: as the tournament's, the play button plays
// up to the next human match, and the computer matches before the save
// point are played one by one.
int32_t hostseasonhub(int32_t cameback)
{
    SEASON_hubenter(cameback);
    LEAGUE* l = SEASON_league;
    if (hostmark(l, hostseasonsave))
        return SEASON_hubaction(5);
    for (int32_t guard = 0; guard < 1000; guard++) {
        if (l->current >= l->nummatches - 1) {
            if (hostargs.playon)
                hostdump("final");
            return SEASON_hubaction(5);
        }
        if (hostargs.save >= 0 && !hostmarked && l->current + 1 < hostargs.after &&
            !LEAGUE_playlist[l->current + 1]) {
            SEASON_assignscorers(l, SEASON_stats);
            SEASON_unsaved = 1;
            SEASON_checkhopes(1);
            SEASON_checkchampion();
            SEASON_findnextplay();
            if (hostmark(l, hostseasonsave))
                return SEASON_hubaction(5);
            continue;
        }
        if (!hostargs.playon && hostmarked)
            return SEASON_hubaction(5);
        const int32_t next = SEASON_hubaction(4);
        if (next >= 0)
            return next;
        // No human match left: the computer plays the rest.
        SEASON_hubaction(3);
        if (hostmark(l, hostseasonsave))
            return SEASON_hubaction(5);
    }
    return SEASON_hubaction(5);
}

// The hub in the window: the state written to the dump when the user quits
// or leaves from it.
int32_t hostscriptseasonhub(int32_t cameback)
{
    const int32_t next = SEASON_hub(cameback);
    if (next == 0 || SHELL_quitrequest)
        hostdump("exit");
    return next;
}

int32_t hostplayoffhub()
{
    PLAYOFF_hubenter();
    if (hostmark(PLAYOFF_league, PLAYOFF_savetoslot))
        return PLAYOFF_hubaction(0);
    if (PLAYOFF_humanmatch >= 0) {
        LEAGUE* l = PLAYOFF_league;
        // Before the save point the human matches are played as the
        // computer's, so that the point can fall inside a round.
        if (hostargs.save >= 0 && !hostmarked && l->current + 1 < hostargs.after) {
            SEASON_assignscorers(l, PLAYOFF_stats);
            PLAYOFF_unsaved = 1;
            return COMPSTATE_HUB;
        }
        return PLAYOFF_hubaction(4);
    }
    hostdump("final");
    return PLAYOFF_hubaction(0);
}

// The human match as a stand-in: the engine's result record with a score
// for each side drawn from the library generator. The match set-up seeded
// the run-time generator from the clock and a real match draws from it as it
// plays; the stand-in leaves it where the library generator says, so that a
// reseeded run plays on the same.
void hostplaymatch()
{
    matchstats = MATCHSTATS{};
    matchstats.score[0] = int32_t(random() % 4);
    matchstats.score[1] = int32_t(random() % 4);
    seedrand15(random());
}

// The human match played (match=real): the game's own way to the match
// (loading screen, the front end freed, the name banks, the session loop,
// the front end back) on a virtual clock of 60 frames a second, so that a
// headless match runs as fast as it is drawn. Nobody touches the human
// side's controls; a match still running after its frame limit is left,
// counts as not played to its end, and the host stops there.
struct HOSTCLOCK {
    void (*callback)();
    uint32_t ticks;
    int32_t accumulator, frames, menuframes;
};
HOSTCLOCK hostclock;
int32_t hostmatches = 0;

void hostclockadd(void (*f)()) { hostclock.callback = f; }
void hostclockdel(void (*f)())
{
    if (hostclock.callback == f)
        hostclock.callback = nullptr;
}
uint32_t hostclocknow() { return hostclock.ticks; }

void hostmatchflip()
{
    VIEW_flip();
    hostclock.accumulator += 100;
    while (hostclock.accumulator >= hostargs.matchfps) {
        hostclock.accumulator -= hostargs.matchfps;
        hostclock.ticks += 1;
        // The link's input frames follow the same clock (it is off the
        // real timer while the match runs).
        LINK_timertick();
        if (hostclock.callback)
            hostclock.callback();
    }
    if (++hostclock.frames == hostargs.matchframes)
        MATCHLOOP_quit();
    // The absent player goes on from every menu the match opens for him
    // (the start, half time, the end) as its first choice would.
    hostclock.menuframes = MATCHLOOP_calls.PAUSE_isopen() ? hostclock.menuframes + 1 : 0;
    if (hostclock.menuframes == 30) {
        hostclock.menuframes = 0;
        PAUSE_setscreen(PAUSESCREEN_NONE);
    }
}

void hostrealmatch()
{
    hostclock = HOSTCLOCK{};
    MATCHLOOP_calls.addtimer = hostclockadd;
    MATCHLOOP_calls.deltimer = hostclockdel;
    MATCHLOOP_calls.now = hostclocknow;
    VIEW_hooks.flip = hostmatchflip;
    deltimer(LINK_timertick);
    // The input script waits while the match runs (nobody plays it): its
    // clock starts again from the match's end, so a scripted hub goes on
    // only once the match is over, however long the match took.
    if (hostargs.script)
        inputscript_stop();
    SHELL_playmatch();
    if (hostargs.script)
        inputscript_start();
    addtimer(LINK_timertick);
    hostmatches += 1;
    std::printf("match %d: %d-%d frames %d%s\n", hostmatches, matchstats.score[0], matchstats.score[1],
                hostclock.frames, SEASON_matchplayedtoend() ? "" : " (left)");
    std::fflush(stdout);
    // The hub would offer a match left unfinished again, without end.
    if (!SEASON_matchplayedtoend())
        SHELL_quitrequest = 1;
}

int32_t hostsetup(int32_t, int32_t* league, int32_t* count, int32_t* list, int32_t)
{
    if (hostsetups++)
        return 0;
    *league = hostargs.kind;
    *count = 0;
    for (int32_t s : hostargs.humans) {
        const int32_t team = TEAMDB_leagueteam(hostargs.kind, s);
        if (team >= 0)
            list[(*count)++] = team;
    }
    return 1;
}

int32_t hostask(const char*, int32_t, int32_t) { return 1; }
void hostmessage(const char* text) { std::printf("message: %s\n", text ? text : ""); }
void hosttext(int32_t text) { std::printf("text %d\n", text); }
int32_t hostpicker(char* name, int32_t, int32_t)
{
    std::snprintf(name, SAVE_NAMESIZE, "Host save");
    return hostargs.save >= 0 ? hostargs.save : hostargs.load;
}

void hostrun()
{
    SHELL_loadfrontend(0, 1);
    seedrandom(hostargs.seed);
    seedrand15(hostargs.seed);
    const bool tourn = hostargs.mode == "tourn", season = hostargs.mode == "season";
    SHELL_resumetype = -1;
    // In the window the hub's own load button loads.
    const int32_t filter = season ? SAVE_SEASON : tourn ? SAVE_TOURNAMENT : SAVE_PLAYOFF;
    if (hostargs.load >= 0 && !hostargs.script && SAVE_loadslot(hostargs.load, filter) < 0) {
        std::fprintf(stderr, "comphost: slot %d refused\n", hostargs.load);
        SHELL_quitrequest = 1;
        return;
    }
    if (season) {
        SEASON_run();
        return;
    }
    if (tourn) {
        TOURN_run();
        if (SHELL_resumetype != SAVE_PLAYOFF) {
            if (hostargs.playon)
                hostdump("final");
            return;
        }
    }
    PLAYOFF_run();
}

int32_t hostargsparse(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        size_t eq = a.find('=');
        if (eq == std::string::npos)
            return 0;
        std::string key = a.substr(0, eq), value = a.substr(eq + 1);
        const long n = std::strtol(value.c_str(), nullptr, 10);
        if (key == "mode" && (value == "tourn" || value == "playoff" || value == "season"))
            hostargs.mode = value;
        else if (key == "kind" && n >= 0 && n < 12)
            hostargs.kind = int32_t(n);
        else if (key == "humans") {
            hostargs.humans.clear();
            for (const char* p = value.c_str(); *p;) {
                char* end = nullptr;
                hostargs.humans.push_back(int32_t(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p)
                    return 0;
            }
        } else if (key == "seed")
            hostargs.seed = uint32_t(n);
        else if (key == "save" && n >= 0 && n < SAVE_SLOTS)
            hostargs.save = int32_t(n);
        else if (key == "after")
            hostargs.after = int32_t(n);
        else if (key == "load" && n >= 0 && n < SAVE_SLOTS)
            hostargs.load = int32_t(n);
        else if (key == "reseed")
            hostargs.reseed = n;
        else if (key == "playon")
            hostargs.playon = int32_t(n);
        else if (key == "dump")
            hostargs.dump = value;
        else if (key == "hub" && (value == "auto" || value == "script"))
            hostargs.script = value == "script";
        else if (key == "match" && (value == "real" || value == "standin"))
            hostargs.realmatch = value == "real";
        else if (key == "frames" && n > 0)
            hostargs.matchframes = int32_t(n);
        else if (key == "fps" && n > 0 && n <= 100)
            hostargs.matchfps = int32_t(n);
        else
            return 0;
    }
    return 1;
}

void hoststop()
{
    inputscript_stop();
    soundcard_stop();
    platform_stopinterrupts();
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    using namespace kova;
    if (!hostargsparse(argc, argv)) {
        std::fprintf(stderr, "usage: comphost mode=season|tourn|playoff kind=N [humans=S,...] [seed=N] [save=SLOT after=M]\n"
                             "                [load=SLOT] [reseed=N] [playon=0|1] [dump=FILE] [hub=auto|script]\n"
                             "                [match=standin|real] [frames=N]\n");
        return 2;
    }
    video_framecount();
    input_attach();
    input_setpointquery(FE_pointquery);
    soundcard_attach();
    platform_startinterrupts();
    soundcard_start();
    std::atexit(hoststop);
    SHELL_installhooks();
    shellhooks.LEAGUE_alloc = LEAGUE_alloc;
    shellhooks.LEAGUE_free = LEAGUE_free;
    shellhooks.LEAGUE_markunavailable = LEAGUE_markunavailable;
    shellhooks.SEASON_setmatchstandings = SEASON_setmatchstandings;
    shellhooks.SEASON_currentmonth = SEASON_currentmonth;
    shellhooks.SEASON_run = SEASON_run;
    shellhooks.TOURN_run = TOURN_run;
    shellhooks.PLAYOFF_run = PLAYOFF_run;
    shellhooks.TOURN_loadsavedgame = TOURN_loadsavedgame;
    shellhooks.PLAYOFF_currentround = PLAYOFF_currentround;
    shellhooks.SHELL_run = hostrun;
    TOURN_installhooks();
    PLAYOFF_installhooks();
    fehooks.SAVE_load = SAVE_load;
    fehooks.SAVE_close = SAVE_close;
    seasonhooks.COMPSETUP_run = hostsetup;
    shellhooks.SHELL_playmatch = hostargs.realmatch ? hostrealmatch : hostplaymatch;
    if (hostargs.realmatch)
        bookinghooks.playedtoend = SEASON_matchplayedtoend;
    seasonhooks.OVERLAY_ask = hostask;
    // In the window the slot dialogs are the game's own.
    if (!hostargs.script)
        seasonhooks.OVERLAY_savedgamepicker = hostpicker;
    TOURN_showmessage = hostmessage;
    SAVE_showtext = hosttext;
    if (!hostargs.script) {
        TOURN_hubscreen = hosttournhub;
        PLAYOFF_hubscreen = hostplayoffhub;
        seasonhooks.SEASON_hub = hostseasonhub;
    } else {
        seasonhooks.SEASON_hub = hostscriptseasonhub;
    }
    SHELL_main(1, argv);
}
