// The tournament and play-off hubs' art. The tournament's play marks
// ("tourschd\mod19" entries 90, a match to come, and 91, a played one) and
// the play-off's bracket sheets ("playoff\16team", "8team"),
// a bed for every name place of the bracket's rounds with each place's
// line in grey, where the hub draws over them as matches are played, and
// the trophy the hub shows once the final is near ("playoff\mod20" entry
// 20). The places are the hub's own table, so the sheet and the hub agree.
#pragma once
#include <vector>

#include "tools/feartwriter.h"

namespace kova {

// The sheet's top edge on the screen; the sheet spans the screen's width.
constexpr int PLAYOFFART_SHEETY = 60, PLAYOFFART_SHEETH = 350;
constexpr int PLAYOFFART_TROPHYW = 72, PLAYOFFART_TROPHYH = 60;

// The sheet of a bracket of 16 or 8 teams: 640 x PLAYOFFART_SHEETH indexed
// pixels in the front-end palette, 255 clear.
std::vector<uint8_t> PLAYOFFART_sheet(int teams);
// A play mark: a ball for a match to come, a tick for a played one.
constexpr int TOURNART_MARKTOCOME = 90, TOURNART_MARKPLAYED = 91, TOURNART_MARKSIZE = 18;
void FEART_tournart(std::vector<FEARTARCHIVE>& archives);

} // namespace kova
