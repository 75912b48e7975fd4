#include "hosts/matchhost.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "alib/cmn/sndcard.h"
#include "frontend/prematch.h"
#include "frontend/shell.h"
#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/patch.h"
#include "audio/speech.h"
#include "hosts/frameclock.h"
#include "hosts/hostmachine.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/window.h"
#include "lib/sys/bytes.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/key.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/lobby.h"
#include "link/modemcfg.h"
#include "engine/discipline.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "engine/testhost.h"
#include "session/controls.h"
#include "session/hud.h"
#include "session/matchloop.h"
#include "session/pause.h"
#include "view/art.h"
#include "view/camera.h"
#include "view/campath.h"
#include "view/director.h"
#include "view/kit.h"
#include "view/model.h"
#include "view/pal.h"
#include "view/playerdraw.h"
#include "view/preview.h"
#include "view/replay.h"
#include "view/stadium.h"
#include "view/view.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/ipx.h"
#include "platform/serial.h"
#include "platform/soundcard.h"
#include "platform/video.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svchooks.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {

namespace {

struct HOSTRUN {
    const MATCHHOSTSETUP* setup = nullptr;
    MATCHHOSTRESULT* result = nullptr;
    FILE* digests = nullptr;
    VIEWFRAME frame;
    size_t nextcapture = 0;
    int32_t goals = 0;
    int32_t modeframes = 0, lastmode = -1;
    int32_t finishedframes = 0;
    int32_t matchframes = 0; // frames shown before this match
    bool kickoff = false, goal = false, replay = false, menu = false, highlights = false;
    int32_t notice = 0; // the main menu's notice the match left
};
HOSTRUN hostrun;

// The main menu's notice of a match left by a lost link (its text 227).
constexpr int32_t MATCHHOST_LINKLOSTNOTICE = 2;

// The input each step took: recorded after every poll, or played back in
// place of the link (a run's input frames and commands, step by step). Each
// entry also keeps the library generator's words as they were then, and the
// devices' reads between polls are entries of their own: the game-port
// reader and the sound draw from that generator, so a playback with the
// recording's seeds puts the words back and its views (replay cameras,
// commentary) choose as the recording did.
struct HOSTINPUT {
    int32_t kind; // 0 a frame, 1 the poll found none (the lockstep wait), 2 a devices' read
    int32_t command;
    std::array<int32_t, CONTROLS_WORDS> words;
    int32_t hasrandom;
    std::array<uint32_t, 6> random;
};
FILE* hostinputlog = nullptr;
std::vector<HOSTINPUT> hostplayback;
size_t hostplaynext = 0;
uint32_t hostplaybackseed = 0; // the library generator's seed the log names
bool hostrestorerandom = false;

std::string randomwords()
{
    const int saved = irqsave();
    const std::array<uint32_t, 6> w = seed;
    irqrestore(saved);
    char text[80];
    std::snprintf(text, sizeof text, " r %x %x %x %x %x %x", unsigned(w[0]), unsigned(w[1]), unsigned(w[2]),
                  unsigned(w[3]), unsigned(w[4]), unsigned(w[5]));
    return text;
}

void restorerandom(const HOSTINPUT& in)
{
    if (!hostrestorerandom || !in.hasrandom)
        return;
    const int saved = irqsave();
    seed = in.random;
    irqrestore(saved);
}

int32_t recordpoll()
{
    const int32_t r = INPUT_poll();
    if (!hostinputlog)
        return r;
    std::string line = "x";
    if (r > 0) {
        line = std::to_string(int(controls.menucommand));
        char word[16];
        for (int32_t w : ctrlstate.words) {
            std::snprintf(word, sizeof word, " %x", unsigned(w));
            line += word;
        }
    }
    // Under the flag: a read on the interrupt thread lands before or after
    // this line, never between its words and its place in the log.
    const int saved = irqsave();
    line += randomwords() + "\n";
    std::fputs(line.c_str(), hostinputlog);
    irqrestore(saved);
    return r;
}

// The devices' read on the timer (the real one may run on the interrupt
// thread: one write of a whole line).
void recordread()
{
    CONTROLS_read();
    if (hostinputlog)
        std::fputs(("c" + randomwords() + "\n").c_str(), hostinputlog);
}

int32_t playbackpoll()
{
    // Reads the playback did not make where the recording did: the poll's
    // own words stand for them.
    while (hostplaynext < hostplayback.size() && hostplayback[hostplaynext].kind == 2)
        hostplaynext++;
    if (hostplaynext >= hostplayback.size()) {
        // The recording is over: so is the run.
        MATCHLOOP_quit();
        controls.newinput = 0;
        return -1;
    }
    const HOSTINPUT& in = hostplayback[hostplaynext++];
    restorerandom(in);
    if (in.kind == 1) {
        controls.newinput = 0;
        return -1;
    }
    controls.menucommand = in.command;
    for (size_t i = 0; i < in.words.size(); i++)
        ctrlstate.words[i] = in.words[i];
    controls.newinput = 1;
    return 1;
}

// The recorded input stands for the devices and the link: nothing is read
// or sent, only the generator moves on as the read moved it.
void playbackread()
{
    if (hostplaynext < hostplayback.size() && hostplayback[hostplaynext].kind == 2)
        restorerandom(hostplayback[hostplaynext++]);
}

bool loadplayback(const std::string& path)
{
    hostplayback.clear();
    hostplaynext = 0;
    hostplaybackseed = 0;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    char line[512];
    bool first = true;
    while (std::fgets(line, sizeof line, f)) {
        // The first line names the seeds (MATCHHOST_readseeds).
        if (first && line[0] == '#') {
            first = false;
            int s = 0;
            unsigned r = 0, q = 0;
            if (std::sscanf(line, "# seed %d random %u rand15 %u", &s, &r, &q) == 3)
                hostplaybackseed = r;
            continue;
        }
        first = false;
        HOSTINPUT in{};
        const char* p = line;
        char* end = nullptr;
        while (*p == ' ')
            p++;
        if (*p == 'x' || *p == 'c') {
            in.kind = *p == 'x' ? 1 : 2;
            p++;
        } else {
            const long command = std::strtol(p, &end, 10);
            if (end == p)
                break;
            in.command = int32_t(command);
            p = end;
            bool whole = true;
            for (int32_t& w : in.words) {
                const unsigned long v = std::strtoul(p, &end, 16);
                if (end == p) {
                    whole = false;
                    break;
                }
                w = int32_t(uint32_t(v));
                p = end;
            }
            if (!whole)
                break;
        }
        while (*p == ' ')
            p++;
        if (*p == 'r') {
            p++;
            in.hasrandom = 1;
            for (uint32_t& w : in.random) {
                const unsigned long v = std::strtoul(p, &end, 16);
                if (end == p) {
                    in.hasrandom = 0;
                    break;
                }
                w = uint32_t(v);
                p = end;
            }
        }
        hostplayback.push_back(in);
    }
    std::fclose(f);
    return true;
}

// A frame was shown: the virtual time moves on; the link's slot was added to
// the timer before the loop's.
void clockframe() { FRAMECLOCK_frame(LINK_timertick); }

// Linked, the loop's waits outside its frames (a sync) keep its timer running
// on the real time, as the game's interrupt does: the other machine may need
// this one's input to reach the same sync.
int32_t clockwait(int32_t, int32_t)
{
    FRAMECLOCK_wait(uint32_t(uint64_t(ticks.load()) * 100 / timerhz), LINK_timertick);
    return 0;
}

void capture(const std::string& name)
{
    HOSTRUN& h = hostrun;
    if (h.setup->out.empty())
        return;
    std::string path = (std::filesystem::path(h.setup->out) / (name + ".png")).string();
    if (VIEWHOST_writepng(h.frame, path))
        h.result->captures.push_back(path);
}

// The frame as shown: kept, captured at the steps and moments asked for,
// then flipped; the clock moves on.
void hostflip()
{
    HOSTRUN& h = hostrun;
    h.frame.pixels.assign(640 * 480, 0);
    for (int y = 0; y < 480; y++)
        std::memcpy(h.frame.pixels.data() + 640 * y, currentwindow.wshape + currentwindow.wrowtbl[y], 640);
    h.frame.palette.assign(PAL_matchpalette, PAL_matchpalette + 768);
    VIEW_flip();
    MATCHHOSTRESULT& r = *h.result;
    r.frames += 1;
    const std::vector<int32_t>& list = h.setup->capture;
    while (h.nextcapture < list.size() && r.steps >= list[h.nextcapture]) {
        capture("step" + std::to_string(list[h.nextcapture]));
        h.nextcapture += 1;
    }
    const int32_t mode = matchloop.mode;
    h.modeframes = mode == h.lastmode ? h.modeframes + 1 : 0;
    h.lastmode = mode;
    if (h.setup->captureevents) {
        if (!h.kickoff && mode == MATCHLOOP_PLAY && matchclock.ticks > 0)
            h.kickoff = true, capture("kickoff");
        const int32_t goals = matchstats.score[0] + matchstats.score[1];
        if (!h.goal && mode == MATCHLOOP_PLAY && goals > h.goals)
            h.goal = true, capture("goal");
        if (!h.replay && mode == MATCHLOOP_REPLAY && h.modeframes == 45)
            h.replay = true, capture("replay");
        if (!h.menu && mode == MATCHLOOP_MENU && MATCHLOOP_calls.PAUSE_isopen() && h.modeframes == 10)
            h.menu = true, capture("menu");
        if (!h.highlights && mode == MATCHLOOP_HIGHLIGHTS && h.modeframes == 60)
            h.highlights = true, capture("highlights");
    }
    if (h.setup->onframe)
        h.setup->onframe(r.frames);
    if (h.setup->maxframes > 0 && r.frames - h.matchframes >= h.setup->maxframes)
        MATCHLOOP_quit();
    // A practice whose target is reached ends at the end-of-play menu; the
    // host's player leaves there (ten seconds on).
    if (matchsetup.gametype == GAME_PRACTICE && drillstate.finished) {
        r.drillfinished = 1;
        if (++h.finishedframes == 600)
            MATCHLOOP_quit();
    }
    clockframe();
}

void hoststep()
{
    HOSTRUN& h = hostrun;
    MATCHHOSTRESULT& r = *h.result;
    r.steps += 1;
    const uint64_t e = MATCHHOST_enginedigest(), f = MATCHHOST_framedigest();
    r.digest = e ^ (f * 31);
    if (h.digests)
        std::fprintf(h.digests, "%d %016llx %016llx\n", int(r.steps), static_cast<unsigned long long>(e),
                     static_cast<unsigned long long>(f));
    if (matchclock.periodkind == PERIOD_SHOOTOUT && matchclock.periodindex == 4)
        r.shootout = 1;
    if (h.setup->maxsteps > 0 && r.steps == h.setup->maxsteps)
        MATCHLOOP_quit();
}

// The host's command that starts the match, as the waiting room's start.
constexpr uint32_t MATCHHOST_START = 0x4B5;

// The network session: the host opens the game and waits for one machine to
// join; the joiner looks for the game and joins it. Each waits up to half a
// minute, so that either may start first.
bool netconnect(const MATCHHOSTSETUP& s)
{
    MODEMCFG_setselection(LINK_NETWORK);
    LOBBY_setplayername(s.net == 1 ? "Home" : "Away", "");
    LOBBY_setgamename("Match host");
    if (LINK_open() != 1)
        return false;
    const uint32_t limit = 30 * timerhz;
    uint8_t table[LOBBY_TABLESIZE] = {};
    if (s.net == 1) {
        if (LOBBY_host() != 1)
            return false;
        uint8_t players[LINK_MACHINES * 72] = {};
        bool joined = false;
        for (uint32_t start = ticks; !joined && ticks - start < limit;) {
            joined = LOBBY_listplayers(players) == 2 && std::popcount(LINK_getconnectedmask()) == 1;
            if (!joined)
                timedwait(10);
        }
        if (!joined || LOBBY_startsession() != 1 || LINK_sendcommand(MATCHHOST_START) != 1)
            return false;
        std::strcpy(reinterpret_cast<char*>(table), "Home");
    } else {
        char games[32][32];
        int32_t n = 0;
        for (uint32_t start = ticks; n == 0 && ticks - start < limit;)
            n = LOBBY_refreshgamelist(games);
        if (n == 0 || LOBBY_join(0) != 1)
            return false;
    }
    // The host's start goes round as a command: taking it, a joiner learns
    // which machines play (the master's mask rides on its messages).
    bool started = false;
    uint8_t message[LINK_MESSAGESIZE + 4];
    for (uint32_t start = ticks; !started && LINK_isconnected() && ticks - start < limit;) {
        while (!started && LINK_receive(message) != 0)
            started = (message[0] >> 3 & 7) == LINK_COMMAND && getle32(message + 2) == MATCHHOST_START;
        if (!started)
            timedwait(1);
    }
    if (!started || !LOBBY_sendplayertable(table))
        return false;
    return LINK_sync() == 1 && LINK_getmachinecount() == 2;
}

// keyboard=N: this machine's keyboard takes side N - 1 (over a link the
// other machine's keyboard the other side) as the controller screen leaves
// it. The in-match menu's set-up frees every slot, so the binding follows
// it, at each match. Every machine fills the slots alike: slot m is machine
// m's keyboard.
void hostpauseinit()
{
    PAUSE_init();
    const MATCHHOSTSETUP& s = *hostrun.setup;
    if (s.keyboard <= 0)
        return;
    const int32_t full = s.fullbuttons ? 1 : 0;
    const int32_t own = s.serial || s.net ? LINK_getownid() : 0;
    const int32_t machines = s.serial || s.net ? 2 : 1;
    for (int32_t m = 0; m < machines; m++) {
        CONTROLSLOT& slot = controlslots[m];
        const int32_t side = m == own ? s.keyboard - 1 : 2 - s.keyboard;
        slot = CONTROLSLOT{m, DEVICE_KEYBOARD, side, slot.setting, full, 0, 0, 0};
    }
}

int32_t hostcontext() { return hostrun.setup->context; }
int32_t hostfloodlights() { return hostrun.setup->floodlights; }
int32_t hostindoor() { return hostrun.setup->venue == 3 ? 1 : 0; }

} // namespace

