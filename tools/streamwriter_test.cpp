// Round trip: stream files written here come back chunk for chunk through the
// library's background stream reader.
#include "tools/streamwriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/sys/cdromtest.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

// Forty chunks of varied length: the first is empty, number 30 has 2910 bytes, and number 31 wraps
// round to 7.
std::vector<STRMCHUNK> sample()
{
    std::vector<STRMCHUNK> v;
    for (int i = 0; i < 40; ++i)
        v.push_back({i % 3 ? "SCDl" : "kVGT", testpattern(size_t(i * 97 % 3000), i)});
    return v;
}

// Sends one file through the reader from drive C and then from drive D, and compares tags and data
// with what was written.
TEST(StreamWriter, ReadBackByTheLibrary)
{
    memtestinit();
    SCRATCHDISC disc;
    cdspeed = 0;
    seekticks = 0;
    std::vector<STRMCHUNK> chunks = sample();
    BYTES file = STRM_file(chunks, true);
    // STRM_parse returns the end chunk too, hence one more than was put in.
    EXPECT_EQ(STRM_parse(file).size(), chunks.size() + 1);
    for (const char* name : {"C:\\S.ASF", "D:\\S.ASF"}) {
        if (name[0] == 'C')
            disc.c.put("S.ASF", file);
        else
            disc.put("S.ASF", file);
        STREAM* s = initstream(16384, 2048, 0);
        startstream(s, name);
        std::vector<STRMCHUNK> got;
        // The limit on rounds turns a stream that stalls into a failed count below instead of an
        // endless loop.
        for (int i = 0; i < 100000 && !(got.size() && got.back().tag == "SCEl"); ++i) {
            streamreader();
            void* c = getstreamchunk(s);
            if (streamchunkcode(c) > 0) {
                const uint8_t* p = static_cast<const uint8_t*>(c);
                uint32_t size = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
                // The bytes are copied out before the chunk is released, so got does not depend on
                // the stream's memory.
                got.push_back({std::string(p, p + 4), BYTES(p + 8, p + size)});
                releasestreamchunk(c);
            }
        }
        ASSERT_EQ(got.size(), chunks.size() + 1) << name;
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(got[i].tag, chunks[i].tag) << name << " " << i;
            EXPECT_EQ(got[i].data, chunks[i].data) << name << " " << i;
        }
        EXPECT_EQ(got.back().tag, "SCEl");
        EXPECT_TRUE(got.back().data.empty());
        delstream(s);
    }
    defaultstreamspeed();
}

TEST(StreamWriter, RefusesWhatNoStreamCanHold)
{
    EXPECT_THROW(STRM_chunk("ABC", {}), std::invalid_argument);
    // Three data bytes give a size of 11, so the 7 set below is less than a header and the 12 is
    // one byte too many. The last case, five bytes, is too short to hold a header.
    BYTES bad = STRM_chunk("DATA", {1, 2, 3});
    bad[4] = 7; // size below the header
    EXPECT_THROW(STRM_parse(bad), std::runtime_error);
    bad[4] = 12; // past the end
    EXPECT_THROW(STRM_parse(bad), std::runtime_error);
    EXPECT_THROW(STRM_parse(BYTES(5)), std::runtime_error);
}

} // namespace

} // namespace kova
