// Team shape and restart organisation: the 22 players line up for the
// kick-off, keep their shape and follow the ball, mark and cover their
// lines, build walls; all of it deterministic.
#include "engine/player.h"
#include "engine/shape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lib/sys/testabort.h"
#include "engine/decide.h"
#include "engine/form.h"
#include "engine/search.h"
#include "engine/stats.h"
#include "engine/team.h"
#include "engine/testhost.h"
#include "platform/video.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Shape : public ::testing::Test {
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

    // Play with the ball placed by hand. The shape alone is under test: the
    // outfield players idle (state 14, which never re-chooses) instead of
    // running their off-the-ball routines, and each step the teams are sent
    // to their play spots.
    static void play(int ticks)
    {
        for (MATCHPLAYER& p : matchplayers)
            if (p.team && p.slot != 0 && p.state != PS::idle)
                PLAYER_setstate(&p, PS::idle, 0, 0);
        for (int i = 0; i < ticks; ++i) {
            TEAM_placeatspots(0, PHASE_INPLAY);
            TEAM_placeatspots(1, PHASE_INPLAY);
            TESTHOST::tick();
        }
    }

    static int32_t meanz(int32_t t)
    {
        int32_t s = 0;
        for (int i = 0; i < matchteams[t].count; ++i)
            s += matchteams[t].players[i]->mover.pos.z;
        return s / matchteams[t].count;
    }
    static int32_t meanx(int32_t t)
    {
        int32_t s = 0;
        for (int i = 0; i < matchteams[t].count; ++i)
            s += matchteams[t].players[i]->mover.pos.x;
        return s / matchteams[t].count;
    }
    // Players farther than d from their targets.
    static int32_t awayfromtarget(int32_t d)
    {
        int32_t n = 0;
        for (const MATCHTEAM& t : matchteams)
            for (int i = 0; i < t.count; ++i) {
                const MOVER& m = t.players[i]->mover;
                n += SIMMATH_octdistance(m.pos.x - m.target.x, m.pos.z - m.target.z) > d;
            }
        return n;
    }
};

// A top-down picture of the pitch: team 0 red, team 1 blue, goalkeepers
// lighter, the ball white. Written when KOVA_SHAPEPLOT names a file stem.
void plot(const char* name)
{
    const char* stem = std::getenv("KOVA_SHAPEPLOT");
    if (!stem)
        return;
    constexpr int S = 16, M = 8;
    const int w = pitch.width / S + 2 * M, h = pitch.length / S + 2 * M;
    std::vector<uint32_t> px(size_t(w * h), 0x207020);
    auto dot = [&](int32_t x, int32_t z, uint32_t c, int r) {
        int cx = x / S + w / 2, cy = h / 2 - z / S;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (cx + dx >= 0 && cx + dx < w && cy + dy >= 0 && cy + dy < h)
                    px[size_t((cy + dy) * w + cx + dx)] = c;
    };
    for (int32_t x = -pitch.halfwidth; x <= pitch.halfwidth; x += S)
        for (int32_t z : {-pitch.halflength, 0, pitch.halflength, -pitch.boxline, pitch.boxline})
            dot(x, z, 0xC0C0C0, 0);
    for (int32_t z = -pitch.halflength; z <= pitch.halflength; z += S)
        for (int32_t x : {-pitch.halfwidth, pitch.halfwidth})
            dot(x, z, 0xC0C0C0, 0);
    for (const MATCHTEAM& t : matchteams)
        for (int i = 0; i < t.count; ++i) {
            const MATCHPLAYER* p = t.players[i];
            uint32_t c = t.index == 0 ? (p->slot == 0 ? 0xFF9090 : 0xE02020) : (p->slot == 0 ? 0x9090FF : 0x2040E0);
            dot(p->mover.pos.x, p->mover.pos.z, c, 3);
        }
    dot(ballstate.pos.x, ballstate.pos.z, 0xFFFFFF, 2);
    std::string path = std::string(stem) + "-" + name + ".png";
    EXPECT_EQ(video_writepng(path.c_str(), px.data(), w, h), 1);
}

