// Music streams on the emulated card: the playlist, files played one after
// another with no gap, and starts that fail without ending the program.
#include "audio/music.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/audiotest.h"
#include "lib/sys/cdromtest.h"
#include "lib/sys/cdstream.h"
#include "tools/asfwriter.h"

namespace kova {
namespace {

struct Music : AUDIOPARTS {
    void SetUp() override
    {
        AUDIOPARTS::SetUp();
        // The reader takes what the drive gives at once.
        cdspeed = 0;
        seekticks = 0;
        // Waits end: each system task call moves the clock on.
        addsystemtask(testclocktask, 0, 0);
        ++libticks;
    }
    void TearDown() override
    {
        delsystemtask(testclocktask);
        AUDIOPARTS::TearDown();
        defaultstreamspeed();
    }
    void tune(double seconds)
    {
        ASFSPEC spec;
        spec.compression = 2;
        spec.chunkframes = 441; // the pre-read's 50 chunks within a short file
        std::vector<int16_t> pcm(size_t(22050 * seconds));
        for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = int16_t(std::lround(9000 * std::sin(2 * M_PI * 440 * double(i) / 22050)));
        file("AUDIO\\STRM\\GAME1.ASF", ASF_stream(pcm, spec));
    }
    void serve(int hundredths)
    {
        for (int i = 0; i < hundredths; i++) {
            play(1);
            AUDIO_servicestream();
        }
    }
};

TEST_F(Music, FilesFollowEachOtherWithNoGap)
{
    tune(1.2);
    boot();
    AUDIO_setvolume(4, 100);
    EXPECT_EQ(AUDIO_startmusic(), 1);
    EXPECT_EQ(AUDIO_musicopen(), 1);
    EXPECT_NE(AUDIO_musicbuffer(), nullptr) << "GAMEQUE on demand";
    record();
    AUDIO_setmusicvolume(127);
    serve(420);
    std::vector<int16_t> out = stoprecording();
    int rate = soundcard_rate();
    ASSERT_GT(out.size(), size_t(rate * 4));
    // From the end of the fade in, every 10 ms carries the tune: three files
    // joined with no silence between them.
    size_t window = size_t(rate / 100);
    for (size_t at = size_t(rate); at + window < size_t(rate) * 41 / 10; at += window)
        ASSERT_GT(sndtestrms(out, at, window), 1000) << "silence at " << double(at) / rate << " s";
    EXPECT_NEAR(sndtestfrequency(out, size_t(rate), size_t(rate), rate), 440, 10);
    if (sndtesthavesox()) {
        std::string stat = sox("trim 1 3 stat");
        EXPECT_GT(sndteststat(stat, "RMS     amplitude"), 0.1) << stat;
    }
    // Twelve entries cycle in their shuffled order.
    int32_t order[MUSIC_ENTRIES];
    EXPECT_EQ(AUDIO_playorder(order), MUSIC_ENTRIES);
    AUDIO_dropmusic();
}

TEST_F(Music, AMissingFileLeavesMusicOffAndTheBufferFreedOnce)
{
    boot();
    AUDIO_setvolume(4, 100);
    EXPECT_EQ(AUDIO_startmusic(), 0);
    EXPECT_EQ(AUDIO_musicopen(), 0);
    EXPECT_EQ(AUDIO_musicbuffer(), nullptr);
    int32_t before[MUSIC_ENTRIES], after[MUSIC_ENTRIES];
    AUDIO_playorder(before);
    EXPECT_EQ(AUDIO_startmusic(), 0);
    AUDIO_playorder(after);
    EXPECT_EQ(before[0], after[0]) << "the next try uses the same file";
    // The front end's buffer: a failed start frees it, and the freeing that
    // follows must not free it again.
    AUDIO_allocmusicbuffer();
    ASSERT_NE(AUDIO_musicbuffer(), nullptr);
    EXPECT_EQ(AUDIO_startmusic(), 0);
    EXPECT_EQ(AUDIO_musicbuffer(), nullptr);
    AUDIO_freemusicbuffer();
    optionsrecord.value[OPT_MUSIC] = 1;
    FEAUDIO_startmusic();
    EXPECT_EQ(AUDIO_musicopen(), 0);
    EXPECT_EQ(AUDIO_servicestream(), AUDIO_servicestream());
}

TEST_F(Music, AtVolumeZeroServiceOnlyRunsTheSystemTasks)
{
    tune(1.0);
    boot();
    ASSERT_EQ(AUDIO_startmusic(), 1);
    AUDIO_setvolume(4, 0);
    int32_t order[MUSIC_ENTRIES];
    AUDIO_playorder(order);
    serve(50);
    int32_t now[MUSIC_ENTRIES];
    AUDIO_playorder(now);
    EXPECT_EQ(std::vector<int32_t>(order, order + 12), std::vector<int32_t>(now, now + 12))
        << "nothing queued while the channel is silent";
}

} // namespace
} // namespace kova
