/*
 * Feeds the TGV decoder chunks built in memory and compares the pictures, palettes and refusals
 * that come back. header() and frame() lay out the data of a chunk, chunk() puts the tag and size
 * in front, and the fixture opens a decoder before each test and closes it afterwards. A frame
 * builds on the picture decoded before it, so the order of the decode calls within a test is part
 * of what is tested.
 */
#include "lib/sys/tgv.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

using BYTES = std::vector<uint8_t>;

// The size at byte 4 counts the eight header bytes as well: two data bytes give a size of 10. It
// is little-endian whichever way round the tag is spelt.
BYTES chunk(const char* tag, BYTES data)
{
    BYTES c(8);
    std::memcpy(c.data(), tag, 4);
    putle32(&c[4], uint32_t(data.size() + 8));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

// With entries left at -1 the count comes from the palette itself, three bytes to an entry, so 6
// bytes give 2. The palette and then the pixels follow the twelve fixed bytes without padding.
BYTES header(int w, int h, const BYTES& palette, const BYTES& pixels, const char* tag = "kVGT", int entries = -1)
{
    BYTES d(12);
    putle16(&d[0], uint32_t(w));
    putle16(&d[2], uint32_t(h));
    putle16(&d[4], 77);
    putle16(&d[6], uint32_t(entries >= 0 ? entries : int(palette.size() / 3)));
    putle32(&d[8], 1); // raw key picture
    d.insert(d.end(), palette.begin(), palette.end());
    d.insert(d.end(), pixels.begin(), pixels.end());
    return chunk(tag, d);
}

// Value k takes the n bits from bit k * n on, lowest bit first, and may straddle bytes: with n =
// 3, value 2 lies in bits 6 to 8, two in byte 0 and one in byte 1. Bits are only ORed in, so the
// area must start zeroed and each place be written once.
void putbits(BYTES& area, size_t k, int n, uint32_t v)
{
    for (int i = 0; i < n; ++i)
        if (v >> i & 1)
            area[(k * size_t(n) + size_t(i)) / 8] |= uint8_t(1u << ((k * size_t(n) + size_t(i)) % 8));
}

// One number space covers all three lists: an index counts through the vectors, then the full
// blocks, then the four-colour blocks.
struct FRAME {
    std::vector<std::pair<int, int>> vectors;
    std::vector<std::array<uint8_t, 16>> fulls;
    std::vector<std::array<uint8_t, 8>> quads;
    // Zero leaves the index area out altogether, whatever indices holds.
    int bits = 0;
    // One index for each 4x4 block, left to right and then down, so a 16 x 8 picture needs eight.
    std::vector<uint32_t> indices;
};

BYTES frame(const FRAME& f, const char* tag = "fVGT")
{
    BYTES d(12);
    putle16(&d[0], uint32_t(f.vectors.size()));
    putle16(&d[2], uint32_t(f.fulls.size()));
    putle16(&d[4], uint32_t(f.quads.size()));
    putle16(&d[6], uint32_t(f.bits));
    if (!f.vectors.empty()) {
        // Twenty bits a vector, rounded up to bytes and then to a multiple of four: one vector
        // takes 3 bytes and gets 4, two take 5 and get 8. The index area below is rounded to bytes
        // only.
        BYTES area(((f.vectors.size() * 20 + 7) / 8 + 3) & ~size_t(3));
        for (size_t i = 0; i < f.vectors.size(); ++i) {
            // The mask keeps the ten-bit two's complement form: -4 is stored as 0x3FC.
            putbits(area, 2 * i, 10, uint32_t(f.vectors[i].first) & 0x3FF);
            putbits(area, 2 * i + 1, 10, uint32_t(f.vectors[i].second) & 0x3FF);
        }
        d.insert(d.end(), area.begin(), area.end());
    }
    for (const auto& b : f.fulls)
        d.insert(d.end(), b.begin(), b.end());
    for (const auto& q : f.quads)
        d.insert(d.end(), q.begin(), q.end());
    if (f.bits) {
        BYTES area((f.indices.size() * size_t(f.bits) + 7) / 8);
        for (size_t k = 0; k < f.indices.size(); ++k)
            putbits(area, k, f.bits, f.indices[k]);
        d.insert(d.end(), area.begin(), area.end());
    }
    return chunk(tag, d);
}

// Steps of 3 modulo 256 do not repeat within 256 bytes, so in the small pictures here a block
// copied from the wrong place shows up.
BYTES ramp(size_t n, int seed = 0)
{
    BYTES b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 3 + size_t(seed));
    return b;
}

// A copy, so that it can still be compared after later decoding has changed the shape's own
// pixels.
BYTES pixelsof(const SHAPE* s) { return BYTES(shapepixels(s), shapepixels(s) + shapewidth(s) * shapeheight(s)); }

