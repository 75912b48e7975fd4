// The art of the competition set-up and the season's screens: the league
// picker's animated pictures, the team list's rows, marks, slider, league
// pictures and buttons, and the tables of the standings, statistics and
// results screens. Entries replace the layout's plain panels.
#pragma once
#include <vector>

#include "tools/feartwriter.h"

namespace kova {

void FEART_seasonart(std::vector<FEARTARCHIVE>& archives);

} // namespace kova
