// Squads and the team update: attributes from the database, mood, key
// players and their hysteresis, timers; the player search and the pad
// hand-over; form, levelling, fatigue and starting tactics.
#include "engine/team.h"

#include <gtest/gtest.h>

#include <random>

#include "lib/sys/testabort.h"
#include "engine/shape.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

// Each test gets a freshly started match with the formations loaded. The step count of 2 is what
// the timer tests reckon with: one TEAM_update takes 2 off each countdown.
class Team : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(5);
        matchclock.steps = 2;
    }
    static void ballat(int32_t x, int32_t z)
    {
        SIMPOINT p{x, 0, z};
        BALL_setpos(&p, 0);
    }
    static void place(MATCHPLAYER* p, int32_t x, int32_t z)
    {
        SIMPOINT at{x, 0, z};
        PLAYER_place(p, &at, 0);
    }
};

// The map is written out again here and not shared with the code, so a change to either one alone
// fails. All 16 squad places are read without a null check, so the test host must fill the whole
// squad.
TEST_F(Team, AttributesFromTheDatabase)
{
    // Byte 4 + k holds database attribute MAP[k].
    const int32_t map[11] = {13, 2, 15, 3, 14, 9, 7, 5, 4, 0, 1};
    TEAM_loadattributes(1);
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ(matchstats.teamstats[1].players[i][PS_ATTRIBUTES + k],
                      matchsetup.side[1].squad[i][DBPLAYER_ATTRIBUTES + map[k]]);
}

TEST_F(Team, Mood)
{
    // The rows cover both sides of each limit. In the second half with a length of 240, 100
    // seconds played counts as late and turns 1 into 0, while 260 is past the end and gives 1
    // again.
    struct Case {
        int32_t score0, score1, kind, seconds, mood;
    } cases[] = {
        {0, 1, PERIOD_FIRSTHALF, 100, 1},  {0, 1, PERIOD_SECONDHALF, 100, 0}, {0, 1, PERIOD_SECONDHALF, 260, 1},
        {0, 3, PERIOD_FIRSTHALF, 100, 0},  {1, 1, PERIOD_SECONDHALF, 100, 2}, {1, 0, PERIOD_FIRSTHALF, 100, 3},
        {1, 0, PERIOD_SECONDHALF, 100, 4}, {3, 0, PERIOD_FIRSTHALF, 100, 4},
    };
    // Team 0 must have no human during this loop, or TEAM_updatemood would return before it looks
    // at the score.
    for (const Case& c : cases) {
        matchstats.score[0] = c.score0;
        matchstats.score[1] = c.score1;
        matchclock.periodkind = c.kind;
        matchclock.periodlength = 240;
        matchclock.periodseconds = c.seconds;
        TEAM_updatemood(0);
        EXPECT_EQ(matchteams[0].mood, c.mood) << c.score0 << "-" << c.score1 << " " << c.kind << " " << c.seconds;
    }
    // A team with a human keeps its mood whatever the score.
    MATCH_bindpad(0, 0, 0, 0, 0);
    // Five goals down would give mood 0, so the 4 left by the last row shows that the score was
    // not used.
    matchstats.score[0] = 0;
    matchstats.score[1] = 5;
    TEAM_updatemood(0);
    EXPECT_EQ(matchteams[0].mood, 4);
}

TEST_F(Team, ReceiverAndChaserHoldTheirMan)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& t = matchteams[1];
    // Two team-1 players near a loose ball: the receiver changes only for a
    // candidate more than 128 from him.
    MATCHPLAYER* a = t.players[5];
    MATCHPLAYER* b = t.players[6];
    // Player a ends up 20 from the ball and b 128, so a is the better candidate while b holds the
    // place.
    ballat(0, 600);
    place(a, 0, 620);
    place(b, 128, 600);
    t.receiver = b;
    // The distances are set by hand in both directions. TEAM_update reads the row of the current
    // receiver, and 128 is the largest distance that still keeps him.
    t.mates[5][6] = t.mates[6][5] = 128;
    TEAM_update(1);
    EXPECT_EQ(t.receiver, b);
    // The update may have moved b and changed the receiver, so both are set again before the limit
    // is passed by one.
    place(b, 129, 600);
    t.receiver = b;
    t.mates[5][6] = t.mates[6][5] = 129;
    // With no steps the countdowns stand still, and only the choice of players is tested from here
    // on.
    matchclock.steps = 0;
    TEAM_update(1);
    EXPECT_EQ(t.receiver, a);
    // With an opposing owner at 2.0 or less the chaser stays.
    MATCHPLAYER* owner = matchteams[0].players[9];
    // The owner belongs to the other team, which is why the active player is expected to be the
    // chaser.
    matchstate.owner = owner;
    owner->mover.velocity.length = 2 << 16;
    t.chaser = b;
    TEAM_update(1);
    EXPECT_EQ(t.chaser, b);
    EXPECT_EQ(t.active, b);
    // One unit above 2.0 in 16.16 fixed point is enough to release the chaser.
    owner->mover.velocity.length = (2 << 16) + 1;
    TEAM_update(1);
    EXPECT_NE(t.chaser, b);
    matchstate.owner = nullptr;
}

