/*
 * Runs the screen on which a squad of 16 is put together from the database's players, and holds
 * the squad rules behind it. CUSTOM_builder sets up the art, hotspots and two sliders, then turns
 * each hotspot code into a change of the list, the league, the rating column or the squad. A
 * listed player goes through CUSTOM_listplayer and CUSTOM_addplayer into customteam, which
 * savefinished writes to a slot, after CUSTOM_buildrecord for a new team. The selection lives in
 * custom; the drawing functions do nothing until st.screenup is set, so the squad rules also work
 * without a screen.
 */
#include "frontend/custom.h"

#include <cstdio>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "audio/music.h"
#include "audio/patch.h"
#include "audio/sfx.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/mouse.h"
#include "lib/sys/random.h"
#include "session/menu.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"

namespace kova {

CUSTOMSTATE custom;
// CUSTOM_buildrecord takes its template pick through this table, so replacing rand15 decides which
// template is tried first.
CUSTOMHOOKS customhooks = {rand15};
KOVA_HOOKTABLE(CUSTOMHOOKS, customhooks, rand15)

const int32_t CUSTOM_templates[30] = {196, 198, 543, 176, 178, 73, 98, 547, 104, 76, 84, 125, 507, 508, 130,
                                      131, 134, 107, 118, 92,  87, 61, 63,  65,  70, 53, 35, 550, 558, 564};

const char* CUSTOM_positionfit(int32_t kind, int32_t width, char* buffer, int32_t size)
{
    // With no room even for a terminator the buffer is left untouched and an empty literal comes
    // back, so callers must use the returned pointer rather than their buffer.
    if (size < 1)
        return "";
    const char* name = LANG_positionname(int8_t(kind));
    std::snprintf(buffer, size_t(size), "%s", name ? name : "");
    FEDRAW_fittext(buffer, width);
    return buffer;
}

namespace {

// CUSTOM_nextleague steps over this league, and CUSTOM_builder falls back to league 0 if it finds
// it selected.
constexpr int32_t CUSTOM_SKIPLEAGUE = 12;
// Text numbers of the 17 rating names, in the order of the rating numbers given to
// TEAMDB_playerrating. Entry 0 is never a column heading, because custom.column runs from 1 to 16
// and rating 0 has its own fixed column.
constexpr int32_t CUSTOM_attributetexts[17] = {964, 991, 95, 147, 789, 86, 96, 830, 155,
                                               485, 971, 996, 729, 83, 396, 130, 825};
// ID_FRAMES is shared by three shapes. The two area ids cover the rectangles that are restored
// before the list or the squad is drawn again.
constexpr int32_t ID_FOREGROUND = 106, ID_FRAMES = 107, ID_NAME = 50, ID_LEAGUE = 103, ID_COLUMN = 104,
                  ID_LISTAREA = 250, ID_SQUADAREA = 251;

// The module's state; the reset puts it back as a whole.
struct CUSTOMMODSTATE {
    // Set only while CUSTOM_builder has its sprites up; the list, squad and header drawing check
    // it first.
    int32_t screenup = 0;
    char headerleague[TEAMDB_NAMESIZE];
    char teamname[TEAMDB_NAMESIZE];
};
CUSTOMMODSTATE st;

// At most n characters of a name; the field holds more, zero-filled before.
void copyname(char* field, const char* name, size_t n)
{
    // Copies no terminator, so the field must have been zeroed beforehand and be longer than n for
    // the result to end properly.
    const size_t length = strnlen(name, n);
    std::memcpy(field, name, length);
}

// Position 0 is the goalkeeper; every other value counts as an outfield player when a place is
// chosen.
int32_t isgoalkeeper(const DBPLAYER& p) { return p.bytes[DBPLAYER_POSITION] == 0; }

void CUSTOM_selectsquad(int32_t place);

void CUSTOM_drawsquad(int32_t place);

// Mean of one record byte over the whole squad, rounded down: a sum of 1000 gives 62. It divides
// by 16 whatever the places hold, so it expects a full squad.
int32_t byteavg(const DBPLAYER* squad, int32_t offset)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++)
        sum += squad[i].bytes[offset];
    return sum / CUSTOM_SQUAD;
}

