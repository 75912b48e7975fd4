// The game program's start-up and shell: the memory arithmetic as a table,
// the banner and the memory checks of the real program, the start-up order
// as a trace, and the state machine with scripted screens.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "frontend/fehooks.h"
#include "frontend/feinput.h"
#include "frontend/fetest.h"
#include "frontend/shell.h"
#include "audio/movie.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"
#include "lib/sys/testdrivec.h"
#include "session/controls.h"
#include "session/pausechat.h"
#include "platform/dosfile.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "tools/packer.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

TEST(ShellMemory, ChecksAndSplitFollowTheLargestGaps)
{
    struct CASE {
        int64_t conventional, extended;
        int32_t convmissing, extmissing, low, banks, cache;
    };
    const CASE cases[] = {
        // Conventional memory: exactly enough runs, one byte less stops.
        {307199, 16000000, 1, 0, 0, 1268736, 16000000 + 307200 - 6160384 - 1268736},
        {307200, 16000000, 0, 0, 0, 1268736, 16000000 + 307200 - 6160384 - 1268736},
        // Extended memory: E + 1,433,600 = 6,451,200 runs, one less stops.
        {600000, 5017600, 0, 0, 1, 153600, 0},
        {600000, 5017599, 0, 1, 1, 153600, 0},
        // A just below the split: the cache keeps its least size.
        {600000, 5327872 - 307200 + 1719295, 0, 0, 1, 1719295 - 450560, 450560},
        {600000, 5327872 - 307200 + 1719296, 0, 0, 1, 1268736, 450560},
        // Around the low-memory line: less cache with more memory.
        {600000, 10956799, 0, 0, 1, 1268736, 4667391},
        {600000, 10956800, 0, 0, 0, 1268736, 3834880},
        // The most the memory manager hands out.
        {1048576, 67108864, 0, 0, 0, 1268736, 67108864 + 307200 - 6160384 - 1268736},
    };
    for (const CASE& c : cases) {
        SHELLMEMORY m = SHELL_memorysplit(c.conventional, c.extended);
        SCOPED_TRACE(testing::Message() << "C " << c.conventional << " E " << c.extended);
        EXPECT_EQ(m.conventionalmissing, c.convmissing);
        EXPECT_EQ(m.extendedmissing, c.extmissing);
        EXPECT_EQ(m.lowmemory, c.low);
        EXPECT_EQ(m.bankbudget, c.banks);
        EXPECT_EQ(m.cachesize, c.cache);
    }
}

// ---- The program itself ----

struct RUN {
    int status;
    std::string output;
};

class ShellProgram : public ::testing::Test {
protected:
    fs::path root, program;
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc)
            GTEST_SKIP() << "needs the synthetic disc";
        program = fs::path(disc).parent_path() / "kovados";
        if (!fs::exists(program))
            GTEST_SKIP() << "needs the built program";
        root = fs::temp_directory_path() / ("kova_shellprogram_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The installer's options: English, no sound, the disc in D:.
        std::ofstream(root / "INSTALL.DAT", std::ios::binary).write("\0\0\0\1\4", 5);
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }
    RUN run(const std::string& env, const std::vector<std::string>& args, int seconds = 20)
    {
        std::string command = "cd '" + root.string() +
            "' && env KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_SOUNDCARD=none "
            "KOVA_MOUSE=none KOVA_DRIVE_C='" +
            root.string() + "' " + env + " timeout " + std::to_string(seconds) + " '" + program.string() + "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        command += " 2>&1";
        RUN r{-1, ""};
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return r;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            r.output.append(buffer, n);
        int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(ShellProgram, AnyArgumentPrintsOnlyTheBannerWithStatusZero)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{""}, std::vector<std::string>{"x"}, std::vector<std::string>{"/?", "more"}}) {
        RUN r = run("", args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "\nKOVA '97 PC-CD - V1.0\n");
    }
}

