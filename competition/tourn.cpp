#include "competition/tourn.h"

#include "services/teamdb.h"

namespace kova {

namespace {

// (first count, first size, second count, second size) by league slot.
constexpr int8_t tournformats[14][4] = {
    {5, 4, 0, 0}, {3, 6, 0, 0}, {3, 6, 0, 0}, {5, 4, 0, 0}, {3, 6, 1, 4}, {3, 6, 0, 0}, {5, 4, 0, 0},
    {6, 4, 0, 0}, {2, 4, 1, 6}, {3, 6, 0, 0}, {1, 6, 1, 4}, {2, 4, 1, 6}, {0, 0, 0, 0}, {0, 0, 0, 0},
};

} // namespace

int32_t TOURN_format(int32_t tournament, int32_t index)
{
    if (tournament < 0 || tournament >= TOURN_KINDS || index < 0 || index > 3)
        return 0;
    int32_t slot = TEAMDB_leagueslot(tournament);
    if (slot < 0 || slot >= 14)
        return 0;
    return tournformats[slot][index];
}

int32_t TOURN_formatteams(int32_t tournament)
{
    return TOURN_format(tournament, 0) * TOURN_format(tournament, 1) +
           TOURN_format(tournament, 2) * TOURN_format(tournament, 3);
}

int32_t TOURN_formatmatches(int32_t tournament)
{
    int32_t a = TOURN_format(tournament, 1);
    int32_t b = TOURN_format(tournament, 3);
    return TOURN_format(tournament, 0) * a * (a - 1) / 2 + TOURN_format(tournament, 2) * b * (b - 1) / 2;
}

} // namespace kova
