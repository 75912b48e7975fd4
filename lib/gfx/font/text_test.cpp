#include "lib/gfx/font/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/polygon.h"
#include "lib/sys/memman.h"
#include "platform/video.h"

namespace kova {

namespace {

const std::vector<TESTGLYPH> letters = {
    {' ', {}, 3},
    {'A', {"1.1", "111", "1.1"}, 4},
    {'B', {"11.", "111", "11."}, 4, 0, 1},
    {'C', {"111", "1..", "111"}, 5, 1, 0},
    {'W', {"1...1", "1.1.1", ".1.1."}, 6, -1, 2},
};

// 4-bit glyphs with every level.
const std::vector<TESTGLYPH> shades = {
    {'a', {"0123", "4567", "89ab", "cdef"}, 5},
    {'b', {"f..f", ".ff.", "f..f"}, 5},
};

// The pixels of the window that differ from the background, as text.
std::string picture(int x0, int y0, int w, int h, uint32_t background)
{
    std::string s;
    for (int y = y0; y < y0 + h; y++) {
        for (int x = x0; x < x0 + w; x++)
            s += readpixel(x, y) == background ? '.' : '#';
        s += '\n';
    }
    return s;
}

TEST(Text, DrawnStringMatchesTheGlyphBitmaps)
{
    TEXTTESTWINDOW t;
    textcolour(200, 0);
    const char* text = "Hi! gq~";
    fortextxy(text, 10, 20);
    EXPECT_EQ(currentfont.textx, 10 + 8 * 7);
    EXPECT_EQ(currentfont.texty, 20);
    for (int i = 0; text[i]; i++)
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                int level = glyphlevel(standfont, uint8_t(text[i]), c, r);
                ASSERT_EQ(t.at(10 + 8 * i + c, 20 + r), level ? 200u : 0u) << text[i] << " " << c << "," << r;
            }
    // Offsets and a clipped glyph in the 1-bit drawer.
    setfont(toblock(buildtestfont(1, letters)));
    clearwindow(0);
    setclip(0, 0, 12, 100);
    fortextxy("ABCW", 1, 1);
    resetclip();
    EXPECT_EQ(picture(0, 0, 16, 5, 0),
              "................\n"
              ".#.#......##....\n"
              ".###.##...#.....\n"
              ".#.#.###..##....\n"
              ".....##.........\n");
    EXPECT_EQ(currentfont.textx, 1 + 4 + 4 + 5 + 6);
}

TEST(Text, FourBitGlyphs)
{
    // Ramp colours: each level v > 0 writes colourtbl[v], level 0 nothing.
    {
        TEXTTESTWINDOW t;
        setfont(toblock(buildtestfont(4, shades)));
        textcolour(240, 16);
        settextmode(0);
        clearwindow(7);
        fortextxy("a", 5, 5);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                int v = r * 4 + c;
                EXPECT_EQ(t.at(5 + c, 5 + r), v ? currentfont.colourtbl[v] : 7u) << v;
            }
        // Anti-aliased in 8 bits: every pixel through the blend table.
        settextmode(1);
        clearwindow(7);
        fortextxy("a", 5, 5);
        const uint8_t* blend = currentfont.drawtbl + 64;
        for (int v = 0; v < 16; v++)
            EXPECT_EQ(t.at(5 + v % 4, 5 + v / 4), blend[v * 256 + 7]) << v;
        EXPECT_EQ(t.at(5, 5), 7u);
        EXPECT_EQ(t.at(8, 8), 240u);
        // A glyph crossing the clip is blended pixel by pixel, the same.
        clearwindow(7);
        setclip(0, 0, 7, 100);
        fortextxy("a", 5, 5);
        resetclip();
        for (int v = 0; v < 16; v++) {
            uint32_t want = v % 4 < 2 ? uint32_t(blend[v * 256 + 7]) : 7u;
            EXPECT_NEAR(double(t.at(5 + v % 4, 5 + v / 4)), double(want), 1.0) << v;
        }
    }
    // Anti-aliased in 16 bits: the premultiplied words blended per field.
    TEXTTESTWINDOW t(16);
    setfont(toblock(buildtestfont(4, shades)));
    textcolour(getcolour(0xFFFFFFFF), 0);
    const uint32_t under = 0x1234;
    clearwindow(under);
    fortextxy("a", 2, 2);
    for (int v = 0; v < 16; v++) {
        uint32_t word = ld32(currentfont.drawtbl + 4 * v);
        EXPECT_EQ(t.at(2 + v % 4, 2 + v / 4), blendpixel16(under, word, 16)) << v;
    }
    EXPECT_EQ(t.at(2, 2), under);
    EXPECT_EQ(t.at(5, 5), 0xFFFFu);
}

