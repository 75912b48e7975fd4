/*
 * Decides which squad member plays in each match record and in which formation slot, and carries
 * out swaps, substitutions and sendings-off. The state is in lineups: current holds the squad
 * index in a record, and pending the one waiting to replace it, equal to current when none waits.
 * Stamina lives in the match statistics and is copied into a player's sprint reserve when he takes
 * a record, so it must be written back before the record changes hands. LINEUP_init comes first,
 * as it sets the allowances. Choosing or reforming a team ends by rebuilding its partner table
 * from the slots.
 */
#include "engine/lineup.h"

#include "lib/sys/bytes.h"
#include "engine/condition.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "services/matchsetup.h"

namespace kova {

// Indexed by team. The goalkeeper and the field players have separate counters, so a change in
// goal does not use up a field substitution.
LINEUP lineups[2];

namespace {

// 9 in 16.16 fixed point, given to whoever holds slot 0 in place of a speed worked out from the
// player.
constexpr int32_t KEEPERSPEED = 9 << 16;

// One slot to fill with the candidates it accepts, as a bit mask for each of the first three
// passes.
struct FILLROW {
    int32_t slot;
    // Bit n accepts database position n, so 20 accepts positions 2 and 4. A mask of 0 accepts
    // nobody and leaves the slot for a later pass.
    int32_t squad[3];
    // Bit n accepts the player now in slot n, so 16384 means slot 14.
    int32_t pitch[3];
};

// The order counts twice: earlier rows get first choice, and a filled row takes the next free
// record number. Slot 5, for example, takes no squad member in the first pass, position 3 in the
// second and 2 or 4 in the third.
constexpr FILLROW FILLORDER[17] = {
    {0, {1, 0, 0}, {1, 0, 0}},
    {1, {2, 8, 20}, {2, 16, 40}},
    {4, {2, 8, 20}, {16, 42, 68}},
    {5, {0, 8, 20}, {32, 16, 64}},
    {3, {0, 8, 16}, {8, 16, 4}},
    {14, {0, 512, 1280}, {16384, 40960, 69632}},
    {15, {0, 512, 1280}, {32768, 16384, 65536}},
    {13, {0, 512, 1024}, {8192, 16384, 4096}},
    {9, {0, 64, 160}, {512, 1280, 2176}},
    {10, {0, 64, 32}, {1024, 512, 2048}},
    {8, {0, 64, 128}, {256, 512, 128}},
    {16, {0, 256, 32}, {65536, 32768, 2048}},
    {12, {0, 1024, 128}, {4096, 8192, 128}},
    {11, {0, 32, 256}, {2048, 1024, 65536}},
    {7, {0, 128, 1024}, {128, 256, 4096}},
    {6, {0, 4, 40}, {64, 32, 2064}},
    {2, {0, 16, 136}, {4, 8, 144}},
};

// Marks an empty cell; 0 cannot, because it is the goalkeeper's slot.
constexpr int8_t N = -1;
// The slots a player wants as partners, by mood table, own slot and rank. In the first table slot
// 1 wants 9, 5, 3 and 4.
constexpr int8_t PARTNERS[3][17][4] = {
    {{N, N, N, N}, {9, 5, 3, 4}, {8, 3, 7, N}, {8, 4, 2, N}, {9, 5, 3, N}, {10, 6, 4, N}, {10, 11, 5, N},
     {8, 3, 2, 4}, {8, 4, 2, 3}, {14, 5, 3, 4}, {10, 6, 4, 5}, {10, 6, 5, 4}, {N, 8, 7, 9}, {N, 9, 7, 8},
     {N, 10, 8, 9}, {N, 11, 9, 10}, {N, 11, 10, 9}},
    {{N, N, N, N}, {9, 5, 3, 4}, {8, 3, 7, N}, {8, 4, 2, N}, {9, 5, 3, N}, {10, 6, 4, N}, {10, 11, 5, N},
     {13, 8, 12, 3}, {13, 9, 7, 3}, {14, 10, 8, 4}, {15, 11, 9, 5}, {15, 16, 10, 5}, {13, 8, 7, 9}, {14, 9, 7, 8},
     {N, 10, 8, 9}, {14, 11, 9, 10}, {15, 11, 10, 9}},
    {{N, N, N, N}, {9, 5, 3, 4}, {8, 3, 7, N}, {8, 4, 2, N}, {9, 5, 3, N}, {10, 6, 4, N}, {10, 11, 5, N},
     {13, 8, 12, 3}, {13, 9, 7, 3}, {14, 10, 8, 4}, {15, 11, 9, 5}, {15, 16, 10, 5}, {N, 13, 7, 8}, {N, 14, 12, 8},
     {N, 15, 13, 9}, {N, 16, 14, 10}, {N, 11, 15, 10}},
};

constexpr int8_t FALLBACK[17][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},     {4, 5, 3, 9, N, N, N, N},     {7, 12, N, N, N, N, N, N},
    {2, 8, 13, 4, N, N, N, N},    {5, 3, 9, 10, 8, N, N, N},    {6, 10, 15, 4, N, N, N, N},
    {11, 16, N, N, N, N, N, N},   {2, 12, 8, N, N, N, N, N},    {9, 7, 3, 13, N, N, N, N},
    {10, 8, 4, 5, 3, 14, 15, 13}, {9, 11, 5, 15, N, N, N, N},   {6, 16, 10, N, N, N, N, N},
    {7, 2, 13, N, N, N, N, N},    {14, 12, 8, 9, N, N, N, N},   {9, 15, 13, 10, 8, 4, 5, 3},
    {14, 16, 10, 9, N, N, N, N},  {11, 6, 15, N, N, N, N, N},
};

bool validteam(int32_t t) { return t == 0 || t == 1; }
// Accepts all 11 records even when fewer are on the pitch; code that needs a player in play must
// compare with teamcount.
bool validrecord(int32_t p) { return p >= 0 && p < 11; }
bool validsquad(int32_t b) { return b >= 0 && b < 16; }

// Clamped because the result bounds loops over arrays of 11.
int32_t teamcount(int32_t t)
{
    int32_t c = matchteams[t].count;
    return c < 0 ? 0 : c > 11 ? 11 : c;
}

// Points into the live statistics, and apply hands the same pointer to the player as his
// attributes. The index is not checked here.
uint8_t* statsrecord(int32_t t, int32_t b) { return matchstats.teamstats[t].players[b]; }

// Writes a record's remaining stamina back to its squad member.
void savestamina(int32_t t, int32_t p)
{
    int32_t b = lineups[t].current[p];
    if (!validsquad(b))
        return;
    const MATCHPLAYER* mp = matchteams[t].players[p];
    // One stamina point is 3,600 of reserve and the division drops the rest: 359,999 is stored as
    // 99 and comes back as 356,400.
    putle16(statsrecord(t, b) + PS_STAMINA, uint32_t(mp->mover.sprintreserve / 3600));
}

// Puts squad member b into record p without saving the outgoing member.
void apply(int32_t t, int32_t p, int32_t b)
{
    LINEUP& l = lineups[t];
    // Setting both also cancels any change waiting for this record.
    l.pending[p] = l.current[p] = b;
    MATCHPLAYER* mp = matchteams[t].players[p];
    mp->dbplayer = matchsetup.side[t].squad[b];
    mp->attrs = statsrecord(t, b);
    // Must follow the attrs assignment, since the speeds are read through it. The slot must be set
    // by then too, because slot 0 gets the fixed speed.
    LINEUP_setspeeds(mp);
    MOVER& m = mp->mover;
    m.sprintticks = 0;
    m.sprintrequest = 0;
    // The largest 16-bit stamina gives 235,926,000, which fits in int32_t.
    m.sprintreserve = int32_t(getle16(mp->attrs + PS_STAMINA) * 3600u);
}

int32_t positionclass(int32_t t, int32_t b)
{
    const uint8_t* db = matchsetup.side[t].squad[b];
    // 255 is beyond the bits of a mask, so an empty squad place matches only -1.
    return db ? db[DBPLAYER_POSITION] : 255;
}

bool isstarter(int32_t t, int32_t b)
{
    const uint8_t* team = matchsetup.side[t].team;
    if (!team)
        return false;
    // Two runs of 16 flags lie one after the other, outdoor from byte 63 and the other from 79.
    return team[(matchsetup.outdoor ? 63 : 79) + b] != 0;
}

int32_t squadrating(int32_t t, int32_t b)
{
    const uint8_t* db = matchsetup.side[t].squad[b];
    return db ? db[DBPLAYER_ATTRIBUTES] : 0;
}

// The bound of 31 keeps the shift defined for a position of 255.
bool inmask(int32_t bit, int32_t mask) { return mask == -1 || (bit >= 0 && bit < 31 && (mask >> bit) & 1); }

// The squad member for a mask among the free ones: the database's starters
// first, then the highest rating; the first on a tie.
int32_t choosesquad(int32_t t, const bool freesquad[16], int32_t mask)
{
    int32_t found[16], n = 0;
    for (int32_t b = 0; b < 16; ++b)
        if (freesquad[b] && inmask(positionclass(t, b), mask))
            found[n++] = b;
    if (n == 0)
        return -1;
    if (n == 1)
        return found[0];
    // One starter among the candidates rules out every non-starter, however high his rating.
    bool anystarter = false;
    for (int32_t i = 0; i < n; ++i)
        anystarter |= isstarter(t, found[i]);
    int32_t best = -1, bestrating = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (anystarter && !isstarter(t, found[i]))
            continue;
        int32_t r = squadrating(t, found[i]);
        // The strict comparison keeps the lower squad index on a tie, and starting from -1 lets a
        // rating of 0 win.
        if (r > bestrating) {
            bestrating = r;
            best = found[i];
        }
    }
    return best;
}

