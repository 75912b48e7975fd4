/*
 * Runs the friendly and practice team selection screens and loads the chosen sides into the match
 * setup. Hotspot codes 0 to 7 carry the stepping: 0 to 3 belong to the left side and 4 to 7 to the
 * right, and in each group the first two step the league and the last two the team. The choice is
 * kept in teamsel, while st holds the windows, texts and flags of the screen being shown. On a
 * link the master steps and sends its choice in blocks, and the other machine applies them through
 * TEAMSEL_applyblock. The database has to be open and TEAMSEL_validate run before a screen is
 * built, because stepping relies on the counts it fills in.
 */
#include "frontend/teamsel.h"

#include <array>
#include <cstring>

#include "frontend/custom.h"
#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/inout.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "engine/discipline.h"
#include "services/customteam.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Outlives one run of the screen: with returning set, TEAMSEL_friendly keeps these sides and does
// not go back to the default teams.
TEAMSELSTATE teamsel;

namespace {

constexpr int32_t TEAMSEL_FRIENDLYART = 7, TEAMSEL_PRACTICEART = 14, TEAMSEL_INOUTSCREEN = 21;
// These are database ids, turned into indexes by TEAMDB_findleague and TEAMDB_findteam before they
// are stored in teamsel.
constexpr int32_t TEAMSEL_DEFAULTLEAGUE = 45, TEAMSEL_DEFAULTLEFT = 69, TEAMSEL_DEFAULTRIGHT = 72;
// Unlike the default league above, these two are league indexes and are compared directly with the
// league a panel stands on.
constexpr int32_t TEAMSEL_FLAGLEAGUE = 4, TEAMSEL_SKIPLEAGUE = 12;
// On a link the master's steps are taken only when more than this many ticks have passed since the
// last one taken.
constexpr int32_t TEAMSEL_PEERTICKS = 35;
constexpr int32_t TEAMSEL_FLAGW = 27, TEAMSEL_FLAGH = 21;
// Several items may share one id, as the four arrows of a side do under ID_ARROWS, so they are
// taken off with removeall. The captions use ID_CAPTION + 1, which is the same number as ID_WAIT;
// TEAMSEL_onfocus removes ID_CAPTION itself and so leaves them standing.
constexpr int32_t ID_LEFTTEXT = 101, ID_RIGHTTEXT = 102, ID_LEFTBADGE = 25, ID_RIGHTBADGE = 26, ID_ROWBOX = 27,
                  ID_ARROWS = 28, ID_CAPTION = 103, ID_WAIT = 104, ID_FOREGROUND = 106, ID_PANELS = 107,
                  ID_ARROWICONS = 108, ID_LEFTFLAG = 109, ID_RIGHTFLAG = 110, ID_TITLE = 50;

// Indexed by league index. The last two leagues share badge 12, and an index outside the table
// gets badge 0.
constexpr std::array<int32_t, 14> TEAMSEL_badges = {1, 2, 8, 10, 0, 9, 3, 6, 11, 4, 7, 5, 12, 12};

// The position of a team id in this table is its cell in the flag sheet, so the order must match
// the sheet: id 57 stands at position 4 and uses cell 4. The last cell, 63, also serves ids that
// are not listed.
constexpr std::array<int32_t, 64> TEAMSEL_flagids = {
    85, 86, 87, 88, 57,  58,  59, 60, 61, 62, 63,  64,  65,  603, 599, 66, 67, 68, 69, 70, 71, 72,
    601, 41, 42, 43, 602, 46, 47, 48, 49, 639, 51, 641, 52, 53,  25, 54, 55, 56, 26, 27, 28, 29,
    31, 32, 33, 34, 35, 604, 647, 36, 37, 38, 39, 40, 640, 635, 14,  15,  18, 17, 19, 600};

// The hidden chord: K, O and V held while the two first national sides face each other.
constexpr int32_t TEAMSEL_CHORD[3] = {0x25, 0x18, 0x2F};
constexpr int32_t TEAMSEL_CHORDLEFT = 85, TEAMSEL_CHORDRIGHT = 86;

// The module's state; the reset puts it back as a whole.
struct TEAMSELMODSTATE {
    int32_t screenup = 0; // the screen's art and items are there: redraws may run
    // Set before buildfriendly, which picks the art by it. While it is set the right panel is not
    // drawn and the kit colours go to the single panel's palette entries.
    int32_t practicescreen = 0;
    // Filled by the first flag drawn and kept for the later ones; TEAMSEL_drawflag with team -1
    // removes it together with the two windows below.
    WINDOW* flagsheet = nullptr;
    WINDOW* flagwindow[2] = {nullptr, nullptr};
    // The team name as last drawn, which TEAMSEL_shownname hands out.
    char panelname[2][TEAMDB_NAMESIZE];
    // Holds the league name after it has been cut to the width of its box.
    char panelleague[2][TEAMDB_NAMESIZE];
    // The focused row's box and its side's arrows (ids 27 and 28), -1 none. They
    // lie over a panel's texts: every redraw below them takes them off first
    // (top down, so that each item puts back what it covered) and puts them back.
    int32_t rowboxcode = -1;
};
TEAMSELMODSTATE st;

// Both helpers give 0 for an empty list, which also avoids a division by zero. With n = 5,
// stepping on from 4 gives 0.
int32_t wrapnext(int32_t v, int32_t n) { return n > 0 ? (v + 1) % n : 0; }
// Zero or a negative value goes to the last entry: with n = 5, stepping back from 0 gives 4.
int32_t wrapprev(int32_t v, int32_t n) { return n > 0 ? (v <= 0 ? n - 1 : v - 1) : 0; }

// These three return references into teamsel, so assigning through them changes the shared choice.
// Any side other than 0 means the right one.
int32_t& sideleague(int32_t side) { return side ? teamsel.rightleague : teamsel.leftleague; }
int32_t& sideteam(int32_t side) { return side ? teamsel.rightteam : teamsel.leftteam; }
int32_t& sidecount(int32_t side) { return side ? teamsel.rightcount : teamsel.leftcount; }

int32_t iscustom(int32_t league) { return TEAMDB_iscustomleague(league); }

// The team of a panel on a machine that only shows the master's choice.
int32_t showspeer(int32_t side)
{
    // A custom team crosses the link as a name and colours, and its team index is stored here as
    // 0. Looking that index up in this machine's own custom teams would show the wrong team, so
    // the panel then draws from peerchoice.
    return teamsel.mode == 2 && LINK_isconnected() && !LINK_ismaster() && iscustom(sideleague(side));
}

// The old badge is removed first, so that repeated calls do not pile up items under the same id.
void drawbadge(int32_t side, int32_t highlighted)
{
    if (!st.screenup)
        return;
    const int32_t id = side ? ID_RIGHTBADGE : ID_LEFTBADGE;
    FE_removesprite(id);
    SHAPE* panel = FEART_shapes[2];
    // Badge shapes lie in pairs from slot 26, plain and then highlighted: badge 3 highlighted is
    // 26 + 6 + 1 = 33. The highest badge, 12, ends at slot 51, just below the flag sheet in slot
    // 52.
    SHAPE* s = FEART_shapes[26 + 2 * TEAMSEL_leaguebadge(sideleague(side)) + (highlighted ? 1 : 0)];
    // Both badges are placed from the left panel's shape, the right one 250 pixels further along.
    if (panel && s)
        FE_addshape(id, shapeposx(panel) + (side ? 250 : 0), shapeposy(panel), s, 1);
}

// Leaves the panel font selected, since the width has to be measured in the font the name is drawn
// with.
int32_t namepixels(const char* text)
{
    FEFONT_set_font(SHELL_font_begoth11);
    return textpixels(text);
}

void TEAMSEL_addarrows(int32_t side, int32_t id);

// Does nothing when no row has the focus. The box goes in before the arrows, and removerowbox
// takes them off in the opposite order.
void addrowbox()
{
    if (st.rowboxcode < 0)
        return;
    const int32_t row = st.rowboxcode / 2; // 0 left league, 1 left team, 2 right league, 3 right team
    const int32_t side = row / 2;
    // Slots 4 and 5 are the left and right league boxes, 6 and 7 the team boxes. Code 5 gives row
    // 2, side 1 and slot 4 + 0 + 1 = 5, the right league box.
    if (SHAPE* box = FEART_shapes[4 + (row % 2) * 2 + side])
        FE_addshape(ID_ROWBOX, shapeposx(box), shapeposy(box), box, 1);
    // Puts arrows on both rows of the side, not just on the focused one.
    TEAMSEL_addarrows(side, ID_ARROWS);
}

void removeall(int32_t id)
{
    while (FE_findsprite(id) >= 0)
        FE_removesprite(id);
}

void removerowbox()
{
    removeall(ID_ARROWS);
    removeall(ID_ROWBOX);
}

// Rebuilds one panel's texts, flag and kit colours from the current choice. What lies on top is
// removed first and put back last, as the items restore what they covered. It is a no-op before
// the art is loaded, which lets the stepping code call it freely.
void drawpanel(int32_t side)
{
    if (!st.screenup || (side && st.practicescreen))
        return;
    const int32_t textid = side ? ID_RIGHTTEXT : ID_LEFTTEXT;
    SHAPE* panel = FEART_shapes[2 + side];
    SHAPE* leaguebox = FEART_shapes[4 + side];
    SHAPE* teambox = FEART_shapes[6 + side];
    if (!panel || !leaguebox || !teambox)
        return;
    zonerect(shapeposx(panel), shapeposy(panel), shapewidth(panel), shapeheight(panel));
    // Remembered before the removal, so that the box comes back only if it was showing.
    // TEAMSEL_onfocus has already taken it off and adds the new one itself.
    const bool boxed = FE_findsprite(ID_ROWBOX) >= 0;
    removerowbox();
    FE_removesprite(side ? ID_RIGHTFLAG : ID_LEFTFLAG);
    removeall(textid);
    const int32_t league = sideleague(side);
    // The custom entry takes its title from the language texts; a league without a name gives an
    // empty string below.
    const char* lname = iscustom(league) ? LANG_text(265) : TEAMDB_leaguenameorcustom(league);
    std::snprintf(st.panelleague[side], sizeof st.panelleague[side], "%s", lname ? lname : "");
    // A long league name would reach past its box: cut to fit.
    FEFONT_set_font(SHELL_font_begoth11);
    FEDRAW_fittext(st.panelleague[side], shapewidth(leaguebox) - 8);
    FE_addtext(textid, shapeposx(leaguebox) + shapewidth(leaguebox) / 2, shapeposy(leaguebox) + 3, -1, -1,
               SHELL_font_begoth11, teamsel.highlight[side * 2] ? 1 : 0, st.panelleague[side], 1);
    const int32_t flagid = side ? ID_RIGHTFLAG : ID_LEFTFLAG;
    if (league == TEAMSEL_FLAGLEAGUE) {
        // Only the national league shows flags. With no target given, the flag lands in the window
        // kept for this side, so the two sides do not overwrite each other.
        if (SHAPE* flag = TEAMSEL_drawflag(sideteam(side), side, FEART_shapes[52], nullptr)) {
            const int32_t x = side ? shapeposx(teambox) + shapewidth(teambox) - 33 : shapeposx(teambox) + 5;
            FE_addshape(flagid, x, shapeposy(teambox) + 5, flag, 0);
        }
    }
    int32_t colours[3] = {0, 0, 0};
    const char* name = nullptr;
    if (showspeer(side)) {
        name = teamsel.peerchoice[side].name;
        for (int32_t i = 0; i < 3; i++)
            colours[i] = teamsel.peerchoice[side].colours[i];
    } else {
        name = TEAMDB_slotnamecolours(league, sideteam(side), colours, SHELL_font_begoth11, 171);
    }
    std::snprintf(st.panelname[side], sizeof st.panelname[side], "%s", name ? name : "");
    // Done on each redraw, even when the team has no name, so that the kit shown always follows
    // the panel; without a team the colours stay 0.
    TEAMSEL_setkitcolours(side, colours);
    const int32_t y = shapeposy(teambox) + 3;
    if (side == 0)
        FE_addtext(textid, shapeposx(panel) + 40, y, -1, -1, SHELL_font_begoth11, teamsel.highlight[1] ? 1 : 0,
                   st.panelname[side], 0);
    else
        FE_addtext(textid, shapeposx(panel) + shapewidth(panel) - 40 - namepixels(st.panelname[side]), y, -1, -1,
                   SHELL_font_begoth11, teamsel.highlight[3] ? 1 : 0, st.panelname[side], 0);
    if (boxed)
        addrowbox();
}

void TEAMSEL_drawleftpanel() { drawpanel(0); }
void TEAMSEL_drawrightpanel() { drawpanel(1); }
void TEAMSEL_drawleftbadge(int32_t highlighted) { drawbadge(0, highlighted); }
void TEAMSEL_drawrightbadge(int32_t highlighted) { drawbadge(1, highlighted); }

void drawpanels()
{
    TEAMSEL_drawleftpanel();
    TEAMSEL_drawrightpanel();
}

// Places a previous and a next arrow beside both boxes of a side, all under the given id. For a
// box at x 100, 200 wide, and arrows 10 wide, the previous arrow covers 74 to 84 and the next one
// 306 to 316. addhalf repeats this arithmetic, so the two must change together.
void TEAMSEL_addarrows(int32_t side, int32_t id)
{
    for (int32_t row = 0; row < 2; row++) {
        SHAPE* box = FEART_shapes[4 + 2 * row + side];
        SHAPE* prev = FEART_shapes[8];
        SHAPE* next = FEART_shapes[11];
        if (!box || !prev || !next)
            continue;
        FE_addshape(id, shapeposx(box) - 16 - shapewidth(prev), shapeposy(box) + 10 - shapeheight(prev) / 2, prev, 1);
        FE_addshape(id, shapeposx(box) + shapewidth(box) + 16 - shapewidth(next),
                    shapeposy(box) + 10 - shapeheight(next) / 2, next, 1);
    }
}

// Runs whenever the focus moves. It strips what belonged to the old row, redraws badges and
// panels, then puts the box on the new row. Codes from 8 up are buttons and leave no row boxed.
int32_t TEAMSEL_onfocus(int32_t code)
{
    // Top down: each item puts back what it covered.
    for (int32_t id : {ID_CAPTION, ID_ARROWS, ID_ROWBOX, ID_RIGHTBADGE, ID_LEFTBADGE})
        removeall(id);
    // The focus arrows just removed stood exactly on the permanent ones, which therefore have to
    // be marked as changed.
    FE_markchanged(ID_ARROWICONS, 1);
    for (int32_t& h : teamsel.highlight)
        h = 0;
    st.rowboxcode = -1;
    TEAMSEL_drawleftbadge(code >= 0 && code <= 3);
    TEAMSEL_drawrightbadge(code >= 4 && code <= 7);
    drawpanels();
    if (code >= 0 && code <= 7) {
        st.rowboxcode = code;
        addrowbox();
        teamsel.highlight[code / 2] = 1;
    }
    return 0;
}

// The one-panel form of TEAMSEL_onfocus: the left badge stays highlighted even when a button has
// the focus.
int32_t TEAMSEL_practicefocus(int32_t code)
{
    for (int32_t id : {ID_ARROWS, ID_ROWBOX, ID_LEFTBADGE})
        removeall(id);
    for (int32_t& h : teamsel.highlight)
        h = 0;
    st.rowboxcode = -1;
    TEAMSEL_drawleftbadge(1);
    if (code >= 0 && code <= 3) {
        st.rowboxcode = code;
        addrowbox();
        teamsel.highlight[code / 2] = 1;
    }
    // Comes after the highlight is set, so that the focused row's text gets its colour. drawpanel
    // lifts the box just added and puts it back over the new texts.
    TEAMSEL_drawleftpanel();
    return 0;
}

// Takes codes 0 to 3 for either side, so the caller subtracts 4 for the right one. A nonzero skip
// passes over the league the practice screen leaves out.
void stepside(int32_t side, int32_t code, int32_t skip)
{
    int32_t& league = sideleague(side);
    int32_t& team = sideteam(side);
    int32_t& count = sidecount(side);
    const int32_t n = teamsel.leaguecount;
    switch (code) {
    case 0:
    case 1:
        if (n <= 0)
            return;
        league = code == 0 ? wrapprev(league, n) : wrapnext(league, n);
        // Steps once more in the same direction: with 14 leagues, going on from 11 lands on 13 and
        // going back from 13 lands on 11. With a single league a second step would lead nowhere,
        // hence the n > 1 test.
        if (skip && league == TEAMSEL_SKIPLEAGUE && n > 1)
            league = code == 0 ? wrapprev(league, n) : wrapnext(league, n);
        // The count must follow the league before the team can be stepped, and the old team index
        // may lie past the end of the new league, so it starts again at 0.
        count = TEAMDB_leaguesizeorcustom(league);
        team = 0;
        drawpanel(side);
        // The badge depends on the league alone, so a team step does not redraw it.
        drawbadge(side, 1);
        break;
    case 2:
    case 3:
        // An empty league (or the custom entry once its teams are gone) has no team to step to.
        team = code == 2 ? wrapprev(team, count) : wrapnext(team, count);
        drawpanel(side);
        break;
    default:
        break;
    }
}

void peerredraw(int32_t side, int32_t redraw)
{
    if (!redraw)
        return;
    drawpanel(side);
    drawbadge(side, 1);
}

// Polls the link while a question or other overlay is open. With redraw 0 the peer's choices are
// stored without drawing over the overlay, and a chat opening waits in pendingchat for the main
// loop.
int32_t TEAMSEL_overlaypoll() { return TEAMSEL_applypeerchoice(0); }

// The chord works only until the modes are unlocked; it then poses as the modes key, so that both
// ways in share the branch below. The code is cleared afterwards, so the screen loop sees no
// button. With more than one machine linked nothing happens here.
void chordcheck(int32_t* code)
{
    if (LINK_getmachinecount() > 1)
        return;
    if (!OVERLAY_modesunlocked && keystate(TEAMSEL_CHORD[0]) && keystate(TEAMSEL_CHORD[1]) &&
        keystate(TEAMSEL_CHORD[2]) && !iscustom(teamsel.leftleague) && !iscustom(teamsel.rightleague) &&
        TEAMDB_leagueteamid(teamsel.leftleague, teamsel.leftteam) == TEAMSEL_CHORDLEFT &&
        TEAMDB_leagueteamid(teamsel.rightleague, teamsel.rightteam) == TEAMSEL_CHORDRIGHT) {
        OVERLAY_modesunlocked = 1;
        *code = FE_MODESKEY;
    }
    if (*code == FE_MODESKEY) {
        OVERLAY_enhancedmodes();
        *code = -1;
    }
}

// The signal has to go out while the link still stands, and the wait gives it time to cross before
// the disconnect.
void leavelink()
{
    FELINK_sendsignal(FELINK_LEAVE);
    timedwait(50);
    LINK_disconnect();
}

// The custom team of a side's slot into the current custom team; -1 when the slot is gone.
int32_t loadsidecustom(int32_t side)
{
    // The panel's team index is a place in the list of custom teams, not a slot number, so it is
    // mapped first. The slot is returned because the edit path has to pass it on.
    const int32_t slot = TEAMDB_customslot(sideteam(side));
    if (slot < 0 || TEAMDB_loadcustomteam(slot) != 0)
        return -1;
    return slot;
}

// Friendly and practice matches have no table and nothing at stake, so standings and stakes that
// may be left in the match setup are wiped for both sides.
void clearcompetition()
{
    shellhooks.SEASON_setmatchstandings(nullptr, 0, 0, 0);
    for (int32_t s = 0; s < 2; s++) {
        MATCHSETUP_setstake0(s, 0);
        MATCHSETUP_setstake1(s, 0);
        MATCHSETUP_setstake2(s, 0);
        MATCHSETUP_setstake3(s, 0);
    }
}

// Linked start: every team crosses as a custom team record. 0, or -1 when the link failed.
int32_t startlinked()
{
    // Both machines must walk through the same syncs and transfers in the same order: a sync, the
    // options, a sync, the left team, the right team and a last sync. A step added for one machine
    // needs its counterpart on the other, or they wait for different things.
    const int32_t master = LINK_ismaster();
    if (master) {
        // This signal sets startmatch on the other machine, which ends its screen loop and brings
        // it to its first sync.
        FELINK_sendsignal(FELINK_START);
        LINK_sync();
        FELINK_sendmatchoptions();
    } else {
        LINK_sync();
        if (!FELINK_receivematchoptions())
            return -1;
    }
    LINK_sync();
    for (int32_t side = 0; side < 2; side++) {
        if (master) {
            if (iscustom(sideleague(side))) {
                if (loadsidecustom(side) < 0)
                    return -1;
            } else if (MATCHSETUP_loadsidesquad(sideleague(side), sideteam(side), &customteam) != 0) {
                return -1;
            }
            // The master loads its side from the very record it sends, so both machines build the
            // side from the same data. customteam is shared and is overwritten for the next side,
            // so it must be sent within this pass.
            if (MATCHSETUP_loadcustomteam(side, &customteam, INOUT_indoor) != 0)
                return -1;
            FELINK_sendcustomteam(customteam);
        } else {
            if (!FELINK_receivecustomteam(customteam))
                return -1;
            if (MATCHSETUP_loadcustomteam(side, &customteam, INOUT_indoor) != 0)
                return -1;
        }
    }
    LINK_sync();
    return 0;
}


// The dialog buttons of the screen's own art (entries 80-88), for its questions.
void dialogbuttons()
{
    for (int32_t slot : {85, 86, 87, 88})
        FE_setshapeorigin(FEART_shapes[slot], slot == 86 ? 3 : 5, 5);
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
}

// Loads art, palette and fonts and shows the background for either screen; practicescreen and
// fadeflag must be set before the call.
void buildfriendly()
{
    TEAMSEL_loadanims(st.practicescreen);
    // With a fade to come the display is blanked first, so the old picture does not show under the
    // new palette. Coming back from the custom team builder the flag is 0 and the picture stays
    // up.
    if (teamsel.fadeflag) {
        hiddenwindow();
        clearwindow(getcolour(0xFF000000u));
        pageflip();
    }
    FEART_load(st.practicescreen ? TEAMSEL_PRACTICEART : TEAMSEL_FRIENDLYART, 120, 1);
    hiddenwindow();
    // The palette comes from the background shape, so the art must be loaded by now, and the shade
    // tables below are built from it.
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    FEDRAW_loadinversetable(st.practicescreen ? "ptmsel.inv" : "ftmsel.inv");
    FEFONT_init_ctables();
    dialogbuttons();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    // From here on drawpanel and drawbadge do their work, so this must follow the loading of the
    // art.
    st.screenup = 1;
}

// An arrow half: code and focus code c over half of a row box widened by 16 each side.
void addhalf(SHAPE* box, int32_t c, int32_t half, int32_t updisabled, SHAPE* n, SHAPE* f, SHAPE* p)
{
    if (!box)
        return;
    // For a box at x 100, 200 wide, the widened area starts at 84 and is 232 wide, so the halves
    // cover 84 to 200 and 200 to 316.
    const int32_t x = shapeposx(box) - 16, w = shapewidth(box) + 32;
    const int32_t hx = half ? x + w / 2 : x;
    SHAPE* icon = FEART_shapes[half ? 11 : 8];
    // The same positions as in TEAMSEL_addarrows, so that a focused or pressed arrow lies exactly
    // over the permanent one. Without an icon the half's own corner is used.
    const int32_t ix = icon ? (half ? shapeposx(box) + shapewidth(box) + 16 - shapewidth(icon) : x - shapewidth(icon))
                            : hx;
    const int32_t iy = icon ? shapeposy(box) + 10 - shapeheight(icon) / 2 : shapeposy(box);
    FE_addhotspot(hx, shapeposy(box), w / 2, shapeheight(box), ix, iy, ix, iy, n, f, p, updisabled ? -1 : -2, -2,
                  -2, -2, c, c, -1, nullptr, nullptr, 0, 0, -1, 0);
}

// A button's normal, focused and pressed shapes lie in three slots in a row. The returned index is
// what the enable, disable and focus calls need later.
int32_t addbutton(int32_t slot, int32_t code, int32_t focus, int32_t hotkey, const char* label)
{
    return FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, FEART_shapes[slot], FEART_shapes[slot + 1],
                         FEART_shapes[slot + 2], -2, -2, -2, -2, focus, code, hotkey, label, SHELL_font_begoth9, -5,
                         -1, -1, 0);
}

