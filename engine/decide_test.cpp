// Computer decisions in scenes, and open play of two computer teams.
#include "engine/decide.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/offball.h"
#include "engine/player.h"
#include "engine/playsweep.h"
#include "engine/shape.h"
#include "engine/tackle.h"

namespace kova {
namespace {

class Decide : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(11);
        matchstate.phase = PHASE_INPLAY;
        if (matchstate.owner)
            PLAYER_losepossession(matchstate.owner);
        a = &matchteams[0];
        b = &matchteams[1];
        sign = a->end == 0 ? 1 : -1;
        p = a->players[5];
        // Everybody idles out of the way: mates far back, opponents behind them.
        for (MATCHPLAYER& q : matchplayers)
            if (q.team) {
                PLAYER_setstate(&q, PS::idle, 0, 0);
                place(&q, (q.index - 5) * 200, q.team == a ? -2000 : -2900);
            }
        place(p, 0, 0);
        p->mover.heading = forward();
    }
    int32_t forward() const { return a->end == 0 ? 0 : 512; }
    // At x and a depth toward the goal team a attacks; his target is his position.
    void place(MATCHPLAYER* q, int32_t x, int32_t depth)
    {
        q->mover.pos = {x, 0, sign * depth};
        q->mover.target = q->mover.pos;
        q->mover.velocity = {};
    }
    // The relation tables, whole (the match step fills two rows a tick).
    void relations()
    {
        const int32_t steps = matchclock.steps;
        matchclock.steps = 6;
        TEAM_updatecrossdistances();
        matchclock.steps = steps;
    }
    MATCHTEAM* a = nullptr;
    MATCHTEAM* b = nullptr;
    MATCHPLAYER* p = nullptr;
    int32_t sign = 1;
};

TEST_F(Decide, HighBallLimitsThePass)
{
    MATCHPLAYER* m = a->players[8];
    int32_t height = 0;
    AIVECTOR v{};
    for (int32_t length : {700, 760}) {
        place(m, 0, length);
        relations();
        v = {length, 0, sign * length, forward()};
        for (int32_t y : {0, 200}) {
            ballstate.pos = {0, y, 0};
            const int32_t safety = AI_passsafety(p, m, &m->mover.pos, &v, &height);
            EXPECT_EQ(safety == 0, y > 112 && length > 720) << length << " " << y;
        }
    }
}

TEST_F(Decide, BlockedLongPass)
{
    // An opponent in the lane: under 1,920 the pass is refused; at 1,950 it
    // is lofted over him, unless he stands within 192 of the passer.
    MATCHPLAYER* m = a->players[8];
    MATCHPLAYER* o = b->players[4];
    struct CASE {
        int32_t length, blocker, safety0, height;
    } cases[] = {{1900, 200, 1, 0}, {1950, 200, 0, 1950 / 8 + 1950 / 64}, {1950, 150, 1, 0}};
    for (const CASE& c : cases) {
        place(m, 0, c.length);
        place(o, 0, c.blocker);
        relations();
        ballstate.pos = {0, 0, 0};
        AIVECTOR v{c.length, 0, sign * c.length, forward()};
        int32_t height = -1;
        const int32_t safety = AI_passsafety(p, m, &m->mover.pos, &v, &height);
        EXPECT_EQ(safety == 0, c.safety0 == 1) << c.length << " " << c.blocker;
        if (!c.safety0) {
            EXPECT_EQ(height, c.height);
        }
    }
}

TEST_F(Decide, EqualReceiversTheLaterWins)
{
    MATCHPLAYER* left = a->players[7];
    MATCHPLAYER* right = a->players[9];
    place(left, -500, 800);
    place(right, 500, 800);
    relations();
    ballstate.pos = {0, 0, 0};
    AIPASS rec[11];
    int32_t best[3];
    const int32_t i = AI_evaluatepasses(p, rec, best);
    ASSERT_GT(rec[7].score, 0);
    EXPECT_EQ(rec[7].score, rec[9].score);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(best[rec[9].zone], 9);
}

