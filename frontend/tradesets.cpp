#include "frontend/tradesets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/overlay.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/paths.h"
#include "services/trade.h"

namespace kova {

int32_t TRADESET_startup = 0;
int32_t TRADESET_current = 0;
char TRADESET_name[TRADESET_NAMESIZE] = "";
TRADESETCHOICE TRADESET_chooser = {nullptr};

namespace {

constexpr int32_t NOSETTEXT = 388;
constexpr int32_t OVERWRITETEXT = 114;

void setname(const char* text)
{
    std::snprintf(TRADESET_name, sizeof TRADESET_name, "%s", text ? text : "");
}

void nosetname() { setname(LANG_text(NOSETTEXT)); }

// A trailer that is there must be right; a wrong one drops the file
// instead of stopping the game.
MEMBLOCK* quietcrc(MEMBLOCK* record, const char*, uint32_t, int)
{
    if (!record)
        return record;
    const uint8_t* p = getblockadr(record);
    int32_t length = getblocklen(record);
    if (length >= CRCHEADERSIZE && std::memcmp(p + length - CRCHEADERSIZE, "FCRC", 4) == 0
        && crc16(p, length - CRCHEADERSIZE) != getle32(p + length - 4)) {
        purgememadr(getblockadr(record));
        return nullptr;
    }
    return record;
}

// "defdbidx": its number, 0 when missing, short or failing its trailer. The
// library's load callback would stop the game on a bad trailer; a damaged
// index only costs the start-up set, so it is checked here.
int32_t readindex()
{
    if (!PATHS_existslocal(FEDRAW_datapath2(TRADESET_INDEXFILE)))
        return 0;
    LOADFILECALLBACK callback = loadfilecallback;
    loadfilecallback = quietcrc;
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadlocal(FEDRAW_datapath2(TRADESET_INDEXFILE), MB_HIGH, 0));
    loadfilecallback = callback;
    if (!file)
        return 0;
    int32_t value = memsizeadr(file) >= 4 ? int32_t(getle32(file)) : 0;
    purgememadr(file);
    // Only a set that can exist names a file; anything else is no set.
    return value >= 1 && value <= 9 ? value : 0;
}

// The transfer load with the library's trailer stop held back: a damaged
// set is a failed load, not the end of the game.
int32_t loadset(int32_t slot, char* title)
{
    char name[16];
    TRADESET_filename(slot, name, sizeof name);
    if (!PATHS_existslocal(FEDRAW_datapath2(name)))
        return -1;
    LOADFILECALLBACK callback = loadfilecallback;
    loadfilecallback = quietcrc;
    int32_t result = TRADE_load(name, title);
    loadfilecallback = callback;
    return result;
}

} // namespace

void TRADESET_filename(int32_t slot, char* out, int32_t size)
{
    // Bounded: whatever the number, the name keeps its length.
    std::snprintf(out, size_t(size), "tradplyr.%03d", slot >= 0 && slot <= 999 ? slot : 0);
}

int32_t TRADESCREEN_loadsets()
{
    TRADE_init();
    TRADESET_startup = readindex();
    if (TRADESET_startup != 0) {
        char title[TRADE_TITLESIZE + 1] = {};
        if (loadset(TRADESET_startup, title) == 0) {
            setname(title);
        } else {
            TRADE_init();
            TRADESET_startup = 0;
            nosetname();
        }
    } else {
        nosetname();
    }
    TRADESET_current = TRADESET_startup;
    return TRADESET_startup;
}

void TRADESCREEN_saveindex()
{
    uint8_t bytes[4];
    putle32(bytes, uint32_t(TRADESET_startup));
    PATHS_savefile(FEDRAW_datapath2(TRADESET_INDEXFILE), bytes, 4, 0);
}

TRADESLOT* TRADESET_scan()
{
    auto* table = static_cast<TRADESLOT*>(reservememadrz("hp", int32_t(sizeof(TRADESLOT)) * TRADESET_SLOTS, 0));
    if (!table)
        return nullptr;
    std::memset(table, 0, sizeof(TRADESLOT) * TRADESET_SLOTS);
    table[0].used = 1;
    const char* none = LANG_text(NOSETTEXT);
    if (none)
        std::memcpy(table[0].description, none, std::min(std::strlen(none), sizeof table[0].description));
    for (int32_t slot = 1; slot < TRADESET_SLOTS; slot++) {
        TRADESET_filename(slot, table[slot].filename, int32_t(sizeof table[slot].filename));
        char title[TRADE_TITLESIZE + 1] = {};
        LOADFILECALLBACK callback = loadfilecallback;
        loadfilecallback = quietcrc;
        int32_t read = PATHS_existslocal(FEDRAW_datapath2(table[slot].filename)) ? TRADE_readname(table[slot].filename, title) : -1;
        loadfilecallback = callback;
        if (read == 0) {
            table[slot].used = 1;
            std::memcpy(table[slot].description, title, std::strlen(title));
        }
    }
    return table;
}

