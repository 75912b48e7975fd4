/*
 * Writes competition records in the saved-game byte layout, reads them back, and makes up
 * plausible seasons, tournaments and play-offs. Writer and reader each spell out the same field
 * order, so a change to one needs the same change in the other. The makers start from common, add
 * their match lists, then call play, which needs the matches in place to score them. The reader
 * cuts the trailer off unexamined, but holds the team, match and transfer counts against the bytes
 * left before it sizes its lists.
 */
#include "tools/savewriter.h"

#include <cstring>

#include "competition/tourn.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"

namespace kova {

namespace {

void put8(BYTES& b, uint32_t v) { b.push_back(uint8_t(v)); }
void put16(BYTES& b, uint32_t v)
{
    put8(b, v);
    put8(b, v >> 8);
}
void put32(BYTES& b, uint32_t v)
{
    put16(b, v);
    put16(b, v >> 16);
}

// Forward cursor over b, which it only refers to, so b must outlive it. After the first read past
// the end, bad stays set and later reads give null or 0, so callers can read a run of fields and
// test bad once.
struct READ {
    const BYTES& b;
    size_t pos;
    bool bad = false;
    const uint8_t* take(size_t n)
    {
        if (bad || n > b.size() - pos) {
            bad = true;
            return nullptr;
        }
        pos += n;
        return b.data() + pos - n;
    }
    uint32_t u8()
    {
        const uint8_t* p = take(1);
        return p ? p[0] : 0;
    }
    uint32_t u16()
    {
        const uint8_t* p = take(2);
        return p ? getle16(p) : 0;
    }
    uint32_t u32()
    {
        const uint8_t* p = take(4);
        return p ? getle32(p) : 0;
    }
};

int32_t humanslots(int32_t kind) { return kind == 1 ? 22 : kind == 2 ? 24 : 16; }

// A LEAGUE head of a kind with the engine's default rules.
std::array<uint8_t, 17> leaguehead(uint8_t kind, uint8_t type, uint8_t yellowlimit, uint8_t n)
{
    return {kind, 0, 1, 0, 1, 3, 1, 0, 0, 0, 1, 1, yellowlimit, 1, 3, type, n};
}

// Scores of the first 'played' matches; a knock-out match is never level.
void play(SAVEFIELDS& f, int32_t played, bool knockout)
{
    for (int32_t m = 0; m < int32_t(f.matches.size()); m++) {
        SAVEMATCH& x = f.matches[size_t(m)];
        if (m < played) {
            // Gives 3-1, 2-0, 1-2, 0-1 and 3-0 for matches 0 to 4; match 5 comes out 2-2, which a
            // knock-out turns into 3-2.
            x.homescore = uint16_t((m * 7 + 3) % 4);
            x.awayscore = uint16_t((m * 5 + 1) % 3);
            if (knockout && x.homescore == x.awayscore)
                x.homescore++;
        } else {
            // Outside a knock-out an unplayed match looks like a 0-0 result, so current is what
            // tells the two apart.
            x.homescore = x.awayscore = knockout ? 0xFFFF : 0;
        }
    }
    f.current = int16_t(played - 1);
}

// Needs n of at least 2, since the booking names slot 1, and teams above 0 for the remainders.
void common(SAVEFIELDS& f, int32_t kind, int32_t competition, int32_t n, int32_t teams)
{
    f.kind = kind;
    f.name = kind == 1 ? "Autumn league" : kind == 2 ? "Summer cup" : "Knock-out night";
    f.competition = competition;
    f.humans.assign(size_t(humanslots(kind)), 0);
    f.numhumans = 1;
    f.humans[0] = 1 % teams;
    // Steps of three wrapped at teams: with 20, slots 0, 1 and 2 hold 1, 4 and 7, and slot 7 wraps
    // to 2. Slot 0 also carries the 0x1000 bit, which the 0xFFF mask strips where a bare team
    // number is wanted.
    for (int32_t i = 0; i < n; i++)
        f.teams.push_back(uint32_t((i * 3 + 1) % teams) | (i == 0 ? 0x1000u : 0));
    f.humans[0] = int32_t(f.teams[0] & 0xFFF);
    f.stats.assign(size_t(n) * 80, 0);
    f.stats[3] = 2; // a player of the first team has scored twice
    f.numbookings = 1;
    f.bookings[0] = {1, 0, int32_t(f.teams[1] & 0xFFF), 0};
    f.trades = SAVEWRITER_trades(2);
}

} // namespace

std::vector<SAVETRADE> SAVEWRITER_trades(int32_t swaps)
{
    if (swaps <= 0)
        return {};
    std::vector<SAVETRADE> t;
    t.push_back({0, 0, 0, -1});
    t.push_back({0, 0, 0, 2});
    for (int32_t i = 0; i < swaps; i++) {
        // next is a record index: for two swaps, head 1 points to record 2, record 2 to record 3,
        // and record 3 ends the chain with -1.
        int32_t r = 2 + i;
        t.push_back({10 + i, i % 3, 40 + i, r + 1 < 2 + swaps ? r + 1 : -1});
    }
    return t;
}

// The lists go out at their own lengths, not at those the counts claim, so a test can make
// nummatches or head[16] disagree with the data.
BYTES SAVEWRITER_file(const SAVEFIELDS& f)
{
    BYTES b;
    b.reserve(16384);
    const char* tag = f.kind == 1 ? "SVSE" : f.kind == 2 ? "SVC1" : "SVC2";
    for (int32_t i = 0; i < 4; i++)
        put8(b, uint8_t(tag[i]));
    char name[20] = {};
    std::strncpy(name, f.name.c_str(), 19);
    for (char c : name)
        put8(b, uint8_t(c));
    put32(b, uint32_t(f.competition));
    put32(b, uint32_t(f.numhumans));
    for (int32_t h : f.humans)
        put32(b, uint32_t(h));
    if (f.kind == 1)
        put8(b, uint32_t(f.n));
    b.insert(b.end(), f.head.begin(), f.head.end());
    put32(b, f.teamsaddress);
    put16(b, f.nummatches);
    put16(b, uint16_t(f.current));
    put32(b, f.matchesaddress);
    put8(b, f.numbookings);
    // All 132 entries are written whatever numbookings says, 1320 bytes in all.
    for (const SAVEBOOKING& k : f.bookings) {
        put8(b, k.kind);
        put8(b, k.left);
        put32(b, uint32_t(k.team));
        put32(b, uint32_t(k.player));
    }
    for (uint32_t t : f.teams)
        put32(b, t);
    for (const SAVEMATCH& m : f.matches) {
        put8(b, m.reserved);
        put8(b, m.round);
        put16(b, m.home);
        put16(b, m.away);
        put16(b, m.homescore);
        put16(b, m.awayscore);
        put8(b, m.day);
    }
    for (int16_t s : f.stats)
        put16(b, uint16_t(s));
    if (f.kind != 3)
        b.insert(b.end(), f.playflags.begin(), f.playflags.end());
    if (f.kind == 1) {
        for (int32_t v : {f.nextday, f.nextmonth, f.selday, f.selmonth, f.reserved})
            put32(b, uint32_t(v));
        for (size_t c = 0; c < 372; c++) {
            put32(b, uint32_t(f.calfirst[c]));
            put8(b, f.calcount[c]);
        }
        b.insert(b.end(), f.hopesgone.begin(), f.hopesgone.end());
        for (int32_t v : {f.decided, f.startmonth, f.months})
            put32(b, uint32_t(v));
    } else if (f.kind == 2) {
        for (int16_t v : f.daycount)
            put16(b, uint16_t(v));
        for (int16_t v : f.dayfirst)
            put16(b, uint16_t(v));
        put32(b, uint32_t(f.tselday));
        for (int32_t v : f.scroll)
            put32(b, uint32_t(v));
        put32(b, uint32_t(f.announced));
    }
    // The length is in bytes, 16 a record, so two swaps with their two heads give 64.
    put32(b, uint32_t(f.tradelength >= 0 ? f.tradelength : int32_t(f.trades.size() * 16)));
    for (const SAVETRADE& t : f.trades) {
        put32(b, uint32_t(t.slotplayer));
        put32(b, uint32_t(t.team));
        put32(b, uint32_t(t.current));
        put32(b, uint32_t(t.next));
    }
    put32(b, uint32_t(f.indoor));
    // Taken before the trailer is added, so it covers everything from the tag to indoor.
    uint32_t crc = crc16(b.data(), int32_t(b.size()));
    b.insert(b.end(), {'F', 'C', 'R', 'C'});
    put32(b, crc);
    return b;
}

bool SAVEWRITER_read(const BYTES& file, SAVEFIELDS* f)
{
    // Tag, name and trailer make 4 + 20 + 8 bytes, so the name read below cannot come back null.
    if (file.size() < 32)
        return false;
    // The trailer is dropped without checking its CRC. Since f is reset next and then filled in
    // step, a false return can leave it partly filled.
    BYTES body(file.begin(), file.end() - 8);
    *f = SAVEFIELDS{};
    if (!std::memcmp(body.data(), "SVSE", 4))
        f->kind = 1;
    else if (!std::memcmp(body.data(), "SVC1", 4))
        f->kind = 2;
    else if (!std::memcmp(body.data(), "SVC2", 4))
        f->kind = 3;
    else
        return false;
    READ r{body, 4};
    const uint8_t* name = r.take(20);
    f->name.assign(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), 20));
    f->competition = int32_t(r.u32());
    f->numhumans = int32_t(r.u32());
    f->humans.resize(size_t(humanslots(f->kind)));
    for (int32_t& h : f->humans)
        h = int32_t(r.u32());
    if (f->kind == 1)
        f->n = int32_t(r.u8());
    if (const uint8_t* h = r.take(17))
        std::memcpy(f->head.data(), h, 17);
    f->teamsaddress = r.u32();
    f->nummatches = uint16_t(r.u16());
    f->current = int16_t(r.u16());
    f->matchesaddress = r.u32();
    f->numbookings = uint8_t(r.u8());
    for (SAVEBOOKING& k : f->bookings) {
        k.kind = uint8_t(r.u8());
        k.left = uint8_t(r.u8());
        k.team = int32_t(r.u32());
        k.player = int32_t(r.u32());
    }
    if (r.bad)
        return false;
    // Takes the count from the head, not from the season's own n. For example, 20 teams and 380
    // matches need 80 + 4180 + 3200 = 7460 bytes; both counts are narrow, so the sum cannot
    // overflow. Once it fits, the reads of the three lists below cannot run short.
    size_t n = f->head[16];
    // Counts beyond what the file holds stop the read.
    if (n * 4 + size_t(f->nummatches) * 11 + n * 160 > body.size() - r.pos)
        return false;
    f->teams.resize(n);
    for (uint32_t& t : f->teams)
        t = r.u32();
    f->matches.resize(f->nummatches);
    // Braces evaluate their items left to right, so the reads keep the file's order; plain
    // function arguments would not promise that.
    for (SAVEMATCH& m : f->matches)
        m = {uint8_t(r.u8()),           uint8_t(r.u8()),           uint16_t(r.u16()), uint16_t(r.u16()),
             uint16_t(r.u16()),         uint16_t(r.u16()),         uint8_t(r.u8())};
    f->stats.resize(n * 80);
    for (int16_t& s : f->stats)
        s = int16_t(r.u16());
    if (f->kind != 3) {
        // The size test above leaves these bytes out, so take can still fail; the list then stays
        // empty and bad fails the read further down.
        const uint8_t* p = r.take(f->nummatches);
        if (p)
            f->playflags.assign(p, p + f->nummatches);
    }
    if (f->kind == 1) {
        for (int32_t* v : {&f->nextday, &f->nextmonth, &f->selday, &f->selmonth, &f->reserved})
            *v = int32_t(r.u32());
        for (size_t c = 0; c < 372; c++) {
            f->calfirst[c] = int32_t(r.u32());
            f->calcount[c] = uint8_t(r.u8());
        }
        if (const uint8_t* p = r.take(22))
            std::memcpy(f->hopesgone.data(), p, 22);
        for (int32_t* v : {&f->decided, &f->startmonth, &f->months})
            *v = int32_t(r.u32());
    } else if (f->kind == 2) {
        for (int16_t& v : f->daycount)
            v = int16_t(r.u16());
        for (int16_t& v : f->dayfirst)
            v = int16_t(r.u16());
        f->tselday = int32_t(r.u32());
        for (int32_t& v : f->scroll)
            v = int32_t(r.u32());
        f->announced = int32_t(r.u32());
    }
    uint32_t length = r.u32();
    // bad has to be tested too, because a failed read gives length 0, which would pass the other
    // two tests.
    if (r.bad || length % 16 != 0 || length > body.size() - r.pos)
        return false;
    f->trades.resize(length / 16);
    for (SAVETRADE& t : f->trades)
        t = {int32_t(r.u32()), int32_t(r.u32()), int32_t(r.u32()), int32_t(r.u32())};
    f->indoor = int32_t(r.u32());
    // Left-over bytes fail the read as well as missing ones.
    return !r.bad && r.pos == body.size();
}

