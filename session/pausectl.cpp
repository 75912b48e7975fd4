/*
 * Runs the screen where players put controllers on the left side, the right side or in the middle,
 * with the outcome kept in the shared controlslots table. PAUSE_controllersinit has to run before
 * the tick and the draw, since it sets the wait mask, the row count and the icon records they
 * read. A tick ages the slot timers, releases slots that ended in the middle, then passes queued
 * input through slot search, side choice and move. Code that changes a slot's side refreshes the
 * counts afterwards, because the team cap and the practice finish read counts, not slots. Once
 * confirmation is complete, the tick picks the next screen and sets finished, which stops the
 * drawing.
 */
#include "session/pausectl.h"

#include <cstdio>

#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/zone.h"
#include "link/link.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "session/hud.h"
#include "session/pause.h"
#include "view/model.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"

namespace kova {

namespace {

// The icon records start at -1 because 0 would pass the ">= 0" tests, and a slot move before the
// screen is built would then touch menu record 0.
constexpr PAUSECTLSTATE PAUSECTLINITIAL = {PAUSECTL_ROWS, {-1, -1, -1, -1}, 0, {0, 0}, {}, -1};

} // namespace

PAUSECTLSTATE pausectl = PAUSECTLINITIAL;

namespace {

constexpr int32_t SIDE_NONE = 2;
// Halved once per tick, so it works as a countdown in powers of two: 2048 is down to 1 after 11
// ticks and 0 after 12. A new move is therefore refused for 11 ticks and taken on the twelfth.
constexpr int32_t MOVETIME = 2048;

bool pausectlpractice() { return matchsetup.gametype == GAME_PRACTICE; }

// Leaves flash1 running on purpose of the search: PAUSE_findfree passes over a free slot until
// that timer is 0.
void freeslot(CONTROLSLOT& s)
{
    s.machine = -1;
    s.side = SIDE_NONE;
    s.position = -1;
    s.device = 0;
}

// Both kinds of counts from the slots.
void recount()
{
    int32_t local[2] = {0, 0};
    pausectl.sidecount[0] = pausectl.sidecount[1] = 0;
    for (const CONTROLSLOT& s : controlslots) {
        // Slots in the middle (side 2) count for neither team; the test also keeps the side usable
        // as an index into the two-entry arrays.
        if (s.machine < 0 || (s.side != 0 && s.side != 1))
            continue;
        pausectl.sidecount[s.side]++;
        if (s.machine == controls.ownmachine)
            local[s.side]++;
    }
    pausestate.leftcount = local[0];
    pausestate.rightcount = local[1];
}

} // namespace

void PAUSE_resetcontrollers()
{
    for (CONTROLSLOT& s : controlslots)
        freeslot(s);
    // Zeroing is enough here without recount(), since no slot has a machine any more.
    pausectl.sidecount[0] = pausectl.sidecount[1] = 0;
    pausestate.leftcount = pausestate.rightcount = 0;
}

void PAUSE_dropdevice(int32_t machine)
{
    for (CONTROLSLOT& s : controlslots)
        if (s.machine == machine)
            freeslot(s);
    recount();
}

void PAUSE_freeslot(int32_t slot)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS)
        return;
    freeslot(controlslots[slot]);
    recount();
    // Comes after the slot is cleared, so that the assignment is rebuilt from the new table.
    CONTROLS_assign();
}

int32_t PAUSE_findslot(int32_t device, int32_t machine)
{
    for (int32_t i = 0; i < CONTROLS_SLOTS; i++)
        if (controlslots[i].machine == machine && controlslots[i].device == device)
            return i;
    return -1;
}

int32_t PAUSE_findfree(int32_t device, int32_t machine, int32_t* slot, int32_t* row)
{
    *slot = -1;
    *row = -1;
    // A device that already has a slot is refused while that slot's timer runs. The outputs are
    // already -1 at this point, so an early return leaves them valid.
    int32_t own = PAUSE_findslot(device, machine);
    if (own >= 0 && controlslots[own].flash1 != 0)
        return -1;
    // Rows are numbered per machine, while slots are shared by all machines: two machines can both
    // use row 0, but never the same slot.
    for (int32_t r = 0; r < pausectl.rows && *row < 0; r++) {
        bool used = false;
        for (const CONTROLSLOT& s : controlslots)
            used = used || (s.machine == machine && s.position == r);
        if (!used)
            *row = r;
    }
    for (int32_t i = 0; i < CONTROLS_SLOTS && *slot < 0; i++)
        if (controlslots[i].machine < 0 && controlslots[i].flash1 == 0)
            *slot = i;
    // Row and slot are useful only as a pair, so finding just one of them reports neither.
    if (*row < 0 || *slot < 0) {
        *slot = *row = -1;
        return -1;
    }
    return 0;
}

