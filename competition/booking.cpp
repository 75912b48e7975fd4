/*
 * Keeps a league's bans, injuries and player counters up to date from match to match. A played
 * match enters through SEASON_recordmatch and a simulated one through SEASON_assignscorers; both
 * turn cards into counters and bookings, then age the two teams' bookings. LEAGUE_markunavailable
 * carries the bookings still open into the squads of a coming match. Counters are found by team
 * place and squad position, not by player, so squad changes must be enclosed by
 * LEAGUE_snapshotsquads before and LEAGUE_followsquads after, which share the saved identifiers in
 * st.
 */
#include "competition/booking.h"

#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/random.h"
#include "engine/stats.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

// Lets the host tell SEASON_recordmatch whether the match ran its full course.
BOOKINGHOOKS bookinghooks;

namespace {

// Bounds the random draws in SEASON_pickplayer and in the card loop of SEASON_assignscorers, which
// could otherwise go on for ever.
constexpr int32_t BOOKING_DRAWLIMIT = 1000;

int32_t defaultplayedtoend() { return 1; }

// Fills the hook while static objects are constructed, so it can be called without a set-up step.
// It must stay below bookinghooks, as objects in one source file are built in order.
struct BOOKINGHOOKINIT {
    BOOKINGHOOKINIT() { BOOKING_resethooks(); }
} bookinghookinit;
KOVA_HOOKTABLE(BOOKINGHOOKS, bookinghooks, playedtoend)

// The module's state; the reset puts it back as a whole.
struct BOOKINGMODSTATE {
    // Identifiers of the squads before the transfer screen, -1 for none.
    int32_t bookingsnapshot[LEAGUE_MAXTEAMS * 16];
};
// Starts as zeros, which are not the -1 of an empty place, so LEAGUE_snapshotsquads has to run
// before LEAGUE_followsquads reads it.
BOOKINGMODSTATE st;

// The kind alone marks a slot as taken; a freed slot keeps its old team, player and matches.
bool inuse(const LEAGUEBOOKING& b) { return b.bookingkind != BOOKING_FREE; }

// Turns a database index into the player's lasting identifier, the form in which squads are
// compared, with -1 for an empty place.
int32_t playerid(int32_t player)
{
    if (player < 0)
        return -1;
    DBPLAYER p;
    TEAMDB_getplayer(player, &p);
    return int32_t(getle32(p.bytes + DBPLAYER_ID));
}

int32_t squadid(int32_t team, int32_t position) { return playerid(TEAMDB_teamplayerindex(team, position)); }

// A caution: the limit turns it into a suspension.
int32_t caution(LEAGUE* l, LEAGUESTATS* stats, int32_t team, int32_t player)
{
    // Two counters rise: the season's yellows and the run towards the limit. With a limit of 5,
    // the fifth caution sets the run back to 0, adds a suspension and returns BOOKING_LIMIT. The
    // result is the kind the caller hands to LEAGUE_addbooking.
    LEAGUE_addstat(l, stats, team, player, LEAGUESTAT_YELLOW);
    if (LEAGUE_addstat(l, stats, team, player, LEAGUESTAT_TOWARDSLIMIT) >= l->yellowlimit) {
        LEAGUE_setstat(l, stats, team, player, LEAGUESTAT_TOWARDSLIMIT, 0);
        LEAGUE_addstat(l, stats, team, player, LEAGUESTAT_SUSPENSIONS);
        return BOOKING_LIMIT;
    }
    return BOOKING_YELLOW;
}

// For r from 0 to 99, a goal goes to F in 50 cases, M in 40 and D in 10.
const char* scorerletter(int32_t r) { return r < 50 ? "F" : r < 90 ? "M" : "D"; }
// Cards lean the other way: 15 for F, 40 for M and 45 for D.
const char* cardletter(int32_t r) { return r < 15 ? "F" : r < 55 ? "M" : "D"; }

} // namespace

void BOOKING_resethooks() { bookinghooks.playedtoend = defaultplayedtoend; }

