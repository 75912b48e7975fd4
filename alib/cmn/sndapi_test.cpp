/*
 * Checks the channel allocation, handles, ramps, envelopes and server timing, and the setup and
 * detection of several sound cards. The fixture attaches a card of a chosen kind, and step() moves
 * time on by raising the timer by hand, so the tests can count exact server steps. Tests of a
 * driver alone call iSNDinit directly and must call iSNDrestore themselves, because SNDrestore in
 * TearDown returns -10 without SNDinit.
 */
#include "alib/cmn/sndapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "alib/dos/wssdrv.h"
#include "alib/mix/mixer.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "platform/dosfile.h"
#include "platform/soundcard.h"

namespace kova {
namespace {

// Counts the timer slots that hold iSNDserver: 1 while the driver runs, 0 after it is closed, and
// more if it was entered twice.
int timerslots()
{
    int n = 0;
    for (auto& s : tmrsub)
        n += s.load() == iSNDserver;
    return n;
}

struct SoundApi : ::testing::Test {
    // One second of a constant level at 22050 frames a second; play() loops it by default, so a
    // sound does not run out during a test.
    std::vector<int16_t> tone = std::vector<int16_t>(22050, 1000);

    void SetUp() override
    {
        memtestinit();
        restoretimer();
        // Settings of the machine running the tests would otherwise steer the card detection.
        for (const char* v : {"BLASTER", "WSSDMA", "SNDSCAPE", "ULTRASND"})
            unsetenv(v);
        setenv("BLASTER", "A220 I5 D1 H5", 1);
        soundcard_attachkind(SOUNDCARD_SB16);
        inittimer(100);
    }
    void TearDown() override
    {
        SNDrestore();
        restoretimer();
        unsetenv("BLASTER");
    }
    // A failed ASSERT leaves only this helper; the test body that called it still goes on.
    void start() { ASSERT_EQ(SNDinit(0xFFFFFFFFu, 5), 0); }
    // A sound on a fresh channel of the given priority.
    int32_t play(int32_t priority, int32_t frames = 22050, bool loop = true)
    {
        int32_t h = -1;
        int32_t c = iSNDallocchan(0xFFFF, 1, priority, &h);
        if (c < 0)
            return c;
        sndchannels[size_t(c)].samplerate = 22050;
        sndchannels[size_t(c)].sampleframes = frames;
        EXPECT_EQ(iSNDmixstart(c, 4, 0, 1, tone.data(), frames, 0, loop ? frames : 0, 127, 127, 0x10000, 0), 0);
        return h;
    }
    void step(int n = 1)
    {
        for (int i = 0; i < n; i++)
            platform_raise(0);
    }
};

TEST_F(SoundApi, NothingWorksBeforeInit)
{
    EXPECT_EQ(SNDover(0), -10);
    EXPECT_EQ(SNDstop(0), -10);
    EXPECT_EQ(SNDvol(0, 10), -10);
    EXPECT_EQ(SNDfade(0, 1, 10), -10);
    EXPECT_EQ(SNDtimeleft(0), -10);
    EXPECT_EQ(SNDrestore(), -10);
}

TEST_F(SoundApi, InitTwiceChangesNothing)
{
    start();
    int32_t h = play(50);
    ASSERT_GE(h, 0);
    // Asks for card 3 on purpose: the call reports success, yet driver 5, the sound and the single
    // timer slot stay.
    EXPECT_EQ(SNDinit(0xFFFFFFFFu, 3), 0);
    EXPECT_EQ(gDriver, 5);
    EXPECT_EQ(SNDover(h), 0);
    EXPECT_EQ(timerslots(), 1);
}

TEST_F(SoundApi, ModesAndCaps)
{
    EXPECT_EQ(SNDcaps(0), 0u);
    EXPECT_EQ(SNDcaps(7), 0u);
    EXPECT_EQ(SNDcaps(1), 0x808u);
    EXPECT_EQ(iSNDverifymode(0xFFFFFFFFu, 5), 0x808u);
    EXPECT_EQ(iSNDverifymode(0xFFFFFFFFu, 3), 0x801u);
    EXPECT_EQ(iSNDverifymode(0x2002, 3), 0x101u); // neither offered: 8-bit mono at 8,000 Hz
    EXPECT_EQ(iSNDverifymode(0x2002, 4), 0x102u);
    ASSERT_EQ(iSNDinit(0x0C08, 5), 0);
    EXPECT_EQ(outputrate, 22050);
    // A mode without a rate bit is refused here, whereas iSNDverifymode would have filled one in.
    EXPECT_EQ(iSNDinit(0x0008, 5), -8);
    iSNDrestore();
}

TEST_F(SoundApi, AllocationByPriority)
{
    start();
    std::vector<int32_t> handles;
    for (int i = 0; i < 16; i++) {
        handles.push_back(play(60));
        // Without a step in between, the start ticks would be equal and the lowest channel number
        // would decide, not the age.
        step(); // each a step older than the next
    }
    int32_t h = -1;
    EXPECT_EQ(iSNDallocchan(0xFFFF, 1, 50, &h), -9);
    // An equal priority takes the oldest.
    int32_t fresh = play(60);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(fresh & 31, handles[0] & 31);
    EXPECT_EQ(SNDover(handles[0]), 1);
    EXPECT_EQ(SNDstop(handles[0]), -8);
    EXPECT_EQ(SNDover(fresh), 0);
    // Above 102 nothing is taken away.
    SNDstopall();
    for (int i = 0; i < 16; i++)
        ASSERT_GE(play(110), 0);
    EXPECT_EQ(iSNDallocchan(0xFFFF, 1, 127, &h), -9);
}

TEST_F(SoundApi, MultiVoiceSoundsTakeDistinctChannels)
{
    start();
    // Free channels go out in ascending order, so these take 0 to 13. The mask 0x0007 then allows
    // only channels that are in use, and all three voices must be taken from weaker sounds
    // although 14 and 15 are free.
    for (int i = 0; i < 14; i++)
        ASSERT_GE(play(40), 0);
    int32_t h = -1;
    int32_t first = iSNDallocchan(0x0007, 3, 50, &h);
    ASSERT_GE(first, 0);
    const SNDCHANNEL& c = sndchannels[size_t(first)];
    std::vector<int> used = {first, c.voices[0], c.voices[1]};
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sndchannels[c.voices[0]].handle, -1);
    EXPECT_EQ(SNDstop(h), 0);
    for (int v : used)
        EXPECT_EQ(sndchannels[size_t(v)].allocated, 0);
}

TEST_F(SoundApi, FadesAndStops)
{
    start();
    int32_t h = play(50);
    // Zero ticks count as one, so the fade is complete after the next step.
    EXPECT_EQ(SNDfade(h, 0, 20), 0);
    step();
    EXPECT_EQ(sndchannels[size_t(h & 31)].rampvol, 20 << 16);
    EXPECT_EQ(sndchannels[size_t(h & 31)].effvol, 20);
    EXPECT_EQ(SNDvol(h, 128), -8);
    EXPECT_EQ(SNDfade(h, 10, -2), -8);
    // From 20 to -1 in four steps of 5.25: after three the ramp stands at 4.25 and the sound
    // lives, and the fourth reaches -1 and ends it.
    EXPECT_EQ(SNDfade(h, 4, -1), 0);
    step(3);
    EXPECT_EQ(SNDover(h), 0);
    step(2);
    EXPECT_EQ(SNDover(h), 1);
}

TEST_F(SoundApi, EnvelopeFallsThenEnds)
{
    start();
    step(); // the first call's double step
    int32_t h = play(50);
    static const int32_t env[] = {2, 127, 4, 27};
    SNDCHANNEL& c = sndchannels[size_t(h & 31)];
    c.envelope = env;
    c.envpoints = 2;
    c.envpoint = 0;
    c.envticks = 0;
    c.envlevel = 0;
    // The first step only reads the point {2, 127}; the next two add 63.5 each.
    step(3); // rise to 127
    EXPECT_EQ(c.envlevel >> 16, 127);
    // The step that reached 127 has already read the second point, so these give 102, 77 and 52.
    step(3); // fall by 25 a step
    EXPECT_EQ(c.envlevel >> 16, 52);
    EXPECT_EQ(SNDover(h), 0);
    step(); // reaches 27, the last point: over
    EXPECT_EQ(c.envlevel >> 16, 27);
    EXPECT_EQ(SNDover(h), 1);
}

TEST_F(SoundApi, ServerStepsAtTheTimerRate)
{
    start();
    EXPECT_EQ(audiotick, 0u);
    step();
    EXPECT_EQ(audiotick, 2u); // the very first call runs two
    step(10);
    EXPECT_EQ(audiotick, 12u);
    inittimer(200);
    // The new rate sets both counters back to zero, and this first call runs one step. The nine
    // calls after it bring servertick to 10 and the target to 5, so audiotick goes from 1 to 6.
    step();
    uint32_t after = audiotick;
    step(9);
    EXPECT_EQ(audiotick - after, 5u); // half the calls run a step
}

TEST_F(SoundApi, StepsOwedDuringACallRunWhenItLeaves)
{
    start();
    // Gets the double step of the first call out of the way, so that one timer call is one step
    // below.
    step();
    uint32_t before = audiotick;
    iSNDenteraudio();
    step(3);
    EXPECT_EQ(audiotick, before);
    EXPECT_EQ(servicesskipped.load(), 3);
    iSNDleaveaudio();
    EXPECT_EQ(audiotick, before + 3);
    EXPECT_EQ(servicesskipped.load(), 0);
}

// A server hook that calls the API does not eat the steps still owed.
void speechhook() { SNDover(0); }

TEST_F(SoundApi, OwedStepsSurviveHooksThatCallTheApi)
{
    start();
    step();
    // SNDover enters and leaves the audio section inside each server step. That inner leave finds
    // inaudioserver set and must not count off the steps still owed.
    speechserver = speechhook;
    uint32_t before = audiotick;
    iSNDenteraudio();
    step(3);
    iSNDleaveaudio();
    EXPECT_EQ(audiotick, before + 3);
}

TEST_F(SoundApi, FailedCardKeepsTheTimerUntilRestore)
{
    EXPECT_EQ(SNDinit(0xFFFFFFFFu, 2), -2); // no Windows Sound System here
    EXPECT_EQ(gDriver, 0);
    EXPECT_EQ(timerslots(), 0); // SNDinit shut the driver down again
    ASSERT_EQ(iSNDinit(0x808, 2), -2);
    EXPECT_EQ(timerslots(), 1);
    EXPECT_EQ(iSNDrestore(), 0);
    EXPECT_EQ(timerslots(), 0);
}

TEST_F(SoundApi, TimeLeftFollowsThePitch)
{
    start();
    int32_t h = play(50, 22050, false);
    EXPECT_EQ(SNDtimeleft(h), 100);
    SNDCHANNEL& c = sndchannels[size_t(h & 31)];
    c.bendrange = 12;
    EXPECT_EQ(SNDpitchbend(h, 127), 0); // nearly an octave up
    // Bend 127 lies 63 above the middle value 64; with a range of 12 that is 63 * 1200 / 64 = 1181
    // cents, and 120000 / 2381 leaves 50 ticks.
    EXPECT_EQ(SNDtimeleft(h), 100 * 1200 / (1200 + 63 * 1200 / 64));
    EXPECT_EQ(SNDpitchbend(h, 128), -8);
}

TEST_F(SoundApi, RandomRangeStaysInside)
{
    // 70000 is beyond the limit and is treated as 65536, and 0 can give only 0.
    for (int32_t range : {0, 1, 5, 100, 70000}) {
        int32_t r = std::min(range, 65536);
        for (int i = 0; i < 200; i++) {
            int32_t v = randrange(range);
            EXPECT_GE(v, -r);
            EXPECT_LE(v, r == 0 ? 0 : r - 1);
        }
    }
}

// Each driver's ring: reserved at twice its size in conventional memory.
TEST_F(SoundApi, RingSizes)
{
    struct CASE {
        int kind;
        SNDCARD card;
        uint32_t mode;
        const char* block;
        int32_t ringbytes;
    };
    const CASE cases[] = {{SOUNDCARD_SB, 3, 0x801, "DMA BUFFER", 1024}, {SOUNDCARD_SB, 3, 0x101, "DMA BUFFER", 512},
                          {SOUNDCARD_SBPRO, 4, 0x802, "DMABUF", 2048},  {SOUNDCARD_SB16, 5, 0x808, "DMABUF", 4096},
                          {SOUNDCARD_SB16, 5, 0x201, "DMABUF", 512},    {SOUNDCARD_WSS, 2, 0x2008, "DMA BUFFER", 8192},
                          {SOUNDCARD_WSS, 2, 0x802, "DMA BUFFER", 2048}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.mode);
        platform_resetcpu();
        inittimer(100);
        soundcard_attachkind(c.kind);
        ASSERT_GE(iSNDinit(c.mode, c.card), 0);
        MEMBLOCK* b = findnamedmemblock(c.block);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(getblocklen(b), 2 * c.ringbytes);
        iSNDrestore();
        EXPECT_EQ(findnamedmemblock(c.block), nullptr);
    }
}

