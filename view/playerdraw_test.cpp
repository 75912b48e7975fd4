// The player drawing with a recording drawer: what is culled, the order of
// the items, the ball's key and shadow, the markers' colour tables, labels
// and the off-screen arrows; the camera is the identity, so a world point's
// z is its depth.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>

#include <sstream>
#include <string>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "lib/gfx/gfxtest.h"
#include "lib/gfx/font/text.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"
#include "lib/gfx/project.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/testhost.h"
#include "view/model.h"
#include "view/playerdraw.h"
#include "view/preview.h"
#include "lib/gfx/linpoly.h"
#include "view/kit.h"
#include "view/kitlut.h"
#include "view/pal.h"
#include "view/view.h"

namespace kova {
namespace {

struct BLIT {
    std::string kind;
    SHAPE* shape;
    const uint8_t* table; // the colour table current at the blit
    int32_t x, y;
    std::string text;
};
std::vector<BLIT> blits;
const uint8_t* currenttable = nullptr;

void rtexture(SHAPE* s, const int32_t* p) { blits.push_back({"texture", s, currenttable, p[0], p[1], ""}); }
void rtexture2(SHAPE* s, const int32_t* p) { blits.push_back({"target", s, currenttable, p[0], p[1], ""}); }
void rshadow(SHAPE* s, const int32_t* p) { blits.push_back({"shadow", s, nullptr, p[0], p[1], ""}); }
void rscale(int32_t, int32_t, SHAPE* s, int32_t x, int32_t y) { blits.push_back({"ball", s, nullptr, x, y, ""}); }
void rarrow(int32_t, SHAPE* s, int32_t x, int32_t y) { blits.push_back({"arrow", s, currenttable, x, y, ""}); }
void rtext(const char* t, int32_t x, int32_t y, int32_t ramp)
{
    blits.push_back({"text", nullptr, nullptr, x, y, std::string(t) + "/" + std::to_string(ramp)});
}
void rtable(const uint8_t* t) { currenttable = t; }

// Pad slot 3 controls team 0's fifth player from machine 2, slot 5 team
// 1's first from this machine (colour 1), slot 7 has colour -1.
MATCHPLAYER* pads[PADSLOTS];
int32_t slotmachine[PADSLOTS], slotcolour[PADSLOTS];
MATCHPLAYER* rpad(int32_t slot) { return pads[slot]; }
void rslot(int32_t slot, int32_t* machine, int32_t* colour) { *machine = slotmachine[slot], *colour = slotcolour[slot]; }
const char* rname(int32_t machine) { return machine == 2 ? "Ann" : "?"; }
int32_t ron(int32_t) { return 1; }

SHAPE fake[16];

class PlayerDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        VIEW_setwindow(640, 480);
        R3D_alloc(700, 200, 100);
        MODEL_blits = {rtexture, rtexture2, rshadow, rscale, rarrow, rtext, rtable};
        MODEL_drawhooks.padplayer = rpad;
        MODEL_drawhooks.controlslot = rslot;
        MODEL_drawhooks.machinename = rname;
        MODEL_drawhooks.option = ron;
        MODEL_setlodranges(85);
        for (int k = 0; k < PADSLOTS; k++)
            pads[k] = nullptr, slotmachine[k] = slotcolour[k] = 0;
        blits.clear();
        matchstate.owner = nullptr;
        MODEL_state.teamcount[0] = MODEL_state.teamcount[1] = 11;
        for (int i = 0; i < 22; i++)
            MODEL_render[i].player = &matchplayers[i], MODEL_render[i].shirt = i + 1;
        MODEL_state.markers[0] = &fake[0], MODEL_state.markers[1] = &fake[1];
        MODEL_state.shadow = &fake[2];
        MODEL_state.ballshadow = &fake[3];
        MODEL_state.target = &fake[4];
        for (int k = 0; k < 8; k++)
            MODEL_state.arrows[k] = &fake[8 + k];
        MODEL_state.balls[0] = &fake[5];
        MODEL_state.mirroredballs[0] = &fake[6];
        MODEL_frame.ball[2] = -1000; // behind the eye unless a test moves it
        R3D_viewmatrix(&camera, 0, 0);
    }
    void TearDown() override { R3D_free(); }
    std::vector<int32_t> items()
    {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < MODEL_frame.keycount; k++)
            out.push_back(int32_t(MODEL_frame.keys[k] >> 16));
        return out;
    }
    int count(const std::string& kind)
    {
        int n = 0;
        for (const BLIT& b : blits)
            n += b.kind == kind;
        return n;
    }
    R3DMATRIX camera;
};

