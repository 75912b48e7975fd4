// Round trip: movies written here decode with the library's TGV decoder to
// exactly the pictures given, also when read from the disc by a stream.
#include "tools/tgvwriter.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "lib/sys/cdromtest.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/testabort.h"
#include "lib/sys/tgv.h"
#include "tools/streamwriter.h"

namespace kova {

namespace {

// Copies the pixels out of the decoder's shape as width times height bytes without padding, so one
// EXPECT_EQ compares the whole picture.
BYTES shown(const SHAPE* s) { return BYTES(shapepixels(s), shapepixels(s) + shapewidth(s) * shapeheight(s)); }

// Pictures that need every kind of block: a scrolling noise field (motion
// vectors), flat areas with a few colours (four-colour blocks), noise that
// changes (full blocks), and a still stretch (index width 0).
std::vector<BYTES> testpictures(int w, int h, int count)
{
    // The fixed seed gives the same pictures on each run, so a failing frame can be reproduced.
    std::mt19937 rng(7);
    // Rows are 64 pixels wider than the picture. The scroll stops at 12, so the largest column
    // read, w - 1 + 12, stays inside its own row.
    BYTES field(size_t(w + 64) * size_t(h));
    for (uint8_t& p : field)
        p = uint8_t(rng());
    std::vector<BYTES> v;
    for (int f = 0; f < count; ++f) {
        BYTES pic(size_t(w) * size_t(h));
        // The field moves two pixels a frame up to frame 6 and then stands at 12. With the fresh
        // noise ending after frame 7, frames 9 and later differ from the one before in the top
        // quarter alone.
        int shift = std::min(f, 6) * 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t p = field[size_t(y) * size_t(w + 64) + size_t(x + shift)];
                // At height 48 this is rows 0 to 11, with the values 0, 40, 80 and 120. Adding f
                // moves the pattern three pixels left a frame, since x / 3 grows by one every
                // three columns.
                if (y < h / 4)
                    p = uint8_t((x / 3 + y / 5 + f) % 4 * 40); // few colours, moving
                else if (y >= h - 8 && f < 8)
                    p = uint8_t(rng()); // fresh noise
                pic[size_t(y) * size_t(w) + size_t(x)] = p;
            }
        v.push_back(pic);
    }
    return v;
}

TEST(TgvRoundTrip, EveryFrameDecodesExactly)
{
    memtestinit();
    const int W = 64, H = 48;
    std::vector<BYTES> pictures = testpictures(W, H, 12);
    BYTES palette(256 * 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint8_t(i);
    for (bool packed : {true, false}) {
        // The writer and the decoder start afresh for each packing. The frame chunks are given no
        // size or palette, so both sides depend on the key chunk having gone first and on the
        // chunks keeping their order.
        TGVWRITER w;
        TGVSTATE* d = tgvopen();
        BYTES key = TGV_keychunk(w, W, H, palette, pictures[0], packed);
        SHAPE* s = tgvdecode(d, key.data());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(shown(s), pictures[0]);
        EXPECT_EQ(BYTES(d->palette, d->palette + 768), palette);
        TGVFRAMESTATS total{}, st;
        bool stillframe = false;
        for (size_t i = 1; i < pictures.size(); ++i) {
            BYTES c = TGV_framechunk(w, pictures[i], &st);
            total.vectors += st.vectors;
            total.fullblocks += st.fullblocks;
            total.quadblocks += st.quadblocks;
            stillframe = stillframe || st.indexbits == 0;
            s = tgvdecode(d, c.data());
            ASSERT_NE(s, nullptr);
            // An assert, not an expect: the first wrong frame ends the test instead of reporting
            // the frames built on it.
            ASSERT_EQ(shown(s), pictures[i]) << "frame " << i << (packed ? " packed" : " raw");
        }
        // Exact pictures alone would not show that each kind of block was used, so the counts
        // summed over the frames must be above zero.
        EXPECT_GT(total.vectors, 0);
        EXPECT_GT(total.fullblocks, 0);
        EXPECT_GT(total.quadblocks, 0);
        EXPECT_TRUE(stillframe) << "the still frames carry no indices";
        tgvclose(d);
    }
}

TEST(TgvRoundTrip, LogoMovieFromTheDisc)
{
    memtestinit();
    SCRATCHDISC disc;
    cdspeed = 0;
    seekticks = 0;
    BYTES movie = TGV_logomovie();
    disc.put("VIDEO/DAZUDE.TGV", movie);
    EXPECT_LT(movie.size(), size_t(1) << 20) << "a short movie stays small";
    // As the movie player reads it: a 1,000,000-byte ring in 8,192-byte
    // reads, sound chunks routed aside.
    STREAM* m = initstream(1000000, 8192, 0);
    STREAM* sound = secondarystream(0x4353, 0xFFFF, 400000, 0);
    ASSERT_NE(sound, nullptr);
    startstream(m, "D:\\VIDEO\\DAZUDE.TGV");
    TGVSTATE* d = tgvopen();
    int frames = 0;
    void* c = nullptr;
    // The bound ends the test if the stream never reports its end.
    for (int i = 0; i < 100000 && !isendofstream(m, c); ++i) {
        streamreader();
        c = getstreamchunk(m);
        // A turn may bring no picture chunk; it then just goes round again and lets the reader go
        // on.
        if (streamchunkcode(c) > 0) {
            SHAPE* s = tgvdecode(d, c);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(shapewidth(s), TGV_LOGOWIDTH);
            EXPECT_EQ(shapeheight(s), TGV_LOGOHEIGHT);
            // The count of pictures decoded so far is also the number of the expected one, so a
            // lost or repeated chunk shows as a mismatch.
            ASSERT_EQ(shown(s), TGV_logopicture(frames)) << "frame " << frames;
            ++frames;
            releasestreamchunk(m, c);
        }
    }
    // The loop would also pass without a single picture; this check rules that out.
    EXPECT_EQ(frames, TGV_LOGOFRAMES);
    EXPECT_EQ(BYTES(d->palette, d->palette + 768), TGV_logopalette());
    tgvclose(d);
    delstream(m);
    defaultstreamspeed();
}

TEST(TgvRoundTrip, RefusesWhatADecoderCannotShow)
{
    TGVWRITER w;
    EXPECT_THROW(TGV_keychunk(w, 10, 8, {}, BYTES(80)), std::invalid_argument);
    // 771 bytes are one colour more than the 768 of a full palette. The 64 pixels match 8 x 8, so
    // the picture's length is not at fault.
    EXPECT_THROW(TGV_keychunk(w, 8, 8, BYTES(771), BYTES(64)), std::invalid_argument);
    EXPECT_THROW(TGV_framechunk(w, BYTES(64)), std::invalid_argument) << "no header yet";
}

} // namespace

} // namespace kova