TEST(Text, NewlinesAndLineStart)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(1, letters, 6, 3, "FNTF", 0, 2, 1)));
    textcolour(9, 0);
    fortextxy("AB\nC", 10, 10);
    // C starts at the line start (without centerx), one ascent + descent
    // lower (plus centery and its own offsets).
    EXPECT_EQ(currentfont.textx, 10 + 5 - 2);
    EXPECT_EQ(currentfont.texty, 10 + 9);
    EXPECT_EQ(t.at(10 + 2, 10 + 1), 9u); // A at x + centerx, y + centery
    EXPECT_EQ(t.at(10 + 1, 10 + 9 + 1 + 0), 9u); // C: line start 10 + x offset 1, row of the next line
    EXPECT_EQ(t.at(10 + 0, 10 + 9 + 1), 0u);
    // Codes up to 32 without glyphs advance by the space.
    fortextxy("A\tA", 0, 50);
    EXPECT_EQ(currentfont.textx, 4 + 3 + 4);
}

TEST(Text, Widths)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(1, letters)));
    EXPECT_EQ(textpixels("ABC"), 13);
    EXPECT_EQ(textpixels("A B"), 11);
    EXPECT_EQ(textpixels("A\nB"), 8); // no glyph for the newline
    EXPECT_EQ(textpixels("AxB"), 8); // nor for x
    EXPECT_EQ(textnpixels("ABC", 2), 8);
    EXPECT_EQ(textnpixels("ABC", 10), 13);
    EXPECT_EQ(textnpixels("ABC", 0), 0);
    EXPECT_EQ(textpixels(std::string(300, 'A').c_str()), 256 * 4);
    // With a glyph for code 10 the newline counts.
    std::vector<TESTGLYPH> withnl = letters;
    withnl.insert(withnl.begin(), TESTGLYPH{10, {"1"}, 7});
    setfont(toblock(buildtestfont(1, withnl)));
    EXPECT_EQ(textpixels("A\nB"), 15);
    // The drawn width is the measured one.
    fortextxy("ABCW", 0, 0);
    EXPECT_EQ(currentfont.textx, textpixels("ABCW"));
}

TEST(Text, KerningPairsMoveTheCharacters)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(1, letters)));
    textcolour(9, 0);
    KERN pairs[] = {makekern('A', 'B', -2), makekern('B', 'A', 3)};
    currentfont.kerntable = pairs;
    currentfont.numkerns = 2;
    fortextxy("ABA", 0, 0);
    // A at 0; B at 4 - 2 = 2 (its row starts there); A again at 2 + 4 + 3 = 9.
    EXPECT_EQ(currentfont.textx, 4 - 2 + 4 + 3 + 4);
    EXPECT_EQ(t.at(9, 0), 9u);
    EXPECT_EQ(t.at(11, 0), 9u);
    EXPECT_EQ(t.at(10, 0), 0u);
    EXPECT_EQ(textpixels("ABA"), currentfont.textx);
}

