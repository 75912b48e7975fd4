// matchhost: plays one match of the disc's teams through the session loop.
//   matchhost [out=DIR] [teams=L,N,L,N] [venue=0-3] [weather=0-3] [length=0-6]
//             [type=0-5] [level=N] [skill=0-2] [drill=TYPE,VARIANT] [challenge=0|1] [seed=N]
//             [context=0-3] [lit=0|1] [keyboard=0-2] [buttons=0|1] [replays=0|1] [random=N] [rand15=N]
//             [fps=N] [capture=S,S,...] [events=0|1] [digests=FILE]
//             [frames=N] [steps=N] [matches=N] [serial=call|answer] [net=host|join] [port=N]
//             [inputs=FILE] [playback=FILE] [disc=PATH]
// fps=0 runs on the real 100 Hz timer (the window, a person playing), shown
// at most 70 pictures a second as the game is; any other fps is a virtual
// clock of that many frames a second, the default 60, so that a run repeats
// exactly, and is shown unpaced, as fast as it goes (linked, serial= or net=,
// it runs on with the real time while the loop waits outside its frames for
// the other machine, as the game's timer does). The window, the input script and the sound
// sink come from KOVA_VIDEO, KOVA_INPUT and KOVA_AUDIO. net=host opens a
// game on the network (IPX in UDP on this host, the group's UDP port from
// port=N) and waits for one machine; net=join joins the game it finds there.
// playback=FILE takes the match seed and the generators' seeds the log was
// recorded with, unless seed=, random= or rand15= say otherwise; buttons=1
// gives the keyboard's slot every button (the controller screen's
// alternative mode). The host's two differences from the game are in the
// usage text: its page flip (captures, frame counts, the virtual clock) and
// keyboard=, bound after the in-match menu's set-up. matches=N plays N matches one after another as the
// shell does (frames=N then counts each). Exit status: 0 a match played (to
// its end or left), 1 a host that could not start or link, 2 a usage error,
// 3 a match left because the link to the other machine was lost.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/matchhost.h"
#include "platform/shutdown.h"

namespace kova {
namespace {

int matchhostusage()
{
    std::fprintf(
        stderr,
        "usage: matchhost [out=DIR] [teams=L,N,L,N] [venue=N] [weather=N] [length=N] [type=N]\n"
        "                 [level=N] [skill=N] [drill=T,V] [challenge=0|1] [seed=N] [context=N] [lit=0|1]\n"
        "                 [keyboard=0-2] [buttons=0|1] [replays=0|1] [random=N] [rand15=N] [fps=N] [capture=S,...]\n"
        "                 [events=0|1] [digests=FILE] [frames=N] [steps=N] [matches=N] [serial=call|answer]\n"
        "                 [net=host|join] [port=N] [inputs=FILE] [playback=FILE] [disc=PATH]\n"
        "fps=0: the real 100 Hz timer, shown as the game shows it (at most 70 pictures a second);\n"
        "fps=N: a virtual clock of N frames a second (default 60), shown unpaced, as fast as it goes;\n"
        "linked, it runs on with the real time while the loop waits outside its frames\n"
        "Where the host differs from the game: every frame shown goes through the host's page flip,\n"
        "which counts it, writes the captures and moves the virtual clock on; keyboard=N puts the\n"
        "keyboard on side N-1 when the in-match menu is set up, in place of a player taking a side\n"
        "on the controller screen\n"
        "Exit status: 0 a match played, 1 no start or no link, 2 usage, 3 the link lost\n");
    return 2;
}

// The match was left because the other machine's link went (the game's main
// menu then says so): the host says so too, and ends with its own status.
constexpr int MATCHHOST_LOSTSTATUS = 3;

int matchhostrun(int argc, char** argv)
{
    MATCHHOSTSETUP s;
    // A played-back log brings its seeds; the arguments may still change them.
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "playback=", 9) == 0)
            MATCHHOST_readseeds(argv[i] + 9, &s);
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        size_t eq = a.find('=');
        if (eq == std::string::npos)
            return matchhostusage();
        std::string key = a.substr(0, eq), v = a.substr(eq + 1);
        int n = std::atoi(v.c_str());
        if (key == "out")
            s.out = v;
        else if (key == "teams") {
            if (std::sscanf(v.c_str(), "%d,%d,%d,%d", &s.league[0], &s.team[0], &s.league[1], &s.team[1]) != 4)
                return matchhostusage();
        } else if (key == "venue")
            s.venue = n & 3;
        else if (key == "weather")
            s.weather = n & 3;
        else if (key == "length")
            s.length = n;
        else if (key == "type")
            s.gametype = n;
        else if (key == "level")
            s.levelrule = n;
        else if (key == "skill")
            s.skill = n;
        else if (key == "drill") {
            if (std::sscanf(v.c_str(), "%d,%d", &s.drilltype, &s.drillvariant) != 2)
                return matchhostusage();
        } else if (key == "challenge")
            s.challenge = n != 0;
        else if (key == "seed")
            s.seed = n;
        else if (key == "context")
            s.context = n & 3;
        else if (key == "lit")
            s.floodlights = n != 0;
        else if (key == "keyboard")
            s.keyboard = n;
        else if (key == "buttons")
            s.fullbuttons = n != 0;
        else if (key == "replays")
            s.autoreplay = n != 0;
        else if (key == "random")
            s.randomseed = uint32_t(std::strtoul(v.c_str(), nullptr, 0));
        else if (key == "rand15")
            s.rand15seed = uint32_t(std::strtoul(v.c_str(), nullptr, 0));
        else if (key == "fps")
            s.fps = n;
        else if (key == "capture") {
            for (const char* p = v.c_str(); *p;) {
                s.capture.push_back(std::atoi(p));
                const char* c = std::strchr(p, ',');
                if (!c)
                    break;
                p = c + 1;
            }
        } else if (key == "events")
            s.captureevents = n != 0;
        else if (key == "digests")
            s.digestlog = v;
        else if (key == "inputs")
            s.inputlog = v;
        else if (key == "playback")
            s.playback = v;
        else if (key == "steps")
            s.maxsteps = n;
        else if (key == "frames")
            s.maxframes = n;
        else if (key == "matches")
            s.matches = n;
        else if (key == "serial")
            s.serial = v == "call" ? 1 : v == "answer" ? 2 : 0;
        else if (key == "net") {
            s.net = v == "host" ? 1 : v == "join" ? 2 : -1;
            if (s.net < 0)
                return matchhostusage();
        } else if (key == "port")
            s.netport = n;
        else if (key == "disc")
            s.disc = v;
        else
            return matchhostusage();
    }
    MATCHHOSTRESULT r;
    if (int e = MATCHHOST_run(s, &r))
        return e;
    if (s.gametype == 4)
        std::printf("matchhost: practice %s after %d attempts (%d-%d)\n", r.drillfinished ? "finished" : "left",
                    int(r.attempts), int(r.score[0]), int(r.score[1]));
    std::printf("matchhost: %d-%d after %d periods, %d steps, %d frames%s%s, digest %016llx, %d frames written\n",
                int(r.score[0]), int(r.score[1]), int(r.periods), int(r.steps), int(r.frames),
                r.shootout ? ", shoot-out" : "",
                r.linklost       ? ", link lost"
                    : r.finished ? ""
                                 : ", left early",
                static_cast<unsigned long long>(r.digest), int(r.captures.size()));
    return r.linklost ? MATCHHOST_LOSTSTATUS : 0;
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    // The machine's threads end before the program's statics go, however it ends.
    kova::platform_guardexit();
    return kova::matchhostrun(argc, argv);
}
