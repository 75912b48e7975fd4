/*
 * Checks the converters at three levels: single pixels pushed through row movers, the type matrix
 * walked as a graph, and whole shapes converted with their memory blocks watched. A last test
 * reads a colour table of each stored format through both look-up functions. The fixture installs
 * a known palette before each test, and expected values assume the default keys, 0 for transparent
 * and 1 for black.
 */
#include "lib/gfx/convert.h"

#include <gtest/gtest.h>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

class Convert : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        // Red rises, green falls and blue rises at half speed, so no two entries are equal. Entry
        // 255 then loses its alpha and ends as 0x00FF007F, transparent yet not zero.
        for (int i = 0; i < 256; i++)
            currentpalette[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2);
        currentpalette[255] &= 0x00FFFFFF;
    }
};

// Also serves the 15-bit movers, whose result is read back as a plain 16-bit word.
uint32_t one32to16(ROWMOVER m, uint32_t v)
{
    uint8_t s[4], d[2];
    refset(s, 32, 0, v);
    m(s, d, 1);
    return refget(d, 16, 0);
}

uint32_t one16to32(ROWMOVER m, uint32_t v)
{
    uint8_t s[2], d[4];
    refset(s, 16, 0, v);
    m(s, d, 1);
    return refget(d, 32, 0);
}

TEST_F(Convert, PixelRules)
{
    EXPECT_EQ(one32to16(bpp32to16, 0xFF000000u), 1u);
    // Alpha 0x3F is the highest value that still counts as transparent.
    EXPECT_EQ(one32to16(bpp32to16, 0x3FFFFFFFu), 0u);
    EXPECT_EQ(one32to16(bpp32to16, 0xFFFF0000u), 0xF800u);
    EXPECT_EQ(one32to16(opaq32to16, 0x00000000u), 0u);
    EXPECT_EQ(one32to16(opaq32to16, 0x3FFFFFFFu), 0xFFFFu);
    // Green 0x04 is lost in five bits, while red and blue 0x08 each leave 1: 0x0400 | 0x0001.
    EXPECT_EQ(one32to16(bpp32to15, 0xFF080408u), 0x0401u);
    EXPECT_EQ(one32to16(bpp32to15, 0xFF000000u), 1u);
    EXPECT_EQ(one32to16(opaq32to15, 0x20FFFFFFu), 0x7FFFu);
    EXPECT_EQ(one16to32(bpp16to32, 0), 0u);
    EXPECT_EQ(one16to32(bpp16to32, 0xF800), 0xFFF80000u);
    EXPECT_EQ(one16to32(bpp15to32, 0x7C00), 0xFFF80000u);
    EXPECT_EQ(one16to32(bpp15to32, 0x03E0), 0xFF00F800u);
    uint8_t a[2], b[2];
    // The remainder binds first and is 3, so the word is 0xFC03; swapped, it becomes 0x8C1F with
    // bit 15 kept.
    refset(a, 16, 0, 0x7C00 | 0x8000 | 0x0123 % 0x20);
    swap555(a, b, 1);
    EXPECT_EQ(refget(b, 16, 0), 0x8000u | 0x001Fu | (0x0003u << 10));
    refset(a, 16, 0, 0x7FFF);
    bpp15to16(a, b, 1);
    EXPECT_EQ(refget(b, 16, 0), 0xFFDFu);
    refset(a, 16, 0, 0xFFFF);
    bpp16to15(a, b, 1);
    EXPECT_EQ(refget(b, 16, 0), 0x7FFFu);
    uint8_t rgb[3];
    refset(a, 16, 0, 0xF81F);
    bpp16to24(a, rgb, 1);
    EXPECT_EQ(refget(rgb, 24, 0), 0xF800F8u);
    uint8_t four[1] = {0}, eight[2] = {0x12, 0x34};
    bpp8to4(eight, four, 2);
    // The first pixel lies in the low nibble, and each index keeps just its low four bits.
    EXPECT_EQ(four[0], 0x42);
    uint8_t back[2];
    bpp4to8(four, back, 2);
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[1], 4);
}

TEST_F(Convert, TypeIndexAndMatrix)
{
    EXPECT_EQ(typetoindex(0x6B), 1);
    EXPECT_EQ(typetoindex(0x40), 0);
    EXPECT_EQ(typetoindex(0x42), 6);
    EXPECT_EQ(typetoindex(0x79), -1);
    EXPECT_EQ(typetoindex(0x44), -1);
    EXPECT_EQ(bpptoindex(24), 4);
    EXPECT_EQ(bpptoindex(4), 0);
    // Every step produces a type with an index, and each chain reaches its
    // target well within the ten steps allowed (24-bit to 4-bit takes four).
    for (int s = 0; s < 7; s++)
        for (int t = 0; t < 7; t++) {
            int at = s, steps = 0;
            int target = typetbl[t][t];
            // Counts the steps before the final one, so 24-bit to 4-bit ends with 3 for its four
            // conversions. The limit of 4 also ends the walk if the matrix had a cycle.
            while (typetbl[at][t] != target && steps < 4) {
                at = typetoindex(typetbl[at][t]);
                ASSERT_GE(at, 0);
                steps++;
            }
            EXPECT_LE(steps, 3) << s << "->" << t;
        }
}

