// Screen 19: the squad order, the swap checks and the line-ups handed to
// the engine on leaving.
#include "session/pauselineup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/gfx/zone.h"
#include "engine/form.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/director.h"
#include "view/model.h"
#include "view/preview.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Text ids of the attribute names, indexed by the state's attribute (0 to 16). The order has to
// match the attribute bytes that PAUSE_lineupcolumns reads.
const std::array<int32_t, PAUSELINEUP_ATTRIBUTES> PAUSE_attributetexts = {
    964, 991, 95, 147, 789, 86, 96, 830, 155, 485, 971, 996, 729, 83, 396, 130, 825};
// Message ids indexed directly by the result of PAUSE_lineupswap, so a new or reordered result
// needs the same change here.
const std::array<int32_t, 6> PAUSE_swaptexts = {1031, 174, 465, 670, 677, 771};

// Shared by the whole screen. The menu list and the column drawing receive pointers into it, and
// both sides' unsaved line-ups live in it until the screen is left.
PAUSELINEUPSTATE PAUSE_lineup;

namespace {

constexpr int32_t ROLE_ONPITCH = 386;
constexpr int32_t ROLE_BENCH = 153;
constexpr int32_t MSG_FIRST = 922;
constexpr int32_t MSG_SECOND = 920;

// The count is clamped to 0..11 because the callers use it to bound loops over the players, the
// working line-up and an array of 11 flags: -1 gives 0 and 14 gives 11.
int32_t onpitch(int32_t side)
{
    int32_t n = matchteams[side].count;
    return n < 0 ? 0 : n > 11 ? 11 : n;
}

// Null for a squad number outside 0..15, so callers test the pointer instead of the range.
const uint8_t* squadrecord(int32_t side, int32_t squad)
{
    return squad >= 0 && squad < 16 ? matchsetup.side[side].squad[squad] : nullptr;
}

// Goes by the position stored in the squad record, where 0 is the keeper, and not by the slot
// being played. A squad number without a record counts as an outfield player.
int32_t iskeeper(int32_t side, int32_t squad)
{
    const uint8_t* r = squadrecord(side, squad);
    return r && r[DBPLAYER_POSITION] == 0;
}

const char* text(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

// The preview's slot of a line-up slot (the formation's used positions in
// order), or -1.
int32_t previewslot(int32_t side, int32_t slot)
{
    if (slot < 0 || slot >= onpitch(side) || !matchteams[side].players[size_t(slot)])
        return -1;
    // Counts the used positions that come before the player's own. With positions 0, 3 and 5 in
    // use, a player in position 5 gets 2, while one in position 4 gets -1 because that position is
    // unused.
    int32_t code = matchteams[side].players[size_t(slot)]->slot;
    int32_t n = 0;
    for (int32_t j = 0; j < FORM_SLOTS; ++j)
        if (FORM_tacticbyte(side, j)) {
            if (j == code)
                return n;
            ++n;
        }
    return -1;
}

} // namespace

// Decides whether swaps count against the limits and whether leaving files requests or sets whole
// line-ups. The reset phase counts as before the match only at 0-0: a reset at 1-0 is in play,
// since a goal has been scored.
int32_t PAUSE_lineupinplay()
{
    if (matchstate.phase == 12)
        return 0;
    return !(matchstate.phase == PHASE_RESET && matchstats.score[0] == 0 && matchstats.score[1] == 0);
}

// Joins two bytes, low byte first: 0x20 and 0x01 give 0x120. This screen tests bit 0x20, which
// bars a player from swaps, and bit 1, which greys the row. A squad number out of range has no
// flags.
int32_t PAUSE_lineupstatus(int32_t side, int32_t squad)
{
    if (squad < 0 || squad >= 16)
        return 0;
    const uint8_t* p = matchstats.teamstats[side & 1].players[squad];
    return p[PS_DISCIPLINE] | p[PS_DISCIPLINE + 1] << 8;
}

// Rebuilds the rows from the working line-up, which must be loaded first. Used positions come
// first, then players in no used position, then the bench, so the list follows the formation and
// not the slot numbers.
void PAUSE_lineuporder(int32_t side)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    side &= 1;
    std::array<bool, 16> listed{};
    std::array<bool, 11> placed{};
    int32_t n = 0;
    // Refuses a squad number that is out of range or already listed, so no player gets two rows,
    // and stops when the rows are full. A slot of -1 marks a bench row and places nobody.
    auto add = [&](int32_t slot, int32_t squad) {
        if (n >= PAUSELINEUP_ROWS || squad < 0 || squad >= 16 || listed[size_t(squad)])
            return;
        listed[size_t(squad)] = true;
        if (slot >= 0)
            placed[size_t(slot)] = true;
        s.order[size_t(n++)] = {slot, squad};
    };
    // The players on the pitch in the order of the positions they play.
    const int32_t count = onpitch(side);
    for (int32_t j = 0; j < FORM_SLOTS; ++j) {
        if (!FORM_tacticbyte(side, j))
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const MATCHPLAYER* p = matchteams[side].players[size_t(i)];
            // Only the first unplaced player found for a position is taken here; a second one with
            // the same position is picked up by the next loop.
            if (p && p->slot == j && !placed[size_t(i)]) {
                add(i, s.working[side][i]);
                break;
            }
        }
    }
    // Anybody on the pitch in no used position, then the bench.
    for (int32_t i = 0; i < count; ++i)
        if (!placed[size_t(i)])
            add(i, s.working[side][i]);
    // All 16 squad numbers are offered, and those already listed drop out in add, which leaves the
    // bench in squad order.
    for (int32_t q = 0; q < 16; ++q)
        add(-1, q);
}

