// The formation archive for the engine's tests, made by the data builder's own
// writer. The tools library is not linked into the engine's test programs, so
// its two sources are compiled in here; include this in one file of a test
// program only.
#pragma once
#include "tools/bigwriter.cpp"
#include "tools/formwriter.cpp"

namespace kova {

// The disc registry is not part of a test program.
int DISC_register(const char*, DISCGENERATOR) { return 0; }

} // namespace kova
