/*
 * Writes the season, tournament and play-off competitions to slot files and reads them back
 * through one shared buffer. A positive savecapacity marks the buffer as a save being appended to,
 * and 0 marks it as a loaded file read from saveposition onwards. A save runs from SAVE_beginmode
 * through the put functions to SAVE_finish, which writes the slot and releases the buffer. A load
 * runs through SAVE_loadslot, which vets the whole file and leaves it open for the mode to read
 * with the get functions in the same order as it was put. The check functions walk that layout on
 * their own, so a change to what is written must be made in the put, get and check code alike.
 */
#include "competition/savegame.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "competition/tourn.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/memman.h"
#include "services/fedraw.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct SAVESTATE {
    // Owned here and released by SAVE_close; null when neither a save nor a load is under way.
    uint8_t* savebuffer;
    uint32_t savedamaged; // bit n: slot n's file was refused as damaged when last loaded
    int32_t savecapacity; // bytes of a write buffer; 0 for a loaded file
    // Offset of the next byte to append or to read.
    int32_t saveposition;
    bool putfailed; // an append that found no memory: the write is refused
};
SAVESTATE st;

void asktext(int32_t text) { OVERLAY_asktext(text, 0, 1); }

// Room for count more bytes; false when memory ran out.
bool makeroom(int32_t count)
{
    // Summed in 64 bits, so that a position near the largest integer cannot wrap and pass for a
    // small need.
    int64_t needed = int64_t(st.saveposition) + count;
    if (needed <= st.savecapacity)
        return true;
    if (needed > INT32_MAX)
        return false;
    // The block grows to exactly what is needed, so once the first size is used up each further
    // append comes through here: at position 100 with capacity 100, 4 more bytes ask for 104.
    if (resizememadrz(st.savebuffer, int32_t(needed))) {
        st.savecapacity = int32_t(needed);
        return true;
    }
    // The block could not grow where it is: move it.
    auto* moved = static_cast<uint8_t*>(reservememadrz("Save Temp Buffer", int32_t(needed), 0));
    // The old block is still held here, so a failure leaves the bytes appended so far in place.
    if (!moved)
        return false;
    std::memcpy(moved, st.savebuffer, size_t(st.saveposition));
    purgememadr(st.savebuffer);
    st.savebuffer = moved;
    st.savecapacity = int32_t(needed);
    return true;
}

// Reads the SAVE_showtext pointer at each call, so a replacement installed later takes effect.
void showtext(int32_t text) { SAVE_showtext(text); }

// ---- The check ----

// A bounded reader over the file's body.
struct CHECKREADER {
    const uint8_t* p;
    int32_t size;
    int32_t pos;
    // Sticks once set: later takes give null and later reads give 0. The checks can therefore read
    // on without testing each value, and SAVE_check looks at the flag at the end.
    bool bad;

    // The count is compared with what is left rather than added to pos, so a huge count from the
    // file cannot overflow. A failed take leaves pos where it was.
    const uint8_t* take(int32_t count)
    {
        if (bad || count < 0 || count > size - pos) {
            bad = true;
            return nullptr;
        }
        const uint8_t* at = p + pos;
        pos += count;
        return at;
    }
    // A 0 may be a real value or a failed read; only the bad flag tells them apart.
    int32_t u8()
    {
        const uint8_t* at = take(1);
        return at ? at[0] : 0;
    }
    // Sign-extended, so the bytes FF FF read as -1.
    int32_t s16()
    {
        const uint8_t* at = take(2);
        return at ? int16_t(getle16(at)) : 0;
    }
    int32_t s32()
    {
        const uint8_t* at = take(4);
        return at ? int32_t(getle32(at)) : 0;
    }
    void fail() { bad = true; }
    void require(bool good)
    {
        if (!good)
            bad = true;
    }
};

// The LEAGUE fields a check needs.
struct CHECKLEAGUE {
    int32_t kind, type, numteams, nummatches, current, numbookings;
};