TEST_F(Team, TimersAndSkillZero)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& t = matchteams[0];
    t.firsttimer = t.players[3];
    t.slottimer = 120;
    MATCHPLAYER* p = t.players[4];
    p->waitticks = 3;
    // The request is smaller than one update's 2 steps, so it has to stop at 0 and not go to -1.
    p->mover.sprintrequest = 1;
    // 59 updates take off 118 of the 120, which leaves the timer at 2 with the player still held.
    // The next update ends both.
    for (int i = 0; i < 59; ++i)
        TEAM_update(0);
    EXPECT_EQ(t.firsttimer, t.players[3]);
    EXPECT_EQ(t.slottimer, 2);
    EXPECT_EQ(p->waitticks, 0);
    EXPECT_EQ(p->mover.sprintrequest, 0);
    TEAM_update(0);
    EXPECT_EQ(t.firsttimer, nullptr);
    EXPECT_EQ(t.slottimer, 0);
    // At skill 0 no sprint time ever gathers beyond one step.
    matchsetup.skill = 0;
    // The request is renewed each round so that the players keep wanting to sprint. Without the
    // clearing at skill 0 their sprint time could grow over the 30 updates.
    for (int i = 0; i < 30; ++i) {
        for (MATCHPLAYER* q : t.players)
            q->mover.sprintrequest = 100;
        TEAM_update(0);
    }
    for (MATCHPLAYER* q : t.players)
        EXPECT_LE(q->mover.sprintticks, matchclock.steps);
}

TEST_F(Team, Search)
{
    MATCHTEAM& t = matchteams[0];
    // The side test depends on the end the team plays from. The distances below count a larger z
    // as ahead, which holds for end 0.
    ASSERT_EQ(t.end, 0);
    ballat(0, 0);
    SIMPOINT at{0, 0, -1000};
    for (int i = 0; i < 11; ++i)
        place(t.players[i], 100 * (i + 1), -3000);
    // Equal distances: the earlier player wins.
    place(t.players[3], 0, -900);
    // Both players are exactly 100 from the point at z -1000, while the rest stand some 2,000 away
    // and can't affect the result.
    place(t.players[7], 0, -1100);
    int32_t out = 0;
    EXPECT_EQ(TEAM_findplayer(&at, &t, NOSLOT, 0, METRIC_DISTANCE, &out), t.players[3]);
    EXPECT_EQ(out, 100);
    // The side test: 128 ahead of the ball he is found, 129 not.
    SIMPOINT ball = ballstate.pos;
    // At 129 he is still far nearer the ball than player 7, who is 1,100 away, so losing him can
    // only come from the side test and not from the distance.
    place(t.players[3], 0, 128);
    EXPECT_EQ(TEAM_findplayer(&ball, &t, NOSLOT, FIND_SIDETEST, METRIC_DISTANCE, nullptr), t.players[3]);
    place(t.players[3], 0, 129);
    EXPECT_NE(TEAM_findplayer(&ball, &t, NOSLOT, FIND_SIDETEST, METRIC_DISTANCE, nullptr), t.players[3]);
    // Everybody down: nobody, and out is 0xFFFF.
    for (MATCHPLAYER* p : t.players)
        p->flags |= PF::down;
    EXPECT_EQ(TEAM_findplayer(&at, &t, NOSLOT, 0, METRIC_DISTANCE, &out), nullptr);
    EXPECT_EQ(out, 0xFFFF);
}