// Sides are 0 left, 1 right, 2 middle. Crossing over takes two moves: from left, a right move
// gives 2, and a second one gives 1. Out-of-range input returns the side unchanged.
int32_t PAUSE_sidefor(int32_t side, int32_t direction)
{
    // (side, direction) -> side; direction 0 left, 1 right, 2 none.
    static constexpr int32_t moves[3][3] = {{0, 2, 0}, {2, 1, 1}, {0, 1, 2}};
    if (side < 0 || side > 2 || direction < 0 || direction > 2)
        return side;
    int32_t next = moves[side][direction];
    // Outside practice, a side takes at most one controller fewer than the team's count: with
    // count 11, a side holding 10 refuses the next (10 >= 11 - 1). Moves to the middle and staying
    // put are not capped.
    if (!pausectlpractice() && next != side && (next == 0 || next == 1) &&
        pausectl.sidecount[next] >= matchteams[next].count - 1)
        return side;
    return next;
}

int32_t PAUSE_moveslot(int32_t machine, int32_t slot, int32_t row, int32_t side, int32_t device)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS)
        return 0;
    CONTROLSLOT& s = controlslots[slot];
    // Covers both a slide in progress and the short pause after a change of setting, as both use
    // flash1.
    if (s.flash1 != 0)
        return 0;
    s.machine = machine;
    s.position = row;
    s.side = side;
    s.device = device;
    recount();
    s.flash1 = MOVETIME;
    // Only this machine's rows have icons: slide this one to its side.
    if (machine == controls.ownmachine && row >= 0 && row < PAUSECTL_ROWS && pausectl.iconrecord[row] >= 0) {
        int32_t x, y;
        // Reads the slot table, so it must follow the writes to machine, position and side above.
        // The y result goes unused because the slide is sideways only.
        PAUSE_rowplace(machine, row, &x, &y);
        MENU_setmotion(pausectl.iconrecord[row], &pausectl.motions[row], 450, 0, x, -1);
        PAUSE_refreshicon(row);
    }
    return 1;
}

// Takes the first slot found at that row; with none, or with one in the middle, x stays 249. Rows
// are 85 apart from 80, so row 2 gives y = 80 + 170 = 250.
void PAUSE_rowplace(int32_t machine, int32_t row, int32_t* x, int32_t* y)
{
    *x = 249;
    for (const CONTROLSLOT& s : controlslots)
        if (s.machine == machine && s.position == row && s.machine >= 0) {
            if (s.side == 0)
                *x = 20;
            else if (s.side == 1)
                *x = 478;
            break;
        }
    *y = 80 + 85 * row;
}

int32_t PAUSE_iconnumber(int32_t device, int32_t toggle)
{
    if (device == DEVICE_KEYBOARD)
        return toggle ? 4 : 3;
    if (device == DEVICE_MOUSE)
        return 0;
    if (device < DEVICE_STICK)
        return 8;
    // Fewer than 4 buttons give icon 7 whatever the toggle is; 4 or 5 give 1 or 2; 6 or more give
    // 5 or 6.
    int32_t buttons = CONTROLS_buttoncount(device);
    if (buttons < 4)
        return 7;
    if (buttons < 6)
        return toggle ? 2 : 1;
    return toggle ? 6 : 5;
}

int32_t PAUSE_icontext(int32_t icon)
{
    static constexpr int32_t TEXT_KEYBOARD = 1153, TEXT_MOUSE = 1158, TEXT_JOYSTICK = 1160, TEXT_GAMEPAD = 1161;
    switch (icon) {
    case 0: return TEXT_MOUSE;
    case 3:
    case 4: return TEXT_KEYBOARD;
    case 7: return TEXT_JOYSTICK;
    case 1:
    case 2:
    case 5:
    case 6: return TEXT_GAMEPAD;
    default: return 0;
    }
}