// Picks fields by their byte offsets in the record SAVE_putleague lays out. A record cut short
// gives all zeros with the reader already marked bad.
CHECKLEAGUE checkleague(CHECKREADER& r, const SAVELIMITS& limits)
{
    CHECKLEAGUE l{};
    const uint8_t* b = r.take(LEAGUE_FILESIZE);
    if (!b)
        return l;
    l.kind = b[0];
    l.type = b[15];
    l.numteams = b[16];
    l.nummatches = int32_t(getle16(b + 21));
    l.current = int16_t(getle16(b + 23));
    l.numbookings = b[29];
    r.require(l.numbookings <= LEAGUE_MAXBOOKINGS);
    r.require(l.nummatches <= LEAGUE_MAXMATCHES);
    // -1 stands before the first match, and is the one value accepted when there are no matches.
    r.require(l.current >= -1 && l.current < l.nummatches);
    // Every entry is looked at, whatever numbookings says, because the record holds the full
    // table; free entries may contain anything.
    for (int32_t i = 0; i < LEAGUE_MAXBOOKINGS; i++) {
        const uint8_t* k = b + 30 + i * LEAGUEBOOKING_FILESIZE;
        if (k[0] == BOOKING_FREE)
            continue;
        int32_t team = int32_t(getle32(k + 2));
        int32_t player = int32_t(getle32(k + 6));
        r.require(k[0] <= BOOKING_LIMIT);
        r.require(team >= 0 && team < limits.teams && player >= 0 && player < limits.players);
    }
    return l;
}

// A team reference of match m: a slot below n, or the winner or loser of an
// earlier match.
bool goodreference(uint32_t ref, int32_t m, int32_t n)
{
    // The top two bits choose the meaning and the low 14 bits hold the number. In a bracket of 8,
    // match 4 may name the winner of match 0, since 0 < 4, but not its own winner. References thus
    // point backwards only, and following them must end.
    uint32_t high = ref & 0xC000;
    uint32_t low = ref & 0x3FFF;
    if (high == 0)
        return int32_t(low) < n;
    if (high == LEAGUE_WINNER || high == LEAGUE_LOSER)
        return int32_t(low) < m;
    return false;
}

// Stops at once on a bad reader, because the team and match counts that drive the loops may then
// be out of range.
void checklists(CHECKREADER& r, const CHECKLEAGUE& l, const SAVELIMITS& limits, bool playflags)
{
    if (r.bad)
        return;
    for (int32_t i = 0; i < l.numteams; i++) {
        uint32_t e = uint32_t(r.s32());
        // The low 12 bits index the teams, bits 12 to 15 are let through, and higher bits are
        // refused: 0x1005 is team 5 with bit 12 set.
        r.require((e & 0xFFFF0000u) == 0 && int32_t(e & 0xFFF) < limits.teams);
    }
    for (int32_t m = 0; m < l.nummatches && !r.bad; m++) {
        const uint8_t* x = r.take(LEAGUEMATCH_FILESIZE);
        if (!x)
            break;
        r.require(goodreference(getle16(x + 2), m, l.numteams) && goodreference(getle16(x + 4), m, l.numteams));
    }
    // The counters are passed over by size only; SAVE_putlists writes 16 records of five 16-bit
    // values for each team.
    r.take(l.numteams * SAVE_STATSIZE);
    if (playflags)
        r.take(l.nummatches);
}

// The list has a fixed length of limit entries in the file. All are read to keep the reader in
// step, but only the first count must name real teams.
void checkhumans(CHECKREADER& r, int32_t count, int32_t limit, const SAVELIMITS& limits)
{
    r.require(count >= 0 && count <= limit);
    for (int32_t i = 0; i < limit; i++) {
        int32_t team = r.s32();
        if (i < count)
            r.require(team >= 0 && team < limits.teams);
    }
}

