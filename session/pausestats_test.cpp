// The statistics pages as laid out from the records: which goals, bookings
// and practice attempts are listed and how, the chart's values, the machine
// table, and the language with its own heading.
#include "session/pausestats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/testfiles.h"
#include "engine/drill.h"
#include "engine/stats.h"
#include "session/controls.h"
#include "session/hudtest.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/art.h"
#include "view/view.h"
#include "session/pausechat.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "tools/langwriter.h"

namespace kova {
namespace {

// Fills the match, drill and controller records by hand, lays out a page with PAUSE_buildstats and
// reads the placed texts back by their anchors, so the layout tests need no drawing. The Stats
// fixture supplies a fixed text measure, a generated language file and a fake mask of machines in
// play, which makes the widths and texts predictable. The records are globals shared with the game
// code, so they are cleared before a test fills in its own case. Two tests go past the layout: one
// drives the tick with a faked leave key, the other draws real frames and compares them with a
// bare one.
int32_t eightwide(int32_t, const char* text) { return int32_t(8 * std::strlen(text)); }
// One bit a machine: 0x0B sets bits 0, 1 and 3, so machine 2 is the one not in play.
int32_t activemask = 0x0B;
int32_t fakemask() { return activemask; }

// matchsetup holds pointers into squad rather than copies, so the array is a member of the fixture
// and stays alive for the whole test.
class Stats : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    uint8_t squad[2][16][SQUADPLAYER_SIZE] = {};

    void SetUp() override
    {
        svctestinit();
        // Each text is "T" and its own number, so an expected string such as "T671" says which
        // text id the page asked for. Text 1041 is the exception, in mixed case so that
        // upper-casing shows.
        std::vector<std::string> texts(1171);
        for (size_t i = 0; i < texts.size(); i++)
            texts[i] = "T" + std::to_string(i);
        texts[1041] = "Equipe";
        // Written before PATHS_init and LANG_init run, so the generated texts are on the drive by
        // then.
        drive.put("fedata/LANG000.pog", LANGWRITER_file(texts));
        PATHS_init();
        LANG_init(0);
        OPTIONS_reset();
        // The measure is a global function pointer; it is kept here and put back in TearDown so
        // that later tests measure with the real font again.
        savedwidth = PAUSE_statswidth;
        PAUSE_statswidth = eightwide;
        std::memset(&matchstats, 0, sizeof matchstats);
        std::memset(&drillstate, 0, sizeof drillstate);
        matchsetup = {};
        static const char* names[2] = {"Ashby", "Brook"};
        static const char* teams[2][2] = {{"Northfield Rovers", "Northfield"}, {"Southport Albion", "Southport"}};
        for (int t = 0; t < 2; t++) {
            matchsquad[t] = {};
            matchsquad[t].team.longname = teams[t][0];
            matchsquad[t].team.shortname = teams[t][1];
            for (int s = 0; s < 16; s++) {
                // The players of a side share one surname, so the initial alone tells which squad
                // slot was read: slot 0 gives A, slot 3 gives D.
                squad[t][s][DBPLAYER_INITIAL] = uint8_t('A' + s);
                matchsetup.side[t].squad[s] = squad[t][s];
                matchsquad[t].playernames[s] = names[t];
            }
        }
        activemask = 0x0B;
        chathooks.LINK_getactivemask = fakemask;
        // An empty slot: machine -1 and side 2, which is neither side 0 nor side 1.
        for (CONTROLSLOT& c : controlslots)
            c = {-1, 0, 2, 0, 0, 0, 0, -1};
    }
    void TearDown() override
    {
        PAUSE_statswidth = savedwidth;
        PAUSE_resetchathooks();
        LANG_free();
    }
    int32_t (*savedwidth)(int32_t, const char*) = nullptr;
    // The texts anchored at x, in the order they were placed. Starting at fromy leaves out the
    // column's heading, which stands higher at the same x.
    std::vector<std::string> column(const STATSPAGE& p, int32_t x, int32_t fromy) const
    {
        std::vector<std::string> c;
        for (int32_t i = 0; i < p.count; i++)
            if (p.texts[i].x == x && p.texts[i].y >= fromy)
                c.push_back(p.texts[i].text);
        return c;
    }
    // The first text with exactly this anchor, or null. Callers that dereference the result
    // directly rely on the text being there.
    const STATSTEXT* at(const STATSPAGE& p, int32_t x, int32_t y) const
    {
        for (int32_t i = 0; i < p.count; i++)
            if (p.texts[i].x == x && p.texts[i].y == y)
                return &p.texts[i];
        return nullptr;
    }
};

TEST_F(Stats, TheGoalPageListsTheLastTenWithOwnGoalsMarked)
{
    // Twelve goals, goal g at minute g: the page shows goals 3 to 12.
    for (int g = 1; g <= 12; g++) {
        uint8_t* e = matchstats.goallog[g - 1];
        // Bit 0 is the side and bit 1 marks an own goal, so goal 5 stores 1 | 2 = 3.
        e[0] = uint8_t((g & 1) | (g == 5 ? 2 : 0));
        e[1] = uint8_t(g % 16);
        // The time is in seconds, low byte first: goal 3 stores 210, shown as 3:30, and goal 12
        // stores 725, shown as 12:05 with the seconds padded to two digits.
        putle16(e + 2, uint16_t(60 * g + (g == 12 ? 5 : 30)));
    }
    matchstats.goalcount = 12;
    STATSPAGE p;
    PAUSE_buildstats(PAUSESCREEN_GOALS, &p);
    EXPECT_EQ(p.title, 901);
    std::vector<std::string> times = column(p, 570, 158);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_EQ(times.front(), "3:30");
    EXPECT_EQ(times.back(), "12:05");
    std::vector<std::string> scorers = column(p, 205, 158);
    EXPECT_EQ(scorers[0], "Brook, D."); // goal 3: side 1, squad slot 3
    // Row 2 is goal 5 because the list starts at goal 3. Slot 5 gives the initial F, and the own
    // goal adds text 710 in brackets.
    EXPECT_EQ(scorers[2], "Brook, F. (T710)"); // goal 5: an own goal
    // Row 1 is goal 4, an even number and so side 0; the short team name is expected.
    EXPECT_EQ(column(p, 70, 158)[1], "Northfield");
    const STATSTEXT* heading = at(p, 70, 130);
    ASSERT_NE(heading, nullptr);
    EXPECT_STREQ(heading->text, "EQUIPE"); // text 1041 upper-cased
    EXPECT_EQ(heading->ramp, 3);
    // The language with option value 1 heads the column with its own word.
    OPTIONS_setraw(3, 1);
    // The same page object is built again. A build has to start its list afresh, or at() would
    // find the earlier heading first.
    PAUSE_buildstats(PAUSESCREEN_GOALS, &p);
    EXPECT_STREQ(at(p, 70, 130)->text, "TEAM");
    EXPECT_STREQ(at(p, 570, 130)->text, "T1068");
    // No goals: text 671 across the screen.
    matchstats.goalcount = 0;
    // With a count of zero the twelve log entries are still in memory, so this also shows that the
    // count, not the log's contents, decides what is listed.
    PAUSE_buildstats(PAUSESCREEN_GOALS, &p);
    const STATSTEXT* none = at(p, 320, 237);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->text, "T671");
    EXPECT_EQ(none->align, 2);
}

