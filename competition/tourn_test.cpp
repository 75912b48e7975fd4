/*
 * Tests the group stage from its format tables and fixture plan to the qualifiers, the save file
 * and the hand-over to the play-off. The first fixture opens the team database, allocates the
 * league storage and seeds the random numbers, so a test can build a tournament with TOURN_setup
 * and play it match by match. The second adds hooks in place of dialogs, hubs and matches, so that
 * TOURN_run and PLAYOFF_run go through their states unattended. Results travel through the
 * modules' globals and the fixture's static members, which is why set-up order and resets between
 * tests matter.
 */
#include "competition/tourn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "frontend/shell.h"
#include "lib/sys/random.h"
#include "engine/stats.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"
#include "services/teamtest.h"
#include "services/trade.h"
#include "tools/savewriter.h"

namespace kova {
namespace {

std::vector<std::string> messages;
std::vector<int32_t> messagetexts; // the text number each was named by
// Stands in for the pop-up. The text number has to be taken during the call, because FE_screentext
// is expected to be 0 again once the announcement returns.
void recordmessage(const char* text)
{
    messages.push_back(text);
    messagetexts.push_back(FE_screentext);
}

class Tournament : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        // Without the disc nothing below is opened or allocated; TearDown tests the same flag, so
        // it releases only what was set up.
        if (!disc)
            return;
        TOURN_installhooks();
        PLAYOFF_installhooks();
        LEAGUE_alloc();
        ASSERT_EQ(TEAMDB_open(), 0);
        TRADE_init();
        messages.clear();
        TOURN_showmessage = recordmessage;
        // Two separate generators are in use; both get a fixed seed so that simulated results
        // repeat from run to run.
        seedrandom(11);
        seedrand15(11);
    }
    void TearDown() override
    {
        if (disc) {
            SAVE_close();
            LEAGUE_free();
        }
        TEAMTEST::TearDown();
    }
    // Plays the league to its end, one match for each SEASON_assignscorers call. The largest
    // format has 51 matches, so 500 calls are ample; a league that never finishes ends the loop
    // and fails the caller's assertion instead of hanging.
    static void playall(LEAGUE* l)
    {
        for (int32_t guard = 0; guard < 500 && !LEAGUE_isfinished(l); guard++)
            SEASON_assignscorers(l, TOURN_stats);
    }
};

// Formats by tournament: teams, group matches, qualifiers.
TEST(TournamentFormats, EachTournamentHasItsTeamsMatchesAndBracket)
{
    struct CASE {
        int32_t teams, matches, pergroup, others, bracket;
    };
    // Tournament 8, for example, has one group of six and one of four: 10 teams and 15 + 6 = 21
    // matches. Three from each of the two groups plus the 2 best others fill the bracket of 8.
    const CASE table[12] = {{18, 45, 2, 2, 8}, {20, 30, 1, 3, 8}, {20, 30, 1, 3, 8}, {18, 45, 2, 2, 8},
                            {24, 36, 2, 4, 16}, {18, 45, 2, 2, 8}, {14, 27, 2, 2, 8}, {18, 45, 2, 2, 8},
                            {10, 21, 3, 2, 8}, {22, 51, 3, 4, 16}, {14, 27, 2, 2, 8}, {20, 30, 1, 3, 8}};
    for (int32_t k = 0; k < 12; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(TOURN_formatteams(k), table[k].teams);
        EXPECT_EQ(TOURN_formatmatches(k), table[k].matches);
        // Indices 0 and 2 are the two group counts; 1 and 3 would be the sizes.
        int32_t groups = TOURN_format(k, 0) + TOURN_format(k, 2);
        EXPECT_EQ(groups * TOURN_pergroup(k) + TOURN_bestothers(k), table[k].bracket);
        EXPECT_EQ(PLAYOFF_bracketsize(k), table[k].bracket);
    }
    // The numbers just outside 0-11 on either side must give 0 and not read past the table.
    EXPECT_EQ(TOURN_formatteams(12), 0);
    EXPECT_EQ(TOURN_formatteams(-1), 0);
}