// Formats the row texts for the shown side and attribute into the state's buffers. It has to run
// after each change of order, side or attribute; the menu's rows are refreshed separately by the
// callers.
void PAUSE_lineupcolumns()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    for (int32_t r = 0; r < PAUSELINEUP_ROWS; ++r) {
        const LINEUPROW& row = s.order[size_t(r)];
        const uint8_t* rec = squadrecord(s.side, row.squad);
        const char* surname = MATCHSETUP_playername(s.side, row.squad);
        if (rec) {
            std::snprintf(s.number[r], sizeof s.number[r], "%d", rec[DBPLAYER_SHIRT]);
            const char* pos = LANG_positionname(int8_t(rec[DBPLAYER_POSITION]));
            std::snprintf(s.position[r], sizeof s.position[r], "%s", pos ? pos : "");
            // Attribute 16 has its own place in the record, while 0 to 15 follow one another from
            // the first attribute byte.
            int32_t a = s.attribute == 16 ? DBPLAYER_ATTRIBUTE16 : DBPLAYER_ATTRIBUTES + s.attribute;
            std::snprintf(s.value[r], sizeof s.value[r], "%d", rec[a]);
            // A player barred from swaps is marked after the initial, as in "Surname, A. [*]".
            const char* form = PAUSE_lineupstatus(s.side, row.squad) & 0x20 ? "%s, %c. [*]" : "%s, %c.";
            std::snprintf(s.name[r], sizeof s.name[r], form, surname ? surname : "", char(rec[DBPLAYER_INITIAL]));
        } else
            s.number[r][0] = s.position[r][0] = s.value[r][0] = s.name[r][0] = 0;
        std::snprintf(s.role[r], sizeof s.role[r], "%s", text(row.slot >= 0 ? ROLE_ONPITCH : ROLE_BENCH));
        // The menu kit takes columns as arrays of string pointers, so each entry is pointed at its
        // row's buffer.
        s.numbers[size_t(r)] = s.number[r];
        s.positions[size_t(r)] = s.position[r];
        s.names[size_t(r)] = s.name[r];
        s.values[size_t(r)] = s.value[r];
        s.roles[size_t(r)] = s.role[r];
    }
}

