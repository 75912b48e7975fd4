// Sound effects: the effects bank "AUDIO/SFXS/GAME" played on the effects
// channel at its current volume.
#pragma once
#include <cstdint>

#include "services/sfxcode.h"

namespace kova {

int32_t AUDIO_loadsfx(const char* name);
int32_t AUDIO_playsfx(SFX effect);
int32_t AUDIO_playsfxvolume(SFX effect, int32_t percent);
void AUDIO_freesfx();
char* AUDIO_setextension(char* path, const char* extension);
// The handle of the last effect started (-1 before any).
int32_t AUDIO_lastsfx();

// Puts the module's state back as the program finds it at start-up.
void AUDIO_resetsfx();

} // namespace kova
