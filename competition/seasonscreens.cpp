#include "competition/seasonscreens.h"

#include <cstring>

#include "competition/season.h"
#include "lib/sys/memman.h"
#include "services/teamdb.h"

namespace kova {

STANDINGROW* SEASON_standings = nullptr;
int32_t SEASON_standingcount = 0;
const LEAGUE* SEASON_standingsleague = nullptr;
int32_t SEASON_standingsgroupmode = 0;
int32_t SEASON_standingstop = 0;

namespace {

constexpr char SCREENS_nonamed[] = "";

void screensaddresult(STANDINGBLOCK* b, int32_t own, int32_t other)
{
    b->played++;
    if (own == other)
        b->drawn++;
    else if (own > other)
        b->won++;
    else
        b->lost++;
    b->goalsfor += own;
    b->goalsagainst += other;
}

// 1 when row b is better than row a (a later row replaces the best so far).
int32_t screensbetter(const LEAGUE* l, const STANDINGROW& b, const STANDINGROW& a, int32_t groupmode)
{
    int32_t pb = SEASON_rowpoints(l, &b), pa = SEASON_rowpoints(l, &a);
    if (groupmode) {
        if (b.group != a.group)
            return b.group < a.group;
    }
    if (pb != pa)
        return pb > pa;
    if (b.overall.goalsfor != a.overall.goalsfor)
        return b.overall.goalsfor > a.overall.goalsfor;
    if (b.overall.won != a.overall.won)
        return b.overall.won > a.overall.won;
    return b.away.goalsfor > a.away.goalsfor;
}

} // namespace

int32_t SEASON_rowpoints(const LEAGUE* league, const STANDINGROW* row)
{
    return league->winpoints * row->overall.won + league->drawpoints * row->overall.drawn +
           league->losspoints * row->overall.lost;
}

int32_t TOURN_groupofslot(const LEAGUE* league, int32_t slot)
{
    for (int32_t m = 0; m < league->nummatches; m++) {
        const LEAGUEMATCH& match = league->matches[m];
        if (match.home == slot || match.away == slot)
            return match.round;
    }
    return 0;
}

void SEASON_freestandings()
{
    if (SEASON_standings)
        purgememadr(SEASON_standings);
    SEASON_standings = nullptr;
    SEASON_standingcount = 0;
    SEASON_standingsleague = nullptr;
}

int32_t SEASON_buildstandings(const LEAGUE* league, int32_t groupmode)
{
    SEASON_freestandings();
    int32_t n = league->numteams;
    if (n < 0 || n > LEAGUE_MAXTEAMS)
        n = 0;
    SEASON_standings = static_cast<STANDINGROW*>(
        reservememadrz("Standing Info", int32_t(sizeof(STANDINGROW)) * (n > 0 ? n : 1), 0));
    if (!SEASON_standings)
        return 0;
    std::memset(static_cast<void*>(SEASON_standings), 0, sizeof(STANDINGROW) * size_t(n > 0 ? n : 1));
    SEASON_standingcount = n;
    SEASON_standingsleague = league;
    SEASON_standingsgroupmode = groupmode;
    STANDINGROW* rows = SEASON_standings;
    int32_t last = league->current;
    if (last >= league->nummatches)
        last = league->nummatches - 1;
    for (int32_t m = 0; m <= last; m++) {
        int32_t h, a, hg, ag;
        SEASON_matchinfo(league, m, &h, &a, &hg, &ag, 0);
        if (h < 0 || a < 0 || h >= n || a >= n || hg < 0 || ag < 0)
            continue;
        screensaddresult(&rows[h].overall, hg, ag);
        screensaddresult(&rows[a].overall, ag, hg);
        screensaddresult(&rows[h].home, hg, ag);
        screensaddresult(&rows[a].away, ag, hg);
    }
    for (int32_t s = 0; s < n; s++) {
        STANDINGROW& r = rows[s];
        const char* name = TEAMDB_teamname(LEAGUE_teamindex(league, s), nullptr, -1);
        r.name = name ? name : SCREENS_nonamed;
        r.human = LEAGUE_focusindex(league, s) >= 0 ? 1 : 0;
        r.slot = s;
        r.group = groupmode ? TOURN_groupofslot(league, s) : 0;
        // The run: the latest match sets it, older ones of the same result
        // add to it, the first other result ends it.
        int32_t kind = -1, run = 0;
        for (int32_t m = last; m >= 0; m--) {
            int32_t h, a, hg, ag;
            SEASON_matchinfo(league, m, &h, &a, &hg, &ag, 0);
            if ((h != s && a != s) || hg < 0 || ag < 0)
                continue;
            int32_t own = h == s ? hg : ag, other = h == s ? ag : hg;
            int32_t k = own > other ? 0 : own < other ? 1 : 2;
            if (kind < 0)
                kind = k;
            else if (k != kind)
                break;
            run++;
        }
        if (kind == 0)
            r.runwon = run;
        else if (kind == 1)
            r.runlost = run;
        else if (kind == 2)
            r.rundrawn = run;
    }
    SEASON_sortstandings();
    return n;
}

void SEASON_sortstandings()
{
    const LEAGUE* l = SEASON_standingsleague;
    STANDINGROW* rows = SEASON_standings;
    if (!l || !rows)
        return;
    int32_t n = SEASON_standingcount;
    for (int32_t i = 0; i < n; i++) {
        int32_t best = i;
        for (int32_t j = i + 1; j < n; j++)
            if (screensbetter(l, rows[j], rows[best], SEASON_standingsgroupmode))
                best = j;
        if (best != i) {
            STANDINGROW t = rows[i];
            rows[i] = rows[best];
            rows[best] = t;
        }
    }
}

void SEASON_buildresults(const LEAGUE* league, int32_t* matrix)
{
    int32_t n = league->numteams;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++) {
            int32_t v = i == j ? -2 : -1;
            matrix[2 * (i * n + j)] = v;
            matrix[2 * (i * n + j) + 1] = v;
        }
    for (int32_t m = 0; m <= league->current && m < league->nummatches; m++) {
        int32_t h, a, hg, ag;
        SEASON_matchinfo(league, m, &h, &a, &hg, &ag, 0);
        if (h < 0 || a < 0 || h >= n || a >= n || h == a || hg < 0)
            continue;
        matrix[2 * (h * n + a)] = hg;
        matrix[2 * (h * n + a) + 1] = ag;
    }
}