int MATCHHOST_readseeds(const std::string& inputlog, MATCHHOSTSETUP* setup)
{
    FILE* f = std::fopen(inputlog.c_str(), "r");
    if (!f)
        return 0;
    int seed = 0;
    unsigned r = 0, q = 0;
    const bool got = std::fscanf(f, "# seed %d random %u rand15 %u", &seed, &r, &q) == 3;
    std::fclose(f);
    if (!got)
        return 0;
    setup->seed = seed;
    setup->randomseed = r;
    setup->rand15seed = q;
    return 1;
}

uint64_t MATCHHOST_enginedigest() { return TESTHOST::hash(false, false); }

uint64_t MATCHHOST_framedigest()
{
    REPFRAME f{};
    REPLAY_captureframe(&f);
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < REPLAY_VALUES; i++) {
        if (i == 210)
            continue; // the ball's picture follows the camera
        h = (h ^ uint16_t(f.v[size_t(i)])) * 1099511628211ull;
    }
    return h;
}

int MATCHHOST_run(const MATCHHOSTSETUP& setup, MATCHHOSTRESULT* result)
{
    static MATCHHOSTRESULT unused;
    MATCHHOSTRESULT& r = result ? *result : unused;
    r = MATCHHOSTRESULT{};
    hostrun = HOSTRUN{};
    hostrestorerandom = false;
    hostrun.setup = &setup;
    hostrun.result = &r;
    std::string disc = setup.disc;
    if (disc.empty())
        if (const char* env = std::getenv("KOVA_DISC"))
            disc = env;
    // Under the virtual clock the input script follows it, not real time.
    std::string script;
    if (setup.fps > 0)
        if (const char* path = std::getenv("KOVA_INPUT")) {
            script = path;
            unsetenv("KOVA_INPUT");
        }
    // The sound card the installation would have found, unless there is none.
    const char* sink = std::getenv("KOVA_AUDIO");
    const bool audio = !(sink && std::strcmp(sink, "none") == 0);
    if (setup.serial)
        serial_attach();
    // The services' hooks as the game binds them (the card detection
    // finds no card when none is attached).
    AUDIO_installhooks();
    if (audio)
        soundcard_attach();
    // A run after another in the same process starts on a new machine:
    // nothing may point into the old one's memory.
    static bool ranbefore = false;
    if (ranbefore) {
        HOSTMACHINE_forget();
        ART_reset();
        STADIUM_reset();
        MODEL_reset();
        MODEL_resetdraw();
        KIT_reset();
        VIEW_reset();
        PAL_reset();
        MODEL_resetpreview();
        REPLAY_reset();
        FEDRAW_reset();
        PAUSE_clear();
        HUD_reset();
        DIRECTOR_resethooks();
        MATCH_resethooks();
        camerastate = {};
        campath = {};
    }
    ranbefore = true;
    if (!VIEWHOST_machine(disc)) {
        std::fprintf(stderr, "matchhost: no disc (set KOVA_DISC or disc=PATH)\n");
        return 1;
    }
    // The network driver's group on the port asked for, before the link
    // looks for its services.
    if (setup.net)
        ipx_configure("127.0.0.1", "239.255.75.97", setup.netport);
    input_attach();
    initkey(); // the library's keyboard handler, as the front end installs it
    MODEL_setart(0); // the full player art
    if (!script.empty()) {
        std::string error;
        if (!inputscript_loadfile(script.c_str(), &error)) {
            std::fprintf(stderr, "matchhost: %s\n", error.c_str());
            return 1;
        }
    }
    if (!setup.out.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(setup.out, ec);
    }
    if (!setup.digestlog.empty()) {
        hostrun.digests = std::fopen(setup.digestlog.c_str(), "w");
        if (!hostrun.digests) {
            std::fprintf(stderr, "matchhost: cannot write %s\n", setup.digestlog.c_str());
            return 1;
        }
    }
    // The generators that are not the match's own.
    seedrandom(setup.randomseed);
    seedrand15(setup.rand15seed);
    // The options and the set-up, as the front end leaves them.
    OPTIONS_defaults();
    // The language's texts, as the shell loads them at start-up: the menus
    // and the panel print them.
    LANG_init(-1);
    LANG_select(OPTIONS_get(OPT_LANGUAGE));
    OPTIONS_beginmatch(setup.gametype);
    OPTIONS_setraw(OPT_MATCHSEED, setup.seed);
    // The set-up seeds the run-time generator with this option, drawn from
    // the clock; the host's seed takes its place.
    OPTIONS_setraw(OPT_CSEED, int32_t(setup.rand15seed));
    OPTIONS_setraw(OPT_MATCHLENGTH, setup.length);
    OPTIONS_setraw(OPT_WEATHER, setup.weather);
    OPTIONS_setraw(OPT_SKILL, setup.skill);
    OPTIONS_setraw(OPT_AUTOREPLAY, setup.autoreplay);
    OPTIONS_setraw(OPT_VENUE, setup.venue < 3 ? setup.venue : 0);
    matchsetuphooks.TEAMSEL_indoor = hostindoor;
    TEAMSEL_indoor = hostindoor();
    MATCHSETUP_allocstrings();
    if (MATCHSETUP_setupteams(setup.league[0], setup.team[0], setup.league[1], setup.team[1], hostindoor()) < 0) {
        std::fprintf(stderr, "matchhost: no such team\n");
        return 1;
    }
    matchsetup.venue = setup.venue;
    matchsetup.weather = setup.weather;
    matchsetup.levelrule = setup.levelrule;
    for (MATCHSIDE& side : matchsetup.side)
        side.nostanding = -1;
    // The session's calls, the clock and the lower layers' hooks.
    MATCHLOOP_reset();
    MATCHLOOP_resetcalls();
    matchloop.drilltype = setup.drilltype;
    matchloop.drillvariant = setup.drillvariant;
    drillstate.challenge = setup.challenge;
    MATCHLOOP_calls.INTRO_getcontext = hostcontext;
    MATCHLOOP_calls.INTRO_floodlights = hostfloodlights;
    MATCHLOOP_calls.stepdone = hoststep;
    if (!setup.inputlog.empty()) {
        hostinputlog = std::fopen(setup.inputlog.c_str(), "w");
        if (!hostinputlog) {
            std::fprintf(stderr, "matchhost: cannot write %s\n", setup.inputlog.c_str());
            return 1;
        }
        MATCHLOOP_calls.INPUT_poll = recordpoll;
        MATCHLOOP_calls.CONTROLS_read = recordread;
        std::fprintf(hostinputlog, "# seed %d random %u rand15 %u\n", int(setup.seed), unsigned(setup.randomseed),
                     unsigned(setup.rand15seed));
    }
    if (!setup.playback.empty()) {
        if (!loadplayback(setup.playback)) {
            std::fprintf(stderr, "matchhost: cannot read %s\n", setup.playback.c_str());
            return 1;
        }
        // The recorded input stands for the devices and the link.
        MATCHLOOP_calls.INPUT_poll = playbackpoll;
        MATCHLOOP_calls.CONTROLS_read = playbackread;
        // With other seeds only the match itself must agree.
        hostrestorerandom = setup.randomseed == hostplaybackseed;
    }
    frameclock = FRAMECLOCK{};
    frameclock.fps = setup.fps;
    // On the real timer the match is shown as the game shows it (the
    // platform's paced display); on its own clock the run goes as fast as it
    // can: the one way the host differs from the game.
    video_setpacing(setup.fps > 0 ? 0 : 1);
    if (setup.fps > 0) {
        MATCHLOOP_calls.addtimer = FRAMECLOCK_add;
        MATCHLOOP_calls.deltimer = FRAMECLOCK_del;
        MATCHLOOP_calls.now = FRAMECLOCK_now;
        // The library's own waits (a sync, a fade) keep the real timer, fast;
        // the network's, counted in ticks of the game's clock, need its 100 Hz
        // (a joiner's connection gives up after 300 ticks).
        inittimer(setup.net ? 100 : 1000);
    } else {
        inittimer(100);
    }
    MATCHLOOP_installhooks();
    // The notice the game's main menu shows next: 2 for a lost link.
    hostrun.notice = 0;
    MATCHLOOP_calls.SHELL_setnotice = [](int32_t notice) { hostrun.notice = notice; };
    VIEW_hooks.flip = hostflip;
    // The front end's start-up: the link (which loops back on this machine
    // until it connects) and the controllers.
    if (LINK_init() != 1) {
        std::fprintf(stderr, "matchhost: the link does not start\n");
        return 1;
    }
    CONTROLS_reset();
    CONTROLS_setup();
    if (setup.keyboard > 0)
        MATCHLOOP_calls.PAUSE_init = hostpauseinit;
    // On the virtual clock the link's tick follows it too, so that a run
    // repeats frame for frame; a real link keeps it on the timer, where its
    // waits need it.
    if (setup.fps > 0 && !setup.serial && !setup.net)
        deltimer(LINK_timertick);
    platform_startinterrupts();
    if (setup.serial) {
        MODEMCFG_setselection(LINK_SERIAL);
        linksettings.port = 0;
        linksettings.baud = 13;
        serial_startpump();
        if ((setup.serial == 1 ? LINK_call() : LINK_answer()) != 1) {
            std::fprintf(stderr, "matchhost: the serial link did not connect\n");
            // The wire's pump thread ends before the program does.
            serial_stoppump();
            platform_stopinterrupts();
            return 1;
        }
    }
    if (setup.net && !netconnect(setup)) {
        std::fprintf(stderr, "matchhost: the network game did not start\n");
        LINK_shutdown();
        platform_stopinterrupts();
        return 1;
    }
    if (audio) {
        soundcard_start();
        // The start-up's grant of the sound banks and the phrase cache.
        const SHELLMEMORY m = SHELL_memorysplit(largestunusedinclass(MB_DOS), largestunusedinclass(MB_RAM));
        SPEECH_setcachesize(m.cachesize);
        AUDIO_setbankbudget(m.bankbudget);
        FEAUDIO_init();
    }
    HOOKS_report("startup");
    if (setup.fps > 0 && (setup.serial || setup.net))
        addsystemtask(clockwait, 0, 0);
    for (int32_t n = 0; n < std::max(setup.matches, 1); n++) {
        hostrun.matchframes = r.frames;
        // What the shell does around a match: the pre-match phrase with the
        // loading screen's art, the name banks, and the banks freed after.
        if (audio) {
            SPEECH_preloadsituation();
            INTRO_loadnamebank(0);
            INTRO_loadnamebank(1);
        }
        MATCHLOOP_play();
        if (audio)
            FEAUDIO_endmatch();
    }
    delsystemtask(clockwait);
    LINK_shutdown();
    if (setup.serial)
        serial_stoppump();
    if (audio) {
        AUDIO_shutdown();
        soundcard_stop();
    }
    platform_stopinterrupts();
    restorekey();
    restoretimer();
    r.score[0] = matchstats.score[0];
    r.score[1] = matchstats.score[1];
    r.periods = matchloop.period;
    r.finished = matchloop.exitstate != EXIT_LEAVE ? 1 : 0;
    r.linklost = hostrun.notice == MATCHHOST_LINKLOSTNOTICE ? 1 : 0;
    r.randomafter = seed;
    r.attempts = drillstate.attempts;
    capture("final");
    if (hostrun.digests)
        std::fclose(hostrun.digests);
    if (hostinputlog)
        std::fclose(hostinputlog);
    hostinputlog = nullptr;
    MATCH_resethooks();
    MATCHSETUP_freestrings();
    return 0;
}

} // namespace kova
