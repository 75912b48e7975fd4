/*
 * Runs a league season: it builds the schedule, places it on a twelve-month calendar, plays
 * matches and decides the title. The controller calls the hub, whose button codes go through
 * SEASON_hubaction, which either acts and stays or returns the next state. A match to be played by
 * hand leaves with its set-up and stakes filled in; the next SEASON_hubenter records the result
 * and tests hopes and champion. All of this shares SEASON_league, where current is the last played
 * match, so current + 1 is the next, and LEAGUE_playlist, whose flags mark matches that playing on
 * must stop at. Calendar days hold match indexes, so the match order must be final before days are
 * filled or flags are set.
 */
#include "competition/season.h"

#include <cstdio>
#include <cstring>

#include "competition/comprun.h"
#include "competition/savegame.h"
#include "competition/seasonscreens.h"
#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/mouse.h"
#include "lib/sys/random.h"
#include "session/matchloop.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "frontend/fehooks.h"
#include "frontend/compsetup.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"
#include "lib/sys/hooktable.h"

namespace kova {

// Null means no season exists yet, which makes the controller's hub step build a schedule. Loading
// a game fills it too, so a loaded season skips that step.
LEAGUE* SEASON_league = nullptr;
LEAGUESTATS* SEASON_stats = nullptr;
int32_t SEASON_dbleague = 0;
int32_t SEASON_numhumans = 0;
// Database team indexes, not league slots. Code that compares them with a match must first
// translate its slots with LEAGUE_teamindex.
int32_t SEASON_humans[SEASON_MAXTEAMS] = {};
// The month index counts from SEASON_startmonth, not from January, and the day index is the day of
// the month less one. A day covers the matches first to first + count - 1; an empty day has count
// 0.
SEASONDAY SEASON_calendar[SEASON_MONTHS][SEASON_DAYS] = {};
// Counted from 0, so a row that starts in month 8 stores 7 here.
int32_t SEASON_startmonth = 0;
int32_t SEASON_months = 0;
int32_t SEASON_nextday = 1;
int32_t SEASON_nextmonth = 0;
// The day of the month from 1. A negative value is a marker: the next SEASON_hubenter turns it
// positive and keeps the selection, where a positive value makes it jump to the next match. Code
// that leaves the hub for another screen negates it for that reason.
int32_t SEASON_selday = 1;
int32_t SEASON_selmonth = 0;
// Indexed by league slot. A set flag stops a second announcement for the same team and makes
// SEASON_losscosts answer 0.
uint8_t SEASON_hopesgone[SEASON_MAXTEAMS] = {};
int32_t SEASON_decided = 0;
int32_t SEASON_unsaved = 0;
// Set when a match of the season is handed over, and cleared by SEASON_hubenter once the result is
// dealt with, so that one match is not recorded twice.
int32_t SEASON_returning = 0;
// Weeks drawn so far for the schedule in progress; SEASON_drawweek uses it to find the alternate
// weeks.
int32_t SEASON_week = 0;
SEASONHOOKS seasonhooks;

namespace {

// Indexed by the league slot from the team database. In the rows whose mode is not 1 the seven
// chances add up to 100, because one roll is shared out among them; in mode 1 each day is rolled
// by itself and the sum is free. In the second row the two usable days hold 3 and 6 matches,
// exactly the 9 of a week, so both must be picked.
constexpr SEASONCALROW seasoncalrows[12] = {
    {8, 5, 11, 22, 13, 1, {58, 30, 37, 5, 5, 100, 95}, {3, 3, 4, 1, 1, 8, 2}},
    {9, 9, 9, -1, -1, 0, {0, 0, 0, 0, 0, 50, 50}, {0, 0, 0, 0, 0, 3, 6}},
    {4, 15, 8, 16, 5, 0, {6, 36, 0, 10, 6, 42, 0}, {8, 8, 0, 8, 8, 8, 0}},
    {7, 22, 10, -1, -1, 0, {0, 3, 17, 3, 20, 57, 0}, {0, 5, 5, 5, 5, 5, 0}},
    {8, 29, 10, -1, -1, 1, {2, 0, 2, 2, 0, 95, 100}, {1, 0, 5, 1, 0, 5, 8}},
    {8, 26, 9, -1, -1, 1, {2, 0, 30, 11, 41, 95, 95}, {4, 0, 7, 1, 1, 3, 5}},
    {5, 6, 9, -1, -1, 1, {50, 50, 50, 50, 50, 50, 50}, {3, 2, 3, 2, 3, 2, 3}},
    {8, 12, 11, 22, 9, 1, {65, 40, 43, 9, 9, 100, 78}, {1, 3, 5, 2, 3, 8, 2}},
    {4, 22, 8, 16, 4, 0, {0, 42, 0, 0, 0, 58, 0}, {0, 8, 0, 0, 0, 8, 0}},
    {8, 19, 9, -1, -1, 1, {3, 6, 25, 3, 43, 94, 96}, {5, 1, 6, 1, 1, 3, 5}},
    {8, 5, 5, -1, -1, 1, {6, 25, 25, 3, 6, 100, 35}, {4, 2, 1, 1, 1, 5, 2}},
    {4, 8, 7, -1, -1, 1, {8, 16, 20, 4, 44, 64, 80}, {2, 4, 4, 1, 3, 4, 4}},
};

constexpr int32_t seasonmonthdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t seasonmonthtexts[12] = {531, 384, 607, 112, 613, 539, 537, 123, 939, 694, 690, 275};
// The weekday, 0 to 6, of the first of each month, for the year the season starts in and for the
// one after it.
constexpr int32_t seasonfirstweekday[2][12] = {{0, 3, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6},
                                              {2, 5, 5, 1, 3, 6, 1, 4, 0, 2, 5, 0}};

// The module's state; the reset puts it back as a whole.
struct SEASONMODSTATE {
    const char* seasonerror = "";
    // 0 a flagged match is next, 1 no human match left, 2 the season is over.
    int32_t seasonnextstate = 0;
};
SEASONMODSTATE st;

// This and the next two functions pass their arguments on unchanged; they are what the hook table
// holds until something replaces an entry.
int32_t defaultcompsetup(int32_t kind, int32_t* league, int32_t* count, int32_t* list, int32_t start)
{
    return COMPSETUP_run(kind, league, count, list, start);
}
int32_t defaultask(const char* text, int32_t first, int32_t second) { return OVERLAY_ask(text, first, second); }
int32_t defaultpicker(char* name, int32_t mode, int32_t filter) { return OVERLAY_savedgamepicker(name, mode, filter); }

// A points table of the played matches (up to current).
struct SEASONTABLE {
    // Both arrays are indexed by league slot; remaining counts a team's matches that have no
    // result yet.
    int32_t points[LEAGUE_MAXTEAMS];
    int32_t remaining[LEAGUE_MAXTEAMS];
};

// Works the table out afresh from the results on each call, so nothing has to be kept in step when
// a match is played. Matches with a slot outside the league are left out.
SEASONTABLE seasontable(const LEAGUE* l)
{
    SEASONTABLE t{};
    for (int32_t m = 0; m < l->nummatches; m++) {
        int32_t h, a, hg, ag;
        SEASON_matchinfo(l, m, &h, &a, &hg, &ag, 0);
        if (h < 0 || a < 0 || h >= l->numteams || a >= l->numteams)
            continue;
        // SEASON_matchinfo gives -1 goals for a match after current, so a negative score is the
        // test for unplayed.
        if (hg < 0) {
            t.remaining[h]++;
            t.remaining[a]++;
            continue;
        }
        if (hg == ag) {
            t.points[h] += l->drawpoints;
            t.points[a] += l->drawpoints;
        } else {
            t.points[h] += hg > ag ? l->winpoints : l->losspoints;
            t.points[a] += hg > ag ? l->losspoints : l->winpoints;
        }
    }
    return t;
}

// The next match of a slot after current (-1 none).
int32_t seasonnextof(const LEAGUE* l, int32_t slot)
{
    for (int32_t m = l->current + 1; m < l->nummatches; m++)
        if (l->matches[m].home == slot || l->matches[m].away == slot)
            return m;
    return -1;
}

// With 10 matches the season is over once current is 9. A league without matches and with current
// at -1 also counts as finished.
int32_t seasonfinished(LEAGUE* l) { return l->current >= l->nummatches - 1 || LEAGUE_isfinished(l); }

// The buffer cuts a long name and text off at 159 characters, and a missing name or text becomes
// an empty string, since a null must not reach the %s.
void seasonannounce(int32_t slot, int32_t text)
{
    char line[160];
    const char* name = TEAMDB_teamname(LEAGUE_teamindex(SEASON_league, slot), nullptr, -1);
    const char* t = LANG_text(text);
    std::snprintf(line, sizeof line, "%s %s", name ? name : "", t ? t : "");
    OVERLAY_askwith(seasonhooks.OVERLAY_ask, text, line, 1, 0);
}

// A slot is human when it carries a focus number.
int32_t seasonhuman(const LEAGUE* l, int32_t slot) { return LEAGUE_focusindex(l, slot) >= 0; }

} // namespace

// SEASON_hub stays null on purpose of the caller: seasonhub then uses this module's own hub.
void SEASON_resethooks()
{
    seasonhooks.COMPSETUP_run = defaultcompsetup;
    seasonhooks.OVERLAY_ask = defaultask;
    seasonhooks.OVERLAY_savedgamepicker = defaultpicker;
    seasonhooks.SEASON_hub = nullptr;
}

namespace {
// Fills the hooks during static initialisation. It stands after seasonhooks in the same source, so
// the table is itself initialised first.
struct SEASONHOOKINIT {
    SEASONHOOKINIT() { SEASON_resethooks(); }
} seasonhookinit;
} // namespace
KOVA_HOOKTABLE(SEASONHOOKS, seasonhooks, COMPSETUP_run, OVERLAY_ask, OVERLAY_savedgamepicker, SEASON_hub)

const SEASONCALROW* SEASON_calendarrow(int32_t leagueslot)
{
    // Null for a slot outside 0 to 11; SEASON_makeschedule turns that into an error text.
    return leagueslot >= 0 && leagueslot < 12 ? &seasoncalrows[leagueslot] : nullptr;
}

const char* SEASON_scheduleerror() { return st.seasonerror; }

// ---- Small calls ----

void SEASON_matchinfo(const LEAGUE* league, int32_t match, int32_t* home, int32_t* away, int32_t* homegoals,
                      int32_t* awaygoals, int32_t bydb)
{
    // These are league slots; only with bydb set do they become database team indexes.
    int32_t h = LEAGUE_matchteam(league, match, 0);
    int32_t a = LEAGUE_matchteam(league, match, 1);
    if (bydb) {
        h = LEAGUE_teamindex(league, h);
        a = LEAGUE_teamindex(league, a);
    }
    *home = h;
    *away = a;
    // Callers rely on -1 to tell an unplayed match from a goalless one, so the score is not read
    // here.
    if (match > league->current) {
        *homegoals = *awaygoals = -1;
        return;
    }
    *homegoals = LEAGUE_getscore(league, match, 0);
    *awaygoals = LEAGUE_getscore(league, match, 1);
}

void SEASON_swapmatches(LEAGUE* league, int32_t a, int32_t b)
{
    LEAGUEMATCH t = league->matches[a];
    league->matches[a] = league->matches[b];
    league->matches[b] = t;
}

int32_t SEASON_inlist(int32_t value, const int32_t* list, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (list[i] == value)
            return 1;
    return 0;
}

// Writes one flag for each match index, so it has to run after the last reordering of the matches.
// The h >= 0 and a >= 0 tests keep a slot without a team from matching a list entry.
void SEASON_flaghumanmatches(LEAGUE* league, uint8_t* flags, const int32_t* humans, int32_t count)
{
    for (int32_t m = 0; m < league->nummatches; m++) {
        int32_t h = LEAGUE_teamindex(league, league->matches[m].home);
        int32_t a = LEAGUE_teamindex(league, league->matches[m].away);
        flags[m] = (h >= 0 && SEASON_inlist(h, humans, count)) || (a >= 0 && SEASON_inlist(a, humans, count)) ? 1 : 0;
    }
}

// Appends a copy of the match list with the same home sides, so 90 matches become 180 if
// LEAGUE_MAXMATCHES allows it. With more than 10 teams, or too little room, the list stays as it
// is and the return value is twice the team count, not a match count.
int32_t SEASON_doublematches(LEAGUE* league)
{
    if (league->numteams > 10)
        return league->numteams * 2;
    int32_t m = league->nummatches;
    if (2 * m > LEAGUE_MAXMATCHES)
        return league->numteams * 2;
    std::memcpy(league->matches + m, league->matches, size_t(m) * sizeof(LEAGUEMATCH));
    league->nummatches = uint16_t(2 * m);
    return league->nummatches;
}

int32_t SEASON_maxteams() { return SEASON_MAXTEAMS; }
void SEASON_clearleague() { SEASON_league = nullptr; }
LEAGUE* SEASON_getleague() { return SEASON_league; }

// Gives 0 for a home win, 1 for an away win and 2 for a draw. It also gives 2 when no match has
// been played, so 2 alone does not prove a draw.
int32_t SEASON_lastresult()
{
    LEAGUE* l = SEASON_league;
    if (!l || l->current < 0 || l->current >= l->nummatches)
        return 2;
    int32_t h = LEAGUE_getscore(l, l->current, 0), a = LEAGUE_getscore(l, l->current, 1);
    return h > a ? 0 : h < a ? 1 : 2;
}

// Turns the selected season month into a calendar month: a start month of 7 and a selected month
// of 6 give 13, which wraps to 1. The second remainder keeps a negative sum within 0 to 11.
int32_t SEASON_currentmonth() { return (((SEASON_selmonth + SEASON_startmonth) % 12) + 12) % 12; }

int32_t SEASON_daysinmonth(int32_t month) { return seasonmonthdays[((SEASON_startmonth + month) % 12 + 12) % 12]; }

// With start month 7, season month 0 and day 5 the first of the month is weekday 3, and 3 + 5 - 1
// = 7 gives weekday 0. Season month 5 is absolute month 12 and so reads the second year. Unlike
// the month helpers beside it, this one needs a sum that is not negative.
int32_t SEASON_weekday(int32_t month, int32_t day)
{
    int32_t absolute = SEASON_startmonth + month;
    int32_t year = absolute / 12 > 1 ? 1 : absolute / 12;
    int32_t first = seasonfirstweekday[year][absolute % 12];
    return (first + day - 1) % 7;
}

int32_t SEASON_monthname(int32_t month) { return seasonmonthtexts[((SEASON_startmonth + month) % 12 + 12) % 12]; }

// ---- The schedule ----

void SEASON_formrounds(LEAGUE* league)
{
    // One round is numteams / 2 matches in a row, in which no team should appear twice. The search
    // is greedy: it takes the first fitting match and never goes back. Matches left over when the
    // total does not divide evenly stay at the end.
    int32_t half = league->numteams / 2;
    if (half <= 0)
        return;
    int32_t total = league->nummatches;
    int32_t rounds = total / half;
    for (int32_t r = 0; r < rounds; r++) {
        uint8_t marked[LEAGUE_MAXTEAMS] = {};
        for (int32_t k = 0; k < half; k++) {
            int32_t i = r * half + k, found = i;
            // Looking only from i onwards leaves the places already filled alone. With 0-1, 0-2,
            // 2-3 and two matches a round, 0-1 stays, 0-2 is passed over because team 0 is marked,
            // and 2-3 is swapped into the second place.
            for (int32_t j = i; j < total; j++) {
                const LEAGUEMATCH& m = league->matches[j];
                if (m.home < LEAGUE_MAXTEAMS && m.away < LEAGUE_MAXTEAMS && !marked[m.home] && !marked[m.away]) {
                    found = j;
                    break;
                }
            }
            // If nothing fits, found is still i and the swap changes nothing. The round then holds
            // a team twice, which SEASON_spreaddays later splits over two days.
            SEASON_swapmatches(league, i, found);
            const LEAGUEMATCH& m = league->matches[i];
            if (m.home < LEAGUE_MAXTEAMS)
                marked[m.home] = 1;
            if (m.away < LEAGUE_MAXTEAMS)
                marked[m.away] = 1;
        }
    }
}

// Draws how many matches each of the next seven days gets, adding up to the week's number. Index 0
// is the day on which the caller's week begins. A week with no matches wanted, or with no usable
// day, comes back as all zeros.
void SEASON_drawweek(const SEASONCALROW* row, int32_t counts[7])
{
    int32_t e = row->perweek;
    // With a period of 5, weeks 4, 9 and 14, counted from 0, use the alternate number.
    if (row->alternate != -1 && row->period > 0 && (SEASON_week + 1) % row->period == 0)
        e = row->alternate;
    for (int32_t d = 0; d < 7; d++)
        counts[d] = 0;
    // Captures the pointer, not the seven numbers, so each call adds up the counts as they are at
    // that moment.
    auto sum = [counts] {
        int32_t s = 0;
        for (int32_t d = 0; d < 7; d++)
            s += counts[d];
        return s;
    };
    int32_t possible = 0;
    for (int32_t d = 0; d < 7; d++)
        if (row->chance[d] > 0)
            possible += row->count[d];
    // The first loop ends only if the target can be reached, so a row's perweek and alternate must
    // not exceed the summed counts of the days that have a chance.
    if (e > 0 && possible > 0) {
        while (sum() < e) {
            // Each day is rolled by itself. A day hit again in a later pass has its number
            // replaced, not increased, so no day ever exceeds the row's count for it.
            if (row->mode == 1) {
                for (int32_t d = 0; d < 7; d++)
                    if (rand15() % 100 < row->chance[d] && row->count[d] > 0)
                        counts[d] = 1 + rand15() % row->count[d];
            } else {
                // One roll is worked down through the chances. With 6, 36, 0, 10, 6, 42, 0 a roll
                // of 20 leaves 14 after day 0 and -22 after day 1, so day 1 is picked and gets its
                // full count. A roll of 0 picks day 0 even when its chance is 0; where its count
                // is 0 as well, nothing is added and the loop rolls again.
                int32_t rest = rand15() % 100, pick = 0;
                for (int32_t d = 0; d < 7; d++) {
                    rest -= row->chance[d];
                    if (rest < 1) {
                        pick = d;
                        break;
                    }
                }
                counts[pick] = row->count[pick];
            }
        }
        // The days often overshoot, so single matches are taken off random days until the number
        // is exact. The inner loop ends because the sum is above zero here, so some day still has
        // a match.
        while (sum() > e) {
            int32_t d;
            do
                d = rand15() % 7;
            while (counts[d] <= 0);
            counts[d]--;
        }
    }
    // Counts weeks without matches too, so the alternate weeks keep their rhythm.
    SEASON_week++;
}

// Hands out the match indexes in order, week by week, so the days hold unbroken, rising ranges;
// SEASON_spreaddays depends on that. SEASON_startmonth must be set before, as it decides the month
// lengths, and SEASON_months must be 1, as it is only counted up here. Returns 0 when every match
// has a day, -1 when the calendar runs out.
int32_t SEASON_filldays(const SEASONCALROW* row, int32_t nummatches)
{
    int32_t g = 0, month = 0, day = row->day - 1;
    while (g < nummatches) {
        int32_t counts[7];
        SEASON_drawweek(row, counts);
        for (int32_t d = 0; d < 7; d++) {
            int32_t c = counts[d];
            if (c > 0) {
                // The last week may have more places than there are matches left.
                if (c > nummatches - g)
                    c = nummatches - g;
                SEASON_calendar[month][day].first = g;
                SEASON_calendar[month][day].count = uint8_t(c);
                g += c;
                // Leaving before the day moves on keeps a month that was not reached out of
                // SEASON_months.
                if (g >= nummatches)
                    return 0;
            }
            if (++day >= SEASON_daysinmonth(month)) {
                day = 0;
                // The calendar holds twelve months: a season that runs past
                // them does not fit.
                if (++month >= SEASON_MONTHS)
                    return -1;
                SEASON_months++;
            }
        }
    }
    return 0;
}

// Limits each day to at most 8 matches, the number of rows in the hub's day list, and to one match
// for each team. What does not fit moves to the following day, which the loop visits next, so an
// overfull day can push matches on over several days. Returns -1 when the overflow would pass the
// twelfth month.
int32_t SEASON_spreaddays(LEAGUE* league)
{
    for (int32_t month = 0; month < SEASON_MONTHS; month++) {
        for (int32_t day = 0; day < SEASON_DAYS; day++) {
            SEASONDAY& today = SEASON_calendar[month][day];
            if (today.count == 0)
                continue;
            uint8_t marked[LEAGUE_MAXTEAMS] = {};
            int32_t kept = 0;
            // Only the leading run is kept: the first clash ends it, even if later matches would
            // fit, because a day can only describe one unbroken range.
            for (; kept < today.count; kept++) {
                const LEAGUEMATCH& m = league->matches[today.first + kept];
                if (kept >= 8 || m.home >= LEAGUE_MAXTEAMS || m.away >= LEAGUE_MAXTEAMS || marked[m.home] ||
                    marked[m.away])
                    break;
                marked[m.home] = marked[m.away] = 1;
            }
            if (kept == today.count)
                continue;
            // The next real day of the calendar takes the rest.
            int32_t nmonth = month, nday = day + 1;
            if (nday >= SEASON_daysinmonth(month)) {
                nday = 0;
                if (++nmonth >= SEASON_MONTHS)
                    return -1;
            }
            // The moved matches come directly before those of the next day in the match order, so
            // moving its start back is enough. A day with first 20 and count 10 that keeps 8
            // leaves the next day, with first 30 and count 3, at first 28 and count 5.
            SEASONDAY& next = SEASON_calendar[nmonth][nday];
            int32_t moved = today.count - kept;
            next.count = uint8_t(next.count + moved);
            next.first = today.first + kept;
            today.count = uint8_t(kept);
            // Happens only when the day's first match has a slot out of range. Such a match is
            // pushed on from day to day until the calendar ends and the schedule fails.
            if (kept == 0)
                today.first = -1;
            // The overflow can reach a month that SEASON_filldays did not use, and the hub allows
            // paging only within SEASON_months.
            if (SEASON_months < nmonth + 1)
                SEASON_months = nmonth + 1;
        }
    }
    return 0;
}

// The order matters: the rounds are formed first because the days store match indexes, and the old
// days, start month and week count are replaced before the filling reads them.
int32_t SEASON_buildcalendar(LEAGUE* league, const SEASONCALROW* row)
{
    SEASON_formrounds(league);
    for (auto& month : SEASON_calendar)
        for (SEASONDAY& day : month)
            day = {-1, 0};
    SEASON_week = 0;
    SEASON_startmonth = row->month - 1;
    SEASON_months = 1;
    if (SEASON_filldays(row, league->nummatches) < 0 || SEASON_spreaddays(league) < 0)
        return -1;
    return 0;
}

// Builds a new season for a database league and makes it the current one. On failure it leaves the
// reason in seasonerror and returns -1 before SEASON_league is assigned, so a half-built league is
// never taken for a running season.
int32_t SEASON_makeschedule(int32_t dbleague)
{
    int32_t n = TEAMDB_leaguesize(dbleague);
    if (n > SEASON_MAXTEAMS)
        n = SEASON_MAXTEAMS;
    const SEASONCALROW* row = SEASON_calendarrow(TEAMDB_leagueslot(dbleague));
    // Rounds need pairs of teams, and a league with no calendar row would
    // never be placed.
    if (n < 2) {
        st.seasonerror = "A season needs at least two teams.";
        return -1;
    }
    if (!row) {
        st.seasonerror = "This league has no season calendar.";
        return -1;
    }
    for (int32_t i = 0; i < n; i++)
        SEASON_hopesgone[i] = 0;
    SEASON_decided = 0;
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, n, 0);
    LEAGUE_setteams(l, SEASON_numhumans, SEASON_humans, dbleague);
    LEAGUE_start(l);
    // Doubling has to come before the calendar is built, otherwise the added matches would have no
    // day.
    if (dbleague == 8 && n < 11)
        SEASON_doublematches(l);
    if (SEASON_buildcalendar(l, row) < 0) {
        st.seasonerror = "The season does not fit into its twelve months.";
        return -1;
    }
    SEASON_league = l;
    SEASON_stats = LEAGUE_clearstats(SEASON_MAXTEAMS);
    // Comes last because forming the rounds changed which match stands at which index.
    SEASON_flaghumanmatches(l, LEAGUE_playlist, SEASON_humans, SEASON_numhumans);
    return 0;
}