// The record now on the pitch for a mask of current slots: the highest tenth
// match attribute.
int32_t choosepitch(int32_t t, const bool freerecord[11], const int32_t slots[11], int32_t mask)
{
    int32_t best = -1, bestvalue = -1;
    // Records beyond the count are not looked at, so a sent-off player is never chosen.
    for (int32_t q = 0; q < teamcount(t); ++q) {
        if (!freerecord[q] || !inmask(slots[q], mask))
            continue;
        int32_t v = statsrecord(t, lineups[t].current[q])[PS_ATTRIBUTES + 9];
        if (v > bestvalue) {
            bestvalue = v;
            best = q;
        }
    }
    return best;
}

// Call this before the member is put in, because the speeds set then depend on the slot.
void setslotof(MATCHPLAYER* p, int32_t slot)
{
    p->slot = p->homeslot = slot;
    p->line = FORM_line(slot);
}

// Fills the records of the team in the fill order. Mode 0: from the squad;
// 1: from the squad members on the pitch; 2: the players on the pitch by
// their current slots.
void fill(int32_t t, int32_t mode)
{
    MATCHTEAM& team = matchteams[t];
    LINEUP& l = lineups[t];
    const int32_t count = teamcount(t);
    bool freesquad[16] = {};
    bool freerecord[11] = {};
    int32_t slots[11], members[11];
    // Copies the old slots and members first: the loop below overwrites records from 0 up while
    // later choices still ask who stood where.
    for (int32_t q = 0; q < 11; ++q) {
        slots[q] = team.players[q]->slot;
        members[q] = l.current[q];
    }
    if (mode == 0) {
        for (int32_t b = 0; b < 16; ++b)
            freesquad[b] = matchhooks.barred(t, b) == 0;
    } else {
        for (int32_t q = 0; q < count; ++q) {
            freerecord[q] = true;
            if (validsquad(members[q]))
                freesquad[members[q]] = true;
        }
        // Everyone's stamina is stored before anyone moves. A member going from record 5 to record
        // 0 is loaded from the statistics, so his current reserve must be there already.
        for (int32_t q = 0; q < count; ++q)
            savestamina(t, q);
    }
    bool slotfree[FORM_SLOTS];
    for (bool& s : slotfree)
        s = true;
    int32_t r = 0;
    // The first three passes use the masks in turn and the fourth accepts anyone still free, so a
    // slot without a natural candidate is filled last. If the candidates run out, the remaining
    // records keep what they had.
    for (int32_t pass = 0; pass < 4 && r < count; ++pass) {
        for (const FILLROW& row : FILLORDER) {
            if (r >= count)
                break;
            // A slot is filled once, and one whose tactic byte is zero is not filled.
            if (!slotfree[row.slot] || !FORM_tacticbyte(t, row.slot))
                continue;
            int32_t b;
            if (mode == 2) {
                int32_t q = choosepitch(t, freerecord, slots, pass < 3 ? row.pitch[pass] : -1);
                if (q < 0)
                    continue;
                freerecord[q] = false;
                b = members[q];
            } else {
                b = choosesquad(t, freesquad, pass < 3 ? row.squad[pass] : -1);
                if (b < 0)
                    continue;
                freesquad[b] = false;
            }
            slotfree[row.slot] = false;
            MATCHPLAYER* p = team.players[r];
            setslotof(p, row.slot);
            if (mode == 0)
                LINEUP_setslot(t, r, b);
            else
                apply(t, r, b);
            // Moves on only when a row found someone, so the filled records have no gaps and a
            // skipped slot can be tried again in the next pass.
            ++r;
        }
    }
}

} // namespace

