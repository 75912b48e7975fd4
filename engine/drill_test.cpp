// Practice drills: judging and scoring, the history, the spots, the attempt's
// end, and challenges played to their targets.
#include <gtest/gtest.h>

#include <vector>

#include "lib/sys/testabort.h"
#include "engine/ball.h"
#include "engine/control.h"
#include "engine/drill.h"
#include "engine/form.h"
#include "engine/launch.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/tackle.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

class Drill : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        matchsetup.gametype = GAME_PRACTICE;
        TESTHOST::start(3);
        drillstate = {};
        restarttable.decide = REF_decidepractice;
    }
    void TearDown() override { restarttable.decide = nullptr; }

    static void start(int32_t type, int32_t variant, int32_t human, bool challenge)
    {
        drillstate.challenge = challenge ? 1 : 0;
        DRILL_start(type, variant, human, 1);
    }
    // A goal by a player of team t ends the attempt.
    static void goalby(int32_t t)
    {
        matchstate.owngoal = nullptr;
        matchstate.scorer = matchteams[t].players[0];
        REF_decidepractice(6, t);
    }
};

TEST_F(Drill, ScoreByTypeAndReason)
{
    // Columns: reasons 1-9, then any other (0 here). A team 1, D team 0, V void.
    const char* table[6] = {"DADVAVVVDV", "DADVAVVVDV", "DADAADAVVV", "DADVADVVDV", "DAVVADVVVV", "DDDDADDDDD"};
    for (int32_t type = 0; type < 6; ++type)
        for (int32_t column = 0; column < 10; ++column) {
            drillstate = {};
            drillstate.drilltype = type;
            drillstate.humanside = 1;
            drillstate.reason = column < 9 ? column + 1 : 0;
            drillstate.lastresult[0] = -1;
            matchstats.score[0] = matchstats.score[1] = 0;
            matchclock.periodseconds = 7;
            DRILL_scoreattempt();
            const char want = table[type][column];
            SCOPED_TRACE(testing::Message() << "type " << type << " reason " << drillstate.reason);
            EXPECT_EQ(matchstats.score[1], want == 'A' ? 1 : 0);
            EXPECT_EQ(matchstats.score[0], want == 'D' ? 1 : 0);
            EXPECT_EQ(drillstate.voids, want == 'V' ? 1 : 0);
            EXPECT_EQ(drillstate.lastresult[0], want == 'A' ? 1 : want == 'D' ? 0 : -1);
            EXPECT_EQ(drillstate.lastresult[1], drillstate.reason);
            EXPECT_EQ(drillstate.lastresult[2], type == 5 ? 0 : 7);
            // A penalty counts 1,024 a kick and one more for a point of the human side.
            EXPECT_EQ(drillstate.total, type == 5 ? 1024 + (want == 'A') : 7);
        }
}

TEST_F(Drill, HistoryRollsOverAtThe21stAttempt)
{
    start(DRILL_FREEKICK, 0, 2, false);
    for (int32_t n = 1; n <= 22; ++n) {
        matchclock.periodseconds = n;
        drillstate.reason = 5;
        DRILL_scoreattempt();
        EXPECT_EQ(DRILL_endattempt(), 1);
        if (n == 20) {
            for (int32_t e = 0; e < 20; ++e)
                EXPECT_EQ(drillstate.history[e][2], e + 1);
        }
    }
    EXPECT_EQ(drillstate.logged, 22);
    EXPECT_EQ(drillstate.history[0][2], 3);
    EXPECT_EQ(drillstate.history[19][2], 22);
    EXPECT_EQ(drillstate.history[19][0], 1);
}

TEST_F(Drill, ChallengeSpotsScaleWithThePitch)
{
    for (int32_t venue : {0, 1}) {
        TESTHOST::start(3, venue);
        start(DRILL_FREEKICK, 0, 1, true);
        const int32_t w = pitch.width, l = pitch.length;
        EXPECT_EQ(drillstate.freekickspots[0].x, 720 * w / 3744);
        EXPECT_EQ(drillstate.freekickspots[0].z, -1152 * l / 5664);
        EXPECT_EQ(drillstate.freekickspots[9].x, -432 * w / 3744);
        EXPECT_EQ(drillstate.freekickspots[9].z, -1680 * l / 5664);
        start(DRILL_THROWIN, 0, 1, true);
        EXPECT_EQ(drillstate.throwinspots[3].z, 2400 * l / 5664);
        EXPECT_EQ(drillstate.throwinspots[3].x, 0);
    }
    EXPECT_EQ(drillstate.throwinspots[0].z, 480); // the authored length scales to itself
}

