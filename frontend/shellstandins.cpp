// Stand-ins of the front-end screens and competition calls still to be
// built: each screen goes straight back to the main menu and each call
// answers as with a bare database and no competition. Each stand-in goes
// when its screen or mode lands.
#include "frontend/shell.h"

#include "platform/dosfile.h"
#include "services/matchsetup.h"

namespace kova {

int32_t TRADESCREEN_competition = -1;

namespace {

// The mode controllers clear the resume type as they leave.
int32_t standinmode()
{
    SHELL_resumetype = -1;
    return 0;
}
void standinnothing() { }
void standinnothingint(int32_t) { }
void standinmarkunavailable(LEAGUE*, int32_t, int32_t) { }

void standinstandings(LEAGUE*, int32_t, int32_t, int32_t)
{
    for (MATCHSIDE& side : matchsetup.side) {
        for (int32_t& v : side.standings)
            v = 0;
        side.nostanding = -1;
    }
}

int32_t standinmonth()
{
    DOSDATE date;
    dos_getdate(&date);
    return int32_t(date.month) - 1;
}

int32_t standinround() { return 3; }
int32_t standinload(int32_t) { return -1; }
void standinscreen() { }
int32_t standinzero() { return 0; }
int32_t standinzeroint(int32_t) { return 0; }

} // namespace

const SHELLHOOKS SHELL_standinhooks = {
    .MAINMENU_run = standinzero,
    .OPTIONS_screen = standinscreen,
    .NET_mainscreen = standinzero,
    .MODEM_connectmenu = standinzero,
    .TEAMSEL_friendly = standinzeroint,
    .CUSTOM_builder = standinzeroint,
    .TEAMSEL_runpractice = standinnothing,
    .TRADESCREEN_run = standinzeroint,
    .SHELL_playmatch = standinnothing,
    .SHELL_openingscreen = standinzero,
    .SHELL_attractloop = standinnothing,
    .PREMATCH_loadingscreen = standinnothingint,
    .INTRO_loadnamebank = standinnothingint,
    .MATCHLOOP_play = standinnothing,
    .MOVIE_playqueued = standinzero,
    .SHELL_run = standinnothing,
    .SEASON_run = standinmode,
    .TOURN_run = standinmode,
    .PLAYOFF_run = standinmode,
    .LEAGUE_alloc = standinnothing,
    .LEAGUE_free = standinnothing,
    .LEAGUE_markunavailable = standinmarkunavailable,
    .SEASON_setmatchstandings = standinstandings,
    .SEASON_currentmonth = standinmonth,
    .PLAYOFF_currentround = standinround,
    .TOURN_loadsavedgame = standinload,
    .trace = nullptr,
};

} // namespace kova