// Sets the slider and redraws in one step, so that the highlighted row and the place
// CUSTOM_builder removes from stay the same.
void CUSTOM_selectsquad(int32_t place)
{
    custom.squadslider.value = place;
    CUSTOM_drawsquad(place);
}

// A width of 0 or less means the name is printed uncut; the list uses that, while the squad column
// passes its own limit.
void printname(int32_t x, int32_t y, const DBPLAYER& p, int32_t width)
{
    char text[TEAMDB_NAMESIZE + 8];
    std::snprintf(text, sizeof text, "%s, %c.", p.name ? p.name : "", char(p.bytes[DBPLAYER_INITIAL]));
    if (width > 0)
        FEDRAW_fittext(text, width);
    fortextxy(text, x, y);
}

// Slider callback and direct redraw in one. It returns early when the entry is the one last drawn,
// so whoever changes the list's content or column without moving the entry must set
// custom.listdrawn to -1 first.
int32_t CUSTOM_drawlist(int32_t entry)
{
    if (!st.screenup || entry == custom.listdrawn)
        return 0;
    custom.listdrawn = entry;
    FE_restoresprite(ID_LISTAREA);
    SHAPE* area = FEART_shapes[90];
    if (!area)
        return 0;
    const int32_t length = CUSTOM_listlength();
    // Must run before the rows are drawn, as it settles which entry is in the top row and which
    // row gets the highlight box.
    CUSTOM_scroll(entry, length, &custom.listtop, &custom.listfocus);
    FEFONT_set_font(SHELL_font_begoth9);
    // An empty list gives no rows, which leaves just the restored background.
    const int32_t rows = length < CUSTOM_LISTROWS ? length : CUSTOM_LISTROWS;
    for (int32_t i = 0; i < rows; i++) {
        DBPLAYER p{};
        const int32_t team = CUSTOM_listplayer(custom.listtop + i, &p);
        const int32_t y = shapeposy(area) + 3 + 14 * i;
        if (i == custom.listfocus) {
            FEFONT_set_colour(1);
            FEUI_drawbox(shapeposx(area), y, shapewidth(area), 14);
        } else {
            FEFONT_set_colour(0);
        }
        forftextxy(16, y, "%d", int32_t(p.bytes[DBPLAYER_SHIRT]));
        printname(45, y, p, 0);
        char position[TEAMDB_NAMESIZE];
        MENU_printcentrebox(162, y, CUSTOM_positionfit(p.bytes[DBPLAYER_POSITION], 42, position, sizeof position), 42);
        // The team column takes its x from the art of the button in slot 60, so it moves with that
        // shape. Entries without a team leave the column blank.
        if (team >= 0 && FEART_shapes[60])
            fortextxy(TEAMDB_teamname(team, SHELL_font_begoth9, 120), shapeposx(FEART_shapes[60]), y);
        // The first number is always rating 0, the second the rating the column arrows have
        // chosen.
        forftextxy(334, y, "%d", TEAMDB_playerrating(&p, 0));
        forftextxy(402, y, "%d", TEAMDB_playerrating(&p, custom.column));
    }
    zonerect(shapeposx(area), shapeposy(area), shapewidth(area), shapeheight(area));
    return 0;
}

void CUSTOM_drawsquad(int32_t place)
{
    if (!st.screenup)
        return;
    SHAPE* area = FEART_shapes[91];
    if (!area)
        return;
    FE_restoresprite(ID_SQUADAREA);
    FEFONT_set_font(SHELL_font_begoth9);
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++) {
        const int32_t y = shapeposy(area) + 14 * i;
        FEFONT_set_colour(i == place ? 1 : 0);
        // Comes before the check for an empty place, so the two goalkeeper rows carry their label
        // even when nobody fills them.
        if (i >= CUSTOM_OUTFIELD)
            MENU_printright(y - 2, LANG_text(423), 625);
        if (customteam.players[i] < 0)
            continue;
        DBPLAYER p{};
        TEAMDB_getplayer(customteam.players[i], &p);
        forftextxy(shapeposx(area) + 2, y - 1, "%d", int32_t(customteam.shirts[i]));
        printname(shapeposx(area) + 22, y - 1, p, shapewidth(area) - 36);
        if (i < CUSTOM_OUTFIELD) {
            // The column runs from x 617 to the squad area's right edge.
            char position[TEAMDB_NAMESIZE];
            // Goes down to zero or below if the squad area ends at or before x 617; the call below
            // then passes 0.
            const int32_t width = shapeposx(area) + shapewidth(area) - 617;
            fortextxy(CUSTOM_positionfit(p.bytes[DBPLAYER_POSITION], width > 0 ? width : 0, position, sizeof position),
                      617, y - 1);
        }
    }
    zonerect(shapeposx(area), shapeposy(area), shapewidth(area), shapeheight(area));
}