TEST_F(Drill, ChallengeAttemptTwelveUsesSpotTwo)
{
    start(DRILL_FREEKICK, 0, 1, true);
    drillstate.attempts = 12;
    DRILL_setspot();
    SIMPOINT want = drillstate.freekickspots[2];
    want.z += pitch.halflength;
    EXPECT_EQ(foulrecord.spot.x, want.x);
    EXPECT_EQ(foulrecord.spot.z, want.z);
    EXPECT_EQ(drillstate.startspot.z, want.z);
    EXPECT_EQ(ballstate.outpos.z, want.z);

    // Throw-ins alternate sides with odd and even attempts.
    start(DRILL_THROWIN, 0, 1, true);
    drillstate.attempts = 13;
    DRILL_setspot();
    EXPECT_EQ(ballstate.outpos.x, -(pitch.halfwidth + 16));
    EXPECT_EQ(ballstate.outpos.z, drillstate.throwinspots[3].z);
}

// A ball out is judged by the team the restart goes to: to team 1, the
// defenders put it out (reason 9), else the attackers did (reason 0). A void
// attempt does not count, so the challenge takes it again from the same
// spot; a judged one moves on to the next spot.
TEST_F(Drill, BallOutIsJudgedByTheRestartTeamAndAVoidIsTakenAgain)
{
    struct CASE {
        int32_t type, event, team, reason;
        char point; // A team 1, D team 0, V void
    } cases[] = {
        {DRILL_THROWIN, 1, 0, 0, 'V'},  {DRILL_THROWIN, 1, 1, 9, 'D'},   {DRILL_CORNER, 3, 0, 0, 'V'},
        {DRILL_CORNER, 2, 1, 9, 'D'},   {DRILL_FREEKICK, 11, 0, 0, 'V'}, {DRILL_FREEKICK, 2, 1, 9, 'D'},
        {DRILL_GOALKICK, 1, 1, 9, 'V'}, {DRILL_KICKOFF, 1, 1, 9, 'V'},   {DRILL_KICKOFF, 3, 0, 0, 'V'},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " event " << c.event << " team " << c.team);
        drillstate = {};
        start(c.type, 0, 1, true);
        DRILL_startattempt();
        const SIMPOINT spot = drillstate.startspot;
        REF_decidepractice(c.event, c.team);
        EXPECT_EQ(drillstate.judging, 1);
        EXPECT_EQ(drillstate.reason, c.reason);
        EXPECT_EQ(matchstats.score[1], c.point == 'A' ? 1 : 0);
        EXPECT_EQ(matchstats.score[0], c.point == 'D' ? 1 : 0);
        EXPECT_EQ(drillstate.voids, c.point == 'V' ? 1 : 0);
        EXPECT_EQ(DRILL_endattempt(), 1);
        DRILL_startattempt();
        EXPECT_EQ(drillstate.attempts, c.point == 'V' ? 0 : 1);
        if (c.point == 'V') {
            EXPECT_EQ(drillstate.startspot.x, spot.x);
            EXPECT_EQ(drillstate.startspot.z, spot.z);
        } else if (c.type == DRILL_THROWIN) {
            EXPECT_EQ(drillstate.startspot.x, -spot.x) << "the next throw from the other touch line";
            EXPECT_EQ(drillstate.startspot.z, drillstate.throwinspots[1].z);
        } else if (c.type == DRILL_FREEKICK) {
            EXPECT_EQ(drillstate.startspot.x, drillstate.freekickspots[1].x);
        }
    }
}

