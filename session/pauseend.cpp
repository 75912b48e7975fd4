/*
 * Shows a three-row menu over the stopped match and turns the chosen row into a change of period
 * and screen. The init builds the list, the tick reads the menu and acts on a choice, and the draw
 * paints the box and then the menu. The row texts stay in the module's state because the list is
 * handed a pointer to them. Starting from period 2, row 0 keeps the period, row 1 leads to period
 * 4 and row 2 to period 5.
 */
#include "session/pauseend.h"

#include "lib/gfx/zone.h"
#include "session/matchloop.h"
#include "session/menu.h"
#include "session/pause.h"
#include "services/lang.h"

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct ENDMODSTATE {
    std::array<const char*, 3> endtexts;
};
ENDMODSTATE st;

const char* endtext(int32_t id)
{
    // A text that is not found becomes an empty string, so the list and the title get no null
    // pointer.
    const char* t = LANG_text(id);
    return t ? t : "";
}

} // namespace

void PAUSE_endinit()
{
    st.endtexts = {endtext(753), endtext(950), endtext(352)};
    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST l{};
    l.count = 3;
    l.items = st.endtexts.data();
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
    const MENUREC up = PAUSE_listarrow(240, 126, 20, 10, 10, a.arrows[0], a.arrows[2]);
    const MENUREC down = PAUSE_listarrow(240, 343, 20, 10, 0, a.arrows[1], a.arrows[3]);
    const MENUREC bar = PAUSE_listbar(204);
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
    // Input is ignored until the screen has been up for the settling time.
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    // Only a choice acts: neither the open-menu key nor a cancel leaves.
    if (code != MENU_CODESELECT || action != 1)
        return;
    switch (value) {
    case 0:
        PAUSE_setscreen(PAUSESCREEN_NONE);
        break; // extra time follows
    case 1:
        MATCHLOOP_jumptoperiod(1);
        PAUSE_setscreen(PAUSESCREEN_NONE);
        break;
    case 2:
        MATCHLOOP_jumptoperiod(2);
        // Raised before the main list opens, so that it offers the rows of a finished match
        // although the clock has not decided it.
        pausestate.forcefinished = 1;
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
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

void PAUSE_resetend() { st = {}; }

} // namespace kova
