#include "engine/form.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "lib/sys/bigfile.h"
#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "engine/ball.h"
#include "engine/match.h"
#include "engine/player.h"
#include "engine/shape.h"
#include "engine/stats.h"

namespace kova {

const char* const FORM_SUFFIXES[5] = {"KO", "PL", "PK", "FK", "SP"};
const int32_t FORM_TABLESIZES[5] = {
    FORM_SLOTS * FORM_KICKOFFENTRY, FORM_SLOTS* FORM_PLAYENTRY,    FORM_SLOTS* FORM_PENALTYENTRY,
    FORM_SLOTS* FORM_FREEKICKENTRY, FORM_ZONES* FORM_SETPIECEZONE,
};

TACTIC formtactics[2];

namespace {

struct SCALES {
    int32_t bytex, bytez, wordx, wordz, zonex, zonez;
};

// An open-play spot of a team's slot as last worked out, with what it was
// worked out from besides the tables, scales and user offsets (a change to
// those forgets every spot).
struct SPOTMEMO {
    uint32_t key; // 0 when none: 1, the zone, the end, the line's count, indoors
    int32_t halfwidth;
    int32_t halflength;
    SIMPOINT spot;
};

// The module's state; the reset puts it back as a whole.
struct FORMSTATE {
    const uint8_t* tables[5];
    SCALES scales;
    int8_t useroffsets[2][FORM_SLOTS][2];
    // The spots are asked for every step and change only as the ball
    // crosses into another zone. The one before is kept too: a line's count
    // changes while the lines are checked, and the spots of its slots are
    // asked for by both counts in the same step until it settles.
    SPOTMEMO spots[2][FORM_SLOTS];
    SPOTMEMO before[2][FORM_SLOTS];
};
FORMSTATE st;

struct TACTICROW {
    uint8_t counts[5];
    uint32_t slots; // bit per slot, 0-16
};

constexpr uint32_t S(std::initializer_list<int> slots)
{
    uint32_t m = 0;
    for (int s : slots)
        m |= 1u << s;
    return m;
}

// T1..T40; the 17th used-flag (slot 16) is the records' last byte.
constexpr TACTICROW TACTICS[40] = {
    {{1, 0, 0, 0, 0}, S({0})},
    {{1, 0, 1, 0, 0}, S({0, 4})},
    {{1, 0, 2, 0, 0}, S({0, 3, 5})},
    {{1, 0, 2, 1, 0}, S({0, 3, 5, 9})},
    {{1, 0, 1, 2, 1}, S({0, 4, 8, 10, 14})},
    {{1, 0, 2, 2, 1}, S({0, 3, 5, 8, 10, 14})},
    {{1, 0, 2, 2, 2}, S({0, 3, 5, 8, 10, 13, 15})},
    {{1, 1, 2, 2, 2}, S({0, 1, 3, 5, 8, 10, 13, 15})},
    {{1, 1, 3, 2, 2}, S({0, 1, 3, 4, 5, 8, 10, 13, 15})},
    {{1, 1, 3, 3, 2}, S({0, 1, 3, 4, 5, 8, 9, 10, 13, 15})},
    {{1, 1, 3, 4, 2}, S({0, 1, 3, 4, 5, 7, 8, 10, 11, 13, 15})},
    {{1, 1, 3, 3, 0}, S({0, 1, 3, 4, 5, 8, 9, 10})},
    {{1, 1, 3, 3, 1}, S({0, 1, 3, 4, 5, 8, 9, 10, 14})},
    {{1, 1, 3, 4, 1}, S({0, 1, 3, 4, 5, 7, 8, 10, 11, 14})},
    {{1, 0, 2, 2, 3}, S({0, 3, 5, 8, 10, 13, 14, 15})},
    {{1, 0, 3, 2, 3}, S({0, 3, 4, 5, 8, 10, 13, 14, 15})},
    {{1, 0, 3, 2, 4}, S({0, 3, 4, 5, 8, 10, 12, 13, 15, 16})},
    {{1, 0, 4, 2, 4}, S({0, 2, 3, 5, 6, 8, 10, 12, 13, 15, 16})},
    {{1, 0, 4, 2, 1}, S({0, 2, 3, 5, 6, 8, 10, 14})},
    {{1, 0, 4, 2, 2}, S({0, 2, 3, 5, 6, 8, 10, 13, 15})},
    {{1, 0, 4, 2, 3}, S({0, 2, 3, 5, 6, 8, 10, 13, 14, 15})},
    {{1, 0, 3, 2, 2}, S({0, 3, 4, 5, 8, 10, 13, 15})},
    {{1, 0, 3, 2, 3}, S({0, 3, 4, 5, 8, 10, 13, 14, 15})},
    {{1, 0, 3, 3, 3}, S({0, 3, 4, 5, 8, 9, 10, 13, 14, 15})},
    {{1, 0, 4, 3, 3}, S({0, 2, 3, 5, 6, 8, 9, 10, 13, 14, 15})},
    {{1, 0, 4, 3, 0}, S({0, 2, 3, 5, 6, 8, 9, 10})},
    {{1, 0, 4, 3, 1}, S({0, 2, 3, 5, 6, 8, 9, 10, 14})},
    {{1, 0, 4, 3, 2}, S({0, 2, 3, 5, 6, 8, 9, 10, 13, 15})},
    {{1, 0, 3, 2, 2}, S({0, 3, 4, 5, 8, 10, 13, 15})},
    {{1, 0, 4, 2, 2}, S({0, 2, 3, 5, 6, 8, 10, 13, 15})},
    {{1, 0, 4, 3, 2}, S({0, 2, 3, 5, 6, 8, 9, 10, 13, 15})},
    {{1, 0, 4, 5, 1}, S({0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 14})},
    {{1, 0, 4, 3, 0}, S({0, 2, 3, 5, 6, 8, 9, 10})},
    {{1, 0, 4, 3, 1}, S({0, 2, 3, 5, 6, 8, 9, 10, 14})},
    {{1, 0, 4, 4, 1}, S({0, 2, 3, 5, 6, 7, 8, 10, 11, 14})},
    {{1, 0, 2, 0, 3}, S({0, 3, 5, 13, 14, 15})},
    {{1, 0, 3, 0, 2}, S({0, 3, 4, 5, 13, 15})},
    {{1, 0, 2, 1, 2}, S({0, 3, 5, 9, 13, 15})},
    {{1, 0, 1, 2, 2}, S({0, 4, 8, 10, 13, 15})},
    {{1, 0, 2, 2, 1}, S({0, 3, 5, 8, 10, 14})},
};

// Records (1-based T numbers) for 8-11 players in formations 0-3: normal, leading.
constexpr uint8_t LARGE[4][4][2] = {
    {{8, 12}, {9, 13}, {10, 14}, {11, 11}},
    {{15, 19}, {16, 20}, {17, 21}, {18, 18}},
    {{22, 26}, {23, 27}, {24, 28}, {25, 25}},
    {{29, 33}, {30, 34}, {31, 35}, {32, 32}},
};

// Formations 4 and 5 with eight to eleven players (their six-a-side records
// stop at six): a back three, a wide midfield and two forwards (3-5-2), the
// same whether leading or not, so the fifth formation on offer outdoors keeps
// the whole side.
constexpr TACTICROW WIDE[4] = {
    {{1, 0, 3, 3, 1}, S({0, 3, 4, 5, 8, 9, 10, 14})},
    {{1, 0, 3, 3, 2}, S({0, 3, 4, 5, 8, 9, 10, 13, 15})},
    {{1, 0, 3, 4, 2}, S({0, 3, 4, 5, 7, 8, 10, 11, 13, 15})},
    {{1, 0, 3, 5, 2}, S({0, 3, 4, 5, 7, 8, 9, 10, 11, 13, 15})},
};

constexpr int32_t MIRROR[FORM_SLOTS] = {0, 1, 6, 5, 4, 3, 2, 11, 10, 9, 8, 7, 16, 15, 14, 13, 12};
constexpr int32_t SQUEEZEBASE[5] = {0, 0, 16, 16, 11};
constexpr int32_t SQUEEZESLOPE[5] = {0, 0, -8, -7, -3};

// The fixed pattern of phase 6 for player indexes 1-10, in steps of 32.
constexpr int32_t PATTERN[10][2] = {{-8, -2}, {-4, -2}, {0, -2}, {4, -2},  {8, -2},
                                    {-5, -5}, {0, -5},  {5, -5}, {-3, -7}, {2, -7}};

int32_t absval(int32_t v) { return v < 0 ? -v : v; }

int32_t validslot(int32_t slot) { return slot < 0 || slot >= FORM_SLOTS ? 0 : slot; }

int32_t teamof(const MATCHPLAYER* p) { return p->team && p->team->index == 1 ? 1 : 0; }
int32_t endof(const MATCHPLAYER* p) { return p->team && p->team->end == 1 ? 1 : 0; }

bool inpossession(const MATCHPLAYER* p)
{
    int32_t team = teamof(p);
    if (matchstate.phase == PHASE_INPLAY || matchstate.phase == 3) {
        if (matchstate.owner)
            return matchstate.owner->team == p->team;
        return matchstate.possteam == team;
    }
    return matchstate.restartteam == team;
}

// The player's team as a spot reads it: read once, before any store.
struct SIDE {
    const MATCHTEAM* t;
    int32_t team; // teamof
    int32_t end; // endof
};
SIDE sideof(const MATCHPLAYER* p)
{
    const MATCHTEAM* t = p->team;
    return {t, t && t->index == 1 ? 1 : 0, t && t->end == 1 ? 1 : 0};
}

// Within the pitch's half sizes; worked in locals and stored once.
int32_t holdwithin(int32_t v, int32_t half)
{
    v = v > half ? half : v;
    return v < -half ? -half : v;
}
void holdinside(SIMPOINT* out)
{
    out->x = holdwithin(out->x, pitch.halfwidth);
    out->z = holdwithin(out->z, pitch.halflength);
}

// Scaled, turned for the team's direction, held inside the pitch.
void finish(int32_t end, int32_t x, int32_t z, SIMPOINT* out)
{
    if (end) {
        x = -x;
        z = -z;
    }
    *out = {holdwithin(x, pitch.halfwidth), 0, holdwithin(z, pitch.halflength)};
}
void finish(const MATCHPLAYER* p, int32_t x, int32_t z, SIMPOINT* out) { finish(endof(p), x, z, out); }

// Each slot's line and place in it (0-4 from one side), looked up: the
// formation spots are asked for many times a step.
struct SLOTPLACE {
    int32_t line;
    int32_t across;
};
constexpr std::array<SLOTPLACE, FORM_SLOTS> SLOTPLACES = [] {
    std::array<SLOTPLACE, FORM_SLOTS> t{};
    for (int32_t slot = 0; slot < FORM_SLOTS; ++slot)
        t[size_t(slot)] = {slot <= 0 ? 0 : slot == 1 ? 1 : 2 + (slot - 2) / 5, slot >= 2 ? (slot - 2) % 5 : 0};
    return t;
}();

// The squeeze ratio of a place by the number of players in its line (0-4;
// more have none) and the place in the line.
constexpr int32_t LINERATIOS[5][5] = {
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {0, 29491, 0, 29491, 0},
    {0, -29491, 0, -29491, 0},
    {19660, 36044, 0, 36044, 19660},
};

// Inlined into the spot of each place, which runs for every player many
// times a step.
// The number of players in the slot's line as the squeeze counts them (0
// for the keeper's and the sweeper's).
[[gnu::always_inline]] inline int32_t linecount(const SIDE& side, int32_t slot)
{
    const SLOTPLACE place = SLOTPLACES[size_t(slot)];
    if (place.line < 2)
        return 0;
    const MATCHTEAM* t = side.t;
    return place.line == 2 ? (t ? t->defenders : 0)
        : place.line == 3  ? (t ? t->midfielders : 0)
                           : formtactics[side.team].counts[4];
}

[[gnu::always_inline]] inline int32_t lineratio(const SIDE& side, int32_t slot)
{
    const SLOTPLACE place = SLOTPLACES[size_t(slot)];
    if (place.line < 2)
        return 0;
    const int32_t c = linecount(side, slot);
    int32_t r = uint32_t(c) < 5u ? LINERATIOS[c][place.across] : 0;
    if (r != 0 && pitch.venue == VENUE_INDOOR)
        r -= 6553;
    return r;
}

int32_t squeeze(int32_t ratio, int32_t own, int32_t mirror, int32_t line, int32_t zbyte)
{
    if (ratio == 0)
        return 0;
    int32_t gap = SQUEEZEBASE[line] + (absval(zbyte) * SQUEEZESLOPE[line]) / 72;
    int32_t d = mirror - own;
    int32_t ad = absval(d);
    if (ad <= gap)
        return 0;
    int32_t a = int32_t((int64_t(ratio) * ad) >> 17);
    int32_t b = (ad - gap) >> 1;
    int32_t s = a < b ? a : b;
    return d < 0 ? -s : s;
}

// A byte-table position: own entry and the mirror slot's entry of the same table.
// Inlined into its few callers: every player asks for it each step.
[[gnu::always_inline]] inline void bytespot(const MATCHPLAYER* p, const SIDE& side, const uint8_t* table,
                                            int32_t entrysize, int32_t offset, bool user, SIMPOINT* out)
{
    int32_t slot = validslot(p->homeslot);
    const uint8_t* e = table + entrysize * slot + offset;
    const uint8_t* m = table + entrysize * MIRROR[slot] + offset;
    int32_t px = int8_t(e[0]), pz = int8_t(e[1]), q = int8_t(m[0]);
    int32_t x = px + squeeze(lineratio(side, slot), px, q, SLOTPLACES[size_t(slot)].line, pz);
    int32_t z = pz;
    if (user) {
        x += st.useroffsets[side.team][slot][0] >> 1;
        z += st.useroffsets[side.team][slot][1] >> 1;
    }
    finish(side.end, fixmul(x, st.scales.bytex), fixmul(z, st.scales.bytez), out);
}

void wordspot(const MATCHPLAYER* p, const uint8_t* e, SIMPOINT* out)
{
    int32_t x = int16_t(getle16(e));
    int32_t z = int16_t(getle16(e + 2));
    finish(p, fixmul(x, st.scales.wordx), fixmul(z, st.scales.wordz), out);
}

void stay(MATCHPLAYER* p, SIMPOINT* out) { *out = p->mover.pos; }

// A spot not kept: the one before if it fits again (it becomes the kept one),
// else worked out and kept. Out of line, and given only what
// cannot be read again, so that a spot found kept, as most are, saves and
// restores no registers for this work.
[[gnu::noinline]] void newopenplayspot(const MATCHPLAYER* p, int32_t zone, uint32_t key, SIMPOINT* out)
{
    const SIDE side = sideof(p);
    const int32_t slot = validslot(p->homeslot);
    SPOTMEMO& memo = st.spots[side.team][slot];
    SPOTMEMO& before = st.before[side.team][slot];
    if (before.key == key && before.halfwidth == pitch.halfwidth && before.halflength == pitch.halflength) {
        *out = before.spot;
        std::swap(memo, before);
        return;
    }
    bytespot(p, side, st.tables[FORMTABLE_PLAY], FORM_PLAYENTRY, zone * 2, true, out);
    before = memo;
    memo = {key, pitch.halfwidth, pitch.halflength, *out};
}

[[gnu::always_inline]] inline void openplayzone(MATCHPLAYER* p, const SIDE& side, int32_t zone, SIMPOINT* out)
{
    const uint8_t* table = st.tables[FORMTABLE_PLAY];
    if (!table || zone < 0 || zone >= FORM_ZONES) {
        stay(p, out);
        return;
    }
    const int32_t slot = validslot(p->homeslot);
    const int32_t count = linecount(side, slot);
    const uint32_t key = 1u | uint32_t(zone) << 1 | uint32_t(side.end) << 10 |
        uint32_t(uint32_t(count) < 5u ? count : 5) << 11 | uint32_t(pitch.venue == VENUE_INDOOR) << 14;
    const SPOTMEMO& memo = st.spots[side.team][slot];
    if (memo.key == key && memo.halfwidth == pitch.halfwidth && memo.halflength == pitch.halflength) {
        *out = memo.spot;
        return;
    }
    newopenplayspot(p, zone, key, out);
}

void openplay(MATCHPLAYER* p, SIMPOINT* out)
{
    const SIDE side = sideof(p);
    openplayzone(p, side, ballstate.zone[side.end], out);
}

void fixedzone(MATCHPLAYER* p, SIMPOINT* out) { openplayzone(p, sideof(p), inpossession(p) ? 188 : 111, out); }

void freekick(MATCHPLAYER* p, SIMPOINT* out)
{
    int32_t zone = ballstate.restartzone[endof(p)];
    if (p->state == PS::wall || !st.tables[FORMTABLE_FREEKICK] || zone < 0 || zone >= FORM_ZONES) {
        stay(p, out);
        return;
    }
    const uint8_t* e = st.tables[FORMTABLE_FREEKICK] + FORM_FREEKICKENTRY * validslot(p->homeslot) + zone * 8 +
        (inpossession(p) ? 0 : 4);
    wordspot(p, e, out);
}

void penalty(MATCHPLAYER* p, SIMPOINT* out)
{
    if (!st.tables[FORMTABLE_PENALTY]) {
        stay(p, out);
        return;
    }
    int32_t sz = ballstate.restartspot.z;
    bool attacking = endof(p) == 0 ? sz > 0 : sz < 0;
    const uint8_t* e = st.tables[FORMTABLE_PENALTY] + FORM_PENALTYENTRY * validslot(p->homeslot) + (attacking ? 4 : 0);
    wordspot(p, e, out);
    out->z += sz <= 0 ? 96 : -96;
    holdinside(out);
}

void shootout(MATCHPLAYER* p, SIMPOINT* out)
{
    if (p->index == 0) {
        *out = {pitch.halfwidth + 48, 0, pitch.halflength - 720};
        if (ballstate.restartspot.z < 0)
            out->z = -out->z;
        return;
    }
    int32_t i = p->index < 1 ? 1 : p->index > 10 ? 10 : p->index;
    *out = {32 * PATTERN[i - 1][0], 0, 32 * PATTERN[i - 1][1]};
    if (teamof(p) == 1)
        out->z = -out->z;
}

void gather(MATCHPLAYER* p, SIMPOINT* out)
{
    stay(p, out);
    const SIMPOINT* focus = matchstate.focus;
    const MATCHPLAYER* f = nullptr;
    for (const MATCHPLAYER& q : matchplayers)
        if (&q.mover.pos == focus)
            f = &q;
    if (!f || f == p || f->team != p->team)
        return;
    int32_t t = teamof(p);
    int32_t lead = matchstats.score[t] - matchstats.score[t ^ 1];
    bool late = matchclock.periodlength - matchclock.periodseconds < 60 || matchclock.periodkind == PERIOD_EXTRATIME;
    int32_t b = lead == 1 && late ? 4800 : 1440;
    const SIMPOINT& at = f->mover.pos;
    if (SIMMATH_octdistance(p->mover.pos.x - at.x, p->mover.pos.z - at.z) < b)
        SIMMATH_offsetpoint(&at, 192, p->slot * 64, out);
}

void offside(MATCHPLAYER*, SIMPOINT* out) { *out = {pitch.halfwidth + 1440, 0, 0}; }

void celebrate(MATCHPLAYER* p, SIMPOINT* out)
{
    stay(p, out);
    SIMPOINT at;
    if (!inpossession(p) || p->slot == 0 || !TEAM_gatherpoint(teamof(p), &at))
        return;
    int32_t dx = int32_t(uint32_t(SIMMATH_random()) % 144);
    if (SIMMATH_random() & 1)
        dx = -dx;
    int32_t dz = int32_t(uint32_t(SIMMATH_random()) % 144);
    if (SIMMATH_random() & 1)
        dz = -dz;
    *out = {at.x + dx, 0, at.z + dz};
}

constexpr FORMRULE RULES[18] = {
    FORM_getposition, freekick, freekick, fixedzone,        penalty, freekick, shootout, freekick,  stay,
    openplay,         stay,     stay,     FORM_getposition, gather,  offside,  offside,  celebrate, celebrate,
};

void forgetspots()
{
    std::memset(st.spots, 0, sizeof st.spots);
    std::memset(st.before, 0, sizeof st.before);
}

} // namespace

void FORM_reset() { st = {}; }

void FORM_locatetables(const void* archive, int32_t size, const uint8_t* out[5])
{
    for (int k = 0; k < 5; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%s.fmt", "GEN", FORM_SUFFIXES[k]);
        int32_t offset = 0, length = 0;
        locatebigentrya(archive, size, name, 0, &offset, &length, 1);
        if (length < FORM_TABLESIZES[k])
            LIBFAIL("match\\form", "FORM_locatetables - FORMATION TABLE %s TOO SHORT (%d OF %d BYTES)\n", name, length,
                    FORM_TABLESIZES[k]);
        out[k] = static_cast<const uint8_t*>(archive) + offset;
    }
}

void FORM_init(const void* kickoff, const void* play, const void* penalty, const void* freekick, const void* setpiece)
{
    st.tables[FORMTABLE_KICKOFF] = static_cast<const uint8_t*>(kickoff);
    st.tables[FORMTABLE_PLAY] = static_cast<const uint8_t*>(play);
    st.tables[FORMTABLE_PENALTY] = static_cast<const uint8_t*>(penalty);
    st.tables[FORMTABLE_FREEKICK] = static_cast<const uint8_t*>(freekick);
    st.tables[FORMTABLE_SETPIECE] = static_cast<const uint8_t*>(setpiece);
    forgetspots();
}

void FORM_scale()
{
    auto reduce = [](int32_t v, int32_t ref) {
        if (v <= ref)
            return v;
        int32_t r = v - (v - ref) / 4;
        return r < ref ? ref : r;
    };
    int32_t w = reduce(pitch.width, 2860);
    int32_t l = reduce(pitch.length, 5380);
    st.scales.bytex = int32_t((int64_t(32) * w << 16) / 2860);
    st.scales.bytez = int32_t((int64_t(32) * l << 16) / 5380);
    st.scales.wordx = int32_t((int64_t(w) << 16) / 2860);
    st.scales.wordz = int32_t((int64_t(l) << 16) / 5380);
    st.scales.zonex = pitch.width > 0 ? int32_t((int64_t(11) << 16) / pitch.width) : 0;
    st.scales.zonez = pitch.length > 0 ? int32_t((int64_t(21) << 16) / pitch.length) : 0;
    forgetspots();
}

int32_t FORM_getzone(const SIMPOINT* p, int32_t* zone0, int32_t* zone1)
{
    int64_t col = ((int64_t(st.scales.zonex) * p->x + 360448) >> 16) + 1;
    int64_t row = ((int64_t(st.scales.zonez) * p->z + 688128) >> 16) + 1;
    col = col < 0 ? 0 : col > FORM_COLUMNS - 1 ? FORM_COLUMNS - 1 : col;
    row = row < 0 ? 0 : row > FORM_ROWS - 1 ? FORM_ROWS - 1 : row;
    int32_t zone = int32_t(row * FORM_COLUMNS + col);
    if (zone0)
        *zone0 = zone;
    if (zone1)
        *zone1 = FORM_ZONES - 1 - zone;
    return zone;
}

void FORM_choosetactic(MATCHTEAM* team)
{
    // The formation comes from a set-up (a custom-team file, another
    // machine): only 0-8 have records.
    int32_t f = team->formation < 0 || team->formation > 8 ? 8 : team->formation;
    int32_t c = team->count < 1 ? 1 : team->count > 11 ? 11 : team->count;
    // The indoor shapes have no records for more than six.
    if (f >= 6 && c > 6) {
        c = 6;
        team->count = 6;
    }
    int32_t t = team->index == 1 ? 1 : 0;
    bool leading = matchstats.score[t] > matchstats.score[t ^ 1];
    int32_t record;
    if (c <= 5 || c == 7 || (c == 6 && f < 4))
        record = c;
    else if (c == 6)
        record = 36 + (f - 4);
    else if (f >= 4)
        record = 0;
    else
        record = LARGE[f][c - 8][leading ? 1 : 0];
    const TACTICROW& row = record ? TACTICS[record - 1] : WIDE[c - 8];
    TACTIC& tactic = formtactics[t];
    for (int k = 0; k < 5; ++k)
        tactic.counts[k] = row.counts[k];
    for (int s = 0; s < FORM_SLOTS; ++s)
        tactic.used[s] = (row.slots >> s) & 1;
}

void FORM_settactic(int32_t team, const TACTIC* record)
{
    if (team == 0 || team == 1)
        formtactics[team] = *record;
}

int32_t FORM_tacticbyte(int32_t team, int32_t slot)
{
    if ((team != 0 && team != 1) || slot < 0 || slot >= FORM_SLOTS)
        return 0;
    return formtactics[team].used[slot];
}

int32_t FORM_tacticword(int32_t team, int32_t k)
{
    if ((team != 0 && team != 1) || k < 0 || k > 4)
        return 0;
    return formtactics[team].counts[k];
}

int32_t FORM_line(int32_t slot)
{
    if (slot <= 0 || slot >= FORM_SLOTS)
        return 0;
    if (slot == 1)
        return 1;
    return 2 + (slot - 2) / 5;
}

void FORM_offsetlimit(int32_t* x, int32_t* z)
{
    int32_t limit = (pitch.venue == VENUE_INDOOR ? pitch.width / 8 : pitch.width / 18) / 16;
    *x = limit;
    *z = limit;
}

void FORM_setuseroffsets(int32_t team, const int8_t pairs[17][2])
{
    if (team != 0 && team != 1)
        return;
    int32_t lx, lz;
    FORM_offsetlimit(&lx, &lz);
    for (int s = 0; s < FORM_SLOTS; ++s)
        for (int k = 0; k < 2; ++k) {
            int32_t limit = k ? lz : lx;
            int32_t v = pairs[s][k];
            st.useroffsets[team][s][k] = int8_t(v > limit ? limit : v < -limit ? -limit : v);
        }
    forgetspots();
}

void FORM_getuseroffsets(int32_t team, int8_t pairs[17][2])
{
    if (team == 0 || team == 1)
        std::memcpy(pairs, st.useroffsets[team], sizeof st.useroffsets[team]);
}

void FORM_clearuseroffsets(int32_t team)
{
    if (team == 0 || team == 1)
        std::memset(st.useroffsets[team], 0, sizeof st.useroffsets[team]);
    forgetspots();
}

FORMRULE FORM_handler(int32_t phase) { return phase >= 0 && phase < 18 ? RULES[phase] : stay; }

void FORM_getposition(MATCHPLAYER* p, SIMPOINT* out)
{
    if (!st.tables[FORMTABLE_KICKOFF]) {
        stay(p, out);
        return;
    }
    bytespot(p, sideof(p), st.tables[FORMTABLE_KICKOFF], FORM_KICKOFFENTRY, inpossession(p) ? 2 : 0, false, out);
}

int32_t FORM_restartpositions(int32_t end, int32_t kind, SIMPOINT out[3])
{
    out[0] = {ballstate.restartspot.x, 0, ballstate.restartspot.z};
    if (kind < 0 || kind > 3 || !st.tables[FORMTABLE_SETPIECE])
        return 0;
    int32_t e = end == 1 ? 1 : 0;
    int32_t zone = ballstate.restartzone[e];
    if (zone < 0 || zone >= FORM_ZONES)
        return 0;
    // Kind 3 is the first entry of the next zone; the last zone has none.
    int32_t at = zone * FORM_SETPIECEZONE + kind * 4;
    if (zone == FORM_ZONES - 1 && kind == 3)
        at = zone * FORM_SETPIECEZONE;
    const uint8_t* entry = st.tables[FORMTABLE_SETPIECE] + at;
    for (int k = 0; k < 2; ++k) {
        int32_t x = fixmul(int8_t(entry[2 * k]), st.scales.bytex);
        int32_t z = fixmul(int8_t(entry[2 * k + 1]), st.scales.bytez);
        if (e)
            x = -x, z = -z;
        out[1 + k] = {x, 0, z};
    }
    return 1;
}

} // namespace kova
