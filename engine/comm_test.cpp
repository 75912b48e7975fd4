// The commentary director: its gates, its remarks for scenes of play, its
// chatter, and that it never changes play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

class Comm : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(3);
        TESTHOST::speechanswer = nullptr;
        seedrandom(7);
        fresh();
    }
    void TearDown() override { TESTHOST::speechanswer = nullptr; }

    // A quiet moment of the first half, long after anything was said.
    static void fresh()
    {
        COMM_reset();
        TESTHOST::speech.clear();
        COMM_clearplayerlog();
        matchclock.ticks = 100000;
        matchclock.steps = 1;
        matchclock.periodkind = PERIOD_FIRSTHALF;
        matchclock.periodindex = 0;
        matchclock.periodlength = 2700;
        matchclock.periodseconds = 100;
        matchstats.score[0] = matchstats.score[1] = 0;
        matchstats.goalcount = matchstats.cardcount = 0;
        ballstate.pos = {0, 0, 0};
        matchstate.owner = nullptr;
    }
    static void setphase(int32_t kind, bool secondhalf)
    {
        matchclock.periodkind = kind;
        matchclock.periodseconds = secondhalf ? matchclock.periodlength / 2 + 10 : 10;
        COMM_setphase();
    }
    static MATCHPLAYER* player(int32_t t, int32_t i) { return matchteams[t].players[i]; }
    // z at a fraction of the half length toward the team's attacking goal
    // (negative fractions toward its own goal).
    static void put(MATCHPLAYER* p, int32_t x, int32_t percent)
    {
        int32_t z = pitch.halflength * percent / 100;
        p->mover.pos = {x, 0, p->team->end == 0 ? z : -z};
    }
    // The cues offered through one slot, in order.
    static std::vector<int32_t> cues(int32_t slot = 17)
    {
        std::vector<int32_t> out;
        for (const SPEECHCALL& c : TESTHOST::speech)
            if (c.slot == slot)
                out.push_back(c.cue);
        return out;
    }
    static bool offered(int32_t cue, int32_t slot = 17)
    {
        std::vector<int32_t> v = cues(slot);
        return std::find(v.begin(), v.end(), cue) != v.end();
    }
    static int32_t rating(const MATCHPLAYER* p)
    {
        return commratings[p->team->index][lineups[p->team->index].current[p->index]];
    }
};

TEST_F(Comm, CueTableKindsAndGaps)
{
    const std::map<int32_t, std::vector<int32_t>> gaps = {
        {600, {446, 447, 448, 449, 451, 452, 454}},
        {900, {139, 241, 247, 285, 413, 415, 450}},
        {1200, {114, 453}},
        {1800, {131, 133, 245}},
        {2700, {122, 135, 138, 140, 324, 432}},
        {3600, {1, 2, 5, 6, 11, 32, 35, 39, 77, 92, 246, 392}},
        {7200, {37, 243}},
        {18000, {12, 33, 36, 38, 40, 45, 63, 289, 322, 431}},
        {36000, {27, 29, 34, 42, 44, 46, 57, 64, 95}},
        {72000, {25, 62, 94, 105, 112, 418}},
        {108000, {30, 61, 90, 91, 99, 108, 111, 113, 117, 119, 288}},
        {144000,
         {31, 59, 97, 98, 100, 101, 102, 103, 104, 106, 107, 109, 110, 115, 116, 118, 120, 458, 460, 461, 462, 463}},
    };
    std::map<int32_t, int32_t> expected;
    for (const auto& [gap, list] : gaps)
        for (int32_t c : list)
            expected[c] = gap;
    for (int32_t c = 0; c < COMM_CUES; ++c) {
        EXPECT_EQ(CUETABLE[size_t(c)].gap, expected.count(c) ? expected[c] : 0) << c;
        int32_t kind = c == 459 || c == 460 || c == 462 ? 3 : c == 461 || c == 463 ? 1 : 6;
        EXPECT_EQ(CUETABLE[size_t(c)].kind, kind) << c;
    }
}

