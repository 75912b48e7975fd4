#include "services/fefont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"
#include "services/fepal.h"
#include "services/svctest.h"

namespace kova {
namespace {

class FeFont : public ::testing::Test {
protected:
    std::vector<uint8_t> small, tall;
    uint8_t* fontsmall = nullptr;
    uint8_t* fonttall = nullptr;
    void SetUp() override
    {
        svctestinit();
        // A grey palette: entry i is grey i / 4 (6-bit).
        uint8_t grey[768];
        for (int i = 0; i < 768; i++)
            grey[i] = uint8_t(i / 3 / 4);
        vgapalette(0, 256, grey);
        initinversetable();
        inittextman();
        small = buildtestfont(4, {{'A', {"5af", "f.f"}, 4}, {'B', {"ff", "1f"}, 3}}, 6, 2);
        tall = buildtestfont(4, {{'A', {"ff", "ff", "ff"}, 3}}, 10, 3);
        fontsmall = toblock(small, "small");
        fonttall = toblock(tall, "tall");
        FEFONT_init_font_tables();
        FEFONT_setup_ctables();
    }
    void TearDown() override
    {
        FEFONT_purge_ctables();
        FEFONT_purge_font_tables();
    }
};

TEST_F(FeFont, PreparedFontsMatchTheLibrarysOwnState)
{
    FONT saved;
    savefont(&saved);
    setfont(fontsmall);
    FONT library = currentfont;
    restorefont(&saved);
    FEFONT_set_font(fontsmall);
    EXPECT_EQ(currentfont.maxheight, library.maxheight);
    EXPECT_EQ(currentfont.yinc, library.yinc);
    EXPECT_EQ(currentfont.num, library.num);
    EXPECT_EQ(currentfont.chartbl, library.chartbl);
    EXPECT_EQ(currentfont.shape, library.shape);
    EXPECT_EQ(currentfont.bpp, library.bpp);
    EXPECT_EQ(currentfont.rowbytes, library.rowbytes);
    EXPECT_EQ(currentfont.decoder, library.decoder);
    EXPECT_EQ(currentfont.blitter, library.blitter);
    EXPECT_EQ(currentfont.drawtblsize, DRAWTBLSIZE);
    EXPECT_EQ(pfnt_cnt, 1);

    // The same font again leaves the state alone, whatever changed it.
    currentfont.centerx = 99;
    FEFONT_set_font(fontsmall);
    EXPECT_EQ(currentfont.centerx, 99);
    FEFONT_set_font(fonttall);
    EXPECT_EQ(currentfont.maxheight, 13);
    FEFONT_set_font(fontsmall);
    EXPECT_EQ(currentfont.maxheight, 8);
    EXPECT_EQ(pfnt_cnt, 2); // both prepared once

    // More fonts than the cache holds: it starts again and keeps working.
    std::vector<uint8_t*> many;
    for (int i = 0; i < FEFONT_MAXFONTS + 3; i++)
        many.push_back(toblock(buildtestfont(4, {{'A', {"f"}, 2}}, 2 + i % 7, 1), "many"));
    for (uint8_t* f : many) {
        FEFONT_set_font(f);
        EXPECT_EQ(currentfont.fontfile, f);
    }
    EXPECT_LE(pfnt_cnt, FEFONT_MAXFONTS);
    std::vector<uint8_t> broken = small;
    putle32(&broken[28], 9000); // glyph shape outside the file
    EXPECT_LIBABORT(FEFONT_set_font(toblock(broken, "broken")), "CORRUPT FONT");
}

TEST_F(FeFont, AFontSetByTheLibraryMeanwhileIsReplaced)
{
    // A screen draws its list in one font, a button's label in another
    // through the library, then the list again: the list's font comes back.
    FEFONT_set_font(fonttall);
    setfont(fontsmall);
    FEFONT_set_font(fonttall);
    EXPECT_EQ(currentfont.fontfile, fonttall);
    EXPECT_EQ(currentfont.maxheight, 10 + 3);
}

TEST_F(FeFont, RampsAreSelectedByCopying)
{
    uint8_t* own = currentfont.drawtbl;
    FEFONT_init_ctables();
    EXPECT_EQ(FEFONT_get_colour(), -1);
    EXPECT_EQ(ctable_rgbval[2], 0x003919u);
    FEFONT_set_colour(3);
    EXPECT_EQ(FEFONT_get_colour(), 3);
    EXPECT_EQ(currentfont.forecolour, coltbl[3].fcolour);
    EXPECT_EQ(currentfont.drawtbl, coltbl[3].drawtbl);
    EXPECT_EQ(std::memcmp(currentfont.colourtbl, coltbl[3].colourtbl, sizeof currentfont.colourtbl), 0);
    currentfont.forecolour = 7;
    FEFONT_set_colour(3); // already selected: nothing is copied
    EXPECT_EQ(currentfont.forecolour, 7u);
    FEFONT_init_ctables();
    FEFONT_set_colour(3); // after a rebuild it always copies
    EXPECT_EQ(currentfont.forecolour, coltbl[3].fcolour);
    FEFONT_purge_ctables();
    EXPECT_EQ(currentfont.drawtbl, own); // the text state's own table is back
}

// The ramps rebuilt for a new palette while the font draws through one of
// them: text the library draws with a saved and restored font (the shirt
// numbers) leaves that ramp as it was built.
TEST_F(FeFont, ARebuildKeepsTheCurrentFontTrueToItsRamp)
{
    FEFONT_init_ctables();
    FEFONT_set_font(fontsmall);
    FEFONT_set_colour(0);
    uint8_t reversed[768];
    for (int i = 0; i < 768; i++)
        reversed[i] = uint8_t((767 - i) / 3 / 4);
    vgapalette(0, 256, reversed);
    initinversetable();
    FEFONT_init_ctables();
    ASSERT_NE(coltbl[0].drawtbl, nullptr);
    EXPECT_EQ(currentfont.forecolour, coltbl[0].fcolour);
    FONT saved;
    savefont(&saved);
    setfont(fonttall);
    textcolour(getcolour(0x808080), 0);
    fortextxy("A", 2, 2);
    restorefont(&saved);
    // A glyph's solid pixels still come out in the ramp's colour.
    const uint8_t* solid = coltbl[0].drawtbl + 64 + 15 * 256;
    for (int p = 0; p < 256; p++)
        ASSERT_EQ(solid[p], coltbl[0].fcolour) << p;
}

TEST_F(FeFont, RampColoursAndBlendTables)
{
    uint32_t white = getcolour(0xFCFCFC), black = getcolour(0);
    FCOLTBL_t& ramp = coltbl[9];
    FEFONT_set_text_colour(&ramp, white, black);
    EXPECT_EQ(ramp.colourtbl[0], black);
    EXPECT_EQ(getargb(ramp.colourtbl[8]) & 0xFFFFFF, getargb(getcolour(0x7E7E7E)) & 0xFFFFFF);
    // Level 0 of the blend table is looked up too: the two reserved
    // indexes map to a drawable colour.
    EXPECT_NE(ramp.drawtbl[64 + 255], 255);
    EXPECT_EQ(ramp.drawtbl[64 + 40], getcolour(getargb(40)));

    // Text drawn through a ramp looks as the library draws it.
    auto draw = [&](bool ramps) {
        hiddenwindow();
        clearwindow(black);
        if (ramps) {
            FEFONT_text_colour(white, black);
            FEFONT_set_font(fontsmall);
        } else {
            setfont(fontsmall);
            textcolour(white, black);
        }
        fortextxy("AB", 10, 10);
        std::vector<uint8_t> px;
        for (int y = 10; y < 14; y++)
            for (int x = 10; x < 18; x++)
                px.push_back(uint8_t(readpixel(x, y)));
        return px;
    };
    std::vector<uint8_t> library = draw(false);
    std::vector<uint8_t> styled = draw(true);
    EXPECT_EQ(styled, library);
    EXPECT_EQ(FEFONT_get_colour(), 9);
}

} // namespace
} // namespace kova
