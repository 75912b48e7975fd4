#include "frontend/hotspot.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/fetest.h"
#include "lib/sys/timer.h"

namespace kova {
namespace {

int32_t padbits = 0;
int32_t padmenu() { return padbits; }
int32_t clockvalue = 0;
int32_t stepclock() { return clockvalue += 1000; }
std::vector<int32_t> edges;
int32_t recordedge(int32_t link)
{
    edges.push_back(link);
    return link;
}

class HotSpot : public ::testing::Test {
protected:
    SHAPE* normal = nullptr;
    SHAPE* light = nullptr;
    SHAPE* pressed = nullptr;
    void SetUp() override
    {
        fetestinit();
        padbits = 0;
        edges.clear();
        fehooks.CONTROLS_readmenu = padmenu;
        OPTIONS_clear(stepclock);
        FE_initinput();
        FE_resethotspots(0, 1, 2);
        normal = fetestshape(50, 20, 20, 21);
        light = fetestshape(50, 20, 30, 31);
        pressed = fetestshape(50, 20, 40, 41);
        mx = my = 600;
    }
    void TearDown() override
    {
        FE_freesprites();
        fetestdone();
    }
    int32_t button(int32_t x, int32_t y, int32_t code, int32_t up = -2, int32_t down = -2, int32_t hotkey = -1,
                   bool highlight = true)
    {
        return FE_addhotspot(-2, 0, -2, 0, x, y, -2, 0, normal, highlight ? light : nullptr, pressed, up, down, -2, -2,
                             code, code, hotkey, nullptr, nullptr, 0, 0, -1, 0);
    }
    // One frame with the mouse at (x, y) and the buttons given.
    int32_t frame(int32_t x, int32_t y, int32_t buttons)
    {
        mx = x;
        my = y;
        mbuttons = buttons;
        FE_movesprites();
        int32_t r = FE_runhotspots();
        FE_drawsprites();
        return r;
    }
    int32_t pad(int32_t bits)
    {
        padbits = 0;
        frame(mx, my, 0);
        padbits = bits;
        int32_t r = frame(mx, my, 0);
        padbits = 0;
        return r;
    }
};

// A screen that opens under a resting pointer keeps the focus it gives
// until the pointer moves; without the hold the pointer takes it at once.
TEST_F(HotSpot, ARestingPointerTakesTheFocusOnlyOnceItMoves)
{
    for (bool hold : {true, false}) {
        FE_resethotspots(0, 1, 2);
        button(100, 100, 7);
        button(100, 200, 8);
        mx = 110;
        my = 210;
        FE_sethotspotfocus(0, 0);
        if (hold)
            FE_holdmousefocus();
        frame(110, 210, 0);
        EXPECT_EQ(FE_currenthotspot(), hold ? 0 : 1) << hold;
        frame(112, 211, 0);
        EXPECT_EQ(FE_currenthotspot(), 1) << hold;
        FE_freesprites();
    }
}

TEST_F(HotSpot, AClickIsAPressAndAReleaseOnOneButton)
{
    button(100, 100, 7);
    button(100, 200, 8);
    FE_sethotspotfocus(0, 0);
    EXPECT_EQ(frame(110, 110, 1), -1);
    EXPECT_EQ(FE_findsprite(350) >= 0, true);
    EXPECT_EQ(frame(110, 110, 0), 7);
    EXPECT_EQ(FE_lastinputkind(), 0);
    // Pressed on one, released on the other.
    EXPECT_EQ(frame(110, 110, 1), -1);
    EXPECT_EQ(frame(110, 210, 1), -1);
    EXPECT_EQ(frame(110, 210, 0), -1);
    // Pressed off every button, released on the focused one.
    FE_sethotspotfocus(0, 0);
    EXPECT_EQ(frame(400, 400, 1), -1);
    EXPECT_EQ(frame(110, 110, 1), -1);
    EXPECT_EQ(frame(110, 110, 0), -1);
    EXPECT_EQ(FE_lastinputdirection(), 1);
}

// From the run of the loop that chose a button until the loop runs again
// (or the next screen's buttons come), the screen is acting on the choice:
// a script must not click again then. Pointing still finds the buttons.
TEST_F(HotSpot, AChoiceIsPendingUntilTheLoopRunsAgain)
{
    button(100, 100, 7);
    button(100, 200, 8);
    int dx = 0, dy = 0;
    EXPECT_EQ(FE_choicepending(), 0);
    frame(110, 110, 1);
    EXPECT_EQ(FE_choicepending(), 0); // pressed, not yet chosen
    ASSERT_EQ(frame(110, 110, 0), 7);
    EXPECT_EQ(FE_choicepending(), 1);
    EXPECT_EQ(FE_pointquery(7, &dx, &dy), 1);
    EXPECT_EQ(frame(110, 110, 0), -1); // the screen stayed
    EXPECT_EQ(FE_choicepending(), 0);
    ASSERT_EQ(pad(FE_SELECT), 7); // the select key chooses too
    EXPECT_EQ(FE_choicepending(), 1);
    FE_resethotspots(0, 1, 2); // the next screen
    EXPECT_EQ(FE_choicepending(), 0);
}

TEST_F(HotSpot, DirectionsFindTheNearestAndStepOverDisabledButtons)
{
    int a = button(100, 100, 1);
    button(100, 300, 2);
    int c = button(100, 200, 3);
    FE_sethotspotfocus(a, 0);
    pad(FE_DOWN);
    EXPECT_EQ(FE_currenthotspot(), c) << "the nearest below";
    pad(FE_UP);
    EXPECT_EQ(FE_currenthotspot(), a);
    // Explicit links: 4 leads to 5 (disabled), whose own link leads to 6.
    FE_resethotspots(0, 1, 2);
    int d = button(100, 100, 4, -1, 1);
    int e = button(300, 100, 5, -1, 2);
    int f = button(500, 100, 6, -1, -1);
    FE_disablehotspot(e, 0);
    FE_sethotspotfocus(d, 0);
    pad(FE_DOWN);
    EXPECT_EQ(FE_currenthotspot(), f);
    // A disabled button that leads back to itself ends the search.
    hotspots.spots[e].links[1] = e;
    FE_sethotspotfocus(d, 0);
    pad(FE_DOWN);
    EXPECT_EQ(FE_currenthotspot(), d);
    // Nothing straight below: the first enabled button wholly below.
    FE_resethotspots(0, 1, 2);
    int g = button(100, 100, 7);
    int h = button(400, 300, 8);
    FE_sethotspotfocus(g, 0);
    pad(FE_DOWN);
    EXPECT_EQ(FE_currenthotspot(), h);
    pad(FE_DOWN);
    EXPECT_EQ(FE_currenthotspot(), h) << "nothing below: stays";
}

TEST_F(HotSpot, LinksBelowMinusTwoGoToTheEdgeCallback)
{
    int a = button(100, 100, 1, -3, -4);
    FE_sethovercallback(recordedge);
    FE_sethotspotfocus(a, 0);
    pad(FE_UP);
    pad(FE_DOWN);
    EXPECT_EQ(edges, (std::vector<int32_t>{-3, -4}));
}

TEST_F(HotSpot, AButtonWithoutHighlightNeverTakesTheFocus)
{
    int a = button(100, 100, 1);
    button(100, 200, 2, -2, -2, -1, false);
    FE_sethotspotfocus(a, 0);
    frame(120, 210, 0);
    frame(125, 212, 0);
    EXPECT_EQ(FE_currenthotspot(), a);
    pad(FE_DOWN);
    EXPECT_EQ(FE_currenthotspot(), a);
    EXPECT_EQ(pad(0x20), 1) << "select chooses the focused button";
    EXPECT_EQ(FE_lastinputkind(), 1);
}

TEST_F(HotSpot, HotKeysAndThePadsBackCombination)
{
    button(100, 100, 1, -2, -2, 'y');
    button(100, 200, 2, -2, -2, 27);
    FE_sethotspotfocus(0, 0);
    keyboard_tap(0x15); // y
    EXPECT_EQ(frame(600, 600, 0), 1);
    EXPECT_EQ(FE_lastinputkind(), 3);
    padbits = FE_BACK;
    EXPECT_EQ(frame(600, 600, 0), 2);
    EXPECT_EQ(frame(600, 600, 0), -1) << "only when the combination is first pressed";
    padbits = 0;
    FE_disablehotspot(0, 1);
    keyboard_tap(0x15);
    EXPECT_EQ(frame(600, 600, 0), -1) << "a disabled button is no hot key";
    keyboard_tap(0x57); // F11
    EXPECT_EQ(frame(600, 600, 0), FE_QUITKEY);
    keyboard_tap(0x3B); // F1, locked
    EXPECT_EQ(frame(600, 600, 0), -1);
    OVERLAY_modesunlocked = 1;
    keyboard_tap(0x3B);
    EXPECT_EQ(frame(600, 600, 0), FE_MODESKEY);
}

TEST_F(HotSpot, F8TurnsEverythingOffWhileMusicOrSoundIsOnElseOn)
{
    struct CASE {
        int32_t music, sound, all;
    };
    for (CASE c : {CASE{1, 1, 0}, CASE{1, 0, 0}, CASE{0, 1, 0}, CASE{0, 0, 1}}) {
        OPTIONS_setraw(OPT_MUSIC, c.music);
        OPTIONS_setraw(OPT_EFFECTS, c.sound);
        OPTIONS_setraw(OPT_COMMENTARY, 1 - c.all);
        keyboard_tap(0x42);
        EXPECT_EQ(FE_runhotspots(), FE_SOUNDKEY);
        for (int n : {OPT_MUSIC, OPT_EFFECTS, OPT_COMMENTARY})
            EXPECT_EQ(OPTIONS_get(n), c.all) << c.music << c.sound << " option " << n;
    }
}

TEST_F(HotSpot, AHeldScrollArrowStepsEveryFrameAndTheRowsPickAValue)
{
    SHAPE* arrow = fetestshape(10, 10, 50, 51, 500, 100);
    SHAPE* thumb = fetestshape(10, 10, 60, 61);
    FESLIDER s{};
    s.id = 40;
    s.uppressed = &arrow;
    s.thumb = &thumb;
    s.thumbx = 500;
    s.minimum = 120;
    s.maximum = 300;
    s.count = 20;
    s.page = 5;
    s.value = 5;
    s.listx = 100;
    s.listy = 120;
    s.listwidth = 300;
    s.listheight = 100;
    s.companion = -1;
    FE_addslider(&s, 0);
    EXPECT_EQ(FE_sprites[FE_findsprite(240)].y, 120 + 180 * 5 / 19);
    frame(505, 105, 1);
    EXPECT_EQ(hotspotloop.pressstate, 2);
    for (int32_t want : {4, 3, 2}) {
        frame(505, 105, 1);
        EXPECT_EQ(s.value, want);
    }
    EXPECT_GE(FE_findsprite(111), 0);
    frame(200, 200, 1); // off the arrow: no step
    EXPECT_EQ(s.value, 2);
    frame(200, 200, 0);
    EXPECT_EQ(hotspotloop.pressstate, 0);
    EXPECT_LT(FE_findsprite(111), 0);
    // Rows: 20 pixels a row, the third row below the top entry 2.
    s.top = 2;
    frame(150, 165, 1);
    frame(150, 165, 1);
    EXPECT_EQ(s.value, 4);
    frame(150, 165, 0);
    // A list box smaller than its page keeps the value rather than divide by 0.
    s.listheight = 3;
    frame(150, 121, 1);
    frame(150, 121, 1);
    EXPECT_EQ(s.value, 4);
    frame(150, 121, 0);
}

TEST_F(HotSpot, SlidersOfOneEntryOrNoLengthDoNotDivide)
{
    FESLIDER s{};
    s.id = 1;
    s.companion = -1;
    s.count = 1;
    s.minimum = s.maximum = 50;
    FE_addslider(&s, 1);
    FE_setslider(&s, -1, 70);
    EXPECT_EQ(s.value, 0);
    FE_stepslider(&s, 1);
    EXPECT_EQ(s.value, 0);
    s.count = 0;
    FE_setslider(&s, -1, -1);
    EXPECT_EQ(s.value, 0);
}

TEST_F(HotSpot, TheTableHoldsSixtyButtonsAndRestoresASavedCopy)
{
    for (int i = 0; i < FE_HOTSPOTS; i++)
        ASSERT_EQ(FE_addhotspot(i * 5, 0, 4, 4, -3, 0, -3, 0, nullptr, nullptr, nullptr, -1, -1, -1, -1, i, i, -1,
                                nullptr, nullptr, 0, 0, -1, 0),
                  i);
    EXPECT_EQ(button(0, 400, 99), -1);
    EXPECT_EQ(hotspots.spots[FE_NOHOTSPOT].code, -1);
    FE_savehotspots();
    FE_resethotspots(0, 0, 0);
    EXPECT_EQ(hotspots.count, 0);
    FE_restorehotspots();
    EXPECT_EQ(hotspots.count, FE_HOTSPOTS);
    FE_restorehotspots();
    EXPECT_EQ(hotspots.count, FE_HOTSPOTS);
    EXPECT_EQ(FE_ishotspotdisabled(-1), 0);
    FE_disablehotspot(-4, 1);
    FE_enablehotspot(-4);
}

// A label without art keeps across its button: one past the button's width
// is counted by the text drawers' debug counter, one that fits is not.
TEST_F(HotSpot, ALabelWithoutArtIsHeldToItsButtonsWidth)
{
    // The test font's characters are 6 pixels wide: 4 fit 40 pixels less
    // the label's offset of 6, 8 do not.
    FE_addhotspot(100, 100, 40, 24, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 1, 1, -1, "Fits",
                  fetestfont(), 106, 104, -1, 0);
    frame(600, 600, 0);
    EXPECT_EQ(textcheck.pastbox, 0);
    FE_addhotspot(100, 200, 40, 24, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 2, 2, -1, "Too long",
                  fetestfont(), 106, 204, -1, 0);
    frame(600, 600, 0);
    EXPECT_GE(textcheck.pastbox, 1);
}

// A button without art has only its label to show that it cannot be
// chosen: disabled, the label goes dim; enabled again, or relabelled while
// enabled, it is drawn as before.
TEST_F(HotSpot, ADisabledButtonWithoutArtDimsItsLabel)
{
    FE_resethotspots(0x80, 0x81, 6);
    const int32_t index = FE_addhotspot(100, 100, 80, 24, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 1, 1,
                                        -1, "Play", fetestfont(), 106, 104, -1, 0);
    auto colour = [] {
        for (const FESPRITE& s : FE_sprites)
            if (!s.free && s.text && std::string(s.text) == "Play")
                return int32_t(s.colour);
        return -1;
    };
    const int32_t normal = colour();
    ASSERT_GE(normal, 0);
    FE_disablehotspot(index, 1);
    const int32_t disabled = colour();
    EXPECT_NE(disabled, normal);
    EXPECT_NE(disabled & 0x3F, hotspots.normalcolour & 0x3F) << "another ramp than an enabled label's";
    FE_sethotspottext(index, "Play", fetestfont(), 106, 104);
    EXPECT_EQ(colour(), disabled) << "relabelled while disabled, it stays dim";
    FE_enablehotspot(index);
    EXPECT_EQ(colour(), normal);
    frame(600, 600, 0);
}

} // namespace
} // namespace kova