namespace {

// The icon number of row's device on that machine; 8 for a free row.
int32_t rowicon(int32_t row, int32_t machine)
{
    for (const CONTROLSLOT& s : controlslots)
        if (s.machine >= 0 && s.machine == machine && s.position == row && row >= 0 && row < PAUSECTL_ROWS)
            return PAUSE_iconnumber(s.device, s.fullbuttons);
    return 8;
}

// Gives an empty string, not null, for a free row or a missing text, so callers can pass the
// result straight on.
const char* rowname(int32_t row, int32_t machine)
{
    const int32_t id = PAUSE_icontext(rowicon(row, machine));
    const char* t = id ? LANG_text(id) : nullptr;
    return t ? t : "";
}

} // namespace

SHAPE* PAUSE_deviceicon(int32_t row, int32_t machine, const uint8_t** colours)
{
    *colours = nullptr;
    const CONTROLSLOT* slot = nullptr;
    for (const CONTROLSLOT& s : controlslots)
        if (s.machine >= 0 && s.machine == machine && s.position == row) {
            slot = &s;
            break;
        }
    // An empty row: the empty icon, in its own colours.
    if (!slot || row < 0 || row >= PAUSECTL_ROWS)
        return pauseart.icons[8];
    *colours = pauseart.iconvariants[size_t(row)].data();
    return pauseart.icons[size_t(PAUSE_iconnumber(slot->device, slot->fullbuttons))];
}

void PAUSE_countallsides() { recount(); }

void PAUSE_refreshicon(int32_t row)
{
    // Rows beyond the current row count have record -1 and are skipped here.
    if (row < 0 || row >= PAUSECTL_ROWS || pausectl.iconrecord[row] < 0)
        return;
    const uint8_t* colours = nullptr;
    SHAPE* shape = PAUSE_deviceicon(row, controls.ownmachine, &colours);
    MENU_setshape(pausectl.iconrecord[row], shape, colours);
    MENU_settext(pausectl.iconrecord[row], rowname(row, controls.ownmachine), 0);
}

