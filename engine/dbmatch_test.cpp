// The engine playing teams of the team database: two squads loaded through
// the match set-up, ticked as the host drives a match, tick for tick the
// same on every run.
#include <gtest/gtest.h>

#include "engine/testhost.h"
#include "services/teamtest.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class DatabaseMatch : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        if (!disc)
            GTEST_SKIP() << "no synthetic disc (KOVA_DISC)";
        ASSERT_EQ(TEAMDB_open(), 0);
        MATCHSETUP_allocstrings();
        TESTHOST::motion = nullptr; // a fresh memory manager
        TESTHOST::loadformations(FORMWRITER_archive());
    }
    void TearDown() override
    {
        MATCHSETUP_freestrings();
        TEAMTEST::TearDown();
    }

    // A minute of open play between two database teams.
    std::vector<uint64_t> play(int32_t seed, int32_t league1, int32_t n1)
    {
        EXPECT_TRUE(TESTHOST::setupteams(0, 0, league1, n1));
        TESTHOST::start(seed);
        MATCH_setphase(PHASE_INPLAY, 0);
        MATCH_bindpad(0, 0, 1, 0, 0);
        std::vector<uint64_t> hashes;
        for (int i = 0; i < 1800; ++i) {
            TESTHOST::buttons[0] = (i / 30) % 3 == 0 ? PAD_MINUSZ : (i / 30) % 3 == 1 ? 0x10 : 0;
            TESTHOST::tick();
            if (i % 10 == 0)
                hashes.push_back(TESTHOST::hash());
        }
        return hashes;
    }
};

TEST_F(DatabaseMatch, PlaysTheSameOnEveryRun)
{
    std::vector<uint64_t> a = play(21, TEAMDB_NATIONALLEAGUE, 5);
    // The squads on the pitch are the database's players, as the line-up chose them.
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < 11; i++)
            EXPECT_EQ(matchteams[t].players[i]->dbplayer, matchsetup.side[t].squad[lineups[t].current[i]]);
    EXPECT_EQ(matchsetup.side[1].formation, int32_t(matchsquad[1].team.bytes[DBTEAM_FORMATION]));
    std::vector<uint64_t> b = play(21, TEAMDB_NATIONALLEAGUE, 5);
    EXPECT_EQ(a, b);
    // Other opponents, another match.
    EXPECT_NE(play(21, 2, 7), a);
}

} // namespace
} // namespace kova