// The packed transfer list: L bytes of L / 16 records whose used chain
// starts at record 1 and runs through records 2 and up, each once.
void checktransfers(CHECKREADER& r)
{
    int32_t length = r.s32();
    r.require(length >= 0 && length <= SAVE_TRADEMAX && length % 16 == 0);
    if (r.bad)
        return;
    int32_t n = length / 16;
    const uint8_t* records = r.take(length);
    if (!records || n == 0)
        return;
    // An empty list has already returned above; a lone record is refused because the chain starts
    // at record 1.
    r.require(n >= 2);
    if (r.bad)
        return;
    std::vector<bool> seen(size_t(n), false);
    // Offset 12 in a record is its next field. A length of 64 gives 4 records, so the chain may
    // visit only records 2 and 3 before the closing -1.
    for (int32_t k = int32_t(getle32(records + 16 + 12)); k != -1; k = int32_t(getle32(records + 16 * k + 12))) {
        // Refusing a record seen before is what ends the walk on a chain that loops.
        if (k < 2 || k >= n || seen[size_t(k)]) {
            r.fail();
            return;
        }
        seen[size_t(k)] = true;
    }
}

void checkseason(CHECKREADER& r, const SAVELIMITS& limits)
{
    int32_t dbleague = r.s32();
    r.require(dbleague >= 0 && dbleague < 12);
    int32_t numhumans = r.s32();
    checkhumans(r, numhumans, SAVE_SEASONHUMANS, limits);
    int32_t n = r.u8();
    // This count stands ahead of the league record and must agree with the record's own numteams
    // below.
    r.require(n >= 2 && n <= 22);
    CHECKLEAGUE l = checkleague(r, limits);
    // Each pair meets twice, so 20 teams make 380 matches. League 8 with fewer than 11 teams
    // doubles that: 10 teams make 180 rather than 90.
    int32_t matches = n * (n - 1);
    if (dbleague == 8 && n < 11)
        matches *= 2;
    r.require(l.kind == LEAGUE_SEASON && l.type == 2 && l.numteams == n && l.nummatches == matches);
    checklists(r, l, limits, true);
    int32_t nextday = r.s32();
    int32_t nextmonth = r.s32();
    int32_t selday = r.s32();
    int32_t selmonth = r.s32();
    r.s32();
    // One cell for each of 31 days in 12 months, each a 32-bit first match and an 8-bit count.
    for (int32_t c = 0; c < 12 * 31; c++) {
        int32_t first = r.s32();
        int32_t count = r.u8();
        // Compared without adding: a first near the largest integer
        // would wrap.
        if (count > 0)
            r.require(first >= 0 && first <= l.nummatches - count);
        else
            r.require(first >= -1 && first <= l.nummatches);
    }
    r.take(22);
    r.s32();
    int32_t startmonth = r.s32();
    int32_t months = r.s32();
    r.require(startmonth >= 0 && startmonth < 12 && months >= 1 && months <= 12);
    // The month values are bounded by the number of months, not by 12, while startmonth is bounded
    // by 12.
    r.require(nextmonth >= 0 && nextmonth < months && nextday >= 1 && nextday <= 31);
    r.require(selmonth >= 0 && selmonth < months && selday >= -31 && selday <= 31);
    checktransfers(r);
    r.s32();
}

void checktournament(CHECKREADER& r, const SAVELIMITS& limits)
{
    int32_t kind = r.s32();
    r.require(kind >= 0 && kind < 12);
    int32_t numhumans = r.s32();
    checkhumans(r, numhumans, SAVE_TOURNHUMANS, limits);
    // kind indexes the limits' tables next, so an out-of-range value must not get past here.
    if (r.bad)
        return;
    int32_t n = limits.tournteams[kind];
    r.require(n >= 2 && n <= LEAGUE_MAXTEAMS);
    CHECKLEAGUE l = checkleague(r, limits);
    r.require(l.kind == LEAGUE_WORLD_CUP && l.type == 3 && l.numteams == n &&
              l.nummatches == limits.tournmatches[kind]);
    checklists(r, l, limits, true);
    // All five counts come before all five firsts. Both are 16-bit values, so their sum below
    // cannot overflow.
    int32_t count[5], first[5];
    for (int32_t& c : count)
        c = r.s16();
    for (int32_t& f : first)
        f = r.s16();
    for (int32_t d = 0; d < 5; d++)
        r.require(count[d] >= 0 && first[d] >= 0 && first[d] + count[d] <= l.nummatches);
    int32_t selday = r.s32();
    r.require(selday >= -1 && selday <= 4);
    for (int32_t d = 0; d < 5; d++) {
        // 0 is accepted even for a day without matches; any other value must fall inside that
        // day's count.
        int32_t scroll = r.s32();
        r.require(scroll == 0 || (scroll > 0 && scroll < count[d]));
    }
    r.s32();
    checktransfers(r);
    r.s32();
}

