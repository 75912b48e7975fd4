/*
 * Keeps the slot changes in one fixed table threaded into two chains, free and used, whose heads
 * are records 0 and 1. A swap writes one record for each of its two slots, and a lookup walks the
 * used chain; a slot without a record keeps its database player. TRADE_insert files new records by
 * slot player, the order TRADE_currentplayer relies on to stop early. Packing gathers the used
 * records at the front, so that saving and TRADE_getpacked can treat the list as its first n
 * records. TRADE_load and TRADE_set check such a run before it replaces the list.
 */
#include "services/trade.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "services/fedraw.h"
#include "services/paths.h"
#include "services/teamdb.h"

namespace kova {

namespace {

// Null means no list, and lookups then answer as if nothing was traded. Records link by index, not
// address, so the links survive copying and saving.
TRADEREC* tradelist;
// Only kept and reported here: the lookups below answer the same whatever it says, and the records
// stay when it is switched off.
int32_t tradeapplied = 1;

constexpr int32_t FREEHEAD = 0;
constexpr int32_t USEDHEAD = 1;
constexpr int32_t FIRSTRECORD = 2;

// Records from 'first' to the last one form the free chain.
void chainfree(int32_t first)
{
    // With first = 5 the chain runs 5, 6 and so on to 2001, then -1. With first = TRADE_RECORDS
    // the table is full: the head gets -1 and the loop does nothing.
    tradelist[FREEHEAD].next = first < TRADE_RECORDS ? first : -1;
    for (int32_t i = first; i < TRADE_RECORDS; i++)
        tradelist[i] = {0, 0, 0, i + 1 < TRADE_RECORDS ? i + 1 : -1};
}

void makeempty()
{
    std::memset(tradelist, 0, sizeof(TRADEREC) * FIRSTRECORD);
    // Has to follow the memset, which leaves 0 here: that would be a link to record 0, not an end.
    tradelist[USEDHEAD].next = -1;
    chainfree(FIRSTRECORD);
}

// n records of a packed list hold together: the used chain starts at
// record 1 and runs through records 2 to n - 1 only, each at most once.
bool packedfits(int32_t n, const TRADEREC* records)
{
    // Zero records is the packed form of an empty list, without even the heads. Returning here
    // also keeps a null pointer from being read.
    if (n == 0)
        return true;
    if (n < FIRSTRECORD || n > TRADE_RECORDS)
        return false;
    std::vector<bool> seen(size_t(n), false);
    for (int32_t r = records[USEDHEAD].next; r != -1; r = records[r].next) {
        // The range test comes first because r indexes both seen and records. The seen test
        // refuses loops, which would otherwise keep this walk from ending.
        if (r < FIRSTRECORD || r >= n || seen[size_t(r)])
            return false;
        seen[size_t(r)] = true;
    }
    return true;
}

void readrecords(const uint8_t* bytes, int32_t n, TRADEREC* records)
{
    for (int32_t i = 0; i < n; i++, bytes += 16)
        records[i] = {int32_t(getle32(bytes)), int32_t(getle32(bytes + 4)), int32_t(getle32(bytes + 8)),
                      int32_t(getle32(bytes + 12))};
}

// Replaces the list by n checked packed records.
void takepacked(int32_t n, const TRADEREC* records)
{
    if (!tradelist)
        TRADE_init();
    if (n == 0) {
        makeempty();
        return;
    }
    // The copied free head is stale; chainfree then points it at record n and rebuilds everything
    // from there on.
    std::memcpy(tradelist, records, sizeof(TRADEREC) * size_t(n));
    chainfree(n);
}

// A loaded transfer file: its bytes and their count, or null.
uint8_t* loadtransferfile(const char* name, int32_t* size)
{
    // A damaged set is refused like a missing one, never fatal.
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadplayer(FEDRAW_datapath2(name), MB_HIGH, nullptr));
    *size = file ? memsizeadr(file) : 0;
    // The size test comes first, so the tag, title and count can be read from any file that
    // passes.
    if (file && (*size < TRADE_HEADERSIZE || std::memcmp(file, "TRAD", 4) != 0)) {
        purgememadr(file);
        return nullptr;
    }
    return file;
}

void copytitle(const uint8_t* file, char* title)
{
    // The title buffer must hold TRADE_TITLESIZE bytes. A stored title that fills all 20 comes
    // back cut to 19 characters and a terminator.
    std::memcpy(title, file + 4, TRADE_TITLESIZE);
    title[TRADE_TITLESIZE - 1] = 0;
}

} // namespace

