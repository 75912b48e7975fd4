/*
 * Queues movie clips and plays them with each frame held to a clock that follows the sound. A clip
 * moves from its category's pool to the play queue, then to the played list, from which it is
 * recycled into the pool. Playing a clip means opening its streams and decoder, fetching and
 * showing frames until none is left or input aborts, and closing. MOVIE_init has to come first,
 * because opening and queueing do nothing without it. One state block holds the lists and the
 * player, so one movie plays at a time.
 */
#include "audio/movie.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndstream.h"
#include "audio/audio.h"
#include "audio/music.h"
#include "audio/patch.h"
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
#include "platform/cpu.h"
#include "platform/video.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {

// Called after each frame is drawn, with the count of frames decoded so far; MOVIE_reset clears
// it.
void (*MOVIE_shownhook)(SHAPE* frame, int32_t frames) = nullptr;

namespace {

constexpr const char* moviefiles[MOVIE_CLIPS] = {"DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV",
        "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV", "DAZUDE.TGV"};
// Indexed like moviefiles and used as the pool number: clips 0, 1, 2, 5 and 6 go to pool 0, clips
// 7 and 8 to pool 1, clips 3 and 4 to pool 2.
constexpr int32_t moviecategory[MOVIE_CLIPS] = {0, 0, 0, 2, 2, 0, 0, 1, 1};
constexpr uint32_t KEYCHUNK = 0x5447566B, FRAMECHUNK = 0x54475666;

// The module's state; the reset puts it back as a whole.
struct MOVIESTATE {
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
    int32_t palettepending;
    uint8_t palette[768];
    // videostate is 0 while reading, 1 at the end of the stream and -1 after giving up. soundstate
    // is 0 before the clock is settled, 1 with sound started and 2 when frames run on a silent
    // clock.
    int32_t videostate, soundstate, soundended, sounddata;
    int32_t framesshown, clockstart, elapsed;
    int32_t soundhandle = -1;
    // The last tick and stream position read while sound was playing; MOVIE_audioclock counts on
    // from this pair when it stops.
    uint32_t anchorticks;
    int32_t anchorposition;
};
MOVIESTATE st;

QPRIORITY clipnumber(QELEM* e, uintptr_t) { return QPRIORITY(reinterpret_cast<MOVIECLIP*>(e)->number); }
MOVIECLIP* clipof(QELEM* e) { return reinterpret_cast<MOVIECLIP*>(e); }

bool soundplaying()
{
    return st.soundstate != 0 && !st.soundended && st.soundhandle >= 0 && SNDover(st.soundhandle) == 0 &&
        SNDstreamchunksleft() > 0;
}

} // namespace

void MOVIE_reset()
{
    MOVIE_shownhook = nullptr;
    // In place: the queues' counters are atomic and cannot be assigned.
    std::destroy_at(&st);
    std::construct_at(&st);
}

int32_t MOVIE_framesshown() { return st.framesshown; }
int32_t MOVIE_soundstate() { return st.soundstate; }
int32_t MOVIE_soundwanted() { return st.soundwanted; }
// The caller's array needs room for MOVIE_CLIPS numbers, the most this writes.
int32_t MOVIE_playqueue(int32_t* out)
{
    int32_t n = 0;
    for (QELEM* e = st.playqueue.head; e && n < MOVIE_CLIPS; e = e->next)
        out[n++] = clipof(e)->number;
    return n;
}
int32_t MOVIE_playedcount(int32_t c) { return c >= 0 && c < 3 ? int32_t(st.played[c].count) : 0; }

// The path is built in the shared st.moviepath, so the next call overwrites it.
char* MOVIE_path(const MOVIECLIP* clip)
{
    return PATHS_makedisc(st.moviepath, "VIDEO", moviefiles[clip->number % MOVIE_CLIPS]);
}

void MOVIE_init()
{
    if (st.moviesready)
        return;
    st.moviesready = 1;
    for (int32_t c = 0; c < 3; c++) {
        qinit(&st.pools[c], clipnumber, 0);
        qinit(&st.played[c], clipnumber, 0);
    }
    qinit(&st.playqueue, clipnumber, 0);
    for (int32_t i = 0; i < MOVIE_CLIPS; i++) {
        MOVIECLIP& k = st.clips[i];
        // Set before MOVIE_path, which picks the file name by this number.
        k.number = i;
        if (!fileexists(MOVIE_path(&k))) {
            const char* text = LANG_text(188);
            abortmessage("%s:%s", text ? text : "", moviefiles[i]);
        }
        k.category = moviecategory[i];
        if (k.category == 0)
            qinsertpriority(&st.pools[0], &k.link);
        else
            qappend(&st.pools[k.category], &k.link);
    }
}

