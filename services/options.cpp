/*
 * Keeps the settings in one global record of numbered values and a player name. OPTIONS_load fills
 * it from the file, or from the defaults when the file cannot be used, then selects the language.
 * After that the screens go through OPTIONS_set, which steps or stores a value, tells the hooks
 * and returns the new text; OPTIONS_setraw skips all of that. The row table decides which values
 * are in range and which text shows them, so loading, stepping and display depend on it. Changes
 * stay in memory until OPTIONS_save.
 */
#include "services/options.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/memman.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {

OPTIONS optionsrecord;

namespace {

// These lists hold text numbers for LANG_text, indexed by the option's value. Changing the order
// of a list changes the meaning of values already saved.
constexpr int32_t onoff[] = {695, 712};
constexpr int32_t replaylist[] = {695, 712};
constexpr int32_t languages[] = {360, 449, 409, 986, 1033, 525};
constexpr int32_t scoredisplay[] = {695, 712, 213, 900};
constexpr int32_t skills[] = {113, 87, 962};
constexpr int32_t bookings[] = {695, 664, 712};
constexpr int32_t weathers[] = {496, 330, 270, 328, 824};
constexpr int32_t clockstops[] = {235, 721};
constexpr int32_t lengths[] = {1, 3, 5, 7, 8, 9, 10};
constexpr int32_t controls[] = {151, 936, 797};
constexpr int32_t venues[] = {546, 614, 977, 129};

// The index is the option number. A count must not exceed the length of its list, because it is
// the only bound checked before the list is read.
constexpr OPTIONROW optionrows[OPTIONS_COUNT] = {
    {637, onoff, 2},    {981, onoff, 2},         {749, onoff, 2},     {545, languages, 6},  {1025, onoff, 2},
    {1025, onoff, 2},   {1071, scoredisplay, 4}, {764, onoff, 2},     {126, replaylist, 2}, {447, skills, 3},
    {403, bookings, 3}, {509, onoff, 2},         {739, weathers, 5},  {211, clockstops, 2}, {479, lengths, 7},
    {965, controls, 3}, {708, onoff, 2},         {946, nullptr, 100}, {641, nullptr, 100},  {989, nullptr, 100},
    {837, onoff, 2},    {688, nullptr, 0},       {62, onoff, 2},      {743, venues, 4},     {0, nullptr, 0},
    {0, nullptr, 0},    {0, nullptr, 0},
};
// Stands in for numbers outside the table, so callers of OPTIONS_row always get a valid reference.
constexpr OPTIONROW norow = {0, nullptr, 0};

// Defaults in the order OPTIONS_defaults sets them.
struct OPTIONDEFAULT {
    int32_t option, value;
};
// Options not listed, such as the language and the seeds, keep their value in OPTIONS_defaults and
// count as 0 in defaultvalue.
constexpr OPTIONDEFAULT optiondefaults[] = {
    {0, 1},  {1, 1},  {2, 1},  {4, 0},  {6, 1},  {7, 0},   {8, 1},   {9, 1},   {10, 2}, {11, 1},
    {12, 4}, {13, 0}, {14, 1}, {15, 0}, {16, 1}, {17, 22}, {18, 51}, {19, 83}, {23, 3},
};

int32_t hostclock()
{
    // The C library's clock: hundredths of a second since the program began.
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10);
}

// The settings' working state; OPTIONS_clear puts it back as a whole.
struct OPTIONSSTATE {
    // The whole record as OPTIONS_snapshot last saw it; all zero before that.
    OPTIONS optionsspare;
    // One buffer for each volume, so the texts of all three can be held at once. A text is
    // overwritten when the same volume is shown again.
    char volumetext[3][10];
    // clock() of the last accepted change of option 0; -1 before the first.
    int32_t musicguard = -1;
    int32_t (*optionsclock)() = hostclock;
};
OPTIONSSTATE st;

bool validoption(int32_t n) { return n >= 0 && n < OPTIONS_COUNT; }

int32_t nofourbutton(int32_t) { return 0; }
void norelayout() { }
int32_t noinput() { return -1; }

// Each hook starts with a callable default, so the calls need no null test.
constexpr OPTIONSHOOKS optionsdefaulthooks = {nofourbutton, norelayout, noinput, noinput};

// The value a reset gives option n (what a damaged stored value falls back to).
int32_t defaultvalue(int32_t n)
{
    switch (n) {
    case OPT_COMMENTARY:
        // Commentary is on by default only when install byte 0, the language, is 0.
        return PATHS_installbyte(0) != 0 ? 0 : 1;
    case OPT_LANGUAGE: {
        // A language the game has no texts for would leave every text null.
        int32_t language = PATHS_installbyte(0);
        return language >= 0 && language < LANG_COUNT ? language : 0;
    }
    case OPT_FOURBUTTON:
        return PATHS_installbyte(2);
    default:
        for (const OPTIONDEFAULT& d : optiondefaults)
            if (d.option == n)
                return d.value;
        return 0;
    }
}

} // namespace