TEST_F(Stats, TheBookingsPageShowsTheCardColour)
{
    for (int c = 0; c < 3; c++) {
        // Bit 0 is the side again, but bit 1 picks the card: the value 3 is side 1 with text 833,
        // and 0 is side 0 with text 1155.
        matchstats.cardlog[c][0] = uint8_t(c == 1 ? 3 : 0);
        matchstats.cardlog[c][1] = uint8_t(c);
    }
    matchstats.cardcount = 3;
    STATSPAGE p;
    PAUSE_buildstats(PAUSESCREEN_BOOKINGS, &p);
    EXPECT_EQ(p.title, 402);
    EXPECT_EQ(column(p, 570, 158), (std::vector<std::string>{"T1155", "T833", "T1155"}));
    EXPECT_EQ(column(p, 205, 158)[1], "Brook, B.");
    EXPECT_STREQ(at(p, 570, 130)->text, "T181");
    matchstats.cardcount = 0;
    PAUSE_buildstats(PAUSESCREEN_BOOKINGS, &p);
    // Same place as the goal page's empty line, but with a text of its own, 664.
    EXPECT_STREQ(at(p, 320, 237)->text, "T664");
}

TEST_F(Stats, ThePracticePageShowsAtMostSeventeenAttempts)
{
    for (int e = 0; e < 20; e++) {
        // Field 1 is the result code, 0 to 10, and field 2 the value shown in the last column.
        // Both follow from the entry number, so the expected row can be worked out from
        // firstentry.
        drillstate.history[e][1] = e % 11;
        drillstate.history[e][2] = e % 3;
    }
    // The history has 20 entries and the page 17 rows. After 25 attempts the entries stand for
    // attempts 6 to 25, so the first row, attempt 9, is entry 3. With 19 attempts nothing has
    // dropped out yet, and attempt 3 is simply entry 2.
    struct {
        int32_t attempts;
        int32_t firstnumber, lastnumber, firstentry;
    } cases[] = {{1, 1, 1, 0}, {10, 1, 10, 0}, {17, 1, 17, 0}, {19, 3, 19, 2}, {20, 4, 20, 3}, {25, 9, 25, 3}};
    // Text ids by result code; codes 9 and 10 share text 281.
    static const int32_t results[11] = {706, 699, 282, 283, 701, 704, 286, 285, 722, 281, 281};
    for (const auto& c : cases) {
        drillstate.logged = c.attempts;
        STATSPAGE p;
        PAUSE_buildstats(PAUSESCREEN_PRACTICELOG, &p);
        std::vector<std::string> numbers = column(p, 65, 152);
        // Has to stop the test here, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE(numbers.empty()) << c.attempts;
        EXPECT_EQ(numbers.front(), std::to_string(c.firstnumber)) << c.attempts;
        EXPECT_EQ(numbers.back(), std::to_string(c.lastnumber)) << c.attempts;
        EXPECT_LE(numbers.size(), 17u);
        std::string result = "T" + std::to_string(results[c.firstentry % 11]);
        EXPECT_EQ(column(p, 125, 152).front(), result) << c.attempts;
        // A value of exactly 1 takes text 911; 0 and 2 take text 912.
        std::string value = std::to_string(c.firstentry % 3) + (c.firstentry % 3 == 1 ? " T911" : " T912");
        EXPECT_EQ(column(p, 565, 152).front(), value) << c.attempts;
        EXPECT_EQ(p.texts[0].font, 1);
    }
    drillstate.logged = 0;
    STATSPAGE p;
    PAUSE_buildstats(PAUSESCREEN_PRACTICELOG, &p);
    EXPECT_STREQ(at(p, 320, 250)->text, "T671");
}