TEST(Text, Rectangles)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(1, letters)));
    textposition(50, 50);
    int32_t x, y, w, h;
    // C is drawn one pixel right of the pen: x still 0, as the rectangle
    // holds the pen.
    textrect("C", &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    // W sits left of and below the pen.
    textrect("W", &x, &y, &w, &h);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 5);
    textrect("A\nA", &x, &y, &w, &h);
    EXPECT_EQ(h, 8 + 3);
    textnrect("AAAA", 2, &x, &y, &w, &h);
    EXPECT_EQ(w, 7);
    textrect("", &x, &y, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Measuring draws nothing and leaves the pen.
    EXPECT_EQ(currentfont.textx, 50);
    for (int yy = 0; yy < 100; yy++)
        for (int xx = 0; xx < 200; xx++)
            ASSERT_EQ(t.at(xx, yy), 0u);
}

TEST(Text, OverABox)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(4, shades)));
    textcolour(240, 30);
    clearwindow(5);
    FONT before = currentfont;
    movtxy("ab", 20, 10);
    // The box covers the glyphs' rectangle in the background colour; the
    // glyphs are drawn over it in ramp colours.
    EXPECT_EQ(t.at(20, 10), 30u); // level 0 of 'a'
    EXPECT_EQ(t.at(25 + 1, 10 + 1), currentfont.colourtbl[15]); // 'b' level 15
    EXPECT_EQ(currentfont.colourtbl[15], 225u); // (30 x 0 + 240 x 15) / 16
    EXPECT_EQ(t.at(25 + 1, 10), 30u); // 'b' level 0
    EXPECT_EQ(t.at(29, 10), 5u); // past the rectangle
    EXPECT_EQ(t.at(20, 14), 5u);
    // The whole state comes back, text mode and pen included.
    EXPECT_EQ(currentfont.antialias, before.antialias);
    EXPECT_EQ(currentfont.blitter, before.blitter);
    EXPECT_EQ(currentfont.textx, 20);
}

TEST(Text, CentringAndFormatting)
{
    TEXTTESTWINDOW t;
    screenwidth = 200;
    setfont(toblock(buildtestfont(1, letters)));
    textcolour(9, 0);
    textposition(3, 4);
    centertext("AB", 30);
    EXPECT_EQ(currentfont.textx, 3);
    EXPECT_EQ(currentfont.texty, 4);
    EXPECT_EQ(t.at((200 - 8) / 2, 30), 9u);
    // Formatted text is bounded, whatever the length of its values.
    std::string longname(5000, 'A');
    forftextxy(0, 60, "%s%s", longname.c_str(), longname.c_str());
    EXPECT_EQ(currentfont.textx, (TEXTBUFFERSIZE - 1) * 4);
    centerftext(70, "%d", 12);
    clearwindow(0);
    movftxy(1, 1, "%c", 'A');
    EXPECT_EQ(t.at(1, 1), 9u);
    // Not with Shift-JIS fonts.
    setfont(toblock(buildtestfont(1, letters, 6, 2, "FNTF", FONT_SHIFTJIS)));
    try {
        forftextxy(0, 0, "%d", 1);
        ADD_FAILURE();
    } catch (const LIBABORT& a) {
        EXPECT_EQ(a.text, "text function - THIS FUNCTION DOES NOT SUPPORT JIS STRINGS.\n");
        EXPECT_EQ(a.file, "font\\textforf");
        EXPECT_EQ(a.line, 64);
    }
}

