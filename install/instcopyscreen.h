// The copy screen: the space needed against the space free, the yes-key,
// the progress bar with the file names, and the end of the installation.
#pragma once
#include <cstdint>

namespace kova {

// 12 after a completed copy, 13 when declined, aborted or stopped.
int16_t copyfiles();
// The bar, the percentage and the file names on the screen (the copy
// engine's drawing hook while the copy screen runs).
void INSTCOPYSCREEN_bar(int32_t percent, int32_t length);
// "Installing %s" with the text, shown alone.
void installmsg(const char* text);

// The progress line's memory back as the program starts.
void INSTCOPYSCREEN_reset();

} // namespace kova
