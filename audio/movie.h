// Movie playback: the front end's full-screen clips, streamed from the
// disc's "VIDEO" directory with their sound on the one sound stream, which
// is the clock: frames are shown at 15 a second in step with it, late
// frames dropped, and any input stops the movie and the rest of the queue.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/sys/queue.h"

namespace kova {

constexpr int32_t MOVIE_CLIPS = 9;

struct MOVIECLIP {
    QELEM link;
    int32_t number; // 0-8
    int32_t category; // 0-2
};

void MOVIE_init();
// Puts the module back as the program finds it at start-up.
void MOVIE_reset();
void MOVIE_free();
void MOVIE_queueclip(int32_t number);
void MOVIE_queuerandom(int32_t category);
int32_t MOVIE_playqueued();
int32_t MOVIE_play(const char* path);
int32_t MOVIE_open(const char* path);
SHAPE* MOVIE_nextframe();
void MOVIE_showframe(SHAPE* frame);
void MOVIE_close();
int32_t MOVIE_audioclock();
int32_t MOVIE_checkabort();
void MOVIE_recycle(int32_t category);
char* MOVIE_path(const MOVIECLIP* clip);

// The player's state (tests): frames shown, the sound state (0 not
// started, 1 playing, 2 the clock runs silent), whether the sound is wanted,
// and the clip numbers of the play queue (into out, at most 9).
int32_t MOVIE_framesshown();
int32_t MOVIE_soundstate();
int32_t MOVIE_soundwanted();
int32_t MOVIE_playqueue(int32_t* out);
int32_t MOVIE_playedcount(int32_t category);
// Called with each frame shown (tests and the headless run); default none.
extern void (*MOVIE_shownhook)(SHAPE* frame, int32_t frames);

} // namespace kova
