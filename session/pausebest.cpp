/*
 * Keeps a best-results table for each practice drill and side, and runs the pause menu screens
 * that brief the player, list the table and take a name for a new entry. After a finished
 * challenge PAUSE_briefingtick inserts the result and, if it earned a row, opens the name entry,
 * which edits that row in place and then leads to the records page. The table, the wrapped
 * briefing lines, the typed length and the shown drill share the one state st, so each screen's
 * init must run before its tick and draw. The pause code reaches load, save and insert through
 * pausehooks.
 */
#include "session/pausebest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "engine/drill.h"
#include "engine/stats.h"
#include "session/hud.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/paths.h"
#include "services/teamdb.h"

namespace kova {
namespace {

// The screens share this one record: the briefing uses the text and box fields, while the records
// page and the name entry both fill drill and side and build the same buttons from them.
struct BESTSCREEN {
    // Screen 24.
    int32_t lines;
    int32_t boxy, boxh;
    char text[160];
    // Screens 25 and 26.
    int32_t drill, side;
    std::array<int32_t, 3> records; // kit indices of the three bottom records
    int32_t focus; // 0-2
    // The last value testkey gave during name entry. A key acts only when the value differs from
    // this one, so holding it down types a single letter.
    int32_t lastkey;
};

// The module's state; the reset puts it back as a whole.
struct BESTMODSTATE {
    // Rows run from best to worst within a drill and side. The insertion searches from the bottom
    // and stops at the first better row, so an unsorted table would give a wrong place.
    BESTROW besttable[BEST_DRILLS][BEST_SIDES][BEST_ROWS];
    // Number of letters typed so far, which is also the index of the "_" cursor in the row being
    // named.
    int32_t bestnamelength = 0;
    // Holds the lines of the latest PAUSE_wraptext call. The briefing draw reads them on every
    // call, so wrapping another text while that screen is up would change what it shows.
    char wraplines[PAUSE_WRAPLINES][PAUSE_WRAPWIDTH];
    BESTSCREEN bestscreen;
};
BESTMODSTATE st;

// The rows a fresh installation shows: invented holders, times a practising
// player can beat (a drill's time is the seconds its attempts took).
constexpr const char* DEFAULTNAMES[15] = {
    "Tomas Reiner",  "Ana Belmonte",  "Piet Varkonen", "Lisa Mardel",   "Jo\xEBl Dutrait",
    "Ivo Kastelan",  "Mara Quist",    "Sven Ellery",   "Nuno Perrault", "Greta Holm",
    "Ruben Casteel", "Ola Fenwright", "Karin Stoev",   "Dario Lunetti", "Hugo Brann",
};
constexpr const char* DEFAULTTEAMS[6] = {"Redcliff", "Vale Utd", "Northport", "Ostmark", "Caldera", "Brightsea"};
// Base seconds by drill number. The penalty drill stores a percentage and takes no value from
// here.
constexpr int32_t DEFAULTTIMES[5] = {150, 180, 120, 165, 200};

// Cuts the text to size - 1 bytes and terminates it. The size must be at least 1, since 0 would
// wrap round in the subtraction.
void copyname(char* to, const char* from, size_t size)
{
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// 1 when value a counts as at least as good as b in the drill.
bool notworse(int32_t drill, int32_t a, int32_t b) { return drill == DRILL_PENALTY ? a >= b : a <= b; }

} // namespace

// Gives the address of a slot, not of a particular record: a later insertion may shift another
// holder into it. Any index out of range gives null.
BESTROW* PAUSE_bestrow(int32_t drill, int32_t side, int32_t row)
{
    if (drill < 0 || drill >= BEST_DRILLS || side < 0 || side >= BEST_SIDES || row < 0 || row >= BEST_ROWS)
        return nullptr;
    return &st.besttable[drill][side][row];
}

// The buffer starts just after the four byte "BEST" tag, while PAUSE_besttableoffset counts from
// the start of the file; hence the - 4 in the row address. Row 2 of a table therefore starts at
// offset - 4 + 2 * BESTROWSIZE.
void PAUSE_packbesttimes(uint8_t* bytes)
{
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                const BESTROW& row = st.besttable[d][s][r];
                uint8_t* p = bytes + PAUSE_besttableoffset(d, s) - 4 + r * BESTROWSIZE;
                std::memcpy(p, row.name, BEST_NAMESIZE);
                // The result is stored in little-endian order at a fixed offset, so the layout
                // does not depend on how BESTROW is padded in memory. The unpacking must use the
                // same offsets.
                putle32(p + 30, uint32_t(row.result));
                std::memcpy(p + 34, row.team, BEST_TEAMSIZE);
                p[44] = row.spare;
            }
}

void PAUSE_unpackbesttimes(const uint8_t* bytes)
{
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                BESTROW& row = st.besttable[d][s][r];
                const uint8_t* p = bytes + PAUSE_besttableoffset(d, s) - 4 + r * BESTROWSIZE;
                std::memcpy(row.name, p, BEST_NAMESIZE);
                row.result = int32_t(getle32(p + 30));
                std::memcpy(row.team, p + 34, BEST_TEAMSIZE);
                row.spare = p[44];
                // A file from elsewhere may fill the fields to the brim.
                row.name[BEST_NAMESIZE - 1] = 0;
                row.team[BEST_TEAMSIZE - 1] = 0;
            }
}

