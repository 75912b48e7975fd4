/*
 * Checks the shape writer against the library's own readers. A set of sample shapes is built into
 * a file image, which reaches the readers either through a copy in reserved memory or through the
 * disk, and one common check compares each field with its description. A last test feeds in
 * descriptions that contradict themselves and expects exceptions.
 */
#include "tools/shapewriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "lib/gfx/blit.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/file.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

// Covers indexed, 4-bit, padded and true-colour pixels, with three kinds of colour table and
// shapes without one. Names must differ, since the check looks shapes up by name.
std::vector<SHAPEDESC> sampleshapes()
{
    std::vector<SHAPEDESC> v;
    std::vector<uint8_t> vga(768);
    // Keeps values within the 6-bit range 0 to 63. Entry 1 becomes 3, 4, 5, which the in-memory
    // test relies on.
    for (int i = 0; i < 768; i++)
        vga[size_t(i)] = uint8_t(i % 64);
    std::vector<uint8_t> idx(6 * 4);
    for (size_t i = 0; i < idx.size(); i++)
        idx[i] = uint8_t(i * 9);
    SHAPEDESC a = shape_indexed("spr0", 6, 4, idx, vga);
    a.cx = 3;
    a.cy = 2;
    // A negative position shows that the sign survives the 16-bit field.
    a.px = -5;
    a.py = 7;
    a.hashotspots = true;
    a.hotspots[0] = 1, a.hotspots[1] = -2, a.hotspots[2] = 300, a.hotspots[3] = 4;
    a.hascomment = true;
    a.comment = "a sprite";
    v.push_back(a);
    std::vector<uint8_t> rgb(768);
    // Full 8-bit values; entry 0 is 255, 254, 253.
    for (int i = 0; i < 768; i++)
        rgb[size_t(i)] = uint8_t(255 - i % 256);
    SHAPEDESC b = shape_indexed("pal8", 3, 3, std::vector<uint8_t>(9, 200));
    b.cluttype = 0x24;
    b.clut = rgb;
    v.push_back(b);
    SHAPEDESC c;
    c.name = "nib4";
    c.type = 0x7A;
    c.width = 5;
    c.height = 2;
    // Five 4-bit pixels need three bytes, so these are two rows.
    c.pixels = {0x21, 0x43, 0x05, 0x87, 0xA9, 0x0B};
    c.cluttype = 0x2A;
    c.clut.assign(1024, 0x80);
    v.push_back(c);
    SHAPEDESC d;
    d.name = "pad4";
    d.type = 0x40; // rows padded to 16 bits
    d.width = 5;
    d.height = 1;
    // Five pixels fill two and a half bytes; the row is padded to four.
    d.pixels = {1, 2, 3, 0};
    v.push_back(d);
    for (int bpp : {15, 16, 24, 32}) {
        std::vector<uint32_t> px(4 * 3);
        // Opaque greys, from 111111h at index 1 to BBBBBBh at index 11.
        for (size_t i = 0; i < px.size(); i++)
            px[i] = 0xFF000000u | uint32_t(i * 0x111111u);
        px[0] = 0; // transparent
        v.push_back(shape_truecolour("tc" + std::to_string(bpp), bpp, 4, 3, px));
    }
    return v;
}

class ShapeWriter : public ::testing::Test {
protected:
    // Sets up the library's memory before each test, as both round trips place a file in it.
    void SetUp() override { memtestinit(); }
};

