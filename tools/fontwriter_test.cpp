/*
 * Checks the font writer by handing its bytes to the library's own font check, text and drawing
 * code, so writer and reader have to agree on the format. Fonts with random glyphs are packed,
 * drawn and compared pixel by pixel; rendered DejaVu fonts, the game's named fonts and the
 * built-in font get broader checks. The drawing tests open a test window and then call setfont,
 * which fills the shared currentfont that the later measuring and drawing calls read.
 */
#include "tools/fontwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"

namespace kova {

namespace {

// Glyphs with random levels, offsets and advances.
FONTDESC randomfont(int bpp, std::mt19937& rng)
{
    FONTDESC f;
    f.bpp = bpp;
    f.ascent = 9;
    f.descent = 3;
    f.signature = "FNT3";
    for (uint32_t code : {33u, 65u, 66u, 130u, 200u, 255u}) {
        FONTGLYPH g;
        g.code = code;
        g.width = 1 + int(rng() % 13);
        g.height = 1 + int(rng() % 11);
        g.advance = g.width + 1;
        // Negative offsets, down to -2, show that the signed byte survives packing.
        g.xoffset = int(rng() % 5) - 2;
        g.yoffset = int(rng() % 4);
        for (int i = 0; i < g.width * g.height; i++)
            g.levels.push_back(uint8_t(rng() % (bpp == 1 ? 2 : 16)));
        f.glyphs.push_back(g);
    }
    // Puts code 200 first and 33 fifth, so the lookups by code below work only if font_build
    // sorts.
    std::swap(f.glyphs[0], f.glyphs[4]); // given in any order
    f.kerns.push_back({65, 66, -3});
    return f;
}

TEST(FontWriter, RoundTripThroughTheLibrary)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(41);
    for (int bpp : {1, 4}) {
        FONTDESC desc = randomfont(bpp, rng);
        std::vector<uint8_t> bytes = font_build(desc);
        ASSERT_EQ(checkfont(bytes.data(), int32_t(bytes.size())), 1);
        // Header fields, little-endian: file size at 4, character table position at 20 (directly
        // after the 32-byte header), kerning table position at 24.
        EXPECT_EQ(getle32(bytes.data() + 4), bytes.size());
        EXPECT_EQ(getle32(bytes.data() + 20), 32u);
        // The kerning table between the characters and the glyph shape.
        const uint8_t* k = bytes.data() + getle32(bytes.data() + 24);
        EXPECT_EQ(getle16(k), 65u);
        EXPECT_EQ(getle16(k + 2), 66u);
        EXPECT_EQ(int8_t(k[4]), -3);

        TEXTTESTWINDOW t(8, 300, 60);
        uint8_t* font = toblock(bytes);
        setfont(font);
        EXPECT_EQ(currentfont.bpp, bpp);
        EXPECT_EQ(currentfont.ascent, 9);
        EXPECT_EQ(currentfont.num, 6);
        textcolour(250, 4);
        settextmode(0); // ramp colours: each level v > 0 is colourtbl[v]
        for (const FONTGLYPH& g : desc.glyphs) {
            const CHARENTRY* e = getcharacter(g.code);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(charwidth(e), g.width);
            EXPECT_EQ(charadvance(e), g.advance);
            EXPECT_EQ(charxoffset(e), g.xoffset);
            // Each glyph is drawn at the same place, so pixels left from the previous one would
            // break the check that level 0 reads as 0.
            clearwindow(0);
            char text[2] = {char(g.code), 0};
            fortextxy(text, 20, 20);
            for (int y = 0; y < g.height; y++)
                for (int x = 0; x < g.width; x++) {
                    uint32_t v = g.levels[size_t(y * g.width + x)];
                    uint32_t want = v == 0 ? 0 : bpp == 1 ? currentfont.forecolour : currentfont.colourtbl[v];
                    // The pen is the top-left of the line, so ascent plays no part: offsets (-2,
                    // 3) put the first pixel at (18, 23).
                    ASSERT_EQ(readpixel(20 + g.xoffset + x, 20 + g.yoffset + y), want)
                        << g.code << " " << x << "," << y;
                    // Reads the level from the packed file without drawing, which tells a packing
                    // error from a drawing one.
                    ASSERT_EQ(glyphlevel(font, g.code, x, y), int(v));
                }
        }
    }
    FONTDESC bad;
    // One past the largest 16-bit code; the other fields are valid, so the code alone must cause
    // the throw.
    bad.glyphs.push_back({0x10000, 0, 0, 1, 0, 0, {}});
    EXPECT_THROW(font_build(bad), std::runtime_error);
    // An advance of 200 exceeds the signed byte's 127.
    bad.glyphs[0] = {65, 0, 0, 200, 0, 0, {}};
    EXPECT_THROW(font_build(bad), std::runtime_error);
}

TEST(FontWriter, DejaVuCoversCodePage437)
{
    FONTDESC f = font_render(font_dejavupath("DejaVuSans"), 14, 4, font_cp437codes());
    EXPECT_EQ(f.glyphs.size(), 224u); // every character from the space to 255
    EXPECT_GT(f.ascent, 10);
    int levels[16] = {};
    for (auto& g : f.glyphs)
        for (uint8_t v : g.levels)
            levels[v]++;
    for (int v = 0; v < 16; v++)
        EXPECT_GT(levels[v], 0) << v; // anti-aliased: every level in use
    std::vector<uint8_t> bytes = font_build(f);
    TEXTTESTWINDOW t(8, 400, 60);
    setfont(toblock(bytes));
    EXPECT_EQ(currentfont.decoder, decodeansi);
    // Accented names of the team database (code page 437) measure and draw.
    const char* name = "J\x81rgen M\x94ller \x84\x8E\xA4";
    EXPECT_GT(textpixels(name), 50);
    textcolour(255, 0);
    fortextxy(name, 2, 2);
    // The pen must end where measuring says, so textpixels and fortextxy have to add up the same
    // advances.
    EXPECT_EQ(currentfont.textx, 2 + textpixels(name));
    EXPECT_THROW(font_render("/nonexistent.ttf", 12, 4, font_cp437codes()), std::runtime_error);
}

TEST(FontWriter, GameFontsByName)
{
    for (const char* name :
         {"begoth16.ffn", "BEGOTH8.FFN", "helv12.ffn", "broadb40.ffn", "slick44.ffn", "small.ffn", "jnumbig.ffn"}) {
        std::vector<uint8_t> f = font_gamefile(name);
        ASSERT_EQ(checkfont(f.data(), int32_t(f.size())), 1) << name;
        EXPECT_EQ(f[getle32(f.data() + 28)], 0x7A) << name; // 4-bit glyphs
    }
    // Bytes 10-11 hold the character count; it may fall short of 191 because font_render leaves
    // out characters the face lacks.
    EXPECT_GE(getle16(font_gamefile("begoth16.ffn").data() + 10), 185u); // most of Latin-1's 191
    EXPECT_THROW(font_gamefile("unknown9.ffn"), std::runtime_error);
}

// The built-in font in the library is exactly what the writer makes.
TEST(FontWriter, StandardFontSourceIsTheWritersOutput)
{
    std::vector<uint8_t> bytes = font_build(font_standard());
    // Must stop here on a mismatch: std::equal reads bytes.size() bytes from standfont and could
    // run past its end.
    ASSERT_EQ(bytes.size(), size_t(standfontsize));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), standfont));
    const char* source = std::getenv("KOVA_SOURCE");
    // Without KOVA_SOURCE set, the check of the source text is skipped.
    if (source) {
        std::ifstream in(std::string(source) + "/lib/gfx/font/standfont.cpp");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("alignas(4) const uint8_t standfont[" + std::to_string(bytes.size()) + "]"),
                  std::string::npos);
    }
}

} // namespace

} // namespace kova
