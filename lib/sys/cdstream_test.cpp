/*
 * Writes stream files of known chunks to a scratch disc, plays them through the reader and
 * compares what the consumers take from the rings with what was written. Nothing runs in parallel
 * here: run() alternates one pass of streamreader() with one poll of each CONSUMER until all have
 * ended. The fixture starts a timer but turns pacing off, and the pacing test raises its ticks by
 * hand. The main stream is global state in cdms, through which TearDown finds one that a test left
 * behind.
 */
#include "lib/sys/cdstream.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/cdromtest.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

using BYTES = std::vector<uint8_t>;

// Holds no size, because chunkbytes() derives the size field from the data.
struct CHUNK {
    std::string tag; // four characters
    BYTES data;
};

BYTES chunkbytes(const CHUNK& c)
{
    BYTES b(8);
    std::memcpy(b.data(), c.tag.data(), 4);
    // The size counts the header too: 5 data bytes are stored as 13, and an empty chunk as 8.
    putle32(&b[4], uint32_t(c.data.size() + 8));
    b.insert(b.end(), c.data.begin(), c.data.end());
    return b;
}

// Chunks follow each other without padding, so a header can start at an odd offset and lie across
// two reads.
BYTES filebytes(const std::vector<CHUNK>& chunks)
{
    BYTES f;
    for (const CHUNK& c : chunks) {
        BYTES b = chunkbytes(c);
        f.insert(f.end(), b.begin(), b.end());
    }
    return f;
}

// Chunks of sizes that cycle through the given data lengths.
std::vector<CHUNK> makechunks(int count, std::vector<int> lengths, const std::string& tag = "DATA", int seed = 0)
{
    std::vector<CHUNK> v;
    for (int i = 0; i < count; ++i)
        v.push_back({tag, testpattern(size_t(lengths[size_t(i) % lengths.size()]), seed + i)});
    return v;
}

std::string tagof(const void* chunk) { return std::string(static_cast<const char*>(chunk), 4); }
BYTES dataof(const void* chunk)
{
    const uint8_t* p = static_cast<const uint8_t*>(chunk);
    // The stored size includes the header, so it is also the offset of the end: size 13 gives
    // bytes 8 to 12, five in all.
    return BYTES(p + 8, p + getle32(p + 4));
}

// A consumer: takes chunks from its stream, keeps 'lag' of them before
// giving the oldest back (a consumer that falls behind).
struct CONSUMER {
    STREAM* stream;
    size_t lag = 0;
    std::vector<CHUNK> got;
    // Chunks taken but not yet released, oldest first.
    std::deque<void*> held;
    // Set by an end chunk or by isendofstream(), since a file may close without an end chunk.
    bool ended = false;
    bool failed = false;
    // Counts how often a chunk lay at a lower address than the one before it, which happens when
    // the ring goes back to its base. Tests use it to prove that the ring was really reused.
    int wraps = 0;
    void* last = nullptr;

    CONSUMER(STREAM* s, size_t l)
        : stream(s)
        , lag(l)
    {
    }

    // Takes at most one chunk per call, so that the reader gets a turn between any two chunks.
    void poll()
    {
        // A finished consumer stays quiet while run() goes on polling the others.
        if (ended || failed)
            return;
        void* c = getstreamchunk(stream);
        // The result can be a negative code cast to a pointer, so it must be sorted out before
        // anything reads through it.
        intptr_t code = streamchunkcode(c);
        if (code == STREAMFAILED) {
            failed = true;
            return;
        }
        if (code > 0) {
            // The bytes are copied now, because the ring space may be overwritten once the chunk
            // is released.
            got.push_back({tagof(c), dataof(c)});
            held.push_back(c);
            if (c < last)
                ++wraps;
            last = c;
            if (tagof(c) == "SCEl")
                ended = true;
            // With lag 0 the chunk just taken goes back at once; with lag 3 the newest three stay
            // held and the oldest goes first.
            while (held.size() > lag) {
                releasestreamchunk(stream, held.front());
                held.pop_front();
            }
        } else if (!held.empty()) {
            // Nothing new: give one back, so a full ring moves on.
            releasestreamchunk(stream, held.front());
            held.pop_front();
        }
        if (isendofstream(stream, c))
            ended = true;
    }
};