TEST_F(ShellProgram, TooLittleMemoryStopsWithTheMissingBytes)
{
    // The machine's own blocks take a little of each class first, so the
    // missing count is a little above the shortfall of the setting.
    RUN conventional = run("KOVA_MEMORY=67108864,300000", {"x"});
    EXPECT_EQ(conventional.status, 1);
    EXPECT_NE(conventional.output.find("\nCannot run RIRURADE - need another "), std::string::npos)
        << conventional.output;
    EXPECT_NE(conventional.output.find(" bytes of memory [Conventional]\n\n"), std::string::npos)
        << conventional.output;
    EXPECT_EQ(conventional.output.find("KOVA '97"), std::string::npos);
    RUN extended = run("KOVA_MEMORY=4000000,600000", {"x"});
    EXPECT_EQ(extended.status, 1);
    EXPECT_NE(extended.output.find(" bytes of memory [Extended]\n\n"), std::string::npos) << extended.output;
    int missing = std::atoi(extended.output.c_str() + extended.output.find("another ") + 8);
    EXPECT_GE(missing, 6451200 - 1433600 - 4000000);
    EXPECT_LT(missing, 6451200 - 1433600 - 4000000 + 65536);
    RUN enough = run("KOVA_MEMORY=8000000,600000", {"x"});
    EXPECT_EQ(enough.status, 0) << enough.output;
}

TEST_F(ShellProgram, ABadInstallFileSaysWhatIsWrongWithIt)
{
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {std::string("\0\0\0\1", 4), "INSTALL.DAT is damaged: it names no CD-ROM drive (0)."},
        {std::string("\0\0\0\1\x1a", 5), "INSTALL.DAT names drive Z: for the CD-ROM, which does not exist."},
        {std::string("\0\0\0\1\3", 5), "INSTALL.DAT names drive C: for the CD-ROM, which holds no game disc"},
        // Not the installer's five bytes: the file itself is what is wrong.
        {std::string(), "INSTALL.DAT is damaged: it is empty, where the installer writes 5 bytes."},
        {std::string("\0\0\0\1\4\0", 6), "INSTALL.DAT is damaged: it holds 6 bytes, where the installer writes 5."},
        {std::string(4096, '\3'), "INSTALL.DAT is damaged: it holds 4096 bytes, where the installer writes 5."},
    };
    for (const auto& c : cases) {
        std::ofstream(root / "INSTALL.DAT", std::ios::binary | std::ios::trunc)
            .write(c.bytes.data(), std::streamsize(c.bytes.size()));
        RUN r = run("", {"x"});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("\nCannot run RIRURADE - " + std::string(c.says)), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Run INSTALL again."), std::string::npos) << r.output;
    }
}

// ---- Start-up order ----

void shellprinttrace(const char* step) { std::fprintf(stderr, "[%s]\n", step); }
// The shell finds the controllers reset: every slot free, no local one.
void shellquietrun()
{
    std::fprintf(stderr, "[shell ran: slot machine %d side %d, local slot %d]\n", int(controlslots[19].machine),
                 int(controlslots[19].side), int(localcontrollers[3].slot));
}

// The program's entry on a drive C: that holds the installer's options,
// with the disc in D:, every step traced and the shell left out.
void shellstartupchild(const fs::path& root, const char* disc)
{
    setenv("KOVA_VIDEO", "headless", 1);
    setenv("KOVA_MOUSE", "none", 1);
    dos_mapdrive(2, root.c_str());
    dos_mapdrive(3, disc);
    dos_setdrive(2);
    dos_chdir("\\");
    SHELL_resethooks();
    shellhooks.trace = shellprinttrace;
    shellhooks.SHELL_run = shellquietrun;
    char name[] = "KOVADOS.EXE";
    char* argv[] = {name, nullptr};
    SHELL_main(1, argv);
}

