/*
 * Keeps each player's cards, bars and substitutions as bits in one discipline byte of the match
 * statistics, and answers who may play from those bits. Before the clock starts in a competition
 * match, the squad's suspension and injury tables decide instead, and a suspended player who is
 * refused also gets the barred bit. From then on that bit alone carries the ban. The choice of a
 * substitute builds on the same checks, so asking can itself write to the statistics.
 */
#include "engine/discipline.h"

#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

int32_t TEAMSEL_indoor = 0;

namespace {

// Substitute groups by position kind 0-10.
constexpr int32_t GROUPS[11] = {0, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};

bool valid(int32_t team, int32_t slot) { return (team == 0 || team == 1) && slot >= 0 && slot < 16; }

uint8_t& discipline(int32_t team, int32_t slot) { return matchstats.teamstats[team].players[slot][PS_DISCIPLINE]; }

bool enoughplayers(int32_t team)
{
    // The test is strict: outdoors a side of 7 can lose a player and a side of 6 cannot; indoors
    // the limits are 4 and 3.
    return matchteams[team].count > (TEAMSEL_indoor ? 3 : 6);
}

bool competition() { return matchsetup.gametype >= GAME_SEASON && matchsetup.gametype <= GAME_PLAYOFF; }
bool nobodybarred() { return matchsetup.gametype == GAME_PRACTICE || matchsetup.gametype == GAME_DEMO; }

int32_t positionof(int32_t team, int32_t slot)
{
    const uint8_t* p = matchsetup.side[team].squad[slot];
    const int32_t k = p ? p[DBPLAYER_POSITION] : 1;
    // Capping at 10 keeps the result a valid index into GROUPS.
    return k <= 10 ? k : 10;
}

int32_t ratingof(int32_t team, int32_t slot)
{
    const uint8_t* p = matchsetup.side[team].squad[slot];
    return p ? p[DBPLAYER_ATTRIBUTES] : 0;
}

} // namespace

void RULES_bookplayer(int32_t team, int32_t slot, int32_t card)
{
    if (!valid(team, slot))
        return;
    // A reference, so the bits set below go straight into the match statistics.
    uint8_t& d = discipline(team, slot);
    const bool enough = enoughplayers(team);
    if (card == 1) {
        if (d & DB::booked) {
            d |= DB::bookedtwice;
            if (enough)
                d |= DB::barred;
        } else {
            d |= DB::booked;
        }
    } else if (card == 2) {
        d |= DB::red;
        if (enough)
            d |= DB::barred;
    }
    // Recorded even when the side is too short for the player to be barred.
    matchbooking = {card, slot, team};
}

int32_t RULES_isavailable(int32_t team, int32_t slot)
{
    if (!valid(team, slot) || nobodybarred())
        return 0;
    if (competition() && matchclock.matchseconds == 0) {
        if (matchsquad[team].suspended[slot]) {
            discipline(team, slot) |= DB::barred;
            return 1;
        }
        // At second 0 the suspension table has the last word; a barred bit already set is not
        // looked at.
        return 0;
    }
    return (discipline(team, slot) & DB::barred) ? 1 : 0;
}

int32_t RULES_isselectable(int32_t team, int32_t slot)
{
    if (!valid(team, slot))
        return 0;
    const MATCHSQUAD& q = matchsquad[team];
    const int32_t need = TEAMSEL_indoor ? 6 : 11;
    int32_t n = 16 - q.injuredcount - q.suspendedcount;
    const bool injuredin = n < need;
    // The injured are let back in first, and the suspended only if that still falls short.
    // Outdoors, 3 injured and 3 suspended give 10, then 13, so the suspended stay out; 2 and 6
    // give 8, then 10, so both are let in.
    if (injuredin)
        n += q.injuredcount;
    const bool suspendedin = n < need;
    if (nobodybarred())
        return 0;
    if (competition() && matchclock.matchseconds == 0) {
        if (q.suspended[slot] && !suspendedin) {
            discipline(team, slot) |= DB::barred;
            return 1;
        }
        // Refused without the barred bit, so injury does not count against him once the clock
        // runs.
        if (q.injured[slot] && !injuredin)
            return 1;
        return 0;
    }
    return (discipline(team, slot) & DB::barred) ? 1 : 0;
}

int32_t RULES_nohook(int32_t, int32_t) { return 0; }

void RULES_substitutedoff(int32_t team, int32_t slot)
{
    if (valid(team, slot) && matchsetup.skill == 2 && matchsetup.gametype != GAME_PRACTICE)
        discipline(team, slot) |= DB::subbedoff;
}

int32_t RULES_iseligible(int32_t team, int32_t slot)
{
    if (!valid(team, slot))
        return 0;
    return RULES_isavailable(team, slot) == 0 && !(discipline(team, slot) & DB::subbedoff);
}

int32_t RULES_pickbench(int32_t team, int32_t slot)
{
    if (!valid(team, slot))
        return LINEUP_NONE;
    bool onpitch[16] = {};
    const int32_t count = matchteams[team].count < 0 ? 0 : matchteams[team].count > 11 ? 11 : matchteams[team].count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = lineups[team].current[i];
        if (c >= 0 && c < 16)
            onpitch[c] = true;
    }
    bool candidate[16] = {};
    bool any = false;
    for (int32_t s = 0; s < 16; ++s) {
        candidate[s] = !onpitch[s] && RULES_iseligible(team, s);
        any = any || candidate[s];
    }
    if (!any)
        return LINEUP_NONE;
    // A keeper is replaced only by a keeper, the first in slot order whatever his rating.
    if (positionof(team, slot) == 0) {
        for (int32_t s = 0; s < 16; ++s)
            if (candidate[s] && positionof(team, s) == 0)
                return s;
        return LINEUP_NONE;
    }
    // Each goalkeeper is left out on his own test, neighbours included.
    for (int32_t s = 0; s < 16; ++s)
        if (candidate[s] && positionof(team, s) == 0)
            candidate[s] = false;
    const int32_t group = GROUPS[positionof(team, slot)];
    int32_t best = -1, bestall = -1;
    for (int32_t s = 0; s < 16; ++s) {
        if (!candidate[s])
            continue;
        // The strict comparison leaves a tie with the lower slot.
        if (bestall < 0 || ratingof(team, s) > ratingof(team, bestall))
            bestall = s;
        if (GROUPS[positionof(team, s)] == group && (best < 0 || ratingof(team, s) > ratingof(team, best)))
            best = s;
    }
    if (best >= 0)
        return best;
    return bestall >= 0 ? bestall : LINEUP_NONE;
}

} // namespace kova
