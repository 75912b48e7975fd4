/*
 * Checks the resamplers through their function slots: a set-state call fills the slots, set-pitch
 * chooses the step, get-frames tells how far to advance the source, and resample writes or passes
 * on the output. The small tests pin exact values at unity and half speed and the clearing of
 * state between regimes. The last one runs many steps and slice sizes against positions worked out
 * afresh for each frame.
 */
#include "alib/mix/resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kova {
namespace {

// State and slots live together because set-state is handed the slots' addresses; in a copy of the
// struct, set-pitch would still be working on the first one's slots.
struct SLOTS {
    RESAMPLESTATE s{};
    RSSETPITCH setpitch = nullptr;
    RSGETFRAMES getframes = nullptr;
    RSRESAMPLE resample = nullptr;
};

using SETSTATE = void (*)(RESAMPLESTATE*, RSSETPITCH*, RSGETFRAMES*, RSRESAMPLE*);

void init(SLOTS& v, SETSTATE set, uint32_t step)
{
    set(&v.s, &v.setpitch, &v.getframes, &v.resample);
    v.setpitch(&v.s, step);
}

TEST(Resample, UnityPassesTheSourceThrough)
{
    for (SETSTATE set : {resample0m8setstate, resample50m16setstate, resample50s8setstate}) {
        SLOTS v;
        init(v, set, 0x10000);
        uint8_t src[64] = {}, out[64];
        EXPECT_EQ(v.getframes(&v.s, 17), 17);
        EXPECT_EQ(v.resample(&v.s, 17, src, out), src);
    }
}

TEST(Resample, DropSampleRepeatsFramesAcrossSlices)
{
    SLOTS v;
    init(v, resample0m8setstate, 0x8000);
    const uint8_t src[] = {10, 20, 30, 40, 50};
    uint8_t out[4];
    int at = 0;
    // Step 0x8000 is half a frame, so the outputs sit at 0, 0.5, 1 and 1.5, and four of them use
    // up two source frames.
    for (const auto& want : {std::vector<uint8_t>{10, 10, 20, 20}, std::vector<uint8_t>{30, 30, 40, 40}}) {
        int n = v.getframes(&v.s, 4);
        EXPECT_EQ(n, 2);
        const uint8_t* r = v.resample(&v.s, 4, src + at, out);
        at += n;
        EXPECT_EQ(std::vector<uint8_t>(r, r + 4), want);
    }
}

TEST(Resample, InterpolatingWeighsNeighbours)
{
    SLOTS v;
    init(v, resample50m16setstate, 0x8000);
    const int16_t src[] = {0, 1000, 1000};
    int16_t out[2];
    v.getframes(&v.s, 2);
    v.resample(&v.s, 2, reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(out));
    EXPECT_EQ(out[0], 0);
    // At fraction 0x8000 the second neighbour gives (0x8000 x 1000) >> 16 = 500, and the first,
    // being 0, adds nothing.
    EXPECT_EQ(out[1], 500);
}

TEST(Resample, RegimeChangeClearsCarriedFrames)
{
    SLOTS v;
    init(v, resample50m16setstate, 0x18000);
    int16_t src[64] = {}, out[64];
    // Five steps of 1.5 end at 7.5, which leaves a fraction for the checks below to see kept or
    // cleared.
    int n = v.getframes(&v.s, 5);
    v.resample(&v.s, 5, reinterpret_cast<uint8_t*>(src), reinterpret_cast<uint8_t*>(out));
    (void)n;
    uint32_t fraction = v.s.fraction;
    uint8_t carried = v.s.ncarried;
    v.setpitch(&v.s, 0x14000); // still up: kept
    EXPECT_EQ(v.s.fraction, fraction);
    EXPECT_EQ(v.s.ncarried, carried);
    v.setpitch(&v.s, 0xC000); // down: cleared
    EXPECT_EQ(v.s.fraction, 0u);
    EXPECT_EQ(v.s.ncarried, 0);
}

// Cut into slices of any size, a resampler gives what one pass over the whole
// source gives, and consumes every source frame exactly once.
TEST(Resample, SlicesJoinWithoutSeams)
{
    std::vector<int16_t> src(40000);
    // The remainder less 10000 is taken in size_t and can wrap; the cast to int16_t brings back
    // the negative value.
    for (size_t i = 0; i < src.size(); i++)
        src[i] = int16_t((i * 7919) % 20011 - 10000);
    for (bool interpolating : {false, true})
        for (uint32_t step : {0x3000u, 0x8000u, 0xC000u, 0x14000u, 0x18000u, 0x2A000u, 0x80000u})
            for (int slice : {1, 7, 512}) {
                SCOPED_TRACE(testing::Message()
                             << interpolating << " step " << std::hex << step << std::dec << " slice " << slice);
                SLOTS v;
                init(v, interpolating ? resample50m16setstate : resample0m16setstate, step);
                size_t at = 0;
                std::vector<int16_t> got;
                std::vector<int16_t> out(static_cast<size_t>(slice));
                while (got.size() < 3000) {
                    // May be 0: a single output frame at step 0x3000 often stays inside the
                    // current source frame.
                    int n = v.getframes(&v.s, slice);
                    ASSERT_GE(n, 0);
                    ASSERT_LE(at + size_t(n), src.size());
                    const uint8_t* r = v.resample(&v.s, slice, reinterpret_cast<const uint8_t*>(src.data() + at),
                                                  reinterpret_cast<uint8_t*>(out.data()));
                    at += size_t(n);
                    const int16_t* o = reinterpret_cast<const int16_t*>(r);
                    got.insert(got.end(), o, o + slice);
                }
                for (size_t k = 0; k < got.size(); k++) {
                    // Worked out from k alone, so an error carried from slice to slice shows up.
                    // At step 0x18000, k = 3 gives 0x48000: frame 4, fraction 0x8000.
                    uint64_t pos = uint64_t(k) * step;
                    size_t i = size_t(pos >> 16);
                    uint32_t f = uint32_t(pos & 0xFFFF);
                    int16_t want = interpolating
                        ? int16_t(((int32_t(65535 - f) * src[i]) >> 16) + ((int32_t(f) * src[i + 1]) >> 16))
                        : src[i];
                    ASSERT_EQ(got[k], want) << "frame " << k;
                }
                // What was fetched reaches the position, short only of the
                // frames a large step skips at the next slice.
                uint64_t end = uint64_t(got.size()) * step;
                EXPECT_LE(at, size_t(end >> 16) + 2);
                EXPECT_GE(at + (step >> 16), size_t(end >> 16));
            }
}

} // namespace
} // namespace kova
