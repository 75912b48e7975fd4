/*
 * Runs three linked set-up steps, each a short list in the same box. An init call lays out its
 * step from a table, and the matching tick turns the owner's input into a stored choice and a
 * change of screen, so the init has to come first. Open play passes through kind, drill and
 * variant to the controller screen, while set-piece practice leaves the variant out. Choices are
 * written twice, once for the drill start and once in pausestate for the menu.
 */
#include "session/pausepractice.h"

#include "lib/gfx/zone.h"
#include "engine/drill.h"
#include "session/matchloop.h"
#include "session/menu.h"
#include "session/pause.h"
#include "services/lang.h"

namespace kova {

PRACTICESCREEN practicescreen;

namespace {

// The message and items are language text ids; item slots past count stay zero and are not read.
struct PRACTICELAYOUT {
    int32_t message;
    int32_t count;
    int32_t items[6];
    int32_t listy, listh; // the list at x 240, 160 wide
    int32_t messagey, messageh; // the message at x 180, 280 wide
};
constexpr PRACTICELAYOUT PRACTICELAYOUTS[3] = {
    {925, 2, {222, 680}, 230, 80, 180, 30},
    {926, 6, {246, 408, 459, 1065, 908, 735}, 180, 150, 150, 30},
    {918, 3, {108, 936, 797}, 220, 90, 180, 20},
};

const char* practicetext(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

// Fills practicescreen before building the list, because the list points at its items and
// practiceinput checks choices against its count.
void buildpractice(int32_t step)
{
    const PRACTICELAYOUT& p = PRACTICELAYOUTS[step];
    PRACTICESCREEN& s = practicescreen;
    s.count = p.count;
    for (int32_t i = 0; i < p.count; i++)
        s.items[size_t(i)] = practicetext(p.items[i]);
    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST l{};
    l.count = p.count;
    l.items = s.items.data();
    l.rows = p.count;
    l.x = 240;
    l.y = p.listy;
    l.width = 160;
    l.height = p.listh;
    l.font = pauseart.listfont;
    l.shadow = 1;
    l.align = 2;
    l.textx = -1;
    MENU_buildlist(&l, nullptr, nullptr, nullptr);
    MENUREC m{};
    m.x = 180;
    m.y = p.messagey;
    m.w = 280;
    m.h = p.messageh;
    m.font = pauseart.listfont;
    m.text = practicetext(p.message);
    m.colour = 3;
    m.textdx = -1;
    m.textdy = -1;
    m.shadow = 1;
    MENU_additem(&m);
    PAUSE_addtitle(practicetext(791));
}

// The step's input: -2 back, an item number, or -1 nothing.
int32_t practiceinput()
{
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return -1;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    int32_t device = -1;
    // The key counts only from the owner's device, so another player's press does not back out.
    if ((pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner) || code == MENU_CODECANCEL)
        return -2;
    if (code == MENU_CODESELECT && action == 1 && value >= 0 && value < practicescreen.count)
        return value;
    return -1;
}

// The set-piece flag lives in the engine's practice record; the manager
// keeps a copy for the main list.
void setsetpiece(int32_t on)
{
    drillstate.challenge = on;
    pausestate.practicesetpiece = on;
}

void setdrill(int32_t drill)
{
    matchloop.drilltype = drill;
    pausestate.practicedrill = drill;
}

void setvariant(int32_t variant)
{
    matchloop.drillvariant = variant;
    pausestate.practicevariant = variant;
}

} // namespace

void PAUSE_setpieceinit() { buildpractice(0); }
void PAUSE_drillinit() { buildpractice(1); }
void PAUSE_variantinit() { buildpractice(2); }

void PAUSE_setpiecetick()
{
    const int32_t n = practiceinput();
    if (n == -2) {
        PAUSE_setscreen(PAUSESCREEN_LEAVEMATCH);
    } else if (n == 0) {
        setsetpiece(1);
        // Variant 2 is fixed here because set-piece practice never reaches the variant step; open
        // play leaves the earlier variant standing.
        setvariant(2);
        PAUSE_setscreen(PAUSESCREEN_DRILL);
    } else if (n == 1) {
        setsetpiece(0);
        PAUSE_setscreen(PAUSESCREEN_DRILL);
    }
}

void PAUSE_drilltick()
{
    const int32_t n = practiceinput();
    if (n == -2) {
        PAUSE_setscreen(PAUSESCREEN_SETPIECE);
    } else if (n >= 0) {
        setdrill(n);
        // An open-play penalty skips the variant step too, keeping the variant already stored.
        PAUSE_setscreen(n == DRILL_PENALTY || drillstate.challenge ? PAUSESCREEN_CONTROLLERS : PAUSESCREEN_VARIANT);
    }
}

void PAUSE_varianttick()
{
    const int32_t n = practiceinput();
    if (n == -2) {
        PAUSE_setscreen(PAUSESCREEN_DRILL);
    } else if (n >= 0) {
        setvariant(n);
        PAUSE_setscreen(PAUSESCREEN_CONTROLLERS);
    }
}

void PAUSE_practicesetupdraw()
{
    // The box spans x 180 to 459 and y 130 to 349, so each layout in the table has to fit inside
    // it.
    zonerect(180, 130, 280, 220);
    MENU_framebox(180, 130, 280, 220, 1);
    MENU_draw();
}

void PAUSE_resetpractice() { practicescreen = PRACTICESCREEN{}; }

} // namespace kova