SAVEFIELDS SAVEWRITER_season(int32_t dbleague, int32_t n, int32_t played, int32_t teams)
{
    SAVEFIELDS f;
    common(f, 1, dbleague, n, teams);
    f.n = n;
    // The doubled case makes 10 teams play 4 x 45 = 180 matches; 20 teams play 2 x 190 = 380.
    int32_t rounds = dbleague == 8 && n < 11 ? 2 : 1;
    f.head = leaguehead(1, 2, 5, uint8_t(n));
    // Every pairing home and away (twice over for the doubled league).
    for (int32_t k = 0; k < rounds * 2; k++)
        for (int32_t i = 0; i < n; i++)
            for (int32_t j = i + 1; j < n; j++)
                f.matches.push_back(k % 2 ? SAVEMATCH{0, 0, uint16_t(j), uint16_t(i), 0, 0, 0}
                                          : SAVEMATCH{0, 0, uint16_t(i), uint16_t(j), 0, 0, 0});
    f.nummatches = uint16_t(f.matches.size());
    play(f, played, false);
    f.playflags.assign(f.matches.size(), 0);
    // Flags the matches of slot 0, the human's team, that are still to be played.
    for (size_t m = 0; m < f.matches.size(); m++)
        f.playflags[m] = (f.matches[m].home == 0 || f.matches[m].away == 0) && int32_t(m) > played - 1;
    // Up to six matches a day, on Saturdays from the start month.
    f.calfirst.fill(-1);
    int32_t g = 0, cell = 0;
    f.months = 1;
    while (g < f.nummatches && cell < 372) {
        int32_t c = f.nummatches - g < 6 ? f.nummatches - g : 6;
        f.calfirst[size_t(cell)] = g;
        f.calcount[size_t(cell)] = uint8_t(c);
        f.months = cell / 31 + 1;
        g += c;
        // Uses cells 0, 7, 14 and 21 of each 31, then jumps 10 to the next month: 90 matches fill
        // 15 days and leave months at 4.
        cell += cell % 31 >= 21 ? 31 - cell % 31 : 7;
    }
    f.startmonth = 7;
    f.nextday = 1;
    f.selday = 1;
    return f;
}

