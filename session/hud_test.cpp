// The panel on a test clock with a recording text drawer: the queue and its
// timing, hiding and the big message, the clock texts, each message kind's
// texts and places, skipped kinds, and names too long for a line.
#include "session/hud.h"
#include "session/matchloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

#include "lib/sys/bytes.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "engine/stats.h"
#include "session/controls.h"
#include "session/hudtest.h"
#include "session/pause.h"
#include "view/art.h"
#include "view/kit.h"
#include "view/pal.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "tools/langwriter.h"

namespace kova {
namespace {

struct PRINTED {
    int32_t window, x, y, ramp;
    std::string text;
};
std::vector<PRINTED> printed;

void recordprint(int32_t w, int32_t x, int32_t y, int32_t ramp, const char* text)
{
    printed.push_back({w, x, y, ramp, text});
}
// Every character 8 pixels wide, lines 10 high.
int32_t recordwidth(int32_t, const char* text) { return int32_t(8 * std::strlen(text)); }
int32_t recordheight(int32_t) { return 10; }

class Hud : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    uint8_t squad[2][16][SQUADPLAYER_SIZE] = {};
    uint8_t attrs[22][PLAYERSTATS_SIZE] = {};
    const char* names[2][16] = {};

    void SetUp() override
    {
        svctestinit();
        std::vector<std::string> texts(1171);
        for (size_t i = 0; i < texts.size(); i++)
            texts[i] = "T" + std::to_string(i);
        texts[401] = "Foul by XXX";
        texts[455] = "Goal XXX";
        texts[727] = "Own goal XXX";
        texts[356] = "End of XXX";
        texts[44] = "first half";
        texts[1154] = "XXX in possession";
        texts[194] = "golden goal";
        texts[508] = "Injured";
        drive.put("fedata/LANG000.pog", LANGWRITER_file(texts));
        PATHS_init();
        LANG_init(0);
        OPTIONS_reset();
        OPTIONS_setraw(6, 1);
        std::memset(&matchstats, 0, sizeof matchstats);
        std::memset(&matchstate, 0, sizeof matchstate);
        std::memset(&matchclock, 0, sizeof matchclock);
        std::memset(&foulrecord, 0, sizeof foulrecord);
        std::memset(matchplayers, 0, sizeof matchplayers);
        std::memset(&drillstate, 0, sizeof drillstate);
        matchsetup = {};
        matchbooking = {0, -1, 0};
        static const char* teamnames[2][3] = {{"Northfield Rovers", "Northfield", "NFR"},
                                              {"Southport Albion", "Southport", "SPA"}};
        for (int t = 0; t < 2; t++) {
            matchsquad[t] = {};
            matchsquad[t].team.longname = teamnames[t][0];
            matchsquad[t].team.mediumname = teamnames[t][1];
            matchsquad[t].team.shortname = teamnames[t][2];
            matchteams[t].index = t;
            for (int s = 0; s < 16; s++) {
                squad[t][s][DBPLAYER_INITIAL] = uint8_t('A' + s);
                squad[t][s][DBPLAYER_SHIRT] = uint8_t(s + 1);
                matchsetup.side[t].squad[s] = squad[t][s];
                matchsquad[t].playernames[s] = t ? "Brook" : "Ashby";
            }
            for (int i = 0; i < 11; i++) {
                MATCHPLAYER& p = matchplayers[11 * t + i];
                p.team = &matchteams[t];
                p.attrs = attrs[11 * t + i];
                putle32(p.attrs + PS_SQUADINDEX, uint32_t(i));
                matchteams[t].players[i] = &p;
            }
        }
        HUD_drawer = {recordprint, recordwidth, recordheight};
        printed.clear();
        hudpanel = {};
        ticks = 0;
        HUD_reset();
        HUD_relayout();
    }
    // The panel alone back at its start, the match records kept.
    void SetUpState()
    {
        printed.clear();
        hudpanel = {};
        ticks = 0;
        HUD_reset();
        HUD_relayout();
    }
    const PRINTED* findramp(const std::string& text, int32_t ramp) const
    {
        for (const PRINTED& p : printed)
            if (p.text == text && p.ramp == ramp)
                return &p;
        return nullptr;
    }
    void TearDown() override { LANG_free(); }
    // Frames every 2 ticks until the clock reads t.
    void runto(uint32_t t)
    {
        while (ticks.load() < t) {
            ticks += 2;
            HUD_update();
        }
    }
    bool saw(int32_t window, const std::string& text) const
    {
        for (const PRINTED& p : printed)
            if (p.window == window && p.text == text)
                return true;
        return false;
    }
    const PRINTED* find(const std::string& text) const
    {
        for (const PRINTED& p : printed)
            if (p.text == text)
                return &p;
        return nullptr;
    }
};

TEST_F(Hud, ThreePostsSlideInTurnAndAFourthReplacesTheThird)
{
    HUD_post(5);
    HUD_post(6);
    HUD_post(13);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{5, 6, 13}));
    HUD_post(2);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{5, 6, 2}));
    EXPECT_EQ(HUD_isbusy(), 1);
    // 79 pixels up at a pixel per 2 ticks; with messages waiting there is
    // no hold: it turns and goes straight back down.
    runto(156);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
    runto(158);
    EXPECT_EQ(hudpanel.panely, 424);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEOUT);
    runto(316);
    EXPECT_EQ(hudpanel.queue.kinds[0], 6);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
    EXPECT_EQ(hudpanel.panely, 503);
    EXPECT_EQ(hudpanel.boxx, 6);
    EXPECT_EQ(hudpanel.boxy, 396);
}