void TRADE_reset()
{
    tradelist = nullptr;
    tradeapplied = 1;
}

void TRADE_init()
{
    // An existing table is kept and only emptied, so calling this again does not move the list.
    if (!tradelist)
        tradelist = static_cast<TRADEREC*>(reservememadr("trader", int32_t(sizeof(TRADEREC)) * TRADE_RECORDS, 0));
    makeempty();
}

void TRADE_free()
{
    if (tradelist)
        purgememadr(tradelist);
    tradelist = nullptr;
}

TRADEREC* TRADE_getlist() { return tradelist; }

// Renumbers the used records, so a record number from TRADE_find is stale afterwards. The result
// counts the two heads: a list with two used records gives 4, an empty one 0.
int32_t TRADE_pack()
{
    if (!tradelist)
        return 0;
    if (tradelist[USEDHEAD].next == -1) {
        makeempty();
        return 0;
    }
    // Works from a copy because a target may still be waiting to be read: with the chain 7, 2,
    // record 7 is written over record 2 first.
    std::vector<TRADEREC> old(tradelist, tradelist + TRADE_RECORDS);
    int32_t n = FIRSTRECORD;
    for (int32_t r = old[USEDHEAD].next; r != -1 && n < TRADE_RECORDS; r = old[size_t(r)].next, n++) {
        tradelist[n] = old[size_t(r)];
        tradelist[n].next = n + 1;
    }
    tradelist[n - 1].next = -1;
    tradelist[USEDHEAD].next = FIRSTRECORD;
    chainfree(n);
    return n;
}

int32_t TRADE_getpacked(TRADEREC** list)
{
    if (!tradelist)
        return -1;
    // The caller gets the live table, not a copy, and later trades change it.
    int32_t n = TRADE_pack();
    *list = tradelist;
    return n;
}

int32_t TRADE_save(const char* name, const char* title)
{
    if (!tradelist)
        return -2;
    int32_t n = TRADE_pack();
    // Four records, heads included, make 28 + 16 * 4 = 92 bytes.
    int32_t length = TRADE_HEADERSIZE + 16 * n;
    uint8_t* staging = static_cast<uint8_t*>(reservememadrz("temp", length, MB_HIGH));
    if (!staging)
        return -1;
    std::memset(staging, 0, size_t(length));
    std::memcpy(staging, "TRAD", 4);
    // Pads a short title with zeros. One of 20 characters or more is stored without a terminator,
    // which copytitle supplies on reading.
    std::strncpy(reinterpret_cast<char*>(staging + 4), title ? title : "", TRADE_TITLESIZE);
    putle32(staging + 24, uint32_t(n));
    for (int32_t i = 0; i < n; i++) {
        uint8_t* r = staging + TRADE_HEADERSIZE + 16 * i;
        putle32(r, uint32_t(tradelist[i].slotplayer));
        putle32(r + 4, uint32_t(tradelist[i].team));
        putle32(r + 8, uint32_t(tradelist[i].current));
        putle32(r + 12, uint32_t(tradelist[i].next));
    }
    int saved = PATHS_savefile(FEDRAW_datapath2(name), staging, length, 0);
    purgememadr(staging);
    return saved ? 0 : -1;
}

int32_t TRADE_load(const char* name, char* title)
{
    int32_t size = 0;
    uint8_t* file = loadtransferfile(name, &size);
    if (!file)
        return -1;
    // The count and every link are checked before the list changes, so a
    // damaged file leaves the list as it was.
    int32_t n = int32_t(getle32(file + 24));
    std::vector<TRADEREC> records;
    // The count's range is tested first, which bounds the resize below. A file longer than its
    // count needs is accepted.
    bool good = n >= 0 && n <= TRADE_RECORDS && int64_t(TRADE_HEADERSIZE) + 16 * int64_t(n) <= size;
    if (good) {
        records.resize(size_t(n));
        readrecords(file + TRADE_HEADERSIZE, n, records.data());
        good = packedfits(n, records.data());
    }
    if (good) {
        if (title)
            copytitle(file, title);
        takepacked(n, records.data());
    }
    purgememadr(file);
    if (!good)
        std::fprintf(stderr, "TRADE_load - BAD TRANSFER FILE %s\n", name);
    return good ? 0 : -1;
}