void checkplayoff(CHECKREADER& r, const SAVELIMITS& limits)
{
    int32_t kind = r.s32();
    r.require(kind >= 0 && kind < 12);
    int32_t numhumans = r.s32();
    checkhumans(r, numhumans, SAVE_PLAYOFFHUMANS, limits);
    // The same rule as PLAYOFF_bracketsize. A bracket has one match fewer than teams: 15 for 16
    // teams, 7 for 8.
    int32_t n = kind == 4 || kind == 9 ? 16 : 8;
    CHECKLEAGUE l = checkleague(r, limits);
    r.require(l.kind == LEAGUE_WORLD_PO && l.type == 4 && l.numteams == n && l.nummatches == n - 1);
    // A play-off file carries no play flags, so none are expected between the counters and the
    // transfers.
    checklists(r, l, limits, false);
    checktransfers(r);
    r.s32();
}

} // namespace

void (*SAVE_showtext)(int32_t text) = asktext;

// ---- The frame ----

const char* SAVE_tag(int32_t kind)
{
    // Used both to write and to recognise a file. SAVE_readframe hands the result straight to
    // memcmp, so every value from SAVE_SEASON to SAVE_PLAYOFF needs a tag here.
    switch (kind) {
    case SAVE_SEASON:
        return "SVSE";
    case SAVE_TOURNAMENT:
        return "SVC1";
    case SAVE_PLAYOFF:
        return "SVC2";
    default:
        return nullptr;
    }
}

// Returns the kind, or 0 for a short file or an unknown tag. With an unknown tag the frame has
// been filled in all the same; with a short file it is untouched.
int32_t SAVE_readframe(const uint8_t* file, int32_t size, SAVEDGAME* frame)
{
    if (!file || size < int32_t(sizeof(SAVEDGAME)))
        return 0;
    std::memcpy(frame->tag, file, 4);
    std::memcpy(frame->name, file + 4, SAVE_NAMESIZE);
    for (int32_t kind = SAVE_SEASON; kind <= SAVE_PLAYOFF; kind++)
        if (!std::memcmp(frame->tag, SAVE_tag(kind), 4))
            return kind;
    return 0;
}

// ---- The buffer ----

void* SAVE_begin(const char* tag)
{
    if (st.savebuffer && st.savecapacity == 0) {
        // A loaded file still held: it gives way to the new save.
        purgememadr(st.savebuffer);
        st.savebuffer = nullptr;
    }
    if (!st.savebuffer) {
        st.savebuffer = static_cast<uint8_t*>(reservememadrz("Save Temp Buffer", SAVE_BUFFERSIZE, 0));
        if (!st.savebuffer)
            return nullptr;
        st.savecapacity = SAVE_BUFFERSIZE;
    }
    // A write buffer left from an unfinished save is reused at its grown size and its contents are
    // dropped.
    st.saveposition = 0;
    st.putfailed = false;
    if (tag) {
        std::memcpy(st.savebuffer, tag, 4);
        st.saveposition = 4;
    }
    return st.savebuffer;
}

// Does nothing without a buffer or on a loaded file. After a failed append a smaller one may still
// go in, but putfailed makes SAVE_write refuse the whole save.
void SAVE_put(const void* source, int32_t count)
{
    if (!st.savebuffer || st.savecapacity == 0 || count <= 0)
        return;
    if (!makeroom(count)) {
        st.putfailed = true;
        return;
    }
    std::memcpy(st.savebuffer + st.saveposition, source, size_t(count));
    st.saveposition += count;
}