TEST_F(PlayerDraw, CullsNearOffWindowAndOffPitchPlayers)
{
    MODEL_state.world[0] = {0, 0, 439}; // too near
    MODEL_state.world[1] = {0, 0, 440};
    MODEL_state.world[2] = {40000, 0, 2000}; // wholly outside the window
    MODEL_state.world[3] = {65536, 0, 3000}; // off the pitch
    MODEL_state.world[11] = {0, 0, 900};
    MODEL_state.world[MODEL_REFEREE] = {100, 0, 1200};
    MODEL_drawall(&camera);
    EXPECT_EQ(items(), (std::vector<int32_t>{22, 11, 1}));
    EXPECT_EQ(MODEL_render[0].drawn, 0);
    EXPECT_EQ(MODEL_render[1].drawn, 1);
    // Shadows only under the drawn: no marker for free players and the referee.
    EXPECT_EQ(count("shadow"), 3);
    EXPECT_EQ(count("texture"), 0);
    EXPECT_EQ(MODEL_render[MODEL_REFEREE].flags, MODELF_FREE);
}

TEST_F(PlayerDraw, EqualDepthsKeepTeamZeroFirstAndTheBallNeedsADepth)
{
    MODEL_state.world[12] = {200, 0, 3000};
    MODEL_state.world[4] = {-200, 0, 3000};
    MODEL_state.world[MODEL_REFEREE] = {0, 0, 3000};
    MODEL_frame.ball[0] = 0, MODEL_frame.ball[1] = -28, MODEL_frame.ball[2] = -1;
    MODEL_drawall(&camera);
    EXPECT_EQ(items(), (std::vector<int32_t>{4, 12, 22})); // ball at depth -1: no key, no shadow
    EXPECT_EQ(count("ball"), 0);
    blits.clear();
    MODEL_frame.ball[2] = 0; // ball's camera depth 0: a key and a shadow
    MODEL_drawall(&camera);
    EXPECT_EQ(items(), (std::vector<int32_t>{4, 12, 22, MODEL_BALLITEM}));
    // At depth 0 neither its sprite nor its shadow's square can be projected.
    EXPECT_EQ(count("shadow"), 3);
    blits.clear();
    MODEL_frame.ball[2] = 1000;
    MODEL_drawall(&camera);
    EXPECT_EQ(count("shadow"), 4);
    EXPECT_EQ(count("ball"), 1);
}

TEST_F(PlayerDraw, ControllerFlagsMarkersAndLabels)
{
    pads[3] = &matchplayers[4], slotmachine[3] = 2, slotcolour[3] = 3;
    pads[5] = &matchplayers[11], slotmachine[5] = 0, slotcolour[5] = 1;
    pads[7] = &matchplayers[6], slotmachine[7] = 0, slotcolour[7] = -1; // a slot screen 10 did not place
    matchstate.owner = &matchplayers[11];
    MODEL_render[4].shirt = 9;
    MODEL_state.world[4] = {0, 0, 2000};
    MODEL_state.world[6] = {300, 0, 2500};
    MODEL_state.world[11] = {-300, 0, 1500};
    int32_t target[3] = {0, 0, 500};
    MODEL_frame.target = target;
    MODEL_drawall(&camera);
    EXPECT_EQ(MODEL_render[4].flags, 2 | MODELF_REMOTE);
    EXPECT_EQ(MODEL_render[11].flags, 1 | MODELF_BALL);
    EXPECT_EQ(MODEL_frame.ringcolour, 1);
    std::vector<std::string> texts;
    for (const BLIT& b : blits) {
        if (b.kind == "texture") {
            // Remote: table 4; the owner's star is the first shape; every
            // table one of the five.
            bool known = false;
            for (auto& t : MODEL_state.markertables)
                known = known || b.table == t;
            EXPECT_TRUE(known);
        }
        if (b.kind == "text")
            texts.push_back(b.text);
        if (b.kind == "target") {
            EXPECT_EQ(b.table, MODEL_state.markertables[1]);
        }
    }
    EXPECT_EQ(count("texture"), 3);
    EXPECT_EQ(count("target"), 1);
    // Far to near: the remote player's name and number, then the ball owner's number.
    EXPECT_EQ(texts, (std::vector<std::string>{"Ann (9)/6", "Ann (9)/0", "12/6", "12/0"}));
    EXPECT_EQ(blits[0].kind, "target");
}

