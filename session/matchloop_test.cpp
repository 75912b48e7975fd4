// The session loop's clock, step loop, mode machine and period table against
// recording stand-ins for the controllers and the menu; the length change
// against the engine's own clock; a goal's replay in a headless match on the
// synthetic disc.
#include "session/matchloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "lib/gfx/linpoly.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "engine/testhost.h"
#include "view/director.h"
#include "view/playback.h"
#include "view/replay.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

struct RECORD {
    int32_t reads = 0, polls = 0, ticks = 0, freed = -1, openedmain = -1, hotkey = -1, hotkeydevice = -1;
    int32_t backlogged = 0;
    int32_t failpollat = -1; // the poll (counted from 1) that finds no frame
    int32_t exitat = -1, exitwith = 0; // the menu tick that sets an exit state
    int32_t interruptsat = -1; // the menu tick during which 3 interrupts fall
    int32_t menuopen = 1, openanswer = 1, anyinput = 0;
    std::vector<int32_t> pressed; // menu commands held this step
    std::vector<int32_t> tested;
};
// Global because the entries of MATCHLOOP_calls are plain function pointers: a lambda stored there
// can't capture, so it has to reach its data through a name with static lifetime.
RECORD rec;

struct MatchLoop : ::testing::Test {
    void SetUp() override
    {
        rec = RECORD{};
        // Again here: some tests call SetUp once per case.
        MATCHLOOP_resetcalls();
        MATCHLOOP_reset();
        // The game type lives outside the loop record, so MATCHLOOP_reset can't be relied on for
        // it. Friendly is the ordinary case; a demo takes any input as its key and refuses
        // scripted sequences.
        matchsetup.gametype = GAME_FRIENDLY;
        MATCHLOOPCALLS& c = MATCHLOOP_calls;
        c.LINK_isbacklogged = [] { return rec.backlogged; };
        c.CONTROLS_read = [] { rec.reads++; };
        // The count goes up before the comparison, so failpollat 1 makes the very first poll fail.
        // Only that one poll answers -1; a later poll would find a frame again.
        c.INPUT_poll = [] { return ++rec.polls == rec.failpollat ? -1 : 1; };
        c.PAUSE_isopen = [] { return rec.menuopen; };
        // The menu tick doubles as the step counter in menu mode. It is also the place where a
        // test can make something happen in the middle of a run, after the loop has begun its
        // steps.
        c.PAUSE_tick = [] {
            rec.ticks++;
            if (rec.ticks == rec.exitat)
                matchloop.exitstate = rec.exitwith;
            // Calling the timer from within a step imitates interrupts that fall while the loop is
            // busy, but on one thread, so the outcome is the same each time.
            if (rec.ticks == rec.interruptsat)
                for (int i = 0; i < 3; i++)
                    MATCHLOOP_timer();
        };
        // Every question is logged before it is answered, so a test can check the order of the
        // commands and where the search stopped. A held command is reported from device 3, a
        // number that can't be confused with the -1 of no device or the master's 0.
        c.INPUT_testmenukey = [](int32_t command, int32_t* device) {
            rec.tested.push_back(command);
            for (int32_t p : rec.pressed)
                if (p == command) {
                    *device = 3;
                    return 1;
                }
            *device = -1;
            return 0;
        };
        c.INPUT_anyinput = [] { return rec.anyinput; };
        c.PAUSE_openmain = [](int32_t machine) {
            rec.openedmain = machine;
            return rec.openanswer;
        };
        // Both openers share openanswer: 0 makes the menu refuse the screen. The arguments are
        // recorded even then, which lets a test tell a refused screen from one that was never
        // asked for.
        c.PAUSE_hotkey = [](int32_t kind, int32_t machine) {
            rec.hotkey = kind;
            rec.hotkeydevice = machine;
            return rec.openanswer;
        };
        c.PAUSE_freeslot = [](int32_t id) { rec.freed = id; };
    }
};