TEST(Text, HooksAndMissingCharacters)
{
    TEXTTESTWINDOW t;
    setfont(toblock(buildtestfont(1, letters, 8, 4)));
    textcolour(9, 0);
    static int begins, ends;
    begins = ends = 0;
    currentfont.blitbegin = [] { begins++; };
    currentfont.blitend = [] { ends++; };
    currentfont.adjuster = [](const uint8_t*, int32_t index, int32_t* dx, int32_t* dy) {
        *dx = 0;
        *dy = index * 10;
    };
    fortextxy("AA", 0, 0);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(t.at(4, 10), 9u); // the second A ten rows lower
    EXPECT_EQ(t.at(4, 0), 0u);
    currentfont.adjuster = nullptr;
    // Missing characters: nothing, or a box of maxheight / 4 - 2 by
    // maxheight / 2 advancing maxheight / 4.
    clearwindow(0);
    fortextxy("x", 0, 20);
    EXPECT_EQ(currentfont.textx, 0);
    showmissingcharacters = 1;
    fortextxy("xA", 0, 20);
    showmissingcharacters = 0;
    EXPECT_EQ(currentfont.textx, 3 + 4);
    EXPECT_EQ(t.at(0, 20), getcolour(0xFFAA0000));
    EXPECT_EQ(t.at(0, 25), getcolour(0xFFAA0000));
    EXPECT_EQ(t.at(1, 20), 0u);
    EXPECT_EQ(t.at(0, 26), 0u);
}

// The debug counters: a text past the box its drawer gave, past the
// window's edge (unless sliding on purpose), and a placeholder text, each
// counted once a string; measuring counts nothing.
TEST(Text, CheckCountersCountTextsPastTheirBoxOrWindowAndPlaceholders)
{
    TEXTTESTWINDOW t; // 200 x 100, the standard font's glyphs 8 x 8
    fortextxy("Fits", 10, 10);
    textbox(10, 10, 10 + 8 * 4, 18);
    fortextxy("Fits", 10, 10);
    EXPECT_EQ(textpixels("Too long for the box"), 8 * 20);
    fortextxy("Too long for the box", 10, 10);
    textendbox();
    fortextxy("Too long for the box", 10, 10); // no box now
    EXPECT_EQ(textcheck.pastbox, 1);
    EXPECT_EQ(textcheck.offwindow, 0);
    fortextxy("Edge", 190, 10);
    fortextxy("Above", 10, -4);
    textslide(true);
    fortextxy("Sliding in", -40, 10);
    textslide(false);
    EXPECT_EQ(textcheck.offwindow, 2);
    for (const char* p : {"Text 12", "TEXT 490", "Texte 3", "Testo 881", "Texto 7"})
        fortextxy(p, 10, 40);
    for (const char* p : {"Text", "Text 1a", "Textbook 5", "2 x 45 minutes"})
        fortextxy(p, 10, 40);
    textcheckplaceholder("language text 5, empty");
    EXPECT_EQ(textcheck.placeholder, 6);
    const std::string report = textcheckreport();
    EXPECT_EQ(report.rfind("pastbox 1\noffwindow 2\nplaceholder 6\n", 0), 0u) << report;
    EXPECT_NE(report.find("past its box: \"Too long for the box\""), std::string::npos) << report;
    EXPECT_NE(report.find("placeholder: \"TEXT 490\""), std::string::npos) << report;
    EXPECT_EQ(report.find("off the window: \"Sliding in\""), std::string::npos) << report;
}

// Two different texts drawn over each other before the picture goes out
// count once; the same text again (a shadow, a redraw) and texts side by
// side do not, nor a text drawn where another stood in an earlier picture.
TEST(Text, OverlapCountsDifferentTextsMeetingInOnePicture)
{
    TEXTTESTWINDOW t; // the standard font's glyphs 8 x 8
    video_refresh();
    fortextxy("Group", 10, 10);
    fortextxy("Home", 40, 12); // meets "Group"'s last two letters
    fortextxy("Away", 10, 30); // below, clear
    fortextxy("Day 1", 42, 30); // beside "Away", clear
    fortextxy("Day 1", 43, 31); // its own shadow
    EXPECT_EQ(textcheck.overlap, 1);
    const std::string report = textcheckreport();
    EXPECT_NE(report.find("overlap 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("overlaps: \"Home\" (40,12-72,20) \"Group\""), std::string::npos) << report;
    const uint32_t frame = video_framecount();
    video_refresh();
    if (video_framecount() != frame) {
        fortextxy("Draw", 10, 10); // where "Group" stood a picture ago
        EXPECT_EQ(textcheck.overlap, 1);
    }
    // Labels drawn one after the other on scratch windows, each given up
    // before the next is made (most likely at the same place), in one
    // picture: none is over another.
    for (const char* label : {"Cancel", "Install", "Test"}) {
        WINDOW* scratch = windowdefadr(60, 12, mb_default);
        window(scratch);
        fortextxy(label, 2, 2);
        window(t.w);
        removewindow(scratch);
    }
    EXPECT_EQ(textcheck.overlap, 1);
}

