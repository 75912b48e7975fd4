/*
 * Keeps the player-made teams: one current team in memory, a directory entry for each slot, and a
 * fixed byte image that carries a team to and from its slot file. Saving lays the current team out
 * as an image, writes it and then refreshes the entry; loading checks the file in a local team
 * before it replaces the current one. The scan runs that load over the slots to build the
 * directory. The league queries then read only the directory, presenting its used slots as one
 * extra league numbered just after the database's last.
 */
#include "services/customteam.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "platform/dosfile.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {

CUSTOMTEAM customteam;
CUSTOMENTRY customdirectory[CTEAM_SLOTS];

namespace {

// Image offsets.
constexpr int32_t IMAGE_LONG = 0;
// The offsets are packed with no alignment padding, so fields are copied or stored byte by byte
// instead of overlaying a struct. For example, 16 players of 4 bytes fill 149 to 212, the shirts
// 213 to 228, and the league ends the image at 233.
constexpr int32_t IMAGE_SHORT = 30;
constexpr int32_t IMAGE_MEDIUM = 38;
constexpr int32_t IMAGE_TEAM = 50;
constexpr int32_t IMAGE_PLAYERS = 149;
constexpr int32_t IMAGE_SHIRTS = 213;
constexpr int32_t IMAGE_LEAGUE = 229;

const char* slotname(int32_t slot)
{
    char name[16];
    std::snprintf(name, sizeof name, "CTEAM%.2d.DAT", int(slot));
    return FEDRAW_datapath2(name);
}

// Copies a text into a field of 'size' bytes, always terminated.
void setfield(char* field, size_t size, const char* text)
{
    std::strncpy(field, text ? text : "", size - 1);
    field[size - 1] = 0;
}

// Reached only with a team that has just been saved or loaded, so a used entry always matches a
// good file. The colour bytes are read as signed, so 0xFF becomes -1.
void fillentry(int32_t slot, const CUSTOMTEAM& team)
{
    CUSTOMENTRY& e = customdirectory[slot];
    e.used = 1;
    e.damaged = 0;
    setfield(e.longname, sizeof e.longname, team.longname);
    setfield(e.mediumname, sizeof e.mediumname, team.mediumname);
    setfield(e.shortname, sizeof e.shortname, team.shortname);
    for (int i = 0; i < 3; i++)
        e.colour[i] = int8_t(team.team.bytes[DBTEAM_COLOURS + i]);
}

bool validslot(int32_t slot) { return slot >= 0 && slot < CTEAM_SLOTS; }

// Picks the longest name that fits, measuring in the given font, or in the current one when it is
// null. A negative width means no limit. With width 100, a long name of 120 pixels and a medium
// one of 90, the medium name is returned; the short name is the last resort and is not measured.
const char* fitentry(const CUSTOMENTRY& e, const void* font, int32_t width)
{
    if (font)
        FEFONT_set_font(font);
    if (width < 0 || width >= textpixels(e.longname))
        return e.longname;
    if (width < textpixels(e.mediumname))
        return e.shortname;
    return e.mediumname;
}

} // namespace

void CTEAM_reset()
{
    std::memset(&customteam, 0, sizeof customteam);
    // Must follow the memset, which has just cleared the name addresses.
    CTEAM_pointnames(customteam);
    std::memset(customdirectory, 0, sizeof customdirectory);
}

void CTEAM_pointnames(CUSTOMTEAM& team)
{
    team.team.longname = team.longname;
    team.team.shortname = team.shortname;
    team.team.mediumname = team.mediumname;
}

// Numbers are stored little-endian, so an empty place (-1) becomes four 0xFF bytes and reads back
// as -1.
void CTEAM_toimage(const CUSTOMTEAM& team, uint8_t* image)
{
    std::memset(image, 0, CTEAM_IMAGESIZE);
    std::memcpy(image + IMAGE_LONG, team.longname, sizeof team.longname);
    std::memcpy(image + IMAGE_SHORT, team.shortname, sizeof team.shortname);
    std::memcpy(image + IMAGE_MEDIUM, team.mediumname, sizeof team.mediumname);
    std::memcpy(image + IMAGE_TEAM, team.team.bytes, DBTEAM_SIZE);
    for (int i = 0; i < 16; i++)
        putle32(image + IMAGE_PLAYERS + 4 * i, uint32_t(team.players[i]));
    std::memcpy(image + IMAGE_SHIRTS, team.shirts, 16);
    putle32(image + IMAGE_LEAGUE, uint32_t(team.league));
}