TEST_F(Comm, GatesByGapAndPhase)
{
    // Gap 0: blocked only within the same tick.
    EXPECT_EQ(COMM_saycue(200, nullptr), 0);
    EXPECT_EQ(COMM_saycue(200, nullptr), 1);
    matchclock.ticks += 1;
    EXPECT_EQ(COMM_saycue(200, nullptr), 0);
    EXPECT_EQ(COMM_cuecount(200), 2);

    // A phase-1 cue never said passes in any phase; once said only in phase 1
    // and after its gap.
    setphase(PERIOD_SECONDHALF, true);
    EXPECT_EQ(commphase, 3);
    EXPECT_EQ(COMM_cueblocked(463), 0);
    EXPECT_EQ(COMM_saycue(463, nullptr), 0);
    matchclock.ticks += 144000;
    EXPECT_EQ(COMM_cueblocked(463), 1);
    matchclock.ticks += 1;
    EXPECT_EQ(COMM_cueblocked(463), 2);
    setphase(PERIOD_FIRSTHALF, true);
    EXPECT_EQ(COMM_cueblocked(463), 0);

    // A refused cue is stamped all the same; out-of-range cues are never said.
    TESTHOST::speechanswer = [](int32_t, int32_t) { return 0; };
    EXPECT_EQ(COMM_saycue(7, player(0, 3)), 3);
    EXPECT_EQ(COMM_cuecount(7), 1);
    EXPECT_NE(commstate.lastsubject, player(0, 3));
    EXPECT_NE(COMM_saycue(464, nullptr), 0);
    EXPECT_NE(COMM_saycue(-1, nullptr), 0);
    EXPECT_EQ(cues(), (std::vector<int32_t>{200, 200, 463, 7}));
}

TEST_F(Comm, DelayedCueFiresStrictlyAfterItsDelayAndAnyCueCancelsIt)
{
    COMM_delaycue(300, 30, player(0, 5));
    for (int i = 0; i < 30; ++i) {
        matchclock.ticks += 1;
        COMM_tick();
    }
    EXPECT_FALSE(offered(300));
    matchclock.ticks += 1;
    COMM_tick();
    EXPECT_EQ(cues(), std::vector<int32_t>{300});
    EXPECT_EQ(TESTHOST::speech.back().player, 5);

    // A blocked cue still cancels a pending one.
    COMM_saycue(201, nullptr);
    COMM_delaycue(301, 5, nullptr);
    EXPECT_EQ(COMM_saycue(201, nullptr), 1);
    for (int i = 0; i < 20; ++i) {
        matchclock.ticks += 1;
        COMM_tick();
    }
    EXPECT_FALSE(offered(301));
}

TEST_F(Comm, BestPlayer)
{
    matchstats.score[1] = 2;
    EXPECT_EQ(COMM_bestplayer(), player(0, 0)) << "nobody rated: team 0's keeper, whoever leads";
    COMM_addrating(player(0, 4), 5);
    EXPECT_EQ(COMM_bestplayer(), player(0, 0)) << "team 1 leads";
    COMM_addrating(player(1, 6), 2);
    COMM_addrating(player(1, 8), 2);
    EXPECT_EQ(COMM_bestplayer(), player(1, 6)) << "the first of equals";
    matchstats.score[1] = 0;
    EXPECT_EQ(COMM_bestplayer(), player(0, 4)) << "a level score counts for team 0";
}

// The front end's two questions about a side: its standing class from the
// league position (top fifth 0, bottom fifth 2, also 0 with no standing set)
// and the mean of attribute 0 over its 16 squad records (a signed byte,
// rounded toward zero); and the ball zone the gap tables are read by.
TEST_F(Comm, StandingClassAttributeMeanAndBallZone)
{
    const MATCHSETUP saved = matchsetup;
    struct STANDING {
        int32_t position, size, expected;
    };
    for (const STANDING c : {STANDING{0, 0, 0}, STANDING{1, 20, 0}, STANDING{4, 20, 0}, STANDING{5, 20, 1},
                             STANDING{3, 10, 1}, STANDING{15, 20, 1}, STANDING{16, 20, 2}, STANDING{20, 20, 2}}) {
        matchsetup.side[1].standings[0] = c.position;
        matchsetup.side[1].standings[1] = c.size;
        EXPECT_EQ(COMM_comparematchstats(1), c.expected) << c.position << " of " << c.size;
    }
    struct MEAN {
        int32_t most, last, expected; // 15 records of one value, the 16th of another
    };
    uint8_t records[16][DBPLAYER_SIZE] = {};
    for (const MEAN c : {MEAN{12, 12, 12}, MEAN{20, -1, 18}, MEAN{-1, -2, -1}, MEAN{1, 0, 0}, MEAN{-3, 30, 0}}) {
        for (int32_t i = 0; i < 16; ++i) {
            records[i][DBPLAYER_ATTRIBUTES] = uint8_t(int8_t(i < 15 ? c.most : c.last));
            records[i][DBPLAYER_ATTRIBUTES + 1] = 99; // other attributes do not count
            matchsetup.side[0].squad[i] = records[i];
        }
        EXPECT_EQ(COMM_teamattributemean(0), c.expected) << c.most << ", " << c.last;
        EXPECT_EQ(COMM_teamattributemean2(0), c.expected);
    }
    matchsetup = saved;
    const int32_t l = pitch.halflength;
    struct ZONE {
        int32_t z, zone;
    };
    for (const ZONE c : {ZONE{0, 3}, ZONE{l / 4, 3}, ZONE{l / 4 + 1, 2}, ZONE{-(l / 2), 2}, ZONE{l / 2 + 1, 1},
                         ZONE{l / 2 + l / 4, 1}, ZONE{-(l / 2 + l / 4 + 1), 0}, ZONE{l + 100, 0}}) {
        ballstate.pos.z = c.z;
        EXPECT_EQ(COMM_speakerteam(), c.zone) << c.z;
    }
}

