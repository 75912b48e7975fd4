// The disc's sound levels against the mixer's full scale.
#include "tools/soundlevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kova {
namespace {

// With every volume at its top, the loudest moment the disc's sounds can
// make together stays under full scale, in play and with a menu up.
TEST(SoundLevels, TheLoudestMomentStaysUnderFullScale)
{
    EXPECT_LE(LEVEL_playpeak(), LEVEL_FULLSCALE);
    EXPECT_LE(LEVEL_menupeak(), LEVEL_FULLSCALE);
}

// A spoken clip comes out at the speech level whatever its own peak, keeps
// its shape (signs, and louder stays louder), and silence stays silent.
TEST(SoundLevels, SpokenClipsPeakAtTheSpeechLevel)
{
    auto sine = [](double amplitude) {
        std::vector<int16_t> s(2205);
        for (size_t i = 0; i < s.size(); i++)
            s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * 220 * double(i) / 22050) *
                                       (0.2 + 0.8 * double(i) / double(s.size()))));
        return s;
    };
    struct {
        const char* name;
        std::vector<int16_t> pcm;
        int32_t peak;
    } cases[] = {
        {"full scale", sine(32767), LEVEL_SPEECH},
        {"quiet", sine(900), LEVEL_SPEECH},
        {"one sample", {0, -20, 0}, LEVEL_SPEECH},
        {"silence", std::vector<int16_t>(100, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> out = LEVEL_speech(c.pcm);
        ASSERT_EQ(out.size(), c.pcm.size());
        EXPECT_EQ(LEVEL_peak(out), c.peak);
        for (size_t i = 0; i < out.size(); i++) {
            EXPECT_EQ(out[i] > 0, c.pcm[i] > 0) << i;
            EXPECT_EQ(out[i] < 0, c.pcm[i] < 0) << i;
            if (i > 0 && std::abs(c.pcm[i]) > std::abs(c.pcm[i - 1])) {
                EXPECT_GE(std::abs(out[i]), std::abs(out[i - 1])) << i;
            }
        }
    }
}

} // namespace
} // namespace kova