// The name lives in one static buffer that the next call overwrites. Slot 6 gives SGAME06.DAT.
const char* SAVE_slotname(int32_t slot)
{
    static char name[16];
    std::snprintf(name, sizeof name, "SGAME%.2d.DAT", int(slot));
    return name;
}

// Returns nonzero when written. Every refusal, from a failed append to a slot out of range, shows
// the same message as a failed write.
int32_t SAVE_write(int32_t slot)
{
    int32_t result = 0;
    if (st.savebuffer && st.savecapacity > 0 && !st.putfailed && slot >= 0 && slot < SAVE_SLOTS)
        result = PATHS_savefile(FEDRAW_datapath2(SAVE_slotname(slot)), st.savebuffer, st.saveposition, 0);
    if (!result)
        showtext(SAVE_TEXTWRITEFAIL);
    // Closed on failure too, so another attempt has to build the save again from SAVE_begin.
    SAVE_close();
    return result;
}

namespace {

// Every save is written with its trailer after what it holds: a file
// without one at its end was cut short or padded, and is damaged.
int savefits(const void* address, int32_t length)
{
    // The length is tested first so that the comparison cannot start before the block. Only the
    // trailer's tag is looked at here; SAVE_check compares the checksum.
    return length > CRCHEADERSIZE &&
            std::memcmp(static_cast<const uint8_t*>(address) + length - CRCHEADERSIZE, "FCRC", 4) == 0
        ? 1
        : 0;
}

} // namespace

void* SAVE_load(int32_t slot)
{
    // A buffer already open is returned whatever slot is asked for, so SAVE_close must come before
    // loading another slot.
    if (st.savebuffer)
        return st.savebuffer;
    if (slot < 0 || slot >= SAVE_SLOTS)
        return nullptr;
    const char* name = FEDRAW_datapath2(SAVE_slotname(slot));
    // Cleared before the file is looked for, so a slot whose file has gone is not reported as
    // damaged. One bit a slot in a 32-bit word allows at most 32 slots.
    st.savedamaged &= ~(1u << slot);
    if (!PATHS_existslocal(name))
        return nullptr;
    // A damaged slot is refused and marked; the other slots stay usable.
    int damaged = 0;
    st.savebuffer = static_cast<uint8_t*>(PATHS_loadplayer(name, MB_HIGH, &damaged, 0, savefits));
    if (damaged)
        st.savedamaged |= 1u << slot;
    st.savecapacity = 0;
    st.saveposition = 0;
    return st.savebuffer;
}

// Tells what the last SAVE_load of the slot found, without reading the file again.
int32_t SAVE_damaged(int32_t slot) { return slot >= 0 && slot < SAVE_SLOTS && (st.savedamaged >> slot & 1u) ? 1 : 0; }

void SAVE_get(void* destination, int32_t count)
{
    if (!st.savebuffer || count <= 0)
        return;
    // Past the end of a file reads as zeros (the slot check has made sure
    // a reader never gets there).
    int32_t have = memsizeadr(st.savebuffer) - st.saveposition;
    if (have < 0)
        have = 0;
    int32_t n = count < have ? count : have;
    // A null destination skips the bytes, as SAVE_getmode does with the header. With 1 byte left
    // and 4 asked for, the caller gets that byte and three zeros.
    if (destination) {
        std::memcpy(destination, st.savebuffer + st.saveposition, size_t(n));
        std::memset(static_cast<uint8_t*>(destination) + n, 0, size_t(count - n));
    }
    st.saveposition += n;
}

// Harmless when nothing is open. The damage marks are kept, so SAVE_damaged still answers after a
// refused load.
void SAVE_close()
{
    if (st.savebuffer)
        purgememadr(st.savebuffer);
    st.savebuffer = nullptr;
    st.savecapacity = 0;
    st.saveposition = 0;
}

int32_t SAVE_position() { return st.savebuffer ? st.saveposition : 0; }

// Takes ownership of a block and treats it as a loaded file read from its start. It must come from
// the memory manager, which is asked for its size and later releases it.
void SAVE_hold(void* block)
{
    SAVE_close();
    st.savebuffer = static_cast<uint8_t*>(block);
}

