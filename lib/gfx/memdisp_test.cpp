/*
 * Drives the modal memory display with scripted keys and checks the list text it builds, the
 * pixels or monochrome cells it leaves, and the blocks and files it touches. A test reserves
 * blocks, puts the highlight on one through find, then queues keys and enters the display until
 * Esc. Since the display does not return in between, a picture that exists only while it is open
 * is captured by snapshot or monosnapshot, bound to F2 through interpretsub. The selected class is
 * a global that carries over from one run to the next within a test.
 */
#include "lib/gfx/memdisp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/gfxtest.h"
#include "lib/sys/crc.h"
#include "lib/sys/key.h"
#include "lib/sys/print.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "platform/input.h"
#include "platform/keyboard.h"

namespace kova {

namespace {

class MemDisp : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        inittextman();
        initkey();
        typeahead = 15;
    }
    void TearDown() override { keyreset(); }

    // Keys waiting in the ring, then the display on the monochrome monitor
    // until the script's Esc.
    void run(const std::string& script)
    {
        std::string error;
        // A failed assertion here leaves only run, not the calling test, but it does so before the
        // display starts and waits for an Esc that was not queued.
        ASSERT_TRUE(inputscript_load(script, &error)) << error;
        // The keys have to be waiting before the next call, because the display then holds this
        // thread. A script needs an Esc for the list and one more for each view or entry mode
        // still open above it.
        inputscript_advance(1000);
        monomemsizedisplay();
    }
    // Returns the first line of the selected class's list that contains text, -1 for none. Indices
    // shift as blocks come and go, so look a line up again after changing memory. The result less
    // one addresses the gap line ahead of a block.
    int find(const char* text)
    {
        char line[160];
        for (int i = 0; i < memdisplines(); i++) {
            memdisplinetext(i, line, sizeof line);
            if (std::strstr(line, text))
                return i;
        }
        return -1;
    }
    // A text row is 160 bytes: 80 cells, each a character followed by its attribute. Only the
    // characters are taken.
    static std::string monorow(int row)
    {
        std::string s;
        for (int c = 0; c < 80; c++)
            s += char(printbuffer()[row * 160 + c * 2]);
        return s;
    }
};

TEST_F(MemDisp, LinesShowBlocksGapsAndTheirChecks)
{
    auto* a = static_cast<uint8_t*>(reservememadr("alpha", 100, mb_default));
    auto* b = static_cast<uint8_t*>(reservememadr("beta", 40, mb_default));
    reservememadr("gamma", 10, mb_default);
    std::memset(a, 0x5A, 100);
    // gamma was reserved after beta, so the freed bytes lie between two live blocks.
    purgememadr(b);
    char line[160], want[160];
    memdisplinetext(0, line, sizeof line);
    EXPECT_EQ(std::string(line, 10), "MEM BLOCKS");
    int ia = find("alpha");
    ASSERT_GT(ia, 0);
    memdisplinetext(ia, line, sizeof line);
    std::snprintf(want, sizeof want, "alpha        %10x %8x e------00 %04x  ok", 100u, ptr2lin(a), crc16(a, 100));
    EXPECT_EQ(std::string(line), want);
    // The gap the freed block left is a line of its own, ahead of gamma.
    int ig = find("gamma");
    memdisplinetext(ig - 1, line, sizeof line);
    EXPECT_EQ(std::string(line, 10), "     SPACE");
    memdisplinetext(find("LOW"), line, sizeof line);
    EXPECT_NE(std::strstr(line, "------s00 0000  ok"), nullptr) << line;
    // A broken sentinel shows; decimal figures on Y.
    a[100] ^= 0xFF;
    memdisplinetext(ia, line, sizeof line);
    EXPECT_NE(std::strstr(line, "BAD"), nullptr);
    // Byte 100 is the first one past the 100 reserved. Flipping the same bits again restores the
    // sentinel for the rest of the test.
    a[100] ^= 0xFF;
    run("0 key y\n0 key esc");
    memdisplinetext(ia, line, sizeof line);
    EXPECT_NE(std::strstr(line, "       100 "), nullptr) << line;
    // What the monochrome monitor showed last.
    EXPECT_EQ(monorow(0).substr(0, 5), "  HW=");
    EXPECT_EQ(monorow(3).substr(0, 10), "MEM BLOCKS");
    EXPECT_EQ(monorow(24).substr(0, 26), "     (seb. .ccc .ahr piii)");
    EXPECT_EQ(printbuffer()[3 * 160 + 1], 0x70); // the highlighted line
}

