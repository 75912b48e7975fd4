/*
 * Queues movie clips and plays them, pacing the pictures by the sound. A clip moves from its
 * category's pool to the play queue, then to the played list, and returns to the pool on
 * recycling. MOVIE_playqueued drains the queue through MOVIE_play, which opens a clip, alternates
 * MOVIE_nextframe with MOVIE_showframe and closes it. Streams, decoder, clock and abort flag are
 * shared file-level state, so one movie can be open at a time. MOVIE_init must come first:
 * queueing and opening do nothing before it.
 */
#include "game/audio/movie.h"

#include <cstdio>
#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndstream.h"
#include "game/audio/audio.h"
#include "game/audio/music.h"
#include "game/audio/patch.h"
#include "lib/gfx/display.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/window.h"
#include "lib/sys/bytes.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"
#include "lib/sys/random.h"
#include "lib/sys/tgv.h"
#include "lib/sys/timer.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {

void (*MOVIE_shownhook)(SHAPE* frame, int32_t frames) = nullptr;

namespace {

constexpr const char* moviefiles[MOVIE_CLIPS] = {"DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV",
        "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV"};
// Indexed by clip number: 0, 1, 2, 5 and 6 are category 0, 7 and 8 category 1, 3 and 4 category 2.
constexpr int32_t moviecategory[MOVIE_CLIPS] = {0, 0, 0, 2, 2, 0, 0, 1, 1};
constexpr uint32_t KEYCHUNK = 0x5447566B, FRAMECHUNK = 0x54475666;

MOVIECLIP clips[MOVIE_CLIPS];
QUEUE pools[3], played[3], playqueue;
int32_t moviesready, speedmeasured;
char moviepath[256];

// The player.
TGVSTATE* decoder;
STREAM* mainstream;
STREAM* soundstream;
int32_t soundwanted, abortflag;
SHAPE* frame;
// Set by a key chunk and held until MOVIE_showframe sets the palette, so a key frame dropped for
// lateness still passes on its colours.
int32_t palettepending;
uint8_t palette[768];
// videostate: 0 reading, 1 stream ended, -1 gave up waiting. soundstate: 0 not started, 1 sound
// playing, 2 silent clock.
int32_t videostate, soundstate, soundended, sounddata;
// framesshown counts decoded frames, dropped ones included, because it also serves as the time the
// next frame is due.
int32_t framesshown, clockstart, elapsed;
int32_t soundhandle = -1;
uint32_t anchorticks;
int32_t anchorposition;

// The casts hold only while link is the first member of MOVIECLIP.
QPRIORITY clipnumber(QELEM* e, uintptr_t) { return QPRIORITY(reinterpret_cast<MOVIECLIP*>(e)->number); }
MOVIECLIP* clipof(QELEM* e) { return reinterpret_cast<MOVIECLIP*>(e); }

bool soundplaying()
{
    return soundstate != 0 && !soundended && soundhandle >= 0 && SNDover(soundhandle) == 0 &&
        SNDstreamchunksleft() > 0;
}

} // namespace

int32_t MOVIE_framesshown() { return framesshown; }
int32_t MOVIE_soundstate() { return soundstate; }
int32_t MOVIE_soundwanted() { return soundwanted; }
// Writes clip numbers in playing order; out needs room for MOVIE_CLIPS entries.
int32_t MOVIE_playqueue(int32_t* out)
{
    int32_t n = 0;
    for (QELEM* e = playqueue.head; e && n < MOVIE_CLIPS; e = e->next)
        out[n++] = clipof(e)->number;
    return n;
}
int32_t MOVIE_playedcount(int32_t c) { return c >= 0 && c < 3 ? int32_t(played[c].count) : 0; }

// The path is built in one shared buffer, so the next call overwrites it.
char* MOVIE_path(const MOVIECLIP* clip)
{
    return PATHS_makedisc(moviepath, "VIDEO", moviefiles[clip->number % MOVIE_CLIPS]);
}

