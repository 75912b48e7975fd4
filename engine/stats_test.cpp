// Match statistics and the player event log.
#include "engine/stats.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/bytes.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/eventlog.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/restart.h"
#include "engine/team.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

// Each test starts from zeroed tables and a lineup that differs from the player order, so a lookup
// that skips the lineup gives a visibly different squad index.
class Stats : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&matchsetup, 0, sizeof matchsetup);
        std::memset(matchsquad, 0, sizeof matchsquad);
        std::memset(lineups, 0, sizeof lineups);
        std::memset(matchteams, 0, sizeof matchteams);
        // The memset above cleared the player pointers too; they must be filled again before the
        // loop follows them.
        TEAM_initsquads();
        for (int t = 0; t < 2; ++t) {
            matchteams[t].index = t;
            matchteams[t].other = &matchteams[t ^ 1];
            for (int i = 0; i < 11; ++i) {
                matchteams[t].players[i]->team = &matchteams[t];
                matchteams[t].players[i]->index = i;
                // Player i holds squad index i + 3, as i stops at 10: player 2 is squad 5 and
                // player 4 is squad 7, the numbers the tests below expect.
                lineups[t].current[i] = (i + 3) % 16;
            }
        }
        matchsetup.skill = 2;
        MATCHSTATS_init();
        commstate = {};
        COMM_clearplayerlog();
    }
};

TEST_F(Stats, InitTakesSquadIndexStaminaAndInjuries)
{
    // Static storage starts at zero and outlives the test, so the pointer left in matchsetup stays
    // valid until the next SetUp clears it.
    static uint8_t player[SQUADPLAYER_SIZE];
    player[DBPLAYER_ATTRIBUTES + 14] = 0xFE; // sign-extended
    matchsetup.side[1].squad[4] = player;
    matchsquad[1].injured[4] = 1;
    // A stale score shows that a second init really clears the totals.
    matchstats.score[0] = 5;
    MATCHSTATS_init();
    // Records are filed by squad index: squad[4] fills record 4 although player 4 of the lineup is
    // squad 7.
    const uint8_t* r = matchstats.teamstats[1].players[4];
    EXPECT_EQ(getle32(r + PS_SQUADINDEX), 4u);
    EXPECT_EQ(int16_t(getle16(r + PS_STAMINA)), -2);
    EXPECT_EQ(r[PS_DISCIPLINE], 1);
    EXPECT_EQ(matchstats.teamstats[1].players[5][PS_DISCIPLINE], 0);
    EXPECT_EQ(matchstats.score[0], 0);
}

TEST_F(Stats, SpeedRamps)
{
    const int32_t* first = MATCHSTATS_ramp(0);
    EXPECT_EQ(first[0], fixmul(589824, 45875));
    // Entries 0 to 4 are flat; the fifteen steps from 4 to 19 then climb evenly to the top value.
    EXPECT_EQ(first[4], first[0]);
    EXPECT_EQ(first[5], first[0] + (589824 - first[0]) / 15);
    EXPECT_EQ(first[19], 589824);
    const int32_t* fourth = MATCHSTATS_ramp(3);
    EXPECT_EQ(fourth[0], 114688);
    EXPECT_EQ(fourth[19], 163840);
    // Rating 0 reads the value before a ramp.
    EXPECT_EQ(fourth[-1], 432537);
    // The first ramp needs a readable value in front of it as well, so its pointer cannot be the
    // start of an array.
    EXPECT_EQ(first[-1], 31129);
    EXPECT_EQ(MATCHSTATS_accel()[1], 4915);
}

TEST_F(Stats, GoalLogKeepsTheLatestEighty)
{
    for (int g = 0; g < 81; ++g)
        MATCHSTATS_loggoal(g & 1, 2, 0, g);
    // The full log stays at 80 entries while the score still counts all 81 goals, 41 and 40.
    EXPECT_EQ(matchstats.goalcount, 80);
    EXPECT_EQ(matchstats.score[0] + matchstats.score[1], 81);
    EXPECT_EQ(getle16(matchstats.goallog[0] + 2), 1u); // the first dropped
    EXPECT_EQ(getle16(matchstats.goallog[79] + 2), 80u);
    EXPECT_EQ(matchstats.goallog[79][1], 5); // squad index of record 2
}

TEST_F(Stats, OwnGoal)
{
    // The goal counts for the other side, but the log entry and the player's goal count stay with
    // the man who scored it.
    MATCHSTATS_loggoal(0, 4, 1, 33);
    EXPECT_EQ(matchstats.score[0], 0);
    EXPECT_EQ(matchstats.score[1], 1);
    EXPECT_EQ(matchstats.goallog[0][0], 2); // team 0, own goal
    EXPECT_EQ(matchstats.goallog[0][1], 7);
    EXPECT_EQ(getle16(matchstats.teamstats[0].players[7] + PS_GOALS), 1u);
}

TEST_F(Stats, CardsAndFouls)
{
    // Only the last call passes the flag, which identifies the newest entry in the log.
    for (int c = 0; c < 21; ++c)
        MATCHSTATS_logfoul(1, 0, c == 20, c);
    EXPECT_EQ(matchstats.cardcount, 20);
    EXPECT_EQ(matchstats.teamstats[1].header[TS::cards], 21);
    // Team 1 plus 2 for the flag gives 3. The log stops at 20 entries while the team's header
    // counts all 21.
    EXPECT_EQ(matchstats.cardlog[19][0], 3);
    foulrecord = {};
    // Index 1 is player 1 of team 0 and index 12 is player 1 of team 1, so both land in squad
    // record 4.
    foulrecord.culprit = &matchplayers[1];
    MATCHSTATS_countplayer(); // no victim: nothing
    EXPECT_EQ(getle16(matchstats.teamstats[0].players[4] + PS_FOULSDONE), 0u);
    foulrecord.victim = &matchplayers[12];
    MATCHSTATS_countplayer();
    EXPECT_EQ(getle16(matchstats.teamstats[0].players[4] + PS_FOULSDONE), 1u);
    EXPECT_EQ(getle16(matchstats.teamstats[1].players[4] + PS_FOULSTAKEN), 1u);
}

