/*
 * Runs the speech sequencer and the crowd ambience on a test sound card and checks their return
 * codes, timing, channel use and recorded sound. One fixture synthesizes its bank of tones, the
 * other reads a bank and its description from a disc directory. Both add the bank after start(),
 * and both shut their engine down before the base fixture's TearDown. Time moves in two ways:
 * play() advances it by hundredths of a second, while direct calls of SNDambientserver step the
 * envelope an exact number of times.
 */
#include "alib/cmn/sndseq.h"

#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndtest.h"
#include "tools/bankwriter.h"
#include "tools/crowdwriter.h"

namespace kova {
namespace {

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// it.
BYTES discfile(const std::string& path)
{
    const char* disc = std::getenv("KOVA_DISC");
    std::ifstream f(std::string(disc ? disc : "disc") + "/" + path, std::ios::binary);
    return BYTES((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Shows whether loops and one-shots took a channel and whether stopping gave it back.
int32_t busychannels()
{
    int32_t n = 0;
    for (const SNDCHANNEL& c : sndchannels)
        n += c.allocated != 0;
    return n;
}

struct Sequencer : SNDTESTCARD {
    // Three phrases of 0.3 s: 441, 662 and 882 Hz.
    BANKFILES phrases;
    int32_t bank = -1;

    void SetUp() override
    {
        SNDTESTCARD::SetUp();
        std::vector<BANKSOUND> s;
        for (double hz : {441.0, 661.5, 882.0}) {
            // 6615 samples at 22050 Hz last 30 ticks, the unit in which leads and start times are
            // measured.
            std::vector<int16_t> pcm = SYNTH_tone(hz, 22050, 6615, 9000);
            SYNTH_fade(pcm, 40);
            s.push_back(BANK_sound(pcm, 22050));
        }
        phrases = BANK_make(s);
        start();
        ASSERT_EQ(SNDbankadd(&bank, phrases.header.data(), int32_t(phrases.header.size()), phrases.samples.data(),
                             int32_t(phrases.samples.size())),
                  8);
    }
    void TearDown() override
    {
        // Also runs after a test that has closed the sequencer itself, so the result is ignored.
        SNDseqclose();
        SNDTESTCARD::TearDown();
    }
};

TEST_F(Sequencer, PlaysPhrasesInOrderWithTheirLeads)
{
    ASSERT_EQ(SNDseqopen(127), 0);
    EXPECT_EQ(SNDseqadd(bank, 0, 0), 0);
    EXPECT_EQ(SNDseqadd(bank, 1, 0), 1);
    EXPECT_EQ(SNDseqadd(bank, 2, 10), 2); // starts 0.1 s before the second ends
    EXPECT_EQ(SNDseqentrystatus(0), 8);
    EXPECT_EQ(SNDseqstatus(), 2);
    ASSERT_EQ(SNDseqplay(), 0);
    EXPECT_EQ(SNDseqstatus(), 3);
    record();
    // The tick at which each entry is first seen with status 3; 0 means not seen yet.
    uint32_t started[3] = {0, 0, 0};
    // The phrases take about 80 ticks (30 + 30 + 30 - 10), so 120 leave time for the play flag to
    // clear and for silence to be recorded.
    for (int i = 0; i < 120; i++) {
        play(1);
        for (int e = 0; e < 3; e++)
            if (!started[e] && SNDseqentrystatus(e) == 3)
                started[e] = audiotick;
    }
    std::vector<int16_t> s = stoprecording();
    EXPECT_EQ(SNDseqstatus(), 2) << "the play flag clears after the last phrase";
    for (int e = 0; e < 3; e++)
        EXPECT_EQ(SNDseqentrystatus(e), 7);
    ASSERT_GT(started[0], 0u);
    EXPECT_NEAR(double(started[1] - started[0]), 30, 3) << "lead 0: after the first ends";
    // The second phrase lasts 30 ticks and the third starts 10 before its end, which is 20 after
    // the second's start.
    EXPECT_NEAR(double(started[2] - started[1]), 20, 3) << "lead 10: 0.1 s before the second ends";
    // The windows below count from the first audible sample, so a delay before the sound starts
    // does not shift them.
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 300)
        first++;
    double t0 = double(first) / 22050;
    EXPECT_NEAR(sndtestfrequency(s, size_t((t0 + 0.05) * 22050), 4410, 22050), 441, 15);
    // This window covers 0.35 to 0.45 s and ends before the third phrase joins at 0.5 s. The next
    // begins at 0.62 s, once the second has ended at 0.6 s, so each holds a single tone.
    EXPECT_NEAR(sndtestfrequency(s, size_t((t0 + 0.35) * 22050), 2205, 22050), 661.5, 15);
    EXPECT_NEAR(sndtestfrequency(s, size_t((t0 + 0.62) * 22050), 3300, 22050), 882, 15);
    // No gap between the first two: every 10 ms carries sound.
    for (double t = t0 + 0.01; t < t0 + 0.55; t += 0.01)
        EXPECT_GT(sndtestrms(s, size_t(t * 22050), 220), 1000) << t - t0;
    EXPECT_LT(sndtestrms(s, size_t((t0 + 1.0) * 22050), 2205), 50);
}

TEST_F(Sequencer, QueueLimitFadeAndClose)
{
    EXPECT_EQ(SNDseqadd(bank, 0, 0), -1) << "not open";
    EXPECT_EQ(SNDseqopen(128), -8);
    ASSERT_EQ(SNDseqopen(100), 0);
    for (int i = 0; i < 19; i++)
        ASSERT_EQ(SNDseqadd(bank, i % 3, 0), i);
    // The queue takes 19 entries, one less than SNDSEQENTRIES; the twentieth is refused and the
    // count stays.
    EXPECT_EQ(SNDseqadd(bank, 0, 0), -13);
    EXPECT_EQ(SNDseqcount(), 19);
    // The queue is still full here, so -8 instead of -13 shows that the lead is checked before the
    // room.
    EXPECT_EQ(SNDseqadd(bank, 0, -1), -8);
    SNDseqplay();
    play(10);
    EXPECT_EQ(SNDseqstatus(), 3);
    EXPECT_GE(SNDseqentryframe(0), 0);
    EXPECT_EQ(SNDseqfade(-2, 10), -8);
    // -1 is the lowest target accepted: it fades out, then stops, empties the queue and frees the
    // channels. The sequencer stays open until SNDseqclose.
    ASSERT_EQ(SNDseqfade(-1, 50), 0);
    play(50);
    EXPECT_EQ(SNDseqstatus(), 2) << "a fade to -1 stops the sequence";
    EXPECT_EQ(SNDseqcount(), 0);
    EXPECT_EQ(busychannels(), 0);
    EXPECT_EQ(SNDseqclose(), 0);
    EXPECT_EQ(speechserver, nullptr);
    EXPECT_EQ(SNDseqstatus(), -1);
}

struct Ambience : SNDTESTCARD {
    BANKFILES crowd;
    BYTES desc;
    int32_t bank = -1;

    void SetUp() override
    {
        SNDTESTCARD::SetUp();
        crowd = BANKFILES{discfile("AUDIO/CRWD/CRWD.BKH"), discfile("AUDIO/CRWD/CRWD.BKD")};
        desc = discfile("AUDIO/CRWD/CRWD");
        ASSERT_FALSE(desc.empty()) << "build the disc first";
        start();
        ASSERT_EQ(SNDbankadd(&bank, crowd.header.data(), int32_t(crowd.header.size()), crowd.samples.data(),
                             int32_t(crowd.samples.size())),
                  8);
    }
    void TearDown() override
    {
        SNDambientunload();
        SNDTESTCARD::TearDown();
    }
    // Passes the vector's own bytes, not a copy, because loading writes into them and tests look
    // at the result.
    int32_t load(BYTES& d) { return SNDambientload(bank, d.data(), int32_t(d.size())); }
};

// The crowd grows louder as the game's intensity rises; the WAV shows it.
TEST_F(Ambience, LevelsFollowTheIntensity)
{
    desc[7] = 100; // the intensity alone
    ASSERT_EQ(load(desc), 0);
    EXPECT_EQ(desc[5], 1);
    ASSERT_EQ(SNDambientstart(127), 0);
    EXPECT_EQ(busychannels(), 4);
    record();
    // One second at level 0, then 1.5 s at 511. The quiet window is 0.5 to 1.0 s; the loud one
    // starts at 2.0 s, a second after the change, to leave time for the climb.
    play(100);
    EXPECT_EQ(SNDambientmixlevel(), 0);
    ASSERT_EQ(SNDambientlevel(511), 0);
    // 511 is the highest level. The refused call leaves the earlier one in force, as the mix still
    // reaches 511.
    EXPECT_EQ(SNDambientlevel(512), -8);
    play(150);
    EXPECT_EQ(SNDambientmixlevel(), 511);
    std::vector<int16_t> s = stoprecording();
    double quiet = sndtestrms(s, size_t(0.5 * 22050), 11025);
    double loud = sndtestrms(s, size_t(2.0 * 22050), 11025);
    EXPECT_GT(quiet, 200) << "the murmur is there at level 0";
    EXPECT_GT(loud, quiet * 2) << quiet << " then " << loud;
    // The loops' volumes and pitch follow their tables at the mixed level.
    CRDLDATA d = CRDL_disccrowd();
    // Takes the busy channels in index order as loops 0 to 3, which holds only while no other
    // sound has a channel.
    for (int32_t c = 0, loop = 0; c < 16 && loop < 4; c++) {
        if (!sndchannels[size_t(c)].allocated)
            continue;
        // The ramp volume keeps its whole part in the upper 16 bits.
        EXPECT_EQ(sndchannels[size_t(c)].rampvol >> 16, d.volume[size_t(loop)][511]) << loop;
        EXPECT_EQ(sndchannels[size_t(c)].bend, d.pitch[size_t(loop)][511]) << loop;
        loop++;
    }
}

TEST_F(Ambience, IntensityEnvelopeAndEvents)
{
    // The intensity alone: 12 a call, 0 to 511 in 43 calls.
    desc[7] = 100;
    ASSERT_EQ(load(desc), 0);
    ASSERT_EQ(SNDambientstart(127), 0);
    SNDambientlevel(511);
    // 42 calls of 12 give 504; the next would give 516 and is held at 511.
    for (int i = 0; i < 42; i++)
        SNDambientserver();
    EXPECT_EQ(SNDambientmixlevel(), 504);
    SNDambientserver();
    EXPECT_EQ(SNDambientmixlevel(), 511);
    // Unloading while the loops run also stops them and removes the server hook.
    EXPECT_EQ(SNDambientunload(), 0);
    EXPECT_EQ(crowdserver, nullptr);
    EXPECT_EQ(busychannels(), 0);

    // The envelope alone, fixed levels: it settles on the lull, an event
    // lifts it, a weaker event only plays its one-shot.
    CRDLDATA c = CRDL_disccrowd();
    c.share = 0;
    // Equal levels and zero ranges leave one resting level, so two runs can be compared call by
    // call.
    c.lull = c.swell = 100;
    c.lullrange = c.swellrange = 0;
    c.fallrange = c.riserange = 0;
    // The attack has 16 fractional bits, so this is 511 whole levels a call.
    c.events[1].attack = 511 << 16; // to its peak in one call
    c.events[4].peak = 200;
    BYTES d = CRDL_description(c);
    ASSERT_EQ(load(d), 0);
    EXPECT_EQ(load(d), -1) << "bound already";
    SNDambientlevel(511);
    // The same run twice, the second with a weaker event in it.
    std::vector<int32_t> runs[2];
    for (int weak = 0; weak < 2; weak++) {
        ASSERT_EQ(SNDambientstart(127), 0);
        for (int i = 0; i < 400; i++)
            SNDambientserver();
        EXPECT_EQ(SNDambientmixlevel(), 100) << "settled on the lull; the intensity has no weight";
        ASSERT_EQ(SNDambientevent(1), 0);
        SNDambientserver();
        EXPECT_EQ(SNDambientmixlevel(), 500) << "the goal: up by its step";
        if (weak) {
            int32_t before = busychannels();
            // The channel is taken inside the event call itself, as no server call comes before
            // the count.
            ASSERT_EQ(SNDambientevent(4), 0); // peak 200, below the level
            EXPECT_EQ(busychannels(), before + 1) << "its one-shot plays";
        }
        for (int i = 0; i < 20; i++) {
            SNDambientserver();
            runs[weak].push_back(SNDambientmixlevel());
        }
        // Only the first run is stopped, so that the second can start; the second stays running
        // for the fade below.
        if (!weak) {
            ASSERT_EQ(SNDambientstop(), 0);
        }
    }
    EXPECT_EQ(runs[1], runs[0]) << "the envelope goes on as before";
    EXPECT_LT(runs[0].back(), 500) << "falling toward the lull";
    EXPECT_EQ(SNDambientevent(16), -8);
    EXPECT_EQ(SNDambientevent(9), -8) << "disabled";

    // Fade out, resume, stop, unload; loaded again it is not relocated twice.
    play(160); // the one-shots end
    ASSERT_EQ(SNDambientfadeout(20), 0);
    // The state changes as soon as the fade is asked for, and events are refused from then on.
    EXPECT_EQ(SNDambientstate(), 3);
    EXPECT_EQ(SNDambientevent(1), -1);
    play(25);
    EXPECT_EQ(busychannels(), 0);
    ASSERT_EQ(SNDambientresume(), 0);
    EXPECT_EQ(SNDambientstate(), 2);
    EXPECT_EQ(busychannels(), 4);
    ASSERT_EQ(SNDambientstop(), 0);
    EXPECT_EQ(SNDambientstate(), 1);
    EXPECT_EQ(busychannels(), 0);
    EXPECT_EQ(SNDambientstop(), -1);
    ASSERT_EQ(SNDambientunload(), 0);
    EXPECT_EQ(d[5], 1);
    // A copy at another address with byte 5 already set: loading must leave every byte alone, and
    // the loops must still start.
    BYTES again = d;
    ASSERT_EQ(load(again), 0);
    EXPECT_EQ(again, d);
    ASSERT_EQ(SNDambientstart(127), 0);
    EXPECT_EQ(busychannels(), 4);
}

TEST_F(Ambience, HostileDescriptionsAreRefused)
{
    BYTES wrong = desc;
    wrong[0] = 'X';
    EXPECT_EQ(load(wrong), -7);
    BYTES version = desc;
    version[4] = 3;
    EXPECT_EQ(load(version), -11);
    BYTES cut(desc.begin(), desc.end() - 1);
    EXPECT_EQ(load(cut), -7) << "the last table runs past the end";
    BYTES far = desc;
    // Adding any table size to this offset overflows a signed 32-bit sum.
    putle32(&far[296], 0x7FFFFFFF);
    EXPECT_EQ(load(far), -7);
    BYTES back = desc;
    // A negative offset falls before the description, even if counted from its own field: 328 -
    // 400 = -72.
    putle32(&back[328], uint32_t(-400));
    EXPECT_EQ(load(back), -7);
    // Cut between the two fields changed above, so the one at 328 is itself outside the buffer.
    BYTES head(desc.begin(), desc.begin() + 300);
    EXPECT_EQ(load(head), -7);
    EXPECT_EQ(SNDambientstate(), 0);
    // A peak above the level range does not index past the tables.
    CRDLDATA c = CRDL_disccrowd();
    c.events[0].peak = 65535;
    c.events[0].step = 65535;
    // Just under 256 levels a call, enough to cross the whole range in two.
    c.events[0].attack = 65535 << 8;
    BYTES d = CRDL_description(c);
    ASSERT_EQ(load(d), 0);
    ASSERT_EQ(SNDambientstart(127), 0);
    for (int i = 0; i < 50; i++)
        SNDambientserver();
    // 511 is the last index of a loop's volume and pitch tables.
    EXPECT_LE(SNDambientmixlevel(), 511);
}

} // namespace
} // namespace kova