// The calendar day of a match: 0 with its month and day (1-31).
static int32_t seasondayofmatch(int32_t match, int32_t* month, int32_t* day)
{
    // Both results are left untouched when no day holds the match, so the caller keeps its
    // previous values.
    for (int32_t mo = 0; mo < SEASON_MONTHS; mo++)
        for (int32_t d = 0; d < SEASON_DAYS; d++) {
            const SEASONDAY& cell = SEASON_calendar[mo][d];
            if (cell.count > 0 && match >= cell.first && match < cell.first + cell.count) {
                *month = mo;
                *day = d + 1;
                return 0;
            }
        }
    return -1;
}

// Runs through the whole calendar and lets each later match day overwrite the earlier one. An
// empty calendar gives month 0, day 1.
void SEASON_lastmatchday(int32_t* month, int32_t* day)
{
    *month = 0;
    *day = 1;
    for (int32_t mo = 0; mo < SEASON_MONTHS; mo++)
        for (int32_t d = 0; d < SEASON_DAYS; d++)
            if (SEASON_calendar[mo][d].count > 0) {
                *month = mo;
                *day = d + 1;
            }
}

// Gives a day counted from 1. A month without matches, or one out of range, gives 1, so the
// selection is always a real day.
int32_t SEASON_firstmatchday(int32_t month)
{
    if (month < 0 || month >= SEASON_MONTHS)
        return 1;
    for (int32_t d = 0; d < SEASON_DAYS; d++)
        if (SEASON_calendar[month][d].count > 0)
            return d + 1;
    return 1;
}