// Builds the two-panel screen, runs its loop until a code of 10 to 13 comes up and turns that code
// into a result: 10 edits a custom team, 11 makes a new one, 12 goes back and 13 plays. Mode 2 is
// the linked screen, where the loop also sends and receives choices.
int32_t friendlyscreen(int32_t mode)
{
    buildfriendly();
    if (SHAPE* fg = FEART_shapes[110])
        FE_addshape(ID_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    TEAMSEL_addarrows(0, ID_ARROWICONS);
    TEAMSEL_addarrows(1, ID_ARROWICONS);
    if (SHAPE* title = FEART_shapes[1])
        FE_addlabelledshape(ID_TITLE, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13, 6,
                            LANG_text(1049));
    for (int32_t s = 2; s <= 3; s++)
        if (SHAPE* p = FEART_shapes[s])
            FE_addshape(ID_PANELS, shapeposx(p), shapeposy(p), p, 1);
    // A machine without a link counts as its own master, so the tests below need no separate case
    // for it.
    const int32_t master = LINK_isconnected() ? LINK_ismaster() : 1;
    if (mode == 2 && !master)
        FE_addtext(ID_WAIT, 320, 390, -1, -1, SHELL_font_begoth16, 0, LANG_text(1120), 1);
    if (SHAPE* lp = FEART_shapes[2]) {
        const int32_t x = shapeposx(lp) + 49;
        FE_addtext(ID_CAPTION + 1, x, 150, -1, -1, SHELL_font_begoth16, 0, LANG_text(491), 1);
        FE_addtext(ID_CAPTION + 1, x + 250, 150, -1, -1, SHELL_font_begoth16, 0, LANG_text(1110), 1);
    }
    FE_resethotspots(0x80, 0x81, 6);
    FE_setfocuscallback(TEAMSEL_onfocus);
    // On a link only the master gets the rows; the other machine can watch, chat and leave.
    if (mode == 1 || master) {
        for (int32_t row = 0; row < 4; row++) {
            SHAPE* box = FEART_shapes[4 + (row % 2) * 2 + row / 2];
            // Focused and pressed, a half shows its arrow's focused or pressed
            // shape; a hotspot with no focused shape could never take the focus.
            for (int32_t half = 0; half < 2; half++)
                addhalf(box, row * 2 + half, half, row % 2 == 0, nullptr, FEART_shapes[half ? 12 : 9],
                        FEART_shapes[half ? 13 : 10]);
        }
    }
    const int32_t newbutton = addbutton(20, 11, 9, -1, LANG_text(251));
    const int32_t editbutton = addbutton(17, 10, 8, -1, LANG_text(342));
    // Key 27 is Esc. In link mode the back button gets no key and is disabled further down, so
    // leaving goes through the leave button and its question.
    const int32_t backbutton = mode == 2 ? addbutton(69, 12, 10, -1, nullptr) : addbutton(14, 12, 10, 27, nullptr);
    const int32_t playbutton = addbutton(23, 13, 10, -1, LANG_text(746));
    teamsel.editbutton = editbutton;
    TEAMSEL_onfocus(0);
    SHELL_resetmouse();
    FE_sethotspotfocus(0, 0);
    // Editing needs a custom team on at least one side. TEAMSEL_onbutton enables the button again
    // once a side steps onto the custom entry.
    if (mode == 1 && !iscustom(teamsel.leftleague) && !iscustom(teamsel.rightleague))
        FE_disablehotspot(editbutton, 1);
    int32_t leavebutton = -1;
    if (mode == 2) {
        FE_disablehotspot(newbutton, 1);
        FE_disablehotspot(backbutton, 1);
        FE_disablehotspot(editbutton, 1);
        if (!master)
            FE_disablehotspot(playbutton, 1);
        // With -1 here TEAMSEL_onbutton leaves the edit button alone; otherwise stepping onto a
        // custom team would enable it again during a linked game.
        teamsel.editbutton = -1;
        leavebutton = FE_addhotspot(100, FEART_shapes[23] ? shapeposy(FEART_shapes[23]) : 400, -2, 0, -3, 0, -3, 0,
                                    FEART_shapes[23], FEART_shapes[24], FEART_shapes[25], -2, -2, -2, -2, 9, 9, keytablecode(normcode[0x44]),
                                    LANG_text(309), SHELL_font_begoth9, -5, -1, -1, 0);
        // A hotspot without size or shape: it exists only so that its key yields code 8, the chat.
        FE_addhotspot(-10, -10, 0, 0, -3, 0, -3, 0, nullptr, nullptr, nullptr, -1, -1, -1, -1, 8, 8, keytablecode(normcode[0x43]), nullptr,
                      nullptr, 0, 0, -1, 0);
    }
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    // This machine has no rows, so the focus moves to the leave button, the one it can use.
    if (mode == 2 && LINK_isconnected() && !master && leavebutton >= 0)
        FE_sethotspotfocus(leavebutton, 0);
    int32_t code = -1;
    if (LINK_getmachinecount() > 1) {
        OVERLAY_closepopup();
        OVERLAY_setaskcallback(TEAMSEL_overlaypoll);
        if (!LINK_sync()) {
            LINK_disconnect();
            code = 12; // a failed synchronisation goes back, never on to play
        }
    }
    FE_movesprites();
    FE_drawsprites();
    // After a fade-out the screen fades in; back from the custom team builder it is handed over as
    // a background flip. A failed synchronisation shows neither, as the loop is skipped.
    if (code < 0 && teamsel.fadeflag)
        FEDRAW_fadein();
    else if (code < 0)
        FEUI_setbackgroundflip(FEART_shapes[0], FEART_shapes[110]);
    zonereset();
    readmouse();
    // The pointer put back in the middle may rest over a row: the first row
    // keeps the focus until the pointer moves.
    FE_holdmousefocus();
    uint32_t lasttaken = uint32_t(ticks.load());
    while (code != 10 && code != 11 && code != 12 && code != 13) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        // Its questions (Esc) are the same screen either way.
        FE_screenvariant = 1 + TEAMSEL_indoor;
        code = FE_runhotspots();
        FE_screenvariant = 0;
        // Limits how fast the master can step, since each step sends a block. With the last step
        // taken at tick 1000, one at 1035 is dropped and one at 1036 is taken. The unsigned
        // difference stays right when the tick counter wraps.
        if (mode == 2 && LINK_ismaster() && code >= 0 && code <= 7) {
            if (uint32_t(ticks.load()) - lasttaken > uint32_t(TEAMSEL_PEERTICKS))
                lasttaken = uint32_t(ticks.load());
            else
                code = -1;
        }
        if (code == FE_QUITKEY) {
            if (OVERLAY_asktext(811, 1, 1) == 1) {
                if (mode == 2)
                    leavelink();
                code = 12;
                SHELL_quitrequest = 1;
            } else {
                code = -1;
                // Peer choices that arrived while the question was open were stored without
                // drawing, so the panels are brought up to date here.
                drawpanels();
            }
        }
        // Must come before TEAMSEL_onbutton, because it clears the code when it has opened the
        // modes screen.
        chordcheck(&code);
        if (code != -1 && code != 12)
            TEAMSEL_onbutton(code);
        if (mode == 2) {
            if (LINK_getmachinecount() <= 1)
                code = 12;
            if (code == 9) {
                if (OVERLAY_asktext(114, 1, 1) == 1) {
                    leavelink();
                    code = 12;
                } else {
                    drawpanels();
                }
            }
            if (code == 8) {
                if (LINK_ismaster()) {
                    FELINK_sendsignal(FELINK_CHATOPEN);
                    OVERLAY_netchat();
                } else {
                    FELINK_sendsignal(FELINK_CHATREQUEST);
                }
            }
            // Runs after TEAMSEL_onbutton has applied the step, so the new choice is what gets
            // sent. Codes 0 to 3 divide to side 0 and 4 to 7 to side 1.
            if (LINK_ismaster() && code >= 0 && code <= 7) {
                const int32_t side = code / 4;
                const int32_t league = sideleague(side), team = sideteam(side);
                // A custom team exists only on this machine, so its name and colours are sent.
                // Other teams go as database ids, which the other machine looks up for itself.
                if (iscustom(league)) {
                    int32_t colours[3] = {0, 0, 0};
                    const char* name = TEAMDB_slotnamecolours(league, team, colours, SHELL_font_begoth9, 171);
                    FELINK_sendteamchoice(league, name ? name : "", colours, side);
                } else {
                    FELINK_sendselection(side, TEAMDB_leagueid(league), TEAMDB_leagueteamid(league, team));
                }
            }
            // Reads at most one block in each pass. A peer that has left or a lost link ends the
            // screen as if back had been chosen.
            if (TEAMSEL_applypeerchoice(1) == 1 || !LINK_isconnected() || LINK_getmachinecount() <= 1)
                code = 12;
            // Set when the chat signal came in while an overlay was open; the chat opens now that
            // the overlay is gone.
            if (teamsel.pendingchat) {
                teamsel.pendingchat = 0;
                OVERLAY_netchat();
            }
            // The start signal from the master acts on this machine like its own play button.
            if (teamsel.startmatch)
                code = 13;
        }
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        AUDIO_servicestream();
        zoneflip();
        hiddenwindow();
    }
    FEUI_freeanims();
    FE_drawsprites();
    // Stays on back unless a path below succeeds, so a failed load or a custom team that is gone
    // leads back to the caller.
    int32_t result = TEAMSEL_BACK;
    if (code == 13) {
        if (mode == 2) {
            OPTIONS_beginmatch(GAME_FRIENDLY);
            MATCHSETUP_resetnamepool2();
            if (startlinked() == 0) {
                MATCHSETUP_applyoptions();
                clearcompetition();
                result = TEAMSEL_PLAY;
            } else {
                LINK_disconnect();
            }
        } else {
            result = TEAMSEL_loadmatch(0) == 0 ? TEAMSEL_PLAY : TEAMSEL_BACK;
        }
    } else if (code == 10) {
        // With custom teams on both sides, the left one is edited.
        const int32_t side = iscustom(teamsel.leftleague) ? 0 : 1;
        const int32_t slot = loadsidecustom(side);
        if (slot >= 0) {
            teamsel.editslot = slot;
            result = TEAMSEL_EDITCUSTOM;
        }
    } else if (code == 11) {
        CUSTOM_reset();
        result = TEAMSEL_NEWCUSTOM;
    }
    // On the way to the custom team builder the picture slides out and fadeflag 0 makes the next
    // entry skip its fade. The other results fade out.
    if (result == TEAMSEL_NEWCUSTOM || result == TEAMSEL_EDITCUSTOM) {
        FEUI_setbackground(FEART_shapes[0], FEART_shapes[110]);
        FEUI_slideout(0);
        teamsel.fadeflag = 0;
    } else {
        FEDRAW_fadeout();
        teamsel.fadeflag = 1;
    }
    OVERLAY_setaskcallback(nullptr);
    FE_freesprites();
    st.screenup = 0;
    st.rowboxcode = -1;
    // The art and the team index stay loaded for the trip to the custom team builder and are
    // released only when the selection is really over.
    if (result != TEAMSEL_NEWCUSTOM && result != TEAMSEL_EDITCUSTOM) {
        FEART_free(TEAMSEL_FRIENDLYART);
        FEART_free(TEAMSEL_PRACTICEART);
        TEAMDB_freeindex();
    }
    TEAMSEL_drawflag(-1, 0, nullptr, nullptr);
    return result;
}

} // namespace

