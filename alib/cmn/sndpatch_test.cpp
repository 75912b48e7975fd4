/*
 * Builds patches in memory in both layouts, resolves them, plays them and checks the result,
 * either as a recording measured by sox or as the state of the mixer's channels. Resolving marks
 * the patch bytes themselves and has to come before playing, so the loops over the two layouts
 * build a new block on each pass. The last test only resolves, and expects damaged patches to be
 * refused.
 */
#include "alib/cmn/sndpatch.h"

#include "alib/cmn/sndtest.h"
#include "alib/mix/mixer.h"
#include "tools/patchwriter.h"

namespace kova {
namespace {

struct Patches : SNDTESTCARD {
    // A looping 441 Hz tone at 22,050 Hz.
    BYTES samples = SYNTH_bytes(SYNTH_tone(441, 22050, 22050, 12000));

    // 22,050 frames hold 441 whole cycles of 50 frames, so the loop over the full length rejoins
    // in phase and the tone can be held as long as a test needs.
    PATCHSPLIT tone()
    {
        PATCHSPLIT s;
        s.length = 22050;
        s.loopstart = 0;
        s.loopend = 22050;
        return s;
    }
    // The view only borrows: the patch bytes and samples must stay alive and keep their place
    // until the sound is stopped, since patches are used where they lie.
    SNDPATCH patch(BYTES& bytes)
    {
        return SNDPATCH{bytes.data(), int32_t(bytes.size()), samples.data(), int32_t(samples.size())};
    }
};

TEST_F(Patches, BothLayoutsResolveOnceAndPlayTheirTone)
{
    if (!sndtesthavesox())
        GTEST_SKIP() << "sox is not installed";
    start();
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "PATl" : "PT");
        BYTES bytes = old ? PATCH_old({tone()}) : PATCH_tagged({tone()});
        SNDPATCH p = patch(bytes);
        ASSERT_EQ(iSNDplaypatch(&p, 0, -1, -1, -1, -1, -1, -1), -11) << "unresolved";
        ASSERT_EQ(iSNDresolvepatch(&p), 0);
        EXPECT_EQ(iSNDresolvepatch(&p), -1) << "resolved twice";
        record();
        int32_t h = iSNDplaypatch(&p, 0, -1, -1, -1, -1, -1, -1);
        ASSERT_GE(h, 0);
        play(50);
        EXPECT_EQ(SNDover(h), 0) << "the default envelope never ends";
        SNDstop(h);
        play(2);
        stoprecording();
        std::string stat = sox("remix 1 trim 0.1 0.3 stat");
        EXPECT_NEAR(sndteststat(stat, "Rough   frequency"), 441, 441 * 0.03) << stat;
        EXPECT_NEAR(sndteststat(stat, "Maximum amplitude"), 12000.0 / 32768, 0.02) << stat;
    }
}

// Key 72 on root 60 plays an octave up; a velocity of 64 halves the patch
// volume; the pitch is what the WAV shows.
TEST_F(Patches, KeyAndVelocityGivePitchAndVolume)
{
    if (!sndtesthavesox())
        GTEST_SKIP() << "sox is not installed";
    start();
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "PATl" : "PT");
        BYTES bytes = old ? PATCH_old({tone()}) : PATCH_tagged({tone()});
        SNDPATCH p = patch(bytes);
        ASSERT_EQ(iSNDresolvepatch(&p), 0);
        record();
        int32_t h = iSNDplaypatch(&p, 3, 72, 64, -1, -1, -1, -1);
        ASSERT_GE(h, 0);
        // The low five bits of a handle are the channel's index.
        const SNDCHANNEL& c = sndchannels[size_t(h & 31)];
        // Twelve keys above the root at 100 to a key: (72 - 60) * 100 = 1200.
        EXPECT_EQ(c.detune, 1200);
        EXPECT_EQ(c.patchvol, 64);
        EXPECT_EQ(c.owner, 3);
        EXPECT_EQ(c.samplerate, 22050);
        play(40);
        SNDstop(h);
        stoprecording();
        std::string stat = sox("remix 1 trim 0.1 0.25 stat");
        EXPECT_NEAR(sndteststat(stat, "Rough   frequency"), 882, 882 * 0.03) << stat;
        // 12000 / 32768 is about 0.366 of full scale, and 64 / 127 of that about 0.185.
        EXPECT_NEAR(sndteststat(stat, "Maximum amplitude"), 12000.0 / 32768 * 64 / 127, 0.02) << stat;
    }
}

TEST_F(Patches, SplitsDefaultsAndFormat)
{
    start();
    PATCHSPLIT low = tone();
    low.keyhigh = 59;
    BYTES only = PATCH_tagged({low});
    SNDPATCH p = patch(only);
    ASSERT_EQ(iSNDresolvepatch(&p), 0);
    EXPECT_EQ(iSNDplaypatch(&p, 0, 60, -1, -1, -1, -1, -1), -1) << "no split holds key 60";
    EXPECT_GE(iSNDplaypatch(&p, 0, 59, -1, -1, -1, -1, -1), 0);

    // Two splits: the second takes the keys above 59 at 11,025 Hz, and its
    // platform part has no rate tag: 22,050 Hz.
    PATCHSPLIT high = tone();
    high.keylow = 60;
    // Without the tag the 11,025 set below must not show up in playing: the channel has to report
    // the 22,050 default, not the rate of the other split either.
    high.writerate = false;
    high.rate = 11025;
    low.rate = 11025;
    BYTES two = PATCH_tagged({low, high});
    SNDPATCH q = patch(two);
    ASSERT_EQ(iSNDresolvepatch(&q), 0);
    int32_t h = iSNDplaypatch(&q, 0, 60, -1, 5, -1, -1, -1);
    ASSERT_EQ(h & 31, 5) << "an explicit channel";
    EXPECT_EQ(sndformats[5].samplerate, 22050);
    EXPECT_EQ(sndchannels[5].priority, 101);
    h = iSNDplaypatch(&q, 0, 40, -1, 6, -1, -1, -1);
    ASSERT_EQ(h & 31, 6);
    EXPECT_EQ(sndformats[6].samplerate, 11025);
    EXPECT_EQ(iSNDplaypatch(&q, 0, 60, 128, -1, -1, -1, -1), -8);
    EXPECT_EQ(iSNDplaypatch(&q, 0, 60, -1, -1, -1, 200, -1), -8);
    EXPECT_EQ(iSNDplaypatch(nullptr, 0, 60, -1, -1, -1, -1, -1), -8);
    SNDFORMAT f{};
    ASSERT_EQ(iSNDpatchformat(&q, &f), 0);
    EXPECT_EQ(f.samplerate, 11025);
    EXPECT_EQ(f.bits, 16);
}

