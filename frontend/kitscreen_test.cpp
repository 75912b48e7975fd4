// The kit test screen: a screen built from the kit alone (art, buttons with
// labels, a scrolling list, the cursor, the quit question), driven by an
// input script of keys, mouse and captures on the screen's own clock. It runs
// headless and in the real window, and both runs must show the same frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/fetest.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "platform/windowchild.h"
#include "services/fedraw.h"
#include "services/fepal.h"
#include "services/paths.h"
#include "tools/feartwriter.h"
#include "tools/langwriter.h"

namespace kova {
namespace {

const char* kitnames[20] = {"Ashford",   "Brightwater", "Calder Vale", "Dunmore",  "Eastleigh", "Fairhaven", "Glenbrook",
                            "Hartwell",  "Ivybridge",   "Juniper",     "Kingsmere", "Larkfield", "Millbrook", "Northgate",
                            "Oakridge",  "Pinehurst",   "Queensford",  "Redcliffe", "Stonebury", "Thornfield"};

FESLIDER kitlist;
const void* kitfont = nullptr;

void kitlabels()
{
    for (int i = 0; i < 8; i++)
        FE_sethotspottext(i, kitnames[kitlist.top + i], kitfont, -4, -1);
    if (FE_currenthotspot() < 8)
        FE_sethotspotfocus(FE_currenthotspot(), 0);
}

int32_t kitlistmoved(int32_t value)
{
    int32_t top = value > 12 ? 12 : value;
    if (top != kitlist.top) {
        kitlist.top = top;
        kitlabels();
    }
    return value;
}

// Down from the last row or up from the first scrolls the list.
int32_t kitedge(int32_t link)
{
    if (link == -11 && kitlist.top < 12)
        kitlist.top++;
    else if (link == -10 && kitlist.top > 0)
        kitlist.top--;
    else
        return link;
    kitlist.value = kitlist.top;
    FE_setslider(&kitlist, -1, -1);
    kitlabels();
    return link;
}

// The screen's clock: one frame is two ticks, and the script plays on ticks.
int kitreadmouse()
{
    ticks += 2;
    inputscript_advanceto(ticks.load() * 10);
    return libreadmouse();
}

// Builds the screen and runs it until OK is chosen (or the frames run out);
// the number of frames run.
int runkitscreen(const std::string& script)
{
    std::string error;
    EXPECT_EQ(inputscript_load(script, &error), 1) << error;
    input_setpointquery(FE_pointquery);
    LANG_init(0);
    void* font = FEDRAW_loaddata(FEDRAW_artpath("begoth13.ffn"), 0x20);
    kitfont = font;
    FEART_load(1, 90, 1);
    FEDRAW_setshapepalette(FEART_shapes[0]);
    initinversetable();
    // The dialog buttons and pop-up colours as the option screen sets them.
    FE_setshapeorigin(FEART_shapes[87], 5, 5);
    FE_setshapeorigin(FEART_shapes[88], 5, 5);
    FE_setshapeorigin(FEART_shapes[85], 5, 5);
    FE_setshapeorigin(FEART_shapes[86], 3, 5);
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
    FEDRAW_initpopupcolours(0, 0, 0, 0, 0);
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    FE_addshapeonce(109, shapeposx(FEART_lxshapes[0]), shapeposy(FEART_lxshapes[0]), FEART_lxshapes[0], 1);
    void* mouse = FEDRAW_loaddata(FEDRAW_artpath("mouse.fsh"), 0x20);
    SHAPE* cursor = locateshapez(static_cast<SHAPEFILE*>(mouse), "0001");
    FE_resethotspots(0, 1, 6);
    FE_sethovercallback(kitedge);
    for (int i = 0; i < 8; i++)
        FE_addhotspot(-2, 0, -2, 0, -1, 0, -2, 0, FEART_shapes[1 + i], FEART_shapes[9 + i], FEART_shapes[17 + i],
                      i == 0 ? -10 : -2, i == 7 ? -11 : -2, -2, -2, i, i, -1, kitnames[i], kitfont, -4, -1, -1, 0);
    static const char* labels[4] = {"Joystick", "Defaults", "Cancel", "OK"};
    for (int b = 0; b < 4; b++)
        FE_addhotspot(-2, 0, -2, 0, -1, 0, -2, 0, FEART_shapes[39 + 3 * b], FEART_shapes[40 + 3 * b],
                      FEART_shapes[41 + 3 * b], -2, -2, -2, -2, 8 + b, 8 + b, b == 2 ? 27 : -1, labels[b], kitfont,
                      -5, -1, -1, 0);
    FE_addshapeonce(106, shapeposx(FEART_shapes[35]), shapeposy(FEART_shapes[35]), FEART_shapes[35], 0);
    kitlist = FESLIDER{};
    kitlist.id = 0;
    SHAPE* up = FEART_shapes[36];
    SHAPE* down = FEART_shapes[37];
    SHAPE* thumb = FEART_shapes[38];
    static SHAPE* parts[3];
    parts[0] = up;
    parts[1] = down;
    parts[2] = thumb;
    kitlist.uppressed = &parts[0];
    kitlist.downpressed = &parts[1];
    kitlist.thumb = &parts[2];
    kitlist.thumbx = shapeposx(FEART_shapes[35]);
    kitlist.minimum = shapeposy(FEART_shapes[35]);
    kitlist.maximum = kitlist.minimum + shapeheight(FEART_shapes[35]) - shapeheight(thumb);
    kitlist.count = 13;
    kitlist.page = 1;
    kitlist.listx = -100; // the rows are buttons of their own
    kitlist.listy = -100;
    kitlist.listwidth = kitlist.listheight = 1;
    kitlist.companion = -1;
    kitlist.callback = kitlistmoved;
    FE_addslider(&kitlist, 0);
    FE_addshape(0, mx, my, cursor, 1);
    FE_sethotspotfocus(0, 0);
    mousehooks.readmouse = kitreadmouse;
    int frames = 0;
    for (bool done = false; !done && frames < 2000; frames++) {
        FE_movesprites();
        int32_t r = FE_runhotspots();
        FE_drawsprites();
        zoneflip();
        if (r == FE_QUITKEY)
            done = OVERLAY_ask("Do you really want to leave the game?", 1, 1) == 1;
        if (r == 11)
            done = true;
    }
    mousehooks.readmouse = libreadmouse;
    input_setpointquery(nullptr);
    FE_freesprites();
    FEDRAW_freeblock(mouse);
    FEDRAW_freeblock(font);
    FEART_freeall();
    LANG_free();
    return frames;
}

std::string kitscript(const std::string& dir)
{
    return "0 key down\n"                            // focus: row 0 to row 1
           "200 capture " + dir + "/focus.png\n"
           "300 point 9\n"                           // onto Defaults: hover
           "350 button 0 down\n"
           "450 capture " + dir + "/press.png\n"
           "500 button 0 up\n"
           "600 key up\n"                            // from Defaults up to the last row
           "+60 key down\n+60 key down\n+60 key down\n" // the list scrolls by 3
           "1400 capture " + dir + "/scrolled.png\n"
           "1500 key f11\n"                          // the quit question
           "1700 capture " + dir + "/quit.png\n"
           "1800 key esc\n"                          // no
           "2000 capture " + dir + "/back.png\n"
           "2100 point 11\n+40 button 0 down\n+60 button 0 up\n";
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class KitScreen : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    void SetUp() override { fetestinit(); }
    // The art, fonts and texts on the scratch drive, the mouse and keyboard in.
    void kitmachine()
    {
        static std::vector<std::pair<std::string, BYTES>> files = [] {
            std::vector<std::pair<std::string, BYTES>> v;
            auto keep = [&](const std::string& p, const BYTES& b) { v.emplace_back(p, b); };
            writescreenart(keep);
            writefrontendfonts(keep);
            writelanguages(keep);
            return v;
        }();
        for (auto& [p, b] : files) {
            std::string host = p;
            std::replace(host.begin(), host.end(), '\\', '/');
            drive.put(host, b);
        }
        PATHS_init();
        mouse_reset();
        mouse_setpresent(1);
        keyboard_attach();
        ASSERT_EQ(initsysmouse(), 1);
    }
    void TearDown() override
    {
        librestoremouse();
        fetestdone();
    }
    std::string capturedir(const char* name)
    {
        std::string dir = testing::TempDir() + "kova_kit_" + name + "_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        return dir;
    }
};

const char* kitcaptures[] = {"focus", "press", "scrolled", "quit", "back"};

TEST_F(KitScreen, KeysMouseAndCapturesDriveTheScreenHeadless)
{
    kitmachine();
    std::string dir = capturedir("headless");
    int frames = runkitscreen(kitscript(dir));
    EXPECT_LT(frames, 2000) << "OK was chosen";
    EXPECT_EQ(kitlist.top, 3) << "the list scrolled by three";
    std::string shot[5];
    for (int i = 0; i < 5; i++) {
        shot[i] = slurp(dir + "/" + kitcaptures[i] + ".png");
        EXPECT_GT(shot[i].size(), 1000u) << kitcaptures[i];
    }
    for (int i = 0; i < 4; i++)
        EXPECT_NE(shot[i], shot[i + 1]) << kitcaptures[i] << " and " << kitcaptures[i + 1];
    // A stock PNG reader sees a 640 x 480 picture.
    std::string check = "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                        "im.load(); sys.exit(0 if im.size == (640, 480) else 1)\" " +
        dir + "/quit.png";
    EXPECT_EQ(std::system(check.c_str()), 0);
    if (!std::getenv("KOVA_KITKEEP"))
        std::filesystem::remove_all(dir);
}

// The same script in the real window (xvfb or SDL's offscreen driver) shows
// the same frames as the headless run.
TEST_F(KitScreen, TheWindowShowsWhatHeadlessShows)
{
    WINDOWTEST_INCHILD("KitScreen.TheWindowShowsWhatHeadlessShows");
    kitmachine();
    std::string headless = capturedir("reference");
    runkitscreen(kitscript(headless));
    librestoremouse();
    fetestdone();
    fetestinit();
    PATHS_init();
    mouse_reset();
    mouse_setpresent(1);
    keyboard_attach();
    ASSERT_EQ(initsysmouse(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (video_setbackend(VIDEOBACKEND::window) != VIDEOBACKEND::window)
        GTEST_SKIP() << "no window could be opened here";
    std::string window = capturedir("window");
    runkitscreen(kitscript(window));
    for (const char* c : kitcaptures)
        EXPECT_EQ(slurp(window + "/" + c + ".png"), slurp(headless + "/" + c + ".png")) << c;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(video_windowcapture(px, w, h, 5000), 1);
    video_setbackend(VIDEOBACKEND::headless);
    std::filesystem::remove_all(headless);
    std::filesystem::remove_all(window);
}

} // namespace
} // namespace kova
