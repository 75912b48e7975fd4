// The reset table against the memory it must put back: the game's variables
// (testkit/snapshot.h) after the resets, then after a match's steps, a
// season's day and a front-end screen followed by the resets again, must
// agree; each variable that does not is named, so that a variable added
// without its reset fails here rather than in whichever test runs next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "competition/league.h"
#include "competition/season.h"
#include "competition/seasonscreens.h"
#include "engine/match.h"
#include "engine/testhost.h"
#include "frontend/fetest.h"
#include "frontend/mainmenu.h"
#include "frontend/shell.h"
#include "lib/sys/mouse.h"
#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "services/teamtest.h"
#include "testkit/resets.h"
#include "testkit/snapshot.h"
#include "tools/formwriter.h"

namespace kova {
// A variable of the game that no reset puts back: the detector must name it.
int32_t snapshotplanted;
} // namespace kova

namespace {

using namespace kova;

// What the resets leave as it is, on purpose, by the lifetime of the
// record: the process (built once and kept), a program run, a match (the
// records the match's set-up and MATCH_init set whole at the start of every
// match; its play is cleared by MATCH_clearplay, which the resets run too),
// and test support. A name is a prefix of the demangled name, a
// module's private variable led by its file.
struct KEPTVAR {
    const char* lifetime;
    const char* name;
    const char* why;
};
const KEPTVAR KEPT[] = {
    {"process", "kova::(anonymous namespace)::heights", "the engine's table of heights, computed at first use"},
    {"process", "ball.cpp: kova::(anonymous namespace)::rises",
     "the engine's table of rise times, computed with the heights"},
    {"process", "kova::(anonymous namespace)::ratememo", "the engine's memo of rates, a cache of pure results"},
    {"process", "kova::speedtables", "the engine's speed ramps, computed from constants as a match starts"},
    {"process", "motionwriter.cpp: ", "the data builder's motion tables, built at first use"},
    {"process", "dosfile.cpp: kova::(anonymous namespace)::st",
     "the drives' host paths are strings: their reset makes them anew at other heap addresses"},
    {"process", "cpu.cpp: kova::(anonymous namespace)::cpu",
     "the emulated machine holds its interrupt thread, locks and heap lists; platform_resetcpu puts its registers "
     "back"},
    {"process", "gf1.cpp: kova::(anonymous namespace)::st", "the emulated card's memory lives on the heap"},
    {"process", "ipx.cpp: kova::(anonymous namespace)::drv", "the network driver's sockets and buffers"},
    {"process", "serial.cpp: kova::(anonymous namespace)::com", "the serial ports' cables and buffers"},
    {"program run", "init.cpp: kova::(anonymous namespace)::exitlist", "the program's exit list, run once at its end"},
    {"program run", "init.cpp: kova::(anonymous namespace)::exitcount", "the program's exit list, run once at its end"},
    {"program run", "key.cpp: kova::(anonymous namespace)::exitregistered",
     "stands for the keyboard's entry in the exit list"},
    {"program run", "zone.cpp: kova::(anonymous namespace)::registered",
     "stands for the zones' entry in the exit list"},
    {"program run", "display.cpp: kova::(anonymous namespace)::videoexitregistered",
     "stands for the video mode's entry in the exit list"},
    {"match", "kova::pitch", "the match's set-up writes it whole before MATCH_init (MATCH_setpitch)"},
    {"match", "kova::PLAYER_aimzones", "the set-up writes them whole with the pitch (MATCH_setpitch)"},
    {"match", "kova::animsets", "the set-up writes them whole before MATCH_init (MATCH_setobjects)"},
    {"match", "kova::SIMRANDOM", "seeded whole by MATCH_init; the words before are the program's own"},
    {"match", "kova::commzones", "COMM_reset works them out from the pitch the set-up chose"},
    {"test support", "kova::TESTHOST::", "the engine's test host keeps its records across tests"},
    {"test support", "kova::TEAMTEST::", "the services' test fixture"},
    {"test support", "kova::fetest", "the front end's scripted mouse and keys"},
    {"test support", "kova::snapshotplanted", "the detector's own plant, checked apart"},
};

std::vector<std::string> keptnames()
{
    std::vector<std::string> names;
    for (const KEPTVAR& k : KEPT)
        names.push_back(k.name);
    return names;
}

class ResetSnapshot : public TEAMTEST {
public:
    // The game directory and the disc, as a season needs them; false
    // without the disc.
    bool game()
    {
        install();
        return disc;
    }

protected:
    std::vector<SNAPVAR> vars;
    void SetUp() override
    {
        TEAMTEST::SetUp();
        vars = SNAPSHOT_vars("kova::snapshotplanted", &snapshotplanted, keptnames());
        ASSERT_FALSE(vars.empty()) << "no symbol table in the test program";
    }