// The expected grants fit a fraction that grows by 30 an interrupt and yields a step on reaching
// 100: 30, 60, 90, 120 gives the fourth interrupt and leaves 20; 50, 80, 110 the seventh, leaving
// 10; 40, 70, 100 the tenth, leaving 0.
TEST_F(MatchLoop, TheTimerGrantsThirtyStepsInAHundredInterrupts)
{
    // The third, seventh and tenth interrupt of each ten grant a step.
    std::vector<int> granted;
    for (int i = 1; i <= 100; i++) {
        int32_t before = matchloop.pendingticks;
        MATCHLOOP_timer();
        if (matchloop.pendingticks != before)
            granted.push_back(i);
    }
    EXPECT_EQ(matchloop.pendingticks, 30);
    EXPECT_EQ(rec.reads, 30); // one input frame sent per step
    EXPECT_EQ(matchloop.tickfraction, 0);
    ASSERT_GE(granted.size(), 3u);
    EXPECT_EQ(granted[0], 4);
    EXPECT_EQ(granted[1], 7);
    EXPECT_EQ(granted[2], 10);
}

// Ten interrupts are worth three steps. With the link backlogged those three are lost for good:
// the next ten yield 3 and not 6, so the loop doesn't rush to catch up once the link is free.
TEST_F(MatchLoop, ABackloggedLinkDropsTheStepAndSendsNothing)
{
    rec.backlogged = 1;
    for (int i = 0; i < 10; i++)
        MATCHLOOP_timer();
    EXPECT_EQ(matchloop.pendingticks, 0);
    EXPECT_EQ(rec.reads, 0);
    EXPECT_EQ(matchloop.tickfraction, 0); // the fraction was spent all the same
    rec.backlogged = 0;
    for (int i = 0; i < 10; i++)
        MATCHLOOP_timer();
    EXPECT_EQ(matchloop.pendingticks, 3);
    EXPECT_EQ(rec.reads, 3);
}

// Runs of steps in menu mode (each step one menu tick).
struct RUNCASE {
    // Rows are filled by position: first the state before the run and the trigger points, then the
    // steps that must have run and the count left pending.
    const char* what;
    int32_t pending, failpollat, exitat, exitwith, interruptsat;
    int32_t ticksrun, pendingafter;
};

TEST_F(MatchLoop, TheStepLoopWaitsDropsAndKeepsLateInterrupts)
{
    // The interrupt rows follow from the fraction of 90 set below: three interrupts take it to
    // 120, 50 and 80, which grants one step. With 3 pending and all run, that one remains. With
    // the third poll failing, 2 steps run, 1 is left over and the new one makes 2. A run must
    // therefore neither execute nor erase steps granted after it began.
    const RUNCASE cases[] = {
        {"all steps run", 5, -1, -1, 0, -1, 5, 0},
        {"a missing frame leaves the rest pending", 5, 3, -1, 0, -1, 2, 3},
        {"no frame at all", 4, 1, -1, 0, -1, 0, 4},
        {"leave drops the rest", 5, -1, 2, EXIT_LEAVE, -1, 2, 0},
        {"again drops the rest", 5, -1, 3, EXIT_AGAIN, -1, 3, 0},
        {"a period over does not stop the run", 5, -1, 2, EXIT_PERIODOVER, -1, 5, 0},
        {"an interrupt during the run is kept", 3, -1, -1, 0, 2, 3, 1},
        {"kept also when the run waits", 3, 3, -1, 0, 1, 2, 2},
    };
    for (const RUNCASE& c : cases) {
        // Clears the counters as well as the loop state; otherwise the polls and ticks of the
        // previous row would shift the trigger points of this one.
        SetUp();
        matchloop.mode = matchloop.syncedmode = MATCHLOOP_MENU;
        matchloop.pendingticks = c.pending;
        matchloop.tickfraction = 90; // the next interrupt grants a step
        rec.failpollat = c.failpollat;
        rec.exitat = c.exitat;
        rec.exitwith = c.exitwith;
        rec.interruptsat = c.interruptsat;
        MATCHLOOP_runticks();
        EXPECT_EQ(rec.ticks, c.ticksrun) << c.what;
        EXPECT_EQ(matchloop.pendingticks, c.pendingafter) << c.what;
        EXPECT_EQ(matchloop.mode, MATCHLOOP_MENU) << c.what;
    }
}

