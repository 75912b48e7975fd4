// Restarts: each decision event gives its queue of restart states and play
// phase; bookings by the rules and by the match generator; the escape from a
// restart that a player cannot reach; restart scenes played through to the
// ball in play, with and without a director that keeps its events running;
// and a level cup tie that goes to extra time and a shoot-out.
#include "engine/player.h"
#include "engine/restart.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Restart : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::eventticks = 0;
        fresh();
    }
    void TearDown() override { TESTHOST::eventticks = 0; }

    static void fresh(int32_t venue = 0)
    {
        TESTHOST::start(5, venue, 240, true);
        matchclock.steps = 2;
        // The first second has run: substitutions may be made.
        matchclock.matchseconds = 1;
    }

    static void openplay()
    {
        REF_decide(EV_INPLAY, 0);
        SIMPOINT centre{0, 0, 0};
        BALL_setpos(&centre, 0);
        matchstate.owner = matchstate.lastowner = nullptr;
    }

    // The states waiting behind the running one.
    static std::vector<int32_t> queued()
    {
        std::vector<int32_t> v;
        const RESTARTQUEUE& q = restartqueue;
        if (q.head == q.tail)
            return v;
        for (int32_t i = q.head == 4 ? 0 : q.head + 1; i != q.tail; i = i == 4 ? 0 : i + 1)
            v.push_back(q.states[i]);
        return v;
    }

    // A foul by team 0's player 5 on team 1's player 5 at the spot.
    static void foul(int32_t kind, SIMPOINT spot)
    {
        MATCHPLAYER* c = matchteams[0].players[5];
        MATCHPLAYER* v = matchteams[1].players[5];
        c->mover.pos = v->mover.pos = spot;
        REF_recordfoul(kind, c, v, &spot);
    }

    // Ticks until play is on again; the ticks it took, or -1.
    static int32_t untilinplay(int32_t limit)
    {
        for (int32_t i = 0; i < limit; ++i) {
            TESTHOST::tick();
            if (matchstate.phase == PHASE_INPLAY && referee.state == 0)
                return i;
        }
        return -1;
    }
};

TEST_F(Restart, EventsGiveTheirQueues)
{
    struct CASE {
        int32_t event, team;
        int32_t state, phase, restart;
        std::vector<int32_t> rest;
        bool dead;
    } cases[] = {
        {EV_KICKOFF, 1, 3, 12, 0, {4}, false}, // the walk-out before the first kick-off
        {EV_THROWIN, 1, 4, 1, 1, {}, true},
        {EV_CORNER, 0, 4, 2, 2, {}, true},
        {EV_GOALKICK, 1, 4, 3, 3, {}, true},
        {EV_INDOOROUT, 0, 4, 7, 7, {}, true},
        {EV_INPLAY, 1, 0, 9, 0, {}, false},
    };
    for (const CASE& c : cases) {
        fresh();
        openplay();
        const int32_t corners = matchstats.teamstats[c.team].header[TS::corners];
        REF_decide(c.event, c.team);
        EXPECT_EQ(referee.state, c.state) << "event " << c.event;
        EXPECT_EQ(matchstate.phase, c.phase) << "event " << c.event;
        EXPECT_EQ(matchstate.restart, c.restart) << "event " << c.event;
        EXPECT_EQ(matchstate.restartteam, c.team) << "event " << c.event;
        EXPECT_EQ(queued(), c.rest) << "event " << c.event;
        EXPECT_EQ((matchclock.clockflags & CLOCK_DEAD) != 0, c.dead) << "event " << c.event;
        EXPECT_EQ(matchstats.teamstats[c.team].header[TS::corners], corners + (c.event == EV_CORNER));
    }
    // Indoors there is no walk-out.
    fresh(VENUE_INDOOR);
    REF_decide(EV_KICKOFF, 0);
    EXPECT_EQ(referee.state, 4);
    EXPECT_EQ(matchstate.phase, 0);
}

