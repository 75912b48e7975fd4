/*
 * Builds the menu page once, then repeats one pass per displayed frame. A pass takes a code from
 * the hotspot loop: a negative code keeps the menu up, and any other ends it as the next shell
 * state. Loading a game, the quit question and the notice are dealt with inside that loop, so they
 * can turn a chosen code back into -1. Setup leaves the art, sprites and animations loaded, and
 * the run frees them after the fade out.
 */
#include "frontend/mainmenu.h"

#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"

namespace kova {

int32_t MAINMENU_notice = 0;

// The first entry shows text 413, lights up with shape 11, is drawn pressed with shape 12 and
// makes the menu return 6.
const MAINMENUBUTTON MAINMENU_buttons[12] = {
    {413, 6, 11, 12, 0},  {554, 7, 13, 14, 0},  {1086, 8, 15, 16, 0}, {772, 9, 17, 18, 0},
    {629, 4, 19, 20, 0},  {651, 3, 21, 22, 0},  {791, 10, 1, 2, 1},   {1090, 13, 3, 4, 1},
    {717, 1, 5, 6, 1},    {579, 11, 7, 8, 1},   {253, 14, 9, 10, 1},  {810, 5, 23, 24, 1},
};

namespace {

constexpr int32_t MAINMENU_SCREEN = 2;
constexpr int32_t MAINMENU_TITLE = 105;
constexpr int32_t MAINMENU_SHADE = 0x9C00;

void mainmenushades()
{
    // The shade tables are worked out from the picture's own palette, so shape 0 must be loaded by
    // now. A cancelled load runs this again before the menu goes on.
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(MAINMENU_SHADE, FEDRAW_POPUPSHADE2, palette);
}

void mainmenusetup()
{
    FEART_load(MAINMENU_SCREEN, 100, 1);
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim("feart\\mainscr\\mod1corn.pog", 0);
    FEUI_loadanim("feart\\mainscr\\mod1ban.pog", 1);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    // The flag is cleared with the fade, so a pending fade runs once and before the old picture is
    // cleared.
    if (SHELL_fadepending) {
        FEDRAW_fadeout();
        SHELL_fadepending = 0;
    }
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    pageflip();
    hiddenwindow();
    mainmenushades();
    FEDRAW_loadinversetable("gmselect.inv");
    FEFONT_init_ctables();
    FE_setshapeorigin(FEART_shapes[87], 5, 5);
    FE_setshapeorigin(FEART_shapes[88], 5, 5);
    FE_setshapeorigin(FEART_shapes[85], 5, 5);
    FE_setshapeorigin(FEART_shapes[86], 3, 5);
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
    FEDRAW_initpopupcolours(32, 80, 85, 12, 40);
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    if (SHAPE* title = FEART_lxshapes[0])
        FE_addshapeonce(MAINMENU_TITLE, shapeposx(title), shapeposy(title), title, 1);
    FE_resethotspots(0x80, 0x81, 6);
    // The state goes in both as focus value and as code, so what FE_runhotspots returns needs no
    // lookup in this table.
    for (const MAINMENUBUTTON& b : MAINMENU_buttons)
        FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, nullptr, FEART_shapes[b.highlight], FEART_shapes[b.pressed], -2, -2,
                      -2, -2, b.state, b.state, -1, LANG_text(b.text), SHELL_font_begoth11, b.centred ? -2 : -3, -1, -1,
                      0);
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FE_markchanged(MAINMENU_TITLE, 1);
    FE_movesprites();
    FE_drawsprites();
    FEUI_stepanims();
    FEUI_drawanims();
    FEDRAW_fadein();
    zonereset();
    readmouse();
}

} // namespace

int32_t MAINMENU_run()
{
    mainmenusetup();
    uint32_t idle = uint32_t(ticks.load());
    int32_t result = -1;
    while (result < 0) {
        AUDIO_servicestream();
        FE_markchanged(MAINMENU_TITLE, 1);
        FE_movesprites();
        result = FE_runhotspots();
        // Only a chosen code restarts the idle count; moving the mouse does not.
        if (result >= 0)
            idle = uint32_t(ticks.load());
        if (result == SHELL_LOADED) {
            // A negative answer means that nothing was loaded. The count restarts once more here,
            // or the time spent choosing a file would count as idle.
            if (shellhooks.TOURN_loadsavedgame(0) < 0) {
                mainmenushades();
                result = -1;
                idle = uint32_t(ticks.load());
            }
        }
        // Cleared right after it is shown, so later passes and later visits stay quiet.
        if (MAINMENU_notice == 2) {
            OVERLAY_asktext(227, 1, 0);
            MAINMENU_notice = 0;
        }
        // The quit key and the quit button share one question, and both end as SHELL_LEAVE.
        if (result == SHELL_LEAVE || result == FE_QUITKEY) {
            if (OVERLAY_asktext(811, 1, 1) == 1) {
                result = SHELL_LEAVE;
                SHELL_quitrequest = 1;
            } else {
                result = -1;
                idle = uint32_t(ticks.load());
                hotspotloop.pressedlook = 0;
                FE_sethotspotfocus(FE_currenthotspot(), 0);
            }
        }
        // The button loop's other keys (sound toggle, play modes) change
        // nothing here.
        if (result < 0)
            result = -1;
        // At 100 ticks a second, 30099 idle ticks divide to 300 and the menu stays; 30100 give 301
        // and it leaves. The unsigned subtraction stays right when the timer wraps.
        if (result < 0 && (uint32_t(ticks.load()) - idle) / 100 > uint32_t(MAINMENU_IDLESECONDS))
            result = SHELL_ATTRACT;
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        zoneflip();
        hiddenwindow();
    }
    FEDRAW_fadeout();
    FEART_free(MAINMENU_SCREEN);
    FE_freesprites();
    FEUI_freeanims();
    return result;
}

} // namespace kova