TEST_F(Tournament, GroupFixturesFollowThePlanSortedByDayThenGroup)
{
    TEAMTEST_NEEDDISC();
    for (int32_t k = 0; k < 12; k++) {
        SCOPED_TRACE(k);
        TOURN_setup(k);
        LEAGUE* l = TOURN_league;
        ASSERT_EQ(l->numteams, TOURN_formatteams(k));
        ASSERT_EQ(l->nummatches, TOURN_formatmatches(k));
        // Each pairing is stored with the lower slot first, so a return match with home and away
        // swapped counts as a duplicate and fails the insertion.
        std::set<std::pair<int, int>> pairs;
        // In a group stage the round field of a match holds its group number, so it serves as the
        // key here.
        std::map<int, std::set<int>> groupslots;
        int32_t daymatches[5] = {};
        std::map<int, int32_t> lastday;
        for (int32_t m = 0; m < l->nummatches; m++) {
            const LEAGUEMATCH& x = l->matches[m];
            if (m > 0) {
                const LEAGUEMATCH& p = l->matches[m - 1];
                EXPECT_TRUE(p.day < x.day || (p.day == x.day && p.round <= x.round)) << m;
            }
            EXPECT_TRUE(pairs.emplace(std::min(x.home, x.away), std::max(x.home, x.away)).second);
            groupslots[x.round].insert(x.home);
            groupslots[x.round].insert(x.away);
            daymatches[x.day]++;
            lastday[x.round] = std::max(lastday[x.round], int32_t(x.day));
        }
        // Every group a single round robin of consecutive slots.
        for (auto& [g, slots] : groupslots) {
            int32_t size = int32_t(slots.size());
            EXPECT_TRUE(size == 4 || size == 6);
            // The slots in the set are distinct, so a span equal to their number leaves no gap:
            // slots 6 to 9 give 9 - 6 + 1 = 4.
            EXPECT_EQ(*slots.rbegin() - *slots.begin() + 1, size);
            EXPECT_EQ(lastday[g], size == 4 ? 2 : 4) << "days 0-2 for four, 0-4 for six";
        }
        for (int32_t d = 0; d < 5; d++) {
            EXPECT_EQ(TOURN_daycount[d], daymatches[d]);
            // With groups of four alone, days 3 and 4 have no matches, and the first match of an
            // empty day is not checked.
            if (daymatches[d]) {
                EXPECT_EQ(l->matches[TOURN_dayfirst[d]].day, d);
            }
        }
        if (k == 8) {
            // One group of six and one of four.
            EXPECT_EQ(TOURN_daycount[0], 5);
            // Up to day 2 the group of six adds three matches and the group of four two; from day
            // 3 only the three remain. 3 * 5 + 2 * 3 makes the 21.
            EXPECT_EQ(TOURN_daycount[2], 5);
            EXPECT_EQ(TOURN_daycount[3], 3);
            EXPECT_EQ(TOURN_daycount[4], 3);
        }
    }
}