// Paint that hides a text takes it out of the check: a text drawn there
// next, in the same picture, is over nothing. Paint that leaves some of it
// showing, or does not hide it, does not.
TEST(Text, OverlapForgetsTextsUnderOpaquePaint)
{
    struct COVER {
        const char* what;
        std::function<void(WINDOW* screen, WINDOW* other)> paint;
        int overlap;
    };
    // "Second half" stands at 10,10-98,18.
    const std::vector<COVER> covers = {
        {"window cleared", [](WINDOW*, WINDOW*) { clearwindow(0); }, 0},
        {"filled rectangle over it", [](WINDOW*, WINDOW*) { drawrect(8, 8, 100, 12, 3); }, 0},
        {"exactly its rectangle", [](WINDOW*, WINDOW*) { drawrect(10, 10, 88, 8, 3); }, 0},
        {"background put back", [](WINDOW*, WINDOW* other) { movfxya(windowshape(other), 4, 8); }, 0},
        {"strips across its height",
         [](WINDOW*, WINDOW*) {
             drawrect(0, 0, 50, 100, 3);
             drawrect(50, 0, 60, 100, 3);
         },
         0},
        {"strips across its width",
         [](WINDOW*, WINDOW*) {
             drawrect(0, 5, 200, 9, 3);
             drawrect(0, 14, 200, 9, 3);
         },
         0},
        {"the clip leaves half of it",
         [](WINDOW*, WINDOW*) {
             setclip(0, 0, 50, 100);
             clearwindow(0);
             resetclip();
         },
         1},
        {"a pixel short", [](WINDOW*, WINDOW*) { drawrect(10, 10, 88, 7, 3); }, 1},
        {"a hole in the middle", [](WINDOW*, WINDOW*) { drawrect(30, 0, 20, 100, 3); }, 1},
        {"transparent blit",
         [](WINDOW* screen, WINDOW* other) {
             window(other);
             clearwindow(255);
             window(screen);
             tmaskfxya(windowshape(other), 4, 8);
         },
         1},
        {"masked blit opaque all over it", [](WINDOW*, WINDOW* other) { tmaskfxya(windowshape(other), 4, 8); }, 0},
        {"masked blit opaque over half of it", [](WINDOW*, WINDOW* other) { tmaskfxya(windowshape(other), 54, 8); }, 1},
        {"xor rectangle", [](WINDOW*, WINDOW*) { xorrect(0, 0, 200, 100, 3); }, 1},
        {"outline around it", [](WINDOW*, WINDOW*) { drawbox(8, 8, 100, 20, 3); }, 1},
        {"another window cleared",
         [](WINDOW* screen, WINDOW* other) {
             window(other);
             clearwindow(0);
             window(screen);
         },
         1},
    };
    for (const COVER& c : covers) {
        SCOPED_TRACE(c.what);
        TEXTTESTWINDOW t;
        textcheckreset();
        WINDOW* other = windowdefadr(100, 12, mb_default);
        window(other);
        clearwindow(0);
        window(t.w);
        fortextxy("Second half", 10, 10);
        c.paint(t.w, other);
        fortextxy("Second half over", 10, 10);
        EXPECT_EQ(textcheck.overlap, c.overlap);
    }
    // Half of a text cleared: what is left of it still counts, the cleared
    // half no more.
    TEXTTESTWINDOW t;
    textcheckreset();
    fortextxy("Second half", 10, 10);
    drawrect(0, 0, 54, 100, 3);
    fortextxy("Goal", 10, 10);
    EXPECT_EQ(textcheck.overlap, 0);
    fortextxy("Goal!", 20, 10);
    EXPECT_EQ(textcheck.overlap, 1);
}

