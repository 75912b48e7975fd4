// Formations: zones, tactic records, user offsets, and the spots the phase
// rules give from the generated tables.
#include "engine/form.h"

#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/player.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

class Form : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(1);
    }
    static SIMPOINT spot(MATCHPLAYER* p, int32_t phase)
    {
        SIMPOINT out{};
        FORM_handler(phase)(p, &out);
        return out;
    }
    static MATCHPLAYER* inslot(int32_t team, int32_t slot)
    {
        for (MATCHPLAYER* p : matchteams[team].players)
            if (p->slot == slot)
                return p;
        return nullptr;
    }
};

TEST_F(Form, Zones)
{
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength;
    struct Case {
        SIMPOINT p;
        int32_t zone;
    } cases[] = {
        {{0, 0, 0}, 149},           {{-100000, 0, -100000}, 0},  {{100000, 0, 100000}, 298},
        {{100000, 0, -100000}, 12}, {{-hw, 0, hl}, 21 * 13 + 1}, // the corners stay inside the edge rows
        {{hw, 0, -hl}, 13 + 11},
    };
    for (const Case& c : cases) {
        int32_t z0 = -1, z1 = -1;
        EXPECT_EQ(FORM_getzone(&c.p, &z0, &z1), c.zone) << c.p.x << "," << c.p.z;
        EXPECT_EQ(z0, c.zone);
        EXPECT_EQ(z1, 298 - c.zone);
    }
    EXPECT_EQ(FORM_getzone(&cases[0].p, nullptr, nullptr), 149);
}

TEST_F(Form, TacticRecords)
{
    MATCHTEAM& t = matchteams[0];
    struct Case {
        int32_t formation, count, lead;
        int32_t counts[5];
        std::vector<int32_t> slots;
        int32_t countafter;
    } cases[] = {
        {2, 7, 0, {1, 0, 2, 2, 2}, {0, 3, 5, 8, 10, 13, 15}, 7},
        {7, 7, 0, {1, 0, 1, 2, 2}, {0, 4, 8, 10, 13, 15}, 6}, // six-a-side: cut to six (T39)
        {0, 11, 1, {1, 1, 3, 4, 2}, {0, 1, 3, 4, 5, 7, 8, 10, 11, 13, 15}, 11},
        {1, 10, 0, {1, 0, 3, 2, 4}, {0, 3, 4, 5, 8, 10, 12, 13, 15, 16}, 10}, // slot 16 in the last byte
        {1, 10, 1, {1, 0, 4, 2, 3}, {0, 2, 3, 5, 6, 8, 10, 13, 14, 15}, 10},
        {3, 8, 1, {1, 0, 4, 3, 0}, {0, 2, 3, 5, 6, 8, 9, 10}, 8},
        {4, 6, 0, {1, 0, 2, 0, 3}, {0, 3, 5, 13, 14, 15}, 6},
        {4, 11, 1, {1, 0, 3, 5, 2}, {0, 3, 4, 5, 7, 8, 9, 10, 11, 13, 15}, 11}, // outdoors a full side
        {5, 8, 0, {1, 0, 3, 3, 1}, {0, 3, 4, 5, 8, 9, 10, 14}, 8},
        {5, 7, 0, {1, 0, 2, 2, 2}, {0, 3, 5, 8, 10, 13, 15}, 7},
        {6, 11, 0, {1, 0, 2, 1, 2}, {0, 3, 5, 9, 13, 15}, 6}, // indoors: cut to six (T38)
        {10, 11, 0, {1, 0, 2, 2, 1}, {0, 3, 5, 8, 10, 14}, 6}, // out of the table: the last formation
        {-3, 3, 0, {1, 0, 2, 0, 0}, {0, 3, 5}, 3},
    };
    for (const Case& c : cases) {
        t.formation = c.formation;
        t.count = c.count;
        matchstats.score[0] = c.lead;
        matchstats.score[1] = 0;
        FORM_choosetactic(&t);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(FORM_tacticword(0, k), c.counts[k]) << c.formation << "/" << c.count << " word " << k;
        std::vector<int32_t> used;
        for (int s = 0; s < 17; ++s)
            if (FORM_tacticbyte(0, s))
                used.push_back(s);
        EXPECT_EQ(used, c.slots) << c.formation << "/" << c.count;
        EXPECT_EQ(t.count, c.countafter) << c.formation << "/" << c.count;
    }
    EXPECT_EQ(FORM_tacticbyte(0, 17), 0);
    EXPECT_EQ(FORM_tacticword(2, 0), 0);
    const int32_t lines[17] = {0, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4};
    for (int s = 0; s < 17; ++s)
        EXPECT_EQ(FORM_line(s), lines[s]);
}