void TEAMSEL_loadanims(int32_t practice)
{
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim(practice ? "feart\\practice\\corner.pog" : "feart\\friendly\\corner.pog", 0);
    FEUI_loadanim(practice ? "feart\\practice\\banner.pog" : "feart\\friendly\\banner.pog", 1);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
}

// Points into the module's own buffer: the text changes with the next redraw of that panel and is
// empty until the first one.
const char* TEAMSEL_shownname(int32_t side) { return st.panelname[side ? 1 : 0]; }

void TEAMSEL_reset()
{
    teamsel = TEAMSELSTATE{};
    teamsel.editbutton = -1;
    teamsel.fadeflag = 1;
    // Must come before st is cleared, or the pointers to the flag windows would be lost without
    // the windows being removed.
    TEAMSEL_drawflag(-1, 0, nullptr, nullptr);
    st = {};
}

int32_t TEAMSEL_leaguebadge(int32_t league)
{
    return league >= 0 && league < int32_t(TEAMSEL_badges.size()) ? TEAMSEL_badges[size_t(league)] : 0;
}

int32_t TEAMSEL_flagcell(int32_t teamid)
{
    for (size_t i = 0; i < TEAMSEL_flagids.size(); i++)
        if (TEAMSEL_flagids[i] == teamid)
            return int32_t(i);
    // The -1 that TEAMSEL_drawflag passes when a team cannot be read also ends up here.
    return 63;
}