void MOVIE_init()
{
    if (moviesready)
        return;
    moviesready = 1;
    for (int32_t c = 0; c < 3; c++) {
        qinit(&pools[c], clipnumber, 0);
        qinit(&played[c], clipnumber, 0);
    }
    qinit(&playqueue, clipnumber, 0);
    for (int32_t i = 0; i < MOVIE_CLIPS; i++) {
        MOVIECLIP& k = clips[i];
        k.number = i;
        if (!fileexists(MOVIE_path(&k))) {
            const char* text = LANG_text(188);
            abortmessage("%s:%s", text ? text : "", moviefiles[i]);
        }
        k.category = moviecategory[i];
        // Category 0 is placed by clip number from the start; the others are appended, in the same
        // order as the loop.
        if (k.category == 0)
            qinsertpriority(&pools[0], &k.link);
        else
            qappend(&pools[k.category], &k.link);
    }
}

void MOVIE_free() { moviesready = 0; }

void MOVIE_recycle(int32_t c)
{
    if (!moviesready || c < 0 || c > 2)
        return;
    while (QELEM* e = qpop(&played[c]))
        qinsertpriority(&pools[c], e);
}

// Recycles category 0 first, so a clip already played can be asked for again. Only that pool is
// searched: a clip of another category, or one already waiting in the play queue, is ignored.
void MOVIE_queueclip(int32_t n)
{
    if (!moviesready)
        return;
    MOVIE_recycle(0);
    for (QELEM* e = pools[0].head; e; e = e->next)
        if (clipof(e)->number == n) {
            qremove(&pools[0], e);
            qappend(&playqueue, e);
            return;
        }
}

void MOVIE_queuerandom(int32_t c)
{
    if (!moviesready || c < 0 || c > 2)
        return;
    // Played clips come back only when the pool is empty, so repeated draws use up a category
    // before repeating it.
    if (!pools[c].count)
        MOVIE_recycle(c);
    seedrand15(ticks.load());
    int32_t r = rand15();
    // With two clips left and r = 5, index 1 is taken. The count is still zero if all the
    // category's clips are waiting in the play queue; then nothing is added.
    if (pools[c].count)
        qappend(&playqueue, qfetchindex(&pools[c], uint32_t(r) % pools[c].count));
}

int32_t MOVIE_checkabort()
{
    abortflag |= audiohooks.INPUT_anyinput() ? 1 : 0;
    return abortflag;
}

int32_t MOVIE_playqueued()
{
    if (!moviesready)
        return 0;
    abortflag = 0;
    soundwanted = audiochannels.audioon;
    if (!speedmeasured && playqueue.head) {
        setstreamspeed(MOVIE_path(clipof(playqueue.head)), nullptr);
        speedmeasured = 1;
    }
    audiohooks.SHELL_setgraphicsmode(16);
    int32_t result = 0;
    while (QELEM* e = qpop(&playqueue)) {
        MOVIECLIP* k = clipof(e);
        qappend(&played[k->category], e);
        if (MOVIE_play(MOVIE_path(k)) == 2) {
            result = 2;
            // An abort skips the whole queue: the clips not yet shown are filed as played too, or
            // the next call would start with them.
            while (QELEM* rest = qpop(&playqueue))
                qappend(&played[clipof(rest)->category], rest);
            break;
        }
    }
    audiohooks.SHELL_setgraphicsmode(8);
    return result;
}

// Returns 2 when the abort flag is found set after a frame was shown. A clip that cannot be opened
// gives 0, just like one that ran out, so the queue goes on to the next.
int32_t MOVIE_play(const char* path)
{
    if (!MOVIE_open(path))
        return 0;
    int32_t result = 0;
    for (;;) {
        SHAPE* f = MOVIE_nextframe();
        if (!f)
            break;
        MOVIE_showframe(f);
        abortflag |= audiohooks.INPUT_anyinput() ? 1 : 0;
        if (abortflag) {
            result = 2;
            break;
        }
    }
    MOVIE_close();
    return result;
}