// Counts calls of the hook. The lambda put in membreak captures nothing, so the counter has to
// live outside the test.
int breaks = 0;

TEST_F(MemDisp, DelFreesBlocksButNotGapsOrSystemRecords)
{
    breaks = 0;
    membreak = [](MEMBLOCK*) { breaks++; };
    reservememadr("alpha", 100, mb_default);
    void* b = reservememadr("beta", 40, mb_default);
    reservememadr("gamma", 10, mb_default);
    purgememadr(b);
    // Counted after the purge, so the gap line is included. Del on the gap, on LOW or on the head
    // line must leave this number as it is.
    int lines = memdisplines();
    memdisphighlight = find("gamma") - 1;
    run("0 key del\n0 key esc");
    EXPECT_EQ(memdisplines(), lines);
    memdisphighlight = find("LOW");
    run("0 key del\n0 key b\n0 key esc");
    EXPECT_EQ(memdisplines(), lines);
    memdisphighlight = 0;
    run("0 key del\n0 key esc");
    EXPECT_EQ(memdisplines(), lines);
    memdisphighlight = find("gamma");
    // The key toggles: this press sets MB_BREAK and the one in the next run clears it. A count of
    // 1 over both runs shows that neither setting the flag nor the Del afterwards called the hook.
    run("0 key b\n0 key esc");
    EXPECT_TRUE(findnamedmemblock("gamma")->flags & MB_BREAK);
    run("0 key b\n0 key del\n0 key esc");
    EXPECT_EQ(breaks, 1); // the break point fired as it was cleared
    EXPECT_EQ(findnamedmemblock("gamma"), nullptr);
}

TEST_F(MemDisp, BackspaceWrapsToTheHighestClassWithBlocks)
{
    // The wrap shows only with blocks in both classes. The second Backspace then goes from 2
    // straight to 0, past class 1.
    ASSERT_TRUE(memclass[0].first && memclass[2].first);
    run("0 key backspace\n0 key esc");
    EXPECT_EQ(memdispclass, 2);
    run("0 key backspace\n0 key esc");
    EXPECT_EQ(memdispclass, 0);
    // On a gap line, [ and ] step through the classes too.
    void* a = reservememadr("alpha", 100, mb_default);
    reservememadr("beta", 10, mb_default);
    purgememadr(a);
    // The class is back at 0 by now, which matters because find searches only the selected class.
    memdisphighlight = find("beta") - 1;
    run("0 key rbracket\n0 key esc");
    EXPECT_EQ(memdispclass, 2);
}

TEST_F(MemDisp, HexDumpEditsOnlyInsideTheBlock)
{
    auto* p = static_cast<uint8_t*>(reservememadr("bytes", 20, mb_default));
    std::memset(p, 0, 20);
    memdisphighlight = find("bytes");
    // Digits fill the high nibble first: 4 and 1 make 0x41, and the cursor moves on. After m,
    // typed characters are stored as they are until Esc. On the last byte 7, f and 3 give 0x70,
    // 0x7F and 0x3F, the third digit landing on the same byte again.
    run("0 key enter\n0 key 4\n0 key 1\n0 key m\n0 type x\n0 key esc\n0 key end\n0 key end\n0 key end\n"
        "0 key 7\n0 key f\n0 key 3\n0 key esc\n0 key esc");
    EXPECT_EQ(p[0], 0x41);
    EXPECT_EQ(p[1], 'x');
    EXPECT_EQ(p[19], 0x3F); // the last byte: the cursor stays on it
    // An intact sentinel shows that no digit was written past byte 19.
    EXPECT_EQ(checksentinelz(findnamedmemblock("bytes")), 1);
}

