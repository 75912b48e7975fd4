// The practice records file against the data builder's writer, a stock CRC,
// damaged files and a failing disk; entering results; breaking texts.
#include "session/pausebest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "engine/drill.h"
#include "engine/stats.h"
#include "session/screenstest.h"
#include "platform/dosfile.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "tools/besttimewriter.h"
#include "tools/langwriter.h"

namespace kova {
namespace {

class BestTimes : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    void SetUp() override
    {
        svctestinit();
        PATHS_init();
        loadfilecallback = PATHS_loadcallback;
    }
    BYTES saved()
    {
        EXPECT_EQ(PAUSE_savebesttimes(), 0);
        return drive.get("BESTTIME.DAT");
    }
};

TEST_F(BestTimes, WriterFilesLoadAndSaveByteForByte)
{
    BESTTIMEWRITER_TABLES t = BESTTIMEWRITER_defaults();
    t[2][1][3] = {"Ólafur Þórsson-Ekström", 97, "Højby"};
    t[5][0][0] = {std::string(28, 'x'), 100, "Ninechars"};
    BYTES file = BESTTIMEWRITER_file(t);
    ASSERT_EQ(file.size(), size_t(BEST_FILESIZE));
    drive.put("BESTTIME.DAT", file);
    ASSERT_EQ(PAUSE_loadbesttimes(), 0);
    const BESTROW* row = PAUSE_bestrow(2, 1, 3);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, LANGWRITER_latin1("Ólafur Þórsson-Ekström").c_str());
    EXPECT_EQ(row->result, 97);
    EXPECT_STREQ(row->team, "H\xF8jby");
    EXPECT_EQ(std::strlen(PAUSE_bestrow(5, 0, 0)->name), 28u);
    EXPECT_EQ(PAUSE_bestrow(6, 0, 0), nullptr);
    EXPECT_EQ(PAUSE_bestrow(0, 2, 0), nullptr);
    EXPECT_EQ(saved(), file);

    // Without a file the game's own rows are the writer's defaults.
    std::filesystem::remove(drive.root / "BESTTIME.DAT");
    EXPECT_EQ(PAUSE_loadbesttimes(), -1);
    BYTES defaults = saved();
    EXPECT_EQ(defaults, BESTTIMEWRITER_file(BESTTIMEWRITER_defaults()));