TEST_F(PlayerDraw, ArrowsPointAtThisMachinesPlayersOutsideTheView)
{
    struct CASE {
        OTPOINT at;
        int32_t shape, x, y;
    } cases[] = {
        {{-9000, 0, 2000}, 6, 0, 240},    // left: code 1, 0
        {{9000, 0, 2000}, 1, 608, 240},   // right: 2, 0
        {{0, 9000, 2000}, 4, 320, 0},     // above: 0, 1
        {{0, -9000, 2000}, 3, 320, 448},  // below: 0, 2
        {{-9000, 9000, 2000}, 5, 0, 0},   // 1, 1
        {{9000, -9000, 2000}, 2, 608, 448}, // 2, 2
        {{0, 0, -500}, 3, 304, 448},      // behind the eye
    };
    pads[0] = &matchplayers[2], slotcolour[0] = 2;
    pads[1] = &matchplayers[3], slotmachine[1] = 5; // another machine's: no arrow
    for (const CASE& c : cases) {
        blits.clear();
        MODEL_state.world[2] = MODEL_state.world[3] = c.at;
        MODEL_drawall(&camera);
        MODEL_drawoffscreen();
        ASSERT_EQ(count("arrow"), 1) << c.x << "," << c.y;
        const BLIT& b = blits.back();
        EXPECT_EQ(b.shape, MODEL_state.arrows[c.shape]);
        EXPECT_EQ(b.table, MODEL_state.arrowtables[2]);
        EXPECT_EQ(b.x, c.x);
        EXPECT_EQ(b.y, c.y);
    }
    EXPECT_EQ(MODEL_state.screen[2].x, int32_t(0x80000000));
    // Drawn this frame, or a team hidden: no arrow.
    blits.clear();
    MODEL_state.world[2] = {0, 0, 2000};
    MODEL_drawall(&camera);
    MODEL_drawoffscreen();
    MODEL_state.world[2] = {-9000, 0, 2000};
    MODEL_state.hiddenteam = 1;
    MODEL_drawall(&camera);
    MODEL_drawoffscreen();
    EXPECT_EQ(count("arrow"), 0);
}

TEST_F(PlayerDraw, DetailFollowsDepthAndSmallArt)
{
    MODEL_setlodranges(34); // 3,400 and 16,200
    struct CASE {
        int32_t depth, small, level;
    } cases[] = {{16201, 0, 0}, {16200, 0, 1}, {3401, 0, 1}, {3400, 0, 2}, {3400, 1, 1}, {20000, 1, 0}};
    for (const CASE& c : cases) {
        MODEL_state.smallart = c.small;
        EXPECT_EQ(MODEL_detaillevel(c.depth), c.level) << c.depth;
    }
    MODEL_state.smallart = 0;
    OCOORD centre = {320, 240}, edge = {-60, 240};
    EXPECT_EQ(MODEL_offwindow(&centre, 1000, 400, 400), 0);
    EXPECT_EQ(MODEL_offwindow(&edge, 1000, 400, 400), 0); // the box still reaches in
    edge.x = -1000;
    EXPECT_EQ(MODEL_offwindow(&edge, 1000, 400, 400), 1);
}

TEST_F(PlayerDraw, ThePreviewStandsInForThePlayers)
{
    MODEL_state.world[1] = {0, 0, 2000};
    previewon = 1;
    MODEL_drawall(&camera);
    EXPECT_EQ(MODEL_frame.keycount, 0);
    EXPECT_EQ(MODEL_render[1].drawn, 0);
    previewon = 0;
    MODEL_drawall(&camera);
    EXPECT_EQ(MODEL_render[1].drawn, 1);
}

// Seeded match frames on the synthetic disc read back by a stock PNG reader.
// Positions come from the drawing's records; a python reference projects
// them through the matrix the frame handed the players.
R3DMATRIX framematrix;
void (*framemodel)(R3DMATRIX*) = nullptr;

std::vector<std::string> framepython(const std::string& code, const std::vector<std::string>& args)
{
    std::string cmd = "/usr/bin/python3 -c \"" + code + "\"";
    for (const std::string& a : args)
        cmd += " " + a;
    std::vector<std::string> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[65536];
    while (std::fgets(line, sizeof line, p))
        out.push_back(line);
    if (pclose(p) != 0)
        out.clear();
    return out;
}