// Run the reader and the consumers until every consumer has seen its end.
void run(std::vector<CONSUMER*> consumers, int limit = 200000)
{
    // The limit turns a reader that hangs into a failed test. Reader and consumers must alternate:
    // a full ring needs a release before the reader can go on, and an empty one needs a read.
    for (int i = 0; i < limit; ++i) {
        streamreader();
        bool done = true;
        for (CONSUMER* c : consumers) {
            c->poll();
            done = done && (c->ended || c->failed);
        }
        if (done)
            return;
    }
    // This failure is not fatal, so the caller still goes on to its own comparisons.
    ADD_FAILURE() << "the stream did not end";
}

void expectsame(const std::vector<CHUNK>& got, const std::vector<CHUNK>& want, const std::string& what)
{
    // Sizes are compared first so that got[i] stays in range below. A fatal assert in this helper
    // leaves only the helper, not the test that called it.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].tag, want[i].tag) << what << " chunk " << i;
        ASSERT_EQ(got[i].data, want[i].data) << what << " chunk " << i;
    }
}

struct Stream : ::testing::Test {
    SCRATCHDISC* disc = nullptr;
    void SetUp() override
    {
        memtestinit();
        restoretimer();
        // 100 ticks a second, so one tick takes 10 ms off a pacing delay.
        inittimer(100);
        disc = new SCRATCHDISC;
        cdspeed = 0; // no pacing unless a test asks for it
        seekticks = 0;
    }
    void TearDown() override
    {
        // A test that stops at a fatal assert leaves its stream in cdms. It is deleted before the
        // disc that holds its file.
        if (STREAM* m = cdms.load())
            delstreamstruct(m);
        delete disc;
        restoretimer();
    }
    // "C:" files through DOS, "D:" files through the CD-ROM driver.
    std::string put(const std::string& drive, const std::string& name, const BYTES& bytes)
    {
        if (drive == "D:")
            disc->put(name, bytes);
        else
            disc->c.put(name, bytes);
        return drive + "\\" + name;
    }
};

TEST_F(Stream, EveryChunkPatternReadsBackTheFile)
{
    // The largest chunk of each case, header included, fits in half its ring: 2,040 + 8 is 2,048
    // of 4,096, and 1,400 + 8 is 1,408 of 3,000. A lag of 200 exceeds the 60 chunks, so that
    // consumer releases only when it finds nothing new.
    struct CASE {
        const char* drive;
        int32_t ring, readsize;
        std::vector<int> lengths;
        size_t lag;
    } cases[] = {
        {"C:", 4096, 512, {0, 1, 7, 100, 1000, 2040}, 0}, // up to exactly half the ring
        {"D:", 4096, 512, {0, 1, 7, 100, 1000, 2040}, 3}, // the consumer falls behind
        {"D:", 16384, 2048, {5000, 3, 6000, 17}, 1},
        {"C:", 20000, 2048, {9, 500, 1100, 12}, 200}, // the reader waits for releases
        {"D:", 65536, 8192, {20000, 100, 30000, 4096}, 2},
        {"C:", 3000, 700, {8, 900, 1400, 0}, 0}, // read size no multiple of anything
    };
    for (const CASE& c : cases) {
        std::string what = std::string(c.drive) + " ring " + std::to_string(c.ring) + " read " +
            std::to_string(c.readsize);
        std::vector<CHUNK> chunks = makechunks(60, c.lengths);
        std::string name = put(c.drive, "S.DAT", filebytes(chunks));
        STREAM* s = initstream(c.ring, c.readsize, 0);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->ringsize, c.ring);
        startstream(s, name.c_str());
        CONSUMER k{s, c.lag};
        run({&k});
        expectsame(k.got, chunks, what);
        EXPECT_FALSE(k.failed) << what;
        // Each file is larger than its ring, so the ring must wrap. The closest case is 15 rounds
        // of 1,653 bytes, 24,795 in all, against a ring of 20,000.
        EXPECT_GT(k.wraps, 0) << what;
        EXPECT_EQ(isendofstream(s, nullptr), 1) << what;
        delstream(s);
        EXPECT_EQ(cdms.load(), nullptr);
        // Deleting the main stream must also give up its timer slot.
        EXPECT_EQ(timercount(), 0);
    }
}

