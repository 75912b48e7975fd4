/*
 * Streams chunked files into ring buffers. Callers queue commands on the main stream;
 * streamreader, called repeatedly, runs them as a state machine, paces its reads and routes chunks
 * by tag to the main ring or a secondary one. In each ring, write takes new bytes, boundary ends
 * the last whole chunk, read is the consumer's place and release the oldest space in use.
 * getstreamchunk hands out chunks in place, and releasestreamchunk marks them for reuse. A main
 * stream must exist before commands can be queued.
 */
#include "lib/sys/cdstream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lib/sys/blockio.h"
#include "lib/sys/bytes.h"
#include "lib/sys/cdrom.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

// The main stream, whose next pointers chain the secondary ones. Null makes the timer routine and
// the reader do nothing.
std::atomic<STREAM*> cdms{nullptr};
// The stream receiving the chunk being read. streamreader takes null as the main stream.
STREAM* cdrs = nullptr;
// Wait charged per 65,536 bytes read, in units of which the timer routine takes off 10 per call.
int32_t cdspeed = 218;
int32_t seekticks = 300;
// The measured speed without the margin that cdspeed gets, and the same as bytes per 1,000 wait
// units.
int32_t acdspeed = 0, cdrate = 0;
// Read when a main stream is created, so a change does not resize the queue of an existing one.
int32_t maxstreamblocks = 8;

