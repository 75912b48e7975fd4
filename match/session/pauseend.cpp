/*
 * Runs the pause screen that offers three ways on from the end of a period. PAUSE_endinit builds
 * the list, its arrows, the bar and the title, PAUSE_endtick acts on a choice, and PAUSE_enddraw
 * paints the frame and then the menu on top of it.
 */
#include "match/session/pauseend.h"

#include "lib/gfx/zone.h"
#include "match/session/matchloop.h"
#include "match/session/menu.h"
#include "match/session/pause.h"
#include "services/lang.h"

namespace kova {

namespace {

// Kept outside PAUSE_endinit because the list is given a pointer to this array, which has to
// outlive that call.
std::array<const char*, 3> endtexts;

const char* endtext(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

MENUREC endarrow(int32_t y, int32_t dy, SHAPE* shape, SHAPE* pressed)
{
    MENUREC r{};
    r.x = 240;
    r.y = y;
    r.w = 20;
    r.h = 10;
    r.shapedx = 10;
    r.shapedy = dy;
    r.drawtype = MENU_SCALEDTRANSPARENT;
    r.scale = 0x20000;
    r.shape = shape;
    r.pressedshape = pressed;
    return r;
}

} // namespace

void PAUSE_endinit()
{
    endtexts = {endtext(753), endtext(950), endtext(352)};
    // The pointer record is reset before the list and the decoration are added to the menu.
    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST l{};
    l.count = 3;
    l.items = endtexts.data();
    l.rows = 3;
    l.x = 160;
    l.y = 165;
    l.width = 320;
    l.height = 165;
    l.font = pauseart.listfont;
    l.shadow = 1;
    l.align = 1;
    l.textx = 240;
    const PAUSEART& a = pauseart;
    const MENUREC up = endarrow(126, 10, a.arrows[0], a.arrows[2]);
    const MENUREC down = endarrow(343, 0, a.arrows[1], a.arrows[3]);
    MENUREC bar{};
    bar.x = 204;
    bar.w = 20;
    bar.h = 20;
    bar.drawtype = MENU_SCALEDTRANSPARENT;
    bar.scale = 0xB333;
    bar.anim = &pausebaranim;
    bar.shape = a.balls[0];
    MENU_buildlist(&l, &up, &down, &bar);
    MENUREC decoration{};
    decoration.x = 164;
    decoration.y = 120;
    decoration.w = 27;
    decoration.h = 240;
    decoration.drawtype = MENU_SCALEDSHADOW;
    decoration.scale = 0x10000;
    decoration.shape = a.banners[1];
    MENU_additem(&decoration);
    PAUSE_addtitle(endtext(354));
}

void PAUSE_endtick()
{
    // Input is not read until the menu has been up for PAUSE_SETTLETICKS ticks, so a key press
    // from before cannot choose at once.
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    // Only a choice acts: neither the open-menu key nor a cancel leaves.
    if (code != MENU_CODESELECT || action != 1)
        return;
    switch (value) {
    case 0:
        PAUSE_setscreen(0);
        break; // extra time follows
    case 1:
        MATCHLOOP_jumptoperiod(1);
        PAUSE_setscreen(0);
        break;
    case 2:
        MATCHLOOP_jumptoperiod(2);
        // This choice marks the match as finished and goes on to screen 1, where the other two
        // close the menu with screen 0.
        pausestate.forcefinished = 1;
        PAUSE_setscreen(1);
        break;
    default:
        break;
    }
}

void PAUSE_enddraw()
{
    zonerect(159, 116, 321, 247);
    MENU_framebox(159, 116, 321, 247, 1);
    MENU_draw();
}

} // namespace kova