TEST_F(SoundApi, CardsRefuseWhatTheyCannotDo)
{
    platform_resetcpu();
    soundcard_attachkind(SOUNDCARD_SBPRO);
    EXPECT_EQ(iSNDinit(0x808, 5), -2); // DSP 3.02 is too old for the 16
    // A refused iSNDinit still holds its timer slot, so each one is followed by a restore.
    iSNDrestore();
    EXPECT_EQ(iSNDinit(0x804, 5), -12);
    iSNDrestore();
    platform_resetcpu();
    soundcard_attachkind(SOUNDCARD_WSS);
    setenv("WSSDMA", "2", 1);
    EXPECT_EQ(wssDetectWSS(), -4);
    setenv("WSSDMA", "3", 1);
    // The accepted WSSDMA value comes back in the upper 16 bits, above 0x530.
    EXPECT_EQ(wssDetectWSS(), 0x530 + 3 * 65536);
    unsetenv("WSSDMA");
    EXPECT_EQ(iSNDinit(0x804, 2), -12);
    iSNDrestore();
}

// Soundscape settings: a missing key hands detection on to the next card.
TEST_F(SoundApi, SoundscapeSettings)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("kovass" + std::to_string(::getpid()));
    fs::create_directories(dir / "SS");
    dos_reset();
    dos_mapdrive(2, dir.string().c_str());
    setenv("SNDSCAPE", "C:\\SS", 1);
    platform_resetcpu();
    soundcard_attachkind(SOUNDCARD_SOUNDSCAPE);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // detection reads it.
    auto write = [&](const char* text) { std::ofstream(dir / "SS" / "SNDSCAPE.INI") << text; };
    write("[x]\nProduct=SoundFX\nPort=330\nDMA=1\nIRQ=2\nSBIRQ=7\nSBEnable=FALSE\n");
    EXPECT_EQ(iSNDdetectss(), 0);
    EXPECT_EQ(iSNDtestss(), 0);
    EXPECT_EQ(SNDdetectcard(), 6);
    // SBIRQ is the key left out this time.
    write("[x]\nProduct=SoundFX\nPort=330\nDMA=1\nIRQ=9\nSBEnable=true\n");
    EXPECT_EQ(iSNDdetectss(), -1);
    // With BLASTER gone as well, there is no next card to fall back on.
    unsetenv("BLASTER");
    EXPECT_EQ(SNDdetectcard(), -2);
    unsetenv("SNDSCAPE");
    EXPECT_EQ(iSNDdetectss(), -3);
    fs::remove_all(dir);
}

} // namespace
} // namespace kova
