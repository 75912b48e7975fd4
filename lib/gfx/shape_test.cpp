#include "lib/gfx/shape.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

// A small shape file: 8-bit shapes of the given names, each w x h, with
// optional raw bytes appended after the last shape.
std::vector<uint8_t> makefile(const std::vector<std::string>& names, int w, int h)
{
    std::vector<uint8_t> f(16 + 8 * names.size(), 0);
    putle32(f.data() + 8, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        std::memcpy(f.data() + 16 + 8 * i, names[i].data(), 4);
        putle32(f.data() + 16 + 8 * i + 4, uint32_t(f.size()));
        size_t at = f.size();
        f.resize(at + 16 + size_t(w) * h, uint8_t(i + 1));
        std::memset(f.data() + at, 0, 16);
        f[at] = 0x7B;
        putle16(f.data() + at + 4, uint32_t(w));
        putle16(f.data() + at + 6, uint32_t(h));
    }
    putle32(f.data() + 4, uint32_t(f.size()));
    return f;
}

class Shape : public ::testing::Test {
protected:
    void SetUp() override { gfxtestinit(); }
};

TEST_F(Shape, TypesDepthsAndRowSizes)
{
    EXPECT_EQ(shapetype(1), 0x79);
    EXPECT_EQ(shapetype(4), 0x7A);
    EXPECT_EQ(shapetype(8), 0x7B);
    EXPECT_EQ(shapetype(15), 0x7E);
    EXPECT_EQ(shapetype(16), 0x78);
    EXPECT_EQ(shapetype(24), 0x7F);
    EXPECT_EQ(shapetype(32), 0x7D);
    EXPECT_EQ(shapetype(12), 0);
    struct {
        int type, width, rowbytes, depth;
    } cases[] = {{0x7A, 5, 3, 4},   {0x40, 5, 4, 4},  {0x7E, 3, 6, 15}, {0x7B, 3, 3, 8},  {0x6B, 3, 3, 8},
                 {0x43, 3, 10, 24}, {0x7D, 2, 8, 32}, {0x42, 1, 2, 15}, {0x44, 17, 4, 1}, {0x2A, 256, 1024, 32}};
    for (auto& c : cases) {
        SHAPE s;
        setshapeheader(&s, c.type, c.width, 1);
        EXPECT_EQ(shaperowbytes(&s), c.rowbytes) << std::hex << c.type;
        EXPECT_EQ(shapedepth(&s), c.depth) << std::hex << c.type;
    }
    SHAPE packed;
    setshapeheader(&packed, 0xFB, 4, 4);
    EXPECT_LIBABORT(shaperowbytes(&packed), "shaperowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE fb");
}

TEST_F(Shape, LookupByName)
{
    auto* f = reinterpret_cast<SHAPEFILE*>(toblock(makefile({"abcd", "efgh", "abcd", "ijkl"}, 3, 2)));
    EXPECT_EQ(shapecount(f), 4);
    SHAPE* first = locateshape(f, "abcd");
    EXPECT_EQ(first, shapepointer(f, 0)); // the first of two equal names
    EXPECT_EQ(shapepixels(first)[0], 1);
    EXPECT_EQ(shapepixels(locateshapez(f, "ijkl"))[5], 4);
    EXPECT_EQ(locateshapez(f, "zzzz"), nullptr);
    EXPECT_EQ(shapepointer(f, -1), nullptr);
    EXPECT_EQ(shapepointer(f, 4), nullptr);
    char name[4];
    shapename(f, 1, name);
    EXPECT_EQ(std::string(name, 4), "efgh");
    shapename(f, 9, name);
    EXPECT_EQ(std::string(name, 4), std::string(4, '\0'));

    SHAPE* found[3] = {};
    locateshapes(f, "ijklefgh", found);
    EXPECT_EQ(found[0], shapepointer(f, 3));
    EXPECT_EQ(found[1], shapepointer(f, 1));
    EXPECT_EQ(found[2], nullptr);
    locateshapesz(f, "efghnone", found);
    EXPECT_EQ(found[0], shapepointer(f, 1));
    EXPECT_EQ(found[1], nullptr);
    EXPECT_LIBABORT(locateshape(f, "nope"), "locateshape - 'nope' SHAPE NOT FOUND");
}

TEST_F(Shape, CorruptFilesAreRefusedNotRead)
{
    // Shapes are checked against the memory block that holds the file.
    struct {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"offset past the end", [](std::vector<uint8_t>& f) { putle32(f.data() + 16 + 8 + 4, 0x7FFFFFF0); }},
        {"offset near the end",
         [](std::vector<uint8_t>& f) { putle32(f.data() + 16 + 8 + 4, uint32_t(f.size() - 8)); }},
        {"rows past the end",
         [](std::vector<uint8_t>& f) {
             uint32_t at = getle32(f.data() + 16 + 8 + 4);
             putle16(f.data() + at + 6, 30000);
         }},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = makefile({"aaaa", "bbbb"}, 4, 4);
        c.spoil(bytes);
        auto* f = reinterpret_cast<SHAPEFILE*>(toblock(bytes));
        EXPECT_NE(locateshapez(f, "aaaa"), nullptr) << c.what;
        EXPECT_EQ(locateshapez(f, "bbbb"), nullptr) << c.what;
        EXPECT_EQ(shapepointer(f, 1), nullptr) << c.what;
        EXPECT_EQ(checkshapefile(f, int32_t(bytes.size())), 0) << c.what;
        EXPECT_LIBABORT(locateshape(f, "bbbb"), "locateshape - 'bbbb' SHAPE FILE CORRUPT");
        purgememadr(f);
    }
    // A count far beyond the directory: only the entries inside are read.
    std::vector<uint8_t> bytes = makefile({"aaaa"}, 2, 2);
    putle32(bytes.data() + 8, 0x10000000);
    auto* f = reinterpret_cast<SHAPEFILE*>(toblock(bytes));
    EXPECT_NE(locateshapez(f, "aaaa"), nullptr);
    EXPECT_EQ(locateshapez(f, "zzzz"), nullptr);
    EXPECT_EQ(shapepointer(f, 5000), nullptr);
    EXPECT_LIBABORT(locateshape(f, "zzzz"), "SHAPE FILE CORRUPT");
    EXPECT_EQ(checkshapefile(f, int32_t(bytes.size())), 0);
    putle32(bytes.data() + 8, 1);
    EXPECT_EQ(checkshapefile(reinterpret_cast<SHAPEFILE*>(bytes.data()), int32_t(bytes.size())), 1);
}

