// Screen 18: formation, strategy and the position diagram.
#include "session/pausetactics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "engine/form.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/team.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/director.h"
#include "view/pal.h"
#include "view/preview.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Runs the formation and strategy screen on one shared state, PAUSE_tactics: it loads a side's
// formation, mood and position offsets, and passes changes on to the match at once through TEAM
// and FORM. PAUSE_tacticsinit has to come first, as it sets the diagram's scale, the sides open to
// the owner and the menu record handles. The tick turns menu codes into calls of the PAUSE_tactics
// functions and then refreshes the preview once if something changed; the draw only reads the
// state. Offsets are stored by position code, while the selection counts through the list of codes
// the formation uses, so the two must not be mixed.
const std::array<int32_t, 5> PAUSE_formationtexts = {57, 60, 1035, 58, 59};
// Indexed by the same 0 to 4 as the outdoor names; the engine's own indoor numbers are higher by
// PAUSETACTICS_INDOOROFFSET.
const std::array<int32_t, 5> PAUSE_indoorformationtexts = {47, 56, 48, 41, 49};
// The middle strategy has a name of its own: text 681 is the dashes of an
// empty row.
const std::array<int32_t, 5> PAUSE_strategytexts = {103, 119, 1151, 290, 101};
// Indexed by position code, 0 to 16, not by the selection's place in the list.
const std::array<int32_t, 17> PAUSE_positiontexts = {101, 1036, 859, 860, 190, 560, 559, 864, 862,
                                                     192, 562, 564, 863, 861, 191, 561, 563};

PAUSETACTICSSTATE PAUSE_tactics;

namespace {

int32_t indoor() { return pitch.venue == VENUE_INDOOR; }

// Held to 0 to 11 so that loops over the team's players stay in range whatever the count says.
int32_t sidecount(int32_t side)
{
    int32_t n = matchteams[side].count;
    return n < 0 ? 0 : n > 11 ? 11 : n;
}

// Hands over the side's whole set of offsets, not just the one that changed.
void applyoffsets() { FORM_setuseroffsets(PAUSE_tactics.side, PAUSE_tactics.offsets); }

// Lists, in rising order, the position codes whose tactic byte is not zero. If codes 0, 2 and 5
// were in use, codes would be 0, 2, 5 with codecount 3, and selection 2 would mean code 5.
void readpositions(PAUSETACTICSSTATE& s)
{
    s.codecount = 0;
    for (int32_t j = 0; j < FORM_SLOTS; ++j)
        if (FORM_tacticbyte(s.side, j))
            s.codes[size_t(s.codecount++)] = j;
    FORM_getuseroffsets(s.side, s.offsets);
}

// "%s, %c." of the player the side has in formation position 'code'.
void nameofposition(PAUSETACTICSSTATE& s, int32_t code)
{
    // Cleared first, so a position that no player holds shows an empty name and not the previous
    // one.
    s.playername[0] = 0;
    const MATCHTEAM& team = matchteams[s.side];
    for (int32_t i = 0; i < sidecount(s.side); ++i) {
        const MATCHPLAYER* p = team.players[size_t(i)];
        if (!p || p->slot != code)
            continue;
        // The index into the team is not the squad number, so it is translated before the name and
        // record are looked up.
        int32_t squad = LINEUP_currentof(s.side, i);
        const char* name = MATCHSETUP_playername(s.side, squad);
        // A squad number outside 0 to 15 has no record; the initial is then a blank.
        const uint8_t* record = squad >= 0 && squad < 16 ? matchsetup.side[s.side].squad[squad] : nullptr;
        char initial = record ? char(record[DBPLAYER_INITIAL]) : ' ';
        std::snprintf(s.playername, sizeof s.playername, "%s, %c.", name ? name : "", initial);
        return;
    }
}

} // namespace

// The axes are swapped: offset[1] runs across and offset[0] down. With a scale of 12, the offset
// {-2, 3} lies 36 pixels right of the centre and 24 above it.
void PAUSE_tacticsmarker(const int8_t offset[2], int32_t scale, int32_t* x, int32_t* y)
{
    *x = offset[1] * scale + PAUSETACTICS_CENTREX;
    *y = offset[0] * scale + PAUSETACTICS_CENTREY;
}