// The dialog buttons of the screen's own art (entries 80-88), for its questions.
void dialogbuttons()
{
    for (int32_t slot : {85, 86, 87, 88})
        FE_setshapeorigin(FEART_shapes[slot], slot == 86 ? 3 : 5, 5);
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
}

int32_t drawsquadcallback(int32_t place)
{
    CUSTOM_drawsquad(place);
    return 0;
}

// The sprites are removed and added again because both their text and their highlight can change.
// Values 8 and 9 are the focus numbers CUSTOM_builder gives the league arrows, 10 and 11 those of
// the column arrows.
void CUSTOM_drawheader()
{
    if (!st.screenup)
        return;
    FE_removesprite(ID_LEAGUE);
    FE_removesprite(ID_COLUMN);
    LANG_upcase(TEAMDB_leaguename(custom.league) ? TEAMDB_leaguename(custom.league) : "", st.headerleague);
    FE_addtext(ID_LEAGUE, 236, 77, -1, -1, SHELL_font_begoth16, custom.focuscode == 8 || custom.focuscode == 9,
               st.headerleague, 1);
    FE_addtext(ID_COLUMN, 414, 118, -1, -1, SHELL_font_begoth11, custom.focuscode == 10 || custom.focuscode == 11,
               custom.attributes[custom.column], 1);
}

int32_t CUSTOM_onfocus(int32_t code)
{
    custom.focuscode = code;
    CUSTOM_drawheader();
    return 0;
}

// Direction -10 steps the list one entry back and any other value one forward. The sound plays
// only if the slider really moved, so pushing against either end is silent, and the focus then
// goes to the add button if that is enabled.
int32_t CUSTOM_onedge(int32_t direction)
{
    const int32_t before = custom.listslider.value;
    FE_stepslider(&custom.listslider, direction == -10 ? -1 : 1);
    CUSTOM_drawlist(custom.listslider.value);
    if (custom.listslider.value != before)
        AUDIO_playsfx(SFX_FOCUS);
    if (custom.addbutton >= 0 && !FE_ishotspotdisabled(custom.addbutton))
        FE_sethotspotfocus(custom.addbutton, 0);
    return 0;
}

void CUSTOM_disablebutton(int32_t hotspot)
{
    // The focus is moved to hotspot 2 before the button goes dead, otherwise it would rest on a
    // disabled button.
    if (FE_currenthotspot() == hotspot)
        FE_sethotspotfocus(2, 0);
    FE_disablehotspot(hotspot, 1);
}

// Needed after any change of league or list kind: the new list may be shorter, so the selection is
// pulled back to its last entry, or to 0 for an empty list. With 30 entries a selection of 45
// becomes 29. Clearing listdrawn makes the next CUSTOM_drawlist draw even if the entry number is
// unchanged.
void CUSTOM_resetlist()
{
    custom.listslider.count = CUSTOM_listlength();
    if (custom.listslider.value >= custom.listslider.count)
        custom.listslider.value = custom.listslider.count > 0 ? custom.listslider.count - 1 : 0;
    custom.listdrawn = -1;
}

// Call after each change of the squad, since the done button may be enabled only while all 16
// places are filled.
void setdone()
{
    if (CUSTOM_issquadfull())
        FE_enablehotspot(custom.donebutton);
    else
        CUSTOM_disablebutton(custom.donebutton);
}

