#include "competition/playoff.h"

#include <cstring>

#include "competition/savegame.h"
#include "competition/tourn.h"
#include "frontend/fehooks.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"

namespace kova {

LEAGUE* PLAYOFF_league;
LEAGUESTATS* PLAYOFF_stats;
int32_t PLAYOFF_kind;
int32_t PLAYOFF_numhumans;
int32_t PLAYOFF_humans[PLAYOFF_MAXHUMANS];
int32_t PLAYOFF_fromtourn;
int32_t PLAYOFF_humanmatch = -1;
int32_t PLAYOFF_unsaved;

namespace {

// Slot i of a seeded bracket takes the unseeded list's entry at position
// i of the table: the first two of the list can only meet in the final.
constexpr int32_t seed16[16] = {0, 15, 2, 13, 4, 11, 6, 9, 1, 14, 3, 12, 5, 10, 7, 8};
constexpr int32_t seed8[8] = {0, 7, 2, 5, 1, 6, 3, 4};

void seedbracket(LEAGUE* l)
{
    const int32_t* table = l->numteams == 16 ? seed16 : l->numteams == 8 ? seed8 : nullptr;
    if (!table)
        return;
    uint32_t old[16];
    std::memcpy(old, l->teams, size_t(l->numteams) * 4);
    for (int32_t i = 0; i < l->numteams; i++)
        l->teams[i] = old[table[i]];
}

} // namespace

int32_t PLAYOFF_bracketsize(int32_t kind) { return kind == 4 || kind == 9 ? 16 : 8; }

void PLAYOFF_pairfirstround(LEAGUE* l)
{
    int32_t n = l->numteams, m = 0;
    auto add = [&](uint8_t round, uint16_t home, uint16_t away) {
        if (m < l->nummatches)
            l->matches[m++] = {0, round, home, away, 0xFFFF, 0xFFFF, 0};
    };
    for (int32_t k = 0; k + 1 < n; k += 2)
        add(0, uint16_t(k), uint16_t(k + 1));
    for (int32_t j = 0; j <= n / 2 - 2 && 2 * j + 1 < m; j++)
        add(uint8_t(l->matches[2 * j].round + 1), uint16_t(LEAGUE_WINNER + 2 * j), uint16_t(LEAGUE_WINNER + 2 * j + 1));
}

void PLAYOFF_makebracket(int32_t kind)
{
    int32_t n = PLAYOFF_bracketsize(kind);
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_PO, n, 0);
    if (PLAYOFF_fromtourn) {
        // The qualifiers' entries as the group stage had them; the humans
        // become the database indices of those with a focus number.
        PLAYOFF_fromtourn = 0;
        for (int32_t i = 0; i < n; i++)
            l->teams[i] = uint32_t(PLAYOFF_humans[i]) & 0xFFFF;
        PLAYOFF_numhumans = 0;
        for (int32_t i = 0; i < n; i++)
            if (l->teams[i] & 0xF000)
                PLAYOFF_humans[PLAYOFF_numhumans++] = int32_t(l->teams[i] & 0xFFF);
    } else {
        int32_t count = PLAYOFF_numhumans < 0 ? 0 : PLAYOFF_numhumans > n ? n : PLAYOFF_numhumans;
        LEAGUE_setteams(l, count, PLAYOFF_humans, kind);
    }
    LEAGUE_start(l);
    seedbracket(l);
    PLAYOFF_stats = LEAGUE_clearstats(n);
    PLAYOFF_league = l;
    PLAYOFF_kind = kind;
}

void PLAYOFF_setqualified(LEAGUE* league, int32_t tournament)
{
    uint32_t list[LEAGUE_MAXTEAMS] = {};
    int32_t n = TOURN_qualifiers(league, list, tournament);
    for (int32_t i = 0; i < PLAYOFF_MAXHUMANS; i++)
        PLAYOFF_humans[i] = i < n ? int32_t(list[i]) : 0;
    PLAYOFF_numhumans = n;
    PLAYOFF_kind = tournament;
    PLAYOFF_fromtourn = 1;
}

int32_t PLAYOFF_matchteam(const LEAGUE* league, int32_t match, int32_t* team, int32_t side, int32_t bydatabase)
{
    int32_t slot = LEAGUE_matchteam(league, match, side);
    if (slot < 0 || slot >= league->numteams) {
        *team = -1;
        return 0;
    }
    *team = bydatabase ? LEAGUE_teamindex(league, slot) : slot;
    return (league->teams[slot] & 0xF000) != 0;
}