// A ground pass to a team-mate's run target farther than 240 is led less:
// its aim comes halfway back from the target toward the passer (here at the
// origin). The run target wins a tie, so a pass to a mate who stands still
// (his target is his place) is aimed halfway to him; a short one or a
// lofted one keeps its point.
TEST_F(Decide, ALedGroundPassComesHalfwayBackTowardThePasser)
{
    struct CASE {
        const char* what;
        int32_t x, depth; // the mate
        int32_t tx, tdepth; // his run target
        int32_t ax, adepth; // the aim
    } cases[] = {
        {"led", 200, 500, 400, 900, 200, 450},
        {"short", 0, 150, 40, 200, 40, 200},
        {"standing", 300, 700, 300, 700, 150, 350},
        {"lofted", 0, 1600, 0, 2400, 0, 2400},
    };
    MATCHPLAYER* m = a->players[8];
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        place(m, c.x, c.depth);
        m->mover.target = {c.tx, 0, sign * c.tdepth};
        // The lofted case: an opponent in the lane of a pass beyond 1,920.
        place(b->players[4], 0, c.tdepth > 2000 ? 400 : -2900);
        relations();
        ballstate.pos = {0, 0, 0};
        AIPASS rec[11];
        int32_t best[3];
        AI_evaluatepasses(p, rec, best);
        ASSERT_GT(rec[8].score, 0);
        EXPECT_EQ(rec[8].height > 0, c.tdepth > 2000);
        EXPECT_EQ(rec[8].aim.x, c.ax);
        EXPECT_EQ(rec[8].aim.z, sign * c.adepth);
    }
}

TEST_F(Decide, ShotRangeCapsTheAim)
{
    p->attrs[12] = 1;
    matchsetup.skill = 0;
    place(p, 0, pitch.halflength - 2500);
    relations();
    AISHOT shots[5];
    AI_evaluateshot(p, shots);
    for (const AISHOT& s : shots) {
        SIMVECTOR v;
        EXPECT_LE(SIMMATH_distance(&p->mover.pos, &s.aim, &v), 2 * 864 + 2);
    }
    // An attribute of 0 reads the first entry, 20 the last.
    p->attrs[12] = 0;
    AI_evaluateshot(p, shots);
    p->attrs[12] = 20;
    AI_evaluateshot(p, shots);
    SIMVECTOR v;
    EXPECT_GT(SIMMATH_distance(&p->mover.pos, &shots[2].aim, &v), 2400);
}

TEST_F(Decide, KeeperInTheLaneCoversTheShotOutfieldersBlockIt)
{
    // A shooter 600 out, straight at the goal centre, and one opponent on
    // that line 500 ahead: the keeper leaves the shot worth his band's 20,
    // an outfield player in his place blocks it (0).
    struct CASE {
        int32_t who; // opponent slot standing in the lane
        int32_t blocking;
    };
    const CASE cases[] = {{0, 20}, {3, 0}};
    for (const CASE& c : cases) {
        place(p, 0, pitch.halflength - 600);
        p->mover.heading = forward();
        MATCHPLAYER* q = nullptr;
        for (int32_t j = 0; j < b->count; ++j)
            if (b->players[j]->slot == c.who)
                q = b->players[j];
        ASSERT_NE(q, nullptr);
        place(q, 0, pitch.halflength - 100);
        relations();
        AIVECTOR v;
        const SIMPOINT centre = {0, pitch.barheight / 2, sign * pitch.halflength};
        SIMVECTOR s;
        v.length = SIMMATH_delta(&p->mover.pos, &centre, &s);
        v.dx = s.dx;
        v.dz = s.dz;
        v.heading = forward();
        int32_t height = 0;
        EXPECT_EQ(AI_shotblocked(p, &v, &height), c.blocking) << c.who;
        if (c.blocking) {
            EXPECT_GE(height, v.length / 16) << c.who; // lifted over him
        }
        place(q, (q->index - 5) * 200, -2900);
    }
}

