// Background streams: a file of chunks read from the CD-ROM or a disk into
// ring buffers while the program runs, so that consumers take whole chunks
// from memory without waiting for the drive.
//
// A stream file is a sequence of chunks: a 4-byte tag, a 4-byte
// little-endian size that counts the 8-byte header, then size - 8 bytes of
// data; the tag "SCEl" ends a stream. One main stream owns the file, the
// command queue and the reader's state; secondary streams are further rings
// that take the chunks whose tag, masked, equals their id. streamreader()
// does what the rings' free space and the pacing delay allow and returns.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kova {

// Tags the ring uses besides the file's own.
constexpr int32_t STREAM_WRAP = -1; // the ring continues at its base
constexpr int32_t STREAM_RELEASED = -2; // a chunk the consumer gave back
constexpr int32_t STREAM_FILLER = -3; // an 8-byte chunk closing a file

// Reader states.
constexpr int32_t STREAM_START = 1, STREAM_SEEK = 2, STREAM_HEADER = 3, STREAM_SECONDARY = 4, STREAM_ROOM = 5,
                  STREAM_DATA = 6, STREAM_IDLE = 7, STREAM_NEXT = 9, STREAM_EXCESS = 10, STREAM_PURGESEEK = 11,
                  STREAM_PURGESTART = 13, STREAM_ERROR = 14, STREAM_QUEUEDSEEK = 16, STREAM_QUEUEDSTART = 17;
constexpr int32_t STREAM_REQUEST = 15;

// A command of the queue.
struct STREAMBLOCK {
    char name[143];
    int32_t argument;
    int32_t command;
    STREAMBLOCK* next;
};

struct STREAM {
    uint8_t* base; // the ring is [base, end)
    uint8_t* end;
    uint8_t* write; // where the next read lands
    uint8_t* boundary; // complete chunks end here
    uint8_t* read; // the consumer's next chunk
    uint8_t* release; // the oldest chunk not yet released
    int32_t handle; // block handle of the open file (0 none)
    int32_t state;
    int32_t request;
    int32_t abortflag;
    int32_t ringsize;
    int32_t readsize;
    int32_t remaining; // bytes of the current chunk still to read
    int32_t chunksize;
    int32_t held; // bytes of the main ring beyond the chunk boundary
    int32_t filebase, fileend, filelength;
    int32_t position; // file offset after the last read
    int32_t start; // where the next seek goes
    int32_t skip; // offset of the seek position inside its sector
    uint32_t id, mask;
    STREAM* next; // chain of secondary streams
    STREAMBLOCK* freeblocks;
    STREAMBLOCK* head;
    STREAMBLOCK* tail;
    STREAMBLOCK current; // the command being carried out
    int32_t main; // 1 for a main stream
    std::atomic<int32_t> wait; // pacing delay in milliseconds (the timer slot counts it down)
};

// Bytes in front of the ring: the record (and, for a main stream, the command
// area after it).
constexpr int32_t STREAMHEADER = int32_t((sizeof(STREAM) + 15) & ~size_t(15));
// The command area's size is a 16-bit quantity.
constexpr int32_t MAXSTREAMBLOCKS = 422;

extern std::atomic<STREAM*> cdms; // the main stream streamreader serves
extern STREAM* cdrs; // where the current chunk goes
extern int32_t cdspeed; // milliseconds per 65,536 bytes
extern int32_t seekticks; // milliseconds after a seek
extern int32_t acdspeed, cdrate; // measured: milliseconds per 65,536 bytes, bytes per second
extern int32_t maxstreamblocks;

// The command area of a main stream with n blocks.
int32_t streamcommandarea(int32_t n);

STREAM* initstreamstructa(void* memory, int32_t total, int32_t readsize, int abortflag);
STREAM* initstreamstruct(void* memory, int32_t total, int32_t readsize);
STREAM* initstreamstructz(void* memory, int32_t total, int32_t readsize);
STREAM* initstreama(int32_t ringsize, int32_t readsize, uint32_t flags, int abortflag);
STREAM* initstream(int32_t ringsize, int32_t readsize, uint32_t flags);
STREAM* initstreamz(int32_t ringsize, int32_t readsize, uint32_t flags);
STREAM* secondarystreamstruct(void* memory, uint32_t id, uint32_t mask, int32_t total);
STREAM* secondarystream(uint32_t id, uint32_t mask, int32_t ringsize, uint32_t flags);
void delstreamstruct(STREAM* stream);
void delstream(STREAM* stream);
void setstreamqueuesize(int32_t n);

// Commands.
int streamcommanda(STREAM* stream, const char* name, int32_t command, int32_t argument, int interrupt, int abortflag);
int startstream(STREAM* stream, const char* name);
int startstreamz(STREAM* stream, const char* name);
int queuestartstream(STREAM* stream, const char* name);
int queuestartstreamz(STREAM* stream, const char* name);
int seekstream(STREAM* stream, int32_t offset);
int seekstreamz(STREAM* stream, int32_t offset);
int queueseekstream(STREAM* stream, int32_t offset);
int queueseekstreamz(STREAM* stream, int32_t offset);
int purgestartstream(STREAM* stream, const char* name);
int purgeseekstream(STREAM* stream, int32_t offset);
int32_t purgestreamqueue(STREAM* stream);
void streamreseek(STREAM* stream);
STREAMBLOCK* getstreamblocka(int abortflag);
void putstreamblock(STREAMBLOCK* block);
void initstreamblocks(void* area, int32_t n);

// Consumer. getstreamchunk gives the next chunk's header (its data follows
// the 8 header bytes), null when none is complete, or a negative code cast
// to a pointer: STREAMEND after the last chunk of a file, STREAMFAILED in
// the error state. streamchunkcode tells them apart.
constexpr intptr_t STREAMEND = -1, STREAMFAILED = -2;
inline intptr_t streamchunkcode(const void* chunk)
{
    intptr_t c = reinterpret_cast<intptr_t>(chunk);
    return c == STREAMEND || c == STREAMFAILED ? c : chunk ? 1 : 0;
}
void* getstreamchunk(STREAM* stream);
void releasestreamchunk(void* chunk);
void releasestreamchunk(STREAM* stream, void* chunk);
int32_t streamgetstatus(STREAM* stream);
int32_t streamreleasestatus(STREAM* stream);
int streamidle();
int isendofstream(STREAM* stream, void* chunk);

// Reader and its timer slot.
void streamreader();
void streamreadert();

// Speed.
void defaultstreamspeed();
int32_t setstreamspeed(const char* name1, const char* name2);

// Forgets the streams and puts the drive's speed and limits back.
void cdstreamreset();

} // namespace kova
