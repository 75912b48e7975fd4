// Screen 19: the squad order, the swap checks and the line-ups handed to
// the engine on leaving.
#include "match/session/pauselineup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "match/engine/form.h"
#include "match/engine/lineup.h"
#include "match/engine/match.h"
#include "match/engine/stats.h"
#include "match/view/model.h"
#include "match/view/preview.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Indexed by the attribute on show, 0 to 16, in the order PAUSE_lineupcolumns reads the values.
const std::array<int32_t, PAUSELINEUP_ATTRIBUTES> PAUSE_attributetexts = {
    964, 991, 95, 147, 789, 86, 96, 830, 155, 485, 971, 996, 729, 83, 396, 130, 825};
// Indexed by the result of PAUSE_lineupswap, so the order has to follow the LINEUPSWAP values.
const std::array<int32_t, 6> PAUSE_swaptexts = {1031, 174, 465, 670, 677, 771};

PAUSELINEUPSTATE PAUSE_lineup;

namespace {

constexpr int32_t ROLE_ONPITCH = 386;
constexpr int32_t ROLE_BENCH = 153;
constexpr int32_t MSG_FIRST = 922;
constexpr int32_t MSG_SECOND = 920;

// Held between 0 and 11 because the result bounds loops over arrays of eleven.
int32_t onpitch(int32_t side)
{
    int32_t n = matchteams[side].count;
    return n < 0 ? 0 : n > 11 ? 11 : n;
}

const uint8_t* squadrecord(int32_t side, int32_t squad)
{
    return squad >= 0 && squad < 16 ? matchsetup.side[side].squad[squad] : nullptr;
}

// A squad number without a record counts as no keeper.
int32_t iskeeper(int32_t side, int32_t squad)
{
    const uint8_t* r = squadrecord(side, squad);
    return r && r[DBPLAYER_POSITION] == 0;
}

const char* text(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

// The preview's slot of a line-up slot (the formation's used positions in
// order), or -1.
int32_t previewslot(int32_t side, int32_t slot)
{
    if (slot < 0 || slot >= onpitch(side) || !matchteams[side].players[size_t(slot)])
        return -1;
    // Counts the used positions that come before the player's own. With positions 0, 3 and 5 in
    // use, a player in position 5 gets 2.
    int32_t code = matchteams[side].players[size_t(slot)]->slot;
    int32_t n = 0;
    for (int32_t j = 0; j < FORM_SLOTS; ++j)
        if (FORM_tacticbyte(side, j)) {
            if (j == code)
                return n;
            ++n;
        }
    return -1;
}

} // namespace

// The answer is 0 in phase 12 and while the match is being reset at nil-nil. It decides whether
// swaps count against the limits and how they reach the engine.
int32_t PAUSE_lineupinplay()
{
    if (matchstate.phase == 12)
        return 0;
    return !(matchstate.phase == PHASE_RESET && matchstats.score[0] == 0 && matchstats.score[1] == 0);
}

// Joins two bytes, low byte first, into one number; a squad number out of range gives 0. Bit 0x20
// is the one that bars a player from swaps.
int32_t PAUSE_lineupstatus(int32_t side, int32_t squad)
{
    if (squad < 0 || squad >= 16)
        return 0;
    const uint8_t* p = matchstats.teamstats[side & 1].players[squad];
    return p[PS_DISCIPLINE] | p[PS_DISCIPLINE + 1] << 8;
}

// Builds the rows in three passes: players by formation position, players left over, then the
// bench with slot -1. It reads the working line-up, so swaps not yet handed to the engine show up.
void PAUSE_lineuporder(int32_t side)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    side &= 1;
    std::array<bool, 16> listed{};
    std::array<bool, 11> placed{};
    int32_t n = 0;
    // Refuses a squad number that is already listed. That is why the bench pass can simply offer
    // all sixteen: with eleven on the pitch, only the other five are added.
    auto add = [&](int32_t slot, int32_t squad) {
        if (n >= PAUSELINEUP_ROWS || squad < 0 || squad >= 16 || listed[size_t(squad)])
            return;
        listed[size_t(squad)] = true;
        if (slot >= 0)
            placed[size_t(slot)] = true;
        s.order[size_t(n++)] = {slot, squad};
    };
    // The players on the pitch in the order of the positions they play.
    const int32_t count = onpitch(side);
    for (int32_t j = 0; j < FORM_SLOTS; ++j) {
        if (!FORM_tacticbyte(side, j))
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const MATCHPLAYER* p = matchteams[side].players[size_t(i)];
            // Only the first player found in a position is taken here; a second one in the same
            // position is picked up by the next pass.
            if (p && p->slot == j && !placed[size_t(i)]) {
                add(i, s.working[side][i]);
                break;
            }
        }
    }
    // Anybody on the pitch in no used position, then the bench.
    for (int32_t i = 0; i < count; ++i)
        if (!placed[size_t(i)])
            add(i, s.working[side][i]);
    for (int32_t q = 0; q < 16; ++q)
        add(-1, q);
}