// The inverse of PAUSE_tacticsmarker, except that the division drops the remainder towards zero:
// at a scale of 12, a marker 17 pixels right of the centre gives 1. The clamp keeps the result
// within int8_t.
void PAUSE_tacticsoffsets(int32_t x, int32_t y, int32_t scale, int8_t offset[2])
{
    // Guards the divisions below against a zero scale.
    if (scale <= 0)
        scale = 1;
    offset[0] = int8_t(std::clamp((y - PAUSETACTICS_CENTREY) / scale, -128, 127));
    offset[1] = int8_t(std::clamp((x - PAUSETACTICS_CENTREX) / scale, -128, 127));
}

// Takes over a side from the match and drops the selection. The scale, the lit names and the key
// focus are left as they are, so it also serves for switching sides in mid-screen.
void PAUSE_tacticsload(int32_t side)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    s.side = side & 1;
    // Brought down to 0 to 4 because it indexes the name tables; an engine value out of range ends
    // at the nearest end.
    s.formation = std::clamp(matchteams[s.side].formation - (indoor() ? PAUSETACTICS_INDOOROFFSET : 0), 0, 4);
    s.strategy = std::clamp(matchteams[s.side].mood, 0, 4);
    readpositions(s);
    // 0 means no selection, so the first code in the list can never be picked or moved.
    s.selected = 0;
    s.moving = 0;
    s.playername[0] = 0;
}

// Whether a side may be changed here depends on localsides; whether it may be shown at all depends
// on ownersides.
int32_t PAUSE_tacticseditable() { return PAUSE_tactics.localsides[size_t(PAUSE_tactics.side & 1)] != 0; }

void PAUSE_tacticspreview()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    if (!PAUSE_tacticseditable())
        return;
    int32_t count = 0;
    MODEL_previewformation(s.side, s.strategy, &count);
    // Passes the selection's place in the list, not its position code; -1 marks nobody.
    MODEL_markslot(s.selected > 0 ? s.selected : -1);
}

// Steps from no selection through 1, 2 and so on, then back to none. With eleven players and
// eleven codes, that is 1 to 10 and then 0.
void PAUSE_tacticsselectnext()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    s.selected += 1;
    s.moving = 0;
    // A formation with fewer positions than players (or the reverse) ends
    // the cycle at the shorter of the two.
    if (s.selected >= std::min(sidecount(s.side), s.codecount)) {
        s.selected = 0;
        s.playername[0] = 0;
        return;
    }
    int32_t code = s.codes[size_t(s.selected)];
    // Offsets are looked up by code, so the marker starts where the position now stands.
    PAUSE_tacticsmarker(s.offsets[code], s.scale, &s.markerx, &s.markery);
    nameofposition(s, code);
}

void PAUSE_tacticsmovemarker(int32_t x, int32_t y)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    if (s.selected <= 0)
        return;
    // The marker is held inside the diagram before it is converted, which also bounds the offset
    // that results.
    s.markerx = std::clamp(x, PAUSETACTICS_CENTREX - PAUSETACTICS_HALF, PAUSETACTICS_CENTREX + PAUSETACTICS_HALF);
    s.markery = std::clamp(y, PAUSETACTICS_CENTREY - PAUSETACTICS_HALF, PAUSETACTICS_CENTREY + PAUSETACTICS_HALF);
    // Writes straight into the offset of the selected position's code; applyoffsets then passes
    // the set to the match.
    PAUSE_tacticsoffsets(s.markerx, s.markery, s.scale, s.offsets[s.codes[size_t(s.selected)]]);
    applyoffsets();
}

void PAUSE_tacticsstrategy(int32_t step)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    // The second modulo is for stepping down: from 0 by -1, the first gives -1, adding 5 gives 4,
    // and 4 is the last strategy.
    s.strategy = ((s.strategy + step) % 5 + 5) % 5;
    TEAM_setmood(s.side, s.strategy);
}

