#include "lib/gfx/colour.h"

#include <gtest/gtest.h>

#include <random>

#include "lib/gfx/blittest.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

class Colour : public ::testing::Test {
protected:
    uint8_t savedsource[256], saveddest[256];
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        std::memcpy(savedsource, sourcecolourmask, 256);
        std::memcpy(saveddest, destcolourmask, 256);
    }
    void TearDown() override
    {
        restoreinversetable();
        setshadowmasks(savedsource, saveddest);
    }
};

// The nearest allowed palette colour to a point, the lowest index on ties.
int brutenearest(const uint32_t* pal, int r, int g, int b)
{
    int best = 0;
    int64_t bestd = INT64_MAX;
    for (int i = 0; i < 256; i++) {
        if (!destcolourmask[i])
            continue;
        int dr = int((pal[i] >> 16) & 0xFF) - r, dg = int((pal[i] >> 8) & 0xFF) - g, db = int(pal[i] & 0xFF) - b;
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    return best;
}

std::vector<uint32_t> randompalette(std::mt19937& rng, int kind)
{
    std::vector<uint32_t> p(256);
    std::uniform_int_distribution<int> any(0, 255), few(0, 7), near(-6, 6);
    for (int i = 0; i < 256; i++) {
        uint32_t r, g, b;
        switch (kind) {
        case 0: // anywhere
            r = any(rng), g = any(rng), b = any(rng);
            break;
        case 1: // a few distinct colours, many duplicates
            r = few(rng) * 36, g = few(rng) * 36, b = few(rng) * 36;
            break;
        case 2: // a tight cluster (thin regions between colours)
            r = uint32_t(120 + near(rng)), g = uint32_t(60 + near(rng)), b = uint32_t(200 + near(rng));
            break;
        default: // ramps of a game palette: greys and shades
            r = g = b = uint32_t(i);
            if (i % 3 == 1)
                r = uint32_t(i / 2), b = 0;
            break;
        }
        p[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    return p;
}

TEST_F(Colour, InverseMapMatchesBruteForceAtEveryCell)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 16; trial++) {
        std::vector<uint32_t> pal = randompalette(rng, trial % 4);
        if (trial >= 8) // some colours not allowed
            for (int i = 0; i < 256; i++)
                destcolourmask[i] = (rng() % 5) != 0;
        uint8_t* map = tgainversetable(pal.data());
        ASSERT_NE(map, nullptr);
        int bad = 0;
        for (int r = 0; r < 32; r++)
            for (int g = 0; g < 32; g++)
                for (int b = 0; b < 32; b++) {
                    int want = brutenearest(pal.data(), r * 8 + 4, g * 8 + 4, b * 8 + 4);
                    if (map[r << 10 | g << 5 | b] != want && bad++ < 5)
                        ADD_FAILURE() << "trial " << trial << " cell " << r << "," << g << "," << b << ": map "
                                      << int(map[r << 10 | g << 5 | b]) << " want " << want;
                }
        EXPECT_EQ(bad, 0) << "trial " << trial;
        purgememadr(map);
        setshadowmasks(savedsource, saveddest);
    }
    EXPECT_EQ(findnamedmemblock("inversetmp"), nullptr);
}

TEST_F(Colour, NearestColourThroughTheMapAndWithout)
{
    std::mt19937 rng(99);
    std::vector<uint32_t> pal = randompalette(rng, 0);
    pal[254] = 0xFF102030; // the shadow and transparent colours are exact matches
    pal[255] = 0x00405060;
    std::memcpy(currentpalette, pal.data(), sizeof currentpalette);
    WINDOW* w = createwindowadr(8, 8, 8, mb_default);
    window(w);
    // Without a map: the full search, exact for any colour.
    for (int i = 0; i < 2000; i++) {
        uint32_t c = rng() | 0xFF000000u;
        ASSERT_EQ(getcolour(c), uint32_t(brutenearest(pal.data(), (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
    }
    EXPECT_NE(getcolour(0xFF102030), 254u);
    EXPECT_NE(getcolour(0x00405060), 255u);
    // With a map: the nearest colour of the colour's cell centre.
    inversetbl = tgainversetable(currentpalette);
    ASSERT_NE(inversetbl, nullptr);
    for (int i = 0; i < 2000; i++) {
        uint32_t c = rng();
        uint32_t r = (c >> 16) & 0xF8, g = (c >> 8) & 0xF8, b = c & 0xF8;
        ASSERT_EQ(getcolour(c), uint32_t(brutenearest(pal.data(), int(r + 4), int(g + 4), int(b + 4))));
    }
    for (int cellno = 0; cellno < 32768; cellno++)
        ASSERT_LT(inversetbl[cellno], 254);
    // Nothing allowed: index 0.
    restoreinversetable();
    std::memset(destcolourmask, 0, 256);
    EXPECT_EQ(getcolour(0xFFFFFFFF), 0u);
    removewindow(w);
}

TEST_F(Colour, InitInverseTableReadsThePaletteInForce)
{
    uint8_t rgb[768];
    for (int i = 0; i < 256; i++)
        rgb[3 * i] = uint8_t(i), rgb[3 * i + 1] = uint8_t(255 - i), rgb[3 * i + 2] = uint8_t(i * 7);
    setpalette(0, 256, rgb);
    ASSERT_EQ(initinversetable(), 1);
    ASSERT_NE(inversetbl, nullptr);
    EXPECT_EQ(memsizeadr(inversetbl), 32768);
    // The DAC holds 6 bits a channel: the map is built for those colours.
    uint32_t pal[256];
    gettgapalette(0, 256, pal);
    EXPECT_EQ(pal[100] >> 24, 0xFCu);
    EXPECT_EQ((pal[100] >> 16) & 0xFF, uint32_t(100 & 0xFC));
    for (int cellno = 0; cellno < 32768; cellno += 97)
        EXPECT_EQ(inversetbl[cellno],
                  brutenearest(pal, (cellno >> 10) * 8 + 4, ((cellno >> 5) & 31) * 8 + 4, (cellno & 31) * 8 + 4));
    // A rebuild replaces the old map.
    ASSERT_EQ(initinversetable(), 1);
    int maps = 0;
    for (MEMBLOCK* b = memclass[0].first; b; b = b->next)
        if (b->address && std::string(getblockname(b)) == "inversetbl")
            maps++;
    EXPECT_EQ(maps, 1);
}

TEST_F(Colour, ShortMemoryLeavesNoMapAndTheFullSearch)
{
    memtestinit(96u << 10, 16u << 10); // room for the map but not for its distance buffer
    initrow();
    for (int i = 0; i < 256; i++)
        currentpalette[i] = 0xFF000000u | uint32_t(i) << 16;
    EXPECT_EQ(initinversetable(), 0);
    EXPECT_EQ(inversetbl, nullptr);
    EXPECT_EQ(findnamedmemblock("inversetbl"), nullptr);
    EXPECT_EQ(getcurrentpalcolour(0xFF7F0000), 127u);
}

TEST_F(Colour, ColourValuesAtEveryDepth)
{
    for (int i = 0; i < 256; i++)
        currentpalette[i] = 0xFF000000u | uint32_t(i) << 8;
    struct {
        int bpp;
        uint32_t argb, value, back;
    } cases[] = {
        {16, 0xFFFFFFFF, 0xFFFF, 0x00F8FCF8},
        {15, 0xFFFFFFFF, 0x7FFF, 0x00F8F8F8},
        {16, 0xFF123456, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3, 0x00103450},
        {15, 0xFF123456, (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | 0x56 >> 3, 0x00103050},
        {32, 0x80123456, 0x80123456, 0x80123456},
        {24, 0x00ABCDEF, 0x00ABCDEF, 0x00ABCDEF},
        {8, 0xFF002A00, 0x2A, 0xFF002A00},
        {4, 0xFF000300, 3, 0xFF000300},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        WINDOW* w = createwindowadr(4, 4, c.bpp, mb_default);
        window(w);
        EXPECT_EQ(getcolour(c.argb), c.value);
        EXPECT_EQ(getargb(c.value), c.back);
        removewindow(w);
    }
    // Values that do not fit the window abort (the abort path resets the
    // row tables, so each case starts afresh).
    struct {
        int bpp;
        uint32_t value;
        const char* text;
        int line;
    } bad[] = {{16, 0x10000, "getargb - INVALID 16 BIT COLOUR", 164},
               {15, 0x12345, "getargb - INVALID 15 BIT COLOUR", 146},
               {8, 256, "getargb - INVALID COLOUR INDEX", 183}};
    for (auto& c : bad) {
        gfxtestinit();
        initrow();
        WINDOW* w = createwindowadr(4, 4, c.bpp, mb_default);
        window(w);
        try {
            getargb(c.value);
            ADD_FAILURE() << "no abort at " << c.bpp;
        } catch (const LIBABORT& a) {
            EXPECT_NE(a.text.find(c.text), std::string::npos) << a.text;
            EXPECT_EQ(a.file, "cmn\\getargb");
            EXPECT_EQ(a.line, c.line);
        }
    }
    currentwindow.wbpp = 7;
    EXPECT_EQ(getcolour(0xFFFFFFFF), 0u);
}

TEST_F(Colour, PaletteConversions)
{
    uint8_t vga[768], pal[768], back[768];
    for (int i = 0; i < 768; i++)
        vga[i] = uint8_t(i % 64);
    vgatopal(256, vga, pal);
    paltovga(256, pal, back);
    EXPECT_EQ(std::memcmp(vga, back, 768), 0); // 6 -> 8 -> 6 bits is exact
    EXPECT_EQ(pal[63], 255);
    EXPECT_EQ(pal[1], 4); // (255 + 32) / 63
    uint32_t tga[256];
    uint8_t white[768];
    std::memset(white, 63, sizeof white);
    vgatotga(256, white, tga);
    EXPECT_EQ(tga[0], 0xFFFFFFFFu);
    EXPECT_EQ(tga[255], 0x00FFFFFFu);
    paltotga(256, pal, tga);
    EXPECT_EQ(tga[21], 0xFF000000u | uint32_t(pal[63]) << 16 | uint32_t(pal[64]) << 8 | pal[65]);
    EXPECT_EQ(tga[255] >> 24, 0u);
    tgatopal(256, tga, back);
    EXPECT_EQ(std::memcmp(pal, back, 768), 0);
    tgatovga(256, tga, back);
    EXPECT_EQ(std::memcmp(vga, back, 768), 0);
}

TEST_F(Colour, ShadowTables)
{
    // A palette of distinct greys (6-bit) 0..63, repeated; 254 and 255 masked.
    uint8_t vga[768];
    for (int i = 0; i < 256; i++)
        vga[3 * i] = vga[3 * i + 1] = vga[3 * i + 2] = uint8_t(i < 64 ? i : 63 - (i % 64));
    uint8_t table[256];
    std::memset(table, 0xEE, sizeof table);
    calcshadow(0x10000, vga, table);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(table[i], i); // itself: the first of equal colours
    for (int i = 64; i < 254; i++)
        EXPECT_EQ(table[i], 63 - (i % 64)) << i; // the first grey of the same level
    // Half: the nearest grey to half the level (rounded at the half).
    calcshadow(0x8000, vga, table);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(table[i], (i + 1) / 2);
    // Masks: only allowed sources change, only allowed destinations chosen.
    uint8_t src[256] = {}, dst[256];
    std::memset(dst, 1, sizeof dst);
    src[40] = 1;
    dst[20] = 0;
    setshadowmasks(src, dst);
    std::memset(table, 0xEE, sizeof table);
    calcshadow(0x8000, vga, table);
    EXPECT_EQ(table[40], 107); // 20 is masked; 107 holds the same grey
    EXPECT_EQ(table[41], 0xEE);
    // Per channel: red kept, others removed.
    uint8_t rgbpal[768] = {};
    rgbpal[3] = 40, rgbpal[4] = 40, rgbpal[5] = 40; // 1: grey 40
    rgbpal[6] = 40; // 2: red 40
    std::memset(dst, 1, sizeof dst);
    std::memset(src, 1, sizeof src);
    setshadowmasks(src, dst);
    calccolourshadow(0x10000, 0, 0, rgbpal, table);
    EXPECT_EQ(table[1], 2);
    // Nothing within reach: 0.
    uint8_t far[768];
    std::memset(far, 63, sizeof far);
    std::memset(dst, 0, sizeof dst);
    dst[5] = 1;
    setshadowmasks(nullptr, dst);
    EXPECT_EQ(findshadowcolour(0, 0, 0, 0, far), 0u); // black against white: 6 x 63^2 > 9999
    // The blitters' table in and out.
    uint8_t t[256], u[256];
    for (int i = 0; i < 256; i++)
        t[i] = uint8_t(255 - i);
    setshadowtable(t);
    getshadowtable(u);
    EXPECT_EQ(std::memcmp(t, u, 256), 0);
    EXPECT_EQ(shadowx[3], 252);
    uint8_t r3[3] = {7, 8, 9};
    setshadowrange(254, 3, r3); // cut at the table's end
    EXPECT_EQ(shadowx[254], 7);
    EXPECT_EQ(shadowx[255], 8);
    setshadowrange(-1, 3, r3);
    EXPECT_EQ(shadowx[0], 255);
}

TEST_F(Colour, BlendedPixels)
{
    // 16 bits: below 10h nothing, from F0h the colour, between a blend.
    WINDOW* w = createwindowadr(4, 4, 16, mb_default);
    window(w);
    writepixel(1, 1, 0xFFFF);
    writeargbpixel(1, 1, 0x08000000);
    EXPECT_EQ(readpixel(1, 1), 0xFFFFu);
    writeargbpixel(1, 1, 0xF0000000);
    EXPECT_EQ(readpixel(1, 1), 0u);
    // A colour that is not premultiplied saturates each field instead of
    // carrying into the next one.
    writepixel(1, 1, 0x001F);
    writeargbpixel(1, 1, 0x800000FF);
    EXPECT_EQ(readpixel(1, 1), 0x001Fu);
    writepixel(1, 1, 0xFFFF);
    writeargbpixel(1, 1, 0x80FFFFFF);
    EXPECT_EQ(readpixel(1, 1), 0xFFFFu);
    // Premultiplied half white over black and over white.
    writepixel(2, 2, 0);
    writeargbpixel(2, 2, 0x80808080);
    EXPECT_EQ(readpixel(2, 2), uint32_t(16 << 11 | 32 << 5 | 16));
    writepixel(2, 2, 0xFFFF);
    writeargbpixel(2, 2, 0x80808080);
    EXPECT_EQ(readpixel(2, 2), uint32_t((16 + 31 * 127 / 256) << 11 | (32 + 63 * 127 / 256) << 5 | (16 + 15)));
    // Outside the clip: nothing.
    writepixel(3, 3, 0x1234);
    setclip(0, 0, 2, 2);
    writeargbpixel(3, 3, 0xFFFFFFFF);
    EXPECT_EQ(readpixel(3, 3), 0u); // readpixel is clipped too
    resetclip();
    EXPECT_EQ(readpixel(3, 3), 0x1234u);
    removewindow(w);
    // 15 bits take the general path, fields saturate too.
    w = createwindowadr(4, 4, 15, mb_default);
    window(w);
    writepixel(0, 0, 0x7FFF);
    writeargbpixel(0, 0, 0x80FFFFFF);
    EXPECT_EQ(readpixel(0, 0), 0x7FFFu);
    removewindow(w);
    // 8 bits: through the palette.
    for (int i = 0; i < 256; i++)
        currentpalette[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(i) << 8 | uint32_t(i);
    w = createwindowadr(4, 4, 8, mb_default);
    window(w);
    writepixel(0, 0, 200);
    writeargbpixel(0, 0, 0x00FFFFFF);
    EXPECT_EQ(readpixel(0, 0), 200u);
    writeargbpixel(0, 0, 0xFF101010);
    EXPECT_EQ(readpixel(0, 0), 0x10u);
    writepixel(0, 0, 200);
    writeargbpixel(0, 0, 0x40101010); // 16 + 200 x 192 / 256 = 166
    EXPECT_EQ(readpixel(0, 0), 166u);
    removewindow(w);
    // 32 bits: the result is opaque.
    w = createwindowadr(4, 4, 32, mb_default);
    window(w);
    writepixel(0, 0, 0xFF000000);
    writeargbpixel(0, 0, 0x80404040);
    EXPECT_EQ(readpixel(0, 0), 0xFF404040u);
    removewindow(w);
}

TEST_F(Colour, RemapBuffer)
{
    uint8_t table[256], buf[300];
    for (int i = 0; i < 256; i++)
        table[i] = uint8_t(i ^ 0x5A);
    for (int i = 0; i < 300; i++)
        buf[i] = uint8_t(i);
    remapbuffer(buf, table, 299);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(buf[298], uint8_t(298 & 0xFF) ^ 0x5A);
    EXPECT_EQ(buf[299], uint8_t(299 & 0xFF));
}

} // namespace

} // namespace kova