TEST_F(Decide, ClearanceLobHalvedIndoors)
{
    for (int32_t venue : {0, int32_t(VENUE_INDOOR)}) {
        TESTHOST::setup(venue);
        TESTHOST::start(11, venue);
        SetUp();
        if (venue == VENUE_INDOOR) {
            TESTHOST::setup(venue);
            TESTHOST::start(11, venue);
            matchstate.phase = PHASE_INPLAY;
            if (matchstate.owner)
                PLAYER_losepossession(matchstate.owner);
            for (MATCHPLAYER& q : matchplayers)
                if (q.team) {
                    PLAYER_setstate(&q, PS::idle, 0, 0);
                    place(&q, 0, q.team == a ? -(pitch.halflength - 20) : pitch.halflength - 20);
                }
            p = a->players[3];
        }
        // Deep in his own third, an opponent 200 ahead, nobody to pass to.
        const int32_t depth = -(pitch.length / 6 + 200);
        place(p, 0, depth);
        p->mover.heading = forward();
        MATCHPLAYER* o = b->players[2];
        place(o, 0, depth + 200);
        for (int32_t i = 0; i < a->count; ++i)
            if (a->players[i] != p)
                a->players[i]->flags |= PF::offpitch;
        relations();
        int32_t lift = -1;
        for (int32_t k = 0; k < 16 && lift < 0; ++k) {
            ballstate.pos = p->mover.pos;
            PLAYER_takepossession(p);
            PLAYER_setstate(p, PS::idle, 0, 0);
            matchstate.possticks = 0;
            kickrequest = {};
            AI_decideonball(p);
            if (p->state == PS::kick && kickrequest.kicker == p)
                lift = kickrequest.lift;
        }
        EXPECT_EQ(lift, venue == VENUE_INDOOR ? 168 : 336) << venue;
        for (int32_t i = 0; i < a->count; ++i)
            a->players[i]->flags &= ~PF::offpitch;
    }
}

TEST_F(Decide, ClearanceTurnsOnlyPastAMarkerInTheWay)
{
    // Deep in his own third with nobody to pass to, a marker close by at an
    // angle from forward: the clearance turns just clear of his reach (171
    // at most), away from him; a marker off the line or behind turns nothing.
    struct Case {
        int32_t off, distance, turn;
    };
    const Case cases[] = {{0, 100, -171}, {128, 100, -43}, {-128, 100, 43},
                          {256, 100, 0},  {-300, 100, 0},  {512, 60, 0}};
    for (int32_t i = 0; i < a->count; ++i)
        if (a->players[i] != p)
            a->players[i]->flags |= PF::offpitch;
    const int32_t depth = -(pitch.length / 6 + 400);
    for (const Case& c : cases) {
        place(p, 0, depth);
        p->mover.heading = forward();
        MATCHPLAYER* o = b->players[2];
        SIMPOINT at;
        SIMMATH_offsetpoint(&p->mover.pos, c.distance, forward() + c.off, &at);
        place(o, at.x, sign * at.z);
        // Someone farther up blocks the way to goal.
        place(b->players[3], 0, depth + 600);
        relations();
        ballstate.pos = p->mover.pos;
        ballstate.vx = ballstate.vz = 0;
        PLAYER_takepossession(p);
        PLAYER_setstate(p, PS::idle, 0, 0);
        matchstate.possticks = 0;
        kickrequest = {};
        AI_decideonball(p);
        ASSERT_EQ(p->state, 6) << c.off;
        EXPECT_NEAR(int32_t(((uint32_t(kickrequest.direction - forward()) + 512u) & 1023u)) - 512, c.turn, 2)
            << c.off;
    }
    for (int32_t i = 0; i < a->count; ++i)
        a->players[i]->flags &= ~PF::offpitch;
}

TEST_F(Decide, SideStepSideByPosition)
{
    // One draw a side-step: a quarter of the left-sided positions go to the
    // negative side, three quarters of the right-sided ones, half of the rest.
    struct CASE {
        int32_t slot, lo, hi;
    } cases[] = {{2, 70, 130}, {6, 270, 330}, {4, 170, 230}};
    const int32_t own = p->slot;
    for (const CASE& c : cases) {
        p->slot = c.slot;
        int32_t negative = 0;
        for (int32_t k = 0; k < 400; ++k) {
            AIVECTOR v;
            AI_dribble(p, 300, 0, 2, &v);
            EXPECT_EQ(v.length, 32);
            negative += v.heading < 0;
        }
        EXPECT_GE(negative, c.lo) << c.slot;
        EXPECT_LE(negative, c.hi) << c.slot;
    }
    // The draw order is pinned: one draw a side-step, bit 0 for the even
    // chance, the low two bits for the quarter chances.
    for (int32_t slot : {4, 2, 6}) {
        p->slot = slot;
        SIMMATH_seedrandom(9);
        bool want[8];
        for (bool& w : want) {
            const int32_t r = SIMMATH_random();
            w = slot == 4 ? (r & 1) != 0 : slot == 2 ? (r & 3) == 0 : (r & 3) != 0;
        }
        SIMMATH_seedrandom(9);
        for (int32_t k = 0; k < 8; ++k) {
            AIVECTOR v;
            AI_dribble(p, 300, 0, 2, &v);
            EXPECT_EQ(v.heading < 0, want[k]) << slot << " " << k;
        }
    }
    p->slot = own;
    // Close to the marker and free to run: a long side-step at 256 off him.
    AIVECTOR v;
    AI_dribble(p, 100, 0, 0, &v);
    EXPECT_EQ(v.length, 160);
    EXPECT_EQ(v.heading == 256 || v.heading == -256, true);
}

