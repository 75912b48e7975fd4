/*
 * Loads the team database and the player index for the current language, checks them once, and
 * then answers look-ups straight from the loaded bytes. Both images live in one shared state:
 * record accessors open the database on first use, while the index must be opened explicitly.
 * Look-ups go from league to team to player by table index, and an index of -1 passes harmlessly
 * down that chain until a blank record, null or a default comes back. Names handed out point into
 * the image, so they last only until it is closed or reloaded for another language.
 */
#include "services/teamdb.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/trade.h"

namespace kova {

namespace {

// A checked database image: where its tables start and how many records
// each holds. Every record offset, list and name in it was checked on
// opening.
struct DBIMAGE {
    // A null base means that no database is open; the other fields count only when it is set.
    uint8_t* base = nullptr;
    int64_t size = 0;
    int64_t pool = 0;
    int32_t leagues = 0, teams = 0, players = 0;
    int64_t leaguetable = 0, teamtable = 0, playertable = 0; // first offset, first record
};

// A checked index image.
struct NXIMAGE {
    // A null base means that no index is open. The image holds player indexes only, so its entries
    // are resolved through the database.
    uint8_t* base = nullptr;
    int64_t size = 0;
    int32_t leagues = 0;
};

// The module's state; the reset puts it back as a whole.
struct TEAMDBSTATE {
    DBIMAGE teamdb;
    NXIMAGE teamindex;
    // Language of the last image loaded, kept even when that image was rejected or closed. The
    // initial -1 stands for no load yet.
    int32_t teamdblanguage = -1;
};
TEAMDBSTATE st;

const char teamdbnoname[] = "";

// The result is unsigned, so an offset widened to 64 bits is never negative; counts are cast to
// int32_t by the callers to expose negative ones.
uint32_t word(const uint8_t* base, int64_t offset) { return getle32(base + offset); }

// A name at a pool offset is inside the image and ends there, within
// TEAMDB_NAMESIZE bytes.
bool namefits(const uint8_t* base, int64_t size, int64_t pool, uint32_t offset)
{
    // The sum is made in 64 bits so a huge offset cannot wrap back into the image. The test
    // against size comes before memchr, which would otherwise get a negative room turned into a
    // huge length.
    int64_t at = pool + int64_t(offset);
    int64_t room = size - at < TEAMDB_NAMESIZE ? size - at : TEAMDB_NAMESIZE;
    return at < size && std::memchr(base + at, 0, size_t(room)) != nullptr;
}

// A table header at 'offset': record size, count and 'count' entries of
// 'stride' bytes each; false when any of it lies outside the image.
bool tablefits(const uint8_t* base, int64_t size, int64_t offset, uint32_t recordsize, uint32_t stride, int32_t* count)
{
    // Offsets below 20 would overlap the file header. The range test must precede the read of the
    // record size, which could otherwise lie past the end.
    if (offset < 20 || offset + 8 > size || word(base, offset) != recordsize)
        return false;
    // Widened before the multiplication, so a large count cannot overflow and slip under the size
    // limit.
    int64_t n = int32_t(word(base, offset + 4));
    if (n < 0 || offset + 8 + n * int64_t(stride) > size)
        return false;
    *count = int32_t(n);
    return true;
}

// The caller must have made sure of the 20 header bytes: magic, three table offsets and the pool
// offset. The accessors later read without range checks of their own on offsets, so whatever they
// follow has to be proved here. The result is written only after the last check has passed.
bool checkdatabase(uint8_t* base, int64_t size, DBIMAGE* out)
{
    DBIMAGE d;
    d.base = base;
    d.size = size;
    int64_t leagueoffset = word(base, 4), teamoffset = word(base, 8), playeroffset = word(base, 12);
    d.pool = word(base, 16);
    if (d.pool > size)
        return false;
    // League and team tables hold 4-byte offsets to records elsewhere in the image, hence the
    // stride of 4; player records lie in the table itself, one after another.
    if (!tablefits(base, size, leagueoffset, DBLEAGUE_SIZE, 4, &d.leagues) ||
        !tablefits(base, size, teamoffset, DBTEAM_SIZE, 4, &d.teams) ||
        !tablefits(base, size, playeroffset, DBPLAYER_SIZE, DBPLAYER_SIZE, &d.players))
        return false;
    d.leaguetable = leagueoffset + 8;
    d.teamtable = teamoffset + 8;
    d.playertable = playeroffset + 8;
    for (int32_t i = 0; i < d.players; i++) {
        int64_t p = d.playertable + int64_t(i) * DBPLAYER_SIZE;
        if (!namefits(base, size, d.pool, word(base, p + DBPLAYER_NAME)))
            return false;
    }
    for (int32_t i = 0; i < d.teams; i++) {
        int64_t t = word(base, d.teamtable + 4 * int64_t(i));
        // The fixed part must fit before the player count inside it is read; the list of 4-byte
        // player indexes follows directly after it.
        if (t + DBTEAM_SIZE > size)
            return false;
        int64_t count = int32_t(word(base, t + DBTEAM_PLAYERCOUNT));
        if (count < 0 || t + DBTEAM_SIZE + 4 * count > size)
            return false;
        // The unsigned comparison also rejects a stored negative index. This is why list entries
        // can be used later as record numbers without another test.
        for (int64_t k = 0; k < count; k++)
            if (word(base, t + DBTEAM_SIZE + 4 * k) >= uint32_t(d.players))
                return false;
        for (int32_t field : {DBTEAM_LONGNAME, DBTEAM_SHORTNAME, DBTEAM_MEDIUMNAME})
            if (!namefits(base, size, d.pool, word(base, t + field)))
                return false;
    }
    for (int32_t i = 0; i < d.leagues; i++) {
        int64_t l = word(base, d.leaguetable + 4 * int64_t(i));
        if (l + DBLEAGUE_SIZE > size)
            return false;
        // Leagues follow the same plan as teams: fixed part, then a list, here of team indexes
        // checked against the team count.
        int64_t count = int32_t(word(base, l + 8));
        if (count < 0 || l + DBLEAGUE_SIZE + 4 * count > size)
            return false;
        for (int64_t k = 0; k < count; k++)
            if (word(base, l + DBLEAGUE_SIZE + 4 * k) >= uint32_t(d.teams))
                return false;
        if (!namefits(base, size, d.pool, word(base, l + 4)))
            return false;
    }
    *out = d;
    return true;
}

// Layout for n leagues: 8 header bytes, n groups of three list offsets, n lengths, then the lists.
// With n = 2 the offsets fill bytes 8 to 31, the lengths sit at 32 and 36, and lists may start at
// 40. The player indexes in the lists are not checked here; TEAMDB_getplayer range-checks each one
// when it is used.
bool checkindex(uint8_t* base, int64_t size, NXIMAGE* out)
{
    int64_t n = int32_t(word(base, 4));
    if (n < 0 || 8 + 16 * n > size)
        return false;
    for (int64_t l = 0; l < n; l++) {
        int64_t length = int32_t(word(base, 8 + 12 * n + 4 * l));
        if (length < 0)
            return false;
        // The three lists of a league share one length, so each must have room for that many
        // 4-byte entries.
        for (int k = 0; k < 3; k++) {
            int64_t list = word(base, 8 + 12 * l + 4 * k);
            if (list < 8 + 16 * n || list + 4 * length > size)
                return false;
        }
    }
    *out = {base, size, int32_t(n)};
    return true;
}

// Loads "<stem><digit>.<ext>" of the current language; null when the image
// is too short for its header (the loader stops the program when the file
// is missing).
uint8_t* loadimage(const char* stem, const char* extension, int64_t* size)
{
    // The caller takes over the returned block and either keeps it as an image base or purges it.
    // Language 1 has digit 5, so the stem PCCD gives PCCD5.DB.
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.%s", stem, int(TEAMDB_filedigit(LANG_current())), extension);
    uint8_t* image = static_cast<uint8_t*>(FEDRAW_loaddata(FEDRAW_datapath(name), 0));
    *size = image ? memsizeadr(image) : 0;
    return image;
}

// Opens the database on demand. After a failed open the base stays null, so the next accessor
// tries again.
bool ready() { return st.teamdb.base || TEAMDB_open() == 0; }

const uint8_t* leaguerecord(int32_t league)
{
    if (!ready() || league < 0 || league >= st.teamdb.leagues)
        return nullptr;
    // Two steps: the table entry gives the record's offset, and that offset gives the record. The
    // pointer is valid until the database is closed.
    return st.teamdb.base + word(st.teamdb.base, st.teamdb.leaguetable + 4 * int64_t(league));
}

const uint8_t* teamrecord(int32_t team)
{
    if (!ready() || team < 0 || team >= st.teamdb.teams)
        return nullptr;
    return st.teamdb.base + word(st.teamdb.base, st.teamdb.teamtable + 4 * int64_t(team));
}

const uint8_t* playerrecord(int32_t player)
{
    if (!ready() || player < 0 || player >= st.teamdb.players)
        return nullptr;
    // No offset table here: player 3 starts three record sizes after the first.
    return st.teamdb.base + st.teamdb.playertable + int64_t(player) * DBPLAYER_SIZE;
}

const char* poolname(const uint8_t* field)
{
    // The argument is the address of the name field within a record, not the offset stored there.
    return reinterpret_cast<const char*>(st.teamdb.base + st.teamdb.pool + getle32(field));
}

int32_t leaguecountof(const uint8_t* l) { return int32_t(getle32(l + 8)); }
int32_t teamcountof(const uint8_t* t) { return int32_t(getle32(t + DBTEAM_PLAYERCOUNT)); }

// Team n of a league as a team index, -1 when out of range.
int32_t leagueteamindex(int32_t league, int32_t n)
{
    // The result can go straight into teamrecord or rawteamplayer, which treat -1 as no team.
    const uint8_t* l = leaguerecord(league);
    if (!l || n < 0 || n >= leaguecountof(l))
        return -1;
    return int32_t(getle32(l + DBLEAGUE_SIZE + 4 * n));
}

// The player in slot n of a team as stored in the database, -1 when none.
int32_t rawteamplayer(int32_t team, int32_t n)
{
    // Transfers are left out here; TEAMDB_teamplayerindex lays them over this result.
    const uint8_t* t = teamrecord(team);
    if (!t || n < 0 || n >= teamcountof(t))
        return -1;
    return int32_t(getle32(t + DBTEAM_SIZE + 4 * n));
}

int32_t indexplayer(int32_t league, int32_t list, int32_t n, DBPLAYER* buffer)
{
    // Unlike the database, the index is not opened on demand: without TEAMDB_openindex the buffer
    // is blanked and -1 returned. The list number must be 0 to 2, since it is used unchecked to
    // pick one of the three offsets.
    if (!st.teamindex.base || league < 0 || league >= st.teamindex.leagues) {
        TEAMDB_getplayer(-1, buffer);
        return -1;
    }
    int64_t length = int32_t(word(st.teamindex.base, 8 + 12 * int64_t(st.teamindex.leagues) + 4 * int64_t(league)));
    if (n < 0 || n >= length) {
        TEAMDB_getplayer(-1, buffer);
        return -1;
    }
    int64_t at = word(st.teamindex.base, 8 + 12 * int64_t(league) + 4 * list);
    // An entry that names no player in the database ends here as a blank record and -1.
    return TEAMDB_getplayer(int32_t(word(st.teamindex.base, at + 4 * int64_t(n))), buffer);
}

} // namespace

// Only forgets the pointers; the blocks are released by TEAMDB_close and TEAMDB_freeindex.
void TEAMDB_reset() { st = {}; }

int32_t TEAMDB_filedigit(int32_t language)
{
    static constexpr int32_t digits[6] = {0, 5, 1, 2, 3, 4};
    return language >= 0 && language < 6 ? digits[language] : 0;
}

// ---------------------------------------------------------------------------
// Loading.

int32_t TEAMDB_open()
{
    // An open database is kept whatever its language; TEAMDB_checklanguage is what replaces it
    // after a change.
    if (st.teamdb.base)
        return 0;
    int64_t size = 0;
    uint8_t* image = loadimage("PCCD", "DB", &size);
    if (!image)
        return -1;
    // Noted before the checks, so a damaged file is not loaded again by each TEAMDB_checklanguage
    // call in the same language.
    st.teamdblanguage = LANG_current();
    // A wrong magic or a table reaching outside the file: nothing of it is
    // used, so no accessor can read past it.
    if (size < 20 || std::memcmp(image, "PCDB", 4) != 0 || !checkdatabase(image, size, &st.teamdb)) {
        std::fprintf(stderr, "TEAMDB_open - BAD TEAM DATABASE\n");
        purgememadr(image);
        st.teamdb = DBIMAGE{};
        return -1;
    }
    return 0;
}

int32_t TEAMDB_openindex()
{
    if (st.teamindex.base)
        return 0;
    int64_t size = 0;
    uint8_t* image = loadimage("PCINDEX", "NDX", &size);
    if (!image)
        return -1;
    // The length test comes first because the magic and the league count are read from these 8
    // bytes.
    if (size < 8 || std::memcmp(image, "PCNX", 4) != 0 || !checkindex(image, size, &st.teamindex)) {
        std::fprintf(stderr, "TEAMDB_openindex - BAD PLAYER INDEX\n");
        purgememadr(image);
        st.teamindex = NXIMAGE{};
        return -1;
    }
    return 0;
}

void TEAMDB_close()
{
    if (st.teamdb.base)
        purgememadr(st.teamdb.base);
    st.teamdb = DBIMAGE{};
}

void TEAMDB_freeindex()
{
    if (st.teamindex.base)
        purgememadr(st.teamindex.base);
    st.teamindex = NXIMAGE{};
}

// Call after a possible language change. Names and record pointers obtained earlier are dead once
// this reloads. Both images are loaded, even if the index was not open before.
void TEAMDB_checklanguage()
{
    if (LANG_current() == st.teamdblanguage)
        return;
    // Both must be dropped first, since the open functions return at once while an image is held.
    TEAMDB_close();
    TEAMDB_freeindex();
    TEAMDB_open();
    TEAMDB_openindex();
}

// ---------------------------------------------------------------------------
// Records.

int32_t TEAMDB_getleague(int32_t league, DBLEAGUE* buffer)
{
    // The record starts with the id, the name offset and the team count, 4 bytes each.
    const uint8_t* l = leaguerecord(league);
    if (!l) {
        *buffer = {0, teamdbnoname, 0};
        return -1;
    }
    *buffer = {int32_t(getle32(l)), poolname(l + 4), leaguecountof(l)};
    return 0;
}

int32_t TEAMDB_getteam(int32_t team, DBTEAM* buffer)
{
    const uint8_t* t = teamrecord(team);
    if (!t) {
        // A failed look-up still leaves a usable blank record, with names that are not null.
        std::memset(buffer->bytes, 0, sizeof buffer->bytes);
        buffer->longname = buffer->shortname = buffer->mediumname = teamdbnoname;
        return -1;
    }
    std::memcpy(buffer->bytes, t, DBTEAM_SIZE);
    buffer->longname = poolname(t + DBTEAM_LONGNAME);
    buffer->shortname = poolname(t + DBTEAM_SHORTNAME);
    buffer->mediumname = poolname(t + DBTEAM_MEDIUMNAME);
    return 0;
}

// Returns the player's index on success, where TEAMDB_getleague and TEAMDB_getteam return 0.
// Passing -1 is the way the other methods blank a buffer.
int32_t TEAMDB_getplayer(int32_t player, DBPLAYER* buffer)
{
    const uint8_t* p = playerrecord(player);
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    if (!p) {
        buffer->name = teamdbnoname;
        return -1;
    }
    std::memcpy(buffer->bytes, p, DBPLAYER_SIZE);
    buffer->name = poolname(p + DBPLAYER_NAME);
    return player;
}

int32_t TEAMDB_leaguecount() { return ready() ? st.teamdb.leagues : 0; }
int32_t TEAMDB_teamcount() { return ready() ? st.teamdb.teams : 0; }
int32_t TEAMDB_playercount() { return ready() ? st.teamdb.players : 0; }

const char* TEAMDB_leaguename(int32_t league)
{
    const uint8_t* l = leaguerecord(league);
    return l ? poolname(l + 4) : nullptr;
}

int32_t TEAMDB_leagueid(int32_t league)
{
    const uint8_t* l = leaguerecord(league);
    return l ? int32_t(getle32(l)) : -1;
}

int32_t TEAMDB_leaguesize(int32_t league)
{
    const uint8_t* l = leaguerecord(league);
    return l ? leaguecountof(l) : 0;
}

// Turns a stored id into a table index; the first league with that id wins.
int32_t TEAMDB_findleague(int32_t id)
{
    for (int32_t i = 0; i < TEAMDB_leaguecount(); i++)
        if (TEAMDB_leagueid(i) == id)
            return i;
    return -1;
}

int32_t TEAMDB_leagueteam(int32_t league, int32_t n) { return leagueteamindex(league, n); }

int32_t TEAMDB_leagueteamid(int32_t league, int32_t n)
{
    const uint8_t* t = teamrecord(leagueteamindex(league, n));
    return t ? int32_t(getle32(t + DBTEAM_ID)) : -1;
}

// Takes ids but returns the team's position within the league, not its team index. An unknown
// league becomes -1, whose size is 0, so the loop is skipped and -1 returned.
int32_t TEAMDB_findteam(int32_t leagueid, int32_t teamid)
{
    int32_t league = TEAMDB_findleague(leagueid);
    for (int32_t n = 0; n < TEAMDB_leaguesize(league); n++)
        if (TEAMDB_leagueteamid(league, n) == teamid)
            return n;
    return -1;
}

// The reverse of TEAMDB_leagueteam: from team index to position in the league.
int32_t TEAMDB_teamslot(int32_t league, int32_t team)
{
    for (int32_t n = 0; n < TEAMDB_leaguesize(league); n++)
        if (leagueteamindex(league, n) == team)
            return n;
    return -1;
}

// When several leagues list the team, the lowest league index is returned.
int32_t TEAMDB_leagueofteam(int32_t team)
{
    for (int32_t league = 0; league < TEAMDB_leaguecount(); league++)
        if (TEAMDB_teamslot(league, team) >= 0)
            return league;
    return -1;
}

int32_t TEAMDB_teamindexbyid(int32_t id)
{
    // The count is 0 when the database cannot be opened, so teamrecord is never null inside the
    // loop.
    for (int32_t team = 0; team < TEAMDB_teamcount(); team++)
        if (int32_t(getle32(teamrecord(team) + DBTEAM_ID)) == id)
            return team;
    return -1;
}

// Returns 1, not -1, for an unknown id and then leaves the buffer untouched.
int32_t TEAMDB_findteambyid(int32_t id, DBTEAM* buffer)
{
    int32_t team = TEAMDB_teamindexbyid(id);
    if (team < 0)
        return 1;
    TEAMDB_getteam(team, buffer);
    return 0;
}

int32_t TEAMDB_playerindexbyid(int32_t id)
{
    for (int32_t player = 0; player < TEAMDB_playercount(); player++)
        if (int32_t(getle32(playerrecord(player) + DBPLAYER_ID)) == id)
            return player;
    return -1;
}

int32_t TEAMDB_findplayerbyid(int32_t id, DBPLAYER* buffer)
{
    // Ids mostly equal indexes, so try that record first.
    const uint8_t* p = playerrecord(id);
    if (p && int32_t(getle32(p + DBPLAYER_ID)) == id)
        return TEAMDB_getplayer(id, buffer);
    // The direct guess failed, so all records are searched; an unknown id leaves the buffer as it
    // was.
    int32_t player = TEAMDB_playerindexbyid(id);
    if (player < 0)
        return -1;
    return TEAMDB_getplayer(player, buffer);
}

int32_t TEAMDB_teamplayercount(int32_t team)
{
    const uint8_t* t = teamrecord(team);
    return t ? teamcountof(t) : 0;
}

int32_t TEAMDB_leagueteamsize(int32_t league, int32_t n) { return TEAMDB_teamplayercount(leagueteamindex(league, n)); }

int32_t TEAMDB_leagueplayers(int32_t league)
{
    int32_t sum = 0;
    for (int32_t n = 0; n < TEAMDB_leaguesize(league); n++)
        sum += TEAMDB_leagueteamsize(league, n);
    return sum;
}

// The database's own roster with transfers laid over it. Callers that need the stored roster use
// rawteamplayer instead.
int32_t TEAMDB_teamplayerindex(int32_t team, int32_t n)
{
    int32_t player = rawteamplayer(team, n);
    if (player < 0 || !TRADE_applied())
        return player;
    // A transfer naming a player the database does not have (a damaged
    // saved list) leaves the slot to its own player.
    int32_t current = TRADE_currentplayer(player, team);
    return current >= 0 && current < st.teamdb.players ? current : player;
}

const char* TEAMDB_teamplayername(int32_t team, int32_t n)
{
    const uint8_t* p = playerrecord(TEAMDB_teamplayerindex(team, n));
    return p ? poolname(p + DBPLAYER_NAME) : nullptr;
}

int32_t TEAMDB_teamplayer(int32_t league, int32_t n, int32_t slot, DBPLAYER* buffer)
{
    return TEAMDB_getplayer(TEAMDB_teamplayerindex(leagueteamindex(league, n), slot), buffer);
}

// Treats the league's teams as one long list and finds its k-th player. With teams of 20 and 18
// players, k = 25 passes the first team, becomes 5 and picks slot 5 of the second. Returns the
// team's index, not the player's, or -1 with a blank buffer.
int32_t TEAMDB_leagueplayer(int32_t league, int32_t k, DBPLAYER* buffer)
{
    TRADE_disable();
    int32_t found = -1;
    for (int32_t n = 0; n < TEAMDB_leaguesize(league) && k >= 0; n++) {
        int32_t team = leagueteamindex(league, n);
        int32_t count = TEAMDB_teamplayercount(team);
        if (k < count) {
            TEAMDB_getplayer(TEAMDB_teamplayerindex(team, k), buffer);
            found = team;
            // Leave by break, not return, so that TRADE_enable below is reached.
            break;
        }
        k -= count;
    }
    TRADE_enable();
    if (found < 0)
        TEAMDB_getplayer(-1, buffer);
    return found;
}

// Searches the stored rosters, so a transferred player is found at the team the database gives.
// Without a match both outputs stay unset.
int32_t TEAMDB_locateplayer(int32_t league, int32_t player, int32_t* team, int32_t* slot)
{
    for (int32_t n = 0; n < TEAMDB_leaguesize(league); n++) {
        int32_t t = leagueteamindex(league, n);
        for (int32_t s = 0; s < TEAMDB_teamplayercount(t); s++)
            if (rawteamplayer(t, s) == player) {
                *team = t;
                *slot = s;
                return 0;
            }
    }
    return -1;
}

int32_t TEAMDB_indexplayer0(int32_t league, int32_t n, DBPLAYER* buffer) { return indexplayer(league, 0, n, buffer); }
int32_t TEAMDB_indexplayer1(int32_t league, int32_t n, DBPLAYER* buffer) { return indexplayer(league, 1, n, buffer); }
int32_t TEAMDB_indexplayer2(int32_t league, int32_t n, DBPLAYER* buffer) { return indexplayer(league, 2, n, buffer); }

// The length shared by the league's three lists, and so the upper limit for n in the indexplayer
// calls; 0 when no index is open.
int32_t TEAMDB_indexvalue(int32_t league)
{
    if (!st.teamindex.base || league < 0 || league >= st.teamindex.leagues)
        return 0;
    return int32_t(word(st.teamindex.base, 8 + 12 * int64_t(st.teamindex.leagues) + 4 * int64_t(league)));
}

// ---------------------------------------------------------------------------
// Names, seeding, ratings.

const char* TEAMDB_fitname(const DBTEAM* team, const void* font, int32_t width)
{
    // Set before the names are measured, and not restored afterwards. A null font measures with
    // the current one.
    if (font)
        FEFONT_set_font(font);
    const char* longname = team->longname ? team->longname : teamdbnoname;
    const char* mediumname = team->mediumname ? team->mediumname : teamdbnoname;
    const char* shortname = team->shortname ? team->shortname : teamdbnoname;
    // A negative width means no limit. If the names measure 120, 80 and 40 pixels, a width of 100
    // gives the medium name and 60 the short one; 30 gives the short one too, although it does not
    // fit.
    if (width < 0 || width >= textpixels(longname))
        return longname;
    if (width < textpixels(mediumname))
        return shortname;
    return mediumname;
}

const char* TEAMDB_leagueteamname(int32_t league, int32_t n, const void* font, int32_t width)
{
    int32_t team = leagueteamindex(league, n);
    return team < 0 ? nullptr : TEAMDB_teamname(team, font, width);
}

const char* TEAMDB_teamname(int32_t team, const void* font, int32_t width)
{
    // The returned name outlives this local copy because it points into the database image.
    DBTEAM copy;
    if (TEAMDB_getteam(team, &copy) < 0)
        return nullptr;
    return TEAMDB_fitname(&copy, font, width);
}

// Writes team indexes in rising order of rank and returns how many. The output needs room for the
// smaller of n and the league's size.
int32_t TEAMDB_rankteams(int32_t league, int32_t n, int32_t* output)
{
    int32_t count = TEAMDB_leaguesize(league);
    if (count <= 0 || n <= 0)
        return 0;
    struct ENTRY {
        int32_t team, rank;
    };
    std::vector<ENTRY> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++) {
        int32_t team = leagueteamindex(league, i);
        // The rank byte is signed: 0xFF counts as -1 and sorts before 0. The record is never null,
        // as league lists were checked on opening.
        entries[size_t(i)] = {team, int8_t(teamrecord(team)[DBTEAM_RANK])};
    }
    // Selection sort: the earliest of equal ranks comes first.
    for (int32_t i = 0; i < count; i++) {
        int32_t best = i;
        for (int32_t j = i + 1; j < count; j++)
            if (entries[size_t(j)].rank < entries[size_t(best)].rank)
                best = j;
        ENTRY swap = entries[size_t(i)];
        entries[size_t(i)] = entries[size_t(best)];
        entries[size_t(best)] = swap;
    }
    int32_t written = n < count ? n : count;
    for (int32_t i = 0; i < written; i++)
        output[i] = entries[size_t(i)].team;
    return written;
}

