/*
 * Checks the front-end file and text helpers against files in a scratch drive and a font built for
 * the purpose. The fixture sets a grey palette, a key routine fed from a queue, and characters
 * that are all 6 pixels wide, so expected widths and positions can be worked out by hand. Small
 * builders make the shape and language files that the loaders read. Shadows are checked by reading
 * pixels back from the hidden page.
 */
#include "services/fedraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/key.h"
#include "lib/sys/testfiles.h"
#include "services/fepal.h"
#include "services/svctest.h"

namespace kova {
namespace {

// A shape file of 8-bit shapes of 2 x 2 pixels under the given names.
std::vector<uint8_t> shapefile(const std::vector<std::string>& names)
{
    // A header of 16 bytes is followed by 8 for each shape: a name of four characters and the
    // offset of its data. Names must therefore have at least four characters.
    std::vector<uint8_t> f(16 + 8 * names.size(), 0);
    std::memcpy(f.data(), "SHPI", 4);
    putle32(&f[8], uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        std::memcpy(&f[16 + 8 * i], names[i].data(), 4);
        // The file's length before the shape is added is the place where that shape will start.
        putle32(&f[16 + 8 * i + 4], uint32_t(f.size()));
        // 16 bytes of header and 4 pixels, all filled with i + 1. The header is then written over
        // its part, so the pixels tell the shapes apart: the second one has 2.
        std::vector<uint8_t> s(16 + 4, uint8_t(i + 1));
        SHAPE* h = reinterpret_cast<SHAPE*>(s.data());
        setshapeheader(h, SHAPE_8, 2, 2);
        f.insert(f.end(), s.begin(), s.end());
    }
    // The total size goes in last, when all the shapes have been added.
    putle32(&f[4], uint32_t(f.size()));
    return f;
}

std::vector<uint8_t> onetextlanguage()
{
    std::vector<uint8_t> f(16 + 4 + 2, 0);
    std::memcpy(f.data(), "LANG", 4);
    putle32(&f[4], 1);
    // 20 is where the text starts and 2 is its length with the null.
    putle32(&f[8], 20);
    putle32(&f[12], 2);
    f[20] = 'x';
    return f;
}

std::deque<int32_t> scriptedkeys;
int32_t scriptedkey()
{
    // An empty queue gives 0, which the text entry takes as no key, so a call can also be made
    // just for its width trim.
    if (scriptedkeys.empty())
        return 0;
    int32_t k = scriptedkeys.front();
    scriptedkeys.pop_front();
    return k;
}

class FeDraw : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    KEYSUBFUNC savedkeys = nullptr;
    uint8_t* font = nullptr;
    void SetUp() override
    {
        svctestinit();
        PATHS_init();
        // The key routine in force is remembered, so TearDown can put it back and later tests do
        // not read from this queue.
        savedkeys = currentkeysub();
        keysub(scriptedkey);
        scriptedkeys.clear();
        uint8_t grey[768];
        // i / 3 is the colour and a quarter of it its grey, equal in all three parts: colour 255
        // gets 63, the top of a 6-bit VGA palette.
        for (int i = 0; i < 768; i++)
            grey[i] = uint8_t(i / 3 / 4);
        vgapalette(0, 256, grey);
        // An inverse map is worked out from a palette, so the palette has to be set before it.
        initinversetable();
        inittextman();
        // Every character 6 pixels wide; 'A' is one full pixel at the pen.
        std::vector<TESTGLYPH> glyphs;
        for (uint32_t c = 32; c < 127; c++)
            glyphs.push_back({c, {c == 'A' ? "f" : "."}, 6});
        // The font comes out 13 pixels high, which the expected heights below build on: 13 + 4 =
        // 17 for a line.
        font = toblock(buildtestfont(4, glyphs, 10, 3), "font");
        // The font and colour tables are set up before a font and a ramp are chosen from them.
        FEFONT_init_font_tables();
        FEFONT_setup_ctables();
        FEFONT_init_ctables();
        FEFONT_set_font(font);
        FEFONT_set_colour(0);
    }
    void TearDown() override
    {
        keysub(savedkeys);
        LANG_free();
    }
};

TEST_F(FeDraw, PathsAndLoaderNames)
{
    EXPECT_STREQ(FEDRAW_datapath("options.dat"), "fedata\\options.dat");
    EXPECT_STREQ(FEDRAW_artpath("mouse.fsh"), "feart\\mouse.fsh");
    EXPECT_STREQ(FEDRAW_datapath2("custom.tms"), "fedata\\custom.tms");
    // The pairs cover a plain name, one with a directory, one without a dot, one with two dots and
    // one that ends in its dot.
    const std::pair<const char*, const char*> pog[] = {{"LANG003.DAT", "LANG003.pog"},
                                                       {"fedata\\PCCD0.DB", "fedata\\PCCD0.pog"},
                                                       {"noext", "noext"},
                                                       {"a.b.c", "a.pog"},
                                                       {"x.", "x.pog"}};
    char out[FEDRAW_NAMESIZE];
    for (auto [in, want] : pog) {
        FEDRAW_pogname(in, out);
        EXPECT_STREQ(out, want) << in;
    }
    // 80 characters is the shortest length that no longer fits with its null.
    EXPECT_LIBABORT(FEDRAW_pogname(std::string(80, 'n').c_str(), out), "TOO LONG");
    drive.put("fedata/LANG003.pog", onetextlanguage());
    // The language has to be loaded first, since its number supplies the digit in the names below.
    LANG_init(3);
    ASSERT_EQ(LANG_current(), 3);
    const std::pair<const char*, const char*> lang[] = {{"trade\\transfLX.fsh", "trade\\transfL3.fsh"},
                                                        {"league\\mod18LX.fsh", "league\\mod18L3.fsh"},
                                                        {"nodot", "nodot3"}};
    for (auto [in, want] : lang) {
        FEDRAW_langname(in, out);
        EXPECT_STREQ(out, want) << in;
    }
}

TEST_F(FeDraw, LoadsArtEntriesAndData)
{
    drive.put("fedata/LANG000.pog", onetextlanguage());
    LANG_init(0);
    // "0002" is left out on purpose, so entry 2 must come back null while entry 3 is still found
    // under its own number.
    drive.put("feart/trade/transfL0.pog", shapefile({"0000", "0001", "0003"}));
    SHAPE* entries[4] = {};
    void* file = FEDRAW_loadlangart("trade\\transfLX.fsh", entries, 4, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(entries[0], nullptr);
    EXPECT_EQ(shapepixels(entries[1])[0], 2);
    EXPECT_EQ(entries[2], nullptr); // a missing picture
    EXPECT_NE(entries[3], nullptr);
    // The pointers are copied so that clearing them can be seen apart from the entries array.
    void* ptrs[2] = {entries[0], entries[1]};
    EXPECT_EQ(FEDRAW_freeandclear(file, ptrs, 2), 0);
    EXPECT_EQ(ptrs[0], nullptr);
    EXPECT_EQ(FEDRAW_freeblock(nullptr), nullptr);

    drive.put("fedata/PCCD0.pog", std::string("database"));
    char* data = static_cast<char*>(FEDRAW_loaddata("fedata\\PCCD0.DB", 0));
    EXPECT_EQ(std::memcmp(data, "database", 8), 0);
    EXPECT_EQ(FEDRAW_freeblock(data), nullptr);
    // The message has the pog name, which shows that the extension was changed before the file was
    // looked for.
    EXPECT_LIBABORT(FEDRAW_loaddata("fedata\\PCCD1.DB", 0), "PCCD1.pog");
    std::vector<uint8_t> broken = shapefile({"0000"});
    // Byte 20 is the offset of the first shape (16 + 4). 5000 lies far past the end of this
    // 44-byte file, so the check must refuse it.
    putle32(&broken[20], 5000);
    drive.put("feart/broken.pog", broken);
    EXPECT_LIBABORT(FEDRAW_loadart("broken.fsh", entries, 1, 0), "CORRUPT ART FILE");
}

TEST_F(FeDraw, TextEntryKeys)
{
    struct CASE {
        const char* before;
        int32_t cursor;
        std::vector<int32_t> keys;
        const char* after;
        int32_t cursorafter;
    };
    // Each case gives the text, the cursor, the keys and the expected result, in a buffer of 20
    // bytes that holds 19 characters. 0x81 is stored as 0xFC after LANG_keytochar.
    const CASE cases[] = {
        {"ABC", 1, {'x'}, "AxBC", 2},
        {"AxBC", 2, {0x4700, 0x5300}, "xBC", 0},
        {"ABC", 3, {8}, "AB", 2},
        {"ABC", 0, {8}, "ABC", 0},
        {"ABC", 1, {0x4B00, 0x4B00}, "ABC", 0},
        {"ABC", 2, {0x4D00, 0x4D00}, "ABC", 3},
        {"ABC", 1, {0x4F00}, "ABC", 3},
        {"ABCDEFGHIJKLMNOPQR", 0, {0x4F00}, "ABCDEFGHIJKLMNOPQR", 19}, // len = size - 2
        {"ABCDEFGHIJKLMNOPQRS", 0, {'z'}, "zABCDEFGHIJKLMNOPQR", 1}, // full: the last falls off
        {"ABCDEFGHIJKLMNOPQR", 18, {'z'}, "ABCDEFGHIJKLMNOPQRz", 18}, // at size - 2: put there
        {"12", 2, {'a', '-', '7'}, "12-7", 4},
        {"ABC", 1, {0x4800}, "ABC", 1}, // an extended key types nothing
        {"ABC", 3, {0x81}, "ABC\xFC", 4},
    };
    for (const CASE& c : cases) {
        char text[20];
        std::strcpy(text, c.before);
        int32_t cursor = c.cursor;
        scriptedkeys.assign(c.keys.begin(), c.keys.end());
        // The case that starts with "12" runs in digits-only mode, where the letter is dropped but
        // the minus sign is taken.
        bool digits = std::strcmp(c.before, "12") == 0;
        // A call takes one key from the queue, so the loop runs until the case's keys are used up.
        while (!scriptedkeys.empty())
            EXPECT_EQ(FEDRAW_edittextkey(text, 20, &cursor, 1000, digits), 0);
        EXPECT_STREQ(text, c.after) << c.before;
        EXPECT_EQ(cursor, c.cursorafter) << c.before;
    }
    char text[20] = "ABCDEF";
    int32_t cursor = 6;
    scriptedkeys = {13};
    EXPECT_EQ(FEDRAW_edittextkey(text, 20, &cursor, 1000, 0), 13);
    scriptedkeys = {27};
    EXPECT_EQ(FEDRAW_edittextkey(text, 20, &cursor, 1000, 0), 27);
    // Too wide for the field: characters go from the end.
    EXPECT_EQ(FEDRAW_edittextkey(text, 20, &cursor, 24, 0), 0);
    // Six characters are 36 pixels wide. At four the width is 24, which still counts as too wide
    // for 24, so three remain.
    EXPECT_STREQ(text, "ABC");
}

TEST_F(FeDraw, WrapsWordsIntoLines)
{
    // 6 pixels a character; width 100 gives a limit of 90 (15 characters).
    EXPECT_EQ(FEDRAW_wraptext("", 100), 0);
    EXPECT_EQ(FEDRAW_wraptext("one two three four five six", 100), 2);
    EXPECT_STREQ(FEDRAW_wrapbuffer[0], "one two three");
    EXPECT_STREQ(FEDRAW_wrapbuffer[1], "four five six");
    EXPECT_EQ(FEDRAW_wraptext("short", 100), 1);
    EXPECT_STREQ(FEDRAW_wrapbuffer[0], "short");
    // 28 characters are more than the 15 of a line. This is the first line, so the count is 0
    // although the message is in the buffer.
    EXPECT_EQ(FEDRAW_wraptext("unbreakablewordthatistoolong", 100), 0);
    EXPECT_STREQ(FEDRAW_wrapbuffer[0], "TEXT TOO LONG");
    // "ok then" was already counted as a line, so the result is 1, but the message has taken its
    // place.
    EXPECT_EQ(FEDRAW_wraptext("ok then unbreakablewordthatistoolong", 100), 1);
    EXPECT_STREQ(FEDRAW_wrapbuffer[0], "TEXT TOO LONG");
    std::string many;
    // Each round fills one line: the 15th character is the space, which is skipped. Twenty lines
    // would be needed, so the limit of 15 stops it, with the later lines still in the buffer.
    for (int i = 0; i < 20; i++)
        many += "word word word ";
    EXPECT_EQ(FEDRAW_wraptext(many.c_str(), 100), 15);
    EXPECT_STREQ(FEDRAW_wrapbuffer[0], "TEXT TOO LONG");
    EXPECT_STREQ(FEDRAW_wrapbuffer[1], "word word word");
    EXPECT_EQ(FEDRAW_wraptext("abc", 5), 0); // no room at all
    int32_t x = -1, y = -1;
    // The zones and the popup colours are set up before the message box shades its background.
    FEUI_initzones();
    FEDRAW_initpopupcolours(0, 0, 0, 0, 0);
    // 125 less the margin of 25 is the width of 100 used above, so the text takes two lines again.
    FEDRAW_messagebox("one two three four five six", 125, 10, &x, &y);
    EXPECT_EQ(x, 62 + 320);
    EXPECT_EQ(y, (2 * 17 + 30 + 10) / 2 + 240);
    // A null x means that y is not written either; the call has to get through without using the
    // null pointer.
    FEDRAW_messagebox("one", 125, 0, nullptr, &y);
    FEUI_freezones();
}

TEST_F(FeDraw, PlacesAndFitsText)
{
    SHAPE* panel = newshape(SHAPE_8, 200, 40, 100, 300); // left 100, top 300
    int32_t x = -1, y, w, h;
    FEDRAW_placetext("ABCD", font, panel, &x, &y, &w, &h, 0);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 17);
    EXPECT_EQ(y, (40 - 17) / 2 + 300);
    EXPECT_EQ(x, (200 - 24) / 2 + 100);
    FEDRAW_placetext("ABCD", font, panel, &x, &y, &w, &h, 1);
    EXPECT_EQ(x, 120);
    FEDRAW_placetext("ABCD", font, panel, &x, &y, &w, &h, 2);
    EXPECT_EQ(x, 100 + 200 - 20 - 24);
    // An unknown alignment must not write x, so the value of the call before is still there.
    FEDRAW_placetext("ABCD", font, panel, &x, &y, &w, &h, 7);
    EXPECT_EQ(x, 100 + 200 - 20 - 24); // left alone
    // The panel's position of 100, 300 does not enter the result here, because button text is
    // placed from the button's own corner.
    FEDRAW_placebuttontext("AB", font, panel, &x, &y, &w, &h, 0, 0);
    EXPECT_EQ(h, 9); // (70 x 13 + 50) / 100
    EXPECT_EQ(y, (40 - 9) / 2);
    EXPECT_EQ(x, (200 - 12) / 2);
    // Doubling makes the button 400 by 80 while the text stays 12 wide and 9 high.
    FEDRAW_placebuttontext("AB", font, panel, &x, &y, &w, &h, 2, 1);
    EXPECT_EQ(x, 400 - 20 - 12);
    EXPECT_EQ(y, (80 - 9) / 2);
    char text[16] = "ABCDE";
    // 30 and 24 are above 20, and 18 is the first width that fits.
    EXPECT_EQ(FEDRAW_fittext(text, 20), 18);
    EXPECT_STREQ(text, "ABC");
    EXPECT_EQ(FEDRAW_rightalign("AB", 100), 88);
}

TEST_F(FeDraw, ShadowedText)
{
    uint32_t grey = getcolour(0x808080);
    uint32_t white = getcolour(0xFCFCFC);
    // The shadow is printed in ramp 6, and the full pixel of the "A" takes its last entry, 15.
    uint32_t black = coltbl[6].colourtbl[15];
    // The clip's right edge is what the usual offset depends on: 640 is past 320 and gives 2,
    // while 320 itself is not and gives 1.
    auto run = [&](int32_t width, int32_t offset) {
        hiddenwindow();
        clearwindow(grey);
        setclip(0, 0, width, 480);
        FEDRAW_printshadowed("A", 50, 50, offset);
        resetclip();
    };
    run(640, -100);
    EXPECT_EQ(readpixel(50, 50), white);
    EXPECT_EQ(readpixel(52, 52), black);
    // Grey between the text and its shadow proves that the offset was 2 and not 1.
    EXPECT_EQ(readpixel(51, 51), grey);
    EXPECT_EQ(FEFONT_get_colour(), 0); // the ramp in force comes back
    run(320, -100);
    EXPECT_EQ(readpixel(51, 51), black);
    EXPECT_EQ(readpixel(52, 52), grey);
    run(640, 3);
    EXPECT_EQ(readpixel(53, 53), black);
    hiddenwindow();
    clearwindow(grey);
    setclip(100, 0, 300, 480);
    FEDRAW_printcentredshadowed("AB", 10, -100); // x = 100 + (200 - 12) / 2 + 1
    resetclip();
    // The "A" starts at 195 and its shadow is one pixel further right and down, although the same
    // -100 gave 2 in a wide window above.
    EXPECT_EQ(readpixel(195, 10), white);
    EXPECT_EQ(readpixel(196, 11), black);
}

TEST_F(FeDraw, SavesTheInverseMapWithItsTrailer)
{
    // No art file has been put on the drive in this test, so the directory is made by hand.
    std::filesystem::create_directories(drive.root / "feart");
    ASSERT_EQ(FEDRAW_saveinversetable("screen.inv"), 1);
    std::vector<uint8_t> saved = drive.get("feart/screen.inv");
    // The 32768 cells are followed by the 8 bytes of trailer that saving adds, beginning with
    // "FCRC".
    ASSERT_EQ(saved.size(), 32768u + 8u);
    EXPECT_EQ(std::memcmp(saved.data(), inversetbl, 32768), 0);
    EXPECT_EQ(std::memcmp(saved.data() + 32768, "FCRC", 4), 0);
}

} // namespace
} // namespace kova