// The clips are part of st, so nothing is released; clearing the flag lets MOVIE_init build the
// lists afresh.
void MOVIE_free() { st.moviesready = 0; }

void MOVIE_recycle(int32_t c)
{
    if (!st.moviesready || c < 0 || c > 2)
        return;
    while (QELEM* e = qpop(&st.played[c]))
        qinsertpriority(&st.pools[c], e);
}

// Only category 0 is recycled and searched, so a number from another category, or a clip already
// in the play queue, queues nothing.
void MOVIE_queueclip(int32_t n)
{
    if (!st.moviesready)
        return;
    MOVIE_recycle(0);
    for (QELEM* e = st.pools[0].head; e; e = e->next)
        if (clipof(e)->number == n) {
            qremove(&st.pools[0], e);
            qappend(&st.playqueue, e);
            return;
        }
}

void MOVIE_queuerandom(int32_t c)
{
    if (!st.moviesready || c < 0 || c > 2)
        return;
    if (!st.pools[c].count)
        MOVIE_recycle(c);
    // Restarts the shared generator from the current tick, which also changes what later rand15
    // callers draw.
    seedrand15(ticks.load());
    int32_t r = rand15();
    // Tested again because recycling can leave the pool empty when its clips are all waiting in
    // the play queue.
    if (st.pools[c].count)
        qappend(&st.playqueue, qfetchindex(&st.pools[c], uint32_t(r) % st.pools[c].count));
}

// The flag is sticky: one input is remembered until MOVIE_open or MOVIE_playqueued clears it.
int32_t MOVIE_checkabort()
{
    st.abortflag |= audiohooks.INPUT_anyinput() ? 1 : 0;
    return st.abortflag;
}

int32_t MOVIE_playqueued()
{
    if (!st.moviesready)
        return 0;
    st.abortflag = 0;
    st.soundwanted = audiochannels.audioon;
    // The stream speed is measured once, on the first clip queued, and not again until the state
    // is reset.
    if (!st.speedmeasured && st.playqueue.head) {
        setstreamspeed(MOVIE_path(clipof(st.playqueue.head)), nullptr);
        st.speedmeasured = 1;
    }
    audiohooks.SHELL_setgraphicsmode(16);
    int32_t result = 0;
    while (QELEM* e = qpop(&st.playqueue)) {
        MOVIECLIP* k = clipof(e);
        // Moved before playing, so the clip is on the played list even if it fails to open.
        qappend(&st.played[k->category], e);
        if (MOVIE_play(MOVIE_path(k)) == 2) {
            result = 2;
            // An abort skips the clips still waiting; they count as played so that a later recycle
            // returns them to their pools.
            while (QELEM* rest = qpop(&st.playqueue))
                qappend(&st.played[clipof(rest)->category], rest);
            break;
        }
    }
    audiohooks.SHELL_setgraphicsmode(8);
    return result;
}

// Returns 2 on an abort and 0 otherwise, so a movie that could not open looks the same as one that
// ran to its end.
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
        st.abortflag |= audiohooks.INPUT_anyinput() ? 1 : 0;
        if (st.abortflag) {
            result = 2;
            break;
        }
    }
    MOVIE_close();
    return result;
}