TEST_F(MemDisp, NumberedDumpsTakeTheFirstFreeName)
{
    SCRATCHDRIVE drive;
    drive.put("MEMMAP00.TXT", "x");
    drive.put("MEMMAP01.TXT", "x");
    reservememadr("alpha", 100, mb_default);
    // Writing a dump must not move the high water mark.
    ptrdiff_t hw = highwater;
    run("0 key p\n0 key esc");
    EXPECT_EQ(highwater, hw);
    ASSERT_TRUE(drive.exists("MEMMAP02.TXT"));
    std::vector<uint8_t> f = drive.get("MEMMAP02.TXT");
    std::string text(f.begin(), f.end());
    // rfind with position 0 tests for a prefix. The comparison stops at the date, which differs
    // from run to run.
    EXPECT_EQ(text.rfind(std::string(40, '*') + "\n* FILE: MEMMAP02.TXT\n* DATE: ", 0), 0u) << text;
    EXPECT_NE(text.find("hexmemdsp = ON\n\n"), std::string::npos);
    EXPECT_NE(text.find("IDX     NAME           SIZE    ADR    FLAG\n000 MEM BLOCKS"), std::string::npos);
    EXPECT_NE(text.find(" alpha        0000000064 "), std::string::npos) << text;
    // With 00 to 99 all taken the number becomes "xx"; the MEMSHP series has no files yet and
    // still starts at 00.
    for (int n = 0; n < 100; n++) {
        char name[24];
        std::snprintf(name, sizeof name, "MEMMAP%02d.TXT", n);
        drive.put(name, "x");
    }
    char name[16];
    memdumpname("xxMMAP??.TXT", name);
    EXPECT_STREQ(name, "MEMMAPxx.TXT");
    memdumpname("MEMSHP??.TXT", name);
    EXPECT_STREQ(name, "MEMSHP00.TXT");
}

} // namespace

namespace {

std::vector<uint8_t> shot;
// Runs in the middle of the display's own drawing, so the current window is saved, swapped for the
// whole screen to read every pixel, and put back before the display goes on.
void snapshot()
{
    WINDOW saved[2];
    savewindow(saved);
    window(&screenwindow);
    shot.clear();
    for (int y = 0; y < screenheight; y++)
        for (int x = 0; x < screenwidth; x++)
            shot.push_back(uint8_t(readpixel(x, y)));
    restorewindow(saved);
}

TEST_F(MemDisp, GraphicsScreenColoursTheLines)
{
    initgraphics(640, 480, 8);
    uint8_t pal[768];
    // The checks count palette indices, so each expected colour gets one entry: 0 black, 1 white,
    // 2 yellow, 3 cyan, 4 red. The other 251 are the same grey and cannot be mistaken for one of
    // them.
    for (int i = 0; i < 768; i++)
        pal[i] = 32;
    const uint8_t fixed[] = {0, 0, 0, 63, 63, 63, 63, 63, 20, 0, 42, 42, 42, 0, 0};
    std::memcpy(pal, fixed, sizeof fixed);
    vgapalette(0, 256, pal);
    void* b = reservememadr("beta", 40, mb_default);
    reservememadr("gamma", 10, mb_default);
    purgememadr(b);
    memdisphighlight = 0;
    interpretsub(0x3C00, snapshot); // F2 looks at the screen
    std::string error;
    ASSERT_TRUE(inputscript_load("0 key f2\n0 key esc", &error)) << error;
    inputscript_advance(1);
    memsizedisplay();
    ASSERT_EQ(shot.size(), size_t(640 * 480));
    // Counts the pixels of one colour in a text row, 8 scan lines of 640 or 5120 pixels. More than
    // 20 stands for the strokes of text, more than 2000 for a background.
    auto count = [&](int row, uint8_t colour) {
        int n = 0;
        for (int y = row * 8; y < row * 8 + 8; y++)
            for (int x = 0; x < 640; x++)
                n += shot[size_t(y * 640 + x)] == colour;
        return n;
    };
    EXPECT_GT(count(0, 2), 20); // yellow head line on black
    EXPECT_GT(count(0, 0), 2000);
    EXPECT_GT(count(3, 3), 20); // highlighted: cyan on white
    EXPECT_GT(count(3, 1), 2000);
    int space = find("gamma") - 1 + 3; // the gap: black on red
    EXPECT_GT(count(space, 4), 2000);
    EXPECT_GT(count(space + 1, 3), 20); // gamma: cyan on black
    // Leaving clears the screen.
    snapshot();
    EXPECT_EQ(std::count(shot.begin(), shot.end(), 0), 640 * 480);
}

TEST_F(MemDisp, CursorLineAndColourLinesAreReadable)
{
    initgraphics(640, 480, 8);
    uint8_t pal[768];
    for (int i = 0; i < 768; i++)
        pal[i] = 32;
    // Entries 5 and 6 add a green and a blue for the G= and B= lines of the palette view.
    const uint8_t fixed[] = {0, 0, 0, 63, 63, 63, 63, 63, 20, 0, 42, 42, 42, 0, 0, 0, 42, 0, 0, 0, 42};
    std::memcpy(pal, fixed, sizeof fixed);
    vgapalette(0, 256, pal);
    auto* p = static_cast<uint8_t*>(reservememadr("bytes", 20, mb_default));
    std::memset(p, 0, 20);
    memdisphighlight = find("bytes");
    interpretsub(0x3C00, snapshot);
    auto count = [&](int row, uint8_t colour) {
        int n = 0;
        for (int y = row * 8; y < row * 8 + 8; y++)
            for (int x = 0; x < 640; x++)
                n += shot[size_t(y * 640 + x)] == colour;
        return n;
    };
    // The hex dump: its cursor line is black text on white.
    std::string error;
    ASSERT_TRUE(inputscript_load("0 key enter\n0 key f2\n0 key esc\n0 key esc", &error)) << error;
    inputscript_advance(1);
    memsizedisplay();
    // Rows with a white background: exactly one of the 60 may be lit, and it must hold black text
    // as well.
    int lit = 0;
    for (int row = 0; row < 60; row++)
        if (count(row, 1) > 2000) {
            lit++;
            EXPECT_GT(count(row, 0), 20) << "row " << row;
        }
    EXPECT_EQ(lit, 1);
    // The palette: R=, G= and B= in their own colours, one under the other.
    ASSERT_TRUE(inputscript_load("0 type T\n0 key f2\n0 key esc\n0 key esc", &error)) << error;
    inputscript_advance(1);
    memsizedisplay();
    bool found = false;
    // Looks for three neighbouring rows in red, green and blue wherever the view puts them. Each
    // must lack a neighbour's colour, so one row showing several colours does not pass.
    for (int row = 0; row + 2 < 60 && !found; row++)
        found = count(row, 4) > 20 && count(row, 5) == 0 && count(row + 1, 5) > 20 && count(row + 1, 4) == 0 &&
            count(row + 2, 6) > 20 && count(row + 2, 5) == 0 && count(row, 1) == 0;
    EXPECT_TRUE(found);
}

} // namespace