// Takes two row numbers, not squad numbers. The checks come before any change to the rows or the
// working line-up, so a refused swap leaves both as they were. The engine hears of a swap only
// when PAUSE_lineupapply runs.
int32_t PAUSE_lineupswap(int32_t a, int32_t b)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    const int32_t side = s.side & 1;
    if (a < 0 || b < 0 || a >= PAUSELINEUP_ROWS || b >= PAUSELINEUP_ROWS)
        return LINEUPSWAP_NONE;
    LINEUPROW& ra = s.order[size_t(a)];
    LINEUPROW& rb = s.order[size_t(b)];
    // Two bench rows have no slot to exchange, so swapping them would change nothing.
    if (a == b || (ra.slot < 0 && rb.slot < 0))
        return LINEUPSWAP_NONE;
    if ((PAUSE_lineupstatus(side, ra.squad) | PAUSE_lineupstatus(side, rb.squad)) & 0x20)
        return LINEUPSWAP_EXCLUDED;
    // A keeper may change places only with another keeper, in play or before the match.
    const int32_t ka = iskeeper(side, ra.squad), kb = iskeeper(side, rb.squad);
    if (s.inplay) {
        // The test comes before the count goes up: with a limit of 3 and 2 used, the swap may go
        // on and can raise the count to 3, after which the next one is refused.
        if (s.substitutions[size_t(side)] >= matchsetup.sublimit)
            return LINEUPSWAP_SUBLIMIT;
        if (ka != kb)
            return LINEUPSWAP_KEEPER;
        if (ka && kb) {
            // At skill 0 the keeper limit does not refuse the swap, though the change is still
            // counted.
            if (s.keeperchanges[size_t(side)] >= matchsetup.changelimit && matchsetup.skill != 0)
                return LINEUPSWAP_KEEPERLIMIT;
            ++s.keeperchanges[size_t(side)];
        }
        // Only a swap that involves the bench uses up a substitution, and only at skill 2; two
        // players on the pitch changing places cost none.
        if (matchsetup.skill == 2 && (ra.slot < 0 || rb.slot < 0))
            ++s.substitutions[size_t(side)];
    } else if (ka != kb)
        return LINEUPSWAP_KEEPER;
    // The slots stay with their rows and the squad numbers change places. If row a has slot 4 and
    // squad 7 and row b is squad 13 on the bench, working slot 4 becomes 13, and the rows become
    // 4/13 and -1/7. The working line-up is written before the rows are swapped because it reads
    // the old squad numbers.
    if (ra.slot >= 0)
        s.working[side][ra.slot] = rb.squad;
    if (rb.slot >= 0)
        s.working[side][rb.slot] = ra.squad;
    std::swap(ra.squad, rb.squad);
    PAUSE_lineupcolumns();
    return LINEUPSWAP_DONE;
}

// A swap can start in two ways. With no player picked, the button arms the screen and asks for the
// first; with one already picked, it goes straight to waiting for the second.
void PAUSE_lineuparm()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    if (s.first < 0) {
        s.armed = 1;
        s.message = MSG_FIRST;
    } else {
        s.pending = 1;
        s.message = MSG_SECOND;
    }
}

// Picks the first player or completes the swap, depending on the state. Button, row 3, row 12
// swaps 3 with 12, and so does row 3, button, row 12. Without the button, picking another row just
// replaces the first pick.
void PAUSE_lineupchoose(int32_t row)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    if (row < 0 || row >= PAUSELINEUP_ROWS)
        return;
    if (s.pending) {
        // The attempt ends here whether it succeeded or was refused: the result picks the message,
        // and the first pick and both flags are cleared for a fresh start.
        s.message = PAUSE_swaptexts[size_t(PAUSE_lineupswap(s.first, row))];
        s.first = -1;
        s.pending = s.armed = 0;
        if (previewon)
            MODEL_markslot(-1);
        return;
    }
    s.first = row;
    if (s.armed) {
        s.pending = 1;
        s.message = MSG_SECOND;
    }
    if (previewon)
        MODEL_markslot(previewslot(s.side, s.order[size_t(row)].slot));
}

// Hands over both sides, including one that is not on show, since swaps made before changing sides
// are still in the working line-ups.
void PAUSE_lineupapply()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    for (int32_t side = 0; side < 2; ++side) {
        if (s.inplay) {
            // In play, only slots that differ from the engine's current line-up are requested, so
            // untouched players cause no request. Before the match, the line-up is set as a whole.
            for (int32_t slot = 0; slot < onpitch(side); ++slot)
                if (s.working[side][slot] != LINEUP_currentof(side, slot))
                    LINEUP_request(side, slot, s.working[side][slot]);
        } else
            LINEUP_setall(side, s.working[side]);
    }
    MODEL_syncteams(0);
}

