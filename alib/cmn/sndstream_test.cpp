#include "alib/cmn/sndstream.h"

#include "alib/cmn/sndpatch.h"
#include "alib/cmn/sndtest.h"
#include "lib/sys/cdromtest.h"
#include "tools/asfwriter.h"
#include "tools/patchwriter.h"
#include "tools/streamwriter.h"

namespace kova {
namespace {

struct Streams : SNDTESTCARD {
    SCRATCHDISC* disc = nullptr;
    STREAM* stream = nullptr;

    void SetUp() override
    {
        SNDTESTCARD::SetUp();
        disc = new SCRATCHDISC;
        cdspeed = 0;
        seekticks = 0;
    }
    void TearDown() override
    {
        SNDstreamrestore();
        SNDrestore();
        if (stream)
            delstream(stream);
        delete disc;
        SNDTESTCARD::TearDown();
    }
    // A file on the scratch disc, its DOS name.
    std::string put(const std::string& name, const BYTES& bytes)
    {
        disc->put("AUDIO/STRM/" + name, bytes);
        return "D:\\AUDIO\\STRM\\" + name;
    }
    STREAM* open(const std::string& name, int32_t ring = 65536)
    {
        stream = initstream(ring, 2048, 0);
        EXPECT_NE(stream, nullptr);
        startstream(stream, name.c_str());
        return stream;
    }
    // Hundredths of a second with the reader and the stream serviced.
    void run(int hundredths, bool service = true)
    {
        for (int i = 0; i < hundredths; i++) {
            if (service) {
                streamreader();
                SNDstreamservice();
            }
            play(1);
        }
    }
};

std::vector<int16_t> tone(double hz, int seconds) { return SYNTH_tone(hz, 22050, 22050 * seconds, 9000); }

// The RMS of each 20 ms of the stretch: a gap or a repeat shows as a window
// out of line.
void expectsteady(const std::vector<int16_t>& s, double from, double to, double rms, const char* what)
{
    for (double t = from; t + 0.02 <= to; t += 0.02) {
        double r = sndtestrms(s, size_t(t * 22050), 441);
        ASSERT_NEAR(r, rms, rms * 0.15) << what << " at " << t << " s";
    }
}

TEST_F(Streams, PlaysFromTheDiscWithoutGapsAndEnds)
{
    if (!sndtesthavesox())
        GTEST_SKIP() << "sox is not installed";
    start();
    ASFSPEC spec;
    open(put("TONE.ASF", ASF_stream(tone(441, 2), spec)));
    EXPECT_EQ(SNDstreamtick(), -14);
    EXPECT_EQ(SNDstreamstatus(), -14);
    EXPECT_EQ(SNDstreaminit(stream, 6, 50, 65536, 0), 6);
    EXPECT_GT(SNDstreampercent(), 0);
    record();
    int32_t h = SNDstreamstartV(15, 127);
    ASSERT_GE(h, 0);
    EXPECT_EQ(SNDstreaminit(stream, 6, 50, 65536, 0), -1) << "a stream is started";
    EXPECT_EQ(SNDstreamstartV(15, 127), -1);
    EXPECT_EQ(SNDstreamstatus(), 3);
    run(150);
    EXPECT_GE(SNDstreamtick(), 13);
    EXPECT_EQ(SNDstreamchunkstoend() >= 0, true);
    run(80);
    EXPECT_EQ(SNDover(h), 1) << "the end chunk ends the sound after the last data";
    EXPECT_EQ(SNDstreamstatus(), 1);
    std::vector<int16_t> s = stoprecording();
    std::string stat = sox("remix 1 trim 0.1 1.7 stat");
    EXPECT_NEAR(sndteststat(stat, "Rough   frequency"), 441, 441 * 0.02) << stat;
    double smooth = 2 * M_PI * 441 * 9000.0 / 32768 / 22050;
    EXPECT_LT(sndteststat(stat, "Maximum delta"), smooth * 1.3) << stat;
    // Two seconds of tone, then silence.
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 500)
        first++;
    double start = double(first) / 22050;
    expectsteady(s, start + 0.01, start + 1.98, 9000 / std::sqrt(2.0), "tone");
    EXPECT_LT(sndtestrms(s, size_t((start + 2.05) * 22050), 2205), 50);
}

// With the loop flag set, a second file queued on the stream follows the
// first without a gap and its header is not used; an "SCLl" goes round
// until the sound is stopped.
TEST_F(Streams, QueuedFilesAndLoopsPlayOnWithoutAGap)
{
    if (!sndtesthavesox())
        GTEST_SKIP() << "sox is not installed";
    start();
    ASFSPEC spec;
    std::string a = put("A.ASF", ASF_stream(tone(441, 1), spec));
    ASFSPEC eight = spec;
    eight.rate = 11025; // a second header that must not be used
    BYTES bbytes = ASF_stream(SYNTH_tone(441, 22050, 22050, 9000), eight);
    std::string b = put("B.ASF", bbytes);
    open(a);
    queuestartstream(stream, b.c_str());
    ASSERT_EQ(SNDstreaminit(stream, 4, 50, 65536, 1), 4);
    record();
    int32_t h = SNDstreamstartV(15, 127);
    ASSERT_GE(h, 0);
    run(230);
    std::vector<int16_t> s = stoprecording();
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 500)
        first++;
    double t0 = double(first) / 22050;
    // Both files at the first header's rate: 2 s of one steady tone.
    expectsteady(s, t0 + 0.01, t0 + 1.98, 9000 / std::sqrt(2.0), "two files");
    double hz = sndtestfrequency(s, size_t((t0 + 1.2) * 22050), 11025, 22050);
    EXPECT_NEAR(hz, 441, 10) << "the second file at the first header's rate";
    SNDstop(h);
    SNDstreamrestore();
    delstream(stream);
    stream = nullptr;