// Needs the slot and the attributes in place. Missing attributes count as rating 0, and ratings
// above 20 are cut to 20 before the tables are read.
void LINEUP_setspeeds(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    m.basespeed = p->slot == 0 ? KEEPERSPEED : PLAYER_basespeed(p);
    m.maxspeed = m.basespeed;
    int32_t r = p->attrs ? p->attrs[PS_ATTRIBUTES] : 0;
    r = r > 20 ? 20 : r;
    m.accel = MATCHSTATS_accel()[r];
    // Rating 0 reads the entry before the ramp: the third ramp's last.
    m.sprintbonus = MATCHSTATS_ramp(3)[r - 1];
}

void LINEUP_init(int32_t t)
{
    if (!validteam(t))
        return;
    LINEUP& l = lineups[t];
    l = {};
    l.keeperleft = matchsetup.changelimit;
    l.fieldleft = matchsetup.sublimit;
    for (int32_t i = 0; i < 11; ++i) {
        l.current[i] = l.pending[i] = i;
        // The records are fresh: each carries its first member's stamina, so
        // that the line-up's write-backs do not wipe the squad's.
        matchteams[t].players[i]->mover.sprintreserve = int32_t(getle16(statsrecord(t, i) + PS_STAMINA) * 3600u);
    }
    LINEUP_auto(t);
}