TEST_F(Stream, ChunksAreRoutedToSecondaryStreams)
{
    std::vector<CHUNK> video, audio, all;
    for (int i = 0; i < 80; ++i) {
        CHUNK v{i % 7 ? "fVGT" : "kVGT", testpattern(size_t(3000 + i * 37), i)};
        CHUNK a{i % 2 ? "SCDl" : "SCCl", testpattern(size_t(i * 53 % 1500), 100 + i)};
        video.push_back(v);
        all.push_back(v);
        // Every third audio chunk is left out, so the two kinds do not simply alternate.
        if (i % 3) {
            audio.push_back(a);
            all.push_back(a);
        }
    }
    for (const char* drive : {"C:", "D:"}) {
        std::string name = put(drive, "MOVIE.TGV", filebytes(all));
        STREAM* m = initstream(40000, 8192, 0);
        // The mask keeps the low 16 bits of the little-endian tag, its first two characters: 'S'
        // is 53h and 'C' is 43h, giving 4353h. Both "SCDl" and "SCCl" match, while the video tags
        // do not and stay in the main ring.
        STREAM* sound = secondarystream(0x4353, 0xFFFF, 30000, 0);
        ASSERT_NE(sound, nullptr);
        startstream(m, name.c_str());
        CONSUMER kv{m, 2}, ka{sound, 5};
        // Both consumers run in one loop because a single reader fills both rings, and one left
        // undrained could hold up the other.
        run({&kv, &ka});
        expectsame(kv.got, video, std::string(drive) + " video");
        expectsame(ka.got, audio, std::string(drive) + " audio");
        EXPECT_GT(kv.wraps, 0);
        EXPECT_GT(ka.wraps, 0);
        delstream(m);
        EXPECT_EQ(findnamedmemblock("SECCDSTREAM"), nullptr) << "secondaries go with their main stream";
    }
}

TEST_F(Stream, EndOfFileEndChunkAndQueuedFiles)
{
    std::vector<CHUNK> a = makechunks(10, {100, 200}, "DATA", 1), b = makechunks(5, {300}, "DATB", 2);
    std::string fa = put("C:", "A.DAT", filebytes(a));
    std::string fb = put("C:", "B.DAT", filebytes(b));
    // Without an end chunk: the chunks, then -1, then the end.
    STREAM* s = initstream(8192, 1024, 0);
    startstream(s, fa.c_str());
    std::vector<CHUNK> got;
    void* c = nullptr;
    // This loop reads by hand instead of using CONSUMER, to see the STREAMEND code itself. A null
    // result just means that no chunk is complete yet.
    for (int i = 0; i < 10000 && streamchunkcode(c) != STREAMEND; ++i) {
        streamreader();
        c = getstreamchunk(s);
        if (streamchunkcode(c) > 0) {
            got.push_back({tagof(c), dataof(c)});
            releasestreamchunk(c);
        }
    }
    expectsame(got, a, "a");
    EXPECT_EQ(isendofstream(s, c), 1);
    streamreader();
    EXPECT_EQ(streamidle(), 1);
    EXPECT_EQ(isendofstream(s, nullptr), 1);

    // An end chunk with a file queued ends the first file at once: what
    // follows it is never read.
    std::vector<CHUNK> a2 = a;
    a2.push_back({"SCEl", {}});
    a2.push_back({"JUNK", testpattern(50, 9)});
    fa = put("C:", "A.DAT", filebytes(a2));
    startstream(s, fa.c_str());
    queuestartstream(s, fb.c_str());
    CONSUMER k{s, 0};
    run({&k});
    // The end chunk is missing from the expected list: with another file queued it is swallowed,
    // and the chunks of B follow those of A directly.
    std::vector<CHUNK> want = a;
    want.insert(want.end(), b.begin(), b.end());
    expectsame(k.got, want, "queued");

    // Alone, the end chunk is delivered and the reader goes idle.
    startstream(s, fa.c_str());
    CONSUMER k2{s, 0};
    run({&k2});
    want = a;
    want.push_back({"SCEl", {}});
    expectsame(k2.got, want, "end chunk");
    EXPECT_EQ(streamidle(), 1);
    delstream(s);
}