TEST_F(Stats, TerritoryByThirds)
{
    pitch.length = 6240;
    pitch.thirdline[1] = 1040;
    matchteams[0].end = 1;
    matchteams[1].end = 0;
    matchstate.phase = PHASE_INPLAY;
    // The limits are uneven: 1040 still counts as midfield, while -1040 already belongs to the
    // outer third. The two teams see opposite thirds because their ends differ.
    struct Case {
        int32_t z, word0, word1;
    } cases[] = {
        {1041, TS::defendticks, TS::attackticks},
        {1040, TS::midticks, TS::midticks},
        {-1039, TS::midticks, TS::midticks},
        {-1040, TS::attackticks, TS::defendticks},
    };
    for (const Case& c : cases) {
        // Without a fresh init the two ticks of an earlier case would add to the next one.
        MATCHSTATS_init();
        ballstate.pos.z = c.z;
        MATCHSTATS_tallypossession(2);
        EXPECT_EQ(matchstats.teamstats[0].header[c.word0], 2) << c.z;
        EXPECT_EQ(matchstats.teamstats[1].header[c.word1], 2) << c.z;
    }
    MATCHSTATS_init();
    // Outside open play no third may gain ticks.
    matchstate.phase = 5;
    MATCHSTATS_tallypossession(2);
    EXPECT_EQ(matchstats.teamstats[0].header[TS::midticks] + matchstats.teamstats[0].header[TS::attackticks] +
                  matchstats.teamstats[0].header[TS::defendticks],
              0);
}

TEST_F(Stats, EventLogRingPerTeam)
{
    MATCHPLAYER* a = &matchplayers[2];
    MATCHPLAYER* b = &matchplayers[5];
    MATCHPLAYER* other = &matchplayers[14];
    matchclock.ticks = 77;
    COMM_logplayerevent(a, PLAYEREVENT_DIVINGHEADER, other);
    // Position 1 is the team's latest event. The result is its kind if this player made it,
    // otherwise 0.
    EXPECT_EQ(COMM_recentplayerevent(1, a), 7);
    EXPECT_EQ(COMM_recentplayerevent(1, b), 0);
    EXPECT_EQ(eventlog.team[0].rings[2][0].tick, 77u);
    EXPECT_EQ(eventlog.team[0].rings[2][0].other, other);
    COMM_logplayerevent(b, PLAYEREVENT_WALL, nullptr);
    EXPECT_EQ(COMM_recentplayerevent(2, a), 7);
    // The wall event by b pushed a's event back to position 2.
    EXPECT_EQ(COMM_recentplayerevent(1, a), 0);
    // The other team's log is its own.
    COMM_logplayerevent(other, PLAYEREVENT_TACKLE, nullptr);
    EXPECT_EQ(COMM_recentplayerevent(1, b), 9);
    // Consumed once.
    EXPECT_EQ(COMM_takeplayerevent(1, b, 8), 0);
    // A matching take clears the event, so the same call fails next time; the mismatched kind
    // above left it in place.
    EXPECT_EQ(COMM_takeplayerevent(1, b, 9), 1);
    EXPECT_EQ(COMM_takeplayerevent(1, b, 9), 0);
    // Out-of-range positions read nothing.
    EXPECT_EQ(COMM_recentplayerevent(0, a), 0);
    // Positions run from 1 to 10.
    EXPECT_EQ(COMM_recentplayerevent(11, a), 0);
}

TEST_F(Stats, EventLogMuteAndWrap)
{
    MATCHPLAYER* a = &matchplayers[2];
    MATCHPLAYER* b = &matchplayers[5];
    commstate.logmute = 2;
    COMM_logplayerevent(a, PLAYEREVENT_TACKLEOTHER, nullptr);
    // A muted event must not move the cursor, or it would age the events already logged.
    EXPECT_EQ(eventlog.team[0].cursor, 0);
    EXPECT_EQ(COMM_recentplayerevent(1, a), 0);
    commstate.logmute = 0;
    COMM_logplayerevent(a, PLAYEREVENT_SHAPE, nullptr);
    // Nine events by b push a's single one to position 10, the oldest still readable.
    for (int i = 0; i < 9; ++i)
        COMM_logplayerevent(b, PLAYEREVENT_RUN, nullptr);
    EXPECT_EQ(COMM_recentplayerevent(10, a), 1);
    COMM_logplayerevent(b, PLAYEREVENT_RUN, nullptr); // the 11th overwrites the 1st
    // The write goes to b's ring but also clears the same slot in a's, so the overwritten event
    // cannot be read as a's.
    EXPECT_EQ(eventlog.team[0].rings[2][0].kind, 0);
    EXPECT_EQ(COMM_recentplayerevent(10, b), 20);
    COMM_clearplayerlog();
    EXPECT_EQ(eventlog.team[0].cursor, 0);
    EXPECT_EQ(COMM_recentplayerevent(1, b), 0);
}

} // namespace

} // namespace kova
