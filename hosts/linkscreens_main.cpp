// linkscreens: the game's linked screens in a process of their own, for runs
// of several processes driven by input scripts (KOVA_INPUT). The machine is
// set up as the game sets it up, the front end is loaded without the legal
// screen and the movies, and the network or the modem screen runs at once.
// What happens is written line by line to the log: messages shown, chat
// text received, rows removed, team selections entered and left, matches.
//
//   linkscreens net|modem [log=FILE] [quiton=ID,ID...] [forge=SECONDS]
//               [clock=FPS] [afterinput=FILE] [digests=FILE] [matches=N]
//               [leave=TICKS,TICKS...] [fakehost=N]
//
// quiton: a message of one of these ids ends the run.
// forge: a hostile joiner. Once this machine has joined a lobby (connected,
// not the master) and the seconds have passed, it
// sends what only the host may send or what no screen sends: a chat block of
// 1,024 bytes without terminator, then -256, -512 + every other machine's id
// and -768, each once.
// clock: the matches run on a clock of the program's own, FPS frames shown a
// virtual second, and on the network the link's frames follow it, so that a
// match goes as fast as it is drawn and exchanged (a serial wire keeps the
// link's real 100 Hz: ticked faster, its messages outrun the wire and the
// lockstep stalls); where the match's loop waits outside its frames (a sync
// with the other machines) that clock goes on with the real one, as the
// game's timer does; without it a match takes its real time.
// On that clock the player at the match's menus is the program's, through
// the keyboard: a menu open for 30 frames on this machine, which it may
// answer (the start of the match for every machine, any other for the
// menu's owner), gets the menu key (Esc), and the end-of-match choice of a
// level friendly gets down, down and fire (a draw). No keyboard takes a
// side: the computer plays both, and the input frames carry the menus'
// keys. What is left of KOVA_INPUT waits meanwhile.
// afterinput: the script played in real time from the end of each match (the
// next team selection) in place of what is left of KOVA_INPUT.
// digests: a line for every engine tick of every match: the match's number,
// the period, the engine's tick count, the engine's digest and the replay
// frame's (as the match host writes them, leaving out the ball's picture).
// matches: the run ends after the end of this many matches. leave: the
// first match is left at this engine tick, the second at the next value
// and so on (0 or none: played out); linked machines leave together.
// fakehost: with net, no screens: a host of the real link code whose session
// lists N players (the host, N - 2 made-up players and the one who joins;
// the game's own sessions take eight), until the process is ended.
// Messages are answered at once, so that no run waits on a key.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "competition/booking.h"
#include "competition/league.h"
#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "frontend/modemscreen.h"
#include "frontend/netscreen.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "lib/sys/mouse.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/lobby.h"
#include "link/modemcfg.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/matchloop.h"
#include "session/pause.h"
#include "view/view.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/soundcard.h"
#include "platform/video.h"
#include "hosts/frameclock.h"
#include "hosts/matchhost.h"