TEST_F(Team, KeyPlayersInOnePassAsTheSearchFindsThem)
{
    // Random teams: each key player of the one pass, and the nearest by the
    // search list, is the one the single search finds.
    MATCHTEAM& t = matchteams[1];
    // The seed is fixed, so every run builds the same 500 teams and a failing round number can be
    // reproduced.
    std::mt19937 gen(21);
    auto pick = [&](int32_t n) { return int32_t(gen() % uint32_t(n)); };
    for (int round = 0; round < 500; ++round) {
        ballat(pick(2000) - 1000, pick(3000) - 1500);
        for (MATCHPLAYER* p : t.players) {
            // Close together, so that ties and the side test's limit come up.
            place(p, pick(200) - 100, pick(300) - 150);
            // The stored distance to the ball is overwritten with a value unrelated to the
            // position, so the chaser's search has to use this field and can't pass by measuring
            // for itself.
            p->mover.toball.length = pick(300);
            // One player in eight is down and one in eight of the others is off the pitch, so
            // about 77 in 100 have no flag and no one has both.
            p->flags = pick(8) == 0 ? PF::down : pick(8) == 0 ? PF::offpitch : 0;
            // Only bit 0 is drawn at random, set for one player in four; the other discipline bits
            // stay as they were.
            p->attrs[PS_DISCIPLINE] = uint8_t((p->attrs[PS_DISCIPLINE] & ~1) | (pick(4) == 0));
        }
        // A random player gets slot 0 or no slot, so that leaving out slot 0 is tested on players
        // other than the first, and sometimes on two at once.
        t.players[size_t(pick(11))]->slot = pick(2) == 0 ? 0 : NOSLOT;
        matchstate.kicker = t.players[size_t(pick(11))];
        // Both ends come up, so the side test is tried in both directions.
        t.end = pick(2);
        const SIMPOINT own = {0, 0, pick(400) - 200}, far = {0, 0, pick(400) - 200};
        const SIMPOINT landing = {pick(200) - 100, 0, pick(300) - 150};
        KEYPLAYERS key;
        TEAM_findkeyplayers(&t, &own, &far, &landing, &key);
        const int32_t injured = FIND_INJURED;
        EXPECT_EQ(key.lastdefender, TEAM_findplayer(&own, &t, 0, injured, METRIC_DEPTH, nullptr)) << round;
        EXPECT_EQ(key.foremost, TEAM_findplayer(&far, &t, 0, injured, METRIC_DEPTH, nullptr)) << round;
        EXPECT_EQ(key.nearestlanding, TEAM_findplayer(&landing, &t, 0, injured, METRIC_DISTANCE, nullptr)) << round;
        EXPECT_EQ(key.landingfield, TEAM_findplayer(&landing, &t, 0, injured | FIND_KICKER, METRIC_DISTANCE, nullptr))
            << round;
        EXPECT_EQ(key.chaser, TEAM_findplayer(&ballstate.pos, &t, 0, injured | FIND_SIDETEST, METRIC_TOBALL, nullptr))
            << round;
        EXPECT_EQ(key.landingnotkicker,
                  TEAM_findplayer(&landing, &t, NOSLOT, injured | FIND_KICKER, METRIC_DISTANCE, nullptr))
            << round;
        EXPECT_EQ(key.landingany, TEAM_findplayer(&landing, &t, NOSLOT, injured, METRIC_DISTANCE, nullptr)) << round;
        // The search list taken once answers as the search over the team.
        SEARCHLIST list;
        TEAM_searchlist(&t, &list);
        for (const SIMPOINT& at : {own, far, landing, ballstate.pos}) {
            // The two start values differ, so a search that fails to write its distance shows up
            // as a mismatch.
            int32_t want = -1, got = -2;
            EXPECT_EQ(TEAM_nearestin(&list, &at, &got), TEAM_nearestto(&at, &t, NOSLOT, &want)) << round;
            EXPECT_EQ(got, want) << round;
            EXPECT_EQ(TEAM_nearestbehindin(&list, &t, &at), TEAM_nearestbehind(&at, &t, NOSLOT)) << round;
        }
        // Slots go back to the players' own numbers, so that the change doesn't pile up over the
        // rounds.
        for (size_t i = 0; i < 11; ++i)
            t.players[i]->slot = int32_t(i);
    }
}