    // A stock CRC implementation agrees with the trailer.
    if (std::system("/usr/bin/python3 -c 'import crcmod' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-crcmod missing";
    std::string cmd = "/usr/bin/python3 -c \"import crcmod,sys; d=open(sys.argv[1],'rb').read(); "
                      "f=crcmod.mkCrcFun(0x18005, initCrc=0xFBC7, rev=True, xorOut=0); "
                      "sys.exit(0 if len(d)==2712 and d[:4]==b'BEST' and d[-8:-4]==b'FCRC' and "
                      "int.from_bytes(d[-4:],'little')==f(d[:-8]) else 1)\" '" +
        (drive.root / "BESTTIME.DAT").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(BestTimes, ForeignOrTornFilesGiveTheDefaults)
{
    const BESTTIMEWRITER_TABLES t = BESTTIMEWRITER_defaults();
    BESTTIMEWRITER_TABLES other = t;
    other[0][0][0].name = "Somebody Else";
    const BYTES defaults = BESTTIMEWRITER_file(t);
    for (BESTTIMEFAULT fault :
         {BESTTIMEFAULT::shortfile, BESTTIMEFAULT::longfile, BESTTIMEFAULT::foreigntag, BESTTIMEFAULT::notrailer}) {
        drive.put("BESTTIME.DAT", BESTTIMEWRITER_broken(other, fault));
        EXPECT_EQ(PAUSE_loadbesttimes(), -1) << int(fault);
        EXPECT_EQ(saved(), defaults) << int(fault);
    }
    drive.put("BESTTIME.DAT", BYTES{'B', 'E', 'S', 'T'});
    EXPECT_EQ(PAUSE_loadbesttimes(), -1);

    // Names filled to the brim end inside their fields.
    drive.put("BESTTIME.DAT", BESTTIMEWRITER_broken(t, BESTTIMEFAULT::unterminated));
    EXPECT_EQ(PAUSE_loadbesttimes(), 0);
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                EXPECT_EQ(std::strlen(PAUSE_bestrow(d, s, r)->name), 29u);
                EXPECT_EQ(std::strlen(PAUSE_bestrow(d, s, r)->team), 9u);
            }

    // A damaged trailer gives the defaults, never an abort at the start of a
    // match; the next save replaces the file with a whole one.
    drive.put("BESTTIME.DAT", BESTTIMEWRITER_broken(t, BESTTIMEFAULT::badcrc));
    EXPECT_EQ(PAUSE_loadbesttimes(), -1);
    EXPECT_EQ(saved(), defaults);
    EXPECT_EQ(PAUSE_loadbesttimes(), 0);
}

TEST_F(BestTimes, AFailedSaveLeavesTheOldFileWhole)
{
    BESTTIMEWRITER_TABLES t = BESTTIMEWRITER_defaults();
    t[1][0][0].name = "Kept";
    const BYTES old = BESTTIMEWRITER_file(t);
    drive.put("BESTTIME.DAT", old);
    PAUSE_loadbesttimes();
    std::strcpy(PAUSE_bestrow(1, 0, 0)->name, "Changed");
    dos_injectfault(EIO, 1);
    EXPECT_EQ(PAUSE_savebesttimes(), -1);
    dos_injectfault(0, 0);
    EXPECT_EQ(drive.get("BESTTIME.DAT"), old);
    EXPECT_STREQ(PAUSE_bestrow(1, 0, 0)->name, "Changed"); // the table is unchanged
    EXPECT_EQ(findnamedmemblock("temp"), nullptr);
    EXPECT_NE(saved(), old);
}

// A finished set-piece drill of the practising side.
void playdrill(int32_t drill, int32_t side, int32_t goals, int32_t attempts, int32_t seconds, int32_t setpiece = 1)
{
    drillstate = DRILLSTATE{};
    drillstate.drilltype = drill;
    drillstate.humanside = side;
    drillstate.challenge = setpiece;
    drillstate.finished = 1;
    drillstate.attempts = attempts;
    drillstate.total = seconds;
    matchstats = MATCHSTATS{};
    matchstats.score[side == 0 ? 0 : 1] = goals;
}

TEST_F(BestTimes, ResultsEnterInTheirPlace)
{
    static DBTEAM team{};
    team.shortname = "Lakeside Rovers";
    team.mediumname = "Lakeside";
    matchsquad[1].team = team;
    struct CASE {
        int32_t drill, side, goals, attempts, seconds, setpiece, row;
    };
    // Default times of drill 0, side 1: 160, 185, 210, 235, 260. Penalty
    // percentages of side 0: 90, 82, 74, 66, 58.
    const CASE cases[] = {
        {0, 1, 5, 10, 210, 1, 2}, // 50% enters; an equal time goes above
        {0, 1, 49, 100, 100, 1, -1}, // 49% does not
        {0, 1, 10, 10, 100, 0, -1}, // open play never enters
        {0, 1, 10, 10, 261, 1, -1}, // slower than the fifth
        {0, 1, 10, 10, 260, 1, 4},   {0, 2, 10, 10, 1, 1, 0}, // both sides practising: side 1's table
        {5, 0, 7, 10, 0, 1, 3}, // 70% beats 66, not 74
        {5, 0, 6, 10, 0, 1, 4},      {5, 0, 5, 10, 0, 1, -1}, // 50% enters only when it beats a row
        {5, 0, 9, 10, 0, 1, 0}, // 90% equals the best and goes above it
        {3, 1, 0, 0, 10, 1, -1}, // no attempts: a rate of 0
    };
    for (const CASE& c : cases) {
        PAUSE_defaultbesttimes();
        const int32_t side = c.side == 0 ? 0 : 1;
        BESTROW before[BEST_ROWS];
        for (int32_t r = 0; r < BEST_ROWS; r++)
            before[r] = *PAUSE_bestrow(c.drill, side, r);
        playdrill(c.drill, c.side, c.goals, c.attempts, c.seconds, c.setpiece);
        const int32_t want = c.row;
        ASSERT_EQ(PAUSE_insertbesttime(), want) << c.drill << " " << c.goals << "/" << c.attempts;
        if (want < 0) {
            for (int32_t r = 0; r < BEST_ROWS; r++)
                EXPECT_EQ(PAUSE_bestrow(c.drill, side, r)->result, before[r].result);
            continue;
        }
        const BESTROW* row = PAUSE_bestrow(c.drill, side, want);
        EXPECT_STREQ(row->name, "_");
        EXPECT_EQ(row->result, c.drill == 5 ? c.goals * 10 : c.seconds);
        EXPECT_EQ(PAUSE_bestnamelength(), 0);
        for (int32_t r = 0; r < want; r++)
            EXPECT_EQ(PAUSE_bestrow(c.drill, side, r)->result, before[r].result);
        for (int32_t r = want + 1; r < BEST_ROWS; r++)
            EXPECT_STREQ(PAUSE_bestrow(c.drill, side, r)->name, before[r - 1].name);
    }
    playdrill(0, 1, 10, 10, 1);
    ASSERT_EQ(PAUSE_insertbesttime(), 0);
    EXPECT_STREQ(PAUSE_bestrow(0, 1, 0)->team, "Lakeside"); // the name shorter than 10
    matchsquad[1].team = DBTEAM{};
}

struct WRAPCASE {
    const char* text;
    int32_t width, maxlines;
    std::vector<std::string> lines;
};

TEST(BestTimesWrap, BreaksAtBlanksAndAfterHyphens)
{
    TEXTTESTWINDOW window(8, 640, 480); // the standard font: 8 pixels a character
    const std::string run60(60, 'w'), run60end = run60 + " end";
    const WRAPCASE cases[] = {
        {"Score from the spot", 88, 12, {"Score from", "the spot"}},
        // The text up to a blank counts with the blank.
        {"Score from the spot", 80, 12, {"Score", "from the", "spot"}},
        {"Short", 80, 12, {"Short"}},
        {"", 80, 12, {""}},
        {"quick-fire penalty-taker", 64, 12, {"quick-", "fire", "penalty-", "taker"}},
        {"one two three four five", 80, 2, {"one two", "three"}},
        // A run with no break point: cut at 49 characters.
        {run60.c_str(), 2000, 12, {std::string(49, 'w'), std::string(11, 'w')}},
        {run60end.c_str(), 2000, 1, {std::string(49, 'w')}},
        // Wider than the width but without a break: it stays whole.
        {"Unbreakable", 40, 12, {"Unbreakable"}},
        // Within 49 characters, a long line breaks at its last blank.
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk",
         4000,
         12,
         {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj", "kkkk"}},
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjjj kkkk",
         4000,
         12,
         {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii", "jjjjj kkkk"}},
    };
    for (const WRAPCASE& c : cases) {
        char lines[PAUSE_WRAPLINES][PAUSE_WRAPWIDTH];
        std::memset(lines, '#', sizeof lines);
        int32_t n = PAUSE_wraptextinto(c.text, c.width, lines, c.maxlines);
        ASSERT_EQ(n, int32_t(c.lines.size())) << c.text;
        for (int32_t i = 0; i < n; i++)
            EXPECT_EQ(std::string(lines[i]), c.lines[size_t(i)]) << c.text << " line " << i;
    }
    // The module's own buffer is bounded by its line count.
    std::string many;
    for (int i = 0; i < 40; i++)
        many += "word ";
    EXPECT_EQ(PAUSE_wraptext(many.c_str(), 40), PAUSE_WRAPLINES);
    EXPECT_STREQ(PAUSE_wrapline(0), "word");
    EXPECT_STREQ(PAUSE_wrapline(PAUSE_WRAPLINES), "");
}

// ---- the screens -------------------------------------------------------------

std::deque<int32_t> typed; // the name entry's keys, one a tick (0: none)
int32_t typedkey()
{
    if (typed.empty())
        return 0;
    int32_t k = typed.front();
    typed.pop_front();
    return k;
}
int32_t keyboardcalls[3]; // remove, install, flush
void countremove() { keyboardcalls[0]++; }
void countinstall() { keyboardcalls[1]++; }
void countflush() { keyboardcalls[2]++; }

struct BestScreens : ScreensTest {
    void SetUp() override
    {
        ScreensTest::SetUp();
        matchsetup.gametype = GAME_PRACTICE;
        PAUSE_defaultbesttimes();
        PAUSE_resetbesthooks();
        besthooks = {typedkey, countremove, countinstall, countflush};
        typed.clear();
        std::fill(std::begin(keyboardcalls), std::end(keyboardcalls), 0);
    }
    void TearDown() override
    {
        PAUSE_resetbesthooks();
        ScreensTest::TearDown();
    }
    // Type a key and let go of it.
    static void type(std::initializer_list<int32_t> keys)
    {
        for (int32_t k : keys) {
            typed.push_back(k);
            PAUSE_tick();
            typed.push_back(0);
            PAUSE_tick();
        }
    }
};

TEST_F(BestScreens, TheBriefingExplainsTheDrillOrSumsItUp)
{
    struct CASE {
        int32_t finished, drill, setpiece, hits, misses;
        std::vector<int32_t> texts; // "%s." of one text, "%s. %s." of two
    };
    // A lone machine counts as both sides: the indicator is -1.
    const CASE cases[] = {
        {0, 0, 0, 0, 0, {424}},      {0, 2, 0, 0, 0, {426}},  {0, 4, 1, 0, 0, {162, 43}},
        {0, 5, 1, 0, 0, {1005, 43}}, {1, 1, 1, 5, 5, {1164}}, {1, 5, 1, 2, 7, {1164}},
    };
    for (const CASE& c : cases) {
        drillstate = DRILLSTATE{};
        drillstate.finished = c.finished;
        drillstate.challenge = c.setpiece;
        drillstate.logged = c.hits + c.misses;
        for (int32_t e = 0; e < c.hits + c.misses; e++)
            drillstate.history[e][0] = e < c.hits ? 1 : 0;
        pausestate.practicedrill = c.drill;
        open(PAUSESCREEN_BRIEFING);
        char want[160];
        auto t = [](int32_t id) { return LANG_text(id) ? LANG_text(id) : ""; };
        if (c.finished)
            std::snprintf(want, sizeof want, "%s", t(c.texts[0]));
        else if (c.texts.size() == 2)
            std::snprintf(want, sizeof want, "%s. %s.", t(c.texts[0]), t(c.texts[1]));
        else
            std::snprintf(want, sizeof want, "%s.", t(c.texts[0]));
        EXPECT_STREQ(PAUSE_briefingtext(), want) << c.drill;
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
}

TEST_F(BestScreens, LeavingTheBriefingStartsTheDrillOrEntersTheResult)
{
    pausestate.startphase = 1;
    open(PAUSESCREEN_BRIEFING);
    screenskey(0);
    EXPECT_EQ(pausestate.screen, 0);
    EXPECT_EQ(pausestate.startphase, 0);
    EXPECT_EQ(pausestandins.lasthudpost, 21);

    // Afterwards: a result that does not enter goes to the main list.
    playdrill(0, 1, 4, 10, 100);
    matchclock.ticks += PAUSE_REOPENGUARD;
    open(PAUSESCREEN_BRIEFING);
    screensrun({MENU_FIRE1, 0});
    EXPECT_EQ(pausestate.screen, 1);
    EXPECT_EQ(pausestate.insertresult, -1);
    // One that enters asks for the name on its row.
    PAUSE_setscreen(PAUSESCREEN_NONE);
    playdrill(0, 1, 9, 10, 100);
    matchclock.ticks += PAUSE_REOPENGUARD;
    open(PAUSESCREEN_BRIEFING);
    screensrun({MENU_CANCEL, 0});
    EXPECT_EQ(pausestate.screen, 26);
    EXPECT_EQ(pausestate.insertresult, 0);
    EXPECT_STREQ(PAUSE_bestrow(0, 1, 0)->name, "_");
}

TEST_F(BestScreens, TypingTheName)
{
    playdrill(3, 0, 10, 10, 100);
    pausestate.practicedrill = 3;
    pausestate.insertresult = PAUSE_insertbesttime();
    ASSERT_EQ(pausestate.insertresult, 0);
    pausestate.owner = 0;
    typed = {'Z'}; // waiting when the screen opens: taken as the last key
    PAUSE_setscreen(PAUSESCREEN_NAMEENTRY);
    EXPECT_EQ(keyboardcalls[0], 1);
    EXPECT_EQ(pausestandins.lastmenukeys, 2);
    screenssettle();
    EXPECT_GE(keyboardcalls[2], 9); // the first ticks only flush the keys
    BESTROW* row = PAUSE_bestrow(3, 0, 0);
    type({8}); // Backspace on an empty name
    EXPECT_STREQ(row->name, "_");
    type({'A', 'n', 'n', 'x', 0x4B00});
    EXPECT_STREQ(row->name, "Ann_");
    EXPECT_EQ(PAUSE_bestnamelength(), 3);
    // A held key acts once.
    typed = {'a', 'a', 'a', 0};
    for (int i = 0; i < 4; i++)
        PAUSE_tick();
    EXPECT_STREQ(row->name, "Anna_");
    type({13});
    EXPECT_STREQ(row->name, "Anna");
    EXPECT_EQ(pausestate.screen, 25);
    EXPECT_EQ(pausestandins.lastmenukeys, 3);
    EXPECT_EQ(keyboardcalls[1], 1);
    EXPECT_NE(std::find(screenseffects.begin(), screenseffects.end(), MENU_SFXPRESS), screenseffects.end());
}

TEST_F(BestScreens, NamesStopAt28CharactersOr250Pixels)
{
    // The test font: 6 pixels a character, so 28 characters fit.
    for (int32_t advance : {6, 10}) {
        std::vector<TESTGLYPH> glyphs;
        for (uint32_t c = 32; c < 256; c++)
            glyphs.push_back({c, {"."}, advance});
        pauseart.secondfont = toblock(buildtestfont(4, glyphs, 10, 3), "font");
        PAUSE_defaultbesttimes();
        playdrill(1, 1, 10, 10, 10);
        pausestate.practicedrill = 1;
        pausestate.insertresult = PAUSE_insertbesttime();
        ASSERT_EQ(pausestate.insertresult, 0);
        pausestate.owner = 0;
        PAUSE_setscreen(PAUSESCREEN_NAMEENTRY);
        screenssettle();
        for (int i = 0; i < 40; i++)
            type({i % 2 ? 'b' : 'c'});
        const int32_t want = advance == 6 ? 28 : 24; // 25 x 10 is not narrower than 250
        EXPECT_EQ(PAUSE_bestnamelength(), want) << advance;
        screenskey(0); // the open-menu key finishes too
        EXPECT_EQ(std::strlen(PAUSE_bestrow(1, 1, 0)->name), size_t(want));
        EXPECT_EQ(pausestate.screen, 25);
        PAUSE_setscreen(PAUSESCREEN_NONE);
        matchclock.ticks += PAUSE_REOPENGUARD;
    }
}

TEST_F(BestScreens, TheRecordsTableTurnsThroughDrillsAndSides)
{
    pausestate.practicedrill = 4;
    drillstate.humanside = 2;
    open(PAUSESCREEN_RECORDS);
    EXPECT_EQ(PAUSE_recordsdrill(), 4);
    EXPECT_EQ(PAUSE_recordsside(), 1);
    ASSERT_GE(menustate.focus, 0);
    const int32_t first = menustate.focus;
    screensrun({MENU_FIRE1, 0}); // record 0: the next drill
    EXPECT_EQ(PAUSE_recordsdrill(), 5);
    screensrun({MENU_FIRE1, 0});
    EXPECT_EQ(PAUSE_recordsdrill(), 0);
    screenseffects.clear();
    screensrun({MENU_LEFT, 0}); // wraps to the exit record
    EXPECT_EQ(menustate.focus, first + 2);
    EXPECT_EQ(screenseffects.front(), MENU_SFXFOCUS);
    screensrun({MENU_RIGHT, 0, MENU_RIGHT, 0});
    EXPECT_EQ(menustate.focus, first + 1);
    screensrun({MENU_FIRE1, 0}); // record 1: the other side
    EXPECT_EQ(PAUSE_recordsside(), 0);
    EXPECT_EQ(pausestate.screen, 25);
    screensrun({MENU_RIGHT, 0, MENU_FIRE1, 0}); // the exit
    EXPECT_EQ(pausestate.screen, 1);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

class BestFrame : public ScreensFrame { };

TEST_F(BestFrame, OverAMatchFrameInTwoLanguages)
{
    matchsetup.gametype = GAME_PRACTICE;
    PAUSE_defaultbesttimes();
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        const std::string l = "_lang" + std::to_string(language);
        drillstate = DRILLSTATE{};
        drillstate.challenge = 1;
        pausestate.practicedrill = 2;
        pngs.push_back(shoot(PAUSESCREEN_BRIEFING, "best24" + l, "150,200,489,280"));
        pausestate.practicedrill = 5;
        pngs.push_back(shoot(PAUSESCREEN_RECORDS, "best25_penalties" + l, "50,150,589,274"));
        pausestate.practicedrill = 0;
        pngs.push_back(shoot(PAUSESCREEN_RECORDS, "best25_corners" + l, "50,150,589,274"));
        playdrill(0, 1, 8, 10, 100);
        pausestate.insertresult = PAUSE_insertbesttime();
        std::strcpy(PAUSE_bestrow(0, 1, pausestate.insertresult)->name, "Typing_");
        pngs.push_back(shoot(PAUSESCREEN_NAMEENTRY, "best26" + l, "50,150,589,274"));
        PAUSE_defaultbesttimes();
    }
    check(pngs, 3000);
}

} // namespace
} // namespace kova