// Both formulas get worse as the row number rises, which gives the sorted order that insertion
// relies on.
void PAUSE_defaultbesttimes()
{
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                BESTROW& row = st.besttable[d][s][r];
                row = BESTROW{};
                // Stepping by 3 through 15 names keeps the first five rows of a table distinct,
                // since the index repeats only after five steps.
                copyname(row.name, DEFAULTNAMES[(d * 2 + s + r * 3) % 15], sizeof row.name);
                copyname(row.team, DEFAULTTEAMS[(d + s + r) % 6], sizeof row.team);
                // With a base of 150 seconds, side 1 and row 2 give 150 + 50 + 10 = 210. The same
                // row in the penalty drill holds 90 - 16 - 2 = 72 percent.
                row.result = d == DRILL_PENALTY ? 90 - 8 * r - 2 * s : DEFAULTTIMES[d] + 25 * r + 10 * s;
            }
}

// Returns 0 when the file was taken over and -1 when the defaults were used. The table is filled
// either way, so -1 still leaves usable rows.
int32_t PAUSE_loadbesttimes()
{
    bool loaded = false;
    // A damaged table gives the default one; the next record replaces it.
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadplayer(BEST_FILENAME, 0x20, nullptr));
    // The size is compared first because the later test reads four bytes at BEST_DATASIZE, which a
    // shorter file would not have.
    if (file) {
        // Only a whole file of this game's layout becomes the table.
        if (memsizeadr(file) == BEST_FILESIZE && std::memcmp(file, "BEST", 4) == 0 &&
            std::memcmp(file + BEST_DATASIZE, "FCRC", 4) == 0) {
            PAUSE_unpackbesttimes(file + 4);
            loaded = true;
        }
        purgememadr(file);
    }
    if (!loaded)
        PAUSE_defaultbesttimes();
    return loaded ? 0 : -1;
}

// Builds the tag and rows in a temporary block, which is released whether or not the write
// succeeds. Returns -1 if the block cannot be reserved or the save reports 0.
int32_t PAUSE_savebesttimes()
{
    uint8_t* temp = static_cast<uint8_t*>(reservememadrz("temp", BEST_DATASIZE, 0x20));
    if (!temp)
        return -1;
    std::memcpy(temp, "BEST", 4);
    PAUSE_packbesttimes(temp + 4);
    int saved = PATHS_savefile(BEST_FILENAME, temp, BEST_DATASIZE, 0);
    purgememadr(temp);
    return saved ? 0 : -1;
}

