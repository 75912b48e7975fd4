// The programs' hook tables: each program reports (KOVA_HOOKREPORT) which
// slots of which tables still hold their defaults after its start-up and
// again inside a match; every such slot must be listed below with the
// reason the program leaves it so, and every listed slot must still be at
// its default (a slot bound since leaves the list). A new hook table joins
// the list of tables in the change that adds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kova {
namespace {

namespace fs = std::filesystem;

// The programs and the moments they report.
enum : int { KOVADOS = 1, INSTALL = 2, MATCHHOST = 4, ALL = 7, GAME = KOVADOS | MATCHHOST };
enum : int { STARTUP = 1, MATCH = 2, BOTH = 3 };

// Every hook table, and the programs that link it.
const struct {
    const char* name;
    int programs;
} hooktables[] = {
    {"AUDIOHOOKS", GAME},     {"BESTHOOKS", GAME},      {"BOOKINGHOOKS", KOVADOS}, {"CHATHOOKS", GAME},
    {"CUSTOMHOOKS", GAME},    {"DIRECTORHOOKS", GAME},  {"FEHOOKS", GAME},         {"LEAGUEHOOKS", KOVADOS},
    {"LINKHOOKS", GAME},      {"MATCHHOOKS", GAME},     {"MATCHLOOPCALLS", GAME},  {"MATCHSETUPHOOKS", GAME},
    {"MENUHOOKS", GAME},      {"MODELDRAWHOOKS", GAME}, {"MOUSEHOOKS", ALL},       {"OPTIONSHOOKS", GAME},
    {"OPTSCREENHOOKS", GAME}, {"PADHOOKS", GAME},       {"PAUSEHOOKS", GAME},      {"PREMATCHHOOKS", GAME},
    {"SEASONHOOKS", KOVADOS}, {"SERVICEHOOKS", ALL},    {"SHELLHOOKS", GAME},      {"VIEWHOOKS", GAME},
};

// The slots a program leaves at their defaults, and why ("*": every slot of
// the table).
struct LEFT {
    int programs;
    int phases;
    const char* table;
    const char* slots;
    const char* reason;
};

const char* const FRONTEND = "the front end binds it at start-up; the match host runs no front end";

const LEFT leftatdefault[] = {
    // Defaults that are the routines themselves (tests put listeners in).
    {GAME, BOTH, "AUDIOHOOKS",
     "AUDIO_initpatches AUDIO_freepatches AUDIO_initplaylist AUDIO_freeplaylist AUDIO_shuffleplaylist "
     "AUDIO_startmusic AUDIO_musicopen AUDIO_setmusicvolume CROWD_initchants CROWD_freechants CROWD_free CROWD_load "
     "CROWD_setchantvolume CROWD_setvolume CROWD_updatechants CROWD_rotatechants CROWD_setlevel SPEECH_open "
     "SPEECH_close SPEECH_setvolume SPEECH_trimbanks SPEECH_updatecache SPEECH_initcache SPEECH_freecache",
     "the defaults are the audio layer's own routines"},
    {GAME, BOTH, "AUDIOHOOKS", "MATCHSTATE_excitement MATCHSTATE_playstate",
     "the defaults read the engine's own crowd level and play phase"},
    {GAME, BOTH, "BESTHOOKS", "testkey", "the default is the library's key test"},
    {GAME, BOTH, "CHATHOOKS", "testkey width LINK_receiveblock LINK_sendblock LINK_getownid LINK_getactivemask",
     "the defaults are the library's key test and text width and the link's own calls"},
    {KOVADOS, BOTH, "CUSTOMHOOKS", "rand15", "the default is the game's one generator"},
    {GAME, BOTH, "MENUHOOKS", "AUDIO_playsfx INPUT_takemenuevent INPUT_testmenukey",
     "the session binds the routines that are already the defaults"},
    {GAME, BOTH, "PAUSEHOOKS", "INPUT_testmenukey", "the session binds the routine that is already the default"},
    {GAME, BOTH, "MATCHLOOPCALLS",
     "LINK_isbacklogged CONTROLS_read CONTROLS_initmachine CONTROLS_assign CONTROLS_recentremouse INPUT_poll "
     "INPUT_testmenukey INPUT_anyinput INPUT_setmenukeys INPUT_padbuttons INPUT_claimslot PAUSE_usealtkeys "
     "PAUSE_openpractice PAUSE_opencontrollers PAUSE_tick PAUSE_isopen PAUSE_isstartmenu PAUSE_checkowner "
     "PAUSE_openmain PAUSE_hotkey PAUSE_openend PAUSE_reset PAUSE_freeslot PAUSE_remapart PAUSE_shutdown "
     "PAUSE_draw HUD_init HUD_free HUD_reset HUD_hide HUD_restore HUD_update MENU_printcentre",
     "the defaults are the session modules' own routines"},
    {KOVADOS, BOTH, "MATCHLOOPCALLS", "addtimer deltimer now",
     "the library's timer and ticks (the match host's virtual clock replaces them)"},
    {KOVADOS, BOTH, "MATCHLOOPCALLS", "stepdone", "nothing after a step (the match host's digest log)"},
    {KOVADOS, BOTH, "MATCHLOOPCALLS", "PAUSE_init",
     "the in-match menu's own set-up (the match host's keyboard= binds the keyboard after it)"},
    {GAME, BOTH, "MODELDRAWHOOKS", "REPLAY_unpackframe padplayer replayplaying option systemtask MODEL_drawslots",
     "the defaults are the replay's, the engine's pad slots', the options' and the library's own routines"},
    {KOVADOS, BOTH, "PREMATCHHOOKS", "INTRO_clock", "the default is the platform's clock"},
    {KOVADOS, BOTH, "SEASONHOOKS", "COMPSETUP_run OVERLAY_ask OVERLAY_savedgamepicker",
     "the defaults are the front end's set-up screen and overlays"},
    {KOVADOS, BOTH, "SEASONHOOKS", "SEASON_hub", "a competition sets its hub while it runs; none runs here"},
    {KOVADOS, BOTH, "SHELLHOOKS",
     "MAINMENU_run OPTIONS_screen NET_mainscreen MODEM_connectmenu TEAMSEL_friendly CUSTOM_builder "
     "TEAMSEL_runpractice TRADESCREEN_run SHELL_playmatch SHELL_openingscreen SHELL_attractloop "
     "PREMATCH_loadingscreen INTRO_loadnamebank MATCHLOOP_play MOVIE_playqueued SHELL_run",
     "the defaults are the front end's own screens"},
    {KOVADOS, BOTH, "SHELLHOOKS", "trace", "the start-up trace of the shell's tests; off"},
    {GAME, BOTH, "VIEWHOOKS",
     "STADIUM_drawbackground LINES_transform TURF_draw LINES_draw STADIUM_draw STADIUM_drawnets PAL_fadeout PAL_fadein",
     "the defaults are the view's own routines"},
    {KOVADOS, BOTH, "VIEWHOOKS", "flip", "the default is the view's own page flip (the match host captures there)"},
    // Slots nothing in this system calls.
    {GAME, BOTH, "FEHOOKS", "FE_linklost", "a listener for tests: the screens act on the waits' results"},
    {GAME, BOTH, "MATCHHOOKS", "bouncehigh bouncemiddle bouncelow spare defaultbench",
     "data words, not calls: the bounce effects, the spare word and the bench-points flag keep their values"},
    {GAME, BOTH, "PADHOOKS", "axes", "no pad slot is analogue, so the engine never asks for axes"},
    {ALL, BOTH, "MOUSEHOOKS", "mouseclick setdialmouse resetdialmouse externunpacklen externunpack",
     "nothing in this system sets or calls them"},
    // Bound when a match starts.
    {GAME, STARTUP, "MATCHHOOKS",
     "event eventrunning effect effectvolume crowd book barred sparequestion substitutedoff mayenter pickbench "
     "cameraheading saycue saysituation speak sayscore saynumber sayname say3",
     "the session binds the engine's host hooks when a match starts"},
    {GAME, STARTUP, "PADHOOKS", "buttons claim", "the session binds the pad callbacks when a match starts"},
    // The installer uses the services without the game's layers above them.
    {INSTALL, STARTUP, "SERVICEHOOKS", "AUDIO_servicestream", "no music stream: the default runs the system tasks"},
    {INSTALL, STARTUP, "SERVICEHOOKS", "SNDdetectcard",
     "the installer detects the card itself and reads no install options through the services"},
    {INSTALL, STARTUP, "SERVICEHOOKS", "PAL_nearest", "no match palette: the screen's own nearest colour"},
    {INSTALL, STARTUP, "SERVICEHOOKS", "FE_movesprites FE_drawsprites FE_flushkeys FE_showwindow FEART_background",
     "the installer has no front-end screens or display items"},
    // The match host: the game's layers up to the session, without the
    // front end and the competitions above them.
    {MATCHHOST, BOTH, "AUDIOHOOKS", "SHELL_setgraphicsmode", FRONTEND},
    {MATCHHOST, BOTH, "BESTHOOKS", "FE_removekeyboard FE_installkeyboard FE_flushkeys", FRONTEND},
    {MATCHHOST, BOTH, "CHATHOOKS", "FE_removekeyboard FE_installkeyboard", FRONTEND},
    {MATCHHOST, BOTH, "LINKHOOKS", "OVERLAY_popup OVERLAY_animate OVERLAY_closeifopen", FRONTEND},
    {MATCHHOST, BOTH, "MATCHSETUPHOOKS", "INTRO_pickweather OVERLAY_applymodes", FRONTEND},
    {MATCHHOST, BOTH, "OPTIONSHOOKS", "FE_lastinputkind FE_lastinputdirection", FRONTEND},
    {MATCHHOST, BOTH, "PAUSEHOOKS", "INTRO_timeofday SHELL_quitrequest", FRONTEND},
    {MATCHHOST, BOTH, "SERVICEHOOKS", "FE_movesprites FE_drawsprites FE_flushkeys FE_showwindow FEART_background",
     FRONTEND},
    {MATCHHOST, BOTH, "CUSTOMHOOKS", "*", "the front end's table: the match host runs no front end"},
    {MATCHHOST, BOTH, "FEHOOKS", "*", "the front end's table: the match host runs no front end"},
    {MATCHHOST, BOTH, "OPTSCREENHOOKS", "*", "the front end's table: the match host runs no front end"},
    {MATCHHOST, BOTH, "PREMATCHHOOKS", "*", "the front end's table: the match host runs no front end"},
    {MATCHHOST, BOTH, "SHELLHOOKS", "*", "the front end's table: the match host runs no front end"},
};

// A report: per phase, the tables and the slots at their defaults.
struct REPORT {
    std::map<std::string, std::set<std::string>> tables, defaults;
};

REPORT readreport(const fs::path& path)
{
    REPORT r;
    std::ifstream in(path);
    std::string line, phase;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "phase")
            phase = name;
        else if (kind == "table")
            r.tables[phase].insert(name);
        else if (kind == "default")
            r.defaults[phase].insert(name);
    }
    return r;
}

