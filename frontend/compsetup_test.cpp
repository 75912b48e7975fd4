#include "frontend/compsetup.h"

#include <gtest/gtest.h>

#include <vector>

namespace kova {
namespace {

// A team list of count teams whose marks sit inside a guarded buffer.
struct LISTFIXTURE {
    std::vector<uint8_t> block;
    LISTFIXTURE(int32_t count, int32_t maxhumans, int32_t top = 0)
        : block(size_t(count) + 16, 0xEE)
    {
        for (int32_t i = 0; i < count; i++)
            block[size_t(i)] = 0;
        COMPSETUP_list = {block.data(), count, top, 0, -1, 3, maxhumans, count >= 9 ? 1 : 0};
    }
    ~LISTFIXTURE() { COMPSETUP_list.marks = nullptr; }
    int32_t marked() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < COMPSETUP_list.count; i++)
            n += block[size_t(i)];
        return n;
    }
    bool guardintact() const
    {
        for (size_t i = size_t(COMPSETUP_list.count); i < block.size(); i++)
            if (block[i] != 0xEE)
                return false;
        return true;
    }
};

TEST(CompSetup, RowsPastTheLeagueMarkNothing)
{
    // A league of five teams still shows eight rows.
    LISTFIXTURE f(5, 8);
    for (int32_t row = 0; row < 8; row++)
        EXPECT_EQ(COMPSETUP_togglerow(row), row < 5 ? 1 : -1) << row;
    EXPECT_EQ(f.marked(), 5);
    EXPECT_TRUE(f.guardintact());
    EXPECT_EQ(COMPSETUP_togglerow(-1), -1);
    EXPECT_EQ(COMPSETUP_togglerow(2), 1); // unmarking
    EXPECT_EQ(f.marked(), 4);
}

TEST(CompSetup, MarksStopAtTheLeaguesMaximum)
{
    for (int32_t id : {45, 41}) {
        SCOPED_TRACE(id);
        int32_t maximum = COMPSETUP_maxhumans(id);
        EXPECT_EQ(maximum, id == 45 ? 16 : 8);
        LISTFIXTURE f(24, maximum);
        int32_t refused = 0;
        for (int32_t top = 0; top <= 16; top += 8) {
            COMPSETUP_list.top = top;
            for (int32_t row = 0; row < 8; row++)
                refused += COMPSETUP_togglerow(row) == 0;
        }
        EXPECT_EQ(f.marked(), maximum);
        EXPECT_EQ(refused, 24 - maximum);
        // A marked team can always be unmarked.
        COMPSETUP_list.top = 0;
        EXPECT_EQ(COMPSETUP_togglerow(0), 1);
        EXPECT_TRUE(f.guardintact());
    }
}

TEST(CompSetup, ScrollingKeepsTheEightRowsInsideTheList)
{
    struct CASE {
        int32_t count, top, focus, item, wanttop, wantfocus;
    } cases[] = {
        {20, 5, 3, 2, 0, 2}, // above, below the focus row: to the top
        {20, 5, 3, 4, 1, 3}, // above: the focus row stays
        {20, 0, 7, 8, 1, 7}, // one below the rows
        {20, 0, 2, 5, 0, 5}, // inside
        {20, 10, 7, 30, 12, 7}, // past the end: the last eight
        {12, 0, 0, -4, 0, 0}, // below 0 counts as 0
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.top << " " << c.focus << " " << c.item);
        LISTFIXTURE f(c.count, 8, c.top);
        COMPSETUP_list.focusrow = c.focus;
        COMPSETUP_scrollto(c.item);
        EXPECT_EQ(COMPSETUP_list.top, c.wanttop);
        EXPECT_EQ(COMPSETUP_list.focusrow, c.wantfocus);
    }
    // Without a slider (fewer than 9 teams) nothing scrolls.
    LISTFIXTURE f(6, 8, 0);
    COMPSETUP_scrollto(5);
    EXPECT_EQ(COMPSETUP_list.top, 0);
}

TEST(CompSetup, PickerAndPictureTables)
{
    EXPECT_EQ(COMPSETUP_positionleague(0), 4);
    EXPECT_EQ(COMPSETUP_positionslot(10), 89);
    EXPECT_EQ(COMPSETUP_positionleague(12), -1);
    EXPECT_EQ(COMPSETUP_leaguepicture(0), 24);
    EXPECT_EQ(COMPSETUP_leaguepicture(11), 23);
    EXPECT_EQ(COMPSETUP_leaguepicture(12), 25);
}

} // namespace
} // namespace kova