TEST_F(Shape, KickOffThenFollowTheBall)
{
    ASSERT_EQ(matchteams[0].count, 11);
    ASSERT_EQ(matchteams[1].count, 11);
    ballat(0, 0);
    // The takers wait for the referee's signal.
    matchstate.flags |= MS::walkin;
    MATCH_setphase(0, 0);
    // Only the restart team's two nearest outfield players take the ball.
    int kickers = 0;
    for (const MATCHPLAYER& p : matchplayers) {
        if (p.state == PS::kickoff || p.state == PS::kickoffpartner) {
            EXPECT_EQ(p.team, &matchteams[0]);
            ++kickers;
        } else {
            EXPECT_EQ(p.state, p.slot == 0 ? 24 : 3);
        }
    }
    EXPECT_EQ(kickers, 2);
    // Scatter them; they walk back to their kick-off spots.
    for (MATCHPLAYER& p : matchplayers) {
        SIMPOINT target = p.mover.target;
        SIMPOINT at{p.mover.pos.x / 2, 0, p.mover.pos.z / 3};
        PLAYER_place(&p, &at, 0);
        MOVE_settarget(&p.mover, &target);
    }
    TESTHOST::tick(300);
    EXPECT_EQ(awayfromtarget(64), 0);
    for (const MATCHTEAM& t : matchteams)
        for (int i = 0; i < t.count; ++i) {
            // Everyone in his own half and outside the centre circle.
            const SIMPOINT& at = t.players[i]->mover.pos;
            EXPECT_LE(t.end == 0 ? at.z : -at.z, 16) << t.index << "/" << i;
        }
    plot("kickoff");

    matchstate.flags &= ~MS::walkin;
    MATCH_setphase(PHASE_INPLAY, 0);
    // The kick-off taker held the ball and his partner would play it on;
    // here the ball moves by hand with nobody on it.
    for (MATCHPLAYER& p : matchplayers)
        if (p.state == PS::kickoff || p.state == PS::kickoffpartner)
            PLAYER_resetstate(&p);
    matchstate.owner = nullptr;
    struct Spot {
        int32_t x, z;
    } path[] = {{0, 1800}, {-1400, 1800}, {1400, -1800}, {0, -2400}};
    int32_t z0[4], x0[4], z1[4];
    int k = 0;
    for (const Spot& s : path) {
        ballat(s.x, s.z);
        play(300);
        z0[k] = meanz(0);
        z1[k] = meanz(1);
        x0[k] = meanx(0);
        // The spots move with the players around them (the line of the
        // defence, the offside line): nearly everyone has arrived.
        EXPECT_LE(awayfromtarget(256), 5) << k;
        ++k;
        plot(k == 1 ? "ball-up" : k == 2 ? "ball-upleft" : k == 3 ? "ball-downright" : "ball-down");
    }
    // Both blocks move up and down the pitch with the ball, and across.
    EXPECT_GT(z0[0], z0[3] + 400);
    EXPECT_GT(z1[0], z1[3] + 400);
    EXPECT_GT(x0[2], x0[1] + 200);
    // The goalkeepers stay at home.
    for (const MATCHTEAM& t : matchteams) {
        const MATCHPLAYER* k = TEAM_getkeeper(&t);
        EXPECT_GT(t.end == 0 ? -k->mover.pos.z : k->mover.pos.z, pitch.halflength / 2);
    }
}

TEST_F(Shape, KeyPlayersAndDistanceTables)
{
    ballat(0, 0);
    MATCH_setphase(PHASE_INPLAY, 0);
    play(60);
    for (const MATCHTEAM& t : matchteams) {
        ASSERT_NE(t.lastdefender, nullptr);
        ASSERT_NE(t.foremost, nullptr);
        EXPECT_NE(t.lastdefender->slot, 0);
        // Nobody (but the keeper) is nearer the own goal line.
        const int32_t line = pitch.goalline[t.end];
        for (int i = 1; i < t.count; ++i)
            // (chosen before this step's moves)
            EXPECT_GE(std::abs(t.players[i]->mover.pos.z - line) + 16, std::abs(t.lastdefender->mover.pos.z - line));
        EXPECT_NE(t.receiver, nullptr);
        EXPECT_NE(t.chaser, nullptr);
        EXPECT_EQ(t.active, t.receiver) << "nobody owns the ball";
        // The tables are whole after a few steps and agree between the teams.
        for (int i = 0; i < t.count; ++i)
            for (int j = 0; j < t.count; ++j) {
                const SIMPOINT& a = t.players[i]->mover.pos;
                const SIMPOINT& b = t.players[j]->mover.pos;
                EXPECT_NEAR(t.mates[i][j], SIMMATH_octdistance(a.x - b.x, a.z - b.z), 80);
            }
    }
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) {
            EXPECT_EQ(matchteams[0].crossdistance[i][j], matchteams[1].crossdistance[j][i]);
            int32_t a = TEAM_crossangle(&matchteams[0], i, j), b = TEAM_crossangle(&matchteams[1], j, i);
            EXPECT_EQ(((a - b) % 1024 + 1024) % 1024, 512) << a << " " << b;
        }
    // One step at one tick refreshes two cross rows.
    matchclock.steps = 1;
    int32_t before = matchteams[0].crosscursor;
    TEAM_updatecrossdistances();
    EXPECT_EQ(matchteams[0].crosscursor, (before % 11) + 2 > 11 ? 1 : before % 11 + 2);
}