TEST_F(Hud, ALoneMessageHoldsFourSecondsAndTheScoreBoxLeavesWhileItIsIn)
{
    HUD_post(5);
    runto(100);
    EXPECT_EQ(hudpanel.panely, 453);
    EXPECT_EQ(hudpanel.boxx, 6 - 50);
    EXPECT_EQ(hudpanel.boxy, 396 - 50);
    runto(158);
    EXPECT_EQ(hudpanel.state, HUD_HOLD);
    EXPECT_EQ(hudpanel.boxy, 396 - 79);
    runto(556);
    EXPECT_EQ(hudpanel.state, HUD_HOLD);
    runto(558);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEOUT);
    runto(716);
    EXPECT_EQ(hudpanel.state, HUD_IDLE);
    EXPECT_EQ(HUD_isbusy(), 0);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{0, 0, 0}));
}

// A host's virtual clock stands for the timer: the panel slides on it, not
// on the timer (which may run at any rate meanwhile), so a match played
// back on the same clock shows the same panel.
uint32_t hudvirtual = 0;
uint32_t hudvirtualnow() { return hudvirtual; }

TEST_F(Hud, ThePanelSlidesOnTheSessionsClockNotTheTimers)
{
    hudvirtual = 1000;
    MATCHLOOP_calls.now = hudvirtualnow;
    HUD_reset();
    HUD_post(5);
    for (int frame = 0; frame < 50; frame++) {
        hudvirtual += 2;
        ticks += 37; // the timer runs on at its own pace
        HUD_update();
    }
    EXPECT_EQ(hudpanel.panely, 453);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
    // The timer alone moves nothing.
    ticks += 5000;
    HUD_update();
    EXPECT_EQ(hudpanel.panely, 453);
    while (hudvirtual < 1000 + 558) {
        hudvirtual += 2;
        HUD_update();
    }
    EXPECT_EQ(hudpanel.state, HUD_SLIDEOUT);
    MATCHLOOP_calls.now = nullptr;
}

TEST_F(Hud, AFlushEmptiesTheQueueWhenTheMessageLeaves)
{
    HUD_post(5);
    HUD_post(6);
    HUD_flush();
    runto(400);
    EXPECT_EQ(hudpanel.state, HUD_IDLE);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(hudpanel.flushrequest, 0);
}

TEST_F(Hud, HiddenAndBigPanelsKeepOnlyTheShootOutKick)
{
    HUD_post(5);
    HUD_hide();
    EXPECT_EQ(hudpanel.state, HUD_HIDDEN);
    EXPECT_EQ(hudpanel.saved[0], HUD_SLIDEIN);
    HUD_post(6);
    HUD_post(10);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{5, 10, 0}));
    HUD_hide(); // already hidden: the stack stays
    EXPECT_EQ(hudpanel.saved[0], HUD_SLIDEIN);
    HUD_restore();
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
    EXPECT_EQ(hudpanel.saved, (std::array<int32_t, 2>{HUD_IDLE, HUD_IDLE}));

    // Hidden while idle: the kick waits for the next message posted and
    // follows it.
    SetUpState();
    HUD_hide();
    HUD_post(10);
    HUD_restore();
    EXPECT_EQ(hudpanel.state, HUD_IDLE);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{0, 10, 0}));
    HUD_post(5);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{5, 10, 0}));
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);

    // In the big state the kick waits and follows the big message.
    SetUpState();
    HUD_showbig(5);
    EXPECT_EQ(hudpanel.panely, 424);
    HUD_post(6);
    HUD_post(10);
    EXPECT_EQ(hudpanel.queue.kinds, (std::array<int32_t, 3>{5, 10, 0}));
    HUD_hidebig();
    EXPECT_EQ(hudpanel.queue.kinds[0], 10);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
}

