/*
 * Streams background music from a shuffled playlist. Entries sit in musicpool until
 * AUDIO_shuffleplaylist or AUDIO_queuemusic moves them to musicplay, whose head is the next track.
 * AUDIO_startmusic builds a stream inside a memory block and starts it at volume 0, so a fade-in
 * or volume call must follow. AUDIO_servicestream then has to be called regularly to refill the
 * stream and queue further tracks. AUDIO_stopmusic fades out, frees stream and block, and returns
 * the entries to the pool.
 */
#include "game/audio/music.h"

#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndstream.h"
#include "game/audio/audio.h"
#include "game/audio/patch.h"
#include "lib/sys/memman.h"
#include "lib/sys/queue.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "services/paths.h"

namespace kova {

namespace {

// link must stay first: entryof casts a queue element straight to its entry.
struct MUSICENTRY {
    QELEM link;
    int32_t index;
};

constexpr const char* musicfiles[MUSIC_ENTRIES] = {"GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF",
        "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF"};

int32_t musicready;
MUSICENTRY musicentries[MUSIC_ENTRIES];
QUEUE musicpool, musicplay;
void* musicbuffer; // "FEQUE" or "GAMEQUE"
STREAM* musicstream;
int32_t musichandle = -1;
int32_t musicrunning;
char musicpathbuffer[256];

// Gate for most calls here: with audio off or no playlist they do nothing.
bool musicok() { return audiochannels.audioon && musicready; }

MUSICENTRY* entryof(QELEM* e) { return reinterpret_cast<MUSICENTRY*>(e); }

void freebuffer()
{
    if (musicbuffer)
        purgememadr(musicbuffer);
    musicbuffer = nullptr;
}

} // namespace

void AUDIO_initplaylist()
{
    if (musicready)
        return;
    musicready = 1;
    qinit(&musicpool, nullptr, 0);
    qinit(&musicplay, nullptr, 0);
    for (int32_t i = 0; i < MUSIC_ENTRIES; i++) {
        musicentries[i].index = i;
        qappend(&musicpool, &musicentries[i].link);
    }
}

// The entries are static, so they are only unlinked. Stop the music before this: once musicready
// is clear, AUDIO_stopmusic returns at once and only AUDIO_dropmusic still shuts a running stream
// down.
void AUDIO_freeplaylist()
{
    if (!musicready)
        return;
    musicready = 0;
    while (qpop(&musicpool)) {
    }
    while (qpop(&musicplay)) {
    }
}

void AUDIO_shuffleplaylist()
{
    if (!musicok())
        return;
    seedrand15(ticks.load());
    // Draws without repeats: with 12 entries left, a random 29 takes index 5, and the next draw is
    // among 11. Tracks already queued stay in front.
    while (musicpool.count)
        qappend(&musicplay, qfetchindex(&musicpool, uint32_t(rand15()) % musicpool.count));
}

// Only the pool is searched, so a track already in the play queue is not queued twice.
void AUDIO_queuemusic(int32_t index)
{
    if (!musicok())
        return;
    for (QELEM* e = musicpool.head; e; e = e->next)
        if (entryof(e)->index == index) {
            qremove(&musicpool, e);
            qappend(&musicplay, e);
            return;
        }
}

char* AUDIO_musicpath(int32_t index)
{
    return PATHS_makedisc(musicpathbuffer, "AUDIO\\STRM", musicfiles[index % MUSIC_ENTRIES]);
}

// Optional: AUDIO_startmusic uses this block if it exists and otherwise reserves its own. Stopping
// the music frees either one, so it must be reserved again afterwards.
void AUDIO_allocmusicbuffer()
{
    if (!musicok() || musicbuffer)
        return;
    musicbuffer = reservememadrz("FEQUE", MUSIC_FEQUE, 0);
}

void AUDIO_freemusicbuffer()
{
    if (!musicok())
        return;
    // The stream lives inside the buffer, so it has to go first.
    AUDIO_stopmusic();
    freebuffer();
}

int32_t AUDIO_startmusic()
{
    if (!musicok() || musicrunning)
        return 0;
    if (!musicplay.head)
        AUDIO_shuffleplaylist();
    int32_t size = MUSIC_FEQUE;
    if (!musicbuffer) {
        musicbuffer = reservememadrz("GAMEQUE", MUSIC_GAMEQUE, 0);
        size = MUSIC_GAMEQUE;
    } else {
        // The block may not be one reserved here a moment ago, so its real size is asked for.
        size = memsizeadr(musicbuffer);
    }
    if (!musicbuffer)
        return 0;
    musicstream = initstreamstructz(musicbuffer, size, 2048);
    if (!musicstream) {
        freebuffer();
        return 0;
    }
    QELEM* e = qpop(&musicplay);
    if (!e) {
        delstreamstruct(musicstream);
        musicstream = nullptr;
        freebuffer();
        return 0;
    }
    // A missing file must leave the music off, not end the program.
    int got = startstreamz(musicstream, AUDIO_musicpath(entryof(e)->index))
        ? SNDstreaminit(musicstream, 50, 50, size, 1) : 0;
    if (got >= 3) {
        musichandle = SNDstreamstartV(15, 0);
        musicrunning = 1;
        // Going to the back of the queue makes the playlist run round and round.
        qappend(&musicplay, e);
        return 1;
    }
    SNDstreamrestore();
    delstreamstruct(musicstream);
    musicstream = nullptr;
    timedwait(2);
    // The buffer pointer goes with the block: a later free must not free it again.
    freebuffer();
    musicrunning = 0;
    // Back to the front, so the next attempt tries the same track and the order is kept.
    qpush(&musicplay, e);
    return 0;
}

// Lines up the following track on the running stream. If the stream does not take it, the entry
// returns to the front and the order is unchanged.
int32_t AUDIO_queuenextmusic()
{
    if (!musicok() || !musicstream)
        return 0;
    QELEM* e = qpop(&musicplay);
    if (!e)
        return 0;
    if (queuestartstreamz(musicstream, AUDIO_musicpath(entryof(e)->index))) {
        qappend(&musicplay, e);
        return 1;
    }
    qpush(&musicplay, e);
    return 0;
}

// Fills the stream to 80 percent. From 60, a read that reaches 70 loops again; one that then
// reaches 85 ends it and 85 is returned. If no pass completes, the result is that of systemtask.
int32_t AUDIO_servicestream()
{
    int32_t r = systemtask(0);
    if (!musicok())
        return r;
    while (musicrunning && audiochannels.volume[4] > 0 && musicstream) {
        AUDIO_queuenextmusic();
        int32_t p = SNDstreampercent();
        if (p >= 80 || p < 0)
            break;
        streamreader();
        r = systemtask(0);
        SNDstreamservice();
        // Nothing more arrived: the reader waits for the drive; come back later.
        if (SNDstreampercent() <= p)
            break;
        r = SNDstreampercent();
    }
    return r;
}

// Clamped to 0..127: 200 becomes 127 and -5 becomes 0.
void AUDIO_setmusicvolume(int32_t volume)
{
    if (!musicok() || !musicrunning)
        return;
    SNDfade(musichandle, 64, volume < 0 ? 0 : volume > 127 ? 127 : volume);
}

void AUDIO_fadeoutmusic(int32_t t)
{
    if (!musicok() || !musicrunning)
        return;
    if (t < 64)
        t = 64;
    // Tops up the stream first so that it has data for the fade.
    AUDIO_servicestream();
    SNDfade(musichandle, t, 0);
}

void AUDIO_fadeinmusic(int32_t t)
{
    if (!musicok() || !musicrunning)
        return;
    SNDfade(musichandle, t < 64 ? 64 : t, audiochannels.volume[4]);
}

// Frees stream and block only; musicrunning, the handle and the playlist stay as they are.
void AUDIO_closemusicstream()
{
    if (musicstream && musicbuffer) {
        delstreamstruct(musicstream);
        timedwait(2);
        freebuffer();
    }
    musicstream = nullptr;
}

void AUDIO_stopmusic()
{
    if (!musicok() || !musicrunning)
        return;
    SNDfade(musichandle, 64, -1);
    uint32_t start = ticks.load();
    // The fade needs data to play, so the stream is serviced while waiting, for 64 ticks at most.
    // A sound still going after that is stopped outright.
    while (SNDover(musichandle) == 0 && ticks.load() - start <= 64)
        AUDIO_servicestream();
    if (SNDover(musichandle) == 0) {
        SNDfade(musichandle, 2, -1);
        SNDstop(musichandle);
        timedwait(2);
    }
    SNDstreamrestore();
    timedwait(2);
    // The sound side has let go by now. The stream is deleted before its block is purged, because
    // it was built inside it.
    if (musicstream && musicbuffer) {
        delstreamstruct(musicstream);
        timedwait(2);
        freebuffer();
    }
    musicstream = nullptr;
    musicrunning = 0;
    musichandle = -1;
    // An empty play queue makes the next start shuffle afresh.
    while (QELEM* e = qpop(&musicplay))
        qappend(&musicpool, e);
}

int32_t AUDIO_musicplaying() { return musicok() && musichandle >= 0 && SNDover(musichandle) == 0; }
int32_t AUDIO_musicidle() { return musicstream == nullptr; }

void AUDIO_waitmusicend()
{
    if (!musicok())
        return;
    uint32_t start = ticks.load();
    while (AUDIO_musicplaying() && ticks.load() - start < 64)
        AUDIO_servicestream();
}

int32_t AUDIO_musicopen() { return musicrunning; }

// Immediate shutdown without fade or waits. It skips the musicok test, so it also works after
// audio was switched off or the playlist freed.
void AUDIO_dropmusic()
{
    if (musicrunning) {
        SNDstop(musichandle);
        SNDstreamrestore();
    }
    if (musicstream)
        delstreamstruct(musicstream);
    musicstream = nullptr;
    freebuffer();
    musicrunning = 0;
    musichandle = -1;
    // Without a playlist the queues may never have been initialised.
    if (musicready)
        while (QELEM* e = qpop(&musicplay))
            qappend(&musicpool, e);
}

int32_t AUDIO_playorder(int32_t* out)
{
    int32_t n = 0;
    for (QELEM* e = musicplay.head; e && n < MUSIC_ENTRIES; e = e->next)
        out[n++] = entryof(e)->index;
    return n;
}

void* AUDIO_musicbuffer() { return musicbuffer; }

} // namespace kova
