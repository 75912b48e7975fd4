/*
 * Holds the choices of the modem set-up: a list of modems loaded from a file and a row of
 * settings, kept as indices. Loading reads the list, then the saved choices, which are fitted to
 * it, and then applies them to linksettings, where the link finds them. Setting 0 selects the list
 * entry that the text and speed functions read and write, and its value 0 means a serial link
 * without a modem. Later edits reach the link only through MODEMCFG_apply and the files only
 * through the save functions.
 */
#include "link/modemcfg.h"

#include <cstdio>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "link/link.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {

namespace {

constexpr const char* LISTFILE = "modem/modems.cfg";
constexpr const char* CHOICEFILE = "modem/custom.cfg";
constexpr int32_t CHOICESIZE = 4 * MODEMCFG_SETTINGS;
constexpr char PORTS[4][6] = {"COM 1", "COM 2", "COM 3", "COM 4"};
// The index plus 10 is the baud code in a modem entry and in linksettings: 28800 is index 2, code
// 12.
constexpr char SPEEDS[4][6] = {"14400", "19200", "28800", "57600"};

// The module's state; the reset puts it back as a whole.
struct MODEMCFGSTATE {
    // Owned here: a block given back with purgememadr, null while no list is loaded.
    uint8_t* list;
    int32_t entries;
    int32_t settings[MODEMCFG_SETTINGS] = {0, 0, 0, 0, 0, 1, 1};
    // How many values each setting can take. The first becomes the list's length once one is
    // loaded.
    int32_t counts[MODEMCFG_SETTINGS] = {40, 4, 4, 40, 40, 2, 2};
    // Used when there is no whole choices file; MODEMCFG_savelist replaces them with the current
    // settings.
    int32_t defaults[MODEMCFG_SETTINGS] = {0, 0, 0, 0, 0, 1, 1};
};
MODEMCFGSTATE st;

MODEMENTRY* selectedentry() { return MODEMCFG_entry(st.settings[0]); }

// Writes exactly MODEMCFG_TEXT bytes, padded with zeros; null counts as empty. Longer text is cut,
// and text of the full length leaves no terminator.
void copytext(char* to, const char* from)
{
    size_t n = from ? strnlen(from, MODEMCFG_TEXT) : 0;
    if (n)
        std::memcpy(to, from, n);
    std::memset(to + n, 0, MODEMCFG_TEXT - n);
}

// Values read from the file that the list cannot hold fall back to the first.
void fitchoices()
{
    // The fallback is 0, not the default: a saved 9 for setting 5 becomes 0 although its default
    // is 1.
    for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
        if (st.settings[i] < 0 || (st.counts[i] > 0 && st.settings[i] >= st.counts[i]))
            st.settings[i] = 0;
    // Without a list entries is 0, so the selection always becomes 0.
    if (st.settings[0] >= st.entries)
        st.settings[0] = 0;
}

// A list holds at least one whole entry and nothing after its entries but
// the trailer of a saved list (already checked by the loader).
int listfits(const void* address, int32_t length)
{
    const int32_t rest = length % MODEMENTRYSIZE;
    // The size is tested first, so the compare reads only when the block is long enough to hold a
    // trailer.
    const bool trailer = rest == CRCHEADERSIZE &&
        std::memcmp(static_cast<const uint8_t*>(address) + length - CRCHEADERSIZE, "FCRC", 4) == 0;
    return length >= MODEMENTRYSIZE && (rest == 0 || trailer) ? 1 : 0;
}

} // namespace

int32_t MODEMCFG_entrycount() { return st.entries; }

// The pointer leads into the list itself: a write through it changes what MODEMCFG_savelist
// stores, and it dies with MODEMCFG_freelist.
MODEMENTRY* MODEMCFG_entry(int32_t index)
{
    if (!st.list || index < 0 || index >= st.entries)
        return nullptr;
    return reinterpret_cast<MODEMENTRY*>(st.list + index * MODEMENTRYSIZE);
}