void PAUSE_tacticsformation(int32_t step)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    const int32_t n = PAUSETACTICS_FORMATIONS;
    s.formation = ((s.formation + step) % n + n) % n;
    TEAM_setformation(s.side, s.formation + (indoor() ? PAUSETACTICS_INDOOROFFSET : 0));
    // Order matters: the current offsets are written after the new formation is set and before
    // readpositions fetches them, so the user's offsets carry over. readpositions then lists the
    // new formation's codes.
    applyoffsets();
    readpositions(s);
    // The old selection counted through the previous list of codes and may mean another position
    // now.
    s.selected = 0;
    s.moving = 0;
    s.playername[0] = 0;
}

// Returns 1 once the other side is loaded, or 0 with nothing changed when that side is not open to
// the owner.
int32_t PAUSE_tacticsotherside()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    int32_t other = s.side ^ 1;
    if (!s.ownersides[size_t(other)])
        return 0;
    PAUSE_tacticsload(other);
    // A side that cannot be edited gets no preview; the one still showing for the previous side is
    // turned off instead.
    if (PAUSE_tacticseditable())
        PAUSE_tacticspreview();
    else {
        int32_t count = 0;
        MODEL_previewformation(0, -1, &count);
    }
    return 1;
}

// There is one spare set, so a second save overwrites the first.
void PAUSE_tacticssaveoffsets() { std::memcpy(PAUSE_tactics.spare, PAUSE_tactics.offsets, sizeof PAUSE_tactics.spare); }

// Puts the spare set back and into the match as well. The selection and the marker's place on the
// diagram are not updated.
void PAUSE_tacticsrestoreoffsets()
{
    std::memcpy(PAUSE_tactics.offsets, PAUSE_tactics.spare, sizeof PAUSE_tactics.offsets);
    applyoffsets();
}

// Only forgets which name is lit. light() returns early when nothing changes, so after this it
// sets the shapes and title again for a strategy or formation control.
void PAUSE_tacticsunlight() { PAUSE_tactics.lit = 0; }

