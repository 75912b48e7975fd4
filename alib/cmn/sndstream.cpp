#include "alib/cmn/sndstream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndpatch.h"
#include "alib/mix/sndunpack.h"
#include "lib/sys/bytes.h"
#include "lib/sys/timer.h"

namespace kova {

namespace {

constexpr uint8_t STARTED = 1, RUNNING = 2, DATA = 4;
// The play list lives beside the chunks (a host pointer does not fit their
// first word, which the reader's ring also reads as a tag).
constexpr int32_t LISTSIZE = 512;
constexpr int32_t SECTIONS = 20;

struct STREAMSTATE {
    STREAM* stream = nullptr;
    int32_t buffersize = 0;
    std::array<uint8_t*, LISTSIZE> list{}; // a ring: head first
    int32_t head = 0, count = 0;
    bool ended = false; // the tail ends the stream
    // Chunks the mixer is done with, given back by the main program: the
    // reader's ring is not touched from the sound server.
    std::array<uint8_t*, LISTSIZE> done{};
    int32_t ndone = 0;
    SNDPATCH header{};
    SNDFORMAT format{};
    uint8_t flags = 0;
    uint8_t loop = 0;
    int32_t handle = -1, channel = -1;
    int32_t played = 0;
    int32_t counters[4] = {};
    std::array<int32_t, SECTIONS> sections{};
    int32_t readindex = 0, writeindex = -1;
    uint8_t* silenced = nullptr;
    int32_t rate = 0;
    uint8_t timing = 0;
    uint32_t timingstart = 0;
};

STREAMSTATE as;

// Silence offered while only the header has come in: zeros are silence in
// every format the mixer plays (PCM is signed).
alignas(8) const uint8_t silence[2048] = {};
constexpr int32_t SILENCEFRAMES = 256;

int32_t chunksize(const uint8_t* c) { return int32_t(getle32(c + 4)); }
uint8_t* listat(int32_t i) { return as.list[size_t((as.head + i) % LISTSIZE)]; }

void giveback(uint8_t* chunk) { releasestreamchunk(chunk); }

void flushdone()
{
    iSNDenteraudio();
    for (int32_t i = 0; i < as.ndone; i++)
        giveback(as.done[size_t(i)]);
    as.ndone = 0;
    iSNDleaveaudio();
}

void append(uint8_t* chunk)
{
    as.list[size_t((as.head + as.count) % LISTSIZE)] = chunk;
    as.count++;
    as.ended = false;
}

// Bytes a data chunk's frames take after its frame count.
int64_t databytes(int32_t frames)
{
    const SNDFORMAT& f = as.format;
    int64_t b = iSNDtimbrebytes(f.bits, f.channels, f.compression, frames);
    if (b < 0)
        return -1;
    return f.compression == 0 ? b : b + UNPACK_CHUNKHEADER;
}

int32_t iSNDparseheader(uint8_t* chunk)
{
    if (as.header.header) {
        giveback(chunk);
        return 1;
    }
    SNDPATCH p{chunk + 8, chunksize(chunk) - 8, nullptr, 0};
    int32_t r = iSNDresolvepatch(&p);
    if (r >= 0)
        r = iSNDpatchformat(&p, &as.format);
    if (r < 0 || databytes(0) < 0) {
        giveback(chunk);
        return r < 0 ? r : -7;
    }
    as.header = p;
    append(chunk);
    return 1;
}

int32_t iSNDparsenumchunks(uint8_t* chunk)
{
    if (chunksize(chunk) < 12) {
        giveback(chunk);
        return -7;
    }
    if (!(as.writeindex == as.readindex && as.sections[size_t(as.readindex)] == 0))
        as.writeindex = (as.writeindex + 1) % SECTIONS;
    as.sections[size_t(as.writeindex)] = int32_t(getle32(chunk + 8));
    giveback(chunk);
    return 2;
}

int32_t iSNDparsedata(uint8_t* chunk)
{
    // Samples only make sense once the header has told their format, and
    // the frames they claim must lie inside the chunk.
    int32_t size = chunksize(chunk);
    int32_t frames = size >= 12 ? int32_t(getle32(chunk + 8)) : -1;
    int64_t need = frames >= 0 && as.header.header ? databytes(frames) : -1;
    if (need < 0 || need > size - 12 || as.count >= LISTSIZE) {
        giveback(chunk);
        return -7;
    }
    append(chunk);
    as.flags |= DATA;
    return 3;
}

int32_t iSNDparseloop(uint8_t* chunk)
{
    if (chunksize(chunk) >= 12 && as.stream)
        seekstream(as.stream, int32_t(getle32(chunk + 8)));
    giveback(chunk);
    return 4;
}

int32_t iSNDparseend(uint8_t* chunk)
{
    if (!as.loop && as.count > 0)
        as.ended = true;
    giveback(chunk);
    return 5;
}

// One ready chunk from the reader into the list; 0 when none was ready, a
// reader code (-1 end, -2 failure), or the parse code.
int32_t takechunk(int32_t* parsed)
{
    void* c = getstreamchunk(as.stream);
    intptr_t code = streamchunkcode(c);
    if (code <= 0)
        return int32_t(code);
    if (!audioinstalled) {
        giveback(static_cast<uint8_t*>(c));
        *parsed = 3;
        return 1;
    }
    *parsed = SNDstreamparse(c);
    return 1;
}

} // namespace

void iSNDclearchunk(uint8_t* data, int32_t frames, int32_t channel)
{
    const SNDFORMAT& f = sndformats[size_t(channel & 15)];
    if (f.compression == 2) {
        std::memset(data, 0, UNPACK_CHUNKHEADER);
        std::memset(data + UNPACK_CHUNKHEADER, 0, size_t(f.channels == 2 ? frames : (frames + 1) / 2));
    } else if (f.compression == 0) {
        std::memset(data, 0, size_t(frames) * (f.bits == 16 ? 2 : 1) * (f.channels == 2 ? 2 : 1));
    } else {
        int64_t b = iSNDtimbrebytes(f.bits, f.channels, f.compression, frames);
        if (b > 0)
            std::memset(data, 0, size_t(b) + UNPACK_CHUNKHEADER);
    }
}

const uint8_t* iSNDgetnextchunk(void*, int32_t* frames)
{
    *frames = 0;
    if (as.count == 0)
        return nullptr;
    if (as.count == 1) {
        uint8_t* c = listat(0);
        if (as.ended) {
            as.done[size_t(as.ndone++)] = c;
            as.count = 0;
            as.ended = false;
            return nullptr;
        }
        // The reader is late: play silence until data comes, never the
        // last chunk again.
        if (std::memcmp(c, "SCDl", 4) != 0) {
            *frames = SILENCEFRAMES;
            return silence;
        }
        int32_t n = int32_t(getle32(c + 8));
        if (as.silenced != c) {
            // The channel's format is the header's while the stream's own
            // voice asks; anything else clears no more than the chunk holds.
            const SNDFORMAT& f = sndformats[size_t(as.channel & 15)];
            if (as.channel >= 0 && f.bits == as.format.bits && f.channels == as.format.channels &&
                f.compression == as.format.compression)
                iSNDclearchunk(c + 12, n, as.channel);
            else
                std::memset(c + 12, 0, size_t(chunksize(c) - 12));
            as.silenced = c;
        }
        *frames = n;
        return c + 12;
    }
    uint8_t* old = listat(0);
    uint8_t* next = listat(1);
    as.head = (as.head + 1) % LISTSIZE;
    as.count--;
    as.done[size_t(as.ndone++)] = old;
    as.played++;
    int32_t& left = as.sections[size_t(as.readindex)];
    left--;
    if (left < 1 && as.readindex != as.writeindex)
        as.readindex = (as.readindex + 1) % SECTIONS;
    as.silenced = nullptr;
    *frames = int32_t(getle32(next + 8));
    return next + 12;
}

int32_t SNDstreamparse(void* chunk)
{
    if (streamchunkcode(chunk) <= 0)
        return -8;
    flushdone();
    auto* c = static_cast<uint8_t*>(chunk);
    iSNDenteraudio();
    int32_t r;
    if (std::memcmp(c, "SCHl", 4) == 0)
        r = iSNDparseheader(c);
    else if (std::memcmp(c, "SCCl", 4) == 0)
        r = iSNDparsenumchunks(c);
    else if (std::memcmp(c, "SCDl", 4) == 0)
        r = iSNDparsedata(c);
    else if (std::memcmp(c, "SCLl", 4) == 0)
        r = iSNDparseloop(c);
    else if (std::memcmp(c, "SCEl", 4) == 0)
        r = iSNDparseend(c);
    else {
        giveback(c);
        r = 255;
    }
    iSNDleaveaudio();
    return r;
}

int32_t SNDstreaminit(STREAM* stream, int32_t count, int32_t ticks, int32_t buffersize, int32_t loop)
{
    if (as.flags & RUNNING)
        return -1;
    flushdone();
    iSNDenteraudio();
    as = STREAMSTATE{};
    as.stream = stream;
    as.buffersize = buffersize;
    as.loop = uint8_t(loop);
    iSNDmixstreamcallback = iSNDgetnextchunk;
    iSNDmixstreamcontext = &as;
    iSNDleaveaudio();
    if (count <= 0)
        return 0;
    int32_t got = 0;
    uint32_t start = audiotick;
    while (got < count && SNDstreampercent() <= 94 && audiotick - start < uint32_t(std::max(ticks, 0))) {
        streamreader();
        int32_t parsed = 0;
        int32_t r = takechunk(&parsed);
        if (r < 0 && r >= -9)
            break;
        if (r == 0)
            continue;
        if (parsed < 0)
            return parsed;
        if (parsed == 3) {
            as.flags |= DATA;
            got++;
        }
    }
    return got;
}

int32_t SNDstreamservice()
{
    int32_t last = 0;
    for (;;) {
        // A full list takes no more: the chunks wait in the reader's ring.
        if (as.count >= LISTSIZE || !as.stream)
            break;
        int32_t parsed = 0;
        if (takechunk(&parsed) <= 0)
            break;
        last = parsed;
    }
    flushdone();
    return last;
}

int32_t SNDstreamstartV(int32_t rate, int32_t volume)
{
    if (rate <= 0)
        return -8;
    if (as.flags & RUNNING)
        return -1;
    as.rate = rate;
    as.flags |= RUNNING;
    if (audioinstalled)
        as.flags |= STARTED;
    if (!(as.flags & STARTED))
        return -1;
    int32_t h = as.header.header ? iSNDplaypatch(&as.header, SNDNOBANK, -1, -1, -1, -1, volume, -1) : -8;
    if (h >= 0) {
        as.flags |= DATA;
        as.handle = h;
        as.channel = iSNDgetchan(h);
    }
    return h;
}

int32_t SNDstreampercent()
{
    iSNDenteraudio();
    int64_t sum = 0;
    for (int32_t i = 0; i < as.count; i++)
        sum += chunksize(listat(i));
    bool any = as.count > 0;
    iSNDleaveaudio();
    if (!(as.flags & DATA))
        return -1;
    if (as.buffersize <= 0)
        return any ? 100 : 0;
    int32_t p = int32_t(sum * 100 / as.buffersize);
    return any ? std::max(p, 1) : p;
}

int32_t SNDstreamchunksleft() { return as.count > 0 ? as.count : -1; }

int32_t SNDstreamchunkstoend() { return as.sections[size_t(as.readindex)]; }

int32_t SNDstreamtick()
{
    if (!(as.flags & RUNNING))
        return -14;
    if (as.handle >= 0 && (as.flags & DATA) && audioinstalled && SNDover(as.handle) == 0)
        return as.played;
    if (!as.timing) {
        as.timing = 1;
        as.timingstart = ticks.load();
    }
    return int32_t(int64_t(as.rate) * int32_t(ticks.load() - as.timingstart) / 100) + as.played;
}

int32_t SNDstreamstatus()
{
    if (!(as.flags & RUNNING))
        return -14;
    if (as.handle >= 0 && audioinstalled && SNDover(as.handle) == 0)
        return 3;
    return 1;
}

int32_t SNDstreamrestore()
{
    flushdone();
    iSNDenteraudio();
    // The tail stays while a voice may still play from it; once none does
    // it goes back too, or it would hold the reader's ring for good.
    bool playing = as.handle >= 0 && audioinstalled && iSNDgetchan(as.handle) >= 0;
    while (as.count > (playing ? 1 : 0)) {
        giveback(listat(0));
        as.head = (as.head + 1) % LISTSIZE;
        as.count--;
    }
    as.flags = 0;
    as.header = SNDPATCH{};
    as.handle = -1;
    iSNDleaveaudio();
    return 0;
}

void SNDstreamreset() { as = STREAMSTATE{}; }

} // namespace kova
