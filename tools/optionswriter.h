// The settings file "options.dat" (in "fedata"): 27 signed 32-bit option
// values and a 20-byte zero-padded player name, little-endian, followed by
// the game's "FCRC" trailer.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "tools/disc.h"

namespace kova {

struct OPTIONSWRITER_RECORD {
    std::array<int32_t, 27> value;
    std::string playername; // UTF-8, at most 20 Latin-1 bytes
};

// The settings a fresh installation in the given language starts with.
OPTIONSWRITER_RECORD OPTIONSWRITER_defaults(int language);
// The whole file, trailer included (136 bytes).
BYTES OPTIONSWRITER_file(const OPTIONSWRITER_RECORD& record);

void writeoptions(const DISCWRITE& write);

} // namespace kova
