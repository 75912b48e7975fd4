// The line-up screen over a headless match: the squad order, the swap
// checks before and during play, and what the engine is told on leaving.
#include "session/pauselineup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>
#include <string>

#include "lib/gfx/font/font.h"
#include "lib/gfx/linpoly.h"
#include "link/fakenet.h"
#include "engine/form.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "engine/testhost.h"
#include "session/controls.h"
#include "session/pause.h"
#include "session/pausereplay.h"
#include "session/pausetactics.h"
#include "view/camera.h"
#include "view/director.h"
#include "view/playback.h"
#include "view/preview.h"
#include "view/replay.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

// Gives each test a headless match started from the synthetic disc, with both sides open to the
// owner. The row finders work on the shown side's order, so they mean something only once
// PAUSE_lineupload has filled it.
class LineupMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        inittextman();
        std::string disc = svcdiscdir();
        // The skip returns from SetUp here, with started still false, so TearDown leaves alone a
        // match that was never begun.
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        initdivtable();
        TESTHOST::motion = nullptr; // its block went with the last machine
        VIEWSETUP s;
        s.players = 1;
        VIEWHOST_start(s);
        started = true;
        PAUSE_lineup.ownersides = {1, 1};
        PAUSE_lineup.localsides = {1, 1};
    }
    void TearDown() override
    {
        if (!started)
            return;
        int32_t n;
        MODEL_previewformation(0, -1, &n);
        VIEWHOST_stop();
    }
    // Returns the first row whose squad record has position 0 and whose slot is negative for the
    // bench or not negative for the pitch; -1 when there is none.
    static int32_t keeperrow(bool bench)
    {
        const PAUSELINEUPSTATE& s = PAUSE_lineup;
        for (int32_t r = 0; r < PAUSELINEUP_ROWS; ++r) {
            const uint8_t* rec = matchsetup.side[s.side].squad[s.order[size_t(r)].squad];
            if (rec[DBPLAYER_POSITION] == 0 && (s.order[size_t(r)].slot < 0) == bench)
                return r;
        }
        return -1;
    }
    // Works like keeperrow but for positions other than 0. Passing the row already found as skip
    // yields a second player, as outfieldrow(false, outfieldrow(false)) does.
    static int32_t outfieldrow(bool bench, int32_t skip = -1)
    {
        const PAUSELINEUPSTATE& s = PAUSE_lineup;
        for (int32_t r = 0; r < PAUSELINEUP_ROWS; ++r) {
            const uint8_t* rec = matchsetup.side[s.side].squad[s.order[size_t(r)].squad];
            if (r != skip && rec[DBPLAYER_POSITION] != 0 && (s.order[size_t(r)].slot < 0) == bench)
                return r;
        }
        return -1;
    }
    // Overwrites the whole status byte, so 0x20 sets bit 5, barred, and clears bit 0, injured.
    static void setstatus(int32_t side, int32_t squad, int32_t bits)
    {
        matchstats.teamstats[side].players[squad][PS_DISCIPLINE] = uint8_t(bits);
    }
    bool started = false;
};

// Loads the screen before play and checks all sixteen rows against the match's own players, then
// follows one player's name through a change of status.
TEST_F(LineupMatch, TheOrderListsThePitchByPositionThenTheBench)
{
    matchstate.phase = 12;
    PAUSE_lineupload();
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    EXPECT_EQ(s.inplay, 0);
    std::set<int32_t> squads;
    // Starts below every valid code, because the first row's code is 0 and must still pass the
    // strict comparison.
    int32_t lastcode = -1;
    for (int32_t r = 0; r < PAUSELINEUP_ROWS; ++r) {
        const LINEUPROW& row = s.order[size_t(r)];
        squads.insert(row.squad);
        if (r < 11) {
            ASSERT_EQ(row.slot >= 0, true) << r;
            // A row's slot indexes the match's players, while the slot field inside the player is
            // the position code the rows are sorted by. The codes must rise strictly, so no two
            // pitch rows may share one.
            int32_t code = matchteams[0].players[size_t(row.slot)]->slot;
            EXPECT_GT(code, lastcode) << r;
            lastcode = code;
            EXPECT_EQ(row.squad, LINEUP_currentof(0, row.slot));
            // STREQ treats a null and an empty string as different, so a missing text is turned
            // into the empty string that the column is expected to hold.
            EXPECT_STREQ(s.roles[size_t(r)], LANG_text(386) ? LANG_text(386) : "");
        } else
            EXPECT_EQ(row.slot, -1) << r;
    }
    // The set drops duplicates, so 16 entries mean that no player is listed twice and none is left
    // out.
    EXPECT_EQ(squads.size(), 16u);
    EXPECT_EQ(matchteams[0].players[size_t(s.order[0].slot)]->slot, 0); // the keeper first
    // The name column: "surname, initial." and a mark for a barred player.
    const uint8_t* rec = matchsetup.side[0].squad[s.order[3].squad];
    std::string want = std::string(MATCHSETUP_playername(0, s.order[3].squad)) + ", " +
                       char(rec[DBPLAYER_INITIAL]) + ".";
    // The column holds a plain char pointer; comparing it with a std::string compares the
    // characters, not the addresses.
    EXPECT_EQ(s.names[3], want);
    setstatus(0, s.order[3].squad, 0x20);
    // The columns hold finished text, so the new status shows only after they are rebuilt.
    PAUSE_lineupcolumns();
    EXPECT_EQ(s.names[3], want + " [*]");
}

