#include "competition/season.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "competition/comprun.h"
#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/seasonscreens.h"
#include "frontend/fehooks.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "session/matchloop.h"
#include "services/matchsetup.h"
#include "services/teamtest.h"

namespace kova {
namespace {

class Season : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        LEAGUE_alloc();
        seasonhooks.OVERLAY_ask = [](const char* text, int32_t, int32_t) {
            asked.push_back(text);
            askedtexts.push_back(FE_screentext);
            return 1;
        };
        asked.clear();
        askedtexts.clear();
        if (disc) {
            ASSERT_EQ(TEAMDB_open(), 0);
        }
    }
    void TearDown() override
    {
        SEASON_freestandings();
        LEAGUE_free();
        TEAMTEST::TearDown();
    }
    static inline std::vector<std::string> asked;
    // The text number each message was named by while it showed.
    static inline std::vector<int32_t> askedtexts;

    // A season of n slots 0..n-1 (database teams 0..n-1).
    static LEAGUE* bare(int32_t n)
    {
        LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, n, 0);
        for (int32_t i = 0; i < n; i++)
            l->teams[i] = uint32_t(i);
        LEAGUE_initmatches(l);
        l->current = -1;
        l->state = 1;
        return l;
    }

    // Every match placed once, at most 8 a day, no team twice a day, no day
    // past its month's end, all within the months counted.
    static void checkcalendar(const LEAGUE* l)
    {
        std::vector<int32_t> placed(l->nummatches, 0);
        int32_t lastmonth = -1;
        for (int32_t mo = 0; mo < SEASON_MONTHS; mo++)
            for (int32_t d = 0; d < SEASON_DAYS; d++) {
                const SEASONDAY& day = SEASON_calendar[mo][d];
                if (day.count == 0)
                    continue;
                SCOPED_TRACE(testing::Message() << "month " << mo << " day " << d + 1);
                EXPECT_LE(day.count, 8);
                EXPECT_LT(d, SEASON_daysinmonth(mo));
                std::set<int32_t> teams;
                for (int32_t k = 0; k < day.count; k++) {
                    int32_t m = day.first + k;
                    ASSERT_GE(m, 0);
                    ASSERT_LT(m, l->nummatches);
                    placed[m]++;
                    EXPECT_TRUE(teams.insert(l->matches[m].home).second);
                    EXPECT_TRUE(teams.insert(l->matches[m].away).second);
                }
                lastmonth = mo;
            }
        for (int32_t m = 0; m < l->nummatches; m++)
            EXPECT_EQ(placed[m], 1) << "match " << m;
        EXPECT_LT(lastmonth, SEASON_months);
        EXPECT_LE(SEASON_months, 12);
    }
};

TEST_F(Season, EveryLeagueIsScheduledWithinTheYearForManyDraws)
{
    TEAMTEST_NEEDDISC();
    for (int32_t league = 0; league < 12; league++) {
        int32_t n = std::min(TEAMDB_leaguesize(league), 22);
        for (uint32_t seed = 1; seed <= 64; seed++) {
            SCOPED_TRACE(testing::Message() << "league " << league << " seed " << seed);
            seedrand15(seed);
            SEASON_numhumans = 0;
            ASSERT_EQ(SEASON_makeschedule(league), 0) << SEASON_scheduleerror();
            ASSERT_EQ(SEASON_league->numteams, n);
            int32_t expected = n * (n - 1) * (league == 8 && n < 11 ? 2 : 1);
            ASSERT_EQ(SEASON_league->nummatches, expected);
            checkcalendar(SEASON_league);
            if (HasFailure())
                return;
        }
    }
}

// Nothing in a season seeds the run-time generator: its calendar follows the
// seed last taken from the clock, here the demo match's set-up as at
// start-up. Another clock reading gives another calendar; the same reading
// the same one.
TEST_F(Season, TheCalendarFollowsTheClockAtTheLastSeeding)
{
    TEAMTEST_NEEDDISC();
    auto calendarat = [](uint32_t clock) {
        ticks = clock;
        OPTIONS_beginmatch(GAME_DEMO);
        OPTIONS_applymatch();
        // What the menus draw in between does not depend on the clock.
        for (int k = 0; k < 5; k++)
            rand15();
        SEASON_numhumans = 0;
        EXPECT_EQ(SEASON_makeschedule(0), 0) << SEASON_scheduleerror();
        std::vector<int32_t> c;
        for (int32_t mo = 0; mo < SEASON_MONTHS; mo++)
            for (int32_t d = 0; d < SEASON_DAYS; d++)
                for (int32_t k = 0; k < SEASON_calendar[mo][d].count; k++) {
                    const LEAGUEMATCH& m = SEASON_league->matches[SEASON_calendar[mo][d].first + k];
                    c.insert(c.end(), {mo, d, m.home, m.away});
                }
        return c;
    };
    const std::vector<int32_t> a = calendarat(4321), b = calendarat(98765), again = calendarat(4321);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a, again);
    ticks = 0;
}

