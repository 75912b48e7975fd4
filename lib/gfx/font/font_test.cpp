#include "lib/gfx/font/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lib/gfx/colour.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"

namespace kova {

namespace {

const std::vector<TESTGLYPH> abc = {
    {'A', {"1.1", "111", "1.1"}, 4},
    {'B', {"11.", "111", "11."}, 4},
    {'C', {"111", "1..", "111"}, 5},
};

TEST(Font, StandardFont)
{
    TEXTTESTWINDOW t;
    const FONT& f = currentfont;
    EXPECT_EQ(f.version, 100);
    EXPECT_EQ(f.num, 111);
    EXPECT_EQ(f.ascent, 0);
    EXPECT_EQ(f.descent, 10);
    EXPECT_EQ(fontheight(), 10);
    EXPECT_EQ(f.yinc, 10);
    EXPECT_EQ(f.bpp, 1);
    EXPECT_EQ(f.antialias, 1);
    EXPECT_EQ(f.decoder, decodeansi);
    EXPECT_EQ(f.blitter, fortext1);
    EXPECT_EQ(f.fontfile, standfont);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(standfont), 4), "FNTF");
    EXPECT_EQ(getle16(standfont + 8), 100u);
    EXPECT_EQ(checkfont(standfont, standfontsize), 1);
    EXPECT_EQ(f.drawtblsize, DRAWTBLSIZE);
    ASSERT_NE(f.drawtbl, nullptr);
    // 111 characters from the space, each 8 x 8 advancing 8.
    for (uint32_t code = 32; code < 32 + 111; code++) {
        const CHARENTRY* e = getcharacter(code);
        ASSERT_NE(e, nullptr) << code;
        EXPECT_EQ(charcode(e), code);
        EXPECT_EQ(charwidth(e), 8);
        EXPECT_EQ(charheight(e), 8);
        EXPECT_EQ(charadvance(e), 8);
    }
    EXPECT_EQ(getcharacter(143), nullptr);
    EXPECT_EQ(getcharacter(31), nullptr);
    EXPECT_EQ(textpixels("Hello"), 40);
    // Opaque white on black in an 8-bit window: the nearest allowed greys.
    EXPECT_EQ(f.forecolour, 253u);
    EXPECT_EQ(f.backcolour, 0u);
    restoretextman();
    EXPECT_EQ(currentfont.drawtbl, nullptr);
    EXPECT_EQ(currentfont.version, 0);
}

TEST(Font, SignaturesAndCorruptFiles)
{
    TEXTTESTWINDOW t;
    for (const char* sig : {"FNTF", "FNT3", "FNTP", "FNTS", "FNTU"}) {
        uint8_t* f = toblock(buildtestfont(1, abc, 6, 2, sig));
        setfont(f);
        EXPECT_EQ(currentfont.fontfile, f);
        EXPECT_EQ(currentfont.num, 3);
    }
    uint8_t* bad = toblock(buildtestfont(1, abc, 6, 2, "FNTX"));
    try {
        setfont(bad);
        ADD_FAILURE() << "no abort";
    } catch (const LIBABORT& a) {
        EXPECT_EQ(a.text, "setfont - UNRECOGNIZED FONT SIGNITURE.\nFOUND FNTX. WANTS FNTF,FNT3,FNTP,FNTS,OR FNTU");
        EXPECT_EQ(a.file, "font\\textset");
        EXPECT_EQ(a.line, 108);
    }

    // Every table and glyph must lie within the file.
    std::vector<uint8_t> good = buildtestfont(4, abc);
    ASSERT_EQ(checkfont(good.data(), int32_t(good.size())), 1);
    struct {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    } spoils[] = {
        {"table past the end", [](std::vector<uint8_t>& f) { putle32(&f[20], uint32_t(f.size() - 20)); }},
        {"too many characters", [](std::vector<uint8_t>& f) { putle16(&f[10], 60000); }},
        {"shape past the end", [](std::vector<uint8_t>& f) { putle32(&f[28], uint32_t(f.size() - 8)); }},
        {"glyph beyond the shape", [](std::vector<uint8_t>& f) { putle16(&f[32 + 11 + 4], 7); }},
        {"glyph too tall", [](std::vector<uint8_t>& f) { f[32 + 3] = 9; }},
        {"8-bit glyphs", [](std::vector<uint8_t>& f) { f[getle32(&f[28])] = 0x7B; }},
        {"shape rows past the end", [](std::vector<uint8_t>& f) { putle16(&f[getle32(&f[28]) + 6], 400); }},
        {"negative width", [](std::vector<uint8_t>& f) { putle16(&f[getle32(&f[28]) + 4], 0x8000); }},
    };
    for (auto& s : spoils) {
        std::vector<uint8_t> f = good;
        s.spoil(f);
        EXPECT_EQ(checkfont(f.data(), int32_t(f.size())), 0) << s.what;
        TEXTTESTWINDOW fresh;
        SCOPED_TRACE(s.what);
        EXPECT_LIBABORT(setfont(toblock(f)), "setfont - CORRUPT FONT");
    }
    // A size field larger than the loaded block.
    std::vector<uint8_t> f = good;
    putle32(&f[4], uint32_t(f.size() + 100));
    TEXTTESTWINDOW fresh;
    EXPECT_LIBABORT(setfont(toblock(f)), "setfont - CORRUPT FONT");
}

