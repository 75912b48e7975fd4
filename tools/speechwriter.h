// The commentary's recordings, spoken at build time by espeak-ng, resampled
// to 22,050 Hz and stored as DVI: one line for every cue 0-463 in the phrase
// cache archives "AUDIO\PHRS\%03d_%03d.VIV", the situation archives
// "AUDIO\PTCH\%03d_%03d.VIV", player names "AUDIO\PLRS\P%05d.VIV" (letters
// A-F), team names "AUDIO\GAMT\T%05d.VIV" (types 466 and 465) and
// "AUDIO\INTT\T%05d.VIV"; the numbers 0-20 in both forms and an
// interjection ride in the pre-match phrase archive "AUDIO\PHRS\000_000.VIV".
//
// Speech is cached by a hash of its text and voice under the generation
// cache (KOVA_GENCACHE, else the checkout's ".gencache"), so the builds of
// one checkout speak each line once; missing lines are spoken in batches on
// several threads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

// 16-bit mono at 22,050 Hz, one clip a text. Without espeak-ng a short
// murmur stands in (and a warning is printed once).
std::vector<std::vector<int16_t>> SPEECH_synth(const std::vector<std::string>& texts);
// Linear resampling of 16-bit mono.
std::vector<int16_t> SPEECH_resample(const std::vector<int16_t>& pcm, int32_t from, int32_t to);
// The line spoken for a cue, and how it combines with names: kind and part order.
std::string SPEECH_cueline(int32_t cue, int32_t* kind, int32_t* order);
// The phrase cache's slot table: category, phrase number of slot 0-44.
void SPEECH_cacheslotname(int32_t slot, int32_t* category, int32_t* phrase);

void writespeech(const DISCWRITE& write);

} // namespace kova