// World points through the matrix words, then x * scale / z + centre with
// C's truncating division: "x y z" a point.
const char* frameprojectpy =
    "import sys\nw=[int(v) for v in sys.argv[1:13]]\nxs,ys,cx,cy=map(int,sys.argv[13:17])\n"
    "def s32(v):\n v&=0xFFFFFFFF\n return v-(1<<32) if v>>31 else v\n"
    "def div(a,b):\n q=abs(a)//abs(b)\n return q if (a<0)==(b<0) else -q\n"
    "for a in sys.argv[17:]:\n x,y,z=map(int,a.split(','))\n"
    " v=[s32((s32(w[r]*x+w[r+3]*y+w[r+6]*z)>>16)+w[9+r]) for r in range(3)]\n"
    " print(div(v[0]*xs,v[2])+cx if v[2]>0 else -99999, div(v[1]*ys,v[2])+cy if v[2]>0 else -99999, v[2])";

// The colours ("r.g.b") in each box "x0,y0,x1,y1", a line a box.
const char* frameboxespy =
    "import png,sys\nr=png.Reader(filename=sys.argv[1]).asRGB8()\n"
    "rows=[list(x) for x in r[2]]\nfor a in sys.argv[2:]:\n x0,y0,x1,y1=map(int,a.split(','))\n"
    " s=set()\n for y in range(y0,y1+1):\n  for x in range(x0,x1+1):\n"
    "   s.add(tuple(rows[y][3*x:3*x+3]))\n print(' '.join('%d.%d.%d'%c for c in sorted(s)))";

std::vector<std::set<std::string>> framecolours(const std::string& png, const std::vector<std::array<int32_t, 4>>& boxes)
{
    std::vector<std::string> args = {png};
    for (const auto& b : boxes)
        args.push_back(std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "," +
                       std::to_string(b[3]));
    std::vector<std::set<std::string>> sets;
    for (const std::string& line : framepython(frameboxespy, args)) {
        std::set<std::string> one;
        std::istringstream in(line);
        std::string c;
        while (in >> c)
            one.insert(c);
        sets.push_back(one);
    }
    return sets;
}

std::string framergb(const VIEWFRAME& f, uint8_t index)
{
    return std::to_string(f.palette[3 * index]) + "." + std::to_string(f.palette[3 * index + 1]) + "." +
           std::to_string(f.palette[3 * index + 2]);
}

class PlayerFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        inittextman();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        if (std::system("/usr/bin/python3 -c 'import png' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-png is missing";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        initdivtable(); // the close limbs' linear mappers
        TESTHOST::motion = nullptr; // its block went with the last machine
        VIEWSETUP s;
        s.players = 1, s.seed = 5;
        VIEWHOST_start(s);
        started = true;
        framemodel = VIEW_hooks.MODEL_drawall;
        VIEW_hooks.MODEL_drawall = [](R3DMATRIX* m) {
            framematrix = *m;
            framemodel(m);
        };
        dir = std::filesystem::current_path() / "viewframes";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (started)
            VIEWHOST_stop();
    }
    // Draws the frame, writes it, and checks every player whose box no
    // nearer player overlaps, and the ball; adds each box's own colours to
    // its team's.
    void check(const std::string& name, const CAMERAREC& cam)
    {
        SCOPED_TRACE(name);
        VIEWFRAME f = VIEWHOST_frame(0, &cam);
        std::string png = (dir / ("players_" + name + ".png")).string();
        ASSERT_EQ(VIEWHOST_writepng(f, png), 1);
        std::vector<std::string> args;
        const int32_t* w = reinterpret_cast<const int32_t*>(&framematrix);
        for (int k = 0; k < 12; k++)
            args.push_back(std::to_string(w[k]));
        for (int32_t v : {xscale, yscale, centerx, centery})
            args.push_back(std::to_string(v));
        for (int32_t i = 0; i < 22; i++) {
            const OTPOINT& p = MODEL_state.world[i];
            args.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z));
        }
        args.push_back(std::to_string(MODEL_frame.ball[0]) + "," + std::to_string(MODEL_frame.ball[1] + 28) + "," +
                       std::to_string(MODEL_frame.ball[2]));
        std::vector<std::string> lines = framepython(frameprojectpy, args);
        ASSERT_EQ(lines.size(), 23u);
        struct AT {
            int32_t x, y, z;
        };
        std::vector<AT> at;
        for (const std::string& l : lines) {
            AT a{};
            std::istringstream(l) >> a.x >> a.y >> a.z;
            at.push_back(a);
        }
        // The reference agrees with where the drawing put them.
        for (int32_t i = 0; i < 22; i++)
            if (MODEL_render[i].drawn) {
                EXPECT_NEAR(at[i].x, MODEL_state.screen[i].x, 1) << i;
                EXPECT_NEAR(at[i].y, MODEL_state.screen[i].y, 1) << i;
            }
        std::vector<std::array<int32_t, 4>> boxes;
        std::vector<int32_t> teams;
        for (int32_t i = 0; i < 22; i++) {
            if (!MODEL_render[i].drawn || at[i].z <= 0 || at[i].z > 8000)
                continue;
            int32_t h = int32_t(int64_t(300) * xscale / at[i].z);
            std::array<int32_t, 4> b = {at[i].x - h / 6, at[i].y - h, at[i].x + h / 6, at[i].y - h / 3};
            bool clear = true;
            for (int32_t k = 0; k < 22; k++)
                if (k != i && MODEL_render[k].drawn && at[k].z > 0 && at[k].z < at[i].z &&
                    std::abs(at[k].x - at[i].x) < h / 3 + 4)
                    clear = false;
            if (clear && b[0] >= 0 && b[2] < 640 && b[1] >= 0 && b[3] < 480)
                boxes.push_back(b), teams.push_back(i / 11);
        }
        size_t players = boxes.size();
        boxes.push_back({0, 470, 639, 479});
        bool ball = at[22].z > 0 && at[22].x >= 0 && at[22].x < 640 && at[22].y >= 0 && at[22].y < 480;
        if (ball)
            boxes.push_back({std::max(0, at[22].x - 2), std::max(0, at[22].y - 2), std::min(639, at[22].x + 2),
                             std::min(479, at[22].y + 2)});
        std::vector<std::set<std::string>> sets = framecolours(png, boxes);
        ASSERT_EQ(sets.size(), boxes.size());
        const std::set<std::string>& turf = sets[players];
        for (size_t k = 0; k < players; k++) {
            std::set<std::string> own;
            for (const std::string& c : sets[k])
                if (!turf.count(c))
                    own.insert(c);
            EXPECT_FALSE(own.empty()) << "player box " << k << " shows only turf";
            team[teams[k]].insert(own.begin(), own.end());
        }
        checked += players;
        if (ball) {
            // Against the same frame without the ball: the turf strip may
            // hold the ball's colours (a net, a post or a kit near the camera).
            const SIMPOINT at = ballstate.pos;
            ballstate.pos.x = 60000;
            VIEWFRAME bare = VIEWHOST_frame(0, &cam);
            ballstate.pos = at;
            std::string barepng = (dir / ("players_" + name + "_noball.png")).string();
            ASSERT_EQ(VIEWHOST_writepng(bare, barepng), 1);
            std::vector<std::set<std::string>> without = framecolours(barepng, {boxes.back()});
            ASSERT_EQ(without.size(), 1u);
            EXPECT_FALSE(std::all_of(sets.back().begin(), sets.back().end(),
                                     [&](const std::string& c) { return without[0].count(c) > 0; }))
                << "no ball at its projected point";
        }
    }
    bool started = false;
    std::filesystem::path dir;
    std::set<std::string> team[2];
    size_t checked = 0;
};

TEST_F(PlayerFrames, KickOffAndPlayShowBothTeamsAndTheBall)
{
    CAMERAREC cam = VIEWHOST_followball();
    cam.eyex += 500, cam.eyey = 300, cam.pitch = 64300;
    check("kickoff", cam);
    // Two frames of open play (a goal is drawn by the broadcast sweep).
    for (int k = 1; k <= 2; k++) {
        VIEWHOST_step(150);
        check("play" + std::to_string(k), VIEWHOST_followball());
    }
    EXPECT_GE(checked, 4u);
    ASSERT_FALSE(team[0].empty());
    ASSERT_FALSE(team[1].empty());
    EXPECT_NE(team[0], team[1]);
}