// Returns 0 and changes nothing when the other side may not be shown. The working line-ups of both
// sides are kept, so going back and forth loses no swaps.
int32_t PAUSE_lineupotherside()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    int32_t other = s.side ^ 1;
    if (!s.ownersides[size_t(other)])
        return 0;
    s.side = other;
    // The picked row number belongs to the old side's order, so a half-made swap must not carry
    // over.
    s.first = -1;
    s.pending = s.armed = 0;
    PAUSE_lineuporder(s.side);
    PAUSE_lineupcolumns();
    int32_t count = 0;
    if (s.localsides[size_t(s.side)])
        MODEL_previewformation(s.side, matchteams[s.side].mood, &count);
    else
        MODEL_previewformation(0, -1, &count);
    return 1;
}

// Starts from the engine's current line-ups and drops unsaved swaps. The sides open to the owner
// must be set before this, as they decide which side is shown first, and the working line-ups must
// be filled before the rows are ordered.
void PAUSE_lineupload()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    s.inplay = PAUSE_lineupinplay();
    s.side = s.ownersides[0] ? 0 : 1;
    LINEUP_getcurrent(0, s.working[0]);
    LINEUP_getcurrent(1, s.working[1]);
    s.first = -1;
    s.pending = s.armed = s.choosing = 0;
    s.message = 0;
    PAUSE_lineuporder(s.side);
    PAUSE_lineupcolumns();
}

namespace {

// The records: x, y, w, h, and the shapes (bank 0 the tactics bank, 1 the
// line-up bank; -1 none).
struct LINEUPRECORD {
    int32_t x, y, w, h, bank, normal, focus, pressed;
};
constexpr std::array<LINEUPRECORD, 9> RECORDS = {{
    {442, 280, 60, 15, 0, 21, -1, 21}, // 0 previous attribute: F002 ... pressed F004
    {528, 280, 60, 15, 0, 22, -1, 22}, // 1 next attribute: G002 ... pressed G004
    {9, 445, 277, 26, 1, 0, 1, 2}, // 2 team name: A001 A002 A003
    {289, 445, 276, 26, 1, 3, 4, 5}, // 3 swap: B
    {568, 445, 30, 26, 1, 6, 7, 8}, // 4 leave without applying: C
    {601, 445, 30, 26, 1, 9, 10, 11}, // 5 leave and apply: D
    {450, 280, 130, 30, -1, -1, -1, -1}, // 6 the attribute's name
    {70, 405, 490, 30, -1, -1, -1, -1}, // 7 the message line
    {70, 280, 390, 30, -1, -1, -1, -1}, // 8 a label
}};
// The order in which left and right move the focus along the bar, given as indices into RECORDS.
constexpr std::array<int32_t, 4> FOCUSORDER = {2, 3, 4, 5};
constexpr int32_t TEXT_SWAP = 1029, TEXT_LABEL = 755, TEXT_BEFORE = 1000, TEXT_DURING = 1011, TEXT_WAIT = 1126;
// The words of the bar's three icons (the other side, leave without the
// changes, leave with them).
constexpr int32_t TEXT_OTHERSIDE = 1084, TEXT_DISCARD = 1085, TEXT_APPLY = 1087;
// The bar stands on a dark band, as the list does: its labels are read over
// any pitch, the light indoor floor too.
constexpr int32_t BAR_BANDX = 4, BAR_BANDW = 632, BAR_BANDMARGIN = 4;

int32_t screenheight() { return VIEW_viewport.screenheight > 0 ? VIEW_viewport.screenheight : 480; }

// An index outside the bank gives null, which is how the -1 entries in RECORDS come to mean no
// shape.
SHAPE* bankshape(int32_t bank, int32_t i)
{
    if (bank == 0 && i >= 0 && i < 23)
        return pauseart.tactics[size_t(i)];
    if (bank == 1 && i >= 0 && i < 12)
        return pauseart.lineup[size_t(i)];
    return nullptr;
}

// The key counts only when it comes from the device that owns the pause menu; with no input hook
// set, it never does.
int32_t ownerkey()
{
    int32_t device = -1;
    return pausehooks.INPUT_testmenukey && pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner;
}

// Turns a menu record number back into its index in RECORDS, or -1. The tick works with these
// indices, so it does not depend on the numbers the menu gave out.
int32_t roleof(int32_t record)
{
    for (int32_t r = 0; r < 9; ++r)
        if (PAUSE_lineup.records[size_t(r)] == record)
            return r;
    return -1;
}

const char* teamname(int32_t side)
{
    const char* n = MATCHSETUP_teamname(side, pauseart.secondfont, RECORDS[2].w - 8);
    return n ? n : "";
}

// Rows of injured players are greyed; the kit's flags follow the rows.
void markrows()
{
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    // The flags belong to row numbers, so the old ones are cleared first; otherwise a row would
    // stay grey after a swap or a change of side moved its player.
    MENU_enableall();
    for (int32_t r = 0; r < PAUSELINEUP_ROWS; ++r)
        if (PAUSE_lineupstatus(s.side, s.order[size_t(r)].squad) & 1)
            MENU_disable(r);
}

// The words of the icon that has the focus: the side button's only when the
// other side may be shown.
int32_t iconwords()
{
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    switch (roleof(menustate.focus)) {
    case 2:
        return s.ownersides[size_t((s.side ^ 1) & 1)] ? TEXT_OTHERSIDE : 0;
    case 4:
        return TEXT_DISCARD;
    case 5:
        return TEXT_APPLY;
    default:
        return 0;
    }
}

// The message line: the message, else the focused icon's words.
void showmessage()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    // A message from a swap goes before the icon's words. The id shown is kept so that the tick
    // can tell when a change of focus calls for new words.
    s.shown = s.message ? s.message : iconwords();
    // Centred: from the line's left end it ran under the list's down arrow.
    MENU_settext(s.records[7], s.shown ? text(s.shown) : "", 1);
}

