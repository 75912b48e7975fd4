// The match host on the synthetic disc, headless on its virtual clock: a run
// played back from its recorded input repeats step for step and frame for
// frame; the captured frames are PNG files of the whole screen.
#include "hosts/matchhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/patch.h"
#include "audio/speech.h"
#include "lib/sys/timer.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "view/r3d.h"
#include "services/lang.h"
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
    // A run of 560 frames; the first records its input (the start screen left
    // by Esc), the other plays that recording back. The kick-off's panel
    // slides in over the captured steps.
    // The recording names its seeds (the match's, the library generator's
    // and the run-time generator's); a playback takes them from the log.
    MATCHHOSTRESULT run(const std::string& name, bool record)
    {
        MATCHHOSTSETUP s;
        if (record) {
            s.seed = 11;
            s.randomseed = 3;
            s.rand15seed = 4;
        }
        s.maxframes = 560;
        s.captureevents = 0;
        s.capture = {270, 276};
        s.out = (dir / name).string();
        s.digestlog = (dir / (name + ".log")).string();
        if (record) {
            const std::filesystem::path keys = dir / "keys.txt";
            std::ofstream(keys) << "1200 key esc down\n+1000 key esc up\n";
            setenv("KOVA_INPUT", keys.c_str(), 1);
            s.inputlog = (dir / "input.txt").string();
        } else {
            unsetenv("KOVA_INPUT");
            s.playback = (dir / "input.txt").string();
            EXPECT_EQ(MATCHHOST_readseeds(s.playback, &s), 1);
            EXPECT_EQ(s.seed, 11);
            EXPECT_EQ(s.randomseed, 3u);
            EXPECT_EQ(s.rand15seed, 4u);
        }
        MATCHHOSTRESULT r;
        EXPECT_EQ(MATCHHOST_run(s, &r), 0);
        return r;
    }
};