namespace {

// Records 1-9 along the bottom: x, w, h, the shape offset, the bank's normal,
// focus and pressed shapes (A001 ... G004 of the tactics bank).
struct TACTICSRECORD {
    int32_t x, w, h, dx, dy, normal, focus, pressed;
};
// The index is the role that the tick tests for. Role 6's rectangle starts at x 243, but its shape
// is drawn 83 further right, at 326, so the clickable area reaches well beyond the arrow.
constexpr std::array<TACTICSRECORD, 10> RECORDS = {{
    {375, 250, 250, 0, 0, -1, -1, -1}, // 0 the diagram (y 80)
    {9, 147, 26, 0, 0, 0, 1, 2}, // 1 team name: A001 A002 A003
    {159, 181, 26, 0, 0, 3, 4, 4}, // 2 strategy: B001 B002 B002
    {343, 105, 26, 0, 0, 6, 7, 7}, // 3 formation: C001 C002 C002
    {451, 147, 26, 0, 0, 9, 10, 11}, // 4 position selector: D001 D002 D003
    {165, 90, 25, 0, 7, 15, 16, 17}, // 5 next strategy: F
    {243, 91, 25, 83, 7, 18, 19, 20}, // 6 previous strategy: G
    {349, 53, 25, 0, 7, 15, 16, 17}, // 7 previous formation: F
    {390, 52, 25, 44, 7, 18, 19, 20}, // 8 next formation: G
    {601, 30, 26, 0, 0, 12, 13, 14}, // 9 exit: E001 E002 E003
}};
// The roles that left and right step through, in screen order. The diagram and the two name
// plates, 0, 2 and 3, are passed over; s.focus indexes this list and is not itself a role.
constexpr std::array<int32_t, 7> FOCUSORDER = {1, 5, 6, 7, 8, 4, 9};
constexpr uint8_t MARKERRGB[3] = {255, 240, 0};
constexpr uint8_t CROSSRGB[3] = {255, 255, 255};
constexpr int32_t TEXT_TITLE = 1048, TEXT_STRATEGY = 1051, TEXT_FORMATION = 1047, TEXT_SELECTOR = 632,
                  TEXT_WAIT = 1126;

int32_t screenheight() { return VIEW_viewport.screenheight > 0 ? VIEW_viewport.screenheight : 480; }

// An index of -1, as the diagram's record has, gives no shape.
SHAPE* tacticsshape(int32_t i) { return i >= 0 && i < 23 ? pauseart.tactics[size_t(i)] : nullptr; }

const char* text(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

// True only when the key hook is set, command 2 is pressed and the press came from the device that
// owns the menu.
int32_t ownerkey()
{
    int32_t device = -1;
    return pausehooks.INPUT_testmenukey && pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner;
}

const char* teamname(int32_t side)
{
    // The name has to fit the plate less 8 pixels, 147 - 8 = 139, measured in the second font.
    const char* n = MATCHSETUP_teamname(side, pauseart.secondfont, RECORDS[1].w - 8);
    return n ? n : "";
}

const char* formationtext(const PAUSETACTICSSTATE& s)
{
    return text((indoor() ? PAUSE_indoorformationtexts : PAUSE_formationtexts)[size_t(s.formation)]);
}

// Turns a menu record handle back into its place in RECORDS, or -1 for a handle this screen did
// not add.
int32_t roleof(int32_t record)
{
    for (int32_t r = 0; r < 10; ++r)
        if (PAUSE_tactics.records[size_t(r)] == record)
            return r;
    return -1;
}

void settexts(const PAUSETACTICSSTATE& s)
{
    MENU_settext(s.records[1], teamname(s.side), 1);
    MENU_settext(s.records[2], text(PAUSE_strategytexts[size_t(s.strategy)]), 1);
    MENU_settext(s.records[3], formationtext(s), 1);
}

// The strategy and formation names light up while a control of theirs is
// pointed at or has the focus; the title follows.
void light(PAUSETACTICSSTATE& s, int32_t role)
{
    // 1 is the strategy group, 2 the formation group and 0 neither, which is also what role -1
    // gives.
    int32_t lit = role == 2 || role == 5 || role == 6 ? 1 : role == 3 || role == 7 || role == 8 ? 2 : 0;
    if (lit == s.lit)
        return;
    s.lit = lit;
    // Both names are set each time, so going straight from one group to the other also puts the
    // old one out.
    MENU_setshape(s.records[2], tacticsshape(lit == 1 ? RECORDS[2].focus : RECORDS[2].normal), nullptr);
    MENU_setshape(s.records[3], tacticsshape(lit == 2 ? RECORDS[3].focus : RECORDS[3].normal), nullptr);
    PAUSE_retitle(text(lit == 1 ? TEXT_STRATEGY : lit == 2 ? TEXT_FORMATION : TEXT_TITLE));
}

void previewoff()
{
    int32_t count = 0;
    MODEL_previewformation(0, -1, &count);
}

void leave()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    // Leaving keeps the moved positions: they are written once more before the HUD, the preview
    // and the camera are put back.
    applyoffsets();
    DIRECTOR_hooks.HUD_restore();
    previewoff();
    VIEW_setcamerapreset(0);
    s.moving = 0;
    // The screen can be left while a marker is being moved, that is in free mode, so list mode is
    // restored before the main list takes over.
    MENU_listmode();
    PAUSE_setscreen(PAUSESCREEN_MAINLIST);
}

} // namespace

