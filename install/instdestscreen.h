// The destination screen: the path editor, the group toggles, the checks
// of the path, and the loop that alternates with the copy.
#pragma once
#include <cstdint>

#include "platform/dosfile.h"

namespace kova {

// The destination drive's free space as DOS gives it.
extern DOSDISKFREE diskdat;

// 1 when the user cancelled the destination screen, 0 after an installation.
int InstallGame();
// 12 when the destination passed every check, 13 when cancelled.
int16_t getdestpath();
// The information panel: groups, sizes and the free space.
void drawinstinfo();

// The library keyboard handler off (keys then come from the BIOS with the
// system keys blocked) and on again, as the path editor needs.
void INSTDEST_removekeyboard();
void INSTDEST_installkeyboard();

// Forgets the free space and the groups' size texts, as the program starts.
void INSTDESTSCREEN_reset();

} // namespace kova