TEST_F(Decide, ThroughPassBeyondTheLastDefenderIsWhistled)
{
    // A computer passer finds a forward 200 beyond the last defender, running
    // on (the pass, led halfway back from his run target, names him): the
    // pass is played and whistled on the receiver where he stands at the kick.
    matchsetup.ruleflags |= RULE_OFFSIDE;
    matchclock.countdown = 0;
    // A forward receiver is worth 100; a long shot scores 140, under the threshold of 150.
    a->mood = 1;
    matchsetup.skill = 2;
    MATCHPLAYER* m = a->players[9];
    place(m, -500, 900);
    m->mover.target = {-520, 0, sign * 1100};
    place(b->players[3], 600, 700);
    place(b->players[4], 250, 600);
    relations();
    ballstate.pos = p->mover.pos;
    PLAYER_takepossession(p);
    foulrecord = {};
    AI_decideonball(p);
    ASSERT_EQ(p->state, 6);
    EXPECT_EQ(kickrequest.receiver, m) << kickrequest.kind;
    for (int32_t k = 0; k < 120 && !kickrequest.done; ++k)
        TESTHOST::tick();
    EXPECT_EQ(foulrecord.kind, 3);
    EXPECT_EQ(foulrecord.culprit, m);
    // Where he stood at the kick, on his run from 900.
    EXPECT_GE(sign * foulrecord.spot.z, 900);
    EXPECT_LE(sign * foulrecord.spot.z, sign * m->mover.pos.z);
}

// A good forward pass open: a team-mate the team has called for (a return
// pass) is still served first when he is worth a forward ball.
TEST_F(Decide, ACalledMateTakesTheGoodForwardPass)
{
    a->mood = 1;
    matchsetup.skill = 2;
    MATCHPLAYER* m = a->players[9];
    MATCHPLAYER* c = a->players[7];
    for (MATCHPLAYER* caller : {static_cast<MATCHPLAYER*>(nullptr), c}) {
        place(m, -500, 900);
        place(c, -300, 1800);
        place(b->players[3], 600, 700);
        place(b->players[4], 250, 600);
        PLAYER_setstate(p, 14, 0, 0);
        place(p, 0, 0);
        p->mover.heading = forward();
        relations();
        ballstate.pos = p->mover.pos;
        PLAYER_takepossession(p);
        matchstate.possticks = 40;
        a->caller = caller;
        AIPASS rec[11];
        int32_t best[3];
        AI_evaluatepasses(p, rec, best);
        // The forward best is good; the called mate is worth less but more than 50.
        ASSERT_EQ(best[0], 9);
        ASSERT_GE(rec[9].score, 210);
        ASSERT_LT(rec[7].score, rec[9].score);
        ASSERT_GT(rec[7].receiver, 50);
        a->passreceiver = nullptr;
        AI_decideonball(p);
        ASSERT_EQ(p->state, 6);
        EXPECT_EQ(a->passreceiver, caller ? c : m);
    }
}

// Closely marked in his own half with no forward pass, no room and no
// reason to side-step, the carrier gives the ball to the second best
// receiver; one below any pass leaves him side-stepping (the best, a pass
// back inside, is not played).
TEST_F(Decide, WithNoOtherChoiceTheSecondBestTakesThePass)
{
    struct CASE {
        int32_t mood, state;
        bool passes;
    } cases[] = {{1, 4, false}, {3, 6, true}};
    matchsetup.skill = 2;
    MATCHPLAYER* back = a->players[7];
    MATCHPLAYER* wide = a->players[10];
    for (const CASE& c : cases) {
        a->mood = c.mood;
        PLAYER_setstate(p, 14, 0, 0);
        place(p, 0, -400);
        place(back, -600, -500);
        place(wide, -1200, 100);
        place(b->players[5], 0, 200);
        place(b->players[6], 120, -400);
        relations();
        ballstate.pos = p->mover.pos;
        PLAYER_takepossession(p);
        matchstate.possticks = 0;
        AIPASS rec[11];
        int32_t best[3];
        ASSERT_EQ(AI_evaluatepasses(p, rec, best), back->index);
        ASSERT_LT(rec[best[0]].score, 210);
        ASSERT_LT(rec[wide->index].score, 180);
        EXPECT_EQ(rec[wide->index].score >= 130, c.passes) << c.mood;
        a->passreceiver = nullptr;
        AI_decideonball(p);
        EXPECT_EQ(p->state, c.state) << c.mood;
        EXPECT_EQ(a->passreceiver, c.passes ? wide : nullptr) << c.mood;
    }
}

