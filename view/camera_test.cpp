#include "view/camera.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/gfx/trig.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "view/campath.h"
#include "view/director.h"

namespace kova {
namespace {

// A still scene on the outdoor pitch: the ball and focus at f, nobody on it.
struct CameraScene : ::testing::Test {
    SIMPOINT focus = {200, 0, 300};
    void SetUp() override
    {
        MATCH_setpitch(0);
        // Nobody on the pitch: no team's end or player left by another test.
        std::memset(matchteams, 0, sizeof matchteams);
        std::memset(matchplayers, 0, sizeof matchplayers);
        matchstate = {};
        matchstate.phase = 9;
        matchstate.focus = &focus;
        ballstate.pos = focus;
        ballstate.restartspot = focus;
        directorstate.setpiecekind = 0;
        directorstate.setpiecepoint = 0;
        VIEW_state.projection = 51;
        CAMERA_init(0, 0);
        CAMPATH_setkey(&camerarecord);
    }
    // Starts the mode with a cut and returns the speed's frame count proxy.
    void cutto(int32_t mode)
    {
        ASSERT_TRUE(CAMERA_request(mode, 0, 0));
        CAMERA_update(1);
        ASSERT_EQ(camerastate.mode, mode);
    }
    int32_t W() const { return pitch.halfwidth; }
    int32_t L() const { return pitch.halflength; }
};

TEST_F(CameraScene, HeadingQuadrantsSplitAtTheirBounds)
{
    camerastate.mode = 2;
    struct Case {
        int32_t h, quadrant;
    };
    for (Case c : {Case{128, 0}, Case{129, 1}, Case{384, 1}, Case{385, 2}, Case{640, 2}, Case{641, 3}, Case{896, 3},
                   Case{897, 0}}) {
        camerarecord.yaw = c.h << 6;
        EXPECT_EQ(CAMERA_headingquadrant(), c.quadrant) << c.h;
    }
    camerastate.mode = 0; // the side views always answer 1
    EXPECT_EQ(CAMERA_headingquadrant(), 1);
}

TEST_F(CameraScene, RequestsWaitTheirTurnAndTheQueueHoldsFive)
{
    EXPECT_TRUE(CAMERA_request(3, 1, 60));
    EXPECT_TRUE(CAMERA_request(5, 1, 60));
    int32_t frame = 0, startedthree = -1, startedfive = -1;
    while (frame < 200 && startedfive < 0) {
        CAMERA_update(1);
        ++frame;
        if (camerastate.mode == 3 && startedthree < 0)
            startedthree = frame;
        if (camerastate.mode == 5)
            startedfive = frame;
    }
    EXPECT_EQ(startedthree, 60);
    EXPECT_EQ(startedfive, 120);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(CAMERA_request(2, 1, 100));
    EXPECT_FALSE(CAMERA_request(2, 1, 100)); // a sixth is dropped
    // The tactical view keeps the screen but for 7, 13 and 32.
    camerastate.requests.count = 0;
    CAMERA_setmode(7);
    EXPECT_FALSE(CAMERA_request(9, 1, 0));
    EXPECT_TRUE(CAMERA_request(13, 1, 0));
    EXPECT_TRUE(CAMERA_request(32, 1, 0));
    EXPECT_TRUE(CAMERA_request(7, 1, 0));
}

TEST_F(CameraScene, ACutPlacesAndAGlideMoves)
{
    cutto(24);
    EXPECT_EQ(CAMPATH_param(), -1);
    ASSERT_TRUE(CAMERA_request(9, 1, 0));
    CAMERA_update(1);
    EXPECT_GE(CAMPATH_param(), 0); // a segment runs towards the new key
    EXPECT_NE(campath.current.eyex, campath.key.eyex);
}

TEST(CameraSpring, ApproachesAboutANinthAFrameWhateverItsLength)
{
    // A tenth of the way after 10 sub-steps, a ninth after 60.
    EXPECT_NEAR(CAMERA_spring(9000, 0, 0, 1), -960, 15);
    EXPECT_NEAR(CAMERA_spring(9000, 0, 0, 6), -1000, 15);
    EXPECT_EQ(CAMERA_spring(9000, 0, 0, 10), CAMERA_spring(9000, 0, 0, 6));
    EXPECT_EQ(CAMERA_spring(9000, 0, 0, 0), 0);
    EXPECT_EQ(CAMERA_spring(-9000, 0, 0, 6), -CAMERA_spring(9000, 0, 0, 6));
    // Angles cross 0 the short way.
    int32_t a = CAMERA_anglespring(65000, 500, 0, 6);
    EXPECT_TRUE(a > 65000 || a < 500) << a;
    EXPECT_LT(CAMERA_anglespring(500, 65000, 0, 6), 500);
}

TEST_F(CameraScene, EveryModeFramesItsScene)
{
    // Each mode's key after a cut: eye and whether it looks at its target.
    struct Case {
        int32_t mode;
        SIMPOINT eye;
    };
    int32_t W = this->W(), L = this->L();
    std::vector<Case> cases = {
        {0, {std::clamp(200 + 1888, 800 - W, W + 1088), 784, 3 * (300 >> 2) + 8}},
        {4, {std::clamp(200 + 800, 1920 - W, W + 800), 640, std::clamp(300 - 1600, -L - 960, L - 960)}},
        {9, {-100, 320, -L - 640}},
        {11, {W + 1088, 560, L + 320}},
        {12, {800, 480, 900}},
        {13, {96, 160, L - pitch.spotdistance - 1072}},
        {17, {0, pitch.barheight - 16, -L - 320}}, // between the boxes it stays at its end
        {24, {-W, 144, 0}},
        {28, {400 + 1152, 736, 700}},
        {29, {std::min(200 + W / 2, W + 800), 880, 300 - 800}},
        {31, {std::clamp(W + 976, -W - 320, W + 1888), 1344, 300}},
        {32, {std::clamp(W + 16 * 113, -W - 320, W + 1888), 1600, 300}},
    };
    for (const Case& c : cases) {
        SetUp();
        camerastate.shotpoint = {-300, 0, 900};
        camerastate.setpiece = {-100, 0, -600};
        matchstate.aim = {400, 0, 700};
        cutto(c.mode);
        EXPECT_EQ(camerarecord.eyex, c.eye.x) << "mode " << c.mode;
        EXPECT_EQ(camerarecord.eyey, c.eye.y) << "mode " << c.mode;
        EXPECT_EQ(camerarecord.eyez, c.eye.z) << "mode " << c.mode;
        // A cut puts the path on the record at once.
        EXPECT_EQ(CAMPATH_param(), -1);
        EXPECT_EQ(campath.current.eyex, camerarecord.eyex);
    }
}

TEST_F(CameraScene, ViewsAimAtTheirTargets)
{
    cutto(24); // looks from (-W, 144, 0) at (0, 80, 0): along +x, slightly down
    EXPECT_EQ(camerarecord.yaw, (fineatan2(0, -W()) + 0x4000) & 0xFFFF);
    EXPECT_EQ(camerarecord.pitch, fineatan2(80 - 144, W()) & 0xFFFF);
    EXPECT_GT(camerarecord.pitch, 0x8000); // below the horizon
}

TEST_F(CameraScene, BroadcastViewsFreezeOnABallOutOfPlay)
{
    cutto(0);
    CAMERAREC before = camerarecord;
    focus = {300, 0, L() + 300};
    ballstate.outpos = {280, 40, L()};
    for (int i = 0; i < 10; ++i)
        CAMERA_update(1);
    EXPECT_EQ(camerarecord.eyex, before.eyex);
    EXPECT_EQ(camerarecord.eyez, before.eyez);
    // ... unless the match is over.
    matchstate.phase = 13;
    CAMERA_update(1);
    EXPECT_NE(camerarecord.eyez, before.eyez);
}

TEST_F(CameraScene, FunctionKeysChooseBroadcastModesButNotAllIndoors)
{
    // No key held: nothing happens.
    CAMERA_functionkeys();
    EXPECT_EQ(camerastate.requests.count, 0);
    CAMERA_init(0, 3);
    // The indoor field of view of the tactical views.
    EXPECT_EQ(CAMERA_modefov(7), 57);
    EXPECT_EQ(CAMERA_modefov(32), 57);
    CAMERA_init(0, 1);
    EXPECT_EQ(CAMERA_modefov(7), 60);
    EXPECT_EQ(CAMERA_modefov(30), 20);
    directorstate.setpiecekind = 2;
    ballstate.pos.x = -5;
    EXPECT_EQ(CAMERA_modefov(10), 17);
}

TEST_F(CameraScene, FollowLeadsTowardsTheGoalUnderAttack)
{
    matchplayers[0].team = &matchteams[0];
    matchteams[0].end = 0; // attacks +z
    matchstate.owner = &matchplayers[0];
    camerastate.lookahead = focus;
    camerastate.elapsed = 1;
    SIMPOINT target{};
    for (int i = 0; i < 40; ++i)
        CAMERA_follow(&target, &focus, 320, 240);
    EXPECT_EQ(camerastate.followdirection, 1);
    EXPECT_EQ(target.z, 300 + 320);
    EXPECT_LT(target.x, 200); // drawn in towards the middle of the goal
    matchteams[0].end = 1;
    for (int i = 0; i < 400; ++i)
        CAMERA_follow(&target, &focus, 320, 240);
    EXPECT_EQ(camerastate.followdirection, -1);
    EXPECT_EQ(target.z, 300 - 240);
    matchstate.owner = nullptr;
}

TEST_F(CameraScene, OpeningSequenceWaitsForReleaseThenRunsItsStages)
{
    CAMERA_setmode(3);
    cutto(15);
    for (int i = 0; i < 100; ++i)
        CAMERA_update(1);
    EXPECT_EQ(camerastate.openingstage, 0); // held until released
    CAMERA_releaseintro();
    CAMERA_update(1);
    EXPECT_EQ(camerastate.openingstage, 1);
    // Outdoors at venue 0: 490 + 60 + 300 + 400 frames, each stage ending
    // when its countdown passes below 0.
    int32_t frames = 0;
    std::vector<int32_t> changes;
    int32_t stage = 1;
    while (camerastate.mode == 15 && frames < 3000) {
        CAMERA_update(1);
        ++frames;
        if (camerastate.openingstage != stage) {
            stage = camerastate.openingstage;
            changes.push_back(frames);
        }
    }
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0], 491);
    EXPECT_EQ(changes[1], 491 + 61);
    EXPECT_EQ(changes[2], 491 + 61 + 301);
    EXPECT_EQ(changes[3], 491 + 61 + 301 + 401); // back to 0, the chosen mode requested
    EXPECT_EQ(camerastate.mode, 3);
}

TEST_F(CameraScene, OrbitInputKeepsItsRanges)
{
    CAMERA_orbitinput(70000, -5000, 100000, 500);
    EXPECT_EQ(camerastate.freeorbit, 70000 & 0xFFFF);
    EXPECT_EQ(camerastate.freeradius, 480);
    EXPECT_EQ(camerastate.freeelevation, 13440);
    EXPECT_EQ(camerastate.freefov, 100);
    cutto(16);
    EXPECT_EQ(camerastate.fov, 100);
    EXPECT_EQ(camerarecord.yaw, (camerastate.freeorbit + 0x4000) & 0xFFFF);
}

} // namespace
} // namespace kova