// One row of the mode machine: the mode, the request words, the keys and
// the menu's answers, and what follows.
struct MODECASE {
    // Filled by position: the state going in, the keys and answers, then the returned mode and the
    // words that must have changed or been left alone. Inserting a field in the middle would shift
    // every row.
    const char* what;
    int32_t mode, gametype, replayrequest, sequencerequest, hotkeyslocked, sequencestate;
    std::vector<int32_t> pressed;
    int32_t anyinput, menuopen, openanswer;
    int32_t next, exitstate, replayend, replayrequestafter, sequencestateafter;
};

TEST_F(MatchLoop, TheModeMachine)
{
    const int32_t F = GAME_FRIENDLY, D = GAME_DEMO;
    // Rows that hold key 2 along with a request show precedence: in play, a replay or sequence
    // request wins over the menu key. In a replay the key sets replayend to 2 and clears the
    // request, so 3 with request 1 becomes 0 with request 0; locked hot keys leave both as they
    // were. A sequence that cuts a replay ends it with 1 but keeps the request, so it can be taken
    // up again, and a replay taken up during a sequence marks that sequence ended.
    const MODECASE cases[] = {
        {"play stays play", 0, F, 0, 0, 0, 1, {}, 0, 0, 1, 0, 0, 0, 0, 1},
        {"replay request", 0, F, 1, 0, 0, 1, {2}, 0, 0, 1, 3, 0, 0, 1, 1},
        {"sequence request", 0, F, 0, 1, 0, 0, {2}, 0, 0, 1, 4, 0, 0, 0, 0},
        {"main list key", 0, F, 0, 0, 0, 1, {2}, 0, 0, 1, 1, 0, 0, 0, 1},
        {"hot key", 0, F, 0, 0, 0, 1, {9}, 0, 0, 1, 1, 0, 0, 0, 1},
        {"refused hot key", 0, F, 0, 0, 0, 1, {9}, 0, 0, 0, 0, 0, 0, 0, 1},
        {"locked hot keys", 0, F, 0, 0, 1, 1, {2}, 0, 0, 1, 0, 0, 0, 0, 1},
        {"demo key leaves", 0, D, 0, 0, 0, 1, {}, 1, 0, 1, 0, EXIT_LEAVE, 0, 0, 1},
        {"demo ignores the menu keys", 0, D, 0, 0, 0, 1, {2}, 0, 0, 1, 0, 0, 0, 0, 1},
        {"menu open", 1, F, 0, 0, 0, 1, {}, 0, 1, 1, 1, 0, 0, 0, 1},
        {"menu closed", 1, F, 0, 0, 0, 1, {}, 0, 0, 1, 0, 0, 0, 0, 1},
        {"replay runs", 3, F, 1, 0, 0, 1, {}, 0, 0, 1, 3, 0, 0, 1, 1},
        {"replay ends", 3, F, 0, 0, 0, 1, {}, 0, 0, 1, 0, 0, 1, 0, 1},
        {"replay skipped", 3, F, 1, 0, 0, 1, {2}, 0, 0, 1, 0, 0, 2, 0, 1},
        {"replay skip locked", 3, F, 1, 0, 1, 1, {2}, 0, 0, 1, 3, 0, 0, 1, 1},
        {"demo replay skipped by any input", 3, D, 1, 0, 0, 1, {}, 1, 0, 1, 0, 0, 2, 0, 1},
        {"sequence cuts the replay", 3, F, 1, 1, 0, 0, {}, 0, 0, 1, 4, 0, 1, 1, 0},
        {"sequence runs", 4, F, 0, 0, 0, 0, {}, 0, 0, 1, 4, 0, 0, 0, 0},
        {"sequence ended", 4, F, 0, 0, 0, 1, {}, 0, 0, 1, 0, 0, 0, 0, 1},
        {"sequence skipped", 4, F, 0, 0, 0, 0, {2}, 0, 0, 1, 0, 0, 0, 0, 2},
        {"sequence skip locked", 4, F, 0, 0, 1, 0, {2}, 0, 0, 1, 4, 0, 0, 0, 0},
        {"replay during a sequence", 4, F, 1, 0, 0, 0, {}, 0, 0, 1, 3, 0, 0, 0, 1},
        {"highlights unchanged", 2, F, 1, 1, 0, 0, {2}, 1, 0, 1, 2, 0, 0, 1, 0},
    };
    for (const MODECASE& c : cases) {
        SetUp();
        matchsetup.gametype = c.gametype;
        matchloop.replayrequest = c.replayrequest;
        matchloop.sequencerequest = c.sequencerequest;
        matchloop.hotkeyslocked = c.hotkeyslocked;
        matchloop.sequencestate = c.sequencestate;
        rec.pressed = c.pressed;
        rec.anyinput = c.anyinput;
        rec.menuopen = c.menuopen;
        rec.openanswer = c.openanswer;
        // The next mode is taken from the return value; the other effects are read from the loop
        // record.
        EXPECT_EQ(MATCHLOOP_mode(c.mode), c.next) << c.what;
        EXPECT_EQ(matchloop.exitstate, c.exitstate) << c.what;
        EXPECT_EQ(matchloop.replayend, c.replayend) << c.what;
        EXPECT_EQ(matchloop.replayrequest, c.replayrequestafter) << c.what;
        EXPECT_EQ(matchloop.sequencestate, c.sequencestateafter) << c.what;
    }
}

