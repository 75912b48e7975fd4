// Audio archives (".VIV"): a big file whose entry 0 is the bank header (bank
// queue, flags, the count of filed patches, then one 28-byte record a patch:
// type word, handle -1, name) and whose further entries are each patch's
// tagged header and its samples, in pairs. The disc's chant sets
// "AUDIO\CHNT\<set>.VIV".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/bigwriter.h"
#include "tools/disc.h"

namespace kova {

struct VIVPATCH {
    std::string name; // at most 8 characters
    int32_t type = 0; // 0-511 as stored
    int32_t kind = 0, order = 0, variant = 0, quiet = 0, weight = 10;
    std::vector<int16_t> pcm; // mono 16-bit
    int32_t rate = 22050;
    bool dvi = true; // DVI ADPCM, else 16-bit PCM
};

struct VIVSPEC {
    int32_t queue = 0;
    int32_t flags = 1; // the loader owns the block
    std::vector<VIVPATCH> patches;
};

uint32_t VIV_typeword(const VIVPATCH& p);
BYTES VIV_archive(const VIVSPEC& spec);
// A "BIGF" big file in which sample entries (2, 4, ...) of equal data share
// their bytes.
BYTES VIV_big(const std::vector<BIGENTRY>& entries);

// The chant-set names by table index 0-34.
const std::vector<std::string>& VIV_chantsets();
// A set's archive: one rhythmic chant of type 467 named after the set.
BYTES VIV_chantset(int32_t index);
// The chant of set index (16-bit mono, 22,050 Hz).
std::vector<int16_t> VIV_chantpcm(int32_t index);
void writechants(const DISCWRITE& write);

} // namespace kova