// Finds the day the hub should show next and sets seasonnextstate with it. A finished season
// points to its last match day; otherwise the next flagged match counts, or, with none left,
// simply the next unplayed one.
void SEASON_findnextplay()
{
    LEAGUE* l = SEASON_league;
    if (!l)
        return;
    if (seasonfinished(l)) {
        SEASON_lastmatchday(&SEASON_nextmonth, &SEASON_nextday);
        st.seasonnextstate = 2;
        return;
    }
    int32_t found = -1;
    for (int32_t m = l->current + 1; m < l->nummatches; m++)
        if (LEAGUE_playlist[m]) {
            found = m;
            break;
        }
    st.seasonnextstate = 0;
    if (found < 0) {
        found = l->current + 1;
        st.seasonnextstate = 1;
    }
    seasondayofmatch(found, &SEASON_nextmonth, &SEASON_nextday);
}

int32_t SEASON_nextstate() { return st.seasonnextstate; }

// Plays matches without the player up to the next flagged one. With current at 4 and a flag on 7
// it plays 5 and 6; with andflagged set it plays 7 as well and clears its flag.
void SEASON_playon(int32_t andflagged)
{
    LEAGUE* l = SEASON_league;
    if (!l)
        return;
    SEASON_unsaved = 1;
    // Relies on SEASON_assignscorers moving current on by a match; without that the loop would not
    // end.
    while (!seasonfinished(l)) {
        int32_t m = l->current + 1;
        if (LEAGUE_playlist[m])
            break;
        SEASON_assignscorers(l, SEASON_stats);
    }
    if (andflagged && !seasonfinished(l)) {
        LEAGUE_playlist[l->current + 1] = 0;
        SEASON_assignscorers(l, SEASON_stats);
    }
}