TEST_F(Stats, TheChartShowsCountsAndTimes)
{
    matchstats.score[0] = 3;
    matchstats.teamstats[0].header[TS::shots] = 11;
    matchstats.teamstats[1].header[TS::saves] = 4;
    // Times are counted in ticks, 60 to the second: 3900 ticks are 65 seconds, shown as 1:05.
    matchstats.teamstats[1].header[TS::attackticks] = 60 * 65; // 65 s
    // The 59 ticks left over are less than a second and are dropped, so 7559 ticks show as 2:05
    // and not 2:06.
    matchstats.teamstats[0].header[TS::defendticks] = 60 * 125 + 59;
    STATSPAGE p;
    PAUSE_buildstats(PAUSESCREEN_CHART, &p);
    EXPECT_EQ(p.title, 444);
    std::vector<std::string> labels = column(p, 320, 160);
    EXPECT_EQ(labels, (std::vector<std::string>{"T894", "T888", "T957", "T403", "T246", "T120", "T621", "T289"}));
    // The values share their index with the labels: score is row 0, saves 1, shots 2, attacking
    // time 5 and defending time 7.
    std::vector<std::string> left = column(p, 70, 160), right = column(p, 570, 160);
    EXPECT_EQ(left[0], "3");
    EXPECT_EQ(left[2], "11");
    EXPECT_EQ(right[1], "4");
    EXPECT_EQ(right[5], "1:05");
    EXPECT_EQ(left[7], "2:05");
    // Finding a text at y 182 shows that the rows are 22 pixels apart.
    EXPECT_EQ(at(p, 70, 160 + 22)->y - at(p, 70, 160)->y, 22);
    // The longest name that fits 135 pixels; one that never fits is cut.
    EXPECT_STREQ(at(p, 185, 116)->text, "NORTHFIELD");
    // At 8 pixels a character "Northfield Rovers" is 136 pixels, one too many, hence the short
    // name above. This 25-character name has no shorter alternative and is cut to 16 characters,
    // 128 pixels, as a seventeenth would make 136.
    matchsquad[1].team.shortname = "Southport Albion Athletic";
    matchsquad[1].team.longname = nullptr;
    PAUSE_buildstats(PAUSESCREEN_CHART, &p);
    EXPECT_STREQ(at(p, 455, 116)->text, "SOUTHPORT ALBION");
}