TEST_F(Season, SmallLeagueEightPlaysEveryPairingFourTimes)
{
    seedrand15(5);
    LEAGUE* l = bare(10);
    ASSERT_EQ(SEASON_doublematches(l), 180);
    EXPECT_EQ(l->nummatches, 180);
    ASSERT_EQ(SEASON_buildcalendar(l, SEASON_calendarrow(TEAMDB_leagueslot(8))), 0);
    checkcalendar(l);
    int32_t pairs[10][10] = {};
    for (int32_t m = 0; m < 180; m++)
        pairs[l->matches[m].home][l->matches[m].away]++;
    for (int32_t i = 0; i < 10; i++)
        for (int32_t j = 0; j < 10; j++)
            EXPECT_EQ(pairs[i][j], i == j ? 0 : 2);
    // Eleven teams are not doubled.
    LEAGUE* big = bare(11);
    EXPECT_EQ(SEASON_doublematches(big), 22);
    EXPECT_EQ(big->nummatches, 110);
}

TEST_F(Season, RoundsKeepEachTeamOnceARoundWhereTheListAllows)
{
    LEAGUE* l = bare(8);
    SEASON_formrounds(l);
    // The first round is always complete.
    std::set<int32_t> teams;
    for (int32_t k = 0; k < 4; k++) {
        teams.insert(l->matches[k].home);
        teams.insert(l->matches[k].away);
    }
    EXPECT_EQ(teams.size(), 8u);
    // A permutation of the original list.
    int32_t pairs[8][8] = {};
    for (int32_t m = 0; m < l->nummatches; m++)
        pairs[l->matches[m].home][l->matches[m].away]++;
    for (int32_t i = 0; i < 8; i++)
        for (int32_t j = 0; j < 8; j++)
            EXPECT_EQ(pairs[i][j], i == j ? 0 : 1);
}

TEST_F(Season, CrowdedDaysSpreadToTheNextRealDay)
{
    LEAGUE* l = bare(22); // slots 0-21: matches 0..10 hold 11 distinct pairs
    for (int32_t m = 0; m < 11; m++) {
        l->matches[m].home = uint16_t(2 * m);
        l->matches[m].away = uint16_t(2 * m + 1);
    }
    // A team twice: match 11 repeats team 0.
    l->matches[11].home = 0;
    l->matches[11].away = 21;
    struct CASE {
        int32_t startmonth, month, day; // day index 0-30
        int32_t count;
        int32_t nextmonth, nextday, kept, moved;
    } cases[] = {
        {3, 0, 29, 11, 1, 0, 8, 3}, // April 30: the ninth match and on go to May 1
        {0, 1, 27, 10, 2, 0, 8, 2}, // February 28
        {7, 0, 30, 8, 0, 31, 8, 0}, // August 31 with eight: nothing moves
        {3, 2, 10, 11, 2, 11, 8, 3},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startmonth << " month " << c.month << " day " << c.day);
        for (auto& mo : SEASON_calendar)
            for (SEASONDAY& d : mo)
                d = {-1, 0};
        SEASON_startmonth = c.startmonth;
        SEASON_months = c.month + 1;
        SEASON_calendar[c.month][c.day] = {0, uint8_t(c.count)};
        ASSERT_EQ(SEASON_spreaddays(l), 0);
        EXPECT_EQ(SEASON_calendar[c.month][c.day].count, c.kept);
        if (c.moved) {
            const SEASONDAY& next = SEASON_calendar[c.nextmonth][c.nextday];
            EXPECT_EQ(next.first, c.kept);
            EXPECT_EQ(next.count, c.moved);
            EXPECT_EQ(SEASON_months, c.nextmonth + 1);
        }
    }
    // A day whose second match repeats a team keeps only the first.
    for (auto& mo : SEASON_calendar)
        for (SEASONDAY& d : mo)
            d = {-1, 0};
    SEASON_startmonth = 0;
    SEASON_calendar[0][0] = {10, 2}; // matches 10 and 11: 20-21 then 0-21
    ASSERT_EQ(SEASON_spreaddays(l), 0);
    EXPECT_EQ(SEASON_calendar[0][0].count, 1);
    EXPECT_EQ(SEASON_calendar[0][1].first, 11);
    EXPECT_EQ(SEASON_calendar[0][1].count, 1);
}

