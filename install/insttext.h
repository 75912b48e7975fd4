// The installer's texts in its six languages (0 English, 1 German, 2 French,
// 3 Spanish, 4 Swedish, 5 Italian), as Latin-1 strings. The sources are
// UTF-8 and converted while compiling: a character Latin-1 lacks stops the
// build.
#pragma once
#include <array>

namespace kova {

constexpr int INSTTEXT_LANGUAGES = 6;

template <int ROWS>
using INSTTEXTTABLE = std::array<std::array<const char*, ROWS>, INSTTEXT_LANGUAGES>;

// Screen texts and messages; row 2 is the yes-key.
extern const INSTTEXTTABLE<57> locs;
// Button labels.
extern const INSTTEXTTABLE<8> locb;
// Main-menu rows 0-3, the sound-card list 4-10.
extern const INSTTEXTTABLE<11> locm;
// The four optional groups and the required one.
extern const INSTTEXTTABLE<5> InstallGroups;
// Language names, README file names, the sound test's error title.
extern const std::array<const char*, INSTTEXT_LANGUAGES> langs;
extern const std::array<const char*, INSTTEXT_LANGUAGES> langsx;
extern const std::array<const char*, INSTTEXT_LANGUAGES> aszSndErr;

} // namespace kova