TEST_F(Team, PadHandOver)
{
    MATCH_bindpad(0, 0, 0, 0, 0);
    MATCHPLAYER* from = padslots[0].player;
    ASSERT_NE(from, nullptr);
    // The taker must be someone other than the present holder, whoever was given the pad.
    MATCHPLAYER* to = from == matchteams[0].players[5] ? matchteams[0].players[6] : matchteams[0].players[5];
    // This value serves as a marker: finding it on the new holder shows that the steering moves
    // over with the pad.
    from->mover.steerx = 3;
    PLAYER_takepad(from);
    EXPECT_EQ(from->pad, &padslots[0]) << "he has one already";
    PLAYER_takepad(to);
    EXPECT_EQ(to->pad, &padslots[0]);
    EXPECT_EQ(padslots[0].player, to);
    EXPECT_EQ(from->pad, nullptr);
    EXPECT_EQ(to->mover.steerx, 3);
    // No human, no pad to take.
    PLAYER_takepad(matchteams[1].players[4]);
    EXPECT_EQ(matchteams[1].players[4]->pad, nullptr);
}

TEST_F(Team, SpeedsFormAndLevelling)
{
    MATCHPLAYER* p = matchteams[0].players[6];
    uint8_t* a = p->attrs;
    // The ramp of the skill, read at rating - 1.
    for (int32_t skill : {0, 1, 2}) {
        // The ramp starts at index 0 for rating 1, so rating 20 reads entry 19 and rating 3 reads
        // entry 2.
        matchsetup.skill = skill;
        a[PS_ATTRIBUTES + 10] = 20;
        EXPECT_EQ(PLAYER_basespeed(p), MATCHSTATS_ramp(skill)[19]);
        a[PS_ATTRIBUTES + 10] = 3;
        EXPECT_EQ(PLAYER_basespeed(p), MATCHSTATS_ramp(skill)[2]);
    }
    EXPECT_NEAR(MATCHSTATS_ramp(0)[19], 9 << 16, 2);
    // The speed rating is 3 from the last pass of the loop. After the injury it is expected to be
    // 2, with a base speed of 3.0.
    PLAYER_injure(p);
    a[PS_DISCIPLINE] |= 1;
    EXPECT_EQ(PLAYER_basespeed(p), 3 << 16);
    EXPECT_EQ(a[PS_ATTRIBUTES + 10], 2);
    EXPECT_EQ(a[PS_SPEEDCOPY], 4);
    // Form never leaves 2-20.
    uint8_t* e = matchstats.teamstats[1].players[2];
    for (int round = 0; round < 200; ++round) {
        // The attribute repeats every 11 rounds and the value every 3, so after 33 rounds each
        // attribute has started from both limits and from the middle.
        e[PS_ATTRIBUTES + round % 11] = uint8_t(round % 3 == 0 ? 2 : round % 3 == 1 ? 20 : 11);
        PLAYER_varyform(1, 2);
        for (int k = 0; k < 11; ++k) {
            EXPECT_GE(e[PS_ATTRIBUTES + k], 2);
            EXPECT_LE(e[PS_ATTRIBUTES + k], 20);
        }
        EXPECT_EQ(e[PS_SPEEDCOPY], e[PS_ATTRIBUTES + 10]);
    }
    // Levelling at skill 0: a team totalling 1,300 is unchanged; a weak one
    // rises by the same for every outfield player.
    matchsetup.skill = 0;
    MATCHTEAM& t = matchteams[1];
    // Nine players have 20 in the first attribute and all else is 10: 9 x 20 + 2 x 10 + 110 x 10 =
    // 1,300.
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 11; ++k)
            t.players[i]->attrs[PS_ATTRIBUTES + k] = uint8_t(k == 0 && i < 9 ? 20 : 10);
    int32_t sum = 0;
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 11; ++k)
            sum += t.players[i]->attrs[PS_ATTRIBUTES + k];
    ASSERT_EQ(sum, 1300);
    TEAM_levelratings();
    EXPECT_EQ(t.players[3]->attrs[PS_ATTRIBUTES], 20);
    EXPECT_EQ(t.players[3]->attrs[PS_ATTRIBUTES + 1], 10);
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 11; ++k)
            t.players[i]->attrs[PS_ATTRIBUTES + k] = 5;
    TEAM_levelratings();
    // (1,300 - 605) / 11 / 11 = 5
    EXPECT_EQ(t.players[0]->attrs[PS_ATTRIBUTES], 5) << "the goalkeeper is not levelled";
    // Both divisions drop their remainder: 695 / 11 is 63 and 63 / 11 is 5, so each rating goes
    // from 5 to 10.
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(t.players[i]->attrs[PS_ATTRIBUTES + 4], 10);
}