// The pointer leads into the league's own array and is null when the player has no booking with
// that team.
LEAGUEBOOKING* LEAGUE_findbooking(LEAGUE* league, int32_t team, int32_t player)
{
    for (LEAGUEBOOKING& b : league->bookings)
        if (inuse(b) && b.team == team && b.player == player)
            return &b;
    return nullptr;
}

// A player holds one booking per team: a second replaces the kind and the matches left rather than
// adding to them. When no slot is free it returns null and changes nothing. numbookings is left
// alone; ageing or LEAGUE_countbooking brings it up to date.
LEAGUEBOOKING* LEAGUE_addbooking(LEAGUE* league, int32_t kind, int32_t team, int32_t player)
{
    LEAGUEBOOKING* b = LEAGUE_findbooking(league, team, player);
    if (!b)
        for (LEAGUEBOOKING& free : league->bookings)
            if (!inuse(free)) {
                b = &free;
                break;
            }
    if (!b)
        return nullptr;
    b->team = team;
    b->bookingkind = uint8_t(kind);
    b->player = player;
    switch (kind) {
    case BOOKING_YELLOW:
        // Bans are stored one too high because the match that caused them is aged straight
        // afterwards. A ban of 1 is stored as 2 and stands at 1 before the next match; a ban of 0
        // is stored as 1 and freed at once.
        b->matchesleft = uint8_t(league->yellowban + 1);
        break;
    case BOOKING_SECONDYELLOW:
        b->matchesleft = uint8_t(league->sendoffban + 1);
        break;
    case BOOKING_SENTOFF:
        b->matchesleft = uint8_t(league->redban + 1);
        break;
    // An injury has no such extra match: with a rule of 4, a remainder of 3 stores 4, and ageing
    // after the same match leaves 3.
    case BOOKING_INJURY:
        // A rule of 0 (a corrupt save) would divide by zero: one match.
        b->matchesleft = uint8_t(1 + (league->injurymax ? random() % league->injurymax : 0));
        break;
    case BOOKING_LIMIT:
        b->matchesleft = uint8_t(league->limitban + 1);
        break;
    // With 0 matches left, ageing passes the booking over, so it stays until it is replaced,
    // removed or cleared.
    default:
        b->matchesleft = 0;
        break;
    }
    return b;
}

// Counts one match as played by the team. It has to follow the adding of that match's bookings,
// which allow for it.
void LEAGUE_agebookings(LEAGUE* league, int32_t team)
{
    int32_t count = 0;
    for (LEAGUEBOOKING& b : league->bookings) {
        // The test for 0 keeps the unsigned count from wrapping to 255.
        if (inuse(b) && b.team == team && b.matchesleft != 0) {
            if (--b.matchesleft == 0)
                b.bookingkind = BOOKING_FREE;
        }
        // Tested again because the slot may just have been freed. Bookings of other teams count
        // too, as numbookings is for the whole league.
        if (inuse(b))
            count++;
    }
    league->numbookings = uint8_t(count);
}

// Counts each booking that is not an injury, whatever number of matches it has left.
int32_t LEAGUE_countsuspended(const LEAGUE* league, int32_t team)
{
    int32_t n = 0;
    for (const LEAGUEBOOKING& b : league->bookings)
        if (inuse(b) && b.team == team && b.bookingkind != BOOKING_INJURY)
            n++;
    return n;
}

void LEAGUE_clearbookings(LEAGUE* league)
{
    for (LEAGUEBOOKING& b : league->bookings)
        b.bookingkind = BOOKING_FREE;
    league->numbookings = 0;
}

// Relies on the stored count, not on a scan of the slots, so it lags behind additions and removals
// until the count is renewed.
int32_t LEAGUE_freebookings(const LEAGUE* league) { return LEAGUE_MAXBOOKINGS - league->numbookings; }

void LEAGUE_countbooking(LEAGUE* league) { league->numbookings++; }

// Takes the player before the team, the reverse of LEAGUE_findbooking. Both are plain integers, so
// the compiler will not notice a swap.
void LEAGUE_movebooking(LEAGUE* league, int32_t player, int32_t team, int32_t newteam)
{
    if (LEAGUEBOOKING* b = LEAGUE_findbooking(league, team, player))
        b->team = newteam;
}

