// The README viewer: the help file of the current language, wrapped into a
// 20-line window with a scroll bar.
#pragma once

namespace kova {

// Runs the viewer until OK or a key that does not scroll.
void viewreadme();

} // namespace kova