namespace kova {
namespace {

FILE* linklog = nullptr;
std::set<int> linkquiton;
bool linknetwork = true;
int32_t linkforgeseconds = -1; // after joining; -1: an honest machine
int (*linkplainmouse)() = nullptr;

// The matches.
struct LINKMATCHES {
    int32_t fps = 0; // the match's own clock, frames a virtual second; 0 the real timer
    std::string afterinput;
    FILE* digests = nullptr;
    int32_t limit = 0; // matches before the run ends; 0 no limit
    std::vector<uint32_t> leave; // the engine tick each match is left at; 0 played out
    int32_t count = 0; // matches started
    int32_t steps = 0; // of the running match
};
LINKMATCHES linkmatches;
int32_t linkfakeplayers = 0; // fakehost: the players its session lists; 0 a real machine

void linkwrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
void linkwrite(const char* format, ...)
{
    FILE* f = linklog ? linklog : stdout;
    va_list a;
    va_start(a, format);
    std::vfprintf(f, format, a);
    va_end(a);
    std::fputc('\n', f);
    std::fflush(f);
}

void linktrace(const char* line)
{
    linkwrite("%s", line);
    int id = 0;
    // The screens go back to the main screen after such a message, which
    // waits for a player: the run ends here.
    if (std::sscanf(line, "message %d", &id) == 1 && linkquiton.count(id)) {
        linkwrite("ended by message %d", id);
        // At once, from wherever the screens are (the log is written): an
        // exit with a network session still open runs the session's close
        // from the exit chain after the real-mode routine table has gone.
        std::_Exit(0);
    }
}

// The forging machine's sends, from the frame's mouse read: whatever screen
// runs, once it is joined.
int linkforgingmouse()
{
    static uint32_t joinedat = 0;
    static bool sent = false;
    if (!sent && LINK_isconnected() && !LINK_ismaster()) {
        const uint32_t now = uint32_t(ticks.load());
        if (joinedat == 0) {
            joinedat = now ? now : 1;
            linkwrite("forge joined as %d", int(LINK_getownid()));
        }
        if (now - joinedat >= uint32_t(linkforgeseconds) * timerhz) {
            sent = true;
            uint8_t chat[LINK_BLOCKSIZE];
            std::memset(chat, 'Z', sizeof chat);
            std::memcpy(chat, "Forger: ", 8);
            linkwrite("forge chat %d", int(LINK_sendblock(0, chat, LINK_BLOCKSIZE)));
            linkwrite("forge %08x %d", unsigned(NET_ABANDON), int(LINK_sendcommand(NET_ABANDON)));
            for (int32_t id = 0; id < 8; id++)
                if (id != LINK_getownid())
                    linkwrite("forge %08x %d", unsigned(NET_REMOVE + uint32_t(id)),
                              int(LINK_sendcommand(NET_REMOVE + uint32_t(id))));
            linkwrite("forge %08x %d", unsigned(NET_START), int(LINK_sendcommand(NET_START)));
        }
    }
    return linkplainmouse();
}

// Every question is answered as soon as it is asked.
int32_t linkanswer() { return 1; }

int32_t linkteamsel(int32_t mode)
{
    linkwrite("teamsel mode %d master %d machines %d", int(mode), int(LINK_ismaster()),
              int(LINK_getmachinecount()));
    const int32_t r = TEAMSEL_friendly(mode);
    OVERLAY_setaskcallback(linkanswer);
    linkwrite("teamsel result %d link %d", int(r), int(LINK_isconnected()));
    const char* left = TEAMSEL_shownname(0);
    const char* right = TEAMSEL_shownname(1);
    linkwrite("shown \"%s\" \"%s\"", left ? left : "", right ? right : "");
    return r;
}

// The player at the menus: keys through the keyboard, on the match's clock.
// (Timed by frames and the clock, not by the loop's steps: a menu key held
// sends its command at every read, and while the loop waits for the link
// the clock, and the reads with it, run on: held for steps, a key would
// flood the link with commands.)
struct LINKHAND {
    int32_t screen = -1, frames = 0;
};
LINKHAND linkhand;

void linkpress(const char* const* keys, int32_t count)
{
    // Held for 150 ms each, 300 ms apart, from the match's time now.
    std::string text;
    uint32_t at = frameclock.ticks * 10 + 100;
    for (int32_t i = 0; i < count; i++, at += 300)
        text += std::to_string(at) + " key " + keys[i] + " down\n" + std::to_string(at + 150) + " key " + keys[i] +
                " up\n";
    std::string error;
    if (!inputscript_load(text, &error))
        linkwrite("hand %s", error.c_str());
}

void linkhandframe()
{
    LINKHAND& h = linkhand;
    if (!MATCHLOOP_calls.PAUSE_isopen()) {
        h.screen = -1;
        return;
    }
    if (pausestate.screen != h.screen) {
        h.screen = pausestate.screen;
        h.frames = 0;
    }
    if (++h.frames < 30)
        return;
    h.frames = 0;
    if (!pausestate.startphase && pausestate.owner != LINK_getownid())
        return;
    linkwrite("hand screen %d", int(h.screen));
    if (h.screen == PAUSESCREEN_ENDCHOICE) {
        static const char* const draw[] = {"down", "down", "a"};
        linkpress(draw, 3);
    } else {
        static const char* const menukey[] = {"esc"};
        linkpress(menukey, 1);
    }
}

// On the network the link's frames follow the match's time too (its waits
// outside the match's frames keep the real timer's ticks); a serial wire
// keeps the real timer's pace, which it was made for.
void linknettick()
{
    if (LINK_getkind() == LINK_NETWORK)
        LINK_timertick();
}

// A frame was shown: the match's time moves on by one frame, the link's
// tick and the loop's timer callback run for each 1/100 s that passes, and
// the keys due are played.
void linkmatchflip()
{
    VIEW_flip();
    linkhandframe();
    FRAMECLOCK_frame(linknettick);
}

// The waits of the match's loop outside its frames (a sync): its timer runs
// on in real time, as the game's interrupt does, so that this machine's input
// still goes to a machine that needs it to reach the same sync.
int32_t linkmatchwait(int32_t, int32_t)
{
    FRAMECLOCK_wait(uint32_t(uint64_t(ticks.load()) * 100 / timerhz), linknettick);
    return 0;
}

void linkstep()
{
    LINKMATCHES& lm = linkmatches;
    lm.steps += 1;
    static int32_t lastmode = -1, lastperiod = -1;
    static uint32_t lastticks = 0;
    if (lm.steps == 1) {
        lastmode = lastperiod = -1;
        lastticks = matchclock.ticks;
    }
    // The match's course: each change of mode or period, with the sides'
    // human controllers, and every minute of steps.
    if (matchloop.mode != lastmode || matchloop.period != lastperiod || lm.steps % 1800 == 0)
        linkwrite("match %d step %d mode %d period %d clock %d humans %d %d", int(lm.count), int(lm.steps),
                  int(matchloop.mode), int(matchloop.period), int(matchclock.periodseconds),
                  int(matchteams[0].humans), int(matchteams[1].humans));
    // The digests of each engine tick: the loop's own steps in the
    // highlights and menus are each machine's (a machine may run one more
    // there before the link's next sync), the engine's ticks are the match's.
    if (lm.digests && (matchclock.ticks != lastticks || matchloop.period != lastperiod))
        std::fprintf(lm.digests, "%d %d %u %016llx %016llx\n", int(lm.count), int(matchloop.period),
                     unsigned(matchclock.ticks), static_cast<unsigned long long>(MATCHHOST_enginedigest()),
                     static_cast<unsigned long long>(MATCHHOST_framedigest()));
    lastmode = matchloop.mode;
    lastperiod = matchloop.period;
    lastticks = matchclock.ticks;
    const size_t index = size_t(lm.count - 1);
    if (index < lm.leave.size() && lm.leave[index] > 0 && matchclock.ticks >= lm.leave[index])
        MATCHLOOP_quit();
}

// Replaces what is left of the script playing with the file's, from its start.
void linkscript(const std::string& path, bool realtime)
{
    inputscript_stop();
    std::string error;
    if (!inputscript_loadfile(path.c_str(), &error)) {
        linkwrite("script %s", error.c_str());
        return;
    }
    if (realtime)
        inputscript_start();
}

void linkplaymatch()
{
    LINKMATCHES& lm = linkmatches;
    lm.count += 1;
    lm.steps = 0;
    linkwrite("match %d start", int(lm.count));
    const MATCHLOOPCALLS saved = MATCHLOOP_calls;
    void (*savedflip)() = VIEW_hooks.flip;
    if (lm.fps > 0) {
        // What is left of the screens' script waits; the match's keys are
        // the menu player's.
        inputscript_stop();
        inputscript_load("", nullptr);
        frameclock = FRAMECLOCK{};
        frameclock.fps = lm.fps;
        linkhand = LINKHAND{};
        MATCHLOOP_calls.addtimer = FRAMECLOCK_add;
        MATCHLOOP_calls.deltimer = FRAMECLOCK_del;
        MATCHLOOP_calls.now = FRAMECLOCK_now;
        VIEW_hooks.flip = linkmatchflip;
        addsystemtask(linkmatchwait, 0, 0);
    }
    MATCHLOOP_calls.stepdone = linkstep;
    SHELL_playmatch();
    delsystemtask(linkmatchwait);
    MATCHLOOP_calls = saved;
    VIEW_hooks.flip = savedflip;
    if (lm.digests)
        std::fflush(lm.digests);
    // With the ticks its clock ran on while the loop waited outside its frames.
    linkwrite("match %d end %d-%d steps %d link %d waited %u", int(lm.count), int(matchstats.score[0]),
              int(matchstats.score[1]), int(lm.steps), int(LINK_isconnected()), unsigned(frameclock.waited));
    if (lm.limit > 0 && lm.count >= lm.limit) {
        linkwrite("ended after match %d", int(lm.count));
        // As a message's end of the run (see linktrace), once the partner
        // has had a moment to take what was last sent.
        timedwait(100);
        std::_Exit(0);
    }
    if (!lm.afterinput.empty())
        linkscript(lm.afterinput, true);
}

// ---- A host of more players than the game's sessions take ----

void linkfakehost()
{
    MODEMCFG_setselection(LINK_NETWORK);
    LOBBY_setgamename("Fake host");
    LOBBY_setplayername("Fake host", "");
    LOBBY_selectservice(0);
    LINK_open();
    // The game's own record takes eight; this host takes 32.
    LOBBY_record()->playerlimit = 32;
    SESSION* s = LOBBY_session();
    if (LOBBY_host() != 1 || !s->hosted) {
        linkwrite("fakehost does not host");
        return;
    }
    // Made-up players at addresses of their own on this host (127.0.0.100
    // on), in the slots before the one a joiner takes.
    const int32_t made = std::clamp(linkfakeplayers - 2, 0, SESSION_MAXSLOTS - 1);
    auto keep = [&] {
        const int saved = irqsave();
        for (int32_t i = 0; i < made; i++) {
            SESSIONSLOT& slot = s->hosted->slots[i];
            if (!(s->hosted->playermask & (1u << i))) {
                slot = SESSIONSLOT{};
                std::memcpy(slot.player.address, s->own.address, NETADDRESSSIZE);
                slot.player.address[7] = uint8_t(100 + i);
                std::snprintf(slot.player.name, sizeof slot.player.name, "Made-up %02d", int(i + 1));
                slot.index = i;
                s->hosted->playermask |= 1u << i;
            }
            slot.timeout = SESSION_TIMEOUT;
        }
        irqrestore(saved);
    };
    keep();
    linkwrite("fakehost hosting %d made-up players", int(made));
    int32_t lastlisted = -1;
    uint32_t lastconnected = 0;
    for (;;) {
        keep();
        // The listing a joiner gets, and the link's own (which opens the
        // joiners' connections).
        static int32_t listed = 0;
        listed = 0;
        SESSION_listplayers(s, nullptr, [](SESSION*, const NETPLAYER*, int32_t, int32_t) -> int32_t {
            listed += 1;
            return 1;
        });
        const int32_t n = LOBBY_listplayers(nullptr);
        const uint32_t connected = LINK_getconnectedmask();
        if (listed != lastlisted || connected != lastconnected) {
            linkwrite("fakehost listing %d machines %d connected %x", int(listed), int(n), unsigned(connected));
            lastlisted = listed;
            lastconnected = connected;
        }
        uint8_t message[LINK_MESSAGESIZE + 4];
        while (LINK_receive(message) != 0) {
        }
        timedwait(20);
    }
}

void linkrun()
{
    SHELL_loadfrontend(0, 1);
    OVERLAY_setaskcallback(linkanswer);
    if (linkfakeplayers > 0) {
        linkfakehost();
        return;
    }
    linkwrite("screen %s", linknetwork ? "net" : "modem");
    // After the start-up, which sets the mouse's own hook.
    if (linkforgeseconds >= 0) {
        linkplainmouse = mousehooks.readmouse;
        mousehooks.readmouse = linkforgingmouse;
    }
    const int32_t r = linknetwork ? NET_mainscreen() : MODEM_connectmenu();
    linkwrite("screen result %d quit %d", int(r), int(SHELL_quitrequest));
    LINK_disconnect();
    LINK_shutdown();
}

void linkstop()
{
    inputscript_stop();
    soundcard_stop();
    platform_stopinterrupts();
    if (linklog)
        std::fclose(linklog);
    linklog = nullptr;
    if (linkmatches.digests)
        std::fclose(linkmatches.digests);
    linkmatches.digests = nullptr;
}

int linkusage()
{
    std::fprintf(stderr, "usage: linkscreens net|modem [log=FILE] [quiton=ID,ID...] [forge=SECONDS] [clock=FPS]\n"
                         "                   [afterinput=FILE] [digests=FILE] [matches=N] [leave=TICKS,...]\n"
                         "                   [fakehost=N]\n");
    return 2;
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    using namespace kova;
    if (argc < 2 || (std::strcmp(argv[1], "net") != 0 && std::strcmp(argv[1], "modem") != 0))
        return linkusage();
    linknetwork = std::strcmp(argv[1], "net") == 0;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        const size_t eq = a.find('=');
        const std::string key = a.substr(0, eq == std::string::npos ? 0 : eq);
        const std::string v = eq == std::string::npos ? "" : a.substr(eq + 1);
        if (key == "log" || key == "digests") {
            FILE* f = std::fopen(v.c_str(), "w");
            if (!f) {
                std::fprintf(stderr, "linkscreens: cannot write %s\n", v.c_str());
                return 2;
            }
            (key == "log" ? linklog : linkmatches.digests) = f;
        } else if (key == "quiton") {
            for (const char* p = v.c_str(); *p;) {
                char* end = nullptr;
                linkquiton.insert(int(std::strtol(p, &end, 10)));
                if (end == p)
                    break;
                p = *end == ',' ? end + 1 : end;
            }
        } else if (key == "forge") {
            linkforgeseconds = std::clamp(int32_t(std::atoi(v.c_str())), 0, 60);
        } else if (key == "clock") {
            linkmatches.fps = std::clamp(int32_t(std::atoi(v.c_str())), 0, 1000);
        } else if (key == "afterinput") {
            linkmatches.afterinput = v;
        } else if (key == "matches") {
            linkmatches.limit = std::max(int32_t(std::atoi(v.c_str())), 0);
        } else if (key == "leave") {
            for (const char* p = v.c_str(); *p;) {
                char* end = nullptr;
                linkmatches.leave.push_back(uint32_t(std::strtoul(p, &end, 10)));
                if (end == p)
                    break;
                p = *end == ',' ? end + 1 : end;
            }
        } else if (key == "fakehost" && linknetwork) {
            linkfakeplayers = std::clamp(int32_t(std::atoi(v.c_str())), 2, SESSION_MAXSLOTS + 1);
        } else {
            std::fprintf(stderr, "linkscreens: unknown argument %s\n", a.c_str());
            return linkusage();
        }
    }
    video_framecount();
    input_attach();
    input_setpointquery(FE_pointquery);
    soundcard_attach();
    platform_startinterrupts();
    soundcard_start();
    std::atexit(linkstop);
    SHELL_installhooks();
    // The league blocks the team selection reads.
    shellhooks.LEAGUE_alloc = LEAGUE_alloc;
    shellhooks.LEAGUE_free = LEAGUE_free;
    shellhooks.LEAGUE_markunavailable = LEAGUE_markunavailable;
    NET_trace = linktrace;
    shellhooks.SHELL_run = linkrun;
    shellhooks.TEAMSEL_friendly = linkteamsel;
    shellhooks.SHELL_playmatch = linkplaymatch;
    char name[] = "linkscreens";
    char* args[] = {name, nullptr};
    SHELL_main(1, args);
}
