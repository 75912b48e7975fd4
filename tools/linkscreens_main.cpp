// linkscreens: the game's linked screens in a process of their own, for runs
// of several processes driven by input scripts (KOVA_INPUT). The machine is
// set up as the game sets it up, the front end is loaded without the legal
// screen and the movies, and the network or the modem screen runs at once.
// What happens is written line by line to the log: messages shown, chat
// text received, rows removed, team selections entered and left, matches.
//
//   linkscreens net|modem [log=FILE] [quiton=ID,ID...] [forge=SECONDS]
//
// quiton: a message of one of these ids ends the run.
// forge: a hostile joiner. Once this machine has joined a lobby (connected,
// not the master) and the seconds have passed, it
// sends what only the host may send or what no screen sends: a chat block of
// 1,024 bytes without terminator, then -256, -512 + every other machine's id
// and -768, each once.
// Messages are answered at once, so that no run waits on a key.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "competition/booking.h"
#include "competition/league.h"
#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "frontend/modemscreen.h"
#include "frontend/netscreen.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/soundcard.h"
#include "platform/video.h"

namespace kova {
namespace {

FILE* linklog = nullptr;
std::set<int> linkquiton;
bool linknetwork = true;
int32_t linkforgeseconds = -1; // after joining; -1: an honest machine
int (*linkplainmouse)() = nullptr;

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
    return r;
}

void linkplaymatch()
{
    linkwrite("match start");
    SHELL_playmatch();
    linkwrite("match end");
}

void linkrun()
{
    SHELL_loadfrontend(0, 1);
    OVERLAY_setaskcallback(linkanswer);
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
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    using namespace kova;
    if (argc < 2 || (std::strcmp(argv[1], "net") != 0 && std::strcmp(argv[1], "modem") != 0)) {
        std::fprintf(stderr, "usage: linkscreens net|modem [log=FILE] [quiton=ID,ID...]\n");
        return 2;
    }
    linknetwork = std::strcmp(argv[1], "net") == 0;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("log=", 0) == 0) {
            linklog = std::fopen(a.c_str() + 4, "w");
            if (!linklog) {
                std::fprintf(stderr, "linkscreens: cannot write %s\n", a.c_str() + 4);
                return 2;
            }
        } else if (a.rfind("quiton=", 0) == 0) {
            for (const char* p = a.c_str() + 7; *p;) {
                char* end = nullptr;
                linkquiton.insert(int(std::strtol(p, &end, 10)));
                if (end == p)
                    break;
                p = *end == ',' ? end + 1 : end;
            }
        } else if (a.rfind("forge=", 0) == 0) {
            linkforgeseconds = std::clamp(int32_t(std::atoi(a.c_str() + 6)), 0, 60);
        } else {
            std::fprintf(stderr, "linkscreens: unknown argument %s\n", a.c_str());
            return 2;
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