void LINEUP_auto(int32_t t)
{
    if (!validteam(t))
        return;
    fill(t, 0);
    LINEUP_partners(t);
}

void LINEUP_reform(int32_t t, int32_t mode)
{
    if (!validteam(t))
        return;
    // Mode 1 matches players by their database position; any other value goes by the slots they
    // hold now.
    fill(t, mode == 1 ? 1 : 2);
    LINEUP_partners(t);
}

// The save must come first, since apply replaces both the member index and the reserve it is
// computed from. Indices out of range change nothing.
void LINEUP_setslot(int32_t t, int32_t p, int32_t b)
{
    if (!validteam(t) || !validrecord(p) || !validsquad(b))
        return;
    savestamina(t, p);
    apply(t, p, b);
}

// An invalid entry leaves that record's pending member as it was, and the second loop then brings
// in whatever is pending. Substitution allowances are not touched and duplicates are not looked
// for, so the caller must pass distinct members.
void LINEUP_setall(int32_t t, const int32_t squadindices[11])
{
    if (!validteam(t))
        return;
    for (int32_t p = 0; p < 11; ++p)
        if (validsquad(squadindices[p]))
            lineups[t].pending[p] = squadindices[p];
    for (int32_t p = 0; p < 11; ++p)
        LINEUP_setslot(t, p, lineups[t].pending[p]);
}

void LINEUP_getcurrent(int32_t t, int32_t out[11])
{
    for (int32_t p = 0; p < 11; ++p)
        out[p] = LINEUP_currentof(t, p);
}

void LINEUP_getpending(int32_t t, int32_t out[11])
{
    for (int32_t p = 0; p < 11; ++p)
        out[p] = LINEUP_pendingof(t, p);
}