TEST(Font, CharacterLookUp)
{
    TEXTTESTWINDOW t;
    // A sorted table with gaps: the direct probe at code - 32 misses, the
    // binary search finds.
    std::vector<TESTGLYPH> glyphs;
    std::mt19937 rng(8);
    std::vector<uint32_t> codes;
    for (uint32_t c = 33; c < 2000; c++)
        if (rng() % 4 == 0)
            codes.push_back(c);
    for (uint32_t c : codes)
        glyphs.push_back({c, {"1"}, 2});
    std::vector<uint8_t> bytes = buildtestfont(1, glyphs);
    setfont(toblock(bytes));
    for (uint32_t c = 0; c < 2100; c++) {
        const CHARENTRY* e = getcharacter(c);
        bool want = std::binary_search(codes.begin(), codes.end(), c);
        ASSERT_EQ(e != nullptr, want) << c;
        if (e) {
            ASSERT_EQ(charcode(e), c);
        }
    }
    // textbsearch on its own, every table length.
    for (int32_t n = 0; n < 40; n++)
        for (uint32_t c = 0; c < 100; c++) {
            std::vector<uint8_t> table;
            for (int32_t i = 0; i < n; i++) {
                table.push_back(uint8_t(2 * i + 1));
                table.push_back(0);
                table.push_back(uint8_t(0xEE));
            }
            const CHARENTRY* e = textbsearch(c, table.data(), n, 3);
            bool want = c % 2 == 1 && int32_t(c / 2) < n;
            ASSERT_EQ(e != nullptr, want) << n << " " << c;
        }
    // A one-character font at the very end of its block: probing code - 32
    // for far codes must not read past the table.
    std::vector<uint8_t> tiny = buildtestfont(1, {{'!', {"1"}, 2}});
    setfont(toblock(tiny));
    for (uint32_t c : {0u, 31u, 32u, 33u, 34u, 200u, 65535u, 0xFFFFFFFFu})
        EXPECT_EQ(getcharacter(c) != nullptr, c == '!');
    // Before the text manager starts.
    currentfont = FONT{};
    EXPECT_LIBABORT(getcharacter('A'), "fortext - TEXT MANAGER NOT INITIALIZED (call inittextman first) 0");
}

TEST(Font, ShiftJis)
{
    TEXTTESTWINDOW t;
    // The decoder by the encoding bits, the count or the first code.
    setfont(toblock(buildtestfont(1, abc, 6, 2, "FNTF", FONT_SHIFTJIS)));
    EXPECT_EQ(currentfont.decoder, decodeshiftjis);
    setfont(toblock(buildtestfont(1, {{0x8140, {"1"}, 8}, {0x8260, {"1"}, 8}})));
    EXPECT_EQ(currentfont.decoder, decodeshiftjis);
    std::vector<TESTGLYPH> many;
    for (uint32_t c = 32; c < 32 + 256; c++)
        many.push_back({c, {"1"}, 1});
    setfont(toblock(buildtestfont(1, many)));
    EXPECT_EQ(currentfont.decoder, decodeshiftjis);
    setfont(toblock(buildtestfont(1, abc)));
    EXPECT_EQ(currentfont.decoder, decodeansi);

    // Full-width forms of ASCII, with the exceptions.
    struct {
        uint32_t in, out;
    } forms[] = {{' ', 0x8140}, {'A', 0x8260}, {'z', 0x829A}, {'0', 0x824F}, {'"', 0x8167}, {'\'', 0x8166},
                 {'^', 0x81AA}, {'`', 0x8165}, {127, 0x81A6}, {'~', 0x8160}, {10, 10},      {200, 200}};
    for (auto& f : forms)
        EXPECT_EQ(remapshiftjiscode(f.in), f.out) << f.in;

    // Two-byte codes; a lead byte just before the terminator stands alone
    // and the terminator still ends the string. The string sits at the end
    // of its block, so reading past it would be caught.
    std::vector<uint8_t> s = {0x88, 0xA0, 'A', '\n', 0x93, 0};
    uint8_t* str = toblock(s, "string");
    const uint8_t* p = str;
    EXPECT_EQ(decodeshiftjis(&p), 0x88A0u);
    EXPECT_EQ(decodeshiftjis(&p), 0x8260u);
    EXPECT_EQ(decodeshiftjis(&p), 10u);
    EXPECT_EQ(decodeshiftjis(&p), 0x93u);
    EXPECT_EQ(decodeshiftjis(&p), 0u);
    EXPECT_EQ(p, str + 5);
    EXPECT_EQ(decodeshiftjis(&p), 0u);
    p = str;
    EXPECT_EQ(decodeansi(&p), 0x88u);
    EXPECT_EQ(p, str + 1);
    p = str + 5;
    EXPECT_EQ(decodeansi(&p), 0u);
    EXPECT_EQ(p, str + 5);
}