// Forgets a held buffer without releasing it, which is the work of SAVE_close, and clears the
// damage marks as well.
void SAVE_reset()
{
    st = {};
    SAVE_showtext = asktext;
}

void SAVE_put8(int32_t value)
{
    uint8_t b = uint8_t(value);
    SAVE_put(&b, 1);
}

// Keeps the low 16 bits, low byte first on any machine: -1 is stored as FF FF and SAVE_get16
// returns -1 again.
void SAVE_put16(int32_t value)
{
    uint8_t b[2];
    putle16(b, uint32_t(value));
    SAVE_put(b, 2);
}

void SAVE_put32(int32_t value)
{
    uint8_t b[4];
    putle32(b, uint32_t(value));
    SAVE_put(b, 4);
}

// Unsigned, 0 to 255, unlike the 16-bit and 32-bit reads, which keep the sign.
int32_t SAVE_get8()
{
    uint8_t b = 0;
    SAVE_get(&b, 1);
    return b;
}

int32_t SAVE_get16()
{
    uint8_t b[2] = {};
    SAVE_get(b, 2);
    return int16_t(getle16(b));
}

int32_t SAVE_get32()
{
    uint8_t b[4] = {};
    SAVE_get(b, 4);
    return int32_t(getle32(b));
}

void SAVE_putleague(const LEAGUE* l)
{
    uint8_t b[LEAGUE_FILESIZE] = {};
    // A field's place in this list is its byte offset in the file. SAVE_getleague repeats the
    // order, and checkleague relies on kind at 0, type at 15 and numteams at 16.
    const uint8_t head[17] = {l->kind,        l->cyclesdone, l->cycles,    l->restarted, l->state,      l->winpoints,
                              l->drawpoints,  l->losspoints, l->reserved,  l->yellowban, l->sendoffban, l->redban,
                              l->yellowlimit, l->limitban,   l->injurymax, l->type,      l->numteams};
    std::memcpy(b, head, sizeof head);
    // Bytes 17-20 and 25-28 held the lists' addresses: written as 0.
    putle16(b + 21, l->nummatches);
    putle16(b + 23, uint16_t(l->current));
    b[29] = l->numbookings;
    // All entries are written, used or free, so the record has one fixed size.
    for (int32_t i = 0; i < LEAGUE_MAXBOOKINGS; i++) {
        uint8_t* k = b + 30 + i * LEAGUEBOOKING_FILESIZE;
        k[0] = l->bookings[i].bookingkind;
        k[1] = l->bookings[i].matchesleft;
        putle32(k + 2, uint32_t(l->bookings[i].team));
        putle32(k + 6, uint32_t(l->bookings[i].player));
    }
    SAVE_put(b, LEAGUE_FILESIZE);
}

// Leaves the record's list pointers alone; they must already point at storage. It has to run
// before SAVE_getlists, whose loops use the counts set here.
void SAVE_getleague(LEAGUE* l)
{
    uint8_t b[LEAGUE_FILESIZE];
    SAVE_get(b, LEAGUE_FILESIZE);
    uint8_t* head[17] = {&l->kind,        &l->cyclesdone, &l->cycles,    &l->restarted, &l->state,      &l->winpoints,
                         &l->drawpoints,  &l->losspoints, &l->reserved,  &l->yellowban, &l->sendoffban, &l->redban,
                         &l->yellowlimit, &l->limitban,   &l->injurymax, &l->type,      &l->numteams};
    for (int32_t i = 0; i < 17; i++)
        *head[i] = b[i];
    l->nummatches = uint16_t(getle16(b + 21));
    l->current = int16_t(getle16(b + 23));
    l->numbookings = b[29];
    for (int32_t i = 0; i < LEAGUE_MAXBOOKINGS; i++) {
        const uint8_t* k = b + 30 + i * LEAGUEBOOKING_FILESIZE;
        l->bookings[i].bookingkind = k[0];
        l->bookings[i].matchesleft = k[1];
        l->bookings[i].team = int32_t(getle32(k + 2));
        l->bookings[i].player = int32_t(getle32(k + 6));
    }
}

