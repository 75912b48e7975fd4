// The formation tables archive "gen4tbls.viv": five tables of where each of a
// team's 17 position slots stands, authored for a 2,860 x 5,380 pitch with
// the team attacking +z. Entries "GENKO.fmt" (kick-off), "GENPL.fmt" (open
// play), "GENPK.fmt" (penalty), "GENFK.fmt" (free kick) and "GENSP.fmt" (set
// piece aiming points).
#pragma once
#include <array>

#include "tools/bigwriter.h"
#include "tools/disc.h"

namespace kova {

// The five tables in archive order.
std::array<BYTES, 5> FORMWRITER_tables();
// The whole archive.
BYTES FORMWRITER_archive();
// The disc's formation tables.
void writeformations(const DISCWRITE& write);

} // namespace kova