// The 4x4 block at (x, y) of a picture w wide.
std::array<uint8_t, 16> blockof(const BYTES& p, int w, int x, int y)
{
    std::array<uint8_t, 16> b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            b[size_t(r * 4 + c)] = p[size_t((y + r) * w + x + c)];
    return b;
}

struct Tgv : ::testing::Test {
    TGVSTATE* d = nullptr;
    void SetUp() override
    {
        memtestinit();
        d = tgvopen();
    }
    void TearDown() override
    {
        tgvclose(d);
        // A test that opens a second decoder must close it itself, or this check fails.
        EXPECT_EQ(findnamedmemblock("TGV"), nullptr) << "every block is freed";
    }
};

TEST_F(Tgv, HeadersInEitherByteOrder)
{
    BYTES key = ramp(8 * 4);
    BYTES pal = ramp(6, 100);
    for (const char* tag : {"kVGT", "TGVk"}) {
        SHAPE* s = tgvdecode(d, header(8, 4, pal, key, tag).data());
        ASSERT_NE(s, nullptr) << tag;
        EXPECT_EQ(shapetypebyte(s), shapetype(8));
        EXPECT_EQ(shapewidth(s), 8);
        EXPECT_EQ(shapeheight(s), 4);
        EXPECT_EQ(pixelsof(s), key);
        EXPECT_EQ(BYTES(d->palette, d->palette + 6), pal);
        EXPECT_EQ(d->headervalue, 77);
    }
    // The same size again keeps the buffers, replaces palette and picture.
    SHAPE* before = d->current;
    SHAPE* other = d->previous;
    BYTES key2 = ramp(32, 9);
    SHAPE* s = tgvdecode(d, header(8, 4, {1, 2, 3}, key2).data());
    EXPECT_TRUE(s == before || s == other);
    EXPECT_EQ(pixelsof(s), key2);
    // A palette of one entry replaces the first three bytes only; the second entry stays from the
    // header before.
    EXPECT_EQ(BYTES(d->palette, d->palette + 6), (BYTES{1, 2, 3, pal[3], pal[4], pal[5]}));
    EXPECT_EQ(tgvdecode(d, header(0, 0, {}, {}).data()), nullptr) << "0 x 0 leaves no frame";
}

TEST_F(Tgv, FramesFromVectorsAndCodebooks)
{
    const int W = 16, H = 8;
    BYTES key = ramp(W * H);
    tgvdecode(d, header(W, H, {}, key, "TGVk").data());

    // V = 1 with (0, 0) and every index 0: the previous picture again.
    SHAPE* a = tgvdecode(d, frame({{{0, 0}}, {}, {}, 1, std::vector<uint32_t>(8, 0)}).data());
    EXPECT_EQ(pixelsof(a), key);
    // Frames alternate between the two buffers.
    SHAPE* b = tgvdecode(d, frame({{{0, 0}}, {}, {}, 1, std::vector<uint32_t>(8, 0)}, "TGVf").data());
    EXPECT_NE(a, b);
    EXPECT_EQ(tgvdecode(d, frame({{{0, 0}}, {}, {}, 1, std::vector<uint32_t>(8, 0)}).data()), a);

    // Full blocks first, then the expanded four-colour blocks: with F = 2
    // and Q = 1 the four-colour block is index V + 2.
    std::array<uint8_t, 16> f0, f1;
    for (int i = 0; i < 16; ++i) {
        f0[size_t(i)] = uint8_t(200 + i);
        f1[size_t(i)] = uint8_t(i);
    }
    // Four colours, then sixteen two-bit choices with the first pixel in the top bits. Each row
    // picks colours 0, 1, 2, 3, which makes every byte of the choices 0x1B.
    std::array<uint8_t, 8> q = {10, 20, 30, 40, 0, 0, 0, 0};
    uint32_t qbits = 0;
    for (int k = 0; k < 16; ++k)
        qbits |= uint32_t(k % 4) << (30 - 2 * k);
    putle32(&q[4], qbits);
    // Vector 1 takes the block up and to the left.
    FRAME f{{{0, 0}, {-4, -4}}, {f0, f1}, {q}, 3, {0, 2, 3, 4, 0, 1, 0, 0}};
    SHAPE* s = tgvdecode(d, frame(f).data());
    // The frames above all reproduced the key picture, so it is still the previous picture here.
    BYTES prev = key, got = pixelsof(s);
    EXPECT_EQ(blockof(got, W, 0, 0), blockof(prev, W, 0, 0));
    EXPECT_EQ(blockof(got, W, 4, 0), f0);
    EXPECT_EQ(blockof(got, W, 8, 0), f1);
    std::array<uint8_t, 16> qx;
    for (int k = 0; k < 16; ++k)
        qx[size_t(k)] = q[size_t(k % 4)];
    EXPECT_EQ(blockof(got, W, 12, 0), qx);
    EXPECT_EQ(blockof(got, W, 4, 4), blockof(prev, W, 0, 0));
}

