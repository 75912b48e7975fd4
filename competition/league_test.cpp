#include "competition/league.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "lib/sys/random.h"
#include "services/teamtest.h"

namespace kova {
namespace {

class League : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        LEAGUE_alloc();
    }
    void TearDown() override
    {
        LEAGUE_free();
        TEAMTEST::TearDown();
    }
    // A competition of n slots 0..n-1 whose matches the test writes itself.
    LEAGUE* bare(int32_t kind, int32_t n)
    {
        LEAGUE* l = LEAGUE_create(kind, n, 0);
        for (int32_t i = 0; i < n; i++)
            l->teams[i] = uint32_t(i);
        return l;
    }
    static void setmatch(LEAGUE* l, int32_t m, uint16_t home, uint16_t away, int32_t hs = 0, int32_t as = 0)
    {
        l->matches[m].home = home;
        l->matches[m].away = away;
        l->matches[m].homescore = uint16_t(hs);
        l->matches[m].awayscore = uint16_t(as);
    }
    // Every match written so far counts as played.
    static void playedall(LEAGUE* l)
    {
        l->current = int16_t(l->nummatches - 1);
        l->state = 1;
    }
};

TEST_F(League, SeasonOfEveryLeagueSizeHasEachPairingHomeAndAwayOnce)
{
    for (int32_t n = 10; n <= 22; n++) {
        SCOPED_TRACE(n);
        LEAGUE* l = bare(LEAGUE_SEASON, n);
        ASSERT_EQ(l->nummatches, n * (n - 1));
        EXPECT_EQ(l->type, 2);
        EXPECT_EQ(l->yellowlimit, 5);
        LEAGUE_start(l);
        EXPECT_EQ(l->current, -1);
        EXPECT_EQ(l->state, 1);
        std::set<std::pair<int, int>> seen;
        for (int32_t m = 0; m < l->nummatches; m++) {
            const LEAGUEMATCH& x = l->matches[m];
            ASSERT_LT(x.home, n);
            ASSERT_LT(x.away, n);
            ASSERT_NE(x.home, x.away);
            EXPECT_TRUE(seen.emplace(x.home, x.away).second);
            // The second half mirrors the first.
            if (m >= l->nummatches / 2) {
                EXPECT_EQ(x.home, l->matches[m - l->nummatches / 2].away);
                EXPECT_EQ(x.away, l->matches[m - l->nummatches / 2].home);
            }
        }
        for (int32_t s = 0; s < n; s++)
            EXPECT_EQ(LEAGUE_countwins(l, s) + LEAGUE_countdraws(l, s) + LEAGUE_countlosses(l, s), 0);
    }
    // Beyond the block: cut to 24 teams and 462 matches.
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, 30, 0);
    EXPECT_EQ(l->numteams, 24);
    EXPECT_EQ(l->nummatches, 462);
}

TEST_F(League, KindsSetTheirRules)
{
    leaguehooks.TOURN_groupmatchcount = [] { return 36; };
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_CUP, 24, 0);
    EXPECT_EQ(l->type, 3);
    EXPECT_EQ(l->nummatches, 36);
    EXPECT_EQ(l->yellowlimit, 2);
    EXPECT_EQ(LEAGUE_allowsdraws(l), 1);
    l = LEAGUE_create(LEAGUE_WORLD_PO, 16, 0);
    EXPECT_EQ(l->type, 4);
    EXPECT_EQ(l->nummatches, 15);
    EXPECT_EQ(l->cycles, 1);
    EXPECT_EQ(LEAGUE_allowsdraws(l), 0);
    EXPECT_EQ(l->winpoints * 100 + l->drawpoints * 10 + l->losspoints, 310);
    EXPECT_EQ(l->sendoffban + l->redban + l->limitban, 3);
    EXPECT_EQ(l->injurymax, 3);
}