// The first seed (of a few) with 45-minute halves that meets a corner
// early: the frame at the corner (players gathered in the box) shows both
// teams and the ball.
TEST_F(PlayerFrames, ACornerShowsBothTeamsAndTheBall)
{
    int32_t corner = 0, seed = 0;
    auto start = [&](int32_t k) {
        VIEWHOST_stop();
        VIEWSETUP s;
        s.players = 1, s.seed = k, s.halfminutes = 45;
        VIEWHOST_start(s);
        return VIEWHOST_stepuntil(-1, 2, 5000);
    };
    for (seed = 1; seed <= 24 && corner != 1; seed++)
        corner = start(seed);
    ASSERT_EQ(corner, 1) << "no corner";
    // How long the players have before the kick: the same match again, to
    // a little before it.
    int32_t wait = 0;
    while (wait < 240 && matchstate.phase == 2)
        VIEWHOST_step(1), wait++;
    ASSERT_EQ(start(seed - 1), 1);
    framemodel = VIEW_hooks.MODEL_drawall;
    VIEW_hooks.MODEL_drawall = [](R3DMATRIX* m) {
        framematrix = *m;
        framemodel(m);
    };
    // The ball is placed at the flag and the taker walks to it while the
    // others gather in the box.
    VIEWHOST_step(wait < 240 ? wait - 10 : 240);
    ASSERT_EQ(matchstate.phase, 2) << "the corner was taken";
    // From the touchline, level with the edge of the box where they gather.
    CAMERAREC cam = VIEWHOST_followball();
    cam.eyez = ballstate.pos.z - (ballstate.pos.z > 0 ? 900 : -900);
    cam.eyex = -1400, cam.eyey = 420, cam.pitch = 64200;
    check("corner", cam);
    EXPECT_GE(checked, 2u);
    ASSERT_FALSE(team[0].empty());
    ASSERT_FALSE(team[1].empty());
    EXPECT_NE(team[0], team[1]);
}

// The first goal of the first seed (of a few) that scores early: the step
// that counts it places the kick-off, so the match is played again to two
// steps before, the ball in the net. The search starts at 23: seed 22's goal
// is seen with every outfield player of one side behind one of the other's.
TEST_F(PlayerFrames, AGoalShowsBothTeamsAndTheBall)
{
    int32_t seed = 0, scoredat = -1;
    auto start = [](int32_t seed) {
        VIEWHOST_stop();
        VIEWSETUP s;
        s.players = 1, s.seed = seed, s.halfminutes = 45;
        VIEWHOST_start(s);
    };
    for (int32_t k = 23; k <= 48 && scoredat < 0; k++) {
        start(k);
        for (int32_t i = 0; i < 6000 && scoredat < 0; i++) {
            VIEWHOST_step(1);
            if (matchstats.score[0] + matchstats.score[1] > 0)
                seed = k, scoredat = i;
        }
    }
    ASSERT_GE(scoredat, 2) << "no seed scored early";
    start(seed);
    VIEWHOST_step(scoredat - 1);
    ASSERT_EQ(matchstats.score[0] + matchstats.score[1], 0);
    ASSERT_GT(std::abs(ballstate.pos.z), 2000) << "the ball is not at a goal";
    framemodel = VIEW_hooks.MODEL_drawall;
    VIEW_hooks.MODEL_drawall = [](R3DMATRIX* m) {
        framematrix = *m;
        framemodel(m);
    };
    // From the side of the pitch, level with the box.
    CAMERAREC cam = VIEWHOST_followball();
    cam.eyex += 300, cam.eyey = 700;
    cam.eyez = ballstate.pos.z - (ballstate.pos.z > 0 ? 500 : -500);
    check("goal", cam);
    EXPECT_GE(checked, 2u);
    ASSERT_FALSE(team[0].empty());
    ASSERT_FALSE(team[1].empty());
    EXPECT_NE(team[0], team[1]);
}

// The labels drawn, with their glyphs' rectangles (right and bottom
// exclusive) in the font the label was drawn in.
struct LABEL {
    std::string text;
    int32_t l, t, r, b;
};
std::vector<LABEL> labels;
void (*labeltext)(const char*, int32_t, int32_t, int32_t);
void recordlabel(const char* text, int32_t x, int32_t y, int32_t ramp)
{
    int32_t gx = 0, gy = 0, w = 0, h = 0;
    textrect(text, &gx, &gy, &w, &h);
    labels.push_back({text, x + gx, y + gy, x + gx + w, y + gy + h});
    labeltext(text, x, y, ramp);
}
int32_t menuup = 0;
int32_t labelmenu() { return menuup; }