void SEASON_sortteamsbyname(const LEAGUE* league, int32_t* slots)
{
    int32_t n = league->numteams;
    uint8_t taken[LEAGUE_MAXTEAMS] = {};
    for (int32_t k = 0; k < n; k++) {
        int32_t best = -1;
        const char* bestname = nullptr;
        for (int32_t s = 0; s < n; s++) {
            if (taken[s])
                continue;
            const char* name = TEAMDB_teamname(LEAGUE_teamindex(league, s), nullptr, -1);
            if (!name)
                name = SCREENS_nonamed;
            if (best < 0 || std::strcmp(name, bestname) < 0)
                best = s, bestname = name;
        }
        taken[best] = 1;
        slots[k] = best;
    }
}

} // namespace kova

namespace kova {

void SEASON_standingsscreen(const LEAGUE*) {}
void TOURN_groupstandingsscreen(const LEAGUE*) {}
void SEASON_statsscreen(const LEAGUE*, const LEAGUESTATS*) {}
void SEASON_resultsscreen(const LEAGUE*) {}
void SEASON_buildstatindexes(const LEAGUE*, const LEAGUESTATS*, SEASONSTATINDEX* index) { *index = {}; }
void SEASON_freestatindexes(SEASONSTATINDEX* index) { *index = {}; }
int32_t SEASON_calendarcells(int32_t, SEASONCELL*) { return 0; }
int32_t SEASON_daycellat(int32_t, int32_t) { return -1; }
void SEASON_drawcalendar() {}
void SEASON_drawdaylist() {}
void SEASON_drawplaymarks() {}
void SEASON_drawnextmatch() {}
void SEASON_monthfocus(int32_t) {}
void SEASON_textcolour3() {}

} // namespace kova