// The stored count still includes the freed booking until the next ageing.
void LEAGUE_removebooking(LEAGUE* league, int32_t player, int32_t team)
{
    if (LEAGUEBOOKING* b = LEAGUE_findbooking(league, team, player))
        b->bookingkind = BOOKING_FREE;
}

// Marks the booked players of both teams in the match squads; a null league marks nobody. The
// counts are added to and not reset here, so a second call for the same squads would count players
// twice.
void LEAGUE_markunavailable(LEAGUE* league, int32_t hometeam, int32_t awayteam)
{
    if (!league)
        return;
    for (const LEAGUEBOOKING& b : league->bookings) {
        if (!inuse(b) || (b.team != hometeam && b.team != awayteam))
            continue;
        int32_t side = b.team == hometeam ? 0 : 1;
        int32_t id = playerid(b.player);
        int32_t position = -1;
        for (int32_t k = 0; k < 16; k++) {
            const uint8_t* entry = matchsetup.side[side].squad[k];
            // The booking holds a database index while the squad entry begins with an identifier,
            // so the two are matched by identifier.
            if (entry && int32_t(getle32(entry)) == id) {
                position = k;
                break;
            }
        }
        if (position < 0)
            return;
        MATCHSQUAD& squad = matchsquad[side];
        if (b.bookingkind == BOOKING_INJURY) {
            squad.injured[position] = 1;
            squad.injuredcount++;
        } else if (b.matchesleft != 0) {
            squad.suspended[position] = 1;
            squad.suspendedcount++;
        }
    }
}

// Hands out the one shared block, which the caller does not own. A team takes 160 bytes: 16
// players with five 16-bit counters each. Records past the given number of teams keep their old
// contents, and a number of 0 or less clears nothing.
LEAGUESTATS* LEAGUE_clearstats(int32_t numteams)
{
    if (numteams > LEAGUE_MAXTEAMS)
        numteams = LEAGUE_MAXTEAMS;
    if (numteams > 0)
        std::memset(LEAGUE_statsblock, 0, size_t(numteams) * 160);
    return reinterpret_cast<LEAGUESTATS*>(LEAGUE_statsblock);
}

// A record's number is the team's place in the league times 16 plus the squad position: place 2,
// position 5 is record 37. It follows the squad as it stands now, and is -1 if the team is not in
// the league or the player not in its squad.
int32_t LEAGUE_statindex(const LEAGUE* league, const LEAGUESTATS*, int32_t team, int32_t player)
{
    for (int32_t s = 0; s < league->numteams; s++) {
        // The team's index is in the low 12 bits; the bits above must be masked off before
        // comparing.
        if (int32_t(league->teams[s] & 0xFFF) != team)
            continue;
        for (int32_t j = 0; j < 16; j++)
            if (TEAMDB_teamplayerindex(team, j) == player)
                return s * 16 + j;
        return -1;
    }
    return -1;
}

// The reverse of LEAGUE_statindex: record 37 splits into place 2 and position 5.
void LEAGUE_statplayer(const LEAGUE* league, int32_t record, int32_t* team, int32_t* player)
{
    *team = LEAGUE_teamindex(league, record / 16);
    *player = TEAMDB_teamplayerindex(*team, record % 16);
}

// Returns the counter's new value, which caution compares with the limit, or 0 without a change
// when the record or the counter does not exist.
int32_t LEAGUE_addstat(const LEAGUE* league, LEAGUESTATS* stats, int32_t team, int32_t player, int32_t counter)
{
    int32_t k = LEAGUE_statindex(league, stats, team, player);
    if (k < 0 || counter < 0 || counter > 4)
        return 0;
    return ++stats[k].counter[counter];
}

int32_t LEAGUE_getstat(const LEAGUE* league, const LEAGUESTATS* stats, int32_t team, int32_t player,
                       int32_t counter)
{
    int32_t k = LEAGUE_statindex(league, stats, team, player);
    if (k < 0 || counter < 0 || counter > 4)
        return 0;
    return stats[k].counter[counter];
}

