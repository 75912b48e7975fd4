/*
 * Runs the pause menu's main list and the yes/no screens for leaving and for practice. Each screen
 * has an init that builds its menu records, a tick that reads input and acts on it, and a draw.
 * The list's init keeps the rows that suit the present situation, and its tick turns the chosen
 * index back into a fixed row number before acting or opening another screen. The yes/no screens
 * store a variant at init, from which a shared tick knows what yes means, so init must run before
 * tick. No tick takes input until the screen has settled.
 */
#include "session/pausemain.h"

#include <algorithm>

#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "link/link.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "session/controls.h"
#include "view/camera.h"
#include "view/model.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"

namespace kova {

PAUSEMAIN pausemain;

namespace {

PAUSEMAIN& pm() { return pausemain; }
PAUSESTATE& ps() { return pausestate; }

// The screen each row of the main list opens (none: the row acts itself).
constexpr std::array<PAUSESCREEN, PAUSE_ITEMS> pausemainopens = {
    PAUSESCREEN_NONE,         PAUSESCREEN_NONE,        PAUSESCREEN_NONE,       PAUSESCREEN_NONE,
    PAUSESCREEN_CAMERA,       PAUSESCREEN_REPLAY,      PAUSESCREEN_TACTICS,    PAUSESCREEN_LINEUP,
    PAUSESCREEN_LINEUP,       PAUSESCREEN_CHAT,        PAUSESCREEN_SETTINGS,   PAUSESCREEN_PRACTICESETTINGS,
    PAUSESCREEN_CONTROLLERS,  PAUSESCREEN_MACHINES,    PAUSESCREEN_CHART,      PAUSESCREEN_RECORDS,
    PAUSESCREEN_GOALS,        PAUSESCREEN_PRACTICELOG, PAUSESCREEN_BOOKINGS,   PAUSESCREEN_CHANGEDRILL,
    PAUSESCREEN_RESTARTDRILL, PAUSESCREEN_NONE,        PAUSESCREEN_LEAVEMATCH, PAUSESCREEN_LEAVEMATCH,
    PAUSESCREEN_LEAVEGAME};

// Ticks return before reading input until this holds, so a press in a screen's first moments
// neither chooses nor cancels.
bool settled() { return ps().menuticks >= PAUSE_SETTLETICKS; }

// The open-menu key pressed on the owner's machine.
bool ownerkey()
{
    int32_t device = -1;
    // The key counts only from the owner's device; the same key on another device is ignored.
    return pausehooks.INPUT_testmenukey(2, &device) && device == ps().owner;
}

// The yes/no screens: a two-row list and a message above it.
void buildconfirm(int32_t message, int32_t title, bool disable)
{
    PAUSEMAIN& m = pm();
    // The order matters: the ticks take row 0 as going back and row 1 as going ahead.
    m.confirmtexts = {LANG_text(663), LANG_text(1159)};
    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST list{};
    list.count = 2;
    list.items = m.confirmtexts.data();
    list.rows = 2;
    list.x = 180;
    list.y = 235;
    list.width = 280;
    list.height = 60;
    list.font = pauseart.listfont;
    list.shadow = 1;
    list.align = 2;
    list.textx = -1;
    MENU_buildlist(&list, nullptr, nullptr, nullptr);
    MENUREC r{};
    r.x = 180;
    r.y = 200;
    r.w = 280;
    r.h = 20;
    r.font = pauseart.listfont;
    r.text = LANG_text(message);
    r.colour = 3;
    r.textdx = -1;
    r.shadow = 1;
    MENU_additem(&r);
    // Turns off both answers, though the ticks still let cancel or the owner's key go back.
    if (disable) {
        MENU_disable(0);
        MENU_disable(1);
    }
    PAUSE_addtitle(LANG_text(title));
}

void drawconfirmbox()
{
    zonerect(180, 130, 280, 220);
    MENU_framebox(180, 130, 280, 220, 1);
    MENU_draw();
}

// The end of a match or a practice on this machine: the panel and the
// per-match results start again.
void leavereset()
{
    pausehooks.HUD_reset();
    PAUSE_clearresults();
}

void reentercamera() { CAMERA_request(CAMERA_getmode(), 0, 0); }

void initconfirm(int32_t variant)
{
    pm().variant = variant;
    // Quitting asks 811; leaving asks 817 for game type 4 and 813 for the others.
    const int32_t message = variant == 1 ? 811 : matchsetup.gametype == 4 ? 817 : 813;
    const int32_t owner = ps().owner;
    // The answers are live only where the owner is the master or is this machine itself.
    buildconfirm(message, 808, !PAUSE_ownerismaster() && owner != LINK_getownid());
}

void initpracticeconfirm(int32_t variant)
{
    static constexpr int32_t titles[3] = {845, 846, 844};
    // This is the question being asked. The pause state has a field of the same name, which is a
    // different value and goes to DRILL_start.
    pm().practicevariant = variant;
    buildconfirm(114, titles[variant], false);
}

} // namespace

void PAUSE_mainlistinit()
{
    PAUSEMAIN& m = pm();
    // Runs before the loop below reads the masks.
    PAUSE_patchmasks();
    const int32_t situation = PAUSE_situation(1);
    // Set before the loop, because textpixels measures with the font in use.
    if (pauseart.listfont)
        FEFONT_set_font(pauseart.listfont);
    m.count = 0;
    m.widest = 0;
    for (int32_t row = 0; row < PAUSE_ITEMS; row++) {
        // One shared bit is enough: a mask of 6 passes in situation 4, and a mask of 2 does not.
        if (!(pauseitems[size_t(row)].mask & situation))
            continue;
        const char* text = LANG_text(pauseitems[size_t(row)].text);
        m.texts[size_t(m.count)] = text;
        // Keeps the way back from list index to row. If rows 0, 4 and 21 pass, index 2 stands for
        // row 21.
        m.rows[size_t(m.count)] = row;
        m.count++;
        m.widest = std::max(m.widest, text ? textpixels(text) : 0);
    }
    m.halfwidest = m.widest / 2;

    const bool single = LINK_getmachinecount() <= 1;
    int32_t listx = 250, width = 140, textx = 330, arrowx = 320, barx = 294, decox = 254;
    if (!single) {
        listx = 120;
        width = 400;
        textx = 200;
        arrowx = 190;
        barx = 164;
        decox = 124;
    } else {
        // Centred on the screen whatever the widest item.
        listx -= m.halfwidest;
        textx -= m.halfwidest;
        arrowx -= m.halfwidest;
        barx -= m.halfwidest;
        decox -= m.halfwidest;
        width += m.widest;
    }

    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST list{};
    list.count = m.count;
    list.items = m.texts.data();
    list.rows = 6;
    list.x = listx;
    list.y = 150;
    list.width = width;
    list.height = 180;
    list.font = pauseart.listfont;
    list.shadow = 1;
    list.align = 1;
    list.textx = textx;
    const PAUSEART& a = pauseart;
    const MENUREC up = PAUSE_listarrow(arrowx, 116, 40, 20, 10, a.arrows[0], a.arrows[2]);
    const MENUREC down = PAUSE_listarrow(arrowx, 343, 40, 20, 0, a.arrows[1], a.arrows[3]);
    const MENUREC bar = PAUSE_listbar(barx);
    MENU_buildlist(&list, &up, &down, &bar);

    MENUREC decoration{};
    decoration.x = decox;
    decoration.y = 120;
    decoration.w = 27;
    decoration.h = 240;
    decoration.drawtype = MENU_SCALEDSHADOW;
    decoration.scale = 0x10000;
    decoration.shape = a.banners[1];
    MENU_additem(&decoration);

    // The row's index varies with what was filtered out, so it is searched for by its number. The
    // tick checks the master again before acting on it.
    if (!PAUSE_ownerismaster()) {
        for (int32_t i = 0; i < m.count; i++)
            if (m.rows[size_t(i)] == 21)
                MENU_disable(i);
    }
    PAUSE_addtitle(LANG_text(598));
}

void PAUSE_mainlisttick()
{
    if (!settled())
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    if (ownerkey() || code == MENU_CODECANCEL) {
        PAUSE_setscreen(PAUSESCREEN_NONE);
        return;
    }
    // Entries of rows past the count may be left from an earlier, longer list, so the index is
    // checked against the count.
    if (code != MENU_CODESELECT || action != 1 || value < 0 || value >= pm().count)
        return;
    const int32_t row = pm().rows[size_t(value)];
    switch (row) {
    case 0:
    case 1:
    case 3:
        PAUSE_setscreen(PAUSESCREEN_NONE);
        break;
    case 2:
        pausehooks.MATCHLOOP_quit();
        PAUSE_setscreen(PAUSESCREEN_NONE);
        break;
    case 21:
        if (PAUSE_ownerismaster())
            PAUSE_setscreen(PAUSESCREEN_RESTARTPRACTICE);
        break;
    // The rows without a screen of their own, 0 to 3 and 21, are handled above, so the table is
    // read only where it names one.
    default: PAUSE_setscreen(pausemainopens[size_t(row)]); break;
    }
}

// Chooses the hint from who controls the side that restarts. One player on this machine's keyboard
// gives the keys text; add a second on a pad and it becomes the fire text; with no controller, or
// no such side, it is the plain text.
int32_t PAUSE_kickofftext()
{
    constexpr int32_t TEXT_ONRESUME = 1163, TEXT_FIRE = 1169, TEXT_KEYS = 1156;
    const int32_t team = matchstate.restartteam;
    if (team != 0 && team != 1)
        return TEXT_ONRESUME;
    int32_t keyboards = 0, others = 0;
    for (const CONTROLSLOT& s : controlslots) {
        if (s.side != team || s.machine < 0 || s.position < 0)
            continue;
        // A keyboard on another machine counts among the others, as its keys are not this
        // machine's.
        if (s.machine == controls.ownmachine && s.device == DEVICE_KEYBOARD)
            keyboards += 1;
        else
            others += 1;
    }
    // Fire is the first button of every controller; the keys are named
    // only where this machine's keyboard is the side's one controller.
    if (keyboards + others == 0)
        return TEXT_ONRESUME;
    return others == 0 ? TEXT_KEYS : TEXT_FIRE;
}

void PAUSE_mainlistdraw()
{
    const PAUSEMAIN& m = pm();
    int32_t x = 119, w = 401;
    if (LINK_getmachinecount() <= 1) {
        // One pixel left of the list's own x and one pixel wider than it, so the frame must change
        // together with the numbers in PAUSE_mainlistinit.
        x = 249 - m.halfwidest;
        w = m.widest + 141;
    }
    zonerect(x, 116, w, 247);
    MENU_framebox(x, 116, w, 247, 1);
    MENU_draw();
    // Before the kick-off the match waits for this menu to close: say so
    // under the list, and when players kick off, which button they press.
    if (ps().startmenu) {
        constexpr int32_t HINT_Y = 392; // clear of the down arrow
        const int32_t width = screenwidth > 0 ? screenwidth : 640;
        // The list's zone ends at 116 + 247 = 363, so the hint below it needs a zone of its own.
        zonerect(0, HINT_Y, width, 24);
        if (pauseart.secondfont)
            FEFONT_set_font(pauseart.secondfont);
        FEFONT_set_colour(0);
        MENU_printcentreshadow(HINT_Y, LANG_text(PAUSE_kickofftext()), width);
    }
}

void PAUSE_leaveinit() { initconfirm(0); }
void PAUSE_quitinit() { initconfirm(1); }

void PAUSE_leavetick()
{
    if (!settled())
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    const bool chosen = code == MENU_CODESELECT && action == 1;
    if (ownerkey() || code == MENU_CODECANCEL || (chosen && value == 0)) {
        // Goes back to whichever screen led here, whereas the practice questions return to the
        // main list.
        PAUSE_setscreen(ps().previous);
        return;
    }
    if (!chosen || value != 1)
        return;
    // Both are read before the menu closes, so the choices below do not depend on what closing
    // changes.
    const int32_t owner = ps().owner;
    const bool masterowner = PAUSE_ownerismaster();
    PAUSE_setscreen(PAUSESCREEN_NONE);
    if (pm().variant == 1)
        pausehooks.SHELL_quitrequest();
    // The master's leaving ends the match for every machine (each runs this
    // same choice at the same step; one left playing alone would wait at
    // the full-time menu for an owner that has gone); another machine's
    // takes only that machine out.
    if (!masterowner && owner != LINK_getownid())
        return;
    leavereset();
    reentercamera();
    // Only an owner who is not the master drops the link here; when the master leaves, it stays
    // open at this point.
    if (LINK_isopen() && !masterowner)
        LINK_disconnect();
    pausehooks.MATCHLOOP_quit();
}

void PAUSE_leavedraw() { drawconfirmbox(); }

void PAUSE_changedrillinit() { initpracticeconfirm(0); }
void PAUSE_restartdrillinit() { initpracticeconfirm(1); }
void PAUSE_restartinit() { initpracticeconfirm(2); }

void PAUSE_practiceconfirmtick()
{
    if (!settled())
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    const bool chosen = code == MENU_CODESELECT && action == 1;
    if (ownerkey() || code == MENU_CODECANCEL || (chosen && value == 0)) {
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
        return;
    }
    if (!chosen || value != 1)
        return;
    PAUSE_setscreen(PAUSESCREEN_NONE);
    leavereset();
    switch (pm().practicevariant) {
    case 0:
        pausehooks.PAUSE_resetcontrollers();
        // The start-menu state is set before the set-piece screen opens.
        ps().startmenu = 1;
        ps().startphase = 1;
        PAUSE_setscreen(PAUSESCREEN_SETPIECE);
        break;
    case 1:
        // Side 1 is passed when it has human players, and side 0 otherwise.
        DRILL_start(ps().practicedrill, ps().practicevariant, matchteams[1].humans > 0 ? 1 : 0, 1);
        DRILL_startattempt();
        MODEL_syncteams(1);
        MODEL_syncteams(1);
        pausehooks.HUD_post(21);
        break;
    default: pausehooks.MATCHLOOP_restart(); break;
    }
    // Runs for all three variants, after the new drill or restart has been set going.
    reentercamera();
}

void PAUSE_practiceconfirmdraw() { drawconfirmbox(); }

void PAUSE_resetmain() { pausemain = PAUSEMAIN{}; }

} // namespace kova