TEST_F(Form, UserOffsetsAreHeldToTheLimit)
{
    MATCH_setpitch(1); // 3,648 wide: 3,648 / 18 / 16 = 12
    int32_t lx, lz;
    FORM_offsetlimit(&lx, &lz);
    EXPECT_EQ(lx, 12);
    EXPECT_EQ(lz, 12);
    int8_t in[17][2] = {}, out[17][2];
    in[3][0] = 100;
    in[3][1] = -100;
    in[5][0] = 7;
    FORM_setuseroffsets(1, in);
    FORM_getuseroffsets(1, out);
    EXPECT_EQ(out[3][0], 12);
    EXPECT_EQ(out[3][1], -12);
    EXPECT_EQ(out[5][0], 7);
    MATCH_setpitch(VENUE_INDOOR); // 1,680 / 8 / 16 = 13
    FORM_offsetlimit(&lx, &lz);
    EXPECT_EQ(lx, 13);
    FORM_clearuseroffsets(1);
    FORM_getuseroffsets(1, out);
    EXPECT_EQ(out[3][0], 0);
}

TEST_F(Form, SqueezeTowardTheMirrorSlot)
{
    // A kick-off table of our own: midfield slots 8 and 10, 40 steps apart.
    static uint8_t kickoff[FORM_SLOTS * FORM_KICKOFFENTRY] = {};
    kickoff[8 * 4 + 0] = uint8_t(-20);
    kickoff[10 * 4 + 0] = 20;
    FORM_init(kickoff, nullptr, nullptr, nullptr, nullptr);
    MATCHPLAYER* p = matchteams[0].players[4];
    p->slot = p->homeslot = 8;
    matchteams[0].midfielders = 4; // ratio 0.55 for places 1 and 3
    matchteams[0].end = 0;
    matchstate.restartteam = 1;
    SIMPOINT out;
    FORM_getposition(p, &out);
    int32_t w = pitch.width - (pitch.width - 2860) / 4;
    int32_t bytex = int32_t((int64_t(32) * w << 16) / 2860);
    EXPECT_EQ(out.x, fixmul(-10, bytex)); // min((36,044 x 40) >> 17, (40 - 16) >> 1) = 10
    EXPECT_EQ(out.z, 0);
    matchteams[0].midfielders = 5; // no ratio: no squeeze
    FORM_getposition(p, &out);
    EXPECT_EQ(out.x, fixmul(-20, bytex));
    pitch.venue = VENUE_INDOOR; // 0.45: (29,491 x 40) >> 17 = 8
    matchteams[0].midfielders = 4;
    FORM_getposition(p, &out);
    EXPECT_EQ(out.x, fixmul(-12, bytex));
}

TEST_F(Form, OpenPlayFollowsTheBall)
{
    MATCHPLAYER* striker = inslot(0, 13);
    ASSERT_NE(striker, nullptr);
    matchteams[0].end = 0;
    auto at = [&](int32_t x, int32_t z) {
        SIMPOINT b{x, 0, z};
        BALL_setpos(&b, 0);
        return spot(striker, PHASE_INPLAY);
    };
    SIMPOINT left = at(-1500, 0), right = at(1500, 0), back = at(0, -2000), up = at(0, 2000);
    EXPECT_LT(left.x, right.x);
    EXPECT_LT(back.z, up.z);
    // Every slot's spot lies on the pitch for every zone.
    for (int zone = 0; zone < FORM_ZONES; zone += 7) {
        ballstate.zone[0] = zone;
        for (MATCHPLAYER* p : matchteams[0].players) {
            SIMPOINT s = spot(p, PHASE_INPLAY);
            EXPECT_LE(std::abs(s.x), pitch.halfwidth);
            EXPECT_LE(std::abs(s.z), pitch.halflength);
        }
    }
    // The other end sees the pitch turned round.
    SIMPOINT b{700, 0, 1100};
    BALL_setpos(&b, 0);
    SIMPOINT mine = spot(striker, PHASE_INPLAY);
    matchteams[0].end = 1;
    SIMPOINT turned{-700, 0, -1100};
    BALL_setpos(&turned, 0);
    SIMPOINT theirs = spot(striker, PHASE_INPLAY);
    EXPECT_EQ(theirs.x, -mine.x);
    EXPECT_EQ(theirs.z, -mine.z);
    // User offsets move the spot by half steps.
    matchteams[0].end = 0;
    BALL_setpos(&b, 0);
    int8_t offsets[17][2] = {};
    offsets[13][1] = 10;
    FORM_setuseroffsets(0, offsets);
    EXPECT_GT(spot(striker, PHASE_INPLAY).z, mine.z);
}

