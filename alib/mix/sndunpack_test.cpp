/*
 * Checks the sample unpackers by running them directly on an UNPACKSTATE: a test fills the state
 * through a set-state call, asks for n frames, and compares what out points at with frames worked
 * out by hand or taken from another decoder. The PCM tests cover the end of the data, loops and
 * chunk boundaries. The ADPCM tests cover first steps, headers and loop restarts, and the peer
 * tests compare whole sounds but are skipped when the external decoder is absent. The tests share
 * one output buffer, so frames must be compared or copied before the next unpack call.
 */
#include "alib/mix/sndunpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <numeric>
#include <vector>

#include "lib/sys/bytes.h"
#include "tools/adpcmpeer.h"
#include "tools/patchwriter.h"

namespace kova {
namespace {

// Sized for the largest request the unpackers are built for, and aligned because the ADPCM kinds
// write 16-bit samples into these bytes.
alignas(8) uint8_t buffer[UNPACK_BUFFERBYTES];

// Copies the frames out, so they outlive the next unpack call and p needs no 16-bit alignment.
// Stereo frames stay interleaved: n frames give 2n samples.
std::vector<int16_t> frames16(const uint8_t* p, int n, int channels = 1)
{
    std::vector<int16_t> v(size_t(n) * channels);
    std::memcpy(v.data(), p, v.size() * 2);
    return v;
}

TEST(Unpack, OneShotEndsWithSilenceThenReportsTheEnd)
{
    std::vector<uint8_t> data(100, 0x55);
    UNPACKSTATE s;
    unpacksetstate(&s, data.data(), 100, 0, 0, nullptr, 1);
    const uint8_t* out = nullptr;
    // The call that runs out of data still returns 0: 100 frames are real and the other 412 are
    // zeros. The end is reported by the call after it.
    ASSERT_EQ(unpackm8(&s, 512, buffer, &out), 0);
    EXPECT_EQ(std::count(out, out + 100, 0x55), 100);
    EXPECT_EQ(std::count(out + 100, out + 512, 0), 412);
    EXPECT_EQ(unpackm8(&s, 512, buffer, &out), -1);
}

TEST(Unpack, OneShotPointsIntoTheDataWhenItFits)
{
    std::vector<uint8_t> data(400);
    UNPACKSTATE s;
    unpacksetstate(&s, data.data(), 100, 0, 0, nullptr, 4);
    const uint8_t* out = nullptr;
    ASSERT_EQ(unpacks16(&s, 60, buffer, &out), 0);
    EXPECT_EQ(out, data.data());
    ASSERT_EQ(unpacks16(&s, 30, buffer, &out), 0);
    // The first call took 60 frames of 4 bytes, so the second starts at byte 240. Both fit in the
    // 100 frames, so no copy is made.
    EXPECT_EQ(out, data.data() + 240);
    EXPECT_EQ(unpackframe(&s), 90);
}

TEST(Unpack, LoopWrapsAsOftenAsNeeded)
{
    std::vector<int16_t> data(30);
    std::iota(data.begin(), data.end(), 0);
    UNPACKSTATE s;
    unpacksetstate(&s, reinterpret_cast<uint8_t*>(data.data()), 30, 10, 20, nullptr, 2);
    // Starting inside the loop makes the first pass a partial one. The 35 frames are 15 to 19,
    // then three full rounds of 10 to 19; the loop end, 20, is not played.
    s.position = 15;
    const uint8_t* out = nullptr;
    ASSERT_EQ(unpackm16l(&s, 35, buffer, &out), 0);
    std::vector<int16_t> want;
    for (int i = 15; i < 20; i++)
        want.push_back(int16_t(i));
    for (int r = 0; r < 3; r++)
        for (int i = 10; i < 20; i++)
            want.push_back(int16_t(i));
    EXPECT_EQ(frames16(out, 35), want);
}

// Chunks handed out by a stream, as the stream layer's callback does.
std::deque<std::vector<uint8_t>> chunks;
// Owns the chunk handed out last. The unpacker reads through the returned pointer after the
// callback is back, so the bytes must last until the next chunk is asked for.
std::vector<uint8_t> current;
int32_t chunkframes = 0;
// With no chunk left it returns null and leaves the frame count untouched; null is what marks the
// end of the stream.
const uint8_t* nextchunk(void*, int32_t* frames)
{
    if (chunks.empty())
        return nullptr;
    current = chunks.front();
    chunks.pop_front();
    *frames = chunkframes;
    return current.data();
}

TEST(Unpack, PcmStreamLosesNoFrameAtChunkBoundaries)
{
    std::vector<uint8_t> first(100);
    std::iota(first.begin(), first.end(), 0);
    chunks.clear();
    for (int c = 1; c < 4; c++) {
        std::vector<uint8_t> ch(100);
        // The values run on from chunk to chunk modulo 256 (the chunks start at 100, 200 and 44),
        // so a frame lost or repeated at a boundary shifts all that follow.
        std::iota(ch.begin(), ch.end(), uint8_t(c * 100 % 256));
        chunks.push_back(ch);
    }
    chunkframes = 100;
    // Installed just for the set-state call, which copies the callback into the state. Clearing it
    // afterwards shows that the voice goes on with its own copy.
    iSNDmixstreamcallback = nextchunk;
    UNPACKSTATE s;
    unpacksetstate(&s, first.data(), 100, 0, 0, nullptr, 1);
    iSNDmixstreamcallback = nullptr;
    const uint8_t* out = nullptr;
    ASSERT_EQ(unpackm8s(&s, 256, buffer, &out), 0);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(out[i], uint8_t(i % 256)) << i;
    ASSERT_EQ(unpackm8s(&s, 256, buffer, &out), 0); // the last 144 frames, then silence
    // Frame 143 of this call is frame 256 + 143 = 399 of the stream, the last of the four chunks
    // of 100.
    EXPECT_EQ(out[143], uint8_t(399 % 256));
    EXPECT_EQ(out[144], 0);
    EXPECT_EQ(unpackm8s(&s, 256, buffer, &out), -1);
}

TEST(Unpack, DviDecodesTheStandardSteps)
{
    const uint8_t data[] = {0x70};
    int32_t pos = 0, pred = 0, index = 0;
    int16_t out[2];
    int16_t* o = out;
    decodedvim(2, &pos, &pred, &index, data, &o);
    // The high nibble comes first. Code 7 at step 7 adds 0 + 7 + 3 + 1 = 11 and raises the step
    // index by 8; code 0 at the new step, 16, adds 16 / 8 = 2, giving 13.
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 13);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(o, out + 2);
}

TEST(Unpack, XaFilterZeroScalesTheNibbles)
{
    struct CASE {
        int shift;
        int16_t seven, eight;
    };
    for (CASE c : {CASE{0, 28672, -32768}, CASE{12, 7, -8}}) {
        uint8_t block[15] = {};
        block[0] = uint8_t(c.shift);
        // A nibble is signed and placed in the top four bits, then shifted right: 7 gives 7 * 4096
        // = 28672 at shift 0 and 7 at shift 12, while 8 stands for -8.
        block[1] = 0x78;
        int32_t pos = 0, p1 = 0, p2 = 0;
        int16_t out[28];
        int16_t* o = out;
        decodexam(28, &pos, &p1, &p2, block, &o);
        EXPECT_EQ(out[0], c.seven);
        EXPECT_EQ(out[1], c.eight);
        EXPECT_EQ(pos, 28);
    }
}

TEST(Unpack, DviStereoStreamHeaderSetsBothChannels)
{
    std::vector<uint8_t> first(8 + 4);
    putle16(first.data(), 1000);
    putle16(first.data() + 2, 10);
    // The header words are signed, so a negative predictor has to come back sign-extended.
    putle16(first.data() + 4, uint16_t(-2000));
    putle16(first.data() + 6, 20);
    UNPACKSTATE s;
    unpacksetstatesdvis(&s, first.data(), 4);
    EXPECT_EQ(s.predictor[0], 1000);
    EXPECT_EQ(s.stepindex[0], 10);
    EXPECT_EQ(s.predictor[1], -2000);
    EXPECT_EQ(s.stepindex[1], 20);
    const uint8_t* out = nullptr;
    ASSERT_EQ(unpacksdvis(&s, 1, buffer, &out), 0); // codes 0: predictor + step / 8
    std::vector<int16_t> f = frames16(out, 1, 2);
    EXPECT_EQ(f[0], 1000 + 19 / 8);
    EXPECT_EQ(f[1], -2000 + 55 / 8);
}

// A looping ADPCM sound plays its loop the same every time round: the
// state at the loop start is restored at each wrap.
TEST(Unpack, AdpcmLoopsRepeatExactly)
{
    // Two mono frames or one stereo frame per DVI byte make 200 or 100 frames; eight XA blocks of
    // 28 make 224.
    std::vector<uint8_t> dvi(100), xa(15 * 8);
    for (size_t i = 0; i < dvi.size(); i++)
        dvi[i] = uint8_t(i * 37 + 11);
    for (size_t b = 0; b < 8; b++) {
        // The high nibble steps through filters 0 to 3. Filters that use earlier samples make a
        // wrong history at the loop start audible in the comparison below.
        xa[b * 15] = uint8_t((b % 4) << 4 | 8);
        for (int i = 1; i < 15; i++)
            xa[b * 15 + size_t(i)] = uint8_t(b * 31 + size_t(i) * 13);
    }
    struct CASE {
        UNPACKFN fn;
        const uint8_t* data;
        int32_t length, loopstart, loopend, framebytes;
    };
    // The XA loop starts and ends inside a block (40 is 28 + 12, 190 is 6 * 28 + 22), so the wrap
    // cannot rely on block boundaries.
    for (CASE c : {CASE{unpackmdvil, dvi.data(), 200, 50, 130, 2}, CASE{unpacksdvil, dvi.data(), 100, 30, 90, 4},
                   CASE{unpackmxal, xa.data(), 224, 40, 190, 2}}) {
        UNPACKFN slot = c.fn;
        UNPACKSTATE s;
        unpacksetstate(&s, c.data, c.length, c.loopstart, c.loopend, &slot, c.framebytes);
        int32_t len = c.loopend - c.loopstart;
        int32_t total = c.loopstart + 3 * len;
        std::vector<uint8_t> all;
        for (int32_t got = 0; got < total;) {
            // Calls of 37 frames do not divide the loop lengths 80, 60 and 150, so wraps fall at
            // different places within a call. The last call is cut to what remains.
            int32_t n = std::min(37, total - got);
            const uint8_t* out = nullptr;
            // The call goes through the slot, as an unpacker may put its loop-section routine
            // there for the following calls.
            ASSERT_EQ(slot(&s, n, buffer, &out), 0);
            all.insert(all.end(), out, out + n * c.framebytes);
            got += n;
        }
        // Stereo DVI has no loop-section routine of its own, so for it the check is just that the
        // slot is not null.
        EXPECT_NE(slot, c.fn == unpacksdvil ? nullptr : c.fn); // switched to the loop section
        size_t fb = size_t(c.framebytes), ls = size_t(c.loopstart), l = size_t(len);
        for (int r = 1; r < 3; r++)
            EXPECT_TRUE(std::equal(all.begin() + long(ls * fb), all.begin() + long((ls + l) * fb),
                                   all.begin() + long((ls + r * l) * fb)))
                << "round " << r;
    }
}

// ---- Against the stock decoder ----

// A work directory of the test's own, removed afterwards.
struct PEERDIR {
    std::string path;
    PEERDIR()
    {
        std::string t = testing::TempDir() + "unpackpeerXXXXXX";
        // mkdtemp replaces the X's inside t itself, so t holds the real name by the time it is
        // copied. On failure the path stays empty, which the tests assert against.
        path = mkdtemp(t.data()) ? t : std::string();
    }
    ~PEERDIR()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};

// A one-shot sound of the coding played whole through its unpacker, in
// calls of an odd size so that XA holds frames over between calls.
std::vector<int16_t> oneshot(UNPACKFN fn, const BYTES& data, int32_t frames, int32_t channels)
{
    UNPACKSTATE s;
    unpacksetstate(&s, data.data(), frames, 0, 0, nullptr, 2 * channels);
    std::vector<int16_t> all;
    for (int32_t got = 0; got < frames; got += 333) {
        const uint8_t* out = nullptr;
        // Stopping early leaves the result short, which the callers' size check catches.
        if (fn(&s, 333, buffer, &out) != 0)
            break;
        // The last call is padded with silence, so only the frames still due are kept: of 1000
        // frames, 999 come from three calls and one from the fourth.
        std::vector<int16_t> v = frames16(out, std::min(333, frames - got), channels);
        all.insert(all.end(), v.begin(), v.end());
    }
    return all;
}

// The first sample at which two decodings part, or -1.
long firstdifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // When one decoding is a prefix of the other, the shorter length is returned, so -1 also means
    // equal lengths.
    return m.first == a.end() && m.second == b.end() ? -1 : long(m.first - a.begin());
}