// Returns 0 for bad arguments, which is also a real squad index, so a caller cannot tell the two
// apart.
int32_t LINEUP_currentof(int32_t t, int32_t p)
{
    if (!validteam(t) || !validrecord(p))
        return 0;
    int32_t s = lineups[t].current[p];
    return validsquad(s) ? s : 0;
}

int32_t LINEUP_pendingof(int32_t t, int32_t p)
{
    if (!validteam(t) || !validrecord(p))
        return 0;
    int32_t s = lineups[t].pending[p];
    return validsquad(s) ? s : 0;
}

// Returns 1 when the players were swapped or the change was accepted, and 0 when it was refused or
// the member already holds the record.
int32_t LINEUP_request(int32_t t, int32_t p, int32_t b)
{
    if (!validteam(t) || !validrecord(p) || !validsquad(b))
        return 0;
    LINEUP& l = lineups[t];
    if (b == l.current[p])
        return 0;
    // Only the records within the team's count are on the pitch: those
    // beyond it (a sent-off player, the records a six-a-side team leaves
    // empty) hold squad members who come on only as substitutes.
    const int32_t count = teamcount(t);
    for (int32_t q = 0; q < count; ++q) {
        if (q != p && l.current[q] == b) {
            // A member already on the pitch trades places at once and costs no substitution. This
            // call comes first because it reads l.current[p], which the next one overwrites.
            LINEUP_setslot(t, q, l.current[p]);
            LINEUP_setslot(t, p, b);
            return 1;
        }
    }
    if (!matchhooks.mayenter(t, b))
        return 0;
    const bool keeper = matchteams[t].players[p]->slot == 0;
    // Waiting changes count against the allowance: with 2 left and 2 waiting, a third is refused.
    if (keeper ? l.keeperleft <= l.keeperpending : l.fieldleft <= l.fieldpending)
        return 0;
    // A second request for the same record replaces the first.
    if (l.pending[p] == l.current[p])
        (keeper ? l.keeperpending : l.fieldpending) += 1;
    l.pending[p] = b;
    // Indoors the change is made at once; outdoors it waits for a later LINEUP_dosubstitution.
    if (!matchsetup.outdoor)
        LINEUP_dosubstitution(t);
    return 1;
}

// Makes one change per call, the lowest waiting record first, and returns 1 if it made one, so a
// caller can repeat it until it returns 0.
int32_t LINEUP_dosubstitution(int32_t t)
{
    if (!validteam(t))
        return 0;
    LINEUP& l = lineups[t];
    if (l.keeperpending + l.fieldpending <= 0)
        return 0;
    for (int32_t p = 0; p < 11; ++p) {
        if (l.pending[p] == l.current[p])
            continue;
        const bool keeper = matchteams[t].players[p]->slot == 0;
        // Must run before LINEUP_setslot, while current still names the player going off.
        matchhooks.substitutedoff(t, l.current[p]);
        LINEUP_setslot(t, p, l.pending[p]);
        if (keeper) {
            l.keeperpending -= 1;
            l.keeperleft -= 1;
        } else {
            l.fieldpending -= 1;
            l.fieldleft -= 1;
        }
        return 1;
    }
    return 0;
}

int32_t LINEUP_haspending(int32_t t, int32_t p)
{
    if (!validteam(t) || !validrecord(p))
        return 0;
    const LINEUP& l = lineups[t];
    return l.pending[p] != l.current[p] && l.keeperpending + l.fieldpending > 0;
}

// Counts waiting records from 0, team 0 before team 1. With two waiting in team 0, n = 2 gives the
// first of team 1. The team pointer may be null.
int32_t LINEUP_pendingslot(int32_t n, int32_t* team)
{
    for (int32_t t = 0; t < 2; ++t)
        for (int32_t p = 0; p < 11; ++p)
            if (LINEUP_haspending(t, p) && n-- == 0) {
                if (team)
                    *team = t;
                return p;
            }
    return LINEUP_NONE;
}