// Returns 0 once the team is saved and -1 if the slot picker gives no slot or the save fails;
// CUSTOM_builder then stays on the screen. An edited team goes back to teamsel.editslot with its
// team record as it was, because only a new team passes through CUSTOM_buildrecord.
int32_t savefinished(int32_t isnew)
{
    int32_t slot = teamsel.editslot;
    if (isnew) {
        char name[31];
        std::snprintf(name, sizeof name, "%s", customteam.longname);
        slot = OVERLAY_savedgamepicker(name, 2, 0);
        if (slot < 0)
            return -1;
        std::memset(customteam.longname, 0, sizeof customteam.longname);
        std::memcpy(customteam.longname, name, std::strlen(name) < 30 ? std::strlen(name) : 30);
        // Has to follow the new long name, from which the short and medium names are cut.
        CUSTOM_buildrecord();
        teamsel.editslot = slot;
    }
    if (TEAMDB_savecustomteam(slot) != 0)
        return -1;
    // The league count is one past the last league's index, and here it stands for the custom
    // teams.
    if (isnew)
        TEAMSEL_setleftteam(TEAMDB_leaguecount(), TEAMDB_customcount(slot));
    return 0;
}

} // namespace

void CUSTOM_resetstate()
{
    custom = CUSTOMSTATE{};
    custom.listkind = 3;
    custom.column = 1;
    // Zero would match the first entry and make CUSTOM_drawlist skip its first drawing. The button
    // ids below start at -1 in the same way, and CUSTOM_onedge checks for that.
    custom.listdrawn = -1;
    custom.addbutton = custom.removebutton = custom.donebutton = -1;
    customhooks = {rand15};
    st = {};
}

// Empties the squad and puts one default text into all three names, cut to 30, 5 and 10
// characters. An empty place is a player of -1 with shirt 255, and the player index alone decides
// emptiness.
void CUSTOM_reset()
{
    const char* name = LANG_text(263);
    if (!name)
        name = "";
    std::memset(customteam.longname, 0, sizeof customteam.longname);
    std::memset(customteam.shortname, 0, sizeof customteam.shortname);
    std::memset(customteam.mediumname, 0, sizeof customteam.mediumname);
    copyname(customteam.longname, name, 30);
    copyname(customteam.shortname, name, 5);
    copyname(customteam.mediumname, name, 10);
    CTEAM_pointnames(customteam);
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++) {
        customteam.players[i] = -1;
        customteam.shirts[i] = 255;
    }
}

// Does no range check: place must be 0 to 15.
int32_t CUSTOM_isplaceempty(int32_t place) { return customteam.players[place] < 0; }

int32_t CUSTOM_issquadfull()
{
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++)
        if (CUSTOM_isplaceempty(i))
            return 0;
    return 1;
}

// Looks for a free place before it looks for a duplicate, so a player already in the squad is
// answered with -1 rather than -2 when his section is full. Nothing is changed on either refusal.
int32_t CUSTOM_addplayer(const DBPLAYER* player)
{
    int32_t place = -1;
    if (!isgoalkeeper(*player)) {
        // Outfield players take the lowest free place of 0 to 13; a goalkeeper tries 14, then 15.
        for (int32_t i = 0; i < CUSTOM_OUTFIELD && place < 0; i++)
            if (CUSTOM_isplaceempty(i))
                place = i;
    } else if (CUSTOM_isplaceempty(14)) {
        place = 14;
    } else if (CUSTOM_isplaceempty(15)) {
        place = 15;
    }
    if (place < 0)
        return -1;
    // The squad stores database indexes, so the player is found by the id in his record, and
    // duplicates are compared by index.
    const int32_t index = TEAMDB_playerindexbyid(int32_t(getle32(player->bytes + DBPLAYER_ID)));
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++)
        if (customteam.players[i] == index)
            return -2;
    customteam.players[place] = index;
    int32_t number = player->bytes[DBPLAYER_SHIRT];
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++) {
        if (i != place && customteam.players[i] >= 0 && customteam.shirts[i] == number) {
            number = (number + 1) % 100;
            // Starts the scan again from place 0, since the raised number may clash with a member
            // already passed. With 99 and 0 taken, a player wearing 99 goes to 0 and then to 1. At
            // most 15 others hold numbers, so one of the 100 is always free.
            i = -1;
        }
    }
    customteam.shirts[place] = uint8_t(number);
    CUSTOM_selectsquad(place);
    custom.modified = 1;
    return place;
}

