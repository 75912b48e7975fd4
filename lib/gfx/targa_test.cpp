/*
 * Checks the Targa writer's file sizes, header and pixel bytes, decoded picture and refusal when
 * memory is short. The two snapshot tests draw a known pattern, save it to a scratch drive, check
 * the raw bytes and then compare the picture as text decoded by Python's imaging library. Where
 * that library is missing they skip, but only after the byte checks have run.
 */
#include "lib/gfx/targa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace {

class TargaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
    }

    // Read a Targa back with a stock reader: "W H MODE" then one 0xRRGGBB a
    // pixel, top row first. Empty when the reader is missing.
    static std::string readback(const std::string& path)
    {
        const char* py = "/usr/bin/python3";
        if (std::system((std::string(py) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
            return "";
        std::string out = path + ".txt";
        std::string cmd = std::string(py) +
            " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
            "print(im.size[0], im.size[1], im.mode); "
            "print(' '.join('%06x' % (r << 16 | g << 8 | b) for (r, g, b) in im.convert('RGB').getdata()))\" " +
            path + " > " + out;
        // A failed decode returns text that is not empty, so the caller's comparison fails instead
        // of the test being skipped.
        if (std::system(cmd.c_str()) != 0)
            return "reader failed";
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::remove(out.c_str());
        return text;
    }
};

TEST_F(TargaTest, SizeFollowsTheClipAndDepth)
{
    struct CASE {
        int bpp;
        // 320 x 200 is 64,000 pixels: 64,000 + 18 + 768 at 8 bits, and 192,000 + 18 at the other
        // depths, 16 bits included, since those store three bytes a pixel.
        int32_t size;
    } cases[] = {{8, 64786}, {24, 192018}, {16, 192018}, {32, 192018}};
    for (auto& c : cases) {
        WINDOW* w = createwindowadr(320, 200, c.bpp, mb_default);
        window(w);
        EXPECT_EQ(sizeoftarga(), c.size) << c.bpp;
        // The right and bottom edges are exclusive, so 20 x 5 pixels remain: 886 bytes at 8 bits,
        // 318 at the others.
        setclip(10, 20, 30, 25);
        EXPECT_EQ(sizeoftarga(), 20 * 5 * (c.bpp == 8 ? 1 : 3) + 18 + (c.bpp == 8 ? 768 : 0)) << c.bpp;
        removewindow(w);
    }
}

TEST_F(TargaTest, ColourMappedSnapshotReadsBackInAStockReader)
{
    SCRATCHDRIVE drive;
    WINDOW* w = createwindowadr(7, 5, 8, mb_default);
    window(w);
    uint8_t rgb[768];
    for (int i = 0; i < 256; i++) {
        rgb[3 * i] = uint8_t(i * 4);
        rgb[3 * i + 1] = uint8_t(255 - i);
        rgb[3 * i + 2] = uint8_t(i * 7);
    }
    setpalette(0, 256, rgb);
    getpalette(0, 256, rgb); // as the DAC holds it
    // Values step by 1 along a row and by 10 down a column, so a flipped or shifted picture shows
    // up as different numbers.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 7; x++)
            writepixel(x, y, uint32_t(y * 10 + x));
    setclip(1, 1, 6, 4);
    ASSERT_EQ(savetarga("snap.tga"), 1);
    std::vector<uint8_t> f = drive.get("snap.tga");
    ASSERT_EQ(f.size(), size_t(5 * 3 + 18 + 768));
    // Both origins are 1: the clip's left edge, and window height 5 less bottom edge 4. The size
    // is 5 x 3.
    const uint8_t header[18] = {0, 1, 1, 0, 0, 0, 1, 24, 1, 0, 1, 0, 5, 0, 3, 0, 8, 0};
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 18), std::vector<uint8_t>(header, header + 18));
    // Palette entries blue, green, red; pixels from the bottom row up.
    EXPECT_EQ(f[18 + 3 * 13], rgb[3 * 13 + 2]);
    EXPECT_EQ(f[18 + 3 * 13 + 2], rgb[3 * 13]);
    // The first pixel stored is the clip's bottom left, x = 1, y = 3, hence 3 * 10 + 1.
    EXPECT_EQ(f[18 + 768], 31);
    std::string got = readback((drive.root / "snap.tga").string());
    if (got.empty())
        GTEST_SKIP() << "no Python imaging library";
    std::string want = "5 3 P\n";
    for (int y = 1; y < 4; y++)
        for (int x = 1; x < 6; x++) {
            int i = y * 10 + x;
            char px[16];
            std::snprintf(px, sizeof px, "%06x", rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
            want += px;
            want += (y == 3 && x == 5) ? "\n" : " ";
        }
    EXPECT_EQ(got, want);
}

TEST_F(TargaTest, TrueColourSnapshotReadsBackInAStockReader)
{
    SCRATCHDRIVE drive;
    WINDOW* w = createwindowadr(4, 3, 16, mb_default);
    window(w);
    // The set bits fit 5-bit red and blue and 6-bit green. Laid out diagonally, the three colours
    // expose swapped channels or reversed rows.
    const uint32_t colours[3] = {0xFFF80000, 0xFF00FC00, 0xFF0000F8};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            writepixel(x, y, getcolour(colours[(x + y) % 3]));
    ASSERT_EQ(savetarga("snap.tga"), 1);
    std::vector<uint8_t> f = drive.get("snap.tga");
    ASSERT_EQ(f.size(), size_t(4 * 3 * 3 + 18));
    EXPECT_EQ(f[1], 0);
    EXPECT_EQ(f[2], 2);
    EXPECT_EQ(f[16], 24);
    std::string got = readback((drive.root / "snap.tga").string());
    if (got.empty())
        GTEST_SKIP() << "no Python imaging library";
    std::string want = "4 3 RGB\n";
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            char px[16];
            // The expected colour makes the same trip through a 16-bit pixel as the writer's, so
            // any bits lost are lost on both sides.
            std::snprintf(px, sizeof px, "%06x", getargb(getcolour(colours[(x + y) % 3])) & 0xFFFFFF);
            want += px;
            want += (y == 2 && x == 3) ? "\n" : " ";
        }
    EXPECT_EQ(got, want);
}

TEST_F(TargaTest, NoMemoryMeansNoFileAndNoAbort)
{
    SCRATCHDRIVE drive;
    WINDOW* w = createwindowadr(320, 200, 16, mb_default);
    window(w);
    // Reserves blocks until the largest one left is at most 150,000 bytes. The snapshot needs
    // 192,018 plus the margin of 64, so savetarga returns before it allocates. The window has to
    // be created before this loop, while there is still room for it.
    for (int32_t n; (n = largestreserveableinclass(mb_default)) > 150000;)
        reservememadr("eat", n - 1000, mb_default);
    EXPECT_EQ(savetarga("snap.tga"), 0);
    EXPECT_FALSE(drive.exists("snap.tga"));
}

} // namespace

} // namespace kova