// A whole group stage, its qualifiers, and the play-off built from them.
TEST_F(Tournament, AWholeTournamentRunsIntoItsPlayOff)
{
    TEAMTEST_NEEDDISC();
    // These three cover a bracket of 16, groups of mixed size, and a single qualifier per group
    // with three best others.
    for (int32_t k : {4, 8, 11}) {
        SCOPED_TRACE(k);
        // The human teams must be in place before TOURN_setup, which sets the play flags of their
        // matches in LEAGUE_playlist.
        TOURN_numhumans = 1;
        TOURN_humans[0] = TEAMDB_leagueteam(k, 0);
        TOURN_setup(k);
        LEAGUE* l = TOURN_league;
        EXPECT_NE(std::count(LEAGUE_playlist, LEAGUE_playlist + l->nummatches, 1), 0);
        playall(l);
        ASSERT_TRUE(TOURN_stageover());
        uint32_t list[24];
        int32_t n = TOURN_qualifiers(l, list, k);
        ASSERT_EQ(n, PLAYOFF_bracketsize(k));
        int32_t groups = TOURN_format(k, 0) + TOURN_format(k, 2);
        int32_t fromgroups = groups * TOURN_pergroup(k);
        std::set<uint32_t> unique(list, list + n);
        EXPECT_EQ(int32_t(unique.size()), n) << "the best others are never group qualifiers";
        // Group qualifiers in group order.
        auto groupof = [&](uint32_t entry) {
            // A team entry carries no group, so the group is read from any match in which the
            // team's slot appears.
            for (int32_t m = 0; m < l->nummatches; m++)
                for (uint16_t s : {l->matches[m].home, l->matches[m].away})
                    if (l->teams[s] == entry)
                        return int32_t(l->matches[m].round);
            return -1;
        };
        // Only the leading part of the list is in group order; the best others follow it. For
        // tournament 4 that is 6 * 2 = 12 of the 16 entries. Neighbours may share a group, hence
        // the "less or equal".
        for (int32_t i = 1; i < fromgroups; i++)
            EXPECT_LE(groupof(list[i - 1]), groupof(list[i]));
        messages.clear();
        messagetexts.clear();
        int32_t human = TOURN_announcequalifiers(l, k, TOURN_humans, 1, 1);
        ASSERT_EQ(messages.size(), 1u);
        bool in = false;
        // The low 12 bits of an entry are the team's database index, the form in which
        // TOURN_humans holds it; the upper bits must be masked off first.
        for (int32_t i = 0; i < n; i++)
            in = in || int32_t(list[i] & 0xFFF) == TOURN_humans[0];
        EXPECT_EQ(human, in ? 1 : 0);
        // The text depends on whether a human team got through.
        EXPECT_EQ(messagetexts[0], in ? 802 : 523);
        EXPECT_EQ(FE_screentext, 0);
        PLAYOFF_setqualified(l, k);
        PLAYOFF_makebracket(PLAYOFF_kind);
        LEAGUE* p = PLAYOFF_league;
        ASSERT_EQ(p->numteams, n);
        // Compared as sets, since the draw may place the qualifiers in another order than the
        // list.
        std::set<uint32_t> bracket(p->teams, p->teams + n);
        EXPECT_EQ(bracket, unique);
        EXPECT_EQ(PLAYOFF_numhumans, in ? 1 : 0);
        PLAYOFF_humanmatch = -1;
        PLAYOFF_playuntilhuman();
        EXPECT_GE(PLAYOFF_champion(p), 0);
    }
}

TEST_F(Tournament, ASavedTournamentLoadsBackWhole)
{
    TEAMTEST_NEEDDISC();
    TOURN_numhumans = 2;
    TOURN_humans[0] = TEAMDB_leagueteam(9, 0);
    TOURN_humans[1] = TEAMDB_leagueteam(9, 3);
    TOURN_setup(9);
    LEAGUE* l = TOURN_league;
    for (int32_t m = 0; m < 20; m++)
        SEASON_assignscorers(l, TOURN_stats);
    // Values unlike those of a fresh tournament, so that finding them after the load shows they
    // came from the file.
    TOURN_selday = 2;
    TOURN_scroll[2] = 3;
    TOURN_announced = 0;
    TOURN_unsaved = 1;
    ASSERT_EQ(TOURN_savetoslot(0, "Spring cup"), 0);
    EXPECT_EQ(TOURN_unsaved, 0);
    BYTES file = get("fedata/SGAME00.DAT");
    ASSERT_EQ(SAVE_check(file.data(), int32_t(file.size()), SAVE_limits()), SAVE_TOURNAMENT);
    // Copies, because the next TOURN_setup overwrites these globals.
    std::vector<uint8_t> flags(LEAGUE_playlist, LEAGUE_playlist + l->nummatches);
    std::vector<uint32_t> teams(l->teams, l->teams + l->numteams);
    int16_t days[5];
    std::copy(TOURN_daycount, TOURN_daycount + 5, days);
    // A different tournament, of 20 teams and 30 matches, replaces the state; leftovers could not
    // pass the checks below.
    TOURN_setup(2);
    TOURN_selday = -1;
    // SAVE_load has to bring in the slot's file before TOURN_load can take the state from it.
    ASSERT_NE(SAVE_load(0), nullptr);
    TOURN_load();
    l = TOURN_league;
    EXPECT_EQ(TOURN_kind, 9);
    EXPECT_EQ(l->numteams, 22);
    EXPECT_EQ(l->nummatches, 51);
    // The index of the last match played: 20 matches from index 0 end at 19.
    EXPECT_EQ(l->current, 19);
    EXPECT_EQ(TOURN_selday, 2);
    EXPECT_EQ(TOURN_scroll[2], 3);
    EXPECT_EQ(TOURN_numhumans, 2);
    EXPECT_EQ(std::vector<uint8_t>(LEAGUE_playlist, LEAGUE_playlist + 51), flags);
    EXPECT_EQ(std::vector<uint32_t>(l->teams, l->teams + 22), teams);
    EXPECT_TRUE(std::equal(days, days + 5, TOURN_daycount));
    // Saving the loaded state again under the same name must give the same bytes, which also
    // covers saved fields not checked one by one above.
    ASSERT_EQ(TOURN_savetoslot(1, "Spring cup"), 0);
    EXPECT_EQ(get("fedata/SGAME01.DAT"), file);
}

