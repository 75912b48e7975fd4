/*
 * Defines the shared pausemain state and the screen handlers for the main list and its
 * confirmations, whose bodies are empty.
 */
#include "match/session/pausemain.h"

namespace kova {

PAUSEMAIN pausemain;

void PAUSE_mainlistinit() {}
void PAUSE_mainlisttick() {}
void PAUSE_mainlistdraw() {}
void PAUSE_leaveinit() {}
void PAUSE_quitinit() {}
void PAUSE_leavetick() {}
void PAUSE_leavedraw() {}
void PAUSE_changedrillinit() {}
void PAUSE_restartdrillinit() {}
void PAUSE_restartinit() {}
void PAUSE_practiceconfirmtick() {}
void PAUSE_practiceconfirmdraw() {}

} // namespace kova
