// The player drawing with a recording drawer: what is culled, the order of
// the items, the ball's key and shadow, the markers' colour tables, labels
// and the off-screen arrows; the camera is the identity, so a world point's
// z is its depth.
#include <gtest/gtest.h>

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
#include "services/svctest.h"
#include "services/teamdb.h"
#include "tools/viewhost.h"
#include "lib/gfx/project.h"
#include "match/engine/match.h"
#include "match/engine/pad.h"
#include "match/view/model.h"
#include "match/view/playerdraw.h"
#include "match/view/preview.h"
#include "match/view/view.h"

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
        VIEW_reset();
        VIEW_setwindow(640, 480);
        R3D_alloc(700, 200, 100);
        MODEL_reset();
        MODEL_resetdraw();
        MODEL_resetpreview();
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

// A seeded match on the synthetic disc at kick-off, read back by a stock PNG
// reader: around each team's players who stand clear of others the frame
// holds colours that are neither turf nor sky, different for the two
// teams, and the ball's pixels lie at its projected point.
TEST(PlayerFrames, KickOffShowsBothTeamsAndTheBall)
{
    svctestinit();
    inittextman();
    TEAMDB_reset();
    MATCHSETUP_reset();
    std::string disc = svcdiscdir();
    if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
        GTEST_SKIP() << "no synthetic disc";
    if (std::system("/usr/bin/python3 -c 'import png' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-png is missing";
    ASSERT_EQ(VIEWHOST_disc(disc), 1);
    VIEWSETUP s;
    s.players = 1, s.seed = 5;
    VIEWHOST_start(s);
    CAMERAREC cam = VIEWHOST_followball();
    cam.eyex += 500, cam.eyey = 300, cam.pitch = 64300;
    VIEWFRAME f = VIEWHOST_frame(0, &cam);
    std::filesystem::path dir = std::filesystem::current_path() / "viewframes";
    std::filesystem::create_directories(dir);
    std::string png = (dir / "players_kickoff.png").string();
    ASSERT_EQ(VIEWHOST_writepng(f, png), 1);
    // Boxes to read: per drawn player a column above his ground point, and
    // the ball's point.
    struct BOX {
        int32_t team, x0, y0, x1, y1;
    };
    std::vector<BOX> boxes;
    for (int32_t i = 0; i < 22; i++) {
        if (!MODEL_render[i].drawn || MODEL_state.view[i].z > 8000)
            continue;
        const OCOORD& at = MODEL_state.screen[i];
        int32_t h = int32_t(int64_t(300) * xscale / MODEL_state.view[i].z);
        BOX b = {i / 11, at.x - h / 6, at.y - h, at.x + h / 6, at.y - h / 3};
        // Only players whose box no nearer player's box overlaps.
        bool clear = true;
        for (int32_t k = 0; k < 22; k++)
            if (k != i && MODEL_render[k].drawn && MODEL_state.view[k].z < MODEL_state.view[i].z &&
                std::abs(MODEL_state.screen[k].x - at.x) < h / 3 + 4)
                clear = false;
        if (clear && b.x0 >= 0 && b.x1 < 640 && b.y0 >= 0 && b.y1 < 480)
            boxes.push_back(b);
    }
    OTPOINT ball = MODEL_frame.ballcamera;
    OCOORD bs;
    R3D_projectlist(1, &ball, &bs);
    VIEWHOST_stop();
    ASSERT_GE(boxes.size(), 2u);
    std::string script = "/usr/bin/python3 -c \"import png,sys\nr=png.Reader(filename=sys.argv[1]).asRGB8()\n"
                         "rows=[list(x) for x in r[2]]\nfor a in sys.argv[2:]:\n x0,y0,x1,y1=map(int,a.split(','))\n"
                         " s=set()\n for y in range(y0,y1+1):\n  for x in range(x0,x1+1):\n"
                         "   s.add(tuple(rows[y][3*x:3*x+3]))\n print(' '.join('%d.%d.%d'%c for c in sorted(s)))\" " +
                         png;
    for (const BOX& b : boxes)
        script += " " + std::to_string(b.x0) + "," + std::to_string(b.y0) + "," + std::to_string(b.x1) + "," +
                  std::to_string(b.y1);
    script += " 0,470,639,479 " + std::to_string(bs.x) + "," + std::to_string(bs.y) + "," + std::to_string(bs.x) + "," +
              std::to_string(bs.y);
    FILE* p = popen(script.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::set<std::string>> sets;
    char line[65536];
    while (std::fgets(line, sizeof line, p)) {
        std::set<std::string> one;
        std::istringstream in(line);
        std::string c;
        while (in >> c)
            one.insert(c);
        sets.push_back(one);
    }
    ASSERT_EQ(pclose(p), 0);
    ASSERT_EQ(sets.size(), boxes.size() + 2);
    const std::set<std::string>& turf = sets[boxes.size()];
    std::set<std::string> team[2];
    for (size_t k = 0; k < boxes.size(); k++) {
        std::set<std::string> own;
        for (const std::string& c : sets[k])
            if (!turf.count(c))
                own.insert(c);
        EXPECT_FALSE(own.empty()) << "player box " << k << " shows only turf";
        team[boxes[k].team].insert(own.begin(), own.end());
    }
    ASSERT_FALSE(team[0].empty());
    ASSERT_FALSE(team[1].empty());
    EXPECT_NE(team[0], team[1]);
    EXPECT_EQ(turf.count(*sets.back().begin()), 0u) << "no ball at its projected point";
}

} // namespace
} // namespace kova