// The controllers headless: the set-up, the hubs and the match are hooks.
class TournamentRun : public Tournament {
protected:
    void SetUp() override
    {
        Tournament::SetUp();
        seasonhooks.OVERLAY_ask = [](const char*, int32_t, int32_t) { return 1; };
        // Answers the set-up dialog with tournament 8 and its first team as the one human side,
        // and counts the calls so that tests can tell whether the dialog was skipped.
        seasonhooks.COMPSETUP_run = [](int32_t kind, int32_t* league, int32_t* count, int32_t* list, int32_t) {
            setups++;
            EXPECT_EQ(kind, 1);
            *league = 8;
            *count = 1;
            list[0] = TEAMDB_leagueteam(8, 0);
            return 1;
        };
        // Every human match: the human side wins 3-0.
        shellhooks.SHELL_playmatch = [] {
            EXPECT_EQ(matchsetup.gametype, PLAYOFF_league && !TOURN_league ? GAME_PLAYOFF : GAME_TOURNAMENT);
            // One hook serves both controllers; the group stage's league takes precedence while it
            // exists.
            LEAGUE* l = TOURN_league ? TOURN_league : PLAYOFF_league;
            // In the groups, current is the last match played, so the one being played is the
            // next; the play-off names its match itself.
            int32_t m = TOURN_league ? l->current + 1 : PLAYOFF_humanmatch;
            // A focus index of 0 or more marks the home team as human; otherwise the human side is
            // taken to be the away team.
            int32_t human = LEAGUE_focusindex(l, LEAGUE_matchteam(l, m, 0)) >= 0 ? 0 : 1;
            matchstats = MATCHSTATS{};
            matchstats.score[human] = 3;
            played.push_back(TOURN_league ? 'T' : 'P');
        };
        // The tournament's hub: play the next human match, or on to the
        // play-off once the groups are over.
        TOURN_hubscreen = [](int32_t) {
            TOURN_hubenter();
            // Code 19 returns -1 while the hub should stay and the next state once it is time to
            // leave. The guard ends a hub that never moves on, and code 14 then leaves it.
            for (int32_t guard = 0; guard < 100; guard++) {
                int32_t next = TOURN_hubaction(19);
                if (next >= 0)
                    return next;
            }
            return TOURN_hubaction(14);
        };
        PLAYOFF_hubscreen = [] {
            PLAYOFF_hubenter();
            // The result and the teams are copied here while the play-off's league is still there
            // to read; the test looks at them after PLAYOFF_run has returned.
            champion = PLAYOFF_champion(PLAYOFF_league);
            championdb = champion >= 0 ? LEAGUE_teamindex(PLAYOFF_league, champion) : -1;
            bracket.assign(PLAYOFF_league->teams, PLAYOFF_league->teams + PLAYOFF_league->numteams);
            return PLAYOFF_humanmatch >= 0 ? PLAYOFF_hubaction(4) : PLAYOFF_hubaction(0);
        };
        // These globals and static members outlive a test, so each one starts from known values.
        SHELL_resumetype = -1;
        SHELL_quitrequest = 0;
        setups = 0;
        champion = championdb = -1;
        played.clear();
        bracket.clear();
    }
    // Static because the hooks are plain function pointers: their lambdas cannot capture the
    // fixture.
    static inline int32_t setups, champion, championdb;
    static inline std::string played;
    static inline std::vector<uint32_t> bracket;
};