// A settings panel drawn masked (its corners transparent) with its values
// written on it; a value changed draws the panel again and the new value
// at the old one's place, in the same picture: the panel hid the old value
// wherever its pixels are opaque under the whole text. Where the panel lets
// the old value show (a hole, a shadow, a value off the panel) or no panel
// comes between, the two values are over each other.
TEST(Text, OverlapForgetsAValueUnderItsPanelDrawnAgain)
{
    struct REDRAW {
        const char* what;
        int holex, holey; // a panel pixel that is not opaque (-1: none)
        uint8_t hole;
        int valuex; // where both values stand
        bool panel, shadowed;
        int overlap;
    };
    // The panel: 120 x 24 at 20,20; its values at 30,28 (8 pixels high).
    const std::vector<REDRAW> redraws = {
        {"panel drawn again", -1, -1, 0, 30, true, false, 0},
        {"panel drawn again with its shadow blit", -1, -1, 0, 30, true, true, 0},
        {"a transparent pixel under the value", 15, 10, 255, 30, true, false, 1},
        {"a shadow pixel under the value", 12, 13, 254, 30, true, false, 1},
        {"a transparent corner away from it", 0, 0, 255, 30, true, false, 0},
        {"the value past the panel's edge", -1, -1, 0, 110, true, false, 1},
        {"no panel between", -1, -1, 0, 30, false, false, 1},
    };
    for (const REDRAW& c : redraws) {
        SCOPED_TRACE(c.what);
        TEXTTESTWINDOW t;
        SHAPE* panel = newshape(shapetype(8), 120, 24);
        std::memset(shapepixels(panel), 7, 120 * 24);
        if (c.holex >= 0)
            shapepixels(panel)[c.holey * 120 + c.holex] = c.hole;
        textcheckreset();
        video_refresh();
        auto drawpanel = [&] { c.shadowed ? smaskfxya(panel, 20, 20) : tmaskfxya(panel, 20, 20); };
        drawpanel();
        fortextxy("COM 4", c.valuex, 28);
        if (c.panel)
            drawpanel();
        fortextxy("COM 1", c.valuex, 28);
        EXPECT_EQ(textcheck.overlap, c.overlap);
        video_refresh();
        textcheckpicturedone();
        EXPECT_EQ(textcheck.hidden, 0);
        purgememadr(panel);
    }
}

// The match panel's messages: each one clears the panel, draws its frame and
// its words, all in one picture when two come up at once.
TEST(Text, OverlapNotCountedForAPanelClearedBetweenMessages)
{
    TEXTTESTWINDOW t;
    WINDOW* panel = windowdefadr(160, 28, mb_default);
    window(panel);
    for (const char* message : {"Second half", "Second half over", "Full time"}) {
        clearwindow(254);
        drawbox(0, 0, 159, 27, 10);
        fortextxy(message, 8, 10);
    }
    window(t.w);
    fortextxy("Second half", 8, 10); // the screen, not the panel
    EXPECT_EQ(textcheck.overlap, 0);
    window(panel);
    fortextxy("Extra time", 8, 10); // no clear before it
    EXPECT_EQ(textcheck.overlap, 1);
    window(t.w);
    removewindow(panel);
}