TEST_F(Tgv, IndexWidthZeroKeepsTheIndices)
{
    const int W = 8, H = 4;
    tgvdecode(d, header(W, H, {}, ramp(W * H)).data());
    std::array<uint8_t, 16> f0;
    f0.fill(5);
    // Index 1 on the left gives the block of fives, and index 0 on the right keeps the key's
    // pixels.
    tgvdecode(d, frame({{{0, 0}}, {f0}, {}, 1, {1, 0}}).data());
    std::array<uint8_t, 16> f1;
    f1.fill(9);
    SHAPE* s = tgvdecode(d, frame({{{-4, 0}}, {f1}, {}, 0, {}}).data());
    BYTES got = pixelsof(s);
    EXPECT_EQ(blockof(got, W, 0, 0), f1) << "index 1 as before, now the new codebook";
    // The vector reads the previous picture, so the right block gets the old fives and not the
    // nines just written to its left.
    EXPECT_EQ(blockof(got, W, 4, 0), f0) << "index 0: vector (-4, 0) from the left";
}

TEST_F(Tgv, BadChunksAreRefusedWithoutTouchingThePicture)
{
    const int W = 8, H = 8;
    BYTES key = ramp(W * H);
    BYTES pal = ramp(768, 1);
    ASSERT_NE(tgvdecode(d, header(W, H, pal, key).data()), nullptr);
    std::array<uint8_t, 16> f0{};
    std::vector<uint32_t> zero(4, 0);

    struct CASE {
        const char* what;
        BYTES chunk;
    };
    // The size field is lowered along with the data, so only the missing pixel is wrong. In cut
    // below the bytes all stay and only the size is one too small.
    BYTES shortheader = header(W, H, pal, key);
    shortheader.resize(shortheader.size() - 1);
    putle32(&shortheader[4], uint32_t(shortheader.size()));
    BYTES cut = frame({{{0, 0}}, {f0}, {}, 1, zero});
    putle32(&cut[4], uint32_t(cut.size() - 1));
    BYTES tiny = chunk("fVGT", {1, 0});
    // For the 8 x 8 picture, one vector and one full block allow indices 0 and 1, so 2 is the
    // first past the end. A vector of (0, 5) makes the top blocks read rows 5 to 8, where the last
    // row is 7.
    std::vector<CASE> cases = {
        {"palette of 257 entries", header(W, H, BYTES(771, 1), key, "kVGT", 257)},
        {"key picture cut short", shortheader},
        {"too wide", header(5000, 4, {}, BYTES(20000))},
        {"index past the codebook", frame({{{0, 0}}, {f0}, {}, 2, {0, 2, 0, 0}})},
        {"vector leaves on the left", frame({{{-1, 0}}, {}, {}, 1, zero})},
        {"vector leaves at the bottom", frame({{{0, 5}}, {}, {}, 1, zero})},
        {"vector beyond the row table", frame({{{0, -300}}, {}, {}, 1, zero})},
        {"index bits over 24", frame({{{0, 0}}, {}, {}, 25, zero})},
        {"areas run past the chunk", cut},
        {"chunk shorter than its header", tiny},
    };
    SHAPE* shown = d->current;
    // All cases share one decoder, so damage done by the aborting call at the end of a round is
    // seen by the comparisons of the next.
    for (const CASE& c : cases) {
        EXPECT_EQ(tgvdecodez(d, c.chunk.data()), nullptr) << c.what;
        EXPECT_EQ(d->current, shown) << c.what;
        EXPECT_EQ(pixelsof(d->current), key) << c.what;
        EXPECT_EQ(BYTES(d->palette, d->palette + 768), pal) << c.what;
        EXPECT_LIBABORT(tgvdecode(d, c.chunk.data()), "tgvdecode: Invalid chunk data");
    }
    EXPECT_LIBABORT(tgvdecode(d, chunk("SCDl", BYTES(20)).data()), "tgvdecode: Invalid chunk type");
    EXPECT_EQ(tgvdecodez(d, chunk("SCDl", BYTES(20)).data()), nullptr);
    // The decoder goes on with good chunks.
    SHAPE* s = tgvdecode(d, frame({{{0, 0}}, {}, {}, 1, zero}).data());
    EXPECT_EQ(pixelsof(s), key);

    // A frame before any header has nothing to build from.
    TGVSTATE* fresh = tgvopen();
    EXPECT_EQ(tgvdecodez(fresh, frame({{{0, 0}}, {}, {}, 1, zero}).data()), nullptr);
    tgvclose(fresh);
    tgvclose(nullptr);
}

} // namespace

} // namespace kova