// Through on goal inside the box, a computer carrier shoots unless the
// shot draws fail: near goal two (1 in 256), farther out one (1 in 8). A
// team-mate behind him has called, so a failed draw shows as a turn
// toward him. Both stand clear of the goal line's own turns.
TEST_F(Decide, NearGoalAFailedShotDrawGetsASecond)
{
    a->mood = 1;
    matchsetup.skill = 2;
    MATCHPLAYER* caller = a->players[8];
    struct CASE {
        int32_t depth, least, most;
    } cases[] = {{pitch.halflength - 300, 0, 12}, {pitch.halflength - pitch.halfboxdepth - 200, 60, 200}};
    for (const CASE& c : cases) {
        int32_t turned = 0;
        SIMMATH_seedrandom(1);
        for (int32_t k = 0; k < 1024; ++k) {
            PLAYER_setstate(p, 14, 0, 0);
            place(p, 0, c.depth);
            p->mover.heading = forward();
            place(caller, 0, c.depth - 600);
            relations();
            ballstate.pos = p->mover.pos;
            PLAYER_takepossession(p);
            matchstate.possticks = 0;
            a->caller = caller;
            AI_decideonball(p);
            if (p->state == 4 && std::abs(((dribble.pushangle - forward() + 512) & 1023) - 512) > 256)
                turned += 1;
        }
        EXPECT_GE(turned, c.least) << c.depth;
        EXPECT_LT(turned, c.most) << c.depth;
    }
}

TEST_F(Decide, IndoorsTheShotThresholdIs90)
{
    // A shot worth 120: under the outdoor threshold of 140 (mood 4, skill 0),
    // over the indoor 90 of every mood and skill.
    for (int32_t venue : {0, int32_t(VENUE_INDOOR)}) {
        TESTHOST::setup(venue);
        TESTHOST::start(11, venue);
        matchstate.phase = PHASE_INPLAY;
        if (matchstate.owner)
            PLAYER_losepossession(matchstate.owner);
        a = &matchteams[0];
        b = &matchteams[1];
        sign = a->end == 0 ? 1 : -1;
        p = a->players[3];
        for (MATCHPLAYER& q : matchplayers)
            if (q.team) {
                PLAYER_setstate(&q, PS::idle, 0, 0);
                place(&q, 0, q.team == a ? -(pitch.halflength - 20) : -(pitch.halflength - 40));
                if (q.team == a && &q != p)
                    q.flags |= PF::offpitch;
            }
        a->mood = 4;
        matchsetup.skill = 0;
        place(p, 0, -pitch.halflength / 3);
        p->mover.heading = forward();
        // Close on his left, off the shot's line but across the goal's.
        place(b->players[2], -137, -pitch.halflength / 3 + 376);
        relations();
        AISHOT shots[5];
        const int32_t i = AI_evaluateshot(p, shots);
        ballstate.pos = p->mover.pos;
        PLAYER_takepossession(p);
        kickrequest = {};
        AI_decideonball(p);
        const bool shot = p->state == PS::kick && kickrequest.kind == 3;
        EXPECT_EQ(shots[i].score, 120) << venue;
        EXPECT_EQ(shot, venue == VENUE_INDOOR) << venue;
        for (int32_t k = 0; k < a->count; ++k)
            a->players[k]->flags &= ~PF::offpitch;
    }
}