int32_t MOVIE_open(const char* path)
{
    if (!st.moviesready || !path)
        return 0;
    st.soundwanted = audiochannels.audioon;
    // One sound stream: music under a movie would leave the movie silent.
    AUDIO_stopmusic();
    st.decoder = tgvopen();
    st.mainstream = initstreamz(1000000, 8192, 0);
    if (!st.decoder || !st.mainstream) {
        if (st.mainstream)
            delstream(st.mainstream);
        if (st.decoder)
            tgvclose(st.decoder);
        st.mainstream = nullptr;
        st.decoder = nullptr;
        return 0;
    }
    st.soundstream = secondarystream(0x4353, 0xFFFF, 400000, 0);
    if (!startstreamz(st.mainstream, path)) {
        delstream(st.mainstream);
        st.mainstream = nullptr;
        timedwait(2);
        tgvclose(st.decoder);
        st.decoder = nullptr;
        return 0;
    }
    // If the sound stream cannot be set up, soundwanted drops to 0: sound chunks are then read and
    // released unheard, and the clock runs on ticks alone.
    if (st.soundwanted && st.soundstream)
        st.soundwanted = SNDstreaminit(st.soundstream, 45, 300, 400000, 0) >= 3 ? 1 : 0;
    else
        st.soundwanted = 0;
    st.frame = nullptr;
    st.palettepending = st.soundended = st.videostate = st.framesshown = st.soundstate = st.sounddata = st.abortflag =
        0;
    st.soundhandle = -1;
    resettick();
    st.clockstart = MOVIE_audioclock();
    return 1;
}

// Counts 15 units per 100 ticks, one unit per frame. While sound plays, its own position is the
// clock; afterwards time is added to the last anchor. With the anchor at tick 1000 and position
// 90, tick 1200 gives 90 + 200 * 15 / 100 = 120.
int32_t MOVIE_audioclock()
{
    if (!st.soundwanted)
        return int32_t(ticks.load() * 15 / 100);
    if (soundplaying()) {
        st.anchorticks = ticks.load();
        st.anchorposition = SNDstreamtick();
        return st.anchorposition;
    }
    return int32_t((ticks.load() - st.anchorticks) * 15 / 100) + st.anchorposition;
}

// Works in two stages: read and decode until there is a frame, then feed the sound until that
// frame is due. If the frame is already too late, the loop drops it and decodes the next. Null
// means there is nothing more to show.
SHAPE* MOVIE_nextframe()
{
    if (!st.mainstream)
        return nullptr;
    int32_t rounds = 0;
    for (;;) {
        // Video.
        st.frame = nullptr;
        // Time of the last chunk. It is renewed with each arrival, so only 400 ticks without data
        // count as a stall.
        uint32_t t = ticks.load();
        bool gaveup = false;
        do {
            streamreader();
            void* c = getstreamchunk(st.mainstream);
            if (isendofstream(st.mainstream, c))
                st.videostate = 1;
            const bool came = streamchunkcode(c) > 0;
            if (came) {
                t = ticks.load();
                uint32_t kind = getle32(c);
                if (kind == KEYCHUNK)
                    st.palettepending = 1;
                if (kind == KEYCHUNK || kind == FRAMECHUNK) {
                    st.frame = tgvdecodez(st.decoder, c);
                    // The palette stays pending until MOVIE_showframe sets it, so that of a
                    // dropped key frame still reaches the screen.
                    if (st.palettepending)
                        std::memcpy(st.palette, st.decoder->palette, 768);
                }
                releasestreamchunk(st.mainstream, c);
            }
            // The sound starves only while it plays (state 1); the silent
            // clock (state 2) holds no chunks at all.
            gaveup = ticks.load() - t >= 400 || (st.soundstate == 1 && !st.soundended && SNDstreamchunksleft() < 8);
            // Nothing read yet: the reader goes on at the next tick.
            if (!came && !st.frame && !gaveup && st.videostate == 0)
                platform_wait();
        } while (!st.frame && !gaveup && st.videostate == 0 && !MOVIE_checkabort());
        if (gaveup)
            st.videostate = -1;
        // Sound: wait until the frame is due.
        int32_t due = st.framesshown;
        t = ticks.load();
        for (;;) {
            streamreader();
            streamreader();
            void* c = st.soundstream ? getstreamchunk(st.soundstream) : nullptr;
            // The sound's own end: the file behind it is done (an empty
            // ring alone only means the reader is ahead).
            if (!st.soundstream || streamchunkcode(c) == STREAMEND)
                st.soundended = 1;
            // Once the video has ended, an empty sound ring is taken as the end too; otherwise the
            // wait below would last until its timeout.
            if (streamchunkcode(c) <= 0 && st.videostate == 1)
                st.soundended = 1;
            if (streamchunkcode(c) > 0) {
                t = ticks.load();
                st.sounddata = 1;
                if (st.soundwanted) {
                    SNDstreamparse(c);
                    // Starts only with more than 45 chunks buffered. The clock's start is taken
                    // again here so that frames are timed from the moment the sound begins.
                    if (st.soundstate == 0 && SNDstreamchunksleft() > 45) {
                        st.soundhandle = SNDstreamstartV(15, audiochannels.volume[4]);
                        st.soundstate = 1;
                        st.clockstart = MOVIE_audioclock();
                    }
                } else {
                    // Without sound the chunk must be released here. The first one also starts the
                    // silent clock.
                    releasestreamchunk(st.soundstream, c);
                    if (st.soundstate == 0) {
                        st.soundstate = 2;
                        st.clockstart = MOVIE_audioclock();
                    }
                }
            }
            st.elapsed = MOVIE_audioclock() - st.clockstart;
            // 45 units, or 300 ticks, have passed without a sound chunk, so the movie is treated
            // as silent and its clock starts now.
            if (st.soundstate == 0 && !st.sounddata && st.elapsed > 45) {
                st.soundstate = 2;
                st.clockstart = MOVIE_audioclock();
            }
            // The usual way out. After the video's end it no longer applies, and the loop goes on
            // until the sound has ended as well.
            if (st.elapsed >= due && st.soundstate != 0 && st.videostate != 1)
                break;
            if (st.elapsed > due && st.soundended)
                break;
            if (ticks.load() - t >= 400) {
                st.soundended = 1;
                break;
            }
            if (MOVIE_checkabort())
                break;
            // The frame is not due yet: sleep to the next tick rather than
            // poll the clock.
            if (streamchunkcode(c) <= 0)
                platform_wait();
        }
        // Dropped frames count too, because this number is the next frame's due time on the clock.
        if (st.frame)
            st.framesshown++;
        if (st.videostate == 0)
            rounds++;
        // A frame less than two units late is shown: one due at 10 passes at 11 but is dropped at
        // 12. After ten rounds the current one is returned anyway, so a slow machine still sees
        // some pictures.
        if (st.elapsed < due + 2 || rounds >= 10)
            return st.frame;
        if (!((st.videostate == 0 || !st.soundended) && !st.abortflag))
            return st.frame;
    }
}