TEST_F(Comm, ThreeShortPassesBeforeTheFirstGoal)
{
    setphase(PERIOD_FIRSTHALF, true);
    auto chain = [&](int32_t from) {
        ballstate.kick = {200, 0, 200, 0};
        for (int32_t k = from; k < from + 3; ++k) {
            put(player(0, k), 0, 5);
            put(player(0, k + 1), 100, 10);
            COMM_onkick(player(0, k), 1);
            COMM_onreceive(player(0, k + 1));
        }
    };
    chain(2);
    EXPECT_TRUE(offered(59));
    EXPECT_EQ(cuegates[59].count, 1);
    chain(5);
    EXPECT_EQ(cuegates[59].count, 1) << "once a match";

    fresh();
    setphase(PERIOD_FIRSTHALF, true);
    matchstats.goalcount = 1;
    chain(2);
    EXPECT_EQ(cuegates[59].count, 0) << "not after a goal";

    // A chain is counted again in the next match.
    fresh();
    setphase(PERIOD_FIRSTHALF, true);
    chain(2);
    EXPECT_EQ(cuegates[59].count, 1);
}

TEST_F(Comm, PassChainIsNotCarriedIntoTheNextMatch)
{
    setphase(PERIOD_FIRSTHALF, true);
    ballstate.kick = {200, 0, 200, 0};
    for (int32_t k = 2; k < 4; ++k) {
        put(player(0, k), 0, 5);
        put(player(0, k + 1), 100, 10);
        COMM_onkick(player(0, k), 1);
        COMM_onreceive(player(0, k + 1));
    }
    EXPECT_EQ(commstate.passchain, 2);
    // A new match: its first pass by the last match's receiver starts a chain.
    fresh();
    COMM_onkickoff();
    setphase(PERIOD_FIRSTHALF, true);
    COMM_onkick(player(0, 4), 1);
    COMM_onreceive(player(0, 5));
    EXPECT_EQ(commstate.passchain, 1);
}

TEST_F(Comm, GoalRemarks)
{
    // An own goal: minus 6 and the own-goal remark whatever is logged.
    MATCHPLAYER* k0 = player(0, 0);
    MATCHPLAYER* d = player(0, 3);
    COMM_logplayerevent(d, PLAYEREVENT_PENALTYTAKER, nullptr);
    COMM_ongoal(k0, d);
    EXPECT_EQ(rating(d), -6);
    EXPECT_EQ(cues(), (std::vector<int32_t>{306, 38}));
    EXPECT_EQ(cues(23), std::vector<int32_t>{4});
    EXPECT_TRUE(commstate.commflags & CF_SCORECHANGED);

    // The winning goal with ten men, and the context remark: one of them a match.
    auto leadinggoal = [&](int32_t count, int32_t context) {
        TESTHOST::speech.clear();
        matchclock.ticks += 100;
        matchteams[1].count = count;
        matchsetup.side[1].contextflags = context;
        MATCHPLAYER* s = player(1, 9);
        put(s, 0, 85);
        ballstate.prevspeed = 30;
        keeper.savetype = 0;
        matchstats.score[1] = matchstats.score[0] + 1;
        COMM_ongoal(player(0, 0), s);
        return cues();
    };
    fresh();
    EXPECT_EQ(leadinggoal(10, 0), (std::vector<int32_t>{290, 35}));
    EXPECT_EQ(leadinggoal(10, 16), (std::vector<int32_t>{299})) << "35 within its gap";
    fresh();
    EXPECT_EQ(leadinggoal(11, 16), (std::vector<int32_t>{291, 35}));
    EXPECT_EQ(leadinggoal(10, 16), (std::vector<int32_t>{299}));
    matchteams[1].count = 11;
}