TEST_F(Decide, ShortOfDefendersTheSideStepIsShort)
{
    // In the attacking third, no room past a marker 220 ahead, nobody to pass
    // to: he side-steps. With one defender or midfielder left and k more
    // opponents marking, R (the short side-step, 32 for 64) comes from one
    // draw: 3/4 for k = 2 (low two bits not 0), 15/16 for k = 3 (low four
    // bits), never for k = 1.
    for (int32_t i = 0; i < a->count; ++i)
        if (a->players[i] != p)
            a->players[i]->flags |= PF::offpitch;
    const int32_t depth = pitch.length / 6 + 300;
    place(p, 0, depth);
    MATCHPLAYER* marker = b->players[6];
    place(marker, 0, depth + 220);
    p->markedby = marker;
    relations();
    struct CASE {
        int32_t k, lo, hi;
    } cases[] = {{1, 0, 0}, {2, 130, 170}, {3, 177, 197}};
    for (const CASE& c : cases) {
        for (int32_t j = 0; j < b->count; ++j)
            b->players[j]->marking = j < c.k + 1 ? p : nullptr;
        int32_t shortsteps = 0, steps = 0;
        for (int32_t n = 0; n < 200; ++n) {
            a->defenders = 1;
            a->midfielders = 0;
            AI_dribblecount = -100;
            place(p, 0, depth);
            p->mover.heading = forward();
            ballstate.pos = p->mover.pos;
            PLAYER_setstate(p, PS::idle, 0, 0);
            PLAYER_takepossession(p);
            dribble.dribbler = p;
            matchstate.possticks = 0;
            AI_decideonball(p);
            steps += p->state == PS::dribble || p->state == PS::onball;
            shortsteps += dribble.push == 32;
        }
        EXPECT_EQ(steps, 200) << c.k;
        EXPECT_GE(shortsteps, c.lo) << c.k;
        EXPECT_LE(shortsteps, c.hi) << c.k;
    }
    for (int32_t i = 0; i < a->count; ++i)
        a->players[i]->flags &= ~PF::offpitch;
}

TEST_F(Decide, DribbleCountStartsEachMatchAtZero)
{
    AI_dribblecount = 7;
    TESTHOST::start(11);
    EXPECT_EQ(AI_dribblecount, 0);
}

// Open play: the host puts a ball that leaves the pitch back on the centre spot.
PLAYCOUNTS sweep(int32_t first, int32_t count)
{
    PLAYCOUNTS t;
    for (int32_t seed = first; seed < first + count; ++seed) {
        PLAYSWEEP::begin(seed);
        const PLAYCOUNTS c = PLAYSWEEP::run(5000);
        t.passes += c.passes, t.crosses += c.crosses, t.shots += c.shots, t.headers += c.headers;
        t.tackles += c.tackles, t.fouls += c.fouls, t.offsides += c.offsides;
        t.interceptions += c.interceptions, t.slides += c.slides;
    }
    return t;
}

TEST(OpenPlay, EveryKindOfPlayOccurs)
{
    // Sixteen matches of 5,000 steps see every kind of play but offside, which
    // the attackers' runs avoid (the through-pass scene above judges it).
    // Fouls are rare: a slide fouls only when it meets the owner from behind
    // or the side (32 seeds: about 180 slides and 9 fouls, 3 of them in these 16).
    libtestinit();
    const PLAYCOUNTS t = sweep(0, 16);
    EXPECT_GT(t.passes, 0);
    EXPECT_GT(t.crosses, 0);
    EXPECT_GT(t.shots, 0);
    EXPECT_GT(t.headers, 0);
    EXPECT_GT(t.tackles, 0);
    EXPECT_GT(t.slides, 0);
    EXPECT_GT(t.fouls, 0);
    EXPECT_GT(t.interceptions, 0);
}

// Seeds 8 to 23 in four quarters (the benchmark program runs all 32): play
// goes on, the ball is won and lost.
void sweepquarter(int32_t first)
{
    libtestinit();
    const PLAYCOUNTS t = sweep(first, 4);
    EXPECT_GT(t.passes, 4 * 20);
    EXPECT_GT(t.tackles, 4 * 10);
    EXPECT_GT(t.interceptions, 4 * 10);
    EXPECT_GT(t.crosses + t.shots + t.headers, 0);
}

TEST(OpenPlay, SweepSeeds8To11) { sweepquarter(8); }
TEST(OpenPlay, SweepSeeds12To15) { sweepquarter(12); }
TEST(OpenPlay, SweepSeeds16To19) { sweepquarter(16); }
TEST(OpenPlay, SweepSeeds20To23) { sweepquarter(20); }

TEST(OpenPlay, TwoRunsHashAlike)
{
    libtestinit();
    uint64_t h[2];
    for (uint64_t& x : h) {
        PLAYSWEEP::begin(21);
        x = PLAYSWEEP::run(3000).hash;
    }
    EXPECT_EQ(h[0], h[1]);
}

} // namespace
} // namespace kova