TEST_F(League, KnockOutReferencesResolveThroughPlayedMatchesOnly)
{
    LEAGUE* l = bare(LEAGUE_WORLD_PO, 4);
    setmatch(l, 0, 0, 1, 2, 2); // level: the away side goes through
    setmatch(l, 1, LEAGUE_WINNER + 2, 3); // refers to a match not yet played
    setmatch(l, 2, LEAGUE_WINNER + 0, LEAGUE_LOSER + 0);
    l->current = -1;
    l->state = 1;
    LEAGUEMATCH* m = nullptr;
    ASSERT_EQ(LEAGUE_advance(l, &m), 1);
    EXPECT_EQ(m, &l->matches[0]);
    LEAGUE_setresult(l, 2, 2);
    ASSERT_EQ(LEAGUE_advance(l, &m), 1);
    EXPECT_EQ(m->home, 0xFFFF);
    EXPECT_EQ(m->away, 3);
    // Match 1 is drawn, not yet played: match 2 sees match 0 only.
    EXPECT_EQ(LEAGUE_matchteam(l, 2, 0), 1);
    EXPECT_EQ(LEAGUE_matchteam(l, 2, 1), 0);
    LEAGUE_setresult(l, 0, 1);
    ASSERT_EQ(LEAGUE_advance(l, &m), 1);
    EXPECT_EQ(m->home, 1);
    EXPECT_EQ(m->away, 0);
    LEAGUE_setresult(l, 3, 1);
    EXPECT_EQ(LEAGUE_isfinished(l), 1);
    // Advancing a finished competition hands out its last match again.
    EXPECT_EQ(LEAGUE_advance(l, &m), 1);
    EXPECT_EQ(m, &l->matches[2]);
    // Both top bits, and a loop of references, resolve to nobody.
    setmatch(l, 0, 0xC001, 1);
    EXPECT_EQ(LEAGUE_matchteam(l, 0, 0), -1);
    setmatch(l, 0, LEAGUE_WINNER + 1, LEAGUE_WINNER + 1, 0, 0);
    setmatch(l, 1, LEAGUE_WINNER + 0, LEAGUE_WINNER + 0, 0, 0);
    EXPECT_EQ(LEAGUE_matchteam(l, 0, 0), -1);
}

TEST_F(League, PointsRewardWinningMargins)
{
    LEAGUE* l = bare(LEAGUE_SEASON, 3);
    setmatch(l, 0, 0, 1, 5, 0);
    setmatch(l, 1, 2, 0, 4, 0);
    setmatch(l, 2, 1, 2, 1, 1);
    l->nummatches = 3;
    playedall(l);
    EXPECT_EQ(LEAGUE_points(l, 0), 8);
    EXPECT_EQ(LEAGUE_countwins(l, 0), 1);
    EXPECT_EQ(LEAGUE_countlosses(l, 0), 1);
    EXPECT_EQ(LEAGUE_winmargins(l, 0), 5);
    EXPECT_EQ(LEAGUE_points(l, 2), 3 + 4 + 1);
    EXPECT_EQ(LEAGUE_countdraws(l, 1), 1);
    // The current match counts only once its result is in.
    l->state = 0;
    EXPECT_EQ(LEAGUE_countdraws(l, 1), 0);
    // Scores are read as their low byte.
    l->matches[0].homescore = 0x106;
    EXPECT_EQ(LEAGUE_getscore(l, 0, 0), 6);
}

// Table ordering: descending points by the library's shell sort, which is not
// stable; groups of four, then places across the first six groups.
struct SORTCASE {
    int32_t n;
    int32_t winpoints;
    std::vector<std::vector<int32_t>> results; // home, away, home goals, away goals
    std::vector<int32_t> order;
};

TEST_F(League, TableOrder)
{
    const SORTCASE cases[] = {
        // Plain points.
        {4, 3, {{0, 1, 0, 2}, {2, 3, 1, 1}, {3, 0, 0, 1}}, {1, 0, 2, 3}},
        // A big win beats two narrow draws.
        {4, 3, {{0, 1, 1, 1}, {0, 2, 1, 1}, {3, 1, 4, 0}}, {3, 0, 1, 2}},
        // Margins alone (no points for a win): equal keys are reordered by the gaps.
        {6, 0, {{0, 1, 1, 0}, {5, 2, 2, 0}}, {5, 0, 2, 3, 4, 1}},
        // Nothing played: the slot order stays.
        {5, 3, {}, {0, 1, 2, 3, 4}},
    };
    for (const SORTCASE& c : cases) {
        LEAGUE* l = bare(LEAGUE_SEASON, c.n);
        l->winpoints = uint8_t(c.winpoints);
        l->nummatches = uint16_t(c.results.size());
        for (size_t m = 0; m < c.results.size(); m++) {
            const auto& r = c.results[m];
            setmatch(l, int32_t(m), uint16_t(r[0]), uint16_t(r[1]), r[2], r[3]);
        }
        playedall(l);
        std::vector<int32_t> order(size_t(c.n), -1);
        LEAGUE_sort(l, order.data());
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(League, GroupTableListsPlacesAcrossGroups)
{
    leaguehooks.TOURN_groupmatchcount = [] { return 6; };
    LEAGUE* l = bare(LEAGUE_WORLD_CUP, 24);
    // In group g the fourth team beats the third by g + 1.
    for (int32_t g = 0; g < 6; g++)
        setmatch(l, g, uint16_t(4 * g + 3), uint16_t(4 * g + 2), g + 1, 0);
    playedall(l);
    std::vector<int32_t> order(24);
    LEAGUE_sort(l, order.data());
    EXPECT_EQ(order, (std::vector<int32_t>{23, 19, 15, 11, 7, 3, 0, 4, 8, 12, 16, 20,
                                           1, 5, 9, 13, 17, 21, 2, 6, 10, 14, 18, 22}));
}

TEST_F(League, SimulatedKnockOutNeverEndsLevel)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    // One team on both sides: equal strengths, the away side goes through.
    seedrand15(5);
    for (int k = 0; k < 200; k++) {
        LEAGUE* l = bare(LEAGUE_WORLD_PO, 2);
        l->teams[0] = l->teams[1] = uint32_t(TEAMDB_leagueteam(0, 0));
        setmatch(l, 0, 0, 1);
        l->current = -1;
        l->state = 1;
        LEAGUEMATCH* m = nullptr;
        ASSERT_EQ(LEAGUE_advance(l, &m), 1);
        LEAGUE_simulatematch(l, m);
        int32_t h = LEAGUE_getscore(l, 0, 0), a = LEAGUE_getscore(l, 0, 1);
        ASSERT_NE(h, a);
        EXPECT_LE(h, 4);
        EXPECT_EQ(l->state, 2);
    }
}

TEST_F(League, PeekLeavesTheCompetitionAsItWas)
{
    LEAGUE* l = bare(LEAGUE_SEASON, 4);
    l->teams[3] |= 1 << 12;
    LEAGUE_start(l);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(l->matches),
                                reinterpret_cast<uint8_t*>(l->matches + l->nummatches));
    LEAGUEMATCH* m = nullptr;
    int32_t human = LEAGUE_peeknextmatch(l, &m);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->home, l->matches[0].home);
    EXPECT_EQ(m->away, l->matches[0].away);
    EXPECT_EQ(human, (l->teams[m->home] >> 12 | l->teams[m->away] >> 12) != 0);
    EXPECT_EQ(l->current, -1);
    EXPECT_EQ(l->state, 1);
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(l->matches),
                                   reinterpret_cast<uint8_t*>(l->matches + l->nummatches)),
              before);
}