namespace {

std::string monoshot;
// Keeps the top three rows, with zero cells read as blanks and trailing blanks cut. On a blank row
// find_last_not_of gives npos, npos + 1 wraps to 0, and the erase leaves an empty line.
void monosnapshot()
{
    monoshot.clear();
    for (int r = 0; r < 3; r++) {
        std::string row;
        for (int c = 0; c < 80; c++)
            row += char(printbuffer()[r * 160 + c * 2] ? printbuffer()[r * 160 + c * 2] : ' ');
        row.erase(row.find_last_not_of(' ') + 1);
        monoshot += row + "\n";
    }
}

TEST_F(MemDisp, ShapeDisplayStaysInsideItsBlock)
{
    interpretsub(0x3C00, monosnapshot); // F2 looks at the monitor
    // The count is at byte 8 and the directory starts at 16, 8 bytes an entry: a name and an
    // offset. Both entries point at the one header at 32, so only the name tells them apart, and
    // "!xyz" is the one counted as a no show.
    std::vector<uint8_t> file(64, 0);
    std::memcpy(file.data(), "SHPI", 4);
    putle32(file.data() + 4, 64);
    putle32(file.data() + 8, 2);
    std::memcpy(file.data() + 16, "abcd", 4);
    putle32(file.data() + 20, 32);
    std::memcpy(file.data() + 24, "!xyz", 4);
    putle32(file.data() + 28, 32);
    SHAPE header;
    setshapeheader(&header, SHAPE_8, 4, 4);
    std::memcpy(file.data() + 32, header.raw, 16);
    toblock(file, "shapes");
    memdisphighlight = find("shapes");
    run("0 key s\n0 key f2\n0 key esc\n0 key esc");
    EXPECT_EQ(monoshot,
              "Num = 2, # packed = 0, # not packed = 1, # no shows = 1\n"
              "'abcd': 4x4x8,@ 0,0,Center 0,0,Unpacked\ntype 7b, next 00000\n");
    // A header that claims far more than the block holds: the display asks,
    // then reads only what lies inside.
    std::vector<uint8_t> junk(32, 0xEE);
    // The count claims 50000 shapes, but 32 bytes less the 16 before the directory leave room for
    // 2 entries, hence Num = 2. Their offsets, made of 0xEE bytes, point far outside the block.
    putle32(junk.data() + 8, 50000);
    toblock(junk, "junk");
    memdisphighlight = find("junk");
    run("0 key s\n0 key y\n0 key f2\n0 key x\n0 key esc");
    EXPECT_EQ(monoshot,
              "Num = 2, # packed = 0, # not packed = 0, # no shows = 2\n"
              "There are no shapes that can be shown!\n\n");
    // Answering n returns to the list, so a single Esc ends the run.
    run("0 key s\n0 key n\n0 key esc");
}

} // namespace