// Ignores a place that is out of range or empty. Otherwise it closes the gap, so the filled places
// of each section stay together at its start.
void CUSTOM_removeplayer(int32_t place)
{
    if (place < 0 || place >= CUSTOM_SQUAD || CUSTOM_isplaceempty(place))
        return;
    customteam.players[place] = -1;
    customteam.shirts[place] = 255;
    custom.modified = 1;
    // The shift stops at the end of the place's own section, which keeps goalkeepers out of the
    // outfield places. Removing place 3 moves 4-13 down to 3-12 and clears 13; removing 14 moves
    // 15 into it.
    const int32_t last = place < CUSTOM_OUTFIELD ? CUSTOM_OUTFIELD - 1 : CUSTOM_SQUAD - 1;
    for (int32_t i = place; i < last; i++) {
        customteam.players[i] = customteam.players[i + 1];
        customteam.shirts[i] = customteam.shirts[i + 1];
    }
    customteam.players[last] = -1;
    customteam.shirts[last] = 255;
    // Selects the highest filled place, so a goalkeeper comes before any outfield player, and
    // place 0 is used when the squad is empty.
    int32_t select = 0;
    for (int32_t i = CUSTOM_SQUAD - 1; i >= 0; i--)
        if (!CUSTOM_isplaceempty(i)) {
            select = i;
            break;
        }
    CUSTOM_selectsquad(select);
}

// Fills the team record of a new team: a template's bytes first, then the names, id, player count
// and squad averages on top, so the order matters. Needs a full squad and the final long name,
// both of which CUSTOM_builder and savefinished see to.
void CUSTOM_buildrecord()
{
    // A template missing from this database gives way to the next one that is there.
    const int32_t first = customhooks.rand15() % 30;
    DBTEAM record{};
    int32_t found = 0;
    // Tries each template at most once, going round the end of the table: a first pick of 28 is
    // followed by 29, 0, 1 and so on. If none is found, the team's old bytes stay.
    for (int32_t k = 0; k < 30 && !found; k++)
        found = TEAMDB_findteambyid(CUSTOM_templates[(first + k) % 30], &record) >= 0;
    if (found)
        std::memcpy(customteam.team.bytes, record.bytes, sizeof record.bytes);
    std::memset(customteam.shortname, 0, sizeof customteam.shortname);
    std::memset(customteam.mediumname, 0, sizeof customteam.mediumname);
    copyname(customteam.shortname, customteam.longname, 5);
    copyname(customteam.mediumname, customteam.longname, 10);
    CTEAM_pointnames(customteam);
    putle32(customteam.team.bytes + DBTEAM_ID, 0xFFFFFFFFu);
    customteam.team.bytes[DBTEAM_PLAYERCOUNT] = CUSTOM_SQUAD;
    DBPLAYER squad[CUSTOM_SQUAD]{};
    for (int32_t i = 0; i < CUSTOM_SQUAD; i++)
        TEAMDB_getplayer(customteam.players[i], &squad[i]);
    // The player byte averaged for each of team bytes 21 to 29. Byte 27 feeds both 21 and 27, and
    // byte 11 feeds both 28 and 29.
    static constexpr int32_t sources[9] = {27, 16, 12, 15, 18, 13, 27, 11, 11};
    for (int32_t b = 0; b < 9; b++)
        customteam.team.bytes[21 + b] = uint8_t(byteavg(squad, sources[b]));
    int32_t sum = 0;
    // Each player's value is scaled and rounded down before it is added, so the result can be
    // lower than scaling the average: 99 * 15 / 100 counts as 14.
    for (const DBPLAYER& p : squad)
        sum += p.bytes[DBPLAYER_ATTRIBUTE16] * 15 / 100;
    customteam.team.bytes[30] = uint8_t(sum / CUSTOM_SQUAD);
    std::memset(customteam.team.bytes + DBTEAM_INDOORSTARTERS, 0, 16);
}

// Kind 2 counts the players of the league's teams; the other three kinds share one index count.
int32_t CUSTOM_listlength()
{
    return custom.listkind == 2 ? TEAMDB_leagueplayers(custom.league) : TEAMDB_indexvalue(custom.league);
}