OPTIONSHOOKS optionshooks = optionsdefaulthooks;
KOVA_HOOKTABLE(OPTIONSHOOKS, optionshooks, CONTROLS_setfourbutton, HUD_relayout, FE_lastinputkind,
    FE_lastinputdirection)

void OPTIONS_resethooks() { optionshooks = optionsdefaulthooks; }

void OPTIONS_clear(int32_t (*clock)())
{
    optionsrecord = OPTIONS{};
    // This restores the member defaults, including the host clock, so the caller's clock must be
    // set after it.
    st = {};
    if (clock)
        st.optionsclock = clock;
}

const OPTIONROW& OPTIONS_row(int32_t n) { return validoption(n) ? optionrows[n] : norow; }

void OPTIONS_pack(const OPTIONS& record, uint8_t* bytes)
{
    // Value n lies at byte 4 * n, for example option 18 at 72, and the name starts at 108. The
    // target must have room for 128 bytes.
    for (int32_t n = 0; n < OPTIONS_COUNT; n++)
        putle32(bytes + 4 * n, uint32_t(record.value[n]));
    std::memcpy(bytes + 4 * OPTIONS_COUNT, record.playername, OPTIONS_NAMESIZE);
}

void OPTIONS_unpack(const uint8_t* bytes, OPTIONS& record)
{
    for (int32_t n = 0; n < OPTIONS_COUNT; n++)
        record.value[n] = int32_t(getle32(bytes + 4 * n));
    std::memcpy(record.playername, bytes + 4 * OPTIONS_COUNT, OPTIONS_NAMESIZE);
    // A name of 20 characters fills its field in the file, so the terminator is added here.
    record.playername[OPTIONS_NAMESIZE] = 0;
}

int32_t OPTIONS_get(int32_t n) { return validoption(n) ? optionsrecord.value[n] : 0; }

const char* OPTIONS_valuetext(int32_t n)
{
    if (n >= OPT_EFFECTSVOLUME && n <= OPT_THIRDVOLUME) {
        char* text = st.volumetext[n - OPT_EFFECTSVOLUME];
        // Stored volumes run from 0 to 99 and are shown as 0 to 100 percent: 99 gives 9900 / 99 =
        // 100, and 22 gives 2200 / 99 = 22. The product is 64-bit because OPTIONS_setraw can store
        // a very large value.
        int64_t percent = int64_t(optionsrecord.value[n]) * 100 / (optionrows[n].count - 1);
        std::snprintf(text, sizeof st.volumetext[0], "%d%c", int32_t(percent), '%');
        return text;
    }
    const OPTIONROW& row = OPTIONS_row(n);
    int32_t value = OPTIONS_get(n);
    // A value outside the list has no text (the list would be read past).
    if (!row.choices || value < 0 || value >= row.count)
        return nullptr;
    return LANG_text(row.choices[value]);
}

const char* OPTIONS_set(int32_t n, int32_t request)
{
    if (!validoption(n))
        return nullptr;
    int32_t& value = optionsrecord.value[n];
    if (n == OPT_MUSIC) {
        int32_t now = st.optionsclock();
        // After a change at time 0, a request at 99 is refused and one at 100 accepted. A refused
        // request does not move the guard, so repeated presses cannot extend the wait.
        if (st.musicguard != -1 && (now - st.musicguard) / 100 < 1)
            return OPTIONS_valuetext(n);
        st.musicguard = now;
    }
    int32_t count = optionrows[n].count;
    // Volumes move in steps of 5 and stop at the ends instead of wrapping: 97 goes to 99 and 3 to
    // 0. Any negative request other than OPTIONS_PREVIOUS raises the volume.
    if (n >= OPT_EFFECTSVOLUME && n <= OPT_THIRDVOLUME && request < 0) {
        if (request == OPTIONS_PREVIOUS)
            value = value - 5 < 0 ? 0 : value - 5;
        else
            value = value + 5 > count - 1 ? count - 1 : value + 5;
        return OPTIONS_valuetext(n);
    }
    // Stepping a row without choices would divide by its count of 0: the
    // value stays.
    if (request == OPTIONS_PREVIOUS && count > 0)
        value = value == 0 ? count - 1 : value - 1;
    else if (request == OPTIONS_NEXT && count > 0)
        value = (value + 1) % count;
    else if (request >= 0 && (request < count || count == 0))
        value = request;
    // Reached even when the request was ignored, so the controls are told the current value again.
    if (n == OPT_FOURBUTTON)
        optionshooks.CONTROLS_setfourbutton(value != 0 ? 1 : 0);
    if (n == OPT_SCOREDISPLAY)
        optionshooks.HUD_relayout();
    return OPTIONS_valuetext(n);
}