void PAUSE_tacticsinit()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    int32_t lz;
    FORM_offsetlimit(&s.limit, &lz);
    // Whole pixels per unit of offset, chosen so that the largest offset stays inside the diagram.
    // With a half side of 125 and a limit of 10 the scale would be 12, and the furthest marker 120
    // pixels out.
    s.scale = s.limit > 0 ? PAUSETACTICS_HALF / s.limit : PAUSETACTICS_HALF;
    int32_t left = 0, right = 0;
    PAUSE_countsides(&left, &right);
    s.ownersides = {left != 0, right != 0};
    // With no controller counted on either side, both are open; the same rule holds for localsides
    // below.
    if (!left && !right)
        s.ownersides = {1, 1};
    s.localsides = {pausestate.leftcount > 0, pausestate.rightcount > 0};
    if (!pausestate.leftcount && !pausestate.rightcount)
        s.localsides = {1, 1};
    s.lit = 0;
    s.focus = 0;
    s.markercolour = int32_t(PAL_nearest(MARKERRGB, 36) & 0xFF);
    s.crosscolour = int32_t(PAL_nearest(CROSSRGB, 36) & 0xFF);
    PAUSE_tacticsload(s.ownersides[0] ? 0 : 1);

    MENU_reset(&pausepointer, 0, 6, 4);
    const int32_t height = screenheight();
    for (int32_t i = 0; i < 10; ++i) {
        const TACTICSRECORD& t = RECORDS[size_t(i)];
        MENUREC r{};
        r.x = t.x;
        r.w = t.w;
        r.h = t.h;
        r.hot = 1;
        r.textdx = r.textdy = -1;
        if (i == 0) {
            r.y = PAUSETACTICS_CENTREY - PAUSETACTICS_HALF;
            r.drawtype = MENU_TRANSPARENT;
        } else {
            // The arrows are 25 high with a margin of 9, the other records 26 with 8, so the tops
            // line up: on a screen 480 high both come to 446.
            r.y = height - t.h - (i >= 5 && i <= 8 ? 9 : 8);
            r.shapedx = t.dx;
            r.shapedy = t.dy;
            r.drawtype = MENU_SCALEDTRANSPARENT;
            r.scale = 0x10000;
            r.shape = tacticsshape(t.normal);
            r.focusshape = tacticsshape(t.focus);
            r.pressedshape = tacticsshape(t.pressed);
            if (i <= 4) {
                r.font = pauseart.secondfont;
                r.colour = 3;
                r.textdy = 1;
                // The first three plates start blank and get their texts from settexts, which
                // needs the handles stored by this loop.
                r.text = i == 4 ? text(TEXT_SELECTOR) : "";
            }
        }
        s.records[size_t(i)] = MENU_additem(&r);
    }
    settexts(s);
    MENU_focusrecord(s.records[size_t(FOCUSORDER[0])]);
    DIRECTOR_hooks.HUD_hide();
    VIEW_setcamerapreset(2);
    PAUSE_tacticspreview();
    PAUSE_addtitle(text(TEXT_TITLE));
}

void PAUSE_tacticstick()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    // Input is ignored until the screen has been up for PAUSE_SETTLETICKS.
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action, value, code;
    MENU_input(&action, &value, &code);
    // value is a record handle only for action 0; for other actions the role stays -1, so no
    // record can match by chance.
    const int32_t role = action == 0 ? roleof(value) : -1;
    // Tested before anything else, so the owner's key or cancel leaves even in the middle of a
    // move.
    if (ownerkey() || code == MENU_CODECANCEL || (code == MENU_CODESELECT && role == 9)) {
        leave();
        return;
    }
    bool changed = false;
    if (action == 5) {
        // Three cases follow: moving a selected position, moving with nothing selected, which just
        // ends, and not moving, where the keys select or shift the focus.
        if (s.moving && s.selected > 0) {
            int32_t x = s.markerx, y = s.markery;
            switch (code) {
            case MENU_CODESELECT:
                s.moving = 0;
                MENU_listmode();
                break;
            // Five pixels a press. The marker keeps its pixel place, so presses too small to
            // change the offset add up: at a scale of 12, the third press from the centre reaches
            // 15 and gives 1.
            case MENU_CODELEFT: x -= 5; break;
            case MENU_CODERIGHT: x += 5; break;
            case MENU_CODEFREEUP: y -= 5; break;
            case MENU_CODEFREEDOWN: y += 5; break;
            default: break;
            }
            if (x != s.markerx || y != s.markery) {
                PAUSE_tacticsmovemarker(x, y);
                changed = true;
            }
        } else if (s.moving) {
            s.moving = 0;
            MENU_listmode();
        } else if (code == MENU_CODESELECT && s.selected > 0) {
            // Free mode goes with the move, and each way out of it returns to list mode.
            s.moving = 1;
            MENU_freemode();
        } else if (code == MENU_CODELEFT || code == MENU_CODERIGHT) {
            const int32_t n = int32_t(FOCUSORDER.size());
            // Stepping left adds n - 1 = 6, so that from entry 0 the focus wraps to entry 6, the
            // exit, without going negative.
            s.focus = (s.focus + (code == MENU_CODERIGHT ? 1 : n - 1)) % n;
            menuhooks.AUDIO_playsfx(MENU_SFXFOCUS);
            MENU_focusrecord(s.records[size_t(FOCUSORDER[size_t(s.focus)])]);
            light(s, FOCUSORDER[size_t(s.focus)]);
        }
    }
    if (action == 0 && code == MENU_CODEHOVER)
        light(s, role);
    if (action == 0 && code == MENU_CODESELECT) {
        switch (role) {
        case 1:
            // Texts are replaced only if the side did change; with the other side closed, a press
            // on the team name does nothing.
            if (PAUSE_tacticsotherside()) {
                settexts(s);
                changed = true;
            }
            break;
        case 4:
            PAUSE_tacticsselectnext();
            changed = true;
            break;
        case 5:
        case 6:
            PAUSE_tacticsstrategy(role == 5 ? 1 : -1);
            MENU_settext(s.records[2], text(PAUSE_strategytexts[size_t(s.strategy)]), 1);
            changed = true;
            break;
        case 7:
        case 8:
            // The order is the reverse of the strategy arrows: here the higher role, 8, steps
            // forward and 7 back.
            PAUSE_tacticsformation(role == 8 ? 1 : -1);
            MENU_settext(s.records[3], formationtext(s), 1);
            changed = true;
            break;
        default: break;
        }
    }
    if (action == 0 && code == MENU_CODEMOUSEDOWN && role == 0 && s.selected > 0) {
        int32_t x, y;
        MENU_getpointer(&x, &y);
        // The pointer may be anywhere in the record; PAUSE_tacticsmovemarker clamps it to the
        // diagram and ignores it without a selection.
        PAUSE_tacticsmovemarker(x, y);
        changed = true;
    }
    if (changed)
        PAUSE_tacticspreview();
}