void CTEAM_fromimage(const uint8_t* image, CUSTOMTEAM& team)
{
    std::memcpy(team.longname, image + IMAGE_LONG, sizeof team.longname);
    std::memcpy(team.shortname, image + IMAGE_SHORT, sizeof team.shortname);
    std::memcpy(team.mediumname, image + IMAGE_MEDIUM, sizeof team.mediumname);
    // A name filling its whole field would run into the next one.
    team.longname[sizeof team.longname - 1] = 0;
    team.shortname[sizeof team.shortname - 1] = 0;
    team.mediumname[sizeof team.mediumname - 1] = 0;
    std::memcpy(team.team.bytes, image + IMAGE_TEAM, DBTEAM_SIZE);
    for (int i = 0; i < 16; i++)
        team.players[i] = int32_t(getle32(image + IMAGE_PLAYERS + 4 * i));
    std::memcpy(team.shirts, image + IMAGE_SHIRTS, 16);
    team.league = int32_t(getle32(image + IMAGE_LEAGUE));
    // The addresses lead into this very object, so a plain struct copy still points at the
    // source's names; whoever copies a team must call CTEAM_pointnames on the copy.
    CTEAM_pointnames(team);
}

int32_t CTEAM_kitvalid(const DBTEAM& team)
{
    // The signed reading makes the lower bound catch large bytes too: 200 reads as -56 and is
    // refused.
    for (int32_t b = DBTEAM_KIT; b < DBTEAM_KIT + 2; b++)
        if (int8_t(team.bytes[b]) < 1 || int8_t(team.bytes[b]) > 20)
            return 0;
    // Home and away colours c0-c8 (bytes 45-62).
    for (int32_t b = DBTEAM_KIT + 6; b < DBTEAM_KIT + 24; b++)
        if (int8_t(team.bytes[b]) < 0 || int8_t(team.bytes[b]) > 30)
            return 0;
    return 1;
}

int32_t TEAMDB_savecustomteam(int32_t slot)
{
    if (!validslot(slot))
        return -1;
    uint8_t* staging = static_cast<uint8_t*>(reservememadrz("Temp", CTEAM_FILESIZE, MB_HIGH));
    if (!staging)
        return -1;
    std::memcpy(staging, "CTEA", 4);
    CTEAM_toimage(customteam, staging + 4);
    // Written whole under a temporary name and renamed: a failed save
    // leaves the old file.
    int saved = PATHS_savefile(slotname(slot), staging, CTEAM_FILESIZE, 0);
    // Released before the result is looked at, so success and failure both free it.
    purgememadr(staging);
    if (!saved)
        return -1;
    // The entry changes only once the file is written; after a failed save it still describes the
    // old file.
    fillentry(slot, customteam);
    return 0;
}

int32_t TEAMDB_loadcustomteam(int32_t slot)
{
    if (!validslot(slot))
        return -1;
    // A damaged file is refused (and marked in the directory), never fatal.
    int damaged = 0;
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadplayer(slotname(slot), MB_HIGH, &damaged));
    // Recorded before the null test, so a slot whose file could not be loaded still shows whether
    // damage was the cause.
    customdirectory[slot].damaged = damaged;
    if (!file)
        return -1;
    // The size is tested first, so neither the tag comparison nor the image read below runs past a
    // short file.
    bool good = memsizeadr(file) >= CTEAM_FILESIZE && std::memcmp(file, "CTEA", 4) == 0;
    // Decoded apart from customteam, so a refused file leaves the current team as it was. It stays
    // unset, and unread, unless the header was good.
    CUSTOMTEAM loaded;
    if (good) {
        CTEAM_fromimage(file + 4, loaded);
        // Every squad place names a database player or is empty.
        int32_t players = TEAMDB_playercount();
        for (int32_t p : loaded.players)
            good = good && p >= -1 && p < players;
        good = good && CTEAM_kitvalid(loaded.team);
    }
    purgememadr(file);
    if (!good) {
        std::fprintf(stderr, "TEAMDB_loadcustomteam - BAD CUSTOM TEAM FILE %s\n", slotname(slot));
        customdirectory[slot].damaged = 1;
        return -1;
    }
    customteam = loaded;
    // The copied addresses still lead into 'loaded', which ends with this function.
    CTEAM_pointnames(customteam);
    // The league stored in the image is dropped.
    customteam.league = -1;
    return 0;
}