    // A looped file: one second, round and round until stopped.
    ASFSPEC looped = spec;
    looped.end = false;
    looped.loop = true;
    open(put("LOOP.ASF", ASF_stream(tone(441, 1), looped)));
    ASSERT_EQ(SNDstreaminit(stream, 4, 50, 65536, 0), 4);
    record();
    h = SNDstreamstartV(15, 127);
    ASSERT_GE(h, 0);
    run(330);
    EXPECT_EQ(SNDover(h), 0);
    EXPECT_EQ(SNDstop(h), 0);
    run(10);
    s = stoprecording();
    first = 0;
    while (first < s.size() && std::abs(s[first]) < 500)
        first++;
    t0 = double(first) / 22050;
    expectsteady(s, t0 + 0.01, t0 + 3.0, 9000 / std::sqrt(2.0), "looped");
    std::string stat = sox("remix 1 trim 0.1 2.9 stat");
    double smooth = 2 * M_PI * 441 * 9000.0 / 32768 / 22050;
    EXPECT_LT(sndteststat(stat, "Maximum delta"), smooth * 1.3) << stat;
}

// A reader that falls behind: the stream plays silence, not the last chunk
// again, and goes on when data comes.
TEST_F(Streams, UnderrunPlaysSilence)
{
    start();
    ASFSPEC spec;
    open(put("TONE.ASF", ASF_stream(tone(441, 2), spec)));
    ASSERT_EQ(SNDstreaminit(stream, 3, 50, 65536, 0), 3);
    record();
    int32_t h = SNDstreamstartV(15, 127);
    ASSERT_GE(h, 0);
    run(60, false);
    EXPECT_EQ(SNDover(h), 0) << "still playing, silently";
    run(60);
    std::vector<int16_t> s = stoprecording();
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 500)
        first++;
    double t0 = double(first) / 22050;
    EXPECT_GT(sndtestrms(s, size_t((t0 + 0.05) * 22050), 2205), 5000);
    EXPECT_LT(sndtestrms(s, size_t((t0 + 0.35) * 22050), 2205), 50) << "silence, not a repeat";
    EXPECT_GT(sndtestrms(s, size_t((t0 + 0.85) * 22050), 2205), 5000) << "data again";
}

