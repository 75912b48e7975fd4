// Human control: the button tables that turn a human's pad into actions.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

void PLAYER_readinput(MATCHPLAYER* player);

} // namespace kova