TEST_F(Hud, TheShootOutStateOnlyRefreshesTheScoreBox)
{
    HUD_showshootout();
    EXPECT_EQ(hudpanel.state, HUD_SHOOTOUT);
    EXPECT_EQ(HUD_isbusy(), 0);
    HUD_post(5);
    EXPECT_EQ(hudpanel.queue.kinds[0], 0);
    HUD_endshootout();
    EXPECT_EQ(hudpanel.state, HUD_IDLE);
    EXPECT_EQ(hudpanel.shootout, 0);
}

TEST_F(Hud, ClockTexts)
{
    struct {
        int32_t seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {9, "0:09"}, {65, "1:05"}, {105, "1:45"}, {600, "10:00"}, {5999, "99:59"}};
    for (const auto& c : cases) {
        char b[16];
        HUD_clocktext(c.seconds, b);
        EXPECT_STREQ(b, c.text) << c.seconds;
    }
    // The box prints the match clock right-aligned beside the box.
    matchclock.matchseconds = 65;
    printed.clear();
    ticks = 10;
    HUD_update();
    const PRINTED* p = findramp("1:05", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->window, HUDWIN_BOXCLOCK);
    EXPECT_EQ(p->x, 6 + 79 - 9 - 8 * 4);
    EXPECT_EQ(p->y, 396 + 59);
    const PRINTED* shadow = findramp("1:05", 6);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->x, p->x + 2);
    // In practice the time left counts down and stops at 0:00.
    matchsetup.gametype = GAME_PRACTICE;
    drillstate.timelimit = 90;
    matchclock.matchseconds = 30;
    printed.clear();
    HUD_update();
    EXPECT_TRUE(saw(HUDWIN_BOXCLOCK, "1:00"));
    matchclock.matchseconds = 200;
    printed.clear();
    HUD_update();
    EXPECT_TRUE(saw(HUDWIN_BOXCLOCK, "0:00"));
    // With no score box (option 6 at 0) nothing of the box is printed.
    OPTIONS_setraw(6, 0);
    HUD_relayout();
    printed.clear();
    HUD_update();
    for (const PRINTED& q : printed)
        EXPECT_NE(q.window, HUDWIN_BOXCLOCK);
}