// Only proposes a member: neither pending nor the counters change, so the result still has to be
// passed to LINEUP_request.
int32_t LINEUP_choosesubstitute(int32_t t, int32_t p)
{
    if (!validteam(t) || !validrecord(p))
        return LINEUP_NONE;
    const LINEUP& l = lineups[t];
    const bool keeper = matchteams[t].players[p]->slot == 0;
    if (keeper ? l.keeperleft <= l.keeperpending : l.fieldleft <= l.fieldpending)
        return LINEUP_NONE;
    // The host chooses by squad slot: the one the record now holds.
    int32_t b = matchhooks.pickbench(t, l.current[p]);
    return validsquad(b) ? b : LINEUP_NONE;
}

void LINEUP_sendoff(int32_t t, int32_t p)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t count = teamcount(t);
    // A team of three or fewer loses nobody, and a record that is already off the pitch is
    // refused.
    if (count <= 3 || p < 0 || p >= count)
        return;
    LINEUP& l = lineups[t];
    MATCHPLAYER* gone = team.players[p];
    const int32_t current = l.current[p], pending = l.pending[p];
    // A waiting substitution for the sent-off record lapses with him.
    if (pending != current)
        (gone->slot == 0 ? l.keeperpending : l.fieldpending) -= 1;
    // Closes the gap so that the players in play stay in records 0 to count - 1. With 11 players
    // and p = 4, records 5 to 10 move to 4 to 9 and the sent-off player goes to 10. Record numbers
    // kept from before the call may then mean someone else.
    for (int32_t q = p; q < count - 1; ++q) {
        team.players[q] = team.players[q + 1];
        team.players[q]->index = q;
        l.current[q] = l.current[q + 1];
        l.pending[q] = l.pending[q + 1];
    }
    team.players[count - 1] = gone;
    gone->index = count - 1;
    gone->flags |= PF::offpitch;
    l.current[count - 1] = l.pending[count - 1] = current;
    team.count = count - 1;
}

void LINEUP_partners(int32_t t)
{
    if (!validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    const int32_t count = teamcount(t);
    const int32_t mood = team.mood;
    // Mood 0 uses the first table, 1 and 2 the second, and any other value the third.
    const int8_t(*table)[4] = PARTNERS[mood == 0 ? 0 : mood == 1 || mood == 2 ? 1 : 2];
    int32_t byslot[FORM_SLOTS];
    for (int32_t& s : byslot)
        s = -1;
    // Runs backwards so that the lowest record wins if two players share a slot.
    for (int32_t i = count - 1; i >= 0; --i) {
        int32_t s = team.players[i]->slot;
        if (s >= 0 && s < FORM_SLOTS)
            byslot[s] = i;
    }
    // Clears the rows of unoccupied slots too, so no partner from an earlier formation remains.
    for (auto& row : team.partners)
        for (int32_t& w : row)
            w = LINEUP_NONE;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t own = team.players[i]->slot;
        if (own < 0 || own >= FORM_SLOTS)
            continue;
        bool taken[11] = {};
        for (int32_t k = 0; k < 4; ++k) {
            // A partner slot must be occupied, must not be the player's own, and its holder must
            // not already be his partner.
            auto usable = [&](int32_t s) {
                return s >= 0 && s != own && byslot[s] >= 0 && !taken[byslot[s]];
            };
            int32_t s = table[own][k];
            int32_t found = -1;
            if (s < 0) {
                found = -1;
            } else if (usable(s)) {
                found = byslot[s];
            } else {
                // If slot 1 wants 9 and slots 9, 10, 8 and 4 are empty, 5 stands in. The next
                // wish, 5 itself, is then taken and 6 is tried. If nothing fits, the entry stays
                // LINEUP_NONE.
                for (int32_t f = 0; f < 8; ++f) {
                    int32_t g = FALLBACK[s][f];
                    if (g < 0)
                        break;
                    if (usable(g)) {
                        found = byslot[g];
                        break;
                    }
                }
            }
            if (found >= 0) {
                taken[found] = true;
                // The row is the player's slot but the value stored is a record index, so the
                // table must be rebuilt when either changes.
                team.partners[own][k] = found;
            }
        }
    }
}

} // namespace kova