// Everything the writer puts in, the library's readers find again.
void checkfile(SHAPEFILE* f, const std::vector<SHAPEDESC>& shapes, int32_t size)
{
    EXPECT_EQ(checkshapefile(f, size), 1);
    EXPECT_EQ(shapecount(f), int32_t(shapes.size()));
    // The header's own size field must agree with the number of bytes handed in.
    EXPECT_EQ(int32_t(getle32(f->raw + 4)), size);
    for (size_t i = 0; i < shapes.size(); i++) {
        const SHAPEDESC& d = shapes[i];
        SCOPED_TRACE(d.name);
        SHAPE* s = locateshapez(f, d.name.c_str());
        // Leaves only this function on failure, so the calling test still goes on to its next
        // statement.
        ASSERT_NE(s, nullptr);
        // Finding a shape by name and by index must lead to the same place, which proves the
        // directory keeps the order of the list.
        EXPECT_EQ(s, shapepointer(f, int32_t(i)));
        EXPECT_EQ(shapetypebyte(s), d.type);
        EXPECT_EQ(shapewidth(s), d.width);
        EXPECT_EQ(shapeheight(s), d.height);
        EXPECT_EQ(shapecentrex(s), d.cx);
        EXPECT_EQ(shapecentrey(s), d.cy);
        EXPECT_EQ(shapeposx(s), d.px);
        EXPECT_EQ(shapeposy(s), d.py);
        EXPECT_EQ(shaperowbytes(s), shaperowsize(d.type, d.width));
        EXPECT_EQ(std::memcmp(shapepixels(s), d.pixels.data(), d.pixels.size()), 0);
        SHAPE* clut = getshapeclut(s);
        if (d.cluttype) {
            ASSERT_NE(clut, nullptr);
            EXPECT_EQ(shapetypebyte(clut), d.cluttype);
            // The table's entries start after the record's 16-byte header.
            EXPECT_EQ(std::memcmp(clut->raw + 16, d.clut.data(), d.clut.size()), 0);
        } else {
            EXPECT_EQ(clut, nullptr);
        }
        uint8_t* hot = getshapehotspots(s);
        // Checks presence in both directions, so an attachment that was never asked for fails as
        // well.
        EXPECT_EQ(hot != nullptr, d.hashotspots);
        if (hot) {
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(int32_t(getle32(hot + 4 * k)), d.hotspots[k]);
        }
        char* comment = getshapecomment(s);
        EXPECT_EQ(comment != nullptr, d.hascomment);
        if (comment) {
            EXPECT_EQ(std::string(comment), d.comment);
        }
    }
}

TEST_F(ShapeWriter, RoundTripInMemory)
{
    auto shapes = sampleshapes();
    std::vector<uint8_t> bytes = shapefile_build(shapes);
    // The readers work on the library's own memory, so the bytes are copied there first.
    auto* f = static_cast<SHAPEFILE*>(reservememadr("fsh", int32_t(bytes.size()), mb_default));
    std::memcpy(f, bytes.data(), bytes.size());
    checkfile(f, shapes, int32_t(bytes.size()));
    // The colour tables are the ones conversions use.
    uint32_t buffer[256];
    uint32_t* argb = getclutptr(locateshape(f, "spr0"), buffer);
    // The 6-bit parts are scaled to 8 bits with rounding: 3 gives 797 / 63 = 12, 4 gives 16 and 5
    // gives 20, so the entry is FF0C1014h.
    EXPECT_EQ(argb[1], 0xFF000000u | ((3 * 255 + 32) / 63) << 16 | ((4 * 255 + 32) / 63) << 8 | (5 * 255 + 32) / 63);
    argb = getclutptr(locateshape(f, "pal8"), buffer);
    // This table already holds 8-bit parts, so 255, 254, 253 come back unscaled with full alpha.
    EXPECT_EQ(argb[0], 0xFFFFFEFDu);
}

TEST_F(ShapeWriter, RoundTripThroughTheFileLayer)
{
    auto shapes = sampleshapes();
    // A name of its own per run: builds may run their tests side by side.
    std::string name = "s" + std::to_string(std::random_device{}() % 10000000) + ".fsh";
    ASSERT_EQ(shapefile_write(name.c_str(), shapes), 1);
    auto* f = static_cast<SHAPEFILE*>(loadfileadr(name.c_str(), mb_default));
    ASSERT_NE(f, nullptr);
    // The size comes from the loader's global, so it must be read before another file is loaded.
    checkfile(f, shapes, loadfilesize);
    std::remove(name.c_str());
}

TEST_F(ShapeWriter, RefusesInconsistentDescriptions)
{
    // Fifteen indices for a 4 x 4 shape, one short.
    SHAPEDESC bad = shape_indexed("bad0", 4, 4, std::vector<uint8_t>(15));
    EXPECT_THROW(shape_build(bad), std::invalid_argument);
    // The name's length matters only to the directory, so this one has to go through
    // shapefile_build.
    SHAPEDESC name = shape_indexed("toolong", 1, 1, {0});
    EXPECT_THROW(shapefile_build({name}), std::invalid_argument);
    SHAPEDESC clut = shape_indexed("clut", 1, 1, {0});
    // Type 29h takes 512 bytes, not the 768 given here.
    clut.cluttype = 0x29;
    clut.clut.assign(768, 0);
    EXPECT_THROW(shape_build(clut), std::invalid_argument);
    // The pixel count is right, so it is the depth of 8 that is refused.
    EXPECT_THROW(shape_truecolour("tc08", 8, 1, 1, {0}), std::invalid_argument);
}

} // namespace

} // namespace kova