TEST_F(Shape, AttachmentChains)
{
    // Shape (8-bit, 2x2) -> comment -> hot spots -> colour table.
    std::vector<uint8_t> b(16 + 4, 7);
    std::memset(b.data(), 0, 16);
    b[0] = 0x7B;
    putle16(b.data() + 4, 2);
    putle16(b.data() + 6, 2);
    auto chain = [&](size_t from) { putle24(b.data() + from + 1, uint32_t(b.size() - from)); };
    chain(0);
    size_t comment = b.size();
    b.resize(comment + 8);
    b[comment] = 0x6F;
    for (char c : std::string("hello"))
        b.push_back(uint8_t(c));
    b.push_back(0);
    b.resize((b.size() + 3) & ~size_t(3));
    chain(comment);
    size_t hot = b.size();
    b.resize(hot + 24, 0);
    b[hot] = 0x7C;
    putle32(b.data() + hot + 8, 11);
    chain(hot);
    size_t clut = b.size();
    b.resize(clut + 16 + 768, 0);
    b[clut] = 0x22;
    auto* s = reinterpret_cast<SHAPE*>(toblock(b));
    EXPECT_STREQ(getshapecomment(s), "hello");
    EXPECT_EQ(getle32(getshapehotspots(s)), 11u);
    EXPECT_EQ(getshapeclut(s), reinterpret_cast<SHAPE*>(s->raw + clut));
    EXPECT_EQ(getshapeclut(nullptr), nullptr);

    // A record whose own type is a comment is its own attachment.
    SHAPE c;
    setshapeheader(&c, 0x6F, 0, 0);
    EXPECT_EQ(getshapecomment(&c), reinterpret_cast<char*>(c.raw + 8));

    // A chain that loops, or leaves the block, finds nothing.
    putle24(s->raw + clut + 1, uint32_t(-int32_t(clut)));
    EXPECT_EQ(getshapeattachment(s, 0x55), nullptr);
    putle24(s->raw + hot + 1, 0x7FFFFF);
    EXPECT_EQ(getshapeclut(s), nullptr);
    // A colour table cut short by the end of the block is not used.
    purgememadr(s);
    b.resize(clut + 100);
    s = reinterpret_cast<SHAPE*>(toblock(b));
    EXPECT_EQ(getshapeclut(s), nullptr);
}

TEST_F(Shape, RunLengthRows)
{
    // Width 10: copy three bytes, skip two, then five times one byte.
    uint8_t src[] = {3, 0, 0xA, 0xB, 0xC, 0xFE, 0xFF, 0, 0, 5, 0, 0x77};
    std::vector<uint8_t> dst(640 * 2, 0x11);
    unrle(src, dst.data(), 0, 1, 10);
    uint8_t want[] = {0xA, 0xB, 0xC, 0x11, 0x11, 0x77, 0x77, 0x77, 0x77, 0x77, 0x11};
    EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + 11), std::vector<uint8_t>(want, want + 11));

    // Two rows: the second starts 640 bytes after the first.
    uint8_t two[] = {2, 0, 1, 2, 2, 0, 3, 4};
    std::fill(dst.begin(), dst.end(), 0);
    EXPECT_EQ(unrlechecked(two, sizeof two, dst.data(), int32_t(dst.size()), 2, 2), 1);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[640], 3);
    EXPECT_EQ(dst[641], 4);

    // A run longer than the row writes only the row.
    uint8_t longrun[] = {0, 0, 200, 0, 0x55};
    std::fill(dst.begin(), dst.end(), 0);
    unrle(longrun, dst.data(), 0, 1, 4);
    EXPECT_EQ(dst[3], 0x55);
    EXPECT_EQ(dst[4], 0);

    // Checked decoding stops at either end of its buffers.
    EXPECT_EQ(unrlechecked(src, 4, dst.data(), int32_t(dst.size()), 1, 10), 0); // source cut short
    EXPECT_EQ(unrlechecked(two, sizeof two, dst.data(), 641, 2, 2), 0); // destination too small
    uint8_t stuck[] = {0, 0, 0, 0, 9};
    EXPECT_EQ(unrlechecked(stuck, sizeof stuck, dst.data(), int32_t(dst.size()), 1, 4), 0); // no progress
}

} // namespace

} // namespace kova