TEST_F(MatchLoop, HotKeysAreTestedInOrderAndTheFirstMatchDecides)
{
    // Commands 6 and 7 both held: 6 comes first and opens screen 0.
    rec.pressed = {7, 6};
    // The keys are listed as 7, 6 on purpose: the loop's own order decides, not the order in which
    // they are held. Command 2, the main list, is asked about first.
    EXPECT_EQ(MATCHLOOP_mode(MATCHLOOP_PLAY), MATCHLOOP_MENU);
    EXPECT_EQ(rec.hotkey, 0);
    EXPECT_EQ(rec.hotkeydevice, 3);
    EXPECT_EQ(rec.tested, (std::vector<int32_t>{2, 6}));
    // A refused screen ends the test: nothing after it is tried.
    SetUp();
    // Command 5 is held too, but the search stops at 13 although its screen was refused. A
    // fall-through to the next held key would show up as a longer log.
    rec.pressed = {13, 5};
    rec.openanswer = 0;
    EXPECT_EQ(MATCHLOOP_mode(MATCHLOOP_PLAY), MATCHLOOP_PLAY);
    EXPECT_EQ(rec.hotkey, 4);
    EXPECT_EQ(rec.tested, (std::vector<int32_t>{2, 6, 7, 9, 4, 8, 13}));
    // Every command and its screen.
    const int32_t commands[12][2] = {{6, 0}, {7, 2}, {9, 9}, {4, 3}, {8, 6}, {13, 4},
                                     {10, 7}, {11, 8}, {1, 10}, {14, 11}, {12, 5}, {5, 1}};
    for (const auto& k : commands) {
        SetUp();
        rec.pressed = {k[0]};
        EXPECT_EQ(MATCHLOOP_mode(MATCHLOOP_PLAY), MATCHLOOP_MENU) << k[0];
        EXPECT_EQ(rec.hotkey, k[1]) << k[0];
        EXPECT_EQ(rec.openedmain, -1);
    }
    SetUp();
    // The main list beats a hot key held in the same step, and the hot key's opener isn't called
    // at all.
    rec.pressed = {2, 6};
    EXPECT_EQ(MATCHLOOP_mode(MATCHLOOP_PLAY), MATCHLOOP_MENU);
    EXPECT_EQ(rec.openedmain, 3);
    EXPECT_EQ(rec.hotkey, -1);
}