TEST_F(Drill, ClampSpot)
{
    start(DRILL_FREEKICK, 0, 1, false);
    const PITCH& f = pitch;
    const int32_t hw = f.halfwidth, hl = f.halflength, bl = f.boxline, hb = f.halfboxwidth;
    struct Case {
        int32_t type, flags, x, z, wantx, wantz;
    } cases[] = {
        {DRILL_CORNER, 0, -500, 40, -hw, hl},
        {DRILL_CORNER, 1, -500, 40, hw, hl},
        {DRILL_CORNER, 2, 500, 40, -hw, hl},
        {DRILL_THROWIN, 0, 500, -100, hw, 0},
        {DRILL_THROWIN, 0, -5, hl + 99, -hw, hl},
        {DRILL_FREEKICK, 0, -10, bl + 100, -hb, bl + 100},
        {DRILL_FREEKICK, 0, 9000, hl, hw - 16, hl - 16},
        {DRILL_GOALKICK, 0, 10, bl + 10, 10, bl},
        {DRILL_KICKOFF, 0, hb + 50, bl + 10, hb + 50, bl + 10},
        {DRILL_PENALTY, 0, -9000, 100, -(hw - 16), 100},
        {DRILL_PENALTY, 0, 30, -50, 30, 0},
    };
    for (const Case& c : cases) {
        drillstate.drilltype = c.type;
        matchstate.aim = {c.x, 0, c.z};
        DRILL_clampspot(c.flags);
        EXPECT_EQ(matchstate.aim.x, c.wantx) << c.type << " " << c.x << "," << c.z;
        EXPECT_EQ(matchstate.aim.z, c.wantz) << c.type << " " << c.x << "," << c.z;
    }
    // Team 1 defending the +z goal: the spot lies in the mirrored half and is
    // clamped as its mirror image would be.
    matchteams[1].end = 1;
    drillstate.drilltype = DRILL_GOALKICK;
    matchstate.aim = {10, 0, -(bl + 10)};
    DRILL_clampspot(0);
    EXPECT_EQ(matchstate.aim.z, -bl);
    matchteams[1].end = 0;
}

// With team 1 at the other end every spot is the mirror image of the one at
// the usual end, attempt after attempt: a spot kept from the last attempt is
// not turned a second time.
TEST_F(Drill, SpotsAtTheOtherEndAreMirrorImages)
{
    struct Spots {
        SIMPOINT aim, out, start, foul;
    };
    const auto play = [](int32_t type, bool challenge, int32_t end) {
        matchteams[1].end = 0;
        start(type, 0, 1, challenge);
        matchteams[1].end = end;
        std::vector<Spots> got;
        for (int32_t a = 0; a < 3; ++a) {
            drillstate.attempts = a;
            drillstate.firstplacement = a == 0;
            DRILL_initspot();
            DRILL_clampspot(0);
            DRILL_setspot();
            got.push_back({matchstate.aim, ballstate.outpos, drillstate.startspot, foulrecord.spot});
        }
        return got;
    };
    for (int32_t type : {DRILL_CORNER, DRILL_FREEKICK, DRILL_GOALKICK, DRILL_THROWIN})
        for (bool challenge : {false, true}) {
            const std::vector<Spots> usual = play(type, challenge, 0), other = play(type, challenge, 1);
            for (size_t a = 0; a < usual.size(); ++a) {
                const auto same = [&](const char* what, SIMPOINT u, SIMPOINT o) {
                    EXPECT_EQ(o.x, u.x) << what << " type " << type << " challenge " << challenge << " attempt " << a;
                    EXPECT_EQ(o.z, -u.z) << what << " type " << type << " challenge " << challenge << " attempt " << a;
                };
                same("aim", usual[a].aim, other[a].aim);
                same("out", usual[a].out, other[a].out);
                same("start", usual[a].start, other[a].start);
                if (type == DRILL_FREEKICK)
                    same("foul", usual[a].foul, other[a].foul);
            }
        }
    matchteams[1].end = 0;
}

TEST_F(Drill, AttemptOverTestsFollowTeamOnesEnd)
{
    start(DRILL_CORNER, 0, 1, false);
    DRILL_startattempt();
    for (int32_t end : {0, 1}) {
        matchteams[1].end = end;
        const int32_t s = end == 0 ? 1 : -1;
        matchclock.periodseconds = 1;
        ballstate.pos = {0, 0, -200 * s};
        ballstate.vz = 5 * s;
        EXPECT_EQ(DRILL_isattemptover(), 0) << end;
        ballstate.vz = -5 * s;
        EXPECT_EQ(DRILL_isattemptover(), 1) << end;
        EXPECT_EQ(drillstate.reason, 9);
        ballstate.pos.z = 200 * s;
        EXPECT_EQ(DRILL_isattemptover(), 0) << end;
    }
    matchteams[1].end = 0;
}