TEST_F(MatchHost, APlayedBackRunRepeatsStepsAndFrames)
{
    // The recording and its playback, each in a process of its own as a
    // new run would be. (Other seeds of the library and run-time generators
    // leave the steps alone but change frames: turf, cameras; the
    // acceptance in test.sh plays those back for the digests.)
    for (const char* name : {"a", "b"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const MATCHHOSTRESULT r = run(name, name[0] == 'a');
            // The language's texts are loaded as the shell loads them: the
            // start screen's title and lists print them.
            const char* title = LANG_text(238);
            const bool ok = r.steps >= 270 && r.steps <= 290 && !r.finished && r.captures.size() == 3 && title &&
                title[0] != 0;
            std::ofstream(dir / (std::string(name) + ".random")) << r.randomafter[0] << ' ' << r.randomafter[5];
            std::_Exit(ok && !HasFailure() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    }
    const std::string loga = read(dir / "a.log");
    ASSERT_FALSE(loga.empty());
    EXPECT_TRUE(loga == read(dir / "b.log"));
    // The devices' reads draw the library generator on every tick of the
    // recording (the game port's phase); the playback reads nothing, yet its
    // generator ends where the recording's did, so the views that draw it
    // (replay cameras, commentary) chose alike.
    EXPECT_EQ(read(dir / "a.random"), read(dir / "b.random"));
    // The match is under way by the end (the start screen was left): the
    // engine's digest moves.
    std::istringstream lines(loga);
    std::string step, engine, frame, last;
    int32_t changes = 0;
    while (lines >> step >> engine >> frame) {
        changes += engine != last;
        last = engine;
    }
    EXPECT_GT(changes, 5);
    // The captures are whole frames, the same in every run: the panel, the
    // menus and the overlay animate on the host's clock, not the timer's.
    // (The indexed PNG is written the same way from the same pixels and
    // palette, so equal files are equal frames.)
    for (const char* f : {"step270.png", "step276.png", "final.png"}) {
        const std::string pa = read(dir / "a" / f);
        ASSERT_GT(pa.size(), 1000u) << f;
        EXPECT_EQ(pa.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        EXPECT_EQ(pa.compare(16, 8, std::string("\0\0\x02\x80\0\0\x01\xe0", 8)), 0);
        EXPECT_TRUE(pa == read(dir / "b" / f)) << f;
    }
}

// A match played again (the in-match menu's restart) starts the engine on
// the next seed, 20 on, and keeps the graphics it has: only refreshed.
TEST_F(MatchHost, AMatchPlayedAgainTakesTheNextSeedAndKeepsItsGraphics)
{
    struct SEEN {
        int32_t seed = -1, firsttime = -1;
        const OTPOINT* points = nullptr;
    };
    static SEEN before, after;
    before = after = SEEN{};
    MATCHHOSTSETUP s;
    s.seed = 5;
    s.maxframes = 420;
    s.captureevents = 0;
    s.onframe = +[](int32_t frame) {
        SEEN* seen = frame == 200 ? &before : frame == 400 ? &after : nullptr;
        if (!seen)
            return;
        seen->seed = matchloopaux.seed;
        seen->firsttime = matchloopaux.firsttime;
        seen->points = r3dviewpoints;
        if (frame == 200)
            MATCHLOOP_restart();
    };
    MATCHHOSTRESULT r;
    ASSERT_EQ(MATCHHOST_run(s, &r), 0);
    EXPECT_EQ(before.seed, 5 + 20); // the next play's seed while the first runs
    EXPECT_EQ(after.seed, before.seed + 20);
    EXPECT_EQ(before.firsttime, 1);
    EXPECT_EQ(after.firsttime, 0);
    ASSERT_NE(before.points, nullptr);
    EXPECT_EQ(after.points, before.points);
}

// keyboard=N puts the keyboard on side N - 1 for the match: the in-match
// menu's set-up, which frees every slot, runs before the binding, not after.
TEST_F(MatchHost, TheKeyboardSettingHoldsInTheMatch)
{
    static CONTROLSLOT seen;
    for (const int32_t keyboard : {1, 2}) {
        seen = CONTROLSLOT{-1, 0, 2, 0, 0, 0, 0, -1};
        MATCHHOSTSETUP s;
        s.keyboard = keyboard;
        s.maxframes = 120;
        s.captureevents = 0;
        s.onframe = +[](int32_t frame) {
            if (frame == 100)
                seen = controlslots[0];
        };
        MATCHHOSTRESULT r;
        ASSERT_EQ(MATCHHOST_run(s, &r), 0);
        EXPECT_EQ(seen.machine, 0) << keyboard;
        EXPECT_EQ(seen.device, DEVICE_KEYBOARD) << keyboard;
        EXPECT_EQ(seen.side, keyboard - 1) << keyboard;
        EXPECT_EQ(seen.position, 0) << keyboard;
    }
}

// Two friendlies with their sound, as the shell plays them one after the
// other: the phrase cache filled before each with the name banks, refreshed
// when the director starts a set piece, the speech banks trimmed in each
// match (a minute of the timer passes every 300 frames) and freed after it.
// The cache's archives stay its own throughout: nothing frees them twice,
// and the second match says the phrases of the first again. A match with
// no set piece 1600 frames in has the loose ball put over the touch line:
// the throw-in is one.
TEST_F(MatchHost, ThePhraseCacheOutlivesTheTrimsAndTheMatch)
{
    struct SEEN {
        int32_t refreshes = 0, trims = 0, loaded = 0;
        int32_t matchrefreshes = 0;
    };
    static SEEN seen;
    seen = SEEN{};
    setenv("KOVA_AUDIO", ("wav:" + (dir / "match.wav").string()).c_str(), 1);
    // Esc leaves each match's start screen.
    const std::filesystem::path keys = dir / "keys.txt";
    std::ofstream(keys) << "1200 key esc down\n+1000 key esc up\n34533 key esc down\n+1000 key esc up\n";
    setenv("KOVA_INPUT", keys.c_str(), 1);
    AUDIO_resethooks();
    audiohooks.SPEECH_updatecache = [] {
        seen.refreshes += 1;
        seen.matchrefreshes += 1;
        SPEECH_updatecache();
    };
    audiohooks.SPEECH_trimbanks = [] {
        seen.trims += 1;
        SPEECH_trimbanks();
    };
    static constexpr int32_t matchframes = 2000; // 33 s of match time at 60 frames a second
    MATCHHOSTSETUP s;
    s.seed = 2;
    s.matches = 2;
    s.maxframes = matchframes;
    s.captureevents = 0;
    s.onframe = +[](int32_t frame) {
        // The frames count on through both matches.
        if (frame % matchframes == 0)
            seen.matchrefreshes = 0;
        if (frame % matchframes >= 1000 && !seen.matchrefreshes && matchstate.phase == PHASE_INPLAY &&
            !matchstate.owner && !ballstate.outofplay && !ballstate.held) {
            MATCHPLAYER* toucher = ballstate.lasttoucher;
            const SIMPOINT out = {pitch.halfwidth + 48, 0, ballstate.pos.z};
            BALL_setpos(&out, 0);
            ballstate.lasttoucher = toucher;
        }
        if (frame % 200 == 100)
            audiochannels.trimstamp = ticks.load() - 6001;
        if (frame % 100 == 50) {
            seen.loaded = std::max(seen.loaded, SPEECH_cacheloaded());
            // Every loaded phrase archive is filed and still the cache's.
            for (int32_t n = 0; n < SPEECH_cacheloaded(); n++) {
                PHRASESLOT* slot = SPEECH_cacheslot(n);
                ASSERT_NE(slot->bank, nullptr);
                EXPECT_EQ(slot->bank->holder, &slot->bank);
            }
        }
    };
    MATCHHOSTRESULT r;
    ASSERT_EQ(MATCHHOST_run(s, &r), 0);
    AUDIO_resethooks();
    EXPECT_GE(r.frames, 2 * s.maxframes);
    EXPECT_GE(seen.trims, 10);
    EXPECT_GE(seen.refreshes, 2) << "a set piece in each match";
    EXPECT_GT(seen.loaded, 1);
}

} // namespace
} // namespace kova