// Does nothing when the record or counter does not exist; the value is cut to 16 bits.
void LEAGUE_setstat(const LEAGUE* league, LEAGUESTATS* stats, int32_t team, int32_t player, int32_t counter,
                    int32_t value)
{
    int32_t k = LEAGUE_statindex(league, stats, team, player);
    if (k >= 0 && counter >= 0 && counter <= 4)
        stats[k].counter[counter] = int16_t(value);
}

// Returns 0 and leaves the league untouched if the match was not played to its end, otherwise
// whether the league is finished. It reads the squads and logs of the match just played, so they
// must still be in place.
int32_t SEASON_recordmatch(LEAGUE* league, LEAGUESTATS* stats)
{
    if (!bookinghooks.playedtoend())
        return 0;
    LEAGUE_advance(league, nullptr);
    int32_t team[2] = {matchsquad[0].teamindex, matchsquad[1].teamindex};
    auto playerat = [](int32_t side, int32_t p) {
        const uint8_t* entry = matchsetup.side[side].squad[p];
        return entry ? TEAMDB_playerindexbyid(int32_t(getle32(entry))) : -1;
    };
    // The count may exceed what the log can hold, so reading stops at its last entry.
    int32_t cards = matchstats.cardcount < CARDLOG_SIZE ? matchstats.cardcount : CARDLOG_SIZE;
    for (int32_t e = 0; e < cards; e++) {
        int32_t s = matchstats.cardlog[e][0] & 1, p = matchstats.cardlog[e][1];
        if (p >= 16)
            continue;
        // The discipline byte sums up a player's whole match, so a player with several log entries
        // is handled at the first. Without this, two entries would count the same cards twice.
        bool seen = false;
        for (int32_t f = 0; f < e && !seen; f++)
            seen = (matchstats.cardlog[f][0] & 1) == s && matchstats.cardlog[f][1] == p;
        if (seen)
            continue;
        int32_t player = playerat(s, p);
        uint8_t d = matchstats.teamstats[s].players[p][PS_DISCIPLINE];
        // A byte of 6 (bits 2 and 4) skips this branch and is left to the next. With 10 (bits 2
        // and 8) the caution is counted here, and the booking is then replaced by the sending-off
        // below.
        if ((d & 2) && !(d & 4))
            LEAGUE_addbooking(league, caution(league, stats, team[s], player), team[s], player);
        if (d & 4) {
            // Called twice for the two yellows of the match; neither adds to the run towards the
            // limit.
            LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_YELLOW);
            LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_YELLOW);
            if (d & 32)
                LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_SUSPENSIONS);
            LEAGUE_addbooking(league, BOOKING_SECONDYELLOW, team[s], player);
        }
        if (d & 8) {
            LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_SENTOFF);
            if (d & 32)
                LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_SUSPENSIONS);
            LEAGUE_addbooking(league, BOOKING_SENTOFF, team[s], player);
        }
    }
    // A player already marked injured in the match squad is passed over, so an old injury does not
    // get a new length.
    for (int32_t s = 0; s < 2; s++)
        for (int32_t p = 0; p < 16; p++)
            if ((matchstats.teamstats[s].players[p][PS_DISCIPLINE] & 1) && !matchsquad[s].injured[p])
                LEAGUE_addbooking(league, BOOKING_INJURY, team[s], playerat(s, p));
    int32_t goals = matchstats.goalcount < GOALLOG_SIZE ? matchstats.goalcount : GOALLOG_SIZE;
    for (int32_t e = 0; e < goals; e++) {
        const uint8_t* g = matchstats.goallog[e];
        // Goals with bit 2 set are credited to nobody, yet still count in the result, which comes
        // from the score and not from this log.
        if ((g[0] & 2) || g[1] >= 16)
            continue;
        int32_t s = g[0] & 1;
        LEAGUE_addstat(league, stats, team[s], playerat(s, g[1]), LEAGUESTAT_GOALS);
    }
    LEAGUE_setresult(league, matchstats.score[0], matchstats.score[1]);
    // Comes last so that the new bans lose their extra match, while bans served in this match come
    // down by one.
    LEAGUE_agebookings(league, team[0]);
    LEAGUE_agebookings(league, team[1]);
    return LEAGUE_isfinished(league);
}

