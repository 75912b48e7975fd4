#include "frontend/tradescreen.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/shell.h"
#include "frontend/tradesets.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {

TRADESCREENSTATE tradescreen;

namespace {

constexpr int32_t ROWS = 8;
constexpr int32_t SQUAD = 16;
constexpr int32_t QUITTEXT = 811;
constexpr int32_t DISCARDTEXT = 308;

int32_t cancelcode() { return 33; }
int32_t yes(int32_t) { return 1; }

// The list as it was at entry, packed: what a cancel falls back on when the
// backup file could not be written or read back.
std::vector<TRADEREC> entrycopy;
bool backupwritten = false;

int32_t leaguesize(int32_t side)
{
    const TRADESIDE& s = tradescreen.side[side];
    if (s.league < 0 || s.league >= tradescreen.leaguecount)
        return 0;
    return TEAMDB_leaguesize(tradescreen.leagues[s.league]);
}

bool sameteam()
{
    const TRADESIDE& a = tradescreen.side[0];
    const TRADESIDE& b = tradescreen.side[1];
    return a.league == b.league && a.team == b.team;
}

// A team step within the league, wrapping; an empty league stays on 0.
void stepteam(int32_t side, int32_t direction)
{
    int32_t n = leaguesize(side);
    TRADESIDE& s = tradescreen.side[side];
    if (n <= 0) {
        s.team = 0;
        return;
    }
    s.team = ((s.team + direction) % n + n) % n;
}

void stepleague(int32_t side, int32_t direction)
{
    int32_t n = tradescreen.leaguecount;
    TRADESIDE& s = tradescreen.side[side];
    if (n <= 0)
        return;
    s.league = ((s.league + direction) % n + n) % n;
    s.team = 0;
    if (sameteam())
        stepteam(side, 1);
}

bool iskeeper(int32_t player)
{
    DBPLAYER p;
    return TEAMDB_getplayer(player, &p) >= 0 && p.bytes[DBPLAYER_POSITION] == 0;
}

void resetlist(int32_t side)
{
    tradescreen.side[side].top = 0;
    tradescreen.side[side].focus = 0;
}

} // namespace

TRADESCREENINPUT TRADESCREEN_input = {cancelcode, yes};

int32_t TRADESCREEN_sideteam(int32_t side)
{
    const TRADESIDE& s = tradescreen.side[side];
    if (s.league < 0 || s.league >= tradescreen.leaguecount || s.team >= leaguesize(side))
        return -1;
    return TEAMDB_leagueteam(tradescreen.leagues[s.league], s.team);
}

int32_t TRADESCREEN_sideplayer(int32_t side)
{
    int32_t team = TRADESCREEN_sideteam(side);
    const TRADESIDE& s = tradescreen.side[side];
    return team < 0 ? -1 : TEAMDB_teamplayerindex(team, s.top + s.focus);
}

void TRADESCREEN_enter(int32_t mode)
{
    TRADESCREENSTATE& t = tradescreen;
    std::memset(&t, 0, sizeof t);
    t.mode = mode;
    t.competition = TRADESCREEN_competition;
    std::snprintf(t.name, sizeof t.name, "%s", TRADESET_name);
    t.startup = TRADESET_startup;
    t.current = TRADESET_current;
    TRADEREC* list = nullptr;
    int32_t n = TRADE_getpacked(&list);
    entrycopy.assign(list && n > 0 ? list : nullptr, list && n > 0 ? list + n : nullptr);
    backupwritten = TRADE_save(TRADESCREEN_BACKUP, TRADESET_name) == 0;

    for (int32_t l = 0; l < TEAMDB_leaguecount() && t.leaguecount < TRADESCREEN_MAXLEAGUES; l++) {
        int32_t id = TEAMDB_leagueid(l);
        if (id != 45 && id != 64)
            t.leagues[t.leaguecount++] = l;
    }
    t.side[0].league = 0;
    t.side[1].league = t.leaguecount > 1 ? 1 : 0;
    for (int32_t i = 0; i < t.leaguecount; i++) {
        if (t.competition >= 0 && t.leagues[i] == t.competition) {
            t.side[0].league = t.side[1].league = i;
            t.side[1].team = leaguesize(1) > 1 ? 1 : 0;
        }
    }
}

int32_t TRADESCREEN_swap()
{
    int32_t a = TRADESCREEN_sideplayer(0), b = TRADESCREEN_sideplayer(1);
    if (a < 0 || b < 0 || a == b)
        return 1;
    if (iskeeper(a) != iskeeper(b)) {
        tradescreen.keepermessage = 1;
        return -1;
    }
    if (TRADE_add(a, TRADESCREEN_sideteam(0), b, TRADESCREEN_sideteam(1)) != 0)
        return -2;
    tradescreen.changed = 1;
    return 0;
}

