#include "competition/playoff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/tourn.h"
#include "frontend/fehooks.h"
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

class PlayOff : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        if (!disc)
            return;
        TOURN_installhooks();
        PLAYOFF_installhooks();
        LEAGUE_alloc();
        ASSERT_EQ(TEAMDB_open(), 0);
        TRADE_init();
        seedrandom(7);
        seedrand15(7);
    }
    void TearDown() override
    {
        if (disc) {
            SAVE_close();
            LEAGUE_free();
        }
        TEAMTEST::TearDown();
    }
};

TEST_F(PlayOff, BracketsOfSixteenAndEightConvergeOnTheFinal)
{
    TEAMTEST_NEEDDISC();
    for (int32_t kind : {4, 0}) {
        PLAYOFF_makebracket(kind);
        LEAGUE* l = PLAYOFF_league;
        int32_t n = PLAYOFF_bracketsize(kind);
        ASSERT_EQ(l->numteams, n);
        ASSERT_EQ(l->nummatches, n - 1);
        int32_t perround[4] = {};
        for (int32_t m = 0; m < l->nummatches; m++) {
            const LEAGUEMATCH& x = l->matches[m];
            perround[x.round]++;
            if (m < n / 2) {
                EXPECT_EQ(x.home, 2 * m);
                EXPECT_EQ(x.away, 2 * m + 1);
            } else {
                int32_t j = m - n / 2;
                EXPECT_EQ(x.home, LEAGUE_WINNER + 2 * j);
                EXPECT_EQ(x.away, LEAGUE_WINNER + 2 * j + 1);
                EXPECT_EQ(x.round, l->matches[2 * j].round + 1);
            }
        }
        EXPECT_EQ(perround[0], n / 2);
        EXPECT_EQ(perround[1], n / 4);
        EXPECT_EQ(perround[2], n / 8);
        EXPECT_EQ(l->matches[n - 2].round, n == 16 ? 3 : 2) << "the final is the last match";
    }
}