TEST_F(Restart, GoalsAndPeriodEnds)
{
    // A goal in normal time: celebration, then the conceding side's kick-off.
    openplay();
    matchstate.scorer = matchteams[0].players[9];
    matchstate.owngoal = nullptr;
    REF_decide(EV_GOAL, 0);
    EXPECT_EQ(referee.state, 7);
    EXPECT_EQ(matchstate.phase, 13);
    EXPECT_EQ(queued(), std::vector<int32_t>{4});
    EXPECT_EQ(matchstate.restartteam, 1);
    EXPECT_EQ(matchstats.score[0], 1);
    // In extra time the goal ends the match at once.
    fresh();
    openplay();
    matchclock.periodkind = PERIOD_EXTRATIME;
    matchstate.scorer = matchteams[1].players[9];
    REF_decide(EV_GOAL, 1);
    EXPECT_EQ(referee.state, 8);
    EXPECT_EQ(matchstate.endcode, 16);
    EXPECT_EQ(matchstate.resultside, 1);
    EXPECT_TRUE(matchclock.clockflags & CLOCK_DECIDED);
    // Period end words to the whistle that goes first.
    for (int32_t kind : {1, 2}) {
        fresh();
        openplay();
        REF_setresult(kind, kind == 1 ? 14 : 16, kind == 1 ? 2 : 0);
        REF_decide(EV_PERIODEND, 0);
        EXPECT_EQ(referee.state, kind);
        EXPECT_EQ(queued(), std::vector<int32_t>{8});
        EXPECT_EQ(matchstate.phase, kind == 1 ? 14 : 16);
    }
}

TEST_F(Restart, FoulsAndOffsides)
{
    struct CASE {
        int32_t bookings, ruleflags, event, kind;
        bool inbox;
        int32_t state, restart;
    } cases[] = {
        {0, 0, EV_FOUL, 5, false, 0, 0}, // bookings off: no foul at all
        {1, 0, EV_FOUL, 5, false, 5, 5},
        {1, 0, EV_FOUL, 5, true, 5, 4}, // in the culprit's own box
        {1, 0, EV_OFFSIDE, 3, false, 0, 0}, // the offside rule is off
        {1, RULE_OFFSIDE, EV_OFFSIDE, 3, false, 6, 5},
    };
    for (const CASE& c : cases) {
        fresh();
        openplay();
        matchsetup.bookings = c.bookings;
        matchsetup.ruleflags = RULE_ALWAYS | c.ruleflags;
        const int32_t own = matchteams[0].end == 0 ? -1 : 1;
        foul(c.kind, {0, 0, c.inbox ? own * (pitch.halflength - 200) : 300});
        REF_decide(c.event, 1);
        EXPECT_EQ(referee.state, c.state) << c.bookings << " " << c.event;
        if (c.state == 0) {
            EXPECT_EQ(matchstate.phase, PHASE_INPLAY);
            continue;
        }
        EXPECT_EQ(matchstate.restart, c.restart);
        EXPECT_EQ(matchstate.restartteam, 1);
        EXPECT_EQ(queued(), std::vector<int32_t>{4});
        EXPECT_EQ(foulrecord.card, 0) << "bookings 1 never shows a card";
    }
}

TEST_F(Restart, CardsByTheRules)
{
    // Kind 4 is red, kind 5 yellow, kind 6 nothing, whatever the draws say;
    // down to six (three indoors) or with a goalkeeper culprit and a first
    // draw above 4 no card is shown.
    struct CASE {
        int32_t venue, kind, count;
        bool keeper;
        int32_t card;
    } cases[] = {
        {0, 4, 11, false, 2},
        {0, 5, 11, false, 1},
        {0, 6, 11, false, 0},
        {0, 4, 7, false, 2},
        {0, 4, 6, false, 0},
        {VENUE_INDOOR, 4, 4, false, 2},
        {VENUE_INDOOR, 4, 3, false, 0},
    };
    for (const CASE& c : cases) {
        fresh(c.venue);
        openplay();
        matchsetup.bookings = 2;
        matchteams[0].count = c.count;
        foul(c.kind, {0, 0, 300});
        ASSERT_EQ(REF_decidebooking(), 1);
        EXPECT_EQ(foulrecord.card, c.card) << c.venue << " " << c.kind << " " << c.count;
    }
    // A goalkeeper culprit keeps his card only when the first draw was 0-4.
    int32_t kept = 0, dropped = 0;
    for (int32_t seed = 0; seed < 40; ++seed) {
        fresh();
        openplay();
        SIMMATH_seedrandom(seed);
        matchsetup.bookings = 2;
        MATCHPLAYER* k = TEAM_getkeeper(&matchteams[0]);
        REF_recordfoul(4, k, matchteams[1].players[9], nullptr);
        const std::array<uint32_t, 6> before = SIMRANDOM;
        const int32_t r = SIMMATH_random() & 63;
        SIMRANDOM = before;
        REF_decidebooking();
        EXPECT_EQ(foulrecord.card, r <= 4 ? 2 : 0) << seed;
        (r <= 4 ? kept : dropped) += 1;
    }
    EXPECT_GT(dropped, 0);
}