// Without a sound card the stream clock runs at the given rate.
TEST_F(Streams, ClockWithoutASoundCard)
{
    ASFSPEC spec;
    open(put("TONE.ASF", ASF_stream(tone(441, 1), spec)));
    EXPECT_EQ(SNDstreaminit(stream, 5, 50, 65536, 0), 5) << "taken and given back";
    EXPECT_EQ(SNDstreamstartV(0, 127), -8);
    EXPECT_EQ(SNDstreamstartV(15, 127), -1);
    ticks = 1000;
    EXPECT_EQ(SNDstreamtick(), 0);
    ticks = 1200;
    EXPECT_EQ(SNDstreamtick(), 30);
    EXPECT_EQ(SNDstreamstatus(), 1);
}

// The disc's music: DVI chunks through the stream unpacker.
TEST_F(Streams, DiscMusicPlays)
{
    const char* d = std::getenv("KOVA_DISC");
    std::ifstream f(std::string(d ? d : "disc") + "/AUDIO/STRM/GAME1.ASF", std::ios::binary);
    BYTES music((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(music.empty()) << "build the disc first";
    start();
    open(put("GAME1.ASF", music));
    ASSERT_EQ(SNDstreaminit(stream, 50, 50, 65536, 0), 50);
    record();
    int32_t h = SNDstreamstartV(15, 127);
    ASSERT_GE(h, 0);
    EXPECT_EQ(sndformats[size_t(h & 31)].compression, 2);
    run(200);
    std::vector<int16_t> s = stoprecording();
    // The tune against the same tune decoded here: it is there, at its level.
    std::vector<int16_t> want = ASF_tune(22050, 1);
    double rmswant = sndtestrms(want, 0, want.size());
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 200)
        first++;
    EXPECT_NEAR(sndtestrms(s, first, 22050), rmswant, rmswant * 0.1);
}

// Chunks that do not hold what they claim are refused with a clear code.
TEST_F(Streams, HostileChunksAreRefused)
{
    start();
    ASSERT_EQ(SNDstreaminit(nullptr, 0, 0, 65536, 0), 0);
    auto chunk = [](const std::string& tag, BYTES data) { return STRM_chunk(tag, data); };
    BYTES data(4 + 100);
    putle32(data.data(), 50);
    BYTES early = chunk("SCDl", data);
    EXPECT_EQ(SNDstreamparse(early.data()), -7) << "data before any header";
    BYTES junk = chunk("SCHl", {'P', 'T', 0, 0, 1});
    EXPECT_LT(SNDstreamparse(junk.data()), 0);
    PATCHSPLIT h;
    h.mode = 2;
    BYTES header = chunk("SCHl", PATCH_tagged({h}));
    EXPECT_EQ(SNDstreamparse(header.data()), 1);
    BYTES ok = chunk("SCDl", data);
    EXPECT_EQ(SNDstreamparse(ok.data()), 3);
    putle32(data.data(), 51); // 102 bytes claimed, 100 there
    BYTES over = chunk("SCDl", data);
    EXPECT_EQ(SNDstreamparse(over.data()), -7);
    BYTES tiny = chunk("SCDl", {1, 0});
    EXPECT_EQ(SNDstreamparse(tiny.data()), -7);
    BYTES count = chunk("SCCl", {});
    EXPECT_EQ(SNDstreamparse(count.data()), -7);
    BYTES other = chunk("ABCD", {});
    EXPECT_EQ(SNDstreamparse(other.data()), 255);
    EXPECT_EQ(SNDstreamchunksleft(), 2);
    SNDstreamrestore(); // before the chunks go
}

} // namespace
} // namespace kova