TEST_F(Hud, EachKindPrintsItsTextsInTheirPlaces)
{
    matchstats.score[0] = 2;
    matchstats.score[1] = 1;
    foulrecord.culprit = &matchplayers[11 + 3];
    matchstate.scorer = &matchplayers[4];
    matchstate.possteam = 1;
    matchstate.featured = &matchplayers[11 + 7];
    matchbooking = {2, 5, 0};
    matchstats.teamstats[0].header[TS::shots] = 7;
    matchstats.teamstats[1].header[TS::shots] = 3;
    matchstats.teamstats[0].header[TS::saves] = 5;
    matchstats.teamstats[1].header[TS::saves] = 2;
    matchstats.teamstats[0].header[TS::fouls] = 4;
    matchstats.teamstats[1].header[TS::fouls] = 9;
    matchstate.owner = &matchplayers[11 + 7];
    matchstats.shootout.flags = 0; // side 0 kicks
    matchstats.shootout.taker[0] = 2;
    matchstats.shootout.goals[0] = 3;
    matchstats.shootout.goals[1] = 4;
    struct {
        int32_t kind;
        const char* text;
        int32_t x, y; // -1: not checked
    } cases[] = {
        {1, "first half", (640 - 8 * 10) / 2, 7},
        {1, "2  NORTHFIELD ROVERS", 5, 19}, // no flags loaded: width 0
        {1, "SOUTHPORT ALBION  1", 640 - 5 - 8 * 19, 19},
        {3, "Foul by Brook, D. (4)", 0, 19}, // side 1: left-aligned at the flag width
        {7, "T835 Ashby, F. (6)", 640 - 8 * 18, 19}, // side 0: right-aligned
        {9, "SOUTHPORT ALBION in possession", (640 - 8 * 30) / 2, 7},
        {12, "Goal Ashby, E. (5)", 640 - 8 * 18, 19},
        {16, "End of first half", (640 - 8 * 17) / 2, 7},
        {23, "T957", (640 - 8 * 4) / 2, 7},
        {23, " 7  NORTHFIELD ROVERS", 0, 31},
        {23, "SOUTHPORT ALBION  3 ", 640 - 8 * 20, 31},
        {27, "T280", (320 - 8 * 4) / 2, 19},
        {27, "T698", 320 + (320 - 8 * 4) / 2, 19},
        {28, "Injured: Brook, H. (8)", 0, 19},
        {2, "2  NORTHFIELD ROVERS", 5, 19},
        {2, "SOUTHPORT ALBION  1", 640 - 5 - 8 * 19, 19},
        {5, "T1013", (640 - 8 * 5) / 2, 19},
        {6, "T1012", (640 - 8 * 5) / 2, 19},
        {8, "T1149 Ashby, F. (6)", 640 - 8 * 19, 19},
        {10, "Ashby, C. (3)", (640 - 8 * 13) / 2, 19}, // the kicking side's taker
        {13, "T355", (640 - 8 * 4) / 2, 7},
        {14, "T709 Brook, D. (4)", 0, 19},
        {20, "Goal Ashby, E. (5)", 640 - 8 * 18, 19},
        {20, "3  NORTHFIELD ROVERS", 5, 19}, // the shoot-out's goals, the scorer's block
        {24, "T888", (640 - 8 * 4) / 2, 7},
        {24, " 5  NORTHFIELD ROVERS", 0, 31},
        {24, "SOUTHPORT ALBION  2 ", 640 - 8 * 20, 31},
        {25, "T1150 Brook, H. (8)", 0, 19},
        {26, "T403", (640 - 8 * 4) / 2, 7},
        {26, " 4  NORTHFIELD ROVERS", 0, 31}, // fouls that reached a man, not cards
        {26, "SOUTHPORT ALBION  9 ", 640 - 8 * 20, 31},
        {29, "Brook, H. (8)", (640 - 8 * 13) / 2, 19}, // the ball's owner
    };
    for (const auto& c : cases) {
        SetUpState();
        printed.clear();
        HUD_post(c.kind);
        const PRINTED* p = find(c.text);
        ASSERT_NE(p, nullptr) << c.kind << " " << c.text;
        EXPECT_EQ(p->window, HUDWIN_PANEL);
        EXPECT_EQ(p->x, c.x) << c.kind << " " << c.text;
        EXPECT_EQ(p->y, c.y) << c.kind << " " << c.text;
    }
    // A placed line takes its own side's block only.
    SetUpState();
    printed.clear();
    HUD_post(3); // side 1's culprit
    EXPECT_NE(find("SOUTHPORT ALBION  1"), nullptr);
    EXPECT_EQ(find("2  NORTHFIELD ROVERS"), nullptr);
    // The kinds with nothing to show print nothing and take no blocks.
    for (int32_t kind : {4, 11, 18, 19, 22}) {
        SetUpState();
        printed.clear();
        HUD_post(kind);
        for (const PRINTED& p : printed)
            EXPECT_NE(p.window, HUDWIN_PANEL) << kind;
    }
}