std::vector<std::string> split(const char* text)
{
    std::vector<std::string> out;
    std::istringstream words(text);
    for (std::string w; words >> w;)
        out.push_back(w);
    return out;
}

// Holds one program's report to the lists: its tables are the known ones it
// links, each slot at its default is listed for it, each slot listed for it
// is at its default.
void checkreport(const REPORT& r, int program, int phases)
{
    for (int phase : {STARTUP, MATCH}) {
        if (!(phases & phase))
            continue;
        const std::string name = phase == STARTUP ? "startup" : "match";
        SCOPED_TRACE("phase " + name);
        ASSERT_TRUE(r.tables.count(name)) << "no report of this phase";
        std::set<std::string> expected;
        for (const auto& t : hooktables)
            if (t.programs & program)
                expected.insert(t.name);
        for (const std::string& t : r.tables.at(name))
            EXPECT_TRUE(expected.count(t)) << t << ": a hook table this test does not know; add it to the lists";
        for (const std::string& t : expected)
            EXPECT_TRUE(r.tables.at(name).count(t)) << t << ": not in the program's report";
        const std::set<std::string> none;
        const std::set<std::string>& atdefault = r.defaults.count(name) ? r.defaults.at(name) : none;
        std::set<std::string> explained;
        for (const LEFT& l : leftatdefault) {
            if (!(l.programs & program) || !(l.phases & phase))
                continue;
            const std::string prefix = std::string(l.table) + ".";
            if (std::string(l.slots) == "*") {
                bool any = false;
                for (const std::string& s : atdefault)
                    if (s.rfind(prefix, 0) == 0)
                        explained.insert(s), any = true;
                EXPECT_TRUE(any) << l.table << ".*: listed as left at its defaults, but every slot is bound";
                continue;
            }
            for (const std::string& slot : split(l.slots)) {
                const std::string full = prefix + slot;
                EXPECT_TRUE(atdefault.count(full)) << full << ": listed as left at its default, but bound";
                explained.insert(full);
            }
        }
        for (const std::string& s : atdefault)
            EXPECT_TRUE(explained.count(s)) << s << ": at its default with no reason listed";
    }
}