TEST_F(MatchLoop, PeriodTableAndLengths)
{
    // a and b are worked out by hand from the draws. For {10, 7, 5}: 7 is odd, so a is 1; 5 is
    // odd, so b is 1 - 1 = 0. Only the lowest bit of a draw counts.
    struct {
        int32_t m, draw1, draw2, a, b;
    } cases[] = {{2, 0, 0, 0, 1}, {4, 1, 0, 1, 1}, {45, 2, 3, 0, 0}, {10, 7, 5, 1, 0}};
    for (const auto& c : cases) {
        MATCHLOOP_buildperiods(c.m, c.draw1, c.draw2);
        const auto& p = MATCHLOOP_periods;
        // Sides and kick-off swap between the two halves and again between the halves of extra
        // time. An extra half is a third of a normal one: for 45 minutes, 2700 and 900 seconds.
        // The shoot-out has length 0 and fixed sides whatever the draws.
        const PERIODREC want[5] = {{0, c.m * 60, c.a, c.b},
                                   {1, c.m * 60, 1 - c.a, 1 - c.b},
                                   {2, c.m * 20, c.a, c.b},
                                   {2, c.m * 20, 1 - c.a, 1 - c.b},
                                   {3, 0, 0, 1}};
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(p[i].kind, want[i].kind) << c.m << " " << i;
            EXPECT_EQ(p[i].length, want[i].length) << c.m << " " << i;
            EXPECT_EQ(p[i].side, want[i].side) << c.m << " " << i;
            EXPECT_EQ(p[i].kickoff, want[i].kickoff) << c.m << " " << i;
        }
    }
    const int32_t minutes[9][2] = {{0, 2}, {1, 4}, {2, 6}, {3, 8}, {4, 10}, {5, 20}, {6, 45}, {7, 2}, {-1, 2}};
    for (const auto& m : minutes)
        EXPECT_EQ(MATCHLOOP_halfminutes(m[0]), m[1]) << m[0];
    // The jump to the shoot-out or the end.
    const int32_t jumps[4][2] = {{1, 4}, {2, 5}, {0, 2}, {3, 2}};
    for (const auto& j : jumps) {
        matchloop.period = 2;
        MATCHLOOP_jumptoperiod(j[0]);
        EXPECT_EQ(matchloop.period, j[1]) << j[0];
    }
    // Slots outside the valid range answer 0 rather than reading beyond the table.
    EXPECT_EQ(MATCHLOOP_elapsed(5), 0u);
    EXPECT_EQ(MATCHLOOP_elapsed(-1), 0u);
}

