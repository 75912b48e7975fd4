/*
 * Lets the owner of the in-match menu pick the camera used during play. Opening the screen filters
 * a fixed table by venue into camerascreen and builds a centred list from it; the tick turns a
 * selected row back into a mode through the same arrays, and drawing reuses the measured width.
 * Init must therefore run before the tick or the draw.
 */
#include "session/pausecamera.h"

#include <algorithm>

#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "link/link.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/camera.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"

namespace kova {

CAMERASCREEN camerascreen;

namespace {

// The first eight rows of the replay screen's camera choices: mode, name
// text, allowed indoors.
struct CAMERACHOICE {
    int32_t mode, text, indoors;
};
// Eight rows is also the size of the names and modes arrays in CAMERASCREEN, so a longer table
// needs larger arrays there.
constexpr CAMERACHOICE CAMERACHOICES[8] = {
    {0, 1057, 1}, {1, 960, 0}, {2, 165, 1}, {3, 358, 0}, {4, 992, 0}, {5, 958, 0}, {6, 146, 1}, {7, 1088, 1},
};

// Request modes above this are the camera's own sequences.
constexpr int32_t CAMERA_LASTPLAYMODE = 8;

} // namespace

void PAUSE_choosecamera(int32_t mode)
{
    if (mode == CAMERA_getmode())
        return;
    const bool playmode = camerastate.mode <= CAMERA_LASTPLAYMODE;
    if (mode == 7 && playmode) {
        // The fixed camera is refused as a request once chosen: ask first.
        CAMERA_request(7, 0, 0);
        CAMERA_setmode(7);
        return;
    }
    // While one of the camera's own sequences runs (mode above 8), only the setting changes; no
    // request is made that would interrupt it.
    CAMERA_setmode(mode);
    if (playmode)
        CAMERA_request(mode, 0, 0);
}

void PAUSE_camerainit()
{
    CAMERASCREEN& c = camerascreen;
    const bool indoor = matchsetup.venue == 3;
    // The font is set before the loop because textpixels measures the names in it.
    if (pauseart.listfont)
        FEFONT_set_font(pauseart.listfont);
    c.count = 0;
    c.widest = 0;
    for (const CAMERACHOICE& choice : CAMERACHOICES) {
        if (indoor && !choice.indoors)
            continue;
        const char* name = LANG_text(choice.text);
        // Skipped rows leave no gap, so names and modes share one index: indoors, row 1 is mode 2.
        const size_t n = size_t(c.count++);
        c.names[n] = name ? name : "";
        c.modes[n] = choice.mode;
        c.widest = std::max(c.widest, textpixels(c.names[n]));
    }
    // Positions shift by half the widest name to stay centred on x 320: at 100 pixels the list
    // spans 200 to 440.
    const int32_t half = c.widest / 2;

    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST l{};
    l.count = c.count;
    l.items = c.names.data();
    l.rows = 6;
    l.x = 250 - half;
    l.y = 150;
    l.width = 140 + c.widest;
    l.height = 180;
    l.font = pauseart.listfont;
    l.shadow = 1;
    l.align = 1;
    l.textx = 330 - half;
    const PAUSEART& a = pauseart;
    const MENUREC up = PAUSE_listarrow(320 - half, 116, 40, 20, 10, a.arrows[0], a.arrows[2]);
    const MENUREC down = PAUSE_listarrow(320 - half, 343, 40, 20, 0, a.arrows[1], a.arrows[3]);
    const MENUREC bar = PAUSE_listbar(294 - half);
    MENU_buildlist(&l, &up, &down, &bar);

    MENUREC decoration{};
    decoration.x = 254 - half;
    decoration.y = 120;
    decoration.w = 27;
    decoration.h = 240;
    decoration.drawtype = MENU_SCALEDSHADOW;
    decoration.scale = 0x10000;
    decoration.shape = a.banners[1];
    MENU_additem(&decoration);

    // Other machines see the rows but cannot choose them; the tick checks the owner again.
    if (LINK_getownid() != pausestate.owner)
        for (int32_t i = 0; i < c.count; i++)
            MENU_disable(i);
    const char* title = LANG_text(171);
    PAUSE_addtitle(title ? title : "");
}

void PAUSE_cameratick()
{
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    int32_t device = -1;
    if ((pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner) || code == MENU_CODECANCEL) {
        // Return at once, so a selection in the same tick is not acted on.
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
        return;
    }
    if (code == MENU_CODESELECT && action == 1 && value >= 0 && value < camerascreen.count &&
        LINK_getownid() == pausestate.owner)
        PAUSE_choosecamera(camerascreen.modes[size_t(value)]);
}

void PAUSE_cameradraw()
{
    const int32_t half = camerascreen.widest / 2;
    const int32_t x = 249 - half, w = camerascreen.widest + 141;
    zonerect(x, 116, w, 247);
    MENU_framebox(x, 116, w, 247, 1);
    MENU_draw();
}

void PAUSE_resetcamera() { camerascreen = CAMERASCREEN{}; }

} // namespace kova
