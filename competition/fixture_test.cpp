/*
 * Checks the fixture generator from three sides: the exact order for small sizes, the even pace
 * over a range of league sizes, and the edges, where it ends, clamps its size or ages a matrix.
 * The first two run a generator dry through allpairs; the others call FIXTURE_next or the matrix
 * functions directly.
 */
#include "competition/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kova {
namespace {

using PAIRS = std::vector<std::pair<int32_t, int32_t>>;

PAIRS allpairs(int32_t n)
{
    FIXTURE f;
    FIXTURE_init(&f, n);
    PAIRS out;
    int32_t i, j;
    while (FIXTURE_next(&f, &i, &j))
        out.emplace_back(i, j);
    return out;
}

TEST(Fixture, SmallCountsGiveTheKnownOrder)
{
    EXPECT_EQ(allpairs(4), (PAIRS{{0, 1}, {2, 3}, {0, 2}, {1, 3}, {0, 3}, {1, 2}}));
    EXPECT_EQ(allpairs(5), (PAIRS{{0, 1}, {2, 3}, {0, 4}, {1, 2}, {3, 4}, {0, 2}, {1, 3}, {1, 4}, {0, 3}, {2, 4}}));
    EXPECT_EQ(allpairs(6), (PAIRS{{0, 1}, {2, 3}, {4, 5}, {0, 2}, {1, 3}, {0, 4}, {1, 5}, {2, 4}, {3, 5}, {0, 3},
                                  {1, 2}, {0, 5}, {1, 4}, {2, 5}, {3, 4}}));
}

// The league sizes of the world: every pair once, the lower number first,
// and no team more than two matches ahead of another at any point.
TEST(Fixture, LeagueSizesMeetEveryPairOnceAtAnEvenPace)
{
    for (int32_t n = 10; n <= 22; n++) {
        SCOPED_TRACE(n);
        PAIRS pairs = allpairs(n);
        ASSERT_EQ(int32_t(pairs.size()), n * (n - 1) / 2);
        std::vector<int> met(size_t(n * n), 0);
        std::vector<int> played(size_t(n), 0);
        for (auto [i, j] : pairs) {
            ASSERT_LT(i, j);
            ASSERT_GE(i, 0);
            ASSERT_LT(j, n);
            met[size_t(i * n + j)]++;
            played[size_t(i)]++;
            played[size_t(j)]++;
            // The spread is measured after each single pair, not just at the end, where all teams
            // have played n - 1 matches and it would be 0 anyway.
            auto [lo, hi] = std::minmax_element(played.begin(), played.end());
            EXPECT_LE(*hi - *lo, 2);
        }
        for (int32_t i = 0; i < n; i++)
            for (int32_t j = i + 1; j < n; j++)
                EXPECT_EQ(met[size_t(i * n + j)], 1);
    }
}

TEST(Fixture, EndsAndWritesNothingMore)
{
    FIXTURE f;
    // One team makes 1 x 0 / 2 = 0 pairs, so the very first call already returns 0.
    FIXTURE_init(&f, 1);
    int32_t i = 77, j = 88;
    EXPECT_EQ(FIXTURE_next(&f, &i, &j), 0);
    FIXTURE_init(&f, 3);
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(FIXTURE_next(&f, &i, &j), 1);
    // Values that no fixture of 3 teams can produce, to show that the failing call leaves both
    // outputs alone.
    i = 77, j = 88;
    EXPECT_EQ(FIXTURE_next(&f, &i, &j), 0);
    EXPECT_EQ(i, 77);
    EXPECT_EQ(j, 88);
    // A size beyond the matrix is held to it.
    FIXTURE_init(&f, 40);
    EXPECT_EQ(f.size, FIXTURE_MAXTEAMS);
}

TEST(Fixture, AgeingSkipsHandedOutCellsAndCountsTheDiagonalTwice)
{
    FIXTURE f;
    FIXTURE_init(&f, 3);
    FIXTURE_markused(&f, 0, 1);
    // The row pass raises cells 1,1 and 2,1, the column pass 1,1 again and 1,2; cell 0,1 stays at
    // 255.
    FIXTURE_age(&f, 1);
    EXPECT_EQ(FIXTURE_cell(&f, 0, 1), 255);
    EXPECT_EQ(FIXTURE_cell(&f, 1, 1), 2);
    EXPECT_EQ(FIXTURE_cell(&f, 1, 2), 1);
    EXPECT_EQ(FIXTURE_cell(&f, 2, 1), 1);
    EXPECT_EQ(FIXTURE_cell(&f, 0, 2), 0);
    FIXTURE_clear(&f);
    EXPECT_EQ(FIXTURE_cell(&f, 0, 1), 0);
}

} // namespace
} // namespace kova
