// Transfer files of the synthetic disc: the start-up trade set number
// "fedata\defdbidx" (0: the database without transfers) and a sample trade
// set "fedata\tradplyr.001" of swaps between clubs of the invented world,
// both with the game's file trailer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

// One swap: player a of team b changes places with player c of team d
// (database indexes).
struct TRADESWAP {
    int32_t a, b, c, d;
};

// A transfer file ("TRAD", the title, the count, the packed records, the
// trailer) holding the given swaps, built apart from the game's list code:
// each swap gives two slot records, sorted by the slot's own player.
BYTES TRADEWRITER_file(const std::string& title, const std::vector<TRADESWAP>& swaps);
// "defdbidx": the start-up set number and the trailer.
BYTES TRADEWRITER_startup(int32_t set);
// The sample set's swaps in the disc's world.
std::vector<TRADESWAP> TRADEWRITER_sampleswaps();

void writetransfers(const DISCWRITE& write);

} // namespace kova
