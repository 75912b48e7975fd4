// The frame: its stages in order, the one request after the flip, the play
// window's zoom steps and borders, the flips and the camera presets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxtest.h"
#include "lib/gfx/zone.h"
#include "view/stadium.h"
#include "view/view.h"

namespace kova {
namespace {

// The hooks are plain function pointers, so the lambdas put into them cannot capture; what they
// record or read has to live at file level.
std::vector<std::string> stages;
int32_t menuopen = 0;
// Holds the last argument the hook received, not a count; -1 means it has not been called yet.
int32_t presetcalls = -1;

class View : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initgraphics(640, 480, 8);
        stages.clear();
        menuopen = 0;
        // Read afresh at each call, so a test opens or closes the menu by assigning menuopen,
        // without touching the hook again.
        VIEW_hooks.PAUSE_isopen = [] { return menuopen; };
        VIEW_setwindow(640, 480);
    }
    // Every stage records its name.
    void recordall()
    {
        VIEWHOOKS& h = VIEW_hooks;
        h.STADIUM_drawbackground = [](R3DMATRIX*) { stages.push_back("background"); };
        h.LINES_transform = [](R3DMATRIX*) { stages.push_back("linestransform"); };
        // The depth goes into the recorded name, so comparing the order also checks the argument.
        h.TURF_draw = [](VIEWPORT*, const CAMERAREC*, int32_t depth, R3DMATRIX*) {
            stages.push_back("turf " + std::to_string(depth));
        };
        h.LINES_draw = [](int32_t near) { stages.push_back("lines " + std::to_string(near)); };
        h.STADIUM_draw = [](R3DMATRIX*) { stages.push_back("stadium"); };
        h.MODEL_drawall = [](R3DMATRIX*) { stages.push_back("players"); };
        h.STADIUM_drawnets = [](R3DMATRIX*) { stages.push_back("nets"); };
        h.HUD_update = [] { stages.push_back("panel"); };
        h.PAUSE_draw = [] { stages.push_back("menu"); };
        h.MODEL_drawoffscreen = [] { stages.push_back("arrows"); };
        h.REPLAY_drawoverlay = [] { stages.push_back("replay"); };
        // With this in place a frame shows nothing on the screen, so tests that read pixels back
        // leave recordall out.
        h.flip = [] { stages.push_back("flip"); };
        h.PAL_fadeout = [] { stages.push_back("fadeout"); };
        h.PAL_fadein = [] { stages.push_back("fadein"); };
    }
    uint8_t screenpixel(int x, int y) { return screenwindow.wshape[screenwindow.wrowtbl[y] + x]; }
};

TEST_F(View, StagesRunInTheirOrderAndOneRequestAfterTheFlip)
{
    recordall();
    VIEW_requestborderclear();
    VIEW_requestfadein(); // the later request replaces the earlier
    VIEW_drawframe();
    // The fade in is last and no border clear was kept: there is one request field, and 2 has
    // overwritten 3.
    const std::vector<std::string> order = {"background", "linestransform", "turf 100", "lines 100", "stadium",
                                            "players",    "nets",           "panel",    "menu",      "arrows",
                                            "replay",     "flip",           "fadein"};
    EXPECT_EQ(stages, order);
    EXPECT_EQ(VIEW_state.request, 0);
    stages.clear();
    VIEW_state.flooroff = 1;
    VIEW_drawframe();
    // Index 2 held the turf in the first frame; with flooroff set the lines move up into its
    // place.
    EXPECT_EQ(stages[2], "lines 100"); // no turf, and no request left
    EXPECT_EQ(stages.back(), "flip");
}

TEST_F(View, TheWindowZoomsInStepsWithinItsLimits)
{
    // Each row starts from the window the row before left, so their order matters. A step is 80 by
    // 60 and the window stays centred: 640 - 80 = 560, and (640 - 560) / 2 = 40. The size stops at
    // 320 by 240 and at 640 by 480, and step 0 goes straight to full size.
    struct {
        int32_t step, width, height, x, y;
    } steps[] = {
        {-1, 560, 420, 40, 30}, {-1, 480, 360, 80, 60}, {-1, 400, 300, 120, 90}, {-1, 320, 240, 160, 120},
        {-1, 320, 240, 160, 120}, {1, 400, 300, 120, 90}, {0, 640, 480, 0, 0},   {1, 640, 480, 0, 0},
    };
    for (const auto& s : steps) {
        VIEW_zoomwindow(s.step);
        const VIEWPORT& v = VIEW_viewport;
        EXPECT_EQ(v.windowwidth, s.width);
        EXPECT_EQ(v.windowheight, s.height);
        EXPECT_EQ(v.windowx, s.x);
        EXPECT_EQ(v.windowy, s.y);
        // The right and bottom clip edges are exclusive: 40 + 560 = 600 is the first column
        // outside.
        EXPECT_EQ(v.clipright, s.x + s.width);
        EXPECT_EQ(v.clipbottom, s.y + s.height);
    }
    // The saved size comes back with a border clear asked for.
    VIEW_zoomwindow(-1);
    // The test never calls VIEW_savewindow, so the 560 that comes back below was saved along the
    // way by the zoom or by this call.
    VIEW_fullwindow();
    EXPECT_EQ(VIEW_viewport.windowwidth, 640);
    VIEW_restorewindow();
    EXPECT_EQ(VIEW_viewport.windowwidth, 560);
    EXPECT_EQ(VIEW_state.request, 3);
}