TEST_F(Form, AnOpenPlaySpotAskedAgainFollowsEveryChangeToWhatItDependsOn)
{
    // Each change is made between two asks for the same player's spot; the
    // second ask must give what a first ask would (the tables loaded again
    // forget every spot kept), and each change here moves the spot.
    MATCHPLAYER* p = inslot(0, 8);
    ASSERT_NE(p, nullptr);
    matchteams[0].end = 0;
    matchteams[0].midfielders = 4;
    matchteams[0].defenders = 4;
    const SIMPOINT b{900, 0, 700};
    BALL_setpos(&b, 0);
    const auto fresh = [&] {
        FORM_init(pitch.hostdata[0], pitch.hostdata[1], pitch.hostdata[2], pitch.hostdata[3], pitch.hostdata[4]);
        return spot(p, PHASE_INPLAY);
    };
    struct CASE {
        const char* change;
        void (*apply)(MATCHPLAYER* p);
    };
    const CASE cases[] = {
        {"the ball into another zone", [](MATCHPLAYER*) { ballstate.zone[0] += 1; }},
        {"the venue alone", [](MATCHPLAYER*) { pitch.venue = VENUE_INDOOR; }},
        {"the line's count", [](MATCHPLAYER*) { matchteams[0].midfielders = 5; }},
        {"a slot in a line of three", [](MATCHPLAYER* q) { q->homeslot = 3; matchteams[0].defenders = 3; }},
        {"the player's home slot", [](MATCHPLAYER* q) { q->homeslot = 10; }},
        {"the team's end", [](MATCHPLAYER*) { matchteams[0].end = 1; }},
        {"the user offsets", [](MATCHPLAYER*) {
             int8_t offsets[17][2] = {};
             offsets[10][0] = 9;
             FORM_setuseroffsets(0, offsets);
         }},
        {"the user offsets cleared", [](MATCHPLAYER*) { FORM_clearuseroffsets(0); }},
        {"the pitch's size", [](MATCHPLAYER*) { MATCH_setpitch(2); }},
        {"the pitch's half width alone", [](MATCHPLAYER*) { pitch.halfwidth = 40; }},
    };
    for (const CASE& c : cases) {
        const SIMPOINT before = spot(p, PHASE_INPLAY);
        EXPECT_EQ(spot(p, PHASE_INPLAY).x, before.x) << c.change;
        c.apply(p);
        const SIMPOINT after = spot(p, PHASE_INPLAY);
        const SIMPOINT want = fresh();
        EXPECT_EQ(after.x, want.x) << c.change;
        EXPECT_EQ(after.z, want.z) << c.change;
        EXPECT_TRUE(after.x != before.x || after.z != before.z) << c.change;
    }
}

TEST_F(Form, OpenPlaySpotsAskedByCountsInTurnAreEachCountsOwn)
{
    // A line's count changes while the lines are checked, and its slots are
    // asked for by the count before and the new one in the same step: each
    // ask, whatever came before it, gives what a first ask would.
    MATCHPLAYER* p = inslot(0, 8);
    ASSERT_NE(p, nullptr);
    matchteams[0].end = 0;
    const SIMPOINT b{900, 0, 700};
    BALL_setpos(&b, 0);
    const auto fresh = [&](int32_t count) {
        FORM_init(pitch.hostdata[0], pitch.hostdata[1], pitch.hostdata[2], pitch.hostdata[3], pitch.hostdata[4]);
        matchteams[0].midfielders = count;
        return spot(p, PHASE_INPLAY);
    };
    const SIMPOINT want[3] = {fresh(3), fresh(4), fresh(5)};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = i + 1; j < 3; ++j)
            EXPECT_TRUE(want[i].x != want[j].x || want[i].z != want[j].z) << i + 3 << " and " << j + 3;
    // Turns between two counts, a third one between, a count asked twice.
    for (const int32_t count : {4, 5, 4, 5, 3, 4, 4, 5, 3, 5, 4}) {
        matchteams[0].midfielders = count;
        const SIMPOINT got = spot(p, PHASE_INPLAY);
        EXPECT_EQ(got.x, want[count - 3].x) << count;
        EXPECT_EQ(got.z, want[count - 3].z) << count;
    }
}