void showattribute()
{
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    MENU_settext(s.records[6], text(PAUSE_attributetexts[size_t(s.attribute)]), 1);
}

void stepattribute(int32_t step)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    // The count is added before the remainder so that stepping back from 0 does not go negative:
    // with 17 attributes, 0 - 1 + 17 gives 16, and stepping on from 16 gives 0.
    s.attribute = (s.attribute + step + PAUSELINEUP_ATTRIBUTES) % PAUSELINEUP_ATTRIBUTES;
    PAUSE_lineupcolumns();
    MENU_refreshrows();
    showattribute();
}

// Undoes what the init did to the HUD, camera and preview, whichever way the screen is left.
void leave(int32_t apply)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    DIRECTOR_hooks.HUD_restore();
    VIEW_setcamerapreset(0);
    int32_t count = 0;
    MODEL_previewformation(0, -1, &count);
    MENU_setfireselect();
    // The swap counts are written back only together with the line-ups, so leaving without the
    // changes also gives back the substitutions they used.
    if (apply) {
        pausestate.substitutions = s.substitutions;
        pausestate.keeperchanges = s.keeperchanges;
        PAUSE_lineupapply();
    }
    PAUSE_setscreen(PAUSESCREEN_MAINLIST);
}

} // namespace

// The order matters: the sides are settled first, since the load picks the shown side from them,
// and the load comes before the menu is built, since the team name and the list's values come from
// it.
void PAUSE_lineupinit()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    int32_t left = 0, right = 0;
    PAUSE_countsides(&left, &right);
    s.ownersides = {left != 0, right != 0};
    // When neither side is counted, both are opened, so the load has a side to show.
    if (!left && !right)
        s.ownersides = {1, 1};
    s.localsides = {pausestate.leftcount > 0, pausestate.rightcount > 0};
    if (!pausestate.leftcount && !pausestate.rightcount)
        s.localsides = {1, 1};
    s.attribute = 0;
    // Working copies: swaps raise these, and the pause state keeps its own counts until the
    // changes are applied.
    s.substitutions = pausestate.substitutions;
    s.keeperchanges = pausestate.keeperchanges;
    PAUSE_lineupload();

    MENU_reset(&pausepointer, 1, 2, 8);
    MENU_setrecordcolours(1, 6);
    for (int32_t i = 0; i < 9; ++i) {
        const LINEUPRECORD& t = RECORDS[size_t(i)];
        MENUREC r{};
        r.x = t.x;
        // The bar's four buttons sit 9 above the bottom edge, whatever the screen height. At 480,
        // a height of 26 gives 480 - 26 - 9 = 445, the value in the table.
        r.y = i >= 2 && i <= 5 ? screenheight() - t.h - 9 : t.y;
        r.w = t.w;
        r.h = t.h;
        r.hot = i <= 5;
        r.font = pauseart.secondfont;
        r.colour = 3;
        r.text = "";
        r.textdx = r.textdy = -1;
        if (i <= 5) {
            r.drawtype = MENU_SCALEDTRANSPARENT;
            r.scale = 0x10000;
            r.shape = bankshape(t.bank, t.normal);
            r.focusshape = bankshape(t.bank, t.focus);
            r.pressedshape = bankshape(t.bank, t.pressed);
            if (i == 0)
                r.shapedy = 4;
            if (i == 1)
                r.shapedx = 52, r.shapedy = 4;
            if (i <= 1)
                r.font = nullptr;
        } else {
            r.drawtype = MENU_TRANSPARENT;
            r.shadow = 1;
            if (i == 7)
                r.textdx = 0;
            if (i == 8) {
                r.textdx = 0;
                r.text = text(TEXT_LABEL);
            }
        }
        if (i == 3)
            r.text = text(TEXT_SWAP);
        // The record number is kept because later text changes, focus moves and role lookups need
        // it.
        s.records[size_t(i)] = MENU_additem(&r);
    }
    MENU_settext(s.records[2], teamname(s.side), 1);
    showattribute();
    showmessage();

    MENULIST list{};
    list.count = PAUSELINEUP_ROWS;
    // The list itself carries only the attribute values; the other four columns are drawn beside
    // it in PAUSE_lineupdraw.
    list.items = s.values.data();
    list.rows = 6;
    list.x = 70;
    list.y = 305;
    list.width = 490;
    list.height = 100;
    list.font = pauseart.secondfont;
    list.colour = 0;
    list.shadow = 1;
    list.align = 2;
    list.textx = 515;
    MENUREC up{}, down{}, bar{};
    up.x = 35, up.y = 275, up.w = 40, up.h = 20, up.shapedx = 10, up.shapedy = 10;
    down.x = 35, down.y = 410, down.w = 40, down.h = 20, down.shapedx = 10, down.shapedy = 0;
    for (MENUREC* a : {&up, &down}) {
        a->drawtype = MENU_SCALEDTRANSPARENT;
        // One and a half times full size, as 0x10000 is a scale of 1.
        a->scale = 0x18000;
    }
    up.shape = pauseart.arrows[0], up.pressedshape = pauseart.arrows[2];
    down.shape = pauseart.arrows[1], down.pressedshape = pauseart.arrows[3];
    bar.x = 45, bar.w = 20, bar.h = 20;
    bar.drawtype = MENU_SCALEDTRANSPARENT;
    bar.scale = 0x8CCC; // 0.55
    bar.anim = &pausebaranim;
    bar.shape = pauseart.balls[0];
    MENU_buildlist(&list, &up, &down, &bar);
    markrows();

    DIRECTOR_hooks.HUD_hide();
    VIEW_setcamerapreset(3);
    // The formation preview is set up only for a side with a local player; for any other, the draw
    // shows a waiting box instead.
    if (s.localsides[size_t(s.side)]) {
        int32_t count = 0;
        MODEL_previewformation(s.side, matchteams[s.side].mood, &count);
    }
    PAUSE_addtitle(text(s.inplay ? TEXT_DURING : TEXT_BEFORE));
}

