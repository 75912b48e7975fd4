// Movie playback with the clock moved on by the player's own input polls:
// the pace on the tick clock, the sound track as the clock, input that stops
// the queue, a silent track, and a shown frame saved as a PNG.
#include "audio/movie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "alib/cmn/sndstream.h"
#include "audio/audiotest.h"
#include "audio/music.h"
#include "lib/gfx/display.h"
#include "lib/gfx/gfxtest.h"
#include "lib/sys/cdromtest.h"
#include "lib/sys/cdstream.h"
#include "platform/video.h"
#include "platform/windowchild.h"
#include "tools/asfwriter.h"
#include "tools/streamwriter.h"
#include "tools/tgvwriter.h"

namespace kova {
namespace {

struct Movies;
Movies* current;
uint32_t keyat; // the tick a key goes down, 0 never

struct SHOWN {
    uint32_t tick;
    int32_t frames;
    int32_t position; // the sound's chunks played, -1 without sound
};
std::vector<SHOWN> shown;

struct Movies : AUDIOPARTS {
    void SetUp() override
    {
        AUDIOPARTS::SetUp();
        gfxtestinit();
        ASSERT_EQ(initgraphics(640, 480, 8), 0);
        cdspeed = 0;
        seekticks = 0;
        current = this;
        keyat = 0;
        shown.clear();
        // Each poll of the input is a hundredth of a second of the machine.
        audiohooks.INPUT_anyinput = [] {
            current->play(1);
            return keyat && ticks.load() >= keyat ? 1 : 0;
        };
        MOVIE_shownhook = [](SHAPE*, int32_t frames) {
            shown.push_back({ticks.load(), frames, MOVIE_soundstate() == 1 ? SNDstreamtick() : -1});
        };
        addsystemtask(testclocktask, 0, 0);
        ++libticks;
    }
    void TearDown() override
    {
        delsystemtask(testclocktask);
        MOVIE_shownhook = nullptr;
        MOVIE_free();
        AUDIOPARTS::TearDown();
        defaultstreamspeed();
    }
    void movie(const BYTES& bytes) { file("VIDEO\\DAZUDE.TGV", bytes); }
    int32_t playit()
    {
        MOVIE_init();
        return MOVIE_play("C:\\VIDEO\\DAZUDE.TGV");
    }
};

TEST_F(Movies, WithAudioOffFramesComeAtFifteenASecond)
{
    movie(TGV_logomovie());
    boot();
    audiochannels.audioon = 0;
    EXPECT_EQ(playit(), 0);
    // Frames more than one late are decoded and dropped.
    ASSERT_GE(shown.size(), size_t(TGV_LOGOFRAMES) - 4);
    EXPECT_EQ(MOVIE_soundwanted(), 0);
    // Frame k is due at k x 6.67 ticks after the clock starts.
    for (size_t k = 1; k < shown.size(); k++) {
        double at = double(shown[k].tick - shown[0].tick);
        EXPECT_NEAR(at, double(k) * 100 / 15, 100.0 / 15 + 1) << k;
    }
}

// What the window shows, looked at every tick as a capture would: each frame
// drawn is on the screen at once, so the picture changes with every frame
// shown, at the movie's pace. (A child process of its own, as every window
// test; SDL's offscreen display where there is no other.)
TEST_F(Movies, TheWindowShowsEachFrameAsItIsDrawn)
{
    WINDOWTEST_INCHILD("Movies.TheWindowShowsEachFrameAsItIsDrawn");
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (video_setbackend(VIDEOBACKEND::window) != VIDEOBACKEND::window)
        GTEST_SKIP() << "no window could be opened here";
    struct HEADLESS {
        ~HEADLESS() { video_setbackend(VIDEOBACKEND::headless); }
    } back;
    movie(TGV_logomovie());
    boot();
    audiochannels.audioon = 0;
    static std::vector<uint32_t> changes; // the ticks at which the picture changed
    static uint64_t last;
    changes.clear();
    last = 0;
    audiohooks.INPUT_anyinput = [] {
        const uint32_t now = ticks.load();
        current->play(1);
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        // From the first frame on (before it the screen is black).
        if (!shown.empty() && video_shown(px, w, h)) {
            uint64_t hash = 1469598103934665603ull;
            for (uint32_t p : px)
                hash = (hash ^ p) * 1099511628211ull;
            if (hash != last)
                changes.push_back(now);
            last = hash;
        }
        return 0;
    };
    EXPECT_EQ(playit(), 0);
    ASSERT_GE(shown.size(), size_t(TGV_LOGOFRAMES) - 4);
    // Every frame shown changed the picture (the logo moves in each), at
    // the tick it was drawn, 6.67 ticks apart.
    ASSERT_EQ(changes.size(), shown.size());
    for (size_t k = 0; k < shown.size(); k++)
        EXPECT_EQ(changes[k], shown[k].tick) << "frame " << k << " shows when it is drawn";
    for (size_t k = 1; k < changes.size(); k++)
        EXPECT_NEAR(double(changes[k] - changes[0]), double(k) * 100 / 15, 100.0 / 15 + 1) << k;
}

TEST_F(Movies, TheSoundTrackIsTheClockAndPictureAndSoundStayWithinAFrame)
{
    movie(TGV_logomoviewithsound());
    boot();
    record();
    EXPECT_EQ(playit(), 0);
    std::vector<int16_t> out = stoprecording();
    ASSERT_EQ(shown.size(), size_t(TGV_LOGOFRAMES));
    int with = 0;
    for (const SHOWN& s : shown)
        if (s.position >= 0) {
            with++;
            EXPECT_LE(std::abs(s.position - (s.frames - 1)), 1) << "frame " << s.frames;
        }
    EXPECT_GT(with, TGV_LOGOFRAMES / 2) << "the sound was the clock";
    // The chime is heard: four seconds of it, at its level.
    int rate = soundcard_rate();
    EXPECT_GT(out.size(), size_t(rate) * 38 / 10);
    EXPECT_GT(sndtestrms(out, size_t(rate) / 2, size_t(rate)), 500);
    if (sndtesthavesox()) {
        std::string stat = sox("stat");
        EXPECT_GT(sndteststat(stat, "Length (seconds)"), 3.8) << stat;
        EXPECT_GT(sndteststat(stat, "RMS     amplitude"), 0.02) << stat;
    }
}

TEST_F(Movies, AnEmptyTrackStartsSilentAfter45Frames)
{
    // Nothing on the sound stream: the pre-read finds no data.
    movie(TGV_logomovie());
    boot();
    EXPECT_EQ(playit(), 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown[0].tick, 300u) << "three seconds of clock first";
    EXPECT_EQ(MOVIE_soundstate(), 2);
}

TEST_F(Movies, AKeyStopsTheQueueAndTheRestCountsAsPlayed)
{
    movie(TGV_logomovie());
    boot();
    MOVIE_init();
    MOVIE_queueclip(0);
    MOVIE_queueclip(5);
    MOVIE_queueclip(7); // category 1: not by number
    int32_t q[MOVIE_CLIPS];
    ASSERT_EQ(MOVIE_playqueue(q), 2);
    keyat = 100;
    EXPECT_EQ(MOVIE_playqueued(), 2);
    EXPECT_EQ(MOVIE_playqueue(q), 0);
    EXPECT_EQ(MOVIE_playedcount(0), 2);
    EXPECT_LT(shown.size(), size_t(TGV_LOGOFRAMES));
    // A category never runs dry: its played clips come back.
    MOVIE_queuerandom(1);
    MOVIE_queuerandom(1);
    keyat = 1;
    EXPECT_EQ(MOVIE_playqueued(), 2);
    EXPECT_EQ(MOVIE_playedcount(1), 2);
    MOVIE_queuerandom(1);
    EXPECT_EQ(MOVIE_playqueue(q), 1);
    EXPECT_EQ(MOVIE_playedcount(1), 0);
}

TEST_F(Movies, AMovieUnderMusicStopsTheMusicFirst)
{
    ASFSPEC spec;
    spec.compression = 2;
    spec.chunkframes = 441;
    file("AUDIO\\STRM\\GAME1.ASF", ASF_stream(std::vector<int16_t>(22050 * 2, 3000), spec));
    movie(TGV_logomoviewithsound());
    boot();
    ASSERT_EQ(AUDIO_startmusic(), 1);
    EXPECT_EQ(playit(), 0);
    EXPECT_EQ(AUDIO_musicopen(), 0);
    EXPECT_EQ(MOVIE_soundstate(), 1) << "the movie's sound played";
}

TEST_F(Movies, AShownFrameSavesAsAPng)
{
    movie(TGV_logomovie());
    boot();
    audiochannels.audioon = 0;
    keyat = 0;
    MOVIE_shownhook = [](SHAPE*, int32_t frames) {
        if (frames == 20)
            keyat = ticks.load();
    };
    EXPECT_EQ(playit(), 2);
    video_refresh();
    std::string png = (dir / "frame.png").string();
    ASSERT_EQ(video_savepng(png.c_str()), 1);
    std::string out = sndtestrun("/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" + png +
                                 "').convert('RGB'); print(i.size[0], i.size[1], len(set(i.getdata())))\"");
    int w = 0, h = 0, colours = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &w, &h, &colours), 3) << out;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_GT(colours, 2) << "the logo, not a blank screen";
}

} // namespace
} // namespace kova
