// Music streams: a shuffled playlist of twelve entries played one file after
// another on one background stream, the next file queued on the running
// stream so that the music never stops between files.
#pragma once
#include <cstdint>

#include "lib/sys/cdstream.h"

namespace kova {

constexpr int32_t MUSIC_ENTRIES = 12;
constexpr int32_t MUSIC_FEQUE = 307200, MUSIC_GAMEQUE = 102400;

void AUDIO_initplaylist();
void AUDIO_freeplaylist();
void AUDIO_shuffleplaylist();
void AUDIO_queuemusic(int32_t index);
char* AUDIO_musicpath(int32_t index);
void AUDIO_allocmusicbuffer();
void AUDIO_freemusicbuffer();
int32_t AUDIO_startmusic();
int32_t AUDIO_queuenextmusic();
int32_t AUDIO_servicestream();
void AUDIO_setmusicvolume(int32_t volume);
void AUDIO_fadeoutmusic(int32_t ticks);
void AUDIO_fadeinmusic(int32_t ticks);
void AUDIO_stopmusic();
int32_t AUDIO_musicplaying();
int32_t AUDIO_musicidle();
void AUDIO_waitmusicend();
void AUDIO_closemusicstream();
// 1 while the music runs (its stream is open).
int32_t AUDIO_musicopen();
// Stops the music at once, with no fade and no wait, and frees its stream
// and buffer (leaving the program).
void AUDIO_dropmusic();
// The file indexes of the play queue, head first, into out (at most 12);
// the count (tests).
int32_t AUDIO_playorder(int32_t* out);
// The stream buffer's block, null when none (tests).
void* AUDIO_musicbuffer();

// Puts the module's state back as the program finds it at start-up.
void AUDIO_resetmusic();

} // namespace kova