// The ball owner's number, as the camera turns him past the window's
// edges, is drawn whole inside the window (moved in at an edge, never cut
// or drawn past it); while a match menu is open no label is drawn at all.
TEST_F(PlayerFrames, TheOwnersNumberStaysWholeInsideTheWindow)
{
    OPTIONS_setraw(7, 1);
    const auto keep = MODEL_blits;
    const auto keepmenu = MODEL_drawhooks.menuopen;
    labeltext = MODEL_blits.text;
    MODEL_blits.text = recordlabel;
    MODEL_drawhooks.menuopen = labelmenu;
    const int32_t record = 3;
    CAMERAREC cam = VIEWHOST_behind(record, 900);
    int32_t edges = 0;
    textcheckreset();
    for (int32_t turn = -9000; turn <= 9000; turn += 300) {
        SCOPED_TRACE(turn);
        CAMERAREC c = cam;
        c.yaw = (cam.yaw + turn) & 0xFFFF;
        matchstate.owner = MODEL_render[record].player;
        menuup = 0;
        labels.clear();
        VIEWHOST_frame(0, &c);
        if (!MODEL_render[record].drawn)
            continue;
        const VIEWPORT& v = VIEW_viewport;
        ASSERT_EQ(labels.size(), 2u); // the shadow, then the number
        for (const LABEL& l : labels) {
            EXPECT_GE(l.l, v.clipleft);
            EXPECT_LE(l.r, v.clipright);
            EXPECT_GE(l.t, v.cliptop);
            EXPECT_LE(l.b, v.clipbottom);
        }
        const int32_t x = MODEL_state.screen[record].x;
        edges += x < v.clipleft + 8 || x > v.clipright - 8;
        menuup = 1;
        labels.clear();
        VIEWHOST_frame(0, &c);
        EXPECT_TRUE(labels.empty());
    }
    EXPECT_GT(edges, 0) << "the sweep never took him to an edge";
    // Where the panel's boxes stand over the picture, no label either.
    const auto keepclear = MODEL_drawhooks.labelclear;
    menuup = 0;
    labels.clear();
    VIEWHOST_frame(0, &cam);
    EXPECT_EQ(labels.size(), 2u);
    MODEL_drawhooks.labelclear = [](int32_t, int32_t, int32_t, int32_t) { return 0; };
    labels.clear();
    VIEWHOST_frame(0, &cam);
    EXPECT_TRUE(labels.empty());
    MODEL_drawhooks.labelclear = keepclear;
    EXPECT_EQ(textcheck.offwindow, 0);
    MODEL_blits = keep;
    MODEL_drawhooks.menuopen = keepmenu;
    matchstate.owner = nullptr;
    OPTIONS_setraw(7, 0);
}

// From close behind a back, his shirt holds both colours the number is
// painted in (classes 4 and 6 of his kit list, at the ramp's step 12):
// the kit table carries them to the screen unchanged.
TEST_F(PlayerFrames, ABacksNumberHoldsBothItsColours)
{
    const int32_t record = 3;
    CAMERAREC cam = VIEWHOST_behind(record, 260);
    VIEWFRAME f = VIEWHOST_frame(0, &cam);
    std::string png = (dir / "players_back.png").string();
    ASSERT_EQ(VIEWHOST_writepng(f, png), 1);
    ASSERT_TRUE(MODEL_render[record].drawn);
    const int32_t* list = KIT_playerlist(record, 0);
    std::string expect[2];
    int k = 0;
    for (int cls : {4, 6})
        expect[k++] = framergb(f, uint8_t(PAL_nearest(KIT_ramp(list[cls], 36) + 3 * 12, 36)));
    const OCOORD& at = MODEL_state.screen[record];
    int32_t h = int32_t(int64_t(300) * xscale / MODEL_state.view[record].z);
    std::array<int32_t, 4> box = {std::max(0, at.x - h / 4), std::max(0, at.y - h), std::min(639, at.x + h / 4),
                                  std::min(479, at.y - h / 3)};
    std::vector<std::set<std::string>> sets = framecolours(png, {box});
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].count(expect[0]), 1u) << expect[0];
    EXPECT_EQ(sets[0].count(expect[1]), 1u) << expect[1];
}

} // namespace
} // namespace kova
