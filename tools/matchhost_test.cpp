// The match host on the synthetic disc, headless on its virtual clock: a
// run repeats step for step and frame for frame; the library generator and
// the run-time generator (commentary remarks, turf) change no step's digest;
// the captured frames are PNG files of the whole screen.
#include "tools/matchhost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "services/svctest.h"

namespace kova {
namespace {

struct MatchHost : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override
    {
        if (svcdiscdir().empty())
            GTEST_SKIP() << "KOVA_DISC not set";
        setenv("KOVA_VIDEO", "headless", 1);
        setenv("KOVA_AUDIO", "none", 1);
        unsetenv("KOVA_INPUT");
        dir = std::filesystem::temp_directory_path() /
            ("matchhost_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    MATCHHOSTRESULT run(const std::string& name, uint32_t randomseed, uint32_t rand15seed)
    {
        MATCHHOSTSETUP s;
        s.seed = 11;
        s.randomseed = randomseed;
        s.rand15seed = rand15seed;
        s.maxframes = 360;
        s.captureevents = 0;
        s.capture = {90, 170};
        s.out = (dir / name).string();
        s.digestlog = (dir / (name + ".log")).string();
        MATCHHOSTRESULT r;
        EXPECT_EQ(MATCHHOST_run(s, &r), 0);
        return r;
    }
};

TEST_F(MatchHost, ARunRepeatsAndOtherGeneratorsChangeNoStep)
{
    // Runs a and b each in a process of its own, as a run played again
    // would be; c here with other generator seeds.
    for (const char* name : {"a", "b"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const MATCHHOSTRESULT r = run(name, 0, 0);
            std::_Exit(r.frames == 360 && r.steps >= 170 && r.steps <= 180 && !r.finished &&
                               r.captures.size() == 3
                           ? 0
                           : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    }
    const MATCHHOSTRESULT c = run("c", 12345, 777);
    EXPECT_EQ(c.frames, 360); // 60 frames a virtual second, 30 steps
    const std::string loga = read(dir / "a.log");
    ASSERT_FALSE(loga.empty());
    EXPECT_EQ(loga, read(dir / "b.log"));
    EXPECT_EQ(loga, read(dir / "c.log"));
    // The same run shows the same frames; PNG files with the signature and
    // a 640 x 480 header.
    for (const char* f : {"step90.png", "step170.png"}) {
        const std::string pa = read(dir / "a" / f);
        ASSERT_GT(pa.size(), 1000u) << f;
        EXPECT_TRUE(pa == read(dir / "b" / f)) << f;
        EXPECT_EQ(pa.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        EXPECT_EQ(pa.compare(16, 8, std::string("\0\0\x02\x80\0\0\x01\xe0", 8)), 0);
    }
}

} // namespace
} // namespace kova