TEST_F(MatchLoop, ALengthChangeInTheSecondHalfRestartsIt)
{
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTMATCHCONFIG config;
    config.halfminutes = 2;
    TESTHOST::configure(config);
    TESTHOST::startmatch(config);
    MATCHLOOP_buildperiods(2, 1, 1);
    // Two periods started means that the second half is the one running, which is the period the
    // length change has to restart.
    matchloop.period = 2;
    MATCH_startperiod(1, &TESTHOST::periods[1]);
    TESTHOST::tick(600); // 20 seconds of play
    ASSERT_GT(matchclock.periodseconds, 0);
    // Setting 3 stands for 8 minutes, hence the lengths expected below: 8 * 60 = 480 seconds for a
    // half and 8 * 20 = 160 for a half of extra time.
    OPTIONS_setraw(OPT_MATCHLENGTH, 3);
    OPTIONS_setraw(OPT_CLOCKSTOPS, 1);
    MATCHLOOP_setlength();
    EXPECT_EQ(matchsetup.halflength, 8);
    EXPECT_EQ(matchsetup.clockstops, 1);
    EXPECT_EQ(MATCHLOOP_periods[0].length, 480);
    EXPECT_EQ(MATCHLOOP_periods[1].length, 480);
    EXPECT_EQ(MATCHLOOP_periods[2].length, 160);
    EXPECT_EQ(MATCHLOOP_periods[3].length, 160);
    EXPECT_EQ(matchclock.periodlength, 480);
    EXPECT_EQ(matchclock.periodkind, PERIOD_SECONDHALF);
    EXPECT_EQ(matchclock.periodseconds, 0); // the half starts again
    // Restarting the half doesn't count as starting another period; a 3 here would make the match
    // skip ahead.
    EXPECT_EQ(matchloop.period, 2);
    // The options outlast the test and this fixture's SetUp doesn't reset them, so they are put
    // back by hand.
    OPTIONS_setraw(OPT_MATCHLENGTH, 0);
    OPTIONS_setraw(OPT_CLOCKSTOPS, 0);
}

TEST_F(MatchLoop, APeriodEndingMidRunFinishesTheRun)
{
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTMATCHCONFIG config;
    TESTHOST::configure(config);
    TESTHOST::startmatch(config);
    const MATCHPERIOD one = {PERIOD_FIRSTHALF, 1, 0, 0}; // one second of play
    MATCH_startperiod(0, &one);
    int32_t steps = 0;
    // A first pass measures how many steps the period needs. The limit turns a period that never
    // ends into a failed assertion instead of a hang.
    while (!(matchclock.clockflags & CLOCK_PERIODOVER) && steps < 20000) {
        MATCH_tick(2 << 16);
        steps++;
    }
    ASSERT_TRUE(matchclock.clockflags & CLOCK_PERIODOVER);
    // Again from the start, with the whole period and ten steps more pending.
    TESTHOST::startmatch(config);
    // The second pass relies on the same configuration giving the same play, so that the period
    // ends after the measured number of steps, ten before the pending ones run out.
    MATCH_startperiod(0, &one);
    const uint32_t start = matchclock.ticks;
    matchloop.mode = matchloop.syncedmode = MATCHLOOP_PLAY;
    matchloop.pendingticks = steps + 10;
    MATCHLOOP_runticks();
    EXPECT_TRUE(matchclock.clockflags & CLOCK_PERIODOVER);
    // The engine clock advances two ticks a step, as the 2 << 16 of the first pass does, and is
    // compared as a difference because it needn't start at 0.
    EXPECT_GE(matchclock.ticks - start, uint32_t(2 * steps));
    EXPECT_EQ(matchloop.ticksleft, 0); // every pending step ran
    EXPECT_EQ(matchloop.ticksthisrun, steps + 10);
    EXPECT_EQ(matchloop.pendingticks, 0);
}

TEST_F(MatchLoop, ASentOffPlayerFreesHisPadWhenTheHumansFillTheSide)
{
    uint8_t stats[64] = {};
    MATCHTEAM team{};
    PADSLOT pad{};
    pad.id = 7;
    MATCHPLAYER p{};
    p.team = &team;
    p.pad = &pad;
    p.attrs = stats;
    struct {
        // The pad is freed only if the player is barred and the humans number one less than the
        // side's count: 9 of 10 and 2 of 3 free it, 1 of 10 doesn't. The other discipline value
        // sets a different bit, so a test for nonzero would fail the third row.
        int32_t barred, count, humans, freed;
    } cases[] = {{1, 10, 9, 7}, {1, 10, 1, -1}, {0, 10, 9, -1}, {1, 3, 2, 7}};
    for (const auto& c : cases) {
        rec.freed = -1;
        stats[PS_DISCIPLINE] = uint8_t(c.barred ? 0x20 : 0x02);
        team.count = c.count;
        team.humans = c.humans;
        MATCHLOOP_releaseplayercontrol(&p);
        EXPECT_EQ(rec.freed, c.freed) << c.count << " " << c.humans;
    }
    // The side again meets the condition for freeing, so only the missing pad keeps the call from
    // happening; the routine must cope with a player who has none.
    p.pad = nullptr;
    rec.freed = -1;
    stats[PS_DISCIPLINE] = 0x20;
    team.count = 10, team.humans = 9;
    MATCHLOOP_releaseplayercontrol(&p);
    EXPECT_EQ(rec.freed, -1);
}

