/*
 * Checks the display list through its slots and through the pixels of the hidden page. Shapes have
 * a frame colour unlike their fill, and a patterned page shows whether a background went back to
 * the right place. Tests that draw follow the frame order of FE_movesprites before FE_drawsprites
 * where an item moves or animates. The others check ordering, sizes, parking and the reuse of
 * saved windows.
 */
#include "frontend/fesprite.h"

#include <gtest/gtest.h>

#include "frontend/fetest.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"

namespace kova {
namespace {

class FeSprite : public ::testing::Test {
protected:
    void SetUp() override { fetestinit(); }
    void TearDown() override
    {
        // Gives the windows back, list and spares alike; the reset in the next SetUp only forgets
        // the pointers and would leave them allocated.
        FE_freesprites();
        fetestdone();
    }
    std::vector<int32_t> ids()
    {
        std::vector<int32_t> v;
        for (int i = 0; i < FE_SPRITES && !FE_sprites[i].free; i++)
            v.push_back(FE_sprites[i].id);
        return v;
    }
};

// Id 3 enters at slot 0 and pushes the first 5 to slot 1; the second 5 then takes slot 1, ahead of
// its equal.
TEST_F(FeSprite, ItemsKeepIdOrderAndANewItemGoesBeforeItsEquals)
{
    SHAPE* a = fetestshape(4, 4, 10, 11);
    SHAPE* b = fetestshape(4, 4, 20, 21);
    SHAPE* c = fetestshape(4, 4, 30, 31);
    EXPECT_EQ(FE_addshape(5, 0, 0, a, 0), 0);
    EXPECT_EQ(FE_addshape(3, 0, 0, b, 0), 0);
    EXPECT_EQ(FE_addshape(5, 0, 0, c, 0), 1);
    EXPECT_EQ(ids(), (std::vector<int32_t>{3, 5, 5}));
    EXPECT_EQ(FE_sprites[1].shape, c);
    EXPECT_EQ(FE_sprites[2].shape, a);
    EXPECT_EQ(FE_addshape(7, 0, 0, nullptr, 0), 0) << "a null shape adds nothing";
    EXPECT_EQ(ids().size(), 3u);
}

TEST_F(FeSprite, AFullListRefusesTheEightyFirstItem)
{
    SHAPE* s = fetestshape(2, 2, 1, 1);
    for (int i = 0; i < FE_SPRITES; i++)
        ASSERT_GE(FE_addshape(i, i, 0, s, 0), 0);
    std::vector<int32_t> before = ids();
    EXPECT_EQ(FE_addshape(3, 0, 0, s, 0), -1);
    EXPECT_EQ(FE_addarea(3, 0, 0, 5, 5), -1);
    EXPECT_EQ(ids(), before);
}

TEST_F(FeSprite, RemovingAnIdTakesItsRunAndPutsTheScreenBack)
{
    fetestpattern();
    std::vector<uint8_t> clean = fetestpage();
    SHAPE* s = fetestshape(6, 6, 40, 41);
    FE_addshape(4, 10, 10, s, 0);
    FE_addshape(4, 30, 10, s, 0);
    FE_addshape(6, 50, 10, s, 0);
    FE_drawsprites();
    EXPECT_EQ(fetestpixel(12, 12), 40);
    FE_removesprite(4);
    EXPECT_EQ(ids(), (std::vector<int32_t>{6}));
    EXPECT_EQ(fetestpixel(12, 12), clean[12 * 640 + 12]);
    EXPECT_EQ(fetestpixel(32, 12), clean[12 * 640 + 32]);
    EXPECT_EQ(fetestpixel(52, 12), 40);
    // An id separated from its first run by another id stays.
    FE_addshape(2, 0, 0, s, 0);
    // The copied record still points to the background of item 2; the adds below work because
    // FE_addsprite replaces that pointer.
    FESPRITE r = FE_sprites[0];
    r.id = 9;
    FE_addsprite(r);
    r.id = 8;
    FE_addsprite(r);
    FE_sprites[2].id = 2; // 2, 6, 2, 9: a later item of id 2 apart from the first
    FE_removesprite(2);
    EXPECT_EQ(ids(), (std::vector<int32_t>{6, 2, 9}));
}

TEST_F(FeSprite, AnAnimationStepsAfterMoreThanItsIntervalAndWraps)
{
    SHAPE* frames[3] = {fetestshape(4, 4, 1, 1), fetestshape(4, 4, 2, 2), fetestshape(4, 4, 3, 3)};
    ticks = 100;
    int slot = FE_addanimation(1, 0, 0, 0, 10, frames, 3);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(FE_sprites[0].frameinterval, 10);
    FE_drawsprites();
    struct STEP {
        uint32_t at;
        int32_t frame;
    };
    // Frametick starts at 100 and a step needs more than 10 ticks, so 110 holds and 111 steps,
    // leaving frametick at 110. At 165 it stands at 130, and three steps at once lead back to
    // frame 0.
    for (STEP s : {STEP{110, 0}, STEP{111, 1}, STEP{120, 1}, STEP{121, 2}, STEP{131, 0}, STEP{165, 0}}) {
        ticks = s.at;
        FE_movesprites();
        EXPECT_EQ(FE_sprites[0].frame, s.frame) << "at " << s.at;
        FE_drawsprites();
        EXPECT_EQ(fetestpixel(1, 1), s.frame + 1);
    }
    // At more than 100 frames a second the interval is one tick, never 0.
    FE_freesprites();
    FE_addanimation(1, 0, 0, 0, 500, frames, 3);
    EXPECT_EQ(FE_sprites[0].frameinterval, 1);
    EXPECT_EQ(FE_addanimation(1, 0, 0, 0, 10, frames, 0), -1);
}

TEST_F(FeSprite, TheCursorIsDrawnLastAndOnlyFromSlotZero)
{
    fetestpattern();
    SHAPE* cursor = fetestshape(8, 8, 0xFE, 0xFE);
    SHAPE* box = fetestshape(8, 8, 50, 50);
    FE_addshape(0, 100, 100, cursor, 1);
    FE_addshape(10, 100, 100, box, 0);
    FE_drawsprites();
    // The cursor darkens through the shadow table, over the box drawn first.
    EXPECT_EQ(fetestpixel(101, 101), shadowx[50]);
    // Freeing does not put the screen back, so the next box goes to a place not drawn on before.
    FE_freesprites();
    FE_addshape(10, 200, 200, box, 0);
    FE_drawsprites();
    EXPECT_EQ(fetestpixel(201, 201), 50) << "slot 0 is an ordinary item without a cursor";
}

// The pattern is 4 at the old corner (40, 40) and 7 at the new one (300, 200). If the old
// background were put back again at the new place, the grab there would save it and the final
// comparison of the whole page would fail.
TEST_F(FeSprite, AMovedItemLeavesTheScreenAsItWas)
{
    fetestpattern();
    std::vector<uint8_t> clean = fetestpage();
    SHAPE* s = fetestshape(10, 10, 60, 61);
    FE_addshape(20, 40, 40, s, 0);
    FE_drawsprites();
    FE_movesprite(20, 300, 200);
    FE_movesprites();
    FE_drawsprites();
    EXPECT_EQ(fetestpixel(305, 205), 60);
    FE_removesprite(20);
    EXPECT_EQ(fetestpage(), clean);
}

TEST_F(FeSprite, TextItemsSizeTheirSavedAreaByWidthHeightAndShadows)
{
    struct CASE {
        int32_t width, height, colour, w, h;
    };
    // The plain case adds 2 to the width and 4 to the height; shadow bit 0x80 adds 2 more to both,
    // and 0x40 another 3, so 50 by 10 ends as 57 by 19.
    for (CASE c : {CASE{50, 10, 1, 52, 14}, CASE{50, 10, 0x81, 54, 16}, CASE{50, 10, 0xC1, 57, 19}}) {
        int slot = FE_addtext(30, 100, 100, c.width, c.height, nullptr, c.colour, "ab", 0);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(FE_sprites[slot].width, c.w);
        EXPECT_EQ(FE_sprites[slot].height, c.h);
        EXPECT_EQ(FE_sprites[slot].x, 99);
        EXPECT_EQ(FE_sprites[slot].textx, 1);
        FE_freesprites();
    }
}

// A text item keeps inside the area it saved: a text wider than the width
// its caller gave runs past what is put back and is counted; one sized by
// its own text, or fitting the width, is not.
TEST_F(FeSprite, ATextItemIsHeldToItsArea)
{
    FE_addtext(30, 100, 100, -1, -1, fetestfont(), 1, "Sized by itself", 0);
    FE_addtext(31, 100, 130, 60, -1, fetestfont(), 0xC1, "Fits", 1);
    FE_drawsprites();
    EXPECT_EQ(textcheck.pastbox, 0);
    // Twelve characters of 6 pixels make 72, against a saved width of 20 + 2 = 22.
    FE_addtext(32, 100, 160, 20, -1, fetestfont(), 1, "Far too long", 0);
    FE_drawsprites();
    EXPECT_EQ(textcheck.pastbox, 1);
}

// The cursor is removed before parking so that the reference page holds items 12 and 55 alone.
// Item 55 is taken over, redrawn and given back while a temporary item covers 12; the page must
// then match pixel for pixel.
TEST_F(FeSprite, ParkingAndUnparkingRestoreTheListAndThePixels)
{
    fetestpattern();
    SHAPE* a = fetestshape(12, 12, 70, 71);
    SHAPE* cursor = fetestshape(6, 6, 0xFE, 0xFE);
    FE_addshape(0, 5, 5, cursor, 1);
    FE_addshape(12, 20, 20, a, 0);
    FE_addshape(55, 60, 20, a, 1);
    FE_drawsprites();
    FE_removesprite(0);
    std::vector<uint8_t> page = fetestpage();
    std::vector<int32_t> before = ids();
    EXPECT_EQ(FE_cursorsprite(), nullptr);
    FE_parksprites();
    EXPECT_TRUE(ids().empty());
    FE_takeparkedsprite(55);
    EXPECT_EQ(ids(), (std::vector<int32_t>{55}));
    SHAPE* other = fetestshape(30, 30, 90, 91);
    FE_addshape(100, 10, 10, other, 0);
    FE_drawsprites();
    FE_removesprite(100);
    EXPECT_EQ(FE_giveparkedsprite(55), 0);
    EXPECT_EQ(FE_giveparkedsprite(77), -1);
    FE_unparksprites();
    FE_regrabsprite(55);
    EXPECT_EQ(ids(), (std::vector<int32_t>{12, 55}));
    EXPECT_EQ(fetestpage(), page);
    FE_removesprite(12);
    FE_removesprite(55);
}

TEST_F(FeSprite, ShowWindowDrawsAPictureAtItsOrigin)
{
    fetestpattern();
    // One pixel left of the picture, which starts at x 100, to show that nothing spills over.
    uint8_t outside = fetestpixel(99, 55);
    SHAPE* picture = fetestshape(20, 10, 33, 34, 100, 50);
    FE_showwindow(picture);
    EXPECT_EQ(fetestpixel(105, 55), 33);
    EXPECT_EQ(fetestpixel(99, 55), outside);
    FE_setshapeorigin(picture, 0, 0);
    FE_showwindow(picture);
    EXPECT_EQ(fetestpixel(5, 5), 33);
    FE_showwindow(nullptr);
}

// A background given up serves the next item of its size as a fresh one
// would: no new window, and what a clipped grab leaves unread is zero, not
// the pixels of the item before. FE_freesprites gives the kept ones back.
TEST_F(FeSprite, AGivenUpBackgroundServesTheNextItemAsAFreshOne)
{
    SHAPE* s = fetestshape(8, 4, 40, 41);
    // Measured after the shape is made, so that only window memory counts in the comparisons.
    int32_t before = availablemem();
    drawrect(0, 0, 640, 480, 5);
    FE_addshape(1, 100, 100, s, 0);
    WINDOW* first = FE_sprites[0].background;
    ASSERT_NE(first, nullptr);
    FE_removesprite(1);
    int32_t kept = availablemem();
    drawrect(0, 0, 640, 480, 7);
    FE_addshape(2, 636, 100, s, 0);
    EXPECT_EQ(FE_sprites[0].background, first) << "the kept window is used again";
    EXPECT_EQ(availablemem(), kept);
    const uint8_t* px = shapepixels(windowshape(FE_sprites[0].background));
    // Columns 0 to 3 lie on the screen at 636 to 639 and read 7; the rest lie past its edge and
    // must be 0, not the 5 saved for the first item.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(px[y * 8 + x], x < 4 ? 7 : 0) << x << "," << y;
    FE_freesprites();
    EXPECT_EQ(availablemem(), before);
}

} // namespace
} // namespace kova