const char* OPTIONS_rowname(int32_t n) { return LANG_text(OPTIONS_row(n).label); }

const char* OPTIONS_choicetext(int32_t n, int32_t choice)
{
    const OPTIONROW& row = OPTIONS_row(n);
    if (!row.choices || choice < 0 || choice >= row.count)
        return nullptr;
    return LANG_text(row.choices[choice]);
}

int32_t OPTIONS_choicecount(int32_t n) { return OPTIONS_row(n).count; }

char* OPTIONS_playername() { return optionsrecord.playername; }

void OPTIONS_setplayername(const char* text)
{
    // strncpy fills the rest of the field with zeros, so no letters of a longer old name reach the
    // file.
    std::strncpy(optionsrecord.playername, text, OPTIONS_NAMESIZE);
    optionsrecord.playername[OPTIONS_NAMESIZE] = 0;
    OPTIONS_save();
}

void OPTIONS_defaults()
{
    // Going through OPTIONS_set means the hooks run too: option 6 lays out the score box again.
    for (const OPTIONDEFAULT& d : optiondefaults)
        OPTIONS_set(d.option, d.value);
}

void OPTIONS_reset()
{
    // Options without a default entry become 0 here, and the player's name becomes empty.
    optionsrecord = OPTIONS{};
    OPTIONS_defaults();
    optionsrecord.value[OPT_LANGUAGE] = defaultvalue(OPT_LANGUAGE);
    if (PATHS_installbyte(0) != 0)
        OPTIONS_set(OPT_COMMENTARY, 0);
    optionsrecord.value[OPT_FOURBUTTON] = PATHS_installbyte(2);
    optionsrecord.value[OPT_NOCHOICES] = 0;
}

void OPTIONS_load()
{
    bool loaded = false;
    if (PATHS_existslocal(OPTIONS_FILENAME)) {
        // A torn or damaged settings file only costs the settings: it is
        // refused and read as missing.
        uint8_t* file = static_cast<uint8_t*>(PATHS_loadplayer(OPTIONS_FILENAME, 0x20, nullptr));
        if (file) {
            // A longer block is accepted and only its first 128 bytes are used; a shorter one
            // would be read past its end.
            if (uint32_t(memsizeadr(file)) >= uint32_t(OPTIONS_FILESIZE)) {
                OPTIONS_unpack(file, optionsrecord);
                loaded = true;
            }
            purgememadr(file);
        }
    }
    if (!loaded) {
        OPTIONS_reset();
    } else {
        // A value no row can show (a file from elsewhere, or damaged beyond
        // its trailer) would index past the choice lists: it gets its default.
        for (int32_t n = 0; n < OPTIONS_COUNT; n++) {
            int32_t count = optionrows[n].count;
            // Rows with a count of 0, such as the seeds, take any value and are left as read.
            if (count > 0 && (optionsrecord.value[n] < 0 || optionsrecord.value[n] >= count))
                optionsrecord.value[n] = defaultvalue(n);
        }
    }
    // Last, because only now is the language known to be in range.
    LANG_select(optionsrecord.value[OPT_LANGUAGE]);
}

int OPTIONS_save()
{
    uint8_t bytes[OPTIONS_FILESIZE];
    OPTIONS_pack(optionsrecord, bytes);
    return PATHS_savefile(OPTIONS_FILENAME, bytes, OPTIONS_FILESIZE, 0);
}

int32_t OPTIONS_leavecode()
{
    // The code is -1 only for kind 0 with direction 1; the direction is not asked for when the
    // kind differs.
    return optionshooks.FE_lastinputkind() == 0 && optionshooks.FE_lastinputdirection() == 1 ? -1 : -2;
}

void OPTIONS_setraw(int32_t n, int32_t value)
{
    // No range check, hook or music guard applies here; OPTIONS_valuetext copes with what the row
    // cannot show.
    if (validoption(n))
        optionsrecord.value[n] = value;
}

void OPTIONS_snapshot() { st.optionsspare = optionsrecord; }

void OPTIONS_restoresnapshot()
{
    // Compared before the record is overwritten, since afterwards both languages would be equal.
    if (st.optionsspare.value[OPT_LANGUAGE] != optionsrecord.value[OPT_LANGUAGE])
        LANG_select(st.optionsspare.value[OPT_LANGUAGE]);
    optionsrecord = st.optionsspare;
}

} // namespace kova