namespace {

TEST_F(MemDisp, PaletteStepsAndEditsThroughTheDac)
{
    uint8_t pal[768] = {};
    // The last colour starts with red at 63 and green at 0, so R and g press against both limits.
    pal[3 * 255] = 63;
    vgapalette(0, 256, pal);
    interpretsub(0x3C00, monosnapshot);
    // Left from the first colour wraps to the last; R raises, g lowers
    // within 0-63; Up from the top row goes to the previous column's end.
    run("0 type T\n0 key left\n0 type RRg\n0 key f2\n0 key right\n0 key up\n0 key esc\n0 key esc");
    getvgapalette(0, 256, pal);
    EXPECT_EQ(pal[3 * 255], 63);
    EXPECT_EQ(pal[3 * 255 + 1], 0);
    EXPECT_EQ(monoshot, "255 (FF)\nR=63\nG=00\n");
    run("0 type T\n0 key end\n0 key end\n0 key down\n0 type G\n0 key esc\n0 key esc");
    getvgapalette(0, 256, pal);
    EXPECT_EQ(pal[3 * 0 + 1], 1); // End twice is 255; Down from the last row wraps to column 0
}

TEST_F(MemDisp, WindowDisplayChecksTheRecord)
{
    initrow();
    WINDOW* w = createwindowadr(16, 8, 8, mb_default);
    // The data is longer than a WINDOW, so it must be turned down for its contents, not its size.
    toblock(std::vector<uint8_t>(sizeof(WINDOW) + 8, 0x7F), "notawin");
    interpretsub(0x3C00, monosnapshot);
    memdisphighlight = find("notawin");
    run("0 key w\n0 key f2\n0 key esc\n0 key esc");
    EXPECT_EQ(monoshot.substr(0, 15), "Invalid Window\n");
    MEMBLOCK* b = findcontainingmemblock(w);
    char name[13] = {};
    // Twelve bytes are copied into a zeroed 13, which ends the name even if it fills the field.
    std::memcpy(name, b->name, 12);
    memdisphighlight = find(name);
    ASSERT_GT(memdisphighlight, 0);
    run("0 key w\n0 key f2\n0 key esc\n0 key esc");
    EXPECT_EQ(monoshot.substr(0, 15), "Window 16x8x8\n\n");
}

} // namespace

namespace {

TEST_F(MemDisp, ShapeListDumpNamesEveryShape)
{
    SCRATCHDRIVE drive;
    std::vector<uint8_t> file(64, 0);
    putle32(file.data() + 4, 64);
    putle32(file.data() + 8, 1);
    std::memcpy(file.data() + 16, "abcd", 4);
    putle32(file.data() + 20, 32);
    SHAPE header;
    // The last four arguments come back as cx/cy 1/2 and x/y 3/4, in that order, though the dump
    // prints x/y first.
    setshapeheader(&header, SHAPE_8, 4, 4, 1, 2, 3, 4);
    std::memcpy(file.data() + 32, header.raw, 16);
    toblock(file, "shapes");
    memdisphighlight = find("shapes");
    // The file's name is shown for 20 BIOS ticks: let them run.
    std::atomic<bool> stop{false};
    // The display waits on this thread, so the ticks must come from another. A failed assertion in
    // run returns here, so the thread is still stopped and joined; destroying it unjoined would
    // end the program.
    std::thread clock([&] {
        while (!stop) {
            biosticks++;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    run("0 key s\n0 key p\n0 key esc\n0 key esc");
    stop = true;
    clock.join();
    std::vector<uint8_t> f = drive.get("MEMSHP00.TXT");
    std::string text(f.begin(), f.end());
    EXPECT_NE(text.find("* FILE: MEMSHP00.TXT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Shape file name: shapes\nShape file size: 64\nNumber of shapes: 1\n\n"
                        "'abcd' @ 000032, bytes =   4, rows =   4, x/y =   3/  4, cx/cy =   1/  2 unpacked\n"),
              std::string::npos)
        << text;
}

} // namespace

} // namespace kova