// DVI is IMA ADPCM as the stock decoder has it (from predictor 0 and step
// index 0, high nibble first): random codes, which run the predictor and
// the step index into their clamps, and encoded tones, mono and stereo.
TEST(UnpackPeer, DviDecodesAsTheStockDecoderDoes)
{
    if (!ADPCM_havepeer())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/deps.sh installs it)";
    PEERDIR dir;
    ASSERT_FALSE(dir.path.empty());
    auto encoded = [](double hz, double amplitude) {
        // Each tone is encoded from predictor 0 and step index 0, the state a decoder starts from.
        int32_t predictor = 0, index = 0;
        return SYNTH_dvi(SYNTH_tone(hz, 22050, 30000, amplitude), &predictor, &index);
    };
    struct CASE {
        const char* name;
        BYTES data;
        int32_t channels;
    } cases[] = {
        {"random mono", ADPCM_randomdvi(1, 40000, 1), 1},
        {"random stereo", ADPCM_randomdvi(2, 20000, 2), 2},
        {"tone mono", encoded(441, 30000), 1},
        {"tones stereo", ADPCM_dvistereo(encoded(300, 32767), encoded(1200, 8000)), 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // A mono byte holds two frames; a stereo byte holds one code for each channel, so one
        // frame.
        const int32_t frames = int32_t(c.data.size()) * (c.channels == 2 ? 1 : 2);
        std::vector<int16_t> ours = oneshot(c.channels == 2 ? unpacksdvi : unpackmdvi, c.data, frames, c.channels);
        ASSERT_EQ(ours.size(), size_t(frames) * size_t(c.channels));
        std::vector<int16_t> peer;
        std::string error;
        ASSERT_TRUE(ADPCM_peerdecode(ADPCM_kvag(c.data, 22050, c.channels), "kvag", dir.path, &peer, &error))
            << error;
        EXPECT_EQ(peer.size(), ours.size());
        EXPECT_EQ(firstdifference(ours, peer), -1);
    }
}