// Picks at random, with equal chances, among players of the wanted position whose attribute is at
// least 70 per cent of the best. Returns the database index and, if slot is not null, stores the
// squad position there.
int32_t SEASON_pickplayer(int32_t team, int32_t attribute, const char* letter, int32_t* slot)
{
    DBTEAM record;
    TEAMDB_getteam(team, &record);
    int32_t lineup[16], value[16], player[16];
    bool wanted[16];
    int32_t starters = 0;
    for (int32_t k = 0; k < 16; k++) {
        lineup[k] = int8_t(record.bytes[DBTEAM_INDOORSTARTERS + k]);
        starters += lineup[k] >= 0;
        player[k] = TEAMDB_teamplayerindex(team, k);
        DBPLAYER p;
        TEAMDB_getplayer(player[k], &p);
        value[k] = int8_t(p.bytes[DBPLAYER_ATTRIBUTES + attribute]);
        wanted[k] = player[k] >= 0 && std::strcmp(TEAMDB_positionletter(p.bytes[DBPLAYER_POSITION]), letter) == 0;
    }
    // With a full eleven, places marked below 0 are left out; otherwise those marked -1 may be
    // picked too.
    int32_t minimum = starters == 11 ? 0 : -1;
    auto eligible = [&](int32_t k) { return player[k] >= 0 && lineup[k] >= minimum; };
    int32_t best = 0;
    bool anyposition = false;
    for (int32_t k = 0; k < 16; k++)
        if (eligible(k) && wanted[k] && value[k] > best)
            best = value[k];
    // Nobody in the wanted position has a value above 0, so the position is dropped and the best
    // is sought among all eligible players.
    if (best == 0) {
        anyposition = true;
        for (int32_t k = 0; k < 16; k++)
            if (eligible(k) && value[k] > best)
                best = value[k];
    }
    // The division rounds down: a best of 83 gives 5810 / 100 = 58.
    int32_t threshold = best * 70 / 100;
    int32_t count = TEAMDB_teamplayercount(team);
    if (count > 16)
        count = 16;
    auto accept = [&](int32_t k) {
        return (anyposition || wanted[k]) && value[k] >= threshold && eligible(k);
    };
    int32_t chosen = -1;
    if (count > 0)
        for (int32_t draw = 0; draw < BOOKING_DRAWLIMIT && chosen < 0; draw++) {
            int32_t k = rand15() % count;
            if (accept(k))
                chosen = k;
        }
    // A squad where nobody can pass would draw for ever: take the first who
    // can, else the first player.
    for (int32_t k = 0; k < count && chosen < 0; k++)
        if (accept(k))
            chosen = k;
    if (chosen < 0)
        chosen = 0;
    if (slot)
        *slot = chosen;
    return player[chosen];
}