TEST_F(Drill, PenaltyTimesOutAfterFiveSeconds)
{
    start(DRILL_PENALTY, 0, 1, true);
    DRILL_startattempt();
    EXPECT_EQ(drillstate.timelimit, 5);
    EXPECT_EQ(matchstate.restart, 4);
    ballstate.vz = 0;
    matchclock.periodseconds = 5;
    EXPECT_EQ(DRILL_isattemptover(), 0);
    matchclock.periodseconds = 6;
    ASSERT_EQ(DRILL_isattemptover(), 1);
    REF_decidepractice(9, 1);
    EXPECT_EQ(drillstate.judging, 1);
    EXPECT_EQ(matchstats.score[0], 1);
    EXPECT_EQ(drillstate.lastresult[0], 0);
    EXPECT_EQ(drillstate.lastresult[1], 7);
    EXPECT_EQ(drillstate.total, 1024);
    // While judged, further events are ignored.
    goalby(1);
    EXPECT_EQ(matchstats.score[1], 0);
}

// The practice clock step stands still while an attempt is judged: the
// judged reason (which the panel shows) is not overwritten by the time-up
// test, and the clock does not run on.
TEST_F(Drill, JudgedAttemptKeepsItsReason)
{
    start(DRILL_CORNER, 0, 1, false);
    DRILL_startattempt();
    goalby(1);
    ASSERT_EQ(drillstate.judging, 1);
    ASSERT_EQ(drillstate.reason, 5);
    matchstate.flags &= ~MS::walkin;
    matchclock.clockflags &= ~(CLOCK_HELD | CLOCK_DEAD | CLOCK_ENDED);
    matchclock.periodseconds = drillstate.timelimit + 1;
    matchclock.secondticks = 59;
    matchclock.steps = 2;
    REF_updatepractice();
    EXPECT_EQ(drillstate.reason, 5);
    EXPECT_EQ(matchclock.periodseconds, drillstate.timelimit + 1);
    EXPECT_EQ(matchstats.score[1], 1);
    // Once the next attempt is under way the step runs again.
    drillstate.judging = 0;
    REF_updatepractice();
    EXPECT_EQ(drillstate.reason, 8);
}

// The penalty drill is taken at the goal team 1 attacks, with either end
// (the restart team is team 1, whose end the period start chose): computer
// takers score some of their kicks.
TEST_F(Drill, PenaltiesAreTakenAtTheGoalTeamOneAttacks)
{
    for (int32_t end : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "team 1 end " << end);
        TESTHOST::start(3);
        drillstate = {};
        drillstate.challenge = 1;
        DRILL_start(DRILL_PENALTY, 0, 1, 1);
        matchteams[1].end = end, matchteams[0].end = end ^ 1;
        DRILL_startattempt();
        int32_t n = 0;
        for (; n < 400 && referee.state != 0; ++n)
            TESTHOST::tick();
        const int32_t z = pitch.halflength - pitch.spotdistance;
        EXPECT_EQ(ballstate.restartspot.z, end == 0 ? z : -z);
        for (n = 0; n < 20000 && !drillstate.finished; ++n)
            TESTHOST::tick();
        EXPECT_EQ(drillstate.finished, 1);
        EXPECT_GT(matchstats.score[1], 0) << "no kick went in";
    }
}

TEST_F(Drill, GoalKickHeldTooLong)
{
    start(DRILL_GOALKICK, 1, 1, false);
    DRILL_startattempt();
    EXPECT_EQ(ballstate.outpos.x, 480);
    EXPECT_EQ(ballstate.outpos.z, -pitch.halflength - 32);
    matchclock.runticks = 241;
    matchstate.owner = matchteams[0].players[1];
    ASSERT_EQ(DRILL_isattemptover(), 1);
    EXPECT_EQ(drillstate.reason, 3);
    matchstate.owner = nullptr;
    DRILL_isattemptover();
    EXPECT_EQ(drillstate.reason, 4);
    DRILL_endattempt();
    EXPECT_EQ(matchclock.runticks, 0);
}

