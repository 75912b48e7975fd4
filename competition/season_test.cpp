#include "competition/season.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "competition/seasonscreens.h"
#include "services/teamtest.h"

namespace kova {
namespace {

class Season : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        LEAGUE_resethooks();
        LEAGUE_alloc();
        SEASON_reset();
        SEASON_resethooks();
        seasonhooks.OVERLAY_ask = [](const char* text, int32_t) {
            asked.push_back(text);
            return 1;
        };
        asked.clear();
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
        for (uint32_t seed = 1; seed <= 20; seed++) {
            SCOPED_TRACE(testing::Message() << "league " << league << " seed " << seed);
            LEAGUE_seedrand15(seed);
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

TEST_F(Season, SmallLeagueEightPlaysEveryPairingFourTimes)
{
    LEAGUE_seedrand15(5);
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

} // namespace
} // namespace kova