TEST_F(Form, KickOffAndRestartRules)
{
    matchteams[0].end = 0;
    matchteams[1].end = 1;
    // Kick-off: everyone in his own half, the kicking side's forwards at the ball.
    matchstate.restartteam = 0;
    for (int t = 0; t < 2; ++t)
        for (MATCHPLAYER* p : matchteams[t].players) {
            SIMPOINT s = spot(p, 0);
            EXPECT_LE(t == 0 ? s.z : -s.z, 0) << t << "/" << p->slot;
        }
    EXPECT_LT(std::abs(spot(inslot(0, 13), 12).z), 100);
    EXPECT_GT(std::abs(spot(inslot(1, 13), 12).z), 384);
    // A free kick: the defending side stays goal-side of the ball.
    SIMPOINT foul{300, 0, 1200};
    ballstate.outpos = foul;
    foulrecord.spot = foul;
    BALL_restartspot(5);
    matchstate.restartteam = 0;
    for (MATCHPLAYER* p : matchteams[1].players) {
        if (p->slot != 0) {
            EXPECT_GT(spot(p, 5).z, foul.z) << p->slot;
        }
    }
    MATCHPLAYER* w = inslot(1, 3);
    ASSERT_NE(w, nullptr);
    w->state = PS::wall;
    w->mover.pos = {1, 0, 2};
    EXPECT_EQ(spot(w, 5).z, 2);
    // A penalty at +z: the attackers at the box edge, 96 toward the middle.
    matchstate.restartteam = 0;
    BALL_restartspot(4);
    SIMPOINT a = spot(inslot(0, 13), 4);
    SIMPOINT d = spot(inslot(1, 13), 4);
    EXPECT_GT(a.z, 0);
    EXPECT_GT(d.z, 0);
    EXPECT_LT(std::max(a.z, d.z), pitch.boxline);
    // The shoot-out pattern.
    EXPECT_EQ(spot(matchteams[1].players[1], 6).x, -256);
    EXPECT_EQ(spot(matchteams[1].players[1], 6).z, 64);
    EXPECT_EQ(spot(matchteams[0].players[10], 6).z, -224);
    EXPECT_EQ(spot(matchteams[0].players[0], 6).x, pitch.halfwidth + 48);
    // Off the pitch, and staying put.
    EXPECT_EQ(spot(matchteams[0].players[3], 14).x, pitch.halfwidth + 1440);
    matchteams[0].players[3]->mover.pos = {5, 0, 6};
    EXPECT_EQ(spot(matchteams[0].players[3], 8).x, 5);
    EXPECT_EQ(spot(matchteams[0].players[3], 99).z, 6);
}

// A rule writes the whole point, whatever the point held: its callers leave
// it unset. Every phase's rule for every player, one in a wall, the focus on
// a player of each side (the generator as it was for both asks).
TEST_F(Form, EveryRuleWritesTheWholePoint)
{
    matchteams[0].end = 0;
    matchteams[1].end = 1;
    matchstate.restartteam = 0;
    BALL_restartspot(5);
    inslot(1, 3)->state = PS::wall;
    for (const int32_t side : {0, 1}) {
        matchstate.focus = &matchteams[side].players[9]->mover.pos;
        for (int32_t phase = 0; phase <= 18; ++phase)
            for (MATCHPLAYER& p : matchplayers) {
                const auto random = SIMRANDOM;
                SIMPOINT low = {INT32_MIN, INT32_MIN, INT32_MIN};
                FORM_handler(phase)(&p, &low);
                SIMRANDOM = random;
                SIMPOINT high = {INT32_MAX, INT32_MAX, INT32_MAX};
                FORM_handler(phase)(&p, &high);
                EXPECT_TRUE(low.x == high.x && low.y == high.y && low.z == high.z)
                    << "phase " << phase << ", player " << (&p - matchplayers) << ", focus on side " << side;
            }
    }
}