TEST_F(Restart, ARedCardTakesThePlayerOutOfTheLineUp)
{
    // The whole scene from a red-card foul to play on again, with slot 6
    // always finished and with a director that keeps each event running.
    for (int32_t director : {0, 40}) {
        fresh();
        TESTHOST::eventticks = director;
        openplay();
        matchsetup.bookings = 2;
        MATCHPLAYER* c = matchteams[0].players[5];
        const int32_t squad = lineups[0].current[5];
        const int64_t ordered = TESTHOST::eventcount[7];
        foul(4, {0, 0, 300});
        REF_decide(EV_FOUL, 1);
        ASSERT_EQ(foulrecord.card, 2);
        ASSERT_GE(untilinplay(6000), 0) << director;
        EXPECT_EQ(matchteams[0].count, 10) << director;
        EXPECT_EQ(matchteams[1].count, 11);
        EXPECT_EQ(TESTHOST::eventcount[7] - ordered, 1) << director;
        for (int32_t i = 0; i < matchteams[0].count; ++i)
            EXPECT_NE(matchteams[0].players[i], c) << director << " " << i;
        EXPECT_EQ(matchteams[0].players[10], c);
        EXPECT_EQ(lineups[0].current[10], squad);
        EXPECT_TRUE(c->flags & PF::offpitch);
    }
    // A yellow card keeps the player on.
    fresh();
    openplay();
    matchsetup.bookings = 2;
    const int64_t ordered = TESTHOST::eventcount[7];
    foul(5, {0, 0, 300});
    REF_decide(EV_FOUL, 1);
    ASSERT_EQ(foulrecord.card, 1);
    ASSERT_GE(untilinplay(6000), 0);
    EXPECT_EQ(matchteams[0].count, 11);
    EXPECT_EQ(TESTHOST::eventcount[7] - ordered, 0);
}

TEST_F(Restart, BookingDrawsAFixedSequence)
{
    // Both draws are taken for kinds other than 2, even when the kind decides
    // the card; kind 2 takes one.
    for (int32_t kind : {2, 4, 5, 6}) {
        fresh();
        openplay();
        matchsetup.bookings = 2;
        SIMMATH_seedrandom(77);
        foul(kind, {0, 0, 300});
        const std::array<uint32_t, 6> before = SIMRANDOM;
        REF_decidebooking();
        const int32_t next = SIMMATH_random();
        SIMRANDOM = before;
        SIMMATH_random();
        if (kind != 2)
            SIMMATH_random();
        EXPECT_EQ(SIMMATH_random(), next) << "kind " << kind;
    }
    // The same seed books the same cards, the foul log included.
    std::vector<int32_t> cards[2];
    for (auto& run : cards) {
        fresh();
        openplay();
        matchsetup.bookings = 2;
        SIMMATH_seedrandom(3);
        for (int32_t i = 0; i < 12; ++i) {
            foul(2, {0, 0, 300});
            REF_decidebooking();
            run.push_back(foulrecord.card);
        }
    }
    EXPECT_EQ(cards[0], cards[1]);
}

TEST_F(Restart, APlayerWhoCannotReachHisPlace)
{
    openplay();
    REF_decide(EV_THROWIN, 1);
    // He never leaves set-up mode: state 14 does nothing.
    MATCHPLAYER* stuck = matchteams[0].players[8];
    PLAYER_setstate(stuck, PS::idle, 0, 0);
    stuck->flags |= PF::restartsetup;
    int32_t step1 = -1;
    for (int32_t i = 0; i < 1300 && referee.state == 4 && referee.step <= 1; ++i) {
        if (referee.step == 1 && step1 < 0)
            step1 = int32_t(matchclock.ticks);
        TESTHOST::tick();
        stuck->flags |= PF::restartsetup;
    }
    EXPECT_TRUE(referee.state != 4 || referee.step > 1);
    EXPECT_GE(int32_t(matchclock.ticks) - step1, 2400);
    EXPECT_LE(int32_t(matchclock.ticks) - step1, 2404);
}

