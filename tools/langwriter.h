// Language files ("LANG%.3d.DAT", stored packed as "fedata\LANG%.3d.pog"):
// the numbered texts of the six languages, written in Latin-1 from the
// UTF-8 sources here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

// Number of texts of every language file.
constexpr int LANGWRITER_TEXTS = 1171;

// A UTF-8 text as Latin-1; throws std::runtime_error for a character that
// Latin-1 has no code for, or for bad UTF-8.
std::string LANGWRITER_latin1(const std::string& utf8);
// The texts of a language (0 English, 1 German, 2 French, 3 Spanish,
// 4 Swedish, 5 Italian), in Latin-1: words for every text the programs can
// show, an empty text for every other number. Throws std::runtime_error
// when a text they can show has no words (or words stand for none).
std::vector<std::string> LANGWRITER_texts(int language);
// The numbers of the texts the programs can show (the code's and its screen
// tables'), by screen.
const std::vector<int>& LANGWRITER_reachable();
// The unpacked file: "LANG", the count, the text area's offset and size,
// one offset a text, then the texts, each ending in a 0 byte.
BYTES LANGWRITER_file(const std::vector<std::string>& texts);

void writelanguages(const DISCWRITE& write);

} // namespace kova
