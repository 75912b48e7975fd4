/*
 * These tests pin down window creation, the sharing and merging of offset tables, validation,
 * clipping and selection, mostly by reading the records and the row space directly. The fixture
 * gives each test a row space that is one free segment, so table positions and sizes can be worked
 * out by hand. Several failures are tried in both forms, the one that returns null or 0 and the
 * one that aborts.
 */
#include "lib/gfx/window.h"

#include <gtest/gtest.h>

#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
    }
};

TEST_F(Window, CreatedWindowCarriesAShapeHeaderAndItsTables)
{
    WINDOW* w = createwindowadr(33, 7, 8, mb_default);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->wwidth, 33);
    EXPECT_EQ(w->wheight, 7);
    EXPECT_EQ(w->maxx, 33);
    EXPECT_EQ(w->maxy, 7);
    EXPECT_EQ(w->type, 0x7B);
    EXPECT_EQ(w->wbytes, 33);
    EXPECT_EQ(w->wram, 0);
    SHAPE* s = windowshape(w);
    EXPECT_EQ(shapetypebyte(s), 0x7B);
    EXPECT_EQ(shapewidth(s), 33);
    EXPECT_EQ(shapeheight(s), 7);
    EXPECT_EQ(shapeattach(s), 0);
    for (int y = 0; y < 7; y++)
        EXPECT_EQ(w->wrowtbl[y], 16 + y * 33);
    for (int x = 0; x < 33; x++)
        EXPECT_EQ(w->wbpptbl[x], x);
    // The pixels lie where the shape's rows are: the window is a shape.
    EXPECT_EQ(w->wshape + w->wrowtbl[3] + w->wbpptbl[5], shapepixels(s) + 3 * 33 + 5);
    removewindow(w);
}

TEST_F(Window, PitchIsTheRowInWholeBytes)
{
    struct {
        // The pitch follows from the effective depth, which rounds odd depths up: 9 pixels at
        // depth 1 take 2 bits each, 18 bits, rounded to 24 or 3 bytes; depth 15 counts as 16, so 3
        // pixels take 6 bytes.
        int width, bpp, pitch;
    } cases[] = {{5, 4, 3}, {6, 4, 3}, {3, 8, 3}, {3, 15, 6}, {3, 16, 6}, {3, 24, 9}, {3, 32, 12}, {9, 1, 3}};
    for (auto& c : cases) {
        WINDOW* w = createwindowadr(c.width, 2, c.bpp, mb_default);
        EXPECT_EQ(w->wbytes, c.pitch) << c.width << "x" << c.bpp;
        removewindow(w);
    }
}

TEST_F(Window, EqualWindowsShareTablesAndRemovingOneKeepsTheOther)
{
    WINDOW* a = createwindowadr(64, 48, 16, mb_default);
    WINDOW* b = createwindowadr(64, 48, 16, mb_default);
    EXPECT_EQ(a->wrowtbl, b->wrowtbl);
    EXPECT_EQ(a->wbpptbl, b->wbpptbl);
    int32_t* rows = b->wrowtbl;
    // The shared tables drop from two users to one, so the entries must survive; 64 pixels of 16
    // bits give the step of 128.
    removewindow(a);
    for (int y = 0; y < 48; y++)
        EXPECT_EQ(rows[y], 16 + y * 128);
    // A window of other geometry gets its own tables, not the shared ones.
    WINDOW* c = createwindowadr(64, 48, 8, mb_default);
    EXPECT_NE(c->wrowtbl, rows);
    EXPECT_EQ(c->wbpptbl[1], 1);
    removewindow(b);
    removewindow(c);
}

TEST_F(Window, TablesSharedOnlyWhenEveryEntryMatches)
{
    // A 1-bit and a 4-bit window agree in their first two column entries but
    // not beyond; they must not share.
    WINDOW* one = createwindowadr(40, 2, 1, mb_default);
    WINDOW* four = createwindowadr(40, 2, 4, mb_default);
    // Depth 1 counts 2 bits a pixel, giving columns 0, 0, 0, 0, 1, against 0, 0, 1, 1 for depth 4;
    // the third entry tells them apart.
    EXPECT_NE(one->wbpptbl, four->wbpptbl);
    for (int x = 0; x < 40; x++)
        EXPECT_EQ(four->wbpptbl[x], x / 2);
    removewindow(one);
    removewindow(four);
}

TEST_F(Window, RowSpaceMergesFreedSegments)
{
    int32_t* a = addrow(0, 1, 0, 100);
    int32_t* b = addrow(5, 1, 0, 100);
    int32_t* c = addrow(9, 1, 0, 100);
    ASSERT_TRUE(a && b && c);
    // This order tries each kind of merge: b has used neighbours, a takes in b after it (100 + 100
    // + 2 = 202), and c joins the free tail after it and the 202 before it.
    removerow(b);
    removerow(a);
    removerow(c);
    // Everything free again: one segment of the whole space.
    EXPECT_EQ(rowtblstart[0], rowspace - 2);
    EXPECT_EQ(rowtblstart[1], 0);
    EXPECT_EQ(addrow(0, 1, 0, rowspace - 2), rowtblstart + 2);
}