// ---- The title race ----

void SEASON_checkhopes(int32_t announce)
{
    LEAGUE* l = SEASON_league;
    if (!l)
        return;
    // A team is out of the race when winning every match it has left would still not reach today's
    // best total. Only human teams not yet out are tested.
    SEASONTABLE t = seasontable(l);
    int32_t best = 0;
    for (int32_t s = 0; s < l->numteams; s++)
        if (t.points[s] > best)
            best = t.points[s];
    for (int32_t s = 0; s < l->numteams && s < SEASON_MAXTEAMS; s++) {
        if (!seasonhuman(l, s) || SEASON_hopesgone[s])
            continue;
        // The comparison is strict, so a possible tie keeps hope alive. With 40 points, 3 matches
        // left and 3 for a win a team can reach 49: a best of 50 ends its hopes, a best of 49 does
        // not.
        if (t.points[s] + l->winpoints * t.remaining[s] < best) {
            SEASON_hopesgone[s] = 1;
            // Without announce the flag is set silently, and since flagged teams are skipped, no
            // later call announces it either.
            if (announce)
                seasonannounce(s, 523);
        }
    }
}

namespace {

// The table after the team's next match (lost or drawn, or won or drawn),
// then every later match going the asked way.
int32_t seasonwhatif(int32_t slot, int32_t draw, int32_t winning)
{
    // Answers two questions by assuming the extreme. With winning set, the team wins or draws its
    // next match, then loses the rest while the others win: does it still finish first? Without
    // it, the team loses or draws, then wins the rest while the others lose: is someone still
    // ahead?
    LEAGUE* l = SEASON_league;
    SEASONTABLE t = seasontable(l);
    int32_t next = seasonnextof(l, slot);
    if (next < 0)
        return 0;
    int32_t n = l->numteams;
    // Every unplayed match: the team's own go its way, the others' the other.
    for (int32_t m = l->current + 1; m < l->nummatches; m++) {
        int32_t h = LEAGUE_matchteam(l, m, 0), a = LEAGUE_matchteam(l, m, 1);
        if (h < 0 || a < 0 || h >= n || a >= n)
            continue;
        if (m == next) {
            int32_t other = h == slot ? a : h;
            // A draw is tested first, so for the next match it overrides winning; winning still
            // decides how the later matches go.
            if (draw) {
                t.points[slot] += l->drawpoints;
                t.points[other] += l->drawpoints;
            } else if (winning) {
                t.points[slot] += l->winpoints;
                t.points[other] += l->losspoints;
            } else {
                t.points[slot] += l->losspoints;
                t.points[other] += l->winpoints;
            }
        } else if (h == slot || a == slot) {
            int32_t other = h == slot ? a : h;
            // Looks reversed but is not: in the win case the later matches take the worst course
            // for the team, in the loss case the best.
            t.points[slot] += winning ? l->losspoints : l->winpoints;
            t.points[other] += winning ? l->winpoints : l->losspoints;
        } else {
            // Among the others: in the loss case they all lose, in the win
            // case they all win (both sides of their match).
            int32_t v = winning ? l->winpoints : l->losspoints;
            t.points[h] += v;
            t.points[a] += v;
        }
    }
    // The team must be strictly ahead. On 30 points with two matches left and 3 for a win and 0
    // for a loss it ends on 33; a rival on 26 who wins two others ends on 32 and the answer is 1,
    // while one on 27 also reaches 33 and the answer is 0.
    if (winning) {
        for (int32_t s = 0; s < n; s++)
            if (s != slot && t.points[s] >= t.points[slot])
                return 0;
        return 1;
    }
    // Here a tie is still enough for the team: on 30 with two left it can reach 33, so only a
    // rival on 34 or more makes the loss decisive.
    for (int32_t s = 0; s < n; s++)
        if (s != slot && t.points[s] > t.points[slot])
            return 1;
    return 0;
}

} // namespace