TEST_F(Drill, BothSidesHumanNeverFinishes)
{
    start(DRILL_CORNER, 0, 2, true);
    for (int32_t n = 0; n < 40; ++n) {
        DRILL_startattempt();
        goalby(n & 1);
        goalby(1);
        ASSERT_EQ(DRILL_endattempt(), 1) << n;
    }
    EXPECT_EQ(drillstate.finished, 0);
}

// The session's practice run: set up, first attempt under way, and steps
// that leave the drill's record and the engine alike run after run.
TEST_F(Drill, PracticeRunStartsTheFirstAttempt)
{
    auto run = [&]() {
        TESTHOST::start(6);
        drillstate = {};
        EXPECT_FALSE(TESTHOST::practice(DRILL_THROWIN, 2, 1, 300));
        EXPECT_EQ(drillstate.humanside, 0) << "no controller on team 1";
        EXPECT_EQ(drillstate.judging, 0);
        EXPECT_EQ(drillstate.timelimit, 30);
        EXPECT_EQ(matchstate.restart, 1);
        EXPECT_EQ(ballstate.outpos.x, pitch.halfwidth + 16);
        EXPECT_EQ(ballstate.outpos.z, drillstate.throwinspots[0].z);
        return TESTHOST::hash();
    };
    uint64_t a = run();
    EXPECT_EQ(run(), a);
}

// Every drill in challenge mode, played by computer sides with the attacking
// side scoring every attempt: the challenge ends at its target.
TEST_F(Drill, ChallengesReachTheirTarget)
{
    for (int32_t type = 0; type < 6; ++type)
        for (int32_t variant = 0; variant < 3; ++variant)
            for (int32_t human : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " variant " << variant << " human " << human);
                start(type, variant, human, true);
                EXPECT_EQ(drillstate.humanside, human);
                int32_t counts = 0;
                for (const int32_t c : formtactics[1].counts)
                    counts += c;
                EXPECT_EQ(matchteams[1].count, counts);
                int32_t n = 0;
                for (; n < 40; ++n) {
                    DRILL_startattempt();
                    EXPECT_EQ(drillstate.judging, 0);
                    TESTHOST::tick(8);
                    goalby(1);
                    if (!DRILL_endattempt())
                        break;
                }
                EXPECT_EQ(drillstate.finished, 1);
                EXPECT_EQ(n + 1, human == 0 && type == DRILL_PENALTY ? 20 : 10);
                EXPECT_EQ(drillstate.attempts, n + 1);
            }
}

// 25 plain attempts of each drill, judged by the clock, the ball and scripted
// ends; two runs are alike tick by tick.
TEST_F(Drill, PlainAttemptsAreReproducible)
{
    auto run = [&]() {
        TESTHOST::start(4);
        drillstate = {}; // the void count runs on from drill to drill
        std::vector<uint64_t> hashes;
        for (int32_t type = 0; type < 6; ++type)
            for (int32_t variant = 0; variant < 3; ++variant) {
                start(type, variant, 0, false);
                const int32_t voids = drillstate.voids; // kept from drill to drill
                for (int32_t n = 0; n < 25; ++n) {
                    DRILL_startattempt();
                    TESTHOST::tick(4);
                    matchclock.periodseconds = (n % 3) * 40;
                    if (DRILL_isattemptover())
                        REF_decidepractice(9, 1);
                    else
                        goalby(n & 1);
                    EXPECT_EQ(drillstate.judging, 1);
                    DRILL_endattempt();
                    TESTHOST::HASHER h;
                    h.add(int64_t(TESTHOST::hash()));
                    h.words(&drillstate.freekickspots[0].x, sizeof drillstate / sizeof(int32_t));
                    hashes.push_back(h.h);
                }
                EXPECT_EQ(drillstate.attempts + drillstate.voids - voids, 25);
            }
        return hashes;
    };
    std::vector<uint64_t> a = run();
    EXPECT_EQ(run(), a);
}

// Only the kick-off drill of a practice match counts as drill kind 4 (the
// charge shot is barred there).
TEST_F(Drill, PracticeKindFourIsTheKickOffDrill)
{
    for (int32_t type = 0; type < 6; ++type) {
        drillstate.drilltype = type;
        EXPECT_EQ(REF_practicekind4(), type == DRILL_KICKOFF ? 1 : 0) << type;
    }
    matchsetup.gametype = GAME_FRIENDLY;
    EXPECT_EQ(REF_practicekind4(), 0);
}

