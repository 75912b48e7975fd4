/*
 * Checks the mixer from the outside by starting voices on constant or square data, mixing a few
 * frames and comparing exact output samples. The fixture initialises the mixer afresh for each
 * test and collects the voice numbers passed to the end callback, so tests can tell when and how
 * often a voice ended. Pan and pitch arithmetic needs no mixer and is tested apart.
 */
#include "alib/mix/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kova {
namespace {

std::vector<int32_t> overs;
void chanover(int32_t v) { overs.push_back(v); }

struct Mixer : ::testing::Test {
    void SetUp() override
    {
        overs.clear();
        // Mode 0x808 is 16-bit stereo at 22050 Hz, the format mix16 relies on for its two int16_t
        // per frame.
        ASSERT_EQ(iSNDmixinit(0x808, chanover), 0);
    }
};

std::vector<int16_t> mix16(int frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    iSNDmixbuf(out.data(), frames);
    return out;
}

TEST_F(Mixer, InitNeedsAFormatAndARate)
{
    EXPECT_EQ(iSNDmixinit(0x800, chanover), -8);
    EXPECT_EQ(iSNDmixinit(0x8, chanover), -8);
    EXPECT_EQ(iSNDmixinit(0x2001, chanover), 0);
    EXPECT_EQ(mixingrate, 44100);
    EXPECT_EQ(iSNDmixframebytes(), 1);
}

TEST_F(Mixer, RefusesUnknownCodings)
{
    static const int16_t data[16] = {};
    struct CASE {
        int32_t format, compression, mode;
    };
    // In turn: compression on each 8-bit format, two unknown compressions, an unknown mode and an
    // unknown format.
    for (CASE c : {CASE{1, 2, 1}, CASE{2, 7, 1}, CASE{4, 1, 1}, CASE{8, 3, 1}, CASE{4, 0, 3}, CASE{3, 0, 1}}) {
        EXPECT_EQ(iSNDmixstart(0, c.format, c.compression, c.mode, data, 16, 0, 0, 64, 64, 0x10000, 0), -7);
        EXPECT_EQ(mixer[0].active, 0);
    }
}

TEST_F(Mixer, StepIsCappedAtEight)
{
    static const int16_t data[64] = {};
    ASSERT_EQ(iSNDmixstart(1, 4, 0, 1, data, 64, 0, 0, 64, 64, 0x100000, 0), 0);
    EXPECT_EQ(mixer[1].resample.step, 0x80000u);
    ASSERT_EQ(iSNDmixpitch(1, 0x200000), 0);
    EXPECT_EQ(mixer[1].resample.step, 0x80000u);
}

TEST_F(Mixer, ZeroLeftVolumeMixesIntoTheRightOnly)
{
    std::vector<int16_t> data(512, 1000);
    ASSERT_EQ(iSNDmixstart(2, 4, 0, 1, data.data(), 512, 0, 0, 0, 90, 0x10000, 0), 0);
    std::vector<int16_t> out = mix16(16);
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(out[size_t(2 * k)], 0);
        // 1000 x 90 = 90000, and shifting by 7 leaves 703.
        EXPECT_EQ(out[size_t(2 * k + 1)], 1000 * 90 >> 7);
    }
}

TEST_F(Mixer, EightBitSourcesCountHalfOfSixteen)
{
    std::vector<int8_t> d8(64, 100);
    std::vector<int16_t> d16(64, 100 * 256);
    ASSERT_EQ(iSNDmixstart(0, 1, 0, 1, d8.data(), 64, 0, 0, 127, 127, 0x10000, 0), 0);
    std::vector<int16_t> a = mix16(8);
    iSNDmixstop(0);
    // Converts and clears the first eight frames of the stop ramp, so the eight compared next hold
    // the new voice alone.
    mix16(8);
    ASSERT_EQ(iSNDmixstart(0, 4, 0, 1, d16.data(), 64, 0, 0, 127, 127, 0x10000, 0), 0);
    std::vector<int16_t> b = mix16(8);
    // Expected values are 12700 and 25400: the byte 100 weighs half as much as 25600.
    EXPECT_EQ(a[4] * 2, b[4]);
}