TEST_F(Comm, MissedShots)
{
    MATCHPLAYER* p = player(0, 4);
    put(p, 0, -80);
    COMM_onshotwide(p, 0);
    EXPECT_EQ(cues(), std::vector<int32_t>{118});

    // Indoors nothing is said of a miss.
    TESTHOST::speech.clear();
    pitch.venue = VENUE_INDOOR;
    COMM_onshotwide(p, 0);
    pitch.venue = 0;
    EXPECT_TRUE(cues().empty());

    // Past the own third the variants rotate, and restart with the match.
    auto variants = [&]() {
        std::vector<int32_t> firsts;
        seedrandom(11);
        put(p, 0, 70);
        for (int i = 0; i < 8; ++i) {
            TESTHOST::speech.clear();
            matchclock.ticks += 100000;
            COMM_onshotwide(p, 2);
            firsts.push_back(cues().empty() ? -1 : cues()[0]);
        }
        return firsts;
    };
    fresh();
    std::vector<int32_t> a = variants();
    EXPECT_EQ(a[3], 406) << "variant 0: 406 first";
    EXPECT_EQ(a[0], -1) << "variant 3 with a variant byte of 2 says nothing";
    fresh();
    EXPECT_EQ(variants(), a);
}

TEST_F(Comm, SecondBookingWithTheFoulLatest)
{
    MATCHPLAYER* u = player(1, 5);
    foulrecord = {};
    foulrecord.culprit = u;
    foulrecord.victim = player(0, 7);
    foulrecord.kind = 5;
    foulrecord.card = 1;
    u->attrs[PS_DISCIPLINE] |= 2;
    COMM_logplayerevent(u, PLAYEREVENT_TACKLE, player(0, 7));
    COMM_onfoulrestart();
    std::vector<int32_t> said = cues();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0] == 93 || said[0] == 388) << said[0];

    // With another event after the foul the card remark follows.
    fresh();
    COMM_logplayerevent(u, PLAYEREVENT_TACKLE, player(0, 7));
    COMM_logplayerevent(player(1, 2), PLAYEREVENT_WALL, nullptr);
    COMM_onfoulrestart();
    EXPECT_FALSE(offered(93) || offered(388));
    EXPECT_TRUE(offered(280) || offered(274));
    u->attrs[PS_DISCIPLINE] &= ~2;
}

TEST_F(Comm, ShootOutOpenerOnce)
{
    matchstats.shootout = {};
    COMM_onshootout(player(0, 6));
    COMM_onshootout(player(1, 6));
    EXPECT_EQ(cues(), std::vector<int32_t>{377});
    EXPECT_EQ(TESTHOST::speech[0].team, 0);
}

TEST_F(Comm, IntroSilentIndoorsAndInPractice)
{
    for (int32_t shortform = 0; shortform < 2; ++shortform) {
        matchsetup.venue = VENUE_INDOOR;
        COMM_sayintro(0, shortform);
        matchsetup.venue = 0;
        matchsetup.gametype = GAME_PRACTICE;
        COMM_sayintro(0, shortform);
        EXPECT_TRUE(TESTHOST::speech.empty());
        matchsetup.gametype = GAME_SEASON;
        COMM_sayintro(1, shortform);
        EXPECT_EQ(cues(18).back(), shortform ? 357 : 360);
        EXPECT_EQ(shortform ? offered(356, 18) : offered(355, 18) && offered(361, 18), true);
        TESTHOST::speech.clear();
    }
    matchsetup.gametype = GAME_FRIENDLY;
}

TEST_F(Comm, HalfTimeScoreLineOneTimeInEight)
{
    int32_t scorelines = 0;
    const int32_t runs = 800;
    for (int32_t i = 0; i < runs; ++i) {
        TESTHOST::speech.clear();
        matchclock.ticks += 1;
        matchclock.periodindex = 0;
        COMM_onperiodend();
        if (offered(318, 20)) {
            ++scorelines;
            EXPECT_TRUE(cues(18).empty());
        } else {
            EXPECT_EQ(cues(18).front(), 315);
            EXPECT_EQ(cues(18).back(), 352) << "goalless";
        }
    }
    EXPECT_GT(scorelines, runs / 8 / 2);
    EXPECT_LT(scorelines, runs / 8 * 2);
}