// A human on the ball in the kick-off drill cannot charge a shot; in the
// penalty drill, and outside practice, the same press starts the charge.
TEST_F(Drill, NoChargeShotInTheKickOffDrill)
{
    struct CASE {
        int32_t gametype, type, state;
    } cases[] = {
        {GAME_PRACTICE, DRILL_KICKOFF, 4}, {GAME_PRACTICE, DRILL_PENALTY, 52}, {GAME_FRIENDLY, DRILL_KICKOFF, 52}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "game type " << c.gametype << " drill " << c.type);
        matchsetup.gametype = c.gametype;
        drillstate.drilltype = c.type;
        matchstate.phase = PHASE_INPLAY;
        MATCHPLAYER* p = matchteams[1].players[1];
        PADSLOT& pad = padslots[0];
        pad = {};
        pad.player = p;
        p->pad = &pad;
        PLAYER_setstate(p, PS::dribble, 0, 0);
        p->flags |= PF::readsinput;
        PLAYER_takepossession(p);
        EXPECT_EQ(PLAYER_runbuttontable(p, CONTROL_pressed[CONTROL_ONBALL], 0x40), c.state == PS::chargeshot ? 1 : 0);
        EXPECT_EQ(p->state, c.state);
        p->pad = nullptr;
        pad = {};
    }
    matchsetup.gametype = GAME_PRACTICE;
}

// The practice set piece with a computer taker: the drill keeps the receiver,
// who holds his place, and the drill's own spot stands.
TEST_F(Drill, SetPieceWithAComputerTaker)
{
    start(DRILL_FREEKICK, 0, 0, false);
    DRILL_startattempt();
    ASSERT_EQ(referee.state, 9);
    const SIMPOINT out = ballstate.outpos;
    MATCHPLAYER* r = matchstate.spreceiver;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(dribble.drill, int32_t(r - matchplayers) + 1);
    int32_t n = 0;
    for (; n < 100 && referee.state == 9; ++n) {
        TESTHOST::tick();
        if (referee.state == 9 && referee.step == 2) {
            EXPECT_EQ(r->mover.target.x, r->mover.pos.x);
            EXPECT_EQ(r->mover.target.z, r->mover.pos.z);
        }
    }
    EXPECT_EQ(referee.state, 4);
    EXPECT_GE(n, 15) << "the receiver holds his place for 30 ticks";
    EXPECT_EQ(ballstate.outpos.x, out.x);
    EXPECT_EQ(ballstate.outpos.z, out.z);
}

// With a human taker there is no receiver: after 120 ticks the referee takes
// a practice target in the attacked half, and the spot the user moved is
// kept in the drill's area and becomes the attempt's spot.
TEST_F(Drill, SetPieceWithAHumanTaker)
{
    start(DRILL_FREEKICK, 0, 0, false);
    ASSERT_EQ(matchteams[1].end, 0);
    MATCHPLAYER* taker = matchteams[1].players[0];
    PADSLOT& s = padslots[0];
    s.player = taker;
    s.extrabuttons = 1;
    taker->pad = &s;
    DRILL_startattempt();
    ASSERT_EQ(referee.state, 9);
    EXPECT_EQ(matchstate.spreceiver, nullptr);
    EXPECT_EQ(matchstate.aimpad, &s);
    EXPECT_EQ(dribble.drill, 0);
    // The user has moved the spot wide of the box, deep in the attacked end.
    matchstate.aim = {pitch.halfwidth + 500, 0, pitch.boxline + 100};
    int32_t n = 0;
    for (; n < 100 && referee.state == 9; ++n)
        TESTHOST::tick();
    EXPECT_EQ(referee.state, 4);
    EXPECT_GE(n, 59) << "120 ticks for the user";
    const SIMPOINT& t = referee.mover.target;
    EXPECT_GT(t.x, -pitch.halfwidth);
    EXPECT_LE(t.x, pitch.halfwidth);
    EXPECT_GE(t.z, 0);
    EXPECT_LT(t.z, pitch.halflength);
    EXPECT_EQ(drillstate.startspot.x, pitch.halfwidth - 16);
    EXPECT_EQ(drillstate.startspot.z, pitch.boxline + 100);
    EXPECT_EQ(foulrecord.spot.x, pitch.halfwidth - 16);
    EXPECT_EQ(ballstate.outpos.z, pitch.boxline + 101);
    taker->pad = nullptr;
    s = {};
}