TEST(Font, Kerning)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(1, abc)));
    KERN pairs[] = {makekern('A', 'B', -2), makekern('B', 'A', 3), makekern('C', 'C', -128)};
    EXPECT_EQ(kern('B', 'A'), 0); // none installed
    currentfont.kerntable = pairs;
    currentfont.numkerns = 3;
    EXPECT_EQ(kern('B', 'A'), -2);
    EXPECT_EQ(kern('A', 'B'), 3);
    EXPECT_EQ(kern('C', 'C'), -128);
    EXPECT_EQ(kern('A', 'A'), 0);
    EXPECT_EQ(kern('A', 'C'), 0);
}

TEST(Font, ColoursAndDrawTables)
{
    // 16 bits: the ramp from background to foreground, alpha 16 x i.
    {
        TEXTTESTWINDOW t(16);
        setfont(toblock(buildtestfont(4, abc)));
        uint32_t fg = getcolour(0xFFF08040), bg = getcolour(0xFF102030);
        textcolour(fg, bg);
        for (uint32_t i = 0; i < 16; i++) {
            uint32_t F = getargb(fg), B = getargb(bg);
            auto ch = [&](int s) { return ((((B >> s) & 255) * (15 - i) + ((F >> s) & 255) * i) >> 4) << s; };
            EXPECT_EQ(currentfont.colourtbl[i], getcolour((16 * i) << 24 | ch(16) | ch(8) | ch(0))) << i;
        }
        // The anti-aliasing words: the foreground premultiplied by i / 15.
        uint32_t F = getargb(fg);
        for (uint32_t i = 0; i < 16; i++) {
            uint32_t w = ld32(currentfont.drawtbl + 4 * i);
            EXPECT_EQ(w >> 24, 255 * i / 15);
            EXPECT_EQ((w >> 16) & 255, ((F >> 16) & 255) * i / 15);
            EXPECT_EQ(w & 255, (F & 255) * i / 15);
        }
    }
    // 8 bits: the blend table; level 0 maps each index to itself.
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(4, abc)));
    textcolour(200, 10);
    const uint8_t* blend = currentfont.drawtbl + 64;
    for (int p = 0; p < 256; p++)
        ASSERT_EQ(blend[p], p);
    // Level 15: opaque foreground (grey 200) whatever is below.
    for (int p = 0; p < 254; p++)
        ASSERT_EQ(blend[15 * 256 + p], 200) << p;
    // Level 8 over grey 100: 200 x 8/15 + 100 x (255 - 136) / 255 = 106 + 46.
    EXPECT_EQ(blend[8 * 256 + 100], 152);
    // Colour indexes beyond the palette are refused in 8-bit windows.
    EXPECT_LIBABORT(textcolour(256, 0),
                    "textcolour - INVALID COLOUR INDEX.\nCURRENT WINDOW BPP 8. "
                    "REQUESTED TEXTCOLOUR(0x100,0x0).\n");
}

TEST(Font, SaveAndRestore)
{
    TEXTTESTWINDOW t;
    FONT saved;
    textposition(12, 34);
    savefont(&saved);
    setfont(toblock(buildtestfont(4, abc)));
    textcolour(100, 3);
    textposition(1, 2);
    settextmode(0);
    EXPECT_EQ(gettextmode(), 0);
    EXPECT_EQ(currentfont.blitter, fortext4);
    settextmode(1);
    EXPECT_EQ(currentfont.blitter, aatext4);
    restorefont(&saved);
    EXPECT_EQ(currentfont.fontfile, standfont);
    EXPECT_EQ(currentfont.textx, 12);
    EXPECT_EQ(currentfont.texty, 34);
    EXPECT_EQ(currentfont.forecolour, 253u);
    EXPECT_EQ(currentfont.blitter, fortext1);
}

} // namespace

} // namespace kova