TEST_F(Comm, LevelAtFullTime)
{
    struct Case {
        int32_t gametype, levelrule, context[2]; // the sides' context flags
        bool extratime; // the extra-time remark first
        bool closes; // situation 251
    } cases[] = {
        {GAME_SEASON, 1, {0, 0}, false, true},   {GAME_TOURNAMENT, 1, {0, 0}, false, true},
        {GAME_FRIENDLY, 0, {0, 0}, false, true}, {GAME_PLAYOFF, 1, {4, 0}, false, true},
        {GAME_PLAYOFF, 2, {0, 4}, false, true},  {GAME_FRIENDLY, 1, {0, 0}, true, true},
        {GAME_PLAYOFF, 2, {0, 0}, true, true},   {GAME_PRACTICE, 1, {0, 0}, false, false},
        {GAME_DEMO, 1, {0, 0}, false, false},
    };
    for (const Case& c : cases) {
        fresh();
        matchsetup.gametype = c.gametype;
        matchsetup.levelrule = c.levelrule;
        matchsetup.side[0].contextflags = c.context[0];
        matchsetup.side[1].contextflags = c.context[1];
        matchclock.periodindex = 1;
        matchstats.score[0] = matchstats.score[1] = 1;
        COMM_onperiodend();
        EXPECT_EQ(offered(114, 20), c.extratime) << c.gametype << " " << c.levelrule;
        if (c.closes) {
            ASSERT_FALSE(cues(18).empty());
            EXPECT_EQ(cues(18).back(), 251);
            EXPECT_EQ(TESTHOST::speech.back().slot, 19);
            if (!c.extratime) {
                EXPECT_EQ(cues(18), std::vector<int32_t>{251});
            }
        } else {
            EXPECT_TRUE(TESTHOST::speech.empty());
        }
    }
    matchsetup.gametype = GAME_FRIENDLY;
    matchsetup.levelrule = 0;
    matchsetup.side[0].contextflags = matchsetup.side[1].contextflags = 0;
}

// Scenes whose remark does not hang on the library generator: the scene,
// then the cues offered through slot 17 and the codes through slot 23.
TEST_F(Comm, SceneRemarks)
{
    struct Scene {
        const char* name;
        void (*play)();
        std::vector<int32_t> said;
        std::vector<int32_t> codes;
    } scenes[] = {
        {"set piece kicked", [] { COMM_onsetpiecekick(player(1, 9)); }, {285}, {}},
        {"corner kicked", [] { COMM_oncornerkick(player(1, 9)); }, {130}, {}},
        {"penalty run-up", [] { COMM_onpenaltyrunup(player(1, 9)); }, {269}, {}},
        {"penalty run-up, level late on",
         [] {
             setphase(PERIOD_SECONDHALF, true);
             COMM_onpenaltyrunup(player(1, 9));
         },
         {370},
         {}},
        {"first player off", [] { COMM_onplayerleaves(player(0, 4)); }, {442}, {}},
        {"keeper off", [] { COMM_onplayerleaves(player(0, 0)); }, {443}, {}},
        {"first save of the second quarter",
         [] {
             setphase(PERIOD_FIRSTHALF, true);
             COMM_onsave(player(0, 0), 30);
         },
         {423, 73},
         {}},
        {"time up late on, much added time",
         [] {
             setphase(PERIOD_SECONDHALF, true);
             matchclock.addedseconds = 20;
             COMM_ontimeup();
         },
         {459},
         {7}},
        {"time up before the last quarter",
         [] {
             matchclock.addedseconds = 20;
             COMM_ontimeup();
         },
         {},
         {7}},
        {"throw-in deep in the attacking end",
         [] {
             put(player(0, 9), 0, 80);
             ballstate.restartspot = {pitch.halfwidth, 0, pitch.halflength - 100};
             COMM_onthrowin(player(0, 9));
         },
         {393},
         {11}},
        {"free kick in shooting range",
         [] {
             MATCHPLAYER* p = player(0, 9);
             put(p, 0, 75);
             ballstate.restartspot = {0, 0, pitch.boxline - 20};
             COMM_onfreekick(p);
         },
         {283},
         {}},
        {"offside",
         [] {
             put(player(0, 9), 0, 60);
             COMM_onoffside(player(0, 9));
         },
         {410, -1},
         {8}},
        {"red card, eleven men, late on and level",
         [] {
             setphase(PERIOD_SECONDHALF, true);
             foulrecord = {};
             foulrecord.culprit = player(1, 3);
             foulrecord.victim = player(0, 9);
             foulrecord.kind = 5;
             foulrecord.card = 2;
             COMM_onfoulrestart();
         },
         {276, -1},
         {1, 10}},
    };
    for (const Scene& s : scenes) {
        fresh();
        seedrandom(5);
        matchteams[0].count = matchteams[1].count = 11;
        s.play();
        std::vector<int32_t> said = cues();
        // -1 stands for one of several follow-ups chosen by the generator.
        ASSERT_EQ(said.size(), s.said.size()) << s.name;
        for (size_t i = 0; i < said.size(); ++i)
            if (s.said[i] >= 0) {
                EXPECT_EQ(said[i], s.said[i]) << s.name;
            }
        EXPECT_EQ(cues(23), s.codes) << s.name;
    }
    EXPECT_EQ(commstate.logmute, 0);
    fresh();
    COMM_onsetpiecekick(player(1, 9));
    EXPECT_EQ(commstate.logmute, 2);
    EXPECT_EQ(COMM_recentplayerevent(1, player(1, 9)), 11) << "logged before the log is muted";
}