TEST_F(Season, ASeasonThatDoesNotFitIsRefusedWithoutWritingPastTheCalendar)
{
    LEAGUE* l = bare(22);
    // One match a week cannot place 462 matches in a year.
    SEASONCALROW slow = {1, 1, 1, -1, -1, 0, {100, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(SEASON_buildcalendar(l, &slow), -1);
    // A crowded last day of the twelfth month has no next day.
    for (auto& mo : SEASON_calendar)
        for (SEASONDAY& d : mo)
            d = {-1, 0};
    for (int32_t m = 0; m < 9; m++) {
        l->matches[m].home = uint16_t(2 * m);
        l->matches[m].away = uint16_t(2 * m + 1);
    }
    SEASON_startmonth = 0;
    SEASON_calendar[11][30] = {0, 9};
    EXPECT_EQ(SEASON_spreaddays(l), -1);
}

TEST_F(Season, LeaguesWithoutACalendarRowOrTwoTeamsAreRefused)
{
    TEAMTEST_NEEDDISC();
    // Database leagues 12 and 13 sit on calendar rows 13 and 12; an index
    // past the database has no teams.
    for (int32_t league : {12, 13, 99, -1}) {
        SCOPED_TRACE(league);
        EXPECT_EQ(SEASON_makeschedule(league), -1);
        EXPECT_STRNE(SEASON_scheduleerror(), "");
        EXPECT_EQ(SEASON_league, nullptr);
    }
    EXPECT_EQ(SEASON_calendarrow(12), nullptr);
    EXPECT_EQ(SEASON_calendarrow(-1), nullptr);
}

TEST_F(Season, WeekdaysAndMonthsFollowTheTwoYearTables)
{
    SEASON_startmonth = 7; // August
    EXPECT_EQ(SEASON_weekday(0, 1), 3); // August 1st of the first year: Thursday
    EXPECT_EQ(SEASON_weekday(5, 1), 2); // January of the second year: Wednesday
    EXPECT_EQ(SEASON_weekday(5, 8), 2);
    EXPECT_EQ(SEASON_daysinmonth(6), 28); // February
    EXPECT_EQ(SEASON_monthname(0), 123);
    SEASON_selmonth = 5;
    EXPECT_EQ(SEASON_currentmonth(), 0);
}

// ---- Standings ----

struct SORTROW {
    int32_t won, drawn, lost, goalsfor, awayfor, group;
};

TEST_F(Season, StandingsSortByPointsGoalsWinsAndAwayGoalsSwappingRowsWhole)
{
    struct CASE {
        const char* what;
        int32_t groupmode;
        std::vector<SORTROW> rows;
        std::vector<int32_t> order;
    } cases[] = {
        {"A 3, B 3, X 5", 0, {{1, 0, 0, 2, 1, 0}, {1, 0, 0, 2, 1, 0}, {1, 2, 0, 2, 1, 0}}, {2, 1, 0}},
        {"fully level keep slot order", 0, {{1, 1, 1, 3, 1, 0}, {1, 1, 1, 3, 1, 0}}, {0, 1}},
        {"away goals split", 0, {{1, 1, 1, 3, 1, 0}, {1, 1, 1, 3, 2, 0}}, {1, 0}},
        {"goals for before wins", 0, {{2, 0, 1, 3, 0, 0}, {1, 3, 0, 5, 0, 0}}, {1, 0}},
        {"wins before away goals", 0, {{1, 3, 0, 4, 4, 0}, {2, 0, 1, 4, 0, 0}}, {1, 0}},
        {"lower group first", 1, {{3, 0, 0, 9, 0, 2}, {0, 0, 3, 0, 0, 1}, {1, 0, 2, 1, 0, 1}}, {2, 1, 0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        LEAGUE* l = bare(int32_t(c.rows.size()));
        ASSERT_EQ(SEASON_buildstandings(l, c.groupmode), int32_t(c.rows.size()));
        // The rows were built from nothing played; give them the case's tallies.
        for (int32_t i = 0; i < SEASON_standingcount; i++) {
            STANDINGROW& r = SEASON_standings[i];
            const SORTROW& v = c.rows[size_t(r.slot)];
            r.overall = {v.won + v.drawn + v.lost, v.won, v.lost, v.drawn, v.goalsfor, 0};
            r.away.goalsfor = v.awayfor;
            r.group = v.group;
        }
        SEASON_sortstandings();
        for (size_t i = 0; i < c.order.size(); i++)
            EXPECT_EQ(SEASON_standings[i].slot, c.order[i]) << "row " << i;
    }
}

// Three teams, two rounds: B-C, C-B, A-B, A-C, B-A, C-A.
LEAGUE* threeteams(int32_t current, const int32_t (*scores)[2])
{
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, 3, 0);
    for (int32_t i = 0; i < 3; i++)
        l->teams[i] = uint32_t(i);
    const int32_t pairs[6][2] = {{1, 2}, {2, 1}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
    for (int32_t m = 0; m < 6; m++) {
        l->matches[m] = {};
        l->matches[m].home = uint16_t(pairs[m][0]);
        l->matches[m].away = uint16_t(pairs[m][1]);
        if (m <= current) {
            l->matches[m].homescore = uint16_t(scores[m][0]);
            l->matches[m].awayscore = uint16_t(scores[m][1]);
        }
    }
    l->current = int16_t(current);
    l->state = 1;
    return l;
}

TEST_F(Season, ResultsGridRunsAndMatchInfo)
{
    const int32_t scores[4][2] = {{1, 0}, {0, 1}, {0, 0}, {2, 0}};
    LEAGUE* l = threeteams(3, scores);
    std::vector<int32_t> grid(18);
    SEASON_buildresults(l, grid.data());
    auto cell = [&](int32_t h, int32_t a, int32_t side) { return grid[size_t(2 * (h * 3 + a) + side)]; };
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(cell(i, i, 0), -2);
    EXPECT_EQ(cell(1, 2, 0), 1);
    EXPECT_EQ(cell(2, 1, 1), 1);
    EXPECT_EQ(cell(0, 2, 0), 2);
    EXPECT_EQ(cell(1, 0, 0), -1); // B-A not yet played
    EXPECT_EQ(cell(1, 0, 1), -1);
    int32_t h, a, hg, ag;
    SEASON_matchinfo(l, 4, &h, &a, &hg, &ag, 0);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(hg, -1);
    ASSERT_EQ(SEASON_buildstandings(l, 0), 3);
    // B won twice then drew: the run is one draw. A drew then won.
    const STANDINGROW& top = SEASON_standings[0];
    EXPECT_EQ(top.slot, 1);
    EXPECT_EQ(top.overall.played, 3);
    EXPECT_EQ(top.rundrawn, 1);
    EXPECT_EQ(top.runwon, 0);
    EXPECT_EQ(top.away.goalsfor, 1);
    const STANDINGROW& second = SEASON_standings[1];
    EXPECT_EQ(second.slot, 0);
    EXPECT_EQ(second.runwon, 1);
    EXPECT_EQ(SEASON_rowpoints(l, &second), 4);
}

TEST_F(Season, StandingsScrollToEveryRowAndResultClicksFindTheirCell)
{
    // 22 teams, 16 rows visible: the tops 0-6 show every row, and no top
    // leaves rows of the table empty.
    LEAGUE* l = bare(22);
    ASSERT_EQ(SEASON_buildstandings(l, 0), 22);
    std::set<int32_t> seen;
    for (int32_t top : {-3, 0, 1, 2, 3, 4, 5, 6, 7, 40}) {
        int32_t got = SEASON_scrollstandings(top);
        EXPECT_EQ(got, top < 0 ? 0 : top > 6 ? 6 : top) << top;
        EXPECT_EQ(SEASON_standingstop, got);
        for (int32_t k = 0; k < 16; k++)
            seen.insert(got + k);
    }
    EXPECT_EQ(seen.size(), 22u);
    EXPECT_EQ(*seen.rbegin(), 21);
    LEAGUE_free();
    LEAGUE_alloc();
    ASSERT_EQ(SEASON_buildstandings(bare(10), 0), 10);
    EXPECT_EQ(SEASON_scrollstandings(3), 0); // a short table never scrolls

    // The grid's cells: columns of 38 pixels from x 238, rows of 15 from
    // y 74, inside the frame whose top edge (y 70-71) the column numbers
    // stand over; the first column shown shifts the column found.
    struct CASE {
        int32_t x, y, first, n, ok, row, column;
    } cases[] = {
        {238, 74, 0, 22, 1, 0, 0},
        {275, 88, 0, 22, 1, 0, 0}, // the last pixel of the first cell
        {276, 89, 0, 22, 1, 1, 1},
        {238 + 38 * 8 + 1, 74 + 15 * 21, 13, 22, 1, 21, 21}, // bottom right, scrolled to the end
        {300, 95, 5, 22, 1, 1, 6},
        {238, 71, 0, 22, 0, 0, 0}, // the frame's edge
        {237, 100, 0, 22, 0, 0, 0}, // left of the grid (the names)
        {238 + 38 * 9, 100, 0, 22, 0, 0, 0}, // right of the ninth column
        {300, 74 + 15 * 5, 0, 5, 0, 0, 0}, // below the last team of five
        {238 + 38 * 6, 80, 0, 5, 0, 0, 0}, // a column past the last team
        {300, 74 + 15 * 22, 0, 22, 0, 0, 0}, // below the last row, above the slider's track
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " first " << c.first << " of " << c.n);
        int32_t row = -7, column = -7;
        EXPECT_EQ(SEASON_resultscell(c.x, c.y, c.first, c.n, &row, &column), c.ok);
        if (c.ok) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        } else {
            EXPECT_EQ(row, -7); // nothing written off the grid
        }
    }
}

TEST_F(Season, TitleRaceLossCostsAndWinCloses)
{
    // After four matches: A 4, B 7, C 0; left: B-A, C-A.
    const int32_t scores[4][2] = {{1, 0}, {0, 1}, {0, 0}, {2, 0}};
    LEAGUE* l = threeteams(3, scores);
    l->teams[0] |= 1u << 12;
    l->teams[1] |= 2u << 12;
    SEASON_league = l;
    struct CASE {
        int32_t slot, draw, losscosts, wincloses;
    } cases[] = {
        {0, 0, 1, 0}, // A losing to B leaves B out of reach; winning only draws level
        {0, 1, 0, 0},
        {1, 0, 0, 1}, // B winning at A wins the title
        {1, 1, 0, 0},
        {2, 0, 0, 0}, // a computer team has no stakes
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " draw " << c.draw);
        EXPECT_EQ(SEASON_losscosts(c.slot, c.draw), c.losscosts);
        EXPECT_EQ(SEASON_wincloses(c.slot, c.draw), c.wincloses);
    }
    SEASON_hopesgone[0] = 1;
    EXPECT_EQ(SEASON_losscosts(0, 0), 0);
    SEASON_decided = 1;
    EXPECT_EQ(SEASON_wincloses(1, 0), 0);
}

TEST_F(Season, HopesAndChampionAreAnnouncedOnce)
{
    // A (human) 0 points with two left; B 9 with none... B 7 after four.
    const int32_t scores[5][2] = {{1, 0}, {0, 1}, {0, 1}, {0, 2}, {3, 0}};
    LEAGUE* l = threeteams(4, scores);
    l->teams[0] |= 1u << 12;
    SEASON_league = l;
    // A: 0 points and one left (3 at most); B 12; C 3.
    SEASON_checkhopes(1);
    SEASON_checkhopes(1);
    EXPECT_EQ(SEASON_hopesgone[0], 1);
    SEASON_checkchampion(); // B out of reach of all
    SEASON_checkchampion();
    EXPECT_EQ(SEASON_decided, 1);
    ASSERT_EQ(asked.size(), 2u);
}

class SeasonPlay : public Season {
protected:
    // A fresh season of a database league with the first team human (or
    // none).
    void start(int32_t league, uint32_t seed, int32_t humans = 1)
    {
        seedrand15(seed);
        SEASON_dbleague = league;
        SEASON_numhumans = humans;
        SEASON_humans[0] = TEAMDB_leagueteam(league, 0);
        ASSERT_EQ(SEASON_makeschedule(league), 0);
        SEASON_selday = 1;
        SEASON_hubenter(0);
    }
    std::vector<uint16_t> scores() const
    {
        std::vector<uint16_t> v;
        for (int32_t m = 0; m < SEASON_league->nummatches; m++) {
            v.push_back(SEASON_league->matches[m].homescore);
            v.push_back(SEASON_league->matches[m].awayscore);
        }
        return v;
    }
};

TEST_F(SeasonPlay, PlayOnWithFlagsClearedReachesTheChampion)
{
    TEAMTEST_NEEDDISC();
    start(7, 3);
    int32_t flagged = 0;
    for (int32_t m = 0; m < SEASON_league->nummatches; m++)
        flagged += LEAGUE_playlist[m];
    EXPECT_EQ(flagged, 2 * (SEASON_league->numteams - 1));
    // Every flag of the human team cleared through the day lists' rows.
    for (int32_t m = 0; m < SEASON_league->nummatches; m++)
        LEAGUE_playlist[m] = 0;
    EXPECT_EQ(SEASON_hubaction(4), -1); // no human match left: nothing to set up
    for (int32_t guard = 0; guard < 1000 && SEASON_league->current < SEASON_league->nummatches - 1; guard++)
        SEASON_hubaction(3);
    EXPECT_TRUE(LEAGUE_isfinished(SEASON_league));
    EXPECT_EQ(SEASON_decided, 1);
    int32_t champions = 0;
    for (size_t i = 0; i < asked.size(); i++) {
        const bool champion = asked[i].find(LANG_text(555)) != std::string::npos;
        champions += champion;
        // The message is named by its text, whatever the team's name.
        if (champion) {
            EXPECT_EQ(askedtexts[i], 555);
        }
    }
    EXPECT_EQ(champions, 1);
    EXPECT_EQ(FE_screentext, 0);
    SEASON_findnextplay();
    EXPECT_EQ(SEASON_nextstate(), 2);
    EXPECT_EQ(SEASON_hubaction(3), -1);
}

// With no flagged match left the next-match box says why: a human team has
// no match left to play, or the competition has no human team at all and
// the computer plays every match from the first day on.
TEST_F(SeasonPlay, TheNextMatchBoxSaysWhyNoMatchIsLeft)
{
    TEAMTEST_NEEDDISC();
    struct CASE {
        int32_t humans, shown, notshown;
    } cases[] = {{0, 1082, 668}, {1, 668, 1082}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.humans << " human teams");
        start(7, 3, c.humans);
        for (int32_t m = 0; m < SEASON_league->nummatches; m++)
            LEAGUE_playlist[m] = 0;
        SEASON_drawnextmatch();
        auto shows = [](int32_t text) {
            for (const FESPRITE& s : FE_sprites)
                if (!s.free && s.text && std::string(s.text) == LANG_text(text))
                    return true;
            return false;
        };
        EXPECT_TRUE(shows(c.shown));
        EXPECT_FALSE(shows(c.notshown));
        FE_freesprites();
    }
}

