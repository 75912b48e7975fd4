/*
 * Keeps the best results for each drill and side, moves them to and from their file, and breaks
 * text into lines by pixel width. PAUSE_loadbesttimes fills the table from a file that passes its
 * checks, or else with built-in rows. PAUSE_insertbesttime relies on the rows being sorted best
 * first and keeps them so. Packing and unpacking share one byte layout, so a change to one needs
 * the same change in the other. The wrapping shares no state with the table.
 */
#include "match/session/pausebest.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "match/engine/drill.h"
#include "match/engine/stats.h"
#include "services/matchsetup.h"
#include "services/paths.h"
#include "services/teamdb.h"

namespace kova {
namespace {

BESTROW besttable[BEST_DRILLS][BEST_SIDES][BEST_ROWS];
int32_t bestinsert = -1; // the row being named
int32_t bestnamelength = 0;
// One shared set of lines: each call of PAUSE_wraptext writes over the lines of the call before.
char wraplines[PAUSE_WRAPLINES][PAUSE_WRAPWIDTH];

// The rows a fresh installation shows: invented holders, times a practising
// player can beat (a drill's time is the seconds its attempts took).
constexpr const char* DEFAULTNAMES[15] = {
    "Tomas Reiner",  "Ana Belmonte",  "Piet Varkonen", "Lisa Mardel",   "Jo\xEBl Dutrait",
    "Ivo Kastelan",  "Mara Quist",    "Sven Ellery",   "Nuno Perrault", "Greta Holm",
    "Ruben Casteel", "Ola Fenwright", "Karin Stoev",   "Dario Lunetti", "Hugo Brann",
};
constexpr const char* DEFAULTTEAMS[6] = {"Redcliff", "Vale Utd", "Northport", "Ostmark", "Caldera", "Brightsea"};
// Indexed by drill number; the penalty drill does not read its entry, because its result is a
// percentage.
constexpr int32_t DEFAULTTIMES[5] = {150, 180, 120, 165, 200};

// Cuts a name that is too long and always ends it with a zero: size 10 keeps at most 9 characters.
// A size of 0 would wrap round in the subtraction, so it has to be at least 1.
void copyname(char* to, const char* from, size_t size)
{
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// 1 when value a counts as at least as good as b in the drill.
bool notworse(int32_t drill, int32_t a, int32_t b) { return drill == DRILL_PENALTY ? a >= b : a <= b; }

} // namespace

BESTROW* PAUSE_bestrow(int32_t drill, int32_t side, int32_t row)
{
    if (drill < 0 || drill >= BEST_DRILLS || side < 0 || side >= BEST_SIDES || row < 0 || row >= BEST_ROWS)
        return nullptr;
    return &besttable[drill][side][row];
}

// A row holds the name at byte 0, the result at 30 as a little-endian 32-bit number, the team at
// 34 and the spare byte at 44. Fixed offsets keep the file independent of how the compiler lays
// out BESTROW.
void PAUSE_packbesttimes(uint8_t* bytes)
{
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                const BESTROW& row = besttable[d][s][r];
                // The table offsets count from the start of the file, while bytes points just past
                // the four-byte tag, hence the 4 taken off.
                uint8_t* p = bytes + PAUSE_besttableoffset(d, s) - 4 + r * BESTROWSIZE;
                std::memcpy(p, row.name, BEST_NAMESIZE);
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
                BESTROW& row = besttable[d][s][r];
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

void PAUSE_defaultbesttimes()
{
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                BESTROW& row = besttable[d][s][r];
                row = BESTROW{};
                // The steps in the index spread the names over the tables, and the remainder keeps
                // it within the 15 names: drill 1, side 1, row 2 gives 2 + 1 + 6 = 9.
                copyname(row.name, DEFAULTNAMES[(d * 2 + s + r * 3) % 15], sizeof row.name);
                copyname(row.team, DEFAULTTEAMS[(d + s + r) % 6], sizeof row.team);
                // Lower rows get worse results, so the table starts out sorted. On side 1, row 2 a
                // penalty rate is 90 - 16 - 2 = 72, and a drill with base time 180 gets 180 + 50 +
                // 10 = 240.
                row.result = d == DRILL_PENALTY ? 90 - 8 * r - 2 * s : DEFAULTTIMES[d] + 25 * r + 10 * s;
            }
}

// The table is filled whatever happens; the result only tells whether it came from the file (0) or
// from the built-in rows (-1).
int32_t PAUSE_loadbesttimes()
{
    bool loaded = false;
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadlocal(BEST_FILENAME, 0x20, 0));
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

// Returns the row taken, or -1 when the run was no challenge, the drill has no table, under half
// the attempts were scored, or every row is better. A row that is taken has an underscore as its
// name until a real one is written.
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
    // Three goals from five attempts give 60. With no attempts the rate is 0, which avoids a
    // division by zero and fails the test below.
    const int32_t rate = d.attempts > 0 ? goals * 100 / d.attempts : 0;
    if (rate < 50)
        return -1;
    // Penalties are ranked by rate, where higher is better; the other drills by total, where lower
    // is better. notworse makes the same distinction.
    const int32_t value = drill == DRILL_PENALTY ? rate : d.total;
    BESTROW* rows = besttable[drill][side];
    int32_t place = -1;
    // Climbs from the last row for as long as the new value is at least as good. With times 150,
    // 175 and 200, a new 175 passes 200 and 175 and stops below 150, so place is 1 and a tie goes
    // to the newcomer.
    for (int32_t r = BEST_ROWS - 1; r >= 0 && notworse(drill, value, rows[r].result); r--)
        place = r;
    if (place < 0)
        return -1;
    // Works from the bottom up so that each row is copied before it is overwritten; the last row
    // drops out.
    for (int32_t r = BEST_ROWS - 1; r > place; r--)
        rows[r] = rows[r - 1];
    BESTROW& row = rows[place];
    row = BESTROW{};
    row.result = value;
    std::strcpy(row.name, "_");
    char team[TEAMDB_NAMESIZE] = {};
    MATCHSETUP_teamnamebylength(side, BEST_TEAMSIZE, team);
    copyname(row.team, team, sizeof row.team);
    bestnamelength = 0;
    return place;
}

// Returns the number of lines written, at most maxlines; text beyond that is dropped. Null text
// gives 0 lines, but an empty string gives one empty line.
int32_t PAUSE_wraptextinto(const char* text, int32_t width, char (*lines)[PAUSE_WRAPWIDTH], int32_t maxlines)
{
    constexpr int32_t MAXCHARS = PAUSE_WRAPWIDTH - 1;
    int32_t count = 0;
    if (!text || maxlines <= 0)
        return 0;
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
    // brk is the last blank or hyphen passed. Once a cut moves start beyond it, the test brk >=
    // start fails and the old break point is not used twice.
    int32_t start = 0, brk = -1;
    for (int32_t i = 0; text[i] && count < maxlines; i++) {
        const bool isbreak = text[i] == ' ' || text[i] == '-';
        // The width is measured only at break points, and a line that is too wide is cut at the
        // one before. With characters 10 pixels wide and a width of 80, "free kick now" measures
        // 100 at its second blank, so "free" is cut off and "kick now" remains.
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
                // Here i - start equals MAXCHARS, so the piece fills the buffer up to its closing
                // zero and the next line begins at the current character.
                put(start, MAXCHARS);
                start = i;
            }
            if (count >= maxlines)
                break;
        }
        if (isbreak)
            brk = i;
    }
    // No break point follows the last word, so its width has not been tested yet. One more cut may
    // be needed, and that cut may use up the last free line, hence the second count test.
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
    return PAUSE_wraptextinto(text, width, wraplines, PAUSE_WRAPLINES);
}

// The pointer leads into the shared lines, so its text changes with the next PAUSE_wraptext.
const char* PAUSE_wrapline(int32_t n) { return n >= 0 && n < PAUSE_WRAPLINES ? wraplines[n] : ""; }

int32_t PAUSE_bestinsert() { return bestinsert; }

int32_t PAUSE_bestnamelength() { return bestnamelength; }

void PAUSE_clearbestinsert()
{
    bestinsert = -1;
    bestnamelength = 0;
}

} // namespace kova