// Changes the caller's copy only. A second number of 0 means none, and the first one stays.
void TEAMDB_shirtnumber(int32_t league, DBPLAYER* player)
{
    if (league == TEAMDB_NATIONALLEAGUE && player->bytes[DBPLAYER_SHIRT2])
        player->bytes[DBPLAYER_SHIRT] = player->bytes[DBPLAYER_SHIRT2];
}

void TEAMDB_adjustposition(int32_t league, DBPLAYER* player) { TEAMDB_shirtnumber(league, player); }

// Attribute 16 is returned as stored; 0 to 15 are scaled, and other numbers give 0.
int32_t TEAMDB_playerrating(const DBPLAYER* player, int32_t attribute)
{
    if (attribute == 16)
        return player->bytes[DBPLAYER_ATTRIBUTE16];
    if (attribute < 0 || attribute > 15)
        return 0;
    // Integer division: a stored 0 gives 30, 7 gives 490 / 15 = 32 plus 30 = 62, and 15 gives 100,
    // which the next line cuts to 99.
    int32_t rating = player->bytes[DBPLAYER_ATTRIBUTES + attribute] * 70 / 15 + 30;
    return rating > 99 ? 99 : rating;
}

int32_t TEAMDB_leagueslot(int32_t league)
{
    // Each row from 0 to 13 occurs once. Row 0 belongs to league 1 but is also the answer for a
    // league out of range, so 0 is no error mark.
    static constexpr int32_t rows[14] = {2, 0, 3, 9, 7, 1, 8, 5, 10, 4, 11, 6, 13, 12};
    return league >= 0 && league < 14 ? rows[league] : 0;
}

const char* TEAMDB_positionletter(int32_t kind)
{
    // Only the low byte counts: -1 becomes 255 and gives N, while 256 becomes 0 and gives G.
    uint8_t k = uint8_t(kind);
    if (k == 0)
        return "G";
    if (k <= 4)
        return "D";
    if (k <= 7)
        return "M";
    if (k <= 10)
        return "F";
    return "N";
}

} // namespace kova