void TRADESET_freescan(TRADESLOT* table)
{
    if (table)
        purgememadr(table);
}

void TRADESET_packtable(const TRADESLOT* table, uint8_t* out)
{
    for (int32_t slot = 0; slot < TRADESET_SLOTS; slot++) {
        uint8_t* row = out + TRADESLOT_SIZE * slot;
        putle32(row, uint32_t(table[slot].used));
        std::memcpy(row + 4, table[slot].filename, 80);
        std::memcpy(row + 84, table[slot].description, 20);
    }
}

bool TRADESET_blank(const char* description)
{
    for (const char* c = description; *c; c++)
        if (*c != ' ' && *c != '\t')
            return false;
    return true;
}

int32_t TRADESET_loadslot(int32_t slot)
{
    if (slot < 0 || slot >= TRADESET_SLOTS)
        return -2;
    if (slot == 0) {
        TRADE_init();
        nosetname();
        TRADESET_current = 0;
        return 0;
    }
    char title[TRADE_TITLESIZE + 1] = {};
    if (loadset(slot, title) != 0) {
        TRADE_init();
        nosetname();
        TRADESET_current = 0;
        return -1;
    }
    setname(title);
    TRADESET_current = slot;
    return 0;
}

int32_t TRADESET_saveslot(int32_t slot, const char* description, TRADESLOT* table)
{
    if (slot < 1 || slot >= TRADESET_SLOTS || !description || TRADESET_blank(description))
        return -2;
    char text[TRADE_TITLESIZE + 1] = {};
    std::strncpy(text, description, TRADE_TITLESIZE);
    if (table) {
        std::memset(table[slot].description, 0, sizeof table[slot].description);
        std::memcpy(table[slot].description, text, std::strlen(text));
        uint8_t packed[TRADESLOT_SIZE * TRADESET_SLOTS];
        TRADESET_packtable(table, packed);
        PATHS_savefile(FEDRAW_datapath2(TRADESET_TABLEFILE), packed, int32_t(sizeof packed), 0);
    }
    char name[16];
    TRADESET_filename(slot, name, sizeof name);
    if (TRADE_save(name, text) != 0)
        return -1;
    TRADESET_current = slot;
    setname(text);
    return 0;
}

int32_t TRADESET_dialog(int32_t mode)
{
    // Each refused description or overwrite opens the dialog again; a
    // chooser that never settles ends as a cancel.
    for (int32_t round = 0; round < 64; round++) {
        TRADESLOT* table = TRADESET_scan();
        if (!table)
            return -1;
        char description[TRADE_TITLESIZE + 1] = {};
        int32_t overwrite = 0;
        int32_t slot = -1;
        // A row the mode refuses is no choice: the dialog stays.
        for (int tries = 0; tries < 64; tries++) {
            slot = TRADESET_chooser.choose ? TRADESET_chooser.choose(mode, table, description, &overwrite) : -1;
            if (slot < 0 || slot >= TRADESET_SLOTS)
                break;
            if (mode == 1 && !table[slot].used)
                continue;
            if (mode == 0 && slot == 0)
                continue;
            break;
        }
        if (slot < 0 || slot >= TRADESET_SLOTS) {
            TRADESET_freescan(table);
            return 1;
        }
        if (mode == 1) {
            TRADESET_freescan(table);
            return TRADESET_loadslot(slot) == 0 ? 0 : -1;
        }
        description[TRADE_TITLESIZE] = 0;
        if (TRADESET_blank(description)) {
            TRADESET_freescan(table);
            continue; // the slot keeps its description; the dialog opens again
        }
        if (table[slot].used) {
            int32_t yes = TRADESET_chooser.choose ? overwrite : OVERLAY_ask(LANG_text(OVERWRITETEXT), 1, 1) == 1;
            if (!yes) {
                TRADESET_freescan(table);
                continue;
            }
        }
        int32_t result = TRADESET_saveslot(slot, description, table);
        TRADESET_freescan(table);
        return result == 0 ? 0 : -1;
    }
    return 1;
}

void TRADESET_reset()
{
    TRADESET_startup = 0;
    TRADESET_current = 0;
    TRADESET_name[0] = 0;
    TRADESET_chooser = {nullptr};
}

} // namespace kova