// An envelope's first point holds, the next ones ramp, past the last the
// sound ends; a volume map replaces the effective volume.
TEST_F(Patches, EnvelopeAndVolumeMap)
{
    start();
    PATCHSPLIT s = tone();
    // Held at 127 for 5 steps, then down to 27 over 10: (127 - 27) / 10 is 10 a step.
    s.envelope = {{5, 127}, {10, 27}};
    s.volmap.assign(128, 0);
    for (int i = 0; i < 128; i++)
        s.volmap[size_t(i)] = uint8_t(i / 2);
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "PATl" : "PT");
        BYTES bytes = old ? PATCH_old({s}) : PATCH_tagged({s});
        SNDPATCH p = patch(bytes);
        ASSERT_EQ(iSNDresolvepatch(&p), 0);
        int32_t h = iSNDplaypatch(&p, 0, -1, -1, -1, -1, -1, -1);
        ASSERT_GE(h, 0);
        const SNDCHANNEL& c = sndchannels[size_t(h & 31)];
        EXPECT_EQ(c.effvol, 63) << "127 through the map";
        play(5);
        EXPECT_EQ(c.envlevel >> 16, 127);
        // Five steps into the fall the level is near 127 - 50 = 77, which leaves the limit of 100
        // some slack for when the ramp begins.
        play(5);
        EXPECT_LT(c.envlevel >> 16, 100); // falling 10 a step
        EXPECT_EQ(SNDover(h), 0);
        // 18 steps played in all, past the envelope's 5 + 10 = 15.
        play(8);
        EXPECT_EQ(SNDover(h), 1);
    }
}

// Hostile patches: every prefix of a patch, offsets that point outside it or
// past the sample block. Each is refused; none reads outside its bytes (the
// sanitizer build watches).
TEST_F(Patches, HostilePatchesAreRefused)
{
    start();
    PATCHSPLIT s = tone();
    s.envelope = {{5, 127}, {10, 27}};
    s.volmap.assign(128, 100);
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "PATl" : "PT");
        BYTES whole = old ? PATCH_old({s}) : PATCH_tagged({s});
        for (size_t n = 0; n < whole.size(); n++) {
            // A vector of its own for the n bytes, so that a read past the cut leaves the
            // allocation and the sanitizer can catch it.
            BYTES cut(whole.begin(), whole.begin() + long(n));
            SNDPATCH p{cut.data(), int32_t(cut.size()), samples.data(), int32_t(samples.size())};
            EXPECT_LT(iSNDresolvepatch(&p), 0) << n << " bytes";
        }
        // Sample data one byte short.
        BYTES bytes = whole;
        SNDPATCH shortdata{bytes.data(), int32_t(bytes.size()), samples.data(), int32_t(samples.size() - 1)};
        EXPECT_EQ(iSNDresolvepatch(&shortdata), -7);
        // Without a sample block, a tagged patch's data has nowhere to be.
        if (!old) {
            // These bytes were refused just above. Getting -7 here, not the -1 of a patch already
            // resolved, also shows that a refusal leaves no mark behind.
            SNDPATCH none{bytes.data(), int32_t(bytes.size()), nullptr, 0};
            EXPECT_EQ(iSNDresolvepatch(&none), -7);
        }
    }
    // Offsets pointing far away.
    BYTES old = PATCH_old({s});
    // Close to the signed 32-bit maximum: adding 16 or more to it in 32 bits would overflow, so
    // this also tests how the bounds check does its sum.
    putle32(&old[12], 0x7FFFFFF0);
    SNDPATCH p{old.data(), int32_t(old.size()), samples.data(), int32_t(samples.size())};
    EXPECT_EQ(iSNDresolvepatch(&p), -7);
    old = PATCH_old({s});
    // Negative, and larger than the field's own position of 52, so it lands before the block
    // whether it counts from the field or from the start.
    putle32(&old[16 + 36], uint32_t(-100));
    p = SNDPATCH{old.data(), int32_t(old.size()), samples.data(), int32_t(samples.size())};
    EXPECT_EQ(iSNDresolvepatch(&p), -7);
    old = PATCH_old({s});
    putle32(&old[16 + 40 + 24], uint32_t(samples.size()));
    p = SNDPATCH{old.data(), int32_t(old.size()), samples.data(), int32_t(samples.size())};
    EXPECT_EQ(iSNDresolvepatch(&p), -7);
    BYTES junk = {'X', 'Y', 'Z', 'W', 0, 0};
    p = SNDPATCH{junk.data(), int32_t(junk.size()), nullptr, 0};
    EXPECT_EQ(iSNDresolvepatch(&p), -1);
}

} // namespace
} // namespace kova