// Paint that hides part of a text in the picture it goes out with, leaving
// the rest showing (a button drawn over a typed line leaves stubs of it),
// counts once the picture has gone out; paint that hides it whole, strips
// that clear it one after the other, a text drawn again at its own place
// after the paint, and paint in a later picture do not. A sprite's
// background put back where it was read brings back what was there at the
// read: a text drawn before the read comes back with it, one drawn after it
// is painted over by the stale pixels.
TEST(Text, HiddenCountsTextsThatLaterPaintLeavesInPart)
{
    struct PAINT {
        const char* what;
        std::function<void()> paint;
        int hidden;
        std::function<void()> before = [] {};
    };
    // A pointer's background: 12 x 18 pixels over the text's middle.
    static SHAPE* grab = nullptr;
    // "Hello there" stands at 10,10-98,18.
    const std::vector<PAINT> paints = {
        {"a button over all but its last two pixels", [] { drawrect(4, 6, 92, 16, 3); }, 1},
        {"a pixel short of its height", [] { drawrect(10, 10, 88, 7, 3); }, 1},
        {"a hole in the middle", [] { drawrect(30, 0, 20, 100, 3); }, 1},
        {"hidden whole", [] { drawrect(8, 8, 100, 12, 3); }, 0},
        {"window cleared", [] { clearwindow(0); }, 0},
        {"strips across its height",
         [] {
             drawrect(0, 0, 50, 100, 3);
             drawrect(50, 0, 60, 100, 3);
         },
         0},
        {"drawn again after the paint",
         [] {
             drawrect(4, 6, 92, 16, 3);
             fortextxy("Hello there", 10, 10);
         },
         0},
        {"in the next picture",
         [] {
             video_refresh();
             drawrect(4, 6, 92, 16, 3);
         },
         0},
        {"beside it", [] { drawrect(120, 0, 20, 100, 3); }, 0},
        {"a flat polygon over all but its last two columns",
         [] {
             const POLYVERTEX q[4] = {{4, 6}, {95, 6}, {95, 22}, {4, 22}};
             fillquad(3, q);
         },
         1},
        {"a flat polygon over all of it",
         [] {
             const POLYVERTEX q[4] = {{4, 6}, {120, 6}, {120, 22}, {4, 22}};
             fillquad(3, q);
         },
         0},
        {"a flat polygon beside it in the next picture",
         [] {
             video_refresh();
             const POLYVERTEX q[4] = {{120, 6}, {150, 6}, {150, 22}, {120, 22}};
             fillquad(3, q);
         },
         0},
        {"xor rectangle", [] { xorrect(0, 0, 200, 100, 3); }, 0},
        {"a background read after it put back",
         [] {
             readcfxya(grab, 40, 6);
             movcfxya(grab, 40, 6);
         },
         0},
        {"a background read before it put back", [] { movcfxya(grab, 40, 6); }, 1,
         [] { readcfxya(grab, 40, 6); }},
        {"a background read after it put back elsewhere",
         [] {
             readcfxya(grab, 70, 30);
             movcfxya(grab, 40, 6);
         },
         1},
    };
    for (const PAINT& p : paints) {
        SCOPED_TRACE(p.what);
        TEXTTESTWINDOW t;
        grab = newshape(shapetype(8), 12, 18);
        textcheckreset();
        video_refresh();
        p.before();
        fortextxy("Hello there", 10, 10);
        p.paint();
        EXPECT_EQ(textcheck.hidden, 0) << "counted before the picture went out";
        video_refresh();
        textcheckpicturedone();
        EXPECT_EQ(textcheck.hidden, p.hidden);
        if (p.hidden) {
            EXPECT_NE(textcheckreport().find("hidden by later paint: \"Hello there\""), std::string::npos);
        }
        purgememadr(grab);
    }
}

