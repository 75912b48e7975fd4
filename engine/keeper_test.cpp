// The goalkeeper: the alert level, his place, the choice of a save, the
// judgement of catches, dives and punches, the ball in hand, the penalty
// guess and his human's buttons.
#include "engine/keeper.h"

#include <gtest/gtest.h>

#include "lib/gfx/trig.h"
#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Keeper : public ::testing::Test {
protected:
    MATCHPLAYER* k = nullptr; // team 0's keeper, guarding the -z goal

    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        start();
    }

    void start(int32_t venue = 0)
    {
        TESTHOST::start(5, venue);
        matchclock.steps = 2;
        matchstate.phase = PHASE_INPLAY;
        k = TEAM_getkeeper(&matchteams[0]);
        ASSERT_EQ(matchteams[0].end, 0);
    }

    static void crossing(int32_t w, int32_t x, int32_t y, int32_t z, int32_t tick = 0)
    {
        ballstate.windows[w] = {{x * 65536, y * 65536, z * 65536}, {}, tick};
    }

    void placekeeper(int32_t x, int32_t z)
    {
        SIMPOINT at{x, 0, z};
        PLAYER_place(k, &at, 0);
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
    }

    void ballat(int32_t x, int32_t y, int32_t z)
    {
        SIMPOINT at{x, y, z};
        BALL_setpos(&at, 0);
    }

    // The save state from step 0 to its judgement, with the ball's contact
    // reported 'off' units across from the ball.
    void judge(int32_t state, int32_t type, int32_t off)
    {
        keeper.savetype = type;
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
        PLAYER_setstate(k, state, 0, 0);
        k->handler(k);
        ASSERT_EQ(k->statearg, 1);
        ballstate.contactset = 1;
        ballstate.contactpos = {ballstate.pos.x + off, ballstate.pos.y, ballstate.pos.z};
        k->handler(k);
    }
};