// While a kick-off waits for a player's button, a line over the view names
// it: the keys when this machine's keyboard drives the taker, else fire;
// nothing once the kick-off is taken or for a computer taker.
TEST_F(Hud, AWaitingKickOffSaysWhichButtonTakesIt)
{
    CONTROLS_reset();
    controls.ownmachine = 0;
    const auto menuhook = VIEW_hooks.PAUSE_isopen;
    PADSLOT& pad = padslots[2];
    pad = {};
    pad.id = 2;
    MATCHPLAYER& taker = matchplayers[9];
    struct {
        int32_t phase, state, step;
        bool haspad;
        int32_t machine, device;
        const char* text; // null: no prompt
    } cases[] = {
        {PHASE_RESET, PS::kickoff, 3, true, 0, DEVICE_KEYBOARD, "T1152"},
        {PHASE_RESET, PS::kickoff, 3, true, 0, DEVICE_STICK, "T1170"},
        {PHASE_RESET, PS::kickoff, 3, true, 0, DEVICE_MOUSE, "T1170"},
        {PHASE_RESET, PS::kickoff, 3, true, 1, DEVICE_KEYBOARD, "T1170"}, // another machine's keyboard
        {PHASE_RESET, PS::kickoff, 3, false, 0, DEVICE_KEYBOARD, nullptr}, // a computer taker
        {PHASE_RESET, PS::kickoff, 2, true, 0, DEVICE_KEYBOARD, nullptr}, // still walking in
        {PHASE_INPLAY, PS::kickoff, 3, true, 0, DEVICE_KEYBOARD, nullptr},
        {PHASE_RESET, PS::kick, 3, true, 0, DEVICE_KEYBOARD, nullptr}, // taken
    };
    for (const auto& c : cases) {
        SetUpState();
        matchstate.phase = c.phase;
        taker.state = c.state;
        taker.statearg = c.step;
        taker.pad = c.haspad ? &pad : nullptr;
        controlslots[2] = CONTROLSLOT{c.machine, c.device, 0, 0, 0, 0, 0, 0};
        VIEW_hooks.PAUSE_isopen = nullptr;
        printed.clear();
        HUD_update();
        int32_t prompts = 0;
        for (const PRINTED& p : printed)
            prompts += p.window == HUDWIN_PROMPT;
        const std::string what = std::to_string(c.phase) + " " + std::to_string(c.state) + " " +
            std::to_string(c.step) + " " + std::to_string(c.device) + " machine " + std::to_string(c.machine);
        if (!c.text) {
            EXPECT_EQ(prompts, 0) << what;
            continue;
        }
        EXPECT_EQ(prompts, 2) << what << ": the line and its shadow";
        const PRINTED* p = findramp(c.text, 0);
        ASSERT_NE(p, nullptr) << what;
        EXPECT_EQ(p->window, HUDWIN_PROMPT);
        EXPECT_EQ(p->x, VIEW_viewport.windowx + (VIEW_viewport.windowwidth - 8 * 5) / 2) << what << ": centred";
    }
    VIEW_hooks.PAUSE_isopen = menuhook;
    taker.pad = nullptr;
    taker.state = taker.statearg = 0;
    CONTROLS_reset();
}

TEST_F(Hud, PracticeMessagesNameTheDrillAndItsResult)
{
    matchsetup.gametype = GAME_PRACTICE;
    struct {
        int32_t setpiece, drill, total, attempts;
        const char* text;
    } cases[] = {
        {0, 2, 65, 3, "T459"},
        {1, 2, 65, 3, "T459 1:05"},
        {1, 0, 125, 3, "T246 2:05"},
        {1, 5, 3, 5, "T735 50%"},
        {1, 5, 0, -1, "T735 0%"},
    };
    for (const auto& c : cases) {
        SetUpState();
        pausestate.practicesetpiece = c.setpiece;
        drillstate.drilltype = c.drill;
        drillstate.total = c.total;
        drillstate.attempts = c.attempts;
        HUD_post(21);
        const PRINTED* p = find(c.text);
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_EQ(p->y, 7);
        // Practice names its two sides with texts of its own.
        EXPECT_NE(find("0  T280"), nullptr);
        EXPECT_NE(find("T698  0"), nullptr);
    }
    pausestate.practicesetpiece = 0;
}

// The controller screen's panel heads its left column (side 0) and its
// right column (side 1) with the names the team blocks then give those
// sides: side 0 defends the drill's goal, side 1 takes the set pieces.
TEST_F(Hud, PracticeColumnsAreHeadedAsTheirSidesAreNamed)
{
    matchsetup.gametype = GAME_PRACTICE;
    HUD_post(2); // both team blocks
    const PRINTED* left = find("0  T" + std::to_string(HUD_DEFENDTEXT));
    const PRINTED* right = find("T" + std::to_string(HUD_ATTACKTEXT) + "  0");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_LT(left->x, 320);
    EXPECT_GE(right->x, 320);
    SetUpState();
    HUD_post(27);
    struct {
        int32_t text, from, to; // the half of the panel it is centred in
    } heads[] = {{HUD_DEFENDTEXT, 0, 320}, {HUD_ATTACKTEXT, 320, 640}};
    for (const auto& h : heads) {
        const PRINTED* p = find("T" + std::to_string(h.text));
        ASSERT_NE(p, nullptr) << h.text;
        EXPECT_EQ(p->x, h.from + (320 - recordwidth(0, p->text.c_str())) / 2) << h.text;
        EXPECT_LT(p->x, h.to) << h.text;
    }
}