void MOVIE_showframe(SHAPE* f)
{
    if (!f)
        return;
    int32_t w = shapewidth(f), h = shapeheight(f);
    // Centres the doubled picture and rounds up to a multiple of 4: with a width of 310 on a 640
    // screen, 10 becomes 12.
    int32_t x = ((screenwidth - 2 * w) / 2 + 3) & ~3;
    int32_t y = ((screenheight - 2 * h) / 2 + 3) & ~3;
    displaywindow();
    if (st.palettepending)
        setpalette(0, 256, st.palette);
    // Every second line: half the rows at twice the step.
    currentwindow.maxy /= 2;
    currentwindow.wbytes *= 2;
    scalemovf(2 * w, h, f, x, y);
    displaywindow();
    // Cleared only after the palette is set, so later frames skip that step until the next key
    // chunk.
    st.palettepending = 0;
    // Drawn straight into the displayed page: the monitor shows it now.
    video_refresh();
    if (MOVIE_shownhook)
        MOVIE_shownhook(f, st.framesshown);
}

void MOVIE_close()
{
    if (st.soundwanted && st.soundstate == 1) {
        // An abort, or sound that has not reached its end, is cut at once. Otherwise the buffered
        // tail plays out for up to 1600 ticks.
        if (!st.soundended || st.abortflag) {
            SNDstop(st.soundhandle);
            timedwait(2);
        } else {
            uint32_t start = ticks.load();
            // The streams still need servicing here because the frame loop is over. Input ends
            // only this tail, as MOVIE_play already has its result.
            while (st.soundhandle >= 0 && SNDover(st.soundhandle) == 0 && ticks.load() - start < 1600 &&
                   !MOVIE_checkabort()) {
                streamreader();
                SNDstreamservice();
                timedwait(1);
            }
            SNDstop(st.soundhandle);
            timedwait(2);
        }
    }
    if (st.soundwanted) {
        SNDstreamrestore();
        timedwait(2);
    }
    // The sound is stopped and restored before its stream goes. The secondary stream is not
    // deleted by itself; its pointer is just cleared after the main stream is deleted.
    if (st.mainstream)
        delstream(st.mainstream);
    st.mainstream = nullptr;
    st.soundstream = nullptr;
    timedwait(2);
    if (st.decoder)
        tgvclose(st.decoder);
    st.decoder = nullptr;
    st.soundhandle = -1;
}

} // namespace kova