// Copies one flag out of the sheet into target, or into the window kept for the slot when target
// is null. The returned shape belongs to that window, so a kept one changes with the next flag for
// the same slot and is gone after a call with team -1.
SHAPE* TEAMSEL_drawflag(int32_t team, int32_t slot, SHAPE* sheet, WINDOW* target)
{
    if (team == -1) {
        for (WINDOW*& w : st.flagwindow)
            if (w) {
                removewindow(w);
                w = nullptr;
            }
        if (st.flagsheet) {
            removewindow(st.flagsheet);
            st.flagsheet = nullptr;
        }
        return nullptr;
    }
    if (!sheet)
        return nullptr;
    // Three steps lead to the flag: the place in the national league gives a database index, the
    // record there starts with the team id in little-endian order, and the id gives the cell.
    const int32_t index = TEAMDB_leagueteam(TEAMSEL_FLAGLEAGUE, team);
    DBTEAM record{};
    const int32_t id = index >= 0 && TEAMDB_getteam(index, &record) == 0 ? int32_t(getle32(record.bytes)) : -1;
    const int32_t cell = TEAMSEL_flagcell(id);
    // The current window is copied and put back, since the caller goes on drawing in it.
    WINDOW keep = currentwindow;
    // The sheet is unpacked once and then reused, so a different sheet passed later has no effect
    // until team -1 has released this one.
    if (!st.flagsheet) {
        st.flagsheet = createwindowadr(shapewidth(sheet), shapeheight(sheet), screenbpp, 0);
        if (!st.flagsheet)
            return nullptr;
        window(st.flagsheet);
        movcfxya(sheet, 0, 0);
    }
    WINDOW* out = target;
    if (!out) {
        WINDOW*& kept = st.flagwindow[slot ? 1 : 0];
        if (!kept)
            kept = createwindowadr(TEAMSEL_FLAGW, TEAMSEL_FLAGH, screenbpp, 0);
        out = kept;
    }
    if (!out) {
        window(&keep);
        return nullptr;
    }
    window(st.flagsheet);
    // Cells run down the sheet, 32 to a column: cell 40 is column 1, row 8, and is read from x 27,
    // y 168.
    readcfxya(windowshape(out), (cell / 32) * TEAMSEL_FLAGW, (cell % 32) * TEAMSEL_FLAGH);
    window(&keep);
    return windowshape(out);
}