TEST_F(Stream, InterruptingStartDropsWhatWasNotTaken)
{
    std::vector<CHUNK> a = makechunks(30, {100}, "DATA", 1), b = makechunks(4, {100}, "DATB", 2);
    std::string fa = put("C:", "A.DAT", filebytes(a));
    std::string fb = put("C:", "B.DAT", filebytes(b));
    STREAM* s = initstream(16384, 1024, 0);
    startstream(s, fa.c_str());
    // The file is 30 chunks of 108 bytes, 3,240 in all, so it fits in the ring without any
    // release.
    for (int i = 0; i < 20; ++i)
        streamreader();
    void* first = getstreamchunk(s);
    ASSERT_GT(streamchunkcode(first), 0);
    EXPECT_EQ(dataof(first), a[0].data);
    EXPECT_GT(streamgetstatus(s), 300) << "more of A waits in the ring";
    EXPECT_EQ(streamreleasestatus(s), 100);
    releasestreamchunk(first);
    // The chunks of A still waiting in the ring must vanish, so the consumer below sees B from its
    // first chunk.
    startstream(s, fb.c_str());
    CONSUMER k{s, 0};
    run({&k});
    expectsame(k.got, b, "B alone");

    // A seek back to the start of the current file.
    EXPECT_EQ(purgestreamqueue(s), 0);
    startstream(s, fb.c_str());
    seekstream(s, 0);
    // Commands stay queued until streamreader() runs. It has not run since the start and the seek,
    // so both are counted.
    EXPECT_EQ(purgestreamqueue(s), 2);
    purgestartstream(s, fb.c_str());
    CONSUMER k2{s, 0};
    run({&k2});
    expectsame(k2.got, b, "purged start");
    delstream(s);
}

TEST_F(Stream, IllegalChunkSizes)
{
    // The limit is half the ring: 4,096 of 8,192 passes and 4,097 does not. The smallest size
    // tried below the header's own 8 bytes, -5, shows that the field is read as signed.
    struct {
        int32_t size;
        bool legal;
    } cases[] = {{7, false}, {0, false}, {4096, true}, {4097, false}, {-5, false}};
    for (const auto& c : cases) {
        BYTES f(8);
        std::memcpy(f.data(), "DATA", 4);
        putle32(&f[4], uint32_t(c.size));
        // Sizes above 8 get their full data, so that 4,097 is refused for its size and not because
        // the file is short. The others consist of the header alone.
        if (c.size > 8)
            f.resize(size_t(c.size), 0x55);
        std::string name = put("C:", "X.DAT", f);
        for (int abortflag : {1, 0}) {
            STREAM* s = initstreama(8192, 512, 0, abortflag);
            ASSERT_EQ(s->ringsize, 8192);
            startstream(s, name.c_str());
            CONSUMER k{s, 0};
            if (!c.legal && abortflag) {
                EXPECT_LIBABORT(run({&k}),
                                "streamreader - ILLEGAL CHUNK SIZE " + std::to_string(c.size) + " BUFFERSIZE 8192\n");
            } else {
                run({&k});
                EXPECT_EQ(k.failed, !c.legal) << c.size;
                EXPECT_EQ(k.got.size(), c.legal ? 1u : 0u) << c.size;
            }
            delstream(s);
        }
    }
}

// A chunk headed by the ring's wrap marker (FFFFFFFFh) would send the consumer
// back to the base for ever: the reader refuses it, after the good chunks
// before it, wherever it lands in the ring.
TEST_F(Stream, ChunkTaggedAsTheWrapMarkerIsRefused)
{
    // With no chunks before it the bad one starts at the base. Seven good ones take 4 x 308 + 3 x
    // 1,008 = 4,256 bytes, more than the ring of 4,096, so the bad one comes after a wrap.
    for (int before : {0, 1, 7}) {
        std::vector<CHUNK> good = makechunks(before, {300, 1000});
        BYTES f = filebytes(good);
        BYTES bad(48, 0x33);
        putle32(bad.data(), 0xFFFFFFFFu);
        // 48 is a legal size and matches the bytes present, which leaves the tag as the only
        // reason to refuse the chunk.
        putle32(&bad[4], 48);
        f.insert(f.end(), bad.begin(), bad.end());
        std::string name = put("C:", "W.DAT", f);
        for (int abortflag : {1, 0}) {
            SCOPED_TRACE(std::to_string(before) + " chunks before, abort flag " + std::to_string(abortflag));
            STREAM* s = initstreama(4096, 512, 0, abortflag);
            startstream(s, name.c_str());
            CONSUMER k{s, 0};
            if (abortflag) {
                EXPECT_LIBABORT(run({&k}), "streamreader - ILLEGAL CHUNK TAG -1\n");
            } else {
                run({&k}, 5000);
                EXPECT_TRUE(k.failed);
                expectsame(k.got, good, "before the bad chunk");
            }
            delstream(s);
        }
    }
}