void PAUSE_lineupcolumns()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    for (int32_t r = 0; r < PAUSELINEUP_ROWS; ++r) {
        const LINEUPROW& row = s.order[size_t(r)];
        const uint8_t* rec = squadrecord(s.side, row.squad);
        const char* surname = MATCHSETUP_playername(s.side, row.squad);
        if (rec) {
            std::snprintf(s.number[r], sizeof s.number[r], "%d", rec[DBPLAYER_SHIRT]);
            const char* pos = LANG_positionname(int8_t(rec[DBPLAYER_POSITION]));
            std::snprintf(s.position[r], sizeof s.position[r], "%s", pos ? pos : "");
            // Attribute 16 has a place of its own in the record; the others lie in a row from
            // DBPLAYER_ATTRIBUTES.
            int32_t a = s.attribute == 16 ? DBPLAYER_ATTRIBUTE16 : DBPLAYER_ATTRIBUTES + s.attribute;
            std::snprintf(s.value[r], sizeof s.value[r], "%d", rec[a]);
            // The mark [*] shows the same bit that makes PAUSE_lineupswap refuse the player.
            const char* form = PAUSE_lineupstatus(s.side, row.squad) & 0x20 ? "%s, %c. [*]" : "%s, %c.";
            std::snprintf(s.name[r], sizeof s.name[r], form, surname ? surname : "", char(rec[DBPLAYER_INITIAL]));
        } else
            s.number[r][0] = s.position[r][0] = s.value[r][0] = s.name[r][0] = 0;
        std::snprintf(s.role[r], sizeof s.role[r], "%s", text(row.slot >= 0 ? ROLE_ONPITCH : ROLE_BENCH));
        // The lists take arrays of pointers, so each one is aimed at the text buffer of its row.
        s.numbers[size_t(r)] = s.number[r];
        s.positions[size_t(r)] = s.position[r];
        s.names[size_t(r)] = s.name[r];
        s.values[size_t(r)] = s.value[r];
        s.roles[size_t(r)] = s.role[r];
    }
}

// Exchanges the squad numbers of two rows while the slots stay where they are. All refusals come
// before the first counter is raised, so a refused swap changes nothing.
int32_t PAUSE_lineupswap(int32_t a, int32_t b)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    const int32_t side = s.side & 1;
    if (a < 0 || b < 0 || a >= PAUSELINEUP_ROWS || b >= PAUSELINEUP_ROWS)
        return LINEUPSWAP_NONE;
    LINEUPROW& ra = s.order[size_t(a)];
    LINEUPROW& rb = s.order[size_t(b)];
    // Two bench rows have no place to exchange; two rows on the pitch do and are let through.
    if (a == b || (ra.slot < 0 && rb.slot < 0))
        return LINEUPSWAP_NONE;
    if ((PAUSE_lineupstatus(side, ra.squad) | PAUSE_lineupstatus(side, rb.squad)) & 0x20)
        return LINEUPSWAP_EXCLUDED;
    const int32_t ka = iskeeper(side, ra.squad), kb = iskeeper(side, rb.squad);
    if (s.inplay) {
        // In play a side at its limit is refused every swap, including one between two players on
        // the pitch.
        if (s.substitutions[size_t(side)] >= matchsetup.sublimit)
            return LINEUPSWAP_SUBLIMIT;
        if (ka != kb)
            return LINEUPSWAP_KEEPER;
        if (ka && kb) {
            // At skill 0 the number of keeper changes is not limited, though it is still counted.
            if (s.keeperchanges[size_t(side)] >= matchsetup.changelimit && matchsetup.skill != 0)
                return LINEUPSWAP_KEEPERLIMIT;
            ++s.keeperchanges[size_t(side)];
        }
        // Only skill 2 counts substitutions, and only when one of the two comes from the bench.
        if (matchsetup.skill == 2 && (ra.slot < 0 || rb.slot < 0))
            ++s.substitutions[size_t(side)];
    } else if (ka != kb)
        return LINEUPSWAP_KEEPER;
    // Has to come before the rows are exchanged, since it reads the old squad numbers. If slot 4
    // holds squad 7 and the bench row holds 14, working[side][4] becomes 14 and the rows end as 4
    // with 14 and -1 with 7.
    if (ra.slot >= 0)
        s.working[side][ra.slot] = rb.squad;
    if (rb.slot >= 0)
        s.working[side][rb.slot] = ra.squad;
    std::swap(ra.squad, rb.squad);
    PAUSE_lineupcolumns();
    return LINEUPSWAP_DONE;
}