void TEAMDB_deletecustomteam(int32_t slot)
{
    if (!validslot(slot))
        return;
    char path[256];
    dos_delete(PATHS_makelocal(path, slotname(slot)));
    // Clearing 'used' is enough to hide the slot: the old names and colours stay in the entry, but
    // lookups skip it.
    customdirectory[slot].used = 0;
    customdirectory[slot].damaged = 0;
}

// Each load goes through customteam, so afterwards it holds the last slot that loaded well, and an
// unsaved current team is replaced.
void TEAMDB_scancustomteams()
{
    for (int32_t slot = 0; slot < CTEAM_SLOTS; slot++) {
        if (TEAMDB_loadcustomteam(slot) == 0)
            fillentry(slot, customteam);
        else
            customdirectory[slot].used = 0;
    }
}

const char* TEAMDB_leaguenameorcustom(int32_t league)
{
    if (TEAMDB_iscustomleague(league))
        return LANG_text(265);
    return TEAMDB_leaguename(league);
}

// With 10 database leagues, index 10 gives the number of used slots and 11 or more gives 0.
int32_t TEAMDB_leaguesizeorcustom(int32_t league)
{
    int32_t count = TEAMDB_leaguecount();
    if (league == count)
        return TEAMDB_customcount(CTEAM_SLOTS);
    if (league > count)
        return 0;
    return TEAMDB_leaguesize(league);
}

// The extra league is counted only while at least one slot is used, although TEAMDB_iscustomleague
// recognises its index even when it is empty.
int32_t TEAMDB_leaguecountwithcustom() { return TEAMDB_leaguecount() + (TEAMDB_customcount(CTEAM_SLOTS) > 0 ? 1 : 0); }

int32_t TEAMDB_iscustomleague(int32_t league) { return league == TEAMDB_leaguecount() ? 1 : 0; }

// Turns a position in the custom league into a slot. n drops only on used slots: with 2, 5 and 7
// used, n = 1 falls to 0 at slot 2 and matches at slot 5. A position past the last used slot gives
// -1.
int32_t TEAMDB_customslot(int32_t n)
{
    for (int32_t slot = 0; slot < CTEAM_SLOTS; slot++)
        if (customdirectory[slot].used && n-- == 0)
            return slot;
    return -1;
}

// Counts the used slots below n, which is also the league position of slot n if that is used: with
// 2, 5 and 7 used, n = 5 gives 1.
int32_t TEAMDB_customcount(int32_t n)
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < n && slot < CTEAM_SLOTS; slot++)
        count += customdirectory[slot].used ? 1 : 0;
    return count;
}

// On a null return the colours are left unwritten, for custom and database teams alike.
const char* TEAMDB_slotnamecolours(int32_t league, int32_t n, int32_t* colours, const void* font, int32_t width)
{
    if (TEAMDB_iscustomleague(league)) {
        int32_t slot = TEAMDB_customslot(n);
        if (slot < 0)
            return nullptr;
        const CUSTOMENTRY& e = customdirectory[slot];
        for (int i = 0; i < 3; i++)
            colours[i] = e.colour[i];
        return fitentry(e, font, width);
    }
    int32_t team = TEAMDB_leagueteam(league, n);
    if (team < 0)
        return nullptr;
    return TEAMDB_teamnamecolours(team, colours, font, width);
}

const char* TEAMDB_teamnamecolours(int32_t team, int32_t* colours, const void* font, int32_t width)
{
    DBTEAM copy;
    if (TEAMDB_getteam(team, &copy) < 0)
        return nullptr;
    for (int i = 0; i < 3; i++)
        colours[i] = int8_t(copy.bytes[DBTEAM_COLOURS + i]);
    return TEAMDB_fitname(&copy, font, width);
}

} // namespace kova