TEST_F(Convert, WholeShapeConversionBuildsAndFreesItsSteps)
{
    SHAPE* s8 = newshape(0x7B, 3, 2, 1, 1);
    shapepixels(s8)[0] = 255;
    shapepixels(s8)[1] = 7;
    SHAPE* c = convertshapedepth(s8, 32);
    EXPECT_EQ(shapetypebyte(c), 0x7D);
    EXPECT_EQ(shapecentrex(c), 1);
    EXPECT_EQ(refget(shapepixels(c), 32, 0), currentpalette[255]); // alpha 0: transparent
    EXPECT_EQ(refget(shapepixels(c), 32, 0) >> 24, 0u);
    EXPECT_EQ(refget(shapepixels(c), 32, 1), currentpalette[7]);
    EXPECT_EQ(findnamedmemblock("8to32"), findmemblock(c));
    purgememadr(c);
    c = convertshapedepth(s8, 24);
    EXPECT_STREQ(getblockname(findmemblock(c)), "8to24");
    purgememadr(c);

    // 24-bit to 8-bit runs through 32-bit and 16-bit. The surviving block bears the last step's
    // name, and the two intermediates must be gone.
    SHAPE* s24 = newshape(0x7F, 2, 1);
    refset(shapepixels(s24), 24, 0, currentpalette[9] & 0xFFFFFF);
    int32_t before = largestunused();
    c = convertshapedepth(s24, 8);
    EXPECT_STREQ(getblockname(findmemblock(c)), "16to8");
    EXPECT_EQ(findnamedmemblock("24to32"), nullptr);
    EXPECT_EQ(findnamedmemblock("32to16"), nullptr);
    EXPECT_EQ(shapetypebyte(c), 0x7B);
    purgememadr(c);
    EXPECT_EQ(largestunused(), before);

    // A bare header is enough, because the type is rejected before any pixel is read.
    SHAPE bad;
    setshapeheader(&bad, 0x79, 1, 1);
    EXPECT_LIBABORT(convertshapetype(&bad, 0x7B), "convertshapedepth - SOURCE SHAPE TYPE UNRECOGNIZED ($79)");
    EXPECT_LIBABORT(convertshapetype(s8, 0x44), "REQUESTED DESTINATION SHAPE TYPE UNRECOGNIZED ($44)");
}

TEST_F(Convert, ColourTablesOfEveryFormat)
{
    // One attachment of each kind, entry 5 set to a known colour.
    struct {
        int type;
        int size;
        void (*put)(uint8_t*);
        uint32_t argb5;
    } tables[] = {
        {0x22, 768, [](uint8_t* e) { e[15] = 63, e[16] = 0, e[17] = 32; }, 0xFFFF0082u},
        {0x24, 768, [](uint8_t* e) { e[15] = 200, e[16] = 100, e[17] = 50; }, 0xFFC86432u},
        {0x29, 512, [](uint8_t* e) { putle16(e + 10, 0xF81F); }, 0xFFF800F8u},
        {0x23, 512, [](uint8_t* e) { putle16(e + 10, 0x001F); }, 0xFFF80000u},
        {0x2A, 1024, [](uint8_t* e) { putle32(e + 20, 0x80102030u); }, 0x80102030u},
    };
    for (auto& t : tables) {
        // Shape header, colour table header, then the entries. The shape has height 0 and so no
        // pixels, which puts its attachment at offset 16 and the entries at 32.
        std::vector<uint8_t> b(16 + 16 + size_t(t.size), 0);
        b[0] = 0x7B;
        putle16(b.data() + 4, 1);
        putle16(b.data() + 6, 0);
        putle24(b.data() + 1, 16);
        b[16] = uint8_t(t.type);
        t.put(b.data() + 32);
        auto* s = reinterpret_cast<SHAPE*>(toblock(b));
        uint32_t buffer[256];
        uint32_t* argb = getclutptr(s, buffer);
        EXPECT_EQ(argb[5], t.argb5) << std::hex << t.type;
        uint16_t b16[256];
        uint16_t* c16 = getclut16ptr(s, b16);
        // 5-6-5 entries come back unchanged and 0x23 entries with red and blue exchanged; the
        // others are packed from their ARGB value.
        uint32_t want16 = t.type == 0x29 ? 0xF81Fu
            : t.type == 0x23             ? 0x7C00u
                             : (((t.argb5 >> 19) & 31) << 11 | ((t.argb5 >> 10) & 63) << 5 | ((t.argb5 >> 3) & 31));
        EXPECT_EQ(c16[5], want16) << std::hex << t.type;
        purgememadr(s);
    }
    // No table: the palette in force.
    SHAPE* plain = newshape(0x7B, 1, 1);
    uint32_t buffer[256];
    // Compares pointers: the palette itself is returned, not a copy in buffer.
    EXPECT_EQ(getclutptr(plain, buffer), currentpalette);
}

} // namespace

} // namespace kova