// With no row chosen yet, the next choice becomes the first of the pair; with one already chosen,
// the next choice completes the swap.
void PAUSE_lineuparm()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    if (s.first < 0) {
        s.armed = 1;
        s.message = MSG_FIRST;
    } else {
        s.pending = 1;
        s.message = MSG_SECOND;
    }
}

void PAUSE_lineupchoose(int32_t row)
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    if (row < 0 || row >= PAUSELINEUP_ROWS)
        return;
    // first is set whenever pending is, so this row is the second of the pair. The choice is
    // dropped even if the swap was refused, and the message tells why.
    if (s.pending) {
        s.message = PAUSE_swaptexts[size_t(PAUSE_lineupswap(s.first, row))];
        s.first = -1;
        s.pending = s.armed = 0;
        if (previewon)
            MODEL_markslot(-1);
        return;
    }
    s.first = row;
    if (s.armed) {
        s.pending = 1;
        s.message = MSG_SECOND;
    }
    // A bench row has slot -1, which previewslot passes on as -1, the value used above to take the
    // mark away.
    if (previewon)
        MODEL_markslot(previewslot(s.side, s.order[size_t(row)].slot));
}

// In play, only slots that differ from the engine's present line-up are requested, so an untouched
// side sends nothing. Before play the whole line-up is set at once. The models are brought into
// line after both sides are done.
void PAUSE_lineupapply()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    for (int32_t side = 0; side < 2; ++side) {
        if (s.inplay) {
            for (int32_t slot = 0; slot < onpitch(side); ++slot)
                if (s.working[side][slot] != LINEUP_currentof(side, slot))
                    LINEUP_request(side, slot, s.working[side][slot]);
        } else
            LINEUP_setall(side, s.working[side]);
    }
    MODEL_syncteams(0);
}

// Returns 0 and changes nothing if the owner does not have the other side. The working line-up of
// the side being left is kept, so its swaps still count in PAUSE_lineupapply.
int32_t PAUSE_lineupotherside()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    int32_t other = s.side ^ 1;
    if (!s.ownersides[size_t(other)])
        return 0;
    s.side = other;
    // The chosen row refers to the list of the old side, so it is dropped before the rows are
    // built again.
    s.first = -1;
    s.pending = s.armed = 0;
    // The order has to be built first, because the columns are filled from it row by row.
    PAUSE_lineuporder(s.side);
    PAUSE_lineupcolumns();
    int32_t count = 0;
    if (s.localsides[size_t(s.side)])
        MODEL_previewformation(s.side, matchteams[s.side].mood, &count);
    else
        MODEL_previewformation(0, -1, &count);
    return 1;
}

// Starts from the engine's present line-ups, so swaps that were not applied are lost. The counts
// of substitutions and keeper changes are not reset here and carry over from one visit to the
// next.
void PAUSE_lineupload()
{
    PAUSELINEUPSTATE& s = PAUSE_lineup;
    s.inplay = PAUSE_lineupinplay();
    // Side 0 comes first when the owner has it; otherwise side 1 is shown.
    s.side = s.ownersides[0] ? 0 : 1;
    LINEUP_getcurrent(0, s.working[0]);
    LINEUP_getcurrent(1, s.working[1]);
    s.first = -1;
    s.pending = s.armed = s.choosing = 0;
    s.message = 0;
    PAUSE_lineuporder(s.side);
    PAUSE_lineupcolumns();
}

void PAUSE_lineupinit() {}
void PAUSE_lineuptick() {}
void PAUSE_lineupdraw() {}

} // namespace kova