// A player's label keeps clear of what the panel draws over the picture:
// the score box (wherever it slides), the message panel's band while a
// message shows, the shoot-out tally.
TEST_F(Hud, LabelsKeepClearOfThePanelsBoxes)
{
    struct {
        const char* what;
        int32_t option6, message, shootout;
        int32_t l, t, r, b, clear;
    } cases[] = {
        {"mid-screen", 1, 0, 0, 300, 200, 320, 212, 1},
        {"on the score box", 1, 0, 0, 40, 440, 60, 452, 0},
        {"the box is off", 0, 0, 0, 40, 440, 60, 452, 1},
        {"the panel's band, idle", 1, 0, 0, 300, 440, 320, 452, 1},
        {"the panel's band, a message up", 1, 1, 0, 300, 440, 320, 452, 0},
        {"over the tally", 1, 0, 1, 300, 30, 320, 42, 0},
        {"no tally", 1, 0, 0, 300, 30, 320, 42, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpState();
        OPTIONS_setraw(6, c.option6);
        if (c.message)
            HUD_post(1);
        hudpanel.shootout = c.shootout;
        EXPECT_EQ(HUD_clearof(c.l, c.t, c.r, c.b), c.clear);
    }
    OPTIONS_setraw(6, 1);
}

TEST_F(Hud, ASkippedMessageLetsTheNextOneFollowAtOnce)
{
    // Kind 3 without a culprit: nothing slides in.
    HUD_post(3);
    EXPECT_EQ(hudpanel.state, HUD_IDLE);
    EXPECT_EQ(hudpanel.queue.kinds[0], 0);
    // Coming up from the queue it is skipped too and the next one follows.
    HUD_post(5);
    HUD_post(3);
    HUD_post(6);
    runto(320);
    EXPECT_EQ(hudpanel.queue.kinds[0], 6);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEIN);
}

TEST_F(Hud, TheBigTextDropsFromAboveTheScreen)
{
    HUD_post(15);
    EXPECT_EQ(hudpanel.big.y, -10);
    EXPECT_EQ(hudpanel.big.targety, 240 - 10 - 80);
    EXPECT_STREQ(hudpanel.big.text, "GOLDEN GOAL");
    runto(40);
    EXPECT_EQ(hudpanel.big.y, 30);
    printed.clear();
    runto(42);
    const PRINTED* p = find("GOLDEN GOAL");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->window, HUDWIN_SCREEN);
    EXPECT_EQ(p->ramp, 6);
    EXPECT_EQ(p->y, hudpanel.big.y + 2);
    // Neither panel nor box while it shows.
    for (const PRINTED& q : printed)
        EXPECT_EQ(q.window, HUDWIN_SCREEN);
    runto(400);
    EXPECT_EQ(hudpanel.state, HUD_HOLD);
    runto(160 + 700);
    EXPECT_EQ(hudpanel.state, HUD_SLIDEOUT);
}

TEST_F(Hud, NamesFromFilesAndPeersAreCutToTheLine)
{
    // A surname far longer than any line: the line is cut, nothing overruns.
    static std::string longname(600, 'W');
    matchsquad[1].playernames[3] = longname.c_str();
    static std::string longteam(400, 'Q');
    matchsquad[0].team.longname = matchsquad[0].team.mediumname = matchsquad[0].team.shortname = longteam.c_str();
    foulrecord.culprit = &matchplayers[11 + 3];
    HUD_post(3);
    ASSERT_FALSE(printed.empty());
    for (const PRINTED& p : printed)
        EXPECT_LT(p.text.size(), 256u);
    printed.clear();
    HUD_drawshootout();
    // The team name is cut to its 320 pixels.
    ASSERT_FALSE(printed.empty());
    EXPECT_LE(printed[0].text.size(), 40u);
}