int32_t MOVIE_open(const char* path)
{
    if (!moviesready || !path)
        return 0;
    soundwanted = audiochannels.audioon;
    // One sound stream: music under a movie would leave the movie silent.
    AUDIO_stopmusic();
    decoder = tgvopen();
    mainstream = initstreamz(1000000, 8192, 0);
    if (!decoder || !mainstream) {
        if (mainstream)
            delstream(mainstream);
        if (decoder)
            tgvclose(decoder);
        mainstream = nullptr;
        decoder = nullptr;
        return 0;
    }
    soundstream = secondarystream(0x4353, 0xFFFF, 400000, 0);
    if (!startstreamz(mainstream, path)) {
        delstream(mainstream);
        mainstream = nullptr;
        timedwait(2);
        tgvclose(decoder);
        decoder = nullptr;
        return 0;
    }
    // Sound that fails to initialise does not stop the movie: soundwanted drops to 0 and the timer
    // becomes the clock.
    if (soundwanted && soundstream)
        soundwanted = SNDstreaminit(soundstream, 45, 300, 400000, 0) >= 3 ? 1 : 0;
    else
        soundwanted = 0;
    frame = nullptr;
    palettepending = soundended = videostate = framesshown = soundstate = sounddata = abortflag = 0;
    soundhandle = -1;
    resettick();
    clockstart = MOVIE_audioclock();
    return 1;
}

// The clock runs at 15 units per 100 ticks. While sound plays, its own position is used and noted
// as an anchor; when it stops, the timer carries on from there. An anchor of 30 at tick 1000 reads
// 60 at tick 1200.
int32_t MOVIE_audioclock()
{
    if (!soundwanted)
        return int32_t(ticks.load() * 15 / 100);
    if (soundplaying()) {
        anchorticks = ticks.load();
        anchorposition = SNDstreamtick();
        return anchorposition;
    }
    return int32_t((ticks.load() - anchorticks) * 15 / 100) + anchorposition;
}

// Each pass decodes one frame, then feeds the sound until that frame is due. A frame that is too
// late is dropped and another pass made. Null means the movie is over or nothing was decoded.
SHAPE* MOVIE_nextframe()
{
    if (!mainstream)
        return nullptr;
    int32_t rounds = 0;
    for (;;) {
        // Video.
        frame = nullptr;
        uint32_t t = ticks.load();
        bool gaveup = false;
        do {
            streamreader();
            void* c = getstreamchunk(mainstream);
            if (isendofstream(mainstream, c))
                videostate = 1;
            if (streamchunkcode(c) > 0) {
                // The 400-tick limit restarts with each chunk, so it measures a stalled stream and
                // not the length of the search.
                t = ticks.load();
                uint32_t kind = getle32(c);
                if (kind == KEYCHUNK)
                    palettepending = 1;
                if (kind == KEYCHUNK || kind == FRAMECHUNK) {
                    frame = tgvdecodez(decoder, c);
                    if (palettepending)
                        std::memcpy(palette, decoder->palette, 768);
                }
                releasestreamchunk(mainstream, c);
            }
            // The sound starves only while it plays (state 1); the silent
            // clock (state 2) holds no chunks at all.
            gaveup = ticks.load() - t >= 400 || (soundstate == 1 && !soundended && SNDstreamchunksleft() < 8);
        } while (!frame && !gaveup && videostate == 0 && !MOVIE_checkabort());
        // Giving up does not end the movie: with videostate at -1 the loop above makes a single
        // try per pass instead of waiting for a frame.
        if (gaveup)
            videostate = -1;
        // Sound: wait until the frame is due.
        int32_t due = framesshown;
        // One clock unit is one frame, so frame 30 is due 200 ticks after clockstart.
        t = ticks.load();
        for (;;) {
            streamreader();
            streamreader();
            void* c = soundstream ? getstreamchunk(soundstream) : nullptr;
            // The sound's own end: the file behind it is done (an empty
            // ring alone only means the reader is ahead).
            if (!soundstream || streamchunkcode(c) == STREAMEND)
                soundended = 1;
            // After the end of the video no more sound can arrive, so finding no chunk means the
            // sound is finished.
            if (streamchunkcode(c) <= 0 && videostate == 1)
                soundended = 1;
            if (streamchunkcode(c) > 0) {
                t = ticks.load();
                sounddata = 1;
                if (soundwanted) {
                    SNDstreamparse(c);
                    // Playback starts only with more than 45 chunks in hand, a reserve against
                    // gaps in reading.
                    if (soundstate == 0 && SNDstreamchunksleft() > 45) {
                        soundhandle = SNDstreamstartV(15, audiochannels.volume[4]);
                        soundstate = 1;
                        // Restarting the clock here keeps the buffering time from counting as
                        // lateness, which would drop the first frames.
                        clockstart = MOVIE_audioclock();
                    }
                } else {
                    // Unwanted sound must still be taken out and released, since it shares the
                    // file with the video. Its first chunk starts the silent clock.
                    releasestreamchunk(soundstream, c);
                    if (soundstate == 0) {
                        soundstate = 2;
                        clockstart = MOVIE_audioclock();
                    }
                }
            }
            elapsed = MOVIE_audioclock() - clockstart;
            // No sound chunk in over 45 units, a little more than 300 ticks: treat the movie as
            // silent and start its clock.
            if (soundstate == 0 && !sounddata && elapsed > 45) {
                soundstate = 2;
                clockstart = MOVIE_audioclock();
            }
            // Closed once the video has ended, so that the rest of the sound is fed before the
            // movie finishes.
            if (elapsed >= due && soundstate != 0 && videostate != 1)
                break;
            if (elapsed > due && soundended)
                break;
            if (ticks.load() - t >= 400) {
                soundended = 1;
                break;
            }
            if (MOVIE_checkabort())
                break;
        }
        if (frame)
            framesshown++;
        if (videostate == 0)
            rounds++;
        // Up to one unit late is accepted. With due = 20, a frame at 21 is shown and one at 22
        // dropped. The tenth round returns its frame regardless, so a slow machine still shows
        // some pictures.
        if (elapsed < due + 2 || rounds >= 10)
            return frame;
        if (!((videostate == 0 || !soundended) && !abortflag))
            return frame;
    }
}