// Every bracket's places: each side of a later match stands where the lines
// of the two matches it comes from meet, the halves stay apart, no two
// places overlap, and all lie inside the art's frame above the buttons.
TEST(PlayOffBracket, PlacesMeetWhereTheWinnersGoOn)
{
    for (int32_t size : {16, 8, 4}) {
        SCOPED_TRACE(size);
        for (int32_t j = 0; j < size / 2 - 1; j++)
            for (int32_t side = 0; side < 2; side++) {
                const PLAYOFFPLACE next = PLAYOFF_place(PLAYOFF_placeof(size, size / 2 + j, side));
                const int32_t from = 2 * j + side;
                for (int32_t s = 0; s < 2; s++) {
                    const PLAYOFFPLACE p = PLAYOFF_place(PLAYOFF_placeof(size, from, s));
                    if (size / 2 + j == size - 2)
                        continue; // the final's places stand apart in the middle
                    EXPECT_EQ(p.joiny, next.y + PLAYOFF_LINEDROP) << "match " << from;
                    EXPECT_LE(std::abs(p.joinx - (p.x < 320 ? next.x - PLAYOFF_LINEWIDTH : next.x + next.width)), 2)
                        << "match " << from;
                }
            }
    }
    EXPECT_EQ(PLAYOFF_placeof(16, 0, 0), 0);
    EXPECT_EQ(PLAYOFF_placeof(8, 0, 0), 16);
    EXPECT_EQ(PLAYOFF_placeof(16, 14, 1), 29);
    EXPECT_EQ(PLAYOFF_placeof(8, 6, 0), 28);
    EXPECT_EQ(PLAYOFF_placeof(8, 7, 0), -1);
    EXPECT_EQ(PLAYOFF_placeof(12, 0, 0), -1);
    for (int32_t a = 0; a < PLAYOFF_PLACES; a++) {
        const PLAYOFFPLACE p = PLAYOFF_place(a);
        EXPECT_GE(p.x, PLAYOFF_FRAMELEFT) << a;
        EXPECT_LE(p.x + p.width, PLAYOFF_FRAMERIGHT) << a;
        EXPECT_GE(p.y, PLAYOFF_CHAMPIONY + 20);
        EXPECT_LE(p.y + PLAYOFF_LINEDROP + PLAYOFF_LINEWIDTH, 420);
        for (int32_t b = a + 1; b < PLAYOFF_PLACES; b++) {
            const PLAYOFFPLACE q = PLAYOFF_place(b);
            const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + PLAYOFF_LINEDROP <= q.y ||
                               q.y + PLAYOFF_LINEDROP <= p.y;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
}

// The banner's phases and their lengths in ticks, with a human match to
// come and without.
TEST(PlayOffBracket, TheBannerCyclesThroughItsPhases)
{
    struct CASE {
        uint32_t ticks;
        int32_t withmatch, phase, text;
    };
    const CASE cases[] = {
        {0, 1, 0, 660},   {49, 1, 0, 660}, {50, 1, 1, 0},    {66, 1, 2, 660}, {116, 1, 3, 0},
        {132, 1, 4, -1},  {231, 1, 4, -1}, {232, 1, 5, 0},   {248, 1, 0, 660}, {0, 0, 0, 194},
        {99, 0, 0, 194},  {100, 0, 1, 0},  {132, 0, 1, 0},   {133, 0, 0, 194},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks, match " << c.withmatch);
        EXPECT_EQ(PLAYOFF_bannerphase(c.ticks, c.withmatch), c.phase);
        EXPECT_EQ(PLAYOFF_bannertext(c.phase, c.withmatch), c.text);
    }
}

// From a tournament: the qualifiers' entries in seeding order; the first two
// land in opposite halves and meet only in the final.
TEST_F(PlayOff, SeedingKeepsTheFirstTwoApartUntilTheFinal)
{
    TEAMTEST_NEEDDISC();
    constexpr int32_t seed16[16] = {0, 15, 2, 13, 4, 11, 6, 9, 1, 14, 3, 12, 5, 10, 7, 8};
    for (int32_t i = 0; i < 16; i++)
        PLAYOFF_humans[i] = 30 + i + (i == 1 || i == 12 ? 0x1000 * (i == 1 ? 1 : 2) : 0);
    PLAYOFF_numhumans = 16;
    PLAYOFF_fromtourn = 1;
    PLAYOFF_makebracket(4);
    LEAGUE* l = PLAYOFF_league;
    EXPECT_EQ(PLAYOFF_fromtourn, 0);
    for (int32_t i = 0; i < 16; i++)
        EXPECT_EQ(int32_t(l->teams[i] & 0xFFF), 30 + seed16[i]) << i;
    EXPECT_EQ(PLAYOFF_numhumans, 2);
    EXPECT_EQ(std::set<int32_t>(PLAYOFF_humans, PLAYOFF_humans + 2), (std::set<int32_t>{31, 42}));
    int32_t at0 = -1, at1 = -1;
    for (int32_t i = 0; i < 16; i++) {
        at0 = int32_t(l->teams[i] & 0xFFF) == 30 ? i : at0;
        at1 = int32_t(l->teams[i] & 0xFFF) == 31 ? i : at1;
    }
    EXPECT_LT(at0, 8);
    EXPECT_GE(at1, 8);
}

TEST_F(PlayOff, ComputerMatchesStopAtTheHumanRoundAndPlayOutOnceTheHumansAreOut)
{
    TEAMTEST_NEEDDISC();
    PLAYOFF_numhumans = 1;
    PLAYOFF_humans[0] = TEAMDB_leagueteam(0, 0);
    PLAYOFF_makebracket(0);
    LEAGUE* l = PLAYOFF_league;
    PLAYOFF_humanmatch = PLAYOFF_nexthumanmatch();
    ASSERT_GE(PLAYOFF_humanmatch, 0);
    ASSERT_LT(PLAYOFF_humanmatch, 4) << "a first-round match";
    EXPECT_EQ(PLAYOFF_currentround(), 1) << "quarter-final in a bracket of 8";
    PLAYOFF_playuntilhuman();
    EXPECT_EQ(l->current, -1) << "nothing before the human's round";
    // The human loses: the rest is played out, never level.
    for (int32_t m = 0; m < 4; m++) {
        LEAGUEMATCH* x = nullptr;
        ASSERT_TRUE(LEAGUE_advance(l, &x));
        if (m == PLAYOFF_humanmatch)
            LEAGUE_setresult(l, (l->teams[x->home] & 0xF000) ? 0 : 2, (l->teams[x->home] & 0xF000) ? 2 : 0);
        else
            LEAGUE_simulatematch(l, x);
    }
    PLAYOFF_humanmatch = PLAYOFF_nexthumanmatch();
    EXPECT_EQ(PLAYOFF_humanmatch, -1);
    EXPECT_EQ(PLAYOFF_currentround(), 3);
    EXPECT_EQ(PLAYOFF_champion(l), -1);
    PLAYOFF_playuntilhuman();
    ASSERT_TRUE(LEAGUE_isfinished(l));
    for (int32_t m = 0; m < l->nummatches; m++)
        EXPECT_NE(LEAGUE_getscore(l, m, 0), LEAGUE_getscore(l, m, 1)) << m;
    int32_t champion = PLAYOFF_champion(l);
    ASSERT_GE(champion, 0);
    EXPECT_EQ(l->teams[champion] & 0xF000, 0u);
    // The champion won every match it played.
    for (int32_t m = 0; m < l->nummatches; m++)
        for (int32_t side = 0; side < 2; side++)
            if (LEAGUE_matchteam(l, m, side) == champion) {
                EXPECT_GT(LEAGUE_getscore(l, m, side), LEAGUE_getscore(l, m, 1 - side)) << m;
            }
}

// Saved, loaded over another competition: every field as saved, the file
// passes the slot check, and with the generators reseeded the rest plays
// out as it would have without the save.
TEST_F(PlayOff, ASavedPlayOffLoadsBackAndPlaysOnAsBefore)
{
    TEAMTEST_NEEDDISC();
    PLAYOFF_makebracket(9);
    LEAGUE* l = PLAYOFF_league;
    for (int32_t m = 0; m < 5; m++)
        SEASON_assignscorers(l, PLAYOFF_stats);
    TRADE_add(TEAMDB_teamplayerindex(1, 0), 1, TEAMDB_teamplayerindex(2, 0), 2);
    PLAYOFF_unsaved = 1;
    INOUT_indoor = 1;
    ASSERT_EQ(PLAYOFF_savetoslot(6, "Late night cup"), 0);
    EXPECT_EQ(PLAYOFF_unsaved, 0);
    BYTES file = get("fedata/SGAME06.DAT");
    EXPECT_EQ(SAVE_check(file.data(), int32_t(file.size()), SAVE_limits()), SAVE_PLAYOFF);
    SAVEFIELDS fields;
    ASSERT_TRUE(SAVEWRITER_read(file, &fields));
    EXPECT_EQ(fields.name, "Late night cup");
    EXPECT_EQ(fields.teamsaddress, 0u);
    EXPECT_EQ(fields.trades.size(), 4u);
    // The rest played out from here.
    std::vector<uint32_t> teams(l->teams, l->teams + 16);
    seedrandom(99);
    seedrand15(99);
    PLAYOFF_playuntilhuman();
    std::vector<LEAGUEMATCH> unbroken(l->matches, l->matches + 15);
    // Something else in the shared record, then the load.
    PLAYOFF_makebracket(0);
    INOUT_indoor = 0;
    TRADE_init();
    SHELL_resumetype = 3;
    ASSERT_NE(SAVE_load(6), nullptr);
    PLAYOFF_load();
    EXPECT_EQ(SHELL_resumetype, -1);
    EXPECT_EQ(SAVE_position(), 0) << "the buffer is closed";
    l = PLAYOFF_league;
    ASSERT_EQ(l, LEAGUE_shared);
    EXPECT_EQ(PLAYOFF_kind, 9);
    EXPECT_EQ(INOUT_indoor, 1);
    EXPECT_EQ(l->current, 4);
    EXPECT_EQ(std::vector<uint32_t>(l->teams, l->teams + 16), teams);
    TRADEREC* after = nullptr;
    ASSERT_EQ(TRADE_getpacked(&after), 4);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(after[i].slotplayer, fields.trades[i].slotplayer) << "the transfers came back";
        EXPECT_EQ(after[i].current, fields.trades[i].current);
        EXPECT_EQ(after[i].next, fields.trades[i].next);
    }
    ASSERT_EQ(PLAYOFF_savetoslot(7, "Late night cup"), 0);
    EXPECT_EQ(get("fedata/SGAME07.DAT"), file) << "saved again, the same bytes";
    seedrandom(99);
    seedrand15(99);
    PLAYOFF_playuntilhuman();
    for (int32_t m = 0; m < 15; m++) {
        EXPECT_EQ(l->matches[m].homescore, unbroken[size_t(m)].homescore) << m;
        EXPECT_EQ(l->matches[m].awayscore, unbroken[size_t(m)].awayscore) << m;
    }
}

// The controller headless: the set-up, the hub and the match are hooks.
class PlayOffRun : public PlayOff {
protected:
    void SetUp() override
    {
        PlayOff::SetUp();
        seasonhooks.OVERLAY_ask = [](const char*, int32_t, int32_t) { return 1; };
        seasonhooks.COMPSETUP_run = [](int32_t kind, int32_t* league, int32_t* count, int32_t* list, int32_t) {
            setups++;
            EXPECT_EQ(kind, 2);
            *league = 0;
            *count = humans;
            for (int32_t i = 0; i < humans; i++)
                list[i] = TEAMDB_leagueteam(0, first + i);
            return 1;
        };
        // The human side wins 2-0 (or, when asked, draws 1-1 at home).
        shellhooks.SHELL_playmatch = [] {
            played.push_back(PLAYOFF_humanmatch);
            EXPECT_EQ(matchsetup.gametype, GAME_PLAYOFF);
            int32_t team, human = PLAYOFF_matchteam(PLAYOFF_league, PLAYOFF_humanmatch, &team, 0, 0) ? 0 : 1;
            humanhome.push_back(human == 0);
            finalstake.push_back(MATCHSETUP_getstake3(human) * 2 + MATCHSETUP_getstake3(1 - human));
            matchstats = MATCHSTATS{};
            matchstats.score[human] = level ? 1 : 2;
            matchstats.score[1 - human] = level ? 1 : 0;
        };
        PLAYOFF_hubscreen = [] {
            PLAYOFF_hubenter();
            champion = PLAYOFF_champion(PLAYOFF_league);
            championdb = champion >= 0 ? LEAGUE_teamindex(PLAYOFF_league, champion) : -1;
            return PLAYOFF_humanmatch >= 0 && hubvisits++ < 20 ? PLAYOFF_hubaction(4) : PLAYOFF_hubaction(0);
        };
        SHELL_resumetype = -1;
        SHELL_quitrequest = 0;
        setups = hubvisits = 0;
        champion = championdb = -1;
        level = 0;
        humans = 1;
        first = 0;
        played.clear();
        humanhome.clear();
        finalstake.clear();
    }
    static inline int32_t setups, hubvisits, champion, championdb, level, humans, first;
    static inline std::vector<int32_t> played, humanhome, finalstake;
};

// Each human wins every match it plays: three matches in a bracket of 8,
// two humans meeting in the final. With these seeds human matches sit
// behind computer matches of their round, which are played first so that
// every human match is recorded as itself.
// Stake bit 3 is set for a human side in the final only; the hub then
// shows a human as the winner and the controller leaves the bracket
// forgotten.
TEST_F(PlayOffRun, HumansPlayThroughTheBracketToTheTitle)
{
    TEAMTEST_NEEDDISC();
    struct {
        int32_t first, humans;
        std::vector<int32_t> stakes;
    } cases[] = {{2, 1, {0, 0, 2}}, {4, 1, {0, 0, 2}}, {0, 2, {0, 0, 0, 0, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.humans);
        humans = c.humans;
        first = c.first;
        seedrandom(7);
        seedrand15(7);
        played.clear();
        finalstake.clear();
        hubvisits = setups = 0;
        EXPECT_EQ(PLAYOFF_run(), 0);
        EXPECT_EQ(setups, 1);
        ASSERT_EQ(played.size(), c.stakes.size()) << testing::PrintToString(played);
        for (size_t i = 1; i < played.size(); i++)
            EXPECT_LT(played[i - 1], played[i]) << "each human match recorded once";
        EXPECT_LT(played[0], 4);
        EXPECT_EQ(played.back(), 6) << "the final";
        EXPECT_EQ(finalstake, c.stakes);
        EXPECT_TRUE(championdb == TEAMDB_leagueteam(0, c.first) || championdb == TEAMDB_leagueteam(0, c.first + c.humans - 1));
        EXPECT_EQ(PLAYOFF_league, nullptr);
        EXPECT_EQ(SHELL_resumetype, -1);
    }
}

// A level score sends the away side through, whichever side is human; a
// match not played to its end is not recorded and is offered again; once
// the human is out, entering the hub plays the rest of the bracket out.
TEST_F(PlayOffRun, LevelMatchesGoToTheAwaySideAndUnfinishedOnesAreReplayed)
{
    TEAMTEST_NEEDDISC();
    bookinghooks.playedtoend = [] { return int32_t(played.size() > 1); };
    level = 1;
    EXPECT_EQ(PLAYOFF_run(), 0);
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[0], played[1]) << "the unfinished match is played again";
    ASSERT_EQ(humanhome.size(), played.size());
    for (size_t i = 1; i + 1 < played.size(); i++)
        EXPECT_EQ(humanhome[i], 0) << "only an away side goes on after a draw";
    ASSERT_GE(champion, 0) << "the bracket is played out";
    bool won = played.back() == 6 && humanhome.back() == 0;
    EXPECT_EQ(championdb == TEAMDB_leagueteam(0, 0), won);
}

// A saved play-off picked in the slot dialog: the controller loads it, skips
// the set-up and shows the hub where the save left off; a value of another
// competition makes it leave at once.
TEST_F(PlayOffRun, ASavedPlayOffIsResumedWithoutTheSetUp)
{
    TEAMTEST_NEEDDISC();
    PLAYOFF_numhumans = 1;
    PLAYOFF_humans[0] = TEAMDB_leagueteam(9, 2);
    PLAYOFF_makebracket(9);
    PLAYOFF_hubenter();
    int32_t saved = PLAYOFF_league->current, human = PLAYOFF_humanmatch;
    ASSERT_GE(human, 0);
    ASSERT_EQ(PLAYOFF_savetoslot(4, "Winter"), 0);
    PLAYOFF_league = nullptr;
    PLAYOFF_kind = 0;
    ASSERT_EQ(SAVE_loadslot(4, SAVE_PLAYOFF), 4);
    EXPECT_EQ(SHELL_resumetype, SAVE_PLAYOFF);
    PLAYOFF_hubscreen = [] {
        hubvisits++;
        EXPECT_EQ(PLAYOFF_kind, 9);
        EXPECT_EQ(PLAYOFF_league->numteams, 16);
        champion = PLAYOFF_league->current;
        PLAYOFF_hubenter();
        return PLAYOFF_hubaction(0);
    };
    EXPECT_EQ(PLAYOFF_run(), 0);
    EXPECT_EQ(setups, 0);
    EXPECT_EQ(hubvisits, 1);
    EXPECT_EQ(champion, saved);
    EXPECT_EQ(PLAYOFF_humanmatch, human);
    EXPECT_EQ(SHELL_resumetype, -1);

    for (int32_t other : {SAVE_SEASON, SAVE_TOURNAMENT}) {
        SHELL_resumetype = other;
        EXPECT_EQ(PLAYOFF_run(), 0);
        EXPECT_EQ(SHELL_resumetype, other);
        EXPECT_EQ(setups, 0);
        EXPECT_EQ(hubvisits, 1);
    }
    SHELL_resumetype = -1;
}

} // namespace
} // namespace kova
