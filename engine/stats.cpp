/*
 * Keeps the running record of a match in the global matchstats and builds the speed tables.
 * MATCHSTATS_init must come first: it clears the record, copies squad data into it and fills the
 * ramps. Later events add to counters and logs in place. Goals, cards and fouls name a player by
 * line-up slot, which LINEUP_currentof turns into the squad index that picks his record. A goal
 * may also shift team ratings and take a random draw, so it can affect play.
 */
#include "engine/stats.h"

#include <cstring>

#include "lib/sys/bytes.h"
#include "engine/ball.h"
#include "engine/condition.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/restart.h"
#include "services/matchsetup.h"

namespace kova {

MATCHSTATS matchstats;

// Only the first 21 values are set here; the ramps stay zero until buildramps runs. Ramp 0 read at
// entry -1 gives 31129.
int32_t speedtables[21 + 4 * 20] = {
    120,   4915,  4915,  4915,  4915,  6553,  8192,  9830,  11468, 13107, 14745,
    16384, 18022, 19660, 21299, 22937, 24576, 26214, 27852, 29491, 31129,
};

namespace {

constexpr int32_t RAMPENDS[4] = {589824, 471859, 432537, 163840};

void buildramps()
{
    for (int k = 0; k < 4; ++k) {
        int32_t e = RAMPENDS[k];
        // Each ramp starts at about 0.7 of its end: 589824 gives 412875. Five flat entries follow,
        // then fifteenths of the gap, truncated: entry 5 is 412875 + 176949 / 15 = 424671.
        int32_t s = fixmul(e, 45875);
        int32_t* ramp = speedtables + 21 + 20 * k;
        for (int i = 0; i < 5; ++i)
            ramp[i] = s;
        for (int i = 5; i < 19; ++i)
            ramp[i] = s + (e - s) * (i - 4) / 15;
        ramp[19] = e;
    }
}

// Appends to a full log by dropping its oldest entry.
void append(uint8_t (*log)[4], int32_t size, int32_t* count, uint8_t flags, uint8_t player, int32_t time)
{
    // A count outside 0..size empties the log, so the write below stays inside the array.
    if (*count < 0 || *count > size)
        *count = 0;
    if (*count == size) {
        std::memmove(log[0], log[1], size_t(size - 1) * 4);
        *count -= 1;
    }
    uint8_t* e = log[*count];
    e[0] = flags;
    e[1] = player;
    putle16(e + 2, uint32_t(time));
    *count += 1;
}

uint8_t* playerrecord(int32_t team, int32_t player)
{
    return matchstats.teamstats[team].players[LINEUP_currentof(team, player)];
}

void addle16(uint8_t* p, int32_t v) { putle16(p, getle16(p) + uint32_t(v)); }

bool validteam(int32_t t) { return t == 0 || t == 1; }

// One team-wide rating shift, n times.
void shift(int32_t team, int32_t lower, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        TEAM_shiftattributes(team, lower);
}

} // namespace

const int32_t* MATCHSTATS_accel() { return speedtables; }
const int32_t* MATCHSTATS_ramp(int32_t k) { return speedtables + 21 + 20 * k; }

void MATCHSTATS_init()
{
    std::memset(&matchstats, 0, sizeof matchstats);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 16; ++i) {
            uint8_t* r = matchstats.teamstats[t].players[i];
            putle32(r + PS_SQUADINDEX, uint32_t(i));
            const uint8_t* db = matchsetup.side[t].squad[i];
            // An empty squad place gets stamina 0. The byte is signed, so 0xFF is stored as -1
            // across both bytes.
            int32_t stamina = db ? int8_t(db[DBPLAYER_ATTRIBUTES + 14]) : 0;
            putle16(r + PS_STAMINA, uint32_t(stamina));
            r[PS_DISCIPLINE] = matchsquad[t].injured[i] ? 1 : 0;
        }
    buildramps();
}

void MATCHSTATS_loggoal(int32_t a, int32_t player, int32_t own, int32_t time)
{
    if (!validteam(a))
        return;
    int32_t other = a ^ 1;
    // Team a is the scorer's own side: an own goal scores for the other team, but the log and his
    // goal count stay with him.
    matchstats.score[own ? other : a] += 1;
    append(matchstats.goallog, GOALLOG_SIZE, &matchstats.goalcount, uint8_t(a | (own ? 2 : 0)),
           uint8_t(LINEUP_currentof(a, player)), time);
    addle16(playerrecord(a, player) + PS_GOALS, 1);
    if (own)
        return;
    // A match against the computer balances itself when one side is human.
    int32_t n = matchsetup.skill == 0 ? 2 : matchsetup.skill == 1 ? 1 : 0;
    if (n == 0)
        return;
    bool ahuman = matchteams[a].humans != 0;
    bool otherhuman = matchteams[other].humans != 0;
    if (!ahuman && otherhuman) {
        int32_t mode = matchsetup.side[a].sidemode;
        // The draw is taken only in mode 1. Each draw advances the shared generator, so reordering
        // these tests would change later random results.
        if (mode == 0 || mode >= 3 || (mode == 1 && !(SIMMATH_random() & 1)))
            shift(a, 1, n);
    } else if (ahuman && !otherhuman) {
        int32_t mode = matchsetup.side[other].sidemode;
        if (mode == 3)
            shift(a, 1, n);
        else if (mode == 0 || mode >= 4 || (mode == 1 && !(SIMMATH_random() & 1)))
            shift(other, 0, n);
    }
}

void MATCHSTATS_logfoul(int32_t team, int32_t player, int32_t red, int32_t time)
{
    if (!validteam(team))
        return;
    matchstats.teamstats[team].header[TS::cards] += 1;
    append(matchstats.cardlog, CARDLOG_SIZE, &matchstats.cardcount, uint8_t(team | (red ? 2 : 0)),
           uint8_t(LINEUP_currentof(team, player)), time);
}

void MATCHSTATS_countplayer()
{
    const MATCHPLAYER* c = foulrecord.culprit;
    const MATCHPLAYER* v = foulrecord.victim;
    // Both players must be known, or neither record changes.
    if (!c || !v || !c->team || !v->team || !validteam(c->team->index) || !validteam(v->team->index))
        return;
    addle16(playerrecord(c->team->index, c->index) + PS_FOULSDONE, 1);
    addle16(playerrecord(v->team->index, v->index) + PS_FOULSTAKEN, 1);
}

void MATCHSTATS_tallypossession(int32_t n)
{
    if (matchstate.phase != PHASE_INPLAY)
        return;
    // Team i is the one whose end is 1, or team 0 if neither is.
    int32_t i = matchteams[0].end == 1 ? 0 : matchteams[1].end == 1 ? 1 : 0;
    int32_t j = i ^ 1;
    int32_t* ti = matchstats.teamstats[i].header;
    int32_t* tj = matchstats.teamstats[j].header;
    int32_t z = ballstate.pos.z;
    int32_t l6 = pitch.thirdline[1];
    // With l6 = 100, z = 101 is i's defending third, 100 to -99 the middle, and -100 its attacking
    // third.
    if (z > l6) {
        ti[TS::defendticks] += n;
        tj[TS::attackticks] += n;
    } else if (z > -l6) {
        ti[TS::midticks] += n;
        tj[TS::midticks] += n;
    } else {
        ti[TS::attackticks] += n;
        tj[TS::defendticks] += n;
    }
}

void MATCHSTATS_addshot(int32_t team)
{
    if (validteam(team))
        matchstats.teamstats[team].header[TS::shots] += 1;
}

} // namespace kova