TEST_F(Shape, CrossHeadingsAreThoseOfTheRowsRefreshWhenReadLater)
{
    // Two rows refreshed, then everyone moves before anything is read: a
    // heading read late (either team's side first) is the one the players
    // had at the refresh, and the other team's is its reverse.
    matchclock.steps = 1;
    matchteams[0].crosscursor = 3;
    TEAM_updatecrossdistances();
    struct CASE {
        int32_t i, j;
        bool otherfirst;
        int32_t want;
    };
    CASE cases[] = {{3, 0, false, 0}, {3, 7, true, 0}, {4, 10, false, 0}, {4, 4, true, 0}};
    for (CASE& c : cases) {
        const SIMPOINT& from = matchteams[0].players[c.i]->mover.pos;
        const SIMPOINT& to = matchteams[1].players[c.j]->mover.pos;
        c.want = intatan(to.x - from.x, to.z - from.z);
    }
    for (MATCHPLAYER& p : matchplayers)
        p.mover.pos.x += 37 * (p.index + 1), p.mover.pos.z -= 53;
    for (const CASE& c : cases) {
        int32_t a, b;
        if (c.otherfirst) {
            b = TEAM_crossangle(&matchteams[1], c.j, c.i);
            a = TEAM_crossangle(&matchteams[0], c.i, c.j);
        } else {
            a = TEAM_crossangle(&matchteams[0], c.i, c.j);
            b = TEAM_crossangle(&matchteams[1], c.j, c.i);
        }
        EXPECT_EQ(a, c.want) << c.i << " " << c.j;
        EXPECT_EQ(((a - b) % 1024 + 1024) % 1024, 512) << a << " " << b;
        // Read again: the same.
        EXPECT_EQ(TEAM_crossangle(&matchteams[0], c.i, c.j), a);
        EXPECT_EQ(TEAM_crossangle(&matchteams[1], c.j, c.i), b);
    }
}

TEST_F(Shape, Deterministic)
{
    auto run = [](int32_t seed) {
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(seed);
        ballat(0, 0);
        MATCH_setphase(0, 1);
        TESTHOST::tick(100);
        MATCH_setphase(PHASE_INPLAY, 1);
        ballat(900, 1500);
        play(150);
        ballat(-900, -1500);
        play(150);
        return TESTHOST::hash();
    };
    uint64_t a = run(7);
    EXPECT_EQ(a, run(7));
    EXPECT_NE(a, run(8));
}

TEST_F(Shape, Walls)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    // Team 1 defends the +z goal against a free kick of team 0.
    ASSERT_EQ(matchteams[1].end, 1);
    auto wall = [](int32_t x, int32_t z) {
        ballstate.restartspot = {x, 0, z};
        TEAM_buildwall(1);
        std::vector<MATCHPLAYER*> w;
        for (int i = 0; i < matchteams[1].count; ++i)
            if (matchteams[1].players[i]->flags & PF::inwall)
                w.push_back(matchteams[1].players[i]);
        return w;
    };
    EXPECT_TRUE(wall(0, pitch.halflength - 2000).empty());
    auto w = wall(0, pitch.halflength - 1900);
    ASSERT_EQ(w.size(), 3u) << "central, outside the box line - 192";
    int32_t sumx = 0;
    for (MATCHPLAYER* p : w) {
        EXPECT_EQ(p->state, 58);
        EXPECT_FALSE(p->flags & PF::offpitch);
        EXPECT_EQ(p->mover.target.z, pitch.halflength - 1900 + 480);
        EXPECT_NE(p->slot, 0);
        sumx += p->mover.target.x;
    }
    EXPECT_EQ(sumx, 0) << "centred on the line to the goal";
    EXPECT_EQ(wall(300, pitch.boxline - 100).size(), 4u);
    // The next free kick takes the old wall down first.
    EXPECT_EQ(wall(0, 0).size(), 0u);
}

TEST_F(Shape, NoWallIndoors)
{
    TESTHOST::setup(VENUE_INDOOR);
    TESTHOST::loadformations(FORMWRITER_archive());
    TESTHOST::start(5, VENUE_INDOOR);
    MATCH_setphase(PHASE_INPLAY, 0);
    ballstate.restartspot = {0, 0, pitch.halflength - 500};
    TEAM_buildwall(1);
    for (const MATCHPLAYER& p : matchplayers)
        EXPECT_FALSE(p.flags & PF::inwall);
}