// Tells whether losing the next match, or drawing it with draw set, ends the team's title hopes.
// Slots out of range, such as -1 for no match, computer teams and teams already out give 0.
int32_t SEASON_losscosts(int32_t slot, int32_t draw)
{
    LEAGUE* l = SEASON_league;
    if (!l || slot < 0 || slot >= l->numteams || !seasonhuman(l, slot) ||
        (slot < SEASON_MAXTEAMS && SEASON_hopesgone[slot]))
        return 0;
    return seasonwhatif(slot, draw, 0);
}

// The counterpart for the title: 1 if a win, or a draw with draw set, settles it whatever happens
// afterwards. Once the season is decided or finished there is nothing to close, so the answer is
// 0.
int32_t SEASON_wincloses(int32_t slot, int32_t draw)
{
    LEAGUE* l = SEASON_league;
    if (!l || slot < 0 || slot >= l->numteams || !seasonhuman(l, slot) || SEASON_decided || seasonfinished(l))
        return 0;
    return seasonwhatif(slot, draw, 1);
}

// Announces the champion once and then sets SEASON_decided, which turns further calls into no-ops.
// Before the end a team must be out of reach; at the end the highest total counts, and a tie is
// settled by the standings.
void SEASON_checkchampion()
{
    LEAGUE* l = SEASON_league;
    if (!l || SEASON_decided)
        return;
    int32_t n = l->numteams;
    SEASONTABLE t = seasontable(l);
    int32_t finished = seasonfinished(l);
    uint8_t remain[LEAGUE_MAXTEAMS] = {};
    int32_t most = -1;
    for (int32_t s = 0; s < n; s++)
        if (t.points[s] > most)
            most = t.points[s];
    int32_t count = 0;
    for (int32_t s = 0; s < n; s++) {
        int32_t r;
        if (finished) {
            r = t.points[s] == most;
        } else {
            // A team is champion early only if no other can even draw level. With 60 points, a
            // rival on 53 with two matches left reaches 59 and is beaten, but one on 54 reaches 60
            // and keeps the race open.
            r = 1;
            for (int32_t o = 0; o < n; o++)
                if (o != s && t.points[o] + l->winpoints * t.remaining[o] >= t.points[s])
                    r = 0;
        }
        remain[s] = uint8_t(r);
        count += r;
    }
    if (count == 0)
        return;
    int32_t champion = -1;
    if (count == 1) {
        for (int32_t s = 0; s < n; s++)
            if (remain[s])
                champion = s;
    } else {
        // More than one candidate can only remain after the last match, when several share the top
        // total. The first of them in the standings wins; the other human teams among them are
        // told that their hopes are gone.
        SEASON_buildstandings(l, 0);
        for (int32_t i = 0; i < SEASON_standingcount; i++) {
            int32_t s = SEASON_standings[i].slot;
            if (!remain[s])
                continue;
            if (champion < 0) {
                champion = s;
            } else if (seasonhuman(l, s) && s < SEASON_MAXTEAMS && !SEASON_hopesgone[s]) {
                SEASON_hopesgone[s] = 1;
                seasonannounce(s, 523);
            }
        }
        SEASON_freestandings();
    }
    seasonannounce(champion, 555);
    SEASON_decided = 1;
}

// ---- The match set-up's competition fields ----

void SEASON_setmatchstandings(LEAGUE* league, int32_t home, int32_t away, int32_t groupmode)
{
    // Without a league or a known pair of teams both sides are cleared, so figures from an earlier
    // match do not linger.
    if (!league || home < 0 || away < 0) {
        for (MATCHSIDE& side : matchsetup.side) {
            for (int32_t& v : side.standings)
                v = 0;
            side.nostanding = 0;
            side.startscore = 0;
        }
        return;
    }
    SEASON_buildstandings(league, groupmode);
    int32_t n = SEASON_standingcount;
    int32_t first = 0, last = n;
    if (groupmode) {
        // The group of whichever team comes first in the table.
        int32_t group = -1;
        for (int32_t i = 0; i < n && group < 0; i++)
            if (SEASON_standings[i].slot == home || SEASON_standings[i].slot == away)
                group = SEASON_standings[i].group;
        // Expects the rows of one group to stand next to each other: it skips to the first and
        // runs to the last. If neither team is in the table, no row is copied.
        first = 0;
        while (first < n && SEASON_standings[first].group != group)
            first++;
        last = first;
        while (last < n && SEASON_standings[last].group == group)
            last++;
    }
    const int32_t slots[2] = {home, away};
    for (int32_t side = 0; side < 2; side++) {
        MATCHSIDE& s = matchsetup.side[side];
        for (int32_t i = first; i < last; i++) {
            const STANDINGROW& r = SEASON_standings[i];
            if (r.slot != slots[side])
                continue;
            // The position counts from 0 within the range. For a group in rows 4 to 7, a team in
            // row 5 gets position 1 of 4. A side with no row in the range keeps the values it had.
            s.standings[0] = i - first;
            s.standings[1] = last - first;
            s.standings[2] = SEASON_rowpoints(league, &r);
            s.standings[3] = r.overall.goalsagainst;
            s.standings[4] = r.overall.goalsfor;
            s.standings[5] = r.overall.played;
        }
    }
    // The rows are read in place, so they may be freed only after both sides are copied.
    SEASON_freestandings();
}

// Puts the module back to the state without a season. The league itself is only forgotten, not
// freed, and the hook table is left as it is.
void SEASON_reset()
{
    SEASON_league = nullptr;
    SEASON_stats = nullptr;
    SEASON_dbleague = 0;
    SEASON_numhumans = 0;
    std::memset(SEASON_humans, 0, sizeof SEASON_humans);
    for (auto& month : SEASON_calendar)
        for (SEASONDAY& day : month)
            day = {-1, 0};
    SEASON_startmonth = 0;
    SEASON_months = 0;
    SEASON_nextday = 1;
    SEASON_nextmonth = 0;
    SEASON_selday = 1;
    SEASON_selmonth = 0;
    std::memset(SEASON_hopesgone, 0, sizeof SEASON_hopesgone);
    SEASON_decided = 0;
    SEASON_unsaved = 0;
    SEASON_returning = 0;
    SEASON_week = 0;
    st = {};
}

} // namespace kova