SAVEFIELDS SAVEWRITER_tournament(int32_t kind, int32_t played, int32_t teams)
{
    SAVEFIELDS f;
    int32_t n = TOURN_formatteams(kind);
    common(f, 2, kind, n, teams);
    f.head = leaguehead(5, 3, 2, uint8_t(n));
    // Each group a single round robin, day by day.
    static constexpr int8_t plan4[3][2][2] = {{{0, 1}, {2, 3}}, {{0, 2}, {1, 3}}, {{0, 3}, {1, 2}}};
    static constexpr int8_t plan6[5][3][2] = {{{0, 1}, {2, 3}, {4, 5}},
                                              {{0, 2}, {1, 4}, {3, 5}},
                                              {{0, 3}, {1, 5}, {2, 4}},
                                              {{0, 4}, {1, 3}, {2, 5}},
                                              {{0, 5}, {1, 2}, {3, 4}}};
    for (int32_t day = 0; day < 5; day++) {
        int32_t slot = 0, group = 0;
        for (int32_t part = 0; part < 2; part++) {
            int32_t count = TOURN_format(kind, part * 2), size = TOURN_format(kind, part * 2 + 1);
            for (int32_t g = 0; g < count; g++, group++, slot += size) {
                // A group of four is done after three days (6 matches); any other size is played
                // as a group of six over five days (15 matches).
                int32_t pairs = size == 4 ? (day < 3 ? 2 : 0) : 3;
                if (day == 0)
                    f.dayfirst[0] = 0;
                for (int32_t p = 0; p < pairs; p++) {
                    const int8_t* pr = size == 4 ? plan4[day][p] : plan6[day][p];
                    f.matches.push_back(
                        {0, uint8_t(group), uint16_t(slot + pr[0]), uint16_t(slot + pr[1]), 0, 0, uint8_t(day)});
                    f.daycount[size_t(day)]++;
                }
            }
        }
        if (day > 0)
            f.dayfirst[size_t(day)] = int16_t(f.dayfirst[size_t(day - 1)] + f.daycount[size_t(day - 1)]);
    }
    // Days without matches hold 0 instead of the running sum: eight groups of four would play 16 a
    // day, so days 3 and 4 go from 48 to 0.
    for (int32_t day = 0; day < 5; day++)
        if (f.daycount[size_t(day)] == 0)
            f.dayfirst[size_t(day)] = 0;
    f.nummatches = uint16_t(f.matches.size());
    play(f, played, false);
    f.playflags.assign(f.matches.size(), 0);
    for (size_t m = 0; m < f.matches.size(); m++)
        f.playflags[m] = (f.matches[m].home == 0 || f.matches[m].away == 0) && int32_t(m) > played - 1;
    f.tselday = 0;
    return f;
}

SAVEFIELDS SAVEWRITER_playoff(int32_t kind, int32_t played, int32_t teams)
{
    SAVEFIELDS f;
    int32_t n = kind == 4 || kind == 9 ? 16 : 8;
    common(f, 3, kind, n, teams);
    f.head = leaguehead(9, 4, 2, uint8_t(n));
    for (int32_t k = 0; k < n; k += 2)
        f.matches.push_back({0, 0, uint16_t(k), uint16_t(k + 1), 0, 0, 0});
    // Later rounds name earlier matches as 0x4000 plus their index. With n = 8, matches 4 and 5
    // draw on 0 to 3 in round 1, and match 6 draws on 4 and 5 in round 2, 7 in all. Match 2m
    // exists by then, as the list already holds n / 2 + m.
    for (int32_t m = 0; m <= n / 2 - 2; m++)
        f.matches.push_back({0, uint8_t(f.matches[size_t(2 * m)].round + 1), uint16_t(0x4000 + 2 * m),
                             uint16_t(0x4000 + 2 * m + 1), 0, 0, 0});
    f.nummatches = uint16_t(f.matches.size());
    // playflags stays empty, as the writer leaves it out for kind 3.
    play(f, played, true);
    return f;
}

} // namespace kova