TEST_F(League, PromoteRanksTheTeamListAndTellsOfAHumanInTheTopFour)
{
    LEAGUE* l = bare(LEAGUE_SEASON, 6);
    l->teams[5] |= 2 << 12;
    l->nummatches = 1;
    setmatch(l, 0, 5, 0, 3, 0);
    l->state = 0;
    EXPECT_EXIT(LEAGUE_promote(l), ::testing::ExitedWithCode(1), "");
    playedall(l);
    EXPECT_EQ(LEAGUE_promote(l), 2);
    EXPECT_EQ(l->teams[0], 5u | 2u << 12);
    EXPECT_EQ(l->teams[5], 1u); // equal keys moved by the gaps
    l->kind = LEAGUE_WORLD_CUP;
    EXPECT_EQ(LEAGUE_promote(l), 0);
}

TEST_F(League, MisuseEndsTheProgramWithItsText)
{
    LEAGUE* l = bare(LEAGUE_SEASON, 4);
    EXPECT_EXIT(LEAGUE_putscore(l, 12, 0, 1), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(LEAGUE_getscore(nullptr, 0, 0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(LEAGUE_getscore(l, -1, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(League, ShuffleMovesOnlyEntriesOfTheList)
{
    seedrandom(3);
    uint32_t list[6] = {1, 2, 3, 4, 5, 6};
    LEAGUE_shuffle(6, list);
    std::multiset<uint32_t> got(list, list + 6);
    // Swaps through a drawn pair may copy an entry: all values come from the list.
    for (uint32_t v : got)
        EXPECT_TRUE(v >= 1 && v <= 6);
    LEAGUE_shuffle(0, list);
}

TEST_F(League, ChosenTeamsTakeFocusNumbers)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    seedrandom(11);
    int32_t dbleague = 0;
    int32_t size = TEAMDB_leaguesize(dbleague);
    ASSERT_GE(size, 16);
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, 10, 0);
    // A team of another league is not in the ranking: it replaces the last
    // computer team.
    int32_t outsider = TEAMDB_leagueteam(1, 0);
    int32_t chosen[16];
    chosen[0] = outsider;
    for (int32_t k = 1; k < 16; k++)
        chosen[k] = TEAMDB_leagueteam(dbleague, k);
    EXPECT_EQ(LEAGUE_setteams(l, 1, chosen, dbleague), 1);
    EXPECT_EQ(l->teams[9], uint32_t(outsider) | 1u << 12);
    l = LEAGUE_create(LEAGUE_SEASON, 20, 0);
    LEAGUE_setteams(l, 16, chosen, dbleague);
    std::set<int32_t> focus;
    for (int32_t s = 0; s < 20; s++)
        if (LEAGUE_focusindex(l, s) >= 0)
            focus.insert(LEAGUE_focusindex(l, s));
    EXPECT_EQ(focus.size(), 15u);
    EXPECT_EQ(l->teams[0] >> 16, 0u);
}

} // namespace
} // namespace kova