TEST_F(MatchLoop, RequestsAndSequenceWords)
{
    MATCHLOOP_startsequence();
    EXPECT_EQ(matchloop.sequencerequest, 1);
    EXPECT_EQ(MATCHLOOP_sequenceended(), 0);
    MATCHLOOP_endsequence();
    EXPECT_EQ(MATCHLOOP_sequenceended(), 1);
    // Cleared by hand, since ending a sequence isn't what takes back the request; only then does a
    // 0 after the demo call prove that nothing was set.
    matchloop.sequencerequest = 0;
    matchsetup.gametype = GAME_DEMO;
    MATCHLOOP_startsequence(); // never in a demo
    EXPECT_EQ(matchloop.sequencerequest, 0);
    MATCHLOOP_skiphighlights();
    EXPECT_EQ(matchloop.highlightsallowed, 0);
    MATCHLOOP_quit();
    EXPECT_EQ(matchloop.exitstate, EXIT_LEAVE);
    MATCHLOOP_restart();
    EXPECT_EQ(matchloop.exitstate, EXIT_AGAIN);
    int32_t opened = -2;
    static int32_t* openedby = &opened;
    MATCHLOOP_calls.PAUSE_openend = [](int32_t machine) { *openedby = machine; };
    matchloop.mode = MATCHLOOP_PLAY;
    EXPECT_EQ(MATCHLOOP_openmenu(), 1);
    EXPECT_EQ(matchloop.mode, MATCHLOOP_MENU);
    EXPECT_EQ(opened, 0); // the master
}

// A headless match on the disc with the director bound to the session loop's
// words and scripted sequence, as the session binds them, played step by
// step through the loop until the first goal's automatic replay has run.
struct GoalReplay : MatchLoop {
    void SetUp() override
    {
        MatchLoop::SetUp();
        svctestinit();
        TEAMDB_reset();
        MATCHSETUP_reset();
        const std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        initdivtable();
        TESTHOST::motion = nullptr; // its block went with the last machine
        OPTIONS_reset();
        // Set last, because a skip or a failed assertion above returns early, and TearDown must
        // then not stop a view host that wasn't brought up.
        started = true;
    }
    void TearDown() override
    {
        if (started)
            VIEWHOST_stop();
        MatchLoop::TearDown();
    }
    bool started = false;
};