// The free-kick wall: once two of its players stand ready, one remark.
TEST_F(Comm, WallRemarkWhenTheWallStandsReady)
{
    auto wall = [&](int32_t spotz) {
        fresh();
        commstate.wallstate = 0;
        matchstate.phase = PHASE_INPLAY;
        COMM_tick();
        matchstate.phase = 5;
        matchstate.restartteam = 0;
        ballstate.restartspot = {0, 0, spotz};
        MATCHPLAYER* w[2] = {player(1, 3), player(1, 4)};
        for (MATCHPLAYER* p : w) {
            p->flags |= PF::inwall;
            p->state = PS::hold;
        }
        for (int32_t i = 0; i < 4; ++i) {
            matchclock.ticks += 1;
            COMM_tick();
        }
        EXPECT_TRUE(TESTHOST::speech.empty()) << "the wall is not ready";
        for (MATCHPLAYER* p : w) {
            p->state = PS::wall;
            p->statearg = 1;
        }
        for (int32_t i = 0; i < 6; ++i) {
            matchclock.ticks += 1;
            COMM_tick();
        }
        for (MATCHPLAYER* p : w) {
            p->flags &= ~PF::inwall;
            p->state = PS::hold;
        }
        matchstate.phase = PHASE_INPLAY;
        return cues();
    };
    std::vector<int32_t> near = wall(pitch.halflength - 1000);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_TRUE(near[0] == 25 || near[0] == 284) << near[0];
    EXPECT_TRUE(wall(pitch.halflength - 2500).empty()) << "too far out for a wall remark";
}

// The possession chatter over a spell on the ball: the run remark once,
// between 180 and 240 ticks of running.
TEST_F(Comm, RunRemarkOncePerSpell)
{
    MATCHPLAYER* o = player(0, 8);
    put(o, 0, 10);
    o->mover.velocity.length = 3 << 16;
    o->mover.toball.length = 8;
    matchstate.phase = PHASE_INPLAY;
    matchstate.prevowner = matchstate.looseowner = nullptr;
    matchclock.runticks = matchclock.ownerticks = 0;
    commstate.lastsubject = o;
    auto run = [&](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            matchclock.ticks += 1;
            COMM_tick();
        }
    };
    auto remarks = [&]() {
        int32_t n = 0;
        for (const SPEECHCALL& c : TESTHOST::speech)
            n += (c.slot == 17 && (c.cue == 244 || c.cue == 245 || c.cue == 28)) || (c.slot == 22 && c.a == 1);
        return n;
    };
    matchstate.owner = o;
    run(180);
    EXPECT_EQ(COMM_recentplayerevent(1, o), 0);
    EXPECT_EQ(remarks(), 0);
    run(1);
    EXPECT_EQ(COMM_recentplayerevent(1, o), 20);
    EXPECT_EQ(remarks(), 1);
    run(300);
    EXPECT_EQ(remarks(), 1);

    // He loses the ball and wins it straight back: his run goes on.
    matchstate.owner = nullptr;
    run(2);
    matchstate.owner = o;
    run(1);
    EXPECT_GT(matchclock.runticks, 400);
    matchstate.phase = 0;
}

