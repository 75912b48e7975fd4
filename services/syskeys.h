// While a text-entry screen reads typed characters through the BIOS, the
// user must not break out of the game or restart the machine from the
// keyboard: the hooks put empty handlers on the printer service (17h),
// Ctrl-Break (1Bh) and Ctrl-C (23h), and a keyboard handler that swallows
// Delete, Scroll Lock/Break and Num Lock/Pause before the BIOS sees them.
#pragma once

namespace kova {

// Install the hooks (once; a second call does nothing).
void SYSKEYS_disable();
// Put the saved vectors back (only when installed).
void SYSKEYS_enable();
// 1 while the hooks are installed.
int SYSKEYS_installed();

// Puts the module's state back as the program finds it at start-up.
void SYSKEYS_reset();

} // namespace kova