namespace {

constexpr SFX SFX_MOVE = SFX_MOVED;
constexpr int32_t ICON_TEXTX = 52; // right of the device picture
constexpr int32_t TEXT_HELP = 1162;
constexpr int32_t HELP_Y = 48; // under the title banner
constexpr int32_t COUNT_Y = 398; // above the panel, which is held in at 424
constexpr int32_t FIRES = 16 | 32, EXTRA = 0x80;

void sfx(SFX effect) { menuhooks.AUDIO_playsfx(effect); }

// Only this machine's rows have icons.
void refreshown(int32_t machine, int32_t row)
{
    if (machine == controls.ownmachine)
        PAUSE_refreshicon(row);
}

// At the start of a match each machine clears its own bit and the tick decides when to finish;
// later the owner's confirmation alone is enough.
void confirm(int32_t machine, bool& finish)
{
    if (pausestate.startphase)
        pausectl.waitmask &= ~(1 << machine);
    else if (machine == pausestate.owner)
        finish = true;
}

void event(const CTRLEVENT& e, bool& finish)
{
    const int32_t m = e.machine, code = e.code, device = e.device;
    // At the start, a machine that has confirmed is ignored from its next event on. The shift
    // needs a machine number in range, which the tick checks before calling.
    if (pausestate.startphase && !(pausectl.waitmask >> m & 1))
        return;
    // Presses during ticks 0 to 9 do not confirm, but the rest of the same event is still handled,
    // so a fire press combined with a direction also moves the controller.
    if ((code & FIRES) && pausestate.menuticks > 9)
        confirm(m, finish);
    int32_t slot = PAUSE_findslot(device, m);
    // The toggle has its own timer, flash2, so it works even during a slide. From 1024 it reaches
    // 0 on the eleventh tick.
    if ((code & EXTRA) && slot >= 0 && controlslots[slot].flash2 == 0) {
        CONTROLSLOT& s = controlslots[slot];
        s.fullbuttons ^= 1;
        s.flash2 = 1024;
        sfx(MENU_SFXPRESS);
        refreshown(m, s.position);
    }
    // Either bit steps the setting forward, 0, 1, 2, then 0 again. Setting flash1 to 64 blocks
    // further steps until the seventh tick, and also makes a side move in this same event be
    // refused.
    if ((code & 3) && slot >= 0 && controlslots[slot].flash1 == 0) {
        CONTROLSLOT& s = controlslots[slot];
        sfx(MENU_SFXFOCUS);
        s.setting = (s.setting + 1) % 3;
        s.flash1 = 64;
    }
    // Left is tested first, so with both bits set (8 | 4 = 12) the move goes left.
    int32_t direction = (code & 8) ? 0 : (code & 4) ? 1 : 2;
    if (direction == 2)
        return;
    if (slot >= 0) {
        CONTROLSLOT& s = controlslots[slot];
        int32_t side = PAUSE_sidefor(s.side, direction);
        if (side != s.side && PAUSE_moveslot(m, slot, s.position, side, device))
            sfx(SFX_MOVE);
        return;
    }
    // This local freeslot is a slot index and hides the helper function of the same name for the
    // rest of the scope.
    int32_t freeslot, row;
    if (PAUSE_findfree(device, m, &freeslot, &row) < 0)
        return;
    int32_t side = PAUSE_sidefor(2, direction);
    // Still 2 means the chosen team is full; no slot has been claimed yet, so nothing needs
    // undoing.
    if (side == 2)
        return;
    sfx(SFX_MOVE);
    PAUSE_moveslot(m, freeslot, row, side, device);
}

void finishscreen()
{
    sfx(MENU_SFXPRESS);
    // No further tick of this screen will release slots still sliding to the middle, so that
    // happens here, before the timers are cleared and the sides counted.
    for (CONTROLSLOT& s : controlslots) {
        if (s.flash1 != 0 && s.side == 2 && s.machine >= 0)
            freeslot(s);
        s.flash1 = 0;
    }
    recount();
    HUD_hidebig();
    VIEW_setcamerapreset(0);
    INPUT_givemenucontrol(pausestate.owner);
    PAUSESCREEN next;
    if (!pausectlpractice()) {
        next = pausestate.startmenu && pausestate.startphase ? PAUSESCREEN_MATCHSETTINGS : PAUSESCREEN_MAINLIST;
    } else {
        CONTROLS_assign();
        // These are this machine's counts only. With no controller on a side here, practice
        // returns to the previous screen, and a value below PAUSESCREEN_NONE is raised to it.
        if (pausestate.leftcount == 0 && pausestate.rightcount == 0) {
            next = pausestate.previous >= PAUSESCREEN_NONE ? pausestate.previous : PAUSESCREEN_NONE;
        } else {
            DRILL_start(pausestate.practicedrill, pausestate.practicevariant, matchteams[1].humans > 0 ? 1 : 0, 1);
            DRILL_startattempt();
            MODEL_syncteams(1);
            next = PAUSESCREEN_BRIEFING;
        }
    }
    // Set before the switch because changing screens can draw, and PAUSE_controllersdraw returns
    // at once when finished is 0 or more.
    pausectl.finished = next;
    PAUSE_setscreen(next);
}

} // namespace

void PAUSE_controllersinit()
{
    MENU_reset(nullptr, 1, 4, 4);
    pausectl.waitmask = LINK_getactivemask();
    pausectl.finished = -1;
    int32_t rows = PAUSECTL_ROWS;
    // Set-piece practice wins over the drill number: drill 5 with a set piece still gets 1 row,
    // not 2.
    if (pausectlpractice())
        rows = pausestate.practicesetpiece ? 1 : pausestate.practicedrill == 5 ? 2 : PAUSECTL_ROWS;
    pausectl.rows = rows;
    // Goes over all four rows, not just the usable ones, so that rows left out lose their records
    // from an earlier opening.
    for (int32_t r = 0; r < PAUSECTL_ROWS; r++) {
        pausectl.iconrecord[r] = -1;
        pausectl.motions[r] = MENUMOTION{0, 0, 0, 0, 0, 0, -1, -1};
        if (r >= rows)
            continue;
        MENUREC icon{};
        PAUSE_rowplace(controls.ownmachine, r, &icon.x, &icon.y);
        icon.drawtype = MENU_SCALEDSHADOW;
        icon.scale = 0x10000;
        icon.shape = PAUSE_deviceicon(r, controls.ownmachine, &icon.colourtable);
        // The device's name stands in the icon, right of its picture.
        icon.w = icon.shape ? shapewidth(icon.shape) : 0;
        icon.h = icon.shape ? shapeheight(icon.shape) : 0;
        icon.font = pauseart.secondfont;
        icon.text = rowname(r, controls.ownmachine);
        icon.colour = 3; // the second font's light ramp, as on the tactics boxes
        icon.shadow = 1;
        icon.textdx = ICON_TEXTX;
        icon.textdy = -1;
        pausectl.iconrecord[r] = MENU_additem(&icon);
    }
    PAUSE_addtitle(LANG_text(238));
    VIEW_setcamerapreset(1);
    INPUT_givemenumouse();
    HUD_showbig(pausectlpractice() ? 27 : 2);
    recount();
}

