// Saved competitions across processes: the competition host saves in one
// run and loads in a fresh one. Every field comes back as saved, and with
// the generators reseeded at that point in both runs (they are not saved)
// playing on gives the unbroken run's outcome.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kova {
namespace {

namespace fs = std::filesystem;

class CompHost : public ::testing::Test {
public:
    fs::path root, program;
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc)
            GTEST_SKIP() << "needs the synthetic disc";
        program = fs::path(disc).parent_path() / "hosts" / "comphost";
        // Beside the disc the build puts the host: a missing one is a broken
        // build, not a reason to pass having tested nothing.
        ASSERT_TRUE(fs::exists(program)) << program << " is missing: build the comphost target";
        root = fs::temp_directory_path() / ("kova_comphost_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "fedata");
        // The installer's options: English, no sound, the disc in D:.
        std::ofstream(root / "INSTALL.DAT", std::ios::binary).write("\0\0\0\1\4", 5);
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }
    // Runs the host; the dump's sections by label.
    int run(const std::string& args, const std::string& dump)
    {
        std::string command = "cd '" + root.string() +
                              "' && env KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_MOUSE=none "
                              "KOVA_DRIVE_C='" +
                              root.string() + "' timeout 30 '" + program.string() + "' " + args + " dump='" +
                              (root / dump).string() + "' >/dev/null 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs the host with the standard output kept in a file of the root.
    int runwithoutput(const std::string& args, const std::string& dump, const std::string& out, int seconds)
    {
        std::string command = "cd '" + root.string() +
                              "' && env KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_MOUSE=none "
                              "KOVA_DRIVE_C='" +
                              root.string() + "' timeout " + std::to_string(seconds) + " '" + program.string() +
                              "' " + args + " dump='" + (root / dump).string() + "' >'" + (root / out).string() +
                              "' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string section(const std::string& dump, const std::string& label)
    {
        std::ifstream in(root / dump);
        std::string line, out;
        bool inside = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[')
                inside = line == "[" + label + "]";
            else if (inside)
                out += line + "\n";
        }
        return out;
    }
};

struct CASE {
    const char* mode;
    int kind, after;
    const char* humans;
    int slot;
};

void roundtrip(CompHost& host, const CASE& c)
{
    const std::string common = std::string("mode=") + c.mode + " kind=" + std::to_string(c.kind) +
                               " humans=" + c.humans + " reseed=77 ";
    const std::string a = "a" + std::to_string(c.slot), b = "b" + std::to_string(c.slot);
    ASSERT_EQ(host.run(common + "seed=3 save=" + std::to_string(c.slot) + " after=" + std::to_string(c.after), a), 0);
    // Another start-up seed: only the file and the reseed carry over.
    ASSERT_EQ(host.run(common + "seed=11 load=" + std::to_string(c.slot), b), 0);
    const std::string saved = host.section(a, "saved"), loaded = host.section(b, "loaded");
    // Saved part-way: at least 'after' matches played, not all.
    const size_t at = saved.find(" m "), cur = saved.find(" current ");
    ASSERT_TRUE(at != std::string::npos && cur != std::string::npos) << saved;
    const int matches = std::atoi(saved.c_str() + at + 3), current = std::atoi(saved.c_str() + cur + 9);
    EXPECT_GE(current, c.after - 1);
    EXPECT_LT(current, matches - 1);
    EXPECT_EQ(loaded, saved);
    const std::string finala = host.section(a, "final"), finalb = host.section(b, "final");
    if (std::string(c.mode) == "season") {
        // Every match of the calendar played, the title decided.
        EXPECT_NE(finala.find(" current " + std::to_string(matches - 1) + "\n"), std::string::npos) << finala;
        EXPECT_NE(finala.find(" decided 1\n"), std::string::npos) << finala;
    } else {
        ASSERT_NE(finala.find("champion "), std::string::npos) << finala;
        EXPECT_EQ(finala.find("champion -1"), std::string::npos) << "played to the champion";
    }
    EXPECT_EQ(finalb, finala);
}

// A season of 18 teams saved in its second month, after the human team's
// first matches, played on to its last match.
TEST_F(CompHost, ASavedSeasonLoadsWholeInAFreshProcessAndPlaysOnAsTheUnbrokenRun)
{
    roundtrip(*this, {"season", 7, 20, "0", 3});
}

// A tournament of groups of six and four saved inside its group stage,
// played on through its play-off.
TEST_F(CompHost, ASavedTournamentLoadsWholeInAFreshProcessAndPlaysOnAsTheUnbrokenRun)
{
    roundtrip(*this, {"tourn", 8, 7, "0", 1});
}

// A play-off of 16 saved inside its first round.
TEST_F(CompHost, ASavedPlayOffLoadsWholeInAFreshProcessAndPlaysOnAsTheUnbrokenRun)
{
    roundtrip(*this, {"playoff", 4, 5, "0,3", 2});
}

// The human matches of a play-off played by the real match, headless: each
// runs to its end (a whole match costs some seconds, so the run is asked
// for with KOVA_REALMATCH=1), and the bracket records every one of them
// with the score the match ended with; a match cut short by the frame limit
// is not recorded and the host stops there.
TEST_F(CompHost, HumanMatchesArePlayedByTheRealMatchAndRecordedAsTheyEnded)
{
    if (!std::getenv("KOVA_REALMATCH"))
        GTEST_SKIP() << "set KOVA_REALMATCH=1 for whole matches";
    ASSERT_EQ(runwithoutput("mode=playoff kind=1 humans=0 match=real fps=1", "real", "real.txt", 120), 0);
    std::vector<std::pair<int, int>> played;
    {
        std::ifstream in(root / "real.txt");
        std::string line;
        while (std::getline(in, line)) {
            int k = 0, h = -1, a = -1, frames = 0;
            if (std::sscanf(line.c_str(), "match %d: %d-%d frames %d", &k, &h, &a, &frames) == 4) {
                EXPECT_EQ(line.find("(left)"), std::string::npos) << line;
                EXPECT_GT(frames, 100) << line;
                played.emplace_back(h, a);
            }
        }
    }
    ASSERT_FALSE(played.empty());
    // The human's slot carries the focus bit; its matches in bracket order.
    std::istringstream dump(section("real", "final"));
    std::string line;
    std::vector<unsigned> teams;
    std::vector<std::pair<int, int>> recorded;
    while (std::getline(dump, line)) {
        if (line.rfind("teams", 0) == 0) {
            std::istringstream t(line.substr(5));
            unsigned v;
            while (t >> std::hex >> v)
                teams.push_back(v);
        }
        unsigned m, reserved, round, home, away;
        int hs, as, day;
        if (std::sscanf(line.c_str(), "match %u: %u %u %x %x %d %d %d", &m, &reserved, &round, &home, &away, &hs, &as,
                        &day) == 8 &&
            home < teams.size() && away < teams.size() && ((teams[home] | teams[away]) & 0x1000))
            recorded.emplace_back(hs, as);
    }
    EXPECT_EQ(recorded, played);
    // A match cut short: not recorded, and the host stops after it.
    ASSERT_EQ(runwithoutput("mode=playoff kind=1 humans=0 match=real fps=1 frames=40", "cut", "cut.txt", 60), 0);
    std::ifstream cut(root / "cut.txt");
    std::string all((std::istreambuf_iterator<char>(cut)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("match 1: "), std::string::npos) << all;
    EXPECT_NE(all.find("(left)"), std::string::npos) << all;
    EXPECT_EQ(all.find("match 2: "), std::string::npos) << all;
}

} // namespace
} // namespace kova