// One text drawn twice in a picture where the two copies meet: its shadow
// (a pixel or two off, a drop shadow three down and three to the side) and
// a redraw at its own place are not counted, two
// copies further apart are, as are copies far apart only when they meet.
TEST(Text, DoubledCountsOneTextDrawnOverItselfAtAnotherPlace)
{
    struct SECOND {
        const char* what;
        int x, y;
        bool nextpicture;
        int doubled;
    };
    const std::vector<SECOND> seconds = {
        {"its own place", 10, 10, false, 0},          {"its shadow", 11, 11, false, 0},
        {"a wider shadow", 12, 12, false, 0},         {"three pixels to the right", 13, 10, false, 1},
        {"half a line down", 10, 14, false, 1},       {"clear below", 10, 30, false, 0},
        {"a drop shadow", 13, 13, false, 0},          {"a drop shadow up and left", 7, 7, false, 0},
        {"three across, two down", 13, 12, false, 1}, {"four down and across", 14, 14, false, 1},
        {"in the next picture", 13, 10, true, 0},
    };
    for (const SECOND& c : seconds) {
        SCOPED_TRACE(c.what);
        TEXTTESTWINDOW t;
        textcheckreset();
        video_refresh();
        fortextxy("Kick off", 10, 10);
        if (c.nextpicture)
            video_refresh();
        fortextxy("Kick off", c.x, c.y);
        EXPECT_EQ(textcheck.doubled, c.doubled);
        EXPECT_EQ(textcheck.overlap, 0);
        if (c.doubled) {
            EXPECT_NE(textcheckreport().find("drawn over itself: \"Kick off\""), std::string::npos);
        }
    }
}

// A button's label given but blank, and a button with no pixel on the
// screen; a button without a label of its own (its words in its art) is
// neither.
TEST(Text, ButtonsWithABlankLabelOrDrawnNowhere)
{
    struct BUTTON {
        const char* label;
        int32_t l, t, r, b;
        int blank, nowhere;
    };
    const std::vector<BUTTON> buttons = {
        {"Play", 10, 10, 100, 30, 0, 0}, {nullptr, 10, 10, 100, 30, 0, 0}, {"", 10, 10, 100, 30, 1, 0},
        {"   ", 10, 10, 100, 30, 1, 0},  {" Go ", 10, 10, 100, 30, 0, 0},  {"Play", 10, 10, 10, 30, 0, 1},
        {"Play", 10, 30, 100, 30, 0, 1}, {"Play", 640, 10, 700, 30, 0, 1}, {"Play", 10, 480, 100, 500, 0, 1},
        {"Play", -50, 10, 0, 30, 0, 1},  {"Play", -50, 10, 1, 30, 0, 0},   {"", 700, 10, 720, 30, 1, 1},
    };
    for (const BUTTON& c : buttons) {
        SCOPED_TRACE(std::string(c.label ? c.label : "(none)") + " " + std::to_string(c.l) + "," + std::to_string(c.t) +
                     "-" + std::to_string(c.r) + "," + std::to_string(c.b));
        textcheckreset();
        textcheckbutton("button 5", c.label, c.l, c.t, c.r, c.b, 640, 480);
        EXPECT_EQ(textcheck.blank, c.blank);
        EXPECT_EQ(textcheck.nowhere, c.nowhere);
    }
    const std::string report = textcheckreport();
    EXPECT_NE(report.find("blank 1\nnowhere 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("drawn nowhere: \"button 5\" (700,10-720,30)"), std::string::npos) << report;
}

// Every offending text reaches the note hook as it is found, each time.
TEST(Text, NoteHookHearsEveryOffence)
{
    static std::vector<std::string> heard;
    heard.clear();
    TEXTTESTWINDOW t;
    textcheckreset();
    textchecksetnotehook([](const char* kind, const char* text) { heard.push_back(std::string(kind) + text); });
    for (int i = 0; i < 2; i++)
        fortextxy("Edge", 190, 10);
    textcheckplaceholder("Text 5");
    textchecksetnotehook(nullptr);
    fortextxy("Edge", 190, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"off the window:Edge", "off the window:Edge", "placeholder:Text 5"}));
}

} // namespace

} // namespace kova