void MOVIE_showframe(SHAPE* f)
{
    if (!f)
        return;
    int32_t w = shapewidth(f), h = shapeheight(f);
    // Centres the doubled picture and rounds up to a multiple of 4: width 250 on a 640 screen
    // gives 70, then 72.
    int32_t x = ((screenwidth - 2 * w) / 2 + 3) & ~3;
    int32_t y = ((screenheight - 2 * h) / 2 + 3) & ~3;
    displaywindow();
    if (palettepending)
        setpalette(0, 256, palette);
    // Every second line: half the rows at twice the step.
    currentwindow.maxy /= 2;
    currentwindow.wbytes *= 2;
    scalemovf(2 * w, h, f, x, y);
    displaywindow();
    palettepending = 0;
    if (MOVIE_shownhook)
        MOVIE_shownhook(f, framesshown);
}

// Sound is shut down before the streams that feed it, and the decoder goes last. An aborted or
// unfinished sound is cut at once.
void MOVIE_close()
{
    if (soundwanted && soundstate == 1) {
        if (!soundended || abortflag) {
            SNDstop(soundhandle);
            timedwait(2);
        } else {
            // The file is read but buffered sound remains: keep servicing it for up to 1600 ticks,
            // or until a key aborts.
            uint32_t start = ticks.load();
            while (soundhandle >= 0 && SNDover(soundhandle) == 0 && ticks.load() - start < 1600 &&
                   !MOVIE_checkabort()) {
                streamreader();
                SNDstreamservice();
                timedwait(1);
            }
            SNDstop(soundhandle);
            timedwait(2);
        }
    }
    if (soundwanted) {
        SNDstreamrestore();
        timedwait(2);
    }
    if (mainstream)
        delstream(mainstream);
    mainstream = nullptr;
    // Only forgotten, not deleted: it was opened as a secondary of the main stream.
    soundstream = nullptr;
    timedwait(2);
    if (decoder)
        tgvclose(decoder);
    decoder = nullptr;
    soundhandle = -1;
}

} // namespace kova