TEST_F(GoalReplay, TheAutomaticReplayShowsTheGoalFromTheCopySavedAtIt)
{
    VIEWSETUP v;
    v.players = 1, v.bound = 1, v.seed = 1, v.venuetype = 3; // the arena: a goal in the first half
    VIEWHOST_start(v);
    // The director and the loop work on the same words: the three pointers refer to the loop
    // record itself, so a replay request raised by the director is seen by the mode machine, and
    // the end the machine writes is seen by the director.
    DIRECTORHOOKS& d = DIRECTOR_hooks;
    d.MATCHLOOP_startsequence = MATCHLOOP_startsequence;
    d.MATCHLOOP_endsequence = MATCHLOOP_endsequence;
    d.MATCHLOOP_sequenceended = MATCHLOOP_sequenceended;
    d.MATCHLOOP_requestfastmove = MATCHLOOP_requestfastmove;
    d.MATCHLOOP_applyfastmove = MATCHLOOP_applyfastmove;
    d.replayrequest = &matchloop.replayrequest;
    d.replayend = &matchloop.replayend;
    d.hotkeyslocked = &matchloop.hotkeyslocked;
    matchloop.mode = matchloop.syncedmode = MATCHLOOP_PLAY;
    // 1 means ended. With 0 the loop would take a scripted sequence to be still running.
    matchloop.sequencestate = 1;

    std::vector<REPFRAME> live; // the frame each step of play recorded
    std::vector<REPFRAME> replayed; // each frame the replay showed
    int64_t goalstep = -1, storedstep = -1;
    // At 30 steps a second the limit is 400 seconds of play; a match without a goal by then fails
    // the assertions after the loop.
    for (int32_t i = 0; i < 12000; ++i) {
        // Read before the step, so that the change from not stored to stored can be pinned to the
        // exact step in which it happened.
        const int32_t storedbefore = directorstate.goalstored;
        // One step per pass, so that no frame goes by without being copied.
        matchloop.pendingticks = 1;
        MATCHLOOP_runticks();
        if (matchloop.mode == MATCHLOOP_REPLAY) {
            replayed.push_back(*replaystate.workframe);
            continue;
        }
        // The first step back in another mode after a replay ends the collection, so later live
        // frames don't blur the comparison.
        if (!replayed.empty())
            break; // the replay is over
        if (matchloop.mode != MATCHLOOP_PLAY && matchloop.mode != MATCHLOOP_SEQUENCE)
            continue;
        // Stored by value, as the replay state's pointers are read anew after every step. Both
        // goalstep and storedstep are indexes into this list, so the frame has to be appended
        // before they are set.
        live.push_back(*replaystate.currentframe);
        if (goalstep < 0 && matchstats.score[0] + matchstats.score[1] > 0)
            goalstep = int64_t(live.size()) - 1;
        if (storedstep < 0 && !storedbefore && directorstate.goalstored)
            storedstep = int64_t(live.size()) - 1;
    }
    ASSERT_GE(goalstep, 0) << "no goal";
    ASSERT_FALSE(replayed.empty()) << "no replay";
    // The replay went on only after the celebration: the live ring had
    // moved on some 300 steps past the goal.
    EXPECT_GT(int64_t(live.size()) - goalstep, 250);
    // The replay plays the play up to the copy saved two seconds after the
    // goal, a step a step, from well before the goal.
    int64_t first = -1;
    // Finds where the replay begins by looking for the first live frame that equals its first
    // frame byte for byte.
    for (size_t k = 0; k < live.size() && first < 0; ++k)
        if (std::memcmp(&live[k], &replayed.front(), sizeof(REPFRAME)) == 0)
            first = int64_t(k);
    ASSERT_GE(first, 0);
    // More than 100 steps before the goal, which is over three seconds of build-up.
    EXPECT_LT(first, goalstep - 100);
    // If the replay began at live frame 200 and the copy was saved at step 460, it would have to
    // show 260 frames, 200 to 459. A skipped or repeated frame would change the count.
    EXPECT_EQ(first + int64_t(replayed.size()) - 1, storedstep - 1); // the newest frame when the copy was saved
    for (size_t k = 0; k < replayed.size() && first + int64_t(k) < int64_t(live.size()); ++k)
        ASSERT_EQ(std::memcmp(&live[size_t(first) + k], &replayed[k], sizeof(REPFRAME)), 0) << k;
    // And the ball crosses the goal line in it.
    int32_t deepest = 0;
    // The absolute value lets the check serve a goal at either end of the pitch.
    for (const REPFRAME& f : replayed)
        deepest = std::max(deepest, std::abs(int32_t(f.v[209])));
    EXPECT_GT(deepest, pitch.halflength);
}

} // namespace
} // namespace kova
