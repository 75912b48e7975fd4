#include "tools/soundlevels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "tools/asfwriter.h"
#include "tools/bankwriter.h"
#include "tools/crowdwriter.h"
#include "tools/vivwriter.h"

namespace kova {

namespace {

// The limiter's drive: tanh(2x)/tanh(2) lifts a clip's quiet parts about
// twice as much as its peak.
constexpr double SPEECHDRIVE = 2.0;

// The peaks of sounds, loudest first.
std::vector<int32_t> peaks(const std::vector<std::vector<int16_t>>& sounds)
{
    std::vector<int32_t> out;
    for (const auto& s : sounds)
        out.push_back(LEVEL_peak(s));
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

// What the loudest few effects add to the mixer's sum.
int64_t effectssum()
{
    std::vector<int32_t> p = peaks(SFX_discsounds());
    int64_t sum = 0;
    for (size_t k = 0; k < p.size() && k < size_t(LEVEL_EFFECTSATONCE); k++)
        sum += int64_t(p[k]) * LEVEL_TOPVOLUME;
    return sum;
}

} // namespace

int32_t LEVEL_peak(const std::vector<int16_t>& pcm)
{
    int32_t peak = 0;
    for (int16_t s : pcm)
        peak = std::max(peak, std::abs(int32_t(s)));
    return peak;
}

std::vector<int16_t> LEVEL_speech(const std::vector<int16_t>& pcm)
{
    const int32_t peak = LEVEL_peak(pcm);
    if (peak == 0)
        return pcm;
    std::vector<int16_t> out(pcm.size());
    const double norm = std::tanh(SPEECHDRIVE);
    for (size_t i = 0; i < pcm.size(); i++)
        out[i] = int16_t(std::lround(LEVEL_SPEECH * std::tanh(SPEECHDRIVE * pcm[i] / peak) / norm));
    return out;
}

int32_t LEVEL_playpeak()
{
    // The crowd's loops, each at its volume of the ambience at the top.
    const CRDLDATA d = CRDL_disccrowd();
    const std::vector<std::vector<int16_t>> crowd = CRDL_discsounds();
    int64_t loops = 0;
    for (int32_t level = 0; level < 512; level++) {
        int64_t sum = 0;
        for (size_t l = 0; l < d.loops.size(); l++)
            if (d.loops[l] >= 0)
                sum += int64_t(LEVEL_TOPVOLUME * d.volume[l][size_t(level)] / 127) *
                    LEVEL_peak(crowd.at(size_t(d.loops[l])));
        loops = std::max(loops, sum);
    }
    // The loudest one-shot an event plays with them.
    int32_t cheer = 0;
    for (const CRDLEVENT& e : d.events)
        if (e.enabled && e.oneshot >= 0)
            cheer = std::max(cheer, LEVEL_peak(crowd.at(size_t(e.oneshot))));
    int32_t chant = 0;
    for (size_t k = 0; k < VIV_chantsets().size(); k++)
        chant = std::max(chant, LEVEL_peak(VIV_chantpcm(int32_t(k))));
    int64_t sum = loops + int64_t(cheer) * LEVEL_TOPVOLUME + effectssum() + int64_t(LEVEL_SPEECH) * LEVEL_TOPVOLUME +
        int64_t(chant) * LEVEL_CHANTVOLUME;
    return int32_t(sum >> 7);
}

int32_t LEVEL_menupeak()
{
    const int32_t music = LEVEL_peak(ASF_tune(22050, 64));
    int64_t sum = int64_t(music) * LEVEL_TOPVOLUME + effectssum() + int64_t(LEVEL_SPEECH) * LEVEL_TOPVOLUME;
    return int32_t(sum >> 7);
}

} // namespace kova
