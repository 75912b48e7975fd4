/*
 * Checks the loaded art, its palette and colour tables, and the drawing helpers against real
 * pixels. The tests read the shared shape pointers without loading them, so they depend on the
 * fixture having run initinstallart. Drawing tests fill the hidden window with one known colour,
 * draw, then read back single pixels.
 */
#include "install/instart.h"

#include <gtest/gtest.h>

#include "install/insttext.h"
#include "install/instuitest.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "lib/gfx/colour.h"

namespace kova {
namespace {

using InstallArt = INSTUI;

TEST_F(InstallArt, LoadsEveryShapeThePaletteAndTheColourTables)
{
    ASSERT_NE(vyxgfx, nullptr);
    for (SHAPE* s : {bgshape, mouse, recup, recsdn, maxup, maxsdn, SpeechShp[3], SndEfxShp[0], dosup, dosdn, exitup,
                     exitdn, okayup, okaydn, togup, togsdn, canup, candn, testup, testdn, adup, addn, instup, instdn,
                     thumb, thumb2, upbut[1], downbut[1], ScrollBar})
        ASSERT_NE(s, nullptr);
    EXPECT_EQ(InterfaceShp[2], recsup);
    EXPECT_EQ(ArtShp[1], maxdn);
    // The palette comes from the block attached to "back".
    uint8_t dac[768];
    getvgapalette(0, 256, dac);
    // This repeats the address sum of the loader: attached block plus 16 bytes.
    const uint8_t* art = bgshape->raw + shapeattach(bgshape) + 16;
    EXPECT_EQ(std::memcmp(dac, art, 768), 0);
    EXPECT_EQ(std::memcmp(shadowx, shadowtable, 256), 0);
    EXPECT_NE(inversetbl, nullptr);
    for (uint8_t* t : c_tables)
        EXPECT_NE(t, nullptr);
    // Entry 3 of the value list in VyxInitCTable.
    EXPECT_EQ(c_values[3], 173u);
    // The cursor's window covers exactly the cursor, with its hot spot.
    ASSERT_NE(mousedel, nullptr);
    EXPECT_EQ(mousedel->wwidth, shapewidth(mouse));
    EXPECT_EQ(mousedel->wheight, shapeheight(mouse));
    EXPECT_EQ(shapecentrex(windowshape(mousedel)), shapecentrex(mouse));
    EXPECT_EQ(drawdamouse, 1);
}

// Every button's label fits its button in every language, with a margin
// on each side (a label wider than its button runs off the window it is
// drawn in).
TEST_F(InstallArt, EveryButtonHoldsItsLabelInEveryLanguage)
{
    void* font = loadfileadr("iart\\slick14.ffn", 0x20);
    ASSERT_NE(font, nullptr);
    setfont(font);
    const struct {
        SHAPE* shape;
        // The row of the label in each language's text table.
        int row;
    } buttons[] = {{exitup, 2}, {canup, 1}, {testup, 6}, {adup, 5}, {instup, 7}};
    for (int lang = 0; lang < INSTTEXT_LANGUAGES; lang++)
        for (const auto& b : buttons) {
            ASSERT_NE(b.shape, nullptr);
            const char* label = locb[size_t(lang)][size_t(b.row)];
            // drawbutton centres such a label, so 8 spare pixels leave 4 on each side: a 60 pixel
            // button takes at most 52 pixels of text.
            EXPECT_LE(textpixels(label) + 8, shapewidth(b.shape)) << label;
        }
    purgememadr(font);
}

TEST_F(InstallArt, AMissingArtFileEndsTheProgram)
{
    // A file with an unknown signature comes first, then no file at all; the two must end with
    // different messages.
    scratch->put("iart/dosinst.fsh", std::vector<uint8_t>{'B', 'A', 'D', '!', 0, 0, 0, 0});
    EXPECT_LIBABORT(initinstallart(), "UNRECOGNIZED SHAPEFILE");
    std::filesystem::remove(scratch->root / "iart/dosinst.fsh");
    EXPECT_LIBABORT(initinstallart(), "dosinst");
}

TEST_F(InstallArt, ShadeBoxDarkensItsCornersAndNothingElse)
{
    hiddenwindow();
    clearwindow(200);
    shadebox(10, 20, 30, 40, 99);
    EXPECT_EQ(readpixel(10, 20), shadowtable[200]);
    EXPECT_EQ(readpixel(30, 40), shadowtable[200]);
    // One pixel outside the left, right and bottom edges must keep the fill colour.
    EXPECT_EQ(readpixel(9, 20), 200u);
    EXPECT_EQ(readpixel(31, 40), 200u);
    EXPECT_EQ(readpixel(30, 41), 200u);
    // If the table mapped 200 to itself, the checks above could not tell shaded from untouched.
    EXPECT_NE(shadowtable[200], 200);
    shadebox(50, 50, 49, 60, 0); // an empty box draws nothing
    EXPECT_EQ(readpixel(50, 50), 200u);
}

TEST_F(InstallArt, TheTypeFlagMakesABlitTransparent)
{
    hiddenwindow();
    clearwindow(5);
    // One 0xFF pixel and one ordinary pixel are enough to tell the two blits apart.
    SHAPE* s = newshape(SHAPE_8, 2, 1);
    shapepixels(s)[0] = 0xFF;
    shapepixels(s)[1] = 9;
    movjovcfxya(s, 0, 0);
    EXPECT_EQ(readpixel(0, 0), 0xFFu);
    setshapetype(s, SHAPE_8 | 0x80);
    movjovcfxya(s, 10, 0);
    // The 0xFF pixel was left out, so the fill colour 5 shows through.
    EXPECT_EQ(readpixel(10, 0), 5u);
    EXPECT_EQ(readpixel(11, 0), 9u);
    EXPECT_EQ(shapetypebyte(s), SHAPE_8 | 0x80); // the art is left as it was
}

TEST_F(InstallArt, FindColourAsksForTheCentreOfEachStep)
{
    // 0x3F is 63, and 63 * 4 + 2 is 254, or 0xFE.
    EXPECT_EQ(findcolour(0x3F3F3F), getcolour(0xFEFEFE));
    EXPECT_EQ(findcolour(0x000000), getcolour(0x020202));
    EXPECT_EQ(findcolour(0x3F0000), getcolour(0xFE0202));
}

} // namespace
} // namespace kova