TEST_F(Comm, TimeChatterSilentInAddedTime)
{
    setphase(PERIOD_FIRSTHALF, true);
    matchclock.periodlength = 2700;
    for (int32_t s = 2701; s < 2760; ++s) {
        matchclock.periodseconds = s;
        matchclock.ticks += 1000;
        COMM_tick();
        EXPECT_EQ(commphase, 1);
    }
    EXPECT_TRUE(TESTHOST::speech.empty());
    // Before the end the remarks come.
    for (int32_t s = 2300; s < 2700; ++s) {
        matchclock.periodseconds = s;
        matchclock.ticks += 1000;
        COMM_tick();
    }
    EXPECT_TRUE(offered(463, 21));
    EXPECT_TRUE(offered(461));
}

// The last second of normal time still counts down (no time left is not yet
// added time): the closing remark of a second half with goals may come
// then, and never a second later.
TEST_F(Comm, TimeChatterReadsTheLastSecondNotTheOneAfter)
{
    struct CASE {
        int32_t beyond; // seconds past the period's length
        bool said;
    };
    for (const CASE c : {CASE{0, true}, CASE{1, false}, CASE{30, false}}) {
        SCOPED_TRACE(testing::Message() << "beyond " << c.beyond);
        fresh();
        setphase(PERIOD_SECONDHALF, true);
        ASSERT_EQ(commphase, 3);
        matchstats.score[0] = 1;
        matchstats.goalcount = 1;
        matchclock.periodseconds = matchclock.periodlength + c.beyond;
        // Quiet ticks far apart: every draw of the quiet gap passes.
        for (int32_t i = 0; i < 20; ++i) {
            matchclock.ticks += 1000;
            COMM_tick();
        }
        EXPECT_EQ(offered(458), c.said);
    }
}

TEST_F(Comm, SetTimeChatterOfTheLastQuarterIsOnly386)
{
    setphase(PERIOD_SECONDHALF, true);
    matchclock.periodseconds = 1400;
    matchstats.score[0] = 3;
    std::vector<int32_t> said;
    for (int32_t i = 0; i < 200; ++i) {
        TESTHOST::speech.clear();
        // Between the intervals: the score-line reminder, which shares the
        // field and runs first, takes some of these ticks.
        matchclock.ticks += 1000;
        commstate.lastscoreline = matchclock.ticks - 40000;
        commstate.lastsay = matchclock.ticks - 10;
        COMM_tick();
        for (int32_t c : cues())
            said.push_back(c);
    }
    ASSERT_FALSE(said.empty());
    for (int32_t c : said)
        EXPECT_EQ(c, 386);
}

// A stretch of play with every speech slot recorded, run twice: once taking
// every cue, once refusing everything with the library generator seeded
// otherwise. The scene moves the ball between owners and raises every
// handler family; play is the same tick by tick.
TEST_F(Comm, CommentaryNeverChangesPlay)
{
    auto run = [&](int32_t (*answer)(int32_t, int32_t), uint32_t seed) {
        TESTHOST::start(5);
        TESTHOST::speechanswer = answer;
        seedrandom(seed);
        matchstate.phase = PHASE_INPLAY;
        std::vector<uint64_t> hashes;
        for (int32_t i = 0; i < 3000; ++i) {
            matchclock.periodseconds = 125 + i / 60;
            MATCHPLAYER* a = player((i / 300) & 1, 2 + (i / 300) % 9);
            MATCHPLAYER* b = player(((i / 300) & 1) ^ 1, 3 + (i / 300) % 8);
            matchstate.owner = i % 300 < 200 ? a : nullptr;
            // Two spells in three pass in silence, so the owners are named.
            switch ((i / 300) % 3 != 0 ? -1 : i % 300) {
            case 20:
                COMM_onkick(a, 1);
                COMM_onreceive(b);
                break;
            case 40:
                COMM_ontackle(b, a);
                COMM_onfoul(b);
                break;
            case 60:
                foulrecord.culprit = b;
                foulrecord.victim = a;
                foulrecord.card = (i / 900) % 3;
                COMM_onfoulrestart();
                COMM_onthrowin(a);
                break;
            case 80:
                COMM_onsave(player(b->team->index, 0), 26 + (i / 900) % 3);
                COMM_onshotwide(a, 1);
                break;
            case 210:
                COMM_ongoal(player(b->team->index, 0), a);
                COMM_onperiodend();
                break;
            default:
                break;
            }
            TESTHOST::tick();
            hashes.push_back(TESTHOST::hash(false));
        }
        return hashes;
    };
    std::vector<uint64_t> a = run(nullptr, 1);
    std::vector<SPEECHCALL> spoken = TESTHOST::speech;
    std::vector<uint64_t> b = run([](int32_t, int32_t) { return 0; }, 99);
    EXPECT_EQ(a, b);

    // Every cue offered is a cue of the table, within its repeat gap.
    std::map<int32_t, uint32_t> last;
    for (const SPEECHCALL& c : spoken) {
        if (c.slot != 17 && c.slot != 20 && c.slot != 21)
            continue;
        ASSERT_GE(c.cue, 0);
        ASSERT_LT(c.cue, COMM_CUES);
        if (last.count(c.cue)) {
            EXPECT_GT(int64_t(c.tick) - last[c.cue], CUETABLE[size_t(c.cue)].gap) << c.cue;
        }
        last[c.cue] = c.tick;
    }
    // Every slot but the unbound 23 was used, by every family of remarks.
    for (int32_t slot : {17, 18, 19, 20, 22, 23})
        EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(), [&](const SPEECHCALL& c) { return c.slot == slot; }))
            << slot;
}

