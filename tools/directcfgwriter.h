// The dial directory "modem/direct.cfg": ten numbers of 32 bytes, then ten
// names of 32 bytes, and the game's trailer.
#pragma once
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct DIRECTCFGENTRY {
    std::string name, number;
};

// A few friends to call.
std::vector<DIRECTCFGENTRY> DIRECTCFGWRITER_entries();
// The 640 bytes, with the trailer when asked; at most ten entries, each text
// at most 31 characters (Latin-1).
BYTES DIRECTCFGWRITER_file(const std::vector<DIRECTCFGENTRY>& entries, bool trailer = true);

void writedirectcfg(const DISCWRITE& write);

} // namespace kova