// Kinds 0, 1 and 3 read the index calls numbered 0, 2 and 1, so the numbers do not run in step.
// Kind 2 gets the team directly from its call, while the others must look it up afterwards. All
// kinds adjust the position before returning.
int32_t CUSTOM_listplayer(int32_t n, DBPLAYER* player)
{
    int32_t team = -1, slot = -1;
    switch (custom.listkind) {
    case 0:
        TEAMDB_indexplayer0(custom.league, n, player);
        break;
    case 1:
        TEAMDB_indexplayer2(custom.league, n, player);
        break;
    case 2:
        team = TEAMDB_leagueplayer(custom.league, n, player);
        TEAMDB_adjustposition(custom.league, player);
        return team;
    default:
        TEAMDB_indexplayer1(custom.league, n, player);
        break;
    }
    TEAMDB_adjustposition(custom.league, player);
    const int32_t index = TEAMDB_playerindexbyid(int32_t(getle32(player->bytes + DBPLAYER_ID)));
    if (index >= 0 && TEAMDB_locateplayer(custom.league, index, &team, &slot) >= 0)
        return team;
    return -1;
}

// Reads the old top and focus as well as writing them, so both must hold the last drawn state.
// Inside the window only the focus row moves. Leaving it below, top follows: entry 20 with top 0
// and focus 17 gives top 3. Leaving it above, the focus row is kept if it can be: entry 5 with top
// 10 and focus 2 also gives top 3.
void CUSTOM_scroll(int32_t entry, int32_t length, int32_t* top, int32_t* focus)
{
    if (length <= CUSTOM_LISTROWS) {
        // A short list shows whole, with the entry's row focused.
        *top = 0;
        *focus = entry < 0 ? 0 : entry;
        return;
    }
    if (entry < *top) {
        // Too near the start to keep the focus row, as top would be negative; entry 1 with focus 4
        // gives top 0 and focus 1.
        if (entry < *focus) {
            *focus = entry;
            *top = 0;
        } else {
            *top = entry - *focus;
        }
    } else if (entry >= *top + CUSTOM_LISTROWS) {
        *top = entry - *focus;
    } else {
        *focus = entry - *top;
    }
    if (*top + CUSTOM_LISTROWS > length) {
        *focus = CUSTOM_LISTROWS - 1;
        *top = length - CUSTOM_LISTROWS;
    }
}

int32_t CUSTOM_nextleague(int32_t league, int32_t step)
{
    const int32_t n = TEAMDB_leaguecount();
    if (n <= 0)
        return 0;
    // Adding n before the second remainder keeps a step back from league 0 in range, because C++
    // gives -1 % n as -1.
    league = ((league + step) % n + n) % n;
    // Steps once more the same way, so 11 goes forward to 13 and 13 goes back to 11. A lone league
    // is exempt, since there is nowhere else to go.
    if (league == CUSTOM_SKIPLEAGUE && n > 1)
        league = ((league + step) % n + n) % n;
    return league;
}

