/*
 * Builds the transfer files in memory and passes them to the disc's write function. A swap becomes
 * two slot records, which are sorted, linked by record number behind two head records and closed
 * with the trailer. The sample swaps are taken from the generated world, so they follow its
 * squads.
 */
#include "tools/tradewriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/teamwriter.h"
#include "tools/trailer.h"

namespace kova {

BYTES TRADEWRITER_file(const std::string& title, const std::vector<TRADESWAP>& swaps)
{
    // The title has bytes 4 to 23. Nineteen characters leave at least one of the zeros the file is
    // filled with as its end.
    if (title.size() >= 20)
        throw std::runtime_error("transfer file: title longer than 19 characters");
    struct SLOT {
        int32_t slotplayer, team, current;
    };
    std::vector<SLOT> slots;
    for (const TRADESWAP& s : swaps) {
        slots.push_back({s.a, s.b, s.c});
        slots.push_back({s.c, s.d, s.a});
    }
    // Stable, so records with the same player keep the order of their swaps and the bytes stay
    // reproducible.
    std::stable_sort(slots.begin(), slots.end(),
                     [](const SLOT& x, const SLOT& y) { return x.slotplayer < y.slotplayer; });
    // The count includes the two head records, which an empty list leaves out. One swap gives 4
    // records and 92 bytes before the trailer.
    int32_t n = slots.empty() ? 0 : int32_t(slots.size()) + 2;
    BYTES file(28 + 16 * size_t(n), 0);
    std::memcpy(file.data(), "TRAD", 4);
    std::memcpy(file.data() + 4, title.data(), title.size());
    putle32(file.data() + 24, uint32_t(n));
    if (n) {
        // Record 0 heads the free chain (the first record after the list),
        // record 1 the used chain (record 2).
        putle32(file.data() + 28 + 12, uint32_t(n < 2002 ? n : -1));
        putle32(file.data() + 28 + 16 + 12, 2);
        for (size_t i = 0; i < slots.size(); i++) {
            uint8_t* r = file.data() + 28 + 16 * (i + 2);
            putle32(r, uint32_t(slots[i].slotplayer));
            putle32(r + 4, uint32_t(slots[i].team));
            putle32(r + 8, uint32_t(slots[i].current));
            // Links are record numbers and the last is -1: with one swap, record 2 points to 3 and
            // record 3 ends the chain.
            putle32(r + 12, i + 1 < slots.size() ? uint32_t(i + 3) : uint32_t(-1));
        }
    }
    return TRAILER_fcrc(file);
}

BYTES TRADEWRITER_startup(int32_t set)
{
    BYTES file(4);
    putle32(file.data(), uint32_t(set));
    return TRAILER_fcrc(file);
}

std::vector<TRADESWAP> TRADEWRITER_sampleswaps()
{
    // The best forward of the first club of each of the first three leagues
    // goes to the last club of the next one.
    const WORLD& w = TEAMWRITER_world();
    std::vector<TRADESWAP> swaps;
    for (int l = 0; l < 3; l++) {
        int32_t from = w.leagues[size_t(l)].teams.front();
        int32_t to = w.leagues[size_t(l + 1)].teams.back();
        // Needs four leagues, ten players in the giving club and eleven in the other.
        swaps.push_back({w.teams[size_t(from)].players[9], from, w.teams[size_t(to)].players[10], to});
    }
    return swaps;
}

void writetransfers(const DISCWRITE& write)
{
    write("fedata\\defdbidx", TRADEWRITER_startup(0));
    write("fedata\\tradplyr.001", TRADEWRITER_file("Summer window", TRADEWRITER_sampleswaps()));
}

} // namespace kova