TEST_F(Restart, SubstitutionsAtARestart)
{
    matchsetup.sublimit = 3;
    fresh();
    openplay();
    // A substitute from the bench for team 1's player 4.
    int32_t bench = -1;
    for (int32_t s = 0; s < 16 && bench < 0; ++s) {
        bool on = false;
        for (int32_t i = 0; i < 11; ++i)
            on = on || lineups[1].current[i] == s;
        if (!on)
            bench = s;
    }
    ASSERT_GE(bench, 0);
    ASSERT_EQ(LINEUP_request(1, 4, bench), 1);
    REF_decide(EV_THROWIN, 0);
    MATCHPLAYER* p = matchteams[1].players[4];
    ASSERT_GE(untilinplay(4000), 0);
    EXPECT_EQ(lineups[1].current[4], bench);
    bool left = false, on = false;
    for (const HOSTCALL& c : TESTHOST::calls) {
        left = left || (c.slot == 5 && c.a == 11);
        on = on || (c.slot == 5 && c.a == 12);
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(on);
    EXPECT_NE(p->state, 22);
}

// Restart scenes: from a constructed stoppage of each kind with an outfield
// taker to the ball back in play, with slot 6 always finished and with a
// director that keeps each event running.
TEST_F(Restart, ScenesEndWithTheBallInPlay)
{
    enum { KICKOFF, THROWIN, CORNER, FREEKICK, PENALTY, OFFSIDE };
    for (int32_t director : {0, 40}) {
        for (int32_t scene : {KICKOFF, THROWIN, CORNER, FREEKICK, PENALTY, OFFSIDE}) {
            fresh();
            TESTHOST::eventticks = director;
            openplay();
            matchsetup.bookings = 1;
            matchsetup.ruleflags = RULE_ALWAYS | RULE_OFFSIDE;
            const int32_t own0 = matchteams[0].end == 0 ? -1 : 1;
            const int32_t hl = pitch.halflength, hw = pitch.halfwidth;
            switch (scene) {
            case KICKOFF:
                matchclock.periodindex = 1;
                REF_decide(EV_KICKOFF, 1);
                break;
            case THROWIN:
                ballstate.outpos = {hw + 50, 0, 400};
                REF_decide(EV_THROWIN, 1);
                break;
            case CORNER:
                ballstate.outpos = {hw - 200, 0, own0 * (hl + 50)};
                REF_decide(EV_CORNER, 1);
                break;
            case FREEKICK:
                foul(5, {600, 0, own0 * (hl - 1400)});
                REF_decide(EV_FOUL, 1);
                break;
            case PENALTY:
                foul(5, {100, 0, own0 * (hl - 300)});
                REF_decide(EV_FOUL, 1);
                break;
            default:
                foul(3, {-400, 0, -own0 * 900});
                REF_decide(EV_OFFSIDE, 1);
                break;
            }
            const int32_t restart = matchstate.restart;
            bool wall = false;
            int32_t ticks = -1;
            for (int32_t i = 0; i < 3000; ++i) {
                TESTHOST::tick();
                for (const MATCHPLAYER& p : matchplayers)
                    wall = wall || p.state == PS::wall;
                if (matchstate.phase == PHASE_INPLAY && referee.state == 0) {
                    ticks = i;
                    break;
                }
            }
            EXPECT_GE(ticks, 0) << "scene " << scene << " director " << director << " restart " << restart
                                << " phase " << matchstate.phase << " state " << referee.state;
            EXPECT_EQ(matchstate.restartteam, 1) << "scene " << scene;
            EXPECT_EQ(wall, scene == FREEKICK) << "scene " << scene;
            if (director) {
                EXPECT_GT(ticks, director / 2) << "the waits are honoured, scene " << scene;
            }
        }
    }
}

// A free kick in the third before a goal: the defending keeper takes his
// place on the line and leaves restart set-up mode there, so the kick is
// taken long before the 40-second limit of the set-up wait, outdoors and
// indoors.
TEST_F(Restart, AFreeKickBeforeTheGoalIsNotHeldByTheKeeper)
{
    for (int32_t venue : {0, int32_t(VENUE_INDOOR)}) {
        fresh(venue);
        openplay();
        matchsetup.bookings = 1;
        const int32_t own0 = matchteams[0].end == 0 ? -1 : 1;
        const int32_t depth = venue == VENUE_INDOOR ? 500 : 1400;
        foul(5, {300, 0, own0 * (pitch.halflength - depth)});
        REF_decide(EV_FOUL, 1);
        bool waited = false;
        int32_t ticks = -1;
        for (int32_t i = 0; i < 3000; ++i) {
            TESTHOST::tick();
            const MATCHPLAYER* k = TEAM_getkeeper(&matchteams[0]);
            waited = waited || (k && k->state == PS::keepersetpiece);
            if (matchstate.phase == PHASE_INPLAY && referee.state == 0) {
                ticks = i;
                break;
            }
        }
        EXPECT_TRUE(waited) << "venue " << venue << ": the keeper takes his free-kick place";
        EXPECT_GE(ticks, 0) << "venue " << venue;
        EXPECT_LT(ticks, 1200) << "venue " << venue;
    }
}

// A level cup tie at full time goes to extra time and a shoot-out that finds
// a winner, the same way twice.
TEST_F(Restart, ACupTieToTheShootOut)
{
    uint64_t runs[2][5] = {};
    for (auto& hashes : runs) {
        TESTHOST::setup();
        matchsetup.levelrule = 1;
        TESTHOST::eventticks = 20;
        TESTHOST::begin(11, 0, 30);
        // Nobody scores in open play here: every period runs to its end.
        const int32_t periods = TESTHOST::playperiods(6, 40000, hashes);
        ASSERT_EQ(periods, 5);
        EXPECT_TRUE(matchclock.clockflags & CLOCK_DECIDED);
        EXPECT_TRUE(matchstats.shootout.flags & 0x20);
        EXPECT_EQ(matchstats.score[0] + matchstats.score[1], 1) << "the winner's score word is 1";
        EXPECT_EQ(matchstate.endcode, 16);
        EXPECT_EQ(matchstate.resultside, matchstats.score[0] ? 0 : 1);
    }
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(runs[0][i], runs[1][i]) << "period " << i;
}

// A foul or an offside called in a shoot-out, while a kick waits to be
// taken or is on its way, changes nothing: every kick is taken and the
// shoot-out finds its winner.
TEST_F(Restart, AShootOutGoesOnPastAFoulOrAnOffside)
{
    for (const int32_t event : {int32_t(EV_FOUL), int32_t(EV_OFFSIDE), int32_t(EV_PERIODEND)})
        for (const bool inplay : {false, true}) {
            const std::string what = "event " + std::to_string(event) + (inplay ? " in flight" : " waiting");
            TESTHOST::setup();
            TESTHOST::begin(11, 0, 30);
            const MATCHPERIOD shootout = {PERIOD_SHOOTOUT, 0, 0, 1};
            MATCH_startperiod(4, &shootout);
            int32_t called = 0, ticks = 0;
            for (; ticks < 40000 && !(matchclock.clockflags & CLOCK_PERIODOVER); ++ticks) {
                TESTHOST::tick();
                // Once a kick, at its first tick waiting or in flight.
                const bool now = inplay ? matchstate.phase == PHASE_INPLAY : matchstate.phase == PHASE_SHOOTOUT;
                if (now && called <= matchstats.shootout.pairs) {
                    restarttable.decide(event, 1 - (matchstats.shootout.flags & 1));
                    called = matchstats.shootout.pairs + 1;
                }
            }
            EXPECT_GT(called, 0) << what;
            EXPECT_TRUE(matchstats.shootout.flags & 0x20) << what << ": decided";
            EXPECT_TRUE(matchclock.clockflags & CLOCK_PERIODOVER) << what << ": over after " << ticks << " ticks";
        }
}

} // namespace
} // namespace kova