namespace kova {

// ---- Saving and loading ----

int32_t SEASON_savetoslot(int32_t slot, const char* name)
{
    LEAGUE* l = SEASON_league;
    if (!l)
        return -1;
    // The order and the widths of everything written from here on must match what SEASON_load
    // reads; a change on one side needs the same change on the other.
    if (!SAVE_beginmode(SAVE_SEASON, name, SEASON_dbleague, SEASON_numhumans, SEASON_humans, SEASON_MAXTEAMS))
        return -1;
    // The team count comes before the league because loading needs it to create the league it
    // reads into.
    SAVE_put8(l->numteams);
    SAVE_putleague(l);
    SAVE_putlists(l, SEASON_stats, LEAGUE_playlist);
    SAVE_put32(SEASON_nextday);
    SAVE_put32(SEASON_nextmonth);
    SAVE_put32(SEASON_selday);
    SAVE_put32(SEASON_selmonth);
    // Keeps a word in the layout that SEASON_load reads and drops.
    SAVE_put32(0);
    for (const auto& month : SEASON_calendar)
        for (const SEASONDAY& day : month) {
            SAVE_put32(day.first);
            SAVE_put8(day.count);
        }
    SAVE_put(SEASON_hopesgone, SEASON_MAXTEAMS);
    SAVE_put32(SEASON_decided);
    SAVE_put32(SEASON_startmonth);
    SAVE_put32(SEASON_months);
    SAVE_puttransfers();
    SAVE_put32(INOUT_indoor);
    // The unsaved flag clears only once the file is written.
    return SAVE_finish(slot, &SEASON_unsaved);
}

int32_t SEASON_save()
{
    if (!SEASON_league)
        return -1;
    return SEASON_picksave(SAVE_SEASON, SEASON_savetoslot);
}

// Asks for a slot and a name, then leaves the writing to the callback, so the dialog step is not
// tied to the season. A negative slot means that nothing was chosen and nothing is written.
int32_t SEASON_picksave(int32_t kind, int32_t (*savetoslot)(int32_t slot, const char* name))
{
    char name[SAVE_NAMESIZE + 1] = {};
    int32_t slot = seasonhooks.OVERLAY_savedgamepicker(name, 0, kind);
    if (slot < 0)
        return -1;
    return savetoslot(slot, name);
}

int32_t SEASON_load()
{
    // The slot loader has checked the whole file before it was kept.
    SHELL_resumetype = -1;
    SEASON_unsaved = 0;
    SEASON_league = nullptr;
    SAVE_getmode(&SEASON_dbleague, &SEASON_numhumans, SEASON_humans, SEASON_MAXTEAMS);
    int32_t n = SAVE_get8();
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, n, 0);
    SEASON_stats = LEAGUE_clearstats(n);
    SAVE_getleague(l);
    SAVE_getlists(l, SEASON_stats, LEAGUE_playlist);
    SEASON_nextday = SAVE_get32();
    SEASON_nextmonth = SAVE_get32();
    SEASON_selday = SAVE_get32();
    SEASON_selmonth = SAVE_get32();
    // Skips the unused word; without this read everything after it would be shifted.
    SAVE_get32();
    for (auto& month : SEASON_calendar)
        for (SEASONDAY& day : month) {
            day.first = SAVE_get32();
            day.count = uint8_t(SAVE_get8());
        }
    SAVE_get(SEASON_hopesgone, SEASON_MAXTEAMS);
    SEASON_decided = SAVE_get32();
    SEASON_startmonth = SAVE_get32();
    SEASON_months = SAVE_get32();
    SAVE_gettransfers();
    INOUT_indoor = SAVE_get32();
    SAVE_close();
    // Assigned only now, when the league and the calendar are complete.
    SEASON_league = l;
    // The negative day makes the hub open on the saved selection instead of jumping to the next
    // match.
    SEASON_selday = -SEASON_selday;
    return 0;
}

// ---- The hub's actions ----

namespace {

// The day becomes positive here, which also removes a pending marker to keep the selection.
void seasonselectnext()
{
    SEASON_findnextplay();
    SEASON_selday = SEASON_nextday;
    SEASON_selmonth = SEASON_nextmonth;
}

// The match of the next flagged match set up, stake bits and all.
void seasonsetupmatch()
{
    LEAGUE* l = SEASON_league;
    OPTIONS_beginmatch(GAME_SEASON);
    // If the match is left before its end, the hub comes back to the day selected now. After a
    // finished match SEASON_hubenter selects the next one anyway.
    SEASON_selday = -SEASON_selday;
    // Stays null if there is no next match; the slots then become -1, which clears the standings
    // and makes every stake 0.
    LEAGUEMATCH* next = nullptr;
    LEAGUE_peeknextmatch(l, &next);
    int32_t slots[2] = {next ? next->home : -1, next ? next->away : -1};
    SEASON_setmatchstandings(l, slots[0], slots[1], 0);
    // For each side in turn: a draw costs the title, a loss costs it, a draw wins it, a win wins
    // it. The last one is read back by SEASON_hubenter.
    for (int32_t side = 0; side < 2; side++)
        SEASON_setstakes(side, SEASON_losscosts(slots[side], 1), SEASON_losscosts(slots[side], 0),
                         SEASON_wincloses(slots[side], 1), SEASON_wincloses(slots[side], 0));
    SEASON_setupteams(l, SEASON_dbleague, LEAGUE_teamindex(l, slots[0]), LEAGUE_teamindex(l, slots[1]));
}

} // namespace

void SEASON_setstakes(int32_t side, int32_t stake0, int32_t stake1, int32_t stake2, int32_t stake3)
{
    MATCHSETUP_setstake0(side, stake0);
    MATCHSETUP_setstake1(side, stake1);
    MATCHSETUP_setstake2(side, stake2);
    MATCHSETUP_setstake3(side, stake3);
}

// Home and away are database team indexes; callers holding league slots must translate them first,
// as seasonsetupmatch does.
void SEASON_setupteams(LEAGUE* league, int32_t dbleague, int32_t home, int32_t away)
{
    MATCHSETUP_setupteams(dbleague, TEAMDB_teamslot(dbleague, home), dbleague, TEAMDB_teamslot(dbleague, away),
                          INOUT_indoor);
    LEAGUE_markunavailable(league, home, away);
}

// Asks only when something would be lost; any answer but 1 means stay.
int32_t SEASON_mayleave(int32_t unsaved, int32_t text)
{
    if (!unsaved)
        return 1;
    return OVERLAY_askwith(seasonhooks.OVERLAY_ask, text, nullptr, 1, 1) == 1;
}

// Returns 1 with the chosen file still open and SHELL_resumetype set, ready for the loader, which
// reads and closes it. The file is opened before the question is asked, so a refusal has to undo
// both here.
int32_t SEASON_hubload(int32_t kind, int32_t unsaved, int32_t text)
{
    if (shellhooks.TOURN_loadsavedgame(kind) < 0 || SHELL_resumetype != kind)
        return 0;
    if (SEASON_mayleave(unsaved, text))
        return 1;
    // The running competition stays: the loaded file gives way.
    SAVE_close();
    SHELL_resumetype = -1;
    return 0;
}

int32_t SEASON_matchplayedtoend() { return matchloop.exitstate != EXIT_LEAVE; }