namespace {

constexpr const char* MODULE = "cmn\\cdstream";
constexpr uint32_t SCEL = uint32_t('S') | uint32_t('C') << 8 | uint32_t('E') << 16 | uint32_t('l') << 24;
constexpr int32_t SPEEDBLOCK = 8192;

// A chunk starts with a 4-byte tag and a 4-byte size that counts these 8 header bytes too.
int32_t tagat(const uint8_t* p) { return int32_t(getle32(p)); }
int32_t sizeat(const uint8_t* p) { return int32_t(getle32(p + 4)); }
void setheader(uint8_t* p, int32_t tag, int32_t size)
{
    putle32(p, uint32_t(tag));
    putle32(p + 4, uint32_t(size));
}

// The ring continues at its base: a wrap marker, or too little room left
// for a chunk header (a chunk that ended within 8 bytes of the end).
bool atwrap(const STREAM* s, const uint8_t* p) { return s->end - p < 8 || tagat(p) == STREAM_WRAP; }

// Moves release over chunks already given back, in ring order, and stops at the first one still
// held. One unreleased chunk therefore keeps the space of all chunks after it. It never passes
// read or boundary, so unread data stays protected.
void releasechunks(STREAM* s)
{
    while (s->release != s->read && s->release != s->boundary) {
        if (atwrap(s, s->release)) {
            s->release = s->base;
        } else if (tagat(s->release) == STREAM_RELEASED) {
            int32_t size = sizeat(s->release);
            if (size < 8 || size > s->end - s->release)
                return;
            s->release += size;
        } else {
            return;
        }
    }
}

// Free bytes in one run from write. When release equals write the ring is either empty or full,
// and read tells which: if it is there too, the ring is empty and the run goes to the end;
// otherwise the space is 0.
int32_t streamspace(STREAM* s)
{
    releasechunks(s);
    if (s->release < s->write || (s->release == s->write && s->read == s->write))
        return int32_t(s->end - s->write);
    return int32_t(s->release - s->write);
}

int32_t streamendspace(const STREAM* s) { return int32_t(s->end - s->write); }

// Free bytes at the base, in front of release; 0 once the writer has wrapped and runs behind
// release.
int32_t streamstartspace(const STREAM* s) { return s->release <= s->write ? int32_t(s->release - s->base) : 0; }

// Wrap the ring when fewer than need bytes are left at its end: the carry
// bytes from the chunk boundary (a partial chunk) move to the base. False:
// stop for now (the space at the base is not free yet).
bool wrap(STREAM* s, int64_t need, int32_t floor, int32_t carry)
{
    releasechunks(s);
    if (s->end - s->write > need)
        return true;
    // The free run must reach the ring's end, and more than floor bytes must be free at the base
    // so that write stays below release. A boundary at the base is refused, since the marker would
    // then send the consumer back to the marker itself.
    if (streamspace(s) != s->end - s->write || streamstartspace(s) <= floor || s->boundary == s->base)
        return false;
    std::memmove(s->base, s->boundary, size_t(carry));
    // With fewer than 4 bytes left the marker is omitted; atwrap recognises such a short tail by
    // its length.
    if (s->end - s->boundary >= 4)
        putle32(s->boundary, uint32_t(STREAM_WRAP));
    s->boundary = s->base;
    s->write = s->base + carry;
    return true;
}

// One read into the destination's ring. Returns the bytes that arrived; *asked
// is what was asked for.
int32_t readinto(STREAM* m, STREAM* d, int32_t* asked)
{
    // The first read after a seek is shortened by skip; later ones ask for the full readsize.
    int32_t n = m->readsize - m->skip;
    if (n <= 0)
        n = m->readsize;
    m->skip = 0;
    int32_t r = readblockhandle(m->handle, d->write, n);
    r = std::clamp(r, 0, n);
    // Added, not set, so a late read leaves credit for the next. With readsize 16384 and cdspeed
    // 218 the cost is (3571712 + 32768) / 65536 = 55, or six timer calls starting from 0.
    m->wait += int32_t((int64_t(m->readsize) * cdspeed + 32768) / 65536);
    m->position += r;
    d->write += r;
    *asked = n;
    return r;
}

// The file ended (or a read failed) inside a chunk: the partial chunk is
// dropped and the file finishes as at its end.
void truncated(STREAM* m, STREAM* d)
{
    if (d && d != m)
        d->write = d->boundary;
    m->write = m->boundary;
    m->held = 0;
    // With position at the file's end and nothing held, STREAM_NEXT takes its end-of-file path.
    m->position = m->fileend;
    m->state = STREAM_NEXT;
}

// Rewinds the main ring and those of its chain. Chunks the consumer took but has not released lose
// their protection as well: new data may overwrite them.
void emptyrings(STREAM* m)
{
    for (STREAM* s = m; s; s = s->next)
        s->write = s->boundary = s->read = s->release = s->base;
    m->held = 0;
}

// Replaces the open file by the one named in current. The file may begin at an offset within its
// handle, so start, position and fileend are offsets in the handle, not in the file. On failure
// handle stays 0 and the state becomes STREAM_ERROR.
bool openfile(STREAM* m)
{
    closeblockhandle(m->handle);
    m->handle = 0;
    int32_t h = 0, offset = 0, length = 0, blocksize = 0;
    openblockhandlea(m->current.name, &h, &offset, &length, &blocksize, m->abortflag);
    if (!h) {
        m->state = STREAM_ERROR;
        return false;
    }
    m->handle = h;
    m->filebase = offset;
    m->filelength = length;
    m->fileend = offset + length;
    m->start = offset;
    return true;
}

// The first secondary stream in the chain whose id equals the masked tag wins; an unclaimed tag
// goes to the main ring. A mask of 0xFF with id 'S' takes tags whose first byte is S.
STREAM* route(STREAM* m, uint32_t tag)
{
    for (STREAM* s = m->next; s; s = s->next)
        if ((tag & s->mask) == s->id)
            return s;
    return m;
}

bool inchain(const STREAM* m, const STREAM* s)
{
    for (const STREAM* p = m; p; p = p->next)
        if (p == s)
            return true;
    return false;
}

void unlink(STREAM* s)
{
    STREAM* m = cdms.load();
    for (STREAM* p = m; p; p = p->next)
        if (p->next == s) {
            p->next = s->next;
            break;
        }
    s->next = nullptr;
    if (cdrs == s) {
        // The reader was routing a chunk to it: abandon that chunk.
        cdrs = m;
        if (m && m->state >= STREAM_SECONDARY && m->state <= STREAM_EXCESS)
            m->request = STREAM_REQUEST;
    }
}

// True when p is the exact start of a block with this name, so that delstream leaves a secondary
// ring in other memory alone. Twelve characters include the terminator of SECCDSTREAM.
bool isblock(const void* p, const char* name)
{
    MEMBLOCK* b = findcontainingmemblockz(p);
    return b && getblockadr(b) == p && std::strncmp(getblockname(b), name, 12) == 0;
}

STREAMBLOCK* takeblock(STREAM* s)
{
    STREAMBLOCK* b = s ? s->freeblocks : nullptr;
    if (b) {
        s->freeblocks = b->next;
        b->next = nullptr;
    }
    return b;
}

// Sum of the data bytes of the chunks from p up to stop.
int32_t databetween(const STREAM* s, const uint8_t* p, const uint8_t* stop)
{
    int64_t sum = 0;
    // A chunk has at least 8 bytes, so ringsize / 8 steps plus 2 cover the whole ring; the guard
    // ends the walk if stop is never met.
    for (int64_t guard = s->ringsize / 8 + 2; p != stop && guard > 0; --guard) {
        if (atwrap(s, p)) {
            p = s->base;
            continue;
        }
        int32_t size = sizeat(p);
        if (size < 8 || size > s->end - p)
            break;
        sum += size - 8;
        p += size;
    }
    return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

} // namespace

// Rounded up to a multiple of 16: 100 bytes would become 112.
int32_t streamcommandarea(int32_t n) { return int32_t((int64_t(sizeof(STREAMBLOCK)) * n + 15) & ~int64_t(15)); }

// ---- creating and deleting ---------------------------------------------

STREAM* initstreamstructa(void* memory, int32_t total, int32_t readsize, int abortflag)
{
    // The memory holds the STREAM, then its command blocks, then the ring; bytes skipped for
    // alignment come off the ring. A readsize of 16384 needs a ring of at least 32832 bytes.
    uintptr_t at = reinterpret_cast<uintptr_t>(memory);
    uintptr_t aligned = (at + alignof(STREAM) - 1) & ~uintptr_t(alignof(STREAM) - 1);
    int32_t area = streamcommandarea(maxstreamblocks);
    int64_t ring = int64_t(total) - int64_t(aligned - at) - STREAMHEADER - area;
    // A read must always fit beside a chunk of half the ring.
    if (!memory || readsize < 1 || ring < 2 * int64_t(readsize) + 64) {
        if (abortflag)
            LIBFAIL(MODULE, "initstreamstruct - BUFFER TOO SMALL %d\n", total);
        return nullptr;
    }
    uint8_t* mem = reinterpret_cast<uint8_t*>(aligned);
    STREAM* s = new (mem) STREAM();
    s->main = 1;
    s->base = mem + STREAMHEADER + area;
    s->end = s->base + ring;
    s->write = s->boundary = s->read = s->release = s->base;
    s->state = STREAM_IDLE;
    s->abortflag = abortflag;
    s->ringsize = int32_t(ring);
    s->readsize = readsize;
    // cdms must be set before initstreamblocks, which fills the free list of the stream cdms
    // points to. The timer is added last, when the stream is complete.
    cdms = s;
    cdrs = s;
    initstreamblocks(mem + STREAMHEADER, maxstreamblocks);
    addtimer(streamreadert);
    return s;
}

STREAM* initstreamstruct(void* memory, int32_t total, int32_t readsize)
{
    return initstreamstructa(memory, total, readsize, 1);
}

STREAM* initstreamstructz(void* memory, int32_t total, int32_t readsize)
{
    return initstreamstructa(memory, total, readsize, 0);
}

STREAM* initstreama(int32_t ringsize, int32_t readsize, uint32_t flags, int abortflag)
{
    // Summed in 64 bits, so that a huge ring size is refused below and does not wrap to a small
    // total.
    int64_t total = int64_t(ringsize) + STREAMHEADER + streamcommandarea(maxstreamblocks);
    if (ringsize < 0 || total > INT32_MAX) {
        if (abortflag)
            LIBFAIL(MODULE, "initstreamstruct - BUFFER TOO SMALL %d\n", ringsize);
        return nullptr;
    }
    void* mem = reservememadra("CDSTREAM", int32_t(total), flags, abortflag);
    if (!mem)
        return nullptr;
    STREAM* s = initstreamstructa(mem, int32_t(total), readsize, abortflag);
    if (!s)
        purgememadr(mem);
    return s;
}

STREAM* initstream(int32_t ringsize, int32_t readsize, uint32_t flags)
{
    return initstreama(ringsize, readsize, flags, 1);
}

STREAM* initstreamz(int32_t ringsize, int32_t readsize, uint32_t flags)
{
    return initstreama(ringsize, readsize, flags, 0);
}

// Builds a ring that route can choose. Misaligned memory is refused, not rounded up, and so is a
// ring under 64 bytes. The stream joins the end of the chain, so older ones match first; without a
// main stream it stays unlinked.
STREAM* secondarystreamstruct(void* memory, uint32_t id, uint32_t mask, int32_t total)
{
    if (!memory || reinterpret_cast<uintptr_t>(memory) % alignof(STREAM) || total - STREAMHEADER < 64)
        return nullptr;
    uint8_t* mem = static_cast<uint8_t*>(memory);
    STREAM* s = new (mem) STREAM();
    s->base = mem + STREAMHEADER;
    s->end = mem + total;
    s->write = s->boundary = s->read = s->release = s->base;
    s->ringsize = total - STREAMHEADER;
    s->fileend = 1;
    s->id = id;
    s->mask = mask;
    STREAM* m = cdms.load();
    if (m) {
        STREAM* p = m;
        while (p->next)
            p = p->next;
        p->next = s;
    }
    return s;
}

STREAM* secondarystream(uint32_t id, uint32_t mask, int32_t ringsize, uint32_t flags)
{
    if (ringsize < 0 || int64_t(ringsize) + STREAMHEADER > INT32_MAX)
        return nullptr;
    void* mem = reservememadrz("SECCDSTREAM", ringsize + STREAMHEADER, flags);
    if (!mem)
        return nullptr;
    STREAM* s = secondarystreamstruct(mem, id, mask, ringsize + STREAMHEADER);
    if (!s)
        purgememadr(mem);
    return s;
}

// Takes a stream out of service and leaves its memory to the caller. A secondary stream is just
// unlinked; for a main one the timer is removed and the file closed.
void delstreamstruct(STREAM* stream)
{
    if (!stream)
        return;
    if (!stream->main) {
        unlink(stream);
        return;
    }
    // Hold the interrupt flag so the timer slot is not inside this stream.
    int flag = irqsave();
    deltimer(streamreadert);
    if (cdms.load() == stream)
        cdms = nullptr;
    irqrestore(flag);
    if (inchain(stream, cdrs))
        cdrs = cdms.load();
    closeblockhandle(stream->handle);
    stream->handle = 0;
}

void delstream(STREAM* stream)
{
    STREAM* m = cdms.load();
    if (stream && (stream == m || (isblock(stream, "CDSTREAM") && stream->main))) {
        // Fetched before the purge, because the pointer lies in the memory being freed; next in
        // the loop is saved for the same reason.
        STREAM* chain = stream->next;
        delstreamstruct(stream);
        purgememadr(stream);
        while (chain) {
            STREAM* next = chain->next;
            if (isblock(chain, "SECCDSTREAM"))
                purgememadr(chain);
            chain = next;
        }
        return;
    }
    if (stream && m && stream != m && inchain(m, stream)) {
        unlink(stream);
        if (isblock(stream, "SECCDSTREAM"))
            purgememadr(stream);
        return;
    }
    LIBFAIL(MODULE, "delstream - STREAM NOT FOUND\n");
}

void setstreamqueuesize(int32_t n)
{
    if (n < 1 || n > MAXSTREAMBLOCKS)
        LIBFAIL(MODULE, "setstreamblocks - ILLEGAL NUMBER OF BLOCKS SET");
    maxstreamblocks = n;
}

// ---- commands ------------------------------------------------------------

STREAMBLOCK* getstreamblocka(int abortflag)
{
    STREAMBLOCK* b = takeblock(cdms.load());
    if (!b && abortflag)
        LIBFAIL(MODULE, "getstreamblock - NO STREAM BLOCKS LEFT\n");
    return b;
}

void putstreamblock(STREAMBLOCK* block)
{
    STREAM* m = cdms.load();
    if (!block || !m)
        return;
    block->next = m->freeblocks;
    m->freeblocks = block;
}

// Builds the list from the last block down, so that block 0 is handed out first. The area must be
// as large as streamcommandarea(n) says.
void initstreamblocks(void* area, int32_t n)
{
    STREAM* m = cdms.load();
    if (!m)
        return;
    STREAMBLOCK* blocks = static_cast<STREAMBLOCK*>(area);
    m->freeblocks = nullptr;
    for (int32_t i = n - 1; i >= 0; --i) {
        STREAMBLOCK* b = new (&blocks[i]) STREAMBLOCK();
        b->next = m->freeblocks;
        m->freeblocks = b;
    }
}

// Copies the command into a free block at the end of the queue. An interrupting command makes the
// reader drop its present work but does not overtake commands queued earlier. A null stream, a
// secondary one and an empty free list are all treated as having no blocks: 0, or LIBFAIL with
// abortflag.
int streamcommanda(STREAM* stream, const char* name, int32_t command, int32_t argument, int interrupt, int abortflag)
{
    STREAMBLOCK* b = stream && stream->main ? takeblock(stream) : nullptr;
    if (!b) {
        if (abortflag)
            LIBFAIL(MODULE, "getstreamblock - NO STREAM BLOCKS LEFT\n");
        return 0;
    }
    // A longer name is cut to 142 characters; a null one is stored as empty.
    size_t n = name ? std::min(std::strlen(name), size_t(142)) : 0;
    std::memcpy(b->name, name ? name : "", n);
    b->name[n] = 0;
    b->argument = argument;
    b->command = command;
    b->next = nullptr;
    if (stream->tail)
        stream->tail->next = b;
    else
        stream->head = b;
    stream->tail = b;
    if (interrupt && stream->request == 0)
        stream->request = STREAM_REQUEST;
    return 1;
}

int startstream(STREAM* stream, const char* name) { return streamcommanda(stream, name, STREAM_START, 0, 1, 1); }
int startstreamz(STREAM* stream, const char* name) { return streamcommanda(stream, name, STREAM_START, 0, 1, 0); }
// Without the interrupt the reader finishes the present file first, and unread chunks stay in the
// ring.
int queuestartstream(STREAM* stream, const char* name)
{
    return streamcommanda(stream, name, STREAM_QUEUEDSTART, 0, 0, 1);
}
int queuestartstreamz(STREAM* stream, const char* name)
{
    return streamcommanda(stream, name, STREAM_QUEUEDSTART, 0, 0, 0);
}
int seekstream(STREAM* stream, int32_t offset) { return streamcommanda(stream, "", STREAM_SEEK, offset, 1, 1); }
int seekstreamz(STREAM* stream, int32_t offset) { return streamcommanda(stream, "", STREAM_SEEK, offset, 1, 0); }
int queueseekstream(STREAM* stream, int32_t offset)
{
    return streamcommanda(stream, "", STREAM_QUEUEDSEEK, offset, 0, 1);
}
int queueseekstreamz(STREAM* stream, int32_t offset)
{
    return streamcommanda(stream, "", STREAM_QUEUEDSEEK, offset, 0, 0);
}

// Returns how many commands were dropped. A command the reader has already taken goes on, since it
// runs from the copy in current.
int32_t purgestreamqueue(STREAM* stream)
{
    if (!stream)
        return 0;
    int32_t n = 0;
    while (STREAMBLOCK* b = stream->head) {
        stream->head = b->next;
        b->next = stream->freeblocks;
        stream->freeblocks = b;
        ++n;
    }
    stream->tail = nullptr;
    return n;
}

// Emptying the queue makes this the next command the reader takes. It then rewinds all rings, held
// chunks included, while a plain start gives up just the unread chunks of the main ring.
int purgestartstream(STREAM* stream, const char* name)
{
    purgestreamqueue(stream);
    return streamcommanda(stream, name, STREAM_PURGESTART, 0, 1, 1);
}

int purgeseekstream(STREAM* stream, int32_t offset)
{
    purgestreamqueue(stream);
    return streamcommanda(stream, "", STREAM_PURGESEEK, offset, 1, 1);
}

// Puts the handle back where the next read is due, for use after something else has moved it, and
// charges the wait of a seek. Rings and state are left alone.
void streamreseek(STREAM* stream)
{
    if (!stream)
        return;
    seekblockhandle(stream->handle, stream->position);
    stream->wait = seekticks;
}

// ---- consumer ------------------------------------------------------------

void* getstreamchunk(STREAM* stream)
{
    // The pending start or seek will discard the unread chunks, so they are no longer handed out.
    if (!stream || stream->state == STREAM_START || stream->state == STREAM_SEEK)
        return nullptr;
    if (stream->state == STREAM_ERROR)
        return reinterpret_cast<void*>(STREAMFAILED);
    // After turning back to the base the boundary is tested again, since the reader may have
    // wrapped without finishing a chunk there.
    for (;;) {
        if (stream->read == stream->boundary)
            return nullptr;
        if (!atwrap(stream, stream->read))
            break;
        stream->read = stream->base;
    }
    uint8_t* c = stream->read;
    // If the reader has wrapped, boundary lies below this chunk, which may then extend to the
    // ring's end. A size beyond the limit gives null and leaves read in place.
    uint8_t* limit = stream->boundary < c ? stream->end : stream->boundary;
    int32_t size = sizeat(c);
    if (size < 8 || size > limit - c)
        return nullptr;
    stream->read = c + size;
    // The filler is the end mark. The caller receives a code and no address to release, so the
    // chunk is given back here: passed at once if it is the oldest, otherwise marked for
    // releasechunks.
    if (tagat(c) == STREAM_FILLER) {
        if (stream->release == c)
            stream->release = c + size;
        else
            putle32(c, uint32_t(STREAM_RELEASED));
        return reinterpret_cast<void*>(STREAMEND);
    }
    return c;
}

// Marks the chunk without moving a pointer, so chunks may be released in any order. The tag is
// overwritten, so callers must read it before.
void releasestreamchunk(void* chunk)
{
    if (streamchunkcode(chunk) > 0)
        putle32(chunk, uint32_t(STREAM_RELEASED));
}

void releasestreamchunk(STREAM* stream, void* chunk)
{
    (void)stream;
    releasestreamchunk(chunk);
}

int32_t streamgetstatus(STREAM* stream) { return stream ? databetween(stream, stream->read, stream->boundary) : 0; }

// Counts data bytes taken by the consumer but not yet reclaimed, which includes chunks marked
// released that release has not passed.
int32_t streamreleasestatus(STREAM* stream) { return stream ? databetween(stream, stream->release, stream->read) : 0; }

int streamidle()
{
    STREAM* m = cdms.load();
    return m && m->state == STREAM_IDLE && !m->head;
}

// A filler has no data bytes, so an idle stream with nothing but its filler left already counts as
// ended.
int isendofstream(STREAM* stream, void* chunk)
{
    if (streamchunkcode(chunk) == STREAMEND)
        return 1;
    return streamidle() && streamgetstatus(stream) == 0;
}

// ---- the reader ----------------------------------------------------------

void streamreadert()
{
    // wait may fall below 0, which is the credit that lets the reader catch up.
    if (STREAM* m = cdms.load())
        m->wait -= 10;
}

// Works until it needs time, room or a command. A continue enters the next state at once; a return
// for lack of room keeps the state, and a later call tries the step again. While wait is above 0
// commands are not looked at either, so even an interrupting one takes effect afterwards.
void streamreader()
{
    STREAM* m = cdms.load();
    if (!m || m->wait > 0)
        return;
    for (;;) {
        // Besides abandoning the present work, a request is what brings the stream out of
        // STREAM_ERROR.
        if (m->request == STREAM_REQUEST)
            m->state = STREAM_IDLE;
        m->request = 0;
        STREAM* d = cdrs ? cdrs : m;
        switch (m->state) {
        case STREAM_ERROR:
            return;

        case STREAM_IDLE: {
            STREAMBLOCK* b = m->head;
            if (!b) {
                // Drops the credit, so that a long idle spell does not lead to a burst of reads.
                m->wait = 0;
                return;
            }
            m->head = b->next;
            if (!m->head)
                m->tail = nullptr;
            // Working from a copy lets the block return to the free list before the command has
            // finished.
            m->current = *b;
            m->current.next = nullptr;
            b->next = m->freeblocks;
            m->freeblocks = b;
            // Seek arguments count from the start of the file. For a start command openfile sets
            // start again.
            m->start = m->filebase + m->current.argument;
            switch (m->current.command) {
            case STREAM_START:
            case STREAM_QUEUEDSTART:
            case STREAM_PURGESTART:
                m->state = m->current.command;
                break;
            case STREAM_SEEK:
            case STREAM_QUEUEDSEEK:
            case STREAM_PURGESEEK:
                // A seek needs an open file.
                if (m->handle)
                    m->state = m->current.command;
                break;
            default:
                break;
            }
            continue;
        }

        case STREAM_START:
        case STREAM_QUEUEDSTART:
        case STREAM_PURGESTART: {
            int32_t was = m->state;
            if (!openfile(m))
                return;
            cdrs = m;
            if (was == STREAM_PURGESTART)
                emptyrings(m);
            // A queued start goes on as a queued seek, which keeps the unread chunks.
            m->state = was == STREAM_QUEUEDSTART ? STREAM_QUEUEDSEEK : STREAM_SEEK;
            continue;
        }

        case STREAM_PURGESEEK:
            emptyrings(m);
            m->state = STREAM_SEEK;
            continue;

        case STREAM_SEEK:
        case STREAM_QUEUEDSEEK:
            // A plain seek gives up the chunks not yet taken, a queued one keeps them; both drop a
            // partial chunk.
            if (m->state == STREAM_SEEK)
                m->boundary = m->read;
            m->write = m->boundary;
            m->held = 0;
            // The drive is not moved until a full read fits, and until then the state stays as it
            // is.
            if (!wrap(m, m->readsize, m->readsize, 0) || streamspace(m) <= m->readsize)
                return;
            m->position = m->start;
            m->skip = seekblockhandle(m->handle, m->start);
            m->wait = seekticks;
            m->state = STREAM_HEADER;
            return;

        case STREAM_HEADER: {
            bool cut = false;
            // Reads are not limited to the header, so data and even further chunks can arrive with
            // it; held counts all of them.
            while (m->held < 8) {
                if (!wrap(m, m->readsize, m->held, m->held))
                    return;
                if (streamspace(m) <= m->readsize || m->wait > 0)
                    return;
                int32_t asked;
                int32_t got = readinto(m, m, &asked);
                m->held += got;
                if (got < asked && m->held < 8) {
                    cut = true;
                    break;
                }
            }
            if (cut) {
                truncated(m, nullptr);
                continue;
            }
            uint32_t tag = getle32(m->boundary);
            // With another command waiting, the closing chunk is not delivered and the next
            // command starts directly.
            if (tag == SCEL && m->head) {
                m->state = STREAM_IDLE;
                continue;
            }
            if (int32_t(tag) == STREAM_WRAP) {
                // The ring's own wrap marker cannot head a chunk: the consumer
                // would turn back to the base at it, and at the base for ever.
                if (m->abortflag)
                    LIBFAIL(MODULE, "streamreader - ILLEGAL CHUNK TAG %d\n", int32_t(tag));
                m->state = STREAM_ERROR;
                return;
            }
            // A remaining below 0 means the chunk is complete with more behind it: size 1000 with
            // 2048 bytes held gives -1048, so 1,048 bytes belong to what follows.
            m->chunksize = sizeat(m->boundary);
            // Worked out with wrap-around: a hostile size is refused below.
            m->remaining = int32_t(uint32_t(m->chunksize) - uint32_t(m->held));
            d = route(m, tag);
            cdrs = d;
            // Besides half the ring, a chunk must leave room for the read
            // that runs past it.
            if (m->chunksize < 8 || m->chunksize > d->ringsize / 2 ||
                int64_t(m->chunksize) + m->readsize + 8 >= d->ringsize) {
                if (m->abortflag)
                    LIBFAIL(MODULE, "streamreader - ILLEGAL CHUNK SIZE %d BUFFERSIZE %d\n", m->chunksize, d->ringsize);
                m->state = STREAM_ERROR;
                return;
            }
            // position less held is where this chunk starts: at position 6144 with 2048 held it
            // starts at 4096, and a size of 5000 needs fileend to be 9096 or more.
            if (int64_t(m->position) - m->held + m->chunksize > m->fileend) {
                // The file ends inside this chunk.
                truncated(m, nullptr);
                continue;
            }
            m->state = d == m ? STREAM_ROOM : STREAM_SECONDARY;
            continue;
        }

        case STREAM_SECONDARY:
            // Asks for the chunk, a read that may run past it and 8 bytes more, so that
            // STREAM_ROOM need not move it again.
            if (!wrap(d, int64_t(m->chunksize) + m->readsize + 8, m->held, 0) || streamspace(d) <= m->readsize + 8)
                return;
            if (m->remaining >= 0) {
                std::memcpy(d->boundary, m->boundary, size_t(m->held));
                d->write = d->boundary + m->held;
                m->held = 0;
                m->write = m->boundary;
            } else {
                // The chunk is already whole: copy it alone and close up the rest at the main
                // boundary, where the next header is expected.
                std::memcpy(d->boundary, m->boundary, size_t(m->chunksize));
                d->write = d->boundary + m->chunksize;
                m->held = -m->remaining;
                std::memmove(m->boundary, m->boundary + m->chunksize, size_t(m->held));
                m->write -= m->chunksize;
            }
            m->state = STREAM_ROOM;
            continue;

        case STREAM_ROOM:
            // The consumer gets a chunk in one piece, so if the rest does not fit before the
            // ring's end, the part already read is carried to the base.
            if (m->remaining > 0 && streamendspace(d) <= int64_t(m->remaining) + m->readsize + 8) {
                int32_t carry = int32_t(d->write - d->boundary);
                if (!wrap(d, int64_t(m->remaining) + m->readsize + 8, carry, carry))
                    return;
            }
            m->state = STREAM_DATA;
            continue;

        case STREAM_DATA: {
            bool cut = false;
            while (m->remaining > 0) {
                // Tested before each read, so credit allows several in one call: from -100, reads
                // costing 55 lead to -45 and then 10, where the loop stops.
                if (streamspace(d) <= m->readsize || m->wait > 0)
                    return;
                int32_t asked;
                int32_t got = readinto(m, d, &asked);
                m->remaining -= got;
                // A short read is accepted if it still completes the chunk, as the last one of a
                // file may.
                if (got < asked && m->remaining > 0) {
                    cut = true;
                    break;
                }
            }
            if (cut) {
                truncated(m, d);
                continue;
            }
            // The chunk is whole: the consumer may take it.
            bool last = getle32(d->boundary) == SCEL;
            // This publishes the chunk; until here getstreamchunk cannot see it.
            d->boundary += m->chunksize;
            if (last) {
                m->state = STREAM_IDLE;
                continue;
            }
            m->state = STREAM_EXCESS;
            continue;
        }

        case STREAM_EXCESS:
            if (d == m) {
                m->held = int32_t(m->write - m->boundary);
            } else if (m->held == 0) {
                // Bytes read past the chunk go back to the main ring.
                int32_t e = int32_t(d->write - d->boundary);
                if (e > 0) {
                    // Headers are parsed in the main ring, so the excess must move there. Until it
                    // fits, it stays behind the other ring's boundary and the state is kept.
                    if (!wrap(m, e, e, 0) || streamspace(m) <= e)
                        return;
                    std::memcpy(m->boundary, d->boundary, size_t(e));
                }
                m->held = e;
                m->write = m->boundary + e;
                d->write = d->boundary;
            }
            m->state = STREAM_NEXT;
            continue;

        case STREAM_NEXT:
            // position less held is the offset of the next header. Returning here limits a call to
            // one finished chunk.
            if (int64_t(m->position) - m->held < m->fileend) {
                m->state = STREAM_HEADER;
                return;
            }
            // With a command waiting no filler is written, so queued files follow each other
            // without a STREAMEND between them.
            if (!m->head) {
                // Close every ring with a filler chunk; bytes held past the
                // file's end are dropped.
                m->write = m->boundary;
                m->held = 0;
                // Room is secured in all rings before any filler is written, so a retry cannot put
                // two into one ring.
                for (STREAM* s = m; s; s = s->next) {
                    s->write = s->boundary;
                    if (!wrap(s, 8, 0, 0))
                        return;
                    // Eight bytes for the filler and one to spare, so that write stays short of
                    // release.
                    if (streamspace(s) < 9)
                        return;
                }
                for (STREAM* s = m; s; s = s->next) {
                    setheader(s->boundary, STREAM_FILLER, 8);
                    s->boundary += 8;
                    s->write = s->boundary;
                }
            }
            m->state = STREAM_IDLE;
            return;

        default:
            m->state = STREAM_IDLE;
            return;
        }
    }
}

// ---- speed ---------------------------------------------------------------

void defaultstreamspeed()
{
    cdspeed = 218;
    seekticks = 300;
}

int32_t setstreamspeed(const char* name1, const char* name2)
{
    int32_t h1, h2, offset, length1, length2, blocksize;
    openblockhandle(name1, &h1, &offset, &length1, &blocksize);
    bool same = !name2 || std::strcmp(name1, name2) == 0;
    h2 = h1;
    if (!same)
        openblockhandle(name2, &h2, &offset, &length2, &blocksize);
    // Whole blocks after the first, up to 262144 bytes. Since n is a multiple of 8192, the limit
    // of 20000 means at least 24576, which takes a file of 32768 bytes.
    int32_t n = std::min((length1 - SPEEDBLOCK) / SPEEDBLOCK * SPEEDBLOCK, 262144);
    if (n < 20000) {
        closeblockhandle(h1);
        if (!same)
            closeblockhandle(h2);
        LIBFAIL(MODULE,
                "setstreamspeed - %s FILE IS TOO SMALL TO ESTIMATE DATA STREAM SPEED\nSize is %d. Require %d.\n", name1,
                n, 20000);
    }
    uint8_t* buffer = static_cast<uint8_t*>(reservememadr("STREAM", SPEEDBLOCK, mb_default));
    // This read is not timed, so opening the file and reaching it stay out of t1; the elapsedticks
    // call after it starts the interval.
    readblockhandle(h1, buffer, SPEEDBLOCK);
    elapsedticks();
    for (int32_t done = 0; done < n; done += SPEEDBLOCK)
        readblockhandle(h1, buffer, SPEEDBLOCK);
    int32_t t1 = int32_t(elapsedticks());
    // The drive moves its head: to another file, or back to the start.
    seekblockhandle(h2, 0);
    readblockhandle(h2, buffer, SPEEDBLOCK);
    int32_t t2 = int32_t(elapsedticks());
    closeblockhandle(h1);
    if (!same)
        closeblockhandle(h2);
    purgememadr(buffer);

    // Reading 262144 bytes in 87 ticks gives acdspeed 217, cdrate 302009 and cdspeed 174. The
    // quarter added to n shortens the reader's waits below the measured time, and 218 is the upper
    // limit.
    acdspeed = std::max<int32_t>(1, int32_t(int64_t(t1) * 10 * 65536 / n));
    cdrate = 65536000 / acdspeed;
    cdspeed = int32_t(std::min<int64_t>(218, int64_t(t1) * 10 * 65536 / (n + n / 4)));
    // For 262144 bytes this applies from 81 ticks down, which give 162. A cdspeed of 1 all but
    // ends the pacing: a read of 16384 bytes then adds 0.
    if (cdspeed < 163) {
        cdromdisable = 1;
        cdspeed = 1;
    }
    if (!cdromdisable) {
        char path[256];
        // The path is completed first, because name1 may come without a drive letter.
        int drive = getpathname(path, name1, sizeof path) ? getdrivenumber(path) : -1;
        if (drive >= 0 && iscdromdrive(drive) && !cdromprefetchcheck())
            cdspeed = 1;
    }
    // t2 covers the head movement and one block of 8192 bytes.
    seekticks = t2 * 10;
    return cdrate;
}

void cdstreamreset()
{
    // The pointers are just forgotten: no file is closed, no memory purged and no timer removed.
    cdms = nullptr;
    cdrs = nullptr;
    defaultstreamspeed();
    acdspeed = cdrate = 0;
    maxstreamblocks = 8;
}

} // namespace kova