TEST(ShellStartup, MainStartsEverythingInOrderAndEndsWithStatusZero)
{
    const char* disc = std::getenv("KOVA_DISC");
    if (!disc || !fs::exists(fs::path(disc) / "fedata"))
        GTEST_SKIP() << "needs the synthetic disc";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path root = fs::temp_directory_path() / ("kova_shellstartup_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "INSTALL.DAT", std::ios::binary).write("\0\0\0\1\4", 5);
    const char* order[] = {"detectwindows",
                           "GRIP_load",
                           "SHELL_initsystem",
                           "debug off",
                           "checkextender",
                           "initmemmanmax",
                           "SPEECH_setcachesize",
                           "AUDIO_setbankbudget",
                           "MODEL_setart",
                           "inittextman",
                           "inittimer",
                           "initkey",
                           "criterr",
                           "keysub",
                           "seedrandom",
                           "loadfilecallback",
                           "PATHS_init",
                           "initdivtable",
                           "graphics",
                           "initsysmouse",
                           "LINK_init",
                           "MOVIE_init",
                           "TRADE_init",
                           "FEAUDIO_init",
                           "LANG_init",
                           "OPTIONS_load",
                           "LEAGUE_alloc",
                           "MATCHSETUP_allocstrings",
                           "FE_initinput",
                           "FEDRAW_freeandclear",
                           "FEDRAW_initinversetable",
                           "TRADESCREEN_loadsets",
                           "SHELL_run",
                           "shell ran: slot machine -1 side 2, local slot -1",
                           "exit"};
    std::string pattern;
    for (const char* s : order)
        pattern += std::string("\\[") + s + "\\].*";
    EXPECT_EXIT(shellstartupchild(root, disc), ::testing::ExitedWithCode(0), pattern);
    fs::remove_all(root);
}

// ---- The state machine with scripted screens ----

std::vector<std::string> shellcalls;
std::deque<int32_t> shellmenu; // the main menu's results
std::deque<int32_t> shellteamsel; // TEAMSEL_friendly's results
int32_t shellcustomresult = 1;
int32_t shellcustomquit = 0;

class ShellStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellcalls.clear();
        shellmenu.clear();
        shellteamsel.clear();
        shellcustomresult = 1;
        shellcustomquit = 0;
        shellhooks.MAINMENU_run = [] {
            shellcalls.push_back("menu");
            int32_t r = SHELL_LEAVE;
            if (!shellmenu.empty()) {
                r = shellmenu.front();
                shellmenu.pop_front();
            }
            if (r == SHELL_LEAVE)
                SHELL_quitrequest = 1;
            if (r == SHELL_LOADED)
                shellhooks.TOURN_loadsavedgame(0);
            return r;
        };
        shellhooks.OPTIONS_screen = [] { shellcalls.push_back("options"); };
        shellhooks.SEASON_run = [] {
            shellcalls.push_back("season");
            SHELL_resumetype = -1;
            return 0;
        };
        shellhooks.TOURN_run = [] {
            shellcalls.push_back("tournament");
            SHELL_resumetype = -1;
            return 0;
        };
        shellhooks.PLAYOFF_run = [] {
            shellcalls.push_back("playoff");
            SHELL_resumetype = -1;
            return 0;
        };
        shellhooks.TEAMSEL_friendly = [](int32_t mode) {
            shellcalls.push_back("teamsel " + std::to_string(mode));
            int32_t r = 0;
            if (!shellteamsel.empty()) {
                r = shellteamsel.front();
                shellteamsel.pop_front();
            }
            return r;
        };
        shellhooks.CUSTOM_builder = [](int32_t isnew) {
            shellcalls.push_back("custom " + std::to_string(isnew));
            SHELL_quitrequest = shellcustomquit;
            return shellcustomresult;
        };
        shellhooks.SHELL_playmatch = [] { shellcalls.push_back("match"); };
        shellhooks.SHELL_attractloop = [] { shellcalls.push_back("attract"); };
        shellhooks.TEAMSEL_runpractice = [] { shellcalls.push_back("practice"); };
        shellhooks.TRADESCREEN_run = [](int32_t mode) {
            shellcalls.push_back("transfers " + std::to_string(mode) + " " + std::to_string(TRADESCREEN_competition));
            return 0;
        };
        shellhooks.NET_mainscreen = [] {
            shellcalls.push_back("network");
            return 0;
        };
        shellhooks.MODEM_connectmenu = [] {
            shellcalls.push_back("modem");
            return 6;
        };
    }
    using CALLS = std::vector<std::string>;
};

TEST_F(ShellStates, EachMenuChoiceRunsItsStateAndComesBack)
{
    shellmenu = {1, 4, 7, 8, 9, 10, 12, 13, 2, 99};
    TRADESCREEN_competition = 3;
    SHELL_runstates(SHELL_MAINMENU);
    EXPECT_EQ(shellcalls,
              (CALLS{"menu", "options", "menu", "modem", "menu", "season", "menu", "tournament", "menu", "playoff",
                     "menu", "practice", "menu", "attract", "menu", "transfers 0 -1", "menu", "menu", "menu"}));
    EXPECT_EQ(SHELL_quitrequest, 1);
}

