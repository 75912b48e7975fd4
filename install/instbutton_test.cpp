#include "install/instbutton.h"

#include <gtest/gtest.h>

#include "install/instuitest.h"
#include "lib/gfx/shape.h"

namespace kova {
namespace {

struct InstallButtons : INSTUI {
    BUTTON cancel{}, test{};
    void SetUp() override
    {
        INSTUI::SetUp();
        // As the screens do: OK on Enter, two buttons of their own.
        donebutton.key = 28;
        enabledoneback();
        backbutton.enable = 0;
        createbutton(&cancel, 470, 420, 77, 0, 5, 0, canup, candn, nullptr, nullptr, &bgshape, "Cancel", 0);
        createbutton(&test, 220, 420, 78, 0, 6, 0, testup, testdn, nullptr, nullptr, &bgshape, nullptr, 0);
    }
    // One pass of a screen loop: pointer, buttons and sliders.
    int poll(int x, int y, int buttons)
    {
        mx = x;
        my = y;
        mbuttons = buttons;
        pass();
        readallsliders();
        return readallbuttons();
    }
    // A point on Cancel and its picture's last pixel, wherever the art puts it.
    int onx() const { return shapecentrex(canup) + 30; }
    int ony() const { return shapecentrey(canup) + 10; }
    int lastx() const { return shapecentrex(canup) + shapewidth(canup) - 1; }
    int lasty() const { return shapecentrey(canup) + shapeheight(canup) - 1; }
    int pollkey(int scan, bool down)
    {
        key(scan, down);
        return poll(mx, my, mbuttons);
    }
};

TEST_F(InstallButtons, APressCountsWhenReleasedOnTheButton)
{
    EXPECT_EQ(poll(onx(), ony(), 1), -1);
    EXPECT_EQ(activebutton, &cancel);
    EXPECT_EQ(cancel.state, 1);
    EXPECT_EQ(mouseok, 0);
    EXPECT_EQ(poll(10, 10, 1), -1); // moved off: shown up
    EXPECT_EQ(cancel.state, 0);
    EXPECT_EQ(poll(10, 10, 0), -1); // released off it: nothing
    EXPECT_EQ(activebutton, nullptr);
    EXPECT_EQ(mouseok, 1);
    // Moving back on before the release activates it.
    poll(onx(), ony(), 1);
    poll(10, 10, 1);
    poll(lastx(), lasty(), 1); // the shape's last pixel
    EXPECT_EQ(poll(lastx(), lasty(), 0), 77);
    EXPECT_EQ(cancel.butpress, 1);
    EXPECT_EQ(cancel.state, 0);
}

TEST_F(InstallButtons, APressOnEmptySpaceIsIgnoredUntilReleased)
{
    EXPECT_EQ(poll(10, 10, 1), -1);
    EXPECT_EQ(poll(onx(), ony(), 1), -1);
    EXPECT_EQ(activebutton, nullptr);
    EXPECT_EQ(poll(onx(), ony(), 0), -1);
    poll(onx(), ony(), 1);
    EXPECT_EQ(poll(onx(), ony(), 0), 77);
}

TEST_F(InstallButtons, EnterActivatesTheFocusedButtonElseTheEnterButton)
{
    mx = 10;
    my = 10;
    EXPECT_EQ(pollkey(28, true), -1);
    EXPECT_EQ(pollkey(28, false), 12);
    // Tab order: OK (slot 0), then the table in reading order.
    EXPECT_EQ(allbuttons[2], &test);
    EXPECT_EQ(allbuttons[3], &cancel);
    std::vector<int> zones;
    for (int i = 0; i < 4; i++) {
        pollkey(15, true);
        zones.push_back(buttonzone);
        pollkey(15, false);
    }
    EXPECT_EQ(zones, (std::vector<int>{1, 3, 4, 1}));
    key(42, true);
    pollkey(15, true);
    EXPECT_EQ(buttonzone, 4); // Shift+Tab wraps backwards
    pollkey(15, false);
    key(42, false);
    EXPECT_EQ(pollkey(28, true), -1);
    EXPECT_EQ(pollkey(28, false), 77);
    // A disabled button loses the focus.
    cancel.enable = 0;
    poll(10, 10, 0);
    EXPECT_EQ(buttonzone, 0);
}

TEST_F(InstallButtons, EscPressesOKWhileTheBackButtonIsDisabled)
{
    donebutton.key = 59;
    EXPECT_EQ(pollkey(1, true), -1);
    EXPECT_EQ(pollkey(1, false), 12);
    backbutton.enable = 1;
    pollkey(1, true);
    EXPECT_EQ(pollkey(1, false), 13);
}

TEST_F(InstallButtons, RadioGroupsKeepOneSelected)
{
    BUTTON a{}, b{};
    createbutton(&a, 395, 108, 201, 0, 7, 3, recup, recdn, recsup, nullptr, &bgshape, nullptr, 0);
    createbutton(&b, 395, 148, 202, 0, 8, 3, maxup, maxdn, maxsup, nullptr, &bgshape, nullptr, 0);
    poll(400, 110, 1);
    EXPECT_EQ(poll(400, 110, 0), 201);
    EXPECT_EQ(a.state, -1);
    poll(400, 110, 1);
    EXPECT_EQ(poll(400, 110, 0), -1); // the selected member does not answer
    poll(400, 150, 1);
    EXPECT_EQ(poll(400, 150, 0), 202);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.on, 0);
    EXPECT_EQ(b.on, 1);
}

TEST_F(InstallButtons, TheTableRunsInReadingOrder)
{
    initbuttons();
    BUTTON b[6]{};
    const int16_t at[6][2] = {{300, 100}, {100, 110}, {100, 200}, {500, 95}, {400, 310}, {405, 300}};
    for (int i = 0; i < 6; i++)
        createbutton(&b[i], at[i][0], at[i][1], int16_t(i), 0, 0, 0, canup, candn, nullptr, nullptr, &bgshape,
                     nullptr, 0);
    const BUTTON* expected[] = {&b[1], &b[0], &b[3], &b[2], &b[5], &b[4]};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(allbuttons[2 + i], expected[i]) << i;
    EXPECT_EQ(allbuttons[0], &donebutton);
    EXPECT_EQ(allbuttons[1], &backbutton);
    EXPECT_EQ(createbutton(&b[0], 1, 1, -1, 0, 0, 0, canup, candn, nullptr, nullptr, &bgshape, nullptr, 0), 0);
    // A removed button leaves the table; the next addition closes the gap.
    removebutton(&b[0]);
    BUTTON extra{};
    createbutton(&extra, 10, 10, 9, 0, 0, 0, canup, candn, nullptr, nullptr, &bgshape, nullptr, 0);
    EXPECT_EQ(allbuttons[2], &extra);
    EXPECT_EQ(allbuttons[3], &b[1]);
    EXPECT_EQ(allbuttons[8], nullptr);
}

TEST_F(InstallButtons, AButtonShowsTheBackgroundUnderItAndReachesTheScreen)
{
    // A shape with a transparent corner over a background of its own.
    SHAPE* look = newshape(SHAPE_8, 8, 4, 200, 50);
    std::memset(shapepixels(look), 17, 32);
    shapepixels(look)[0] = 0xFF;
    SHAPE* back = newshape(SHAPE_8, 640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            shapepixels(back)[y * 640 + x] = uint8_t((x + 3 * y) % 200);
    SHAPE* backptr = back;
    BUTTON b{};
    createbutton(&b, 200, 50, 5, 0, 0, 0, look, look, nullptr, nullptr, &backptr, nullptr, 0);
    specialdrawbuttons();
    EXPECT_EQ(screenpixel(200, 50), uint32_t((200 + 3 * 50) % 200));
    EXPECT_EQ(screenpixel(201, 50), 17u);
    EXPECT_EQ(screenpixel(207, 53), 17u);
    EXPECT_EQ(b.redraw, 0);
    // Greyed: disabled, drawn again later, the face darkened.
    erasebutton(&b, 1);
    EXPECT_EQ(b.enable, 0);
    EXPECT_EQ(b.redraw, 1);
    // Without a greyed look the button gives way to the background.
    EXPECT_EQ(screenpixel(201, 50), uint32_t((201 + 3 * 50) % 200));
}

struct InstallSlider : InstallButtons {
    SLIDER bar{};
    int16_t line = 0;
    void SetUp() override
    {
        InstallButtons::SetUp();
        bar.backdrop = ScrollBar;
        // The README's scroll bar: 20 lines a page, 0-30.
        ASSERT_EQ(createslider(&bar, &line, 20, 0, 30, 85, 425, 572, 0), 1);
        bar.kactive = 1;
    }
};

TEST_F(InstallSlider, AHeldArrowStepsAtOnceThenAfter40ThenEvery7)
{
    key(0x50, true);
    std::vector<int> at;
    for (int t = 0; t <= 60; t++) {
        int16_t before = line;
        poll(10, 10, 0);
        if (line != before)
            at.push_back(t);
    }
    EXPECT_EQ(at, (std::vector<int>{0, 41, 49, 57}));
    EXPECT_EQ(activeslider, &bar);
    EXPECT_EQ(readallbuttons(), -1); // buttons wait while a slider is held
    key(0x50, false);
    poll(10, 10, 0);
    EXPECT_EQ(activeslider, nullptr);
    // The mouse on the up arrow.
    poll(575, 75, 1);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(bar.upbutnum, 1);
    poll(575, 75, 0);
}

TEST_F(InstallSlider, HomeEndPagesAndTheThumb)
{
    pollkey(0x4F, true);
    EXPECT_EQ(line, 30);
    pollkey(0x4F, false);
    pollkey(0x47, true);
    EXPECT_EQ(line, 0);
    pollkey(0x47, false);
    // A click on the track below the thumb turns a page.
    poll(575, 300, 1);
    EXPECT_EQ(line, 20);
    poll(575, 300, 0);
    // The thumb dragged to the bottom and back to the middle.
    int32_t thumbtop = 85 + (20 * (340 - 30)) / 30;
    poll(575, thumbtop + 5, 1);
    EXPECT_EQ(bar.active, 1);
    poll(575, 479, 1);
    EXPECT_EQ(line, 30);
    poll(575, 85 + 155, 1);
    EXPECT_EQ(line, 15);
    poll(575, 85 + 155, 0);
    // Drawn: the thumb where the value puts it.
    drawallsliders(1);
    EXPECT_EQ(bar.thumbpos, 85 + 15 * 310 / 30);
    EXPECT_EQ(bar.lasttie, 15);
    EXPECT_EQ(screenpixel(573, bar.thumbpos + 1), shapepixels(thumb)[16 + 1]);
    EXPECT_EQ(screenpixel(573, bar.thumbpos - 2), shapepixels(ScrollBar)[(bar.thumbpos - 2 - 85) * 16 + 1]);
}

TEST_F(InstallSlider, AnEmptyRangeDrawsAndReadsWithoutDividing)
{
    SLIDER flat{};
    int16_t v = 0;
    ASSERT_EQ(createslider(&flat, &v, 20, 0, 0, 85, 425, 572, 0), 1);
    drawslider(&flat);
    EXPECT_EQ(flat.thumbpos, 85);
    poll(575, 100, 1);
    poll(575, 400, 1);
    EXPECT_EQ(v, 0);
    poll(575, 400, 0);
    removeslider(&flat);
    EXPECT_EQ(allsliders[1], nullptr);
}

} // namespace
} // namespace kova