// Checks just the header, so a file can show its title here and still be refused by TRADE_load.
int32_t TRADE_readname(const char* name, char* title)
{
    int32_t size = 0;
    uint8_t* file = loadtransferfile(name, &size);
    if (!file)
        return -1;
    copytitle(file, title);
    purgememadr(file);
    return 0;
}

int32_t TRADE_set(int32_t n, const TRADEREC* records)
{
    if (n < 0 || (n > 0 && !records) || !packedfits(n, records))
        return -1;
    // The records may lie in the live list, as handed out by TRADE_getpacked, so they are copied
    // before the list is overwritten.
    std::vector<TRADEREC> copy(records, records + n);
    takepacked(n, copy.data());
    return 0;
}

int32_t TRADE_currentplayer(int32_t player, int32_t team)
{
    if (!tradelist)
        return player;
    int32_t steps = 0;
    for (int32_t r = tradelist[USEDHEAD].next; r != -1 && steps < TRADE_RECORDS; r = tradelist[r].next, steps++) {
        // Relies on the sorted chain: looking for 50, a record for 60 ends the search. An equal
        // slot player does not, since one player can hold slots in several teams.
        if (tradelist[r].slotplayer > player)
            break;
        if (tradelist[r].slotplayer == player && tradelist[r].team == team)
            return tradelist[r].current;
    }
    return player;
}

int32_t TRADE_find(int32_t player, int32_t team)
{
    if (!tradelist)
        return -1;
    int32_t steps = 0;
    // Searches by the player now in the slot, which the chain is not sorted by, so there is no
    // early stop.
    for (int32_t r = tradelist[USEDHEAD].next; r != -1 && steps < TRADE_RECORDS; r = tradelist[r].next, steps++)
        if (tradelist[r].current == player && tradelist[r].team == team)
            return r;
    return -1;
}

int32_t TRADE_insert(int32_t record, int32_t slotplayer, int32_t team, int32_t current)
{
    if (!tradelist)
        TRADE_init();
    if (record == -1) {
        int32_t r = tradelist[FREEHEAD].next;
        if (r == -1)
            return -1;
        tradelist[FREEHEAD].next = tradelist[r].next;
        tradelist[r] = {slotplayer, team, current, -1};
        // Keep the used chain sorted by slot player.
        int32_t before = USEDHEAD;
        // Filing 20 among 10 and 30 stops at 10. A record with an equal slot player ends up behind
        // the new one.
        while (tradelist[before].next != -1 && tradelist[tradelist[before].next].slotplayer < slotplayer)
            before = tradelist[before].next;
        tradelist[r].next = tradelist[before].next;
        tradelist[before].next = r;
        return 0;
    }
    if (record < FIRSTRECORD || record >= TRADE_RECORDS)
        return -1;
    TRADEREC& rec = tradelist[record];
    if (current == rec.slotplayer && team == rec.team) {
        // The slot is back to its own player: the record is free again.
        int32_t before = USEDHEAD;
        while (tradelist[before].next != -1 && tradelist[before].next != record)
            before = tradelist[before].next;
        if (tradelist[before].next == record)
            tradelist[before].next = rec.next;
        rec.next = tradelist[FREEHEAD].next;
        tradelist[FREEHEAD].next = record;
        return 0;
    }
    // The slot player stays as the database has it: if 10's slot went to 20 and now goes to 30,
    // the record reads 10 to 30.
    rec.current = current;
    return 0;
}

int32_t TRADE_add(int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Both slots are looked up before either changes. Within one team, the first insert would
    // already put c in a's slot and the second search could find that one.
    int32_t e = TRADE_find(a, b);
    int32_t f = TRADE_find(c, d);
    if (!tradelist)
        TRADE_init();
    if (TRADE_insert(e, a, b, c) < 0)
        return -1;
    if (TRADE_insert(f, c, d, a) < 0)
        return -1;
    return 0;
}

int32_t TRADE_addbyids(int32_t a, int32_t b, int32_t c, int32_t d)
{
    // The records hold database indices, so the ids are translated first.
    return TRADE_add(TEAMDB_playerindexbyid(a), TEAMDB_teamindexbyid(b), TEAMDB_playerindexbyid(c),
                     TEAMDB_teamindexbyid(d));
}

void TRADE_enable() { tradeapplied = 1; }
void TRADE_disable() { tradeapplied = 0; }
int32_t TRADE_applied() { return tradeapplied; }

} // namespace kova