TEST_F(Stats, TheMachineTableCountsEachMachinesSides)
{
    // Machine 3 before machine 0 in slot order; machine 2 is not in play;
    // machine 1 has controllers on no side.
    controlslots[0] = {3, 1, 1, 0, 0, 0, 0, 0};
    controlslots[1] = {0, 1, 0, 0, 0, 0, 0, 0};
    controlslots[2] = {2, 1, 0, 0, 0, 0, 0, 0};
    // Machine 0 holds slots 1, 3 and 5, which must be gathered into one row: two controllers on
    // side 0 and one on side 1.
    controlslots[3] = {0, 2, 0, 0, 0, 0, 0, 1};
    controlslots[4] = {1, 1, 2, 0, 0, 0, 0, 0};
    controlslots[5] = {0, 3, 1, 0, 0, 0, 0, 2};
    STATSMACHINE rows[8];
    ASSERT_EQ(PAUSE_statsmachines(rows), 3);
    EXPECT_EQ(rows[0].machine, 3);
    EXPECT_STREQ(rows[0].side1, "1");
    EXPECT_EQ(rows[1].machine, 0);
    EXPECT_STREQ(rows[1].side0, "2");
    EXPECT_STREQ(rows[1].side1, "1");
    EXPECT_EQ(rows[2].machine, 1);
    EXPECT_STREQ(rows[2].side0, "0");
    EXPECT_STREQ(rows[2].side1, "0");
    STATSPAGE p;
    PAUSE_buildstats(PAUSESCREEN_MACHINES, &p);
    EXPECT_EQ(column(p, 420, 158), (std::vector<std::string>{"0", "2", "0"}));
    // Machines are numbered from 0 in the records but from 1 on the page, so 3, 0 and 1 appear as
    // 4, 1 and 2.
    EXPECT_EQ(column(p, 80, 158), (std::vector<std::string>{"4", "1", "2"}));
}

