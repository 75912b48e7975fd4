// "INSTALL.DAT": the five bytes the installer leaves for the game, and the
// mapping between the sound-card list's rows and driver ids.
#pragma once
#include <cstdint>

namespace kova {

// Driver id of a list row (0 for a row outside the list), and back (row 0
// for an id outside the table).
int32_t INSTDATA_rowdriver(int32_t row);
int32_t INSTDATA_driverrow(int32_t driver);
// The selected groups as the file's bit set (1 interface, 2 art, 4 speech,
// 8 sound effects).
int32_t INSTDATA_parts();

// Fill the options from the installer's state and write "install.dat" in
// the directory path (no trailing backslash). 1 when the file was written
// whole; 0 when not (an older file is then left as it was).
int makedata(const char* path);
// Read an "install.dat" (its full path): 1 when read, 0 when it did not open.
int ReadSetup(const char* filename);

} // namespace kova