TEST_F(Window, RowSpaceExhaustedGivesNullAndCreationFailsCleanly)
{
    EXPECT_EQ(addrow(0, 1, 0, rowspace), nullptr);
    restorerow();
    rowspace = 300;
    initrow();
    int32_t before = largestunused();
    // Of 298 free entries the row table takes 100 and leaves 196, too few for 200 columns. The
    // second table fails, so the first must be released as well as the block.
    EXPECT_EQ(createwindowadrz(200, 100, 8, mb_default), nullptr);
    // The block is given back, not lost.
    EXPECT_EQ(largestunused(), before);
    EXPECT_LIBABORT(createwindowadr(200, 100, 8, mb_default), "createwindowblock - OUT OF ROW SPACE");
}

TEST_F(Window, InitrowNeedsTwoHundredAndFourWords)
{
    restorerow();
    rowspace = 203;
    EXPECT_LIBABORT(initrow(), "initrow - INSUFFICIENT ROW TABLE SPACE (203)");
    rowspace = 204;
    initrow();
    EXPECT_EQ(rowtblstart[0], 202);
    restorerow();
    EXPECT_EQ(rowtblstart, nullptr);
}

TEST_F(Window, CreationFailures)
{
    // Every abort restores the display, the row space with it: start it again.
    EXPECT_EQ(createwindowadrz(16385, 10, 8, mb_default), nullptr);
    EXPECT_LIBABORT(createwindowadr(10, 8193, 8, mb_default), "createwindow - INVALID WINDOW DIMENSIONS");
    initrow();
    EXPECT_LIBABORT(createwindowadr(10, 10, 33, mb_default), "createwindow - INVALID WINDOW DIMENSIONS");
    initrow();
    // 64,000,000 bytes of pixels pass the size limits, so it is the reservation that fails.
    EXPECT_LIBABORT(createwindowadr(4000, 4000, 32, mb_default), "createwindow - OUT OF MEMORY");
    EXPECT_EQ(rowtblstart, nullptr);
    // Without initrow after the abort, creation stops at the missing row space before it looks at
    // the size.
    EXPECT_EQ(createwindowadrz(10, 10, 8, mb_default), nullptr);
    EXPECT_LIBABORT(createwindowadr(10, 10, 8, mb_default), "ROW TABLE MANAGER NOT INITIALIZED");
}

TEST_F(Window, SetclipClampsWithoutReordering)
{
    WINDOW* w = createwindowadr(640, 480, 8, mb_default);
    window(w);
    setclip(-10, 5, 2000, 3000);
    EXPECT_EQ(currentwindow.minx, 0);
    EXPECT_EQ(currentwindow.miny, 5);
    EXPECT_EQ(currentwindow.maxx, 640);
    EXPECT_EQ(currentwindow.maxy, 480);
    setclip(300, 0, 100, 480);
    EXPECT_EQ(currentwindow.minx, 300);
    EXPECT_EQ(currentwindow.maxx, 100);
    // The record itself is untouched until the next selection.
    EXPECT_EQ(w->minx, 0);
    setclipwindow(w, 1, 2, 3, 4);
    EXPECT_EQ(currentwindow.minx, 300);
    // Selecting again copies the changed record, which replaces the clip set on currentwindow.
    window(w);
    EXPECT_EQ(currentwindow.maxy, 4);
    resetclip();
    EXPECT_EQ(currentwindow.maxx, 640);
    removewindow(w);
}

TEST_F(Window, ValidationNamesTheBadField)
{
    // No tables or pixels are needed, since validation reads only the numeric fields.
    WINDOW w{};
    w.wwidth = 10;
    w.wheight = 10;
    w.wbpp = 0;
    w.maxx = w.maxy = 10;
    EXPECT_EQ(checkwindowz(&w), 0);
    EXPECT_LIBABORT(checkwindow(&w), "checkwindow - BAD WINDOW FIELD 'bpp'.\nVALUE IS 0.  SHOULD BE 1..32.");
    w.wbpp = 8;
    EXPECT_EQ(checkwindowz(&w), 1);
    w.maxy = 20000;
    // window aborts before the copy, so this call leaves currentwindow as it was.
    EXPECT_LIBABORT(window(&w), "'maxy'");
    // windowz copies even a bad record.
    windowz(&w);
    EXPECT_EQ(currentwindow.maxy, 20000);
}

TEST_F(Window, SaveAndRestoreWindowState)
{
    WINDOW* a = createwindowadr(20, 10, 8, mb_default);
    WINDOW* b = createwindowadr(30, 10, 8, mb_default);
    screenwindow = *b;
    window(a);
    // This clip exists only in currentwindow, so maxx = 5 after the restore shows that the copy
    // was saved, not a's own record.
    setclip(1, 1, 5, 5);
    WINDOW saved[2];
    savewindow(saved);
    window(b);
    screenwindow = *a;
    restorewindow(saved);
    EXPECT_EQ(currentwindow.wwidth, 20);
    EXPECT_EQ(currentwindow.maxx, 5);
    EXPECT_EQ(screenwindow.wwidth, 30);
    removewindow(a);
    removewindow(b);
}

} // namespace

} // namespace kova