// Gives the palette entries for a kit's three colours. The right side counts down from 254, so its
// first colour goes to 254 and its last to 252. The practice panel uses those same three entries
// counting up.
void TEAMSEL_kitentries(int32_t side, int32_t practice, int32_t* entries)
{
    static constexpr int32_t left[3] = {249, 250, 251}, right[3] = {254, 253, 252}, single[3] = {252, 253, 254};
    const int32_t* e = practice ? single : side ? right : left;
    for (int32_t i = 0; i < 3; i++)
        entries[i] = e[i];
}

void TEAMSEL_setkitcolours(int32_t side, const int32_t* colours)
{
    // On the practice screen both sides map to the same three entries, so a right kit would
    // overwrite the colours of the only panel.
    if (st.practicescreen && side)
        return;
    int32_t entries[3];
    TEAMSEL_kitentries(side, st.practicescreen, entries);
    for (int32_t i = 0; i < 3; i++) {
        uint8_t rgb[3];
        FE_getcolourrgb(colours[i], rgb);
        vgapalette(entries[i], 1, rgb);
    }
}

// Stores the indexes unchecked; TEAMSEL_validate brings them into range when the next screen
// starts.
void TEAMSEL_setleftteam(int32_t league, int32_t team)
{
    teamsel.leftleague = league;
    teamsel.leftteam = team;
}