TEST_F(Keeper, SaveTypeFromTheCrossing)
{
    struct Case {
        int32_t dx, height, type;
    } cases[] = {
        {200, 60, 6}, // far side, middle height: a dive
        {210, 60, 0}, // out of reach
        {0, 60, 8}, // straight at him, chest high
        {0, 40, 13}, // low centre
        {100, 20, 12}, // low near side
        {-100, 20, 14}, // and the other side
        {0, 120, 3}, // high centre
        {0, 159, 3},    {0, 161, 0}, // above 160: never saved
        {-200, 60, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEEPER_classify(0, -3000, c.dx * 65536, c.height * 65536), c.type) << c.dx << " " << c.height;
    // Seen from the other goal the sides swap.
    EXPECT_EQ(KEEPER_classify(0, 3000, 200 * 65536, 60 * 65536), 10);
    EXPECT_EQ(KEEPER_classify(0, 3000, 100 * 65536, 20 * 65536), 14);
}

TEST_F(Keeper, AlertFromTheCrossingRecords)
{
    struct Case {
        std::vector<int32_t> set;
        int32_t goalx, old, alert;
    } cases[] = {
        {{CROSS_GOALLINE}, 100, 0, 1}, // a shot on goal
        {{CROSS_GOALLINE}, 300, 0, 0}, // wide
        {{CROSS_AREAFRONT}, 0, 0, 2},
        {{CROSS_AREALEFT}, 0, 0, 2},
        {{CROSS_AREALEFT, CROSS_AREARIGHT}, 0, 0, 3},
        {{CROSS_BOXLEFT, CROSS_KEEPERX}, 0, 0, 3},
        {{CROSS_BOXRIGHT, CROSS_KEEPERX}, 0, 0, 3},
        {{CROSS_BOXFRONT, CROSS_AREALEFT, CROSS_AREARIGHT}, 0, 0, 0}, // box front first
        {{CROSS_KEEPERZ}, 0, 2, 2}, // an alert in hand stays while he is crossed
        {{CROSS_KEEPERZ}, 0, 3, 0},
        {{}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        std::memset(ballstate.windows, 0, sizeof ballstate.windows);
        for (int32_t w : c.set)
            crossing(w, w == CROSS_GOALLINE ? c.goalx : 10, 50, -3100);
        keeper.alert = c.old;
        KEEPER_alertlevel();
        EXPECT_EQ(keeper.alert, c.alert) << c.set.size() << " " << c.goalx << " " << c.old;
    }
}

// At a restart he leaves set-up mode once at his place, so the restart need
// not wait for him; on his way there he stays in it.
TEST_F(Keeper, LeavesRestartSetupAtHisPlace)
{
    matchstate.phase = 1;
    matchstate.flags |= MS::walkin;
    for (const int32_t away : {0, 200}) {
        placekeeper(0, -pitch.halflength + 100);
        KEEPER_statedefault(k);
        const SIMPOINT t = k->mover.target;
        SIMPOINT at{t.x + away, 0, t.z};
        PLAYER_place(k, &at, 0);
        k->mover.target = t;
        k->flags |= PF::restartsetup;
        KEEPER_statedefault(k);
        EXPECT_EQ((k->flags & PF::restartsetup) != 0, away != 0) << away;
    }
    // Facing a penalty: in set-up mode on his way to the line, out of it there.
    PLAYER_setstate(k, PS::keeperpenalty, 0, 0);
    KEEPER_state30(k);
    EXPECT_NE(k->flags & PF::restartsetup, 0u);
    k->mover.pos = k->mover.target;
    KEEPER_state30(k);
    EXPECT_EQ(k->flags & PF::restartsetup, 0u);
    matchstate.flags &= ~MS::walkin;
}

TEST_F(Keeper, PlaceWhilePlayGoesOn)
{
    // Ball in the other half: 384 off his line on the goal's centre line.
    ballat(500, 0, 1000);
    KEEPER_statedefault(k);
    EXPECT_EQ(k->mover.target.x, 0);
    EXPECT_EQ(k->mover.target.z, -(pitch.halflength - 384));
    // In his half, the fan from 128 behind the line never goes wider than
    // the box's front corners; a ball straight ahead puts him on the line
    // between it and the goal.
    const SIMPOINT goal{0, 0, -(pitch.halflength + pitch.netdepth)};
    const int32_t corner = intatan(pitch.halfboxwidth, pitch.boxdepth + pitch.netdepth);
    for (int32_t x : {0, 400, 1000, 2000, -2100}) {
        ballat(x, 0, -pitch.halflength + 200);
        KEEPER_statedefault(k);
        const SIMPOINT t = k->mover.target;
        EXPECT_LE(std::abs(intatan(t.x - goal.x, t.z - goal.z)), corner) << x;
        EXPECT_NEAR(SIMMATH_octdistance(t.x - goal.x, t.z - goal.z), keeper.reach, keeper.reach / 8);
        if (x == 0) {
            EXPECT_EQ(t.x, 0);
        }
    }
    // Indoors the far-post distance is 48.
    TESTHOST::setup(VENUE_INDOOR);
    TESTHOST::loadformations(FORMWRITER_archive());
    start(VENUE_INDOOR);
    ballat(0, 0, 500);
    KEEPER_statedefault(k);
    EXPECT_EQ(k->mover.target.z, -(pitch.halflength - 48));
}

TEST_F(Keeper, BackPassIsPlayedWithTheFeetButLowBlocksStay)
{
    placekeeper(0, -2900);
    MATCHPLAYER* mate = matchteams[0].players[3];
    ballat(0, 0, -2000);
    BALL_settoucher(mate);
    PLAYER_setstate(mate, PS::dribble, 0, 0);
    // A chest-high ball straight at him, due now.
    crossing(CROSS_KEEPERZ, 0, 60, -2900, 1);
    KEEPER_choosesave(k);
    EXPECT_EQ(keeper.savetype, 8);
    EXPECT_EQ(k->state, 53);
    // A low near-side ball is blocked even from a team-mate.
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    crossing(CROSS_KEEPERZ, 100, 20, -2900, 1);
    KEEPER_choosesave(k);
    EXPECT_EQ(keeper.savetype, 12);
    EXPECT_EQ(k->state, 54);
    // From an opponent it is a save.
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    BALL_settoucher(matchteams[1].players[9]);
    crossing(CROSS_KEEPERZ, 0, 60, -2900, 1);
    KEEPER_choosesave(k);
    EXPECT_EQ(k->state, 25);
    // Far off in time he waits.
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    crossing(CROSS_KEEPERZ, 0, 60, -2900, 500);
    KEEPER_choosesave(k);
    EXPECT_EQ(k->state, 24);
    EXPECT_EQ(keeper.timetocross, 500);
}

TEST_F(Keeper, CatchReachesOneHundredAndSixtyFromTheContact)
{
    placekeeper(0, -2900);
    for (int32_t off : {160, 161}) {
        ballat(0, 60, -2890);
        matchstate.owner = nullptr;
        judge(25, 8, off);
        EXPECT_EQ(matchstate.owner == k, off == 160) << off;
    }
    EXPECT_EQ(matchstats.teamstats[0].header[TS::saves], 0); // not on target
    // A ball on target that is caught counts as a shot and a save.
    matchstate.owner = nullptr;
    ballat(0, 60, -2890);
    ballstate.ontarget = 1;
    judge(25, 8, 0);
    EXPECT_EQ(matchstats.teamstats[1].header[TS::shots], 1);
    EXPECT_EQ(matchstats.teamstats[0].header[TS::saves], 1);
    EXPECT_EQ(keeper.alert, 0);
    // In a shoot-out he keeps the ball once the save is over; the referee
    // hears of it once.
    static int told;
    told = 0;
    restarttable.decide = [](int32_t event, int32_t) { told += event == 4; };
    matchclock.periodkind = PERIOD_SHOOTOUT;
    matchstate.owner = nullptr;
    ballat(0, 60, -2890);
    judge(25, 8, 0);
    for (int i = 0; i < 200; ++i) {
        ANIM_advanceclock(200);
        KEEPER_update(k);
    }
    restarttable.decide = nullptr;
    EXPECT_EQ(k->state, 25);
    EXPECT_EQ(matchstate.owner, k);
    EXPECT_EQ(told, 1);
}

TEST_F(Keeper, NoSaveAfterTheAlertIsGoneOrAgainstTheGuess)
{
    placekeeper(0, -2900);
    struct Case {
        int32_t state, type, alert, forced;
        bool saved;
    } cases[] = {
        {26, 6, 0, -1, false}, // a dive after the alert dropped
        {26, 6, 1, -1, true},  {26, 6, 1, 10, false}, // a penalty guess the other way
        {26, 6, 1, 6, true},   {25, 8, 0, -1, true}, // a catch needs no alert
    };
    for (const Case& c : cases) {
        matchstate.owner = nullptr;
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
        ballat(0, 60, -2890);
        keeper.alert = c.alert;
        keeper.forcedtype = c.forced;
        judge(c.state, c.type, 60);
        EXPECT_EQ(matchstate.owner == k, c.saved) << c.state << " " << c.alert << " " << c.forced;
    }
    // Out of play nothing is saved.
    matchstate.owner = nullptr;
    matchstate.phase = 3;
    keeper.forcedtype = -1;
    ballat(0, 60, -2890);
    judge(25, 8, 0);
    EXPECT_NE(matchstate.owner, k);
}

TEST_F(Keeper, PunchesSendTheBallAway)
{
    // High centre on the line: tipped up with at least 60 ticks of gravity,
    // also for a ball struck straight at him by a keeper without a rating.
    placekeeper(0, -(pitch.halflength - 64));
    for (int32_t rating : {0, 8, 25}) {
        k->attrs[13] = uint8_t(rating);
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
        ballat(0, 140, -(pitch.halflength - 70));
        ballstate.vel16 = {0, 0, -20 << 16};
        keeper.alert = 1;
        keeper.forcedtype = -1;
        judge(27, 3, 0);
        EXPECT_GE(ballstate.vel16.y, 60 * 9320) << rating;
        EXPECT_EQ(ballstate.lasttoucher, k);
        EXPECT_EQ(keeper.alert, 0);
        EXPECT_EQ(keeper.inputlock[0], 10);
    }
    // A far-side punch: the power table ends at 20.
    int32_t vx[2];
    for (int i = 0; i < 2; ++i) {
        k->attrs[13] = uint8_t(i ? 25 : 20);
        SIMMATH_seedrandom(3);
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
        ballat(150, 130, -(pitch.halflength - 70));
        ballstate.vel16 = {0, 0, -20 << 16};
        keeper.alert = 1;
        judge(27, 1, 0);
        vx[i] = ballstate.vel16.x;
        EXPECT_GE(std::abs(vx[i]), 18 << 16);
        EXPECT_EQ(std::abs(ballstate.vel16.z), fixmul(20 << 16, 52429));
    }
    EXPECT_EQ(vx[0], vx[1]);
}

TEST_F(Keeper, WalksOutWithTheBallOnlyWhileDeep)
{
    const int32_t line = pitch.boxline + 288;
    struct Case {
        int32_t depth;
        bool walks;
    } cases[] = {{line + 100, true}, {line + 1, true}, {line, false}, {line - 100, false}};
    for (const Case& c : cases) {
        placekeeper(0, -c.depth);
        PLAYER_setstate(k, PS::keeperhands, 0, 0);
        k->handler(k);
        k->statearg = 3;
        k->stateticks = 0;
        k->handler(k);
        EXPECT_EQ(k->state, 29);
        EXPECT_EQ(k->mover.target.z - k->mover.pos.z, c.walks ? 16 : 0) << c.depth;
        EXPECT_EQ(matchstate.owner, k);
    }
    // When the aiming answers he kicks it out toward the other end.
    k->stateticks = 121; // past the aiming's limit
    k->handler(k);
    EXPECT_EQ(k->state, 6);
    EXPECT_EQ(kickrequest.kicker, k);
    EXPECT_GT(kickrequest.vector[2], pitch.halflength - 1);
}

TEST_F(Keeper, PenaltyGuessCommitsAgainstTheShot)
{
    placekeeper(0, -(pitch.halflength - 16));
    for (int32_t shotx : {200, -200}) {
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
        PLAYER_setstate(k, PS::keeperpenalty, 3, 0);
        keeper.penaltyguess = 6;
        crossing(CROSS_KEEPERZ, shotx, 60, -(pitch.halflength - 16), 20);
        k->handler(k);
        EXPECT_EQ(k->state, 26);
        EXPECT_EQ(keeper.savetype, 6);
        EXPECT_EQ(keeper.forcedtype, shotx > 0 ? 6 : 10);
        EXPECT_EQ(keeper.alert, 1);
    }
    // A computer keeper guesses when the kick is taken: none, or a far side.
    for (uint32_t seed = 0; seed < 8; ++seed) {
        SIMMATH_seedrandom(int32_t(seed));
        PLAYER_setstate(k, PS::keeperposition, 0, 0);
        PLAYER_setstate(k, PS::keeperpenalty, 2, 0);
        k->handler(k);
        const int32_t g = keeper.penaltyguess;
        EXPECT_TRUE(g == -1 || g == 1 || g == 6 || g == 11 || g == 5 || g == 10 || g == 15) << g;
    }
}

TEST_F(Keeper, HumanButtons)
{
    placekeeper(0, -2900);
    PADSLOT& pad = padslots[0];
    k->pad = &pad;
    pad.player = k;
    // Digital directions pick the side and height.
    const int32_t bydirection[9] = {8, 3, 5, 10, 15, 13, 11, 6, 1};
    for (int32_t d = 0; d < 9; ++d) {
        pad.dir = d;
        EXPECT_EQ(KEEPER_inputsavetype(k), bydirection[d]);
    }
    pad.analog = 1;
    pad.axisx = -60, pad.axisz = 50;
    EXPECT_EQ(KEEPER_inputsavetype(k), 1);
    pad.axisx = 60, pad.axisz = -50;
    EXPECT_EQ(KEEPER_inputsavetype(k), 15);
    pad.axisx = 0, pad.axisz = 0;
    EXPECT_EQ(KEEPER_inputsavetype(k), 8);
    pad.analog = 0;
    // With a pad in state 24 he stands where his human put him.
    ballat(0, 0, -2000);
    KEEPER_statedefault(k);
    EXPECT_EQ(k->mover.target.z, k->mover.pos.z);
    // The shot button saves toward the stick, unless a save has just locked it.
    pad.dir = 7;
    pad.pressed = 0x40;
    keeper.inputlock[0] = 4;
    KEEPER_readinput(k);
    EXPECT_EQ(k->state, 24);
    keeper.inputlock[0] = 0;
    KEEPER_readinput(k);
    EXPECT_EQ(keeper.savetype, 6);
    EXPECT_EQ(k->state, 26);
    // The loft button brings him out; held buttons make him sprint.
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    pad.pressed = 0x10;
    KEEPER_readinput(k);
    EXPECT_EQ(k->state, 53);
    pad.pressed = 0;
    pad.buttons = 0x20;
    k->mover.sprintrequest = 0;
    KEEPER_readinput(k);
    EXPECT_EQ(k->mover.sprintrequest, 8);
    // With the ball in hand a press distributes it.
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    PLAYER_takepossession(k);
    pad.pressed = 0x20;
    KEEPER_readinput(k);
    EXPECT_EQ(k->state, 29);
    k->pad = nullptr;
    pad.player = nullptr;
}

TEST_F(Keeper, RushOutForASlowBallInTheBox)
{
    placekeeper(0, -2900);
    // A slow ball deep in his box: he comes for it when he is near it or an
    // opponent is nearer than his team-mates.
    ballat(0, 0, -(pitch.halflength - 300));
    for (MATCHPLAYER& p : matchplayers)
        p.mover.toball.length = 2000;
    k->mover.toball.length = 191;
    EXPECT_TRUE(KEEPER_rushout(k));
    k->mover.toball.length = 192;
    EXPECT_FALSE(KEEPER_rushout(k));
    matchteams[1].players[9]->mover.toball.length = 300;
    EXPECT_TRUE(KEEPER_rushout(k));
    matchteams[0].players[4]->mover.toball.length = 250;
    EXPECT_FALSE(KEEPER_rushout(k));
    // An opponent on the ball: only when he is within 96.
    matchstate.owner = matchteams[1].players[9];
    k->mover.toball.length = 95;
    EXPECT_TRUE(KEEPER_rushout(k));
    matchstate.owner = nullptr;
    k->mover.toball.length = 100;
    ballstate.speed = 3;
    EXPECT_FALSE(KEEPER_rushout(k));
    ballstate.speed = 0;
    ballat(pitch.halfboxwidth - 150, 0, -(pitch.halflength - 300));
    EXPECT_FALSE(KEEPER_rushout(k));
    ballat(0, 20, -(pitch.halflength - 300));
    EXPECT_FALSE(KEEPER_rushout(k));
}

TEST_F(Keeper, ClaimsALooseBallAndPlaysIt)
{
    placekeeper(0, -(pitch.halflength - 200));
    ballat(0, 0, -(pitch.halflength - 220));
    ballstate.speed = 0;
    for (MATCHPLAYER& p : matchplayers)
        p.mover.toball.length = 2000;
    k->mover.toball.length = 20;
    // An opponent close by: he clears it upfield.
    matchteams[1].players[9]->mover.toball.length = 100;
    PLAYER_setstate(k, PS::keeperclaim, 0, 0);
    k->statewords[1] = 0;
    k->handler(k);
    EXPECT_EQ(k->state, 6);
    EXPECT_EQ(kickrequest.kicker, k);
    EXPECT_GT(kickrequest.vector[2], 0);
    // A ball that stays out of his box and does not come into it: back to his place.
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    ballat(0, 0, 0);
    ballstate.landing = ballstate.pos;
    PLAYER_setstate(k, PS::keeperclaim, 0, 0);
    k->handler(k);
    EXPECT_TRUE(k->state == PS::hold || k->state == PS::keeperposition) << k->state; // through state 0 to his place
    EXPECT_EQ(keeper.alert, 0);
}

TEST_F(Keeper, GoalKick)
{
    matchstate.phase = 3;
    matchstate.restart = 3; // the goal kick is the restart being taken
    ballstate.restartspot = {pitch.halfareawidth - 16, 0, -pitch.arealine};
    placekeeper(0, -2000);
    PLAYER_setstate(k, PS::goalkick, 0, 0);
    k->handler(k);
    // He walks to 160 behind the spot, toward his own goal line.
    EXPECT_EQ(k->mover.target.x, ballstate.restartspot.x);
    EXPECT_EQ(k->mover.target.z, -pitch.arealine - 160);
    EXPECT_TRUE(k->flags & PF::restartsetup);
    EXPECT_EQ(matchstate.owner, k);
    k->handler(k);
    EXPECT_EQ(k->statearg, 1); // not there yet
    placekeeper(ballstate.restartspot.x, -pitch.arealine - 160);
    PLAYER_setstate(k, PS::goalkick, 1, 0);
    k->flags |= PF::restartsetup;
    matchstate.flags |= MS::walkin;
    k->handler(k);
    // At his place he leaves restart set-up mode, so the referee can end the
    // walk-in; the ball waits for that.
    EXPECT_FALSE(k->flags & PF::restartsetup);
    EXPECT_EQ(k->statearg, 2);
    matchstate.flags &= ~MS::walkin;
    k->handler(k);
    EXPECT_EQ(k->statearg, 3);
    EXPECT_EQ(matchstate.sptaker, k);
    EXPECT_EQ(ballstate.pos.z, -pitch.arealine);
    k->handler(k);
    k->stateticks = 181;
    k->handler(k);
    EXPECT_EQ(k->state, 6);
    EXPECT_EQ(kickrequest.kicker, k);
    EXPECT_GT(kickrequest.vector[2], 0);
    // Outside play and the goal kick's phase, he gives it up.
    matchstate.phase = 1;
    PLAYER_setstate(k, PS::goalkick, 0, 0);
    k->handler(k);
    EXPECT_TRUE(k->state == PS::hold || k->state == PS::keeperposition) << k->state; // through state 0 to his place
}

TEST_F(Keeper, HelpersAndTheRandomTarget)
{
    // His distribution goes toward the other end, at least a third of the
    // pitch away, never wider than the spread.
    for (int i = 0; i < 20; ++i) {
        SIMVECTOR v;
        KEEPER_randomtarget(k, &v);
        EXPECT_GE(v.dz, pitch.thirdlength);
        EXPECT_LT(std::abs(v.dx), pitch.thirdwidth / 8);
        EXPECT_EQ(v.length, SIMMATH_octdistance(v.dx, v.dz));
    }
    k->mover.target = {5000, 0, 0};
    KEEPER_clamptobox(k);
    EXPECT_EQ(k->mover.target.x, pitch.halfboxwidth - 144);
    EXPECT_EQ(k->mover.target.z, -(pitch.boxline + 48));
    k->mover.target = {0, 0, -9000};
    KEEPER_clamptobox(k);
    EXPECT_EQ(k->mover.target.z, -(pitch.halflength - 48));
    ANIM_play(&k->anim, 150, 0);
    EXPECT_EQ(KEEPER_getupanim(k), 1);
    ANIM_play(&k->anim, 112, 0);
    EXPECT_EQ(KEEPER_getupanim(k), 0);
    EXPECT_EQ(ANIM_current(&k->anim), 117);
    for (int i = 0; i < 30; ++i) {
        const int32_t t = KEEPER_randomsavetype();
        EXPECT_TRUE(t == 1 || t == 6 || t == 11 || t == 5 || t == 10 || t == 15) << t;
    }
}

// A whole save in play: a shot at his chest from the edge of the box is
// caught and he ends up with the ball in his hands.
TEST_F(Keeper, AShotAtHimIsCaught)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHPLAYER* shooter = matchteams[1].players[9];
    const SIMPOINT from{0, 0, -(pitch.boxline + 40)};
    PLAYER_place(shooter, &from, 0);
    ballat(from.x, 0, from.z - 20);
    const SIMPOINT at{0, 0, -(pitch.halflength - 256)};
    PLAYER_place(k, &at, 0);
    PLAYER_setstate(k, PS::keeperposition, 0, 0);
    KICKVECTOR v{600, 0, -600, 0};
    BALL_kick(shooter, &v, 70, 0, 3);
    bool caught = false;
    for (int i = 0; i < 200 && !caught; ++i) {
        TESTHOST::tick();
        caught = matchstate.owner == k;
    }
    EXPECT_TRUE(caught);
    for (int i = 0; i < 100 && k->state != PS::keeperhands; ++i)
        TESTHOST::tick();
    EXPECT_EQ(k->state, 29);
}

// Indoors the keeper stands just before his line: a shot he catches there
// stays in his hands and is no goal (it does not roll on over the line).
TEST_F(Keeper, AShotCaughtOnHisLineIsNoGoal)
{
    for (int32_t length : {400, 600})
        for (int32_t x : {-40, 0, 40}) {
            TESTHOST::setup(VENUE_INDOOR);
            TESTHOST::loadformations(FORMWRITER_archive());
            start(VENUE_INDOOR);
            MATCH_setphase(PHASE_INPLAY, 0);
            MATCHPLAYER* shooter = matchteams[1].players[5];
            const SIMPOINT from{x, 0, -(pitch.boxline + 40)};
            PLAYER_place(shooter, &from, 0);
            ballat(from.x, 0, from.z - 20);
            const SIMPOINT at{0, 0, -(pitch.halflength + pitch.netdepth - keeper.reach)};
            PLAYER_place(k, &at, 0);
            PLAYER_setstate(k, PS::keeperposition, 0, 0);
            KICKVECTOR v{length, -x * length / 900, -length, 0};
            BALL_kick(shooter, &v, 40, 0, 3);
            bool caught = false;
            for (int i = 0; i < 200 && !caught && !ballstate.outofplay; ++i) {
                TESTHOST::tick();
                caught = matchstate.owner == k;
            }
            ASSERT_TRUE(caught) << length << " " << x;
            for (int i = 0; i < 100 && k->state != PS::keeperhands; ++i)
                TESTHOST::tick();
            EXPECT_EQ(k->state, 29) << length << " " << x;
            EXPECT_EQ(matchstats.score[0] + matchstats.score[1], 0) << length << " " << x;
            EXPECT_EQ(ballstate.outofplay, 0) << length << " " << x;
        }
}

} // namespace
} // namespace kova