void MODEMCFG_loadlist()
{
    // A second call changes nothing, so edits in memory are kept.
    if (st.list)
        return;
    // The player's edited list, else the disc's: an empty, short or damaged
    // one is refused and the disc's stands in, as for a missing one.
    st.list = static_cast<uint8_t*>(PATHS_loadplayer(LISTFILE, 0, nullptr, 1, listfits));
    // The division drops the trailer, which is shorter than an entry.
    st.entries = st.list ? memsizeadr(st.list) / MODEMENTRYSIZE : 0;
    if (st.list && st.entries == 0) {
        purgememadr(st.list);
        st.list = nullptr;
    }
    if (st.list)
        st.counts[0] = st.entries;
    // The order counts: the choices are checked against the entry count just set, and applying
    // needs the checked choices.
    MODEMCFG_loadchoices();
    MODEMCFG_apply();
}

void MODEMCFG_freelist()
{
    if (st.list)
        purgememadr(st.list);
    st.list = nullptr;
    st.entries = 0;
}

void MODEMCFG_loadchoices()
{
    uint8_t* block = static_cast<uint8_t*>(PATHS_loadplayer(CHOICEFILE, 0, nullptr));
    // A global left by the load, so it is taken before anything else is loaded.
    int32_t size = block ? loadfilesize : 0;
    // A longer file is accepted and its rest ignored; a short or missing one gives the defaults.
    if (block && size >= CHOICESIZE) {
        for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
            st.settings[i] = int32_t(getle32(block + 4 * i));
    } else {
        std::memcpy(st.settings, st.defaults, sizeof st.settings);
    }
    if (block)
        purgememadr(block);
    fitchoices();
}

int32_t MODEMCFG_savechoices()
{
    uint8_t bytes[CHOICESIZE];
    for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
        putle32(bytes + 4 * i, uint32_t(st.settings[i]));
    return PATHS_savefile(CHOICEFILE, bytes, CHOICESIZE, 0) ? 1 : 0;
}

int32_t MODEMCFG_savelist()
{
    // The defaults change even when the list cannot be saved, or there is none.
    std::memcpy(st.defaults, st.settings, sizeof st.defaults);
    if (!st.list || !PATHS_savefile(LISTFILE, st.list, st.entries * MODEMENTRYSIZE, 0))
        return 0;
    return MODEMCFG_savechoices();
}

int32_t MODEMCFG_getcustom(int32_t setting)
{
    return setting >= 0 && setting < MODEMCFG_SETTINGS ? st.settings[setting] : 0;
}

int32_t MODEMCFG_getcount(int32_t setting)
{
    return setting >= 0 && setting < MODEMCFG_SETTINGS ? st.counts[setting] : 0;
}

void MODEMCFG_getallcustom(int32_t* values)
{
    if (values)
        std::memcpy(values, st.settings, sizeof st.settings);
}

void MODEMCFG_setfield(int32_t setting, int32_t value)
{
    // Settings 3 and 4 are texts and go through MODEMCFG_setfieldtext.
    if (setting < 0 || setting >= MODEMCFG_SETTINGS || setting == 3 || setting == 4)
        return;
    int32_t n = st.counts[setting];
    if (n <= 0)
        return;
    // Wraps at both ends: with 4 values, 4 becomes 0 through the remainder below, 7 becomes 0
    // here, and -1 becomes 3.
    if (value > n)
        value = 0;
    if (value < 0)
        value = n - 1;
    st.settings[setting] = value % n;
    // The speed belongs to the modem too, so it is noted in the selected entry: index 2 is stored
    // as 12. Choosing another modem does not fetch its speed; MODEMCFG_usemodementry does.
    if (setting == 2)
        if (MODEMENTRY* e = selectedentry())
            putle32(e->baud, uint32_t(st.settings[2] + 10));
}