class HookReport : public ::testing::Test {
protected:
    fs::path root, build;
    const char* disc = nullptr;
    void SetUp() override
    {
        disc = std::getenv("KOVA_DISC");
        if (!disc || !fs::exists(fs::path(disc) / "fedata"))
            GTEST_SKIP() << "needs the synthetic disc";
        build = fs::path(disc).parent_path();
        root = fs::temp_directory_path() /
            ("kova_hooks_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "c" / "fedata");
        // The installer's options: English, no sound, the disc in D:.
        std::ofstream(root / "c" / "INSTALL.DAT", std::ios::binary).write("\0\0\0\1\4", 5);
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }
    // Runs a program in the temporary directory, headless and silent, with
    // the mouse present; the report it wrote.
    REPORT run(const fs::path& program, const std::string& env, const std::string& script, const std::string& args,
               int seconds)
    {
        if (!fs::exists(program)) {
            ADD_FAILURE() << "needs the built program " << program;
            return {};
        }
        std::ofstream(root / "script.txt") << script;
        const fs::path report = root / "report.txt";
        std::string command = "cd '" + (root / "c").string() + "' && env KOVA_HOOKREPORT='" + report.string() +
            "' KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_DISC='" + disc + "' KOVA_INPUT='" +
            (root / "script.txt").string() + "' " + env + " timeout " + std::to_string(seconds) + " '" +
            program.string() + "' " + args + " > '" + (root / "output.txt").string() + "' 2>&1";
        std::system(command.c_str());
        EXPECT_TRUE(fs::exists(report)) << "no report written";
        return readreport(report);
    }
};

TEST_F(HookReport, MatchHostLeavesOnlyTheListedSlotsAtTheirDefaults)
{
    // A short match on the host's own clock, a keyboard on side 0.
    REPORT r = run(build / "hosts" / "matchhost", "", "", "fps=60 keyboard=1 steps=120", 60);
    checkreport(r, MATCHHOST, BOTH);
}

TEST_F(HookReport, InstallerLeavesOnlyTheListedSlotsAtTheirDefaults)
{
    // Esc leaves at the language screen.
    REPORT r = run(build / "install", "KOVA_DRIVE_C='" + (root / "c").string() + "' KOVA_CDROM='" + disc + "'",
                   "600 key esc down\n+100 key esc up\n+300 key esc down\n+100 key esc up\n", "", 30);
    checkreport(r, INSTALL, STARTUP);
}

TEST_F(HookReport, GameLeavesOnlyTheListedSlotsAtTheirDefaults)
{
    // Left idle at the opening screen the game plays a demo match; Escape
    // ends it, Play leads to the menu, F11 quits (about 50 seconds in real
    // time: an acceptance step of its own, KOVA_HOOKSE2E=1).
    if (!std::getenv("KOVA_HOOKSE2E"))
        GTEST_SKIP() << "the game's run needs KOVA_HOOKSE2E=1";
    const std::string script = "4500 key esc\n+1200 key esc\n+1200 key esc\n+1200 key esc\n"
                               "45000 key esc\n"
                               "49500 point 30\n+100 button 0 down\n+60 button 0 up\n"
                               "+1500 key f11\n+800 key right\n+200 key enter\n";
    REPORT r = run(build / "kovados", "KOVA_SOUNDCARD=none KOVA_DRIVE_C='" + (root / "c").string() + "'", script, "",
                   120);
    checkreport(r, KOVADOS, BOTH);
}

} // namespace
} // namespace kova