TEST_F(SeasonPlay, PlayUpToTheHumanMatchSetsTheMatchUp)
{
    TEAMTEST_NEEDDISC();
    start(7, 11);
    int32_t first = -1;
    for (int32_t m = 0; m < SEASON_league->nummatches && first < 0; m++)
        if (LEAGUE_playlist[m])
            first = m;
    ASSERT_GE(first, 0);
    EXPECT_EQ(SEASON_hubaction(4), 7);
    EXPECT_EQ(SEASON_league->current, first - 1);
    EXPECT_EQ(SEASON_unsaved, 1);
    EXPECT_LT(SEASON_selday, 0); // the hub keeps its day
    EXPECT_EQ(matchsetup.gametype, GAME_SEASON);
    EXPECT_EQ(matchsetup.side[0].standings[1], SEASON_league->numteams);
    // The game program's hook: a match the user left is not recorded and
    // the hub offers it again; one played to its end is recorded on the
    // hub's next entry.
    LEAGUE* l = SEASON_league;
    bookinghooks.playedtoend = SEASON_matchplayedtoend;
    matchloop.exitstate = EXIT_LEAVE;
    SEASON_returning = 1;
    SEASON_hubenter(0);
    EXPECT_EQ(l->current, first - 1);
    EXPECT_EQ(SEASON_returning, 0);
    EXPECT_EQ(SEASON_hubaction(4), 7);
    matchloop.exitstate = EXIT_DECIDED;
    SEASON_returning = 1;
    SEASON_hubenter(0);
    BOOKING_resethooks();
    EXPECT_EQ(l->current, first);
    EXPECT_EQ(SEASON_returning, 0);
    EXPECT_GT(SEASON_selday, 0);
    // A row toggles only a match still to come.
    int32_t mo = SEASON_selmonth, d = SEASON_selday - 1;
    const SEASONDAY& day = SEASON_calendar[mo][d];
    ASSERT_GT(day.count, 0);
    uint8_t before = LEAGUE_playlist[day.first];
    SEASON_hubaction(12);
    EXPECT_NE(LEAGUE_playlist[day.first], before);
    EXPECT_EQ(SEASON_hubaction(19), -1); // an empty row past the day's matches
}