TEST_F(Form, GatheringAroundTheFocus)
{
    MATCHPLAYER* f = matchteams[0].players[9];
    f->mover.pos = {0, 0, 1000};
    matchstate.focus = &f->mover.pos;
    MATCHPLAYER* near = matchteams[0].players[2];
    near->mover.pos = {500, 0, 900};
    MATCHPLAYER* far = matchteams[0].players[3];
    far->mover.pos = {-2000, 0, -2000};
    SIMPOINT s = spot(near, 13);
    SIMPOINT expect;
    SIMMATH_offsetpoint(&f->mover.pos, 192, near->slot * 64, &expect);
    EXPECT_EQ(s.x, expect.x);
    EXPECT_EQ(s.z, expect.z);
    EXPECT_EQ(spot(far, 13).x, -2000);
    // Late in the period while a goal up, the whole team comes.
    matchstats.score[0] = 1;
    matchclock.periodlength = 240;
    matchclock.periodseconds = 200;
    EXPECT_NE(spot(far, 13).x, -2000);
    EXPECT_EQ(spot(matchteams[1].players[2], 13).x, matchteams[1].players[2]->mover.pos.x);
}

TEST_F(Form, SetPieceAimingPoints)
{
    SIMPOINT corner{pitch.halfwidth - 16, 0, pitch.halflength - 16};
    ballstate.outpos = corner;
    BALL_restartspot(2);
    SIMPOINT out[3];
    EXPECT_EQ(FORM_restartpositions(0, 0, out), 1);
    EXPECT_EQ(out[0].x, corner.x);
    EXPECT_GT(out[1].z, pitch.boxline); // in front of the goal it attacks
    EXPECT_EQ(FORM_restartpositions(1, 0, out), 1);
    EXPECT_EQ(FORM_restartpositions(0, 4, out), 0);
    EXPECT_EQ(out[0].z, corner.z);
    // Kind 3 is the next zone's first entry; the last zone has none after it.
    ballstate.restartzone[0] = 100;
    SIMPOINT k3[3], next[3];
    FORM_restartpositions(0, 3, k3);
    ballstate.restartzone[0] = 101;
    FORM_restartpositions(0, 0, next);
    EXPECT_EQ(k3[1].x, next[1].x);
    EXPECT_EQ(k3[2].z, next[2].z);
    ballstate.restartzone[0] = 298;
    SIMPOINT last[3], first[3];
    FORM_restartpositions(0, 3, last);
    FORM_restartpositions(0, 0, first);
    EXPECT_EQ(last[1].x, first[1].x);
    EXPECT_EQ(last[2].z, first[2].z);
}

TEST_F(Form, ArchiveEntriesAreCheckedOnLoad)
{
    std::array<BYTES, 5> tables = FORMWRITER_tables();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(int32_t(tables[size_t(k)].size()), FORM_TABLESIZES[k]);
    auto archive = [&](int shorten, int drop) {
        const char* names[5] = {"GENKO.fmt", "GENPL.fmt", "GENPK.fmt", "GENFK.fmt", "GENSP.fmt"};
        std::vector<BIGENTRY> entries;
        for (int k = 0; k < 5; ++k) {
            if (k == drop)
                continue;
            BYTES t = tables[size_t(k)];
            if (k == shorten)
                t.resize(t.size() - 1);
            entries.push_back({names[k], t});
        }
        return BIG_write(entries, 1);
    };
    const uint8_t* found[5];
    BYTES whole = archive(-1, -1);
    FORM_locatetables(whole.data(), int32_t(whole.size()), found);
    EXPECT_EQ(found[4][0], tables[4][0]);
    BYTES shortset = archive(4, -1);
    EXPECT_LIBABORT(FORM_locatetables(shortset.data(), int32_t(shortset.size()), found), "GENSP.fmt TOO SHORT");
    BYTES missing = archive(-1, 2);
    EXPECT_LIBABORT(FORM_locatetables(missing.data(), int32_t(missing.size()), found), "");
}

TEST_F(Form, NoTablesKeepsPlayersWhereTheyAre)
{
    FORM_init(nullptr, nullptr, nullptr, nullptr, nullptr);
    MATCHPLAYER* p = matchteams[0].players[5];
    p->mover.pos = {11, 0, 22};
    for (int32_t phase : {0, 1, 3, 4, 9}) {
        SIMPOINT s = spot(p, phase);
        EXPECT_EQ(s.x, 11) << phase;
        EXPECT_EQ(s.z, 22) << phase;
    }
    SIMPOINT out[3];
    EXPECT_EQ(FORM_restartpositions(0, 1, out), 0);
}

} // namespace

} // namespace kova