TEST_F(Stream, TruncatedFilesDeliverNoStaleBytes)
{
    std::vector<CHUNK> chunks = makechunks(12, {700, 50, 3000});
    BYTES f = filebytes(chunks);
    for (const char* drive : {"C:", "D:"}) {
        // The last chunk takes 3,008 bytes. The cuts lose its final byte (11 chunks whole), all of
        // it (also 11), all of it and 2 bytes of the chunk before (10), or leave half a header
        // (none).
        for (size_t cut : {f.size() - 1, f.size() - 3008, f.size() - 3010, size_t(4)}) {
            std::string name = put(drive, "T.DAT", BYTES(f.begin(), f.begin() + ptrdiff_t(cut)));
            STREAM* s = initstreamz(16384, 2048, 0);
            startstream(s, name.c_str());
            CONSUMER k{s, 0};
            run({&k});
            EXPECT_FALSE(k.failed);
            // Exactly the chunks that lie whole in the file.
            size_t whole = 0, at = 0;
            while (whole < chunks.size() && at + chunks[whole].data.size() + 8 <= cut)
                at += chunks[whole++].data.size() + 8;
            expectsame(k.got, std::vector<CHUNK>(chunks.begin(), chunks.begin() + ptrdiff_t(whole)),
                       std::string(drive) + " cut at " + std::to_string(cut));
            delstream(s);
        }
    }
    // A read that fails half way is no data either.
    std::string name = put("C:", "T.DAT", f);
    STREAM* s = initstreamz(16384, 2048, 0);
    startstream(s, name.c_str());
    CONSUMER k{s, 0};
    // A few passes come first, so that the fault strikes after the file is open and reading has
    // begun.
    for (int i = 0; i < 4; ++i)
        streamreader();
    dos_injectfault(EIO, 1000);
    run({&k});
    dos_injectfault(0, 0);
    // Proves that the fault really cost some chunks; otherwise the comparison below would say
    // nothing about failed reads.
    ASSERT_LT(k.got.size(), chunks.size());
    expectsame(k.got, std::vector<CHUNK>(chunks.begin(), chunks.begin() + ptrdiff_t(k.got.size())), "read fault");
    delstream(s);
}

TEST_F(Stream, SeeksStaySectorAligned)
{
    // The second chunk starts at offset 3,000.
    BYTES f = filebytes(makechunks(20, {2992, 1000}));
    std::string name = put("D:", "S.DAT", f);
    STREAM* s = initstream(65536, 8192, 0);
    startstream(s, name.c_str());
    streamreader(); // open and seek
    EXPECT_EQ(s->state, STREAM_HEADER);
    ASSERT_EQ(blockhandlefile(s->handle)->type, BLOCKCDROM);
    // The purging seek drops this queued one and takes its place.
    queueseekstream(s, 3000);
    purgeseekstream(s, 3000);
    streamreader();
    ASSERT_EQ(s->state, STREAM_HEADER);
    // 3,000 is 2,048 + 952, so the drive is sent to the sector at 2,048 and the first 952 bytes
    // are skipped.
    EXPECT_EQ(s->skip, 952);
    streamreader();
    // The read is shortened by the skipped bytes: 8,192 - 952 = 7,240 bytes from 3,000 end at
    // 10,240, which is five sectors. Later reads of 8,192 then stay aligned.
    EXPECT_EQ(s->position, 3000 + 8192 - 952) << "the first read stops at a sector boundary";
    EXPECT_EQ(s->position % 2048, 0);
    CONSUMER k(s, 0);
    run({&k});
    std::vector<CHUNK> want = makechunks(20, {2992, 1000});
    expectsame(k.got, std::vector<CHUNK>(want.begin() + 1, want.end()), "from the second chunk");
    delstream(s);
}

TEST_F(Stream, ReadsArePacedByTheTimer)
{
    BYTES f = filebytes(makechunks(20, {1000}));
    std::string name = put("C:", "S.DAT", f);
    cdspeed = 218;
    seekticks = 300;
    STREAM* s = initstream(65536, 8192, 0);
    startstream(s, name.c_str());
    // The first pass opens the file and seeks but reads nothing.
    streamreader();
    EXPECT_EQ(s->wait.load(), 300) << "after the seek";
    // 29 ticks of 10 ms leave 10 ms of the 300, so the next pass must not read. The 30th tick
    // brings the delay to zero.
    for (int i = 0; i < 29; ++i)
        platform_raise(0);
    streamreader();
    EXPECT_EQ(s->position, 0) << "still waiting";
    platform_raise(0);
    streamreader();
    EXPECT_EQ(s->position, 8192);
    // 8,192 x 218 / 65,536 is 27.25, and the fraction is dropped.
    EXPECT_EQ(s->wait.load(), 27) << "8,192 bytes at 218 ms per 65,536";
    streamreader();
    EXPECT_EQ(s->position, 8192);
    delstream(s);
}

