/*
 * Feeds the patch writers' and ADPCM coder's bytes to the library's own reader and decoder, and
 * compares what comes back with what went in.
 */
#include "tools/patchwriter.h"

#include <gtest/gtest.h>

#include "alib/cmn/sndpatch.h"
#include "alib/mix/sndunpack.h"

namespace kova {
namespace {

// The writer's patches through the library's reader: they resolve, and the
// format each split names comes back.
TEST(PatchWriter, PatchesResolveWithTheirFormat)
{
    PATCHSPLIT a;
    a.keyhigh = 59;
    a.bits = 8;
    a.channels = 2;
    a.rate = 11025;
    a.length = 100;
    a.offset = 16;
    a.envelope = {{3, 100}, {7, 0}};
    a.volmap.assign(128, 64);
    PATCHSPLIT b;
    b.keylow = 60;
    b.compression = 2;
    b.length = 99;
    // Split a starts at byte 16 and its 100 two-channel 8-bit frames take 200 bytes, so it ends
    // well inside the block.
    BYTES samples(16 + 400);
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "PATl" : "PT");
        BYTES bytes = old ? PATCH_old({a, b}) : PATCH_tagged({a, b});
        SNDPATCH p{bytes.data(), int32_t(bytes.size()), samples.data(), int32_t(samples.size())};
        ASSERT_EQ(iSNDresolvepatch(&p), 0);
        SNDFORMAT f{};
        ASSERT_EQ(iSNDpatchformat(&p, &f), 0);
        EXPECT_EQ(f.samplerate, 11025);
        EXPECT_EQ(f.bits, 8);
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.length, 100);
    }
    EXPECT_THROW(PATCH_tagged({}), std::invalid_argument);
    a.volmap.resize(5);
    EXPECT_THROW(PATCH_old({a}), std::invalid_argument);
}

// The ADPCM coder against the library's decoder.
TEST(PatchWriter, DviDecodesBackToTheTone)
{
    std::vector<int16_t> pcm = SYNTH_tone(441, 22050, 2000, 12000);
    int32_t pred = 0, index = 0;
    BYTES coded = SYNTH_dvi(pcm, &pred, &index);
    // Two 4-bit codes fit a byte, so 2000 samples must code to 1000 bytes.
    ASSERT_EQ(coded.size(), 1000u);
    std::vector<int16_t> out(pcm.size());
    int32_t pos = 0, p = 0, i = 0;
    int16_t* o = out.data();
    decodedvim(int32_t(pcm.size()), &pos, &p, &i, coded.data(), &o);
    // Coder and decoder must end on the same state, or a following block would drift.
    EXPECT_EQ(p, pred);
    EXPECT_EQ(i, index);
    // The step index starts at 0, so the first samples may lag until the step size has grown to
    // suit the tone.
    for (size_t k = 100; k < pcm.size(); k++)
        ASSERT_NEAR(out[k], pcm[k], 600) << k;
}

} // namespace
} // namespace kova
