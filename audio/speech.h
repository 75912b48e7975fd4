// Speech phrases: the commentary director's requests turned into queued
// speech. A phrase of the cue is picked by weight, the recordings of the
// names or numbers it needs are found, and the pieces are queued on the
// speech sequencer in the phrase's part order.
#pragma once
#include <cstdint>

#include "audio/patch.h"

namespace kova {

constexpr int32_t SPEECH_CUES = 464;

// Hook slots 17-22.
int32_t SPEECH_saycue(int32_t team, int32_t player, int32_t cue, int32_t unused);
void SPEECH_saysituation(int32_t cue);
void SPEECH_speak();
int32_t SPEECH_sayscore(int32_t cue, int32_t first, int32_t second);
int32_t SPEECH_saynumber(int32_t cue, int32_t number);
void SPEECH_sayplayername(int32_t team, int32_t player, int32_t variant);

PATCHREC* SPEECH_findplayername(int32_t team, int32_t player, int32_t variant, int32_t offset);
PATCHREC* SPEECH_findteamname(int32_t type, int32_t team, int32_t offset);
PATCHREC* SPEECH_findnumber(int32_t number, int32_t form);
PATCHREC* SPEECH_pickcue(int32_t cue);
int32_t SPEECH_sayphrase(int32_t team, int32_t player, int32_t cue);
int32_t SPEECH_loadsituation(int32_t cue);
void SPEECH_trimbanks();
void SPEECH_loadgamt(const char* const* names, int32_t count);
void SPEECH_loadintt(const char* const* names, int32_t count);
void SPEECH_loadplrs(const char* const* names, int32_t count);
void SPEECH_freequeue0();
void SPEECH_freequeue1();
void SPEECH_freequeue2();
void SPEECH_freequeues14();
void SPEECH_open();
void SPEECH_close();
void SPEECH_stop();
int32_t SPEECH_isspeaking();
void SPEECH_setvolume(int32_t volume);
void SPEECH_fadeto(int32_t percent);
int32_t SPEECH_isopen();
// Speech closed, as the program starts.
void SPEECH_reset();

// The constant tables: interruption (0-2) and situation variants of a cue.
int32_t SPEECH_interruption(int32_t cue);
int32_t SPEECH_variants(int32_t cue);

} // namespace kova