// Runs a table of swaps, each on a newly loaded screen, and checks both the result code and what
// the swap did or did not change.
TEST_F(LineupMatch, SwapChecksGiveTheirResultsAndTexts)
{
    matchsetup.skill = 2;
    // With these limits a case that starts at 3 substitutions or 1 keeper change has none left,
    // and one that starts at 2 substitutions has a single one left.
    matchsetup.sublimit = 3;
    matchsetup.changelimit = 1;
    // This refers to the global itself, so it stays good when the loop below assigns a new value
    // to PAUSE_lineup.
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    struct Case {
        const char* what;
        int32_t phase, subs, keeperchanges;
        int32_t a, b; // row kinds: 0 keeper on, 1 outfield on, 2 outfield bench, 3 keeper bench, 4 outfield on (another), 5 the same as a
        int32_t barred; // 1: a's player barred
        int32_t result;
    };
    // Phase 12 is before play and phase 9 is during it. With 3 substitutions made, even two
    // players on the pitch may not change places in phase 9, though with none made the same swap
    // succeeds and costs nothing. The last case has both counts used up and still succeeds,
    // because phase 12 ignores the limits.
    const Case cases[] = {
        {"same row", 12, 0, 0, 1, 5, 0, LINEUPSWAP_NONE},
        {"two on the bench", 12, 0, 0, 2, 3, 0, LINEUPSWAP_NONE},
        {"barred", 12, 0, 0, 1, 4, 1, LINEUPSWAP_EXCLUDED},
        {"keeper for outfield before play", 12, 0, 0, 0, 1, 0, LINEUPSWAP_KEEPER},
        {"keeper for outfield in play", 9, 0, 0, 0, 2, 0, LINEUPSWAP_KEEPER},
        {"fourth substitution", 9, 3, 0, 1, 2, 0, LINEUPSWAP_SUBLIMIT},
        {"limit reached even between two on the pitch", 9, 3, 0, 1, 4, 0, LINEUPSWAP_SUBLIMIT},
        {"second keeper change", 9, 0, 1, 0, 3, 0, LINEUPSWAP_KEEPERLIMIT},
        {"third substitution", 9, 2, 0, 1, 2, 0, LINEUPSWAP_DONE},
        {"keeper change", 9, 0, 0, 0, 3, 0, LINEUPSWAP_DONE},
        {"places on the pitch", 9, 0, 0, 1, 4, 0, LINEUPSWAP_DONE},
        {"free before play", 12, 3, 1, 1, 2, 0, LINEUPSWAP_DONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The phase must be set before the load, which settles whether play has begun.
        matchstate.phase = c.phase;
        PAUSE_lineup = {};
        // Clearing the state also wiped these flags, so they are set again before the load.
        s.ownersides = s.localsides = {1, 1};
        PAUSE_lineupload();
        // The barred case leaves its bit in the match statistics, which clearing the screen's
        // state does not touch; without this the later cases would meet a barred player.
        for (auto& p : matchstats.teamstats[0].players)
            p[PS_DISCIPLINE] = 0;
        // Written after the load, so that the case's own counts stand whatever the load brought
        // in.
        s.substitutions[0] = c.subs;
        s.keeperchanges[0] = c.keeperchanges;
        // Turns a row kind into a row number. Kind 5 falls to the default and gives back the other
        // row, which is how the second row becomes the same as the first.
        auto row = [&](int32_t kind, int32_t other) {
            switch (kind) {
            case 0: return keeperrow(false);
            case 1: return outfieldrow(false);
            case 2: return outfieldrow(true);
            case 3: return keeperrow(true);
            case 4: return outfieldrow(false, outfieldrow(false));
            default: return other;
            }
        };
        // The declarators are evaluated left to right, so a already has its value when it is
        // passed on for b.
        int32_t a = row(c.a, -1), b = row(c.b, a);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        if (c.barred)
            setstatus(0, s.order[size_t(a)].squad, 0x20);
        // These are copies, because the swap exchanges the squad indices inside the rows
        // themselves.
        LINEUPROW ra = s.order[size_t(a)], rb = s.order[size_t(b)];
        int32_t before[11];
        std::copy(s.working[0], s.working[0] + 11, before);
        EXPECT_EQ(PAUSE_lineupswap(a, b), c.result);
        if (c.result == LINEUPSWAP_DONE) {
            EXPECT_EQ(s.order[size_t(a)].squad, rb.squad);
            EXPECT_EQ(s.order[size_t(b)].squad, ra.squad);
            EXPECT_EQ(s.order[size_t(a)].slot, ra.slot); // the places stay
            // A bench row has slot -1, which would index in front of the working line-up.
            if (ra.slot >= 0) {
                EXPECT_EQ(s.working[0][ra.slot], rb.squad);
            }
            int32_t bench = ra.slot < 0 || rb.slot < 0;
            // Adds one only when play is on and one of the rows was on the bench. The third
            // substitution goes from 2 to 3, two places on the pitch stay at 0, and a keeper
            // change from the bench goes from 0 to 1, as it counts as a substitution too.
            EXPECT_EQ(s.substitutions[0], c.subs + (c.phase == 9 && bench));
        } else {
            // A refused swap must leave the working line-up as it was, not half changed.
            EXPECT_TRUE(std::equal(before, before + 11, s.working[0]));
            EXPECT_EQ(s.order[size_t(a)].squad, ra.squad);
        }
    }
    EXPECT_EQ(PAUSE_swaptexts[LINEUPSWAP_KEEPER], 465);
    EXPECT_EQ(PAUSE_swaptexts[LINEUPSWAP_SUBLIMIT], 677);
    EXPECT_EQ(PAUSE_swaptexts[LINEUPSWAP_EXCLUDED], 174);
}

// Takes the button and the rows in each order. A swap needs the button and two rows, and
// completing it uses up the button press.
TEST_F(LineupMatch, ArmingThenTwoRowsSwapsAndLeavesNoRowChosen)
{
    matchstate.phase = 12;
    PAUSE_lineupload();
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    int32_t a = outfieldrow(false), b = outfieldrow(true);
    int32_t sa = s.order[size_t(a)].squad;
    // With no row chosen yet the button leads to message 922; the first row then gives 920, and
    // the second completes the swap with 771.
    PAUSE_lineuparm();
    EXPECT_EQ(s.message, 922);
    PAUSE_lineupchoose(a);
    EXPECT_EQ(s.first, a);
    EXPECT_EQ(s.message, 920);
    PAUSE_lineupchoose(b);
    EXPECT_EQ(s.message, 771);
    EXPECT_EQ(s.first, -1);
    EXPECT_EQ(s.order[size_t(b)].squad, sa);
    // A row chosen first, then the button: the next row completes it.
    PAUSE_lineupchoose(b);
    // A first row already stands, so the message goes straight to 920. This swap undoes the
    // earlier one, and player sa returns to row a.
    PAUSE_lineuparm();
    EXPECT_EQ(s.message, 920);
    PAUSE_lineupchoose(a);
    EXPECT_EQ(s.message, 771);
    EXPECT_EQ(s.order[size_t(a)].squad, sa);
    // Without the button a chosen row only becomes the first.
    PAUSE_lineupchoose(a);
    // The last swap used up the button press, so this second choice only replaces the first and sa
    // stays in row a.
    PAUSE_lineupchoose(b);
    EXPECT_EQ(s.first, b);
    EXPECT_EQ(s.order[size_t(a)].squad, sa);
}

// Makes the same kind of swap twice, before play and during it, and compares what the engine
// reports as current and as pending for the slot.
TEST_F(LineupMatch, BeforePlayTheLineUpsAreSetWholeInPlayEachSlotIsRequested)
{
    matchstate.phase = 12;
    PAUSE_lineupload();
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    int32_t a = outfieldrow(false), b = outfieldrow(true);
    int32_t slot = s.order[size_t(a)].slot, incoming = s.order[size_t(b)].squad;
    ASSERT_EQ(PAUSE_lineupswap(a, b), LINEUPSWAP_DONE);
    PAUSE_lineupapply();
    EXPECT_EQ(LINEUP_currentof(0, slot), incoming); // at once
    // Pending and current agree, so nothing is left waiting for this slot.
    EXPECT_EQ(LINEUP_pendingof(0, slot), incoming);

    matchstate.phase = PHASE_INPLAY;
    PAUSE_lineup = {};
    s.ownersides = s.localsides = {1, 1};
    PAUSE_lineupload();
    EXPECT_EQ(s.inplay, 1);
    // The reload rebuilt the order, so the rows and the slot are looked up again.
    a = outfieldrow(false);
    b = outfieldrow(true);
    slot = s.order[size_t(a)].slot;
    int32_t current = s.order[size_t(a)].squad;
    incoming = s.order[size_t(b)].squad;
    ASSERT_EQ(PAUSE_lineupswap(a, b), LINEUPSWAP_DONE);
    PAUSE_lineupapply();
    EXPECT_EQ(LINEUP_currentof(0, slot), current); // waits for a stoppage
    EXPECT_EQ(LINEUP_pendingof(0, slot), incoming);
    // The player going off stays current while his replacement waits, which is what marks the slot
    // as having a change pending.
    EXPECT_EQ(LINEUP_haspending(0, slot), 1);
}

TEST_F(LineupMatch, PlayBeginsAfterKickOffOrWithAGoal)
{
    struct Case {
        int32_t phase, home, away, inplay;
    };
    // Phase 12 is never in play, not even at 1-0. Phase 0 depends on the score: 0-0 is before
    // play, 0-1 is in play. Phases 9 and 3 are in play at 0-0.
    for (Case c : {Case{12, 0, 0, 0}, Case{12, 1, 0, 0}, Case{0, 0, 0, 0}, Case{0, 0, 1, 1}, Case{9, 0, 0, 1},
                   Case{3, 0, 0, 1}}) {
        matchstate.phase = c.phase;
        matchstats.score[0] = c.home;
        matchstats.score[1] = c.away;
        EXPECT_EQ(PAUSE_lineupinplay(), c.inplay) << c.phase << " " << c.home << "-" << c.away;
    }
    matchstats.score[0] = matchstats.score[1] = 0;
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// The owner's menu events, one a tick: the word, the pointer and the mouse.
struct SCRIPTEVENT {
    // The defaults put the pointer in the middle of a 640 by 480 screen with no button down, so
    // {0} is an idle tick.
    int32_t word, x = 320, y = 240, buttons = 0;
};
std::deque<SCRIPTEVENT> script;
int32_t keydevice = -1;

// Hands out one event for each call and returns 1. On an empty queue it returns 0 and writes only
// the first word.
int32_t scripted(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3)
{
    if (script.empty()) {
        *w0 = 0;
        return 0;
    }
    // Copied, because a reference to the front would dangle after the pop.
    const SCRIPTEVENT e = script.front();
    script.pop_front();
    *w0 = e.word, *w1 = e.x, *w2 = e.y, *w3 = e.buttons;
    return 1;
}
// Answers only command 2, the open-menu key, and reports -1 for not pressed. With keydevice at 0
// the key comes from the owner that SetUp names.
int32_t menukey(int32_t command, int32_t* device)
{
    *device = command == 2 ? keydevice : -1;
    return *device >= 0;
}
int32_t quiet(SFX) { return 0; }

// The menus over a headless match: the manager with its art, the kit
// driven by a script, the link's waits on a clock that the system tasks
// tick.
class MenuMatch : public LineupMatch {
protected:
    void SetUp() override
    {
        LineupMatch::SetUp();
        // A skip in the base only returns from the base's SetUp, so it has to be asked about here
        // before menus are built over a match that does not exist.
        if (IsSkipped())
            return;
        inittimer(100);
        kova::ticks = libticks = 1000000;
        // Emptied first, so that the fake clock is the only task when it is added.
        for (auto& t : systemtasksubs)
            t = SYSTASK{};
        addsystemtask(fakeclocktask, 0, 0);
        FEUI_initzones();
        LANG_init(0);
        CONTROLS_reset();
        PAUSE_clear();
        PAUSE_resethooks();
        MENU_resethooks();
        DIRECTOR_resethooks();
        // Set after the hooks are reset, since a reset would put the replaced functions back.
        menuhooks.INPUT_takemenuevent = scripted;
        menuhooks.AUDIO_playsfx = quiet;
        pausehooks.INPUT_testmenukey = menukey;
        // The script and the key are globals and would otherwise carry over from an earlier test.
        script.clear();
        keydevice = -1;
        PAUSE_init();
        PAUSE_remapart();
        pausestate.owner = 0;
        matchstate.phase = 12;
    }
    void TearDown() override
    {
        if (!started)
            return;
        MENU_resethooks();
        for (auto& t : systemtasksubs)
            t = SYSTASK{};
        FEUI_freezones();
        LANG_free();
        // The timer's stack lies in this test's memory.
        restoretimer();
        // Comes last, because it stops the match that the menus ran over.
        LineupMatch::TearDown();
    }
    // Moves the settling count straight to its threshold, so that the screen takes input from its
    // first tick.
    static void open(PAUSESCREEN screen)
    {
        PAUSE_setscreen(screen);
        pausestate.menuticks = PAUSE_SETTLETICKS;
    }
    // Queues an event and ticks at once, so a press and its release never fall in the same tick.
    static void run(std::initializer_list<SCRIPTEVENT> events)
    {
        for (const SCRIPTEVENT& e : events) {
            script.push_back(e);
            PAUSE_tick();
        }
    }
    // Moves the pointer with the button up, then presses, then releases, so the menu sees both
    // changes of the button at the same place.
    static void click(int32_t x, int32_t y) { run({{0, x, y, 0}, {0, x, y, 1}, {0, x, y, 0}}); }
    // The middle of list row i.
    static int32_t rowy(int32_t i) { return 305 + i * 16 + 8; }
};

TEST_F(MenuMatch, LeavingWithTheCrossDiscardsTheSwapAndWithTheTickAppliesIt)
{
    const int32_t one = LINEUP_currentof(0, 0), two = LINEUP_currentof(0, 1);
    // The first pass leaves at x 580 and expects the engine's line-up unchanged; the second leaves
    // at x 612 and expects the two players exchanged.
    for (int32_t leave : {4, 5}) {
        open(PAUSESCREEN_LINEUP);
        ASSERT_EQ(pausestate.screen, 19);
        const PAUSELINEUPSTATE& s = PAUSE_lineup;
        EXPECT_EQ(s.inplay, 0);
        // Rows 1 and 2 are used because row 0 is the goalkeeper, whom an outfield player may not
        // replace.
        const int32_t a = s.order[1].slot, b = s.order[2].slot;
        const int32_t sa = s.order[1].squad, sb = s.order[2].squad;
        click(400, 455); // swap
        EXPECT_EQ(s.message, 922);
        click(300, rowy(1));
        EXPECT_EQ(s.message, 920);
        click(300, rowy(2));
        EXPECT_EQ(s.message, 771);
        // Only the screen's working copy has changed so far; the engine is asked after leaving.
        EXPECT_EQ(s.working[0][a], sb);
        click(leave == 4 ? 580 : 612, 455);
        EXPECT_EQ(pausestate.screen, 1) << leave;
        if (leave == 4) {
            EXPECT_EQ(LINEUP_currentof(0, a), sa);
            EXPECT_EQ(LINEUP_currentof(0, b), sb);
        } else {
            EXPECT_EQ(LINEUP_currentof(0, a), sb);
            EXPECT_EQ(LINEUP_currentof(0, b), sa);
        }
        PAUSE_setscreen(PAUSESCREEN_NONE);
    }
    (void)one, (void)two;
}

// The bar's icons have no words of their own: the message line names the
// one under the pointer, and a message of the swap stands over them.
TEST_F(MenuMatch, TheMessageLineNamesTheIconUnderThePointer)
{
    open(PAUSESCREEN_LINEUP);
    ASSERT_EQ(pausestate.screen, 19);
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    // Record 7 is the message line. The text is read anew on each call, since it changes with the
    // pointer.
    auto line = [&] { return std::string(menustate.records[size_t(s.records[7])].text); };
    struct CASE {
        int32_t x, y, text;
    } cases[] = {{580, 455, 1085}, {612, 455, 1087}, {300, rowy(1), 0}};
    for (const CASE& c : cases) {
        // No button is down in either tick, so the words come from hovering alone.
        run({{0, c.x, c.y, 0}, {0, c.x, c.y, 0}});
        EXPECT_EQ(line(), c.text ? LANG_text(c.text) : "") << c.x;
        // Without this check an icon whose text came back empty would pass, as an empty line would
        // equal an empty text.
        EXPECT_EQ(line().empty(), c.text == 0) << c.x;
    }
    click(400, 455); // swap: its message
    run({{0, 612, 455, 0}, {0, 612, 455, 0}});
    EXPECT_EQ(line(), LANG_text(922));
    PAUSE_setscreen(PAUSESCREEN_NONE);
}

TEST_F(MenuMatch, TheOpenMenuKeyAppliesSubstitutionsAndKeepsTheCount)
{
    // Set before the screen opens, because opening it decides whether the swaps count as
    // substitutions.
    matchstate.phase = PHASE_INPLAY;
    matchsetup.skill = 2;
    matchsetup.sublimit = 3;
    matchsetup.changelimit = 1;
    open(PAUSESCREEN_LINEUP);
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    EXPECT_EQ(s.inplay, 1);
    // A bench row through the list: down to the last row, then on.
    const int32_t a = outfieldrow(false);
    const int32_t slot = s.order[size_t(a)].slot;
    const int32_t b = outfieldrow(true);
    const int32_t incoming = s.order[size_t(b)].squad;
    PAUSE_lineupchoose(a);
    PAUSE_lineuparm();
    PAUSE_lineupchoose(b);
    ASSERT_EQ(s.message, 771);
    // From here the key hook reports device 0, the owner, so a single idle tick is enough to
    // leave.
    keydevice = 0;
    run({{0}});
    EXPECT_EQ(pausestate.screen, 1);
    // This count lies in the pause state, not the screen's, so it outlasts the screen.
    EXPECT_EQ(pausestate.substitutions[0], 1);
    EXPECT_EQ(LINEUP_pendingof(0, slot), incoming);
}

TEST_F(MenuMatch, TheTacticsDiagramTakesThePointerAndLeavingAppliesTheOffsets)
{
    open(PAUSESCREEN_TACTICS);
    ASSERT_EQ(pausestate.screen, 18);
    EXPECT_EQ(VIEW_state.activepreset >= 0, true);
    EXPECT_EQ(previewon, 1);
    const PAUSETACTICSSTATE& t = PAUSE_tactics;
    click(520, 459); // the position selector
    ASSERT_EQ(t.selected, 1);
    EXPECT_EQ(MODEL_preview.highlighted, 1);
    const int32_t code = t.codes[1];
    // Presses and releases 3 units right of and 2 units above (500, 205), the point of no offset.
    // The engine's pair holds the vertical part first, so it reads -2 and then 3.
    run({{0, 500 + 3 * t.scale, 205 - 2 * t.scale, 0}, {0, 500 + 3 * t.scale, 205 - 2 * t.scale, 1},
         {0, 500 + 3 * t.scale, 205 - 2 * t.scale, 1}, {0, 500 + 3 * t.scale, 205 - 2 * t.scale, 0}});
    int8_t engine[17][2];
    // Read while the screen is still open, so the offsets must have reached the engine by the time
    // the button is released.
    FORM_getuseroffsets(0, engine);
    EXPECT_EQ(engine[code][0], -2);
    EXPECT_EQ(engine[code][1], 3);
    click(612, 459); // exit
    EXPECT_EQ(pausestate.screen, 1);
    EXPECT_EQ(previewon, 0);
}

TEST_F(MenuMatch, TheValueColumnStepsThroughTheSeventeenAttributesAndWraps)
{
    open(PAUSESCREEN_LINEUP);
    ASSERT_EQ(pausestate.screen, 19);
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    ASSERT_EQ(s.attribute, 0);
    // Attributes 0 to 15 lie in a row in the squad record, but attribute 16 has a place of its
    // own.
    auto value = [&](int32_t row, int32_t attribute) {
        const uint8_t* rec = matchsetup.side[0].squad[s.order[size_t(row)].squad];
        return std::to_string(rec[attribute == 16 ? DBPLAYER_ATTRIBUTE16 : DBPLAYER_ATTRIBUTES + attribute]);
    };
    // The text may be null, and building a std::string from null is undefined, so it becomes an
    // empty string.
    auto shown = [&] {
        const char* t = menustate.records[size_t(s.records[6])].text;
        return std::string(t ? t : "");
    };
    auto named = [](int32_t id) {
        const char* t = LANG_text(id);
        return std::string(t ? t : "");
    };
    for (int32_t r : {0, 4, 15})
        EXPECT_EQ(s.values[size_t(r)], value(r, 0)) << r;
    EXPECT_EQ(shown(), named(964));
    click(470, 287); // previous: from the first to the last
    EXPECT_EQ(s.attribute, 16);
    for (int32_t r : {0, 4, 15})
        EXPECT_EQ(s.values[size_t(r)], value(r, 16)) << r;
    EXPECT_EQ(shown(), named(825));
    // Starting from 16, three steps give 0, 1 and 2.
    for (int32_t k = 0; k < 3; ++k)
        click(555, 287); // next: round to the first and on
    EXPECT_EQ(s.attribute, 2);
    EXPECT_EQ(s.values[4], value(4, 2));
    EXPECT_EQ(shown(), named(95));
    EXPECT_EQ(pausestate.screen, 19);
}

// A screen over a match frame, in English and in French, written under the
// build and read back by the stock PNG reader.
class MenuFrames : public MenuMatch {
protected:
    void shoot(const char* name, PAUSESCREEN screen)
    {
        // The check at the end needs Python's png module, so the test is skipped where importing
        // it fails.
        if (std::system("/usr/bin/python3 -c 'import png' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-png is missing";
        const std::filesystem::path dir = std::filesystem::current_path() / "pauseframes";
        std::filesystem::create_directories(dir);
        REPLAY_init();
        // Thirty recorded steps give the replay screen something to play.
        for (int i = 0; i < 30; ++i) {
            VIEWHOST_step(1);
            REPLAY_record();
        }
        VIEW_hooks.PAUSE_draw = PAUSE_draw;
        VIEW_hooks.PAUSE_isopen = PAUSE_isopen;
        for (int32_t language : {0, 2}) {
            // Chosen before the screen opens, so that the texts it fetches while being built are
            // in this language.
            LANG_select(language);
            open(screen);
            ASSERT_EQ(pausestate.screen, screen);
            // Each screen is brought into a telling state first: the replay gets a press of fire
            // and thirteen idle ticks, the tactics a selected position, the line-up a chosen row.
            if (screen == 11) {
                run({{MENU_FIRE1}, {0}});
                for (int32_t k = 0; k < 12; ++k)
                    run({{0}});
            }
            if (screen == 18)
                click(520, 459);
            if (screen == 19)
                click(300, rowy(2));
            const CAMERAREC eye = VIEWHOST_followball();
            VIEWFRAME f = screen == 11 ? VIEWHOST_frame(0, &eye) : VIEWHOST_frame(screen == 18 ? 2 : 3);
            const std::string png = (dir / (std::string(name) + "_" + std::to_string(language) + ".png")).string();
            ASSERT_EQ(VIEWHOST_writepng(f, png), 1);
            // The picture must be 640 by 480 with more than 40 different pixel rows, which a blank
            // frame, all of whose rows are alike, cannot have. A failed assertion makes Python
            // exit with a code other than 0.
            const std::string check =
                "/usr/bin/python3 -c \"import png,sys; w,h,rows,info=png.Reader(filename=sys.argv[1]).read(); "
                "rows=list(rows); assert (w,h)==(640,480), (w,h); assert len(set(map(tuple,rows)))>40\" " + png;
            EXPECT_EQ(std::system(check.c_str()), 0) << png;
            keydevice = 0;
            run({{0}});
            // Released again, or the next language's screen would be closed by its first tick.
            keydevice = -1;
            EXPECT_EQ(pausestate.screen, 1);
            PAUSE_setscreen(PAUSESCREEN_NONE);
        }
        REPLAY_stopplay(-1);
        REPLAY_free();
    }
};

TEST_F(MenuFrames, Replay) { shoot("replay", PAUSESCREEN_REPLAY); }
TEST_F(MenuFrames, Tactics) { shoot("tactics", PAUSESCREEN_TACTICS); }
TEST_F(MenuFrames, Lineup) { shoot("lineup", PAUSESCREEN_LINEUP); }

} // namespace
} // namespace kova
