// teamselhost: the game's own start-up and front end, without the opening
// movies, straight into a friendly's team selection (or the indoor or
// outdoor choice alone), driven by the player's devices or an input script
// (KOVA_INPUT: keys, mouse, pads, captures) in the window or headless
// (KOVA_VIDEO). When the screen hands over to the match, the match set-up
// is reported and the program ends instead of playing, so that runs, and
// linked machines, can be compared.
//
//   teamselhost [mode=1|2|3] [screen=friendly|inout|tradesave] [serial=call|answer]
//               [custom=NAME]
//
// mode 1 is a local friendly, 2 a linked one (the serial link of KOVA_COM1,
// this machine calling or answering), 3 practice; custom=NAME first saves a
// custom team of that name (the first league's first team) in slot 0. Run it
// like the game: from the game directory (KOVA_DRIVE_C) with the disc in
// KOVA_DISC. It prints
//   inout R                          (screen=inout) the choice's result
//   tradeset R slot N name "T"       (screen=tradesave: the trade screen)
//                                    its result, the set in use and its name
//   friendly R quit Q                the selection's result, the quit request
//   shown "L" "R"                    the team names the panels last showed
//   setup DIGEST ids A B indoor I outdoor O gametype G standings S stakes K
// where DIGEST covers the set-up's fields and the records and names they
// point to (never an address), A and B are the sides' team ids, S the sum of
// the sides' standing fields and K their stake bits (both 0 once cleared).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "competition/season.h"
#include "frontend/hotspot.h"
#include "frontend/inout.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "frontend/tradescreen.h"
#include "frontend/tradesets.h"
#include "lib/sys/bytes.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/modemcfg.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/serial.h"
#include "platform/soundcard.h"
#include "platform/video.h"
#include "services/customteam.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {
namespace {

struct HOSTARGS {
    std::string custom; // a custom team of this name saved first (slot 0)
    int32_t mode = 1;
    int32_t inout = 0; // the indoor or outdoor choice alone
    int32_t tradesave = 0; // the trade-set dialog saving a list of one swap
    int32_t serial = 0; // 1 call, 2 answer
};
HOSTARGS hostargs;

void hoststop()
{
    inputscript_stop();
    soundcard_stop();
    platform_stopinterrupts();
}

uint64_t fnv(uint64_t h, const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t fnvint(uint64_t h, int32_t v)
{
    uint8_t b[4];
    putle32(b, uint32_t(v));
    return fnv(h, b, 4);
}

uint64_t fnvtext(uint64_t h, const char* s)
{
    // A missing name and an empty one differ.
    if (!s)
        return fnvint(h, -1);
    return fnv(h, s, std::strlen(s) + 1);
}

// The set-up's fields and what they point to, by value.
uint64_t setupdigest()
{
    uint64_t h = 14695981039346656037ull;
    const MATCHSETUP& m = matchsetup;
    for (int32_t v : {m.gametype, m.skill, m.weather, m.outdoor, m.clockstops, m.halflength, m.venue, m.sublimit,
                      m.changelimit, m.levelrule, m.bookings, m.ruleflags})
        h = fnvint(h, v);
    for (int32_t s = 0; s < 2; s++) {
        const MATCHSIDE& side = m.side[s];
        h = side.team ? fnv(h, side.team, DBTEAM_SIZE) : fnvint(h, -1);
        for (const uint8_t* p : side.squad)
            h = p ? fnv(h, p, SQUADPLAYER_SIZE) : fnvint(h, -1);
        for (int32_t v : side.standings)
            h = fnvint(h, v);
        for (int32_t v : {side.onpitch, side.nostanding, side.startscore, side.contextflags, side.formation, side.mood,
                          side.teamvalue, side.sidemode})
            h = fnvint(h, v);
        const MATCHSQUAD& q = matchsquad[s];
        h = fnvtext(h, q.team.longname);
        h = fnvtext(h, q.team.shortname);
        h = fnvtext(h, q.team.mediumname);
        for (const char* name : q.playernames)
            h = fnvtext(h, name);
        h = fnv(h, q.suspended, sizeof q.suspended);
        h = fnv(h, q.injured, sizeof q.injured);
        h = fnvint(h, q.suspendedcount);
        h = fnvint(h, q.injuredcount);
    }
    return h;
}

// In place of the match: the set-up as the match would take it.
void hostplaymatch()
{
    int32_t standings = 0, stakes = 0;
    for (int32_t s = 0; s < 2; s++) {
        for (int32_t v : matchsetup.side[s].standings)
            standings += std::abs(v);
        standings += std::abs(matchsetup.side[s].startscore);
        stakes += MATCHSETUP_getstake0(s) + MATCHSETUP_getstake1(s) + MATCHSETUP_getstake2(s) +
                  MATCHSETUP_getstake3(s);
    }
    auto id = [](int32_t s) {
        return matchsetup.side[s].team ? int32_t(getle32(matchsetup.side[s].team + DBTEAM_ID)) : -2;
    };
    std::printf("setup %016llx ids %d %d indoor %d outdoor %d gametype %d standings %d stakes %d\n",
                static_cast<unsigned long long>(setupdigest()), int(id(0)), int(id(1)), int(INOUT_indoor),
                int(matchsetup.outdoor), int(matchsetup.gametype), int(standings), int(stakes));
    std::fflush(stdout);
}

// What a competition left in the set-up, which a friendly must clear.
void dirtysetup()
{
    for (int32_t s = 0; s < 2; s++) {
        for (int32_t& v : matchsetup.side[s].standings)
            v = 7;
        matchsetup.side[s].startscore = 2;
        MATCHSETUP_setstake0(s, 1);
        MATCHSETUP_setstake1(s, 1);
        MATCHSETUP_setstake2(s, 1);
        MATCHSETUP_setstake3(s, 1);
    }
}

int32_t hostconnect()
{
    MODEMCFG_setselection(LINK_SERIAL);
    linksettings.port = 0;
    linksettings.baud = 13;
    return hostargs.serial == 1 ? LINK_call() : LINK_answer();
}

void hostrun()
{
    SHELL_loadfrontend(0, 1);
    if (!hostargs.custom.empty()) {
        // The first team of the first league as a custom team of the name.
        if (TEAMDB_open() != 0 || MATCHSETUP_loadsidesquad(0, 0, &customteam) != 0) {
            std::printf("no custom team\n");
            return;
        }
        std::memset(customteam.longname, 0, sizeof customteam.longname);
        std::snprintf(customteam.longname, sizeof customteam.longname, "%s", hostargs.custom.c_str());
        putle32(customteam.team.bytes + DBTEAM_ID, uint32_t(-1));
        TEAMDB_savecustomteam(0);
        TEAMDB_scancustomteams();
    }
    if (hostargs.serial && hostconnect() != 1) {
        std::printf("link failed\n");
        std::fflush(stdout);
        serial_stoppump();
        return;
    }
    dirtysetup();
    if (hostargs.tradesave) {
        // The trade screen of the main menu; a swap made there and Done
        // open the dialog.
        TRADESCREEN_competition = -1;
        const int32_t r = TRADESCREEN_run(0);
        std::printf("tradeset %d slot %d name \"%s\"\n", int(r), int(TRADESET_current), TRADESET_name);
    } else if (hostargs.inout) {
        std::printf("inout %d\n", int(INOUT_run(21)));
        std::fflush(stdout);
    } else if (hostargs.mode == 3) {
        TEAMSEL_runpractice();
        std::printf("practice quit %d\n", int(SHELL_quitrequest));
    } else {
        // As the friendly chain (or the linked friendly) goes on: to the
        // builder and back, and to the match.
        int32_t r = TEAMSEL_friendly(hostargs.mode);
        std::printf("friendly %d quit %d\n", int(r), int(SHELL_quitrequest));
        std::printf("shown \"%s\" \"%s\"\n", TEAMSEL_shownname(0), TEAMSEL_shownname(1));
        std::fflush(stdout);
        if (r == TEAMSEL_PLAY)
            shellhooks.SHELL_playmatch();
    }
    std::fflush(stdout);
    // Let the partner take what was sent before the link goes.
    if (hostargs.serial)
        timedwait(100);
    LINK_shutdown();
    // The wire's pump thread ends before the program does.
    if (hostargs.serial)
        serial_stoppump();
}

bool parse(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "mode=1" || a == "mode=2" || a == "mode=3")
            hostargs.mode = a.back() - '0';
        else if (a == "screen=inout")
            hostargs.inout = 1;
        else if (a == "screen=tradesave")
            hostargs.tradesave = 1;
        else if (a == "screen=friendly")
            hostargs.inout = 0;
        else if (a == "serial=call")
            hostargs.serial = 1;
        else if (a == "serial=answer")
            hostargs.serial = 2;
        else if (a.rfind("custom=", 0) == 0 && a.size() > 7)
            hostargs.custom = a.substr(7);
        else
            return false;
    }
    return true;
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    using namespace kova;
    if (!parse(argc, argv)) {
        std::fprintf(stderr, "usage: teamselhost [mode=1|2|3] [screen=friendly|inout|tradesave] [serial=call|answer] [custom=NAME]\n");
        return 2;
    }
    video_framecount(); // the video card exists before any thread looks at it
    input_attach();
    input_setpointquery(FE_pointquery);
    soundcard_attach();
    platform_startinterrupts();
    soundcard_start();
    std::atexit(hoststop);
    SHELL_installhooks();
    shellhooks.SEASON_setmatchstandings = SEASON_setmatchstandings;
    shellhooks.SHELL_run = hostrun;
    shellhooks.SHELL_playmatch = hostplaymatch;
    char* args[] = {argv[0], nullptr};
    SHELL_main(1, args);
}