// Puts the finished challenge into the table and returns its row, or -1 when it earns none. The
// row is in the table before it has a name, and each successful call adds another, so it should
// run once per result.
int32_t PAUSE_insertbesttime()
{
    const DRILLSTATE& d = drillstate;
    if (!d.challenge)
        return -1;
    const int32_t drill = d.drilltype;
    if (drill < 0 || drill >= BEST_DRILLS)
        return -1;
    const int32_t side = d.humanside == 0 ? 0 : 1;
    const int32_t goals = matchstats.score[side];
    // Whole-number division drops the fraction: 5 goals in 9 attempts give 55, and 1 in 3 gives
    // 33. No attempts count as 0. The limit of 50 below applies to the timed drills too.
    const int32_t rate = d.attempts > 0 ? goals * 100 / d.attempts : 0;
    if (rate < 50)
        return -1;
    const int32_t value = drill == DRILL_PENALTY ? rate : d.total;
    BESTROW* rows = st.besttable[drill][side];
    int32_t place = -1;
    // Climbs from the worst row while the new value is at least as good. A time of 175 against
    // 150, 175 and 200 passes 200 and the equal 175, then stops at 150, so a tie lands above the
    // older record.
    for (int32_t r = BEST_ROWS - 1; r >= 0 && notworse(drill, value, rows[r].result); r--)
        place = r;
    if (place < 0)
        return -1;
    // Shifts from the bottom up so that each row is copied before it is overwritten. The last row
    // drops out of the table.
    for (int32_t r = BEST_ROWS - 1; r > place; r--)
        rows[r] = rows[r - 1];
    BESTROW& row = rows[place];
    row = BESTROW{};
    row.result = value;
    // An empty name with its cursor; together with the zero length set below this is the state the
    // name entry starts from.
    std::strcpy(row.name, "_");
    char team[TEAMDB_NAMESIZE] = {};
    // The name is fetched into a buffer of full team name size and only then cut to the row's
    // field.
    MATCHSETUP_teamnamebylength(side, BEST_TEAMSIZE, team);
    copyname(row.team, team, sizeof row.team);
    st.bestnamelength = 0;
    return place;
}

// Breaks the text at blanks and hyphens and returns the number of lines written. It measures in
// the font set last, so callers set the font first. Text beyond maxlines is dropped, and an empty
// text still gives one empty line. If only "red blue-" fits, "red blue-green" becomes "red blue-"
// and "green".
int32_t PAUSE_wraptextinto(const char* text, int32_t width, char (*lines)[PAUSE_WRAPWIDTH], int32_t maxlines)
{
    // One byte of each line is kept for the terminator.
    constexpr int32_t MAXCHARS = PAUSE_WRAPWIDTH - 1;
    int32_t count = 0;
    if (!text || maxlines <= 0)
        return 0;
    // Writes at lines[count] without a check, so count must be below maxlines on each call; this
    // is why the cuts in the loop are followed by a test.
    auto put = [&](int32_t from, int32_t length) {
        std::memcpy(lines[count], text + from, size_t(length));
        lines[count][length] = 0;
        count++;
    };
    // Cuts the line at break point b: a blank is dropped, a "-" kept.
    auto cutat = [&](int32_t start, int32_t b) {
        put(start, text[b] == '-' ? b - start + 1 : b - start);
        return b + 1;
    };
    // brk is the index of the latest break point. It belongs to the current line only while it is
    // not below start; after a cut an older value is stale and is ignored.
    int32_t start = 0, brk = -1;
    for (int32_t i = 0; text[i] && count < maxlines; i++) {
        const bool isbreak = text[i] == ' ' || text[i] == '-';
        // Width is tested only when a word ends, and the cut goes back to the break before that
        // word. A single word wider than the limit has no such break and stays whole until it
        // reaches the character limit.
        if (isbreak && brk >= start && textnpixels(text + start, i - start + 1) > width) {
            start = cutat(start, brk);
            if (count >= maxlines)
                break;
        }
        if (i - start >= MAXCHARS) {
            // The line would outgrow its buffer: at this blank, at the last
            // break point, or straight through a run without one.
            if (text[i] == ' ') {
                put(start, i - start);
                start = i + 1;
                continue;
            }
            if (brk >= start) {
                start = cutat(start, brk);
            } else {
                // No break point exists in this line, so it is filled completely and the current
                // character opens the next one.
                put(start, MAXCHARS);
                start = i;
            }
            if (count >= maxlines)
                break;
        }
        if (isbreak)
            brk = i;
    }
    // The loop measures only at break points, so the last word has not been tested yet. If it
    // makes the line too wide, the line is cut once more and the word follows on its own line if
    // one is left.
    if (count < maxlines) {
        int32_t end = start + int32_t(std::strlen(text + start));
        if (textnpixels(text + start, end - start) > width && brk >= start) {
            start = cutat(start, brk);
        }
        if (count < maxlines)
            put(start, end - start);
    }
    return count;
}

