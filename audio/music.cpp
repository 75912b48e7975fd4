/*
 * Moves twelve entries between two queues, the pool and the play queue, and keeps one sound stream
 * fed from the head of the latter. Starting shuffles the pool in when the play queue is empty; an
 * entry whose file starts goes to the tail, so the list cycles. The caller must then call
 * AUDIO_servicestream regularly, which queues the next file and reads data until the stream is
 * full enough. Stopping fades out, deletes the stream before its buffer, and returns the entries
 * to the pool for a new shuffle.
 */
#include "audio/music.h"

#include <cstring>
#include <memory>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndstream.h"
#include "audio/audio.h"
#include "audio/patch.h"
#include "lib/sys/memman.h"
#include "lib/sys/queue.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "services/paths.h"

namespace kova {

namespace {

// The link must stay the first member: entryof casts a queue element straight back to its entry.
struct MUSICENTRY {
    QELEM link;
    int32_t index;
};

constexpr const char* musicfiles[MUSIC_ENTRIES] = {"GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF",
        "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF", "GAME1.ASF"};

// The module's state; the reset puts it back as a whole.
struct MUSICSTATE {
    int32_t musicready;
    MUSICENTRY musicentries[MUSIC_ENTRIES];
    QUEUE musicpool, musicplay;
    // Null means no block is held. The code that frees the block also clears this, so that freeing
    // twice does nothing.
    void* musicbuffer; // "FEQUE" or "GAMEQUE"
    STREAM* musicstream;
    // -1 when no music sounds; AUDIO_musicplaying tests for that before it asks the sound library.
    int32_t musichandle = -1;
    int32_t musicrunning;
    char musicpathbuffer[256];
};
MUSICSTATE st;

// Also false once the audio is switched off, so a running stream can then be ended only by the
// calls that do not ask this: AUDIO_closemusicstream and AUDIO_dropmusic.
bool musicok() { return audiochannels.audioon && st.musicready; }

MUSICENTRY* entryof(QELEM* e) { return reinterpret_cast<MUSICENTRY*>(e); }

void freebuffer()
{
    if (st.musicbuffer)
        purgememadr(st.musicbuffer);
    st.musicbuffer = nullptr;
}

} // namespace

// Frees nothing: the stream and its buffer must be gone before this, or their pointers are lost.
void AUDIO_resetmusic()
{
    // In place: the queues' counters are atomic and cannot be assigned.
    std::destroy_at(&st);
    std::construct_at(&st);
}

void AUDIO_initplaylist()
{
    if (st.musicready)
        return;
    st.musicready = 1;
    qinit(&st.musicpool, nullptr, 0);
    qinit(&st.musicplay, nullptr, 0);
    for (int32_t i = 0; i < MUSIC_ENTRIES; i++) {
        st.musicentries[i].index = i;
        qappend(&st.musicpool, &st.musicentries[i].link);
    }
}

// Stop the music first: with musicready cleared, AUDIO_stopmusic returns at once. The entries are
// part of the state, so popping them is all the freeing they need.
void AUDIO_freeplaylist()
{
    if (!st.musicready)
        return;
    st.musicready = 0;
    while (qpop(&st.musicpool)) { }
    while (qpop(&st.musicplay)) { }
}

void AUDIO_shuffleplaylist()
{
    if (!musicok())
        return;
    seedrand15(ticks.load());
    // Draws from what is left until the pool is empty, so no entry comes twice: a draw of 29 with
    // 12 left takes position 5, the next draw is taken modulo 11. Entries already in the play
    // queue stay ahead of these.
    while (st.musicpool.count)
        qappend(&st.musicplay, qfetchindex(&st.musicpool, uint32_t(rand15()) % st.musicpool.count));
}

// Looks in the pool only, so an index already in the play queue, or out of range, changes nothing.
void AUDIO_queuemusic(int32_t index)
{
    if (!musicok())
        return;
    for (QELEM* e = st.musicpool.head; e; e = e->next)
        if (entryof(e)->index == index) {
            qremove(&st.musicpool, e);
            qappend(&st.musicplay, e);
            return;
        }
}

// The result is the module's one path buffer, overwritten by the next call.
char* AUDIO_musicpath(int32_t index)
{
    return PATHS_makedisc(st.musicpathbuffer, "AUDIO\\STRM", musicfiles[index % MUSIC_ENTRIES]);
}

void AUDIO_allocmusicbuffer()
{
    if (!musicok() || st.musicbuffer)
        return;
    st.musicbuffer = reservememadrz("FEQUE", MUSIC_FEQUE, 0);
}

void AUDIO_freemusicbuffer()
{
    if (!musicok())
        return;
    AUDIO_stopmusic();
    // AUDIO_stopmusic does nothing when no music runs, so a buffer allocated but never used is
    // freed here.
    freebuffer();
}

// Returns 1 when the music has started. On failure the stream and buffer are released, even a
// buffer allocated beforehand by AUDIO_allocmusicbuffer.
int32_t AUDIO_startmusic()
{
    if (!musicok() || st.musicrunning)
        return 0;
    if (!st.musicplay.head)
        AUDIO_shuffleplaylist();
    int32_t size = MUSIC_FEQUE;
    if (!st.musicbuffer) {
        st.musicbuffer = reservememadrz("GAMEQUE", MUSIC_GAMEQUE, 0);
        size = MUSIC_GAMEQUE;
    } else {
        size = memsizeadr(st.musicbuffer);
    }
    if (!st.musicbuffer)
        return 0;
    st.musicstream = initstreamstructz(st.musicbuffer, size, 2048);
    if (!st.musicstream) {
        freebuffer();
        return 0;
    }
    QELEM* e = qpop(&st.musicplay);
    if (!e) {
        delstreamstruct(st.musicstream);
        st.musicstream = nullptr;
        freebuffer();
        return 0;
    }
    // A missing file must leave the music off, not end the program.
    int got = startstreamz(st.musicstream, AUDIO_musicpath(entryof(e)->index))
        ? SNDstreaminit(st.musicstream, 50, 50, size, 1)
        : 0;
    // With fewer than 3 from the pre-read the start counts as failed; a file that would not open
    // gives 0 and ends here too.
    if (got >= 3) {
        st.musichandle = SNDstreamstartV(15, 0);
        st.musicrunning = 1;
        qappend(&st.musicplay, e);
        return 1;
    }
    SNDstreamrestore();
    delstreamstruct(st.musicstream);
    st.musicstream = nullptr;
    timedwait(2);
    // The buffer pointer goes with the block: a later free must not free it again.
    freebuffer();
    st.musicrunning = 0;
    // Back to the head, not the tail, so the next try uses the same file.
    qpush(&st.musicplay, e);
    return 0;
}

int32_t AUDIO_queuenextmusic()
{
    if (!musicok() || !st.musicstream)
        return 0;
    QELEM* e = qpop(&st.musicplay);
    if (!e)
        return 0;
    if (queuestartstreamz(st.musicstream, AUDIO_musicpath(entryof(e)->index))) {
        qappend(&st.musicplay, e);
        return 1;
    }
    qpush(&st.musicplay, e);
    return 0;
}

int32_t AUDIO_servicestream()
{
    int32_t r = systemtask(0);
    if (!musicok())
        return r;
    // Fills until the stream is 80 percent full. A pass that goes from 60 to 72 runs again; one
    // that stays at 60 ends the loop. At volume 0 nothing is queued or read.
    while (st.musicrunning && audiochannels.volume[4] > 0 && st.musicstream) {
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

void AUDIO_setmusicvolume(int32_t volume)
{
    if (!musicok() || !st.musicrunning)
        return;
    SNDfade(st.musichandle, 64, volume < 0 ? 0 : volume > 127 ? 127 : volume);
}

void AUDIO_fadeoutmusic(int32_t t)
{
    if (!musicok() || !st.musicrunning)
        return;
    // A fade is never shorter than 64 ticks. The stream stays open afterwards and still needs
    // AUDIO_stopmusic.
    if (t < 64)
        t = 64;
    AUDIO_servicestream();
    SNDfade(st.musichandle, t, 0);
}

void AUDIO_fadeinmusic(int32_t t)
{
    if (!musicok() || !st.musicrunning)
        return;
    SNDfade(st.musichandle, t < 64 ? 64 : t, audiochannels.volume[4]);
}

void AUDIO_closemusicstream()
{
    if (st.musicstream && st.musicbuffer) {
        delstreamstruct(st.musicstream);
        timedwait(2);
        freebuffer();
    }
    st.musicstream = nullptr;
}

void AUDIO_stopmusic()
{
    if (!musicok() || !st.musicrunning)
        return;
    SNDfade(st.musichandle, 64, -1);
    uint32_t start = ticks.load();
    // Keeps the stream fed while it fades, for about 64 ticks at most. The unsigned difference
    // stays right when the tick counter wraps.
    while (SNDover(st.musichandle) == 0 && ticks.load() - start <= 64) {
        AUDIO_servicestream();
        platform_wait();
    }
    if (SNDover(st.musichandle) == 0) {
        SNDfade(st.musichandle, 2, -1);
        SNDstop(st.musichandle);
        timedwait(2);
    }
    SNDstreamrestore();
    timedwait(2);
    if (st.musicstream && st.musicbuffer) {
        delstreamstruct(st.musicstream);
        timedwait(2);
        freebuffer();
    }
    st.musicstream = nullptr;
    st.musicrunning = 0;
    st.musichandle = -1;
    // With the play queue empty, the next start shuffles again.
    while (QELEM* e = qpop(&st.musicplay))
        qappend(&st.musicpool, e);
}

int32_t AUDIO_musicplaying() { return musicok() && st.musichandle >= 0 && SNDover(st.musichandle) == 0; }
int32_t AUDIO_musicidle() { return st.musicstream == nullptr; }

void AUDIO_waitmusicend()
{
    if (!musicok())
        return;
    uint32_t start = ticks.load();
    while (AUDIO_musicplaying() && ticks.load() - start < 64) {
        AUDIO_servicestream();
        platform_wait();
    }
}

int32_t AUDIO_musicopen() { return st.musicrunning; }

// Does not ask musicok, so it also works with the audio switched off. The queues are touched only
// when the playlist has been set up.
void AUDIO_dropmusic()
{
    if (st.musicrunning) {
        SNDstop(st.musichandle);
        SNDstreamrestore();
    }
    if (st.musicstream)
        delstreamstruct(st.musicstream);
    st.musicstream = nullptr;
    freebuffer();
    st.musicrunning = 0;
    st.musichandle = -1;
    if (st.musicready)
        while (QELEM* e = qpop(&st.musicplay))
            qappend(&st.musicpool, e);
}

int32_t AUDIO_playorder(int32_t* out)
{
    int32_t n = 0;
    for (QELEM* e = st.musicplay.head; e && n < MUSIC_ENTRIES; e = e->next)
        out[n++] = entryof(e)->index;
    return n;
}

void* AUDIO_musicbuffer() { return st.musicbuffer; }

} // namespace kova
