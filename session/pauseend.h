// End-of-match choice (screen 27): after a level second half of a friendly
// whose set-up asks for it, the menu owner chooses extra time, a penalty
// shoot-out or a draw. The screen cannot be left without a choice.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

void PAUSE_endinit();
void PAUSE_endtick();
void PAUSE_enddraw();

// Puts the end screen back as the program starts.
void PAUSE_resetend();

} // namespace kova
