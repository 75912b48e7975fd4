// The in-match menu's hub and its yes/no screens: the main list of what can
// be done now (screen 1), leaving the match or the game (2, 3), and the
// practice choices of changing the drill, restarting the drill and
// restarting the practice (21, 22, 23).
#pragma once
#include <array>
#include <cstdint>

#include "session/pause.h"

namespace kova {

struct PAUSEMAIN {
    std::array<const char*, PAUSE_ITEMS> texts; // the shown items
    std::array<int32_t, PAUSE_ITEMS> rows; // the table row of each item
    int32_t count;
    int32_t widest, halfwidest; // pixels
    std::array<const char*, 2> confirmtexts; // "no", "yes"
    int32_t variant; // 0 screen 2, 1 screen 3
    int32_t practicevariant; // 0, 1, 2: screens 21, 22, 23
};

extern PAUSEMAIN pausemain;

// Screen 1.
void PAUSE_mainlistinit();
void PAUSE_mainlisttick();
void PAUSE_mainlistdraw();
// The start menu's line under the list: the match kicks off on Resume, or,
// where players at controllers kick off, the button they press after it.
int32_t PAUSE_kickofftext();
// Screens 2 and 3.
void PAUSE_leaveinit();
void PAUSE_quitinit();
void PAUSE_leavetick();
void PAUSE_leavedraw();
// Screens 21, 22 and 23.
void PAUSE_changedrillinit();
void PAUSE_restartdrillinit();
void PAUSE_restartinit();
void PAUSE_practiceconfirmtick();
void PAUSE_practiceconfirmdraw();

// Puts the main list screen back as the program starts.
void PAUSE_resetmain();

} // namespace kova
