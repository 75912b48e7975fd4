// The installer's files on the disc: "iart\dosinst.fsh" (every shape of its
// screens, "back" carrying the palette), its six fonts with every Latin-1
// glyph, and the README of each language in "readme".
#pragma once
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

void writeinstallart(const DISCWRITE& write);

// The shape names of "iart\dosinst", and the installer's font files.
const std::vector<std::string>& IART_shapenames();
const std::vector<std::string>& IART_fontnames();
// The README of a language (0-5) as written: Latin-1, CR LF line ends.
BYTES IART_readme(int language);

} // namespace kova