// The text goes into the selected entry alone, so without a list nothing happens.
void MODEMCFG_setfieldtext(int32_t setting, const char* text)
{
    MODEMENTRY* e = selectedentry();
    if (!e)
        return;
    if (setting == 3)
        copytext(e->initstring, text);
    else if (setting == 4)
        copytext(e->prefix, text);
}

void MODEMCFG_nextfield(int32_t setting)
{
    if (setting >= 0 && setting < MODEMCFG_SETTINGS)
        MODEMCFG_setfield(setting, st.settings[setting] + 1);
}

void MODEMCFG_prevfield(int32_t setting)
{
    if (setting >= 0 && setting < MODEMCFG_SETTINGS)
        MODEMCFG_setfield(setting, st.settings[setting] - 1);
}

void MODEMCFG_usemodementry()
{
    if (MODEMENTRY* e = selectedentry()) {
        // Code 12 gives index 2; a code below 10 or past the last speed gives 0.
        int32_t speed = int32_t(getle32(e->baud)) - 10;
        st.settings[2] = speed >= 0 && speed < st.counts[2] ? speed : 0;
    }
}

char* MODEMCFG_fieldtext(int32_t setting, char* buffer)
{
    if (!buffer || setting < 0 || setting >= MODEMCFG_SETTINGS)
        return buffer;
    MODEMENTRY* e = selectedentry();
    switch (setting) {
    case 0:
        copytext(buffer, e ? e->name : "");
        break;
    case 1:
        // The mask keeps the index inside the four texts.
        copytext(buffer, PORTS[st.settings[1] & 3]);
        break;
    case 2:
        copytext(buffer, SPEEDS[st.settings[2] & 3]);
        break;
    case 3:
        copytext(buffer, e ? e->initstring : "");
        break;
    case 4:
        copytext(buffer, e ? e->prefix : "");
        break;
    case 5:
        // Shown only with a modem selected, as a plain serial link dials nothing.
        copytext(buffer, st.settings[0] != 0 ? LANG_text(st.settings[5] ? 1083 : 801) : "");
        break;
    default:
        copytext(buffer, "");
        break;
    }
    return buffer;
}

void MODEMCFG_copysettingtexts(char* buffer)
{
    if (!buffer)
        return;
    // The buffer must hold MODEMCFG_SETTINGS texts of MODEMCFG_TEXT bytes, one after the other.
    for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
        MODEMCFG_fieldtext(i, buffer + MODEMCFG_TEXT * i);
}

char* MODEMCFG_getnumber(char* buffer)
{
    if (buffer)
        copytext(buffer, linksettings.number);
    return buffer;
}

// The number lives in linksettings alone, so MODEMCFG_savechoices does not store it.
void MODEMCFG_setnumber(const char* text)
{
    std::memset(linksettings.number, 0, sizeof linksettings.number);
    copytext(linksettings.number, text);
}

void MODEMCFG_setselection(int32_t kind) { LINK_setkind(kind); }

void MODEMCFG_apply()
{
    LINK_setkind(st.settings[0] != 0 ? LINK_MODEM : LINK_SERIAL);
    linksettings.entry = st.settings[0];
    linksettings.port = st.settings[1];
    linksettings.baud = st.settings[2] + 10;
    linksettings.irqmask = 0;
    linksettings.tone = st.settings[5];
    // Without an entry the strings from an earlier call stay as they were.
    if (MODEMENTRY* e = selectedentry()) {
        // The whole field is cleared first, as copytext writes no more than MODEMCFG_TEXT bytes.
        std::memset(linksettings.initstring, 0, sizeof linksettings.initstring);
        std::memset(linksettings.prefix, 0, sizeof linksettings.prefix);
        copytext(linksettings.initstring, e->initstring);
        copytext(linksettings.prefix, e->prefix);
    }
}

// Also brings back the built-in defaults and counts that saving or loading a list has replaced.
void MODEMCFG_reset() { st = MODEMCFGSTATE{}; }

} // namespace kova
