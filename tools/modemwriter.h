// The modem list "modem/modems.cfg" (124-byte entries, entry 0 the direct
// cable) and the player's choices "modem/custom.cfg" (seven 32-bit values).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct MODEMWRITERENTRY {
    std::string name, initstring, prefix;
    int32_t baud; // 10 to 13
};

// The modems the disc lists.
std::vector<MODEMWRITERENTRY> MODEMWRITER_entries();
// The file's bytes; with a trailer as the game saves it.
BYTES MODEMWRITER_list(const std::vector<MODEMWRITERENTRY>& entries, bool trailer = false);
BYTES MODEMWRITER_choices(const std::vector<int32_t>& values, bool trailer = true);

void writemodems(const DISCWRITE& write);

} // namespace kova