void SEASON_hubenter(int32_t cameback)
{
    (void)cameback;
    if (SEASON_selday < 0)
        SEASON_selday = -SEASON_selday;
    else
        seasonselectnext();
    // A match that was broken off must not be recorded, so the mark set at its start is dropped.
    if (!bookinghooks.playedtoend())
        SEASON_returning = 0;
    if (SEASON_returning) {
        // The pass before recording announces lost hopes; the one after it only sets the flags,
        // without a message.
        SEASON_checkhopes(1);
        SEASON_recordmatch(SEASON_league, SEASON_stats);
        SEASON_checkhopes(0);
        int32_t r = SEASON_lastresult();
        // The stakes were worked out before the match: if the winning side needed just this win,
        // the title is settled. SEASON_checkchampion then returns at once, without its own
        // message.
        if ((r == 0 && MATCHSETUP_getstake3(0)) || (r == 1 && MATCHSETUP_getstake3(1)))
            SEASON_decided = 1;
        SEASON_checkchampion();
        SEASON_returning = 0;
        seasonselectnext();
    }
}

// Carries out a button's code. A result of -1 means stay in the hub and redraw; anything else is
// the controller's next state.
int32_t SEASON_hubaction(int32_t code)
{
    LEAGUE* l = SEASON_league;
    switch (code) {
    case 0:
        seasonselectnext();
        return -1;
    case 1:
    case 2:
        if (code == 1 && SEASON_selmonth < SEASON_months - 1)
            SEASON_selmonth++;
        else if (code == 2 && SEASON_selmonth > 0)
            SEASON_selmonth--;
        SEASON_selday = SEASON_firstmatchday(SEASON_selmonth);
        return -1;
    case 3:
    case 4:
        if (!l || seasonfinished(l))
            return -1;
        // Code 3 also plays the next flagged match without the player; code 4 stops in front of it
        // so that it can be set up.
        SEASON_playon(code == 3);
        if (code == 3) {
            SEASON_checkhopes(1);
            SEASON_checkchampion();
            seasonselectnext();
            return -1;
        }
        SEASON_checkhopes(1);
        SEASON_checkchampion();
        SEASON_findnextplay();
        // Playing on may have used up the season, or no flagged match may be left; then there is
        // nothing to set up and the hub stays.
        if (seasonfinished(l) || SEASON_nextstate() != 0) {
            seasonselectnext();
            return -1;
        }
        seasonsetupmatch();
        return COMPSTATE_SEASONPLAY;
    case 5:
    case 6:
        if (!SEASON_mayleave(SEASON_unsaved))
            return -1;
        return code == 5 ? COMPSTATE_LEAVE : COMPSTATE_SEASONSETUPAGAIN;
    case 7:
        SEASON_save();
        return -1;
    case 8:
        return SEASON_hubload(SAVE_SEASON, SEASON_unsaved) ? COMPSTATE_HUB : -1;
    case 9:
    case 10:
    case 11: {
        SEASON_selday = -SEASON_selday;
        constexpr COMPSTATE screens[] = {COMPSTATE_SEASONSTANDINGS, COMPSTATE_SEASONSTATISTICS,
                                         COMPSTATE_SEASONRESULTS};
        return screens[code - 9];
    }
    case 22:
        // The hub leaves out the transfer button for the same league; the two tests belong
        // together.
        if (SEASON_dbleague == 4)
            return -1;
        TRADESCREEN_competition = SEASON_dbleague;
        // The squads are noted before the transfer screen and compared after it, so the league and
        // its statistics can follow players who moved. The two calls must enclose the screen.
        LEAGUE_snapshotsquads(l);
        shellhooks.TRADESCREEN_run(1);
        LEAGUE_followsquads(l, SEASON_stats);
        SEASON_selday = -SEASON_selday;
        return COMPSTATE_HUB;
    default:
        // Codes 12 to 19 are the eight rows of the day list. Picking one switches whether that
        // match is played by hand, but only while it is unplayed; rows below the day's last match
        // do nothing.
        if (code >= 12 && code <= 19 && l) {
            int32_t row = code - 12;
            int32_t mo = SEASON_selmonth, d = SEASON_selday - 1;
            if (mo < 0 || mo >= SEASON_MONTHS || d < 0 || d >= SEASON_DAYS)
                return -1;
            const SEASONDAY& day = SEASON_calendar[mo][d];
            if (row >= day.count)
                return -1;
            int32_t m = day.first + row;
            if (m > l->current && m < l->nummatches) {
                LEAGUE_playlist[m] = LEAGUE_playlist[m] ? 0 : 1;
                SEASON_unsaved = 1;
            }
        }
        return -1;
    }
}

// ---- The controller ----

namespace {

// Builds the schedule on the first visit of a new season. If that fails, the reason is shown and
// the player goes back to the set-up instead of into an empty hub.
int32_t seasonhub(int32_t cameback)
{
    if (!SEASON_league) {
        SEASON_selday = 1;
        if (SEASON_makeschedule(SEASON_dbleague) < 0) {
            seasonhooks.OVERLAY_ask(SEASON_scheduleerror(), 1, 0);
            return COMPSTATE_SEASONSETUPAGAIN;
        }
    }
    return seasonhooks.SEASON_hub ? seasonhooks.SEASON_hub(cameback) : SEASON_hub(cameback);
}

// Each screen goes back to the hub, which then knows which one it was.
constexpr COMPSCREEN seasonscreens[] = {
    {COMPSTATE_SEASONSTANDINGS, [] { SEASON_standingsscreen(SEASON_league); }, 1},
    {COMPSTATE_SEASONSTATISTICS, [] { SEASON_statsscreen(SEASON_league, SEASON_stats); }, 1},
    {COMPSTATE_SEASONRESULTS, [] { SEASON_resultsscreen(SEASON_league); }, 2},
};

} // namespace

int32_t SEASON_run()
{
    // Gives the controller the addresses of the season's own variables, so whatever it stores
    // through them is what the hub works with. The last number is the length of seasonscreens and
    // must change with it.
    static const COMPMODE mode{COMPSTATE_SEASONSETUP,
                               SAVE_SEASON,
                               COMPSETUP_SEASON,
                               &SEASON_dbleague,
                               &SEASON_numhumans,
                               SEASON_humans,
                               &SEASON_unsaved,
                               {0, 1},
                               0,
                               nullptr,
                               [] { SEASON_load(); },
                               &SEASON_league,
                               [] { FEART_free(9); },
                               seasonhub,
                               COMPSTATE_SEASONPLAY,
                               GAME_SEASON,
                               [] { SEASON_returning = 1; },
                               seasonscreens,
                               3};
    // Keeps the first hub visit from recording a match left over from an earlier run.
    SEASON_returning = 0;
    return COMP_run(mode);
}

} // namespace kova