// Fields go out one by one, so struct padding and the machine's byte order never reach the file.
// playflags must be null for a mode whose check expects no flags.
void SAVE_putlists(const LEAGUE* l, const LEAGUESTATS* stats, const uint8_t* playflags)
{
    for (int32_t i = 0; i < l->numteams; i++)
        SAVE_put32(int32_t(l->teams[i]));
    for (int32_t m = 0; m < l->nummatches; m++) {
        const LEAGUEMATCH& x = l->matches[m];
        uint8_t b[LEAGUEMATCH_FILESIZE];
        b[0] = x.reserved;
        b[1] = x.round;
        putle16(b + 2, x.home);
        putle16(b + 4, x.away);
        putle16(b + 6, x.homescore);
        putle16(b + 8, x.awayscore);
        b[10] = x.day;
        SAVE_put(b, LEAGUEMATCH_FILESIZE);
    }
    // Without statistics the counters are written as zeros, which keeps the file's length the
    // same.
    for (int32_t i = 0; i < l->numteams * 16; i++)
        for (int32_t c = 0; c < 5; c++)
            SAVE_put16(stats ? stats[i].counter[c] : 0);
    if (playflags)
        SAVE_put(playflags, l->nummatches);
}

void SAVE_getlists(LEAGUE* l, LEAGUESTATS* stats, uint8_t* playflags)
{
    for (int32_t i = 0; i < l->numteams; i++)
        l->teams[i] = uint32_t(SAVE_get32());
    for (int32_t m = 0; m < l->nummatches; m++) {
        LEAGUEMATCH& x = l->matches[m];
        uint8_t b[LEAGUEMATCH_FILESIZE];
        SAVE_get(b, LEAGUEMATCH_FILESIZE);
        x.reserved = b[0];
        x.round = b[1];
        x.home = uint16_t(getle16(b + 2));
        x.away = uint16_t(getle16(b + 4));
        x.homescore = uint16_t(getle16(b + 6));
        x.awayscore = uint16_t(getle16(b + 8));
        x.day = b[10];
    }
    for (int32_t i = 0; i < l->numteams * 16; i++)
        for (int32_t c = 0; c < 5; c++) {
            // Read even when stats is null, so that the position still moves past the counters.
            int32_t v = SAVE_get16();
            if (stats)
                stats[i].counter[c] = int16_t(v);
        }
    if (playflags)
        SAVE_get(playflags, l->nummatches);
}

void SAVE_puttransfers()
{
    TRADEREC* list = nullptr;
    int32_t n = TRADE_getpacked(&list);
    // An unavailable list is saved as an empty one: a length of 0 and no records.
    if (n < 0 || !list)
        n = 0;
    // The length is in bytes, four 32-bit values a record, so 4 records give 64.
    SAVE_put32(n * 16);
    for (int32_t i = 0; i < n; i++) {
        SAVE_put32(list[i].slotplayer);
        SAVE_put32(list[i].team);
        SAVE_put32(list[i].current);
        SAVE_put32(list[i].next);
    }
}

void SAVE_gettransfers()
{
    // Clears the current transfers first, so none survive from the competition played before the
    // load.
    TRADE_init();
    int32_t length = SAVE_get32();
    int32_t n = length >= 0 && length <= SAVE_TRADEMAX ? length / 16 : 0;
    std::vector<TRADEREC> records(static_cast<size_t>(n));
    for (TRADEREC& t : records) {
        t.slotplayer = SAVE_get32();
        t.team = SAVE_get32();
        t.current = SAVE_get32();
        t.next = SAVE_get32();
    }
    // The records were vetted whole by the slot check; the list checks
    // their chain once more and stays empty when it does not hold.
    TRADE_set(n, records.data());
}