TEST_F(ShellStates, AResumeTypeOverridesTheStateUntilItsControllerClearsIt)
{
    // Whatever the menu returns, a loaded season leads to state 7.
    SHELL_resumetype = 1;
    shellmenu = {1};
    SHELL_runstates(SHELL_ATTRACT);
    EXPECT_EQ(shellcalls, (CALLS{"season", "menu", "options", "menu"}));
    // The loader's state 11 with a play-off loaded.
    shellcalls.clear();
    SHELL_quitrequest = 0;
    shellhooks.TOURN_loadsavedgame = [](int32_t) {
        SHELL_resumetype = 3;
        return 4;
    };
    shellmenu = {SHELL_LOADED};
    SHELL_runstates(SHELL_MAINMENU);
    EXPECT_EQ(shellcalls, (CALLS{"menu", "playoff", "menu"}));
}

TEST_F(ShellStates, AQuitRequestWinsOverAResumeType)
{
    SHELL_resumetype = 2;
    SHELL_quitrequest = 1;
    SHELL_runstates(SHELL_MAINMENU);
    EXPECT_TRUE(shellcalls.empty());
    EXPECT_EQ(SHELL_nextstate(SHELL_OPTIONS), SHELL_LEAVE);
    SHELL_quitrequest = 0;
    EXPECT_EQ(SHELL_nextstate(SHELL_OPTIONS), SHELL_TOURNAMENT);
    SHELL_resumetype = -1;
    EXPECT_EQ(SHELL_nextstate(SHELL_OPTIONS), SHELL_OPTIONS);
}

TEST_F(ShellStates, TheFriendlyChainRunsItsSubStates)
{
    struct CASE {
        std::deque<int32_t> teamsel;
        int32_t customresult, customquit;
        CALLS calls;
    };
    const CASE cases[] = {
        {{4}, 1, 0, {"teamsel 1", "match"}},
        {{0}, 1, 0, {"teamsel 1"}},
        // New custom team, back to the selection, then play.
        {{2, 4}, 1, 0, {"teamsel 1", "custom 1", "teamsel 1", "match"}},
        // Edit the custom team, then leave.
        {{3, 0}, 1, 0, {"teamsel 1", "custom 0", "teamsel 1"}},
        // A quit confirmed in the builder ends the chain before the match.
        {{2}, 4, 1, {"teamsel 1", "custom 1"}},
        // An unknown sub-state ends the chain.
        {{9}, 1, 0, {"teamsel 1"}},
    };
    for (const CASE& c : cases) {
        shellcalls.clear();
        SHELL_quitrequest = 0;
        shellteamsel = c.teamsel;
        shellcustomresult = c.customresult;
        shellcustomquit = c.customquit;
        EXPECT_EQ(SHELL_dispatch(SHELL_FRIENDLY), SHELL_MAINMENU);
        EXPECT_EQ(shellcalls, c.calls);
    }
}

TEST_F(ShellStates, UnusedAndUnknownStatesGoToTheMainMenu)
{
    for (int32_t state : {int32_t(SHELL_UNUSED), 15, -3, int32_t(SHELL_LOADED)})
        EXPECT_EQ(SHELL_dispatch(state), SHELL_MAINMENU) << state;
    EXPECT_TRUE(shellcalls.empty());
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// ---- The attract loop on the disc ----

class ShellAttract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc || !fs::exists(fs::path(disc) / "fedata"))
            GTEST_SKIP() << "needs the synthetic disc";
        fetestinit();
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        dos_setdrive(2);
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        LANG_init(0);
        MOVIE_free();
        MOVIE_init();
    }
    void TearDown() override
    {
        MOVIE_free();
        LANG_free();
        fetestdone();
    }
};

TEST_F(ShellAttract, EveryFourthDemoPlaysTheFixedClips)
{
    for (int demo = 1; demo <= 8; demo++) {
        SHELL_queuedemoclips();
        int32_t queue[MOVIE_CLIPS];
        int32_t n = MOVIE_playqueue(queue);
        if (demo % 4 == 0) {
            ASSERT_EQ(n, 3) << demo;
            EXPECT_EQ(queue[0], 1);
            EXPECT_EQ(queue[1], 0);
            EXPECT_EQ(queue[2], 6);
        } else {
            ASSERT_EQ(n, 2) << demo;
            EXPECT_TRUE(queue[0] == 7 || queue[0] == 8) << queue[0]; // category 1
            EXPECT_TRUE(queue[1] == 3 || queue[1] == 4) << queue[1]; // category 2
        }
        MOVIE_free();
        MOVIE_init();
    }
}