void PAUSE_controllerstick()
{
    // Slots left in the middle are let go once their move time is nearly out.
    for (CONTROLSLOT& s : controlslots)
        if (s.flash1 == 1 && s.side == 2 && s.machine >= 0)
            freeslot(s);
    // Runs after the release above, which looks for the value 1. A slot released there drops to 0
    // here and can be claimed by an event in this same tick.
    for (CONTROLSLOT& s : controlslots) {
        s.flash1 >>= 1;
        s.flash2 >>= 1;
    }
    // The events below check the team cap against these counts, so the places just released must
    // show first.
    recount();
    bool finish = false;
    CTRLEVENT e;
    while (INPUT_nextevent(&e))
        if (e.machine >= 0 && e.machine < CONTROLS_MACHINES)
            event(e, finish);
    int32_t machine;
    if (INPUT_testmenukey(2, &machine) && pausestate.menuticks > 9 && machine >= 0 && machine < CONTROLS_MACHINES)
        confirm(machine, finish);
    if (pausestate.startphase) {
        // A machine that dropped out cannot confirm: waiting for it would
        // hold every other machine here for good.
        pausectl.waitmask &= controls.presentmask;
        // Replaces whatever the events put in finish: at the start of a match the mask alone
        // decides.
        finish = pausectl.waitmask == 0;
    }
    if (finish)
        finishscreen();
}

void PAUSE_controllersdraw()
{
    const int32_t own = controls.ownmachine;
    if (pausectl.finished >= 0)
        return;
    if (pauseart.listfont)
        FEFONT_set_font(pauseart.listfont);
    // With waitmask 2, machine 0 gets 2 >> 0 & 1 = 0 and sees the waiting box, while machine 1
    // gets 1 and keeps the chooser.
    if (!pausestate.startphase || (pausectl.waitmask >> own & 1)) {
        zonerect(0, 0, screenwidth, screenheight);
        FEFONT_set_colour(0);
        // A row's control setting shows once its icon has reached its side:
        // the device's name slides across the middle on its way.
        for (const CONTROLSLOT& s : controlslots)
            if (s.machine == own && s.position >= 0 && s.position < pausectl.rows && s.side != 2 &&
                pausectl.motions[s.position].targetx == -1 && pausectl.motions[s.position].targety == -1)
                MENU_printcentreshadow(80 + 85 * s.position + 21, OPTIONS_choicetext(15, s.setting), screenwidth - 30);
        // What to press, under the title.
        FEFONT_set_colour(0);
        MENU_printcentreshadow(HELP_Y, LANG_text(TEXT_HELP), screenwidth);
        if (LINK_getmachinecount() > 1) {
            // The counts over all machines stand above the team blocks of
            // the held panel, in the first ramp (white).
            char line[96];
            FEFONT_set_colour(0);
            std::snprintf(line, sizeof line, "%s : %d", LANG_text(491), pausectl.sidecount[0]);
            MENU_printcentreboxshadow(0, COUNT_Y, line, 240);
            std::snprintf(line, sizeof line, "%s : %d", LANG_text(131), pausectl.sidecount[1]);
            MENU_printcentreboxshadow(400, COUNT_Y, line, 240);
        }
        MENU_draw();
        return;
    }
    // Confirmed here, others still choosing.
    zonerect(200, 160, 240, 130);
    MENU_framebox(200, 160, 240, 130, 1);
    FEFONT_set_colour(3);
    MENU_printcentrebox(200, 170, LANG_text(241), 240);
    FEFONT_set_colour(0);
    // The line in the smaller font when the list font would run past the box.
    const char* wait = LANG_text(1126);
    if (pauseart.secondfont && wait && textpixels(wait) > 240 - 16)
        FEFONT_set_font(pauseart.secondfont);
    MENU_printcentrebox(200, 220, wait, 240);
}

// Resets this screen's state alone; controlslots and this machine's counts in pausestate keep
// their values.
void PAUSE_resetctlscreen() { pausectl = PAUSECTLINITIAL; }

} // namespace kova