TEST_F(Shape, FreeKickOrganisation)
{
    ballat(0, 1500);
    ballstate.restartspot = {0, 0, 1500};
    matchstate.restart = 5;
    MATCH_setphase(5, 0);
    int takers = 0;
    for (int i = 0; i < 11; ++i) {
        takers += matchteams[0].players[i]->state == PS::freekick;
        EXPECT_NE(matchteams[1].players[i]->state, 17);
    }
    EXPECT_EQ(takers, 1);
    EXPECT_EQ(TEAM_getkeeper(&matchteams[1])->state, 51);
    int inwall = 0;
    for (int i = 0; i < 11; ++i)
        inwall += (matchteams[1].players[i]->flags & PF::inwall) != 0;
    EXPECT_EQ(inwall, 3);
}

// Each restart as the teams line up for it: every player put on his spot.
// Team 0 attacks +z and takes the restart.
struct RESTARTSHAPE {
    const char* name;
    int32_t phase, x, z; // z and x as fractions of the half length and half width, in percent
};
constexpr RESTARTSHAPE RESTARTSHAPES[] = {
    {"corner", 2, 100, 100},         {"throwin-attack", 1, 100, 60}, {"throwin-middle", 1, -100, 0},
    {"throwin-defence", 1, 100, -60}, {"freekick-attack", 5, 10, 62}, {"freekick-middle", 5, -30, 5},
    {"freekick-defence", 5, 40, -55},
};

void lineup(const RESTARTSHAPE& r)
{
    int32_t x = pitch.halfwidth * r.x / 100, z = pitch.halflength * r.z / 100;
    // A throw-in is taken where the ball crossed the line, a corner just
    // inside the flag.
    if (r.phase == 1)
        x += x < 0 ? -32 : 32;
    if (r.phase == 2)
        x -= x < 0 ? -16 : 16, z -= z < 0 ? -16 : 16;
    SIMPOINT spot{x, 0, z};
    BALL_setpos(&spot, 0);
    ballstate.restartspot = spot;
    FORM_getzone(&spot, &ballstate.restartzone[0], &ballstate.restartzone[1]);
    matchstate.restart = r.phase;
    MATCH_setphase(r.phase, 0);
    for (MATCHPLAYER& p : matchplayers)
        if (p.team) {
            SIMPOINT at = p.mover.target;
            PLAYER_place(&p, &at, 0);
        }
}

TEST_F(Shape, RestartShapes)
{
    ASSERT_EQ(matchteams[0].end, 0);
    for (const RESTARTSHAPE& r : RESTARTSHAPES) {
        lineup(r);
        plot(r.name);
        SCOPED_TRACE(r.name);
        const MATCHTEAM& a = matchteams[0];
        const MATCHTEAM& d = matchteams[1];
        // Depth from the goal team 1 defends (+z).
        auto fromgoal = [](const MATCHPLAYER* p) { return pitch.halflength - p->mover.pos.z; };
        auto inbox = [](const MATCHPLAYER* p) {
            return std::abs(p->mover.pos.x) <= pitch.halfboxwidth && p->mover.pos.z >= pitch.boxline;
        };
        int boxa = 0, boxd = 0, online = 0;
        for (int i = 0; i < a.count; ++i)
            boxa += a.players[i]->slot != 0 && inbox(a.players[i]);
        for (int i = 0; i < d.count; ++i)
            if (d.players[i]->slot != 0) {
                boxd += inbox(d.players[i]);
                online += fromgoal(d.players[i]) < 160;
            }
        if (r.phase == 2) {
            // Attackers in the box, defenders marking there and on the posts.
            EXPECT_GE(boxa, 5);
            EXPECT_GE(boxd, 6);
            EXPECT_LE(online, 3);
            EXPECT_LT(fromgoal(TEAM_getkeeper(&d)), 240);
        } else if (r.z < 50) {
            // Away from the box the defence keeps its open-play depth.
            EXPECT_EQ(boxd, 0);
        }
        // Nobody of a team stands on a team-mate's spot (but in a wall, a
        // step apart, near the ball).
        for (const MATCHTEAM& t : matchteams)
            for (int i = 0; i < t.count; ++i)
                for (int j = i + 1; j < t.count; ++j) {
                    const MATCHPLAYER* p = t.players[i];
                    const MATCHPLAYER* q = t.players[j];
                    auto nearball = [](const MATCHPLAYER* m) {
                        return SIMMATH_octdistance(m->mover.pos.x - ballstate.pos.x, m->mover.pos.z - ballstate.pos.z) <
                            600;
                    };
                    if (r.phase != 5 || !nearball(p) || !nearball(q)) {
                        EXPECT_GT(SIMMATH_octdistance(p->mover.pos.x - q->mover.pos.x, p->mover.pos.z - q->mover.pos.z),
                                  32)
                            << t.index << ": " << i << ", " << j;
                    }
                }
    }
}