int32_t PAUSE_wraptext(const char* text, int32_t width)
{
    return PAUSE_wraptextinto(text, width, st.wraplines, PAUSE_WRAPLINES);
}

// A valid index beyond the latest line count can still return a line of an earlier text, so
// callers keep to the count PAUSE_wraptext returned.
const char* PAUSE_wrapline(int32_t n) { return n >= 0 && n < PAUSE_WRAPLINES ? st.wraplines[n] : ""; }

int32_t PAUSE_bestnamelength() { return st.bestnamelength; }

// Clears the table too, without filling in the default rows; a load or PAUSE_defaultbesttimes has
// to follow before the records mean anything.
void PAUSE_resetbest() { st = {}; }

// ---- the screens -----------------------------------------------------------

namespace {

void beststandinkeyboard() { purgekey(); }

// The six drill names (also the panel's practice message).
constexpr int32_t BEST_DRILLTEXTS[BEST_DRILLS] = {246, 408, 459, 1065, 908, 735};

// Turns a missing text into an empty string, because the results go straight into "%s" formats and
// menu items.
const char* besttext(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

bool bestsettled() { return pausestate.menuticks >= PAUSE_SETTLETICKS; }

// True only when the key came from the device that owns the pause menu; keys from another device
// do not count.
bool bestownerkey()
{
    int32_t device = -1;
    return pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner;
}

// Falls back to drill 0 when the number is out of range, so the result can index the text and
// record tables directly. The insertion uses drillstate.drilltype instead, and the two must agree
// for the name entry to find the new row.
int32_t bestdrill()
{
    const int32_t d = pausestate.practicedrill;
    return d >= 0 && d < BEST_DRILLS ? d : 0;
}

// The practising side as the tables count it (both sides: side 1).
int32_t bestside() { return drillstate.humanside == 0 ? 0 : 1; }

void bestsetfont(const void* font)
{
    if (font)
        FEFONT_set_font(font);
}

// The records page for the shown drill and side.
void buildrecords()
{
    // The shown drill and side must already be set, as the button texts are taken from them here.
    BESTSCREEN& b = st.bestscreen;
    const PAUSEART& a = pauseart;
    HUD_hide();
    MENU_reset(&pausepointer, 0, 0, 4);
    const int32_t y = VIEW_viewport.screenheight - 26 - 9;
    struct {
        int32_t x, w;
        SHAPE *shape, *focus, *pressed;
        const char* text;
    } const recs[3] = {
        {9, 293, a.records[0], a.records[1], a.records[2], besttext(BEST_DRILLTEXTS[b.drill])},
        {305, 293, a.records[3], a.records[4], a.records[5], besttext(b.side == 0 ? HUD_DEFENDTEXT : HUD_ATTACKTEXT)},
        {601, 30, a.lineup[9], a.lineup[10], a.lineup[11], nullptr},
    };
    for (int32_t i = 0; i < 3; i++) {
        MENUREC r{};
        r.x = recs[i].x;
        r.y = y;
        r.w = recs[i].w;
        r.h = 26;
        r.drawtype = MENU_SCALEDTRANSPARENT;
        r.scale = 0x10000;
        r.hot = 1;
        r.shape = recs[i].shape;
        r.focusshape = recs[i].focus;
        r.pressedshape = recs[i].pressed;
        if (recs[i].text) {
            r.font = a.secondfont;
            r.text = recs[i].text;
            r.textdx = -1;
            r.textdy = -1;
        }
        // The returned item indices are kept because PAUSE_recordstick compares the selected value
        // with them.
        b.records[size_t(i)] = MENU_additem(&r);
    }
    b.focus = 0;
    MENU_focusrecord(b.records[0]);
    PAUSE_addtitle(besttext(154));
}

void bestprint(int32_t x, int32_t y, int32_t ramp, const char* text)
{
    FEFONT_set_colour(ramp);
    forftextxy(x, y, "%s", text ? text : "");
}

// Leaving the name entry: the name ends at its typed length.
void finishname()
{
    BESTSCREEN& b = st.bestscreen;
    // Undoes the HUD_hide made by buildrecords.
    HUD_restore();
    menuhooks.AUDIO_playsfx(MENU_SFXPRESS);
    // Overwrites the cursor with the terminator. When insertresult names no row there is nothing
    // to end, and the screen is still left normally.
    if (BESTROW* row = PAUSE_bestrow(b.drill, b.side, pausestate.insertresult))
        row->name[st.bestnamelength] = 0;
    // (The switch gives the keyboard back.)
    PAUSE_setscreen(PAUSESCREEN_RECORDS);
    pausehooks.INPUT_setmenukeys(3);
}

} // namespace

BESTHOOKS besthooks = {testkey, beststandinkeyboard, beststandinkeyboard, beststandinkeyboard};
KOVA_HOOKTABLE(BESTHOOKS, besthooks, testkey, FE_removekeyboard, FE_installkeyboard, FE_flushkeys)

void PAUSE_resetbesthooks() { besthooks = {testkey, beststandinkeyboard, beststandinkeyboard, beststandinkeyboard}; }

void PAUSE_installbesthooks()
{
    pausehooks.PAUSE_loadbesttimes = PAUSE_loadbesttimes;
    pausehooks.PAUSE_savebesttimes = PAUSE_savebesttimes;
    pausehooks.PAUSE_insertbesttime = PAUSE_insertbesttime;
}

const char* PAUSE_briefingtext() { return st.bestscreen.text; }
int32_t PAUSE_recordsdrill() { return st.bestscreen.drill; }
int32_t PAUSE_recordsside() { return st.bestscreen.side; }

void PAUSE_briefinginit()
{
    BESTSCREEN& b = st.bestscreen;
    int32_t left = 0, right = 0;
    PAUSE_countsides(&left, &right);
    // 1 when only the right side is counted, 0 when only the left is, and -1 when both or neither
    // are.
    const int32_t indicator = right && !left ? 1 : left && !right ? 0 : -1;
    const int32_t drill = bestdrill();
    if (drillstate.finished) {
        int32_t hits = 0, misses = 0;
        const int32_t n = std::clamp(drillstate.logged, 0, 20);
        for (int32_t e = 0; e < n; e++)
            (drillstate.history[e][0] ? hits : misses)++;
        // A tie counts as won, and so does an empty log. An indicator of -1 matches neither value
        // and therefore gets the second text.
        const int32_t won = hits >= misses ? 1 : 0;
        std::snprintf(b.text, sizeof b.text, "%s", besttext(indicator == won ? 1167 : 1164));
    } else {
        const bool notone = indicator != 1;
        int32_t id = notone ? 424 : 895;
        if (drill == 2)
            id = notone ? 426 : 599;
        else if (drill == 4)
            id = 162;
        else if (drill == 5)
            id = notone ? 1005 : 899;
        if (drillstate.challenge)
            std::snprintf(b.text, sizeof b.text, "%s. %s.", besttext(id), besttext(43));
        else
            std::snprintf(b.text, sizeof b.text, "%s.", besttext(id));
    }
    // Must come before the wrapping, which measures in this font; the draw sets the same one.
    bestsetfont(pauseart.listfont);
    b.lines = PAUSE_wraptext(b.text, 320);
    b.boxh = 40 + 21 * b.lines;
    // The box grows up and down around a nearly fixed middle: two lines give a height of 82 from y
    // 222, three a height of 103 from y 212.
    b.boxy = 243 - (21 * b.lines) / 2;
    MENU_reset(&pausepointer, 1, 4, 4);
    MENULIST list{};
    list.width = VIEW_viewport.screenwidth;
    list.height = VIEW_viewport.screenheight;
    list.rows = 1;
    list.font = pauseart.listfont;
    list.textx = -1;
    MENU_buildlist(&list, nullptr, nullptr, nullptr);
    MENU_freemode();
    PAUSE_addtitle(besttext(BEST_DRILLTEXTS[drill]));
}

void PAUSE_briefingtick()
{
    if (!bestsettled())
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    if (!bestownerkey() && code != MENU_CODECANCEL && code != MENU_CODESELECT)
        return;
    MENU_listmode();
    if (drillstate.finished) {
        const int32_t row = PAUSE_insertbesttime();
        // Stored before the switch because the name entry looks up its row through insertresult.
        pausestate.insertresult = row;
        PAUSE_setscreen(row < 0 ? PAUSESCREEN_MAINLIST : PAUSESCREEN_NAMEENTRY);
        return;
    }
    // Before the drill: it starts as the menu closes.
    pausestate.startphase = 0;
    PAUSE_setscreen(PAUSESCREEN_NONE);
    pausehooks.HUD_post(21);
}

void PAUSE_briefingdraw()
{
    const BESTSCREEN& b = st.bestscreen;
    zonerect(150, b.boxy, 340, b.boxh);
    MENU_framebox(150, b.boxy, 340, b.boxh, 1);
    bestsetfont(pauseart.listfont);
    FEFONT_set_colour(0);
    for (int32_t i = 0; i < b.lines; i++)
        MENU_printcentrebox(150, b.boxy + 15 + 21 * i, PAUSE_wrapline(i), 340);
    MENU_draw();
}

void PAUSE_recordsinit()
{
    // Works on copies, so paging through drills and sides here leaves the practice setup
    // unchanged.
    st.bestscreen.drill = bestdrill();
    st.bestscreen.side = bestside();
    buildrecords();
}

void PAUSE_recordstick()
{
    BESTSCREEN& b = st.bestscreen;
    if (!bestsettled())
        return;
    int32_t action = -1, value = -1, code = 0;
    MENU_input(&action, &value, &code);
    if (bestownerkey() || code == MENU_CODECANCEL) {
        HUD_restore();
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
        return;
    }
    if (code == MENU_CODELEFT || code == MENU_CODERIGHT) {
        // Adding 2 modulo 3 steps back by one without going negative: left from button 0 gives 2.
        b.focus = (b.focus + (code == MENU_CODERIGHT ? 1 : 2)) % 3;
        MENU_focusrecord(b.records[size_t(b.focus)]);
        menuhooks.AUDIO_playsfx(MENU_SFXFOCUS);
        return;
    }
    if (code != MENU_CODESELECT || action != 0)
        return;
    if (value == b.records[0]) {
        // Only the number and the button text change; the draw reads the table afresh, so the page
        // needs no rebuild.
        b.drill = (b.drill + 1) % BEST_DRILLS;
        MENU_settext(b.records[0], besttext(BEST_DRILLTEXTS[b.drill]), 1);
    } else if (value == b.records[1]) {
        b.side ^= 1;
        MENU_settext(b.records[1], besttext(b.side == 0 ? HUD_DEFENDTEXT : HUD_ATTACKTEXT), 1);
    } else if (value == b.records[2]) {
        HUD_restore();
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
    }
}

void PAUSE_recordsdraw()
{
    const BESTSCREEN& b = st.bestscreen;
    zonerect(0, 0, VIEW_viewport.screenwidth, VIEW_viewport.screenheight);
    MENU_framebox(50, 150, 540, 125, 1);
    bestsetfont(pauseart.secondfont);
    bestprint(70, 160, 3, besttext(643));
    bestprint(340, 160, 3, besttext(b.drill == DRILL_PENALTY ? (b.side == 1 ? 466 : 888) : 1068));
    bestprint(430, 160, 3, besttext(1041));
    for (int32_t r = 0; r < BEST_ROWS; r++) {
        // Not tested for null: the inits set drill and side within range, and the tick wraps both.
        const BESTROW* row = PAUSE_bestrow(b.drill, b.side, r);
        const int32_t y = 182 + 15 * r;
        char result[24];
        if (b.drill == DRILL_PENALTY)
            std::snprintf(result, sizeof result, "%d%%", int(row->result));
        else
            std::snprintf(result, sizeof result, row->result % 60 < 10 ? "%d:0%d" : "%d:%d", int(row->result / 60),
                          int(row->result % 60));
        bestprint(70, y, 0, row->name);
        bestprint(340, y, 0, result);
        bestprint(430, y, 0, row->team);
    }
    MENU_draw();
}

void PAUSE_nameentryinit()
{
    BESTSCREEN& b = st.bestscreen;
    besthooks.FE_removekeyboard();
    pausehooks.INPUT_setmenukeys(2);
    // Takes the key that is down at this moment as already seen, so it is not typed into the name.
    b.lastkey = besthooks.testkey();
    b.drill = bestdrill();
    b.side = bestside();
    buildrecords();
}

void PAUSE_nameentrytick()
{
    BESTSCREEN& b = st.bestscreen;
    // Until the screen has settled, waiting keys are thrown away instead of becoming letters.
    if (!bestsettled()) {
        besthooks.FE_flushkeys();
        return;
    }
    BESTROW* row = PAUSE_bestrow(b.drill, b.side, pausestate.insertresult);
    if (!row || bestownerkey()) {
        finishname();
        return;
    }
    const int32_t key = besthooks.testkey();
    if (key == b.lastkey)
        return;
    b.lastkey = key;
    // Between ticks name[n] is "_" and name[n + 1] is the terminator; each edit below restores
    // both.
    int32_t& n = st.bestnamelength;
    if (key == 8 || key == 0x4B00) {
        if (n > 0) {
            n--;
            // With "ABC_" and n at 3, this leaves "AB_" and n at 2.
            row->name[n] = '_';
            row->name[n + 1] = 0;
        }
    } else if (key == 13) {
        finishname();
    } else if ((key >= 32 && key < 127) || (key >= 160 && key < 256)) {
        // BEST_NAMEMAX has to leave room in the field for the cursor and the terminator after the
        // last letter.
        if (n < BEST_NAMEMAX) {
            char typed[BEST_NAMESIZE];
            std::memcpy(typed, row->name, size_t(n));
            typed[n] = char(key);
            typed[n + 1] = 0;
            bestsetfont(pauseart.secondfont);
            // The longer name is tried in a local copy, so a letter that would make it too wide
            // leaves the row untouched. The cursor is not part of the measured width.
            if (textpixels(typed) < 250) {
                std::memcpy(row->name, typed, size_t(n + 1));
                n++;
                row->name[n] = '_';
                row->name[n + 1] = 0;
            }
        }
    }
}

} // namespace kova