void TRADESCREEN_cancel()
{
    TRADESET_startup = tradescreen.startup;
    TRADESET_current = tradescreen.current;
    char title[TRADE_TITLESIZE + 1] = {};
    if (backupwritten && TRADE_load(TRADESCREEN_BACKUP, title) == 0) {
        std::snprintf(TRADESET_name, sizeof TRADESET_name, "%s", title);
        return;
    }
    // No trustworthy backup on disk: the copy taken at entry.
    if (entrycopy.empty())
        TRADE_init();
    else
        TRADE_set(int32_t(entrycopy.size()), entrycopy.data());
    std::snprintf(TRADESET_name, sizeof TRADESET_name, "%s", tradescreen.name);
}

void TRADESCREEN_scroll(int32_t side, int32_t item)
{
    TRADESIDE& s = tradescreen.side[side];
    item = item < 0 ? 0 : item >= SQUAD ? SQUAD - 1 : item;
    if (item < s.top) {
        if (item < s.focus) {
            s.focus = item;
            s.top = 0;
        } else {
            s.top = item - s.focus;
        }
    } else if (item >= s.top + ROWS) {
        s.top = item - s.focus;
    } else {
        s.focus = item - s.top;
    }
    if (s.top + ROWS > SQUAD) {
        s.focus = ROWS - 1;
        s.top = SQUAD - ROWS;
    }
}

int32_t TRADESCREEN_code(int32_t code)
{
    TRADESCREENSTATE& t = tradescreen;
    if (code == -10) {
        if (TRADESCREEN_input.ask(QUITTEXT) == 1) {
            SHELL_quitrequest = 1;
            return 1;
        }
        return 0;
    }
    switch (code) {
    case 32: // done
        if (!t.changed || t.mode == 1)
            return 1;
        return TRADESET_dialog(0) == 0 ? 1 : 0;
    case 29: // load a set
        if (t.mode == 1)
            return 0;
        if (t.changed && TRADESCREEN_input.ask(DISCARDTEXT) == 1)
            t.changed = 0;
        if (!t.changed) {
            int32_t r = TRADESET_dialog(1);
            if (r == -1 || r == 0) {
                t.side[0] = {0, 0, 0, 0, t.side[0].column};
                t.side[1] = {t.leaguecount > 1 ? 1 : 0, 0, 0, 0, t.side[1].column};
            }
        }
        return 0;
    case 33: // cancel
        if (t.changed && TRADESCREEN_input.ask(DISCARDTEXT) != 1)
            return 0;
        TRADESCREEN_cancel();
        return 1;
    case 30:
        if (t.mode != 1)
            TRADESET_startup = TRADESET_current;
        return 0;
    case 35:
    case 36:
        t.side[code - 35].column = (t.side[code - 35].column + 1) % 16;
        return 0;
    case 31:
        TRADESCREEN_swap();
        return 0;
    default:
        break;
    }
    if (code >= 45 && code <= 60) {
        int32_t side = code >= 53;
        int32_t row = code - (side ? 53 : 45);
        TRADESCREEN_scroll(side, t.side[side].top + row);
        return 0;
    }
    if (code >= 37 && code <= 44) {
        int32_t k = code - 37; // top league, top team, bottom league, bottom team; each previous, next
        int32_t side = k / 4;
        int32_t direction = k % 2 ? 1 : -1;
        if ((k / 2) % 2 == 0) {
            stepleague(side, direction);
        } else {
            stepteam(side, direction);
            if (sameteam())
                stepteam(side, direction);
        }
        resetlist(side);
    }
    return 0;
}

int32_t TRADESCREEN_run(int32_t mode)
{
    TRADESCREEN_enter(mode);
    // Bounded so that an input that never decides cannot hang the program.
    for (int32_t pass = 0; pass < 1000000; pass++) {
        int32_t code = TRADESCREEN_input.code();
        if (tradescreen.keepermessage)
            tradescreen.keepermessage = 0;
        if ((code >= 0 || code == -10) && TRADESCREEN_code(code))
            break;
    }
    return 0;
}

void TRADESCREEN_reset()
{
    std::memset(&tradescreen, 0, sizeof tradescreen);
    TRADESCREEN_input = {cancelcode, yes};
    entrycopy.clear();
    backupwritten = false;
}

} // namespace kova