TEST_F(SeasonPlay, SavedSeasonLoadsWithEveryFieldAndPlaysOnAsBefore)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_leaguesize(1), 20);
    start(1, 7);
    SEASON_playon(1);
    SEASON_playon(1);
    SEASON_hopesgone[3] = 1;
    SEASON_selday = 9;
    SEASON_selmonth = 2;
    INOUT_indoor = 1;
    seasonhooks.OVERLAY_savedgamepicker = [](char* name, int32_t, int32_t) {
        std::strcpy(name, "Spring run");
        return 3;
    };
    SEASON_unsaved = 1;
    ASSERT_EQ(SEASON_save(), 0);
    EXPECT_EQ(SEASON_unsaved, 0);
    std::vector<uint8_t> file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename() == "SGAME03.DAT")
            file = get(std::filesystem::relative(entry.path(), dir).string());
    ASSERT_GE(file.size(), 11241u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "SVSE");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 4)), "Spring run");
    EXPECT_EQ(file[120], 20);
    // 11,241 bytes and the transfer data, whose length sits 8 bytes before
    // the indoor flag and the trailer.
    uint32_t length = getle32(file.data() + file.size() - 16);
    EXPECT_EQ(file.size(), 11241u + length);
    EXPECT_EQ(getle32(file.data() + file.size() - 12), 1u);

    // The unbroken run, from the same generator seed.
    const LEAGUE saved = *SEASON_league;
    auto calendar = std::vector<SEASONDAY>(&SEASON_calendar[0][0], &SEASON_calendar[0][0] + 372);
    std::vector<uint8_t> flags(LEAGUE_playlist, LEAGUE_playlist + saved.nummatches);
    seedrand15(99);
    for (int32_t guard = 0; guard < 1000 && !LEAGUE_isfinished(SEASON_league); guard++)
        SEASON_playon(1);
    std::vector<uint16_t> unbroken = scores();

    // Everything forgotten, then the slot loaded back.
    SEASON_reset();
    INOUT_indoor = 0;
    ASSERT_NE(SAVE_load(3), nullptr);
    SHELL_resumetype = 1;
    ASSERT_EQ(SEASON_load(), 0);
    EXPECT_EQ(SHELL_resumetype, -1);
    ASSERT_NE(SEASON_league, nullptr);
    EXPECT_EQ(SEASON_dbleague, 1);
    EXPECT_EQ(SEASON_numhumans, 1);
    EXPECT_EQ(SEASON_humans[0], TEAMDB_leagueteam(1, 0));
    EXPECT_EQ(SEASON_league->current, saved.current);
    EXPECT_EQ(SEASON_league->nummatches, saved.nummatches);
    EXPECT_EQ(SEASON_league->numteams, 20);
    EXPECT_EQ(SEASON_selday, -9);
    EXPECT_EQ(SEASON_selmonth, 2);
    EXPECT_EQ(SEASON_hopesgone[3], 1);
    EXPECT_EQ(INOUT_indoor, 1);
    for (int32_t k = 0; k < 372; k++) {
        EXPECT_EQ((&SEASON_calendar[0][0])[k].first, calendar[size_t(k)].first);
        EXPECT_EQ((&SEASON_calendar[0][0])[k].count, calendar[size_t(k)].count);
    }
    EXPECT_EQ(std::vector<uint8_t>(LEAGUE_playlist, LEAGUE_playlist + saved.nummatches), flags);
    seedrand15(99);
    for (int32_t guard = 0; guard < 1000 && !LEAGUE_isfinished(SEASON_league); guard++)
        SEASON_playon(1);
    EXPECT_EQ(scores(), unbroken);
}