int32_t SAVE_beginmode(int32_t kind, const char* name, int32_t league, int32_t numhumans, const int32_t* humans,
                       int32_t count)
{
    if (!SAVE_begin(SAVE_tag(kind))) {
        showtext(SAVE_TEXTWRITEFAIL);
        return 0;
    }
    char field[SAVE_NAMESIZE] = {};
    // The last byte stays 0, so a longer name is cut and still terminated; the zeroed field makes
    // equal names give equal bytes.
    std::strncpy(field, name ? name : "", SAVE_NAMESIZE - 1);
    SAVE_put(field, SAVE_NAMESIZE);
    SAVE_put32(league);
    SAVE_put32(numhumans);
    // count is the mode's fixed list length, not numhumans; unused entries are written too.
    for (int32_t i = 0; i < count; i++)
        SAVE_put32(humans[i]);
    return 1;
}

// Reads back what SAVE_beginmode wrote, so count must be the same in both.
void SAVE_getmode(int32_t* league, int32_t* numhumans, int32_t* humans, int32_t count)
{
    SAVE_get(nullptr, SAVE_HEADERSIZE);
    *league = SAVE_get32();
    *numhumans = SAVE_get32();
    for (int32_t i = 0; i < count; i++)
        humans[i] = SAVE_get32();
}

// Returns 0 for success and -1 for failure, unlike SAVE_write. On failure *unsaved keeps its
// value, so the competition still counts as unsaved.
int32_t SAVE_finish(int32_t slot, int32_t* unsaved)
{
    if (!SAVE_write(slot))
        return -1;
    if (unsaved)
        *unsaved = 0;
    return 0;
}

// ---- The check ----

SAVELIMITS SAVE_limits()
{
    SAVELIMITS limits{};
    limits.teams = TEAMDB_teamcount();
    limits.players = TEAMDB_playercount();
    for (int32_t k = 0; k < 12; k++) {
        limits.tournteams[k] = TOURN_formatteams(k);
        limits.tournmatches[k] = TOURN_formatmatches(k);
    }
    return limits;
}

// Returns the kind of a file that passes, else 0. The trailer and checksum are tested before any
// field is read.
int32_t SAVE_check(const uint8_t* file, int32_t size, const SAVELIMITS& limits)
{
    if (!file || size < SAVE_HEADERSIZE + CRCHEADERSIZE)
        return 0;
    int32_t body = size - CRCHEADERSIZE;
    if (std::memcmp(file + body, "FCRC", 4) != 0 || getle32(file + body + 4) != crc16(file, body))
        return 0;
    SAVEDGAME frame;
    int32_t kind = SAVE_readframe(file, body, &frame);
    if (!kind)
        return 0;
    // The reader covers the body only, so trailer bytes can never be taken for fields, and it
    // starts past the tag and name.
    CHECKREADER r{file, body, SAVE_HEADERSIZE, false};
    if (kind == SAVE_SEASON)
        checkseason(r, limits);
    else if (kind == SAVE_TOURNAMENT)
        checktournament(r, limits);
    else
        checkplayoff(r, limits);
    // The fields fill the file exactly.
    return !r.bad && r.pos == body ? kind : 0;
}

// ---- The slot loader ----

int32_t TOURN_loadsavedgame(int32_t filter)
{
    char name[SAVE_NAMESIZE] = {};
    int32_t slot = OVERLAY_savedgamepicker(name, 1, filter);
    // Nothing picked: no message is shown and SHELL_resumetype stays as it was.
    if (slot < 0)
        return -1;
    return SAVE_loadslot(slot, filter);
}

// On success the file stays open at position 0 for the mode's own load, which must close it. A
// filter of 0 accepts any kind.
int32_t SAVE_loadslot(int32_t slot, int32_t filter)
{
    void* file = SAVE_load(slot);
    int32_t kind = 0;
    if (file)
        kind = SAVE_check(static_cast<const uint8_t*>(file), memsizeadr(file), SAVE_limits());
    if (!file || !kind || (filter && kind != filter)) {
        // A refused file must not stay held, or the next SAVE_load would return it in place of the
        // slot asked for.
        SAVE_close();
        showtext(SAVE_TEXTBADFILE);
        SHELL_resumetype = -1;
        return -1;
    }
    // The shell goes on into the controller of the checked kind.
    SHELL_resumetype = kind;
    return slot;
}

} // namespace kova