// Needs an open database. A league or team that is not found falls back to index 0.
void TEAMSEL_defaultteams()
{
    const int32_t league = TEAMDB_findleague(TEAMSEL_DEFAULTLEAGUE);
    teamsel.leftleague = teamsel.rightleague = league < 0 ? 0 : league;
    const int32_t l = TEAMDB_findteam(TEAMSEL_DEFAULTLEAGUE, TEAMSEL_DEFAULTLEFT);
    const int32_t r = TEAMDB_findteam(TEAMSEL_DEFAULTLEAGUE, TEAMSEL_DEFAULTRIGHT);
    teamsel.leftteam = l < 0 ? 0 : l;
    teamsel.rightteam = r < 0 ? 0 : r;
}

// Brings leftover choices back into range against the database as it is now. The order matters:
// the league is settled first, then its size, and the team is checked against that size last.
void TEAMSEL_validate()
{
    teamsel.leaguecount = TEAMDB_leaguecountwithcustom();
    for (int32_t side = 0; side < 2; side++) {
        int32_t& league = sideleague(side);
        int32_t& team = sideteam(side);
        if (league < 0 || league >= teamsel.leaguecount)
            league = 0;
        // The custom team may have been deleted since it was chosen; the side then falls back to
        // the first team of the first league.
        if (iscustom(league) && TEAMDB_customslot(team) < 0) {
            league = 0;
            team = 0;
        }
        sidecount(side) = TEAMDB_leaguesizeorcustom(league);
        // In an empty league this leaves the team at 0, which is why loading still has to check
        // for failure.
        if (team < 0 || team >= sidecount(side))
            team = 0;
    }
}