std::vector<std::string> attractcalls;

TEST_F(ShellAttract, AKeyDuringTheClipsLeavesWithoutAMatch)
{
    SHELL_loadfrontend(0, 1);
    attractcalls.clear();
    shellhooks.SHELL_openingscreen = [] {
        attractcalls.push_back("opening");
        return 1;
    };
    shellhooks.MOVIE_playqueued = [] {
        attractcalls.push_back("clips");
        return 2;
    };
    shellhooks.SHELL_playmatch = [] { attractcalls.push_back("match"); };
    SHELL_attractloop();
    EXPECT_EQ(attractcalls, (std::vector<std::string>{"opening", "clips"}));
    // The demo was set up: two-minute halves of the league's two teams.
    EXPECT_EQ(matchsetup.halflength, 2);
    EXPECT_EQ(matchsetup.gametype, 5);
    // Played through, the demo repeats until the opening screen leaves.
    attractcalls.clear();
    static int openings = 0;
    openings = 0;
    shellhooks.SHELL_openingscreen = [] {
        attractcalls.push_back("opening");
        return openings++ < 2 ? 1 : 0;
    };
    shellhooks.MOVIE_playqueued = [] {
        attractcalls.push_back("clips");
        return 0;
    };
    SHELL_attractloop();
    EXPECT_EQ(attractcalls,
              (std::vector<std::string>{"opening", "clips", "match", "opening", "clips", "match", "opening"}));
    SHELL_freefrontend();
    SHELL_freefrontend(); // twice is safe
    EXPECT_EQ(SHELL_font_begoth16, nullptr);
    EXPECT_EQ(SHELL_localmouse, nullptr);
}

