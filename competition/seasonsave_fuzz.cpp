// libFuzzer target for saved seasons: any bytes behind a valid trailer.
// A file the whole-file check passes as a season is read by the season's
// reader, and the loaded season is then walked as the hub walks it (the
// next flagged match, every month's calendar cells, the results grid, the
// title race's points): nothing there may leave the fields the check vetted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "competition/savefuzz.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/seasonscreens.h"
#include "competition/tourn.h"
#include "lib/sys/memman.h"

namespace {

int32_t seasonfuzzask(const char*, int32_t, int32_t) { return 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > 70000)
        return 0;
    static bool ready = false;
    if (!ready) {
        savefuzzmachine();
        seasonhooks.OVERLAY_ask = seasonfuzzask;
        ready = true;
    }
    std::vector<uint8_t> file = savefuzzfile(data, size);
    const SAVELIMITS limits = savefuzzlimits();
    if (SAVE_check(file.data(), int32_t(file.size()), limits) != SAVE_SEASON)
        return 0;
    // The reader takes the checked file from the buffer, as loaded.
    void* block = reservememadr("fuzz", int32_t(file.size()), 0);
    std::memcpy(block, file.data(), file.size());
    SAVE_hold(block);
    if (SEASON_load() != 0 || !SEASON_league)
        return 0;
    const LEAGUE* l = SEASON_league;
    SEASON_findnextplay();
    SEASON_nextstate();
    SEASONCELL cells[SEASON_CELLS];
    for (int32_t month = 0; month < SEASON_MONTHS; month++) {
        SEASON_calendarcells(month, cells);
        SEASON_firstmatchday(month);
    }
    int32_t month = 0, day = 0;
    SEASON_lastmatchday(&month, &day);
    std::vector<int32_t> results(size_t(2 * l->numteams * l->numteams));
    SEASON_buildresults(l, results.data());
    // The title race over the points table (the champion's decision reads
    // the team database's names and is left to the game's own tests).
    SEASON_checkhopes(0);
    for (int32_t slot = 0; slot < l->numteams; slot++)
        for (int32_t draw = 0; draw < 2; draw++) {
            SEASON_losscosts(slot, draw);
            SEASON_wincloses(slot, draw);
        }
    return 0;
}
