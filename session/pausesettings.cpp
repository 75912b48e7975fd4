/*
 * Builds, runs and draws three option lists that share one record, settingsscreen. An init picks
 * the variant; PAUSE_buildsettings then fills option ids, names and value texts at matching
 * indexes and gives the values to the menu kit. The tick turns left or right on a row into an
 * OPTIONS_set request and renews that row's text, until the owner's key, cancel or select leads
 * back to the main list. Shared options are set whichever machine owns the menu, the others only
 * on the owner's machine. Tick and draw rely on a build having run first.
 */
#include "session/pausesettings.h"

#include "audio/audio.h"
#include "lib/gfx/zone.h"
#include "link/link.h"
#include "session/matchloop.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/view.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"

namespace kova {

SETTINGSSCREEN settingsscreen;

namespace {

struct SETTINGSLIST {
    int32_t count;
    int32_t options[SETTINGS_MAXITEMS];
};
// Indexed by variant, with option ids in display order. The second list fills SETTINGS_MAXITEMS
// exactly, so a longer one needs that constant raised.
constexpr SETTINGSLIST SETTINGSLISTS[3] = {
    {6, {9, 14, 13, 10, 16, 11}},
    {14, {0, 18, 1, 17, 2, 19, 8, 6, 20, 7, 10, 11, 16, 22}},
    {6, {0, 18, 1, 17, 7, 22}},
};

// The venue type of the indoor arena.
constexpr int32_t SETTINGS_INDOOR = 3;

// An option without a value text gives an empty string, so the rows never hold null.
const char* settingsvalue(int32_t option)
{
    const char* text = OPTIONS_valuetext(option);
    return text ? text : "";
}

bool settingsownerkey()
{
    int32_t device = -1;
    return pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner;
}

} // namespace

int32_t PAUSE_settingsshared(int32_t option)
{
    switch (option) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 16:
        return 1;
    default:
        return 0;
    }
}

void PAUSE_buildsettings(int32_t variant)
{
    SETTINGSSCREEN& s = settingsscreen;
    if (variant < 0 || variant > 2)
        variant = 0;
    s.variant = variant;
    s.count = 0;
    const SETTINGSLIST& list = SETTINGSLISTS[variant];
    for (int32_t i = 0; i < list.count; i++) {
        const int32_t option = list.options[i];
        // Leaving option 16 out indoors shifts the later rows up, so a row number must go through
        // s.options to find its option.
        if (option == 16 && matchsetup.venue == SETTINGS_INDOOR)
            continue;
        const size_t n = size_t(s.count++);
        s.options[n] = option;
        s.names[n] = OPTIONS_rowname(option);
        s.values[n] = settingsvalue(option);
    }

    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST l{};
    l.count = s.count;
    l.items = s.values.data();
    l.rows = 7;
    l.x = 70;
    l.y = 160;
    l.width = 500;
    l.height = 160;
    l.font = pauseart.listfont;
    l.shadow = 1;
    l.align = 1;
    l.textx = 350;
    l.leftright = 1;
    const PAUSEART& a = pauseart;
    const MENUREC up = PAUSE_listarrow(300, 135, 40, 20, 10, a.arrows[0], a.arrows[2]);
    const MENUREC down = PAUSE_listarrow(300, 325, 40, 20, 0, a.arrows[1], a.arrows[3]);
    const MENUREC bar = PAUSE_listbar(310);
    MENU_buildlist(&l, &up, &down, &bar);

    // The owner's own settings cannot be changed from another machine.
    if (variant == 1 && LINK_getownid() != pausestate.owner) {
        // Keeps in step with PAUSE_settingsshared: of its options only 8, 10, 11 and 16 occur in
        // this variant's list.
        for (int32_t i = 0; i < s.count; i++) {
            const int32_t o = s.options[size_t(i)];
            if (o != 8 && o != 10 && o != 11 && o != 16)
                MENU_disable(i);
        }
    }
    const char* title = LANG_text(717);
    PAUSE_addtitle(title ? title : "");
}

void PAUSE_matchsettingsinit() { PAUSE_buildsettings(0); }
void PAUSE_settingsinit() { PAUSE_buildsettings(1); }
void PAUSE_practicesettingsinit() { PAUSE_buildsettings(2); }

void PAUSE_settingstick()
{
    SETTINGSSCREEN& s = settingsscreen;
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    if (settingsownerkey() || code == MENU_CODECANCEL || code == MENU_CODESELECT) {
        // Clearing startphase makes the match length apply once, on leaving the settings at the
        // start; later visits leave it alone.
        if (pausestate.startphase) {
            MATCHLOOP_setlength();
            pausestate.startphase = 0;
        }
        OPTIONS_matchflags();
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
        return;
    }
    if ((code != MENU_CODELEFT && code != MENU_CODERIGHT) || action != 1 || value < 0 || value >= s.count)
        return;
    const int32_t option = s.options[size_t(value)];
    const int32_t request = code == MENU_CODELEFT ? OPTIONS_PREVIOUS : OPTIONS_NEXT;
    if (PAUSE_settingsshared(option)) {
        OPTIONS_set(option, request);
    } else if (LINK_getownid() == pausestate.owner) {
        OPTIONS_set(option, request);
        // Options 0 to 2 and 17 to 19 also need the audio updated after a change.
        if (option <= 2 || (option >= 17 && option <= 19))
            FEAUDIO_update();
    }
    if (option == 7 || option == 20)
        zonerect(0, 0, VIEW_viewport.screenwidth, VIEW_viewport.screenheight);
    // The text is read back from the options, so a request that changed nothing leaves the row as
    // it was.
    s.values[size_t(value)] = settingsvalue(option);
    MENU_refreshrows();
}

void PAUSE_settingsdraw()
{
    zonerect(50, 140, 540, 200);
    MENU_framebox(50, 140, 540, 200, 1);
    MENU_drawcolumn(settingsscreen.names.data(), 300, 0);
    MENU_draw();
}

void PAUSE_resetsettings() { settingsscreen = SETTINGSSCREEN{}; }

} // namespace kova