// The panel over a seeded match frame on the synthetic disc, written as
// PNGs under the build folder and read back by a stock PNG reader: the
// pixels that differ from the bare frame lie where the panel, the box and
// the tally are.
TEST_F(HudFrame, ThePanelTheBoxAndTheTallyOverAMatchFrame)
{
    const std::string bare = write(VIEWHOST_frame(1), "bare");
    hudpanel = {};
    ticks = 0;
    HUD_init();
    HUD_installhooks();
    matchstats.score[0] = 2;
    matchstats.score[1] = 1;
    matchclock.matchseconds = 1234;
    HUD_drawclock();
    // Idle: only the score box, in the lower left corner.
    const std::string idle = write(VIEWHOST_frame(1), "panel_idle");
    // A period message fully in (200 ticks later), the box gone up.
    HUD_post(1);
    ticks = 200;
    const std::string period = write(VIEWHOST_frame(1), "panel_period");
    EXPECT_EQ(hudpanel.state, HUD_HOLD);
    // The shoot-out tally across the top.
    matchstats.shootout.goals[0] = 3;
    matchstats.shootout.goals[1] = 2;
    matchstats.shootout.marks[0][0] = 2;
    matchstats.shootout.marks[0][1] = 1;
    matchstats.shootout.marks[1][0] = 2;
    HUD_showshootout();
    const std::string tally = write(VIEWHOST_frame(1), "panel_shootout");

    struct {
        std::string png;
        std::string box; // x0,y0,x1,y1
    } cases[] = {
        {idle, "6,396,84,475"},
        {period, "0,424,639,479"},
        {tally, "0,0,639,79"},
    };
    std::vector<std::pair<std::string, std::string>> pngs;
    for (const auto& c : cases)
        pngs.push_back({c.png, c.box});
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), std::size(cases));
    for (size_t k = 0; k < d.size(); k++) {
        SCOPED_TRACE(cases[k].png);
        EXPECT_EQ(d[k].w, 640);
        EXPECT_EQ(d[k].h, 480);
        EXPECT_GT(d[k].inside, 300);
        // Everything that changed is inside the box.
        EXPECT_EQ(d[k].inside, d[k].all);
    }
}

// A window's pixels row by row (none for no window), the current window
// kept.
std::vector<uint32_t> windowpixels(WINDOW* w)
{
    std::vector<uint32_t> px;
    if (!w)
        return px;
    WINDOW saved[2];
    savewindow(saved);
    window(w);
    for (int32_t y = 0; y < w->wheight; y++)
        for (int32_t x = 0; x < w->wwidth; x++)
            px.push_back(readpixel(x, y));
    restorewindow(saved);
    return px;
}

// A national side's flag is its shape of the art by team id; any other side
// gets three bands of its kit colours. (The flags are made once a match:
// the art row is let go afterwards.)
TEST_F(HudFrame, FlagsByTeamIdElseBandsInTheKitColours)
{
    auto image = [](int32_t side) { return windowpixels(hudpanel.flags[size_t(side)]); };
    auto bands = [](int32_t side) {
        uint8_t colours[18];
        KIT_flagcolours(side, colours, 0);
        std::vector<uint32_t> px(32 * 20);
        for (int32_t y = 0; y < 20; y++)
            for (int32_t x = 0; x < 32; x++)
                px[size_t(32 * y + x)] = PAL_nearest(colours + 6 * std::min(x / 11, 2), 36);
        return px;
    };
    uint8_t* kept[2] = {matchsetup.side[0].team, matchsetup.side[1].team};
    uint8_t teams[2][DBTEAM_SIZE] = {};
    for (int32_t side = 0; side < 2; side++) {
        if (kept[side])
            std::memcpy(teams[side], kept[side], DBTEAM_SIZE);
        matchsetup.side[side].team = teams[side];
    }
    putle32(teams[0] + DBTEAM_ID, 69); // in the table
    putle32(teams[1] + DBTEAM_ID, 100001); // a club
    hudpanel = {};
    ticks = 0;
    HUD_init();
    for (int32_t side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        ASSERT_NE(hudpanel.flags[size_t(side)], nullptr);
        EXPECT_EQ(hudpanel.flags[size_t(side)]->wwidth, 32);
        EXPECT_EQ(hudpanel.flags[size_t(side)]->wheight, 20);
    }
    EXPECT_EQ(image(1), bands(1));
    const std::vector<uint32_t> national = image(0);
    EXPECT_NE(national, bands(0));
    EXPECT_GT(std::set<uint32_t>(national.begin(), national.end()).size(), 2u); // its art's colours and frame
    for (int32_t side = 0; side < 2; side++)
        matchsetup.side[side].team = kept[side];
}

