// The dial directory's file against its writer, hostile directory files,
// the scrolling edit field, and the screens on the disc's art driven by
// scripted mouse frames and keys.
#include "frontend/modemscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/fetest.h"
#include "frontend/shell.h"
#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "link/link.h"
#include "link/modemcfg.h"
#include "view/art.h"
#include "platform/dosfile.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/paths.h"
#include "tools/directcfgwriter.h"
#include "tools/modemwriter.h"
#include "tools/trailer.h"

namespace kova {
namespace {

struct DirectCfg : testing::Test {
    SCRATCHDRIVE drive;
    uint8_t dir[MODEM_DIRECTORYSIZE];
    void SetUp() override
    {
        svctestinit();
        libtestinit();
        loadfilecallback = PATHS_loadcallback;
        ASSERT_EQ(PATHS_init(), 1);
        std::memset(dir, 0xEE, sizeof dir);
    }
};

TEST_F(DirectCfg, TheWritersFileLoadsAndSavesByteForByte)
{
    const BYTES file = DIRECTCFGWRITER_file(DIRECTCFGWRITER_entries());
    ASSERT_EQ(file.size(), 640u + 8);
    drive.put("modem/direct.cfg", file);
    ASSERT_EQ(MODEM_loaddirectory(dir), 1);
    EXPECT_EQ(0, std::memcmp(dir, file.data(), 640));
    EXPECT_STREQ(MODEM_name(dir, 1), "Tomas at the works");
    EXPECT_STREQ(MODEM_number(dir, 1), "0161 555 0199");
    EXPECT_STREQ(MODEM_name(dir, 3), "");
    std::filesystem::remove(drive.root / "modem/direct.cfg");
    ASSERT_EQ(MODEM_savedirectory(dir), 1);
    EXPECT_EQ(drive.get("modem/direct.cfg"), file);
    // The save goes through a temporary name: nothing else is left beside it.
    int32_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(drive.root / "modem")) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(DirectCfg, ShortUnterminatedAndHostileFilesGiveTerminatedCleanFields)
{
    struct CASE {
        const char* what;
        BYTES bytes;
        std::string number0, name0, number9, name9;
    };
    BYTES full(640, 'A');
    BYTES commands(640, 0);
    const std::string hostile = "555;+++ATH0\r-12 3";
    std::copy(hostile.begin(), hostile.end(), commands.begin());
    std::copy(hostile.begin(), hostile.end(), commands.begin() + 320);
    BYTES longer = DIRECTCFGWRITER_file(DIRECTCFGWRITER_entries(), false);
    longer.insert(longer.end(), 100, '7');
    const CASE cases[] = {
        {"ten bytes", TRAILER_fcrc(BYTES{'5', '5', '5', '-', '1', 0, 'x', 'y', 'z', 'w'}), "555-1", "", "", ""},
        {"no trailer, nothing terminated", full, "", std::string(31, 'A'), "", std::string(31, 'A')},
        {"modem commands in a number", TRAILER_fcrc(commands), "5550-12 3", hostile, "", ""},
        {"longer than the directory", TRAILER_fcrc(longer), "555-0142", "Harbour Road club room", "", ""},
        {"empty", TRAILER_fcrc(BYTES{}), "", "", "", ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        drive.put("modem/direct.cfg", c.bytes);
        std::memset(dir, 0xEE, sizeof dir);
        ASSERT_EQ(MODEM_loaddirectory(dir), 1);
        EXPECT_EQ(std::string(MODEM_number(dir, 0)), c.number0);
        EXPECT_EQ(std::string(MODEM_name(dir, 0)), c.name0);
        EXPECT_EQ(std::string(MODEM_number(dir, 9)), c.number9);
        EXPECT_EQ(std::string(MODEM_name(dir, 9)), c.name9);
        for (int32_t i = 0; i < 20; i++)
            EXPECT_EQ(dir[32 * i + 31], 0) << i;
    }
}

TEST_F(DirectCfg, AMissingOrDamagedFileIsAnEmptyDirectoryAndTheNextSaveReplacesIt)
{
    EXPECT_EQ(MODEM_loaddirectory(dir), 0);
    for (uint8_t b : dir)
        ASSERT_EQ(b, 0);
    const BYTES good = DIRECTCFGWRITER_file(DIRECTCFGWRITER_entries());
    BYTES file = good;
    file[5] ^= 1;
    drive.put("modem/direct.cfg", file);
    std::memset(dir, 0xEE, sizeof dir);
    EXPECT_EQ(MODEM_loaddirectory(dir), 0);
    for (uint8_t b : dir)
        ASSERT_EQ(b, 0);
    drive.put("modem/direct.cfg", good);
    ASSERT_EQ(MODEM_loaddirectory(dir), 1);
    const std::string first = MODEM_name(dir, 0);
    drive.put("modem/direct.cfg", file);
    ASSERT_EQ(MODEM_savedirectory(dir), 1);
    std::memset(dir, 0, sizeof dir);
    ASSERT_EQ(MODEM_loaddirectory(dir), 1);
    EXPECT_EQ(std::string(MODEM_name(dir, 0)), first);
}

TEST(ModemNumber, OnlyDigitsDashAndBlanksReachTheDialler)
{
    const std::pair<const char*, const char*> cases[] = {
        {"555-0142", "555-0142"}, {"0161 555 0199", "0161 555 0199"},
        {"555;ATH", "555"},       {"+++", ""},
        {"1\r2\n3", "123"},       {"", ""},
    };
    for (auto [in, out] : cases) {
        char text[32] = {};
        std::strncpy(text, in, 31);
        MODEM_cleannumber(text);
        EXPECT_STREQ(text, out) << in;
    }
}

// ---- The scrolling field, in the 6-pixel test font ----

struct ModemField : testing::Test {
    void SetUp() override
    {
        fetestinit();
        fetestscript();
    }
    void TearDown() override { fetestdone(); }
    // Types the keys one call each; the result of the last.
    int32_t type(char* field, const std::vector<int32_t>& keys, int32_t* cursor, int32_t* first, int32_t* last,
                 int32_t digits)
    {
        int32_t r = 0;
        for (int32_t k : keys) {
            fetestkeys.push_back(k);
            r = MODEM_edittext(field, 32, cursor, first, last, 30, digits);
        }
        return r;
    }
};

TEST_F(ModemField, TheVisiblePartFollowsTheCursorAndNumbersTakeDigitsAndDash)
{
    char field[32] = {};
    int32_t cursor = 0, first = 0, last = 0;
    type(field, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, &cursor, &first, &last, 0);
    EXPECT_STREQ(field, "ABCDEFGH");
    EXPECT_EQ(cursor, 8);
    EXPECT_EQ(first, 3); // five 6-pixel characters fit 30 pixels
    EXPECT_EQ(last, 8);
    type(field, {0x4700}, &cursor, &first, &last, 0); // Home
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(type(field, {27}, &cursor, &first, &last, 0), 27);

    char number[32] = {};
    cursor = first = last = 0;
    type(number, {'5', 'a', '-', 'Z', '1', ';', ' ', '+'}, &cursor, &first, &last, 1);
    EXPECT_STREQ(number, "5-1");
}

// ---- The screens on the disc ----

int32_t frames = 0;
std::vector<std::pair<int32_t, std::function<void()>>> frameactions;

int modemreadmouse()
{
    ticks += 1;
    frames++;
    for (auto& [at, action] : frameactions)
        if (at == frames && action)
            action();
    return fetestreadmouse();
}

void clickcode(int32_t code)
{
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (h.code != code || h.disabled)
            continue;
        int32_t x = h.hitx + h.width / 2, y = h.hity + h.height / 2;
        fetestframes.push_back({x, y, 0});
        fetestframes.push_back({x, y, 1});
        fetestframes.push_back({x, y, 1});
        fetestframes.push_back({x, y, 0});
        return;
    }
    ADD_FAILURE() << "no button " << code;
}

void at(int32_t frame, std::function<void()> action) { frameactions.push_back({frame, std::move(action)}); }
// The name's keys, Enter, the number's keys and the last key; "\x01" is End.
// A no-key stands for a pause: the flush after each field ends there.
void edit(const std::vector<std::string>& fields, int32_t lastkey)
{
    fetestkeys.push_back(0);
    for (size_t f = 0; f < fields.size(); f++) {
        for (char c : fields[f])
            fetestkeys.push_back(c == 1 ? 0x4F00 : uint8_t(c));
        fetestkeys.push_back(f + 1 < fields.size() ? 13 : lastkey);
        fetestkeys.push_back(0); // the flush after each field stops here
    }
}

struct ModemScreens : testing::Test {
    std::filesystem::path disc;
    std::unique_ptr<SCRATCHDRIVE> drive;
    void SetUp() override
    {
        const char* d = std::getenv("KOVA_DISC");
        if (!d || !std::filesystem::exists(std::filesystem::path(d) / "feart" / "modemcon"))
            GTEST_SKIP() << "needs the synthetic disc";
        disc = d;
        fetestinit();
        drive = std::make_unique<SCRATCHDRIVE>();
        // The disc's art, fonts, texts and modem list on a scratch copy.
        for (const char* sub : {"feart", "fedata", "modem"})
            std::filesystem::copy(disc / sub, drive->root / sub, std::filesystem::copy_options::recursive);
        dos_setdrive(2);
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        LANG_init(0);
        SHELL_font_begoth9 = FEDRAW_loaddata(FEDRAW_artpath("begoth9.ffn"), 0x20);
        SHELL_font_begoth11 = FEDRAW_loaddata(FEDRAW_artpath("begoth11.ffn"), 0x20);
        SHELL_font_broadb13 = FEDRAW_loaddata(FEDRAW_artpath("broadb13.ffn"), 0x20);
        SHELL_mousefile = FEDRAW_loaddata(FEDRAW_artpath("mouse.fsh"), 0x20);
        SHELL_mouselength = ART_blocklength(SHELL_mousefile);
        SHELL_localmouse = reservememadr("LocalMouse", SHELL_mouselength, 0);
        fetestscript();
        mousehooks.readmouse = modemreadmouse;
        frames = 0;
        frameactions.clear();
        ticks = 1000;
    }
    void TearDown() override
    {
        if (!drive)
            return;
        mousehooks.readmouse = fetestreadmouse;
        FEDRAW_freeblock(SHELL_localmouse);
        FEDRAW_freeblock(SHELL_mousefile);
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth9));
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth11));
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_broadb13));
        MODEM_freeart();
        FEART_freeall();
        MODEMCFG_freelist();
        LANG_free();
        fetestdone();
        drive.reset();
    }
};