// Tournament 8 (groups of six and four): the human wins its group matches,
// the qualifiers are announced once, the hub hands them over (the shell's
// resume value 3), and the play-off controller builds its bracket of 8 from
// them without a set-up and is played to the human's title.
TEST_F(TournamentRun, AGroupWinnerIsHandedOverAndPlaysThePlayOffToTheTitle)
{
    TEAMTEST_NEEDDISC();
    EXPECT_EQ(TOURN_run(), 0);
    EXPECT_EQ(setups, 1);
    // Five matches if the human's team was drawn in the group of six, three if in the group of
    // four.
    EXPECT_TRUE(played == "TTTTT" || played == "TTT") << played;
    EXPECT_EQ(messages.size(), 1u) << "the qualifiers announced once";
    EXPECT_EQ(SHELL_resumetype, SAVE_PLAYOFF);
    EXPECT_EQ(PLAYOFF_fromtourn, 1);
    // At the hand-over this list carries all eight qualifiers, not just the human's team.
    EXPECT_EQ(PLAYOFF_numhumans, 8);
    EXPECT_EQ(TOURN_league, nullptr);
    // Copied before PLAYOFF_run, which takes the list over for its own bracket.
    std::set<uint32_t> qualified(PLAYOFF_humans, PLAYOFF_humans + 8);

    played.clear();
    EXPECT_EQ(PLAYOFF_run(), 0);
    EXPECT_EQ(setups, 1) << "no set-up for a handed-over play-off";
    EXPECT_EQ(SHELL_resumetype, -1);
    EXPECT_EQ(PLAYOFF_kind, 8);
    // A bracket of 8 takes three wins: quarter-final, semi-final and final.
    EXPECT_EQ(played, "PPP");
    EXPECT_EQ(std::set<uint32_t>(bracket.begin(), bracket.end()), qualified);
    EXPECT_EQ(championdb, TEAMDB_leagueteam(8, 0));
}

// A saved tournament picked in the slot dialog: the controller loads it,
// skips the set-up and shows the hub where the save left off; a value of
// another competition makes it leave at once.
TEST_F(TournamentRun, ASavedTournamentIsResumedWithoutTheSetUp)
{
    TEAMTEST_NEEDDISC();
    TOURN_kind = 4;
    TOURN_numhumans = 1;
    TOURN_humans[0] = TEAMDB_leagueteam(4, 1);
    TOURN_setup(4);
    for (int32_t m = 0; m < 7; m++)
        SEASON_assignscorers(TOURN_league, TOURN_stats);
    ASSERT_EQ(TOURN_savetoslot(5, "Autumn"), 0);
    // Clears the league and the kind, so that the resumed run can only get them from the slot.
    TOURN_league = nullptr;
    TOURN_kind = 0;
    ASSERT_EQ(SAVE_loadslot(5, SAVE_TOURNAMENT), 5);
    TOURN_hubscreen = [](int32_t fresh) {
        champion = TOURN_league->current;
        // Packs two values into one number: kind 4 and fresh 1 give 4 * 100 + 1 = 401.
        championdb = TOURN_kind * 100 + fresh;
        return TOURN_hubaction(14);
    };
    EXPECT_EQ(TOURN_run(), 0);
    EXPECT_EQ(setups, 0);
    // Seven matches were played before the save, so the last one has index 6.
    EXPECT_EQ(champion, 6);
    EXPECT_EQ(championdb, 401);
    EXPECT_EQ(SHELL_resumetype, -1);
    EXPECT_EQ(TOURN_league, nullptr);
    for (int32_t other : {SAVE_SEASON, SAVE_PLAYOFF}) {
        SHELL_resumetype = other;
        championdb = -1;
        EXPECT_EQ(TOURN_run(), 0);
        // The value must stay as it was, for the controller it belongs to; championdb still at -1
        // shows that the hub did not open.
        EXPECT_EQ(SHELL_resumetype, other);
        EXPECT_EQ(setups, 0);
        EXPECT_EQ(championdb, -1);
    }
    SHELL_resumetype = -1;
}

} // namespace
} // namespace kova