// The edit button is disabled first and enabled again only if a side stands on a custom team after
// the step, so it follows the choice in both directions. Codes from 8 up change no side.
void TEAMSEL_onbutton(int32_t code)
{
    if (teamsel.editbutton != -1 && st.screenup)
        FE_disablehotspot(teamsel.editbutton, 1);
    if (code >= 0 && code <= 3)
        stepside(0, code, 0);
    else if (code >= 4 && code <= 7)
        stepside(1, code - 4, 0);
    if (teamsel.editbutton != -1 && st.screenup && (iscustom(teamsel.leftleague) || iscustom(teamsel.rightleague)))
        FE_enablehotspot(teamsel.editbutton);
}

void TEAMSEL_practicebutton(int32_t code)
{
    if (code >= 0 && code <= 3)
        stepside(0, code, 1);
}

// Returns the block's kind, or -1 for a refused block, which leaves the choice untouched. The
// result is 1 when the peer's leaving ended the link, 2 when a chat was put off, and 0 otherwise.
int32_t TEAMSEL_applyblock(const uint8_t* block, int32_t length, int32_t redraw, int32_t* result)
{
    *result = 0;
    if (length < 1)
        return -1;
    const int32_t kind = block[0];
    // A length of 0 in the table marks a kind of varying size, for which there is no fixed length
    // to compare.
    if (FELINK_length(kind) != 0 && FELINK_length(kind) != length)
        return -1;
    switch (kind) {
    case FELINK_CHATOPEN:
        if (!redraw) {
            teamsel.pendingchat = 1;
            *result = 2;
        } else {
            OVERLAY_netchat();
        }
        break;
    case FELINK_CHATREQUEST:
        // Only the main loop answers a request; while an overlay is polling, the request is
        // dropped.
        if (redraw) {
            FELINK_sendsignal(FELINK_CHATOPEN);
            OVERLAY_netchat();
        }
        break;
    case FELINK_START:
        teamsel.startmatch = 1;
        break;
    case FELINK_LEAVE:
        if (!LINK_ismaster()) {
            LINK_disconnect();
            *result = 1;
        }
        break;
    case FELINK_LEFTTEAM:
    case FELINK_RIGHTTEAM: {
        FETEAMCHOICE choice{};
        FELINK_decodeteamchoice(block, &choice);
        // Only the custom entry crosses as a team choice (the master's custom
        // team, shown from the block even when this machine has none); any
        // other index names nothing here.
        if (choice.league != TEAMDB_leaguecount())
            return -1;
        // The colour numbers are checked before anything is stored, because drawing the panel
        // passes them on to FE_getcolourrgb.
        for (int32_t c : choice.colours)
            if (c < 0 || c > 22)
                return -1;
        const int32_t side = kind == FELINK_RIGHTTEAM;
        teamsel.peerchoice[side] = choice;
        sideleague(side) = choice.league;
        // The index is only a placeholder, since the panel shows this team from peerchoice.
        sideteam(side) = 0;
        sidecount(side) = TEAMDB_leaguesizeorcustom(choice.league);
        peerredraw(side, redraw);
        break;
    }
    case FELINK_SELECTION: {
        int32_t side = 0, leagueid = 0, teamid = 0;
        FELINK_decodeselection(block, &side, &leagueid, &teamid);
        const int32_t league = TEAMDB_findleague(leagueid);
        const int32_t team = TEAMDB_findteam(leagueid, teamid);
        // The ids are looked up in this machine's own database, and all three values must hold
        // before anything is written. The side needs its own test because sideleague would take
        // any nonzero value as the right one.
        if ((side != 0 && side != 1) || league < 0 || team < 0)
            return -1;
        sideleague(side) = league;
        sideteam(side) = team;
        sidecount(side) = TEAMDB_leaguesizeorcustom(league);
        peerredraw(side, redraw);
        break;
    }
    default:
        break;
    }
    return kind;
}

// Handles one waiting block per call and returns 0 when there is none. A refused block also gives
// 0, so it is dropped without ending the screen.
int32_t TEAMSEL_applypeerchoice(int32_t redraw)
{
    uint8_t block[LINK_BLOCKSIZE];
    const int32_t kind = FELINK_receive(block);
    if (kind < 0)
        return 0;
    int32_t length = FELINK_length(kind);
    // Kinds of varying size have no fixed length, so the length actually received is used.
    if (length == 0)
        length = LINK_lastblocklength();
    int32_t result = 0;
    TEAMSEL_applyblock(block, length, redraw, &result);
    return result;
}

// Loads both sides for a match on this machine and returns 0, or -1 as soon as one side fails. The
// options are applied and the competition data cleared only after both sides are in.
int32_t TEAMSEL_loadmatch(int32_t practice)
{
    OPTIONS_beginmatch(practice ? GAME_PRACTICE : GAME_FRIENDLY);
    MATCHSETUP_resetnamepool2();
    if (practice) {
        INOUT_indoor = 0;
        // In practice the chosen team plays itself: the one choice is loaded into both sides, a
        // custom team from a single read of its record.
        if (iscustom(teamsel.leftleague)) {
            if (loadsidecustom(0) < 0 || MATCHSETUP_loadcustomteam(0, &customteam, 0) != 0 ||
                MATCHSETUP_loadcustomteam(1, &customteam, 0) != 0)
                return -1;
        } else if (MATCHSETUP_loadteam(0, teamsel.leftleague, teamsel.leftteam, 0) != 0 ||
                   MATCHSETUP_loadteam(1, teamsel.leftleague, teamsel.leftteam, 0) != 0) {
            return -1;
        }
    } else {
        for (int32_t side = 0; side < 2; side++) {
            if (iscustom(sideleague(side))) {
                if (loadsidecustom(side) < 0 || MATCHSETUP_loadcustomteam(side, &customteam, INOUT_indoor) != 0)
                    return -1;
            } else if (MATCHSETUP_loadteam(side, sideleague(side), sideteam(side), INOUT_indoor) != 0) {
                return -1;
            }
        }
    }
    MATCHSETUP_applyoptions();
    clearcompetition();
    if (practice)
        matchsetup.gametype = GAME_PRACTICE;
    return 0;
}