// Whole matches, as the match loop plays them, with every speech slot
// recorded: each cue lies in the table and, once said, is said again only
// after its repeat gap and within its phase; every family of slots speaks;
// and the same matches with hooks that refuse everything and the library
// generator seeded otherwise play alike step by step.
TEST_F(Comm, WholeMatchesKeepTheCueRulesAndNeverChangePlay)
{
    std::vector<TESTMATCHCONFIG> setups(3);
    setups[0].seed = 11;
    setups[1].seed = 12, setups[1].gametype = GAME_PLAYOFF, setups[1].levelrule = 2, setups[1].venue = 1;
    setups[2].seed = 13, setups[2].venue = VENUE_INDOOR, setups[2].formation[0] = 4, setups[2].formation[1] = 5;
    setups[2].onpitch[0] = setups[2].onpitch[1] = 6;
    // The phase each gated cue (slots 17, 20, 21) was offered in.
    static std::vector<int32_t> phases;
    auto run = [&](const TESTMATCHCONFIG& c, int32_t (*answer)(int32_t, int32_t), uint32_t seed) {
        TESTMATCHCONFIG m = c;
        m.halfminutes = 1;
        m.ruleflags |= RULE_COMMENTARY;
        TESTHOST::configure(m);
        TESTHOST::keepcalls = true;
        TESTHOST::startmatch(m);
        TESTHOST::speechanswer = answer;
        seedrandom(seed);
        std::vector<uint64_t> hashes;
        for (int32_t index = 0; index < 5; ++index) {
            const bool ended = TESTHOST::playperiod(index, [&] {
                hashes.push_back(TESTHOST::hash(false));
                TESTHOST::calls.clear();
            });
            EXPECT_TRUE(ended) << "period " << index;
            if (!ended || (matchclock.clockflags & CLOCK_DECIDED))
                break;
        }
        return hashes;
    };
    std::map<int32_t, int64_t> slots;
    for (const TESTMATCHCONFIG& c : setups) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        phases.clear();
        const std::vector<uint64_t> a = run(
            c,
            [](int32_t, int32_t) {
                phases.push_back(commphase);
                return 1;
            },
            1);
        const std::vector<SPEECHCALL> spoken = TESTHOST::speech;
        std::map<int32_t, uint32_t> last;
        size_t gated = 0;
        for (const SPEECHCALL& s : spoken) {
            slots[s.slot] += 1;
            if (s.slot == 19 || s.slot == 22 || s.slot == 23)
                continue;
            ASSERT_GE(s.cue, 0);
            ASSERT_LT(s.cue, COMM_CUES);
            const CUEROW& row = CUETABLE[size_t(s.cue)];
            // Situation phrases (slot 18) pass no gate but stamp it.
            if (s.slot != 18) {
                ASSERT_LT(gated, phases.size());
                const int32_t phase = phases[gated++];
                if (last.count(s.cue)) {
                    EXPECT_GT(int64_t(s.tick) - int64_t(last[s.cue]), row.gap) << "cue " << s.cue;
                    if (row.kind != 6) {
                        EXPECT_EQ(phase, row.kind) << "cue " << s.cue;
                    }
                }
            }
            last[s.cue] = s.tick;
        }
        EXPECT_EQ(gated, phases.size());
        EXPECT_EQ(run(
                      c, [](int32_t, int32_t) { return 0; }, 99),
                  a);
    }
    for (int32_t slot : {17, 18, 19, 20, 22, 23})
        EXPECT_GT(slots[slot], 0) << "slot " << slot;
    TESTHOST::keepcalls = true;
}

} // namespace

} // namespace kova
