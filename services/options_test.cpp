// The settings record on a scratch game directory (C:) beside the build's
// synthetic disc (D:): stepping rows, the hooks, the music guard, resets,
// hostile files, and a restart as a new user makes one (two processes).
#include "services/options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/testfiles.h"
#include "services/svctest.h"

namespace kova {
namespace {

// The time in hundredths of a second, set by hand so that the music guard can be tested without
// waiting.
int32_t fakenow = 0;
int32_t fakeclock() { return fakenow; }

// The hooks are plain function pointers and cannot capture, so what they record and return lives
// at namespace scope.
std::vector<int32_t> fourbuttoncalls;
int32_t relayouts = 0;
int32_t lastkind = -1, lastdirection = -1;

// Appends the eight-byte trailer: four letters, then the CRC of the data before them in
// little-endian order. A record of 128 bytes becomes a file of 136.
std::vector<uint8_t> fcrcfile(std::vector<uint8_t> data)
{
    uint32_t crc = crc16(data.data(), int32_t(data.size()));
    data.insert(data.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
    putle32(data.data() + data.size() - 4, crc);
    return data;
}

// The game's start-up as far as the settings: a game directory holding
// "INSTALL.DAT" (disc in D:), the paths, the language block, the settings.
class Options : public ::testing::Test {
protected:
    std::unique_ptr<SCRATCHDRIVE> game;

    void SetUp() override
    {
        svctestinit();
        // Skipping in SetUp keeps the test body from running, so the bodies can rely on the disc
        // being there.
        if (svcdiscdir().empty())
            GTEST_SKIP() << "KOVA_DISC not set";
        game = std::make_unique<SCRATCHDRIVE>();
        // Drive 3 is D:, the disc; the scratch directory serves as C:.
        dos_mapdrive(3, svcdiscdir().c_str());
        fakenow = 1000;
        OPTIONS_clear(fakeclock);
        fourbuttoncalls.clear();
        relayouts = 0;
    }
    void TearDown() override { game.reset(); }

    void startup(int language = 0, int pad = 0)
    {
        // Byte 0 comes back from PATHS_installbyte as the language and byte 2 as the four-button
        // default. Tests call OPTIONS_load only after this, as it reads through the paths and ends
        // by selecting a language.
        game->put("INSTALL.DAT", std::vector<uint8_t>{uint8_t(language), 0, uint8_t(pad), 15, 4});
        std::filesystem::create_directories(game->root / "fedata");
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        LANG_init(-1);
    }
    // The 128 bytes without a trailer; fcrcfile adds one where a case needs it.
    std::vector<uint8_t> record(const OPTIONS& o)
    {
        std::vector<uint8_t> bytes(OPTIONS_FILESIZE);
        OPTIONS_pack(o, bytes.data());
        return bytes;
    }
};

TEST_F(Options, StepsRowsAndShowsTheirValues)
{
    startup();
    OPTIONS_load();
    // Option 6 has four values and wraps from 0 to 3 and back, while volumes stop at 0 and 99. A
    // request of -7 counts as next on a volume, but -3 is ignored on a list. Row 21 has no count:
    // it takes 123456 as it is, and stepping leaves it alone.
    struct STEP {
        int32_t option, start, request, after;
    } steps[] = {
        {6, 0, OPTIONS_PREVIOUS, 3},
        {6, 3, OPTIONS_NEXT, 0},
        {9, 1, OPTIONS_NEXT, 2},
        {17, 97, OPTIONS_NEXT, 99},
        {17, 3, OPTIONS_PREVIOUS, 0},
        {18, 50, -7, 55},
        {18, 50, 7, 7},
        {18, 50, 100, 50},
        {12, 2, 5, 2},
        {12, 2, 4, 4},
        {3, 0, -3, 0},
        {21, 5, 123456, 123456},
        {21, 5, OPTIONS_PREVIOUS, 5},
        {21, 5, OPTIONS_NEXT, 5},
        {25, 0, 99, 99},
    };
    for (const STEP& s : steps) {
        // The start value is stored raw, so placing it triggers no hook and no music guard.
        OPTIONS_setraw(s.option, s.start);
        OPTIONS_set(s.option, s.request);
        EXPECT_EQ(OPTIONS_get(s.option), s.after)
            << "option " << s.option << " from " << s.start << " by " << s.request;
    }
    OPTIONS_setraw(17, 99);
    EXPECT_STREQ(OPTIONS_valuetext(17), "100%");
    OPTIONS_setraw(17, 22);
    EXPECT_STREQ(OPTIONS_set(17, 22), "22%");
    OPTIONS_setraw(3, 2);
    // The text is in a single-byte character set. The literal is split because the "a" after the
    // escape would otherwise be read as another hex digit.
    EXPECT_STREQ(OPTIONS_valuetext(3),
                 "Fran\xE7"
                 "ais");
    // These checks compare addresses: the row has to return the language block's own string, not a
    // copy.
    EXPECT_EQ(OPTIONS_rowname(3), LANG_text(545));
    EXPECT_EQ(OPTIONS_choicetext(14, 6), LANG_text(10));
    // Row 14 has seven choices, so 6 is the last and 7 is one past the end.
    EXPECT_EQ(OPTIONS_choicetext(14, 7), nullptr);
    EXPECT_EQ(OPTIONS_choicetext(14, -1), nullptr);
    EXPECT_EQ(OPTIONS_choicecount(17), 100);
    EXPECT_EQ(OPTIONS_choicecount(24), 0);
    EXPECT_EQ(OPTIONS_valuetext(21), nullptr);
    // A value outside the row's list has no text, never one read past it.
    OPTIONS_setraw(6, 9);
    EXPECT_EQ(OPTIONS_valuetext(6), nullptr);
    // 27 is the first number past the table; setting it gives null and reading an invalid number
    // gives 0.
    EXPECT_EQ(OPTIONS_set(27, 1), nullptr);
    EXPECT_EQ(OPTIONS_get(-1), 0);
}

TEST_F(Options, CallsTheLayersAboveThroughItsHooks)
{
    startup();
    OPTIONS_load();
    EXPECT_EQ(OPTIONS_leavecode(), -2); // defaults: no input seen
    optionshooks.CONTROLS_setfourbutton = [](int32_t flag) {
        fourbuttoncalls.push_back(flag);
        return flag;
    };
    optionshooks.HUD_relayout = [] { relayouts++; };
    optionshooks.FE_lastinputkind = [] { return lastkind; };
    optionshooks.FE_lastinputdirection = [] { return lastdirection; };
    OPTIONS_set(22, 1);
    OPTIONS_set(22, OPTIONS_NEXT);
    OPTIONS_set(22, 5); // ignored, but the controls hear the value again
    // The option starts at 0. Setting 1 reports 1, stepping wraps to 0, and the refused 5 reports
    // that 0 once more.
    EXPECT_EQ(fourbuttoncalls, (std::vector<int32_t>{1, 0, 0}));
    OPTIONS_set(6, OPTIONS_NEXT);
    EXPECT_EQ(relayouts, 1);
    OPTIONS_defaults();
    EXPECT_EQ(relayouts, 2); // the defaults set option 6 as well
    struct {
        // Only kind 0 together with direction 1 leaves with -1; each other row changes one of the
        // two.
        int32_t kind, direction, code;
    } leave[] = {{0, 1, -1}, {0, 0, -2}, {1, 1, -2}, {-1, 1, -2}};
    for (auto l : leave) {
        lastkind = l.kind;
        lastdirection = l.direction;
        EXPECT_EQ(OPTIONS_leavecode(), l.code) << l.kind << "," << l.direction;
    }
}

TEST_F(Options, MusicTogglesOnceASecond)
{
    startup();
    // Loading the defaults already set the music option at time 1000. Without this clear, the
    // request at time 0 would seem to come before that change and be refused.
    OPTIONS_clear(fakeclock); // as at start-up: no change accepted yet
    // The clear also zeroed the option, so it is switched on again for the toggle to turn off.
    OPTIONS_setraw(0, 1);
    fakenow = 0;
    OPTIONS_set(0, OPTIONS_NEXT);
    EXPECT_EQ(OPTIONS_get(0), 0);
    fakenow = 99;
    OPTIONS_set(0, OPTIONS_NEXT); // a double press
    EXPECT_EQ(OPTIONS_get(0), 0);
    // A full second after the accepted change at 0. The press at 99 was refused and did not
    // restart the wait.
    fakenow = 100;
    OPTIONS_set(0, OPTIONS_NEXT);
    EXPECT_EQ(OPTIONS_get(0), 1);
    // The other rows have no guard.
    OPTIONS_setraw(1, 1);
    // Two steps at the same moment both count: 1 goes to 0 and back to 1.
    OPTIONS_set(1, OPTIONS_NEXT);
    OPTIONS_set(1, OPTIONS_NEXT);
    EXPECT_EQ(OPTIONS_get(1), 1);
}

TEST_F(Options, ResetFollowsTheInstallation)
{
    startup(2, 1);
    OPTIONS_load(); // no file: the defaults
    // Three entries follow the installation: commentary is 0 because the language is not 0, the
    // language is 2, and option 22 is the pad byte's 1. The other values come from the table of
    // defaults, or are 0 where it has no entry.
    const int32_t want[27] = {1, 1, 0, 2, 0, 0, 1, 0, 1, 1, 2, 1, 4, 0, 1, 0, 1, 22, 51, 83, 0, 0, 1, 3, 0, 0, 0};
    for (int n = 0; n < 27; n++)
        EXPECT_EQ(OPTIONS_get(n), want[n]) << "option " << n;
    EXPECT_EQ(LANG_current(), 2);
    EXPECT_STREQ(OPTIONS_playername(), "");
    EXPECT_FALSE(game->exists("fedata/options.dat")); // loading writes nothing
}

TEST_F(Options, HostileFilesGiveDefaultsOrTheirSoundValues)
{
    // Installed with language 1, so a fallback to the default differs from both 0 and the saved 5.
    startup(1);
    OPTIONS saved{};
    // Each row with a count gets its highest value and the free rows get 1000 + n, so kept values
    // are easy to tell from defaults: 99 against 22 for option 17.
    for (int n = 0; n < 27; n++)
        saved.value[n] = OPTIONS_row(n).count > 0 ? OPTIONS_row(n).count - 1 : 1000 + n;
    std::memcpy(saved.playername, "ABCDEFGHIJKLMNOPQRST", 20); // all 20 bytes used
    std::vector<uint8_t> good = fcrcfile(record(saved));
    std::vector<uint8_t> badcrc = good;
    // One flipped bit inside the data no longer matches the stored CRC.
    badcrc[5] ^= 1;
    std::vector<uint8_t> highcrc = good;
    // A 16-bit CRC leaves the upper two bytes of its field zero, so a set bit there has to be
    // refused as well.
    highcrc[good.size() - 1] = 1; // the upper 16 bits of the stored CRC
    std::vector<uint8_t> longer = record(saved);
    // The trailer covers all 4,000 bytes, but only the first 128 are settings.
    longer.resize(4000, 0x55);
    longer = fcrcfile(longer);
    OPTIONS wild = saved;
    // These four values lie outside their rows: 6 languages, 4 score displays, 100 volume steps
    // and 2 four-button states.
    wild.value[3] = 77;
    wild.value[6] = -3;
    wild.value[18] = 500;
    wild.value[22] = 2;
    // At 131 bytes the record is whole and only part of the trailer is left, so it is read like a
    // file without one. At 100 bytes the record itself is cut and nothing of it is used.
    struct CASE {
        const char* what;
        std::vector<uint8_t> bytes;
        bool kept;
    } cases[] = {
        {"whole, with its trailer", good, true},
        {"no trailer", record(saved), true},
        {"longer, with its trailer", longer, true},
        {"trailer cut off", std::vector<uint8_t>(good.begin(), good.begin() + 131), true},
        {"torn", std::vector<uint8_t>(good.begin(), good.begin() + 100), false},
        {"empty", {}, false},
        {"damaged", badcrc, false},
        {"trailer above 16 bits", highcrc, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        game->put("fedata/options.dat", c.bytes);
        // Clears the record so that values from the case before cannot make this one pass.
        OPTIONS_clear(fakeclock);
        ASSERT_NO_THROW(OPTIONS_load());
        EXPECT_EQ(OPTIONS_get(17), c.kept ? 99 : 22);
        EXPECT_EQ(OPTIONS_get(21), c.kept ? 1021 : 0);
        EXPECT_EQ(OPTIONS_get(3), c.kept ? 5 : 1);
        EXPECT_EQ(LANG_current(), OPTIONS_get(3));
        EXPECT_STREQ(OPTIONS_playername(), c.kept ? "ABCDEFGHIJKLMNOPQRST" : "");
        EXPECT_EQ(c.bytes, game->get("fedata/options.dat")); // left for the next save to replace
    }
    // Values no row has are the defaults; the rest of the user's settings stay.
    game->put("fedata/options.dat", fcrcfile(record(wild)));
    ASSERT_NO_THROW(OPTIONS_load());
    // The bad language falls back to the installed 1, not to 0.
    EXPECT_EQ(OPTIONS_get(3), 1);
    EXPECT_EQ(LANG_current(), 1);
    EXPECT_EQ(OPTIONS_get(6), 1);
    EXPECT_EQ(OPTIONS_get(18), 51);
    EXPECT_EQ(OPTIONS_get(22), 0);
    EXPECT_EQ(OPTIONS_get(17), 99);
    // Row 25 accepts any value, so 1025 is kept.
    EXPECT_EQ(OPTIONS_get(25), 1025);
    EXPECT_NE(OPTIONS_valuetext(6), nullptr);
}

TEST_F(Options, SavesWholeWithItsTrailer)
{
    startup();
    OPTIONS_load();
    OPTIONS_set(18, 33);
    // Saving the name writes the whole record, so the volume of 33 set above goes to disk with it.
    OPTIONS_setplayername("Manager with a long name"); // saves; strncpy keeps 20 bytes
    EXPECT_STREQ(OPTIONS_playername(), "Manager with a long ");
    std::vector<uint8_t> file = game->get("fedata/options.dat");
    EXPECT_EQ(file, fcrcfile(record(optionsrecord)));
    // Each value takes four bytes, so option 18 starts at byte 72.
    EXPECT_EQ(getle32(file.data() + 18 * 4), 33u);
    // Nothing else is left in the directory (no temporary name).
    int entries = 0;
    // INSTALL.DAT lies one directory higher, so the settings file has to be the only entry here.
    for (auto& e : std::filesystem::directory_iterator(game->root / "fedata")) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1);
    // A failed save leaves the old file as it was.
    std::filesystem::remove_all(game->root / "fedata");
    // With the directory gone there is nowhere to write, and the save reports 0.
    EXPECT_EQ(OPTIONS_save(), 0);
    std::filesystem::create_directories(game->root / "fedata");
    game->put("fedata/options.dat", file);
    dos_injectfault(28, 100); // no space left
    // The 90 reaches the record but not the disk: the file compared below still holds 33.
    OPTIONS_set(18, 90);
    EXPECT_EQ(OPTIONS_save(), 0);
    dos_injectfault(0, 0);
    EXPECT_EQ(game->get("fedata/options.dat"), file);
    // The snapshot goes back with its language.
    OPTIONS_snapshot();
    OPTIONS_set(3, 4);
    // OPTIONS_set changes only the stored number; the texts have to be selected separately.
    LANG_select(4);
    OPTIONS_restoresnapshot();
    EXPECT_EQ(OPTIONS_get(3), 0);
    EXPECT_EQ(LANG_current(), 0);
    // The snapshot was taken after the failed save, so it holds 90.
    EXPECT_EQ(OPTIONS_get(18), 90);
}

// A new user: the first run changes the language and the music volume and
// leaves the options screen (which saves); the second run starts with them.
// Each run is a process of its own on the same game directory.
TEST(OptionsRestart, ChangedSettingsSurviveARestart)
{
    // The test runs its own program twice. With both variables set it is one of those runs and
    // plays the game; without them it prepares the directory and starts the runs.
    const char* run = std::getenv("KOVA_OPTIONSRUN");
    const char* dir = std::getenv("KOVA_OPTIONSDIR");
    if (svcdiscdir().empty())
        GTEST_SKIP() << "KOVA_DISC not set";
    if (run && dir) {
        svctestinit();
        dos_reset();
        dos_mapdrive(2, dir);
        dos_mapdrive(3, svcdiscdir().c_str());
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        LANG_init(-1);
        // No clock is passed, so these runs use the host's.
        OPTIONS_clear();
        OPTIONS_load();
        if (std::string(run) == "1") {
            ASSERT_EQ(OPTIONS_get(3), 0);
            ASSERT_EQ(OPTIONS_get(18), 51);
            OPTIONS_set(3, OPTIONS_NEXT); // English to German
            LANG_select(OPTIONS_get(3));
            // Two steps of 5 take the volume from 51 to 61, which the second run has to find.
            OPTIONS_set(18, OPTIONS_NEXT);
            OPTIONS_set(18, OPTIONS_NEXT);
            ASSERT_EQ(OPTIONS_save(), 1);
        } else {
            EXPECT_EQ(OPTIONS_get(3), 1);
            EXPECT_EQ(LANG_current(), 1);
            EXPECT_STREQ(LANG_positionname(0), "TW");
            EXPECT_EQ(OPTIONS_get(18), 61);
            EXPECT_STREQ(OPTIONS_valuetext(18), "61%");
            EXPECT_STREQ(OPTIONS_rowname(18), "Musiklautst\xE4rke");
            EXPECT_STREQ(OPTIONS_valuetext(3), "Deutsch");
            EXPECT_STREQ(OPTIONS_valuetext(0), "An");
            EXPECT_EQ(OPTIONS_get(0), 1);
        }
        // Without this return, each run would start further runs of its own.
        return;
    }
    namespace fs = std::filesystem;
    // The clock value in the name keeps test runs on the same machine apart.
    fs::path game = fs::temp_directory_path() /
        ("kova_optionsrestart_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(game);
    fs::create_directories(game / "fedata");
    {
        std::ofstream f(game / "INSTALL.DAT", std::ios::binary);
        // The length is given because the data begins with zero bytes, where a plain string would
        // end.
        f.write("\x00\x00\x00\x0F\x04", 5);
    }
    // This link leads to the running program on Linux, so the child runs are the same build.
    fs::path self = fs::read_symlink("/proc/self/exe");
    // The order matters: run 1 writes the settings that run 2 reads.
    for (const char* stage : {"1", "2"}) {
        fs::path log = game / "run.log";
        std::string cmd = "KOVA_OPTIONSRUN=" + std::string(stage) + " KOVA_OPTIONSDIR='" + game.string() + "' '" +
            self.string() + "' --gtest_filter=OptionsRestart.* > '" + log.string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rc, 0) << "run " << stage << ":\n" << text;
        // A skipped test also exits with 0, so the log has to show that one test really passed.
        EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << "run " << stage << ":\n" << text;
        fs::remove(log);
    }
    // The file as a stock CRC implementation sees it.
    std::ifstream f(game / "fedata" / "options.dat", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
    // The 128 bytes of the record and the 8 of the trailer.
    ASSERT_EQ(file.size(), 136u);
    // Byte 12 is option 3, the language, and byte 72 is option 18, the volume.
    EXPECT_EQ(getle32(file.data() + 12), 1u);
    EXPECT_EQ(getle32(file.data() + 72), 61u);
    // Checked only where Python has the crcmod module; elsewhere the step is left out without
    // failing.
    if (std::system("/usr/bin/python3 -c 'import crcmod' >/dev/null 2>&1") == 0) {
        // The CRC is computed over everything but the last eight bytes, then compared with the
        // little-endian number that ends the file. The script exits with 0 only if the four
        // letters match too.
        std::string cmd = "/usr/bin/python3 -c \"import crcmod,sys; d=open(sys.argv[1],'rb').read(); "
                          "f=crcmod.mkCrcFun(0x18005, initCrc=0xFBC7, rev=True, xorOut=0); "
                          "sys.exit(0 if d[-8:-4]==b'FCRC' and int.from_bytes(d[-4:],'little')==f(d[:-8]) else 1)\" '" +
            (game / "fedata" / "options.dat").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    fs::remove_all(game);
}

} // namespace
} // namespace kova