// Mode 3 goes to the practice screen and mode 2 is the linked game. A fresh entry first runs the
// INOUT screen and sets the default teams; a return from the custom team builder skips both.
int32_t TEAMSEL_friendly(int32_t mode)
{
    if (mode == 3)
        return TEAMSEL_practice(mode);
    if (teamsel.returning) {
        // Used up at once, so the next entry starts afresh.
        teamsel.returning = 0;
    } else {
        const int32_t r = INOUT_run(TEAMSEL_INOUTSCREEN);
        if (r == INOUT_QUIT || r == INOUT_BACK) {
            if (mode == 2)
                leavelink();
            SHELL_quitrequest = r == INOUT_QUIT ? 1 : 0;
            return TEAMSEL_BACK;
        }
        TEAMDB_open();
        TEAMSEL_defaultteams();
    }
    teamsel.mode = mode;
    // A start signal left from an earlier run would otherwise end the linked screen in its first
    // pass.
    teamsel.startmatch = 0;
    // The returning path skips the open above, and TEAMSEL_validate needs the database.
    TEAMDB_open();
    TEAMSEL_validate();
    matchsetup.gametype = GAME_FRIENDLY;
    st.practicescreen = 0;
    return friendlyscreen(mode);
}

int32_t TEAMSEL_practice(int32_t mode)
{
    teamsel.mode = mode;
    teamsel.startmatch = 0;
    TEAMDB_open();
    // The practice side starts on the national sides, on the default team's place.
    teamsel.leftleague = TEAMSEL_FLAGLEAGUE;
    // The place is looked up in the default league but used in the national one. If it lies past
    // the end there, TEAMSEL_validate sets it to 0.
    const int32_t t = TEAMDB_findteam(TEAMSEL_DEFAULTLEAGUE, TEAMSEL_DEFAULTLEFT);
    teamsel.leftteam = t < 0 ? 0 : t;
    TEAMSEL_validate();
    matchsetup.gametype = GAME_PRACTICE;
    teamsel.editbutton = -1;
    teamsel.fadeflag = 1;
    st.practicescreen = 1;
    buildfriendly();
    int32_t colours[3] = {0, 0, 0};
    (void)colours;
    SHAPE* prev = FEART_shapes[8];
    SHAPE* next = FEART_shapes[11];
    TEAMSEL_addarrows(0, ID_ARROWICONS);
    if (SHAPE* fg = FEART_shapes[110])
        FE_addshape(ID_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    if (SHAPE* title = FEART_shapes[1])
        FE_addlabelledshape(ID_TITLE, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13, 6,
                            LANG_text(1049));
    FE_addtext(ID_CAPTION + 1, 320, 150, -1, -1, SHELL_font_begoth16, 0, LANG_text(794), 1);
    FE_resethotspots(0x80, 0x81, 6);
    FE_setfocuscallback(TEAMSEL_practicefocus);
    SHAPE* lbox = FEART_shapes[4];
    SHAPE* tbox = FEART_shapes[6];
    if (lbox && tbox && prev && next) {
        // The two halves cover the arrows as well as the box. With the box at x 100, 200 wide, and
        // a previous arrow 10 wide, left is 74, right is 316 and each half is 121 wide.
        const int32_t left = shapeposx(lbox) - 16 - shapewidth(prev);
        const int32_t right = shapeposx(lbox) + shapewidth(lbox) + 16;
        const int32_t half = (right - left) / 2;
        // The team row reuses the league row's measures, shifted down by the distance between the
        // two boxes.
        const int32_t drop = shapeposy(tbox) - shapeposy(lbox);
        for (int32_t row = 0; row < 2; row++)
            for (int32_t h = 0; h < 2; h++) {
                const int32_t c = row * 2 + h;
                const int32_t base = h ? 11 : 8;
                const int32_t ix = h ? right - shapewidth(next) : left;
                const int32_t iy = shapeposy(lbox) + 10 - shapeheight(prev) / 2 + row * drop;
                FE_addhotspot(left + h * half, shapeposy(lbox) + row * drop, half, shapeheight(lbox), ix, iy, ix, iy,
                              FEART_shapes[base], FEART_shapes[base + 1], FEART_shapes[base + 2], row == 0 ? -1 : -2,
                              -2, -2, -2, c, c, -1, nullptr, nullptr, 0, 0, -1, 0);
            }
    }
    addbutton(14, 12, 10, 27, nullptr);
    addbutton(23, 13, 10, -1, LANG_text(746));
    TEAMSEL_practicefocus(0);
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FE_movesprites();
    FE_drawsprites();
    FEDRAW_fadein();
    zonereset();
    readmouse();
    FE_holdmousefocus();
    int32_t code = -1;
    while (code != 12 && code != 13) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        code = FE_runhotspots();
        if (code == FE_QUITKEY) {
            // Cleared before the question, so that a refusal simply keeps the loop going.
            code = -1;
            if (OVERLAY_asktext(811, 1, 1) == 1) {
                code = 12;
                SHELL_quitrequest = 1;
            }
        } else if (code == FE_MODESKEY) {
            OVERLAY_enhancedmodes();
            code = -1;
        } else if (code >= 0 && code <= 3) {
            TEAMSEL_practicebutton(code);
        }
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        zoneflip();
        hiddenwindow();
    }
    int32_t result = TEAMSEL_BACK;
    if (code == 13)
        result = TEAMSEL_loadmatch(1) == 0 ? TEAMSEL_PLAY : TEAMSEL_BACK;
    FEDRAW_fadeout();
    teamsel.fadeflag = 1;
    // Everything the screen set up is undone here on each way out, including practicescreen, so
    // that the two-panel screen draws its right side again.
    OVERLAY_setaskcallback(nullptr);
    FEUI_freeanims();
    FE_freesprites();
    st.screenup = 0;
    st.rowboxcode = -1;
    st.practicescreen = 0;
    FEART_free(TEAMSEL_FRIENDLYART);
    FEART_free(TEAMSEL_PRACTICEART);
    TEAMDB_freeindex();
    TEAMSEL_drawflag(-1, 0, nullptr, nullptr);
    return result;
}

// Back returns without a match. Play runs one match and then returns to the caller, not to the
// selection.
void TEAMSEL_runpractice()
{
    for (;;) {
        const int32_t r = TEAMSEL_friendly(3);
        if (r == TEAMSEL_BACK)
            return;
        if (r == TEAMSEL_PLAY) {
            matchsetup.gametype = GAME_PRACTICE;
            shellhooks.SHELL_playmatch();
            return;
        }
    }
}

} // namespace kova