TEST_F(Stream, SpeedMeasurement)
{
    std::string small = put("C:", "SMALL.DAT", BYTES(32767));
    std::string big = put("C:", "BIG.DAT", BYTES(32768));
    // One byte decides: after the first 8,192 bytes, 24,575 remain, which hold two whole blocks of
    // 8,192, or 16,384. The larger file has room for three, 24,576, and passes the limit of
    // 20,000.
    EXPECT_LIBABORT(setstreamspeed(small.c_str(), small.c_str()),
                    "setstreamspeed - C:\\SMALL.DAT FILE IS TOO SMALL TO ESTIMATE DATA STREAM SPEED\nSize is 16384. "
                    "Require 20000.\n");
    // Static, because the hook is a lambda without captures and can reach no local variable. It
    // therefore has to be cleared before use.
    static std::vector<int32_t> reads;
    reads.clear();
    dos_setiohook([](int function, int32_t, int32_t length) {
        // 3Fh is the DOS function that reads from a handle.
        if (function == 0x3F)
            reads.push_back(length);
    });
    TESTCLOCK clock;
    // The clock stands still here: a device that fast is read through DOS.
    int32_t rate = setstreamspeed(big.c_str(), big.c_str());
    dos_setiohook(nullptr);
    EXPECT_EQ(reads, (std::vector<int32_t>{8192, 8192, 8192, 8192, 8192})) << "8,192, then 24,576 timed, then 8,192";
    EXPECT_EQ(acdspeed, 1);
    // No time passes on this clock, yet the measured time is 1 ms and not 0; 65,536 bytes in 1 ms
    // make 65,536,000 bytes per second.
    EXPECT_EQ(rate, 65536000);
    EXPECT_EQ(cdspeed, 1);
    EXPECT_EQ(cdromdisable, 1);
    EXPECT_EQ(findnamedmemblock("STREAM"), nullptr);
}

TEST_F(Stream, QueuesAndDeletion)
{
    EXPECT_LIBABORT(setstreamqueuesize(0), "setstreamblocks - ILLEGAL NUMBER OF BLOCKS SET");
    EXPECT_LIBABORT(setstreamqueuesize(423), "setstreamblocks - ILLEGAL NUMBER OF BLOCKS SET");
    // Set before the stream is made, since the command area lies within the stream's own memory.
    setstreamqueuesize(2);
    STREAM* s = initstream(8192, 1024, 0);
    EXPECT_EQ(queuestartstreamz(s, "A"), 1);
    EXPECT_EQ(queuestartstreamz(s, "B"), 1);
    // Both blocks are in use. The variant ending in z reports this with 0, the plain one aborts.
    EXPECT_EQ(queuestartstreamz(s, "C"), 0);
    EXPECT_LIBABORT(queuestartstream(s, "C"), "getstreamblock - NO STREAM BLOCKS LEFT\n");
    EXPECT_EQ(purgestreamqueue(s), 2);
    EXPECT_EQ(purgestreamqueue(s), 0);
    // Purging gave the blocks back, so one can be had again.
    EXPECT_EQ(getstreamblocka(0) != nullptr, true);

    STREAM* sec = secondarystream(1, 0xFF, 4096, 0);
    ASSERT_EQ(s->next, sec);
    delstream(sec);
    EXPECT_EQ(s->next, nullptr);
    int local = 0;
    EXPECT_LIBABORT(delstream(reinterpret_cast<STREAM*>(&local)), "delstream - STREAM NOT FOUND\n");
    EXPECT_EQ(initstreamz(100, 1024, 0), nullptr) << "no room for a read";
    EXPECT_EQ(findnamedmemblock("CDSTREAM") != nullptr, true) << "the first stream is still there";
    delstream(s);
    EXPECT_EQ(findnamedmemblock("CDSTREAM"), nullptr);
    // With no main stream left, the timer routine and the reader must both return without touching
    // one.
    streamreadert(); // nothing to count down
    streamreader();
}

} // namespace

} // namespace kova
