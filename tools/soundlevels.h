// The levels of the disc's sounds. The mixer adds every voice's samples
// times its volume (0-127, shifted down by 7) and saturates the sum at full
// scale, so the sounds that can play at one moment must fit under 32,767
// together, with every volume at its top: the crowd's loops at their
// loudest, one crowd cheer, three effects, one spoken clip (the commentary
// plays its pieces one after another) and a chant; or, with a match menu or
// a front-end screen up, the music, three effects and a spoken clip.
#pragma once
#include <cstdint>
#include <vector>

namespace kova {

// Every spoken clip is brought to this peak (soft-limited, so that its
// quieter parts lose less than its peaks).
constexpr int32_t LEVEL_SPEECH = 6500;
// The top volume of each channel: 100 percent at scale 100 (and the chants'
// scale of 36 percent), as the audio layer computes it.
constexpr int32_t LEVEL_TOPVOLUME = 127, LEVEL_CHANTVOLUME = 45;
// How many effects are counted as sounding at once.
constexpr int32_t LEVEL_EFFECTSATONCE = 3;
// Full scale of the mixer's 16-bit output.
constexpr int32_t LEVEL_FULLSCALE = 32767;

// A clip at the speech level: scaled to LEVEL_SPEECH through a soft limiter;
// silence stays silent.
std::vector<int16_t> LEVEL_speech(const std::vector<int16_t>& pcm);
// The largest absolute sample.
int32_t LEVEL_peak(const std::vector<int16_t>& pcm);
// The loudest output sample a moment of play can reach from the disc's
// sounds with every volume at its top (the crowd's loops at the level where
// their volume tables add up most, each at its own peak), and the same for a
// match menu or a front-end screen.
int32_t LEVEL_playpeak();
int32_t LEVEL_menupeak();

} // namespace kova