// Leaving is handled first and returns at once, so no other input acts on a screen already closed.
// Then come left and right, the buttons and the rows, and last the message line is brought up to
// date.
void PAUSE_lineuptick()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action, value, code;
    MENU_input(&action, &value, &code);
    // The value is a record number only for action 0; for action 1 it is a list row, which must
    // not be looked up as a button.
    const int32_t role = action == 0 ? roleof(value) : -1;
    const int32_t chosen = code == MENU_CODESELECT && action == 0;
    if (ownerkey() || code == MENU_CODECANCEL || (chosen && (role == 4 || role == 5))) {
        // The owner's menu key, a cancel and button 5 all apply the changes. Only choosing button
        // 4 discards them.
        leave(!(chosen && role == 4));
        return;
    }
    if (action == 5) {
        // Select switches between two uses of left and right: while choosing is set they step the
        // shown attribute, otherwise they move the focus along the bar.
        if (s.choosing) {
            if (code == MENU_CODELEFT || code == MENU_CODERIGHT) {
                stepattribute(code == MENU_CODERIGHT ? 1 : -1);
                menuhooks.AUDIO_playsfx(MENU_SFXPRESS);
            } else if (code == MENU_CODESELECT)
                s.choosing = 0;
        } else if (code == MENU_CODESELECT)
            s.choosing = 1;
        else if (code == MENU_CODELEFT || code == MENU_CODERIGHT) {
            int32_t at = 0;
            for (int32_t k = 0; k < 4; ++k)
                if (s.records[size_t(FOCUSORDER[size_t(k)])] == menustate.focus)
                    at = k;
            // Adding 3 modulo 4 is one step back, so left from the first button goes to the last.
            // A focus on none of the four counts as the first.
            at = (at + (code == MENU_CODERIGHT ? 1 : 3)) % 4;
            MENU_focusrecord(s.records[size_t(FOCUSORDER[size_t(at)])]);
            menuhooks.AUDIO_playsfx(MENU_SFXFOCUS);
        }
    }
    if (chosen) {
        switch (role) {
        case 0: stepattribute(-1); break;
        case 1: stepattribute(1); break;
        case 2:
            // The rows now hold other players, so the team name, row texts, chosen mark and grey
            // flags are all renewed.
            if (PAUSE_lineupotherside()) {
                MENU_settext(s.records[2], teamname(s.side), 1);
                MENU_refreshrows();
                MENU_clearchosen();
                markrows();
            }
            break;
        case 3:
            PAUSE_lineuparm();
            showmessage();
            break;
        default: break;
        }
    }
    if (code == MENU_CODESELECT && action == 1 && value >= 0 && value < PAUSELINEUP_ROWS && !MENU_isdisabled(value)) {
        // Read before the choice, because PAUSE_lineupchoose clears it when it completes a swap. A
        // first pick leaves the menu's chosen mark standing; a second pick clears it, even if the
        // swap was refused.
        const int32_t completes = s.pending;
        PAUSE_lineupchoose(value);
        if (completes) {
            MENU_clearchosen();
            MENU_refreshrows();
            markrows();
        }
        showmessage();
    }
    // The focus moved onto an icon or off it.
    if (s.shown != (s.message ? s.message : iconwords()))
        showmessage();
}