// Returns -1 if the player index cannot be opened, before anything on the screen is touched.
// Otherwise it returns 1, whether the team was saved, left or the program is quitting, so the
// caller cannot tell these apart from the result.
int32_t CUSTOM_builder(int32_t isnew)
{
    custom.modified = 0;
    for (int32_t i = 0; i < 17; i++)
        custom.attributes[i] = LANG_text(CUSTOM_attributetexts[i]);
    if (TEAMDB_openindex() != 0)
        return -1;
    // League, list kind and column survive from the last visit; values out of range are put right
    // here before they index anything.
    if (custom.column < 1 || custom.column > 16)
        custom.column = 1;
    if (custom.listkind < 0 || custom.listkind > 3)
        custom.listkind = 3;
    if (custom.league < 0 || custom.league >= TEAMDB_leaguecount() || custom.league == CUSTOM_SKIPLEAGUE)
        custom.league = 0;
    custom.listdrawn = -1;
    custom.listtop = custom.listfocus = 0;
    TEAMSEL_loadanims(0);
    if (!FEART_shapes[0])
        FEART_load(7, 120, 1);
    hiddenwindow();
    FEDRAW_setshapepalette(FEART_shapes[0]);
    FEFONT_init_ctables();
    dialogbuttons();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    pageflip();
    hiddenwindow();
    // From here on the list, squad and header functions draw. It must come before the first calls
    // of them below.
    st.screenup = 1;
    if (SHAPE* fg = FEART_shapes[110])
        FE_addshape(ID_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    for (int32_t s : {75, 90, 91})
        if (SHAPE* f = FEART_shapes[s])
            FE_addshape(ID_FRAMES, shapeposx(f), shapeposy(f), f, 1);
    std::snprintf(st.teamname, sizeof st.teamname, "%s", customteam.longname);
    FEFONT_set_font(SHELL_font_begoth13);
    FEDRAW_fittext(st.teamname, 151);
    if (SHAPE* add = FEART_shapes[63])
        FE_addtext(ID_NAME, shapeposx(add) + shapewidth(add) / 2, shapeposy(add) - 5 - 13, -1, -1, SHELL_font_begoth13,
                   0, st.teamname, 1);
    SHAPE* listarea = FEART_shapes[90];
    SHAPE* squadarea = FEART_shapes[91];
    if (listarea)
        FE_addarea(ID_LISTAREA, shapeposx(listarea), shapeposy(listarea), shapewidth(listarea), shapeheight(listarea));
    if (squadarea)
        FE_addarea(ID_SQUADAREA, shapeposx(squadarea), shapeposy(squadarea), shapewidth(squadarea),
                   shapeheight(squadarea));
    FE_resethotspots(0x80, 0x81, 6);
    FE_setfocuscallback(CUSTOM_onfocus);
    hotspots.edgecallback = CUSTOM_onedge;
    // Takes the art's position and the active rectangle separately, so that an arrow can react
    // over an area wider than its picture.
    auto arrow = [](int32_t base, int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t w, int32_t h, int32_t code,
                    int32_t focus) {
        return FE_addhotspot(ax, ay, w, h, x, y, x, y, FEART_shapes[base], FEART_shapes[base + 1],
                             FEART_shapes[base + 2], -10, -11, -2, -2, focus, code, -1, nullptr, nullptr, 0, 0, -1, 0);
    };
    auto button = [](int32_t base, int32_t code, int32_t focus, int32_t hotkey, const char* label, const void* font) {
        return FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, FEART_shapes[base], FEART_shapes[base + 1],
                             FEART_shapes[base + 2], -10, -11, -2, -2, focus, code, hotkey, label, font, -5, -1, -1, 0);
    };
    // The league arrows' areas meet at x 236, where the league name is placed, so each takes the
    // part of the name on its side. The column arrows below meet at x 409 in the same way.
    arrow(8, 113, 84, 108, 80, 128, 23, 5, 8);
    arrow(11, 352, 84, 236, 80, 128, 23, 4, 9);
    button(54, 0, 0, -1, LANG_text(645), SHELL_font_begoth11);
    button(57, 1, 1, -1, LANG_text(783), SHELL_font_begoth11);
    button(60, 2, 2, -1, LANG_text(1041), SHELL_font_begoth11);
    button(92, 3, 3, -1, LANG_text(964), SHELL_font_begoth11);
    arrow(8, 372, 123, 370, 117, 39, 23, 7, 10);
    arrow(11, 446, 123, 409, 117, 46, 26, 6, 11);
    // These three ids are kept because other functions enable, disable or focus the buttons later.
    custom.addbutton = button(63, 8, 4, -1, LANG_text(89), SHELL_font_begoth11);
    custom.removebutton = button(66, 9, 5, -1, LANG_text(294), SHELL_font_begoth11);
    // Hotkey 27 is the character code of Esc, so the key acts like this button and leaves with
    // code 11.
    button(69, 11, 6, 27, nullptr, nullptr);
    custom.donebutton = button(95, 10, 7, -1, LANG_text(885), SHELL_font_begoth9);
    custom.listslider = FESLIDER{};
    custom.listslider.id = 30;
    custom.listslider.count = CUSTOM_listlength();
    custom.listslider.page = CUSTOM_LISTROWS;
    custom.listslider.thumb = &FEART_shapes[76];
    if (SHAPE* track = FEART_shapes[75]) {
        custom.listslider.thumbx = shapeposx(track);
        custom.listslider.thumby = shapeposy(track);
        custom.listslider.minimum = shapeposy(track);
        custom.listslider.maximum = shapeposy(track) + shapeheight(track);
    }
    if (listarea) {
        custom.listslider.listx = shapeposx(listarea);
        custom.listslider.listy = shapeposy(listarea);
        custom.listslider.listwidth = shapewidth(listarea);
        custom.listslider.listheight = shapeheight(listarea);
    }
    custom.listslider.companion = custom.addbutton;
    custom.listslider.callback = CUSTOM_drawlist;
    custom.squadslider = FESLIDER{};
    custom.squadslider.id = 31;
    custom.squadslider.count = CUSTOM_SQUAD;
    custom.squadslider.page = CUSTOM_SQUAD;
    if (squadarea) {
        custom.squadslider.listx = shapeposx(squadarea);
        custom.squadslider.listy = shapeposy(squadarea);
        custom.squadslider.listwidth = shapewidth(squadarea);
        custom.squadslider.listheight = shapeheight(squadarea);
    }
    custom.squadslider.companion = custom.removebutton;
    custom.squadslider.callback = drawsquadcallback;
    FE_sethotspotfocus(0, 0);
    FE_addslider(&custom.listslider, 0);
    FE_addslider(&custom.squadslider, 1);
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_movesprites();
    FE_drawsprites();
    CUSTOM_drawlist(0);
    CUSTOM_drawsquad(0);
    CUSTOM_drawheader();
    if (!CUSTOM_issquadfull())
        CUSTOM_disablebutton(custom.donebutton);
    zonereset();
    readmouse();
    int32_t quit = 0;
    int32_t code = -1;
    // Code 11 leaves through this condition and code 10 through the break at the bottom. A branch
    // that refuses to leave sets the code back to -1.
    while (code != 11) {
        AUDIO_servicestream();
        FE_markchanged(ID_FOREGROUND, 1);
        FE_movesprites();
        code = FE_runhotspots();
        if (code >= 0 && code <= 3) {
            custom.listkind = code;
            CUSTOM_resetlist();
            CUSTOM_drawlist(custom.listslider.value);
        } else if (code == 4 || code == 5) {
            custom.league = CUSTOM_nextleague(custom.league, code == 4 ? 1 : -1);
            // A new league starts from its top, whereas a new list kind keeps the selection as far
            // as the list reaches.
            custom.listslider.value = custom.listtop = custom.listfocus = 0;
            CUSTOM_resetlist();
            CUSTOM_drawlist(0);
            CUSTOM_drawheader();
        } else if (code == 6 || code == 7) {
            // Both directions stay within 1 to 16: forward from 16 gives 1, and back from 1 gives
            // 15 % 16 + 1 = 16.
            custom.column = code == 6 ? custom.column % 16 + 1 : (custom.column + 14) % 16 + 1;
            // The entry stays the same, so without this CUSTOM_drawlist would take the list as
            // already drawn.
            custom.listdrawn = -1;
            CUSTOM_drawlist(custom.listslider.value);
            CUSTOM_drawheader();
        } else if (code == 8) {
            DBPLAYER p{};
            CUSTOM_listplayer(custom.listslider.value, &p);
            // An id of all ones marks a record without a player, which must not reach the squad.
            if (getle32(p.bytes + DBPLAYER_ID) != 0xFFFFFFFFu)
                CUSTOM_addplayer(&p);
            CUSTOM_drawsquad(custom.squadslider.value);
            setdone();
        } else if (code == 9) {
            CUSTOM_removeplayer(custom.squadslider.value);
            CUSTOM_drawsquad(custom.squadslider.value);
            setdone();
            if (!CUSTOM_issquadfull())
                FE_enablehotspot(custom.addbutton);
        } else if (code == 10) {
            // An unchanged squad leaves without being saved again. A failed save or a cancelled
            // slot choice keeps the screen open.
            if (!CUSTOM_issquadfull())
                code = -1;
            else if (custom.modified && savefinished(isnew) != 0)
                code = -1;
        } else if (code == 11) {
            if (custom.modified && OVERLAY_asktext(591, 1, 1) != 1)
                code = -1;
        } else if (code == FE_QUITKEY) {
            // The key alone does not leave: only a confirmed question sets the quit request, and
            // code 11 then ends the loop without the question about unsaved changes.
            code = -1;
            if (OVERLAY_asktext(811, 1, 1) == 1) {
                SHELL_quitrequest = 1;
                quit = 1;
                code = 11;
            }
        }
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        zoneflip();
        hiddenwindow();
        if (code == 10)
            break;
    }
    FEUI_setbackground(FEART_shapes[0], FEART_shapes[110]);
    FE_freesprites();
    FEUI_freeanims();
    // Cleared once the sprites are gone, so later changes to the squad no longer draw.
    st.screenup = 0;
    if (quit)
        FEDRAW_fadeout();
    else
        FEUI_slideout(0);
    teamsel.returning = 1;
    return 1;
}

} // namespace kova