// A database that lacks either demo team (its id changed) has no demo:
// the opening screen runs once and the loop leaves without clips or match.
TEST_F(ShellAttract, WithoutEitherDemoTeamOnlyTheOpeningScreenRuns)
{
    for (int32_t missing : {69, 72}) {
        WORLD world = TEAMWRITER_world();
        for (WORLDTEAM& t : world.teams)
            if (t.id == missing)
                t.id = 9000 + missing;
        const fs::path dir = fs::path(::testing::TempDir()) / ("nodemo" + std::to_string(missing));
        fs::create_directories(dir / "fedata");
        const BYTES image = PACK_refpack(TEAMWRITER_database(world, 0));
        std::ofstream(dir / "fedata" / "PCCD0.pog", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        TEAMDB_close();
        dos_mapdrive(2, dir.string().c_str());
        ASSERT_EQ(TEAMDB_open(), 0) << missing;
        attractcalls.clear();
        shellhooks.SHELL_openingscreen = [] {
            attractcalls.push_back("opening");
            return 1;
        };
        shellhooks.MOVIE_playqueued = [] {
            attractcalls.push_back("clips");
            return 0;
        };
        shellhooks.SHELL_playmatch = [] { attractcalls.push_back("match"); };
        SHELL_attractloop();
        EXPECT_EQ(attractcalls, std::vector<std::string>{"opening"}) << missing;
        TEAMDB_close();
    }
}

TEST_F(ShellAttract, AMatchFreesTheFrontEndAndReloadsItUnlessAQuitWasAsked)
{
    SHELL_loadfrontend(0, 1);
    attractcalls.clear();
    shellhooks.PREMATCH_loadingscreen = [](int32_t mode) {
        attractcalls.push_back("loading " + std::to_string(mode));
        EXPECT_NE(SHELL_font_begoth16, nullptr); // the screen still has the front end
    };
    shellhooks.INTRO_loadnamebank = [](int32_t which) {
        attractcalls.push_back("names " + std::to_string(which));
        EXPECT_EQ(SHELL_font_begoth16, nullptr);
    };
    shellhooks.MATCHLOOP_play = [] { attractcalls.push_back("match"); };
    SHELL_playmatch();
    EXPECT_EQ(attractcalls, (std::vector<std::string>{"loading 0", "names 0", "names 1", "match"}));
    EXPECT_NE(SHELL_font_begoth16, nullptr);
    EXPECT_NE(SHELL_cursorshape, nullptr);
    // A quit confirmed in the match: the front end stays freed.
    shellhooks.MATCHLOOP_play = [] { SHELL_quitrequest = 1; };
    SHELL_playmatch();
    EXPECT_EQ(SHELL_font_begoth16, nullptr);
    EXPECT_EQ(SHELL_mousefile, nullptr);
    SHELL_freefrontend(); // the shutdown frees nothing twice
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// ---- The local clock ----

TEST(ShellClock, ASettingFixesTheClockThatTheShellAndTheIntroRead)
{
    struct CASE {
        const char* setting;
        int year, month, day, weekday, hour, minute, second;
    };
    const CASE cases[] = {
        {"1997-07-14 17:00", 1997, 7, 14, 1, 17, 0, 0},
        {"2026-12-13 23:59:58", 2026, 12, 13, 0, 23, 59, 58},
        {"2000-02-29 00:00:01", 2000, 2, 29, 2, 0, 0, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.setting);
        setenv("KOVA_CLOCK", c.setting, 1);
        DOSDATE d;
        DOSTIME t;
        dos_getdate(&d);
        dos_gettime(&t);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.weekday, c.weekday);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.hundredths, 0);
        // The season's month stand-in reads the same clock (0-11).
        EXPECT_EQ(SHELL_standinhooks.SEASON_currentmonth(), c.month - 1);
    }
    // A malformed setting leaves the host clock.
    setenv("KOVA_CLOCK", "1997-13-01 10:00", 1);
    DOSDATE d;
    dos_getdate(&d);
    EXPECT_GE(d.year, 2020);
    unsetenv("KOVA_CLOCK");
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// ---- End to end: the program in the window, scripted in real time ----

std::vector<uint8_t> shellslurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The legal screen (shown for about two seconds from a quarter of a second
// after the start, later on a loaded machine), the skips of the logo movies,
// then the opening screen once its Play button shows (Escape every two
// seconds until then: a movie that started late is skipped as well).
// Buttons are clicked once their screen lists them, and again every two
// seconds until the next screen's own button shows: the screens read the
// mouse's button once a frame, and a loaded machine's frame can be longer
// than a click or come only after the screen has faded in.
const char* shellstartscript = "1200 capture DIR/legal.png\n"
                               "4500 key esc\n+1200 key esc\n+1200 key esc\n+1200 key esc\n"
                               "+0 await 30 esc\n+900 capture DIR/opening.png\n";

class ShellEndToEnd : public ShellProgram {
protected:
    fs::path shots;
    void SetUp() override
    {
        // About a minute and a half in real time: an acceptance step of its
        // own (KOVA_SHELLE2E=1), run under xvfb-run.
        if (!std::getenv("KOVA_SHELLE2E"))
            GTEST_SKIP() << "the program's end-to-end run needs KOVA_SHELLE2E=1";
        ShellProgram::SetUp();
        if (IsSkipped())
            return;
        fs::create_directories(root / "fedata");
        // Installed with a Sound Blaster 16.
        std::ofstream(root / "INSTALL.DAT", std::ios::binary).write("\0\5\0\1\4", 5);
        shots = root / "shots";
        if (const char* keep = std::getenv("KOVA_SHELLSHOTS"))
            shots = keep;
        fs::create_directories(shots);
    }
    RUN play(const std::string& script, const std::string& wav)
    {
        std::string text = script;
        for (size_t at; (at = text.find("DIR")) != std::string::npos;)
            text.replace(at, 3, shots.string());
        std::ofstream(root / "script.txt") << text;
        // The window when a display is there (xvfb-run), else headless.
        std::string video = std::getenv("DISPLAY") ? "KOVA_VIDEO=window" : "KOVA_VIDEO=headless";
        return run(video + " KOVA_SOUNDCARD=sb16 KOVA_AUDIO=wav:'" + wav + "' KOVA_INPUT='" +
                       (root / "script.txt").string() + "' KOVA_MOUSE=on KOVA_CLOCK='1997-07-14 17:00'",
                   {}, 120);
    }
    void expectpng(const char* name)
    {
        fs::path p = shots / name;
        ASSERT_TRUE(fs::exists(p)) << name;
        std::string check = "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                            "im.load(); sys.exit(0 if im.size == (640, 480) else 1)\" '" +
            p.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << name;
    }
    std::vector<int32_t> options()
    {
        std::vector<uint8_t> bytes = shellslurp(root / "fedata" / "options.dat");
        std::vector<int32_t> v;
        for (size_t i = 0; i + 4 <= bytes.size() && i < 128; i += 4)
            v.push_back(int32_t(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24));
        return v;
    }
};

TEST_F(ShellEndToEnd, OptionsSurviveARestartAndIdlingPlaysADemoMatch)
{
    // First run: Play, the options (Deutsch, music volume 50 by dragging the
    // knob), OK, and quit through F11.
    std::string first = std::string(shellstartscript) +
        "+200 point 30\n+0 await 13 click\n"
        "+1500 capture DIR/menu.png\n"
        "+200 point 1\n+0 await 0 click\n"
        "+1500 capture DIR/options.png\n"
        "+200 point 6\n+100 key enter\n"
        "+800 capture DIR/options_de.png\n"
        "+200 point 1\n+100 mouse 66 -5\n+100 button 0 down\n+600 mouse 102 0\n+600 button 0 up\n"
        "+800 capture DIR/options_volume.png\n"
        "+200 point 11\n+0 await 13 click\n"
        "+1500 capture DIR/menu_de.png\n"
        "+200 key f11\n+0 await 2\n+800 capture DIR/quit.png\n+200 key right\n+200 key enter\n";
    fs::path wav = root / "first.wav";
    RUN r = play(first, wav.string());
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* shot : {"legal.png", "opening.png", "menu.png", "options.png", "options_de.png",
                             "options_volume.png", "menu_de.png", "quit.png"})
        expectpng(shot);
    EXPECT_NE(shellslurp(shots / "menu.png"), shellslurp(shots / "menu_de.png")); // German labels
    std::vector<int32_t> saved = options();
    ASSERT_EQ(saved.size(), 32u);
    EXPECT_EQ(saved[3], 1); // Deutsch
    EXPECT_EQ(saved[18], 50); // music volume
    // sox measures what the card played: the menu music, not silence.
    std::string stats = (root / "stats.txt").string();
    std::string command = "sox '" + wav.string() + "' -n stats 2>'" + stats + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto bytes = shellslurp(stats);
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("RMS lev dB");
    ASSERT_NE(at, std::string::npos) << text;
    double rms = std::atof(text.c_str() + text.find_first_of("-0123456789", at + 10));
    EXPECT_GT(rms, -45.0) << text;

    // Second run: the options stay; left idle at the opening screen, a demo
    // match starts; Escape ends it, Play leads to the German menu, quit.
    std::vector<uint8_t> before = shellslurp(root / "fedata" / "options.dat");
    std::string second = std::string(shellstartscript) +
        "+0 await -100\n+3000 capture DIR/demo.png\n"
        "+1000 key esc\n"
        "+0 await 30\n+3000 capture DIR/after_demo.png\n"
        "+500 point 30\n+0 await 13 click\n"
        "+1500 capture DIR/menu_again.png\n"
        "+200 key f11\n+0 await 2\n+800 key right\n+200 key enter\n";
    r = play(second, (root / "second.wav").string());
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* shot : {"demo.png", "after_demo.png", "menu_again.png"})
        expectpng(shot);
    EXPECT_EQ(shellslurp(root / "fedata" / "options.dat"), before);
    EXPECT_NE(shellslurp(shots / "demo.png"), shellslurp(shots / "after_demo.png"));
    EXPECT_NE(shellslurp(shots / "menu.png"), shellslurp(shots / "menu_again.png"));
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// The program's hooks give the front end's network chat the in-match chat:
// a message the session logs is a line the front end draws, and the chat
// switches the keyboard the front end's way.
TEST(ShellHooks, TheFrontEndsChatIsTheSessionsChat)
{
    EXPECT_STREQ(fehooks.PAUSE_chatline(9), ""); // the stand-in is an empty chat
    SHELL_installhooks();
    chathooks.width = [](const char* text) { return int32_t(8 * std::strlen(text)); };
    fehooks.PAUSE_resetchat(450);
    PAUSE_addchatmessage("Kick-off in five");
    EXPECT_STREQ(fehooks.PAUSE_chatline(9), "Kick-off in five");
    EXPECT_EQ(fehooks.PAUSE_chatinputline(), 0);
    EXPECT_EQ(chathooks.FE_removekeyboard, &FE_removekeyboard);
    EXPECT_EQ(chathooks.FE_installkeyboard, &FE_installkeyboard);
    fehooks.PAUSE_resetchat(450);
    FE_resethooks();
    PAUSE_resetchathooks();
}

} // namespace
} // namespace kova