int32_t PLAYOFF_nexthumanmatch()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l)
        return -1;
    for (int32_t m = l->current + 1; m < l->nummatches; m++)
        for (int32_t side = 0; side < 2; side++) {
            int32_t team;
            if (PLAYOFF_matchteam(l, m, &team, side, 0))
                return m;
        }
    return -1;
}

void PLAYOFF_playuntilhuman()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l)
        return;
    for (int32_t guard = 0; guard < l->nummatches && !LEAGUE_isfinished(l); guard++) {
        if (PLAYOFF_humanmatch >= 0 && PLAYOFF_humanmatch < l->nummatches) {
            int32_t next = l->current + 1;
            if (next >= l->nummatches || l->matches[next].round == l->matches[PLAYOFF_humanmatch].round)
                break;
        }
        SEASON_assignscorers(l, PLAYOFF_stats);
    }
}

int32_t PLAYOFF_currentround()
{
    LEAGUE* l = PLAYOFF_league;
    if (!l || PLAYOFF_humanmatch < 0 || PLAYOFF_humanmatch >= l->nummatches)
        return 3;
    int32_t offset = l->numteams == 16 ? 0 : l->numteams == 8 ? 1 : 2;
    return l->matches[PLAYOFF_humanmatch].round + offset;
}

int32_t PLAYOFF_champion(const LEAGUE* l)
{
    if (!l || l->nummatches == 0 || l->current < l->nummatches - 1 || l->state == 0)
        return -1;
    int32_t final = l->nummatches - 1;
    // The away side goes through on a level score.
    int32_t side = LEAGUE_getscore(l, final, 1) >= LEAGUE_getscore(l, final, 0) ? 1 : 0;
    return LEAGUE_matchteam(l, final, side);
}

void PLAYOFF_clearleague() { PLAYOFF_league = nullptr; }
LEAGUE* PLAYOFF_getleague() { return PLAYOFF_league; }

int32_t PLAYOFF_savetoslot(int32_t slot, const char* name)
{
    if (!PLAYOFF_league)
        return -1;
    if (!SAVE_begin("SVC2")) {
        SAVE_showtext(SAVE_TEXTWRITEFAIL);
        return -1;
    }
    char field[SAVE_NAMESIZE] = {};
    std::strncpy(field, name ? name : "", SAVE_NAMESIZE - 1);
    SAVE_put(field, SAVE_NAMESIZE);
    SAVE_put32(PLAYOFF_kind);
    SAVE_put32(PLAYOFF_numhumans);
    for (int32_t h : PLAYOFF_humans)
        SAVE_put32(h);
    SAVE_putleague(PLAYOFF_league);
    SAVE_putlists(PLAYOFF_league, PLAYOFF_stats, nullptr);
    SAVE_puttransfers();
    SAVE_put32(INOUT_indoor);
    return SAVE_finish(slot, &PLAYOFF_unsaved);
}

int32_t PLAYOFF_save()
{
    char name[SAVE_NAMESIZE] = {};
    int32_t slot = OVERLAY_savedgamepicker(name, 0, SAVE_PLAYOFF);
    if (slot < 0)
        return -1;
    return PLAYOFF_savetoslot(slot, name);
}

void PLAYOFF_load()
{
    SHELL_resumetype = -1;
    PLAYOFF_unsaved = 0;
    PLAYOFF_league = nullptr;
    PLAYOFF_fromtourn = 0;
    SAVE_get(nullptr, SAVE_HEADERSIZE);
    PLAYOFF_kind = SAVE_get32();
    PLAYOFF_numhumans = SAVE_get32();
    for (int32_t& h : PLAYOFF_humans)
        h = SAVE_get32();
    int32_t n = PLAYOFF_bracketsize(PLAYOFF_kind);
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_PO, n, 0);
    PLAYOFF_stats = LEAGUE_clearstats(n);
    SAVE_getleague(l);
    SAVE_getlists(l, PLAYOFF_stats, nullptr);
    SAVE_gettransfers();
    INOUT_indoor = SAVE_get32() ? 1 : 0;
    SAVE_close();
    PLAYOFF_league = l;
    PLAYOFF_humanmatch = PLAYOFF_nexthumanmatch();
}

void PLAYOFF_installhooks() { leaguehooks.PLAYOFF_pairfirstround = PLAYOFF_pairfirstround; }

} // namespace kova