void PAUSE_tacticsdraw()
{
    const PAUSETACTICSSTATE& s = PAUSE_tactics;
    // A side that cannot be edited shows just the waiting box: the return below comes before the
    // diagram and MENU_draw.
    if (!PAUSE_tacticseditable()) {
        MENU_framebox(200, 160, 240, 130, 1);
        if (pauseart.listfont)
            FEFONT_set_font(pauseart.listfont);
        FEFONT_set_colour(3);
        MENU_printcentrebox(200, 170, text(TEXT_TITLE), 240);
        FEFONT_set_colour(0);
        // The line in the smaller font when the list font would run past the box.
        if (pauseart.secondfont && textpixels(text(TEXT_WAIT)) > 240 - 16)
            FEFONT_set_font(pauseart.secondfont);
        MENU_printcentrebox(200, 220, text(TEXT_WAIT), 240);
        return;
    }
    zonerect(0, 0, VIEW_viewport.screenwidth > 0 ? VIEW_viewport.screenwidth : 640, screenheight());
    if (s.selected > 0) {
        MENU_framebox(369, 75, 263, 261, 1);
        // A square of 5 by 5, set back by 2 so that its middle pixel is the marker.
        drawrect(s.markerx - 2, s.markery - 2, 5, 5, uint32_t(s.markercolour));
        drawline(PAUSETACTICS_CENTREX - 7, PAUSETACTICS_CENTREY, PAUSETACTICS_CENTREX + 7, PAUSETACTICS_CENTREY,
                 uint32_t(s.crosscolour));
        drawline(PAUSETACTICS_CENTREX, PAUSETACTICS_CENTREY - 7, PAUSETACTICS_CENTREX, PAUSETACTICS_CENTREY + 7,
                 uint32_t(s.crosscolour));
        if (pauseart.secondfont)
            FEFONT_set_font(pauseart.secondfont);
        FEFONT_set_colour(3);
        // Goes through codes to get from the selection to the position code that the text table
        // needs.
        MENU_printcentrebox(373, 337, text(PAUSE_positiontexts[size_t(s.codes[size_t(s.selected)])]), 254);
        MENU_printcentrebox(373, 355, s.playername, 254);
    }
    MENU_draw();
}

// Also clears the scale and the record handles, so PAUSE_tacticsinit must run before the screen is
// used again.
void PAUSE_resettactics() { PAUSE_tactics = PAUSETACTICSSTATE{}; }

} // namespace kova