    // The first state after the resets, as each test starts: the one that
    // play and the resets after it must come back to.
    SNAPSHOT fresh()
    {
        RESET_all();
        return SNAPSHOT_take(vars);
    }

    static std::string list(const std::vector<std::string>& names)
    {
        std::string s;
        for (const std::string& n : names)
            s += "\n  " + n;
        return s;
    }
};

TEST_F(ResetSnapshot, TheDetectorNamesAVariableNoResetPutsBack)
{
    const SNAPSHOT before = SNAPSHOT_take(SNAPSHOT_vars("kova::snapshotplanted", &snapshotplanted, {}));
    snapshotplanted += 1;
    RESET_all();
    const std::vector<std::string> changed = SNAPSHOT_changed(before);
    EXPECT_NE(std::find(changed.begin(), changed.end(), "kova::snapshotplanted"), changed.end()) << list(changed);
    snapshotplanted -= 1;
}

TEST_F(ResetSnapshot, EveryVariableComesBackAfterPlay)
{
    // Table of the plays: each one step of a layer, on the resets' fresh
    // state, and the resets after it.
    struct PLAY {
        const char* name;
        void (*run)(ResetSnapshot* t);
    };
    const PLAY plays[] = {
        {"match steps",
         [](ResetSnapshot*) {
             libtestinit();
             TESTHOST::setup();
             TESTHOST::loadformations(FORMWRITER_archive());
             TESTHOST::start(1);
             TESTHOST::tick(120);
         }},
        {"season day",
         [](ResetSnapshot* t) {
             if (!t->game())
                 return;
             ASSERT_EQ(TEAMDB_open(), 0);
             LEAGUE_alloc();
             seasonhooks.OVERLAY_ask = [](const char*, int32_t, int32_t) { return 1; };
             seedrand15(3);
             SEASON_dbleague = 7;
             SEASON_numhumans = 1;
             SEASON_humans[0] = TEAMDB_leagueteam(7, 0);
             ASSERT_EQ(SEASON_makeschedule(7), 0);
             SEASON_selday = 1;
             SEASON_hubenter(0);
             SEASON_hubaction(3);
         }},
        {"front-end screen",
         [](ResetSnapshot* t) {
             if (!t->game())
                 return;
             // The main menu on the disc's art, left alone until it hands
             // over to the attract loop: each read of the mouse is half a
             // second.
             fetestinit();
             fetestshellart();
             fetestscript();
             mousehooks.readmouse = [] {
                 ticks += 50;
                 return fetestreadmouse();
             };
             EXPECT_EQ(MAINMENU_run(), SHELL_ATTRACT);
         }},
    };
    for (const PLAY& p : plays) {
        SCOPED_TRACE(p.name);
        const SNAPSHOT before = fresh();
        p.run(this);
        RESET_all();
        EXPECT_EQ(list(SNAPSHOT_changed(before)), "") << "not put back by the resets after " << p.name;
    }
}

} // namespace