TEST_F(SeasonPlay, AFailedWriteKeepsTheUnsavedFlagAndReportsIt)
{
    TEAMTEST_NEEDDISC();
    start(7, 2);
    seasonhooks.OVERLAY_savedgamepicker = [](char* name, int32_t, int32_t) {
        std::strcpy(name, "x");
        return 4;
    };
    // The disc fails every write: the old file stays, the flag too.
    put("fedata/SGAME04.DAT", {'o', 'l', 'd'});
    SEASON_unsaved = 1;
    dos_injectfault(ENOSPC, 1000);
    OVERLAY_open_flag = 1; // no screen here: the failure's message answers at once
    int32_t result = SEASON_save();
    OVERLAY_open_flag = 0;
    dos_injectfault(0, 0);
    EXPECT_EQ(get("fedata/SGAME04.DAT"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(SEASON_unsaved, 1);
}

TEST_F(Season, TheHubsLoadButtonAsksOnlyOverUnsavedChangesAndLetsAKeptFileGo)
{
    static int32_t questions, answer;
    seasonhooks.OVERLAY_ask = [](const char*, int32_t, int32_t) {
        questions++;
        return answer;
    };
    const struct {
        int32_t chosen; // the kind of the slot the dialog gives, 0 cancelled
        int32_t unsaved, answer, loads, questions;
    } cases[] = {
        {0, 1, 1, 0, 0}, // cancelled: nothing asked
        {SAVE_TOURNAMENT, 0, 1, 0, 0}, // another kind: not this hub's
        {SAVE_PLAYOFF, 0, 0, 1, 0}, // nothing unsaved: no question
        {SAVE_PLAYOFF, 1, 1, 1, 1}, // the changes let go
        {SAVE_PLAYOFF, 1, 0, 0, 1}, // the changes kept: the file gives way
    };
    static int32_t chosen;
    shellhooks.TOURN_loadsavedgame = [](int32_t) {
        SHELL_resumetype = chosen ? chosen : -1;
        return chosen ? 2 : -1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << c.unsaved << " " << c.answer);
        chosen = c.chosen, answer = c.answer, questions = 0;
        SHELL_resumetype = -1;
        EXPECT_EQ(SEASON_hubload(SAVE_PLAYOFF, c.unsaved, SEASON_TEXTLOADOVER), c.loads);
        EXPECT_EQ(questions, c.questions);
        if (c.chosen == SAVE_PLAYOFF) {
            EXPECT_EQ(SHELL_resumetype, c.loads ? SAVE_PLAYOFF : -1);
        }
    }
}

// A hub's question is named by its text's number while it is up (the
// crawler tells the questions apart by it, whatever their buttons) and by
// none once it has gone.
TEST_F(Season, AHubsQuestionsAreNamedByTheirTextsWhileUp)
{
    shellhooks.TOURN_loadsavedgame = [](int32_t kind) {
        SHELL_resumetype = kind;
        return 2;
    };
    struct CASE {
        const char* what;
        int32_t (*run)();
        int32_t result;
        std::vector<int32_t> texts;
    };
    const CASE cases[] = {
        {"a season left unsaved",
         [] {
             SEASON_unsaved = 1;
             return SEASON_hubaction(5);
         },
         COMPSTATE_LEAVE,
         {SEASON_TEXTSURE}},
        {"a season left saved",
         [] {
             SEASON_unsaved = 0;
             return SEASON_hubaction(5);
         },
         COMPSTATE_LEAVE,
         {}},
        {"a play-off set up again unsaved",
         [] {
             PLAYOFF_unsaved = 1;
             return PLAYOFF_hubaction(1);
         },
         COMPSTATE_CUPSETUPAGAIN,
         {SEASON_TEXTSURE}},
        {"a saved game loaded over a play-off's changes",
         [] {
             PLAYOFF_unsaved = 1;
             return PLAYOFF_hubaction(2);
         },
         COMPSTATE_HUB,
         {SEASON_TEXTLOADOVER}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        askedtexts.clear();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(askedtexts, c.texts);
        EXPECT_EQ(FE_screentext, 0);
    }
}

// A day's line starts with its weekday, a capital in every language (four
// of them write weekdays and months in lower case within a line), the
// month as the language writes it; the calendar's columns are headed by
// capitals.
TEST_F(Season, DateLinesAndWeekdayHeadsStartWithACapital)
{
    TEAMTEST_NEEDDISC();
    SEASON_startmonth = 7; // August of the first year starts on a Thursday
    for (int32_t language = 0; language < LANG_COUNT; language++) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        ASSERT_GE(LANG_load(language), 0);
        char line[96];
        SEASON_dateline(line, sizeof line, 0, 1);
        char upper[96];
        LANG_upcase(line, upper);
        EXPECT_EQ(line[0], upper[0]) << line;
        EXPECT_NE(std::string(line).find(LANG_text(123)), std::string::npos) << line; // August
        EXPECT_EQ(std::string(line).find(" 1 "), std::string(LANG_text(1067)).size() + 1) << line;
        for (int32_t w = 0; w < 7; w++) {
            char head[2];
            SEASON_weekdayhead(w, head);
            char headupper[2];
            LANG_upcase(head, headupper);
            EXPECT_EQ(head[0], headupper[0]) << w;
            EXPECT_NE(head[0], 0);
        }
    }
    ASSERT_GE(LANG_load(0), 0);
}

TEST_F(Season, CalendarCellsStartOnTheMonthsWeekday)
{
    SEASON_startmonth = 7; // August of the first year starts on a Thursday
    SEASON_calendar[0][4] = {0, 3};
    SEASON_selmonth = 0;
    SEASON_selday = -10; // a kept selection counts by its size
    SEASONCELL cells[SEASON_CELLS];
    int32_t count = SEASON_calendarcells(0, cells);
    ASSERT_EQ(count, 3 + 31);
    EXPECT_EQ(cells[0].flags, SEASONCELL_EMPTY);
    EXPECT_EQ(cells[3].day, 1);
    EXPECT_EQ(cells[7].day, 5);
    EXPECT_TRUE(cells[7].flags & SEASONCELL_MATCHES);
    EXPECT_TRUE(cells[12].flags & SEASONCELL_SELECTED);
    EXPECT_TRUE(cells[count - 1].flags & SEASONCELL_LAST);
    EXPECT_EQ(SEASON_daycellat(cells[7].x + 3, cells[7].y + 2), 5);
    EXPECT_EQ(SEASON_daycellat(cells[0].x + 1, cells[0].y + 1), -1);
    EXPECT_EQ(SEASON_daycellat(0, 0), -1);
    EXPECT_EQ(SEASON_firstmatchday(0), 5);
    EXPECT_EQ(SEASON_firstmatchday(1), 1);
}

} // namespace
} // namespace kova