// The counterpart of SEASON_recordmatch for a match nobody plays: the league simulates the score,
// and scorers and cards are drawn to fit. It does nothing when there is no match to advance to.
void SEASON_assignscorers(LEAGUE* league, LEAGUESTATS* stats)
{
    LEAGUEMATCH* match = nullptr;
    if (!LEAGUE_advance(league, &match))
        return;
    LEAGUE_simulatematch(league, match);
    int32_t team[2] = {LEAGUE_teamindex(league, match->home), LEAGUE_teamindex(league, match->away)};
    int32_t goals[2] = {match->homescore & 0xFF, match->awayscore & 0xFF};
    for (int32_t s = 0; s < 2; s++)
        for (int32_t g = 0; g < goals[s]; g++) {
            int32_t r = rand15() % 100;
            int32_t player = SEASON_pickplayer(team[s], 0, scorerletter(r), nullptr);
            LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_GOALS);
        }
    bool flagged[16] = {};
    int32_t r = rand15() % 100;
    // Out of 100 draws, 40 give no card, 40 one, 15 two, 4 three and 1 four.
    int32_t cards = r < 40 ? 0 : r < 80 ? 1 : r < 95 ? 2 : r < 99 ? 3 : 4;
    // A team with three or more bookings other than injuries spares both sides further cards, so
    // that squads do not run short.
    if (LEAGUE_countsuspended(league, team[0]) >= 3 || LEAGUE_countsuspended(league, team[1]) >= 3)
        cards = 0;
    for (int32_t c = 0; c < cards; c++) {
        int32_t s = rand15() % 2;
        int32_t slot = -1, player = -1;
        // Bounded: a squad whose every candidate is already carded gives up the card.
        for (int32_t draw = 0; draw < BOOKING_DRAWLIMIT; draw++) {
            int32_t k;
            int32_t p = SEASON_pickplayer(team[s], 2, cardletter(rand15() % 100), &k);
            if (!flagged[k]) {
                slot = k;
                player = p;
                break;
            }
        }
        if (slot < 0)
            continue;
        flagged[slot] = true;
        // Seven draws in 100, 93 to 99, are a sending-off; the others are cautions, which may
        // reach the limit.
        if (rand15() % 100 >= 93) {
            LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_SENTOFF);
            LEAGUE_addstat(league, stats, team[s], player, LEAGUESTAT_SUSPENSIONS);
            LEAGUE_addbooking(league, BOOKING_SENTOFF, team[s], player);
        } else {
            LEAGUE_addbooking(league, caution(league, stats, team[s], player), team[s], player);
        }
    }
    LEAGUE_agebookings(league, team[0]);
    LEAGUE_agebookings(league, team[1]);
}

// Saves who stands at each place, in the same order as the counters. All places are set to -1
// first, so a smaller league keeps nothing from a larger one.
void LEAGUE_snapshotsquads(const LEAGUE* league)
{
    for (int32_t k = 0; k < LEAGUE_MAXTEAMS * 16; k++)
        st.bookingsnapshot[k] = -1;
    for (int32_t s = 0; s < league->numteams; s++)
        for (int32_t j = 0; j < 16; j++)
            st.bookingsnapshot[s * 16 + j] = squadid(LEAGUE_teamindex(league, s), j);
}

// Moves counters and bookings along with players who changed places. The first pass swaps records
// within the league; the second clears places whose player came from outside or left.
void LEAGUE_followsquads(LEAGUE* league, LEAGUESTATS* stats)
{
    int32_t n = league->numteams * 16;
    for (int32_t k = 0; k < n; k++) {
        int32_t teamk = LEAGUE_teamindex(league, k / 16);
        int32_t now = squadid(teamk, k % 16);
        if (now == st.bookingsnapshot[k])
            continue;
        // If 10 and 20 trade places 3 and 35, place 3 finds 20 saved at 35 and swaps both the
        // counters and the saved identifiers. Place 35 then matches and is skipped. Longer rings
        // settle one place with each swap.
        for (int32_t m = 0; m < n; m++) {
            if (st.bookingsnapshot[m] != now)
                continue;
            int32_t left = st.bookingsnapshot[k];
            LEAGUESTATS swap = stats[k];
            stats[k] = stats[m];
            stats[m] = swap;
            st.bookingsnapshot[k] = st.bookingsnapshot[m];
            st.bookingsnapshot[m] = left;
            int32_t teamm = LEAGUE_teamindex(league, m / 16);
            // Bookings move with the saved identifiers, even when that team is only a stop on the
            // way, so a later swap still finds them under the right team.
            LEAGUE_movebooking(league, TEAMDB_playerindexbyid(left), teamk, teamm);
            LEAGUE_movebooking(league, TEAMDB_playerindexbyid(now), teamm, teamk);
            break;
        }
    }
    // Places that still differ found no partner above. The booking is removed under this team,
    // where the first pass left it.
    for (int32_t k = 0; k < n; k++) {
        int32_t teamk = LEAGUE_teamindex(league, k / 16);
        if (squadid(teamk, k % 16) == st.bookingsnapshot[k])
            continue;
        stats[k] = LEAGUESTATS{};
        if (st.bookingsnapshot[k] >= 0)
            LEAGUE_removebooking(league, TEAMDB_playerindexbyid(st.bookingsnapshot[k]), teamk);
    }
}

void BOOKING_reset() { st = {}; }

} // namespace kova