TEST_F(Stats, AMachineInPlayWithNoControllerOnASideStillHasItsLine)
{
    // Controllers left in the middle give their slots back: a linked match
    // the computer plays on both sides has no slot at all.
    activemask = 0x03;
    STATSMACHINE rows[8];
    ASSERT_EQ(PAUSE_statsmachines(rows), 2);
    // With no slot filled, the rows come from the mask alone, in machine order.
    EXPECT_EQ(rows[0].machine, 0);
    EXPECT_EQ(rows[1].machine, 1);
    for (const STATSMACHINE& r : {rows[0], rows[1]}) {
        EXPECT_STREQ(r.side0, "0");
        EXPECT_STREQ(r.side1, "0");
    }
    // Those in the slots first, in slot order; machine 2, not in play, never.
    controlslots[3] = {1, 1, 0, 0, 0, 0, 0, 0};
    // This machine has a controller on side 1, but its bit is clear in mask 0x03, so it gets no
    // row.
    controlslots[5] = {2, 1, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(PAUSE_statsmachines(rows), 2);
    EXPECT_EQ(rows[0].machine, 1);
    EXPECT_STREQ(rows[0].side0, "1");
    // Machine 0 has no slot, so it follows the machines found in the slots.
    EXPECT_EQ(rows[1].machine, 0);
    EXPECT_STREQ(rows[1].side0, "0");
}

int32_t keymachine = -1;
// Answers command 2, the leave key, and reports keymachine as the device that pressed it; -1
// stands for no press.
int32_t fakemenukey(int32_t command, int32_t* device)
{
    *device = keymachine;
    return command == 2 && keymachine >= 0 ? 1 : 0;
}

TEST_F(Stats, APageLeavesOnTheOwnersKeyOnlyAfterItSettles)
{
    PAUSE_clear();
    pausehooks.INPUT_testmenukey = fakemenukey;
    // The main list stands as the current screen, so that the switch back
    // to it is the manager's no-op and only this screen's part is seen.
    pausestate.screen = PAUSESCREEN_MAINLIST;
    pausestate.owner = 2;
    struct {
        // Nine ticks are one short of settling and ten are enough. At ten, a press by device 1
        // must not count because the owner is 2.
        int32_t ticks, key;
        bool leaves;
    } cases[] = {{9, 2, false}, {10, 2, true}, {10, 1, false}, {10, -1, false}, {40, 2, true}};
    for (const auto& c : cases) {
        // Run again for each case, since a case that leaves has switched the menu out of free
        // mode.
        PAUSE_chartinit();
        EXPECT_EQ(menustate.freemode, 1);
        pausestate.menuticks = c.ticks;
        keymachine = c.key;
        PAUSE_statstick();
        // Leaving goes back to list mode before the switch to the main list.
        EXPECT_EQ(menustate.freemode == 0, c.leaves) << c.ticks << " " << c.key;
    }
    keymachine = -1;
    PAUSE_resethooks();
}

// Every page over a match frame, in English and in German, kept as PNGs.
class StatsFrame : public HudFrame {};

TEST_F(StatsFrame, EveryPageOverAMatchFrameInTwoLanguages)
{
    // Taken before the draw hook is set, so that later differences from this frame come from the
    // page.
    const std::string bare = write(VIEWHOST_frame(1), "stats_bare");
    hudpanel = {};
    HUD_init();
    PAUSE_clear();
    PAUSE_resethooks();
    pauseart.listfont = ART_get(2);
    pauseart.secondfont = ART_get(3);
    PAUSE_resetchathooks();
    chathooks.LINK_getactivemask = fakemask;
    for (CONTROLSLOT& c : controlslots)
        c = {-1, 0, 2, 0, 0, 0, 0, -1};
    controlslots[0] = {0, 1, 0, 0, 0, 0, 0, 0};
    controlslots[1] = {1, 1, 1, 0, 0, 0, 0, 0};
    std::memset(&matchstats, 0, sizeof matchstats);
    std::memset(&drillstate, 0, sizeof drillstate);
    for (int g = 0; g < 4; g++) {
        matchstats.goallog[g][0] = uint8_t(g & 1);
        matchstats.goallog[g][1] = uint8_t(g + 6);
        // Goals at 75, 475, 875 and 1275 seconds, which are 1:15, 7:55, 14:35 and 21:15.
        putle16(matchstats.goallog[g] + 2, uint16_t(400 * g + 75));
        matchstats.cardlog[g][0] = uint8_t(g == 2 ? 2 : 1);
        matchstats.cardlog[g][1] = uint8_t(g + 2);
    }
    matchstats.goalcount = matchstats.cardcount = 4;
    matchstats.score[0] = 2;
    matchstats.score[1] = 2;
    matchstats.teamstats[0].header[TS::shots] = 9;
    matchstats.teamstats[1].header[TS::attackticks] = 60 * 300;
    drillstate.logged = 6;
    for (int e = 0; e < 6; e++)
        drillstate.history[e][1] = e, drillstate.history[e][2] = e;
    // One draw function serves all five pages: it prints statspage, which the page's init has
    // filled.
    VIEW_hooks.PAUSE_draw = PAUSE_statsdraw;
    struct PAGE {
        PAUSESCREEN screen;
        void (*init)();
    };
    const PAGE pages[] = {{PAUSESCREEN_CHART, PAUSE_chartinit},
                          {PAUSESCREEN_GOALS, PAUSE_goalsinit},
                          {PAUSESCREEN_PRACTICELOG, PAUSE_practiceloginit},
                          {PAUSESCREEN_BOOKINGS, PAUSE_bookingsinit},
                          {PAUSESCREEN_MACHINES, PAUSE_machinesinit}};
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        for (const PAGE& page : pages) {
            // German for the pages with headings of their own.
            if (language == 1 && page.screen != PAUSESCREEN_GOALS && page.screen != PAUSESCREEN_PRACTICELOG)
                continue;
            page.init();
            const STATSPAGE& p = statspage;
            std::string name = "stats" + std::to_string(page.screen) + "_lang" + std::to_string(language);
            // The box as inclusive corners, hence the 1 taken off the right and bottom edges.
            std::string box = std::to_string(p.boxx) + "," + std::to_string(p.boxy) + "," +
                              std::to_string(p.boxx + p.boxw - 1) + "," + std::to_string(p.boxy + p.boxh - 1);
            pngs.push_back({write(VIEWHOST_frame(1), name), box});
        }
    }
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), pngs.size());
    for (size_t k = 0; k < d.size(); k++) {
        SCOPED_TRACE(pngs[k].first);
        EXPECT_EQ(d[k].w, 640);
        EXPECT_GT(d[k].inside, 5000); // the framed box and its texts
        // Changed pixels inside the box equal those in the whole frame, so no text ran over the
        // edge of its box.
        EXPECT_EQ(d[k].inside, d[k].all);
    }
    PAUSE_resetchathooks();
}

} // namespace
} // namespace kova