TEST_F(Mixer, FullScaleSquareWavesClip)
{
    std::vector<int16_t> sq(512);
    for (size_t i = 0; i < sq.size(); i++)
        sq[i] = (i / 8) % 2 ? -32768 : 32767;
    // Two voices are needed, since one at volume 127 stays just below full scale. Together they
    // sum to 8,322,818, above the limit of 4,194,176.
    for (int v : {3, 4})
        ASSERT_EQ(iSNDmixstart(v, 4, 0, 1, sq.data(), 512, 0, 0, 127, 127, 0x10000, 0), 0);
    std::vector<int16_t> out = mix16(32);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    // Index 16 is the left side of frame 8, where the wave first turns negative.
    EXPECT_EQ(out[16], -32768);
    EXPECT_EQ(out[17], -32768);
}

TEST_F(Mixer, StopRampsDownAtTheStartOfTheNextSlice)
{
    std::vector<int16_t> data(4096, 10000);
    ASSERT_EQ(iSNDmixstart(5, 4, 0, 1, data.data(), 4096, 0, 4096, 10, 3, 0x10000, 0), 0);
    EXPECT_EQ(iSNDmixframe(5), -1); // looping voices have no frame routine
    mix16(4);
    ASSERT_EQ(iSNDmixstop(5), 0);
    EXPECT_EQ(overs, std::vector<int32_t>{5});
    EXPECT_EQ(iSNDmixstop(5), -1);
    std::vector<int16_t> out = mix16(16);
    for (int k = 0; k < 16; k++) {
        // The first ramp frame is already one step down from 10 and 3.
        int l = std::max(9 - k, 0), r = std::max(2 - k, 0);
        EXPECT_EQ(out[size_t(2 * k)], 10000 * l >> 7) << k;
        EXPECT_EQ(out[size_t(2 * k + 1)], 10000 * r >> 7) << k;
    }
    // The refused second stop must not call back again.
    EXPECT_EQ(overs.size(), 1u);
}

TEST_F(Mixer, OneShotEndsAndCallsBack)
{
    std::vector<int16_t> data(100, 50);
    ASSERT_EQ(iSNDmixstart(6, 4, 0, 1, data.data(), 100, 0, 0, 64, 64, 0x10000, 0), 0);
    mix16(512);
    // The slice that runs past the 100 frames is still mixed whole; the voice ends at the next
    // one, when the unpacker reports no data.
    EXPECT_EQ(iSNDmixframe(6), 512);
    EXPECT_TRUE(overs.empty());
    mix16(512);
    EXPECT_EQ(overs, std::vector<int32_t>{6});
    EXPECT_EQ(mixer[6].active, 0);
}

TEST(MixerArithmetic, PanAndPitch)
{
    int32_t l, r;
    iSNDpvtolrv(0, 100, &l, &r);
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 0);
    iSNDpvtolrv(127, 100, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 100);
    iSNDpvtolrv(64, 100, &l, &r);
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(iSNDcalcincrement(22050, 22050, 0), 0x10000u);
    // 1200 cents is a product of four float factors, so a small rounding error is allowed.
    EXPECT_NEAR(double(iSNDcalcincrement(22050, 22050, 1200)), 0x20000, 8);
    EXPECT_NEAR(double(iSNDcalcincrement(11025, 22050, -1200)), 0x4000, 4);
    EXPECT_NEAR(iSNDcalcdetunefp(700), std::pow(2.0, 700 / 1200.0), 1e-5);
    EXPECT_EQ(iSNDcalcbendincents(127, 2, 10), 10 + 63 * 200 / 64);
    EXPECT_EQ(iSNDcalcbendincents(0, 2, 0), -200);
}

} // namespace
} // namespace kova