// At the end of a match (phases 16 and 17) the winners gather around the
// player who leads their ceremony, and before one leads around their first
// player record, scattered by at most 143 either way.
TEST_F(Shape, WinnersGatherAroundTheirLeader)
{
    MATCHTEAM& w = matchteams[0];
    MATCHPLAYER* k = w.players[0];
    MATCHPLAYER* l = w.players[1];
    k->mover.pos = {300, 0, -900};
    l->mover.pos = {-200, 0, 400};
    struct CASE {
        int32_t phase;
        MATCHPLAYER* leader;
        const MATCHPLAYER* centre;
    } cases[] = {{16, nullptr, k}, {16, l, l}, {17, l, l}, {17, nullptr, k}};
    for (const CASE& c : cases) {
        matchstate.phase = c.phase;
        matchstate.restartteam = 0;
        w.leader = c.leader;
        SIMPOINT g;
        ASSERT_EQ(TEAM_gatherpoint(0, &g), 1);
        EXPECT_EQ(g.x, c.centre->mover.pos.x);
        EXPECT_EQ(g.z, c.centre->mover.pos.z);
        for (int i = 1; i < w.count; ++i) {
            SIMPOINT at = w.players[i]->mover.pos;
            FORM_handler(c.phase)(w.players[i], &at);
            EXPECT_LE(std::abs(at.x - g.x), 143) << c.phase << "/" << i;
            EXPECT_LE(std::abs(at.z - g.z), 143) << c.phase << "/" << i;
        }
    }
}

