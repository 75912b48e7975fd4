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
constexpr int32_t STARTCOUNTS[MODEMCFG_SETTINGS] = {40, 4, 4, 40, 40, 2, 2};
constexpr int32_t STARTDEFAULTS[MODEMCFG_SETTINGS] = {0, 0, 0, 0, 0, 1, 1};

uint8_t* list = nullptr;
int32_t entries = 0;
int32_t settings[MODEMCFG_SETTINGS] = {0, 0, 0, 0, 0, 1, 1};
int32_t counts[MODEMCFG_SETTINGS] = {40, 4, 4, 40, 40, 2, 2};
int32_t defaults[MODEMCFG_SETTINGS] = {0, 0, 0, 0, 0, 1, 1};

MODEMENTRY* selectedentry() { return MODEMCFG_entry(settings[0]); }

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
    for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
        if (settings[i] < 0 || (counts[i] > 0 && settings[i] >= counts[i]))
            settings[i] = 0;
    if (settings[0] >= entries)
        settings[0] = 0;
}

} // namespace

int32_t MODEMCFG_entrycount() { return entries; }

MODEMENTRY* MODEMCFG_entry(int32_t index)
{
    if (!list || index < 0 || index >= entries)
        return nullptr;
    return reinterpret_cast<MODEMENTRY*>(list + index * MODEMENTRYSIZE);
}

void MODEMCFG_loadlist()
{
    if (list)
        return;
    // The player's edited list, else the disc's; a damaged one is refused.
    list = static_cast<uint8_t*>(PATHS_loadplayer(LISTFILE, 0, nullptr, 1));
    entries = list ? loadfilesize / MODEMENTRYSIZE : 0;
    if (list && entries == 0) {
        purgememadr(list);
        list = nullptr;
    }
    if (list)
        counts[0] = entries;
    MODEMCFG_loadchoices();
    MODEMCFG_apply();
}

void MODEMCFG_freelist()
{
    if (list)
        purgememadr(list);
    list = nullptr;
    entries = 0;
}

void MODEMCFG_loadchoices()
{
    uint8_t* block = static_cast<uint8_t*>(PATHS_loadplayer(CHOICEFILE, 0, nullptr));
    int32_t size = block ? loadfilesize : 0;
    if (block && size >= CHOICESIZE) {
        for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
            settings[i] = int32_t(getle32(block + 4 * i));
    } else {
        std::memcpy(settings, defaults, sizeof settings);
    }
    if (block)
        purgememadr(block);
    fitchoices();
}

int32_t MODEMCFG_savechoices()
{
    uint8_t bytes[CHOICESIZE];
    for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
        putle32(bytes + 4 * i, uint32_t(settings[i]));
    return PATHS_savefile(CHOICEFILE, bytes, CHOICESIZE, 0) ? 1 : 0;
}

int32_t MODEMCFG_savelist()
{
    std::memcpy(defaults, settings, sizeof defaults);
    if (!list || !PATHS_savefile(LISTFILE, list, entries * MODEMENTRYSIZE, 0))
        return 0;
    return MODEMCFG_savechoices();
}

int32_t MODEMCFG_getcustom(int32_t setting)
{
    return setting >= 0 && setting < MODEMCFG_SETTINGS ? settings[setting] : 0;
}

int32_t MODEMCFG_getcount(int32_t setting)
{
    return setting >= 0 && setting < MODEMCFG_SETTINGS ? counts[setting] : 0;
}

void MODEMCFG_getallcustom(int32_t* values)
{
    if (values)
        std::memcpy(values, settings, sizeof settings);
}

void MODEMCFG_setfield(int32_t setting, int32_t value)
{
    if (setting < 0 || setting >= MODEMCFG_SETTINGS || setting == 3 || setting == 4)
        return;
    int32_t n = counts[setting];
    if (n <= 0)
        return;
    if (value > n)
        value = 0;
    if (value < 0)
        value = n - 1;
    settings[setting] = value % n;
    if (setting == 2)
        if (MODEMENTRY* e = selectedentry())
            putle32(e->baud, uint32_t(settings[2] + 10));
}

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
        MODEMCFG_setfield(setting, settings[setting] + 1);
}

void MODEMCFG_prevfield(int32_t setting)
{
    if (setting >= 0 && setting < MODEMCFG_SETTINGS)
        MODEMCFG_setfield(setting, settings[setting] - 1);
}

void MODEMCFG_usemodementry()
{
    if (MODEMENTRY* e = selectedentry()) {
        int32_t speed = int32_t(getle32(e->baud)) - 10;
        settings[2] = speed >= 0 && speed < counts[2] ? speed : 0;
    }
}

char* MODEMCFG_fieldtext(int32_t setting, char* buffer)
{
    if (!buffer || setting < 0 || setting >= MODEMCFG_SETTINGS)
        return buffer;
    static const char* const ports[4] = {"COM 1", "COM 2", "COM 3", "COM 4"};
    static const char* const speeds[4] = {"14400", "19200", "28800", "57600"};
    MODEMENTRY* e = selectedentry();
    switch (setting) {
    case 0:
        copytext(buffer, e ? e->name : "");
        break;
    case 1:
        copytext(buffer, ports[settings[1] & 3]);
        break;
    case 2:
        copytext(buffer, speeds[settings[2] & 3]);
        break;
    case 3:
        copytext(buffer, e ? e->initstring : "");
        break;
    case 4:
        copytext(buffer, e ? e->prefix : "");
        break;
    case 5:
        copytext(buffer, settings[0] != 0 ? LANG_text(settings[5] ? 1083 : 801) : "");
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
    for (int32_t i = 0; i < MODEMCFG_SETTINGS; i++)
        MODEMCFG_fieldtext(i, buffer + MODEMCFG_TEXT * i);
}

char* MODEMCFG_getnumber(char* buffer)
{
    if (buffer)
        copytext(buffer, linksettings.number);
    return buffer;
}

void MODEMCFG_setnumber(const char* text)
{
    std::memset(linksettings.number, 0, sizeof linksettings.number);
    copytext(linksettings.number, text);
}

void MODEMCFG_setselection(int32_t kind) { LINK_setkind(kind); }

void MODEMCFG_apply()
{
    LINK_setkind(settings[0] != 0 ? LINK_MODEM : LINK_SERIAL);
    linksettings.entry = settings[0];
    linksettings.port = settings[1];
    linksettings.baud = settings[2] + 10;
    linksettings.irqmask = 0;
    linksettings.tone = settings[5];
    if (MODEMENTRY* e = selectedentry()) {
        std::memset(linksettings.initstring, 0, sizeof linksettings.initstring);
        std::memset(linksettings.prefix, 0, sizeof linksettings.prefix);
        copytext(linksettings.initstring, e->initstring);
        copytext(linksettings.prefix, e->prefix);
    }
}

void MODEMCFG_reset()
{
    list = nullptr;
    entries = 0;
    std::memcpy(settings, STARTDEFAULTS, sizeof settings);
    std::memcpy(defaults, STARTDEFAULTS, sizeof defaults);
    std::memcpy(counts, STARTCOUNTS, sizeof counts);
}

} // namespace kova