namespace kova {
// Sets the stage shared by hub screens: three animations at fixed places, then the still art. With
// clear set the hidden window is blackened first, which the season's hub asks for when it does not
// come back from another screen.
void SEASON_hubstart(int32_t clear, const char* corner, const char* banner, int32_t screen, int32_t count,
                     const char* inversetable)
{
    if (clear) {
        hiddenwindow();
        clearwindow(getcolour(0xFF000000u));
    }
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim(corner, 0);
    FEUI_loadanim(banner, 1);
    FEUI_loadanim("feart\\dazude\\dazude.pog", 2);
    FEART_load(screen, count, 4);
    SEASON_showhubart(inversetable);
}

// Shows the first frame. The pointer is added here, so hot spots and texts should already be in
// place; the frame then appears by a fade or by a plain page flip.
void SEASON_hubshow(int32_t focusfirst, int32_t fadein)
{
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    if (focusfirst)
        FE_sethotspotfocus(0, 0);
    FE_movesprites();
    FE_drawsprites();
    if (fadein)
        FEDRAW_fadein();
    else
        pageflip();
    zonereset();
    readmouse();
}

// Runs frames until a result of 0 or more arrives. The action returns -1 to stay; tick and look
// may be null. The frame in which a result arrives is still drawn to its end.
int32_t SEASON_hubloop(int32_t (*action)(int32_t code), void (*tick)(), int32_t focusfirst, int32_t fadein,
                       int32_t (*look)())
{
    SEASON_hubshow(focusfirst, fadein);
    int32_t next = -1;
    while (next < 0) {
        AUDIO_servicestream();
        FE_movesprites();
        // The value is set only while the hot spots run and is back at 0 before any action or
        // dialog.
        FE_screenlook = look ? look() : 0;
        int32_t code = FE_runhotspots();
        FE_screenlook = 0;
        if (code == FE_QUITKEY) {
            // The 0 merely ends the loop; the actual request is SHELL_quitrequest. Any other
            // answer goes on with the hub.
            if (OVERLAY_askwith(seasonhooks.OVERLAY_ask, SEASON_TEXTQUIT, nullptr, 1, 1) == 1) {
                SHELL_quitrequest = 1;
                next = 0;
            }
        } else if (code == FE_MODESKEY) {
            OVERLAY_enhancedmodes();
        } else if (code >= 0) {
            next = action(code);
        }
        if (tick)
            tick();
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        zoneflip();
        hiddenwindow();
    }
    return next;
}

// With art given, three shapes in a row from that entry are the button's looks, so art + 2 must be
// loaded too. With -1 it has no pictures.
void SEASON_hubbutton(int32_t x, int32_t y, int32_t w, int32_t code, const char* label, int32_t hotkey, int32_t art)
{
    SHAPE* looks[3] = {};
    if (art >= 0)
        for (int32_t k = 0; k < 3; k++)
            looks[k] = FEART_shapes[art + k];
    FE_addhotspot(x, y, w, 24, -3, 0, -3, 0, looks[0], looks[1], looks[2], -2, -2, -2, -2, code, code, hotkey, label,
                  SHELL_font_begoth11, x + 6, y + 4, -1, 0);
}

namespace {

void seasonhubdraw()
{
    SEASON_drawnextmatch();
    SEASON_drawdaylist();
    SEASON_drawcalendar();
    const int32_t state = SEASON_nextstate();
    for (int32_t i = 0; i < hotspots.count; i++) {
        // Once the season is over both play buttons are off; with no flagged match left only code
        // 4 is, since there is no match to set up.
        int32_t code = hotspots.spots[i].code;
        if ((code == 3 || code == 4) && (state == 2 || (code == 4 && state == 1)))
            FE_disablehotspot(i, 1);
        else if (code == 3 || code == 4)
            FE_enablehotspot(i);
    }
    // A finished season leaves the focus on the standings.
    if (state == 2)
        for (int32_t i = 0; i < hotspots.count; i++)
            if (hotspots.spots[i].code == 9 && hotspots.focus != i)
                FE_sethotspotfocus(i, 0);
}

// A button of the hub: a language text, or the art's looks from entry 'art' on.
void seasonhubbutton(int32_t x, int32_t y, int32_t w, int32_t code, int32_t text, int32_t hotkey, int32_t art = -1)
{
    SEASON_hubbutton(x, y, w, code, text >= 0 ? LANG_text(text) : nullptr, hotkey, art);
}

int32_t seasonhubfocus(int32_t code)
{
    SEASON_monthfocus(code);
    return 0;
}

// A code of the hub's hot spots: a day cell picked, or a button's action.
int32_t seasonhubcode(int32_t code)
{
    // The calendar is one large hot spot, so the pointer position decides the day. A point outside
    // the days gives no positive number and leaves the selection alone.
    if (code == 20) {
        int32_t day = SEASON_daycellat(mx, my);
        if (day > 0) {
            SEASON_selday = day;
            AUDIO_playsfx(SFX_PRESS);
        }
        seasonhubdraw();
        return -1;
    }
    if (code >= 12 && code <= 19)
        AUDIO_playsfx(SFX_PRESS);
    const int32_t next = SEASON_hubaction(code);
    // Only a code that stays in the hub needs a redraw, as its action may have changed the day,
    // the flags or the results.
    if (next < 0)
        seasonhubdraw();
    return next;
}

} // namespace

int32_t SEASON_hub(int32_t cameback)
{
    // The art count of 109 takes in entries 102 to 104, which the back button below uses as its
    // looks.
    SEASON_hubstart(cameback == 0, "feart\\league\\corner.pog", "feart\\league\\banner.pog", 9, 109, "seasinv.inv");
    FE_setfocuscallback(seasonhubfocus);
    seasonhubbutton(20, 388, 86, 4, 746, -1);
    seasonhubbutton(110, 388, 96, 3, 961, -1);
    seasonhubbutton(210, 388, 136, 0, 1077, -1);
    seasonhubbutton(350, 388, 86, 9, 997, -1);
    seasonhubbutton(440, 388, 90, 10, 1001, -1);
    seasonhubbutton(534, 388, 86, 11, 851, -1);
    seasonhubbutton(36, 76, 24, 2, -1, -1);
    seasonhubbutton(160, 76, 24, 1, -1, -1);
    // Above the day list: save and load (labelled as the slot dialog each
    // opens is titled), transfers, back (the art's arrow) and quit.
    seasonhubbutton(204, 70, 92, 7, 883, -1);
    seasonhubbutton(300, 70, 92, 8, 579, -1);
    if (SEASON_dbleague != 4)
        seasonhubbutton(396, 70, 100, 22, 1090, -1);
    seasonhubbutton(500, 70, 52, 6, -1, 27, 102);
    seasonhubbutton(556, 70, 64, 5, 810, -1);
    // Eight invisible fields, 28 apart, from y 108 to 304, with codes 12 to 19 in the order
    // SEASON_hubaction expects.
    for (int32_t row = 0; row < 8; row++)
        FE_addhotspot(210, 108 + 28 * row, 410, 22, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 12 + row,
                      12 + row, -1, nullptr, nullptr, 0, 0, -1, 0);
    FE_addhotspot(40, 120, 140, 78, -3, 0, -3, 0, nullptr, nullptr, nullptr, -2, -2, -2, -2, 20, 20, -1, nullptr,
                  nullptr, 0, 0, -1, 0);
    FE_addtext(150, 44, 80, -1, -1, SHELL_font_begoth13, 0, "<", 0);
    FE_addtext(151, 168, 80, -1, -1, SHELL_font_begoth13, 0, ">", 0);
    // Must come before the first drawing, since it records the last match and chooses the day that
    // is shown.
    SEASON_hubenter(cameback);
    seasonhubdraw();
    // For a finished season the first button does not take the focus, because seasonhubdraw has
    // just put it on the standings.
    const int32_t next = SEASON_hubloop(seasonhubcode, nullptr, SEASON_nextstate() != 2, 1, [] {
        return SEASON_league && seasonfinished(SEASON_league) ? SEASON_LOOKOVER : 0;
    });
    // The callback goes first, so that no change of focus can reach the hub's panes while they are
    // being taken down.
    FE_setfocuscallback(nullptr);
    FEDRAW_fadeout();
    FEUI_freeanims();
    SEASON_freehubpanes();
    FE_freesprites();
    return next;
}
} // namespace kova