TEST_F(Shape, LineCoverage)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& t = matchteams[0];
    ASSERT_EQ(FORM_tacticword(0, 1) + FORM_tacticword(0, 2), 4) << "a back four";
    std::vector<MATCHPLAYER*> defence;
    // The formation spots of a line depend on how many of it are in position.
    t.defenders = 4;
    t.midfielders = FORM_tacticword(0, 3);
    for (int i = 0; i < t.count; ++i) {
        MATCHPLAYER* p = t.players[i];
        SIMPOINT spot = p->mover.pos;
        FORM_handler(PHASE_INPLAY)(p, &spot);
        p->mover.pos = spot;
        p->state = PS::position;
        if (p->line == 1 || p->line == 2)
            defence.push_back(p);
    }
    t.active = TEAM_getkeeper(&t);
    t.tactflags &= ~TF_ATTACK;
    ASSERT_EQ(defence.size(), 4u);
    TEAM_checklines(0);
    EXPECT_EQ(t.defenders, 4);
    MATCHPLAYER* left = defence.back()->line == 2 ? defence.back() : defence.front();
    ASSERT_EQ(left->line, 2);
    left->mover.pos.x += 288;
    TEAM_checklines(0);
    EXPECT_EQ(t.defenders, 4) << "288 away is in position";
    left->mover.pos.x += 1;
    TEAM_checklines(0);
    EXPECT_EQ(t.defenders, 3);
    EXPECT_TRUE(left->flags & PF::outofposition);
    std::vector<int32_t> homes;
    for (int s = 1; s <= 6; ++s)
        for (MATCHPLAYER* p : defence)
            if (p->slot == s && p != left)
                homes.push_back(p->homeslot);
    EXPECT_EQ(homes, (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(Shape, MarkingInTheBox)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& d = matchteams[0];
    MATCHTEAM& a = matchteams[1];
    d.tactflags &= ~TF_ATTACK;
    // An attacker of team 1 steps into team 0's box.
    MATCHPLAYER* q = a.foremost ? a.foremost : a.players[10];
    SIMPOINT into{100, 0, -(pitch.boxline + 100)};
    PLAYER_place(q, &into, 0);
    q->state = PS::position;
    a.active = TEAM_getkeeper(&a);
    ballat(0, 0);
    for (int i = 0; i < a.count; ++i) {
        MATCHPLAYER* p = a.players[i];
        SIMVECTOR v;
        p->mover.toball.length = SIMMATH_distance(&p->mover.pos, &ballstate.pos, &v);
    }
    TEAM_assignmarking(0);
    ASSERT_NE(q->markedby, nullptr);
    EXPECT_EQ(q->markedby->team, &d);
    EXPECT_EQ(q->markedby->marking, q);
    EXPECT_EQ(q->markedby->marktimer, 240);
    for (const MATCHPLAYER& p : matchplayers)
        EXPECT_EQ(p.flags & PF::offpitch, 0) << "the routine's marks are cleared";
    // Out on the wing far upfield he is let go.
    SIMPOINT away{pitch.halfwidth - 100, 0, 0};
    q->mover.pos = away;
    MATCHPLAYER* r = q->markedby;
    TEAM_assignmarking(0);
    EXPECT_EQ(q->markedby, nullptr);
    EXPECT_EQ(r->marking, nullptr);
}

TEST_F(Shape, WithEveryDefenderMarkingTheOneNearestTheSpotIsHeldBack)
{
    // With the whole back line marking, the player nearest the own penalty
    // spot (more than 240 from it) is held back for 240 steps, unless he is
    // still bound to his man; he is looked for before the routine's marks
    // hide the bound ones from the search.
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& d = matchteams[0];
    MATCHTEAM& a = matchteams[1];
    d.tactflags &= ~TF_ATTACK;
    std::vector<MATCHPLAYER*> back;
    for (int i = 0; i < d.count; ++i)
        if (d.players[i]->line == 1 || d.players[i]->line == 2)
            back.push_back(d.players[i]);
    ASSERT_EQ(int32_t(back.size()), FORM_tacticword(0, 1) + FORM_tacticword(0, 2));
    const SIMPOINT spot = pitch.spot[d.end & 1];
    struct CASE {
        const char* what;
        bool allmark;
        int32_t nearesttimer;
        int32_t nearestafter, nextafter;
    } cases[] = {
        {"all marking, the nearest free", true, 0, 240, 0},
        {"one of the line not marking", false, 0, 0, 0},
        {"the nearest still bound to his man", true, 5, 5 - matchclock.steps, 0},
    };
    for (const CASE& c : cases) {
        for (int i = 0; i < d.count; ++i) {
            MATCHPLAYER* p = d.players[i];
            SIMPOINT at{spot.x + 40 * i - 200, 0, spot.z + 600};
            PLAYER_place(p, &at, 0);
            p->marking = nullptr;
            p->marktimer = 0;
            p->state = PS::position;
        }
        for (int j = 0; j < a.count; ++j)
            a.players[j]->markedby = nullptr;
        for (size_t k = 0; k < back.size(); ++k) {
            if (!c.allmark && k + 1 == back.size())
                continue;
            MATCHPLAYER* q = a.players[10 - int(k)];
            back[k]->marking = q;
            q->markedby = back[k];
        }
        SIMPOINT nearest{spot.x, 0, spot.z + 300}, next{spot.x, 0, spot.z + 350};
        PLAYER_place(back[0], &nearest, 0);
        PLAYER_place(back[1], &next, 0);
        back[0]->marktimer = c.nearesttimer;
        TEAM_assignmarking(0);
        EXPECT_EQ(back[0]->marktimer, c.nearestafter) << c.what;
        EXPECT_EQ(back[1]->marktimer, c.nextafter) << c.what;
    }
}

TEST_F(Shape, MarkersGoFirstToTheOpponentFarthestFromTheBall)
{
    // Two attackers in the box share the one defender close to both: the
    // one farther from the ball is given him, whichever side that is.
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& d = matchteams[0];
    MATCHTEAM& a = matchteams[1];
    d.tactflags &= ~TF_ATTACK;
    a.active = TEAM_getkeeper(&a);
    const int32_t z = -(pitch.boxline + 100);
    MATCHPLAYER* r = d.players[5];
    for (int i = 1; i < d.count; ++i) {
        SIMPOINT far{-400 + 80 * i, 0, 1200};
        PLAYER_place(d.players[i], &far, 0);
    }
    SIMPOINT between{0, 0, z - 50};
    PLAYER_place(r, &between, 0);
    MATCHPLAYER* left = a.players[9];
    MATCHPLAYER* right = a.players[10];
    SIMPOINT l{-60, 0, z}, rt{60, 0, z};
    PLAYER_place(left, &l, 0);
    PLAYER_place(right, &rt, 0);
    // An attacker already marked but far upfield is let go in the same pass.
    MATCHPLAYER* upfield = a.players[8];
    SIMPOINT up{pitch.halfwidth - 100, 0, 0};
    PLAYER_place(upfield, &up, 0);
    struct CASE {
        int32_t ballx;
        MATCHPLAYER* first;
    } cases[] = {{1000, left}, {-1000, right}};
    for (const CASE& c : cases) {
        for (const MATCHPLAYER* p : {left, right, upfield})
            const_cast<MATCHPLAYER*>(p)->state = PS::position;
        for (int i = 0; i < d.count; ++i) {
            d.players[i]->marking = nullptr;
            d.players[i]->marktimer = 0;
        }
        for (int i = 0; i < a.count; ++i)
            a.players[i]->markedby = nullptr;
        MATCHPLAYER* keeper = TEAM_getkeeper(&d);
        upfield->markedby = keeper;
        keeper->marking = upfield;
        ballat(c.ballx, z);
        for (int i = 0; i < a.count; ++i) {
            MATCHPLAYER* p = a.players[i];
            SIMVECTOR v;
            p->mover.toball.length = SIMMATH_distance(&p->mover.pos, &ballstate.pos, &v);
        }
        TEAM_assignmarking(0);
        EXPECT_EQ(c.first->markedby, r) << c.ballx;
        EXPECT_EQ(r->marking, c.first) << c.ballx;
        MATCHPLAYER* second = c.first == left ? right : left;
        ASSERT_NE(second->markedby, nullptr) << c.ballx;
        EXPECT_NE(second->markedby, r) << c.ballx;
        EXPECT_EQ(upfield->markedby, nullptr) << c.ballx;
        EXPECT_EQ(keeper->marking, nullptr) << c.ballx;
    }
}

TEST_F(Shape, SupportPoints)
{
    MATCH_setphase(PHASE_INPLAY, 0);
    MATCHTEAM& t = matchteams[0];
    MATCHPLAYER* f = nullptr;
    for (int i = 1; i < t.count && !f; ++i)
        if (t.players[i]->line == 3)
            f = t.players[i];
    ASSERT_NE(f, nullptr);
    matchstate.owner = f;
    f->mover.pos = {0, 0, -(pitch.length / 4) - 10};
    TEAM_attacksupport(0);
    EXPECT_EQ(t.supportpoints[3].y, -1) << "deep in his own half";
    EXPECT_EQ(t.supportpoints[0].y, 0);
    EXPECT_GT(t.supportpoints[0].z, f->mover.pos.z);
    f->mover.pos.z = -(pitch.length / 4);
    TEAM_attacksupport(0);
    EXPECT_EQ(t.supportpoints[3].y, 0);
    EXPECT_LT(t.supportpoints[3].z, f->mover.pos.z);
    EXPECT_GT(t.supportpoints[1].x, f->mover.pos.x);
    EXPECT_LT(t.supportpoints[2].x, f->mover.pos.x);
    int roles = 0;
    for (int i = 0; i < t.count; ++i)
        roles += t.players[i]->attackrole <= 3;
    EXPECT_GE(roles, 3);
}

TEST_F(Shape, ASupportPositionReadLaterIsTheOneOfItsUpdate)
{
    // The positions as read at once after the update; then the same update
    // again (the generator as it was), a change, and the positions read
    // after it must be the same. Scattered players give every kind of
    // position: between two opponents, beside one, none near.
    MATCHTEAM& t = matchteams[0];
    const auto scatter = [&t] {
        t.count = 11;
        t.end = 0;
        matchteams[1].end = 1;
        matchstate.owner = t.players[6];
        for (MATCHPLAYER& p : matchplayers) {
            const int32_t own = p.team == &t ? 41 : 0;
            p.mover.pos = {p.index * 331 % 2400 - 1200, 0, (p.index * 577 + own) % 3600 - 1800};
            p.mover.heading = p.index * 97;
        }
    };
    scatter();
    for (int k = 0; k < 6; ++k)
        TEAM_updatedistances(0), TEAM_updatedistances(1), TEAM_updatecrossdistances();
    const auto random = SIMRANDOM;
    TEAM_updatesupport(0);
    SIMPOINT want[11];
    for (int i = 0; i < t.count; ++i)
        want[i] = AI_supportpos(t.players[i]);
    static SIMPOINT lastwant;
    lastwant = want[10];
    struct CASE {
        const char* change;
        void (*apply)(MATCHTEAM& t);
        int32_t first; // the players before it are planned again by the change
    };
    const CASE cases[] = {
        {"everyone moved and turned",
         [](MATCHTEAM&) {
             for (MATCHPLAYER& p : matchplayers)
                 p.mover.pos.x += 200 + 30 * p.index, p.mover.pos.z -= 150, p.mover.heading += 300;
         },
         0},
        {"the other team's update",
         [](MATCHTEAM&) {
             matchstate.owner = nullptr;
             matchteams[1].passreceiver = matchteams[1].players[4];
             TEAM_updatesupport(1);
         },
         0},
        {"a new period with the ends changed",
         [](MATCHTEAM&) {
             const MATCHPERIOD second = {PERIOD_SECONDHALF, 45, 1, 0};
             MATCH_startperiod(1, &second);
         },
         0},
        {"the last player gone from the count, then the list refilled with the opponents around his position",
         [](MATCHTEAM& t) {
             const SIMPOINT at = lastwant;
             for (int j = 0; j < 11; ++j)
                 matchteams[1].players[j]->mover.pos = {at.x + 10 * j - 50, 0, at.z + 20};
             t.count -= 1;
             TEAM_updatesupport(0);
         },
         10},
    };
    for (const CASE& c : cases) {
        SIMRANDOM = random;
        scatter();
        TEAM_updatesupport(0);
        c.apply(t);
        for (int i = c.first; i < 11; ++i) {
            const SIMPOINT& got = AI_supportpos(t.players[i]);
            EXPECT_TRUE(got.x == want[i].x && got.z == want[i].z) << c.change << ", player " << i;
        }
    }
}

// The support update's list of the opponents is the one the search list
// makes of them: no one down, off the pitch, out of a slot or injured, in team
// order, the places past them 0.
TEST_F(Shape, TheSupportListIsTheOpponentsSearchList)
{
    MATCHTEAM& t = matchteams[0];
    MATCHTEAM& o = matchteams[1];
    matchstate.owner = t.players[6];
    for (MATCHPLAYER& p : matchplayers)
        p.mover.pos = {p.index * 331 % 2400 - 1200, 0, p.index * 577 % 3600 - 1800};
    o.players[2]->flags |= PF::down;
    o.players[5]->flags |= PF::offpitch;
    o.players[7]->slot = NOSLOT;
    ASSERT_NE(o.players[9]->attrs, nullptr);
    o.players[9]->attrs[PS_DISCIPLINE] |= 1;
    TEAM_updatedistances(0), TEAM_updatecrossdistances();
    TEAM_updatesupport(0);
    const SEARCHLIST& got = *AI_supportlist(0, &t);
    SEARCHLIST want;
    TEAM_searchlist(&o, &want);
    ASSERT_EQ(got.count, want.count);
    EXPECT_EQ(got.count, o.count - 4);
    for (int32_t i = 0; i < want.count; ++i)
        EXPECT_EQ(got.players[i], want.players[i]) << i;
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_TRUE(got.x[i] == want.x[i] && got.z[i] == want.z[i]) << i;
}

TEST_F(Shape, NearestBesideAsTwoBoxes)
{
    // Random opponents close together: both sides of the one pass are the
    // two box searches' answers, ties and edges included, and a side short
    // of players; players on, inside or past a touchline, the searcher too.
    MATCHTEAM& other = matchteams[1];
    const int32_t full = other.count;
    MATCHPLAYER* p = matchteams[0].players[4];
    uint32_t seed = 5;
    auto pick = [&](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(n));
    };
    for (int round = 0; round < 1000; ++round) {
        for (int j = 0; j < 11; ++j) {
            MATCHPLAYER* q = other.players[j];
            const bool edge = pick(4) == 0;
            const int32_t side = pitch.halfwidth + pick(3) - 1;
            q->mover.pos = {edge ? (pick(2) ? side : -side) : pick(64) - 32, 0, pick(64) - 32};
            q->flags = pick(8) == 0 ? PF::down : 0;
            q->slot = pick(10) == 0 ? NOSLOT : j;
            matchteams[0].crossdistance[p->index][j] = pick(40);
        }
        other.count = pick(3) == 0 ? full - 1 - pick(3) : full;
        const int32_t wide = (pick(2) ? 1 : -1) * (pitch.halfwidth + pick(5) - 2);
        const int32_t x = pick(3) == 0 ? wide : pick(16) - 8, z1 = pick(40) - 36, z2 = z1 + pick(60), limit = pick(44);
        MATCHPLAYER* left;
        MATCHPLAYER* right;
        TEAM_nearestbeside(p, x, z1, z2, limit, &left, &right);
        ASSERT_EQ(left, TEAM_nearestinbox(p, -pitch.halfwidth, x, z1, z2, limit, NOSLOT)) << round;
        ASSERT_EQ(right, TEAM_nearestinbox(p, x, pitch.halfwidth, z1, z2, limit, NOSLOT)) << round;
    }
    other.count = full;
}

} // namespace
} // namespace kova