// A throw reaches at most 1,200 and a computer thrower throws only to a
// team-mate within it: at every challenge spot, on both touch lines, the
// two forwards of the smallest throw-in side stand within reach of the
// thrower's spot when the restart organises them.
TEST_F(Drill, ThrowInForwardsStandWithinAThrow)
{
    for (int32_t venue : {0, 1}) {
        TESTHOST::start(3, venue);
        drillstate = {};
        start(DRILL_THROWIN, 0, 1, true);
        TESTHOST::tick(); // the team shape gives each player his home slot
        for (int32_t attempt = 0; attempt < 20; ++attempt) {
            SCOPED_TRACE(testing::Message() << "venue " << venue << " attempt " << attempt);
            drillstate.attempts = attempt;
            DRILL_setspot();
            BALL_restartspot(1);
            matchstate.phase = 1;
            matchstate.restartteam = 1;
            const SIMPOINT& spot = ballstate.restartspot;
            ASSERT_EQ(matchteams[1].count, 2);
            for (int32_t i = 0; i < 2; ++i) {
                MATCHPLAYER* p = matchteams[1].players[i];
                SIMPOINT at = p->mover.pos;
                FORM_handler(1)(p, &at);
                const int32_t dx = at.x - spot.x, dz = at.z - spot.z;
                EXPECT_LE(int64_t(dx) * dx + int64_t(dz) * dz, 1200LL * 1200)
                    << "spot " << spot.x << "," << spot.z << " slot " << p->slot << " at " << at.x << "," << at.z;
            }
        }
    }
}

// Drills in challenge mode, computer sides on both teams, run through the real
// engine as the match session runs practice: each reaches its end. The goal
// kicks need the keeper to walk to the ball again on every attempt.
TEST_F(Drill, ChallengesFinishThroughTheEngine)
{
    struct CASE {
        int32_t type, variant;
    };
    const CASE cases[] = {
        {DRILL_CORNER, 0},   {DRILL_CORNER, 2},  {DRILL_FREEKICK, 1}, {DRILL_GOALKICK, 0}, {DRILL_GOALKICK, 1},
        {DRILL_GOALKICK, 2}, {DRILL_THROWIN, 1}, {DRILL_THROWIN, 2},  {DRILL_PENALTY, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant);
        TESTHOST::start(3);
        drillstate = {};
        EXPECT_TRUE(TESTHOST::practice(c.type, c.variant, 1, 60000));
        EXPECT_GE(drillstate.attempts, 10);
    }
}

// The drills the run above leaves out, each to its end within a bound: the
// penalty variants (team 1 must score 10 kicks) and the slower ones (the
// two-a-side throw-in's throws are often lost to the defenders). The
// kick-off drill scores only goals (a ball out is void): five a side it ends
// after some hundred thousand ticks (below); eleven a side (variant 2) only
// after millions, so drillsweep plays that one.
TEST_F(Drill, MoreChallengesFinishThroughTheEngine)
{
    struct CASE {
        int32_t type, variant, bound;
    };
    const CASE cases[] = {
        {DRILL_CORNER, 1, 60000},    {DRILL_FREEKICK, 2, 60000}, {DRILL_PENALTY, 1, 60000},  {DRILL_PENALTY, 2, 60000},
        {DRILL_FREEKICK, 0, 200000}, {DRILL_KICKOFF, 1, 600000}, {DRILL_THROWIN, 0, 200000},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant);
        TESTHOST::start(3);
        drillstate = {};
        EXPECT_TRUE(TESTHOST::practice(c.type, c.variant, 1, c.bound));
        EXPECT_GE(drillstate.attempts, 10);
    }
}

TEST_F(Drill, TheFiveASideKickOffChallengeFinishesThroughTheEngine)
{
    TESTHOST::start(3);
    drillstate = {};
    EXPECT_TRUE(TESTHOST::practice(DRILL_KICKOFF, 0, 1, 200000));
    EXPECT_GE(drillstate.attempts, 10);
}

} // namespace

} // namespace kova