// XA is the CD-ROM XA coding as the stock decoder has it: the same samples,
// filters and shifts in its sound groups, from a silent history, mono and
// stereo.
TEST(UnpackPeer, XaDecodesAsTheStockDecoderDoes)
{
    if (!ADPCM_havepeer())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/deps.sh installs it)";
    PEERDIR dir;
    ASSERT_FALSE(dir.path.empty());
    for (int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels == 2 ? "stereo" : "mono");
        // Blocks are counted per channel, so stereo takes half as many and both cases fill the
        // same three sectors.
        const int32_t blocks = 3 * ADPCM_XASECTORBLOCKS / channels, frames = blocks * 28;
        const BYTES xa = ADPCM_randomxa(uint32_t(7 + channels), blocks, channels);
        std::vector<int16_t> ours = oneshot(channels == 2 ? unpacksxa : unpackmxa, xa, frames, channels);
        ASSERT_EQ(ours.size(), size_t(frames) * size_t(channels));
        std::vector<int16_t> peer;
        std::string error;
        ASSERT_TRUE(ADPCM_peerdecode(ADPCM_xasectors(xa, channels), "psxstr", dir.path, &peer, &error)) << error;
        EXPECT_EQ(peer.size(), ours.size());
        EXPECT_EQ(firstdifference(ours, peer), -1);
    }
}

} // namespace
} // namespace kova