void PAUSE_lineupdraw()
{
    const PAUSELINEUPSTATE& s = PAUSE_lineup;
    // For a side with no local player, only a box with the title and a waiting text is drawn, and
    // the list stays hidden.
    if (!s.localsides[size_t(s.side & 1)]) {
        MENU_framebox(200, 160, 240, 130, 1);
        if (pauseart.listfont)
            FEFONT_set_font(pauseart.listfont);
        FEFONT_set_colour(3);
        MENU_printcentrebox(200, 170, text(s.inplay ? TEXT_DURING : TEXT_BEFORE), 240);
        FEFONT_set_colour(0);
        MENU_printcentrebox(200, 220, text(TEXT_WAIT), 240);
        return;
    }
    zonerect(0, 0, VIEW_viewport.screenwidth > 0 ? VIEW_viewport.screenwidth : 640, screenheight());
    MENU_fillbox(30, 270, 580, 165);
    // The same sum that places the buttons in PAUSE_lineupinit, so the band stays behind them: at
    // a height of 480 the buttons start at 445 and the band covers 441 to 475.
    const int32_t bary = screenheight() - RECORDS[2].h - 9;
    MENU_fillbox(BAR_BANDX, bary - BAR_BANDMARGIN, BAR_BANDW, RECORDS[2].h + 2 * BAR_BANDMARGIN);
    // These use the same row order as the list, so a player's number, position, name and role line
    // up with the value drawn by the menu.
    MENU_drawcolumnmarked(s.numbers.data(), 70, 1);
    MENU_drawcolumnmarked(s.positions.data(), 120, 1);
    MENU_drawcolumnmarked(s.names.data(), 160, 1);
    MENU_drawcolumnmarked(s.roles.data(), 380, 1);
    MENU_drawmarked();
}

void PAUSE_resetlineup() { PAUSE_lineup = PAUSELINEUPSTATE{}; }

} // namespace kova
