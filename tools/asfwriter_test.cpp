/*
 * Checks the stream writer against the sound library: a one-second tune is written as PCM and as
 * DVI, split into chunks, and each chunk is given to the library's parser. Along the way the test
 * counts frames, chunks and sections, and compares samples with the tune. The decoder's state is
 * kept across the chunks, so they have to be taken in file order.
 */
#include "tools/asfwriter.h"

#include "alib/cmn/sndstream.h"
#include "alib/cmn/sndtest.h"
#include "alib/mix/sndunpack.h"
#include "lib/sys/bytes.h"
#include "tools/streamwriter.h"

namespace kova {
namespace {

struct AsfWriter : SNDTESTCARD { };

// The writer's streams chunk by chunk through the library's parser, and the
// DVI chunks decoded back to the tune.
TEST_F(AsfWriter, ChunksParseAndDecode)
{
    start();
    for (int compression : {0, 2}) {
        SCOPED_TRACE(compression);
        ASFSPEC spec;
        spec.compression = compression;
        spec.chunkframes = 1000;
        spec.sectionchunks = 3;
        std::vector<int16_t> tune = ASF_tune(22050, 1);
        BYTES file = ASF_stream(tune, spec);
        std::vector<STRMCHUNK> chunks = STRM_parse(file);
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front().tag, "SCHl");
        EXPECT_EQ(chunks.back().tag, "SCEl");
        ASSERT_EQ(SNDstreaminit(nullptr, 0, 0, 1 << 20, 0), 0);
        // Growing this vector moves the inner ones, but their buffers stay at the same addresses,
        // so pointers into earlier chunks remain good.
        std::vector<BYTES> held; // the parser keeps data chunks in place
        int32_t frames = 0, sections = 0, data = 0;
        int32_t pred = 0, index = 0;
        for (const STRMCHUNK& c : chunks) {
            held.push_back(STRM_chunk(c.tag, c.data));
            int32_t r = SNDstreamparse(held.back().data());
            ASSERT_GT(r, 0) << c.tag;
            if (c.tag == "SCCl")
                sections++;
            if (c.tag != "SCDl")
                continue;
            data++;
            int32_t n = int32_t(getle32(c.data.data()));
            if (compression == 2) {
                // Each chunk carries on from the last one's coder state.
                EXPECT_EQ(int16_t(getle16(&c.data[4])), pred);
                EXPECT_EQ(int16_t(getle16(&c.data[6])), index);
                std::vector<int16_t> out(static_cast<size_t>(n));
                int32_t pos = 0;
                int16_t* o = out.data();
                // The codes begin after the 4-byte frame count and the 8 bytes of coder state. The
                // call moves pred and index on, ready for the comparison at the next chunk.
                decodedvim(n, &pos, &pred, &index, c.data.data() + 12, &o);
                // DVI is lossy, so every 97th sample is compared within a tolerance rather than
                // for equality.
                for (int32_t k = 0; k < n; k += 97)
                    ASSERT_NEAR(out[size_t(k)], tune[size_t(frames + k)], 1500) << frames + k;
            } else {
                // PCM samples follow the frame count directly, so the chunk's first one must equal
                // the tune at the frames counted so far.
                EXPECT_EQ(int16_t(getle16(&c.data[4])), tune[size_t(frames)]);
            }
            frames += n;
        }
        EXPECT_EQ(frames, 22050);
        // 22050 frames in chunks of 1000 need 23 chunks, and 23 chunks in threes need 8 sections.
        EXPECT_EQ(data, 23);
        EXPECT_EQ(sections, 8);
        EXPECT_EQ(SNDstreamchunksleft(), 24) << "the header and every data chunk";
        // Each turn of the loop sets the stream up anew, so it is taken down here before the next
        // compression.
        SNDstreamrestore();
    }
    ASFSPEC stereo;
    stereo.channels = 2;
    stereo.compression = 2;
    // The format is checked before the samples are looked at, so empty input is enough to see
    // stereo DVI refused.
    EXPECT_THROW(ASF_stream({}, stereo), std::invalid_argument);
}

} // namespace
} // namespace kova