TEST_F(Team, Fatigue)
{
    MATCHTEAM& t = matchteams[0];
    // Restoring works on the first eleven squad entries.
    MATCHPLAYER* p = nullptr;
    // Starts at 1 to pass over the goalkeeper, and takes a player whose squad entry is among the
    // first eleven.
    for (int i = 1; i < 11 && !p; ++i)
        if (lineups[0].current[i] < 11)
            p = t.players[i];
    ASSERT_NE(p, nullptr);
    uint8_t* a = p->attrs;
    a[PS_ATTRIBUTES + 4] = 10; // 2.0: 2 x 5 / 45 a call, x 1.5 at skill 1
    a[PS_ATTRIBUTES + 10] = 12;
    p->fatigue = 0;
    matchsetup.skill = 0;
    TEAM_updatefatigue(0);
    EXPECT_EQ(p->fatigue, 0) << "nobody tires at skill 0";
    matchsetup.skill = 1;
    // The result is about 21,844 a call. Three calls stay just short of 65,536, so the rating
    // falls on the fourth, as 65536 / v + 1 gives.
    const int32_t v = fixmul((2 << 16) * 5 / 45, 98304);
    int calls = 0;
    // The limit on calls ends the loop with a failed check if the rating never falls.
    while (a[PS_ATTRIBUTES + 10] == 12 && calls < 1000) {
        TEAM_updatefatigue(0);
        ++calls;
    }
    EXPECT_EQ(calls, 65536 / v + 1);
    // Losing a point of speed uses up the fatigue gathered so far, and the base speed is worked
    // out again from the lower rating.
    EXPECT_EQ(p->fatigue, 0);
    EXPECT_EQ(p->mover.basespeed, PLAYER_basespeed(p));
    // At 2 he runs no slower however tired.
    a[PS_ATTRIBUTES + 10] = 2;
    for (int i = 0; i < 100; ++i)
        TEAM_updatefatigue(0);
    EXPECT_EQ(a[PS_ATTRIBUTES + 10], 2);
    // At the lowest rating there is no point left to lose, so the fatigue is not set back and runs
    // past 65,536.
    EXPECT_GT(p->fatigue, 65536);
    // The next period restores the copy.
    a[PS_SPEEDCOPY] = 14;
    // The copy was set to 14 by hand, a value the rating has not had, so reading it back proves
    // where it came from.
    TEAM_restorespeed(0);
    EXPECT_EQ(a[PS_ATTRIBUTES + 10], 14);
    EXPECT_EQ(TEAM_getkeeper(&t)->mover.basespeed, 9 << 16);
}

TEST_F(Team, StartingTactics)
{
    struct Case {
        // In mood and the two formations -1 stands for unchanged. In shift it is a real value: the
        // attribute of team 0 is one lower.
        int32_t mode, mood, formation, setupformation, shift;
    } cases[] = {{0, 4, -1, -1, 0}, {1, 3, 4, -1, 0}, {2, 1, 3, 3, -1}, {3, 0, 1, 3, -2}, {4, -1, -1, -1, 0}};
    for (const Case& c : cases) {
        // Every case starts from a new match, because moods, formations and ratings changed by one
        // case would spoil the next.
        TESTHOST::setup();
        TESTHOST::start(5);
        matchsetup.side[1].sidemode = c.mode;
        MATCH_bindpad(0, 0, 0, 0, 0);
        // These are taken after the pad is bound and just before the call, so the rows marked
        // unchanged compare with the state the call itself met.
        const int32_t mood = matchteams[1].mood, formation = matchteams[1].formation;
        const int32_t setupformation = matchsetup.side[1].formation;
        const uint8_t before = matchstats.teamstats[0].players[3][PS_ATTRIBUTES + 2];
        TEAM_startingtactics(0);
        EXPECT_EQ(matchteams[1].mood, c.mood < 0 ? mood : c.mood) << c.mode;
        EXPECT_EQ(matchteams[1].formation, c.formation < 0 ? formation : c.formation) << c.mode;
        EXPECT_EQ(matchsetup.side[1].formation, c.setupformation < 0 ? setupformation : c.setupformation);
        EXPECT_EQ(matchstats.teamstats[0].players[3][PS_ATTRIBUTES + 2], before + c.shift) << c.mode;
    }
}

} // namespace
} // namespace kova