TEST_F(ModemScreens, EscapeOnTheNumberUndoesTheNameAndAcceptSavesTheEdit)
{
    drive->put("modem/direct.cfg", DIRECTCFGWRITER_file(DIRECTCFGWRITER_entries()));
    MODEM_loadart();
    // Entry 0: a name typed, then Escape on the number puts both back. The
    // keys go in as the click is released (a leading no-key for the button
    // loop's own read).
    at(3, [] { clickcode(1); });
    at(6, [] { edit({"Zed", "9x9"}, 27); });
    // Again, finished with Enter twice; letters in the number are refused.
    at(40, [] { clickcode(1); });
    at(43, [] { edit({"\x01Q", std::string("\x01") + "7a7"}, 13); });
    at(80, [] { clickcode(5); });
    at(400, [] {
        ADD_FAILURE() << "the directory did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(MODEM_dialdirectory(), 1);
    uint8_t dir[MODEM_DIRECTORYSIZE];
    ASSERT_EQ(MODEM_loaddirectory(dir), 1);
    EXPECT_STREQ(MODEM_name(dir, 0), "Harbour Road club roomQ");
    EXPECT_STREQ(MODEM_number(dir, 0), "555-014277");
    EXPECT_STREQ(MODEM_name(dir, 1), "Tomas at the works");
}

TEST_F(ModemScreens, BackFromAnUnchangedDirectoryWritesNothing)
{
    std::filesystem::remove(drive->root / "modem/direct.cfg");
    MODEM_loadart();
    at(3, [] { clickcode(4); });
    at(400, [] {
        ADD_FAILURE() << "the directory did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(MODEM_dialdirectory(), 1);
    EXPECT_FALSE(drive->exists("modem/direct.cfg"));
}

TEST_F(ModemScreens, LinkSettingZeroGreysCallListOrCall)
{
    for (int32_t setting : {0, 2}) {
        SCOPED_TRACE(setting);
        drive->put("modem/custom.cfg", MODEMWRITER_choices({setting, 0, 0, 0, 0, 1, 0}));
        MODEMCFG_freelist();
        MODEMCFG_loadlist();
        ASSERT_EQ(MODEMCFG_getcustom(0), setting);
        int32_t buttons[5] = {};
        MODEM_buildconnectmenu(buttons, 0);
        EXPECT_EQ(FE_ishotspotdisabled(buttons[0]), setting == 0 ? 1 : 0) << "call list";
        EXPECT_EQ(FE_ishotspotdisabled(buttons[1]), setting == 0 ? 0 : 1) << "call";
        EXPECT_EQ(FE_ishotspotdisabled(buttons[2]), 0) << "answer";
        EXPECT_EQ(FE_ishotspotdisabled(buttons[3]), 0) << "settings";
        FE_freesprites();
    }
}

TEST_F(ModemScreens, SettingZeroStepsByKeyWithoutTheModemsValuesAndCancelReloads)
{
    drive->put("modem/custom.cfg", MODEMWRITER_choices({0, 0, 0, 0, 0, 1, 0}));
    MODEM_loadart();
    // Right on row 0 steps setting 0 on; cancel with the first answer reloads.
    at(3, [] { fetestkeys.push_back(0x4D00); });
    at(8, [] {
        EXPECT_EQ(MODEMCFG_getcustom(0), 1);
        EXPECT_EQ(MODEM_changed, 1);
        clickcode(8);
    });
    at(14, [] { fetestkeys.push_back(13); }); // the first answer of the question
    at(400, [] {
        ADD_FAILURE() << "the settings did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(MODEM_settings(), 1);
    EXPECT_EQ(MODEMCFG_getcustom(0), 0);
}

// The crawler names the two looks apart: the look follows the modem chosen
// while the buttons run, on the settings screen the moment it changes, and
// no screen after keeps it.
TEST_F(ModemScreens, TheScreensLookFollowsTheModemChosen)
{
    drive->put("modem/custom.cfg", MODEMWRITER_choices({0, 0, 0, 0, 0, 1, 0}));
    MODEMCFG_freelist();
    MODEMCFG_loadlist();
    MODEM_loadart();
    static std::vector<int32_t> looks;
    looks.clear();
    FE_runhook = [] { looks.push_back(FE_screenlook); };
    at(3, [] { fetestkeys.push_back(0x4D00); }); // the next modem
    at(8, [] { clickcode(9); }); // OK: kept
    at(400, [] {
        ADD_FAILURE() << "the settings did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(MODEM_settings(), 1);
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.front(), 0);
    EXPECT_EQ(looks.back(), 1);
    EXPECT_EQ(FE_screenlook, 0);
    // The connect screen with the modem: left by its back button.
    looks.clear();
    frames = 0;
    frameactions.clear();
    at(3, [] { clickcode(6); });
    at(400, [] {
        ADD_FAILURE() << "the connect screen did not close";
        SHELL_quitrequest = 1;
    });
    MODEM_connectmenu();
    FE_runhook = nullptr;
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(std::count(looks.begin(), looks.end(), 1), std::ptrdiff_t(looks.size()));
    EXPECT_EQ(FE_screenlook, 0);
}

// The six rows share one normal look stored at the first row: each row
// draws it where its own highlight stands, so every label shows apart, the
// focus walks over rows that are drawn, and the panel beside them shows the
// values from the start.
TEST_F(ModemScreens, SettingsRowsStandApartAndThePanelShowsTheirValues)
{
    drive->put("modem/custom.cfg", MODEMWRITER_choices({1, 0, 0, 0, 0, 1, 0}));
    MODEMCFG_freelist();
    MODEMCFG_loadlist();
    MODEM_loadart();
    textcheckreset();
    static int32_t panelink;
    // After the first frame: the panel's item is on the page by then.
    at(3, [] {
        const SHAPE* panel = FEART_shapes[2];
        ASSERT_NE(panel, nullptr);
        // Row 0's line of the panel: the page against the panel's own picture.
        const int32_t x0 = shapeposx(panel), y0 = shapeposy(panel);
        panelink = 0;
        for (int32_t y = 4; y < 18; y++)
            for (int32_t x = 4; x < shapewidth(panel) - 4; x++)
                panelink += fetestpixel(x0 + x, y0 + y) != shapepixels(panel)[y * shapewidth(panel) + x];
        for (int32_t r = 0; r < 6; r++) {
            const HOTSPOT& h = hotspots.spots[r];
            SCOPED_TRACE(r);
            EXPECT_EQ(h.normaly, shapeposy(FEART_shapes[40 + r]));
            EXPECT_EQ(h.normaly, h.focusy);
            EXPECT_EQ(h.normaly, h.hity);
        }
    });
    // Down through every row and back up, then cancel.
    for (int32_t i = 0; i < 5; i++)
        at(4 + 2 * i, [] { fetestkeys.push_back(0x5000); });
    for (int32_t i = 0; i < 5; i++)
        at(14 + 2 * i, [] { fetestkeys.push_back(0x4800); });
    at(25, [] { clickcode(8); });
    at(400, [] {
        ADD_FAILURE() << "the settings did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(MODEM_settings(), 1);
    EXPECT_GT(panelink, 20) << "the panel shows no value";
    EXPECT_EQ(textcheck.overlap, 0) << textcheckreport();
    EXPECT_EQ(textcheck.pastbox, 0) << textcheckreport();
}

} // namespace
} // namespace kova
