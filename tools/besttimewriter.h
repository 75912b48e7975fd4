// The practice records file "BESTTIME.DAT": "BEST", 12 tables (6 drills x 2
// practising sides) of 5 rows of 45 bytes (name 30, result 32-bit LE, team
// name 10, a spare byte), then the game's "FCRC" trailer; 2,712 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "tools/disc.h"

namespace kova {

struct BESTTIMEWRITER_ROW {
    std::string name; // UTF-8, at most 28 Latin-1 characters
    int32_t result; // drill 5 a percentage, else seconds
    std::string team; // UTF-8, at most 9 Latin-1 characters
};
// [drill][side][row], row 0 the best.
using BESTTIMEWRITER_TABLES = std::array<std::array<std::array<BESTTIMEWRITER_ROW, 5>, 2>, 6>;

// The rows a fresh installation shows (the game's own defaults).
BESTTIMEWRITER_TABLES BESTTIMEWRITER_defaults();
// The whole file, trailer included.
BYTES BESTTIMEWRITER_file(const BESTTIMEWRITER_TABLES& tables);

// Damaged or foreign files for the reader's tests.
enum class BESTTIMEFAULT {
    shortfile, // the last table row cut off, trailer made anew
    longfile, // ten bytes more before the trailer
    foreigntag, // "TEMP" in place of "BEST"
    badcrc, // one table byte changed after the trailer was made
    notrailer, // the trailer's tag replaced by zeros
    unterminated, // every name and team name filled to the brim
};
BYTES BESTTIMEWRITER_broken(const BESTTIMEWRITER_TABLES& tables, BESTTIMEFAULT fault);

// The default records file at the disc's root.
void writebesttimes(const DISCWRITE& write);

} // namespace kova