TEST_F(View, BordersClearAroundASmallWindowOnly)
{
    hiddenwindow();
    drawrect(0, 0, 640, 480, 7);
    VIEW_clearborders(); // full width: nothing
    pageflip();
    EXPECT_EQ(screenpixel(0, 0), 7);
    VIEW_setwindow(480, 360);
    hiddenwindow();
    drawrect(0, 0, 640, 480, 7);
    // No pageflip follows here, so the cleared borders must reach the visible page through this
    // call itself.
    VIEW_clearborders();
    struct {
        int x, y, colour;
    } probes[] = {{79, 240, 0}, {80, 240, 7}, {559, 240, 7}, {560, 240, 0}, {320, 59, 0},
                  {320, 60, 7}, {320, 419, 7}, {320, 420, 0}, {0, 0, 0},    {639, 479, 0}};
    // The probes straddle each edge of the centred window, which covers columns 80 to 559 and rows
    // 60 to 419; the last two are screen corners.
    for (const auto& p : probes)
        EXPECT_EQ(screenpixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(View, AFrameUnderAMenuGoesThroughTheZones)
{
    zoneinit([] {}, 64);
    auto settle = [] {
        zoneflip(); // forget the zones of earlier frames
        zoneflip();
        hiddenwindow();
    };
    settle();
    drawrect(0, 0, 640, 480, 9);
    menuopen = 1;
    zonerect(0, 0, 16, 16); // what the menu drew
    VIEW_flip(); // full width, yet only the zones
    EXPECT_EQ(screenpixel(5, 5), 9);
    EXPECT_NE(screenpixel(320, 240), 9);
    menuopen = 0;
    // Nothing is drawn in between: with the menu closed, the same hidden page is now shown whole.
    VIEW_flip();
    EXPECT_EQ(screenpixel(320, 240), 9);
    // A smaller window is copied through its zone.
    VIEW_setwindow(320, 240);
    settle();
    drawrect(0, 0, 640, 480, 4);
    VIEW_flip();
    EXPECT_EQ(screenpixel(320, 240), 4);
    // The window covers columns 160 to 479, so this pixel lies outside its zone and keeps the 9 of
    // the earlier flip.
    EXPECT_EQ(screenpixel(10, 10), 9);
    zonerelease();
}

TEST_F(View, PresetsPickTheirRowByVenue)
{
    VIEW_hooks.CAMERA_usepreset = [](int32_t on) { presetcalls = on; };
    VIEW_setcamerapreset(2);
    // Both rows checked here fit 2 * n plus the indoor flag: 2 * 2 + 0 = 4, and later 2 * 3 + 1 =
    // 7, the last of the eight.
    EXPECT_EQ(VIEW_state.activepreset, 4);
    EXPECT_EQ(presetcalls, 1);
    VIEW_setcamerapreset(7); // changes nothing
    EXPECT_EQ(VIEW_state.activepreset, 4);
    // Set before the call, since the row is chosen when the preset is set.
    STADIUM_state.indoorvenue = 1;
    VIEW_setcamerapreset(3);
    EXPECT_EQ(VIEW_state.activepreset, 7);
    recordall();
    VIEW_drawframe();
    EXPECT_EQ(VIEW_framecamera.yaw, 52089);
    EXPECT_EQ(VIEW_framecamera.eyez, 222);
    EXPECT_EQ(VIEW_eyeworld.x, -1156 * 4);
    // Preset 0 hands the view back: no row is active and the camera hook is told 0.
    VIEW_setcamerapreset(0);
    EXPECT_EQ(VIEW_state.activepreset, -1);
    EXPECT_EQ(presetcalls, 0);
}

} // namespace
} // namespace kova