// The clock printed over the panel each frame clears its own place only:
// the team blocks' line above reaches down into the clock's rows (the
// tails of "Goalkeeping" and "Shooting" in the penalty drill), and the
// panel drawn afresh and the panel after a frame show them the same.
TEST_F(HudFrame, TheClockInThePanelLeavesTheTeamBlocksWhole)
{
    hudpanel = {};
    ticks = 0;
    HUD_init();
    HUD_installhooks();
    const MATCHSETUP keptsetup = matchsetup;
    const DRILLSTATE keptdrill = drillstate;
    matchsetup.gametype = GAME_PRACTICE;
    pausestate.practicesetpiece = 1;
    drillstate.drilltype = DRILL_PENALTY;
    drillstate.timelimit = 5;
    HUD_post(21);
    ticks = 200;
    VIEWHOST_frame(1);
    ASSERT_EQ(hudpanel.state, HUD_HOLD);
    ASSERT_TRUE(hudpanel.clockinpanel);
    WINDOW* w = hudpanel.panelwindow;
    ASSERT_NE(w, nullptr);
    auto image = [w] { return windowpixels(w); };
    HUD_drawpanel();
    const std::vector<uint32_t> whole = image();
    VIEWHOST_frame(1);
    const std::vector<uint32_t> after = image();
    // Below the clock's line top, at the blocks' ends (the clock is centred).
    int32_t ink = 0, changed = 0;
    for (int32_t y = hudpanel.linetwo[1]; y < w->wheight - 2; y++)
        for (int32_t x = 0; x < w->wwidth; x++) {
            if (x >= w->wwidth / 3 && x < 2 * w->wwidth / 3)
                continue;
            const size_t i = size_t(y * w->wwidth + x);
            ink += whole[i] != 254;
            changed += whole[i] != after[i];
        }
    EXPECT_GT(ink, 0); // the tails are there to cut
    EXPECT_EQ(changed, 0);
    pausestate.practicesetpiece = 0;
    drillstate = keptdrill;
    matchsetup = keptsetup;
}

// The replay's two icons and the set-piece indicator (art row 17, remapped
// to the match palette here) keep their transparent colour: drawn over a
// filled window they leave its colour at their corners, outside their discs.
TEST_F(HudFrame, TheRowOfTheReplayIconsKeepsItsTransparentColour)
{
    hudpanel = {};
    ticks = 0;
    HUD_init();
    SHAPEFILE* bank = reinterpret_cast<SHAPEFILE*>(ART_get(17));
    ASSERT_NE(bank, nullptr);
    constexpr uint8_t FILL = 7;
    WINDOW* w = createwindowadr(64, 64, 8, 0);
    ASSERT_NE(w, nullptr);
    WINDOW saved[2];
    savewindow(saved);
    for (const char* name : {"rep1", "rep2", "rset"}) {
        SCOPED_TRACE(name);
        SHAPE* s = locateshapez(bank, name);
        ASSERT_NE(s, nullptr);
        window(w);
        drawrect(0, 0, 64, 64, FILL);
        scaletmaskffactor2(0x10000, s, 0, 0);
        const int32_t sw = shapewidth(s), sh = shapeheight(s);
        for (auto [x, y] : {std::pair{0, 0}, {sw - 1, 0}, {0, sh - 1}, {sw - 1, sh - 1}})
            EXPECT_EQ(readpixel(x, y), FILL) << x << "," << y;
        EXPECT_NE(readpixel(sw / 2, sh / 2), FILL);
    }
    restorewindow(saved);
    removewindow(w);
}

// After a match its art goes, the fonts' tables with it, and the panel is
// freed: the score display stepped in the front end's options then redraws
// the clock without reaching into that art.
TEST_F(HudFrame, AfterTheMatchTheOptionsClockReachesNoneOfItsArt)
{
    hudpanel = {};
    ticks = 0;
    HUD_init();
    HUD_installhooks();
    ASSERT_NE(hudpanel.fonts[0], nullptr);
    ART_freeall();
    FEFONT_purge_font_tables();
    HUD_free();
    for (int32_t step = 0; step < 4; step++)
        OPTIONS_set(OPT_SCOREDISPLAY, OPTIONS_NEXT);
    EXPECT_EQ(hudpanel.fonts[0], nullptr);
    EXPECT_EQ(hudpanel.boxshapes[0], nullptr);
}

} // namespace
} // namespace kova
