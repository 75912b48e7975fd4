// Whole matches as broadcast: the camera, the director and the replays
// bound to a seeded headless match of computer teams, replays on.
#include "match/view/director.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "match/engine/hooks.h"
#include "match/engine/match.h"
#include "match/engine/testhost.h"
#include "match/view/camera.h"
#include "match/view/playback.h"
#include "match/view/replay.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "tools/viewhost.h"

namespace kova {
namespace {

// At file scope because the event lambda captures nothing and so cannot reach a local set.
std::set<int32_t> raised;

// Each test needs the synthetic disc and is skipped without it. A match is started and stopped
// inside play, so one test can run several.
class Broadcast : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        TEAMDB_reset();
        MATCHSETUP_reset();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
    }
    // Runs after a skip and after play has already stopped the host, so VIEWHOST_stop must accept
    // a repeated call.
    void TearDown() override { VIEWHOST_stop(); }

    // Plays a bound match 'steps' simulation steps; the events raised are
    // noted, each step's live frame kept and each replayed step's work
    // frame checked against it; the digest of every engine step returned.
    std::vector<uint64_t> play(int32_t seed, int32_t steps, int32_t randomseed, int32_t cameramode,
                               int32_t* replayed = nullptr)
    {
        VIEWSETUP s;
        s.players = 1, s.bound = 1, s.seed = seed;
        VIEWHOST_start(s);
        MATCH_seteventhooks(
            [](int32_t e) {
                raised.insert(e);
                DIRECTOR_raise(e);
            },
            DIRECTOR_tick);
        ::srandom(uint32_t(randomseed));
        // A negative mode leaves the camera as the match start set it.
        if (cameramode >= 0)
            CAMERA_setmode(cameramode);
        std::vector<uint64_t> digests;
        std::vector<REPFRAME> live;
        // The frame present before the first step is kept too, so the last entry of live matches
        // the newest recorded frame.
        live.push_back(*replaystate.currentframe);
        int32_t checked = 0;
        for (int32_t i = 0; i < steps; ++i) {
            VIEWHOST_boundstep();
            if (VIEWHOST_replaying()) {
                // How far the playback lies behind the newest frame. With playcount 500 and
                // playposition 480 it is 20, and the frame is compared with the twenty-first from
                // the end of live.
                const size_t back = size_t(replaystate.playcount - playbackstate.playposition);
                if (back < live.size()) {
                    EXPECT_EQ(std::memcmp(replaystate.workframe, &live[live.size() - 1 - back], sizeof(REPFRAME)), 0)
                        << "replayed frame " << back << " steps back at step " << i;
                    ++checked;
                }
            } else {
                // Replayed steps add no live frame and no digest, so both lists count steps in
                // which the match itself ran.
                live.push_back(*replaystate.currentframe);
                digests.push_back(TESTHOST::hash(true, false));
            }
            if (i % 2 == 0)
                REPLAY_updatefocus(), CAMERA_update(2);
        }
        if (replayed)
            *replayed = checked;
        VIEWHOST_stop();
        return digests;
    }
};

TEST_F(Broadcast, AGoalReplaysTheFramesRecordedLiveAndTheEngineIgnoresTheCamera)
{
    int32_t replayed = 0;
    // The two runs share the match seed but differ in the srandom seed and the camera mode. Equal
    // digests show that neither reaches the engine.
    const std::vector<uint64_t> a = play(1, 6000, 1, -1, &replayed);
    EXPECT_GT(replayed, 0) << "no replay reached";
    const std::vector<uint64_t> b = play(1, 6000, 77, 3);
    // Replayed steps use up part of the 6000, so the runs may return different numbers of digests.
    // The shorter length is compared, and the lower limit stops a nearly empty run from passing.
    const size_t n = std::min(a.size(), b.size());
    ASSERT_GT(n, 1000u);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(a[i], b[i]) << "engine step " << i;
}

} // namespace
} // namespace kova
